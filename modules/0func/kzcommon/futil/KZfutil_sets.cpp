// A project's files as a set: copy, replace by choice, delete; and the file of one kind.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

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
// the whole set fail: nothing is changed, or everything changed is put back.
class ProjectChange {
public:
    ~ProjectChange() {
        for (Op& op : ops_)
            if (!op.staged.empty()) std::remove(op.staged.c_str());
    }

    // Stages a copy of src over dst.
    void copy(const std::string& src, const std::string& dst, bool counts) {
        Op op;
        op.target = dst;
        op.counts = counts;
        if (!copy_to_temp(src, dst, op.staged)) {
            if (counts) failed_ = true;
            return;
        }
        ops_.push_back(op);
    }

    // Stages the removal of dst.
    void remove(const std::string& dst, bool counts) {
        Op op;
        op.target = dst;
        op.counts = counts;
        ops_.push_back(op);
    }

    void fail() { failed_ = true; }

    int commit() {
        if (failed_) return -1;
        for (std::size_t i = 0; i < ops_.size(); ++i) {
            Op& op = ops_[i];
            if (!apply(op)) {
                if (op.counts) {
                    undo(i);
                    return -1;
                }
                if (!op.staged.empty()) std::remove(op.staged.c_str());
                op.staged.clear();
            }
        }
        for (Op& op : ops_)
            if (op.done && !op.backup.empty()) std::remove(op.backup.c_str());
        return 1;
    }

private:
    struct Op {
        std::string target;
        std::string staged;  // new content; empty for a removal
        std::string backup;  // the old target while the change is open
        bool counts = false;
        bool done = false;
    };

    static bool apply(Op& op) {
        if (lexists(op.target)) {
            if (!make_temp_beside(op.target, ".bak", op.backup)) return false;
            if (std::rename(op.target.c_str(), op.backup.c_str()) != 0) {
                std::remove(op.backup.c_str());
                op.backup.clear();
                return false;
            }
        }
        if (!op.staged.empty()) {
            if (std::rename(op.staged.c_str(), op.target.c_str()) != 0) {
                if (!op.backup.empty()) std::rename(op.backup.c_str(), op.target.c_str());
                op.backup.clear();
                return false;
            }
            op.staged.clear();
        }
        op.done = true;
        return true;
    }

    // Puts back every change made before op n.
    void undo(std::size_t n) {
        for (std::size_t j = n; j-- > 0;) {
            Op& op = ops_[j];
            if (!op.done) continue;
            if (op.backup.empty()) {
                std::remove(op.target.c_str());
            } else {
                std::rename(op.backup.c_str(), op.target.c_str());
            }
            op.done = false;
        }
    }

    std::vector<Op> ops_;
    bool failed_ = false;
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
            if (st.counts) change.fail();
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

int KZfutil_project_replace(const KfileFlags* copy, const char* src, const KfileFlags* del, const char* dst) {
    if (!copy || !del) return -1;
    kz::ProjectChange change;
    for (const kz::Step& st : kz::k_steps) {
        const bool to_copy = copy->*st.kind != 0;
        const bool to_delete = !to_copy && del->*st.kind != 0;
        if (!to_copy && !to_delete) continue;
        std::string s, d;
        const bool named = to_copy ? kz::names(src, dst, st.ext, s, d) : (dst && kz::filname(dst, st.ext, d));
        if (!named) {
            if (st.counts) change.fail();
            continue;
        }
        if (to_copy) {
            change.copy(s, d, st.counts);  // a missing source counts where the kind counts
        } else if (kz::is_regular_file(d)) {
            change.remove(d, st.counts);
        }
    }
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
