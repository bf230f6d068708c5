// Module draw_init_veloc: the initial-velocity cases given as lists of solids. For every accepted case (visible,
// or all) the nodes on the outer faces of its solids are drawn as points with an arrow of the velocity at the
// anchor node; totals of the drawn cases and the selected case's values go to the panel. Solid numbers outside
// the tetrahedron cell set are skipped.
#include <algorithm>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_unit.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/load_glyph.h"
#include "mapper/common/veloc_glyph.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace vg = kz::velocglyph;

namespace {

const char kName[] = "draw_init_veloc";
constexpr int kCases = 5;

// grp_no picks the selected case, which is drawn in rgb and reported to the panel; the other drawn
// cases take rgboff. With all at 0, only the visible cases are drawn.
struct Params {
    int active = 1, all = 1, grp_no = 0, unit_velo = 0;
    float rgb[3] = {1, 0, 0}, rgboff[3] = {1, 1, 1};
    double scale = 10;
};

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// nnodes at 0 means there is nothing to draw, and the other fields are then left empty. conn holds
// one cell set only, so solid s has its four corners at conn[4 * s] to conn[4 * s + 3].
struct Solids {
    int nnodes = 0;
    std::vector<float> coords;
    int ntets = 0;
    std::vector<xp_long> conn;  // 4 per tetrahedron
};

}  // namespace

// Fills m from the first non-empty cell set that is three-dimensional with four nodes per cell,
// and ignores the sets after it, so solid numbers count from the start of that set. An empty mesh
// returns 1 with nnodes 0, which the caller must test before it uses conn.
int KZfunc_draw_init_veloc_getin(OMobj_id in, Solids& m) {
    m = Solids();
    kz::loadglyph::Mesh mesh;
    if (kz::loadglyph::getin(kName, in, mesh, false) != 1) return -1;
    m.nnodes = mesh.nnodes;
    if (m.nnodes == 0) return 1;
    m.coords = std::move(mesh.coords);
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(in, &nsets))) return fail("FLDget_ncell_sets");
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        int ncells = 0, ndim = 0, npc = 0;
        if (!ok(FLDget_cell_set(in, s, &cs))) return fail("FLDget_cell_set");
        if (!ok(FLDget_ncells(cs, &ncells))) return fail("FLDget_ncells");
        if (ncells < 1) continue;
        if (!ok(FLDget_cell_ndim(cs, &ndim))) return fail("FLDget_cell_ndim");
        if (!ok(FLDget_cell_set_nnodes(cs, &npc))) return fail("FLDget_cell_set_nnodes");
        if (ndim != 3 || npc != 4) continue;
        xp_long* conn = nullptr;
        xp_long len = 0;
        // The length is checked before copying so that the assign below cannot read past the
        // array. Widening ncells to 64 bits keeps the product by 4 from overflowing int.
        if (!ok(FLDget_node_connect_w(cs, &conn, &len, OM_GET_ARRAY_RD)) || !conn || len < int64_t{ncells} * 4) {
            if (conn) ARRfree(conn);
            return fail("FLDget_node_connect");
        }
        m.ntets = ncells;
        // The connectivity is copied into m, since the field's own array is given back on the next
        // line while m lives on in the caller.
        m.conn.assign(conn, conn + static_cast<size_t>(ncells) * 4);
        ARRfree(conn);
        return 1;
    }
    // Reached when no cell set qualified: a mesh with nodes but no tetrahedra counts as an error,
    // unlike a mesh without nodes.
    return fail("ncells is not > 0.");
}

int KZfunc_draw_init_veloc_sphere(int n, const float* pts, const float* rgb, KgeomBuilder* b) {
    return vg::sphere(n, pts, rgb, b);
}

int KZfunc_draw_init_veloc_glyph(int n, const float* pts, const float* rgb, const vg::VelocCase& c, double scale,
                                 KgeomBuilder* points, KgeomBuilder* arrows) {
    // vg::glyph also reports an anchor, which this wrapper drops because its caller draws only
    // from the two builders.
    int anchor = -1;
    return vg::glyph(n, pts, rgb, c, scale, points, arrows, &anchor);
}

// The coordinates of the nodes on the outer faces of the case's solids, in node order.
static int outer_nodes(OMobj_id veloc, int i, const vg::VelocCase& c, const Solids& m, std::vector<float>& pts) {
    // pts is one buffer reused for every case by the caller, so it is emptied first; any early
    // return then leaves no points of the case before.
    pts.clear();
    int* solids = nullptr;
    if (KZvacs_getp_veloc_solidno(veloc, i, &solids) != 1 || !solids) {
        kz::vacs::release(solids);
        return fail("KZvacs_getp_veloc_solidno");
    }
    // The count stated by the case is capped by the real length of its solidno array, so the loop
    // stays inside the array when the two disagree.
    const int64_t n = std::min<int64_t>(c.nsolid, kz::vacs::item_size(kz::vacs::element(veloc, "case", i, false), "solidno"));
    std::vector<xp_long> conn;
    for (int64_t k = 0; k < n; ++k) {
        const int s = solids[k];
        // A number that passes is an index into the tetrahedra of m: solid 2 copies conn entries 8
        // to 11.
        if (s < 0 || s >= m.ntets) continue;
        conn.insert(conn.end(), m.conn.begin() + static_cast<size_t>(s) * 4, m.conn.begin() + static_cast<size_t>(s) * 4 + 4);
    }
    kz::vacs::release(solids);
    // A case whose solids were all skipped is no error; it returns with pts empty and the caller
    // passes over it.
    if (conn.empty()) return 1;
    int nfaces = 0;
    xp_long* faces = nullptr;
    if (KZutilmap_external_faces(m.nnodes, static_cast<int>(conn.size() / 4), conn.data(), &nfaces, &faces) != 1) {
        if (faces) ARRfree(faces);
        return fail("KZutilmap_external_faces");
    }
    // One flag per mesh node makes each node appear once however many faces meet there. Faces (4,
    // 2, 7) and (2, 7, 9) flag 2, 4, 7 and 9, so pts gets four points, or 12 floats, in ascending
    // node order.
    std::vector<unsigned char> flag(static_cast<size_t>(m.nnodes), 0);
    for (int64_t f = 0; f < int64_t{nfaces} * 3; ++f)
        if (faces[f] >= 0 && faces[f] < m.nnodes) flag[faces[f]] = 1;
    if (faces) ARRfree(faces);
    for (int node = 0; node < m.nnodes; ++node)
        if (flag[node]) pts.insert(pts.end(), &m.coords[node * 3], &m.coords[node * 3] + 3);
    return 1;
}

int KZfunc_draw_init_veloc(OMobj_id mesh_in, OMobj_id veloc, const Params& p, OMobj_id out_area,
                           OMobj_id out_arrow, OMobj_id out_info) {
    Solids m;
    if (KZfunc_draw_init_veloc_getin(mesh_in, m) != 1) return fail("KZfunc_draw_init_veloc_getin");
    if (m.nnodes == 0) return 1;
    // All five cases are read before anything is drawn, so a failing read returns with no builder
    // created.
    vg::VelocCase cases[kCases];
    for (int i = 0; i < kCases; ++i)
        if (vg::read_case(kName, veloc, i, cases[i]) != 1) return -1;
    kz::loadglyph::Builder points(3);
    kz::loadglyph::Builder arrows(3);
    if (!points.b || !arrows.b) return fail("memory allocation failure!");
    int all_so = 0, all_sh = 0;
    int sel[4] = {0, 0, 0, 0};  // sel_so, sel_sh, inf_id, accept
    double speed = 0, unit[3] = {0, 0, 0};
    std::vector<float> pts;
    for (int k = 0; k < kCases; ++k) {
        const vg::VelocCase& c = cases[k];
        if (!c.accept || c.nsolid < 1 || (!c.visible && !p.all)) continue;
        if (outer_nodes(veloc, k, c, m, pts) != 1) return -1;
        if (pts.empty()) continue;  // no outer face: neither drawn nor counted
        // The totals add the counts stated by the case, so solids skipped as out of range are
        // still in all_so.
        all_so += c.nsolid;
        all_sh += c.nshell;
        // The panel values are taken only from a case that gets this far. If the selected one is
        // filtered out above, or grp_no lies outside 0 to 4, sel, speed and unit stay zero and are
        // sent as such.
        const bool selected = k == p.grp_no;
        if (selected) {
            sel[0] = c.nsolid;
            sel[1] = c.nshell;
            sel[2] = c.inf_id;
            sel[3] = c.accept;
            speed = c.magvalue;
            std::copy_n(c.units, 3, unit);
        }
        KZfunc_draw_init_veloc_glyph(static_cast<int>(pts.size() / 3), pts.data(), selected ? p.rgb : p.rgboff, c,
                                     p.scale, points.b, arrows.b);
    }
    if (KZgeom_set_output(out_area, points.b) != 1 || KZgeom_set_output(out_arrow, arrows.b) != 1)
        return fail("KZgeom_set_output");
    const double magval = KZcalc_unit_velo(0, &speed, p.unit_velo);
    KZmodule_params o(out_info, kName);
    if (!o.set("all_so", all_so) || !o.set("all_sh", all_sh) || !o.set("sel_so", sel[0]) ||
        !o.set("sel_sh", sel[1]) || !o.set("sel_magval", magval) || !o.set("sel_xunit", unit[0]) ||
        !o.set("sel_yunit", unit[1]) || !o.set("sel_zunit", unit[2]) || !o.set("inf_id", sel[2]) ||
        !o.set("accept", sel[3]))
        return -1;
    return 1;
}

int KZdraw_init_veloc_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    KZmodule_params m(obj, kName);
    Params p;
    if (!m.get("active", p.active) || !m.get("all", p.all) || !m.get("grp_no", p.grp_no)) return 0;
    if (kz::vacs::Io(obj, false).a("rgb", p.rgb, 3).result() != 1) return m.fail_get("rgb");
    if (kz::vacs::Io(obj, false).a("rgboff", p.rgboff, 3).result() != 1) return m.fail_get("rgboff");
    if (!m.get("scale", p.scale) || !m.get("unit_velo", p.unit_velo)) return 0;
    const OMobj_id out_area = m.sub("out_area"), out_arrow = m.sub("out_arrow");
    // Both outputs are emptied before the active test, so switching the module off also removes
    // what was drawn earlier.
    KZgeom_init_output(out_area);
    KZgeom_init_output(out_arrow);
    if (p.active == 0) return 1;
    if (KZfunc_draw_init_veloc(m.sub("mesh_in"), m.sub("veloc_in"), p, out_area, out_arrow, m.sub("out_info")) != 1) {
        // A failure can come after out_area has been set but before out_arrow, so both are emptied
        // again rather than leaving points without their arrows.
        KZgeom_init_output(out_area);
        KZgeom_init_output(out_arrow);
        return m.fail("KZfunc_draw_init_veloc");
    }
    return 1;
}
