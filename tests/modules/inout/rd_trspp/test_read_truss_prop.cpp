// read_truss_prop: the truss database read into "base_db", the project's settings into "proj_db", empty settings
// filled, the group and property lists and the selected group; malformed and unsafe database files refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "misc/KZcheck.h"
#include "module_fixture.h"
#include "test_util.h"

namespace {

const char kPropGroup[] = R"V(
group Krow { double strain; double tension; };
group Ktruss { group tension { int id = 0; string name = ""; double mag = 1; Krow table[]; }; };
group KpropForm { int truss_ngrp; Ktruss trusses[truss_ngrp]; };
KpropForm prop;
string prjorg = "";
)V";

class TrussDb : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        kz::install_check_reporter();
        setenv("XP_LANG", "C", 1);
        load(kPropGroup);
        m = add("read_truss_prop", "rt", "trusses => <-.prop.trusses; prop => <-.prop; prjorg => <-.prjorg;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name), std::ios::binary) << text;
        return dir.file(name);
    }
    std::vector<std::string> strings(const std::string& path) {
        std::vector<std::string> out;
        int n = 0;
        EXPECT_EQ(OMget_array_size(obj(path), &n), 1) << path;
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            OMget_str_array_val(obj(path), i, &s, 0);
            out.push_back(s ? s : "");
            std::free(s);
        }
        return out;
    }
    // The standard database: group "Ligament" with two properties, group "Empty" without any.
    std::string database() {
        write("lig_a.txt", "# ligament A\nTENSION-VALUE 3\n0.0 0\n\n0.1 9.80665\nEND\nEND\n");
        write("lig_b.txt", "END\n");
        return write("truss.grp", "# truss database\nDATABASE-GROUP 2\n"
                                  "GROUP-NAME Ligament\nGROUP-PROPERTIES 2\n"
                                  "anterior cruciate\nlig_a.txt\n"
                                  "posterior\nlig_b.txt\n"
                                  "GROUP-NAME Empty\nGROUP-PROPERTIES 0\n"
                                  "anything after the last group\n");
    }
    // Sets project truss setting i: its name and its table rows (strain, tension pairs).
    void setting(int i, const std::string& name, const std::vector<double>& rows) {
        const std::string t = "prop.trusses[" + std::to_string(i) + "].tension";
        set(t + ".name", name);
        set(t + ".mag", 2.0);
        ASSERT_EQ(OMset_array_size(obj(t + ".table"), static_cast<xp_long>(rows.size() / 2)), 1);
        for (size_t r = 0; r < rows.size() / 2; ++r) {
            set(t + ".table[" + std::to_string(r) + "].strain", rows[2 * r]);
            set(t + ".table[" + std::to_string(r) + "].tension", rows[2 * r + 1]);
        }
    }

    kz_test::TempDir dir;
    OMobj_id m;
};

}  // namespace

TEST_F(TrussDb, ReadsGroupsWithTablesInKgf) {
    EXPECT_EQ(geti("rt.initialize"), 0);  // no file name yet: nothing read, nothing reported
    set("rt.filename", database());
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rt.initialize"), 1);
    EXPECT_EQ(geti("rt.base_db.truss_ngrp"), 2);
    EXPECT_EQ(gets("rt.base_db.truss_group[0].name"), "Ligament");
    EXPECT_EQ(geti("rt.base_db.truss_group[0].nprop"), 2);
    EXPECT_EQ(geti("rt.base_db.truss_group[1].nprop"), 0);
    const std::string a = "rt.base_db.truss_group[0].trusses[0].tension";
    EXPECT_EQ(gets(a + ".name"), "anterior cruciate");
    EXPECT_EQ(geti(a + ".id"), 0);
    EXPECT_EQ(getr(a + ".mag"), 1.0);
    int rows = 0;
    ASSERT_EQ(OMget_array_size(obj(a + ".table"), &rows), 1);
    ASSERT_EQ(rows, 3);  // the row line "END" is a row of zeros
    EXPECT_DOUBLE_EQ(getr(a + ".table[1].strain"), 0.1);
    EXPECT_DOUBLE_EQ(getr(a + ".table[1].tension"), 1.0);
    EXPECT_EQ(getr(a + ".table[2].strain"), 0.0);
    const std::string b = "rt.base_db.truss_group[0].trusses[1].tension";
    EXPECT_EQ(geti(b + ".id"), 1);
    ASSERT_EQ(OMget_array_size(obj(b + ".table"), &rows), 1);
    EXPECT_EQ(rows, 0);

    EXPECT_EQ(geti("rt.ngroup"), 2);
    EXPECT_EQ(geti("rt.selected_group"), 0);  // was -1 while the list was empty
    EXPECT_EQ(strings("rt.group_names"), (std::vector<std::string>{"Ligament", "Empty"}));
    EXPECT_EQ(strings("rt.tension_names"), (std::vector<std::string>{"anterior cruciate", "posterior"}));
    EXPECT_EQ(gets("rt.selected_db.name"), "Ligament");

    set("rt.selected_group", 1);
    run();
    EXPECT_TRUE(strings("rt.tension_names").empty());
    EXPECT_EQ(gets("rt.selected_db.name"), "Empty");
    // past the list: the selection moves to the last group
    set("rt.selected_group", 7);
    set("rt.reread_db", 1);
    run();
    EXPECT_EQ(geti("rt.selected_group"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(TrussDb, OpenedProjectGivesTheProjectGroupAndFillsEmptySettings) {
    set("rt.filename", database());
    run();
    set("prop.truss_ngrp", 4);
    setting(0, "mine", {0, 1, 0.2, 3});
    setting(1, "", {});         // empty: filled from the first base property
    setting(2, "named", {});    // named: left alone, not in the project group
    setting(3, "theirs", {0.5, 7});
    set("prjorg", "/data/knee.sys");  // trusses and project path in one event: a project was opened
    auto ran = run();
    ASSERT_GE(ran.size(), 1u);
    for (auto& r : ran) EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(reports().empty()) << messages();

    EXPECT_EQ(geti("rt.proj_db.truss_ngrp"), 1);
    EXPECT_EQ(geti("rt.proj_db.truss_group[0].nprop"), 2);
    const std::string p = "rt.proj_db.truss_group[0].trusses[";
    EXPECT_EQ(gets(p + "0].tension.name"), "mine");
    EXPECT_EQ(gets(p + "1].tension.name"), "theirs");
    EXPECT_EQ(geti(p + "1].tension.id"), 1);  // renumbered over the kept settings
    EXPECT_EQ(getr(p + "1].tension.table[0].tension"), 7);
    EXPECT_EQ(getr(p + "1].tension.mag"), 2.0);

    EXPECT_EQ(gets("prop.trusses[1].tension.name"), "anterior cruciate");
    EXPECT_DOUBLE_EQ(getr("prop.trusses[1].tension.table[1].tension"), 1.0);
    EXPECT_EQ(gets("prop.trusses[2].tension.name"), "named");

    EXPECT_EQ(geti("rt.ngroup"), 3);
    EXPECT_EQ(strings("rt.group_names"), (std::vector<std::string>{"Ligament", "Empty", "Settings in Project"}));
    set("rt.selected_group", 2);
    run();
    EXPECT_EQ(strings("rt.tension_names"), (std::vector<std::string>{"mine", "theirs"}));
    EXPECT_EQ(geti("rt.selected_db.nprop"), 2);

    // a change of the settings alone keeps the project group as it was
    setting(3, "changed", {0.5, 7});
    run();
    EXPECT_EQ(gets(p + "1].tension.name"), "theirs");
}

TEST_F(TrussDb, MalformedOrUnsafeDatabasesAreRefused) {
    write("ok.txt", "TENSION-VALUE 1\n0 1\n");
    write("bad_keyword.txt", "TENSION 1\n");
    write("blank_row.txt", "TENSION-VALUE 2\n0 1\n   \n");
    write("short_rows.txt", "TENSION-VALUE 3\n0 1\n");
    write("huge_rows.txt", "TENSION-VALUE 2000000000\n0 1\n");
    const std::string outside = dir.path() + "/../ok.txt";
    struct Case {
        const char* what;
        std::string group_file;
        const char* condition;  // the reader's condition reported first
    };
    const char* group_cond = "read_prop_group_file(&truss_ngrp, &truss_nprop, &gnames, &pnames, &fnames, filename)";
    const char* file_cond = "read_truss_prop_file(group[i].props+j, fpath) != K_SUCCESS";
    auto one = [](const std::string& fname) {
        return "DATABASE-GROUP 1\nGROUP-NAME G\nGROUP-PROPERTIES 1\np\n" + fname + "\n";
    };
    const std::vector<Case> cases = {
        {"not a group file", "GROUP-NAME G\n", group_cond},
        {"no groups", "DATABASE-GROUP 0\n", group_cond},
        {"fewer groups than declared", "DATABASE-GROUP 3\nGROUP-NAME A\nGROUP-PROPERTIES 0\n"
                                       "GROUP-NAME B\nGROUP-PROPERTIES 0\n", group_cond},
        {"last line without line end", "DATABASE-GROUP 1\nGROUP-NAME G\nGROUP-PROPERTIES 1\np\nok.txt", group_cond},
        {"missing property file", one("none.txt"), file_cond},
        {"unknown keyword", one("bad_keyword.txt"), file_cond},
        {"row of blanks", one("blank_row.txt"), file_cond},
        {"file ends inside the table", one("short_rows.txt"), file_cond},
        {"row count beyond the file", one("huge_rows.txt"), file_cond},
        {"parent folder", one("../ok.txt"), file_cond},
        {"absolute path", one(outside), file_cond},
        {"folder part", one("sub/ok.txt"), file_cond},
        {"backslash folder part", one("sub\\ok.txt"), file_cond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("rt.filename", write("db.grp", c.group_file));
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 0);
        const auto r = reports();
        ASSERT_EQ(r.size(), 2u) << messages();
        EXPECT_NE(r[0].find(c.condition), std::string::npos) << r[0];
        EXPECT_NE(r[1].find("update_base_db(elem) != K_SUCCESS"), std::string::npos) << r[1];
        EXPECT_EQ(geti("rt.initialize"), 0);
        clear_records();
    }
    // the same property file read from the group file's own folder is fine
    set("rt.filename", write("db.grp", one("ok.txt")));
    ASSERT_EQ(run().at(0).result, 1);
    EXPECT_EQ(geti("rt.initialize"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(TrussDb, LongGroupNamesAreCutAtACharacter) {
    const std::string name = std::string(254, 'g') + "腱";
    set("rt.filename", write("db.grp", "DATABASE-GROUP 1\nGROUP-NAME " + name + "\nGROUP-PROPERTIES 0\n"));
    run();
    EXPECT_EQ(gets("rt.base_db.truss_group[0].name"), std::string(254, 'g'));
    EXPECT_EQ(strings("rt.group_names"), std::vector<std::string>{std::string(254, 'g')});
}
