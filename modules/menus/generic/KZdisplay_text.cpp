// Display text modules: annotation and background colours set by V text, a number format built from a
// notation, a digit count and a unit text, and the view-rotation commands about the three axes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "err.h"
#include "menus/generic/KZgeneric.h"

using kz::menus::text_or_empty;

namespace {

struct Rgb {
    double red, green, blue;
};

// Colour codes 0-8: red, green, blue, yellow, cyan, magenta, white, grey, black.
constexpr Rgb kColours[] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 1.0},
                            {1.0, 0.0, 1.0}, {1.0, 1.0, 1.0}, {0.5, 0.5, 0.5}, {0.0, 0.0, 0.0}};
constexpr int kColourCount = static_cast<int>(std::size(kColours));

std::string triple(const char* member, const Rgb& c) {
    return KZmodule_format("  %s => {%.1f, %.1f, %.1f};\n", member, c.red, c.green, c.blue);
}

// Whether the trigger changed in this update and is not 0 (an unreadable trigger is reported).
bool fired(const KZmodule_params& p, OMobj_id obj, const char* name, int seq, bool& ok) {
    OMobj_id t = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD);
    int v = 0;
    if (OMis_null_obj(t) || OMget_int_val(t, &v) != 1) {
        p.fail_get(name);
        ok = false;
        return false;
    }
    return v != 0 && OMchanged(t, seq) == 1;
}

}  // namespace

int KZfunc_change_color(OMobj_id module, OMobj_id relative, int foreground, int background, int bounds,
                        int edge_group, int offset, int labels, int view3d) {
    KZmodule_params p(module, "change_color");
    if (foreground < 0 || foreground >= kColourCount) {
        p.fail("parameter(foreground) is not 0-8.");
        return -1;
    }
    if (background < 0 || background >= kColourCount) {
        p.fail("parameter(background) is not 0-8.");
        return -1;
    }
    const Rgb& f = kColours[foreground];
    const Rgb& b = kColours[background];
    std::string text;
    if (bounds) text += "Kbounds {\n Status {\n" + triple("argb", f) + " };\n};\n";
    if (edge_group) text += "KedgeGroup {\n Status {\n" + triple("rgb", f) + triple("argb", f) + " };\n};\n";
    if (offset)
        text += "Koffset {\n Status {\n" + triple("rgb1", f) + triple("rgb2", f) + triple("argb", f) + " };\n};\n";
    if (labels) {
        const std::string entry = KZmodule_format("{red=%.1f,green=%.1f,blue=%.1f}", f.red, f.green, f.blue);
        text += "Klabels {\n Status.color = {" + entry + "," + entry + "," + entry + "};\n};\n";
    }
    if (view3d)
        text += "Kview3Dc {\n KsceneUI {\n  Status {\n   Cameras {\n" + KZmodule_format("    red   = %.1f;\n", b.red) +
                KZmodule_format("    green = %.1f;\n", b.green) + KZmodule_format("    blue  = %.1f;\n", b.blue) +
                "   };\n  };\n };\n};";
    if (text.size() <= 5) return 1;
    // the objects named may be missing from the network: the parser's complaints are not shown
    OMpush_ctx(module, 4, 0, 8);
    ++ERRerror_squashed;
    OMparse_buffer(relative, text.c_str(), 0);
    --ERRerror_squashed;
    OMpop_ctx(module);
    return 1;
}

int KZchange_color_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "change_color");
    bool ok = true;
    if (!fired(p, obj, "accept", seq_num, ok)) return ok ? 1 : 0;
    OMobj_id relative = OMnull_obj;
    OMobj_id ref = OMfind_subobj(obj, OMstr_to_name("relative"), OM_OBJ_RD);
    if (OMis_null_obj(ref) || OMget_obj_val(ref, &relative) != 1 || OMis_null_obj(relative)) {
        relative = OMret_obj_parent(obj);
        if (OMis_null_obj(relative)) return -1;
    }
    int foreground = 0, background = 0, sw[5] = {};
    static const char* const kSwitches[5] = {"Kbounds", "KedgeGroup", "Koffset", "Klabels", "Kview3Dc"};
    if (!p.get("foreground", foreground) || !p.get("background", background)) return 0;
    for (int i = 0; i < 5; ++i)
        if (!p.get(kSwitches[i], sw[i])) return 0;
    if (KZfunc_change_color(obj, relative, foreground, background, sw[0], sw[1], sw[2], sw[3], sw[4]) != 1)
        return p.fail("KZfunc_change_color");
    return 1;
}

int KZformatted_str_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "formatted_str");
    int type = 0, column = 0;
    if (!p.get("type", type) || !p.get("column", column)) return 0;
    std::string added = text_or_empty(obj, "added_str");
    if (added.size() > 16) added.resize(16);
    // The added text is the format's own: each of its percent signs stands for itself, never for a conversion.
    std::string literal;
    for (char c : added) {
        literal += c;
        if (c == '%') literal += '%';
    }
    column = std::clamp(column, 0, 20);
    const std::string out = KZmodule_format(type == 0 ? "%%.%df %s" : "%%.%de %s", column, literal.c_str());
    if (!p.set("out_formatted", out)) return 0;
    return 1;
}

int KZviewrot_comm_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "viewrot_comm");
    double degree = 0;
    if (!p.get("degree", degree)) return 0;
    struct Axis {
        const char* trigger;
        const char* command;
        const char* format;
        float sign;
    };
    static const Axis kAxes[3] = {
        {"type0_go", "type0_comm", "GDxform_edit.absolute=0;GDtrack_edit.center=1;GDxform_edit.x_rot=%.2f;", -1.0f},
        {"type1_go", "type1_comm", "GDxform_edit.absolute=0;GDtrack_edit.center=1;GDxform_edit.y_rot=%.2f;", 1.0f},
        {"type2_go", "type2_comm", "GDxform_edit.absolute=0;GDtrack_edit.center=1;GDxform_edit.z_rot=%.2f;", -1.0f},
    };
    bool fire[3] = {};
    bool ok = true;
    for (int i = 0; i < 3; ++i) fire[i] = fired(p, obj, kAxes[i].trigger, seq_num, ok) && ok;
    if (!ok) return 0;
    const float angle = static_cast<float>(degree);
    for (int i = 0; i < 3; ++i)
        if (fire[i] && !p.set(kAxes[i].command, KZmodule_format(kAxes[i].format, static_cast<double>(kAxes[i].sign * angle))))
            return 0;
    return 1;
}
