// The player in a web page: a playback session over the browser's services
// (the plug-ins found through the table of linked-in libraries, the canvas
// as display, Web Audio as wave device, the browser's clock), driven one
// Step per animation frame of the browser.
#pragma once

#include <cstdint>

#include "player/session/playback_session.h"

class WebPlayer {
public:
    WebPlayer();
    ~WebPlayer();
    WebPlayer(const WebPlayer&) = delete;
    WebPlayer& operator=(const WebPlayer&) = delete;

    // Finds the plug-ins, makes the sequences and surfaces and binds the
    // music library; the number of plug-ins, or -1 (after a notice) when the
    // program cannot run.
    int32_t Start();
    // The production from its sequence file; false after a notice.
    bool LoadProduction();

    // The frame at ms milliseconds after the start, composed once on fresh
    // surfaces and shown on the canvas; its position, or INT32_MIN when there
    // is nothing to show.
    int32_t Still(uint32_t ms);

    // Opens the music and starts a run. False when nothing plays (the next
    // Step ends the run).
    bool BeginRun();
    // One pass of the session's loop; false once the run is over (the end
    // reached or a key pressed), when the music has stopped.
    bool Step();
    // A key or a click ends the run at the next step.
    void Stop() { session.Stop(); }
    int32_t Position() const { return session.Position(); }

    PlaybackSession session;

private:
    bool started_ = false;
};
