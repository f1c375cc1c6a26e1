// cwtool decode FILE OUT.wav [--rate N] [--mono]: decodes an MPEG audio file
// through audiodec's three exports and writes a 16-bit PCM WAV.
//
// The library hands out silence forever once the stream is over, so the
// length is worked out here: the file's frames are walked the way the
// library accepts them, and the drop-sample rate reduction is replayed on
// the frame sizes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dynlib/dynlib.h"
#include "tools/cwtool/command.h"

namespace {

using InitFn = int (*)(const char*, int);
using WriteFn = int (*)(char*, int, int);
using CleanFn = int (*)();

struct FrameInfo {
    int layer, lsf, rate, size, pairs;
};

bool DecodeHeader(const uint8_t* p, FrameInfo* f) {
    const uint32_t w =
        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    if (w < 0xFFE00000u) return false;
    const int version = (w >> 19) & 3, layerBits = (w >> 17) & 3, br = (w >> 12) & 15,
              fr = (w >> 10) & 3;
    if (version == 1 || layerBits == 0 || br == 0 || br == 15 || fr == 3) return false;
    static const int kRates[3][3] = {
        {11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    f->lsf = version != 3;
    f->layer = 4 - layerBits;
    f->rate = kRates[version == 0 ? 0 : version == 2 ? 1 : 2][fr];
    const int r = kBitrates[f->lsf][f->layer - 1][br];
    const int pad = (w >> 9) & 1;
    const int mono = ((w >> 6) & 3) == 3;
    int data;
    if (f->layer == 1) {
        data = (r * 12000 / f->rate + pad) * 4 - 4;
        f->pairs = 384;
    } else if (f->layer == 2) {
        data = r * 144000 / f->rate + pad - 4;
        f->pairs = 1152;
    } else {
        data = r * 144000 / (f->rate << f->lsf) + pad - 4;
        f->pairs = f->lsf ? 576 : 1152;
        const int side = (f->lsf ? (mono ? 9 : 17) : (mono ? 17 : 32)) + (((w >> 16) & 1) ? 0 : 2);
        if (data < side) return false;
    }
    if (data < 0 || data > 1792) return false;
    f->size = data + 4;
    return true;
}

bool SameStream(const FrameInfo& a, const FrameInfo& b) {
    return a.layer == b.layer && a.lsf == b.lsf && a.rate == b.rate;
}

// Sample pairs per frame of the stream as the library will decode it.
std::vector<int> WalkFrames(const std::vector<uint8_t>& file) {
    std::vector<int> frames;
    const size_t n = file.size();
    size_t pos = 0;
    if (n >= 10 && std::memcmp(file.data(), "ID3", 3) == 0 &&
        !((file[6] | file[7] | file[8] | file[9]) & 0x80)) {
        size_t size =
            (size_t(file[6]) << 21) | (size_t(file[7]) << 14) | (size_t(file[8]) << 7) | file[9];
        size += (file[5] & 0x10) ? 20 : 10;
        pos = size <= n ? size : n;
    }
    auto validAt = [&](size_t p, const FrameInfo* stream, FrameInfo* f) {
        if (p + 4 > n || !DecodeHeader(&file[p], f) || (stream && !SameStream(*stream, *f)))
            return false;
        const size_t next = p + static_cast<size_t>(f->size);
        FrameInfo following;
        return next + 4 > n || (DecodeHeader(&file[next], &following) && SameStream(*f, following));
    };
    FrameInfo stream{};
    bool first = true;
    while (pos < n) {
        FrameInfo f{};
        bool ok = false;
        if (!first && pos + 4 <= n && DecodeHeader(&file[pos], &f) && SameStream(stream, f)) {
            ok = true;
        } else if (!first && ((n - pos >= 3 && std::memcmp(&file[pos], "TAG", 3) == 0) ||
                              (n - pos >= 8 && std::memcmp(&file[pos], "APETAGEX", 8) == 0))) {
            break;
        } else {
            for (; pos + 4 <= n; ++pos)
                if (file[pos] == 0xFF && validAt(pos, first ? nullptr : &stream, &f)) {
                    ok = true;
                    break;
                }
        }
        if (!ok) break;
        if (first) stream = f;
        first = false;
        frames.push_back(f.pairs);
        pos += static_cast<size_t>(f.size);
    }
    return frames;
}

// Output bytes of the whole stream at this rate, replaying the library's
// reduction factor and drop-sample step.
size_t OutputBytes(const std::vector<int>& frames, int rate, bool mono) {
    int factor;
    int32_t step;
    if (rate <= 11025) {
        factor = 2;
        step = rate > 0 ? 722534400 / rate - 65536 : 0;
    } else if (rate <= 22050) {
        factor = 1;
        step = 1445068800 / rate - 65536;
    } else {
        factor = 0;
        step = 2 * (1445068800 / rate) - 65536;
    }
    size_t items = 0;
    int phase = 0;
    for (const int pairs : frames) {
        const int in = pairs >> factor;
        if (step <= 0) {
            items += static_cast<size_t>(in);
            continue;
        }
        for (int i = 0; i < in; ++items) {
            phase += step;
            if (phase > 65536) {
                phase &= 0xFFFF;
                i += 2;
            } else {
                i += 1;
            }
        }
    }
    return items * (mono ? 2 : 4);
}

void Put32(std::FILE* f, uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void Put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

struct FileHandle {
    std::FILE* f;
    ~FileHandle() {
        if (f) std::fclose(f);
    }
};

int RunDecode(const CommandArgs& argsIn) {
    CommandArgs args = argsIn;
    std::string rateText;
    int rate = 44100;
    if (TakeOption(args, "--rate", &rateText)) {
        char* end = nullptr;
        const long value = std::strtol(rateText.c_str(), &end, 10);
        if (!end || *end || value <= 0 || value > 1000000) {
            std::fprintf(stderr, "decode: bad rate %s\n", rateText.c_str());
            return 2;
        }
        rate = static_cast<int>(value);
    }
    const bool mono = TakeFlag(args, "--mono");
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: cwtool decode FILE OUT.wav [--rate N] [--mono]\n");
        return 2;
    }

    std::string libraryPath = ProgramPath();
    const size_t slash = libraryPath.find_last_of('/');
    libraryPath = (slash == std::string::npos ? std::string(".") : libraryPath.substr(0, slash)) +
                  "/audiodec" + LibrarySuffix();
    LibraryHandle library = LoadLibraryFile(libraryPath);
    if (!library) {
        std::fprintf(stderr, "decode: cannot load %s\n", libraryPath.c_str());
        return 1;
    }
    auto init = reinterpret_cast<InitFn>(FindExport(library, "InitMpegPlayer"));
    auto write = reinterpret_cast<WriteFn>(FindExport(library, "WriteSound"));
    auto cleanUp = reinterpret_cast<CleanFn>(FindExport(library, "CleanUpSound"));
    if (!init || !write || !cleanUp) {
        std::fprintf(stderr, "decode: %s lacks the music library exports\n", libraryPath.c_str());
        return 1;
    }

    if (!init(args[0].c_str(), rate)) {
        std::fprintf(stderr, "decode: the music library refused %s\n", args[0].c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    {
        FileHandle in{std::fopen(args[0].c_str(), "rb")};
        if (!in.f) {
            std::fprintf(stderr, "decode: cannot open %s\n", args[0].c_str());
            cleanUp();
            return 1;
        }
        unsigned char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), in.f)) > 0)
            file.insert(file.end(), chunk, chunk + got);
    }
    const size_t total = OutputBytes(WalkFrames(file), rate, mono);
    if (total > 0xFFFFFFFFu - 36) {
        std::fprintf(stderr, "decode: %s is too long for a WAV file\n", args[0].c_str());
        cleanUp();
        return 1;
    }

    FileHandle out{std::fopen(args[1].c_str(), "wb")};
    if (!out.f) {
        std::fprintf(stderr, "decode: cannot write %s\n", args[1].c_str());
        cleanUp();
        return 1;
    }
    const int channels = mono ? 1 : 2;
    std::fwrite("RIFF", 1, 4, out.f);
    Put32(out.f, static_cast<uint32_t>(36 + total));
    std::fwrite("WAVEfmt ", 1, 8, out.f);
    Put32(out.f, 16);
    Put16(out.f, 1);
    Put16(out.f, static_cast<uint16_t>(channels));
    Put32(out.f, static_cast<uint32_t>(rate));
    Put32(out.f, static_cast<uint32_t>(rate * channels * 2));
    Put16(out.f, static_cast<uint16_t>(channels * 2));
    Put16(out.f, 16);
    std::fwrite("data", 1, 4, out.f);
    Put32(out.f, static_cast<uint32_t>(total));

    std::vector<char> buffer(32768);
    for (size_t done = 0; done < total;) {
        write(buffer.data(), static_cast<int>(buffer.size()), mono ? 0 : 1);
        const size_t n = total - done < buffer.size() ? total - done : buffer.size();
        std::fwrite(buffer.data(), 1, n, out.f);
        done += n;
    }
    cleanUp();
    if (std::ferror(out.f)) {
        std::fprintf(stderr, "decode: write error on %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

const CommandRegistration kDecode("decode", "FILE OUT.wav [--rate N] [--mono]", RunDecode);

}  // namespace
