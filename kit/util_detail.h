// Building blocks shared by the mapping algorithms (not part of the kit's interface).
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kz::util::detail {

// Open-addressing table from an edge (two node ids, a < b) to the id of the node made on it. Each slot holds the
// edge and its id together, so that a look-up reads one cache line.
class EdgeTable {
public:
    explicit EdgeTable(size_t expect = 1024) { reset(expect); }

    void reset(size_t expect) {
        size_t cap = 64;
        while (cap < expect * 2) cap <<= 1;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
        count_ = 0;
    }

    // The id stored for edge (a, b), a < b; when absent, stores next_id and sets added.
    int64_t find_or_add(int64_t a, int64_t b, int64_t next_id, bool& added) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        size_t i = hash(a, b) & mask_;
        for (;;) {
            Slot& k = slots_[i];
            if (k.a == a && k.b == b) { added = false; return k.id; }
            if (k.a < 0) {
                k = Slot{a, b, next_id};
                ++count_;
                added = true;
                return next_id;
            }
            i = (i + 1) & mask_;
        }
    }
    // The id stored for edge (a, b), a < b, or -1 (safe to call from several threads while nothing is added).
    int64_t find(int64_t a, int64_t b) const {
        for (size_t i = hash(a, b) & mask_;; i = (i + 1) & mask_) {
            const Slot& k = slots_[i];
            if (k.a == a && k.b == b) return k.id;
            if (k.a < 0) return -1;
        }
    }
    size_t size() const { return count_; }

private:
    struct Slot {
        int64_t a = -1, b = -1, id = 0;
    };
    static size_t hash(int64_t a, int64_t b) {
        uint64_t h = static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(b) + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
        h ^= h >> 31;
        return static_cast<size_t>(h);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& k : old) {
            if (k.a < 0) continue;
            size_t i = hash(k.a, k.b) & mask_;
            while (slots_[i].a >= 0) i = (i + 1) & mask_;
            slots_[i] = k;
        }
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// Splits a solid cell into tetrahedra (4 node ids each, appended to out); returns the count.
// Tets are passed through; pyramids, prisms and hexahedra as documented in util_map.h.
int split_solid(int type, const int64_t* c, int64_t* out);

// Prism (triangles v0-v1-v2 and v3-v4-v5) into 3 tets, quad faces split through their smallest id.
void split_prism(const int64_t* v, int64_t* out);

// Quad into 2 triangles split through its smallest id.
void split_quad(const int64_t* v, int64_t* out);

// Calls f(const T*) with the values viewed as their type; false for an unknown code.
template <class F>
bool with_values(int dtype, const void* p, F&& f) {
    switch (dtype) {
    case 0: f(static_cast<const int8_t*>(p)); return true;
    case 1: f(static_cast<const uint8_t*>(p)); return true;
    case 2: f(static_cast<const int16_t*>(p)); return true;
    case 3: f(static_cast<const int32_t*>(p)); return true;
    case 4: f(static_cast<const float*>(p)); return true;
    case 5: f(static_cast<const double*>(p)); return true;
    case 6: f(static_cast<const int64_t*>(p)); return true;
    default: return false;
    }
}

}  // namespace kz::util::detail
