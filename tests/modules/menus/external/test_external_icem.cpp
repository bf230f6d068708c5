// external_icem: ICEM CFD's batch mesher (the plan-driven fake) on the replay script in the work folder, judged by
// its exit and its FIDAP output, which becomes the mesher-model block of the working geometry file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fidap_fixture.h"
#include "futil/KZbinio.h"
#include "forms/KZforms.h"
#include "outside_fixture.h"

namespace fs = std::filesystem;
using outside_test::exists;
using outside_test::wait_file;

namespace {

// The names a run must leave cleared: both mesher tests create them all first and check that each
// is gone at the end, after success and failure alike.
const char* const kExchange[] = {"vx_tmp.stl", "vx_tmp.FDREAD", "vx_tmp.FDNEUT", "vx_tmp.fbc_old",
                                 "vx_tmp.fbc", "vx_tmp.tin",    "vx_tmp.uns"};

// Each test starts from a system file marked SYS130a, a replay script and a readable mesh held
// under a name outside the exchange list, so clearing those files cannot take the source mesh.
class IcemRun : public OutsideRun {
protected:
    void SetUp() override {
        OutsideRun::SetUp();
        network("external_icem", "icem", "execute => <-.menuStatus.mesher;");
        icem = root.file("icem");
        fs::create_directories(icem + "/bin");
        set("icem.dirname", icem);
        set("menuStatus.prjname", w("vx_tmp.sys"));
        PRJform_sys sys{};
        // Seven characters are copied; the eighth byte stays zero from the value-initialised
        // struct.
        std::memcpy(sys.magic, "SYS130a", 7);
        ASSERT_EQ(KZforms_write_system(w("vx_tmp.sys").c_str(), &sys), 1);
        std::ofstream(w("replay.med")) << "script\n";
        fidap = root.file("mesh.FDNEUT");
        std::ofstream(fidap) << fidap_two_tets();
    }
    // Replaces the fake's plan, so it has to come before start().
    void mesher(const std::string& plan) { outside_test::install_fake(icem + "/bin", "med_batch.exe", plan); }
    void exchange_files() {
        for (const char* f : kExchange) std::ofstream(w(f)) << "x";
    }
    std::string magic() {
        PRJform_sys sys{};
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_EQ(KZforms_read_system(w("vx_tmp.sys").c_str(), &sys), 1);
        // The length is capped at 8, so a magic that fills its field without a terminating zero is
        // still read within bounds.
        return std::string(sys.magic, strnlen(sys.magic, 8));
    }
    void start() {
        set("menuStatus.mesher", 1);
        run();
    }
    // Start, the exit seen at the next tick, and the end in that same tick.
    void run_through() {
        start();
        ASSERT_NE(job(), nullptr) << messages();
        wait_exit();
        advance(10000);
    }
    std::string icem, fidap;
};

TEST_F(IcemRun, FidapOutputBecomesTheModelAndTheExchangeFilesGo) {
    exchange_files();
    // exchange_files() has just made a one-letter FDNEUT; with it removed, only the plan's copy
    // step can supply the output.
    fs::remove(w("vx_tmp.FDNEUT"));
    // The fake prints an end line with code -1, then writes p1 to show it got that far, and holds
    // until the test creates go.
    mesher("print ##$$ExJp4 end -1\nwrite p1 x\nwait_for go\ncopy " + fidap + " vx_tmp.FDNEUT\n");
    start();
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_NE(job(), nullptr);
    EXPECT_EQ(gets("menuStatus.log_name"), w("mesher.log"));
    wait_file(w("p1"));
    EXPECT_EQ(kz_test::read_text(icem + "/bin/med_batch.exe.args"),
              "cwd=" + work + "\n-script\n" + w("replay.med") + "\n--\n");
    advance(10000);
    // output never moves the status: only the exit and the output file decide
    EXPECT_EQ(geti("menuStatus.wait_time"), 10);
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Processing");
    std::ofstream(w("go")) << "x";
    wait_exit();
    advance(10000);
    EXPECT_EQ(job(), nullptr);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Successfully finished");
    EXPECT_EQ(geti("menuStatus.wait_time"), 100);
    EXPECT_EQ(geti("menuStatus.fs_refresh"), 1);
    EXPECT_EQ(geti("menuStatus.mesher"), 0);
    EXPECT_EQ(geti("menuStatus.active"), 1);
    EXPECT_EQ(magic(), "SYS130d");
    for (const char* f : kExchange) EXPECT_FALSE(exists(w(f))) << f;
    // The counts follow from the mesh: 2 tetrahedra with 4 faces each give 8 shells, so the shared
    // face is counted twice, and 5 nodes are left as they were.
    EXPECT_EQ(kz_test::read_text(w("mesher.log")),
              "file read (FDNEUT) --- start\n   nnodes = 5\n   nsolid = 2\nfile read (FDNEUT) --- complete\n"
              "calc Reconstruct --- start\n   nshell = 8\n   nnodes = 5\ncreate Reconstruct --- complete\n"
              "file write (GEOM) --- start\nfile write (GEOM) --- complete\n");
    std::vector<unsigned char> geom;
    ASSERT_TRUE(kz::read_file_bytes(w("vx_tmp.geom"), geom));
    // 8 bytes of magic plus nine 4-byte integers make 44, which keeps the memcpy below inside the
    // buffer.
    ASSERT_GE(geom.size(), 44u);
    // The explicit length 8 keeps the two trailing zero bytes in the comparison; without it the
    // string would end after GEO130.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(geom.data()), 8), std::string("GEO130\0\0", 8));
    int32_t head[9];
    std::memcpy(head, geom.data() + 8, sizeof head);
    // The 5, 2 and 8 are the node, solid and shell counts already seen in the log.
    EXPECT_EQ(std::vector<int32_t>(head, head + 9), (std::vector<int32_t>{0, 5, 2, 8, 2, 4, 0, -1, -1}));
}

TEST_F(IcemRun, RunsWithoutAUsableMeshEndAsFailures) {
    struct Case {
        const char* what;
        std::string plan;
        bool stale;     // an output of an earlier run lies in the work folder
        bool stop;
        // An empty list means the failure shows only in the wait message, with no error reported.
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"no output", "exit 0\n", false, false, {}},
        {"an earlier run's output only", "exit 0\n", true, false, {}},
        {"an output that cannot be read", "write vx_tmp.FDNEUT ** FIDAP NEUTRAL FILE\\ncut short\\n\n", false, false,
         {" external_icem : Error!! KZfunc_external_icem_filechg"}},
        {"a stop request", "write p1 x\nwait_for never\n", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for every case, since the one before ended with these files deleted.
        exchange_files();
        if (!c.stale) fs::remove(w("vx_tmp.FDNEUT"));
        else fs::copy_file(fidap, w("vx_tmp.FDNEUT"), fs::copy_options::overwrite_existing);
        // A marker text: finding it unchanged afterwards proves that a failed run did not touch
        // the previous geometry.
        std::ofstream(w("vx_tmp.geom")) << "previous";
        // A p1 left from before would let wait_file return before this case's fake is running.
        fs::remove(w("p1"));
        mesher(c.plan);
        start();
        ASSERT_NE(job(), nullptr) << messages();
        if (c.stop) {
            wait_file(w("p1"));
            set("icem.interupt", 1);
            advance(10000);
            EXPECT_EQ(job(), nullptr);  // stopped and reaped: the run ends at the stop's tick
        } else {
            wait_exit();
        }
        // For a run that exited by itself this tick handles the end; after a stop the job is
        // already gone and the tick must change nothing.
        advance(10000);
        EXPECT_EQ(job(), nullptr);
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(gets("menuStatus.wait_mess"), "Abnormally finished");
        EXPECT_EQ(magic(), "SYS130a");
        EXPECT_EQ(kz_test::read_text(w("vx_tmp.geom")), "previous");
        for (const char* f : kExchange) EXPECT_FALSE(exists(w(f))) << f;
        // A flag left at 1 would carry over into the next start.
        EXPECT_EQ(geti("icem.interupt"), 0);
        clear_records();
    }
    // The unreadable output was the third case, so its error line must still be in the log after
    // the stop case has run.
    EXPECT_NE(kz_test::read_text(w("mesher.log")).find(" error:KZixforms_read_fidap_param\n"), std::string::npos);
}

TEST_F(IcemRun, StartsRefusedWithoutTheMesherFolderOrTheScript) {
    // The program is installed, so the refusals below can only come from the folder setting or the
    // script.
    mesher("exit 0\n");
    set("icem.dirname", root.file("no such folder"));
    set("menuStatus.active", 0);
    start();
    EXPECT_EQ(reports(), (std::vector<std::string>{" external_icem : Error!! please set Mesher(ICEM)-directory."}));
    // The test set this to 0 before starting, so the 1 shows that the refusal itself gives control
    // back.
    EXPECT_EQ(geti("menuStatus.active"), 1);
    EXPECT_EQ(geti("menuStatus.mesher"), 0);
    EXPECT_EQ(job(), nullptr);
    clear_records();

    set("icem.dirname", icem);
    // The valid folder is set again first, which leaves the script as the only thing missing.
    fs::remove(w("replay.med"));
    set("menuStatus.active", 0);
    start();
    EXPECT_EQ(reports(), (std::vector<std::string>{" external_icem : Error!! create process",
                                                   " external_icem : Error!! KZfunc_external_icem"}));
    EXPECT_EQ(geti("menuStatus.active"), 1);
    EXPECT_EQ(geti("menuStatus.mesher"), 0);
    EXPECT_EQ(job(), nullptr);
}

}  // namespace
