// The blend loop over packed bytes, written once for any vector width. Ops
// supplies the packed 8- and 16-bit operations of one instruction set; each
// translation unit that includes this is compiled for that set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace blend_kernels {

// (x * a) >> 8 for unsigned bytes.
template <typename Ops>
inline typename Ops::V Scale(typename Ops::V x, typename Ops::V a16, typename Ops::V zero) {
    const auto lo = Ops::Srl8(Ops::Mul16(Ops::UnpackLo8(x, zero), a16));
    const auto hi = Ops::Srl8(Ops::Mul16(Ops::UnpackHi8(x, zero), a16));
    return Ops::PackUs16(lo, hi);
}

// (x * y) >> 8 for unsigned byte pairs.
template <typename Ops>
inline typename Ops::V Multiply(typename Ops::V x, typename Ops::V y, typename Ops::V zero) {
    const auto lo = Ops::Srl8(Ops::Mul16(Ops::UnpackLo8(x, zero), Ops::UnpackLo8(y, zero)));
    const auto hi = Ops::Srl8(Ops::Mul16(Ops::UnpackHi8(x, zero), Ops::UnpackHi8(y, zero)));
    return Ops::PackUs16(lo, hi);
}

// (l * a + g * (255 - a)) >> 8; the sum stays below 65536.
template <typename Ops>
inline typename Ops::V Mix(typename Ops::V g, typename Ops::V l, typename Ops::V a16,
                           typename Ops::V rest16, typename Ops::V zero) {
    const auto lo = Ops::Srl8(Ops::Add16(Ops::Mul16(Ops::UnpackLo8(l, zero), a16),
                                         Ops::Mul16(Ops::UnpackLo8(g, zero), rest16)));
    const auto hi = Ops::Srl8(Ops::Add16(Ops::Mul16(Ops::UnpackHi8(l, zero), a16),
                                         Ops::Mul16(Ops::UnpackHi8(g, zero), rest16)));
    return Ops::PackUs16(lo, hi);
}

template <typename Ops, int Mode, bool Full>
size_t Run(const uint8_t* background, const uint8_t* image, uint8_t* output, size_t count,
           unsigned a) {
    const auto zero = Ops::Zero();
    const auto a16 = Ops::Set16(static_cast<short>(a));
    const auto rest16 = Ops::Set16(static_cast<short>(255 - a));
    const auto rest8 = Ops::Set8(static_cast<char>(255 - a));
    size_t i = 0;
    for (; i + Ops::kBytes <= count; i += Ops::kBytes) {
        const auto g = Ops::Load(background + i);
        const auto l = Ops::Load(image + i);
        typename Ops::V r;
        if constexpr (Mode == 0) {
            r = Full ? l : Mix<Ops>(g, l, a16, rest16, zero);
        } else if constexpr (Mode == 1) {
            r = Ops::AddSat8(g, Full ? l : Scale<Ops>(l, a16, zero));
        } else if constexpr (Mode == 2) {
            r = Multiply<Ops>(g, Full ? l : Ops::AddSat8(l, rest8), zero);
        } else if constexpr (Mode == 3) {
            r = Ops::SubSat8(g, Full ? l : Scale<Ops>(l, a16, zero));
        } else {
            r = Ops::Xor(g, Full ? l : Scale<Ops>(l, a16, zero));
        }
        Ops::Store(output + i, r);
    }
    return i;
}

template <typename Ops, int Mode>
size_t RunMode(const uint8_t* g, const uint8_t* l, uint8_t* out, size_t count, unsigned a) {
    return a == 255 ? Run<Ops, Mode, true>(g, l, out, count, a)
                    : Run<Ops, Mode, false>(g, l, out, count, a);
}

// Blends the whole vectors of count bytes; returns how many bytes were done.
template <typename Ops>
size_t Blend(const uint8_t* g, const uint8_t* l, uint8_t* out, size_t count, int32_t mode,
             unsigned a) {
    switch (mode) {
        case 0:
            return RunMode<Ops, 0>(g, l, out, count, a);
        case 1:
            return RunMode<Ops, 1>(g, l, out, count, a);
        case 2:
            return RunMode<Ops, 2>(g, l, out, count, a);
        case 3:
            return RunMode<Ops, 3>(g, l, out, count, a);
        case 4:
            return RunMode<Ops, 4>(g, l, out, count, a);
        default:
            return 0;
    }
}

}  // namespace blend_kernels
