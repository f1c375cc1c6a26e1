/*
 * Reads and writes a sequence file as a chain of blocks. Each block starts with a little-endian
 * kind word and a total-size word that counts those 8 bytes. Header blocks hold four words, effect
 * blocks a plug-in description, seven words and settings, optionally packed, and data blocks a
 * named embedded file. TBlockFile owns a singly linked list of blocks: OpenRead measures the file,
 * ReadDirectory walks the block headers and reads data-block names, and FindFirst/FindNext
 * position the stream at a body for that block's Read. Writing goes through OpenWrite, Add and
 * WriteAll.
 */
#include "player/sequence/block_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "lz_pack.h"
#include "platform/ui/message_box.h"

namespace {

// The header body is four words: version, reserved, track count and rate.
constexpr int32_t kHeaderBodySize = 16;
constexpr int32_t kEffectFixedSize = 280 + 7 * 4;  // PluginInfo and the seven words
constexpr int32_t kDataNameSize = 256;
// The largest unpacked effect payload accepted: 16 MiB of settings plus the fixed part.
constexpr int32_t kMaxPayload = (16 << 20) + kEffectFixedSize;
// Caps the directory scan, so a file of many tiny blocks cannot grow the list without bound.
constexpr size_t kMaxBlocks = 1 << 20;

// Bytes are stored low first whatever the host order, so 0x01020304 is written as 04 03 02 01.
void StoreWord(uint8_t* at, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
    at[3] = static_cast<uint8_t>(u >> 24);
}

int32_t LoadWord(const uint8_t* at) {
    return static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                                uint32_t{at[3]} << 24);
}

// Returns fwrite's item count, 1 or 0, so callers can multiply results and any failed write makes
// the product 0.
size_t WriteWord(FILE* f, int32_t value) {
    uint8_t bytes[4];
    StoreWord(bytes, value);
    return fwrite(bytes, 4, 1, f);
}

size_t ReadWord(FILE* f, int32_t* value) {
    uint8_t bytes[4];
    if (fread(bytes, 4, 1, f) != 1) return 0;
    *value = LoadWord(bytes);
    return 1;
}

// memcpy moves the float's bits into a word without reinterpreting through a pointer; the rate is
// stored as those bits.
int32_t FloatBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float BitsFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// totalSize is the whole block, these 8 header bytes included.
size_t WriteBlockHeader(FILE* f, int32_t kind, int64_t totalSize) {
    return WriteWord(f, kind) * WriteWord(f, static_cast<int32_t>(totalSize));
}

// PluginInfo as its 280 stored bytes.
void StoreInfo(uint8_t* at, const PluginInfo& info) {
    // Name and category are copied as raw 128-byte arrays, followed by the six words at offsets
    // 256 to 276.
    std::memcpy(at, info.name, 128);
    std::memcpy(at + 128, info.category, 128);
    StoreWord(at + 256, info.flag);
    StoreWord(at + 260, info.settingsSize);
    StoreWord(at + 264, info.reserved);
    StoreWord(at + 268, info.layoutTag);
    StoreWord(at + 272, info.pictureSlots);
    StoreWord(at + 276, info.singleSlots);
}

// The terminators forced at index 127 make names read from a file C strings even when the file's
// bytes have none.
void LoadInfo(const uint8_t* at, PluginInfo* info) {
    std::memcpy(info->name, at, 128);
    std::memcpy(info->category, at + 128, 128);
    info->name[127] = 0;
    info->category[127] = 0;
    info->flag = LoadWord(at + 256);
    info->settingsSize = LoadWord(at + 260);
    info->reserved = LoadWord(at + 264);
    info->layoutTag = LoadWord(at + 268);
    info->pictureSlots = LoadWord(at + 272);
    info->singleSlots = LoadWord(at + 276);
}

// Each byte is compared after toupper on its unsigned value. The loop ends at the first
// difference, or when both strings end together.
bool SameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::toupper(static_cast<unsigned char>(*a));
        const int cb = std::toupper(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

}  // namespace

// ---- TBlock

TBlock::TBlock(TBlockFile* blockOwner) : owner(blockOwner) {}

// The base block writes nothing and reports failure.
int32_t TBlock::Write() {
    return 0;
}

// The base block reads nothing and reports failure.
int32_t TBlock::Read() {
    return 0;
}

// ---- THeaderBlock

THeaderBlock::THeaderBlock(TBlockFile* blockOwner) : TBlock(blockOwner) {
    kind = kHeaderBlock;
}

// The stated size is the 8-byte block header plus the 16-byte body.
int32_t THeaderBlock::Write() {
    FILE* f = owner ? owner->stream : nullptr;
    if (!f) return 0;
    return static_cast<int32_t>(WriteBlockHeader(f, kHeaderBlock, 8 + kHeaderBodySize) *
                                WriteWord(f, version) * WriteWord(f, reserved) *
                                WriteWord(f, trackCount) * WriteWord(f, FloatBits(rate)));
}

int32_t THeaderBlock::Read() {
    FILE* f = owner ? owner->stream : nullptr;
    if (!f) return 0;
    // loaded marks blocks found by ReadDirectory, whose totalSize is known. A block made in memory
    // skips this size check.
    if (loaded && totalSize < 8 + kHeaderBodySize) return 0;
    int32_t rateBits = 0;
    // All four words are read in turn; n is 1 only when every read succeeded.
    const size_t n = ReadWord(f, &version) * ReadWord(f, &reserved) * ReadWord(f, &trackCount) *
                     ReadWord(f, &rateBits);
    rate = BitsFloat(rateBits);
    return static_cast<int32_t>(n);
}

// ---- TEffectBlock

TEffectBlock::TEffectBlock(TBlockFile* blockOwner) : TBlock(blockOwner) {
    kind = kEffectBlock;
}

// The payload is the 280-byte description, seven words and settingsSize bytes of settings, padded
// with zeros if settings is shorter and cut if longer. It is written packed behind a -1 marker and
// its unpacked length. For example, settingsSize 100 gives a 408-byte payload; packed to 150
// bytes, the block size is 166.
int32_t TEffectBlock::Write() {
    FILE* f = owner ? owner->stream : nullptr;
    if (!f) return 0;
    // A negative settingsSize is written as an empty settings area.
    const int32_t settingsSize = std::max(info.settingsSize, 0);
    std::vector<uint8_t> payload(static_cast<size_t>(kEffectFixedSize) + settingsSize, 0);
    StoreInfo(payload.data(), info);
    const int32_t words[7] = {start, end, enabled, opacity, blendMode, pluginKind, trackNumber};
    for (int k = 0; k < 7; ++k) StoreWord(payload.data() + 280 + 4 * k, words[k]);
    std::memcpy(payload.data() + kEffectFixedSize, settings.data(),
                std::min(settings.size(), static_cast<size_t>(settingsSize)));
    const std::vector<uint8_t> packed = Pack(payload.data(), payload.size());
    size_t n = WriteBlockHeader(f, kEffectBlock, static_cast<int64_t>(packed.size()) + 16) *
               WriteWord(f, -1) * WriteWord(f, static_cast<int32_t>(payload.size()));
    n *= fwrite(packed.data(), packed.size(), 1, f);
    return static_cast<int32_t>(n);
}

// Accepts two forms. A -1 first word means a packed payload follows its unpacked length. Any other
// first word is already the start of an unpacked payload. On failure readProblem explains why and
// 0 is returned.
int32_t TEffectBlock::Read() {
    readProblem.clear();
    auto fail = [this](std::string problem) {
        readProblem = std::move(problem);
        return 0;
    };
    constexpr const char* kDoNotFit = "Its settings do not fit the block.";
    FILE* f = owner ? owner->stream : nullptr;
    if (!f) return fail("The file is not open.");
    // A block read from a file is bounded by its declared size; one made in
    // memory by what the file holds from here on.
    const int64_t here = ftell(f);
    // available counts body bytes: the block's size minus its header, or everything from here to
    // the end of the file.
    const int64_t available = loaded ? totalSize - 8 : owner->fileSize - here;
    if (here < 0 || available < 4) return fail(kDoNotFit);
    int32_t marker = 0;
    if (!ReadWord(f, &marker)) return fail(kDoNotFit);
    std::vector<uint8_t> payload;
    if (marker == -1) {
        int32_t length = 0;
        if (available < 8 || !ReadWord(f, &length)) return fail(kDoNotFit);
        const int64_t packedSize = available - 8;
        // The packed bytes must lie within the file as measured by OpenRead.
        if (here + 8 + packedSize > owner->fileSize) return fail(kDoNotFit);
        // The stated length must cover the 308-byte fixed part, stay under kMaxPayload, and fit
        // what the packed bytes can expand to. For example, 100 packed bytes allow at most 2100.
        const std::string stated = "Its stated length of " + std::to_string(length) + " bytes";
        // A three-byte token stands for at most 63 bytes.
        if (length < kEffectFixedSize || length > kMaxPayload || length > packedSize * 21)
            return fail(stated + " is impossible for a block of " +
                        std::to_string(totalSize > 0 ? totalSize : available + 8) + " bytes.");
        std::vector<uint8_t> packed(static_cast<size_t>(packedSize));
        if (packedSize > 0 && fread(packed.data(), packed.size(), 1, f) != 1)
            return fail(kDoNotFit);
        payload.assign(static_cast<size_t>(length), 0);
        // A negative result means the packed stream itself is broken. A positive count other than
        // length means it held less than stated.
        const int64_t unpacked =
            Unpack(packed.data(), packed.size(), payload.data(), payload.size());
        if (unpacked < 0)
            return fail(
                "Its packed data is broken: a copy reaches before the start of the "
                "data, or the data ends inside a copy.");
        if (unpacked != length)
            return fail(stated + " is more than its packed data holds (" +
                        std::to_string(unpacked) + " bytes).");
        // The settings size stored at offset 260 must fit inside the unpacked payload after the
        // fixed part, so the later copy stays in range.
        const int32_t settingsSize = LoadWord(payload.data() + 260);
        if (settingsSize < 0 || settingsSize > length - kEffectFixedSize)
            return fail(stated + " does not hold the " + std::to_string(settingsSize) +
                        " bytes of settings it describes.");
    } else {
        // Unpacked form: the payload follows the block header directly.
        if (fseek(f, here, SEEK_SET) != 0) return fail(kDoNotFit);
        if (available < kEffectFixedSize) return fail(kDoNotFit);
        payload.resize(kEffectFixedSize);
        if (fread(payload.data(), kEffectFixedSize, 1, f) != 1) return fail(kDoNotFit);
        const int32_t settingsSize = LoadWord(payload.data() + 260);
        // The settings must fit in what the block still holds and stay under kMaxPayload before
        // the buffer is grown to hold them.
        if (settingsSize < 0 || settingsSize > available - kEffectFixedSize ||
            settingsSize > kMaxPayload)
            return fail(kDoNotFit);
        payload.resize(static_cast<size_t>(kEffectFixedSize) + settingsSize);
        if (settingsSize > 0 &&
            fread(payload.data() + kEffectFixedSize, static_cast<size_t>(settingsSize), 1, f) != 1)
            return fail(kDoNotFit);
    }
    // Both branches have checked that info.settingsSize bytes lie after the fixed part, so the
    // settings copy below stays inside payload.
    LoadInfo(payload.data(), &info);
    int32_t* words[7] = {&start, &end, &enabled, &opacity, &blendMode, &pluginKind, &trackNumber};
    for (int k = 0; k < 7; ++k) *words[k] = LoadWord(payload.data() + 280 + 4 * k);
    settings.assign(payload.begin() + kEffectFixedSize,
                    payload.begin() + kEffectFixedSize + info.settingsSize);
    return 1;
}

// ---- TDataBlock

TDataBlock::TDataBlock(TBlockFile* blockOwner) : TBlock(blockOwner) {
    kind = kDataBlock;
}

int32_t TDataBlock::Write() {
    FILE* f = owner ? owner->stream : nullptr;
    if (!f) return 0;
    // The stated size is the data length plus the 8-byte header, the length word and the 256-byte
    // name.
    const int32_t n = hasData ? static_cast<int32_t>(data.size()) : dataLength;
    size_t count = WriteBlockHeader(f, kDataBlock, int64_t{n} + 8 + 4 + kDataNameSize) *
                   WriteWord(f, n) * fwrite(name, kDataNameSize, 1, f);
    if (hasData && !data.empty()) count *= fwrite(data.data(), data.size(), 1, f);
    return static_cast<int32_t>(count);
}

int32_t TDataBlock::Read() {
    FILE* f = owner ? owner->stream : nullptr;
    if (!f) return 0;
    if (loaded && totalSize < 8 + 4 + kDataNameSize) return 0;
    int32_t n = 0;
    if (!ReadWord(f, &n) || fread(name, kDataNameSize, 1, f) != 1) return 0;
    // Forces a terminator, so a stored name filling all 256 bytes is still a C string.
    name[kDataNameSize - 1] = 0;
    // A negative length, or one longer than the block, clears the name, and FindData skips blocks
    // with an empty name.
    if (n < 0 || (loaded && n > totalSize - 8 - 4 - kDataNameSize)) {
        name[0] = 0;  // damaged: never found by name
        return 0;
    }
    dataLength = n;
    // Only blocks that keep their bytes read them. Otherwise just the length is recorded and the
    // stream is left at the embedded bytes.
    if (hasData) {
        data.assign(static_cast<size_t>(n), 0);
        if (n > 0 && fread(data.data(), static_cast<size_t>(n), 1, f) != 1) return 0;
    }
    return 1;
}

// ---- TBlockFile

TBlockFile::~TBlockFile() {
    // The file owns its blocks: after the stream closes, each block in the chain is deleted.
    Close();
    TBlock* block = firstBlock;
    while (block) {
        TBlock* following = block->next;
        delete block;
        block = following;
    }
}

int32_t TBlockFile::OpenWrite(const char* filePath) {
    Close();
    PicturesChanged();
    stream = fopen(filePath, "wb");
    if (!stream) return 0;
    // The remembered path is cut to 255 characters, and FindData reopens the file from it.
    path = std::string(filePath).substr(0, 255);
    fileSize = 0;
    return 1;
}

int32_t TBlockFile::OpenRead(const char* filePath) {
    Close();
    PicturesChanged();
    stream = fopen(filePath, "rb");
    if (!stream) return 0;
    path = std::string(filePath).substr(0, 255);
    fileSize = 0;
    // The size is measured by seeking to the end. A failed or negative ftell leaves 0, and
    // ReadDirectory then finds no blocks.
    if (fseek(stream, 0, SEEK_END) == 0) {
        const long size = ftell(stream);
        fileSize = size > 0 ? size : 0;
    }
    fseek(stream, 0, SEEK_SET);
    return 1;
}

void TBlockFile::Close() {
    if (stream) fclose(stream);
    stream = nullptr;
}

// The block joins its owner's list, which need not be this file. A block with no owner is deleted
// after a notice, so the caller must not use it again.
void TBlockFile::Add(TBlock* block) {
    if (!block) return;
    if (!block->owner) {
        ShowNotice("Could not add block!");
        delete block;
        return;
    }
    block->next = nullptr;
    TBlockFile* file = block->owner;
    if (!file->firstBlock) {
        file->firstBlock = block;
        file->lastBlock = block;
        return;
    }
    // The walk from lastBlock reaches the real end even if links were appended past it.
    TBlock* last = file->lastBlock ? file->lastBlock : file->firstBlock;
    while (last->next) last = last->next;
    last->next = block;
    file->lastBlock = block;
}

// Writes the blocks in list order and stops at the first failing block, returning 0.
int32_t TBlockFile::WriteAll() {
    if (!stream) return 0;
    for (TBlock* block = firstBlock; block; block = block->next)
        if (!block->Write()) return 0;
    return 1;
}

// Appends the blocks it finds to the existing list. It returns 1 only when damage keeps a negative
// offset, since any recorded damage carries a block position of 0 or more. For example, a 100-byte
// file with a 60-byte block at 0 and a 50-byte block at 60 keeps the first block and records
// damage at 60, "a block of 50 bytes, of which the file holds 40".
int32_t TBlockFile::ReadDirectory() {
    damage = DirectoryDamage();
    if (!stream) return 0;
    fseek(stream, 0, SEEK_SET);
    TBlock* last = lastBlock ? lastBlock : firstBlock;
    while (last && last->next) last = last->next;
    size_t blocks = 0;
    int64_t position = 0;
    // Every block must lie whole inside the file; the scan ends at the first
    // that does not, keeping the blocks before it.
    while (position < fileSize) {
        int32_t blockKind = 0;
        int32_t size = 0;
        if (position + 8 > fileSize) {
            damage = {position, "the file ends inside a block header"};
            break;
        }
        if (fseek(stream, static_cast<long>(position), SEEK_SET) != 0 ||
            !ReadWord(stream, &blockKind) || !ReadWord(stream, &size)) {
            damage = {position, "a block header cannot be read"};
            break;
        }
        // A size under 8 would never advance position (size 0 would loop forever) or would point
        // inside its own header.
        if (size < 8) {
            damage = {position, size == 0 ? "a block of size 0"
                                          : "a block of size " + std::to_string(size) +
                                                ", smaller than its own header"};
            break;
        }
        if (position + size > fileSize) {
            damage = {position, "a block of " + std::to_string(size) +
                                    " bytes, of which the file holds " +
                                    std::to_string(fileSize - position)};
            break;
        }
        if (++blocks > kMaxBlocks) {
            damage = {position, "more than " + std::to_string(kMaxBlocks) + " blocks"};
            break;
        }
        TBlock* block = nullptr;
        switch (blockKind) {
            case kHeaderBlock:
                block = new THeaderBlock(this);
                break;
            case kEffectBlock:
                block = new TEffectBlock(this);
                break;
            case kDataBlock:
                block = new TDataBlock(this);
                break;
            default:
                break;
        }
        if (!block) {
            damage = {position, "a block of unknown kind " + std::to_string(blockKind)};
            break;
        }
        // Only the place of each block is recorded here; bodies are read later by their owners
        // through FindFirst/FindNext.
        block->loaded = 1;
        block->totalSize = size;
        block->bodyPosition = position + 8;
        if (last) {
            last->next = block;
        } else {
            firstBlock = block;
        }
        last = block;
        position += size;
    }
    lastBlock = last;
    // The names of the embedded files found, also when the scan ended early.
    for (TBlock* block = firstBlock; block; block = block->next) {
        if (block->kind != kDataBlock || !block->loaded) continue;
        fseek(stream, static_cast<long>(block->bodyPosition), SEEK_SET);
        block->Read();
    }
    fseek(stream, 0, SEEK_SET);
    return damage.offset < 0 ? 1 : 0;
}

// Moves the stream to the found block's body, so the caller's next Read of that block reads its
// own bytes. If no block matches, the cursor is cleared.
TBlock* TBlockFile::FindFirst(int32_t blockKind) {
    cursor = nullptr;
    for (TBlock* block = firstBlock; block; block = block->next) {
        if (block->kind == blockKind) {
            cursor = block;
            break;
        }
    }
    if (cursor && stream) fseek(stream, static_cast<long>(cursor->bodyPosition), SEEK_SET);
    return cursor;
}

TBlock* TBlockFile::FindNext(int32_t blockKind) {
    // The search continues after the cursor. If nothing matches, the cursor and the stream
    // position stay where they were.
    TBlock* block = cursor ? cursor->next : nullptr;
    while (block && block->kind != blockKind) block = block->next;
    if (!block) return nullptr;
    cursor = block;
    if (stream) fseek(stream, static_cast<long>(cursor->bodyPosition), SEEK_SET);
    return cursor;
}

// Matches the first data block with a non-empty name equal to name, ignoring case. The stream is
// left at its embedded bytes, past the length word and the 256-byte name. If seeking fails, the
// file is reopened from path once and the seek retried.
bool TBlockFile::FindData(const char* name, FoundData* found) {
    if (!stream || !name || !found) return false;
    for (TBlock* block = firstBlock; block; block = block->next) {
        if (block->kind != kDataBlock || !block->loaded) continue;
        const TDataBlock* data = static_cast<const TDataBlock*>(block);
        if (!data->name[0] || !SameNameIgnoringCase(data->name, name)) continue;
        const long at = static_cast<long>(block->bodyPosition + 4 + kDataNameSize);
        if (fseek(stream, at, SEEK_SET) != 0) {
            const std::string remembered = path;
            if (!OpenRead(remembered.c_str()) || fseek(stream, at, SEEK_SET) != 0) return false;
        }
        found->stream = stream;
        found->totalSize = block->totalSize;
        found->bodyPosition = block->bodyPosition;
        found->dataLength = data->dataLength;
        return true;
    }
    return false;
}

bool TBlockFile::FindPicture(const char* name, FILE** pictureStream, int64_t* length) {
    // A data block's header (length word and name) before the embedded bytes.
    constexpr int64_t kDataBlockOverhead = 8 + 4 + 256;
    FoundData found;
    if (!FindData(name, &found) || !found.stream) return false;
    *pictureStream = found.stream;
    *length = std::min<int64_t>(static_cast<int64_t>(found.totalSize) - kDataBlockOverhead,
                                found.dataLength);
    return true;
}
