// Program entry, main form set-up and tear-down.
#include "runpanel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>

#include "EnvNote.h"
#include "cmdline/cmdline.h"
#include "jobrunner_help.h"
#include "ixforms/KZixforms_pref.h"
#include "ParamUI.h"
#include "ZfilesData.h"
#include "mutex/mutex.h"
#include "sysinfo/sysinfo.h"

namespace fs = std::filesystem;
using namespace kz::forms;

namespace {

std::string expanded(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(fs::path(p), ec);
    if (ec) a = fs::path(p);
    return a.lexically_normal().string();
}

std::string with_slash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

bool is_dir(const std::string& p) {
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TMainForm::TMainForm(FrontEnd& front, EventLoop& loop, const std::string& exe_path, TParameterUI* param_ui)
    : Form(front), SyncTimer(loop), loop_(&loop), param_ui_(param_ui) {
    // design
    name = "MainForm";
    caption = "バッチ解析＆バッチメッシュ生成処理プログラム（v13用）";
    width = 491;
    height = 558;
    // places (inside the form, or inside the group or panel named last)
    place(ProjectGrp, "ProjectGrp", 8, 4, 475, 300);
    place(InfileGrp, "InfileGrp", 8, 18, 459, 52, &ProjectGrp);
    place(InBtn, "InBtn", 6, 8, 36, 36, &InfileGrp);
    place(InfileName, "InfileName", 50, 6, 400, 18, &InfileGrp);
    place(InfileInfo, "InfileInfo", 50, 26, 400, 18, &InfileGrp);
    place(AddBtn, "AddBtn", 8, 76, 90, 28, &ProjectGrp);
    place(DelBtn, "DelBtn", 104, 76, 90, 28, &ProjectGrp);
    place(PrmBtn, "PrmBtn", 200, 76, 90, 28, &ProjectGrp);
    place(SeqLab, "SeqLab", 310, 80, 60, 20, &ProjectGrp);
    place(UpBtn, "UpBtn", 372, 76, 46, 28, &ProjectGrp);
    place(DownBtn, "DownBtn", 421, 76, 46, 28, &ProjectGrp);
    place(ProjectLab, "ProjectLab", 8, 110, 459, 18, &ProjectGrp);
    place(ProjectList, "ProjectList", 8, 128, 459, 162, &ProjectGrp);
    place(LogGrp, "LogGrp", 8, 308, 475, 200);
    place(SoundOn, "SoundOn", 8, 18, 200, 20, &LogGrp);
    place(LogStr, "LogStr", 8, 40, 459, 110, &LogGrp);
    place(CurrLogStr, "CurrLogStr", 8, 154, 459, 18, &LogGrp);
    place(LogProcess, "LogProcess", 8, 176, 459, 14, &LogGrp);
    place(ExecuteBtn, "ExecuteBtn", 8, 516, 120, 34);
    place(InteruptBtn, "InteruptBtn", 186, 516, 120, 34);
    place(CloseBtn, "CloseBtn", 363, 516, 120, 34);
    ProjectGrp.caption = "プロジェクト指定";
    InfileName.caption = "入力プロジェクト名 :";
    AddBtn.caption = "↓　追加";
    DelBtn.caption = "× 削除";
    PrmBtn.caption = "設定";
    PrmBtn.visible = false;
    SeqLab.caption = "処理順";
    UpBtn.caption = "↑";
    DownBtn.caption = "↓";
    ProjectLab.caption = "処理実行プロジェクトリスト";
    ProjectLab.color = 0x000000;
    ProjectLab.font_color = 0xFFFFFF;
    ProjectLab.bold = true;
    ProjectList.item_height = 12;
    LogGrp.caption = "実行結果ログ";
    SoundOn.caption = "音で知らせる";
    SoundOn.checked = true;
    CurrLogStr.caption = "状態 :";
    LogProcess.set_position(0);  // empty until a project runs
    ExecuteBtn.caption = "処理実行";
    ExecuteBtn.kind = ButtonKind::Ok;
    InteruptBtn.caption = "強制中止";
    InteruptBtn.kind = ButtonKind::Abort;
    CloseBtn.caption = "閉じる";
    CloseBtn.kind = ButtonKind::Close;
    InfileDialog.file_name = "*.sys";
    InfileDialog.filter = "VXプロジェクトファイル(*.sys)|*.sys";
    SyncTimer.set_interval(5000);
    on_show = [this] { FormShow(); };
    on_close = [this](CloseAction& a) { FormClose(a); };
    InBtn.on_click = [this] { InBtnClick(); };
    AddBtn.on_click = [this] { AddBtnClick(); };
    DelBtn.on_click = [this] { DelBtnClick(); };
    PrmBtn.on_click = [this] { PrmBtnClick(); };
    UpBtn.on_click = [this] { UpBtnClick(); };
    DownBtn.on_click = [this] { DownBtnClick(); };
    ProjectList.on_click = [this] { ProjectListClick(); };
    SoundOn.on_click = [this] { SoundOnClick(); };
    ExecuteBtn.on_click = [this] { ExecuteBtnClick(); };
    InteruptBtn.on_click = [this] { InteruptBtnClick(); };
    CloseBtn.on_click = [this] { close(); };
    SyncTimer.on_timer = [this] { SyncTimerTimer(); };
    texts.setFrontEnd(&front);

    // installation layout
    std::string prog_dir = with_slash(fs::path(expanded(exe_path)).parent_path().string());
    exe_dir = with_slash(expanded(prog_dir));
    info_dir = expanded(prog_dir + "../../vx_info");
    avsenv_path = expanded(prog_dir + "../../avsenv");
    install_dir = with_slash(fs::path(info_dir).parent_path().string());
    InfileDialog.initial_dir = install_dir + "data/";  // where the projects are kept

    // work folder: the preferences' batch folder when it names an existing folder, else the
    // installation's "temp_batch" (made when missing)
    std::string default_work = install_dir + "temp_batch/";
    work_dir = default_work;
    std::string pref_path = expanded(prog_dir + "../../temp/pref.ini");
    if (file_exists(pref_path)) {
        auto pref = std::make_unique<KprefData>();
        std::memset(static_cast<void*>(pref.get()), 0, sizeof(KprefData));
        if (KZixforms_read_pref(pref_path.c_str(), pref.get()) == 1) {
            // the installation's own folder is stored as "$XP_PATH..." (a copied installation keeps
            // working in its own); a folder the user chose stays as it is
            std::string b = installation_folder(
                std::string(pref->batchtemp_dir, strnlen(pref->batchtemp_dir, sizeof pref->batchtemp_dir)), install_dir);
            // an empty value (read as the root) or a missing folder keeps the installation's own
            std::string norm = b;
            while (norm.size() > 1 && norm.back() == '/') norm.pop_back();
            if (norm != "/" && is_dir(norm)) work_dir = b;
        }
    }
    work_dir = with_slash(work_dir);
    if (work_dir == default_work && !is_dir(work_dir)) {
        std::error_code ec;
        fs::create_directories(work_dir, ec);
    }

    cellforge_path = exe_dir + "cellforge.exe";
    ftet_bat_path = work_dir + "ftet.bat";
    base_name = "vx_tmp";
    replay_path = work_dir + "replay.med";
    fdneut_path = work_dir + "vx_tmp.FDNEUT";
    fea_core_path = exe_dir + "fea_core.exe";
    fea_core2_path = exe_dir + "fea_core2.exe";
    solver_path = fea_core2_path;
    deckgen_path = exe_dir + "deckgen.exe";
    exec_binp_path = work_dir + "EXEC.BINP";
    exec_inp_path = work_dir + "EXEC.INP";
    exec_rst1_path = work_dir + "EXEC.RST1";
    exec_sol_path = work_dir + "EXEC.SOL";
    exec_shl_path = work_dir + "EXEC.SHL";
    exec_bdsp_path = work_dir + "EXEC.Bdsp";
    exec_bstr_path = work_dir + "EXEC.Bstr";
    // the after-run clean-up leaves these names (one spelling on a case-sensitive file system)
    tmp_bdsp_path = work_dir + "vx_tmp.Bdsp";
    tmp_bstr_path = work_dir + "vx_tmp.Bstr";
    tmp_rst_path = work_dir + "vx_tmp.rst";
    tmp_sol_path = work_dir + "vx_tmp.sol";
    tmp_shl_path = work_dir + "vx_tmp.shl";
    solver_log_path = work_dir + "solver.log";
    sound_ok_path = exe_dir + "wavcomplet.w";
    sound_fail_path = exe_dir + "wavfail.w";

    get_prefer();
    clear_logfile();
}

TMainForm::~TMainForm() {
    stop_child();
    for (auto* d : item_data) delete d;
    item_data.clear();
}

void TMainForm::get_prefer() {
    icem_version = 3;
    icem_dir = "c:\\program files\\ansys inc\\v110\\icemcfd\\win";
    icem_batch_path = "c:\\program files\\ansys inc\\v110\\icemcfd\\win\\bin\\med_batch.exe";
    std::ifstream f(install_dir + "temp/pref.ini", std::ios::binary);
    if (!f) return;
    std::string line;
    while (std::getline(f, line)) {
        if (line.size() > 499) line.resize(499);
        // the length counts the line end, as a line read with its line end does
        if (line.empty() || line[0] == '#' || line.size() + 1 <= 4) continue;
        std::string word = line.substr(0, line.find_first_of(" \t\r"));
        if (word.compare(0, 8, "MESH_DIR") == 0) {
            std::string next;
            if (!std::getline(f, next)) break;  // no value: the defaults stay
            if (next.size() > 510) next.resize(510);
            char out[512];
            get_prefer_rtn(next.c_str(), out);
            if (out[0] == '\0') continue;  // an empty value keeps the default
            icem_dir = installation_folder(out, install_dir);
            icem_batch_path = icem_dir + "/bin/med_batch.exe";
        } else if (word.compare(0, 9, "ICEM_VERS") == 0) {
            const char* p = line.c_str() + 9;
            while (*p == ' ' || *p == '\t' || *p == '=') ++p;
            int v;
            if (std::sscanf(p, "%d", &v) == 1) icem_version = v;
        }
    }
}

void TMainForm::get_prefer_rtn(const char* value, char* out) {
    std::string s = value ? value : "";
    if (s.size() > 510) s.resize(510);
    for (char& c : s)
        if (c == '\\') c = '/';
    while (s.size() >= 2 && (s.back() == '\n' || s.back() == '\r' || s.back() == '/' || s.back() == ' '))
        s.pop_back();
    if (s.size() == 1 && (s[0] == '\n' || s[0] == '\r' || s[0] == ' ')) s.clear();
    std::memcpy(out, s.c_str(), s.size() + 1);
}

void TMainForm::clear_logfile() {
    for (int n = 0; n <= 999; ++n) {
        char a[32], b[32];
        std::snprintf(a, sizeof a, "solv_log.%03d", n);
        std::snprintf(b, sizeof b, "mesh_log.%03d", n);
        unlink((work_dir + a).c_str());
        unlink((work_dir + b).c_str());
    }
}

void TMainForm::FormShow() {
    if (!texts.readEnv(avsenv_path.c_str())) {
        message_box("Could not open avsenv file.", MsgType::Error, mbOK);
        close();
        return;
    }
    if (texts.lang() < 0) {
        message_box("Incorrect language setting.", MsgType::Error, mbOK);
        close();
        return;
    }
    Localize();
    LogStr.lines.clear();
    DrawList();
}

void TMainForm::FormClose(CloseAction& action) {
    if (running) {
        if (texts.MessageDlg("現在実行中です。強制終了しますか？", MsgType::Warning, mbYes | mbNo) != mrYes) {
            action = CloseAction::None;
            return;
        }
        // the question asks to stop: end the program and everything it started
        stop_child();
        SyncTimer.set_enabled(false);
        running = false;
    }
    item_paths.clear();
    item_kinds.clear();
    for (auto* d : item_data) delete d;
    item_data.clear();
    item_count = 0;
}

void TMainForm::stop_child() {
    if (child_process && child_process->started()) child_process->stop(loop_->clock());
    if (child_process) child_process->close_pipe();
}

void TMainForm::info_box(const char* key) { show_message(text(key)); }

int TMainForm::queue_named(const std::vector<std::string>& paths, std::ostream* err) {
    int refused = 0;
    for (const std::string& p : paths) {
        const int queued = item_count;
        check_input(p);
        if (input_ok) AddBtnClick();
        if (item_count != queued) continue;
        ++refused;
        std::string line = text("追加できないプロジェクトです");
        if (!refusal.empty()) line += " (" + refusal + ")";
        if (err)
            *err << "jobrunner: " << p << ": " << line << (way_out.empty() ? "" : ". " + way_out) << "\n";
        else
            show_message(line + "\n" + p + (way_out.empty() ? "" : "\n" + way_out));
    }
    return refused;
}

int jobrunner_main(int argc, char** argv) { return jobrunner_main(argc, argv, nullptr); }

int jobrunner_main(int argc, char** argv, WindowSystem* windows) {
    kz::pf::NamedMutex mutex;
    if (!mutex.try_acquire("VX_BATCH")) {
        report_lock_problem(std::cerr, "jobrunner", mutex, windows ? &windows->front() : nullptr);
        return 1;
    }
    EventLoop loop;
    QuietFrontEnd quiet;
    FrontEnd& front = windows ? windows->front() : quiet;
    std::string exe = kz::pf::own_program_path(argv[0]);
    Application app(front, loop);
    app.title = "Batch Program (Mesh/Analysis)";
    TParameterUI param(front);
    TMainForm form(front, loop, exe, &param);
    app.guarded([&] { form.show(); });
    // the form closes at start-up only when it cannot start (no environment file, a language it
    // does not know): a batch run then ends with a failure code that scripts can see
    if (form.closed()) {
        report_env_problem(std::cerr, "jobrunner", form.avsenv_path);
        return 1;
    }
    const std::vector<std::string> named(argv + 1, argv + argc);
    if (windows) {
        // with a display: the projects named on the command line wait in the window's list; a
        // project refused is shown with the reason
        form.queue_named(named, nullptr);
        windows->title = app.title;
        windows->run(form, loop);
        return 0;
    }
    // batch mode: the projects named on the command line are queued and run to the end; a project that
    // cannot be queued, a failed item or a batch stopped before its end gives the end code 2
    if (named.empty()) {
        // nothing to run and no window to choose in: say what it needs
        report_no_display(std::cerr, "jobrunner", "; without one it runs the projects (their .sys files) named on the command line",
                          "。画面がないときはコマンドラインで指定したプロジェクト (.sys ファイル) を実行します");
        kz::pf::print_usage(kJobrunnerHelp, std::cerr);
        return kz::pf::kExitNoDisplay;
    }
    const int refused = form.queue_named(named, &std::cerr);
    if (form.item_count == 0) return refused == 0 ? 0 : 2;
    form.ExecuteBtnClick();
    loop.run_until([&] { return !form.running; });
    for (const auto& l : form.LogStr.lines) std::cout << l << "\n";
    return form.item_count == 0 && form.failed_count == 0 && refused == 0 ? 0 : 2;
}
