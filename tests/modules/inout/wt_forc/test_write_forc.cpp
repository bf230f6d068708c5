// write_forc on a small network: groups linked in, the trigger set, the files, the outputs and the reports
// checked.
#include <cstring>
#include <filesystem>

#include "forms/KZforms_set.h"
#include "files/KZfiles.h"
#include "modules/loader_fixture.h"
#include "modules/writers_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::Seq;


class WriteForc : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KforceForm force; KlimitForm limit; KvelocForm veloc; KforceForm force2; KlimitForm limit2;"
             "KvelocForm veloc2; string file = \"\";");
        set("file", dir.file("vx_tmp.sys"));
        add("write_forc", "wf",
            "force_in => <-.force; limit_in => <-.limit; veloc_in => <-.veloc; filename => <-.file;");
        clear();
        // settings with the first-generation solver, one other switch and no second-generation options
        PRJform_set s{};
        std::memcpy(s.magic, "SET130", 6);
        s.solver_fix = 0x100;
        s.solver2[0] = 7;
        ASSERT_EQ(KZforms_write_set(dir.file("vx_tmp.set").c_str(), &s), 1);
    }
    void clear() {
        ASSERT_EQ(KZvacs_set_force_init(obj("force")), 1);
        ASSERT_EQ(KZvacs_set_force_ncase(obj("force"), 2), 1);
        ASSERT_EQ(KZvacs_set_limit_init(obj("limit")), 1);
        ASSERT_EQ(KZvacs_set_veloc_init(obj("veloc")), 1);
    }
    // Sets "go_write" to a new non-zero value and runs; returns the module's result.
    int trigger() {
        set("wf.go_write", ++go_);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }
    PRJform_set settings() {
        PRJform_set s{};
        EXPECT_EQ(KZforms_read_set(dir.file("vx_tmp.set").c_str(), &s), 1);
        return s;
    }
    std::string forc() { return dir.file("vx_tmp.forc"); }
    kz_test::TempDir dir;
    Seq s;
    int go_ = 0;
};

// Each row fills the groups (a letter per case: L load, l switched-off load, C constraint, V velocity with
// solids, v velocity with shells only) and gives the check code, or 0 when the file is written.
TEST_F(WriteForc, ChecksDecideWhetherTheFileIsWritten) {
    struct Row {
        const char* what;
        std::vector<std::vector<int>> loads;  // node lists of accepted load cases
        std::vector<int> off_load;            // node list of a switched-off load case (empty: none)
        std::vector<std::vector<int>> limits;
        int velocities;  // 0 none, 1 one with solids, 2 one with shells only
        int errorNo;
    };
    const Row rows[] = {
        {"nothing", {}, {}, {}, 0, 3},
        {"constraints only", {}, {}, {{1, 2}}, 0, 1},
        {"loads only", {{1, 2}}, {}, {}, 0, 2},
        {"shells-only velocity is no velocity case", {}, {}, {}, 2, 3},
        {"two load cases sharing a node", {{1, 2}, {3, 2}}, {}, {{5}}, 0, 4},
        {"two constraint cases sharing a node", {{1}}, {}, {{5, 6}, {7, 6}}, 0, 5},
        {"load overlap decided before constraint overlap", {{1}, {1}}, {}, {{5}, {5}}, 0, 4},
        {"a node listed twice inside the only load case", {{4, 4}}, {}, {{5}}, 0, 0},
        {"a switched-off case shares a node", {{1, 2}}, {2, 9}, {{5}}, 0, 0},
        {"velocity only", {}, {}, {}, 1, 0},
    };
    for (const Row& row : rows) {
        clear();
        std::filesystem::remove(forc());
        {
            Quiet q(obj("wf"));
            set("wf.errorNo", 0);
            set("wf.end", 0);
        }
        ASSERT_EQ(KZvacs_set_force_ncase(obj("force"), static_cast<int>(row.loads.size()) + 1), 1);
        for (size_t i = 0; i < row.loads.size(); ++i) fill_force(obj("force"), static_cast<int>(i), 0, row.loads[i], 1, s);
        fill_force(obj("force"), static_cast<int>(row.loads.size()), 0, row.off_load, 0, s);
        for (size_t j = 0; j < row.limits.size(); ++j) fill_limit(obj("limit"), static_cast<int>(j), row.limits[j], 1, s);
        if (row.velocities) fill_veloc(obj("veloc"), 2, row.velocities == 1 ? 2 : 0, 3, 1, s);
        EXPECT_EQ(trigger(), 1) << row.what;
        EXPECT_EQ(geti("wf.errorNo"), row.errorNo) << row.what;
        EXPECT_EQ(geti("wf.end"), row.errorNo ? 0 : 1) << row.what;
        EXPECT_EQ(std::filesystem::exists(forc()), row.errorNo == 0) << row.what;
        EXPECT_TRUE(reports().empty()) << row.what << "\n" << messages();
    }
}

// Pressure loads and initial velocities switch the settings to the second-generation solver; the file written
// reads back into equal groups.
TEST_F(WriteForc, SolverSwitch) {
    struct Row {
        const char* what;
        int load_type;
        bool velocity;
        int solver_type, solver_fix, solver2_2;
    };
    const Row rows[] = {
        {"no pressure, no velocity", 0, false, 0, 0x100, 0},
        {"a pressure load", 3, false, 1, 0x101, 0},
        {"an initial velocity", 0, true, 1, 0x10101, 1},
    };
    for (const Row& row : rows) {
        clear();
        fill_force(obj("force"), 0, row.load_type, {1, 2, 3}, 1, s);
        fill_limit(obj("limit"), 4, {7, 8}, 1, s);
        if (row.velocity) fill_veloc(obj("veloc"), 1, 2, 1, 1, s);
        const PRJform_set before = settings();
        EXPECT_EQ(trigger(), 1) << row.what;
        EXPECT_EQ(geti("wf.end"), 1);
        const PRJform_set after = settings();
        EXPECT_EQ(after.solver_type, row.solver_type) << row.what;
        EXPECT_EQ(after.solver_fix, row.solver_fix) << row.what;
        EXPECT_EQ(after.solver2[2], row.solver2_2) << row.what;
        EXPECT_EQ(after.solver2[0], 7) << row.what;
        PRJform_set expect = before;  // nothing else changed
        expect.solver_type = after.solver_type, expect.solver_fix = after.solver_fix;
        expect.solver2[2] = after.solver2[2];
        EXPECT_EQ(std::memcmp(&expect, &after, sizeof after), 0) << row.what;
        int outs[3];
        ASSERT_EQ(KZfiles_read_forc(forc().c_str(), obj("force2"), obj("limit2"), obj("veloc2"), &outs[0], &outs[1],
                                    &outs[2]),
                  1);
        EXPECT_EQ(kz_test::filed_force(obj("force"), 0), kz_test::filed_force(obj("force2"), 0)) << row.what;
        EXPECT_EQ(kz_test::filed_limit(obj("limit"), 4), kz_test::filed_limit(obj("limit2"), 4)) << row.what;
        EXPECT_EQ(kz_test::filed_veloc(obj("veloc"), 1), kz_test::filed_veloc(obj("veloc2"), 1)) << row.what;
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

// A failure on the way leaves both the settings and the load file as they were.
TEST_F(WriteForc, FailuresChangeNeitherFile) {
    fill_force(obj("force"), 0, 3, {1, 2}, 1, s);
    fill_limit(obj("limit"), 0, {7}, 1, s);
    const Bytes set_before = read_bytes(dir.file("vx_tmp.set"));

    // the load file cannot take the place of a folder of the same name
    std::filesystem::create_directory(forc());
    EXPECT_EQ(trigger(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{module_error("write_forc", "KZfiles_write_forc"),
                                                   module_error("write_forc", "KZfunc_write_forc")}));
    EXPECT_EQ(read_bytes(dir.file("vx_tmp.set")), set_before);
    EXPECT_EQ(geti("wf.end"), 0);
    std::filesystem::remove(forc());

    // no settings file to switch
    clear_records();
    std::filesystem::remove(dir.file("vx_tmp.set"));
    EXPECT_EQ(trigger(), 0);
    EXPECT_EQ(reports(),
              (std::vector<std::string>{module_error("write_forc", file_fault("KZforms_read_set", "settings", "設定",
                                                                              dir.file("vx_tmp.set"), true)),
                                        module_error("write_forc", "KZfunc_write_forc")}));
    EXPECT_FALSE(std::filesystem::exists(forc()));
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

// Only a change of "go_write" to a non-zero value runs the module; a failed check after a write leaves "end".
TEST_F(WriteForc, Trigger) {
    fill_force(obj("force"), 0, 0, {1, 2}, 1, s);
    fill_limit(obj("limit"), 0, {7}, 1, s);
    ASSERT_EQ(trigger(), 1);
    EXPECT_EQ(geti("wf.end"), 1);
    std::filesystem::remove(forc());
    set("file", dir.file("other.sys"));  // an event of another input, "go_write" unchanged and still set
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    set("wf.go_write", 0);
    run();
    EXPECT_FALSE(std::filesystem::exists(forc()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.forc")));
    fill_limit(obj("limit"), 0, {}, 1, s);
    EXPECT_EQ(trigger(), 1);
    EXPECT_EQ(geti("wf.errorNo"), 2);
    EXPECT_EQ(geti("wf.end"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
