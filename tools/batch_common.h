// What the batch server's parts share: whole-file writes, the notes in a run's solver log, the spool's size and
// outside commands run with a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch_server.h"
#include "process/process.h"
#include "tool_log.h"

namespace kz::batch {

using Clock = std::chrono::steady_clock;

// The input files of an entry, in the order ADDSCHE brings them.
inline constexpr const char* kInputs[] = {"EXEC.BINP", "EXEC.RST1", "EXEC.SOL", "EXEC.SHL"};

std::string self_exe();
bool exists(const std::string& p);
std::string read_text(const std::string& path, size_t max = 1 << 20);
// Writes the file whole: beside it first, flushed to disk, then renamed over it.
bool write_whole(const std::string& path, const std::string& text);
// A label as the log shows it: printable bytes, at most 200.
std::string shown(const std::string& s);
// Bytes under a folder: its own files, not what its symbolic links name.
int64_t usage(const std::string& dir);
// Kills the processes of the process group that lie inside dir (their current folder): what a run of a server that
// was killed left behind, and nothing else. The count killed.
int kill_left(pid_t group, const std::string& dir);
// A command's output as one line of the log: its lines, each trimmed, the empty ones left out, joined by " / ";
// other control bytes and bytes outside ASCII as "?"; at most about 1000 bytes ("..." after them).
std::string said(const std::string& text);

// An outside command (no shell) run in the background, its standard output and its standard error each into a
// file of the scratch folder, read once it has ended; stopped when it takes longer than its bound.
class Command {
public:
    Command() = default;
    ~Command();  // a command still running is stopped
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    // Starts it; false when it does not start (the reason in err()). max: the most of its output kept.
    bool start(const std::vector<std::string>& argv, const std::string& scratch, int timeout_s,
               size_t max = size_t(1) << 16);
    bool running() const { return proc_ != nullptr; }
    // Whether it has ended since start (or was stopped at its bound): then its output, its standard error and how
    // it ended are read. Quick: never waits.
    bool done();
    // Stops it now (the server ends): it counts as failed.
    void stop();
    bool ok() const { return ok_; }                  // it ended with exit code 0 within its bounds
    bool timed_out() const { return timed_out_; }    // it took longer than its bound and was stopped
    const std::string& out() const { return out_; }  // its standard output
    const std::string& err() const { return err_; }  // its standard error, or why it did not start
    // Which bound it passed ("squeue took longer than its bound of 60 s and was stopped", "squeue's answer was
    // more than its bound of 67108864 bytes"), or empty.
    const std::string& bound() const { return bound_; }
    // What it said as the log shows it: its standard error and output (said), or the bound it passed.
    std::string words() const;

private:
    void finish(bool ended);
    std::unique_ptr<pf::Process> proc_;
    std::string name_, out_path_, err_path_, out_, err_, bound_;
    Clock::time_point until_{};
    int timeout_s_ = 0;
    size_t max_ = 0;
    bool ok_ = false, timed_out_ = false;
};

// Runs a command (no shell) and gives its output, all of it; false when it does not start, fails, takes over
// timeout_s or says more than max bytes (then out is its first max bytes and a line that says so, and bound, when
// given, says which bound it passed).
bool run_command(const std::vector<std::string>& argv, const std::string& scratch, int timeout_s, std::string* out,
                 size_t max = size_t(1) << 16, std::string* bound = nullptr);

// The server's note in a run's solver log EXEC.LOG, as its clients receive it with the log: "batch server: <text>"
// and its newline.
std::string exec_note(const std::string& text);
// Appends the note to dir's EXEC.LOG; false when it cannot be written.
bool add_exec_note(const std::string& dir, const std::string& text);

}  // namespace kz::batch
