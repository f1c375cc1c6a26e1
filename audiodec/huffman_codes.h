// Layer III Huffman tables as prefix codes; the decoder builds its walkable
// form from these.
#pragma once

#include <cstdint>

namespace audiodec {

struct HuffmanCode {
    uint16_t code;
    uint8_t length;
};

struct HuffmanCodeTable {
    int number;  // table number, 32 and 33 for the count-1 tables A and B
    int size;    // values per dimension (count-1 tables: 4 bits, 16 entries)
    const HuffmanCode* codes;
};

constexpr int kHuffmanTableCount = 17;
extern const HuffmanCodeTable kHuffmanCodeTables[kHuffmanTableCount];

}  // namespace audiodec
