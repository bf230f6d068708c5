// A small project written with the project's writers (settings, FE model, properties, loads and
// time conditions), from which the seeds of the project-file targets are taken.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "forms_fixture.h"
#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_prop.h"
#include "forms/KZforms_set.h"
#include "test_util.h"

namespace kz_fuzz {

// Writes base.set, base.geom, base.prop, base.forc and base.cond; false when a writer failed.
inline bool write_project(const std::string& base) {
    static PRJform_set set;
    std::memset(&set, 0, sizeof set);
    set.solver_type = 1;
    set.solvloop = 20;
    set.solv_kind = 1;
    set.coeff_dec = 0.5;
    bool ok = KZforms_write_set((base + ".set").c_str(), &set) == 1;

    kz_test::GeomModel g = kz_test::small_model();
    g.special_types = {1};
    g.trusses = {{0, 4}};
    kz_test::write_geom_file(base + GEOM_NM, g);

    PRJform_prop prop;
    PRJform_proplimit lim;
    kz_test::make_prop(&prop, g.nsolid(), g.nshell(), 0, 0, 0, 1);
    kz_test::make_proplimit(&lim);
    ok = ok && KZforms_write_prop((base + PROP_NM).c_str(), &prop, &lim) == 1;
    KZforms_free_prop(&prop);
    KZforms_free_proplimit(&lim);

    PRJform_forc forc;
    ok = ok && KZforms_init_forc(&forc) == 1 && KZforms_set_nforc(&forc, 2, 1, 1) == 1;
    PRJform_force& load = forc.force[0];
    load.nnodes = 2;
    ok = ok && do_K_ALLOC(&load.para_val, 8, 2) == K_SUCCESS && do_K_ALLOC(&load.nlists, 4, 2) == K_SUCCESS;
    if (ok) {
        load.para_val[0] = load.para_val[1] = 50.0;
        load.nlists[0] = 3, load.nlists[1] = 4;
        load.units[2] = -1.0;
    }
    forc.limit[0].nnodes = 1;
    forc.limit[0].lx_val = forc.limit[0].ly_val = forc.limit[0].lz_val = 1;
    ok = ok && do_K_ALLOC(&forc.limit[0].nlists, 4, 1) == K_SUCCESS;
    forc.veloc[0].nsolid = 1;
    ok = ok && do_K_ALLOC(&forc.veloc[0].solidno, 4, 1) == K_SUCCESS;
    ok = ok && KZforms_write_forc((base + ".forc").c_str(), &forc) == 1;

    PRJform_cond cond;
    std::memset(&cond, 0, sizeof cond);
    cond.send_time = cond.dend_time = 1.0;
    cond.kukan = 2;
    cond.times[1] = 1.0;
    cond.divide[1] = 5;
    cond.ncase = forc.nforce;
    ok = ok && do_K_ALLOC(&cond.cases, static_cast<int32_t>(sizeof(PRJform_cond_case)), cond.ncase) == K_SUCCESS;
    for (int32_t c = 0; ok && c < cond.ncase; ++c) {
        PRJform_cond_case& cs = cond.cases[c];
        cs.base_used = 1;
        cs.ntimes = 2;
        ok = do_K_ALLOC(&cs.time_loadno, 4, 2) == K_SUCCESS;
        for (double** a : {&cs.time_table, &cs.base_magnify, &cs.rot_magnify, &cs.disp_magnify, &cs.pres_magnify})
            ok = ok && do_K_ALLOC(a, 8, 2) == K_SUCCESS;
        if (ok) cs.time_table[1] = cs.base_magnify[1] = 1.0;
    }
    ok = ok && KZforms_write_cond((base + ".cond").c_str(), &cond) == 1;
    KZforms_free_cond(&cond);
    KZforms_free_forc(&forc);
    return ok;
}

// Copies the project's file base + ext into the seeds folder under the name name.
inline void copy_seed(const std::string& base, const std::string& ext, const std::string& dir, const std::string& name) {
    std::error_code ec;
    std::filesystem::copy_file(base + ext, dir + "/" + name, std::filesystem::copy_options::overwrite_existing, ec);
}

// Writes the project in a temporary folder and copies its file of extension ext into dir.
inline void project_seed(const std::string& ext, const std::string& dir) {
    kz_test::TempDir tmp;
    const std::string base = tmp.file("seed");
    if (write_project(base)) copy_seed(base, ext, dir, "project" + ext);
}

}  // namespace kz_fuzz
