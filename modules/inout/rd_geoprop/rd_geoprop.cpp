// Module read_geoprop: the analysis model, the surface-mesh parameters and the material property group, from
// the project's property file or, while the project has none, from the material defaults of its settings file
// (property editing).
#include <cstring>
#include <memory>

#include "forms/KZforms_set.h"
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

namespace {

constexpr int kEntries = 10;

// Every call of an entry is made; false when any of them failed.
bool all(std::initializer_list<int> results) {
    bool ok = true;
    for (int r : results) ok = ok && r == 1;
    return ok;
}

bool bones(OMobj_id g, int i, const PRJform_set& s) {
    const double k[6] = {s.b_youngval, s.b_poissonval, s.b_stressval, s.b_yieldval, s.b_relaxval, s.b_densityval};
    const int h[6] = {s.b_youngflg, s.b_poissonflg, s.b_stressflg, s.b_yieldflg, s.b_relaxflg, s.b_densityflg};
    const double fblock[5] = {s.b_ten_rel, s.b_com_rel, s.b_brstrain, s.b_mass1, s.b_mass2};
    const double sh[6] = {s.bsh_young, s.bsh_poisson, s.bsh_stress, s.bsh_yield, s.bsh_relax, s.bsh_density};
    const double shblock[5] = {s.bsh_ten_rel, s.bsh_com_rel, s.bsh_brstrain, s.bsh_mass1, s.bsh_mass2};
    return all({KZvacs_set_prop_bones_mode(g, i, s.b_proptype), KZvacs_set_prop_bones_kvalues(g, i, k),
                KZvacs_set_prop_bones_hvalues(g, i, h), KZvacs_set_prop_bones_harray_young(g, i, 0, 0, nullptr, 0),
                KZvacs_set_prop_bones_harray_poisson(g, i, 0, 0, nullptr, 0),
                KZvacs_set_prop_bones_harray_stress(g, i, 0, 0, nullptr, 0),
                KZvacs_set_prop_bones_harray_yield(g, i, 0, 0, nullptr, 0),
                KZvacs_set_prop_bones_harray_relax(g, i, 0, 0, nullptr, 0),
                KZvacs_set_prop_bones_opt_density(g, i, &s.b_dens_a, &s.b_dens_b, s.b_dens_lim1, &s.b_dens_val1,
                                                  s.b_dens_lim2, &s.b_dens_val2),
                KZvacs_set_prop_bones_opt_young(g, i, s.b_yong_lim1, &s.b_yong_val1, s.b_yong_lim2, &s.b_yong_val2),
                KZvacs_set_prop_bones_solid_opt(g, i, s.b_yieldlim, s.b_yieldfunc, fblock),
                KZvacs_set_prop_bones_shell(g, i, &s.bsh_thick, s.bsh_method, &s.bsh_cortex, &s.bsh_cortex_dens, sh,
                                            s.bsh_dens_lim1, &s.bsh_dens_val1, s.bsh_dens_lim2, &s.bsh_dens_val2,
                                            s.bsh_yong_lim1, &s.bsh_yong_val1, s.bsh_yong_lim2, &s.bsh_yong_val2),
                KZvacs_set_prop_bones_shell_opt(g, i, s.bsh_yieldfunc, shblock)});
}

bool others(OMobj_id g, int i, const PRJform_set& s) {
    const double so[6] = {s.oso_young, s.oso_poisson, s.oso_stress, s.oso_yield, s.oso_relax, s.oso_density};
    const double soblock[5] = {s.oso_ten_rel, s.oso_com_rel, s.oso_brstrain, s.oso_mass1, s.oso_mass2};
    const double sh[6] = {s.osh_young, s.osh_poisson, s.osh_stress, s.osh_yield, s.osh_relax, s.osh_density};
    const double shblock[5] = {s.osh_ten_rel, s.osh_com_rel, s.osh_brstrain, s.osh_mass1, s.osh_mass2};
    return all({KZvacs_set_prop_others_kinds(g, i, s.o_mat_kinds),
                KZvacs_set_prop_others_solid(g, i, so, s.oso_yieldfunc, soblock),
                KZvacs_set_prop_others_shell(g, i, &s.osh_thick, s.osh_method, sh, s.osh_yieldfunc, shblock)});
}

bool rubber(OMobj_id g, int i, const PRJform_set& s) {
    const double block[6] = {s.rubb_c1, s.rubb_c2, s.rubb_young, s.rubb_density, s.rubb_mass1, s.rubb_mass2};
    return KZvacs_set_prop_rubber(g, i, s.rubb_kinds, block) == 1;
}

// The material property group from the settings' defaults, every entry alike, and the gap, contact and truss
// group counts of the model just read.
int defaults(const kz::readers::Module& m, const char* set, OMobj_id out2, OMobj_id out3) {
    auto s = std::make_unique<PRJform_set>();
    if (!m.file_step(KZforms_read_set(set, s.get()), "KZforms_read_set", set)) return -1;
    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, ngaps[3] = {}, ntouchs[3] = {}, nprop = 0, ntruss[2] = {};
    if (!m.step(KZvacs_get_geom_after_param(out2, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop),
                "KZvacs_get_geom_after_param") ||
        !m.step(KZvacs_get_geom_after_truss_param(out2, ntruss), "KZvacs_get_geom_after_truss_param"))
        return -1;
    struct Kind {
        bool (*fill)(OMobj_id, int, const PRJform_set&);
        const char* text;
    };
    static const Kind kinds[3] = {{bones, "set parameter(bones-group)"},
                                  {others, "set parameter(others-group)"},
                                  {rubber, "set parameter(rubbers-group)"}};
    for (const Kind& k : kinds)
        for (int i = 0; i < kEntries; ++i)
            if (!k.fill(out3, i, *s)) {
                m.report(k.text);
                return -1;
            }
    if (!m.step(KZvacs_set_prop_spec_ngrp(out3, ngaps[2], ntouchs[1], ntruss[1]), "set parameter(gap-group)"))
        return -1;
    return 1;
}

}  // namespace

// 1 loaded or no file named; -1 after a reported failure.
int KZfunc_read_geoprop(const char* filename, int changed_type, OMobj_id out, OMobj_id out2, OMobj_id out3,
                        OMobj_id out4) {
    const kz::readers::Module m{"read_geoprop", OMnull_obj};
    if (!m.model_reset(out, out2, true) || !m.step(KZvacs_set_prop_init(out3), "KZvacs_set_prop_init")) return -1;
    char set[KZ_PATH_LEN], mesh[KZ_PATH_LEN], geom[KZ_PATH_LEN], prop[KZ_PATH_LEN];
    if (std::strlen(filename) < 2 || !kz::readers::project_file(filename, ".set", set) ||
        !kz::readers::project_file(filename, ".mesh", mesh) || !kz::readers::project_file(filename, ".geom", geom) ||
        !kz::readers::project_file(filename, ".prop", prop))
        return 1;
    KgeomAfterInfo info = {};
    if (!m.file_step(KZfiles_read_mesh_param(mesh, out4), "KZfiles_read_mesh_param", mesh) ||
        !m.model_read(geom, 0, out, out2, info, OMnull_obj) || !m.changed_flag(out2, changed_type))
        return -1;
    if (KZfutil_exist_file(prop) == 1)
        return m.file_step(KZfiles_read_prop_param(prop, out3), "KZfiles_read_prop_param", prop) ? 1 : -1;
    return defaults(m, set, out2, out3);
}

int KZread_geoprop_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_geoprop", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) {
        m.report_get("filename");
        return 0;
    }
    int changed_type = 0;
    if (!m.get_int("changed_type", &changed_type)) return 0;
    if (KZfunc_read_geoprop(filename, changed_type, m.sub("out"), m.sub("out2"), m.sub("out3"), m.sub("out4")) != 1) {
        m.report("KZfunc_read_geoprop");
        return 0;
    }
    return 1;
}
