// The batch server's state: the entries of the schedule and the stock (each kept as a state file in its folder of
// the spool), the runner thread that starts, follows and stops their runs, and the connections' bookkeeping.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "batch_common.h"
#include "batch_runner.h"
#include "batch_server.h"

namespace kz::batch {

class Server {
public:
    Server(const Settings& s, const std::atomic<bool>* stop) : s_(s), stop_(stop) {}
    int run();

private:
    // the store (callers hold mu_)
    std::string entry_dir(int id) const { return entries_ + "/" + std::to_string(id); }
    std::string run_dir(const Entry& e) const { return entry_dir(e.id) + "/run-" + std::to_string(e.attempt); }
    // Writes the entry's state file. When it cannot be written the entry lives on in memory only: its state file
    // is removed, so that no later server runs it or hands it out again.
    bool save(Entry& e);
    bool load(std::string* why);
    void remove_entry(int id);
    // The run of e ended (or never began): analysed with code and kind; why goes to the log handed back unless the
    // run wrote it there itself (noted).
    void finish(Entry& e, int code, int kind, const std::string& why, bool noted = false);
    // A run of e that is no longer followed ends by what it wrote in its run folder, or as stopped when it was asked
    // to stop; false when it wrote no end and was not stopped (it runs again).
    bool end_by_its_word(Entry& e);
    // The outcome of the start of e's run (result as Started tells it); note: what the log's line of a start adds.
    void start_outcome(Entry& e, int result, const std::string& why, const std::string& note);
    int running_count() const;
    // A run that was asked to stop ended: -100, with the results it stored (its kind) when there are any.
    void finish_stopped(Entry& e, const RunEnd& r);

    void runner_loop();
    // Accepts the connection fd from host unless that host is at its share. When every slot is taken, a host that
    // holds fewer connections than the busiest gets the slot of the busiest hosts' connection idle longest, which is
    // let go; else it is refused. False with the reason.
    bool admit(int fd, const std::string& host, std::string* why);
    // The connection's thread ends: its slot is free (unless it was let go already).
    void leave(int fd);
    // The connection is at work on a command (busy) or waits for the next one since now.
    void activity(int fd, bool busy);
    // Why the connection was let go, or empty.
    std::string let_go_reason(int fd);

    Settings s_;
    const std::atomic<bool>* stop_;
    std::string entries_, incoming_, trash_, scratch_, programs_;
    kz::tools::ToolLog log_{"batchserver"};
    std::unique_ptr<Runner> runner_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::map<int, Entry> entries_map_;
    std::set<int> delivering_;
    int next_id_ = 1;
    int upload_seq_ = 0;
    // the connections served, by their sockets
    struct Slot {
        std::string host;
        Clock::time_point idle_since;  // the end of its last command (or its start)
        bool busy = false;             // at work on a command
        std::string let_go;            // why it was let go for another host (its slot is free already)
    };
    std::atomic<int> clients_{0};  // connections that hold a slot
    std::atomic<uint64_t> conn_serial_{0};  // the connections served so far
    std::mutex fds_mu_;            // the two below
    std::map<int, Slot> slots_;
    std::map<std::string, int> per_host_;

    friend class Conn;
};

}  // namespace kz::batch
