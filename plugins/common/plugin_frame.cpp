/*
 * Implements the exports shared by every plug-in library around that library's kPluginDescription
 * and kPluginCode. handshake fills the host's PluginInfo and stores the host's picture callbacks
 * in file statics. HostLoadImage and HostImageFilter return those statics, so both are null until
 * handshake has run. Every export except editdialog runs inside Guarded, so a throw yields a
 * fallback value instead of crossing the C boundary.
 */
#include "plugins/common/plugin_frame.h"

#include <dlfcn.h>

#include "platform/ui/message_box.h"

namespace {

LoadImageProc loadImage = nullptr;
ImageFilterProc imageFilter = nullptr;

// Zeroes the whole field, then copies at most size-1 bytes, so the text is always terminated and
// longer text is cut; size must be at least 1.
void CopyText(char* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    std::strncpy(out, text, size - 1);
}

HostMessageBoxProc HostMessageBox() {
#ifdef CW_PLUGIN_PREFIX
    // Linked into the program: the service is the program's own.
    return CandlewheelMessageBox;
#else
    // Looked up once and cached; it is null when no loaded image defines the symbol, and
    // PluginMessageBox then falls back to ShowMessage.
    static const auto host =
        reinterpret_cast<HostMessageBoxProc>(dlsym(RTLD_DEFAULT, PLUGIN_HOST_MESSAGE_BOX_SYMBOL));
    return host;
#endif
}

}  // namespace

Frame FrameOf(const RenderParams& params) {
    const intptr_t width = params.width, height = params.height;
    // Widened to intptr_t and size_t so the area check cannot overflow. For example, 320 x 240
    // passes, and 4096 x 2048 = 8,388,608 pixels passes exactly at the limit. 8192 x 8192 =
    // 67,108,864 fails, so it yields the empty Frame, which tests false.
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide ||
        static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxFramePixels)
        return {};
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

int PluginMessageBox(const std::string& text, const std::string& caption, int style, void* owner) {
    if (const HostMessageBoxProc host = HostMessageBox())
        return host(text.c_str(), caption.c_str(), style, owner);
    return ShowMessage(text, caption, style);
}

LoadImageProc HostLoadImage() {
    return loadImage;
}
ImageFilterProc HostImageFilter() {
    return imageFilter;
}

extern "C" {

PLUGIN_EXPORT void PLUGIN_NAME(pluginto)(int32_t* version, int32_t* kind) {
    Guarded([&] {
        *version = PLUGIN_INTERFACE_VERSION;
        *kind = kPluginDescription.kind;
    });
}

PLUGIN_EXPORT PluginInfo* PLUGIN_NAME(handshake)(PluginInfo* info, LoadImageProc hostLoadImage,
                                                 ImageFilterProc hostImageFilter) {
    // If anything throws, the same info pointer comes back, possibly partly filled.
    return Guarded(info, [&] {
        CopyText(info->name, sizeof(info->name), kPluginDescription.name);
        CopyText(info->category, sizeof(info->category), kPluginDescription.category);
        info->flag = kPluginDescription.flag;
        info->settingsSize = kPluginDescription.settingsSize;
        info->reserved = 0;
        info->layoutTag = PLUGIN_LAYOUT_TAG;
        info->pictureSlots = kPluginDescription.pictureSlots;
        info->singleSlots = kPluginDescription.singleSlots;
        // Kept for the plug-in's later calls through HostLoadImage and HostImageFilter.
        loadImage = hostLoadImage;
        imageFilter = hostImageFilter;
        return info;
    });
}

// The about box, owned by the host's window.
PLUGIN_EXPORT int32_t PLUGIN_NAME(aboutdialog)(int32_t, void* owner, int32_t) {
    return Guarded(int32_t{0}, [&] {
        return PluginMessageBox(kPluginDescription.aboutText, kPluginDescription.aboutCaption,
                                kPluginDescription.aboutStyle, owner);
    });
}

PLUGIN_EXPORT int32_t PLUGIN_NAME(editdialog)(int32_t, int32_t, int32_t, int32_t) {
    // Opens no dialog; it only returns the description's fixed result.
    return kPluginDescription.editResult;
}

PLUGIN_EXPORT void PLUGIN_NAME(newdata)(PluginSettings* settings) {
    Guarded([&] { kPluginCode.newData(settings); });
}

PLUGIN_EXPORT void PLUGIN_NAME(init)(PluginSettings* settings, RenderParams params) {
    Guarded([&] { kPluginCode.init(settings, params); });
}

// 0 (nothing drawn) when the plug-in's render throws.
PLUGIN_EXPORT int32_t PLUGIN_NAME(render)(PluginSettings* settings, RenderParams params) {
    return Guarded(int32_t{0}, [&] { return kPluginCode.render(settings, params); });
}

PLUGIN_EXPORT void PLUGIN_NAME(done)(PluginSettings* settings) {
    Guarded([&] { kPluginCode.done(settings); });
}

}  // extern "C"
