// TDib: a frame surface (width x height 32-bit pixels with a device context).
#pragma once

#include <cstdint>

#include "platform/surface/dc.h"

class Surface;

class TDib {
public:
    TDib(int32_t width, int32_t height);
    virtual ~TDib();
    TDib(const TDib&) = delete;
    TDib& operator=(const TDib&) = delete;

    void Create();
    void Release();
    void Resize(int32_t newWidth, int32_t newHeight);
    // Whole surface into destination: plain copy at equal size, else stretched.
    void CopyTo(TDib* destination) const;
    void Fill(uint32_t value);
    // Paints the whole surface with a Windows colour value (0x00BBGGRR).
    void FillColor(uint32_t colour);

    int32_t width;
    int32_t height;
    Dc* dc = nullptr;
    Surface* bitmap = nullptr;
    uint32_t* pixels = nullptr;
};
