/*
 * Checks the bit-volume file functions by writing small volumes to a temporary directory, reading
 * them back and comparing the bytes. BitVol builds the expected data in memory and writes it, and
 * ReadBack loads a path and frees what the reader allocated. The refusal tests damage a written
 * file or build a header by hand, then expect -1 and null pointers. The merge tests combine three
 * files by votes, and the remaining ones cover byte files, access by plane and packing in memory.
 * Each test that needs files makes its own directory, so no test depends on another's output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "futil/KZbinio.h"
#include "test_util.h"
#include "vols/KZvols.h"

namespace {

// In-memory volume with one bit per voxel, x running fastest, then y, then z. Rows are padded to
// whole bytes and the highest bit of a byte is its first voxel. A width of 9 gives bnx = (9 + 7) /
// 8 = 2 bytes, with seven spare bits at the end of each row.
struct BitVol {
    int32_t dims[3];
    int32_t bnx;
    std::vector<double> x, y, z;
    std::vector<unsigned char> bits;
    BitVol(int32_t nx, int32_t ny, int32_t nz) : dims{nx, ny, nz}, bnx((nx + 7) / 8) {
        // The three axes get different starts and steps, one of them negative, so coordinate
        // arrays returned in the wrong order would show.
        for (int i = 0; i < nx; ++i) x.push_back(0.5 * i);
        for (int i = 0; i < ny; ++i) y.push_back(1.0 + i);
        for (int i = 0; i < nz; ++i) z.push_back(-2.0 * i);
        bits.assign(static_cast<size_t>(bnx) * ny * nz, 0);
    }
    // The indices must lie inside dims. In a 9 x 3 x 4 volume, voxel (8, 2, 3) goes to byte 1 + 2
    // * (2 + 3 * 3) = 23, the last of 24, under mask 0x80.
    void set(int i, int j, int k) { bits[i / 8 + bnx * (j + dims[1] * k)] |= 0x80 >> (i % 8); }
    int write(const std::string& p, int32_t nsub = 2) const {
        return KZvols_files_roibit_write(p.c_str(), dims, nsub, x.data(), y.data(), z.data(), bits.data());
    }
};

// Reads a file on construction and owns the four arrays until it goes out of scope. The pointers
// start as null, so the destructor can free them after a refused read and a test can see that
// nothing was handed out. Use dims, bdims and nsub only once rc is 1.
struct ReadBack {
    int32_t dims[3], bdims[3], nsub;
    double *x = nullptr, *y = nullptr, *z = nullptr;
    unsigned char* bits = nullptr;
    int rc;
    explicit ReadBack(const std::string& p) {
        rc = KZvols_files_roibit_read(p.c_str(), dims, bdims, &nsub, &x, &y, &z, &bits);
    }
    ~ReadBack() {
        std::free(x);
        std::free(y);
        std::free(z);
        std::free(bits);
    }
};

// Overwrites n bytes at offset off and leaves the rest alone: "r+b" needs an existing file and
// does not truncate it. A failed ASSERT here ends only this helper, not the test that called it.
void patch(const std::string& path, long off, const void* data, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, off, SEEK_SET);
    std::fwrite(data, 1, n, f);
    std::fclose(f);
}

TEST(VolsFiles, WriteReadRoundTripWithSpareBits) {
    kz_test::TempDir d;
    BitVol v(9, 3, 4);
    v.set(0, 0, 0);
    v.set(8, 2, 3);
    v.set(4, 1, 2);
    const std::string p = d.file("a.xyz");
    ASSERT_EQ(v.write(p, 3), 1);
    // 36 header bytes, 16 coordinates of 8 bytes and 24 bytes of bits make 188.
    EXPECT_EQ(kz::file_size64(p), 36 + 8 * (9 + 3 + 4) + 2 * 3 * 4);
    ReadBack r(p);
    ASSERT_EQ(r.rc, 1);
    EXPECT_EQ(r.dims[0], 9);
    EXPECT_EQ(r.bdims[0], 2);
    EXPECT_EQ(r.bdims[1], 3);
    EXPECT_EQ(r.bdims[2], 4);
    EXPECT_EQ(r.nsub, 3);
    EXPECT_EQ(r.x[8], 4.0);
    EXPECT_EQ(r.y[2], 3.0);
    EXPECT_EQ(r.z[3], -6.0);
    EXPECT_EQ(std::memcmp(r.bits, v.bits.data(), v.bits.size()), 0);
}

TEST(VolsFiles, ReaderRefusesBadHeadersAndShortFiles) {
    kz_test::TempDir d;
    BitVol v(16, 2, 2);
    v.set(3, 1, 1);
    const std::string p = d.file("a.xyz");
    ASSERT_EQ(v.write(p), 1);
    {  // any two bytes after the six characters are accepted
        patch(p, 6, "\x7f\x01", 2);
        ReadBack r(p);
        EXPECT_EQ(r.rc, 1);
    }
    struct Case {
        long off;
        std::vector<unsigned char> bytes;
    };
    // The sizes start at offset 8, so 12 is ny, 16 is nz and 20 is the row length in bytes. The
    // volume is 16 voxels wide and needs 2 bytes a row, which makes 3 inconsistent.
    const int32_t zero = 0, big = 0x40000000, wrong_bnx = 3;
    const std::vector<Case> cases = {
        {5, {'3'}},                                                                 // magic differs
        {16, std::vector<unsigned char>((unsigned char*)&zero, (unsigned char*)&zero + 4)},  // nz = 0
        {20, std::vector<unsigned char>((unsigned char*)&wrong_bnx, (unsigned char*)&wrong_bnx + 4)},
        {12, std::vector<unsigned char>((unsigned char*)&big, (unsigned char*)&big + 4)},  // ny beyond the file
    };
    for (const auto& c : cases) {
        // Written afresh for each case, so that a file carries one fault only and a refusal can be
        // put down to it.
        ASSERT_EQ(v.write(p), 1);
        patch(p, c.off, c.bytes.data(), c.bytes.size());
        ReadBack r(p);
        EXPECT_EQ(r.rc, -1) << "offset " << c.off;
        EXPECT_EQ(r.bits, nullptr);
        EXPECT_EQ(r.x, nullptr);
    }
    ASSERT_EQ(v.write(p), 1);
    // One byte short of the full 204 is enough for a refusal, so the reader has to compare the
    // real size with the one the header implies.
    std::filesystem::resize_file(p, kz::file_size64(p) - 1);
    ReadBack r(p);
    EXPECT_EQ(r.rc, -1);
    ReadBack missing(d.file("none.xyz"));
    EXPECT_EQ(missing.rc, -1);
}

// Sizes whose product does not fit 64 bits are refused by the reader and the merge reader, without
// arithmetic overflow.
TEST(VolsFiles, HeaderSizesBeyondSixtyFourBitsAreRefused) {
    kz_test::TempDir d;
    const std::string p = d.file("huge.xyz"), po = d.file("o.xyz");
    const int32_t n = 0x7FFFFFFF;
    // The header agrees with itself: (n + 7) / 8 and n / 8 + 1 are both 268435456. Only the total
    // size, about 2^90 bytes of bits, can give it away.
    const int32_t head[7] = {n, n, n, n / 8 + 1, n, n, 1};
    std::vector<unsigned char> b(36 + 64, 0);
    std::memcpy(b.data(), "XYZ5.2", 6);
    std::memcpy(&b[8], head, sizeof head);
    ASSERT_TRUE(kz::write_file_atomic(p, b.data(), b.size()));
    ReadBack r(p);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.bits, nullptr);
    unsigned char buf[8] = {};
    // The same oversized file serves as all three inputs, so they cannot be refused for
    // disagreeing with each other.
    EXPECT_EQ(KZvols_files_roibit_merge_read(p.c_str(), p.c_str(), p.c_str(), 0, po.c_str(), buf, 8), -1);
    EXPECT_FALSE(std::filesystem::exists(po));
}

TEST(VolsFiles, MergeVotes) {
    kz_test::TempDir d;
    BitVol a(10, 3, 3), b(10, 3, 3), c(10, 3, 3);
    a.set(1, 0, 0);
    b.set(9, 2, 2);
    c.set(5, 1, 1);
    a.set(2, 2, 1);
    b.set(2, 2, 1);
    ASSERT_EQ(a.write(d.file("a.xyz")), 1);
    ASSERT_EQ(b.write(d.file("b.xyz")), 1);
    ASSERT_EQ(c.write(d.file("c.xyz")), 1);
    const auto pa = d.file("a.xyz"), pb = d.file("b.xyz"), pc = d.file("c.xyz"), po = d.file("o.xyz");
    std::vector<unsigned char> buf(a.bits.size());
    const int64_t n = static_cast<int64_t>(buf.size());

    // Checks both results of a merge, the caller's buffer and the file written to po, against a
    // volume with just the listed voxels set. The x value shows that the coordinates reach the
    // output too.
    auto expect_bits = [&](const std::vector<std::array<int, 3>>& on) {
        BitVol want(10, 3, 3);
        for (auto& p : on) want.set(p[0], p[1], p[2]);
        EXPECT_EQ(buf, want.bits);
        ReadBack r(po);
        ASSERT_EQ(r.rc, 1);
        EXPECT_EQ(std::memcmp(r.bits, want.bits.data(), want.bits.size()), 0);
        EXPECT_EQ(r.x[9], 4.5);
    };
    // The mode is one less than the votes a voxel needs. Voxel (2, 2, 1) is set in a and b and the
    // other three voxels in one file each, so mode 0 keeps four voxels, mode 1 keeps one and mode
    // 2 none.
    ASSERT_EQ(KZvols_files_roibit_merge_read(pa.c_str(), pb.c_str(), pc.c_str(), 0, po.c_str(), buf.data(), n), 1);
    expect_bits({{1, 0, 0}, {9, 2, 2}, {5, 1, 1}, {2, 2, 1}});
    ASSERT_EQ(KZvols_files_roibit_merge_read(pa.c_str(), pb.c_str(), pc.c_str(), 1, po.c_str(), buf.data(), n), 1);
    expect_bits({{2, 2, 1}});
    ASSERT_EQ(KZvols_files_roibit_merge_read(pa.c_str(), pb.c_str(), pc.c_str(), 2, po.c_str(), buf.data(), n), 1);
    expect_bits({});
    // The same file three times gives each of its voxels three votes, so even the strictest mode
    // returns it unchanged.
    ASSERT_EQ(KZvols_files_roibit_merge_read(pa.c_str(), pa.c_str(), pa.c_str(), 2, po.c_str(), buf.data(), n), 1);
    EXPECT_EQ(buf, a.bits);

    // A buffer too small for the volume, or files that disagree, fail before anything is written.
    std::filesystem::remove(po);
    EXPECT_EQ(KZvols_files_roibit_merge_read(pa.c_str(), pb.c_str(), pc.c_str(), 0, po.c_str(), buf.data(), n - 1), -1);
    // The bits and sizes still match; only nsub differs, 7 against 2, and that alone makes the
    // files disagree.
    ASSERT_EQ(c.write(pc, 7), 1);
    EXPECT_EQ(KZvols_files_roibit_merge_read(pa.c_str(), pb.c_str(), pc.c_str(), 0, po.c_str(), buf.data(), n), -1);
    EXPECT_FALSE(std::filesystem::exists(po));
}

// Every vote on every combination of the three files' bits (random volumes, each bit position meeting all eight
// combinations), against the count of the bits set.
TEST(VolsFiles, MergeVotesMatchTheCountOfEveryBit) {
    kz_test::TempDir d;
    BitVol v[3] = {BitVol(37, 5, 4), BitVol(37, 5, 4), BitVol(37, 5, 4)};
    // A fixed start value and wrapping 32-bit arithmetic give the same bytes on every run. The top
    // byte of each state is used.
    uint32_t r = 99;
    for (auto& b : v)
        for (auto& c : b.bits) c = static_cast<unsigned char>((r = r * 1664525u + 1013904223u) >> 24);
    const std::string p[3] = {d.file("a.xyz"), d.file("b.xyz"), d.file("c.xyz")}, po = d.file("o.xyz");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(v[i].write(p[i]), 1);
    std::vector<unsigned char> buf(v[0].bits.size());
    for (int mode = 0; mode <= 2; ++mode) {
        std::vector<unsigned char> want(buf.size(), 0);
        // The spare bits are counted as well: a row of 37 voxels fills 5 bytes and leaves 3 bits,
        // which hold random values here. The merge and the reader must therefore treat whole bytes
        // and not clear the padding.
        for (size_t b = 0; b < want.size(); ++b)
            for (int l = 0; l < 8; ++l) {
                const unsigned m = 0x80u >> l;
                const int n = ((v[0].bits[b] & m) != 0) + ((v[1].bits[b] & m) != 0) + ((v[2].bits[b] & m) != 0);
                if (n >= mode + 1) want[b] = static_cast<unsigned char>(want[b] | m);
            }
        ASSERT_EQ(KZvols_files_roibit_merge_read(p[0].c_str(), p[1].c_str(), p[2].c_str(), mode, po.c_str(), buf.data(),
                                                 static_cast<int64_t>(buf.size())),
                  1);
        EXPECT_EQ(buf, want) << "mode " << mode;
        ReadBack rb(po);
        ASSERT_EQ(rb.rc, 1);
        EXPECT_EQ(std::vector<unsigned char>(rb.bits, rb.bits + want.size()), want) << "mode " << mode;
    }
}

TEST(VolsFiles, ByteFileRoundTripAndPlaneAccess) {
    kz_test::TempDir d;
    BitVol v(11, 4, 5);
    v.set(0, 0, 0);
    v.set(10, 3, 4);
    v.set(7, 2, 2);
    const int32_t bd[3] = {2, 4, 5};
    const auto bytes = d.file("w.tmp"), out = d.file("o.xyz");
    const unsigned char val = 5, mask = 4;
    // Each set voxel becomes a byte of value 5 and the file has no header, hence exactly 11 * 4 *
    // 5 = 220 bytes.
    ASSERT_EQ(KZvols_files_roibit2bytes(v.dims, bd, v.bits.data(), &val, bytes.c_str()), 1);
    EXPECT_EQ(kz::file_size64(bytes), 11 * 4 * 5);
    std::vector<unsigned char> planes(11 * 4 * 2);
    ASSERT_EQ(KZvols_files_bytes_read_planes(bytes.c_str(), v.dims, 2, 3, planes.data()), 1);
    // The buffer starts at plane 2, so voxel (7, 2, 2) is at 7 + 11 * 2 = 29. It is the only set
    // voxel in planes 2 and 3.
    EXPECT_EQ(planes[7 + 11 * 2], 5);
    EXPECT_EQ(std::count(planes.begin(), planes.end(), 5), 1);
    // A range that runs backwards and one that passes the last plane, 4, are both refused.
    EXPECT_EQ(KZvols_files_bytes_read_planes(bytes.c_str(), v.dims, 2, 1, planes.data()), -1);
    EXPECT_EQ(KZvols_files_bytes_read_planes(bytes.c_str(), v.dims, 4, 5, planes.data()), -1);
    // Writing the cleared planes back erases voxel (7, 2, 2) and puts (3, 0, 2) in its place,
    // while planes 0, 1 and 4 keep their contents.
    planes.assign(planes.size(), 0);
    planes[3] = 4;  // voxel (3, 0, 2)
    ASSERT_EQ(KZvols_files_bytes_write_planes(bytes.c_str(), v.dims, 2, 3, planes.data()), 1);
    // Writing planes needs an existing file and must not create one.
    EXPECT_EQ(KZvols_files_bytes_write_planes(d.file("none").c_str(), v.dims, 0, 0, planes.data()), -1);
    EXPECT_FALSE(std::filesystem::exists(d.file("none")));

    // A voxel is set when its byte shares a bit with the mask. Both 5 and 4 contain bit 4, so old
    // and new voxels alike survive.
    ASSERT_EQ(KZvols_files_bytes2roibit(bytes.c_str(), v.dims, bd, 1, v.x.data(), v.y.data(),
                                        v.z.data(), &mask, out.c_str()),
              1);
    ReadBack r(out);
    ASSERT_EQ(r.rc, 1);
    BitVol want(11, 4, 5);
    want.set(0, 0, 0);
    want.set(10, 3, 4);
    want.set(3, 0, 2);
    EXPECT_EQ(std::memcmp(r.bits, want.bits.data(), want.bits.size()), 0);
    // A byte file shorter than the volume is refused.
    std::filesystem::resize_file(bytes, 100);
    EXPECT_EQ(KZvols_files_bytes2roibit(bytes.c_str(), v.dims, bd, 1, v.x.data(), v.y.data(),
                                        v.z.data(), &mask, out.c_str()),
              -1);
}

TEST(VolsFiles, PlanesBeyondTwoGibibytes) {
    kz_test::TempDir d;
    const std::string p = d.file("big.tmp");
    const int32_t dims[3] = {512, 512, 8200};  // the last plane starts beyond 2^31 bytes
    { std::ofstream(p, std::ios::binary); }
    std::filesystem::resize_file(p, std::uintmax_t{512} * 512 * 8200);  // sparse
    // The two buffers start out different, so a read that did nothing would fail the comparison.
    std::vector<unsigned char> plane(512 * 512, 0), back(512 * 512, 1);
    plane[0] = 7;
    plane[512 * 512 - 1] = 9;
    // Plane 8199 starts at 8199 * 262144 = 2149318656, which a signed 32-bit offset cannot hold.
    ASSERT_EQ(KZvols_files_bytes_write_planes(p.c_str(), dims, 8199, 8199, plane.data()), 1);
    ASSERT_EQ(KZvols_files_bytes_read_planes(p.c_str(), dims, 8199, 8199, back.data()), 1);
    EXPECT_EQ(back, plane);
    ASSERT_EQ(KZvols_files_bytes_read_planes(p.c_str(), dims, 0, 0, back.data()), 1);
    EXPECT_EQ(back[0], 0);  // the first plane is untouched
}

TEST(VolsFiles, PackUnpackInMemory) {
    const int32_t dims[3] = {9, 2, 2};
    // The targets start with values that must not remain: 0xff shows whether packing clears the
    // spare bits, and 7 whether unpacking writes zeros.
    std::vector<unsigned char> bytes(36), bits(8, 0xff), back(36, 7);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = ((i % 9) % 4 == 0) ? 6 : 1;  // voxels 0, 4, 8 of every row
    const unsigned char mask = 2;
    // The 3 covers the whole volume, whereas the 1 further down covers a single row. Voxels 0 and
    // 4 give 0x80 | 0x08 = 0x88.
    KZvols_roibit_pack(bytes.data(), 3, dims, &mask, bits.data());
    EXPECT_EQ(bits[0], 0x88);
    EXPECT_EQ(bits[1], 0x80);  // voxel 8 set, the seven spare bits clear
    KZvols_roibit_unpack(bits.data(), 3, dims, back.data());
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(back[i], (bytes[i] & 2) ? 1 : 0) << i;
    std::vector<unsigned char> row(9, 9);
    // Rows are 2 bytes long, so this starts at the second row.
    KZvols_roibit_unpack(bits.data() + 2, 1, dims, row.data());
    EXPECT_EQ(row, (std::vector<unsigned char>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

}  // namespace
