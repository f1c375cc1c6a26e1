#include "player/web/web_player.h"

#include <unistd.h>

#include <limits>

#include "platform/clock/clock.h"
#include "platform/ui/message_box.h"
#include "platform/web/canvas.h"
#include "platform/web/web_wave_out.h"
#include "player/images/image_loader.h"

int32_t PositionAt(uint32_t elapsed, float rate, int32_t start) {
    const double position = static_cast<double>(elapsed) * static_cast<double>(rate) + start;
    if (!(position < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    if (position < static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(position);
}

WebPlayer::WebPlayer() {
    sound.createWaveOut = [this]() -> std::unique_ptr<WaveOutDevice> {
        auto device = std::make_unique<WebWaveOut>();
        wave_ = device.get();
        return device;
    };
}

WebPlayer::~WebPlayer() {
    sound.Stop();
    if (sequence) sequence->ShutDownEffects();
}

int32_t WebPlayer::Start() {
    // Pictures and the music are named as the player finds them from its
    // folder.
    if (chdir(kProgramFolder) != 0) return -1;
    manager.loadImage = LoadImage;
    manager.imageFilter = ImageFilter;
    manager.Scan(kPluginFolder, nullptr);
    player.CreateSurfaces(320, 240);
    const std::string missing = sound.Bind("audiodec.so");
    if (!missing.empty()) {
        ShowMessage(missing, "Candlewheel - Critical", MB_ICONEXCLAMATION);
        return -1;
    }
    return manager.count;
}

bool WebPlayer::LoadProduction() {
    if (sequence) sequence->ShutDownEffects();
    player.sequence = nullptr;
    sequence = std::make_unique<TSequence>();
    for (int i = 0; i < 4; ++i) sequence->AppendTrack();
    const bool loaded = sequence->Load(kSequenceFile, &manager) == 1;
    player.sequence = sequence.get();
    return loaded;
}

int32_t WebPlayer::Still(uint32_t ms) {
    if (!sequence) return std::numeric_limits<int32_t>::min();
    const int32_t position = PositionAt(ms, sequence->rate, sequence->StartPosition());
    TPlayer fresh;
    if (!fresh.CreateSurfaces(320, 240)) return std::numeric_limits<int32_t>::min();
    fresh.sequence = sequence.get();
    Dc* frame = fresh.RenderAt(position);
    if (!frame) return std::numeric_limits<int32_t>::min();
    PresentToCanvas(fresh.frame->pixels, fresh.width, fresh.height);
    return position;
}

bool WebPlayer::BeginRun() {
    if (!sequence || running_) return false;
    start_ = sequence->StartPosition();
    end_ = sequence->EndPosition();
    position_ = start_;
    wave_ = nullptr;
    playing_ = sound.Start(kMusicFile, SoundHost::kMusicRate, 1);
    running_ = true;
    t0_ = MillisecondClock();
    return playing_;
}

uint32_t WebPlayer::Elapsed() {
    // While the music plays the run follows it as heard; the browser's clock
    // otherwise.
    if (wave_ && sound.soundOpen) return static_cast<uint32_t>(wave_->HeardMilliseconds());
    return MillisecondClock() - t0_;
}

bool WebPlayer::Step() {
    if (!running_) return false;
    if (position_ < end_ && playing_) {
        position_ = PositionAt(Elapsed(), sequence->rate, start_);
        if (Dc* frame = player.RenderAt(position_); frame && player.frame)
            PresentToCanvas(player.frame->pixels, player.width, player.height);
        sound.Feed();
        sequence->ReleasePassedEffects(position_);
        if (position_ < end_ && playing_) return true;
    }
    // The run is over: the next one starts from fresh effects.
    sound.Stop();
    wave_ = nullptr;
    sequence->ShutDownEffects();
    running_ = false;
    playing_ = false;
    return false;
}
