/*
 * Reads step-structured displacement files in two layouts through one set of routines steered by a
 * Layout constant, and writes the second layout. A public call opens the file, picks the constant
 * from the magic, and the reader then moves strictly forward: the file's flags once, then for each
 * step a header and a payload whose size follows from flags and counts. There is no step index, so
 * reaching step n means skipping the n payloads before it. The node block is placed by node
 * number, in whole runs where the numbers are consecutive, while the node lists keep file order.
 * The arrays filled in the record belong to the caller until KZforms_free_bdsp.
 */
#include "KZforms_bdsp.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kz {
namespace {

// Everything that differs between the two layouts for the routines below; one flag is for the node
// block, the others for one list each.
struct Layout {
    int version;      // 0 or 1
    int header_skip;  // words skipped before the flags
    int nflags;       // 4 or 5
    int head_words;   // step header words
};
// A layout-1 step header is two head words, nnodes, three list counts and two tail words (8);
// layout 2 has four list counts and no tail (7).
constexpr Layout kV1{0, 2, 4, 8};
constexpr Layout kV2{1, 0, 5, 7};

// Leaves the reader just after the magic. rc tells the failures apart: 0 when the file cannot be
// opened, -1 when the magic cannot be read or is unknown. version counts from 1 here,
// Layout::version from 0.
bool open_layout(BinReader& r, const char* path, int32_t* version, int* rc) {
    *rc = 0;
    if (!r.open(path)) return false;
    char magic[9];
    *rc = -1;
    if (!read_magic(r, "", 0, magic)) return false;
    if (std::memcmp(magic, "BDO6.2", 6) == 0)
        *version = 1;
    else if (std::memcmp(magic, "BDS8.0", 6) == 0)
        *version = 2;
    else
        return false;
    *rc = 1;
    return true;
}

bool read_file_header(BinReader& r, const Layout& L, int32_t flags[5]) {
    return r.skip(4ull * L.header_skip) && r.i32s(flags, static_cast<size_t>(L.nflags));
}

// Step header after its first word; counts = nnodes, nl[0..3]; tail = the two last words of a layout-1
// header (left alone for layout 2).
bool read_step_rest(BinReader& r, const Layout& L, int32_t first, int32_t head[2], int32_t counts[5],
                    int32_t* tail = nullptr) {
    int32_t w[8] = {first, 0, 0, 0, 0, 0, 0, 0};
    if (!r.i32s(w + 1, static_cast<size_t>(L.head_words - 1))) return false;
    head[0] = w[0];
    head[1] = w[1];
    counts[0] = w[2];
    // Layout 1 has no fourth list: its w[6] is a tail word, so counts[4] must be 0 and not that
    // word.
    for (int k = 0; k < 4; ++k) counts[1 + k] = (k < L.nflags - 1) ? w[3 + k] : 0;
    if (tail && L.head_words == 8) {
        tail[0] = w[6];
        tail[1] = w[7];
    }
    return true;
}

// Payload bytes of one step, 16 per entry (a number and three values). A block whose flag is 0
// takes no space whatever its count says: flags 1 1 0 1 1 with counts 100 4 7 0 2 give 106
// entries, 1696 bytes. A negative count in a present block gives -1, which step_complete refuses.
int64_t data_size(const Layout& L, const int32_t flags[5], const int32_t counts[5]) {
    int64_t entries = 0;
    for (int k = 0; k < L.nflags; ++k) {
        if (!flags[k]) continue;
        if (counts[k] < 0) return -1;
        entries += counts[k];
    }
    return 16 * entries;
}

// Counts the complete steps by hopping from header to header. A cut-off last step ends the walk
// uncounted and is no error; only an unreadable file header gives -1.
int search(BinReader& r, const Layout& L, int32_t* out) {
    *out = 0;
    int32_t flags[5] = {1, 1, 1, 1, 1};
    if (!read_file_header(r, L, flags)) return -1;
    int32_t first = 0;
    while (r.remaining() >= 4 && r.i32(first)) {
        int32_t head[2], counts[5];
        if (!read_step_rest(r, L, first, head, counts)) break;
        const int64_t size = data_size(L, flags, counts);
        // step_complete comes first: it rejects the size -1 before the cast would turn it into a
        // huge skip.
        if (!step_complete(r, size) || !r.skip(static_cast<uint64_t>(size))) break;
        ++*out;
    }
    return 1;
}

#if defined(__x86_64__)
// The 16 records of 16 bytes (number, three values) of the slots j .. j + 15, that of slot j + t at
// rec + t * stride (stride 16 or -16, so they lie side by side), as four lines of four records each: their
// numbers checked (j + 1 .. j + 16: else false, nothing stored) and their values stored as 48 words at dst past
// the caches (dst on a line), each 16 of them by one permute of two lines. Moves only: every bit is kept.
// Line k of the values takes lines k and k + 1 in slot order (falling: the file's lines backwards); the lanes of
// the two (16 + lane: the second):
struct DispLanes {
    // Aligned because the rows are fetched with the aligned 64-byte load.
    alignas(64) int32_t idx[3][16];
};
constexpr DispLanes disp_lanes(bool rising) {
    DispLanes d{};
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 16; ++l) {
            const int e = 16 * k + l, t = e / 3, c = e % 3;  // slot j + t, value c
            const int pos = rising ? t : 15 - t;             // the record's place among the 16 in the file
            const int line = rising ? pos / 4 : 3 - pos / 4;  // in slot order
            // Each record is four words, its number first, hence the + 1. For k = 0, l = 3 (slot j
            // + 1, value 0), rising gives record 1, word 5 of the first line; falling gives record
            // 14, the third of the file's last line, word 9.
            d.idx[k][l] = (line == k ? 0 : 16) + 4 * (pos % 4) + 1 + c;
        }
    }
    return d;
}
constexpr DispLanes kDispRising = disp_lanes(true), kDispFalling = disp_lanes(false);

// Compiled for AVX-512 whatever the build's target, so it may run only after isa_has has confirmed
// it.
__attribute__((target("avx512f"), always_inline)) inline bool place_disp16_wide(const unsigned char* rec, int64_t j,
                                                                              std::ptrdiff_t stride, float* dst) {
    const bool rising = stride > 0;
    // The lowest address of the 256 bytes: with a negative stride, rec is the last record in the
    // file.
    const unsigned char* base = rising ? rec : rec + 15 * stride;
    const __m512i z0 = _mm512_loadu_si512(base), z1 = _mm512_loadu_si512(base + 64);
    const __m512i z2 = _mm512_loadu_si512(base + 128), z3 = _mm512_loadu_si512(base + 192);
    // the numbers in file order, checked against the slots' (falling: the last slot's first)
    const __m512i every4 = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    // Each inner permute gathers eight numbers in its low half (the zeros in every4 are filler);
    // the outer one joins the two halves.
    const __m512i n = _mm512_permutex2var_epi32(
        _mm512_permutex2var_epi32(z0, every4, z1),
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23),
        _mm512_permutex2var_epi32(z2, every4, z3));
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const int32_t first = static_cast<int32_t>(j + 1);
    // Falling with j = 32, the file must hold 48, 47, ... 33.
    const __m512i want = rising ? _mm512_add_epi32(_mm512_set1_epi32(first), iota)
                                : _mm512_sub_epi32(_mm512_set1_epi32(first + 15), iota);
    if (_mm512_cmpneq_epi32_mask(n, want) != 0) return false;
    const DispLanes& d = rising ? kDispRising : kDispFalling;
    const __m512i y0 = rising ? z0 : z3, y1 = rising ? z1 : z2, y2 = rising ? z2 : z1, y3 = rising ? z3 : z0;
    __m512i* out = reinterpret_cast<__m512i*>(dst);
    // Streaming stores need dst on a 64-byte boundary. That holds for an aligned array with j a
    // multiple of 16, since 16 slots are 192 bytes.
    _mm512_stream_si512(out, _mm512_permutex2var_epi32(y0, _mm512_load_si512(d.idx[0]), y1));
    _mm512_stream_si512(out + 1, _mm512_permutex2var_epi32(y1, _mm512_load_si512(d.idx[1]), y2));
    _mm512_stream_si512(out + 2, _mm512_permutex2var_epi32(y2, _mm512_load_si512(d.idx[2]), y3));
    return true;
}

// m blocks of 16 from p (file order), the first record's slot i, the slots running dir: the blocks placed (see
// BlockRun)
__attribute__((target("avx512f"))) int64_t place_disp_blocks_wide(const unsigned char* p, int64_t i, int dir, int64_t m,
                                                                 float* disp) {
    for (int64_t k = 0; k < m; ++k, p += 256) {
        // Falling from i = 47, the first block covers slots 47 down to 32, so j = 32 and its
        // record is the last of the block, at p + 240.
        const int64_t j = dir > 0 ? i + 16 * k : i - 16 * k - 15;
        if (!place_disp16_wide(dir > 0 ? p : p + 240, j, dir > 0 ? 16 : -16, disp + 3 * j)) return k;
    }
    return m;
}
#endif

// Skips step payloads up to the wanted one, then fills rec from it: 1, or -1 when the step does
// not exist, is cut off or holds a bad number. The array pointers in rec must be null on entry,
// because a failure while filling frees them all.
int read_step(BinReader& r, const Layout& L, int32_t step, PRJform_bdsp* rec, KbdspStepOpt* opt = nullptr) {
    rec->version = L.version;
    if (step < 0 || !read_file_header(r, L, rec->flags)) return -1;
    int32_t counts[5] = {0, 0, 0, 0, 0};
    // No end condition is needed: running out of file makes the header read fail and returns -1.
    for (int32_t s = 0;; ++s) {
        int32_t first = 0;
        if (!r.i32(first) || !read_step_rest(r, L, first, rec->head, counts, s == step && opt ? opt->tail : nullptr))
            return -1;
        if (s == step) break;
        const int64_t size = data_size(L, rec->flags, counts);
        if (!step_complete(r, size) || !r.skip(static_cast<uint64_t>(size))) return -1;
    }
    rec->nnodes = counts[0];
    for (int k = 0; k < 4; ++k) rec->nl[k] = counts[1 + k];
    if (rec->nnodes < 0 || (rec->nnodes == 0 && !(opt && opt->allow_empty))) return -1;
    const int64_t size = data_size(L, rec->flags, counts);
    // The whole payload must be there before anything is allocated, so an absurd count in a short
    // file fails here.
    if (!step_complete(r, size)) return -1;
    const int32_t nn = rec->nnodes;
    bool ok = true;
    if (rec->flags[0] && nn > 0) {
        ok = alloc_for_placing(&rec->disp, 3 * static_cast<int64_t>(nn));
        // entries are placed by node number, which must lie in 1..nnodes; nodes without one stay 0
        float* disp = rec->disp;
        // Node 5 goes to floats 12 to 14.
        const auto put = [disp](const unsigned char* p) {
            std::memcpy(disp + 3 * static_cast<int64_t>(le_i32(p) - 1), p + 4, 12);
        };
        // a run of nodes in order (either way): their displacements in whole lines
        const bool wide = isa_has(Isa::avx512);
        // first is a node number from 1, while place_in_lines counts slots from 0. If disp is not
        // on a line, all records go through put one by one.
        const auto put_run = [disp, put, wide](const unsigned char* p, int64_t n, int64_t first, int dir) {
            return place_in_lines(
                p, n, first - 1, dir, 16, on_line(disp), [](const unsigned char* q) { return le_i32(q); },
                [put](const unsigned char* q, int64_t m, int64_t) {
                    for (int64_t k = 0; k < m; ++k) put(q + 16 * k);
                },
                BlockRun{[disp, wide](const unsigned char* q, int64_t i, int d, int64_t m) -> int64_t {
#if defined(__x86_64__)
                    if (wide) return place_disp_blocks_wide(q, i, d, m, disp);
#endif
                    (void)wide;
                    for (int64_t k = 0; k < m; ++k, q += 256) {
                        const unsigned char* rec = d > 0 ? q : q + 240;
                        const std::ptrdiff_t stride = d > 0 ? 16 : -16;
                        const int64_t j = d > 0 ? i + 16 * k : i - 16 * k - 15;
                        bool ok = true;
                        // All 16 numbers are checked before any store, so a refused block can
                        // still be placed record by record up to the faulty one.
                        for (int t = 0; t < 16; ++t) ok &= le_i32(rec + t * stride) == j + 1 + t;
                        if (!ok) return k;
                        // The values start 4 bytes into the record; the SSE form loads from one
                        // word earlier, which is still inside it.
                        stream_triples16(disp + 3 * j, rec + 4, stride);
                    }
                    return m;
                }});
        };
        // There are as many records as nodes, so a repeated number means a missing one: with 1, 3,
        // 3 the file-order pass zeroes everything, node 2 stays 0 and node 3 keeps its last
        // record. A number above nn fails the read.
        ok = ok && place_records(
                       r, nn, 16, nn, [](const unsigned char* p) { return le_i32(p); }, put,
                       [disp](int64_t first, int64_t last) {
                           std::memset(disp + 3 * (first - 1), 0, 12 * static_cast<size_t>(last - first + 1));
                       },
                       [](int64_t, int64_t) {}, put_run);
    }
    for (int k = 0; ok && k < L.nflags - 1; ++k) {
        const int32_t n = rec->nl[k];
        // An absent or empty list keeps its null pointers.
        if (!rec->flags[1 + k] || n <= 0) continue;
        // The bound keeps 3 * n within 32 bits.
        ok = n <= INT32_MAX / 3 && do_K_ALLOC(&rec->lindex[k], 4, n) == K_SUCCESS &&
             do_K_ALLOC(&rec->lvalue[k], 4, 3 * n) == K_SUCCESS;
        int64_t i = 0;
        // node numbers count from 1; anything below cannot become a 0-based index
        ok = ok && for_each_record(r, n, 16, [&](const unsigned char* p) {
                 const int32_t node = le_i32(p);
                 if (node < 1) return false;
                 rec->lindex[k][i] = node - 1;
                 float* v = rec->lvalue[k] + 3 * i;
                 v[0] = le_f32(p + 4);
                 v[1] = le_f32(p + 8);
                 v[2] = le_f32(p + 12);
                 ++i;
                 return true;
             });
    }
    // The counts and flags in rec stay set after the arrays are freed, so callers must go by the
    // return value.
    if (!ok) {
        KZforms_free_bdsp(rec);
        return -1;
    }
    return 1;
}

// Releases nothing: a record still holding arrays must go through KZforms_free_bdsp before it is
// read into again. flags[4] keeps the 1 set here when a layout-1 file is read, as that layout
// stores four flags.
void reset(PRJform_bdsp* rec) {
    rec->version = 0;
    for (auto& f : rec->flags) f = 1;
    rec->head[0] = rec->head[1] = 0;
    rec->nnodes = 0;
    for (int k = 0; k < 4; ++k) {
        rec->nl[k] = 0;
        rec->lindex[k] = nullptr;
        rec->lvalue[k] = nullptr;
    }
    rec->disp = nullptr;
}

}  // namespace
}  // namespace kz

// Gives 1 with out set to 1 or 2, 0 when path is null or cannot be opened, -1 when out is null or
// the magic is not recognised.
int KZforms_version_bdsp(const char* path, int32_t* out) {
    if (!out) return -1;
    *out = 0;
    kz::BinReader r;
    int rc = 0;
    int32_t v = 0;
    if (!path || !kz::open_layout(r, path, &v, &rc)) return rc;
    *out = v;
    return 1;
}

int KZforms_search_bdsp_v1(kz::BinReader& file, int32_t* out) { return kz::search(file, kz::kV1, out); }
int KZforms_search_bdsp_v2(kz::BinReader& file, int32_t* out) { return kz::search(file, kz::kV2, out); }

int KZforms_search_bdsp(const char* path, int32_t* out) {
    if (!out) return -1;
    *out = 0;
    kz::BinReader r;
    int rc = 0;
    int32_t v = 0;
    if (!path || !kz::open_layout(r, path, &v, &rc)) return rc;
    return v == 1 ? KZforms_search_bdsp_v1(r, out) : KZforms_search_bdsp_v2(r, out);
}

// Unlike the calls that take a path, the two workers do not reset rec; the caller must have
// cleared its pointers.
int KZforms_read_step_bdsp_v1(kz::BinReader& file, int32_t step, PRJform_bdsp* rec) {
    return kz::read_step(file, kz::kV1, step, rec);
}
int KZforms_read_step_bdsp_v2(kz::BinReader& file, int32_t step, PRJform_bdsp* rec) {
    return kz::read_step(file, kz::kV2, step, rec);
}

int KZforms_read_step_bdsp(const char* path, int32_t step, PRJform_bdsp* rec) {
    if (!rec) return -1;
    // Done before the file is opened, so the pointers are null even when that fails.
    kz::reset(rec);
    kz::BinReader r;
    int rc = 0;
    int32_t v = 0;
    if (!path || !kz::open_layout(r, path, &v, &rc)) return rc;
    return v == 1 ? KZforms_read_step_bdsp_v1(r, step, rec) : KZforms_read_step_bdsp_v2(r, step, rec);
}

int KZforms_read_step_bdsp_opt(const char* path, int32_t step, PRJform_bdsp* rec, KbdspStepOpt* opt) {
    if (!rec || !opt) return -1;
    kz::reset(rec);
    kz::BinReader r;
    int rc = 0;
    int32_t v = 0;
    if (!path || !kz::open_layout(r, path, &v, &rc)) return rc;
    return kz::read_step(r, v == 1 ? kz::kV1 : kz::kV2, step, rec, opt);
}

// Also called by read_step on a half-filled record. It touches the arrays only; the counts remain.
void KZforms_free_bdsp(PRJform_bdsp* rec) {
    if (!rec) return;
    Kfree(&rec->disp);
    for (int k = 0; k < 4; ++k) {
        Kfree(&rec->lindex[k]);
        Kfree(&rec->lvalue[k]);
    }
}

// Every step is checked before the target is opened, so inconsistent input creates nothing.
int KZforms_write_bdsp(const char* path, const std::vector<KbdspStepOut>& steps) {
    if (!path) return -1;
    for (const KbdspStepOut& s : steps) {
        if (s.disp.size() % 3 != 0) return -1;
        for (int k = 0; k < 4; ++k)
            if (s.lvalue[k].size() != 3 * s.lnode[k].size()) return -1;
    }
    kz::AtomicFile f(path);
    if (!f.is_open()) return -1;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "BDS8.0");
    for (int k = 0; k < 5; ++k) w.i32(1);  // the node block and the four lists are present
    for (const KbdspStepOut& s : steps) {
        // A step without displacements is written with n = 0; reading it back needs allow_empty.
        const int32_t n = static_cast<int32_t>(s.disp.size() / 3);
        w.i32(s.calcstep);
        // Seven header words in all, as kV2 expects. The time comes back as raw float bits in
        // head[1].
        w.f32(s.time);
        w.i32(n);
        for (int k = 0; k < 4; ++k) w.i32(static_cast<int32_t>(s.lnode[k].size()));
        for (int32_t i = 0; i < n; ++i) {
            // Numbers rise from 1 without gaps, the order the reader can place in whole runs.
            w.i32(i + 1);
            w.f32s(&s.disp[3 * static_cast<size_t>(i)], 3);
        }
        for (int k = 0; k < 4; ++k)
            for (size_t j = 0; j < s.lnode[k].size(); ++j) {
                // Written as given, counting from 1; lindex from a read counts from 0, so copying
                // a step needs + 1.
                w.i32(s.lnode[k][j]);
                w.f32s(&s.lvalue[k][3 * j], 3);
            }
    }
    // The target is replaced only if every write succeeded; otherwise commit is not called.
    return w.ok() && f.commit() ? 1 : -1;
}
