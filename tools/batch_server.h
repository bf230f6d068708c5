// The remote batch server that jobclient speaks to: it takes projects' analysis inputs over TCP, runs each one
// (deckgen.exe, then fea_core.exe or fea_core2.exe by the deck's version) in a folder of its own in the spool, on
// this machine or as a Slurm job, and hands the results back to the client that queued it.
//
// Wire: commands and texts come as text frames (int32 little-endian length, the text); files as file frames (int32
// size, the bytes); replies go out as messages (int64 little-endian length, the body). Every length is checked
// against its bound before anything is allocated or written.
//
// Every entry's state (scheduled, running, analysed, fetched) is a file in its folder, replaced whole (written
// beside it, then renamed over it), so a server stopped or killed and started again lists the same schedule and
// stock: a run that was cut off runs again, a result is handed out until a client has taken all of it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kz::batch {

// ---- settings ----

struct Settings {
    std::vector<std::string> listen{"127.0.0.1"};  // addresses to listen on (IPv4)
    int port = 7285;                                // 0: a free port chosen by the system
    std::vector<std::string> allow{"127.0.0.1"};    // clients accepted: addresses or address/bits
    std::string spool = "batchserver_spool";        // the spool folder (for Slurm: one that all nodes see)
    std::string programs;                           // where deckgen.exe and fea_core(2).exe lie (empty: beside us)
    int jobs = 1;                                   // analyses at once on this machine
    int64_t max_file_size = int64_t(1) << 30;       // largest file of an ADDSCHE, bytes
    int64_t spool_limit = 0;                        // bytes the spool may hold at most (0: no limit)
    int stall_seconds = 20;                         // the longest silence inside a frame or an upload, and the
                                                    // longest a text frame may take from its first byte
    int idle_seconds = 600;                         // the longest silence between two commands
    int max_clients = 32;                           // connections served at once
    int max_clients_per_host = 8;                   // of those, from one address at the most
    std::string runner = "local";                   // "local" or "slurm"
    std::string partition;                          // the Slurm partition of the jobs
    std::string slurm_bin = "/usr/bin";             // where sbatch, squeue and scancel lie
    int slurm_retry_seconds = 120;                  // how long a submission the controller refuses is tried again
    int slurm_cpus = 1;                             // the processors each Slurm job asks for, and its run uses
    std::string log;                                // the log file (empty: <spool>/server.log)
    std::string ready_file;                         // written (whole) with the port once listening
};

// Reads "key = value" lines (# starts a comment) into s, then the overrides "key=value". False with a reason.
bool read_settings(const std::string& path, const std::vector<std::string>& overrides, Settings* s,
                   std::string* why);
bool apply_setting(const std::string& key, const std::string& value, Settings* s, std::string* why);

// True when addr (dotted IPv4) matches one rule of the allow list ("a.b.c.d" or "a.b.c.d/bits").
bool allowed(const std::vector<std::string>& rules, const std::string& addr);

// ---- entries ----

enum class State { Scheduled, Running, Stopping, Analysed, Fetched };
const char* state_name(State s);

struct Entry {
    int id = 0;
    std::string host;     // the client's address as the server sees it
    std::string label;    // the project path the client sent: a label, never opened
    int restart = 1;      // the ADDSCHE kind: 1 none, 2 .rst, 3 .rst .sol .shl
    State state = State::Scheduled;
    int code = 0;         // solver end code, once analysed
    int kind = 0;         // result kind, once analysed
    int attempt = 0;      // runs started (each in a folder of its own)
    pid_t group = 0;      // local runner: the run's process group
    std::string job;      // Slurm runner: the job id
    std::string reason;   // why a run failed (server side), for the log handed back
    std::string mark;     // Slurm runner: the comment of the run's submission, stored before sbatch is asked
    // kept by the running server only, not in the state file
    bool queued = false;      // the run waits for the cluster's resources (Slurm PENDING)
    bool stop_sent = false;   // the runner was told to stop the run
    bool submitting = false;  // the runner's start of the run is under way
    bool unsaved = false;     // the state file could not be written: the entry lives on in memory only
    bool end_unsent = false;  // the run ended and its end line was not yet relayed to its client (NOWSCHE)
    uint64_t fetched_by = 0;  // the connection that fetched its results (once fetched, only it hears the end)
};

// The text of the state file and back; false for a file that does not parse.
std::string format_entry(const Entry& e);
bool parse_entry(const std::string& text, Entry* e);

// The result files of an entry of the given kind, in the order GETSTK sends them (names in the run folder; the
// last one is the log).
std::vector<std::string> result_files(int kind);

// ---- one run of an entry (the program's --run-entry mode; a Slurm job runs the same) ----

// Runs deckgen.exe and the solver in run_dir, writes run_dir/exit.state ("code kind"), returns 0. cpus: the
// processors the run was given (0: not told); the programs are told to use that many at the most.
int run_entry(const std::string& run_dir, const std::string& programs, int cpus = 0);
// The last "##$$ExSv" progress line of the file that is not an end line (at most its last 64 KiB are read), or
// empty.
std::string last_progress_line(const std::string& path);
// code and kind from run_dir/exit.state, and the run's reason for its end when why is given; false when there is
// none (or the run has not ended).
bool read_exit(const std::string& run_dir, int* code, int* kind, std::string* why = nullptr);

// ---- the server ----

// Runs until *stop becomes true (a signal handler sets it). Returns the process's exit code.
int serve(const Settings& s, const std::atomic<bool>* stop);

}  // namespace kz::batch
