// Material property group: bone, other and rubber materials, law tables, gaps, contacts and truss tension tables.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/KZforms_prop.h"
#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"
#include "arr.h"

using kz::vacs::Io;

namespace {

template <typename T>
T* w(const T* p) {
    return const_cast<T*>(p);
}

const char* const kK[6] = {"k_young", "k_poisson", "k_stress", "k_yield", "k_relax", "k_density"};
const char* const kF[6] = {"f_young", "f_poisson", "f_stress", "f_yield", "f_relax", "f_density"};
const char* const kSh[6] = {"sh_young", "sh_poisson", "sh_stress", "sh_yield", "sh_relax", "sh_density"};
const char* const kSo[6] = {"so_young", "so_poisson", "so_stress", "so_yield", "so_relax", "so_density"};
const char* const kBlockF[5] = {"f_ten_rel", "f_com_rel", "f_brstrain", "f_mass1", "f_mass2"};
const char* const kBlockSh[5] = {"sh_ten_rel", "sh_com_rel", "sh_brstrain", "sh_mass1", "sh_mass2"};
const char* const kBlockSo[5] = {"so_ten_rel", "so_com_rel", "so_brstrain", "so_mass1", "so_mass2"};
const char* const kRubber[6] = {"rubb_c1", "rubb_c2", "rubb_young", "rubb_density", "rubb_mass1", "rubb_mass2"};

void reals(Io& io, const char* const* names, double* v, int n) {
    for (int k = 0; k < n; ++k) io.r(names[k], &v[k]);
}

OMobj_id entry(OMobj_id obj, const char* arr, int i, bool set) { return kz::vacs::element(obj, arr, i, set); }

struct Law {
    std::string type, did, n, pnt;
    explicit Law(const char* p)
        : type(std::string("f_") + p + "_type"), did(std::string("f_") + p + "_did"), n(std::string("f_") + p + "_n"),
          pnt(std::string("f_") + p + "_pnt") {}
};

int law_read(OMobj_id obj, int i, const char* prop, int* did, int* n, double** rows, int* type) {
    *rows = nullptr;
    const Law l(prop);
    Io io(entry(obj, "bones", i, false), false);
    KZ_TRY(io.i(l.type.c_str(), type).i(l.did.c_str(), did).i(l.n.c_str(), n).result());
    if (*n < 1) return K_SUCCESS;
    return io.p(l.pnt.c_str(), rows).result();
}

int law_write(OMobj_id obj, int i, const char* prop, int did, int n, const double* rows, int type) {
    const Law l(prop);
    Io io(entry(obj, "bones", i, true), true);
    KZ_TRY(io.i(l.type.c_str(), &type).i(l.did.c_str(), &did).i(l.n.c_str(), &n).result());
    if (n < 1) return K_SUCCESS;
    // the rows copied are checked against the length of the kit's array
    const int64_t count = static_cast<int64_t>(n) * (type == 2 ? 5 : 2);
    return io.a(l.pnt.c_str(), w(rows), count).result();
}

int opt_density(OMobj_id obj, int i, bool set, double* a, double* b, int* lim1, double* val1, int* lim2,
                double* val2) {
    Io io(entry(obj, "bones", i, set), set);
    io.r("dens_a", a).r("dens_b", b).i("dens_lim1", lim1).r("dens_val1", val1).i("dens_lim2", lim2);
    return io.r("dens_val2", val2).result();
}

int opt_young(OMobj_id obj, int i, bool set, int* lim1, double* val1, int* lim2, double* val2) {
    Io io(entry(obj, "bones", i, set), set);
    return io.i("yong_lim1", lim1).r("yong_val1", val1).i("yong_lim2", lim2).r("yong_val2", val2).result();
}

int solid_opt(OMobj_id obj, int i, bool set, int* yieldlim, int* yieldfunc, double* block) {
    Io io(entry(obj, "bones", i, set), set);
    io.i("f_yieldlim", yieldlim).i("f_yieldfunc", yieldfunc);
    reals(io, kBlockF, block, 5);
    return io.result();
}

int bone_shell(OMobj_id obj, int i, bool set, double* thick, int* method, double* cortex, double* cortex_dens,
               double* values, int* dlim1, double* dval1, int* dlim2, double* dval2, int* ylim1, double* yval1,
               int* ylim2, double* yval2) {
    Io io(entry(obj, "bones", i, set), set);
    io.r("sh_thick", thick).i("sh_method", method).r("sh_cortex", cortex).r("sh_cortex_dens", cortex_dens);
    reals(io, kSh, values, 6);
    io.i("sh_dens_lim1", dlim1).r("sh_dens_val1", dval1).i("sh_dens_lim2", dlim2).r("sh_dens_val2", dval2);
    io.i("sh_yong_lim1", ylim1).r("sh_yong_val1", yval1).i("sh_yong_lim2", ylim2).r("sh_yong_val2", yval2);
    return io.result();
}

int shell_opt(OMobj_id obj, int i, bool set, int* yieldfunc, double* block) {
    Io io(entry(obj, "bones", i, set), set);
    io.i("sh_yieldfunc", yieldfunc);
    reals(io, kBlockSh, block, 5);
    return io.result();
}

int others_solid(OMobj_id obj, int i, bool set, double* values, int* yieldfunc, double* block) {
    Io io(entry(obj, "others", i, set), set);
    reals(io, kSo, values, 6);
    io.i("so_yieldfunc", yieldfunc);
    reals(io, kBlockSo, block, 5);
    return io.result();
}

int others_shell(OMobj_id obj, int i, bool set, double* thick, int* method, double* values, int* yieldfunc,
                 double* block) {
    Io io(entry(obj, "others", i, set), set);
    io.r("sh_thick", thick).i("sh_method", method);
    reals(io, kSh, values, 6);
    io.i("sh_yieldfunc", yieldfunc);
    reals(io, kBlockSh, block, 5);
    return io.result();
}

int rubber(OMobj_id obj, int i, bool set, int* kinds, double* block) {
    Io io(entry(obj, "rubber", i, set), set);
    io.i("rubb_kinds", kinds);
    reals(io, kRubber, block, 6);
    return io.result();
}

int gap_param(OMobj_id obj, int i, bool set, int* lencalc, double* minleng, double* fixleng, int* select_l,
              double* param_l, double* coeff, float* fric, float* speed) {
    Io io(entry(obj, "gaps", i, set), set);
    io.i("gap_lencalc", lencalc).r("gap_minleng", minleng).r("gap_fixleng", fixleng);
    if (set) {
        double select = static_cast<double>(*select_l);  // written through the real accessor
        io.r("gap_select_l", &select);
    } else {
        io.i("gap_select_l", select_l);
    }
    io.r("gap_param_l", param_l).r("gap_coeff", coeff).rf("gap_fric", fric).rf("gap_speed", speed);
    return io.result();
}

#define KZ_CHECK_RET(cond, text)                                                         \
    do {                                                                                 \
        if (do_K_CHECK(!!(cond), text, __FILE__, __LINE__, __func__)) return -1;        \
    } while (0)

}  // namespace

int KZvacs_get_prop_bones_mode(OMobj_id obj, int i, int* proptype) {
    return Io(entry(obj, "bones", i, false), false).i("proptype", proptype).result();
}
int KZvacs_set_prop_bones_mode(OMobj_id obj, int i, int proptype) {
    return Io(entry(obj, "bones", i, true), true).i("proptype", &proptype).result();
}
int KZvacs_get_prop_bones_kvalues(OMobj_id obj, int i, double* values) {
    Io io(entry(obj, "bones", i, false), false);
    reals(io, kK, values, 6);
    return io.result();
}
int KZvacs_set_prop_bones_kvalues(OMobj_id obj, int i, const double* values) {
    Io io(entry(obj, "bones", i, true), true);
    reals(io, kK, w(values), 6);
    return io.result();
}
int KZvacs_get_prop_bones_hvalues(OMobj_id obj, int i, int* laws) {
    Io io(entry(obj, "bones", i, false), false);
    for (int k = 0; k < 6; ++k) io.i(kF[k], &laws[k]);
    return io.result();
}
int KZvacs_set_prop_bones_hvalues(OMobj_id obj, int i, const int* laws) {
    Io io(entry(obj, "bones", i, true), true);
    for (int k = 0; k < 6; ++k) io.i(kF[k], w(&laws[k]));
    return io.result();
}

#define KZ_LAW(prop)                                                                                       \
    int KZvacs_getp_prop_bones_harray_##prop(OMobj_id obj, int i, int* did, int* n, double** rows, int* type) { \
        return law_read(obj, i, #prop, did, n, rows, type);                                                \
    }                                                                                                      \
    int KZvacs_set_prop_bones_harray_##prop(OMobj_id obj, int i, int did, int n, const double* rows, int type) { \
        return law_write(obj, i, #prop, did, n, rows, type);                                               \
    }
KZ_LAW(young)
KZ_LAW(poisson)
KZ_LAW(stress)
KZ_LAW(yield)
KZ_LAW(relax)
#undef KZ_LAW

int KZvacs_get_prop_bones_opt_density(OMobj_id obj, int i, double* dens_a, double* dens_b, int* dens_lim1,
                                      double* dens_val1, int* dens_lim2, double* dens_val2) {
    return opt_density(obj, i, false, dens_a, dens_b, dens_lim1, dens_val1, dens_lim2, dens_val2);
}
int KZvacs_set_prop_bones_opt_density(OMobj_id obj, int i, const double* dens_a, const double* dens_b, int dens_lim1,
                                      const double* dens_val1, int dens_lim2, const double* dens_val2) {
    return opt_density(obj, i, true, w(dens_a), w(dens_b), &dens_lim1, w(dens_val1), &dens_lim2, w(dens_val2));
}
int KZvacs_get_prop_bones_opt_young(OMobj_id obj, int i, int* yong_lim1, double* yong_val1, int* yong_lim2,
                                    double* yong_val2) {
    return opt_young(obj, i, false, yong_lim1, yong_val1, yong_lim2, yong_val2);
}
int KZvacs_set_prop_bones_opt_young(OMobj_id obj, int i, int yong_lim1, const double* yong_val1, int yong_lim2,
                                    const double* yong_val2) {
    return opt_young(obj, i, true, &yong_lim1, w(yong_val1), &yong_lim2, w(yong_val2));
}
int KZvacs_get_prop_bones_solid_opt(OMobj_id obj, int i, int* f_yieldlim, int* f_yieldfunc, double* block) {
    return solid_opt(obj, i, false, f_yieldlim, f_yieldfunc, block);
}
int KZvacs_set_prop_bones_solid_opt(OMobj_id obj, int i, int f_yieldlim, int f_yieldfunc, const double* block) {
    return solid_opt(obj, i, true, &f_yieldlim, &f_yieldfunc, w(block));
}
int KZvacs_get_prop_bones_ctpos(OMobj_id obj, int i, int* f_ctpos, int* f_refimp) {
    return Io(entry(obj, "bones", i, false), false).i("f_ctpos", f_ctpos).i("f_refimp", f_refimp).result();
}
int KZvacs_set_prop_bones_ctpos(OMobj_id obj, int i, int f_ctpos, int f_refimp) {
    return Io(entry(obj, "bones", i, true), true).i("f_ctpos", &f_ctpos).i("f_refimp", &f_refimp).result();
}
int KZvacs_get_prop_bones_shell(OMobj_id obj, int i, double* sh_thick, int* sh_method, double* sh_cortex,
                                double* sh_cortex_dens, double* values, int* sh_dens_lim1, double* sh_dens_val1,
                                int* sh_dens_lim2, double* sh_dens_val2, int* sh_yong_lim1, double* sh_yong_val1,
                                int* sh_yong_lim2, double* sh_yong_val2) {
    return bone_shell(obj, i, false, sh_thick, sh_method, sh_cortex, sh_cortex_dens, values, sh_dens_lim1,
                      sh_dens_val1, sh_dens_lim2, sh_dens_val2, sh_yong_lim1, sh_yong_val1, sh_yong_lim2,
                      sh_yong_val2);
}
int KZvacs_set_prop_bones_shell(OMobj_id obj, int i, const double* sh_thick, int sh_method, const double* sh_cortex,
                                const double* sh_cortex_dens, const double* values, int sh_dens_lim1,
                                const double* sh_dens_val1, int sh_dens_lim2, const double* sh_dens_val2,
                                int sh_yong_lim1, const double* sh_yong_val1, int sh_yong_lim2,
                                const double* sh_yong_val2) {
    return bone_shell(obj, i, true, w(sh_thick), &sh_method, w(sh_cortex), w(sh_cortex_dens), w(values),
                      &sh_dens_lim1, w(sh_dens_val1), &sh_dens_lim2, w(sh_dens_val2), &sh_yong_lim1,
                      w(sh_yong_val1), &sh_yong_lim2, w(sh_yong_val2));
}
int KZvacs_get_prop_bones_shell_opt(OMobj_id obj, int i, int* sh_yieldfunc, double* block) {
    return shell_opt(obj, i, false, sh_yieldfunc, block);
}
int KZvacs_set_prop_bones_shell_opt(OMobj_id obj, int i, int sh_yieldfunc, const double* block) {
    return shell_opt(obj, i, true, &sh_yieldfunc, w(block));
}
int KZvacs_get_prop_others_kinds(OMobj_id obj, int i, int* mat_kinds) {
    return Io(entry(obj, "others", i, false), false).i("mat_kinds", mat_kinds).result();
}
int KZvacs_set_prop_others_kinds(OMobj_id obj, int i, int mat_kinds) {
    return Io(entry(obj, "others", i, true), true).i("mat_kinds", &mat_kinds).result();
}
int KZvacs_get_prop_others_solid(OMobj_id obj, int i, double* values, int* so_yieldfunc, double* block) {
    return others_solid(obj, i, false, values, so_yieldfunc, block);
}
int KZvacs_set_prop_others_solid(OMobj_id obj, int i, const double* values, int so_yieldfunc, const double* block) {
    return others_solid(obj, i, true, w(values), &so_yieldfunc, w(block));
}
int KZvacs_get_prop_others_shell(OMobj_id obj, int i, double* sh_thick, int* sh_method, double* values,
                                 int* sh_yieldfunc, double* block) {
    return others_shell(obj, i, false, sh_thick, sh_method, values, sh_yieldfunc, block);
}
int KZvacs_set_prop_others_shell(OMobj_id obj, int i, const double* sh_thick, int sh_method, const double* values,
                                 int sh_yieldfunc, const double* block) {
    return others_shell(obj, i, true, w(sh_thick), &sh_method, w(values), &sh_yieldfunc, w(block));
}
int KZvacs_get_prop_rubber(OMobj_id obj, int i, int* rubb_kinds, double* block) {
    return rubber(obj, i, false, rubb_kinds, block);
}
int KZvacs_set_prop_rubber(OMobj_id obj, int i, int rubb_kinds, const double* block) {
    return rubber(obj, i, true, &rubb_kinds, w(block));
}

// Resets entries 0 to 9 of the bone, other and rubber arrays and empties the special elements.
int KZvacs_set_prop_init(OMobj_id obj) {
    const double zeros[6] = {0, 0, 0, 0, 0, 0};
    const int izeros[6] = {0, 0, 0, 0, 0, 0};
    const double block[5] = {1.0, 1.0, 3000.0, 0.0, 0.0};
    const double dens1 = 2e-6, dens2 = 1e-9, young1 = 1.5, young2 = 5000.0, zero = 0.0;
    for (int i = 0; i < 10; ++i) {
        KZ_TRY(KZvacs_set_prop_bones_mode(obj, i, 1));
        KZ_TRY(KZvacs_set_prop_bones_kvalues(obj, i, zeros));
        KZ_TRY(KZvacs_set_prop_bones_hvalues(obj, i, izeros));
        KZ_TRY(KZvacs_set_prop_bones_harray_young(obj, i, 0, 0, nullptr, 0));
        KZ_TRY(KZvacs_set_prop_bones_harray_poisson(obj, i, 0, 0, nullptr, 0));
        KZ_TRY(KZvacs_set_prop_bones_harray_stress(obj, i, 0, 0, nullptr, 0));
        KZ_TRY(KZvacs_set_prop_bones_harray_yield(obj, i, 0, 0, nullptr, 0));
        KZ_TRY(KZvacs_set_prop_bones_harray_relax(obj, i, 0, 0, nullptr, 0));
        KZ_TRY(KZvacs_set_prop_bones_opt_density(obj, i, &zero, &zero, 0, &dens1, 0, &dens2));
        KZ_TRY(KZvacs_set_prop_bones_solid_opt(obj, i, 1, 2, block));
        KZ_TRY(KZvacs_set_prop_bones_ctpos(obj, i, 0, -1));
        KZ_TRY(KZvacs_set_prop_bones_shell(obj, i, &zero, 0, &zero, &zero, zeros, 0, &dens1, 0, &dens2, 1, &young1, 0,
                                           &young2));
        KZ_TRY(KZvacs_set_prop_bones_shell_opt(obj, i, 2, block));
    }
    for (int i = 0; i < 10; ++i) {
        KZ_TRY(KZvacs_set_prop_others_kinds(obj, i, 0));
        KZ_TRY(KZvacs_set_prop_others_solid(obj, i, zeros, 2, block));
        KZ_TRY(KZvacs_set_prop_others_shell(obj, i, &zero, 0, zeros, 2, block));
    }
    for (int i = 0; i < 10; ++i) KZ_TRY(KZvacs_set_prop_rubber(obj, i, 0, zeros));
    return KZvacs_set_prop_spec_ngrp(obj, 0, 0, 0);
}

// ---- special elements ----

int KZvacs_get_prop_spec_ngrp(OMobj_id obj, int* gaps, int* contacts, int* trusses) {
    KZ_TRY(Io(obj, false).i("gap_ngrp", gaps).i("touch_ngrp", contacts).result());
    OMobj_id trusses_id = OMfind_subobj(obj, OMstr_to_name("trusses"), OM_OBJ_RW);
    KZ_CHECK_RET(OMis_null_obj(trusses_id),
                 "OMis_null_obj(trusses_id = OMfind_subobj(obj, OMstr_to_name(\"trusses\"), OM_OBJ_RW))");
    int ntruss = 0;
    KZ_CHECK_RET(OMget_array_size(trusses_id, &ntruss) != K_SUCCESS, "OMget_array_size(trusses_id, ntruss) != K_SUCCESS");
    *trusses = ntruss;
    return K_SUCCESS;
}

int KZvacs_set_prop_spec_ngrp(OMobj_id obj, int gaps, int contacts, int trusses) {
    KZ_TRY(Io(obj, true).i("gap_ngrp", &gaps).i("touch_ngrp", &contacts).result());
    OMobj_id trusses_id = OMfind_subobj(obj, OMstr_to_name("trusses"), OM_OBJ_RW);
    KZ_CHECK_RET(OMis_null_obj(trusses_id),
                 "OMis_null_obj(trusses_id = OMfind_subobj(obj, OMstr_to_name(\"trusses\"), OM_OBJ_RW))");
    KZ_CHECK_RET(OMset_array_size(trusses_id, trusses) != K_SUCCESS, "OMset_array_size(trusses_id, ntruss) != K_SUCCESS");
    return K_SUCCESS;
}

int KZvacs_get_prop_gap_param(OMobj_id obj, int i, int* gap_lencalc, double* gap_minleng, double* gap_fixleng,
                              int* gap_select_l, double* gap_param_l, double* gap_coeff, float* gap_fric,
                              float* gap_speed) {
    return gap_param(obj, i, false, gap_lencalc, gap_minleng, gap_fixleng, gap_select_l, gap_param_l, gap_coeff,
                     gap_fric, gap_speed);
}
int KZvacs_set_prop_gap_param(OMobj_id obj, int i, int gap_lencalc, const double* gap_minleng,
                              const double* gap_fixleng, int gap_select_l, const double* gap_param_l,
                              const double* gap_coeff, const float* gap_fric, const float* gap_speed) {
    return gap_param(obj, i, true, &gap_lencalc, w(gap_minleng), w(gap_fixleng), &gap_select_l, w(gap_param_l),
                     w(gap_coeff), w(gap_fric), w(gap_speed));
}
int KZvacs_get_prop_touch_param(OMobj_id obj, int i, float* touch_fric, float* touch_speed) {
    return Io(entry(obj, "touchs", i, false), false).rf("touch_fric", touch_fric).rf("touch_speed", touch_speed).result();
}
int KZvacs_set_prop_touch_param(OMobj_id obj, int i, const float* touch_fric, const float* touch_speed) {
    return Io(entry(obj, "touchs", i, true), true)
        .rf("touch_fric", w(touch_fric))
        .rf("touch_speed", w(touch_speed))
        .result();
}

// Reads truss entry i into the record, whose earlier heap parts are released first.
int KZvacs_get_prop_truss_param(OMobj_id obj, int i, PRJform_prop_truss* truss) {
    free_prop_truss(truss);
    const OMobj_name nm_tension = OMstr_to_name("tension");
    OMobj_id trusses_id = OMfind_subobj(obj, OMstr_to_name("trusses"), OM_OBJ_RD);
    if (OMis_null_obj(trusses_id)) return -1;
    OMobj_id trs_id = OMnull_obj;
    if (OMget_array_val(trusses_id, i, &trs_id, OM_OBJ_RD) != OM_STAT_SUCCESS) return -1;
    OMobj_id ten_id = OMfind_subobj(trs_id, nm_tension, OM_OBJ_RD);
    if (OMis_null_obj(ten_id)) return -1;
    if (OMget_name_int_val(ten_id, OMstr_to_name("id"), &truss->id) != OM_STAT_SUCCESS) return -1;
    char* text = nullptr;
    if (OMget_name_str_val(ten_id, OMstr_to_name("name"), &text, 0) != OM_STAT_SUCCESS) {
        std::free(text);
        return -1;
    }
    const size_t len = text ? std::strlen(text) : 0;
    if (len >= static_cast<size_t>(INT32_MAX) - 1 ||
        do_K_ALLOC(&truss->name.chars, 1, static_cast<int32_t>(len + 2)) != K_SUCCESS) {
        std::free(text);
        return -1;
    }
    if (len) std::memcpy(truss->name.chars, text, len);
    truss->name.len = static_cast<int32_t>(len + 1);
    std::free(text);
    OMobj_id tbl_id = OMfind_subobj(ten_id, OMstr_to_name("table"), OM_OBJ_RD);
    if (OMis_null_obj(tbl_id)) return -1;
    int rows = 0;
    if (OMget_array_size(tbl_id, &rows) != OM_STAT_SUCCESS || rows < 0) return -1;
    truss->table.len = rows;
    if (do_K_ALLOC(&truss->table.rows, static_cast<int32_t>(sizeof(PRJform_tension_table::Row)), rows) != K_SUCCESS)
        return -1;
    for (int r = 0; r < rows; ++r) {
        OMobj_id row_id = OMnull_obj;
        if (OMget_array_val(tbl_id, r, &row_id, OM_OBJ_RD) != OM_STAT_SUCCESS) return -1;
        if (OMget_name_real_val(row_id, OMstr_to_name("strain"), &truss->table.rows[r].strain) != OM_STAT_SUCCESS)
            return -1;
        if (OMget_name_real_val(row_id, nm_tension, &truss->table.rows[r].tension) != OM_STAT_SUCCESS) return -1;
    }
    if (OMget_name_real_val(ten_id, OMstr_to_name("mag"), &truss->mag) != OM_STAT_SUCCESS) return -1;
    return K_SUCCESS;
}

// Writes the record into truss entry i; every failed step is reported.
int KZvacs_set_prop_truss_param(OMobj_id obj, int i, const PRJform_prop_truss* truss) {
    const OMobj_name nm_tension = OMstr_to_name("tension");
    OMobj_id trusses_id = OMfind_subobj(obj, OMstr_to_name("trusses"), OM_OBJ_RD);
    KZ_CHECK_RET(OMis_null_obj(trusses_id),
                 "OMis_null_obj(trusses_id = OMfind_subobj(obj, OMstr_to_name(\"trusses\"), OM_OBJ_RD))");
    OMobj_id trs_id = OMnull_obj;
    const int seq = i;
    KZ_CHECK_RET(OMget_array_val(trusses_id, seq, &trs_id, OM_OBJ_RD) != OM_STAT_SUCCESS,
                 "OMget_array_val(trusses_id, seq, &trs_id, OM_OBJ_RD) != OM_STAT_SUCCESS");
    OMobj_id ten_id = OMfind_subobj(trs_id, nm_tension, OM_OBJ_RD);
    KZ_CHECK_RET(OMis_null_obj(ten_id),
                 "OMis_null_obj(ten_id = OMfind_subobj(trs_id, OMstr_to_name(\"tension\"), OM_OBJ_RD))");
    KZ_CHECK_RET(OMset_name_int_val(ten_id, OMstr_to_name("id"), truss->id) != OM_STAT_SUCCESS,
                 "OMset_name_int_val(ten_id, OMstr_to_name(\"id\"), trs->id) != OM_STAT_SUCCESS");
    // the stored name may lack its terminator: at most len bytes of it are taken
    std::string name;
    if (truss->name.chars && truss->name.len > 0)
        name.assign(truss->name.chars, strnlen(truss->name.chars, static_cast<size_t>(truss->name.len)));
    KZ_CHECK_RET(OMset_name_str_val(ten_id, OMstr_to_name("name"), name.c_str()) != OM_STAT_SUCCESS,
                 "OMset_name_str_val(ten_id, OMstr_to_name(\"name\"), trs->name.chars) != OM_STAT_SUCCESS");
    KZ_CHECK_RET(OMset_name_real_val(ten_id, OMstr_to_name("mag"), truss->mag) != OM_STAT_SUCCESS,
                 "OMset_name_real_val(ten_id, OMstr_to_name(\"mag\"), trs->mag) != OM_STAT_SUCCESS");
    OMobj_id tbl_id = OMfind_subobj(ten_id, OMstr_to_name("table"), OM_OBJ_RD);
    KZ_CHECK_RET(OMis_null_obj(tbl_id),
                 "OMis_null_obj(tbl_id = OMfind_subobj(ten_id, OMstr_to_name(\"table\"), OM_OBJ_RD))");
    const PRJform_tension_table* tbl = &truss->table;
    const int32_t rows = tbl->rows ? tbl->len : 0;
    KZ_CHECK_RET(OMset_array_size(tbl_id, rows) != OM_STAT_SUCCESS, "OMset_array_size(tbl_id, tbl->len) != OM_STAT_SUCCESS");
    for (int32_t r = 0; r < rows; ++r) {
        OMobj_id row_id = OMnull_obj;
        KZ_CHECK_RET(OMget_array_val(tbl_id, r, &row_id, OM_OBJ_RD) != OM_STAT_SUCCESS,
                     "OMget_array_val(tbl_id, i, &row_id, OM_OBJ_RD) != OM_STAT_SUCCESS");
        KZ_CHECK_RET(OMset_name_real_val(row_id, OMstr_to_name("strain"), tbl->rows[r].strain) != OM_STAT_SUCCESS,
                     "OMset_name_real_val(row_id, OMstr_to_name(\"strain\"), tbl->rows[i].strain) != OM_STAT_SUCCESS");
        KZ_CHECK_RET(OMset_name_real_val(row_id, nm_tension, tbl->rows[r].tension) != OM_STAT_SUCCESS,
                     "OMset_name_real_val(row_id, OMstr_to_name(\"tension\"), tbl->rows[i].tension) != OM_STAT_SUCCESS");
    }
    return K_SUCCESS;
}
