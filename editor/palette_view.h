// The palette: every loaded plug-in with its icon, name and category. A
// click chooses one (a second click on it lets it go); the timeline then
// inserts it where it is clicked.
#pragma once

#include <FL/Fl_Widget.H>

#include <functional>

class TPluginManager;

class PaletteView : public Fl_Widget {
public:
    static constexpr int kRowHeight = 40;

    PaletteView(int x, int y, int w, int h, TPluginManager* manager);
    void draw() override;
    int handle(int event) override;

    // The chosen plug-in's number in the manager, or -1.
    int Chosen() const { return chosen_; }
    void Choose(int index);
    // Where row i is, in window coordinates (for tests and scripts).
    int RowCentreY(int index) const { return y() + index * kRowHeight + kRowHeight / 2; }

    std::function<void(int index)> onChoose;

private:
    TPluginManager* manager_;
    int chosen_ = -1;
};
