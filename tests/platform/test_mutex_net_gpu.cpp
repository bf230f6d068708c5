#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "gpu/gpu.h"
#include "mutex/mutex.h"
#include "net/net.h"
#include "test_util.h"

using namespace kz::pf;

TEST(NamedMutex, HeldMutexRefusesASecondHolder) {
    kz_test::TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(NamedMutex::lock_path("VX_BATCH"), dir.file("VX_BATCH.lock"));
    NamedMutex a, b, c;
    ASSERT_TRUE(a.try_acquire("VX_BATCH"));
    EXPECT_FALSE(b.try_acquire("VX_BATCH"));
    EXPECT_TRUE(c.try_acquire("VX_RBATCH"));  // another name is another mutex
    a.release();
    EXPECT_TRUE(b.try_acquire("VX_BATCH"));
    NamedMutex d;
    EXPECT_FALSE(d.try_acquire("../escape"));
    EXPECT_FALSE(d.try_acquire(""));
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(NamedMutex::lock_path("X"), "/tmp/X.lock");
}

// Another user's program sees only live holders: a lock file left by a user whose file it may not open does not
// keep the mutex taken, while a lock held by a live process of another user still does.
TEST(NamedMutex, OnlyALiveHolderOfAnyUserKeepsTheMutex) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    kz_test::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);  // a shared runtime folder such as /tmp
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // what a second user (nobody) gets from try_acquire, run in a child process
    auto other_user_acquires = [](const char* name) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            NamedMutex m, again;
            const bool got = m.try_acquire(name);
            _exit(got ? (again.try_acquire(name) ? 2 : 0) : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // a lock file of root's that nobody may open, left by a program that ended
    const int left = open(NamedMutex::lock_path("VX_LEFT").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(left, 0);
    close(left);
    EXPECT_EQ(other_user_acquires("VX_LEFT"), 0);
    // root holds a mutex whose file it made: the other user is refused while root holds it, and gets it after
    NamedMutex held;
    ASSERT_TRUE(held.try_acquire("VX_HELD"));
    EXPECT_EQ(other_user_acquires("VX_HELD"), 1);
    held.release();
    EXPECT_EQ(other_user_acquires("VX_HELD"), 0);
    unsetenv("XDG_RUNTIME_DIR");
}

namespace {
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 4);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
};
}  // namespace

TEST(TcpClient, LoopbackExchangeAndBoundedWaits) {
    Listener l;
    std::thread server([&] {
        int c = accept(l.fd, nullptr, nullptr);
        char buf[5];
        size_t got = 0;
        while (got < 5) {
            ssize_t n = recv(c, buf + got, 5 - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        send(c, buf, got, 0);
        char wait;
        recv(c, &wait, 1, 0);  // holds the connection open until the client closes
        close(c);
    });
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", l.port)) << client.last_error();
    EXPECT_EQ(client.local_address(), "127.0.0.1");
    ASSERT_TRUE(client.send_all("hello", 5));
    char back[5];
    ASSERT_TRUE(client.recv_exact(back, 5));
    EXPECT_EQ(std::string(back, 5), "hello");

    // nothing more arrives: the 30-second wait ends on the virtual clock
    VirtualClock vclock;
    TcpClient idle(vclock);
    {
        Listener l2;
        ASSERT_TRUE(idle.connect("localhost", l2.port, 30000)) << idle.last_error();
        char x;
        EXPECT_EQ(idle.recv_some(&x, 1, 30000), -1);
        EXPECT_TRUE(idle.timed_out());
        EXPECT_GE(vclock.now_ms(), 30000);
    }
    client.close();
    server.join();

    TcpClient bad;
    EXPECT_FALSE(bad.connect("127.0.0.1", 70000));
    EXPECT_NE(bad.last_error().find("error"), std::string::npos);
    EXPECT_FALSE(bad.connect("", 80));
}

namespace {
class FakeRuntime : public GpuRuntime {
public:
    int count = 0;
    int count_rc = 0;
    std::vector<GpuDevice> devs;
    int device_count(int* c) override { *c = count; return count_rc; }
    int device_properties(int i, GpuDevice* out) override {
        if (i >= static_cast<int>(devs.size())) return 1;
        *out = devs[static_cast<size_t>(i)];
        return 0;
    }
    int driver_version(int* v) override { *v = 12000; return 0; }
    int runtime_version(int* v) override { *v = 11080; return 0; }
};
}  // namespace

TEST(Gpu, DeviceListAndNoDeviceCases) {
    FakeRuntime rt;
    rt.count = 7;
    for (int i = 0; i < 7; ++i) rt.devs.push_back({"Card " + std::to_string(i), 8, 6, 1ull << 33, 40});
    GpuInfo info = query_gpus(&rt);
    ASSERT_EQ(info.devices.size(), 5u);  // at most five listed
    EXPECT_EQ(info.devices[1].name, "Card 1");
    EXPECT_EQ(info.driver_version, 12000);
    EXPECT_TRUE(info.status.empty());

    rt.devs[0].major = rt.devs[0].minor = 9999;
    EXPECT_EQ(query_gpus(&rt).status, "There is no device supporting CUDA.");
    rt.count_rc = 35;
    info = query_gpus(&rt);
    EXPECT_TRUE(info.count_failed);
    EXPECT_EQ(info.status, "cudaGetDeviceCount FAILED CUDA Driver and Runtime version may be mismatched.");
    EXPECT_EQ(query_gpus(nullptr).status, "There is no device supporting CUDA.");

    EXPECT_EQ(gpu_choice_text(0, "Card"), "GPU No.0 (Card)");
    EXPECT_EQ(gpu_choice_text(1, std::string(200, 'x')).size(), std::string("GPU No.1 ()").size() + 120);

    // the real runtime, when the machine has one, answers without crashing
    auto cuda = load_cuda_runtime();
    GpuInfo real = query_gpus(cuda.get());
    EXPECT_LE(real.devices.size(), 5u);
}

#include <filesystem>
#include <fstream>

#include "fake_helpers.h"
#include "sysinfo/sysinfo.h"

TEST(SysInfo, MemoryAndDocumentOpener) {
    std::uint64_t total = 0, avail = 0;
    ASSERT_TRUE(memory_mb(&total, &avail));
    EXPECT_GT(total, 0u);
    EXPECT_LE(avail, total);

    kz_test::TempDir dir;
    std::string opener = kz_test::install_fake(dir.path(), "opener", "exit 0\n");
    std::ofstream(dir.file("report.csv")) << "a,b\n";
    std::ofstream(dir.file("run.sh")) << "echo\n";
    EXPECT_TRUE(shell_open(dir.file("report.csv"), opener));
    EXPECT_EQ(kz_test::read_text(opener + ".args"), "cwd=" + std::filesystem::current_path().string() + "\n" +
                                                        dir.file("report.csv") + "\n--\n");
    EXPECT_FALSE(shell_open(dir.file("run.sh"), opener));     // scripts are not opened
    EXPECT_FALSE(shell_open(opener, opener));                 // nor executables
    EXPECT_FALSE(shell_open(dir.file("missing.csv"), opener));
}
