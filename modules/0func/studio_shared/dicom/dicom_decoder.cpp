// The decoding programs (dicom_decode.exe over GDCM, tools/) as the reader uses them: one child process per reading
// thread, started at its first compressed file and kept for the files that follow, fed file paths over a socket on
// its standard input and output and answering with the decoded samples. Its refusal, its death and its silence are
// the file's refusal with the reason; the reader never waits on it without a deadline. Beside it, j2k_decode.exe
// (OpenJPEG without GDCM) is fed the codestreams of grey JPEG 2000 frames in the same way; a frame it does not
// take, its death or its silence send the file to GDCM's program. A child is started by the
// platform's process layer in a process group of its own, which it leads: whatever a library under it starts is in
// that group, and is ended with it. The group is ended whole (TERM, then KILL) at the deadline, when the child
// breaks the channel or dies, and when the reader is done with the child; a stop of the program by a signal stops
// it with the program's other children. A child dies with the program (the parent-death signal, from a thread
// that lives as long as the program; the decoding program then ends its group), and ends when the parent's end of
// its socket closes. Each child has a temporary folder of its own (--temp-folder), removed when it is ended here,
// and by the child itself at its end. The folders are named for the reader's process
// (dicom_decode.<pid>.XXXXXX): a stop of the reader by a signal removes those it made and makes no more, and what
// a reader killed outright left is removed by the next reader before its first decoding program.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "KZdicom.h"
#include "clock/clock.h"
#include "dicom_internal.h"
#include "futil/KZfutil.h"
#include "misc/KZpaths.h"
#include "process/process.h"

namespace {

constexpr int kAnswerSeconds = 120;  // the longest a file may take to decode
constexpr size_t kMaxIdle = 32;
constexpr kz::pf::Millis kStopGraceMs = 200;  // a child stopped here first empties its temporary folder

std::mutex g_mutex;
std::string g_program;  // set by the caller; empty: the default places
int g_codec_threads = 0;  // the codec's threads in children started from now on; 0: its own choice
int g_answer_seconds = kAnswerSeconds;

constexpr const char* kTempPrefix = "dicom_decode.";

// The children's temporary folders this process has made and not yet removed; each process keeps its own (a child
// made by fork() does not touch its parent's), made on first use and never freed. A stop by a signal removes them
// after the children have stopped, and from then on no folder is made: a reading thread that meets its child's end
// during the stop starts no other.
struct Folders {
    pid_t owner = 0;
    std::mutex lock;
    std::vector<std::string> made;
    bool stopped = false;
    bool swept = false;  // the folders of readers that were killed removed once
};
Folders& folders() {
    static std::atomic<Folders*> current{nullptr};
    const pid_t me = ::getpid();
    for (;;) {
        Folders* f = current.load();
        if (f && f->owner == me) return *f;
        auto* made = new Folders;
        made->owner = me;
        if (!current.compare_exchange_strong(f, made)) {
            delete made;
            continue;
        }
        kz::pf::at_stop([made] {
            const std::lock_guard<std::mutex> lk(made->lock);
            made->stopped = true;
            for (const std::string& dir : made->made) {
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
            made->made.clear();
        });
        return *made;
    }
}

void forget_folder(const std::string& dir) {
    Folders& f = folders();
    const std::lock_guard<std::mutex> lk(f.lock);
    f.made.erase(std::remove(f.made.begin(), f.made.end(), dir), f.made.end());
}

// The places a child's folder is made: TMPDIR, and /tmp where TMPDIR takes none.
std::vector<std::string> temp_places() {
    const char* base = std::getenv("TMPDIR");
    std::vector<std::string> places;
    if (base && *base) places.emplace_back(base);
    if (places.empty() || places[0] != "/tmp") places.emplace_back("/tmp");
    return places;
}

int remove_dead_folders_locked() {
    int removed = 0;
    for (const std::string& place : temp_places()) removed += kz::remove_dead_folders(place, kTempPrefix);
    folders().swept = true;
    return removed;
}

// A decoding program the reader runs, with its temporary folder. Its end stops its whole group (TERM, then KILL:
// also what it left there when it has ended itself) and removes the folder.
struct Running : kz::pf::Process {
    std::string temp;
    ~Running() {
        close_channel();
        stop(kz::pf::system_clock(), kStopGraceMs);
        std::error_code ec;
        if (!temp.empty()) {
            std::filesystem::remove_all(temp, ec);
            forget_folder(temp);
        }
    }
};
using Child = std::unique_ptr<Running>;
// the kept children of each program (GDCM's, the JPEG 2000 one's), never destroyed: they end with the program
// (their sockets close), not in its static destructors
std::vector<Child>& g_idle = *new std::vector<Child>;
std::vector<Child>& g_idle_j2k = *new std::vector<Child>;

bool executable(const std::string& p) {
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::string running_folder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string s(buf, static_cast<size_t>(n));
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? "" : s.substr(0, slash);
}

std::string in_folder(const std::string& folder, const char* program = KZ_DICOM_DECODER_PROGRAM) {
    if (folder.empty()) return "";
    return folder + (folder.back() == '/' ? "" : "/") + program;
}

// The child ended: its group stopped whole, its temporary folder removed.
void end_child(Child& c) { c.reset(); }

// A temporary folder of the child's own, in TMPDIR (or /tmp where TMPDIR takes none): what its libraries write
// there is removed with it. None once the program is stopping.
bool make_temp(std::string* dir, std::string* why) {
    Folders& f = folders();
    const std::lock_guard<std::mutex> lk(f.lock);
    if (f.stopped) {
        *why = "the decoding program is not started: the program is stopping";
        return false;
    }
    if (!f.swept) remove_dead_folders_locked();
    const std::vector<std::string> places = temp_places();
    int error = 0;
    for (const std::string& place : places) {
        if (kz::make_owned_folder(place, kTempPrefix, *dir)) {
            f.made.push_back(*dir);
            return true;
        }
        if (!error) error = errno;
    }
    *why = "the decoding program gets no temporary folder in " + places[0] + ": " + std::strerror(error);
    return false;
}

bool spawn(const std::string& program, int threads, Child* c, std::string* why) {
    auto p = std::make_unique<Running>();
    if (!make_temp(&p->temp, why)) return false;
    p->channel_to_stdio(true);
    // the codecs' own complaints are not the reader's output: the answer says what failed
    p->quiet_stderr(true);
    std::string error;
    std::vector<std::string> args{program, "--temp-folder=" + p->temp};
    if (threads > 0) args.push_back("--codec-threads=" + std::to_string(threads));
    if (!p->start(args, "", false, &error)) {
        *why = "the decoding program cannot be started: " + error;
        return false;
    }
    *c = std::move(p);
    return true;
}

using Clock = std::chrono::steady_clock;

bool send_all(int fd, const void* p, size_t n) {
    auto* b = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t r = ::send(fd, b, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// 0 read; 1 the child ended or broke the channel; 2 the deadline passed.
int recv_all(int fd, void* p, size_t n, Clock::time_point deadline) {
    auto* b = static_cast<char*>(p);
    while (n > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 2;
        pollfd pfd {fd, POLLIN, 0};
        const int pr = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (pr < 0 && errno == EINTR) continue;
        if (pr < 0) return 1;
        if (pr == 0) continue;
        const ssize_t r = ::recv(fd, b, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return 1;
        b += r;
        n -= static_cast<size_t>(r);
    }
    return 0;
}

// How a child that stopped answering ended, in the words of the process layer ("ended with exit code 3",
// "crashed (segmentation fault, signal 11)"); it is ended and reaped.
std::string child_end(Child& c) {
    for (int k = 0; k < 50 && !c->has_ended(); ++k) ::usleep(2000);
    std::string how = "the decoding program (GDCM) stopped answering";
    if (c->has_ended()) {
        // what it left in its group goes before it is reaped (its group's id is kept until then)
        c->signal(SIGKILL);
        c->running();  // reaps it
        how = "the decoding program (GDCM) " + c->end_text();
    }
    end_child(c);
    return how;
}

enum class Outcome { Answered, Broken };

// One request on one child, its answer's samples bounded by max_bytes. Answered: *result is 1 or -1 (with *why);
// Broken: the child is ended, *why says how.
Outcome ask(Child& c, const std::string& req, uint64_t max_bytes, kzdicom::Decoded* out, int* result,
            std::string* why) {
    if (!send_all(c->channel(), req.data(), req.size())) {
        *why = child_end(c);
        return Outcome::Broken;
    }
    int seconds = kAnswerSeconds;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        seconds = g_answer_seconds;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    auto broken = [&](int r) {
        if (r == 2) {
            end_child(c);
            *why = "the decoding program (GDCM) did not decode the file within " + std::to_string(seconds) + " s";
        } else {
            *why = child_end(c);
        }
        return Outcome::Broken;
    };
    auto protocol = [&]() {
        end_child(c);
        *why = "the decoding program (GDCM) gave an answer that is not one";
        return Outcome::Broken;
    };
    char magic[4];
    int32_t status = 0;
    uint32_t tlen = 0;
    if (int r = recv_all(c->channel(), magic, 4, deadline)) return broken(r);
    if (std::memcmp(magic, "KZDA", 4) != 0) return protocol();
    if (int r = recv_all(c->channel(), &status, 4, deadline)) return broken(r);
    if (int r = recv_all(c->channel(), &tlen, 4, deadline)) return broken(r);
    if (tlen > 4096) return protocol();
    std::string text(tlen, '\0');
    if (int r = recv_all(c->channel(), text.data(), tlen, deadline)) return broken(r);
    if (status != 1) {
        *result = -1;
        *why = "GDCM refuses the pixel data: " + text;
        return Outcome::Answered;
    }
    out->notes = text;
    int32_t head[8];
    uint32_t plen = 0;
    uint64_t nbytes = 0;
    if (int r = recv_all(c->channel(), head, sizeof head, deadline)) return broken(r);
    if (int r = recv_all(c->channel(), &plen, 4, deadline)) return broken(r);
    if (plen > 64) return protocol();
    out->photometric.assign(plen, '\0');
    if (int r = recv_all(c->channel(), out->photometric.data(), plen, deadline)) return broken(r);
    if (int r = recv_all(c->channel(), &nbytes, 8, deadline)) return broken(r);
    if (nbytes > max_bytes) return protocol();
    out->columns = head[0];
    out->rows = head[1];
    out->frames = head[2];
    out->bits_allocated = head[3];
    out->bits_stored = head[4];
    out->high_bit = head[5];
    out->pixel_representation = head[6];
    out->samples_per_pixel = head[7];
    out->samples.resize(static_cast<size_t>((nbytes + 1) / 2));
    out->bytes = nbytes;
    if (int r = recv_all(c->channel(), out->samples.data(), static_cast<size_t>(nbytes), deadline)) return broken(r);
    *result = 1;
    return Outcome::Answered;
}

}  // namespace

void KZdicom_set_decoder_program(const char* path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_program = path ? path : "";
    // children of another program are not asked again
    for (std::vector<Child>* idle : {&g_idle, &g_idle_j2k}) {
        for (Child& c : *idle) end_child(c);
        idle->clear();
    }
}

int KZdicom_remove_dead_temp_folders() {
    Folders& f = folders();
    const std::lock_guard<std::mutex> lk(f.lock);
    return remove_dead_folders_locked();
}

void KZdicom_set_decoder_seconds(int seconds) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answer_seconds = seconds > 0 ? seconds : kAnswerSeconds;
}

void KZdicom_set_decoder_threads(int threads) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_codec_threads = std::max(0, threads);
}

std::string KZdicom_decoder_program() {
    std::string set;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        set = g_program;
    }
    if (!set.empty()) {
        struct stat st {};
        if (::stat(set.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) set = in_folder(set);
        return executable(set) ? set : "";
    }
    const std::string beside = in_folder(running_folder());
    if (executable(beside)) return beside;
    char bin[KZ_PATH_LEN] = "";
    KZfutil_get_binname(KZ_DICOM_DECODER_PROGRAM, bin);
    if (bin[0] && executable(bin)) return bin;
#ifdef KZ_BUILD_TOOLS_DIR
    // a program run from the build tree: the build's own
    const std::string built = in_folder(KZ_BUILD_TOOLS_DIR);
    if (executable(built)) return built;
#endif
    return "";
}

namespace {

// The request on a kept child of the program, or on a fresh one: kept children that have ended are put aside one
// by one; a fresh child is asked once. 1 or -1 with *why.
int request(std::vector<Child>& idle, const std::string& program, const std::string& req, uint64_t max_bytes,
            kzdicom::Decoded* out, std::string* why) {
    for (;;) {
        Child c;
        bool reused = false;
        int threads = 0;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            threads = g_codec_threads;
            if (!idle.empty()) {
                c = std::move(idle.back());
                idle.pop_back();
                reused = true;
            }
        }
        if (!reused && !spawn(program, threads, &c, why)) return -1;
        int result = -1;
        if (ask(c, req, max_bytes, out, &result, why) == Outcome::Answered) {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (idle.size() < kMaxIdle)
                idle.push_back(std::move(c));
            else
                end_child(c);
            return result;
        }
        if (!reused) return -1;
    }
}

void put_u32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

int kzdicom::decode_in_child(const std::string& path, uint64_t max_bytes, Decoded* out, std::string* why) {
    const std::string program = KZdicom_decoder_program();
    if (program.empty()) {
        *why = std::string("the decoding program ") + KZ_DICOM_DECODER_PROGRAM +
               " (GDCM) is not installed beside the program";
        return -1;
    }
    std::string req = "KZDQ";
    put_u32(req, static_cast<uint32_t>(path.size()));
    req += path;
    req.append(reinterpret_cast<const char*>(&max_bytes), 8);
    return request(g_idle, program, req, max_bytes, out, why);
}

std::string KZdicom_j2k_program() {
    const std::string gdcm = KZdicom_decoder_program();
    const size_t slash = gdcm.rfind('/');
    if (slash == std::string::npos) return "";
    const std::string beside = in_folder(gdcm.substr(0, slash), KZ_DICOM_J2K_PROGRAM);
    return executable(beside) ? beside : "";
}

int kzdicom::decode_j2k_in_child(const uint8_t* coded, size_t length, const KdicomImage& im, uint64_t max_bytes,
                                 Decoded* out) {
    if (length == 0 || length > (1u << 30)) return 0;
    const std::string program = KZdicom_j2k_program();
    if (program.empty()) return 0;
    std::string req = "KZJQ";
    put_u32(req, static_cast<uint32_t>(length));
    for (const int32_t v : {im.columns, im.rows, im.bits_allocated, im.bits_stored, im.high_bit, im.pixel_representation})
        put_u32(req, static_cast<uint32_t>(v));
    req.append(reinterpret_cast<const char*>(&max_bytes), 8);
    req.append(reinterpret_cast<const char*>(coded), length);
    std::string why;
    return request(g_idle_j2k, program, req, max_bytes, out, &why) == 1 ? 1 : 0;
}
