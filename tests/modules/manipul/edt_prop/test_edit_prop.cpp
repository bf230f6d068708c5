// The properties database module on index and data files written here: the index scan with its line rules,
// the section codes of an entry, one section loaded as a bone material's user table, and the curve of the
// stored table against density.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calcprop/KZcalcprop.h"
#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace {

class EditProp : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    void file(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        std::ofstream(dir.file(name), std::ios::binary) << text;
    }
    // The module "ep" on the index file `index` of the scratch folder.
    void module(const std::string& index = "db.idx") {
        add("edit_prop", "ep", "visible = 1;");
        set("ep.filename", dir.file(index));
        run();
    }
    // Loads section `menu` of entry `selected` into bone material `number`: the module results.
    std::vector<int> load(int selected, int menu, int number = 1) {
        {
            Quiet q(obj("ep"));
            set("ep.selected", selected);
            set("ep.menu", menu);
            set("ep.number", number);
        }
        set("ep.read_on", 0);
        run();
        set("ep.read_on", 1);
        std::vector<int> r;
        for (auto& x : run()) r.push_back(x.result);
        return r;
    }
    std::vector<std::string> texts(std::vector<std::string> t) {
        for (auto& s : t) s = " edit_prop : Error!! " + s;
        return t;
    }
    std::vector<double> head(const std::string& path, size_t n) {
        auto v = values(path);
        v.resize(std::min(v.size(), n));
        return v;
    }
    kz_test::TempDir dir;
};

// A data file: a law table of Young's modulus, a point table of Poisson's ratio given in mixed order, a stress
// point table, and a relaxation table whose header has no type.
const char* const kData =
    "# a data file\r\n"
    "YOUNG-VALUE 2 2\r\n"
    "1.0 0 3000 2 0\r\n"
    "0.2 0 1000 1.5 10\r\n"
    "\r\n"
    "POISSON-VALUE 3 1\r\n"
    "1.5 0.3\r\n"
    "0.5 0.2\r\n"
    "1.0 0.25\r\n"
    "STRESS-VALUE 2 0\r\n"
    "# comment counted as a row when skipped\r\n"
    "0.5 20\r\n"
    "RELAX-VALUE 1\r\n"
    "0.5 0.1\r\n";

}  // namespace

TEST_F(EditProp, IndexScanListsEntriesWithTheirSectionCodes) {
    file("a.dat", kData);
    // a bare "END" is a blank line; padded to five characters it ends the scan
    file("b.dat", "YIELD-VALUE 1 2\n0.1 0 5 1 0\nEND\nRELAX-VALUE 1 2\n0.1 0 1 1 0\nEND  \nSTRESS-VALUE 1 2\n");
    file("sub/c.dat", "END 1 2\nYOUNG-VALUE 1 2\n");
    file("db.idx",
         "# properties\n"
         "x\n"
         "PROPERTIES-DATABASE 5\n"
         "# a comment before a name\n"
         "Bone A\n"
         "a.dat\n"
         "Dropped\n"
         "\n"
         "Bone B\n"
         "b.dat\n"
         "Bone C\n"
         "sub\\c.dat\n"
         "Missing\n"
         "none.dat\n");
    module();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("ep.info.nlist"), 5);
    for (int j = 0; j < 4; ++j) {
        const char* names[4] = {"Bone A", "Bone B", "Bone C", "Missing"};
        const char* files[4] = {"a.dat", "b.dat", "sub/c.dat", "none.dat"};
        char* s = nullptr;
        ASSERT_EQ(OMget_str_array_val(obj("ep.info.listname"), j, &s, 0), 1);
        EXPECT_STREQ(s, names[j]);
        std::free(s);
        s = nullptr;
        ASSERT_EQ(OMget_str_array_val(obj("ep.info.filename"), j, &s, 0), 1);
        EXPECT_EQ(std::string(s), dir.file(files[j]));
        std::free(s);
    }
    const std::vector<int> codes = {2, 1, 0, 0, 0, 0,   // law, point, point (type 0), headless type: 0
                                    0, 0, 0, 2, 2, 0,   // read past a bare END, stopped by a padded one
                                    0, 0, 0, 0, 0, 0,   // END with two numbers stops at once
                                    0, 0, 0, 0, 0, 0,   // no data file
                                    0, 0, 0, 0, 0, 0};  // beyond the pairs present
    std::vector<int> got;
    for (double v : values("ep.info.setflag")) got.push_back(static_cast<int>(v));
    EXPECT_EQ(got, codes);
    // the codes of the selected entry and of the chosen property
    set("ep.selected", 1);
    set("ep.menu", 3);
    run();
    EXPECT_EQ(geti("ep.read_value"), 2);
    EXPECT_EQ(values("ep.read_dims"), (std::vector<double>{0, 0, 0, 2, 2, 0}));
    set("ep.visible", 0);
    set("ep.menu", 0);
    run();
    EXPECT_EQ(geti("ep.read_value"), 2);  // a hidden panel reports nothing
}

TEST_F(EditProp, IndexFilesThatAreRefused) {
    struct Case {
        const char* text;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"# no header\nBone\na.dat\n", texts({"DATABASE unknown.", "KZfunc_edit_prop_fstock"})},
        {"PROPERTIES-DATABASE 0\nBone\na.dat\n", texts({"DATABASE unknown.", "KZfunc_edit_prop_fstock"})},
        {"PROPERTIES-DATABASE\n", texts({"DATABASE unknown.", "KZfunc_edit_prop_fstock"})},
    };
    add("edit_prop", "ep", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        file("db.idx", c.text);
        set("ep.filename", "");
        run();
        clear_records();
        set("ep.filename", dir.file("db.idx"));
        EXPECT_EQ(run()[0].result, 0);
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(geti("ep.info.nlist"), 0);
    }
    clear_records();
    set("ep.filename", dir.file("none.idx"));
    run();
    EXPECT_EQ(reports(), texts({"file open error!", "KZfunc_edit_prop_fstock"}));
    clear_records();
    set("ep.filename", "ab");  // shorter than 3 characters: an empty list, no message
    EXPECT_EQ(run()[0].result, 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditProp, SectionsLoadedAsTheUserTableOfABoneMaterial) {
    file("a.dat", kData);
    file("db.idx", "PROPERTIES-DATABASE 1\nBone A\na.dat\n");
    module();
    // a law table: rows sorted by their density bound, type and entry stored
    EXPECT_EQ(load(0, 0, 3), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("ep.iout.bones[3].f_young_type"), 2);
    EXPECT_EQ(geti("ep.iout.bones[3].f_young_did"), 0);
    EXPECT_EQ(geti("ep.iout.bones[3].f_young_n"), 2);
    EXPECT_EQ(head("ep.iout.bones[3].f_young_pnt", 10),
              (std::vector<double>{0.2f, 0, 1000, 1.5, 10, 1.0, 0, 3000, 2, 0}));
    // a point table given in mixed order, reached past a law table
    EXPECT_EQ(load(0, 1), std::vector<int>{1});
    EXPECT_EQ(geti("ep.iout.bones[1].f_poisson_n"), 3);
    EXPECT_EQ(head("ep.iout.bones[1].f_poisson_pnt", 6), (std::vector<double>{0.5, 0.2f, 1.0, 0.25, 1.5, 0.3f}));
    // past the stress section by its row count (its comment counts as a row), the relax header lacks its type
    struct Case {
        const char* data;
        int menu;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, 4, "Data-file format error!"},                                 // header without type
        {nullptr, 2, "Data-file format error!"},                                 // a comment among the rows
        {"POISSON-VALUE 2 1\n0.5 0.2\n0.5 0.3\n", 1, "points array is duplicate items."},
        {"POISSON-VALUE 1 1\n0.5 0.2\n", 1, "Data-file format error!"},          // one point
        {"POISSON-VALUE -1 1\n0.5 0.2\n", 1, "Data-file format error!"},         // negative rows
        {"YOUNG-VALUE 4 2\n0.5 0 1 1 0\n", 3, "Data-file format error!"},        // rows beyond the file
        {"YOUNG-VALUE 1 2\n0.5 0 1 1\n", 0, "Data-file format error!"},          // a short row
        {"END  \nYIELD-VALUE 1 2\n0.5 0 1 1 0\n", 3, "Data-file format error!"}, // padded END
        {"END 1 2\nYIELD-VALUE 1 2\n0.5 0 1 1 0\n", 3, "Data-file format error!"},
        {"RUBBISH 1 2\n0.5 0 1 1 0\n", 3, "Data-file format error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data ? c.data : "the database's data file");
        if (c.data) file("a.dat", c.data);
        clear_records();
        EXPECT_EQ(load(0, c.menu), std::vector<int>{0});
        EXPECT_EQ(reports(), texts({c.text, "KZfunc_edit_prop_write"}));
    }
    // a law table of one row is accepted, and a bare END is read past
    file("a.dat", "END\nYIELD-VALUE 1 2\n0.5 0 1 1 0\n");
    clear_records();
    EXPECT_EQ(load(0, 3), std::vector<int>{1});
    EXPECT_EQ(geti("ep.iout.bones[1].f_yield_n"), 1);
    // a missing data file, and a selection beyond the list
    std::remove(dir.file("a.dat").c_str());
    clear_records();
    EXPECT_EQ(load(0, 3), std::vector<int>{0});
    EXPECT_EQ(reports(), texts({"file open error!", "KZfunc_edit_prop_write"}));
    clear_records();
    EXPECT_EQ(load(1, 3), std::vector<int>{0});
    EXPECT_EQ(reports(), texts({"KZfunc_edit_prop_write"}));
    EXPECT_EQ(geti("ep.iout.bones[1].f_poisson_n"), 3);  // nothing else changed
}

// Counts that the rest of a file cannot hold: the index's entry count sizes the list, a section's row count
// its table. Both are refused before anything is sized from them; the shared pair is an index naming a data
// file whose section claims two thousand million rows.
TEST_F(EditProp, CountsBeyondTheFileAreRefusedSmall) {
    const std::string shared = std::string(KZ_TEST_DATA_DIR) + "/fuzz-regress/edtprop/";
    std::filesystem::copy_file(shared + "index.db", dir.file("index.db"));
    std::filesystem::copy_file(shared + "data.dat", dir.file("data.dat"));
    struct Case {
        const char* index;  // null: the shared pair
        const char* data;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {nullptr, nullptr, texts({"Data-file format error!", "KZfunc_edit_prop_write"})},
        {"PROPERTIES-DATABASE 2000000000\nbig entry\ndata.dat\n", nullptr,
         texts({"DATABASE unknown.", "KZfunc_edit_prop_fstock"})},
    };
    add("edit_prop", "ep", "visible = 1;");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index ? c.index : "shared pair");
        if (c.index) file("index.db", c.index);
        if (c.data) file("data.dat", c.data);
        clear_records();
        size_t largest = 0;
        {
            kz_test::LargestAllocation bound;
            set("ep.filename", dir.file("index.db"));
            run();
            if (geti("ep.info.nlist") == 1) load(0, 0);
            largest = bound.bytes();
        }
        EXPECT_EQ(reports(), c.reports);
        EXPECT_TRUE(!kz_test::LargestAllocation::available() || largest < (size_t{4} << 20)) << largest << " bytes at once";
        set("ep.filename", "");
        run();
    }
    // rows that fit exactly, the last line without its line feed
    file("index.db", "PROPERTIES-DATABASE 1\nentry\ndata.dat\n");
    file("data.dat", "POISSON-VALUE 2 1\n0 1\n1 2");
    set("ep.filename", dir.file("index.db"));
    run();
    clear_records();
    EXPECT_EQ(load(0, 1), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditProp, CurveOfTheStoredTableAgainstDensity) {
    file("a.dat", "YOUNG-VALUE 1 2\n0.05 0 1000 1.5 0\nSTRESS-VALUE 1 2\n0.95 0 10 1 0\n"
                  "POISSON-VALUE 3 1\n0.5 0.2\n1.0 0.25\n1.5 0.3\n");
    file("db.idx", "PROPERTIES-DATABASE 1\nBone A\na.dat\n");
    module();
    load(0, 0);
    ASSERT_TRUE(reports().empty()) << messages();
    // the whole range: 50 samples from 0.1 to 5.0 g/cm3, in MPa
    EXPECT_EQ(gets("ep.out.title"), "++ Bone A ++");
    EXPECT_EQ(gets("ep.out.xlab"), "X(Density)");
    ASSERT_EQ(geti("ep.out.npnt"), 50);
    const auto x = values("ep.out.xval"), y = values("ep.out.yval");
    const double rows[5] = {0.05, 0, 1000, 1.5, 0};
    for (int i = 0; i < 50; ++i) {
        const double d = 0.1 * (i + 1) * 1e-6;
        EXPECT_NEAR(x[i], 0.1 * (i + 1), 1e-12);
        EXPECT_NEAR(y[i], KZcalcprop_young(&d, 0, 1, rows, nullptr, nullptr, 2) * 9.80665, 1e-9 * y[i]);
    }
    EXPECT_EQ(values("ep.out.org_range"), (std::vector<double>{0.1, 5.0}));
    // a window of 20 to 60 percent, given the wrong way round
    set("ep.permin", 60);
    set("ep.permax", 20);
    run();
    const auto xs = values("ep.out.xval");
    EXPECT_NEAR(xs.front(), 0.1 + 4.9 * 0.2, 1e-12);
    EXPECT_NEAR(xs.back(), 0.1 + 4.9 * 0.6, 1e-12);
    EXPECT_EQ(geti("ep.out.npnt"), 22);
    // equal ends give two equal points
    set("ep.permin", 20);
    run();
    EXPECT_EQ(geti("ep.out.npnt"), 2);
    EXPECT_EQ(values("ep.out.xval")[0], values("ep.out.xval")[1]);
    // below the first density bound the stress is the relation's default, kept out of the value range by thres
    load(0, 2);
    set("ep.permin", 0);
    set("ep.permax", 100);
    run();
    const auto range = values("ep.out.range"), ys = values("ep.out.yval");
    EXPECT_NEAR(ys.front(), 1e20, 1e6);
    EXPECT_EQ(range[0], 0.1);
    EXPECT_NEAR(range[1], 10.0, 1e-9);  // 10 x 1.0 at 1.0 g/cm3
    EXPECT_EQ(range[2], 5.0);
    EXPECT_NEAR(range[3], 50.0, 1e-9);
    // a point table: its stored points only
    load(0, 1);
    EXPECT_EQ(values("ep.out.xval"), (std::vector<double>{0.5, 1.0, 1.5}));
    EXPECT_EQ(values("ep.out.org_range"), (std::vector<double>{0.5, 1.5}));
    // an entry index outside the list, negative included, names no entry
    for (int did : {1, -1}) {
        const std::vector<double> pts = {0.5, 0.2, 1.5, 0.3};
        {
            Quiet q(obj("ep"));
            ASSERT_EQ(KZvacs_set_prop_bones_harray_poisson(obj("ep.iout"), 1, did, 2, pts.data(), 1), 1);
        }
        set("ep.permin", 10 + did);
        run();
        EXPECT_EQ(gets("ep.out.title"), "++ Unknown Eq. ++");
    }
    // a hidden panel empties the curve
    set("ep.visible", 0);
    run();
    EXPECT_EQ(gets("ep.out.title"), "++ Unset ++");
    EXPECT_EQ(geti("ep.out.npnt"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}
