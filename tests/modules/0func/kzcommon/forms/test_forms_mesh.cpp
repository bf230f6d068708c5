/*
 * Writes a small mesh record to a temporary directory, reads it back field by field, then patches
 * bytes of the good file to see which damage the reader refuses. The tests share MeshData, and the
 * patches rely on byte offsets added up from the file layout. The calls return 1 for success, 0
 * for a missing file or directory and -1 for refused content. The status check instead reports 0,
 * 1 or 2 through its output argument.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "forms/KZforms_mesh.h"
#include "modules/0func/kzcommon/files_test_util.h"
#include "test_util.h"

namespace {

// ROI parts 0 and 2 (one triangle each), imported part 8 with two groups, bone axes and 2 points.
struct MeshData {
    // The three parts share these arrays, and m points into the object itself, so a copied
    // MeshData would still refer to the arrays of its source.
    float nodes[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    int32_t tri[3] = {0, 1, 2};
    float pts[6] = {1, 2, 3, 4, 5, 6};
    PRJform_mesh m {};
    MeshData() {
        std::memcpy(m.magic, "MES8.0", 6);
        for (int part : {0, 2, 8}) {
            m.partflag[part] = 1;
            m.nnodes[part] = 3;
            m.nshell[part] = 1;
            m.coords[part] = nodes;
            m.shlist[part] = tri;
        }
        std::strcpy(m.roi_name[0], "femur");
        std::strcpy(m.roi_name[2], "implant");
        m.mstype[2] = 4;
        m.capa_org[2] = 2.5;
        // Slot 1 of the group arrays goes with part 8; slot 0 stays zero and belongs to an
        // imported part that is absent here.
        m.ngroup[1] = 2;
        std::strcpy(m.group_name[1][1], "screw");
        m.nodearr[1][1] = 3;
        m.dispsiz[1][19] = 7.0f;
        m.localvec_org[1][8] = -1.0f;
        m.axis_calc[3] = 1;
        m.axis[2].point[29] = 9.5;
        m.npoints = 2;
        m.points = pts;
    }
};

// Magic 8, part flags 56, two ROI parts, the imported part with its group block, the axes, then a
// point count and six floats (4 + 24): 5848 bytes in total.
constexpr std::size_t kFileSize = 8 + 56 + 2 * 88 + 3340 + 2240 + 28;

}  // namespace

TEST(FormsMesh, RoundTripFullAndHead) {
    kz_test::TempDir dir;
    const std::string path = dir.file("case.mesh");
    MeshData d;
    ASSERT_EQ(KZforms_write_mesh(path.c_str(), &d.m), 1);
    const auto b = kz_test::file_bytes(path);
    ASSERT_EQ(b.size(), kFileSize);
    // Finding pts[5] in the last four bytes shows that the points close the file.
    float last;
    std::memcpy(&last, b.data() + b.size() - 4, 4);
    EXPECT_EQ(last, 6.0f);

    PRJform_mesh r;
    ASSERT_EQ(KZforms_read_mesh(path.c_str(), &r), 1);
    EXPECT_EQ(r.version, 80);
    EXPECT_EQ(r.nnodes[2], 3);
    EXPECT_EQ(r.coords[2][3], 1.0f);
    EXPECT_EQ(r.shlist[8][2], 2);
    EXPECT_STREQ(r.roi_name[2], "implant");
    EXPECT_EQ(r.mstype[2], 4);
    EXPECT_EQ(r.capa_org[2], 2.5);
    EXPECT_EQ(r.ngroup[1], 2);
    EXPECT_STREQ(r.group_name[1][1], "screw");
    EXPECT_EQ(r.nodearr[1][1], 3);
    EXPECT_EQ(r.dispsiz[1][19], 7.0f);
    EXPECT_EQ(r.localvec_org[1][8], -1.0f);
    // An absent imported part gets the default group block.
    EXPECT_EQ(r.ngroup[0], 0);
    EXPECT_EQ(r.dispsiz[0][5], 1.0f);
    // Nine values per group form a 3 x 3 identity: index 49 is on the diagonal of group 5, index
    // 46 beside it.
    EXPECT_EQ(r.localvec[0][9 * 5 + 4], 1.0f);
    EXPECT_EQ(r.localvec[0][9 * 5 + 1], 0.0f);
    EXPECT_EQ(r.axis_calc[3], 1);
    EXPECT_EQ(r.axis[2].point[29], 9.5);
    ASSERT_EQ(r.npoints, 2);
    EXPECT_EQ(r.points[5], 6.0f);
    KZforms_free_mesh(&r);
    KZforms_free_mesh(&r);
    EXPECT_EQ(r.coords[0], nullptr);

    // The head read keeps counts, names and axes but loads no arrays, so it has to step over the
    // coordinates and triangles to reach the later blocks.
    ASSERT_EQ(KZforms_read_mesh_head(path.c_str(), &r), 1);
    for (int part = 0; part < KZ_MESH_NPART; ++part) {
        EXPECT_EQ(r.coords[part], nullptr);
        EXPECT_EQ(r.shlist[part], nullptr);
    }
    EXPECT_EQ(r.points, nullptr);
    EXPECT_EQ(r.npoints, 2);
    EXPECT_EQ(r.nshell[8], 1);
    EXPECT_STREQ(r.roi_name[0], "femur");
    EXPECT_STREQ(r.group_name[1][1], "screw");
    EXPECT_EQ(r.axis[2].point[29], 9.5);
}

TEST(FormsMesh, VersionsAndRefusals) {
    const struct {
        const char* magic;
        int32_t v;
    } table[] = {{"MES8.0", 80}, {"MES7.0", 70}, {"MES6.2", 62}, {"MES6.0", 60},
                 {"MES5.2", 52}, {"MES5.0", 50}, {"MES3.4", 34}, {"MES9.0", 0}, {"GEO130", 0}};
    for (const auto& e : table) EXPECT_EQ(KZforms_translate_mesh_ver(e.magic), e.v) << e.magic;

    kz_test::TempDir dir;
    const std::string path = dir.file("case.mesh");
    MeshData d;
    ASSERT_EQ(KZforms_write_mesh(path.c_str(), &d.m), 1);
    const auto good = kz_test::file_bytes(path);

    // A 7.0 file ends without the point block, so dropping its 28 bytes and changing the magic is
    // enough to make one.
    auto v7 = std::vector<unsigned char>(good.begin(), good.end() - 28);
    std::memcpy(v7.data(), "MES7.0", 6);
    ASSERT_TRUE(kz_test::put_bytes(path, v7));
    PRJform_mesh r;
    ASSERT_EQ(KZforms_read_mesh(path.c_str(), &r), 1);
    EXPECT_EQ(r.version, 70);
    EXPECT_EQ(r.npoints, 0);
    EXPECT_EQ(r.points, nullptr);
    KZforms_free_mesh(&r);

    const std::size_t roi_part = 8 + 56;
    // Passes the node count, triangle count, 9 coordinates and 3 indices of part 8: 64 + 176 + 56
    // = 296.
    const std::size_t group_block = roi_part + 2 * 88 + 4 + 4 + 36 + 12;
    auto patch = [&](std::size_t off, int32_t v) {
        auto b = good;
        std::memcpy(b.data() + off, &v, 4);
        return b;
    };
    // The translator knows 62, yet the full reader refuses a file of that version.
    auto v62 = good;
    std::memcpy(v62.data(), "MES6.2", 6);
    // 0x10000000 nodes of 12 bytes would need 3 GiB, against a file of 5848 bytes.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } bad[] = {{"older version", v62},
               {"one byte short", std::vector<unsigned char>(good.begin(), good.end() - 1)},
               {"present part without nodes", patch(roi_part + 12, 0)},
               {"node count beyond the file", patch(roi_part + 12, 0x10000000)},
               {"21 groups", patch(group_block, 21)},
               {"negative groups", patch(group_block, -1)},
               {"negative point count", patch(good.size() - 28, -2)}};
    for (const auto& c : bad) {
        ASSERT_TRUE(kz_test::put_bytes(path, c.bytes));
        EXPECT_EQ(KZforms_read_mesh(path.c_str(), &r), -1) << c.what;
        // Freeing must also work after a refused read, since r is used again for the next case.
        KZforms_free_mesh(&r);
    }
    EXPECT_EQ(KZforms_read_mesh(dir.file("none.mesh").c_str(), &r), 0);

    // The writer refuses records no reader would accept.
    const std::string out = dir.file("out.mesh");
    MeshData many;
    many.m.ngroup[1] = 21;
    EXPECT_EQ(KZforms_write_mesh(out.c_str(), &many.m), -1);
    MeshData hollow;
    hollow.m.nshell[2] = 0;
    EXPECT_EQ(KZforms_write_mesh(out.c_str(), &hollow.m), -1);
    // Both refusals have to come before an output file is created.
    EXPECT_FALSE(kz::file_exists(out));
    EXPECT_EQ(KZforms_write_mesh(dir.file("no/out.mesh").c_str(), &d.m), 0);
}

TEST(FormsMesh, Check) {
    kz_test::TempDir dir;
    const std::string path = dir.file("case.mesh");
    const auto status_of = [&](const PRJform_mesh& m) {
        EXPECT_EQ(KZforms_write_mesh(path.c_str(), &m), 1);
        int32_t s = -1;
        KZforms_read_mesh_check(path.c_str(), &s);
        return s;
    };
    MeshData d;
    // With axis_calc[3] set the status is 2; without it the parts alone give 1, and a missing part
    // 0 or the 7.0 version gives 0.
    EXPECT_EQ(status_of(d.m), 2);
    d.m.axis_calc[3] = 0;
    EXPECT_EQ(status_of(d.m), 1);
    MeshData no_roi0;
    no_roi0.m.partflag[0] = 0;
    EXPECT_EQ(status_of(no_roi0.m), 0);
    MeshData v7;
    std::memcpy(v7.m.magic, "MES7.0", 6);
    EXPECT_EQ(status_of(v7.m), 0);

    // Cut inside the bone axes: the parts were fine, so the status stays 1.
    MeshData cut;
    ASSERT_EQ(KZforms_write_mesh(path.c_str(), &cut.m), 1);
    auto b = kz_test::file_bytes(path);
    // Keeps 8 of the 2240 axis bytes; the uncut file would have given 2.
    b.resize(8 + 56 + 2 * 88 + 3340 + 8);
    ASSERT_TRUE(kz_test::put_bytes(path, b));
    int32_t s = -1;
    KZforms_read_mesh_check(path.c_str(), &s);
    EXPECT_EQ(s, 1);
    // s still holds 1 here, so the 0 must be written by the call.
    KZforms_read_mesh_check(dir.file("none.mesh").c_str(), &s);
    EXPECT_EQ(s, 0);
}
