// ROI files of the older layouts upgraded in place over the project's CT volume and read back.
#include <cstring>
#include <filesystem>

#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "files/KZfiles.h"
#include "modules/loader_fixture.h"
#include "old_layouts.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;
using kz_upgrade::Old;
using V = std::vector<int32_t>;

// ROI grid of 4 x 3 x 2 inside a CT volume of 12 x 10 x 8 with the crop box x 2-5, y 1-3, z 1-2.
constexpr int32_t kNx = 4, kNy = 3, kNz = 2, kTotal = kNx * kNy * kNz;

// Describes what the header of an old version stores, so that one function can build them all.
// crop stands for six box limits, nthres, npairs and ngrp for the numbers of thresholds, threshold
// pairs and group flags, and lower and trailing for one extra integer each. pair_runs tells how
// the volume behind the header is coded: values as 32-bit integers if set, as single bytes
// otherwise, with a 32-bit count in both cases.
struct Layout {
    const char* magic;
    bool crop;
    int nthres, npairs, ngrp;
    bool lower, trailing, pair_runs;
};
const Layout kRoi20{"ROI2.0", false, 0, 0, 0, true, true, true};
const Layout kRoi34{"ROI3.4", true, 0, 1, 0, false, true, true};
const Layout kRoi50{"ROI5.0", true, 1, 1, 5, false, false, false};
const Layout kRoi52{"ROI5.2", true, 5, 5, 5, false, false, false};
const Layout kRoi60{"ROI6.0", true, 7, 7, 7, false, false, false};

// An old header: crop box (3, 4), (0, 2), (5, 6), thresholds 10 + e, pairs (100 + p, 200 + p), flags 1 + e.
Old header(const Layout& l) {
    Old o;
    // Two in-plane spacings of 0.5 and then one thickness per slice. As kNz is 2 there must be
    // exactly two, 1.0 and 2.0.
    o.magic(l.magic).i32(kNx).i32(kNy).i32(kNz).f64(0.5).f64(0.5).f64(1.0).f64(2.0);
    if (l.crop) o.i32(3).i32(4).i32(0).i32(2).i32(5).i32(6);
    for (int e = 0; e < l.nthres; ++e) o.i32(10 + e);
    for (int p = 0; p < l.npairs; ++p) o.i32(100 + p).i32(200 + p);
    for (int e = 0; e < l.ngrp; ++e) o.i32(1 + e);
    if (l.lower) o.i32(250);
    // It stands directly before the runs, so a converter that did not skip it would take -99 for
    // the first run value.
    if (l.trailing) o.i32(-99);
    return o;
}

// Gives each test a project that has only a CT file, because the upgrade takes from it what an old
// header lacks. upgrade stores the bytes as the project's ROI file and converts it in place, and
// no_leftovers checks that the temporary file next to it is gone.
class RoiUpgrade : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        PRJform_ctm c{};
        std::memcpy(c.magic, "CTM120", 6);
        c.dims[0] = 12, c.dims[1] = 10, c.dims[2] = 8;
        c.dij[0] = c.dij[1] = 0.5;
        std::vector<double> dk(8, 1.0);
        std::vector<int16_t> vol(12 * 10 * 8, 5), mx(10 * 8, 5), my(12 * 8, 5), mz(12 * 10, 5);
        // The record only points into these vectors, so they have to live until the write below is
        // done, and the record must not be freed.
        c.dk = dk.data(), c.volume = vol.data(), c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
        // The box spans 4 x 3 x 2 voxels, the size of the ROI grid, as both ends are inclusive.
        c.iminmax[0] = 2, c.iminmax[1] = 5, c.jminmax[0] = 1, c.jminmax[1] = 3, c.kminmax[0] = 1, c.kminmax[1] = 2;
        // The upper value, 3071, returns as the upper threshold of ROI2.0 files, which store a
        // lower one only.
        c.mmxval[0] = -1000, c.mmxval[1] = 3071;
        ASSERT_EQ(KZforms_write_ctm((dir.path() + "/prj.ctm").c_str(), &c), 1);
    }
    std::string name() const { return dir.path() + "/prj.sys"; }
    std::string roi() const { return dir.path() + "/prj.roi"; }
    int upgrade(const Bytes& b) {
        write_bytes(roi(), b);
        return KZfiles_convert_roi(name().c_str());
    }
    bool no_leftovers() const { return !std::filesystem::exists(roi() + ".tt"); }
};

TEST_F(RoiUpgrade, HeadersGetTheFieldsTheirLayoutLacks) {
    // Expected header fields per layout. Missing thresholds and pairs are filled from the first
    // stored one: ROI5.2 has 10 to 14, so the last two become 10 again, and its last two pairs
    // become (100, 200). Without a stored threshold all seven are 0. Missing flags become 0, but a
    // layout without any flags gets the first one set. ROI2.0 has no crop box and takes that of
    // the CT file.
    struct Case {
        const Layout* l;
        V ctm, thres, thval, grp;
    };
    const V box{3, 4, 0, 2, 5, 6}, ct_box{2, 5, 1, 3, 1, 2};
    const Case cases[] = {
        {&kRoi20, ct_box, V(7, 0), {250, 3071, 250, 3071, 250, 3071, 250, 3071, 250, 3071, 250, 3071, 250, 3071},
         {1, 0, 0, 0, 0, 0, 0}},
        {&kRoi34, box, V(7, 0), {100, 200, 100, 200, 100, 200, 100, 200, 100, 200, 100, 200, 100, 200},
         {1, 0, 0, 0, 0, 0, 0}},
        {&kRoi50, box, V(7, 10), {100, 200, 100, 200, 100, 200, 100, 200, 100, 200, 100, 200, 100, 200},
         {1, 2, 3, 4, 5, 0, 0}},
        {&kRoi52, box, {10, 11, 12, 13, 14, 10, 10}, {100, 200, 101, 201, 102, 202, 103, 203, 104, 204, 100, 200, 100, 200},
         {1, 2, 3, 4, 5, 0, 0}},
        {&kRoi60, box, {10, 11, 12, 13, 14, 15, 16},
         {100, 200, 101, 201, 102, 202, 103, 203, 104, 204, 105, 205, 106, 206}, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.l->magic);
        Old o = header(*c.l);
        // One run of zeros covers the whole volume, the shortest valid body, since only the header
        // matters here.
        if (c.l->pair_runs)
            o.i32(0).i32(kTotal);
        else
            o.u8(0).i32(kTotal);
        ASSERT_EQ(upgrade(o.b), 1);
        EXPECT_TRUE(no_leftovers());
        PRJform_roi r{};
        ASSERT_EQ(KZforms_read_roi(roi().c_str(), &r), 1);
        EXPECT_EQ(std::string(r.magic, 8), std::string("ROI120\0\0", 8));
        EXPECT_EQ(V(r.dims, r.dims + 3), (V{kNx, kNy, kNz}));
        // None of the old layouts stores an origin, so it must come out as zero.
        EXPECT_EQ(r.origin[0], 0.0);
        EXPECT_EQ(r.origin[1], 0.0);
        EXPECT_EQ(r.dk[1], 2.0);
        V crop(r.ctm_i, r.ctm_i + 2);
        crop.insert(crop.end(), r.ctm_j, r.ctm_j + 2);
        crop.insert(crop.end(), r.ctm_k, r.ctm_k + 2);
        EXPECT_EQ(crop, c.ctm);
        EXPECT_EQ(V(r.thres, r.thres + 7), c.thres);
        EXPECT_EQ(V(r.all_thval, r.all_thval + 14), c.thval);
        EXPECT_EQ(V(r.grpflag, r.grpflag + 7), c.grp);
        KZforms_free_roi(&r);
    }
}

TEST_F(RoiUpgrade, RunsAreConvertedOrCopied) {
    // oldest layouts: any nonzero value is region 1, empty runs dropped, reading stops once the volume is covered
    Old o = header(kRoi20);
    // The counts 5 + 3 + 0 + 16 reach 24 with the fourth run. The fifth, (4, 1), would go past the
    // volume and must not be looked at. The values 7 and -2 both become 1.
    o.i32(7).i32(5).i32(0).i32(3).i32(9).i32(0).i32(-2).i32(kTotal - 8).i32(4).i32(1);
    ASSERT_EQ(upgrade(o.b), 1);
    PRJform_roi r{};
    ASSERT_EQ(KZforms_read_roi(roi().c_str(), &r), 1);
    std::vector<unsigned char> want(kTotal, 1);
    // Only voxels 5 to 7 stay zero, from the second run; the empty run leaves no trace.
    std::fill(want.begin() + 5, want.begin() + 8, 0);
    EXPECT_EQ(std::vector<unsigned char>(r.volume, r.volume + kTotal), want);
    KZforms_free_roi(&r);
    // newer layouts: region bytes copied as stored
    Old n = header(kRoi60);
    n.u8(0x41).i32(10).u8(0).i32(kTotal - 10);
    ASSERT_EQ(upgrade(n.b), 1);
    ASSERT_EQ(KZforms_read_roi(roi().c_str(), &r), 1);
    // Voxels 9 and 10 lie on either side of the border between the runs, so a count that is off by
    // one shows. The byte 0x41 must not be reduced to 1 as in the oldest layouts.
    EXPECT_EQ(r.volume[9], 0x41);
    EXPECT_EQ(r.volume[10], 0);
    KZforms_free_roi(&r);
    // the project loader takes the result with all seven regions
    ASSERT_EQ(KZfiles_read_roi(roi().c_str(), 1, obj("roivol"), obj("roinf")), 1) << messages();
}

TEST_F(RoiUpgrade, BadRunsOrHeadersAreRefusedAndTheFileKept) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Builds a file from alternating values and counts. Counts are always 32-bit integers; a value
    // is one only in the layouts with pair_runs and a single byte in the others.
    auto runs = [](const Layout& l, std::initializer_list<int32_t> pairs) {
        Old o = header(l);
        bool value = true;
        for (int32_t x : pairs) {
            if (l.pair_runs || !value)
                o.i32(x);
            else
                o.u8(uint8_t(x));
            value = !value;
        }
        return o.b;
    };
    // The negative counts are chosen so that the sum still fits, 4 - 4 + 24 and -5 + 29 both
    // giving 24; each count has to be checked by itself. The newer layouts also refuse a count of
    // zero, which ROI2.0 accepts.
    std::vector<Case> cases = {
        {"negative old count", runs(kRoi20, {1, 4, 0, -4, 1, kTotal})},
        {"old runs end early", runs(kRoi34, {1, kTotal - 1})},
        {"last old run past the volume", runs(kRoi34, {1, kTotal - 1, 0, 2})},
        {"oldest run past the volume", runs(kRoi20, {1, kTotal + 1})},
        {"zero count", runs(kRoi52, {1, 0, 0, kTotal})},
        {"negative count", runs(kRoi60, {1, -5, 0, kTotal + 5})},
        {"counts short of the volume", runs(kRoi50, {1, kTotal - 1})},
        {"counts beyond the volume", runs(kRoi60, {1, kTotal, 0, 1})},
        {"a cut run", [&] {
             Bytes b = runs(kRoi60, {1, kTotal});
             // A complete volume followed by a lone value byte whose count is missing.
             b.push_back(0);
             return b;
         }()},
        {"header cut", [&] {
             Bytes b = header(kRoi52).b;
             // Half of the last group flag is gone, so the header itself cannot be read to its
             // end.
             b.resize(b.size() - 2);
             return b;
         }()},
        {"unknown magic", [&] {
             Bytes b = runs(kRoi60, {1, kTotal});
             std::memcpy(b.data(), "ROI9.9", 6);
             return b;
         }()},
        {"no voxels", [&] {
             Bytes b = runs(kRoi60, {1, kTotal});
             // Offset 8, right behind the magic, is the x size. At zero the grid has no voxels,
             // though the runs still claim 24.
             std::memset(b.data() + 8, 0, 4);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upgrade(c.bytes), -1) << c.what;
        // The comparison is with the bytes just written, so a refusal after part of the work is
        // done must not have touched the original.
        EXPECT_EQ(read_bytes(roi()), c.bytes) << c.what;
        EXPECT_TRUE(no_leftovers()) << c.what;
    }
}

TEST_F(RoiUpgrade, CurrentFileNeedsTheCtHeaderAndStaysUntouched) {
    Old o = header(kRoi60);
    o.u8(1).i32(kTotal);
    ASSERT_EQ(upgrade(o.b), 1);
    const Bytes current = read_bytes(roi());
    EXPECT_EQ(KZfiles_convert_roi(name().c_str()), 1);
    EXPECT_EQ(read_bytes(roi()), current);
    std::filesystem::remove(dir.path() + "/prj.ctm");
    // The CT header is required even when there is nothing to convert, so a current file alone is
    // not enough for a result of 1.
    EXPECT_EQ(KZfiles_convert_roi(name().c_str()), -1);
    EXPECT_EQ(read_bytes(roi()), current);
}

TEST_F(RoiUpgrade, MissingFileOrTemporaryFileGiveZero) {
    EXPECT_EQ(KZfiles_convert_roi(name().c_str()), 0);
    Old o = header(kRoi50);
    o.u8(1).i32(kTotal);
    // A directory under the temporary name keeps the new file from being created. That gives 0 and
    // not -1, as the ROI file itself is valid, and it must stay as it was.
    std::filesystem::create_directory(roi() + ".tt");
    EXPECT_EQ(upgrade(o.b), 0);
    EXPECT_EQ(read_bytes(roi()), o.b);
    EXPECT_EQ(KZfiles_convert_roi((dir.path() + "/" + std::string(600, 'a') + ".sys").c_str()), -1);
}

}  // namespace
