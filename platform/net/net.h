// Blocking IPv4 TCP client. Every wait (connect, send, receive) is bounded by a timeout
// measured on the given clock, so tests can drive time instead of sleeping.
#pragma once

#include <cstdint>
#include <string>

#include "clock/clock.h"

namespace kz::pf {

class TcpClient {
public:
    explicit TcpClient(Clock& clock = system_clock()) : clock_(clock) {}
    ~TcpClient() { close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Host by name or dotted address (IPv4 only), port 1..65535. False with last_error() set.
    bool connect(const std::string& host, int port, Millis timeout_ms = 30000);
    // Sends all count bytes or fails.
    bool send_all(const void* data, size_t count, Millis timeout_ms = 30000);
    // Receives exactly count bytes or fails (peer closed, error or timeout).
    bool recv_exact(void* data, size_t count, Millis timeout_ms = 30000);
    // Receives up to max bytes once data arrives: count, 0 when the peer closed, -1 on error
    // or timeout.
    long recv_some(void* data, size_t max, Millis timeout_ms = 30000);
    void close();
    bool is_open() const { return fd_ >= 0; }

    // This end's dotted IPv4 address once connected, else empty.
    std::string local_address() const;
    // The last failure: what failed and the error number in decimal.
    const std::string& last_error() const { return error_; }
    // True when the last failure was a timeout.
    bool timed_out() const { return timed_out_; }
    // Which step of the last connect failed, and the error number of the last failure.
    enum class Step { None, Host, Socket, Connect };
    Step failed_step() const { return step_; }
    int last_errno() const { return errno_; }

private:
    // 1 ready, 0 timeout, -1 error.
    int wait_ready(short events, Millis timeout_ms);
    bool fail(const std::string& what, int err);
    Clock& clock_;
    int fd_ = -1;
    std::string error_;
    bool timed_out_ = false;
    Step step_ = Step::None;
    int errno_ = 0;
};

}  // namespace kz::pf
