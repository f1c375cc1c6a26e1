// The bundled production holds to smooth 60 Hz motion and clean light: no
// moving picture judders, no frame is a white flash, it fades in from black
// and ends in black, and it uses every plug-in and every blend mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/motion/frame_light.h"
#include "player/motion/light_checks.h"
#include "player/motion/motion_report.h"
#include "player/motion/sequence_inventory.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"

namespace {

class ProductionChecks : public testing::Test {
protected:
    // Everything after this line reads files relative to PLAYER_DIR. The old folder is saved
    // first, so TearDown can restore it even if a later assertion ends SetUp.
    void SetUp() override {
        // The player's folder, where the files the sequence names are found.
        oldDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(PLAYER_DIR);
        // The scope ends with SetUp, so it covers only the plug-in scan and the load.
        ScopedMessageBoxes scope(&boxes_);
        manager_.loadImage = LoadImage;
        manager_.imageFilter = ImageFilter;
        manager_.Scan(PLUGIN_DIR, nullptr);
        for (int i = 0; i < 4; ++i) sequence_.AppendTrack();
        // Load must return exactly 1. If this fatal assertion fails, the test body is not run.
        ASSERT_EQ(sequence_.Load(PRODUCTION, &manager_), 1) << PRODUCTION;
    }
    void TearDown() override { std::filesystem::current_path(oldDirectory_); }
    std::filesystem::path oldDirectory_;
    RecordingMessageBoxes boxes_;
    TPluginManager manager_;
    TSequence sequence_;
};

std::string Describe(const MotionFinding& f) {
    std::ostringstream text;
    text << "track " << f.track << " [" << f.start << ", " << f.end << "] " << f.plugin;
    if (f.sprite)
        text << " sprite " << f.sprite << " " << f.fromPercent << "%-" << f.toPercent << "%";
    text << " " << f.axis << ": " << f.rhythm.speed << " px/frame, " << f.rhythm.pauses
         << " pauses, " << f.rhythm.unevenSteps << " uneven steps of " << f.rhythm.moving;
    return text.str();
}

std::string Describe(const FrameLight& f) {
    std::ostringstream text;
    text << "frame " << f.index << " (" << f.milliseconds << " ms, position " << f.position
         << "): " << f.whiteShare * 100 << "% white, luminance " << f.meanLuminance;
    return text.str();
}

TEST_F(ProductionChecks, NothingJudders) {
    int32_t judders = 0, pauses = 0;
    // Every finding that MovesWell rejects is reported as a failure of its own. The judder count
    // and the total of pauses then give one summary message.
    for (const MotionFinding& f : AnalyseMotion(sequence_)) {
        if (MovesWell(f.rhythm.verdict)) continue;
        ++judders;
        pauses += f.rhythm.pauses;
        ADD_FAILURE() << Describe(f);
    }
    EXPECT_EQ(judders, 0) << pauses << " pauses in all";
}

TEST_F(ProductionChecks, CleanLightFadeInAndBlackEnd) {
    FrameLightOptions options;
    options.every = PRODUCTION_FRAME_EVERY;
    // Light is measured on every PRODUCTION_FRAME_EVERY-th frame. More than 100 measured frames
    // are needed before the checks mean anything.
    const std::vector<FrameLight> frames = MeasureFrameLight(&sequence_, options);
    ASSERT_GT(frames.size(), 100u);
    const LightChecks checks = CheckLight(frames, sequence_.EndPosition());
    for (const FrameLight& f : checks.whiteFrames) ADD_FAILURE() << "white flash: " << Describe(f);
    EXPECT_TRUE(checks.NoWhiteFlash())
        << checks.whiteFrames.size() << " frames over " << kMaxWhiteShare * 100 << "% white";
    EXPECT_TRUE(checks.FirstIsBlack()) << "first " << Describe(checks.first);
    // The deepest drop in brightness during the fade-in may be at most kFadeInDrop. The message
    // names the frame where that drop happens.
    EXPECT_LE(checks.fall, kFadeInDrop)
        << "the fade in falls back at " << Describe(checks.deepestFall);
    EXPECT_TRUE(checks.LastIsBlack()) << "last " << Describe(checks.last);
}

TEST_F(ProductionChecks, EveryPluginAndBlendMode) {
    const SequenceInventory inventory = InventoryOf(sequence_);
    // Both sets are compared exactly, so a plug-in or blend mode that is missing or extra fails
    // the test. The blend modes are 0 to 4.
    EXPECT_EQ(inventory.plugins,
              (std::set<std::string>{"dots", "generic", "outlines", "panorama", "rampwipe",
                                     "slidewipe", "smoothen", "sprites", "static"}));
    EXPECT_EQ(inventory.blendModes, (std::set<int>{0, 1, 2, 3, 4}));
}

}  // namespace
