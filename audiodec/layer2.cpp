/*
 * Decodes one Layer II frame into 36 slots of 32 subband samples per channel. Allocation gives
 * each subband of the frame's table an allocation-field width and a list of quantisation levels,
 * shared above the bound. Then come the scale-factor selection codes and one to three 6-bit scale
 * factors per allocated subband. Then 12 groups each read three samples per subband through
 * ReadTriple, grouped or not, and the 36 slots go to OutputSlots.
 */
#include "bit_reader.h"
#include "frame_header.h"
#include "layer12_tables.h"
#include "layers.h"

namespace audiodec {
namespace {

struct SubbandAllocation {
    int width;               // allocation bits
    const uint16_t* levels;  // quantisation levels by allocation value
};

// 65535 levels gives 16-bit samples through BitsForLevels.
constexpr uint16_t kLevelsA0[16] = {0,   3,    7,    15,   31,   63,    127,   255,
                                    511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
constexpr uint16_t kLevelsA1[16] = {0,   3,   5,   7,    9,    15,   31,   63,
                                    127, 255, 511, 1023, 2047, 4095, 8191, 65535};
constexpr uint16_t kLevelsA2[8] = {0, 3, 5, 7, 9, 15, 31, 65535};
constexpr uint16_t kLevelsA3[4] = {0, 3, 5, 65535};
constexpr uint16_t kLevelsC0[16] = {0,   3,   5,    9,    15,   31,   63,    127,
                                    255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
constexpr uint16_t kLevelsC1[8] = {0, 3, 5, 9, 15, 31, 63, 127};
// The LSF table: its first four subbands have levels of their own.
constexpr uint16_t kLevelsL0[16] = {0,   3,   5,   7,    9,    15,   31,   63,
                                    127, 255, 511, 1023, 2047, 4095, 8191, 16383};
constexpr uint16_t kLevelsL2[4] = {0, 3, 5, 9};

// Allocation of subband sb in table t (0..3 the four MPEG-1 tables, 4 LSF).
SubbandAllocation Allocation(int t, int sb) {
    switch (t) {
        case 0:
        case 1:
            if (sb < 3) return {4, kLevelsA0};
            if (sb < 11) return {4, kLevelsA1};
            if (sb < 23) return {3, kLevelsA2};
            return {2, kLevelsA3};
        case 2:
        case 3:
            if (sb < 2) return {4, kLevelsC0};
            return {3, kLevelsC1};
        default:
            if (sb < 4) return {4, kLevelsL0};
            if (sb < 11) return {3, kLevelsC1};
            return {2, kLevelsL2};
    }
}

// The smallest width whose 2^bits exceeds levels: 7 gives 3, 15 gives 4 and 65535 gives 16.
int BitsForLevels(int levels) {
    int bits = 0;
    while ((1 << bits) <= levels) ++bits;
    return bits;  // 2^bits - 1 levels
}

// Reads the three samples of one subband, scaled by the scale factor index.
void ReadTriple(BitReader& br, int levels, int scale, float* out3) {
    // 3, 5 and 9 levels pack three samples into one code of 5, 7 or 10 bits holding 27, 125 or 729
    // values.
    if (levels == 3 || levels == 5 || levels == 9) {
        const int bits = levels == 3 ? 5 : levels == 5 ? 7 : 10;
        const int count = levels * levels * levels;
        int code = static_cast<int>(br.Read(bits));
        // Codes past the last combination are clamped to it, keeping the table index in range.
        if (code >= count) code = count - 1;
        const unsigned char* rows = levels == 3   ? gGroup3[code]
                                    : levels == 5 ? gGroup5[code]
                                                  : gGroup9[code];
        for (int i = 0; i < 3; ++i) out3[i] = gLayer12Multiplier[rows[i]][scale];
        return;
    }
    const int bits = BitsForLevels(levels);
    // Centres the raw value: 15 levels gives 4 bits and d = -7, so 0..15 becomes -7..8, times row
    // 4 (2/15).
    const int d = -((1 << (bits - 1)) - 1);
    const float mul = gLayer12Multiplier[bits][scale];
    for (int i = 0; i < 3; ++i)
        out3[i] = static_cast<float>(static_cast<int>(br.Read(bits)) + d) * mul;
}

}  // namespace

void DecodeLayer2(DecoderState& s) {
    const FrameHeader& h = s.header;
    BitReader br;
    br.Reset(CurrentFrameData(s));
    if (h.crc) br.Skip(16);
    const int channels = h.channels;
    const int limit = h.l2Limit;
    const int bound = h.bound < limit ? h.bound : limit;
    const int outLimit = 32 >> s.reduction;

    int levels[2][32] = {};
    for (int sb = 0; sb < limit; ++sb) {
        const SubbandAllocation a = Allocation(h.l2Table, sb);
        if (sb < bound) {
            // A level count of 0 marks the subband as unallocated; no further data is read for it.
            for (int ch = 0; ch < channels; ++ch) levels[ch][sb] = a.levels[br.Read(a.width)];
        } else {
            levels[0][sb] = levels[1][sb] = a.levels[br.Read(a.width)];
        }
    }
    int scfsi[2][32] = {};
    for (int sb = 0; sb < limit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (levels[ch][sb]) scfsi[ch][sb] = static_cast<int>(br.Read(2));
    int scale[2][32][3] = {};
    for (int sb = 0; sb < limit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (!levels[ch][sb]) continue;
            int* sf = scale[ch][sb];
            // Code 0 reads three factors, 1 shares the first between parts 0 and 1, 2 uses one for
            // all three, and 3 shares the second between parts 1 and 2.
            switch (scfsi[ch][sb]) {
                case 0:
                    sf[0] = static_cast<int>(br.Read(6));
                    sf[1] = static_cast<int>(br.Read(6));
                    sf[2] = static_cast<int>(br.Read(6));
                    break;
                case 1:
                    sf[0] = sf[1] = static_cast<int>(br.Read(6));
                    sf[2] = static_cast<int>(br.Read(6));
                    break;
                case 2:
                    sf[0] = sf[1] = sf[2] = static_cast<int>(br.Read(6));
                    break;
                default:
                    sf[0] = static_cast<int>(br.Read(6));
                    sf[1] = sf[2] = static_cast<int>(br.Read(6));
                    break;
            }
        }
    }

    alignas(16) float slots[2][36][32];
    for (int g = 0; g < 12; ++g) {
        // Groups 0..3 use scale factor 0, 4..7 factor 1 and 8..11 factor 2.
        const int part = g >> 2;
        float(*samples[2])[32] = {slots[0] + 3 * g, slots[1] + 3 * g};
        // Both channels are cleared above the limit even for mono, where slots[1] is not passed
        // on.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3; ++i)
                for (int sb = limit; sb < 32; ++sb) samples[ch][i][sb] = 0.0f;
        for (int sb = 0; sb < limit; ++sb) {
            float v[3];
            if (sb < bound) {
                for (int ch = 0; ch < channels; ++ch) {
                    if (levels[ch][sb]) {
                        ReadTriple(br, levels[ch][sb], scale[ch][sb][part], v);
                    } else {
                        v[0] = v[1] = v[2] = 0.0f;
                    }
                    for (int i = 0; i < 3; ++i) samples[ch][i][sb] = v[i];
                }
            } else if (levels[0][sb]) {
                // One set of values, scaled by each channel's own factor
                // (index 3 is the unit scale).
                ReadTriple(br, levels[0][sb], 3, v);
                for (int ch = 0; ch < channels; ++ch) {
                    // Row 2 cancels in the ratio, leaving the gain 2^((3 - sf) / 3): sf = 6 gives
                    // 0.5.
                    const float f =
                        gLayer12Multiplier[2][scale[ch][sb][part]] / gLayer12Multiplier[2][3];
                    for (int i = 0; i < 3; ++i) samples[ch][i][sb] = v[i] * f;
                }
            } else {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 3; ++i) samples[ch][i][sb] = 0.0f;
            }
        }
        // Subbands from 32 >> reduction up are zeroed after decoding, so the bits are still read
        // in order.
        for (int i = 0; i < 3; ++i)
            for (int ch = 0; ch < channels; ++ch)
                for (int sb = outLimit; sb < 32; ++sb) samples[ch][i][sb] = 0.0f;
    }
    // 12 groups of three samples make 36 slots per channel.
    OutputSlots(s, slots[0], channels == 2 ? slots[1] : nullptr, 36);
}

}  // namespace audiodec
