// Module draw_veloc: the velocity cases assigned to clusters of the mesh. Each accepted case draws the outer-surface
// nodes of its cluster as points with an arrow of the velocity at the anchor node and, on request, the nodes where
// they would be after the test time; the selected case can be previewed on another cluster and shows its rotation
// symbol. A selectVelo outside 0-4 selects no case.
#include <algorithm>
#include <vector>

#include "geom/KZgeom.h"
#include "mapper/common/load_glyph.h"
#include "mapper/common/veloc_glyph.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace vg = kz::velocglyph;

namespace {

const char kName[] = "draw_veloc";
// Sizes the case array and bounds both loops over it. A select_velo outside 0 to 4 therefore
// matches no index and never reaches the array.
constexpr int kCases = 5;

struct Params {
    int active = 1, all = 1, select_velo = 0, select_clus = 0, select_mode = 0, test_feature = 0;
    double scale = 10, feature_val = 0;
};

// Reports the text and yields -1, so a caller can report and leave in one return statement.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// faces and clust hold one entry per node and coords three. nnodes stays 0 until all three are
// filled, so 0 also marks an empty mesh.
struct Clusters {
    int nnodes = 0;
    std::vector<float> coords;
    std::vector<unsigned char> faces;
    std::vector<int> clust;
    // The coordinates of the surface nodes of cluster c, in node order.
    void nodes_of(int c, std::vector<float>& pts) const {
        // The caller reuses one vector for several clusters, so the old nodes must go first. A
        // cluster without surface nodes leaves it empty.
        pts.clear();
        for (int n = 0; n < nnodes; ++n)
            if (clust[n] == c && faces[n]) pts.insert(pts.end(), &coords[n * 3], &coords[n * 3] + 3);
    }
};

}  // namespace

// Returns 1 with m filled, 1 with nnodes 0 for a mesh without nodes, and -1 on failure. The
// cluster input isn't looked at for an empty mesh.
int KZfunc_draw_veloc_getin(OMobj_id mesh_in, OMobj_id cluster_in, Clusters& m) {
    m = Clusters();
    kz::loadglyph::Mesh mesh;
    if (kz::loadglyph::getin(kName, mesh_in, mesh, false) != 1) return -1;
    const int n = mesh.nnodes;
    if (n == 0) return 1;
    m.coords = std::move(mesh.coords);
    int cn = 0, nshell = 0, nsolid = 0, ncluster = 0;
    if (KZvacs_get_cluster_param(cluster_in, &cn, &nshell, &nsolid, &ncluster) != 1)
        return fail("KZvacs_get_cluster_param");
    // The cluster arrays are indexed by the mesh's node numbers, so both inputs must have the same
    // node count.
    if (cn != n) return fail("un'match nnodes");
    unsigned char* faces = nullptr;
    int* clust = nullptr;
    // The assigns below copy n entries from each array, so both must exist and hold at least n
    // items. On failure both pointers are released here, since one may have been obtained without
    // the other.
    if (KZvacs_getp_cluster_ndclus(cluster_in, &faces, &clust) != 1 || !faces || !clust ||
        kz::vacs::item_size(cluster_in, "nd_faces") < n || kz::vacs::item_size(cluster_in, "nd_clust") < n) {
        kz::vacs::release(faces);
        kz::vacs::release(clust);
        return fail("KZvacs_getp_cluster_ndclus");
    }
    m.faces.assign(faces, faces + n);
    m.clust.assign(clust, clust + n);
    kz::vacs::release(faces);
    kz::vacs::release(clust);
    m.nnodes = n;
    return 1;
}

int KZfunc_draw_veloc_sphere(int n, const float* pts, const float* rgb, KgeomBuilder* b) {
    return vg::sphere(n, pts, rgb, b);
}

int KZfunc_draw_veloc_glyph(int n, const float* pts, const float* rgb, const vg::VelocCase& c, double scale,
                            KgeomBuilder* points, KgeomBuilder* arrows, int* anchor) {
    return vg::glyph(n, pts, rgb, c, scale, points, arrows, anchor);
}

// The point d x scale along the velocity from the anchor: d = 1.3 for display_type non-zero, else -1.3.
void KZfunc_draw_veloc_abt_offset(const double* units, double scale, int display_type, float* out) {
    kz::loadglyph::turned_point(units, display_type ? 1.3 : -1.3, static_cast<float>(scale), out);
}

int KZfunc_draw_veloc_abt(const float* anchor, const vg::VelocCase& c, double scale, KgeomBuilder* rot) {
    return kz::loadglyph::local_axes(c.matrix, anchor, c.units, c.magvalue, scale, c.display_type, rot);
}

// The nodes moved by the velocity over the test time, in grey.
static void test_positions(const std::vector<float>& pts, const vg::VelocCase& c, double time, KgeomBuilder* b) {
    // Coordinates lie as x, y, z triples, so k % 3 picks the velocity component. Entry 7 is the y
    // of node 2: with units[1] = 1, magvalue 5 and time 0.1 it moves by 0.5.
    std::vector<float> moved(pts.size());
    for (size_t k = 0; k < pts.size(); ++k)
        moved[k] = static_cast<float>(pts[k] + c.units[k % 3] * c.magvalue * time);
    const float grey[3] = {0.7f, 0.7f, 0.7f};
    KZfunc_draw_veloc_sphere(static_cast<int>(moved.size() / 3), moved.data(), grey, b);
}

// Returns 1 when drawn or when the mesh is empty, -1 on failure. Everything is collected in the
// builders and handed to the outputs at the end, so an earlier failure leaves them as the caller
// emptied them.
int KZfunc_draw_veloc(OMobj_id obj, const Params& p, OMobj_id out_area, OMobj_id out_arrow, OMobj_id out_rot,
                      OMobj_id out_info) {
    KZmodule_params m(obj, kName);
    Clusters cl;
    if (KZfunc_draw_veloc_getin(m.sub("mesh_in"), m.sub("cluster_in"), cl) != 1)
        return fail("KZfunc_draw_veloc_getin");
    if (cl.nnodes == 0) return 1;
    const OMobj_id veloc = m.sub("veloc_in");
    // All five cases are read before any is drawn, even if just one is shown, so one that can't be
    // read fails the whole call.
    vg::VelocCase cases[kCases];
    for (int i = 0; i < kCases; ++i)
        if (vg::read_case(kName, veloc, i, cases[i]) != 1) return -1;
    kz::loadglyph::Builder points(3);
    kz::loadglyph::Builder arrows(3);
    kz::loadglyph::Builder rot(3);
    if (!points.b || !arrows.b || !rot.b) return fail("memory allocation failure!");
    // These stay 0 when the selected case is neither accepted nor previewed on a cluster.
    int sel_so = 0, inf_id = 0, accept = 0;
    std::vector<float> pts;
    for (int k = 0; k < kCases; ++k) {
        if (p.all == 0 && k != p.select_velo) continue;
        const vg::VelocCase& c = cases[k];
        // An index into pts in nodes, not floats. It starts at -1 for each case, which means that
        // no glyph has set it yet.
        int anchor = -1;
        if (k == p.select_velo) {
            // the case on a cluster: its points and arrow, and what the panel is told
            const auto on_cluster = [&](int cluster, const float* rgb) {
                // Refills the shared pts, and the glyph call below takes the shared anchor, so
                // after two calls they belong to the second cluster.
                cl.nodes_of(cluster, pts);
                sel_so = c.nsolid;
                inf_id = c.inf_id;
                accept = c.accept;
                KZfunc_draw_veloc_glyph(static_cast<int>(pts.size() / 3), pts.data(), rgb, c, p.scale, points.b,
                                        arrows.b, &anchor);
            };
            const float red[3] = {1, 0, 0}, yellow[3] = {1, 1, 0};
            if (c.accept) {
                on_cluster(c.sequence, red);
                // Must run before the preview below, which replaces pts. The moved nodes are thus
                // shown for the accepted cluster and not for the previewed one.
                if (p.test_feature && !pts.empty()) test_positions(pts, c, p.feature_val, points.b);
            }
            // Skips the preview where the red drawing already stands. For a case accepted on
            // cluster 3, select_clus 3 draws red alone, while 5 draws red on 3 and yellow on 5. If
            // the case isn't accepted, 3 draws yellow on 3.
            if (p.select_clus >= 1 && (!c.accept || p.select_clus != c.sequence)) on_cluster(p.select_clus, yellow);
            // Both tests on the nodes are needed. With nothing drawn for this case, pts may still
            // hold an earlier case's nodes but anchor is -1; after a preview on a cluster without
            // surface nodes, anchor may be left from the red drawing but pts is empty.
            if (!pts.empty() && p.select_mode == 2 && anchor >= 0)
                KZfunc_draw_veloc_abt(&pts[anchor * 3], c, p.scale, rot.b);
        } else if (c.accept) {
            cl.nodes_of(c.sequence, pts);
            const float pink[3] = {1, 0.5f, 0.5f};
            KZfunc_draw_veloc_glyph(static_cast<int>(pts.size() / 3), pts.data(), pink, c, p.scale, points.b,
                                    arrows.b, &anchor);
            if (p.test_feature && !pts.empty()) test_positions(pts, c, p.feature_val, points.b);
        }
    }
    // Stops at the first output that fails, so some may already be set; the update function
    // empties all three again in that case.
    if (KZgeom_set_output(out_area, points.b) != 1 || KZgeom_set_output(out_arrow, arrows.b) != 1 ||
        KZgeom_set_output(out_rot, rot.b) != 1)
        return fail("KZgeom_set_output");
    KZmodule_params o(out_info, kName);
    if (!o.set("sel_so", sel_so) || !o.set("inf_id", inf_id) || !o.set("accept", accept)) return -1;
    return 1;
}

// Returns 0 before touching any output if a parameter can't be read.
int KZdraw_veloc_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    KZmodule_params m(obj, kName);
    Params p;
    if (!m.get("active", p.active) || !m.get("all", p.all) || !m.get("selectVelo", p.select_velo) ||
        !m.get("selectClus", p.select_clus) || !m.get("selectMode", p.select_mode) || !m.get("scale", p.scale) ||
        !m.get("testFeature", p.test_feature) || !m.get("featureVal", p.feature_val))
        return 0;
    const OMobj_id out_area = m.sub("out_area"), out_arrow = m.sub("out_arrow"), out_rot = m.sub("out_rot");
    // Emptied before the active test, so that an inactive module or an empty mesh shows nothing
    // from an earlier run.
    for (OMobj_id o : {out_area, out_arrow, out_rot}) KZgeom_init_output(o);
    if (p.active == 0) return 1;
    if (KZfunc_draw_veloc(obj, p, out_area, out_arrow, out_rot, m.sub("out_info")) != 1) {
        for (OMobj_id o : {out_area, out_arrow, out_rot}) KZgeom_init_output(o);
        return m.fail("KZfunc_draw_veloc");
    }
    return 1;
}
