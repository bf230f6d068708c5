// KZwrite_roiai_input: the segmentation job for each mode, run with /bin/sh against copies of the fake tool named
// like the segmentation programs, with folder names that a shell would otherwise split or expand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "clock/clock.h"
#include "module_fixture.h"
#include "process/process.h"
#include "shscript/shscript.h"
#include "test_util.h"

namespace {

using kz_test::read_text;

class WriteRoiai : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // blanks, quotes and $(...) in the program folder (';' separates the kit's path list), ';' in the work folder
        prog = root.file("prog dir 'q' $(touch hacked)");
        work = root.file("work; touch hacked2");
        std::filesystem::create_directories(prog);
        std::filesystem::create_directories(work);
        kz::kit::set_path(2, prog);
        for (const char* tool : {"aiproxy.exe", "labelprep.exe", "spinecut.exe"}) {
            std::filesystem::copy_file(KZ_FAKES_DIR "/fake_tool", prog + "/" + tool);
            plan(tool, "exit 0\n");
        }
        w = add("KZwrite_roiai_input", "w");
    }
    void plan(const std::string& tool, const std::string& text) { std::ofstream(prog + "/" + tool + ".plan") << text; }
    std::string args(const std::string& tool) { return read_text(prog + "/" + tool + ".args"); }
    // Writes the job; the update's result.
    int write(int mode, const std::string& dirname, int gpu) {
        set("w.mode", mode);
        set("w.dirname", dirname);
        set("w.gpu_id", gpu);
        set("w.go_write", 1);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran.back().result;
    }
    // Runs the job with /bin/sh in the work folder; its end code.
    int run_job() {
        kz::pf::Process p;
        std::string err;
        EXPECT_TRUE(p.start(kz::pf::sh_argv(job()), work, false, &err)) << err;
        EXPECT_TRUE(p.wait(kz::pf::system_clock(), 20000, 10));
        return p.exit_code();
    }
    std::string job() const { return prog + "/ai_segment.bat"; }

    kz_test::TempDir root;
    std::string prog, work;
    OMobj_id w{};
};

TEST_F(WriteRoiai, FemurAndHipRunTheClientWithTheDevice) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove(prog + "/aiproxy.exe.args");
        ASSERT_EQ(write(mode, work, 1), 1) << messages();
        EXPECT_EQ(geti("w.end"), 1);
        const std::string text = read_text(job());
        EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(run_job(), 0);
        EXPECT_EQ(args("aiproxy.exe"),
                  "cwd=" + work + "\n--mode\n" + (mode == 0 ? "Femur" : "Hip") + "\n--gpu\n1\n--\n");
    }
    EXPECT_FALSE(std::filesystem::exists(root.file("hacked")));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(WriteRoiai, VertebraeRunTheChainWithEveryPathWhole) {
    ASSERT_EQ(write(2, work, 0), 1) << messages();
    EXPECT_EQ(run_job(), 0);
    EXPECT_EQ(args("labelprep.exe"), "cwd=" + work + "\nin\n--\ncwd=" + work + "\nout\n--\n");
    EXPECT_EQ(args("spinecut.exe"), "cwd=" + work + "\n--image_folder\n" + work + "\n--setup_folder\n" + work +
                                        "/seg_results\n--output_folder\n" + work + "\n--model_files1\n" + prog +
                                        "/spine_localization/model\n--model_files2\n" + prog +
                                        "/vertebrae_localization/model\n--model_files3\n" + prog +
                                        "/vertebrae_segmentation/model\n--base_name\nvx_tmp\n--gpu\n0\n--\n");
    for (const char* f : {"hacked", "hacked2"}) {
        EXPECT_FALSE(std::filesystem::exists(root.file(f))) << f;
        EXPECT_FALSE(std::filesystem::exists(work + "/" + f)) << f;
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(WriteRoiai, AFailedSegmentationStopsTheJobWithItsCode) {
    plan("spinecut.exe", "exit 2\n");
    ASSERT_EQ(write(2, work, 0), 1);
    EXPECT_EQ(run_job(), 2);
    EXPECT_EQ(args("labelprep.exe"), "cwd=" + work + "\nin\n--\n");  // "out" never ran
}

TEST_F(WriteRoiai, OtherModesWriteAnEmptyJobAndEveryWriteReplacesTheLast) {
    ASSERT_EQ(write(2, work, 0), 1);
    ASSERT_FALSE(read_text(job()).empty());
    ASSERT_EQ(write(3, work, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(job()));
    EXPECT_EQ(read_text(job()), "");
    ASSERT_EQ(write(0, work, 7), 1);
    const std::string once = read_text(job());
    ASSERT_EQ(write(0, work, 7), 1);
    EXPECT_EQ(read_text(job()), once);  // never appended to
    // go_write 0 writes nothing
    std::filesystem::remove(job());
    set("w.go_write", 0);
    run();
    EXPECT_FALSE(std::filesystem::exists(job()));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(WriteRoiai, AFolderWithALineBreakIsRefused) {
    ASSERT_EQ(write(0, work, 0), 1);
    set("w.end", 0);
    EXPECT_EQ(write(2, work + "\nrm -rf /", 0), 0);
    EXPECT_EQ(reports(), std::vector<std::string>{" write_roiai_input : Error!! KZfunc_write_roiai"});
    EXPECT_FALSE(std::filesystem::exists(job()));  // the old job is gone, no new one written
    EXPECT_EQ(geti("w.end"), 0);
}

}  // namespace
