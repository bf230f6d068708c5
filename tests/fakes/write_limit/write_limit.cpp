// Preloaded into a program under test (LD_PRELOAD), it makes the writes to one file fail as a disk that fills up
// or a disk quota that is used up does: FAKE_WRITE_FILE names the file (the last part of its path),
// FAKE_WRITE_BYTES the size it may grow to (a write beyond is cut short at it, and the next one fails),
// FAKE_WRITE_ERROR the system's code of the failure ("EDQUOT", else ENOSPC). Every other write goes through.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

bool is_limited(int fd) {
    const char* name = std::getenv("FAKE_WRITE_FILE");
    if (!name || !*name) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    const char* base = std::strrchr(path, '/');
    return std::strcmp(base ? base + 1 : path, name) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
    static const WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    struct stat st {};
    if (count > 0 && is_limited(fd) && ::fstat(fd, &st) == 0) {
        const char* limit_text = std::getenv("FAKE_WRITE_BYTES");
        const long long limit = limit_text ? std::atoll(limit_text) : 0;
        const long long room = limit > st.st_size ? limit - st.st_size : 0;
        if (room == 0) {
            const char* code = std::getenv("FAKE_WRITE_ERROR");
            errno = code && std::strcmp(code, "EDQUOT") == 0 ? EDQUOT : ENOSPC;
            return -1;
        }
        if (static_cast<long long>(count) > room) count = static_cast<size_t>(room);
    }
    return real(fd, buf, count);
}
