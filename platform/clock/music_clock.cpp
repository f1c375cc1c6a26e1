#include "platform/clock/music_clock.h"

#include <algorithm>
#include <cmath>

double MusicClock::Update(double wallMs, std::optional<double> heardMs) {
    if (!started_) {
        started_ = true;
        now_ = lastWall_ = wallMs;
    }
    // A wall clock that steps back (it should not) counts as standing still.
    const double dt = std::max(0.0, wallMs - lastWall_);
    lastWall_ = std::max(lastWall_, wallMs);
    const double predicted = now_ + dt;
    const bool music = heardMs.has_value() && std::isfinite(*heardMs);
    if (!music) {
        tied_ = false;
        now_ = predicted;
        return now_;
    }
    const double heard = *heardMs;
    // Music that starts, or starts again from further back (another stream):
    // tie it to the clock.
    if (!tied_ || heard < lastHeard_ - settings_.stallMilliseconds) {
        tied_ = true;
        now_ = predicted;
        offset_ = now_ - heard;
        lastHeard_ = heard;
        heardMovedAt_ = lastWall_;
        return now_;
    }
    if (heard != lastHeard_) heardMovedAt_ = lastWall_;
    lastHeard_ = heard;
    if (lastWall_ - heardMovedAt_ > settings_.stallMilliseconds) {
        now_ = predicted;
        return now_;
    }
    const double error = heard + offset_ - predicted;
    const double share = 1 - std::exp(-dt / settings_.smoothingMilliseconds);
    // Never backwards, never more than a frame ahead of the wall's step.
    const double correction = std::clamp(error * share, -dt, settings_.frameMilliseconds);
    now_ = predicted + correction;
    return now_;
}

std::optional<double> MusicClock::MusicAt() const {
    if (!tied_) return std::nullopt;
    return lastHeard_ + offset_;
}

void MusicClock::Restart() {
    tied_ = false;
}
