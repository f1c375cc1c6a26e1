// The playback loop: every sequence from its start to its end against the
// millisecond clock.
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/display/display_device.h"
#include "player/sequence/effects_ahead.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"
#include "player/shell/frame_stats.h"
#include "player/shell/host_message_box.h"
#include "player/shell/main_form.h"

namespace {

// elapsed x rate + start, truncated; a rate from a damaged file cannot push
// the position outside int32.
int32_t PositionAt(uint32_t elapsed, float rate, int32_t start) {
    const double position = static_cast<double>(elapsed) * static_cast<double>(rate) + start;
    if (!(position < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    if (position < static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(position);
}

}  // namespace

void TForm1::ProcessMessages() {
    ui->ProcessMessages();
    auto keyDown = [this]() { OnAppMessage(true, false); };
    if (display) display->PumpEvents(keyDown);
    if (windowDisplay) windowDisplay->PumpEvents(keyDown);
}

int TForm1::RefreshRate() {
    DisplayDevice* shown = display ? display.get() : windowDisplay.get();
    const int rate = shown ? shown->RefreshRate() : 0;
    return rate > 0 ? rate : kDefaultRefreshRate;
}

uint32_t TForm1::RunClock() {
    using namespace std::chrono;
    const double wall =
        duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    const double now = musicClock.Update(wall, sound.HeardMilliseconds());
    return static_cast<uint32_t>(static_cast<uint64_t>(now));
}

void TForm1::PlaySequence() {
    // A plug-in's notice must not stop the show.
    const PluginNoticesToStandardError notices;
    TSequence* sequence = player ? player->sequence : nullptr;
    const int32_t s = sequence ? sequence->StartPosition() : -1;
    const int32_t e = sequence ? sequence->EndPosition() : -1;
    int32_t position = s;
    playing = 1;
    // The first second's effects are prepared before the music and the
    // clock start.
    EffectsAhead ahead(player);
    const int32_t comingSecond = sequence ? EffectsAhead::SecondOf(sequence->rate) : 0;
    if (soundOpenedForRun != 0 && s < e) {
        while (ahead.PrepareNext(s - 1, comingSecond)) {
        }
    }
    if (soundOpenedForRun == 0) {
        playing = 0;  // no wave device; the notice came before the run
    } else {
        StartSound(kMusicFile, kMusicRate, 1);
    }
    soundOpenedForRun = -1;
    ui->SetCursorVisible(false);
    if (display) display->SetCursorVisible(false);
    if (windowDisplay) windowDisplay->SetCursorVisible(false);
    const auto preparing = std::chrono::microseconds(500000 / RefreshRate());
    musicClock.SetFrameMilliseconds(1000.0 / RefreshRate());
    if (frameStats) frameStats->refreshRate = RefreshRate();
    // The clock starts once the start-up messages are answered: time spent
    // in a message box is not playback.
    const uint32_t t0 = clock();
    while (position < e && playing) {
        const uint32_t elapsed = clock() - t0;
        position = PositionAt(elapsed, sequence->rate, s);
        Dc* frame = player->RenderAt(position);
        shownPosition = position;
        if (present) present(frame);
        const auto shown = std::chrono::steady_clock::now();
        if (frameStats) frameStats->Shown(shown, currentSequence, position);
        FeedSound();
        player->sequence->ReleasePassedEffects(position);
        // Effects starting within the coming second are prepared while half
        // a refresh is left after the frame (one at least).
        while (ahead.PrepareNext(position, comingSecond) &&
               std::chrono::steady_clock::now() - shown < preparing) {
        }
        ProcessMessages();
    }
    ++currentSequence;
    while (currentSequence < sequenceCount) {
        if (sequences[currentSequence - 1]) sequences[currentSequence - 1]->ShutDownEffects();
        player->sequence = sequences[currentSequence];
        LoadSequence(currentSequence);
        PlaySequence();
    }
    StopSound();
    playing = 0;
}
