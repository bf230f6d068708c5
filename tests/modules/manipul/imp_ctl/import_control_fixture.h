// A network for the import control and the split of imported meshes: the current imported surface (its
// three groups), the mesh-block group, a ROI field for the marker box, the module "import_control" and the
// module class KZsplit_imp_meshes over the same mesh-block group.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/import_util.h"
#include "module_fixture.h"
#include "test_util.h"
#include "manipul/imp_ctl/KZimport_control.h"
#include "vacs/KZvacs.h"

// Builds the network, feeds it a surface and reads back the parts the module writes into the
// mesh-block group. A test places a surface with current(), may change the matrix with
// transform(), then fires one trigger through act() or add_part(). The results land in "mb", which
// the module reaches through its "iout" reference, so the readers look there and not at the
// module. Import groups are numbered from 1 throughout, while the arrays that hold them start at
// 0. check_layout() can follow any act() to test that counts, indices and unused entries still
// agree.
class ImportControlTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KsurfBase surf; KsurfOffset soff; KmatrixForm mat; KmultiBase mb;");
        tet_mesh("roi", 2, 2, 2);
        add("import_control", "ic",
            "roi_in => <-.roi; surf_in => <-.surf; soff_in => <-.soff; mat_in => <-.mat; iout => <-.mb;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }

    // The current surface: the unit box moved to origin o, its centre in the box's middle, unit axes.
    void current(float ox, float oy = 0, float oz = 0) {
        // For example, current(2) gives the extents {2, 0, 0, 3, 1, 1} and the centre {2.5, 0.5,
        // 0.5}.
        const import_test::Box b = import_test::box(ox, oy, oz, ox + 1, oy + 1, oz + 1);
        OMobj_id s = obj("surf"), f = obj("soff");
        // The size comes first, as the arrays filled below must hold 8 nodes (24 floats) and 12
        // triangles (36 indices).
        ASSERT_EQ(KZvacs_set_surfbase_size(s, 8, 12), 1);
        float* c = nullptr;
        ASSERT_EQ(KZvacs_setp_surfbase_coord(s, &c), 1);
        std::memcpy(c, b.points.data(), sizeof(float) * 24);
        KZvacs_free_array(c);
        int* t = nullptr;
        ASSERT_EQ(KZvacs_setp_surfbase_trilist(s, &t), 1);
        std::memcpy(t, b.tris.data(), sizeof(int) * 36);
        KZvacs_free_array(t);
        const float box[6] = {ox, oy, oz, ox + 1, oy + 1, oz + 1}, scale = 1;
        ASSERT_EQ(KZvacs_set_surfbase_extents(s, box), 1);
        ASSERT_EQ(KZvacs_set_surfoff_defaultset(box, &scale, f), 1);
        const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
        const float cb[3] = {ox + 0.5f, oy + 0.5f, oz + 0.5f};
        ASSERT_EQ(KZvacs_set_surfoff_original_data(f, x, y, z, cb), 1);
        // Runs the network here, so that the new surface is taken in before act() fires a trigger
        // and reads its result.
        run();
    }
    // Only sets the matrix; unlike current() it does not run the network, so the change is met at
    // the next run, such as the one in act().
    void transform(std::vector<float> trans, std::vector<float> matrix, float scale) {
        ASSERT_EQ(KZvacs_set_matrix_value(obj("mat"), trans.data(), matrix.data(), &scale), 1);
    }
    // Sets the group, part and mode quietly, then fires the trigger; the module's result.
    int act(int mode, const char* trigger, int g, int k, const std::string& label = "") {
        {
            Quiet q(obj("ic"));
            set("ic.grpno", g);
            set("ic.sub_grpno", k);
            set("ic.mode", mode);
            set("ic.imp_label", label);
        }
        set(std::string("ic.") + trigger, ++fires_);
        auto ran = run();
        // Stays -99 if "ic" did not run; if it ran more than once, the last result counts.
        int result = -99;
        for (auto& r : ran)
            if (r.name == "ic") result = r.result;
        return result;
    }
    int add_part(int g, const std::string& label = "") { return act(0, "added", g, 0, label); }

    std::vector<double> field_coord(int g) {
        float* c = nullptr;
        int n = 0;
        std::vector<double> out;
        if (FLDget_coord(obj(slot(g)), &c, &n, OM_GET_ARRAY_RD) == 1) out.assign(c, c + n);
        ARRfree(c);
        return out;
    }
    std::vector<int> field_tris(int g) {
        OMobj_id cs;
        std::vector<int> out;
        if (FLDget_cell_set(obj(slot(g)), 0, &cs) != 1) return out;
        int* t = nullptr;
        int n = 0;
        if (FLDget_node_connect(cs, &t, &n, OM_GET_ARRAY_RD) == 1) out.assign(t, t + n);
        ARRfree(t);
        return out;
    }
    // Import group 1 is field 7, group 2 is field 8 and so on; check_layout() uses the same
    // offset.
    static std::string slot(int g) { return "mb.fields[" + std::to_string(g + 6) + "]"; }
    std::vector<std::string> names(int g) {
        char roi[7][21], imp[7][20][21];
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(KZvacs_get_mblock_name(obj("mb"), roi, imp), 1);
        std::vector<std::string> out;
        for (int p = 0; p < geti("mb.impParts[" + std::to_string(g - 1) + "].ngroup"); ++p) out.push_back(imp[g - 1][p]);
        return out;
    }
    std::vector<std::string> lines(const std::string& arr, const std::string& count) {
        std::vector<std::string> out;
        for (int i = 0; i < geti(count); ++i) {
            char* s = nullptr;
            // An entry that can't be read is left out, so the result may be shorter than the
            // count.
            if (OMget_str_array_val(obj(arr), i, &s, 0) == 1 && s) out.emplace_back(s);
            std::free(s);
        }
        return out;
    }

    // The layout rules of import group g: the parts' counts add up to the field's, "ngroup" equals the
    // "impgrp" entry, each part's triangles use only its own nodes, and entries beyond the count are default.
    void check_layout(int g) {
        SCOPED_TRACE("layout of group " + std::to_string(g));
        int roigrp[7], impgrp[7], mstype[7], ngroup = -1, nodearr[20], shellarr[20];
        double co[7], cc[7];
        // Room for 20 parts each: 6 floats per base axis, 3 per position, 9 per set of local
        // vectors.
        float baseaxis[120], centre[60], disppos[60], dispsiz[20], localvec[180], centre_org[60], localvec_org[180];
        ASSERT_EQ(KZvacs_get_mblock_group(obj("mb"), roigrp, impgrp, mstype, co, cc), 1);
        ASSERT_EQ(KZvacs_get_mblock_impparts(obj("mb"), g - 1, &ngroup, nodearr, shellarr, baseaxis, centre, disppos,
                                             dispsiz, localvec, centre_org, localvec_org),
                  1);
        const int np = impgrp[g - 1];
        EXPECT_EQ(ngroup, np);
        int nn = 0, nc = 0;
        ASSERT_EQ(KZvacs_get_mblock_field_info(obj("mb"), g + 6, &nn, &nc), 1);
        const std::vector<int> tris = field_tris(g);
        // Running node and triangle offsets of the current part. With two parts of 8 nodes and 12
        // triangles, the second owns entries 36 to 71 and may only use nodes 8 to 15.
        int sn = 0, st = 0;
        for (int p = 0; p < np; ++p) {
            for (int i = 3 * st; i < 3 * (st + shellarr[p]) && i < static_cast<int>(tris.size()); ++i)
                EXPECT_TRUE(tris[i] >= sn && tris[i] < sn + nodearr[p]) << "part " << p << " index " << tris[i];
            sn += nodearr[p];
            st += shellarr[p];
        }
        // A group without parts must sum to 0, whatever its field still holds.
        EXPECT_EQ(sn, np ? nn : 0);
        EXPECT_EQ(st, np ? nc : 0);
        char roi[7][21], imp[7][20][21];
        ASSERT_EQ(KZvacs_get_mblock_name(obj("mb"), roi, imp), 1);
        for (int p = np; p < 20; ++p) {
            EXPECT_EQ(nodearr[p], 0);
            EXPECT_EQ(shellarr[p], 0);
            EXPECT_EQ(dispsiz[p], 1.0f);
            EXPECT_EQ(std::vector<float>(baseaxis + 6 * p, baseaxis + 6 * p + 6), std::vector<float>({0, 0, 0, 1, 1, 1}));
            EXPECT_EQ(std::vector<float>(localvec + 9 * p, localvec + 9 * p + 9),
                      std::vector<float>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
            EXPECT_STREQ(imp[g - 1][p], "");
        }
    }

    kz_test::TempDir dir;
    int fires_ = 0;
};
