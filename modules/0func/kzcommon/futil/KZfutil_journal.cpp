// The journal of a project save: which files a save renames, from where to where, written before the
// first rename and removed after the last, and what opening a project does with one that is still there.
//
// Layout (text, one save step a line, every path as its byte length, a colon and its bytes):
//   KZSAVE <format 1|2> <steps>
//   <C|D> <had old 0|1> <size> <checksum, 16 hex digits> <n>:<target> <n>:<staged> <n>:<backup>
//   END
// C puts the staged copy in place of the target, D removes the target; the backup name is where the
// old target waits (empty when there was none). The checksum is the file's ContentHash in format 2 (written
// now), its SerialHash in format 1 (journals left by earlier versions, still finished).
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "KZbinio.h"
#include "KZfutil.h"

namespace kz {
namespace {

constexpr const char* kJournalExt = ".journal";
constexpr std::size_t kMaxSteps = 64;  // a save has 19 kinds at most

bool exists(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

void put_path(std::string& out, const std::string& p) {
    out += ' ';
    out += std::to_string(p.size());
    out += ':';
    out += p;
}

// Reads "<n>:<bytes>" after one space at text[pos].
bool get_path(const std::string& text, std::size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != ' ') return false;
    ++pos;
    std::size_t n = 0, digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 5) {
        n = n * 10 + static_cast<std::size_t>(text[pos++] - '0');
        ++digits;
    }
    if (digits == 0 || pos >= text.size() || text[pos] != ':' || n >= KZ_PATH_LEN) return false;
    ++pos;
    if (n > text.size() - pos) return false;
    out = text.substr(pos, n);
    pos += n;
    return true;
}

// A journal lies beside its project and names only that project's files (<folder>/<base>.<...>): a journal that
// names any other file is refused, so opening a project can never rename or remove files elsewhere.
bool project_file(const std::string& journal, const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path j = fs::path(journal).lexically_normal();
    const fs::path p = fs::path(path).lexically_normal();
    if (p.parent_path() != j.parent_path()) return false;
    const std::string prefix = j.stem().string() + ".";
    const std::string name = p.filename().string();
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

bool whole(const SaveStep& s, const std::string& path) {
    std::uint64_t size = 0, hash = 0;
    const bool read = s.format == 1 ? file_serial_hash(path, size, hash) : file_content_hash(path, size, hash);
    return read && size == s.size && hash == s.hash;
}

// The new content of a copy step is whole where it lies now: still staged, or already in place.
bool new_content_whole(const SaveStep& s) {
    if (s.staged.empty()) return true;  // a removal
    return exists(s.staged) ? whole(s, s.staged) : whole(s, s.target);
}

bool ignore_missing(int rc) { return rc == 0 || errno == ENOENT; }

// Every step to its new state, then the backups removed. Each action can be repeated after a kill.
bool roll_forward(const std::vector<SaveStep>& steps) {
    bool ok = true;
    for (const SaveStep& s : steps) {
        if (s.staged.empty()) {
            ok = ignore_missing(std::remove(s.target.c_str())) && ok;
        } else if (exists(s.staged)) {
            ok = std::rename(s.staged.c_str(), s.target.c_str()) == 0 && ok;
        }
        io_point();
    }
    for (const SaveStep& s : steps) sync_parent_dir(s.target);
    for (const SaveStep& s : steps)
        if (!s.backup.empty()) ok = ignore_missing(std::remove(s.backup.c_str())) && ok;
    return ok;
}

// Whether every old file can still be put back: it waits under its backup name (moved there, or a hard link
// made before the target was replaced), or it is still at the target (never replaced, or already put back by
// an earlier undo that was cut short).
bool old_files_kept(const std::vector<SaveStep>& steps) {
    for (const SaveStep& s : steps)
        if (s.had_old && !exists(s.backup) && !exists(s.target)) return false;
    return true;
}

// Every step back to its old state, then the staged copies removed. Each action can be repeated after a kill:
// a backup already moved back is gone, a staged copy already removed is done.
bool roll_back(const std::vector<SaveStep>& steps) {
    bool ok = true;
    for (const SaveStep& s : steps) {
        // the target still holds the old file while the new one is staged (a removal: while the target is there);
        // the backup name is then the empty name kept for it or a hard link to it
        const bool target_old = s.staged.empty() || exists(s.staged) ? exists(s.target) : false;
        if (s.had_old) {
            if (target_old)
                ok = ignore_missing(std::remove(s.backup.c_str())) && ok;
            else if (exists(s.backup))
                ok = std::rename(s.backup.c_str(), s.target.c_str()) == 0 && ok;
            // else put back by an earlier undo
        } else if (!s.staged.empty() && !exists(s.staged)) {
            ok = ignore_missing(std::remove(s.target.c_str())) && ok;  // placed, or removed by an earlier undo
        }
        io_point();
    }
    for (const SaveStep& s : steps) sync_parent_dir(s.target);
    for (const SaveStep& s : steps)
        if (!s.staged.empty()) {
            ok = ignore_missing(std::remove(s.staged.c_str())) && ok;
            io_point();
        }
    return ok;
}

}  // namespace

int remove_save_debris(const std::string& project) {
    std::string journal;
    if (!save_journal_name(project, journal) || exists(journal)) return 0;  // a journal's files are its own
    const std::size_t sep = journal.find_last_of('/');
    const std::string dir = sep == std::string::npos ? std::string(".") : sep == 0 ? std::string("/") : journal.substr(0, sep);
    std::string base = sep == std::string::npos ? journal : journal.substr(sep + 1);
    base = base.substr(0, base.size() - std::strlen(kJournalExt)) + ".";
    return remove_dead_temps(dir, base);
}

bool save_journal_name(const std::string& project, std::string& out) { return filname(project, kJournalExt, out); }

bool write_save_journal(const std::string& journal, const std::vector<SaveStep>& steps) {
    if (steps.size() > kMaxSteps) return false;
    std::string text = "KZSAVE 2 " + std::to_string(steps.size()) + "\n";
    for (const SaveStep& s : steps) {
        char head[80];
        std::snprintf(head, sizeof head, "%c %d %" PRIu64 " %016" PRIx64, s.staged.empty() ? 'D' : 'C',
                      s.had_old ? 1 : 0, s.size, s.hash);
        text += head;
        put_path(text, s.target);
        put_path(text, s.staged);
        put_path(text, s.backup);
        text += '\n';
    }
    text += "END\n";
    AtomicFile f(journal);
    if (!f.is_open()) return false;
    f.set_sync(true);
    if (std::fwrite(text.data(), 1, text.size(), f.handle()) != text.size()) return false;
    io_point();
    return f.commit();
}

bool read_save_journal(const std::string& journal, std::vector<SaveStep>& steps) {
    steps.clear();
    std::vector<unsigned char> bytes;
    if (!read_file_bytes(journal, bytes) || bytes.size() > kMaxSteps * 4 * KZ_PATH_LEN) return false;
    const std::string text(bytes.begin(), bytes.end());
    unsigned long count = 0;
    int format = 0, used = 0;
    if (std::sscanf(text.c_str(), "KZSAVE %d %lu\n%n", &format, &count, &used) != 2 || used == 0 ||
        (format != 1 && format != 2) || count > kMaxSteps)
        return false;
    std::size_t pos = static_cast<std::size_t>(used);
    for (unsigned long i = 0; i < count; ++i) {
        SaveStep s;
        char kind = 0;
        int had = 0;
        std::uint64_t size = 0, hash = 0;
        int n = 0;
        if (std::sscanf(text.c_str() + pos, "%c %d %" SCNu64 " %16" SCNx64 "%n", &kind, &had, &size, &hash, &n) != 4 ||
            (kind != 'C' && kind != 'D') || (had != 0 && had != 1))
            return false;
        pos += static_cast<std::size_t>(n);
        if (!get_path(text, pos, s.target) || !get_path(text, pos, s.staged) || !get_path(text, pos, s.backup))
            return false;
        if (pos >= text.size() || text[pos] != '\n' || s.target.empty()) return false;
        ++pos;
        if ((kind == 'C') == s.staged.empty() || (had == 1) == s.backup.empty()) return false;
        for (const std::string* p : {&s.target, &s.staged, &s.backup})
            if (!p->empty() && !project_file(journal, *p)) return false;
        s.had_old = had == 1;
        s.size = size;
        s.hash = hash;
        s.format = format;
        steps.push_back(std::move(s));
    }
    return text.compare(pos, std::string::npos, "END\n") == 0;
}

SaveRecovery recover_project_save(const std::string& project) {
    std::string journal;
    if (!save_journal_name(project, journal)) return SaveRecovery::Failed;
    if (!exists(journal)) {
        remove_save_debris(project);
        return SaveRecovery::None;
    }
    std::vector<SaveStep> steps;
    if (!read_save_journal(journal, steps)) return SaveRecovery::Failed;
    bool forward = true;
    for (const SaveStep& s : steps)
        if (!new_content_whole(s)) forward = false;
    // new files that are not whole while old ones are already gone: neither state can be had, so nothing is touched
    if (!forward && !old_files_kept(steps)) return SaveRecovery::Failed;
    if (!(forward ? roll_forward(steps) : roll_back(steps))) return SaveRecovery::Failed;
    if (std::remove(journal.c_str()) != 0) return SaveRecovery::Failed;
    io_point();
    sync_parent_dir(journal);
    remove_save_debris(project);
    return forward ? SaveRecovery::Completed : SaveRecovery::RolledBack;
}

}  // namespace kz
