// KZexternal_autosegment: the segmentation job written by the job writer, run by /bin/sh in the work folder with
// the plan-driven fake playing aiproxy; progress from its log, the end from its exit, its last output line and
// its label volume, whose header takes the CT volume's offset and bone type.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "inout/write_roiai/write_roiai.h"
#include "outside_fixture.h"

int KZfunc_external_autosegment_header(const char* label, const char* tmp, const int offset[3], int has_offset,
                                       int bone_type);

namespace {

namespace fs = std::filesystem;
using kz_test::read_text;

using outside_test::exists;
using outside_test::wait_file;

// The CT header as the MetaImage export writes it (CRLF lines, "BoneType" last).
std::string ct_header(int bone) {
    return "ObjectType = Image\r\nNDims = 3\r\nOffset = 12 34 56\r\nElementDataFile = vx_tmp.raw\r\nBoneType = " +
           std::to_string(bone) + "\r\n";
}

const char* const kLabel = "ObjectType = Image\\nOffset = 0 0 0\\nDimSize = 2 2 2\\nElementDataFile = vx_tmp_label.raw\\n";
// The labels of that header: 2 x 2 x 2 16-bit values.
const char* const kLabels = "labels0123456789";

class Autosegment : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        work = root.file("work");
        bin = root.file("bin dir");
        fs::create_directories(work);
        fs::create_directories(bin);
        kz::kit::set_path(2, bin);
        fs::copy_file(std::string(KZ_FAKES_DIR) + "/fake_tool", bin + "/aiproxy.exe");
        ASSERT_EQ(KZfunc_write_roiai(work.c_str(), 0, 0), 1);
        add("KZexternal_autosegment", "seg");
        set("seg.menuStatus.temp_dir", work);
        set("seg.menuStatus.prjname", w("vx_tmp.sys"));
        set("seg.menuStatus.active", 1);
        clear_records();
    }
    void TearDown() override {
        if (geti("seg.internal") != 0) {
            ADD_FAILURE() << "a job was left running";
            std::ofstream(w("go")) << "x";
            set("seg.interupt", 1);
            finish();
        }
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    std::string w(const std::string& name) const { return work + "/" + name; }
    void plan(const std::string& text) { std::ofstream(bin + "/aiproxy.exe.plan", std::ios::trunc) << text; }
    void inputs(int bone) {
        std::ofstream(w("vx_tmp.mhd"), std::ios::binary) << ct_header(bone);
        std::ofstream(w("vx_tmp.raw")) << "ct";
    }
    void start() {
        set("seg.execute", 1);
        run();
    }
    // Ticks in real time until the job has ended.
    void finish() {
        for (int i = 0; i < 2000 && geti("seg.internal") != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            advance(10000);
        }
        EXPECT_EQ(geti("seg.internal"), 0);
    }
    // The state of "menuStatus" that a run leaves or must not touch.
    std::vector<int> status() {
        std::vector<int> v;
        for (const char* f : {"active", "mesher", "wait_segment", "wait_time", "roiauto", "ai_update"})
            v.push_back(geti(std::string("seg.menuStatus.") + f));
        return v;
    }

    kz_test::TempDir root;
    std::string work, bin;
};

TEST_F(Autosegment, LabelVolumeTakesTheCtPlaceAndTheExchangeFilesGo) {
    inputs(0);
    for (const char* old : {"vx_tmp_label.mhd", "vx_tmp_label.raw", "vx_tmp_ailog.txt"}) std::ofstream(w(old)) << "old";
    std::ofstream(w("vx_tmp_label_tmp.mhd")) << "Stale = 1\n";
    set("seg.menuStatus.mesher", 1);
    set("seg.menuStatus.roiauto", 1);
    set("seg.menuStatus.ai_update", 1);
    plan("write started x\nwait_for go\n"
         "write vx_tmp_label.mhd " + std::string(kLabel) + "\nwrite vx_tmp_label.raw " + kLabels + "\n"
         "write vx_tmp_skin_label.mhd x\nwrite vx_tmp_skin_label.raw x\nwrite vx_tmp.nii.gz x\n"
         "print segmentation finished\n");
    start();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("seg.internal"), 1);
    EXPECT_EQ(status(), (std::vector<int>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(gets("seg.menuStatus.wait_title"), "AI Segmentation Program");
    EXPECT_EQ(gets("seg.menuStatus.wait_mess"), "Processing");
    wait_file(w("started"));
    // the job runs from a fresh copy in the work folder, where the earlier results are gone
    EXPECT_EQ(read_text(w("ai_segment.bat")), read_text(bin + "/ai_segment.bat"));
    EXPECT_EQ(read_text(bin + "/aiproxy.exe.args").rfind("cwd=" + work + "\n", 0), 0u);
    for (const char* old : {"vx_tmp_label.mhd", "vx_tmp_label.raw", "vx_tmp_ailog.txt"}) EXPECT_FALSE(exists(w(old)));
    std::ofstream(w("vx_tmp_ailog.txt")) << "37.5\nstep 2\n";
    advance(10000);
    EXPECT_EQ(geti("seg.menuStatus.wait_time"), 40);
    // a second start while the job runs changes nothing
    const std::vector<int> before = status();
    set("seg.execute", 2);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             " external_autosegment : Error!! external process already running.",
                             " external_autosegment : Error!! KZfunc_external_autosegment(execute_autosegment)"}));
    EXPECT_EQ(status(), before);
    clear_records();

    std::ofstream(w("go")) << "x";
    finish();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(status(), (std::vector<int>{1, 0, 0, 100, 0, 1}));
    EXPECT_EQ(gets("seg.menuStatus.wait_mess"), "Successfully finished");
    EXPECT_EQ(geti("seg.interupt"), 0);
    EXPECT_EQ(read_text(w("vx_tmp_label.mhd")),
              "ObjectType = Image\nOffset = 12 34 56\nDimSize = 2 2 2\nElementDataFile = vx_tmp_label.raw\n"
              "BoneType = 0\n");
    EXPECT_EQ(read_text(w("vx_tmp_label.raw")), kLabels);
    for (const char* gone : {"vx_tmp.mhd", "vx_tmp.raw", "vx_tmp_label_tmp.mhd", "vx_tmp_ailog.txt",
                             "vx_tmp_skin_label.mhd", "vx_tmp_skin_label.raw"})
        EXPECT_FALSE(exists(w(gone))) << gone;
    EXPECT_TRUE(exists(w("vx_tmp.nii.gz")));  // a by-product of the vertebra chain only
    // the next change of the trigger starts a new run
    plan("exit 0\n");
    inputs(0);
    start();
    EXPECT_EQ(geti("seg.internal"), 1);
    EXPECT_EQ(geti("seg.menuStatus.ai_update"), 0);
    finish();
}

TEST_F(Autosegment, ProgressFollowsTheLogsFirstLine) {
    inputs(0);
    plan("wait_for go\n");
    start();
    struct Case {
        const char* log;  // null: no log
        int wait_time;
    };
    const Case cases[] = {{"37.5\n", 40}, {"", 10},      {nullptr, 10}, {"100\n", 90},  {"0\n", 10},
                          {"12", 19},      {"  50 %\n", 50}, {"abc\n", 10}, {"nan\n", 10}, {"1e999\n", 10},
                          {"99999999999999999999999\n", 90}, {"-20\n", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log ? c.log : "(none)");
        if (c.log)
            std::ofstream(w("vx_tmp_ailog.txt"), std::ios::trunc) << c.log;
        else
            fs::remove(w("vx_tmp_ailog.txt"));
        advance(10000);
        EXPECT_EQ(geti("seg.menuStatus.wait_time"), c.wait_time);
    }
    std::ofstream(w("go")) << "x";
    finish();
    EXPECT_EQ(gets("seg.menuStatus.wait_mess"), "Abnormally finished");
}

TEST_F(Autosegment, FailedRunsEndWithTheirCodesText) {
    struct Case {
        const char* what;
        std::string plan;
        int bone;
        std::string mess;
    };
    const std::string label = "write vx_tmp_label.mhd " + std::string(kLabel) + "\n";
    const Case cases[] = {
        {"GPU", "print aiproxy : run ended with code -2\nexit 1\n", 0, "Abnormally finished(code:2 GPU read error)"},
        {"memory", "print a b c d e f -3\nexit 1\n", 1, "Abnormally finished(code:3 Out of memory)"},
        {"slices", "print a b c d e f -4\nprint later line\nexit 1\n", 2,
         "Abnormally finished(code:4 Short of slice or XY pixel)"},
        // the waiting output is scanned from its start, over its line ends
        {"code followed by another line", "print a b c d e f -3\nprint done\nexit 1\n", 0,
         "Abnormally finished(code:3 Out of memory)"},
        {"code over two lines", "print a b c\nprint d e f -2\nexit 1\n", 0,
         "Abnormally finished(code:2 GPU read error)"},
        {"an earlier line of seven words first", "print earlier line with more than seven words here\n"
         "print a b c d e f -4\nexit 1\n", 0, "Abnormally finished"},
        {"fewer than seven words", "print a b -3\nexit 1\n", 0, "Abnormally finished"},
        {"no output", "exit 1\n", 0, "Abnormally finished"},
        {"label left but exit 1", label + "exit 1\n", 0, "Abnormally finished"},
        {"label left but a later step failed", label + "exit 3\n", 0, "Abnormally finished"},
        {"exit 0 without a label", "print a b c d e f 5\n", 2, "Abnormally finished"},
        {"exit 0 with the label header only", label + "exit 0\n", 0, "Abnormally finished"},
        {"exit 0 with labels cut short", label + "write vx_tmp_label.raw labels\nexit 0\n", 0, "Abnormally finished"},
        {"killed", label + "signal\n", 0, "Abnormally finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inputs(c.bone);
        for (const char* f : {"vx_tmp_skin_label.mhd", "vx_tmp.nii.gz", "vx_tmp_label_mask.nii.gz"})
            std::ofstream(w(f)) << "x";
        // the job's lines are all written before a tick reads them, as one waiting output (a tick between two
        // prints would keep only the later one): the plan marks its last print and the ticks wait for the mark
        std::string p = c.plan;
        const size_t last = p.rfind("print ");
        const bool prints = last != std::string::npos;
        if (prints) p.insert(p.find('\n', last) + 1, "write printed.mark x\n");
        fs::remove(w("printed.mark"));
        plan(p);
        start();
        ASSERT_EQ(geti("seg.internal"), 1) << messages();
        for (int i = 0; prints && i < 2000 && !exists(w("printed.mark")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        finish();
        EXPECT_EQ(gets("seg.menuStatus.wait_mess"), c.mess);
        EXPECT_EQ(status(), (std::vector<int>{1, 0, 0, 100, 0, 0}));
        EXPECT_TRUE(reports().empty()) << messages();
        // a label volume that was left is kept as it is
        if (c.plan.rfind("write vx_tmp_label.mhd", 0) == 0) {
            EXPECT_EQ(read_text(w("vx_tmp_label.mhd")).find("Offset = 0 0 0\n"), 19u);
        }
        EXPECT_FALSE(exists(w("vx_tmp.mhd")));
        EXPECT_EQ(exists(w("vx_tmp_skin_label.mhd")), c.bone == 2);
        EXPECT_EQ(exists(w("vx_tmp.nii.gz")), c.bone != 2);
        EXPECT_EQ(exists(w("vx_tmp_label_mask.nii.gz")), c.bone != 2);
    }
}

// A stop ends the job and every program it started; the label volume it had already finished is taken by the same
// check as a finished run's, one without its labels is not.
TEST_F(Autosegment, StopEndsTheWholeJobAndTakesOnlyAWholeLabelVolume) {
    struct Case {
        const char* what;
        std::string written;
        const char* mess;
        int ai_update;
    };
    const std::string header = std::string("write vx_tmp_label.mhd ") + kLabel + "\n";
    const Case cases[] = {
        {"header only", header, "Abnormally finished", 0},
        {"whole label volume", header + "write vx_tmp_label.raw " + kLabels + "\n", "Successfully finished", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inputs(0);
        for (const char* f : {"kid.pid", "vx_tmp_label.raw"}) fs::remove(w(f));
        plan(c.written + "spawn_child kid.pid\nwait_for never\n");
        start();
        wait_file(w("kid.pid"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const pid_t kid = std::stoi(read_text(w("kid.pid")));
        set("seg.interupt", 1);
        advance(10000);
        EXPECT_EQ(geti("seg.internal"), 0);  // the stop's tick ends the job: the stop reaped it
        finish();
        EXPECT_EQ(gets("seg.menuStatus.wait_mess"), c.mess);
        EXPECT_EQ(status(), (std::vector<int>{1, 0, 0, 100, 0, c.ai_update}));
        EXPECT_EQ(geti("seg.interupt"), 0);
        // a header taken gets the CT volume's offset; one left is kept as it was
        EXPECT_EQ(read_text(w("vx_tmp_label.mhd")).find(c.ai_update ? "Offset = 12 34 56\n" : "Offset = 0 0 0\n"), 19u);
        bool gone = false;
        for (int i = 0; i < 400 && !(gone = outside_test::pid_gone(kid)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(gone) << "a program the job started still runs";
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(Autosegment, StartsWithoutAFreshJobOrWorkFolderAreRefused) {
    inputs(0);
    plan("exit 0\n");
    // a job left in the work folder by an earlier run never runs in place of a missing one
    fs::remove(bin + "/ai_segment.bat");
    std::ofstream(w("ai_segment.bat")) << "#!/bin/sh\necho x > stale_ran\n";
    set("seg.menuStatus.mesher", 1);
    start();
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             " external_autosegment : Error!! create process",
                             " external_autosegment : Error!! KZfunc_external_autosegment(execute_autosegment)"}));
    EXPECT_EQ(geti("seg.internal"), 0);
    EXPECT_EQ(geti("seg.menuStatus.mesher"), 0);
    EXPECT_EQ(geti("seg.menuStatus.active"), 1);
    EXPECT_FALSE(exists(w("ai_segment.bat")));
    advance(20000);
    EXPECT_FALSE(exists(w("stale_ran")));
    clear_records();

    ASSERT_EQ(KZfunc_write_roiai(work.c_str(), 0, 0), 1);
    set("seg.menuStatus.temp_dir", work + "/missing");
    set("seg.execute", 2);
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             " external_autosegment : Error!! temporary directory unset CHDIR.",
                             " external_autosegment : Error!! KZfunc_external_autosegment(execute_autosegment)"}));
    EXPECT_EQ(geti("seg.internal"), 0);
    // a trigger set back to 0 starts nothing
    clear_records();
    set("seg.menuStatus.temp_dir", work);
    set("seg.execute", 0);
    run();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(geti("seg.internal"), 0);
}

TEST(AutosegmentHeader, OffsetLinesTakeTheCtOffsetAndTheHeaderIsWrittenFresh) {
    kz_test::TempDir dir;
    const std::string label = dir.file("l.mhd"), tmp = dir.file("l_tmp.mhd");
    const int offset[3] = {7, -8, 9};
    struct Case {
        const char* what;
        std::string in;
        int has_offset;
        int bone;
        std::string out;
    };
    const Case cases[] = {
        {"two offset lines", "NDims = 3\nOffset = 0 0 0\nOffset = 1 1 1\n", 1, 2,
         "NDims = 3\nOffset = 7 -8 9\nOffset = 7 -8 9\nBoneType = 2\n"},
        {"the word elsewhere", "XOffset = 1\nNote = Offset 5\n", 1, 0, "XOffset = 1\nNote = Offset 5\nBoneType = 0\n"},
        {"CRLF lines", "NDims = 3\r\nOffset = 0 0 0\r\n", 1, 1, "NDims = 3\r\nOffset = 7 -8 9\r\nBoneType = 1\r\n"},
        {"no CT offset", "Offset = 1 2 3\n", 0, -1, "Offset = 1 2 3\nBoneType = -1\n"},
        {"last line without a line end", "NDims = 3", 1, 0, "NDims = 3\nBoneType = 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(label, std::ios::binary | std::ios::trunc) << c.in;
        std::ofstream(tmp, std::ios::trunc) << "left over from an earlier run\n";
        ASSERT_EQ(KZfunc_external_autosegment_header(label.c_str(), tmp.c_str(), offset, c.has_offset, c.bone), 1);
        EXPECT_EQ(read_text(label), c.out);
        EXPECT_FALSE(exists(tmp));
    }
    std::filesystem::remove(label);
    EXPECT_EQ(KZfunc_external_autosegment_header(label.c_str(), tmp.c_str(), offset, 1, 0), -1);
}

}  // namespace
