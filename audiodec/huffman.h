// Layer III Huffman decoding: the tables in branch-word form (a negative
// word -d branches: bit 0 goes on with the next word, bit 1 with the word d
// further on; a non-negative word is a leaf), 10-bit first-level lookups
// derived from them (count-1 quadruples with their sign bits), and the
// decoding of one granule's values.
#pragma once

#include <cstdint>

#include "bit_reader.h"
#include "decoder_state.h"

namespace audiodec {

void InitHuffmanTables();

// Table slots: 0..14 the big-value tables in the order of their code tables,
// 15 and 16 the count-1 tables A and B.
// Walks the branch words bit by bit (reference form of the lookup decoder).
int HuffmanWalk(int slot, BitReader& br);
// Lookup decoder: the same result as HuffmanWalk.
int HuffmanDecode(int slot, BitReader& br);

// Decodes big values and count-1 quadruples up to bit endBit into out
// (576 + 4 entries, decode order) as sign * |value|^(4/3), to be scaled by
// the band gains. Returns the number of lines decoded (later lines are not
// written); overrun is set when the big values ran past the budget.
int DecodeGranuleValues(BitReader& br, uint32_t endBit, const Layer3Granule& g, float* out,
                        bool* overrun);

}  // namespace audiodec
