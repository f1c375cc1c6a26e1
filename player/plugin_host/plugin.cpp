/*
 * Binds one plug-in library and checks it before use. LoadChecked opens the file, asks pluginto
 * for the interface version and kind, and looks up the other entry points. It then lets handshake
 * fill info, checks the settings size and draws the icon. Load wraps it and unbinds whatever was
 * bound if any step fails. Reload loads a separate TPlugin from another file and takes over its
 * handle and entry points only when it describes the same plug-in; SetError keeps the first error
 * text until Reload resets it.
 */
#include "player/plugin_host/plugin.h"

#include <cstring>
#include <string>

TPlugin::TPlugin() = default;

// Only the first error is kept: later calls leave errorText as it is until Reload clears
// errorFlag. The text is cut to 255 characters.
void TPlugin::SetError(const std::string& text) {
    if (errorFlag) return;
    errorText = text.substr(0, 255);
    errorFlag = true;
}

void* TPlugin::GetEntry(const char* name) {
    const std::string plain = name;
    // For "init" this tries "init", then "_init", then "init_", so a library exporting any of
    // these spellings is accepted.
    for (const std::string& candidate : {plain, "_" + plain, plain + "_"}) {
        if (void* entry = FindExport(library, candidate.c_str())) return entry;
    }
    SetError("Could not find plugin function: " + plain + ".");
    return nullptr;
}

namespace {

// The icon on the button-face colour, as the editor's palette shows it.
void DrawIconBitmap(const PluginIcon& icon, uint32_t* bitmap) {
    // The whole square is painted first, so any part the icon does not cover shows the button
    // face.
    constexpr uint32_t kButtonFace = 0xC0C0C0;
    for (int i = 0; i < PLUGIN_ICON_SIZE * PLUGIN_ICON_SIZE; ++i) bitmap[i] = kButtonFace;
    // Width and height are clipped to the square. Source rows are also PLUGIN_ICON_SIZE pixels
    // apart, so a narrow icon copies only its first w pixels of each row.
    const int w = icon.width < PLUGIN_ICON_SIZE ? icon.width : PLUGIN_ICON_SIZE;
    const int h = icon.height < PLUGIN_ICON_SIZE ? icon.height : PLUGIN_ICON_SIZE;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap[y * PLUGIN_ICON_SIZE + x] = icon.pixels[y * PLUGIN_ICON_SIZE + x];
}

// The settings block must hold the two words and every file-name slot, and
// stay within what a sequence file may reasonably carry.
bool SettingsSizeHoldsSlots(const PluginInfo& info) {
    constexpr int64_t kMaxSettingsSize = 16 << 20;
    // Negative counts are refused before the sum. The 64-bit arithmetic cannot wrap: for example,
    // 2 picture slots and 1 single slot need 8 + 3 × PLUGIN_FILE_SLOT_SIZE bytes.
    if (info.pictureSlots < 0 || info.singleSlots < 0) return false;
    const int64_t needed =
        8 + int64_t{PLUGIN_FILE_SLOT_SIZE} * (int64_t{info.pictureSlots} + info.singleSlots);
    return info.settingsSize >= needed && info.settingsSize <= kMaxSettingsSize;
}

}  // namespace

int32_t TPlugin::Load(LoadImageProc loadImage, ImageFilterProc imageFilter) {
    if (LoadChecked(loadImage, imageFilter)) return 1;
    // A rejected library is closed: nothing of it stays bound, and a later
    // load of a library with the same internal name gets its own.
    Unbind();
    return 0;
}

int32_t TPlugin::Reload(const std::string& file, LoadImageProc loadImage,
                        ImageFilterProc imageFilter) {
    // The old library is closed before the new one is opened; the caller has already released
    // every instance using it.
    Unbind();
    // Cleared so that SetError records the reason this reload fails, not an older one.
    errorText.clear();
    errorFlag = false;
    // The candidate is loaded into its own object, so a failed load leaves nothing of it bound to
    // this plug-in.
    TPlugin fresh;
    fresh.path = file;
    if (!fresh.Load(loadImage, imageFilter)) {
        SetError(fresh.errorText);
        return 0;
    }
    const PluginInfo& was = info;
    const PluginInfo& now = fresh.info;
    if (std::strncmp(was.name, now.name, sizeof(was.name)) != 0 ||
        std::strncmp(was.category, now.category, sizeof(was.category)) != 0 ||
        was.layoutTag != now.layoutTag || was.settingsSize != now.settingsSize ||
        kind != fresh.kind) {
        SetError(
            "the rebuilt library describes another plug-in (name, category, layout, "
            "settings size or kind changed).");
        // The candidate's library is closed; this plug-in stays unbound, and Usable reports false.
        fresh.Unbind();
        return 0;
    }
    // The handle and entry points move over from fresh. path is not changed, so a later reload
    // starts again from the original file.
    library = fresh.library;
    pluginto = fresh.pluginto;
    handshake = fresh.handshake;
    aboutdialog = fresh.aboutdialog;
    editdialog = fresh.editdialog;
    init = fresh.init;
    render = fresh.render;
    done = fresh.done;
    newdata = fresh.newdata;
    icon = fresh.icon;
    info = fresh.info;
    std::memcpy(iconBitmap, fresh.iconBitmap, sizeof(iconBitmap));
    return 1;
}

void TPlugin::Unbind() {
    FreeLibraryFile(library);
    library = nullptr;
    pluginto = nullptr;
    handshake = nullptr;
    aboutdialog = nullptr;
    editdialog = nullptr;
    init = nullptr;
    render = nullptr;
    done = nullptr;
    newdata = nullptr;
    icon = nullptr;
}

int32_t TPlugin::LoadChecked(LoadImageProc loadImage, ImageFilterProc imageFilter) {
    library = LoadLibraryFile(path);
    if (!library) {
        SetError("could not load dll.");
        return 0;
    }
    pluginto = reinterpret_cast<PlugintoProc>(GetEntry("pluginto"));
    if (!pluginto) return 0;
    // Starting at -1 means a pluginto that writes nothing fails the version check.
    int32_t version = -1;
    int32_t reportedKind = -1;
    pluginto(&version, &reportedKind);
    if (version != PLUGIN_INTERFACE_VERSION) {
        SetError("pluginto failed: wrong interface version.");
        return 0;
    }
    if (reportedKind != PLUGIN_KIND_EFFECT && reportedKind != PLUGIN_KIND_FADER) {
        SetError(
            "pluginto failed: must be fader or effect. (could also indicate a calling failure)");
        return 0;
    }
    // kind is stored one below the kind pluginto reported.
    kind = reportedKind - 1;
    handshake = reinterpret_cast<HandshakeProc>(GetEntry("handshake"));
    if (!handshake) return 0;
    aboutdialog = reinterpret_cast<AboutDialogProc>(GetEntry("aboutdialog"));
    if (!aboutdialog) return 0;
    editdialog = reinterpret_cast<EditDialogProc>(GetEntry("editdialog"));
    if (!editdialog) return 0;
    init = reinterpret_cast<InitProc>(GetEntry("init"));
    if (!init) return 0;
    render = reinterpret_cast<RenderProc>(GetEntry("render"));
    if (!render) return 0;
    done = reinterpret_cast<DoneProc>(GetEntry("done"));
    if (!done) return 0;
    newdata = reinterpret_cast<NewDataProc>(GetEntry("newdata"));
    if (!newdata) return 0;
    // handshake must run before the size check because it is what fills info.
    handshake(&info, loadImage, imageFilter);
    if (!SettingsSizeHoldsSlots(info)) {
        SetError("handshake failed: settings size does not hold the file-name slots.");
        return 0;
    }
    // The icon is looked up by its exact symbol, with no underscore variants, and its absence gets
    // its own error text.
    icon = static_cast<const PluginIcon*>(FindExport(library, PLUGIN_ICON_SYMBOL));
    if (!icon) {
        SetError("no icon.");
        return 0;
    }
    DrawIconBitmap(*icon, iconBitmap);
    return 1;
}
