// Module read_solver_matrix: one stored load step loaded as read_solver loads it, from the files of one base
// name, then moved into the frame of a registration transform: points p' = (p - centre) M3 + centre + shift,
// vectors v' = v M3, matrices A' = A M. The result's nodes, displacements and node-force vectors are moved on
// every load; the model's nodes, the bone axes and the load and velocity cases on a full reload.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "fld.h"
#include "inout/common/rd_result.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

int KZfunc_read_solver_matrix(const char* base, const char* mtxname, int full, int changed_type, int K, OMobj_id out,
                              OMobj_id out_info, OMobj_id out_c1, OMobj_id out_c2, OMobj_id out_c3, OMobj_id out_c4,
                              OMobj_id out_c5, OMobj_id out_e1, OMobj_id out_e2);

namespace {

constexpr const char* kName = "read_solver_matrix";

bool ok(int status) { return status == OM_STAT_SUCCESS; }

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

struct Frame {
    KregistXform xf;
    float zero[3] = {0, 0, 0};
    void points(float* p, int n) const {
        std::vector<float> in(p, p + 3 * static_cast<size_t>(n));
        KZcalc_rot_rotrans_node(n, in.data(), xf.matrix, xf.xlate, xf.center, p);
    }
    void vectors(float* v, int n) const {
        std::vector<float> in(v, v + 3 * static_cast<size_t>(n));
        KZcalc_rot_rot_basef(xf.matrix, n, in.data(), zero, v);
    }
    // doubles of the parameter groups, mapped in single precision
    void vectors(double* v, int n) const {
        std::vector<float> f(v, v + 3 * static_cast<size_t>(n));
        vectors(f.data(), n);
        std::copy(f.begin(), f.end(), v);
    }
    void matrix(double* a) const {
        KmatF f, r;
        for (int k = 0; k < 16; ++k) f[k] = static_cast<float>(a[k]);
        KZcalc_mat_mul(f, xf.matrix, r);
        for (int k = 0; k < 16; ++k) a[k] = r[k];
    }
};

// The nodes of a field moved as points. 1 moved; 0 nothing to move (no nodes, not 3-D); -1 reported.
int map_nodes(const Frame& fr, OMobj_id f) {
    xp_long nn = 0;
    int nspace = 0;
    if (!ok(FLDget_nnodes_n(f, &nn))) return fail("FLDget_nnodes");
    if (nn < 1) return 0;
    if (!ok(FLDget_nspace(f, &nspace))) return fail("FLDget_nspace");
    if (nspace != 3) return 0;
    float* c = nullptr;
    xp_long size = 0;
    if (!ok(FLDget_coord_n(f, &c, &size, OM_GET_ARRAY_RW)) || !c) return fail("FLDget_coord");
    if (size >= nn * 3) fr.points(c, static_cast<int>(nn));
    ARRfree(c);
    return size >= nn * 3 ? 1 : fail("FLDget_coord");
}

// Node-data component `comp` of `f` (float vectors of 3 already checked) moved as vectors.
int map_vectors(const Frame& fr, OMobj_id f, int comp, xp_long n) {
    char* d = nullptr;
    xp_long size = 0;
    int type = DTYPE_FLOAT;
    if (!ok(FLDget_node_data_n(f, comp, &type, &d, &size, OM_GET_ARRAY_RW)) || !d) return fail("FLDget_node_data");
    const bool whole = size >= n * 3;
    if (whole) fr.vectors(reinterpret_cast<float*>(d), static_cast<int>(n));
    ARRfree(d);
    return whole ? 1 : fail("FLDget_node_data");
}

int map_axes(const Frame& fr, OMobj_id e2) {
    int calc[5] = {};
    if (KZvacs_get_baxis_calc(e2, calc) != K_SUCCESS) return fail("KZvacs_get_baxis_calc");
    for (int g = 0; g < 5; ++g) {
        if (!calc[g]) continue;
        int type = 0;
        double point[30], vector[15], alpha[5], beta[5];
        if (KZvacs_get_baxis_parts(e2, g, &type, point, vector, alpha, beta) != K_SUCCESS)
            return fail("KZvacs_get_baxis_parts");
        float p[30];
        for (int k = 0; k < 30; ++k) p[k] = static_cast<float>(point[k]);
        fr.points(p, 10);
        const float ref[2] = {0, 0};
        for (int s = 0; s < 5; ++s) {
            float v[3] = {0, 0, 0}, u[3] = {0, 0, 1}, a = 0, b = 0;
            KZcalc_measure_point2nvect(p + 6 * s, p + 6 * s + 3, v);
            // coinciding ends: the direction (0, 0, 1)
            if (v[0] != 0 || v[1] != 0 || v[2] != 0) KZcalc_measure_vector_norm(v, u);
            KZcalc_xyz_2_alphabeta(ref, u, &a, &b);
            for (int k = 0; k < 3; ++k) vector[3 * s + k] = u[k];
            alpha[s] = a;
            beta[s] = b;
        }
        for (int k = 0; k < 30; ++k) point[k] = p[k];
        if (KZvacs_set_baxis_parts(e2, g, type, point, vector, alpha, beta) != K_SUCCESS)
            return fail("KZvacs_set_baxis_parts");
    }
    return 1;
}

int map_loads(const Frame& fr, OMobj_id c2, int ncase) {
    for (int i = 0; i < ncase; ++i) {
        int type = 0, flags[3] = {}, nnodes = 0, subnum = 0;
        double units[3], matrix[16], rotate[3], displace = 0, sums[3];
        if (KZvacs_get_force_param(c2, i, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace, sums) !=
            K_SUCCESS)
            return fail("KZvacs_get_force_param");
        if (nnodes < 1) continue;
        fr.vectors(units, 1);
        fr.matrix(matrix);
        if (KZvacs_set_force_param(c2, i, type, flags, nnodes, subnum, units, matrix, rotate, &displace, sums) !=
            K_SUCCESS)
            return fail("KZvacs_set_force_param");
        int subflag[10] = {}, count = 0, list[11] = {};
        double subunit[30], submat[160];
        if (KZvacs_get_force_subval(c2, i, subflag, subunit, submat, &count, list) != K_SUCCESS)
            return fail("KZvacs_get_force_subval");
        // every sub-load, in use or not
        fr.vectors(subunit, 10);
        for (int k = 0; k < 10; ++k) fr.matrix(submat + 16 * k);
        if (KZvacs_set_force_subval(c2, i, subflag, subunit, submat) != K_SUCCESS)
            return fail("KZvacs_set_force_subval");
    }
    return 1;
}

int map_velocities(const Frame& fr, OMobj_id c4) {
    for (int i = 0; i < 5; ++i) {
        int nsolid = 0, nshell = 0;
        double units[3], matrix[16], mag = 0;
        if (KZvacs_get_veloc_item(c4, i, &nsolid, &nshell, units, matrix, &mag) != K_SUCCESS)
            return fail("KZvacs_get_veloc_item");
        if (nsolid < 1) continue;
        fr.vectors(units, 1);
        fr.matrix(matrix);
        if (KZvacs_set_veloc_item(c4, i, nsolid, nshell, units, matrix, &mag) != K_SUCCESS)
            return fail("KZvacs_set_veloc_item");
    }
    return 1;
}

// The displacement of the result field; a step without displacements has nothing to move.
int map_displacement(const Frame& fr, OMobj_id out) {
    int ncomp = 0, type = 0, veclen = 0;
    xp_long nn = 0;
    if (!ok(FLDget_node_data_ncomp(out, &ncomp))) return fail("FLDget_node_data_ncomp");
    if (ncomp == 0) return 1;
    if (ncomp != 1) return fail("node_data_ncomp is not 1.");
    if (!ok(FLDget_node_data_type(out, 0, &type))) return fail("FLDget_node_data_type");
    if (type != DTYPE_FLOAT) return fail("data type is not FLOAT.");
    if (!ok(FLDget_node_data_veclen(out, 0, &veclen))) return fail("FLDget_node_data_veclen");
    if (veclen != 3) return fail("node_data is not vector.");
    if (!ok(FLDget_nnodes_n(out, &nn))) return fail("FLDget_nnodes");
    return map_vectors(fr, out, 0, nn);
}

int map_lists(const Frame& fr, OMobj_id out) {
    for (const char* name : {"L1_data", "L2_data", "L3_data"}) {
        const OMobj_id l = OMfind_subobj(out, OMstr_to_name(name), OM_OBJ_RW);
        xp_long n = 0;
        if (OMis_null_obj(l) || !ok(FLDget_nnodes_n(l, &n)) || n < 1) continue;
        int ncomp = 0, type = 0, veclen = 0;
        if (!ok(FLDget_node_data_ncomp(l, &ncomp))) return fail("FLDget_node_data_ncomp");
        if (ncomp != 2) return fail("ncomp is not 2.");
        if (!ok(FLDget_node_data_type(l, 1, &type))) return fail("FLDget_node_data_type");
        if (type != DTYPE_FLOAT) return fail("data type is not FLOAT.");
        if (!ok(FLDget_node_data_veclen(l, 1, &veclen))) return fail("FLDget_node_data_veclen");
        if (veclen != 3) return fail("data type is not 3vector");
        if (map_vectors(fr, l, 1, n) != 1) return -1;
    }
    return 1;
}

}  // namespace

int KZfunc_read_solver_matrix(const char* base, const char* mtxname, int full, int changed_type, int K, OMobj_id out,
                              OMobj_id out_info, OMobj_id out_c1, OMobj_id out_c2, OMobj_id out_c3, OMobj_id out_c4,
                              OMobj_id out_c5, OMobj_id out_e1, OMobj_id out_e2) {
    const kz::readers::Module m{kName, OMnull_obj};
    int error = 0;
    if (kz::results::read_solver_stage(m, false, 3, base, base, full, changed_type, K,
                                       {out, out_info, out_c1, out_c2, out_c3, out_c4, out_c5, out_e1, out_e2},
                                       &error) != 1)
        return -1;
    int ncase = 0;
    if (full && KZvacs_get_force_ncase(out_c2, &ncase) != K_SUCCESS) return fail("KZvacs_get_force_ncase");

    if (std::strlen(mtxname) < 3) return 1;
    Frame fr;
    if (KZixport_read_regist(mtxname, &fr.xf) != 1) return fail("KZixport_read_regist");
    const int r = map_nodes(fr, out);
    if (r <= 0) return r == 0 ? 1 : -1;
    if (full) {
        // a model field without nodes has nothing to move; the rest is moved all the same
        if (map_nodes(fr, out_c1) < 0 || map_axes(fr, out_e2) != 1 || map_loads(fr, out_c2, ncase) != 1 ||
            map_velocities(fr, out_c4) != 1)
            return -1;
    }
    if (map_displacement(fr, out) != 1 || map_lists(fr, out) != 1) return -1;
    return 1;
}

int KZread_solver_matrix_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const kz::readers::Module m{kName, obj};
    char base[KZ_PATH_LEN], mtx[KZ_PATH_LEN] = {};
    int maxstep = 0;
    if (!kz::results::get_str(m, "filename", base)) return 0;
    char* s = nullptr;
    if (OMget_name_str_val(obj, OMstr_to_name("mtxname"), &s, 0) == OM_STAT_SUCCESS && s) {
        std::strncpy(mtx, s, sizeof mtx - 1);
    }
    std::free(s);
    if (!m.get_int("maxstep", &maxstep)) return 0;
    if (maxstep < 1) return 1;
    const KZmodule_params p(obj, kName);
    const int full = p.changed("filename", seq_num) || p.changed("mtxname", seq_num) ? 1 : 0;
    kz::results::Choice c;
    const int chosen = kz::results::read_choice(m, maxstep, &c);
    if (chosen != 1 || c.K == 0) return chosen;
    if (KZfunc_read_solver_matrix(base, mtx, full, c.changed_type, c.K, m.sub("out"), m.sub("out_info"),
                                  m.sub("out_c1"), m.sub("out_c2"), m.sub("out_c3"), m.sub("out_c4"), m.sub("out_c5"),
                                  m.sub("out_e1"), m.sub("out_e2")) != 1) {
        m.report("KZfunc_read_solver_matrix");
        return 0;
    }
    return m.step(KZvacs_set_step_item(m.sub("out_e3"), c.now_step, &c.now_time), "KZvacs_set_step_item") ? 1 : 0;
}
