/*
 * Applies joint stereo in place to one granule's two channels. Intensity runs first. It finds the
 * highest band with non-zero right-channel lines, per window for short blocks. Above that band it
 * rebuilds both channels from the left samples, scaled by ratios that the right channel's scale
 * factors select as positions, and marks those lines in done. Mid/side then converts every
 * unmarked line below the incoming line count. A band whose position Ratios rejects is left alone
 * by intensity, so mid/side still converts it.
 */
#include <cstring>

#include "layer3.h"
#include "layer3_tables.h"

namespace audiodec {
namespace {

// Mid/side scales both sum and difference by 1/sqrt(2).
constexpr float kInvSqrt2 = 0.70710678118654752f;

struct Ratios {
    const StereoInput& in;
    // slen is the width the position was read with (LSF only): its all-ones
    // value is the illegal position there, 7 for MPEG-1.
    bool Get(int position, int slen, float* l, float* r) const {
        if (in.lsf) {
            // For LSF the illegal position is all ones in its read width, 7 for a 3-bit field, and
            // positions past the table are refused too.
            if (position == (1 << slen) - 1 || position >= kLsfPositions) return false;
            // The low bit of the right channel's scalefacCompress picks one of the two LSF ratio
            // sets.
            const int scale = in.right->scalefacCompress & 1;
            *l = gIntensityLsf[scale][position][0];
            *r = gIntensityLsf[scale][position][1];
        } else {
            if (position > 6) return false;
            *l = gIntensity[position][0];
            *r = gIntensity[position][1];
        }
        return true;
    }
};

// Position and width of the top band (long 21, short 12), which has no scale
// factor of its own: the band below's, or for LSF position 0 when the band
// below holds right-channel data.
struct TopPosition {
    int position;
    int slen;
};
constexpr int kAlwaysLegal = 8;  // no position reaches 2^8 - 1

TopPosition TopBand(bool lsf, bool belowHoldsData, int belowPosition, int belowSlen) {
    // A width of 8 makes position 0 always pass the LSF all-ones check.
    if (lsf && belowHoldsData) return {0, kAlwaysLegal};
    return {belowPosition, belowSlen};
}

void Apply(float* left, float* right, bool* done, int first, int count, int stride, float l,
           float r) {
    for (int k = 0; k < count; ++k) {
        // A stride of 3 walks one window's lines in the interleaved short layout.
        const int i = first + k * stride;
        const float x = left[i];
        left[i] = x * l;
        // Both outputs come from the left sample, so the right channel's own values in this region
        // are discarded.
        right[i] = x * r;
        done[i] = true;
    }
}

bool AnyNonZero(const float* v, int first, int count, int stride) {
    for (int k = 0; k < count; ++k)
        if (v[first + k * stride] != 0.0f) return true;
    return false;
}

// Intensity stereo; marks the lines it sets in done. Returns the last line
// it touched plus one.
int Intensity(const StereoInput& in, float* left, float* right, bool* done) {
    const Ratios ratios{in};
    const Layer3Granule& g = *in.right;
    const ScaleFactors& sf = *in.rightSf;
    const int16_t* longStart = kLongBandStart[in.freqIndex];
    const int16_t* shortStart = kShortBandStart[in.freqIndex];
    int touched = 0;
    float l, r;

    if (g.blockType == 2) {
        const int firstShort = g.mixed ? 3 : 0;
        // lowestStart is the lowest intensity start band over the three windows; 13 means none.
        int lowestStart = 13;
        for (int w = 0; w < 3; ++w) {
            // With no data in any short band, top stays below firstShort and every short band from
            // firstShort on is intensity coded.
            int top = firstShort - 1;
            for (int b = 12; b >= firstShort; --b) {
                if (AnyNonZero(right, 3 * shortStart[b] + w, shortStart[b + 1] - shortStart[b],
                               3)) {
                    top = b;
                    break;
                }
            }
            const int startBand = top + 1;
            if (startBand < lowestStart) lowestStart = startBand;
            for (int b = startBand; b <= 12; ++b) {
                const TopPosition p = b < 12
                                          ? TopPosition{sf.s[b][w], sf.sSlen[b]}
                                          : TopBand(in.lsf, top == 11, sf.s[11][w], sf.sSlen[11]);
                if (!ratios.Get(p.position, p.slen, &l, &r)) continue;
                const int width = shortStart[b + 1] - shortStart[b];
                Apply(left, right, done, 3 * shortStart[b] + w, width, 3, l, r);
                // Any short band applied makes the result cover all 576 lines.
                touched = 576;
            }
        }
        // The long part of a mixed block is handled only when some window's intensity reaches down
        // to band 3; LSF has 6 long bands there, MPEG-1 has 8.
        if (g.mixed && lowestStart <= 3) {
            const int longBands = in.lsf ? 6 : 8;
            int top = -1;
            for (int b = longBands - 1; b >= 0; --b) {
                if (AnyNonZero(right, longStart[b], longStart[b + 1] - longStart[b], 1)) {
                    top = b;
                    break;
                }
            }
            for (int b = top + 1; b < longBands; ++b) {
                if (!ratios.Get(sf.l[b], sf.lSlen[b], &l, &r)) continue;
                Apply(left, right, done, longStart[b], longStart[b + 1] - longStart[b], 1, l, r);
            }
        }
        return touched;
    }

    int top = -1;
    for (int b = 21; b >= 0; --b) {
        if (AnyNonZero(right, longStart[b], longStart[b + 1] - longStart[b], 1)) {
            top = b;
            break;
        }
    }
    for (int b = top + 1; b <= 21; ++b) {
        const TopPosition p = b < 21 ? TopPosition{sf.l[b], sf.lSlen[b]}
                                     : TopBand(in.lsf, top == 20, sf.l[20], sf.lSlen[20]);
        if (!ratios.Get(p.position, p.slen, &l, &r)) continue;
        Apply(left, right, done, longStart[b], longStart[b + 1] - longStart[b], 1, l, r);
        // The result ends at the last applied long band's end.
        touched = longStart[b + 1];
    }
    return touched;
}

}  // namespace

int ProcessStereo(const StereoInput& in, float* left, float* right, int lines) {
    bool done[576];
    // Cleared so that only lines set by intensity are skipped by mid/side.
    std::memset(done, 0, sizeof(done));
    int result = lines;
    if (in.intensity) {
        const int touched = Intensity(in, left, right, done);
        // The count grows to cover intensity lines past the decoded ones: 300 decoded and
        // intensity up to 418 give 418.
        if (touched > result) result = touched;
    }
    if (in.ms) {
        // Mid/side stops at the incoming count, not at the grown result.
        for (int i = 0; i < lines; ++i) {
            if (done[i]) continue;
            const float m = left[i];
            const float s = right[i];
            left[i] = (m + s) * kInvSqrt2;
            right[i] = (m - s) * kInvSqrt2;
        }
    }
    return result;
}

}  // namespace audiodec
