// Arrays that hold one block together (kz::kit::share_array): a change through one holder never shows in the
// other, and the block is freed once, by the last holder that lets it go.
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>

#include "arr.h"
#include "heap/heap.h"
#include "kit_fixture.h"

namespace {

const char* kSharedGroups = R"V(
group Kheld {
  int n = 2;
  double open[];
  float vals[n][3];
};
Kheld a;
Kheld b;
Kheld c;
)V";

class OmShared : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        load(kSharedGroups);
    }
    OMobj_id arr(const char* path) { return OMfind_str_subobj(root(), path, OM_OBJ_RD); }
    // Values 0, 1, 2, ... into a.open.
    void fill_a(xp_long count) {
        double* v = static_cast<double*>(std::malloc(static_cast<size_t>(count) * sizeof(double)));
        for (xp_long i = 0; i < count; ++i) v[i] = static_cast<double>(i);
        ASSERT_EQ(OMset_array(arr("a.open"), DTYPE_DOUBLE, v, count, OM_SET_ARRAY_FREE), 1);
    }
    double value(const char* path, int i) {
        xp_long n = 0;
        int type = DTYPE_DOUBLE;
        double* p = static_cast<double*>(OMret_array_ptr_n(arr(path), OM_GET_ARRAY_RD, &n, &type));
        const double v = p && i < n ? p[i] : -1;
        ARRfree(p);
        return v;
    }
    const void* block(const char* path) {
        xp_long n = 0;
        void* p = OMret_array_ptr_n(arr(path), OM_GET_ARRAY_RD, &n);
        ARRfree(p);
        return p;
    }
};

// Every way a holder changes values in place, through either holder: the other keeps its values.
TEST_F(OmShared, AChangeThroughOneHolderNeverShowsInTheOther) {
    struct Route {
        const char* name;
        std::function<void(OMobj_id)> write;  // sets element 1 to 99
    };
    const Route routes[] = {
        {"write fetch",
         [](OMobj_id o) {
             xp_long n = 0;
             double* p = static_cast<double*>(OMret_array_ptr_n(o, OM_GET_ARRAY_WR, &n));
             ASSERT_NE(p, nullptr);
             p[1] = 99;
             ARRfree(p);
         }},
        {"read-write fetch",
         [](OMobj_id o) {
             xp_long n = 0;
             double* p = static_cast<double*>(OMret_array_ptr_n(o, OM_GET_ARRAY_RW, &n));
             ASSERT_NE(p, nullptr);
             p[1] = 99;
             ARRfree(p);
         }},
        {"fetch of another type for writing",
         [](OMobj_id o) {
             int type = DTYPE_FLOAT;
             float* p = nullptr;
             xp_long n = 0;
             ASSERT_EQ(OMget_array_sz_n(o, &type, reinterpret_cast<void**>(&p), &n, OM_GET_ARRAY_RW), 1);
             p[1] = 99;
             ARRfree(p);
         }},
        {"single value", [](OMobj_id o) { ASSERT_EQ(OMset_iarray_val(o, 1, 99), 1); }},
    };
    for (const Route& r : routes) {
        for (const char* writer : {"a.open", "b.open"}) {
            SCOPED_TRACE(std::string(r.name) + " through " + writer);
            fill_a(4);
            ASSERT_EQ(kz::kit::share_array(arr("b.open"), arr("a.open")), 1);
            EXPECT_EQ(block("b.open"), block("a.open"));  // one block, nothing copied
            r.write(arr(writer));
            const char* other = writer[0] == 'a' ? "b.open" : "a.open";
            EXPECT_EQ(value(writer, 1), 99);
            EXPECT_EQ(value(other, 1), 1);
            EXPECT_NE(block("b.open"), block("a.open"));
            EXPECT_EQ(value("a.open", 3), 3);
            EXPECT_EQ(value("b.open", 3), 3);
        }
    }
    // a whole new array for one holder leaves the other as it was
    fill_a(4);
    ASSERT_EQ(kz::kit::share_array(arr("b.open"), arr("a.open")), 1);
    fill_a(2);
    EXPECT_EQ(value("b.open", 3), 3);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// A large block goes back to the heap (kz::take_back finds it) only when its last holder lets go of it: replaced,
// destroyed, or released by a reader that still held it.
TEST_F(OmShared, ASharedBlockIsFreedOnceByItsLastHolder) {
    kz::drop_kept();
    constexpr size_t kBytes = size_t(4) << 20;
    constexpr xp_long kCount = static_cast<xp_long>(kBytes / sizeof(double));
    void* big = nullptr;
    ASSERT_EQ(posix_memalign(&big, size_t(2) << 20, kBytes), 0);
    static_cast<double*>(big)[kCount - 1] = 7;
    ASSERT_EQ(OMset_array(arr("a.open"), DTYPE_DOUBLE, big, kCount, OM_SET_ARRAY_FREE), 1);
    ASSERT_EQ(kz::kit::share_array(arr("b.open"), arr("a.open")), 1);
    ASSERT_EQ(kz::kit::share_array(arr("c.open"), arr("b.open")), 1);
    fill_a(2);  // a replaced
    EXPECT_EQ(kz::take_back(kBytes), nullptr);
    ASSERT_EQ(OMparse_buffer(root(), "-b;", 0), 1) << dump_errors();
    EXPECT_EQ(kz::take_back(kBytes), nullptr);
    xp_long n = 0;
    void* held = OMret_array_ptr_n(arr("c.open"), OM_GET_ARRAY_RD, &n);
    ASSERT_EQ(held, big);
    fill_a(2);
    ASSERT_EQ(OMset_array_size(arr("c.open"), 0), 1);  // the last holder lets go while a reader still reads
    EXPECT_EQ(kz::take_back(kBytes), nullptr);
    EXPECT_EQ(static_cast<double*>(held)[kCount - 1], 7);
    ARRfree(held);
    EXPECT_EQ(kz::take_back(kBytes), big);
    std::free(big);
    kz::drop_kept();
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

// An array sized by its dimensions takes only a block of that size; a value array only.
TEST_F(OmShared, OnlyAValueArrayOfTheRightSizeShares) {
    float six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(OMset_array(arr("a.vals"), DTYPE_FLOAT, six, 6, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(OMset_name_int_val(OMfind_str_subobj(root(), "b", OM_OBJ_RW), OMstr_to_name("n"), 3), 1);
    EXPECT_EQ(kz::kit::share_array(arr("b.vals"), arr("a.vals")), 0);  // 9 values for 6
    ASSERT_EQ(OMset_name_int_val(OMfind_str_subobj(root(), "b", OM_OBJ_RW), OMstr_to_name("n"), 2), 1);
    EXPECT_EQ(kz::kit::share_array(arr("b.vals"), arr("a.vals")), 1);
    EXPECT_EQ(block("b.vals"), block("a.vals"));
    EXPECT_EQ(kz::kit::share_array(arr("b.n"), arr("a.vals")), 0);
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}

}  // namespace

// The key of an array's values (kz::kit::array_key), by which a caller keeps what it made from them: the same
// while they stay the same, another after any change, none while a writer holds the block; either holder of a
// shared block has its own.
TEST_F(OmShared, AnArraysKeyChangesWithEveryChangeOfItsValues) {
    fill_a(4);
    auto key = [&](const char* path) {
        kz::kit::ArrayKey k;
        EXPECT_TRUE(kz::kit::array_key(arr(path), k)) << path;
        return k;
    };
    kz::kit::ArrayKey k = key("a.open");
    EXPECT_EQ(k.count, 4);
    EXPECT_EQ(k.type, DTYPE_DOUBLE);
    EXPECT_EQ(value("a.open", 2), 2);  // a read changes nothing
    EXPECT_TRUE(key("a.open") == k);
    const std::function<void()> changes[] = {
        [&] {
            xp_long n = 0;
            double* p = static_cast<double*>(OMret_array_ptr_n(arr("a.open"), OM_GET_ARRAY_RW, &n));
            ASSERT_NE(p, nullptr);
            kz::kit::ArrayKey held;
            EXPECT_FALSE(kz::kit::array_key(arr("a.open"), held));  // being written
            p[1] += 1;
            ARRfree(p);
        },
        [&] {
            int type = DTYPE_FLOAT;
            float* p = nullptr;
            xp_long n = 0;
            ASSERT_EQ(OMget_array_sz_n(arr("a.open"), &type, reinterpret_cast<void**>(&p), &n, OM_GET_ARRAY_RW), 1);
            p[1] += 1;
            ARRfree(p);
        },
        [&] { ASSERT_EQ(OMset_iarray_val(arr("a.open"), 2, 50), 1); },
        [&] { fill_a(4); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        const kz::kit::ArrayKey now = key("a.open");
        EXPECT_FALSE(now == k);
        k = now;
    }
    {
        xp_long n = 0;
        double* p = static_cast<double*>(OMret_array_ptr_n(arr("a.open"), OM_GET_ARRAY_RD, &n));
        EXPECT_TRUE(key("a.open") == k);  // a reader holding the block changes nothing
        ARRfree(p);
    }
    ASSERT_EQ(kz::kit::share_array(arr("b.open"), arr("a.open")), 1);
    EXPECT_EQ(key("b.open").data, key("a.open").data);
    EXPECT_FALSE(key("b.open") == key("a.open"));
    EXPECT_EQ(kz::kit::live_arrays(), 0u);
}
