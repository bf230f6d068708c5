// The real batch server (tools/batchserver) started by a test on a spool of its own, with the plan-driven fake or
// the real programs in place of the deck converter and the solver; clients on addresses of a private network
// namespace, so that each client is a host of its own.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "jobclient_fixture.h"

namespace bs_test {

using jc_test::read_all;
namespace fs = std::filesystem;

// Puts this test (its thread, and everything it starts) into a network namespace of its own whose loopback holds
// 127.0.0.1 to 127.0.0.4, each its own source address. False with the reason.
inline bool private_network(std::string* why) {
    static bool done = false;
    if (done) return true;
    if (unshare(CLONE_NEWNET) != 0) {
        *why = std::string("unshare(CLONE_NEWNET) failed (the test needs root): ") + std::strerror(errno);
        return false;
    }
    std::string cmd = "ip link set lo up";
    for (int i = 2; i <= 4; ++i) cmd += " && ip addr add 127.0.0." + std::to_string(i) + "/32 dev lo";
    if (std::system(cmd.c_str()) != 0) {
        *why = "the private namespace's loopback addresses could not be set (ip from iproute2 missing?)";
        return false;
    }
    done = true;
    return true;
}

struct Server {
    std::string spool;
    std::vector<std::string> settings;
    std::unique_ptr<kz::pf::Process> proc;
    int port = 0;
    Server(std::string spool_dir, std::vector<std::string> extra) : spool(std::move(spool_dir)), settings(std::move(extra)) {
        start();
    }
    ~Server() { stop(); }
    void start() {
        const std::string ready = spool + ".ready";
        fs::remove(ready);
        std::vector<std::string> argv = {std::string(KZ_TOOLS_DIR) + "/batchserver", "spool=" + spool, "port=0",
                                         "ready_file=" + ready};
        argv.insert(argv.end(), settings.begin(), settings.end());
        std::string err;
        proc = std::make_unique<kz::pf::Process>();
        ASSERT_TRUE(proc->start(argv, "", false, &err)) << err;
        port = 0;
        for (int i = 0; i < 1000 && port == 0; ++i) {
            std::ifstream f(ready);
            if (!(f >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!proc->running()) break;
        }
        ASSERT_GT(port, 0) << "the batch server did not start: " << read_all(spool + "/server.log");
    }
    void stop() {
        if (proc) proc->stop(kz::pf::system_clock(), 5000);
    }
    void kill_hard() {
        ::kill(proc->pid(), SIGKILL);
        proc->wait(kz::pf::system_clock(), 5000, 10);
    }
    std::string log() const { return read_all(spool + "/server.log"); }
    // Lines of the log that say `what`; with a host, only those of that host's connections.
    int lines_saying(const std::string& what, const std::string& host = "") const {
        std::istringstream lines(log());
        int n = 0;
        for (std::string l; std::getline(lines, l);)
            if (l.find(what) != std::string::npos && (host.empty() || l.find("batchserver: " + host + ":") != std::string::npos))
                ++n;
        return n;
    }
};

inline const char* kDeck = "require EXEC.BINP\nwrite EXEC.INP TITLE VXv2.0\\nCNTND\\n\n";
inline const std::string kOk = "Successful [Project changed]";
inline const std::string kStopped = "Failed(code:100 Forced termination by stop button) [Project not changed]";

inline std::string base_of(const std::string& sys) { return sys.substr(0, sys.size() - 4); }

// Queues the projects on the form and hands them to the server.
inline void submit(jc_test::Client& c, const std::vector<std::string>& projects) {
    for (const auto& p : projects) {
        c->check_input(p);
        c->AddBtnClick();
    }
    EXPECT_EQ(c->item_count, static_cast<int>(projects.size())) << c.last_box();
    c->ExecuteBtn.click();
    EXPECT_TRUE(c.boxes().empty()) << c.last_box();
}

inline int count(const std::vector<std::string>& lines, const std::string& l) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), l));
}

// The private network of private_network, or a failure that says why not.
inline bool in_network() {
    std::string why;
    const bool ok = private_network(&why);
    EXPECT_TRUE(ok) << why;
    return ok;
}

// Runs the client's synchronisation cycles (5 s each on its clock) until done() or max_ms of real time.
template <class F>
bool cycle_until(jc_test::Client& c, F done, int max_ms = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    while (std::chrono::steady_clock::now() < until) {
        c.loop.run_for(5000);
        if (done()) return true;
        if (!c->connected) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A raw connection speaking the wire directly (for what the form never sends).
struct Raw {
    int fd = -1;
    // before: options for the socket before it connects
    Raw(int port, const char* addr = "127.0.0.1", const std::function<void(int)>& before = {}) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (before) before(fd);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, addr, &sa.sin_addr);
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    }
    ~Raw() { close(fd); }
    void bytes(const std::string& b) { (void)send(fd, b.data(), b.size(), MSG_NOSIGNAL); }
    static std::string le32(int32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
        return s;
    }
    void text(const std::string& t) { bytes(le32(static_cast<int32_t>(t.size())) + t); }
    // The next reply message's body; "<closed>" when the server closed, "<none>" on silence.
    std::string message() {
        unsigned char len[8];
        if (!recv_exact(len, 8)) return closed_ ? "<closed>" : "<none>";
        uint64_t n = 0;
        for (int i = 7; i >= 0; --i) n = (n << 8) | len[i];
        std::string body(static_cast<size_t>(n), '\0');
        if (!recv_exact(body.data(), body.size())) return "<cut>";
        return body;
    }
    // Messages up to the end marker.
    std::vector<std::string> list() {
        std::vector<std::string> out;
        for (;;) {
            std::string m = message();
            if (m == "##$$SVCOMM_SEND" || m.front() == '<') {
                if (m != "##$$SVCOMM_SEND") out.push_back(m);
                return out;
            }
            out.push_back(m);
        }
    }
    bool closed() {
        char c;
        const ssize_t n = recv(fd, &c, 1, 0);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    bool closed_ = false;
    bool recv_exact(char* p, size_t n) {
        while (n > 0) {
            const ssize_t g = recv(fd, p, n, 0);
            if (g <= 0) {
                closed_ = g == 0 || errno == ECONNRESET || errno == EPIPE;
                return false;
            }
            p += g;
            n -= static_cast<size_t>(g);
        }
        return true;
    }
    bool recv_exact(unsigned char* p, size_t n) { return recv_exact(reinterpret_cast<char*>(p), n); }
};

// The sample project made and marked for batch runs in the installation as its batch_project marks it: in.root/proj.
inline void sample_for_batch(const jr_test::Install& in) {
    jr_test::write_text(in.root + "/phantom.phan", "phantom");
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{std::string(KZ_BINARY_DIR) + "/sample_project", in.root + "/sample"},
          std::vector<std::string>{std::string(KZ_BINARY_DIR) + "/batch_project", in.root + "/sample/femur_bar",
                                   in.root, in.root + "/proj"}}) {
        kz::pf::Process p;
        std::string err;
        ASSERT_TRUE(p.start(argv, "", false, &err)) << err;
        ASSERT_TRUE(p.wait(kz::pf::system_clock(), 60000, 20) && p.succeeded()) << argv[0];
    }
}

}  // namespace bs_test
