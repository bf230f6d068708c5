// Surface-mesh file into the mesh-block and bone-axis groups with its loading summary, into the surface-mesh
// group, and its bone axes alone.
#include <cstring>

#include "forms/KZforms_mesh.h"
#include "files/KZfiles.h"
#include "vacs/KZvacs.h"
#include "fld.h"
#include "modules/loader_fixture.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

// Each test gets its own freshly written project, so a test may alter p.mesh or overwrite files
// without affecting the others. p keeps the values that were written and serves as the expected
// result; path names the mesh file on disk.
class MeshLoad : public LoaderTest {
protected:
    // The base SetUp runs first. A fatal failure here keeps the test body from running, so no test
    // sees an empty path.
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj")));
        path = p.path(".mesh");
    }
    int load(const std::string& f, KmeshSummary s) { return KZfiles_read_mesh(f.c_str(), obj("mblock"), obj("baxis"), s); }
    kz_fixture::Project p;
    std::string path;
};

TEST_F(MeshLoad, SlotsTablesNamesAxesAndPoints) {
    const PRJform_mesh& m = p.mesh.rec;
    KmeshSummary s;
    ASSERT_EQ(load(path, s), 1) << messages();
    // The summary holds two totals and then three runs of 14 slots: part flags from 2, node counts
    // from 16, triangle counts from 30. Slot 9 therefore fills entries 11, 25 and 39, and the
    // slots not in use must stay 0.
    std::vector<int32_t> want(44, 0);
    // Slots 0 to 6 are ROI parts and 7 to 13 import parts, so slot 9 is import part 2, the one
    // looked up below as impParts[2].
    for (int slot : {0, 2, 9}) {
        want[2 + slot] = 1, want[16 + slot] = m.nnodes[slot], want[30 + slot] = m.nshell[slot];
        want[0] += m.nnodes[slot], want[1] += m.nshell[slot];
        OMobj_id f = obj(("mblock.fields[" + std::to_string(slot) + "]").c_str());
        xp_long nn = 0;
        ASSERT_EQ(FLDget_nnodes_n(f, &nn), 1);
        EXPECT_EQ(nn, m.nnodes[slot]);
        float* xyz = nullptr;
        xp_long n = 0;
        // n counts floats, three per node, not nodes. The array is compared before ARRfree gives
        // it back.
        ASSERT_EQ(FLDget_coord_n(f, &xyz, &n, OM_GET_ARRAY_RD), 1);
        EXPECT_EQ(std::vector<float>(xyz, xyz + n), p.mesh.coords[slot]);
        ARRfree(xyz);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        char user[32] = {};
        FLDget_cell_set_user_name(cs, user, sizeof user);
        EXPECT_STREQ(user, "Shell");
        xp_long* conn = nullptr;
        ASSERT_EQ(FLDget_node_connect_w(cs, &conn, &n, OM_GET_ARRAY_RD), 1);
        EXPECT_EQ(std::vector<int32_t>(conn, conn + n), p.mesh.shlist[slot]);  // stored corners unchanged
        ARRfree(conn);
    }
    EXPECT_EQ(std::vector<int32_t>(s, s + 44), want);
    OMobj_id mb = obj("mblock");
    EXPECT_EQ(values<int>(mb, "roigrp"), std::vector<int>(m.partflag, m.partflag + 7));
    EXPECT_EQ(values<int>(mb, "impgrp"), std::vector<int>(m.partflag + 7, m.partflag + 14));
    EXPECT_EQ(values<int>(mb, "mstype")[2], 1);  // an iso-surface part loads like any other
    EXPECT_EQ(values(mb, "capa_org"), std::vector<double>(m.capa_org, m.capa_org + 7));
    // The file has one value per ROI part; a load puts it in both arrays.
    EXPECT_EQ(values(mb, "capa_cal"), std::vector<double>(m.capa_org, m.capa_org + 7));
    EXPECT_EQ(geti(mb, "total_grp"), 3);
    EXPECT_EQ(geti(mb, "total_nnodes"), want[0]);
    EXPECT_EQ(geti(mb, "npoints"), 4);
    EXPECT_EQ(values<float>(mb, "points"), p.mesh.points);
    OMobj_id imp = obj("mblock.impParts[2]");
    EXPECT_EQ(geti(imp, "ngroup"), 2);
    EXPECT_EQ(values<int>(imp, "nodearr"), std::vector<int>(m.nodearr[2], m.nodearr[2] + 20));
    EXPECT_EQ(values<float>(imp, "localvec_org"), std::vector<float>(m.localvec_org[2], m.localvec_org[2] + 180));
    char roi_name[7][21], imp_name[7][20][21];
    ASSERT_EQ(KZvacs_get_mblock_name(mb, roi_name, imp_name), 1);
    EXPECT_STREQ(roi_name[2], m.roi_name[2]);
    EXPECT_STREQ(imp_name[2][1], m.group_name[2][1]);
    EXPECT_EQ(values<int>(obj("baxis"), "axis_calc"), std::vector<int>(m.axis_calc, m.axis_calc + 5));
    EXPECT_EQ(values(obj("baxis.parts[3]"), "beta"), std::vector<double>(m.axis[3].beta, m.axis[3].beta + 5));
    // loading again gives the same summary: the groups are reset first
    KmeshSummary again;
    ASSERT_EQ(load(path, again), 1);
    EXPECT_EQ(std::vector<int32_t>(again, again + 44), want);
}

TEST_F(MeshLoad, CountsNamesAndAxesAlone) {
    const PRJform_mesh& m = p.mesh.rec;
    OMobj_id mf = obj("meshform");
    // This path fills only flags, counts and names in a group of its own; the getter below copies
    // them out into plain arrays, ROI and import parts apart.
    ASSERT_EQ(KZfiles_read_mesh_param(path.c_str(), mf), 1);
    EXPECT_EQ(values<int>(mf, "roi_grp"), std::vector<int>(m.partflag, m.partflag + 7));
    EXPECT_EQ(values<int>(mf, "imp_nshell"), std::vector<int>(m.nshell + 7, m.nshell + 14));
    char roi[7][21], imp[7][20][21];
    int rg[7], rn[7], rs[7], ig[7], in[7], is[7];
    ASSERT_EQ(KZvacs_get_mesh_param(mf, rg, rn, rs, roi, ig, in, is, imp), 1);
    EXPECT_STREQ(roi[0], m.roi_name[0]);
    EXPECT_STREQ(roi[2], m.roi_name[2]);
    EXPECT_STREQ(imp[2][1], m.group_name[2][1]);
    ASSERT_EQ(KZfiles_read_mesh_baxis(path.c_str(), obj("baxis")), 1);
    EXPECT_EQ(values(obj("baxis.parts[1]"), "point"), std::vector<double>(m.axis[1].point, m.axis[1].point + 30));
    // a missing file: the axes stay uncalculated, the counts zero
    EXPECT_EQ(KZfiles_read_mesh_baxis(dir.file("none.mesh").c_str(), obj("baxis")), -1);
    // The same group was filled by the successful read just above, so the zeros show that a failed
    // read clears it.
    EXPECT_EQ(values<int>(obj("baxis"), "axis_calc"), std::vector<int>(5, 0));
    EXPECT_EQ(KZfiles_read_mesh_param(dir.file("none.mesh").c_str(), mf), -1);
    EXPECT_EQ(values<int>(mf, "roi_nnodes"), std::vector<int>(7, 0));
}

TEST_F(MeshLoad, OlderLayoutBadCornersAndShortFiles) {
    // MES7.0: the same without the mesh points
    Bytes b = read_bytes(path);
    // The part cut off is the trailing point block: a 4-byte count and 4 points of 3 floats, 52
    // bytes in all.
    Bytes old(b.begin(), b.end() - (4 + 12 * 4));
    // Six bytes replace the version text only; the rest of the 8-byte magic stays as it was.
    std::memcpy(old.data(), "MES7.0", 6);
    const std::string f = dir.file("old.mesh");
    write_bytes(f, old);
    KmeshSummary s;
    ASSERT_EQ(load(f, s), 1);
    EXPECT_EQ(geti(obj("mblock"), "npoints"), 0);
    // a corner naming no node of its part
    p.mesh.shlist[2][4] = p.mesh.rec.nnodes[2];
    // Corners count from 0, so an index equal to the node count is the first invalid one. The
    // writer accepts it; the loader has to refuse it.
    ASSERT_EQ(KZforms_write_mesh(f.c_str(), &p.mesh.rec), 1);
    EXPECT_EQ(load(f, s), -1);
    // s still held the totals of the successful load above, so a failing load must clear the
    // summary too.
    EXPECT_EQ(s[0], 0);
    // b was read before the corner was changed, so only the length can make these loads fail.
    // Every length from 0 to 300 is tried, then every 29th; the odd step lets cuts fall inside
    // 4-byte values as well. The full length is never reached.
    for (size_t n = 0; n < b.size(); n += n < 300 ? 1 : 29) {
        write_bytes(f, Bytes(b.begin(), b.begin() + n));
        EXPECT_EQ(load(f, s), -1) << n;
    }
    EXPECT_EQ(load(dir.file("none.mesh"), s), -1);
}

}  // namespace
