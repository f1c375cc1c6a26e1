// The scene's trigonometry, worked in double and rounded once to float. The
// float functions of C libraries differ in their last bit from one library
// to another, and a last bit can move a projected pixel or a glow's size;
// rounded from double, the same floats come out wherever the player is built.
#pragma once

#include <cmath>

namespace scene_math {

inline float Sin(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float Cos(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float Tan(float x) {
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
inline float Acos(float x) {
    return static_cast<float>(std::acos(static_cast<double>(x)));
}

}  // namespace scene_math
