// Program entry, main form set-up, the refresh, the language buttons and the package summary.
#include "updatepanel.h"

#include <filesystem>
#include <iostream>

#include "cmdline/cmdline.h"
#include "EnvNote.h"
#include "misc/KZmisc.h"
#include "mutex/mutex.h"
#include "result.h"
#include "sysinfo/sysinfo.h"
#include "updtexts.h"

namespace fs = std::filesystem;
using namespace kz::forms;

namespace updater {

namespace {

void title_label(Label& l) {
    l.color = 0x000000;
    l.font_color = 0xFFFFFF;
    l.bold = true;
}

}  // namespace

TMainForm::TMainForm(FrontEnd& front, const std::string& exe_path) : Form(front) {
    // design
    name = "MainForm";
    caption = "VOXARA 更新プログラム";
    width = 371;
    height = 580;
    place(SelectLangGrp, "SelectLangGrp", 200, 4, 163, 30);
    place(LangJapanese, "LangJapanese", 210, 12, 63, 17);
    place(LangEnglish, "LangEnglish", 289, 12, 64, 17);
    LangJapanese.caption = "日本語";
    LangEnglish.caption = "English";
    LangEnglish.checked = true;
    langs_ = {&LangJapanese, &LangEnglish};
    LangJapanese.siblings = LangEnglish.siblings = &langs_;
    place(UpdateLab, "UpdateLab", 8, 40, 353, 17);
    UpdateLab.caption = "更新プログラムの内容";
    title_label(UpdateLab);
    // the summary's eight rows and the check list's ten lines show whole in the Qt front end's line height
    place(UpdateList, "UpdateList", 8, 56, 353, 165);
    UpdateList.font_face = "monospace";  // the summary's and the check list's columns line up
    place(Bevel, "Bevel", 8, 236, 353, 9);
    place(CheckLab, "CheckLab", 8, 260, 353, 17);
    CheckLab.caption = "VOXARAのディレクトリを指定ください";
    title_label(CheckLab);
    place(IndirGrp, "IndirGrp", 8, 276, 353, 49);
    place(InBtn, "InBtn", 8, 8, 33, 33, &IndirGrp);
    place(IndirName, "IndirName", 56, 10, 289, 12, &IndirGrp);
    place(DefLab, "DefLab", 72, 26, 265, 12, &IndirGrp);
    place(CheckList, "CheckList", 8, 324, 353, 200);
    CheckList.font_face = "monospace";
    place(ExecuteBtn, "ExecuteBtn", 8, 535, 105, 33);
    ExecuteBtn.caption = "更新実行";
    ExecuteBtn.kind = ButtonKind::Ok;
    ExecuteBtn.enabled = false;
    place(CloseBtn, "CloseBtn", 255, 535, 107, 33);
    CloseBtn.caption = "閉じる";
    CloseBtn.kind = ButtonKind::Close;
    on_show = [this] { FormShow(); };
    LangJapanese.on_click = [this] { LangJapaneseClick(); };
    LangEnglish.on_click = [this] { LangEnglishClick(); };
    InBtn.on_click = [this] { InBtnClick(); };
    ExecuteBtn.on_click = [this] { ExecuteBtnClick(); };
    CloseBtn.on_click = [this] { close(); };
    strTable.setFrontEnd(&front);

    // the package folder and its update list
    std::string exe = absolute_path(exe_path);
    exeDir = fs::path(exe).parent_path().string();
    if (exeDir.empty() || exeDir.back() != '/') exeDir += '/';
    ownName = fs::path(exe).filename().string();
    updIniPath = absolute_path(exeDir + "vx_upd.ini");
    read_update_list(updIniPath, this);
}

void TMainForm::FormShow() {
    if (LangJapanese.checked)
        strTable.setJapanese();
    else
        strTable.setEnglish();
    Localize();
    ExecuteBtn.enabled = false;
    InBtn.enabled = false;
    IndirName.caption = text(key(kCheckTexts, 1));
    if (updEdition >= 1 && updEdition <= 4)
        defaultDir = text(key(kCheckTexts, 3)) + kEditionFolders[updEdition - 1];
    else
        defaultDir = "不明";
    DefLab.caption = text(key(kCheckTexts, 2)) + defaultDir + " )";
    UpdateList.lines.clear();
    CheckList.lines.clear();
    write_summary();
}

void TMainForm::Localize() {
    if (strTable.lang() == 1) {
        for (const auto& p : kSummaryTexts) strTable.setMap(p.jp, p.en);
        for (const auto& p : kCheckTexts) strTable.setMap(p.jp, p.en);
        for (const auto& p : kProblemTexts) strTable.setMap(p.jp, p.en);
        for (const auto& p : kChoiceTexts) strTable.setMap(p.jp, p.en);
        for (int i = 0; i < kMainFormRunPairs; ++i) strTable.setMap(kRunTexts[i].jp, kRunTexts[i].en);
        strTable.setMap(kVersionText.jp, kVersionText.en);
        caption = "Revision Up Program";
        UpdateLab.caption = "Update Details";
        CheckLab.caption = "Set Directory of VOXARA";
        ExecuteBtn.caption = "Execute";
        CloseBtn.caption = "Close";
    } else if (strTable.lang() == 0) {
        strTable.clearMap();
        caption = "VOXARA 更新プログラム";
        UpdateLab.caption = "更新プログラムの内容";
        CheckLab.caption = "VOXARAのディレクトリを指定ください";
        ExecuteBtn.caption = "更新実行";
        CloseBtn.caption = "閉じる";
    }
}

void TMainForm::LangJapaneseClick() {
    strTable.setJapanese();
    FormShow();
}

void TMainForm::LangEnglishClick() {
    strTable.setEnglish();
    FormShow();
}

void TMainForm::write_summary() {
    auto& l = UpdateList.lines;
    auto row = [this](int n) { return text(key(kSummaryTexts, n)); };
    if (!updValid) {
        l.push_back(row(1));
        l.push_back(row(2));
        if (updProblem >= 1 && updProblem <= 5) l.push_back(text(key(kProblemTexts, updProblem)) + updProblemAt);
        return;
    }
    l.push_back("*****  VOXARA  *****");
    l.push_back(updOsType == 1 || updOsType == 2 ? os_line(row(2 + updOsType), updOsType) : row(5));
    l.push_back(row(6) + updVersion);
    l.push_back(row(updEdition >= 1 && updEdition <= 4 ? 6 + updEdition : 11));
    l.push_back(row(12) + rev_text(updRevision));
    l.push_back(row(13) + std::to_string(dirCount));
    l.push_back(row(14) + std::to_string(newCount));
    l.push_back(row(15) + std::to_string(replCount));
    InBtn.enabled = true;
    if (targetLoaded) {
        IndirName.caption += targetDir;
        write_check_list();
    }
}

int WinMain(FrontEnd& front, EventLoop& loop, const std::string& exe_path, WindowSystem* windows) {
    kz::pf::NamedMutex mutex;
    if (!mutex.try_acquire("VX_BATCH")) {
        report_lock_problem(std::cerr, "updater", mutex, windows ? &front : nullptr);
        return 1;
    }
    Application app(front, loop);
    app.title = "VOXARA 更新プログラム";
    app.windows = windows;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TResultForm> result;
    bool made = app.guarded([&] {
        form = std::make_unique<TMainForm>(front, exe_path);
        result = std::make_unique<TResultForm>(front);
        form->resultForm = result.get();
    });
    if (made) app.run(*form);
    return 0;
}

}  // namespace updater

int updater_main(int argc, char** argv) { return updater_main(argc, argv, nullptr); }

int updater_main(int argc, char** argv, kz::forms::WindowSystem* windows) {
    (void)argc;
    kz::forms::EventLoop loop;
    const std::string exe = kz::pf::own_program_path(argv[0]);
    if (windows) return updater::WinMain(windows->front(), loop, exe, windows);
    // nobody sees the form's summary without a display: a missing list is named here
    kz::forms::QuietFrontEnd front;
    const std::string list = updater::absolute_path((fs::path(exe).parent_path() / "vx_upd.ini").string());
    if (!fs::exists(list))
        std::cerr << "updater: " << KZlang_text("no update list ", "更新リストがありません ") << list << "\n";
    const int rc = updater::WinMain(front, loop, exe);
    // updater has no command-line mode: nobody can use it without a display
    if (rc != 0) return rc;
    report_no_display(std::cerr, "updater");
    return kz::pf::kExitNoDisplay;
}
