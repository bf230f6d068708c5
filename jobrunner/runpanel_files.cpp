// Files after a run: the FIDAP mesh of a mesher run as the project's model, the mesher's work
// files removed, results checked and moved onto the project's files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "forms/KZforms_results.h"
#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "ixforms/KZixforms_fidapgeom.h"
#include "runpanel.h"

namespace {

bool sync_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = kz::sync_fd(fd);
    close(fd);
    return ok;
}

// A result file on its way into the project: a second name beside its target (a hard link on the
// same file system, a copy on another), so that the source stays until every target is in place.
struct Staged {
    std::string source, target, tmp;
    bool copied = false;
};

// False with the file that failed and the system's reason.
bool stage(Staged& s, bool sync, const std::string** where, int* err) {
    *where = &s.source;
    // what the solver wrote is on disk before it takes a project file's name
    if (sync && !sync_file(s.source)) {
        *err = errno;
        return false;
    }
    *where = &s.target;
    if (!kz::make_temp_beside(s.target, ".tmp", s.tmp)) {
        *err = errno;
        return false;
    }
    unlink(s.tmp.c_str());  // the free name, taken by the link
    if (link(s.source.c_str(), s.tmp.c_str()) == 0) {
        kz::io_point();
        return true;
    }
    if (errno != EXDEV && errno != EPERM && errno != ENOTSUP && errno != EMLINK) {
        *err = errno;
        *where = &s.source;
        return false;
    }
    // another file system (or one without hard links): a checked, synced copy beside the target
    s.copied = true;
    errno = 0;
    if (kz::copy_to_temp(s.source, s.target, s.tmp, sync)) return true;
    *err = errno != 0 ? errno : EIO;
    s.tmp.clear();
    return false;
}

}  // namespace

bool TMainForm::fidap_filechg() {
    std::string target;
    if (item_paths.empty() || !kz::filname(item_paths[0], ".geom", target)) return false;
    return KZixforms_fidap_to_geom(fdneut_path.c_str(), target.c_str(), nullptr, nullptr) == 1;
}

void TMainForm::delete_file_type2() {
    auto del = [](const std::string& p) { unlink(p.c_str()); };
    int mt = item_meshertype();
    if (mt == 1) {
        for (const char* ext : {".FDREAD", ".fbc_old", ".fbc", ".tin", ".uns"}) del(work_dir + base_name + ext);
        del(replay_path);
        del(fdneut_path);
    } else if (mt == 2) {
        del(fdneut_path);
        for (const char* f : {"ftet.bat", "inputs.json", "ftet.mesh", "ftet.mesh_.csv", "ftet.mesh__cutting.stl",
                              "ftet.mesh__sf.obj", "ftet.mesh__sf.stl", "ftet.mesh__tracked_surface.stl",
                              "ftet.mesh__simplify.off"})
            del(work_dir + f);
        for (int i = 0; i < 14; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "vx_tmp%02d.stl", i);
            del(work_dir + name);
        }
    }
}

bool TMainForm::RenameOverFile(const std::string& source, const std::string& target) {
    return move_into_project({{source, target}});
}

bool TMainForm::move_into_project(const std::vector<std::pair<std::string, std::string>>& moves, std::string* why) {
    const bool sync = kz::sync_writes();
    std::vector<Staged> staged;
    auto fail = [&](const std::string& path, int err) {
        for (const Staged& s : staged) std::remove(s.tmp.c_str());
        if (why) *why = path + ": " + std::strerror(err);
        return false;
    };
    for (const auto& [source, target] : moves) {
        Staged s{source, target, {}, false};
        int err = 0;
        const std::string* where = nullptr;
        if (!stage(s, sync, &where, &err)) return fail(*where, err != 0 ? err : EIO);
        staged.push_back(s);
    }
    // every file is whole beside its target: now each takes its name, one rename each
    for (size_t i = 0; i < staged.size(); ++i) {
        if (std::rename(staged[i].tmp.c_str(), staged[i].target.c_str()) != 0) {
            const int err = errno;
            staged.erase(staged.begin(), staged.begin() + static_cast<long>(i));
            return fail(staged.front().target, err);
        }
        kz::io_point();
    }
    if (sync) {
        std::set<std::string> folders;
        for (const Staged& s : staged) {
            const size_t sep = s.target.find_last_of('/');
            if (folders.insert(sep == std::string::npos ? std::string() : s.target.substr(0, sep)).second)
                kz::sync_parent_dir(s.target);
        }
    }
    for (const Staged& s : staged) {
        unlink(s.source.c_str());
        kz::io_point();
    }
    return true;
}

bool TMainForm::results_whole(bool stopped, std::string* short_file) {
    const char* bad = KZforms_short_result(exec_bdsp_path.c_str(), exec_bstr_path.c_str(), stopped);
    if (!bad) return true;
    if (short_file) *short_file = bad;
    return false;
}
