// The main form: package summary and check list in both languages, the directory choice, the
// update run with its result dialog, hostile packages, and the exclusion through "VX_BATCH".
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "forms/forms.h"
#include "mutex/mutex.h"
#include "result.h"
#include "updatepanel.h"
#include "updater_fixture.h"

int jobrunner_main(int argc, char** argv);

using namespace kz::forms;
using upd_test::Folders;
using upd_test::read_file;
using Lines = std::vector<std::string>;

namespace {

const std::string kBlocks = "VX_DIR 2\nbin\nplugins\nVX_NEW 1\nplugins/a.dll\nVX_UPD 1\nbin\\studio.exe\n";

// A package with its list and files, an installation that passes every check, and the main
// form with its result dialog on a scripted front end.
struct UpdaterFixture {
    Folders f;
    ScriptedFrontEnd front;
    std::unique_ptr<updater::TMainForm> form;
    updater::TResultForm result{front};
    Lines dialog;  // what the result dialog showed

    explicit UpdaterFixture(const std::string& list = upd_test::alder_list(kBlocks)) {
        f.list(list);
        f.pkg_file("plugins/a.dll", "new a");
        f.pkg_file("bin/studio.exe", "new studio");
        f.installation();
        f.inst_file("bin/studio.exe", "old studio");
        f.inst_file("bin/other.dll", "other");
        open();
    }
    void open() {
        form = std::make_unique<updater::TMainForm>(front, f.pkg + "updater");
        form->resultForm = &result;
        form->show();
    }
    // Chooses a folder in the browser.
    void choose(const std::string& dir) {
        front.choose_file(dir);
        form->InBtn.click();
    }
    // Runs the update; the dialog's lines are kept and its close button pressed.
    void execute() {
        front.modal([this](Form&) {
            dialog = result.ResultList.lines;
            result.BitBtn1.click();
        });
        form->ExecuteBtn.click();
    }
};

// This machine's system and processor, as uname names them: the 64-bit type is the system the updater runs on.
const utsname kHere = [] {
    utsname u{};
    uname(&u);
    return u;
}();
const std::string kSystem = std::string(kHere.sysname) + " " + kHere.machine;
const std::string kOther = std::string(kHere.sysname) + " 32-bit";

const Lines kSummaryEn = {"*****  VOXARA  *****",
                          "Updatable OS : " + kSystem,
                          "Updatable Version : 13.0",
                          "Updatable Edition : Alder edition",
                          "Revision after update  : -> (rev.005)",
                          "Number of updated directories : 2",
                          "Number of updated files : New         - 1",
                          "                        : Replacement - 1"};
const Lines kSummaryJp = {"*****  VOXARA  *****",
                          "更新可能ＯＳ : " + kSystem,
                          "更新可能バージョン : 13.0",
                          "更新可能エディション : Alder edition",
                          "更新後リビジョン : -> (rev.005)",
                          "更新ディレクトリ数 : 2",
                          "更新ファイル数 : 新規 - 1",
                          "　　　　　　　 : 入替 - 1"};

}  // namespace

TEST(UpdatePanel, SummaryAndDefaultDirectoryInBothLanguages) {
    UpdaterFixture p;
    auto& m = *p.form;
    EXPECT_EQ(m.UpdateList.lines, kSummaryEn);
    EXPECT_EQ(m.caption, "Revision Up Program");
    EXPECT_EQ(m.UpdateLab.caption, "Update Details");
    EXPECT_EQ(m.CheckLab.caption, "Set Directory of VOXARA");
    EXPECT_EQ(m.ExecuteBtn.caption, "Execute");
    EXPECT_EQ(m.CloseBtn.caption, "Close");
    EXPECT_EQ(m.IndirName.caption, "Set Directory :");
    EXPECT_EQ(m.DefLab.caption, "( Default - /opt/voxara_al130 )");
    EXPECT_EQ(m.exeDir, p.f.pkg);
    EXPECT_TRUE(m.InBtn.enabled);
    EXPECT_FALSE(m.ExecuteBtn.enabled);
    EXPECT_TRUE(m.CheckList.lines.empty());

    ASSERT_TRUE(m.LangJapanese.choose());
    EXPECT_FALSE(m.LangEnglish.checked);
    EXPECT_EQ(m.UpdateList.lines, kSummaryJp);
    EXPECT_EQ(m.caption, "VOXARA 更新プログラム");
    EXPECT_EQ(m.ExecuteBtn.caption, "更新実行");
    EXPECT_EQ(m.DefLab.caption, "( デフォルト - /opt/voxara_al130 )");
    EXPECT_EQ(m.IndirName.caption, "指定ディレクトリ : ");
    EXPECT_EQ(m.LangJapanese.caption, "日本語");

    // the other editions' folders, and an unknown edition in both languages
    const std::pair<int, std::string> folders[] = {
        {2, "( Default - /opt/voxara_bi130 )"}, {4, "( Default - /opt/voxara_hbr130 )"}, {9, "( Default - 不明 )"}};
    for (const auto& [edition, label] : folders) {
        m.updEdition = edition;
        m.LangEnglish.choose();
        EXPECT_EQ(m.DefLab.caption, label);
    }
    m.LangJapanese.choose();
    EXPECT_EQ(m.DefLab.caption, "( デフォルト - 不明 )");
    EXPECT_EQ(m.UpdateList.lines[3], "更新可能エディション : 不明");
}

TEST(UpdatePanel, BrokenOrHostileListShowsTwoRowsWithTheReasonAndNoInstallationCanBeChosen) {
    const struct {
        std::string list;
        const char* en;
        const char* ja;
    } cases[] = {
        {"VX_OSTYPE 2\nVX_DIR 0\nVX_END\n", "The list names no directory or file to update",
         "更新するディレクトリもファイルもありません"},
        {upd_test::alder_list("VX_NEW 1\n../outside/sentinel.dll\n"),
         "An entry points outside the installation : line 7: ../outside/sentinel.dll",
         "インストールの外を指す項目です : line 7: ../outside/sentinel.dll"},
        {upd_test::alder_list("VX_UPD 1\n/etc/passwd\n"),
         "An entry points outside the installation : line 7: /etc/passwd", nullptr},
        {upd_test::alder_list("VX_DIR 1\nC:\\x\n"), "An entry points outside the installation : line 7: C:\\x", nullptr},
        {upd_test::alder_list("VX_NEW 3\na.dll\n"), "The list ends before all entries of : line 6: VX_NEW 3", nullptr},
        {upd_test::alder_list("VX_DIR 101\n"), "A count is outside 0 to 100 : line 6: VX_DIR 101",
         "項目数が 0 から 100 の範囲外です : line 6: VX_DIR 101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        UpdaterFixture p(c.list);
        auto& m = *p.form;
        EXPECT_EQ(m.UpdateList.lines,
                  (Lines{"Revision up program may be broken.", "Please check revision up program.", c.en}));
        EXPECT_FALSE(m.InBtn.enabled);
        p.front.choose_file(p.f.inst);
        EXPECT_FALSE(m.InBtn.click());
        m.LangJapanese.choose();
        ASSERT_EQ(m.UpdateList.lines.size(), 3u);
        EXPECT_EQ(Lines(m.UpdateList.lines.begin(), m.UpdateList.lines.begin() + 2),
                  (Lines{"更新プログラムが壊れている可能性があります", "更新プログラムを確かめてください"}));
        if (c.ja) {
            EXPECT_EQ(m.UpdateList.lines[2], c.ja);
        }
        EXPECT_FALSE(m.InBtn.enabled);
        EXPECT_FALSE(m.targetLoaded);
        EXPECT_TRUE(p.f.sentinel_untouched());
    }
    UpdaterFixture missing;
    upd_test::fs::remove(missing.f.list_path());
    missing.open();
    EXPECT_EQ(missing.form->UpdateList.lines,
              (Lines{"Revision up program may be broken.", "Please check revision up program.",
                     "The update list cannot be opened : " + missing.f.list_path()}));
    EXPECT_TRUE(missing.front.boxes.empty());
}

TEST(UpdatePanel, CheckListInBothLanguagesEnablesExecuteOnlyWhenAllPass) {
    UpdaterFixture p;
    auto& m = *p.form;
    p.choose(p.f.inst);
    ASSERT_EQ(p.front.folder_dialogs.size(), 1u);
    EXPECT_EQ(p.front.folder_dialogs[0].caption, "Specify the directory of the installed VOXARA.");
    EXPECT_EQ(p.front.folder_dialogs[0].root, "/opt/voxara_al130");
    EXPECT_EQ(p.front.folder_dialogs[0].directory, "/opt/voxara_al130");
    EXPECT_TRUE(m.targetLoaded);
    EXPECT_EQ(m.targetDir, p.f.inst);
    EXPECT_EQ(m.versionPath, p.f.inst + "version");
    EXPECT_EQ(m.IndirName.caption, "Set Directory :" + p.f.inst);
    const Lines pass_en = {"*****  Information  *****",
                           "OS TYPE : " + kSystem + " -> OK",
                           "VERSION : 13.0 -> OK",
                           "EDITION : Alder Edition -> OK",
                           "CURRENT REVISION : (rev.004) -> OK",
                           "UPDATE FILE GROUP : -> OK",
                           "",
                           "   :",
                           "",
                           "Update is available. Click \"Execute\"."};
    EXPECT_EQ(m.CheckList.lines, pass_en);
    EXPECT_TRUE(m.ExecuteBtn.enabled);

    // the language switch keeps the installation and repeats the checks
    m.LangJapanese.choose();
    const Lines pass_jp = {"*****  ディスク内情報  *****",
                           "ＯＳタイプ : " + kSystem + " ⇒ ＯＫ",
                           "バージョン : 13.0 ⇒ ＯＫ",
                           "エディション : Alder edition ⇒ ＯＫ",
                           "現在リビジョン : (rev.004) ⇒ ＯＫ",
                           "更新ファイル群 :  ⇒ ＯＫ",
                           "",
                           "　↓",
                           "",
                           "更新可能です。「更新実行」を押してください。"};
    EXPECT_EQ(m.CheckList.lines, pass_jp);
    EXPECT_TRUE(m.ExecuteBtn.enabled);
    EXPECT_EQ(m.IndirName.caption, "指定ディレクトリ : " + p.f.inst);
    upd_test::fs::remove(p.f.inst + "bin/studio.exe");  // the file test is repeated at each refresh
    m.LangEnglish.choose();
    EXPECT_EQ(m.CheckList.lines[5], "UPDATE FILE GROUP : -> incompatible");
    EXPECT_FALSE(m.ExecuteBtn.enabled);

    // a second installation of the same revision, another version, a 32-bit probe, another edition
    Folders other;
    other.installation("birch", "12.9", "(rev.005)");
    other.inst_file("bin/pc11/studio.exe", "probe");
    p.choose(other.inst.substr(0, other.inst.size() - 1));  // the browser gives no trailing separator
    EXPECT_EQ(m.targetDir, other.inst);
    const Lines fail_en = {"*****  Information  *****",
                           "OS TYPE : " + kOther + " -> incompatible",
                           "VERSION : 12.9 -> incompatible",
                           "EDITION : Birch Edition -> incompatible",
                           "CURRENT REVISION : (rev.005) -> OK (Same revision)",
                           "UPDATE FILE GROUP : -> incompatible",
                           "",
                           "   :",
                           "",
                           "Cannot update. No update required or environment is not suitable."};
    EXPECT_EQ(m.CheckList.lines, fail_en);
    EXPECT_FALSE(m.ExecuteBtn.enabled);
    EXPECT_FALSE(m.ExecuteBtn.click());
    m.LangJapanese.choose();
    EXPECT_EQ(m.CheckList.lines[1], "ＯＳタイプ : " + kOther + " ⇒ 不適合");
    EXPECT_EQ(m.CheckList.lines[4], "現在リビジョン : (rev.005) ⇒ ＯＫ (同rev)");
    EXPECT_EQ(m.CheckList.lines[9], "更新不可能です。更新不要か環境が合っていません。");
}

TEST(UpdatePanel, RefusedChoicesChangeNothing) {
    UpdaterFixture p;
    auto& m = *p.form;
    p.choose(p.f.inst);
    ASSERT_TRUE(m.ExecuteBtn.enabled);
    const Lines before = m.CheckList.lines;

    Folders plain;  // no version file
    Folders with_updater;
    with_updater.installation();
    with_updater.inst_file("updater.exe", "x");
    p.front.cancel_dialog();
    m.InBtn.click();
    p.choose(p.f.pkg);  // the package folder itself
    p.choose(with_updater.inst);
    p.choose(plain.inst);
    m.LangJapanese.choose();
    p.choose(plain.inst);
    // each refusal says why under its words
    const std::string holds = "This folder holds the update program (it is an update package's folder, not an "
                              "installation) : ";
    EXPECT_EQ(p.front.texts(),
              (Lines{"Specify the directory of the installed VOXARA.\n" + holds + p.f.pkg,
                     "Specify the directory of the installed VOXARA.\n" + holds + with_updater.inst,
                     "This is not the directory for the VOXARA. Please reassign it.\nThe installation's version file "
                     "cannot be opened : " + plain.inst + "version",
                     "VOXARAのディレクトリではありません。再指定してください\nインストールのバージョンファイルを開けません : " +
                         plain.inst + "version"}));
    // each box titled in the language chosen when it was shown
    ASSERT_EQ(p.front.boxes.size(), 4u);
    EXPECT_EQ(p.front.boxes[2].caption, "Revision Up Program");
    EXPECT_EQ(p.front.boxes[3].caption, "VOXARA 更新プログラム");
    EXPECT_EQ(m.targetDir, p.f.inst);
    EXPECT_TRUE(m.ExecuteBtn.enabled);
    m.LangEnglish.choose();
    EXPECT_EQ(m.CheckList.lines, before);
}

TEST(UpdatePanel, CompleteRunShowsEveryLineInOrderAndStaysOpen) {
    UpdaterFixture p;
    auto& m = *p.form;
    p.choose(p.f.inst);
    ASSERT_TRUE(m.ExecuteBtn.enabled);
    p.execute();
    EXPECT_EQ(p.dialog, (Lines{"###  Update Result  ###",
                               "Number of update directory : 2",
                               "  Skipped directory creation. ( bin )",
                               "  Successfully created directory. ( plugins )",
                               "New file - Number of files : 1",
                               "  Successfully copied. ( a.dll )",
                               "Replacement file - Number of files : 1",
                               "  Successfully copied. ( studio.exe )",
                               "  Version file written. ( version : version13.0 (rev.005) )",
                               "",
                               "Update successful."}));
    updater::VersionInfo v;  // the installation is at the package's revision now
    ASSERT_EQ(updater::read_version_file(p.f.inst + "version", &v), 1);
    EXPECT_EQ(v.revision, 5);
    EXPECT_EQ(p.result.caption, "Update Result List");
    EXPECT_EQ(p.result.BitBtn1.caption, "Close");
    // the dialog closed, the program goes on: its check list shows the installation at the new revision, and the
    // package is not applied a second time; the close button ends it
    EXPECT_FALSE(m.closed());
    EXPECT_EQ(m.instRevision, 5);
    ASSERT_GE(m.CheckList.lines.size(), 5u);
    EXPECT_EQ(m.CheckList.lines[4], "CURRENT REVISION : (rev.005) -> OK (Same revision)");
    EXPECT_EQ(m.CheckList.lines.back(),
              "This update package has been applied. Start the updater again to apply it once more.");
    EXPECT_FALSE(m.ExecuteBtn.enabled);
    m.LangJapanese.choose();
    EXPECT_EQ(m.CheckList.lines.back(),
              "この更新パッケージは適用済みです。もう一度適用するには更新プログラムを起動し直してください。");
    m.LangEnglish.choose();
    EXPECT_FALSE(m.ExecuteBtn.enabled);
    m.CloseBtn.click();
    EXPECT_TRUE(m.closed());
    EXPECT_EQ(m.failCount, 0);
    EXPECT_EQ(read_file(p.f.inst + "plugins/a.dll"), "new a");
    EXPECT_EQ(read_file(p.f.inst + "bin/studio.exe"), "new studio");
    EXPECT_EQ(read_file(p.f.inst + "bin/other.dll"), "other");
}

TEST(UpdatePanel, FailedRunKeepsTheOldFilesAndSaysSoInJapanese) {
    // a new file missing in the package passes the check and fails in the run
    UpdaterFixture p(upd_test::alder_list("VX_DIR 2\nx/y\nx\nVX_NEW 1\nmissing.dll\nVX_UPD 1\nbin\\studio.exe\n"));
    auto& m = *p.form;
    m.LangJapanese.choose();
    p.choose(p.f.inst);
    ASSERT_TRUE(m.ExecuteBtn.enabled);
    p.execute();
    EXPECT_EQ(p.dialog, (Lines{"###  更新結果  ###",
                               "ディレクトリ更新数 : 2",
                               "  ディレクトリ作成に失敗しました ( x/y )",
                               "  ディレクトリ作成に成功しました ( x )",
                               "新規ファイル　ファイル数 : 1",
                               "  コピーに失敗しました ( missing.dll )",
                               "入替ファイル　ファイル数 : 1",
                               "  コピーに成功しました ( studio.exe )",
                               "",
                               "更新に失敗したファイルがあります"}));
    EXPECT_EQ(p.result.caption, "更新結果リスト");
    EXPECT_EQ(m.failCount, 2);
    EXPECT_EQ(read_file(p.f.inst + "bin/studio.exe"), "old studio");
    EXPECT_FALSE(m.closed());
}

TEST(UpdatePanel, LinkInsideTheInstallationCannotRedirectACopy) {
    UpdaterFixture p(upd_test::alder_list("VX_DIR 1\nlib\nVX_NEW 1\nlib/sentinel.dll\nVX_UPD 1\nbin/studio.exe\n"));
    p.f.pkg_file("lib/sentinel.dll", "evil");
    ASSERT_EQ(symlink(p.f.outside.c_str(), (p.f.inst + "lib").c_str()), 0);
    p.choose(p.f.inst);
    ASSERT_TRUE(p.form->ExecuteBtn.enabled);
    p.execute();
    EXPECT_EQ(p.dialog.at(2), "  Failed to create directory. ( lib )");
    EXPECT_EQ(p.dialog.at(4), "  Failed to copy. ( sentinel.dll )");
    EXPECT_EQ(p.dialog.back(), "Update failed.");
    EXPECT_TRUE(p.f.sentinel_untouched());
    EXPECT_EQ(read_file(p.f.inst + "bin/studio.exe"), "old studio");
}

TEST(UpdatePanel, VxBatchKeepsOneUpdaterOrBatchRunnerAtATime) {
    kz_test::TempDir rt;
    setenv("XDG_RUNTIME_DIR", rt.path().c_str(), 1);
    Folders f;
    f.list(upd_test::alder_list(kBlocks));
    const std::string exe = f.pkg + "updater";
    {
        kz::pf::NamedMutex held;  // a running batch runner, or a first updater
        ASSERT_TRUE(held.try_acquire("VX_BATCH"));
        ScriptedFrontEnd front;
        EventLoop loop;
        testing::internal::CaptureStderr();
        EXPECT_EQ(updater::WinMain(front, loop, exe), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(front.boxes.empty());
        EXPECT_EQ(said.rfind("updater: ", 0), 0u) << said;  // why, on standard error
        // with a display the reason is shown in a box as well
        struct Shown : kz::forms::WindowSystem {
            ScriptedFrontEnd f;
            kz::forms::FrontEnd& front() override { return f; }
            void run(kz::forms::Form&, EventLoop&) override {}
        } shown;
        testing::internal::CaptureStderr();
        EXPECT_EQ(updater::WinMain(shown.f, loop, exe, &shown), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
        ASSERT_EQ(shown.f.boxes.size(), 1u);
        EXPECT_EQ("updater: " + shown.f.boxes[0].text + "\n", said);
    }
    // while an updater runs, neither a second one nor the batch runner starts
    ScriptedFrontEnd front;
    EventLoop loop;
    int second = -1, batch = -1;
    bool free_inside = true;
    loop.post([&] {
        ScriptedFrontEnd other;
        EventLoop other_loop;
        second = updater::WinMain(other, other_loop, exe);
        char arg0[] = "jobrunner";
        char* argv[] = {arg0, nullptr};
        batch = jobrunner_main(1, argv);
        kz::pf::NamedMutex probe;
        free_inside = probe.try_acquire("VX_BATCH");
    });
    EXPECT_EQ(updater::WinMain(front, loop, exe), 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(batch, 1);
    EXPECT_FALSE(free_inside);
    kz::pf::NamedMutex after;
    EXPECT_TRUE(after.try_acquire("VX_BATCH"));  // released at the end
    unsetenv("XDG_RUNTIME_DIR");
}
