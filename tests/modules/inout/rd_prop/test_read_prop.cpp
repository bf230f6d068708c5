// read_prop on a synthetic project: the properties as cell data of the model; a property file of another model
// refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_set.h"
#include "modules/inout/readers_fixture.h"

namespace {

using PropReader = ReaderTest;

}  // namespace

TEST_F(PropReader, PropertiesAsCellDataOfTheModelAndAPropertyFileOfAnotherModelRefused) {
    const std::string base = write();
    module("read_prop", "rp", "changed_type = 1;");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rp.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("rp.out_info.nshell"), p.geom.a_nshell);
    EXPECT_EQ(geti("rp.out_info.nsolid"), p.geom.a_nsolid);
    EXPECT_EQ(geti("rp.out.cell_set[0].ncell_data"), 6);
    std::vector<double> young(p.prop.so[0].begin(), p.prop.so[0].end());
    EXPECT_EQ(values("rp.out.cell_set[0].cell_data[0].values"), young);
    EXPECT_EQ(ints("rp.out3.axis_calc"), std::vector<int>(p.geom.axis_calc, p.geom.axis_calc + 5));
    EXPECT_EQ(geti("rp.out2.changed"), 1);

    // the property file of a model with other solid and shell counts
    kz_fixture::Options bar;
    bar.model_cells = 2;
    kz_fixture::Project other;
    ASSERT_TRUE(kz_fixture::write_project(other, dir.file("bar"), bar));
    std::filesystem::copy_file(dir.file("bar.prop"), p.path(".prop"), std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(open(base + ".sys"), std::vector<int>{0});
    const auto n = [](int32_t v) { return std::to_string(v); };
    const std::string other_model =
        KZlang_check_lang()
            ? "KZfiles_read_prop: property file " + p.path(".prop") + " is of another model: " + n(other.geom.a_nsolid) +
                  " solids and " + n(other.geom.a_nshell) + " shells, the model has " + n(p.geom.a_nsolid) + " and " +
                  n(p.geom.a_nshell)
            : "KZfiles_read_prop: 材料特性ファイル " + p.path(".prop") + " は別のモデルのものです: ソリッド " +
                  n(other.geom.a_nsolid) + "、シェル " + n(other.geom.a_nshell) + " (モデルはソリッド " +
                  n(p.geom.a_nsolid) + "、シェル " + n(p.geom.a_nshell) + ")";
    EXPECT_EQ(reports(), chain("read_prop", {other_model, "KZfunc_read_prop"}));
    EXPECT_EQ(geti("rp.out_info.nnodes"), 0);
    EXPECT_EQ(geti("rp.out.nnodes"), p.geom.a_nnodes);  // the model stays loaded

    // a missing property file the same way; a name that cannot be read is no failure
    clear_records();
    drop(".prop");
    EXPECT_EQ(open(base), std::vector<int>{0});
    EXPECT_EQ(reports(),
              chain("read_prop", {file_fault("KZfiles_read_prop", "property", "材料特性", p.path(".prop"), true),
                                  "KZfunc_read_prop"}));
}
