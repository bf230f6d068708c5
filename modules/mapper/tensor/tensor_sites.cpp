// The glyph sites of the tensor glyph module: the chosen shells of one layer, the boundary faces of the chosen
// solids, and the pieces of a plane cut through them. Site arrays are sized by the elements actually chosen
// (counted with the property words, whose length the kit reports), so the group counts cannot overrun them.
#include <cstdlib>
#include <cstring>

#include "arr.h"
#include "calc/KZcalc_quat.h"
#include "calc/KZcalc_rot.h"
#include "calc/KZcalc_unit.h"
#include "filter/KZfilter.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/mapper_cells.h"
#include "misc/KZmodule.h"
#include "tensor.h"
#include "tensor_internal.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::tensor {

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

}  // namespace kz::tensor

namespace {

using kz::tensor::fail;

// Kit arrays and property words of one source, released on every way out.
struct Held {
    float* coord = nullptr;
    int* conn = nullptr;
    float* values = nullptr;
    float* dirs = nullptr;
    // One property word per cell, whose bits tell the groups the cell belongs to. It comes from
    // the vacs reader and goes back through its release, not through ARRfree.
    int* prop = nullptr;
    KgeomBuilder* outline = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        for (void* p : {static_cast<void*>(coord), static_cast<void*>(conn), static_cast<void*>(values),
                        static_cast<void*>(dirs)})
            if (p) ARRfree(p);
        if (prop) kz::vacs::release(prop);
        if (outline) KZgeom_free(outline);
    }
};

// The group mask's element count from the group counts (10 groups per list, bit 10 l + b for list l).
int selected_count(int mask, const int* const* lists, int nlists) {
    // Bit 0 is group 0 of the first list and bit 10 group 0 of the second. With mask 0x401 and 5
    // and 7 elements in those groups the count is 12. Three lists use bits 0 to 29, which an int
    // holds.
    int n = 0;
    for (int l = 0; l < nlists; ++l)
        for (int b = 0; b < 10; ++b)
            if (mask & (1 << (10 * l + b))) n += lists[l][b];
    return n;
}

bool label_starts(const char* label, const char* text) { return std::strncmp(label, text, std::strlen(text)) == 0; }

// The values and direction components of a cell set by label: exactly one of each; 1, or the failed text.
const char* find_components(OMobj_id cs, int select, int version, int* values, int* dirs) {
    int ncomp = 0;
    if (FLDget_cell_data_ncomp(cs, &ncomp) != 1) return "FLDget_cell_data_ncomp";
    // A select or version outside these leaves the name null, so nothing is counted for it and the
    // check at the end fails.
    const char* vname = select == 0 ? "ouryoku" : select == 1 ? "hizumi" : nullptr;
    const char* dname = version == 1 ? "crack" : version == 2 ? "cosine" : nullptr;
    int nv = 0, nd = 0;
    for (int c = 0; c < ncomp; ++c) {
        // One byte longer than the length passed and zeroed, so a label of 30 characters still
        // ends in a null.
        char label[31] = {0};
        if (FLDget_cell_data_label(cs, c, label, 30) != 1) return "FLDget_cell_data_label";
        // The first match gives the component while the count goes on, so that a second match is
        // noticed and refused below.
        if (vname && label_starts(label, vname) && nv++ == 0) *values = c;
        if (dname && label_starts(label, dname) && nd++ == 0) *dirs = c;
    }
    return nv == 1 && nd == 1 ? nullptr : "get cell_data";
}

bool floats(OMobj_id cs, int comp, int64_t need, float** out) {
    return kz::mapper::cell_values(cs, comp, DTYPE_FLOAT, need, reinterpret_cast<void**>(out));
}

void widen(float* range, float v) {
    if (v < range[0]) range[0] = v;
    if (v > range[1]) range[1] = v;
}

void convert(const int* selection, int unit_pres, KtensorSites& s) {
    // Only select 0 holds pressures. Values and range are converted together, because the glyph
    // length is a ratio of the two and the range also becomes the colour limits.
    if (selection[0] != 0) return;
    KZcalc_unit_pressure_chgarray(s.count, 0, s.values.data(), unit_pres);
    KZcalc_unit_pressure_chgarray(2, 0, s.range, unit_pres);
}

bool alloc(KtensorSites& s, int64_t n) {
    try {
        s.resize(static_cast<int>(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

// ---------------- shells ----------------

int KZfunc_tensor_glyph_2d(OMobj_id in, OMobj_id geom_in, int set_index, int shell_fact, const int* selection,
                           int layer, int select_mmx, int unit_pres, KtensorSites& s, OMobj_id outline) {
    s = KtensorSites();
    Held h;
    int items[5][10];
    if (const char* e = kz::mapper::model_counts(geom_in, items)) return fail(e);
    // Shell counts sit in rows 1 and 3, solid counts in rows 0, 2 and 4 as solid_start takes them.
    // The order here decides which ten bits of shell_fact belong to which row.
    const int* lists[2] = {items[1], items[3]};
    if (selected_count(shell_fact, lists, 2) < 1) return fail("set ncells is < 1.");
    if (KZvacs_getp_geom_after_shprop(geom_in, &h.prop) != 1) return fail("KZvacs_getp_geom_after_shprop");
    int version = 0;
    if (OMget_name_int_val(in, OMstr_to_name("solver_version"), &version) != 1)
        return fail("get parameter(solver_version)");
    int ncoord = 0, ncells = 0, vcomp = -1, dcomp = -1;
    if (FLDget_coord(in, &h.coord, &ncoord, OM_GET_ARRAY_RD) != 1) return fail("FLDget_coord");
    OMobj_id cs;
    if (FLDget_cell_set(in, set_index, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells(cs, &ncells) != 1 || ncells < 0) return fail("FLDget_ncells");
    if (const char* e = find_components(cs, selection[0], version, &vcomp, &dcomp)) return fail(e);
    const int64_t n = ncells;
    // Six values per shell are two components on each of three layers. With version 1 the
    // directions have the same layout; otherwise there is one angle per layer.
    if (!floats(cs, vcomp, 6 * n, &h.values) || !floats(cs, dcomp, (version == 1 ? 6 : 3) * n, &h.dirs))
        return fail("FLDget_cell_data");
    if (!kz::mapper::node_lists(cs, ncells, 3, ncoord / 3, &h.conn)) return fail("FLDget_node_connect");
    // One property word per shell: the kit's array must cover the cell set.
    if (kz::vacs::item_size(geom_in, "shprop") < n) return fail("KZvacs_getp_geom_after_shprop");
    const int m = (selection[1] ? 1 : 0) + (selection[2] ? 1 : 0);
    int64_t chosen = 0;
    // Counts by the same test as the site loop below, so the arrays fit what that loop writes.
    // Each chosen shell takes m sites: 100 shells with both components need 200.
    for (int c = 0; c < ncells; ++c) chosen += (h.prop[c] & shell_fact) != 0;
    if (!alloc(s, chosen * m)) return fail("memory allocation failure");
    s.range[0] = 1e30f;
    s.range[1] = -1e30f;
    for (int c = 0; c < ncells; ++c) {
        // Without select_mmx the range spans all shells, chosen or not, so lengths and colours do
        // not change with the choice of groups.
        if (select_mmx && (h.prop[c] & shell_fact) == 0) continue;
        if (selection[1]) widen(s.range, h.values[6 * c + 2 * layer]);
        if (selection[2]) widen(s.range, h.values[6 * c + 2 * layer + 1]);
    }
    h.outline = KZgeom_create(0);
    if (!h.outline) return fail("KZgeom_create");
    int site = 0;
    for (int c = 0; c < ncells && m > 0; ++c) {
        if ((h.prop[c] & shell_fact) == 0) continue;
        const float* A = h.coord + 3 * h.conn[3 * c];
        const float* B = h.coord + 3 * h.conn[3 * c + 1];
        const float* C = h.coord + 3 * h.conn[3 * c + 2];
        float T[9];
        // The corners go in as A, C, B, which turns the winding round against the node list. The
        // direction calculation and the outline both use T, so the angles are taken against this
        // order.
        for (int j = 0; j < 3; ++j) {
            T[j] = A[j];
            T[3 + j] = C[j];
            T[6 + j] = B[j];
        }
        float a[2];
        if (version == 1) {
            a[0] = h.dirs[6 * c + 2 * layer];
            a[1] = h.dirs[6 * c + 2 * layer + 1];
        } else {
            a[0] = h.dirs[3 * c + layer];
            // Only one angle is stored here, and the second principal direction stands a quarter
            // turn, about pi / 2 in radians, from it.
            a[1] = static_cast<float>(static_cast<double>(a[0]) + 1.5707963259);
        }
        float angles[2];
        int k = 0;
        // k packs the chosen components without gaps: with only the second chosen, a[1] lands in
        // angles[0] and its value at site. Values, positions and directions must stay in this
        // common order.
        for (int j = 0; j < 2; ++j) {
            if (!selection[1 + j]) continue;
            angles[k] = a[j];
            s.values[site + k] = h.values[6 * c + 2 * layer + j];
            for (int x = 0; x < 3; ++x) s.positions[3 * (site + k) + x] = (A[x] + B[x] + C[x]) / 3;
            ++k;
        }
        // Fills m directions from site on, one for each packed angle. On failure the sites are
        // reset, so no half-filled list is left for the caller.
        if (KZcalc_cross_tri_vector(T, m, angles, s.directions.data() + 3 * site) != 1) {
            s = KtensorSites();
            return fail("KZcalc_cross_tri_vector");
        }
        site += m;
        if (KZgeom_add_cell(h.outline, T, nullptr, 3, 2) != 1) {
            s = KtensorSites();
            return fail("KZgeom_add_cell");
        }
    }
    if (KZgeom_set_output(outline, h.outline) != 1) {
        s = KtensorSites();
        return fail("KZgeom_set_output");
    }
    convert(selection, unit_pres, s);
    return 1;
}

// ---------------- solids ----------------

int KZfunc_tensor_glyph_get_solid(OMobj_id in, int set_index, const int* selection, int* nnodes, int* ncells,
                                  float** coords, int** conn, float** values, float** directions) {
    *coords = *values = *directions = nullptr;
    *conn = nullptr;
    // No nodes is not an error here: nothing has been read yet, and ncells is left unset.
    if (FLDget_nnodes(in, nnodes) != 1 || *nnodes < 1) return 0;
    // Frees what was read so far and nulls the caller's pointers. solid_start passes members of
    // Held, whose destructor would otherwise free the same arrays a second time.
    auto give_up = [&](const char* text) {
        for (void* p : {static_cast<void*>(*coords), static_cast<void*>(*conn), static_cast<void*>(*values),
                        static_cast<void*>(*directions)})
            if (p) ARRfree(p);
        *coords = *values = *directions = nullptr;
        *conn = nullptr;
        return fail(text);
    };
    int version = 0;
    if (OMget_name_int_val(in, OMstr_to_name("solver_version"), &version) != 1)
        return give_up("get parameter(solver_version)");
    int ncoord = 0;
    if (FLDget_coord(in, coords, &ncoord, OM_GET_ARRAY_RD) != 1 || ncoord < 3 * *nnodes) return give_up("FLDget_coord");
    OMobj_id cs;
    if (FLDget_cell_set(in, set_index, &cs) != 1) return give_up("FLDget_cell_set");
    if (FLDget_ncells(cs, ncells) != 1 || *ncells < 0) return give_up("FLDget_ncells");
    int vcomp = -1, dcomp = -1;
    if (const char* e = find_components(cs, selection[0], version, &vcomp, &dcomp)) return give_up(e);
    const int64_t n = *ncells;
    // Per solid there are three principal values and nine direction floats, one vector of three
    // for each value.
    if (!floats(cs, vcomp, 3 * n, values) || !floats(cs, dcomp, 9 * n, directions))
        return give_up("FLDget_cell_data");
    if (!kz::mapper::node_lists(cs, *ncells, 4, *nnodes, conn)) return give_up("FLDget_node_connect");
    return 1;
}

namespace {

// What both solid sources do first: model counts, property words, the solids, their check, the cell mask and
// the data range. 1 go on, 0 nothing to show (no nodes), -1 after a report.
struct Solids {
    // Owns the arrays the other members describe, so a Solids has to live as long as they are
    // read.
    Held h;
    // m is the number of principal components chosen, hence the sites per face or piece.
    int nnodes = 0, ncells = 0, m = 0;
    std::vector<unsigned char> mask;
};

int solid_start(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, const int* selection, int select_mmx,
                Solids& S, KtensorSites& s) {
    s = KtensorSites();
    int items[5][10];
    int nnodes = 0, nsolid = 0;
    if (const char* e = kz::mapper::model_counts(geom_in, items, &nnodes, &nsolid)) return fail(e);
    const int* lists[3] = {items[0], items[2], items[4]};
    const int nsel = selected_count(solid_fact, lists, 3);
    if (nsel < 1) return fail("set ncells is < 1.");
    if (KZvacs_getp_geom_after_soprop(geom_in, &S.h.prop) != 1) return fail("KZvacs_getp_geom_after_soprop");
    const int r = KZfunc_tensor_glyph_get_solid(in, set_index, selection, &S.nnodes, &S.ncells, &S.h.coord, &S.h.conn,
                                                &S.h.values, &S.h.dirs);
    if (r == 0) return 0;
    if (r != 1) return fail("KZfunc_tensor_glyph_get_solid");
    // The property words come from the model and the values from the result, and both are indexed
    // by the same cell number, so the two have to agree in size.
    if (S.nnodes != nnodes || S.ncells != nsolid) return fail("un'match nnode,nsolid");
    // One property word per solid: the kit's array must cover the cell set.
    if (kz::vacs::item_size(geom_in, "soprop") < S.ncells) return fail("KZvacs_getp_geom_after_soprop");
    try {
        S.mask.assign(static_cast<size_t>(S.ncells), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    for (int c = 0; c < S.ncells; ++c) S.mask[c] = (S.h.prop[c] & solid_fact) != 0;
    S.m = (selection[1] != 0) + (selection[2] != 0) + (selection[3] != 0);
    s.range[0] = 1e30f;
    s.range[1] = -1e30f;
    // When the chosen count equals the number of solids, the scan takes all cells without asking
    // the mask.
    const bool all = select_mmx == 0 || nsel == S.ncells;
    for (int c = 0; c < S.ncells; ++c) {
        if (!all && !S.mask[c]) continue;
        for (int j = 0; j < 3; ++j)
            if (selection[1 + j]) widen(s.range, S.h.values[3 * c + j]);
    }
    return 1;
}

// The sites of one face or piece of tetrahedron c at point p.
void put_sites(const Solids& S, const int* selection, int c, const float* p, KtensorSites& s, int& site) {
    // For solid 2 and component 1 the direction is read from 9 * 2 + 3 * 1 = 21 on and the value
    // from 3 * 2 + 1 = 7. site moves on only for chosen components, so the lists stay dense.
    for (int j = 0; j < 3; ++j) {
        if (!selection[1 + j]) continue;
        for (int x = 0; x < 3; ++x) {
            s.positions[3 * site + x] = p[x];
            s.directions[3 * site + x] = S.h.dirs[9 * c + 3 * j + x];
        }
        s.values[site] = S.h.values[3 * c + j];
        ++site;
    }
}

}  // namespace

int KZfunc_tensor_glyph_3dsurf(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, const int* selection,
                               int select_mmx, int unit_pres, KtensorSites& s, OMobj_id outline) {
    Solids S;
    const int r = solid_start(in, geom_in, set_index, solid_fact, selection, select_mmx, S, s);
    if (r == 0) {
        s = KtensorSites();
        return 1;
    }
    if (r != 1) return -1;
    int nfaces = 0, *seq = nullptr, *tris = nullptr;
    // The mask limits the surface to the chosen solids. seq gives the solid behind each face and
    // tris its three nodes.
    if (KZfilter_extract_surf(S.nnodes, S.ncells, S.h.conn, S.mask.data(), &nfaces, &seq, &tris) != 1)
        return fail("KZfilter_extract_surf");
    // These two arrays are released with free, unlike the kit arrays in Held, and the guard stands
    // before the first return that follows a successful extraction.
    struct Faces {
        int* a;
        int* b;
        ~Faces() {
            std::free(a);
            std::free(b);
        }
    } faces{seq, tris};
    if (!alloc(s, static_cast<int64_t>(nfaces) * S.m)) return fail("memory allocation failure");
    S.h.outline = KZgeom_create(0);
    if (!S.h.outline) return fail("KZgeom_create");
    int site = 0;
    for (int f = 0; f < nfaces; ++f) {
        float T[9], g[3];
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 3; ++x) T[3 * k + x] = S.h.coord[3 * tris[3 * f + k] + x];
        for (int x = 0; x < 3; ++x) g[x] = (T[x] + T[3 + x] + T[6 + x]) / 3;
        // A face shows the values of the solid it belongs to, so a solid with two faces on the
        // surface gets its arrows twice, at different points.
        put_sites(S, selection, seq[f], g, s, site);
        if (KZgeom_add_cell(S.h.outline, T, nullptr, 3, 2) != 1) return fail("KZgeom_add_cell");
    }
    if (KZgeom_set_output(outline, S.h.outline) != 1) return fail("KZgeom_set_output");
    convert(selection, unit_pres, s);
    return 1;
}

int KZfunc_tensor_glyph_3dslice(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, const int* selection,
                                const float* plane, int select_mmx, int unit_pres, KtensorSites& s,
                                OMobj_id outline) {
    Solids S;
    const int r = solid_start(in, geom_in, set_index, solid_fact, selection, select_mmx, S, s);
    if (r == 0) {
        s = KtensorSites();
        return 1;
    }
    if (r != 1) return -1;
    std::vector<float> dist;
    try {
        dist.resize(static_cast<size_t>(S.nnodes));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    const float centre[3] = {0, 0, 0};
    // dist receives one number per node, its z after the turn by the two plane angles, to be
    // compared with the offset. The mesh below keeps the unturned coordinates, so the cut pieces
    // are in the same frame as the directions.
    KZcalc_rot_yxrot_node_z_opp(S.nnodes, S.h.coord, centre, &plane[0], &plane[1], dist.data());
    KfilterMesh mesh{};
    mesh.nnodes = S.nnodes;
    mesh.nsolid = S.ncells;
    mesh.coords = S.h.coord;
    mesh.solist = S.h.conn;
    KfilterMesh cut{};
    if (KZfilter_slice_solid2plane(&mesh, S.mask.data(), dist.data(), plane[2], &cut) != 1)
        return fail("KZfilter_slice_solid2plane");
    struct Cut {
        KfilterMesh* m;
        ~Cut() { KZfilter_struct_mesh_free(m); }
    } hold{&cut};
    // The plane misses the chosen solids. That is a success without sites, and outline is not
    // touched here.
    if (cut.nnodes < 1 || cut.nsolid + cut.nrubb < 1) {
        s = KtensorSites();
        return 1;
    }
    if (!alloc(s, static_cast<int64_t>(cut.nsolid + cut.nrubb) * S.m)) return fail("memory allocation failure");
    int site = 0;
    // In the cut mesh solist holds triangles and shlist quads, the two shapes a plane can cut from
    // a tetrahedron. soprop and shprop carry the number of the solid each piece came from, not
    // property words.
    for (int t = 0; t < cut.nsolid; ++t) {
        float g[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 3; ++x) g[x] += cut.coords[3 * cut.solist[3 * t + k] + x] / 3;
        put_sites(S, selection, cut.soprop[t], g, s, site);
    }
    for (int q = 0; q < cut.nrubb; ++q) {
        float g[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k)
            for (int x = 0; x < 3; ++x) g[x] += cut.coords[3 * cut.shlist[4 * q + k] + x] / 4;
        put_sites(S, selection, cut.shprop[q], g, s, site);
    }
    S.h.outline = KZgeom_create(0);
    if (!S.h.outline) return fail("KZgeom_create");
    // The points go in once and both lists index them; a list without pieces is not added at all.
    if (KZgeom_add_points(S.h.outline, cut.coords, nullptr, cut.nnodes) != 1 ||
        (cut.nsolid > 0 && KZgeom_add_trilists(S.h.outline, cut.solist, cut.nsolid) != 1) ||
        (cut.nrubb > 0 && KZgeom_add_quadlists(S.h.outline, cut.shlist, cut.nrubb) != 1))
        return fail("KZgeom_add_points");
    if (KZgeom_set_output(outline, S.h.outline) != 1) return fail("KZgeom_set_output");
    convert(selection, unit_pres, s);
    return 1;
}
