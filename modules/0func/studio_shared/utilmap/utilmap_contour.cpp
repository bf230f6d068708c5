// Contour bands and cuts of a field's scalar node data.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "KZutilmap.h"
#include "util.h"
#include "util_map.h"
#include "utilmap_internal.h"

namespace kz::utilmap {

// index must equal the number of sets already in the field, because the new set is found again by
// its position; callers therefore keep one running counter per output field. The cell count is set
// before the connectivity, and length counts node entries, not cells.
int add_cells(OMobj_id field, const char* name, int index, xp_long count, xp_long*& conn, xp_long length,
              OMobj_id* cs) {
    if (!ok(FLDadd_cell_set(field, name)) || !ok(FLDget_cell_set(field, index, cs)) || !ok(FLDset_ncells(*cs, count))) {
        release(conn);
        return -1;
    }
    // The caller's pointer is cleared before ownership moves to the field, so the cleanup structs
    // in the callers cannot release the same array a second time.
    xp_long* handed = conn;
    conn = nullptr;
    return ok(FLDset_node_connect_w(*cs, handed, length, OM_SET_ARRAY_FREE)) ? 1 : -1;
}

}  // namespace kz::utilmap

namespace {

using namespace kz::utilmap;

// The order is that of the result slots of UTILcontour and UTILcut, so a slot number picks its
// name directly. Contouring uses the first six slots; only cutting reaches slot 6, "Line".
const char* const kSlotNames[7] = {"Tet", "Prism", "Pyr", "Hex", "Tri", "Quad", "Line"};

// Reads the scalar component the wrappers map: checks, values and mesh information.
struct Source {
    xp_long nnodes = 0;
    int nspace = 0;
    int dtype = 0;
    // The values and the mesh handle release themselves, so the early returns of the two wrappers
    // need no cleanup for them.
    Held<char> values;
    MeshInfo mesh;
};

// Called before any check, so that a run ending early with 1 leaves an empty field instead of the
// previous result.
void clear_output(OMobj_id f) {
    FLDset_nnodes(f, 0);
    FLDset_ncell_sets(f, 0);
    FLDset_node_data_ncomp(f, 0);
}

// 1 ready, 0 nothing to map (result 1), -1 refused.
int component_ok(OMobj_id in, int comp) {
    // Only components with one value per node pass, since each node is compared with a single
    // level or cut value.
    int ncomp = 0, veclen = 0;
    if (!ok(FLDget_node_data_ncomp(in, &ncomp))) return -1;
    if (ncomp < 1 || comp < 0 || comp >= ncomp) return -1;
    if (!ok(FLDget_node_data_veclen(in, comp, &veclen)) || veclen != 1) return -1;
    return 1;
}

// s.nnodes must be set before the call, because the array is refused when it holds fewer values
// than nodes. The type found here tells the kit how to read the untyped bytes in s.values.
int read_values(OMobj_id in, int comp, Source& s) {
    xp_long size = 0;
    s.dtype = 0;
    if (!ok(FLDget_node_data_n(in, comp, &s.dtype, &s.values.p, &size, OM_GET_ARRAY_RD)) || !s.values.p ||
        size < s.nnodes)
        return -1;
    return 1;
}

// Coordinates wait here until the total node count is known. Copying a Band would copy only the
// pointer and release it twice, so the vector of bands is sized once, while its pointers are still
// null.
struct Band {
    float* coords = nullptr;
    xp_long nodes = 0;
    ~Band() { release(coords); }
};

}  // namespace

// UTILcontour runs once per band and numbers that band's nodes from 0. The cell sets are added at
// once with shifted node numbers, while the coordinates are joined in a second pass after the last
// band. An input without nodes or cell sets gives empty outputs and 1.
int KZutilmap_contour(OMobj_id in, int comp, int nlevels, const float* levels, int outflag, OMobj_id out,
                      OMobj_id out2) {
    clear_output(out);
    if (outflag) clear_output(out2);
    Source s;
    if (!ok(FLDget_nnodes_n(in, &s.nnodes)) || s.nnodes < 1) return 1;
    if (!ok(FLDget_nspace(in, &s.nspace))) return 1;
    if (component_ok(in, comp) != 1) return -1;
    if (nlevels < 0 || (nlevels > 0 && !levels)) return -1;
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(in, &nsets)) || nsets < 1) return 1;
    // Only tests that every cell set can be fetched; if one cannot, the run ends as an empty
    // success before mesh information is requested.
    for (int i = 0; i < nsets; ++i) {
        OMobj_id cs;
        if (!ok(FLDget_cell_set(in, i, &cs))) return 1;
    }
    if (!ok(FLDget_mesh_info(in, &s.mesh.h)) || !s.mesh.h) return 1;
    if (read_values(in, comp, s) != 1) return -1;
    // The limits arrive as raw bytes in the component's own type, at most 8 bytes each. They are
    // reused unchanged below as the limits of the band cell data.
    char minb[8] = {}, maxb[8] = {};
    if (!ok(FLDget_node_data_minmax(in, comp, minb, maxb))) return -1;
    const double vmin = static_cast<float>(kz::util::value_at(s.dtype, minb, 0));
    const double vmax = static_cast<float>(kz::util::value_at(s.dtype, maxb, 0));

    std::vector<double> bound;
    std::vector<Band> bands;
    try {
        bound.resize(static_cast<std::size_t>(nlevels) + 2);
        bands.resize(static_cast<std::size_t>(nlevels) + 1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // nlevels levels give nlevels + 2 bounds, and band k lies between bound[k] and bound[k + 1].
    // Minimum 0, maximum 40 and levels 10, 20, 30 give four bands, from about 0 to 10 up to 30 to
    // about 40.
    bound[0] = vmin - 1e-20;
    for (int i = 0; i < nlevels; ++i) bound[i + 1] = levels[i];
    bound[nlevels + 1] = vmax + 1e-20;

    int written[2] = {0, 0};
    xp_long total = 0;
    double zero = 0.0;
    for (int k = 0; k <= nlevels; ++k) {
        // Repeated or descending bounds give no band: levels 10 and 10 leave nothing between them,
        // and with maximum 5 the band above level 10 is dropped. Its entry in bands stays at 0
        // nodes, so later offsets are unaffected.
        if (bound[k] >= bound[k + 1]) continue;
        // The outer bands carry the value of their inner neighbour; a single band its own middle.
        double v;
        // With bounds 0, 10, 20, 30, 40 the four bands get 15, 15, 25 and 25.
        if (nlevels == 0)
            v = (bound[0] + bound[1]) / 2;
        else if (k == 0)
            v = (bound[1] + bound[2]) / 2;
        else if (k == nlevels)
            v = (bound[k - 1] + bound[k]) / 2;
        else
            v = (bound[k] + bound[k + 1]) / 2;

        xp_long n_kept = 0, n_new = 0;
        void* kept = nullptr;
        void *aux1 = nullptr, *aux2 = nullptr, *aux3 = nullptr, *aux20 = nullptr, *aux22 = nullptr;
        xp_long counts[6] = {}, lengths[6] = {};
        // Arrays still held at the end of a pass, or on an early return, are released here; those
        // handed over by add_cells are already null and are skipped.
        struct Slots {
            xp_long* c[6] = {};
            ~Slots() {
                for (auto& p : c) release(p);
            }
        } slots;
        xp_long** conn = slots.c;
        const int rc = UTILcontour(s.mesh.h, s.values.p, s.dtype, 0, &zero, bound[k], bound[k + 1], &n_kept, &kept,
                                   &n_new, &aux1, &aux2, &aux3, counts, conn, lengths, s.nspace, &bands[k].coords,
                                   nullptr, &aux20, nullptr, &aux22);
        // kept comes from malloc and needs std::free, while the other arrays belong to the kit and
        // go through release. Both happen before rc is tested, so a failed call leaks nothing
        // either.
        std::free(kept);
        release(aux1);
        release(aux2);
        release(aux3);
        release(aux20);
        release(aux22);
        if (rc != 1) return -1;
        // Without levels the single band counts as an outer one, so with outflag it goes to out2.
        const bool second = outflag && (k == 0 || k == nlevels);
        OMobj_id target = second ? out2 : out;
        int& index = written[second ? 1 : 0];
        for (int slot = 0; slot < 6; ++slot) {
            if (counts[slot] == 0) {
                release(conn[slot]);
                continue;
            }
            // If earlier bands had 10 and 4 nodes, total is 14 and this band's node 0 becomes 14.
            for (xp_long i = 0; i < lengths[slot]; ++i) conn[slot][i] += total;
            OMobj_id cs;
            if (add_cells(target, kSlotNames[slot], index, counts[slot], conn[slot], lengths[slot], &cs) != 1)
                return -1;
            ++index;
            if (second) {
                if (!ok(FLDset_cell_data_ncomp(cs, 0))) return -1;
                continue;
            }
            Held<char> data;
            // The component needs its length and type before its array can be fetched. Every cell
            // receives v, but the limits are those of the whole node component, so all bands share
            // one scale.
            int type = s.dtype;
            xp_long size = 0;
            if (!ok(FLDset_cell_data_ncomp(cs, 1)) || !ok(FLDset_cell_data_comp(cs, 0, 1, "", "")) ||
                !ok(FLDset_cell_data_type(cs, 0, s.dtype)) ||
                !ok(FLDget_cell_data_n(cs, 0, &type, &data.p, &size, OM_GET_ARRAY_WR)) || !data.p ||
                !ok(UTILinit_array(data.p, size, type, v)) || !ok(FLDset_cell_data_minmax(cs, 0, minb, maxb, s.dtype)))
                return -1;
        }
        // Must follow the slot loop, which still needs the node count of the earlier bands only.
        bands[k].nodes = n_kept + n_new;
        total += bands[k].nodes;
    }

    // Node numbers run through all bands, so out and out2 both receive the full coordinate list,
    // even though each holds only some of the cells.
    OMobj_id targets[2] = {out, out2};
    for (int t = 0; t < (outflag ? 2 : 1); ++t) {
        OMobj_id f = targets[t];
        if (!ok(FLDset_ncell_sets(f, written[t])) || !ok(FLDset_nnodes(f, total)) || !ok(FLDset_nspace(f, s.nspace)))
            return -1;
        if (total == 0) continue;
        Held<float> coord;
        xp_long size = 0;
        if (!ok(FLDget_coord_n(f, &coord.p, &size, OM_GET_ARRAY_RW)) || !coord.p || size < total * s.nspace)
            return -1;
        float* dst = coord.p;
        // Copied in the order in which total grew, which puts each band's nodes at the offset
        // added to its connectivity.
        for (const Band& b : bands) {
            if (b.nodes == 0 || !b.coords) continue;
            std::memcpy(dst, b.coords, static_cast<std::size_t>(b.nodes * s.nspace) * sizeof(float));
            dst += b.nodes * s.nspace;
        }
    }
    return 1;
}

// Input component comps[i] becomes output component i: with comps {2, 0}, component 2 lands in 0
// and component 0 in 1. One call serves one input cell set, so an output set fed by several of
// them takes several calls with a growing offset.
int KZutilmap_cut_celldata(OMobj_id in_field, OMobj_id in_set, OMobj_id out_set, xp_long n, const xp_long* list,
                           int ncomp, const int* comps, xp_long offset) {
    int in_ncomp = 0;
    if (!ok(FLDget_cell_data_ncomp(in_set, &in_ncomp))) return 0;
    xp_long in_cells = 0, out_cells = 0;
    if (!ok(FLDget_ncells_n(in_set, &in_cells)) || !ok(FLDget_ncells_n(out_set, &out_cells))) return -1;
    if (n < 0 || offset < 0 || offset + n > out_cells || (n > 0 && !list) || (ncomp > 0 && !comps)) return -1;
    for (int i = 0; i < ncomp; ++i) {
        const int c = comps[i];
        // An index outside the input's components is skipped without an error, and output
        // component i is then left as it was.
        if (c < 0 || c >= in_ncomp) continue;
        int veclen = 0;
        if (!ok(FLDget_cell_data_veclen(in_set, c, &veclen)) || veclen < 1) return -1;
        char label[32] = {}, units[32] = {};
        if (!ok(FLDget_cell_data_label(in_set, c, label, sizeof label))) label[0] = '\0';
        if (!ok(FLDget_cell_data_units(in_set, c, units, sizeof units))) units[0] = '\0';
        int type = 0;
        if (!ok(FLDget_cell_data_type(in_set, c, &type)) || !ok(FLDset_cell_data_comp(out_set, i, veclen, label, units)) ||
            !ok(FLDset_cell_data_type(out_set, i, type)))
            return -1;
        Held<char> src, dst;
        xp_long ssize = 0, dsize = 0;
        int st = type, dt = type;
        // The output is opened for reading and writing because cells before offset may hold values
        // from earlier calls.
        if (!ok(FLDget_cell_data_n(in_set, c, &st, &src.p, &ssize, OM_GET_ARRAY_RD)) || !src.p ||
            !ok(FLDget_cell_data_n(out_set, i, &dt, &dst.p, &dsize, OM_GET_ARRAY_RW)) || !dst.p)
            return -1;
        if (ssize < in_cells * veclen || dsize < (offset + n) * veclen) return -1;
        // dst.p points to bytes, so the offset is scaled by vector length and type size: offset 10
        // with 3 four-byte values per cell starts at byte 120.
        const std::size_t width = static_cast<std::size_t>(DTYPEtype_size(type));
        if (!ok(UTILcopy_array_list(in_cells, veclen, type, src.p, n, list,
                                    dst.p + static_cast<std::size_t>(offset * veclen) * width)))
            return -1;
        // The limits cover component c over the whole input field, not just the copied cells.
        char minb[8] = {}, maxb[8] = {};
        if (!ok(FLDset_cell_null_flag(out_set, i, 0)) || !ok(FLDget_cell_data_minmax_total(in_field, c, minb, maxb)) ||
            !ok(FLDset_cell_data_minmax(out_set, i, minb, maxb, type)))
            return -1;
    }
    return 1;
}

// A single UTILcut call treats all input cell sets together. Output nodes are the kept input nodes
// followed by new ones on the edges node_a to node_b; coordinates and node data must both be
// written in that order to match the connectivity.
int KZutilmap_cut(OMobj_id in, int comp, int map, const double* value, int side, int celldata, int nsets,
                  xp_long* set_counts, xp_long** set_lists, OMobj_id out) {
    clear_output(out);
    Source s;
    if (!ok(FLDget_nnodes_n(in, &s.nnodes)) || s.nnodes < 1) return 1;
    if (!ok(FLDget_nspace(in, &s.nspace))) return 1;
    if (!value || component_ok(in, comp) != 1) return -1;
    if (!ok(FLDget_mesh_info(in, &s.mesh.h)) || !s.mesh.h) return -1;
    if (read_values(in, comp, s) != 1) return -1;
    int in_sets = 0;
    if (!ok(FLDget_ncell_sets(in, &in_sets))) return -1;
    // The tables must cover every input cell set (the routine fills set × 7 + slot).
    const bool tables = celldata == 1 && set_counts && set_lists;
    // Three input sets need 21 entries; the Hex cells of set 2 are at 2 × 7 + 3 = 17.
    if (celldata == 1 && (!tables || nsets < in_sets)) return -1;

    xp_long n_kept = 0, n_new = 0;
    xp_long *kept = nullptr, *node_a = nullptr, *node_b = nullptr;
    xp_long counts[7] = {}, lengths[7] = {};
    xp_long* conn[7] = {};
    double zero = 0.0;
    const int rc = UTILcut(s.mesh.h, s.values.p, s.dtype, 0, &zero, *value, side, &n_kept, &kept, &n_new, &node_a,
                           &node_b, counts, conn, lengths, tables ? set_counts : nullptr, tables ? set_lists : nullptr);
    // Holds references, so it sees pointers that add_cells or release clear later. Declared ahead
    // of the rc test to cover a failed call as well.
    struct Free {
        xp_long*& kept;
        xp_long*& a;
        xp_long*& b;
        xp_long** conn;
        ~Free() {
            std::free(kept);
            release(a);
            release(b);
            for (int i = 0; i < 7; ++i) release(conn[i]);
        }
    } free_all{kept, node_a, node_b, conn};
    auto release_lists = [&](int slot) {
        if (!tables) return;
        for (int j = 0; j < in_sets; ++j) release(set_lists[j * 7 + slot]);
    };
    if (rc != 1) return -1;

    int index = 0;
    for (int slot = 0; slot < 7; ++slot) {
        if (counts[slot] == 0) {
            release_lists(slot);
            continue;
        }
        OMobj_id cs;
        if (add_cells(out, kSlotNames[slot], index, counts[slot], conn[slot], lengths[slot], &cs) != 1) return -1;
        ++index;
        if (celldata != 1) continue;
        FLDset_cell_set(cs, "Cell_Data_Set");
        if (!ok(FLDset_cell_data_ncomp(cs, 0)) || !ok(FLDset_cell_data_ncomp(cs, 1))) return -1;
        xp_long offset = 0;
        const int zero_comp[1] = {0};
        // Input sets are taken in ascending order and their cells placed one after another: 4
        // cells from set 0 put those of set 1 at offset 4.
        for (int j = 0; j < in_sets; ++j) {
            OMobj_id ics;
            if (!ok(FLDget_cell_set(in, j, &ics))) return -1;
            xp_long*& list = set_lists[j * 7 + slot];
            if (!list) continue;
            const xp_long n = set_counts[j * 7 + slot];
            if (KZutilmap_cut_celldata(in, ics, cs, n, list, 1, zero_comp, offset) != 1) {
                // This cell set goes without cell data; the tables are given up.
                FLDset_cell_data_ncomp(cs, 0);
                for (int q = 0; q < 7; ++q) release_lists(q);
                break;
            }
            offset += n;
            release(list);
        }
    }

    const xp_long total = n_kept + n_new;
    if (!ok(FLDset_nnodes(out, total)) || !ok(FLDset_nspace(out, s.nspace))) return -1;
    // Declared outside the coordinate block because the same edge parameters interpolate the node
    // data further down.
    std::vector<float> t;
    if (total > 0) {
        Held<float> coord, in_coord;
        xp_long size = 0, in_size = 0;
        if (!ok(FLDget_coord_n(out, &coord.p, &size, OM_GET_ARRAY_WR)) || !coord.p || size < total * s.nspace)
            return -1;
        if (n_kept > 0) {
            if (!ok(FLDget_coord_n(in, &in_coord.p, &in_size, OM_GET_ARRAY_RD)) || !in_coord.p ||
                !ok(UTILget_coord_list(n_kept, kept, s.nspace, in_coord.p, coord.p)))
                return -1;
        }
        if (n_new > 0) {
            try {
                t.resize(static_cast<std::size_t>(n_new));
            } catch (const std::bad_alloc&) {
                return -1;
            }
            // New nodes follow the kept ones: with 100 kept nodes in 3D their coordinates start at
            // float 300.
            if (!ok(UTILget_param(n_new, s.dtype, s.values.p, *value, node_a, node_b, t.data())) ||
                !ok(UTILeval_coord(s.mesh.h, n_new, node_a, node_b, t.data(), coord.p + s.nspace * n_kept)))
                return -1;
        }
    }
    if (!ok(FLDset_node_data_ncomp(out, 1))) return -1;
    if (total == 0 || !map) return 1;

    char label[32] = {}, units[32] = {};
    // Component 0 is carried over whichever component comp made the cut, so its vector length may
    // be more than 1.
    if (!ok(FLDget_node_data_units(in, 0, units, sizeof units))) units[0] = '\0';
    if (!ok(FLDget_node_data_label(in, 0, label, sizeof label))) label[0] = '\0';
    int veclen = 0;
    if (!ok(FLDget_node_data_veclen(in, 0, &veclen)) || veclen < 1) return -1;
    if (!ok(FLDset_node_data_comp(out, 0, veclen, label, units))) return -1;
    int id = 0;
    if (ok(FLDget_node_data_id(in, 0, &id))) FLDset_node_data_id(out, 0, id);
    // The limits are copied from the input and not recomputed, so the cut keeps the scale of the
    // full field.
    FLDcopy_node_minmax(in, out, 0, 0);
    FLDcopy_node_minmax_vec(in, out, 0, 0);
    Held<char> src, dst;
    int st = 0;
    xp_long ssize = 0, dsize = 0;
    if (!ok(FLDget_node_data_n(in, 0, &st, &src.p, &ssize, OM_GET_ARRAY_RD)) || !src.p || ssize < s.nnodes * veclen)
        return -1;
    int dt = st;
    if (!ok(FLDset_node_data_type(out, 0, st)) ||
        !ok(FLDget_node_data_n(out, 0, &dt, &dst.p, &dsize, OM_GET_ARRAY_WR)) || !dst.p || dsize < total * veclen)
        return -1;
    // The result marks where the kept nodes' values end in dst, and the interpolated ones are
    // written from there. A negative result means failure.
    const xp_long bytes = UTILget_data_list(n_kept, kept, src.p, veclen, st, dst.p);
    if (bytes < 0) return -1;
    if (n_new > 0 && !ok(UTILeval_param(n_new, node_a, node_b, t.data(), src.p, veclen, st, dst.p, bytes))) return -1;
    return ok(FLDset_node_null_flag(out, 0, 0)) ? 1 : -1;
}
