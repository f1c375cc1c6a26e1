#include "platform/clock/music_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

constexpr double kFrame = 1000.0 / 60;

TEST(MusicClock, WithoutMusicItIsTheWallClock) {
    MusicClock clock;
    EXPECT_DOUBLE_EQ(clock.Update(5000, std::nullopt), 5000);
    EXPECT_DOUBLE_EQ(clock.Update(5016.5, std::nullopt), 5016.5);
    EXPECT_DOUBLE_EQ(clock.Update(5016, std::nullopt), 5016.5);  // a wall that steps back
    EXPECT_DOUBLE_EQ(clock.Update(5100, std::nullopt), 5100);
    EXPECT_FALSE(clock.MusicAt().has_value());
}

// The music as the picture would see it against a music that jumps about:
// every step is forward and within a frame of the wall's step.
TEST(MusicClock, NeverBackwardsNeverMoreThanAFrameBeyondTheWallsStep) {
    MusicClock clock;
    double wall = 0;
    double last = clock.Update(wall, 0.0);
    const double music[] = {0, 0, 500, 520, 100, 100, 2000, 2010, 2020, 1990, 5000};
    for (int round = 0; round < 20; ++round) {
        for (double heard : music) {
            wall += kFrame;
            const double now = clock.Update(wall, heard + round * 40);
            EXPECT_GE(now, last);
            EXPECT_LE(now - last, kFrame + kFrame + 1e-9);
            last = now;
        }
    }
}

TEST(MusicClock, FollowsTheMusicAndKeepsItsPlaceWhenTheMusicStops) {
    MusicClock clock;
    double wall = 1000;
    clock.Update(wall, std::nullopt);
    // Music starts at wall 1000 + 10 frames; the clock ties it there.
    for (int i = 0; i < 10; ++i) clock.Update(wall += kFrame, std::nullopt);
    const double tiedAt = clock.Update(wall += kFrame, 0.0);
    // The music plays 300 ms late from here on (it was held by the device):
    // the clock slows down to it without stopping.
    double music = 0;
    for (int i = 0; i < 600; ++i) {
        wall += kFrame;
        if (wall - 1000 - 11 * kFrame > 300) music += kFrame;
        clock.Update(wall, music);
    }
    EXPECT_NEAR(clock.Now() - tiedAt, music, 0.5);
    ASSERT_TRUE(clock.MusicAt().has_value());
    EXPECT_NEAR(*clock.MusicAt(), tiedAt + music, 1e-9);
    // A music that stands still is waited for, but not past the stall time:
    // a device that plays nothing does not stop the show.
    const double before = clock.Now();
    for (int i = 0; i < 60; ++i) clock.Update(wall += kFrame, music);
    EXPECT_GT(clock.Now() - before, 400);
    EXPECT_LT(clock.Now() - before, 1000);
    // Without music it runs on the wall; music that comes back is tied anew.
    const double free = clock.Update(wall += 100, std::nullopt);
    EXPECT_NEAR(free - clock.Now(), 0, 1e-9);
    const double retied = clock.Update(wall += kFrame, 0.0);
    clock.Update(wall += 1000, 1000.0);
    EXPECT_NEAR(clock.Now() - retied, 1000, 1e-9);
}

}  // namespace
