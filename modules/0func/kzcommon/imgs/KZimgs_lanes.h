// How many pixels the 3 x 3 median takes at once.
#pragma once

namespace kz {

// At most this many: 16 with AVX-512, 8 with AVX2, each where the processor has it, else 1 (the plain form, pixel
// by pixel); the widest the processor has unless set lower. Every width gives the same bits; tests set it
// to compare them, nothing else changes it.
inline int g_median_lanes = 16;

}  // namespace kz
