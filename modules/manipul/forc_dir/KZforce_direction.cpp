// The module "force_direction": the direction editor of one load case: direction and frame by XYZ components,
// bone angles, frame turns, the bone axis, two picked nodes or the surface normal; rotation values, free
// components, and the accept and cancel of the case.
#include <cmath>
#include <cstring>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "manipul/forc_dir/KZforce_direction.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Edits the direction, frame, rotation and free components of one load case in response to changed
// module fields. KZforce_direction_update reads the fields, picks a single row for the first
// trigger that matches, and calls the function for that row. Those functions load the case, change
// it, store it and mostly reset its status to 0, so an edited case has to be accepted again.
// Results then go back to the fields, and the stock object keeps the last bone angles for
// comparison. Node numbers count from 1, with 0 meaning not picked.
int KZforce_direction_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_force_direction_init(OMobj_id force, OMobj_id baxis, int select, int index, double* xyz, double* ab,
                                double* rot, int* mode, int* disp_free, OMobj_id stock);
int KZfunc_force_direction_accept(int select, OMobj_id force);
int KZfunc_force_direction_normalize(OMobj_id in, int select, OMobj_id force);
int KZfunc_force_direction_getin(OMobj_id in, int* nnodes, int* ntri, float** coords, xp_long** conn);
int KZfunc_force_direction_change_force(OMobj_id baxis, int select, int index, double* xyz, double* ab,
                                        OMobj_id force, int* disp_free, int* mode);
int KZfunc_force_direction_cancelXYZ(int select, OMobj_id force);
int KZfunc_force_direction_change_bone(OMobj_id baxis, int select, int index, const double* ab, double* xyz,
                                       OMobj_id force, OMobj_id stock);
int KZfunc_force_direction_change_alpha(OMobj_id baxis, int select, int index, const double* turn, double* xyz,
                                        double* ab, OMobj_id force);
int KZfunc_force_direction_change_baxis(OMobj_id baxis, int select, int index, int reverse, double* xyz, double* ab,
                                        OMobj_id force);
int KZfunc_force_direction_change_rotate(int select, const double* rot, OMobj_id force);
int KZfunc_force_direction_onepick(OMobj_id roi_in, int select, OMobj_id start, OMobj_id end, OMobj_id force);
int KZfunc_force_direction_change_nodenum(OMobj_id in, OMobj_id force, OMobj_id start, OMobj_id end,
                                          const int* nodenum);
int KZfunc_force_direction_setnode(OMobj_id baxis, OMobj_id start, OMobj_id end, int select, double* xyz, int index,
                                   double* ab, OMobj_id force);
int KZfunc_force_direction_clearnode(int select, OMobj_id force);
int KZfunc_force_direction_get_stock(OMobj_id stock, double* ab, int* sub_active);
int KZfunc_force_direction_set_stock(OMobj_id stock, const double* ab, int sub_active);

namespace {

constexpr const char* kName = "force_direction";

void report(const char* text) { KZmodule_error(kName, text); }
// Returns -1 so that a caller can report and leave in one statement.
int fail(const char* text) {
    report(text);
    return -1;
}
OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD); }
bool get_case(OMobj_id force, int i, KforceCase& c) { return KZforce_case_get(kName, force, i, c); }
bool set_case(OMobj_id force, int i, const KforceCase& c) { return KZforce_case_set(kName, force, i, c); }
bool status(OMobj_id force, int i, int code) { return KZforce_case_status(kName, force, i, code); }
int angles(OMobj_id baxis, int index, const double* d, double* ab) {
    return KZforce_baxis_2alpha(kName, baxis, index, d, ab);
}

// Stores direction d with its frame and the two-node flag into the case.
bool store_direction(OMobj_id force, int select, KforceCase& c, const double* d, int two_nodes) {
    // The frame is rebuilt from d, which drops any spin about the direction that earlier turns had
    // given it. Slot 2 of flags is overwritten for every type, also for type 2, where the flags
    // hold the free components; callers that want to keep it must pass it in.
    std::copy(d, d + 3, c.units);
    KZforce_frame(d, c.matrix);
    c.flags[2] = two_nodes;
    return set_case(force, select, c);
}

bool read_floats3(OMobj_id arr, float* out) {
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long n = 0;
    // An array shorter than three values counts as a failure, and p is released on that path too.
    // Longer arrays are accepted and only their first three values used.
    if (OMget_array_sz_n(arr, &type, &p, &n, OM_GET_ARRAY_RD) != 1 || !p || n < 3) {
        if (p) ARRfree(p);
        return false;
    }
    std::memcpy(out, p, 3 * sizeof(float));
    ARRfree(p);
    return true;
}
bool write_floats3(OMobj_id arr, const float* v) {
    // OM_SET_ARRAY_COPY makes the object take its own copy, so a local buffer is enough here.
    float c[3] = {v[0], v[1], v[2]};
    return OMset_array(arr, OM_TYPE_FLOAT, c, 3, OM_SET_ARRAY_COPY) == 1;
}

}  // namespace

// Stops at the first value that cannot be read, so after -1 the outputs may be only partly filled.
int KZfunc_force_direction_get_stock(OMobj_id stock, double* ab, int* sub_active) {
    return KZmodule_get_real(kName, stock, "a_val", ab[0]) && KZmodule_get_real(kName, stock, "b_val", ab[1]) &&
                   KZmodule_get_int(kName, stock, "sub_active", *sub_active)
               ? 1
               : -1;
}

int KZfunc_force_direction_set_stock(OMobj_id stock, const double* ab, int sub_active) {
    return KZmodule_set_real(kName, stock, "a_val", ab[0]) && KZmodule_set_real(kName, stock, "b_val", ab[1]) &&
                   KZmodule_set_int(kName, stock, "sub_active", sub_active)
               ? 1
               : -1;
}

// Loads the case into the editor's values. *mode becomes 3 for a type 0 case set by two nodes, 0
// for a type 2 case with a free component, and -1 otherwise. disp_free is changed for type 2 only;
// other types leave the caller's values in place.
int KZfunc_force_direction_init(OMobj_id force, OMobj_id baxis, int select, int index, double* xyz, double* ab,
                                double* rot, int* mode, int* disp_free, OMobj_id stock) {
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    std::copy(c.units, c.units + 3, xyz);
    std::copy(c.rotate, c.rotate + 3, rot);
    if (angles(baxis, index, c.units, ab) != 1) return -1;
    // The stock receives the same angles that go to the fields, so
    // KZfunc_force_direction_change_bone sees no difference until the angles are really edited.
    // sub_active is 1 when the case has nodes and is not of type 1.
    if (KZfunc_force_direction_set_stock(stock, ab, c.nnodes > 0 && c.type != 1 ? 1 : 0) != 1) return -1;
    *mode = -1;
    if (c.type == 0) {
        if (c.flags[2] != 0) *mode = 3;
    } else if (c.type == 2) {
        std::copy(c.flags, c.flags + 3, disp_free);
        if (c.flags[0] || c.flags[1] || c.flags[2]) *mode = 0;
    }
    // Only type 1 uses rotation values, so the other types show zeros whatever the case holds.
    if (c.type != 1) rot[0] = rot[1] = rot[2] = 0;
    return 1;
}

// Takes the XYZ components typed by the user. Returns 0, with the case unchanged, when they have
// no length; -1 is left for real failures.
int KZfunc_force_direction_change_force(OMobj_id baxis, int select, int index, double* xyz, double* ab,
                                        OMobj_id force, int* disp_free, int* mode) {
    *mode = -1;
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    // A free component takes no part in the direction. With xyz = (1, 1, 1) and disp_free = (0, 0,
    // 1) the vector becomes (1, 1, 0), normalized to about (0.707, 0.707, 0). Freeing all three
    // leaves no length, and the normalizing below fails.
    if (c.type == 2)
        for (int k = 0; k < 3; ++k)
            if (disp_free[k] != 0) xyz[k] = 0;
    double u[3];
    if (KZcalc_measure_vector_normd(xyz, u) != 1) {
        // Puts the stored flags back into disp_free, since the update function writes that array
        // to its field even after this refusal.
        std::copy(c.flags, c.flags + 3, disp_free);
        report(KZlang_text("Inappropriate XYZ direction.", "XYZ方向指定が不適切です。"));
        return 0;
    }
    // store_direction overwrites flags[2], so its value is settled here by type: type 0 loses the
    // two-node mark because the direction was typed, type 2 passes its z free flag through, and
    // the others keep what they had.
    int two_nodes = c.flags[2];
    if (c.type == 0) {
        two_nodes = 0;
    } else if (c.type == 2) {
        std::copy(disp_free, disp_free + 3, c.flags);
        two_nodes = c.flags[2];
        if (disp_free[0] || disp_free[1] || disp_free[2]) *mode = 0;
    }
    if (!store_direction(force, select, c, u, two_nodes)) return -1;
    std::copy(u, u + 3, xyz);
    if (angles(baxis, index, u, ab) != 1) return -1;
    return status(force, select, 0) ? 1 : -1;
}

// Makes all components fixed again. The direction and frame stay as stored; for type 0 this also
// removes the two-node mark in flags[2].
int KZfunc_force_direction_cancelXYZ(int select, OMobj_id force) {
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    c.flags[0] = c.flags[1] = c.flags[2] = 0;
    return set_case(force, select, c) && status(force, select, 0) ? 1 : -1;
}

// Sets the direction from the bone angles a and b. An undefined group is not an error: it returns
// 1 and changes nothing.
int KZfunc_force_direction_change_bone(OMobj_id baxis, int select, int index, const double* ab, double* xyz,
                                       OMobj_id force, OMobj_id stock) {
    const int def = KZforce_baxis_defined(kName, baxis, index);
    if (def != 1) return def == 0 ? 1 : -1;
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    double stored[2];
    int sub_active = 0;
    if (KZfunc_force_direction_get_stock(stock, stored, &sub_active) != 1) return -1;
    // Angles within 0.01 degrees of the stock are treated as the same, so small rounding
    // differences do not replace the direction or reset the status. From a stored 30, 30.005 is
    // ignored and 30.02 is applied. Both angles must be close for the early return.
    if (std::fabs(ab[0] - stored[0]) < 0.01 && std::fabs(ab[1] - stored[1]) < 0.01) return 1;
    double d[3] = {c.units[0], c.units[1], c.units[2]};
    if (KZforce_baxis_2xyz(kName, baxis, index, ab, d) != 1) return -1;
    if (!store_direction(force, select, c, d, 0)) return -1;
    std::copy(d, d + 3, xyz);
    // Stores the angles as entered, not recomputed from d, so the next comparison is made against
    // the user's own values.
    if (KZfunc_force_direction_set_stock(stock, ab, c.nnodes >= 1 && c.type != 1 ? 1 : 0) != 1) return -1;
    return status(force, select, 0) ? 1 : -1;
}

// Turns the whole frame and takes the new direction from it, the reverse of store_direction. Going
// through store_direction here would rebuild the frame from the direction and lose a turn about
// that direction.
int KZfunc_force_direction_change_alpha(OMobj_id baxis, int select, int index, const double* turn, double* xyz,
                                        double* ab, OMobj_id force) {
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    double m[16];
    KZforce_turn(turn[0], turn[1], turn[2], c.matrix, m);
    std::copy(m, m + 16, c.matrix);
    // The third row of the matrix is the image of z, which is the load direction. Units and matrix
    // must change together, or the case would hold two different directions.
    std::copy(m + 8, m + 11, c.units);
    c.flags[2] = 0;
    if (!set_case(force, select, c)) return -1;
    std::copy(c.units, c.units + 3, xyz);
    const int def = KZforce_baxis_defined(kName, baxis, index);
    if (def < 0) return -1;
    // For index 5 or an undefined group ab keeps the values passed in, so the angle fields are not
    // altered by a turn.
    if (def == 1 && index != 5 && angles(baxis, index, c.units, ab) != 1) return -1;
    return status(force, select, 0) ? 1 : -1;
}

// Takes the direction from the bone axis itself, negated when reverse is set. With an undefined
// group it returns 1 and leaves case, xyz and ab as they were.
int KZfunc_force_direction_change_baxis(OMobj_id baxis, int select, int index, int reverse, double* xyz, double* ab,
                                        OMobj_id force) {
    double d[3];
    const int r = KZforce_baxis_vector(kName, baxis, index, reverse, d);
    if (r != 1) return r == 0 ? 1 : -1;
    KforceCase c;
    if (!get_case(force, select, c) || !store_direction(force, select, c, d, 0)) return -1;
    std::copy(d, d + 3, xyz);
    if (angles(baxis, index, d, ab) != 1) return -1;
    return status(force, select, 0) ? 1 : -1;
}

// Only type 1 stores the given rotation; types 0, 2 and 3 have theirs set to zero.
int KZfunc_force_direction_change_rotate(int select, const double* rot, OMobj_id force) {
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    switch (c.type) {
    case 0:
    case 2:
    case 3:
        c.rotate[0] = c.rotate[1] = c.rotate[2] = 0;
        break;
    case 1:
        // Leaves before the status call, so writing the same values into the fields does not undo
        // an accepted case.
        if (std::fabs(rot[0] - c.rotate[0]) < 1e-10 && std::fabs(rot[1] - c.rotate[1]) < 1e-10 &&
            std::fabs(rot[2] - c.rotate[2]) < 1e-10)
            return 1;
        std::copy(rot, rot + 3, c.rotate);
        break;
    default:
        do_K_CHECK(1, "!!\"Unknown force type\"", "forc_dir", __LINE__, "KZfunc_force_direction_change_rotate");
        return -1;
    }
    return set_case(force, select, c) && status(force, select, 0) ? 1 : -1;
}

// Checks the case and records the outcome as a code: 7 means it passed, and any other code stores
// the accept flag as 0. A refused case still returns 1, because -1 is kept for calls that fail or
// an unknown type.
int KZfunc_force_direction_accept(int select, OMobj_id force) {
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    int code = 7, accept = 1;
    // Missing nodes come before the type checks, so a case without nodes gets code 5 even if its
    // values are wrong as well.
    if (c.nnodes <= 0) {
        code = 5;
    } else if (c.type == 0) {
        int nodenum[2];
        if (KZvacs_get_force_nodenum(force, select, nodenum) != 1) return fail("KZvacs_get_force_nodenum");
        // Type 0 needs a sum of at least 1e-20. A direction marked as set by two nodes also needs
        // a node number: (0, 0) gives code 12, while one non-zero number is enough to pass.
        if (c.sums[0] < 1e-20)
            code = 4;
        else if (c.flags[2] == 1 && nodenum[0] == 0 && nodenum[1] == 0)
            code = 12;
        else if (c.flags[2] == 0) {
            // The direction did not come from two nodes, so leftover picks are cleared and cannot
            // be taken for its source.
            const int none[2] = {0, 0};
            if (KZvacs_set_force_nodenum(force, select, none) != 1) return fail("KZvacs_set_force_nodenum");
        }
    } else if (c.type == 1) {
        // One non-zero angle is enough; code 8 needs all three to be below the limit.
        if (std::fabs(c.rotate[0]) < 1e-20 && std::fabs(c.rotate[1]) < 1e-20 && std::fabs(c.rotate[2]) < 1e-20)
            code = 8;
    } else if (c.type == 2) {
        // Compared without its sign, so zero and negative displacements both give code 10.
        if (c.displace < 1e-20) code = 10;
    } else if (c.type == 3) {
        if (c.sums[0] < 2.220446049250313e-16) code = 11;
    } else {
        do_K_CHECK(1, "!!\"Unknown force type\"", "forc_dir", __LINE__, "KZfunc_force_direction_accept");
        return -1;
    }
    if (code != 7) accept = 0;
    if (KZvacs_set_force_inform(force, select, code, accept) != 1) return fail("KZvacs_set_force_inform");
    return 1;
}

// Returns 0 for a surface without nodes, with null arrays and zero counts. On 1 the caller owns
// coords and conn and frees them with ARRfree.
int KZfunc_force_direction_getin(OMobj_id in, int* nnodes, int* ntri, float** coords, xp_long** conn) {
    *nnodes = *ntri = 0;
    *coords = nullptr;
    *conn = nullptr;
    int nn = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    int nc = 0;
    if (const char* failed = KZfields_read_triangles(in, nn, false, coords, conn, &nc)) {
        report(failed);
        return -1;
    }
    *nnodes = nn;
    *ntri = nc;
    return 1;
}

// Points the load against the average surface normal at the case nodes. It sets no status itself;
// the update function does that and then reloads the fields. Without a surface it returns 1 and
// changes nothing.
int KZfunc_force_direction_normalize(OMobj_id in, int select, OMobj_id force) {
    int nn = 0, ntri = 0;
    float* coords = nullptr;
    xp_long* conn = nullptr;
    const int r = KZfunc_force_direction_getin(in, &nn, &ntri, &coords, &conn);
    if (r != 1) return r == 0 ? 1 : -1;
    // Frees both arrays on every return below, including the error returns.
    struct Release {
        float* c;
        xp_long* n;
        ~Release() {
            if (c) ARRfree(c);
            if (n) ARRfree(n);
        }
    } release{coords, conn};
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    // No nodes means no normals to average, so the direction falls back to +z and flags[2] is
    // kept.
    if (c.nnodes <= 0) {
        static const double z[3] = {0, 0, 1};
        return store_direction(force, select, c, z, c.flags[2]) ? 1 : -1;
    }
    int* nlists = nullptr;
    if (KZvacs_getp_force_nlists(force, select, &nlists) != 1) return fail("KZvacs_getp_force_nlists");
    // Every triangle of every case node counts, once per case node it holds, whatever its area.
    double sum[3] = {0, 0, 0};
    bool any = false;
    const long nent = 3L * ntri;
    for (int j = 0; j < c.nnodes; ++j) {
        const xp_long node = nlists[j];
        for (long e = 0; e < nent; ++e) {
            if (conn[e] != node) continue;
            // conn holds three node indices per triangle, so integer division finds the triangle's
            // start: e = 7 gives 7 / 3 = 2 and start 6, the triangle in entries 6 to 8.
            const xp_long* tri = conn + (e / 3) * 3;
            bool inside = true;
            // All three indices are tested before any coordinate is copied; a bad one would read
            // outside coords. Such a triangle is skipped and the rest still count.
            for (int k = 0; k < 3; ++k) inside = inside && tri[k] >= 0 && tri[k] < nn;
            if (!inside) continue;
            float pts[9];
            for (int k = 0; k < 3; ++k) std::memcpy(pts + 3 * k, coords + 3 * tri[k], 3 * sizeof(float));
            double n[3];
            // A triangle for which no unit normal can be computed adds nothing to the sum.
            if (KZcalc_measure_unit_normfd(pts, n) != 1) continue;
            for (int k = 0; k < 3; ++k) sum[k] += n[k];
            any = true;
        }
    }
    // The loops above have no return in them, so this one call frees the list on every path.
    KZvacs_free_array(nlists);
    double u[3];
    // If no triangle counted, or the normals cancel out, there is no direction to set. The case
    // stays as it was and the result is still 1.
    if (!any || KZcalc_measure_vector_normd(sum, u) != 1) return 1;
    for (double& v : u) v = -v;
    // A normal direction generally has all three components, so a type 2 case gives up its free
    // ones. This must come before the call below, which passes flags[2] on.
    if (c.type == 2) c.flags[0] = c.flags[1] = c.flags[2] = 0;
    return store_direction(force, select, c, u, c.flags[2]) ? 1 : -1;
}

// Records one picked node as the start or end of the direction line. It does not touch the
// direction, which changes only when KZfunc_force_direction_setnode runs. Returns 1 for an empty
// pick and 0 when the data is not one scalar component.
int KZfunc_force_direction_onepick(OMobj_id roi_in, int select, OMobj_id start, OMobj_id end, OMobj_id force) {
    int n = 0;
    if (FLDget_nnodes(roi_in, &n) != 1 || n < 1) return 1;
    int ncomp = 0, veclen = 0;
    if (FLDget_node_data_ncomp(roi_in, &ncomp) != 1 || ncomp != 1 ||
        FLDget_node_data_veclen(roi_in, 0, &veclen) != 1 || veclen != 1)
        return 0;
    int type = DTYPE_INT, size = 0;
    char* data = nullptr;
    if (FLDget_node_data(roi_in, 0, &type, &data, &size, OM_GET_ARRAY_RD) != 1 || !data || size < 1) {
        if (data) ARRfree(data);
        return fail("FLDget_node_data");
    }
    const int k = reinterpret_cast<int*>(data)[0];
    ARRfree(data);
    float* xyz = nullptr;
    int csize = 0;
    // The coordinate is read before the node numbers are stored, so a pick without a position
    // changes nothing.
    if (FLDget_coord(roi_in, &xyz, &csize, OM_GET_ARRAY_RD) != 1 || !xyz || csize < 3) {
        if (xyz) ARRfree(xyz);
        return 1;
    }
    const float p[3] = {xyz[0], xyz[1], xyz[2]};
    ARRfree(xyz);
    int nodenum[2];
    if (KZvacs_get_force_nodenum(force, select, nodenum) != 1) return fail("KZvacs_get_force_nodenum");
    // A pick fills the end only when a start exists and the end is still open; otherwise it begins
    // a new pair. Picking nodes 4, 9 and 2 (counted from 0) gives (5, 0), then (5, 10), then (3,
    // 0).
    const bool first = nodenum[0] == 0 || nodenum[1] != 0;
    if (first) {
        nodenum[0] = k + 1;
        nodenum[1] = 0;
    } else {
        nodenum[1] = k + 1;
    }
    if (KZvacs_set_force_nodenum(force, select, nodenum) != 1) return fail("KZvacs_set_force_nodenum");
    if (!write_floats3(first ? start : end, p)) {
        KZmodule_error_set(kName, first ? "start_coord" : "end_coord");
        return -1;
    }
    return 1;
}

// Copies the positions of the numbered nodes into the start and end coordinates. The case is
// neither read nor changed.
int KZfunc_force_direction_change_nodenum(OMobj_id in, OMobj_id force, OMobj_id start, OMobj_id end,
                                          const int* nodenum) {
    (void)force;
    int nn = 0;
    if (FLDget_nnodes(in, &nn) != 1) return fail("KZfunc_force_direction_change_nodenum");
    if (nn < 1) return 1;
    float* xyz = nullptr;
    int size = 0;
    if (FLDget_coord(in, &xyz, &size, OM_GET_ARRAY_RD) != 1 || !xyz || size < 3 * nn) {
        if (xyz) ARRfree(xyz);
        return fail("KZfunc_force_direction_change_nodenum");
    }
    // A number outside the surface (0 = not picked) has no position: that end keeps its value.
    int result = 1;
    const OMobj_id ends[2] = {start, end};
    for (int k = 0; k < 2; ++k) {
        const int m = nodenum[k];
        if (m == 0) continue;
        if (m < 1 || m > nn) {
            // Remembers the bad number but goes on, so the other end is still updated.
            result = 0;
            continue;
        }
        // Numbers count from 1 and each node has three floats: number 5 starts at float 12.
        if (!write_floats3(ends[k], xyz + 3L * (m - 1))) {
            KZmodule_error_set(kName, k == 0 ? "start_coord" : "end_coord");
            result = -1;
            // Leaves the loop rather than the function, so that xyz is still freed below.
            break;
        }
    }
    ARRfree(xyz);
    return result;
}

// Sets the direction from the start point to the end point and marks it as coming from two nodes.
// It works from the two coordinate fields, not from the node numbers.
int KZfunc_force_direction_setnode(OMobj_id baxis, OMobj_id start, OMobj_id end, int select, double* xyz, int index,
                                   double* ab, OMobj_id force) {
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    float p0[3], p1[3];
    if (!read_floats3(start, p0)) {
        KZmodule_error_get(kName, "start_coord");
        return -1;
    }
    if (!read_floats3(end, p1)) {
        KZmodule_error_get(kName, "end_coord");
        return -1;
    }
    // The cast on the first operand makes each subtraction run in double. Start (1, 2, 3) and end
    // (1, 2, 8) give (0, 0, 5), hence the direction (0, 0, 1).
    const double v[3] = {static_cast<double>(p1[0]) - p0[0], static_cast<double>(p1[1]) - p0[1],
                         static_cast<double>(p1[2]) - p0[2]};
    double d[3];
    // Fails when both points coincide, since a zero vector has no direction; nothing has been
    // stored at that point.
    if (KZcalc_measure_vector_normd(v, d) != 1) return fail("KZcalc_measure_vector_normd");
    if (!store_direction(force, select, c, d, 1)) return -1;
    std::copy(d, d + 3, xyz);
    if (angles(baxis, index, d, ab) != 1) return -1;
    return status(force, select, 0) ? 1 : -1;
}

// Drops the two-node mark and the node numbers but keeps the direction and frame that came from
// them.
int KZfunc_force_direction_clearnode(int select, OMobj_id force) {
    KforceCase c;
    if (!get_case(force, select, c)) return -1;
    c.flags[2] = 0;
    if (!set_case(force, select, c) || !status(force, select, 0)) return -1;
    const int none[2] = {0, 0};
    if (KZvacs_set_force_nodenum(force, select, none) != 1) return fail("KZvacs_set_force_nodenum");
    return 1;
}

int KZforce_direction_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    OMobj_id in = sub(obj, "in"), baxis = sub(obj, "baxs_in"), roi_in = sub(obj, "roi_in");
    OMobj_id force = sub(obj, "forceForm"), stock = sub(obj, "stock"), active_obj = sub(obj, "active");
    int active = 0;
    if (OMget_int_val(active_obj, &active) != 1) {
        KZmodule_error_get(kName, "active");
        return 0;
    }
    // An inactive editor ignores its fields. Becoming active is itself a trigger of row 1 below,
    // so the case is loaded at that moment.
    if (active == 0) return 1;
    // The change tests below compare with seen instead of seq_num. The object own lives until the
    // function returns, so it spans all the field writes made here.
    const int seen = KZmodule_own_writes::seen(obj, seq_num);
    KZmodule_own_writes own(obj);
    auto gi = [&](const char* name, int& v) { return KZmodule_get_int(kName, obj, name, v); };
    auto gr = [&](const char* name, double& v) { return KZmodule_get_real(kName, obj, name, v); };
    auto changed = [&](const char* name) { return OMchanged(sub(obj, name), seen) != 0; };
    auto set_trig = [&](const char* name, int v) { return KZmodule_triggered(sub(obj, name), seen, v) != 0; };

    int push_norm = 0, select = 0, index = 0, baxis1 = 0, baxis2 = 0, accept = 0, cancel = 0;
    if (!gi("push_norm", push_norm) || !gi("selectNo", select) || !gi("selectBaxis", index) ||
        !gi("changeBaxis1", baxis1) || !gi("changeBaxis2", baxis2) || !gi("accept", accept) || !gi("cancel", cancel))
        return 0;
    int disp_free[3] = {0, 0, 0};
    OMobj_id free_obj = sub(obj, "disp_free");
    static const char* const kFree[3] = {"disp_free_x", "disp_free_y", "disp_free_z"};
    // Reads the array once per component, so an error names the component that is missing: an
    // array of two values fails at disp_free_z.
    for (int k = 0; k < 3; ++k) {
        int* p = nullptr;
        int type = OM_TYPE_INT;
        xp_long n = 0;
        if (OMget_array_sz_n(free_obj, &type, reinterpret_cast<void**>(&p), &n, OM_GET_ARRAY_RD) != 1 || !p ||
            n <= k) {
            if (p) ARRfree(p);
            KZmodule_error_get(kName, kFree[k]);
            return 0;
        }
        disp_free[k] = p[k];
        ARRfree(p);
    }
    double xyz[3], ab[2], turn[3], rot[3];
    int fxyz_set = 0, fxyz_cancel = 0, node_set = 0, node_clear = 0, mode = 0;
    if (!gr("fx_val", xyz[0]) || !gr("fy_val", xyz[1]) || !gr("fz_val", xyz[2]) || !gi("fxyz_set", fxyz_set) ||
        !gi("fxyz_cancel", fxyz_cancel) || !gr("fa_val", ab[0]) || !gr("fb_val", ab[1]) ||
        !gr("fa2_val", turn[0]) || !gr("fb2_val", turn[1]) || !gr("ft2_val", turn[2]) || !gr("rx_val", rot[0]) ||
        !gr("ry_val", rot[1]) || !gr("rz_val", rot[2]) || !gi("node_set", node_set) ||
        !gi("node_clear", node_clear) || !gi("selectMode", mode))
        return 0;
    OMobj_id nodenum_obj = sub(obj, "nodenum"), start = sub(obj, "start_coord"), end = sub(obj, "end_coord");

    int row = 0;
    // Only the first matching row runs, so the order of the tests is their priority. A changed
    // selection comes first because the field values then still belong to the previous one: an
    // accept arriving together with a new selectNo loads the case instead of accepting it.
    if (OMchanged(baxis, seen) || changed("selectNo") || changed("selectBaxis") || OMchanged(active_obj, seen))
        row = 1;
    else if (set_trig("accept", accept))
        row = 2;
    else if (set_trig("cancel", cancel))
        row = 3;
    else if (set_trig("push_norm", push_norm))
        row = 4;
    else if (set_trig("fxyz_set", fxyz_set))
        row = 5;
    else if (set_trig("fxyz_cancel", fxyz_cancel))
        row = 6;
    else if ((changed("fa_val") || changed("fb_val")) && mode == 1)
        row = 7;
    else if (changed("fa2_val") && mode == 2)
        row = 8;
    else if (changed("fb2_val") && mode == 2)
        row = 9;
    else if (changed("ft2_val") && mode == 2)
        row = 10;
    else if (set_trig("changeBaxis1", baxis1))
        row = 11;
    else if (set_trig("changeBaxis2", baxis2))
        row = 12;
    else if (changed("rx_val") || changed("ry_val") || changed("rz_val"))
        row = 13;
    else if (OMchanged(roi_in, seen) && mode == 3)
        row = 14;
    else if (OMchanged(nodenum_obj, seen))
        row = 15;
    else if (set_trig("node_set", node_set))
        row = 16;
    else if (set_trig("node_clear", node_clear))
        row = 17;

    const char* failed = nullptr;
    // Remembers the name of a failed function for the single report after the switch. Field writes
    // that fail make ok false without setting a name.
    auto step = [&](int r, const char* name) {
        if (r != 1) failed = name;
        return r == 1;
    };
    auto back_xyz_ab = [&] {
        return KZfunc_force_direction_change_xyz(obj, xyz) == 1 && KZfunc_force_direction_change_abc(obj, ab[0], ab[1]) == 1;
    };
    auto set_active_mode = [&](int v) { return KZmodule_set_int(kName, obj, "activeMode", v); };
    // Refreshes the fields from the stored case. A case with its own mode switches selectMode to
    // it and sets activeMode to 0; otherwise selectMode is left alone and activeMode becomes 1.
    auto read_case = [&] {
        int case_mode = -1;
        if (!step(KZfunc_force_direction_init(force, baxis, select, index, xyz, ab, rot, &case_mode, disp_free, stock),
                  "KZfunc_force_direction_init"))
            return false;
        if (!back_xyz_ab() || KZfunc_force_direction_change_uvw(obj, rot) != 1) return false;
        if (case_mode >= 0) return KZmodule_set_int(kName, obj, "selectMode", case_mode) && set_active_mode(0);
        return set_active_mode(1);
    };
    bool ok = true;
    switch (row) {
    case 1:
        ok = read_case();
        break;
    case 2:
        ok = step(KZfunc_force_direction_accept(select, force), "KZfunc_force_direction_accept");
        break;
    case 3:
        if (KZvacs_set_force_inform(force, select, 6, 0) != 1) return fail("KZvacs_set_force_inform");
        break;
    case 4:
        ok = step(KZfunc_force_direction_normalize(in, select, force), "KZfunc_force_direction_normalize");
        if (ok && KZvacs_set_force_inform(force, select, 9, 0) != 1) return fail("KZvacs_set_force_inform");
        // The normalize function hands back no values, so the new direction reaches the fields
        // only through this reload.
        ok = ok && read_case();
        break;
    case 5: {
        int xyz_mode = -1;
        const int r = KZfunc_force_direction_change_force(baxis, select, index, xyz, ab, force, disp_free, &xyz_mode);
        // A result of 0 is a direction without length, which has already been reported. ok stays
        // true, so the restored disp_free is still written back below, while the typed XYZ fields
        // are left alone.
        if (r == 1)
            ok = back_xyz_ab() && set_active_mode(xyz_mode == 0 ? 0 : 1);
        else if (r != 0)
            ok = step(r, "KZfunc_force_direction_change_force");
        break;
    }
    case 6:
        ok = step(KZfunc_force_direction_cancelXYZ(select, force), "KZfunc_force_direction_cancelXYZ") &&
             set_active_mode(1);
        break;
    case 7:
        // Only XYZ is written back, because the angles are the user's own input here.
        ok = step(KZfunc_force_direction_change_bone(baxis, select, index, ab, xyz, force, stock),
                  "KZfunc_force_direction_change_bone") &&
             KZfunc_force_direction_change_xyz(obj, xyz) == 1;
        break;
    case 8:
    case 9:
    case 10: {
        // Passes just the angle that changed. KZforce_turn takes the first non-zero one, so a 5
        // still standing in fa2_val would otherwise win over a new 10 in ft2_val.
        const double t[3] = {row == 8 ? turn[0] : 0, row == 9 ? turn[1] : 0, row == 10 ? turn[2] : 0};
        ok = step(KZfunc_force_direction_change_alpha(baxis, select, index, t, xyz, ab, force),
                  "KZfunc_force_direction_change_alpha") &&
             back_xyz_ab();
        break;
    }
    case 11:
    case 12:
        // Both buttons use the same axis; row 12 asks for the reversed direction.
        ok = step(KZfunc_force_direction_change_baxis(baxis, select, index, row == 12, xyz, ab, force),
                  "KZfunc_force_direction_change_baxis") &&
             back_xyz_ab();
        break;
    case 13:
        ok = step(KZfunc_force_direction_change_rotate(select, rot, force), "KZfunc_force_direction_change_rotate");
        break;
    case 14:
        ok = step(KZfunc_force_direction_onepick(roi_in, select, start, end, force), "KZfunc_force_direction_onepick");
        break;
    case 15: {
        int nodenum[2] = {0, 0};
        int* p = nullptr;
        int type = OM_TYPE_INT;
        xp_long n = 0;
        if (OMget_array_sz_n(nodenum_obj, &type, reinterpret_cast<void**>(&p), &n, OM_GET_ARRAY_RD) != 1 || !p ||
            n < 2) {
            if (p) ARRfree(p);
            KZmodule_error_get(kName, "nodenum");
            return 0;
        }
        nodenum[0] = p[0];
        nodenum[1] = p[1];
        ARRfree(p);
        ok = step(KZfunc_force_direction_change_nodenum(in, force, start, end, nodenum),
                  "KZfunc_force_direction_change_nodenum");
        break;
    }
    case 16:
        ok = step(KZfunc_force_direction_setnode(baxis, start, end, select, xyz, index, ab, force),
                  "KZfunc_force_direction_setnode") &&
             back_xyz_ab();
        // Stores the new angles with sub_active 0 while the direction is tied to two nodes;
        // clearing the nodes in row 17 sets it back to 1.
        if (ok && KZfunc_force_direction_set_stock(stock, ab, 0) != 1) return -1;
        ok = ok && set_active_mode(0);
        break;
    case 17:
        ok = step(KZfunc_force_direction_clearnode(select, force), "KZfunc_force_direction_clearnode");
        if (ok && KZfunc_force_direction_set_stock(stock, ab, 1) != 1) return -1;
        ok = ok && set_active_mode(1);
        break;
    default:
        break;
    }
    if (failed) report(failed);
    // Leaves before disp_free is written, so a failed row does not alter that field here.
    if (!ok) return 0;
    // These rows give the direction or rotation in another way or cancel the XYZ setting, so the
    // free components shown are reset. Row 5 keeps the user's choice, and rows 1 and 4 take theirs
    // from the loaded case.
    if (row >= 6 && row <= 13) disp_free[0] = disp_free[1] = disp_free[2] = 0;
    // Row 1 only loads a case, and rows 14 and 15 only move the picked ends, so none of them asks
    // for a list update.
    if (row != 1 && row != 14 && row != 15 && !KZmodule_set_int(kName, obj, "updateList", 1)) return -1;
    if (OMset_array(free_obj, OM_TYPE_INT, disp_free, 3, OM_SET_ARRAY_COPY) != 1) {
        KZmodule_error_set(kName, "disp_free");
        return 0;
    }
    return 1;
}
