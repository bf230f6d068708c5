// The batch server's Slurm runner against a private Slurm cluster that the test starts itself (munged with its own
// key and socket, slurmctld and two slurmd on free loopback ports, all in the test's folder) and stops at the end.
#include <algorithm>
#include <set>

#include "batch_server_fixture.h"
#include "slurm_cluster.h"

namespace {

using bs_test::cycle_until;
using bs_test::Server;
using jc_test::Client;
using jc_test::read_all;
using jr_test::Install;
namespace fs = std::filesystem;
using bs_test::Cluster;

std::string job_of(const std::string& spool, int id) {
    const std::string st = read_all(spool + "/entries/" + std::to_string(id) + "/entry.state");
    const size_t at = st.find("\njob ");
    return at == std::string::npos ? "" : st.substr(at + 5, st.find('\n', at + 5) - at - 5);
}

const char* kDeck = "require EXEC.BINP\nwrite EXEC.INP TITLE VXv2.0\\nCNTND\\n\n";

TEST(BatchServerSlurm, EntriesRunAsJobsOnBothNodesAndANodeLostIsAFailure) {
    Install in;
    Cluster cl(in.root + "/cluster");
    ASSERT_TRUE(cl.why.empty()) << cl.why;
    const auto res = jr_test::write_results(in);
    in.fake("deckgen.exe", kDeck);
    // the run keeps its programs to the processors its job asked for
    in.fake("fea_core2.exe", "require_env OMP_NUM_THREADS 2\nrequire_env KZ_THREADS 2\nprint ##$$ExSv proc 30 0\n"
                             "sleep 1500\n" + jr_test::stores(res) + "print ##$$ExSv end 0 1\n");
    // a busy controller: it knows far more than 64 KiB of other jobs, some under the name the server gives its
    // first entry's job, none of which the server may take for its own
    const std::string note(1000, 'n');
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(bs_test::output_of({"/usr/bin/sbatch", "--parsable", "--hold", "--partition=fea",
                                      "--job-name=" + std::string(i % 5 ? "other" : "kzbatch-1"), "--comment=" + note,
                                      "--output=/dev/null", "--wrap=true"})
                      .find_first_of("0123456789"),
                  std::string::npos);
    ASSERT_GT(bs_test::output_of({"/usr/bin/scontrol", "-o", "show", "job"}).size(), 65536u);
    const std::string spool = in.root + "/cluster/spool";
    Server srv(spool, {"programs=" + in.prog, "runner=slurm", "partition=fea", "slurm_cpus=2"});
    std::vector<std::string> ps;
    for (const char* n : {"p1", "p2", "p3"}) ps.push_back(jr_test::make_project(in, n, {}));
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    for (const auto& p : ps) {
        c->check_input(p);
        c->AddBtnClick();
    }
    c->ExecuteBtn.click();
    ASSERT_TRUE(cycle_until(c, [&] {
        return std::count(c->LogStr.lines.begin(), c->LogStr.lines.end(), "Successful [Project changed]") == 3;
    }, 60000)) << srv.log() << read_all(cl.dir + "/log/ctld.log");
    std::set<std::string> used;
    for (int id = 1; id <= 3; ++id) used.insert(cl.node_of(job_of(spool, id)));
    EXPECT_EQ(used, (std::set<std::string>{"n1", "n2"}));
    EXPECT_NE(bs_test::output_of({"/usr/bin/scontrol", "-o", "show", "job", job_of(spool, 1)}).find(" CPUs/Task=2 "),
              std::string::npos);
    EXPECT_NE(srv.log().find("entry 1 started (run 1, Slurm job " + job_of(spool, 1) + " on 2 processors)"),
              std::string::npos) << srv.log();
    for (const auto& p : ps) EXPECT_EQ(read_all(p.substr(0, p.size() - 4) + ".Bdsp"), read_all(res.bdsp));

    // aborting a running entry cancels its job
    in.fake("fea_core2.exe", "print ##$$ExSv proc 30 0\nwait_for " + in.root + "/never\n");
    const std::string p4 = jr_test::make_project(in, "p4", {}), p5 = jr_test::make_project(in, "p5", {});
    c->check_input(p4);
    c->AddBtnClick();
    c->ExecuteBtn.click();
    std::string node;
    auto running = [&](int id) {
        return [&, id] {
            node = c->LogProcess.position == 30 ? cl.node_of(job_of(spool, id)) : "";
            return node == "n1" || node == "n2";
        };
    };
    ASSERT_TRUE(cycle_until(c, running(4), 30000)) << srv.log();
    c->SolvScheduleList.choose(0);
    c->InteruptProjBtn.click();
    ASSERT_TRUE(cycle_until(c, [&] {
        return c->LogStr.lines.size() >= 15 &&
               c->LogStr.lines[14] == "Failed(code:100 Forced termination by stop button) [Project not changed]";
    }, 30000)) << srv.log();
    EXPECT_NE(bs_test::output_of({"/usr/bin/scontrol", "-o", "show", "job", job_of(spool, 4)}).find("JobState=CANCELLED"),
              std::string::npos);

    // a run whose node goes down (its slurmd killed, the job's steps with it) ends as a failure, never a success
    c->LogProcess.position = 0;
    c->check_input(p5);
    c->AddBtnClick();
    c->ExecuteBtn.click();
    ASSERT_TRUE(cycle_until(c, running(5), 30000)) << srv.log();
    cl.kill_node(node);
    ASSERT_TRUE(cycle_until(c, [&] { return c->LogStr.lines.back().empty() && c->LogStr.lines.size() >= 19; }, 90000))
        << srv.log();
    EXPECT_EQ(c->LogStr.lines[c->LogStr.lines.size() - 2], "Failed [Project not changed]");
    // (FAILED when the step's death reaches the controller first, NODE_FAIL when the node's silence does)
    EXPECT_NE(read_all(p5.substr(0, p5.size() - 4) + ".log")
                  .find("batch server: the Slurm job " + job_of(spool, 5) + " ended "),
              std::string::npos)
        << read_all(p5.substr(0, p5.size() - 4) + ".log");

    // a run stopped after it stored steps keeps them, though Slurm lists its job as cancelled
    in.fake("fea_core2.exe", "print ##$$ExSv proc 30 0\n" + jr_test::stores(res) + "print ##$$ExSv proc 60 0\n"
                             "wait_for " + in.root + "/never\n");
    const std::string p6 = jr_test::make_project(in, "p6", {});
    c->check_input(p6);
    c->AddBtnClick();
    c->ExecuteBtn.click();
    ASSERT_TRUE(cycle_until(c, [&] { return c->LogProcess.position == 60; }, 30000)) << srv.log();
    c->SolvScheduleList.choose(0);
    c->InteruptProjBtn.click();
    const std::string kept = "Successful(code:100 Results until discontinued) [Project changed]";
    ASSERT_TRUE(cycle_until(c, [&] { return bs_test::count(c->LogStr.lines, kept) == 1; }, 30000)) << srv.log();
    EXPECT_NE(
        bs_test::output_of({"/usr/bin/scontrol", "-o", "show", "job", job_of(spool, 6)}).find("JobState=CANCELLED"),
        std::string::npos);
    EXPECT_EQ(read_all(p6.substr(0, p6.size() - 4) + ".Bdsp"), read_all(res.bdsp));
    EXPECT_EQ(read_all(p6.substr(0, p6.size() - 4) + ".Bstr"), read_all(res.bstr));

    // sbatch that times out after the controller took the job: the job is found by its submission's comment and
    // followed, never submitted again into the same run folder
    const std::string wrap = in.root + "/wrap";
    fs::create_directories(wrap);
    jr_test::write_text(wrap + "/sbatch", "#!/bin/sh\n/usr/bin/sbatch \"$@\" >/dev/null || exit 1\n"
                                          "echo 'sbatch: error: Batch job submission failed: Socket timed out on "
                                          "send/recv operation' >&2\nexit 1\n");
    fs::permissions(wrap + "/sbatch", fs::perms::owner_all);
    for (const char* cmd : {"squeue", "scancel"}) fs::create_symlink(std::string("/usr/bin/") + cmd, wrap + "/" + cmd);
    in.fake("fea_core2.exe", jr_test::stores(res) + "print ##$$ExSv end 0 1\n");
    const std::string spool2 = in.root + "/cluster/spool2";
    Server timed(spool2, {"programs=" + in.prog, "runner=slurm", "partition=fea", "slurm_bin=" + wrap,
                          "slurm_retry_seconds=6"});
    bs_test::Raw r(timed.port);
    r.bytes(bs_test::Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + bs_test::Raw::le32(6) + "/t.sys" +
            bs_test::Raw::le32(5) + "binp!");
    for (int i = 0; i < 3000 && timed.lines_saying("entry 1 analysed") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(timed.lines_saying("entry 1 analysed: code 0 kind 1"), 1) << timed.log();
    EXPECT_EQ(timed.lines_saying("entry 1: the controller had taken the submission that sbatch did not hear answered: "
                                 "Slurm job " + job_of(spool2, 1)),
              1)
        << timed.log();
    const std::string jobs = bs_test::output_of({"/usr/bin/scontrol", "-o", "show", "job"});
    const std::string folder = "WorkDir=" + spool2 + "/entries/1/run-1 ";
    int in_folder = 0;
    for (size_t at = jobs.find(folder); at != std::string::npos; at = jobs.find(folder, at + 1)) ++in_folder;
    EXPECT_EQ(in_folder, 1) << jobs;

    // a job that asks more processors than any node has waits for ever: Slurm's reason is said, and the entry ends
    const std::string spool3 = in.root + "/cluster/spool3";
    Server wide(spool3, {"programs=" + in.prog, "runner=slurm", "partition=fea", "slurm_cpus=8"});
    bs_test::Raw w(wide.port);
    w.bytes(bs_test::Raw::le32(20) + "##$$SVCOMM_ADDSCHE 1" + bs_test::Raw::le32(6) + "/w.sys" +
            bs_test::Raw::le32(5) + "binp!");
    for (int i = 0; i < 3000 && wide.lines_saying("entry 1 analysed") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(wide.lines_saying("entry 1 analysed: code -1 kind 0 (Slurm cannot start the job " + job_of(spool3, 1) +
                                " as it was asked (pending: PartitionConfig), so it was cancelled)"),
              1)
        << wide.log();
    auto wide_job = [&] { return bs_test::output_of({"/usr/bin/scontrol", "-o", "show", "job", job_of(spool3, 1)}); };
    for (int i = 0; i < 500 && wide_job().find("JobState=CANCELLED") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(wide_job().find("JobState=CANCELLED"), std::string::npos) << wide_job();
}

}  // namespace
