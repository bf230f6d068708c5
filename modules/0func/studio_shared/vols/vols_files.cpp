// "XYZ5.2" bit-volume files, the raw byte working file, and bit packing in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "KZvols.h"
#include "vols_internal.h"

namespace {

// Only these six characters are compared on reading. The magic field takes eight bytes in the
// file, and its last two are ignored.
constexpr char kMagic[] = "XYZ5.2";
constexpr std::uint64_t kHeaderBytes = 36;

// Fields in file order, 8 + 12 + 12 + 4 = 36 bytes. read_header and write_header move them one by
// one, so padding in memory does not matter, but both must keep this order.
struct XyzHeader {
    char magic[8] = {};
    int32_t dims[3] = {0, 0, 0};
    int32_t bdims[3] = {0, 0, 0};
    int32_t nsub = 0;
};

// Leaves the reader at the first coordinate, where header_consistent and the later reads expect
// it. The fields are filled even when the magic does not match, so that KZvols_files_roibit_read
// can still report the dims.
bool read_header(kz::BinReader& r, XyzHeader& h) {
    r.text(h.magic, 8);
    for (int i = 0; i < 3; ++i) r.i32(h.dims[i]);
    for (int i = 0; i < 3; ++i) r.i32(h.bdims[i]);
    r.i32(h.nsub);
    return r.ok() && std::memcmp(h.magic, kMagic, 6) == 0;
}

// The header's layout is the one this library writes and the file holds all of its data.
bool header_consistent(const XyzHeader& h, const kz::BinReader& r) {
    if (!kz::vols::dims_ok(h.dims)) return false;
    if (h.bdims[0] != kz::vols::row_bytes(h.dims[0]) || h.bdims[1] != h.dims[1] || h.bdims[2] != h.dims[2])
        return false;
    const int64_t ncoord = int64_t{h.dims[0]} + h.dims[1] + h.dims[2];
    // Must come before the subtraction below, which is unsigned and would wrap to a huge number if
    // the coordinates did not fit.
    if (!r.fits(ncoord, 8)) return false;
    // the bits, plane by plane: the product of all three sizes may not fit 64 bits
    const std::uint64_t left = r.remaining() - static_cast<std::uint64_t>(ncoord) * 8;
    // With 2500 bytes left and planes of 1000 bytes, the division allows 2 planes, so a header
    // asking for 3 is refused. Bytes after the last plane are tolerated.
    const std::uint64_t plane = static_cast<std::uint64_t>(h.bdims[0]) * static_cast<std::uint64_t>(h.bdims[1]);
    return plane <= left && static_cast<std::uint64_t>(h.bdims[2]) <= left / plane;
}

// Callers may ignore the result, because they test the writer again before they commit the file.
bool write_header(kz::BinWriter& w, const char* magic8, const int32_t* dims, const int32_t* bdims, int32_t nsub) {
    w.bytes(magic8, 8);
    w.i32s(dims, 3);
    w.i32s(bdims, 3);
    w.i32(nsub);
    return w.ok();
}

// Both ends are inclusive, so first == last is one plane and an empty range cannot be expressed.
bool valid_plane_range(const int32_t* dims, int32_t first, int32_t last) {
    return kz::vols::dims_ok(dims) && first >= 0 && last < dims[2] && last >= first;
}

// Whole transfers at a 64-bit offset (pread or pwrite); false unless every byte moved.
template <class Byte, class Io>
bool transfer_all(int fd, Byte* p, std::uint64_t n, std::uint64_t off, Io io) {
    // A call may move fewer bytes than asked, so pointer, count and offset advance together until
    // nothing is left. An interrupted call is repeated; a return of 0, such as a read at the end
    // of the file, counts as failure.
    while (n > 0) {
        ssize_t k = io(fd, p, n, static_cast<off_t>(off));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::uint64_t>(k);
        off += static_cast<std::uint64_t>(k);
    }
    return true;
}

// Packs one row of nx bytes into bnx bytes, first voxel in bit 7, spare bits 0.
void pack_row(const unsigned char* bytes, int32_t nx, unsigned char mask, unsigned char* bits) {
    // The row is cleared first because the loop only ORs bits in. For nx = 10 the row takes 2
    // bytes, and voxel 9 sets 0x80 >> 1 = 0x40 in byte 1. With mask 2 a byte of 3 counts as set
    // and a byte of 4 does not.
    const int32_t bnx = kz::vols::row_bytes(nx);
    std::memset(bits, 0, static_cast<std::size_t>(bnx));
    for (int32_t x = 0; x < nx; ++x)
        if (bytes[x] & mask) bits[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
}

// Inverse of pack_row, writing the given value for set voxels. The spare bits at the end of the
// row are never looked at.
void unpack_row(const unsigned char* bits, int32_t nx, unsigned char on, unsigned char* bytes) {
    for (int32_t x = 0; x < nx; ++x) bytes[x] = (bits[x >> 3] & (0x80u >> (x & 7))) ? on : 0;
}

}  // namespace

int KZvols_files_roibit_read(const char* path, int32_t* dims, int32_t* bdims, int32_t* nsub, double** x,
                             double** y, double** z, unsigned char** bits) {
    if (!dims || !bdims || !nsub || !x || !y || !z || !bits) return -1;
    // All outputs are reset before anything can fail, so after -1 the caller finds null pointers
    // and can free them without harm.
    for (int i = 0; i < 3; ++i) dims[i] = bdims[i] = 0;
    *nsub = 0;
    *x = *y = *z = nullptr;
    *bits = nullptr;
    if (!path) return -1;
    kz::BinReader r;
    if (!r.open(path)) return -1;
    XyzHeader h;
    // The result is kept rather than acted on at once, so that the dims reach the caller before a
    // bad header is refused.
    const bool magic_ok = read_header(r, h);
    for (int i = 0; i < 3; ++i) {
        dims[i] = h.dims[i];
        bdims[i] = h.bdims[i];
    }
    *nsub = h.nsub;
    if (!magic_ok || !header_consistent(h, r)) return -1;
    // The product cannot overflow here, as header_consistent has already bounded it by the size of
    // the file.
    const std::size_t nbits = static_cast<std::size_t>(int64_t{h.bdims[0]} * h.bdims[1] * h.bdims[2]);
    double* ax = static_cast<double*>(std::malloc(sizeof(double) * static_cast<std::size_t>(h.dims[0])));
    double* ay = static_cast<double*>(std::malloc(sizeof(double) * static_cast<std::size_t>(h.dims[1])));
    double* az = static_cast<double*>(std::malloc(sizeof(double) * static_cast<std::size_t>(h.dims[2])));
    unsigned char* ab = static_cast<unsigned char*>(std::malloc(nbits));
    bool ok = ax && ay && az && ab;
    // The reads run in file order and stop at the first failure. The arrays reach the caller only
    // when all four are filled; otherwise they are freed here, where free accepts a null from a
    // failed malloc.
    ok = ok && r.f64s(ax, static_cast<std::size_t>(h.dims[0])) && r.f64s(ay, static_cast<std::size_t>(h.dims[1])) &&
         r.f64s(az, static_cast<std::size_t>(h.dims[2])) && r.bytes(ab, nbits);
    if (!ok) {
        std::free(ax);
        std::free(ay);
        std::free(az);
        std::free(ab);
        return -1;
    }
    *x = ax;
    *y = ay;
    *z = az;
    *bits = ab;
    return 1;
}

int KZvols_files_roibit_write(const char* path, const int32_t* dims, int32_t nsub, const double* x,
                              const double* y, const double* z, const unsigned char* bits) {
    // Sizes of 0 are accepted, unlike in the reader, and give a file without voxels; a null array
    // is allowed where its size is 0.
    if (!path || !dims || dims[0] < 0 || dims[1] < 0 || dims[2] < 0) return -1;
    const int32_t bdims[3] = {kz::vols::row_bytes(dims[0]), dims[1], dims[2]};
    const int64_t nbits = int64_t{bdims[0]} * bdims[1] * bdims[2];
    if ((dims[0] > 0 && !x) || (dims[1] > 0 && !y) || (dims[2] > 0 && !z) || (nbits > 0 && !bits)) return -1;
    char magic[8] = {};
    std::memcpy(magic, kMagic, 6);
    kz::AtomicFile f(path);
    if (!f.is_open()) return -1;
    kz::BinWriter w(f.handle());
    write_header(w, magic, dims, bdims, nsub);
    w.f64s(x, static_cast<std::size_t>(dims[0]));
    w.f64s(y, static_cast<std::size_t>(dims[1]));
    w.f64s(z, static_cast<std::size_t>(dims[2]));
    if (nbits > 0) w.bytes(bits, static_cast<std::size_t>(nbits));
    // Tested once for all the writes above and before the commit, so that a file cut short never
    // replaces an existing one.
    if (!w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

int KZvols_files_roibit_merge_read(const char* path1, const char* path2, const char* path3, int mode,
                                   const char* out_path, unsigned char* buf, int64_t buf_size) {
    if (!path1 || !path2 || !path3 || !out_path) return -1;
    const char* paths[3] = {path1, path2, path3};
    kz::BinReader in[3];
    XyzHeader h[3];
    // The three files must agree in dims, bit dims and nsub. Their coordinates are not compared;
    // the output takes those of the first file.
    for (int i = 0; i < 3; ++i) {
        if (!in[i].open(paths[i]) || !read_header(in[i], h[i]) || !header_consistent(h[i], in[i])) return -1;
        if (i > 0 && (std::memcmp(h[i].dims, h[0].dims, sizeof h[0].dims) != 0 ||
                      std::memcmp(h[i].bdims, h[0].bdims, sizeof h[0].bdims) != 0 || h[i].nsub != h[0].nsub))
            return -1;
    }
    const int32_t bnx = h[0].bdims[0], bny = h[0].bdims[1], bnz = h[0].bdims[2];
    const std::size_t plane = static_cast<std::size_t>(int64_t{bnx} * bny);
    if (!buf || buf_size < static_cast<int64_t>(plane) * bnz) return -1;
    // Votes needed; a mode outside 0 .. 2 is taken as the nearest one.
    const int vote = mode <= 0 ? 1 : (mode == 1 ? 2 : 3);
    // One plane per input is held at a time, so memory use does not grow with the number of
    // planes.
    std::vector<unsigned char> planes[3], result(plane);
    for (auto& p : planes) p.resize(plane);

    kz::AtomicFile out(out_path);
    if (!out.is_open()) return -1;
    kz::BinWriter w(out.handle());
    write_header(w, h[0].magic, h[0].dims, h[0].bdims, h[0].nsub);
    const std::size_t ncoord = static_cast<std::size_t>(int64_t{h[0].dims[0]} + h[0].dims[1] + h[0].dims[2]);
    std::vector<double> coord(ncoord);
    if (!in[0].f64s(coord.data(), ncoord) || !w.f64s(coord.data(), ncoord)) return -1;
    // The other two readers step over their coordinates, so that all three stand at their first
    // bit plane when the loop starts.
    for (int i = 1; i < 3; ++i)
        if (!in[i].skip(ncoord * 8)) return -1;

    for (int32_t k = 0; k < bnz; ++k) {
        for (int i = 0; i < 3; ++i)
            if (!in[i].bytes(planes[i].data(), plane)) return -1;
        // a bit is set where at least vote of the three files set it: any, the majority, all
        const unsigned char* a = planes[0].data();
        const unsigned char* b = planes[1].data();
        const unsigned char* c = planes[2].data();
        unsigned char* r = result.data();
        // Bitwise operations vote on eight voxels at once. For two votes, a = 1100, b = 1010 and c
        // = 0110 give a & b = 1000 and c & (a | b) = 0110, together 1110.
        if (vote == 1)
            for (std::size_t i = 0; i < plane; ++i) r[i] = static_cast<unsigned char>(a[i] | b[i] | c[i]);
        else if (vote == 2)
            for (std::size_t i = 0; i < plane; ++i)
                r[i] = static_cast<unsigned char>((a[i] & b[i]) | (c[i] & (a[i] | b[i])));
        else
            for (std::size_t i = 0; i < plane; ++i) r[i] = static_cast<unsigned char>(a[i] & b[i] & c[i]);
        // The caller's buffer fills as the planes are merged, so after a failure it may hold the
        // first planes although no output file was committed.
        std::memcpy(buf + static_cast<std::size_t>(k) * plane, result.data(), plane);
        if (!w.bytes(result.data(), plane)) return -1;
        // Progress in percent on every fifth plane; the 64-bit product keeps k * 100 from
        // overflowing.
        if (k % 5 == 0) kz::vols::status(static_cast<int>(int64_t{k} * 100 / bnz));
    }
    return out.commit() ? 1 : -1;
}

int KZvols_files_roibit2bytes(const int32_t* dims, const int32_t* bdims, const unsigned char* bits,
                              const unsigned char* value, const char* byte_path) {
    if (!kz::vols::dims_ok(dims) || !bdims || !bits || !value || !byte_path) return -1;
    // Rows longer than needed are accepted, since the loop below steps through the bits by
    // bdims[0] and not by the smallest row size.
    if (bdims[0] < kz::vols::row_bytes(dims[0]) || bdims[1] != dims[1] || bdims[2] != dims[2]) return -1;
    const int32_t nx = dims[0], ny = dims[1];
    const std::size_t plane = static_cast<std::size_t>(int64_t{nx} * ny);
    const std::size_t bplane = static_cast<std::size_t>(int64_t{bdims[0]} * bdims[1]);
    std::vector<unsigned char> bytes(plane);
    kz::AtomicFile f(byte_path);
    if (!f.is_open()) return -1;
    kz::BinWriter w(f.handle());
    for (int32_t k = 0; k < bdims[2]; ++k) {
        const unsigned char* src = bits + static_cast<std::size_t>(k) * bplane;
        for (int32_t j = 0; j < ny; ++j)
            unpack_row(src + static_cast<std::size_t>(j) * bdims[0], nx, *value,
                       bytes.data() + static_cast<std::size_t>(j) * nx);
        w.bytes(bytes.data(), plane);
    }
    if (!w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

int KZvols_files_bytes2roibit(const char* byte_path, const int32_t* dims, const int32_t* bdims, int32_t nsub,
                              const double* x, const double* y, const double* z, const unsigned char* mask,
                              const char* out_path) {
    if (!byte_path || !out_path || !mask || !x || !y || !z || !kz::vols::dims_ok(dims) || !bdims) return -1;
    // The row size must match exactly here, because it goes into the header and header_consistent
    // refuses any other value on reading.
    if (bdims[0] != kz::vols::row_bytes(dims[0]) || bdims[1] != dims[1] || bdims[2] != dims[2]) return -1;
    const int32_t nx = dims[0], ny = dims[1], nz = dims[2];
    const std::size_t plane = static_cast<std::size_t>(int64_t{nx} * ny);
    const std::size_t bplane = static_cast<std::size_t>(int64_t{bdims[0]} * ny);
    kz::BinReader r;
    // The byte file must hold all nz planes before the output is opened.
    if (!r.open(byte_path) || !r.fits(nz, plane)) return -1;
    std::vector<unsigned char> bytes(plane), bits(bplane);
    char magic[8] = {};
    std::memcpy(magic, kMagic, 6);
    kz::AtomicFile f(out_path);
    if (!f.is_open()) return -1;
    kz::BinWriter w(f.handle());
    write_header(w, magic, dims, bdims, nsub);
    w.f64s(x, static_cast<std::size_t>(nx));
    w.f64s(y, static_cast<std::size_t>(ny));
    w.f64s(z, static_cast<std::size_t>(nz));
    for (int32_t k = 0; k < nz; ++k) {
        // Returning without a commit leaves an existing output file as it was.
        if (!r.bytes(bytes.data(), plane)) return -1;
        for (int32_t j = 0; j < ny; ++j)
            pack_row(bytes.data() + static_cast<std::size_t>(j) * nx, nx, *mask,
                     bits.data() + static_cast<std::size_t>(j) * bdims[0]);
        w.bytes(bits.data(), bplane);
    }
    if (!w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

int KZvols_files_bytes_read_planes(const char* path, const int32_t* dims, int32_t first, int32_t last,
                                   unsigned char* buf) {
    if (!path || !buf || !valid_plane_range(dims, first, last)) return -1;
    const std::uint64_t plane = static_cast<std::uint64_t>(dims[0]) * static_cast<std::uint64_t>(dims[1]);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Only the requested planes are read. For 512 x 512 planes, first = 100 starts at byte
    // 26214400. A file that ends too early gives -1, possibly with part of buf already filled.
    const bool ok = transfer_all(fd, buf, plane * static_cast<std::uint64_t>(last - first + 1),
                              plane * static_cast<std::uint64_t>(first), ::pread);
    ::close(fd);
    return ok ? 1 : -1;
}

int KZvols_files_bytes_write_planes(const char* path, const int32_t* dims, int32_t first, int32_t last,
                                    const unsigned char* buf) {
    if (!path || !buf || !valid_plane_range(dims, first, last)) return -1;
    const std::uint64_t plane = static_cast<std::uint64_t>(dims[0]) * static_cast<std::uint64_t>(dims[1]);
    // Opened without O_CREAT or O_TRUNC: the working file must exist, and its other planes stay as
    // they are. The planes are changed in place, so a failure can leave some of them partly
    // written.
    int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    bool ok = transfer_all(fd, buf, plane * static_cast<std::uint64_t>(last - first + 1),
                         plane * static_cast<std::uint64_t>(first), ::pwrite);
    // A delayed write error may show up only on close, so a failed close counts as a failed write.
    if (::close(fd) != 0) ok = false;
    return ok ? 1 : -1;
}

void KZvols_roibit_unpack(const unsigned char* bits, int extent, const int32_t* dims, unsigned char* bytes) {
    if (!bits || !bytes || !dims || dims[0] <= 0) return;
    // Extent 1 uses only dims[0], and extent 2 does not use dims[2]. An extent outside 1 .. 3 also
    // gets a row count here but is refused on the next line.
    const int64_t rows = extent == 1 ? 1 : extent == 2 ? int64_t{dims[1]} : int64_t{dims[1]} * dims[2];
    if (extent < 1 || extent > 3 || rows <= 0) return;
    const int32_t nx = dims[0], bnx = kz::vols::row_bytes(nx);
    // Each packed row starts on a new byte, so the two strides differ: with nx = 10, row j starts
    // at bit byte 2j and voxel byte 10j.
    for (int64_t j = 0; j < rows; ++j)
        unpack_row(bits + j * bnx, nx, 1, bytes + j * nx);
}

void KZvols_roibit_pack(const unsigned char* bytes, int extent, const int32_t* dims, const unsigned char* mask,
                        unsigned char* bits) {
    if (!bits || !bytes || !dims || !mask || dims[0] <= 0) return;
    const int64_t rows = extent == 1 ? 1 : extent == 2 ? int64_t{dims[1]} : int64_t{dims[1]} * dims[2];
    if (extent < 1 || extent > 3 || rows <= 0) return;
    // Same strides as in KZvols_roibit_unpack, so packing with mask 1 restores the voxels that it
    // unpacked.
    const int32_t nx = dims[0], bnx = kz::vols::row_bytes(nx);
    for (int64_t j = 0; j < rows; ++j)
        pack_row(bytes + j * nx, nx, *mask, bits + j * bnx);
}
