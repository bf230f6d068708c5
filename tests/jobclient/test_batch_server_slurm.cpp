// The batch server's Slurm runner against a private Slurm cluster that the test starts itself (munged with its own
// key and socket, slurmctld and two slurmd on free loopback ports, all in the test's folder) and stops at the end.
#include <dirent.h>

#include <algorithm>
#include <set>

#include "batch_server_fixture.h"

namespace {

using bs_test::cycle_until;
using bs_test::Server;
using jc_test::Client;
using jc_test::read_all;
using jr_test::Install;
using jr_test::write_text;
namespace fs = std::filesystem;

int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

std::string host_name() {
    char h[256] = {};
    gethostname(h, sizeof h - 1);
    return h;
}

// Output of a command run without a shell.
std::string output_of(const std::vector<std::string>& argv) {
    kz::pf::Process p;
    std::string err, out;
    if (!p.start(argv, "", true, &err)) return err;
    char buf[4096];
    while (p.running() || p.available() > 0) {
        const long n = p.read_some(buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    long n;
    while ((n = p.read_some(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

struct Cluster {
    std::string dir, why;
    kz::pf::Process munge, ctld;
    std::map<std::string, std::unique_ptr<kz::pf::Process>> nodes;
    explicit Cluster(const std::string& d) : dir(d) {
        for (const char* p : {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/bin/sbatch"})
            if (!fs::exists(p)) {
                why = std::string(p) + " is missing (Debian packages slurm-wlm and munge)";
                return;
            }
        if (geteuid() != 0) {
            why = "a private Slurm cluster needs root";
            return;
        }
        for (const char* s : {"munge", "ctl", "n1", "n2", "log"}) fs::create_directories(dir + "/" + s);
        std::string key(1024, '\0');
        std::ifstream("/dev/urandom", std::ios::binary).read(key.data(), 1024);
        write_text(dir + "/munge/key", key);
        fs::permissions(dir + "/munge/key", fs::perms::owner_read);
        std::string err;
        if (!munge.start({"/usr/sbin/munged", "-F", "--force", "--socket=" + dir + "/munge/sock",
                          "--key-file=" + dir + "/munge/key", "--pid-file=" + dir + "/munge/pid",
                          "--log-file=" + dir + "/munge/log", "--seed-file=" + dir + "/munge/seed"},
                         "", false, &err)) {
            why = err;
            return;
        }
        for (int i = 0; i < 200 && !fs::exists(dir + "/munge/sock"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string h = host_name();
        std::ostringstream conf;
        conf << "ClusterName=kztest\nSlurmctldHost=" << h << "(127.0.0.1)\nSlurmctldPort=" << free_port()
             << "\nSlurmdPort=" << free_port() << "\nAuthType=auth/munge\nAuthInfo=socket=" << dir
             << "/munge/sock\nCredType=cred/munge\nSlurmUser=root\nSlurmdUser=root\nStateSaveLocation=" << dir
             << "/ctl\nSlurmdSpoolDir=" << dir << "/%n\nSlurmctldPidFile=" << dir << "/ctl/pid\nSlurmdPidFile=" << dir
             << "/%n/pid\nSlurmctldLogFile=" << dir << "/log/ctld.log\nSlurmdLogFile=" << dir << "/log/%n.log\n"
             << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nJobAcctGatherType=jobacct_gather/none\n"
             << "AccountingStorageType=accounting_storage/none\nJobCompType=jobcomp/none\n"
             << "SchedulerType=sched/builtin\nSelectType=select/linear\nMpiDefault=none\nReturnToService=2\n"
             << "SlurmdTimeout=5\nSlurmctldTimeout=5\nMinJobAge=600\nKillWait=2\nPlugStackConfig=" << dir
             << "/plugstack.conf\n";
        for (const char* n : {"n1", "n2"})
            conf << "NodeName=" << n << " NodeHostname=" << h << " NodeAddr=127.0.0.1 Port=" << free_port()
                 << " CPUs=1 State=UNKNOWN\n";
        conf << "PartitionName=fea Nodes=n1,n2 Default=YES MaxTime=INFINITE State=UP\n";
        write_text(dir + "/slurm.conf", conf.str());
        write_text(dir + "/cgroup.conf", "CgroupPlugin=cgroup/v1\n");  // this kernel refuses cgroup/v2
        write_text(dir + "/plugstack.conf", "");
        setenv("SLURM_CONF", (dir + "/slurm.conf").c_str(), 1);
        if (!ctld.start({"/usr/sbin/slurmctld", "-D", "-c"}, dir, false, &err)) {
            why = err;
            return;
        }
        for (const char* n : {"n1", "n2"}) start_node(n);
        for (int i = 0; i < 300; ++i) {
            if (output_of({"/usr/bin/sinfo", "-h", "-o", "%N %t"}).find("n[1-2] idle") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        why = "the private cluster did not come up: " + output_of({"/usr/bin/sinfo"}) + read_all(dir + "/log/ctld.log");
    }
    void start_node(const std::string& n) {
        nodes[n] = std::make_unique<kz::pf::Process>();
        std::string err;
        if (!nodes[n]->start({"/usr/sbin/slurmd", "-D", "-N", n}, dir, false, &err)) why = err;
    }
    // The node goes down: its slurmd and the job steps it started.
    void kill_node(const std::string& n) {
        ::kill(nodes[n]->pid(), SIGKILL);
        nodes[n]->wait(kz::pf::system_clock(), 5000, 10);
        kill_steps_inside(dir + "/spool/entries");
    }
    // Every process whose current folder lies inside d.
    static void kill_steps_inside(const std::string& d) {
        DIR* proc = opendir("/proc");
        while (dirent* e = readdir(proc)) {
            const int pid = std::atoi(e->d_name);
            if (pid <= 1) continue;
            std::error_code ec;
            const std::string cwd = fs::read_symlink("/proc/" + std::string(e->d_name) + "/cwd", ec).string();
            if (!ec && cwd.rfind(d, 0) == 0) ::kill(pid, SIGKILL);
        }
        closedir(proc);
    }
    ~Cluster() {
        for (auto& [n, p] : nodes) p->stop(kz::pf::system_clock(), 3000);
        ctld.stop(kz::pf::system_clock(), 3000);
        munge.stop(kz::pf::system_clock(), 3000);
        kill_steps_inside(dir);
        unsetenv("SLURM_CONF");
    }
    // The node that ran (or runs) a job.
    std::string node_of(const std::string& job) {
        const std::string out = output_of({"/usr/bin/scontrol", "-o", "show", "job", job});
        const size_t at = out.find(" NodeList=");
        return at == std::string::npos ? "" : out.substr(at + 10, out.find(' ', at + 10) - at - 10);
    }
};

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
    in.fake("fea_core2.exe", "print ##$$ExSv proc 30 0\nsleep 1500\n" + jr_test::stores(res) + "print ##$$ExSv end 0 1\n");
    const std::string spool = in.root + "/cluster/spool";
    Server srv(spool, {"programs=" + in.prog, "runner=slurm", "partition=fea"});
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
    for (const auto& p : ps) EXPECT_EQ(read_all(p.substr(0, p.size() - 4) + ".Bdsp"), read_all(res.bdsp));

    // a run whose node goes down (its slurmd killed, the job's steps with it) ends as a failure, never a success
    in.fake("fea_core2.exe", "print ##$$ExSv proc 30 0\nwait_for " + in.root + "/never\n");
    const std::string p4 = jr_test::make_project(in, "p4", {});
    c->check_input(p4);
    c->AddBtnClick();
    c->ExecuteBtn.click();
    std::string node;
    ASSERT_TRUE(cycle_until(c, [&] {
        node = c->LogProcess.position == 30 ? cl.node_of(job_of(spool, 4)) : "";
        return node == "n1" || node == "n2";
    }, 30000)) << srv.log();
    cl.kill_node(node);
    ASSERT_TRUE(cycle_until(c, [&] { return c->LogStr.lines.back().empty() && c->LogStr.lines.size() >= 15; }, 90000))
        << srv.log();
    EXPECT_EQ(c->LogStr.lines[c->LogStr.lines.size() - 2], "Failed [Project not changed]");
    // (FAILED when the step's death reaches the controller first, NODE_FAIL when the node's silence does)
    EXPECT_NE(read_all(p4.substr(0, p4.size() - 4) + ".log").find("batch server: the Slurm job 4 ended "),
              std::string::npos)
        << read_all(p4.substr(0, p4.size() - 4) + ".log");
}

}  // namespace
