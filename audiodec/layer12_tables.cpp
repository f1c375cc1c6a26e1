#include "layer12_tables.h"

#include <cmath>

namespace audiodec {

float gLayer12Multiplier[27][64];
unsigned char gGroup3[27][3];
unsigned char gGroup5[125][3];
unsigned char gGroup9[729][3];

namespace {

template <int N>
void FillGroups(unsigned char (*table)[3], int levels, const unsigned char (&rows)[N]) {
    // Example, 3 levels: code 5 = 2 + 1 * 3 + 0 * 9 gives digits 2, 1, 0, which rows3 maps to rows
    // 2, 0 and 1: 2/3, 0 and -2/3.
    for (int c = 0; c < levels * levels * levels; ++c) {
        int v = c;
        for (int i = 0; i < 3; ++i) {
            table[c][i] = rows[v % levels];
            v /= levels;
        }
    }
}

}  // namespace

void InitLayer12Tables() {
    // Rows 1 and 2 are the 3-level steps -2/3 and 2/3, and row 3 is the 3-bit step 2/7.
    double m[27] = {0, -2.0 / 3, 2.0 / 3, 2.0 / 7};
    for (int k = 4; k <= 16; ++k) m[k] = 2.0 / ((1 << k) - 1);
    const double rest[10] = {-4.0 / 5, -2.0 / 5, 2.0 / 5, 4.0 / 5, -8.0 / 9,
                             -4.0 / 9, -2.0 / 9, 2.0 / 9, 4.0 / 9, 8.0 / 9};
    for (int i = 0; i < 10; ++i) m[17 + i] = rest[i];
    for (int k = 0; k < 27; ++k) {
        for (int s = 0; s < 63; ++s)
            gLayer12Multiplier[k][s] = static_cast<float>(m[k] * std::exp2((3 - s) / 3.0));
        gLayer12Multiplier[k][63] = 0.0f;
    }
    // Digit order maps values low to high: 5 levels give -4/5, -2/5, 0, 2/5 and 4/5 through rows
    // 17, 18, 0, 19 and 20.
    const unsigned char rows3[3] = {1, 0, 2};
    const unsigned char rows5[5] = {17, 18, 0, 19, 20};
    const unsigned char rows9[9] = {21, 1, 22, 23, 0, 24, 25, 2, 26};
    FillGroups(gGroup3, 3, rows3);
    FillGroups(gGroup5, 5, rows5);
    FillGroups(gGroup9, 9, rows9);
}

}  // namespace audiodec
