#include <signal.h>

#include <cerrno>

#include "jobrunner_fixture.h"

using namespace jr_test;
using namespace kz::forms;

namespace {

const char* kDeckV2 = "require EXEC.BINP\nwrite EXEC.INP TITLE VXv2.0\\nCNTND\\n\n";
// A solver run that stores its results and ends well.
std::string solver_ok(const Results& r) { return "print ##$$ExSv proc 40 0\n" + stores(r) + "print ##$$ExSv end 0 1\n"; }


int sys_flag(const std::string& sys_path, int i) {
    PRJform_sys sys;
    std::memset(&sys, 0, sizeof sys);
    EXPECT_EQ(KZforms_read_system(sys_path.c_str(), &sys), 1);
    return sys.flags[i];
}

}  // namespace

TEST(RunpanelBatch, MeshAndAnalysisItemsRunToTheEnd) {
    Install in;
    std::string cellforge = in.fake("cellforge.exe", "print ##$$ExJp4 proc 50\nsleep 50\nprint ##$$ExJp4 end 0\n");
    std::string deckgen = in.fake("deckgen.exe", kDeckV2);
    const Results res = write_results(in);
    in.fake("fea_core2.exe", solver_ok(res));
    Runner r(in);
    std::string mesh = make_project(in, "mesh", {Kind::Mesh, 3});
    std::string ana = make_project(in, "ana", {Kind::Analysis});
    r.add(mesh);
    r.add(ana);
    r.form->ExecuteBtn.click();
    EXPECT_TRUE(r.form->running);
    EXPECT_EQ(r.form->CurrLogStr.caption, "State : Meshing is running");
    ASSERT_TRUE(r.run_batch());
    EXPECT_EQ(r.form->item_count, 0);
    std::string log = r.log();
    EXPECT_TRUE(contains(log, "NO.1 " + mesh + "\n")) << log;
    EXPECT_TRUE(contains(log, ") Meshing successful.\n")) << log;
    EXPECT_TRUE(contains(log, "NO.2 " + ana + "\n")) << log;
    EXPECT_TRUE(contains(log, ") Analysis successful.\n")) << log;
    EXPECT_TRUE(r.front.boxes.empty()) << r.front.boxes[0].text;
    EXPECT_EQ(r.front.sounds, (std::vector<std::string>{in.prog + "/wavcomplet.w", in.prog + "/wavcomplet.w"}));
    EXPECT_EQ(r.form->CurrLogStr.caption, "State : Analysis finish.");
    EXPECT_TRUE(r.form->ExecuteBtn.enabled == false && r.form->CloseBtn.enabled);

    // the mesher got its arguments as separate words, the size without the blank
    EXPECT_EQ(kz_test::read_text(cellforge + ".args"),
              "cwd=" + in.root + "/temp_batch\n" + in.project_path("mesh") + ".mesh\n" + in.project_path("mesh") +
                  ".geom\n" + in.root + "/vx_info\n2.500\n--\n");
    EXPECT_EQ(kz_test::read_text(deckgen + ".args"), "cwd=" + in.root + "/temp_batch\nEXEC.BINP\nEXEC.INP\n--\n");
    EXPECT_EQ(sys_flag(mesh, 6), 2);
    EXPECT_EQ(sys_flag(ana, 10), 1);
    EXPECT_EQ(sys_flag(ana, 11), 1);
    EXPECT_EQ(kz_test::read_text(in.project_path("ana") + ".Bdsp"), kz_test::read_text(res.bdsp));
    EXPECT_EQ(kz_test::read_text(in.project_path("ana") + ".Bstr"), kz_test::read_text(res.bstr));
    EXPECT_FALSE(fs::exists(in.work + "vx_tmp.Bdsp"));
    // the log kept with the results, the project and outcome after it
    const std::string copy = kz_test::read_text(in.project_path("ana") + ".log");
    EXPECT_EQ(copy.rfind("log\njobrunner: " + in.project_path("ana") + ".sys: NO.", 0), 0u) << copy;
    EXPECT_TRUE(contains(copy, ") Analysis successful.\n")) << copy;
    EXPECT_FALSE(fs::exists(in.work + "EXEC.BINP"));
}

TEST(RunpanelBatch, SolverErrorCodesAndTheNextItem) {
    Install in;
    in.fake("deckgen.exe", kDeckV2);
    in.fake("fea_core2.exe", "write EXEC.LOG log\nprint ##$$ExSv end -3 0\n");
    Runner r(in);
    r.add(make_project(in, "a", {Kind::Analysis}));
    r.add(make_project(in, "b", {Kind::Analysis}));
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    std::string log = r.log();
    EXPECT_TRUE(contains(log, "NO.1 (")) << log;
    EXPECT_TRUE(contains(log, ") Analysis failed. (code:3 Element shape is not suitable for analysis)\n")) << log;
    EXPECT_TRUE(contains(log, "NO.2 (")) << log;
    EXPECT_EQ(r.form->item_count, 0);
    EXPECT_EQ(r.front.sounds.back(), in.prog + "/wavfail.w");
    // the project's log copy ends with the outcome
    const std::string copy = kz_test::read_text(in.project_path("b") + ".log");
    EXPECT_EQ(copy.rfind("log\njobrunner: " + in.project_path("b") + ".sys: NO.2 (", 0), 0u) << copy;
    EXPECT_TRUE(contains(copy, ") Analysis failed. (code:3 Element shape is not suitable for analysis)\n")) << copy;
}

// The solver's reason after its end line's code and flag follows the outcome in the on-screen log and in the
// project's log copy, which is that line alone when the solver wrote no log.
TEST(RunpanelBatch, TheSolversReasonFollowsTheOutcome) {
    Install in;
    in.fake("deckgen.exe", kDeckV2);
    const struct {
        const char* plan;
        const char* line;  // in the on-screen log and the log copy
        const char* copy;  // what the copy starts with
    } cases[] = {
        {"write EXEC.LOG log\nprint ##$$ExSv end -2 0 CNTEL (line 278) solids: 999999999 counted, 960 cards\n",
         ") Analysis failed. (code:2 Input data error) CNTEL (line 278) solids: 999999999 counted, 960 cards\n",
         "log\njobrunner: "},
        {"print ##$$ExSv end -1 0 the work folder cannot be written: Read-only file system\n",
         ") Analysis failed. the work folder cannot be written: Read-only file system\n", "jobrunner: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        in.fake("fea_core2.exe", c.plan);
        Runner r(in);
        const std::string name = "p" + std::to_string(&c - cases);
        r.add(make_project(in, name, {Kind::Analysis}));
        r.form->ExecuteBtnClick();
        ASSERT_TRUE(r.run_batch());
        EXPECT_TRUE(contains(r.log(), c.line)) << r.log();
        const std::string copy = kz_test::read_text(in.project_path(name) + ".log");
        EXPECT_EQ(copy.rfind(c.copy, 0), 0u) << copy;
        EXPECT_TRUE(contains(copy, in.project_path(name) + ".sys: NO.1 (")) << copy;
        EXPECT_TRUE(contains(copy, c.line)) << copy;
        EXPECT_TRUE(r.front.boxes.empty());
    }
}

TEST(RunpanelBatch, RepeatRunKeepsTheItemAndRunsAgain) {
    Install in;
    std::string deckgen = in.fake("deckgen.exe", kDeckV2);
    in.fake("fea_core2.exe",
            std::string("skip_if_exists repeat.flag 4\nwrite repeat.flag 1\nwrite EXEC.LOG first\n"
                        "print ##$$ExSv end -9002 0\nexit 0\n") +
                solver_ok(write_results(in)));
    Runner r(in);
    std::string a = make_project(in, "a", {Kind::Analysis});
    r.add(a);
    r.form->SoundOn.toggle();
    EXPECT_FALSE(r.form->sound_on);
    r.form->SoundOn.toggle();  // back on through the check box
    EXPECT_TRUE(r.form->sound_on);
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    std::string log = r.log();
    EXPECT_TRUE(contains(log, ") Analysis is running (recalculate because of failed to calculate on early step of "
                              "fracture beginning)\n"))
        << log;
    EXPECT_TRUE(contains(log, ") Analysis successful.\n")) << log;
    EXPECT_EQ(r.form->item_count, 0);
    // the input was written and converted twice
    std::string args = kz_test::read_text(deckgen + ".args");
    size_t runs = 0;
    for (size_t p = args.find("--\n"); p != std::string::npos; p = args.find("--\n", p + 1)) ++runs;
    EXPECT_EQ(runs, 2u) << args;
}

TEST(RunpanelBatch, StopEndsTheSolverAndItsChildAndKeepsTheItem) {
    Install in;
    in.fake("deckgen.exe", kDeckV2);
    in.fake("fea_core2.exe", "write EXEC.LOG log\nspawn_child child.pid\nprint ##$$ExSv proc 10 0\nsleep 60000\n");
    Runner r(in);
    r.add(make_project(in, "a", {Kind::Analysis}));
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.loop.run_until([&] { return r.form->LogProcess.position == 10; }, 50'000'000));
    pid_t child = 0;
    std::ifstream(in.work + "child.pid") >> child;
    ASSERT_GT(child, 0);
    r.form->InteruptBtn.click();
    EXPECT_EQ(r.form->CurrLogStr.caption, "State : Killing execution process.");
    EXPECT_EQ(r.form->CurrLogStr.font_color, 0xFF0000u);  // red
    ASSERT_TRUE(r.run_batch());
    EXPECT_FALSE(r.form->child_process->running());
    for (int i = 0; i < 500 && !kz_test::pid_gone(child); ++i) kz::pf::system_clock().sleep_ms(10);
    EXPECT_TRUE(kz_test::pid_gone(child));
    EXPECT_TRUE(contains(r.log(), ") Analysis failed. (code:100 Forced termination by stop button)\n")) << r.log();
    EXPECT_EQ(r.form->item_count, 1);
    EXPECT_FALSE(r.form->stop_request);
    EXPECT_TRUE(r.form->ExecuteBtn.enabled);
}

TEST(RunpanelBatch, StartFailuresLeaveTheItemFirst) {
    Install in;
    Runner r(in);
    r.add(make_project(in, "a", {Kind::Analysis}));
    // no converter at all
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.front.texts(), (std::vector<std::string>{"Process creation failed.", "Solver input file(2) generation failed."}));
    // the result log names the program that was missing, where it was looked for
    EXPECT_TRUE(contains(r.log(), "Program that could not be started : " + in.prog +
                                      "/deckgen.exe: No such file or directory\n"))
        << r.log();
    EXPECT_FALSE(r.form->running);
    EXPECT_FALSE(r.form->SyncTimer.enabled());
    EXPECT_TRUE(r.form->ExecuteBtn.enabled);
    // a deck without a known title card is never run with another item's solver
    in.fake("deckgen.exe", "write EXEC.INP TITLE OTHER\\n\n");
    r.front.boxes.clear();
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.front.texts(), (std::vector<std::string>{"Solver input file(2) generation failed."}));
    // a converter that fails is not trusted with its deck
    in.fake("deckgen.exe", "write EXEC.INP TITLE VXv2.0\\n\nexit 1\n");
    r.front.boxes.clear();
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.front.texts(), (std::vector<std::string>{"Solver input file(2) generation failed."}));
    // no solver program
    in.fake("deckgen.exe", kDeckV2);
    r.front.boxes.clear();
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.front.texts(), (std::vector<std::string>{"Process creation failed.", "Solver execution failed."}));
    EXPECT_TRUE(contains(r.log(), "Program that could not be started : " + in.prog +
                                      "/fea_core2.exe: No such file or directory\n"))
        << r.log();
    EXPECT_EQ(r.form->item_count, 1);
    // an analysis item whose records cannot all be read writes no input
    std::string b = make_project(in, "b", {Kind::Analysis});
    fs::remove(in.project_path("b") + ".cond");
    r.add(b);
    r.form->DeleteProject(0);
    r.front.boxes.clear();
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.front.texts(),
              (std::vector<std::string>{"Failed to read this project file.\n" + in.project_path("b") + ".cond"}));
    EXPECT_FALSE(fs::exists(in.work + "EXEC.BINP"));
    // a mesh item whose settings cannot be read
    std::string m = make_project(in, "m", {Kind::Mesh, 3});
    r.add(m);
    r.form->DeleteProject(0);
    fs::remove(in.project_path("m") + ".set");
    r.front.boxes.clear();
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.front.texts(),
              (std::vector<std::string>{"Failed to read this project file.\n" + in.project_path("m") + ".set"}));
}

// A full work folder is named with the file it refused, in the box and the result log: the analysis input, or the
// deck the converter could not write.
TEST(RunpanelBatch, AFullDiskNamesItselfAndTheFile) {
    Install in;
    std::string copies;
    for (int i = 0; i < 64; ++i) copies += "copy EXEC.BINP filler" + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        long disk_kb;
        bool fill_first;
        std::string deckgen;
        std::string shown;
    };
    const Case cases[] = {
        {"no room for the input", 256, true, kDeckV2,
         "Solver input file(1) generation failed.\n" + in.work + "EXEC.BINP: No space left on device"},
        {"no room for the deck", 128, false, "require EXEC.BINP\n" + copies,
         "Solver input file(2) generation failed.\n" + in.work + "EXEC.INP: No space left on device"},
        // a converter that tells a full disk by its code, with room again once it removed its partial deck
        {"a converter that says so by its code", 1024, false, "require EXEC.BINP\nexit 5\n",
         "Solver input file(2) generation failed.\n" + in.work + "EXEC.INP: No space left on device"},
        // a converter that fails with room left is not said to have met a full disk
        {"a converter that fails", 1024, false, "require EXEC.BINP\nexit 3\n", "Solver input file(2) generation failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runner r(in);
        kz_test::SmallDisk disk(in.work, c.disk_kb);
        if (!disk.ok()) GTEST_SKIP() << "no small disk of its own can be mounted here (needs root)";
        in.fake("deckgen.exe", c.deckgen);
        r.add(make_project(in, "a", {Kind::Analysis}));
        if (c.fill_first) disk.fill();
        r.form->ExecuteBtnClick();
        EXPECT_EQ(r.front.texts(), (std::vector<std::string>{c.shown}));
        const std::string why = c.shown.substr(c.shown.find('\n') + 1);
        if (c.shown.find('\n') != std::string::npos) {
            EXPECT_TRUE(contains(r.log(), "(" + why + ")")) << r.log();
        }
        EXPECT_FALSE(r.form->running);
        EXPECT_EQ(r.form->item_count, 1);
    }
}

// A full disk of the project, with room in the work folder, is named by the project's file it refused: the settings,
// in which the writing of the analysis input records what it found, not the input.
TEST(RunpanelBatch, AFullProjectDiskNamesTheProjectsFile) {
    Install in;
    in.fake("deckgen.exe", kDeckV2);
    Runner r(in);
    kz_test::SmallDisk disk(in.root + "/proj", 2048);
    if (!disk.ok()) GTEST_SKIP() << "no small disk of its own can be mounted here (needs root)";
    const std::string project = make_project(in, "a", {Kind::Analysis});
    // a minimum density search recorded as run, which the input's writing clears in the settings
    const std::string set_path = in.project_path("a") + ".set";
    auto set = std::make_unique<PRJform_set>();
    ASSERT_EQ(KZforms_read_set(set_path.c_str(), set.get()), 1);
    set->limden_exe = 1;
    ASSERT_EQ(KZforms_write_set(set_path.c_str(), set.get()), 1);
    r.add(project);
    // the copy of the settings just replaced frees its blocks on its last close, which comes later: the disk is
    // filled once they are free, or the input's writing finds them
    kz::wait_for_closes();
    disk.fill();
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.front.texts(),
              (std::vector<std::string>{"Solver input file(1) generation failed.\n" + set_path + ": No space left on device"}));
}

// A damaged project stops the batch where it stands: the box and the result log name it and the
// file of it that could not be read, and it stays first in the list with those not yet run.
TEST(RunpanelBatch, DamagedProjectStopsTheBatchNamingIt) {
    Install in;
    in.fake("deckgen.exe", kDeckV2);
    in.fake("fea_core2.exe", solver_ok(write_results(in)));
    Runner r(in);
    std::vector<std::string> items;
    for (const char* n : {"good1", "geom_cut", "prop_garbage", "good2"}) {
        items.push_back(make_project(in, n, {Kind::Analysis}));
        r.add(items.back());
    }
    const std::string geom = in.project_path("geom_cut") + ".geom";
    const std::string bytes = kz_test::read_text(geom);
    write_text(geom, bytes.substr(0, bytes.size() / 2));
    write_text(in.project_path("prop_garbage") + ".prop", "PRP130 garbage");
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    EXPECT_EQ(r.front.texts(), (std::vector<std::string>{"Failed to read this project file.\n" + geom}));
    EXPECT_TRUE(contains(r.log(), ") " + items[1] + " : Failed to read this project file. (" + geom + ")\n"))
        << r.log();
    EXPECT_EQ(r.form->item_paths, (std::vector<std::string>{items[1], items[2], items[3]}));
    // the next item is the next to fail, on its own file
    r.front.boxes.clear();
    r.form->DeleteProject(0);
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.front.texts(),
              (std::vector<std::string>{"Failed to read this project file.\n" + in.project_path("prop_garbage") + ".prop"}));
}

TEST(RunpanelBatch, IcemRunTurnsTheFidapMeshIntoTheModel) {
    Install in;
    in.pref("MESH_DIR\n" + in.root + "/icem\n");
    fs::create_directories(in.root + "/icem/bin");
    std::string fdneut = in.root + "/mesh.FDNEUT";
    write_text(fdneut, fidap_two_tets());
    std::string icem = kz_test::install_fake(in.root + "/icem/bin", "med_batch.exe", "copy " + fdneut + " vx_tmp.FDNEUT\n");
    Runner r(in);
    std::string good = make_project(in, "good", {Kind::Mesh, 1});
    std::string none = make_project(in, "none", {Kind::Mesh, 1});
    r.add(good);
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    EXPECT_TRUE(contains(r.log(), ") Meshing successful.\n")) << r.log();
    EXPECT_EQ(kz_test::read_text(icem + ".args"), "cwd=" + in.work.substr(0, in.work.size() - 1) + "\n-script\n" +
                                                      in.work + "replay.med\n--\n");
    EXPECT_TRUE(fs::exists(in.work + "vx_tmp00.stl"));
    EXPECT_FALSE(fs::exists(in.work + "replay.med"));
    EXPECT_FALSE(fs::exists(in.work + "vx_tmp.FDNEUT"));
    EXPECT_EQ(sys_flag(good, 6), 1);
    std::vector<unsigned char> geom;
    ASSERT_TRUE(kz::read_file_bytes(in.project_path("good") + ".geom", geom));
    ASSERT_GE(geom.size(), 40u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(geom.data()), 6), "GEO130");
    int32_t head[7];
    std::memcpy(head, geom.data() + 8, sizeof head);
    EXPECT_EQ(head[0], 0);  // no reconstructed model follows
    EXPECT_EQ(head[1], 5);
    EXPECT_EQ(head[2], 2);
    EXPECT_EQ(head[4], 2);  // clusters
    EXPECT_EQ(head[6], 0);
    int32_t table[2];
    std::memcpy(table, geom.data() + 36, sizeof table);
    EXPECT_EQ(table[0], -1);
    EXPECT_EQ(table[1], -1);
    double last = 0;
    std::memcpy(&last, geom.data() + geom.size() - 8, 8);
    EXPECT_EQ(last, 1.0);  // identity transform ends the file

    // a mesh that cannot be read is a failed run: the model is not replaced
    std::string bad = make_project(in, "bad", {Kind::Mesh, 1});
    write_text(in.project_path("bad") + ".geom", "previous");
    write_text(fdneut, "** FIDAP NEUTRAL FILE\ncut short\n");
    r.add(bad);
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    EXPECT_TRUE(contains(r.log(), "NO.1 (") && contains(r.log(), ") Meshing failed.\n")) << r.log();
    EXPECT_EQ(kz_test::read_text(in.project_path("bad") + ".geom"), "previous");
    EXPECT_EQ(sys_flag(bad, 6), 0);

    // the mesher left no mesh: a failed run that keeps nothing
    kz_test::install_fake(in.root + "/icem/bin", "med_batch.exe", "exit 0\n");
    r.add(none);
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    EXPECT_TRUE(contains(r.log(), ") Meshing failed.\n")) << r.log();
    EXPECT_EQ(sys_flag(none, 6), 0);
}
