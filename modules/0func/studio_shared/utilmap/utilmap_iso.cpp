// Iso-lines, iso-surfaces, outer faces and the thin wrappers of the kit's mapping routines.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "KZutilmap.h"
#include "util.h"
#include "utilmap_internal.h"

namespace {

using namespace kz::utilmap;

// The points of one level, each on the mesh edge from a to b. They are kept until the total is
// known and coordinates can be written. The vector is sized once, since a copied Level would
// release both arrays twice.
struct Level {
    xp_long points = 0;
    xp_long* a = nullptr;
    xp_long* b = nullptr;
    ~Level() {
        release(a);
        release(b);
    }
};

// Turns the face types reported by UTILexternal_faces into cell set names. Type 3 is the triangle
// that KZutilmap_external_faces insists on; an unlisted type gives an empty name.
const char* face_type_name(int type) {
    switch (type) {
        case 1: return "Point";
        case 2: return "Line";
        case 3: return "Tri";
        case 4: return "Quad";
        case 6: return "Tri2";
        case 8: return "Quad2";
        default: return "";
    }
}

}  // namespace

// Two passes over the levels: the first finds the points and adds the line sets, the second writes
// coordinates once the output has its full node count. The optional values follow the same level
// order, so node i and value i belong together.
int KZutilmap_isoline(void* mesh, int nspace, const void* values, int dtype, int nlevels, const double* levels,
                      int value_flag, const double* range, OMobj_id out) {
    FLDset_nnodes(out, 0);
    FLDset_ncell_sets(out, 0);
    FLDset_node_data_ncomp(out, 0);
    // No levels is a success with an empty output, decided before the pointers are checked.
    if (nlevels < 1) return 1;
    if (!mesh || !values || !levels || (value_flag && !range)) return -1;
    std::vector<Level> lv;
    try {
        lv.resize(static_cast<std::size_t>(nlevels));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    double zero = 0.0;
    xp_long total = 0;
    int sets = 0;
    for (int k = 0; k < nlevels; ++k) {
        xp_long nlines = 0, length = 0;
        xp_long* conn = nullptr;
        if (!ok(UTILisoline(mesh, values, dtype, 0, &zero, levels[k], &lv[k].points, &lv[k].a, &lv[k].b, &nlines,
                            &conn, &length, 0, 0))) {
            release(conn);
            return -1;
        }
        // A level without lines adds no cell set, so sets can lag behind k; add_cells needs the
        // count of sets really added.
        if (lv[k].points > 0 && nlines > 0) {
            // Each level numbers its points from 0. After a level with 8 points, point 0 of the
            // next becomes node 8.
            for (xp_long i = 0; i < length; ++i) conn[i] += total;
            OMobj_id cs;
            if (add_cells(out, "Line", sets, nlines, conn, length, &cs) != 1) return -1;
            ++sets;
        } else {
            release(conn);
        }
        // Counts the points even when the level had no lines, because the second pass writes
        // coordinates for every level that has points.
        total += lv[k].points;
    }
    if (!ok(FLDset_ncell_sets(out, sets)) || !ok(FLDset_nnodes(out, total)) || !ok(FLDset_nspace(out, nspace)))
        return -1;
    if (total == 0) {
        FLDset_ncell_sets(out, 0);
        return 1;
    }
    {
        Held<float> coord;
        xp_long size = 0;
        if (!ok(FLDget_coord_n(out, &coord.p, &size, OM_GET_ARRAY_RW)) || !coord.p || size < total * nspace) return -1;
        xp_long before = 0;
        for (int k = 0; k < nlevels; ++k) {
            // Skipping is harmless to the offsets, as an empty level added nothing to total
            // either.
            if (lv[k].points == 0) continue;
            std::vector<float> t;
            try {
                t.resize(static_cast<std::size_t>(lv[k].points));
            } catch (const std::bad_alloc&) {
                return -1;
            }
            // The first call finds where along each edge the level is reached, the second turns
            // that into coordinates. With 8 earlier points in 3D, writing starts at float 24.
            if (!ok(UTILget_param(lv[k].points, dtype, values, levels[k], lv[k].a, lv[k].b, t.data())) ||
                !ok(UTILeval_coord(mesh, lv[k].points, lv[k].a, lv[k].b, t.data(), coord.p + nspace * before)))
                return -1;
            before += lv[k].points;
        }
    }
    if (!value_flag) return 1;
    Held<char> data;
    int type = DTYPE_FLOAT;
    xp_long size = 0;
    if (!ok(FLDset_node_data_ncomp(out, 1)) || !ok(FLDset_node_data_comp(out, 0, 1, "", "")) ||
        !ok(FLDset_node_data_type(out, 0, DTYPE_FLOAT)) ||
        !ok(FLDget_node_data_n(out, 0, &type, &data.p, &size, OM_GET_ARRAY_RW)) || !data.p || size < total)
        return -1;
    float* v = reinterpret_cast<float*>(data.p);
    // Levels are narrowed to float and repeated per point: levels 1 and 2 with 3 and 2 points give
    // 1, 1, 1, 2, 2.
    for (int k = 0; k < nlevels; ++k)
        for (xp_long i = 0; i < lv[k].points; ++i) *v++ = static_cast<float>(levels[k]);
    // The array goes back to the kit before the limits are set; release also clears the pointer,
    // so Held has nothing left to do.
    release(data.p);
    // The limits are the caller's range, not the lowest and highest level, so a few lines can
    // still sit on the scale of the whole data.
    float mm[2] = {static_cast<float>(range[0]), static_cast<float>(range[1])};
    if (!ok(FLDset_node_data_minmax(out, 0, reinterpret_cast<char*>(&mm[0]), reinterpret_cast<char*>(&mm[1]),
                                    DTYPE_FLOAT)))
        return -1;
    Held<float> vmin, vmax;
    if (!ok(FLDget_node_data_minmax_vec(out, 0, &vmin.p, &vmax.p, OM_GET_ARRAY_RW)) || !vmin.p || !vmax.p) return -1;
    vmin.p[0] = mm[0];
    vmax.p[0] = mm[1];
    return 1;
}

// Node lists and edge parameters end up in interp, so that other node data can be interpolated
// onto the surface later, while coordinates, lines and triangles go to the caller as kit arrays.
// On failure the caller's counts are 0 and its pointers null.
int KZutilmap_isosurface(void* mesh, const void* values, int dtype, const double* level, int* nnodes,
                         float** coords, int* nlines, xp_long** lines, int* ntris, xp_long** tris,
                         xp_long* set_counts, xp_long** set_lists, OMobj_id interp, const uint64_t* above) {
    if (!nnodes || !coords || !nlines || !lines || !ntris || !tris) return -1;
    *nnodes = *nlines = *ntris = 0;
    *coords = nullptr;
    *lines = *tris = nullptr;
    // The interpolation object is emptied before the inputs are checked, so a refused call leaves
    // no node lists of an earlier surface behind.
    FLDset_long(interp, "nnodes", 0);
    FLDset_array_long(interp, "min_node", 0, nullptr, OM_SET_ARRAY_FREE);
    FLDset_array_long(interp, "max_node", 0, nullptr, OM_SET_ARRAY_FREE);
    FLDset_array_float(interp, "tpar", 0, nullptr, OM_SET_ARRAY_FREE);
    if (!mesh || !values || !level) return -1;
    double zero = 0.0;
    xp_long n = 0, nl = 0, nt = 0;
    xp_long *mn = nullptr, *mx = nullptr, *lc = nullptr, *tc = nullptr;
    // Only 0 counts as failure here, unlike the other kit calls, which must return 1.
    if (UTILisosurf(const_cast<void*>(mesh), values, dtype, 0, &zero, *level, &n, &mn, &mx, &nl, &lc, nullptr, &nt, &tc,
                    nullptr, set_counts, set_lists, above) == 0)
        return -1;
    // Releases what this function still owns at that moment. An array handed to interp must have
    // its local pointer cleared first, or it would be freed twice.
    auto fail = [&]() {
        release(mn);
        release(mx);
        release(lc);
        release(tc);
        if (*coords) release(*coords);
        *nnodes = 0;
        *lines = *tris = nullptr;
        return -1;
    };
    // The kit counts in xp_long but the caller's places are int, so larger results are refused
    // before any narrowing.
    if (n > INT_MAX || nl > INT_MAX || nt > INT_MAX) return fail();
    *nnodes = static_cast<int>(n);
    // the node lists and the parameters handed over at their final sizes: never cleared first
    kz::kit::ResizeHold hold;
    if (!ok(FLDset_long(interp, "nnodes", n))) return fail();
    // Without nodes the lists may still be allocated, so they are released; interp keeps the empty
    // arrays set at the start.
    if (n == 0) {
        release(mn);
        release(mx);
    } else {
        // the coordinates and the parameters are written whole below: blocks taken without clearing them first
        auto uncleared = [](xp_long count) {
            return kz::kit::register_array(kz::kit::large_malloc(static_cast<size_t>(count) * sizeof(float)),
                                           DTYPE_FLOAT, count);
        };
        *coords = static_cast<float*>(uncleared(3 * n));
        if (!*coords) return fail();
        // Ownership passes to interp one array at a time. With mn and mx cleared, fail no longer
        // knows b, which is why a failed first hand-over releases it separately.
        xp_long* a = mn;
        xp_long* b = mx;
        mn = mx = nullptr;
        if (!ok(FLDset_array_long(interp, "min_node", n, a, OM_SET_ARRAY_FREE))) {
            release(b);
            return fail();
        }
        if (!ok(FLDset_array_long(interp, "max_node", n, b, OM_SET_ARRAY_FREE))) return fail();
        // "tpar" gets room for one parameter per node whether or not its size follows "nnodes".
        float* room = static_cast<float*>(uncleared(n));
        if (!room || !ok(FLDset_array_float(interp, "tpar", n, room, OM_SET_ARRAY_FREE))) return fail();
        Held<float> tpar;
        xp_long tn = 0;
        if (!ok(FLDget_array_float_n(interp, "tpar", &tpar.p, &tn, OM_GET_ARRAY_WR)) || !tpar.p || tn < n) return fail();
        // The object holds the node lists now; read them back for the evaluation.
        Held<xp_long> ra, rb;
        xp_long ca = 0, cb = 0;
        if (!ok(FLDget_array_long(interp, "min_node", &ra.p, &ca, OM_GET_ARRAY_RD)) ||
            !ok(FLDget_array_long(interp, "max_node", &rb.p, &cb, OM_GET_ARRAY_RD)) || ca < n || cb < n)
            return fail();
        // Fills parameters and coordinates in one call, from node lists that are only borrowed
        // from interp and given back at the end of the block.
        if (!ok(UTILget_param_coord(mesh, n, dtype, values, *level, ra.p, rb.p, tpar.p, *coords))) return fail();
        // a mesh of fewer than three coordinates a node fills the first of them: the rest cleared
        const int ns = static_cast<const FLDmesh_info*>(mesh)->nspace;
        // Coordinates are packed with ns values per node in room for 3: with 100 nodes and ns 2,
        // floats 0 to 199 are filled and 200 to 299 cleared.
        if (ns < 3) std::fill(*coords + ns * n, *coords + 3 * n, 0.0f);
    }
    *nlines = static_cast<int>(nl);
    *lines = lc;
    *ntris = static_cast<int>(nt);
    *tris = tc;
    return 1;
}

// The tetrahedra are passed to the general face routine as cells of 4 nodes with 4 triangular
// faces. A mesh that yields no outer face is a failure, not an empty result.
int KZutilmap_external_faces(int nnodes, int ntets, const xp_long* conn, int* nfaces, xp_long** faces) {
    if (!nfaces || !faces) return -1;
    *nfaces = 0;
    *faces = nullptr;
    if (!conn || ntets < 0) return -1;
    static const int face_nnodes[4] = {3, 3, 3, 3}, face_ncorners[4] = {3, 3, 3, 3};
    // Four faces of three corner indices, each leaving out one corner: 3, 1, 2, then 0. Two faces
    // sharing an edge run along it in opposite directions, which keeps their orientation
    // consistent; reordering a row would flip that face.
    static const xp_long table[12] = {1, 2, 0, 2, 3, 0, 3, 1, 0, 1, 3, 2};
    int nsets = 0;
    xp_long set_nfaces[5] = {}, lengths[5] = {};
    int types[5] = {};
    xp_long* cells[5] = {};
    xp_long* lists[5] = {};
    const int rc = UTILexternal_faces(nnodes, ntets, 4, conn, 4, face_nnodes, face_ncorners, table, 5, &nsets,
                                      set_nfaces, types, cells, lists, lengths);
    // Only the face connectivity is wanted, so the cell lists are dropped whether or not the call
    // succeeded.
    for (auto& c : cells) release(c);
    // Exactly one non-empty set of triangles is accepted. The caller then owns lists[0], and no
    // other list needs releasing because there is just one set.
    if (rc != 1 || nsets != 1 || set_nfaces[0] <= 0 || lengths[0] == 0 || !lists[0] || types[0] != 3 ||
        set_nfaces[0] > INT_MAX) {
        for (auto& l : lists) release(l);
        return -1;
    }
    *nfaces = static_cast<int>(set_nfaces[0]);
    *faces = lists[0];
    return 1;
}

// Only cell sets are added to out, and their connectivity keeps the input's node numbers, so they
// are valid only with the input's nodes. The reference list follows the order of the input sets.
int KZutilmap_external_faces_field(OMobj_id in, OMobj_id out, OMobj_id refs) {
    if (!ok(FLDset_ncell_sets(out, 0))) return -1;
    OMobj_id list = OMfind_subobj(refs, OMstr_to_name("cell_set"), OM_OBJ_RW);
    if (OMis_null_obj(list)) return -1;
    // Empties the list first; otherwise references from an earlier run would stay ahead of the new
    // ones.
    OMset_obj_ref(list, OMnull_obj, 0);
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(in, &nn))) nn = 0;
    if (nn <= 0) return -1;
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(in, &nsets))) return -1;
    int index = 0;
    for (int i = 0; i < nsets; ++i) {
        OMobj_id cs;
        int ndim = 0;
        if (!ok(FLDget_cell_set(in, i, &cs)) || !ok(FLDget_cell_ndim(cs, &ndim))) return -1;
        // Point, line and surface sets have no inner faces to remove, so the input's own set is
        // referenced rather than copied.
        if (ndim <= 2) {
            if (!ok(OMadd_obj_ref(list, cs, 0))) return -1;
            continue;
        }
        xp_long ncells = 0, len = 0;
        int npc = 0, nfaces = 0, tlen = 0;
        Held<xp_long> conn;
        Held<int> fnn, fnc, ftab;
        if (!ok(FLDget_ncells_n(cs, &ncells)) || !ok(FLDget_cell_set_nnodes(cs, &npc)) ||
            !ok(FLDget_node_connect_w(cs, &conn.p, &len, OM_GET_ARRAY_RD)) ||
            !ok(FLDget_cell_faces_n(cs, &nfaces, &fnn.p, &fnc.p, &ftab.p, &tlen)))
            return -1;
        // Ten cells of 8 nodes need at least 80 entries; a shorter array would be read past its
        // end.
        if (len < ncells * npc) return -1;
        Held<xp_long> table;
        // The field gives the face table as int while UTILexternal_faces takes xp_long, so it is
        // widened entry by entry. At least one entry is allocated even for an empty table.
        table.p = static_cast<xp_long*>(ARRalloc_f(nullptr, DTYPE_LONG, tlen > 0 ? tlen : 1, 0, __FILE__, __LINE__));
        if (!table.p) return -1;
        for (int k = 0; k < tlen; ++k) table.p[k] = ftab.p[k];
        int rsets = 0;
        // Room for 256 face sets from one input set; the same limit is passed to the routine and
        // bounds the loop below.
        std::vector<xp_long> counts(256), lengths(256);
        std::vector<int> types(256);
        std::vector<xp_long*> cells(256, nullptr), lists(256, nullptr);
        const int rc = UTILexternal_faces(nn, ncells, npc, conn.p, nfaces, fnn.p, fnc.p, table.p, 256, &rsets,
                                          counts.data(), types.data(), cells.data(), lists.data(), lengths.data());
        for (auto& c : cells) release(c);
        if (rc != 1) {
            for (auto& l : lists) release(l);
            FLDset_ncell_sets(out, 0);
            return -1;
        }
        for (int r = 0; r < rsets && r < 256; ++r) {
            if (counts[r] <= 0 || lengths[r] == 0 || !lists[r]) {
                release(lists[r]);
                continue;
            }
            OMobj_id ocs;
            // index runs on over all input sets, while r restarts for each. add_cells clears
            // lists[r], so the cleanup on failure touches only lists that were not handed over.
            if (add_cells(out, face_type_name(types[r]), index, counts[r], lists[r], lengths[r], &ocs) != 1) {
                for (auto& l : lists) release(l);
                return -1;
            }
            ++index;
            if (!ok(OMadd_obj_ref(list, ocs, 0))) {
                for (auto& l : lists) release(l);
                return -1;
            }
        }
    }
    return 1;
}

// Folds the kit's result to 1 or -1. slot1 and slot2 are passed on untouched.
int KZutilmap_cell_to_node(void* mesh, int set, int dtype, const void* cell_values, int order, void* node_values,
                           void* slot1, void* slot2) {
    double zero = 0.0;
    return UTILcell_to_node(mesh, set, dtype, cell_values, 1, 0, &zero, order, node_values, slot1, slot2) == 1 ? 1
                                                                                                           : -1;
}

// Checks nothing itself: the list entries and the size of out are the caller's responsibility.
int KZutilmap_copy_array_list(int count, int veclen, int dtype, const void* in, xp_long list_len,
                              const xp_long* list, void* out) {
    return UTILcopy_array_list(count, veclen, dtype, in, list_len, list, out) == 1 ? 1 : -1;
}

// The arguments go to the kit in the same order, so a change to this long list must be made in
// both places.
int KZutilmap_glyph_func(void* mesh, int dtype, int veclen, const void* vectors, int null_flag,
                         const void* null_value, int veclen2, int veclen3, const void* vectors2,
                         const void* vectors3, int one, int zero, int normalize, double scale, const int* ones,
                         const float* in_xform, int glyph_nnodes, int glyph_nspace, const float* glyph_coords,
                         const float* glyph_xform, int out_nspace, float* out_coords, float* out_values) {
    return UTILglyph_func(mesh, dtype, veclen, vectors, null_flag, null_value, veclen2, veclen3, vectors2, vectors3,
                          one, zero, normalize, scale, ones, in_xform, glyph_nnodes, glyph_nspace, glyph_coords,
                          glyph_xform, out_nspace, out_coords, out_values) == 1
               ? 1
               : -1;
}

// The bound on n protects the three-entry arrays that widen the sizes to xp_long; unused entries
// stay 0. Any non-zero result of the kit counts as success here.
int KZutilmap_resample(int n, const int* in_dims, const int* out_dims, int veclen, int dtype, const void* in,
                       void* out) {
    if (n < 1 || n > 3 || !in_dims || !out_dims) return -1;
    xp_long a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        a[i] = in_dims[i];
        b[i] = out_dims[i];
    }
    return UTILresample(n, a, b, veclen, dtype, in, out) != 0 ? 1 : -1;
}
