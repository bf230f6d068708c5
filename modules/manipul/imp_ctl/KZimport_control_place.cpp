// Placement of the current imported surface as a part: by the user's transform about the surface's centre,
// or fitted onto a target centre and axes; and the reading back of an import group's field.
#include <cstring>
#include <new>

#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "KZimport_control.h"
#include "arr.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace {

// Builds a part from the current surface by sending its nodes, axis and reference points through
// one common transform, so that they keep their positions relative to each other. Both placements
// first reset their results, then read the surface's data into a Current, and stop with success if
// the surface is empty. They differ in the pivot and in where the rotation and shift come from:
// the user's transform about the base centre, or a computed one that brings the original centre
// and axes onto a target. Reading a group's field back is independent of this and yields the same
// surface type.
void report(const char* text) { KZimport_control_report(text); }

// What the placements read of the current surface.
struct Current {
    float trans[3], matrix[16], scale;
    int nnodes, ntri;
    // The axes are three row vectors stored one after the other, at offsets 0, 3 and 6.
    float basesize, pointsize, axes[9];
    int axis_on, axis_num;
    float axis[6];
    int cn, cl, dn, dl;
    float cent_point, cent_base[3], disp_point, disp_base[3];
    // The centre and axes of the surface's original data: the fit starts from these, and both
    // placements copy them unchanged into the part's record.
    float axes_org[9], cent_org[3];
};

// Reads the transform and the counts; *empty when either count is below 1. 1 or -1 after a report.
int read_current(OMobj_id base, OMobj_id offset, OMobj_id xform, Current* c, bool* empty) {
    if (KZvacs_get_matrix_value(xform, c->trans, c->matrix, &c->scale) != 1) {
        report("KZvacs_get_matrix_value");
        return -1;
    }
    if (KZvacs_get_surfbase_size(base, &c->nnodes, &c->ntri) != 1) {
        report("KZvacs_get_surfbase_size");
        return -1;
    }
    *empty = c->nnodes < 1 || c->ntri < 1;
    // Everything after the counts is left unset in this case, so a caller must test empty before
    // using any other member of c.
    if (*empty) return 1;
    if (KZvacs_get_surfoff_localvec(offset, &c->basesize, &c->pointsize, c->axes, c->axes + 3, c->axes + 6) != 1) {
        report("KZvacs_get_surfoff_localvec");
        return -1;
    }
    if (KZvacs_get_surfoff_axis(offset, &c->axis_on, &c->axis_num, c->axis) != 1) {
        report("KZvacs_get_surfoff_axis");
        return -1;
    }
    if (KZvacs_get_surfoff_cent_size(offset, &c->cn, &c->cl, &c->cent_point, c->cent_base) != 1) {
        report("KZvacs_get_surfoff_cent_size");
        return -1;
    }
    if (KZvacs_get_surfoff_disp_size(offset, &c->dn, &c->dl, &c->disp_point, c->disp_base) != 1) {
        report("KZvacs_get_surfoff_disp_size");
        return -1;
    }
    if (KZvacs_get_surfoff_original_data(offset, c->axes_org, c->axes_org + 3, c->axes_org + 6, c->cent_org) != 1) {
        report("KZvacs_get_surfoff_original_data");
        return -1;
    }
    return 1;
}

// The surface's nodes moved by (p - centre) M s + centre + t, and its triangles. 1 or -1 after a report.
int moved_surface(OMobj_id base, const Current& c, const KmatF m, const float* t, const float* centre,
                  KimpSurface* out) {
    try {
        // The cast makes the product size_t, so 3 * nnodes cannot overflow an int.
        out->coord.assign(3 * static_cast<size_t>(c.nnodes), 0.0f);
        out->tris.assign(3 * static_cast<size_t>(c.ntri), 0);
    } catch (const std::bad_alloc&) {
        out->coord.clear();
        out->tris.clear();
        report("memory allocation failure!");
        return -1;
    }
    float* coord = nullptr;
    if (KZvacs_getp_surfbase_coord(base, &coord) != 1 || !coord) {
        KZvacs_free_array(coord);
        report("KZvacs_getp_surfbase_coord");
        return -1;
    }
    // centre is the pivot: a node lying on it ends at centre + t whatever the rotation and scale.
    // With centre (1, 2, 3) and t (9, 0, -3) it lands on (10, 2, 0).
    KZcalc_rot_rotranscale_node(c.nnodes, coord, m, t, &c.scale, centre, out->coord.data());
    KZvacs_free_array(coord);
    int* tris = nullptr;
    if (KZvacs_getp_surfbase_trilist(base, &tris) != 1 || !tris) {
        KZvacs_free_array(tris);
        report("KZvacs_getp_surfbase_trilist");
        return -1;
    }
    // The nodes keep their order when moved, so the triangles' node indexes are valid without
    // change.
    std::memcpy(out->tris.data(), tris, sizeof(int) * out->tris.size());
    KZvacs_free_array(tris);
    // The counts are set last. After a failure they still hold the 0 from the caller's reset, even
    // if the coordinates were already filled.
    out->nnodes = c.nnodes;
    out->ntri = c.ntri;
    return 1;
}

void move_points(const Current& c, const KmatF m, const float* t, const float* centre, int n, const float* in,
                 float* out) {
    // Must stay the same call as for the nodes, scale included; otherwise the axis, centre and
    // display point would drift away from the surface.
    KZcalc_rot_rotranscale_node(n, in, m, t, &c.scale, centre, out);
}

void reset(KimpSurface* out, KimpPart* part) {
    *out = KimpSurface();
    KZimport_part_default(part);
}

}  // namespace

void KZimport_part_default(KimpPart* p) {
    // The default axis has a length of about 1.73, not 0, so a position in percent of its length
    // can still be computed.
    static const float axis[6] = {0, 0, 0, 1, 1, 1}, unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    p->nnodes = p->ntri = 0;
    std::memcpy(p->baseaxis, axis, sizeof axis);
    std::memset(p->centre, 0, sizeof p->centre);
    std::memset(p->disppos, 0, sizeof p->disppos);
    p->dispsiz = 1.0f;
    std::memcpy(p->localvec, unit, sizeof unit);
    std::memset(p->centre_org, 0, sizeof p->centre_org);
    std::memcpy(p->localvec_org, unit, sizeof unit);
}

int KZfunc_import_control_getin(OMobj_id field, KimpSurface* out) {
    *out = KimpSurface();
    int nnodes = 0, nspace = 0, nsets = 0, ncells = 0, ndim = 0, per_cell = 0;
    if (FLDget_nnodes(field, &nnodes) != 1) return report("FLDget_nnodes"), -1;
    if (nnodes <= 0) return report("nnodes is not > 0."), -1;
    if (FLDget_nspace(field, &nspace) != 1) return report("FLDget_nspace"), -1;
    if (nspace != 3) return report("nspace is not 3."), -1;
    if (FLDget_ncell_sets(field, &nsets) != 1) return report("FLDget_ncell_sets"), -1;
    // Exactly one cell set is accepted, since the result has room for a single triangle list.
    if (nsets != 1) return report("ncell_sets is not 1."), -1;
    float* coord = nullptr;
    int csize = 0;
    // csize counts floats, not nodes: 100 nodes need at least 300.
    if (FLDget_coord(field, &coord, &csize, OM_GET_ARRAY_RD) != 1 || !coord || csize < 3 * nnodes) {
        ARRfree(coord);
        return report("FLDget_coord"), -1;
    }
    // Frees the coordinates only. Once conn has been fetched, it has to be freed separately before
    // calling this.
    auto fail = [&](const char* text) {
        ARRfree(coord);
        report(text);
        return -1;
    };
    OMobj_id cs = OMnull_obj;
    if (FLDget_cell_set(field, 0, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells(cs, &ncells) != 1) return fail("FLDget_ncells");
    if (ncells <= 0) return fail("ncells is not > 0.");
    if (FLDget_cell_ndim(cs, &ndim) != 1) return fail("FLDget_cell_ndim");
    // The cells must be flat and have three nodes each, because the connect list is read below as
    // index triples.
    if (FLDget_cell_set_nnodes(cs, &per_cell) != 1 || ndim != 2 || per_cell != 3)
        return fail("FLDget_cell_set_nnodes");
    int* conn = nullptr;
    int len = 0;
    if (FLDget_node_connect(cs, &conn, &len, OM_GET_ARRAY_RD) != 1 || !conn || len < 3 * ncells) {
        ARRfree(conn);
        return fail("FLDget_node_connect");
    }
    try {
        // The data is copied, so the result stays usable after both field arrays are freed.
        out->coord.assign(coord, coord + 3 * static_cast<size_t>(nnodes));
        out->tris.assign(conn, conn + 3 * static_cast<size_t>(ncells));
    } catch (const std::bad_alloc&) {
        ARRfree(conn);
        *out = KimpSurface();
        return fail("memory allocation failure!");
    }
    ARRfree(conn);
    ARRfree(coord);
    out->nnodes = nnodes;
    out->ntri = ncells;
    return 1;
}

int KZfunc_import_control_surfrotin(OMobj_id base, OMobj_id offset, OMobj_id xform, KimpSurface* out,
                                    KimpPart* part) {
    reset(out, part);
    Current c;
    bool empty = true;
    if (read_current(base, offset, xform, &c, &empty) != 1) return -1;
    // Success with 0 nodes and the default entry; callers tell it from a real placement by the
    // counts.
    if (empty) return 1;
    if (moved_surface(base, c, c.matrix, c.trans, c.cent_base, out) != 1) return -1;
    move_points(c, c.matrix, c.trans, c.cent_base, 2, c.axis, part->baseaxis);
    move_points(c, c.matrix, c.trans, c.cent_base, 1, c.disp_base, part->disppos);
    // Short form of the common transform: the centre is the pivot itself, so rotation and scale
    // leave it in place and only the shift remains.
    for (int a = 0; a < 3; ++a) part->centre[a] = c.cent_base[a] + c.trans[a];
    std::memcpy(part->localvec, c.axes, sizeof c.axes);
    const float origin[3] = {0, 0, 0};
    // The axes are directions, so they are turned about the origin, in place, as three vectors.
    // Sending them through move_points would add the shift and the scale to them.
    KZcalc_rot_rotchangef(c.matrix, origin, 3, part->localvec);
    // The display size grows with the surface: a base size of 10 at scale 1.5 gives 15.
    part->dispsiz = c.basesize * c.scale;
    std::memcpy(part->centre_org, c.cent_org, sizeof c.cent_org);
    std::memcpy(part->localvec_org, c.axes_org, sizeof c.axes_org);
    part->nnodes = out->nnodes;
    part->ntri = out->ntri;
    return 1;
}

int KZfunc_import_control_surffitin(OMobj_id base, OMobj_id offset, OMobj_id xform, const float* centre,
                                    const float* axes, KimpSurface* out, KimpPart* part) {
    reset(out, part);
    Current c;
    bool empty = true;
    if (read_current(base, offset, xform, &c, &empty) != 1) return -1;
    if (empty) return 1;
    float t[3];
    // The pivot of the fit is cent_org, which ends at cent_org + t, that is exactly on the target
    // centre.
    for (int a = 0; a < 3; ++a) t[a] = centre[a] - c.cent_org[a];
    double from[9], to[9];
    for (int i = 0; i < 9; ++i) from[i] = c.axes_org[i], to[i] = axes[i];
    KmatD md;
    // Gives the rotation between the original axes and the target axes; it is computed in double
    // and narrowed to float below.
    KZcalc_mat_2coordsystemd(from, to, md);
    KmatF m;
    KZcalc_mat_init(m);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[4 * r + k] = static_cast<float>(md[4 * r + k]);
    if (moved_surface(base, c, m, t, c.cent_org, out) != 1) return -1;
    move_points(c, m, t, c.cent_org, 2, c.axis, part->baseaxis);
    // The base centre is moved like any other point here. It lands on the target centre only if it
    // coincides with cent_org, unlike the pivot itself.
    move_points(c, m, t, c.cent_org, 1, c.cent_base, part->centre);
    move_points(c, m, t, c.cent_org, 1, c.disp_base, part->disppos);
    // The part takes the target axes as given, without the rounding that turning the original ones
    // would bring.
    std::memcpy(part->localvec, axes, sizeof part->localvec);
    part->dispsiz = c.basesize;
    std::memcpy(part->centre_org, c.cent_org, sizeof c.cent_org);
    std::memcpy(part->localvec_org, c.axes_org, sizeof c.axes_org);
    part->nnodes = out->nnodes;
    part->ntri = out->ntri;
    return 1;
}
