// Little-endian binary reading and writing, field by field, and the atomic file replace
// used by every file reader and writer of the library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace kz {

// Reads little-endian fields from a file. Every read reports success; a short read marks the
// reader failed and every later read fails too. Counts taken from a file are checked with
// fits() against the bytes that remain before anything is allocated.
class BinReader {
public:
    BinReader() = default;
    explicit BinReader(const std::string& path) { open(path); }
    ~BinReader();
    BinReader(const BinReader&) = delete;
    BinReader& operator=(const BinReader&) = delete;

    // false when the file cannot be opened (callers then answer "missing": 0).
    bool open(const std::string& path);
    // Reads from a caller's open file, from its current position; the file stays the caller's
    // (close() leaves it open) and its position moves with the reads.
    bool attach(std::FILE* fp);
    bool is_open() const { return fp_ != nullptr; }
    void close();

    bool ok() const { return fp_ != nullptr && ok_; }
    void fail() { ok_ = false; }
    std::uint64_t size() const { return size_; }
    std::uint64_t tell() const { return pos_; }
    std::uint64_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
    // true when count items of elem_size bytes are still in the file (no overflow, count >= 0).
    bool fits(std::int64_t count, std::uint64_t elem_size) const;

    bool seek(std::uint64_t offset);
    bool skip(std::uint64_t n);

    bool bytes(void* dst, std::size_t n);
    // n bytes at offset, the position and the state left as they are; safe from several threads at once.
    bool read_at(std::uint64_t offset, void* dst, std::size_t n) const;
    bool u8(std::uint8_t& v) { return bytes(&v, 1); }
    bool i8(std::int8_t& v) { return bytes(&v, 1); }
    bool i16(std::int16_t& v);
    bool u16(std::uint16_t& v);
    bool i32(std::int32_t& v);
    bool u32(std::uint32_t& v);
    bool i64(std::int64_t& v);
    bool f32(float& v);
    bool f64(double& v);

    // Arrays of count items; fail without reading when the file is too short.
    bool i16s(std::int16_t* dst, std::size_t count);
    bool i32s(std::int32_t* dst, std::size_t count);
    bool i64s(std::int64_t* dst, std::size_t count);
    bool f32s(float* dst, std::size_t count);
    bool f64s(double* dst, std::size_t count);

    // A fixed text field of n bytes, kept byte for byte (NUL padding included).
    bool text(char* dst, std::size_t n) { return bytes(dst, n); }

    std::FILE* handle() { return fp_; }
    int descriptor() const;

private:
    std::FILE* fp_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    bool ok_ = false;
    bool owned_ = true;
};

// A read-only mapping of bytes [offset, offset + n) of a reader's file, read straight from the system's file cache
// (no copy into a buffer of ours). Pages that were read are released with drop(), so that the mapped pages the
// process holds stay as few as a read buffer's (a range of 12 MB and more: about one 2 MB block, in which the file
// cache may map it whole); a page dropped and read again is mapped again. ok() is false when
// the range could not be mapped (the caller then reads the bytes instead).
class FileMap {
public:
    FileMap(const BinReader& r, std::uint64_t offset, std::size_t n);
    ~FileMap();
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;
    bool ok() const { return data_ != nullptr; }
    // the byte at offset + i
    const unsigned char* data() const { return data_; }
    // Runs fn(), which reads the mapping, on this thread: false, instead of the end of the process, when a read
    // finds the file shorter than it was when mapped (another program cut it); fn then stopped where it read.
    // fn must hold nothing that needs its destructor run.
    template <class Fn>
    bool guarded(Fn&& fn) const {
        sigjmp_buf here;
        sigjmp_buf* const outer = guard(&here);
        if (sigsetjmp(here, 0) != 0) {
            guard(outer);
            return false;
        }
        fn();
        guard(outer);
        return true;
    }
    // releases the mapped blocks (pages, or 2 MB blocks in a range of 12 MB and more) from the one that holds byte
    // i of the range up to the one that holds byte j (kept: it may still be read); safe from several threads at
    // once
    void drop(std::size_t i, std::size_t j) const;

private:
    // makes env this thread's place to return to from a read past the file's end; the last one back
    static sigjmp_buf* guard(sigjmp_buf* env);
    void* base_ = nullptr;
    std::size_t len_ = 0;
    std::size_t block_ = 0;  // what drop() releases at a time: a page, or a 2 MB block
    const unsigned char* data_ = nullptr;
};

// Writes little-endian fields to a FILE*. A failed write marks the writer failed.
class BinWriter {
public:
    explicit BinWriter(std::FILE* fp) : fp_(fp), ok_(fp != nullptr) {}
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    std::uint64_t written() const { return written_; }

    bool bytes(const void* src, std::size_t n);
    bool zeros(std::size_t n);
    bool u8(std::uint8_t v) { return bytes(&v, 1); }
    bool i16(std::int16_t v);
    bool u16(std::uint16_t v);
    bool i32(std::int32_t v);
    bool u32(std::uint32_t v);
    bool i64(std::int64_t v);
    bool f32(float v);
    bool f64(double v);
    bool i16s(const std::int16_t* src, std::size_t count);
    bool i32s(const std::int32_t* src, std::size_t count);
    bool i64s(const std::int64_t* src, std::size_t count);
    bool f32s(const float* src, std::size_t count);
    bool f64s(const double* src, std::size_t count);
    // A fixed text field of n bytes: the text's bytes, cut at n, NUL padded.
    bool text(const char* src, std::size_t n);

private:
    std::FILE* fp_;
    bool ok_;
    std::uint64_t written_ = 0;
};

// Writes a file under a temporary name in the target's folder and renames it over the target
// on commit(), so a failed write never destroys the previous copy. Without commit() the
// temporary file is removed. The copy to be replaced is held open until after the rename, which
// then only drops its name: freeing its inode and blocks falls on the last close, which commit()
// leaves to a closing thread of the process. A large one (16 MiB and more) has its cached pages
// dropped by a second thread while the new copy is written (its data on disk stays as it is
// until the rename).
// The last write on this thread that an AtomicFile (or a copy beside its target) could not make: the target's path
// and the system's error number (ENOSPC, EACCES, ...), for a caller whose writer says only that it failed and that
// wrote more than one file. Empty until a write is refused; clear_write_refusal() empties it.
struct WriteRefusal {
    std::string file;
    int error = 0;
};
const WriteRefusal& write_refusal();
void clear_write_refusal();
void note_write_refusal(const std::string& file, int error);

class AtomicFile {
public:
    AtomicFile() = default;
    explicit AtomicFile(const std::string& target, bool text_mode = false) { open(target, text_mode); }
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open(const std::string& target, bool text_mode = false);
    bool is_open() const { return fp_ != nullptr; }
    // Data that must survive a power cut: commit() then syncs the file before its rename and the
    // folder after it. Off unless set (or switched on for the process by set_sync_writes()).
    void set_sync(bool on) { sync_ = on; }
    // Set before open(), for a file written through write_streamed() below: the copy to be replaced has its cached
    // pages dropped by that write on the writing thread, each piece's worth just before the piece is written,
    // instead of by a second thread. The new pages then come from those just freed on the same processor: pages
    // that a second thread frees go to its own processor's lists, and the writer's may come from memory the
    // machine has to map in afresh (several times slower to fill). The copy's contents stay what they are.
    void recycle_replaced(bool on) { recycle_ = on; }
    // kz::write_streamed() into the file, dropping the replaced copy's pages as it goes (recycle_replaced()).
    bool write_streamed(const void* src, std::size_t n);
    std::FILE* handle() { return fp_; }
    const std::string& temp_path() const { return tmp_; }
    // Flushes, closes (checked) and renames. false when anything failed; the target is then unchanged.
    bool commit();
    void abandon();

private:
    void join_drop();
    void release_old(bool later);

    std::FILE* fp_ = nullptr;
    std::string target_;
    std::string tmp_;
    bool sync_ = false;
    bool recycle_ = false;
    off_t streamed_ = 0;  // bytes written through write_streamed()
    off_t recycled_ = 0;  // how much of the replaced copy it has dropped
    std::thread drop_;  // dropping the cached pages of the copy to be replaced
    int old_fd_ = -1;   // that copy held open (by drop_ for a large one: read after it is joined)
};

// Writes n bytes at fp's position; false unless every byte was written. A block of at least 16 MiB goes to the
// file's descriptor in 8 MiB pieces while a second thread starts the system's write-back of every piece written, so
// that the copy into the page cache and the disk's work on the pieces before it overlap, instead of all of that work
// falling on the close, the sync, or the rename over the previous copy.
bool write_streamed(std::FILE* fp, const void* src, std::size_t n);

// The system's write-back of a file's bytes started as they are written, by a second thread, so that the disk works
// on what is written while the writer goes on, and a later sync, a close or a rename over an older copy waits only
// for the last of them. written() gives the bytes written so far from start; finish() (or the destructor) ends the
// thread once it has started the write-back of all of them, false when the system reported a write of the file as
// lost. The thread is started by the first written() only. With persist, the thread also has the disk keep what it
// has written (fdatasync) before it goes on: a file that is to be synced anyway then leaves its sync only the last
// of its bytes to keep, where the disk would otherwise keep all of them at once.
class WriteBehind {
public:
    WriteBehind(int fd, off_t start, bool persist = false) : fd_(fd), start_(start), persist_(persist) {}
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    ~WriteBehind() { finish(); }
    void written(std::uint64_t bytes);
    bool finish();
    // the system's error for the write it reported lost (EIO, ENOSPC), 0 while none was
    int error() const { return lost_.load(); }

private:
    static constexpr std::uint64_t kDone = std::uint64_t(1) << 63;
    void run();
    // the first reason the system gave for a lost write is the one kept
    void note_lost(int error) {
        int none = 0;
        lost_.compare_exchange_strong(none, error);
    }
    int fd_;
    off_t start_;
    bool persist_;
    std::atomic<std::uint64_t> state_{0};  // bytes written so far; kDone added once the writer stops
    std::atomic<int> lost_{0};
    std::thread thread_;
    bool unstarted_ = false;  // no thread could be started: the write-back is the system's own
};

// Whether every AtomicFile opened from now on syncs on commit (off by default).
void set_sync_writes(bool on);
bool sync_writes();
// fsync of an open descriptor, retried on EINTR; and of the folder that holds path (its entries,
// so that a rename or removal there survives a power cut).
bool sync_fd(int fd);
bool sync_parent_dir(const std::string& path);
// Closes fd on a thread kept for it, later: the last close of a file whose names are all removed frees its blocks
// and cached pages, which takes a while for a large one. In a child made by fork() without exec, at once.
void close_later(int fd);
// Waits until every descriptor given to close_later() so far is closed: the blocks of the copies replaced are then
// free again (what a measure of the disk's room, right after a write, must see).
void wait_for_closes();

// Test hook of the write path: every data write, rename, removal and sync of the library's writers
// passes io_point(). A test counts the points a writer passes (io_watch(0)) or has the process
// killed with SIGKILL at the n-th point (io_watch(n)), to see what a kill there leaves on disk.
// Unwatched, a point costs one relaxed load.
void io_point();
void io_watch(long kill_at);
void io_unwatch();
long io_points();

// The 8-byte magic that opens every binary project file: the text NUL padded to 8 bytes.
bool write_magic(BinWriter& w, const char* magic);
// Reads the 8-byte magic into out (9 bytes, NUL-terminated) and compares its first ncmp bytes
// with want. false on a short read or a different magic.
bool read_magic(BinReader& r, const char* want, std::size_t ncmp, char* out = nullptr);

// Whole-file helpers.
bool read_file_bytes(const std::string& path, std::vector<unsigned char>& out);
bool write_file_atomic(const std::string& path, const void* data, std::size_t n);
// 64-bit size of a regular file; -1 when it does not exist or is no regular file.
std::int64_t file_size64(const std::string& path);
bool file_exists(const std::string& path);
// Whether the machine's memory could hold an allocation of this many bytes (true when the
// memory size is unknown); readers ask before they allocate what a file's header claims. The memory is the
// machine's, or KZ_MEMORY_LIMIT_MB megabytes where that is set lower (a run that must stay within less,
// such as the replay of hostile inputs).
bool memory_can_hold(std::uint64_t bytes);

}  // namespace kz
