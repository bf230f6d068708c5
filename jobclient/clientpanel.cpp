// Program entry, main form set-up, the connection file, the host and port edits, the refresh of
// the form and the close.
#include "clientpanel.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "cmdline/cmdline.h"
#include "EnvNote.h"
#include "futil/KZbinio.h"
#include "ixforms/KZixforms_pref.h"
#include "ParamUI.h"
#include "ZfilesData.h"
#include "mutex/mutex.h"
#include "sysinfo/sysinfo.h"

namespace fs = std::filesystem;
using namespace kz::forms;

namespace jobclient {

namespace {

// Makes a path absolute against the current working folder and folds "." and ".." by text alone,
// so the file need not exist and symbolic links are not followed. When no absolute form can be
// had, the path as given is folded instead.
std::string expanded(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(fs::path(p), ec);
    if (ec) a = fs::path(p);
    return a.lexically_normal().string();
}

// The folder names kept by the form have file names appended directly, so each must end in a
// slash. An empty string becomes "/".
std::string with_slash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// The first blank-separated word of a line and the word after it.
void two_words(const std::string& line, std::string* first, std::string* second) {
    std::istringstream is(line);
    // Extraction from a stream that has run out leaves its target as it was, so clearing first is
    // what makes a missing word come back empty.
    first->clear();
    second->clear();
    is >> *first >> *second;
}

}  // namespace

// Builds the form in an order that matters: controls and handlers, the installation's paths, the
// language texts, then the connection file and preferences. A constructor returns no status, so a
// language failure sets start_failed and leaves the rest undone; the caller must test that before
// using the form. param_ui is only borrowed and must outlive the form.
TMainForm::TMainForm(FrontEnd& front, EventLoop& loop, const std::string& exe_path, TParameterUI* param_ui,
                     kz::pf::Clock* net_clock)
    : Form(front), SyncTimer(loop), sock(net_clock ? *net_clock : kz::pf::system_clock()),
      net_clock_(net_clock ? net_clock : &kz::pf::system_clock()), loop_(&loop), param_ui_(param_ui) {
    // design
    name = "MainForm";
    caption = "Remote Batch Program";
    left = 343;
    top = 309;
    width = 841;
    height = 630;
    // places (inside the form, or inside the group or panel named last)
    place(RemoteGrp, "RemoteGrp", 8, 4, 410, 110);
    place(ServerLab, "ServerLab", 10, 22, 100, 20, &RemoteGrp);
    place(ServerStr, "ServerStr", 110, 20, 180, 24, &RemoteGrp);
    place(PortLab, "PortLab", 10, 50, 100, 20, &RemoteGrp);
    place(PortStr, "PortStr", 110, 48, 80, 24, &RemoteGrp);
    place(SetBtn, "SetBtn", 210, 50, 190, 22, &RemoteGrp);
    place(ConnectBtn, "ConnectBtn", 10, 78, 180, 26, &RemoteGrp);
    place(ConnectStr, "ConnectStr", 200, 80, 160, 22, &RemoteGrp);
    place(CommunBar, "CommunBar", 368, 82, 32, 18, &RemoteGrp);
    place(ProjectGrp, "ProjectGrp", 8, 118, 410, 290);
    place(InfileGrp, "InfileGrp", 8, 18, 394, 52, &ProjectGrp);
    place(InBtn, "InBtn", 6, 8, 36, 36, &InfileGrp);
    place(InfileName, "InfileName", 50, 6, 338, 18, &InfileGrp);
    place(InfileInfo, "InfileInfo", 50, 26, 338, 18, &InfileGrp);
    place(AddBtn, "AddBtn", 8, 76, 80, 28, &ProjectGrp);
    place(DelBtn, "DelBtn", 92, 76, 80, 28, &ProjectGrp);
    place(PrmBtn, "PrmBtn", 176, 76, 70, 28, &ProjectGrp);
    place(SeqLab, "SeqLab", 250, 80, 58, 20, &ProjectGrp);
    place(UpBtn, "UpBtn", 310, 76, 44, 28, &ProjectGrp);
    place(DownBtn, "DownBtn", 356, 76, 46, 28, &ProjectGrp);
    place(ProjectLab, "ProjectLab", 8, 110, 394, 18, &ProjectGrp);
    place(ProjectList, "ProjectList", 8, 128, 394, 112, &ProjectGrp);
    place(ExecuteBtn, "ExecuteBtn", 8, 246, 394, 34, &ProjectGrp);
    place(LogGrp, "LogGrp", 8, 414, 410, 170);
    place(LogStr, "LogStr", 8, 18, 394, 100, &LogGrp);
    place(CurrLogStr, "CurrLogStr", 8, 122, 394, 18, &LogGrp);
    place(LogProcess, "LogProcess", 8, 146, 394, 14, &LogGrp);
    place(ServerGrp, "ServerGrp", 426, 4, 407, 580);
    place(SolvScheduleLab, "SolvScheduleLab", 8, 18, 391, 18, &ServerGrp);
    place(SolvScheduleList, "SolvScheduleList", 8, 36, 391, 250, &ServerGrp);
    place(InteruptBtn, "InteruptBtn", 8, 292, 190, 30, &ServerGrp);
    place(InteruptProjBtn, "InteruptProjBtn", 204, 292, 195, 30, &ServerGrp);
    place(Bevel, "Bevel", 8, 330, 391, 4, &ServerGrp);
    place(SolvAfterLab, "SolvAfterLab", 8, 340, 391, 18, &ServerGrp);
    place(SolvAfterStr, "SolvAfterStr", 8, 358, 391, 212, &ServerGrp);
    place(CloseBtn, "CloseBtn", 713, 592, 120, 32);
    // The Japanese captions double as keys: DrawList passes the same strings to text(), so a
    // caption changed here must be changed there and in the string table too.
    RemoteGrp.caption = "リモート設定";
    ServerLab.caption = "サーバーホスト名";
    PortLab.caption = "ポート番号";
    // The handlers are attached further down, so filling the edit here does not go through
    // PortStrChange.
    PortStr.text = std::to_string(kDefaultPort);
    ConnectBtn.caption = "サーバーに接続する";
    ConnectStr.caption = "状態 : 未接続";
    ConnectStr.bold = true;
    SetBtn.caption = "設定値を保存する";
    CommunBar.color = 0x000000;
    ProjectGrp.caption = "解析プロジェクト指定";
    InfileName.caption = "入力プロジェクト名 :";
    AddBtn.caption = "↓　追加";
    DelBtn.caption = "× 削除";
    PrmBtn.caption = "設定";
    PrmBtn.visible = false;
    SeqLab.caption = "解析順";
    UpBtn.caption = "↑";
    DownBtn.caption = "↓";
    ProjectLab.caption = "解析実行プロジェクトリスト";
    ProjectLab.color = 0x000000;
    ProjectLab.font_color = 0xFFFFFF;
    ProjectLab.bold = true;
    ProjectList.item_height = 12;
    ExecuteBtn.caption = "プロジェクトを解析スケジュールに追加する";
    ExecuteBtn.kind = ButtonKind::Ok;
    LogGrp.caption = "解析実行結果ログ";
    CurrLogStr.caption = "状態 :";
    LogProcess.set_position(0);  // empty until a project runs
    ServerGrp.caption = "サーバー情報";
    SolvScheduleLab.caption = "解析スケジュール";
    SolvScheduleList.item_height = 12;
    InteruptBtn.caption = "全解析を中止する";
    InteruptBtn.kind = ButtonKind::Abort;
    InteruptProjBtn.caption = "選択プロジェクトを中止する";
    InteruptProjBtn.kind = ButtonKind::Abort;
    SolvAfterLab.caption = "解析済みプロジェクト一覧(未返送プロジェクト)";
    CloseBtn.caption = "閉じる";
    CloseBtn.kind = ButtonKind::Close;
    InfileDialog.file_name = "*.sys";
    InfileDialog.filter = "VXプロジェクトファイル(*.sys)|*.sys";
    SyncTimer.set_interval(5000);
    // Each handler captures this, so the form has to stay at one address for as long as its
    // controls and timer can call back.
    on_show = [this] { FormShow(); };
    on_close = [this](CloseAction& a) { FormClose(a); };
    ServerStr.on_change = [this] { ServerStrChange(); };
    PortStr.on_change = [this] { PortStrChange(); };
    PortStr.on_key_press = [this](char& k) { PortStrKeyPress(k); };
    ConnectBtn.on_click = [this] { ConnectBtnClick(); };
    SetBtn.on_click = [this] { SetBtnClick(); };
    InBtn.on_click = [this] { InBtnClick(); };
    AddBtn.on_click = [this] { AddBtnClick(); };
    DelBtn.on_click = [this] { DelBtnClick(); };
    PrmBtn.on_click = [this] { PrmBtnClick(); };
    UpBtn.on_click = [this] { UpBtnClick(); };
    DownBtn.on_click = [this] { DownBtnClick(); };
    ProjectList.on_click = [this] { ProjectListClick(); };
    ExecuteBtn.on_click = [this] { ExecuteBtnClick(); };
    SolvScheduleList.on_click = [this] { SolvScheduleListClick(); };
    InteruptBtn.on_click = [this] { InteruptBtnClick(); };
    InteruptProjBtn.on_click = [this] { InteruptProjBtnClick(); };
    CloseBtn.on_click = [this] { close(); };
    SyncTimer.on_timer = [this] { SyncTimerTimer(); };
    texts.setFrontEnd(&front);

    // installation layout: the program lies two folder levels below the root
    std::string prog_dir = with_slash(fs::path(expanded(exe_path)).parent_path().string());
    exe_dir = with_slash(expanded(prog_dir));
    // With the program at /opt/vx/bin/x/jobclient, prog_dir is "/opt/vx/bin/x/", info_dir becomes
    // "/opt/vx/vx_info" and install_dir, the parent of that, "/opt/vx/". Moving the program to
    // another depth would break every path below.
    info_dir = expanded(prog_dir + "../../vx_info");
    install_dir = with_slash(fs::path(info_dir).parent_path().string());
    InfileDialog.initial_dir = install_dir + "data/";  // where the projects are kept
    // The work folder's starting value; the preferences read at the end of the constructor may
    // replace it.
    work_file = expanded(install_dir + "temp_batch/EXEC.BINP");
    work_dir = with_slash(fs::path(work_file).parent_path().string());
    ini_path = expanded(install_dir + "temp/jobclient.ini");
    avsenv_path = expanded(prog_dir + "../../avsenv");
    sent_path = expanded(install_dir + "temp/jobclient.sent");

    // old solver logs of the installation's own work folder
    clear_logfile();

    if (!texts.readEnv(avsenv_path.c_str())) {
        message_box("Could not open avsenv file.", MsgType::Error, mbOK);
        start_failed = true;
        return;
    }
    if (texts.lang() < 0) {
        message_box("Incorrect language setting.", MsgType::Error, mbOK);
        start_failed = true;
        return;
    }
    Localize();

    // the connection file; only when it exists do the preferences move the work folder
    std::vector<unsigned char> raw;
    // Without a connection file the host, port and work folder keep the values they have, and the
    // preferences are not looked at.
    if (!kz::read_file_bytes(ini_path, raw)) return;
    read_connection_file(std::string(raw.begin(), raw.end()));
    std::string pref_path = install_dir + "temp/pref.ini";
    if (kz::is_regular_file(pref_path)) {
        auto pref = std::make_unique<KprefData>();
        // The record is zeroed first, so a field the reader leaves alone holds no garbage. The
        // folder field is then measured with strnlen, which stops at the array's end even when no
        // terminator is there.
        std::memset(static_cast<void*>(pref.get()), 0, sizeof(KprefData));
        if (KZixforms_read_pref(pref_path.c_str(), pref.get()) == 1) {
            // the installation's own folder is stored as "$XP_PATH..."; a folder the user chose stays
            std::string b = installation_folder(
                std::string(pref->batchtemp_dir, strnlen(pref->batchtemp_dir, sizeof pref->batchtemp_dir)), install_dir);
            for (char& c : b)
                if (c == '\\') c = '/';
            // an empty batch folder (which the reader gives as the root) and the reader's own
            // default, a drive path of another platform, keep the installation's own
            std::string norm = b;
            while (norm.size() > 1 && norm.back() == '/') norm.pop_back();
            // norm serves the test only. "/srv/batch//" passes and b is taken as it stands; "",
            // "/" and "C:/temp" fail and leave work_dir alone.
            if (!norm.empty() && norm[0] == '/' && norm != "/") work_dir = b;
        }
    }
    // work_file is rebuilt because work_dir may just have changed; the two must always name the
    // same folder.
    work_dir = with_slash(work_dir);
    work_file = work_dir + "EXEC.BINP";
}

// The form owns the records in item_data. FormClose empties the vector after deleting them, so
// this loop frees something only when the form ends without an accepted close.
TMainForm::~TMainForm() {
    for (auto* d : item_data) delete d;
    item_data.clear();
}

// Takes the connection file's text line by line; a later line overrides an earlier one and unknown
// words are ignored. Keys are compared by their beginning only, and blanks before them are
// skipped, but "#" marks a comment only in the first column.
void TMainForm::read_connection_file(const std::string& content) {
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 499) line.resize(499);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // the length counts the line end, as a line read with its line end does
        if (line.empty() || line[0] == '#' || line.size() + 1 <= 4) continue;
        std::string word, value;
        two_words(line, &word, &value);
        if (word.compare(0, 8, "HOSTNAME") == 0) {
            // A HOSTNAME line without a value keeps the present host; a longer name is cut to
            // kMaxHost characters, as in ServerStrChange.
            if (!value.empty()) host_name = value.substr(0, kMaxHost);
        } else if (word.compare(0, 6, "PORTNO") == 0) {
            long long v = 0;
            // Leading digits are enough: "7285x" gives 7285. A value such as "abc", or 3000000000,
            // which does not fit 32 bits, leaves the port unchanged.
            if (std::sscanf(value.c_str(), "%lld", &v) == 1 && v >= INT32_MIN && v <= INT32_MAX)
                port_no = static_cast<int>(v);
        }
    }
}

bool TMainForm::write_connection_file() const {
    kz::AtomicFile f(ini_path, true);
    if (!f.is_open()) return false;
    // The layout must stay readable by read_connection_file: "#" lines are skipped there, and the
    // blanks between key and value are what splits them.
    std::string t = "#\n# Remote-Host setting\n#\n";
    t += "HOSTNAME  " + host_name + "\n";
    t += "PORTNO    " + std::to_string(port_no) + "\n";
    // A short write abandons the new content instead of committing half a file.
    if (std::fwrite(t.data(), 1, t.size(), f.handle()) != t.size()) {
        f.abandon();
        return false;
    }
    return f.commit();
}

// Tries all 1000 names from solv_log.000 to solv_log.999; unlink's result is ignored because most
// need not exist. The constructor calls this before the preferences can move work_dir, so a folder
// chosen by the user is not touched by that call.
void TMainForm::clear_logfile() {
    for (int n = 0; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "solv_log.%03d", n);
        unlink((work_dir + name).c_str());
    }
}

// The constructor put the connection settings into members only; here they reach the edits. The
// schedule list is cleared before DrawList, which derives the interrupt buttons from its line
// count.
void TMainForm::FormShow() {
    ServerStr.set_text(host_name);
    PortStr.set_text(std::to_string(port_no));
    LogStr.lines.clear();
    SolvScheduleList.clear();
    SolvAfterStr.lines.clear();
    DrawList();
}

// Setting the action to None keeps the form open, and both refusals come before anything is torn
// down.
void TMainForm::FormClose(CloseAction& action) {
    // an exchange in progress (a box of it is open) finishes first
    if (busy_) {
        action = CloseAction::None;
        return;
    }
    if (texts.MessageDlg("終了しますか？", MsgType::Information, mbYes | mbNo) != mrYes) {
        action = CloseAction::None;
        return;
    }
    // The timer stops first, so no further refresh is started on a connection that is being
    // closed.
    SyncTimer.set_enabled(false);
    if (connected) {
        // The end command needs the open connection, so it goes out before the socket closes.
        command_send_end();
        sock.close();
        connected = false;
    }
    if (save_flag) write_connection_file();
    // item_paths, item_data and item_count describe one list and must change together: DrawList
    // indexes item_paths up to item_count.
    item_paths.clear();
    for (auto* d : item_data) delete d;
    item_data.clear();
    item_count = 0;
}

void TMainForm::ServerStrChange() { host_name = ServerStr.text.substr(0, kMaxHost); }

// An empty edit keeps the last port, so the user can clear the field and type anew. Text that
// starts with no number gives 1, a negative number 0, and one above the 32-bit range is capped at
// 2147483647.
void TMainForm::PortStrChange() {
    if (PortStr.text.empty()) return;
    long long v = 0;
    if (std::sscanf(PortStr.text.c_str(), "%lld", &v) != 1)
        port_no = 1;
    else if (v < 0)
        port_no = 0;
    else
        port_no = static_cast<int>(std::min<long long>(v, INT32_MAX));
}

// Digits and backspace pass unchanged. Enter rewrites the edit from port_no, so "007285" turns
// into "7285" and an emptied field shows the last port again.
void TMainForm::PortStrKeyPress(char& key) {
    if (key >= '0' && key <= '9') return;
    if (key == '\b') return;
    if (key == '\r') PortStr.set_text(std::to_string(port_no));
    key = 0;  // Enter has done its work; any other key is swallowed
}

// Nothing is written at the click: the flag makes FormClose save the host and port as they stand
// at that time.
void TMainForm::SetBtnClick() { save_flag = SetBtn.checked; }

// Derives captions, lists and enabled states from the members, so a handler that changes
// connected, selected, input_ok or the project list has to call this for the change to show.
void TMainForm::DrawList() {
    show_lamp();
    if (connected) {
        // The edits write straight into host_name and port_no, so they are locked while a
        // connection made with those values is open.
        ServerStr.enabled = PortStr.enabled = false;
        ConnectBtn.caption = text("サーバーから切断する");
        ConnectStr.caption = text("状態 : 接続済み");
        if (failure_shown_) CurrLogStr.caption = status_before_failure_;
        failure_shown_ = false;
    } else {
        ServerStr.enabled = PortStr.enabled = true;
        ConnectBtn.caption = text("サーバーに接続する");
        ConnectStr.caption = text("状態 : 未接続");
        // why, on the wide status line below (the one beside the button has room for the state alone)
        if (!connect_failure_.empty()) {
            // The status line is saved only at the first failure shown. Saving again at a second
            // failed attempt would store the first failure's text, and a later connection would
            // restore that instead of the real status.
            if (!failure_shown_) status_before_failure_ = CurrLogStr.caption;
            failure_shown_ = true;
            CurrLogStr.caption = text("状態 : 未接続") + " (" + connect_failure_ + ")";
        }
    }
    InBtn.enabled = connected;
    InfileName.caption = text("入力プロジェクト名 : ") + input_project;
    // Three cases: addable, refused, and nothing chosen. A name shorter than two characters counts
    // as nothing chosen; the reason and the way out are appended only when they are not empty.
    if (input_ok == 1)
        InfileInfo.caption = text("☆☆　プロジェクトリストに追加できます　☆☆");
    else if (input_project.size() >= 2)
        InfileInfo.caption = text("■■　追加できないプロジェクトです　■■") + (refusal.empty() ? "" : " " + refusal) +
                             (way_out.empty() ? "" : ". " + way_out);
    else
        InfileInfo.caption.clear();
    ProjectList.clear();
    for (int i = 0; i < item_count; ++i) ProjectList.items.push_back(item_paths[static_cast<size_t>(i)]);
    // The list has just been rebuilt from item_paths, so the highlighted row has to be set again
    // from selected.
    if (item_count > 0 && selected >= 0) ProjectList.set_index(selected);
    AddBtn.enabled = connected && input_ok == 1;
    DelBtn.enabled = PrmBtn.enabled = connected && selected >= 0 && selected < item_count;
    // With three projects, selected 0 allows only down, 1 both ways, 2 only up; -1, no selection,
    // disables both.
    UpBtn.enabled = connected && selected > 0;
    DownBtn.enabled = connected && selected >= 0 && selected < item_count - 1;
    ExecuteBtn.enabled = connected && item_count > 0;
    const int lines = static_cast<int>(SolvScheduleList.items.size());
    // Row 0 of the schedule does not count as a project, so at least two rows are needed, and a
    // single project can be stopped only from row 1 on.
    InteruptBtn.enabled = lines >= 2 && schedule_has_own_entry();
    InteruptProjBtn.enabled = lines >= 2 && SolvScheduleList.item_index >= 1;
}

// Repaints at once, so the lamp changes without waiting for the next DrawList.
void TMainForm::lamp(bool on) {
    lamp_on_ = on;
    show_lamp();
    repaint();
}

// An exchange in progress wins over the connection state: bright green while the lamp is on, dark
// green when merely connected, black otherwise.
void TMainForm::show_lamp() { CommunBar.color = lamp_on_ ? 0x00FF00 : connected ? 0x008000 : 0x000000; }

void TMainForm::info_box(const std::string& key) { show_message(text(key)); }

}  // namespace jobclient

int jobclient_main(int argc, char** argv) { return jobclient_main(argc, argv, nullptr); }

// Returns 0 after a normal run, 1 when the instance lock is not obtained, 2 when the form cannot
// be built or the language set-up fails, and kExitNoDisplay when windows is null.
int jobclient_main(int argc, char** argv, WindowSystem* windows) {
    (void)argc;
    // Held until this function returns, so the lock covers the whole run, and it is taken before
    // the form's constructor deletes old logs.
    kz::pf::NamedMutex mutex;
    if (!mutex.try_acquire("VX_RBATCH")) {
        report_lock_problem(std::cerr, "jobclient", mutex, windows ? &windows->front() : nullptr,
                            InstanceLock::RemoteClient);
        return 1;
    }
    // Declaration order matters: locals are destroyed in reverse, so the form goes before the
    // parameter dialog, the application, the front end and the loop it refers to.
    EventLoop loop;
    QuietFrontEnd quiet;
    FrontEnd& front = windows ? windows->front() : quiet;
    // The form finds the whole installation from this path.
    std::string exe = kz::pf::own_program_path(argv[0]);
    Application app(front, loop);
    app.title = "Remote Batch Program";
    app.windows = windows;
    std::unique_ptr<TParameterUI> param;
    std::unique_ptr<jobclient::TMainForm> form;
    if (!app.guarded([&] {
            param = std::make_unique<TParameterUI>(front);
            form = std::make_unique<jobclient::TMainForm>(front, loop, exe, param.get());
        }))
        return 2;
    // This failure is reported by a flag, not by guarded(), so it needs its own test before the
    // form is shown.
    if (form->start_failed) {
        report_env_problem(std::cerr, "jobclient", form->avsenv_path);
        return 2;
    }
    if (!windows) {
        // without a display nobody can use the form: the start-up shows it once and ends
        app.guarded([&] { form->show(); });
        report_no_display(std::cerr, "jobclient");
        return kz::pf::kExitNoDisplay;
    }
    app.run(*form);
    return 0;
}
