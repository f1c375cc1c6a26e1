// The libraries linked into the web player, registered under the paths they
// have in the run tree: the nine plug-ins (each built with its name as the
// prefix of its exports) and the music library.
#include "player/web/plugin_table.h"

#include <iterator>

#include "audiodec/audiodec.h"
#include "platform/web/library_table.h"
#include "plugin_interface/plugin_interface.h"
#include "plugin_interface/settings_fields.h"

// CW_DECLARE_PLUGIN(p) declares the C-linkage symbols that a plug-in built with prefix p defines:
// nine functions and the icon record. It then builds p_exports, which pairs each plain export name
// with the prefixed address, so the host looks exports up without knowing the prefix. The icon is
// const data, so its address has const cast away to fit the void* slot.
#define CW_DECLARE_PLUGIN(p)                                                                \
    extern "C" {                                                                            \
    void p##_pluginto(int32_t* version, int32_t* kind);                                     \
    PluginInfo* p##_handshake(PluginInfo* info, LoadImageProc loadImage,                    \
                              ImageFilterProc imageFilter);                                 \
    int32_t p##_aboutdialog(int32_t reserved, void* owner, int32_t reserved2);              \
    int32_t p##_editdialog(int32_t a, int32_t b, int32_t c, int32_t d);                     \
    void p##_init(PluginSettings* settings, RenderParams params);                           \
    int32_t p##_render(PluginSettings* settings, RenderParams params);                      \
    void p##_done(PluginSettings* settings);                                                \
    void p##_newdata(PluginSettings* settings);                                             \
    int32_t p##_settingsfields(const SettingsField** fields);                               \
    extern const PluginIcon p##_pluginicon;                                                 \
    }                                                                                       \
    const LibraryExport p##_exports[] = {                                                   \
        {"pluginto", reinterpret_cast<void*>(&p##_pluginto)},                               \
        {"handshake", reinterpret_cast<void*>(&p##_handshake)},                             \
        {"aboutdialog", reinterpret_cast<void*>(&p##_aboutdialog)},                         \
        {"editdialog", reinterpret_cast<void*>(&p##_editdialog)},                           \
        {"init", reinterpret_cast<void*>(&p##_init)},                                       \
        {"render", reinterpret_cast<void*>(&p##_render)},                                   \
        {"done", reinterpret_cast<void*>(&p##_done)},                                       \
        {"newdata", reinterpret_cast<void*>(&p##_newdata)},                                 \
        {PLUGIN_SETTINGS_FIELDS_EXPORT, reinterpret_cast<void*>(&p##_settingsfields)},      \
        {PLUGIN_ICON_SYMBOL, const_cast<void*>(static_cast<const void*>(&p##_pluginicon))}, \
    };

// Pairs the path "/dist/plugins/" + the stringized prefix + ".so" with p's export table and its
// entry count. For example, CW_PLUGIN_TABLE(dots) registers "/dist/plugins/dots.so" with its 10
// exports. The prefix must match the CW_DECLARE_PLUGIN line and the prefix the plug-in was built
// with, or its symbols stay undefined at link time.
#define CW_PLUGIN_TABLE(p) \
    { "/dist/plugins/" #p ".so", p##_exports, std::size(p##_exports) }

// One declaration per linked plug-in; each needs a matching CW_PLUGIN_TABLE entry in kLibraries,
// or its exports are declared but never registered.
CW_DECLARE_PLUGIN(static)
CW_DECLARE_PLUGIN(slidewipe)
CW_DECLARE_PLUGIN(rampwipe)
CW_DECLARE_PLUGIN(sprites)
CW_DECLARE_PLUGIN(panorama)
CW_DECLARE_PLUGIN(dots)
CW_DECLARE_PLUGIN(outlines)
CW_DECLARE_PLUGIN(smoothen)
CW_DECLARE_PLUGIN(generic)

namespace {

// The music library's three entry points under the names audiodec gives them, so the sound host
// binds them by name just as it would from a shared library.
const LibraryExport kAudiodecExports[] = {
    {audiodec::kInitMpegPlayerName, reinterpret_cast<void*>(&InitMpegPlayer)},
    {audiodec::kWriteSoundName, reinterpret_cast<void*>(&WriteSound)},
    {audiodec::kCleanUpSoundName, reinterpret_cast<void*>(&CleanUpSound)},
};

// Ten entries: the nine plug-ins, then the music library at "/dist/player/audiodec.so"; every path
// lies under /dist, the tree cw_make_folders creates.
const LibraryTable kLibraries[] = {
    CW_PLUGIN_TABLE(static),
    CW_PLUGIN_TABLE(slidewipe),
    CW_PLUGIN_TABLE(rampwipe),
    CW_PLUGIN_TABLE(sprites),
    CW_PLUGIN_TABLE(panorama),
    CW_PLUGIN_TABLE(dots),
    CW_PLUGIN_TABLE(outlines),
    CW_PLUGIN_TABLE(smoothen),
    CW_PLUGIN_TABLE(generic),
    {"/dist/player/audiodec.so", kAudiodecExports, std::size(kAudiodecExports)},
};

}  // namespace

void RegisterLinkedLibraries() {
    // The count comes from std::size, so adding an entry to kLibraries needs no change here.
    RegisterLibraries(kLibraries, std::size(kLibraries));
}
