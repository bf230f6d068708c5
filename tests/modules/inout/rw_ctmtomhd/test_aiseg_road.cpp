// One AI segmentation through the real files: a CT box exported as a MetaImage pair, the femur job run with
// /bin/sh where the fake aiproxy.exe leaves a prepared label pair, the label pair read by "mhd_read", assigned
// and applied to the ROI volume, and the selected result drawn by "roi_ai3d_control".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "clock/clock.h"
#include "module_fixture.h"
#include "process/process.h"
#include "shscript/shscript.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

class Road : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        prog = root.file("prog");
        work = root.file("work");
        fs::create_directories(prog);
        fs::create_directories(work);
        kz::kit::set_path(2, prog);
        fs::copy_file(KZ_FAKES_DIR "/fake_tool", prog + "/aiproxy.exe");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    // The label pair the segmentation leaves for the box (3 x 2 x 2 at CT index 101 51 1, BoneType 0): VTK's
    // writer where it is installed, else the same header written here.
    void label_pair(const std::string& head, const std::vector<int>& v) {
        std::vector<std::string> argv = {"/usr/bin/python3", KZ_SOURCE_DIR "/tests/modules/inout/mhd_vtk.py",
                                         "write", head, "3", "2", "2", "101", "51", "1", "0"};
        for (int x : v) argv.push_back(std::to_string(x));
        kz::pf::Process p;
        std::string err;
        if (p.start(argv, ".", false, &err) && p.wait(kz::pf::system_clock(), 60000, 20) && p.exit_code() == 0)
            return;
        const std::string raw = head.substr(0, head.size() - 4) + ".raw";
        std::ofstream(head, std::ios::binary)
            << "ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
               "CompressedData = False\nTransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = 101 51 1\n"
               "CenterOfRotation = 0 0 0\nAnatomicalOrientation = RAI\nElementSpacing = 1 1 1\nDimSize = 3 2 2\n"
               "ElementType = MET_SHORT\nElementDataFile = " +
                   fs::path(raw).filename().string() + "\nBoneType = 0\n";
        std::string bytes;
        for (int x : v) bytes += static_cast<char>(x & 0xff), bytes += static_cast<char>((x >> 8) & 0xff);
        std::ofstream(raw, std::ios::binary) << bytes;
    }
    int fire(const std::string& path, int v) {
        set(path, v);
        int r = 0;
        for (auto& m : run())
            if (m.name == path.substr(0, path.find('.'))) r = m.result;
        return r;
    }
    kz_test::TempDir root;
    std::string prog, work;
};

TEST_F(Road, ExportSegmentReadAssignApplyAndDraw) {
    // CT and ROI 5 x 4 x 3; the ROI grid starts at CT index (100, 50, 0); group 1 on the whole first slice
    ct_volume("ct", 5, 4, 3, std::vector<short>(60, 300));
    std::vector<unsigned char> roi(60, 0);
    for (int v = 0; v < 20; ++v) roi[v] = 1;
    roi_volume("roi", 5, 4, 3, roi);
    load("KroiForm rf { ctm_i = {100, 104}; ctm_j = {50, 53}; ctm_k = {0, 2}; };");

    add("KZrw_ctmtomhd", "m", "ctm_in => <-.ct; roiform_in => <-.rf;");
    set("m.sysname", work + "/vx_tmp.sys");
    set("m.pixelx", 1.0), set("m.pixely", 1.0), set("m.thick", 1.0), set("m.bone_mode", 0);
    set("m.imin", 1), set("m.imax", 3), set("m.jmin", 1), set("m.jmax", 2), set("m.kmin", 1), set("m.kmax", 2);
    ASSERT_EQ(fire("m.go_write", 1), 1) << messages();
    ASSERT_TRUE(fs::exists(work + "/vx_tmp.mhd"));

    // the segmentation: label 1 on the box's first slice, label 2 on its second
    const std::string prepared = root.file("prepared") + "/label.mhd";
    fs::create_directories(root.file("prepared"));
    label_pair(prepared, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2});
    std::ofstream(prog + "/aiproxy.exe.plan") << "require vx_tmp.mhd\ncopy " << prepared
                                              << " vx_tmp_label.mhd\ncopy " << root.file("prepared")
                                              << "/label.raw vx_tmp_label.raw\n";
    add("KZwrite_roiai_input", "w");
    set("w.mode", 0), set("w.dirname", work), set("w.gpu_id", 0);
    ASSERT_EQ(fire("w.go_write", 1), 1) << messages();
    {
        kz::pf::Process p;
        std::string err;
        ASSERT_TRUE(p.start(kz::pf::sh_argv(prog + "/ai_segment.bat"), work, false, &err)) << err;
        ASSERT_TRUE(p.wait(kz::pf::system_clock(), 20000, 10));
        ASSERT_EQ(p.exit_code(), 0);
    }

    add("KZrw_rawtoroi", "raw", "roi_in => <-.roi; roiform_in => <-.rf;");
    add("roi_ai3d_control", "ed",
        "roiorg_in => <-.roi; roiseg_in => <-.raw.roitmp_in; list_arr => <-.raw.list_arr; "
        "orglist_arr => <-.raw.orglist_arr; bone_num => <-.raw.bone_num; list_sel => <-.raw.list_sel; "
        "roigrp => <-.raw.roigrp; roidisp => <-.raw.roidisp; list_init => <-.raw.list_init;");
    set("raw.roigrpnum", 7);
    set("raw.in_mhdname", work + "/vx_tmp_label.mhd");
    ASSERT_EQ(fire("raw.mhd_read", 1), 1) << messages();
    ASSERT_EQ(geti("raw.bone_num"), 2);
    ASSERT_EQ(fire("raw.roidisp_toggle_flg", 1), 1);
    ASSERT_EQ(fire("raw.list_sel", 2), 1);
    ASSERT_EQ(fire("raw.roigrp", 4), 1);  // result 2 into group 4
    ASSERT_EQ(fire("raw.set_roinum", 1), 1);

    char* p = nullptr;
    xp_long count = 0;
    int type = DTYPE_BYTE;
    ASSERT_EQ(FLDget_node_data_n(obj("roi"), 0, &type, &p, &count, OM_GET_ARRAY_RD), 1);
    std::vector<unsigned char> after(p, p + count);
    ARRfree(p);
    std::vector<unsigned char> want = roi;
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) want[i + 5 * (j + 4 * k)] = k == 1 ? 1 : 8;
    EXPECT_EQ(after, want);

    // the display of the selected result: its six voxels in group 4's colour
    ASSERT_EQ(fire("ed.refresh", 1), 1);
    xp_long drawn = -1;
    EXPECT_EQ(FLDget_nnodes_n(obj("ed.out2"), &drawn), 1);
    EXPECT_EQ(drawn, 6);
    EXPECT_EQ(geti("ed.m2_activate"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
