// The preview: the composed frame, scaled to fit the view.
#pragma once

#include <FL/Fl_Widget.H>

#include <cstdint>
#include <vector>

struct Dc;

class PreviewView : public Fl_Widget {
public:
    PreviewView(int x, int y, int w, int h);
    // Copies the frame's pixels and redraws.
    void Show(const Dc* frame);
    void draw() override;
    // The last frame shown (0x00RRGGBB), for tests.
    const std::vector<uint32_t>& Pixels() const { return pixels_; }

private:
    std::vector<uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned char> rgb_;
};
