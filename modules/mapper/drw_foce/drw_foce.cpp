// Module draw_forcedit: the display beside the load editing panel. The glyphs of the selected case (or of every
// case) in the colours of the case's state, arrows whose length follows the node value, the sub-loads, the local
// axes of a load or sub-load, the two direction nodes, the moment symbol, and the loaded triangles with their
// area and weight values; the selected case's counts and loaded area go to the panel. When grp_no names no
// drawn case the panel gets 0s and nothing is drawn as selected; node indexes outside the mesh are skipped.
#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "geom/KZgeom.h"
#include "mapper/common/load_glyph.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace lg = kz::loadglyph;

namespace {

const char kName[] = "draw_forcedit";
constexpr double kTiny = 1e-10;

// grp_no is the index of the selected case and sub_no the sub-load slot within it, both counted
// from 0. scale[0] sizes the arrows and scale[1] the glyphs without an arrow.
struct Params {
    int active = 1, active_sub = 0, all = 0, setmode = 0, setmode_sub = 0, grp_no = 0, sub_no = 0, vis_area = 0,
        vis_weit = 0, centre = 0, norm = 1;
    double scale[2] = {10, 2};
};

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The colour of a case's type; lightened for a case that is not the selected one.
void state_colour(int type, int accept, bool selected, float* rgb) {
    static const float by_type[4][3] = {{1, 0, 0}, {0, 1, 1}, {1, 0, 1}, {0, 1, 0}};
    // A case that is not accepted hides its type: it is yellow when selected and white otherwise.
    if (!accept) {
        rgb[0] = 1;
        rgb[1] = 1;
        rgb[2] = selected ? 0.0f : 1.0f;
        return;
    }
    // A type outside 0 to 3 takes the red of type 0, which keeps the table index in range.
    const float* c = type >= 0 && type < 4 ? by_type[type] : by_type[0];
    // Cyan (0, 1, 1) of an unselected case becomes (0.5, 1, 1).
    for (int k = 0; k < 3; ++k) rgb[k] = selected ? c[k] : std::min(1.0f, c[k] + 0.5f);
}

// The report of the selected case (0s when none was drawn).
struct Report {
    int sel_nd = 0, inf_id = 0, accept = 0, subnum = 0;
};

int write_report(OMobj_id out_info, const Report& r) {
    KZmodule_params p(out_info, kName);
    if (!p.set("sel_nd", r.sel_nd) || !p.set("inf_id", r.inf_id) || !p.set("accept", r.accept) ||
        !p.set("subnum", r.subnum))
        return -1;
    return 1;
}

// A case with its state read for the displays.
struct EditCase {
    lg::LoadCase c;
    int display_type = 0, inf_id = 0, accept = 0;
    double range[2] = {0, 0};  // minimum and mid value of para_val
};

// read_param has to come before read_nodes, since both work on the same LoadCase and the node
// lists belong to the case just described. A failure in any step gives -1, and the callers then
// stop without setting their outputs.
int read_case(OMobj_id force, int i, const lg::Mesh& mesh, EditCase& e) {
    OMobj_id kase = kz::vacs::element(force, "case", i, false);
    if (OMis_null_obj(kase)) return fail("OMget_array_val(case)");
    if (!KZmodule_params(kase, kName).get("display_type", e.display_type)) return -1;
    if (KZvacs_get_force_inform(force, i, &e.inf_id, &e.accept) != 1) return fail("KZvacs_get_force_inform");
    if (lg::read_param(kName, force, i, e.c) != 1) return -1;
    if (lg::read_nodes(kName, force, i, mesh, e.c, false) != 1) return -1;
    // For an empty list minmax_element returns the end iterator, which must not be dereferenced.
    // The range then stays 0, 0. Values 2, 5 and 10 give a minimum of 2 and a mid value of 6,
    // halfway between the extremes and not the average.
    if (!e.c.values.empty()) {
        const auto [lo, hi] = std::minmax_element(e.c.values.begin(), e.c.values.end());
        e.range[0] = *lo;
        e.range[1] = (*lo + *hi) / 2.0;
    }
    return 1;
}

}  // namespace

int KZfunc_draw_forcedit_getin(OMobj_id in, lg::Mesh& mesh) { return lg::getin(kName, in, mesh, true); }

// Without the norm flag an arrow's length follows value / mid value; a mid value of 0 gives the length scale.
int KZfunc_draw_forcedit_glyph(const float* pos, const float* rgb, const double* dir, double value, int norm,
                               const double* range, const double* scale, int arrow, int display_type,
                               KgeomBuilder* b) {
    // A value of practically 0 has no arrow to show, so the glyph becomes the one without an arrow
    // and takes its size from scale[1].
    if (std::fabs(value) < kTiny) arrow = 0;
    float size = static_cast<float>(scale[1]);
    if (arrow) {
        size = static_cast<float>(scale[0]);
        // With a scale of 10 and a mid value of 6, a value of 12 gives length 20 and a value of 3
        // gives 5. A value whose sign differs from the mid value's gives a negative size.
        if (!norm && range[1] != 0.0) size = static_cast<float>(scale[0]) * static_cast<float>(value / range[1]);
    }
    lg::add(b, pos, dir, arrow, display_type, size, rgb);
    return 1;
}

void KZfunc_draw_forcedit_offset(const double* dir, double value, const double* scale, int flag, double along,
                                 float* out) {
    // The choice of scale mirrors the glyph's own, so that an offset fits what is drawn at the
    // node: scale[1] for a value near 0 or a cleared flag, scale[0] for an arrow. The norm setting
    // plays no part here.
    const bool small = std::fabs(value) < kTiny || flag == 0;
    lg::turned_point(dir, along, static_cast<float>(small ? scale[1] : scale[0]), out);
}

int KZfunc_draw_forcedit_rot(const float* pos, const double* dir, double value, const double* scale,
                             int display_type, KgeomBuilder* b) {
    // The distance depends on whether an arrow is drawn: value 5 gives -1.6 together with
    // scale[0], value 0 gives -1.3 together with scale[1]. A nonzero display_type reverses the
    // sign.
    double along = std::fabs(value) < kTiny ? -1.3 : -1.6;
    if (display_type) along = -along;
    float off[3];
    KZfunc_draw_forcedit_offset(dir, value, scale, 1, along, off);
    lg::AxisArrows a(static_cast<float>(0.5 * scale[0]));
    static const float set_rgb[3][3] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    // The 78 points are three arrows of 26, so k / 26 picks yellow for points 0 to 25, cyan for 26
    // to 51 and magenta for 52 to 77.
    for (int k = 0; k < 78; ++k) std::copy_n(set_rgb[k / 26], 3, &a.rgb[k * 3]);
    // The offset is relative to the node, so the node's position is added before the arrows are
    // placed.
    const float shift[3] = {off[0] + pos[0], off[1] + pos[1], off[2] + pos[2]};
    lg::add_arrows(b, a, shift);
    return 1;
}

int KZfunc_draw_forcedit_abt(const double* matrix, const float* pos, const double* dir, double value,
                             const double* scale, int display_type, KgeomBuilder* b) {
    return lg::local_axes(matrix, pos, dir, value, scale[0], display_type, b);
}

int KZfunc_draw_forcedit_arrow(OMobj_id in, OMobj_id force, const Params& p, OMobj_id out_arrow, OMobj_id out_rot,
                               OMobj_id out_info) {
    lg::Mesh mesh;
    if (KZfunc_draw_forcedit_getin(in, mesh) != 1) return fail("KZfunc_draw_forcedit_getin");
    if (mesh.nnodes == 0) return 1;
    int ncase = 0;
    if (KZvacs_get_force_ncase(force, &ncase) != 1) {
        KZmodule_error_get(kName, "ncase");
        return 0;
    }
    // Node glyphs and symbols (local axes, moment) are collected apart because they go to
    // different outputs.
    lg::Builder glyphs(3), symbols(3);
    if (!glyphs.b || !symbols.b) return fail("KZgeom_create");
    Report report;
    for (int i = 0; i < ncase; ++i) {
        // With all at 0 and grp_no out of range every case is skipped, so both outputs are set
        // from empty builders and the report is zeros.
        if (p.all == 0 && i != p.grp_no) continue;
        EditCase e;
        if (read_case(force, i, mesh, e) != 1) return -1;
        const lg::LoadCase& c = e.c;
        const bool selected = i == p.grp_no;
        float rgb[3];
        state_colour(c.type, e.accept, selected, rgb);
        for (size_t k = 0; k < c.nodes.size(); ++k) {
            // With centre at 0 every node gets an arrow, otherwise just the node at index
            // c.centre. A negative c.centre matches no k, so the case then shows no arrows.
            const int arrow = p.centre == 0 ? 1 : static_cast<int>(k) == c.centre;
            KZfunc_draw_forcedit_glyph(mesh.at(c.nodes[k]), rgb, c.units, c.values[k], p.norm, e.range, p.scale,
                                       arrow, e.display_type, glyphs.b);
        }
        // What follows belongs to the selected case alone; the others are finished once their node
        // glyphs are in.
        if (!selected) continue;
        if (p.setmode == 2 && c.centre >= 0)
            KZfunc_draw_forcedit_abt(c.matrix, mesh.at(c.nodes[c.centre]), c.units, c.values[c.centre], p.scale,
                                     e.display_type, symbols.b);
        if (p.setmode == 3) {
            const float yellow[3] = {1, 1, 0};
            // The markers are drawn with value 0, so marker[1] sets their size: 1.3 times scale2,
            // for example 2.6 for 2, which lets them stand out around a normal glyph on the same
            // node. The range is not used because norm is passed as 1.
            const double marker[2] = {p.scale[0] * 1.3, p.scale[1] * 1.3}, range[2] = {0, 0};
            // nodenum counts nodes from 1 and uses 0 for an unset entry, unlike c.nodes, which
            // holds mesh indexes from 0. Entry 7 is therefore mesh node 6.
            for (int node : c.nodenum)
                if (node != 0 && mesh.has(node - 1))
                    KZfunc_draw_forcedit_glyph(mesh.at(node - 1), yellow, c.units, 0.0, 1, range, marker, 0,
                                               e.display_type, glyphs.b);
        }
        // The size test covers a single node that lies outside the mesh: nnodes is 1 but there is
        // no c.nodes[0] to draw at.
        if (c.type == 1 && c.nnodes == 1 && c.nodes.size() == 1)
            KZfunc_draw_forcedit_rot(mesh.at(c.nodes[0]), c.units, c.values[0], p.scale, e.display_type,
                                     symbols.b);
        report = Report{c.nnodes, e.inf_id, e.accept, c.subnum};
    }
    if (KZgeom_set_output(out_arrow, glyphs.b) != 1 || KZgeom_set_output(out_rot, symbols.b) != 1)
        return fail("KZgeom_set_output");
    return write_report(out_info, report);
}

// The variant for sub-load editing. It differs from KZfunc_draw_forcedit_arrow in that arrows have
// a fixed length and stand at the centre node whatever p.centre and p.norm say, and sub-loads get
// an output of their own. Direction markers and the moment symbol are not drawn here.
int KZfunc_draw_forcedit_arrow2(OMobj_id in, OMobj_id force, const Params& p, OMobj_id out_arrow,
                                OMobj_id out_arrow2, OMobj_id out_rot, OMobj_id out_info) {
    lg::Mesh mesh;
    if (KZfunc_draw_forcedit_getin(in, mesh) != 1) return fail("KZfunc_draw_forcedit_getin");
    if (mesh.nnodes == 0) return 1;
    int ncase = 0;
    if (KZvacs_get_force_ncase(force, &ncase) != 1) {
        KZmodule_error_get(kName, "ncase");
        return 0;
    }
    lg::Builder glyphs(3), subs(3), symbols(3);
    if (!glyphs.b || !subs.b || !symbols.b) return fail("KZgeom_create");
    Report report;
    // The glyph calls below pass norm as 1 and so never read the range; zeros are enough.
    const double norm_range[2] = {0, 0};
    for (int i = 0; i < ncase; ++i) {
        if (p.all == 0 && i != p.grp_no) continue;
        EditCase e;
        if (read_case(force, i, mesh, e) != 1) return -1;
        const lg::LoadCase& c = e.c;
        const bool selected = i == p.grp_no;
        float rgb[3];
        state_colour(c.type, e.accept, selected, rgb);
        for (size_t k = 0; k < c.nodes.size(); ++k)
            KZfunc_draw_forcedit_glyph(mesh.at(c.nodes[k]), rgb, c.units, c.values[k], 1, norm_range, p.scale,
                                       static_cast<int>(k) == c.centre, e.display_type, glyphs.b);
        // Sub-loads start at the centre node, so a case without one shows none, and cases of type
        // 1 are left out.
        if (c.subnum > 0 && c.type != 1 && c.centre >= 0) {
            // Sub-loads have no value of their own here. If the centre node's value is near 0,
            // they turn into glyphs without an arrow like the main one.
            const double value = c.values[c.centre];
            const float* at = mesh.at(c.nodes[c.centre]);
            for (int k = 0; k < 10; ++k) {
                if (!c.subflag[k]) continue;
                // sub_no counts only within the selected case; the same slot of another case shown
                // beside it stays dark green.
                const bool chosen = selected && k == p.sub_no;
                const float green[3] = {0, chosen ? 1.0f : 0.5f, 0};
                KZfunc_draw_forcedit_glyph(at, green, &c.subunit[k * 3], value, 1, norm_range, p.scale, 1,
                                           e.display_type, subs.b);
                // Each slot has a matrix of 16 values, so slot 2 starts at submat[32]. An unset
                // slot was skipped above, so choosing one shows no axes.
                if (chosen && p.setmode_sub == 2)
                    KZfunc_draw_forcedit_abt(&c.submat[k * 16], at, &c.subunit[k * 3], value, p.scale,
                                             e.display_type, symbols.b);
            }
        }
        if (selected) report = Report{c.nnodes, e.inf_id, e.accept, c.subnum};
    }
    if (KZgeom_set_output(out_arrow, glyphs.b) != 1 || KZgeom_set_output(out_arrow2, subs.b) != 1 ||
        KZgeom_set_output(out_rot, symbols.b) != 1)
        return fail("KZgeom_set_output");
    return write_report(out_info, report);
}

int KZfunc_draw_forcedit_area(OMobj_id in, OMobj_id force, const Params& p, OMobj_id out0, OMobj_id out1,
                              OMobj_id out2, OMobj_id out_info) {
    KZmodule_params info(out_info, kName);
    // The area is set to 0 first, so that the early returns below don't leave the area of an
    // earlier selection on the panel.
    if (!info.set("sel_area", 0.0)) return -1;
    lg::Mesh mesh;
    if (KZfunc_draw_forcedit_getin(in, mesh) != 1) return fail("KZfunc_draw_forcedit_getin");
    if (mesh.nnodes == 0 || mesh.ntri == 0) return 1;
    int ncase = 0;
    if (KZvacs_get_force_ncase(force, &ncase) != 1) {
        KZmodule_error_get(kName, "ncase");
        return -1;
    }
    if (p.grp_no < 0 || p.grp_no >= ncase) return 1;  // no case selected: no loaded area
    int inf_id = 0, accept = 0;
    if (KZvacs_get_force_inform(force, p.grp_no, &inf_id, &accept) != 1) return fail("KZvacs_get_force_inform");
    lg::LoadCase c;
    if (lg::read_param(kName, force, p.grp_no, c) != 1) return -1;
    if (c.nnodes <= 0) return 1;
    if (lg::read_nodes(kName, force, p.grp_no, mesh, c, true) != 1) return -1;
    // Inverse of c.nodes: it maps a mesh node to its place in the case's lists, or -1 if it is not
    // loaded. For nodes 4 and 9, position[4] is 0 and position[9] is 1. The writes below rely on
    // read_nodes having dropped indexes outside the mesh.
    std::vector<int> position(static_cast<size_t>(mesh.nnodes), -1);
    for (size_t k = 0; k < c.nodes.size(); ++k) position[c.nodes[k]] = static_cast<int>(k);

    lg::Builder colour(3), area(1), weight(1);
    if (!colour.b || !area.b || !weight.b) return fail("memory allocation failure!");
    float rgb[3];
    state_colour(c.type, accept, true, rgb);
    // Area and weight values are taken only for type 0 with the matching flag set; otherwise the
    // displays show 1 at every corner.
    const bool use_area = c.type == 0 && c.flags[0], use_weight = c.type == 0 && c.flags[1];
    double total = 0;
    for (int t = 0; t < mesh.ntri; ++t) {
        const int32_t* tri = &mesh.tris[static_cast<size_t>(t) * 3];
        // This must come before the next test, which uses the corner indexes to read position.
        if (!mesh.has(tri[0]) || !mesh.has(tri[1]) || !mesh.has(tri[2])) continue;
        // A triangle counts as loaded when all three corners are; one with two loaded corners adds
        // neither colour nor area.
        if (position[tri[0]] < 0 || position[tri[1]] < 0 || position[tri[2]] < 0) continue;
        float pts[9];
        for (int k = 0; k < 3; ++k) std::copy_n(mesh.at(tri[k]), 3, &pts[k * 3]);
        KZgeom_add_cell_uniform(colour.b, pts, rgb, 3, 2);
        double a = 0;
        KZcalc_measure_tri_sizefd(pts, &a);
        // The sum is taken whether or not the area and weight displays are on, since the panel
        // needs it in either case.
        total += a;
        if (p.vis_area) {
            float v[3];
            // c.area is ordered like c.nodes, not like the mesh, so the corner index goes through
            // position first.
            for (int k = 0; k < 3; ++k) v[k] = use_area ? static_cast<float>(c.area[position[tri[k]]]) : 1.0f;
            KZgeom_add_cell(area.b, pts, v, 3, 2);
        }
        if (p.vis_weit) {
            float v[3];
            for (int k = 0; k < 3; ++k) v[k] = use_weight ? static_cast<float>(c.weight[position[tri[k]]]) : 1.0f;
            KZgeom_add_cell(weight.b, pts, v, 3, 2);
        }
    }
    if (KZgeom_set_output(out0, colour.b) != 1 || KZgeom_set_output(out1, area.b) != 1 ||
        KZgeom_set_output(out2, weight.b) != 1)
        return fail("KZgeom_set_output");
    // The real area replaces the 0 only after the three outputs are set, so a failure on the way
    // leaves 0.
    return info.set("sel_area", total) ? 1 : -1;
}

int KZdraw_forcedit_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    KZmodule_params m(obj, kName);
    Params p;
    if (!m.get("active", p.active) || !m.get("active_sub", p.active_sub) || !m.get("all", p.all) ||
        !m.get("setmode", p.setmode) || !m.get("setmode_sub", p.setmode_sub) || !m.get("grp_no", p.grp_no) ||
        !m.get("sub_no", p.sub_no) || !m.get("vis_area", p.vis_area) || !m.get("vis_weit", p.vis_weit) ||
        !m.get("centre", p.centre) || !m.get("norm", p.norm) || !m.get("scale", p.scale[0]) ||
        !m.get("scale2", p.scale[1]))
        return 0;
    // When only the centre node has an arrow, its length is fixed and not scaled by value.
    if (p.centre) p.norm = 1;
    const OMobj_id in = m.sub("in"), force = m.sub("force_in"), out_info = m.sub("out_info");
    const OMobj_id arrow = m.sub("out_arrow"), arrow2 = m.sub("out_arrow2"), rot = m.sub("out_rot");
    const OMobj_id area0 = m.sub("out_area0"), area1 = m.sub("out_area1"), area2 = m.sub("out_area2");
    // This covers out_arrow2 as well, which the branch without sub-loads does not set, so old
    // sub-load arrows vanish when active_sub goes to 0.
    for (OMobj_id o : {arrow, arrow2, rot, area0, area1, area2}) KZgeom_init_output(o);
    if (p.active == 0) return 1;
    if (p.active_sub == 0) {
        if (KZfunc_draw_forcedit_arrow(in, force, p, arrow, rot, out_info) != 1)
            return m.fail("KZfunc_draw_forcedit_arrow");
    } else if (KZfunc_draw_forcedit_arrow2(in, force, p, arrow, arrow2, rot, out_info) != 1) {
        return m.fail("KZfunc_draw_forcedit_arrow2");
    }
    // The area step runs after either arrow step and shares out_info with it. It sets just
    // sel_area, so the counts written before stay in place.
    if (KZfunc_draw_forcedit_area(in, force, p, area0, area1, area2, out_info) != 1)
        return m.fail("KZfunc_draw_forcedit_area");
    return 1;
}
