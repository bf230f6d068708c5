// Field library: the FLD calls and by-name access see the same data.
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "kit_fixture.h"
#include "test_util.h"

namespace {

// Member names go to the OMget_name and OMset_name calls as OMobj_name, not as text, so the tests
// convert them here.
OMobj_name N(const char* s) { return OMstr_to_name(s); }

// The objects the tests share: ct is a rectilinear grid whose node data type 2 reads back as
// DTYPE_SHORT, img a 2-D uniform grid in two-dimensional space, out a plain field that starts
// empty and is mostly filled by build_tets, and nparam a group that is no field, for calls that
// work by member name or must refuse a non-field.
class Fld : public KitTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because load and find need the object manager it prepares.
        KitTest::SetUp();
        load("group Kresult : Field { int solver_version = 0; };\n"
             "Field_Rect ct { node_data_type = 2; };\n"
             "Field_Unif img { nspace = 2; ndim = 2; };\n"
             "Field out;\nKresult res;\n"
             "group Kiso { long nnodes = 0; long min_node[]; long max_node[]; float tpar[]; };\nKiso nparam;");
        out = find("out");
    }
    // Two tetrahedra on five nodes.
    void build_tets(OMobj_id f) {
        // Node count and space dimension come before the coordinates: together they give the size,
        // 5 nodes times 3 = 15 floats, that the coordinate call is handed.
        ASSERT_EQ(FLDset_nnodes(f, 5), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        float xyz[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
        ASSERT_EQ(FLDset_coord(f, xyz, 15, OM_SET_ARRAY_COPY), 1);
        // Dropping the sets already there makes the helper repeatable on one field.
        // ConnectivityRangeFollowsChanges calls it twice, and index 0 below has to be the set
        // added here, not one left from the first call.
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tetra"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, 2), 1);
        // The cells share the face 1, 2, 3, and node 4 belongs to the second cell alone. The
        // numbers go in as int although the set stores them as 64-bit, which the tests check.
        int conn[8] = {0, 1, 2, 3, 1, 2, 3, 4};
        ASSERT_EQ(FLDset_node_connect_n(cs, conn, 8, OM_SET_ARRAY_COPY), 1);
    }
    OMobj_id out;
};

TEST_F(Fld, BuiltThroughCallsReadByNameAndBack) {
    build_tets(out);
    xp_long nn = 0;
    ASSERT_EQ(OMget_name_long_val(out, N("nnodes"), &nn), 1);
    EXPECT_EQ(nn, 5);
    OMobj_id cv = find("out.coordinates.values");
    xp_long n = 0;
    float* c = static_cast<float*>(OMret_array_ptr_n(cv, OM_GET_ARRAY_RD, &n));
    ASSERT_EQ(n, 15);
    // Index 14 is the z of the last node: 4 * 3 + 2.
    EXPECT_EQ(c[14], 1.0f);
    // Each array the kit returns has to be released, or the live_arrays check at a test's end
    // counts it.
    ARRfree(c);
    EXPECT_EQ(geti("out.cell_set[0].cell_type"), FLD_CELL_TET);
    EXPECT_EQ(geti("out.cell_set[0].cell_nnodes"), 4);
    EXPECT_EQ(geti("out.cell_set[0].cell_ndim"), 3);
    char name[30];
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(out, 0, &cs), 1);
    ASSERT_EQ(FLDget_cell_set_name(cs, name, sizeof name), 1);
    EXPECT_STREQ(name, "Tetra");
    int type = 0;
    xp_long* conn = static_cast<xp_long*>(OMret_array_ptr_n(find("out.cell_set[0].node_connect_list"), OM_GET_ARRAY_RD, &n, &type));
    EXPECT_EQ(type, DTYPE_LONG);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(conn[7], 4);
    ARRfree(conn);
    // by name into the field, read back through the calls
    ASSERT_EQ(OMset_name_int_val(out, N("nnode_data"), 1), 1);
    ASSERT_EQ(OMset_name_int_val(find("out.node_data[0]"), N("veclen"), 2), 1);
    int ncomp = 0, veclen = 0;
    ASSERT_EQ(FLDget_node_data_ncomp(out, &ncomp), 1);
    EXPECT_EQ(ncomp, 1);
    ASSERT_EQ(FLDget_node_data_veclen(out, 0, &veclen), 1);
    EXPECT_EQ(veclen, 2);
    char* data = nullptr;
    // The type argument works both ways: a type set beforehand asks for the values in that type,
    // while 0, as other tests pass it, asks for them as stored and gets the stored type back.
    type = DTYPE_FLOAT;
    ASSERT_EQ(FLDget_node_data_n(out, 0, &type, &data, &n, OM_GET_ARRAY_WR), 1);
    // Five nodes times veclen 2 give 10 values, so index 9 below is the second number of node 4.
    ASSERT_EQ(n, 10);
    reinterpret_cast<float*>(data)[9] = 3.5f;
    ARRfree(data);
    float* v = static_cast<float*>(OMret_array_ptr_n(find("out.node_data[0].values"), OM_GET_ARRAY_RD, &n));
    EXPECT_EQ(v[9], 3.5f);
    ARRfree(v);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// Components added by a larger count take the field's data type and hold zeros; those there before keep their
// type and values, also after a count taken down and up again.
TEST_F(Fld, AddedComponentsTakeTheDataTypeAsZeros) {
    OMobj_id ct = find("ct");
    const int dims[3] = {3, 2, 2};
    ASSERT_EQ(FLDset_dims(ct, dims), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(ct, 1), 1);
    float vals[12];
    for (int i = 0; i < 12; ++i) vals[i] = 1.5f + i;
    // Component 0 is stored as float in a field whose declared type is short. Only that difference
    // can show whether a raised count leaves an existing component's type alone.
    ASSERT_EQ(FLDset_node_data(ct, 0, reinterpret_cast<char*>(vals), DTYPE_FLOAT, 12, OM_SET_ARRAY_COPY), 1);
    // The second round repeats the raise from 1 to 3 after the cut at the loop's end, so
    // components 1 and 2 are made anew. The 77 written to the last one in round 0 would show up
    // here if its old storage came back.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(FLDset_node_data_ncomp(ct, 3), 1);
        for (int c = 0; c < 3; ++c) {
            int type = 0;
            ASSERT_EQ(FLDget_node_data_type(ct, c, &type), 1);
            EXPECT_EQ(type, c == 0 ? DTYPE_FLOAT : DTYPE_SHORT) << "component " << c;
            char* data = nullptr;
            xp_long n = 0;
            // The type just read is passed in again, so the values come in their stored type and
            // the casts below match it.
            ASSERT_EQ(FLDget_node_data_n(ct, c, &type, &data, &n, OM_GET_ARRAY_RD), 1);
            ASSERT_EQ(n, 12);
            for (int i = 0; i < 12; ++i) {
                if (c == 0) EXPECT_EQ(reinterpret_cast<float*>(data)[i], vals[i]);
                else EXPECT_EQ(reinterpret_cast<int16_t*>(data)[i], 0) << "component " << c << ", " << i;
            }
            ARRfree(data);
            if (c == 2) {  // a value left in the last component must not show in its next making
                int16_t* w = nullptr;
                type = DTYPE_SHORT;
                ASSERT_EQ(FLDget_node_data_n(ct, 2, &type, reinterpret_cast<char**>(&w), &n, OM_GET_ARRAY_WR), 1);
                w[5] = 77;
                ARRfree(w);
            }
        }
        ASSERT_EQ(FLDset_node_data_ncomp(ct, 1), 1);
    }
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// While a hold lives, a new node count sizes nothing at once: blocks handed over at the new size are taken as
// they are, and what was not handed over (here the second node data component) is sized, keeping its values,
// when it is next read or when the outermost hold ends.
TEST_F(Fld, HeldResizesAdoptHandedBlocksAndSizeTheRest) {
    build_tets(out);
    ASSERT_EQ(FLDset_node_data_ncomp(out, 2), 1);
    // Component 0 has three numbers per node and component 1 has one, so at seven nodes they need
    // 21 and 7 values.
    ASSERT_EQ(FLDset_node_data_comp(out, 0, 3, "RGB", ""), 1);
    ASSERT_EQ(FLDset_node_data_comp(out, 1, 1, "s", ""), 1);
    float five[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(FLDset_node_data(out, 1, reinterpret_cast<char*>(five), DTYPE_FLOAT, 5, OM_SET_ARRAY_COPY), 1);
    constexpr xp_long kN = 7;
    // These are plain malloc blocks, not kit arrays. OM_SET_ARRAY_FREE passes their ownership to
    // the field, so the test must not free them afterwards.
    float* xyz = static_cast<float*>(std::malloc(3 * kN * sizeof(float)));
    float* rgb = static_cast<float*>(std::malloc(3 * kN * sizeof(float)));
    for (int i = 0; i < 3 * kN; ++i) xyz[i] = static_cast<float>(i), rgb[i] = 0.5f;
    {
        kz::kit::ResizeHold outer;
        {
            // The count changes under the inner hold, which ends before any block is handed over.
            // Its end must size nothing, as the outer hold is still open; otherwise the old arrays
            // would be resized only to be replaced.
            kz::kit::ResizeHold inner;
            ASSERT_EQ(FLDset_nnodes(out, kN), 1);
        }
        // The new count is already in force here, so 3 * 7 = 21 floats is the size the field
        // expects, though its own array has not been resized.
        ASSERT_EQ(FLDset_coord(out, xyz, 3 * kN, OM_SET_ARRAY_FREE), 1);
        ASSERT_EQ(FLDset_node_data(out, 0, reinterpret_cast<char*>(rgb), DTYPE_FLOAT, 3 * kN, OM_SET_ARRAY_FREE), 1);
    }
    xp_long n = 0;
    float* c = static_cast<float*>(OMret_array_ptr_n(find("out.coordinates.values"), OM_GET_ARRAY_RD, &n));
    EXPECT_EQ(c, xyz);  // adopted, not copied
    EXPECT_EQ(n, 3 * kN);
    ARRfree(c);
    float* r = static_cast<float*>(OMret_array_ptr_n(find("out.node_data[0].values"), OM_GET_ARRAY_RD, &n));
    EXPECT_EQ(r, rgb);
    EXPECT_EQ(n, 3 * kN);
    ARRfree(r);
    float* v = static_cast<float*>(OMret_array_ptr_n(find("out.node_data[1].values"), OM_GET_ARRAY_RD, &n));
    ASSERT_EQ(n, kN);
    // The component held 1 to 5 on five nodes. Grown to seven, it keeps those in places 0 to 4 and
    // has zeros in 5 and 6.
    EXPECT_EQ(v[4], 5.0f);
    EXPECT_EQ(v[6], 0.0f);
    ARRfree(v);
}

TEST_F(Fld, ConnectivityThroughBothWidths) {
    build_tets(out);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(out, 0, &cs), 1);
    int* c32 = nullptr;
    xp_long n = 0;
    // The store is 64-bit, so this int view is a converted one. What is written to it has to be in
    // the store once the view is released, which is why ARRfree comes before the 64-bit read.
    ASSERT_EQ(FLDget_node_connect_n(cs, &c32, &n, OM_GET_ARRAY_RW), 1);
    ASSERT_EQ(n, 8);
    c32[0] = 4;
    ARRfree(c32);
    xp_long* c64 = nullptr;
    ASSERT_EQ(FLDget_node_connect_w(cs, &c64, &n, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(c64[0], 4);
    ARRfree(c64);
    // the int32 write view keeps the 64-bit store
    ASSERT_EQ(FLDget_node_connect_n(cs, &c32, &n, OM_GET_ARRAY_WR), 1);
    // A write view is filled completely, with no reliance on what it held before; i % 5 keeps the
    // numbers within the five nodes.
    for (int i = 0; i < 8; ++i) c32[i] = i % 5;
    ARRfree(c32);
    int type = 0;
    ASSERT_EQ(OMget_array_type(find("out.cell_set[0].node_connect_list"), &type), 1);
    EXPECT_EQ(type, DTYPE_LONG);
    // a hand-over of a kit array: the set takes it, no copy
    xp_long* own = static_cast<xp_long*>(ARRalloc(nullptr, DTYPE_LONG, 8, 0));
    for (int i = 0; i < 8; ++i) own[i] = 7 - i;
    ASSERT_EQ(FLDset_node_connect_w(cs, own, 8, OM_SET_ARRAY_FREE), 1);
    // After the hand-over the caller no longer holds the array, so there is no ARRfree for it. The
    // read below returns the same address and is released like any other.
    EXPECT_FALSE(ARRvalid(own));
    ASSERT_EQ(FLDget_node_connect_w(cs, &c64, &n, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(c64, own);
    EXPECT_EQ(c64[0], 7);
    ARRfree(c64);
    // a copy leaves the caller's array alone
    int mine[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    ASSERT_EQ(FLDset_node_connect_n(cs, mine, 8, OM_SET_ARRAY_COPY), 1);
    mine[0] = 99;
    ASSERT_EQ(FLDget_node_connect_w(cs, &c64, &n, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(c64[0], 1);
    ARRfree(c64);
    // too many values never run past the set's storage, and the cut is a failure
    std::vector<int> big(100, 3);
    // Two tetrahedra have room for 2 * 4 = 8 numbers. Passing 100 returns 0, and the stored length
    // stays 8.
    ASSERT_EQ(FLDset_node_connect_n(cs, big.data(), 100, OM_SET_ARRAY_COPY), 0);
    ASSERT_EQ(FLDget_node_connect_w(cs, &c64, &n, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(n, 8);
    ARRfree(c64);
    OMobj_id none;
    // One set exists, so 0 is the only valid index; the count itself and a negative index both
    // return 0.
    EXPECT_EQ(FLDget_cell_set(out, 1, &none), 0);
    EXPECT_EQ(FLDget_cell_set(out, -1, &none), 0);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// A connectivity of 840,000 numbers converted between the widths in parts on four threads: every number as a
// conversion of that one number gives it (beyond the int range too), both ways, whatever the split.
TEST_F(Fld, LargeConnectivityConvertsEveryNumberOnAnyThreads) {
    kz_test::ThreadSetting threads("4");
    const xp_long n = 840000;
    // The node count equals the modulus used below, so the plain numbers, 0 to 1000002, are all
    // valid nodes.
    ASSERT_EQ(FLDset_nnodes(out, 1000003), 1);
    ASSERT_EQ(FLDset_ncell_sets(out, 0), 1);
    ASSERT_EQ(FLDadd_cell_set(out, "Tetra"), 1);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(out, 0, &cs), 1);
    ASSERT_EQ(FLDset_ncells(cs, static_cast<int>(n / 4)), 1);
    std::vector<xp_long> wide(n);
    // Every 97th number gets 2^33 added, which no int can hold. Because 2^33 is a multiple of
    // 2^32, the low 32 bits are unchanged: for i = 5 the value is 39595 + 8589934592 = 8589974187,
    // and as an int it is 39595 again.
    for (xp_long i = 0; i < n; ++i) wide[i] = (i * 7919) % 1000003 + (i % 97 == 5 ? (xp_long{1} << 33) : 0);
    ASSERT_EQ(FLDset_node_connect_w(cs, wide.data(), n, OM_SET_ARRAY_COPY), 1);
    int* c32 = nullptr;
    xp_long got = 0;
    ASSERT_EQ(FLDget_node_connect_n(cs, &c32, &got, OM_GET_ARRAY_RW), 1);
    ASSERT_EQ(got, n);
    xp_long wrong = 0;
    // Mismatches are counted and checked once, so a broken conversion gives one failure and not
    // hundreds of thousands.
    for (xp_long i = 0; i < n; ++i) wrong += c32[i] != static_cast<int>(wide[i]);
    EXPECT_EQ(wrong, 0);
    // The values fall from 839997 to -2, so the last two are negative and the way back to 64 bits
    // has to keep the sign.
    for (xp_long i = 0; i < n; ++i) c32[i] = static_cast<int>(n - i) - 3;
    ARRfree(c32);
    xp_long* c64 = nullptr;
    ASSERT_EQ(FLDget_node_connect_w(cs, &c64, &got, OM_GET_ARRAY_RD), 1);
    ASSERT_EQ(got, n);
    for (xp_long i = 0; i < n; ++i) wrong += c64[i] != static_cast<xp_long>(n - i) - 3;
    EXPECT_EQ(wrong, 0);
    ARRfree(c64);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// The connectivity's node-number range at either stored width, kept until the numbers change by any path.
TEST_F(Fld, ConnectivityRangeFollowsChanges) {
    for (int type : {DTYPE_INT, DTYPE_LONG}) {
        SCOPED_TRACE(type);
        build_tets(out);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(out, 0, &cs), 1);
        // Node 0 is left out, so the range 1 to 4 differs from the 0 to 4 of the connectivity
        // build_tets stored; a range kept from before would be noticed.
        const std::vector<xp_long> wide = {1, 2, 3, 4, 2, 3, 4, 1};
        const std::vector<int> narrow(wide.begin(), wide.end());
        // Storing through OMset_array with an explicit type is what puts the numbers in the set at
        // the width under test. The cast drops const, but with OM_SET_ARRAY_COPY the vectors are
        // only read.
        ASSERT_EQ(OMset_array(find("out.cell_set[0].node_connect_list"), type,
                              type == DTYPE_INT ? (void*)narrow.data() : (void*)wide.data(), 8, OM_SET_ARRAY_COPY), 1);
        xp_long lo = -1, hi = -1;
        ASSERT_EQ(FLDget_node_connect_range(cs, &lo, &hi), 1);
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(xp_long{1}, xp_long{4}));
        // a write through the kit's own block
        int* c32 = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_node_connect_n(cs, &c32, &n, OM_GET_ARRAY_RW), 1);
        // This replaces a 3. The low end drops from 1 to 0, while the high end stays 4 because
        // places 3 and 6 still hold it.
        c32[5] = 0;
        ARRfree(c32);
        ASSERT_EQ(FLDget_node_connect_range(cs, &lo, &hi), 1);
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(xp_long{0}, xp_long{4}));
        // new numbers stored
        const int more[8] = {0, 1, 2, 3, 1, 2, 3, 9};
        ASSERT_EQ(FLDset_node_connect_n(cs, const_cast<int*>(more), 8, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDget_node_connect_range(cs, &lo, &hi), 1);
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(xp_long{0}, xp_long{9}));
    }
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

TEST_F(Fld, CellDataPerSetAndRanges) {
    build_tets(out);
    ASSERT_EQ(FLDadd_cell_set(out, "Tri"), 1);
    float lo = 0, hi = 0;
    for (int s = 0; s < 2; ++s) {
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(out, s, &cs), 1);
        // The first set has its two cells from build_tets; the added one needs a count before its
        // cell data can have a size.
        if (s == 1) {
            ASSERT_EQ(FLDset_ncells(cs, 3), 1);
        }
        ASSERT_EQ(FLDset_cell_set(cs, "Cell_Data_Set"), 1);
        ASSERT_EQ(FLDset_cell_data_ncomp(cs, 1), 1);
        ASSERT_EQ(FLDset_cell_data_comp(cs, 0, 1, "ouryoku", ""), 1);
        float* v = nullptr;
        int type = DTYPE_FLOAT;
        xp_long n = 0;
        ASSERT_EQ(FLDget_cell_data_n(cs, 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_WR), 1);
        ASSERT_EQ(n, s == 0 ? 2 : 3);
        // Set 0 gets 0 and 1, set 1 gets 10, 11 and 12. The total range 0 to 12 therefore comes
        // out right only if both sets are taken in.
        for (xp_long i = 0; i < n; ++i) v[i] = static_cast<float>(10 * s + i);
        ARRfree(v);
    }
    ASSERT_EQ(FLDget_cell_data_minmax_total(out, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 12.0f);
    OMobj_id cs1;
    ASSERT_EQ(FLDget_cell_set(out, 1, &cs1), 1);
    char label[31];
    ASSERT_EQ(FLDget_cell_data_label(cs1, 0, label, sizeof label), 1);
    EXPECT_STREQ(label, "ouryoku");
    // a pinned range survives value writes and is cleared by redefining the component
    float pl = -5, ph = 5;
    ASSERT_EQ(FLDset_cell_data_minmax(cs1, 0, reinterpret_cast<char*>(&pl), reinterpret_cast<char*>(&ph), DTYPE_FLOAT), 1);
    float* v = nullptr;
    int type = 0;
    xp_long n = 0;
    ASSERT_EQ(FLDget_cell_data_n(cs1, 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_RW), 1);
    v[0] = 100;
    ARRfree(v);
    ASSERT_EQ(FLDget_cell_data_minmax(cs1, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    EXPECT_EQ(hi, 5.0f);
    ASSERT_EQ(FLDset_cell_data_comp(cs1, 0, 1, "ouryoku", ""), 1);
    ASSERT_EQ(FLDget_cell_data_minmax(cs1, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    EXPECT_EQ(hi, 100.0f);
}

TEST_F(Fld, NodeDataTypesRangesAndNullValues) {
    // the CT field declares short node data; new components take it
    OMobj_id ct = find("ct");
    ASSERT_EQ(FLDset_dims(ct, std::vector<int>{3, 2, 2}.data()), 1);
    xp_long nn = 0;
    ASSERT_EQ(FLDget_nnodes_n(ct, &nn), 1);
    EXPECT_EQ(nn, 12);
    ASSERT_EQ(FLDset_node_data_ncomp(ct, 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(ct, 0, 1, "", "signed"), 1);
    int type = 0;
    ASSERT_EQ(FLDget_node_data_type(ct, 0, &type), 1);
    EXPECT_EQ(type, DTYPE_SHORT);
    short* s = nullptr;
    type = 0;
    xp_long n = 0;
    ASSERT_EQ(FLDget_node_data_n(ct, 0, &type, reinterpret_cast<char**>(&s), &n, OM_GET_ARRAY_RW), 1);
    ASSERT_EQ(n, 12);
    // Node i holds i * 100 - 500, running from -500 at node 0 to 600 at node 11; the expected
    // values below follow from this.
    for (int i = 0; i < 12; ++i) s[i] = static_cast<short>(i * 100 - 500);
    ARRfree(s);
    short lo = 0, hi = 0;
    // The limits are written in the component's own type through char pointers, so the variables
    // must be short here, as they are float for float data.
    ASSERT_EQ(FLDget_node_data_minmax(ct, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    EXPECT_EQ(lo, -500);
    EXPECT_EQ(hi, 600);
    // null values are left out of the range
    short nullv = -500;
    ASSERT_EQ(FLDset_node_null_data(ct, 0, reinterpret_cast<char*>(&nullv), DTYPE_SHORT), 1);
    ASSERT_EQ(FLDset_node_null_flag(ct, 0, 1), 1);
    ASSERT_EQ(FLDget_node_data_minmax(ct, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    // Only node 0 holds the null value -500, so the minimum moves on to node 1's -400.
    EXPECT_EQ(lo, -400);
    // read as another type: a converted copy
    float* f = nullptr;
    type = DTYPE_FLOAT;
    ASSERT_EQ(FLDget_node_data_n(ct, 0, &type, reinterpret_cast<char**>(&f), &n, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(f[11], 600.0f);
    ARRfree(f);
    // one slice plane of (veclen, nx, ny, nz): y = 1
    xp_long dims[4] = {1, 3, 2, 2}, lo4[4] = {0, 0, 1, 0}, hi4[4] = {1, 3, 2, 2};
    short plane[6] = {};
    type = 0;
    ASSERT_EQ(FLDget_sub_node_data_n(ct, 0, &type, 4, dims, lo4, hi4, reinterpret_cast<char*>(plane)), 1);
    EXPECT_EQ(plane[0], -200);  // node 3
    EXPECT_EQ(plane[3], 400);   // node 9
    // The x dimension is 3, so a high bound of 4 is outside the array and the call returns 0.
    xp_long bad_hi[4] = {1, 4, 2, 2};
    EXPECT_EQ(FLDget_sub_node_data_n(ct, 0, &type, 4, dims, lo4, bad_hi, reinterpret_cast<char*>(plane)), 0);
    // per-vector ranges: writable and then pinned
    float *mn = nullptr, *mx = nullptr;
    // These limits come as float arrays even though the data is short, with one entry per vector
    // component. Both are kit arrays and are released separately.
    ASSERT_EQ(FLDget_node_data_minmax_vec(ct, 0, &mn, &mx, OM_GET_ARRAY_RW), 1);
    EXPECT_EQ(mx[0], 600.0f);
    mn[0] = 0;
    mx[0] = 255;
    ARRfree(mn);
    ARRfree(mx);
    OMobj_id img = find("img");
    // The target needs the component before a range can be copied to it. Its data has other values
    // or none, so the 255 read back must be the copied pin.
    ASSERT_EQ(FLDset_node_data_ncomp(img, 1), 1);
    ASSERT_EQ(FLDcopy_node_minmax_vec(ct, img, 0, 0), 1);
    ASSERT_EQ(FLDget_node_data_minmax_vec(img, 0, &mn, &mx, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(mx[0], 255.0f);
    ARRfree(mn);
    ARRfree(mx);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

TEST_F(Fld, GridsGiveCoordinatesAndExtents) {
    OMobj_id img = find("img");
    ASSERT_EQ(FLDset_dims(img, std::vector<int>{3, 2}.data()), 1);
    float corners[4] = {0, 0, 10, 5};
    // The count is in points, not floats. The two corners (0,0) and (10,5) span three nodes in x
    // and two in y, so the x spacing is 5 and the top row has y = 5.
    ASSERT_EQ(FLDset_points(img, corners, 2, OM_SET_ARRAY_COPY), 1);  // two points of nspace 2
    float* c = nullptr;
    xp_long n = 0;
    ASSERT_EQ(FLDget_coord_n(img, &c, &n, OM_GET_ARRAY_RD), 1);
    ASSERT_EQ(n, 12);
    EXPECT_EQ(c[2], 5.0f);   // node 1: x = 5
    EXPECT_EQ(c[11], 5.0f);  // node 5: y = 5
    ARRfree(c);
    // A uniform grid's coordinates are worked out from its points, so asking for them to write
    // returns 0.
    EXPECT_EQ(FLDget_coord_n(img, &c, &n, OM_GET_ARRAY_WR), 0);
    // rectilinear: x positions, then y, then z
    OMobj_id ct = find("ct");
    ASSERT_EQ(FLDset_dims(ct, std::vector<int>{2, 2, 2}.data()), 1);
    xp_long np = 0;
    ASSERT_EQ(FLDget_npoints(ct, &np), 1);
    // A rectilinear grid stores one point per position on each axis, 2 + 2 + 2 = 6, not one per
    // node; with three floats each that makes 18.
    EXPECT_EQ(np, 6);
    float* p = nullptr;
    ASSERT_EQ(FLDget_points_n(ct, &p, &n, OM_GET_ARRAY_WR), 1);
    ASSERT_EQ(n, 18);
    // Each point uses only its own axis: x is 0 and 2, y is -1 and 3 (places 7 and 10), z is 1 and
    // 9 (places 14 and 17).
    float pts[18] = {0, 0, 0, 2, 0, 0, 0, -1, 0, 0, 3, 0, 0, 0, 1, 0, 0, 9};
    std::memcpy(p, pts, sizeof pts);
    ARRfree(p);
    float lo[3], hi[3];
    ASSERT_EQ(FLDget_coord_extent(ct, lo, hi), 1);
    EXPECT_EQ(lo[1], -1.0f);
    EXPECT_EQ(hi[1], 3.0f);
    EXPECT_EQ(hi[2], 9.0f);
    float pl[3] = {-5, -5, -5}, ph[3] = {5, 5, 5};
    ASSERT_EQ(FLDset_coord_extent(ct, pl, ph), 1);
    ASSERT_EQ(FLDget_coord_extent(ct, lo, hi), 1);
    EXPECT_EQ(hi[2], 5.0f);
    ASSERT_EQ(FLDreset_coord_extent(ct), 1);
    ASSERT_EQ(FLDget_coord_extent(ct, lo, hi), 1);
    EXPECT_EQ(hi[2], 9.0f);
    // transforms: identity means none
    float m[16];
    // The result has three cases: 0 for no transform, above 0 for one that is set, below 0 for an
    // object that is no field. With 0 the matrix is still filled in, and the next lines rely on
    // that by changing a single entry of it.
    EXPECT_EQ(FLDget_xform(ct, m), 0);
    m[12] = 4;
    ASSERT_EQ(FLDset_xform(ct, m), 1);
    EXPECT_GT(FLDget_xform(ct, m), 0);
    EXPECT_LT(FLDget_xform(find("nparam"), m), 0);
}

TEST_F(Fld, FieldClassesReadTheSameMembers) {
    OMobj_id ct = find("ct");
    ASSERT_EQ(FLDset_dims(ct, std::vector<int>{4, 1, 1}.data()), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(ct, 1), 1);
    FLD_Mesh_Rect rect(ct, nullptr, 3, nullptr);
    FLD_Node_Data nd(ct, nullptr, 3, nullptr);
    EXPECT_EQ(static_cast<xp_long>(rect.nnodes), 4);
    xp_long n = 0;
    int* d = static_cast<int*>(rect.dims.ret_typed_array_ptr(OM_GET_ARRAY_RD, DTYPE_INT, &n));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(d[0], 4);
    ARRfree(d);
    FLD_Data_Array* comp = nd.node_data[0];
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(static_cast<int>(comp->veclen), 1);
    EXPECT_EQ(comp->values.ret_array_size(), 4);
    // An index past the last component gives a null pointer, which callers can use to end a loop.
    EXPECT_EQ(nd.node_data[1], nullptr);
    EXPECT_NE(rect.named_class_ptr("FLD_Grid_Struct"), nullptr);
    // The answer depends on the C++ class of the accessor, not on the object: ct does have node
    // data, yet a mesh accessor has no FLD_Node_Data part.
    EXPECT_EQ(rect.named_class_ptr("FLD_Node_Data"), nullptr);
    // members of a plain field
    build_tets(out);
    FLD_Mesh mesh(out, nullptr, 3, nullptr);
    FLD_Cell_Set* cs = mesh.cell_set[0];
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(static_cast<xp_long>(cs->ncells), 2);
    EXPECT_STREQ(cs->cell_name.c_str(), "Tetra");
    EXPECT_EQ(mesh.coordinates_values.ret_array_size(), 15);
}

TEST_F(Fld, MeshInfoFacesAndNamedArrays) {
    // The handle starts as a non-null dummy that is never followed, so the check below proves that
    // a failed call resets it to null.
    void* h = reinterpret_cast<void*>(1);
    EXPECT_EQ(FLDget_mesh_info(out, &h), 0);
    EXPECT_EQ(h, nullptr);
    build_tets(out);
    const size_t live = kz::kit::live_arrays();
    ASSERT_EQ(FLDget_mesh_info(out, &h), 1);
    auto* info = static_cast<FLDmesh_info*>(h);
    ASSERT_EQ(info->cell_sets.size(), 1u);
    EXPECT_EQ(info->cell_sets[0].connect.size(), 8u);
    // Copies of the numbers are taken before the field changes, since the handle has to be
    // compared with the old state.
    const std::vector<float> coord(info->coord.begin(), info->coord.end());
    std::vector<xp_long> conn(info->cell_sets[0].connect.begin(), info->cell_sets[0].connect.end());
    // the field's arrays are held, not copied; what replaces or resizes them later does not reach the handle
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(out, 0, &cs), 1);
    xp_long other[8] = {4, 3, 2, 1, 0, 1, 2, 3};
    ASSERT_EQ(FLDset_node_connect_w(cs, other, 8, OM_SET_ARRAY_COPY), 1);
    FLDset_nnodes(out, 0);
    EXPECT_EQ(info->coord, coord);
    EXPECT_EQ(info->cell_sets[0].connect, conn);
    FLDfree_mesh_info(h);
    EXPECT_EQ(kz::kit::live_arrays(), live);
    // The saved numbers go back in, because the field now holds the replacement connectivity.
    ASSERT_EQ(FLDset_node_connect_w(cs, conn.data(), 8, OM_SET_ARRAY_COPY), 1);
    int nf = 0, len = 0;
    int *fn = nullptr, *fc = nullptr, *ft = nullptr;
    ASSERT_EQ(FLDget_cell_faces_n(cs, &nf, &fn, &fc, &ft, &len), 1);
    // The faces are those of one tetrahedron, not of both cells: 4 triangles with 3 nodes each,
    // hence 12 entries in the node list.
    EXPECT_EQ(nf, 4);
    EXPECT_EQ(len, 12);
    EXPECT_EQ(ft[0], 1);
    EXPECT_EQ(ft[9], 1);
    EXPECT_EQ(ft[11], 2);
    ARRfree(fn);
    ARRfree(fc);
    ARRfree(ft);
    // iso-surface parameter object
    OMobj_id np = find("nparam");
    ASSERT_EQ(FLDset_long(np, "nnodes", 3), 1);
    xp_long* mn = static_cast<xp_long*>(ARRalloc(nullptr, DTYPE_LONG, 3, 0));
    // The object takes over mn, so there is no ARRfree for it here.
    ASSERT_EQ(FLDset_array_long(np, "min_node", 3, mn, OM_SET_ARRAY_FREE), 1);
    // Length 0 with a null pointer is accepted as an empty array.
    ASSERT_EQ(FLDset_array_float(np, "tpar", 0, nullptr, OM_SET_ARRAY_COPY), 1);
    float* arr = nullptr;
    xp_long n = 0;
    // Reading a member that does not exist returns 0. After FLDadd_float_array has made it with
    // three values, the same read succeeds.
    EXPECT_EQ(FLDget_array_float_n(np, "plane_norm", &arr, &n, OM_GET_ARRAY_RD), 0);
    ASSERT_EQ(FLDadd_float_array(np, "plane_norm", 3), 1);
    ASSERT_EQ(OMset_obj_atts(find("nparam.plane_norm"), OM_OBJ_NOSAVE), 1);
    ASSERT_EQ(FLDget_array_float_n(np, "plane_norm", &arr, &n, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(n, 3);
    ARRfree(arr);
    int seq = 0, seq2 = 0;
    // The mesh's sequence number has to be read before the node data changes; the later change
    // must then give Node_Data a higher one.
    ASSERT_EQ(FLDget_subelem_seq(out, "Mesh", &seq), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(out, 1), 1);
    ASSERT_EQ(FLDget_subelem_seq(out, "Node_Data", &seq2), 1);
    EXPECT_GT(seq2, seq);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

}  // namespace
