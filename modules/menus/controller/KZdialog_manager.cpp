// Between the file menu's dialogs and the project controller: the open and save dialogs' results and the close
// and exit requests turned into request flags of "menuStatus" (dialog_manager), the answers of the close and
// exit confirmations (dialog_after), and the completion and overwrite check of a typed file name (file_check).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "err.h"
#include "menus/generic/KZgeneric.h"
#include "om.h"


namespace {

const char* const kManager = "dialog_manager";

// A string parameter; false (nothing reported) when it cannot be read.
bool read_str(OMobj_id obj, const char* name, std::string& v) {
    char* buf = nullptr;
    const bool ok = OMget_name_str_val(obj, OMstr_to_name(name), &buf, 0) == 1;
    if (ok) v = buf ? buf : "";
    std::free(buf);
    return ok;
}

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); }

// The same file: equal paths, or two names of one existing file.
bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

int KZfunc_dialog_manager_open(const char* name, OMobj_id status) {
    const KZmodule_params ms(status, kManager);
    char sys[KZ_PATH_LEN];
    if (KZfutil_get_filname(name, ".sys", sys) != 1) return ms.fail("KZfutil_get_filname(SYSTEM)"), -1;
    if (KZfutil_exist_file(sys) != 1) return -1;
    return ms.set("filename", std::string(sys)) && ms.set("opt_r_on", 1) ? 1 : -1;
}

// The target is not emptied here: the controller's save-as replaces it whole only after every copy succeeded.
// The working copy itself is refused as a target.
int KZfunc_dialog_manager_save(const char* name, OMobj_id status) {
    const KZmodule_params ms(status, kManager);
    char sys[KZ_PATH_LEN], project[KZ_PATH_LEN];
    if (KZfutil_get_filname(name, ".sys", sys) != 1) return ms.fail("KZfutil_get_filname(SYSTEM)"), -1;
    if (KZfutil_get_name_proj(sys, project) != 1) return ms.fail("KZfutil_get_name_proj(SYSTEM)"), -1;
    std::string prjname;
    read_str(status, "prjname", prjname);
    if (project[0] == '\0' || (!prjname.empty() && same_file(sys, prjname)))
        return ms.fail("project name unknown."), -1;
    return ms.set("filename", std::string(sys)) && ms.set("opt_w_on", 1) ? 1 : -1;
}

// 1 with ask = whether the close must be confirmed first; -1 after a report.
int KZfunc_dialog_manager_close(OMobj_id status, int* ask) {
    const KZmodule_params ms(status, kManager);
    int changed = 0, mode = 0;
    *ask = 0;
    if (!ms.get("changed", changed) || !ms.get("mode", mode)) return -1;
    if (mode > 0 && changed != 0) {
        *ask = 1;
        return 1;
    }
    return ms.set("opt_c_on", 1) ? 1 : -1;
}

int KZfunc_dialog_manager_exit(OMobj_id status, int* ask) {
    const KZmodule_params ms(status, kManager);
    const char* question = KZlang_text("Exit VOXARA?", "VOXARA を終了しますか？");
    std::string prjname;
    int changed = 0, mode = 0;
    *ask = 0;
    if (!ms.get("prjname", prjname) || !ms.get("changed", changed) || !ms.get("mode", mode)) return -1;
    if (mode > 0 && changed != 0) {
        *ask = 1;
        return 1;
    }
    if (ERRsync_yesno_dialog(0, "VOXARA", question) != 0) {
        if (mode > 0) KZfutil_project_delete(prjname.c_str());
        OMprocess_exit(0);
    }
    return 1;
}

int KZdialog_manager_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, kManager);
    std::string openfile, savefile;
    const bool has_open = read_str(obj, "openfile", openfile), has_save = read_str(obj, "savefile", savefile);
    int closed = 0, visible = 0, exit = 0;
    if (!p.get("closed", closed) || !p.get("visible", visible) || !p.get("exit", exit)) return 0;
    OMobj_id status = sub(obj, "menuStatus");
    if (OMis_null_obj(status)) return p.fail_get("menuStatus");

    if (has_open && p.changed("openfile", seq_num)) {
        if (KZfunc_dialog_manager_open(openfile.c_str(), status) != 1 && !p.set("open_err", 1)) return 0;
        char sys[KZ_PATH_LEN];
        if (KZfutil_get_filname(openfile.c_str(), ".sys", sys) != 1) return p.fail("KZfutil_get_filname(SYSTEM)");
        return p.set("filename", std::string(sys)) ? 1 : 0;
    }
    if (has_save && p.changed("savefile", seq_num)) {
        if (KZfunc_dialog_manager_save(savefile.c_str(), status) != 1) return p.fail("KZfunc_dialog_manager_save");
        return 1;
    }
    int ask = 0;
    if (closed != 0 && p.changed("closed", seq_num)) {
        if (KZfunc_dialog_manager_close(status, &ask) != 1) return p.fail("KZfunc_dialog_manager_close");
        return ask && !p.set("dlog_close", 1) ? 0 : 1;
    }
    if ((visible == 0 && p.changed("visible", seq_num)) || (exit != 0 && p.changed("exit", seq_num))) {
        if (KZfunc_dialog_manager_exit(status, &ask) != 1) return p.fail("KZfunc_dialog_manager_exit");
        return p.set(ask ? "dlog_exit" : "sync", 1) ? 1 : 0;
    }
    return 1;
}

int KZdialog_after_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "dialog_after");
    const char* const answers[] = {"cl_yes", "cl_no", "ex_yes", "ex_no", "ex_cancel"};
    int value[5] = {};
    for (int k = 0; k < 5; ++k)
        if (!p.get(answers[k], value[k])) return 0;
    OMobj_id status = sub(obj, "menuStatus");
    if (OMis_null_obj(status)) return p.fail_get("menuStatus");
    const KZmodule_params ms(status, "dialog_after");
    int chosen = -1;
    for (int k = 0; k < 5 && chosen < 0; ++k)
        if (value[k] != 0 && p.changed(answers[k], seq_num)) chosen = k;
    auto sync_while_hidden = [&] {
        int visible = 0;
        if (!ms.get("visible", visible)) return false;
        return visible != 0 || p.set("sync", 1);
    };
    switch (chosen) {
        case 0: return ms.set("f_save2", 1) ? 1 : 0;
        case 1: return ms.set("opt_c_on", 1) ? 1 : 0;
        case 2: return ms.set("f_save2", 1) && sync_while_hidden() ? 1 : 0;
        case 3: return ms.set("opt_e_on", 1) ? 1 : 0;
        case 4: return sync_while_hidden() ? 1 : 0;
        default: return 1;
    }
}

int KZfile_check_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "file_check");
    int go_check = 0;
    std::string infile;
    if (!p.get("go_check", go_check) || !p.get("infile", infile)) return 0;
    if (infile.size() < 2) {
        if (!p.set("infile", std::string()) || !p.set("filename", std::string())) return 0;
        return p.fail("filename error");
    }
    int clear = 0, suff_no = 0, exist_check = 0;
    if (!p.get("clear_output", clear) || !p.get("suff_no", suff_no) || !p.get("exist_check", exist_check)) return 0;
    if (!p.changed("go_check", seq_num)) {
        if (clear == 0 || !p.changed("clear_output", seq_num)) return 1;
        return p.set("outfile", std::string()) && p.set("exist", 0) && p.set("filename", std::string()) ? 1 : 0;
    }

    int nsuffix = 0;
    if (!p.get("suffix_num", nsuffix)) return 0;
    if (nsuffix < 0 || nsuffix > 10 || (nsuffix > 0 && (suff_no < 0 || suff_no >= nsuffix)))
        return p.fail("filename error");
    std::vector<std::string> suffixes;
    OMobj_id list = sub(obj, "suffix_list");
    for (int i = 0; i < nsuffix; ++i) {
        char* buf = nullptr;
        if (OMis_null_obj(list) || OMget_str_array_val(list, i, &buf, 0) != 1) {
            std::free(buf);
            return p.fail_get("suffix_list");
        }
        suffixes.emplace_back(buf ? buf : "");
        std::free(buf);
        if (suffixes.back().size() > 7) return p.fail("filename error");
    }
    std::string name = infile, path = infile;
    bool completed = false;
    if (nsuffix > 0) {
        const std::string& suffix = suffixes[static_cast<size_t>(suff_no)];
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || name.compare(dot, std::string::npos, suffix) != 0) {
            name += suffix;
            completed = true;
        }
        char buf[KZ_PATH_LEN];
        if (KZfutil_get_filname(name.c_str(), suffix.c_str(), buf) != 1) return p.fail("KZfutil_get_filname");
        path = buf;
    }
    const int exist = KZfutil_exist_file(path.c_str()) == 1 ? 1 : 0;
    const bool ask = exist && (exist_check == 1 || (exist_check == 2 && (completed || path != name)));
    char file[KZ_PATH_LEN];
    if (!p.set("exist", exist)) return 0;
    if (KZfutil_get_name_file(path.c_str(), file) != 1) return p.fail("KZfutil_get_name_file");
    if (!p.set("filename", std::string(file)) || !p.set("outfile", path)) return 0;
    return p.set(ask ? "checked" : "ok", 1) ? 1 : 0;
}
