// Upgrade in place of geometry files of the layouts GEO100 to GEO6.0: each old layout is written here from its
// description, upgraded, and compared byte for byte with the GEO130 file of what the upgrade must make of it;
// the result is read back through the loader's readers and issue 3's record reader.
#include <cstring>
#include <string>

#include "futil/KZbinio.h"
#include "forms/KZforms_geom.h"
#include "files/KZfiles.h"
#include "upgrade_files.h"
#include "project_fixture/old_geom.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_fixture::Geom;
using kz_fixture::write_old_geom;
using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

// What an upgrade from version v makes of a model that version can hold.
Geom upgraded(Geom g, int v) {
    for (auto& s : g.spec) {
        if (v < 100) s.bprop[1] = 0;
        if (s.type == 4) s.list2.assign(size_t(s.counts[1]), s.bprop[0]);
        if (v == 60 && s.type == 1) s.type = 3, s.counts[1] = 0, s.list1.clear(), s.list2.clear();
    }
    if (v == 100) return g;
    std::erase_if(g.spec, [](const kz_fixture::SpecItem& s) { return s.type == 2; });
    g.touches.clear();
    g.sp_limit.clear();
    g.ntouchs[0] = g.ntouchs[1] = g.ntouchs[2] = 0;
    if (v <= 62)
        for (auto& t : g.tables)
            for (int k = 5; k < 10; ++k) t[k] = 0;
    if (v <= 61) {
        g.sets[2] = g.sets[1];
        for (KaxisPart& a : g.axes) {
            KaxisPart d{};
            for (int s = 0; s < 5; ++s) d.point[6 * s + 5] = 1.0, d.vector[3 * s + 2] = 1.0;
            std::memcpy(d.point, a.point, 6 * sizeof(double));
            std::memcpy(d.vector, a.vector, 3 * sizeof(double));
            d.alpha[0] = a.alpha[0], d.beta[0] = a.beta[0];
            a = d;
        }
    }
    if (v == 60) {
        g.nrubb = 0;
        for (auto& x : g.tables[4]) x = 0;
    }
    return g;
}

// A model each old version can hold: types up to what it knows, no trusses before GEO8.0, five-entry tables
// before GEO7.0, no shells of gap groups in GEO6.0 (they are rebuilt).
Geom for_version(Geom g, int v) {
    if (v < 80) {
        std::erase_if(g.spec, [](const kz_fixture::SpecItem& s) { return s.type == 4; });
        g.trusses.clear();
        g.ntruss[0] = g.ntruss[1] = 0;
    }
    if (v < 70)
        for (auto& t : g.tables)
            for (int k = 5; k < 10; ++k) t[k] = 0;
    if (v == 60) {
        for (auto& x : g.gaps) x.gashlist.clear();
        g.ngaps[1] = 0;
        for (auto& x : g.tables[4]) x = 0;
        g.nrubb = 0;
    }
    return g;
}

class GeomConvert : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        kz_fixture::Counter c;
        model = kz_fixture::make_geom({}, c);
        for (KaxisPart& a : model.axes) a.axistype = 2;
        path = dir.file("prj.geom");
    }
    int convert(int edition = 1) { return KZfiles_convert_geom(edition, dir.file("prj.sys").c_str()); }
    // The upgraded file equals the GEO130 file of want, the readers take it, and a second upgrade leaves it.
    void expect_file(const Geom& want) {
        const std::string f = dir.file("want.geom");
        ASSERT_TRUE(kz_fixture::write_geom(f, want));
        const Bytes got = read_bytes(path);
        EXPECT_EQ(got, read_bytes(f));
        EXPECT_EQ(KZfiles_read_geom_before(path.c_str(), obj("model"), obj("geom_before")), 1) << messages();
        KgeomAfterInfo info;
        if (want.reconst) {
            EXPECT_EQ(KZfiles_read_geom_after(path.c_str(), 2, obj("model"), obj("geom_after"), info), 1);
        }
        PRJform_geom rec{};
        EXPECT_EQ(KZforms_read_geom(path.c_str(), 2, &rec), want.reconst ? 1 : -1);
        KZforms_free_geom(&rec);
        EXPECT_EQ(convert(), 1);
        EXPECT_EQ(read_bytes(path), got);
    }
    Geom model;
    std::string path;
};

TEST_F(GeomConvert, EveryLayoutUpgrades) {
    for (int v : {100, 80, 70, 62, 61}) {
        SCOPED_TRACE(v);
        const Geom old = for_version(model, v);
        write_old_geom(path, v, old);
        ASSERT_EQ(convert(), 1);
        expect_file(upgraded(old, v));
    }
}

TEST_F(GeomConvert, BeforePartOnly) {
    model.reconst = 0;
    for (int v : {100, 70}) {
        SCOPED_TRACE(v);
        const Geom old = for_version(model, v);
        write_old_geom(path, v, old);
        // what follows the items is never read
        Bytes b = read_bytes(path);
        b.insert(b.end(), {1, 2, 3});
        write_bytes(path, b);
        ASSERT_EQ(convert(), 1);
        expect_file(upgraded(old, v));
    }
}

TEST_F(GeomConvert, Geo60RebuildsGapShellsAndWidensTheStandardTier) {
    // group 1's pairs cover the face 0-1-2 of the first tetrahedron
    model.gaps[1].gandlist = {0, 10, 1, 11, 2, 12};
    model.nkind = 1, model.nshkey = 1;
    model.kind2prop = {55};
    model.shkeylists = {7, 8, 9};
    const Geom old = for_version(model, 60);
    write_old_geom(path, 60, old);
    ASSERT_EQ(convert(2), 1);
    Geom want = upgraded(old, 60);
    want.gaps[1].gashlist = {0, 1, 2, 10, 11, 12};
    want.ngaps[1] = 1;
    want.nkind = 4, want.nshkey = 16;
    want.kind2prop = {0, 10, 20, 100};
    want.shkeylists = {7, 8, 9, 0, 1, 9, 0, 2, 9, 0, 3, 9, 1, -1, 0, 1, 0, 0, 1, 2, 0, 1, 3, 0,
                       2, -1, 0, 2, 0, 0, 2, 1, 0, 2, 3, 0, 3, -1, 0, 3, 0, 0, 3, 1, 0, 3, 2, 0};
    expect_file(want);
    // another tier keeps the one kind
    write_old_geom(path, 60, old);
    ASSERT_EQ(convert(3), 1);
    want.nkind = 1, want.nshkey = 1, want.kind2prop = {55}, want.shkeylists = {7, 8, 9};
    expect_file(want);
}

TEST_F(GeomConvert, RepairsAndRearrangements) {
    // a single bone group recorded as 1 holds every solid; not when another group is used
    for (int t = 0; t < 5; ++t)
        for (auto& x : model.tables[t]) x = 0;
    model.tables[0][0] = 1;
    KaxisPart& a = model.axes[1];
    a.axistype = 4;
    const double seg1[6] = {0, 0, 0, 0, 0, 10}, seg2[3] = {5, 5, 5};
    std::memcpy(a.point + 6, seg1, sizeof seg1);
    std::memcpy(a.point + 12, seg2, sizeof seg2);
    write_old_geom(path, 80, model);
    ASSERT_EQ(convert(), 1);
    Geom want = upgraded(model, 80);
    want.tables[0][0] = want.a_nsolid;
    const double mid[6] = {0, 0, 5, 0, 0, 5};
    std::memcpy(want.axes[1].point + 12, mid, sizeof mid);
    std::memcpy(want.axes[1].point + 18, seg2, sizeof seg2);
    expect_file(want);
    model.tables[2][0] = 2;
    write_old_geom(path, 80, model);
    ASSERT_EQ(convert(), 1);
    want.tables[0][0] = 1;
    want.tables[2][0] = 2;
    expect_file(want);
    // only type-2 items: none remain
    model.spec.resize(3);
    model.spec.erase(model.spec.begin(), model.spec.begin() + 2);
    write_old_geom(path, 70, model);
    ASSERT_EQ(convert(), 1);
    Bytes b = read_bytes(path);
    int32_t nspeckey = -1;
    std::memcpy(&nspeckey, b.data() + 8 + 4 + 20, 4);
    EXPECT_EQ(nspeckey, 0);
}

// Refused files stay as they were.
TEST_F(GeomConvert, RefusedFiles) {
    struct Case {
        const char* what;
        int v;
        void (*spoil)(Geom&);
        size_t cut = 0;
        const char* magic = nullptr;
    };
    const Case cases[] = {
        {"GEO5.2", 70, [](Geom&) {}, 0, "GEO5.2"},
        {"GEO5.0", 70, [](Geom&) {}, 0, "GEO5.0"},
        {"GEO3.4", 70, [](Geom&) {}, 0, "GEO3.4"},
        {"unknown magic", 70, [](Geom&) {}, 0, "GEX100"},
        {"short file", 100, [](Geom&) {}, 7},
        {"gap total above the groups' counts", 80, [](Geom& g) { ++g.ngaps[0]; }},
        {"gap total below the groups' counts", 100, [](Geom& g) { --g.ngaps[1]; }},
        {"contact total off", 62, [](Geom& g) { g.ntouchs[0] += 3; }},
        {"truss total off", 80, [](Geom& g) { --g.ntruss[0]; }},
        {"type 4 in GEO7.0", 70, [](Geom& g) { g.spec[0].type = 4, g.spec[0].list2.clear(); }},
        {"type 5 in GEO100", 100, [](Geom& g) { g.spec[3].type = 5; }},
        {"no before nodes", 61, [](Geom& g) { g.nnodes = 0, g.coords.clear(); }},
        {"no after solids", 100, [](Geom& g) { g.a_nsolid = 0, g.a_solist.clear(), g.soprop.clear(); }},
        {"a count beyond the file", 80, [](Geom& g) { g.ngaps[0] = 1 << 28; }},
        {"a type-4 count larger than the file", 100, [](Geom& g) { g.spec[4].counts[1] = 1 << 24; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Geom g = for_version(model, c.v);
        c.spoil(g);
        write_old_geom(path, c.v, g);
        Bytes b = read_bytes(path);
        if (c.magic) std::memcpy(b.data(), c.magic, 6);
        b.resize(b.size() - c.cut);
        write_bytes(path, b);
        EXPECT_EQ(convert(), -1);
        EXPECT_EQ(read_bytes(path), b);
    }
    // a current file is not looked at beyond its magic
    write_bytes(path, Bytes{'G', 'E', 'O', '1', '3', '0', 'x', 'y'});
    EXPECT_EQ(convert(), 1);
    write_bytes(path, Bytes{'G', 'E', 'O'});
    EXPECT_EQ(convert(), -1);
    std::remove(path.c_str());
    EXPECT_EQ(convert(), 0);
}

// Every shorter copy of a file of each layout is refused and left as it was.
TEST_F(GeomConvert, CutFiles) {
    for (int v : {100, 80, 70, 62, 61, 60}) {
        SCOPED_TRACE(v);
        write_old_geom(path, v, for_version(model, v));
        kz_test::expect_cuts_refused(path, [&] { return convert(); });
    }
}

// A file whose after-part flag is neither 0 nor 1 keeps its after part and is stored with the flag 1.
TEST_F(GeomConvert, AfterFlagOtherThanOne) {
    model.reconst = 2;
    write_old_geom(path, 100, model);
    ASSERT_EQ(convert(), 1);
    Geom want = upgraded(model, 100);
    want.reconst = 1;
    expect_file(want);
}

}  // namespace
