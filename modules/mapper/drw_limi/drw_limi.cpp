// Module draw_limit: the constraint cases as spheres at their nodes, coloured by case (by state in edit mode),
// with the selected case's counts and fixity flags for the panel, and in edit mode the surface triangles whose
// three nodes all belong to the selected case with their total area. Node indexes outside the mesh are skipped.
#include <algorithm>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "geom/KZgeom.h"
#include "mapper/common/load_glyph.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

const char kName[] = "draw_limit";
constexpr int kCases = 20;

struct Params {
    int active = 1, all = 1, grp_no = 0, edit_mode = 0;
    double scale = 1;
    float rgb[3] = {1, 0, 0}, rgboff[3] = {1, 1, 1};
};

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// A case's state and its nodes of the mesh.
struct LimitCase {
    // nnodes is the count stated by the case and goes to the panel; nodes holds just the entries
    // found in the mesh, so its size can be smaller than nnodes.
    int inf_id = 0, accept = 0, nnodes = 0;
    std::vector<int> nodes;
};

// Adds to c.nodes without clearing it, so c must be freshly made, as both callers do. A count of
// zero or less is a valid empty case and its list is not fetched.
int read_case(OMobj_id limit, int i, const kz::loadglyph::Mesh& mesh, LimitCase& c) {
    if (KZvacs_get_limit_inform(limit, i, &c.inf_id, &c.accept) != 1) return fail("KZvacs_get_limit_inform");
    if (KZvacs_get_limit_nnodes(limit, i, &c.nnodes) != 1) return fail("KZvacs_get_limit_nnodes");
    if (c.nnodes <= 0) return 1;
    int* list = nullptr;
    if (KZvacs_getp_limit_nlists(limit, i, &list) != 1 || !list) {
        kz::vacs::release(list);
        return fail("KZvacs_getp_limit_nlists");
    }
    // The stated count is limited to the real length of nlists, so the loop cannot run past the
    // list.
    const int64_t n = std::min<int64_t>(c.nnodes, kz::vacs::item_size(kz::vacs::element(limit, "case", i, false), "nlists"));
    // Filtering here is what lets the callers use a node of the case directly in mesh.at and as an
    // index into marked. Duplicates in the list are kept.
    for (int64_t k = 0; k < n; ++k)
        if (mesh.has(list[k])) c.nodes.push_back(list[k]);
    kz::vacs::release(list);
    return 1;
}

}  // namespace

int KZfunc_draw_limit_getin(OMobj_id in, kz::loadglyph::Mesh& mesh) {
    return kz::loadglyph::getin(kName, in, mesh, true);
}

int KZfunc_draw_limit(OMobj_id in, OMobj_id limit, const Params& p, OMobj_id out, OMobj_id out_info) {
    KZgeom_init_output(out);
    if (p.active == 0) return 1;
    kz::loadglyph::Mesh mesh;
    if (KZfunc_draw_limit_getin(in, mesh) != 1) return fail("KZfunc_draw_limit_getin");
    if (mesh.nnodes == 0) return 1;
    // Every case is read even when just one is drawn, because max_nd needs the counts of them all.
    std::vector<LimitCase> cases(kCases);
    int max_nd = 0;
    for (int i = 0; i < kCases; ++i) {
        if (read_case(limit, i, mesh, cases[i]) != 1) return -1;
        // Despite its name this is a sum, not a maximum: stated counts of 4, -1 and 6 add up to
        // 10, the negative one counting as 0.
        max_nd += std::max(cases[i].nnodes, 0);
    }
    kz::loadglyph::Builder spheres(3);
    if (!spheres.b) return fail("memory allocation failure!");
    // The values stay zero when no drawn case is the selected one, which happens with all set and
    // grp_no outside 0 to 19.
    int info[10] = {};  // sel_nd, the six flags, inf_id, accept
    // all 20 cases, or only grp_no (whose reads fail outside 0-19)
    const int first = p.all ? 0 : p.grp_no, last = p.all ? kCases - 1 : p.grp_no;
    for (int i = first; i <= last; ++i) {
        int v[6];
        // This read must stay ahead of cases[i]: its failure for a grp_no outside the range
        // returns before the vector is indexed.
        if (KZvacs_get_limit_value(limit, i, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 1)
            return fail("KZvacs_get_limit_value");
        const LimitCase& c = cases[i];
        const bool selected = i == p.grp_no;
        float rgb[3];
        // Outside edit mode the panel's two colours tell the selected case from the rest. In edit
        // mode they are ignored: an accepted case is red, or pale red when not selected, and one
        // not accepted is yellow, or white when not selected.
        if (!p.edit_mode) {
            std::copy_n(selected ? p.rgb : p.rgboff, 3, rgb);
        } else if (c.accept) {
            const float red[3] = {1, 0, 0}, reddish[3] = {1, 0.5f, 0.5f};
            std::copy_n(selected ? red : reddish, 3, rgb);
        } else {
            const float yellow[3] = {1, 1, 0}, white[3] = {1, 1, 1};
            std::copy_n(selected ? yellow : white, 3, rgb);
        }
        for (int node : c.nodes) KZgeom_add_cell_uniform(spheres.b, mesh.at(node), rgb, 1, 0);
        if (selected) {
            info[0] = c.nnodes;
            std::copy_n(v, 6, info + 1);
            info[7] = c.inf_id;
            info[8] = c.accept;
        }
    }
    if (KZgeom_set_output_radius(out, spheres.b, static_cast<float>(p.scale)) != 1)
        return fail("KZgeom_set_output_radius");
    KZmodule_params o(out_info, kName);
    // The names follow the order of info: entry 0 is the node count, 1 to 6 the flags in the order
    // they were read, 7 and 8 the state. Reordering either list alone would send values to the
    // wrong field.
    static const char* const names[9] = {"sel_nd", "x_val", "y_val", "z_val", "rx_val",
                                         "ry_val", "rz_val", "inf_id", "accept"};
    if (!o.set("max_nd", max_nd)) return -1;
    for (int k = 0; k < 9; ++k)
        if (!o.set(names[k], info[k])) return -1;
    return 1;
}

int KZfunc_draw_limit_edit(OMobj_id in, OMobj_id limit, const Params& p, OMobj_id out2, OMobj_id out_info) {
    KZmodule_params o(out_info, kName);
    // The area is zeroed before any early return, so the panel shows no old area when the module
    // is off, edit mode is left or the mesh is empty.
    if (!o.set("sel_area", 0.0)) return -1;
    KZgeom_init_output(out2);
    if (p.active == 0 || p.edit_mode == 0) return 1;
    kz::loadglyph::Mesh mesh;
    if (KZfunc_draw_limit_getin(in, mesh) != 1) return fail("KZfunc_draw_limit_getin");
    if (mesh.nnodes == 0) return 1;
    LimitCase c;
    // The edit pass reads the selected case alone and does not look at p.all. It fetches mesh and
    // case again, as it shares no data with the sphere pass.
    if (read_case(limit, p.grp_no, mesh, c) != 1) return -1;
    std::vector<unsigned char> marked(static_cast<size_t>(mesh.nnodes), 0);
    for (int node : c.nodes) marked[node] = 1;
    // Red for an accepted case and yellow otherwise, matching the spheres the selected case gets
    // in edit mode.
    const float rgb[3] = {1, c.accept ? 0.0f : 1.0f, 0};
    kz::loadglyph::Builder tris(3);
    if (!tris.b) return fail("memory allocation failure!");
    double total = 0;
    for (int t = 0; t < mesh.ntri; ++t) {
        const int32_t* tri = &mesh.tris[static_cast<size_t>(t) * 3];
        // The range test comes first because the next line uses the three numbers as indexes into
        // marked.
        if (!mesh.has(tri[0]) || !mesh.has(tri[1]) || !mesh.has(tri[2])) continue;
        // A triangle needs all three corners in the case: with nodes 1, 2 and 3, triangle (1, 2,
        // 3) is drawn and measured, while (2, 3, 4) is left out though it shares an edge.
        if (!marked[tri[0]] || !marked[tri[1]] || !marked[tri[2]]) continue;
        float pts[9];
        for (int k = 0; k < 3; ++k) std::copy_n(mesh.at(tri[k]), 3, &pts[k * 3]);
        KZgeom_add_cell_uniform(tris.b, pts, rgb, 3, 2);
        double a = 0;
        KZcalc_measure_tri_sizefd(pts, &a);
        total += a;
    }
    if (KZgeom_set_output(out2, tris.b) != 1) return fail("KZgeom_set_output");
    return o.set("sel_area", total) ? 1 : -1;
}

int KZdraw_limit_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    KZmodule_params m(obj, kName);
    Params p;
    if (!m.get("active", p.active) || !m.get("all", p.all) || !m.get("grp_no", p.grp_no) ||
        !m.get("scale", p.scale) || !m.get("edit_mode", p.edit_mode))
        return 0;
    if (kz::vacs::Io(obj, false).a("rgb", p.rgb, 3).result() != 1) return m.fail_get("rgb");
    if (kz::vacs::Io(obj, false).a("rgboff", p.rgboff, 3).result() != 1) return m.fail_get("rgboff");
    const OMobj_id in = m.sub("in"), limit = m.sub("limit_in"), out_info = m.sub("out_info");
    // The sphere pass runs first and the edit pass follows only if it succeeded. Both write to
    // out_info but under different names, so neither overwrites the other's values.
    if (KZfunc_draw_limit(in, limit, p, m.sub("out"), out_info) != 1) return m.fail("KZfunc_draw_limit");
    if (KZfunc_draw_limit_edit(in, limit, p, m.sub("out2"), out_info) != 1) return m.fail("KZfunc_draw_limit_edit");
    return 1;
}
