// The ruler over the timeline: time in seconds (from the sequence's rate) at
// the sequence's zoom and scroll, bars and beats from its tempo, its markers,
// the play loop and the playhead. Pressing or dragging on
// it moves the playhead.
#pragma once

#include <FL/Fl_Widget.H>

#include <cstdint>
#include <functional>
#include <string>

class TSequence;

// "m:ss", with tenths or hundredths where the step needs them.
std::string FormatSeconds(double seconds, int decimals);
// The step between labelled ticks for a scale, in seconds.
double RulerStep(double pixelsPerSecond, int minimumPixels);

class RulerView : public Fl_Widget {
public:
    RulerView(int x, int y, int w, int h);
    void draw() override;
    int handle(int event) override;

    TSequence* sequence = nullptr;
    int32_t playhead = 0;
    // The play loop, drawn when loopEnd > loopStart.
    int32_t loopStart = 0, loopEnd = 0;
    // A position the user scrubbed to; released at the end of the drag.
    std::function<void(int32_t position, bool released)> onScrub;
    // Draws under the ticks (the music's waveform), clipped to the ruler.
    std::function<void(int x, int y, int w, int h)> onDrawBackground;
    // Wheel turns over the ruler.
    std::function<void(int dx, int dy, int x)> onWheel;

private:
    void DrawBars();
    void DrawMarks();
};
