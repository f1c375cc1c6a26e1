/*
 * Parses a frame's side information into Layer3SideInfo: where the main data begins, the scfsi
 * bits for MPEG-1, and for each granule and channel the Huffman region layout, gains, block type
 * and flags. The parse returns false only when window switching is set with block type 0.
 * DecodeLayer3 then stops decoding the frame.
 */
#include "layer3.h"
#include "layer3_tables.h"

namespace audiodec {

bool ReadSideInfo(BitReader& br, const FrameHeader& h, Layer3SideInfo* si) {
    const int channels = h.channels;
    // LSF frames carry one granule, MPEG-1 frames two.
    const int granules = h.lsf ? 1 : 2;
    if (h.lsf) {
        si->mainDataBegin = static_cast<int>(br.Read(8));
        br.Skip(channels == 1 ? 1 : 2);
        // LSF has no scfsi; zero means no group is ever reused.
        si->scfsi[0] = si->scfsi[1] = 0;
    } else {
        si->mainDataBegin = static_cast<int>(br.Read(9));
        br.Skip(channels == 1 ? 5 : 3);
        for (int ch = 0; ch < channels; ++ch) si->scfsi[ch] = static_cast<int>(br.Read(4));
    }
    const int16_t* longStart = kLongBandStart[h.bandTable];
    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            Layer3Granule& g = si->gr[gr][ch];
            g.part23Length = static_cast<int>(br.Read(12));
            g.bigValues = static_cast<int>(br.Read(9));
            g.globalGain = static_cast<int>(br.Read(8));
            g.scalefacCompress = static_cast<int>(br.Read(h.lsf ? 9 : 4));
            g.windowSwitching = static_cast<int>(br.ReadBit());
            g.subblockGain[0] = g.subblockGain[1] = g.subblockGain[2] = 0;
            if (g.windowSwitching) {
                g.blockType = static_cast<int>(br.Read(2));
                g.mixed = static_cast<int>(br.ReadBit());
                g.tableSelect[0] = static_cast<int>(br.Read(5));
                g.tableSelect[1] = static_cast<int>(br.Read(5));
                g.tableSelect[2] = 0;
                for (int w = 0; w < 3; ++w) g.subblockGain[w] = static_cast<int>(br.Read(3));
                // Rejected at once, so the granules after this one stay unread.
                if (g.blockType == 0) return false;
                // Region 0 covers three short bands (or eight long ones).
                g.region1Start =
                    g.blockType == 2 ? 3 * kShortBandStart[h.bandTable][3] : longStart[8];
                g.region2Start = 576;
            } else {
                for (int r = 0; r < 3; ++r) g.tableSelect[r] = static_cast<int>(br.Read(5));
                const int region0 = static_cast<int>(br.Read(4));
                const int region1 = static_cast<int>(br.Read(3));
                // region0 + 1 long bands form region 0, region1 + 1 more form region 1. For
                // example, 7 and 2 give region1Start longStart[8] and r2 11, and an r2 of 22 or
                // more sends region 2 to 576.
                g.region1Start = longStart[region0 + 1];
                const int r2 = region0 + region1 + 2;
                g.region2Start = r2 < 22 ? longStart[r2] : 576;
                g.blockType = 0;
                g.mixed = 0;
            }
            // For LSF the preflag is set later by ReadScaleFactorsLsf from the coding table.
            g.preflag = h.lsf ? 0 : static_cast<int>(br.ReadBit());
            g.scalefacScale = static_cast<int>(br.ReadBit());
            g.count1Table = static_cast<int>(br.ReadBit());
        }
    }
    return true;
}

}  // namespace audiodec
