// Surface-mesh file written from the mesh-block and bone-axis groups: round trip through the loader, the node
// order of ROI parts, and what makes the write fail without touching the previous file.
#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "futil/KZbinio.h"
#include "forms/KZforms_mesh.h"
#include "files/KZfiles.h"
#include "upgrade_files.h"
#include "fld.h"
#include "project_fixture/project_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

using Read = kz_test::ReadMesh;

class MeshWrite : public LoaderTest {
protected:
    // A record loaded into the groups through its file.
    void load(const PRJform_mesh& rec) {
        const std::string in = dir.file("in.mesh");
        ASSERT_EQ(KZforms_write_mesh(in.c_str(), &rec), 1);
        KmeshSummary s;
        ASSERT_EQ(KZfiles_read_mesh(in.c_str(), obj("mblock"), obj("baxis"), s), 1) << messages();
    }
    int write() { return KZfiles_write_mesh(out.c_str(), obj("mblock"), obj("baxis")); }
    std::string out = dir.file("out.mesh");
};

// The coordinates of each triangle's corners, corner by corner: the same under any renumbering of the nodes.
std::vector<float> corner_coords(const float* xyz, const int32_t* tri, int nshell) {
    std::vector<float> v;
    for (int c = 0; c < 3 * nshell; ++c) v.insert(v.end(), xyz + 3 * tri[c], xyz + 3 * tri[c] + 3);
    return v;
}

TEST_F(MeshWrite, RoundTripThroughTheLoader) {
    kz_fixture::Project p;
    ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj")));
    const PRJform_mesh& want = p.mesh.rec;
    load(want);
    ASSERT_EQ(write(), 1) << messages();
    Read back;
    ASSERT_EQ(KZforms_read_mesh(out.c_str(), &back.m), 1);
    const PRJform_mesh& got = back.m;
    EXPECT_EQ(std::string(got.magic, 8), std::string("MES8.0\0\0", 8));
    EXPECT_TRUE(std::equal(want.partflag, want.partflag + 14, got.partflag));
    for (int s : {0, 2}) {
        ASSERT_EQ(got.nnodes[s], want.nnodes[s]);
        ASSERT_EQ(got.nshell[s], want.nshell[s]);
        EXPECT_EQ(got.mstype[s], want.mstype[s]);
        EXPECT_EQ(got.capa_org[s], want.capa_org[s]);
        EXPECT_STREQ(got.roi_name[s], want.roi_name[s]);
        // the same points, now in ascending key order, and the same triangles over them
        std::vector<std::array<float, 3>> a(want.nnodes[s]), b(got.nnodes[s]);
        std::memcpy(a.data(), want.coords[s], 12 * a.size());
        std::memcpy(b.data(), got.coords[s], 12 * b.size());
        std::sort(a.begin(), a.end());
        std::vector<std::array<float, 3>> b_sorted = b;
        std::sort(b_sorted.begin(), b_sorted.end());
        EXPECT_EQ(a, b_sorted) << s;
        EXPECT_EQ(corner_coords(got.coords[s], got.shlist[s], got.nshell[s]),
                  corner_coords(want.coords[s], want.shlist[s], want.nshell[s]))
            << s;
    }
    // the import part as stored
    EXPECT_EQ(std::vector<float>(got.coords[9], got.coords[9] + 3 * got.nnodes[9]), p.mesh.coords[9]);
    EXPECT_EQ(std::vector<int32_t>(got.shlist[9], got.shlist[9] + 3 * got.nshell[9]), p.mesh.shlist[9]);
    EXPECT_EQ(got.ngroup[2], want.ngroup[2]);
    EXPECT_EQ(0, std::memcmp(got.group_name, want.group_name, sizeof got.group_name));
    EXPECT_EQ(0, std::memcmp(got.nodearr, want.nodearr, sizeof got.nodearr));
    EXPECT_EQ(0, std::memcmp(got.localvec_org[2], want.localvec_org[2], sizeof got.localvec_org[2]));
    EXPECT_EQ(0, std::memcmp(got.dispsiz[2], want.dispsiz[2], sizeof got.dispsiz[2]));
    EXPECT_EQ(0, std::memcmp(got.axis_calc, want.axis_calc, sizeof got.axis_calc));
    EXPECT_EQ(0, std::memcmp(got.axis, want.axis, sizeof got.axis));
    ASSERT_EQ(got.npoints, 4);
    EXPECT_EQ(std::vector<float>(got.points, got.points + 12), p.mesh.points);
    // and the loader takes the file: "capa_cal" comes back equal to "capa_org"
    KmeshSummary s;
    ASSERT_EQ(KZfiles_read_mesh(out.c_str(), obj("mblock"), obj("baxis"), s), 1);
    EXPECT_EQ(values(obj("mblock"), "capa_cal"), values(obj("mblock"), "capa_org"));
}

// One ROI part of eight nodes with many ties on every axis, scaled to the extents of a case.
TEST_F(MeshWrite, NodeOrderFollowsTheExtents) {
    static const float unit[8][3] = {{0, 0, 0},       {1, 1, 1},   {0, 1, 0.5f}, {0, 0.5f, 1},
                                     {1, 0, 0.5f},    {0.5f, 0.5f, 0.5f}, {0.5f, 0, 1}, {1, 0.5f, 0}};
    static const int32_t tri[12] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 5, 7};
    struct Case {
        float ext[3];
        std::array<int, 3> order;
    };
    const Case cases[] = {
        {{10, 5, 2}, {0, 1, 2}}, {{10, 2, 5}, {0, 2, 1}}, {{5, 10, 2}, {1, 0, 2}}, {{2, 10, 5}, {1, 2, 0}},
        {{5, 2, 10}, {2, 0, 1}}, {{2, 5, 10}, {2, 1, 0}},
        // ties of the extents
        {{10, 10, 2}, {2, 0, 1}}, {{10, 5, 5}, {0, 1, 2}}, {{5, 10, 5}, {1, 2, 0}}, {{5, 5, 5}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<float> xyz;
        for (const auto& u : unit)
            for (int q = 0; q < 3; ++q) xyz.push_back(u[q] * c.ext[q]);
        PRJform_mesh rec{};
        std::memcpy(rec.magic, "MES8.0", 6);
        rec.partflag[0] = 1, rec.nnodes[0] = 8, rec.nshell[0] = 4, rec.capa_org[0] = 2.5;
        rec.coords[0] = xyz.data();
        rec.shlist[0] = const_cast<int32_t*>(tri);
        load(rec);
        ASSERT_EQ(write(), 1) << messages();
        Read back;
        ASSERT_EQ(KZforms_read_mesh(out.c_str(), &back.m), 1);
        std::vector<std::array<float, 3>> want(8);
        std::memcpy(want.data(), xyz.data(), sizeof(float) * 24);
        std::sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
            return std::tie(a[c.order[0]], a[c.order[1]], a[c.order[2]]) <
                   std::tie(b[c.order[0]], b[c.order[1]], b[c.order[2]]);
        });
        std::vector<std::array<float, 3>> got(8);
        std::memcpy(got.data(), back.m.coords[0], sizeof(float) * 24);
        EXPECT_EQ(got, want) << c.ext[0] << " " << c.ext[1] << " " << c.ext[2];
        EXPECT_EQ(corner_coords(back.m.coords[0], back.m.shlist[0], 4), corner_coords(xyz.data(), tri, 4));
    }
}

TEST_F(MeshWrite, FailuresLeaveThePreviousFile) {
    kz_fixture::Project p;
    ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj")));
    load(p.mesh.rec);
    const Bytes previous = {'o', 'l', 'd'};
    write_bytes(out, previous);
    OMobj_id mb = obj("mblock");
    // the mesh points follow their count: 3 x "npoints" values after it
    ASSERT_EQ(OMset_int_val(OMfind_str_subobj(mb, "npoints", OM_OBJ_RW), 3), 1);
    ASSERT_EQ(write(), 1);
    Bytes b = read_bytes(out);
    int32_t n = 0;
    std::memcpy(&n, b.data() + b.size() - 40, 4);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(0, std::memcmp(b.data() + b.size() - 36, p.mesh.points.data(), 36));
    // a triangle corner that names no node of its part
    write_bytes(out, previous);
    OMobj_id field = OMnull_obj, cs = OMnull_obj;
    ASSERT_EQ(KZvacs_get_mblock_field(mb, 2, &field), 1);
    ASSERT_EQ(FLDget_cell_set(field, 0, &cs), 1);
    xp_long* conn = nullptr;
    xp_long size = 0;
    ASSERT_EQ(FLDget_node_connect_w(cs, &conn, &size, OM_GET_ARRAY_RW), 1);
    const xp_long kept = conn[4];
    conn[4] = p.mesh.rec.nnodes[2];
    ARRfree(conn);
    EXPECT_EQ(write(), -1);
    EXPECT_EQ(read_bytes(out), previous);
    ASSERT_EQ(FLDget_node_connect_w(cs, &conn, &size, OM_GET_ARRAY_RW), 1);
    conn[4] = kept;
    ARRfree(conn);
    // a part in use whose field has no triangles
    ASSERT_EQ(FLDset_ncells(cs, 0), 1);
    EXPECT_EQ(write(), -1);
    EXPECT_EQ(read_bytes(out), previous);
    // no part flag set: 0 and nothing created
    ASSERT_EQ(KZvacs_set_mblock_initialize(mb, 1, 1), 1);
    std::remove(out.c_str());
    EXPECT_EQ(write(), 0);
    EXPECT_FALSE(kz::file_exists(out));
    // a folder that does not exist: the file cannot be created
    load(p.mesh.rec);
    EXPECT_EQ(KZfiles_write_mesh(dir.file("none/x.mesh").c_str(), mb, obj("baxis")), 0);
}

// A points array that holds fewer values than its count asks for fails; a longer one gives only what the count
// asks for; the raw array export writes every element.
TEST_F(MeshWrite, PointExport) {
    ASSERT_EQ(kz::kit::load_v_text("group Kpts { int npoints = 3; float points[6] = {1, 2, 3, 4, 5, 6}; };\nKpts pts;"), 1)
        << messages();
    const std::string f = dir.file("pts.bin");
    auto run = [&](auto fn) {
        std::FILE* fp = std::fopen(f.c_str(), "wb");
        const int r = fn(fp);
        std::fclose(fp);
        return r;
    };
    EXPECT_EQ(run([&](std::FILE* fp) { return KZfiles_export_mesh_point(obj("pts"), fp); }), -1);
    ASSERT_EQ(OMset_int_val(OMfind_str_subobj(obj("pts"), "npoints", OM_OBJ_RW), 1), 1);
    EXPECT_EQ(run([&](std::FILE* fp) { return KZfiles_export_mesh_point(obj("pts"), fp); }), 1);
    const Bytes one = read_bytes(f);
    ASSERT_EQ(one.size(), 16u);
    float v[3];
    std::memcpy(v, one.data() + 4, 12);
    EXPECT_EQ(std::vector<float>(v, v + 3), std::vector<float>({1, 2, 3}));
    EXPECT_EQ(run([&](std::FILE* fp) { return KZfiles_export_array(obj("pts"), "points", fp); }), 1);
    EXPECT_EQ(read_bytes(f).size(), 24u);
    EXPECT_EQ(run([&](std::FILE* fp) { return KZfiles_export_int(obj("pts"), "nothere", fp); }), -1);
}

TEST(MeshExport, ElementSizes) {
    const int want[] = {1, 1, 2, 4, 4, 8, 0, 8, 0, 0};
    for (int t = -1; t < 9; ++t) EXPECT_EQ(KZomtype_to_csize(t), t < 0 ? 0 : want[t]) << t;
}

}  // namespace
