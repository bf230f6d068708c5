// KZexternal_ftetwild: the fTetWild job written by the mesher-input writer runs in the work folder, fTetWild and
// zonecarve played by the plan-driven fake from the program folder; its FIDAP result becomes the working geometry
// file in the form of the module's edition, with nodes moved onto the user's mesh points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "fidap_fixture.h"
#include "futil/KZbinio.h"
#include "forms/KZforms.h"
#include "forms/KZforms_mesh.h"
#include "ixforms/KZixforms_mesher.h"
#include "menus/external/KZexternal_ftetwild.h"
#include "outside_fixture.h"
#include "tools/tet_shapes.h"

namespace fs = std::filesystem;
using outside_test::exists;
using outside_test::wait_file;

namespace {

// Every file of a job that the end of a run removes.
const char* const kJobFiles[] = {"ftet.bat",          "inputs.json",       "ftet.mesh",
                                 "ftet.mesh_.csv",    "ftet.mesh__sf.obj", "ftet.mesh__sf.stl",
                                 "ftet.mesh__tracked_surface.stl",         "ftet.mesh__cutting.stl",
                                 "ftet.mesh__simplify.off",                "vx_tmp.FDNEUT",
                                 "vx_tmp00.stl",      "vx_tmp05.stl",      "vx_tmp13.stl"};

// What fTetWild leaves beside its mesh.
const char* const kFtetOutput =
    "write ftet.mesh x\nwrite ftet.mesh_.csv x\nwrite ftet.mesh__sf.obj x\nwrite ftet.mesh__sf.stl x\n"
    "write ftet.mesh__tracked_surface.stl x\nwrite ftet.mesh__cutting.stl x\nwrite ftet.mesh__simplify.off x\n";

// The geometry file's mesher-model block, field by field.
struct Geom {
    // The eight bytes are compared with their length given, as in std::string(g.magic, 8), because
    // the mark is padded with NULs and a plain C string would stop at the first of them.
    char magic[8] = {};
    int32_t head[7] = {};  // flag, nnodes, nsolid, nshell, nkind, nshkey, nspeckey
    // Entries per item: one int a kind in kind2prop, four node numbers a solid in solist, one kind
    // a solid in sokind, three node numbers a shell in shlist, two ints a shell in sides and three
    // ints a side key in keys.
    std::vector<int32_t> kind2prop, solist, sokind, shlist, sides, keys;
    std::vector<float> coords;
    double centre[3] = {}, matrix[16] = {};
    // Stays false unless the read got through the matrix and nothing was left over. Tests assert
    // it before they index the arrays, since after a short read some of them may be empty or half
    // filled.
    bool whole = false;
};

// Reads the block front to back, taking the array sizes from the header just read. A missing or
// short file gives back what was read so far with whole still false, and no error is raised here.
Geom read_geom(const std::string& path) {
    Geom g;
    kz::BinReader r(path);
    if (!r.bytes(g.magic, 8) || !r.i32s(g.head, 7)) return g;
    // A negative count from a damaged header fails before the resize, where it would turn into a
    // huge size. The comma operator sizes the vector first and then reads into it.
    auto ints = [&](std::vector<int32_t>& v, int64_t n) { return n >= 0 && (v.resize(n), r.i32s(v.data(), n)); };
    // The floats do not go through the lambda, so a negative node count is clamped to 0 here. Five
    // nodes give 15 floats.
    g.coords.resize(3 * static_cast<size_t>(std::max(g.head[1], 0)));
    // The order of the operands is the order of the arrays in the file, and the first failing read
    // stops the rest. With the header 0, 5, 2, 8, 2, 4, 0 this reads 2 ints, 15 floats, then 8, 2,
    // 24, 16 and 12 ints, then 3 and 16 doubles. Products are formed in 64 bits so that a large
    // count cannot overflow.
    g.whole = ints(g.kind2prop, g.head[4]) && r.f32s(g.coords.data(), g.coords.size()) &&
              ints(g.solist, 4 * int64_t(g.head[2])) && ints(g.sokind, g.head[2]) &&
              ints(g.shlist, 3 * int64_t(g.head[3])) && ints(g.sides, 2 * int64_t(g.head[3])) &&
              ints(g.keys, 3 * int64_t(g.head[5])) && r.f64s(g.centre, 3) && r.f64s(g.matrix, 16) &&
              r.remaining() == 0;
    return g;
}

// Compares exactly, without a tolerance: a moved node has to carry the very float values of the
// mesh point, and a node left alone its old ones.
bool has_node(const Geom& g, float x, float y, float z) {
    for (size_t i = 0; i + 2 < g.coords.size(); i += 3)
        if (g.coords[i] == x && g.coords[i + 1] == y && g.coords[i + 2] == z) return true;
    return false;
}

// Fixture for a whole run: SetUp lays down a system file, an empty mesh-point file and a source
// mesh, job_files writes the batch with its two fakes, start fires the trigger, finish ticks to
// the end and expect_ended checks what an end leaves behind.
class FtetwildRun : public OutsideRun {
protected:
    void SetUp() override {
        OutsideRun::SetUp();
        // The module's trigger is tied to menuStatus.mesher, so tests start a run by setting that
        // field, and the module's own reset of it to 0 makes the next 1 a change again.
        network("KZexternal_ftetwild", "ftet", "execute => <-.menuStatus.mesher;");
        set("ftet.mesher_type", 2);
        set("ftet.edition", 3);
        set("menuStatus.prjname", w("vx_tmp.sys"));
        // The system file begins with the mark SYS130a. A run that produced a model leaves
        // SYS130d, so magic() tells afterwards whether the result was taken.
        PRJform_sys sys{};
        std::memcpy(sys.magic, "SYS130a", 7);
        ASSERT_EQ(KZforms_write_system(w("vx_tmp.sys").c_str(), &sys), 1);
        // The source mesh has a name that is not in kJobFiles, so the clean-up at the end of a run
        // leaves it and a plan can copy it in for every case.
        fidap = root.file("mesh.FDNEUT");
        std::ofstream(fidap) << fidap_two_tets();
        mesh_points({});
    }
    void TearDown() override {
        if (geti("ftet.internal") != 0) {  // a test that failed mid-run: stop the job and let it end
            ADD_FAILURE() << "a job was left running";
            set("ftet.interupt", 1);
            // The job is ended through ticks, so the interrupt has to be followed by some; the
            // second one gives the module another chance to see the end before the base fixture is
            // torn down.
            advance(10000);
            advance(10000);
        }
        OutsideRun::TearDown();
    }
    // The working ".mesh" file with its mesh points only.
    void mesh_points(std::vector<float> pts) {
        // The points are taken by value and the structure merely borrows their address, which
        // stays valid until the write below has returned. Six floats make two points; an empty
        // list still writes a file, which the conversion needs.
        PRJform_mesh mesh{};
        std::memcpy(mesh.magic, "MES8.0\0\0", 8);
        mesh.npoints = static_cast<int32_t>(pts.size() / 3);
        mesh.points = pts.empty() ? nullptr : pts.data();
        ASSERT_EQ(KZforms_write_mesh(w("vx_tmp.mesh").c_str(), &mesh), 1);
    }
    // The job as the mesher-input writer leaves it, the part surfaces of write_stls, and both fakes.
    void job_files(const std::string& ftet_plan, const std::string& zonecarve_plan) {
        const int parts[14] = {}, simplify[14] = {};
        const double sizes[14] = {}, tol[14] = {};
        const int total_no[1] = {0};
        // The real writer makes the batch, so the tests run the job in the form the program uses.
        // The first argument is the folder the batch takes its programs from: here the one with
        // the fakes, in the tube test the tools folder.
        ASSERT_EQ(KZixforms_write_ftetwild_input(bin.c_str(), work.c_str(), parts, 2.0, 0.001, simplify, sizes, tol,
                                                 10.0, 80, 2, 0, 1, total_no),
                  1);
        for (const char* f : {"vx_tmp00.stl", "vx_tmp05.stl", "vx_tmp13.stl"}) std::ofstream(w(f)) << "solid";
        program("FloatTetwild_bin.exe", ftet_plan);
        program("zonecarve.exe", zonecarve_plan);
    }
    void start() {
        set("menuStatus.mesher", 1);
        // The trigger counts as a change only if the module last saw another value. After a start
        // that left mesher at 1, a test must set it to 0 and run once before calling start again.
        run();
    }
    bool running() { return geti("ftet.internal") == 1; }
    // Waits in real time for the batch to reach its last step, then ticks until the tick that sees its end.
    void finish(const std::string& last_file) {
        // Waiting for the file first keeps ticks from racing the batch. After it, up to 400 rounds
        // of 10 ms give the shell about four seconds to exit; running out of rounds is not
        // reported here but shows in expect_ended.
        wait_file(w(last_file.c_str()));
        for (int i = 0; i < 400 && running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            advance(10000);
        }
    }
    std::string magic() {
        PRJform_sys sys{};
        EXPECT_EQ(KZforms_read_system(w("vx_tmp.sys").c_str(), &sys), 1);
        // The length is bounded because a mark that fills all eight bytes would have no
        // terminator.
        return std::string(sys.magic, strnlen(sys.magic, 8));
    }
    // Successful, failed and stopped runs must leave the same state apart from the message, so
    // they share this check, including the removal of the job's files.
    void expect_ended(const char* mess) {
        EXPECT_FALSE(running());
        EXPECT_EQ(gets("menuStatus.wait_mess"), mess);
        EXPECT_EQ(geti("menuStatus.wait_time"), 100);
        EXPECT_EQ(geti("menuStatus.fs_refresh"), 1);
        EXPECT_EQ(geti("menuStatus.active"), 1);
        EXPECT_EQ(geti("menuStatus.mesher"), 0);
        EXPECT_EQ(geti("ftet.interupt"), 0);
        for (const char* f : kJobFiles) EXPECT_FALSE(exists(w(f))) << f;
    }
    std::string fidap;
};

TEST_F(FtetwildRun, JobResultBecomesTheModelWithTheNodeMovedOntoTheUsersPoint) {
    mesh_points({-0.1f, 0.0f, 0.0f});
    // The first fake stops at "go" with its outputs written, which gives the test a steady moment
    // to look at a running job. The second writes "done" after the copy, so finish cannot go on
    // before the result is complete.
    job_files(std::string(kFtetOutput) + "write p1 x\nwait_for go\n", "copy " + fidap + " vx_tmp.FDNEUT\nwrite done x\n");
    start();
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_TRUE(running());
    EXPECT_EQ(geti("menuStatus.log_on"), 1);
    EXPECT_EQ(gets("menuStatus.log_name"), w("mesher.log"));
    EXPECT_EQ(gets("menuStatus.wait_title"), "Interior Meshing Program");
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Processing");
    EXPECT_EQ(geti("menuStatus.active"), 0);
    wait_file(w("p1"));
    advance(10000);
    // No result exists yet, and the progress shown while the mesher is held is 10.
    EXPECT_EQ(geti("menuStatus.wait_time"), 10);
    EXPECT_TRUE(running());

    std::ofstream(w("go")) << "x";
    finish("done");
    EXPECT_TRUE(reports().empty()) << messages();
    expect_ended("Successfully finished");
    // Fixes the working folder and the four arguments the batch hands to the second program, in
    // their order.
    EXPECT_EQ(kz_test::read_text(bin + "/zonecarve.exe.args"),
              "cwd=" + work + "\nftet.mesh\nftet.mesh__tracked_surface.stl\nvx_tmp.FDNEUT\n1e-5\n--\n");
    EXPECT_EQ(magic(), "SYS130d");
    // Two tetrahedra with four faces each give the 8 shells, so no face is dropped or merged, even
    // though five nodes are too few for the two to be apart.
    EXPECT_EQ(kz_test::read_text(w("mesher.log")),
              "file read (FDNEUT) --- start\n   nnodes = 5\n   nsolid = 2\ncalc Reconstruct --- start\n"
              "   nshell = 8\n   nnodes = 5\nfile read (msh) & reconstruct --- complete\n"
              "file write (GEOM) --- start\nfile write (GEOM) --- complete\n");
    const Geom g = read_geom(w("vx_tmp.geom"));
    ASSERT_TRUE(g.whole);
    EXPECT_EQ(std::string(g.magic, 8), std::string("GEO130\0\0", 8));
    EXPECT_EQ(std::vector<int32_t>(g.head, g.head + 7), (std::vector<int32_t>{0, 5, 2, 8, 2, 4, 0}));
    EXPECT_EQ(g.kind2prop, (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(has_node(g, -0.1f, 0, 0));
    EXPECT_FALSE(has_node(g, 0, 0, 0));
    EXPECT_NE(g.sokind[0], g.sokind[1]);
    // the centre is taken after the move
    EXPECT_NEAR(g.centre[0], 1.9 / 5, 1e-6);

    // the job is gone with the run: a new trigger without a newly written job cannot start
    set("menuStatus.mesher", 0);
    // Lets the module see the 0, so that the start below is a change and is refused for the
    // missing batch rather than ignored.
    run();
    start();
    EXPECT_EQ(reports(), (std::vector<std::string>{" external_ftetwild : Error!! create process",
                                                   " external_ftetwild : Error!! KZfunc_external_ftetwild(execute_ftetwild)"}));
    EXPECT_FALSE(running());
}

TEST_F(FtetwildRun, PointThatWouldInvertATetrahedronIsLeftAndTheRunSaysSo) {
    // nearest to node (0,0,0), but beyond the face opposite it
    mesh_points({0.45f, 0.45f, 0.45f});
    job_files(kFtetOutput, "copy " + fidap + " vx_tmp.FDNEUT\nwrite done x\n");
    start();
    ASSERT_TRUE(running()) << messages();
    finish("done");
    EXPECT_TRUE(reports().empty()) << messages();
    // A point that cannot be used does not fail the run: the model is still written and the system
    // file still changes, and the message alone tells the user.
    expect_ended("Successfully finished(Nodes are not generated at specified position.)");
    EXPECT_EQ(magic(), "SYS130d");
    const Geom g = read_geom(w("vx_tmp.geom"));
    ASSERT_TRUE(g.whole);
    EXPECT_TRUE(has_node(g, 0, 0, 0));
    EXPECT_FALSE(has_node(g, 0.45f, 0.45f, 0.45f));
}

TEST_F(FtetwildRun, RunsWithoutAUsableResultEndAsFailuresAndTouchNeitherModelNorSystemFile) {
    struct Case {
        const char* what;
        std::string ftet, zonecarve;
        std::vector<std::string> reports;
    };
    // In the first three cases "done" comes from the first program, as the second one is never
    // reached or writes nothing. The last case is the one that gets as far as the conversion,
    // hence the one report.
    const Case cases[] = {
        {"fTetWild fails", "write done x\nexit 1\n", "write zonecarve_ran x\n", {}},
        {"no result", std::string(kFtetOutput) + "write done x\n", "exit 0\n", {}},
        {"an earlier run's result only", std::string(kFtetOutput) + "write done x\n", "exit 0\n", {}},
        {"a result that cannot be read", kFtetOutput,
         "write vx_tmp.FDNEUT ** FIDAP NEUTRAL FILE\\ncut short\\n\nwrite done x\n",
         {" external_ftetwild : Error!! KZfunc_external_ftetwild_filechg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(w("vx_tmp.geom")) << "previous";
        // Marks of the previous case have to go first, or finish would return from its wait at
        // once and tick against a job that is still working.
        for (const char* f : {"p1", "done", "child.pid", "zonecarve_ran"}) fs::remove(w(f));
        job_files(c.ftet, c.zonecarve);
        // Copied in after the job is written and before the start, as a result left from earlier.
        // Both programs then succeed without writing a mesh, and the run must still end as a
        // failure instead of taking this one.
        if (std::string(c.what) == "an earlier run's result only") fs::copy_file(fidap, w("vx_tmp.FDNEUT"));
        start();
        ASSERT_TRUE(running()) << messages();
        finish("done");
        EXPECT_EQ(reports(), c.reports);
        expect_ended("Abnormally finished");
        EXPECT_FALSE(exists(w("zonecarve_ran")));
        EXPECT_EQ(magic(), "SYS130a");
        // The old geometry must survive byte for byte, which shows that the file is not opened for
        // writing before the new mesh has been read.
        EXPECT_EQ(kz_test::read_text(w("vx_tmp.geom")), "previous");
        clear_records();
    }
}

// A stop ends the batch and its children; the mesh it had already written is taken by the same check as a finished
// run's: a whole one becomes the model, one cut short is refused by the conversion and changes nothing.
TEST_F(FtetwildRun, StoppedRunTakesTheMeshItHadAlreadyWritten) {
    struct Case {
        const char* what;
        std::string written;
        const char* mess;
        std::vector<std::string> reports;
    };
    // The two cases differ in the mesh alone. The stop is the same, so the message depends on
    // whether the result can be converted and not on the fact that the job was cut off.
    const Case cases[] = {
        {"whole mesh", "copy " + fidap + " vx_tmp.FDNEUT\n", "Successfully finished", {}},
        {"mesh cut short", "write vx_tmp.FDNEUT ** FIDAP NEUTRAL FILE\\ncut short\\n\n", "Abnormally finished",
         {" external_ftetwild : Error!! KZfunc_external_ftetwild_filechg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(w("vx_tmp.geom")) << "previous";
        for (const char* f : {"p1", "child.pid"}) fs::remove(w(f));
        // The order of the plan matters: mesh first, then the child, then "p1". Once "p1" exists,
        // both the mesh and the pid file are there, and the endless wait keeps the job alive until
        // the stop.
        job_files(c.written + "spawn_child child.pid\nwrite p1 x\nwait_for never\n", "exit 0\n");
        start();
        ASSERT_TRUE(running()) << messages();
        wait_file(w("p1"));
        pid_t child = 0;
        std::ifstream(w("child.pid")) >> child;
        set("ftet.interupt", 1);
        advance(10000);  // the whole group is stopped
        // A killed process can take a moment to disappear, so its end is polled for up to two
        // seconds instead of being checked once.
        for (int i = 0; i < 400 && !outside_test::pid_gone(child); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(outside_test::pid_gone(child));
        advance(10000);
        EXPECT_EQ(reports(), c.reports);
        expect_ended(c.mess);
        if (c.reports.empty()) {
            EXPECT_EQ(magic(), "SYS130d");
            EXPECT_TRUE(read_geom(w("vx_tmp.geom")).whole);
        } else {
            EXPECT_EQ(kz_test::read_text(w("vx_tmp.geom")), "previous");
        }
        clear_records();
    }
}

TEST_F(FtetwildRun, StartsRefusedLeaveTheStatusAsItWas) {
    struct Case {
        const char* what;
        int mesher_type;
        bool work_folder, job;
        const char* report;
        int active;  // "menuStatus" afterwards
    };
    // The first two starts are refused before anything is touched, so active keeps the 0 set below
    // and mesher its 1. A batch that cannot be started is found later, and there the module gives
    // control back: active becomes 1 and mesher 0.
    const Case cases[] = {
        {"another mesher", 1, true, true, "no match mesher type.", 0},
        {"no work folder", 2, false, true, "temporary directory unset CHDIR.", 0},
        {"no job written", 2, true, false, "create process", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        job_files("exit 0\n", "exit 0\n");
        if (!c.job) fs::remove(w("ftet.bat"));
        set("ftet.mesher_type", c.mesher_type);
        set("menuStatus.temp_dir", c.work_folder ? work : root.file("gone"));
        set("menuStatus.active", 0);
        set("menuStatus.wait_mess", "before");
        start();
        EXPECT_EQ(reports(), (std::vector<std::string>{std::string(" external_ftetwild : Error!! ") + c.report,
                                                       " external_ftetwild : Error!! "
                                                       "KZfunc_external_ftetwild(execute_ftetwild)"}));
        EXPECT_FALSE(running());
        EXPECT_EQ(geti("menuStatus.active"), c.active);
        EXPECT_EQ(geti("menuStatus.mesher"), c.active ? 0 : 1);
        EXPECT_EQ(gets("menuStatus.wait_mess"), "before");
        set("menuStatus.mesher", 0);
        // Two of the cases leave mesher at 1, so the 0 has to be seen by the module before the
        // next case can trigger it.
        run();
        clear_records();
    }

    // a second start while the job runs changes nothing
    set("ftet.mesher_type", 2);
    set("menuStatus.temp_dir", work);
    job_files("write p1 x\nwait_for go\nwrite done x\n", "exit 0\n");
    start();
    ASSERT_TRUE(running()) << messages();
    wait_file(w("p1"));
    set("menuStatus.mesher", 0);
    // Taking the trigger back to 0 must not disturb the running job; it just makes the start below
    // a real change.
    run();
    set("menuStatus.wait_mess", "running");
    start();
    EXPECT_EQ(reports(), (std::vector<std::string>{" external_ftetwild : Error!! external process already running.",
                                                   " external_ftetwild : Error!! "
                                                   "KZfunc_external_ftetwild(execute_ftetwild)"}));
    EXPECT_EQ(gets("menuStatus.wait_mess"), "running");
    EXPECT_EQ(geti("menuStatus.mesher"), 1);
    clear_records();
    std::ofstream(w("go")) << "x";
    finish("done");
    // The first job ends normally after the refused second start. Its message is the failure one
    // because the second program writes no mesh.
    expect_ended("Abnormally finished");
}

// The job as the system runs it with the TetGen adapter of tools/ (FloatTetwild_bin.exe and zonecarve.exe): a tube
// like the sample's bone becomes a model of positive tetrahedra that fills the tube, its surface made of their faces.
TEST_F(FtetwildRun, TubeMeshedByTheTetGenJobBecomesAModelThatFillsIt) {
#ifndef KZ_TOOLS_DIR
    GTEST_SKIP() << "built without TetGen: no mesher job programs";
#else
    constexpr int n = 16;
    constexpr float ro = 4, ri = 2.5f, h = 6;
    const tet_shapes::Shape tube = tet_shapes::tube(n, ro, ri, h);
    ASSERT_TRUE(tube.write(w("vx_tmp00.stl")));
    const int parts[14] = {}, simplify[14] = {};
    const double sizes[14] = {}, tol[14] = {};
    const int total_no[1] = {0};
    // The programs come from the tools folder this time, so a real mesher runs and no plan is
    // involved.
    ASSERT_EQ(KZixforms_write_ftetwild_input(KZ_TOOLS_DIR, work.c_str(), parts, 0.08, 0.001, simplify, sizes, tol,
                                             10.0, 80, 2, 0, 1, total_no),
              1);
    start();
    ASSERT_TRUE(running()) << messages();
    // There is no mark file to wait for, so this polls the module itself, for up to about 30
    // seconds.
    for (int i = 0; i < 3000 && running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        advance(10000);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    expect_ended("Successfully finished");
    EXPECT_EQ(magic(), "SYS130d");
    const Geom g = read_geom(w("vx_tmp.geom"));
    ASSERT_TRUE(g.whole);
    const int nnodes = g.head[1], nsolid = g.head[2], nshell = g.head[3];
    EXPECT_EQ(g.head[4], 1);  // one kind: the tube's wall
    ASSERT_GT(nsolid, 500);

    // the tetrahedra as the mesher turned them: the model keeps (a, b, c, d) as (d, c, a, b)
    auto at = [&](int node, int c) { return static_cast<double>(g.coords[3 * node + c]); };
    double volume = 0;
    std::set<std::array<int, 3>> faces;
    for (int t = 0; t < nsolid; ++t) {
        const int* s = &g.solist[4 * t];
        // Undoes the model's node order: a tetrahedron (0, 1, 2, 3) is kept as (3, 2, 0, 1), so a
        // is s[2], b is s[3], c is s[1] and d is s[0]. That reordering is an odd permutation, so
        // taking s as it stands would turn every volume negative.
        const int a = s[2], b = s[3], c = s[1], d = s[0];
        double u[3], v[3], x[3];
        for (int k = 0; k < 3; ++k) u[k] = at(b, k) - at(a, k), v[k] = at(c, k) - at(a, k), x[k] = at(d, k) - at(a, k);
        // One sixth of the triple product of the edges from a. The unit corner gives 1/6; a flat
        // tetrahedron gives 0 and an inverted one a negative value, and both fail the check below.
        const double vol = (u[0] * (v[1] * x[2] - v[2] * x[1]) - u[1] * (v[0] * x[2] - v[2] * x[0]) +
                            u[2] * (v[0] * x[1] - v[1] * x[0])) / 6;
        ASSERT_GT(vol, 0) << "tetrahedron " << t;
        volume += vol;
        // Leaves out one node at a time to get the four faces. They are stored sorted, so a face
        // shared by two tetrahedra is kept once and can be found whatever its winding.
        for (int skip = 0; skip < 4; ++skip) {
            std::array<int, 3> f;
            for (int k = 0, j = 0; k < 4; ++k)
                if (k != skip) f[j++] = s[k];
            std::sort(f.begin(), f.end());
            faces.insert(f);
        }
    }
    EXPECT_NEAR(volume, tet_shapes::tube_volume(n, ro, ri, h), 0.01 * volume);
    ASSERT_GT(nshell, 0);
    double area = 0;
    for (int i = 0; i < nshell; ++i) {
        std::array<int, 3> f{g.shlist[3 * i], g.shlist[3 * i + 1], g.shlist[3 * i + 2]};
        double e1[3], e2[3];
        for (int k = 0; k < 3; ++k) e1[k] = at(f[1], k) - at(f[0], k), e2[k] = at(f[2], k) - at(f[0], k);
        area += 0.5 * std::sqrt(std::pow(e1[1] * e2[2] - e1[2] * e2[1], 2) + std::pow(e1[2] * e2[0] - e1[0] * e2[2], 2) +
                                std::pow(e1[0] * e2[1] - e1[1] * e2[0], 2));
        // Sorted to match the keys in faces; the area above does not depend on the order.
        std::sort(f.begin(), f.end());
        EXPECT_TRUE(faces.count(f)) << "shell " << i << " is no face of a tetrahedron";
    }
    // the model's surface covers the tube's: walls, top and bottom
    const double side = 2 * std::sin(M_PI / n);
    // Each of the 16 flat walls is side times the radius wide, outside and inside, and h high. A
    // tube of height 1 has a volume equal to its ring area, which counts twice for top and bottom.
    // A missing or doubled part of the surface would shift the sum past the 0.1 percent allowed.
    EXPECT_NEAR(area, n * side * (ro + ri) * h + 2 * tet_shapes::tube_volume(n, ro, ri, 1), 1e-3 * area);
    // The mesher may add nodes, but the model must not have fewer than the surface it was given.
    EXPECT_GE(nnodes, static_cast<int>(tube.xyz.size() / 3));
#endif
}

// The conversion on its own: the edition chooses the form of the block.
TEST_F(FtetwildRun, EditionTwoPutsEveryTetrahedronIntoKindZeroWithTheFixedTables) {
    fs::copy_file(fidap, w("vx_tmp.FDNEUT"));
    mesh_points({-0.1f, 0.0f, 0.0f});  // edition 2 moves no node
    set("menuStatus.log_name", w("mesher.log"));
    set("ftet.edition", 2);
    // Called without a job. The path given ends in .FDREAD while the mesh lies beside it as
    // vx_tmp.FDNEUT, and the conversion is expected to find it and return 0.
    ASSERT_EQ(KZfunc_external_ftetwild_filechg(obj("ftet"), w("vx_tmp.FDREAD").c_str()), 0);
    const Geom g = read_geom(w("vx_tmp.geom"));
    ASSERT_TRUE(g.whole);
    EXPECT_EQ(std::vector<int32_t>(g.head, g.head + 7), (std::vector<int32_t>{0, 5, 2, 8, 4, 16, 0}));
    EXPECT_EQ(g.kind2prop, (std::vector<int32_t>{0, 10, 20, 100}));
    EXPECT_EQ(g.sokind, (std::vector<int32_t>{0, 0}));
    for (int s = 0; s < 8; ++s) EXPECT_EQ(std::vector<int32_t>(&g.sides[2 * s], &g.sides[2 * s + 2]),
                                          (std::vector<int32_t>{0, -1}));
    // Sixteen triples, four for each kind: the kind itself, then -1 or one of the other three
    // kinds, then 1 for kind 0 and 0 for the others. They do not depend on the mesh, which has a
    // single kind in use.
    EXPECT_EQ(g.keys, (std::vector<int32_t>{0, -1, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 1, -1, 0, 1, 0, 0, 1, 2, 0, 1, 3, 0,
                                            2, -1, 0, 2, 0, 0, 2, 1, 0, 2, 3, 0, 3, -1, 0, 3, 0, 0, 3, 1, 0, 3, 2, 0}));
    EXPECT_TRUE(has_node(g, 0, 0, 0));
    // The expected value is divided in float and then widened, because 0.4f as a double is not 0.4
    // and this comparison allows almost no difference.
    EXPECT_DOUBLE_EQ(g.centre[2], static_cast<double>(2.0f / 5.0f));
    // Every fifth entry of the 16 is on the diagonal, so this is the identity matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g.matrix[i], i % 5 == 0 ? 1.0 : 0.0);

    // edition 3 without mesh points keeps every node where the mesher put it
    mesh_points({});
    set("ftet.edition", 3);
    ASSERT_EQ(KZfunc_external_ftetwild_filechg(obj("ftet"), w("vx_tmp.FDREAD").c_str()), 0);
    const Geom g3 = read_geom(w("vx_tmp.geom"));
    ASSERT_TRUE(g3.whole);
    // The same mesh without points gives the same coordinates in both editions, so the earlier
    // point really had no effect in edition 2.
    EXPECT_EQ(g3.coords, g.coords);
    EXPECT_EQ(g3.head[4], 2);

    // any other edition, or no ".mesh", fails before the log or the model is touched
    for (int edition : {0, 1, 4}) {
        // Both files are written anew for each edition, so a change made by one call cannot hide
        // behind another.
        std::ofstream(w("vx_tmp.geom")) << "previous";
        std::ofstream(w("mesher.log")) << "log";
        set("ftet.edition", edition);
        EXPECT_EQ(KZfunc_external_ftetwild_filechg(obj("ftet"), w("vx_tmp.FDREAD").c_str()), -1) << edition;
        EXPECT_EQ(kz_test::read_text(w("vx_tmp.geom")), "previous");
        EXPECT_EQ(kz_test::read_text(w("mesher.log")), "log");
    }
    set("ftet.edition", 3);
    fs::remove(w("vx_tmp.mesh"));
    EXPECT_EQ(KZfunc_external_ftetwild_filechg(obj("ftet"), w("vx_tmp.FDREAD").c_str()), -1);
    EXPECT_EQ(kz_test::read_text(w("mesher.log")), "log");
}

// The points are handled in order, and each takes the nearest node not yet taken. The point (0.45,
// 0.45, 0.45) is at squared distance 0.6075 from node 0 and 0.7075 from nodes 1 to 3, so it picks
// node 0; its coordinates add up to 1.35, beyond the plane x + y + z = 1 of the other three. The
// point (0.375, 0.375, 0.25) adds up to exactly 1, which leaves no volume.
TEST(FtetwildNeighborNode, NearestFreeNodeMovesUnlessATetrahedronWouldFlipOrFlatten) {
    // one tetrahedron on the unit corner, node 4 outside it
    const std::vector<float> nodes = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5};
    const std::vector<int> tets = {0, 1, 2, 3};
    struct Case {
        const char* what;
        std::vector<float> points;
        int rc;
        std::vector<float> after;
    };
    // With two points, (4, 4, 4) takes node 4; (4.5, 4.5, 4.5) would be nearest to it too, but
    // then finds nodes 1 to 3 equally near at 52.75 and gets node 1. In the refused pair, node 0
    // stays taken, so (-0.1, 0, 0) goes on to node 2 at 1.01, where it would lie in line with
    // nodes 0 and 1 and flatten the tetrahedron. In the last case nodes 1 and 2 are both at 0.52.
    const Case cases[] = {
        {"placed", {-0.1f, 0, 0}, 1, {-0.1f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5}},
        {"beyond the opposite face: flipped", {0.45f, 0.45f, 0.45f}, -1, nodes},
        {"onto the opposite face: flattened", {0.375f, 0.375f, 0.25f}, -1, nodes},
        {"the second point takes the next free node, a node of no tetrahedron moves freely",
         {4, 4, 4, 4.5f, 4.5f, 4.5f}, 1, {0, 0, 0, 4.5f, 4.5f, 4.5f, 0, 1, 0, 0, 0, 1, 4, 4, 4}},
        {"a refused point still takes its node from later points",
         {0.45f, 0.45f, 0.45f, -0.1f, 0, 0}, -1, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5}},
        {"equal distances: the lower-numbered node", {0.6f, 0.6f, 0}, 1,
         {0, 0, 0, 0.6f, 0.6f, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The function moves nodes in place, so each case works on its own copy.
        std::vector<float> x = nodes;
        EXPECT_EQ(KZfunc_external_ftetwild_neighbor_node(static_cast<int>(c.points.size() / 3), c.points.data(), 5,
                                                         x.data(), 1, tets.data()),
                  c.rc);
        EXPECT_EQ(x, c.after);
    }
}

}  // namespace
