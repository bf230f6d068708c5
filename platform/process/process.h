// Outside programs: started from an argument vector (never through a shell) in a given work
// folder, in a process group of their own, standard output on a non-blocking pipe. The group
// stands in for a job object: stopping the run signals every program the child started.
//
// A child dies with its parent and is stopped with it, never left running:
// - every child gets the parent-death signal SIGKILL, so a program killed outright (SIGKILL, a
//   crash) takes its children with it, and through theirs its grandchildren that were started the
//   same way. The kernel sends that signal when the thread that started the child ends, so
//   children are started from one thread of this layer's own that lives as long as the program;
// - a program stopped by SIGINT, SIGTERM or SIGHUP stops the groups of every child it has
//   running (TERM, then KILL after a grace period), runs its clean-up (at_stop), says on
//   standard error that it was interrupted and ends by the same signal.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock.h"

namespace kz::pf {

class Process {
public:
    Process() = default;
    ~Process();  // a child still running is stopped (group TERM, then KILL) and reaped
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts argv[0] (a path; no search of PATH) with argv, current folder work_dir (empty:
    // inherited). With pipe_stdout the child's standard output goes to a pipe that read_some
    // reads; otherwise it is inherited. Standard input is /dev/null, standard error inherited; no
    // other descriptor of this process is handed on. False with a reason in *error when the program
    // cannot be started (missing, not executable).
    bool start(const std::vector<std::string>& argv, const std::string& work_dir, bool pipe_stdout,
               std::string* error = nullptr);
    // Standard error of the next start to /dev/null instead of inherited (a server's chatter).
    void quiet_stderr(bool on) { quiet_stderr_ = on; }
    // The next start is a server this process needs to its end (its X display): a stop on a signal leaves it
    // running while the process's other threads may still use it and the clean-ups run; it then ends with the
    // process (parent-death signal).
    void kept_to_end(bool on) { kept_to_end_ = on; }
    // Standard output and standard error of the next start appended to the file at path (made when missing);
    // a file that does not open makes the start fail. Empty: as start's pipe_stdout says.
    void output_to(const std::string& path) { output_path_ = path; }
    // Standard error of the next start appended to a file of its own (made when missing), apart from the output:
    // output_to's file (or the pipe) then takes standard output alone. Empty: as output_to says.
    void error_to(const std::string& path) { error_path_ = path; }
    // The next start stays in this process's group instead of one of its own, so that a signal to the group this
    // process leads reaches the child and whatever it starts; stop() and signal() then reach the child alone.
    void in_parent_group(bool on) { in_parent_group_ = on; }
    // The next start's standard input and output are one end of a socket pair (a stream both ways) instead of
    // /dev/null and the pipe; channel() is this process's end, kept open for as many requests and answers as the
    // child serves, until close_channel() (the child then reads the end of its input) or the destructor.
    void channel_to_stdio(bool on) { channel_ = on; }
    int channel() const { return channel_fd_; }
    void close_channel();

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Polls for the end without blocking; true while the child has not ended.
    bool running();
    bool ended() { return started() && !running(); }
    // After the end: true for a normal exit with status 0; a death by signal is a failure.
    bool succeeded() const { return reaped_ && !signaled_ && exit_code_ == 0; }
    bool signaled() const { return reaped_ && signaled_; }
    // Exit status of a normal exit; -1 before the end or after a death by signal.
    int exit_code() const { return reaped_ && !signaled_ ? exit_code_ : -1; }
    // The signal that ended the child (0 for a normal exit or before the end).
    int term_signal() const { return reaped_ && signaled_ ? term_signal_ : 0; }
    // How the child ended, in the words every program uses (end_text_of); "has not ended" before its end.
    std::string end_text() const;
    // True once the child has ended, without reaping it: it stays a zombie (its group's id kept reserved) until
    // running(), wait() or stop() reaps it, so what it left in its group can still be stopped.
    bool has_ended() const;
    // Sends sig to the child's group (to the child alone when it runs in this process's group), while it is not
    // reaped; false when nothing was signalled.
    bool signal(int sig);

    // Bytes waiting on the pipe (0 when none or no pipe).
    long available() const;
    // Reads at most max bytes without blocking: the count read, 0 when nothing is waiting or
    // the pipe has reached its end (output_ended() tells which), -1 on error.
    long read_some(char* buf, size_t max);
    void close_pipe();
    bool has_pipe() const { return pipe_fd_ >= 0; }
    // The pipe's read end (-1 without one), to wait on for the child's output.
    int output_fd() const { return pipe_fd_; }
    // True once a read found the pipe's end: every program that held its write end has closed it.
    bool output_ended() const { return output_ended_; }

    // Stops the whole group: TERM, then KILL once grace_ms have passed on the clock without the
    // child's end; always reaps the child. A child already reaped is left alone.
    void stop(Clock& clock, Millis grace_ms = 2000);
    // Waits for the end, polling every step_ms on the clock, at most timeout_ms (< 0: no bound).
    bool wait(Clock& clock, Millis timeout_ms, Millis step_ms = 100);

private:
    void reap(bool block);
    pid_t pid_ = -1;
    int pipe_fd_ = -1;
    bool output_ended_ = false;
    int channel_fd_ = -1;
    bool channel_ = false;
    bool reaped_ = false;
    bool signaled_ = false;
    int exit_code_ = -1;
    int term_signal_ = 0;
    bool quiet_stderr_ = false;
    bool kept_to_end_ = false;
    bool in_parent_group_ = false;
    bool own_group_ = true;
    std::string output_path_;
    std::string error_path_;
};

// How a child that waitpid() reported with status st ended: "ended with exit code 3", "crashed (segmentation fault,
// signal 11)", "was killed (terminated, signal 15)"; -1: "was lost (no wait status)" (reaped elsewhere).
std::string end_text_of(int st);

// Installs, once in each process, the handlers of SIGINT, SIGTERM and SIGHUP that stop the
// children as above; a signal the program ignores or handles itself is left alone. Process::start
// calls it; a program calls it at its start to be stopped in the same way before its first child.
void stop_children_on_signals();
// A program that stops what it started in its own way: SIGINT, SIGTERM and SIGHUP go to its own handler
// (which stop_children_on_signals then leaves alone).
void on_stop_signals(void (*handler)(int));
// Clean-up for a stop by one of those signals, run after the children are stopped and before the
// program ends (on a thread of its own: it must not wait for the thread the signal came to).
void at_stop(std::function<void()> clean_up);
// Holds a stop by SIGINT, SIGTERM or SIGHUP off while it lives, for a step that must not be cut short (a save that
// puts new files in place): a stop that comes meanwhile stops the children at once, but runs the clean-ups and ends
// the program only once every hold has ended. Made while a stop is already underway, it does not return: the
// program ends by that stop. Holds may nest and come from several threads.
class StopHold {
public:
    StopHold();
    ~StopHold();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;
};
// In a child made by fork() that does not exec: the parent-death signal SIGKILL, and an end at
// once (_exit 127) when the parent (the process pid parent) has already gone. Only calls that are
// safe between fork and exec; the child ends when the thread that forked it ends, so fork from a
// thread that outlives the child (one that waits for it).
void die_with_parent(pid_t parent);

// Keeps the incomplete last line of a stream between reads, so a line cut at a chunk edge is
// seen whole on the next read. take() returns the carried text plus the complete lines of the
// chunk (everything when at_end); a carried line longer than max_carry is given out as it is.
class LineCarry {
public:
    explicit LineCarry(size_t max_carry = 65536) : max_carry_(max_carry) {}
    std::string take(std::string_view chunk, bool at_end = false);
    const std::string& pending() const { return carry_; }
    void clear() { carry_.clear(); }

private:
    std::string carry_;
    size_t max_carry_;
};

}  // namespace kz::pf
