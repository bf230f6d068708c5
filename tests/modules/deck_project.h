// The synthetic project of the project fixture made writable as a solver deck, for the tests of the deck writer
// and of the deck converter.
#pragma once

#include <string>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_prop.h"
#include "forms/KZforms_set.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace deck_test {

// The synthetic project made writable as a deck: the loads of the first record become nodal forces on nodes of
// the model, the first constraint fixes x, y and z, no initial velocity, the analysis steps name sub-load 1 once,
// and the settings hold control values of every card field. Gap entries of the kind the version has no card for
// are dropped.
struct DeckProject {
    kz_test::TempDir dir;
    kz_fixture::Project p;
    std::string base;
    int version = 2;

    bool make(int v, const kz_fixture::Options& o = kz_fixture::Options()) {
        version = v;
        base = dir.file("proj");
        if (!kz_fixture::write_project(p, base, o)) return false;
        kz_fixture::Counter c;
        c.n = 5000;
        kz_fixture::Geom& g = p.geom;
        for (auto& gap : g.gaps) {
            if (version == 1) gap.gashlist.clear();
            if (version == 2) gap.gandlist.clear(), gap.ganorm.clear(), gap.gaarea.clear();
        }
        if (version == 1) g.ngaps[1] = p.prop.ngapsh = 0;
        if (version == 2) g.ngaps[0] = p.prop.ngap = 0;
        if (o.reconst && (!kz_fixture::write_geom(base + ".geom", g) || !kz_fixture::write_prop(base + ".prop", p.prop, c) ||
                          !small_yield_codes(base + ".prop")))
            return false;
        PRJform_forc& f = p.forc.rec;
        PRJform_force& load = p.forc.force[0];
        load.type = 0;
        load.flags[0] = load.flags[1] = load.flags[2] = 0;
        for (int k = 0; k < load.nnodes; ++k) load.nlists[k] = k % g.a_nnodes;
        PRJform_limit& fix = p.forc.limit[0];
        fix.lx_val = fix.ly_val = fix.lz_val = 1;
        fix.lx_rot = fix.ly_rot = fix.lz_rot = 0;
        for (int k = 0; k < fix.nnodes; ++k) fix.nlists[k] = g.a_nnodes - 1 - k;
        f.nveloc = 0;
        p.cond.loadno = {0, 1, 0};
        p.cond.cases[0].time_loadno = p.cond.loadno.data();
        PRJform_set& s = p.set;
        s.solver_type = version - 1;
        s.solver1 = 2;
        s.solver2[0] = 1, s.solver2[1] = 1, s.solver2[2] = 0;
        s.solvloop = 12, s.thres_range = 0.5, s.coeff_dec = 0.125, s.asciiout = 1, s.printout = 1;
        s.solv_kind = 2, s.solv_gpu = 1, s.solv_corenum = 4, s.solv_mem = 3000, s.break_strain = 2500;
        s.preprocess = 1, s.preprocess2 = 2, s.solalpha = 1.5, s.arc_length = 2.5;
        s.arc_step = 7, s.brkloop = 3, s.tochloop = 4, s.substep = 5, s.loop_method = 1;
        s.lim_break = 1;
        for (int k = 0; k < 3; ++k) s.lim_bsolid[k] = k + 1, s.lim_bshell[k] = k + 4;
        s.out_item = 1;
        for (int k = 0; k < 4; ++k) s.out_nditem[k] = k % 2;
        for (int k = 0; k < 9; ++k) s.out_clitem[k] = (k + 1) % 2;
        s.interval_type = 1, s.outputstep = 3, s.outputtime = 0.25, s.out_after_break = 1, s.out_restart = 2;
        s.analstep = 6, s.elemnum = 100, s.use_restart = 1;
        return KZforms_write_forc((base + ".forc").c_str(), &f) == 1 &&
               KZforms_write_cond((base + ".cond").c_str(), &p.cond.rec) == 1 &&
               KZforms_write_set((base + ".set").c_str(), &s) == 1;
    }
    std::string deck() const { return dir.file("EXEC.INP"); }

    // Yield-function codes of one digit, as the material database gives them (the column-9 code of PROPT).
    bool small_yield_codes(const std::string& path) {
        PRJform_prop r;
        if (KZforms_read_prop(path.c_str(), &r) != 1) return false;
        for (int32_t e = 0; e < r.nsolid; ++e) r.soyieldfunc[e] = e % 4;
        for (int32_t e = 0; e < r.nshell; ++e) r.shyieldfunc[e] = (e + 1) % 4;
        const bool ok = KZforms_write_prop(path.c_str(), &r, &p.prop.lim) == 1;
        KZforms_free_prop(&r);
        return ok;
    }
};

}  // namespace deck_test
