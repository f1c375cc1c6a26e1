// Block directories, effect blocks (packed and unpacked) and embedded files.
#include <vector>

#include "fuzz_support.h"
#include "player/sequence/block_file.h"
#include "player/sequence/lz_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietBoxes quiet;
    // Message boxes answer No without showing anything, so no load waits on a user.
    SetMessageBoxes(&quiet);
    // The packed stream alone, into a bounded buffer.
    if (size > 2) {
        // The first two bytes set the output size as data[0] * 16 + data[1]. For example, 0x02
        // 0x05 gives 37 bytes; the largest is 255 * 16 + 255 = 4335.
        std::vector<uint8_t> out(data[0] * 16u + data[1]);
        Unpack(data + 2, size - 2, out.data(), out.size());
    }
    // The whole input, including those two bytes, is also read as a block file from disk.
    const std::string path = WriteInput(data, size);
    TBlockFile file;
    if (!file.OpenRead(path.c_str())) return 0;
    file.ReadDirectory();
    if (auto* header = static_cast<THeaderBlock*>(file.FindFirst(kHeaderBlock))) header->Read();
    for (TBlock* b = file.FindFirst(kEffectBlock); b; b = file.FindNext(kEffectBlock)) b->Read();
    std::vector<std::string> names;
    for (TBlock* b = file.firstBlock; b; b = b->next)
        if (b->kind == kDataBlock) names.push_back(static_cast<TDataBlock*>(b)->name);
    for (const std::string& name : names) {
        FoundData found;
        if (!file.FindData(name.c_str(), &found)) continue;
        char buffer[64];
        // At most 64 bytes of each embedded file are read, the size of buffer.
        const size_t n = found.dataLength < 64 ? static_cast<size_t>(found.dataLength) : 64;
        if (n) (void)std::fread(buffer, 1, n, found.stream);
    }
    return 0;
}
