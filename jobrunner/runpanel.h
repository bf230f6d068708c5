// Main form of the batch runner: the batch list of saved projects, the launch of the outside
// mesher or solver for the head item, the 5-second watch of its output and the after-run
// handling. Headless: the controls are plain objects, boxes go through the front end.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Localize.h"
#include "forms/forms.h"
#include "process/process.h"

class CZfilesData;
class TParameterUI;

class TMainForm : public kz::forms::Form {
public:
    // exe_path: the program file; its folder is the program folder of the installation.
    TMainForm(kz::forms::FrontEnd& front, kz::forms::EventLoop& loop, const std::string& exe_path,
              TParameterUI* param_ui = nullptr);
    ~TMainForm() override;

    // ---- controls ----
    kz::forms::GroupBox ProjectGrp;
    kz::forms::Panel InfileGrp;
    kz::forms::Button InBtn;
    kz::forms::Label InfileName;
    kz::forms::Label InfileInfo;
    kz::forms::Button AddBtn, DelBtn, PrmBtn;
    kz::forms::Label SeqLab;
    kz::forms::Button UpBtn, DownBtn;
    kz::forms::Label ProjectLab;
    kz::forms::ListBox ProjectList;
    kz::forms::GroupBox LogGrp;
    kz::forms::CheckBox SoundOn;
    kz::forms::Memo LogStr;
    kz::forms::Label CurrLogStr;
    kz::forms::ProgressBar LogProcess;
    kz::forms::Button ExecuteBtn, InteruptBtn, CloseBtn;
    kz::forms::FileDialog InfileDialog;
    kz::forms::Timer SyncTimer;

    // ---- fields ----
    std::string install_dir, exe_dir, info_dir, avsenv_path, work_dir;
    std::string cellforge_path, icem_dir, icem_batch_path, ftet_bat_path, base_name, replay_path, fdneut_path;
    std::string solver_path, fea_core_path, fea_core2_path, deckgen_path;
    std::string exec_binp_path, exec_inp_path, exec_rst1_path, exec_sol_path, exec_shl_path, exec_bdsp_path,
        exec_bstr_path;
    std::string tmp_bdsp_path, tmp_bstr_path, tmp_rst_path, tmp_sol_path, tmp_shl_path;
    std::string solver_log_path, sound_ok_path, sound_fail_path;
    int icem_version = 3;
    std::string input_project;
    bool input_ok = false;
    int item_count = 0;
    std::vector<std::string> item_paths;
    std::vector<std::string> item_kinds;
    std::vector<CZfilesData*> item_data;
    int selected = -1;
    bool sound_on = true;
    bool running = false;
    int done_count = 0;
    int failed_count = 0;  // items finished without a good end (the batch run's end code)
    std::unique_ptr<kz::pf::Process> child_process;  // the running outside program (its group)
    int child_pid = 0;
    bool stop_request = false;
    ::Localize texts;

    // ---- 4.101 entry, set-up and tear-down ----
    void get_prefer();
    static void get_prefer_rtn(const char* value, char* out);
    // The solver a deck is for by its first line: 1 "TITLE VXv1.0", 2 "TITLE VXv2.0", 0 any other line or none.
    static int deck_solver(const std::string& inp_path);
    void clear_logfile();
    void FormShow();
    void FormClose(kz::forms::CloseAction& action);

    // ---- texts ----
    void Localize();

    // ---- batch list ----
    void InBtnClick();
    // Steps of InBtnClick after the dialog: check the chosen file's project. A refused project
    // leaves in `refusal` which conditions refused it (empty when it may be added), and in `way_out` how to make a
    // copy of it that the batch can take, where one can be made (else empty).
    void check_input(const std::string& chosen);
    std::string refusal, way_out;
    // Queues the projects named on the command line; says of each refused one why, as a line on
    // err (batch mode) or in a box (a window). Returns how many were refused.
    int queue_named(const std::vector<std::string>& paths, std::ostream* err);
    void AddBtnClick();
    void DrawList();
    void DelBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    void ProjectListClick();
    void DeleteProject(int index);
    void PrmBtnClick();
    void ExecuteBtnClick();

    // ---- dispatch ----
    bool run_process(int repeat_flag, int repeat_count);
    void InteruptBtnClick();

    // ---- mesher and analysis runs ----
    bool create_process_mesher1();
    bool create_mesher_inputfile();
    bool create_stlfile();
    bool create_process_mesher2();
    bool create_exbinfile(int n);
    bool create_exinpfile();
    // Why the analysis input or its deck could not be written when the disk refused it ("<file>: <reason>"), else
    // empty; "<path>: <reason>" of an error number in the form's language.
    std::string input_failure;
    std::string write_failure(const std::string& path, int error);
    bool create_process_solv(int repeat);

    // ---- watch ----
    void SyncTimerTimer();
    // reason (when given): the text after a solver end line's code and flag, the solver's reason for its end
    static bool get_stdin(const char* text, std::string* word, int* number, int* flag, std::string* reason = nullptr);
    bool solver_check();
    static bool solver_interupt(const char* set_path, int value);
    void SoundOnClick();

    // ---- after-run files ----
    bool fidap_filechg();
    void delete_file_type2();
    static bool RenameOverFile(const std::string& source, const std::string& target);
    // Moves files into a project as one step: each is first staged beside its target (linked on
    // the same file system, a synced copy on another), then all are renamed into place and only
    // then are the sources removed. False with "<file>: <reason>" in why; the targets are then
    // unchanged (unless a rename into place itself failed) and every source stays.
    static bool move_into_project(const std::vector<std::pair<std::string, std::string>>& moves,
                                  std::string* why = nullptr);
    // Whether the solver's result files in the work folder are what a finished run delivers: each
    // holds at least one step and, unless the run was stopped, nothing after its last whole step
    // and as many steps as the other. False with the file that falls short.
    bool results_whole(bool stopped, std::string* short_file);

    kz::forms::EventLoop& loop() { return *loop_; }

private:
    // The common launch of a watched program.
    bool start_watched(const std::vector<std::string>& argv, int start_value, const char* running_key);
    void close_run(int bar);
    void log_line(const std::string& outcome, const std::string& suffix = {});
    // A line of the result log naming an outside program that could not be started, with the reason.
    void log_unstartable(const std::string& why);
    // The head item could not be started: a line of the result log naming it, the box of the key
    // (with the project file that could not be read, when one is given); false.
    bool start_failed(const char* key, const std::string& file = {});
    void finish_state(const char* key);
    // The end of an analysis with whole results: the work folder tidied, the results and the log
    // moved into the project (P: the item's path without extension), its batch state rewritten,
    // then the success line and the next item; a failure says which step and file, and the item
    // stays first in the list.
    void deliver_results(const std::string& path, const std::string& P, int h, const std::string& suffix);
    void advance(bool ok_sound);
    void advance_tail(bool ok_sound);
    void stop_child();
    int item_meshertype();
    std::string item_project_file(const char* ext) const;
    std::string text(const char* key) const { return texts.getString(key); }
    void info_box(const char* key);

    kz::forms::EventLoop* loop_;
    TParameterUI* param_ui_;
    kz::pf::LineCarry carry_;
};

// The program's entry: single instance through "VX_BATCH", then the main form until it closes.
// Returns the exit code.
// Without a window system (no display) the projects named on the command line run in batch; with
// one the main form opens as a window with them in its list.
int jobrunner_main(int argc, char** argv);
int jobrunner_main(int argc, char** argv, kz::forms::WindowSystem* windows);
