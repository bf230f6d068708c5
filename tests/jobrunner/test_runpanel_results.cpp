// What the batch runner delivers into a project after an analysis: only whole results, moved
// across file systems as one set, and a failure that names the file when they cannot arrive.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "futil/KZbinio.h"
#include "jobrunner_fixture.h"

using namespace jr_test;

namespace {

const char* kDeck = "require EXEC.BINP\nwrite EXEC.INP TITLE VXv2.0\\n\n";

// A tmpfs of the given size mounted on a folder for the life of the object (root only).
struct SmallFs {
    std::string dir;
    bool mounted = false;
    SmallFs(const std::string& folder, const char* size) : dir(folder) {
        fs::create_directories(dir);
        mounted = geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallFs() {
        if (mounted) umount2(dir.c_str(), MNT_DETACH);
    }
};

dev_t device_of(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

// A result file that ends short, or holds fewer steps than the other, is a failed run naming it;
// nothing of it reaches the project and the batch goes on with the next item.
TEST(RunpanelResults, ShortResultFilesFailTheRun) {
    Install in;
    in.fake("deckgen.exe", kDeck);
    const Results whole = write_results(in);
    const Results one = write_results(in, "one", 1);
    const std::string bstr = kz_test::read_text(whole.bstr), bdsp = kz_test::read_text(whole.bdsp);
    write_text(in.root + "/cut.Bstr", bstr.substr(0, bstr.size() - 10));
    write_text(in.root + "/cut.Bdsp", bdsp.substr(0, bdsp.size() / 2));
    write_text(in.root + "/empty.Bdsp", bdsp.substr(0, 28));  // the header, no step
    const std::string four = kz_test::read_text(write_results(in, "four", 4).bdsp);
    write_text(in.root + "/cut4.Bdsp", four.substr(0, four.size() - 10));  // 3 whole steps and a cut one
    const std::string four_bstr = kz_test::read_text(in.root + "/four.Bstr");
    write_text(in.root + "/cut4.Bstr", four_bstr.substr(0, four_bstr.size() - 10));
    struct Case {
        std::string bdsp, bstr, named;
    };
    const Case cases[] = {
        {whole.bdsp, in.root + "/cut.Bstr", "EXEC.Bstr"},  // the last step cut
        {in.root + "/cut.Bdsp", whole.bstr, "EXEC.Bdsp"},
        {whole.bdsp, one.bstr, "EXEC.Bstr"},  // whole steps, but fewer than the other file's
        {one.bdsp, whole.bstr, "EXEC.Bdsp"},
        {in.root + "/empty.Bdsp", whole.bstr, "EXEC.Bdsp"},
        {in.root + "/cut4.Bdsp", whole.bstr, "EXEC.Bdsp"},  // as many whole steps as the other file
        {whole.bdsp, in.root + "/cut4.Bstr", "EXEC.Bstr"},
    };
    Runner r(in);
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "p" + std::to_string(n++);
        in.fake("fea_core2.exe", "write EXEC.LOG log\ncopy " + c.bdsp + " EXEC.Bdsp\ncopy " + c.bstr +
                                     " EXEC.Bstr\nprint ##$$ExSv end 0 1\n");
        r.add(make_project(in, name, {Kind::Analysis}));
        r.form->LogStr.lines.clear();
        r.form->ExecuteBtnClick();
        ASSERT_TRUE(r.run_batch());
        EXPECT_TRUE(contains(r.log(), ") Analysis failed. (Result file is incomplete : " + in.work + c.named + ")\n"))
            << c.bdsp << " " << c.bstr << "\n" << r.log();
        EXPECT_FALSE(contains(r.log(), "successful")) << r.log();
        EXPECT_FALSE(fs::exists(in.project_path(name) + ".Bdsp")) << name;
        EXPECT_FALSE(fs::exists(in.project_path(name) + ".Bstr")) << name;
        // the log kept with the project, the outcome after it
        const std::string copy = kz_test::read_text(in.project_path(name) + ".log");
        EXPECT_EQ(copy.rfind("log\njobrunner: " + in.project_path(name) + ".sys: NO.1 (", 0), 0u) << copy;
        EXPECT_TRUE(contains(copy, "(Result file is incomplete : " + in.work + c.named + ")\n")) << copy;
        EXPECT_EQ(r.form->item_count, 0);
        EXPECT_EQ(r.front.sounds.back(), in.prog + "/wavfail.w");
    }
    EXPECT_EQ(r.form->failed_count, 7);
}

// A fake solver that cannot write its results says so and ends, as a real one does: the run then
// fails without any claim of results.
TEST(RunpanelResults, SolverThatCannotWriteReportsNoResults) {
    Install in;
    in.fake("deckgen.exe", kDeck);
    in.fake("fea_core2.exe", "write EXEC.LOG log\nwrite /dev/full results\nprint ##$$ExSv end 0 1\n");
    Runner r(in);
    r.add(make_project(in, "a", {Kind::Analysis}));
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    EXPECT_TRUE(contains(r.log(), ") Analysis failed.\n")) << r.log();
}

// Results moved onto a project that lies on another file system than the work folder arrive
// whole and leave the work folder; with too little room there, nothing of them arrives, the
// failure names the file and the reason, and the results wait in the work folder.
TEST(RunpanelResults, ResultsAcrossFileSystems) {
    Install in;
    SmallFs proj(in.root + "/proj", "160k");
    if (!proj.mounted) GTEST_SKIP() << "needs root to mount a small file system";
    ASSERT_NE(device_of(in.root + "/proj"), device_of(in.work.substr(0, in.work.size() - 1)));
    in.fake("deckgen.exe", kDeck);
    const Results small = write_results(in);
    const Results big = write_results(in, "big", 3, 4000);  // 192 kB of displacements alone
    Runner r(in);

    in.fake("fea_core2.exe", stores(small) + "print ##$$ExSv end 0 1\n");
    r.add(make_project(in, "a", {Kind::Analysis}));
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    EXPECT_TRUE(contains(r.log(), ") Analysis successful.\n")) << r.log();
    EXPECT_EQ(kz_test::read_text(in.project_path("a") + ".Bdsp"), kz_test::read_text(small.bdsp));
    EXPECT_EQ(kz_test::read_text(in.project_path("a") + ".Bstr"), kz_test::read_text(small.bstr));
    EXPECT_FALSE(fs::exists(in.work + "vx_tmp.Bdsp"));
    EXPECT_FALSE(fs::exists(in.work + "vx_tmp.Bstr"));

    in.fake("fea_core2.exe", stores(big) + "print ##$$ExSv end 0 1\n");
    r.add(make_project(in, "b", {Kind::Analysis}));
    r.form->LogStr.lines.clear();
    r.form->ExecuteBtnClick();
    ASSERT_TRUE(r.run_batch());
    EXPECT_TRUE(contains(r.log(), ") Analysis failed. (Failed to process after completion of analysis. " +
                                      in.project_path("b") + ".Bdsp: No space left on device)\n"))
        << r.log();
    EXPECT_FALSE(contains(r.log(), "successful")) << r.log();
    EXPECT_EQ(r.front.texts().back(), "Failed to process after completion of analysis.");
    EXPECT_FALSE(fs::exists(in.project_path("b") + ".Bdsp"));
    EXPECT_FALSE(fs::exists(in.project_path("b") + ".Bstr"));
    EXPECT_EQ(kz_test::read_text(in.work + "vx_tmp.Bdsp"), kz_test::read_text(big.bdsp));
    EXPECT_EQ(r.form->item_count, 1);  // the item stays first; the batch stopped
    for (const auto& e : fs::directory_iterator(in.root + "/proj"))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    PRJform_sys sys;
    ASSERT_EQ(KZforms_read_system((in.project_path("b") + ".sys").c_str(), &sys), 1);
    EXPECT_EQ(sys.flags[10], 0);
}

// A batch runner killed at any step of moving results leaves every target either as it was or
// whole, and never loses a file: what is not yet in place is still in the work folder.
TEST(RunpanelResults, KilledWhileMovingResults) {
    Install in;
    fs::create_directories(in.work);
    SmallFs other(in.root + "/other", "1m");
    std::vector<std::string> folders = {in.root + "/proj"};
    if (other.mounted) folders.push_back(other.dir);
    for (const std::string& folder : folders) {
        int completed = 0;
        for (long kill_at = 1; kill_at < 40 && !completed; ++kill_at) {
            // fresh files: a kill may leave a work file and its target as one file with two names
            for (const std::string& f : {in.work + "a.Bdsp", in.work + "a.Bstr", folder + "/p.Bdsp", folder + "/p.Bstr"})
                fs::remove(f);
            write_text(in.work + "a.Bdsp", "new displacements");
            write_text(in.work + "a.Bstr", "new stresses");
            write_text(folder + "/p.Bdsp", "old displacements");
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                kz::set_sync_writes(true);
                kz::io_watch(kill_at);
                const bool ok = TMainForm::move_into_project(
                    {{in.work + "a.Bdsp", folder + "/p.Bdsp"}, {in.work + "a.Bstr", folder + "/p.Bstr"}});
                _exit(ok ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ASSERT_TRUE(completed || WIFSIGNALED(status)) << kill_at;
            const std::string d = kz_test::read_text(folder + "/p.Bdsp");
            EXPECT_TRUE(d == "old displacements" || d == "new displacements") << kill_at;
            // each new file is in place or still in the work folder
            EXPECT_TRUE(d == "new displacements" || kz_test::read_text(in.work + "a.Bdsp") == "new displacements")
                << kill_at;
            const bool str_placed = fs::exists(folder + "/p.Bstr");
            EXPECT_TRUE(!str_placed || kz_test::read_text(folder + "/p.Bstr") == "new stresses") << kill_at;
            EXPECT_TRUE(str_placed || kz_test::read_text(in.work + "a.Bstr") == "new stresses") << kill_at;
            if (completed) {
                EXPECT_FALSE(fs::exists(in.work + "a.Bdsp"));
                EXPECT_TRUE(str_placed);
            }
        }
        EXPECT_TRUE(completed) << folder;
    }
}

// With synced writes (as the program runs) a moved file is synced before it takes its new name,
// and the folder after: two syncs more than without.
TEST(RunpanelResults, MovedResultsAreSynced) {
    kz_test::TempDir dir;
    auto points = [&](bool sync) {
        write_text(dir.file("a"), "results");
        kz::set_sync_writes(sync);
        kz::io_watch(0);
        EXPECT_TRUE(TMainForm::move_into_project({{dir.file("a"), dir.file("b")}}));
        const long n = kz::io_points();
        kz::io_unwatch();
        kz::set_sync_writes(false);
        return n;
    };
    EXPECT_EQ(points(true) - points(false), 2);
    EXPECT_EQ(kz_test::read_text(dir.file("b")), "results");
}
