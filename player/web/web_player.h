// The player in a web page: the plug-ins found through the table of linked-in
// libraries, the production loaded from the page's files, and a run driven
// one frame per animation frame of the browser. Each step does what one turn
// of the native playback loop does: position from the clock, composition,
// present, one more buffer of music, effects behind the position released.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"
#include "player/shell/sound_host.h"

class WebWaveOut;

class WebPlayer {
public:
    // The run tree inside the page's file system.
    static constexpr const char* kProgramFolder = "/dist/player";
    static constexpr const char* kPluginFolder = "/dist/plugins/";
    static constexpr const char* kSequenceFile = "../data/rot.cwk";
    static constexpr const char* kMusicFile = "../data/mirador.mp3";

    WebPlayer();
    ~WebPlayer();
    WebPlayer(const WebPlayer&) = delete;
    WebPlayer& operator=(const WebPlayer&) = delete;

    // Finds the plug-ins and binds the music library; the number of
    // plug-ins, or -1 when the music library is missing (after a notice).
    int32_t Start();
    // A fresh sequence from the sequence file; false after a notice.
    bool LoadProduction();

    // The frame at ms milliseconds after the start, composed once on fresh
    // surfaces and shown on the canvas; its position, or INT32_MIN when there
    // is nothing to show.
    int32_t Still(uint32_t ms);

    // Starts a run: the music and the clock. False when nothing plays.
    bool BeginRun();
    // One frame of the run; false once the run is over (the end reached or
    // a key pressed), when the music has stopped.
    bool Step();
    // A key or a click ends the run at the next step.
    void Stop() { playing_ = false; }
    int32_t Position() const { return position_; }

    TPluginManager manager;
    std::unique_ptr<TSequence> sequence;
    TPlayer player;
    SoundHost sound;

private:
    uint32_t Elapsed();

    WebWaveOut* wave_ = nullptr;  // owned by the sound host while open
    bool playing_ = false;
    bool running_ = false;
    uint32_t t0_ = 0;
    int32_t start_ = -1;
    int32_t end_ = -1;
    int32_t position_ = -1;
};

// elapsed x rate + start, truncated as the playback loop does; a rate from a
// damaged file cannot push the position outside int32.
int32_t PositionAt(uint32_t elapsed, float rate, int32_t start);
