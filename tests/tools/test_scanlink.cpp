// The DICOM interface scanlink.exe of tools/ on series that pydicom writes from one small synthetic volume
// (tests/tools/scanlink_series.py): each stored as a scanner would have stored it, each built into the CT volume
// file and read back with the project's reader, or refused with the file named and nothing under the base name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_pai.h"
#include "process/process.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

struct ScanlinkRun {
    int exit_code = -1;
    std::string out, log;
};

// scanlink.exe as external_if starts it, in the work folder `work` with the base name work/vx_tmp.
ScanlinkRun run_scanlink(const std::string& list, const std::string& work) {
    ScanlinkRun r;
    kz::pf::Process p;
    std::string err;
    EXPECT_TRUE(p.start({KZ_TOOLS_DIR "/scanlink.exe", list, work + "/vx_tmp", work + "/info", "F256", list}, work, true,
                        &err))
        << err;
    char buf[4096];
    while (p.running() || p.available() > 0) {
        const long n = p.read_some(buf, sizeof buf);
        if (n > 0)
            r.out.append(buf, static_cast<size_t>(n));
        else
            kz::pf::system_clock().sleep_ms(5);
    }
    p.wait(kz::pf::system_clock(), 5000);
    r.exit_code = p.exit_code();
    std::ifstream f(work + "/scanlink.log");
    std::ostringstream s;
    s << f.rdbuf();
    r.log = s.str();
    return r;
}

// The synthetic volume's CT value at column i, row j, slice k.
int ref(int i, int j, int k) { return 250 * k + 17 * j + 3 * i - 600; }

class ScanlinkSeries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new kz_test::TempDir;
        const std::string cmd = "/usr/bin/python3 " KZ_SOURCE_DIR "/tests/tools/scanlink_series.py " + dir_->path();
        ok_ = std::system(cmd.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(ok_) << "the series were not written: tests/tools/scanlink_series.py needs /usr/bin/python3 with "
                            "pydicom and numpy (python3-pydicom, python3-numpy)";
    }
    static kz_test::TempDir* dir_;
    static bool ok_;
};
kz_test::TempDir* ScanlinkSeries::dir_ = nullptr;
bool ScanlinkSeries::ok_ = false;

TEST_F(ScanlinkSeries, BuildsTheVolumeAsTheScannerGaveIt) {
    const std::function<int(int, int, int)> plain = ref;
    struct Case {
        const char* name;
        std::function<int(int, int, int)> value;
        std::vector<const char*> log;  // texts the log holds
        std::vector<double> thick = std::vector<double>(5, 2.5);  // the patient file's slice thicknesses
    };
    const Case cases[] = {
        {"shuffled", plain, {"5 slices of 6 x 4 pixels of 0.5 x 0.75 mm", "slices 2.5 mm apart from 10 to 20 mm"}},
        {"implicit", plain, {}},
        {"prone", plain, {"pixels mirrored to the volume's axes: rows and columns"}},
        {"columns_up", plain, {"pixels mirrored to the volume's axes: columns"}},
        {"coronal", plain, {"not axial", "(1, 0, 0), (0, 0, 1) and (0, 1, 0)"}},
        {"oblique", plain, {"not axial"}},
        {"slope2",
         [](int i, int j, int k) { return 2 * static_cast<int>(std::floor((ref(i, j, k) + 1000) / 2.0)) - 1000; },
         {}},
        {"slope_half", plain, {}},
        {"signed", plain, {}},
        {"unsigned16", plain, {}},  // stored values above 32767
        // 32500 above the volume: what lies beyond 32767 is clamped and counted (the values above 267: the last
        // slice's 24)
        {"clamped", [](int i, int j, int k) { return std::min(ref(i, j, k) + 32500, 32767); },
         {"scanlink:   24 values beyond the CT file's range (-32768 to 32767) clamped"}},
        {"mono1", plain, {"MONOCHROME1: 5 slices inverted"}},
        {"multiframe", plain, {"5 slices of 6 x 4"}},
        {"multiframe_prone", plain, {"pixels mirrored to the volume's axes: rows and columns"}},
        // the rescale and thickness only in the functional groups: shared, and an intercept of its own per frame
        {"multiframe_rescale_shared", plain, {"5 slices of 6 x 4"}},
        {"multiframe_rescale_per_frame", plain, {"5 slices of 6 x 4"}},
        // MONOCHROME1 frames each inverted within the range of their own rescale
        {"multiframe_mono1_per_frame", plain, {"MONOCHROME1: 5 slices inverted"}},
        // each frame's own thickness for its slice
        {"multiframe_thickness", plain, {"5 slices of 6 x 4"}, {2.5, 2.0, 3.0, 2.25, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string work = dir_->file(std::string("work_") + c.name);
        fs::create_directories(work);
        const ScanlinkRun r = run_scanlink(dir_->file(std::string(c.name) + ".lst"), work);
        EXPECT_EQ(r.exit_code, 0) << r.log;
        EXPECT_NE(r.out.find("##$$ExIf proc 100\n##$$ExIf end 0\n"), std::string::npos) << r.out;
        for (const char* text : c.log) EXPECT_NE(r.log.find(text), std::string::npos) << text << "\n" << r.log;
        PRJform_ctm ctm{};
        ASSERT_EQ(KZforms_read_ctm((work + "/vx_tmp.ctm").c_str(), &ctm), 1);
        EXPECT_EQ(std::vector<int>(ctm.dims, ctm.dims + 3), (std::vector<int>{6, 4, 5}));
        EXPECT_EQ(std::vector<double>(ctm.dk, ctm.dk + 5), (std::vector<double>{10, 12.5, 15, 17.5, 20}));
        EXPECT_NEAR(ctm.origin[0], -20, 1e-4);  // positions and orientations are written with 6 decimals
        EXPECT_NEAR(ctm.origin[1], -30, 1e-4);
        EXPECT_EQ(ctm.dij[0], 0.5);
        EXPECT_EQ(ctm.dij[1], 0.75);
        int wrong = 0;
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 6; ++i) wrong += ctm.volume[(k * 4 + j) * 6 + i] != c.value(i, j, k);
        EXPECT_EQ(wrong, 0) << "first voxels " << ctm.volume[0] << " " << ctm.volume[1] << " " << ctm.volume[6];
        EXPECT_EQ(ctm.mipz[0], c.value(0, 0, 4));
        KZforms_free_ctm(&ctm);
        PRJform_pai pai{};
        ASSERT_EQ(KZforms_read_pai((work + "/vx_tmp.pai").c_str(), &pai), 1);
        EXPECT_EQ(std::vector<double>(pai.position, pai.position + pai.nslice),
                  (std::vector<double>{10, 12.5, 15, 17.5, 20}));
        EXPECT_EQ(std::vector<double>(pai.thick, pai.thick + pai.nslice), c.thick);
        KZforms_free_pai(&pai);
    }
}

// Native YBR_FULL_422 (two luminance samples and one chroma pair for each two pixels, fewer bytes than three
// samples a pixel): each voxel the luminance Y the file holds for its pixel.
TEST_F(ScanlinkSeries, BuildsNativeYbrFull422FromItsLuminance) {
    const std::string work = dir_->file("work_ybr422");
    fs::create_directories(work);
    const ScanlinkRun r = run_scanlink(dir_->file("ybr422.lst"), work);
    ASSERT_EQ(r.exit_code, 0) << r.log;
    EXPECT_NE(r.log.find("3 slices of 64 x 48 pixels"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("YBR_FULL_422"), std::string::npos) << r.log;
    std::ifstream yf(dir_->file("ybr422.y"), std::ios::binary);
    std::vector<int16_t> y(64 * 48 * 3);
    ASSERT_TRUE(yf.read(reinterpret_cast<char*>(y.data()), static_cast<std::streamsize>(y.size() * 2)));
    PRJform_ctm ctm{};
    ASSERT_EQ(KZforms_read_ctm((work + "/vx_tmp.ctm").c_str(), &ctm), 1);
    EXPECT_EQ(std::vector<int>(ctm.dims, ctm.dims + 3), (std::vector<int>{64, 48, 3}));
    EXPECT_EQ(std::vector<int16_t>(ctm.volume, ctm.volume + y.size()), y);
    KZforms_free_ctm(&ctm);
}

TEST_F(ScanlinkSeries, RefusesWhatIsNoRegularStackNamingTheFile) {
    struct Case {
        const char* name;
        std::vector<const char*> why;  // texts of the refusal
        const char* blocker = nullptr;  // a folder made in the work folder first
    };
    const Case cases[] = {
        {"shuffled", {"/vx_tmp.pai is a folder: nothing written"}, "vx_tmp.pai"},
        {"missing_slice", {"_k3 lies 5 mm from ", "_k1 where the series' slices are 2.5 mm apart (a slice missing)"}},
        {"two_series", {"belongs to series", "(the list holds 2 series)"}},
        {"repeated", {"repeats the position of", "_k1", "_k2", "(12.5 mm along (0, 0, 1))"}},
        {"tilted", {"_k1 lies 0.647047 mm across the stack from ", "_k0: a tilted (sheared) stack, 15 degrees"}},
        {"wide", {"_k3 is 8 x 4 pixels, not 6 x 4 as "}},
        {"turned", {"_k3 is oriented (0.984808, 0.173648, 0) (-0.173648, 0.984808, 0), not (1, 0, 0) (0, 1, 0) as "}},
        {"coarse", {"_k3 has pixels of 0.8 x 0.75 mm, not 0.5 x 0.75 mm as "}},
        {"mono1_one", {"_k2 is MONOCHROME1, not MONOCHROME2 as "}},
        {"truncated", {"_k1 has pixel data that cannot be read: the file ends inside its pixel data (24 of 48 bytes)"}},
        {"missing_file", {"/gone.dcm cannot be read: No such file or directory"}},
        {"folder_listed", {"/sub is not a regular file"}},
        {"huge", {"_k3 is truncated: its header asks for 512000000 bytes of pixels and the file holds "}},
        // samples the reader does not read: the reader's own reason, before anything is allocated
        {"bits12", {"_k1 has pixel data that cannot be read: bits allocated 12 are not read"}},
        {"palette", {"_k1 has pixel data that cannot be read: PALETTE COLOR images are not read"}},
        {"mono_three", {"_k1 has pixel data that cannot be read: MONOCHROME2 images of 3 samples per pixel are not read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string work = dir_->file(std::string("refused_") + c.name);
        fs::create_directories(work);
        if (c.blocker) fs::create_directories(work + "/" + c.blocker);
        const ScanlinkRun r = run_scanlink(dir_->file(std::string(c.name) + ".lst"), work);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out.substr(r.out.rfind("##$$")), "##$$ExIf end -1\n");
        const size_t failed = r.log.find(" scanlink: failed: ");
        ASSERT_NE(failed, std::string::npos) << r.log;
        const std::string why = r.log.substr(failed);
        for (const char* text : c.why) EXPECT_NE(why.find(text), std::string::npos) << text << "\n" << r.log;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"scanlink.log"};
        if (c.blocker) expected.push_back(c.blocker);
        EXPECT_EQ(left, expected);
    }
}

}  // namespace
