// The run's clock while music plays: it follows the music as heard, smoothed
// so that it never runs backwards and never moves more than a frame away
// from the step the wall clock took. Without music it is the wall clock.
//
// Each reading gives the wall clock and, while music plays, how much of it
// has been heard. The first reading with music ties the music's start to
// the clock (the clock then, less what was heard). From there on every
// reading moves the clock by the wall clock's step plus a share of the
// distance to the music, dt / smoothing of it for short steps: a device
// whose clock drifts is followed with a lag of its drift over the smoothing
// time, and a device that holds its sound longer than it says is no concern
// of this class. Music that stops moving for longer than the stall time (a
// device that plays nothing) leaves the clock to the wall clock until it
// moves again; the picture then waits for the sound.
#pragma once

#include <optional>

class MusicClock {
public:
    struct Settings {
        double frameMilliseconds = 1000.0 / 60;
        double smoothingMilliseconds = 250;
        double stallMilliseconds = 500;
    };

    MusicClock() = default;
    explicit MusicClock(const Settings& settings) : settings_(settings) {}

    // The clock at wallMs (a steady millisecond clock of any origin), with
    // the music heard so far in milliseconds from its start, or none when no
    // music plays. The result never falls below an earlier one.
    double Update(double wallMs, std::optional<double> heardMs);
    // The last result.
    double Now() const { return now_; }
    // Where the music stands on this clock's scale: the clock minus this is
    // how far the picture is ahead of the sound; none without music.
    std::optional<double> MusicAt() const;
    void SetFrameMilliseconds(double frameMs) { settings_.frameMilliseconds = frameMs; }
    // Forgets the music: the next reading with music ties it anew.
    void Restart();

private:
    Settings settings_;
    bool started_ = false;
    double now_ = 0;
    double lastWall_ = 0;
    bool tied_ = false;        // offset_ holds
    double offset_ = 0;        // clock = heard + offset_
    double lastHeard_ = 0;     // the music at the last reading
    double heardMovedAt_ = 0;  // wall clock when the music last moved
};
