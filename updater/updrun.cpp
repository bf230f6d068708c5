// The update run: directories, then complete copies beside their targets, then the copies put
// in place together.
#include "updrun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "updcheck.h"

namespace updater {

namespace {

// An open descriptor, closed with its holder.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Closes now; false when the close reported an error.
    bool close_checked() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The relative path without separators at its end, split into its folder part ("" for none) and
// its last component.
void split_entry(std::string rel, std::string* folder, std::string* name) {
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    size_t p = rel.rfind('/');
    *folder = p == std::string::npos ? std::string() : rel.substr(0, p + 1);
    *name = p == std::string::npos ? rel : rel.substr(p + 1);
}

// Opens a folder for the *at calls, when it resolves to a place inside root; else -1.
Fd open_dir_within(const std::string& dir, const std::string& root) {
    std::string r = resolved_path(dir.empty() ? "." : dir);
    if (r.empty() || !lies_within(r, root)) return Fd();
    return Fd(open(r.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool usable_name(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// A free name beside `name` in dir for a temporary or backup copy: "." + name + tag + suffix.
std::string side_name(const std::string& name, const char* tag) {
    static std::mt19937 gen(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    char sfx[16];
    std::snprintf(sfx, sizeof sfx, "%08x", static_cast<unsigned>(gen()));
    // room for the tag and suffix within a file name's 255 bytes
    return "." + name.substr(0, 200) + tag + sfx;
}

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A new file under a free temporary name beside name in dir (its name in temp); not open when none can be made.
Fd open_temp_beside(const Fd& dir, const std::string& name, std::string* temp) {
    Fd o;
    for (int attempt = 0; attempt < 100 && !o.ok(); ++attempt) {
        *temp = side_name(name, ".new-");
        o = Fd(openat(dir.get(), temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!o.ok() && errno != EEXIST) break;
    }
    return o;
}

// A complete copy waiting beside its target.
struct Staged {
    Fd dir;
    std::string name, temp, backup;
    bool had_old = false;
    FileAction* action = nullptr;
};

// The written temporary copy finished: its permission bits, synced and closed (all checked), then taken as out's;
// removed again, false, when the writing (ok) or any of these failed.
bool finish_stage(bool ok, mode_t mode, Fd& dir, Fd& o, const std::string& name, const std::string& temp,
                  Staged* out) {
    ok = ok && fchmod(o.get(), mode) == 0;
    ok = ok && fsync(o.get()) == 0;
    ok = o.close_checked() && ok;
    if (!ok) {
        unlinkat(dir.get(), temp.c_str(), 0);
        return false;
    }
    out->dir = std::move(dir);
    out->name = name;
    out->temp = temp;
    return true;
}

// Copies the package file of rel to a temporary name beside its target. False, with nothing left
// behind, when the source is not a file inside the package, the target's folder is not inside the
// installation, or any step of the copy fails.
bool stage_copy(const std::string& rel, const std::string& exeDir, const std::string& src_root,
                const std::string& targetDir, const std::string& dst_root, Staged* out) {
    std::string folder, name;
    split_entry(rel, &folder, &name);
    if (!usable_name(name) || rel.back() == '/') return false;
    std::string src = resolved_path(exeDir + rel);
    if (src.empty() || src == src_root || !lies_within(src, src_root)) return false;
    Fd in(open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sst;
    if (!in.ok() || fstat(in.get(), &sst) != 0 || !S_ISREG(sst.st_mode)) return false;

    Fd dir = open_dir_within(targetDir + folder, dst_root);
    if (!dir.ok()) return false;
    struct stat tst;
    if (fstatat(dir.get(), name.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(tst.st_mode)) return false;

    std::string temp;
    Fd o = open_temp_beside(dir, name, &temp);
    if (!o.ok()) return false;

    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(in.get(), buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        if (!write_all(o.get(), buf, static_cast<size_t>(r))) {
            ok = false;
            break;
        }
    }
    // the package file's permission bits, never set-user-ID or set-group-ID
    return finish_stage(ok, sst.st_mode & 0777, dir, o, name, temp, out);
}

// The installation's version file as the package leaves it: line 2's version and revision words those the
// package names, everything else as it was. Empty when the file has no second line.
std::string versioned(const std::string& old, const UpdatePackage& pkg) {
    const size_t start = old.find('\n');
    if (start == std::string::npos) return {};
    const size_t end = std::min(old.find('\n', start + 1), old.size());
    std::string line = old.substr(start + 1, end - start - 1);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    size_t at = line.find_first_not_of(" \t");  // past the version word and the revision word
    for (int word = 0; word < 2 && at != std::string::npos; ++word) {
        at = line.find_first_of(" \t", at);
        if (at != std::string::npos) at = line.find_first_not_of(" \t", at);
    }
    const std::string rest = at == std::string::npos ? "" : " " + line.substr(at);
    return old.substr(0, start + 1) + "version" + pkg.updVersion + " " + rev_text(pkg.updRevision) + rest +
           (cr ? "\r" : "") + old.substr(end);
}

// Stages the installation's version file rewritten for the package, unless the package carries that file
// itself or names no revision; *line gets its new second line. False when it cannot be staged.
bool stage_version_file(const UpdatePackage& pkg, const std::string& targetDir, const std::string& dst_root,
                        const std::vector<std::string>& carried, Staged* out, std::string* line) {
    const std::string name = version_file_name(pkg.updEdition);
    if (pkg.updRevision < 0 || std::find(carried.begin(), carried.end(), name) != carried.end()) return true;
    std::ifstream in(targetDir + name, std::ios::binary);
    if (!in) return true;  // an installation without one has nothing to say of its revision
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text = versioned(old, pkg);
    Fd dir = open_dir_within(targetDir, dst_root);
    std::string temp;
    Fd o = dir.ok() && !text.empty() ? open_temp_beside(dir, name, &temp) : Fd();
    if (!o.ok()) return false;
    if (!finish_stage(write_all(o.get(), text.data(), text.size()), 0644, dir, o, name, temp, out)) return false;
    *line = text.substr(text.find('\n') + 1);
    *line = line->substr(0, line->find_first_of("\r\n"));
    return true;
}

// Moves the existing target (if any) to a backup name, then the copy onto the target. False, with
// the target as it was, when either rename fails.
bool put_in_place(Staged& s) {
    struct stat st;
    s.had_old = fstatat(s.dir.get(), s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (s.had_old) {
        bool moved = false;
        for (int attempt = 0; attempt < 100 && !moved; ++attempt) {
            s.backup = side_name(s.name, ".old-");
            moved = renameat2(s.dir.get(), s.name.c_str(), s.dir.get(), s.backup.c_str(), RENAME_NOREPLACE) == 0;
            if (!moved && errno != EEXIST) break;
        }
        if (!moved) {
            s.had_old = false;
            s.backup.clear();
            return false;
        }
    }
    if (renameat(s.dir.get(), s.temp.c_str(), s.dir.get(), s.name.c_str()) == 0) return true;
    if (s.had_old) renameat(s.dir.get(), s.backup.c_str(), s.dir.get(), s.name.c_str());
    s.had_old = false;
    s.backup.clear();
    return false;
}

// Undoes a placed copy: the backup back onto the target, or a target that was new removed.
void take_back(Staged& s) {
    if (s.had_old)
        renameat(s.dir.get(), s.backup.c_str(), s.dir.get(), s.name.c_str());
    else
        unlinkat(s.dir.get(), s.name.c_str(), 0);
}

DirOutcome make_dir(const std::string& rel, const std::string& targetDir, const std::string& root) {
    if (root.empty()) return DirOutcome::Failed;
    const std::string p = targetDir + rel;
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return lies_within(resolved_path(p), root) ? DirOutcome::Skipped : DirOutcome::Failed;
    std::string folder, name;
    split_entry(rel, &folder, &name);
    if (!usable_name(name)) return DirOutcome::Failed;
    Fd dir = open_dir_within(targetDir + folder, root);  // the parent must exist: none is made
    if (!dir.ok()) return DirOutcome::Failed;
    return mkdirat(dir.get(), name.c_str(), 0777) == 0 ? DirOutcome::Created : DirOutcome::Failed;
}

}  // namespace

bool lies_within(const std::string& path, const std::string& root) {
    if (path.empty() || root.empty()) return false;
    if (path == root) return true;
    const std::string prefix = root.back() == '/' ? root : root + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

RunOutcome apply_package(const UpdatePackage& pkg, const std::string& exeDir, const std::string& targetDir) {
    RunOutcome out;
    const std::string dst_root = resolved_path(targetDir), src_root = resolved_path(exeDir);

    for (int i = 0; i < pkg.dirCount && i < kListRoom; ++i) {
        DirAction a{pkg.dirList[i], make_dir(entry_path(pkg.dirList[i]), targetDir, dst_root)};
        if (a.outcome == DirOutcome::Failed) ++out.failCount;
        out.dirs.push_back(std::move(a));
    }

    // every file is copied beside its target before any is put in place
    const std::pair<int, const std::array<std::string, kListRoom>*> lists[2] = {{pkg.newCount, &pkg.newList},
                                                                                {pkg.replCount, &pkg.replList}};
    std::vector<FileAction>* actions[2] = {&out.newFiles, &out.replFiles};
    for (int l = 0; l < 2; ++l) {
        int n = std::min(std::max(lists[l].first, 0), kListRoom);
        actions[l]->resize(static_cast<size_t>(n));
    }
    std::vector<Staged> staged;
    bool copies_complete = true;
    for (int l = 0; l < 2; ++l) {
        for (size_t i = 0; i < actions[l]->size(); ++i) {
            const std::string rel = entry_path((*lists[l].second)[i]);
            FileAction& a = (*actions[l])[i];
            a.name = last_component(rel);
            Staged s;
            a.ok = !dst_root.empty() && !src_root.empty() && stage_copy(rel, exeDir, src_root, targetDir, dst_root, &s);
            if (!a.ok) {
                ++out.failCount;
                copies_complete = false;
                continue;
            }
            s.action = &a;
            staged.push_back(std::move(s));
        }
    }

    // the version file says what the package made of the installation, placed with the files
    std::vector<std::string> carried;
    for (int l = 0; l < 2; ++l)
        for (size_t i = 0; i < actions[l]->size(); ++i) carried.push_back(entry_path((*lists[l].second)[i]));
    if (copies_complete) {
        Staged s;
        std::string line;
        if (!stage_version_file(pkg, targetDir, dst_root, carried, &s, &line)) {
            ++out.failCount;
            copies_complete = false;
        } else if (!line.empty()) {
            out.version = version_file_name(pkg.updEdition) + " : " + line;
            staged.push_back(std::move(s));
        }
    }

    size_t placed = 0;
    if (copies_complete) {
        while (placed < staged.size() && put_in_place(staged[placed])) ++placed;
        if (placed < staged.size()) {
            // one could not be put in place: every one before it goes back
            if (staged[placed].action) staged[placed].action->ok = false;
            ++out.failCount;
            for (size_t i = placed; i-- > 0;) take_back(staged[i]);
            placed = 0;
        }
    }
    out.placed = copies_complete && placed == staged.size();
    if (!out.placed) out.version.clear();
    for (auto& s : staged) {
        if (out.placed) {
            if (s.had_old) unlinkat(s.dir.get(), s.backup.c_str(), 0);
        } else {
            unlinkat(s.dir.get(), s.temp.c_str(), 0);
        }
    }
    return out;
}

}  // namespace updater
