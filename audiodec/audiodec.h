// The music library's public interface: its three exports, and their names
// and pointer types for callers that bind them at run time.
#pragma once

#include <cstdint>

#define AUDIODEC_API __attribute__((visibility("default")))

extern "C" {

// Reads the whole file and prepares decoding for outputRate; 1 when ready,
// 0 when the file cannot be read.
AUDIODEC_API int32_t InitMpegPlayer(const char* fileName, int32_t outputRate);

// Fills exactly length bytes of buffer with 16-bit samples: interleaved
// pairs, or one sample per pair (the floored mean) when stereo is 0. Silence
// before InitMpegPlayer and after the end of the stream.
AUDIODEC_API int32_t WriteSound(char* buffer, int32_t length, int32_t stereo);

// Releases the file; WriteSound gives silence from then on.
AUDIODEC_API int32_t CleanUpSound();
}

namespace audiodec {

using InitMpegPlayerProc = int32_t (*)(const char* fileName, int32_t outputRate);
using WriteSoundProc = int32_t (*)(char* buffer, int32_t length, int32_t stereo);
using CleanUpSoundProc = int32_t (*)();

inline constexpr char kInitMpegPlayerName[] = "InitMpegPlayer";
inline constexpr char kWriteSoundName[] = "WriteSound";
inline constexpr char kCleanUpSoundName[] = "CleanUpSound";

// The three exports of a loaded library, looked up by name through find
// (name -> void*); a member is null when its export is missing.
struct Exports {
    InitMpegPlayerProc initMpegPlayer = nullptr;
    WriteSoundProc writeSound = nullptr;
    CleanUpSoundProc cleanUpSound = nullptr;

    template <typename Find>
    static Exports Bind(Find&& find) {
        return {reinterpret_cast<InitMpegPlayerProc>(find(kInitMpegPlayerName)),
                reinterpret_cast<WriteSoundProc>(find(kWriteSoundName)),
                reinterpret_cast<CleanUpSoundProc>(find(kCleanUpSoundName))};
    }
    bool Complete() const { return initMpegPlayer && writeSound && cleanUpSound; }
};

}  // namespace audiodec
