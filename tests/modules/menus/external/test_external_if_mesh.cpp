// external_if (the DICOM interface `scanlink`, watched every second) and external_mesh (the interior mesher
// `cellforge`) on the launch-and-watch frame, played by the plan-driven fake.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>
#include <chrono>

#include "forms/KZforms.h"
#include "futil/KZfutil.h"
#include "forms/KZforms_set.h"
#include "outside_fixture.h"

namespace fs = std::filesystem;
using outside_test::wait_file;

namespace {

class DicomInterfaceRun : public OutsideRun {
protected:
    void SetUp() override {
        OutsideRun::SetUp();
        network("external_if", "dicom_if", "filename => <-.menuStatus.dicom_name;");
        list = root.file("series.lst");
        std::ofstream(list) << "# VXdicom-list_V60\n";
    }
    void start() {
        set("menuStatus.dicom_name", list);
        run();
    }
    std::string list;
};

TEST_F(DicomInterfaceRun, ListHandedOverWithItsFiltersAndFollowedEverySecond) {
    set("menuStatus.dicom_filt3", 2);
    set("menuStatus.dicom_filt7", 3);
    program("scanlink.exe", "print ##$$ExIf mess 0\nprint ##$$ExIf proc 30\nprint ##$$ExIf mess\nwrite p1 x\n"
                            "wait_for go\nprint ##$$ExIf end 0\n");
    start();
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_NE(job(), nullptr);
    EXPECT_EQ(gets("menuStatus.dicom_name"), "");
    EXPECT_EQ(gets("menuStatus.wait_title"), "DICOM Interface Program");
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Processing");
    EXPECT_EQ(geti("menuStatus.active"), 0);
    EXPECT_EQ(geti("menuStatus.log_on"), 1);
    EXPECT_EQ(gets("menuStatus.log_name"), "\"" + w("scanlink.log") + "\"");
    set("menuStatus.wait_mess", "shown");
    wait_file(w("p1"));
    advance(1000);
    // the "mess" line without a number is passed over: the "proc" line before it counts
    EXPECT_EQ(geti("menuStatus.wait_time"), 30);
    EXPECT_EQ(gets("menuStatus.wait_mess"), "shown");
    EXPECT_EQ(kz_test::read_text(bin + "/scanlink.exe.args"), "cwd=" + work + "\n" + list + "\n" + w("vx_tmp") +
                                                                   "\n" + inst + "/vx_info\nF2056\n" +
                                                                   w("scanlink.lst") + "\n--\n");
    std::ofstream(w("go")) << "x";
    wait_exit();
    advance(1000);
    EXPECT_EQ(job(), nullptr);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Successfully finished");
    EXPECT_EQ(geti("menuStatus.wait_time"), 100);
    EXPECT_EQ(geti("menuStatus.opt_n_on"), 1);
    EXPECT_EQ(geti("menuStatus.active"), 1);
    EXPECT_EQ(kz::kit::timer_count(), 0);
}

// What the interface writes is read as soon as it is there, whatever its amount, and its end at once: 400 slices
// of progress (more than 1,000 bytes a tick would take in eight ticks) and the end line are all taken while the
// loop's clock stands still. An end line whose program still runs waits for its own exit (the program is not
// stopped while it ends by itself), at most until the next tick.
TEST_F(DicomInterfaceRun, OutputIsReadAsItComesAndTheEndAtOnce) {
    std::string progress;
    for (int k = 1; k <= 400; ++k) progress += "print ##$$ExIf proc " + std::to_string(k * 100 / 400) + "\n";
    const auto until_ended = [&] {
        for (int i = 0; i < 2000 && job(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            advance(0);
        }
    };
    program("scanlink.exe", progress + "print ##$$ExIf end 0\n");
    ASSERT_GT(progress.size(), 8000u);
    start();
    until_ended();
    EXPECT_EQ(job(), nullptr);
    EXPECT_EQ(kz::kit::ev_now_ms(), 0);  // no tick was needed
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Successfully finished");
    EXPECT_EQ(geti("menuStatus.opt_n_on"), 1);
    EXPECT_EQ(kz::kit::timer_count(), 0);
    EXPECT_EQ(kz::kit::input_watch_count(), 0);
    EXPECT_TRUE(reports().empty()) << messages();

    // the end line of a program that still has things to do: its own exit is awaited
    set("menuStatus.opt_n_on", 0);
    program("scanlink.exe", "print ##$$ExIf end 0\nwrite said x\nwait_for go\nwrite after x\n");
    start();
    wait_file(w("said"));
    advance(0);
    EXPECT_NE(job(), nullptr);
    std::ofstream(w("go")) << "x";
    until_ended();
    EXPECT_EQ(job(), nullptr);
    EXPECT_TRUE(fs::exists(w("after"))) << "the program was stopped before it ended by itself";
    EXPECT_EQ(geti("menuStatus.opt_n_on"), 1);

    // one that runs on after its end line is ended at the next tick
    set("menuStatus.opt_n_on", 0);
    fs::remove(w("said"));
    program("scanlink.exe", "print ##$$ExIf end 0\nwrite said x\nwait_for never\n");
    start();
    wait_file(w("said"));
    advance(0);
    EXPECT_NE(job(), nullptr);
    advance(1000);
    EXPECT_EQ(job(), nullptr);
    EXPECT_EQ(geti("menuStatus.opt_n_on"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

// What a run of the interface killed while it replaced the working project's files left: external_if finishes it
// before it starts the next (here one that fails at once): the files a journal names put in place, the journal
// and the temporary files of the killed run gone.
TEST_F(DicomInterfaceRun, WhatAKilledRunLeftIsFinishedBeforeTheNextStarts) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string tag = std::string(kz::kTempTag) + std::to_string(dead);
    const std::string staged = w("vx_tmp.ctm") + tag + ".1.1", stray = w("vx_tmp.pai") + tag + ".1.2";
    std::ofstream(staged) << "the new CT volume";
    std::ofstream(stray) << "half a patient file";
    kz::SaveStep step;
    step.target = w("vx_tmp.ctm");
    step.staged = staged;
    ASSERT_TRUE(kz::file_content_hash(staged, step.size, step.hash));
    ASSERT_TRUE(kz::write_save_journal(w("vx_tmp.journal"), {step}));
    program("scanlink.exe", "print ##$$ExIf end -3\n");
    start();
    EXPECT_EQ(kz_test::read_text(w("vx_tmp.ctm")), "the new CT volume");
    for (const std::string& gone : {staged, stray, w("vx_tmp.journal")}) EXPECT_FALSE(fs::exists(gone)) << gone;
    wait_ended();
    for (int t = 0; t < 3 && job(); ++t) advance(1000);
}

TEST_F(DicomInterfaceRun, FailuresStopsAndRefusals) {
    struct Case {
        const char* what;
        const char* plan;
        bool stop;
        std::vector<std::string> reports;  // how a program that ended without its end line ended
    };
    const Case cases[] = {
        {"a negative end code", "print ##$$ExIf end -3\n", false, {}},
        {"an exit without an end line", "print ##$$ExIf proc 10\n", false,
         {" external_if : Error!! scanlink.exe ended with exit code 0 before its end line"}},
        {"a death by a signal", "print ##$$ExIf proc 10\nsignal\n", false,
         {" external_if : Error!! scanlink.exe was killed (killed, signal 9) before its end line"}},
        {"a stop request", "write p1 x\nwait_for never\n", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program("scanlink.exe", c.plan);
        fs::remove(w("p1"));
        clear_records();
        start();
        if (c.stop) {
            // a program that waits: its job stays until it is stopped
            ASSERT_NE(job(), nullptr) << messages();
            wait_file(w("p1"));
            const pid_t pid = job()->process.pid();
            set("dicom_if.interupt", 1);
            advance(1000);
            EXPECT_TRUE(outside_test::pid_gone(pid));
            EXPECT_EQ(job(), nullptr);  // stopped and reaped: the run ends at the stop's tick
        } else {
            wait_ended();
        }
        for (int t = 0; t < 3 && job(); ++t) advance(1000);
        EXPECT_EQ(job(), nullptr);
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(gets("menuStatus.wait_mess"), "Abnormally finished");
        EXPECT_EQ(geti("menuStatus.opt_n_on"), 0);
        EXPECT_EQ(geti("menuStatus.active"), 1);
        EXPECT_EQ(geti("dicom_if.interupt"), 0);
    }

    // all filters 0: F256
    program("scanlink.exe", "print ##$$ExIf end 0\n");
    start();
    wait_ended();
    advance(1000);
    EXPECT_NE(kz_test::read_text(bin + "/scanlink.exe.args").find("\nF256\n"), std::string::npos);
    clear_records();

    // a name of one character asks nothing; a missing list and a missing program are refused
    set("menuStatus.dicom_name", "x");
    run();
    EXPECT_TRUE(reports().empty());
    set("menuStatus.dicom_name", root.file("none.lst"));
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" external_if : Error!! KZfutil_exist_file"}));
    EXPECT_EQ(gets("menuStatus.dicom_name"), root.file("none.lst"));
    clear_records();
    fs::remove(bin + "/scanlink.exe");
    set("menuStatus.active", 0);
    start();
    EXPECT_EQ(reports(), (std::vector<std::string>{" external_if : Error!! create process.",
                                                   " external_if : Error!! KZfunc_external_if"}));
    EXPECT_EQ(gets("menuStatus.dicom_name"), "");
    EXPECT_EQ(geti("menuStatus.active"), 1);
    EXPECT_EQ(job(), nullptr);
}

class MesherRun : public OutsideRun {
protected:
    void SetUp() override {
        OutsideRun::SetUp();
        network("external_mesh", "mesher", "execute => <-.menuStatus.mesher;");
        set("menuStatus.prjname", w("vx_tmp.sys"));
        PRJform_sys sys{};
        std::memcpy(sys.magic, "SYS130a", 7);
        ASSERT_EQ(KZforms_write_system(w("vx_tmp.sys").c_str(), &sys), 1);
    }
    void settings(double size) {
        auto s = std::make_unique<PRJform_set>();
        s->sh_size[1] = size;
        ASSERT_EQ(KZforms_write_set(w("vx_tmp.set").c_str(), s.get()), 1);
    }
    std::string magic() {
        PRJform_sys sys{};
        EXPECT_EQ(KZforms_read_system(w("vx_tmp.sys").c_str(), &sys), 1);
        return std::string(sys.magic, strnlen(sys.magic, 8));
    }
    void start() {
        set("menuStatus.mesher", 1);
        run();
    }
};

TEST_F(MesherRun, GoodRunMarksTheSystemFileWithEdition2) {
    const struct {
        double size;
        const char* arg;
    } sizes[] = {{2.5, "2.500"}, {12.25, "12.250"}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.arg);
        settings(c.size);
        program("cellforge.exe", "print ##$$ExJp4 mess 1\nprint ##$$ExJp4 proc 40\nwrite p1 x\nwait_for go\n"
                                 "write vx_tmp.geom g\nprint ##$$ExJp4 end 0\n");
        fs::remove(w("p1"));
        fs::remove(w("go"));
        start();
        EXPECT_TRUE(reports().empty()) << messages();
        ASSERT_NE(job(), nullptr);
        EXPECT_EQ(gets("menuStatus.wait_title"), "Interior Meshing Program");
        EXPECT_EQ(geti("menuStatus.mesher"), 0);
        EXPECT_EQ(geti("menuStatus.log_on"), 0);
        EXPECT_EQ(gets("menuStatus.log_name"), w("mesher.log"));
        wait_file(w("p1"));
        advance(10000);
        EXPECT_EQ(geti("menuStatus.wait_time"), 40);
        EXPECT_EQ(kz_test::read_text(bin + "/cellforge.exe.args"),
                  "cwd=" + work + "\n" + w("vx_tmp.mesh") + "\n" + w("vx_tmp.geom") + "\n" + inst + "/vx_info\n" +
                      c.arg + "\n--\n");
        std::ofstream(w("go")) << "x";
        wait_exit();
        advance(10000);
        EXPECT_EQ(job(), nullptr);
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(gets("menuStatus.wait_mess"), "Successfully finished");
        EXPECT_EQ(geti("menuStatus.fs_refresh"), 1);
        EXPECT_EQ(geti("menuStatus.active"), 1);
        EXPECT_EQ(magic(), "SYS130b");
    }
}

TEST_F(MesherRun, FailedOrStoppedRunLeavesTheSystemFileAndBadStartsAreRefused) {
    settings(2.5);
    const struct {
        const char* plan;
        std::vector<std::string> reports;
    } cases[] = {
        {"print ##$$ExJp4 end -2\n", {}},
        {"print ##$$ExJp4 proc 20\n", {" external_mesher : Error!! cellforge.exe ended with exit code 0 before its end line"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        program("cellforge.exe", c.plan);
        start();
        wait_exit();
        for (int t = 0; t < 3 && job(); ++t) advance(10000);
        EXPECT_EQ(job(), nullptr);
        EXPECT_EQ(gets("menuStatus.wait_mess"), "Abnormally finished");
        EXPECT_EQ(geti("menuStatus.fs_refresh"), 1);
        EXPECT_EQ(magic(), "SYS130a");
        EXPECT_EQ(reports(), c.reports);
        clear_records();
    }
    // without settings: refused before anything starts
    fs::remove(w("vx_tmp.set"));
    start();
    EXPECT_EQ(reports(),
              (std::vector<std::string>{module_error("external_mesher", file_fault("KZforms_read_set", "settings",
                                                                                   "設定", w("vx_tmp.set"), true)),
                                        " external_mesher : Error!! KZfunc_external_mesh"}));
    EXPECT_EQ(job(), nullptr);
}

}  // namespace
