// The instruction sets the kernels that have several forms choose from: the widest the processor has, or a
// narrower one named by the KZ_ISA setting (environment: "avx512", "avx2" or "default"), read once. A form the
// processor lacks is never chosen: KZ_ISA=avx512 on a processor without AVX-512 takes its widest form. Every form
// of a kernel gives the same results; the setting is there to measure and test each form on one machine.
#pragma once

namespace kz {

// Ordered: a form may be taken where isa() is at least its level. avx2 stands for AVX2 with FMA and BMI2 (every
// processor with AVX2 has both), avx512 for AVX-512F.
enum class Isa { plain = 0, avx2 = 1, avx512 = 2 };

// The level the kernels take: the processor's widest, capped by KZ_ISA where it names one.
Isa isa();
// Whether a form of the given level may be taken.
inline bool isa_has(Isa level) { return static_cast<int>(isa()) >= static_cast<int>(level); }
// The widest level the processor has, whatever the setting.
Isa isa_of_processor();
// "avx512", "avx2" or "default", as KZ_ISA spells them.
const char* isa_name(Isa level);
// The level KZ_ISA's text names (capped by the processor); the processor's for a text that names none.
Isa isa_from_setting(const char* text);
// Takes the given level (capped by the processor) from now on, for tests that run every form in one process; the
// level taken.
Isa set_isa(Isa level);

}  // namespace kz

// A kernel in an AVX2 form and a plain one from one body: body(args), an always-inline function (or template), is
// compiled into name##_avx2 and name##_plain, and name(params) calls the form isa() allows. The AVX2 form is built
// with AVX2 alone, as target_clones("avx2") builds it: nothing is contracted into FMA there.
#define KZ_ISA_AVX2_OR_PLAIN(ret, name, body, params, args)                                                    \
    __attribute__((target("avx2"))) ret name##_avx2 params { return body args; }                              \
    ret name##_plain params { return body args; }                                                              \
    ret name params { return ::kz::isa_has(::kz::Isa::avx2) ? name##_avx2 args : name##_plain args; }
