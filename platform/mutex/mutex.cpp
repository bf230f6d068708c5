#include "mutex/mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kz::pf {

std::string NamedMutex::lock_path(const std::string& name) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base = (dir && *dir) ? dir : "/tmp";
    if (base.back() != '/') base += '/';
    return base + name + ".lock";
}

namespace {

// The lock file opened for flock, made readable by every user when this call creates it, so that another user's
// program can open it and see a live holder's lock (a read-only descriptor takes the lock as well).
int open_lock_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        fchmod(fd, 0644);
        return fd;
    }
    if (errno != EEXIST) return -1;
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}

}  // namespace

bool NamedMutex::try_acquire(const std::string& name) {
    if (held()) return true;
    busy_ = false;
    error_.clear();
    auto refused = [&] {
        error_ = name + ": " + std::strerror(EINVAL);
        return false;
    };
    if (name.empty() || name == "." || name == "..") return refused();
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7f) return refused();
    std::string path = lock_path(name);
    int fd = open_lock_file(path);
    // a lock file this user cannot open (one another user left with other permissions) says nothing about a
    // live holder: the lock is then taken on a file of this user's own beside it
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        path = lock_path(name + "." + std::to_string(geteuid()));
        fd = open_lock_file(path);
    }
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        busy_ = err == EWOULDBLOCK;
        if (!busy_) error_ = path + ": " + std::strerror(err);
        return false;
    }
    fd_ = fd;
    return true;
}

void NamedMutex::release() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
    fd_ = -1;
}

}  // namespace kz::pf
