// The optional panels: result views, exports, a result graph and the special panel loaded into a stock of ten
// slots MOD0-MOD9 (declared by V text) once the project's system file shows the files they need, hidden again
// when switched off (control_others), and the objects of freed slots destroyed on request (control_delexe).
#include <cstring>
#include <string>

#include "forms/KZforms.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "menus/controller/KZpanels.h"
#include "menus/generic/KZgeneric.h"


namespace {

constexpr int kSlots = 10;
constexpr int kSpecialKind = 13;

enum Family { kBI = 0, kDW = 1 };
enum Title { kNoTitle = -1, kMeshTitle, kMaterialTitle, kLoadTitle, kResultTitle };
// What a kind needs of the project.
enum Need { kNothing, kCtm, kRoiPhan, kGeom, kReconstructed, kForc, kResults };

struct OtherKind {
    const char* type[2];
    Need need;
    int code;  // reason code when the need is not met
    Title title;
    bool filetype_line;
};
constexpr OtherKind kKinds[kSpecialKind] = {
    {{"KpostCTBI", "KpostCTDW"}, kCtm, 2, kNoTitle, false},
    {{"KpostRoiBI", "KpostRoiDW"}, kRoiPhan, 4, kNoTitle, false},
    {{"KpostMeshBI", "KpostMeshDW"}, kGeom, 5, kMeshTitle, false},
    {{"KpostPropBI", "KpostPropDW"}, kReconstructed, 6, kMaterialTitle, false},
    {{"KpostForcBI", "KpostForcDW"}, kForc, 7, kLoadTitle, false},
    {{"KpostSolvBI", "KpostSolvDW"}, kResults, 8, kResultTitle, true},
    {{"KpostSolvLiteBI", "KpostSolvLiteDW"}, kResults, 8, kResultTitle, true},
    {{"KexportCtmDW", "KexportCtmDW"}, kCtm, 2, kNoTitle, false},
    {{"KexportRoiBI", "KexportRoiDW"}, kRoiPhan, 4, kNoTitle, false},
    {{"KexportMeshBI", "KexportMeshDW"}, kGeom, 5, kNoTitle, false},
    {{"KexportGeomBI", "KexportGeomDW"}, kReconstructed, 6, kNoTitle, false},
    {{"KgraphSolvBI", "KgraphSolvDW"}, kResults, 8, kNoTitle, true},
    {{"KspecSIMP", "KspecSIMP"}, kNothing, 0, kNoTitle, false},
};

const char* title_text(Title t) {
    switch (t) {
    case kMeshTitle: return KZlang_text("Mesh Geometry (Option)", "メッシュ形状(オプション)");
    case kMaterialTitle: return KZlang_text("Material Property (Option)", "解析材料(オプション)");
    case kLoadTitle: return KZlang_text("Load/Constraint (Option)", "荷重拘束(オプション)");
    case kResultTitle: return KZlang_text("Result(Option)", "解析結果(オプション)");
    default: return nullptr;
    }
}

// A file of at least 100 bytes (a missing one counts as empty).
bool has_100_bytes(const std::string& path) {
    float size = 0.0f;
    if (KZfutil_exist_filesize(path.c_str(), &size) != 1) size = 0.0f;
    return size >= 100.0f;
}

// Whether the project's results can be shown: the result flags, or a running analysis's stress file that has
// begun to fill (only for the working project).
bool results_met(const PRJform_sys& sys, int filetype, const std::string& bstr, const std::string& exec_bstr) {
    if (sys.flags[fs_soln_idx] != 0 && sys.flags[fs_solc_idx] != 0)
        return filetype == 0 || KZfutil_exist_file(bstr.c_str()) == 1 || has_100_bytes(exec_bstr);
    return filetype != 0 && has_100_bytes(exec_bstr);
}

bool need_met(Need need, const PRJform_sys& sys, int filetype, const std::string& bstr, const std::string& exec_bstr) {
    const int32_t* f = sys.flags;
    switch (need) {
    case kCtm: return f[fs_ctm_idx] != 0;
    case kRoiPhan: return f[fs_roi_idx] != 0 && f[fs_phan_idx] != 0;
    case kGeom: return f[fs_geom_idx] != 0;
    case kReconstructed: return f[fs_geom_idx] == 2 && f[fs_prop_idx] != 0;
    case kForc: return f[fs_forc_idx] != 0;
    case kResults: return results_met(sys, filetype, bstr, exec_bstr);
    default: return true;
    }
}

int others_load(OMobj_id module, OMobj_id holder, OMobj_id status, int slot, int kind, int filetype,
                const char* fname, int* code, Family family) {
    const KZmodule_params p(module, "control_others");
    const auto fail = [&](const char* text) {
        p.fail(text);
        return -1;
    };
    if (kind < 1 || kind > kSpecialKind) return 1;
    const OtherKind& k = kKinds[kind - 1];
    std::string text_name;
    if (kind != kSpecialKind) {
        std::string path, bstr, exec_bstr;
        if (filetype != 0) {
            if (!kz::menus::status_text(status, "prjname", path)) return p.fail_get("prjname", -1);
            if (path.size() < 2) {
                *code = 10;
                return 1;
            }
            char dir[KZ_PATH_LEN];
            // steps that read no member, reported in the words the module has always used
            if (!kz::filname(path, ".Bstr", bstr)) return fail("get parameter(BSTR)");
            if (KZfutil_get_dirname(path.c_str(), dir) != 1) return fail("get parameter(dirname)");
            exec_bstr = std::string(dir) + "/EXEC.Bstr";
        } else {
            char copy[KZ_PATH_LEN];
            KZfutil_avsbug_copy_string(fname && std::strlen(fname) < KZ_PATH_LEN ? fname : "", copy);
            path = copy;
        }
        // the project's path goes into the panel's text: one that V text cannot carry loads nothing
        if (!kz::menus::v_string(path, text_name))
            return p.fail_get(filetype != 0 ? "prjname" : "fname", -1);
        *code = 0;
        std::string sys_path;
        if (!kz::filname(path, SYSTEM_NM, sys_path)) return fail("KZfutil_get_filname(SYSTEM)");
        PRJform_sys sys{};
        if (KZforms_read_system(sys_path.c_str(), &sys) != 1) return fail(KZforms_system_fault(sys_path.c_str()).c_str());
        if (std::strncmp(sys.magic, "SYS130", 6) != 0) {
            *code = 1;
            return 1;
        }
        if (!need_met(k.need, sys, filetype, bstr, exec_bstr)) {
            *code = k.code;
            return 1;
        }
    }
    const bool special = kind == kSpecialKind;
    std::string text;
    KZfunc_control_others_text(k.type[family], slot, k.filetype_line ? filetype : -1,
                               special ? nullptr : text_name.c_str(), title_text(k.title), special ? 0 : 1, &text);
    kz::menus::parse_panel_text(module, holder, text);
    return 1;
}

// The ten values of an int array member; false when it cannot be read or holds fewer.
bool read_slots(OMobj_id obj, const char* name, int out[kSlots]) {
    OMobj_id a = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD);
    int type = OM_TYPE_INT;
    void* ptr = nullptr;
    xp_long n = 0;
    if (OMis_null_obj(a) || OMget_array_sz_n(a, &type, &ptr, &n, OM_GET_ARRAY_RD) != 1 || !ptr) return false;
    const bool ok = n >= kSlots;
    if (ok) std::memcpy(out, ptr, sizeof(int) * kSlots);
    ARRfree_f(ptr, __FILE__, __LINE__);
    return ok;
}

bool write_slots(OMobj_id obj, const char* name, const int in[kSlots]) {
    OMobj_id a = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW);
    int type = OM_TYPE_INT;
    void* ptr = nullptr;
    xp_long n = 0;
    if (OMis_null_obj(a) || OMget_array_sz_n(a, &type, &ptr, &n, OM_GET_ARRAY_WR) != 1 || !ptr) return false;
    const bool ok = n >= kSlots;
    if (ok) std::memcpy(ptr, in, sizeof(int) * kSlots);
    ARRfree_f(ptr, __FILE__, __LINE__);
    return ok;
}

bool write_stock(const KZmodule_params& p, OMobj_id obj, const int stock[kSlots], const int del[kSlots]) {
    if (!write_slots(obj, "stock", stock)) return p.fail("parameter(stock)");
    if (!write_slots(obj, "delete", del)) return p.fail("parameter(delete)");
    return true;
}

}  // namespace

void KZfunc_control_others_text(const char* type, int slot, int filetype, const char* fname, const char* title,
                                int change, std::string* text) {
    if (!text) return;
    const std::string n = std::to_string(slot);
    std::string& t = *text;
    t = std::string(type ? type : "") + " MOD" + n + " {\n";
    t += " Status {\n";
    t += "  visible => <-.<-.Execution.Delete[" + n + "];\n";
    if (filetype >= 0) t += "  filetype = " + std::to_string(filetype) + ";\n";
    if (fname) t += std::string("  filename = \"") + fname + "\";\n";
    if (title) t += std::string("  title = \"") + title + "\";\n";
    if (change != 0) t += "  change_prj = 1;\n";
    t += " };\n};";
}

int KZfunc_control_others_load_BI(OMobj_id module, OMobj_id holder, OMobj_id status, int slot, int kind,
                                  int filetype, const char* fname, int* code) {
    return others_load(module, holder, status, slot, kind, filetype, fname, code, kBI);
}

int KZfunc_control_others_load_DW(OMobj_id module, OMobj_id holder, OMobj_id status, int slot, int kind,
                                  int filetype, const char* fname, int* code) {
    return others_load(module, holder, status, slot, kind, filetype, fname, code, kDW);
}

int KZfunc_control_others_del(OMobj_id module, OMobj_id holder, int slot) {
    const std::string n = std::to_string(slot);
    kz::menus::parse_panel_text(module, holder, "MOD" + n + " {\n Status {\n  visible => 0;\n };\n};");
    return 1;
}

int KZcontrol_others_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "control_others");
    OMobj_id stat = OMfind_subobj(obj, OMstr_to_name("stat"), OM_OBJ_RD);
    OMobj_id holder = kz::menus::panel_holder(obj);
    if (OMis_null_obj(holder)) return -1;
    int edition = 0, access_no = 0, filetype = 0, spec = 0;
    if (!p.get("edition", edition) || !p.get("access_no", access_no) || !p.get("filetype", filetype)) return 0;
    std::string fname = kz::menus::text_or_empty(obj, "fname");
    if (!p.get("spec", spec)) return 0;
    int stock[kSlots], del[kSlots];
    if (!read_slots(obj, "stock", stock)) return p.fail("parameter(stock)");
    if (!read_slots(obj, "delete", del)) return p.fail("parameter(delete)");

    int kind = 0;
    if (p.changed("fname", seq_num) && access_no >= 1 && access_no <= 12) {
        kind = access_no;
    } else if (p.changed("spec", seq_num) && spec != 0) {
        kind = kSpecialKind;
        fname.clear();
    } else if (!p.changed("delete", seq_num)) {
        return 1;
    }

    if (kind == 0) {
        // close the first panel switched off
        int i = 0;
        while (i < kSlots && !(del[i] == 0 && stock[i] != 0)) ++i;
        if (i == kSlots) return 1;
        if (KZfunc_control_others_del(obj, holder, i) != 1) return p.fail("KZfunc_control_others_del");
        if (!p.set("delsync", 1) || !p.set("delno", i)) return 0;
        stock[i] = 0;
        del[i] = 1;
        return write_stock(p, obj, stock, del) ? 1 : 0;
    }

    int slot = 0;
    while (slot < kSlots && stock[slot] != 0) ++slot;
    if (slot == kSlots) return 1;
    int code = 0, r = 0;
    if (edition == 2)
        r = KZfunc_control_others_load_BI(obj, holder, stat, slot, kind, filetype, fname.c_str(), &code);
    else if (edition == 1 || edition == 3)
        r = KZfunc_control_others_load_DW(obj, holder, stat, slot, kind, filetype, fname.c_str(), &code);
    else
        return p.fail("unknown SET EDITION !!");
    if (r != 1) return p.fail("load module failure !!");
    if (code != 0) return p.set("errno", code) ? 1 : 0;
    stock[slot] = 1;
    del[slot] = 1;
    return write_stock(p, obj, stock, del) ? 1 : 0;
}

int KZcontrol_delexe_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "control_delexe");
    OMobj_id holder = kz::menus::panel_holder(obj);
    if (OMis_null_obj(holder)) return 0;
    int sync = 0, delno = 0;
    if (!p.get("sync", sync) || !p.get("delno", delno)) return 0;
    if (sync != 0 && p.changed("sync", seq_num)) {
        // the slot remembered before: a number handed over in the same update is taken only afterwards
        int stockval = 0;
        if (!p.get("stockval", stockval)) return 0;
        kz::menus::parse_panel_text(obj, holder, "-MOD" + std::to_string(stockval) + ";");
        return 1;
    }
    if (p.changed("delno", seq_num)) return p.set("stockval", delno) ? 1 : 0;
    return 1;
}
