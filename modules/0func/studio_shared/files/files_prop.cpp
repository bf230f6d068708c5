// Property file into the cell data of the model field and into the material property group.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KZfiles.h"
#include "forms/KZforms_prop.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "arr.h"
#include "files_internal.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::files {

namespace {

const char* const kLabels[6] = {"yangu", "poisson", "rinkai", "koufuku", "kanwa", "mitsudo"};

// Magic and the seven counts: nsolid, nrubb, nshell, ngap, ngapsh, ntouchgrp, ntrussgrp.
bool read_head(BinReader& r, int32_t c[7]) {
    if (!read_magic(r, "PRP130", 6) || !r.i32s(c, 7)) return false;
    for (int k = 0; k < 7; ++k)
        if (c[k] < 0) return false;
    return true;
}

// Six components of n float values, read from r into the cell data of one cell set.
bool read_cell_data(BinReader& r, OMobj_id field, int set, int64_t n, uint64_t skip_between) {
    OMobj_id cs;
    if (FLDget_cell_set(field, set, &cs) != 1 || FLDset_cell_data_ncomp(cs, 6) != 1) return false;
    for (int k = 0; k < 6; ++k) {
        if (FLDset_cell_data_comp(cs, k, 1, kLabels[k], "") != 1 || FLDset_cell_data_type(cs, k, DTYPE_FLOAT) != 1)
            return false;
        int type = DTYPE_FLOAT;
        char* data = nullptr;
        xp_long size = 0;
        if (FLDget_cell_data_n(cs, k, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data) return false;
        const bool ok = type == DTYPE_FLOAT && size >= n && r.f32s(reinterpret_cast<float*>(data), static_cast<size_t>(n));
        ARRfree(data);
        if (!ok) return false;
    }
    return r.skip(skip_between);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The bone entry g of the record into entry g of "bones".
bool store_bone(OMobj_id prop, const PRJform_proplimit& L, int g) {
    const PRJform_proplimit_bones& b = L.bones;
    const double k[6] = {b.k_young[g], b.k_poisson[g], b.k_stress[g], b.k_yield[g], b.k_relax[g], b.k_density[g]};
    const int h[6] = {b.f_young[g], b.f_poisson[g], b.f_stress[g], b.f_yield[g], b.f_relax[g], b.f_density[g]};
    const double solid[5] = {b.f_ten_rel[g], b.f_com_rel[g], b.f_brstrain[g], b.f_mass1[g], b.f_mass2[g]};
    const double shv[6] = {b.sh_young[g], b.sh_poisson[g], b.sh_stress[g], b.sh_yield[g], b.sh_relax[g], b.sh_density[g]};
    const double shell[5] = {b.sh_ten_rel[g], b.sh_com_rel[g], b.sh_brstrain[g], b.sh_mass1[g], b.sh_mass2[g]};
    return KZvacs_set_prop_bones_mode(prop, g, b.proptype[g]) == 1 && KZvacs_set_prop_bones_kvalues(prop, g, k) == 1 &&
           KZvacs_set_prop_bones_hvalues(prop, g, h) == 1 &&
           KZvacs_set_prop_bones_harray_young(prop, g, b.f_young_did[g], b.f_young_n[g], b.f_young_pnt[g], b.f_young_type[g]) == 1 &&
           KZvacs_set_prop_bones_harray_poisson(prop, g, b.f_poisson_did[g], b.f_poisson_n[g], b.f_poisson_pnt[g], b.f_poisson_type[g]) == 1 &&
           KZvacs_set_prop_bones_harray_stress(prop, g, b.f_stress_did[g], b.f_stress_n[g], b.f_stress_pnt[g], b.f_stress_type[g]) == 1 &&
           KZvacs_set_prop_bones_harray_yield(prop, g, b.f_yield_did[g], b.f_yield_n[g], b.f_yield_pnt[g], b.f_yield_type[g]) == 1 &&
           KZvacs_set_prop_bones_harray_relax(prop, g, b.f_relax_did[g], b.f_relax_n[g], b.f_relax_pnt[g], b.f_relax_type[g]) == 1 &&
           KZvacs_set_prop_bones_opt_density(prop, g, &b.dens_a[g], &b.dens_b[g], b.dens_lim1[g], &b.dens_val1[g],
                                             b.dens_lim2[g], &b.dens_val2[g]) == 1 &&
           KZvacs_set_prop_bones_opt_young(prop, g, b.yong_lim1[g], &b.yong_val1[g], b.yong_lim2[g], &b.yong_val2[g]) == 1 &&
           KZvacs_set_prop_bones_solid_opt(prop, g, b.f_yieldlim[g], b.f_yieldfunc[g], solid) == 1 &&
           KZvacs_set_prop_bones_ctpos(prop, g, b.f_refimp[g] >= 0 ? 1 : 0, b.f_refimp[g]) == 1 &&
           KZvacs_set_prop_bones_shell(prop, g, &b.sh_thick[g], b.sh_method[g], &b.sh_cortex[g], &b.sh_cortex_dens[g],
                                       shv, b.sh_dens_lim1[g], &b.sh_dens_val1[g], b.sh_dens_lim2[g],
                                       &b.sh_dens_val2[g], b.sh_yong_lim1[g], &b.sh_yong_val1[g], b.sh_yong_lim2[g],
                                       &b.sh_yong_val2[g]) == 1 &&
           KZvacs_set_prop_bones_shell_opt(prop, g, b.sh_yieldfunc[g], shell) == 1;
}

bool store_other(OMobj_id prop, const PRJform_proplimit& L, int g) {
    const PRJform_proplimit_others& o = L.others;
    const double so[6] = {o.so_young[g], o.so_poisson[g], o.so_stress[g], o.so_yield[g], o.so_relax[g], o.so_density[g]};
    const double so5[5] = {o.so_ten_rel[g], o.so_com_rel[g], o.so_brstrain[g], o.so_mass1[g], o.so_mass2[g]};
    const double sh[6] = {o.sh_young[g], o.sh_poisson[g], o.sh_stress[g], o.sh_yield[g], o.sh_relax[g], o.sh_density[g]};
    const double sh5[5] = {o.sh_ten_rel[g], o.sh_com_rel[g], o.sh_brstrain[g], o.sh_mass1[g], o.sh_mass2[g]};
    return KZvacs_set_prop_others_kinds(prop, g, o.mat_kinds[g]) == 1 &&
           KZvacs_set_prop_others_solid(prop, g, so, o.so_yieldfunc[g], so5) == 1 &&
           KZvacs_set_prop_others_shell(prop, g, &o.sh_thick[g], o.sh_method[g], sh, o.sh_yieldfunc[g], sh5) == 1;
}

bool store_rubber(OMobj_id prop, const PRJform_proplimit& L, int g) {
    const PRJform_proplimit_rubber& u = L.rubber;
    const double v[6] = {u.rubb_c1[g], u.rubb_c2[g], u.rubb_young[g], u.rubb_density[g], u.rubb_mass1[g], u.rubb_mass2[g]};
    return KZvacs_set_prop_rubber(prop, g, u.rubb_kinds[g], v) == 1;
}

// The material-group part, entry by entry: each entry is stored once it has been read whole.
int read_param(BinReader& r, std::FILE* fp, OMobj_id prop) {
    int32_t c[7];
    if (!read_head(r, c)) return -1;
    const int32_t nsolid = c[0], nshell = c[2], ngap = c[3], ngapsh = c[4], ntouch = c[5], ntruss = c[6];
    if (!r.skip(25ull * nsolid + 28ull * nshell + 20ull * ngap + 8ull * ngapsh)) return -1;
    std::vector<float> fric, speed;
    if (ntouch > 0) {
        if (!r.fits(ntouch, 8)) return -1;
        fric.resize(static_cast<size_t>(ntouch));
        speed.resize(static_cast<size_t>(ntouch));
        if (!r.f32s(fric.data(), fric.size()) || !r.f32s(speed.data(), speed.size())) return -1;
    }
    // a truss record takes at least 20 bytes
    if (!r.fits(ntruss, 20)) return -1;
    PRJform_prop_truss* trusses = nullptr;
    int32_t held = 0;
    auto release = [&](int rc) {
        free_prop_trusses(held, &trusses);
        return rc;
    };
    if (do_K_CHECK(KZforms_read_prop_truss(ntruss, &trusses, fp) != K_SUCCESS,
                   "KZforms_read_prop_truss(ntrussgrp, &trusses, ifp) != K_SUCCESS", __FILE__,
                   __LINE__, "KZfiles_read_prop_param"))
        return -1;
    held = ntruss;
    if (!r.attach(fp) || !r.skip(24ull * nsolid + 24ull * nshell)) return release(-1);
    auto lim = std::make_unique<PRJform_proplimit>();
    std::memset(lim.get(), 0, sizeof(PRJform_proplimit));
    KZforms_init_proplimit(lim.get());
    int rc = 1;
    for (int g = 0; g < 10 && rc == 1; ++g)
        if (!read_proplimit_bone(r, lim.get(), g) || !store_bone(prop, *lim, g)) rc = -1;
    for (int g = 0; g < 10 && rc == 1; ++g)
        if (!read_proplimit_other(r, lim.get(), g) || !store_other(prop, *lim, g)) rc = -1;
    for (int g = 0; g < 10 && rc == 1; ++g)
        if (!read_proplimit_rubber(r, lim.get(), g) || !store_rubber(prop, *lim, g)) rc = -1;
    KZforms_free_proplimit(lim.get());
    if (rc != 1) return release(-1);
    int32_t ngrp = 0;
    if (!r.i32(ngrp) || !r.fits(ngrp, 48) || KZvacs_set_prop_spec_ngrp(prop, ngrp, ntouch, ntruss) != 1)
        return release(-1);
    for (int32_t i = 0; i < ngrp; ++i) {
        PRJform_gapgroup gp{};
        if (!read_proplimit_gap(r, &gp) ||
            KZvacs_set_prop_gap_param(prop, i, gp.gap_lencalc, &gp.gap_minleng, &gp.gap_fixleng, gp.gap_select_l,
                                      &gp.gap_param_l, &gp.gap_coeff, &gp.gap_fric, &gp.gap_speed) != 1)
            return release(-1);
    }
    for (int32_t i = 0; i < ntouch; ++i)
        if (KZvacs_set_prop_touch_param(prop, i, &fric[i], &speed[i]) != 1) return release(-1);
    for (int32_t i = 0; i < ntruss; ++i)
        if (do_K_CHECK(KZvacs_set_prop_truss_param(prop, i, trusses + i) != K_SUCCESS,
                       "KZvacs_set_prop_truss_param(out, i, trusses + i) != K_SUCCESS", __FILE__,
                       __LINE__, "KZfiles_read_prop_param"))
            return release(-1);
    return release(1);
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_read_prop(const char* path, const KgeomAfterInfo info, OMobj_id field) {
    if (!info) return -1;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    int32_t c[7];
    if (!read_head(r, c)) return -1;
    const int32_t nsolid = c[0], nshell = c[2];
    if (nsolid < 1 || nsolid != info[10] || nshell != info[9]) return -1;
    // the element arrays must be in the file before the field changes
    if (!r.fits(nsolid, 25) || 25ull * nsolid + 28ull * nshell > r.remaining()) return -1;
    if (!r.skip(static_cast<uint64_t>(nsolid)) || !read_cell_data(r, field, 0, nsolid, 0)) return -1;
    if (nshell > 0 && !read_cell_data(r, field, 1, nshell, 0)) return -1;
    return 1;
}

std::string KZfiles_prop_fault(const char* path, const KgeomAfterInfo info) {
    kz::BinReader r;
    int32_t c[7];
    if (info && path && r.open(path) && read_head(r, c) && (c[0] != info[10] || c[2] != info[9])) {
        const std::string n = std::to_string(c[0]), m = std::to_string(c[2]);
        const std::string a = std::to_string(info[10]), b = std::to_string(info[9]);
        if (KZlang_check_lang())
            return std::string("KZfiles_read_prop: property file ") + path + " is of another model: " + n +
                   " solids and " + m + " shells, the model has " + a + " and " + b;
        return std::string("KZfiles_read_prop: 材料特性ファイル ") + path + " は別のモデルのものです: ソリッド " + n +
               "、シェル " + m + " (モデルはソリッド " + a + "、シェル " + b + ")";
    }
    return KZmodule_file_fault("KZfiles_read_prop", path);
}

int KZfiles_read_prop_param(const char* path, OMobj_id prop) {
    if (!path) return 0;
    std::FILE* fp = std::fopen(path, "rb");
    if (!fp) return 0;
    std::unique_ptr<std::FILE, FileCloser> hold(fp);
    kz::BinReader r;
    if (!r.attach(fp)) return -1;
    return read_param(r, fp, prop);
}
