// Module write_propset: the material settings of the first material group of each kind that the model uses,
// copied from the material property group into the material part of the project's settings file; everything
// else in the file stays as it was. The settings file has no field for the bone reference import, so none is
// written.
#include <cstring>

#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"
#include "inout/common/write_refusal.h"

namespace {

const kz::readers::Module kPropset{"write_propset", OMnull_obj};

bool fail(const char* step) {
    kPropset.report(step);
    return false;
}

// The first group (0-9) whose element count is at least 1; -1 when none is.
int first_used(const int* counts) {
    for (int i = 0; i < 10; ++i)
        if (counts[i] >= 1) return i;
    return -1;
}

// Six values of the property vector (Young, Poisson, critical stress, yield, relaxation, density) into six
// record fields; five options (ten_rel, com_rel, brstrain, mass1, mass2) likewise.
template <class T>
void put(T* const (&to)[6], const T* from) {
    for (int k = 0; k < 6; ++k) *to[k] = from[k];
}
void put5(double* const (&to)[5], const double* from) {
    for (int k = 0; k < 5; ++k) *to[k] = from[k];
}

bool bone_solid(OMobj_id prop, int i, PRJform_set& s) {
    int proptype = 0, laws[6] = {}, yieldlim = 0, yieldfunc = 0, ctpos = 0, refimp = 0;
    double k[6] = {}, opt[5] = {};
    if (KZvacs_get_prop_bones_mode(prop, i, &proptype) != 1) return fail("KZvacs_get_prop_bones_mode");
    if (KZvacs_get_prop_bones_kvalues(prop, i, k) != 1) return fail("KZvacs_get_prop_bones_kvalues");
    if (KZvacs_get_prop_bones_hvalues(prop, i, laws) != 1) return fail("KZvacs_get_prop_bones_hvalues");
    if (KZvacs_get_prop_bones_opt_density(prop, i, &s.b_dens_a, &s.b_dens_b, &s.b_dens_lim1, &s.b_dens_val1,
                                          &s.b_dens_lim2, &s.b_dens_val2) != 1)
        return fail("KZvacs_get_prop_bones_opt_density");
    if (KZvacs_get_prop_bones_opt_young(prop, i, &s.b_yong_lim1, &s.b_yong_val1, &s.b_yong_lim2, &s.b_yong_val2) != 1)
        return fail("KZvacs_get_prop_bones_opt_young");
    if (KZvacs_get_prop_bones_solid_opt(prop, i, &yieldlim, &yieldfunc, opt) != 1)
        return fail("KZvacs_get_prop_bones_solid_opt");
    // read as the settings of the group are; the settings file has nowhere to keep the reference import
    if (KZvacs_get_prop_bones_ctpos(prop, i, &ctpos, &refimp) != 1) return fail("KZvacs_get_prop_bones_ctpos");
    s.b_proptype = proptype;
    put<double>({&s.b_youngval, &s.b_poissonval, &s.b_stressval, &s.b_yieldval, &s.b_relaxval, &s.b_densityval}, k);
    put<int32_t>({&s.b_youngflg, &s.b_poissonflg, &s.b_stressflg, &s.b_yieldflg, &s.b_relaxflg, &s.b_densityflg},
                 laws);
    s.b_yieldlim = yieldlim;
    s.b_yieldfunc = yieldfunc;
    put5({&s.b_ten_rel, &s.b_com_rel, &s.b_brstrain, &s.b_mass1, &s.b_mass2}, opt);
    return true;
}

// Shell method 2 (fixed values) takes the shell's own yield function and options; the others those of the
// bone solid as the record holds them.
bool bone_shell(OMobj_id prop, int i, PRJform_set& s) {
    double v[6] = {}, opt[5] = {};
    int yieldfunc = 0;
    if (KZvacs_get_prop_bones_shell(prop, i, &s.bsh_thick, &s.bsh_method, &s.bsh_cortex, &s.bsh_cortex_dens, v,
                                    &s.bsh_dens_lim1, &s.bsh_dens_val1, &s.bsh_dens_lim2, &s.bsh_dens_val2,
                                    &s.bsh_yong_lim1, &s.bsh_yong_val1, &s.bsh_yong_lim2, &s.bsh_yong_val2) != 1)
        return fail("KZvacs_get_prop_bones_shell");
    if (KZvacs_get_prop_bones_shell_opt(prop, i, &yieldfunc, opt) != 1) return fail("KZvacs_get_prop_bones_shell_opt");
    put<double>({&s.bsh_young, &s.bsh_poisson, &s.bsh_stress, &s.bsh_yield, &s.bsh_relax, &s.bsh_density}, v);
    const bool own = s.bsh_method == 2;
    const double solid[5] = {s.b_ten_rel, s.b_com_rel, s.b_brstrain, s.b_mass1, s.b_mass2};
    s.bsh_yieldfunc = own ? yieldfunc : s.b_yieldfunc;
    put5({&s.bsh_ten_rel, &s.bsh_com_rel, &s.bsh_brstrain, &s.bsh_mass1, &s.bsh_mass2}, own ? opt : solid);
    return true;
}

bool other_solid(OMobj_id prop, int i, PRJform_set& s) {
    double v[6] = {}, opt[5] = {};
    int kinds = 0, yieldfunc = 0;
    if (KZvacs_get_prop_others_kinds(prop, i, &kinds) != 1) return fail("KZvacs_get_prop_others_kinds");
    if (KZvacs_get_prop_others_solid(prop, i, v, &yieldfunc, opt) != 1) return fail("KZvacs_get_prop_others_solid");
    s.o_mat_kinds = kinds;
    put<double>({&s.oso_young, &s.oso_poisson, &s.oso_stress, &s.oso_yield, &s.oso_relax, &s.oso_density}, v);
    s.oso_yieldfunc = yieldfunc;
    put5({&s.oso_ten_rel, &s.oso_com_rel, &s.oso_brstrain, &s.oso_mass1, &s.oso_mass2}, opt);
    return true;
}

// Other-material shell method 1 takes the shell's own options; otherwise those of the other solid.
bool other_shell(OMobj_id prop, int i, PRJform_set& s) {
    double v[6] = {}, opt[5] = {};
    int yieldfunc = 0;
    if (KZvacs_get_prop_others_shell(prop, i, &s.osh_thick, &s.osh_method, v, &yieldfunc, opt) != 1)
        return fail("KZvacs_get_prop_others_shell");
    put<double>({&s.osh_young, &s.osh_poisson, &s.osh_stress, &s.osh_yield, &s.osh_relax, &s.osh_density}, v);
    const bool own = s.osh_method == 1;
    const double solid[5] = {s.oso_ten_rel, s.oso_com_rel, s.oso_brstrain, s.oso_mass1, s.oso_mass2};
    s.osh_yieldfunc = own ? yieldfunc : s.oso_yieldfunc;
    put5({&s.osh_ten_rel, &s.osh_com_rel, &s.osh_brstrain, &s.osh_mass1, &s.osh_mass2}, own ? opt : solid);
    return true;
}

bool rubber(OMobj_id prop, int i, PRJform_set& s) {
    double v[6] = {};
    int kinds = 0;
    if (KZvacs_get_prop_rubber(prop, i, &kinds, v) != 1) return fail("KZvacs_get_prop_rubber");
    s.rubb_kinds = kinds;
    put<double>({&s.rubb_c1, &s.rubb_c2, &s.rubb_young, &s.rubb_density, &s.rubb_mass1, &s.rubb_mass2}, v);
    return true;
}

}  // namespace

int KZfunc_write_propset(OMobj_id geom, OMobj_id prop, const char* file) {
    char setname[KZ_PATH_LEN];
    if (!file || KZfutil_get_filname(file, ".set", setname) != 1) return fail("get SET-data name."), -1;
    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, ngaps[3] = {}, ntouchs[3] = {}, nprop = 0;
    if (KZvacs_get_geom_after_param(geom, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != 1)
        return fail("KZvacs_get_geom_after_param"), -1;
    int bones_solid[10], bones_shell[10], others_solid[10], others_shell[10], rubb_solid[10];
    if (KZvacs_get_geom_after_items(geom, bones_solid, bones_shell, others_solid, others_shell, rubb_solid) != 1)
        return fail("KZvacs_get_geom_after_items"), -1;
    static PRJform_set s;  // 2 kB record, filled whole by the reader
    std::memset(&s, 0, sizeof s);
    if (KZforms_read_set(setname, &s) != 1) return fail(KZmodule_file_fault("KZforms_read_set", setname).c_str()), -1;
    int i = first_used(bones_solid);
    if (i >= 0 && !bone_solid(prop, i, s)) return -1;
    i = first_used(bones_shell);
    if (i >= 0 && !bone_shell(prop, i, s)) return -1;
    i = first_used(others_solid);
    if (i >= 0 && !other_solid(prop, i, s)) return -1;
    i = first_used(others_shell);
    if (i >= 0 && !other_shell(prop, i, s)) return -1;
    i = first_used(rubb_solid);
    if (i >= 0 && !rubber(prop, i, s)) return -1;
    // the writer replaces the file only when the whole record was written
    if (kz::inout::write_reporting_refusal("write_propset", setname, [&] { return KZforms_write_set(setname, &s); }) != 1)
        return fail("KZforms_write_set"), -1;
    return 1;
}

int KZwrite_propset_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const kz::readers::Module m{"write_propset", obj};
    OMobj_id geom = m.sub("geom_in"), prop = m.sub("prop_in");
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) return m.report_get("filename"), 0;
    int go = 0;
    if (!m.get_int("go_write", &go)) return 0;
    if (go == 0 || OMchanged(m.sub("go_write"), seq_num) != 1) return 1;
    if (!m.step(KZfunc_write_propset(geom, prop, filename), "KZfunc_write_propset")) return 0;
    return m.set_int(obj, "end", 1) ? 1 : 0;
}
