#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "futil/KZbinio.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

using kz_test::TempDir;

std::vector<unsigned char> bytes_of(const std::string& p) {
    std::vector<unsigned char> b;
    kz::read_file_bytes(p, b);
    return b;
}
void put_bytes(const std::string& p, const std::vector<unsigned char>& b) { kz::write_file_atomic(p, b.data(), b.size()); }
void put_i32(std::vector<unsigned char>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// A CT record of nx x ny x nz with value 100 * z + 10 * y + x (minus an offset when signed).
struct Ct {
    PRJform_ctm c{};
    std::vector<double> dk;
    std::vector<int16_t> vol, mx, my, mz;
    Ct(int nx, int ny, int nz, int sign) {
        std::memcpy(c.magic, "CTM120\0\0", 8);
        c.dims[0] = nx, c.dims[1] = ny, c.dims[2] = nz;
        c.origin[0] = -1.5, c.origin[1] = 2.5, c.dij[0] = 0.5, c.dij[1] = 0.75;
        for (int k = 0; k < nz; ++k) dk.push_back(10.0 + k);
        c.iminmax[1] = nx - 1, c.jminmax[1] = ny - 1, c.kminmax[1] = nz - 1;
        c.signed_ = sign;
        c.mmxval[0] = 0, c.mmxval[1] = 255;
        vol.resize(static_cast<size_t>(nx) * ny * nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vol[x + nx * (y + ny * z)] = static_cast<int16_t>(100 * z + 10 * y + x - (sign ? 1024 : 0));
        mx.assign(static_cast<size_t>(ny) * nz, 1);
        my.assign(static_cast<size_t>(nx) * nz, 2);
        mz.assign(static_cast<size_t>(nx) * ny, 3);
        c.dk = dk.data();
        c.volume = vol.data();
        c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
    }
};

TEST(FormsCtm, WriteAndReadBack) {
    TempDir t;
    const std::string p = t.file("a.ctm");
    Ct ct(7, 5, 30, 1);
    ASSERT_EQ(KZforms_write_ctm(p.c_str(), &ct.c), 1);
    PRJform_ctm r{};
    ASSERT_EQ(KZforms_read_ctm(p.c_str(), &r), 1);
    EXPECT_EQ(std::memcmp(r.magic, "CTM120\0\0", 8), 0);
    EXPECT_EQ(r.dims[2], 30);
    EXPECT_EQ(r.origin[0], -1.5);
    EXPECT_EQ(r.dk[29], 39.0);
    EXPECT_EQ(std::vector<int16_t>(r.volume, r.volume + ct.vol.size()), ct.vol);
    EXPECT_EQ(std::vector<int16_t>(r.mipy, r.mipy + 7 * 30), ct.my);
    EXPECT_EQ(r.offsets[0], 0);
    EXPECT_EQ(r.offsets[1], r.sizes[0]);
    EXPECT_EQ(r.mipdims[0], 5);
    EXPECT_EQ(r.mipdims[1], 30);
    EXPECT_EQ(r.mipdims[4], 7);
    KZforms_free_ctm(&r);
    KZforms_free_ctm(&r);  // harmless twice
    int32_t hl = 0;
    ASSERT_EQ(KZforms_read_ctm_head(p.c_str(), &r, &hl), 1);
    EXPECT_EQ(hl, 136 + 16 * 30);
    EXPECT_EQ(r.volume, nullptr);
    KZforms_free_ctm(&r);
    EXPECT_EQ(KZforms_read_ctm(t.file("missing.ctm").c_str(), &r), 0);
    // header length of a 2 x 2 x 1 volume
    Ct small(2, 2, 1, 0);
    ASSERT_EQ(KZforms_write_ctm(p.c_str(), &small.c), 1);
    ASSERT_EQ(KZforms_read_ctm_head(p.c_str(), &r, &hl), 1);
    EXPECT_EQ(hl, 152);
    KZforms_free_ctm(&r);
    EXPECT_EQ(KZforms_write_ctm(t.file("no/such/dir.ctm").c_str(), &small.c), 0);
}

TEST(FormsCtm, SlicesAndDisplayBytes) {
    TempDir t;
    const std::string p = t.file("s.ctm");
    Ct ct(6, 4, 25, 0);
    ct.c.iminmax[0] = 1, ct.c.iminmax[1] = 3;
    ct.c.jminmax[0] = 2, ct.c.jminmax[1] = 3;
    ct.c.kminmax[0] = 10, ct.c.kminmax[1] = 20;
    ASSERT_EQ(KZforms_write_ctm(p.c_str(), &ct.c), 1);
    struct Case {
        int mode, slice, want_z;
    } cases[] = {{1, -5, 0}, {1, 28, 24}, {1, 7, 7}, {0, 0, 10}, {0, 15, 20}, {0, -2, 10}};
    for (const auto& cs : cases) {
        PRJform_ctm r{};
        int16_t* img = nullptr;
        ASSERT_EQ(KZforms_read_ctm_zslice(p.c_str(), cs.mode, cs.slice, &r, &img), 1);
        const int w = cs.mode ? 6 : 3, h = cs.mode ? 4 : 2, x0 = cs.mode ? 0 : 1, y0 = cs.mode ? 0 : 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(img[x + y * w], 100 * cs.want_z + 10 * (y + y0) + x + x0) << cs.mode << " " << cs.slice;
        std::free(img);
        KZforms_free_ctm(&r);
    }
    // display bytes with the range (0, 255): the low bytes of the values
    PRJform_ctm r{};
    unsigned char* b = nullptr;
    ASSERT_EQ(KZforms_read_ctm_zslicechar(p.c_str(), 1, 3, &r, &b), 1);
    EXPECT_EQ(b[5 + 6 * 3], static_cast<unsigned char>(300 + 30 + 5));
    std::free(b);
    KZforms_free_ctm(&r);
    unsigned char *px = nullptr, *py = nullptr, *pz = nullptr;
    ASSERT_EQ(KZforms_read_ctm_mipchar(p.c_str(), &r, &px, &py, &pz), 1);
    EXPECT_EQ(px[4 * 25 - 1], 1);
    EXPECT_EQ(py[0], 2);
    EXPECT_EQ(pz[23], 3);
    std::free(px), std::free(py), std::free(pz);
    KZforms_free_ctm(&r);
    // a signed volume: -1024 maps to 0 and 3071 to 255
    Ct sg(2, 1, 1, 1);
    sg.vol = {-1024, 3071};
    sg.c.volume = sg.vol.data();
    sg.c.mmxval[0] = -1024, sg.c.mmxval[1] = 3071;
    ASSERT_EQ(KZforms_write_ctm(p.c_str(), &sg.c), 1);
    ASSERT_EQ(KZforms_read_ctm_zslicechar(p.c_str(), 1, 0, &r, &b), 1);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 255);
    std::free(b);
    KZforms_free_ctm(&r);
    // the header can be rewritten in place: a new display range
    ASSERT_EQ(KZforms_read_ctm_head(p.c_str(), &r, nullptr), 1);
    r.mmxval[0] = 100, r.mmxval[1] = 100;
    ASSERT_EQ(KZforms_rewrite_ctm_head(p.c_str(), &r), 1);
    KZforms_free_ctm(&r);
    ASSERT_EQ(KZforms_read_ctm_zslicechar(p.c_str(), 1, 0, &r, &b), 1);
    EXPECT_EQ(r.mmxval[0], 100);
    EXPECT_EQ(b[0], static_cast<unsigned char>(-1124));  // scale 1.0, not clamped
    std::free(b);
    KZforms_free_ctm(&r);
}

TEST(FormsCtm, DamagedFilesAreRefused) {
    TempDir t;
    const std::string p = t.file("d.ctm");
    Ct ct(5, 4, 3, 0);
    ASSERT_EQ(KZforms_write_ctm(p.c_str(), &ct.c), 1);
    const auto good = bytes_of(p);
    const size_t nz = 3, sizes_at = 88 + 8 * nz, offsets_at = 88 + 12 * nz, mip_at = 88 + 16 * nz;
    // whole-volume result, slice result (0: the header cannot be read)
    struct Damage {
        const char* what;
        int whole, slice;
        std::function<void(std::vector<unsigned char>&)> f;
    } cases[] = {
        {"magic", -1, 0, [](auto& b) { b[2] = 'X'; }},
        {"cut in the header", -1, 0, [](auto& b) { b.resize(60); }},
        {"cut in the last projection", -1, 1, [](auto& b) { b.resize(b.size() - 1); }},
        {"zero tables", -1, -1, [&](auto& b) { std::memset(&b[sizes_at], 0, 8 * nz); }},
        {"slice larger than its buffer", -1, -1, [&](auto& b) { put_i32(b, sizes_at, 3 * 20 + 1); }},
        {"slice 0 placed past the end", 1, -1, [&](auto& b) { put_i32(b, offsets_at, 1 << 20); }},
        {"slice 0 at a negative offset", 1, -1, [&](auto& b) { put_i32(b, offsets_at, -4); }},
        {"projection sizes", -1, -1, [&](auto& b) { put_i32(b, mip_at, 6); }},
        {"negative slice count", -1, 0, [](auto& b) { put_i32(b, 16, -3); }},
        {"huge slice count", -1, 0, [](auto& b) { put_i32(b, 16, 0x7FFFFFFF); }},
        {"huge row length", -1, -1, [](auto& b) { put_i32(b, 8, 0x40000000); }},
    };
    for (const auto& d : cases) {
        auto b = good;
        d.f(b);
        put_bytes(p, b);
        PRJform_ctm r{};
        EXPECT_EQ(KZforms_read_ctm(p.c_str(), &r), d.whole) << d.what;
        if (d.whole != 1) {
            EXPECT_EQ(r.dk, nullptr);
            EXPECT_EQ(r.volume, nullptr);
        }
        KZforms_free_ctm(&r);
        int16_t* img = reinterpret_cast<int16_t*>(1);
        EXPECT_EQ(KZforms_read_ctm_zslice(p.c_str(), 1, 0, &r, &img), d.slice) << d.what;
        if (d.slice != 1) { EXPECT_EQ(img, nullptr); }
        std::free(img);
        KZforms_free_ctm(&r);
    }
    // a coded slice whose tokens do not use up its stated size
    auto b = good;
    int32_t got = 0;  // slice 0 codes to 3 + 19 one-byte tokens
    std::memcpy(&got, &b[sizes_at], 4);
    ASSERT_EQ(got, 22);
    b[mip_at + 48 + 3] = 0x7F;  // the second token of slice 0 becomes a 3-byte token
    put_bytes(p, b);
    PRJform_ctm r{};
    EXPECT_EQ(KZforms_read_ctm(p.c_str(), &r), -1);
    int16_t* img = nullptr;
    EXPECT_EQ(KZforms_read_ctm_zslice(p.c_str(), 1, 0, &r, &img), -1);
    EXPECT_EQ(img, nullptr);
    EXPECT_EQ(KZforms_read_ctm_zslice(p.c_str(), 1, 1, &r, &img), 1);  // other slices stay readable
    std::free(img);
    KZforms_free_ctm(&r);
}

// The header read needs only the header; the whole-volume read follows the sizes and ignores the
// offset table; the single-slice reads follow the offset table when it is not the back-to-back
// sequence, and need only the images they read.
TEST(FormsCtm, OffsetsAndMissingImagesOnlyMatterToTheReadsThatUseThem) {
    TempDir t;
    const std::string p = t.file("o.ctm");
    Ct ct(5, 4, 3, 1);
    ASSERT_EQ(KZforms_write_ctm(p.c_str(), &ct.c), 1);
    const auto good = bytes_of(p);
    const size_t nz = 3, head = 136 + 16 * nz, sizes_at = 88 + 8 * nz, offsets_at = 88 + 12 * nz;
    int32_t size[3];
    std::memcpy(size, &good[sizes_at], sizeof size);
    auto slice_is = [&](int k, int want_z) {
        PRJform_ctm r{};
        int16_t* img = nullptr;
        ASSERT_EQ(KZforms_read_ctm_zslice(p.c_str(), 1, k, &r, &img), 1) << k;
        const size_t px = 20;
        EXPECT_EQ(std::vector<int16_t>(img, img + px),
                  std::vector<int16_t>(ct.vol.begin() + px * want_z, ct.vol.begin() + px * (want_z + 1)));
        std::free(img);
        KZforms_free_ctm(&r);
    };
    // the offset table cleared: the whole volume reads as written
    auto b = good;
    std::memset(&b[offsets_at], 0, 4 * nz);
    put_bytes(p, b);
    PRJform_ctm r{};
    ASSERT_EQ(KZforms_read_ctm(p.c_str(), &r), 1);
    EXPECT_EQ(std::vector<int16_t>(r.volume, r.volume + ct.vol.size()), ct.vol);
    KZforms_free_ctm(&r);
    slice_is(0, 0);
    // the slices stored in the order 2, 0, 1 with an offset table that says so
    b = good;
    const size_t at0 = head, at1 = at0 + size[0], at2 = at1 + size[1];
    std::vector<unsigned char> moved(b.begin() + at2, b.begin() + at2 + size[2]);
    moved.insert(moved.end(), b.begin() + at0, b.begin() + at2);
    std::copy(moved.begin(), moved.end(), b.begin() + at0);
    put_i32(b, offsets_at, size[2]);
    put_i32(b, offsets_at + 4, size[2] + size[0]);
    put_i32(b, offsets_at + 8, 0);
    put_bytes(p, b);
    for (int k = 0; k < 3; ++k) slice_is(k, k);
    // a file that holds its header and slice 0 only
    b = good;
    b.resize(head + size[0]);
    put_bytes(p, b);
    int32_t hl = 0;
    ASSERT_EQ(KZforms_read_ctm_head(p.c_str(), &r, &hl), 1);
    EXPECT_EQ(hl, static_cast<int32_t>(head));
    EXPECT_EQ(r.sizes[2], size[2]);
    KZforms_free_ctm(&r);
    slice_is(0, 0);
    int16_t* img = reinterpret_cast<int16_t*>(1);
    EXPECT_EQ(KZforms_read_ctm_zslice(p.c_str(), 1, 1, &r, &img), -1);
    EXPECT_EQ(img, nullptr);
    EXPECT_EQ(KZforms_read_ctm(p.c_str(), &r), -1);
    EXPECT_EQ(r.volume, nullptr);
    unsigned char *mx = nullptr, *my = nullptr, *mz = nullptr;
    EXPECT_EQ(KZforms_read_ctm_mipchar(p.c_str(), &r, &mx, &my, &mz), -1);
    EXPECT_EQ(mx, nullptr);
    EXPECT_EQ(r.dk, nullptr);
    // the header alone
    b.resize(head);
    put_bytes(p, b);
    ASSERT_EQ(KZforms_read_ctm_head(p.c_str(), &r, &hl), 1);
    KZforms_free_ctm(&r);
    b.resize(head - 1);
    put_bytes(p, b);
    EXPECT_EQ(KZforms_read_ctm_head(p.c_str(), &r, &hl), -1);
    EXPECT_EQ(r.sizes, nullptr);
}

TEST(FormsCtm, FailedWriteKeepsThePreviousFile) {
    TempDir t;
    const std::string p = t.file("k.ctm");
    Ct ct(4, 4, 2, 0);
    ASSERT_EQ(KZforms_write_ctm(p.c_str(), &ct.c), 1);
    const auto before = bytes_of(p);
    Ct bad(4, 4, 2, 0);
    bad.c.mipz = nullptr;  // incomplete record
    EXPECT_EQ(KZforms_write_ctm(p.c_str(), &bad.c), -1);
    EXPECT_EQ(bytes_of(p), before);
    // rewriting a header of another slice count would overwrite the images: refused
    PRJform_ctm r{};
    ASSERT_EQ(KZforms_read_ctm_head(p.c_str(), &r, nullptr), 1);
    r.dims[2] = 1;
    EXPECT_EQ(KZforms_rewrite_ctm_head(p.c_str(), &r), -1);
    EXPECT_EQ(bytes_of(p), before);
    EXPECT_EQ(KZforms_rewrite_ctm_head(t.file("none.ctm").c_str(), &r), 0);
    KZforms_free_ctm(&r);
}

// A volume whose coded slices run past the pieces the writer hands to the disk as it goes (8 MiB): every slice read
// back as written, the slice table and the header written at the end in place; and a file cut by the size limit
// beyond the first piece fails, keeping the previous file.
TEST(FormsCtm, ALargeVolumeWrittenBehindComesBackWhole) {
    TempDir t;
    const std::string p = t.file("big.ctm");
    Ct ct(512, 512, 24, 1);
    uint32_t h = 12345;
    for (int16_t& v : ct.vol) h = h * 1103515245u + 12345u, v = static_cast<int16_t>((h >> 16) % 4000 - 1024);
    ASSERT_EQ(KZforms_write_ctm(p.c_str(), &ct.c), 1);
    ASSERT_GT(bytes_of(p).size(), size_t{12} << 20);
    PRJform_ctm r{};
    ASSERT_EQ(KZforms_read_ctm(p.c_str(), &r), 1);
    EXPECT_EQ(r.dims[2], 24);
    EXPECT_TRUE(std::vector<int16_t>(r.volume, r.volume + ct.vol.size()) == ct.vol);
    EXPECT_EQ(r.dk[23], 33.0);
    KZforms_free_ctm(&r);
    const auto before = bytes_of(p);
    ct.vol[0] = 7;
    int rc = 0;
    {
        kz_test::FileSizeLimit limit(std::uint64_t(10) << 20);
        if (!limit.ok()) GTEST_SKIP() << "the file size limit could not be set";
        rc = KZforms_write_ctm(p.c_str(), &ct.c);
    }
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(bytes_of(p) == before);
}

// ---------------- ROI ----------------

struct Roi {
    PRJform_roi r{};
    std::vector<double> dk;
    std::vector<unsigned char> vol;
    Roi(int nx, int ny, int nz) {
        r.dims[0] = nx, r.dims[1] = ny, r.dims[2] = nz;
        r.origin[0] = 1.0, r.origin[1] = 2.0, r.dij[0] = 0.5, r.dij[1] = 0.25;
        for (int k = 0; k < nz; ++k) dk.push_back(5.0 + k);
        r.ctm_i[0] = 2, r.ctm_j[0] = 4;
        r.grpflag[0] = 1;
        vol.assign(static_cast<size_t>(nx) * ny * nz, 0);
        r.dk = dk.data();
        r.volume = vol.data();
    }
};

TEST(FormsRoi, RunStreamLayoutAndRoundTrip) {
    TempDir t;
    const std::string p = t.file("a.roi");
    Roi roi(2, 2, 1);
    roi.vol = {1, 0x81, 3, 3};
    roi.r.volume = roi.vol.data();
    ASSERT_EQ(KZforms_write_roi(p.c_str(), &roi.r), 1);
    const auto b = bytes_of(p);
    ASSERT_EQ(b.size(), 196u + 10u);
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 196, b.end()),
              (std::vector<unsigned char>{1, 2, 0, 0, 0, 3, 2, 0, 0, 0}));
    EXPECT_EQ(std::memcmp(b.data(), "ROI120\0\0", 8), 0);
    PRJform_roi r{};
    ASSERT_EQ(KZforms_read_roi(p.c_str(), &r), 1);
    EXPECT_EQ(std::vector<unsigned char>(r.volume, r.volume + 4), (std::vector<unsigned char>{1, 1, 3, 3}));
    EXPECT_EQ(r.dk[0], 5.0);
    KZforms_free_roi(&r);
    int32_t hl = 0;
    ASSERT_EQ(KZforms_read_roi_head(p.c_str(), &r, &hl), 1);
    EXPECT_EQ(hl, 196);
    EXPECT_EQ(r.volume, nullptr);
    KZforms_free_roi(&r);
    EXPECT_EQ(KZforms_read_roi(t.file("none.roi").c_str(), &r), 0);

    Roi big(13, 7, 9);
    for (size_t i = 0; i < big.vol.size(); ++i) big.vol[i] = static_cast<unsigned char>((i / 17) % 5 * 6);
    big.r.volume = big.vol.data();
    ASSERT_EQ(KZforms_write_roi(p.c_str(), &big.r), 1);
    ASSERT_EQ(KZforms_read_roi(p.c_str(), &r), 1);
    EXPECT_EQ(std::vector<unsigned char>(r.volume, r.volume + big.vol.size()), big.vol);
    KZforms_free_roi(&r);
    // slices: clamped, whole bytes or only region 1
    for (int s : {-1, 4, 20}) {
        unsigned char* img = nullptr;
        ASSERT_EQ(KZforms_read_roi_zslice(p.c_str(), 1, s, &r, &img), 1);
        const int k = s < 0 ? 0 : s > 8 ? 8 : s;
        EXPECT_EQ(std::vector<unsigned char>(img, img + 91),
                  std::vector<unsigned char>(big.vol.begin() + 91 * k, big.vol.begin() + 91 * (k + 1)));
        std::free(img);
        KZforms_free_roi(&r);
    }
    big.r.grpflag[3] = 1;
    big.vol.assign(big.vol.size(), 0x06);
    ASSERT_EQ(KZforms_write_roi(p.c_str(), &big.r), 1);
    unsigned char* img = nullptr;
    ASSERT_EQ(KZforms_read_roi_zslice(p.c_str(), 0, 2, &r, &img), 1);
    EXPECT_EQ(std::vector<unsigned char>(img, img + 91), std::vector<unsigned char>(91, 0));
    EXPECT_EQ(r.grpflag[0], 1);
    EXPECT_EQ(r.grpflag[3], 0);
    std::free(img);
    KZforms_free_roi(&r);
}

TEST(FormsRoi, BitVolumesAndCheck) {
    TempDir t;
    const std::string p = t.file("b.roi");
    Roi roi(10, 2, 2);
    roi.r.grpflag[1] = 1;
    roi.vol[8] = 2;           // slice 0, row 0, voxel 9
    roi.vol[9] = 3;           // voxel 10
    roi.vol[20 + 10] = 2;     // slice 1, row 1, voxel 1
    ASSERT_EQ(KZforms_write_roi(p.c_str(), &roi.r), 1);
    PRJform_roibit bit{};
    const unsigned char m2 = 2;
    ASSERT_EQ(KZforms_read_roibit(p.c_str(), &m2, &bit), 1);
    EXPECT_EQ(bit.rowbytes, 2);
    EXPECT_EQ(bit.nrow, 2);
    EXPECT_EQ(bit.nslice, 2);
    EXPECT_EQ(bit.mask, 2);
    EXPECT_EQ(std::vector<unsigned char>(bit.bits, bit.bits + 8),
              (std::vector<unsigned char>{0, 0xC0, 0, 0, 0, 0, 0x80, 0}));
    EXPECT_DOUBLE_EQ(bit.x[0], 1.0 + 2 * 0.5);
    EXPECT_DOUBLE_EQ(bit.y[1], 2.0 + 5 * 0.25);
    EXPECT_DOUBLE_EQ(bit.z[1], 6.0);
    KZforms_free_roibit(&bit);
    KZforms_free_roibit(&bit);
    const unsigned char m0 = 0, m3 = 3, m128 = 128;
    ASSERT_EQ(KZforms_read_roibit(p.c_str(), &m0, &bit), 1);
    EXPECT_EQ(std::vector<unsigned char>(bit.bits, bit.bits + 8), std::vector<unsigned char>(8, 0));
    KZforms_free_roibit(&bit);
    EXPECT_EQ(KZforms_read_roibit(p.c_str(), &m3, &bit), -1);
    EXPECT_EQ(KZforms_read_roibit(p.c_str(), &m128, &bit), -1);
    EXPECT_EQ(KZforms_read_roibit(t.file("none.roi").c_str(), &m2, &bit), 0);
    int32_t used = -1;
    KZforms_read_roi_check(p.c_str(), &used);
    EXPECT_EQ(used, 1);
    roi.r.grpflag[0] = 0;
    ASSERT_EQ(KZforms_write_roi(p.c_str(), &roi.r), 1);
    KZforms_read_roi_check(p.c_str(), &used);
    EXPECT_EQ(used, 0);
    KZforms_read_roi_check(t.file("none.roi").c_str(), &used);
    EXPECT_EQ(used, 0);
}

TEST(FormsRoi, ShortOrBadRunsAreFailures) {
    TempDir t;
    const std::string p = t.file("c.roi");
    Roi roi(4, 3, 2);
    for (size_t i = 0; i < roi.vol.size(); ++i) roi.vol[i] = static_cast<unsigned char>(i / 5 % 2);
    ASSERT_EQ(KZforms_write_roi(p.c_str(), &roi.r), 1);
    const auto good = bytes_of(p);
    const size_t runs_at = 188 + 8 * 2;
    struct Damage {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> f;
    } cases[] = {
        {"runs end early", [](auto& b) { b.resize(b.size() - 5); }},
        {"run cut", [](auto& b) { b.resize(b.size() - 2); }},
        {"zero count", [&](auto& b) { put_i32(b, runs_at + 1, 0); }},
        {"negative count", [&](auto& b) { put_i32(b, runs_at + 1, -7); }},
        {"cut header", [](auto& b) { b.resize(100); }},
        {"huge dims", [](auto& b) { put_i32(b, 8, 0x7FFFFFFF), put_i32(b, 12, 0x7FFFFFFF); }},
    };
    for (const auto& d : cases) {
        auto b = good;
        d.f(b);
        put_bytes(p, b);
        PRJform_roi r{};
        EXPECT_EQ(KZforms_read_roi(p.c_str(), &r), -1) << d.what;
        EXPECT_EQ(r.volume, nullptr);
        PRJform_roibit bit{};
        const unsigned char m = 1;
        EXPECT_EQ(KZforms_read_roibit(p.c_str(), &m, &bit), -1) << d.what;
        EXPECT_EQ(bit.bits, nullptr);
    }
    // a failed write leaves the previous file and reports -1
    put_bytes(p, good);
    Roi bad(4, 3, 2);
    bad.r.volume = nullptr;
    EXPECT_EQ(KZforms_write_roi(p.c_str(), &bad.r), -1);
    EXPECT_EQ(bytes_of(p), good);
    EXPECT_EQ(KZforms_write_roi(t.file("no/dir/x.roi").c_str(), &roi.r), 0);
}

// Every reader of the file refuses, before it allocates the volume or a slice, a volume beyond
// 2^31 voxels and a run list that covers more or fewer voxels than the volume; the inputs found by
// fuzzing (run-length bombs, a slice of 2^62 bytes) are refused the same way.
TEST(FormsRoi, RunLengthBombsAndFuzzedInputsAreRefused) {
    TempDir t;
    const std::string p = t.file("bomb.roi");
    Roi roi(4, 3, 2);
    ASSERT_EQ(KZforms_write_roi(p.c_str(), &roi.r), 1);
    const auto good = bytes_of(p);
    const size_t runs_at = 188 + 8 * 2;
    auto runs = [&](std::vector<unsigned char>& b, std::initializer_list<int32_t> counts) {
        b.resize(runs_at);
        for (const int32_t c : counts) {
            b.push_back(1);
            b.resize(b.size() + 4);
            put_i32(b, b.size() - 4, c);
        }
    };
    struct Damage {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> f;
    } cases[] = {
        {"2^32 voxels, covered by three runs",
         [&](auto& b) { put_i32(b, 8, 1 << 16), put_i32(b, 12, 1 << 15), runs(b, {INT32_MAX, INT32_MAX, 2}); }},
        {"a run beyond the volume", [&](auto& b) { runs(b, {24, 1}); }},
        {"runs short of the volume", [&](auto& b) { runs(b, {12, 11}); }},
        {"one run past the end", [&](auto& b) { runs(b, {25}); }},
        {"slices of 2^62 voxels", [](auto& b) { put_i32(b, 8, INT32_MAX), put_i32(b, 12, INT32_MAX); }},
    };
    auto refused = [](const std::string& path, const std::string& what) {
        PRJform_roi r{};
        EXPECT_EQ(KZforms_read_roi(path.c_str(), &r), -1) << what;
        EXPECT_EQ(r.volume, nullptr);
        EXPECT_EQ(r.dk, nullptr);
        unsigned char* img = reinterpret_cast<unsigned char*>(1);
        EXPECT_LE(KZforms_read_roi_zslice(path.c_str(), 1, 0, &r, &img), 0) << what;
        EXPECT_EQ(img, nullptr);
        EXPECT_EQ(r.dk, nullptr);
        PRJform_roibit bit{};
        const unsigned char m = 1;
        EXPECT_EQ(KZforms_read_roibit(path.c_str(), &m, &bit), -1) << what;
        EXPECT_EQ(bit.bits, nullptr);
    };
    for (const auto& d : cases) {
        auto b = good;
        d.f(b);
        put_bytes(p, b);
        refused(p, d.what);
    }
    const auto inputs = kz_test::regress_inputs("roi");
    ASSERT_EQ(inputs.size(), 9u);
    // a ROI belongs to its project's CT volume: beside a CT of 64 x 64 x 40 each is refused, a grid beyond the CT's
    // before any of its volume or slices is allocated
    Ct ct(64, 64, 40, 0);
    ASSERT_EQ(KZforms_write_ctm(t.file("case.ctm").c_str(), &ct.c), 1);
    const std::string beside = t.file("case.roi");
    for (const auto& in : inputs) {
        put_bytes(beside, bytes_of(in));
        kz_test::LargestAllocation largest;
        refused(beside, in + " beside a CT volume");
        if (largest.available()) { EXPECT_LT(largest.bytes(), 4u << 20) << in; }
    }
    // alone, with no memory limit set, each is refused by the grid a ROI without its CT volume may have (the kept
    // files of about 200 bytes claim 512 MB to 4 GB in one or a few runs, the one of 454 bytes 32 planes of 8192 x
    // 8192)
    unsetenv("KZ_MEMORY_LIMIT_MB");
    for (const auto& in : inputs) {
        kz_test::LargestAllocation largest;
        refused(in, in + " alone");
        if (largest.available()) { EXPECT_LT(largest.bytes(), 4u << 20) << in; }
    }
    {
        // the largest grid allowed alone is read; one row more is not
        const std::string alone = t.file("alone.roi");
        Roi plane(1, 1, 1);
        ASSERT_EQ(KZforms_write_roi(alone.c_str(), &plane.r), 1);
        auto b = bytes_of(alone);
        const size_t one_slice_runs_at = 188 + 8;
        auto sized = [&](int32_t nx, int32_t ny) {
            put_i32(b, 8, nx), put_i32(b, 12, ny);
            b.resize(one_slice_runs_at);
            b.push_back(0);
            b.resize(b.size() + 4);
            put_i32(b, b.size() - 4, nx * ny);
            put_bytes(alone, b);
        };
        sized(8192, 8192);
        PRJform_roi r{};
        EXPECT_EQ(KZforms_read_roi(alone.c_str(), &r), 1);
        KZforms_free_roi(&r);
        sized(8192, 8193);
        refused(alone, "a plane of 8192 x 8193 alone");
    }
    // alone, each is refused as the memory it may take allows
    setenv("KZ_MEMORY_LIMIT_MB", "64", 1);
    for (const auto& in : inputs) {
        kz_test::LargestAllocation largest;
        refused(in, in);
        if (largest.available()) { EXPECT_LT(largest.bytes(), 4u << 20) << in; }
    }
    unsetenv("KZ_MEMORY_LIMIT_MB");
    // a grid that fits the CT volume beside it is read
    Roi fits(64, 64, 40);
    ASSERT_EQ(KZforms_write_roi(beside.c_str(), &fits.r), 1);
    PRJform_roi r{};
    EXPECT_EQ(KZforms_read_roi(beside.c_str(), &r), 1);
    KZforms_free_roi(&r);
    Roi wider(65, 64, 40);
    ASSERT_EQ(KZforms_write_roi(beside.c_str(), &wider.r), 1);
    refused(beside, "one column wider than the CT volume");
    // a reader of one slice holds the grid to the CT's plane alone (the slice it asks for is its own to check): of
    // a ROI of one plane more than the CT volume, refused whole, each slice is read, the last one too
    Roi deeper(64, 64, 41);
    for (size_t i = 0; i < deeper.vol.size(); ++i) deeper.vol[i] = static_cast<unsigned char>(i / 4096 % 7);
    ASSERT_EQ(KZforms_write_roi(beside.c_str(), &deeper.r), 1);
    EXPECT_EQ(KZforms_read_roi(beside.c_str(), &r), -1);
    for (const int k : {0, 40}) {
        unsigned char* img = nullptr;
        ASSERT_EQ(KZforms_read_roi_zslice(beside.c_str(), 1, k, &r, &img), 1) << k;
        EXPECT_EQ(std::vector<unsigned char>(img, img + 4096), std::vector<unsigned char>(4096, k % 7)) << k;
        EXPECT_EQ(r.dims[2], 41);
        std::free(img);
        KZforms_free_roi(&r);
    }
}

// A ROI grid is held to the CT volume beside its file in each direction; without one that can be read (none, or a
// damaged one), to 8192 x 8192 voxels in all, however they are spread over planes and slices.
TEST(FormsRoi, GridsFitTheirCtVolumeOrTheBoundAlone) {
    TempDir t;
    struct Case {
        int32_t nx, ny, nz;
        int alone, beside;  // without a CT volume, beside one of 64 x 64 x 40
    } cases[] = {
        {1, 1, 1, 1, 1},         {64, 64, 40, 1, 1},      {65, 64, 40, 1, 0},      {64, 65, 1, 1, 0},
        {64, 64, 41, 1, 0},      {8192, 8192, 1, 1, 0},   {8192, 8193, 1, 0, 0},   {8192, 8192, 2, 0, 0},
        {8192, 8192, 32, 0, 0},  {4096, 4096, 4, 1, 0},   {4096, 4096, 5, 0, 0},   {512, 512, 256, 1, 0},
        {1, 1, 67108865, 0, 0},  {INT32_MAX, INT32_MAX, INT32_MAX, 0, 0},
    };
    Ct ct(64, 64, 40, 0);
    ASSERT_EQ(KZforms_write_ctm(t.file("with.ctm").c_str(), &ct.c), 1);
    put_bytes(t.file("damaged.ctm"), {'C', 'T', 'M', '1', '2', '0', 0, 0, 1, 2});
    for (const Case& c : cases) {
        const int32_t dims[3] = {c.nx, c.ny, c.nz};
        SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny) + " x " + std::to_string(c.nz));
        EXPECT_EQ(KZforms_roi_fits_ct(t.file("alone.roi").c_str(), dims), c.alone);
        EXPECT_EQ(KZforms_roi_fits_ct(t.file("damaged.roi").c_str(), dims), c.alone);
        EXPECT_EQ(KZforms_roi_fits_ct(t.file("with.roi").c_str(), dims), c.beside);
    }
    const int32_t one[3] = {1, 1, 1};
    EXPECT_EQ(KZforms_roi_fits_ct(nullptr, one), 0);
}

// Writes that fail midway (the file size limit stops them) report -1 and keep the previous file.
TEST(FormsCtmRoi, WritesCutByTheFileSizeLimitFail) {
    TempDir t;
    const std::string pc = t.file("lim.ctm"), pr = t.file("lim.roi");
    Ct small(4, 4, 2, 0);
    Roi rsmall(4, 4, 2);
    ASSERT_EQ(KZforms_write_ctm(pc.c_str(), &small.c), 1);
    ASSERT_EQ(KZforms_write_roi(pr.c_str(), &rsmall.r), 1);
    const auto ctm_before = bytes_of(pc), roi_before = bytes_of(pr);
    Ct big(64, 64, 8, 0);
    Roi rbig(64, 64, 8);
    for (size_t i = 0; i < rbig.vol.size(); ++i) rbig.vol[i] = static_cast<unsigned char>(i % 3);
    int rc = 0, rr = 0;
    {
        kz_test::FileSizeLimit limit(4096);  // the headers fit, the images and runs do not
        ASSERT_TRUE(limit.ok());
        rc = KZforms_write_ctm(pc.c_str(), &big.c);
        rr = KZforms_write_roi(pr.c_str(), &rbig.r);
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(rr, -1);
    EXPECT_EQ(bytes_of(pc), ctm_before);
    EXPECT_EQ(bytes_of(pr), roi_before);
}

}  // namespace
