// Stands in for the music library in tests, with the exports its public
// header declares. Define SKIP_WRITESOUND or SKIP_CLEANUP to leave an export
// out.
#include <cstdint>
#include <cstring>
#include <thread>

#include "audiodec/audiodec.h"

#define EXPORTED_DATA __attribute__((visibility("default")))

extern "C" {
EXPORTED_DATA int32_t fakeInitCalls = 0;
EXPORTED_DATA int32_t fakeWriteCalls = 0;
EXPORTED_DATA int32_t fakeCleanUpCalls = 0;
EXPORTED_DATA int32_t fakeInitResult = 1;
// The channel flag of the last WriteSound call (1 stereo, 0 mono).
EXPORTED_DATA int32_t fakeLastStereo = -1;
// Counts calls made from another thread than the first call's.
EXPORTED_DATA int32_t fakeForeignThreadCalls = 0;
}

namespace {
std::thread::id firstThread;
bool haveThread = false;
[[maybe_unused]] uint8_t next = 0;

void NoteThread() {
    if (!haveThread) {
        firstThread = std::this_thread::get_id();
        haveThread = true;
    } else if (std::this_thread::get_id() != firstThread) {
        ++fakeForeignThreadCalls;
    }
}
}  // namespace

int32_t InitMpegPlayer(const char*, int32_t) {
    NoteThread();
    ++fakeInitCalls;
    return fakeInitResult;
}

#ifndef SKIP_WRITESOUND
// Fills the buffer with a ramp that starts at the call's number, so buffers
// of a multiple of 256 bytes still differ.
int32_t WriteSound(char* buffer, int32_t length, int32_t stereo) {
    NoteThread();
    fakeLastStereo = stereo;
    next = static_cast<uint8_t>(++fakeWriteCalls);
    for (int32_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(next++);
    return 1;
}
#endif

#ifndef SKIP_CLEANUP
int32_t CleanUpSound() {
    NoteThread();
    ++fakeCleanUpCalls;
    return 1;
}
#endif
