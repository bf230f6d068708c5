// The module "auto_cond": load case 0 and constraint case 0 of the standard femur case from a bone-axis group, a
// load pattern and a total load, through the femur load-case calculator; every other load, constraint and
// velocity case is reset.
#include <cstdint>

#include "calc/KZcalc_matinv.h"
#include "arr.h"
#include "calccond/KZcalccond.h"
#include "fld.h"
#include "manipul/con_roi/KZcond_roi.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Turns a bone axis, a load pattern and a total force into load case 0 and constraint case 0. The
// update reads the ports once "accept" triggers and hands them to KZfunc_auto_cond, which checks
// the axis part and the force, reads the surface triangles and runs the calculator chosen by the
// pattern. The calculator's node lists then go into the force form, the limit form is filled next,
// and the velocity form is just reset. Input the user can correct comes back as a code for
// "errno", while failing calls are reported and give -1. Held owns the mesh and the result, so
// early returns release them too.
int KZauto_cond_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Gives 1 when done or when parts is not 0, in which case the forms stay untouched. Gives 0 with
// *err 1 to 3 for a rejected axis or force, or with *err 0 when the field has no nodes, and -1
// after a report.
int KZfunc_auto_cond(OMobj_id in, OMobj_id baxis, int parts, int pattern, const double* force, int bno,
                     OMobj_id force_form, OMobj_id limit_form, OMobj_id veloc_form, int* err);

namespace {

constexpr const char* kName = "auto_cond";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// What the run holds, released on every path.
struct Held {
    float* coords = nullptr;
    int* conn = nullptr;
    KfemurCondResult result;
    // Tells the destructor that the result may hold arrays; it is set before the calculator runs,
    // so a calculation that fails halfway is released as well.
    bool calculated = false;
    // Clears the pointers after freeing, because the destructor calls this again after the early
    // release in KZfunc_auto_cond.
    void release_mesh() {
        if (coords) ARRfree(coords);
        if (conn) ARRfree(conn);
        coords = nullptr;
        conn = nullptr;
    }
    ~Held() {
        release_mesh();
        if (calculated) KZcalccond_free_result(&result);
    }
};

// Fills a writable case array of n values.
template <class T, class F>
bool fill(int (*setp)(OMobj_id, int, T**), OMobj_id g, F value, int n) {
    T* p = nullptr;
    // A null array is accepted when n is 0, since nothing is written then.
    if (setp(g, 0, &p) != 1 || (!p && n > 0)) {
        KZvacs_free_array(p);
        return false;
    }
    for (int j = 0; j < n; ++j) p[j] = value(j);
    KZvacs_free_array(p);
    return true;
}

}  // namespace

int KZfunc_auto_cond(OMobj_id in, OMobj_id baxis, int parts, int pattern, const double* force, int bno,
                     OMobj_id force_form, OMobj_id limit_form, OMobj_id veloc_form, int* err) {
    *err = 0;
    if (parts != 0) return 1;
    int calc[5];
    if (KZvacs_get_baxis_calc(baxis, calc) != 1) return fail("KZvacs_get_baxis_calc");
    int axistype = 0;
    double point[30], vector[15], alpha[5], beta[5];
    // The range test stands first, so a bno outside 0 to 4 reaches neither the call nor calc[bno]
    // below.
    if (bno < 0 || bno > 4 || KZvacs_get_baxis_parts(baxis, bno, &axistype, point, vector, alpha, beta) != 1)
        return fail("KZvacs_get_baxis_parts");
    if (calc[bno] == 0) {
        *err = 1;
        return 0;
    }
    if (axistype != 3) {
        *err = 2;
        return 0;
    }
    double angles[10];
    // Interleaves the two angle lists for the calculators: part 2 has alpha at angles[4] and beta
    // at angles[5].
    for (int i = 0; i < 5; ++i) {
        angles[2 * i] = alpha[i];
        angles[2 * i + 1] = beta[i];
    }
    // The small threshold also turns away a zero or negative force.
    if (*force < 1e-10) {
        *err = 3;
        return 0;
    }
    int nn = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 0;
    Held h;
    int ntri = 0;
    // The reader returns the name of the step that failed, or null on success.
    if (const char* failed = KZcond_read_triangles(in, nn, false, &h.coords, &h.conn, &ntri)) return fail(failed);

    const KcalccondTable& calc_table = KZcalccond_table();
    h.calculated = true;
    KfemurCondResult& r = h.result;
    switch (pattern) {
    case 0:
        if (calc_table.stand(1, nn, ntri, h.coords, h.conn, point, angles, &r) != 1)
            return fail("KZcalccond_new_femur_stand");
        break;
    case 1:
        if (calc_table.fall(1, nn, ntri, h.coords, h.conn, point, angles, &r) != 1)
            return fail("KZcalccond_new_femur_fall");
        break;
    case 2:
    case 3:
        // Patterns 2 and 3 share one calculator and reach it as variants 0 and 1; it takes no
        // angles.
        if (calc_table.twist(1, pattern - 2, nn, ntri, h.coords, h.conn, point, &r) != 1)
            return fail("KZcalccond_new_femur_twist");
        break;
    default:
        return fail("unknown pattern-number.");
    }

    if (KZvacs_set_force_init(force_form) != 1) return fail("KZvacs_set_force_init");
    const int flags[3] = {0, 0, 0};
    const double rotate[3] = {0, 0, 0}, displace = 0;
    const double sums[3] = {*force, r.area_total, static_cast<double>(r.nforce)};
    double matrix[16];
    static const double z[3] = {0, 0, 1};
    KZcalc_mat_2vectcalc(z, r.direction, matrix);
    const int n = r.nforce > 0 ? r.nforce : 0;
    // Called before the lists are filled and again after them; the lambda keeps the values of both
    // calls identical.
    auto write_case = [&] {
        return KZvacs_set_force_param(force_form, 0, 0, flags, n, 0, r.direction, matrix, rotate, &displace, sums) ==
               1;
    };
    if (!write_case()) return fail("KZvacs_set_force_param");
    if (n > 0) {
        // The total is split evenly whatever the node areas: a force of 700 on 35 nodes gives 20
        // per node.
        const double share = *force / n;
        if (!fill(KZvacs_setp_force_nlists, force_form, [&](int j) { return r.force_nodes[j]; }, n))
            return fail("KZvacs_setp_force_nlists");
        if (!fill(KZvacs_setp_force_para, force_form, [&](int) { return share; }, n))
            return fail("KZvacs_setp_force_para");
        if (!fill(KZvacs_setp_force_area, force_form, [&](int j) { return r.force_area[j]; }, n))
            return fail("KZvacs_setp_force_area");
        if (!fill(KZvacs_setp_force_weight, force_form, [](int) { return 1.0; }, n))
            return fail("KZvacs_setp_force_weight");
        if (!write_case()) return fail("KZvacs_set_force_param");
    }
    if (KZvacs_set_force_inform(force_form, 0, 0, 0) != 1) return fail("KZvacs_set_force_inform");
    // The mesh can go now, but the result must stay because its constraint nodes are read below.
    h.release_mesh();

    if (KZvacs_set_limit_init(limit_form) != 1) return fail("KZvacs_set_limit_init");
    // Without constraint nodes the limit form stays as the reset left it.
    if (r.nlimit > 0) {
        if (KZvacs_set_limit_value(limit_form, 0, 1, 1, 1, 1, 1, 1) != 1) return fail("KZvacs_set_limit_value");
        if (KZvacs_set_limit_nnodes(limit_form, 0, r.nlimit) != 1) return fail("KZvacs_set_limit_nnodes");
        if (!fill(KZvacs_setp_limit_nlists, limit_form, [&](int j) { return r.limit_nodes[j]; }, r.nlimit))
            return fail("KZvacs_setp_limit_nlists");
        if (KZvacs_set_limit_inform(limit_form, 0, 0, 0) != 1) return fail("KZvacs_set_limit_inform");
    }
    if (KZvacs_set_veloc_init(veloc_form) != 1) return fail("KZvacs_set_veloc_init");
    return 1;
}

int KZauto_cond_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    auto sub = [&](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    OMobj_id accept_obj = sub("accept");
    int accept = 0;
    if (OMget_int_val(accept_obj, &accept) != 1) {
        KZmodule_error_get(kName, "Accept");
        return 0;
    }
    if (!KZmodule_triggered(accept_obj, seq_num, accept)) return 1;
    OMobj_id in = sub("in"), baxis = sub("baxisForm");
    int bno = 0, parts = 0, pattern = 0;
    double force = 0;
    if (!KZmodule_get_int(kName, obj, "bno", bno) || !KZmodule_get_int(kName, obj, "parts", parts) ||
        !KZmodule_get_int(kName, obj, "pattern", pattern) || !KZmodule_get_real(kName, obj, "force", force))
        return 0;
    int err = 0;
    // A return of 0 is no failure here; its code still has to reach "errno".
    if (KZfunc_auto_cond(in, baxis, parts, pattern, &force, bno, sub("forceForm"), sub("limitForm"), sub("velocForm"),
                         &err) == -1) {
        KZmodule_error(kName, "KZfunc_auto_cond");
        return 0;
    }
    // Written on success too, so a code from an earlier run is cleared.
    return KZmodule_set_int(kName, obj, "errno", err) ? 1 : 0;
}
