// Module iso: the kit's iso-surface routine over a field, with chosen cell data carried onto the new cells.
#include "iso.h"

#include <cstring>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "mapper/common/mapper_cells.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"

namespace {

constexpr const char* kModule = "iso";

// Reports and yields -1 in one expression, so an error path can be a single return statement.
int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

using kz::mapper::Held;

// Input cell set s carries component c: a valid, non-negative index of its cell data.
bool carries(OMobj_id in_set, int c) {
    // The index is tested before the call and the count only after a successful read, so a count
    // that cannot be read makes the set "not carrying" instead of an error.
    int ncomp = 0;
    return c >= 0 && FLDget_cell_data_ncomp(in_set, &ncomp) == 1 && c < ncomp;
}

// Declares output component i of a carried source component (from the last input cell set of dimension dim
// that carries it) over all `total` new cells, filled with the source's null value when it has one, else 0,
// so that the blocks of sets that do not carry it are never left unset. 1 or -1 after a report.
int declare(OMobj_id in, OMobj_id out_set, int dim, int i, int c, int64_t total) {
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    // Stays null when no set of this dimension carries c. The component is then declared as a
    // scalar float filled with zeros, which keeps output component i matched to carry[i].
    OMobj_id src = OMnull_obj;
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        int d = 0;
        if (FLDget_cell_set(in, s, &cs) != 1 || FLDget_cell_ndim(cs, &d) != 1) return fail("FLDget_cell_set");
        // There is no break, so a later match replaces an earlier one: with sets of dimension 3,
        // 2, 3 that all carry c, dim 3 takes its type, label and null value from set 2.
        if (d == dim && carries(cs, c)) src = cs;
    }
    int veclen = 1, type = DTYPE_FLOAT, flag = 0;
    char label[31] = "", units[31] = "";
    // Room for one element of the null value. The element size test below refuses anything wider
    // than these 16 bytes, so the memcpy cannot read past them.
    unsigned char null_value[16] = {0};
    if (!OMis_null_obj(src)) {
        if (FLDget_cell_data_veclen(src, c, &veclen) != 1) return fail("Error getting cell veclen");
        if (FLDget_cell_data_type(src, c, &type) != 1) return fail("FLDget_cell_data");
        FLDget_cell_data_label(src, c, label, sizeof label);
        FLDget_cell_data_units(src, c, units, sizeof units);
        if (FLDget_cell_null_data(src, c, &flag, reinterpret_cast<char*>(null_value)) != 1)
            return fail("FLDget_cell_null_data");
    }
    const int esize = DTYPEtype_size(type);
    if (esize <= 0 || esize > 16) return fail("FLDget_cell_data");
    if (FLDset_cell_data_comp(out_set, i, veclen, label, units) != 1) return fail("Error setting mode data component");
    // Sized in bytes: 100 new cells with three 4-byte floats each take 100 * 3 * 4 = 1200.
    std::vector<unsigned char> values(static_cast<size_t>(total) * veclen * esize, 0);
    // The null value is a single element, so it is repeated for each vector part of each cell, not
    // once per cell.
    if (flag)
        for (size_t k = 0; k < values.size(); k += esize) std::memcpy(&values[k], null_value, esize);
    // The field must take a copy, because values is destroyed when this function returns.
    if (FLDset_cell_data(out_set, i, reinterpret_cast<char*>(values.data()), type,
                         static_cast<xp_long>(total) * veclen, OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_cell_data");
    return 1;
}

// The output cell set of the new cells made from the input sets of dimension dim, with carried cell data.
// 1, 0 when carrying failed (the set then has no cell data; the caller carries nothing further), -1.
int fill_set(OMobj_id in, OMobj_id out, const char* type, int per, int dim, int64_t ncells, xp_long** conn,
             int nsets, const xp_long* counts, xp_long** lists, bool& carrying, int ncarry, const int* carry) {
    // The new set is appended, so its index is the count after the addition minus one.
    if (FLDadd_cell_set(out, type) != 1) return fail("FLDadd_cell_set");
    int index = 0;
    FLDget_ncell_sets(out, &index);
    OMobj_id cs;
    if (FLDget_cell_set(out, index - 1, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDset_ncells(cs, ncells) != 1) return fail("FLDset_ncells");
    // The connectivity is given up with this call, so the caller's pointer is cleared on both
    // outcomes and must not be read or freed afterwards. The length is in node numbers, not cells:
    // 10 triangles hand over 30.
    if (FLDset_node_connect_w(cs, *conn, ncells * per, OM_SET_ARRAY_FREE) != 1) {
        *conn = nullptr;
        return fail("FLDset_node_connect_w");
    }
    *conn = nullptr;
    if (!carrying || ncarry == 0) return 1;
    if (FLDset_cell_data_ncomp(cs, 0) != 1 || FLDset_cell_data_ncomp(cs, ncarry) != 1)
        return fail("FLDset_cell_data_ncomp");
    int r = 1;
    // Every component is declared and filled over the whole set before a block is copied, because
    // the copying below leaves out the cells of sets that lack the component.
    for (int i = 0; i < ncarry && r == 1; ++i) r = declare(in, cs, dim, i, carry[i], ncells);
    // First new cell of the current input set's block. The blocks follow the order of the input
    // sets of this dimension: counts of 10, 4 and 6 start at 0, 10 and 14, so the new cells must
    // be numbered in that same order.
    int64_t offset = 0;
    for (int s = 0; s < nsets && r == 1; ++s) {
        OMobj_id is;
        int d = 0;
        if (FLDget_cell_set(in, s, &is) != 1) return fail("FLDget_cell_set");
        if (FLDget_cell_ndim(is, &d) != 1) return fail("FLDget_cell_ndim");
        // Sets of the other dimension have their cells in the other output set and must not move
        // offset.
        if (d != dim) continue;
        r = KZfunc_iso_celldata(in, is, cs, counts[s], lists[s], ncarry, carry, offset);
        offset += counts[s];
    }
    // A failure here costs only the cell data: the components are dropped and the geometry stays.
    // Clearing carrying through the reference keeps the triangle set, which is filled after the
    // line set, from trying again.
    if (r != 1) {
        carrying = false;
        if (FLDset_cell_data_ncomp(cs, 0) != 1) return fail("FLDset_cell_data_ncomp");
        return 0;
    }
    return 1;
}

}  // namespace

// Called once per input cell set. The output components must already span all new cells, since
// only the cells from offset to offset + count are written; list names, for each new cell, the
// input cell it came from. Any result but 1 makes fill_set drop the cell data.
int KZfunc_iso_celldata(OMobj_id in, OMobj_id in_set, OMobj_id out_set, int64_t count, const xp_long* list,
                        int ncarry, const int* carry, int64_t offset) {
    int ncomp = 0, ncells = 0;
    if (FLDget_cell_data_ncomp(in_set, &ncomp) != 1) return 0;
    if (FLDget_ncells(in_set, &ncells) != 1) return fail("cannot get ncells");
    for (int i = 0; i < ncarry; ++i) {
        const int s = carry[i];
        // A negative index is skipped like one at or above the component count.
        if (s < 0 || s >= ncomp) continue;
        int veclen = 0;
        if (FLDget_cell_data_veclen(in_set, s, &veclen) != 1) return fail("Error getting cell veclen");
        char label[31] = "", units[31] = "";
        // A negative result ends the call with that code, 0 sets an empty label, and anything else
        // uses the text read. The units are treated the same way.
        const int rl = FLDget_cell_data_label(in_set, s, label, sizeof label);
        if (rl < 0) return rl;
        const int ru = FLDget_cell_data_units(in_set, s, units, sizeof units);
        if (ru < 0) return ru;
        if (FLDset_cell_data_comp(out_set, i, veclen, rl ? label : "", ru ? units : "") != 1)
            return fail("Error setting mode data component");
        Held<char> src, dst;
        int type = 0, size = 0, otype = 0, osize = 0;
        if (FLDget_cell_data(in_set, s, &type, &src.p, &size, OM_GET_ARRAY_RD) != 1) return fail("FLDget_cell_data");
        // The output array is asked for in the input's type, because the copy below moves elements
        // of one type.
        otype = type;
        if (FLDget_cell_data(out_set, i, &otype, &dst.p, &osize, OM_GET_ARRAY_RW) != 1) return fail("FLDget_cell_data");
        // The block of this set must lie inside the output array and every source cell inside the input.
        bool inside = (offset + count) * veclen <= osize;
        // One cell number out of range rejects the whole block: nothing is copied, the cells keep
        // the filler from declare, and the loop goes on without an error.
        for (int64_t k = 0; inside && k < count; ++k) inside = list[k] >= 0 && list[k] < ncells;
        // The destination is a byte address: offset 10 with three 4-byte floats per cell starts at
        // byte 10 * 3 * 4 = 120.
        if (inside && count > 0)
            KZutilmap_copy_array_list(ncells, veclen, type, src.p, count, list,
                                      dst.p + static_cast<size_t>(offset) * veclen * DTYPEtype_size(type));
        int flag = 0;
        unsigned char null_value[16] = {0};
        if (FLDget_cell_null_data(in_set, s, &flag, reinterpret_cast<char*>(null_value)) != 1)
            return fail("FLDget_cell_null_data");
        if (flag) {
            if (FLDset_cell_null_data(out_set, i, reinterpret_cast<char*>(null_value), type) != 1)
                return fail("FLDset_cell_null_data");
        } else if (FLDset_cell_null_flag(out_set, i, 0) != 1) {
            return fail("FLDset_cell_null_flag");
        }
        // Each bound has 16 bytes of room, as its element type is known only at run time. The
        // range is asked of the whole input field, so every set that contributes to a component
        // writes the same bounds.
        double lo[2] = {0, 0}, hi[2] = {0, 0};
        if (FLDget_cell_data_minmax_total(in, s, reinterpret_cast<char*>(lo), reinterpret_cast<char*>(hi)) != 1)
            return fail("FLDget_cell_data_minmax_total");
        if (FLDset_cell_data_minmax(out_set, i, reinterpret_cast<char*>(lo), reinterpret_cast<char*>(hi), type) != 1)
            return fail("FLDset_cell_data_minmax");
    }
    return 1;
}

// Empties out and nparam before the checks that may end the work early, so an inactive module or a
// field without node data leaves an empty result instead of the previous surface.
int KZfunc_iso(OMobj_id in, int active, double level, OMobj_id out, OMobj_id nparam, int ncarry, const int* carry) {
    int nn = 0, nspace = 0, ncomp = 0;
    if (FLDget_nnodes(in, &nn) != 1 || FLDget_nspace(in, &nspace) != 1) return 1;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (FLDset_nnodes(out, 0) != 1) return fail("FLDset_nnodes");
    if (FLDset_ncell_sets(out, 0) != 1) return fail("FLDset_ncell_sets");
    if (FLDset_long(nparam, "nnodes", 0) != 1) return fail("Error setting out nnodes");
    if (FLDset_array_long(nparam, "min_node", 0, nullptr, OM_SET_ARRAY_COPY) != 1) return fail("Error setting min_node_list");
    if (FLDset_array_long(nparam, "max_node", 0, nullptr, OM_SET_ARRAY_COPY) != 1) return fail("Error setting max_node_list");
    if (FLDset_array_float(nparam, "tpar", 0, nullptr, OM_SET_ARRAY_COPY) != 1) return fail("Error setting tpar");
    if (FLDset_coord(out, nullptr, 0, OM_SET_ARRAY_COPY) != 1) return fail("FLDset_coord");
    if (nn < 1 || ncomp < 1 || active == 0) return 1;
    int veclen = 0;
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("component is not scalar, iso is not performed");
    Held<char> values;
    int dtype = 0, size = 0;
    if (FLDget_node_data(in, 0, &dtype, &values.p, &size, OM_GET_ARRAY_RD) != 1) return fail("FLDget_node_data");
    void* mesh = nullptr;
    if (FLDget_mesh_info(in, &mesh) != 1 || !mesh) return fail("cannot create cell table");
    // Releases the mesh info on every return below, error reports included.
    struct Mesh {
        void* m;
        ~Mesh() { FLDfree_mesh_info(m); }
    } hold_mesh{mesh};
    int nsets = 0;
    std::vector<xp_long> counts;
    std::vector<xp_long*> lists;
    // Frees the per-set cell lists on every return. It refers to lists, which is still empty here
    // and gets its size further down.
    struct Lists {
        std::vector<xp_long*>& l;
        ~Lists() {
            for (xp_long*& p : l)
                if (p) ARRfree(p);
        }
    } hold_lists{lists};
    // With nothing to carry, nsets stays 0 and the iso-surface call gets null in place of both
    // arrays.
    if (ncarry != 0) {
        if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
        counts.assign(nsets, 0);
        lists.assign(nsets, nullptr);
    }
    int new_nodes = 0, nlines = 0, ntris = 0;
    float* coords = nullptr;
    xp_long *lines = nullptr, *tris = nullptr;
    int r;
    {
        // The extra block ends the progress object as soon as the surface is computed, before the
        // output is written.
        KZmodule_progress progress;
        r = KZutilmap_isosurface(mesh, values.p, dtype, &level, &new_nodes, &coords, &nlines, &lines, &ntris, &tris,
                                 ncarry ? counts.data() : nullptr, ncarry ? lists.data() : nullptr, nparam);
    }
    // The holders take the arrays before the result is tested, so whatever a failed call left
    // behind is freed too.
    Held<float> hold_coords{coords};
    Held<xp_long> hold_lines{lines}, hold_tris{tris};
    if (r != 1) {
        if (FLDset_ncell_sets(out, 0) != 1) return fail("FLDset_ncell_sets");
        return fail("no isosurface created");
    }
    if (FLDset_nspace(out, nspace) != 1) return fail("FLDset_nspace");
    if (FLDset_nnodes(out, new_nodes) != 1) return fail("FLDset_nnodes");
    if (new_nodes > 0) {
        // The field takes ownership with OM_SET_ARRAY_FREE, so the holder lets go first; otherwise
        // the array would be freed twice. With no new nodes nothing is handed over and the holder
        // frees it.
        hold_coords.p = nullptr;
        if (FLDset_coord(out, coords, 3 * static_cast<xp_long>(new_nodes), OM_SET_ARRAY_FREE) != 1)
            return fail("FLDset_coord");
    }
    bool carrying = ncarry != 0;
    // Lines come from the two-dimensional input sets, triangles from the three-dimensional ones.
    // Only a negative result stops the work; 0 means that the cells stand without cell data.
    if (nlines > 0) {
        hold_lines.p = nullptr;
        if (fill_set(in, out, "Line", 2, 2, nlines, &lines, nsets, counts.data(), lists.data(), carrying, ncarry,
                     carry) < 0)
            return -1;
    }
    if (ntris > 0) {
        hold_tris.p = nullptr;
        if (fill_set(in, out, "Tri", 3, 3, ntris, &tris, nsets, counts.data(), lists.data(), carrying, ncarry, carry) <
            0)
            return -1;
    }
    return 1;
}

int KZiso_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kModule);
    double level = 0;
    int active = 0;
    if (!p.get("level", level) || !p.get("active", active)) return 0;
    int* carry = nullptr;
    xp_long n = 0;
    int type = OM_TYPE_INT;
    OMobj_id list = p.sub("cell_data");
    // A missing or unreadable list is no error: the surface is made with nothing carried.
    if (OMis_null_obj(list) || OMget_array_sz_n(list, &type, reinterpret_cast<void**>(&carry), &n, OM_GET_ARRAY_RD) != 1) {
        carry = nullptr;
        n = 0;
    }
    if (n == 0 && carry) {
        ARRfree(carry);
        carry = nullptr;
    }
    const int r = KZfunc_iso(p.sub("in"), active, level, p.sub("out"), p.sub("nparam"), static_cast<int>(n), carry);
    if (carry) ARRfree(carry);
    return r == 1 ? 1 : p.fail("KZfunc_iso");
}
