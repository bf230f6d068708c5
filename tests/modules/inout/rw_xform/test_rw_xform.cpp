// rw_xform: the registration transform file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fld.h"
#include "ixport/KZixport.h"
#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace fs = std::filesystem;

namespace {

// The module's "xform" parameter is a reference to the group "view", so a save takes its values
// from view.* and a load puts them back there. The test therefore checks a load by reading the
// group itself.
class Xform : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("group ViewXform { float mat[16] = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1}; float xlate[3] = {0,0,0}; "
             "float center[3] = {0,0,0}; float ocenter[3] = {0,0,0}; float dcenter[3] = {0,0,0}; }; ViewXform view;");
        add("rw_xform", "rx", "xform => <-.view;");
    }
    kz_test::TempDir root;
};

// One file goes out and comes back. Between the two runs the matrix, the translation and offset2
// are reset to other values, so the comparisons on them hold only if the load really wrote them.
TEST_F(Xform, SaveThenLoadRestoresTheTransform) {
    const std::string file = root.file("reg.xform");
    // A quarter turn with a translation in the last four entries. The matrix is not symmetric, so
    // rows swapped with columns would show.
    set_array("view.mat", OM_TYPE_FLOAT, std::vector<float>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
    set_array("view.xlate", OM_TYPE_FLOAT, std::vector<float>{0.5f, 1.5f, 2.5f});
    set_array("view.dcenter", OM_TYPE_FLOAT, std::vector<float>{7, 8, 9});
    set("rx.offset2", 0.25);
    set("rx.ot_filename", file);
    run();
    ASSERT_TRUE(fs::exists(file)) << messages();
    EXPECT_NE(kz_test::read_text(file).find("SCALE"), std::string::npos);

    set_array("view.mat", OM_TYPE_FLOAT, std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    set_array("view.xlate", OM_TYPE_FLOAT, std::vector<float>{0, 0, 0});
    set("rx.offset2", 0.0);
    set("rx.in_filename", file);
    set("rx.ot_filename", root.file("other.xform"));  // both in one event: only the load runs
    run();
    EXPECT_FALSE(fs::exists(root.file("other.xform")));
    // Exact comparison works because these values, 0.5, 1.5 and 2.5 included, have exact float and
    // double forms.
    EXPECT_EQ(values("view.mat"), (std::vector<double>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}));
    EXPECT_EQ(values("view.xlate"), (std::vector<double>{0.5, 1.5, 2.5}));
    EXPECT_EQ(values("view.dcenter"), (std::vector<double>{7, 8, 9}));
    EXPECT_DOUBLE_EQ(getr("rx.offset2"), 0.25);

    // a file that does not exist changes nothing and reports nothing
    set("rx.offset2", 3.0);
    set("rx.in_filename", root.file("missing.xform"));
    run();
    EXPECT_DOUBLE_EQ(getr("rx.offset2"), 3.0);
    EXPECT_TRUE(messages().empty()) << messages();
}

}  // namespace
