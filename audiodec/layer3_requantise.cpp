/*
 * Scales decoded values into 576 spectral lines. Long bands, which cover all lines, the first 36
 * when mixed, or none for pure short blocks, take a gain from the global gain minus the shifted
 * scale factor plus preemphasis. Short bands also subtract subblock gain per window and are
 * written interleaved by window, which is the order the hybrid transform reads. Lines past the
 * long part are zeroed before the short part fills its share.
 */
#include <cstring>

#include "layer3.h"
#include "layer3_tables.h"

namespace audiodec {

int Requantise(const float* values, int count, const Layer3Granule& g, const ScaleFactors& sf,
               int freqIndex, float* xr) {
    const int16_t* longStart = kLongBandStart[freqIndex];
    const int16_t* shortStart = kShortBandStart[freqIndex];
    // Gain receives base minus the scaled scale factor, so larger scale factors lower the gain.
    const int base = g.globalGain - 210;
    // The scale factor is doubled or quadrupled: sfv 3 with scalefacScale 1 subtracts 12.
    const int shift = 1 + g.scalefacScale;

    // Trailing zero values do not count.
    while (count > 0 && values[count - 1] == 0.0f) --count;

    int longEnd = 576;  // lines in long-band order
    if (g.blockType == 2) longEnd = g.mixed ? 36 : 0;

    int line = 0;
    for (int band = 0; band < 22 && line < count && line < longEnd; ++band) {
        const int end = longStart[band + 1] < count ? longStart[band + 1] : count;
        const int sfv = sf.l[band] + (g.preflag ? kPretab[band] : 0);
        const float gain = Gain(base - (sfv << shift));
        for (; line < end; ++line) xr[line] = values[line] * gain;
    }
    // Zeroing here leaves every line the short part does not write, and every line past count, at
    // zero.
    if (line < 576) std::memset(xr + line, 0, sizeof(float) * static_cast<size_t>(576 - line));
    if (g.blockType != 2) return count;

    // Short bands: window w, band b, line k goes to 3 * start + w + 3k.
    int last = line;
    line = longEnd;
    for (int band = g.mixed ? 3 : 0; band < 13 && line < count; ++band) {
        const int start = shortStart[band];
        const int width = shortStart[band + 1] - start;
        for (int w = 0; w < 3 && line < count; ++w) {
            // Each subblock gain step takes 8 off the gain index.
            const float gain = Gain(base - 8 * g.subblockGain[w] - (sf.s[band][w] << shift));
            float* dst = xr + 3 * start + w;
            const int n = width < count - line ? width : count - line;
            for (int k = 0; k < n; ++k) dst[3 * k] = values[line + k] * gain;
            line += n;
            const int reach = 3 * start + w + 3 * (n - 1) + 1;
            if (n > 0 && reach > last) last = reach;
        }
    }
    return last;
}

}  // namespace audiodec
