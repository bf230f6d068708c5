// The fixture's model written in an old geometry layout (GEO100 to GEO6.0), field by field as the layouts store it,
// for the tests of the upgrade and of what opens on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "forms/KZforms.h"
#include "futil/KZbinio.h"
#include "project_fixture/project_fixture.h"

namespace kz_fixture {

// A model in an old layout (version 100, 80, 70, 62, 61 or 60), field by field as the layouts store it.
inline void write_old_geom(const std::string& path, int v, const Geom& g) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    kz::BinWriter w(fp);
    const char* magic = v == 100 ? "GEO100" : v == 80 ? "GEO8.0" : v == 70 ? "GEO7.0" : v == 62 ? "GEO6.2" : v == 61 ? "GEO6.1" : "GEO6.0";
    kz::write_magic(w, magic);
    w.i32(g.reconst);
    const int32_t before[6] = {g.nnodes, g.nsolid, g.nshell, g.nkind, g.nshkey, int32_t(g.spec.size())};
    w.i32s(before, 6);
    kz_fixture::write_geom_before_arrays(w, g);
    for (const auto& s : g.spec) {
        w.i32s(s.bprop, v == 100 ? 2 : 1);
        w.i32(s.type);
        w.i32s(s.counts, 2);
        if (v == 60 && s.type == 1) continue;
        w.i32s(s.list1.data(), s.list1.size());
        if (s.type != 4) w.i32s(s.list2.data(), s.list2.size());
    }
    if (g.reconst) {
        w.i32(g.a_nnodes);
        w.i32(g.a_nsolid);
        if (v > 60) w.i32(g.nrubb);
        w.i32(g.a_nshell);
        if (v > 60) {
            w.i32s(g.ngaps, 3);
        } else {
            w.i32(g.ngaps[0]);
            w.i32(g.ngaps[2]);
        }
        w.i32s(g.ntouchs, 3);
        if (v >= 80) w.i32s(g.ntruss, 2);
        w.i32(g.nprop);
        for (int t = 0; t < 5; ++t)
            if (t < 4 || v > 60) w.i32s(g.tables[t], v >= 70 ? 10 : 5);
        for (int s = 0; s < (v >= 62 ? 3 : 2); ++s) w.f32s(g.sets[s].data(), g.sets[s].size());
        w.i32s(g.a_solist.data(), g.a_solist.size());
        w.i32s(g.soprop.data(), g.soprop.size());
        if (g.a_nshell > 0) {
            w.i32s(g.a_shlist.data(), g.a_shlist.size());
            w.i32s(g.shprop.data(), g.shprop.size());
        }
        for (const auto& x : g.gaps) {
            w.i32(int32_t(x.gandlist.size() / 2));
            if (v > 60) w.i32(int32_t(x.gashlist.size() / 6));
            w.i32s(x.gandlist.data(), x.gandlist.size());
            w.f32s(x.ganorm.data(), x.ganorm.size());
            w.f32s(x.gaarea.data(), x.gaarea.size());
            if (v > 60) w.i32s(x.gashlist.data(), x.gashlist.size());
        }
        for (const auto& t : g.touches) {
            w.i32(int32_t(t.m.size() / 3));
            w.i32(int32_t(t.s.size() / 3));
            w.i32s(t.m.data(), t.m.size());
            w.i32s(t.s.data(), t.s.size());
        }
        w.i32s(g.sp_limit.data(), g.sp_limit.size());
        if (v >= 80)
            for (const auto& t : g.trusses) {
                w.i32(int32_t(t.size() / 2));
                w.i32s(t.data(), t.size());
            }
        if (v >= 62) {
            kz::write_bone_axes(w, g.axis_calc, g.axes);
        } else {
            w.i32s(g.axis_calc, 5);
            for (const KaxisPart& a : g.axes) w.f64s(a.point, 6), w.f64s(a.vector, 3), w.f64(a.alpha[0]), w.f64(a.beta[0]);
        }
    }
    ASSERT_TRUE(w.ok());
    std::fclose(fp);
}

}  // namespace kz_fixture
