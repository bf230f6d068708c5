// What the batch server's parts share: whole-file writes, the notes in a run's solver log, the spool's size and
// outside commands run with a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "batch_server.h"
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
