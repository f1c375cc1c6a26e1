// The playback session on its own: one pass of the loop per Step, sequence
// after sequence, with the clock, the present and the wave device it is given.
#include "player/session/playback_session.h"

#include "fake_devices.h"
#include "run_tree_fixture.h"

namespace {

class PlaybackSessionTest : public RunTreeFixture {
protected:
    // A session of `files` copies of a sequence with one good_effect over
    // [0, end], started up as the launcher does.
    std::unique_ptr<PlaybackSession> Started(int files, int32_t end) {
        AddPlugin("good_effect.so");
        WriteSequence("good_effect.so", 0, end);
        auto session = std::make_unique<PlaybackSession>(
            [this] { return now += 16; }, [this](Dc* frame) { frames.push_back(frame); },
            [this] { return std::make_unique<RecordingWaveOut>(&wave); });
        session->musicFile = "../data/mirador.mp3";
        for (int i = 0; i < files; ++i) session->AddSequenceFile("../data/rot.cwk");
        PlaybackSession::StartUpSteps steps;
        steps.pluginPrefix = (root_ / "plugins").string() + "/";
        steps.soundLibraryPath = FAKE_SOUND_LIBRARY;
        EXPECT_TRUE(session->StartUp(steps));
        log = RenderLog("good_effect.so", &logCount);
        *logCount = 0;
        return session;
    }
    std::vector<int32_t> Times() const { return {log, log + *logCount}; }

    uint32_t now = 5000;
    WaveScript wave;
    std::vector<Dc*> frames;
    int32_t* log = nullptr;
    int32_t* logCount = nullptr;
};

TEST_F(PlaybackSessionTest, EachStepIsOneFrameAndTheRunGoesThroughEverySequenceInOrder) {
    auto session = Started(3, 9);
    int pumped = 0;
    session->pumpEvents = [&] { ++pumped; };
    session->Begin();
    EXPECT_TRUE(session->Running());
    EXPECT_EQ(wave.opens, 1);
    std::vector<int32_t> sequenceOfFrame;
    while (session->Step()) {
        ASSERT_EQ(frames.size(), sequenceOfFrame.size() + 1) << "one present per step";
        EXPECT_NE(frames.back(), nullptr);
        sequenceOfFrame.push_back(session->currentSequence);
    }
    // 16 ms a frame at 0.0625 units a millisecond: positions 1 to 9, three times.
    std::vector<int32_t> expected;
    for (int i = 0; i < 3; ++i)
        for (int32_t p = 1; p <= 9; ++p) expected.push_back(p);
    EXPECT_EQ(Times(), expected);
    EXPECT_EQ(pumped, 27);
    EXPECT_EQ(std::count(sequenceOfFrame.begin(), sequenceOfFrame.end(), 2), 9);
    // Over: the music stopped, and a further step does nothing.
    EXPECT_FALSE(session->Running());
    EXPECT_EQ(session->playing, 0);
    EXPECT_EQ(wave.opens, 1);
    EXPECT_EQ(wave.log.back(), "close");
    EXPECT_FALSE(session->Step());
    EXPECT_EQ(frames.size(), 27u);
}

TEST_F(PlaybackSessionTest, StopEndsTheRunAfterTheFrameBeingMade) {
    auto session = Started(2, 9);
    session->present = [&](Dc*) {
        if (*logCount == 4) session->Stop();
    };
    session->Run();
    EXPECT_EQ(*logCount, 4) << "no later frame and no second sequence";
    EXPECT_EQ(session->currentSequence, 1);
    EXPECT_EQ(wave.log.back(), "close");
}

TEST_F(PlaybackSessionTest, ARunMayStartLaterAndItsClockIsReplaceable) {
    auto session = Started(1, 99);
    session->Begin(0, 50);
    ASSERT_TRUE(session->Step());
    EXPECT_EQ(session->Position(), 51);
    // A clock that stands still holds the position; one that jumps, jumps.
    uint32_t held = now;
    session->clock = [&held] { return held; };
    ASSERT_TRUE(session->Step());
    EXPECT_EQ(session->Position(), 51);
    held += 160;
    ASSERT_TRUE(session->Step());
    EXPECT_EQ(session->Position(), 61);
    session->End();
    EXPECT_FALSE(session->Step());
    EXPECT_EQ(Times(), (std::vector<int32_t>{51, 51, 61}));
}

TEST_F(PlaybackSessionTest, ALentSequenceIsPlayedButNotDeleted) {
    // The sequence and its plug-ins outlive the session.
    TPluginManager manager;
    TSequence own;
    auto session = Started(1, 9);
    manager.Scan((root_ / "plugins").string() + "/", nullptr);
    for (int i = 0; i < 4; ++i) own.AppendTrack();
    ASSERT_EQ(own.Load((root_ / "data" / "rot.cwk").c_str(), &manager), 1);
    session->musicFile.clear();
    session->Lend(&own);
    session->Run();
    EXPECT_EQ(Times().size(), 9u);
    EXPECT_EQ(wave.opens, 0) << "no music asked for";
    session.reset();
    EXPECT_EQ(own.firstTrack->firstEffect->end, 9);
}

}  // namespace
