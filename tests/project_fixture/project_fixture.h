// A complete synthetic project written through the record writers of the project files: system, settings,
// patient, CT volume, ROI, phantom, surface-mesh, geometry (both parts), property, load and analysis-step files,
// with a distinct value in every field. The values written are kept in plain records so that tests compare
// what a loader produced with what went into the file. Switches give the cases the loaders must handle.
// Header only and free of any test framework: the tests of several areas and the benchmarks include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "futil/KZbinio.h"
#include "forms/KZforms.h"
#include "forms/KZforms_cond.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_mesh.h"
#include "forms/KZforms_pai.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_prop.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"

namespace kz_fixture {

struct Options {
    int32_t reconst = 1;          // 0: the geometry file holds the before part only
    bool shells = true;           // the analysis model has shells
    bool one_bone_group = false;  // a single bone group recorded as 1 in "bones_solid"
    bool gaps = true;             // gap groups (and the gap entries of the property file)
    bool contacts = true;         // contact groups and sp_limit pairs
    bool trusses = true;          // truss groups and truss property records
    bool signed_ct = true;        // signed CT values (else unsigned, values above 32767 included)
    bool crop = true;             // a crop box smaller than the volume (else the whole volume)
    bool imports = true;          // import parts in the surface-mesh file
    int ct_dims[3] = {6, 5, 4};   // CT volume size
    int model_cells = 0;          // > 0: the analysis model is a bar of this many cells (six tetrahedra each)
};

// Distinct values: every call gives a new one.
struct Counter {
    int32_t n = 0;
    int32_t i() { return ++n; }
    float f() { return static_cast<float>(++n) + 0.5f; }
    double d() { return ++n + 0.25; }
    template <class T>
    std::vector<T> many(size_t count) {
        std::vector<T> v(count);
        for (auto& x : v) x = std::is_floating_point_v<T> ? static_cast<T>(++n + 0.5) : static_cast<T>(++n);
        return v;
    }
};

struct SpecItem {
    int32_t bprop[2];
    int32_t type;
    int32_t counts[2];
    std::vector<int32_t> list1, list2;
};

// The geometry file: the before part, and the after part when reconst is not 0.
struct Geom {
    int32_t reconst = 1;
    // before part
    int32_t nnodes = 0, nsolid = 0, nshell = 0, nkind = 0, nshkey = 0;
    std::vector<int32_t> kind2prop, solist, sokind, shlist, shpairs, shkeylists;
    std::vector<float> coords;
    double centre[3] = {};
    double matrix[16] = {};
    std::vector<SpecItem> spec;
    // after part
    int32_t a_nnodes = 0, a_nsolid = 0, nrubb = 0, a_nshell = 0, nprop = 0;
    int32_t ngaps[3] = {}, ntouchs[3] = {}, ntruss[2] = {};
    int32_t tables[5][10] = {};  // bones_solid, bones_shell, others_solid, others_shell, rubb_solid
    std::vector<float> sets[3];  // coords1, coords2, coords3
    std::vector<int32_t> a_solist, soprop, a_shlist, shprop;
    struct Gap {
        std::vector<int32_t> gandlist, gashlist;
        std::vector<float> ganorm, gaarea;
    };
    std::vector<Gap> gaps;
    struct Touch {
        std::vector<int32_t> m, s;  // 3 per entry
    };
    std::vector<Touch> touches;
    std::vector<int32_t> sp_limit;
    std::vector<std::vector<int32_t>> trusses;  // 2 per entry
    int32_t axis_calc[KZ_NAXIS] = {};
    KaxisPart axes[KZ_NAXIS] = {};
};

// Bytes of one entry of a special-material item list, by type.
inline int spec_width(int type, int list) {
    static const int w[5][2] = {{1, 0}, {1, 3}, {3, 3}, {0, 0}, {2, 1}};
    return type >= 0 && type < 5 ? w[type][list] : 0;
}

// A rotation by 30 degrees about z, then 20 degrees about x, in the row-vector convention.
inline void rotation(double m[16]) {
    const double a = 30.0 * M_PI / 180.0, b = 20.0 * M_PI / 180.0;
    const double rz[3][3] = {{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    const double rx[3][3] = {{1, 0, 0}, {0, std::cos(b), std::sin(b)}, {0, -std::sin(b), std::cos(b)}};
    for (int i = 0; i < 16; ++i) m[i] = 0;
    m[15] = 1;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[4 * r + c] += rz[r][k] * rx[k][c];
}

inline Geom make_geom(const Options& o, Counter& c) {
    Geom g;
    g.reconst = o.reconst;
    g.nnodes = 6, g.nsolid = 2, g.nshell = 2, g.nkind = 2, g.nshkey = 2;
    g.kind2prop = c.many<int32_t>(g.nkind);
    g.coords = c.many<float>(3 * g.nnodes);
    g.solist = {0, 1, 2, 3, 1, 2, 3, 4};
    g.sokind = c.many<int32_t>(g.nsolid);
    g.shlist = {0, 1, 2, 3, 4, 5};
    g.shpairs = c.many<int32_t>(2 * g.nshell);
    g.shkeylists = c.many<int32_t>(3 * g.nshkey);
    for (double& v : g.centre) v = c.d();
    rotation(g.matrix);
    for (int t = 0; t < 5; ++t) {
        SpecItem s;
        s.bprop[0] = c.i(), s.bprop[1] = c.i();
        s.type = t;
        s.counts[0] = 2;
        s.counts[1] = t == 0 || t == 3 ? 0 : (t == 4 ? 4 : 1);  // type 4: two picked nodes an element
        s.list1 = c.many<int32_t>(s.counts[0] * spec_width(t, 0));
        s.list2 = c.many<int32_t>(s.counts[1] * spec_width(t, 1));
        g.spec.push_back(s);
    }
    if (!o.reconst) return g;
    // the analysis model: a bar of cells split into six tetrahedra, or five tetrahedra on seven nodes
    if (o.model_cells > 0) {
        const int nz = o.model_cells;
        for (int k = 0; k <= nz; ++k)
            for (int j = 0; j <= 1; ++j)
                for (int i = 0; i <= 1; ++i)
                    for (float v : {float(i), float(j), float(k)}) g.sets[0].push_back(v);
        static const int tets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
        for (int k = 0; k < nz; ++k)
            for (const auto& t : tets)
                for (int v : t) g.a_solist.push_back(4 * k + (v & 1) + 2 * ((v >> 1) & 1) + 4 * ((v >> 2) & 1));
        if (o.shells)
            for (int k = 0; k < nz; ++k)
                for (int v : {0, 2, 6, 0, 4, 6}) g.a_shlist.push_back(4 * k + (v & 1) + 2 * ((v >> 1) & 1) + 4 * ((v >> 2) & 1));
    } else {
        g.sets[0] = c.many<float>(3 * 7);
        g.a_solist = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6, 0, 2, 4, 6};
        if (o.shells) g.a_shlist = {0, 1, 2, 4, 5, 6, 1, 3, 5};
    }
    g.a_nnodes = static_cast<int32_t>(g.sets[0].size() / 3);
    g.a_nsolid = static_cast<int32_t>(g.a_solist.size() / 4);
    g.a_nshell = static_cast<int32_t>(g.a_shlist.size() / 3);
    g.nrubb = 1;
    g.nprop = c.i();
    for (size_t k = 0; k < g.sets[0].size(); ++k) {
        g.sets[1].push_back(g.sets[0][k] + 1000.0f);
        g.sets[2].push_back(g.sets[0][k] - 1000.0f);
    }
    g.soprop = c.many<int32_t>(g.a_nsolid);
    g.shprop = c.many<int32_t>(g.a_nshell);
    for (auto& t : g.tables)
        for (auto& v : t) v = c.i();
    if (o.one_bone_group) {
        for (auto& t : g.tables)
            for (auto& v : t) v = 0;
        g.tables[0][0] = 1;
    }
    if (o.gaps) {
        for (int k = 0; k < 2; ++k) {
            Geom::Gap gp;
            const int nd = 2 + k, sh = k == 0 ? 1 : 0;
            gp.gandlist = c.many<int32_t>(2 * nd);
            gp.ganorm = c.many<float>(3 * nd);
            gp.gaarea = c.many<float>(2 * nd);
            gp.gashlist = c.many<int32_t>(6 * sh);
            g.ngaps[0] += nd, g.ngaps[1] += sh;
            g.gaps.push_back(gp);
        }
    }
    g.ngaps[2] = static_cast<int32_t>(g.gaps.size());
    if (o.contacts) {
        for (int k = 0; k < 2; ++k) {
            Geom::Touch t;
            t.m = c.many<int32_t>(3 * (1 + k));
            t.s = c.many<int32_t>(3 * (2 - k));
            g.ntouchs[0] += 3;
            g.touches.push_back(t);
        }
        g.sp_limit = c.many<int32_t>(2 * 2);
    }
    g.ntouchs[1] = static_cast<int32_t>(g.touches.size());
    g.ntouchs[2] = static_cast<int32_t>(g.sp_limit.size() / 2);
    if (o.trusses) {
        g.trusses.push_back(c.many<int32_t>(2 * 2));
        g.trusses.push_back(c.many<int32_t>(2 * 1));
        g.ntruss[0] = 3;
    }
    g.ntruss[1] = static_cast<int32_t>(g.trusses.size());
    // axes 0, 2 and 4 defined; axis 2 has one segment whose ends coincide
    for (int a = 0; a < KZ_NAXIS; ++a) {
        g.axis_calc[a] = a % 2 == 0 ? c.i() : 0;
        KaxisPart& p = g.axes[a];
        p.axistype = c.i();
        for (double& v : p.point) v = c.d();
        for (double& v : p.vector) v = c.d();
        for (double& v : p.alpha) v = c.d();
        for (double& v : p.beta) v = c.d();
    }
    for (int k = 0; k < 3; ++k) g.axes[2].point[3 + k] = g.axes[2].point[k];
    return g;
}

// The arrays of the before part from kind2prop to the matrix, as every layout of the file stores them.
inline void write_geom_before_arrays(kz::BinWriter& w, const Geom& g) {
    w.i32s(g.kind2prop.data(), g.kind2prop.size());
    w.f32s(g.coords.data(), g.coords.size());
    w.i32s(g.solist.data(), g.solist.size());
    w.i32s(g.sokind.data(), g.sokind.size());
    w.i32s(g.shlist.data(), g.shlist.size());
    w.i32s(g.shpairs.data(), g.shpairs.size());
    w.i32s(g.shkeylists.data(), g.shkeylists.size());
    w.f64s(g.centre, 3);
    w.f64s(g.matrix, 16);
}

inline bool write_geom(const std::string& path, const Geom& g) {
    kz::AtomicFile f(path);
    if (!f.is_open()) return false;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "GEO130");
    w.i32(g.reconst);
    const int32_t before[6] = {g.nnodes, g.nsolid, g.nshell, g.nkind, g.nshkey, static_cast<int32_t>(g.spec.size())};
    w.i32s(before, 6);
    write_geom_before_arrays(w, g);
    for (const SpecItem& s : g.spec) {
        w.i32s(s.bprop, 2);
        w.i32(s.type);
        w.i32s(s.counts, 2);
        w.i32s(s.list1.data(), s.list1.size());
        w.i32s(s.list2.data(), s.list2.size());
    }
    if (g.reconst) {
        const int32_t head[4] = {g.a_nnodes, g.a_nsolid, g.nrubb, g.a_nshell};
        w.i32s(head, 4);
        w.i32s(g.ngaps, 3);
        w.i32s(g.ntouchs, 3);
        w.i32s(g.ntruss, 2);
        w.i32(g.nprop);
        for (const auto& t : g.tables) w.i32s(t, 10);
        for (const auto& s : g.sets) w.f32s(s.data(), s.size());
        w.i32s(g.a_solist.data(), g.a_solist.size());
        w.i32s(g.soprop.data(), g.soprop.size());
        if (g.a_nshell > 0) {
            w.i32s(g.a_shlist.data(), g.a_shlist.size());
            w.i32s(g.shprop.data(), g.shprop.size());
        }
        for (const auto& x : g.gaps) {
            w.i32(static_cast<int32_t>(x.gandlist.size() / 2));
            w.i32(static_cast<int32_t>(x.gashlist.size() / 6));
            w.i32s(x.gandlist.data(), x.gandlist.size());
            w.f32s(x.ganorm.data(), x.ganorm.size());
            w.f32s(x.gaarea.data(), x.gaarea.size());
            w.i32s(x.gashlist.data(), x.gashlist.size());
        }
        for (const auto& t : g.touches) {
            w.i32(static_cast<int32_t>(t.m.size() / 3));
            w.i32(static_cast<int32_t>(t.s.size() / 3));
            w.i32s(t.m.data(), t.m.size());
            w.i32s(t.s.data(), t.s.size());
        }
        w.i32s(g.sp_limit.data(), g.sp_limit.size());
        for (const auto& t : g.trusses) {
            w.i32(static_cast<int32_t>(t.size() / 2));
            w.i32s(t.data(), t.size());
        }
        kz::write_bone_axes(w, g.axis_calc, g.axes);
    }
    return w.ok() && f.commit();
}

// The property file: element arrays and truss records, and the material-group part.
struct Prop {
    int32_t nsolid = 0, nrubb = 0, nshell = 0, ngap = 0, ngapsh = 0, ntouchgrp = 0, ntrussgrp = 0;
    std::vector<float> so[6], sh[7], touch_fric, touch_speed;
    std::vector<std::string> truss_names;
    std::vector<std::vector<PRJform_tension_table::Row>> truss_rows;
    std::vector<int32_t> truss_ids;
    std::vector<double> truss_mags;
    PRJform_proplimit lim{};
    std::vector<std::vector<double>> law_rows;  // storage of the law tables
    std::vector<PRJform_gapgroup> gapgroups;
};

inline Prop make_prop(const Options& o, const Geom& g, Counter& c) {
    Prop p;
    p.nsolid = g.a_nsolid, p.nrubb = g.nrubb, p.nshell = g.a_nshell;
    p.ngap = g.ngaps[0], p.ngapsh = g.ngaps[1];
    p.ntouchgrp = o.contacts ? 2 : 0;
    p.ntrussgrp = o.trusses ? 2 : 0;
    for (auto& a : p.so) a = c.many<float>(p.nsolid);
    for (auto& a : p.sh) a = c.many<float>(p.nshell);
    p.touch_fric = c.many<float>(p.ntouchgrp);
    p.touch_speed = c.many<float>(p.ntouchgrp);
    for (int t = 0; t < p.ntrussgrp; ++t) {
        p.truss_ids.push_back(c.i());
        p.truss_names.push_back("truss table " + std::to_string(c.i()));
        std::vector<PRJform_tension_table::Row> rows(2 + t);
        for (auto& r : rows) r = {c.d(), c.d()};
        p.truss_rows.push_back(rows);
        p.truss_mags.push_back(c.d());
    }
    PRJform_proplimit& L = p.lim;
    auto& b = L.bones;
    int32_t* laws_n[5] = {b.f_young_n, b.f_poisson_n, b.f_stress_n, b.f_yield_n, b.f_relax_n};
    int32_t* laws_t[5] = {b.f_young_type, b.f_poisson_type, b.f_stress_type, b.f_yield_type, b.f_relax_type};
    int32_t* laws_d[5] = {b.f_young_did, b.f_poisson_did, b.f_stress_did, b.f_yield_did, b.f_relax_did};
    double** laws_p[5] = {b.f_young_pnt, b.f_poisson_pnt, b.f_stress_pnt, b.f_yield_pnt, b.f_relax_pnt};
    p.law_rows.reserve(100);
    for (int e = 0; e < 10; ++e) {
        b.proptype[e] = c.i();
        for (double* v : {b.k_young, b.k_poisson, b.k_stress, b.k_yield, b.k_relax, b.k_density}) v[e] = c.d();
        for (int32_t* v : {b.f_young, b.f_poisson, b.f_stress, b.f_yield, b.f_relax, b.f_density}) v[e] = c.i();
        for (int t = 0; t < 5; ++t) {
            laws_d[t][e] = c.i();
            // entry 0: young type 2 with 2 rows, poisson type 1 with 3 rows; entry 1: stress type 0, 1 row
            int type = 7 + t, n = 0;
            if (e == 0 && t == 0) type = 2, n = 2;
            if (e == 0 && t == 1) type = 1, n = 3;
            if (e == 1 && t == 2) type = 0, n = 1;
            laws_t[t][e] = type;
            laws_n[t][e] = n;
            laws_p[t][e] = nullptr;
            if (n > 0) {
                p.law_rows.push_back(c.many<double>(static_cast<size_t>(n) * (type == 2 ? 5 : 2)));
                laws_p[t][e] = p.law_rows.back().data();
            }
        }
        for (double* v : {b.dens_a, b.dens_b, b.dens_val1, b.dens_val2, b.yong_val1, b.yong_val2, b.f_ten_rel,
                          b.f_com_rel, b.f_brstrain, b.f_mass1, b.f_mass2, b.sh_thick, b.sh_cortex, b.sh_cortex_dens,
                          b.sh_young, b.sh_poisson, b.sh_stress, b.sh_yield, b.sh_relax, b.sh_density, b.sh_dens_val1,
                          b.sh_dens_val2, b.sh_yong_val1, b.sh_yong_val2, b.sh_ten_rel, b.sh_com_rel, b.sh_brstrain,
                          b.sh_mass1, b.sh_mass2})
            v[e] = c.d();
        for (int32_t* v : {b.dens_lim1, b.dens_lim2, b.yong_lim1, b.yong_lim2, b.f_yieldlim, b.f_yieldfunc,
                           b.sh_method, b.sh_dens_lim1, b.sh_dens_lim2, b.sh_yong_lim1, b.sh_yong_lim2, b.sh_yieldfunc})
            v[e] = c.i();
        b.f_refimp[e] = e == 1 ? -1 : (e == 2 ? 0 : c.i());
        auto& x = L.others;
        x.mat_kinds[e] = c.i();
        x.so_yieldfunc[e] = c.i();
        x.sh_method[e] = c.i();
        x.sh_yieldfunc[e] = c.i();
        for (double* v : {x.so_young, x.so_poisson, x.so_stress, x.so_yield, x.so_relax, x.so_density, x.so_ten_rel,
                          x.so_com_rel, x.so_brstrain, x.so_mass1, x.so_mass2, x.sh_thick, x.sh_young, x.sh_poisson,
                          x.sh_stress, x.sh_yield, x.sh_relax, x.sh_density, x.sh_ten_rel, x.sh_com_rel,
                          x.sh_brstrain, x.sh_mass1, x.sh_mass2})
            v[e] = c.d();
        auto& r = L.rubber;
        r.rubb_kinds[e] = c.i();
        for (double* v : {r.rubb_c1, r.rubb_c2, r.rubb_young, r.rubb_density, r.rubb_mass1, r.rubb_mass2}) v[e] = c.d();
    }
    if (o.gaps)
        for (int k = 0; k < 2; ++k)
            p.gapgroups.push_back({c.i(), c.d(), c.d(), k, c.d(), c.d(), c.f(), c.f()});
    L.gaps.gap_ngrp = static_cast<int32_t>(p.gapgroups.size());
    L.gaps.gaps = p.gapgroups.empty() ? nullptr : p.gapgroups.data();
    return p;
}

inline bool write_prop(const std::string& path, Prop& p, Counter& c) {
    PRJform_prop r{};
    r.nsolid = p.nsolid, r.nrubb = p.nrubb, r.nshell = p.nshell, r.ngap = p.ngap, r.ngapsh = p.ngapsh;
    r.ntouchgrp = p.ntouchgrp, r.ntrussgrp = p.ntrussgrp;
    std::vector<uint8_t> rubb(p.nsolid, 0);
    if (p.nsolid > 0) rubb[0] = 1;
    r.rubbflag = rubb.data();
    for (int k = 0; k < 6; ++k) r.sodat[k] = p.so[k].data();
    for (int k = 0; k < 7; ++k) r.shdat[k] = p.sh[k].data();
    std::vector<float> gad[3] = {c.many<float>(p.ngap), c.many<float>(3 * p.ngap), c.many<float>(p.ngap)};
    for (int k = 0; k < 3; ++k) r.gadat[k] = gad[k].data();
    std::vector<float> gash[2] = {c.many<float>(p.ngapsh), c.many<float>(p.ngapsh)};
    for (int k = 0; k < 2; ++k) r.gashdat[k] = gash[k].data();
    r.touchdat[0] = p.touch_fric.data();
    r.touchdat[1] = p.touch_speed.data();
    std::vector<PRJform_prop_truss> trusses(p.ntrussgrp);
    std::vector<std::vector<char>> names(p.ntrussgrp);
    for (int t = 0; t < p.ntrussgrp; ++t) {
        names[t].assign(p.truss_names[t].begin(), p.truss_names[t].end());
        names[t].push_back('\0');
        trusses[t].id = p.truss_ids[t];
        trusses[t].name = {static_cast<int32_t>(names[t].size()), names[t].data()};
        trusses[t].table = {static_cast<int32_t>(p.truss_rows[t].size()), p.truss_rows[t].data()};
        trusses[t].mag = p.truss_mags[t];
    }
    r.trusses = trusses.empty() ? nullptr : trusses.data();
    std::vector<int32_t> soyf = c.many<int32_t>(p.nsolid), shyf = c.many<int32_t>(p.nshell);
    r.soyieldfunc = soyf.data();
    r.shyieldfunc = shyf.data();
    std::vector<float> soopt[5], shopt[5];
    for (int k = 0; k < 5; ++k) {
        soopt[k] = c.many<float>(p.nsolid);
        shopt[k] = c.many<float>(p.nshell);
        r.sooptparam[k] = soopt[k].data();
        r.shoptparam[k] = shopt[k].data();
    }
    return KZforms_write_prop(path.c_str(), &r, &p.lim) == 1;
}

// The CT volume file: the header as written and the whole volume.
struct Ctm {
    int32_t dims[3] = {};
    double origin[2] = {}, dij[2] = {};
    std::vector<double> dk;
    int32_t iminmax[2] = {}, jminmax[2] = {}, kminmax[2] = {};
    int32_t pm = 0;
    int32_t mmx_val[2] = {};
    std::vector<int16_t> volume;  // x fastest, then y, then slice
};

inline Ctm make_ctm(const Options& o, Counter& c) {
    Ctm t;
    for (int k = 0; k < 3; ++k) t.dims[k] = o.ct_dims[k];
    t.origin[0] = -c.d(), t.origin[1] = -c.d();
    t.dij[0] = 0.5, t.dij[1] = 0.75;
    for (int k = 0; k < t.dims[2]; ++k) t.dk.push_back(10.0 + 1.25 * k + 0.001 * c.i());
    auto box = [&](int32_t* r, int n) {
        r[0] = o.crop ? 1 : 0;
        r[1] = o.crop ? n - 2 : n - 1;
    };
    box(t.iminmax, t.dims[0]);
    box(t.jminmax, t.dims[1]);
    box(t.kminmax, t.dims[2]);
    t.pm = o.signed_ct ? 1 : 0;
    const size_t n = static_cast<size_t>(t.dims[0]) * t.dims[1] * t.dims[2];
    t.volume.resize(n);
    int32_t lo = 1 << 30, hi = -(1 << 30);
    for (size_t v = 0; v < n; ++v) {
        const int32_t value = o.signed_ct ? static_cast<int32_t>((v * 37) % 3000) - 1000
                                          : static_cast<int32_t>(30000 + (v * 53) % 5000);
        t.volume[v] = static_cast<int16_t>(static_cast<uint16_t>(value));
        lo = std::min(lo, value), hi = std::max(hi, value);
    }
    t.mmx_val[0] = lo, t.mmx_val[1] = hi;
    return t;
}

inline bool write_ctm(const std::string& path, Ctm& t) {
    PRJform_ctm r{};
    std::memcpy(r.dims, t.dims, sizeof t.dims);
    std::memcpy(r.origin, t.origin, sizeof t.origin);
    std::memcpy(r.dij, t.dij, sizeof t.dij);
    r.dk = t.dk.data();
    std::memcpy(r.iminmax, t.iminmax, 8);
    std::memcpy(r.jminmax, t.jminmax, 8);
    std::memcpy(r.kminmax, t.kminmax, 8);
    r.signed_ = t.pm;
    std::memcpy(r.mmxval, t.mmx_val, 8);
    r.volume = t.volume.data();
    const size_t nx = t.dims[0], ny = t.dims[1], nz = t.dims[2];
    std::vector<int16_t> mx(ny * nz), my(nx * nz), mz(nx * ny);
    r.mipx = mx.data(), r.mipy = my.data(), r.mipz = mz.data();
    return KZforms_write_ctm(path.c_str(), &r) == 1;
}

// The ROI file: a 4 x 3 x 2 region grid inside the CT volume.
struct Roi {
    int32_t dims[3] = {4, 3, 2};
    double origin[2] = {}, dij[2] = {};
    std::vector<double> dk;
    int32_t ctm_i[2] = {}, ctm_j[2] = {}, ctm_k[2] = {};
    int32_t thres[7] = {}, all_thval[14] = {}, grpflag[7] = {};
    std::vector<uint8_t> regions;
};

inline Roi make_roi(const Ctm& ct, Counter& c) {
    Roi r;
    std::memcpy(r.origin, ct.origin, sizeof r.origin);
    std::memcpy(r.dij, ct.dij, sizeof r.dij);
    r.ctm_i[0] = 1, r.ctm_i[1] = 4, r.ctm_j[0] = 1, r.ctm_j[1] = 3, r.ctm_k[0] = 1, r.ctm_k[1] = 2;
    for (int k = 0; k < r.dims[2]; ++k) r.dk.push_back(ct.dk[std::min<size_t>(k + 1, ct.dk.size() - 1)]);
    for (auto& v : r.thres) v = c.i();
    for (auto& v : r.all_thval) v = c.i();
    const int32_t flags[7] = {1, 1, 0, 1, 0, 0, 1};
    std::memcpy(r.grpflag, flags, sizeof flags);
    // runs of several region patterns, bits 0 to 6
    const uint8_t pattern[] = {0x03, 0x03, 0x03, 0x00, 0x41, 0x41, 0x08, 0x08, 0x08, 0x08, 0x01, 0x02};
    for (int v = 0; v < 24; ++v) r.regions.push_back(pattern[v % 12]);
    return r;
}

inline bool write_roi(const std::string& path, Roi& r) {
    PRJform_roi rec{};
    std::memcpy(rec.magic, "ROI120", 6);
    std::memcpy(rec.dims, r.dims, sizeof r.dims);
    std::memcpy(rec.origin, r.origin, sizeof r.origin);
    std::memcpy(rec.dij, r.dij, sizeof r.dij);
    rec.dk = r.dk.data();
    std::memcpy(rec.ctm_i, r.ctm_i, 8);
    std::memcpy(rec.ctm_j, r.ctm_j, 8);
    std::memcpy(rec.ctm_k, r.ctm_k, 8);
    std::memcpy(rec.thres, r.thres, sizeof r.thres);
    std::memcpy(rec.all_thval, r.all_thval, sizeof r.all_thval);
    std::memcpy(rec.grpflag, r.grpflag, sizeof r.grpflag);
    rec.volume = r.regions.data();
    return KZforms_write_roi(path.c_str(), &rec) == 1;
}

// The phantom file: 2 slices and 3 rods, 6 cases.
struct Phan {
    int32_t phantype = 0, setting[3] = {}, nslice = 2, nrod = 3;
    std::vector<int32_t> slicearr, setrod, coord, pixel, gused;
    std::vector<double> rodarr, average;
    double xsize[2] = {}, ysize[2] = {}, a = 0, b = 0;
    int32_t ct_range[2] = {}, zero_dens = 0;
};

inline Phan make_phan(Counter& c) {
    Phan p;
    p.phantype = c.i();
    for (auto& v : p.setting) v = c.i();
    p.slicearr = c.many<int32_t>(p.nslice);
    p.rodarr = c.many<double>(p.nrod);
    const int m = p.nslice * p.nrod;
    p.setrod = c.many<int32_t>(m);
    p.coord = c.many<int32_t>(2 * m);
    p.pixel = c.many<int32_t>(m);
    p.average = c.many<double>(m);
    p.gused = c.many<int32_t>(m);
    p.xsize[0] = c.d(), p.xsize[1] = c.d(), p.ysize[0] = c.d(), p.ysize[1] = c.d();
    p.a = c.d(), p.b = c.d();
    p.ct_range[0] = c.i(), p.ct_range[1] = c.i();
    p.zero_dens = c.i();
    return p;
}

inline void phan_record(Phan& p, PRJform_phan& r) {
    r = PRJform_phan{};
    std::memcpy(r.magic, "PHN6.2", 6);
    r.phantype = p.phantype;
    std::memcpy(r.setting, p.setting, sizeof r.setting);
    r.nslice = p.nslice, r.nrod = p.nrod;
    r.slicearr = p.slicearr.data(), r.rodarr = p.rodarr.data();
    r.setrod = p.setrod.data(), r.coord = p.coord.data(), r.pixel = p.pixel.data();
    r.average = p.average.data(), r.gused = p.gused.data();
    std::memcpy(r.xsize, p.xsize, 16), std::memcpy(r.ysize, p.ysize, 16);
    r.a = p.a, r.b = p.b;
    std::memcpy(r.ct_range, p.ct_range, 8);
    r.zero_dens = p.zero_dens;
}

inline bool write_phan(const std::string& path, Phan& p) {
    PRJform_phan r;
    phan_record(p, r);
    return KZforms_write_phan(path.c_str(), &r) == 1;
}

// The surface-mesh file: ROI parts 0 and 2 (part 2 an iso-surface), import part 9 with two sub-parts, bone
// axes and four mesh points. Arrays live in the vectors; the record points into them.
struct Mesh {
    PRJform_mesh rec{};
    std::vector<float> coords[KZ_MESH_NPART];
    std::vector<int32_t> shlist[KZ_MESH_NPART];
    std::vector<float> points;
};

inline void make_mesh(const Options& o, Counter& c, Mesh& m) {
    PRJform_mesh& r = m.rec;
    r = PRJform_mesh{};
    std::memcpy(r.magic, "MES8.0", 6);
    std::vector<int> parts = {0, 2};
    if (o.imports) parts.push_back(9);
    for (int part : parts) {
        const int nn = 4 + part % 3, nt = 2 + part % 2;
        r.partflag[part] = part >= 7 ? 2 : 1;
        r.nnodes[part] = nn;
        r.nshell[part] = nt;
        m.coords[part] = c.many<float>(3 * nn);
        for (int t = 0; t < nt; ++t)
            for (int k : {0, 5, 3}) m.shlist[part].push_back((t + k) % nn);
        r.coords[part] = m.coords[part].data();
        r.shlist[part] = m.shlist[part].data();
        if (part < KZ_MESH_NROI) {
            r.mstype[part] = part == 2 ? 1 : 0;
            r.capa_org[part] = c.d();
            std::snprintf(r.roi_name[part], KZ_MESH_NAMELEN, "roi part %d", c.i());
        }
    }
    if (o.imports) {
        const int k = 2;
        r.ngroup[k] = 2;
        for (int gi = 0; gi < KZ_MESH_NGROUP; ++gi)
            std::snprintf(r.group_name[k][gi], KZ_MESH_NAMELEN, "sub %d-%d", gi, c.i());
        for (int gi = 0; gi < KZ_MESH_NGROUP; ++gi) r.nodearr[k][gi] = c.i(), r.shellarr[k][gi] = c.i();
        for (int q = 0; q < KZ_MESH_NGROUP * 6; ++q) r.baseaxis[k][q] = c.f();
        for (int q = 0; q < KZ_MESH_NGROUP * 3; ++q) r.centre[k][q] = c.f(), r.disppos[k][q] = c.f(), r.centre_org[k][q] = c.f();
        for (int q = 0; q < KZ_MESH_NGROUP; ++q) r.dispsiz[k][q] = c.f();
        for (int q = 0; q < KZ_MESH_NGROUP * 9; ++q) r.localvec[k][q] = c.f(), r.localvec_org[k][q] = c.f();
    }
    for (int a = 0; a < KZ_NAXIS; ++a) {
        r.axis_calc[a] = a == 1 ? c.i() : 0;
        r.axis[a].axistype = c.i();
        for (double& v : r.axis[a].point) v = c.d();
        for (double& v : r.axis[a].vector) v = c.d();
        for (double& v : r.axis[a].alpha) v = c.d();
        for (double& v : r.axis[a].beta) v = c.d();
    }
    m.points = c.many<float>(3 * 4);
    r.npoints = 4;
    r.points = m.points.data();
}

// Loads, constraints and velocities: 2 load records (5 and 0 nodes), 2 constraint records (3 and 0 nodes),
// 1 velocity record (3 solids, 2 shells).
struct Forc {
    PRJform_forc rec{};
    PRJform_force force[2] = {};
    PRJform_limit limit[2] = {};
    PRJform_veloc veloc[1] = {};
    std::vector<std::vector<double>> dvals;
    std::vector<std::vector<int32_t>> ivals;
};

inline void make_forc(Counter& c, Forc& f) {
    PRJform_forc& r = f.rec;
    std::memcpy(r.magic, "FOC110", 6);
    PRJform_force* force = f.force;
    PRJform_limit* limit = f.limit;
    PRJform_veloc* veloc = f.veloc;
    f.dvals.reserve(16);
    f.ivals.reserve(16);
    auto dv = [&](size_t n) { f.dvals.push_back(c.many<double>(n)); return f.dvals.back().data(); };
    auto iv = [&](size_t n) { f.ivals.push_back(c.many<int32_t>(n)); return f.ivals.back().data(); };
    for (int i = 0; i < 2; ++i) {
        PRJform_force& x = force[i];
        x = PRJform_force{};
        x.type = c.i();
        for (auto& v : x.flags) v = c.i();
        x.nnodes = i == 0 ? 5 : 0;
        x.subnum = c.i();
        for (auto& v : x.units) v = c.d();
        for (auto& v : x.matrix) v = c.d();
        x.nodenum[0] = c.i(), x.nodenum[1] = c.i();
        for (auto& v : x.rotate) v = c.d();
        x.displace = c.d();
        for (auto& v : x.sums) v = c.d();
        x.display_type = c.i();
        std::snprintf(x.name, sizeof x.name, "load case %d with a name of some length", c.i());
        if (x.nnodes > 0) {
            x.para_val = dv(x.nnodes), x.area_val = dv(x.nnodes), x.weight_val = dv(x.nnodes);
            x.nlists = iv(x.nnodes);
            for (auto& v : x.subflag) v = c.i();
            for (auto& v : x.subunit) v = c.d();
            for (auto& v : x.submat) v = c.d();
        }
        PRJform_limit& l = limit[i];
        l = PRJform_limit{};
        l.nnodes = i == 0 ? 3 : 0;
        l.lx_val = c.i(), l.ly_val = c.i(), l.lz_val = c.i(), l.lx_rot = c.i(), l.ly_rot = c.i(), l.lz_rot = c.i();
        if (l.nnodes > 0) l.nlists = iv(l.nnodes);
    }
    PRJform_veloc& v = veloc[0];
    v = PRJform_veloc{};
    v.nsolid = 3, v.nshell = 2;
    for (auto& x : v.units) x = c.d();
    for (auto& x : v.matrix) x = c.d();
    v.magvalue = c.d();
    v.solidno = iv(3), v.shellno = iv(2);
    v.sequence = c.i(), v.display_type = c.i();
    r.nforce = 2, r.nlimit = 2, r.nveloc = 1;
    r.force = force, r.limit = limit, r.veloc = veloc;
}

// Analysis steps: 3 interval entries, case 0 with 3 time points, case 1 with none.
struct Cond {
    PRJform_cond rec{};
    PRJform_cond_case cases[2] = {};
    std::vector<std::vector<double>> d;
    std::vector<int32_t> loadno;
};

inline void make_cond(Counter& c, Cond& k) {
    PRJform_cond& r = k.rec;
    std::memcpy(r.magic, "CND110", 6);
    r.send_time = c.d(), r.dend_time = c.d();
    r.kukan = 3;
    for (int i = 0; i < 3; ++i) r.times[i] = c.d(), r.divide[i] = c.i();
    r.ncase = 2;
    k.d.reserve(6);
    PRJform_cond_case& a = k.cases[0];
    a.base_used = c.i(), a.rot_used = c.i(), a.disp_used = c.i(), a.pres_used = c.i();
    a.ntimes = 3;
    k.loadno = c.many<int32_t>(3);
    a.time_loadno = k.loadno.data();
    for (double** p : {&a.time_table, &a.base_magnify, &a.rot_magnify, &a.disp_magnify, &a.pres_magnify}) {
        k.d.push_back(c.many<double>(3));
        *p = k.d.back().data();
    }
    PRJform_cond_case& b = k.cases[1];
    b.base_used = c.i(), b.rot_used = c.i(), b.disp_used = c.i(), b.pres_used = c.i();
    r.cases = k.cases;
}

// Everything written, by file kind.
struct Project {
    std::string base;  // folder and base name, without extension
    Options opt;
    Geom geom;
    Prop prop;
    Ctm ctm;
    Roi roi;
    Phan phan;
    Mesh mesh;
    Forc forc;
    Cond cond;
    PRJform_set set{};
    Project() = default;
    Project(const Project&) = delete;  // the records point into the members
    Project& operator=(const Project&) = delete;
    std::string path(const char* ext) const { return base + ext; }
};

// Writes every file of the project at base (folder + base name); false when a writer failed.
inline bool write_project(Project& p, const std::string& base, const Options& o = Options()) {
    Counter c;
    p.base = base;
    p.opt = o;
    p.geom = make_geom(o, c);
    p.prop = make_prop(o, p.geom, c);
    p.ctm = make_ctm(o, c);
    p.roi = make_roi(p.ctm, c);
    p.phan = make_phan(c);
    make_mesh(o, c, p.mesh);
    make_forc(c, p.forc);
    make_cond(c, p.cond);
    bool ok = write_geom(base + ".geom", p.geom);
    if (o.reconst) ok = ok && write_prop(base + ".prop", p.prop, c);
    ok = ok && write_ctm(base + ".ctm", p.ctm) && write_roi(base + ".roi", p.roi) && write_phan(base + ".phan", p.phan);
    ok = ok && KZforms_write_mesh((base + ".mesh").c_str(), &p.mesh.rec) == 1;
    ok = ok && KZforms_write_forc((base + ".forc").c_str(), &p.forc.rec) == 1;
    ok = ok && KZforms_write_cond((base + ".cond").c_str(), &p.cond.rec) == 1;
    // settings: a value in every field, whole numbers where the record holds integers
    std::memcpy(p.set.magic, "SET130", 6);
    p.set.phantom = c.i();
    p.set.meshertype = 3;
    p.set.solver_type = 1;
    p.set.solvloop = c.i();
    p.set.total_time = c.d();
    p.set.outputstep = 1;
    ok = ok && KZforms_write_set((base + ".set").c_str(), &p.set) == 1;
    PRJform_pai pai{};
    std::memcpy(pai.magic, "PAI5.2", 6);
    std::vector<double> thick(o.ct_dims[2], 1.25), position(p.ctm.dk);
    pai.nslice = o.ct_dims[2];
    pai.thick = thick.data();
    pai.position = position.data();
    std::snprintf(pai.ptname, sizeof pai.ptname, "%s", "SYNTHETIC^PATIENT");
    pai.ptage = c.i();
    pai.pixelx = p.ctm.dij[0], pai.pixely = p.ctm.dij[1];
    ok = ok && KZforms_write_pai((base + ".pai").c_str(), &pai) == 1;
    PRJform_sys sys{};
    std::memcpy(sys.magic, "SYS130", 6);
    for (int k : {fs_sys_idx, fs_set_idx, fs_pai_idx, fs_ctm_idx, fs_roi_idx, fs_mesh_idx, fs_forc_idx, fs_cond_idx,
                  fs_phan_idx})
        sys.flags[k] = 1;
    sys.flags[fs_geom_idx] = o.reconst ? 2 : 1;
    sys.flags[fs_prop_idx] = o.reconst ? 1 : 0;
    ok = ok && KZforms_write_system((base + ".sys").c_str(), &sys) == 1;
    return ok;
}

}  // namespace kz_fixture
