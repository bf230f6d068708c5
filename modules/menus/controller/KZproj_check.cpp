// The checks behind the project dialogs: a project chosen for a process step is accepted only when it is current
// and has the files the step needs (proj_check, warning numbers otherwise); the name to save under is completed
// to the system file's and an existing project is not overwritten without asking (save_check); a one-shot "go"
// as the two flags "set_proc" and "end" (proc_stat).
#include <cstring>
#include <string>

#include "forms/KZforms.h"
#include "futil/KZfutil.h"
#include "menus/generic/KZgeneric.h"
#include "om.h"


namespace {

// A string parameter of at most 511 bytes; the empty text when it cannot be read.
std::string text_of(OMobj_id obj, const char* name) {
    std::string v = kz::menus::text_or_empty(obj, name);
    if (v.size() >= KZ_PATH_LEN) v.resize(KZ_PATH_LEN - 1);
    return v;
}

// The process steps an edition knows: editions 1 and 3 all, edition 2 without 10 and 13.
bool known_process(int edition, int process) {
    switch (process) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 20: return true;
        case 10: case 13: return edition != 2;
        default: return false;
    }
}

// The warning of a failed requirement of the step, 0 when it is met.
int requirement(int process, const PRJform_sys& sys, int filetype, const std::string& sysname) {
    const int32_t* f = sys.flags;
    switch (process) {
        case 0: case 10: return f[fs_ctm_idx] ? 0 : 2;
        case 1: case 11: return f[fs_roi_idx] && f[fs_phan_idx] ? 0 : 4;
        case 2: case 12: return f[fs_geom_idx] ? 0 : 5;
        case 3: case 13: return f[fs_geom_idx] == 2 && f[fs_prop_idx] ? 0 : 6;
        case 4: return f[fs_forc_idx] ? 0 : 7;
        default: break;
    }
    if (f[fs_soln_idx] && f[fs_solc_idx]) return 0;
    if (filetype == 0) return 8;
    // a raw solver result beside the project
    char dir[KZ_PATH_LEN];
    if (KZfutil_get_dirname(sysname.c_str(), dir) != 1) return 8;
    float size = 0.0f;
    if (KZfutil_exist_filesize((std::string(dir) + "/EXEC.Bdsp").c_str(), &size) != 1) size = 0.0f;
    return size < 100.0f ? 8 : 0;
}

// The name with ".sys" appended unless it already ends in exactly that; whether it was appended.
bool complete_sys(std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.compare(dot, std::string::npos, ".sys") == 0) return false;
    name += ".sys";
    return true;
}

}  // namespace

int KZproj_check_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "proj_check");
    int edition = 0, process = 0, filetype = 0, ui_active = 0;
    if (!p.get("edition", edition) || !p.get("process", process) || !p.get("filetype", filetype) ||
        !p.get("ui_active", ui_active))
        return 0;
    if (ui_active == 0) return 1;
    const std::string filename = text_of(obj, "filename"), ui_filename = text_of(obj, "ui_filename");
    bool from_filename = false;
    if (p.changed("ui_active", seq_num) && filename.size() >= 2) {
        from_filename = true;
    } else if (p.changed("filename", seq_num)) {
        if (filename.size() < 2) return p.set("ui_filename", std::string()) ? 1 : 0;
        from_filename = true;
    } else if (p.changed("ui_filename", seq_num)) {
        if (ui_filename.size() < 2) return p.set("filename", std::string()) ? 1 : 0;
    } else {
        return 1;
    }
    if (ui_filename == filename) return 1;
    const std::string& source = from_filename ? filename : ui_filename;

    char sysname[KZ_PATH_LEN];
    PRJform_sys sys{};
    int warning = 0;
    if (KZfutil_get_filname(source.c_str(), ".sys", sysname) != 1 || KZforms_read_system(sysname, &sys) != 1)
        warning = 9;
    else if (std::memcmp(sys.magic, "SYS130", 6) != 0)
        warning = 1;
    if (warning == 0) {
        if (edition < 1 || edition > 3) return p.fail("unknown SET EDITION !!");
        if (!known_process(edition, process)) return p.fail("parameter(process_no) unknown.");
        warning = requirement(process, sys, filetype, sysname);
    }
    if (warning != 0) return p.set("warn_dialog", warning) ? 1 : 0;

    if (!p.set(from_filename ? "ui_filename" : "filename", source)) return 0;
    char project[KZ_PATH_LEN];
    const std::string name = KZfutil_get_name_proj(source.c_str(), project) == 1 && project[0] ? project : "Data Info";
    return p.set("projname", name) && p.set("projtype", filetype) ? 1 : 0;
}

int KZsave_check_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "save_check");
    int active = 0, over_ok = 0, over_no = 0;
    std::string name;
    if (!p.get("active", active) || !p.get("filename", name) || !p.get("over_ok", over_ok) ||
        !p.get("over_no", over_no))
        return 0;
    OMobj_id io = OMfind_subobj(obj, OMstr_to_name("io"), OM_OBJ_RW);
    if (OMis_null_obj(io)) return p.fail_get("io");

    if (over_ok != 0 && p.changed("over_ok", seq_num)) {
        if (name.size() < 2) return 1;
        complete_sys(name);
        return p.set("outname", name) ? 1 : 0;
    }
    if (over_no != 0 && p.changed("over_no", seq_num))
        return KZmodule_params(io, "save_check").set("f_save2", 1) ? 1 : 0;
    if (!p.changed("filename", seq_num) || (active == 0 && !p.changed("active", seq_num))) return 1;
    if (name.size() < 2) {
        // written only when it differs, so that the module's own write does not start it again and again
        if (!name.empty() && !p.set("filename", std::string())) return 0;
        return p.fail("filename error");
    }
    const bool appended = complete_sys(name);
    char sysname[KZ_PATH_LEN];
    if (KZfutil_get_filname(name.c_str(), ".sys", sysname) != 1) return p.fail("KZfutil_get_filname(SYSTEM_NM)");
    if (KZfutil_exist_file(sysname) != 1 || (!appended && name == sysname))
        return p.set("outname", std::string(sysname)) ? 1 : 0;
    return p.set("question", 1) ? 1 : 0;
}

int KZproc_stat_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "proc_stat");
    int go = 0;
    if (!p.get("go", go)) return 0;
    if (go == 0 || !p.changed("go", seq_num)) return 1;
    return p.set("set_proc", 1) && p.set("end", 1) ? 1 : 0;
}
