// write_cond on a small network: groups linked in, the trigger set, the file, the outputs and the reports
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


// The module reads the time group and the file name through links, so a test drives it by
// refilling "times" or setting "file". The second group, times2, is not linked to the module and
// receives what is read back from the file.
class WriteCond : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KtimesForm times; KtimesForm times2; string file = \"\";");
        set("file", dir.file("vx_tmp.sys"));
        add("write_cond", "wc", "times_in => <-.times; filename => <-.file;");
    }
    // The module is given the .sys name and writes beside it with the extension .cond.
    std::string cond() { return dir.file("vx_tmp.cond"); }
    kz_test::TempDir dir;
    // Carried on from one fill_times call to the next, so that two fills with equal arguments give
    // different contents.
    Seq s;
};

// Reading the file back into times2 checks the contents, and comparing the raw bytes of two writes
// checks that the second one took place.
TEST_F(WriteCond, WritesWheneverItRunsWithGoWrite) {
    fill_times(obj("times"), 2.0, 4, {4, 4}, s);
    EXPECT_FALSE(std::filesystem::exists(cond()));  // go_write 0: nothing
    set("wc.go_write", 1);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(geti("wc.end"), 1);
    ASSERT_EQ(KZfiles_read_cond(cond().c_str(), obj("times2")), 1);
    EXPECT_EQ(kz_test::filed_times(obj("times")), kz_test::filed_times(obj("times2")));
    // a change of the time group alone, with go_write still 1, writes the file again
    const Bytes first = read_bytes(cond());
    // The arguments are those of the first fill. The new values come from s, and without them the
    // bytes could not differ below.
    fill_times(obj("times"), 2.0, 4, {4, 4}, s);
    run();
    EXPECT_NE(read_bytes(cond()), first);
    ASSERT_EQ(KZfiles_read_cond(cond().c_str(), obj("times2")), 1);
    EXPECT_EQ(kz_test::filed_times(obj("times")), kz_test::filed_times(obj("times2")));
    EXPECT_TRUE(reports().empty()) << messages();
}

// Each row breaks one input and leaves the other usable, so the last report tells which check
// stopped the write.
TEST_F(WriteCond, Failures) {
    struct Row {
        const char* what;
        int kukan;
        const char* file;
        const char* report;
    };
    const Row rows[] = {
        {"a single interval entry", 1, "vx_tmp.sys", "KZfiles_write_cond"},
        {"no file name", 3, "", "KZfutil_get_filname(COND)"},
    };
    // Counted up so that go_write is nonzero and also changes in every row: 1, then 2.
    int go = 0;
    for (const Row& row : rows) {
        clear_records();
        {
            // "end" is put back to 0 first, so the 0 expected after the run is not spoilt by an
            // earlier value.
            Quiet q(obj("wc"));
            set("wc.end", 0);
        }
        set("file", row.file[0] ? dir.file(row.file) : std::string());
        fill_times(obj("times"), 0.0, row.kukan, {row.kukan}, s);
        set("wc.go_write", ++go);
        auto ran = run();
        ASSERT_FALSE(ran.empty());
        EXPECT_EQ(ran.back().result, 0) << row.what;
        EXPECT_EQ(reports().back(), module_error("write_cond", row.report)) << row.what;
        EXPECT_EQ(geti("wc.end"), 0) << row.what;
        EXPECT_FALSE(std::filesystem::exists(cond())) << row.what;
    }
}

// A disk that refuses the file: the file and the system's reason, then the failed call; the old file stays.
TEST_F(WriteCond, AFullDiskNamesTheFileAndTheReason) {
    kz_test::SmallDisk disk(dir.file("disk"), 256);
    if (!disk.ok()) GTEST_SKIP() << "no right to mount a small disk here";
    // Hides the fixture's cond() in this test, since the file lies on the small disk and not in
    // dir.
    const std::string cond = disk.path() + "/vx_tmp.cond";
    set("file", disk.path() + "/vx_tmp.sys");
    fill_times(obj("times"), 2.0, 4, {4, 4}, s);
    set("wc.go_write", 1);
    run();
    const Bytes before = read_bytes(cond);
    // The first write must have succeeded, otherwise "the old file stays" would compare nothing
    // with nothing.
    ASSERT_FALSE(before.empty()) << messages();
    disk.fill();
    const struct {
        const char* lang;
        std::string reason;
    } langs[] = {{"C", "cannot write " + cond + ": No space left on device"},
                 {"japanese", "書き込めません : " + cond + ": ディスクの空き容量がありません"}};
    for (const auto& l : langs) {
        SCOPED_TRACE(l.lang);
        setenv("XP_LANG", l.lang, 1);
        clear_records();
        // go_write is still 1, so new times are enough to start another write, this time on the
        // full disk.
        fill_times(obj("times"), 2.0, 4, {4, 4}, s);
        auto ran = run();
        ASSERT_FALSE(ran.empty());
        EXPECT_EQ(ran.back().result, 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{module_error("write_cond", l.reason),
                                                       module_error("write_cond", "KZfiles_write_cond")}));
        // Byte for byte the file from before the disk was filled: the failed write neither
        // shortened nor removed it.
        EXPECT_EQ(read_bytes(cond), before);
    }
    // The environment belongs to the whole process, so a language left set would reach later tests
    // too.
    unsetenv("XP_LANG");
}

}  // namespace
