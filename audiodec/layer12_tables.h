// Requantisation and grouping tables shared by Layers I and II.
#pragma once

namespace audiodec {

void InitLayer12Tables();

// Row k, scale factor s: m[k] * 2^((3 - s) / 3); s = 63 gives 0.
extern float gLayer12Multiplier[27][64];
// Rows of the multiplier table for the three digits of a grouped code.
extern unsigned char gGroup3[27][3];
extern unsigned char gGroup5[125][3];
extern unsigned char gGroup9[729][3];

}  // namespace audiodec
