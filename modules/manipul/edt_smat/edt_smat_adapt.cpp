// edit_spec_material: the picking surface and the rectangle selections as the second-half steps take them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fld.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_mate/edt_mate.h"
#include "manipul/edt_smat/edt_smat_part2.h"
#include "vacs/KZvacs.h"

using kz::material::KitArray;

namespace kz::specedit {

using kz::specmat::fail;
using kz::specmat::kModule;

// Gathers the triangles of a material's chosen surfaces into a Surface, then picks nodes or faces
// from it by a screen rectangle. picking_surface runs first: it keeps only triangles whose corners
// are in the model, and box_nodes and box_faces index by those corners without checking again. It
// returns 1 with a filled surface, 0 when there is nothing to pick from, and -1 after a report.
// Both rectangle selections share one inside test and return 1 even when they choose nothing.
int picking_surface(OMobj_id in, OMobj_id iout, OMobj_id stock, const Side& sel, Surface& surf) {
    surf = Surface{};
    xp_long nnodes = 0;
    if (FLDget_nnodes_n(in, &nnodes) != 1 || nnodes < 1) return 0;
    KitArray<float> coord;
    xp_long size = 0;
    if (FLDget_coord_n(in, coord.out(), &size, OM_GET_ARRAY_RD) != 1 || !coord || size < 3 * nnodes)
        return fail("FLDget_coord");
    kz::material::GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    if (c.nkind < 1) return fail("kind2pro is not > 0");
    KitArray<int> kind2prop, keys;
    if (KZvacs_getp_geom_before_kind2prop(iout, kind2prop.out()) != 1 || !kind2prop)
        return fail("KZvacs_getp_geom_before_kind2prop");
    int nshkey = 0;
    if (c.nshkey > 0) {
        if (KZvacs_getp_geom_before_shkeylists(iout, keys.out()) != 1 || !keys)
            return fail("KZvacs_getp_geom_before_shkeylists");
        // Each key takes three ints, so an array of 30 ints holds 10 keys even if the stored count
        // says 12.
        nshkey = static_cast<int>(std::min<xp_long>(c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));
    }
    const int nkind = static_cast<int>(std::min<xp_long>(c.nkind, kz::material::member_size(iout, "kind2prop")));
    int nsets = 0;
    if (FLDget_ncell_sets(stock, &nsets) != 1) return fail("FLDget_ncell_sets");
    if (sel.part < 0 || sel.material < 0) return 0;
    const std::vector<int> patches = kz::material::surface_list(kind2prop.get(), nkind, keys.get(), nshkey, sel.material);
    for (size_t k = 0; k < patches.size(); ++k) {
        // A part of 0 takes all surfaces, otherwise part k + 1 names patches[k]. The number is the
        // place in the list, so a patch skipped here does not renumber those after it.
        if ((sel.part != 0 && sel.part != static_cast<int>(k) + 1) || patches[k] >= nsets) continue;
        OMobj_id cs;
        xp_long ncells = 0, n = 0;
        if (FLDget_cell_set(stock, patches[k], &cs) != 1) return fail("FLDget_cell_set");
        if (FLDget_ncells_n(cs, &ncells) != 1) return fail("FLDget_ncells");
        if (ncells < 1) continue;
        KitArray<int> conn;
        if (FLDget_node_connect_n(cs, conn.out(), &n, OM_GET_ARRAY_RD) != 1 || !conn)
            return fail("FLDget_node_connect");
        // Bounded by the whole triples really returned: 10 cells with 27 ints give 9 triangles.
        for (xp_long t = 0; t < std::min(ncells, n / 3); ++t) {
            const int* v = conn.get() + 3 * t;
            if (std::all_of(v, v + 3, [&](int x) { return x >= 0 && x < nnodes; }))
                surf.tris.insert(surf.tris.end(), v, v + 3);
        }
    }
    if (surf.tris.empty()) return 0;
    surf.nnodes = static_cast<int>(nnodes);
    surf.coord.assign(coord.get(), coord.get() + 3 * nnodes);
    return 1;
}

namespace {
// Whether the view position of node i lies strictly inside the rectangle; NaN is outside.
bool inside(const Box& b, const Surface& s, int i) {
    const float* p = &s.coord[3 * static_cast<size_t>(i)];
    const float d[3] = {p[0] - b.center[0], p[1] - b.center[1], p[2] - b.center[2]};
    // The offset from the centre is multiplied as a row vector, so x uses matrix entries 0, 4, 8
    // and y uses 1, 5, 9. Depth is not computed, so nodes hidden behind others are chosen too.
    const float x = d[0] * b.mat[0] + d[1] * b.mat[4] + d[2] * b.mat[8] + b.xlate[0] + b.dcenter[0];
    const float y = d[0] * b.mat[1] + d[1] * b.mat[5] + d[2] * b.mat[9] + b.xlate[1] + b.dcenter[1];
    return b.rect[0] < x && x < b.rect[2] && b.rect[1] < y && y < b.rect[3];
}
}  // namespace

int box_nodes(const Box& box, const Surface& surf, std::vector<int>& nodes) {
    nodes.clear();
    std::vector<unsigned char> used(static_cast<size_t>(surf.nnodes), 0);
    // Nodes that no triangle of the surface uses must not be picked, although the coordinates
    // cover the whole model.
    for (int v : surf.tris) used[static_cast<size_t>(v)] = 1;
    for (int i = 0; i < surf.nnodes; ++i)
        if (used[static_cast<size_t>(i)] && inside(box, surf, i)) nodes.push_back(i);
    return 1;
}

int box_faces(const Box& box, const Surface& surf, std::vector<int>& faces) {
    faces.clear();
    std::vector<unsigned char> in(static_cast<size_t>(surf.nnodes), 0);
    for (int i = 0; i < surf.nnodes; ++i) in[static_cast<size_t>(i)] = inside(box, surf, i) ? 1 : 0;
    // A face needs all three corners inside, so one that merely crosses the rectangle is left out.
    // Corner order is copied unchanged.
    for (size_t t = 0; t + 2 < surf.tris.size(); t += 3)
        if (in[static_cast<size_t>(surf.tris[t])] && in[static_cast<size_t>(surf.tris[t + 1])] &&
            in[static_cast<size_t>(surf.tris[t + 2])])
            faces.insert(faces.end(), surf.tris.begin() + static_cast<long>(t), surf.tris.begin() + static_cast<long>(t) + 3);
    return 1;
}

}  // namespace kz::specedit
