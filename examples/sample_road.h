// The steps of the main road that the sample project example and the meshed-model example share: the loads, the
// properties from the CT volume by studio's write_prop, and the solver deck by studio's write_solin, each on the
// object manager in-process.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arr.h"
#include "files/KZfiles.h"
#include "fld.h"
#include "forms/KZforms.h"
#include "forms/KZforms_after.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"
#include "vacs/KZvacs.h"

namespace sample_road {

inline OMobj_id at(const std::string& path) { return OMfind_str_subobj(OMroot_obj(), path.c_str(), OM_OBJ_RD); }

inline int fail(const char* what) {
    std::fprintf(stderr, "failed: %s\n", what);
    return 1;
}


// A load of 100 kgf pressing on the top nodes along -z, the bottom nodes fixed, one time section.
inline bool write_loads(const std::string& forcpath, const std::string& condpath, const std::vector<int32_t>& top,
                        const std::vector<int32_t>& bottom) {
    PRJform_forc f;
    if (KZforms_init_forc(&f) != K_SUCCESS) return false;
    PRJform_force& load = f.force[0];
    load.type = 0;
    load.nnodes = static_cast<int32_t>(top.size());
    load.units[2] = -1.0;
    std::snprintf(load.name, sizeof(load.name), "%s", "axial load");
    bool ok = do_K_ALLOC(&load.para_val, 8, load.nnodes) == K_SUCCESS &&
              do_K_ALLOC(&load.area_val, 8, load.nnodes) == K_SUCCESS &&
              do_K_ALLOC(&load.weight_val, 8, load.nnodes) == K_SUCCESS &&
              do_K_ALLOC(&load.nlists, 4, load.nnodes) == K_SUCCESS;
    for (int32_t i = 0; ok && i < load.nnodes; ++i) {
        load.para_val[i] = 100.0 / load.nnodes;
        load.weight_val[i] = 1.0;
        load.nlists[i] = top[i];
        // the case's totals are what its nodes give: load, area, weight
        load.sums[0] += load.para_val[i];
        load.sums[1] += load.area_val[i];
        load.sums[2] += load.weight_val[i];
    }
    PRJform_limit& fix = f.limit[0];
    fix.nnodes = static_cast<int32_t>(bottom.size());
    fix.lx_val = fix.ly_val = fix.lz_val = fix.lx_rot = fix.ly_rot = fix.lz_rot = 1;
    ok = ok && do_K_ALLOC(&fix.nlists, 4, fix.nnodes) == K_SUCCESS;
    if (ok) std::memcpy(fix.nlists, bottom.data(), 4 * bottom.size());
    ok = ok && KZforms_write_forc(forcpath.c_str(), &f) == K_SUCCESS;

    PRJform_cond c {};
    c.send_time = c.dend_time = 1.0;
    c.kukan = 2;
    c.times[1] = 1.0;
    c.divide[1] = 10;
    c.ncase = f.nforce;
    ok = ok && do_K_ALLOC(&c.cases, static_cast<int32_t>(sizeof(PRJform_cond_case)), c.ncase) == K_SUCCESS;
    if (ok) {
        PRJform_cond_case& cs = c.cases[0];
        cs.base_used = 1;
        cs.ntimes = 2;
        ok = do_K_ALLOC(&cs.time_loadno, 4, 2) == K_SUCCESS;
        for (double** a : {&cs.time_table, &cs.base_magnify, &cs.rot_magnify, &cs.disp_magnify, &cs.pres_magnify})
            ok = ok && do_K_ALLOC(a, 8, 2) == K_SUCCESS;
        if (ok) cs.time_table[1] = cs.base_magnify[1] = 1.0;
        ok = ok && KZforms_write_cond(condpath.c_str(), &c) == K_SUCCESS;
    }
    KZforms_free_cond(&c);
    KZforms_free_forc(&f);
    return ok;
}

// The solver deck of the project written by the module write_solin on the object manager, as the analysis menu
// asks for it: the project's name, then "go_write". 0 when the deck was written.
inline int write_deck(const std::string& base, const std::string& folder) {
    kz::kit::reset();
    if (kz::studio::load_program_types() != 1 || kz::kit::load_v_text("write_solin solin;") != 1)
        return fail("the module write_solin");
    OMset_str_val(at("solin.filename"), base.c_str());
    kz::kit::run_until_idle();
    OMset_int_val(at("solin.go_write"), 1);
    kz::kit::run_until_idle();
    int end = 0;
    OMget_int_val(at("solin.end"), &end);
    const std::string deck = folder + "/EXEC.INP";
    int32_t version = 0;
    if (end != 1 || KZforms_version_exinp(deck.c_str(), &version) != 1) return fail("writing EXEC.INP");
    std::FILE* f = std::fopen(deck.c_str(), "r");
    int cards = 0, c = 0, last = '\n';
    while (f && (c = std::fgetc(f)) != EOF) {
        cards += c == '\n';
        last = c;
    }
    if (f) std::fclose(f);
    cards += last != '\n';
    std::printf("%s: %d cards of deck version %d written by write_solin\n", deck.c_str(), cards, version);
    return 0;
}

// The property file computed anew from the project's CT volume by studio's write_prop on the object manager:
// the model, settings, whole CT volume and material groups loaded by the project loaders, the module triggered.
inline int prop_from_ct(const std::string& base) {
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("Field model; KgeomAfterForm geom; KsetForm set; KphanForm phan; KpropForm prop;\n"
                             "Field_Rect ct { ndim = 3; nspace = 3; node_data_type = 2; }; KctmForm ctminf;\n"
                             "write_prop wp { in => <-.model; geom_in => <-.geom; set_in => <-.set; ctm_in => <-.ct;\n"
                             "  phan_in => <-.phan; prop_in => <-.prop; };\n") != 1)
        return fail("the write_prop network");
    KgeomAfterInfo info;
    if (KZfiles_read_geom_after((base + GEOM_NM).c_str(), 2, at("model"), at("geom"), info) != 1 ||
        KZfiles_read_set((base + ".set").c_str(), at("set")) != 1 ||
        KZfiles_read_prop_param((base + PROP_NM).c_str(), at("prop")) != 1 ||
        KZfiles_read_ctm((base + ".ctm").c_str(), 1, at("ct"), at("ctminf")) != 1)
        return fail("loading the project for write_prop");
    const double zero = 0, size[2] = {0, 0};
    const int range[2] = {0, 0};
    KZvacs_set_phaninf_graph(at("phan"), size, size, &zero, &zero, range, 0);
    OMset_str_val(at("wp.filename"), base.c_str());
    OMset_int_val(at("wp.go_write"), 1);
    kz::kit::run_until_idle();
    int end = 0;
    OMget_int_val(at("wp.end"), &end);
    PRJform_prop p;
    if (end != 1 || KZforms_read_prop((base + PROP_NM).c_str(), &p) != 1) return fail("write_prop");
    const float lo = *std::min_element(p.sodat[5], p.sodat[5] + p.nsolid);
    const float hi = *std::max_element(p.sodat[5], p.sodat[5] + p.nsolid);
    std::printf("write_prop: %s computed from the CT volume: %d solids, %d shells, solid density %.3g-%.3g kg/mm3\n",
                PROP_NM, p.nsolid, p.nshell, lo, hi);
    KZforms_free_prop(&p);
    return 0;
}

}  // namespace sample_road
