// isothres: the iso-lines of a CT slice at one or two levels, one "Line" cell set per level crossed, the signed
// reading of the values, and the refused slices.
#include "module_fixture.h"

class IsoThresTest : public ModuleTest {
protected:
    // A 6 x 5 slice whose values rise along x: 0, 300, 600, 900, 1200, 1500.
    void slice(const char* units, std::vector<short> v = {}) {
        if (v.empty())
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 6; ++i) v.push_back(static_cast<short>(300 * i));
        load("Field_Unif sl { nspace = 2; ndim = 2; };");
        const int dims[2] = {6, 5};
        ASSERT_EQ(FLDset_dims(obj("sl"), dims), 1);
        float pts[4] = {0, 0, 5, 4};
        ASSERT_EQ(FLDset_points(obj("sl"), pts, 4, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(obj("sl"), 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(obj("sl"), 0, 1, "", units), 1);
        ASSERT_EQ(FLDset_node_data(obj("sl"), 0, reinterpret_cast<char*>(v.data()), DTYPE_SHORT, 30, OM_SET_ARRAY_COPY),
                  1);
        add("isothres", "s", "in => <-.sl;");
    }
    int sets() {
        int n = -1;
        FLDget_ncell_sets(obj("s.out"), &n);
        return n;
    }
    int result() {
        for (auto& r : run())
            if (r.name == "s") return r.result;
        return -999;
    }
};

TEST_F(IsoThresTest, LevelsOfTheDataTypeBecomeLineSetsInLevelOrder) {
    slice("signed");
    set("s.md0_min", 200.0);
    set("s.md0_max", 1000.0);
    set("s.data_type", 0);
    ASSERT_EQ(result(), 1) << messages();
    ASSERT_EQ(sets(), 2);
    float* xyz = nullptr;
    xp_long n = 0;
    ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD), 1);
    ASSERT_GE(n, 2);
    EXPECT_NEAR(xyz[0], 200.0 / 300.0, 1e-5);  // the first points are those of level 200
    ARRfree(xyz);

    set("s.md0_max", 5000.0);  // never crossed: no second set
    ASSERT_EQ(result(), 1);
    EXPECT_EQ(sets(), 1);
    set("s.data_type", 3);
    set("s.md3_val", 700.0);
    ASSERT_EQ(result(), 1);
    EXPECT_EQ(sets(), 1);
    for (int t : {1, 2, 7}) {
        set("s.data_type", t);
        ASSERT_EQ(result(), 1);
        EXPECT_EQ(sets(), 0);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(IsoThresTest, AllBitsSetReadsBySignAndUnknownUnitsAreRefused) {
    std::vector<short> v(30, 0);
    for (int j = 0; j < 5; ++j) v[static_cast<size_t>(3 + 6 * j)] = static_cast<short>(-1);
    slice("unsigned", v);
    set("s.data_type", 3);
    set("s.md3_val", 30000.0);  // crossed only when 0xFFFF reads as 65535
    ASSERT_EQ(result(), 1) << messages();
    EXPECT_EQ(sets(), 1);
    ASSERT_EQ(FLDset_node_data_units(obj("sl"), 0, "signed"), 1);
    ASSERT_EQ(result(), 1);
    EXPECT_EQ(sets(), 0);
    ASSERT_EQ(FLDset_node_data_units(obj("sl"), 0, "HU"), 1);
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" isothres : Error!! unknown sign flag.",
                                                   " isothres : Error!! KZfunc_isothres"}));
}
