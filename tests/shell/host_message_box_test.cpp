/*
 * Checks where CandlewheelMessageBox sends a box. Normally the box goes to the installed
 * RecordingMessageBoxes with its owner, and the scripted answer comes back. While any
 * PluginNoticesToStandardError object is alive, the text goes to standard error as "caption: text"
 * and no box is recorded.
 */
#include "player/session/host_message_box.h"

#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "plugin_interface/plugin_interface.h"

namespace {

TEST(HostMessageBox, PluginBoxesCarryTheirOwnerAndStopNoRun) {
    RecordingMessageBoxes boxes;
    boxes.answer = IDYES;
    ScopedMessageBoxes scope(&boxes);
    int window = 0;
    EXPECT_EQ(CandlewheelMessageBox("About", "Dots", MB_OK, &window), IDOK);
    EXPECT_EQ(CandlewheelMessageBox("Sure?", "Dots", MB_YESNO | MB_ICONQUESTION, nullptr), IDYES);
    ASSERT_EQ(boxes.entries.size(), 2u);
    EXPECT_EQ(boxes.entries[0], (RecordingMessageBoxes::Entry{"About", "Dots", MB_OK, &window}));
    EXPECT_EQ(boxes.entries[1].owner, nullptr);
    // Outside a call, no owner is left behind from the last box.
    EXPECT_EQ(MessageOwner(), nullptr);  // only while the box is shown

    // While a run plays: the terminal, and the answer that changes nothing.
    {
        const PluginNoticesToStandardError run;
        // A second scope is nested inside the first, and both end together at the closing brace.
        const PluginNoticesToStandardError nested;
        testing::internal::CaptureStderr();
        EXPECT_EQ(
            CandlewheelMessageBox("scene.3ds: damaged 3ds file", "3DS Player", MB_OK, nullptr),
            IDOK);
        // The answer is IDNO even though the recorder is scripted to answer IDYES, because no box
        // is shown.
        EXPECT_EQ(CandlewheelMessageBox("Sure?", "Dots", MB_YESNO, nullptr), IDNO);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "3DS Player: scene.3ds: damaged 3ds file\nDots: Sure?\n");
    }
    EXPECT_EQ(boxes.entries.size(), 2u);
    // Once the scopes end, boxes are recorded again.
    CandlewheelMessageBox("After the run", "Dots", MB_OK, nullptr);
    EXPECT_EQ(boxes.entries.size(), 3u);
}

}  // namespace
