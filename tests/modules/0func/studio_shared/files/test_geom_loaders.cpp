// Geometry file into fields and groups: the analysis part with its three coordinate sets, the part before
// material assignment, the bone axes with the rotation frame, and the rewrite of the analysis coordinates.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "files/KZfiles.h"
#include "fld.h"
#include "modules/loader_fixture.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

// The tests build a model in g, write it to geo, and compare what the readers put into the fields
// and groups with g. A test for refusals changes g after write() and writes it again, so the file
// and g stay in step. The helpers read a field back through the FLD calls and turn a failed call
// into an empty list or a marker value, so that the comparison in the test reports it.
class GeomLoad : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        geo = dir.file("m.geom");
    }
    // Replaces g with a newly made model, so changes from an earlier row are gone, and writes it
    // to geo. Tests may alter g afterwards and call write_geom themselves. The check is an EXPECT
    // because ASSERT returns without a value and cannot be used in a function that returns one.
    const kz_fixture::Geom& write(const kz_fixture::Options& o = {}) {
        kz_fixture::Counter c;
        g = kz_fixture::make_geom(o, c);
        EXPECT_TRUE(kz_fixture::write_geom(geo, g));
        return g;
    }
    std::vector<float> coords(OMobj_id f) {
        xp_long n = 0;
        float* p = nullptr;
        std::vector<float> out;
        if (FLDget_coord_n(f, &p, &n, OM_GET_ARRAY_RD) == 1 && p) out.assign(p, p + n);
        ARRfree(p);
        return out;
    }
    // Connectivity of cell set k as int32, with its type name and user name.
    std::vector<int32_t> cells(OMobj_id f, int k, std::string* type = nullptr, std::string* user = nullptr) {
        OMobj_id cs;
        std::vector<int32_t> out;
        // A set that cannot be found gives an empty list and leaves type and user as they were.
        if (FLDget_cell_set(f, k, &cs) != 1) return out;
        char buf[64] = {};
        if (type && FLDget_cell_set_name(cs, buf, sizeof buf) == 1) *type = buf;
        if (user && FLDget_cell_set_user_name(cs, buf, sizeof buf) == 1) *user = buf;
        // The numbers arrive as xp_long although the sets store 32-bit ones; assign narrows them
        // for comparison with the file's lists. width() checks the stored type, which this
        // conversion hides.
        xp_long* p = nullptr;
        xp_long n = 0;
        if (FLDget_node_connect_w(cs, &p, &n, OM_GET_ARRAY_RD) == 1 && p) out.assign(p, p + n);
        ARRfree(p);
        return out;
    }
    // The element type cell set k stores its connectivity in: the files' 32-bit numbers are kept at that width.
    int width(OMobj_id f, int k) {
        OMobj_id cs;
        int type = 0;
        if (FLDget_cell_set(f, k, &cs) == 1)
            OMget_array_type(OMfind_subobj(cs, OMstr_to_name("node_connect_list"), OM_OBJ_RD), &type);
        return type;
    }
    int ncell_sets(OMobj_id f) {
        int n = -1;
        FLDget_ncell_sets(f, &n);
        return n;
    }
    std::string geo;
    kz_fixture::Geom g;
};

TEST_F(GeomLoad, AnalysisPartFillsFieldGroupAndCounts) {
    write();
    // The set number selects the coordinates alone: cells, group and counts must come out the same
    // for 0, 1 and 2.
    for (int set = 0; set < 3; ++set) {
        KgeomAfterInfo info;
        // The marker -7 shows which entries the reader leaves alone; the first four must still
        // hold it in want.
        for (int k = 0; k < 16; ++k) info[k] = -7;
        OMobj_id f = obj("model"), ga = obj("geom_after");
        ASSERT_EQ(KZfiles_read_geom_after(geo.c_str(), set, f, ga, info), 1) << set;
        EXPECT_EQ(coords(f), g.sets[set]);
        std::string type, user;
        EXPECT_EQ(cells(f, 0, &type, &user), g.a_solist);
        EXPECT_EQ(type + "/" + user, "Tet/Solid");
        EXPECT_EQ(cells(f, 1, &type, &user), g.a_shlist);
        EXPECT_EQ(type + "/" + user, "Tri/Shell");
        EXPECT_EQ(std::make_pair(width(f, 0), width(f, 1)), std::make_pair(DTYPE_INT, DTYPE_INT));
        EXPECT_EQ(geti(ga, "changed"), 1);
        EXPECT_EQ(geti(ga, "nnodes"), g.a_nnodes);
        EXPECT_EQ(geti(ga, "nsolid"), g.a_nsolid);
        EXPECT_EQ(geti(ga, "nrubb"), g.nrubb);
        EXPECT_EQ(geti(ga, "nshell"), g.a_nshell);
        EXPECT_EQ(geti(ga, "nprop"), g.nprop);
        EXPECT_EQ(values<int>(ga, "ngaps"), std::vector<int>(g.ngaps, g.ngaps + 3));
        EXPECT_EQ(values<int>(ga, "ntouchs"), std::vector<int>(g.ntouchs, g.ntouchs + 3));
        EXPECT_EQ(values<int>(ga, "ntruss"), std::vector<int>(g.ntruss, g.ntruss + 2));
        const char* tables[5] = {"bones_solid", "bones_shell", "others_solid", "others_shell", "rubb_solid"};
        for (int t = 0; t < 5; ++t) EXPECT_EQ(values<int>(ga, tables[t]), std::vector<int>(g.tables[t], g.tables[t] + 10));
        EXPECT_EQ(values<int>(ga, "soprop"), g.soprop);
        EXPECT_EQ(values<int>(ga, "shprop"), g.shprop);
        for (size_t i = 0; i < g.gaps.size(); ++i) {
            OMobj_id e = obj(("geom_after.gapgrp[" + std::to_string(i) + "]").c_str());
            EXPECT_EQ(values<int>(e, "gandlist"), g.gaps[i].gandlist);
            EXPECT_EQ(values<float>(e, "ganorm"), g.gaps[i].ganorm);
            EXPECT_EQ(values<float>(e, "gaarea"), g.gaps[i].gaarea);
            EXPECT_EQ(values<int>(e, "gashlist"), g.gaps[i].gashlist);
        }
        for (size_t i = 0; i < g.touches.size(); ++i) {
            OMobj_id e = obj(("geom_after.touchgrp[" + std::to_string(i) + "]").c_str());
            EXPECT_EQ(values<int>(e, "touchmlist"), g.touches[i].m);
            EXPECT_EQ(values<int>(e, "touchslist"), g.touches[i].s);
        }
        EXPECT_EQ(values<int>(ga, "sp_limit"), g.sp_limit);
        for (size_t i = 0; i < g.trusses.size(); ++i)
            EXPECT_EQ(values<int>(obj(("geom_after.trussgrp[" + std::to_string(i) + "]").c_str()), "trusslist"),
                      g.trusses[i]);
        // Entries 0 to 3 belong to the before counts and are not touched by this reader. 4 is
        // nprop, 5 to 7 are 10, 8 to 11 are nodes, shells, solids and nrubb, and 12 to 15 hold
        // gap, contact and truss totals. Shells come before solids, both here and in entries 2 and
        // 3.
        const int32_t want[16] = {-7, -7, -7, -7, g.nprop, 10, 10, 10, g.a_nnodes, g.a_nshell, g.a_nsolid, g.nrubb,
                                  g.ngaps[0], g.ngaps[1], g.ntouchs[0], g.ntruss[0]};
        EXPECT_EQ(std::vector<int32_t>(info, info + 16), std::vector<int32_t>(want, want + 16));
    }
    // the group alone is the same, the counts alone add the before counts
    ASSERT_EQ(KZfiles_read_geom_after_param(geo.c_str(), obj("geom_after")), 1);
    EXPECT_EQ(values<int>(obj("geom_after"), "soprop"), g.soprop);
    EXPECT_EQ(values<int>(obj("geom_after.gapgrp[1]"), "gandlist"), g.gaps[1].gandlist);
    // This info is not initialised, so the before counts and the truss total at index 15 must come
    // from the reader.
    KgeomAfterInfo info;
    ASSERT_EQ(KZfiles_read_geom_after_info(geo.c_str(), info), 1);
    EXPECT_EQ(std::vector<int32_t>(info, info + 4), (std::vector<int32_t>{g.nkind, g.nnodes, g.nshell, g.nsolid}));
    EXPECT_EQ(info[15], g.ntruss[0]);
}

// The cases of the model: each row a switch of the fixture and what the loaded group shows.
TEST_F(GeomLoad, ModelCases) {
    struct Case {
        const char* name;
        void (*set)(kz_fixture::Options&);
        // bones0 of -1 means that the first bones_solid entry is not compared. gap_groups is the
        // expected number of gapgrp elements, 0 when gaps are off.
        int cell_sets, bones0, gap_groups;
    };
    const Case cases[] = {
        {"no shells", [](kz_fixture::Options& o) { o.shells = false; }, 1, -1, 2},
        {"one bone group", [](kz_fixture::Options& o) { o.one_bone_group = true; }, 2, 5, 2},
        {"no special groups", [](kz_fixture::Options& o) { o.gaps = o.contacts = o.trusses = false; }, 2, -1, 0},
    };
    for (const Case& c : cases) {
        kz_fixture::Options o;
        c.set(o);
        write(o);
        OMobj_id f = obj("model"), ga = obj("geom_after");
        KgeomAfterInfo info = {};
        ASSERT_EQ(KZfiles_read_geom_after(geo.c_str(), 2, f, ga, info), 1) << c.name;
        EXPECT_EQ(ncell_sets(f), c.cell_sets) << c.name;
        // With one bone group the first entry is 5 here, while SingleSolidKeepsItsBoneCount gets 1
        // from the same option with one solid left.
        if (c.bones0 >= 0) {
            EXPECT_EQ(values<int>(ga, "bones_solid")[0], c.bones0) << c.name;
        }
        EXPECT_EQ(kz::vacs::item_size(ga, "gapgrp"), c.gap_groups) << c.name;
        EXPECT_EQ(kz::vacs::item_size(ga, "shprop"), o.shells ? g.a_nshell : 0) << c.name;
        EXPECT_EQ(info[12], g.ngaps[0]) << c.name;
    }
}

TEST_F(GeomLoad, SingleSolidKeepsItsBoneCount) {
    kz_fixture::Options o;
    o.one_bone_group = true;
    write(o);
    // a model of one solid: the repair does not apply
    g.a_solist.resize(4);
    // A tetrahedron takes four node numbers and one property, so a_solist, soprop and a_nsolid
    // shrink together; otherwise the count would no longer match the lists written.
    g.soprop.resize(1);
    g.a_nsolid = 1;
    ASSERT_TRUE(kz_fixture::write_geom(geo, g));
    KgeomAfterInfo info;
    ASSERT_EQ(KZfiles_read_geom_after(geo.c_str(), 0, obj("model"), obj("geom_after"), info), 1);
    EXPECT_EQ(values<int>(obj("geom_after"), "bones_solid")[0], 1);
}

// Files the readers refuse, each made from the fixture with one change; every reader gives -1.
TEST_F(GeomLoad, InconsistentFilesAreRefused) {
    struct Case {
        const char* name;
        void (*spoil)(kz_fixture::Geom&);
    };
    // Where a total is tested, it is lowered by one while the groups' lists keep their length, so
    // the lists need one entry more than the total allows.
    const Case cases[] = {
        {"no analysis part", [](kz_fixture::Geom& x) { x.reconst = 0; }},
        {"analysis flag 2", [](kz_fixture::Geom& x) { x.reconst = 2; }},
        {"special item of type 5", [](kz_fixture::Geom& x) { x.spec[3].type = 5; }},
        {"gap nodes beyond their total", [](kz_fixture::Geom& x) { x.ngaps[0] -= 1; }},
        {"contact entries beyond their total", [](kz_fixture::Geom& x) { x.ntouchs[0] -= 1; }},
        {"truss entries beyond their total", [](kz_fixture::Geom& x) { x.ntruss[0] -= 1; }},
        {"gap groups beyond the file", [](kz_fixture::Geom& x) { x.ngaps[2] = 1 << 30; }},
        {"a negative solid count", [](kz_fixture::Geom& x) { x.a_nsolid = -5; }},
    };
    // write() runs for each row because spoil changes g itself; without it the changes would add
    // up and a refusal could not be tied to one row.
    for (const Case& c : cases) {
        write();
        c.spoil(g);
        ASSERT_TRUE(kz_fixture::write_geom(geo, g));
        KgeomAfterInfo info;
        EXPECT_EQ(KZfiles_read_geom_after(geo.c_str(), 1, obj("model"), obj("geom_after"), info), -1) << c.name;
        EXPECT_EQ(KZfiles_read_geom_after_param(geo.c_str(), obj("geom_after")), -1) << c.name;
        EXPECT_EQ(KZfiles_read_geom_after_baxis(geo.c_str(), 1, obj("baxis")), -1) << c.name;
    }
    // a coordinate set other than 0-2, and a missing file (outputs reset)
    write();
    KgeomAfterInfo info;
    // The file is intact again, so -1 comes from the set number alone. A missing file gives 0
    // instead.
    EXPECT_EQ(KZfiles_read_geom_after(geo.c_str(), 3, obj("model"), obj("geom_after"), info), -1);
    EXPECT_EQ(KZfiles_read_geom_after(dir.file("none.geom").c_str(), 0, obj("model"), obj("geom_after"), info), 0);
    EXPECT_EQ(geti(obj("geom_after"), "nnodes"), 0);
    EXPECT_EQ(KZfiles_read_geom_after_info(dir.file("none.geom").c_str(), info), 0);
    EXPECT_EQ(info[3], 0);
}

// The group and count readers test fewer counts than the model reader.
TEST_F(GeomLoad, GroupAndCountReadersAcceptWhatTheModelReaderRefuses) {
    write();
    // Only the count changes; soprop stays in the file, and the group reader still returns it in
    // full.
    g.nprop = 0;
    ASSERT_TRUE(kz_fixture::write_geom(geo, g));
    KgeomAfterInfo info;
    EXPECT_EQ(KZfiles_read_geom_after(geo.c_str(), 0, obj("model"), obj("geom_after"), info), -1);
    ASSERT_EQ(KZfiles_read_geom_after_param(geo.c_str(), obj("geom_after")), 1);
    EXPECT_EQ(values<int>(obj("geom_after"), "soprop"), g.soprop);
    // before counts of 0: the counts alone still load
    g.nnodes = g.nsolid = g.nshell = g.nkind = g.nshkey = 0;
    g.coords.clear(), g.solist.clear(), g.sokind.clear(), g.shlist.clear(), g.shpairs.clear(), g.kind2prop.clear();
    g.shkeylists.clear();
    ASSERT_TRUE(kz_fixture::write_geom(geo, g));
    ASSERT_EQ(KZfiles_read_geom_after_info(geo.c_str(), info), 1);
    EXPECT_EQ(std::vector<int32_t>(info, info + 4), std::vector<int32_t>(4, 0));
    EXPECT_EQ(info[8], g.a_nnodes);
}

// Copies cut short (at every length through the headers, sampled beyond): no reader crashes, none succeeds
// before its part is complete.
TEST_F(GeomLoad, TruncatedCopiesFailCleanly) {
    kz_fixture::Options o;
    o.model_cells = 0;
    write(o);
    const Bytes whole = read_bytes(geo);
    const std::string cut = dir.file("cut.geom");
    // The bone axes end the file: five 4-byte axis_calc values and five records of 444 bytes, 2240
    // bytes in all.
    const size_t axes = 20 + 5 * 444;
    // Lengths go up by 1 below 400 and within the last 2300 bytes, a range that starts 60 bytes
    // before the axes, and by 11 between. The sum n + 2300 avoids subtracting from an unsigned
    // size.
    for (size_t n = 0; n < whole.size(); n += n < 400 || n + 2300 > whole.size() ? 1 : 11) {
        // Cuts that drop 2240 to 2200 bytes, or 8 to 1 bytes, are still tried, so both edges of
        // the axes part are covered.
        if (n > whole.size() - 2200 && n < whole.size() - 8) continue;  // inside the bone axes
        write_bytes(cut, Bytes(whole.begin(), whole.begin() + n));
        KgeomAfterInfo info;
        const int after = KZfiles_read_geom_after(cut.c_str(), 2, obj("model"), obj("geom_after"), info);
        // the bone axes at the end are not the model's
        EXPECT_EQ(after, n >= whole.size() - axes ? 1 : -1) << n;
        EXPECT_EQ(KZfiles_read_geom_after_baxis(cut.c_str(), 0, obj("baxis")), -1) << n;
        // Whether the before part is complete depends on n, so 1 and -1 are both allowed; 0 would
        // mean a missing file.
        EXPECT_NE(KZfiles_read_geom_before(cut.c_str(), obj("model"), obj("geom_before")), 0) << n;
    }
}

TEST_F(GeomLoad, BeforePartFillsFieldAndGroup) {
    // The before part must load the same with and without an analysis part behind it.
    for (int32_t reconst : {1, 0}) {
        kz_fixture::Options o;
        o.reconst = reconst;
        write(o);
        OMobj_id f = obj("model"), gb = obj("geom_before");
        ASSERT_EQ(KZfiles_read_geom_before(geo.c_str(), f, gb), 1) << messages();
        EXPECT_EQ(coords(f), g.coords);
        std::string type, user;
        EXPECT_EQ(cells(f, 0, &type, &user), g.solist);
        EXPECT_EQ(type + "/" + user, "Tet/Solid");
        EXPECT_EQ(cells(f, 1, &type, &user), g.shlist);
        EXPECT_EQ(type + "/" + user, "Tri/Shell");
        EXPECT_EQ(std::make_pair(width(f, 0), width(f, 1)), std::make_pair(DTYPE_INT, DTYPE_INT));
        // The first pass checks the group as the model reader left it. The second reads the group
        // alone into the same, already filled object, so its lists must be replaced, not extended.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                ASSERT_EQ(KZfiles_read_geom_before_param(geo.c_str(), gb), 1);
            }
            EXPECT_EQ(geti(gb, "nnodes"), g.nnodes);
            EXPECT_EQ(geti(gb, "nneighb"), g.nshell);
            EXPECT_EQ(geti(gb, "nspeckey"), 5);
            EXPECT_EQ(values<int>(gb, "kind2prop"), g.kind2prop);
            EXPECT_EQ(values<int>(gb, "sokind"), g.sokind);
            // The file holds a pair of kind and neighbour per shell and the group splits them:
            // pairs (a, b), (c, d) become shkind {a, c} and shneighbor {b, d}. The indices fit a
            // fixture of two shells.
            EXPECT_EQ(values<int>(gb, "shkind"), (std::vector<int>{g.shpairs[0], g.shpairs[2]}));
            EXPECT_EQ(values<int>(gb, "shneighbor"), (std::vector<int>{g.shpairs[1], g.shpairs[3]}));
            EXPECT_EQ(values<int>(gb, "shkeylists"), g.shkeylists);
            EXPECT_EQ(values(gb, "centre"), std::vector<double>(g.centre, g.centre + 3));
            EXPECT_EQ(values(gb, "matrix"), std::vector<double>(g.matrix, g.matrix + 16));
            // per type: the value members and the lists
            const char* vals[5][2] = {{"type0_val", nullptr}, {"type1n_val", "type1c_val"}, {"type2m_val", "type2s_val"},
                                      {"type3_val", nullptr}, {"type4e_val", "type4n_val"}};
            // The row is the item type and the column selects counts[k] with list1 or list2. A
            // null entry marks a type with no such member and skips the check: type 3 has one
            // count and no list, type 4 has two of each.
            const char* lists[5][2] = {{"type0_list", nullptr}, {"type1n_list", "type1c_list"},
                                       {"type2m_list", "type2s_list"}, {nullptr, nullptr}, {"type4n_list", "type4m_list"}};
            for (int t = 0; t < 5; ++t) {
                OMobj_id e = obj(("geom_before.spec[" + std::to_string(t) + "]").c_str());
                const kz_fixture::SpecItem& s = g.spec[t];
                EXPECT_EQ(values<int>(e, "bprop"), (std::vector<int>{s.bprop[0], s.bprop[1]})) << t;
                EXPECT_EQ(geti(e, "type"), t);
                for (int k = 0; k < 2; ++k) {
                    if (vals[t][k]) {
                        EXPECT_EQ(geti(e, vals[t][k]), s.counts[k]) << t;
                    }
                    if (lists[t][k]) {
                        EXPECT_EQ(values<int>(e, lists[t][k]), k ? s.list2 : s.list1) << t;
                    }
                }
            }
        }
    }
    // refused: no shells, no shell keys; a missing file leaves the outputs reset
    for (int which : {0, 1}) {
        // Row 0 empties the shells with their pairs and node lists, row 1 the shell keys. Count
        // and list agree in both, so the zero itself is what gets refused.
        write();
        (which ? g.nshkey : g.nshell) = 0;
        (which ? g.shkeylists : g.shpairs).clear();
        if (!which) g.shlist.clear();
        ASSERT_TRUE(kz_fixture::write_geom(geo, g));
        EXPECT_EQ(KZfiles_read_geom_before(geo.c_str(), obj("model"), obj("geom_before")), -1) << which;
    }
    EXPECT_EQ(KZfiles_read_geom_before(dir.file("none.geom").c_str(), obj("model"), obj("geom_before")), 0);
    EXPECT_EQ(ncell_sets(obj("model")), 0);
    EXPECT_EQ(geti(obj("geom_before"), "nnodes"), 0);
    EXPECT_EQ(values(obj("geom_before"), "matrix")[5], 1.0);
}

TEST_F(GeomLoad, BoneAxesRotateIntoTheFrameAndBack) {
    write();
    double centre[3], matrix[16];
    ASSERT_EQ(KZfiles_read_geom_after_rotparam(geo.c_str(), centre, matrix), 1);
    EXPECT_EQ(std::vector<double>(centre, centre + 3), std::vector<double>(g.centre, g.centre + 3));
    EXPECT_EQ(std::vector<double>(matrix, matrix + 16), std::vector<double>(g.matrix, g.matrix + 16));
    OMobj_id ax = obj("baxis");
    // The second argument picks the form: 0 gives the axes as stored, 1 gives them turned into the
    // rotation frame.
    ASSERT_EQ(KZfiles_read_geom_after_baxis(geo.c_str(), 0, ax), 1);
    EXPECT_EQ(values<int>(ax, "axis_calc"), std::vector<int>(g.axis_calc, g.axis_calc + 5));
    EXPECT_EQ(values(obj("baxis.parts[1]"), "point"), std::vector<double>(g.axes[1].point, g.axes[1].point + 30));
    EXPECT_EQ(values(obj("baxis.parts[0]"), "alpha"), std::vector<double>(g.axes[0].alpha, g.axes[0].alpha + 5));

    ASSERT_EQ(KZfiles_read_geom_after_baxis(geo.c_str(), 1, ax), 1);
    // a rotated part: its points moved about the centre, its directions unit vectors between them
    std::vector<double> p0 = values(obj("baxis.parts[0]"), "point"), v0 = values(obj("baxis.parts[0]"), "vector");
    double want[3];
    // The result is centre + (point - centre) times matrix, with the point as a row vector:
    // component 0 uses matrix[0], [4] and [8]. Entries 12 to 14 are not used, and a point at the
    // centre stays there.
    for (int c = 0; c < 3; ++c) {
        want[c] = g.centre[c];
        for (int r = 0; r < 3; ++r) want[c] += (g.axes[0].point[r] - g.centre[r]) * g.matrix[4 * r + c];
        EXPECT_NEAR(p0[c], want[c], 1e-9);
    }
    // point holds six values per segment, start then end, so this is the length of the first
    // segment after the rotation.
    const double len = std::hypot(p0[3] - p0[0], p0[4] - p0[1], p0[5] - p0[2]);
    EXPECT_NEAR(v0[0], (p0[3] - p0[0]) / len, 1e-6);
    // the undefined part 1 stays as stored, the segment of part 2 whose ends coincide points along z
    EXPECT_EQ(values(obj("baxis.parts[1]"), "vector"), std::vector<double>(g.axes[1].vector, g.axes[1].vector + 15));
    std::vector<double> v2 = values(obj("baxis.parts[2]"), "vector");
    EXPECT_EQ(std::vector<double>(v2.begin(), v2.begin() + 3), (std::vector<double>{0, 0, 1}));

    // rewrite: the stored points come back, coords3 takes the field's coordinates, the rest stays byte for byte
    const Bytes before = read_bytes(geo);
    KgeomAfterInfo info;
    // Set 0 goes into the field, the rewrite stores it as the third coordinate set, and reading
    // set 2 then finds it there. ax still holds the axes rotated by the read with 1, which the
    // rewrite has to turn back.
    ASSERT_EQ(KZfiles_read_geom_after(geo.c_str(), 0, obj("model"), obj("geom_after"), info), 1);
    ASSERT_EQ(KZfiles_rewrite_geom_coord(geo.c_str(), obj("model"), ax), 1);
    ASSERT_EQ(KZfiles_read_geom_after(geo.c_str(), 2, obj("model"), obj("geom_after"), info), 1);
    EXPECT_EQ(coords(obj("model")), g.sets[0]);
    ASSERT_EQ(KZfiles_read_geom_after_baxis(geo.c_str(), 0, ax), 1);
    std::vector<double> back = values(obj("baxis.parts[0]"), "point");
    // A tolerance is needed because the points went through the rotation and back in floating
    // point.
    for (int k = 0; k < 30; ++k) EXPECT_NEAR(back[k], g.axes[0].point[k], 1e-9);
    EXPECT_EQ(read_bytes(geo).size(), before.size());
    for (int set : {0, 1}) {
        ASSERT_EQ(KZfiles_read_geom_after(geo.c_str(), set, obj("model"), obj("geom_after"), info), 1);
        EXPECT_EQ(coords(obj("model")), g.sets[set]);
    }
    ASSERT_EQ(KZfiles_read_geom_before_param(geo.c_str(), obj("geom_before")), 1);
    EXPECT_EQ(values<int>(obj("geom_before"), "shkeylists"), g.shkeylists);

    // a field with one node more leaves the file as it was
    const Bytes kept = read_bytes(geo);
    // The loop above left set 1 in the field with a_nnodes nodes; one node more makes the field
    // disagree with the node count in the file.
    ASSERT_EQ(FLDset_nnodes(obj("model"), g.a_nnodes + 1), 1);
    EXPECT_EQ(KZfiles_rewrite_geom_coord(geo.c_str(), obj("model"), ax), -1);
    EXPECT_EQ(read_bytes(geo), kept);
    EXPECT_EQ(KZfiles_rewrite_geom_coord(dir.file("none.geom").c_str(), obj("model"), ax), 0);
}

}  // namespace
