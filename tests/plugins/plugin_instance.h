// Loads one of the real plug-in libraries through the plug-in manager and
// drives an instance the way the frame composer does (tests, benchmarks).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/surface/dc.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"

class PluginInstance {
public:
    // PLUGIN_DIR is prefixed to the library name. When loading fails, the constructor returns with
    // no settings and empty surfaces, so each test asserts Loaded() first. Otherwise newdata fills
    // the freshly allocated record, and every surface starts as 0xDEADBEEF so that pixels a
    // plug-in leaves alone show up.
    explicit PluginInstance(const std::string& library, int32_t width = 320, int32_t height = 240)
        : width_(width), height_(height) {
        plugin_.path = std::string(PLUGIN_DIR) + library;
        loaded_ = plugin_.Load(LoadImage, ImageFilter) == 1;
        if (!loaded_) return;
        settings_ = AllocateSettings(plugin_.info.settingsSize);
        plugin_.newdata(settings_);
        // The multiplication is done in size_t, so a large width × height does not overflow
        // int32_t.
        output.assign(static_cast<size_t>(width) * height, 0xDEADBEEF);
        input = sourceA = sourceB = output;
    }
    // done runs only after an Init that has not been undone, so Done() followed by destruction
    // calls it once.
    ~PluginInstance() {
        if (initialised_) plugin_.done(settings_);
        FreeSettings(settings_);
    }
    bool Loaded() const { return loaded_; }
    TPlugin& Plugin() { return plugin_; }
    template <typename T>
    T* Settings() {
        return reinterpret_cast<T*>(settings_);
    }
    // A second Init first calls done, so re-initialising releases what the previous one made;
    // after Done() it goes straight to init.
    void Init() {
        if (initialised_) plugin_.done(settings_);
        plugin_.init(settings_, Params(0, 0));
        initialised_ = true;
    }
    void Done() {
        plugin_.done(settings_);
        initialised_ = false;
    }
    int32_t Render(int32_t time, int32_t duration) {
        return plugin_.render(settings_, Params(time, duration));
    }

    // Pixels of the four surfaces; their device contexts are made per call.
    std::vector<uint32_t> input, output, sourceA, sourceB;
    RenderResult result{};

private:
    // The four Dc records are rebuilt from each vector's current data() on every call, so a test
    // may replace input between renders. They live in the member dcs_ because the plug-in receives
    // their addresses. time and duration fill both pairs of fields.
    RenderParams Params(int32_t time, int32_t duration) {
        RenderParams p{};
        p.width = width_;
        p.height = height_;
        p.format = 2;
        p.inputPixels = reinterpret_cast<intptr_t>(input.data());
        p.outputPixels = reinterpret_cast<intptr_t>(output.data());
        p.sourceAPixels = reinterpret_cast<intptr_t>(sourceA.data());
        p.sourceBPixels = reinterpret_cast<intptr_t>(sourceB.data());
        dcs_[0] = {input.data(), width_, height_};
        dcs_[1] = {output.data(), width_, height_};
        dcs_[2] = {sourceA.data(), width_, height_};
        dcs_[3] = {sourceB.data(), width_, height_};
        p.inputDc = reinterpret_cast<intptr_t>(&dcs_[0]);
        p.outputDc = reinterpret_cast<intptr_t>(&dcs_[1]);
        p.sourceADc = reinterpret_cast<intptr_t>(&dcs_[2]);
        p.sourceBDc = reinterpret_cast<intptr_t>(&dcs_[3]);
        p.time = p.time2 = time;
        p.duration = p.duration2 = duration;
        p.result = reinterpret_cast<intptr_t>(&result);
        return p;
    }

    int32_t width_, height_;
    Dc dcs_[4];
    TPlugin plugin_;
    bool loaded_ = false;
    bool initialised_ = false;
    PluginSettings* settings_ = nullptr;
};
