// What the page calls: the player's start-up, the still frame, a run one
// frame at a time, the key that ends it, and, for tests, the music decoded
// and a picture loaded.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/cpu/cpu_features.h"
#include "platform/run_tree/run_tree.h"
#include "platform/ui/message_box.h"
#include "platform/web/web_message_boxes.h"
#include "player/images/image_loader.h"
#include "player/web/plugin_table.h"
#include "player/web/web_player.h"

namespace {

WebMessageBoxes boxes;
std::unique_ptr<WebPlayer> webPlayer;

}  // namespace

extern "C" {

// Makes the run tree's folders for the page's files.
EMSCRIPTEN_KEEPALIVE void cw_make_folders() {
    mkdir("/dist", 0755);
    mkdir("/dist/player", 0755);
    mkdir("/dist/plugins", 0755);
    mkdir("/dist/data", 0755);
}

// Finds the plug-ins and binds the music library once the page's files are
// in /dist/data; the number of plug-ins, or -1.
EMSCRIPTEN_KEEPALIVE int32_t cw_start() {
    SetMessageBoxes(&boxes);
    RegisterLinkedLibraries();
    webPlayer = std::make_unique<WebPlayer>();
    return webPlayer->Start();
}

// Loads the production afresh: 1, or 0 after a notice.
EMSCRIPTEN_KEEPALIVE int32_t cw_load() {
    return webPlayer && webPlayer->LoadProduction() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int32_t cw_still(uint32_t ms) {
    return webPlayer ? webPlayer->Still(ms) : INT32_MIN;
}

EMSCRIPTEN_KEEPALIVE int32_t cw_begin_run() {
    return webPlayer && webPlayer->BeginRun() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int32_t cw_step() {
    return webPlayer && webPlayer->Step() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void cw_key() {
    if (webPlayer) webPlayer->Stop();
}

// The kernels' level (0 plain, 1 SSE2), so tests can see which paths run.
EMSCRIPTEN_KEEPALIVE int32_t cw_kernel_level() {
    return static_cast<int32_t>(KernelSimd());
}

EMSCRIPTEN_KEEPALIVE int32_t cw_position() {
    return webPlayer ? webPlayer->Position() : -1;
}

// The music's first bytes as the player decodes them (16-bit stereo at the
// music rate), through the music library the sound host bound; null when it
// does not start. The page frees the buffer.
EMSCRIPTEN_KEEPALIVE char* cw_decode(int32_t bytes) {
    if (!webPlayer || bytes <= 0) return nullptr;
    SoundHost& sound = webPlayer->session.sound;
    if (!sound.InitMpegPlayer || !sound.WriteSound || !sound.CleanUpSound) return nullptr;
    if (!sound.InitMpegPlayer(run_tree::kMusicFile, SoundHost::kMusicRate)) return nullptr;
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
    if (out) {
        // In the buffer size the sound host uses.
        for (int32_t done = 0; done < bytes;) {
            const int32_t n = std::min(bytes - done, sound.bufferSize);
            sound.WriteSound(out + done, n, 1);
            done += n;
        }
    }
    sound.CleanUpSound();
    return out;
}

// A picture through the host's picture loader as a plug-in gets it: width x
// height pixels (flags as LoadImageProc takes them) in a buffer the page
// frees, or null; the loader's result in *result.
EMSCRIPTEN_KEEPALIVE uint32_t* cw_image(const char* fileName, int32_t width, int32_t height,
                                        int32_t flags, int32_t* result) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    auto* pixels = static_cast<uint32_t*>(
        std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), sizeof(uint32_t)));
    if (pixels) *result = LoadImage(pixels, width, height, fileName, flags);
    return pixels;
}

}  // extern "C"
