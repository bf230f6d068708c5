#include "KZcalc_sort.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "threads/threads.h"

namespace kz {
namespace {

// Key access for the sorts: W values per key, compared by less().
struct IntKey {
    static constexpr int W = 1;
    using T = int;
    bool less(const int* a, const int* b) const { return a[0] < b[0]; }
};
struct FloatKey {
    static constexpr int W = 1;
    using T = float;
    bool less(const float* a, const float* b) const { return a[0] < b[0]; }
};
struct IntPair {
    static constexpr int W = 2;
    using T = int;
    bool less(const int* a, const int* b) const {
        if (a[0] != b[0]) return a[0] < b[0];
        return a[1] < b[1];
    }
};
struct IntTriple {
    static constexpr int W = 3;
    using T = int;
    bool less(const int* a, const int* b) const {
        if (a[0] != b[0]) return a[0] < b[0];
        if (a[1] != b[1]) return a[1] < b[1];
        return a[2] < b[2];
    }
};
struct FloatTriple {
    static constexpr int W = 3;
    using T = float;
    int c0, c1, c2;
    bool less(const float* a, const float* b) const {
        if (a[c0] < b[c0]) return true;
        if (b[c0] < a[c0]) return false;
        if (a[c1] < b[c1]) return true;
        if (b[c1] < a[c1]) return false;
        return a[c2] < b[c2];
    }
};

template <class K>
void swap_at(typename K::T* keys, int* payload, int a, int b) {
    for (int c = 0; c < K::W; ++c) {
        typename K::T t = keys[K::W * a + c];
        keys[K::W * a + c] = keys[K::W * b + c];
        keys[K::W * b + c] = t;
    }
    int t = payload[a];
    payload[a] = payload[b];
    payload[b] = t;
}

// Partition sort: recursion into the left part, loop over the right part.
template <class K>
void partition_sort(const K& k, typename K::T* keys, int* payload, int lo, int hi) {
    using T = typename K::T;
    while (lo < hi) {
        T pivot[K::W];
        const int p = lo + (hi - lo) / 2;
        for (int c = 0; c < K::W; ++c) pivot[c] = keys[K::W * p + c];
        int i = lo, j = hi;
        do {
            while (i < hi && k.less(keys + K::W * i, pivot)) ++i;
            while (j > lo && k.less(pivot, keys + K::W * j)) --j;
            if (i <= j) {
                swap_at<K>(keys, payload, i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (lo < j) partition_sort(k, keys, payload, lo, j);
        if (i >= hi) return;
        lo = i;
    }
}

// Merge sort of two partition-sorted parts; the first part is buffered, the second sorted in place.
// first_wins: on equal keys the first part's element comes first (single keys); otherwise the
// second part's (pairs and triples).
template <class K>
int merge_sort(const K& k, typename K::T* keys, int* payload, int n, bool first_wins) {
    using T = typename K::T;
    if (n < 2 || !keys || !payload) return 1;
    const int m = n < 3 ? 1 : (n - 1) / 2;
    T* kb = static_cast<T*>(std::calloc(static_cast<std::size_t>(m) * K::W, sizeof(T)));
    int* pb = static_cast<int*>(std::calloc(static_cast<std::size_t>(m), sizeof(int)));
    if (!kb || !pb) {
        std::free(kb);
        std::free(pb);
        return -1;
    }
    std::memcpy(kb, keys, sizeof(T) * K::W * static_cast<std::size_t>(m));
    std::memcpy(pb, payload, sizeof(int) * static_cast<std::size_t>(m));
    partition_sort(k, kb, pb, 0, m - 1);
    partition_sort(k, keys, payload, m, n - 1);
    int i = m, j = 0;
    while (i < n && j < m) {
        const int out = i + j - m;
        const T* a = keys + K::W * i;  // second part
        const T* b = kb + K::W * j;    // buffer
        const bool take_second = first_wins ? k.less(a, b) : !k.less(b, a);
        if (take_second) {
            for (int c = 0; c < K::W; ++c) keys[K::W * out + c] = a[c];
            payload[out] = payload[i];
            ++i;
        } else {
            for (int c = 0; c < K::W; ++c) keys[K::W * out + c] = b[c];
            payload[out] = pb[j];
            ++j;
        }
    }
    for (; j < m; ++j) {
        const int out = i + j - m;
        for (int c = 0; c < K::W; ++c) keys[K::W * out + c] = kb[K::W * j + c];
        payload[out] = pb[j];
    }
    std::free(kb);
    std::free(pb);
    return 1;
}

// partition_sort of [lo, hi] carried only as far as the positions asked for: the same partitions of the same
// parts, the leftmost first (or the rightmost: from_right), so every position it reports final holds what the
// whole sort puts there.
template <class K>
class PrefixSort {
public:
    using T = typename K::T;
    PrefixSort(const K& k, T* keys, int* payload, int lo, int hi, bool from_right = false)
        : k_(k), keys_(keys), payload_(payload), from_right_(from_right) {
        if (lo < hi) pending_.push_back({lo, hi});
    }
    // Sorts until every position before need (from the right: from need on) is final.
    void advance(int need) {
        while (!pending_.empty() && (from_right_ ? pending_.back().hi >= need : pending_.back().lo < need)) {
            const Part s = pending_.back();
            pending_.pop_back();
            T pivot[K::W];
            const int p = s.lo + (s.hi - s.lo) / 2;
            for (int c = 0; c < K::W; ++c) pivot[c] = keys_[K::W * p + c];
            int i = s.lo, j = s.hi;
            do {
                while (i < s.hi && k_.less(keys_ + K::W * i, pivot)) ++i;
                while (j > s.lo && k_.less(pivot, keys_ + K::W * j)) --j;
                if (i <= j) {
                    swap_at<K>(keys_, payload_, i, j);
                    ++i;
                    --j;
                }
            } while (i <= j);
            // the part to go on with on top: the leftmost (rightmost) pending part stays on top
            const Part left{s.lo, j}, right{i, s.hi};
            const Part& under = from_right_ ? left : right;
            const Part& over = from_right_ ? right : left;
            if (under.lo < under.hi) pending_.push_back(under);
            if (over.lo < over.hi) pending_.push_back(over);
        }
    }

private:
    struct Part {
        int lo, hi;
    };
    const K& k_;
    T* keys_;
    int* payload_;
    bool from_right_;
    std::vector<Part> pending_;
};

// The order merge_sort(first_wins) gives, entry by entry from the first (or from the last: backward), sorting
// only as far as the entries visited need. Backward needs keys that order strictly (no NaN): the merge is then
// the stable one, the first part's entry before the second's among equals, and its end is found from the parts'
// ends.
template <class K, class Visit>
int merge_walk(const K& k, typename K::T* keys, int* payload, int n, bool backward, Visit&& visit) {
    if (n < 1 || !keys || !payload) return 1;
    if (n < 2) {
        visit(keys[0], payload[0]);
        return 1;
    }
    try {
        // the two parts merge_sort sorts, each in its own place (merge_sort moves the first to a buffer)
        const int m = n < 3 ? 1 : (n - 1) / 2;
        PrefixSort<K> a(k, keys, payload, 0, m - 1, backward), b(k, keys, payload, m, n - 1, backward);
        // the first (last) entry of each part, the long partitions down to it, on two threads when there are two
        const int parts = n >= (1 << 16) && kz::thread_count() > 1 ? 2 : 1;
        kz::run_parts(parts, parts, [&](int64_t begin, int64_t end, int) {
            for (int64_t q = begin; q < end; ++q)
                if (backward)
                    (q == 0 ? a : b).advance(q == 0 ? m - 1 : n - 1);
                else
                    (q == 0 ? a : b).advance(q == 0 ? 1 : m + 1);
        });
        if (!backward) {
            int i = m, j = 0;
            while (i < n || j < m) {
                bool take_second = j >= m;
                if (i < n && j < m) {
                    a.advance(j + 1);
                    b.advance(i + 1);
                    take_second = k.less(keys + K::W * i, keys + K::W * j);
                }
                const int at = take_second ? i++ : j++;
                (take_second ? b : a).advance(at + 1);
                if (!visit(keys[K::W * at], payload[at])) break;
            }
        } else {
            int i = n - 1, j = m - 1;
            while (i >= m || j >= 0) {
                bool take_first = i < m;
                if (i >= m && j >= 0) {
                    a.advance(j);
                    b.advance(i);
                    take_first = k.less(keys + K::W * i, keys + K::W * j);
                }
                const int at = take_first ? j-- : i--;
                (take_first ? a : b).advance(at);
                if (!visit(keys[K::W * at], payload[at])) break;
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

FloatTriple float_triple(const int* order) {
    auto ok = [](int c) { return c >= 0 && c <= 2 ? c : 0; };
    if (!order) return FloatTriple{0, 1, 2};
    return FloatTriple{ok(order[0]), ok(order[1]), ok(order[2])};
}

bool triple_eq(const int* a, const int* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Steps 1 and 3 of the triple search; step 2 (ends equal) is the caller's.
int bisect3(const int* key, const int* t, int n) {
    IntTriple k;
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (triple_eq(t + 3 * mid, key)) return mid;
        if (k.less(t + 3 * mid, key))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

template <class T>
int interval_search(const T* x, const T* v, int n, T* frac) {
    if (frac) *frac = 0;
    if (!x || !v || n < 2) return -1;
    const T xv = *x;
    if (!(xv >= v[0]) || !(xv <= v[n - 1])) return -1;  // also refuses NaN
    int lo = 0, hi = n - 2;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const T a = v[mid], b = v[mid + 1];
        if (xv > b)
            lo = mid + 1;
        else if (xv < a) {
            if (mid == hi) break;  // a grid that is not ascending
            hi = mid;
        } else {
            if (frac) *frac = b > a ? (xv - a) / (b - a) : T(0);
            return mid;
        }
    }
    return -1;
}

}  // namespace
}  // namespace kz

int KZcalc_qsort(int* keys, int* payload, int n) { return kz::merge_sort(kz::IntKey{}, keys, payload, n, true); }
int KZcalc_qsortf(float* keys, int* payload, int n) {
    return kz::merge_sort(kz::FloatKey{}, keys, payload, n, true);
}
int KZcalc_qsortf_walk(float* keys, int* payload, int n, const std::function<bool(float, int)>& visit) {
    return kz::merge_walk(kz::FloatKey{}, keys, payload, n, false, visit);
}
int KZcalc_qsortf_walk_back(float* keys, int* payload, int n, const std::function<bool(float, int)>& visit) {
    if (n < 1 || !keys || !payload) return 1;
    if (std::any_of(keys, keys + n, [](float v) { return std::isnan(v); })) {
        // NaN leaves the parts out of order: the whole sort, read from its end
        if (KZcalc_qsortf(keys, payload, n) != 1) return -1;
        for (int i = n - 1; i >= 0 && visit(keys[i], payload[i]); --i) {
        }
        return 1;
    }
    return kz::merge_walk(kz::FloatKey{}, keys, payload, n, true, visit);
}
int KZcalc_qsortf_keyed(float* keys, int* payload, int n) {
    if (n < 2 || !keys || !payload) return 1;
    const size_t m = static_cast<size_t>(n);
    // each key's bits (ascending as unsigned in the order of the values) above its payload, in one word
    std::unique_ptr<uint64_t[]> w, w2;
    try {
        w.reset(new uint64_t[m]), w2.reset(new uint64_t[m]);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // the four bytes' counts in one pass
    std::vector<size_t> count(4 * 257, 0);
    for (size_t i = 0; i < m; ++i) {
        uint32_t u;
        std::memcpy(&u, &keys[i], 4);
        const uint32_t b = u ^ ((u >> 31) ? 0xffffffffu : 0x80000000u);
        w[i] = (uint64_t{b} << 32) | static_cast<uint32_t>(payload[i]);
        ++count[(b & 255u) + 1];
        ++count[257 + ((b >> 8) & 255u) + 1];
        ++count[2 * 257 + ((b >> 16) & 255u) + 1];
        ++count[3 * 257 + (b >> 24) + 1];
    }
    // four stable passes of a byte each (the few buckets' ends stay in the nearest cache); a byte that every key
    // shares moves nothing and is left out
    for (int d = 0; d < 4; ++d) {
        size_t* c = count.data() + 257 * d;
        const int shift = 32 + 8 * d;
        if (std::any_of(c + 1, c + 257, [m](size_t k) { return k == m; })) continue;
        for (int k = 0; k < 256; ++k) c[k + 1] += c[k];
        for (size_t i = 0; i < m; ++i) w2[c[(w[i] >> shift) & 255u]++] = w[i];
        w.swap(w2);
    }
    auto key = [&](size_t i) {
        const uint32_t b = static_cast<uint32_t>(w[i] >> 32);
        const uint32_t u = b ^ ((b >> 31) ? 0x80000000u : 0xffffffffu);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    };
    for (size_t i = 1; i < m; ++i)
        if (!(key(i - 1) < key(i))) return KZcalc_qsortf(keys, payload, n);  // equal keys (-0 beside +0) or NaN
    for (size_t i = 0; i < m; ++i) keys[i] = key(i), payload[i] = static_cast<int>(static_cast<uint32_t>(w[i]));
    return 1;
}
int KZcalc_qsort2(int* pairs, int* payload, int n) {
    return kz::merge_sort(kz::IntPair{}, pairs, payload, n, false);
}
int KZcalc_qsort3(int* triples, int* payload, int n) {
    return kz::merge_sort(kz::IntTriple{}, triples, payload, n, false);
}
int KZcalc_qsortf3(float* triples, int* payload, int n, const int* order) {
    return kz::merge_sort(kz::float_triple(order), triples, payload, n, false);
}

void KZcalc_qsort_sub(int* keys, int* payload, int lo, int hi) { kz::partition_sort(kz::IntKey{}, keys, payload, lo, hi); }
void KZcalc_qsortf_sub(float* keys, int* payload, int lo, int hi) {
    kz::partition_sort(kz::FloatKey{}, keys, payload, lo, hi);
}
void KZcalc_qsort2_sub(int* pairs, int* payload, int lo, int hi) {
    kz::partition_sort(kz::IntPair{}, pairs, payload, lo, hi);
}
void KZcalc_qsort3_sub(int* triples, int* payload, int lo, int hi) {
    kz::partition_sort(kz::IntTriple{}, triples, payload, lo, hi);
}
void KZcalc_qsortf3_sub(float* triples, int* payload, int lo, int hi, const int* order) {
    kz::partition_sort(kz::float_triple(order), triples, payload, lo, hi);
}

int KZcalc_bsearch(int key, const int* v, int n) {
    if (!v || n < 1) return -1;
    if (v[0] == key) return 0;
    if (v[0] > key) return -1;
    if (v[n - 1] == key) return n - 1;
    if (v[n - 1] < key) return -1;
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (v[mid] == key) return mid;
        if (v[mid] < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int KZcalc_bsearchf(const float* key, const float* v, int n) {
    if (!key || !v || n < 1) return -1;
    const float x = *key;
    if (v[0] >= x) return 0;
    if (x >= v[n - 1]) return n - 1;
    int lo = 0, hi = n - 1, mid = 0;
    do {
        mid = lo + (hi - lo) / 2;
        if (v[mid] == x) break;
        if (x > v[mid])
            lo = mid + 1;
        else
            hi = mid - 1;
    } while (lo < hi);
    return mid;
}

int KZcalc_bsearch3(const int* key, const int* t, int n) {
    if (!key || !t || n < 1) return -1;
    kz::IntTriple k;
    if (k.less(key, t) || k.less(t + 3 * (n - 1), key)) return -1;
    if (kz::triple_eq(key, t)) return 0;
    if (kz::triple_eq(key, t + 3 * (n - 1))) return n - 1;
    return kz::bisect3(key, t, n);
}

int KZcalc_bsearch3_first(const int* key, const int* t, int n) {
    if (!key || !t || n < 1) return -1;
    kz::IntTriple k;
    if (k.less(key, t) || k.less(t + 3 * (n - 1), key)) return -1;
    int idx = kz::bisect3(key, t, n);
    if (idx < 0) return -1;
    while (idx > 0 && kz::triple_eq(t + 3 * (idx - 1), key)) --idx;
    return idx;
}

int KZcalc_binsearch_interval(const float* x, const float* grid, int n, float* frac) {
    return kz::interval_search(x, grid, n, frac);
}
int KZcalc_binsearch_intervald(const double* x, const double* grid, int n, double* frac) {
    return kz::interval_search(x, grid, n, frac);
}
