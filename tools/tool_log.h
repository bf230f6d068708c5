// The log of a tool program: one line for each thing that happened, in one form for every program of tools/,
//     <time> <program>: <what happened>
// with the local time as "YYYY-MM-DD HH:MM:SS" ("2025-01-31 14:02:07 scanlink: list dicom.lst: 40 files").
// Each line is written at once and never buffered, so a program that is killed leaves every line it
// wrote and lines of several threads (or of several programs appending to one file) never interleave. The file is
// not inherited by the children the program starts.
//
// A file whose lines others read keeps their form, and only the writing is shared: the solver's log EXEC.LOG,
// which the solver writes as its report (a line as it is, Stamp::None) and which the batch server hands to its
// clients with its own notes appended ("batch server: the spool is full ...", Stamp::Program).
#pragma once

#include <mutex>
#include <string>

namespace kz::tools {

// The local time as the logs show it: "YYYY-MM-DD HH:MM:SS".
std::string log_time();

class ToolLog {
public:
    enum class Stamp { TimeAndProgram, Program, None };
    enum class Open { Replace, Append };

    explicit ToolLog(std::string program, Stamp stamp = Stamp::TimeAndProgram);
    ~ToolLog();
    ToolLog(const ToolLog&) = delete;
    ToolLog& operator=(const ToolLog&) = delete;

    // The file the lines go to (a file opened before is closed). false with errno set when it cannot be opened;
    // the lines then go only where else they go.
    bool open(const std::string& path, Open how);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The system's code of the first write to the file, or of its close, that failed since it was opened (a full
    // disk, a quota used up): 0 when none did. A line that could not be written whole is not retried.
    int error();
    // Every line goes to standard error too.
    void echo_to_stderr(bool on) { echo_ = on; }

    // One line (a text of several lines is written as they are, the stamp before the first).
    void line(const std::string& what);
    // The line as the log writes it, its newline included.
    std::string text(const std::string& what) const;

private:
    std::string program_;
    Stamp stamp_;
    bool echo_ = false;
    int fd_ = -1;
    int error_ = 0;
    std::mutex mu_;
};

}  // namespace kz::tools
