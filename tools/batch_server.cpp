// The batch server: the listening sockets, one thread per client connection (batch_conn.cpp), the schedule and the
// stock kept as one state file per entry in the spool, and the runner thread that starts, follows and stops the
// runs through the runner (batch_runner_local.cpp, batch_runner_slurm.cpp).
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "batch_conn.h"
#include "batch_server_state.h"
#include "misc/KZcount.h"

namespace kz::batch {

namespace fs = std::filesystem;

bool Server::load(std::string* why) {
    std::error_code ec;
    std::vector<fs::path> orphans;
    for (auto& d : fs::directory_iterator(entries_, ec)) {
        const std::string name = d.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        Entry e;
        const std::string state = d.path().string() + "/entry.state";
        if (!exists(state)) {
            orphans.push_back(d.path());
            next_id_ = std::max(next_id_, std::stoi(name.substr(0, 9)) + 1);
            continue;
        }
        if (!parse_entry(read_text(state, 1 << 16), &e) || std::to_string(e.id) != name) {
            log_.line("entry folder " + name + ": its state does not read; left alone (remove " + d.path().string() +
                      " by hand once it is not wanted)");
            continue;
        }
        entries_map_[e.id] = e;
        next_id_ = std::max(next_id_, e.id + 1);
    }
    if (ec) {
        *why = "the spool's entries folder does not read: " + ec.message();
        return false;
    }
    for (const auto& dir : orphans) {
        // without a state file no entry owns it (one whose state could not be written lived with an earlier server
        // only, or its folder was being made): it is never run or handed out, and what it holds would keep the
        // spool full; one that is a symbolic link is the link alone, and what it names stays where it is
        std::error_code lk;
        const int64_t bytes = fs::is_symlink(dir, lk) ? 0 : usage(dir.string());
        std::error_code rm;
        fs::remove_all(dir, rm);
        log_.line("entry folder " + dir.filename().string() + ": no state file, so no entry owns it; " +
                  (rm ? "it could not be removed (" + rm.message() + "): remove " + dir.string() + " by hand"
                      : "removed (" + std::to_string(bytes) + " bytes)"));
    }
    int stored = 0;
    std::istringstream(read_text(s_.spool + "/next_id", 64)) >> stored;
    next_id_ = std::max(next_id_, stored);
    for (auto& [id, e] : entries_map_) {
        if (e.state != State::Running && e.state != State::Stopping) continue;
        // followed on; a submission cut off before its job's id was heard is looked for by its mark first
        if (runner_->survives_restart() && (!e.job.empty() || e.group != 0 || !e.mark.empty())) continue;
        if (runner_->survives_restart()) {
            // stopped while its job was being submitted, before it had one: it never ran
            if (e.state == State::Stopping) {
                finish_stopped(e, RunEnd{});
            } else {
                e.state = State::Scheduled;
                save(e);
            }
            continue;
        }
        // what the cut-off run left running: the processes of its group inside its run folder, nothing else
        const int killed = runner_->clear_left(e, run_dir(e));
        if (killed)
            log_.line("entry " + std::to_string(id) + ": stopped " + std::to_string(killed) +
                      " program(s) its run left running under an earlier server");
        if (!end_by_its_word(e)) {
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

bool Server::save(Entry& e) {
    if (e.unsaved) return false;
    const std::string path = entry_dir(e.id) + "/entry.state";
    if (write_whole(path, format_entry(e))) return true;
    const int err = errno;
    // a state file left behind would be out of date: a later server would run the entry again or hand it out twice
    unlink(path.c_str());
    e.unsaved = true;
    log_.line("entry " + std::to_string(e.id) + ": its state (" + state_name(e.state) + ") could not be written (" +
              std::strerror(err) + "); it stays with this server only and is never run or handed out again");
    return false;
}

void Server::finish_stopped(Entry& e, const RunEnd& r) {
    // a solver stopped after it stored steps hands them back as results until it was stopped
    finish(e, -100, r.ended && r.kind >= 1 ? r.kind : 0, "stopped at the client's request");
}

void Server::finish(Entry& e, int code, int kind, const std::string& why, bool noted) {
    if (code >= 0 && kind == 0) code = -1;  // no result is never a success
    e.state = State::Analysed;
    e.code = code;
    e.kind = kind;
    e.group = 0;
    e.reason = why;
    e.queued = false;
    e.end_unsent = true;
    const std::string dir = run_dir(e);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!why.empty() && !noted) add_exec_note(dir, why);
    save(e);
    log_.line("entry " + std::to_string(e.id) + " analysed: code " + std::to_string(code) + " kind " +
              std::to_string(kind) + (why.empty() ? "" : " (" + why + ")"));
}

bool Server::end_by_its_word(Entry& e) {
    RunEnd r;
    r.ended = read_exit(run_dir(e), &r.code, &r.kind, &r.why);
    if (e.state == State::Stopping)
        finish_stopped(e, r);
    else if (r.ended)
        finish(e, r.code, r.kind, r.why, true);
    return e.state == State::Analysed;
}

void Server::start_outcome(Entry& e, int result, const std::string& why, const std::string& note) {
    e.submitting = false;
    if (result < 0) {
        if (e.state == State::Stopping)
            finish_stopped(e, RunEnd{});
        else
            finish(e, -1, 0, "the run did not start: " + why);
        return;
    }
    if (result == 0) {
        // the cluster has no job of its submission: it never ran, or it ended and was forgotten since (its run's
        // own end tells)
        if (!end_by_its_word(e)) {
            log_.line("entry " + std::to_string(e.id) + ": Slurm has no job of its submission (run " +
                      std::to_string(e.attempt) + "); it is submitted again");
            e.state = State::Scheduled;
            e.mark.clear();
            e.queued = false;
            save(e);
        }
        return;
    }
    if (e.state == State::Stopping) e.stop_sent = false;  // a stop asked meanwhile goes to the job now
    if (!save(e)) {
        // a run whose state is not on disk would run again after a restart: it is stopped at once
        log_.line("entry " + std::to_string(e.id) + ": stopped, as its state could not be written");
        e.state = State::Stopping;
        e.stop_sent = false;
        return;
    }
    log_.line("entry " + std::to_string(e.id) + (e.state == State::Stopping ? " started to be stopped" : " started") +
              " (run " + std::to_string(e.attempt) + (e.job.empty() ? "" : ", Slurm job " + e.job) +
              (note.empty() ? "" : " " + note) + ")");
}

int Server::running_count() const {
    int n = 0;
    for (const auto& [id, e] : entries_map_) n += e.state == State::Running || e.state == State::Stopping;
    return n;
}

void Server::runner_loop() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!stop_->load()) {
        // what the runner asks outside (Slurm's commands) is asked without the lock: no client waits for it
        std::vector<std::string> jobs;
        for (const auto& [id, e] : entries_map_)
            if ((e.state == State::Running || e.state == State::Stopping) && !e.job.empty()) jobs.push_back(e.job);
        lock.unlock();
        runner_->refresh(jobs);
        lock.lock();
        const std::vector<Started> outcomes = runner_->take_started();
        if (!outcomes.empty()) {
            const std::string note = runner_->started_note();
            for (const Started& o : outcomes) {
                auto it = entries_map_.find(o.id);
                if (it == entries_map_.end()) continue;
                it->second.job = o.job;
                start_outcome(it->second, o.result, o.why, note);
            }
        }
        for (auto& [id, e] : entries_map_) {
            if (e.state != State::Running && e.state != State::Stopping) continue;
            if (e.job.empty() && e.group == 0) continue;  // its start is under way
            RunEnd r = runner_->poll(e, run_dir(e));
            if (!r.ended) continue;
            if (e.state == State::Stopping)
                finish_stopped(e, r);
            else
                finish(e, r.code, r.kind, r.why, r.noted);
        }
        std::vector<Entry> stops, starts;
        for (auto& [id, e] : entries_map_) {
            // (a start under way is told as well: it makes no further try, and its job, once known, is stopped)
            if (e.state != State::Stopping || e.stop_sent || (e.job.empty() && e.group == 0 && !e.submitting))
                continue;
            e.stop_sent = true;
            stops.push_back(e);
        }
        // the submissions of an earlier server that were cut off before their jobs' ids were heard: looked for
        for (auto& [id, e] : entries_map_) {
            if ((e.state != State::Running && e.state != State::Stopping) || e.submitting || !e.job.empty() ||
                e.group != 0 || e.mark.empty())
                continue;
            e.submitting = true;
            starts.push_back(e);
        }
        int running = running_count();
        for (auto& [id, e] : entries_map_) {
            if (running >= (s_.runner == "local" ? s_.jobs : 1 << 20)) break;
            if (e.state != State::Scheduled) continue;
            ++e.attempt;
            const std::string dir = run_dir(e);
            std::error_code ec;
            fs::remove_all(dir, ec);
            fs::create_directories(dir, ec);
            bool ok = !ec;
            for (int i = 0; ok && i < 4; ++i) {
                const std::string from = entry_dir(id) + "/input/" + kInputs[i];
                if (!exists(from)) continue;
                if (link(from.c_str(), (dir + "/" + kInputs[i]).c_str()) != 0) ok = false;
            }
            if (!ok) {
                finish(e, -1, 0, "the run did not start: the run folder could not be made (" + ec.message() + ")");
                continue;
            }
            // written before the run starts, so that a run cut off by the server's end runs again in a new folder
            if (!save(e)) {
                finish(e, -5, 0, "the spool is full: the entry's state could not be written, so it was not run");
                continue;
            }
            e.state = State::Running;  // in memory while it starts: a stop asked meanwhile waits for the start
            e.queued = true;           // and it shows as waiting
            e.group = 0;
            e.job.clear();
            e.mark.clear();
            e.submitting = true;
            starts.push_back(e);
            ++running;
        }
        lock.unlock();
        for (Entry& e : stops) runner_->stop(e);
        std::vector<std::string> whys(starts.size());
        std::vector<int> started(starts.size());
        for (size_t i = 0; i < starts.size(); ++i) started[i] = runner_->start(starts[i], run_dir(starts[i]), &whys[i]);
        const std::string note = runner_->started_note();
        lock.lock();
        for (size_t i = 0; i < starts.size(); ++i) {
            auto it = entries_map_.find(starts[i].id);
            if (it == entries_map_.end()) continue;
            Entry& e = it->second;
            e.group = starts[i].group;
            e.job = starts[i].job;
            e.queued = starts[i].queued;
            if (started[i] != 0) {
                start_outcome(e, started[i], whys[i], note);
                continue;
            }
            // under way: what it submits is stored before the runner asks the cluster anything
            const bool stored = e.mark == starts[i].mark;
            e.mark = starts[i].mark;
            if (!stored && !save(e)) {
                log_.line("entry " + std::to_string(e.id) + ": stopped, as its state could not be written");
                e.state = State::Stopping;
                e.stop_sent = false;
            }
        }
        if (!stops.empty() || !starts.empty()) continue;  // look again at once
        wake_.wait_for(lock, std::chrono::milliseconds(100));
    }
    std::vector<Entry*> running;
    for (auto& [id, e] : entries_map_)
        if (e.state == State::Running || e.state == State::Stopping) running.push_back(&e);
    lock.unlock();
    runner_->shutdown(running);
}

bool Server::admit(int fd, const std::string& host, std::string* why) {
    std::lock_guard<std::mutex> g(fds_mu_);
    int& mine = per_host_[host];
    if (mine >= s_.max_clients_per_host) {
        *why = counted(mine, "connection", "connections") + " from this address, its most";
        return false;
    }
    if (clients_.load() >= s_.max_clients) {
        // every slot taken: the busiest hosts give up their connection idle longest to a host that holds fewer
        int busiest = 0;
        for (const auto& [h, n] : per_host_) busiest = std::max(busiest, n);
        auto pick = slots_.end();
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            const Slot& o = it->second;
            if (!o.let_go.empty() || o.busy || per_host_[o.host] != busiest) continue;
            if (pick == slots_.end() || o.idle_since < pick->second.idle_since) pick = it;
        }
        if (mine >= busiest || pick == slots_.end()) {
            if (mine == 0) per_host_.erase(host);
            *why = counted(s_.max_clients, "client", "clients") + " connected";
            return false;
        }
        Slot& out = pick->second;
        const auto idle = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - out.idle_since).count();
        out.let_go = "let go for a connection from " + host + ": all " + std::to_string(s_.max_clients) +
                     " slots were taken and this one, of the busiest address (" + std::to_string(busiest) +
                     " connections), was idle longest (" + std::to_string(idle) + " s)";
        if (--per_host_[out.host] <= 0) per_host_.erase(out.host);
        --clients_;
        shutdown(pick->first, SHUT_RDWR);  // its thread ends and logs why
    }
    ++per_host_[host];
    ++clients_;
    slots_[fd] = Slot{host, Clock::now(), false, {}};
    return true;
}

void Server::leave(int fd) {
    std::lock_guard<std::mutex> g(fds_mu_);
    auto it = slots_.find(fd);
    if (it == slots_.end()) return;
    if (it->second.let_go.empty()) {
        if (--per_host_[it->second.host] <= 0) per_host_.erase(it->second.host);
        --clients_;
    }
    slots_.erase(it);
}

void Server::activity(int fd, bool busy) {
    std::lock_guard<std::mutex> g(fds_mu_);
    auto it = slots_.find(fd);
    if (it == slots_.end()) return;
    it->second.busy = busy;
    it->second.idle_since = Clock::now();
}

std::string Server::let_go_reason(int fd) {
    std::lock_guard<std::mutex> g(fds_mu_);
    auto it = slots_.find(fd);
    return it == slots_.end() ? std::string() : it->second.let_go;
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
    log_.echo_to_stderr(true);
    if (!log_.open(s_.log.empty() ? s_.spool + "/server.log" : s_.log, kz::tools::ToolLog::Open::Append)) {
        std::fprintf(stderr, "batchserver: the log does not open\n");
        return 2;
    }
    const int lock = open((s_.spool + "/server.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        log_.line("another server uses the spool " + s_.spool + "; ending");
        return 2;
    }
    // only once the spool is this server's: what an earlier server left half-done (uploads, commands' output)
    std::error_code ec;
    for (const auto& d : {incoming_, trash_, scratch_}) fs::remove_all(d, ec);
    for (const auto& d : {entries_, incoming_, trash_, scratch_}) fs::create_directories(d, ec);
    const std::string exe = self_exe();
    programs_ = s_.programs.empty() ? fs::path(exe).parent_path().string() : s_.programs;
    if (s_.runner == "slurm")
        runner_ = make_slurm_runner(exe, programs_, s_, scratch_, log_, stop_);
    else
        runner_ = make_local_runner(exe, programs_);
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
            std::string full;
            if (!admit(fd, host, &full)) {
                log_.line(who + ": refused (" + full + ")");
                close(fd);
                continue;
            }
            std::thread([this, fd, h = std::string(host), who] {
                Conn c(*this, fd, h, who);
                c.run();
                leave(fd);  // before the close: the number may be taken again at once
                close(fd);
            }).detach();
        }
    }
    for (int l : listeners) close(l);
    {
        std::lock_guard<std::mutex> g(fds_mu_);
        for (const auto& [fd, slot] : slots_) shutdown(fd, SHUT_RDWR);
    }
    auto serving = [this] {
        std::lock_guard<std::mutex> g(fds_mu_);
        return !slots_.empty();
    };
    for (int i = 0; i < 500 && serving(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    wake_.notify_all();
    runner.join();
    log_.line("stopped");
    return 0;
}

int serve(const Settings& s, const std::atomic<bool>* stop) {
    Server srv(s, stop);
    return srv.run();
}

}  // namespace kz::batch
