#include "net/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kz::pf {

bool TcpClient::fail(const std::string& what, int err) {
    error_ = what + " (error " + std::to_string(err) + ")";
    errno_ = err;
    return false;
}

int TcpClient::wait_ready(short events, Millis timeout_ms) {
    Millis start = clock_.now_ms();
    for (;;) {
        pollfd p{fd_, events, 0};
        int r = ::poll(&p, 1, 0);
        if (r < 0 && errno != EINTR) return -1;
        if (r > 0) return 1;
        Millis left = timeout_ms - (clock_.now_ms() - start);
        if (left <= 0) return 0;
        clock_.sleep_ms(std::min<Millis>(left, 10));
    }
}

bool TcpClient::connect(const std::string& host, int port, Millis timeout_ms) {
    close();
    timed_out_ = false;
    step_ = Step::Connect;
    if (port < 1 || port > 65535) return fail("invalid port " + std::to_string(port), EINVAL);
    step_ = Step::Host;
    if (host.empty()) return fail("no host", EINVAL);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int g = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
    if (g != 0 || !res) return fail("host not found: " + host, g);
    sockaddr_in addr{};
    std::memcpy(&addr, res->ai_addr, std::min<size_t>(sizeof addr, res->ai_addrlen));
    freeaddrinfo(res);

    step_ = Step::Socket;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return fail("socket", errno);
    step_ = Step::Connect;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            int e = errno;
            close();
            return fail("connect", e);
        }
        int w = wait_ready(POLLOUT, timeout_ms);
        int soerr = 0;
        socklen_t len = sizeof soerr;
        if (w <= 0) {
            close();
            timed_out_ = (w == 0);
            return fail("connect", w == 0 ? ETIMEDOUT : errno);
        }
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soerr, &len);
        if (soerr != 0) {
            close();
            return fail("connect", soerr);
        }
    }
    step_ = Step::None;
    return true;
}

bool TcpClient::send_all(const void* data, size_t count, Millis timeout_ms) {
    timed_out_ = false;
    if (fd_ < 0) return fail("send", ENOTCONN);
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t n = ::send(fd_, p, count, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int w = wait_ready(POLLOUT, timeout_ms);
            if (w == 0) timed_out_ = true;
            if (w <= 0) return fail("send", w == 0 ? ETIMEDOUT : errno);
            continue;
        }
        return fail("send", n < 0 ? errno : EPIPE);
    }
    return true;
}

long TcpClient::recv_some(void* data, size_t max, Millis timeout_ms) {
    timed_out_ = false;
    if (fd_ < 0) {
        fail("recv", ENOTCONN);
        return -1;
    }
    for (;;) {
        ssize_t n = ::recv(fd_, data, max, 0);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail("recv", errno);
            return -1;
        }
        int w = wait_ready(POLLIN, timeout_ms);
        if (w <= 0) {
            timed_out_ = (w == 0);
            fail("recv", w == 0 ? ETIMEDOUT : errno);
            return -1;
        }
    }
}

bool TcpClient::recv_exact(void* data, size_t count, Millis timeout_ms) {
    char* p = static_cast<char*>(data);
    while (count > 0) {
        long n = recv_some(p, count, timeout_ms);
        if (n < 0) return false;
        if (n == 0) return fail("recv: connection closed", ECONNRESET);
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

void TcpClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string TcpClient::local_address() const {
    if (fd_ < 0) return {};
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return {};
    char buf[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf)) return {};
    return buf;
}

}  // namespace kz::pf
