// Where a sprite stands: the keyframe search over its keys (stage
// coordinates) and the map from the stage to output pixels. Shared by the
// plug-in and by the tools that follow sprites over a run.
#pragma once

#include <algorithm>
#include <cmath>

#include "sprites_settings.h"

namespace sprite_path {

// Output coordinates are kept within this, well inside 64-bit 16.16
// arithmetic.
constexpr float kMaxCoordinate = 1 << 30;

// Stage point to output pixel, truncating toward zero.
inline int64_t ToOutput(float stage, float origin, float scale) {
    const float v = (stage - origin) * scale;
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate));
}

// The four stage corners of sprite i at time t (percent of the length).
inline void StageCorners(const SpritesSettings& s, int i, float t, float sx[4], float sy[4]) {
    const int n = std::clamp(s.keyCount[i], 0, kSpriteKeyCount);
    const SpriteKey* keys = s.keys[i];
    if (n == 0) {
        const float left = 480 / 2 - 480 / 8, right = 480 / 2 + 480 / 8;
        const float top = 360 / 2 - 360 / 8, bottom = 360 / 2 + 360 / 8;
        const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
        std::copy(xs, xs + 4, sx);
        std::copy(ys, ys + 4, sy);
        return;
    }
    auto use = [&](const SpriteKey& k) {
        for (int c = 0; c < 4; ++c) {
            sx[c] = k.x[c];
            sy[c] = k.y[c];
        }
    };
    for (int k = 0; k < n; ++k) {
        if (keys[k].time == t) return use(keys[k]);
    }
    const SpriteKey* prev = nullptr;
    for (int k = 0; k < n; ++k) {
        if (keys[k].time < t) prev = &keys[k];
    }
    if (!prev) return use(keys[0]);
    const SpriteKey* next = nullptr;
    for (int k = 0; k < n && !next; ++k) {
        if (keys[k].time > t) next = &keys[k];
    }
    if (!next) return use(keys[n - 1]);
    const float f = (t - prev->time) / static_cast<float>(next->time - prev->time);
    for (int c = 0; c < 4; ++c) {
        sx[c] = prev->x[c] + f * static_cast<float>(next->x[c] - prev->x[c]);
        sy[c] = prev->y[c] + f * static_cast<float>(next->y[c] - prev->y[c]);
    }
}

}  // namespace sprite_path
