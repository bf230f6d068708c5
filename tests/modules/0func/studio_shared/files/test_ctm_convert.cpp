// CT volume files of the older layouts upgraded in place and read back through the loaders.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "forms/KZforms_ctm.h"
#include "imgs/KZimgs.h"
#include "files/KZfiles.h"
#include "modules/loader_fixture.h"
#include "fld.h"
#include "old_layouts.h"
#include "vols/KZvols.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;
using kz_upgrade::Old;

enum Ver { v20, v34, v61, v62 };
const char* const kMagic[] = {"CTM2.0", "CTM3.4", "CTM6.1", "CTM6.2"};

// A small CT volume and what an old file of it stores.
struct Volume {
    int32_t nx = 4, ny = 3, nz = 2;
    int32_t sign = 0;
    double dij[2] = {0.5, 0.75};
    std::vector<double> dk = {1.0, 2.5};
    int32_t i[2] = {1, 2}, j[2] = {0, 1}, k[2] = {1, 1};
    int32_t mmx[2] = {-7, 77};  // stored range (not that of the values)
    std::vector<int16_t> v;
    std::vector<int16_t> stored_mip[3];  // CTM6.2 projections, different from the computed ones

    Volume() {
        for (int n = 0; n < nx * ny * nz; ++n) v.push_back(int16_t(100 + n));
        const int32_t sizes[3] = {ny * nz, nx * nz, nx * ny};
        for (int p = 0; p < 3; ++p) stored_mip[p].assign(size_t(sizes[p]), int16_t(7 + p));
    }
    static std::vector<unsigned char> coded(const int16_t* px, int32_t w, int32_t h, int32_t sign) {
        std::vector<unsigned char> out(size_t(3 * w * h));
        int32_t len = 0;
        KZimgs_image_compress(KimgDims{w, h, 1}, sign, px, out.data(), &len);
        out.resize(size_t(len));
        return out;
    }
    // The old file as its layout stores it.
    Bytes file(Ver ver) const {
        Old o;
        o.magic(kMagic[ver]).i32(nx).i32(ny).i32(nz).f64(dij[0]).f64(dij[1]);
        for (double d : dk) o.f64(d);
        if (ver != v20) o.i32(i[0]).i32(i[1]).i32(j[0]).i32(j[1]);
        o.i32(k[0]).i32(k[1]).i32(sign);
        if (ver != v20) o.i32(mmx[0]).i32(mmx[1]);
        if (ver == v20 || ver == v34) {
            for (int16_t x : v) o.i16(x);
            return o.b;
        }
        std::vector<std::vector<unsigned char>> imgs;
        for (int z = 0; z < nz; ++z) imgs.push_back(coded(v.data() + z * nx * ny, nx, ny, sign));
        const int32_t mipdims[6] = {ny, nz, nx, nz, nx, ny};
        if (ver == v62)
            for (int p = 0; p < 3; ++p) imgs.push_back(coded(stored_mip[p].data(), mipdims[2 * p], mipdims[2 * p + 1], sign));
        int32_t off = 0;
        for (int z = 0; z < nz; ++z) o.i32(int32_t(imgs[size_t(z)].size()));
        for (int z = 0; z < nz; ++z) o.i32(off), off += int32_t(imgs[size_t(z)].size());
        if (ver == v62) {
            for (int32_t d : mipdims) o.i32(d);
            for (int p = 0; p < 3; ++p) o.i32(int32_t(imgs[size_t(nz + p)].size()));
            for (int p = 0; p < 3; ++p) o.i32(off), off += int32_t(imgs[size_t(nz + p)].size());
        }
        for (auto& im : imgs) o.raw(im.data(), im.size());
        return o.b;
    }
    std::vector<int16_t> mip(int axis) const {
        const int32_t xr[2] = {0, nx - 1}, yr[2] = {0, ny - 1}, zr[2] = {0, nz - 1};
        const int32_t n[3] = {nx, ny, nz};
        int32_t od[2] = {};
        int16_t* img = nullptr;
        std::vector<int16_t> out;
        if (KZvols_slice_short_mip(nx, ny, nz, v.data(), sign, xr, yr, zr, axis, 0, n[axis] - 1, od, &img) == 1)
            out.assign(img, img + od[0] * od[1]);
        std::free(img);
        return out;
    }
};

class CtmUpgrade : public LoaderTest {
protected:
    std::string name() const { return dir.path() + "/prj.sys"; }
    std::string ctm() const { return dir.path() + "/prj.ctm"; }
    // Upgrades the bytes as the project's CT file; the result of the upgrade.
    int upgrade(const Bytes& b) {
        write_bytes(ctm(), b);
        return KZfiles_convert_ctm(name().c_str());
    }
    bool no_leftovers() const { return !std::filesystem::exists(ctm() + ".tt"); }
};

TEST_F(CtmUpgrade, EveryOldVersionBecomesCurrentWithItsMissingFields) {
    for (Ver ver : {v20, v34, v61, v62})
        for (int32_t sign : {0, 1}) {
            SCOPED_TRACE(std::string(kMagic[ver]) + (sign ? " signed" : " unsigned"));
            Volume vol;
            vol.sign = sign;
            ASSERT_EQ(upgrade(vol.file(ver)), 1);
            EXPECT_TRUE(no_leftovers());
            PRJform_ctm c{};
            ASSERT_EQ(KZforms_read_ctm(ctm().c_str(), &c), 1);
            EXPECT_EQ(std::string(c.magic, 8), std::string("CTM120\0\0", 8));
            EXPECT_EQ(std::vector<int32_t>(c.dims, c.dims + 3), (std::vector<int32_t>{4, 3, 2}));
            EXPECT_EQ(c.origin[0], 0.0);
            EXPECT_EQ(c.origin[1], 0.0);
            EXPECT_EQ(c.dij[1], 0.75);
            EXPECT_EQ(std::vector<double>(c.dk, c.dk + 2), vol.dk);
            EXPECT_EQ(c.signed_, sign);
            const bool oldest = ver == v20;
            using V = std::vector<int32_t>;
            EXPECT_EQ(V(c.iminmax, c.iminmax + 2), (oldest ? V{0, 3} : V{1, 2}));
            EXPECT_EQ(V(c.jminmax, c.jminmax + 2), (oldest ? V{0, 2} : V{0, 1}));
            EXPECT_EQ(V(c.kminmax, c.kminmax + 2), (V{1, 1}));
            EXPECT_EQ(V(c.mmxval, c.mmxval + 2), (oldest ? V{100, 123} : V{-7, 77}));
            EXPECT_EQ(std::vector<int16_t>(c.volume, c.volume + 24), vol.v);
            int16_t* mips[3] = {c.mipx, c.mipy, c.mipz};
            const size_t n[3] = {6, 8, 12};
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(std::vector<int16_t>(mips[p], mips[p] + n[p]), ver == v62 ? vol.stored_mip[p] : vol.mip(p)) << p;
            // along z every pixel keeps the larger of the two slices
            if (ver != v62) { EXPECT_EQ(c.mipz[5], vol.v[12 + 5]); }
            KZforms_free_ctm(&c);
            // the loader takes the upgraded file as the project's volume
            ASSERT_EQ(KZfiles_read_ctm(ctm().c_str(), 1, obj("volume"), obj("ctminf")), 1) << messages();
        }
}

TEST_F(CtmUpgrade, OldestValueRangeFollowsTheSignFlag) {
    Volume vol;
    vol.v.assign(24, 500);
    vol.v[3] = -1024;
    vol.v[17] = 2000;
    for (auto [sign, lo, hi] : {std::tuple{1, -1024, 2000}, std::tuple{0, 500, 64512}}) {
        vol.sign = sign;
        ASSERT_EQ(upgrade(vol.file(v20)), 1);
        PRJform_ctm c{};
        int32_t len = 0;
        ASSERT_EQ(KZforms_read_ctm_head(ctm().c_str(), &c, &len), 1);
        EXPECT_EQ(c.mmxval[0], lo);
        EXPECT_EQ(c.mmxval[1], hi);
        KZforms_free_ctm(&c);
    }
}

TEST_F(CtmUpgrade, CurrentFileIsLeftUntouched) {
    Volume vol;
    ASSERT_EQ(upgrade(vol.file(v61)), 1);
    const Bytes current = read_bytes(ctm());
    EXPECT_EQ(KZfiles_convert_ctm(name().c_str()), 1);
    EXPECT_EQ(read_bytes(ctm()), current);
}

TEST_F(CtmUpgrade, BrokenOrUnknownFilesAreRefusedAndKept) {
    Volume vol;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto with = [&](Ver ver, auto&& change) {
        Bytes b = vol.file(ver);
        change(b);
        return b;
    };
    const size_t kmin34 = 36 + 16 + 16;  // kminmax of CTM3.4 with nz 2
    cases.push_back({"unknown magic", with(v34, [](Bytes& b) { std::memcpy(b.data(), "CTM9.9", 6); })});
    cases.push_back({"short magic", Bytes{'C', 'T', 'M', '2'}});
    cases.push_back({"raw slices cut by a byte", with(v34, [](Bytes& b) { b.pop_back(); })});
    cases.push_back({"header cut", with(v61, [](Bytes& b) { b.resize(60); })});
    cases.push_back({"coded slice longer than the file", with(v61, [](Bytes& b) { b.resize(b.size() - 3); })});
    cases.push_back({"slice size beyond 3 bytes a value", with(v61, [&](Bytes& b) {
                         const int32_t big = 1 << 30;
                         std::memcpy(b.data() + 36 + 16 + 36, &big, 4);
                     })});
    cases.push_back({"projection sizes not those of the volume", with(v62, [&](Bytes& b) {
                         const int32_t w = 2;  // proj_dims[0] = ny would be 3
                         std::memcpy(b.data() + 72 + 32, &w, 4);
                     })});
    cases.push_back({"crop box past the last slice", with(v34, [&](Bytes& b) {
                         const int32_t last = 2;
                         std::memcpy(b.data() + kmin34 + 4, &last, 4);
                     })});
    cases.push_back({"crop box reversed", with(v34, [&](Bytes& b) {
                         const int32_t first = 3;
                         std::memcpy(b.data() + 36 + 16, &first, 4);
                     })});
    cases.push_back({"no slices", with(v20, [](Bytes& b) {
                         const int32_t zero = 0;
                         std::memcpy(b.data() + 16, &zero, 4);
                     })});
    cases.push_back({"dimensions beyond memory", with(v20, [](Bytes& b) {
                         const int32_t huge = 1 << 30;
                         std::memcpy(b.data() + 8, &huge, 4);
                         std::memcpy(b.data() + 12, &huge, 4);
                     })});
    for (const Case& c : cases) {
        EXPECT_EQ(upgrade(c.bytes), -1) << c.what;
        EXPECT_EQ(read_bytes(ctm()), c.bytes) << c.what;
        EXPECT_TRUE(no_leftovers()) << c.what;
    }
    std::filesystem::remove(ctm());
    EXPECT_EQ(KZfiles_convert_ctm(name().c_str()), 0);
    EXPECT_EQ(KZfiles_convert_ctm(nullptr), -1);
    EXPECT_EQ(KZfiles_convert_ctm((dir.path() + "/" + std::string(600, 'a') + ".sys").c_str()), -1);
}

TEST_F(CtmUpgrade, FailedReplaceKeepsTheOldFile) {
    Volume vol;
    const Bytes old = vol.file(v20);
    std::filesystem::create_directory(ctm() + ".tt");  // the temporary name cannot be written
    EXPECT_EQ(upgrade(old), -1);
    EXPECT_EQ(read_bytes(ctm()), old);
}

}  // namespace
