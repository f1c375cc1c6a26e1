#include "plugins/common/plugin_frame.h"

#include <dlfcn.h>

#include <string>

#include "platform/ui/message_box.h"

namespace {

LoadImageProc loadImage = nullptr;
ImageFilterProc imageFilter = nullptr;

void CopyText(char* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    std::strncpy(out, text, size - 1);
}

using HostMessageBox = int (*)(const char* text, const char* caption, int style);

}  // namespace

int PluginMessageBox(const std::string& text, const std::string& caption, int style) {
    static const auto host =
        reinterpret_cast<HostMessageBox>(dlsym(RTLD_DEFAULT, "CandlewheelMessageBox"));
    if (host) return host(text.c_str(), caption.c_str(), style);
    return ShowMessage(text, caption, style);
}

LoadImageProc HostLoadImage() {
    return loadImage;
}
ImageFilterProc HostImageFilter() {
    return imageFilter;
}

extern "C" {

PLUGIN_EXPORT void pluginto(int32_t* version, int32_t* kind) {
    *version = PLUGIN_INTERFACE_VERSION;
    *kind = kPluginDescription.kind;
}

PLUGIN_EXPORT PluginInfo* handshake(PluginInfo* info, LoadImageProc hostLoadImage,
                                    ImageFilterProc hostImageFilter) {
    CopyText(info->name, sizeof(info->name), kPluginDescription.name);
    CopyText(info->category, sizeof(info->category), kPluginDescription.category);
    info->flag = kPluginDescription.flag;
    info->settingsSize = kPluginDescription.settingsSize;
    info->reserved = 0;
    info->layoutTag = PLUGIN_LAYOUT_TAG;
    info->pictureSlots = kPluginDescription.pictureSlots;
    info->singleSlots = kPluginDescription.singleSlots;
    loadImage = hostLoadImage;
    imageFilter = hostImageFilter;
    return info;
}

// The about box; the owner window is not used.
PLUGIN_EXPORT int32_t aboutdialog(int32_t, void*, int32_t) {
    return PluginMessageBox(kPluginDescription.aboutText, kPluginDescription.aboutCaption,
                            kPluginDescription.aboutStyle);
}

PLUGIN_EXPORT int32_t editdialog(int32_t, int32_t, int32_t, int32_t) {
    return kPluginDescription.editResult;
}

}  // extern "C"
