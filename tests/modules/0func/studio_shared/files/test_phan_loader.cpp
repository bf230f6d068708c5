// Phantom file into and from the phantom group; older phantom files upgraded in place.
#include <cstring>

#include "futil/KZbinio.h"
#include "forms/KZforms_phan.h"
#include "files/KZfiles.h"
#include "modules/loader_fixture.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

// The fixture writes a complete synthetic project for each test and keeps its description in p, so
// expected values come from p.phan while the loader reads the bytes on disk. The tests take the
// loader three ways: file into the phaninf group and back out, a file with zero slices, and an old
// layout that is first converted under the project name and then read like a current file.
class Phantom : public LoaderTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests can take the project
    // files as present.
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj")));
    }
    // A file of an old layout: the current one without the phantom type.
    void write_old(const char* magic, const kz_fixture::Phan& x) {
        kz::AtomicFile f(p.path(".phan"));
        kz::BinWriter w(f.handle());
        kz::write_magic(w, magic);
        // The order of these writes is the layout itself: fields follow each other without padding
        // or tags, so moving one shifts everything behind it.
        w.i32s(x.setting, 3);
        w.i32(x.nslice);
        w.i32s(x.slicearr.data(), x.slicearr.size());
        w.i32(x.nrod);
        w.f64s(x.rodarr.data(), x.rodarr.size());
        // One record of 28 bytes per case (4 + 8 + 4 + 8 + 4). The number of cases is not written,
        // so the caller must size these vectors to nslice times nrod.
        for (size_t i = 0; i < x.setrod.size(); ++i) {
            w.i32(x.setrod[i]);
            w.i32s(&x.coord[2 * i], 2);
            w.i32(x.pixel[i]);
            w.f64(x.average[i]);
            w.i32(x.gused[i]);
        }
        w.f64s(x.xsize, 2);
        w.f64s(x.ysize, 2);
        w.f64(x.a);
        w.f64(x.b);
        w.i32s(x.ct_range, 2);
        w.i32(x.zero_dens);
        // The commit is reached only when every write succeeded. On failure the ASSERT leaves this
        // helper, not the test that called it.
        ASSERT_TRUE(w.ok() && f.commit());
    }
    kz_fixture::Project p;
};

TEST_F(Phantom, ReadAndWriteTheGroup) {
    const kz_fixture::Phan& x = p.phan;
    OMobj_id g = obj("phaninf");
    ASSERT_EQ(KZfiles_read_phan(p.path(".phan").c_str(), g), 1) << messages();
    EXPECT_EQ(geti(g, "phantype"), x.phantype);
    EXPECT_EQ(values<int>(g, "setting"), std::vector<int>(x.setting, x.setting + 3));
    EXPECT_EQ(values<int>(g, "slicearr"), x.slicearr);
    EXPECT_EQ(values(g, "rodarr"), x.rodarr);
    for (int i = 0; i < 6; ++i) {
        OMobj_id c = obj(("phaninf.case[" + std::to_string(i) + "]").c_str());
        EXPECT_EQ(geti(c, "setrod"), x.setrod[i]);
        // The extra parentheses keep the commas of the braced list from being taken as macro
        // arguments.
        EXPECT_EQ(values<int>(c, "coord"), (std::vector<int>{x.coord[2 * i], x.coord[2 * i + 1]}));
        EXPECT_EQ(geti(c, "pixel"), x.pixel[i]);
        EXPECT_EQ(getr(c, "average"), x.average[i]);
        EXPECT_EQ(geti(c, "gused"), x.gused[i]);
    }
    OMobj_id gr = obj("phaninf.graph");
    EXPECT_EQ(values(gr, "xsize"), std::vector<double>(x.xsize, x.xsize + 2));
    EXPECT_EQ(getr(gr, "b"), x.b);
    EXPECT_EQ(values<int>(gr, "ct_range"), std::vector<int>(x.ct_range, x.ct_range + 2));
    EXPECT_EQ(geti(gr, "zero_dens"), x.zero_dens);
    // written back: the same bytes, the six cases in the order of "case"
    const std::string out = dir.file("out.phan");
    ASSERT_EQ(KZfiles_write_phan(out.c_str(), g), 1);
    EXPECT_EQ(read_bytes(out), read_bytes(p.path(".phan")));
    // Neither direction reports 0 here: a missing file to read and a missing target folder both
    // give -1.
    EXPECT_EQ(KZfiles_read_phan(dir.file("none.phan").c_str(), g), -1);
    EXPECT_EQ(KZfiles_write_phan(dir.file("no/such/folder/x.phan").c_str(), g), -1);
}

TEST_F(Phantom, NoSlicesLeavesTheSliceListAlone) {
    kz_fixture::Phan x = p.phan;
    x.nslice = 0;
    x.slicearr.clear();
    // Without slices there are no slice and rod combinations either, so the per-case vectors are
    // emptied to match; otherwise the file would hold records that its counts do not announce.
    x.setrod.clear(), x.coord.clear(), x.pixel.clear(), x.average.clear(), x.gused.clear();
    ASSERT_TRUE(kz_fixture::write_phan(p.path(".phan"), x));
    ASSERT_EQ(KZfiles_read_phan(p.path(".phan").c_str(), obj("phaninf")), 1);
    EXPECT_EQ(geti(obj("phaninf"), "nslice"), 0);
    // The rods follow the empty slice list and the graph values follow the empty case list, so
    // correct values in both show that the reader kept its position across the two gaps.
    EXPECT_EQ(values(obj("phaninf"), "rodarr"), x.rodarr);
    EXPECT_EQ(getr(obj("phaninf.graph"), "a"), x.a);
}

// Upgrades: each row an old file and what the current file holds afterwards.
TEST_F(Phantom, OldVersionsUpgradeInPlace) {
    const std::string name = p.path(".sys");  // any extension names the project
    kz_fixture::Phan x = p.phan;
    // One slice with two rods makes two cases, which is why every per-case vector below is cut to
    // 2 and coord holds two pairs.
    x.nslice = 1, x.nrod = 2;
    x.slicearr = {12};
    x.rodarr.resize(2);
    for (auto* v : {&x.setrod, &x.pixel, &x.gused}) v->resize(2);
    x.average.resize(2);
    x.coord = {30, 41, 5, 6};
    // Expected slice and first coordinate pair after the upgrade. PHN3.5 keeps slice 12 and (30,
    // 41); PHN3.0 has the crop start of 1 added on every axis, giving 13 and (31, 42).
    struct Case {
        const char* magic;
        int slice;
        int coord0[2];
    };
    // the project's CT crop box starts at (1, 1, 1)
    const Case cases[] = {{"PHN3.5", 12, {30, 41}}, {"PHN3.0", 13, {31, 42}}};
    for (const Case& c : cases) {
        write_old(c.magic, x);
        // 8 magic + 12 setting + 4 + 4 slices + 4 + 16 rods + 2 * 28 cases + 60 for the graph
        // values = 164. The upgraded file is 4 bytes longer by the phantom type, which the old
        // layouts lack and which therefore reads back as 0.
        EXPECT_EQ(read_bytes(p.path(".phan")).size(), 164u);
        ASSERT_EQ(KZfiles_convert_phan(name.c_str()), 1) << c.magic;
        EXPECT_EQ(read_bytes(p.path(".phan")).size(), 168u);
        ASSERT_EQ(KZfiles_read_phan(p.path(".phan").c_str(), obj("phaninf")), 1);
        EXPECT_EQ(geti(obj("phaninf"), "phantype"), 0);
        EXPECT_EQ(values<int>(obj("phaninf"), "slicearr"), (std::vector<int>{c.slice}));
        EXPECT_EQ(values<int>(obj("phaninf.case[0]"), "coord"), (std::vector<int>(c.coord0, c.coord0 + 2)));
        EXPECT_EQ(getr(obj("phaninf.graph"), "a"), x.a);
        // a current file is left as it is
        const Bytes now = read_bytes(p.path(".phan"));
        EXPECT_EQ(KZfiles_convert_phan(name.c_str()), 1);
        EXPECT_EQ(read_bytes(p.path(".phan")), now);
    }
    // refused, the old file untouched: an unknown magic, a short file, PHN3.0 without a CT header
    write_old("PHN2.0", x);
    EXPECT_EQ(KZfiles_convert_phan(name.c_str()), -1);
    write_old("PHN3.5", x);
    Bytes cut = read_bytes(p.path(".phan"));
    // Byte 100 lies inside the second case, just before its gused value, so the header and counts
    // are intact and only the records run out.
    cut.resize(100);
    write_bytes(p.path(".phan"), cut);
    EXPECT_EQ(KZfiles_convert_phan(name.c_str()), -1);
    EXPECT_EQ(read_bytes(p.path(".phan")), cut);
    write_old("PHN3.0", x);
    const Bytes old = read_bytes(p.path(".phan"));
    // PHN3.0 needs the crop start from the CT header for its shift, so without that file the
    // conversion has to fail before it replaces anything.
    std::remove(p.path(".ctm").c_str());
    EXPECT_EQ(KZfiles_convert_phan_v30(name.c_str()), -1);
    EXPECT_EQ(read_bytes(p.path(".phan")), old);
    std::remove(p.path(".phan").c_str());
    // No phantom file is a result of its own, 0 and not -1, even though the CT file is gone by now
    // as well.
    EXPECT_EQ(KZfiles_convert_phan(name.c_str()), 0);
    // an over-long name is refused
    EXPECT_EQ(KZfiles_convert_phan((std::string(600, 'a') + ".sys").c_str()), -1);
}

}  // namespace
