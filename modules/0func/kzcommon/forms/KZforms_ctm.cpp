// CT volume file ".ctm".
#include "KZforms_ctm.h"

#include "futil/KZbinio.h"
#include "imgs/KZimgs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <vector>

namespace kz {
namespace {

constexpr const char* kCtmMagic = "CTM120";

inline int64_t head_length(int64_t nz) { return 136 + 16 * nz; }

// The tables store positions as 32-bit words; a coded volume past 2 GiB keeps their low 32 bits,
// and the readers take the real 64-bit positions from the sizes.
inline int32_t low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

void clear_arrays(PRJform_ctm* c) {
    c->dk = nullptr;
    c->sizes = nullptr;
    c->offsets = nullptr;
    c->volume = nullptr;
    c->mipx = c->mipy = c->mipz = nullptr;
}

template <class T>
T* alloc_array(int64_t count) {
    if (count < 1) return nullptr;
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// Positions of the coded images, 64-bit, counted from the end of the header.
struct CtmLayout {
    int64_t head_len = 0;
    std::vector<int64_t> slice_pos;
    int64_t mip_pos[3] = {0, 0, 0};
    int64_t mip_pixels[3] = {0, 0, 0};
    int64_t max_coded = 0;
    int64_t end = 0;  // where the images end when they lie back to back
};

// Reads the header: the magic, the fields and the tables; nothing else is required of the file.
bool read_header(BinReader& r, PRJform_ctm* c, CtmLayout& lay) {
    char magic[9] = {};
    if (!read_magic(r, kCtmMagic, 6, magic)) return false;
    std::memcpy(c->magic, magic, 8);
    if (!r.i32s(c->dims, 3) || !r.f64s(c->origin, 2) || !r.f64s(c->dij, 2)) return false;
    const int64_t nx = c->dims[0], ny = c->dims[1], nz = c->dims[2];
    if (nx < 1 || ny < 1 || nz < 1) return false;
    if (!r.fits(nz, 16)) return false;
    c->dk = alloc_array<double>(nz);
    c->sizes = alloc_array<int32_t>(nz);
    c->offsets = alloc_array<int32_t>(nz);
    if (!c->dk || !c->sizes || !c->offsets) return false;
    if (!r.f64s(c->dk, static_cast<size_t>(nz)) || !r.i32s(c->iminmax, 2) || !r.i32s(c->jminmax, 2) ||
        !r.i32s(c->kminmax, 2) || !r.i32(c->signed_) || !r.i32s(c->mmxval, 2) ||
        !r.i32s(c->sizes, static_cast<size_t>(nz)) || !r.i32s(c->offsets, static_cast<size_t>(nz)) ||
        !r.i32s(c->mipdims, 6) || !r.i32s(c->mipsizes, 3) || !r.i32s(c->mipoffsets, 3))
        return false;
    lay.head_len = head_length(nz);
    return true;
}

// A coded image of n pixels takes between n and 3 n bytes.
inline bool coded_size_ok(int64_t size, int64_t pixels) { return size >= pixels && size <= 3 * pixels; }

// Checked before any image is read or allocated: every coded size is one its image can have and the
// projections have the sizes of the volume. The positions follow from the sizes, the images back to
// back; positions past 2 GiB only keep their low 32 bits in the tables.
bool plan_images(const PRJform_ctm* c, CtmLayout& lay) {
    const int64_t nx = c->dims[0], ny = c->dims[1], nz = c->dims[2];
    const int64_t px = nx * ny;
    const int32_t want[6] = {c->dims[1], c->dims[2], c->dims[0], c->dims[2], c->dims[0], c->dims[1]};
    for (int i = 0; i < 6; ++i)
        if (c->mipdims[i] != want[i]) return false;
    lay.slice_pos.resize(static_cast<size_t>(nz));
    int64_t pos = 0;
    lay.max_coded = 0;
    for (int64_t k = 0; k < nz; ++k) {
        const int64_t s = c->sizes[k];
        if (!coded_size_ok(s, px)) return false;
        lay.slice_pos[static_cast<size_t>(k)] = pos;
        lay.max_coded = std::max(lay.max_coded, s);
        pos += s;
    }
    const int64_t mp[3] = {ny * nz, nx * nz, nx * ny};
    for (int i = 0; i < 3; ++i) {
        const int64_t s = c->mipsizes[i];
        if (!coded_size_ok(s, mp[i])) return false;
        lay.mip_pos[i] = pos;
        lay.mip_pixels[i] = mp[i];
        lay.max_coded = std::max(lay.max_coded, s);
        pos += s;
    }
    lay.end = pos;
    return true;
}

// Where the single-image reads find their images: the position tables of the file when they
// differ from the back-to-back sequence, else the 64-bit positions computed from the sizes.
void use_stored_positions(const PRJform_ctm* c, CtmLayout& lay) {
    const int64_t nz = c->dims[2];
    bool back_to_back = true;
    for (int64_t k = 0; back_to_back && k < nz; ++k)
        back_to_back = c->offsets[k] == low32(lay.slice_pos[static_cast<size_t>(k)]);
    for (int i = 0; back_to_back && i < 3; ++i) back_to_back = c->mipoffsets[i] == low32(lay.mip_pos[i]);
    if (back_to_back) return;
    for (int64_t k = 0; k < nz; ++k) lay.slice_pos[static_cast<size_t>(k)] = c->offsets[k];
    for (int i = 0; i < 3; ++i) lay.mip_pos[i] = c->mipoffsets[i];
}

// Whether size bytes at pos (counted from the end of the header) lie inside the file.
inline bool inside(const BinReader& r, const CtmLayout& lay, int64_t pos, int64_t size) {
    return pos >= 0 && static_cast<uint64_t>(lay.head_len) + static_cast<uint64_t>(pos) + static_cast<uint64_t>(size) <=
                           r.size();
}

// Reads count coded bytes at the current position and decodes them; the stream must be used up
// exactly.
bool read_coded(BinReader& r, int64_t count, int32_t nx, int32_t ny, int32_t sign, std::vector<unsigned char>& buf,
                int16_t* out) {
    if (static_cast<int64_t>(buf.size()) < count) return false;
    if (!r.bytes(buf.data(), static_cast<size_t>(count))) return false;
    const KimgDims d{nx, ny, 1};
    return KZimgs_image_uncompress(d, sign, buf.data(), count, out) == count;
}

int open_header(const char* path, PRJform_ctm* c, BinReader& r, CtmLayout& lay) {
    clear_arrays(c);
    if (!path || !r.open(path)) return 0;
    if (!read_header(r, c, lay)) {
        KZforms_free_ctm(c);
        return -1;
    }
    return 1;
}

inline int32_t pix(int32_t sign, int16_t v) { return sign ? v : static_cast<uint16_t>(v); }

// Display bytes: the low 8 bits of (v - lower) * scale, in single precision, unclamped.
void to_display(const PRJform_ctm* c, const int16_t* src, int64_t n, unsigned char* dst) {
    const int64_t lo = c->mmxval[0], hi = c->mmxval[1];
    const float scale = hi > lo ? 255.0f / static_cast<float>(hi - lo) : 1.0f;
    for (int64_t i = 0; i < n; ++i) {
        const float v = static_cast<float>(pix(c->signed_, src[i]) - lo) * scale;
        dst[i] = static_cast<unsigned char>(static_cast<int64_t>(v) & 0xFF);
    }
}

// Reads the window of one slice into a new array; w and h receive its size.
int read_window(const char* path, int mode, int slice, PRJform_ctm* c, int16_t** image, int64_t& w, int64_t& h) {
    *image = nullptr;
    BinReader r;
    CtmLayout lay;
    if (open_header(path, c, r, lay) != 1) return 0;
    const int32_t nx = c->dims[0], ny = c->dims[1], nz = c->dims[2];
    int64_t i0 = 0, i1 = nx - 1, j0 = 0, j1 = ny - 1, k0 = 0, k1 = nz - 1;
    if (mode == 0) {
        i0 = c->iminmax[0], i1 = c->iminmax[1], j0 = c->jminmax[0], j1 = c->jminmax[1];
        k0 = c->kminmax[0], k1 = c->kminmax[1];
    }
    const bool box_ok =
        i0 >= 0 && j0 >= 0 && k0 >= 0 && i1 < nx && j1 < ny && k1 < nz && i1 >= i0 && j1 >= j0 && k1 >= k0;
    if ((mode != 0 && mode != 1) || !box_ok || !plan_images(c, lay)) {
        KZforms_free_ctm(c);
        return -1;
    }
    use_stored_positions(c, lay);
    int64_t k = slice < 0 ? 0 : slice;
    if (k > k1 - k0) k = k1 - k0;
    k += k0;
    // only the wanted slice has to be in the file
    if (!inside(r, lay, lay.slice_pos[static_cast<size_t>(k)], c->sizes[k])) {
        KZforms_free_ctm(c);
        return -1;
    }
    w = i1 - i0 + 1;
    h = j1 - j0 + 1;
    const bool whole = w == nx && h == ny;
    int16_t* out = alloc_array<int16_t>(w * h);
    bool ok = out != nullptr;
    try {
        std::vector<unsigned char> buf(ok ? static_cast<size_t>(c->sizes[k]) : 0);
        std::vector<int16_t> full;
        if (ok && !whole) full.resize(static_cast<size_t>(nx) * ny);
        ok = ok && r.seek(static_cast<uint64_t>(lay.head_len + lay.slice_pos[static_cast<size_t>(k)])) &&
             read_coded(r, c->sizes[k], nx, ny, c->signed_, buf, whole ? out : full.data());
        if (ok && !whole)
            for (int64_t y = 0; y < h; ++y)
                std::memcpy(out + y * w, full.data() + (y + j0) * nx + i0, static_cast<size_t>(w) * sizeof(int16_t));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        std::free(out);
        KZforms_free_ctm(c);
        return -1;
    }
    *image = out;
    return 1;
}

}  // namespace
}  // namespace kz

void KZforms_free_ctm(PRJform_ctm* c) {
    if (!c) return;
    std::free(c->dk);
    std::free(c->sizes);
    std::free(c->offsets);
    std::free(c->volume);
    std::free(c->mipx);
    std::free(c->mipy);
    std::free(c->mipz);
    kz::clear_arrays(c);
}

int KZforms_read_ctm_head(const char* path, PRJform_ctm* c, int32_t* head_len) {
    if (head_len) *head_len = 0;
    kz::BinReader r;
    kz::CtmLayout lay;
    const int res = kz::open_header(path, c, r, lay);
    if (res == 1 && head_len) *head_len = static_cast<int32_t>(lay.head_len);
    return res;
}

int KZforms_read_ctm(const char* path, PRJform_ctm* c) {
    kz::BinReader r;
    kz::CtmLayout lay;
    const int res = kz::open_header(path, c, r, lay);
    if (res != 1) return res;
    // the images are read back to back from the sizes; all of them must be in the file
    if (!kz::plan_images(c, lay) || static_cast<uint64_t>(lay.end) > r.remaining()) {
        KZforms_free_ctm(c);
        return -1;
    }
    const int32_t nx = c->dims[0], ny = c->dims[1], nz = c->dims[2];
    const int64_t px = static_cast<int64_t>(nx) * ny;
    c->volume = kz::alloc_array<int16_t>(px * nz);
    c->mipx = kz::alloc_array<int16_t>(lay.mip_pixels[0]);
    c->mipy = kz::alloc_array<int16_t>(lay.mip_pixels[1]);
    c->mipz = kz::alloc_array<int16_t>(lay.mip_pixels[2]);
    bool ok = c->volume && c->mipx && c->mipy && c->mipz;
    try {
        std::vector<unsigned char> buf(ok ? static_cast<size_t>(lay.max_coded) : 0);
        for (int64_t k = 0; ok && k < nz; ++k)
            ok = kz::read_coded(r, c->sizes[k], nx, ny, c->signed_, buf, c->volume + k * px);
        int16_t* mips[3] = {c->mipx, c->mipy, c->mipz};
        for (int i = 0; ok && i < 3; ++i)
            ok = kz::read_coded(r, c->mipsizes[i], c->mipdims[2 * i], c->mipdims[2 * i + 1], c->signed_, buf, mips[i]);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        KZforms_free_ctm(c);
        return -1;
    }
    return 1;
}

int KZforms_read_ctm_zslice(const char* path, int mode, int slice, PRJform_ctm* c, int16_t** image) {
    int64_t w = 0, h = 0;
    return kz::read_window(path, mode, slice, c, image, w, h);
}

int KZforms_read_ctm_zslicechar(const char* path, int mode, int slice, PRJform_ctm* c, unsigned char** image) {
    *image = nullptr;
    int16_t* raw = nullptr;
    int64_t w = 0, h = 0;
    const int res = kz::read_window(path, mode, slice, c, &raw, w, h);
    if (res != 1) return res;
    unsigned char* out = kz::alloc_array<unsigned char>(w * h);
    if (!out) {
        std::free(raw);
        KZforms_free_ctm(c);
        return -1;
    }
    kz::to_display(c, raw, w * h, out);
    std::free(raw);
    *image = out;
    return 1;
}

int KZforms_read_ctm_mipchar(const char* path, PRJform_ctm* c, unsigned char** mipx, unsigned char** mipy,
                             unsigned char** mipz) {
    unsigned char** outs[3] = {mipx, mipy, mipz};
    for (auto* o : outs) *o = nullptr;
    kz::BinReader r;
    kz::CtmLayout lay;
    if (kz::open_header(path, c, r, lay) != 1) return 0;
    bool ok = kz::plan_images(c, lay);
    if (ok) kz::use_stored_positions(c, lay);
    for (int i = 0; ok && i < 3; ++i) ok = kz::inside(r, lay, lay.mip_pos[i], c->mipsizes[i]);
    if (!ok) {
        KZforms_free_ctm(c);
        return -1;
    }
    unsigned char* imgs[3] = {};
    try {
        std::vector<unsigned char> buf(static_cast<size_t>(std::max({c->mipsizes[0], c->mipsizes[1], c->mipsizes[2]})));
        std::vector<int16_t> raw;
        for (int i = 0; ok && i < 3; ++i) {
            imgs[i] = kz::alloc_array<unsigned char>(lay.mip_pixels[i]);
            raw.resize(static_cast<size_t>(lay.mip_pixels[i]));
            ok = imgs[i] && r.seek(static_cast<uint64_t>(lay.head_len + lay.mip_pos[i])) &&
                 kz::read_coded(r, c->mipsizes[i], c->mipdims[2 * i], c->mipdims[2 * i + 1], c->signed_, buf,
                                raw.data());
            if (ok) kz::to_display(c, raw.data(), lay.mip_pixels[i], imgs[i]);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        for (auto* p : imgs) std::free(p);
        KZforms_free_ctm(c);
        return -1;
    }
    for (int i = 0; i < 3; ++i) *outs[i] = imgs[i];
    return 1;
}

namespace kz {
namespace {

// The header from the record, with the tables given (empty ones while the images are still to come).
void write_ctm_head(BinWriter& w, const PRJform_ctm& c, const int32_t* sizes, const int32_t* offsets,
                    const int32_t* mipdims, const int32_t* mipsizes, const int32_t* mipoffsets) {
    const size_t nz = static_cast<size_t>(c.dims[2]);
    write_magic(w, kCtmMagic);
    w.i32s(c.dims, 3);
    w.f64s(c.origin, 2);
    w.f64s(c.dij, 2);
    w.f64s(c.dk, nz);
    w.i32s(c.iminmax, 2);
    w.i32s(c.jminmax, 2);
    w.i32s(c.kminmax, 2);
    w.i32(c.signed_);
    w.i32s(c.mmxval, 2);
    w.i32s(sizes, nz);
    w.i32s(offsets, nz);
    w.i32s(mipdims, 6);
    w.i32s(mipsizes, 3);
    w.i32s(mipoffsets, 3);
}

}  // namespace

CtmSliceWriter::CtmSliceWriter() = default;
CtmSliceWriter::~CtmSliceWriter() = default;

bool CtmSliceWriter::begin(std::FILE* fp, const PRJform_ctm& c) {
    fp_ = fp;
    behind_.reset();
    behind_at_ = 0;
    const int64_t nx = c.dims[0], ny = c.dims[1], nz = c.dims[2];
    if (!fp || nx < 1 || ny < 1 || nz < 1 || !c.dk) return false;
    const int64_t most = std::max({nx * ny, ny * nz, nx * nz});
    if (3 * most > INT32_MAX) return false;  // a coded image length must fit its 32-bit table word
    try {
        sizes_.assign(static_cast<size_t>(nz), 0);
        offsets_.assign(static_cast<size_t>(nz), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    nz_ = nz;
    placed_ = 0;
    pos_ = 0;
    BinWriter w(fp_);
    const int32_t none[6] = {};
    write_ctm_head(w, c, sizes_.data(), offsets_.data(), none, none, none);
    return w.ok();
}

size_t CtmSliceWriter::coded_most(int32_t nx, int32_t ny) { return 3 * static_cast<size_t>(nx) * static_cast<size_t>(ny); }

int32_t CtmSliceWriter::code(int32_t nx, int32_t ny, int32_t sign, const int16_t* values, unsigned char* out) {
    int32_t len = 0;
    KZimgs_image_compress(KimgDims{nx, ny, 1}, sign, values, out, &len);
    return len;
}

bool CtmSliceWriter::put(const unsigned char* coded, int32_t len) {
    if (placed_ >= nz_ || len < 0) return false;
    BinWriter w(fp_);
    if (!w.bytes(coded, static_cast<size_t>(len))) return false;
    sizes_[static_cast<size_t>(placed_)] = len;
    offsets_[static_cast<size_t>(placed_)] = low32(pos_);
    pos_ += len;
    ++placed_;
    // every 8 MiB handed to the system and its write-back started (the file is written from its start)
    if (pos_ - behind_at_ >= (int64_t{8} << 20)) {
        behind_at_ = pos_;
        if (std::fflush(fp_) != 0) return false;
        const off_t at = ftello(fp_);
        if (at > 0) {
            if (!behind_) behind_ = std::make_unique<WriteBehind>(fileno(fp_), 0, true);
            behind_->written(static_cast<std::uint64_t>(at));
        }
    }
    return true;
}

bool CtmSliceWriter::end(const PRJform_ctm& c) {
    if (placed_ != nz_ || !c.mipx || !c.mipy || !c.mipz || c.dims[2] != nz_) return false;
    const int32_t mipdims[6] = {c.dims[1], c.dims[2], c.dims[0], c.dims[2], c.dims[0], c.dims[1]};
    int32_t mipsizes[3] = {}, mipoffsets[3] = {};
    const int16_t* mips[3] = {c.mipx, c.mipy, c.mipz};
    BinWriter w(fp_);
    try {
        size_t most = 0;
        for (int i = 0; i < 3; ++i) most = std::max(most, coded_most(mipdims[2 * i], mipdims[2 * i + 1]));
        // room for the worst a coding takes, uninitialised: only the pages a code fills are taken
        const std::unique_ptr<unsigned char[]> buf(new unsigned char[most]);
        for (int i = 0; i < 3 && w.ok(); ++i) {
            const int32_t len = code(mipdims[2 * i], mipdims[2 * i + 1], c.signed_, mips[i], buf.get());
            w.bytes(buf.get(), static_cast<size_t>(len));
            mipsizes[i] = len;
            mipoffsets[i] = low32(pos_);
            pos_ += len;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!w.ok() || fseeko(fp_, 0, SEEK_SET) != 0) return false;
    write_ctm_head(w, c, sizes_.data(), offsets_.data(), mipdims, mipsizes, mipoffsets);
    const bool kept = !behind_ || behind_->finish();
    if (!kept) errno = behind_->error();  // the system reported a write of the slices lost
    return w.ok() && fseeko(fp_, 0, SEEK_END) == 0 && kept;
}

}  // namespace kz

// The new file is written under a temporary name; its tables are filled in once every image is
// coded, and only a complete file replaces the target.
int KZforms_write_ctm(const char* path, PRJform_ctm* c) {
    if (!path || !c) return -1;
    const int64_t nx = c->dims[0], ny = c->dims[1], nz = c->dims[2];
    if (nx < 1 || ny < 1 || nz < 1 || !c->dk || !c->volume || !c->mipx || !c->mipy || !c->mipz) return -1;
    const int64_t px = nx * ny;
    if (3 * std::max({px, ny * nz, nx * nz}) > INT32_MAX) return -1;  // a coded image length must fit its table word
    kz::AtomicFile af;
    if (!af.open(path)) return 0;
    kz::CtmSliceWriter out;
    if (!out.begin(af.handle(), *c)) return -1;
    // room for the worst a slice's coding takes, uninitialised: only the pages a code fills are taken
    std::unique_ptr<unsigned char[]> buf;
    try {
        buf.reset(new unsigned char[kz::CtmSliceWriter::coded_most(c->dims[0], c->dims[1])]);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int64_t k = 0; k < nz; ++k)
        if (!out.put(buf.get(), kz::CtmSliceWriter::code(c->dims[0], c->dims[1], c->signed_, c->volume + k * px, buf.get())))
            return -1;
    if (!out.end(*c) || !af.commit()) return -1;
    return 1;
}

int KZforms_rewrite_ctm_head(const char* path, PRJform_ctm* c) {
    if (!path || !c) return -1;
    const int64_t nz = c->dims[2];
    if (nz < 1 || !c->dk || !c->sizes || !c->offsets) return -1;
    std::FILE* fp = std::fopen(path, "r+b");
    if (!fp) return 0;
    // the header's length follows nz: a record of another nz would overwrite coded images
    unsigned char b[4] = {};
    if (std::fseek(fp, 16, SEEK_SET) != 0 || std::fread(b, 1, 4, fp) != 4 ||
        static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24)) != c->dims[2] ||
        std::fseek(fp, 0, SEEK_SET) != 0) {
        std::fclose(fp);
        return -1;
    }
    kz::BinWriter w(fp);
    w.bytes(c->magic, 8);
    w.i32s(c->dims, 3);
    w.f64s(c->origin, 2);
    w.f64s(c->dij, 2);
    w.f64s(c->dk, static_cast<size_t>(nz));
    w.i32s(c->iminmax, 2);
    w.i32s(c->jminmax, 2);
    w.i32s(c->kminmax, 2);
    w.i32(c->signed_);
    w.i32s(c->mmxval, 2);
    w.i32s(c->sizes, static_cast<size_t>(nz));
    w.i32s(c->offsets, static_cast<size_t>(nz));
    w.i32s(c->mipdims, 6);
    w.i32s(c->mipsizes, 3);
    w.i32s(c->mipoffsets, 3);
    const bool ok = w.ok();
    const bool closed = std::fclose(fp) == 0;
    return ok && closed ? 1 : -1;
}
