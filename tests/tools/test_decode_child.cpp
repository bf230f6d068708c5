// The guard of the DICOM reader's decoding programs: a program that leads its process group ends the group whole,
// with what a library under it started and its temporary folder, when its parent dies and when it is stopped.
#include <gtest/gtest.h>

#ifdef KZ_HAVE_DECODE_CHILD

#include <signal.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode_child.h"
#include "modules/dicom_writer.h"
#include "test_util.h"

namespace {

// Whether a process runs (a zombie waiting for its reaping has ended).
bool runs(pid_t pid) {
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(st, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

TEST(DecodeChild, AProgramEndsItsGroupAndFolderWithItsParentOrItsStop) {
    for (const bool parent_dies : {true, false}) {
        SCOPED_TRACE(parent_dies ? "its parent dies" : "it is stopped");
        kz_test::TempDir dir;
        const std::string temp = dir.file("temp");
        std::filesystem::create_directories(temp);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t caller = fork();
        ASSERT_GE(caller, 0);
        if (caller == 0) {
            const pid_t parent = getpid();
            const pid_t program = fork();
            if (program == 0) {
                // as the process layer starts a program: a group of its own, the parent-death signal SIGKILL
                setpgid(0, 0);
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) _exit(127);
                const std::string option = "--temp-folder=" + temp;
                char name[] = "decoder";
                char* argv[] = {name, const_cast<char*>(option.c_str()), nullptr};
                std::string why;
                if (!kzdec::guard(2, argv, &why)) _exit(3);
                // what a library leaves: a temporary file and a program that would sleep for 1000 s
                std::ofstream(temp + "/gdcmiXXXX") << "left";
                const pid_t started = fork();
                if (started == 0) {
                    execl("/bin/sleep", "sleep", "1000", static_cast<char*>(nullptr));
                    _exit(127);
                }
                const pid_t both[2] = {getpid(), started};
                if (write(report[1], both, sizeof both) != sizeof both) _exit(4);
                for (;;) pause();
            }
            for (;;) pause();
        }
        close(report[1]);
        pid_t both[2] = {-1, -1};
        const bool got = read(report[0], both, sizeof both) == sizeof both;
        close(report[0]);
        if (got && !parent_dies) kill(both[0], SIGTERM);
        if (got && parent_dies) kill(caller, SIGKILL);
        if (got) {
            for (int k = 0; k < 150 && (runs(both[0]) || runs(both[1])); ++k) usleep(20000);
        }
        kill(caller, SIGKILL);
        waitpid(caller, nullptr, 0);
        ASSERT_TRUE(got) << "the program did not start";
        EXPECT_FALSE(runs(both[0])) << "the program " << both[0] << " runs on";
        EXPECT_FALSE(runs(both[1])) << "the program it started, " << both[1] << ", runs on";
        EXPECT_FALSE(std::filesystem::exists(temp)) << "its temporary folder is left";
        for (const pid_t p : both)
            if (p > 0 && runs(p)) kill(p, SIGKILL);
    }
}

// A record of the answers' channel: "KZDA", the status, the text; false when the bytes at `at` are none.
bool answer_at(const std::string& got, size_t* at, int32_t* status, std::string* text) {
    if (got.size() < *at + 12 || got.compare(*at, 4, "KZDA") != 0) return false;
    uint32_t n = 0;
    std::memcpy(status, got.data() + *at + 4, 4);
    std::memcpy(&n, got.data() + *at + 8, 4);
    if (got.size() < *at + 12 + n) return false;
    *text = got.substr(*at + 12, n);
    *at += 12 + n;
    return true;
}

// What the codecs print on standard output and error never reaches the answers' channel: the refusal says it in
// their words; the temporary files they leave in TMPDIR (the program's folder) are gone before the next request.
TEST(DecodeChild, WhatTheCodecsPrintAndLeaveStaysOutOfTheAnswers) {
    kz_test::TempDir dir;
    const std::string temp = dir.file("temp");
    std::filesystem::create_directories(temp);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        close(sv[0]);
        if (dup2(sv[1], 0) < 0 || dup2(sv[1], 1) < 0) _exit(2);
        close(sv[1]);
        const std::string option = "--temp-folder=" + temp;
        char name[] = "decoder";
        char* argv[] = {name, const_cast<char*>(option.c_str()), nullptr};
        std::string why;
        if (!kzdec::guard(2, argv, &why)) _exit(3);
        // a codec that prints as it fails and leaves a file in its temporary folder
        std::printf("codec chatter on its output\n");
        std::fflush(stdout);
        std::fprintf(stderr, "codec complaint\n");
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string left = std::string(tmpdir ? tmpdir : "") + "/codec.tmp";
        std::ofstream(left) << "left";
        kzdec::answer_without(-1, kzdec::codec_words());
        kzdec::next_request();
        kzdec::answer_without(-1, std::string(std::filesystem::exists(left) ? "kept" : "emptied") + " [" +
                                      kzdec::codec_words() + "]");
        kzdec::finish();
        _exit(0);
    }
    close(sv[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(sv[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(sv[0]);
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    size_t at = 0;
    int32_t first = 0, second = 0;
    std::string words, after;
    ASSERT_TRUE(answer_at(got, &at, &first, &words)) << "the channel holds: " << got;
    ASSERT_TRUE(answer_at(got, &at, &second, &after)) << "the channel holds: " << got;
    EXPECT_EQ(at, got.size()) << "the channel holds more: " << got.substr(at);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(words, "codec chatter on its output; codec complaint");
    EXPECT_EQ(after, "emptied []");
    EXPECT_FALSE(std::filesystem::exists(temp)) << "its temporary folder is left";
}

// The threads dicom_decode.exe starts while it answers one request for the file at path, run under a mask of one
// processor and with `options`, traced: each thread's start is counted. -1 when it cannot be run so.
int threads_started(const std::string& path, const std::vector<std::string>& options, const std::string& work) {
    std::string req = "KZDQ";
    const uint32_t n = static_cast<uint32_t>(path.size());
    const uint64_t most = 64ull << 20;
    req.append(reinterpret_cast<const char*>(&n), 4).append(path).append(reinterpret_cast<const char*>(&most), 8);
    kz_test::write_text(work + "/request", req);
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return -1;
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &mine)) ++first;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        const int in = open((work + "/request").c_str(), O_RDONLY);
        const int out = open((work + "/answer").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || sched_setaffinity(0, sizeof one, &one) != 0)
            _exit(90);
        // the leak check's own tracer could not attach beside this one
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        unsetenv("KZ_THREADS");  // the processors are the mask's
        std::vector<std::string> args = {KZ_TOOLS_DIR "/dicom_decode.exe"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(91);
        raise(SIGSTOP);
        execv(argv[0], argv.data());
        _exit(92);
    }
    int status = 0, started = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    for (;;) {
        const pid_t t = waitpid(-1, &status, __WALL);
        if (t < 0) break;
        if (t == child && (WIFEXITED(status) || WIFSIGNALED(status))) break;
        if (!WIFSTOPPED(status)) continue;
        int sig = WSTOPSIG(status);
        if (sig == SIGTRAP && (status >> 16) == PTRACE_EVENT_CLONE) ++started, sig = 0;
        if (sig == SIGSTOP || sig == SIGTRAP) sig = 0;
        ptrace(PTRACE_CONT, t, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const std::string answer = kz_test::read_text(work + "/answer");
    if (answer.size() < 8 || answer.compare(0, 4, "KZDA") != 0 || answer[4] != 1) return -1;
    return started;
}

// GDCM's JPEG 2000 codec decodes a multi-frame file on the processors dicom_decode.exe may use, counted once: under
// a mask of one processor, or with --codec-threads=1, it starts no thread for a frame (20 frames start as many as
// one); with --codec-threads=2 no more than two a frame, whatever the processors of the machine.
TEST(DecodeChild, GdcmsJpeg2000CodecTakesTheProcessorsTheProgramIsGiven) {
    kz_test::TempDir dir;
    std::string files[2];
    for (const int frames : {1, 20}) {
        dcmtest::Image im;
        im.rows = im.cols = 64;
        im.frames = frames;
        im.pixels.resize(static_cast<size_t>(64 * 64 * frames));
        for (size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = static_cast<uint32_t>((i * 2654435761u) >> 20) & 0xFFF;
        const std::string native = dcmtest::put(dir, "native" + std::to_string(frames), dcmtest::make_file(im));
        std::string& coded = files[frames == 1 ? 0 : 1];
        coded = dir.file("j2k" + std::to_string(frames));
        ASSERT_TRUE(dcmtest::run_program({"gdcmconv", "--j2k", native, coded})) << "gdcmconv (GDCM) is needed";
    }
    const struct {
        const char* what;
        std::vector<std::string> options;
        int per_frame;
    } cases[] = {{"one processor", {}, 0},
                 {"--codec-threads=1", {"--codec-threads=1"}, 0},
                 {"--codec-threads=2", {"--codec-threads=2"}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int one = threads_started(files[0], c.options, dir.path());
        const int twenty = threads_started(files[1], c.options, dir.path());
        ASSERT_GE(one, 0) << "dicom_decode.exe did not decode the file under the trace";
        ASSERT_GE(twenty, 0) << "dicom_decode.exe did not decode the file under the trace";
        EXPECT_LE(twenty - one, 19 * c.per_frame) << one << " threads for one frame, " << twenty << " for 20";
    }
}

}  // namespace

#endif
