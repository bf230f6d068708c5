// The CT box exported as a MetaImage pair by KZrw_ctmtomhd, checked with VTK's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "bindings/modules.h"
#include "modules/inout/mhd_fixture.h"

namespace fs = std::filesystem;

namespace {

using kz_test::read_text;

class MhdExport : public Mhd {
protected:
    void SetUp() override {
        Mhd::SetUp();
        add("KZrw_ctmtomhd", "m", "ctm_in => <-.ct; roiform_in => <-.rf;");
        set("m.sysname", sysname());
        set("m.pixelx", 0.48828125);
        set("m.pixely", 1.0);
        set("m.thick", 2.5);
        set("m.bone_mode", 2);
        box(1, 3, 1, 2, 1, 2);
    }
    void box(int i0, int i1, int j0, int j1, int k0, int k1) {
        set("m.imin", i0), set("m.imax", i1), set("m.jmin", j0), set("m.jmax", j1), set("m.kmin", k0),
            set("m.kmax", k1);
    }
    int write(int go = 1) {
        set("m.go_write", go);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
};

TEST_F(MhdExport, WritesTheHeaderAndTheBoxAndVtkReadsThem) {
    ASSERT_EQ(write(), 1) << messages();
    EXPECT_EQ(geti("m.end"), 1);
    const std::string raw = dir + "/vx_tmp.raw";
    EXPECT_EQ(read_text(dir + "/vx_tmp.mhd"),
              "ObjectType = Image\r\nNDims = 3\r\nBinaryData = True\r\nBinaryDataByteOrderMSB = False\r\n"
              "CompressedData = False\r\nTransformMatrix = 1 0 0 0 1 0 0 0 1\r\nOffset = 101 51 1\r\n"
              "CenterOfRotation = 0 0 0\r\nAnatomicalOrientation = RAI\r\nElementSpacing = 0.488281 1 2.5\r\n"
              "DimSize = 3 2 2\r\nElementType = MET_SHORT\r\nElementDataFile = " +
                  raw + "\r\nBoneType = 2\r\n");
    // k, j, i order, little-endian; -1024 is 00 FC
    std::vector<int> want;
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) want.push_back(k == 1 && j == 1 && i == 1 ? -1024 : 100 * k + 10 * j + i);
    EXPECT_EQ(read_text(raw), le16(want));
    EXPECT_EQ(read_text(raw).substr(0, 2), std::string("\x00\xFC", 2));

    const std::string out = root.file("vtk.txt");
    const int rc = vtk({"read", dir + "/vx_tmp.mhd", out});
    if (rc == 77) GTEST_SKIP() << "VTK for python3 is not installed: the pair was not opened with VTK";
    ASSERT_EQ(rc, 0);
    std::string values = "values";
    for (int v : want) values += " " + std::to_string(v);
    EXPECT_EQ(read_text(out), "dims 3 2 2\nspacing 0.488281 1 2.5\norigin 101 51 1\ntype short\n" + values + "\n");
}

TEST_F(MhdExport, RefusedBoxesAndUnwritableFoldersLeaveThePreviousPair) {
    ASSERT_EQ(write(), 1);
    const std::string head = read_text(dir + "/vx_tmp.mhd"), data = read_text(dir + "/vx_tmp.raw");
    struct Case {
        int b[6];
    } cases[] = {{{3, 1, 0, 0, 0, 0}}, {{0, 5, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0, 0}}, {{0, 0, 0, 4, 0, 0}},
                 {{0, 0, 0, 0, 2, 3}}, {{0, 0, 2, 1, 0, 0}}};
    int go = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b[0] << " " << c.b[1] << " " << c.b[2] << " " << c.b[3] << " "
                                        << c.b[4] << " " << c.b[5]);
        box(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
        EXPECT_EQ(write(go++), 0);
        EXPECT_NE(messages().find("rw_ctmtomhd : Error!! KZrw_ctmtomhd_write_mhd"), std::string::npos);
        clear_records();
        EXPECT_EQ(read_text(dir + "/vx_tmp.mhd"), head);
        EXPECT_EQ(read_text(dir + "/vx_tmp.raw"), data);
    }
    // a folder that does not exist: nothing appears, the update fails
    box(0, 0, 0, 0, 0, 0);
    set("m.sysname", dir + "/missing/vx_tmp.sys");
    EXPECT_EQ(write(go++), 0);
    clear_records();
    EXPECT_FALSE(fs::exists(dir + "/missing"));
    // a one-voxel box; go_write 0 writes nothing
    set("m.sysname", sysname());
    EXPECT_EQ(write(go++), 1);
    EXPECT_EQ(read_text(dir + "/vx_tmp.raw").size(), 2u);
    EXPECT_NE(read_text(dir + "/vx_tmp.mhd").find("DimSize = 1 1 1\r\n"), std::string::npos);
    fs::remove(dir + "/vx_tmp.raw");
    write(0);
    EXPECT_FALSE(fs::exists(dir + "/vx_tmp.raw"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"vx_tmp.mhd"});  // no temporary file left behind
}

// The label reader works on an instance of the program's type; its update belongs to the mapping step.

}  // namespace
