// The batch server: the listening sockets, one thread per client connection, the schedule and the stock kept as
// one state file per entry in the spool, and the runner thread that starts, follows and stops the runs (on this
// machine, or as Slurm jobs).
#include "batch_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "batch_spawn.h"

namespace kz::batch {

namespace fs = std::filesystem;

namespace {

constexpr int kTextMax = 4096;  // a text frame or a reply line is shorter than this
const char kCommandPrefix[] = "##$$SVCOMM_";
const char kEndMarker[] = "##$$SVCOMM_SEND";
// The input files of an entry, in the order ADDSCHE brings them.
const char* const kInputs[] = {"EXEC.BINP", "EXEC.RST1", "EXEC.SOL", "EXEC.SHL"};

using Clock = std::chrono::steady_clock;

std::string self_exe() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

std::string read_text(const std::string& path, size_t max = 1 << 20) {
    std::ifstream f(path, std::ios::binary);
    std::string s(max, '\0');
    f.read(s.data(), static_cast<std::streamsize>(max));
    s.resize(static_cast<size_t>(f.gcount()));
    return s;
}

// Writes the file whole: beside it first, flushed to disk, then renamed over it.
bool write_whole(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == text.size() && fsync(fd) == 0;
    close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::string now_text() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

// A label as the log shows it: printable bytes, at most 200.
std::string shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 200)) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    if (s.size() > 200) out += "...";
    return out;
}

class Log {
public:
    bool open(const std::string& path) {
        f_ = std::fopen(path.c_str(), "a");
        return f_ != nullptr;
    }
    ~Log() {
        if (f_) std::fclose(f_);
    }
    void line(const std::string& text) {
        std::lock_guard<std::mutex> g(mu_);
        const std::string l = now_text() + " " + text + "\n";
        if (f_) {
            std::fputs(l.c_str(), f_);
            std::fflush(f_);
        }
        std::fputs(l.c_str(), stderr);
    }

private:
    std::mutex mu_;
    std::FILE* f_ = nullptr;
};

// Bytes under a folder.
int64_t usage(const std::string& dir) {
    int64_t total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2)) total += static_cast<int64_t>(it->file_size(e2));
    }
    return total;
}

// Kills every process whose current folder lies inside dir (what runs cut off by a killed server left behind).
int kill_inside(const std::string& dir) {
    int killed = 0;
    DIR* d = opendir("/proc");
    if (!d) return 0;
    const std::string prefix = dir + "/";
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 1 || pid == getpid()) continue;
        char buf[4096];
        const ssize_t n = readlink(("/proc/" + std::string(e->d_name) + "/cwd").c_str(), buf, sizeof buf - 1);
        if (n <= 0) continue;
        if (std::string(buf, static_cast<size_t>(n)).rfind(prefix, 0) == 0 && kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++killed;
    }
    closedir(d);
    return killed;
}

// Runs a command (no shell) and gives its output; false when it does not start, fails or takes over timeout_s.
bool run_command(const std::vector<std::string>& argv, const std::string& scratch, int timeout_s, std::string* out) {
    std::string err;
    const std::string out_path = scratch + "/cmd." + std::to_string(getpid()) + "." +
                                 std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) + ".out";
    unlink(out_path.c_str());
    const pid_t pid = spawn(argv, scratch, out_path, true, &err);
    if (pid < 0) {
        *out = err;
        return false;
    }
    int st = 0;
    const auto until = Clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            st = -1;
            break;
        }
        if (Clock::now() > until) {
            kill(-pid, SIGKILL);
            waitpid(pid, &st, 0);
            st = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *out = read_text(out_path, 1 << 16);
    unlink(out_path.c_str());
    return st == 0;
}

// ---- runners ----

struct RunEnd {
    bool ended = false;
    int code = -1, kind = 0;
    std::string why;
};

class Runner {
public:
    virtual ~Runner() = default;
    // Starts the run of e in run_dir; fills e.group or e.job.
    virtual bool start(Entry& e, const std::string& run_dir, std::string* why) = 0;
    virtual RunEnd poll(Entry& e, const std::string& run_dir) = 0;
    virtual void stop(Entry& e) = 0;
    // The server stops: what must end with it ends.
    virtual void shutdown(std::vector<Entry*> running) = 0;
    // After a restart: true when a run found in the state files goes on (Slurm), false when it must run again.
    virtual bool survives_restart() const = 0;
};

class LocalRunner : public Runner {
public:
    LocalRunner(std::string exe, std::string programs, std::string entries)
        : exe_(std::move(exe)), programs_(std::move(programs)), entries_(std::move(entries)) {}
    bool start(Entry& e, const std::string& run_dir, std::string* why) override {
        const pid_t pid = spawn({exe_, "--run-entry", run_dir, programs_}, run_dir, run_dir + "/run.out", true, why);
        if (pid < 0) return false;
        e.group = pid;
        return true;
    }
    RunEnd poll(Entry& e, const std::string& run_dir) override {
        RunEnd r;
        int st = 0;
        const pid_t p = waitpid(e.group, &st, WNOHANG);
        if (p == 0) {
            auto it = stop_at_.find(e.id);
            if (it != stop_at_.end() && Clock::now() > it->second) kill(-e.group, SIGKILL);
            return r;
        }
        stop_at_.erase(e.id);
        kill(-e.group, SIGKILL);  // whatever of the group is left
        r.ended = true;
        if (!read_exit(run_dir, &r.code, &r.kind)) {
            r.code = -1;
            r.kind = 0;
            r.why = p < 0 ? "the run was lost"
                          : WIFSIGNALED(st) ? "the run was killed by signal " + std::to_string(WTERMSIG(st))
                                            : "the run ended without telling its end";
        }
        return r;
    }
    void stop(Entry& e) override {
        if (e.group > 0) kill(-e.group, SIGTERM);
        stop_at_[e.id] = Clock::now() + std::chrono::seconds(5);
    }
    void shutdown(std::vector<Entry*> running) override {
        for (Entry* e : running)
            if (e->group > 0) kill(-e->group, SIGTERM);
        const auto until = Clock::now() + std::chrono::seconds(3);
        for (Entry* e : running) {
            int st;
            while (waitpid(e->group, &st, WNOHANG) == 0 && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            kill(-e->group, SIGKILL);
            waitpid(e->group, &st, 0);
        }
        kill_inside(entries_);
    }
    bool survives_restart() const override { return false; }

private:
    std::string exe_, programs_, entries_;
    std::map<int, Clock::time_point> stop_at_;
};

// Single-quoted for the job script's shell.
std::string sh_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class SlurmRunner : public Runner {
public:
    SlurmRunner(std::string exe, std::string programs, const Settings& s, std::string scratch)
        : exe_(std::move(exe)), programs_(std::move(programs)), bin_(s.slurm_bin), partition_(s.partition),
          scratch_(std::move(scratch)) {}
    bool start(Entry& e, const std::string& run_dir, std::string* why) override {
        const std::string script = run_dir + "/job.sh";
        if (!write_whole(script, "#!/bin/sh\nexec " + sh_quote(exe_) + " --run-entry " + sh_quote(run_dir) + " " +
                                     sh_quote(programs_) + "\n") ||
            chmod(script.c_str(), 0755) != 0) {
            *why = "the job script could not be written";
            return false;
        }
        std::string out;
        if (!run_command({bin_ + "/sbatch", "--parsable", "--partition=" + partition_,
                          "--job-name=kzbatch-" + std::to_string(e.id), "--chdir=" + run_dir,
                          "--output=" + run_dir + "/slurm.out", "--no-requeue", script},
                         scratch_, 60, &out)) {
            *why = "sbatch failed: " + shown(out);
            return false;
        }
        std::string id = out.substr(0, out.find_first_of(";\r\n"));
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
            *why = "sbatch gave no job id: " + shown(out);
            return false;
        }
        e.job = id;
        next_ = Clock::now();  // the next look at the jobs must know this one
        return true;
    }
    RunEnd poll(Entry& e, const std::string& run_dir) override {
        RunEnd r;
        if (!refresh()) return r;  // the controller did not answer: asked again later
        const auto it = states_.find(e.job);
        const std::string state = it == states_.end() ? std::string() : it->second;
        static const std::set<std::string> live = {"PENDING", "RUNNING", "CONFIGURING", "COMPLETING", "SUSPENDED",
                                                   "REQUEUED", "RESIZING", "SIGNALING", "STAGE_OUT"};
        if (live.count(state)) return r;
        r.ended = true;
        // only the run's own end counts, and only from a job that Slurm saw complete or has forgotten since (a
        // server that was down longer than the controller keeps ended jobs); failed, cancelled, timed out or a
        // node lost is a failure whatever the run wrote
        if ((state == "COMPLETED" || state.empty()) && read_exit(run_dir, &r.code, &r.kind)) return r;
        r.code = -1;
        r.kind = 0;
        r.why = state.empty() ? "the Slurm job " + e.job + " was lost (the controller no longer knows it)"
                              : "the Slurm job " + e.job + " ended " + state;
        return r;
    }
    void stop(Entry& e) override {
        std::string out;
        if (!e.job.empty()) run_command({bin_ + "/scancel", e.job}, scratch_, 30, &out);
    }
    void shutdown(std::vector<Entry*>) override {}  // the jobs run on; the server follows them when it is back
    bool survives_restart() const override { return true; }

private:
    // The states of all jobs the controller knows, asked at most once a second.
    bool refresh() {
        if (Clock::now() < next_) return fresh_;
        next_ = Clock::now() + std::chrono::seconds(1);
        std::string out;
        fresh_ = run_command({bin_ + "/scontrol", "-o", "show", "job"}, scratch_, 30, &out);
        if (!fresh_) return false;
        states_.clear();
        std::istringstream is(out);
        std::string line;
        while (std::getline(is, line)) {
            const size_t id = line.find("JobId="), st = line.find(" JobState=");
            if (id != 0 || st == std::string::npos) continue;
            states_[line.substr(6, line.find(' ') - 6)] = line.substr(st + 10, line.find(' ', st + 10) - st - 10);
        }
        return true;
    }
    std::string exe_, programs_, bin_, partition_, scratch_;
    std::map<std::string, std::string> states_;
    Clock::time_point next_{};
    bool fresh_ = false;
};

// ---- the server ----

class Server {
public:
    Server(const Settings& s, const std::atomic<bool>* stop) : s_(s), stop_(stop) {}
    int run();

private:
    // the store (callers hold mu_)
    std::string entry_dir(int id) const { return entries_ + "/" + std::to_string(id); }
    std::string run_dir(const Entry& e) const { return entry_dir(e.id) + "/run-" + std::to_string(e.attempt); }
    bool save(const Entry& e) { return write_whole(entry_dir(e.id) + "/entry.state", format_entry(e)); }
    bool load(std::string* why);
    void remove_entry(int id);
    void finish(Entry& e, int code, int kind, const std::string& why);
    int running_count() const;

    void runner_loop();
    void serve_client(int fd, std::string peer);

    Settings s_;
    const std::atomic<bool>* stop_;
    std::string entries_, incoming_, trash_, scratch_, programs_;
    Log log_;
    std::unique_ptr<Runner> runner_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::map<int, Entry> entries_map_;
    std::set<int> delivering_;
    int next_id_ = 1;
    int upload_seq_ = 0;
    std::atomic<int> clients_{0};
    std::mutex fds_mu_;
    std::set<int> client_fds_;

    friend class Conn;
};

bool Server::load(std::string* why) {
    std::error_code ec;
    for (auto& d : fs::directory_iterator(entries_, ec)) {
        const std::string name = d.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        Entry e;
        if (!parse_entry(read_text(d.path().string() + "/entry.state", 1 << 16), &e) || std::to_string(e.id) != name) {
            log_.line("entry folder " + name + ": no readable state; left alone");
            continue;
        }
        entries_map_[e.id] = e;
        next_id_ = std::max(next_id_, e.id + 1);
    }
    if (ec) {
        *why = "the spool's entries folder does not read: " + ec.message();
        return false;
    }
    int stored = 0;
    std::istringstream(read_text(s_.spool + "/next_id", 64)) >> stored;
    next_id_ = std::max(next_id_, stored);
    if (!runner_->survives_restart()) {
        const int killed = kill_inside(entries_);
        if (killed) log_.line("stopped " + std::to_string(killed) + " program(s) left running by an earlier server");
    }
    for (auto& [id, e] : entries_map_) {
        if (e.state != State::Running && e.state != State::Stopping) continue;
        if (runner_->survives_restart()) continue;
        int code = 0, kind = 0;
        if (read_exit(run_dir(e), &code, &kind)) {
            if (e.state == State::Stopping) finish(e, -100, 0, "stopped at the client's request");
            else finish(e, code, kind, {});
        } else if (e.state == State::Stopping) {
            finish(e, -100, 0, "stopped at the client's request");
        } else {
            log_.line("entry " + std::to_string(id) + ": its run was cut off by the server's end; it runs again");
            e.state = State::Scheduled;
            e.group = 0;
            save(e);
        }
    }
    return true;
}

void Server::remove_entry(int id) {
    const std::string to = trash_ + "/" + std::to_string(id) + "-" + std::to_string(++upload_seq_);
    if (std::rename(entry_dir(id).c_str(), to.c_str()) == 0) {
        std::error_code ec;
        fs::remove_all(to, ec);
    }
    entries_map_.erase(id);
}

void Server::finish(Entry& e, int code, int kind, const std::string& why) {
    if (code >= 0 && kind == 0) code = -1;  // no result is never a success
    e.state = State::Analysed;
    e.code = code;
    e.kind = kind;
    e.group = 0;
    e.reason = why;
    const std::string dir = run_dir(e);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!why.empty()) std::ofstream(dir + "/EXEC.LOG", std::ios::app) << "batch server: " << why << "\n";
    if (!save(e)) log_.line("entry " + std::to_string(e.id) + ": its state could not be written");
    log_.line("entry " + std::to_string(e.id) + " analysed: code " + std::to_string(code) + " kind " +
              std::to_string(kind) + (why.empty() ? "" : " (" + why + ")"));
}

int Server::running_count() const {
    int n = 0;
    for (const auto& [id, e] : entries_map_) n += e.state == State::Running || e.state == State::Stopping;
    return n;
}

void Server::runner_loop() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!stop_->load()) {
        for (auto& [id, e] : entries_map_) {
            if (e.state != State::Running && e.state != State::Stopping) continue;
            RunEnd r = runner_->poll(e, run_dir(e));
            if (!r.ended) continue;
            if (e.state == State::Stopping)
                finish(e, -100, 0, "stopped at the client's request");
            else
                finish(e, r.code, r.kind, r.why);
        }
        for (auto& [id, e] : entries_map_) {
            if (running_count() >= (s_.runner == "local" ? s_.jobs : 1 << 20)) break;
            if (e.state != State::Scheduled) continue;
            ++e.attempt;
            const std::string dir = run_dir(e);
            std::error_code ec;
            fs::remove_all(dir, ec);
            fs::create_directories(dir, ec);
            std::string why;
            bool ok = !ec;
            for (int i = 0; ok && i < 4; ++i) {
                const std::string from = entry_dir(id) + "/input/" + kInputs[i];
                if (!exists(from)) continue;
                if (link(from.c_str(), (dir + "/" + kInputs[i]).c_str()) != 0) ok = false;
            }
            if (!ok) why = "the run folder could not be made";
            if (ok && !save(e)) {
                ok = false;
                why = "the entry's state could not be written";
            }
            if (ok && !runner_->start(e, dir, &why)) ok = false;
            if (!ok) {
                finish(e, -1, 0, "the run did not start: " + why);
                continue;
            }
            e.state = State::Running;
            if (!save(e)) {
                runner_->stop(e);
                log_.line("entry " + std::to_string(id) + ": its state could not be written; stopped");
                e.state = State::Stopping;
                continue;
            }
            log_.line("entry " + std::to_string(id) + " started (run " + std::to_string(e.attempt) +
                      (e.job.empty() ? "" : ", Slurm job " + e.job) + ")");
        }
        wake_.wait_for(lock, std::chrono::milliseconds(100));
    }
    std::vector<Entry*> running;
    for (auto& [id, e] : entries_map_)
        if (e.state == State::Running || e.state == State::Stopping) running.push_back(&e);
    runner_->shutdown(running);
}

// One client connection.
class Conn {
public:
    Conn(Server& srv, int fd, std::string peer, std::string who)
        : srv_(srv), fd_(fd), peer_(std::move(peer)), who_(std::move(who)) {}
    void run();

private:
    // Exactly n bytes, each arriving within timeout_s of the last; false on silence, close or error.
    bool recv_exact(void* buf, size_t n, int timeout_s);
    bool send_all(const void* buf, size_t n);
    bool send_message(const std::string& body);
    bool send_list(const std::vector<std::string>& lines);
    // A text frame: false when it does not arrive or its length is out of bounds (then why says so).
    bool recv_text(std::string* text, int timeout_s, std::string* why);
    // One command; false when the connection ends.
    bool command(const std::string& text);
    bool addsche(int restart);
    bool getstk(int id);
    void delproj(int id);
    void delsche();
    std::vector<std::string> infsche();
    std::vector<std::string> infstk();
    std::vector<std::string> nowsche();
    void log(const std::string& text) { srv_.log_.line(who_ + ": " + text); }
    bool drain(int64_t n);

    Server& srv_;
    int fd_;
    std::string peer_;     // the client's address: its entries are those queued from it
    std::string who_;      // address and port, for the log
    std::string pending_;  // a command that arrived where a file frame was due
};

bool Conn::recv_exact(void* buf, size_t n, int timeout_s) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        pollfd pfd{fd_, POLLIN, 0};
        const int r = poll(&pfd, 1, timeout_s * 1000);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || srv_.stop_->load()) return false;
        const ssize_t got = recv(fd_, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool Conn::send_all(const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        pollfd pfd{fd_, POLLOUT, 0};
        const int r = poll(&pfd, 1, srv_.s_.stall_seconds * 1000);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t sent = send(fd_, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

bool Conn::send_message(const std::string& body) {
    unsigned char len[8];
    uint64_t v = body.size();
    for (int i = 0; i < 8; ++i) len[i] = static_cast<unsigned char>(v >> (8 * i));
    return send_all(len, 8) && send_all(body.data(), body.size());
}

bool Conn::send_list(const std::vector<std::string>& lines) {
    std::string wire;
    for (const auto& l : lines) {
        std::string body = l.substr(0, kTextMax - 1);
        uint64_t v = body.size();
        for (int i = 0; i < 8; ++i) wire += static_cast<char>(v >> (8 * i));
        wire += body;
    }
    const std::string end = kEndMarker;
    for (int i = 0; i < 8; ++i) wire += static_cast<char>(static_cast<uint64_t>(end.size()) >> (8 * i));
    wire += end;
    return send_all(wire.data(), wire.size());
}

bool Conn::recv_text(std::string* text, int timeout_s, std::string* why) {
    unsigned char len[4];
    if (!recv_exact(len, 4, timeout_s)) return false;
    const int32_t n = static_cast<int32_t>(len[0] | len[1] << 8 | len[2] << 16 | static_cast<uint32_t>(len[3]) << 24);
    if (n <= 0 || n >= kTextMax) {
        *why = "a text frame of length " + std::to_string(n) + " (outside 1 to 4095)";
        return false;
    }
    text->assign(static_cast<size_t>(n), '\0');
    return recv_exact(text->data(), static_cast<size_t>(n), srv_.s_.stall_seconds);
}

bool Conn::drain(int64_t n) {
    char buf[65536];
    while (n > 0) {
        const size_t step = static_cast<size_t>(std::min<int64_t>(n, sizeof buf));
        if (!recv_exact(buf, step, srv_.s_.stall_seconds)) return false;
        n -= static_cast<int64_t>(step);
    }
    return true;
}

// A decimal entry number after a fixed prefix: digits only, at most nine.
bool number_after(const std::string& text, const std::string& prefix, int* out) {
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string digits = text.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::stoi(digits);
    return true;
}

void Conn::run() {
    log("connected");
    std::string text, why;
    for (;;) {
        if (!pending_.empty()) {
            text.swap(pending_);
            pending_.clear();
        } else if (!recv_text(&text, srv_.s_.idle_seconds, &why)) {
            log(why.empty() ? "gone" : "closed: " + why);
            break;
        }
        if (!command(text)) break;
    }
}

bool Conn::command(const std::string& text) {
    int n = 0;
    if (text == "##$$SVCOMM_END") {
        log("END");
        return false;
    }
    if (text == "##$$SVCOMM_INFSCHE") return send_list(infsche());
    if (text == "##$$SVCOMM_INFSTK") return send_list(infstk());
    if (text == "##$$SVCOMM_NOWSCHE") return send_list(nowsche());
    if (text == "##$$SVCOMM_DELSCHE") {
        delsche();
        return true;
    }
    if (number_after(text, "##$$SVCOMM_DELPROJ ", &n)) {
        delproj(n);
        return true;
    }
    if (number_after(text, "##$$SVCOMM_GETSTK  ", &n)) return getstk(n);
    if (text.size() == 20 && text.compare(0, 19, "##$$SVCOMM_ADDSCHE ") == 0 && text[19] >= '1' && text[19] <= '3')
        return addsche(text[19] - '0');
    log("closed: an unknown command (" + shown(text) + ")");
    return false;
}

std::vector<std::string> Conn::infsche() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(srv_.mu_);
    for (const auto& [id, e] : srv_.entries_map_) {
        if (e.state != State::Scheduled && e.state != State::Running && e.state != State::Stopping) continue;
        out.push_back("##KZ_SOLV " + e.host + " " + std::to_string(id));
        // another client's project shows as a place in the schedule only, never by its path
        out.push_back(e.host == peer_ ? e.label
                                      : std::string("another client's project (") +
                                            (e.state == State::Scheduled ? "waiting" : "running") + ")");
    }
    return out;
}

std::vector<std::string> Conn::infstk() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(srv_.mu_);
    for (const auto& [id, e] : srv_.entries_map_) {
        if (e.state != State::Analysed || e.host != peer_) continue;
        out.push_back("##KZ_AFTER " + e.host + " " + std::to_string(id) + " " + std::to_string(e.code) + " " +
                      std::to_string(e.kind));
        out.push_back(e.label);
    }
    return out;
}

std::vector<std::string> Conn::nowsche() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(srv_.mu_);
    for (const auto& [id, e] : srv_.entries_map_) {
        if (e.state != State::Running || e.host != peer_) continue;
        const std::string l = last_progress_line(srv_.run_dir(e) + "/solver.out");
        if (!l.empty()) out.push_back(l);
    }
    return out;
}

void Conn::delsche() {
    std::lock_guard<std::mutex> g(srv_.mu_);
    std::vector<int> gone;
    int stopped = 0;
    for (auto& [id, e] : srv_.entries_map_) {
        if (e.host != peer_) continue;  // a client aborts its own projects only
        if (e.state == State::Scheduled) {
            gone.push_back(id);
        } else if (e.state == State::Running) {
            e.state = State::Stopping;
            srv_.save(e);
            srv_.runner_->stop(e);
            ++stopped;
        }
    }
    for (int id : gone) srv_.remove_entry(id);
    log("DELSCHE: " + std::to_string(gone.size()) + " waiting entries removed, " + std::to_string(stopped) +
        " running stopped");
    srv_.wake_.notify_all();
}

void Conn::delproj(int id) {
    std::lock_guard<std::mutex> g(srv_.mu_);
    auto it = srv_.entries_map_.find(id);
    if (it == srv_.entries_map_.end() || it->second.host != peer_) {
        log("DELPROJ " + std::to_string(id) + ": refused (no entry of this client)");
        return;
    }
    Entry& e = it->second;
    if (e.state == State::Scheduled) {
        srv_.remove_entry(id);
        log("DELPROJ " + std::to_string(id) + ": removed from the schedule");
    } else if (e.state == State::Running) {
        e.state = State::Stopping;
        srv_.save(e);
        srv_.runner_->stop(e);
        log("DELPROJ " + std::to_string(id) + ": stopping its run");
    } else {
        log("DELPROJ " + std::to_string(id) + ": not in the schedule");
    }
    srv_.wake_.notify_all();
}

bool Conn::getstk(int id) {
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> g(srv_.mu_);
        auto it = srv_.entries_map_.find(id);
        if (it == srv_.entries_map_.end() || it->second.host != peer_ || it->second.state != State::Analysed ||
            srv_.delivering_.count(id)) {
            log("GETSTK " + std::to_string(id) + ": refused (no analysed entry of this client)");
            return send_message({});  // an empty message: the client's receive fails at once
        }
        srv_.delivering_.insert(id);
        for (const auto& f : result_files(it->second.kind)) paths.push_back(srv_.run_dir(it->second) + "/" + f);
    }
    bool ok = true;
    for (size_t i = 0; ok && i < paths.size(); ++i) {
        const int fd = open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0) close(fd);
            ok = send_message({});  // a missing file goes out empty: the client tells which one failed
            if (i + 1 < paths.size()) ok = false;
            continue;
        }
        unsigned char len[8];
        const uint64_t v = static_cast<uint64_t>(st.st_size);
        for (int b = 0; b < 8; ++b) len[b] = static_cast<unsigned char>(v >> (8 * b));
        ok = send_all(len, 8);
        uint64_t left = v;
        char buf[65536];
        while (ok && left > 0) {
            const ssize_t n = read(fd, buf, static_cast<size_t>(std::min<uint64_t>(left, sizeof buf)));
            if (n <= 0) {
                ok = false;
                break;
            }
            ok = send_all(buf, static_cast<size_t>(n));
            left -= static_cast<uint64_t>(n);
        }
        close(fd);
    }
    std::lock_guard<std::mutex> g(srv_.mu_);
    srv_.delivering_.erase(id);
    auto it = srv_.entries_map_.find(id);
    if (!ok || it == srv_.entries_map_.end()) {
        log("GETSTK " + std::to_string(id) + ": broken off; the entry stays in the stock");
        return false;
    }
    it->second.state = State::Fetched;
    if (!srv_.save(it->second)) log("entry " + std::to_string(id) + ": the fetched state could not be written");
    std::error_code ec;
    for (auto& d : fs::directory_iterator(srv_.entry_dir(id), ec))
        if (d.path().filename() != "entry.state") fs::remove_all(d.path(), ec);
    log("GETSTK " + std::to_string(id) + ": results handed over");
    return true;
}

bool Conn::addsche(int restart) {
    std::string label, why;
    if (!recv_text(&label, srv_.s_.stall_seconds, &why)) {
        log("ADDSCHE " + std::to_string(restart) + ": closed before its path" + (why.empty() ? "" : ": " + why));
        return false;
    }
    std::string tmp;
    {
        std::lock_guard<std::mutex> g(srv_.mu_);
        tmp = srv_.incoming_ + "/up-" + std::to_string(++srv_.upload_seq_);
    }
    std::error_code ec;
    fs::remove_all(tmp, ec);
    fs::create_directories(tmp + "/input", ec);
    auto drop = [&] {
        std::error_code e2;
        fs::remove_all(tmp, e2);
    };
    const int nfiles = restart == 1 ? 1 : restart == 2 ? 2 : 4;
    std::string full;  // why the upload is not kept although it arrived
    if (ec) full = "the spool folder could not be written";
    int64_t used = -1;
    for (int i = 0; i < nfiles; ++i) {
        unsigned char len[4];
        if (!recv_exact(len, 4, srv_.s_.stall_seconds)) {
            drop();
            log("ADDSCHE: the connection broke or stalled before " + std::string(kInputs[i]) + "; nothing scheduled");
            return false;
        }
        const int32_t size = static_cast<int32_t>(len[0] | len[1] << 8 | len[2] << 16 |
                                                  static_cast<uint32_t>(len[3]) << 24);
        if (size <= 0 || size > srv_.s_.max_file_size) {
            drop();
            log("ADDSCHE: closed: a file frame of size " + std::to_string(size) + " (allowed 1 to " +
                std::to_string(srv_.s_.max_file_size) + "); nothing scheduled");
            return false;
        }
        if (size < kTextMax) {
            // a client whose file did not open sends no frame: what comes instead may be its next command
            std::string body(static_cast<size_t>(size), '\0');
            if (!recv_exact(body.data(), body.size(), srv_.s_.stall_seconds)) {
                drop();
                log("ADDSCHE: the connection broke or stalled inside " + std::string(kInputs[i]) + "; nothing scheduled");
                return false;
            }
            if (body.compare(0, sizeof kCommandPrefix - 1, kCommandPrefix) == 0) {
                drop();
                log("ADDSCHE: " + std::string(kInputs[i]) + " did not come; nothing scheduled");
                pending_ = body;
                return true;
            }
            if (full.empty() && srv_.s_.spool_limit > 0) {
                if (used < 0) used = usage(srv_.s_.spool);
                used += size;
                if (used > srv_.s_.spool_limit) full = "the spool is full (its limit is " + std::to_string(srv_.s_.spool_limit) + " bytes)";
            }
            if (full.empty()) {
                std::ofstream f(tmp + "/input/" + kInputs[i], std::ios::binary);
                f.write(body.data(), static_cast<std::streamsize>(body.size()));
                f.flush();
                if (!f) full = "the spool is full (no space left to write " + std::string(kInputs[i]) + ")";
            }
            continue;
        }
        if (full.empty() && srv_.s_.spool_limit > 0) {
            if (used < 0) used = usage(srv_.s_.spool);
            used += size;
            if (used > srv_.s_.spool_limit) full = "the spool is full (its limit is " + std::to_string(srv_.s_.spool_limit) + " bytes)";
        }
        if (!full.empty()) {
            if (!drain(size)) {
                drop();
                log("ADDSCHE: the connection broke or stalled inside " + std::string(kInputs[i]) + "; nothing scheduled");
                return false;
            }
            continue;
        }
        const std::string path = tmp + "/input/" + kInputs[i];
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int64_t left = size;
        char buf[65536];
        while (left > 0) {
            const size_t step = static_cast<size_t>(std::min<int64_t>(left, sizeof buf));
            if (!recv_exact(buf, step, srv_.s_.stall_seconds)) {
                if (fd >= 0) close(fd);
                drop();
                log("ADDSCHE: the connection broke or stalled inside " + std::string(kInputs[i]) + "; nothing scheduled");
                return false;
            }
            left -= static_cast<int64_t>(step);
            if (fd < 0 || !full.empty()) continue;
            size_t done = 0;
            while (done < step) {
                const ssize_t w = write(fd, buf + done, step - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    full = "the spool is full (" + std::string(std::strerror(errno)) + " writing " + kInputs[i] + ")";
                    break;
                }
                done += static_cast<size_t>(w);
            }
        }
        if (fd < 0 && full.empty()) full = "the spool folder could not be written";
        if (fd >= 0 && close(fd) != 0 && full.empty()) full = "the spool is full (writing " + std::string(kInputs[i]) + ")";
    }
    std::lock_guard<std::mutex> g(srv_.mu_);
    Entry e;
    e.id = srv_.next_id_;
    e.host = peer_;
    e.label = label;
    e.restart = restart;
    bool ok = write_whole(srv_.s_.spool + "/next_id", std::to_string(e.id + 1) + "\n");
    if (ok) srv_.next_id_ = e.id + 1;
    if (!full.empty()) {
        // what did not fit becomes an analysed entry whose log says so: the client learns it from its stock
        std::error_code e2;
        fs::remove_all(tmp + "/input", e2);
        e.state = State::Analysed;
        e.code = -5;
        e.kind = 0;
        e.reason = full;
        fs::create_directories(tmp + "/run-0", e2);
        std::ofstream(tmp + "/run-0/EXEC.LOG") << "batch server: " << full << "\n";
    }
    ok = ok && write_whole(tmp + "/entry.state", format_entry(e)) &&
         std::rename(tmp.c_str(), srv_.entry_dir(e.id).c_str()) == 0;
    if (!ok) {
        drop();
        log("ADDSCHE: the entry could not be written to the spool; nothing scheduled");
        return true;
    }
    srv_.entries_map_[e.id] = e;
    log("ADDSCHE " + std::to_string(restart) + " " + shown(label) + " -> entry " + std::to_string(e.id) +
        (full.empty() ? "" : " refused: " + full));
    srv_.wake_.notify_all();
    return true;
}

int Server::run() {
    {
        std::error_code ec;
        fs::create_directories(s_.spool, ec);
        if (ec) {
            std::fprintf(stderr, "batchserver: the spool %s cannot be made: %s\n", s_.spool.c_str(),
                         ec.message().c_str());
            return 2;
        }
    }
    s_.spool = fs::absolute(s_.spool).lexically_normal().string();
    while (s_.spool.size() > 1 && s_.spool.back() == '/') s_.spool.pop_back();
    entries_ = s_.spool + "/entries";
    incoming_ = s_.spool + "/incoming";
    trash_ = s_.spool + "/trash";
    scratch_ = s_.spool + "/scratch";
    std::error_code ec;
    fs::remove_all(incoming_, ec);  // half-written uploads of an earlier server
    fs::remove_all(trash_, ec);
    for (const auto& d : {entries_, incoming_, trash_, scratch_}) fs::create_directories(d, ec);
    if (!log_.open(s_.log.empty() ? s_.spool + "/server.log" : s_.log)) {
        std::fprintf(stderr, "batchserver: the log does not open\n");
        return 2;
    }
    const int lock = open((s_.spool + "/server.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        log_.line("another server uses the spool " + s_.spool + "; ending");
        return 2;
    }
    const std::string exe = self_exe();
    programs_ = s_.programs.empty() ? fs::path(exe).parent_path().string() : s_.programs;
    if (s_.runner == "slurm")
        runner_ = std::make_unique<SlurmRunner>(exe, programs_, s_, scratch_);
    else
        runner_ = std::make_unique<LocalRunner>(exe, programs_, entries_);
    std::string why;
    {
        std::lock_guard<std::mutex> g(mu_);
        if (!load(&why)) {
            log_.line(why);
            return 2;
        }
    }

    std::vector<int> listeners;
    int port = s_.port;
    for (const auto& addr : s_.listen) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0) {
            log_.line("cannot listen on " + addr + ":" + std::to_string(port) + ": " + std::strerror(errno));
            for (int l : listeners) close(l);
            if (fd >= 0) close(fd);
            return 2;
        }
        socklen_t len = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        listeners.push_back(fd);
    }
    std::string where;
    for (const auto& a : s_.listen) where += (where.empty() ? "" : ", ") + a + ":" + std::to_string(port);
    std::string allow;
    for (const auto& a : s_.allow) allow += (allow.empty() ? "" : ", ") + a;
    log_.line("listening on " + where + " (clients allowed: " + allow + "; runner " + s_.runner + ", spool " +
              s_.spool + ")");
    if (!s_.ready_file.empty() && !write_whole(s_.ready_file, std::to_string(port) + "\n"))
        log_.line("the ready file " + s_.ready_file + " could not be written");

    std::thread runner([this] { runner_loop(); });
    while (!stop_->load()) {
        std::vector<pollfd> pfds;
        for (int l : listeners) pfds.push_back({l, POLLIN, 0});
        const int r = poll(pfds.data(), pfds.size(), 200);
        if (r <= 0) continue;
        for (const auto& p : pfds) {
            if (!(p.revents & POLLIN)) continue;
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int fd = accept4(p.fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
            if (fd < 0) continue;
            char host[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
            const std::string who = std::string(host) + ":" + std::to_string(ntohs(peer.sin_port));
            if (!allowed(s_.allow, host)) {
                log_.line(who + ": refused (not on the allow list)");
                close(fd);
                continue;
            }
            if (clients_.load() >= s_.max_clients) {
                log_.line(who + ": refused (" + std::to_string(s_.max_clients) + " clients connected)");
                close(fd);
                continue;
            }
            ++clients_;
            {
                std::lock_guard<std::mutex> g(fds_mu_);
                client_fds_.insert(fd);
            }
            std::thread([this, fd, h = std::string(host), who] {
                Conn c(*this, fd, h, who);
                c.run();
                {
                    std::lock_guard<std::mutex> g(fds_mu_);
                    client_fds_.erase(fd);
                }
                close(fd);
                --clients_;
            }).detach();
        }
    }
    for (int l : listeners) close(l);
    {
        std::lock_guard<std::mutex> g(fds_mu_);
        for (int fd : client_fds_) shutdown(fd, SHUT_RDWR);
    }
    for (int i = 0; i < 500 && clients_.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    wake_.notify_all();
    runner.join();
    log_.line("stopped");
    return 0;
}

}  // namespace

int serve(const Settings& s, const std::atomic<bool>* stop) {
    Server srv(s, stop);
    return srv.run();
}

}  // namespace kz::batch
