// The module "read_import_simple": makes one closed triangle surface the current imported surface, read
// from an STL file or an import part file, or converted from the mesh block of a ROI slot (which is written
// as an import part file on the way), with its local axes, reference axis, centre and display glyphs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calc/KZcalc_mat.h"
#include "futil/KZfutil.h"
#include "KZread_import_simple.h"
#include "arr.h"
#include "fld.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

const char* const kName = KZREAD_IMPORT_SIMPLE_NAME;

void report(const char* text) { KZmodule_error(kName, text); }

// Rows X, Y and Z, passed either whole or as three vectors at offsets 0, 3 and 6.
const float kUnitAxes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The readers call this last. Since the clear step has already set both counts to 0, a read that
// fails halfway does not announce a surface.
int write_info(OMobj_id info, int nnodes, int ntri) {
    if (OMset_name_int_val(info, OMstr_to_name("nnodes"), nnodes) != 1) {
        KZmodule_error_set(kName, "nnodes");
        return -1;
    }
    if (OMset_name_int_val(info, OMstr_to_name("ntri"), ntri) != 1) {
        KZmodule_error_set(kName, "ntri");
        return -1;
    }
    return 1;
}

// Counts, coordinates, triangles and the extents of the nodes into the imported-surface base group.
int write_base(OMobj_id base, int nnodes, int ntri, const float* coord, const int* tris, float* extents) {
    // The counts are set before the arrays are fetched, because the copies below fill 3 × nnodes
    // floats and 3 × ntri ints. The callers return earlier when either count is below 1.
    if (KZvacs_set_surfbase_size(base, nnodes, ntri) != 1) {
        report("KZvacs_set_surfbase_size");
        return -1;
    }
    float* c = nullptr;
    // A null pointer counts as a failure even when the call reports success, since the copy would
    // write through it.
    if (KZvacs_setp_surfbase_coord(base, &c) != 1 || !c) {
        ARRfree(c);
        report("KZvacs_setp_surfbase_coord");
        return -1;
    }
    std::memcpy(c, coord, sizeof(float) * 3 * static_cast<size_t>(nnodes));
    ARRfree(c);
    int* t = nullptr;
    if (KZvacs_setp_surfbase_trilist(base, &t) != 1 || !t) {
        ARRfree(t);
        report("KZvacs_setp_surfbase_trilist");
        return -1;
    }
    std::memcpy(t, tris, sizeof(int) * 3 * static_cast<size_t>(ntri));
    ARRfree(t);
    // The mesh step passes null because it writes the box of the field itself.
    if (!extents) return 1;
    if (KZvacs_set_surfbase_extents(base, extents) != 1) {
        report("KZvacs_set_surfbase_extents");
        return -1;
    }
    return 1;
}

// Reference axis, centre and display point of a surface box by "icentre" (0-6; any other value places as 0).
struct Placement {
    // Start point in elements 0-2, end point in 3-5.
    float axis[6];
    float centre[3];
    // Position along the reference axis as a percentage: 0 at its start, 50 in the middle of the
    // box. The display point, a tenth of the side beyond the end, corresponds to 110.
    float cent_point;
    float disp[3];
};

// For a box with z from 0 to 100, icentre 0 gives an axis from z 0 to 100, centre at 50 and
// display point at 110. With icentre 2 the axis runs from 100 to 0, the centre is at 100 and the
// display point at -10. In both cases x and y stay in the middle of the box.
Placement place(const float* e, int icentre) {
    const double lo[3] = {e[0], e[1], e[2]}, hi[3] = {e[3], e[4], e[5]};
    double mid[3];
    for (int a = 0; a < 3; ++a) mid[a] = (lo[a] + hi[a]) / 2.0;
    if (icentre < 0 || icentre > 6) icentre = 0;
    // axis along a (2 z, 0 x, 1 y), running up (from lo to hi) or down
    const int along = icentre <= 2 ? 2 : (icentre <= 4 ? 0 : 1);
    // The values 1, 3 and 5 start at the low face of z, x and y, and 2, 4 and 6 at the high face.
    // The value 0 runs up z like 1 but has its centre in the middle.
    const bool down = icentre == 2 || icentre == 4 || icentre == 6;
    double start[3], end[3], centre[3], disp[3];
    // All points begin at the middle of the box; below, only the component along the chosen axis
    // is replaced.
    for (int a = 0; a < 3; ++a) start[a] = end[a] = centre[a] = disp[a] = mid[a];
    const double s = down ? hi[along] : lo[along], t = down ? lo[along] : hi[along];
    const double reach = 0.1 * (hi[along] - lo[along]);
    start[along] = s;
    end[along] = t;
    centre[along] = icentre == 0 ? mid[along] : s;
    // The display point lies outside the box, beyond the end of the axis, so its offset is
    // subtracted when the axis runs down.
    disp[along] = down ? t - reach : t + reach;
    Placement p;
    for (int a = 0; a < 3; ++a) {
        p.axis[a] = static_cast<float>(start[a]);
        p.axis[3 + a] = static_cast<float>(end[a]);
        p.centre[a] = static_cast<float>(centre[a]);
        p.disp[a] = static_cast<float>(disp[a]);
    }
    p.cent_point = icentre == 0 ? 50.0f : 0.0f;
    return p;
}

// Steps 6-8 of the STL read: reference axis, centre and display glyphs placed by icentre in the global axes.
int write_placement(OMobj_id offset, const float* extents, int icentre, float base, float size, Placement* out) {
    // Used both by a fresh read and by a change of icentre or size. It touches only the axis and
    // the glyphs; base size, point size and local axes remain as stored.
    const Placement p = place(extents, icentre);
    if (KZvacs_set_surfoff_axis(offset, 1, 0, p.axis) != 1) {
        report("KZvacs_set_surfoff_axis");
        return -1;
    }
    // 110 is the position value that belongs to p.disp as place computes it, so the two must
    // change together.
    if (KZfunc_import_glyphs(kName, offset, nullptr, p.cent_point, p.centre, 110.0f, p.disp, base, size) != 1)
        return -1;
    if (out) *out = p;
    return 1;
}

// Base size, point size and unit axes, then the placement and the untransformed frame of a surface read
// from an STL file or a mesh block.
int write_global_offset(OMobj_id offset, const float* extents, int icentre, float size, Placement* out) {
    const float b = KZfunc_import_largest_side(extents);
    const float point = static_cast<float>(b / 50.0);
    if (KZvacs_set_surfoff_localvec(offset, &b, &point, kUnitAxes, kUnitAxes + 3, kUnitAxes + 6) != 1) {
        report("KZvacs_set_surfoff_localvec");
        return -1;
    }
    // Kept in a local even when the caller wants no result, because the centre is also needed for
    // the original data below.
    Placement p;
    if (write_placement(offset, extents, icentre, b, size, &p) != 1) return -1;
    KZvacs_set_surfoff_original_data(offset, kUnitAxes, kUnitAxes + 3, kUnitAxes + 6, p.centre);
    if (out) *out = p;
    return 1;
}

}  // namespace

// Empties the surface, resets the offset, writes a transform with zero translation and scale 1,
// and sets the counts to 0. Each full read starts with it, so a file that cannot be read leaves no
// earlier surface behind.
int KZfunc_read_import_simple_clear(OMobj_id base, OMobj_id offset, OMobj_id xform, OMobj_id info) {
    if (KZvacs_set_surfbase_size(base, 0, 0) != 1) {
        report("KZvacs_set_surfbase_size");
        return -1;
    }
    KZvacs_set_surfoff_init(offset);
    const float trans[3] = {0, 0, 0}, scale = 1.0f;
    KmatF m;
    KZcalc_mat_init(m);
    if (KZvacs_set_matrix_value(xform, trans, m, &scale) != 1) {
        report("KZvacs_set_matrix_value");
        return -1;
    }
    return write_info(info, 0, 0);
}

int KZfunc_read_import_simple_stl(const char* name, int icentre, float size, OMobj_id base, OMobj_id offset,
                                  OMobj_id xform, OMobj_id info) {
    if (KZfunc_read_import_simple_clear(base, offset, xform, info) != 1) {
        report("KZfunc_read_import_simple_clear");
        return -1;
    }
    // An empty name is a valid request for no surface: the groups are already cleared, so this is
    // a success.
    if (!name || !*name) return 1;
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(name, ".stl", path) != 1) {
        report("KZfutil_get_filname");
        return -1;
    }
    // Owns the arrays of the reader and frees them on each return below; write_base copies them
    // into the group.
    KimportFile s;
    if (s.read_stl(kName, path) != 1) return -1;
    // A file without nodes or triangles is no error and leaves the cleared state.
    if (s.nnodes < 1 || s.ntri < 1) return 1;
    float extents[6];
    // The box covers all nodes of the file, including any that no triangle uses.
    KZfunc_import_extents(s.nnodes, s.coord, extents);
    if (write_base(base, s.nnodes, s.ntri, s.coord, s.tris, extents) != 1) return -1;
    if (write_global_offset(offset, extents, icentre, size, nullptr) != 1) return -1;
    return write_info(info, s.nnodes, s.ntri);
}

// Needs no file: the box stored by the read is enough to place axis and glyphs again. With no
// surface loaded it does nothing and succeeds.
int KZfunc_read_import_simple_stl_change(OMobj_id base, int icentre, float size, OMobj_id offset, OMobj_id info) {
    int nnodes = 0, ntri = 0;
    if (KZvacs_get_surfbase_size(base, &nnodes, &ntri) != 1) {
        report("KZvacs_get_surfbase_size");
        return -1;
    }
    if (nnodes < 1 || ntri < 1) return 1;
    float extents[6];
    if (KZvacs_get_surfbase_extents(base, extents) != 1) {
        report("KZvacs_get_surfbase_extents");
        return -1;
    }
    // Recomputing the largest side from the stored box gives the same base size that the read
    // used.
    if (write_placement(offset, extents, icentre, KZfunc_import_largest_side(extents), size, nullptr) != 1) return -1;
    return write_info(info, nnodes, ntri);
}

int KZfunc_read_import_simple_imp(const char* name, float size, OMobj_id base, OMobj_id offset, OMobj_id xform,
                                  OMobj_id info) {
    if (KZfunc_read_import_simple_clear(base, offset, xform, info) != 1) {
        report("KZfunc_read_import_simple_clear");
        return -1;
    }
    if (!name || !*name) return 1;
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(name, ".imp", path) != 1) {
        report("KZfutil_get_filname");
        return -1;
    }
    KimportFile s;
    if (s.read_imp(kName, path) != 1) return -1;
    if (s.nnodes < 1 || s.ntri < 1) return 1;
    float extents[6];
    KZfunc_import_extents(s.nnodes, s.coord, extents);
    if (write_base(base, s.nnodes, s.ntri, s.coord, s.tris, extents) != 1) return -1;
    // Axis, centre, display point and base size come from the file and not from the box, so there
    // is no icentre here.
    if (KZfunc_import_offset_from_file(kName, offset, s.axis, s.cent_point, s.cent_base, s.disp_point, s.disp_base,
                                       s.basesize, s.axes, size) != 1)
        return -1;
    // The original axes and centre are separate values in the file and may differ from the current
    // ones written above.
    KZvacs_set_surfoff_original_data(offset, s.axes_org, s.axes_org + 3, s.axes_org + 6, s.cent_org);
    return write_info(info, s.nnodes, s.ntri);
}

int KZfunc_read_import_simple_imp_change(OMobj_id base, float size, OMobj_id offset, OMobj_id info) {
    int nnodes = 0, ntri = 0;
    if (KZvacs_get_surfbase_size(base, &nnodes, &ntri) != 1) {
        report("KZvacs_get_surfbase_size");
        return -1;
    }
    if (nnodes < 1 || ntri < 1) return 1;
    // The -1 makes the resize use the stored base size, which came from the file and need not
    // equal the largest side of the box.
    if (KZfunc_import_glyphs_resize(kName, offset, -1.0f, size) != 1) return -1;
    return write_info(info, nnodes, ntri);
}

int KZfunc_read_import_simple_mesh(const char* tmpname, OMobj_id mblock, int slot, float size, OMobj_id base,
                                   OMobj_id offset, OMobj_id xform, OMobj_id info, char* written) {
    // Emptied first and filled only at the very end, so a caller sees a name only when the file
    // was written and all groups were set.
    written[0] = '\0';
    if (KZfunc_read_import_simple_clear(base, offset, xform, info) != 1) {
        report("KZfunc_read_import_simple_clear");
        return -1;
    }
    OMobj_id field = OMnull_obj;
    if (slot < 0 || slot > 6 || KZvacs_get_mblock_field(mblock, slot, &field) != 1) {
        report("KZvacs_get_mblock_field");
        return -1;
    }
    int nnodes = 0;
    if (FLDget_nnodes(field, &nnodes) != 1) {
        report("FLDget_nnodes");
        return -1;
    }
    if (nnodes < 1) return 1;
    std::vector<float> coord;
    {
        float* c = nullptr;
        int size_c = 0;
        // The length is checked because the copy below reads 3 × nnodes values. The copy is needed
        // since the coordinates are used twice, for the group and for the file, after the field's
        // array is released.
        if (FLDget_coord(field, &c, &size_c, OM_GET_ARRAY_RD) != 1 || !c || size_c < 3 * nnodes) {
            ARRfree(c);
            report("FLDget_coord");
            return -1;
        }
        // An allocation failure is caught here so that the field's array is released and the step
        // ends with -1 like its other errors.
        try {
            coord.assign(c, c + 3 * static_cast<size_t>(nnodes));
        } catch (...) {
            ARRfree(c);
            report("memory allocate error(in_coords)");
            return -1;
        }
        ARRfree(c);
    }
    int nsets = 0;
    if (FLDget_ncell_sets(field, &nsets) != 1) {
        report("FLDget_ncell_sets");
        return -1;
    }
    if (nsets < 1) return 1;
    OMobj_id cs = OMnull_obj;
    int per_cell = 0;
    // Only the first cell set is converted, and its cells must have exactly three nodes.
    if (FLDget_cell_set(field, 0, &cs) != 1 || FLDget_cell_set_nnodes(cs, &per_cell) != 1 || per_cell != 3) {
        report("FLDget_cell_set");
        return -1;
    }
    int ncells = 0;
    if (FLDget_ncells(cs, &ncells) != 1) {
        report("FLDget_ncells");
        return -1;
    }
    if (ncells < 1) return 1;
    std::vector<int> tris;
    {
        xp_long* conn = nullptr;
        xp_long len = 0;
        // The connectivity uses the wide integer type, so the required length is computed in that
        // type as well.
        if (FLDget_node_connect_w(cs, &conn, &len, OM_GET_ARRAY_RD) != 1 || !conn || len < 3 * xp_long{ncells}) {
            ARRfree(conn);
            report("FLDget_node_connect_w");
            return -1;
        }
        try {
            tris.resize(3 * static_cast<size_t>(ncells));
        } catch (...) {
            ARRfree(conn);
            report("memory allocate error(in_lists)");
            return -1;
        }
        // The loop runs to its end even after a bad index, so the array is released in one place.
        // An index too large for int may be altered by the cast, but the whole list is then
        // rejected before use.
        bool inside = true;
        for (size_t k = 0; k < tris.size(); ++k) {
            inside = inside && conn[k] >= 0 && conn[k] < nnodes;
            tris[k] = static_cast<int>(conn[k]);
        }
        ARRfree(conn);
        // a triangle that names a node the block does not hold cannot be converted
        if (!inside) {
            report("FLDget_node_connect_w");
            return -1;
        }
    }
    float lo[3], hi[3];
    if (FLDget_coord_extent(field, lo, hi) != 1) {
        report("FLDget_coord_extent");
        return -1;
    }
    float extents[6] = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    if (write_base(base, nnodes, ncells, coord.data(), tris.data(), nullptr) != 1) return -1;
    if (KZvacs_set_surfbase_extents(base, extents) != 1) {
        report("KZvacs_set_surfbase_extents");
        return -1;
    }
    Placement p;
    // The value 0 puts the centre in the middle of the box with the axis up z. The placement is
    // returned because the file below needs the same points.
    if (write_global_offset(offset, extents, 0, size, &p) != 1) return -1;

    char path[KZ_PATH_LEN];
    // The digit is fixed, so a tmpname of "work/roi" gives "work/roi0.stl" and each conversion
    // with the same tmpname uses the same file.
    const int len = std::snprintf(path, sizeof path, "%s%01d%s", tmpname ? tmpname : "", 0, ".stl");
    // snprintf returns the length the full name would need, so a value at or above the buffer size
    // means the name was cut off.
    if (len < 0 || len >= static_cast<int>(sizeof path)) {
        KZmodule_error_get(kName, "tmpname");
        return -1;
    }
    const float b = KZfunc_import_largest_side(extents);
    // The values 50 and 110 are those write_placement uses for icentre 0, so file and offset group
    // agree. The size has the scale applied already: a largest side of 120 and a size of 0.5 give
    // 60.
    const float cent_point = 50.0f, disp_point = 110.0f, dispsize = b * size;
    // The arguments follow the order of the reader in KimportFile::read_imp. Current and original
    // frame are the same here, so the unit axes and the centre are each passed twice.
    if (KZixport_write_imp_param(path, nnodes, ncells, coord.data(), tris.data(), p.axis, &cent_point, p.centre,
                                 &disp_point, p.disp, &dispsize, kUnitAxes, p.centre, kUnitAxes) != 1) {
        report("KZixport_write_imp_param");
        return -1;
    }
    if (write_info(info, nnodes, ncells) != 1) return -1;
    // The extra byte copies the terminator; written must have room for KZ_PATH_LEN bytes.
    std::memcpy(written, path, static_cast<size_t>(len) + 1);
    return 1;
}

namespace {

// A string parameter whole (a name too long for a path is refused where the path is made). false when it
// cannot be read.
bool get_str(OMobj_id obj, const char* name, std::string& out) {
    out.clear();
    char* p = nullptr;
    // With no buffer passed in, the call allocates the string, so it is freed here after the copy.
    const bool ok = OMget_name_str_val(obj, OMstr_to_name(name), &p, 0) == 1;
    if (ok && p) out = p;
    std::free(p);
    return ok;
}

}  // namespace

// Reads the parameters, then carries out at most one step per run: the mesh conversion first,
// otherwise what the mode asks for. Returns 1 on success or when there is nothing to do, and 0
// after a failure.
int KZread_import_simple_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    // 1. parameters and groups
    int mode = 0, clear = 0, reread = 0, icentre = 0, impmesh = 0, roigrp = 0;
    double size = 1.0;
    std::string stlname, impname;
    if (!KZmodule_get_int(kName, obj, "mode", mode)) return 0;
    // The results are not tested, so a name that cannot be read counts as empty. A failure to read
    // tmpname, in contrast, ends the mesh step.
    get_str(obj, "stlname", stlname);
    get_str(obj, "impname", impname);
    if (!KZmodule_get_int(kName, obj, "clear", clear) || !KZmodule_get_int(kName, obj, "reread", reread) ||
        !KZmodule_get_int(kName, obj, "icentre", icentre) || !KZmodule_get_int(kName, obj, "impmesh", impmesh) ||
        !KZmodule_get_int(kName, obj, "roigrp", roigrp) || !KZmodule_get_real(kName, obj, "size", size))
        return 0;
    auto member = [&](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    auto group = [&](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); };
    const OMobj_id base = group("surf_out"), offset = group("soff_out"), xform = group("mat_out");
    const OMobj_id info = group("out_info"), mblock = group("multiBase");
    // the mode and file name the mesh step hands back are no change of the user's at the next run
    const int seq = KZmodule_own_writes::seen(obj, seq_num);
    auto changed = [&](const char* name) { return OMchanged(member(name), seq) != 0; };
    const float fsize = static_cast<float>(size);
    // A named object and not a temporary, so it lives until the function returns and spans the
    // parameter writes of the mesh step.
    const KZmodule_own_writes own(obj);

    // 2-4. the step
    if (KZmodule_triggered(member("impmesh"), seq, impmesh)) {
        std::string tmpname;
        char written[KZ_PATH_LEN];
        if (!get_str(obj, "tmpname", tmpname)) {
            KZmodule_error_get(kName, "tmpname");
            return 0;
        }
        // roigrp counts from 1, so 1-7 become slots 0-6; a value of 0 becomes -1 and is refused by
        // the slot check.
        if (KZfunc_read_import_simple_mesh(tmpname.c_str(), mblock, roigrp - 1, fsize, base, offset, xform, info, written) !=
            1) {
            report("KZfunc_read_import_simple_mesh");
            return 0;
        }
        // Handing over mode 0 and the written file name makes the result an ordinary STL surface,
        // so later changes of icentre or size and a reread go through the mode 0 branch. For an
        // empty block the name becomes empty.
        if (!KZmodule_set_int(kName, obj, "menu", 3) || !KZmodule_set_int(kName, obj, "mode", 0)) return 0;
        if (OMset_name_str_val(obj, OMstr_to_name("stlname"), written) != 1) {
            KZmodule_error_set(kName, "stlname");
            return 0;
        }
        // Set last, so the mesh is asked to be cleared only after the conversion and all the
        // writes above succeeded.
        return KZmodule_set_int(kName, obj, "clear_mesh", 1) ? 1 : 0;
    }
    if (mode == 0) {
        // Tested before the read, so the clear trigger wins when a new name or a reread arrives in
        // the same run.
        if ((changed("stlname") && stlname.empty()) || KZmodule_triggered(member("clear"), seq, clear)) {
            if (KZfunc_read_import_simple_clear(base, offset, xform, info) == 1) return 1;
            report("KZfunc_read_import_simple_clear");
            return 0;
        }
        if ((changed("stlname") && !stlname.empty()) || KZmodule_triggered(member("reread"), seq, reread)) {
            if (KZfunc_read_import_simple_stl(stlname.c_str(), icentre, fsize, base, offset, xform, info) == 1) return 1;
            report("KZfunc_read_import_simple_stl");
            return 0;
        }
        // Reached only when no read took place; a read already applies the current icentre and
        // size.
        if (changed("icentre") || changed("size")) {
            if (KZfunc_read_import_simple_stl_change(base, icentre, fsize, offset, info) == 1) return 1;
            report("KZfunc_read_import_simple_stl_change");
            return 0;
        }
        return 1;
    }
    if (mode == 1) {
        if ((changed("impname") && impname.empty()) || KZmodule_triggered(member("clear"), seq, clear)) {
            if (KZfunc_read_import_simple_clear(base, offset, xform, info) == 1) return 1;
            report("KZfunc_read_import_simple_clear");
            return 0;
        }
        if ((changed("impname") && !impname.empty()) || KZmodule_triggered(member("reread"), seq, reread)) {
            if (KZfunc_read_import_simple_imp(impname.c_str(), fsize, base, offset, xform, info) == 1) return 1;
            report("KZfunc_read_import_simple_imp");
            return 0;
        }
        // icentre is not looked at in this mode, because the placement comes from the import part
        // file.
        if (changed("size")) {
            if (KZfunc_read_import_simple_imp_change(base, fsize, offset, info) == 1) return 1;
            report("KZfunc_read_import_simple_imp_change");
            return 0;
        }
    }
    // A mode other than 0 or 1 also ends here and leaves the surface as it is.
    return 1;
}
