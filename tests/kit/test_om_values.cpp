// Object tree, scalar values, links, arrays and the array registry.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "heap/heap.h"
#include "kit_fixture.h"

namespace {

const char* kOmValuesGroups = R"V(
group Kitem {
  int number = -1;
  int type = -1;
};
group Kstore {
  int n = 2;
  double r = 1.5;
  long big;
  string name;
  string empty = "";
  ptr local_ptr;
  int unset_int;
  float vals[n][3];
  int counts[3] = {1, 4, 2};
  int pairs[2 * counts[1]];
  float fixed[4];
  double open[];
  string labels[n];
  string lines[];
  Kitem items[n];
};
Kstore store;
group Holder { int x = 5; int y; };
Holder h;
)V";

class OmValues : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        load(kOmValuesGroups);
        store = find("store");
        ASSERT_FALSE(OMis_null_obj(store));
    }
    OMobj_id store;
    OMobj_name nm(const char* s) { return OMstr_to_name(s); }
};

TEST_F(OmValues, NamesAreInternedAndLookupsFindMembers) {
    EXPECT_EQ(OMstr_to_name("number"), OMstr_to_name("number"));
    EXPECT_NE(OMstr_to_name("Number"), OMstr_to_name("number"));
    EXPECT_TRUE(OMis_null_obj(OMfind_subobj(store, nm("missing"), OM_OBJ_RD)));
    EXPECT_TRUE(OMis_null_obj(OMfind_str_subobj(store, "items[2].number", OM_OBJ_RD)));
    OMobj_id it1 = OMfind_str_subobj(store, "items[1].number", OM_OBJ_RD);
    ASSERT_FALSE(OMis_null_obj(it1));
    EXPECT_EQ(OMret_obj_parent(OMret_obj_parent(OMret_obj_parent(it1))), store);
    EXPECT_TRUE(OMis_null_obj(OMret_obj_parent(root())));
}

TEST_F(OmValues, ScalarsConvertAndUnsetReadsFail) {
    int i = 0;
    double d = 0;
    xp_long l = 0;
    EXPECT_EQ(OMget_name_int_val(store, nm("n"), &i), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(OMget_name_int_val(store, nm("r"), &i), 1);  // real read as int truncates
    EXPECT_EQ(i, 1);
    EXPECT_EQ(OMset_name_real_val(store, nm("n"), 3.9), 1);  // int written through the real setter
    EXPECT_EQ(OMget_name_int_val(store, nm("n"), &i), 1);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(OMget_name_real_val(store, nm("n"), &d), 1);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(OMset_name_real_val(store, nm("n"), 1e20), 0);  // out of range
    EXPECT_EQ(OMget_name_int_val(store, nm("unset_int"), &i), 0);
    EXPECT_EQ(OMget_name_long_val(store, nm("big"), &l), 0);
    EXPECT_EQ(OMset_name_long_val(store, nm("big"), int64_t(1) << 40), 1);
    EXPECT_EQ(OMget_name_long_val(store, nm("big"), &l), 1);
    EXPECT_EQ(l, int64_t(1) << 40);
    EXPECT_EQ(OMget_name_int_val(store, nm("big"), &i), 0);  // does not fit an int
    // strings: unset fails, "" is a value, truncation always terminates, NULL/0 allocates
    char buf[8];
    char* p = buf;
    EXPECT_EQ(OMget_name_str_val(store, nm("name"), &p, sizeof buf), 0);
    EXPECT_EQ(OMget_name_str_val(store, nm("empty"), &p, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(OMset_name_str_val(store, nm("name"), "C:\\data\\a long name"), 1);
    EXPECT_EQ(OMget_name_str_val(store, nm("name"), &p, sizeof buf), 1);
    EXPECT_STREQ(buf, "C:\\data");
    char* m = nullptr;
    EXPECT_EQ(OMget_name_str_val(store, nm("name"), &m, 0), 1);
    EXPECT_STREQ(m, "C:\\data\\a long name");
    std::free(m);
    // pointers read as NULL before the first set
    void* vp = &i;
    EXPECT_EQ(OMget_name_ptr_val(store, nm("local_ptr"), &vp), 1);
    EXPECT_EQ(vp, nullptr);
    EXPECT_EQ(OMset_name_ptr_val(store, nm("local_ptr"), &i), 1);
    EXPECT_EQ(OMget_name_ptr_val(store, nm("local_ptr"), &vp), 1);
    EXPECT_EQ(vp, &i);
}

TEST_F(OmValues, NullAndStaleIdsFailCleanly) {
    int i = 0;
    EXPECT_EQ(OMget_int_val(OMnull_obj, &i), 0);
    EXPECT_EQ(OMset_int_val(OMnull_obj, 1), 0);
    EXPECT_FALSE(OMvalid_obj(OMnull_obj));
    OMobj_id h = find("h");
    OMobj_id x = OMfind_subobj(h, nm("x"), OM_OBJ_RD);
    ASSERT_TRUE(OMvalid_obj(x));
    ASSERT_EQ(OMparse_buffer(root(), "-h;", 0), 1);
    EXPECT_FALSE(OMvalid_obj(x));
    EXPECT_FALSE(OMis_null_obj(x));
    EXPECT_EQ(OMget_int_val(x, &i), 0);
    EXPECT_EQ(OMset_int_val(x, 3), 0);
    EXPECT_TRUE(OMis_null_obj(OMfind_subobj(h, nm("x"), OM_OBJ_RD)));
    // the slot is reused by a new object, the old id stays dead
    ASSERT_EQ(OMparse_buffer(root(), "Holder h2 { x = 9; };", 0), 1);
    EXPECT_EQ(OMget_int_val(x, &i), 0);
    EXPECT_EQ(geti("h2.x"), 9);
}

TEST_F(OmValues, ArraysFollowTheirCountsAndKeepContents) {
    OMobj_id vals = OMfind_subobj(store, nm("vals"), OM_OBJ_RD);
    xp_long n = 0;
    int type = 0;
    float* f = nullptr;
    ASSERT_EQ(OMget_array_sz_n(vals, &type, reinterpret_cast<void**>(&f), &n, OM_GET_ARRAY_WR), 1);
    EXPECT_EQ(type, DTYPE_FLOAT);
    ASSERT_EQ(n, 6);
    for (int i = 0; i < 6; ++i) f[i] = static_cast<float>(i + 1);
    ARRfree_f(f, __FILE__, __LINE__);
    // grow: old values kept, new ones zero; an equal count changes nothing
    ASSERT_EQ(OMset_name_int_val(store, nm("n"), 3), 1);
    f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RD, &n));
    ASSERT_EQ(n, 9);
    EXPECT_EQ(f[5], 6.0f);
    EXPECT_EQ(f[6], 0.0f);
    ARRfree(f);
    ASSERT_EQ(OMset_name_int_val(store, nm("n"), 3), 1);
    f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RD, &n));
    EXPECT_EQ(f[5], 6.0f);
    ARRfree(f);
    // shrink then grow: the dropped tail comes back as zeros
    ASSERT_EQ(OMset_name_int_val(store, nm("n"), 1), 1);
    ASSERT_EQ(OMset_name_int_val(store, nm("n"), 2), 1);
    f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RD, &n));
    ASSERT_EQ(n, 6);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(f[3], 0.0f);
    ARRfree(f);
    // size from an element of an int array: 2 * counts[1]
    OMobj_id pairs = OMfind_subobj(store, nm("pairs"), OM_OBJ_RD);
    EXPECT_EQ(OMget_array_size_n(pairs, &n), 1);
    EXPECT_EQ(n, 8);
    OMobj_id counts = OMfind_subobj(store, nm("counts"), OM_OBJ_RD);
    ASSERT_EQ(OMset_iarray_val(counts, 1, 5), 1);
    EXPECT_EQ(OMget_array_size_n(pairs, &n), 1);
    EXPECT_EQ(n, 10);
    // a count that cannot be evaluated makes the fetch fail
    ASSERT_EQ(OMunset_val(OMfind_subobj(store, nm("n"), OM_OBJ_RD)), 1);
    EXPECT_EQ(OMret_array_ptr_n(vals, OM_GET_ARRAY_RD, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

TEST_F(OmValues, HandedOutPointerSurvivesAResizeAndCommitsWhatFits) {
    OMobj_id vals = OMfind_subobj(store, nm("vals"), OM_OBJ_RD);
    xp_long n = 0;
    float* f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RW, &n));
    ASSERT_EQ(n, 6);
    ASSERT_EQ(OMset_name_int_val(store, nm("n"), 1), 1);  // storage moves on while the pointer is out
    for (int i = 0; i < 6; ++i) f[i] = 7.0f;             // still our block
    ARRfree(f);
    f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RD, &n));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(f[0], 7.0f);
    EXPECT_EQ(f[2], 7.0f);
    ARRfree(f);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

TEST_F(OmValues, ReadWriteReleaseStampsOnlyRealChanges) {
    OMobj_id vals = OMfind_subobj(store, nm("vals"), OM_OBJ_RD);
    int seq = kz::kit::current_seq();
    xp_long n = 0;
    float* f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RW, &n));
    ARRfree(f);
    EXPECT_FALSE(OMchanged(vals, seq));
    f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RW, &n));
    f[1] = 2.5f;
    ARRfree(f);
    EXPECT_TRUE(OMchanged(vals, seq));
    EXPECT_TRUE(OMchanged(store, seq));  // the group reports a member's change
    // a converted read-write copy goes back into the float storage
    int type = DTYPE_DOUBLE;
    double* d = nullptr;
    ASSERT_EQ(OMget_array_sz_n(vals, &type, reinterpret_cast<void**>(&d), &n, OM_GET_ARRAY_RW), 1);
    EXPECT_EQ(d[1], 2.5);
    d[2] = 4.25;
    ARRfree(d);
    f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RD, &n, &type));
    EXPECT_EQ(type, DTYPE_FLOAT);
    EXPECT_EQ(f[2], 4.25f);
    ARRfree(f);
    // a private copy never goes back
    f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_COPY, &n));
    f[2] = 100;
    ARRfree(f);
    f = static_cast<float*>(OMret_array_ptr_n(vals, OM_GET_ARRAY_RD, &n));
    EXPECT_EQ(f[2], 4.25f);
    ARRfree(f);
}

// A large block an array drops (replaced, or released by the last reader that still held it) is handed back
// for the next step's arrays of its size, not freed.
TEST_F(OmValues, ALargeReplacedArrayIsHandedBackForTheNextStep) {
    kz::drop_kept();
    constexpr size_t kBytes = size_t(4) << 20;
    constexpr xp_long kCount = static_cast<xp_long>(kBytes / sizeof(double));
    auto step_block = [] {
        void* p = nullptr;
        return posix_memalign(&p, size_t(2) << 20, kBytes) == 0 ? static_cast<double*>(p) : nullptr;
    };
    auto replace = [&] {
        double* small = static_cast<double*>(std::malloc(2 * sizeof(double)));
        ASSERT_EQ(OMset_name_array(store, nm("open"), DTYPE_DOUBLE, small, 2, OM_SET_ARRAY_FREE), 1);
    };
    double* first = step_block();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(OMset_name_array(store, nm("open"), DTYPE_DOUBLE, first, kCount, OM_SET_ARRAY_FREE), 1);
    replace();
    ASSERT_EQ(kz::take_back(kBytes), first);
    std::free(first);
    // held by a reader when replaced: handed back once the reader releases it
    double* second = step_block();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(OMset_name_array(store, nm("open"), DTYPE_DOUBLE, second, kCount, OM_SET_ARRAY_FREE), 1);
    OMobj_id open = OMfind_subobj(store, nm("open"), OM_OBJ_RD);
    xp_long n = 0;
    void* held = OMret_array_ptr_n(open, OM_GET_ARRAY_RD, &n);
    ASSERT_EQ(held, second);
    replace();
    EXPECT_EQ(kz::take_back(kBytes), nullptr);
    ARRfree(held);
    ASSERT_EQ(kz::take_back(kBytes), second);
    std::free(second);
    kz::drop_kept();
}

TEST_F(OmValues, WholeArraySetAdoptsOrCopiesAndNeverOverruns) {
    OMobj_id open = OMfind_subobj(store, nm("open"), OM_OBJ_RD);
    double* mine = static_cast<double*>(std::malloc(5 * sizeof(double)));
    for (int i = 0; i < 5; ++i) mine[i] = i;
    ASSERT_EQ(OMset_name_array(store, nm("open"), DTYPE_DOUBLE, mine, 5, OM_SET_ARRAY_FREE), 1);
    xp_long n = 0;
    EXPECT_EQ(OMret_array_ptr_n(open, OM_GET_ARRAY_RD, &n), mine);  // adopted, not copied
    ARRfree(mine);
    EXPECT_EQ(n, 5);
    // a fixed array takes what fits and zero-fills, and reports the wrong count as a failure
    float src[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(OMset_name_array(store, nm("fixed"), DTYPE_FLOAT, src, 6, OM_SET_ARRAY_COPY), 0);
    OMobj_id fixed = OMfind_subobj(store, nm("fixed"), OM_OBJ_RD);
    float* f = static_cast<float*>(OMret_array_ptr_n(fixed, OM_GET_ARRAY_RD, &n));
    ASSERT_EQ(n, 4);
    EXPECT_EQ(f[3], 4.0f);
    ARRfree(f);
    float two[2] = {9, 8};
    ASSERT_EQ(OMset_name_array(store, nm("fixed"), DTYPE_FLOAT, two, 2, OM_SET_ARRAY_COPY), 0);
    f = static_cast<float*>(OMret_array_ptr_n(fixed, OM_GET_ARRAY_RD, &n));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(f[1], 8.0f);
    EXPECT_EQ(f[2], 0.0f);
    ARRfree(f);
    // size 0: success, no pointer
    ASSERT_EQ(OMset_array_size(open, 0), 1);
    int type = 0;
    void* p = &n;
    EXPECT_EQ(OMget_array_sz_n(open, &type, &p, &n, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 0);
}

// A block handed over with OM_SET_ARRAY_FREE belongs to the kit whatever happens to its values: plain heap
// blocks, kit arrays and fetched arrays, into a sized array of another count or type, or into no array at all.
// LeakSanitizer reports any block that is dropped.
TEST_F(OmValues, HandedOverBlocksAreReleasedWhenTheCountDiffers) {
    OMobj_id fixed = OMfind_subobj(store, nm("fixed"), OM_OBJ_RD);
    OMobj_id open = OMfind_subobj(store, nm("open"), OM_OBJ_RD);
    const size_t live = kz::kit::live_arrays();
    auto plain = [](int n, float first) {
        float* p = static_cast<float*>(std::malloc(n * sizeof(float)));
        for (int i = 0; i < n; ++i) p[i] = first + static_cast<float>(i);
        return p;
    };
    auto expect_fixed = [&](float first, float last) {
        xp_long n = 0;
        int type = 0;
        void* f = OMret_array_ptr_n(fixed, OM_GET_ARRAY_RD, &n, &type);  // the array takes the type given
        ASSERT_EQ(n, 4);
        auto at = [&](int i) { return type == DTYPE_DOUBLE ? static_cast<double*>(f)[i] : static_cast<float*>(f)[i]; };
        EXPECT_EQ(at(0), first);
        EXPECT_EQ(at(3), last);
        ARRfree(f);
    };
    ASSERT_EQ(OMset_array(fixed, DTYPE_FLOAT, plain(6, 1), 6, OM_SET_ARRAY_FREE), 0);  // more than fits
    expect_fixed(1, 4);
    ASSERT_EQ(OMset_array(fixed, DTYPE_FLOAT, plain(2, 7), 2, OM_SET_ARRAY_FREE), 0);  // fewer: zero-filled
    expect_fixed(7, 0);
    double* d = static_cast<double*>(std::malloc(3 * sizeof(double)));
    d[0] = 5;
    d[1] = d[2] = 6;
    ASSERT_EQ(OMset_array(fixed, DTYPE_DOUBLE, d, 3, OM_SET_ARRAY_FREE), 0);  // another type
    expect_fixed(5, 0);
    float* k = static_cast<float*>(ARRalloc_f(nullptr, DTYPE_FLOAT, 5, 0, __FILE__, __LINE__));
    k[0] = 9;
    ASSERT_EQ(OMset_array(fixed, DTYPE_FLOAT, k, 5, OM_SET_ARRAY_FREE), 0);  // a kit array
    expect_fixed(9, 0);
    ASSERT_EQ(OMset_array_size(open, 3), 1);
    double* got = static_cast<double*>(OMret_array_ptr_n(open, OM_GET_ARRAY_RW, nullptr));
    got[0] = 2;
    ASSERT_EQ(OMset_array(fixed, DTYPE_DOUBLE, got, 3, OM_SET_ARRAY_FREE), 0);  // another array's fetched block
    expect_fixed(2, 0);
    EXPECT_EQ(OMset_name_array(store, nm("n"), DTYPE_FLOAT, plain(4, 0), 4, OM_SET_ARRAY_FREE), 0);  // no array
    EXPECT_EQ(kz::kit::live_arrays(), live);
}

TEST_F(OmValues, StringAndGroupArrays) {
    OMobj_id labels = OMfind_subobj(store, nm("labels"), OM_OBJ_RD);
    EXPECT_EQ(OMset_str_array_val(labels, 1, "second"), 1);
    EXPECT_EQ(OMset_str_array_val(labels, 2, "beyond"), 0);  // sized by n
    OMobj_id lines = OMfind_subobj(store, nm("lines"), OM_OBJ_RD);
    EXPECT_EQ(OMset_str_array_val(lines, 3, "grows"), 1);
    xp_long n = 0;
    EXPECT_EQ(OMget_array_size_n(lines, &n), 1);
    EXPECT_EQ(n, 4);
    char buf[4];
    char* p = buf;
    EXPECT_EQ(OMget_str_array_val(labels, 1, &p, sizeof buf), 1);
    EXPECT_STREQ(buf, "sec");
    // group array: grow by one, the new element has the type's defaults; size through the count member
    OMobj_id items = OMfind_subobj(store, nm("items"), OM_OBJ_RD);
    OMobj_id e1;
    ASSERT_EQ(OMget_array_val(items, 1, &e1, OM_OBJ_RW), 1);
    ASSERT_EQ(OMset_name_int_val(e1, nm("number"), 7), 1);
    ASSERT_EQ(OMset_array_size(items, 3), 1);
    EXPECT_EQ(geti("store.n"), 3);
    EXPECT_EQ(geti("store.items[1].number"), 7);
    EXPECT_EQ(geti("store.items[2].type"), -1);
    OMobj_id e3;
    EXPECT_EQ(OMget_array_val(items, 3, &e3, OM_OBJ_RD), 0);
}

// A count that grows an array beyond what memory can hold makes its fetch fail, the array left as it was; an array
// kept at the size it has is fetched without that check (nothing is allocated for it), even under a limit below it.
TEST_F(OmValues, ACountBeyondMemoryFailsTheFetchAndAKeptSizeIsNotChecked) {
    load("group Ksized { int n = 1; float a[n]; };\nKsized sized;");
    const OMobj_id g = find("sized"), a = OMfind_subobj(g, nm("a"), OM_OBJ_RD);
    setenv("KZ_MEMORY_LIMIT_MB", "64", 1);
    xp_long n = 0;
    ASSERT_EQ(OMset_name_int_val(g, nm("n"), 1 << 20), 1);  // 4 MB
    float* f = static_cast<float*>(OMret_array_ptr_n(a, OM_GET_ARRAY_RD, &n));
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(n, xp_long{1} << 20);
    if (f) ARRfree(f);
    ASSERT_EQ(OMset_name_int_val(g, nm("n"), 32 << 20), 1);  // 128 MB
    EXPECT_EQ(OMret_array_ptr_n(a, OM_GET_ARRAY_RD, &n), nullptr);
    ASSERT_EQ(OMset_name_int_val(g, nm("n"), 1 << 20), 1);
    setenv("KZ_MEMORY_LIMIT_MB", "2", 1);
    f = static_cast<float*>(OMret_array_ptr_n(a, OM_GET_ARRAY_RD, &n));
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(n, xp_long{1} << 20);
    if (f) ARRfree(f);
    unsetenv("KZ_MEMORY_LIMIT_MB");
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

TEST_F(OmValues, ArraysResizedByTheirCountAreChanges) {
    OMobj_id vals = OMfind_subobj(store, nm("vals"), OM_OBJ_RD);      // float vals[n][3]
    OMobj_id labels = OMfind_subobj(store, nm("labels"), OM_OBJ_RD);  // string labels[n]
    struct Case {
        int n;
        bool changed;
    };
    // shrink to nothing, grow again, the same count once more
    for (Case c : {Case{0, true}, Case{4, true}, Case{4, false}}) {
        int seq = kz::kit::current_seq();
        ASSERT_EQ(OMset_name_int_val(store, nm("n"), c.n), 1);
        xp_long size = -1;
        ASSERT_EQ(OMget_array_size_n(vals, &size), 1);
        EXPECT_EQ(size, 3 * c.n);
        ASSERT_EQ(OMget_array_size_n(labels, &size), 1);
        EXPECT_EQ(size, c.n);
        EXPECT_EQ(OMchanged(vals, seq), c.changed ? 1 : 0) << c.n;
        EXPECT_EQ(OMchanged(labels, seq), c.changed ? 1 : 0) << c.n;
    }
}

TEST_F(OmValues, SetArraySizeOfACountedArrayInSeveralDimensionsSetsTheFirst) {
    OMobj_id vals = OMfind_subobj(store, nm("vals"), OM_OBJ_RD);  // float vals[n][3]
    ASSERT_EQ(OMset_array_size(vals, 5), 1);
    EXPECT_EQ(geti("store.n"), 5);
    xp_long size = 0;
    ASSERT_EQ(OMget_array_size_n(vals, &size), 1);
    EXPECT_EQ(size, 15);
    OMobj_id fixed = OMfind_subobj(store, nm("fixed"), OM_OBJ_RD);  // float fixed[4]: only its own size
    EXPECT_EQ(OMset_array_size(fixed, 4), 1);
    EXPECT_EQ(OMset_array_size(fixed, 5), 0);
}

TEST_F(OmValues, StringGettersAllocateForANullPointerWhateverTheLength) {
    OMobj_id name = OMfind_subobj(store, nm("name"), OM_OBJ_RD);
    OMobj_id labels = OMfind_subobj(store, nm("labels"), OM_OBJ_RD);
    ASSERT_EQ(OMset_str_val(name, "tibia"), 1);
    ASSERT_EQ(OMset_str_array_val(labels, 0, "tibia"), 1);
    struct Getter {
        const char* what;
        std::function<int(char**, int)> get;
    };
    const Getter getters[] = {
        {"OMget_str_val", [&](char** p, int m) { return OMget_str_val(name, p, m); }},
        {"OMget_name_str_val", [&](char** p, int m) { return OMget_name_str_val(store, nm("name"), p, m); }},
        {"OMget_str_array_val", [&](char** p, int m) { return OMget_str_array_val(labels, 0, p, m); }},
    };
    for (const Getter& g : getters)
        for (int maxlen : {0, 3, 512}) {
            char* p = nullptr;
            ASSERT_EQ(g.get(&p, maxlen), 1) << g.what << " " << maxlen;
            ASSERT_NE(p, nullptr);
            EXPECT_STREQ(p, "tibia") << g.what << " " << maxlen;  // the whole text, as with maxlen 0
            std::free(p);
        }
}

TEST_F(OmValues, RegistryKnowsKitArraysOnly) {
    void* a = ARRalloc(nullptr, DTYPE_LONG, 10, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(ARRvalid(a));
    EXPECT_EQ(static_cast<int64_t*>(a)[9], 0);
    int local = 0;
    EXPECT_FALSE(ARRvalid(&local));
    EXPECT_FALSE(ARRvalid(nullptr));
    ARRfree_f(&local, __FILE__, __LINE__);  // logged, ignored
    EXPECT_FALSE(errors.empty());
    ARRfree_f(nullptr, __FILE__, __LINE__);
    ARRfree(a);
    EXPECT_FALSE(ARRvalid(a));
    EXPECT_EQ(ARRalloc(nullptr, 99, 10, 0), nullptr);
    EXPECT_EQ(DTYPEtype_size(DTYPE_SHORT), 2);
    EXPECT_EQ(DTYPEtype_size(DTYPE_LONG), 8);
}

// A new kit array is all zeros whatever block it comes from: blocks of a few MB are cleared on the common threads,
// often a block an array before it left full of values; a size that splits unevenly and a large one too.
TEST_F(OmValues, NewArraysAreZeroEvenInABlockFreedFull) {
    for (const xp_long n : {xp_long(1) << 18, (xp_long(3) << 20) / 8 + 13, xp_long(5) << 20}) {
        for (int round = 0; round < 2; ++round) {
            auto* a = static_cast<int64_t*>(ARRalloc(nullptr, DTYPE_LONG, n, 0));
            ASSERT_NE(a, nullptr) << n;
            int64_t nonzero = 0;
            for (xp_long i = 0; i < n; ++i) nonzero += a[i] != 0;
            EXPECT_EQ(nonzero, 0) << n << " round " << round;
            std::memset(a, 0x5a, static_cast<size_t>(n) * sizeof(int64_t));
            ARRfree(a);
        }
    }
}

}  // namespace
