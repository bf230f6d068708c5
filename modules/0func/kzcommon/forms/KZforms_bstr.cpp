#include "KZforms_bstr.h"

#include <immintrin.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "KZforms_bdsp.h"
#include "KZforms_prop.h"
#include "KZforms_set.h"

namespace kz {
namespace {

constexpr float kPi = 3.141592653589f;

bool open_layout(BinReader& r, const char* path, int32_t* version, int* rc) {
    *rc = 0;
    if (!path || !r.open(path)) return false;
    char magic[9];
    *rc = -1;
    if (!read_magic(r, "", 0, magic)) return false;
    if (std::memcmp(magic, "BSO6.2", 6) == 0)
        *version = 1;
    else if (std::memcmp(magic, "BST8.0", 6) == 0)
        *version = 2;
    else
        return false;
    *rc = 1;
    return true;
}

// Layout 1 record sizes by the item flags.
int64_t v1_shell_size(const int32_t f[9]) {
    auto b = [&](int i) { return f[i - 1] ? 1 : 0; };
    return 28 + 12 * ((b(1) | b(4)) + (b(3) | b(6)) + b(1) + b(3) + b(4) + b(6) + b(7) + b(8) + b(9));
}
int64_t v1_solid_size(const int32_t f[9]) {
    auto b = [&](int i) { return f[i - 1] ? 1 : 0; };
    int64_t sum = 0;
    for (int i = 1; i <= 9; ++i) sum += b(i);
    return 12 + 12 * ((b(1) | b(4)) + (b(2) | b(5)) + (b(3) | b(6))) + 4 * sum;
}

// A step: head words, element counts and data size; -1 size for invalid counts.
struct Step {
    int32_t head[2];
    int32_t nshell, nsolid1, nrubb, nextra;
    int64_t size;
};

bool read_step_header(BinReader& r, int version, const int32_t items[9], Step& s) {
    s.nrubb = s.nextra = 0;
    if (version == 1) {
        int32_t w[4];
        if (!r.i32s(w, 4)) return false;
        s.head[0] = w[0];
        s.head[1] = w[1];
        s.nshell = w[2];
        s.nsolid1 = w[3];
        s.size = (s.nshell < 0 || s.nsolid1 < 0) ? -1 : v1_shell_size(items) * s.nshell + v1_solid_size(items) * s.nsolid1;
    } else {
        int32_t w[6];
        if (!r.i32s(w, 6)) return false;
        s.head[0] = w[0];
        s.head[1] = w[1];
        s.nshell = w[2];
        s.nsolid1 = w[3];
        s.nrubb = w[4];
        s.nextra = w[5];
        s.size = (s.nshell < 0 || s.nsolid1 < 0 || s.nrubb < 0 || s.nextra < 0)
                     ? -1
                     : 124ll * s.nshell + 92ll * s.nsolid1 + 68ll * s.nrubb + 12ll * s.nextra;
    }
    return true;
}

bool read_file_header(BinReader& r, int version, int32_t items[9], int32_t lead[2]) {
    if (version == 1 && !r.i32s(lead, 2)) return false;
    return r.i32s(items, 9);
}

// Walks the complete steps; fn(step) for each.
template <class Fn>
void walk(BinReader& r, int version, const int32_t items[9], Fn fn) {
    while (r.remaining() >= 4) {
        Step s;
        if (!read_step_header(r, version, items, s)) break;
        if (!step_complete(r, s.size) || !r.skip(static_cast<uint64_t>(s.size))) break;
        if (!fn(s)) break;
    }
}

int search(BinReader& r, int version, int32_t* out) {
    *out = 0;
    int32_t items[9], lead[2];
    if (!read_file_header(r, version, items, lead)) return -1;
    walk(r, version, items, [&](const Step&) {
        ++*out;
        return true;
    });
    return 1;
}

int count(BinReader& r, int version, int32_t* info, int32_t* nsolid, int32_t* nrubb, int32_t* nshell,
          int32_t* nsteps, int32_t* w0, int32_t* w1) {
    int32_t items[9], lead[2];
    if (!read_file_header(r, version, items, lead)) return -1;
    if (version == 1 && info) {
        info[1] = lead[0];
        info[2] = lead[1];
    }
    walk(r, version, items, [&](const Step& s) {
        w0[*nsteps] = s.head[0];
        w1[*nsteps] = s.head[1];
        *nshell = s.nshell;
        *nsolid = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(s.nsolid1) + s.nrubb, INT32_MAX));
        *nrubb = s.nrubb;
        return ++*nsteps < KZ_BSTR_MAXSTEPS;
    });
    return *nsteps > 0 ? 1 : -1;
}

// Strength ratio in percent: 0 for no strength, 100 when the code marks the element, else
// the value against the strength, never negative.
// Written without branches, so that a loop of them runs several side by side (the division is computed and
// dropped when the strength or the code decides).
inline float ratio(float value, float strength, bool marked) {
    const double r = static_cast<double>(value) * 100.0 / static_cast<double>(strength);
    const float of_value = r > 0.0 ? static_cast<float>(r) : 0.0f;
    return strength > 0.0f ? (marked ? 100.0f : of_value) : 0.0f;
}

#if defined(__SSE2__)
// ratio() of four values at once, bit for bit: marked a lane mask
inline __m128 ratio4(__m128 value, __m128 strength, __m128 marked) {
    const __m128d h = _mm_set1_pd(100.0);
    const __m128d lo = _mm_div_pd(_mm_mul_pd(_mm_cvtps_pd(value), h), _mm_cvtps_pd(strength));
    const __m128d hi = _mm_div_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(value, value)), h),
                                  _mm_cvtps_pd(_mm_movehl_ps(strength, strength)));
    // as a float: above 0 exactly where the double is, or +0 either way
    const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    const __m128 of_value = _mm_and_ps(_mm_cmpgt_ps(f, _mm_setzero_ps()), f);
    const __m128 pick = _mm_or_ps(_mm_and_ps(marked, _mm_set1_ps(100.0f)), _mm_andnot_ps(marked, of_value));
    return _mm_and_ps(_mm_cmpgt_ps(strength, _mm_setzero_ps()), pick);
}
#endif

// The solids' ratios of items first..last (0-based) from their placed values and codes: ssr1 from the first
// stress value against the critical strength, ssr2 from the first strain value (w2) against the yield strength.
// Layout 1 holds two codes an item, layout 2 one.
void solid_ratios(int version, const int32_t* codes, const float* w0, const float* w2, const float* critical,
                  const float* yield, float* ssr1, float* ssr2, int64_t first, int64_t last) {
    if (version == 1) {
        for (int64_t i = first; i <= last; ++i) {
            const int32_t k1 = codes[2 * i], k2 = codes[2 * i + 1];
            ssr1[i] = ratio(w0[3 * i], critical[i], k2 == 1 || k2 == 11 || k2 == 111);
            ssr2[i] = ratio(w2[i], yield[i], k1 > 0);
        }
        return;
    }
    for (int64_t i = first; i <= last; ++i) {
        const int32_t k1 = codes[i];
        ssr1[i] = ratio(w0[3 * i], critical[i], k1 == 1);
        ssr2[i] = ratio(w2[i], yield[i], k1 == 2 || k1 == 3);
    }
}

bool alloc_shells(PRJform_bstr* rec, PRJform_bstropt* opt, int64_t n, int codes) {
    return alloc_for_placing(&rec->sh_codes, codes * n) && alloc_for_placing(&rec->sh_w0, 6 * n) &&
           alloc_for_placing(&rec->sh_w1, 6 * n) && alloc_for_placing(&rec->sh_w2, 3 * n) &&
           alloc_for_placing(&rec->sh_w3, 3 * n) && alloc_for_placing(&rec->sh_w4, 3 * n) &&
           alloc_for_placing(&rec->sh_ssr1, 3 * n) && alloc_for_placing(&rec->sh_ssr2, 3 * n) &&
           (!opt || alloc_for_placing(&opt->sh_extra, 6 * n));
}

bool alloc_solids(PRJform_bstr* rec, PRJform_bstropt* opt, int64_t n, int codes) {
    return alloc_for_placing(&rec->so_codes, codes * n) && alloc_for_placing(&rec->so_w0, 3 * n) &&
           alloc_for_placing(&rec->so_w1, 3 * n) && alloc_for_placing(&rec->so_w2, n) &&
           alloc_for_placing(&rec->so_w3, n) && alloc_for_placing(&rec->so_w4, n) &&
           alloc_for_placing(&rec->so_ssr1, n) && alloc_for_placing(&rec->so_ssr2, n) &&
           (!opt || alloc_for_placing(&opt->so_extra, 9 * n));
}

// Zeroes items first..last (0-based) of an array of width entries per item; nothing for a null array.
template <class T>
void zero(T* a, int64_t width, int64_t first, int64_t last) {
    if (a) std::memset(a + width * first, 0, sizeof(T) * static_cast<size_t>(width * (last - first + 1)));
}

// n four-byte words from src into dst past the caches (streaming stores): for the companion values, the widest
// run of a record and one that no later pass of the read looks at, which a plain store would first read in line
// by line only to overwrite it. (Streamed, the narrow runs of the other arrays took longer: too many lines open
// at once.) place_records makes them visible when a piece ends.
inline void stream_words(float* dst, const unsigned char* src, int n) {
#if defined(__SSE2__)
    int* d = reinterpret_cast<int*>(dst);
    for (int k = 0; k < n; ++k) _mm_stream_si32(d + k, le_i32(src + 4 * k));
#else
    std::memcpy(dst, src, 4 * static_cast<size_t>(n));
#endif
}

#if defined(__SSE2__)
// col[k]: word k of the four words at byte at of the four records from rec (record t at rec + t * z)
inline void columns4(const unsigned char* rec, std::ptrdiff_t z, size_t at, __m128i col[4]) {
    auto row = [&](int t) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + t * z + at)); };
    const __m128i r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);  // words 0 1 of each two
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);  // words 2 3
    col[0] = _mm_unpacklo_epi64(t0, t1);
    col[1] = _mm_unpackhi_epi64(t0, t1);
    col[2] = _mm_unpacklo_epi64(t2, t3);
    col[3] = _mm_unpackhi_epi64(t2, t3);
}

// The SSE form of the layout-2 solids' block (the slots j .. j + 15, that of slot j + t at rec + t * z; the
// numbers checked, else false and nothing stored): the single words of four records at a time from three loads
// of four words a record turned into columns in registers (number, code, the first stress value from words 0-3,
// w4 from 14-17, w2 and w3 from 19-22), every array's share stored in whole lines through the caches (with nine
// streams open at once, stores past the caches took half as long again on one thread as plain ones; the triples
// and companion words of the shared helpers still go past them), the ratios derived four at a time.
bool place_solids16_v2_sse(const unsigned char* rec, int64_t j, std::ptrdiff_t z, int32_t* codes, float* w0,
                           float* w1, float* w2, float* w3, float* w4, float* extra, float* ssr1, float* ssr2,
                           const float* critical, const float* yield) {
    __m128i code[4], v0[4];
    __m128i same = _mm_set1_epi32(-1);
    for (int g = 0; g < 4; ++g) {
        __m128i c[4];
        columns4(rec + 4 * g * z, z, 0, c);
        const __m128i want = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(j + 1 + 4 * g)), _mm_setr_epi32(0, 1, 2, 3));
        same = _mm_and_si128(same, _mm_cmpeq_epi32(c[0], want));
        code[g] = c[1];
        v0[g] = c[2];
    }
    if (_mm_movemask_epi8(same) != 0xFFFF) return false;
    __m128i* const line_codes = reinterpret_cast<__m128i*>(codes + j);
    for (int g = 0; g < 4; ++g) _mm_store_si128(line_codes + g, code[g]);
    for (int g = 0; g < 4; ++g) {
        const __m128i m1 = _mm_cmpeq_epi32(code[g], _mm_set1_epi32(1));
        _mm_store_ps(ssr1 + j + 4 * g, ratio4(_mm_castsi128_ps(v0[g]), _mm_loadu_ps(critical + j + 4 * g), _mm_castsi128_ps(m1)));
    }
    __m128i v2[4];
    for (int g = 0; g < 4; ++g) {
        __m128i c[4];
        columns4(rec + 4 * g * z, z, 76, c);
        v2[g] = c[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(w3 + j) + g, c[3]);
    }
    for (int g = 0; g < 4; ++g) _mm_store_si128(reinterpret_cast<__m128i*>(w2 + j) + g, v2[g]);
    for (int g = 0; g < 4; ++g) {
        const __m128i m2 = _mm_or_si128(_mm_cmpeq_epi32(code[g], _mm_set1_epi32(2)), _mm_cmpeq_epi32(code[g], _mm_set1_epi32(3)));
        _mm_store_ps(ssr2 + j + 4 * g, ratio4(_mm_castsi128_ps(v2[g]), _mm_loadu_ps(yield + j + 4 * g), _mm_castsi128_ps(m2)));
    }
    for (int g = 0; g < 4; ++g) {
        __m128i c[4];
        columns4(rec + 4 * g * z, z, 56, c);
        _mm_store_si128(reinterpret_cast<__m128i*>(w4 + j) + g, c[3]);
    }
    stream_triples16(w0 + 3 * j, rec + 8, z);
    stream_triples16(w1 + 3 * j, rec + 56, z);
    if (extra) stream_nines16(extra + 9 * j, rec + 20, z);
    return true;
}
#endif

#if defined(__x86_64__)
// The wide form (AVX-512) of the layout-2 solids' block below: the 16 records of 92 bytes of the slots
// j .. j + 15, that of slot j + t at rec + t * stride, their numbers checked (j + 1 .. j + 16: else false and
// nothing stored), every array's share stored in whole lines past the caches and the ratios derived 16 at a time.
// Each record is loaded whole (words 0-15 and 7-22: number, code, w0 2-4, extra 5-13, w1 14-16, w4 17, w2 21,
// w3 22) and its words put in place by two-register permutes: moves only, every bit kept; the ratios are
// ratio4()'s operations on 16 lanes.
struct SolidsV2 {
    int32_t* codes;
    float *w0, *w1, *w2, *w3, *w4, *extra, *ssr1, *ssr2;
    const float *critical, *yield;
};

// The 144 companion words of 16 records, 16 to a line: line k's from records a .. a + n - 1 (two or three), the
// first two's by one permute (i1), the third's, where there is one, by a second (i2).
struct ExtraLine {
    int a, n;
    alignas(64) int32_t i1[16];
    alignas(64) int32_t i2[16];
};
struct ExtraPlan {
    ExtraLine line[9];
};
constexpr ExtraPlan extra_plan() {
    ExtraPlan p{};
    for (int k = 0; k < 9; ++k) {
        ExtraLine& L = p.line[k];
        L.a = 16 * k / 9;
        L.n = (16 * k + 15) / 9 - L.a + 1;
        for (int l = 0; l < 16; ++l) {
            const int e = 16 * k + l, t = e / 9 - L.a, w = e % 9;  // record a + t, companion word w (lane w)
            L.i1[l] = t == 0 ? w : t == 1 ? 16 + w : 0;
            L.i2[l] = t == 2 ? 16 + w : l;
        }
    }
    return p;
}
constexpr ExtraPlan kExtraPlan = extra_plan();

// the upper eight lanes of v
__attribute__((target("avx512f"))) inline __m256 upper(__m512 v) {
    return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
}

__attribute__((target("avx512f"))) inline __m512 ratio16(__m512 value, __m512 strength, __mmask16 marked) {
    const __m512d h = _mm512_set1_pd(100.0);
    const __m512d lo = _mm512_div_pd(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(value)), h),
                                     _mm512_cvtps_pd(_mm512_castps512_ps256(strength)));
    const __m512d hi = _mm512_div_pd(_mm512_mul_pd(_mm512_cvtps_pd(upper(value)), h), _mm512_cvtps_pd(upper(strength)));
    const __m512 f = _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(_mm512_cvtpd_ps(lo))),
                                                         _mm256_castps_pd(_mm512_cvtpd_ps(hi)), 1));
    const __m512 zero = _mm512_setzero_ps();
    const __m512 of_value = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(f, zero, _CMP_GT_OQ), f);
    const __m512 pick = _mm512_mask_mov_ps(of_value, marked, _mm512_set1_ps(100.0f));
    return _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(strength, zero, _CMP_GT_OQ), pick);
}

// the lanes idx (16 + k: lane k of b) of a and b
__attribute__((target("avx512f"))) inline __m512i perm(__m512i a, const int32_t* idx, __m512i b) {
    return _mm512_permutex2var_epi32(a, _mm512_load_si512(idx), b);
}
__attribute__((target("avx512f"))) inline void put(void* dst, __m512i v) {
    _mm512_stream_si512(static_cast<__m512i*>(dst), v);
}

__attribute__((target("avx512f"))) bool place_solids16_v2_wide(const unsigned char* rec, int64_t j, std::ptrdiff_t z,
                                                               const SolidsV2& o) {
    // per record: w0 in lanes 0-2, w1 3-5, code 6, w4 7, w2 8, w3 9, number 10 (16 + k: word 7 + k)
    alignas(64) static constexpr int32_t kOne[16] = {2, 3, 4, 23, 24, 25, 1, 26, 30, 31, 0, 0, 0, 0, 0, 0};
    // per pair a, b: w0 a, w0 b, w1 a, w1 b / code a b, w4 a b, w2 a b, w3 a b, number a b
    alignas(64) static constexpr int32_t kPairW[16] = {0, 1, 2, 16, 17, 18, 3, 4, 5, 19, 20, 21, 0, 0, 0, 0};
    alignas(64) static constexpr int32_t kPairC[16] = {6, 22, 7, 23, 8, 24, 9, 25, 10, 26, 0, 0, 0, 0, 0, 0};
    // per four records: w0 (12 words), w1 (12), code w4 w2 w3 (4 each), numbers (4)
    alignas(64) static constexpr int32_t kQuadW0[16] = {0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 0, 0, 0, 0};
    alignas(64) static constexpr int32_t kQuadW1[16] = {6, 7, 8, 9, 10, 11, 22, 23, 24, 25, 26, 27, 0, 0, 0, 0};
    alignas(64) static constexpr int32_t kQuadC[16] = {0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23};
    alignas(64) static constexpr int32_t kQuadN[16] = {8, 9, 24, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    __m512i w0q[4], w1q[4], cq[4], nq[4];
    for (int q = 0; q < 4; ++q) {
        __m512i pw[2], pc[2];
        for (int h = 0; h < 2; ++h) {
            __m512i one[2];
            for (int u = 0; u < 2; ++u) {
                const unsigned char* r = rec + (4 * q + 2 * h + u) * z;
                one[u] = perm(_mm512_loadu_si512(r), kOne, _mm512_loadu_si512(r + 28));
            }
            pw[h] = perm(one[0], kPairW, one[1]);
            pc[h] = perm(one[0], kPairC, one[1]);
        }
        w0q[q] = perm(pw[0], kQuadW0, pw[1]);
        w1q[q] = perm(pw[0], kQuadW1, pw[1]);
        cq[q] = perm(pc[0], kQuadC, pc[1]);
        nq[q] = perm(pc[0], kQuadN, pc[1]);
    }
    alignas(64) static constexpr int32_t kLow4[16] = {0, 1, 2, 3, 16, 17, 18, 19, 0, 0, 0, 0, 0, 0, 0, 0};
    alignas(64) static constexpr int32_t kLow8[16] = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
    const __m512i numbers = perm(perm(nq[0], kLow4, nq[1]), kLow8, perm(nq[2], kLow4, nq[3]));
    const __m512i want = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(j + 1)),
                                          _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    if (_mm512_cmpneq_epi32_mask(numbers, want) != 0) return false;
    // the triples: 48 words from four fours
    alignas(64) static constexpr int32_t kTri0[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19};
    alignas(64) static constexpr int32_t kTri1[16] = {4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23};
    alignas(64) static constexpr int32_t kTri2[16] = {8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    __m512i w0l[3], w1l[3];
    w0l[0] = perm(w0q[0], kTri0, w0q[1]);
    w0l[1] = perm(w0q[1], kTri1, w0q[2]);
    w0l[2] = perm(w0q[2], kTri2, w0q[3]);
    w1l[0] = perm(w1q[0], kTri0, w1q[1]);
    w1l[1] = perm(w1q[1], kTri1, w1q[2]);
    w1l[2] = perm(w1q[2], kTri2, w1q[3]);
    // the singles: code w4 (e) and w2 w3 (f) of eight, then each of 16
    alignas(64) static constexpr int32_t kHalfE[16] = {0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23};
    alignas(64) static constexpr int32_t kHalfF[16] = {8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31};
    alignas(64) static constexpr int32_t kHigh8[16] = {8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31};
    const __m512i e0 = perm(cq[0], kHalfE, cq[1]), e1 = perm(cq[2], kHalfE, cq[3]);
    const __m512i f0 = perm(cq[0], kHalfF, cq[1]), f1 = perm(cq[2], kHalfF, cq[3]);
    const __m512i code = perm(e0, kLow8, e1), w4 = perm(e0, kHigh8, e1);
    const __m512i w2 = perm(f0, kLow8, f1), w3 = perm(f0, kHigh8, f1);
    // the first stress value of each: every third word of the w0 lines
    alignas(64) static constexpr int32_t kThird01[16] = {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0};
    alignas(64) static constexpr int32_t kThird2[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29};
    const __m512i v0 = perm(perm(w0l[0], kThird01, w0l[1]), kThird2, w0l[2]);
    put(o.codes + j, code);
    for (int k = 0; k < 3; ++k) put(o.w0 + 3 * j + 16 * k, w0l[k]);
    for (int k = 0; k < 3; ++k) put(o.w1 + 3 * j + 16 * k, w1l[k]);
    put(o.w2 + j, w2);
    put(o.w3 + j, w3);
    put(o.w4 + j, w4);
    if (o.extra) {
        for (int k = 0; k < 9; ++k) {
            const ExtraLine& L = kExtraPlan.line[k];
            const unsigned char* r = rec + L.a * z + 20;  // words 5-20 of record a
            __m512i v = perm(_mm512_loadu_si512(r), L.i1, _mm512_loadu_si512(r + z));
            if (L.n == 3) v = perm(v, L.i2, _mm512_loadu_si512(r + 2 * z));
            put(o.extra + 9 * j + 16 * k, v);
        }
    }
    const __mmask16 m1 = _mm512_cmpeq_epi32_mask(code, _mm512_set1_epi32(1));
    const __mmask16 m2 = static_cast<__mmask16>(_mm512_cmpeq_epi32_mask(code, _mm512_set1_epi32(2)) |
                                                _mm512_cmpeq_epi32_mask(code, _mm512_set1_epi32(3)));
    _mm512_stream_ps(o.ssr1 + j, ratio16(_mm512_castsi512_ps(v0), _mm512_loadu_ps(o.critical + j), m1));
    _mm512_stream_ps(o.ssr2 + j, ratio16(_mm512_castsi512_ps(w2), _mm512_loadu_ps(o.yield + j), m2));
    return true;
}

// The AVX2 form of the same block: each record's first eight words and its last eight loaded whole, eight records
// at a time, and turned into columns (number, code, the first stress value; w4, w2, w3) by an 8 x 8 transpose in
// registers (moves only, every bit kept; a gather of each word took longer than the whole transpose), every
// array's share stored in whole lines through the caches (two stores a line), the triples and the companion words
// put together as the SSE form does, the ratios derived eight at a time by ratio4()'s operations.
__attribute__((target("avx2"))) inline __m256 ratio8(__m256 value, __m256 strength, __m256 marked) {
    const __m256d h = _mm256_set1_pd(100.0);
    const __m256d lo = _mm256_div_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(value)), h),
                                     _mm256_cvtps_pd(_mm256_castps256_ps128(strength)));
    const __m256d hi = _mm256_div_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(value, 1)), h),
                                     _mm256_cvtps_pd(_mm256_extractf128_ps(strength, 1)));
    const __m256 f = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 of_value = _mm256_and_ps(_mm256_cmp_ps(f, zero, _CMP_GT_OQ), f);
    const __m256 pick = _mm256_or_ps(_mm256_and_ps(marked, _mm256_set1_ps(100.0f)), _mm256_andnot_ps(marked, of_value));
    return _mm256_and_ps(_mm256_cmp_ps(strength, zero, _CMP_GT_OQ), pick);
}

// col[k]: word k of the eight words at byte at of the eight records from rec (record t at rec + t * z)
__attribute__((target("avx2"))) inline void columns8(const unsigned char* rec, std::ptrdiff_t z, size_t at,
                                                     __m256i col[8]) {
    __m256i a[4], b[4];
    for (int k = 0; k < 4; ++k) {
        const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rec + 2 * k * z + at));
        const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rec + (2 * k + 1) * z + at));
        a[k] = _mm256_unpacklo_epi32(r0, r1);  // words 0 1 | 4 5 of the two
        b[k] = _mm256_unpackhi_epi32(r0, r1);  // words 2 3 | 6 7
    }
    // per half: words w | w + 4 of records 0-3 (c[2w]) and 4-7 (c[2w + 1])
    const __m256i c[8] = {_mm256_unpacklo_epi64(a[0], a[1]), _mm256_unpacklo_epi64(a[2], a[3]),
                          _mm256_unpackhi_epi64(a[0], a[1]), _mm256_unpackhi_epi64(a[2], a[3]),
                          _mm256_unpacklo_epi64(b[0], b[1]), _mm256_unpacklo_epi64(b[2], b[3]),
                          _mm256_unpackhi_epi64(b[0], b[1]), _mm256_unpackhi_epi64(b[2], b[3])};
    for (int w = 0; w < 4; ++w) {
        col[w] = _mm256_permute2x128_si256(c[2 * w], c[2 * w + 1], 0x20);
        col[w + 4] = _mm256_permute2x128_si256(c[2 * w], c[2 * w + 1], 0x31);
    }
}

// The triples (w0 or w1) and the companion words of 16 records as stream_triples16 and stream_nines16 put them
// together, stored a whole 32-byte half line at a time through the caches (as the AVX2 block's other arrays).
__attribute__((target("avx2"))) inline void store_triples16_avx2(float* dst, const unsigned char* rec, std::ptrdiff_t z) {
    __m128 v[12];
    triples16(rec, z, [&v](int k, __m128 x) { v[k] = x; });
    for (int k = 0; k < 6; ++k)
        _mm256_store_ps(dst + 8 * k, _mm256_insertf128_ps(_mm256_castps128_ps256(v[2 * k]), v[2 * k + 1], 1));
}
__attribute__((target("avx2"))) inline void store_nines16_avx2(float* dst, const unsigned char* rec, std::ptrdiff_t z) {
    // two fours of records (18 quarters, nine halves) at a time
    for (int g = 0; g < 4; g += 2) {
        __m128 v[18];
        nines16(rec, z, g, g + 1, [&v, g](int k, __m128 x) { v[k - 9 * g] = x; });
        float* d = dst + 36 * g;
        for (int k = 0; k < 9; ++k)
            _mm256_store_ps(d + 8 * k, _mm256_insertf128_ps(_mm256_castps128_ps256(v[2 * k]), v[2 * k + 1], 1));
    }
}

__attribute__((target("avx2"))) bool place_solids16_v2_avx2(const unsigned char* rec, int64_t j, std::ptrdiff_t z,
                                                             const SolidsV2& o) {
    // words 0-7 (number, code, first stress value) and 15-22 (w4 17, w2 21, w3 22) of each half's records
    __m256i number[2], code[2], v0[2], w4[2], w2[2], w3[2];
    for (int h = 0; h < 2; ++h) {
        __m256i c[8];
        columns8(rec + 8 * h * z, z, 0, c);
        number[h] = c[0];
        code[h] = c[1];
        v0[h] = c[2];
        columns8(rec + 8 * h * z, z, 60, c);
        w4[h] = c[2];
        w2[h] = c[6];
        w3[h] = c[7];
    }
    const __m256i first = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(j + 1)),
                                           _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(number[0], first),
                                          _mm256_cmpeq_epi32(number[1], _mm256_add_epi32(first, _mm256_set1_epi32(8))));
    if (_mm256_movemask_epi8(same) != -1) return false;
    // the arrays held in locals: the stores below cannot change them
    int32_t* const codes = o.codes;
    float *const ow2 = o.w2, *const ow3 = o.w3, *const ow4 = o.w4, *const ssr1 = o.ssr1, *const ssr2 = o.ssr2;
    const float *const critical = o.critical + j, *const yield = o.yield + j;
    // each line's two halves stored one after the other, so that no line stays open while others are written
#define KZ_LINE(p) reinterpret_cast<__m256i*>(p)
    for (int h = 0; h < 2; ++h) _mm256_store_si256(KZ_LINE(codes + j) + h, code[h]);
    for (int h = 0; h < 2; ++h) _mm256_store_si256(KZ_LINE(ow2 + j) + h, w2[h]);
    for (int h = 0; h < 2; ++h) _mm256_store_si256(KZ_LINE(ow3 + j) + h, w3[h]);
    for (int h = 0; h < 2; ++h) _mm256_store_si256(KZ_LINE(ow4 + j) + h, w4[h]);
    __m256 m2[2];
    for (int h = 0; h < 2; ++h) {
        const __m256 m1 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(code[h], _mm256_set1_epi32(1)));
        m2[h] = _mm256_castsi256_ps(_mm256_or_si256(_mm256_cmpeq_epi32(code[h], _mm256_set1_epi32(2)),
                                                    _mm256_cmpeq_epi32(code[h], _mm256_set1_epi32(3))));
        _mm256_store_ps(ssr1 + j + 8 * h, ratio8(_mm256_castsi256_ps(v0[h]), _mm256_loadu_ps(critical + 8 * h), m1));
    }
    for (int h = 0; h < 2; ++h)
        _mm256_store_ps(ssr2 + j + 8 * h,
                         ratio8(_mm256_castsi256_ps(w2[h]), _mm256_loadu_ps(yield + 8 * h), m2[h]));
    store_triples16_avx2(o.w0 + 3 * j, rec + 8, z);
    store_triples16_avx2(o.w1 + 3 * j, rec + 56, z);
    if (o.extra) store_nines16_avx2(o.extra + 9 * j, rec + 20, z);
    return true;
}
#undef KZ_LINE
#endif

// The element number leading every record.
constexpr auto element = [](const unsigned char* p) -> int64_t { return le_i32(p); };

// strengths: shell critical, shell yield, solid critical, solid yield
int read_step(BinReader& r, int version, int32_t step, const float* const st[4], int32_t pns, int32_t pnsh,
              PRJform_bstr* rec, PRJform_bstropt* opt) {
    int32_t lead[2];
    if (step < 0 || !read_file_header(r, version, rec->items, lead)) return -1;
    rec->version = version - 1;
    Step s;
    for (int32_t k = 0;; ++k) {
        if (!read_step_header(r, version, rec->items, s) || s.size < 0) return -1;
        if (k == step) break;
        if (!step_complete(r, s.size) || !r.skip(static_cast<uint64_t>(s.size))) return -1;
    }
    if (version == 1)
        for (int i = 0; i < 9; ++i)
            if (rec->items[i] != 1) return -1;  // steps are read in the full form only
    rec->head[0] = s.head[0];
    rec->head[1] = s.head[1];
    rec->nshell = s.nshell;
    if (static_cast<int64_t>(s.nsolid1) + s.nrubb > INT32_MAX) return -1;
    rec->nsolid = s.nsolid1 + s.nrubb;
    rec->nrubb = s.nrubb;
    if (version == 1 ? rec->nsolid < 1 : rec->nsolid == 0) return -1;
    if (!step_complete(r, s.size)) return -1;
    const int64_t nsh = s.nshell, nso = rec->nsolid;
    bool ok = true;
    if (nsh > 0) {
        const int codes = version == 1 ? 6 : 3;
        ok = nsh == pnsh && alloc_shells(rec, opt, nsh, codes);
        const size_t size = version == 1 ? 136 : 124;
        ok = ok && place_records(r, nsh, size, nsh, element, [&](const unsigned char* p) {
                 const int64_t i = le_i32(p) - 1;
                 // layers in record order: C, B, A (layout 1) or 3, 2, 1 (layout 2); stored A/1 first
                 for (int l = 0; l < 3; ++l) {
                     const unsigned char* L;
                     int32_t c1 = 0, c2 = 0;
                     if (version == 1) {
                         L = p + 4 + (2 - l) * 44;
                         c1 = le_i32(L);
                         c2 = le_i32(L + 4);
                         L += 8;
                         rec->sh_codes[6 * i + 2 * l] = c1;
                         rec->sh_codes[6 * i + 2 * l + 1] = c2;
                     } else {
                         L = p + 4 + (2 - l) * 40;
                         c1 = le_i32(L);
                         L += 4;
                         rec->sh_codes[3 * i + l] = c1;
                     }
                     auto v = [&](int k) { return le_f32(L + 4 * k); };
                     float* w0 = rec->sh_w0 + 6 * i + 2 * l;
                     float* w1 = rec->sh_w1 + 6 * i + 2 * l;
                     const int64_t j = 3 * i + l;
                     float extra0, extra1;
                     bool mark1, mark2;
                     if (version == 1) {
                         w0[0] = v(0);
                         w0[1] = v(1);
                         w1[0] = v(2);
                         w1[1] = v(3);
                         rec->sh_w2[j] = v(4);
                         rec->sh_w3[j] = v(5);
                         rec->sh_w4[j] = v(6);
                         extra0 = v(7);
                         extra1 = v(8);
                         mark1 = c2 == 1 || c2 == 11;
                         mark2 = c1 > 0;
                     } else {
                         w0[0] = v(0);
                         w0[1] = v(1);
                         w1[0] = v(3);
                         w1[1] = v(4);
                         rec->sh_w2[j] = v(7);
                         rec->sh_w3[j] = v(8);
                         rec->sh_w4[j] = v(5);
                         extra0 = v(2);
                         extra1 = v(2) * kPi;
                         mark1 = c1 == 1;
                         mark2 = c1 == 2 || c1 == 3;
                     }
                     if (opt) {
                         opt->sh_extra[6 * i + 2 * l] = extra0;
                         opt->sh_extra[6 * i + 2 * l + 1] = extra1;
                     }
                     rec->sh_ssr1[j] = ratio(v(0), st[0][i], mark1);
                     rec->sh_ssr2[j] = ratio(rec->sh_w2[j], st[1][i], mark2);
                 }
             }, [&](int64_t first, int64_t last) {
                 const int64_t a = first - 1, b = last - 1;
                 zero(rec->sh_codes, codes, a, b);
                 for (float* f : {rec->sh_w0, rec->sh_w1, opt ? opt->sh_extra : nullptr}) zero(f, 6, a, b);
                 for (float* f : {rec->sh_w2, rec->sh_w3, rec->sh_w4, rec->sh_ssr1, rec->sh_ssr2}) zero(f, 3, a, b);
             });
    }
    ok = ok && nso == pns && alloc_solids(rec, opt, nso, version == 1 ? 2 : 1);
    if (!ok) {
        KZforms_free_bstr(rec);
        KZforms_free_bstropt(opt);
        return -1;
    }
    int32_t* codes = rec->so_codes;
    float *w0 = rec->so_w0, *w1 = rec->so_w1, *w2 = rec->so_w2, *w3 = rec->so_w3, *w4 = rec->so_w4;
    float *ssr1 = rec->so_ssr1, *ssr2 = rec->so_ssr2, *extra = opt ? opt->so_extra : nullptr;
    const float *critical = st[2], *yield = st[3];
    // clears the solids of numbers first..last from base on
    auto clear_from = [=](int64_t base) {
        return [=](int64_t first, int64_t last) {
            const int64_t a = base + first - 1, b = base + last - 1;
            zero(codes, version == 1 ? 2 : 1, a, b);
            zero(w0, 3, a, b);
            zero(w1, 3, a, b);
            zero(extra, 9, a, b);
            for (float* f : {w2, w3, w4, ssr1, ssr2}) zero(f, 1, a, b);
        };
    };
    // the ratios of the solids of numbers first..last from base on, once their records are placed
    auto ratios_from = [=](int64_t base) {
        return [=](int64_t first, int64_t last) {
            solid_ratios(version, codes, w0, w2, critical, yield, ssr1, ssr2, base + first - 1, base + last - 1);
        };
    };
    // Where a run of solids comes in order (either way), their slots are known before they are placed: every
    // array's share of 16 of them is gathered in whole lines and stored past the caches (none read in first only
    // to be overwritten), their ratios derived from the gathered lines. Those before the first multiple of 16 and
    // after the last block are placed one by one and their ratios derived from the placed values. Layout 1 and 2
    // differ in the records' offsets (at: record bytes) only.
    struct At {
        size_t size, codes, w0, w1, w2, w3, w4, extra;
    };
    const bool wide = isa_has(Isa::avx512), avx2 = isa_has(Isa::avx2);
    const bool lines = on_line(codes) && on_line(w0) && on_line(w1) && on_line(w2) && on_line(w3) && on_line(w4) &&
                       on_line(ssr1) && on_line(ssr2) && (!extra || on_line(extra));
    auto runs = [=](const At at, auto place) {
        return [=](const unsigned char* p, int64_t n, int64_t first, int dir) {
            return place_in_lines(
                p, n, first - 1, dir, at.size, lines, element,
                [=](const unsigned char* q, int64_t m, int64_t j) {
                    for (int64_t k = 0; k < m; ++k) place(q + static_cast<size_t>(k) * at.size);
                    solid_ratios(version, codes, w0, w2, critical, yield, ssr1, ssr2, j, j + m - 1);
                },
                [=](const unsigned char* q, int64_t j, std::ptrdiff_t z) {
                    // the records four blocks on asked for now, a line at a time, as read once: the placing waits on
                    // their loads otherwise (the mapped file's lines come from memory, the stores go past the caches)
                    const unsigned char* on = q + 64 * z;
                    for (std::ptrdiff_t b = 0; b < 16 * static_cast<std::ptrdiff_t>(at.size); b += 64)
                        __builtin_prefetch(z > 0 ? on + b : on + 15 * z + b, 0, 0);
#if defined(__x86_64__)
                    if (wide && version == 2)
                        return place_solids16_v2_wide(
                            q, j, z, SolidsV2{codes, w0, w1, w2, w3, w4, extra, ssr1, ssr2, critical, yield});
                    if (avx2 && version == 2)
                        return place_solids16_v2_avx2(
                            q, j, z, SolidsV2{codes, w0, w1, w2, w3, w4, extra, ssr1, ssr2, critical, yield});
#endif
#if defined(__SSE2__)
                    if (version == 2)
                        return place_solids16_v2_sse(q, j, z, codes, w0, w1, w2, w3, w4, extra, ssr1, ssr2, critical,
                                                     yield);
#endif
                    bool in_place = true;
                    for (int t = 0; t < 16; ++t) in_place &= element(q + t * z) == j + 1 + t;  // no branch inside
                    if (!in_place) return false;
#if defined(__SSE2__)
                    if (version == 1)
                        stream_pairs16(codes + 2 * j, q + at.codes, z);
                    else
                        stream_singles16(codes + j, q + at.codes, z);
                    stream_triples16(w0 + 3 * j, q + at.w0, z);
                    stream_triples16(w1 + 3 * j, q + at.w1, z);
                    stream_singles16(w2 + j, q + at.w2, z);
                    stream_singles16(w3 + j, q + at.w3, z);
                    stream_singles16(w4 + j, q + at.w4, z);
                    if (extra) stream_nines16(extra + 9 * j, q + at.extra, z);
                    for (int g = 0; g < 4; ++g) {
                        const __m128 v0 = _mm_castsi128_ps(words4(q + at.w0, z, g));
                        const __m128 v2 = _mm_castsi128_ps(words4(q + at.w2, z, g));
                        const __m128i k1 = words4(q + at.codes, z, g);
                        __m128i m1, m2;
                        if (version == 1) {
                            const __m128i k2 = words4(q + at.codes + 4, z, g);
                            m1 = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(k2, _mm_set1_epi32(1)),
                                                           _mm_cmpeq_epi32(k2, _mm_set1_epi32(11))),
                                              _mm_cmpeq_epi32(k2, _mm_set1_epi32(111)));
                            m2 = _mm_cmpgt_epi32(k1, _mm_setzero_si128());
                        } else {
                            m1 = _mm_cmpeq_epi32(k1, _mm_set1_epi32(1));
                            m2 = _mm_or_si128(_mm_cmpeq_epi32(k1, _mm_set1_epi32(2)),
                                              _mm_cmpeq_epi32(k1, _mm_set1_epi32(3)));
                        }
                        const int64_t i = j + 4 * g;
                        _mm_store_ps(ssr1 + i, ratio4(v0, _mm_loadu_ps(critical + i), _mm_castsi128_ps(m1)));
                        _mm_store_ps(ssr2 + i, ratio4(v2, _mm_loadu_ps(yield + i), _mm_castsi128_ps(m2)));
                    }
#else
                    alignas(64) int32_t c[32];
                    alignas(64) float v0[48], v2[16], r1[16], r2[16];
                    const int nc = version == 1 ? 2 : 1;
                    if (nc == 2)
                        gather16<2>(reinterpret_cast<unsigned char*>(c), q, z, at.codes);
                    else
                        gather16<1>(reinterpret_cast<unsigned char*>(c), q, z, at.codes);
                    gather16<3>(reinterpret_cast<unsigned char*>(v0), q, z, at.w0);
                    gather16<1>(reinterpret_cast<unsigned char*>(v2), q, z, at.w2);
                    solid_ratios(version, c, v0, v2, critical + j, yield + j, r1, r2, 0, 15);
                    stream_lines(codes + nc * j, c, static_cast<size_t>(nc));
                    stream_lines(w0 + 3 * j, v0, 3);
                    stream_lines(w2 + j, v2, 1);
                    stream_lines(ssr1 + j, r1, 1);
                    stream_lines(ssr2 + j, r2, 1);
                    stream_field16<3>(w1 + 3 * j, q, z, at.w1);
                    stream_field16<1>(w3 + j, q, z, at.w3);
                    stream_field16<1>(w4 + j, q, z, at.w4);
                    if (extra) stream_field16<9>(extra + 9 * j, q, z, at.extra);
#endif
                    return true;
                });
        };
    };
    if (version == 1) {
        // number, two codes, 18 values: w0 0-2, w1 3-5, w2-w4 6-8, extra 9-17
        const auto place = [=](const unsigned char* p) {
            const int64_t i = le_i32(p) - 1;
            const int32_t k1 = le_i32(p + 4), k2 = le_i32(p + 8);
            const unsigned char* S = p + 12;
            std::memcpy(w0 + 3 * i, S, 12);
            std::memcpy(w1 + 3 * i, S + 12, 12);
            if (extra) stream_words(extra + 9 * i, S + 36, 9);
            codes[2 * i] = k1;
            codes[2 * i + 1] = k2;
            w2[i] = le_f32(S + 24);
            w3[i] = le_f32(S + 28);
            w4[i] = le_f32(S + 32);
        };
        ok = place_records(r, nso, 84, nso, element, place, clear_from(0), ratios_from(0),
                           runs(At{84, 4, 12, 24, 36, 40, 44, 48}, place));
    } else {
        // number, code, 21 values: w0 0-2, extra 3-11, w1 12-14, w4 15, w2 19, w3 20
        const int64_t n1 = s.nsolid1, nr = s.nrubb;
        const auto place = [=](const unsigned char* p) {
            const int64_t i = le_i32(p) - 1;
            const int32_t k1 = le_i32(p + 4);
            const unsigned char* S = p + 8;
            std::memcpy(w0 + 3 * i, S, 12);
            std::memcpy(w1 + 3 * i, S + 48, 12);
            if (extra) stream_words(extra + 9 * i, S + 12, 9);
            codes[i] = k1;
            w2[i] = le_f32(S + 76);
            w3[i] = le_f32(S + 80);
            w4[i] = le_f32(S + 60);
        };
        ok = place_records(r, n1, 92, n1, element, place, clear_from(0), ratios_from(0),
                           runs(At{92, 4, 8, 56, 84, 88, 68, 20}, place));
        // rubber: number, 16 values (w0, extra, w1, w4 as above); no code, strains or ratios
        ok = ok && place_records(r, nr, 68, nr, element, [=](const unsigned char* p) {
                 const int64_t i = n1 + le_i32(p) - 1;
                 const unsigned char* S = p + 4;
                 std::memcpy(w0 + 3 * i, S, 12);
                 std::memcpy(w1 + 3 * i, S + 48, 12);
                 if (extra) std::memcpy(extra + 9 * i, S + 12, 36);
                 w4[i] = le_f32(S + 60);
                 codes[i] = 0;
                 w2[i] = w3[i] = ssr1[i] = ssr2[i] = 0.0f;
             }, clear_from(n1));
    }
    if (!ok) {
        KZforms_free_bstr(rec);
        KZforms_free_bstropt(opt);
        return -1;
    }
    return 1;
}

void reset(PRJform_bstr* rec) {
    std::memset(rec, 0, sizeof(*rec));
    for (auto& i : rec->items) i = 1;
}

}  // namespace
}  // namespace kz

int KZforms_version_bstr(const char* path, int32_t* out) {
    if (!out) return -1;
    *out = 0;
    kz::BinReader r;
    int rc = 0;
    int32_t v = 0;
    if (!kz::open_layout(r, path, &v, &rc)) return rc;
    *out = v;
    return 1;
}

int KZforms_open_bstr(kz::BinReader& file, const char* path, int32_t* version) {
    int rc = 0;
    int32_t v = 0;
    if (version) *version = 0;
    if (!kz::open_layout(file, path, &v, &rc)) return rc;
    if (version) *version = v;
    return 1;
}

int KZforms_search_bstr_v1(kz::BinReader& file, int32_t* out) { return kz::search(file, 1, out); }
int KZforms_search_bstr_v2(kz::BinReader& file, int32_t* out) { return kz::search(file, 2, out); }

int KZforms_search_bstr(const char* path, int32_t* out) {
    if (!out) return -1;
    *out = 0;
    kz::BinReader r;
    int rc = 0;
    int32_t v = 0;
    if (!kz::open_layout(r, path, &v, &rc)) return rc;
    return v == 1 ? KZforms_search_bstr_v1(r, out) : KZforms_search_bstr_v2(r, out);
}

int KZforms_count_bstr_v1(kz::BinReader& file, int32_t* info, int32_t* nsolid, int32_t* nrubb, int32_t* nshell,
                          int32_t* nsteps, int32_t* stepw0, int32_t* stepw1) {
    return kz::count(file, 1, info, nsolid, nrubb, nshell, nsteps, stepw0, stepw1);
}

int KZforms_count_bstr_v2(kz::BinReader& file, int32_t* nsolid, int32_t* nrubb, int32_t* nshell, int32_t* nsteps,
                          int32_t* stepw0, int32_t* stepw1) {
    return kz::count(file, 2, nullptr, nsolid, nrubb, nshell, nsteps, stepw0, stepw1);
}

int KZforms_count_bstr(const char* path, const char* setpath, int32_t* info, int32_t* nsolid, int32_t* nrubb,
                       int32_t* nshell, int32_t* nsteps, int32_t* stepw0, int32_t* stepw1) {
    if (!info || !nsolid || !nrubb || !nshell || !nsteps || !stepw0 || !stepw1) return -1;
    *nsolid = *nrubb = *nshell = *nsteps = 0;
    info[0] = 1;
    kz::BinReader r;
    int rc = 0;
    int32_t v = 0;
    if (!kz::open_layout(r, path, &v, &rc)) return rc;
    info[0] = v;
    if (v == 1) return KZforms_count_bstr_v1(r, info, nsolid, nrubb, nshell, nsteps, stepw0, stepw1);
    PRJform_set set;
    if (!setpath || KZforms_read_set(setpath, &set) != K_SUCCESS) return -1;
    info[1] = set.solver2[0];
    info[2] = set.solver2[1];
    info[3] = set.solver2[2];
    return KZforms_count_bstr_v2(r, nsolid, nrubb, nshell, nsteps, stepw0, stepw1);
}

int KZforms_read_step_bstr_v1(kz::BinReader& file, int32_t step, const float* const strengths[4], int32_t prop_nsolid,
                              int32_t prop_nshell, PRJform_bstr* rec, PRJform_bstropt* opt) {
    return kz::read_step(file, 1, step, strengths, prop_nsolid, prop_nshell, rec, opt);
}

int KZforms_read_step_bstr_v2(kz::BinReader& file, int32_t step, const float* const strengths[4], int32_t prop_nsolid,
                              int32_t prop_nshell, PRJform_bstr* rec, PRJform_bstropt* opt) {
    return kz::read_step(file, 2, step, strengths, prop_nsolid, prop_nshell, rec, opt);
}

int KZforms_read_step_bstr(const char* path, int32_t step, PRJform_bstr* rec, PRJform_bstropt* opt) {
    if (!rec) return -1;
    kz::reset(rec);
    if (opt) opt->sh_extra = opt->so_extra = nullptr;
    char proppath[KZ_PATH_LEN];
    if (!path || KZfutil_get_filname(path, PROP_NM, proppath) != 1) return -1;
    kz::BinReader r;
    int rc = 0;
    int32_t v = 0;
    if (!kz::open_layout(r, path, &v, &rc)) return rc;
    const auto prop = kz::prop_strengths(proppath);
    if (!prop) return -1;
    const float* const strengths[4] = {prop->sh_critical.data(), prop->sh_yield.data(), prop->so_critical.data(),
                                       prop->so_yield.data()};
    return v == 1 ? KZforms_read_step_bstr_v1(r, step, strengths, prop->nsolid, prop->nshell, rec, opt)
                  : KZforms_read_step_bstr_v2(r, step, strengths, prop->nsolid, prop->nshell, rec, opt);
}

namespace kz {
namespace {
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};
bool stamp_of(const char* path, FileStamp& s) {
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    s = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}
}  // namespace

std::shared_ptr<const PropStrengths> prop_strengths(const char* proppath) {
    static std::mutex mu;
    static std::shared_ptr<const PropStrengths> last;
    static std::string last_path;
    static FileStamp last_stamp;
    FileStamp before, after;
    if (!proppath || !stamp_of(proppath, before)) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mu);
        if (last && last_path == proppath && last_stamp == before) return last;
    }
    auto read = std::make_shared<PropStrengths>();
    if (read_prop_strengths(proppath, *read) != 1) return nullptr;
    // kept only when the file did not change while it was read
    if (stamp_of(proppath, after) && after == before) {
        std::lock_guard<std::mutex> lock(mu);
        last = read;
        last_path = proppath;
        last_stamp = after;
    }
    return read;
}
}  // namespace kz

void KZforms_free_bstr(PRJform_bstr* rec) {
    if (!rec) return;
    Kfree(&rec->sh_codes);
    for (float** a : {&rec->sh_w0, &rec->sh_w1, &rec->sh_w2, &rec->sh_w3, &rec->sh_w4, &rec->sh_ssr1, &rec->sh_ssr2,
                      &rec->so_w0, &rec->so_w1, &rec->so_w2, &rec->so_w3, &rec->so_w4, &rec->so_ssr1, &rec->so_ssr2})
        Kfree(a);
    Kfree(&rec->so_codes);
}

void KZforms_free_bstropt(PRJform_bstropt* opt) {
    if (!opt) return;
    Kfree(&opt->sh_extra);
    Kfree(&opt->so_extra);
}

int KZforms_write_bstr(const char* path, const std::vector<KbstrStepOut>& steps) {
    if (!path) return -1;
    for (const KbstrStepOut& s : steps)
        if (s.sh_values.size() != 9 * s.sh_codes.size() || s.so_values.size() != 21 * s.so_codes.size() ||
            s.rubb_values.size() % 16 != 0)
            return -1;
    kz::AtomicFile f(path);
    if (!f.is_open()) return -1;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "BST8.0");
    for (int k = 0; k < 9; ++k) w.i32(1);  // every item present
    for (const KbstrStepOut& s : steps) {
        const int32_t nshell = static_cast<int32_t>(s.sh_codes.size() / 3);
        const int32_t nsolid = static_cast<int32_t>(s.so_codes.size());
        const int32_t nrubb = static_cast<int32_t>(s.rubb_values.size() / 16);
        w.i32(s.calcstep);
        w.f32(s.time);
        const int32_t counts[4] = {nshell, nsolid, nrubb, 0};
        w.i32s(counts, 4);
        for (int32_t e = 0; e < nshell; ++e) {
            w.i32(e + 1);
            for (int l = 2; l >= 0; --l) {  // the record holds layer 3 first
                w.i32(s.sh_codes[3 * static_cast<size_t>(e) + l]);
                w.f32s(&s.sh_values[27 * static_cast<size_t>(e) + 9 * l], 9);
            }
        }
        for (int32_t e = 0; e < nsolid; ++e) {
            w.i32(e + 1);
            w.i32(s.so_codes[e]);
            w.f32s(&s.so_values[21 * static_cast<size_t>(e)], 21);
        }
        for (int32_t e = 0; e < nrubb; ++e) {
            w.i32(e + 1);
            w.f32s(&s.rubb_values[16 * static_cast<size_t>(e)], 16);
        }
    }
    return w.ok() && f.commit() ? 1 : -1;
}
