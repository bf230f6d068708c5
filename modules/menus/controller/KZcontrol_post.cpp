// The post-processing panels: views of the working project added to a stock of nine panel objects MOD1-MOD9
// (declared by V text in the panel family of the edition), the newest removed again, and the result panel
// KpostSolv opened and closed in place.
#include <map>
#include <string>

#include "misc/KZmisc.h"
#include "menus/controller/KZpanels.h"
#include "menus/generic/KZgeneric.h"


namespace {

enum Family { kBI = 0, kDW = 1 };

// Panel kinds 1-14 (6-9 have no panel): the V type in each family and the title of kinds 3-5.
struct PostKind {
    const char* type[2];
    const char* title_en;
    const char* title_ja;
};
constexpr PostKind kKinds[14] = {
    {{"KpostCTBI", "KpostCTDW"}, nullptr, nullptr},
    {{"KpostRoiBI", "KpostRoiDW"}, nullptr, nullptr},
    {{"KpostMeshBI", "KpostMeshDW"}, "Mesh Geometry", "メッシュ形状"},
    {{"KpostPropBI", "KpostPropDW"}, "Material Property", "解析材料"},
    {{"KpostForcBI", "KpostForcDW"}, "Load/Constraint", "荷重拘束"},
    {{nullptr, nullptr}, nullptr, nullptr},
    {{nullptr, nullptr}, nullptr, nullptr},
    {{nullptr, nullptr}, nullptr, nullptr},
    {{nullptr, nullptr}, nullptr, nullptr},
    {{"KexportCtmDW", "KexportCtmDW"}, nullptr, nullptr},
    {{"KexportRoiBI", "KexportRoiDW"}, nullptr, nullptr},
    {{"KexportMeshBI", "KexportMeshDW"}, nullptr, nullptr},
    {{"KexportGeomBI", "KexportGeomDW"}, nullptr, nullptr},
    {{"KgraphSolvBI", "KgraphSolvDW"}, nullptr, nullptr},
};

// The working project's path as a V string value; false (reported) when it cannot be read or carried.
bool project_file_name(OMobj_id module, OMobj_id status, std::string& fname) {
    std::string prjname;
    if (kz::menus::status_text(status, "prjname", prjname) && kz::menus::v_string(prjname, fname)) return true;
    KZmodule_params(module, "control_post").fail_get("prjname");
    return false;
}

int post_add(OMobj_id module, OMobj_id holder, OMobj_id status, int kind, int slot, Family family) {
    std::string fname;
    if (!project_file_name(module, status, fname)) return -1;
    if (kind < 1 || kind > 14 || !kKinds[kind - 1].type[family]) return 1;
    const PostKind& k = kKinds[kind - 1];
    std::string t = std::string(k.type[family]) + " MOD" + std::to_string(slot) + " {\n";
    t += " Status {\n";
    t += "  visible => <-.<-.Execution.Delete;\n";
    t += "  mode = 0;\n";
    t += "  ext_mode = 0;\n";
    t += "  filename = \"" + fname + "\";\n";
    if (k.title_en) t += std::string("  title = \"") + KZlang_text(k.title_en, k.title_ja) + "\";\n";
    t += " };\n};";
    kz::menus::parse_panel_text(module, holder, t);
    return 1;
}

}  // namespace

int KZfunc_control_post_add_BI(OMobj_id module, OMobj_id holder, OMobj_id status, int kind, int slot) {
    return post_add(module, holder, status, kind, slot, kBI);
}

int KZfunc_control_post_add_DW(OMobj_id module, OMobj_id holder, OMobj_id status, int kind, int slot) {
    return post_add(module, holder, status, kind, slot, kDW);
}

int KZfunc_control_post_vis(OMobj_id module, OMobj_id holder, OMobj_id status) {
    std::string fname;
    if (!project_file_name(module, status, fname)) return -1;
    const std::string text = "KpostSolv {\n Status {\n  visible => <-.<-.Execution.DeleteOpt;\n  mode = 0;\n"
                             "  ext_mode = 0;\n  filename = \"" + fname + "\";\n  title = \"" +
                             KZlang_text("Result", "解析結果") + "\";\n };\n};";
    kz::menus::parse_panel_text(module, holder, text);
    return 1;
}

int KZfunc_control_post_unvis(OMobj_id module, OMobj_id holder) {
    kz::menus::parse_panel_text(module, holder, "KpostSolv {\n Status {\n  visible => 0;\n  filename = \"\";\n };\n};");
    return 1;
}

int KZfunc_control_post_del(OMobj_id module, OMobj_id holder, int slot) {
    kz::menus::parse_panel_text(module, holder,
                                "MOD" + std::to_string(slot) + " {\n Status {\n  visible => 0;\n  filename = \"\";\n };\n};");
    return 1;
}

int KZcontrol_post_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "control_post");
    OMobj_id stat = OMfind_subobj(obj, OMstr_to_name("stat"), OM_OBJ_RD);
    OMobj_id holder = kz::menus::panel_holder(obj);
    if (OMis_null_obj(holder)) return 0;
    // the requests in their order of priority, with the kind each adds (0: the result panel)
    struct Request {
        const char* name;
        int kind;
    };
    static const Request kRequests[] = {{"button1", 1},  {"button2", 2},  {"button3", 3},  {"button4", 4},
                                        {"button5", 5},  {"buttonE1", 10}, {"buttonE2", 11}, {"buttonE3", 12},
                                        {"buttonE4", 13}, {"buttonE5", 14}, {"button_opt", 0}};
    static const char* const kReadOrder[] = {"edition", "button1", "button2", "button3", "button4", "button5",
                                             "button_opt", "buttonE1", "buttonE2", "buttonE3", "buttonE4",
                                             "buttonE5", "delete", "delete_opt"};
    std::map<std::string, int> v;
    for (const char* name : kReadOrder)
        if (!p.get(name, v[name])) return 0;
    const int edition = v["edition"];
    const KZmodule_params status(stat, "control_post");

    for (const Request& r : kRequests) {
        if (v[r.name] == 0 || !p.changed(r.name, seq_num)) continue;
        if (r.kind == 0) {
            if (KZfunc_control_post_vis(obj, holder, stat) != 1) return p.fail("KZfunc_control_post_vis");
            return status.set("active", 0) ? 1 : 0;
        }
        int slot = 0;
        if (!p.get("stock_no", slot)) return 0;
        slot = slot + 1 >= 10 ? 1 : slot + 1;
        if (!p.set("stock_no", slot)) return 0;
        if (edition == 2) {
            if (KZfunc_control_post_add_BI(obj, holder, stat, r.kind, slot) != 1)
                return p.fail("KZfunc_control_post_add_BI");
        } else if (edition == 1 || edition == 3) {
            if (KZfunc_control_post_add_DW(obj, holder, stat, r.kind, slot) != 1)
                return p.fail("KZfunc_control_post_add_DW");
        } else {
            return p.fail("unknown SET EDITION !!");
        }
        return status.set("active", 0) ? 1 : 0;
    }

    if (v["delete"] == 0 && p.changed("delete", seq_num)) {
        // the newest stock panel is hidden; the network destroys it once "delsync" is raised
        int slot = 0;
        if (!p.get("stock_no", slot) || !p.set("deled_no", slot)) return 0;
        if (KZfunc_control_post_del(obj, holder, slot) != 1) return p.fail("KZfunc_control_post_del");
        return p.set("delete", 1) && p.set("delete_opt", 1) && p.set("delsync", 1) && status.set("active", 1) ? 1
                                                                                                               : 0;
    }
    if (v["delete_opt"] == 0 && p.changed("delete_opt", seq_num)) {
        if (KZfunc_control_post_unvis(obj, holder) != 1) return p.fail("KZfunc_control_post_unvis");
        return p.set("delete", 1) && p.set("delete_opt", 1) && status.set("active", 1) ? 1 : 0;
    }
    return 1;
}
