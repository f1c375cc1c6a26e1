/* The contract between the player and its plug-ins.
 *
 * A plug-in is a shared library exporting eight functions under plain C names
 * and one data symbol (its icon). Records that are stored in sequence files
 * (PluginInfo and every plug-in's settings block) have the same bytes on every
 * platform; the static_asserts below hold them to that. */
#ifndef CANDLEWHEEL_PLUGIN_INTERFACE_H
#define CANDLEWHEEL_PLUGIN_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define PLUGIN_EXPORT __declspec(dllexport)
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

enum {
    PLUGIN_INTERFACE_VERSION = 25,
    /* Kinds as pluginto reports them. The host keeps kind - 1 (0 effect, 1 fader). */
    PLUGIN_KIND_EFFECT = 1,
    PLUGIN_KIND_FADER = 2,
    PLUGIN_FILE_SLOT_SIZE = 256,
    PLUGIN_LAYOUT_TAG = 256,
    PLUGIN_ICON_SIZE = 32
};

/* Description record, filled by the plug-in in handshake. 280 bytes. */
typedef struct PluginInfo {
    char name[128];       /* NUL-terminated display name */
    char category[128];   /* "Default", "Filter" or "Fader" */
    int32_t flag;         /* not read by the host */
    int32_t settingsSize; /* bytes of the per-instance settings block */
    int32_t reserved;     /* 0 */
    int32_t layoutTag;    /* 256 */
    int32_t pictureSlots; /* 256-byte picture file-name slots from byte 8 */
    int32_t singleSlots;  /* further file-name slots, not embedded */
} PluginInfo;

/* Per-instance settings block. The host allocates settingsSize bytes; the
 * plug-in's own layout follows the two leading words. */
typedef struct PluginSettings {
    int32_t changed; /* non-zero: re-initialise before the next frame */
    int32_t reserved;
    /* file-name slots (256 bytes each) and private data follow */
} PluginSettings;

/* Result area of a render call. Word 5 belongs to the host. */
typedef struct RenderResult {
    int32_t word[6];
} RenderResult;

/* Sixteen pointer-sized words passed by value to init and render. The device
 * context words carry a Dc* of the host's surface layer. */
typedef struct RenderParams {
    intptr_t width;
    intptr_t height;
    intptr_t format;      /* always 2 */
    intptr_t inputPixels; /* the frame composed so far */
    intptr_t inputDc;
    intptr_t outputPixels; /* effect: its own surface; fader: the frame */
    intptr_t outputDc;
    intptr_t sourceAPixels; /* fader only */
    intptr_t sourceADc;
    intptr_t sourceBPixels; /* fader only */
    intptr_t sourceBDc;
    intptr_t time;      /* position within the span */
    intptr_t duration;  /* length of the span */
    intptr_t time2;     /* copy of time */
    intptr_t duration2; /* copy of duration */
    intptr_t result;    /* RenderResult* */
} RenderParams;

/* Host callbacks handed over in handshake. */
typedef int32_t (*LoadImageProc)(uint32_t* dest, int32_t width, int32_t height,
                                 const char* fileName, int32_t flags);
typedef char* (*ImageFilterProc)(char* buffer);

enum {
    LOAD_IMAGE_GREY = 1,
    LOAD_IMAGE_CROP = 2,
    LOAD_IMAGE_SCALE = 4,
    LOAD_IMAGE_OK = 1,
    LOAD_IMAGE_NOT_DECODED = -2,
    LOAD_IMAGE_NOT_OPENED = -3
};

/* The icon: shared objects carry no icon resources, so every plug-in exports
 * this record under the name "pluginicon". Pixels are 0x00RRGGBB, rows from
 * the top. */
typedef struct PluginIcon {
    int32_t width;
    int32_t height;
    uint32_t pixels[PLUGIN_ICON_SIZE * PLUGIN_ICON_SIZE];
} PluginIcon;

#define PLUGIN_ICON_SYMBOL "pluginicon"

/* Host services. Besides the two callbacks of handshake, a plug-in may call
 * the functions below, which the host program exports under the names given
 * with them. A plug-in looks each one up in the process at run time (dlsym on
 * the default scope) and does without it where the program has none. */

/* The message box service: shows text under caption as a modal box owned by
 * the window owner (the handle aboutdialog receives as its owner; null for
 * none) and returns the button pressed (1 OK, 6 Yes, 7 No). style holds the
 * Windows style bits: 0 OK, 4 Yes and No, 32 question, 48 exclamation and
 * 64 information icon. Plug-ins show their about boxes and every notice of
 * theirs through it. */
#define PLUGIN_HOST_MESSAGE_BOX_SYMBOL "CandlewheelMessageBox"
typedef int32_t (*HostMessageBoxProc)(const char* text, const char* caption, int32_t style,
                                      void* owner);
PLUGIN_EXPORT int32_t CandlewheelMessageBox(const char* text, const char* caption, int32_t style,
                                            void* owner);

/* The eight exports. */
typedef void (*PlugintoProc)(int32_t* version, int32_t* kind);
typedef PluginInfo* (*HandshakeProc)(PluginInfo* info, LoadImageProc loadImage,
                                     ImageFilterProc imageFilter);
typedef int32_t (*AboutDialogProc)(int32_t reserved, void* owner, int32_t reserved2);
typedef int32_t (*EditDialogProc)(int32_t a, int32_t b, int32_t c, int32_t d);
typedef void (*InitProc)(PluginSettings* settings, RenderParams params);
typedef int32_t (*RenderProc)(PluginSettings* settings, RenderParams params);
typedef void (*DoneProc)(PluginSettings* settings);
typedef void (*NewDataProc)(PluginSettings* settings);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(PluginInfo) == 280, "PluginInfo is 280 bytes");
static_assert(offsetof(PluginInfo, name) == 0);
static_assert(offsetof(PluginInfo, category) == 128);
static_assert(offsetof(PluginInfo, flag) == 256);
static_assert(offsetof(PluginInfo, settingsSize) == 260);
static_assert(offsetof(PluginInfo, reserved) == 264);
static_assert(offsetof(PluginInfo, layoutTag) == 268);
static_assert(offsetof(PluginInfo, pictureSlots) == 272);
static_assert(offsetof(PluginInfo, singleSlots) == 276);
static_assert(sizeof(PluginSettings) == 8);
static_assert(offsetof(PluginSettings, changed) == 0);
static_assert(offsetof(PluginSettings, reserved) == 4);
static_assert(sizeof(RenderResult) == 24);
static_assert(sizeof(RenderParams) == 16 * sizeof(intptr_t));
static_assert(offsetof(RenderParams, sourceAPixels) == 7 * sizeof(intptr_t));
static_assert(offsetof(RenderParams, time) == 11 * sizeof(intptr_t));
static_assert(offsetof(RenderParams, result) == 15 * sizeof(intptr_t));
static_assert(sizeof(PluginIcon) == 8 + 4 * 32 * 32);
#else
_Static_assert(sizeof(PluginInfo) == 280, "PluginInfo is 280 bytes");
#endif

#endif
