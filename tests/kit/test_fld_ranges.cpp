// Field library: the range a data component reports (the lengths of its vectors when it has several values per
// node or cell), kept while the values stay and found anew after every change; ranges given by a writer; null
// values; fields of points.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit_fixture.h"

namespace {

class FldRanges : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        load("Field f;\nField g;");
        f = find("f");
        g = find("g");
    }
    // Node data component 0 of `field`: n vectors of veclen floats.
    void node_comp(OMobj_id field, int veclen, const std::vector<float>& v) {
        ASSERT_EQ(FLDset_nnodes(field, static_cast<xp_long>(v.size()) / veclen), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(field, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(field, 0, veclen, "v", ""), 1);
        ASSERT_EQ(FLDset_node_data(field, 0, const_cast<char*>(reinterpret_cast<const char*>(v.data())), DTYPE_FLOAT,
                                   static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                  1);
    }
    // Cell set `index` of f with cell data component 0 as above.
    OMobj_id cell_comp(int index, int veclen, const std::vector<float>& v) {
        OMobj_id cs = OMnull_obj;
        EXPECT_EQ(FLDset_ncell_sets(f, index + 1), 1);
        EXPECT_EQ(FLDget_cell_set(f, index, &cs), 1);
        EXPECT_EQ(FLDset_cell_set(cs, "Point"), 1);
        EXPECT_EQ(FLDset_ncells(cs, static_cast<xp_long>(v.size()) / veclen), 1);
        EXPECT_EQ(FLDset_cell_data_ncomp(cs, 1), 1);
        EXPECT_EQ(FLDset_cell_data_comp(cs, 0, veclen, "v", ""), 1);
        EXPECT_EQ(FLDset_cell_data(cs, 0, const_cast<char*>(reinterpret_cast<const char*>(v.data())), DTYPE_FLOAT,
                                   static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                  1);
        return cs;
    }
    std::pair<float, float> node_range(OMobj_id field) {
        float lo = -99, hi = -99;
        EXPECT_EQ(FLDget_node_data_minmax(field, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
        return {lo, hi};
    }
    std::pair<float, float> cell_range(OMobj_id cs) {
        float lo = -99, hi = -99;
        EXPECT_EQ(FLDget_cell_data_minmax(cs, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
        return {lo, hi};
    }
    OMobj_id f, g;
};

TEST_F(FldRanges, AVectorComponentSpansTheLengthsOfItsVectors) {
    struct Case {
        const char* what;
        int veclen;
        std::vector<float> values;
        bool null_on;
        float null_value;
        float lo, hi;
    };
    const float r14 = std::sqrt(14.0f), r77 = std::sqrt(77.0f);
    const Case cases[] = {
        {"all values negative", 3, {-1, -2, -3, -4, -5, -6}, false, 0, r14, r77},
        {"loads along -z", 3, {0, 0, -10, 0, 0, -12, 0, 0, -11}, false, 0, 10, 12},
        {"largest length not on the largest value", 3, {0.0216f, 0, 0, 0.1f, 0.07f, 0.0252f}, false, 0, 0.0216f,
         std::sqrt(0.01f + 0.0049f + 0.0252f * 0.0252f)},
        {"plane vectors", 2, {3, 4, 0, 0}, false, 0, 0, 5},
        {"a vector holding the null value is left out", 3, {0, 0, -10, 0, 0, -12, 1, 0, 0}, true, -12, 1, 10},
        {"scalars span their values", 1, {-3, 7, 2}, false, 0, -3, 7},
        {"scalar null values are left out", 1, {-3, 7, 2}, true, 7, -3, 2},
    };
    for (const Case& c : cases) {
        node_comp(f, c.veclen, c.values);
        const OMobj_id cs = cell_comp(0, c.veclen, c.values);
        if (c.null_on) {
            ASSERT_EQ(FLDset_node_null_data(f, 0, const_cast<char*>(reinterpret_cast<const char*>(&c.null_value)),
                                            DTYPE_FLOAT),
                      1);
            ASSERT_EQ(FLDset_cell_null_data(cs, 0, const_cast<char*>(reinterpret_cast<const char*>(&c.null_value)),
                                            DTYPE_FLOAT),
                      1);
        }
        const auto [lo, hi] = node_range(f);
        EXPECT_FLOAT_EQ(lo, c.lo) << c.what;
        EXPECT_FLOAT_EQ(hi, c.hi) << c.what;
        const auto [clo, chi] = cell_range(cs);
        EXPECT_FLOAT_EQ(clo, c.lo) << c.what;
        EXPECT_FLOAT_EQ(chi, c.hi) << c.what;
        float tlo = 0, thi = 0;
        ASSERT_EQ(FLDget_cell_data_minmax_total(f, 0, reinterpret_cast<char*>(&tlo), reinterpret_cast<char*>(&thi)), 1);
        EXPECT_FLOAT_EQ(thi, c.hi) << c.what;
        // a copy of the range carries the lengths
        node_comp(g, 1, {0, 0});
        ASSERT_EQ(FLDcopy_node_minmax(f, g, 0, 0), 1);
        EXPECT_FLOAT_EQ(node_range(g).second, c.hi) << c.what;
    }
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// A range found once is handed out again while the values stay; every way of changing them (writes through the
// array, a new block, a value by index, the null settings, the vector length, the type, the node count) gives the
// range of the new values, and so does a change made while a writer still holds the array.
TEST_F(FldRanges, AKeptRangeFollowsEveryChangeOfTheValues) {
    node_comp(f, 1, {1, 2, 3, 4});
    EXPECT_EQ(node_range(f), std::make_pair(1.0f, 4.0f));
    EXPECT_EQ(node_range(f), std::make_pair(1.0f, 4.0f));
    float* v = nullptr;
    int type = DTYPE_FLOAT;
    xp_long n = 0;
    ASSERT_EQ(FLDget_node_data_n(f, 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_RW), 1);
    v[0] = -5;
    EXPECT_EQ(node_range(f), std::make_pair(-5.0f, 4.0f));  // asked while the writer holds the block
    v[3] = 9;
    ARRfree(v);
    EXPECT_EQ(node_range(f), std::make_pair(-5.0f, 9.0f));
    ASSERT_EQ(FLDget_node_data_n(f, 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_WR), 1);
    for (int i = 0; i < 4; ++i) v[i] = static_cast<float>(10 + i);
    ARRfree(v);
    EXPECT_EQ(node_range(f), std::make_pair(10.0f, 13.0f));
    ASSERT_EQ(OMset_iarray_val(find("f.node_data[0].values"), 2, 40), 1);
    EXPECT_EQ(node_range(f), std::make_pair(10.0f, 40.0f));
    float twenty = 40;
    ASSERT_EQ(FLDset_node_null_data(f, 0, reinterpret_cast<char*>(&twenty), DTYPE_FLOAT), 1);
    EXPECT_EQ(node_range(f), std::make_pair(10.0f, 13.0f));
    ASSERT_EQ(FLDset_node_null_flag(f, 0, 0), 1);
    EXPECT_EQ(node_range(f), std::make_pair(10.0f, 40.0f));
    ASSERT_EQ(FLDset_nnodes(f, 2), 1);  // 10, 11
    EXPECT_EQ(node_range(f), std::make_pair(10.0f, 11.0f));
    ASSERT_EQ(FLDset_node_data_veclen(f, 0, 2), 1);  // (10, 11) and (0, 0)
    EXPECT_EQ(node_range(f), std::make_pair(0.0f, std::sqrt(221.0f)));
    ASSERT_EQ(FLDset_node_data_veclen(f, 0, 1), 1);
    ASSERT_EQ(FLDset_nnodes(f, 6), 1);  // 10, 11 and four zeros
    EXPECT_EQ(node_range(f), std::make_pair(0.0f, 11.0f));
    std::vector<float> block = {7, 8, 9, 7, 8, 9};
    ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(block.data()), DTYPE_FLOAT, 6, OM_SET_ARRAY_COPY), 1);
    EXPECT_EQ(node_range(f), std::make_pair(7.0f, 9.0f));
    block[0] = 0.5f;
    ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(block.data()), DTYPE_FLOAT, 6, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(FLDset_node_data_type(f, 0, DTYPE_INT), 1);  // 0.5 becomes 0
    int ilo = -1, ihi = -1;
    ASSERT_EQ(FLDget_node_data_minmax(f, 0, reinterpret_cast<char*>(&ilo), reinterpret_cast<char*>(&ihi)), 1);
    EXPECT_EQ(ilo, 0);
    EXPECT_EQ(ihi, 9);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// A range handed over by a caller that read every value stands for the values until they change, and is refused
// where it could not be the range the kit would find: a vector component, null values, a writer holding the
// block, a range given by a writer.
TEST_F(FldRanges, AHandedOverRangeIsKeptUntilTheValuesChange) {
    node_comp(f, 1, {1, 2, 3, 4});
    EXPECT_FALSE(kz::kit::fld_node_range_known(f, 0));
    ASSERT_TRUE(kz::kit::fld_note_node_range(f, 0, -7, 70));  // not the values' own: shows that it is kept
    EXPECT_TRUE(kz::kit::fld_node_range_known(f, 0));
    EXPECT_EQ(node_range(f), std::make_pair(-7.0f, 70.0f));
    ASSERT_EQ(OMset_iarray_val(find("f.node_data[0].values"), 2, 40), 1);
    EXPECT_FALSE(kz::kit::fld_node_range_known(f, 0));
    EXPECT_EQ(node_range(f), std::make_pair(1.0f, 40.0f));
    EXPECT_TRUE(kz::kit::fld_node_range_known(f, 0));  // found once, kept

    float* v = nullptr;
    int type = DTYPE_FLOAT;
    xp_long n = 0;
    ASSERT_EQ(FLDget_node_data_n(f, 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_RW), 1);
    EXPECT_FALSE(kz::kit::fld_node_range_known(f, 0));
    EXPECT_FALSE(kz::kit::fld_note_node_range(f, 0, -7, 70));
    ARRfree(v);
    float forty = 40;
    ASSERT_EQ(FLDset_node_null_data(f, 0, reinterpret_cast<char*>(&forty), DTYPE_FLOAT), 1);
    EXPECT_FALSE(kz::kit::fld_note_node_range(f, 0, -7, 70));
    EXPECT_EQ(node_range(f), std::make_pair(1.0f, 4.0f));
    ASSERT_EQ(FLDset_node_null_flag(f, 0, 0), 1);
    node_comp(g, 2, {3, 4, 0, 1});
    EXPECT_FALSE(kz::kit::fld_note_node_range(g, 0, -7, 70));
    EXPECT_EQ(node_range(g), std::make_pair(1.0f, 5.0f));
    float lo = -1, hi = 2;
    ASSERT_EQ(FLDset_node_data_minmax(f, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_FLOAT), 1);
    EXPECT_TRUE(kz::kit::fld_node_range_known(f, 0));
    EXPECT_FALSE(kz::kit::fld_note_node_range(f, 0, -7, 70));
    EXPECT_EQ(node_range(f), std::make_pair(-1.0f, 2.0f));
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// A value of `type` handed out by the field library, as a double.
double value_of(int type, const char* b) {
    double d = 0;
    switch (type) {
    case DTYPE_BYTE: d = *reinterpret_cast<const unsigned char*>(b); break;
    case DTYPE_SHORT: d = *reinterpret_cast<const short*>(b); break;
    case DTYPE_INT: d = *reinterpret_cast<const int*>(b); break;
    case DTYPE_LONG: d = static_cast<double>(*reinterpret_cast<const xp_long*>(b)); break;
    case DTYPE_FLOAT: d = *reinterpret_cast<const float*>(b); break;
    case DTYPE_DOUBLE: d = *reinterpret_cast<const double*>(b); break;
    default: break;
    }
    return d;
}

// Ranges in the values' own type, 16 at a time and the rest one by one: every type, lengths around the block
// size, the extremes in the last places; a null value that no element can equal leaves every value in.
TEST_F(FldRanges, EveryTypeAndLengthFindsItsExtremes) {
    for (int type : {DTYPE_BYTE, DTYPE_SHORT, DTYPE_INT, DTYPE_LONG, DTYPE_FLOAT, DTYPE_DOUBLE}) {
        for (int n : {1, 15, 16, 17, 33}) {
            std::vector<double> d(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) d[static_cast<size_t>(i)] = 50 + (i * 7) % 11;
            d.back() = 120;
            if (n > 2) d[static_cast<size_t>(n) - 2] = 3;
            ASSERT_EQ(FLDset_nnodes(f, n), 1);
            ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
            ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "", ""), 1);
            ASSERT_EQ(OMset_array(find("f.node_data[0].values"), DTYPE_DOUBLE, d.data(), n, OM_SET_ARRAY_COPY), 1);
            ASSERT_EQ(FLDset_node_data_type(f, 0, type), 1);
            // without null values, with one no element can equal (a fraction) and with the largest value as null
            for (double nul : {-1.0, 120.5, 120.0}) {
                if (nul >= 0) {
                    ASSERT_EQ(FLDset_node_null_data(f, 0, reinterpret_cast<char*>(&nul), DTYPE_DOUBLE), 1);
                }
                double want_lo = 1e9, want_hi = -1e9;
                for (double x : d)
                    if (x != nul) want_lo = std::min(want_lo, x), want_hi = std::max(want_hi, x);
                if (want_lo > want_hi) want_lo = want_hi = 0;
                char lo[8], hi[8];
                ASSERT_EQ(FLDget_node_data_minmax(f, 0, lo, hi), 1);
                EXPECT_EQ(value_of(type, lo), want_lo) << type << " " << n << " " << nul;
                EXPECT_EQ(value_of(type, hi), want_hi) << type << " " << n << " " << nul;
            }
        }
    }
}

TEST_F(FldRanges, ARangeGivenBeforeTheTypeStays) {
    node_comp(f, 1, {0.2777f, 0.5f});
    const OMobj_id cs = cell_comp(0, 1, {0.2777f, 0.5f});
    float lo = -0.5405f, hi = 2.25f;
    ASSERT_EQ(FLDset_node_data_minmax(f, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_FLOAT), 1);
    ASSERT_EQ(FLDset_cell_data_minmax(cs, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_FLOAT), 1);
    ASSERT_EQ(FLDset_node_data_type(f, 0, DTYPE_DOUBLE), 1);
    ASSERT_EQ(FLDset_cell_data_type(cs, 0, DTYPE_DOUBLE), 1);
    double dlo = 0, dhi = 0;
    ASSERT_EQ(FLDget_node_data_minmax(f, 0, reinterpret_cast<char*>(&dlo), reinterpret_cast<char*>(&dhi)), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(dlo), -0.5405f);
    EXPECT_FLOAT_EQ(static_cast<float>(dhi), 2.25f);
    ASSERT_EQ(FLDget_cell_data_minmax(cs, 0, reinterpret_cast<char*>(&dlo), reinterpret_cast<char*>(&dhi)), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(dlo), -0.5405f);
    // a new definition of the component drops it
    ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "v", ""), 1);
    ASSERT_EQ(FLDget_node_data_minmax(f, 0, reinterpret_cast<char*>(&dlo), reinterpret_cast<char*>(&dhi)), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(dlo), 0.2777f);
}

TEST_F(FldRanges, SettingANullValueRaisesTheNullFlag) {
    node_comp(f, 1, {-1, 5, 3});
    const OMobj_id cs = cell_comp(0, 1, {-1, 5, 3});
    const float nul = -1;
    ASSERT_EQ(FLDset_node_null_data(f, 0, const_cast<char*>(reinterpret_cast<const char*>(&nul)), DTYPE_FLOAT), 1);
    ASSERT_EQ(FLDset_cell_null_data(cs, 0, const_cast<char*>(reinterpret_cast<const char*>(&nul)), DTYPE_FLOAT), 1);
    int flag = 0;
    float value = 0;
    ASSERT_EQ(FLDget_node_null_data(f, 0, &flag, reinterpret_cast<char*>(&value)), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(value, -1.0f);
    flag = 0;
    ASSERT_EQ(FLDget_cell_null_data(cs, 0, &flag, reinterpret_cast<char*>(&value)), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(node_range(f).first, 3.0f);
    EXPECT_EQ(cell_range(cs).first, 3.0f);
}

TEST_F(FldRanges, AFieldOfPointsHasMeshInformation) {
    ASSERT_EQ(FLDset_nnodes(f, 3), 1);
    float xyz[9] = {0, 0, 0, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(FLDset_coord(f, xyz, 9, OM_SET_ARRAY_COPY), 1);
    void* h = nullptr;
    ASSERT_EQ(FLDget_mesh_info(f, &h), 1);
    auto* info = static_cast<FLDmesh_info*>(h);
    EXPECT_EQ(info->nnodes, 3);
    EXPECT_TRUE(info->cell_sets.empty());
    EXPECT_EQ(info->grid_ndim, 0);
    ASSERT_EQ(info->coord.size(), 9u);
    EXPECT_EQ(info->coord[8], 6.0f);
    FLDfree_mesh_info(h);
    // without nodes there is nothing to describe
    ASSERT_EQ(FLDset_nnodes(g, 0), 1);
    EXPECT_EQ(FLDget_mesh_info(g, &h), 0);
}

}  // namespace
