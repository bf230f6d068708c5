// File names and paths: double-byte aware scanning of path text, project file names built from
// a project path, temporary names, directory listing and single-file operations.
//
// Paths use '/' as separator; a backslash that is a single-byte character counts as a separator
// too (paths from other installations). Output buffers hold KZ_PATH_LEN bytes; a path (with an
// appended extension or name) longer than KZ_PATH_LEN - 1 bytes is refused, never truncated.
// No function changes the process's current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#define KZ_PATH_LEN 512
#define KZ_DIRINFO_MAX 5000
#define KZ_DIRINFO_NAMELEN 256

// Directory listing: plain files of one directory.
struct KdirInfo {
    int32_t nfile;                         // names held, at most KZ_DIRINFO_MAX
    char dirname[KZ_PATH_LEN];             // the directory listed
    char* filename[KZ_DIRINFO_MAX];        // heap blocks of KZ_DIRINFO_NAMELEN bytes; null beyond nfile
};

// ---- double-byte scanning ----
int KZfutil_check_kanji(const char* text, int pos);
void KZfutil_check_kanji_list(const char* text, char* classes);
const char* KZfutil_avsbug_strrchr(const char* text, int c);

// ---- copies with conversion (output emptied when the result would not fit KZ_PATH_LEN) ----
void KZfutil_avsbug_copy_string(const char* in, char* out);
void KZfutil_avsbug_added_string(const char* in, char* out);
void KZfutil_avsbug_copy_addyen(const char* in, char* out);
void KZfutil_avsbug_copy_addyen2ascii(const char* in, char* out);
void KZfutil_avsbug_copy_addunix(const char* in, char* out);
void KZfutil_reset_fname_tounix(const char* in, char* out);
void KZfutil_reset_file_pcunix(const char* value, char* out);

// ---- name derivation: 1, or 0 when the input is null, empty or the result too long ----
int KZfutil_get_filname(const char* path, const char* ext, char* out);
int KZfutil_get_name(const char* path, char* out);
int KZfutil_get_name_proj(const char* path, char* out);
int KZfutil_get_name_file(const char* path, char* out);
int KZfutil_get_filtype(const char* path, char* out);  // -1 when there is no extension
int KZfutil_get_dirname(const char* path, char* out);
int KZfutil_get_dirname_unix(const char* path, char* out);

// ---- temporary names: 1; 0 for a bad argument or a too long name; -1 when the directory is missing ----
int KZfutil_get_tmpname(const char* dir, char* out);
int KZfutil_get_numtmpname(const char* dir, int num, char* out);
int KZfutil_get_arbtmpname(const char* dir, const char* name, const char* ext, char* out);

// ---- directory listing ----
void KZfutil_dirinfo_init(KdirInfo* info);
void KZfutil_dirinfo_free(KdirInfo* info);
int KZfutil_get_allname(const char* dir, KdirInfo* info);

// ---- single files ----
int KZfutil_exist_file(const char* path);
int KZfutil_exist_filesize(const char* path, float* size);
int KZfutil_exist_filedate(const char* path, char* date);
int KZfutil_copy_file(const char* src, const char* dst);
int KZfutil_delete_file(const char* path);
int KZfutil_move_file(const char* src, const char* dst);
int KZfutil_add_file(const char* src, const char* dst);
int KZfutil_swap_file(const char* first, const char* second);

// ---- byte-order file I/O ----
int KZfutil_fread_swap(void* buf, int32_t size, int32_t count, std::FILE* fp);
int KZfutil_fwrite_swap(const void* data, int32_t size, int32_t count, std::FILE* fp);
int KZfutil_copy_ascii_swap(const char* src, const char* dst, const char* ext);

// ---- project file sets ----
// Choice of kinds, in the order of the system file's flags; non-zero means chosen.
struct KfileFlags {
    int32_t fs_sys;
    int32_t fs_set;
    int32_t fs_pai;
    int32_t fs_ctm;
    int32_t fs_roi;
    int32_t fs_mesh;
    int32_t fs_geom;
    int32_t fs_prop;
    int32_t fs_forc;
    int32_t fs_cond;
    int32_t fs_soln;
    int32_t fs_solc;
    int32_t fs_phan;
    int32_t fs_log;
    int32_t fs_rst;
};

// Whole-project copies and replaces are all or nothing: the new files are staged under temporary
// names and renamed into place with the system file last; when a counting step fails the target
// project is left exactly as it was and the result is -1.
int KZfutil_project_copy(const char* src, const char* dst);
int KZfutil_project_replace(const KfileFlags* copy, const char* src, const KfileFlags* del, const char* dst);
int KZfutil_project_delete(const char* path);
int KZfutil_copy_filtype(const char* src, const char* dst, const char* ext);
int KZfutil_delete_filtype(const char* path, const char* ext);
int KZfutil_exist_filtype(const char* path, const char* ext);
int KZfutil_move_filtype(const char* src, const char* dst, const char* ext);

namespace kz {
// Leading "$XP_PATH" replaced through the installed expander; the path unchanged otherwise.
std::string expand_xp_path(const char* path);
// The project file name of one kind built from a project path (KZfutil_get_filname); false when it
// cannot be built.
bool filname(const std::string& path, const char* ext, std::string& out);
// 1 when the path is an existing regular file (stat), else 0.
bool is_regular_file(const std::string& path);
// A checksum of a run of bytes, one serial chain over their 8-byte words, that does not depend on how they are
// split into calls (a check that a file is whole, not a protection against tampering). The save journals of
// format 1 hold it for their files.
class SerialHash {
public:
    void add(const void* data, std::size_t n);
    std::uint64_t value() const;

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
    std::uint64_t pending_ = 0;
    unsigned npending_ = 0;
    std::uint64_t size_ = 0;
};
// The checksum of a file's bytes, as the save journals of format 2 hold it: the serial checksum of each MiB
// (the last one shorter), then the serial checksum of those, as 8 little-endian bytes each, in order. It does not
// depend on how the bytes are split into calls, and a file's MiBs can be summed on every processor at once.
class ContentHash {
public:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;
    void add(const void* data, std::size_t n);
    std::uint64_t value() const;
    // The value of a run of whole chunks' checksums (and a last shorter one), as add() over their bytes gives.
    static std::uint64_t of_chunks(const std::vector<std::uint64_t>& chunks);

private:
    SerialHash outer_, chunk_;
    std::size_t in_chunk_ = 0;
};
// Size and checksum (ContentHash) of a regular file, its MiBs read and summed on every processor; false when it
// cannot be read.
bool file_content_hash(const std::string& path, std::uint64_t& size, std::uint64_t& hash);
// The same with the serial checksum (SerialHash) of the save journals of format 1.
bool file_serial_hash(const std::string& path, std::uint64_t& size, std::uint64_t& hash);

// Size and checksum of a copy made beside its target.
struct CopyResult {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};
// Why an operation on files failed: the file it was reading, writing, renaming or removing, and the system's
// error number (0 when the system gave none).
struct FileFailure {
    std::string file;
    int error = 0;
    bool empty() const { return file.empty(); }
};
// The system's reason for an error number in the user's language ("No space left on device", "Permission
// denied", ...).
std::string file_error_text(int error);
// Whether an error number is one of a write that the disk or the folder refused (no space, quota, read-only,
// permission, input/output, file size).
bool write_error(int error);
// "<file>: <reason>" of a failure, in the user's language.
std::string file_failure_text(const FileFailure& f);
// Removes a folder of this process's own, with what it holds, while another of its threads may still write into it
// (a stop's clean-up runs beside the program's work): it is first renamed aside ("<dir>.gone", a name the sweep of
// its maker's folders still takes), so that what is written there meanwhile finds no folder and nothing is left.
// false when something of it is left.
bool remove_own_folder(const std::string& dir);
// Whether the disk of a folder is full, by the system's codes only: no block left, or a megabyte cannot be
// reserved in a file made there (ENOSPC or EDQUOT; the file is removed again). A write that did not fit may have
// left less room than it needed, but not a megabyte.
bool disk_full(const std::string& dir);

// Copies src to a new temporary file in dst's folder (checked reads, writes and close); false
// (nothing left behind) on any failure. The caller renames tmp over dst or removes it. With sync the
// copy is on disk before it returns; with out its size and checksum are given, with why the file that failed
// (src when it cannot be read, else dst) and the system's reason.
bool copy_to_temp(const std::string& src, const std::string& dst, std::string& tmp, bool sync = false,
                  CopyResult* out = nullptr, FileFailure* why = nullptr);

// One file of a project save: the new content staged beside the target (empty for a removal), the
// free name the old target moves to while the save is open, whether there was an old target, and the
// size and checksum of the new content.
struct SaveStep {
    std::string target, staged, backup;
    bool had_old = false;
    std::uint64_t size = 0, hash = 0;
    int format = 2;  // the journal's: 2, hash a ContentHash; 1 (written before), a SerialHash
};
// The save journal of the project at path (any of its files): "<base>.journal" beside it.
bool save_journal_name(const std::string& project, std::string& out);
// Writes the journal (synced, with its folder) before the first file of a save is renamed.
bool write_save_journal(const std::string& journal, const std::vector<SaveStep>& steps);
bool read_save_journal(const std::string& journal, std::vector<SaveStep>& steps);
// What opening a project found of an interrupted save.
enum class SaveRecovery { None, Completed, RolledBack, Failed };
// A save interrupted at any point, finished from its journal: completed when every new file is whole,
// else the old files put back (also when an earlier undo was itself cut short); the journal is removed then,
// and the debris of earlier saves with it (remove_save_debris). Failed leaves the journal for a later try.
SaveRecovery recover_project_save(const std::string& project);
// Removes the temporary files beside the project's files (temp_owner's names starting "<base>.") that a process
// of this host which has ended left behind, unless a journal still names its files; how many.
int remove_save_debris(const std::string& project);
// Temporary files beside a target are all named "<target><tag><pid>.<n>.<m>": tag kTempTag for new content on
// its way to the target, kBackupTag for an old file kept while a save runs; pid is the process that made it.
inline constexpr const char* kTempTag = ".tmp";
inline constexpr const char* kBackupTag = ".bak";
// Creates a new empty file under such a name (the usual permissions of a new file); its descriptor, or -1 with
// errno set.
int create_temp_beside(const std::string& target, const char* tag, std::string& name);
// The pid of the process that made the temporary file of this name (file name only), 0 when it is none. Names of
// older writers, "<target>.tmp<pid>.<n>", are temporaries too.
long temp_owner(const std::string& name);
// Removes the temporary files in dir whose names start with prefix and whose maker, a process of this host, has
// ended; how many.
int remove_dead_temps(const std::string& dir, const std::string& prefix);
// A folder a process makes for itself in a place others share (TMPDIR): "<dir>/<prefix><pid>.<6 characters>",
// made new (mode 0700) and named in `made`, with a lock in it that the process holds for as long as it lives
// (the file ".owner.lock"; closed once the folder is removed). false with errno set when it cannot be made.
bool make_owned_folder(const std::string& dir, const std::string& prefix, std::string& made);
// Removes, with what they hold, the folders in dir that make_owned_folder named with prefix and whose maker has
// ended: what a run killed outright left behind. A maker has ended when its folder's lock can be taken (also where
// its process number means another process: a run in another container or host sharing the place); a folder
// without a lock by its maker's process of this host (gone, or a zombie its parent has not reaped yet). Only
// folders of this user on the place's own file system and mount; each walked from the folder above it, never
// through a link, and a folder mounted inside it is left, with the folders that hold it. How many were removed
// whole; each one's path and the number of files and folders it held into *removed when given.
int remove_dead_folders(const std::string& dir, const std::string& prefix,
                        std::vector<std::pair<std::string, std::uintmax_t>>* removed = nullptr);
// KZfutil_project_replace as one step for the project at dst: the staged files synced, a journal
// written before the first rename and removed after the last (an interrupted earlier save of dst is
// finished first), the folder synced. 1, or -1 with the project as it was, and with why (when given) the first
// file that failed and the system's reason.
int project_replace_journaled(const KfileFlags* copy, const char* src, const KfileFlags* del, const char* dst,
                              FileFailure* why = nullptr);
// New files of the project at project (any of its files), each written under a temporary name beside its target
// (make_temp_beside with kTempTag), put in place as one step as project_replace_journaled does: files holds
// (staged, target) pairs. 1, or -1 with the project's files as they were, the staged files removed, and with why
// the first file that failed and the system's reason.
int project_put_journaled(const std::vector<std::pair<std::string, std::string>>& files, const char* project,
                          FileFailure* why = nullptr);
// Creates an empty file under a free temporary name beside target (tag kTempTag or kBackupTag), for a later
// rename over it.
bool make_temp_beside(const std::string& target, const char* tag, std::string& tmp);
// The swap by three renames through a free temporary name, undoing the earlier renames when a
// later one fails. Used where the file system cannot exchange two names at once.
int swap_by_renames(const std::string& first, const std::string& second);
}  // namespace kz
