// A private Slurm cluster for a test or a benchmark: munged with its own key and socket, slurmctld and two slurmd
// (nodes n1 and n2 of the partition "fea", two CPUs each) on free loopback ports, everything in one folder, the
// Slurm commands pointed at it through SLURM_CONF; stopped with the object.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process/process.h"

namespace bs_test {

namespace slurm_fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so the constructor's failure text can add
// the controller log even when slurmctld never wrote one.
inline std::string slurm_read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// The stream is a temporary that closes at the end of the statement, so the text is written out
// before a daemon that reads the file is started.
inline void slurm_write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The port left at zero makes the kernel pick a free one at bind, and getsockname reads it back.
// Closing the socket releases it for the daemon that is to listen there.
inline int free_port() {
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

inline std::string host_name() {
    // Zero filled and passed one byte short, so even a cut-off name ends in a null.
    char h[256] = {};
    gethostname(h, sizeof h - 1);
    return h;
}

// Output of a command run without a shell.
inline std::string output_of(const std::vector<std::string>& argv) {
    kz::pf::Process p;
    std::string err, out;
    // A failed start returns its error text as the output, so a search for a marker finds nothing
    // and a message built from the output shows the reason.
    if (!p.start(argv, "", true, &err)) return err;
    char buf[4096];
    while (p.running() || p.available() > 0) {
        const long n = p.read_some(buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Picks up bytes that arrived between the last look at the pipe and the end of the process.
    long n;
    while ((n = p.read_some(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

// The constructor reports failure through why, which callers must check; it stays empty when both
// nodes came up. SLURM_CONF belongs to the whole process, so only one Cluster can be in use at a
// time.
struct Cluster {
    std::string dir, why;
    kz::pf::Process munge, ctld;
    std::map<std::string, std::unique_ptr<kz::pf::Process>> nodes;
    explicit Cluster(const std::string& d) : dir(d) {
        for (const char* p : {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/bin/sbatch"})
            if (!slurm_fs::exists(p)) {
                why = std::string(p) + " is missing (Debian packages slurm-wlm and munge)";
                return;
            }
        if (geteuid() != 0) {
            why = "a private Slurm cluster needs root";
            return;
        }
        // n1 and n2 are the node names that %n in the configuration expands to, giving each slurmd
        // its own spool folder and pid file.
        for (const char* s : {"munge", "ctl", "n1", "n2", "log"}) slurm_fs::create_directories(dir + "/" + s);
        std::string key(1024, '\0');
        std::ifstream("/dev/urandom", std::ios::binary).read(key.data(), 1024);
        slurm_write(dir + "/munge/key", key);
        slurm_fs::permissions(dir + "/munge/key", slurm_fs::perms::owner_read);
        std::string err;
        // -F, like -D for the Slurm daemons, keeps the daemon in the foreground, so the Process
        // object holds the daemon itself and can stop it.
        if (!munge.start({"/usr/sbin/munged", "-F", "--force", "--socket=" + dir + "/munge/sock",
                          "--key-file=" + dir + "/munge/key", "--pid-file=" + dir + "/munge/pid",
                          "--log-file=" + dir + "/munge/log", "--seed-file=" + dir + "/munge/seed"},
                         "", false, &err)) {
            why = err;
            return;
        }
        for (int i = 0; i < 200 && !slurm_fs::exists(dir + "/munge/sock"); ++i)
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
        // Both nodes share one host name and address; the port tells them apart, and slurmd learns
        // which node it is from -N.
        for (const char* n : {"n1", "n2"})
            conf << "NodeName=" << n << " NodeHostname=" << h << " NodeAddr=127.0.0.1 Port=" << free_port()
                 << " CPUs=2 State=UNKNOWN\n";
        conf << "PartitionName=fea Nodes=n1,n2 Default=YES MaxTime=INFINITE State=UP\n";
        slurm_write(dir + "/slurm.conf", conf.str());
        slurm_write(dir + "/cgroup.conf", "CgroupPlugin=cgroup/v1\n");  // this kernel refuses cgroup/v2
        slurm_write(dir + "/plugstack.conf", "");
        // Must come before the daemons and commands start: none is given the configuration path as
        // an argument.
        setenv("SLURM_CONF", (dir + "/slurm.conf").c_str(), 1);
        if (!ctld.start({"/usr/sbin/slurmctld", "-D", "-c"}, dir, false, &err)) {
            why = err;
            return;
        }
        for (const char* n : {"n1", "n2"}) start_node(n);
        // Polls for at least 30 seconds. sinfo folds both names into "n[1-2] idle" only when the
        // two are in the same state; with one node ready it prints "n1 idle" and the wait goes on.
        for (int i = 0; i < 300; ++i) {
            if (output_of({"/usr/bin/sinfo", "-h", "-o", "%N %t"}).find("n[1-2] idle") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        why = "the private cluster did not come up: " + output_of({"/usr/bin/sinfo"}) + slurm_read(dir + "/log/ctld.log");
    }
    // A second call for the same name replaces the old Process, which brings a node back after
    // kill_node.
    void start_node(const std::string& n) {
        nodes[n] = std::make_unique<kz::pf::Process>();
        std::string err;
        if (!nodes[n]->start({"/usr/sbin/slurmd", "-D", "-N", n}, dir, false, &err)) why = err;
    }
    // The node goes down: its slurmd and the job steps it started.
    void kill_node(const std::string& n) {
        ::kill(nodes[n]->pid(), SIGKILL);
        // SIGKILL gives slurmd no chance to end its steps, so they are killed separately, found by
        // a working folder below spool/entries.
        nodes[n]->wait(kz::pf::system_clock(), 5000, 10);
        kill_steps_inside(dir + "/spool/entries");
    }
    // Every process whose current folder lies inside d.
    static void kill_steps_inside(const std::string& d) {
        // The scan does not exempt the calling process, so its own working folder must lie outside
        // d.
        DIR* proc = opendir("/proc");
        while (dirent* e = readdir(proc)) {
            const int pid = std::atoi(e->d_name);
            // Names that are not numbers, such as "meminfo", convert to 0, which kill would take
            // as the caller's own process group; 1 is init.
            if (pid <= 1) continue;
            std::error_code ec;
            // The error code keeps a process that ended during the scan from throwing.
            const std::string cwd = slurm_fs::read_symlink("/proc/" + std::string(e->d_name) + "/cwd", ec).string();
            if (!ec && cwd.rfind(d, 0) == 0) ::kill(pid, SIGKILL);
        }
        closedir(proc);
    }
    ~Cluster() {
        // Nodes stop before the controller and munged last, since the others authenticate through
        // it. Job processes still inside the folder are killed after that.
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
        // The leading space keeps ReqNodeList= and ExcNodeList= from matching, and 10 is the
        // length of the marker. In " NodeList=n1 BatchHost=n1" the marker is at 0 and the next
        // space at 12, so 12 - 0 - 10 = 2 characters give "n1".
        return at == std::string::npos ? "" : out.substr(at + 10, out.find(' ', at + 10) - at - 10);
    }
};


}  // namespace bs_test
