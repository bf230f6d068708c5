// The pre-surface editor "edit_presurf" and its companion "info_presurf" on one network: a multi-surface
// base, a surface offset and the editor linked to both; picks set as the viewer sets them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/ed_psurf/ed_psurf.h"
#include "filter/ed_psurf/ed_psurf_internal.h"
#include "fld.h"
#include "module_fixture.h"
#include "vacs/KZvacs.h"

using Floats = std::vector<float>;
using Ints = std::vector<int>;

class EditPresurf : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmultiSurfBase msurf; KsurfOffset soff;");
        tet_mesh("model");
        ASSERT_EQ(KZvacs_set_multisurfbase_init(obj("msurf")), 1);
        ASSERT_EQ(KZvacs_set_surfoff_init(obj("soff")), 1);
        add("edit_presurf", "ed", "msurf_iout => <-.msurf; soff_iout => <-.soff;");
        add("info_presurf", "info", "in => <-.msurf; geom_in => <-.model;");
    }
    OMobj_id msurf() { return obj("msurf"); }
    OMobj_id soff() { return obj("soff"); }

    // A slot filled directly, used, totals refreshed.
    void put_slot(int slot, const Floats& coord, const Ints& tri) {
        kz::presurf::Slot s;
        s.nnodes = static_cast<int>(coord.size() / 3);
        s.ntri = static_cast<int>(tri.size() / 3);
        s.coord = coord;
        s.tri = tri;
        ASSERT_EQ(kz::presurf::write_slot(msurf(), slot, s), 1);
        int used[10] = {}, n = 0;
        ASSERT_EQ(KZvacs_get_multisurfbase_used(msurf(), used, &n), 1);
        used[slot] = 1;
        ASSERT_EQ(KZvacs_set_multisurfbase_used(msurf(), used), 1);
        ASSERT_EQ(KZvacs_set_multisurfbase_refresh(msurf()), 1);
    }
    kz::presurf::Slot slot(int s) {
        kz::presurf::Slot out;
        EXPECT_EQ(kz::presurf::read_slot(msurf(), s, out), 1);
        return out;
    }
    int used(int s) {
        int u[10] = {}, n = 0;
        EXPECT_EQ(KZvacs_get_multisurfbase_used(msurf(), u, &n), 1);
        return u[s];
    }
    // The closed octahedron with corners at ±1 on the axes, counter-clockwise seen from outside.
    void octahedron(int s) {
        put_slot(s, {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1},
                 {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5});
    }
    void mode(int m) {
        set("ed.mode", m);
        run();
        clear_records();
    }
    // Sets a trigger and runs; returns the editor's result.
    int fire(const std::string& name, int v = 1) {
        set("ed." + name, v);
        return result();
    }
    int fire(const std::string& name, double v) {
        set("ed." + name, v);
        return result();
    }
    int pick(const char* which, Floats p) {
        set_array(std::string("ed.") + which, OM_TYPE_FLOAT, p);
        return result();
    }
    int result() {
        int r = -99;
        for (auto& run_ : run())
            if (run_.name == "ed") r = run_.result;
        return r;
    }
    xp_long out_nodes() {
        xp_long n = -1;
        EXPECT_EQ(FLDget_nnodes_n(obj("ed.out"), &n), 1);
        return n;
    }
};
