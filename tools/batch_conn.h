// One client connection of the batch server: the frames of the remote batch protocol read with their bounds and
// deadlines, and the commands answered from the server's state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch_server_state.h"

namespace kz::batch {

class Conn {
public:
    Conn(Server& srv, int fd, std::string peer, std::string who)
        : srv_(srv), fd_(fd), serial_(++srv.conn_serial_), peer_(std::move(peer)), who_(std::move(who)) {}
    void run();

private:
    using Deadline = Clock::time_point;
    // Exactly n bytes, each arriving within timeout_s of the last and all before the deadline; false on silence,
    // a deadline passed, close or error.
    bool recv_exact(void* buf, size_t n, int timeout_s, Deadline deadline = Deadline::max());
    // Sends n bytes, all by the deadline (default: file_deadline(n) from now); false with why_ set when not.
    bool send_all(const void* buf, size_t n, Deadline deadline = Deadline{});
    bool send_message(const std::string& body);
    bool send_list(const std::vector<std::string>& lines);
    // A text frame whose first byte comes within first_s: the rest of it within stall_seconds of its first byte.
    // False when it does not arrive or its length is out of bounds (then why says so).
    bool recv_text(std::string* text, int first_s, std::string* why);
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
    // Reads and drops n bytes of a file frame that began at begin, each part by its file_deadline; *got: the bytes
    // that came when it fails.
    bool drain(int64_t n, Deadline begin, int64_t* got);
    // The log's line for an upload of file cut after got of its size bytes (as recv_exact's end tells): the client
    // closed, fell silent or fell behind the slowest rate served.
    std::string upload_cut(const char* file, int64_t got, int64_t size, Deadline begin) const;
    // The latest the first size bytes of a file frame (or a reply) that began at begin (default: now) may have
    // come: stall_seconds, and a second for each kFloorRate bytes.
    Deadline file_deadline(int64_t size, Deadline begin = Deadline{}) const;

    Server& srv_;
    int fd_;
    uint64_t serial_;      // this connection among all the server served
    std::string peer_;     // the client's address: its entries are those queued from it
    std::string who_;      // address and port, for the log
    std::string pending_;  // a command that arrived where a file frame was due
    std::string why_;      // why a reply failed, for the log of the connection's end
    // how the last recv_exact that failed ended: the connection closed or failed, a silence of the time allowed,
    // or the deadline passed; and the bytes the last recv_exact took
    enum class Cut { Broke, Silent, Late } recv_cut_ = Cut::Broke;
    size_t recv_got_ = 0;
};

}  // namespace kz::batch
