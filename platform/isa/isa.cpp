/*
 * Picks the instruction set level the kernels run at. The processor is probed once, and the chosen
 * level is kept in one atomic that starts from the environment and that set_isa can replace. Both
 * ways in pass through the same cap, so the stored level never exceeds what the processor has.
 */
#include "isa/isa.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kz {
namespace {

Isa probe() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return Isa::avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2"))
        return Isa::avx2;
#endif
    return Isa::plain;
}

Isa capped(Isa level) {
    const Isa top = isa_of_processor();
    return static_cast<int>(level) < static_cast<int>(top) ? level : top;
}

// The initialiser must not call isa(), which would enter this static again while it is being set
// up.
std::atomic<int>& chosen() {
    // read once, on first use (which may come before main: the readers' flags are set up then)
    static std::atomic<int> level{static_cast<int>(isa_from_setting(std::getenv("KZ_ISA")))};
    return level;
}

}  // namespace

Isa isa_of_processor() {
    static const Isa top = probe();
    return top;
}

Isa isa_from_setting(const char* text) {
    if (text) {
        for (Isa l : {Isa::plain, Isa::avx2, Isa::avx512})
            if (std::strcmp(text, isa_name(l)) == 0) return capped(l);
    }
    return isa_of_processor();
}

const char* isa_name(Isa level) {
    switch (level) {
    case Isa::avx512: return "avx512";
    case Isa::avx2: return "avx2";
    default: return "default";
    }
}

Isa isa() { return static_cast<Isa>(chosen().load(std::memory_order_relaxed)); }

Isa set_isa(Isa level) {
    const Isa l = capped(level);
    chosen().store(static_cast<int>(l), std::memory_order_relaxed);
    return l;
}

}  // namespace kz
