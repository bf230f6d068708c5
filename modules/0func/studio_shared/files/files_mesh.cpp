// Surface-mesh file into the mesh-block group (one triangle mesh per slot, the import parts' tables, names,
// totals and mesh points) and the bone-axis group; its counts and names into the surface-mesh group.
#include <cstring>

#include "KZfiles.h"
#include "forms/KZforms_mesh.h"
#include "misc/KZmisc.h"
#include "files_internal.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::files {

namespace {

// Owns the arrays a form read allocates and frees them on every return path. The record starts
// zeroed, so a return before any read frees null pointers.
struct MeshRecord {
    PRJform_mesh rec{};
    ~MeshRecord() { KZforms_free_mesh(&rec); }
};

// Every triangle corner of a slot in use names one of its nodes.
bool corners_ok(const PRJform_mesh& m) {
    for (int s = 0; s < KZ_MESH_NPART; ++s) {
        if (!m.partflag[s]) continue;
        if (!m.coords[s] || !m.shlist[s]) return false;
        // The 3ll makes the product 64-bit: 800,000,000 triangles give 2,400,000,000 corners, more
        // than an int32 holds. Corners count from 0, so a slot of 4 nodes accepts 0 to 3.
        for (int64_t k = 0; k < 3ll * m.nshell[s]; ++k)
            if (m.shlist[s][k] < 0 || m.shlist[s][k] >= m.nnodes[s]) return false;
    }
    return true;
}

// The field is emptied before it is filled because field_add_cells adds a cell set to those
// already there. A failing step ends the chain and leaves the field partly filled.
bool fill_slot(OMobj_id mblock, const PRJform_mesh& m, int s) {
    OMobj_id field = OMnull_obj;
    return KZvacs_set_mblock_field(mblock, s, &field) == 1 && field_reset(field) &&
           field_set_coords(field, m.coords[s], m.nnodes[s]) &&
           field_add_cells(field, "Tri", "Shell", m.shlist[s], m.nshell[s], 3);
}

bool set_axes(OMobj_id baxis, const PRJform_mesh& m) {
    if (KZvacs_set_baxis_calc(baxis, m.axis_calc) != 1) return false;
    for (int a = 0; a < KZ_NAXIS; ++a) {
        const KaxisPart& p = m.axis[a];
        if (KZvacs_set_baxis_parts(baxis, a, p.axistype, p.point, p.vector, p.alpha, p.beta) != 1) return false;
    }
    return true;
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

// Returns 1, or -1 on the first failure; the slots and summary entries written up to then stay as
// they are.
int KZfiles_read_mesh(const char* path, OMobj_id mblock, OMobj_id baxis, KmeshSummary summary) {
    if (!summary) return -1;
    std::memset(summary, 0, sizeof(KmeshSummary));
    // Both groups are initialised before the path is tested, so this happens even when the file
    // cannot be read.
    if (KZvacs_set_mblock_initialize(mblock, 1, 1) != 1 || KZvacs_set_baxis_init(baxis) != 1) return -1;
    MeshRecord h;
    PRJform_mesh& m = h.rec;
    if (!path || KZforms_read_mesh(path, &m) != 1 || !corners_ok(m)) return -1;
    for (int s = 0; s < KZ_MESH_NPART; ++s) {
        if (!m.partflag[s]) continue;
        if (!fill_slot(mblock, m, s)) return -1;
        // ROI slots come first and import slots follow, while the import tables count from 0,
        // hence the shift by KZ_MESH_NROI.
        if (s >= KZ_MESH_NROI) {
            const int k = s - KZ_MESH_NROI;
            if (KZvacs_set_mblock_impparts(mblock, k, m.ngroup[k], m.nodearr[k], m.shellarr[k], m.baseaxis[k],
                                           m.centre[k], m.disppos[k], m.dispsiz[k], m.localvec[k], m.centre_org[k],
                                           m.localvec_org[k]) != 1)
                return -1;
        }
        // Three runs of 14 entries follow the two totals: in use, nodes, triangles. Slot 3 with
        // 500 nodes and 900 triangles sets entries 5, 19 and 33 to 1, 500 and 900.
        summary[2 + s] = 1;
        summary[16 + s] = m.nnodes[s];
        summary[30 + s] = m.nshell[s];
        summary[0] += m.nnodes[s];
        summary[1] += m.nshell[s];
    }
    if (!set_axes(baxis, m)) return -1;
    if (do_K_CHECK(KZvacs_set_mesh_point(mblock, &m) != K_SUCCESS, "KZvacs_set_mesh_point(out, &meshdat) != K_SUCCESS",
                   __FILE__, __LINE__, "KZfiles_read_mesh"))
        return -1;
    int total = 0;
    // Any nonzero flag counts as one part, whatever its value.
    for (int s = 0; s < KZ_MESH_NPART; ++s) total += m.partflag[s] ? 1 : 0;
    if (KZvacs_set_mblock_group(mblock, m.partflag, m.partflag + KZ_MESH_NROI, m.mstype, m.capa_org, m.capa_org) != 1 ||
        KZvacs_set_mblock_info(mblock, total, summary[0], summary[1]) != 1 ||
        KZvacs_set_mblock_name(mblock, m.roi_name, m.group_name) != 1)
        return -1;
    return 1;
}

int KZfiles_read_mesh_param(const char* path, OMobj_id meshform) {
    MeshRecord h;
    PRJform_mesh& m = h.rec;
    // Stores the still zeroed record first, so a failed read leaves zero counts instead of those
    // of an earlier file.
    if (KZvacs_set_mesh_param(meshform, m.partflag, m.nnodes, m.nshell, m.roi_name, m.partflag + KZ_MESH_NROI,
                              m.nnodes + KZ_MESH_NROI, m.nshell + KZ_MESH_NROI, m.group_name) != 1)
        return -1;
    if (!path || KZforms_read_mesh_head(path, &m) != 1) return -1;
    return KZvacs_set_mesh_param(meshform, m.partflag, m.nnodes, m.nshell, m.roi_name, m.partflag + KZ_MESH_NROI,
                                 m.nnodes + KZ_MESH_NROI, m.nshell + KZ_MESH_NROI, m.group_name) == 1
               ? 1
               : -1;
}

int KZfiles_read_mesh_baxis(const char* path, OMobj_id baxis) {
    const int32_t zero[KZ_NAXIS] = {};
    // Only the calc flags are cleared up front; after a failed read the axis parts keep their
    // former values.
    if (KZvacs_set_baxis_calc(baxis, zero) != 1) return -1;
    MeshRecord h;
    if (!path || KZforms_read_mesh_head(path, &h.rec) != 1) return -1;
    return set_axes(baxis, h.rec) ? 1 : -1;
}
