// Module draw_forcdisp: the load cases of the analysis drawn on the model. At every loaded node of a shown case
// a glyph (an arrow along the load direction, or a diamond), the markers of a two-node direction, the sub-load
// arrows at the centre node, the moment symbol of the selected Load + Moment case with one node, and the text
// about the selected case. Node indexes outside the mesh are skipped.
#include <algorithm>
#include <string>
#include <vector>

#include "calc/KZcalc_unit.h"
#include "mapper/common/load_glyph.h"
#include "err.h"
#include "geom/KZgeom.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace lg = kz::loadglyph;

namespace {

const char kName[] = "draw_forcdisp";

struct Params {
    int active = 1, all = 1, grp_no = 0, mode = 0, centre = 0, unit_load = 0, unit_mome = 0, unit_pres = 0;
    float rgb[3] = {1, 0, 0}, rgboff[3] = {1, 1, 1};
    double scale[2] = {10, 2};
};

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

std::string unit_label(int kind, int unit) {
    char text[64] = "";
    KZcalc_unit_label(kind, unit, text);
    return text;
}

}  // namespace

int KZfunc_draw_forcdisp_getin(OMobj_id in, lg::Mesh& mesh) { return lg::getin(kName, in, mesh, false); }

int KZfunc_draw_forcdisp_glyph(const float* pos, int mode, const double* dir, double value, const float* rgb,
                               const double* scale, int arrow, int display_type, KgeomBuilder* b) {
    return lg::plain(pos, mode, dir, value, rgb, scale, arrow, display_type, b);
}

void KZfunc_draw_forcdisp_offset(const double* dir, const double* scale, int flag, float* out) {
    lg::plain_offset(dir, scale, flag, out);
}

// The sub-load lines of a type 0 or 2 case.
static void sub_lines(const lg::Texts& t, const lg::LoadCase& c, std::vector<std::string>& lines) {
    lines.push_back(KZmodule_format("%s%d", t.sub_count, c.subnum));
    if (c.subnum < 1) return;
    for (int k = 0; k < 10; ++k)
        if (c.subflag[k])
            lines.push_back(KZmodule_format("  %sNo.%02d(%.3f,%.3f,%.3f)", t.sub_direction, k + 1, c.subunit[k * 3],
                                            c.subunit[k * 3 + 1], c.subunit[k * 3 + 2]));
}

int KZfunc_draw_forcdisp_arrow(OMobj_id obj, OMobj_id in, OMobj_id force, const Params& p, OMobj_id out1,
                               OMobj_id out2, OMobj_id out_info) {
    const lg::Texts t;
    const int mode = p.centre < 1 ? 0 : p.mode;
    lg::Mesh mesh;
    if (KZfunc_draw_forcdisp_getin(in, mesh) != 1) return fail("KZfunc_draw_forcdisp_getin");
    if (mesh.nnodes == 0) return 1;
    int ncase = 0;
    if (KZvacs_get_force_ncase(force, &ncase) != 1) {
        KZmodule_error_get(kName, "ncase");
        return 0;
    }
    struct Builder {
        KgeomBuilder* b;
        ~Builder() { KZgeom_free(b); }
    } g{KZgeom_create(mode == 1 ? 1 : 3)};
    if (!g.b) return fail("KZgeom_create");
    int total = 0, sel_type = -1;
    lg::LoadCase sel;
    (void)obj;
    for (int i = 0; i < ncase; ++i) {
        OMobj_id kase = kz::vacs::element(force, "case", i, false);
        if (OMis_null_obj(kase)) return fail("OMget_array_val(case)");
        KZmodule_params cp(kase, kName);
        int visible = 0, display_type = 0;
        if (!cp.get("visible", visible)) return -1;
        if (p.all == 0 && visible == 0) continue;
        if (!cp.get("display_type", display_type)) return -1;
        lg::LoadCase c;
        if (lg::read_param(kName, force, i, c) != 1) return -1;
        if (c.nnodes < 1) continue;
        if (lg::read_nodes(kName, force, i, mesh, c, false) != 1) return -1;
        total += c.nnodes;
        float rgb[3];
        std::copy_n(i == p.grp_no ? p.rgb : p.rgboff, 3, rgb);
        for (size_t k = 0; k < c.nodes.size(); ++k) {
            const int arrow = p.centre == 0 ? 1 : static_cast<int>(k) == c.centre;
            KZfunc_draw_forcdisp_glyph(mesh.at(c.nodes[k]), mode, c.units, c.values[k], rgb, p.scale, arrow,
                                       display_type, g.b);
        }
        if (c.flags[2] == 1) {
            const double marker[2] = {p.scale[0] * 1.3, p.scale[1] * 1.3}, none[3] = {0, 0, 0};
            rgb[0] = 1;
            rgb[1] = 1;
            rgb[2] = i == p.grp_no ? 0.0f : 1.0f;  // yellow for the selected case, white for the others
            for (int node : c.nodenum)
                if (node != 0 && mesh.has(node - 1))
                    KZfunc_draw_forcdisp_glyph(mesh.at(node - 1), mode, none, 0.0, rgb, marker, 0, display_type, g.b);
        }
        if (p.centre == 2 && c.subnum > 0 && c.type != 1 && c.centre >= 0) {
            for (float& v : rgb) v = std::min(1.0f, v + 0.5f);
            for (int k = 0; k < 10; ++k)
                if (c.subflag[k])
                    KZfunc_draw_forcdisp_glyph(mesh.at(c.nodes[c.centre]), mode, &c.subunit[k * 3],
                                               c.values[c.centre], rgb, p.scale, 1, display_type, g.b);
        }
        if (i == p.grp_no && c.type == 1 && c.nnodes == 1 && c.nodes.size() == 1) {
            if (lg::moment(out2, mesh.at(c.nodes[0]), c.units, p.scale, c.sums[0] >= 1e-10) != 1)
                return fail("KZfunc_draw_forcdisp_arrow");
        }
        if (i == p.grp_no) {
            sel_type = c.type;
            sel = std::move(c);
        }
    }
    if (KZgeom_set_output(out1, g.b) != 1) return fail("KZgeom_set_output");
    KZmodule_params info(out_info, kName);
    if (!info.set("ftype", sel_type)) return -1;

    std::vector<std::string> lines{t.header};
    int ninfo = -1;  // the line count, or for types 0 and 2 the fixed lines and subnum
    const auto state = [&](int f) { return f ? t.on : t.off; };
    const std::string nodes_line = KZmodule_format("%s( %d / %d )", t.nodes, sel.nnodes, total);
    switch (sel_type) {
        case 0: {
            lines.push_back(t.type[0]);
            lines.push_back(nodes_line);
            if (sel.flags[2] == 0)
                lines.push_back(KZmodule_format("%s(%.3f,%.3f,%.3f)", t.direction, sel.units[0], sel.units[1],
                                                sel.units[2]));
            else
                lines.push_back(KZmodule_format("%s (%d -> %d)", t.two_nodes, sel.nodenum[0], sel.nodenum[1]));
            lines.push_back(KZmodule_format("%s%s", t.uniform, state(sel.flags[0])));
            lines.push_back(KZmodule_format("%s%s", t.weighting, state(sel.flags[1])));
            const double v = KZcalc_unit_load(0, &sel.sums[0], p.unit_load);
            lines.push_back(KZmodule_format("%s%.4g(%s)", t.total, v, unit_label(2, p.unit_load).c_str()));
            sub_lines(t, sel, lines);
            ninfo = std::max(sel.subnum, 0) + 8;
            break;
        }
        case 1: {
            lines.push_back(t.type[1]);
            lines.push_back(nodes_line);
            lines.push_back(KZmodule_format("%s%s", t.load_state, state(sel.sums[0] >= 1e-10)));
            const double v = KZcalc_unit_load(0, &sel.sums[0], p.unit_load);
            double m[3];
            for (int k = 0; k < 3; ++k) m[k] = KZcalc_unit_moment(0, &sel.rotate[k], p.unit_mome);
            lines.push_back(KZmodule_format("%s%.4g(%s) xrot(%.4g) yrot(%.4g) zrot(%.4g) (%s)", t.total, v,
                                            unit_label(2, p.unit_load).c_str(), m[0], m[1], m[2],
                                            unit_label(3, p.unit_mome).c_str()));
            break;
        }
        case 2:
            lines.push_back(t.type[2]);
            lines.push_back(nodes_line);
            lines.push_back(
                KZmodule_format("%s(%.3f,%.3f,%.3f)", t.direction, sel.units[0], sel.units[1], sel.units[2]));
            lines.push_back(KZmodule_format("%s%.4g(mm)", t.displacement, sel.displace));
            sub_lines(t, sel, lines);
            ninfo = std::max(sel.subnum, 0) + 6;
            break;
        case 3: {
            lines.push_back(TMget_translation("NLS8_FOC_TYPE3"));
            lines.push_back(nodes_line);
            const double v = KZcalc_unit_pressure(0, &sel.sums[0], p.unit_pres);
            lines.push_back(KZmodule_format("%s%.4g(%s)", TMget_translation("NLS8_FOC_PRESS"), v,
                                            unit_label(1, p.unit_pres).c_str()));
            break;
        }
        default: break;
    }
    return lg::write_info(kName, out_info, lines, ninfo);
}

int KZdraw_forcdisp_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    KZmodule_params m(obj, kName);
    Params p;
    if (!m.get("active", p.active) || !m.get("all", p.all) || !m.get("grp_no", p.grp_no) || !m.get("mode", p.mode))
        return 0;
    if (kz::vacs::Io(obj, false).a("rgb", p.rgb, 3).result() != 1) return m.fail_get("rgb");
    if (kz::vacs::Io(obj, false).a("rgboff", p.rgboff, 3).result() != 1) return m.fail_get("rgboff");
    if (!m.get("centre", p.centre) || !m.get("scale", p.scale[0]) || !m.get("scale2", p.scale[1]) ||
        !m.get("unit_load", p.unit_load) || !m.get("unit_mome", p.unit_mome))
        return 0;
    if (K_CHECK(kz::vacs::Io(obj, false).i("unit_pres", &p.unit_pres).result() != 1)) return -1;
    const OMobj_id out1 = m.sub("out1"), out2 = m.sub("out2"), out_info = m.sub("out_info");
    KZgeom_init_output(out1);
    KZgeom_init_output(out2);
    if (p.active == 0) return 1;
    if (KZfunc_draw_forcdisp_arrow(obj, m.sub("in"), m.sub("force_in"), p, out1, out2, out_info) != 1)
        return m.fail("KZfunc_draw_forcdisp_arrow");
    return 1;
}
