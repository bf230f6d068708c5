// Displacement result file ".Bdsp" ("BDO6.2" layout 1, "BDS8.0" layout 2), written by the solver:
// layout probe, step count and the reading of one stored step without loading the whole file.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KZforms.h"
#include "heap/heap.h"
#include "isa/isa.h"
#include "threads/threads.h"

struct PRJform_bdsp {
    int32_t version;   // 0 layout 1, 1 layout 2
    int32_t flags[5];  // node block, L1 .. L4
    int32_t head[2];
    int32_t nnodes;
    int32_t nl[4];
    float* disp;         // 3 x nnodes, placed by node number
    int32_t* lindex[4];  // block Lk: node number - 1, file order
    float* lvalue[4];    // block Lk: 3 per entry
};

int KZforms_version_bdsp(const char* path, int32_t* out);
int KZforms_search_bdsp(const char* path, int32_t* out);
int KZforms_read_step_bdsp(const char* path, int32_t step, PRJform_bdsp* rec);
void KZforms_free_bdsp(PRJform_bdsp* rec);

// The step read of the result loading: with allow_empty a step without node-displacement entries is read too
// (its disp stays null); tail receives the two last words of a layout-1 step header (layout 2 leaves them).
struct KbdspStepOpt {
    bool allow_empty;
    int32_t tail[2];
};
int KZforms_read_step_bdsp_opt(const char* path, int32_t step, PRJform_bdsp* rec, KbdspStepOpt* opt);

// One step of a displacement file of the current layout ("BDS8.0") as a solver writes it: the calculation step
// number and time of its head, the displacements of every node (3 per node, or none) and the node lists L1 (the
// load), L2 (the contact reaction force), L3 (the external constraint force) and L4, each entry a 1-based node
// number with three values.
struct KbdspStepOut {
    int32_t calcstep = 0;
    float time = 0.0f;
    std::vector<float> disp;
    std::vector<int32_t> lnode[4];
    std::vector<float> lvalue[4];
};
// Writes the file (through a temporary file and a rename): 1, or -1 when the steps are inconsistent (a list's
// values not three per node) or the file cannot be written; the target is then unchanged.
int KZforms_write_bdsp(const char* path, const std::vector<KbdspStepOut>& steps);

// Layout workers on the open file positioned after the magic.
int KZforms_search_bdsp_v1(kz::BinReader& file, int32_t* out);
int KZforms_search_bdsp_v2(kz::BinReader& file, int32_t* out);
int KZforms_read_step_bdsp_v1(kz::BinReader& file, int32_t step, PRJform_bdsp* rec);
int KZforms_read_step_bdsp_v2(kz::BinReader& file, int32_t step, PRJform_bdsp* rec);

namespace kz {
// Reads count records of size bytes in large chunks and hands each to fn(const unsigned char*),
// which returns false to stop. false on a short file or when fn stopped.
template <class Fn>
bool for_each_record(BinReader& r, int64_t count, size_t size, Fn fn) {
    if (count < 0 || !r.fits(count, size)) return false;
    const size_t per_chunk = size ? (1u << 20) / size + 1 : 1;
    std::vector<unsigned char> buf;
    while (count > 0) {
        const size_t n = static_cast<size_t>(count) < per_chunk ? static_cast<size_t>(count) : per_chunk;
        buf.resize(n * size);
        if (!r.bytes(buf.data(), buf.size())) return false;
        for (size_t i = 0; i < n; ++i)
            if (!fn(buf.data() + i * size)) return false;
        count -= static_cast<int64_t>(n);
    }
    return true;
}

// Memory for count items of T that place_records fills: not zeroed (place_records clears what no record
// reaches), starting on a 64-byte line, released with Kfree (or by the kit, once a field took it over), which
// hands it back for the next step's. Blocks of 2 MB and more are large_block's: one handed back by the last step
// where one fits (its pages mapped already), else a new one advised to huge pages before its first touch (which
// then happens on the threads that place the records): one page fault per 2 MB instead of per 4 KB, for the
// 2 MB pages the items fill.
// true for count < 1 (null).
template <class T>
bool alloc_for_placing(T** p, int64_t count) {
    *p = nullptr;
    if (count < 1) return true;
    constexpr size_t kHuge = size_t(2) << 20;
    if (count > INT32_MAX || static_cast<uint64_t>(count) > (SIZE_MAX - kHuge) / sizeof(T)) return false;
    *p = static_cast<T*>(large_block(static_cast<size_t>(count) * sizeof(T)));
    return *p != nullptr;
}

// The step reads place their runs of 16 records in the widest form isa() allows (AVX-512, AVX2, or SSE): the same
// bits in every form; each form loads whole runs of a record's words and puts them in place in registers.

// What place_records is given where no run of records is placed as a whole.
struct NoRuns {};

inline bool on_line(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 63) == 0; }

// lines 64-byte lines from src to dst (both on a line boundary), dst stored past the caches: a line written
// whole is not first read in only to be overwritten, and does not push out what is still to be read. The stores
// are made visible by a fence (place_records fences after every piece).
inline void stream_lines(void* dst, const void* src, size_t lines) {
#if defined(__SSE2__)
    __m128i* d = static_cast<__m128i*>(dst);
    const __m128i* s = static_cast<const __m128i*>(src);
    for (size_t q = 0; q < 4 * lines; ++q) _mm_stream_si128(d + q, _mm_load_si128(s + q));
#else
    std::memcpy(dst, src, 64 * lines);
#endif
}

// The W four-byte words at byte at of 16 records, that of slot j + t at rec + t * stride, one slot's after the
// other's into line (16 W words, W whole lines)
template <int W>
inline void gather16(unsigned char* line, const unsigned char* rec, std::ptrdiff_t stride, size_t at) {
    for (int t = 0; t < 16; ++t) std::memcpy(line + 4 * W * t, rec + t * stride + at, 4 * W);
}

// The same to the 16 W words at dst (on a line boundary), stored past the caches.
template <int W>
inline void stream_field16(void* dst, const unsigned char* rec, std::ptrdiff_t stride, size_t at) {
    alignas(64) unsigned char line[64 * W];
    gather16<W>(line, rec, stride, at);
    stream_lines(dst, line, W);
}

// The words of 16 records, that of slot t at rec + t * stride, one slot's after the other's to dst (on a line
// boundary), stored past the caches: triples the three words at rec (48 words), singles the word at rec (16),
// pairs the two words at rec (32). Put together in registers: a line first written to memory word by word and
// then loaded whole would wait for the words' stores. Moves only: every bit is kept.
#if defined(__SSE2__)
// put(k, v): the words 4 k .. 4 k + 3 of the 48 (triples16 below), k = 0 .. 11 in order
template <class Put>
inline void triples16(const unsigned char* rec, std::ptrdiff_t stride, Put put) {
    for (int g = 0; g < 4; ++g) {
        // r = [w a b c] from the word before the triple a b c on (records hold one before each of theirs)
        const unsigned char* e = rec - 4 + 4 * g * stride;
        const __m128 r0 = _mm_loadu_ps(reinterpret_cast<const float*>(e));
        const __m128 r1 = _mm_loadu_ps(reinterpret_cast<const float*>(e + stride));
        const __m128 r2 = _mm_loadu_ps(reinterpret_cast<const float*>(e + 2 * stride));
        const __m128 r3 = _mm_loadu_ps(reinterpret_cast<const float*>(e + 3 * stride));
        // a0 b0 c0 a1 | b1 c1 a2 b2 | c2 a3 b3 c3
        const __m128 t0 = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 1, 3, 3));  // c0 c0 a1 a1
        const __m128 t2 = _mm_shuffle_ps(r2, r3, _MM_SHUFFLE(1, 1, 3, 3));  // c2 c2 a3 a3
        put(3 * g, _mm_shuffle_ps(r0, t0, _MM_SHUFFLE(2, 0, 2, 1)));
        put(3 * g + 1, _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(2, 1, 3, 2)));
        put(3 * g + 2, _mm_shuffle_ps(t2, r3, _MM_SHUFFLE(3, 2, 2, 0)));
    }
}
#endif

inline void stream_triples16(void* dst, const unsigned char* rec, std::ptrdiff_t stride) {
#if defined(__SSE2__)
    float* d = static_cast<float*>(dst);
    triples16(rec, stride, [d](int k, __m128 v) { _mm_stream_ps(d + 4 * k, v); });
#else
    stream_field16<3>(dst, rec, stride, 0);
#endif
}

#if defined(__SSE2__)
// the word at rec of the records of slots 4 g .. 4 g + 3
inline __m128i words4(const unsigned char* rec, std::ptrdiff_t stride, int g) {
    auto w = [&](int t) {
        int32_t v;
        std::memcpy(&v, rec + (4 * g + t) * stride, 4);
        return v;
    };
    return _mm_set_epi32(w(3), w(2), w(1), w(0));
}
#endif

inline void stream_singles16(void* dst, const unsigned char* rec, std::ptrdiff_t stride) {
#if defined(__SSE2__)
    __m128i* d = static_cast<__m128i*>(dst);
    for (int g = 0; g < 4; ++g) _mm_stream_si128(d + g, words4(rec, stride, g));
#else
    stream_field16<1>(dst, rec, stride, 0);
#endif
}

#if defined(__SSE2__)
// put(k, v): the words 4 k .. 4 k + 3 of the 144 (nines16 below), k = 0 .. 35 in order; records 4 g .. 4 g + 3
// for g = first .. last only (k = 9 g .. 9 g + 8)
template <class Put>
inline void nines16(const unsigned char* rec, std::ptrdiff_t stride, int first, int last, Put put) {
    auto at = [](const unsigned char* p) { return reinterpret_cast<const float*>(p); };
    // the word at p in the lowest lane (on any byte), the two words at p in the lower lanes
    auto one = [](const unsigned char* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_castsi128_ps(_mm_cvtsi32_si128(v));
    };
    auto two = [](const unsigned char* p) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    };
    for (int g = first; g <= last; ++g) {
        // records a b c e of words 0..8
        const unsigned char *a = rec + 4 * g * stride, *b = a + stride, *c = b + stride, *e = c + stride;
        const int k = 9 * g;
        put(k, _mm_loadu_ps(at(a)));                                                 // a0-a3
        put(k + 1, _mm_loadu_ps(at(a + 16)));                                        // a4-a7
        put(k + 2, _mm_move_ss(_mm_loadu_ps(at(b - 4)), one(a + 32)));               // a8 b0-b2
        put(k + 3, _mm_loadu_ps(at(b + 12)));                                        // b3-b6
        put(k + 4, _mm_movelh_ps(two(b + 28), two(c)));                              // b7 b8 c0 c1
        put(k + 5, _mm_loadu_ps(at(c + 8)));                                         // c2-c5
        put(k + 6, _mm_movelh_ps(two(c + 24), _mm_unpacklo_ps(one(c + 32), one(e))));  // c6-c8 e0
        put(k + 7, _mm_loadu_ps(at(e + 4)));                                         // e1-e4
        put(k + 8, _mm_loadu_ps(at(e + 20)));                                        // e5-e8
    }
}
#endif

// nines the nine words at rec (144 words); reads nothing outside the nine words and the one before them
inline void stream_nines16(void* dst, const unsigned char* rec, std::ptrdiff_t stride) {
#if defined(__SSE2__)
    float* d = static_cast<float*>(dst);
    nines16(rec, stride, 0, 3, [d](int k, __m128 v) { _mm_stream_ps(d + 4 * k, v); });
#else
    stream_field16<9>(dst, rec, stride, 0);
#endif
}

inline void stream_pairs16(void* dst, const unsigned char* rec, std::ptrdiff_t stride) {
#if defined(__SSE2__)
    __m128i* d = static_cast<__m128i*>(dst);
    for (int t = 0; t < 16; t += 2) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rec + t * stride));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rec + (t + 1) * stride));
        _mm_stream_si128(d + t / 2, _mm_unpacklo_epi64(a, b));
    }
#else
    stream_field16<2>(dst, rec, stride, 0);
#endif
}

// A block for place_in_lines that places m blocks of 16 at once: run(p, i, dir, m) the 16 m records from p (file
// order) whose slots are i, i + dir, ... (as place_in_lines' i and dir), checked and placed block by block up to
// the first block with a number out of place, which it leaves unstored: the blocks it placed.
template <class Run>
struct BlockRun {
    Run run;
};
template <class Run>
BlockRun(Run) -> BlockRun<Run>;  // spelt out for compilers without deduction for aggregates
template <class T>
inline constexpr bool kIsBlockRun = false;
template <class Run>
inline constexpr bool kIsBlockRun<BlockRun<Run>> = true;

// Places a run of n records of size bytes from p whose numbers should be i + 1, i + 1 + dir, i + 1 + 2 dir ...
// (dir 1 or -1), in the slots i, i + dir, ...: block(rec, j, stride) the 16 records of the slots j .. j + 15, j a
// multiple of 16, that of slot j + t at rec + t * stride (so that each array's share of them is whole lines where
// the array starts on a line: lines); single(q, m, j) the m records from q, whose slots are j .. j + m - 1 in the
// run's order, one by one: those before the first block and after the last (all of them where not lines). Each
// record's number(record) is checked before it is placed: the count of records placed, all from p on, up to
// the first whose number is not its slot's (n where none). A block that returns bool checks its 16 numbers itself
// (true: they are j + 1 .. j + 16 and it placed the records; false: one is not, and it stored nothing).
template <class Number, class Single, class Block>
int64_t place_in_lines(const unsigned char* p, int64_t n, int64_t i, int dir, size_t size, bool lines, Number number,
                       Single single, Block block) {
    const std::ptrdiff_t z = static_cast<std::ptrdiff_t>(size);
    int64_t placed = 0;
    // the m records from q one by one, as far as their numbers are their slots'
    auto singles = [&](const unsigned char* q, int64_t m) {
        int64_t k = 0;
        while (k < m && number(q + k * z) == i + 1 + dir * k) ++k;
        if (k > 0) single(q, k, dir > 0 ? i : i - k + 1);
        placed += k;
        i += dir * k;
        return k == m;
    };
    // the records before the first slot on a multiple of 16 (rising) or after the last below one (falling)
    const int64_t head = !lines ? n : std::min<int64_t>(n, dir > 0 ? (16 - i % 16) % 16 : (i + 1) % 16);
    if (!singles(p, head)) return placed;
    p += head * z;
    n -= head;
    if constexpr (kIsBlockRun<Block>) {
        const int64_t m = n / 16;
        const int64_t done = m > 0 ? block.run(p, i, dir, m) : 0;
        placed += 16 * done;
        i += 16 * dir * done;
        p += 16 * done * z;
        n -= 16 * done;
        if (done < m) {
            singles(p, 16);  // the records up to the first out of place
            return placed;
        }
    } else {
    for (; n >= 16; n -= 16, p += 16 * z) {
        const unsigned char* rec = dir > 0 ? p : p + 15 * z;
        const std::ptrdiff_t stride = dir > 0 ? z : -z;
        const int64_t j = dir > 0 ? i : i - 15;
        bool ok = true;
        using Placed = std::invoke_result_t<Block&, const unsigned char*, int64_t, std::ptrdiff_t>;
        if constexpr (std::is_same_v<Placed, bool>) {
            ok = block(rec, j, stride);  // it checks the numbers itself and stores nothing when one is out of place
        } else {
            for (int t = 0; t < 16; ++t) ok &= number(rec + t * stride) == j + 1 + t;  // no branch inside
            if (ok) block(rec, j, stride);
        }
        if (!ok) {
            singles(p, 16);  // the records up to the first out of place
            return placed;
        }
        placed += 16;
        i += 16 * dir;
    }
    }
    singles(p, n);
    return placed;
}

// Reads a block of count records of size bytes at the reader's position and places each record by its number:
// number(record) must lie in 1..max_number, else the read fails; place(record) stores it; clear(first, last)
// zeroes the slots of the numbers first..last, which the destination may hold uninitialised: every slot no
// record reaches is cleared. The block is read in positioned chunks, split over the cores when it is large.
// Pieces run side by side only while each piece's numbers run strictly one way through a range of its own as
// wide as the piece (checked before a record is placed), so no two threads ever store the same number and every
// number gets its record; otherwise the slots are cleared and the block is placed once more in file order on
// the calling thread, where the last record of a number wins, as it does with any thread count. finish(first,
// last) then derives what depends only on the slots of the numbers first..last once they hold their final
// records: after every chunk of a piece (whose numbers are the whole range first..last, still in the core's
// cache) or, after the file-order pass, once for all numbers. The reader ends after the block.
// place_run(records, n, first, dir), where given, places a chunk's n records at once where their numbers
// are first, first + dir, ... first + (n - 1) dir (dir 1 or -1) and returns how many from the first on it placed
// so (up to the first that is not in its place, which it leaves: see place_in_lines); it derives for them what
// finish would: the slots of a run are known before it is placed, so it can be stored in whole lines.
template <class Number, class Place, class Clear, class Finish, class PlaceRun = NoRuns>
bool place_records(BinReader& r, int64_t count, size_t size, int64_t max_number, Number number, Place place,
                   Clear clear, Finish finish, PlaceRun place_run = {}) {
    constexpr bool kRuns = !std::is_same_v<PlaceRun, NoRuns>;
    if (count < 0 || size == 0 || max_number < 0 || !r.fits(count, size)) return false;
    const uint64_t start = r.tell();

    // a thread for every 1 MB of records at least (waking a kept thread costs about as much as placing a hundred
    // kilobytes), the block in pieces, a few for each thread, which the threads take in turn: a thread the
    // machine keeps waiting holds up only the piece it is on
    const int threads = count > 0 ? parts_for(count, std::max<int64_t>(1 << 15, (1 << 20) / size)) : 0;
    // on one thread the block is read straight from the system's file cache, mapped, where the copy into buffers
    // took a third of the read. On more the copy is spread over them, while every release of mapped pages has to
    // be made known to all the process's threads (on two, the read took twice as long mapped), and each thread's
    // mapped pages (the file cache maps up to a 2 MB block of it at a time) would add more to the process's memory
    // than its buffer does
    const FileMap map(r, start, threads == 1 ? static_cast<size_t>(count) * size : 0);
    // chunks of about 64 KB: read into buffers where the block is not mapped, they stay in the core's cache between
    // their read and their placing, and the buffers come from the allocator's reused memory rather than from pages
    // the system maps anew for every block; mapped, the pages read are released every quarter megabyte (a block of
    // 8 MB and more is mapped and released in 2 MB blocks: see FileMap). A chunk holds a whole number of 16
    // records, and those after a piece's first start on a multiple of it: a run of records in order then comes in
    // chunks whose slots start on whole lines of every array, where chunks of any length would leave up to 15
    // records at each end of every chunk to be placed one by one (at 92 bytes a record, 2 % of the records)
    const int64_t per_chunk = static_cast<int64_t>(((1u << 16) / size + 16) / 16 * 16);
    // 1 placed, 0 to be placed in file order, -1 failed; dir 0 places without the order checks. A record is
    // placed as soon as its own number passed the checks: a piece that stops early leaves only numbers of its own
    // range placed, and the file-order pass that follows clears and places them all again.
    // buf: the read buffer where the block is not mapped; [from, to): the mapped bytes read and not yet released
    auto run_chunks = [&](int64_t b, int64_t e, int64_t lo, int64_t hi, int dir, const std::atomic<int>* stop,
                          std::vector<unsigned char>& buf, size_t& from, size_t& to) {
        // local copies: nothing the records are stored through can reach them, so they stay in registers
        Number num = number;
        Place put = place;
        Finish fin = finish;
        PlaceRun put_run = place_run;
        const size_t rec_size = size;
        const int64_t max = max_number;
        int64_t prev = dir > 0 ? lo - 1 : hi + 1;
        for (int64_t i = b, n = 0; i < e; i += n) {
            if (stop && stop->load(std::memory_order_relaxed) != 1) return 0;
            n = std::min(per_chunk - i % per_chunk, e - i);
            const size_t at = static_cast<size_t>(i) * rec_size, bytes = static_cast<size_t>(n) * rec_size;
            const unsigned char* p;
            if (map.ok()) {
                // released a quarter megabyte at a time: fewer calls, and as few pages held as a buffer's
                if (to == 0) {
                    from = at;
                } else if (to - from >= (size_t(1) << 18)) {
                    map.drop(from, to);
                    from = to;
                }
                to = at + bytes;
                p = map.data() + at;
            } else {
                buf.resize(bytes);
                if (!r.read_at(start + at, buf.data(), bytes)) return -1;
                p = buf.data();
            }
            const unsigned char* const end = p + bytes;
            if (dir == 0) {
                for (; p != end; p += rec_size) {
                    const int64_t t = num(p);
                    if (t < 1 || t > max) return -1;
                    put(p);
                }
                continue;
            }
            const int64_t chunk_first = num(p);
            if constexpr (kRuns) {
                // numbers one by one from the next of the piece's range on, the piece's way: placed as a run as far
                // as they are (the rest, if any, as below)
                const int64_t f = prev + dir, l = f + dir * (n - 1);
                if (std::min(f, l) >= lo && std::max(f, l) <= hi) {
                    const int64_t m = put_run(p, n, f, dir);
                    if (m > 0) prev = f + dir * (m - 1);
                    if (m == n) continue;
                    p += static_cast<size_t>(m) * rec_size;
                }
            }
            for (; p != end; p += rec_size) {
                const int64_t t = num(p);
                if (t < 1 || t > max) return -1;
                if (t < lo || t > hi || (dir > 0 ? t <= prev : t >= prev)) return 0;
                prev = t;
                put(p);
            }
            // the chunk's numbers run strictly one way through its share of a range as wide as the piece: they
            // are every number from its first to its last
            fin(std::min(chunk_first, prev), std::max(chunk_first, prev));
        }
        return 1;
    };
    // a read of the mapped block that finds the file cut fails as a short read does (nothing inside the guarded
    // read needs its destructor run); a placer may store past the caches (streaming stores): a full fence after
    // every piece makes its stores visible before the piece counts as done, whatever the outcome
    auto run = [&](int64_t b, int64_t e, int64_t lo, int64_t hi, int dir, const std::atomic<int>* stop) {
        // the buffer at a whole chunk's size from the start: a piece's first chunk may be shorter, and growing
        // from it would take a second block for every thread
        std::vector<unsigned char> buf;
        if (!map.ok()) buf.reserve(static_cast<size_t>(per_chunk) * size);
        size_t from = 0, to = 0;
        int got = -1;
        if (!map.ok()) {
            got = run_chunks(b, e, lo, hi, dir, stop, buf, from, to);
        } else {
            if (!map.guarded([&] { got = run_chunks(b, e, lo, hi, dir, stop, buf, from, to); })) got = -1;
            map.drop(from, to);
        }
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return got;
    };
    const int pieces =
        threads > 1 ? static_cast<int>(std::max<int64_t>(threads, std::min<int64_t>(4 * threads, count >> 13))) : threads;
    int result = 0;
    if (pieces > 0) {
        // each piece's range from its first and last record; the last of one piece and the first of the next
        // lie side by side and come in one read
        std::vector<int64_t> lo(static_cast<size_t>(pieces)), hi(lo);
        std::vector<int> dir(lo.size());
        std::vector<unsigned char> rec(2 * size);
        if (!r.read_at(start, rec.data(), size)) return false;
        int64_t first = number(rec.data());
        bool apart = true;
        for (int q = 0; q < pieces && apart; ++q) {
            const int64_t b = part_begin(count, pieces, q), e = part_begin(count, pieces, q + 1);
            const size_t n = e < count ? 2 * size : size;
            if (!r.read_at(start + static_cast<uint64_t>(e - 1) * size, rec.data(), n)) return false;
            const int64_t last = number(rec.data()), next_first = n > size ? number(rec.data() + size) : 0;
            lo[q] = std::max<int64_t>(1, std::min(first, last));
            hi[q] = std::min(max_number, std::max(first, last));
            dir[q] = first < last ? 1 : first > last ? -1 : (e - b == 1 ? 1 : 0);
            // a piece whose numbers run strictly one way inside a range as wide as the piece reaches all of them
            apart = dir[q] != 0 && lo[q] <= hi[q] && hi[q] - lo[q] + 1 == e - b;
            first = next_first;
        }
        std::vector<int> order(lo.size());
        for (int q = 0; q < pieces; ++q) order[q] = q;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return lo[a] < lo[b]; });
        for (int q = 1; q < pieces && apart; ++q) apart = hi[order[q - 1]] < lo[order[q]];
        // and the pieces together reach every number, so no slot is left to clear
        apart = apart && count == max_number;
        if (apart) {
            std::atomic<int> state{1}, next{0};
            std::vector<int> got(lo.size(), 1);
            run_parts(threads, threads, [&](int64_t, int64_t, int) {
                for (int q; (q = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
                    got[q] = run(part_begin(count, pieces, q), part_begin(count, pieces, q + 1), lo[q], hi[q], dir[q],
                                 &state);
                    if (got[q] != 1) {
                        state.store(got[q], std::memory_order_relaxed);
                        break;
                    }
                }
            });
            result = 1;
            for (int g : got) result = (g < 0 || result < 0) ? -1 : std::min(result, g);
        }
    }
    if (result == 0) {
        if (max_number > 0) clear(1, max_number);
        result = run(0, count, 0, 0, 0, nullptr);
        if (result == 1 && max_number > 0) finish(1, max_number);
    }
    return result == 1 && r.skip(static_cast<uint64_t>(count) * size);
}

// The same with nothing derived after the placing.
template <class Number, class Place, class Clear>
bool place_records(BinReader& r, int64_t count, size_t size, int64_t max_number, Number number, Place place,
                   Clear clear) {
    return place_records(r, count, size, max_number, number, place, clear, [](int64_t, int64_t) {});
}

inline int32_t le_i32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float le_f32(const unsigned char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
// Walks the step sizes of a result file: true while one more complete step of data_size bytes
// lies ahead (the step's header already read).
inline bool step_complete(BinReader& r, int64_t data_size) {
    return data_size >= 0 && static_cast<uint64_t>(data_size) <= r.remaining();
}
}  // namespace kz
