// cwtool decode FILE OUT.wav [--rate N] [--mono]: decodes an MPEG audio file
// through audiodec's three exports and writes a 16-bit PCM WAV.
//
// The library hands out silence forever once the stream is over, so the
// length is worked out here with the decoder's own stream scan: the frames
// it plays, and what its rate reduction keeps of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audiodec/audiodec.h"
#include "audiodec/stream_scan.h"
#include "platform/dynlib/dynlib.h"
#include "tools/cwtool/command.h"
#include "tools/wav/wav_file.h"

namespace {

// Closes the file on every return path once it has been opened.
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
        // Rejects trailing characters and values outside 1 to 1000000; an empty text parses as 0
        // and is refused too.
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

    // The library is looked for beside the program: for a program path /a/b/cwtool it is
    // /a/b/audiodec plus the platform suffix, and ./audiodec when the path has no slash.
    std::string libraryPath = ProgramPath();
    const size_t slash = libraryPath.find_last_of('/');
    libraryPath = (slash == std::string::npos ? std::string(".") : libraryPath.substr(0, slash)) +
                  "/audiodec" + LibrarySuffix();
    LibraryHandle library = LoadLibraryFile(libraryPath);
    if (!library) {
        std::fprintf(stderr, "decode: cannot load %s\n", libraryPath.c_str());
        return 1;
    }
    const auto exports =
        audiodec::Exports::Bind([&](const char* name) { return FindExport(library, name); });
    const auto init = exports.initMpegPlayer;
    const auto write = exports.writeSound;
    const auto cleanUp = exports.cleanUpSound;
    // All three exports must be present before any is called.
    if (!exports.Complete()) {
        std::fprintf(stderr, "decode: %s lacks the music library exports\n", libraryPath.c_str());
        return 1;
    }

    // From here on every failure path calls cleanUp, since the decoder has been started.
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
    // Bytes to write are output sample pairs times 4 for stereo or 2 for mono; one second of
    // stereo at 44100 Hz is 176400 bytes.
    const size_t total =
        audiodec::OutputPairs(audiodec::ScanStream(file.data(), file.size()), rate) *
        (mono ? 2 : 4);
    // The RIFF size field is 32 bits and counts 36 header bytes besides the data, so the data may
    // be at most 0xFFFFFFFF - 36 bytes.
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
    WriteWavHeader(out.f, channels, rate, static_cast<uint32_t>(total));

    std::vector<char> buffer(32768);
    // Each pass decodes a full 32768-byte buffer but writes only what is left: for 40000 bytes
    // that is 32768, then 7232.
    for (size_t done = 0; done < total;) {
        write(buffer.data(), static_cast<int>(buffer.size()), mono ? 0 : 1);
        const size_t n = total - done < buffer.size() ? total - done : buffer.size();
        std::fwrite(buffer.data(), 1, n, out.f);
        done += n;
    }
    cleanUp();
    // Write errors are checked once at the end; the file is closed by FileHandle on return.
    if (std::ferror(out.f)) {
        std::fprintf(stderr, "decode: write error on %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

const CommandRegistration kDecode("decode", "FILE OUT.wav [--rate N] [--mono]", RunDecode);

}  // namespace
