// read_geoprop on synthetic projects: the property file when there is one, else the settings' defaults for
// every entry; missing files and short names.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_set.h"
#include "modules/inout/readers_fixture.h"

namespace {

using Geoprop = ReaderTest;

}  // namespace

TEST_F(Geoprop, PropertyFileWhenThereIsOneElseTheSettingsDefaultsForEveryEntry) {
    const std::string base = write();
    module("read_geoprop", "rg", "changed_type = 1;");
    drop(".set");  // with a property file the settings file is not opened
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(getr("rg.out3.bones[3].k_young"), p.prop.lim.bones.k_young[3]);
    EXPECT_EQ(geti("rg.out3.others[2].mat_kinds"), p.prop.lim.others.mat_kinds[2]);
    EXPECT_EQ(geti("rg.out2.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("rg.out2.changed"), 1);
    EXPECT_EQ(ints("rg.out4.roi_grp")[0] != 0, true);
    // the model in its own frame
    std::vector<double> xyz(p.geom.sets[0].begin(), p.geom.sets[0].end());
    EXPECT_EQ(values("rg.out.coordinates.values"), xyz);

    // without a property file: the settings' material defaults, the same in all ten entries
    const std::string other = write(kz_fixture::Options(), "noprop");
    p.set.b_youngval = 10000, p.set.b_proptype = 3, p.set.bsh_thick = 1.5, p.set.o_mat_kinds = 4;
    p.set.oso_mass2 = 0.75, p.set.rubb_kinds = 2, p.set.rubb_mass1 = 6.5, p.set.b_mass2 = 2.25;
    ASSERT_EQ(KZforms_write_set(p.path(".set").c_str(), &p.set), 1);
    drop(".prop");
    EXPECT_EQ(open(other), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    for (int i = 0; i < 10; ++i) {
        const std::string b = "rg.out3.bones[" + std::to_string(i) + "].";
        EXPECT_EQ(getr(b + "k_young"), 10000.0) << i;
        EXPECT_EQ(geti(b + "proptype"), 3);
        EXPECT_EQ(geti(b + "f_young_n"), 0);
        EXPECT_EQ(getr(b + "sh_thick"), 1.5);
        EXPECT_EQ(getr(b + "f_mass2"), 2.25);
        EXPECT_EQ(geti("rg.out3.others[" + std::to_string(i) + "].mat_kinds"), 4);
        EXPECT_EQ(getr("rg.out3.others[" + std::to_string(i) + "].so_mass2"), 0.75);
        EXPECT_EQ(geti("rg.out3.rubber[" + std::to_string(i) + "].rubb_kinds"), 2);
        EXPECT_EQ(getr("rg.out3.rubber[" + std::to_string(i) + "].rubb_mass1"), 6.5);
    }
    EXPECT_EQ(geti("rg.out3.gap_ngrp"), p.geom.ngaps[2]);
    EXPECT_EQ(geti("rg.out3.touch_ngrp"), p.geom.ntouchs[1]);
    EXPECT_EQ(geti("rg.out3.truss_ngrp"), p.geom.ntruss[1]);
}

TEST_F(Geoprop, MissingFilesAndShortNames) {
    const std::string base = write(kz_fixture::Options(), "full");
    module("read_geoprop", "rg");
    open(base);
    EXPECT_EQ(open("f"), std::vector<int>{1});
    EXPECT_EQ(geti("rg.out2.nnodes"), 0);
    EXPECT_EQ(geti("rg.out.nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
    struct Case {
        std::vector<const char*> drop;
        const char* step;
        const char* en;  // the missing file's kind
        const char* ja;
    };
    const Case cases[] = {
        {{".mesh"}, "KZfiles_read_mesh_param", "surface mesh", "表面メッシュ"},
        {{".geom"}, "KZfiles_read_geom_after", "model", "モデル"},
        {{".prop", ".set"}, "KZforms_read_set", "settings", "設定"},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string b = write(kz_fixture::Options(), "c" + std::to_string(k++));
        for (const char* e : c.drop) drop(e);
        clear_records();
        EXPECT_EQ(open(b), std::vector<int>{0}) << c.step;
        const std::string file = b + c.drop.back();
        EXPECT_EQ(reports(),
                  chain("read_geoprop", {file_fault(c.step, c.en, c.ja, file, true), "KZfunc_read_geoprop"}));
    }
}
