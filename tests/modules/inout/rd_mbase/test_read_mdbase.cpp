// read_mdbase: material database files read into the entry list, entries published, triggers and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_util.h"

namespace {

class MaterialDb : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        const char* lang = std::getenv("XP_LANG");
        had_lang_ = lang != nullptr;
        if (lang) lang_ = lang;
        setenv("XP_LANG", "C", 1);
        m = add("read_mdbase", "mdb");
    }
    void TearDown() override {
        if (had_lang_) setenv("XP_LANG", lang_.c_str(), 1);
        else unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name), std::ios::binary) << text;
        return dir.file(name);
    }
    // Names of the list as the module holds them.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        const int n = geti("mdb.info.mdata");
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            EXPECT_EQ(OMget_str_array_val(obj("mdb.info.nameArr"), i, &s, 0), 1);
            out.push_back(s ? s : "");
            std::free(s);
        }
        return out;
    }
    // Reads both files through the read trigger.
    std::vector<kz_test::ModuleRun> read(const std::string& basic, const std::string& user) {
        {
            Quiet q(m);
            set("mdb.basicfile", basic);
            set("mdb.filename", user);
        }
        set("mdb.go_read", geti("mdb.go_read") + 1);
        return run();
    }

    kz_test::TempDir dir;
    OMobj_id m;
    bool had_lang_ = false;
    std::string lang_;
};

const char kBasic[] =
    "# basic materials\n"
    "cortex 0.3 1 2 3 4 5 7 10\n"  // above the header: ignored
    "MATERIAL-DATABASE-V2 2\n"
    "ab\n"                                          // shorter than 5 characters with its line end
    "# comment between materials\n"
    "cortical 0.3 17000 1.8 150 120 0.05\n"         // seven fields: ybase 2, bstrain 3000
    "trabecular 0.25 800.5 0.4 10 8 0.1 3\n"        // eight fields: still the defaults
    "never 1 1 1 1 1 1 1 1\n";                      // past the count

}  // namespace

TEST_F(MaterialDb, ListsTheHandEntryTheBasicThenTheUserMaterials) {
    const std::string longname = std::string(98, 'x') + "骨";  // cut before the three-byte character
    const std::string basic = write("basic.db", kBasic);
    const std::string user = write("user.db", "MATERIAL-DATABASE 2\r\n"
                                              "海綿骨 0.2 500 0.3 5 4 0.2 1 2500\r\n" +
                                                  longname + " 0.1 2 3 4 5 6 4 1234.5\r\n");
    auto ran = read(basic, user);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(names(), (std::vector<std::string>{"Arbitrary", "cortical", "trabecular", "海綿骨",
                                                 std::string(98, 'x')}));
    EXPECT_EQ(values("mdb.info.poissonArr"), (std::vector<double>{0, 0.3, 0.25, 0.2, 0.1}));
    EXPECT_EQ(values("mdb.info.youngArr"), (std::vector<double>{0, 17000, 800.5, 500, 2}));
    EXPECT_EQ(values("mdb.info.relaxArr"), (std::vector<double>{0, 0.05, 0.1, 0.2, 6}));
    EXPECT_EQ(values("mdb.info.ybaseArr"), (std::vector<double>{0, 2, 2, 1, 4}));
    EXPECT_EQ(values("mdb.info.bstrainArr"), (std::vector<double>{0, 3000, 3000, 2500, 1234.5}));

    // publishing: entry 3, then entry 0, then indexes outside the list change nothing
    set("mdb.mdata_no", 3);
    set("mdb.go_set", 1);
    ASSERT_EQ(run().at(0).result, 1);
    EXPECT_EQ(getr("mdb.info.young"), 500);
    EXPECT_EQ(getr("mdb.info.density"), 0.3);
    EXPECT_EQ(getr("mdb.info.stress"), 5);
    EXPECT_EQ(getr("mdb.info.yield"), 4);
    EXPECT_EQ(geti("mdb.info.ybase"), 1);
    EXPECT_EQ(getr("mdb.info.bstrain"), 2500);
    for (int index : {5, -1}) {
        set("mdb.mdata_no", index);
        set("mdb.go_set", geti("mdb.go_set") + 1);
        ASSERT_EQ(run().at(0).result, 1);
        EXPECT_EQ(getr("mdb.info.young"), 500) << index;
    }
    set("mdb.mdata_no", 0);
    set("mdb.go_set", geti("mdb.go_set") + 1);
    run();
    for (const char* v : {"poisson", "young", "density", "stress", "yield", "relax", "bstrain"})
        EXPECT_EQ(getr(std::string("mdb.info.") + v), 0) << v;
    EXPECT_EQ(geti("mdb.info.ybase"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MaterialDb, HandEntryIsJapaneseOutsideEnglish) {
    setenv("XP_LANG", "japanese", 1);
    const std::string f = write("none.db", "no header here\n");
    read(f, f);
    EXPECT_EQ(names(), std::vector<std::string>{"任意入力"});
}

TEST_F(MaterialDb, TriggersReadBeforePublishAndNeedBothPaths) {
    const std::string basic = write("basic.db", kBasic);
    // a new user file while the basic path is empty reads nothing
    set("mdb.filename", basic);
    ASSERT_EQ(run().at(0).result, 1);
    EXPECT_EQ(geti("mdb.info.mdata"), 0);
    // with both paths a new user file reads
    {
        Quiet q(m);
        set("mdb.basicfile", basic);
    }
    set("mdb.filename", write("user.db", "# empty\n"));
    run();
    EXPECT_EQ(geti("mdb.info.mdata"), 3);
    // read and publish in one event: only the read runs
    set("mdb.mdata_no", 1);
    set("mdb.go_set", 1);
    set("mdb.go_read", 1);
    run();
    EXPECT_EQ(getr("mdb.info.young"), 0);
    // a user path of fewer than 3 characters empties the list without a report
    set("mdb.filename", "ab");
    set("mdb.go_read", 2);
    ASSERT_EQ(run().at(0).result, 1);
    EXPECT_EQ(geti("mdb.info.mdata"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MaterialDb, FailuresReportTheChainAndEmptyTheList) {
    const std::string basic = write("basic.db", kBasic);
    struct Case {
        const char* what;
        std::string user;
        std::vector<std::string> reports;
    };
    const std::string step = " read_mdbase : Error!! KZfunc_read_material_dbase_read";
    const std::vector<Case> cases = {
        {"missing file", dir.file("missing.db"),
         {" read_mdbase : Error!! can't open database file",
          " read_mdbase : Error!! KZfunc_read_mdbase_get_file(userfile)", step}},
        {"short table", write("short.db", "MATERIAL-DATABASE 3\na 1 2 3 4 5 6\nb 1 2 3 4 5 6\n"),
         {" read_mdbase : Error!! define TABLE unknown.",
          " read_mdbase : Error!! KZfunc_read_mdbase_get_file(userfile)", step}},
        // a count far beyond what the file holds fails the same way, without memory for it
        {"huge count", write("huge.db", "MATERIAL-DATABASE 2000000000\na 1 2 3 4 5 6\n"),
         {" read_mdbase : Error!! define TABLE unknown.",
          " read_mdbase : Error!! KZfunc_read_mdbase_get_file(userfile)", step}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read(basic, write("good.db", "MATERIAL-DATABASE 1\ngood 1 2 3 4 5 6\n"));
        ASSERT_EQ(geti("mdb.info.mdata"), 4);
        clear_records();
        auto ran = read(basic, c.user);
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 0);
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(geti("mdb.info.mdata"), 0);
        clear_records();
    }
    // files without a header or with a count below 1 add nothing and are no failure
    read(write("zero.db", "MATERIAL-DATABASE 0\na 1 2 3 4 5 6\n"), write("neg.db", "MATERIAL-DATABASE -2\n"));
    EXPECT_EQ(names(), std::vector<std::string>{"Arbitrary"});
    EXPECT_TRUE(reports().empty()) << messages();
}
