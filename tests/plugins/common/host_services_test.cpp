// The host services of the plug-in contract as a plug-in library meets them:
// this program is the host and exports its own message box service, which
// records the owner window and can throw; the plug-ins are loaded with dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin_interface/plugin_interface.h"
#include "plugins/generic/generic_settings.h"
#include "plugins/static/static_settings.h"
#include "tools/scene/scene_writer.h"

namespace {

// One recorded call of the message box service at the end of this file; owner is kept as given, so
// the tests can compare it by address.
struct Box {
    std::string text, caption;
    int32_t style;
    void* owner;
};
// Shared by every test in this program; each test clears it before the call it checks.
std::vector<Box> boxes;
// When true the service throws instead of recording, to see whether a plug-in lets the exception
// out of an export.
bool boxesThrow = false;

// The default image loader handed to handshake; it always throws, so any plug-in that loads a
// picture meets a failing host callback.
int32_t ThrowingLoader(uint32_t*, int32_t, int32_t, const char*, int32_t) {
    throw std::runtime_error("the loader failed");
}

char* NoFilter(char* buffer) {
    return buffer;
}

// Holds one dlopen handle for its lifetime, plus a zeroed settings record sized to what the
// library declared and a 32 x 24 pixel buffer.
class Library {
public:
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here; RTLD_LOCAL keeps
    // each library's symbols out of the others' lookups.
    explicit Library(const char* file, LoadImageProc load = ThrowingLoader)
        : handle_(dlopen((std::string(PLUGIN_DIR) + file).c_str(), RTLD_NOW | RTLD_LOCAL)) {
        // On a failed load, info stays zeroed and settings_ stays empty; Loaded() reports it.
        if (!handle_) return;
        const auto handshake = Entry<HandshakeProc>("handshake");
        // handshake fills info, settingsSize included, and receives the loader and filter that the
        // plug-in will call later.
        handshake(&info, load, NoFilter);
        settings_.assign(static_cast<size_t>(info.settingsSize), 0);
    }
    ~Library() {
        if (handle_) dlclose(handle_);
    }
    bool Loaded() const { return handle_ != nullptr; }
    template <typename Proc>
    Proc Entry(const char* name) {
        // Returns whatever dlsym finds, which is null for a name the library does not export.
        return reinterpret_cast<Proc>(dlsym(handle_, name));
    }
    PluginSettings* Settings() { return reinterpret_cast<PluginSettings*>(settings_.data()); }
    // A 32 x 24 surface matching pixels_, whose address goes in as an integer; both durations are
    // 100.
    RenderParams Params() {
        RenderParams p{};
        p.width = 32;
        p.height = 24;
        p.format = 2;
        p.outputPixels = reinterpret_cast<intptr_t>(pixels_.data());
        p.duration = p.duration2 = 100;
        return p;
    }

    PluginInfo info{};

private:
    void* handle_;
    std::vector<uint8_t> settings_;
    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(32 * 24);
};

// The nine libraries that both tests loop over.
const char* const kLibraries[] = {"static.so",   "slidewipe.so", "rampwipe.so",
                                  "sprites.so",  "panorama.so",  "dots.so",
                                  "outlines.so", "smoothen.so",  "generic.so"};

TEST(HostServices, AboutBoxesAreOwnedByTheHostsWindow) {
    int owner = 0;
    for (const char* file : kLibraries) {
        Library library(file);
        ASSERT_TRUE(library.Loaded()) << file << ": " << dlerror();
        boxes.clear();
        // The owner passed in must reach the service unchanged, and the service's 1 comes back.
        EXPECT_EQ(library.Entry<AboutDialogProc>("aboutdialog")(0, &owner, 0), 1) << file;
        ASSERT_EQ(boxes.size(), 1u) << file;
        EXPECT_EQ(boxes[0].owner, &owner) << file;
        EXPECT_NE(boxes[0].text.find("1999"), std::string::npos) << file;
        boxes.clear();
        library.Entry<AboutDialogProc>("aboutdialog")(0, nullptr, 0);
        ASSERT_EQ(boxes.size(), 1u) << file;
        EXPECT_EQ(boxes[0].owner, nullptr) << file;
    }
}

TEST(HostServices, NoExceptionLeavesAnExport) {
    boxesThrow = true;
    for (const char* file : kLibraries) {
        Library library(file);
        ASSERT_TRUE(library.Loaded()) << file;
        // With the service throwing, aboutdialog returns 0 instead of letting the exception leave
        // the library.
        EXPECT_EQ(library.Entry<AboutDialogProc>("aboutdialog")(0, nullptr, 0), 0) << file;
    }
    // Reset before the loader checks, so from here on only the loader throws.
    boxesThrow = false;

    // Host callbacks that throw, met inside init.
    Library still("static.so");
    ASSERT_TRUE(still.Loaded());
    still.Entry<NewDataProc>("newdata")(still.Settings());
    auto* s = reinterpret_cast<StaticSettings*>(still.Settings());
    // A picture file with usePicture set makes init call ThrowingLoader.
    std::snprintf(s->pictureFile, sizeof s->pictureFile, "any.bmp");
    s->usePicture = 1;
    still.Entry<InitProc>("init")(still.Settings(), still.Params());
    // Render still reports success after the loader threw inside init.
    EXPECT_EQ(still.Entry<RenderProc>("render")(still.Settings(), still.Params()), 1);
    still.Entry<DoneProc>("done")(still.Settings());

    // The scene names any.bmp as its texture, so the 3ds player's init also reaches the throwing
    // loader.
    const std::string scene = testing::TempDir() + "host_services.3ds";
    scene_writer::Save(scene, scene_writer::Write(scene_writer::Sample("any.bmp")));
    Library player("generic.so");
    ASSERT_TRUE(player.Loaded());
    player.Entry<NewDataProc>("newdata")(player.Settings());
    auto* g = reinterpret_cast<GenericSettings*>(player.Settings());
    std::snprintf(g->sceneFile, sizeof g->sceneFile, "%s", scene.c_str());
    player.Entry<InitProc>("init")(player.Settings(), player.Params());
    player.Entry<RenderProc>("render")(player.Settings(), player.Params());
    player.Entry<DoneProc>("done")(player.Settings());
}

}  // namespace

// The host's message box service, as the contract declares it.
int32_t CandlewheelMessageBox(const char* text, const char* caption, int32_t style, void* owner) {
    // Thrown out of the service into the calling plug-in.
    if (boxesThrow) throw std::runtime_error("the message box failed");
    boxes.push_back({text, caption, style, owner});
    return 1;
}
