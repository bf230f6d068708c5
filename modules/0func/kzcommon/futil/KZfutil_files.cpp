// Directory listing and single-file operations: existence, size, date, copy, delete, move,
// append and swap. Copies go to a temporary name beside the target and are renamed over it, so
// a failed copy never leaves a half-written target.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "KZbinio.h"
#include "KZfutil.h"
#include "misc/KZmisc.h"
#include "threads/threads.h"

namespace kz {
namespace {

// The length test is strict, so a path of up to 511 bytes passes and its terminator still fits a
// buffer of KZ_PATH_LEN bytes. The functions below that take raw C strings call this before
// touching the file system.
bool path_ok(const char* p) { return p && p[0] != '\0' && std::strlen(p) < KZ_PATH_LEN; }

// Transfer buffer: 8,000,000 bytes, halved after each failed allocation down to 1953 bytes.
std::unique_ptr<char[]> transfer_buffer(std::size_t& size) {
    size = 8000000;
    for (;;) {
        std::unique_ptr<char[]> b(new (std::nothrow) char[size]);
        if (b) return b;
        if (size < 2000) return nullptr;
        size /= 2;
    }
}

// Copies up to limit bytes (all when limit < 0) from in to put(data, n). false on a read or write error.
template <class Put>
bool pump(std::FILE* in, Put put, long long limit) {
    std::size_t size = 0;
    auto buf = transfer_buffer(size);
    if (!buf) return false;
    long long left = limit;
    for (;;) {
        std::size_t want = size;
        if (limit >= 0) {
            if (left <= 0) break;
            // The last read is shortened so that nothing past limit is taken from the stream. With
            // the full buffer and a limit of 10,000,000, the reads ask for 8,000,000 and then
            // 2,000,000 bytes, after which left is 0 and the loop ends.
            if (static_cast<unsigned long long>(left) < want) want = static_cast<std::size_t>(left);
        }
        const std::size_t got = std::fread(buf.get(), 1, want, in);
        if (got > 0 && !put(buf.get(), got)) return false;
        if (limit >= 0) left -= static_cast<long long>(got);
        // fread returns fewer bytes than asked only at the end of the file or on an error, and
        // ferror tells the two apart. The bytes that did arrive have already been handed to put.
        if (got < want) {
            if (std::ferror(in)) return false;
            break;  // end of file
        }
    }
    return true;
}

// Writes all n bytes or reports failure. write may accept only part of the data, so p and n move
// on by what was taken. An interrupted call is repeated, and a result of 0 counts as failure
// because repeating it could loop forever. After a failed write errno is left for the caller to
// read.
bool put_fd(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        io_point();
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// lstat looks at the name itself, so a symbolic link whose target is missing still counts as a
// name in use.
bool lexists(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

}  // namespace

// stat follows links, so a link to a regular file gives true, while a folder, a device or a
// dangling link gives false.
bool is_regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// O_EXCL lets the file system decide whether a name is free, so two writers can never get the same
// file. Only EEXIST leads to another attempt, up to 100 in all; other errors return at once with
// errno intact. name is assigned only on success, and the caller owns the returned descriptor.
int create_temp_beside(const std::string& target, const char* tag, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        // The pid separates processes, and the atomic counter separates the threads of one
        // process. For target "a.set" with kTempTag this gives a name such as
        // "a.set.tmp4321.0.77". temp_owner parses this layout back, so the two must change
        // together.
        std::snprintf(suffix, sizeof suffix, "%ld.%u.%d", static_cast<long>(getpid()), counter++,
                      static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFF));
        std::string n = target + tag + suffix;
        const int fd = open(n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            name = std::move(n);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Accepts the tag followed by two or three groups of digits parted by dots, and returns the first
// group. "a.set.tmp4321.0.77" and the shorter "a.set.tmp4321.5" both give 4321, while "a.tmp" and
// "a.tmp4321" give 0 because at least one dot and a digit after it are required.
long temp_owner(const std::string& name) {
    for (const char* tag : {kTempTag, kBackupTag}) {
        const std::size_t at = name.rfind(tag);
        if (at == std::string::npos || at == 0) continue;
        std::size_t dots = 0;
        long pid = 0;
        bool digits = false;
        for (std::size_t pos = at + std::strlen(tag); pos < name.size(); ++pos) {
            const char c = name[pos];
            // A dot is accepted only after a digit and at most twice, so empty groups and a fourth
            // group fall through to the return of 0.
            if (c == '.' && digits && dots < 2) {
                ++dots, digits = false;
            } else if (c >= '0' && c <= '9') {
                if (dots == 0) {
                    // Checked before the multiplication, this holds the number to nine digits,
                    // which fits a 32-bit pid_t when it is later passed to kill.
                    if (pid >= 100000000) return 0;
                    pid = pid * 10 + (c - '0');
                }
                digits = true;
            } else {
                return 0;
            }
        }
        return dots >= 1 && digits ? pid : 0;
    }
    return 0;
}

// Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves that it has
// ended; EPERM means it runs under another user, so its files stay. Files of the calling process
// are skipped too, since other threads may still be writing them.
int remove_dead_temps(const std::string& dir, const std::string& prefix) {
    int removed = 0;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return 0;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = temp_owner(name);
        // only what a process of this host that has ended left behind: a running writer keeps its files
        if (pid <= 0 || pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = dir.empty() ? name : dir + "/" + name;
        if (is_regular_file(path) && std::remove(path.c_str()) == 0) ++removed;
    }
    closedir(d);
    // With "/." appended, dir itself is the parent of the path passed, so the sync is asked for
    // the folder whose entries were removed.
    if (removed > 0) sync_parent_dir((dir.empty() ? std::string(".") : dir) + "/.");
    return removed;
}

namespace {

// The lock inside each folder make_owned_folder makes, held by its maker for as long as it lives.
constexpr const char* kOwnerLock = ".owner.lock";

// This process's locks on its folders; a lock whose folder its maker removed (the file gone with it) is closed
// when the next folder is made.
std::mutex g_owner_locks_mutex;
// The vector is allocated once and never destroyed, so the descriptors in it stay open until the
// process ends, and the kernel drops the locks then. Access it only with g_owner_locks_mutex held,
// as make_owned_folder does.
std::vector<int>& owner_locks() {
    static auto* fds = new std::vector<int>;
    return *fds;
}

void close_locks_of_removed_folders() {
    std::vector<int>& fds = owner_locks();
    std::erase_if(fds, [](int fd) {
        struct stat st {};
        // An open file that has been unlinked has a link count of 0, which shows that the folder's
        // lock file is gone. A descriptor whose file still has a name must stay open, because
        // closing it would release the lock and let a sweep take the folder.
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return false;
        ::close(fd);
        return true;
    });
}

// The mount a file lies on (0 where the system does not tell): a folder mounted from the same file system has the
// same device but not the same mount.
std::uint64_t mount_of(int fd) {
#ifdef STATX_MNT_ID
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH asks about fd itself. The returned mask is checked because
    // the kernel may succeed without filling in the mount number.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
        return sx.stx_mnt_id;
#else
    (void)fd;
#endif
    // Where the mount is unknown, both sides of a comparison are 0 and agree, so only the device
    // numbers then tell file systems apart.
    return 0;
}

// Whether the process pid has ended: gone, or a zombie its parent has not reaped yet.
bool process_ended(long pid) {
    // A failing kill proves the end only with ESRCH; with EPERM the process exists. When it
    // succeeds, the process may still be a zombie, which the state letter read below decides.
    if (kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return false;
    char buf[512];
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const std::string s(buf, n);
    // The command name stands in parentheses and may itself contain a ")", so the search runs from
    // the end. In "4321 (a) b) Z 1" the last ")" is followed by a space and then the state letter,
    // hence p + 2.
    const std::size_t p = s.rfind(')');
    return p != std::string::npos && p + 2 < s.size() && s[p + 2] == 'Z';
}

// The names in the folder open as fd, but "." and "..". false when it cannot be read.
bool names_in(int fd, std::vector<std::string>& names) {
    // closedir closes the descriptor given to fdopendir, so a duplicate is handed over and the
    // caller keeps fd. The duplicate shares its read position with fd, so a second listing of the
    // same fd would begin where the first one stopped.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return false;
    DIR* d = ::fdopendir(own);
    if (!d) {
        ::close(own);
        return false;
    }
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    const bool whole = errno == 0;
    ::closedir(d);
    return whole;
}

// The folder open as fd at the place of the folder stat `where` (device and mount) emptied, every step taken from
// the folder above it: links removed, never followed; folders of another device or mount (and so what holds
// them) left, as is `keep` in the folder itself. Whether it is empty now (but `keep`); the number of files and
// folders removed added to *count.
bool empty_folder(int fd, dev_t dev, std::uint64_t mount, const char* keep, std::uintmax_t* count) {
    // One folder on the way down: its open descriptor, its name in the folder above, and the
    // entries not yet handled. The levels form an explicit stack, so a deep tree uses descriptors
    // and heap but not call depth.
    struct Level {
        int fd;
        std::string name;  // in the folder above
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    bool whole = true;
    std::vector<Level> levels(1);
    // The first descriptor belongs to the caller. The loop breaks before the close when this level
    // is popped, so only descriptors opened here are closed here.
    levels[0].fd = fd;
    if (!names_in(fd, levels[0].names)) return false;
    // keep is dropped from the top list only; a file of the same name deeper down is removed like
    // any other.
    std::erase(levels[0].names, std::string(keep));
    while (!levels.empty()) {
        Level& at = levels.back();
        if (at.next == at.names.size()) {
            // The level is moved out before pop_back, because the reference at dies with the
            // popped element, while its descriptor and name are still needed.
            const Level done = std::move(at);
            levels.pop_back();
            if (levels.empty()) break;
            ::close(done.fd);
            // A subfolder is removed through the descriptor of the folder above once its own
            // entries are done. If something was left in it, this call fails and so do those for
            // the folders above it. A folder holding file a and subfolder b with file c adds 3 to
            // *count.
            if (::unlinkat(levels.back().fd, done.name.c_str(), AT_REMOVEDIR) == 0)
                ++*count;
            else
                whole = false;
            continue;
        }
        // The index moves on before the entry is handled, so every continue below goes to the next
        // name and an entry that cannot be removed is never tried twice.
        const std::string name = at.names[at.next++];
        struct stat st {};
        if (::fstatat(at.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished between the listing and this call is no failure, but it is
            // not counted as removed either.
            if (errno != ENOENT) whole = false;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(at.fd, name.c_str(), 0) == 0)
                ++*count;
            else if (errno != ENOENT)
                whole = false;
            continue;
        }
        const int sub = ::openat(at.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat sst {};
        Level next;
        next.fd = sub;
        next.name = name;
        // The inode comparison catches a name that was given to another folder between fstatat and
        // openat. The device and mount must match those of the starting folder before the names
        // are read, so nothing inside a mounted folder is touched.
        if (sub < 0 || ::fstat(sub, &sst) != 0 || sst.st_dev != dev || sst.st_ino != st.st_ino ||
            mount_of(sub) != mount || !names_in(sub, next.names)) {
            if (sub >= 0) ::close(sub);
            whole = false;
            continue;
        }
        levels.push_back(std::move(next));
    }
    return whole;
}

}  // namespace

// Makes the folder, then its lock file, then takes the lock, and finally checks that no sweep
// removed the folder in between. The mutex covers the whole sequence, since the list of held locks
// is cleaned first and extended at the end.
bool make_owned_folder(const std::string& dir, const std::string& prefix, std::string& made) {
    const std::lock_guard<std::mutex> lk(g_owner_locks_mutex);
    close_locks_of_removed_folders();
    for (int attempt = 0;; ++attempt) {
        // mkdtemp overwrites the six X characters in place. With prefix "run" and pid 4321 the
        // result is "<dir>/run4321." plus six characters, the form that remove_dead_folders
        // parses.
        std::string t = (dir.empty() ? std::string(".") : dir) + "/" + prefix + std::to_string(getpid()) + ".XXXXXX";
        if (!mkdtemp(t.data())) return false;
        // the lock taken at once: a sweep takes a folder for dead only once it can take its lock
        const int fd = ::open(t.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        const int lock = ::openat(fd, kOwnerLock, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock < 0) {
            // close and rmdir may change errno, so the reason of the failed open is saved and put
            // back for the caller.
            const int e = errno;
            ::close(fd);
            ::rmdir(t.c_str());
            errno = e;
            return false;
        }
        const bool locked = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK) {
            // a file system without locks: the folder is known by its maker's process alone, as one without a lock
            ::unlinkat(fd, kOwnerLock, 0);
            ::close(lock);
            ::close(fd);
            made = std::move(t);
            return true;
        }
        // a sweep that took the new folder for dead before its lock (the maker's process unknown to it): made again
        struct stat ls {}, ds {}, now {};
        // Holding the lock is not enough: a sweep could have unlinked the lock file or the folder
        // just before. Both must still have links, and the path must still lead to the same inode
        // on the same device.
        const bool held = locked && ::fstat(lock, &ls) == 0 && ls.st_nlink > 0 &&
                          ::fstat(fd, &ds) == 0 && ds.st_nlink > 0 && ::lstat(t.c_str(), &now) == 0 &&
                          now.st_ino == ds.st_ino && now.st_dev == ds.st_dev;
        ::close(fd);
        // The lock's descriptor goes into the list and stays open, because closing it would free
        // the lock and mark the folder as abandoned.
        if (held) {
            owner_locks().push_back(lock);
            made = std::move(t);
            return true;
        }
        ::close(lock);
        // Attempts 0 to 10 make eleven tries before the function gives up with EBUSY.
        if (attempt == 10) {
            errno = EBUSY;
            return false;
        }
    }
}

int remove_dead_folders(const std::string& dir, const std::string& prefix,
                        std::vector<std::pair<std::string, std::uintmax_t>>* removed_folders) {
    // With an empty prefix, names that merely begin with digits and a dot would qualify, so
    // nothing is swept at all.
    if (prefix.empty()) return 0;
    const std::string place = dir.empty() ? std::string(".") : dir;
    const int pfd = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pfd < 0) return 0;
    struct stat pst {};
    std::vector<std::string> names;
    if (::fstat(pfd, &pst) != 0 || !names_in(pfd, names)) {
        ::close(pfd);
        return 0;
    }
    const std::uint64_t mount = mount_of(pfd);
    int removed = 0;
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // "<pid>." and the rest of the name
        long pid = 0;
        // For prefix "run" and name "run4321.aB3xYz" the scan starts at 3 and stops at 7 with pid
        // 4321. The name must then have a dot and at least one more character; "run.ab" has no
        // digits and is skipped.
        std::size_t at = prefix.size();
        for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 100000000; ++at)
            pid = pid * 10 + (name[at] - '0');
        if (at == prefix.size() || at + 1 >= name.size() || name[at] != '.') continue;
        // A pid of 0 would make kill address the caller's own process group, so it is never passed
        // on. Folders of this process are left to it.
        if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
        // a folder of this user on this file system, never what a link leads to or a folder mounted here
        const int fd = ::openat(pfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_uid != geteuid() || st.st_dev != pst.st_dev || mount_of(fd) != mount) {
            ::close(fd);
            continue;
        }
        // its maker has ended when its lock can be taken (whatever the process number means here: the maker may
        // run where the numbers are others'); a folder without a lock, by its maker's process
        const int lock = ::openat(fd, kOwnerLock, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A lock file that is absent (ENOENT) leads to the test of the process. Any other error in
        // opening it leaves the question open, so the folder stays.
        const bool dead = lock >= 0 ? ::flock(lock, LOCK_EX | LOCK_NB) == 0
                                    : errno == ENOENT && process_ended(pid);
        std::uintmax_t count = 0;
        // The order matters: the contents go first, while the lock is still held, then the lock
        // file, then the folder. If emptying fails, the lock file remains and a later sweep can
        // judge the folder by it again. The lock file is not part of count.
        if (dead && empty_folder(fd, st.st_dev, mount, kOwnerLock, &count) &&
            (lock < 0 || ::unlinkat(fd, kOwnerLock, 0) == 0) && ::unlinkat(pfd, name.c_str(), AT_REMOVEDIR) == 0) {
            ++removed;
            if (removed_folders) removed_folders->emplace_back(place + "/" + name, count);
        }
        if (lock >= 0) ::close(lock);
        ::close(fd);
    }
    ::close(pfd);
    return removed;
}

// Only the name is wanted, so the descriptor is closed at once. The empty file keeps the name
// occupied until the caller renames something over it.
bool make_temp_beside(const std::string& target, const char* tag, std::string& tmp) {
    const int fd = create_temp_beside(target, tag, tmp);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Works in three stages: complete a word left open by an earlier call, mix whole 8-byte words, and
// keep the rest. Adding 3 bytes and then 10 leaves 3 pending, fills that word with 5 more and
// mixes it, and leaves the last 5 pending, exactly as one call with 13 bytes would.
void SerialHash::add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_ += n;
    auto mix = [this](std::uint64_t w) {
        h_ ^= w;
        h_ *= 0x100000001b3ull;
        h_ ^= h_ >> 29;
    };
    while (n > 0 && npending_ != 0) {
        pending_ |= static_cast<std::uint64_t>(*p++) << (8 * npending_);
        --n;
        if (++npending_ == 8) {
            mix(pending_);
            pending_ = 0;
            npending_ = 0;
        }
    }
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t w = 0;
        // The word is built with its first byte lowest, whatever the machine's byte order. The
        // pending bytes are placed the same way, which keeps the result independent of how the
        // data is split.
        for (int k = 7; k >= 0; --k) w = (w << 8) | p[k];
        mix(w);
    }
    // At most 7 bytes remain here, and pending_ is empty whenever there are any, so the shift
    // stays below 64.
    for (; n > 0; --n) pending_ |= static_cast<std::uint64_t>(*p++) << (8 * npending_++);
}

std::uint64_t SerialHash::value() const {
    // Up to 7 pending bytes fill the low 56 bits, and their count goes into the top 8, so the two
    // do not overlap. Nothing in the object changes, so more data may be added after a call.
    std::uint64_t h = h_ ^ pending_ ^ (static_cast<std::uint64_t>(npending_) << 56);
    h *= 0x100000001b3ull;
    return h ^ size_;
}

namespace {
// Feeds the number as 8 bytes, lowest first, so the checksum of checksums is the same on machines
// of either byte order.
void add_le64(SerialHash& h, std::uint64_t v) {
    unsigned char b[8];
    for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(v >> (8 * k));
    h.add(b, 8);
}
}  // namespace

void ContentHash::add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        // No piece crosses a chunk boundary. With 1,048,000 bytes already in the chunk and 1000
        // arriving, 576 complete it and the other 424 start the next one.
        const std::size_t take = std::min(n, kChunk - in_chunk_);
        chunk_.add(p, take);
        p += take;
        n -= take;
        in_chunk_ += take;
        // A chunk is closed as soon as it is full, not when the next byte comes. Data of exactly 1
        // MiB therefore yields one chunk checksum, and value() may take in_chunk_ == 0 to mean
        // that no chunk is open.
        if (in_chunk_ == kChunk) {
            add_le64(outer_, chunk_.value());
            chunk_ = SerialHash();
            in_chunk_ = 0;
        }
    }
}

std::uint64_t ContentHash::value() const {
    if (in_chunk_ == 0) return outer_.value();
    // The open chunk is added to a copy of the outer sum, so the object stays ready for further
    // bytes.
    SerialHash outer = outer_;
    add_le64(outer, chunk_.value());
    return outer.value();
}

std::uint64_t ContentHash::of_chunks(const std::vector<std::uint64_t>& chunks) {
    SerialHash outer;
    for (const std::uint64_t c : chunks) add_le64(outer, c);
    return outer.value();
}

// This checksum is one chain in which each word depends on those before it, so the file is read
// front to back. size and hash are set even when reading fails and count only if the result is
// true.
bool file_serial_hash(const std::string& path, std::uint64_t& size, std::uint64_t& hash) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    SerialHash ch;
    std::uint64_t total = 0;
    const bool ok = pump(in, [&](const char* p, std::size_t n) {
        ch.add(p, n);
        total += n;
        return true;
    }, -1);
    std::fclose(in);
    size = total;
    hash = ch.value();
    return ok;
}

bool file_content_hash(const std::string& path, std::uint64_t& size, std::uint64_t& hash) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // each MiB read where it lies and summed on its own; a file that changes size meanwhile is not whole
    const std::uint64_t bytes = static_cast<std::uint64_t>(st.st_size);
    // Rounds up, so a shorter last chunk gets its own sum. A file of 2,500,000 bytes has 3 chunks,
    // the last holding 402,848 bytes; an empty file has none, which matches a ContentHash that
    // received no data.
    const std::int64_t chunks = static_cast<std::int64_t>((bytes + ContentHash::kChunk - 1) / ContentHash::kChunk);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(chunks));
    std::atomic<bool> failed{false};
    run_parts(parts_for(chunks, 4), chunks, [&](std::int64_t from, std::int64_t to, int) {
        std::vector<unsigned char> buf(ContentHash::kChunk);
        for (std::int64_t k = from; k < to && !failed.load(std::memory_order_relaxed); ++k) {
            const std::uint64_t at = static_cast<std::uint64_t>(k) * ContentHash::kChunk;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(ContentHash::kChunk, bytes - at));
            std::size_t got = 0;
            while (got < want) {
                // pread takes its own offset and leaves the descriptor's position alone, so the
                // parts can share one fd. Each chunk writes only its own element of sums, which is
                // why no lock is needed.
                const ssize_t r = ::pread(fd, buf.data() + got, want - got, static_cast<off_t>(at + got));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                got += static_cast<std::size_t>(r);
            }
            // A short chunk means a read error or a file that shrank after fstat. The flag stops
            // the other parts at their next chunk, and the whole result is refused.
            if (got != want) {
                failed.store(true);
                break;
            }
            SerialHash h;
            h.add(buf.data(), want);
            sums[static_cast<std::size_t>(k)] = h.value();
        }
    });
    // nothing past the size the sums cover
    unsigned char extra = 0;
    // Reading at the old end must give 0. A result of 1 means that the file has grown, and -1 that
    // it could not be read; both make the sums worthless.
    const bool longer = ::pread(fd, &extra, 1, static_cast<off_t>(bytes)) != 0;
    ::close(fd);
    if (failed.load() || longer) return false;
    size = bytes;
    hash = ContentHash::of_chunks(sums);
    return true;
}

bool copy_to_temp(const std::string& src, const std::string& dst, std::string& tmp, bool sync, CopyResult* out,
                  FileFailure* why) {
    // Common exit for failures: it fills why if the caller asked for it, and passes the error to
    // note_write_refusal only when the target side failed.
    auto failed = [&](const std::string& file, int error) {
        if (why) *why = FileFailure{file, error};
        if (file == dst) note_write_refusal(dst, error);
        return false;
    };
    std::FILE* in = std::fopen(src.c_str(), "rb");
    if (!in) return failed(src, errno);
    std::string name;
    // The source is opened first, so a missing source never creates a temporary file.
    const int fd = create_temp_beside(dst, kTempTag, name);
    if (fd < 0) {
        const int e = errno;
        std::fclose(in);
        return failed(dst, e);
    }
    ContentHash ch;
    std::uint64_t total = 0;
    int write_error = 0;
    bool copied = pump(in, [&](const char* p, std::size_t n) {
        if (out) {
            ch.add(p, n);
            total += n;
        }
        if (put_fd(fd, p, n)) return true;
        write_error = errno;
        return false;
    }, -1);
    // A failed copy with no write error recorded is charged to the source. errno is taken before
    // fclose, which might change it.
    const bool read_failed = !copied && write_error == 0;
    const int read_error = read_failed ? errno : 0;
    std::fclose(in);
    if (copied && sync && !sync_fd(fd)) copied = false, write_error = errno;
    if (out) *out = CopyResult{total, ch.value()};
    // close can report a write error that was held back until then, so its result decides as well.
    // The temporary file is removed in that case too, and tmp is set only on full success.
    const bool closed = close(fd) == 0;
    if (copied && !closed) write_error = errno;
    if (!copied || !closed) {
        std::remove(name.c_str());
        return read_failed ? failed(src, read_error) : failed(dst, write_error);
    }
    tmp = std::move(name);
    return true;
}

std::string file_error_text(int error) {
    struct Reason {
        int error;
        const char *en, *ja;
    };
    static const Reason reasons[] = {
        {ENOSPC, "No space left on device", "ディスクの空き容量がありません"},
        {EDQUOT, "Disk quota exceeded", "ディスク使用量の上限を超えました"},
        {EACCES, "Permission denied", "アクセスが拒否されました"},
        {EPERM, "Operation not permitted", "操作が許可されていません"},
        {EROFS, "Read-only file system", "読み取り専用のファイルシステムです"},
        {ENOENT, "No such file or directory", "ファイルまたはフォルダがありません"},
        {EIO, "Input/output error", "入出力エラーです"},
        {ENAMETOOLONG, "File name too long", "ファイル名が長すぎます"},
        {EISDIR, "Is a directory", "フォルダです"},
        {ENOTDIR, "Not a directory", "フォルダではありません"},
        {EMFILE, "Too many open files", "開いているファイルが多すぎます"},
        {EFBIG, "File too large", "ファイルが大きすぎます"},
    };
    for (const Reason& r : reasons)
        if (r.error == error) return KZlang_text(r.en, r.ja);
    // 0 stands for a failure without a system error number and is not in the table, so it is
    // answered before strerror could describe it as success.
    if (error == 0) return KZlang_text("reason unknown", "原因不明");
    char en[128];
    std::snprintf(en, sizeof en, "%s (error %d)", std::strerror(error), error);
    return KZlang_text(en, (std::string("システムエラー ") + std::to_string(error)).c_str());
}

bool write_error(int error) {
    for (int e : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EIO, EFBIG})
        if (e == error) return true;
    return false;
}

std::string file_failure_text(const FileFailure& f) { return f.file + ": " + file_error_text(f.error); }

bool remove_own_folder(const std::string& dir) {
    if (dir.empty()) return true;
    const std::string aside = dir + ".gone";
    // When the rename fails, the folder is removed under its own name. If the folder does not
    // exist at all, remove_all finds nothing to do and the result is still true.
    const std::string& gone = std::rename(dir.c_str(), aside.c_str()) == 0 ? aside : dir;
    std::error_code ec;
    std::filesystem::remove_all(gone, ec);
    return !ec && !lexists(gone);
}

bool disk_full(const std::string& dir) {
    struct statvfs v {};
    // No block left for ordinary users settles the question without creating a file. Otherwise the
    // probe below decides, and that also notices a quota.
    if (::statvfs(dir.c_str(), &v) == 0 && v.f_bavail == 0) return true;
    std::string probe;
    const int fd = create_temp_beside(dir + "/.room", kTempTag, probe);
    if (fd < 0) return errno == ENOSPC || errno == EDQUOT;
    // posix_fallocate returns the error number itself and does not set errno. Errors other than
    // the two tested count as not full.
    const int rc = ::posix_fallocate(fd, 0, 1 << 20);
    ::close(fd);
    std::remove(probe.c_str());
    return rc == ENOSPC || rc == EDQUOT;
}

int swap_by_renames(const std::string& first, const std::string& second) {
    std::string tmp = second + ".tt";
    // Tries ".tt", then ".tt1" up to ".tt999". lexists also sees dangling links, which a rename
    // would silently replace.
    for (int i = 1; lexists(tmp) && i < 1000; ++i) tmp = second + ".tt" + std::to_string(i);
    if (lexists(tmp) || tmp.size() >= KZ_PATH_LEN) return -1;
    if (std::rename(second.c_str(), tmp.c_str()) != 0) return -1;
    // At this point second exists only under the temporary name, so a failure must move it back
    // before returning.
    if (std::rename(first.c_str(), second.c_str()) != 0) {
        std::rename(tmp.c_str(), second.c_str());
        return -1;
    }
    // The undo runs in reverse order: the new second goes back to first, which frees the name
    // second for the file kept under the temporary name.
    if (std::rename(tmp.c_str(), first.c_str()) != 0) {
        std::rename(second.c_str(), first.c_str());
        std::rename(tmp.c_str(), second.c_str());
        return -1;
    }
    return 1;
}

}  // namespace kz

// ---------------- directory listing ----------------

void KZfutil_dirinfo_init(KdirInfo* info) {
    // The pointers are overwritten without being freed, so a structure that already holds names
    // must go through KZfutil_dirinfo_free first.
    if (!info) return;
    info->nfile = 0;
    std::memset(info->dirname, 0, sizeof info->dirname);
    for (char*& p : info->filename) p = nullptr;
}

void KZfutil_dirinfo_free(KdirInfo* info) {
    if (!info) return;
    // The count is clamped to the array before it is used as a bound. The structure is reset
    // afterwards, so freeing it twice finds nfile at 0 and does nothing.
    const int32_t n = std::clamp<int32_t>(info->nfile, 0, KZ_DIRINFO_MAX);
    for (int32_t i = 0; i < n; ++i) Kfree(&info->filename[i]);
    KZfutil_dirinfo_init(info);
}

int KZfutil_get_allname(const char* dir, KdirInfo* info) {
    if (!info) return -1;
    KZfutil_dirinfo_init(info);
    if (!kz::path_ok(dir)) return -1;
    DIR* d = opendir(dir);
    if (!d) return -1;
    // Plain files only: no directories, no hidden names, nothing but regular files.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (fstatat(dirfd(d), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        // Each name is stored in a block of KZ_DIRINFO_NAMELEN bytes including its terminator, so
        // longer names are left out, never cut.
        if (std::strlen(e->d_name) >= KZ_DIRINFO_NAMELEN) continue;
        names.emplace_back(e->d_name);
    }
    const bool read_failed = errno != 0;
    closedir(d);
    if (read_failed) return -1;
    // Sorting comes before the cut, so a folder with more than KZ_DIRINFO_MAX files gives the
    // first ones in byte order and not whichever readdir happened to deliver.
    std::sort(names.begin(), names.end());
    if (names.size() > KZ_DIRINFO_MAX) names.resize(KZ_DIRINFO_MAX);
    std::strcpy(info->dirname, dir);
    for (const std::string& n : names) {
        char* block = nullptr;
        // On a failed allocation the names stored so far remain in info and nfile counts them, so
        // the caller can still release them with KZfutil_dirinfo_free.
        if (do_K_ALLOC(&block, 1, KZ_DIRINFO_NAMELEN) != K_SUCCESS) return -1;
        std::memcpy(block, n.c_str(), n.size() + 1);
        info->filename[info->nfile++] = block;
    }
    return 1;
}

// ---------------- single files ----------------

int KZfutil_exist_file(const char* path) {
    if (!kz::path_ok(path)) return -1;
    // Opening the file tests that it can be read, not just that it exists. O_NONBLOCK keeps the
    // call from waiting on a named pipe that has no writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool reg = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return reg ? 1 : -1;
}

int KZfutil_exist_filesize(const char* path, float* size) {
    if (size) *size = 0.0f;
    if (!kz::path_ok(path)) return -1;
    const std::int64_t n = kz::file_size64(path);
    if (n < 0) return -1;
    // A float holds whole numbers exactly only up to 16,777,216, so larger sizes are rounded:
    // 16,777,217 becomes 16,777,216.
    if (size) *size = static_cast<float>(n);
    return 1;
}

int KZfutil_exist_filedate(const char* path, char* date) {
    if (date) date[0] = '\0';
    if (!kz::path_ok(path) || !date) return -1;
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    std::tm tm {};
    const std::time_t t = st.st_mtime;
    if (!localtime_r(&t, &tm)) return -1;
    static const char* const wd[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const mo[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11) return -1;
    char text[64];
    // The layout is that of ctime without its newline: 24 characters for a four-digit year, the
    // day padded to width 3. The names come from the tables above, so the locale has no effect.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", wd[tm.tm_wday], mo[tm.tm_mon], tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    // strncpy fills 25 bytes, padding with zeros, and the terminator goes to index 25, so date
    // must have room for at least 26 bytes.
    std::strncpy(date, text, 25);
    date[25] = '\0';
    return 1;
}

int KZfutil_copy_file(const char* src, const char* dst) {
    if (!kz::path_ok(src) || !kz::path_ok(dst)) return -1;
    std::string tmp;
    if (!kz::copy_to_temp(src, dst, tmp, kz::sync_writes())) return -1;
    // The rename replaces the target in one step, so a reader sees either the old file or the
    // complete new one. If dst is a symbolic link, the link itself is replaced.
    const bool renamed = std::rename(tmp.c_str(), dst) == 0;
    kz::io_point();
    if (!renamed) {
        std::remove(tmp.c_str());
        return -1;
    }
    // The file's data was synced before the rename; the new name lives in the folder, which is
    // synced separately.
    if (kz::sync_writes()) kz::sync_parent_dir(dst);
    return 1;
}

int KZfutil_delete_file(const char* path) {
    if (!kz::path_ok(path)) return -1;
    // 0 tells the caller that there was no regular file to delete, as opposed to -1 for a refused
    // path or a failed removal.
    if (!kz::is_regular_file(path)) return 0;
    const bool removed = unlink(path) == 0;
    kz::io_point();
    return removed ? 1 : -1;
}

int KZfutil_move_file(const char* src, const char* dst) {
    if (!kz::path_ok(src) || !kz::path_ok(dst)) return -1;
    // rename replaces an existing target in one step; a missing source leaves the target alone.
    const bool renamed = std::rename(src, dst) == 0;
    // errno is saved before io_point runs, since calls made there could overwrite it and the test
    // for EXDEV below depends on it.
    const int err = errno;
    kz::io_point();
    if (renamed) return 1;
    if (err != EXDEV || !kz::is_regular_file(src)) return -1;
    // Across file systems: copy beside the target, then remove the source.
    if (KZfutil_copy_file(src, dst) != 1) return -1;
    // If the source cannot be removed, the result is -1 although the target already holds the new
    // content; both files then exist.
    return unlink(src) == 0 ? 1 : -1;
}

int KZfutil_add_file(const char* src, const char* dst) {
    if (!kz::path_ok(src) || !kz::path_ok(dst)) return -1;
    std::FILE* in = std::fopen(src, "rb");
    if (!in) return -1;
    struct stat sst {};
    // The target is opened, and created if need be, only after the source is known to open, so a
    // missing source leaves no empty target behind. O_APPEND puts every write at the current end.
    const int fd = fstat(fileno(in), &sst) == 0 ? open(dst, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666) : -1;
    if (fd < 0) {
        std::fclose(in);
        return -1;
    }
    struct stat dst0 {};
    // The old length is kept so that a failed append can be cut back to it. Only a regular file
    // has a length that can be restored.
    const bool have_size = fstat(fd, &dst0) == 0 && S_ISREG(dst0.st_mode);
    // Only the bytes the source holds now, so appending a file to itself ends.
    bool ok = kz::pump(in, [fd](const char* p, std::size_t n) { return kz::put_fd(fd, p, n); },
                       static_cast<long long>(sst.st_size));
    std::fclose(in);
    if (!ok && have_size && ftruncate(fd, dst0.st_size) != 0) ok = false;  // the target keeps its old bytes
    if (close(fd) != 0) ok = false;
    return ok ? 1 : -1;
}

int KZfutil_swap_file(const char* first, const char* second) {
    if (!kz::path_ok(first) || !kz::path_ok(second)) return -1;
    // RENAME_EXCHANGE swaps both names in one step, so neither is missing at any moment; both must
    // exist.
    if (renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE) == 0) return 1;
    // Only errors that can mean the exchange is unsupported lead to the three renames. Others,
    // such as a missing file, would defeat those too and are returned at once.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    return kz::swap_by_renames(first, second);
}
