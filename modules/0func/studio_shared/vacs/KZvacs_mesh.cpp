// Summary of a project's surface-mesh file and the hand-over of its mesh points to the mesh-block group.
#include "forms/KZforms_mesh.h"
#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"

using kz::vacs::Io;

namespace {

constexpr int kN = 7;
constexpr int kNpart = 20;

// Returns the state through ok() and not result(), because the same chain goes on into names_io,
// which closes it.
int arrays_io(Io& io, int* roi_grp, int* roi_nnodes, int* roi_nshell, int* imp_grp, int* imp_nnodes,
              int* imp_nshell) {
    io.a("roi_grp", roi_grp, kN).a("roi_nnodes", roi_nnodes, kN).a("roi_nshell", roi_nshell, kN);
    io.a("imp_grp", imp_grp, kN).a("imp_nnodes", imp_nnodes, kN).a("imp_nshell", imp_nshell, kN);
    return io.ok() ? K_SUCCESS : -1;
}

// Part counts beyond a row of the callers' part names are refused.
bool parts_fit(const int* imp_grp) {
    // A negative count passes, and the name loop then runs zero times for that import.
    for (int j = 0; j < kN; ++j)
        if (imp_grp[j] > kNpart) return false;
    return true;
}

// The stored name arrays are packed without gaps, while the caller's tables have a fixed row for
// each slot. If only ROI slots 0 and 2 are used, their names are elements 0 and 1. On a read, the
// rows of unused slots are left untouched.
int names_io(Io& io, const int* roi_grp, const int* imp_grp, char (*roiname)[21], char (*impname)[kNpart][21]) {
    int k = 0;
    for (int j = 0; j < kN; ++j)
        if (roi_grp[j] != 0) io.slot("roiname", k++, roiname[j]);
    k = 0;
    // k runs on across the imports: with part counts 2, 0 and 3, the first name of import 2 is
    // element 2 and its last is element 4.
    for (int j = 0; j < kN; ++j)
        for (int m = 0; m < imp_grp[j]; ++m) io.slot("impname", k++, impname[j][m]);
    return io.result();
}

}  // namespace

int KZvacs_get_mesh_param(OMobj_id obj, int* roi_grp, int* roi_nnodes, int* roi_nshell, char roiname[7][21],
                          int* imp_grp, int* imp_nnodes, int* imp_nshell, char impname[7][20][21]) {
    Io io(obj, false);
    KZ_TRY(arrays_io(io, roi_grp, roi_nnodes, roi_nshell, imp_grp, imp_nnodes, imp_nshell));
    // The counts come from the store, so they can be checked only after the read, but this must
    // happen before they index impname.
    if (!parts_fit(imp_grp)) return -1;
    return names_io(io, roi_grp, imp_grp, roiname, impname);
}

int KZvacs_set_mesh_param(OMobj_id obj, const int* roi_grp, const int* roi_nnodes, const int* roi_nshell,
                          const char roiname[7][21], const int* imp_grp, const int* imp_nnodes,
                          const int* imp_nshell, const char impname[7][20][21]) {
    // Checked before the chain starts, so a refused call changes nothing in the store.
    if (!parts_fit(imp_grp)) return -1;
    Io io(obj, true);
    KZ_TRY(arrays_io(io, const_cast<int*>(roi_grp), const_cast<int*>(roi_nnodes), const_cast<int*>(roi_nshell),
                     const_cast<int*>(imp_grp), const_cast<int*>(imp_nnodes), const_cast<int*>(imp_nshell)));
    int nroi = 0, nimp = 0;
    for (int j = 0; j < kN; ++j) {
        if (roi_grp[j] != 0) ++nroi;
        // Negative counts are left out so that they cannot cancel the parts of another import in
        // the sum.
        if (imp_grp[j] > 0) nimp += imp_grp[j];
    }
    if (nroi == 0 && nimp == 0) return K_SUCCESS;
    return names_io(io, roi_grp, imp_grp, const_cast<char(*)[21]>(roiname), const_cast<char(*)[kNpart][21]>(impname));
}

// Writes the point count first, then hands the coordinate buffer to the kit. With zero points it
// stops after the count and dat keeps its pointer.
int KZvacs_set_mesh_point(OMobj_id obj, PRJform_mesh* dat) {
    if (do_K_CHECK(OMset_name_int_val(obj, OMstr_to_name("npoints"), dat->npoints) != OM_STAT_SUCCESS,
                   "OMset_name_int_val(obj, OMstr_to_name(\"npoints\"), dat->npoints) != OM_STAT_SUCCESS", __FILE__,
                   __LINE__, "KZvacs_set_mesh_point"))
        return -1;
    if (dat->npoints == 0) return K_SUCCESS;
    // The tests stand before the kit call so that a negative count or a null buffer never reaches
    // it. The count is widened before it is multiplied by the three coordinates of a point.
    if (do_K_CHECK(dat->npoints < 0 || !dat->points ||
                       OMset_name_array(obj, OMstr_to_name("points"), OM_TYPE_FLOAT, static_cast<void*>(dat->points),
                                        static_cast<xp_long>(dat->npoints) * 3, OM_SET_ARRAY_FREE) != OM_STAT_SUCCESS,
                   "OMset_name_array(obj, OMstr_to_name(\"points\"), OM_TYPE_FLOAT, (void *)dat->points, "
                   "dat->npoints * 3, OM_SET_ARRAY_FREE) != OM_STAT_SUCCESS",
                   __FILE__, __LINE__, "KZvacs_set_mesh_point"))
        return -1;
    // OM_SET_ARRAY_FREE makes the kit the owner of the buffer, so the form must drop its pointer
    // or the memory could be freed twice.
    dat->points = nullptr;
    return K_SUCCESS;
}
