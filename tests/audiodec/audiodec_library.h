// Loads audiodec.so through its three exports. Library state is process
// wide, so each Load() works on a fresh copy of the file.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audiodec/audiodec.h"
#include "audiodec/stream_scan.h"

// Each instance dlopens its own copy of the library file under a unique name, so its state starts
// fresh. On destruction it calls cleanUp, closes the library and deletes the copy.
struct AudiodecLibrary {
    void* handle = nullptr;
    audiodec::InitMpegPlayerProc init = nullptr;
    audiodec::WriteSoundProc write = nullptr;
    audiodec::CleanUpSoundProc cleanUp = nullptr;
    std::string copyPath;

    AudiodecLibrary() {
        // The process id and this counter make each copy's name unique within a run and among test
        // processes sharing the temp directory.
        static int counter = 0;
        copyPath =
            (std::filesystem::temp_directory_path() / ("audiodec_test_" + std::to_string(getpid()) +
                                                       "_" + std::to_string(counter++) + ".so"))
                .string();
        std::filesystem::copy_file(AUDIODEC_PATH, copyPath,
                                   std::filesystem::copy_options::overwrite_existing);
        // RTLD_LOCAL keeps the copy's symbols out of the global namespace, and RTLD_NOW resolves
        // them at load.
        handle = dlopen(copyPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        init = reinterpret_cast<audiodec::InitMpegPlayerProc>(
            dlsym(handle, audiodec::kInitMpegPlayerName));
        write =
            reinterpret_cast<audiodec::WriteSoundProc>(dlsym(handle, audiodec::kWriteSoundName));
        cleanUp = reinterpret_cast<audiodec::CleanUpSoundProc>(
            dlsym(handle, audiodec::kCleanUpSoundName));
    }
    // cleanUp runs before dlclose, while the library is still mapped. Errors from removing the
    // copy are ignored through ec.
    ~AudiodecLibrary() {
        if (handle) {
            cleanUp();
            dlclose(handle);
        }
        std::error_code ec;
        std::filesystem::remove(copyPath, ec);
    }
    // A copy would close the library and remove the file twice.
    AudiodecLibrary(const AudiodecLibrary&) = delete;
    AudiodecLibrary& operator=(const AudiodecLibrary&) = delete;

    bool ok() const { return handle && init && write && cleanUp; }

    // bytes is the byte count passed to write. The vector rounds it up to whole samples (5 bytes
    // gives 3) and starts zeroed, so after an odd count the last sample's high byte stays 0.
    std::vector<int16_t> Read(int bytes, int stereo = 1) {
        std::vector<int16_t> out(static_cast<size_t>(bytes + 1) / 2);
        write(reinterpret_cast<char*>(out.data()), bytes, stereo);
        return out;
    }
};

// An unreadable path gives an empty vector.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// The name is prefixed with the process id. Empty bytes make an empty file, which callers use to
// pick an output path.
inline std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The frames the library plays of a file, by its own stream scan.
inline std::vector<audiodec::FrameInfo> Frames(const std::vector<uint8_t>& file) {
    return audiodec::ScanStream(file.data(), file.size());
}
