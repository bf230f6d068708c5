// Kit fields filled from a bounded reader or from records: coordinates and cell sets, every copy bounded by
// the size the kit reports for its array.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "arr.h"
#include "files_internal.h"
#include "fld.h"
#include "vacs/KZvacs_io.h"

namespace kz::files {

namespace {

// Opens the coordinates of a field of n nodes in 3-space for writing.
float* open_coords(OMobj_id field, int64_t n) {
    if (FLDset_nnodes(field, n) != 1 || FLDset_nspace(field, 3) != 1) return nullptr;
    float* xyz = nullptr;
    xp_long size = 0;
    if (FLDget_coord_n(field, &xyz, &size, OM_GET_ARRAY_WR) != 1 || !xyz) return nullptr;
    if (size < 3 * n) {
        ARRfree(xyz);
        return nullptr;
    }
    return xyz;
}

// Adds a cell set of the kit type with a user name into *cs; its cells come with give_cells.
bool add_cells(OMobj_id field, const char* type, const char* user, OMobj_id* cs) {
    int ns = 0;
    return FLDget_ncell_sets(field, &ns) == 1 && FLDadd_cell_set(field, type) == 1 &&
           FLDget_cell_set(field, ns, cs) == 1 && FLDset_cell_set_user_name(*cs, user) == 1;
}

// Hands a block of ncells * nper 32-bit node numbers (malloc) over to the cell set as its connectivity, which then
// keeps them at that width: the cell count changes under a hold, so no block of the old width is sized (and
// cleared) first. The block is the kit's afterwards, also on failure.
bool give_cells(OMobj_id cs, int32_t* conn, int64_t ncells, int nper) {
    kz::kit::ResizeHold hold;
    if (FLDset_ncells(cs, ncells) != 1) {
        std::free(conn);
        return false;
    }
    OMobj_id list = OMfind_subobj(cs, OMstr_to_name("node_connect_list"), OM_OBJ_RW);
    return OMset_array(list, OM_TYPE_INT, conn, ncells * nper, OM_SET_ARRAY_FREE) == 1;
}

}  // namespace

bool field_reset(OMobj_id field) { return FLDset_ncell_sets(field, 0) == 1 && FLDset_nnodes(field, 0) == 1; }

bool field_read_coords(OMobj_id field, BinReader& r, int64_t n) {
    if (!r.fits(n, 12)) return false;
    float* xyz = open_coords(field, n);
    if (!xyz) return false;
    const bool ok = r.f32s(xyz, 3 * static_cast<size_t>(n));
    ARRfree(xyz);
    return ok;
}

bool field_set_coords(OMobj_id field, const float* src, int64_t n) {
    float* xyz = open_coords(field, n);
    if (!xyz) return false;
    std::copy(src, src + 3 * n, xyz);
    ARRfree(xyz);
    return true;
}

bool field_read_cells(OMobj_id field, BinReader& r, const char* type, const char* user, int64_t ncells, int nper) {
    if (!r.fits(ncells, 4ull * nper)) return false;
    OMobj_id cs;
    if (!add_cells(field, type, user, &cs)) return false;
    // read once into the block the cell set keeps, at the file's width
    const size_t total = static_cast<size_t>(ncells * nper);
    auto* conn = static_cast<int32_t*>(kz::kit::large_malloc(total * sizeof(int32_t)));
    if (!conn || !r.i32s(conn, total)) {
        std::free(conn);
        return false;
    }
    return give_cells(cs, conn, ncells, nper);
}

bool field_add_cells(OMobj_id field, const char* type, const char* user, const int32_t* src, int64_t ncells,
                     int nper) {
    OMobj_id cs;
    if (!add_cells(field, type, user, &cs)) return false;
    const size_t total = static_cast<size_t>(ncells * nper);
    auto* conn = static_cast<int32_t*>(kz::kit::large_malloc(total * sizeof(int32_t)));
    if (!conn) return false;
    std::copy(src, src + total, conn);
    return give_cells(cs, conn, ncells, nper);
}

bool copy_range(std::FILE* in, std::FILE* out, uint64_t from, uint64_t to) {
    if (fseeko(in, static_cast<off_t>(from), SEEK_SET) != 0) return false;
    std::vector<char> buf(1 << 20);
    for (uint64_t left = to - from; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
        if (std::fread(buf.data(), 1, n, in) != n || std::fwrite(buf.data(), 1, n, out) != n) return false;
        left -= n;
    }
    return true;
}

bool holds(OMobj_id grp, const char* name, int64_t n) { return n <= 0 || kz::vacs::item_size(grp, name) >= n; }

}  // namespace kz::files
