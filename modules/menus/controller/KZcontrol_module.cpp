// The process panels: each analysis step's panel in the application's network is opened (after the work files
// of the later steps are discarded) and closed by V text that changes its "Status" group.
#include <string>

#include "forms/KZforms.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "err.h"
#include "menus/controller/KZpanels.h"
#include "menus/generic/KZgeneric.h"


namespace {

constexpr int kSteps = 7;

// The panel object of each step, its companion-file flags discarded on opening, and its question.
enum Question { kEdition = 1, kAnalysis = 2, kWorking = 3 };
struct Step {
    const char* panel;
    int kinds[11];  // flag numbers, ended by 0
    Question question;
};
constexpr Step kStepTable[kSteps] = {
    {"KvantorCTinfo", {fs_roi_idx, fs_mesh_idx, fs_geom_idx, fs_prop_idx, fs_forc_idx, fs_cond_idx, fs_soln_idx,
                       fs_solc_idx, fs_phan_idx, fs_log_idx, fs_rst_idx}, kWorking},
    {"KvantorRoi", {fs_mesh_idx, fs_geom_idx, fs_prop_idx, fs_forc_idx, fs_cond_idx, fs_soln_idx, fs_solc_idx,
                    fs_log_idx, fs_rst_idx}, kWorking},
    {"KvantorMesh", {fs_geom_idx, fs_prop_idx, fs_forc_idx, fs_cond_idx, fs_soln_idx, fs_solc_idx, fs_log_idx,
                     fs_rst_idx}, kWorking},
    {"KvantorMate", {fs_prop_idx, fs_forc_idx, fs_cond_idx, fs_soln_idx, fs_solc_idx, fs_log_idx, fs_rst_idx},
     kWorking},
    {"KvantorProp", {fs_soln_idx, fs_solc_idx, fs_log_idx, fs_rst_idx}, kAnalysis},
    {"KvantorForce", {fs_soln_idx, fs_solc_idx}, kWorking},
    {"KvantorSolv", {fs_soln_idx, fs_solc_idx}, kWorking},
};

// The files of each kind, in the order in which they are deleted.
struct KindFile {
    const char* ext;
    int flag;
};
constexpr KindFile kKindFiles[] = {
    {".sys", fs_sys_idx},   {".set", fs_set_idx},   {".pai", fs_pai_idx},   {".ctm", fs_ctm_idx},
    {".roi", fs_roi_idx},   {".mesh", fs_mesh_idx}, {".geom", fs_geom_idx}, {".prop", fs_prop_idx},
    {".forc", fs_forc_idx}, {".cond", fs_cond_idx}, {".Bdsp", fs_soln_idx}, {".Bstr", fs_solc_idx},
    {".Adsp", fs_soln_idx}, {".Astr", fs_solc_idx}, {".phan", fs_phan_idx}, {".log", fs_log_idx},
    {".rst", fs_rst_idx},   {".sol", fs_rst_idx},   {".shl", fs_rst_idx},
};

std::string first_line(int step) { return std::string(kStepTable[step - 1].panel) + " {\n"; }

std::string opening_text(int step, const std::string& fname) {
    std::string t = first_line(step);
    if (step == 2) t += " menuStatus => <-.menuStatus;\n";
    t += " Status {\n";
    t += "  visible => <-.<-.Execution.Delete" + std::to_string(step) + ";\n";
    t += "  mode = 0;\n";
    t += "  ext_mode = 0;\n";
    t += "  filename = \"" + fname + "\";\n";
    if (step == 3) t += "  ext_process => <-.<-.Execution.Proc1;\n";
    if (step == 7) t += "  ext_process => <-.<-.Execution.Proc2;\n";
    if (step != 7) t += "  optname1 = \"\";\n  optname2 = \"\";\n  optname3 = \"\";\n";
    t += " };\n";
    if (step == 7) t += " Ksketch_solver {\n  Status {\n   menu = 0;\n  };\n };\n";
    return t + "};";
}

}  // namespace

void KZfunc_control_module_discard(const char* path, const int* flags, const int* check, const int* del,
                                   int question, int* done) {
    const char* text =
        question == kEdition
            ? KZlang_text("We recommend you go back to Mesh process for keeping edition consistency. Continue?",
                          "エディション間の整合性維持のためメッシュ生成まで処理を戻ることを推奨します。このまま続けますか？")
        : question == kAnalysis
            ? KZlang_text("Analysis data will be lost, OK?", "解析処理の作業データファイルは失われます。よろしいですか？")
            : KZlang_text("Working data after this process will be lost, OK?",
                          "この処理以降の作業データファイルは失われます。よろしいですか？");
    *done = 1;
    bool needed = false;
    for (int f = 0; f < KZ_SYS_NFLAG; ++f) needed = needed || (check[f] != 0 && flags[f] != 0);
    if (needed && ERRsync_yesno_dialog(1, "VOXARA", text) == 0) {
        *done = 0;
        return;
    }
    for (const KindFile& k : kKindFiles)
        if (flags[k.flag] != 0 && del[k.flag] != 0) KZfutil_delete_filtype(path, k.ext);
}

int KZfunc_control_module_procadd(OMobj_id module, OMobj_id holder, OMobj_id status, int step, int edition,
                                  int* done) {
    const KZmodule_params p(module, "control_module");
    *done = 0;
    std::string prjname;
    if (!kz::menus::status_text(status, "prjname", prjname)) {
        p.fail_get("prjname");
        return -1;
    }
    char sys_path[KZ_PATH_LEN];
    // the system file's path goes into the panel's text: one that V text cannot carry opens nothing
    std::string fname;
    if (KZfutil_get_filname(prjname.c_str(), SYSTEM_NM, sys_path) != 1 || !kz::menus::v_string(sys_path, fname)) {
        p.fail("un'get sys file-name.");
        return -1;
    }
    PRJform_sys sys{};
    if (KZforms_read_system(sys_path, &sys) != 1) {
        p.fail(KZforms_system_fault(sys_path).c_str());
        return -1;
    }
    const std::string magic(sys.magic, 7);
    const bool mismatch = (edition == 2 && magic == "SYS130d") || (edition == 3 && magic == "SYS130b");
    if (step < 1 || step > kSteps) return 1;
    const Step& s = kStepTable[step - 1];
    int kinds[KZ_SYS_NFLAG] = {};
    for (int f : s.kinds)
        if (f != 0) kinds[f] = 1;
    const int question = step == 4 ? (mismatch ? kEdition : kWorking) : s.question;
    KZfunc_control_module_discard(prjname.c_str(), sys.flags, kinds, kinds, question, done);
    if (*done == 1) kz::menus::parse_panel_text(module, holder, opening_text(step, fname));
    return 1;
}

int KZfunc_control_module_procdel(OMobj_id module, OMobj_id holder, int code) {
    if (code > -1 || code < -kSteps) return 1;
    const std::string text = first_line(-code) +
                             " Status {\n"
                             "  visible => 0;\n"
                             "  filename = \"\";\n"
                             "  ext_process => 0;\n"
                             "  optname1 = \"\";\n"
                             "  optname2 = \"\";\n"
                             "  optname3 = \"\";\n"
                             " };\n"
                             "};";
    kz::menus::parse_panel_text(module, holder, text);
    return 1;
}

int KZcontrol_module_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "control_module");
    OMobj_id stat = OMfind_subobj(obj, OMstr_to_name("stat"), OM_OBJ_RD);
    OMobj_id holder = kz::menus::panel_holder(obj);
    if (OMis_null_obj(holder)) return 0;
    int button[kSteps], del[kSteps], edition = 0, proc1 = 0, proc2 = 0;
    for (int i = 0; i < kSteps; ++i)
        if (!p.get(kz::menus::numbered("button", i + 1), button[i])) return 0;
    for (int i = 0; i < kSteps; ++i)
        if (!p.get(kz::menus::numbered("delete", i + 1), del[i])) return 0;
    if (!p.get("edition", edition) || !p.get("proc1", proc1) || !p.get("proc2", proc2)) return 0;

    int open = 0, close = 0;
    for (int i = 0; i < kSteps && !open; ++i)
        if (button[i] != 0 && p.changed(kz::menus::numbered("button", i + 1), seq_num)) open = i + 1;
    for (int i = 0; i < kSteps && !open && !close; ++i)
        if (del[i] == 0 && p.changed(kz::menus::numbered("delete", i + 1), seq_num)) close = i + 1;

    const KZmodule_params status(stat, "control_module");
    if (open) {
        int done = 0;
        if (KZfunc_control_module_procadd(obj, holder, stat, open, edition, &done) != 1)
            return p.fail("KZfunc_control_module_procadd");
        if (done == 0) return 1;
        return status.set("active", 0) && status.set("changed", 1) ? 1 : 0;
    }
    if (!close) return 1;
    if (KZfunc_control_module_procdel(obj, holder, -close) != 1) return p.fail("KZfunc_control_module_procdel");
    for (int i = 0; i < kSteps; ++i)
        if (!p.set(kz::menus::numbered("delete", i + 1), 1)) return 0;
    if (!p.set("delsync", 1) || !status.set("fs_refresh", 1) || !status.set("changed", 1)) return 0;
    // the closed panel may have asked for the mesher or the solver; else the menus are the user's again
    if (proc1 != 0) return status.set("mesher", 1) && p.set("proc1", 0) ? 1 : 0;
    if (proc2 != 0) return status.set("solver", 1) && p.set("proc2", 0) ? 1 : 0;
    return status.set("active", 1) ? 1 : 0;
}
