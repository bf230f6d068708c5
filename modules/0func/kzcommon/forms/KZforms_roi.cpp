// Region-of-interest file ".roi".
#include "KZforms_roi.h"

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "KZforms_ctm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace kz {
namespace {

constexpr const char* kRoiMagic = "ROI120";

inline int64_t roi_head_length(int64_t nz) { return 188 + 8 * nz; }

template <class T>
T* alloc_array(int64_t count) {
    if (count < 1) return nullptr;
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// Voxel count of positive dims, or -1 when it cannot be held.
int64_t voxel_count(const int32_t* dims) {
    if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1) return -1;
    int64_t n = 0;
    if (__builtin_mul_overflow(static_cast<int64_t>(dims[0]), static_cast<int64_t>(dims[1]), &n) ||
        __builtin_mul_overflow(n, static_cast<int64_t>(dims[2]), &n))
        return -1;
    return n;
}

// Reads the header fields after the magic into the record; dk is allocated.
bool read_roi_fields(BinReader& r, PRJform_roi* roi) {
    if (!r.i32s(roi->dims, 3) || !r.f64s(roi->origin, 2) || !r.f64s(roi->dij, 2)) return false;
    if (voxel_count(roi->dims) < 0 || !r.fits(roi->dims[2], 8)) return false;
    roi->dk = alloc_array<double>(roi->dims[2]);
    return roi->dk && r.f64s(roi->dk, static_cast<size_t>(roi->dims[2])) && r.i32s(roi->ctm_i, 2) &&
           r.i32s(roi->ctm_j, 2) && r.i32s(roi->ctm_k, 2) && r.i32s(roi->thres, 7) && r.i32s(roi->all_thval, 14) &&
           r.i32s(roi->grpflag, 7);
}

bool read_roi_header(BinReader& r, PRJform_roi* roi) {
    char magic[9] = {};
    if (!read_magic(r, kRoiMagic, 6, magic)) return false;
    std::memcpy(roi->magic, magic, 8);
    return read_roi_fields(r, roi);
}

// Walks the run stream in volume order. Each run is one value byte and an int32 count > 0.
class RunStream {
public:
    explicit RunStream(BinReader& r) : r_(r) {}
    // The next run; false at the end of the file or on a bad run (bad() tells which).
    bool next(unsigned char& value, int64_t& count) {
        if (pos_ + 5 > len_) {
            const size_t keep = len_ - pos_;
            std::memmove(buf_, buf_ + pos_, keep);
            len_ = keep;
            pos_ = 0;
            const uint64_t want = std::min<uint64_t>(sizeof(buf_) - keep, r_.remaining());
            if (want > 0) {
                if (!r_.bytes(buf_ + keep, static_cast<size_t>(want))) {
                    bad_ = true;
                    return false;
                }
                len_ += static_cast<size_t>(want);
            }
            if (len_ < 5) {
                if (len_ > 0) bad_ = true;  // a cut run
                return false;
            }
        }
        const unsigned char* p = buf_ + pos_;
        value = p[0];
        const int32_t c = static_cast<int32_t>(static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8) |
                                               (static_cast<uint32_t>(p[3]) << 16) | (static_cast<uint32_t>(p[4]) << 24));
        pos_ += 5;
        if (c < 1) {
            bad_ = true;
            return false;
        }
        count = c;
        return true;
    }
    bool bad() const { return bad_; }

private:
    BinReader& r_;
    unsigned char buf_[1 << 16];
    size_t pos_ = 0;
    size_t len_ = 0;
    bool bad_ = false;
};

// Fills the voxels [from, to) of the volume order into out (out[0] is voxel from), continuing
// the current run. false when the runs end first or a run is bad.
class VoxelFeed {
public:
    explicit VoxelFeed(BinReader& r) : runs_(r) {}
    bool fill(int64_t from, int64_t to, unsigned char* out) {
        // skip to from
        while (at_ < from) {
            if (left_ == 0 && !runs_.next(value_, left_)) return false;
            const int64_t k = std::min(left_, from - at_);
            left_ -= k;
            at_ += k;
        }
        while (at_ < to) {
            if (left_ == 0 && !runs_.next(value_, left_)) return false;
            const int64_t k = std::min(left_, to - at_);
            if (out) std::memset(out + (at_ - from), value_, static_cast<size_t>(k));
            left_ -= k;
            at_ += k;
        }
        return true;
    }

private:
    RunStream runs_;
    unsigned char value_ = 0;
    int64_t left_ = 0;
    int64_t at_ = 0;
};

// The largest volume the readers accept: one a CT header could describe (at most 2^31 voxels)
// and that the machine's memory can hold.
constexpr int64_t kMaxVoxels = int64_t{1} << 31;

// Checked before anything of the volume is allocated: the volume is within the limit and the
// run stream from the current position covers exactly its voxels, no fewer and no more. The
// reader is left where it was.
bool runs_cover_volume(BinReader& r, const int32_t* dims) {
    const int64_t n = voxel_count(dims);
    if (n < 1 || n > kMaxVoxels || !memory_can_hold(static_cast<uint64_t>(n))) return false;
    const uint64_t start = r.tell();
    int64_t covered = 0;
    {
        RunStream runs(r);
        unsigned char value = 0;
        int64_t count = 0;
        while (covered <= n && runs.next(value, count)) covered += count;
        if (runs.bad()) return false;
    }
    return covered == n && r.seek(start);
}

// Whether the grid of dims fits the CT volume beside the ROI file at path (with plane_only, its plane: the slice
// count is then its caller's to check), or, where no CT volume can be read there, has at most
// KZforms_roi_voxels_alone voxels in all.
bool fits_ct(const char* path, const int32_t* dims, bool plane_only);

// The volume of a ROI file before any of it is allocated: its grid fits its project's CT volume (for a reader of
// one slice, the slice's plane) and the runs cover it (runs_cover_volume).
bool volume_readable(const char* path, BinReader& r, const int32_t* dims, bool plane_only = false) {
    return fits_ct(path, dims, plane_only) && runs_cover_volume(r, dims);
}

bool fits_ct(const char* path, const int32_t* dims, bool plane_only) {
    if (!path || !dims) return false;
    // without a CT volume to hold it to, a ROI's grid is at most what the largest image holds (its runs can claim
    // any grid in a few bytes, a slice in 8)
    const auto grid_allowed = [&] {
        int64_t n = 0;
        return dims[0] >= 0 && dims[1] >= 0 && dims[2] >= 0 &&
               !__builtin_mul_overflow(static_cast<int64_t>(dims[0]), static_cast<int64_t>(dims[1]), &n) &&
               !__builtin_mul_overflow(n, static_cast<int64_t>(dims[2]), &n) && n <= KZforms_roi_voxels_alone;
    };
    std::string ctm;
    if (!filname(path, ".ctm", ctm)) return grid_allowed();
    PRJform_ctm ct{};
    int32_t len = 0;
    const int rc = KZforms_read_ctm_head(ctm.c_str(), &ct, &len);
    const int32_t cx = ct.dims[0], cy = ct.dims[1], cz = ct.dims[2];
    if (rc == 1) KZforms_free_ctm(&ct);
    if (rc != 1) return grid_allowed();
    return dims[0] <= cx && dims[1] <= cy && (plane_only || dims[2] <= cz);
}

}  // namespace
}  // namespace kz

int KZforms_roi_fits_ct(const char* path, const int32_t* dims) { return kz::fits_ct(path, dims, false) ? 1 : 0; }

void KZforms_free_roi(PRJform_roi* roi) {
    if (!roi) return;
    std::free(roi->dk);
    std::free(roi->volume);
    roi->dk = nullptr;
    roi->volume = nullptr;
}

void KZforms_free_roibit(PRJform_roibit* bit) {
    if (!bit) return;
    std::free(bit->x);
    std::free(bit->y);
    std::free(bit->z);
    std::free(bit->bits);
    bit->x = bit->y = bit->z = nullptr;
    bit->bits = nullptr;
}

void KZforms_free_roifloat(PRJform_roifloat* f) {
    if (!f) return;
    std::free(f->x);
    std::free(f->y);
    std::free(f->z);
    std::free(f->values);
    f->x = f->y = f->z = nullptr;
    f->values = nullptr;
}

int KZforms_read_roi_head(const char* path, PRJform_roi* roi, int32_t* head_len) {
    if (head_len) *head_len = 0;
    roi->dk = nullptr;
    roi->volume = nullptr;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    if (!kz::read_roi_header(r, roi)) {
        KZforms_free_roi(roi);
        return -1;
    }
    if (head_len) *head_len = static_cast<int32_t>(kz::roi_head_length(roi->dims[2]));
    return 1;
}

int KZforms_read_roi(const char* path, PRJform_roi* roi) {
    roi->dk = nullptr;
    roi->volume = nullptr;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    bool ok = kz::read_roi_header(r, roi) && kz::volume_readable(path, r, roi->dims);
    if (ok) {
        // the header's check has refused a count that does not fit; the test here says so to the compiler too
        const int64_t n = kz::voxel_count(roi->dims);
        roi->volume = n > 0 ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n))) : nullptr;
        ok = roi->volume != nullptr;
        if (ok) {
            kz::VoxelFeed feed(r);
            ok = feed.fill(0, n, roi->volume);
        }
    }
    if (!ok) {
        KZforms_free_roi(roi);
        return -1;
    }
    return 1;
}

int KZforms_read_roi_zslice(const char* path, int full, int slice, PRJform_roi* roi, unsigned char** image) {
    *image = nullptr;
    roi->dk = nullptr;
    roi->volume = nullptr;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    if (!kz::read_roi_header(r, roi)) {
        KZforms_free_roi(roi);
        return 0;
    }
    if (!kz::volume_readable(path, r, roi->dims, true)) {
        KZforms_free_roi(roi);
        return -1;
    }
    const int64_t plane = static_cast<int64_t>(roi->dims[0]) * roi->dims[1];
    const int64_t k = std::clamp<int64_t>(slice, 0, roi->dims[2] - 1);
    unsigned char* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(plane)));
    bool ok = out != nullptr;
    if (ok) {
        kz::VoxelFeed feed(r);
        ok = feed.fill(k * plane, (k + 1) * plane, out);
    }
    if (!ok) {
        std::free(out);
        KZforms_free_roi(roi);
        return -1;
    }
    if (!full) {
        for (int64_t i = 0; i < plane; ++i) out[i] &= 1;
        for (int g = 1; g < 7; ++g) roi->grpflag[g] = 0;
    }
    *image = out;
    return 1;
}

void KZforms_read_roi_check(const char* path, int32_t* result) {
    PRJform_roi roi{};
    int32_t len = 0;
    const int res = KZforms_read_roi_head(path, &roi, &len);
    const bool used = res == 1 && roi.grpflag[0] != 0;
    KZforms_free_roi(&roi);
    if (result) *result = used ? 1 : 0;
}

int KZforms_read_roibit(const char* path, const unsigned char* mask, PRJform_roibit* bit) {
    bit->x = bit->y = bit->z = nullptr;
    bit->bits = nullptr;
    if (!mask) return -1;
    const unsigned char m = *mask;
    if (m != 0 && (m & (m - 1)) != 0) return -1;
    if (m & 0x80) return -1;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    PRJform_roi roi{};
    char magic[9] = {};
    bool ok = kz::read_magic(r, kz::kRoiMagic, 6, magic);
    if (ok) {
        std::memcpy(bit->magic, magic, 8);
        ok = kz::read_roi_fields(r, &roi) && kz::volume_readable(path, r, roi.dims);
    }
    std::vector<unsigned char> slice;
    if (ok) {
        const int64_t nx = roi.dims[0], ny = roi.dims[1], nz = roi.dims[2];
        std::memcpy(bit->dims, roi.dims, sizeof bit->dims);
        bit->rowbytes = static_cast<int32_t>((nx + 7) / 8);
        bit->nrow = roi.dims[1];
        bit->nslice = roi.dims[2];
        bit->x = kz::alloc_array<double>(nx);
        bit->y = kz::alloc_array<double>(ny);
        bit->z = kz::alloc_array<double>(nz);
        bit->bits = kz::alloc_array<unsigned char>(nz * ny * bit->rowbytes);
        ok = bit->x && bit->y && bit->z && bit->bits;
        if (ok) {
            try {
                slice.resize(static_cast<size_t>(nx * ny));
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
        if (ok) {
            for (int64_t i = 0; i < nx; ++i) bit->x[i] = roi.origin[0] + static_cast<double>(i + roi.ctm_i[0]) * roi.dij[0];
            for (int64_t j = 0; j < ny; ++j) bit->y[j] = roi.origin[1] + static_cast<double>(j + roi.ctm_j[0]) * roi.dij[1];
            std::memcpy(bit->z, roi.dk, static_cast<size_t>(nz) * sizeof(double));
            bit->mask = m;
            int region = 0;
            while (m && !(m & (1u << region))) ++region;
            if (m != 0 && roi.grpflag[region] >= 1) {
                kz::VoxelFeed feed(r);
                const int64_t rb = bit->rowbytes;
                for (int64_t k = 0; ok && k < nz; ++k) {
                    ok = feed.fill(k * nx * ny, (k + 1) * nx * ny, slice.data());
                    for (int64_t y = 0; ok && y < ny; ++y) {
                        const unsigned char* s = slice.data() + y * nx;
                        unsigned char* d = bit->bits + rb * (y + ny * k);
                        for (int64_t x = 0; x < nx; ++x)
                            if (s[x] & m) d[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
                    }
                }
            }
        }
    }
    KZforms_free_roi(&roi);
    if (!ok) {
        KZforms_free_roibit(bit);
        return -1;
    }
    return 1;
}

int KZforms_write_roi(const char* path, PRJform_roi* roi) {
    if (!path || !roi) return -1;
    const int64_t n = kz::voxel_count(roi->dims);
    if (n < 0 || !roi->dk || !roi->volume) return -1;
    kz::AtomicFile af;
    if (!af.open(path)) return 0;
    kz::BinWriter w(af.handle());
    kz::write_magic(w, kz::kRoiMagic);
    w.i32s(roi->dims, 3);
    w.f64s(roi->origin, 2);
    w.f64s(roi->dij, 2);
    w.f64s(roi->dk, static_cast<size_t>(roi->dims[2]));
    w.i32s(roi->ctm_i, 2);
    w.i32s(roi->ctm_j, 2);
    w.i32s(roi->ctm_k, 2);
    w.i32s(roi->thres, 7);
    w.i32s(roi->all_thval, 14);
    w.i32s(roi->grpflag, 7);
    if (!w.ok()) return -1;
    // maximal runs of voxel values with bit 7 cleared; a run longer than an int32 count is split
    unsigned char buf[5 * 8192];
    size_t used = 0;
    auto emit = [&](unsigned char v, int64_t count) {
        while (count > 0) {
            const int64_t c = std::min<int64_t>(count, INT32_MAX);
            if (used + 5 > sizeof buf) {
                w.bytes(buf, used);
                used = 0;
            }
            unsigned char* p = buf + used;
            p[0] = v;
            const uint32_t u = static_cast<uint32_t>(c);
            p[1] = static_cast<unsigned char>(u);
            p[2] = static_cast<unsigned char>(u >> 8);
            p[3] = static_cast<unsigned char>(u >> 16);
            p[4] = static_cast<unsigned char>(u >> 24);
            used += 5;
            count -= c;
        }
    };
    const unsigned char* v = roi->volume;
    unsigned char cur = v[0] & 0x7F;
    int64_t start = 0;
    for (int64_t i = 1; i < n; ++i) {
        const unsigned char b = v[i] & 0x7F;
        if (b != cur) {
            emit(cur, i - start);
            cur = b;
            start = i;
        }
    }
    emit(cur, n - start);
    if (used > 0) w.bytes(buf, used);
    if (!w.ok() || !af.commit()) return -1;
    return 1;
}
