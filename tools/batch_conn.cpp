#include "batch_conn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "net/batch_protocol.h"

namespace kz::batch {

namespace fs = std::filesystem;

namespace {

// The slowest upload served, bytes a second: a file frame's deadline grows by a second for each of these.
constexpr int64_t kFloorRate = 16 << 10;

// Why an upload is not kept, for the client's log: a full disk says so.
std::string full_reason(int err, const std::string& doing) {
    if (err == ENOSPC || err == EDQUOT) return "the spool is full (no space left on its disk " + doing + ")";
    return "the spool could not be written (" + std::string(std::strerror(err)) + " " + doing + ")";
}

// Writes the file; 0 or the errno of the failure.
int write_file(const std::string& path, const char* data, size_t n) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    size_t done = 0;
    int err = 0;
    while (done < n) {
        const ssize_t w = write(fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (close(fd) != 0 && err == 0) err = errno;
    return err;
}

// A decimal entry number after a fixed prefix: digits only, at most nine.
bool number_after(const std::string& text, const std::string& prefix, int* out) {
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string digits = text.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::stoi(digits);
    return true;
}

}  // namespace

bool Conn::recv_exact(void* buf, size_t n, int timeout_s, Deadline deadline) {
    char* p = static_cast<char*>(buf);
    recv_got_ = 0;
    while (n > 0) {
        int wait_ms = timeout_s * 1000;
        bool late = false;  // the wait ends at the deadline, before the silence allowed
        if (deadline != Deadline::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                recv_cut_ = Cut::Late;
                return false;
            }
            late = left < wait_ms;
            wait_ms = static_cast<int>(std::min<int64_t>(wait_ms, left));
        }
        pollfd pfd{fd_, POLLIN, 0};
        const int r = poll(&pfd, 1, wait_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || srv_.stop_->load()) {
            recv_cut_ = r == 0 ? (late ? Cut::Late : Cut::Silent) : Cut::Broke;
            return false;
        }
        const ssize_t got = recv(fd_, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            recv_cut_ = Cut::Broke;
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
        recv_got_ += static_cast<size_t>(got);
    }
    return true;
}

std::string Conn::upload_cut(const char* file, int64_t got, int64_t size, Deadline begin) const {
    const int stall = srv_.s_.stall_seconds;
    if (recv_cut_ == Cut::Silent)
        return "ADDSCHE: the connection was silent for " + std::to_string(stall) + " s inside " + file +
               "; nothing scheduled";
    if (recv_cut_ == Cut::Late) {
        const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - begin).count();
        return "ADDSCHE: " + std::string(file) + " came slower than the slowest rate served (16 KiB a second after " +
               "the first " + std::to_string(stall) + " s): " + std::to_string(got) + " of " + std::to_string(size) +
               " bytes in " + std::to_string(took) + " s; nothing scheduled";
    }
    return "ADDSCHE: the connection broke inside " + std::string(file) + "; nothing scheduled";
}

bool Conn::send_all(const void* buf, size_t n, Deadline deadline) {
    const char* p = static_cast<const char*>(buf);
    // a client that takes its reply slower than the slowest rate served, or not at all, is let go: the socket is
    // written without waiting, so that a client that takes a few bytes now and then cannot hold a send in the
    // kernel past the deadline
    if (deadline == Deadline{}) deadline = file_deadline(static_cast<int64_t>(n));
    while (n > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd pfd{fd_, POLLOUT, 0};
        const int wait_ms = static_cast<int>(std::min<int64_t>(srv_.s_.stall_seconds * 1000, left));
        const int r = left <= 0 ? 0 : poll(&pfd, 1, wait_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            why_ = "a reply was not taken within " + std::to_string(srv_.s_.stall_seconds) +
                   " s (and a second for each 16 KiB): the client does not read its replies";
            return false;
        }
        const ssize_t sent = send(fd_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (sent <= 0) {
            why_ = std::string("a reply could not be sent (") + (sent < 0 ? std::strerror(errno) : "closed") + ")";
            return false;
        }
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

bool Conn::send_message(const std::string& body) {
    unsigned char len[8];
    uint64_t v = body.size();
    for (int i = 0; i < 8; ++i) len[i] = static_cast<unsigned char>(v >> (8 * i));
    const Deadline deadline = file_deadline(static_cast<int64_t>(body.size()) + 8);
    return send_all(len, 8, deadline) && send_all(body.data(), body.size(), deadline);
}

bool Conn::send_list(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        std::string body = l.substr(0, wire::kTextMax - 1);
        uint64_t v = body.size();
        for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
        out += body;
    }
    const std::string end = wire::kListEnd;
    for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<uint64_t>(end.size()) >> (8 * i));
    out += end;
    return send_all(out.data(), out.size());
}

bool Conn::recv_text(std::string* text, int first_s, std::string* why) {
    unsigned char len[4];
    if (!recv_exact(len, 1, first_s)) return false;
    // from its first byte the whole frame has stall_seconds, however slowly its bytes drip in
    const Deadline deadline = Clock::now() + std::chrono::seconds(srv_.s_.stall_seconds);
    if (!recv_exact(len + 1, 3, srv_.s_.stall_seconds, deadline)) {
        *why = "a text frame did not come whole within " + std::to_string(srv_.s_.stall_seconds) + " s";
        return false;
    }
    const int32_t n = static_cast<int32_t>(len[0] | len[1] << 8 | len[2] << 16 | static_cast<uint32_t>(len[3]) << 24);
    if (n <= 0 || n >= wire::kTextMax) {
        *why = "a text frame of length " + std::to_string(n) + " (outside 1 to 4095)";
        return false;
    }
    text->assign(static_cast<size_t>(n), '\0');
    if (!recv_exact(text->data(), static_cast<size_t>(n), srv_.s_.stall_seconds, deadline)) {
        *why = "a text frame did not come whole within " + std::to_string(srv_.s_.stall_seconds) + " s";
        return false;
    }
    return true;
}

Conn::Deadline Conn::file_deadline(int64_t size, Deadline begin) const {
    if (begin == Deadline{}) begin = Clock::now();
    return begin + std::chrono::seconds(srv_.s_.stall_seconds) + std::chrono::milliseconds(size * 1000 / kFloorRate);
}

bool Conn::drain(int64_t n, Deadline begin, int64_t* got) {
    char buf[65536];
    int64_t done = 0;
    while (done < n) {
        const size_t step = static_cast<size_t>(std::min<int64_t>(n - done, sizeof buf));
        if (!recv_exact(buf, step, srv_.s_.stall_seconds, file_deadline(done + static_cast<int64_t>(step), begin))) {
            *got = done + static_cast<int64_t>(recv_got_);
            return false;
        }
        done += static_cast<int64_t>(step);
    }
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
            const std::string let_go = srv_.let_go_reason(fd_);
            log(!let_go.empty() ? "closed: " + let_go : why.empty() ? "gone" : "closed: " + why);
            break;
        }
        srv_.activity(fd_, true);
        const bool goes_on = command(text);
        srv_.activity(fd_, false);
        if (!goes_on) {
            if (!why_.empty()) log("closed: " + why_);
            break;
        }
    }
}

bool Conn::command(const std::string& text) {
    int n = 0;
    if (text == wire::kEnd) {
        log("END");
        return false;
    }
    if (text == wire::kInfSche) return send_list(infsche());
    if (text == wire::kInfStk) return send_list(infstk());
    if (text == wire::kNowSche) return send_list(nowsche());
    if (text == wire::kDelSche) {
        delsche();
        return true;
    }
    if (number_after(text, std::string(wire::kDelProj) + " ", &n)) {
        delproj(n);
        return true;
    }
    if (number_after(text, std::string(wire::kGetStk) + "  ", &n)) return getstk(n);
    const std::string add = std::string(wire::kAddSche) + " ";
    if (text.size() == add.size() + 1 && text.compare(0, add.size(), add) == 0 && text.back() >= '1' &&
        text.back() <= '3')
        return addsche(text.back() - '0');
    log("closed: an unknown command (" + shown(text) + ")");
    return false;
}

std::vector<std::string> Conn::infsche() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(srv_.mu_);
    for (const auto& [id, e] : srv_.entries_map_) {
        if (e.state != State::Scheduled && e.state != State::Running && e.state != State::Stopping) continue;
        out.push_back(std::string(wire::kSchedTag) + " " + e.host + " " + std::to_string(id));
        // another client's project shows as a place in the schedule only, never by its path; a run that waits for
        // the cluster's resources is still waiting
        const bool waiting = e.state == State::Scheduled || e.queued;
        out.push_back(e.host == peer_ ? e.label
                                      : std::string("another client's project (") + (waiting ? "waiting" : "running") +
                                            ")");
    }
    return out;
}

std::vector<std::string> Conn::infstk() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(srv_.mu_);
    for (const auto& [id, e] : srv_.entries_map_) {
        if (e.state != State::Analysed || e.host != peer_) continue;
        out.push_back(std::string(wire::kStockTag) + " " + e.host + " " + std::to_string(id) + " " +
                      std::to_string(e.code) + " " +
                      std::to_string(e.kind));
        out.push_back(e.label);
    }
    return out;
}

std::vector<std::string> Conn::nowsche() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(srv_.mu_);
    for (auto& [id, e] : srv_.entries_map_) {
        if (e.host != peer_) continue;
        if (e.state == State::Running) {
            const std::string l = last_progress_line(srv_.run_dir(e) + "/solver.out");
            if (!l.empty()) out.push_back(l);
        } else if (e.end_unsent &&
                   (e.state == State::Analysed || (e.state == State::Fetched && e.fetched_by == serial_))) {
            // a run that ended since this client last asked: its end, once, whatever the solver's last line was; once
            // its results are fetched, to the connection that fetched them only (to a later one it is old news)
            out.push_back(std::string(wire::kProgressTag) + " end " + std::to_string(e.code) + " " +
                          std::to_string(e.kind));
            e.end_unsent = false;
        }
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
            e.state = State::Stopping;  // the runner thread stops it
            e.stop_sent = false;
            srv_.save(e);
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
        e.state = State::Stopping;  // the runner thread stops it
        e.stop_sent = false;
        srv_.save(e);
        log("DELPROJ " + std::to_string(id) + ": stopping its run");
    } else {
        log("DELPROJ " + std::to_string(id) + ": not in the schedule");
    }
    srv_.wake_.notify_all();
}

bool Conn::getstk(int id) {
    std::vector<std::string> paths;
    std::string reason;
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
        if (!it->second.reason.empty()) reason = exec_note(it->second.reason);
    }
    bool ok = true;
    for (size_t i = 0; ok && i < paths.size(); ++i) {
        const int fd = open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0) close(fd);
            // a missing file goes out empty: the client tells which one failed; a log that could not be written (a
            // full disk) is the server's reason
            ok = send_message(i + 1 == paths.size() ? reason : std::string());
            if (i + 1 < paths.size()) ok = false;
            continue;
        }
        // the log ends with the server's reason, also where the disk was too full to write it there
        std::string tail;
        if (i + 1 == paths.size() && !reason.empty()) {
            std::string end(reason.size(), '\0');
            const off_t at = st.st_size - static_cast<off_t>(reason.size());
            if (at < 0 || pread(fd, end.data(), end.size(), at) != static_cast<ssize_t>(end.size()) || end != reason)
                tail = reason;
        }
        unsigned char len[8];
        const uint64_t v = static_cast<uint64_t>(st.st_size) + tail.size();
        for (int b = 0; b < 8; ++b) len[b] = static_cast<unsigned char>(v >> (8 * b));
        // every part of the file by its time at the slowest rate served, from the start of its message
        const Deadline begin = Clock::now();
        int64_t sent = 8;
        ok = send_all(len, 8, file_deadline(sent, begin));
        uint64_t left = static_cast<uint64_t>(st.st_size);
        char buf[65536];
        while (ok && left > 0) {
            const ssize_t n = read(fd, buf, static_cast<size_t>(std::min<uint64_t>(left, sizeof buf)));
            if (n <= 0) {
                ok = false;
                break;
            }
            sent += n;
            ok = send_all(buf, static_cast<size_t>(n), file_deadline(sent, begin));
            left -= static_cast<uint64_t>(n);
        }
        sent += static_cast<int64_t>(tail.size());
        if (ok && !tail.empty()) ok = send_all(tail.data(), tail.size(), file_deadline(sent, begin));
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
    it->second.fetched_by = serial_;
    srv_.save(it->second);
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
    if (ec) full = full_reason(ec.value(), "making its folder");
    int64_t used = -1;
    auto over_limit = [&](int32_t size) {
        if (!full.empty() || srv_.s_.spool_limit <= 0) return;
        if (used < 0) used = usage(srv_.s_.spool);
        used += size;
        if (used > srv_.s_.spool_limit)
            full = "the spool is full (its limit is " + std::to_string(srv_.s_.spool_limit) + " bytes)";
    };
    for (int i = 0; i < nfiles; ++i) {
        unsigned char len[4];
        if (!recv_exact(len, 4, srv_.s_.stall_seconds, Clock::now() + std::chrono::seconds(srv_.s_.stall_seconds))) {
            drop();
            log(std::string("ADDSCHE: the connection ") +
                (recv_cut_ == Cut::Broke ? "broke" : "was silent for " + std::to_string(srv_.s_.stall_seconds) + " s") +
                " before " + kInputs[i] + "; nothing scheduled");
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
        const Deadline begin = Clock::now(), deadline = file_deadline(size, begin);
        const std::string path = tmp + "/input/" + kInputs[i];
        if (size < wire::kTextMax) {
            // a client whose file did not open sends no frame: what comes instead may be its next command
            std::string body(static_cast<size_t>(size), '\0');
            if (!recv_exact(body.data(), body.size(), srv_.s_.stall_seconds, deadline)) {
                drop();
                log(upload_cut(kInputs[i], static_cast<int64_t>(recv_got_), size, begin));
                return false;
            }
            if (body.compare(0, sizeof wire::kCommandPrefix - 1, wire::kCommandPrefix) == 0) {
                drop();
                log("ADDSCHE: " + std::string(kInputs[i]) + " did not come; nothing scheduled");
                pending_ = body;
                return true;
            }
            over_limit(size);
            if (full.empty()) {
                const int e = write_file(path, body.data(), body.size());
                if (e != 0) full = full_reason(e, "writing " + std::string(kInputs[i]));
            }
            continue;
        }
        over_limit(size);
        if (!full.empty()) {
            int64_t got = 0;
            if (!drain(size, begin, &got)) {
                drop();
                log(upload_cut(kInputs[i], got, size, begin));
                return false;
            }
            continue;
        }
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) full = full_reason(errno, "writing " + std::string(kInputs[i]));
        int64_t left = size;
        char buf[65536];
        while (left > 0) {
            // every part of the file by its time at the slowest rate served: a host that drips a large file is let
            // go as soon as it falls behind, not at the end the whole file would have had
            const size_t step = static_cast<size_t>(std::min<int64_t>(left, sizeof buf));
            if (!recv_exact(buf, step, srv_.s_.stall_seconds,
                            file_deadline(size - left + static_cast<int64_t>(step), begin))) {
                if (fd >= 0) close(fd);
                drop();
                log(upload_cut(kInputs[i], size - left + static_cast<int64_t>(recv_got_), size, begin));
                return false;
            }
            left -= static_cast<int64_t>(step);
            if (fd < 0 || !full.empty()) continue;
            size_t done = 0;
            while (done < step) {
                const ssize_t w = write(fd, buf + done, step - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    full = full_reason(w < 0 ? errno : ENOSPC, "writing " + std::string(kInputs[i]));
                    break;
                }
                done += static_cast<size_t>(w);
            }
        }
        if (fd >= 0 && close(fd) != 0 && full.empty()) full = full_reason(errno, "writing " + std::string(kInputs[i]));
    }
    // what did not fit leaves the spool before anything else is written: the room it took is what the entry that
    // tells the client needs
    if (!full.empty()) fs::remove_all(tmp + "/input", ec);
    std::lock_guard<std::mutex> g(srv_.mu_);
    Entry e;
    e.id = srv_.next_id_++;
    e.host = peer_;
    e.label = label;
    e.restart = restart;
    if (!full.empty()) {
        // it becomes an analysed entry whose log says so: the client learns it from its stock
        e.state = State::Analysed;
        e.code = -5;
        e.kind = 0;
        e.reason = full;
        std::error_code e2;
        fs::create_directories(tmp + "/run-0", e2);
        const std::string note = exec_note(full);
        write_file(tmp + "/run-0/EXEC.LOG", note.data(), note.size());  // else GETSTK sends the reason itself
    }
    const bool ok = write_whole(tmp + "/entry.state", format_entry(e)) &&
                    std::rename(tmp.c_str(), srv_.entry_dir(e.id).c_str()) == 0;
    // (a next_id that is not written is found again from the entries' folders)
    if (ok && !write_whole(srv_.s_.spool + "/next_id", std::to_string(srv_.next_id_) + "\n"))
        log("the spool's next_id could not be written");
    if (!ok) {
        // not even its state fits: the entry lives in memory only, as a project that did not fit
        drop();
        std::error_code e2;
        fs::remove_all(srv_.entry_dir(e.id), e2);
        if (full.empty()) full = "the spool is full (the entry's state could not be written)";
        e.state = State::Analysed;
        e.code = -5;
        e.kind = 0;
        e.reason = full;
        e.unsaved = true;
    }
    srv_.entries_map_[e.id] = e;
    log("ADDSCHE " + std::to_string(restart) + " " + shown(label) + " -> entry " + std::to_string(e.id) +
        (full.empty() ? "" : " refused: " + full));
    srv_.wake_.notify_all();
    return true;
}

}  // namespace kz::batch
