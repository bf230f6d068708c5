// Load cases, constraint cases, initial velocities, analysis time and the result step.
#include <cstring>

#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"

using kz::vacs::Io;

namespace {

// Drops const so that input pointers fit Io, which takes the same pointer type for both
// directions. Use it only with an Io opened for writing the object; on one opened for reading, the
// call would store into the caller's const data.
template <typename T>
T* w(const T* p) {
    return const_cast<T*>(p);
}

// Longest stored name in characters; the local buffers add one more for the terminator.
constexpr int kNameLen = 100;
// Upper bound on time points. It is both the largest accepted count and the size of the stack
// arrays in KZvacs_set_times_magnify, so it protects those arrays from overrun; 11 points pass and
// 12 are refused.
constexpr int kMaxTimes = 11;
// An identity reads the same by rows or by columns, so this default does not depend on the matrix
// layout.
const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Finds case element i, counted from 0 as in the init loops. Loads, constraints, velocities and
// times all look up an element called "case", so the obj passed in decides which kind is meant.
OMobj_id kase(OMobj_id obj, int i, bool set) { return kz::vacs::element(obj, "case", i, set); }

// One routine serves both directions, so getter and setter cannot drift apart in field names or
// lengths. With set false the pointers receive values, with set true they supply them. flags,
// units, rotate and sums hold 3 entries each, matrix 16, and displace points at a single double.
int force_param(OMobj_id obj, int i, bool set, int* type, int* flags, int* nnodes, int* subnum, double* units,
                double* matrix, double* rotate, double* displace, double* sums) {
    Io io(kase(obj, i, set), set);
    io.i("type", type).a("flags", flags, 3).i("nnodes", nnodes).i("subnum", subnum).a("units", units, 3);
    io.a("matrix", matrix, 16).a("rotate", rotate, 3).r("displace", displace).a("sums", sums, 3);
    return io.result();
}

// Ten sub-loads lie flat in three arrays: one flag, three direction components and sixteen matrix
// entries each. Sub-load k starts at subunit[3 * k] and submat[16 * k], so k = 2 starts at 6 and
// 32.
int subval(OMobj_id obj, int i, bool set, int* subflag, double* subunit, double* submat) {
    Io io(kase(obj, i, set), set);
    return io.a("subflag", subflag, 10).a("subunit", subunit, 30).a("submat", submat, 160).result();
}

int limit_value(OMobj_id obj, int i, bool set, int* v) {
    // The order of these names fixes the layout of v: indices 0 to 2 are the _val fields for x, y
    // and z, 3 to 5 the _rot fields. The public getter and setter unpack and pack in this order,
    // so a change here must be made there too.
    static const char* const names[6] = {"lx_val", "ly_val", "lz_val", "lx_rot", "ly_rot", "lz_rot"};
    Io io(kase(obj, i, set), set);
    for (int k = 0; k < 6; ++k) io.i(names[k], &v[k]);
    return io.result();
}

// Shared by the velocity getter and setter. units needs 3 doubles, matrix 16, and magvalue points
// at one double.
int veloc_item(OMobj_id obj, int i, bool set, int* nsolid, int* nshell, double* units, double* matrix,
               double* magvalue) {
    Io io(kase(obj, i, set), set);
    io.i("nsolid", nsolid).i("nshell", nshell).a("units", units, 3).a("matrix", matrix, 16);
    return io.r("magvalue", magvalue).result();
}

// Reads a count-bounded table: the count first, the arrays only for 1 to 11 entries.
bool count_fits(int n) { return n <= kMaxTimes; }

}  // namespace

// ---- load cases ----

int KZvacs_get_force_ncase(OMobj_id obj, int* n) { return Io(obj, false).i("ncase", n).result(); }
// Io takes a pointer even when writing, so the setter passes the address of its by-value argument.
// The other scalar setters do the same.
int KZvacs_set_force_ncase(OMobj_id obj, int n) { return Io(obj, true).i("ncase", &n).result(); }

int KZvacs_get_force_param(OMobj_id obj, int i, int* type, int* flags, int* nnodes, int* subnum, double* units,
                           double* matrix, double* rotate, double* displace, double* sums) {
    return force_param(obj, i, false, type, flags, nnodes, subnum, units, matrix, rotate, displace, sums);
}
int KZvacs_set_force_param(OMobj_id obj, int i, int type, const int* flags, int nnodes, int subnum,
                           const double* units, const double* matrix, const double* rotate, const double* displace,
                           const double* sums) {
    return force_param(obj, i, true, &type, w(flags), &nnodes, &subnum, w(units), w(matrix), w(rotate), w(displace),
                       w(sums));
}
// Uses the same nnodes field as the full parameter call, for callers that need the count alone.
int KZvacs_get_force_nnodes(OMobj_id obj, int i, int* n) { return Io(kase(obj, i, false), false).i("nnodes", n).result(); }
int KZvacs_set_force_nnodes(OMobj_id obj, int i, int n) { return Io(kase(obj, i, true), true).i("nnodes", &n).result(); }
int KZvacs_get_force_subnum(OMobj_id obj, int i, int* n) { return Io(kase(obj, i, false), false).i("subnum", n).result(); }
int KZvacs_set_force_subnum(OMobj_id obj, int i, int n) { return Io(kase(obj, i, true), true).i("subnum", &n).result(); }
int KZvacs_get_force_direction(OMobj_id obj, int i, double* units, double* matrix) {
    return Io(kase(obj, i, false), false).a("units", units, 3).a("matrix", matrix, 16).result();
}
// Writes just the direction and matrix of the case; the other fields set by KZvacs_set_force_param
// are not written.
int KZvacs_set_force_direction(OMobj_id obj, int i, const double* units, const double* matrix) {
    return Io(kase(obj, i, true), true).a("units", w(units), 3).a("matrix", w(matrix), 16).result();
}
int KZvacs_getp_force_para(OMobj_id obj, int i, double** p) { return Io(kase(obj, i, false), false).p("para_val", p).result(); }
// In the set form p is still an output: it receives the array for the caller to fill and does not
// pass values in. The other setp calls work the same way.
int KZvacs_setp_force_para(OMobj_id obj, int i, double** p) { return Io(kase(obj, i, true), true).p("para_val", p).result(); }
int KZvacs_getp_force_area(OMobj_id obj, int i, double** p) { return Io(kase(obj, i, false), false).p("area_val", p).result(); }
int KZvacs_setp_force_area(OMobj_id obj, int i, double** p) { return Io(kase(obj, i, true), true).p("area_val", p).result(); }
int KZvacs_getp_force_weight(OMobj_id obj, int i, double** p) {
    return Io(kase(obj, i, false), false).p("weight_val", p).result();
}
int KZvacs_setp_force_weight(OMobj_id obj, int i, double** p) {
    return Io(kase(obj, i, true), true).p("weight_val", p).result();
}
int KZvacs_getp_force_nlists(OMobj_id obj, int i, int** p) { return Io(kase(obj, i, false), false).p("nlists", p).result(); }
int KZvacs_setp_force_nlists(OMobj_id obj, int i, int** p) { return Io(kase(obj, i, true), true).p("nlists", p).result(); }

int KZvacs_get_force_subval(OMobj_id obj, int i, int* subflag, double* subunit, double* submat, int* count,
                            int* list) {
    KZ_TRY(subval(obj, i, false, subflag, subunit, submat));
    *count = 1;
    // Entry 0 is listed whatever the flags say, so count is at least 1. With all ten flags set the
    // caller's list needs room for 11 entries.
    list[0] = 0;
    // Flags are numbered from 0 but listed from 1, because 0 is already taken. With only
    // subflag[1] and subflag[4] set, list becomes 0, 2, 5 and count 3.
    for (int k = 0; k < 10; ++k)
        if (subflag[k] != 0) list[(*count)++] = k + 1;
    return K_SUCCESS;
}
int KZvacs_set_force_subval(OMobj_id obj, int i, const int* subflag, const double* subunit, const double* submat) {
    return subval(obj, i, true, w(subflag), w(subunit), w(submat));
}
int KZvacs_get_force_inform(OMobj_id obj, int i, int* inf_id, int* accept) {
    return Io(kase(obj, i, false), false).i("inf_id", inf_id).i("accept", accept).result();
}
int KZvacs_set_force_inform(OMobj_id obj, int i, int inf_id, int accept) {
    return Io(kase(obj, i, true), true).i("inf_id", &inf_id).i("accept", &accept).result();
}
int KZvacs_get_force_dtype(OMobj_id obj, int i, int* t) { return Io(kase(obj, i, false), false).i("display_type", t).result(); }
int KZvacs_set_force_dtype(OMobj_id obj, int i, int t) { return Io(kase(obj, i, true), true).i("display_type", &t).result(); }
int KZvacs_get_force_visible(OMobj_id obj, int i, int* v) { return Io(kase(obj, i, false), false).i("visible", v).result(); }
int KZvacs_get_force_nodenum(OMobj_id obj, int i, int* nodenum) {
    return Io(kase(obj, i, false), false).a("nodenum", nodenum, 2).result();
}
int KZvacs_set_force_nodenum(OMobj_id obj, int i, const int* nodenum) {
    return Io(kase(obj, i, false), true).a("nodenum", w(nodenum), 2).result();
}

int KZvacs_get_force_name(OMobj_id obj, int i, char* name) {
    char local[kNameLen + 1] = {};
    KZ_TRY(Io(kase(obj, i, true), false).s("name", local, kNameLen).result());
    std::memcpy(name, local, std::strlen(local) + 1);
    // Written whatever the length of the name, so the caller's buffer needs 101 characters even
    // for a short one.
    name[kNameLen] = '\0';
    return K_SUCCESS;
}

int KZvacs_set_force_name(OMobj_id obj, int i, const char* name) {
    char local[kNameLen + 1] = {};
    // A null name leaves the zeroed buffer as it is and so stores an empty name. A longer one is
    // cut: of 120 characters the first 100 are kept.
    if (name) std::strncpy(local, name, kNameLen);
    // strncpy adds no terminator when the source has 100 characters or more.
    local[kNameLen] = '\0';
    return Io(kase(obj, i, true), true).s("name", local, kNameLen).result();
}

// Twenty empty load cases pointing along z; every sub-load gets the same default direction and identity.
int KZvacs_set_force_init(OMobj_id obj) {
    const int flags[3] = {0, 0, 0};
    const double units[3] = {0, 0, 1}, rotate[3] = {0, 0, 0}, sums[3] = {0, 0, 0}, displace = 0.0;
    // With all flags zero, KZvacs_get_force_subval lists just entry 0 for a freshly initialised
    // case.
    int subflag[10] = {};
    double subunit[30], submat[160];
    // Each sub-load gets its own copy of the defaults; k = 1 fills subunit 3 to 5 and submat 16 to
    // 31.
    for (int k = 0; k < 10; ++k) {
        std::memcpy(subunit + 3 * k, units, sizeof units);
        std::memcpy(submat + 16 * k, kIdentity, sizeof kIdentity);
    }
    // The count must agree with the bound of the loop below.
    KZ_TRY(KZvacs_set_force_ncase(obj, 20));
    // The case's name, nodenum and visible fields are not written here. A failing call ends the
    // loop, and the cases before it keep their new defaults.
    for (int i = 0; i < 20; ++i) {
        KZ_TRY(KZvacs_set_force_param(obj, i, 0, flags, 0, 0, units, kIdentity, rotate, &displace, sums));
        KZ_TRY(KZvacs_set_force_inform(obj, i, 0, 0));
        KZ_TRY(KZvacs_set_force_dtype(obj, i, 0));
        KZ_TRY(KZvacs_set_force_subval(obj, i, subflag, subunit, submat));
    }
    return K_SUCCESS;
}

// ---- constraint cases ----

int KZvacs_get_limit_value(OMobj_id obj, int i, int* lx_val, int* ly_val, int* lz_val, int* lx_rot, int* ly_rot,
                           int* lz_rot) {
    int v[6];
    // Reading into a local array first means the six outputs are assigned only after the whole
    // read has succeeded.
    KZ_TRY(limit_value(obj, i, false, v));
    *lx_val = v[0], *ly_val = v[1], *lz_val = v[2], *lx_rot = v[3], *ly_rot = v[4], *lz_rot = v[5];
    return K_SUCCESS;
}
int KZvacs_set_limit_value(OMobj_id obj, int i, int lx_val, int ly_val, int lz_val, int lx_rot, int ly_rot,
                           int lz_rot) {
    int v[6] = {lx_val, ly_val, lz_val, lx_rot, ly_rot, lz_rot};
    return limit_value(obj, i, true, v);
}
int KZvacs_get_limit_nnodes(OMobj_id obj, int i, int* n) { return Io(kase(obj, i, false), false).i("nnodes", n).result(); }
int KZvacs_set_limit_nnodes(OMobj_id obj, int i, int n) { return Io(kase(obj, i, true), true).i("nnodes", &n).result(); }
int KZvacs_getp_limit_nlists(OMobj_id obj, int i, int** p) { return Io(kase(obj, i, false), false).p("nlists", p).result(); }
int KZvacs_setp_limit_nlists(OMobj_id obj, int i, int** p) { return Io(kase(obj, i, true), true).p("nlists", p).result(); }
int KZvacs_get_limit_inform(OMobj_id obj, int i, int* inf_id, int* accept) {
    return Io(kase(obj, i, false), false).i("inf_id", inf_id).i("accept", accept).result();
}
int KZvacs_set_limit_inform(OMobj_id obj, int i, int inf_id, int accept) {
    return Io(kase(obj, i, true), true).i("inf_id", &inf_id).i("accept", &accept).result();
}

// Puts cases 0 to 19 into the same starting state: all six values 1, no nodes, and zero for inf_id
// and accept.
int KZvacs_set_limit_init(OMobj_id obj) {
    for (int i = 0; i < 20; ++i) {
        KZ_TRY(KZvacs_set_limit_value(obj, i, 1, 1, 1, 1, 1, 1));
        KZ_TRY(KZvacs_set_limit_nnodes(obj, i, 0));
        KZ_TRY(KZvacs_set_limit_inform(obj, i, 0, 0));
    }
    return K_SUCCESS;
}

// ---- initial velocities ----

int KZvacs_get_veloc_item(OMobj_id obj, int i, int* nsolid, int* nshell, double* units, double* matrix,
                          double* magvalue) {
    return veloc_item(obj, i, false, nsolid, nshell, units, matrix, magvalue);
}
int KZvacs_set_veloc_item(OMobj_id obj, int i, int nsolid, int nshell, const double* units, const double* matrix,
                          const double* magvalue) {
    // magvalue is passed on as a pointer to one double, unlike the two counts, which arrive by
    // value.
    return veloc_item(obj, i, true, &nsolid, &nshell, w(units), w(matrix), w(magvalue));
}
int KZvacs_getp_veloc_solidno(OMobj_id obj, int i, int** p) { return Io(kase(obj, i, false), false).p("solidno", p).result(); }
int KZvacs_setp_veloc_solidno(OMobj_id obj, int i, int** p) { return Io(kase(obj, i, true), true).p("solidno", p).result(); }
int KZvacs_getp_veloc_shellno(OMobj_id obj, int i, int** p) { return Io(kase(obj, i, false), false).p("shellno", p).result(); }
int KZvacs_setp_veloc_shellno(OMobj_id obj, int i, int** p) { return Io(kase(obj, i, true), true).p("shellno", p).result(); }
int KZvacs_get_veloc_inform(OMobj_id obj, int i, int* inf_id, int* accept, int* sequence) {
    return Io(kase(obj, i, false), false).i("inf_id", inf_id).i("accept", accept).i("sequence", sequence).result();
}
int KZvacs_set_veloc_inform(OMobj_id obj, int i, int inf_id, int accept, int sequence) {
    return Io(kase(obj, i, true), true).i("inf_id", &inf_id).i("accept", &accept).i("sequence", &sequence).result();
}
int KZvacs_get_veloc_dtype(OMobj_id obj, int i, int* t) { return Io(kase(obj, i, false), false).i("display_type", t).result(); }
int KZvacs_set_veloc_dtype(OMobj_id obj, int i, int t) { return Io(kase(obj, i, true), true).i("display_type", &t).result(); }
int KZvacs_get_veloc_visible(OMobj_id obj, int i, int* v) { return Io(kase(obj, i, false), false).i("visible", v).result(); }

// Works on five cases, not the twenty used for loads and constraints. The default direction is z
// with an identity matrix and a magnitude of 0.
int KZvacs_set_veloc_init(OMobj_id obj) {
    const double units[3] = {0, 0, 1}, magvalue = 0.0;
    for (int i = 0; i < 5; ++i) {
        KZ_TRY(KZvacs_set_veloc_item(obj, i, 0, 0, units, kIdentity, &magvalue));
        KZ_TRY(KZvacs_set_veloc_inform(obj, i, 0, 0, 0));
        KZ_TRY(KZvacs_set_veloc_dtype(obj, i, 0));
    }
    return K_SUCCESS;
}

// ---- analysis time ----

int KZvacs_get_times_now(OMobj_id obj, int* step) { return Io(obj, false).i("nowstep", step).result(); }
int KZvacs_set_times_now(OMobj_id obj, int step) { return Io(obj, true).i("nowstep", &step).result(); }
int KZvacs_get_times_time(OMobj_id obj, double* start, double* send, double* dend) {
    return Io(obj, false).r("start_time", start).r("send_time", send).r("dend_time", dend).result();
}
// The three times are inputs although they come as pointers; each must point at one double.
int KZvacs_set_times_time(OMobj_id obj, const double* start, const double* send, const double* dend) {
    return Io(obj, true).r("start_time", w(start)).r("send_time", w(send)).r("dend_time", w(dend)).result();
}

int KZvacs_get_times_kukan(OMobj_id obj, int* kukan, double* times, int* divide) {
    KZ_TRY(Io(obj, false).i("kukan", kukan).result());
    // With a count of zero or less there is nothing to read: times and divide stay untouched and
    // the call still succeeds, so callers must look at kukan before using them.
    if (*kukan < 1) return K_SUCCESS;
    // Refused before the arrays are read, so callers can size times and divide for 11 entries.
    // kukan already holds the stored count at this point, even though the call fails.
    if (!count_fits(*kukan)) return -1;
    return Io(obj, false).a("times", times, *kukan).a("divide", divide, *kukan).result();
}

int KZvacs_set_times_kukan(OMobj_id obj, int kukan, const double* times, const int* divide) {
    // Checked before anything is written, so a count above 11 leaves the stored table as it was.
    if (!count_fits(kukan)) return -1;
    KZ_TRY(Io(obj, true).i("kukan", &kukan).result());
    // A count of zero or less is stored, but the arrays are not written and may then be null.
    if (kukan < 1) return K_SUCCESS;
    return Io(obj, true).a("times", w(times), kukan).a("divide", w(divide), kukan).result();
}

// The field has the same name as the load case count; which one is read depends on the group
// passed as obj.
int KZvacs_get_times_ncase(OMobj_id obj, int* n) { return Io(obj, false).i("ncase", n).result(); }
int KZvacs_set_times_ncase(OMobj_id obj, int n) { return Io(obj, true).i("ncase", &n).result(); }
int KZvacs_get_times_used(OMobj_id obj, int i, int* base, int* rot, int* disp, int* pres) {
    Io io(kase(obj, i, false), false);
    return io.i("base_used", base).i("rot_used", rot).i("disp_used", disp).i("pres_used", pres).result();
}
int KZvacs_set_times_used(OMobj_id obj, int i, int base, int rot, int disp, int pres) {
    Io io(kase(obj, i, true), true);
    return io.i("base_used", &base).i("rot_used", &rot).i("disp_used", &disp).i("pres_used", &pres).result();
}

int KZvacs_get_times_magnify(OMobj_id obj, int i, int* ntimes, int* loadno, double* time_table, double* base,
                             double* rot, double* disp, double* pres) {
    Io io(kase(obj, i, false), false);
    // The length comes from the case's own ntimes, not from the kukan of the group, so it can
    // differ from the group's table if that was changed after the case was written.
    KZ_TRY(io.i("ntimes", ntimes).result());
    const int n = *ntimes;
    if (n < 1) return K_SUCCESS;
    // Keeps the reads below within 11 entries, the size to allow for loadno, time_table and each
    // of the four magnify arrays.
    if (!count_fits(n)) return -1;
    io.a("time_loadno", loadno, n).a("time_table", time_table, n).a("base_magnify", base, n);
    return io.a("rot_magnify", rot, n).a("disp_magnify", disp, n).a("pres_magnify", pres, n).result();
}

// Writes a case's history over the group's current time points.
int KZvacs_set_times_magnify(OMobj_id obj, int i, const int* loadno, const double* base, const double* rot,
                             const double* disp, const double* pres) {
    int kukan = 0, divide[kMaxTimes];
    double times[kMaxTimes];
    // The time points come from the group, not from the caller. The getter refuses counts above
    // 11, which keeps times and divide within bounds, and it leaves kukan as the length that
    // loadno and the four magnify arrays must have.
    KZ_TRY(KZvacs_get_times_kukan(obj, &kukan, times, divide));
    Io io(kase(obj, i, true), true);
    // Stored even when it is zero, so that a case follows a group whose table has been emptied.
    KZ_TRY(io.i("ntimes", &kukan).result());
    if (kukan < 1) return K_SUCCESS;
    // time_table is a copy of the group's times. After a change through KZvacs_set_times_kukan,
    // the cases must be written again to pick up the new points.
    io.a("time_loadno", w(loadno), kukan).a("time_table", times, kukan).a("base_magnify", w(base), kukan);
    return io.a("rot_magnify", w(rot), kukan).a("disp_magnify", w(disp), kukan).a("pres_magnify", w(pres), kukan).result();
}

int KZvacs_set_times_init(OMobj_id obj) {
    const double start = 0.0, send = 1.0, dend = 0.05;
    // Two points give a straight ramp: factor 0 at time 0 and factor 1 at time 1, shared by all
    // four magnify arrays.
    const double times[2] = {0.0, 1.0}, ramp[2] = {0.0, 1.0};
    const int divide[2] = {1, 1}, loadno[2] = {0, 0};
    KZ_TRY(KZvacs_set_times_now(obj, 0));
    KZ_TRY(KZvacs_set_times_time(obj, &start, &send, &dend));
    // Must come before the loop, because KZvacs_set_times_magnify takes its length and times from
    // here. With 2 points stored, each case gets ntimes 2 and a time_table of 0 and 1.
    KZ_TRY(KZvacs_set_times_kukan(obj, 2, times, divide));
    KZ_TRY(KZvacs_set_times_ncase(obj, 20));
    for (int i = 0; i < 20; ++i) {
        KZ_TRY(KZvacs_set_times_used(obj, i, 0, 0, 0, 0));
        KZ_TRY(KZvacs_set_times_magnify(obj, i, loadno, ramp, ramp, ramp, ramp));
    }
    return K_SUCCESS;
}

int KZvacs_get_step_item(OMobj_id obj, int* step, double* time) {
    return Io(obj, false).i("now_step", step).r("now_time", time).result();
}
// time is an input passed by pointer and must point at one double.
int KZvacs_set_step_item(OMobj_id obj, int step, const double* time) {
    return Io(obj, true).i("now_step", &step).r("now_time", w(time)).result();
}
