// Main form of the update program: the package summary of the update list, the choice and
// check of an installation, the update run and the two language buttons. Headless: the
// controls are plain objects, boxes and dialogs go through the front end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Localize.h"
#include "forms/forms.h"
#include "updcheck.h"
#include "updlist.h"

namespace updater {

class TResultForm;

// Folder browser option: only the edit box in which a path can be typed.
inline constexpr int kBrowseEditBox = 0x10;

class TMainForm : public kz::forms::Form, public UpdatePackage, public Installation {
public:
    // exe_path: the program file; its folder is the package folder. The update list is read here.
    TMainForm(kz::forms::FrontEnd& front, const std::string& exe_path);
    ~TMainForm() override = default;

    // ---- controls ----
    kz::forms::GroupBox SelectLangGrp;
    kz::forms::RadioButton LangJapanese, LangEnglish;
    kz::forms::Label UpdateLab;
    kz::forms::Memo UpdateList;
    kz::forms::Control Bevel;
    kz::forms::Label CheckLab;
    kz::forms::Panel IndirGrp;
    kz::forms::Button InBtn;
    kz::forms::Label IndirName, DefLab;
    kz::forms::Memo CheckList;
    kz::forms::Button ExecuteBtn, CloseBtn;

    // ---- fields (the package and installation fields come from the two bases) ----
    std::string exeDir;      // the package folder, absolute, ending in '/'
    std::string updIniPath;  // exeDir + "vx_upd.ini"
    std::string defaultDir;
    ::Localize strTable;
    int failCount = 0;
    std::unique_ptr<std::vector<std::string>> resultHeader, resultDirNew, resultReplace;
    // The result dialog shown after the run (not owned).
    TResultForm* resultForm = nullptr;
    // Our own program file's name: a folder that holds it is never taken as the installation.
    std::string ownName;

    // ---- refresh and languages ----
    void FormShow();
    void Localize();
    void LangJapaneseClick();
    void LangEnglishClick();

    // ---- installation ----
    void InBtnClick();

    // ---- update run ----
    void ExecuteBtnClick();

private:
    std::string text(const char* key) const { return strTable.getString(key); }
    // The installation's operating system and version file taken as the one to check; the form refreshed.
    void take_installation(int os, const VersionInfo& v);
    bool applied_ = false;  // the package's run is done
    void write_summary();
    void write_check_list();
    std::vector<kz::forms::RadioButton*> langs_;
};

// The program: single instance beside the batch runner through "VX_BATCH", the main form and
// the result dialog until the main form closes. Returns the exit code (1: another holder of
// "VX_BATCH" runs; nothing is shown).
// windows: the window system that shows the main form (null: headless).
int WinMain(kz::forms::FrontEnd& front, kz::forms::EventLoop& loop, const std::string& exe_path,
            kz::forms::WindowSystem* windows = nullptr);

}  // namespace updater

// The program's entry: without a window system (no display) it names a missing update list, runs its
// start-up, says in one line that it needs a display and ends.
int updater_main(int argc, char** argv);
int updater_main(int argc, char** argv, kz::forms::WindowSystem* windows);
