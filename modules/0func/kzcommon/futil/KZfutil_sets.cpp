// A project's files as a set: copy, replace by choice, delete; and the file of one kind.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "KZbinio.h"
#include "KZfutil.h"

namespace kz {
namespace {

using FlagMember = int32_t KfileFlags::*;

// The order of every set operation: results first, the system file last.
struct Step {
    const char* ext;
    FlagMember kind;
    bool counts;
    bool with_rst;  // ".sol" and ".shl": only together with ".rst"
};

const Step k_steps[] = {
    {".rst", &KfileFlags::fs_rst, true, false},    {".sol", &KfileFlags::fs_rst, false, true},
    {".shl", &KfileFlags::fs_rst, false, true},    {".log", &KfileFlags::fs_log, false, false},
    {".Astr", &KfileFlags::fs_solc, false, false}, {".Adsp", &KfileFlags::fs_soln, false, false},
    {".Bstr", &KfileFlags::fs_solc, true, false},  {".Bdsp", &KfileFlags::fs_soln, true, false},
    {".cond", &KfileFlags::fs_cond, true, false},  {".forc", &KfileFlags::fs_forc, true, false},
    {".prop", &KfileFlags::fs_prop, true, false},  {".phan", &KfileFlags::fs_phan, true, false},
    {".geom", &KfileFlags::fs_geom, true, false},  {".mesh", &KfileFlags::fs_mesh, true, false},
    {".roi", &KfileFlags::fs_roi, true, false},    {".ctm", &KfileFlags::fs_ctm, true, false},
    {".pai", &KfileFlags::fs_pai, true, false},    {".set", &KfileFlags::fs_set, true, false},
    {".sys", &KfileFlags::fs_sys, true, false},
};

bool lexists(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

// Changes to a project's files, staged and then made in one go. A counting step that fails makes
// the whole set fail: nothing is changed, or everything changed is put back. A durable change syncs
// its staged files before the first rename and the folders after the last; with a journal it is one
// step even across a kill: the journal lists every rename before the first one is made.
class ProjectChange {
public:
    explicit ProjectChange(bool durable = false) : durable_(durable) {}
    ~ProjectChange() {
        for (Op& op : ops_)
            if (!op.step.staged.empty()) std::remove(op.step.staged.c_str());
    }

    // Stages a copy of src over dst.
    void copy(const std::string& src, const std::string& dst, bool counts) {
        Op op;
        op.step.target = dst;
        op.counts = counts;
        CopyResult made;
        FileFailure why;
        if (!copy_to_temp(src, dst, op.step.staged, durable_, &made, &why)) {
            if (counts) {
                failed_ = true;
                note(why);
            }
            return;
        }
        op.step.size = made.size;
        op.step.hash = made.hash;
        ops_.push_back(op);
    }

    // Takes a new file already written under a temporary name beside dst (make_temp_beside) as dst's new content.
    void adopt(const std::string& staged, const std::string& dst) {
        Op op;
        op.step.target = dst;
        op.step.staged = staged;
        op.counts = true;
        if (!file_content_hash(staged, op.step.size, op.step.hash)) {
            failed_ = true;
            note(FileFailure{staged, errno});
        }
        ops_.push_back(op);
    }

    // Stages the removal of dst.
    void remove(const std::string& dst, bool counts) {
        Op op;
        op.step.target = dst;
        op.counts = counts;
        ops_.push_back(op);
    }

    void fail(const std::string& file) {
        failed_ = true;
        note(FileFailure{file, 0});
    }
    // The first failure of the change: the file and the system's reason.
    const FileFailure& failure() const { return failure_; }

    int commit(const std::string& journal = std::string()) {
        if (failed_) return -1;
        if (!journal.empty() && !open_journal(journal)) return -1;
        for (std::size_t i = 0; i < ops_.size(); ++i) {
            Op& op = ops_[i];
            FileFailure why;
            if (!apply(op.step, op.linked, why)) {
                if (op.counts) {
                    note(why);
                    // the journal stays when something could not be put back: the next open finishes it
                    if (undo(i) && !journal.empty()) close_journal(journal);
                    return -1;
                }
                if (!op.step.staged.empty()) std::remove(op.step.staged.c_str());
                op.step.staged.clear();
                // a file that may fail leaves the journal, which lists only what the save puts in place
                op.dropped = true;
                if (!journal.empty()) write_save_journal(journal, journal_steps());
                continue;
            }
            op.done = true;
        }
        if (durable_) sync_folders();
        for (Op& op : ops_)
            if (op.done && !op.step.backup.empty()) remove_backup(op.step.backup);
        if (!journal.empty()) close_journal(journal);
        return 1;
    }

private:
    struct Op {
        SaveStep step;  // staged: new content, empty for a removal; backup: the old target while open
        SaveStep journaled;  // the step as the journal lists it, before any of it was done
        bool counts = false;
        bool done = false;
        bool dropped = false;
        bool linked = false;  // the backup is a second name of the old target
    };

    std::vector<SaveStep> journal_steps() const {
        std::vector<SaveStep> steps;
        for (const Op& op : ops_)
            if (!op.dropped) steps.push_back(op.journaled);
        return steps;
    }

    // Every old target gets its backup name now, and the journal names them all.
    bool open_journal(const std::string& journal) {
        for (Op& op : ops_) {
            op.step.had_old = lexists(op.step.target);
            if (op.step.had_old && !make_temp_beside(op.step.target, kBackupTag, op.step.backup)) {
                note(FileFailure{op.step.target, errno});
                for (Op& o : ops_)
                    if (!o.step.backup.empty()) std::remove(o.step.backup.c_str());
                return false;
            }
            op.journaled = op.step;
        }
        if (write_save_journal(journal, journal_steps())) return true;
        note(FileFailure{journal, errno});
        for (Op& op : ops_)
            if (!op.step.backup.empty()) std::remove(op.step.backup.c_str());
        return false;
    }

    void close_journal(const std::string& journal) {
        if (durable_) sync_folders();
        std::remove(journal.c_str());
        io_point();
        if (durable_) sync_parent_dir(journal);
    }

    void sync_folders() {
        std::vector<std::string> done;
        for (const Op& op : ops_) {
            const std::size_t sep = op.step.target.find_last_of('/');
            const std::string dir = sep == std::string::npos ? std::string() : op.step.target.substr(0, sep);
            if (std::find(done.begin(), done.end(), dir) != done.end()) continue;
            done.push_back(dir);
            sync_parent_dir(op.step.target);
        }
    }

    // The old target keeps a second name (the backup) before the new file is renamed over it, so that the
    // target's name holds the old or the new content at every moment, also for readers that know nothing of
    // the save. A file system without hard links gets the backup by a rename instead: the name is then
    // missing between the two renames.
    static bool keep_backup(SaveStep& s, bool& linked, FileFailure& why) {
        if (s.backup.empty() && !make_temp_beside(s.target, kBackupTag, s.backup)) {
            why = FileFailure{s.target, errno};
            return false;
        }
        // a folder under a file's name is never replaced
        struct stat st {};
        bool kept = lstat(s.target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
        if (kept) {
            std::remove(s.backup.c_str());  // the empty name kept for it
            io_point();
            linked = link(s.target.c_str(), s.backup.c_str()) == 0;
            kept = linked || std::rename(s.target.c_str(), s.backup.c_str()) == 0;
            if (!kept) why = FileFailure{s.target, errno};
            io_point();
        } else {
            why = FileFailure{s.target, EISDIR};
        }
        if (!kept) {
            std::remove(s.backup.c_str());
            s.backup.clear();
        }
        return kept;
    }

    static bool apply(SaveStep& s, bool& linked, FileFailure& why) {
        if (lexists(s.target)) {
            if (!keep_backup(s, linked, why)) return false;
        } else if (!s.backup.empty()) {
            std::remove(s.backup.c_str());  // the target went away since the journal was written
            s.backup.clear();
        }
        const bool done = s.staged.empty() ? !linked || std::remove(s.target.c_str()) == 0
                                           : std::rename(s.staged.c_str(), s.target.c_str()) == 0;
        if (!done) why = FileFailure{s.target, errno};
        io_point();
        if (!done) {
            // the target still holds the old file when it was linked, else it waits at the backup name
            if (!s.backup.empty()) {
                if (linked)
                    std::remove(s.backup.c_str());
                else
                    std::rename(s.backup.c_str(), s.target.c_str());
            }
            s.backup.clear();
            return false;
        }
        s.staged.clear();
        return true;
    }

    // Puts back every change made before op n; false when something could not be put back.
    bool undo(std::size_t n) {
        bool ok = true;
        for (std::size_t j = n; j-- > 0;) {
            Op& op = ops_[j];
            if (!op.done) continue;
            if (op.step.backup.empty()) {
                if (std::remove(op.step.target.c_str()) != 0) ok = false;
            } else if (std::rename(op.step.backup.c_str(), op.step.target.c_str()) != 0) {
                ok = false;
            }
            io_point();
            op.step.backup.clear();
            op.done = false;
        }
        for (std::size_t j = n; j < ops_.size(); ++j)
            if (!ops_[j].step.backup.empty()) std::remove(ops_[j].step.backup.c_str());
        return ok;
    }

    // The old file's name removed; the file itself (its blocks and cached pages, a large file's take a while) is
    // let go by the closing thread when this was its last name.
    static void remove_backup(const std::string& backup) {
        const int fd = ::open(backup.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        std::remove(backup.c_str());
        io_point();
        if (fd >= 0) close_later(fd);
    }

    void note(const FileFailure& why) {
        if (failure_.empty()) failure_ = why;
    }

    std::vector<Op> ops_;
    FileFailure failure_;
    bool failed_ = false;
    bool durable_ = false;
};

bool names(const char* src, const char* dst, const char* ext, std::string& s, std::string& d) {
    return src && dst && filname(src, ext, s) && filname(dst, ext, d);
}

}  // namespace
}  // namespace kz

int KZfutil_project_copy(const char* src, const char* dst) {
    kz::ProjectChange change;
    const bool with_rst = KZfutil_exist_filtype(src, ".rst") == 1;
    for (const kz::Step& st : kz::k_steps) {
        std::string s, d;
        if (!kz::names(src, dst, st.ext, s, d)) {
            if (st.counts) change.fail(std::string(dst ? dst : "") + st.ext);
            continue;
        }
        if (st.with_rst || st.kind == &KfileFlags::fs_rst) {
            if (with_rst) change.copy(s, d, st.counts);
        } else if (!st.counts) {
            change.copy(s, d, false);  // tried whether or not the source has it
        } else if (kz::is_regular_file(s)) {
            change.copy(s, d, true);
        }
    }
    return change.commit();
}

namespace kz {
namespace {

// Stages the replace of KZfutil_project_replace into change.
void stage_replace(ProjectChange& change, const KfileFlags* copy, const char* src, const KfileFlags* del,
                   const char* dst) {
    for (const kz::Step& st : kz::k_steps) {
        const bool to_copy = copy->*st.kind != 0;
        const bool to_delete = !to_copy && del->*st.kind != 0;
        if (!to_copy && !to_delete) continue;
        std::string s, d;
        const bool named = to_copy ? kz::names(src, dst, st.ext, s, d) : (dst && kz::filname(dst, st.ext, d));
        if (!named) {
            if (st.counts) change.fail(std::string(dst ? dst : "") + st.ext);
            continue;
        }
        if (to_copy) {
            change.copy(s, d, st.counts);  // a missing source counts where the kind counts
        } else if (kz::is_regular_file(d)) {
            change.remove(d, st.counts);
        }
    }
}

}  // namespace

int project_replace_journaled(const KfileFlags* copy, const char* src, const KfileFlags* del, const char* dst,
                              FileFailure* why) {
    auto failed = [&](const FileFailure& f) {
        if (why) *why = f;
        return -1;
    };
    std::string journal;
    if (!copy || !del || !dst || !save_journal_name(dst, journal)) return failed(FileFailure{dst ? dst : "", ENAMETOOLONG});
    // the journal of an interrupted earlier save that cannot be finished names the files it could not put back
    if (recover_project_save(dst) == SaveRecovery::Failed) return failed(FileFailure{journal, 0});
    ProjectChange change(true);
    stage_replace(change, copy, src, del, dst);
    if (change.commit(journal) == 1) return 1;
    return failed(change.failure());
}

int project_put_journaled(const std::vector<std::pair<std::string, std::string>>& files, const char* project,
                          FileFailure* why) {
    auto failed = [&](const FileFailure& f) {
        if (why) *why = f;
        return -1;
    };
    std::string journal;
    if (!project || !save_journal_name(project, journal)) return failed(FileFailure{project ? project : "", ENAMETOOLONG});
    if (recover_project_save(project) == SaveRecovery::Failed) return failed(FileFailure{journal, 0});
    ProjectChange change(true);
    for (const auto& [staged, target] : files) change.adopt(staged, target);
    if (change.commit(journal) == 1) return 1;
    return failed(change.failure());
}

}  // namespace kz

int KZfutil_project_replace(const KfileFlags* copy, const char* src, const KfileFlags* del, const char* dst) {
    if (!copy || !del) return -1;
    kz::ProjectChange change;
    kz::stage_replace(change, copy, src, del, dst);
    return change.commit();
}

int KZfutil_project_delete(const char* path) {
    bool failed = false;
    const bool with_rst = KZfutil_exist_filtype(path, ".rst") == 1;
    for (const kz::Step& st : kz::k_steps) {
        if ((st.with_rst || st.kind == &KfileFlags::fs_rst) && !with_rst) continue;
        const int rc = KZfutil_delete_filtype(path, st.ext);
        if (rc == -1 && st.counts) failed = true;
    }
    return failed ? -1 : 1;
}

int KZfutil_copy_filtype(const char* src, const char* dst, const char* ext) {
    std::string s, d;
    if (!kz::names(src, dst, ext, s, d)) return -1;
    return KZfutil_copy_file(s.c_str(), d.c_str());
}

int KZfutil_delete_filtype(const char* path, const char* ext) {
    std::string p;
    if (!path || !kz::filname(path, ext, p)) return -1;
    return KZfutil_delete_file(p.c_str());
}

int KZfutil_exist_filtype(const char* path, const char* ext) {
    std::string p;
    if (!path || !kz::filname(path, ext, p)) return -1;
    return kz::is_regular_file(p) ? 1 : -1;
}

int KZfutil_move_filtype(const char* src, const char* dst, const char* ext) {
    std::string s, d;
    if (!kz::names(src, dst, ext, s, d)) return -1;
    return KZfutil_move_file(s.c_str(), d.c_str());
}
