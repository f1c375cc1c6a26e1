// Arbitrary files through the music library's exports: InitMpegPlayer on the
// input, WriteSound with varied lengths, stereo flags and output rates until
// the stream must be over, then CleanUpSound. The last bytes of the input
// choose the rate and the stereo flag.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audiodec/audiodec.h"

namespace {

const std::string& TempPath() {
    static const std::string path = "/tmp/audiodec_fuzz_" + std::to_string(getpid()) + ".mp3";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(TempPath().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    static const int kRates[] = {44100, 48000, 32000, 22050, 16000, 12000,
                                 11025, 8000,  96000, 1,     0,     -44100};
    const uint8_t last = size ? data[size - 1] : 0;
    const uint8_t prev = size > 1 ? data[size - 2] : 0;
    const int rate = kRates[last % (sizeof(kRates) / sizeof(kRates[0]))];
    if (!InitMpegPlayer(TempPath().c_str(), rate)) return 0;

    // Every frame is at least 48 bytes and yields at most 4,608 bytes.
    const size_t bound = (size / 48 + 2) * 4608;
    std::vector<char> buffer(40000 + 16);
    uint32_t lcg = static_cast<uint32_t>(size) * 2654435761u + prev;
    size_t done = 0;
    while (done < bound) {
        lcg = lcg * 1664525u + 1013904223u;
        const int length = static_cast<int>(lcg >> 17) % 40000 + 1;
        const int stereo = (prev & 1) ? static_cast<int>((lcg >> 5) & 1) : 1;
        std::memset(buffer.data() + length, 0x5A, 16);
        WriteSound(buffer.data(), length, stereo);
        for (int i = 0; i < 16; ++i)
            if (buffer[static_cast<size_t>(length + i)] != 0x5A)
                std::abort();  // wrote past the length
        done += static_cast<size_t>(length);
    }
    // By now the stream is over: silence only.
    WriteSound(buffer.data(), 9216, 1);
    for (int i = 0; i < 9216; ++i)
        if (buffer[static_cast<size_t>(i)] != 0) std::abort();
    CleanUpSound();
    return 0;
}
