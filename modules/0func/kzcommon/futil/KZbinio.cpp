#include "KZbinio.h"
#include "KZfutil.h"
#include "sysinfo/sysinfo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <fcntl.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kz {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

namespace {

template <class T>
T to_le(T v) {
    if constexpr (std::endian::native == std::endian::big) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        std::memcpy(&v, b, sizeof(T));
    }
    return v;
}

template <class T>
void swap_array(T* p, std::size_t n) {
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < n; ++i) p[i] = to_le(p[i]);
    } else {
        (void)p;
        (void)n;
    }
}

}  // namespace

// ---------------- BinReader ----------------

BinReader::~BinReader() { close(); }

bool BinReader::open(const std::string& path) {
    close();
    fp_ = std::fopen(path.c_str(), "rb");
    if (!fp_) return false;
    struct stat st {};
    if (fstat(fileno(fp_), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(fp_);
        fp_ = nullptr;
        return false;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    pos_ = 0;
    ok_ = true;
    return true;
}

bool BinReader::attach(std::FILE* fp) {
    close();
    if (!fp) return false;
    struct stat st {};
    const off_t pos = ftello(fp);
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || pos < 0) return false;
    fp_ = fp;
    owned_ = false;
    size_ = static_cast<std::uint64_t>(st.st_size);
    pos_ = static_cast<std::uint64_t>(pos);
    ok_ = true;
    return true;
}

void BinReader::close() {
    if (fp_ && owned_) std::fclose(fp_);
    owned_ = true;
    fp_ = nullptr;
    ok_ = false;
    size_ = pos_ = 0;
}

bool BinReader::fits(std::int64_t count, std::uint64_t elem_size) const {
    if (count < 0) return false;
    if (elem_size == 0) return true;
    const std::uint64_t c = static_cast<std::uint64_t>(count);
    if (c > std::numeric_limits<std::uint64_t>::max() / elem_size) return false;
    return c * elem_size <= remaining();
}

bool BinReader::seek(std::uint64_t offset) {
    if (!ok()) return false;
    if (offset > size_ || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        ok_ = false;
        return false;
    }
    // a short way forward is read past: it mostly lies in the stream's buffer already, where moving the stream
    // would cost a call to the system for every skipped field
    constexpr std::uint64_t kReadPast = 4096;
    if (offset >= pos_ && offset - pos_ <= kReadPast) {
        unsigned char scratch[kReadPast];
        return bytes(scratch, static_cast<std::size_t>(offset - pos_));
    }
    if (fseeko(fp_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        ok_ = false;
        return false;
    }
    pos_ = offset;
    return true;
}

bool BinReader::skip(std::uint64_t n) {
    if (!ok()) return false;
    if (n > remaining()) {
        ok_ = false;
        return false;
    }
    return seek(pos_ + n);
}

bool BinReader::bytes(void* dst, std::size_t n) {
    if (!ok()) return false;
    if (n == 0) return true;
    if (n > remaining()) {
        ok_ = false;
        return false;
    }
    const std::size_t got = std::fread(dst, 1, n, fp_);
    pos_ += got;
    if (got != n) {
        ok_ = false;
        return false;
    }
    return true;
}

bool BinReader::read_at(std::uint64_t offset, void* dst, std::size_t n) const {
    if (!ok() || offset > size_ || n > size_ - offset) return false;
    const int fd = fileno(fp_);
    auto* out = static_cast<unsigned char*>(dst);
    while (n > 0) {
        const ssize_t got = pread(fd, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

int BinReader::descriptor() const { return fp_ ? fileno(fp_) : -1; }

// ---------------- FileMap ----------------

namespace {
thread_local sigjmp_buf* t_map_guard = nullptr;
struct sigaction g_bus_before {};

// A read of a mapped file past its end (the file was cut while mapped) on a thread inside FileMap::guarded returns
// there; any other goes on as it would have without this handler.
void on_bus(int sig, siginfo_t* info, void* ctx) {
    if (sigjmp_buf* env = t_map_guard) siglongjmp(*env, 1);
    if (g_bus_before.sa_flags & SA_SIGINFO) {
        if (g_bus_before.sa_sigaction) return g_bus_before.sa_sigaction(sig, info, ctx);
    } else if (g_bus_before.sa_handler == SIG_IGN) {
        return;
    } else if (g_bus_before.sa_handler != SIG_DFL) {
        return g_bus_before.sa_handler(sig);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}
}  // namespace

sigjmp_buf* FileMap::guard(sigjmp_buf* env) {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = on_bus;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;  // left by a jump: SIGBUS must not stay blocked
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &g_bus_before);
    });
    sigjmp_buf* const before = t_map_guard;
    t_map_guard = env;
    return before;
}

FileMap::FileMap(const BinReader& r, std::uint64_t offset, std::size_t n) {
    if (!r.ok() || n == 0 || offset > r.size() || n > r.size() - offset) return;
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t lead = offset % page;
    if (offset - lead > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return;
    void* m = mmap(nullptr, n + lead, PROT_READ, MAP_SHARED, r.descriptor(), static_cast<off_t>(offset - lead));
    if (m == MAP_FAILED) return;
    // A range of 12 MB and more is mapped in the file cache's 2 MB blocks where it holds them so (one fault and
    // one table entry for each, where page by page took 512 entries to map, to look up and to release again: on
    // a 16 MB range of one thread's step read, the faults and releases page by page took a sixth of the read),
    // and released in whole blocks too (a part of one would split it first): a reader then holds about 2 MB of
    // the file mapped at a time, at most a sixth of what it reads (a quarter, from 8 MB, took the peak of a
    // displacement step's read past a fifth above its arrays). A smaller range is mapped page by page, so
    // that the pages it holds stay as few as a read buffer's. Advice only: a file cache in smaller pieces is
    // mapped page by page, and released in the same 2 MB steps.
    block_ = n + lead >= (std::size_t(12) << 20) ? std::size_t(2) << 20 : static_cast<std::size_t>(page);
    madvise(m, n + lead, block_ > page ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    base_ = m;
    len_ = n + lead;
    data_ = static_cast<const unsigned char*>(m) + lead;
}

FileMap::~FileMap() {
    if (base_) munmap(base_, len_);
}

void FileMap::drop(std::size_t i, std::size_t j) const {
    if (!base_) return;
    const std::uintptr_t block = block_;
    // the blocks from the one that holds byte i on (the mapping's first from its start) up to the one that holds j
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base_);
    const std::uintptr_t lo = std::max(start, reinterpret_cast<std::uintptr_t>(data_ + i) & ~(block - 1));
    const std::uintptr_t hi = reinterpret_cast<std::uintptr_t>(data_ + j) & ~(block - 1);
    if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
}

#define KZ_READ_SCALAR(name, T)        \
    bool BinReader::name(T& v) {       \
        T t{};                         \
        if (!bytes(&t, sizeof(T))) return false; \
        v = to_le(t);                  \
        return true;                   \
    }
KZ_READ_SCALAR(i16, std::int16_t)
KZ_READ_SCALAR(u16, std::uint16_t)
KZ_READ_SCALAR(i32, std::int32_t)
KZ_READ_SCALAR(u32, std::uint32_t)
KZ_READ_SCALAR(i64, std::int64_t)
KZ_READ_SCALAR(f32, float)
KZ_READ_SCALAR(f64, double)
#undef KZ_READ_SCALAR

#define KZ_READ_ARRAY(name, T)                                           \
    bool BinReader::name(T* dst, std::size_t count) {                    \
        if (!fits(static_cast<std::int64_t>(count), sizeof(T))) {        \
            ok_ = false;                                                 \
            return false;                                                \
        }                                                                \
        if (!bytes(dst, count * sizeof(T))) return false;               \
        swap_array(dst, count);                                          \
        return true;                                                     \
    }
KZ_READ_ARRAY(i16s, std::int16_t)
KZ_READ_ARRAY(i32s, std::int32_t)
KZ_READ_ARRAY(i64s, std::int64_t)
KZ_READ_ARRAY(f32s, float)
KZ_READ_ARRAY(f64s, double)
#undef KZ_READ_ARRAY

// ---------------- BinWriter ----------------

namespace {
// The error of the last write a BinWriter could not make on this thread, and the file of the last write an
// AtomicFile could not make on it (write_refusal()).
thread_local int t_stream_error = 0;
thread_local WriteRefusal t_refusal;
}  // namespace

void note_write_refusal(const std::string& file, int error) { t_refusal = WriteRefusal{file, error}; }
const WriteRefusal& write_refusal() { return t_refusal; }
void clear_write_refusal() { t_refusal = WriteRefusal{}; }

bool BinWriter::bytes(const void* src, std::size_t n) {
    if (!ok_) return false;
    if (n == 0) return true;
    if (std::fwrite(src, 1, n, fp_) != n) {
        t_stream_error = errno;
        ok_ = false;
        return false;
    }
    written_ += n;
    io_point();
    return true;
}

bool BinWriter::zeros(std::size_t n) {
    static const char z[4096] = {};
    while (n > 0 && ok_) {
        const std::size_t k = n < sizeof(z) ? n : sizeof(z);
        bytes(z, k);
        n -= k;
    }
    return ok_;
}

#define KZ_WRITE_SCALAR(name, T)          \
    bool BinWriter::name(T v) {           \
        const T t = to_le(v);             \
        return bytes(&t, sizeof(T));      \
    }
KZ_WRITE_SCALAR(i16, std::int16_t)
KZ_WRITE_SCALAR(u16, std::uint16_t)
KZ_WRITE_SCALAR(i32, std::int32_t)
KZ_WRITE_SCALAR(u32, std::uint32_t)
KZ_WRITE_SCALAR(i64, std::int64_t)
KZ_WRITE_SCALAR(f32, float)
KZ_WRITE_SCALAR(f64, double)
#undef KZ_WRITE_SCALAR

#define KZ_WRITE_ARRAY(name, T, one)                                  \
    bool BinWriter::name(const T* src, std::size_t count) {           \
        if (count == 0) return ok_;                                   \
        if (!src) {                                                   \
            ok_ = false;                                              \
            return false;                                             \
        }                                                             \
        if constexpr (std::endian::native == std::endian::little) {   \
            return bytes(src, count * sizeof(T));                     \
        } else {                                                      \
            for (std::size_t i = 0; i < count && ok_; ++i) one(src[i]); \
            return ok_;                                               \
        }                                                             \
    }
KZ_WRITE_ARRAY(i16s, std::int16_t, i16)
KZ_WRITE_ARRAY(i32s, std::int32_t, i32)
KZ_WRITE_ARRAY(i64s, std::int64_t, i64)
KZ_WRITE_ARRAY(f32s, float, f32)
KZ_WRITE_ARRAY(f64s, double, f64)
#undef KZ_WRITE_ARRAY

bool BinWriter::text(const char* src, std::size_t n) {
    std::size_t len = 0;
    if (src) {
        while (len < n && src[len] != '\0') ++len;
    }
    if (!bytes(src, len)) return false;
    return zeros(n - len);
}

// ---------------- AtomicFile ----------------

namespace {
std::atomic<bool> g_sync_writes{false};
std::atomic<bool> g_io_watched{false};
std::atomic<long> g_io_count{0};
std::atomic<long> g_io_kill_at{0};
}  // namespace

void set_sync_writes(bool on) { g_sync_writes.store(on); }
bool sync_writes() { return g_sync_writes.load(); }

bool sync_fd(int fd) {
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    io_point();
    return rc == 0;
}

bool sync_parent_dir(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    const std::string dir = sep == std::string::npos ? std::string(".") : sep == 0 ? std::string("/") : path.substr(0, sep);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = sync_fd(fd);
    ::close(fd);
    return ok;
}

void io_point() {
    if (!g_io_watched.load(std::memory_order_relaxed)) return;
    const long n = g_io_count.fetch_add(1) + 1;
    if (n == g_io_kill_at.load()) std::raise(SIGKILL);
}

void io_watch(long kill_at) {
    g_io_count.store(0);
    g_io_kill_at.store(kill_at);
    g_io_watched.store(true);
}

void io_unwatch() {
    g_io_watched.store(false);
    g_io_kill_at.store(0);
}

long io_points() { return g_io_count.load(); }

AtomicFile::~AtomicFile() { abandon(); }

namespace {
// Targets of this size and more have their cached pages dropped while they are replaced.
constexpr off_t kDropCachedFrom = off_t(16) << 20;
}  // namespace

void AtomicFile::join_drop() {
    if (drop_.joinable()) drop_.join();
}

namespace {
// Descriptors closed by one thread of the process, in the order given: the last close of a file whose name is gone
// frees its inode and blocks, which waits on the file system's journal for milliseconds even for a small file.
// A child made by fork() without exec inherits the lock as the closing thread left it (that thread stayed behind
// in the parent), so there every descriptor is closed by its caller and the lock is never touched.
class Closer {
public:
    Closer() {
        pthread_atfork(nullptr, nullptr, [] { in_child_.store(true); });
    }
    void close_later(int fd) {
        if (in_child_.load()) {
            ::close(fd);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (!started_) {
                try {
                    std::thread([this] { run(); }).detach();
                    started_ = true;
                } catch (const std::system_error&) {
                }
            }
            if (started_) {
                fds_.push_back(fd);
                ++pending_;
                cv_.notify_one();
                return;
            }
        }
        ::close(fd);  // no thread: closed here
    }

    void wait_idle() {
        if (in_child_.load()) return;  // no closing thread here: every close was made by its caller
        std::unique_lock<std::mutex> lock(mu_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void run() {
        std::vector<int> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mu_);
                cv_.wait(lock, [this] { return !fds_.empty(); });
                batch.swap(fds_);
            }
            for (const int fd : batch) ::close(fd);
            {
                std::lock_guard<std::mutex> lock(mu_);
                pending_ -= batch.size();
            }
            done_.notify_all();
            batch.clear();
        }
    }
    std::mutex mu_;
    std::condition_variable cv_, done_;
    std::vector<int> fds_;
    std::size_t pending_ = 0;  // given and not yet closed
    bool started_ = false;
    static inline std::atomic<bool> in_child_{false};
};

// Never destroyed: its thread may still be closing when the process ends.
Closer& closer() {
    static Closer* c = new Closer;
    return *c;
}
}  // namespace

void close_later(int fd) { closer().close_later(fd); }
void wait_for_closes() { closer().wait_idle(); }

// The copy replaced (or kept) let go. After the rename its last close frees its inode and blocks, as a truncation
// of the file would: later leaves that to the closing thread, so that the commit does not wait for it.
void AtomicFile::release_old(bool later) {
    const int fd = old_fd_;
    old_fd_ = -1;
    if (fd < 0) return;
    if (later) closer().close_later(fd);
    else ::close(fd);
}

bool AtomicFile::open(const std::string& target, bool text_mode) {
    (void)text_mode;  // no text/binary distinction on this platform
    abandon();
    target_ = target;
    // The copy to be replaced is held open until after the rename, which then only drops its name. A large one has
    // its cached pages dropped meanwhile, which would otherwise fall on its last close (clean pages only: its
    // contents stay what they are).
    struct stat st {};
    const bool replaces = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    recycled_ = streamed_ = 0;
    if (replaces && (st.st_size < kDropCachedFrom || recycle_))
        old_fd_ = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    else if (replaces) {
        try {
            drop_ = std::thread([this, path = target] {
                const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) return;
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                old_fd_ = fd;
            });
        } catch (const std::system_error&) {
            // no thread: the rename releases them
        }
    }
    // a fresh name beside the target by the one rule of temporary names, created exclusively
    std::string name;
    const int fd = create_temp_beside(target, kTempTag, name);
    if (fd < 0) {
        note_write_refusal(target, errno);
        return false;
    }
    sync_ = sync_writes();
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    fp_ = fdopen(fd, "wb");
    tmp_ = buf.data();
    if (!fp_) {
        note_write_refusal(target, errno);
        ::close(fd);
        std::remove(tmp_.c_str());
        tmp_.clear();
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (!fp_) return false;
    // the first step that fails gives the error the refusal names
    int error = 0;
    const bool stream_failed = std::ferror(fp_) != 0;
    bool ok = std::fflush(fp_) == 0 && !stream_failed;
    if (!ok) error = stream_failed && t_stream_error ? t_stream_error : errno;
    io_point();
    if (ok && sync_ && !(ok = sync_fd(fileno(fp_)))) error = errno;
    if (std::fclose(fp_) != 0 && ok) ok = false, error = errno;
    fp_ = nullptr;
    join_drop();
    if (ok && !(ok = std::rename(tmp_.c_str(), target_.c_str()) == 0)) error = errno;
    io_point();
    if (!ok) {
        note_write_refusal(target_, error ? error : EIO);
        std::remove(tmp_.c_str());
    }
    tmp_.clear();
    // the rename itself is made durable by syncing the folder; the data is in place either way
    if (ok && sync_) sync_parent_dir(target_);
    release_old(ok);
    return ok;
}

void AtomicFile::abandon() {
    join_drop();
    release_old(false);
    if (fp_) {
        // a writer that gave up on a write it could not make: the file is named with its error
        if (std::ferror(fp_)) note_write_refusal(target_, t_stream_error ? t_stream_error : EIO);
        std::fclose(fp_);
        fp_ = nullptr;
    }
    if (!tmp_.empty()) {
        std::remove(tmp_.c_str());
        tmp_.clear();
    }
}

// kz::write_streamed() with before(bytes) called ahead of every piece written, with its size.
static bool write_streamed_each(std::FILE* fp, const void* src, std::size_t n,
                                const std::function<void(std::size_t)>& before);

bool AtomicFile::write_streamed(const void* src, std::size_t n) {
    if (!fp_) return false;
    if (!recycle_ || old_fd_ < 0) return kz::write_streamed(fp_, src, n);
    // the copy's pages dropped at least 8 MiB at a time, ahead of what has been written (small writes then cost
    // no call each)
    return write_streamed_each(fp_, src, n, [this](std::size_t piece) {
        streamed_ += static_cast<off_t>(piece);
        if (streamed_ <= recycled_) return;
        const off_t upto = std::max(streamed_, recycled_ + (off_t(8) << 20));
        ::posix_fadvise(old_fd_, recycled_, upto - recycled_, POSIX_FADV_DONTNEED);
        recycled_ = upto;
    });
}

// ---------------- large blocks ----------------

bool write_streamed(std::FILE* fp, const void* src, std::size_t n) {
    return write_streamed_each(fp, src, n, [](std::size_t) {});
}

static bool write_streamed_each(std::FILE* fp, const void* src, std::size_t n,
                                const std::function<void(std::size_t)>& before) {
    constexpr std::size_t kPiece = std::size_t(8) << 20;
    if (n < 2 * kPiece) return before(n), std::fwrite(src, 1, n, fp) == n;
    if (std::fflush(fp) != 0) return false;
    const int fd = fileno(fp);
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0) return before(n), std::fwrite(src, 1, n, fp) == n;  // a pipe: nothing to write back
    WriteBehind behind(fd, start);
    const char* p = static_cast<const char*>(src);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < n) {
        const std::size_t end = std::min(n, done + kPiece);
        before(end - done);
        while (done < end) {
            const ssize_t w = ::write(fd, p + done, end - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
            } else if (w < 0 && errno == EINTR) {
                continue;
            } else {
                ok = false;
                break;
            }
        }
        behind.written(done);
    }
    // a failed write's own reason before a lost write-back's
    const bool kept = behind.finish();
    if (ok && !kept) errno = behind.error();
    return ok && kept;
}

void WriteBehind::written(std::uint64_t bytes) {
    if (unstarted_) return;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            unstarted_ = true;
            return;
        }
    }
    state_.store(bytes);
    state_.notify_one();
}

void WriteBehind::run() {
    std::uint64_t started = 0;
    for (;;) {
        const std::uint64_t s = state_.load();
        const std::uint64_t written = s & ~kDone;
        if (written > started) {
            if (::sync_file_range(fd_, start_ + static_cast<off_t>(started), static_cast<off_t>(written - started),
                                  SYNC_FILE_RANGE_WRITE) != 0 &&
                (errno == EIO || errno == ENOSPC))
                note_lost(errno);
            started = written;
            if (persist_ && ::fdatasync(fd_) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT))
                note_lost(errno);
        } else if (s & kDone) {
            return;
        } else {
            state_.wait(s);
        }
    }
}

bool WriteBehind::finish() {
    if (thread_.joinable()) {
        state_.fetch_or(kDone);
        state_.notify_one();
        thread_.join();
    }
    return lost_.load() == 0;
}

// ---------------- magic ----------------

bool write_magic(BinWriter& w, const char* magic) { return w.text(magic, 8); }

bool read_magic(BinReader& r, const char* want, std::size_t ncmp, char* out) {
    char m[9] = {};
    if (!r.bytes(m, 8)) return false;
    if (out) std::memcpy(out, m, 9);
    if (ncmp > 8) ncmp = 8;
    return std::strncmp(m, want, ncmp) == 0;
}

// ---------------- whole files ----------------

bool read_file_bytes(const std::string& path, std::vector<unsigned char>& out) {
    BinReader r;
    if (!r.open(path)) return false;
    if (r.size() > std::numeric_limits<std::size_t>::max() / 2) return false;
    out.resize(static_cast<std::size_t>(r.size()));
    return r.bytes(out.data(), out.size());
}

bool write_file_atomic(const std::string& path, const void* data, std::size_t n) {
    AtomicFile f(path);
    if (!f.is_open()) return false;
    BinWriter w(f.handle());
    if (!w.bytes(data, n)) return false;
    return f.commit();
}

std::int64_t file_size64(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool memory_can_hold(std::uint64_t bytes) { return kz::pf::memory_can_hold(bytes); }

}  // namespace kz
