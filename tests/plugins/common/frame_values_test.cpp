// Every plug-in library's values in the shared frame, from one table: what
// pluginto and handshake report, the about box and the edit dialog's result.
#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

// One row of the table: the values a library must report, with kind as the host keeps it, the
// about box's expected caption and style, and the edit dialog's return.
struct FrameValues {
    const char* library;
    const char* name;
    const char* category;
    int32_t kind;  // as the host keeps it: 0 effect, 1 fader
    int32_t settingsSize;
    int32_t pictureSlots;
    int32_t singleSlots;
    int32_t flag;
    const char* aboutCaption;
    int aboutStyle;
    int32_t editResult;
};

TEST(SharedFrame, EveryLibraryReportsItsValues) {
    // Nine rows, one per library; settingsSize, pictureSlots and singleSlots are compared with
    // what handshake wrote into the plug-in's info.
    const FrameValues table[] = {
        {"static.so", "Static Background", "Default", 0, 276, 1, 0, 0, "Static Background", MB_OK,
         0},
        {"slidewipe.so", "Slidewipe", "Fader", 1, 16, 0, 0, 0, "Slidewipe", MB_OK, 1},
        {"rampwipe.so", "Ramp Wipe", "Fader", 1, 272, 1, 0, 0, "Ramp Wipe", MB_OK, 0},
        {"sprites.so", "Sprites", "Default", 0, 9488, 16, 0, 0, "Sprites! (What else?)", MB_OK, 0},
        {"panorama.so", "Scrolling Picture", "Default", 0, 280, 1, 0, 0, "Scrolling Picture", MB_OK,
         1},
        {"dots.so", "Dots", "Filter", 0, 548, 0, 0, 0, "Dots Effect (terrible slow c code)", MB_OK,
         0},
        {"outlines.so", "Outline", "Filter", 0, 12, 0, 0, 0, "Outline", MB_OK, 1},
        {"smoothen.so", "Blur 2x2", "Default", 0, 32, 0, 0, 1, "About this plugin...",
         MB_ICONINFORMATION, 1},
        {"generic.so", "3ds Player", "Demo Effects", 0, 5396, 20, 1, 0, "3DS Player", MB_OK, 0},
    };
    for (const FrameValues& v : table) {
        // A fresh recorder scoped to this iteration, so the box count below holds only this
        // library's boxes.
        RecordingMessageBoxes boxes;
        ScopedMessageBoxes scope(&boxes);
        PluginInstance p(v.library);
        // Without a loaded plug-in every later check would read an empty record, so this iteration
        // stops here and prints the plug-in's error text.
        ASSERT_TRUE(p.Loaded()) << v.library << ": " << p.Plugin().errorText;
        const PluginInfo& info = p.Plugin().info;
        EXPECT_STREQ(info.name, v.name) << v.library;
        EXPECT_STREQ(info.category, v.category) << v.library;
        EXPECT_EQ(p.Plugin().kind, v.kind) << v.library;
        EXPECT_EQ(info.settingsSize, v.settingsSize) << v.library;
        EXPECT_EQ(info.pictureSlots, v.pictureSlots) << v.library;
        EXPECT_EQ(info.singleSlots, v.singleSlots) << v.library;
        EXPECT_EQ(info.flag, v.flag) << v.library;
        // reserved must be 0 and layoutTag 256 for every library, whatever its row says.
        EXPECT_EQ(info.reserved, 0) << v.library;
        EXPECT_EQ(info.layoutTag, 256) << v.library;
        // The edit dialog is called with all-zero arguments; its return is 0 or 1, as the row
        // gives.
        EXPECT_EQ(p.Plugin().editdialog(0, 0, 0, 0), v.editResult) << v.library;
        p.Plugin().aboutdialog(0, nullptr, 0);
        // Exactly one box per about call, whose text must also contain the string checked below.
        ASSERT_EQ(boxes.entries.size(), 1u) << v.library;
        EXPECT_EQ(boxes.entries[0].caption, v.aboutCaption) << v.library;
        EXPECT_EQ(boxes.entries[0].style, v.aboutStyle) << v.library;
        EXPECT_NE(boxes.entries[0].text.find("1999"), std::string::npos) << v.library;
    }
}

}  // namespace
