// Module controller: new, open (with in-place upgrades of older files), close, save, save as and exit of the
// project's working copy, and the re-reading of its file flags. Each action is started by its own trigger.
#include "KZcontroller.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/KZfiles.h"
#include "forms/KZforms.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "err.h"
#include "misc/KZmodule.h"
#include "misc/KZpaths.h"

namespace {

const char* const kModule = "controller";

// Fields of "menuStatus" by name; every failed access is reported as "get parameter(...)" or
// "set parameter(...)".
struct Status {
    OMobj_id out;

    bool get(const char* name, int& v) const {
        if (OMget_name_int_val(out, OMstr_to_name(name), &v) == 1) return true;
        KZmodule_error_get(kModule, name);
        return false;
    }
    bool get(const char* name, std::string& v) const {
        char* buf = nullptr;
        if (OMget_name_str_val(out, OMstr_to_name(name), &buf, 0) != 1) {
            std::free(buf);
            KZmodule_error_get(kModule, name);
            return false;
        }
        v = buf ? buf : "";
        std::free(buf);
        return true;
    }
    bool set(const char* name, int v) const {
        if (OMset_name_int_val(out, OMstr_to_name(name), v) == 1) return true;
        KZmodule_error_set(kModule, name);
        return false;
    }
    bool set(const char* name, const std::string& v) const {
        if (OMset_name_str_val(out, OMstr_to_name(name), v.c_str()) == 1) return true;
        KZmodule_error_set(kModule, name);
        return false;
    }
};

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

// The 15 file flags of "menuStatus", in the order of the system file's flags.
const char* const kFlagFields[KZ_SYS_NKIND] = {"fs_sys",  "fs_set",  "fs_pai",  "fs_ctm",  "fs_roi",
                                               "fs_mesh", "fs_geom", "fs_prop", "fs_forc", "fs_cond",
                                               "fs_soln", "fs_solc", "fs_phan", "fs_log",  "fs_rst"};

// Sets the 15 flags, every set tried; false when any failed.
bool put_flags(const Status& st, const int32_t* flags) {
    int failed = 0;
    for (int k = 0; k < KZ_SYS_NKIND; ++k)
        if (!st.set(kFlagFields[k], flags ? flags[k] : 0)) ++failed;
    return failed == 0;
}

int copy_flags(const Status& st, const PRJform_sys& sys) {
    return put_flags(st, sys.flags) ? 1 : fail("copy set KmenuStatus.");
}

KfileFlags to_file_flags(const int32_t* flags) {
    KfileFlags f{};
    int32_t* members[KZ_SYS_NKIND] = {&f.fs_sys,  &f.fs_set,  &f.fs_pai,  &f.fs_ctm,  &f.fs_roi,
                                      &f.fs_mesh, &f.fs_geom, &f.fs_prop, &f.fs_forc, &f.fs_cond,
                                      &f.fs_soln, &f.fs_solc, &f.fs_phan, &f.fs_log,  &f.fs_rst};
    for (int k = 0; k < KZ_SYS_NKIND; ++k) *members[k] = flags[k];
    return f;
}

// The result kinds a batch run writes before it rewrites the settings and then the system file; a run killed in
// between leaves them beside a system file that does not list them. Each with the check of its header.
struct ResultKind {
    int flag;
    int (*check)(const char*, int32_t*);
};
const ResultKind kResultKinds[] = {
    {fs_soln_idx, KZforms_version_bdsp},
    {fs_solc_idx, KZforms_version_bstr},
    {fs_log_idx, nullptr},  // text
    {fs_rst_idx, KZforms_version_rst},
};

bool result_kind(int k) {
    for (const ResultKind& r : kResultKinds)
        if (r.flag == k) return true;
    return false;
}

// The kinds a project on disk has, from the files present beside its system file, without rewriting anything:
// all 0 when its system file cannot be read. Results only when the system file lists them too: results it does
// not list may be those of a batch run killed before its last rewrite, and are never the save's to delete.
KfileFlags project_flags(const std::string& path) {
    int32_t flags[KZ_SYS_NKIND] = {};
    PRJform_sys sys{};
    char sysname[KZ_PATH_LEN];
    if (KZfutil_get_filname(path.c_str(), SYSTEM_NM, sysname) == 1 && KZforms_read_system(sysname, &sys) == 1) {
        for (int k = 0; k < KZ_SYS_NKIND; ++k)
            flags[k] = KZfutil_exist_filtype(path.c_str(), KZforms_kind_ext[k]) == 1 &&
                               (!result_kind(k) || sys.flags[k] != 0)
                           ? 1
                           : 0;
    }
    return to_file_flags(flags);
}

// Why unlisted result files beside the system file prjsys are not a whole result set of a finished batch run,
// in the user's language; empty when they are: the displacement and the stress results both there (listed or
// not), their headers read, the same number of complete steps in each, and the settings' batch state one that a
// batch run leaves around its rewrites (flag 1 before them, 0 once the settings are rewritten).
std::string incomplete_results(const std::string& prjsys, const PRJform_set* set) {
    int32_t steps[2] = {0, 0};
    const int kinds[2] = {fs_soln_idx, fs_solc_idx};
    int (*const count[2])(const char*, int32_t*) = {KZforms_search_bdsp, KZforms_search_bstr};
    for (int i = 0; i < 2; ++i) {
        std::string file;
        if (!kz::filname(prjsys, KZforms_kind_ext[kinds[i]], file) || !kz::is_regular_file(file))
            return KZlang_text("the displacement or the stress results are missing",
                               "変位または応力の結果ファイルがありません");
        if (count[i](file.c_str(), &steps[i]) != 1 || steps[i] < 1)
            return std::string(KZlang_text("a result file cannot be read: ", "結果ファイルを読めません: ")) + file;
    }
    if (steps[0] != steps[1])
        return KZlang_text("the displacement and the stress results hold ", "変位と応力の結果のステップ数が違います: ") +
               std::to_string(steps[0]) + KZlang_text(" and ", " と ") + std::to_string(steps[1]) +
               KZlang_text(" steps", "");
    if (!set) return KZlang_text("the settings file cannot be read", "設定ファイルを読めません");
    if (set->batch_flag != 0 && set->batch_flag != 1)
        return KZlang_text("the settings' batch state is not one of a batch run: ",
                           "設定のバッチ状態がバッチ実行のものではありません: ") +
               std::to_string(set->batch_flag);
    return std::string();
}

// Result files beside the system file prjsys that its flags say are absent: a batch run killed after it moved its
// results into the project and before its rewrites. They are taken as present only as a whole set
// (incomplete_results), the log with them and the restart file when the settings ask for one, each named in one
// line; true when results were taken. Otherwise none is taken: each is named as left untouched beside the project.
bool trust_unlisted_results(const std::string& prjsys, PRJform_sys& sys) {
    std::vector<std::pair<int, std::string>> unlisted;
    for (const ResultKind& r : kResultKinds) {
        if (sys.flags[r.flag] != 0) continue;
        std::string file;
        if (kz::filname(prjsys, KZforms_kind_ext[r.flag], file) && kz::is_regular_file(file)) unlisted.emplace_back(r.flag, file);
    }
    if (unlisted.empty()) return false;
    std::string setname;
    auto set = std::make_unique<PRJform_set>();
    const bool have_set = kz::filname(prjsys, ".set", setname) && KZforms_read_set(setname.c_str(), set.get()) == 1;
    const std::string why = incomplete_results(prjsys, have_set ? set.get() : nullptr);
    bool results = false;
    for (const auto& [flag, file] : unlisted) {
        const int kind = flag;
        const ResultKind& r = *std::find_if(std::begin(kResultKinds), std::end(kResultKinds),
                                            [kind](const ResultKind& k) { return k.flag == kind; });
        int32_t version = 0;
        // the restart file only where the settings ask for one (the run's own rewrite removes it otherwise)
        const bool taken = why.empty() && (flag != fs_rst_idx || set->out_restart == 1) &&
                           (!r.check || r.check(file.c_str(), &version) == 1);
        if (taken) {
            sys.flags[flag] = 1;
            results = results || flag == fs_soln_idx || flag == fs_solc_idx;
        }
        const char* line = taken ? KZlang_text("A result file its system file did not list was kept: ",
                                               "システムファイルに記録されていない結果ファイルを保持しました: ")
                                 : KZlang_text("A result file its system file did not list was left beside the project: ",
                                               "システムファイルに記録されていない結果ファイルを使わずに残しました: ");
        const std::string reason = why.empty() ? std::string() : " (" + why + ")";
        ERRverror("", 66, " %s : %s%s%s", kModule, line, file.c_str(), reason.c_str());
    }
    return results;
}

// The working copy at worksys after unlisted results were taken into it: its settings leave the batch state as
// the run's own rewrite would have (the run is over). 1, or -1 after a report.
int finish_adopted_run(const char* worksys) {
    std::string setname;
    auto set = std::make_unique<PRJform_set>();
    if (!kz::filname(worksys, ".set", setname)) return fail("KZforms_read_set");
    if (KZforms_read_set(setname.c_str(), set.get()) != 1)
        return fail(KZmodule_file_fault("KZforms_read_set", setname.c_str()).c_str());
    if (set->batch_flag == 0) return 1;
    set->batch_flag = 0;
    return KZforms_write_set(setname.c_str(), set.get()) == 1 ? 1 : fail("KZforms_write_set");
}

// The working copy's flags re-derived from its files (its system file rewritten).
bool working_flags(const std::string& prjname, KfileFlags& flags) {
    PRJform_sys sys{};
    if (KZforms_refresh_system(prjname.c_str(), &sys) != 1) return false;
    flags = to_file_flags(sys.flags);
    return true;
}

// The working copy put in place of the project at target: every kind it has copied, every kind only the target
// has deleted. The target's own system file is left alone until the replace puts the working copy's in its
// place, so that a failed save leaves the project exactly as it was. 1, or -1 after a report.
int save_working_copy(const std::string& prjname, const std::string& target) {
    const KfileFlags old = project_flags(target);
    KfileFlags working{};
    // without the working copy's flags nothing would be copied and the whole project deleted
    if (!working_flags(prjname, working)) return fail("KZforms_refresh_system");
    // synced, and one step across a kill: the journal beside the target lets the next open finish it
    kz::FileFailure why;
    if (kz::project_replace_journaled(&working, prjname.c_str(), &old, target.c_str(), &why) != 1) {
        // which file and the system's reason (no space, permission denied): the project is as it was
        const std::string text = KZlang_text("The project could not be saved, it is as it was: ",
                                             "プロジェクトを保存できませんでした（元のまま残っています）: ");
        return fail((text + kz::file_failure_text(why)).c_str());
    }
    return 1;
}

// A save of the project at prjsys that a kill or power cut interrupted is finished before the project is read:
// completed when every new file is whole, else the old files put back; one line says which. -1 when it could
// not be finished (the project is then left alone and not opened).
int finish_interrupted_save(const std::string& prjsys) {
    const kz::SaveRecovery r = kz::recover_project_save(prjsys);
    if (r == kz::SaveRecovery::None) return 1;
    if (r == kz::SaveRecovery::Failed) {
        const std::string text = KZlang_text("An interrupted save could not be finished: ", "中断された保存を完了できません: ");
        return fail((text + prjsys).c_str());
    }
    const char* line = r == kz::SaveRecovery::Completed
                           ? KZlang_text("An interrupted save was completed: ", "中断された保存を完了しました: ")
                           : KZlang_text("An interrupted save was undone, the project is as before it: ",
                                         "中断された保存を取り消し、保存前の状態に戻しました: ");
    ERRverror("", 66, " %s : %s%s", kModule, line, prjsys.c_str());
    return 1;
}

// The files of a project copied into the working copy, by the kind's flag; a missing companion file is no
// error.
struct CopyKind {
    const char* ext;
    int flag;
    bool counts;
};
const CopyKind kCopyKinds[] = {
    {".sys", fs_sys_idx, true},   {".set", fs_set_idx, true},   {".pai", fs_pai_idx, true},
    {".ctm", fs_ctm_idx, true},   {".roi", fs_roi_idx, true},   {".mesh", fs_mesh_idx, true},
    {".geom", fs_geom_idx, true}, {".prop", fs_prop_idx, true}, {".forc", fs_forc_idx, true},
    {".cond", fs_cond_idx, true}, {".Bdsp", fs_soln_idx, true}, {".Bstr", fs_solc_idx, true},
    {".Adsp", fs_soln_idx, false}, {".Astr", fs_solc_idx, false}, {".phan", fs_phan_idx, true},
    {".log", fs_log_idx, false},  {".rst", fs_rst_idx, true},   {".sol", fs_rst_idx, false},
    {".shl", fs_rst_idx, false},
};

// Kinds a new project does not keep from the import.
const char* const kNewRemoved[] = {".roi",  ".mesh", ".geom", ".prop", ".forc", ".cond", ".Bdsp", ".Bstr",
                                   ".Adsp", ".Astr", ".phan", ".log",  ".rst",  ".sol",  ".shl"};

// The upgrades of an older project, in order, each with the flag of the kind it needs.
int upgrade_working_copy(const PRJform_sys& a, const PRJform_sys& b, const char* work, int edition) {
    auto has = [&](int k) { return a.flags[k] != 0; };
    struct Step {
        int flag;
        const char* name;
        int (*run)(const char*, int, const PRJform_sys&);
    };
    static const Step steps[] = {
        {fs_sys_idx, "KZfiles_convert_system", [](const char* p, int e, const PRJform_sys&) {
             return KZfiles_convert_system(e, p);
         }},
        {fs_set_idx, "KZfiles_convert_set", [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_set(p); }},
        {fs_pai_idx, "KZfiles_convert_pai", [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_pai(p); }},
        {fs_ctm_idx, "KZfiles_convert_ctm", [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_ctm(p); }},
        {fs_roi_idx, "KZfiles_convert_roi", [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_roi(p); }},
        {fs_mesh_idx, "KZfiles_convert_mesh",
         [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_mesh(p); }},
        {fs_geom_idx, "KZfiles_convert_geom",
         [](const char* p, int e, const PRJform_sys&) { return KZfiles_convert_geom(e, p); }},
        {fs_phan_idx, "KZfiles_convert_phan",
         [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_phan(p); }},
        {fs_prop_idx, "KZfiles_convert_prop",
         [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_prop(p); }},
        {fs_forc_idx, "KZfiles_convert_forc",
         [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_forc(p); }},
        {fs_cond_idx, "KZfiles_convert_cond",
         [](const char* p, int, const PRJform_sys&) { return KZfiles_convert_cond(p); }},
        {fs_soln_idx, "KZfiles_convert_bdsp",
         [](const char* p, int, const PRJform_sys& v) { return KZfiles_convert_bdsp(p, v.major, v.minor); }},
        {fs_solc_idx, "KZfiles_convert_bstr",
         [](const char* p, int, const PRJform_sys& v) { return KZfiles_convert_bstr(p, v.major, v.minor); }},
    };
    for (const Step& s : steps) {
        if (!has(s.flag)) continue;
        if (s.run(work, edition, b) != 1) return fail(s.name);
        // an older project with a ROI volume but no phantom of its own gets the installation's default phantom
        if (s.flag == fs_roi_idx && !has(fs_phan_idx)) {
            char ini[KZ_PATH_LEN];
            if (KZfutil_get_ininame(0, 1, "phantom.phan", ini) != 1) return fail("KZfutil_get_ininame(phantom.phan)");
            if (KZfutil_copy_filtype(ini, work, ".phan") != 1) return fail("KZfutil_copy_filtype(PHAN)");
        }
    }
    return 1;
}

}  // namespace

int KZfunc_controller_initfstat(OMobj_id out) { return put_flags(Status{out}, nullptr) ? 1 : -1; }

int KZfunc_controller_newret(OMobj_id out) {
    const Status st{out};
    std::string dir;
    if (!st.get("temp_dir", dir)) return -1;
    char work[KZ_PATH_LEN], project[KZ_PATH_LEN], sysname[KZ_PATH_LEN];
    if (KZfutil_get_tmpname(dir.c_str(), work) != 1) return fail("KZfutil_get_tmpname");
    if (KZfutil_get_name_proj(work, project) != 1) return fail("KZfutil_get_name_proj");
    if (!st.set("project", std::string(project)) || !st.set("prjname", std::string(work)) ||
        !st.set("prjorg", std::string()) || !st.set("mode", 1) || !st.set("changed", 1))
        return -1;
    char ini[KZ_PATH_LEN];
    if (KZfutil_get_ininame(0, 0, "pref.set", ini) != 1) return fail("KZfutil_get_ininame(pref.set)");
    if (KZfutil_copy_filtype(ini, work, ".set") != 1) return fail("KZfutil_copy_filtype(SET)");
    for (const char* ext : kNewRemoved) KZfutil_delete_filtype(work, ext);
    if (KZfutil_get_filname(work, SYSTEM_NM, sysname) != 1) return fail("KZfutil_get_filname(SYSTEM_NM)");
    PRJform_sys sys{};
    if (KZforms_read_system(sysname, &sys) != 1) return fail(KZforms_system_fault(sysname).c_str());
    return copy_flags(st, sys);
}

int KZfunc_controller_openret(OMobj_id out, int edition) {
    const Status st{out};
    std::string filename, dir;
    if (!st.get("filename", filename) || !st.get("temp_dir", dir)) return -1;
    char work[KZ_PATH_LEN], project[KZ_PATH_LEN], prjsys[KZ_PATH_LEN], worksys[KZ_PATH_LEN];
    if (KZfutil_get_tmpname(dir.c_str(), work) != 1) return fail("KZfutil_get_tmpname");
    if (KZfutil_get_name_proj(filename.c_str(), project) != 1) return fail("KZfutil_get_name_proj");
    if (KZfutil_get_filname(filename.c_str(), SYSTEM_NM, prjsys) != 1) return fail("KZfutil_get_filname(SYSTEM_NM)");

    KZfutil_project_delete(work);
    if (finish_interrupted_save(prjsys) != 1) return -1;
    PRJform_sys a{};
    if (KZforms_read_system(prjsys, &a) != 1) return fail(KZforms_system_fault(prjsys).c_str());
    const bool adopted = trust_unlisted_results(prjsys, a);
    // every file the system file lists that cannot be copied is named, and whether it is missing
    std::string uncopied, name = prjsys;
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    for (const CopyKind& k : kCopyKinds) {
        if (a.flags[k.flag] == 0) continue;
        kz::clear_write_refusal();
        if (KZfutil_copy_filtype(prjsys, work, k.ext) == 1 || !k.counts) continue;
        // the work folder that could not take the copy is named with the system's reason: the project is whole
        const kz::WriteRefusal& refused = kz::write_refusal();
        const std::string why = !refused.file.empty() && kz::write_error(refused.error)
                                    ? " not copied into the work folder: " + kz::file_failure_text(kz::FileFailure{refused.file, refused.error})
                                : KZfutil_exist_filtype(prjsys, k.ext) == 1 ? " unreadable"
                                                                            : " missing";
        uncopied += (uncopied.empty() ? "" : ", ") + name + k.ext + why;
    }
    if (!uncopied.empty()) {
        KZfutil_project_delete(work);
        return fail(("copy error from project to temp. (" + uncopied + ")").c_str());
    }

    if (KZfutil_get_filname(work, SYSTEM_NM, worksys) != 1) return fail("KZfutil_get_filname(SYSTEM_NM)");
    PRJform_sys b{};
    if (KZforms_read_system(worksys, &b) != 1) return fail(KZforms_system_fault(worksys).c_str());
    if (std::memcmp(b.magic, "SYS130", 6) != 0) {
        if (upgrade_working_copy(a, b, worksys, edition) != 1) return -1;
        if (!st.set("changed", 1)) return -1;
    }
    if (KZforms_refresh_system(worksys, &b) != 1) return fail("KZforms_refresh_system");
    // results taken in: the working copy is what the finished run would have left, which the project is not yet
    if (adopted && (finish_adopted_run(worksys) != 1 || !st.set("changed", 1))) return -1;
    if (!st.set("project", std::string(project)) || !st.set("prjname", std::string(work)) ||
        !st.set("prjorg", std::string(prjsys)) || !st.set("mode", 2))
        return -1;
    return copy_flags(st, b);
}

int KZfunc_controller_closed(OMobj_id out) {
    const Status st{out};
    int mode = 0;
    std::string prjname, prjorg;
    if (!st.get("mode", mode) || !st.get("prjname", prjname) || !st.get("prjorg", prjorg)) return -1;
    if (mode > 0) KZfutil_project_delete(prjname.c_str());
    const std::string empty;
    if (!st.set("changed", 0) || !st.set("mode", 0) || !st.set("project", empty) || !st.set("prjname", empty) ||
        !st.set("prjorg", empty))
        return -1;
    for (const char* opt : {"opt_n_on", "opt_r_on", "opt_c_on", "opt_w_on", "opt_e_on"})
        if (!st.set(opt, 0)) return -1;
    if (!st.set("filename", empty) || !st.set("dicom_name", empty) || !st.set("mesher", 0) || !st.set("solver", 0))
        return -1;
    if (KZfunc_controller_initfstat(out) != 1) return fail("KZfunc_controller_initfstat");
    return 1;
}

int KZfunc_controller_saved1(OMobj_id out) {
    const Status st{out};
    const char* message = KZlang_text("Overwrite?", "上書き保存しますか？");
    int changed = 0, mode = 0;
    if (!st.get("changed", changed) || !st.get("mode", mode)) return -1;
    if (mode != 2 || changed != 1) return 1;
    if (ERRsync_yesno_dialog(0, "VOXARA", message) == 0) return 1;
    std::string prjname, prjorg;
    if (!st.get("prjname", prjname) || !st.get("prjorg", prjorg)) return -1;
    if (save_working_copy(prjname, prjorg) != 1) return -1;
    if (!st.set("changed", 0) || !st.set("mode", 2)) return -1;
    return 1;
}

int KZfunc_controller_saved2(OMobj_id out) {
    const Status st{out};
    int changed = 0, mode = 0;
    if (!st.get("changed", changed) || !st.get("mode", mode)) return -1;
    if (mode == 0) return 1;
    std::string prjname, filename;
    if (!st.get("prjname", prjname) || !st.get("filename", filename)) return -1;
    if (save_working_copy(prjname, filename) != 1) return -1;
    char project[KZ_PATH_LEN];
    if (KZfutil_get_name_proj(filename.c_str(), project) != 1) return fail("KZfutil_get_name_proj");
    if (!st.set("project", std::string(project)) || !st.set("prjorg", filename)) return -1;
    if (mode != 2 && !st.set("mode", 2)) return -1;
    if (changed != 0 && !st.set("changed", 0)) return -1;
    return 1;
}

int KZfunc_controller_exit(OMobj_id out) {
    const Status st{out};
    std::string prjname;
    int mode = 0;
    if (!st.get("prjname", prjname) || !st.get("mode", mode)) return -1;
    if (mode > 0) KZfutil_project_delete(prjname.c_str());
    OMprocess_exit(0);
    return 1;
}

int KZfunc_controller_refresh(OMobj_id out) {
    const Status st{out};
    std::string prjname;
    if (!st.get("prjname", prjname)) return -1;
    PRJform_sys sys{};
    if (KZforms_refresh_system(prjname.c_str(), &sys) != 1) return fail("KZforms_refresh_system");
    return copy_flags(st, sys);
}

int KZcontroller_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    OMobj_id relative = OMnull_obj;
    OMobj_id ref = OMfind_subobj(obj, OMstr_to_name("relative"), OM_OBJ_RD);
    if (OMis_null_obj(ref) || OMget_obj_val(ref, &relative) != 1 || OMis_null_obj(relative)) {
        if (OMis_null_obj(OMret_obj_parent(obj))) return 0;
    }
    int edition = 0;
    if (!KZmodule_get_int(kModule, obj, "edition", edition)) return 0;

    struct Action {
        const char* trigger;
        const char* step;
        int (*run)(OMobj_id, int);
    };
    static const Action actions[] = {
        {"newend", "KZfunc_controller_newret", [](OMobj_id o, int) { return KZfunc_controller_newret(o); }},
        {"openend", "KZfunc_controller_openret", [](OMobj_id o, int e) { return KZfunc_controller_openret(o, e); }},
        {"closend", "KZfunc_controller_closed", [](OMobj_id o, int) { return KZfunc_controller_closed(o); }},
        {"saved1", "KZfunc_controller_saved1", [](OMobj_id o, int) { return KZfunc_controller_saved1(o); }},
        {"saved2", "KZfunc_controller_saved2", [](OMobj_id o, int) { return KZfunc_controller_saved2(o); }},
        {"exitend", "KZfunc_controller_exit", [](OMobj_id o, int) { return KZfunc_controller_exit(o); }},
        {"refresh", "KZfunc_controller_refresh", [](OMobj_id o, int) { return KZfunc_controller_refresh(o); }},
    };
    const Action* chosen = nullptr;
    for (const Action& a : actions) {
        OMobj_id t = OMfind_subobj(obj, OMstr_to_name(a.trigger), OM_OBJ_RD);
        int value = 0;
        if (OMis_null_obj(t) || OMget_int_val(t, &value) != 1) {
            KZmodule_error_get(kModule, a.trigger);
            return 0;
        }
        if (!chosen && KZmodule_triggered(t, seq_num, value)) chosen = &a;
    }
    OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    if (OMis_null_obj(out)) {
        KZmodule_error_get(kModule, "out");
        return 0;
    }
    if (!chosen) return 1;
    if (chosen->run(out, edition) != 1) {
        KZmodule_error(kModule, chosen->step);
        return 0;
    }
    return 1;
}
