// The module "read_stl": reads an STL file, or the triangles of an import part file, into a field for
// display, optionally moved so that the centre of its bounding box lies at the origin.
#include <cstdlib>
#include <cstring>
#include <string>

#include "futil/KZfutil.h"
#include "arr.h"
#include "fld.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"

int KZread_stl_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_read_stl(const char* name, int centering, OMobj_id field, OMobj_id info);

namespace {

const char* const kName = "read_stl";

void report(const char* text) { KZmodule_error(kName, text); }

// Moves the field's nodes by minus the centre of their box. 1 or -1 after a report.
int centre_field(OMobj_id field) {
    int nnodes = 0, nspace = 0;
    if (FLDget_nnodes(field, &nnodes) != 1) {
        report("FLDget_nnodes");
        return -1;
    }
    if (nnodes < 1) {
        report("nnodes is < 1.");
        return -1;
    }
    if (FLDget_nspace(field, &nspace) != 1) {
        report("FLDget_nspace");
        return -1;
    }
    if (nspace != 3) {
        report("nspace is not 3.");
        return -1;
    }
    float* coord = nullptr;
    int size = 0;
    if (FLDget_coord(field, &coord, &size, OM_GET_ARRAY_RW) != 1 || !coord || size < 3 * nnodes) {
        ARRfree(coord);
        report("FLDget_coord");
        return -1;
    }
    float lo[3], hi[3];
    if (FLDget_coord_extent(field, lo, hi) != 1) {
        ARRfree(coord);
        report("FLDget_coord_extent");
        return -1;
    }
    float centre[3];
    for (int a = 0; a < 3; ++a) centre[a] = (lo[a] + hi[a]) / 2.0f;
    for (int i = 0; i < nnodes; ++i)
        for (int a = 0; a < 3; ++a) coord[3 * i + a] -= centre[a];
    ARRfree(coord);
    if (FLDreset_coord_extent(field) != 1) {
        report("FLDreset_coord_extent");
        return -1;
    }
    return 1;
}

}  // namespace

int KZfunc_read_stl(const char* name, int centering, OMobj_id field, OMobj_id info) {
    // 1. an empty field and zero counts
    FLDset_nnodes(field, 0);
    FLDset_nspace(field, 3);
    FLDset_ncell_sets(field, 0);
    OMset_name_int_val(info, OMstr_to_name("nnodes"), 0);
    OMset_name_int_val(info, OMstr_to_name("ncells"), 0);

    // 2. the path: ".imp" only for a name that ends exactly so
    if (!name || !*name) return 1;
    const size_t len = std::strlen(name);
    const char* ext = len > 4 && std::strcmp(name + len - 4, ".imp") == 0 ? ".imp" : ".stl";
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(name, ext, path) != 1) {
        report("KZfutil_get_filname");
        return -1;
    }

    // 3-4. the surface and its counts
    if (KZixport_read_stls(path, nullptr, field) != 1) {
        report("KZixport_read_stls");
        return -1;
    }
    int nnodes = 0, ncells = 0;
    if (FLDget_nnodes(field, &nnodes) != 1) {
        report("FLDget_nnodes");
        return -1;
    }
    OMobj_id cs = OMnull_obj;
    if (FLDget_cell_set(field, 0, &cs) != 1) {
        report("FLDget_cell_set");
        return -1;
    }
    if (FLDget_ncells(cs, &ncells) != 1) {
        report("FLDget_ncells");
        return -1;
    }

    // 5. centring
    if (centering && centre_field(field) != 1) return -1;

    // 6. the counts
    if (OMset_name_int_val(info, OMstr_to_name("nnodes"), nnodes) != 1) {
        KZmodule_error_set(kName, "nnodes");
        return -1;
    }
    if (OMset_name_int_val(info, OMstr_to_name("ncells"), ncells) != 1) {
        KZmodule_error_set(kName, "ncells");
        return -1;
    }
    return 1;
}

int KZread_stl_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    char* text = nullptr;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &text, 0) != 1) {
        std::free(text);
        KZmodule_error_get(kName, "filename");
        return 0;
    }
    const std::string filename = text ? text : "";
    std::free(text);
    int centering = 0;
    if (!KZmodule_get_int(kName, obj, "centering", centering)) return 0;
    const OMobj_id field = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    const OMobj_id info = OMfind_subobj(obj, OMstr_to_name("info"), OM_OBJ_RW);
    if (KZfunc_read_stl(filename.c_str(), centering, field, info) != 1) {
        report("KZfunc_read_stl");
        return 0;
    }
    return 1;
}
