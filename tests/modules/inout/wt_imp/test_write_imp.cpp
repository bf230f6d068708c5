// write_imp: the import-part file of the used surface slots.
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

// Checks the .imp file that write_imp makes from a group of surface slots and a set of offset
// values. surface() fills a slot with recognisable numbers, the "used" array picks the slots that
// count, and write() sets the name and a new go_write value before running. The file is read back
// with KZixport_read_imp_param, so the test depends on that reader as well.
class WriteImp : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmultiSurfBase ms; KsurfOffset so;");
        add("write_imp", "wi", "msurf_in => <-.ms; soff_in => <-.so;");
    }
    void surface(int s, int nn, int nt, float base) {
        const std::string p = "ms.surfbase[" + std::to_string(s) + "].";
        set(p + "nnodes", nn);
        set(p + "ntri", nt);
        std::vector<float> c;
        // Values run on from base, so a coordinate tells its slot and position: 100 can only be
        // the first value of slot 5.
        for (int i = 0; i < 3 * nn; ++i) c.push_back(base + i);
        std::vector<int> t;
        // A fan around node 0; four nodes and two triangles give (0, 1, 2) and (0, 2, 3).
        for (int i = 0; i < nt; ++i) t.insert(t.end(), {0, (i + 1) % nn, (i + 2) % nn});
        set_array(p + "coord", OM_TYPE_FLOAT, c);
        set_array(p + "tri_list", OM_TYPE_INT, t);
    }
    int write(const std::string& name) {
        set("wi.filename", name);
        set("wi.go_write", ++go);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    kz_test::TempDir root;
    int go = 0;
};

TEST_F(WriteImp, MergesTheUsedSlotsWhateverTheStoredTotalsSay) {
    surface(2, 3, 1, 0.0f);
    surface(5, 4, 2, 100.0f);
    surface(7, 5, 3, 200.0f);  // not used
    std::vector<int> used(10, 0);
    used[2] = used[5] = 1;
    set_array("ms.used", OM_TYPE_INT, used);
    set("ms.all_nnodes", 3);  // stale totals: smaller than the slots hold
    set("ms.all_ntri", 1);
    set_array("so.axis_coord", OM_TYPE_FLOAT, std::vector<float>{1, 2, 3, 4, 5, 6});
    set("so.cent_point", 7.0);
    set("so.basesize", 12.0);
    set_array("so.local_yvec", OM_TYPE_FLOAT, std::vector<float>{0, 0, 1});
    ASSERT_EQ(write(root.file("knee.stl")), 1) << messages();
    int m = 0, n = 0;
    float* pts = nullptr;
    int* tris = nullptr;
    float axis[6], cp, cb[3], dp, db[3], bs, lv[9], cbo[3], lvo[9];
    ASSERT_EQ(KZixport_read_imp_param(root.file("knee.imp").c_str(), &m, &n, &pts, &tris, axis, &cp, cb, &dp, db, &bs,
                                      lv, cbo, lvo),
              1);
    // Slots 2 and 5 add up to 3 + 4 = 7 nodes and 1 + 2 = 3 triangles, not to the stored totals of
    // 3 and 1.
    EXPECT_EQ(m, 7);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(pts[9], 100.0f);                // slot 5's first point follows slot 2's three
    EXPECT_EQ(tris[3], 3);                    // slot 5's first triangle refers to node 3 of the merge
    EXPECT_EQ(std::vector<float>(axis, axis + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(cp, 7.0f);
    EXPECT_EQ(bs, 12.0f);
    // The three values given as local_yvec end up at 3 to 5 of the nine, so their last one is at
    // index 5.
    EXPECT_EQ(lv[5], 1.0f);
    EXPECT_EQ(lvo[5], 1.0f);  // the local axes filed twice
    std::free(pts);
    std::free(tris);

    std::fill(used.begin(), used.end(), 0);
    set_array("ms.used", OM_TYPE_INT, used);
    // The file of the first write has to go, or its presence would hide whether the second one
    // wrote anything. With no slot in use the module still returns 1.
    fs::remove(root.file("knee.imp"));
    ASSERT_EQ(write(root.file("knee.stl")), 1);
    EXPECT_FALSE(fs::exists(root.file("knee.imp")));
    EXPECT_EQ(write(""), 0);
    EXPECT_NE(messages().find("write_imp : Error!! filename undefined!!"), std::string::npos);
    EXPECT_NE(messages().find("write_imp : Error!! KZfunc_write_imp"), std::string::npos);
}

}  // namespace
