// Machine-wide named mutexes: an flock lock on a file named after the mutex in the runtime
// folder ($XDG_RUNTIME_DIR, else /tmp). The kernel drops the lock when the holder ends, so a
// crashed holder leaves no stale lock.
#pragma once

#include <string>

namespace kz::pf {

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex() { release(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // One atomic try: true when this object now holds the mutex, false when another holder
    // has it or the lock file cannot be made. A name with '/' or control characters, or an
    // empty one, is refused. Only a live holder's lock counts: a lock file left behind, also
    // one of another user that this user may not open, does not keep the mutex taken (the lock
    // is then taken on "<name>.<uid>.lock" beside it).
    bool try_acquire(const std::string& name);
    void release();
    bool held() const { return fd_ >= 0; }
    // Why the last try_acquire failed: busy() when a live holder has the mutex; otherwise
    // lock_error() names the lock file (or the name refused) and the system's reason.
    bool busy() const { return busy_; }
    const std::string& lock_error() const { return error_; }

    // The lock file of a name, in the runtime folder.
    static std::string lock_path(const std::string& name);

private:
    int fd_ = -1;
    bool busy_ = false;
    std::string error_;
};

}  // namespace kz::pf
