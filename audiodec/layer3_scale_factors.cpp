/*
 * Reads one granule's scale factors for one channel. The MPEG-1 path takes both field widths from
 * scalefacCompress. In the second granule it skips the long-band groups that scfsi marks, which
 * leaves the first granule's values in sf. The LSF path looks up a packed coding in one of two
 * tables filled during static initialisation and stores its preflag into the granule. It then
 * reads every value into a flat list grouped by kLsfBandCounts and spreads that list over long or
 * short bands. It also records each value's bit width, which intensity stereo uses to recognise
 * the illegal position.
 */
#include <cstring>

#include "layer3.h"

namespace audiodec {
namespace {

constexpr uint8_t kSlen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
constexpr uint8_t kSlen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};

// Band counts of the LSF coding: row, block kind (long, short, mixed), group.
constexpr uint8_t kLsfBandCounts[6][3][4] = {{{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
                                             {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
                                             {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
                                             {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
                                             {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
                                             {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};

// Packed LSF codings: slen in bits 0-2, 3-5, 6-8, 9-11, row in 12-14,
// preflag in bit 15. 512 normal, 256 intensity (right channel) entries.
uint16_t gLsfNormal[512];
uint16_t gLsfIntensity[256];

// Each field is three bits wide, so every slen and row passed in stays at or below 7.
uint16_t Pack(int s1, int s2, int s3, int s4, int row, int preflag) {
    return static_cast<uint16_t>(s1 | (s2 << 3) | (s3 << 6) | (s4 << 9) | (row << 12) |
                                 (preflag << 15));
}

struct LsfTablesInit {
    LsfTablesInit() {
        // Codes 0..399 form a 5 by 5 by 4 by 4 grid in row 0; for example 137 gives 8 / 5 = 1, 8 %
        // 5 = 3, 9 >> 2 = 2 and 9 & 3 = 1. Codes 400..499 form a 5 by 5 by 4 grid in row 1, and
        // 500..511 split by 3 in row 2 with preflag set.
        for (int c = 0; c < 512; ++c) {
            if (c < 400)
                gLsfNormal[c] = Pack((c >> 4) / 5, (c >> 4) % 5, (c & 15) >> 2, c & 3, 0, 0);
            else if (c < 500)
                gLsfNormal[c] =
                    Pack(((c - 400) >> 2) / 5, ((c - 400) >> 2) % 5, (c - 400) & 3, 0, 1, 0);
            else
                gLsfNormal[c] = Pack((c - 500) / 3, (c - 500) % 3, 0, 0, 2, 1);
        }
        // Right-channel intensity codes: 0..179 form a 5 by 6 by 6 grid in row 3, 180..243 a 4 by
        // 4 by 4 grid in row 4, and 244..255 split by 3 in row 5.
        for (int c = 0; c < 256; ++c) {
            if (c < 180)
                gLsfIntensity[c] = Pack(c / 36, (c % 36) / 6, (c % 36) % 6, 0, 3, 0);
            else if (c < 244)
                gLsfIntensity[c] =
                    Pack(((c - 180) & 63) >> 4, ((c - 180) & 15) >> 2, (c - 180) & 3, 0, 4, 0);
            else
                gLsfIntensity[c] = Pack((c - 244) / 3, (c - 244) % 3, 0, 0, 5, 0);
        }
    }
};
const LsfTablesInit gLsfTablesInit;

}  // namespace

void ReadScaleFactorsMpeg1(BitReader& br, const Layer3Granule& g, int scfsi, int granule,
                           ScaleFactors* sf) {
    const int slen1 = kSlen1[g.scalefacCompress];
    const int slen2 = kSlen2[g.scalefacCompress];
    if (g.blockType == 2) {
        int band = 0;
        if (g.mixed) {
            // A mixed block reads eight long factors, then short bands from 3 on, so bands 3..5
            // use slen1 and 6..11 use slen2.
            for (; band < 8; ++band) sf->l[band] = static_cast<uint8_t>(br.Read(slen1));
            band = 3;
        }
        for (; band < 6; ++band)
            for (int w = 0; w < 3; ++w) sf->s[band][w] = static_cast<uint8_t>(br.Read(slen1));
        for (; band < 12; ++band)
            for (int w = 0; w < 3; ++w) sf->s[band][w] = static_cast<uint8_t>(br.Read(slen2));
        // Band 12 carries no factor of its own.
        sf->s[12][0] = sf->s[12][1] = sf->s[12][2] = 0;
        return;
    }
    // The four groups are bands 0..5, 6..10, 11..15 and 16..20.
    constexpr int kGroupStart[5] = {0, 6, 11, 16, 21};
    for (int group = 0; group < 4; ++group) {
        // scfsi bit 3 controls group 0 and bit 0 controls group 3; granule 0 never reuses.
        const bool reuse = granule == 1 && ((scfsi >> (3 - group)) & 1);
        if (reuse) continue;
        const int bits = group < 2 ? slen1 : slen2;
        for (int band = kGroupStart[group]; band < kGroupStart[group + 1]; ++band)
            sf->l[band] = static_cast<uint8_t>(br.Read(bits));
    }
    sf->l[21] = 0;
    sf->l[22] = 0;
}

void ReadScaleFactorsLsf(BitReader& br, Layer3Granule& g, bool intensityRight, ScaleFactors* sf) {
    const uint16_t packed =
        intensityRight ? gLsfIntensity[g.scalefacCompress >> 1] : gLsfNormal[g.scalefacCompress];
    const int row = (packed >> 12) & 7;
    g.preflag = packed >> 15;
    // kind selects the column: 0 long, 1 short, 2 mixed.
    const int kind = g.blockType == 2 ? (g.mixed ? 2 : 1) : 0;
    const uint8_t* counts = kLsfBandCounts[row][kind];

    // Every row and kind in kLsfBandCounts adds up to at most 36 values, which fits here.
    uint8_t values[45];
    uint8_t widths[45];
    int n = 0;
    for (int group = 0; group < 4; ++group) {
        const int slen = (packed >> (3 * group)) & 7;
        for (int i = 0; i < counts[group]; ++i) {
            widths[n] = static_cast<uint8_t>(slen);
            values[n++] = static_cast<uint8_t>(br.Read(slen));
        }
    }
    // Cleared first, so any band the list does not reach ends up with value and width 0.
    std::memset(sf, 0, sizeof(*sf));
    int k = 0;
    if (kind == 0) {
        for (int band = 0; band < 21 && k < n; ++band) {
            sf->lSlen[band] = widths[k];
            sf->l[band] = values[k++];
        }
    } else {
        int band = 0;
        if (kind == 2) {
            // A mixed block gives six long factors, then short bands start at band 3.
            for (; band < 6 && k < n; ++band) {
                sf->lSlen[band] = widths[k];
                sf->l[band] = values[k++];
            }
            band = 3;
        }
        // The group counts are whole bands of three windows.
        for (; band < 12; ++band) {
            // A band's width is taken from its first window's value.
            if (k < n) sf->sSlen[band] = widths[k];
            for (int w = 0; w < 3 && k < n; ++w) sf->s[band][w] = values[k++];
        }
    }
}

}  // namespace audiodec
