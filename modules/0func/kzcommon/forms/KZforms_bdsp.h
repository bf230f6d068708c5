// Displacement result file ".Bdsp" ("BDO6.2" layout 1, "BDS8.0" layout 2), written by the solver:
// layout probe, step count and the reading of one stored step without loading the whole file.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "KZforms.h"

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
