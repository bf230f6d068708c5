// The project's property file written from the per-element values the property module computed and from the
// material groups of the material property group, read at write time. The file is written whole under a
// temporary name and replaces the previous one only when complete.
#include <cstring>
#include <vector>

#include "KZfiles.h"
#include "forms/KZforms_prop.h"
#include "files_internal.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::files {
namespace {

using TableReader = int (*)(OMobj_id, int, int*, int*, double**, int*);

// One law table of bone group g into the record (a copy the record owns).
bool read_table(OMobj_id prop, int g, TableReader reader, const char* pnt, int32_t& did, int32_t& type, int32_t& n,
                double*& rows) {
    int d = 0, t = 0, m = 0;
    double* kit = nullptr;
    if (reader(prop, g, &d, &m, &kit, &t) != 1) return false;
    did = d, type = t, n = m > 0 ? m : 0;
    const int64_t count = int64_t{n} * (t == 2 ? 5 : 2);
    bool ok = true;
    if (count > 0) {
        ok = kit && holds(kz::vacs::element(prop, "bones", g, false), pnt, count) &&
             do_K_ALLOC(&rows, 8, static_cast<int32_t>(count)) == K_SUCCESS;
        if (ok) std::memcpy(rows, kit, sizeof(double) * static_cast<size_t>(count));
    }
    KZvacs_free_array(kit);
    return ok;
}

bool read_bone(OMobj_id prop, int g, PRJform_proplimit_bones& b) {
    int proptype = 0, laws[6] = {}, yieldlim = 0, yieldfunc = 0, ctpos = 0, refimp = 0, method = 0, shyield = 0;
    int dl1 = 0, dl2 = 0, yl1 = 0, yl2 = 0, sdl1 = 0, sdl2 = 0, syl1 = 0, syl2 = 0;
    double k[6] = {}, opt[5] = {}, sh[6] = {}, shopt[5] = {};
    if (KZvacs_get_prop_bones_mode(prop, g, &proptype) != 1 || KZvacs_get_prop_bones_kvalues(prop, g, k) != 1 ||
        KZvacs_get_prop_bones_hvalues(prop, g, laws) != 1)
        return false;
    if (!read_table(prop, g, KZvacs_getp_prop_bones_harray_young, "f_young_pnt", b.f_young_did[g], b.f_young_type[g],
                    b.f_young_n[g], b.f_young_pnt[g]) ||
        !read_table(prop, g, KZvacs_getp_prop_bones_harray_poisson, "f_poisson_pnt", b.f_poisson_did[g],
                    b.f_poisson_type[g], b.f_poisson_n[g], b.f_poisson_pnt[g]) ||
        !read_table(prop, g, KZvacs_getp_prop_bones_harray_stress, "f_stress_pnt", b.f_stress_did[g],
                    b.f_stress_type[g], b.f_stress_n[g], b.f_stress_pnt[g]) ||
        !read_table(prop, g, KZvacs_getp_prop_bones_harray_yield, "f_yield_pnt", b.f_yield_did[g], b.f_yield_type[g],
                    b.f_yield_n[g], b.f_yield_pnt[g]) ||
        !read_table(prop, g, KZvacs_getp_prop_bones_harray_relax, "f_relax_pnt", b.f_relax_did[g], b.f_relax_type[g],
                    b.f_relax_n[g], b.f_relax_pnt[g]))
        return false;
    if (KZvacs_get_prop_bones_opt_density(prop, g, &b.dens_a[g], &b.dens_b[g], &dl1, &b.dens_val1[g], &dl2,
                                          &b.dens_val2[g]) != 1 ||
        KZvacs_get_prop_bones_opt_young(prop, g, &yl1, &b.yong_val1[g], &yl2, &b.yong_val2[g]) != 1 ||
        KZvacs_get_prop_bones_solid_opt(prop, g, &yieldlim, &yieldfunc, opt) != 1 ||
        KZvacs_get_prop_bones_ctpos(prop, g, &ctpos, &refimp) != 1 ||
        KZvacs_get_prop_bones_shell(prop, g, &b.sh_thick[g], &method, &b.sh_cortex[g], &b.sh_cortex_dens[g], sh, &sdl1,
                                    &b.sh_dens_val1[g], &sdl2, &b.sh_dens_val2[g], &syl1, &b.sh_yong_val1[g], &syl2,
                                    &b.sh_yong_val2[g]) != 1 ||
        KZvacs_get_prop_bones_shell_opt(prop, g, &shyield, shopt) != 1)
        return false;
    b.proptype[g] = proptype;
    double* kv[6] = {&b.k_young[g], &b.k_poisson[g], &b.k_stress[g], &b.k_yield[g], &b.k_relax[g], &b.k_density[g]};
    int32_t* fv[6] = {&b.f_young[g], &b.f_poisson[g], &b.f_stress[g], &b.f_yield[g], &b.f_relax[g], &b.f_density[g]};
    double* sv[6] = {&b.sh_young[g], &b.sh_poisson[g], &b.sh_stress[g], &b.sh_yield[g], &b.sh_relax[g],
                     &b.sh_density[g]};
    for (int i = 0; i < 6; ++i) *kv[i] = k[i], *fv[i] = laws[i], *sv[i] = sh[i];
    double* ov[5] = {&b.f_ten_rel[g], &b.f_com_rel[g], &b.f_brstrain[g], &b.f_mass1[g], &b.f_mass2[g]};
    double* sov[5] = {&b.sh_ten_rel[g], &b.sh_com_rel[g], &b.sh_brstrain[g], &b.sh_mass1[g], &b.sh_mass2[g]};
    for (int i = 0; i < 5; ++i) *ov[i] = opt[i], *sov[i] = shopt[i];
    b.dens_lim1[g] = dl1, b.dens_lim2[g] = dl2, b.yong_lim1[g] = yl1, b.yong_lim2[g] = yl2;
    b.f_yieldlim[g] = yieldlim, b.f_yieldfunc[g] = yieldfunc;
    b.f_refimp[g] = ctpos >= 1 ? refimp : -1;  // the reference import only where the CT position refers to one
    b.sh_method[g] = method;
    b.sh_dens_lim1[g] = sdl1, b.sh_dens_lim2[g] = sdl2, b.sh_yong_lim1[g] = syl1, b.sh_yong_lim2[g] = syl2;
    b.sh_yieldfunc[g] = shyield;
    return true;
}

bool read_other(OMobj_id prop, int g, PRJform_proplimit_others& o) {
    int kinds = 0, yieldfunc = 0, method = 0, shyield = 0;
    double v[6] = {}, opt[5] = {}, sh[6] = {}, shopt[5] = {};
    if (KZvacs_get_prop_others_kinds(prop, g, &kinds) != 1 ||
        KZvacs_get_prop_others_solid(prop, g, v, &yieldfunc, opt) != 1 ||
        KZvacs_get_prop_others_shell(prop, g, &o.sh_thick[g], &method, sh, &shyield, shopt) != 1)
        return false;
    o.mat_kinds[g] = kinds, o.so_yieldfunc[g] = yieldfunc, o.sh_method[g] = method, o.sh_yieldfunc[g] = shyield;
    double* sov[6] = {&o.so_young[g], &o.so_poisson[g], &o.so_stress[g], &o.so_yield[g], &o.so_relax[g],
                      &o.so_density[g]};
    double* shv[6] = {&o.sh_young[g], &o.sh_poisson[g], &o.sh_stress[g], &o.sh_yield[g], &o.sh_relax[g],
                      &o.sh_density[g]};
    double* so5[5] = {&o.so_ten_rel[g], &o.so_com_rel[g], &o.so_brstrain[g], &o.so_mass1[g], &o.so_mass2[g]};
    double* sh5[5] = {&o.sh_ten_rel[g], &o.sh_com_rel[g], &o.sh_brstrain[g], &o.sh_mass1[g], &o.sh_mass2[g]};
    for (int i = 0; i < 6; ++i) *sov[i] = v[i], *shv[i] = sh[i];
    for (int i = 0; i < 5; ++i) *so5[i] = opt[i], *sh5[i] = shopt[i];
    return true;
}

bool read_rubber(OMobj_id prop, int g, PRJform_proplimit_rubber& u) {
    int kinds = 0;
    double v[6] = {};
    if (KZvacs_get_prop_rubber(prop, g, &kinds, v) != 1) return false;
    u.rubb_kinds[g] = kinds;
    double* rv[6] = {&u.rubb_c1[g], &u.rubb_c2[g], &u.rubb_young[g], &u.rubb_density[g], &u.rubb_mass1[g],
                     &u.rubb_mass2[g]};
    for (int i = 0; i < 6; ++i) *rv[i] = v[i];
    return true;
}

// The material-group part of the property file from the material property group.
bool read_prop_group(OMobj_id prop, PRJform_proplimit* lim) {
    for (int g = 0; g < 10; ++g)
        if (!read_bone(prop, g, lim->bones) || !read_other(prop, g, lim->others) || !read_rubber(prop, g, lim->rubber))
            return false;
    int ngap = 0, ntouch = 0, ntruss = 0;
    if (KZvacs_get_prop_spec_ngrp(prop, &ngap, &ntouch, &ntruss) != 1 || ngap < 0) return false;
    if (ngap > 0 && (!holds(prop, "gaps", ngap) ||
                     do_K_ALLOC(&lim->gaps.gaps, static_cast<int32_t>(sizeof(PRJform_gapgroup)), ngap) != K_SUCCESS))
        return false;
    lim->gaps.gap_ngrp = ngap;
    for (int i = 0; i < ngap; ++i) {
        PRJform_gapgroup& x = lim->gaps.gaps[i];
        int lencalc = 0, select = 0;
        if (KZvacs_get_prop_gap_param(prop, i, &lencalc, &x.gap_minleng, &x.gap_fixleng, &select, &x.gap_param_l,
                                      &x.gap_coeff, &x.gap_fric, &x.gap_speed) != 1)
            return false;
        x.gap_lencalc = lencalc, x.gap_select_l = select;
    }
    return true;
}

struct Limits {
    PRJform_proplimit lim;
    Limits() { KZforms_init_proplimit(&lim); }
    ~Limits() { KZforms_free_proplimit(&lim); }
};

}  // namespace
}  // namespace kz::files

int KZfiles_write_prop(const char* fname, int nsolid, int nrubb, int nshell, int ngap, int ngapsh, int ntouchgrp,
                       int ntrussgrp, float* const sodat[6], float* const shdat[7], const int* sono,
                       const int* soyieldfunc, const float (*sooptparam)[5], const int* shno, const int* shyieldfunc,
                       const float (*shoptparam)[5], float* const gadat[3], float* const gashdat[2],
                       float* const touchdat[2], PRJform_prop_truss* trussdat, OMobj_id prop) {
    if (!fname || nsolid < 1 || nrubb < 0 || nrubb > nsolid || nshell < 0 || ngap < 0 || ngapsh < 0 ||
        ntouchgrp < 0 || ntrussgrp < 0 || !sodat || !sono || !soyieldfunc || !sooptparam ||
        (nshell > 0 && (!shdat || !shno || !shyieldfunc || !shoptparam)) || (ngap > 0 && !gadat) ||
        (ngapsh > 0 && !gashdat) || (ntouchgrp > 0 && !touchdat) || (ntrussgrp > 0 && !trussdat))
        return -1;
    // the per-element yield functions and options by material code; a code outside the tables writes nothing
    std::vector<uint8_t> rubbflag(static_cast<size_t>(nsolid), 0);
    std::fill(rubbflag.end() - nrubb, rubbflag.end(), uint8_t{1});
    std::vector<int32_t> soyield(static_cast<size_t>(nsolid)), shyield(static_cast<size_t>(nshell));
    std::vector<float> soopt[5], shopt[5];
    for (int k = 0; k < 5; ++k) soopt[k].resize(static_cast<size_t>(nsolid)), shopt[k].resize(static_cast<size_t>(nshell));
    for (int i = 0; i < nsolid; ++i) {
        const int c = sono[i];
        if (c < 0 || c >= KZ_PROP_NSOCODE) return -1;
        soyield[static_cast<size_t>(i)] = soyieldfunc[c];
        for (int k = 0; k < 5; ++k) soopt[k][static_cast<size_t>(i)] = sooptparam[c][k];
    }
    for (int i = 0; i < nshell; ++i) {
        const int c = shno[i];
        if (c < 0 || c >= KZ_PROP_NSHCODE) return -1;
        shyield[static_cast<size_t>(i)] = shyieldfunc[c];
        for (int k = 0; k < 5; ++k) shopt[k][static_cast<size_t>(i)] = shoptparam[c][k];
    }
    kz::files::Limits l;
    if (!kz::files::read_prop_group(prop, &l.lim)) return -1;
    PRJform_prop p{};
    std::memcpy(p.magic, "PRP130\0\0", 8);
    p.nsolid = nsolid, p.nrubb = nrubb, p.nshell = nshell, p.ngap = ngap, p.ngapsh = ngapsh;
    p.ntouchgrp = ntouchgrp, p.ntrussgrp = ntrussgrp;
    p.rubbflag = rubbflag.data();
    for (int k = 0; k < 6; ++k) p.sodat[k] = sodat[k];
    for (int k = 0; k < 7; ++k) p.shdat[k] = nshell > 0 ? shdat[k] : nullptr;
    for (int k = 0; k < 3; ++k) p.gadat[k] = ngap > 0 ? gadat[k] : nullptr;
    for (int k = 0; k < 2; ++k) p.gashdat[k] = ngapsh > 0 ? gashdat[k] : nullptr;
    for (int k = 0; k < 2; ++k) p.touchdat[k] = ntouchgrp > 0 ? touchdat[k] : nullptr;
    p.trusses = ntrussgrp > 0 ? trussdat : nullptr;
    p.soyieldfunc = soyield.data();
    for (int k = 0; k < 5; ++k) p.sooptparam[k] = soopt[k].data();
    p.shyieldfunc = nshell > 0 ? shyield.data() : nullptr;
    for (int k = 0; k < 5; ++k) p.shoptparam[k] = nshell > 0 ? shopt[k].data() : nullptr;
    return KZforms_write_prop(fname, &p, &l.lim);
}
