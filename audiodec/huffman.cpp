/*
 * Builds, once at start, a branch-word tree and a 10-bit lookup for each of the 17 Huffman tables,
 * then decodes Layer III granule values with them. BuildTable inserts each code into a node tree
 * and Serialise flattens the tree depth-first into branch words. Each lookup entry holds either a
 * leaf with its code length or, for codes longer than 10 bits, the tree index at which to
 * continue. BuildQuadTable folds each count-1 code and its sign bits into one entry.
 * DecodeGranuleValues runs the big-value regions and the count-1 quadruples through a BitCache,
 * then hands the final bit position back to the caller's BitReader.
 */
#include "huffman.h"

#include <cstring>

#include "huffman_codes.h"
#include "layer3_tables.h"

namespace audiodec {
namespace {

// A tree with 256 leaves (the 16-by-16 tables) has 511 nodes, which fits in 512 words.
constexpr int kMaxWords = 512;
int16_t gTree[kHuffmanTableCount][kMaxWords];
constexpr int kLookupBits = 10;
// Short entry: code length in bits 8..15, leaf value in bits 0..7; long entry: kLongCode plus the
// tree index in bits 16..30.
uint32_t gLookup[kHuffmanTableCount][1 << kLookupBits];
// Count-1 quadruples with their sign bits, by the next 10 bits: values v, w,
// x, y in two bits each (0, 1 or 3 for -1) and the total length above.
uint16_t gQuads[2][1 << kLookupBits];
constexpr uint32_t kLongCode = 0x80000000u;

// Slot and linbits by table_select; slot -1 means all values are zero.
constexpr int8_t kSlot[32] = {-1, 0,  1,  2,  -1, 3,  4,  5,  6,  7,  8,  9,  10, 11, -1, 12,
                              13, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14};
constexpr uint8_t kLinbits[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0,
                                  1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};

struct Node {
    int child[2];
    int leaf;
};

// Pre-order layout: the node's word at `at`, its zero subtree from at + 1, then its one subtree.
// The word is minus the zero subtree's size. Example: a root over two leaves gives -1, leaf0,
// leaf1, and bit 1 from index 0 goes to 0 + 1 + 1 = 2. Returns the next free index.
int Serialise(const Node* nodes, int n, int16_t* out, int at) {
    if (nodes[n].leaf >= 0) {
        out[at] = static_cast<int16_t>(nodes[n].leaf);
        return at + 1;
    }
    const int afterZero = Serialise(nodes, nodes[n].child[0], out, at + 1);
    out[at] = static_cast<int16_t>(-(afterZero - (at + 1)));
    return Serialise(nodes, nodes[n].child[1], out, afterZero);
}

void BuildTable(int slot) {
    const HuffmanCodeTable& t = kHuffmanCodeTables[slot];
    // Count-1 tables have 16 four-bit values with leaf e; big-value leaves pack x in the high
    // nibble and y in the low, so with size 16 entry 35 becomes 0x23.
    const int entries = t.number >= 32 ? 16 : t.size * t.size;
    Node nodes[kMaxWords];
    int used = 1;
    nodes[0] = {{-1, -1}, -1};
    for (int e = 0; e < entries; ++e) {
        const int leaf = t.number >= 32 ? e : ((e / t.size) << 4) | (e % t.size);
        int n = 0;
        // Code bits are inserted most significant first, the order the decoders read them.
        for (int b = t.codes[e].length - 1; b >= 0; --b) {
            const int bit = (t.codes[e].code >> b) & 1;
            if (nodes[n].child[bit] < 0) {
                nodes[used] = {{-1, -1}, -1};
                nodes[n].child[bit] = used++;
            }
            n = nodes[n].child[bit];
        }
        nodes[n].leaf = leaf;
    }
    Serialise(nodes, 0, gTree[slot], 0);

    // Each 10-bit prefix is walked until it reaches a leaf or runs out of bits; a walk that runs
    // out stores where it stopped, so decoding resumes from bit 10 of the window.
    for (int prefix = 0; prefix < (1 << kLookupBits); ++prefix) {
        int idx = 0;
        int len = 0;
        while (gTree[slot][idx] < 0 && len < kLookupBits) {
            const int bit = (prefix >> (kLookupBits - 1 - len)) & 1;
            idx = bit ? idx + 1 - gTree[slot][idx] : idx + 1;
            ++len;
        }
        if (gTree[slot][idx] >= 0)
            gLookup[slot][prefix] =
                static_cast<uint32_t>(len << 8) | static_cast<uint32_t>(gTree[slot][idx]);
        else
            gLookup[slot][prefix] = kLongCode | static_cast<uint32_t>(idx << 16);
    }
}

// The walk has no length limit, so it depends on every count-1 code plus its sign bits fitting in
// the 10 prefix bits.
void BuildQuadTable(int table) {
    const int16_t* tree = gTree[15 + table];
    for (int prefix = 0; prefix < (1 << kLookupBits); ++prefix) {
        int idx = 0;
        int len = 0;
        auto bit = [&](int at) { return (prefix >> (kLookupBits - 1 - at)) & 1; };
        while (tree[idx] < 0) idx = bit(len++) ? idx + 1 - tree[idx] : idx + 1;
        const int q = tree[idx];
        int packed = 0;
        for (int i = 0; i < 4; ++i) {
            // Bit 3 of the leaf is the first value. Each nonzero value takes one sign bit, giving
            // field 1 for +1 or 3 for -1; a zero value takes no bit and its field stays 0.
            if (!((q >> (3 - i)) & 1)) continue;
            packed |= (bit(len++) ? 3 : 1) << (2 * i);
        }
        // Example: leaf 0b1010 with an L-bit code stores two sign fields and total length L + 2 in
        // the high byte.
        gQuads[table][prefix] = static_cast<uint16_t>(packed | (len << 8));
    }
}

}  // namespace

void InitHuffmanTables() {
    for (int slot = 0; slot < kHuffmanTableCount; ++slot) BuildTable(slot);
    BuildQuadTable(0);
    BuildQuadTable(1);
}

namespace {
// Field 2 never occurs in gQuads; it maps to 0.
constexpr float kQuadValue[4] = {0.0f, 1.0f, 0.0f, -1.0f};
}  // namespace

int HuffmanWalk(int slot, BitReader& br) {
    const int16_t* tree = gTree[slot];
    int idx = 0;
    while (tree[idx] < 0) idx = br.ReadBit() ? idx + 1 - tree[idx] : idx + 1;
    return tree[idx];
}

// window is the next 32 bits, top-aligned; codes of up to 19 bits fit, and the long path tests bit
// len of it starting at bit 10.
inline int DecodeWith(int slot, BitReader& br, uint32_t window) {
    const uint32_t e = gLookup[slot][window >> (32 - kLookupBits)];
    if (!(e & kLongCode)) {
        br.pos += (e >> 8) & 0xff;
        return static_cast<int>(e & 0xff);
    }
    const int16_t* tree = gTree[slot];
    int idx = static_cast<int>((e >> 16) & 0x7fff);
    uint32_t len = kLookupBits;
    while (tree[idx] < 0) {
        idx = ((window << len) & 0x80000000u) ? idx + 1 - tree[idx] : idx + 1;
        ++len;
    }
    br.pos += len;
    return tree[idx];
}

int HuffmanDecode(int slot, BitReader& br) {
    return DecodeWith(slot, br, br.Peek32());
}

int DecodeGranuleValues(BitReader& br, uint32_t endBit, const Layer3Granule& g, float* out,
                        bool* overrun) {
    *overrun = false;
    // Each big value is a pair of lines, and the region bounds are clamped to them. Example:
    // bigValues 100 with regions at 36 and 576 gives bounds {36, 200, 200}.
    const int bigLines = g.bigValues * 2;
    int region1 = g.region1Start < bigLines ? g.region1Start : bigLines;
    int region2 = g.region2Start < bigLines ? g.region2Start : bigLines;
    if (region2 < region1) region2 = region1;
    const int bounds[3] = {region1, region2, bigLines};
    int line = 0;
    BitCache bc(br.data, br.pos);
    for (int r = 0; r < 3; ++r) {
        const int end = bounds[r];
        const int slot = kSlot[g.tableSelect[r]];
        // A zero table reads no bits and leaves every line of its region at 0.
        if (slot < 0) {
            for (; line < end; ++line) out[line] = 0.0f;
            continue;
        }
        const int linbits = kLinbits[g.tableSelect[r]];
        // linbits 0 gives a mask of 0, so escapes add nothing for tables 0..15.
        const uint32_t linMask = (1u << linbits) - 1u;
        const uint32_t* lookup = gLookup[slot];
        for (; line < end; line += 2) {
            // The window holds the code (up to 19 bits), the escapes (up to
            // 13 bits each) and the signs: at most 47 bits.
            uint64_t w = bc.window;
            const uint32_t e = lookup[w >> (64 - kLookupBits)];
            int v;
            uint32_t len;
            if (!(e & kLongCode)) {
                len = (e >> 8) & 0xff;
                v = static_cast<int>(e & 0xff);
            } else {
                const int16_t* tree = gTree[slot];
                int idx = static_cast<int>((e >> 16) & 0x7fff);
                len = kLookupBits;
                while (tree[idx] < 0) {
                    idx = ((w << len) & 0x8000000000000000ull) ? idx + 1 - tree[idx] : idx + 1;
                    ++len;
                }
                v = tree[idx];
            }
            w <<= len;
            // The leaf holds x in its high nibble and y in its low one.
            int x = v >> 4;
            int y = v & 15;
            // Escapes and signs without branches: a zero value takes no sign
            // bit, only 15 takes linbits more.
            const uint32_t lx = x == 15 ? static_cast<uint32_t>(linbits) : 0u;
            // Takes the top lx bits of w as the escape. The extra mask zeroes the lx = 0 case.
            // Example: linbits 4, x = 15 and next bits 0101 give x = 20.
            x += static_cast<int>(((w >> 1) >> (63 - lx)) & linMask & (0u - (lx != 0)));
            w <<= lx;
            const uint32_t nx = x != 0;
            // The sign is the top bit left after the escape, taken only for a nonzero x; nx then
            // counts that bit as consumed.
            const uint32_t sx = static_cast<uint32_t>(w >> 63) & nx;
            w <<= nx;
            const uint32_t ly = y == 15 ? static_cast<uint32_t>(linbits) : 0u;
            y += static_cast<int>(((w >> 1) >> (63 - ly)) & linMask & (0u - (ly != 0)));
            w <<= ly;
            const uint32_t ny = y != 0;
            const uint32_t sy = static_cast<uint32_t>(w >> 63) & ny;
            uint32_t bx, by;
            // The magnitude comes from gPow43 as raw bits, and XOR with the sign moved to bit 31
            // makes it negative without a branch.
            std::memcpy(&bx, &gPow43[x], 4);
            std::memcpy(&by, &gPow43[y], 4);
            bx ^= sx << 31;
            by ^= sy << 31;
            std::memcpy(&out[line], &bx, 4);
            std::memcpy(&out[line + 1], &by, 4);
            // Code, escapes and signs are consumed in one shift, and the refill restores at least
            // 56 bits for the next pair.
            bc.Consume(len + lx + nx + ly + ny);
            bc.Refill();
        }
        // The budget is only checked at the end of a region, so a region's lines are all written
        // even when its bits ran past endBit.
        if (bc.Pos() > endBit) *overrun = true;
    }

    const uint16_t* quads = gQuads[g.count1Table ? 1 : 0];
    uint32_t pos = bc.Pos();
    // Quadruples continue until the budget is reached, the big values overran, or 576 lines are
    // filled.
    while (!*overrun && pos < endBit && line < 576) {
        const uint32_t e = quads[bc.window >> (64 - kLookupBits)];
        const uint32_t len = e >> 8;
        if (pos + len > endBit) break;  // ran past the budget: not part of the data
        out[line] = kQuadValue[e & 3];
        out[line + 1] = kQuadValue[(e >> 2) & 3];
        out[line + 2] = kQuadValue[(e >> 4) & 3];
        out[line + 3] = kQuadValue[(e >> 6) & 3];
        line += 4;
        pos += len;
        bc.Consume(len);
        bc.Refill();
    }
    // The caller's reader resumes at the bit after the last code decoded.
    br.pos = bc.Pos();
    if (line > 576) line = 576;
    return line;
}

}  // namespace audiodec
