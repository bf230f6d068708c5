// Kit fields filled from a bounded reader or from records: coordinates and cell sets, every copy bounded by
// the size the kit reports for its array.
#include <algorithm>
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

xp_long* open_cells(OMobj_id field, const char* type, const char* user, int64_t ncells, int nper) {
    int ns = 0;
    OMobj_id cs = OMnull_obj;
    if (FLDget_ncell_sets(field, &ns) != 1 || FLDadd_cell_set(field, type) != 1 || FLDget_cell_set(field, ns, &cs) != 1)
        return nullptr;
    if (FLDset_ncells(cs, ncells) != 1 || FLDset_cell_set_user_name(cs, user) != 1) return nullptr;
    xp_long* conn = nullptr;
    xp_long size = 0;
    if (FLDget_node_connect_w(cs, &conn, &size, OM_GET_ARRAY_WR) != 1 || !conn) return nullptr;
    if (size < ncells * nper) {
        ARRfree(conn);
        return nullptr;
    }
    return conn;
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
    xp_long* conn = open_cells(field, type, user, ncells, nper);
    if (!conn) return false;
    // staged in blocks, widened into the kit's connectivity
    const int64_t total = ncells * nper;
    std::vector<int32_t> block(static_cast<size_t>(std::min<int64_t>(total, 1 << 16)));
    bool ok = true;
    for (int64_t at = 0; ok && at < total; at += static_cast<int64_t>(block.size())) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(total - at, static_cast<int64_t>(block.size())));
        ok = r.i32s(block.data(), n);
        if (ok) std::copy(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), conn + at);
    }
    ARRfree(conn);
    return ok;
}

bool field_add_cells(OMobj_id field, const char* type, const char* user, const int32_t* src, int64_t ncells,
                     int nper) {
    xp_long* conn = open_cells(field, type, user, ncells, nper);
    if (!conn) return false;
    std::copy(src, src + ncells * nper, conn);
    ARRfree(conn);
    return true;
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
