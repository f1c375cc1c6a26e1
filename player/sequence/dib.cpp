/*
 * Owns one Surface per TDib and caches its device context and pixel pointer; Create and Release
 * keep the three together, so all are set or all are null, and Resize rebuilds only when the size
 * changes.
 */
#include "player/sequence/dib.h"

#include <algorithm>

#include "platform/surface/surface.h"

TDib::TDib(int32_t w, int32_t h) : width(w), height(h) {
    Create();
}

TDib::~TDib() {
    Release();
}

void TDib::Create() {
    bitmap = new Surface(width, height);
    // A surface that failed is dropped, leaving dc and pixels null, which callers test for.
    if (!bitmap->Valid()) {
        delete bitmap;
        bitmap = nullptr;
        return;
    }
    dc = bitmap->GetDc();
    pixels = bitmap->Pixels();
}

void TDib::Release() {
    delete bitmap;
    bitmap = nullptr;
    dc = nullptr;
    pixels = nullptr;
}

void TDib::Resize(int32_t newWidth, int32_t newHeight) {
    if (newWidth == width && newHeight == height) return;
    Release();
    width = newWidth;
    height = newHeight;
    Create();
}

void TDib::CopyTo(TDib* destination) const {
    if (!destination || !dc || !destination->dc) return;
    if (destination->width == width && destination->height == height) {
        BitBlt(destination->dc, 0, 0, width, height, dc, 0, 0);
    } else {
        StretchBlt(destination->dc, 0, 0, destination->width, destination->height, dc, 0, 0, width,
                   height);
    }
}

void TDib::Fill(uint32_t value) {
    if (!pixels) return;
    // Counts in size_t so that width x height cannot overflow int32_t.
    std::fill_n(pixels, static_cast<size_t>(width) * height, value);
}

void TDib::FillColor(uint32_t colour) {
    FillDc(dc, ColorRefToPixel(colour));
}
