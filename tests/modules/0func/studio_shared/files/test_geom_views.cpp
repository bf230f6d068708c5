// Views of the reconstructed model (outer surface with node flags, plain arrays, solver records) and the
// geometry rewrite with its regenerated analysis model.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "calc/KZcalc_rot.h"
#include "forms/KZforms_geom.h"
#include "files/KZfiles.h"
#include "modules/cube_model.h"
#include "modules/loader_fixture.h"
#include "fld.h"
#include "project_fixture/project_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

// Faces used by one tetrahedron only, as sorted node triples, counted independently of the code under test.
std::set<std::array<int, 3>> outer(const std::vector<int32_t>& solist) {
    // The four faces as corner positions within one tetrahedron; each row leaves out a different
    // corner, so the table covers every face once.
    static const int f[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
    std::map<std::array<int, 3>, int> count;
    // The bound `s + 3 < size` skips a trailing group of fewer than four numbers and lets an empty
    // list give an empty result.
    for (size_t s = 0; s + 3 < solist.size(); s += 4)
        for (auto& face : f) {
            std::array<int, 3> t = {solist[s + face[0]], solist[s + face[1]], solist[s + face[2]]};
            // Two tetrahedra that share a face name its corners in different orders, so the triple
            // is sorted before it serves as the map key; unsorted, a shared face would be counted
            // as two outer ones.
            std::sort(t.begin(), t.end());
            ++count[t];
        }
    // A face seen twice lies between two tetrahedra. For {0,1,2,3, 1,2,3,4} the eight faces give
    // seven distinct triples, (1,2,3) has count 2 and is dropped, and six remain.
    std::set<std::array<int, 3>> out;
    for (auto& [t, n] : count)
        if (n == 1) out.insert(t);
    return out;
}

// Turns a flat corner array into the same sorted form that outer() returns, for 32-bit and 64-bit
// indices alike. Sorting drops triangle order and winding, so comparisons through it say nothing
// about orientation, and a triangle listed twice collapses into one entry. A caller that cares
// about repeats has to check the array length as well.
template <class T>
std::set<std::array<int, 3>> triples(const T* v, size_t n) {
    std::set<std::array<int, 3>> out;
    for (size_t k = 0; k + 2 < n; k += 3) {
        std::array<int, 3> t = {int(v[k]), int(v[k + 1]), int(v[k + 2])};
        std::sort(t.begin(), t.end());
        out.insert(t);
    }
    return out;
}

class GeomViews : public LoaderTest {
protected:
    // The base fixture has to run first, because the V text below is loaded into the environment
    // it sets up. It creates the two fields that the readers fill. `geo` is just a path at this
    // point; write() or the test itself puts the file there.
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_EQ(kz::kit::load_v_text("Field surf; Field flags;"), 1) << messages();
        geo = dir.file("m.geom");
    }
    // Leaves the generated model in `g`, which the tests then use as the expected data. A failed
    // ASSERT here returns from this helper and not from the calling test, which goes on with its
    // next statement.
    void write(const kz_fixture::Options& o = {}) {
        kz_fixture::Counter c;
        g = kz_fixture::make_geom(o, c);
        ASSERT_TRUE(kz_fixture::write_geom(geo, g));
    }
    // Copies the values out before the array is released, so the result stays valid afterwards. A
    // failed read gives an empty vector, which then shows up as a mismatch in the caller's
    // comparison.
    std::vector<float> coords(OMobj_id f) {
        xp_long n = 0;
        float* p = nullptr;
        std::vector<float> out;
        if (FLDget_coord_n(f, &p, &n, OM_GET_ARRAY_RD) == 1 && p) out.assign(p, p + n);
        ARRfree(p);
        return out;
    }
    // Returns the connectivity of the field's single cell set and hands back its type name and
    // user name. With no set, or more than one, it returns early with an empty vector and leaves
    // both strings untouched.
    std::vector<int64_t> cells(OMobj_id f, std::string* type, std::string* user) {
        OMobj_id cs;
        std::vector<int64_t> out;
        int ns = 0;
        if (FLDget_ncell_sets(f, &ns) != 1 || ns != 1 || FLDget_cell_set(f, 0, &cs) != 1) return out;
        char buf[64] = {};
        if (FLDget_cell_set_name(cs, buf, sizeof buf) == 1) *type = buf;
        // The buffer is cleared between the two queries so that the type name cannot be taken for
        // the user name if the second call writes nothing.
        buf[0] = 0;
        FLDget_cell_set_user_name(cs, buf, sizeof buf);
        *user = buf;
        xp_long* p = nullptr;
        xp_long n = 0;
        if (FLDget_node_connect_w(cs, &p, &n, OM_GET_ARRAY_RD) == 1 && p) out.assign(p, p + n);
        ARRfree(p);
        return out;
    }
    // Reads node data component 0 and its label. Data of another type than DTYPE_BYTE gives an
    // empty vector, so the callers' size assertion also catches a wrong type.
    std::vector<int> bytes_of(OMobj_id f, std::string* label) {
        int type = 0;
        char* p = nullptr;
        xp_long n = 0;
        std::vector<int> out;
        char buf[64] = {};
        FLDget_node_data_label(f, 0, buf, sizeof buf);
        *label = buf;
        // The cast through unsigned char keeps byte values above 127 from turning negative where
        // plain char is signed.
        if (FLDget_node_data_n(f, 0, &type, &p, &n, OM_GET_ARRAY_RD) == 1 && p && type == DTYPE_BYTE)
            for (xp_long k = 0; k < n; ++k) out.push_back(static_cast<unsigned char>(p[k]));
        ARRfree(p);
        return out;
    }
    // Counts regular files directly in the test directory, without descending into subdirectories;
    // the rewrite tests use it to notice a leftover temporary file.
    size_t nfiles() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    std::string geo;
    kz_fixture::Geom g;
};

TEST_F(GeomViews, OuterSurfaceAndFlagsComeFromTheAnalysisCoordinates) {
    // a single tetrahedron, two sharing a face, the fixture's five, and a bar of six
    struct Case {
        // Empty means that the tetrahedra made by the fixture are kept.
        std::vector<int32_t> solist;
        // Hand-counted number of outer faces, a check on outer() itself; 0 skips that check.
        size_t faces;
    };
    // One tetrahedron has 4 outer faces; two with the common face (1,2,3) have 8 - 2 = 6.
    const Case cases[] = {{{0, 1, 2, 3}, 4}, {{0, 1, 2, 3, 1, 2, 3, 4}, 6}, {{}, 0}};
    for (const Case& cs : cases) {
        kz_fixture::Options o;
        o.shells = false;
        kz_fixture::Counter c;
        g = kz_fixture::make_geom(o, c);
        if (!cs.solist.empty()) {
            g.a_solist = cs.solist;
            // The solid count and the per-solid property list must follow the replaced
            // connectivity, as the file is written from all three. The node count stays that of
            // the fixture, so some nodes may belong to no tetrahedron.
            g.a_nsolid = static_cast<int32_t>(cs.solist.size() / 4);
            g.soprop.resize(g.a_nsolid);
        }
        ASSERT_TRUE(kz_fixture::write_geom(geo, g));
        ASSERT_EQ(KZfiles_read_geom_after_coordinates(geo.c_str(), obj("surf"), obj("flags")), 1);
        const auto expect = outer(g.a_solist);
        if (cs.faces) { EXPECT_EQ(expect.size(), cs.faces); }
        std::string type, user, label;
        const auto conn = cells(obj("surf"), &type, &user);
        EXPECT_EQ(type, "Tri");
        EXPECT_EQ(user, "Shell");
        // Comparing the length as well as the set catches a triangle that is emitted twice, which
        // triples() would hide.
        EXPECT_EQ(conn.size(), 3 * expect.size());
        EXPECT_EQ(triples(conn.data(), conn.size()), expect);
        // The surface carries the complete third coordinate set, not just the nodes on the
        // surface, so the connectivity can keep the model's node numbers.
        EXPECT_EQ(coords(obj("surf")), g.sets[2]);
        const auto flag = bytes_of(obj("flags"), &label);
        EXPECT_EQ(label, "Surf-Flags");
        ASSERT_EQ(flag.size(), static_cast<size_t>(g.a_nnodes));
        // A node is expected to be flagged exactly when it is a corner of some outer face; nodes
        // inside the body, or used by no tetrahedron, must read 0.
        std::set<int> corners;
        for (auto& t : expect) corners.insert(t.begin(), t.end());
        for (int n = 0; n < g.a_nnodes; ++n) EXPECT_EQ(flag[n], corners.count(n) ? 1 : 0) << n;
    }
}

TEST_F(GeomViews, SurfaceWithShellFlagsAndCounts) {
    write();
    KgeomAfterInfo info = {};
    ASSERT_EQ(KZfiles_read_geom_after_surface(geo.c_str(), obj("surf"), info), 1);
    std::string type, user, label;
    const auto conn = cells(obj("surf"), &type, &user);
    EXPECT_EQ(type, "Tri");
    EXPECT_EQ(user, "");
    EXPECT_EQ(triples(conn.data(), conn.size()), outer(g.a_solist));
    EXPECT_EQ(coords(obj("surf")), g.sets[2]);
    // Here the flags sit on the surface field itself and mark the nodes used by the model's
    // shells, a different set from the outer-surface corners of the previous test.
    const auto flag = bytes_of(obj("surf"), &label);
    EXPECT_EQ(label, "shell-flag");
    std::set<int> shell_nodes(g.a_shlist.begin(), g.a_shlist.end());
    ASSERT_EQ(flag.size(), static_cast<size_t>(g.a_nnodes));
    for (int n = 0; n < g.a_nnodes; ++n) EXPECT_EQ(flag[n], shell_nodes.count(n) ? 1 : 0) << n;
    // The slots of `info` are addressed by fixed position, so moving a count to another index
    // breaks the callers of this reader even if the value is right.
    EXPECT_EQ(info[4], g.nprop);
    EXPECT_EQ(info[8], g.a_nnodes);
    EXPECT_EQ(info[9], g.a_nshell);
    EXPECT_EQ(info[10], g.a_nsolid);
    EXPECT_EQ(info[15], g.ntruss[0]);
}

TEST_F(GeomViews, PlainArrays) {
    write();
    // Starting at -1 shows that the counts were really set by the call.
    int nn = -1, nf = -1;
    float* nodes = nullptr;
    int* faces = nullptr;
    ASSERT_EQ(KZfiles_read_geom_surface(geo.c_str(), &nn, &nf, &nodes, &faces), 1);
    EXPECT_EQ(nn, g.a_nnodes);
    EXPECT_EQ(std::vector<float>(nodes, nodes + 3 * nn), g.sets[2]);
    EXPECT_EQ(triples(faces, 3 * static_cast<size_t>(nf)), outer(g.a_solist));
    // Both arrays belong to the caller and are released with std::free, after the comparisons
    // above have copied what they need.
    std::free(nodes);
    std::free(faces);
}

TEST_F(GeomViews, SolverRecordsHoldWhatTheFileHolds) {
    // The second pass writes a model without gaps, contacts, trusses and shells, so the same
    // reader is checked on empty groups.
    for (bool groups : {true, false}) {
        kz_fixture::Options o;
        o.gaps = o.contacts = o.trusses = o.shells = groups;
        write(o);
        KfilterMesh m;
        KfilterSpec s;
        ASSERT_EQ(KZfiles_read_geom_exinp(geo.c_str(), &m, &s), 1);
        EXPECT_EQ(m.nnodes, g.a_nnodes);
        EXPECT_EQ(m.nrubb, g.nrubb);
        EXPECT_EQ(std::vector<float>(m.coords, m.coords + 3 * m.nnodes), g.sets[2]);
        EXPECT_EQ(std::vector<int32_t>(m.solist, m.solist + 4 * m.nsolid), g.a_solist);
        EXPECT_EQ(std::vector<int32_t>(m.soprop, m.soprop + m.nsolid), g.soprop);
        if (groups) {
            ASSERT_EQ(m.nshell, g.a_nshell);
            EXPECT_EQ(std::vector<int32_t>(m.shprop, m.shprop + m.nshell), g.shprop);
        } else {
            // Absent groups must come back as null pointers, not as allocated empty blocks.
            EXPECT_EQ(m.shlist, nullptr);
            EXPECT_EQ(m.shprop, nullptr);
            EXPECT_EQ(s.seppairs, nullptr);
        }
        EXPECT_EQ(0, std::memcmp(s.others_shell, g.tables[3], sizeof s.others_shell));
        ASSERT_EQ(s.ngaps, static_cast<int>(g.gaps.size()));
        // The group counts were asserted equal just before, so `i` is valid on both sides. The
        // lengths come from the record: 3 floats per gap node and 6 node numbers per gap shell, so
        // a wrong count also shows as a mismatch.
        for (int i = 0; i < s.ngaps; ++i) {
            const auto& x = g.gaps[i];
            EXPECT_EQ(std::vector<float>(s.ganorm[i], s.ganorm[i] + 3 * s.ngapnd[i]), x.ganorm);
            EXPECT_EQ(std::vector<int32_t>(s.gashlist[i], s.gashlist[i] + 6 * s.ngapsh[i]), x.gashlist);
        }
        ASSERT_EQ(s.ntouchs, static_cast<int>(g.touches.size()));
        for (int i = 0; i < s.ntouchs; ++i)
            EXPECT_EQ(std::vector<int32_t>(s.touchslist[i], s.touchslist[i] + 3 * s.ntouch[i][1]), g.touches[i].s);
        if (groups) { EXPECT_EQ(std::vector<int32_t>(s.seppairs, s.seppairs + 2 * s.nseppair), g.sp_limit); }
        ASSERT_EQ(s.ntrussgrp, static_cast<int>(g.trusses.size()));
        for (int i = 0; i < s.ntrussgrp; ++i)
            EXPECT_EQ(std::vector<int32_t>(s.trusslist[i], s.trusslist[i] + 2 * s.trussnum[i]), g.trusses[i]);
        // Both records are released in each pass, since the next one declares new ones and would
        // lose these arrays.
        KZfilter_struct_mesh_free(&m);
        KZfilter_struct_spec_free(&s);
    }
}

TEST_F(GeomViews, BrokenFilesFailAndLeaveOutputsEmpty) {
    write();
    // more than 300 gap groups of no entries
    kz_fixture::Geom many = g;
    // 301 is one more than the 300 groups named above. The groups are empty and the two total
    // counts are zero, so the group count is the one thing out of range.
    many.gaps.assign(301, {});
    many.ngaps[0] = many.ngaps[1] = 0;
    many.ngaps[2] = 301;
    const std::string many_path = dir.file("many.geom");
    ASSERT_TRUE(kz_fixture::write_geom(many_path, many));
    // a node number outside the model
    kz_fixture::Geom bad = g;
    // Entry 5 is the second corner of the second tetrahedron (5 = 4 * 1 + 1).
    bad.a_solist[5] = 1000;
    const std::string bad_path = dir.file("bad.geom");
    ASSERT_TRUE(kz_fixture::write_geom(bad_path, bad));
    Bytes full = read_bytes(geo);
    const std::string cut = dir.file("cut.geom");
    // the file ends inside its truss groups (the bone-axis block is 2240 bytes)
    write_bytes(cut, Bytes(full.begin(), full.end() - 2240 - 30));
    kz_fixture::Options o0;
    // With reconst 0 the file has no analysis model for the readers to return.
    o0.reconst = 0;
    kz_fixture::Counter c;
    const std::string flat = dir.file("flat.geom");
    ASSERT_TRUE(kz_fixture::write_geom(flat, kz_fixture::make_geom(o0, c)));
    struct Case {
        std::string path;
        int want;        // coordinates, surface, arrays
        int want_exinp;  // solver records
    };
    // A missing file gives 0 and an unusable one -1. The last two cases separate the readers: the
    // views refuse the bad node number while the solver reader passes it through, and the 301
    // groups stop the solver reader alone.
    const Case cases[] = {{dir.file("none.geom"), 0, 0}, {cut, -1, -1}, {flat, -1, -1}, {bad_path, -1, 1},
                          {many_path, 1, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(KZfiles_read_geom_after_coordinates(k.path.c_str(), obj("surf"), obj("flags")), k.want);
        if (k.want != 1) {
            // Preset to -1 so that the expected 0 must come from the field; after a failure no
            // cell set may be left in it.
            int n = -1;
            FLDget_ncell_sets(obj("surf"), &n);
            EXPECT_EQ(n, 0);
        }
        KgeomAfterInfo info = {};
        EXPECT_EQ(KZfiles_read_geom_after_surface(k.path.c_str(), obj("surf"), info), k.want);
        int nn = -1, nf = -1;
        float* nodes = nullptr;
        int* faces = nullptr;
        EXPECT_EQ(KZfiles_read_geom_surface(k.path.c_str(), &nn, &nf, &nodes, &faces), k.want);
        // On failure the counts have to be reset from -1 to 0 and both pointers must be null,
        // which lets a caller free them without looking at the return value.
        if (k.want != 1) { EXPECT_TRUE(nn == 0 && nf == 0 && !nodes && !faces); }
        std::free(nodes);
        std::free(faces);
        KfilterMesh m;
        KfilterSpec s;
        EXPECT_EQ(KZfiles_read_geom_exinp(k.path.c_str(), &m, &s), k.want_exinp);
        if (k.want_exinp != 1) { EXPECT_EQ(m.coords, nullptr); }
        KZfilter_struct_mesh_free(&m);
        KZfilter_struct_spec_free(&s);
    }
}

// ---------------- geometry rewrite ----------------

// A model of sound mesher input: a unit cube of six tetrahedra on two kinds, its shells between kinds and on the
// outside, two shell keys and a node-set and an other-material item.
kz_fixture::Geom before_model() {
    kz_fixture::SpecItem a{{3, 0}, 0, {2, 0}, {1, 6}, {}};
    kz_fixture::SpecItem b{{4, 5}, 3, {7, 0}, {}, {}};
    // the first key's kind has property 100
    kz_fixture::Geom g = kz_test::cube({0, 0, 0, 1, 1, 1}, {1, 100}, {1, 0, -5, 0, 1, -5}, {a, b});
    // Three different values, so that swapped components of the rotation centre would change the
    // expected coordinates.
    g.centre[0] = 0.5, g.centre[1] = 0.25, g.centre[2] = 0.125;
    return g;
}

// Puts a model on disk and loads it into the `geom_before` group, then fills the `baxis` group
// with known values, which are the inputs of KZfiles_rewrite_geom. The tests change either the
// groups or the mode and compare the rewritten file with `g`.
class GeomRewrite : public GeomViews {
protected:
    void SetUp() override {
        GeomViews::SetUp();
        g = before_model();
        ASSERT_GE(g.nshell, 1);
        ASSERT_TRUE(kz_fixture::write_geom(geo, g));
        ASSERT_EQ(KZfiles_read_geom_before(geo.c_str(), obj("model"), obj("geom_before")), 1) << messages();
        ASSERT_EQ(KZvacs_set_baxis_init(obj("baxis")), 1);
        double point[30], vector[15], alpha[5], beta[5];
        // Every slot gets its own value so that a shifted or truncated copy is noticed; the last
        // point number is 0.5 * 29 = 14.5, which the rewrite test looks for.
        for (int k = 0; k < 30; ++k) point[k] = 0.5 * k;
        for (int k = 0; k < 15; ++k) vector[k] = 0.25 * k;
        for (int k = 0; k < 5; ++k) alpha[k] = k, beta[k] = -k;
        const int calc[5] = {1, 0, 1, 0, 0};
        ASSERT_EQ(KZvacs_set_baxis_calc(obj("baxis"), calc), 1);
        ASSERT_EQ(KZvacs_set_baxis_parts(obj("baxis"), 2, 7, point, vector, alpha, beta), 1);
    }
    // The analysis model the mesh filters build from the model (with its shell keys clamped).
    void expected_model(const kz_fixture::Geom& b, KfilterMesh* m, KfilterSpec* s) {
        KfilterDetailMesh d;
        KZfilter_struct_detailmesh_init(&d);
        // The scalar counts have to match the blocks copied below, because the filter gets no
        // other lengths.
        d.nnodes = b.nnodes, d.nsolid = b.nsolid, d.nshell = b.nshell, d.nkind = b.nkind, d.nshkey = b.nshkey;
        d.nspeckey = static_cast<int32_t>(b.spec.size());
        auto block = [](auto& v, auto** out) {
            using T = std::remove_cv_t<std::remove_reference_t<decltype(v[0])>>;
            *out = static_cast<T*>(std::malloc(sizeof(T) * std::max<size_t>(v.size(), 1)));
            // The blocks are heap copies, so freeing the detail mesh at the end does not touch the
            // fixture's vectors. The size is at least one element, so an empty vector still gets a
            // block.
            std::copy(v.begin(), v.end(), *out);
        };
        block(b.kind2prop, &d.kind2prop);
        block(b.coords, &d.coords);
        block(b.solist, &d.solist);
        block(b.sokind, &d.sokind);
        block(b.shlist, &d.shlist);
        block(b.shpairs, &d.shkind);
        block(b.shkeylists, &d.shkeylists);
        for (size_t i = 0; i < b.spec.size(); ++i) {
            d.spec[i].bprop[0] = b.spec[i].bprop[0], d.spec[i].bprop[1] = b.spec[i].bprop[1];
            d.spec[i].type = b.spec[i].type;
            d.spec[i].counts[0] = b.spec[i].counts[0], d.spec[i].counts[1] = b.spec[i].counts[1];
            // An item without a list keeps the pointer that the init call gave it.
            if (!b.spec[i].list1.empty()) block(b.spec[i].list1, &d.spec[i].list1);
        }
        // On success the caller owns both `m` and `s` and has to free them; the detail mesh is
        // temporary and goes right after.
        ASSERT_EQ(KZfilter_separate_and_reconstruct_create(&d, m, s), 1);
        KZfilter_struct_detailmesh_free(&d);
    }
};

TEST_F(GeomRewrite, KeepsTheMeshAndRegeneratesTheAnalysisModel) {
    const Bytes old = read_bytes(geo);
    ASSERT_EQ(KZfiles_rewrite_geom(3, geo.c_str(), obj("geom_before"), obj("baxis")), 1);
    const Bytes first = read_bytes(geo);
    // the part before material assignment: as it was, but reconst 1 and the clamped shell key
    kz_fixture::Geom want = g;
    // The expected first part is built by writing the model with reconst 0, which leaves out the
    // analysis part, and then patching the flag to 1 in the bytes.
    want.reconst = 1;
    // Entry 2 is the third number of the first key {1, 0, -5}. Its kind 1 has property 100, and
    // the expected value goes from -5 to 0. The second key's kind 0 has property 1 and its -5
    // stays.
    want.shkeylists[2] = 0;
    want.a_nnodes = 0;
    const std::string ref = dir.file("ref.geom");
    kz_fixture::Geom before_only = want;
    before_only.reconst = 0;
    ASSERT_TRUE(kz_fixture::write_geom(ref, before_only));
    Bytes ref_bytes = read_bytes(ref);
    // The flag is the integer right after the 8-byte magic, so its low byte is at offset 8.
    ref_bytes[8] = 1;
    // This has to be an assertion: the std::equal below reads ref_bytes.size() bytes from `first`
    // and would run past a shorter file.
    ASSERT_GT(first.size(), ref_bytes.size());
    EXPECT_TRUE(std::equal(ref_bytes.begin(), ref_bytes.end(), first.begin()));
    EXPECT_NE(old, first);
    // the analysis part is the filters' model, rotated by the stored frame
    KfilterMesh m;
    KfilterSpec s;
    expected_model(want, &m, &s);
    // The file holds three coordinate sets. Set 0 is the model as built, sets 1 and 2 are expected
    // rotated, and the connectivity is the same for all of them.
    for (int set = 0; set < 3; ++set) {
        PRJform_geom r{};
        ASSERT_EQ(KZforms_read_geom(geo.c_str(), set, &r), 1);
        EXPECT_EQ(r.nnodes, m.nnodes);
        EXPECT_EQ(r.nshell, m.nshell);
        EXPECT_EQ(std::vector<int32_t>(r.solist, r.solist + 4 * r.nsolid),
                  std::vector<int32_t>(m.solist, m.solist + 4 * m.nsolid));
        EXPECT_EQ(std::vector<int32_t>(r.soprop, r.soprop + r.nsolid),
                  std::vector<int32_t>(m.soprop, m.soprop + m.nsolid));
        std::vector<float> expect(m.coords, m.coords + 3 * m.nnodes);
        if (set > 0) {
            // The same centre that before_model() stored in the file.
            const float c[3] = {0.5f, 0.25f, 0.125f};
            KZcalc_rot_rot_base(g.matrix, m.nnodes, m.coords, c, expect.data());
        }
        EXPECT_EQ(std::vector<float>(r.coords, r.coords + 3 * r.nnodes), expect) << "set " << set;
        // The property count of the file must equal the number of positive entries in the three
        // solid tables of ten.
        int used = 0;
        for (const int32_t* t : {s.bones_solid, s.others_solid, s.rubb_solid})
            for (int k = 0; k < 10; ++k) used += t[k] > 0;
        EXPECT_EQ(r.nprop, used);
        EXPECT_EQ(r.axis_calc[2], 1);
        EXPECT_EQ(r.axis[2].axistype, 7);
        EXPECT_EQ(r.axis[2].point[29], 14.5);
        KZforms_free_geom(&r);
    }
    KZfilter_struct_mesh_free(&m);
    KZfilter_struct_spec_free(&s);
    // the same objects give the same file again
    ASSERT_EQ(KZfiles_rewrite_geom(3, geo.c_str(), obj("geom_before"), obj("baxis")), 1);
    // Byte equality shows that the rewrite takes nothing over from the previous analysis part and
    // that clamping an already clamped key changes nothing.
    EXPECT_EQ(read_bytes(geo), first);
    // The two files are the model itself and ref.geom written above.
    EXPECT_EQ(nfiles(), 2u) << "no temporary file is left";
}

TEST_F(GeomRewrite, Mode2RebuildsTheShellsFromTheGroupsKinds) {
    int* sokind = nullptr;
    ASSERT_EQ(KZvacs_getp_geom_before_sokind(obj("geom_before"), &sokind), 1);
    // Moves the third tetrahedron from kind 0 to kind 1, so the boundary between the kinds shifts
    // and the shells stored in the file no longer fit.
    for (int k = 0; k < 6; ++k) sokind[k] = k < 2 ? 0 : 1;
    // The array is given back before the rewrite, which reads the kinds from the group.
    KZvacs_free_array(sokind);
    const std::vector<int32_t> kinds = {0, 0, 1, 1, 1, 1};
    int n = 0, *sh = nullptr, *pairs = nullptr;
    // The expected shells come from the filter directly, fed with the same kinds.
    ASSERT_EQ(KZfilter_reconstruct_solid2shell(6, g.solist.data(), kinds.data(), &n, &sh, &pairs), 1);
    ASSERT_EQ(KZfiles_rewrite_geom(2, geo.c_str(), obj("geom_before"), obj("baxis")), 1);
    kz::BinReader r(geo);
    int32_t head[7];
    // Skips the magic. Of the seven header integers that follow, the first is the reconst flag and
    // the fourth the shell count.
    r.skip(8);
    ASSERT_TRUE(r.i32s(head, 7));
    EXPECT_EQ(head[0], 1);
    EXPECT_EQ(head[3], n);
    // Skips 200 bytes: 2 kind properties (8), 8 nodes of three floats (96) and 6 tetrahedra of
    // four node numbers (96). The kinds and then the shells come next.
    r.skip(4ull * 2 + 12ull * 8 + 16ull * 6);
    std::vector<int32_t> sok(6), shl(3 * static_cast<size_t>(n));
    ASSERT_TRUE(r.i32s(sok.data(), 6) && r.i32s(shl.data(), shl.size()));
    EXPECT_EQ(sok, kinds);
    EXPECT_EQ(shl, std::vector<int32_t>(sh, sh + 3 * n));
    std::free(sh);
    std::free(pairs);
}

TEST_F(GeomRewrite, RefusalsLeaveTheFileAsItWas) {
    const Bytes old = read_bytes(geo);
    // A missing file gives 0, unlike the -1 for a group that does not fit.
    EXPECT_EQ(KZfiles_rewrite_geom(3, dir.file("none.geom").c_str(), obj("geom_before"), obj("baxis")), 0);
    // The group now claims 9 nodes where the cube has 8, so it no longer describes the mesh in the
    // file.
    ASSERT_EQ(KZvacs_set_geom_before_param(obj("geom_before"), 9, 6, g.nshell, 2, g.nshell, 2, 2), 1);
    EXPECT_EQ(KZfiles_rewrite_geom(3, geo.c_str(), obj("geom_before"), obj("baxis")), -1);
    // The node count is right again, so the last count, 301, is what causes this refusal.
    ASSERT_EQ(KZvacs_set_geom_before_param(obj("geom_before"), 8, 6, g.nshell, 2, g.nshell, 2, 301), 1);
    EXPECT_EQ(KZfiles_rewrite_geom(3, geo.c_str(), obj("geom_before"), obj("baxis")), -1);
    EXPECT_EQ(read_bytes(geo), old);
    // Just the model file remains, so a refused rewrite leaves no temporary file either.
    EXPECT_EQ(nfiles(), 1u);
}

}  // namespace
