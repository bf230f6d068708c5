// Main form of the remote batch client: the connection to a remote batch server, its schedule
// and its stock of analysed projects, the queue of projects to hand over, the 5-second
// synchronisation that fetches this client's results, and the cancelling of analyses.
// Headless: the controls are plain objects, boxes go through the front end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Localize.h"
#include "forms/forms.h"
#include "net/net.h"

class CZfilesData;
class TParameterUI;

namespace jobclient {

// Default TCP port of the remote batch server.
inline constexpr int kDefaultPort = 7285;
// Size of the receive buffer and of the largest piece handed out by command_recv.
inline constexpr int kRecvBufferSize = 8196;
inline constexpr int kRecvPiece = 4096;
// Longest host field of a reply header, and longest project path handled.
inline constexpr size_t kMaxHost = 127;
inline constexpr size_t kMaxPath = 511;

// Fields of a reply header "TAG host n1 [n2 n3]" (nnum numbers): false when a field is missing,
// the host is longer than kMaxHost bytes or a number is not a whole decimal int.
bool parse_reply_header(const char* line, int nnum, std::string* host, int* nums);

class TMainForm : public kz::forms::Form {
public:
    // exe_path: the program file, two folder levels below the installation root. net_clock:
    // the clock of the socket waits (the system clock when null); the event loop keeps its own.
    TMainForm(kz::forms::FrontEnd& front, kz::forms::EventLoop& loop, const std::string& exe_path,
              TParameterUI* param_ui = nullptr, kz::pf::Clock* net_clock = nullptr);
    ~TMainForm() override;

    // ---- controls ----
    kz::forms::GroupBox RemoteGrp;
    kz::forms::Label ServerLab;
    kz::forms::Edit ServerStr;
    kz::forms::Label PortLab;
    kz::forms::Edit PortStr;
    kz::forms::Button ConnectBtn;
    kz::forms::Label ConnectStr;
    kz::forms::CheckBox SetBtn;
    kz::forms::Panel CommunBar;
    kz::forms::GroupBox ProjectGrp;
    kz::forms::Panel InfileGrp;
    kz::forms::Button InBtn;
    kz::forms::Label InfileName, InfileInfo;
    kz::forms::Button AddBtn, DelBtn, PrmBtn;
    kz::forms::Label SeqLab;
    kz::forms::Button UpBtn, DownBtn;
    kz::forms::Label ProjectLab;
    kz::forms::ListBox ProjectList;
    kz::forms::Button ExecuteBtn;
    kz::forms::GroupBox LogGrp;
    kz::forms::Memo LogStr;
    kz::forms::Label CurrLogStr;
    kz::forms::ProgressBar LogProcess;
    kz::forms::Panel Bevel;
    kz::forms::GroupBox ServerGrp;
    kz::forms::Label SolvScheduleLab;
    kz::forms::ListBox SolvScheduleList;
    kz::forms::Button InteruptBtn, InteruptProjBtn;
    kz::forms::Label SolvAfterLab;
    kz::forms::Memo SolvAfterStr;
    kz::forms::Button CloseBtn;
    kz::forms::FileDialog InfileDialog;
    kz::forms::Timer SyncTimer;

    // ---- fields ----
    std::string own_address;  // this end of the connection, dotted
    std::string host_name;
    int port_no = kDefaultPort;
    bool save_flag = false;
    bool connected = false;
    kz::pf::TcpClient sock;
    std::string install_dir, exe_dir, info_dir, work_dir, work_file, ini_path, avsenv_path;
    std::string sent_path;  // the ".sys" paths handed to the server by this installation
    std::string input_project;
    int input_ok = 0;
    int item_count = 0;
    std::vector<std::string> item_paths;
    std::vector<CZfilesData*> item_data;
    int selected = -1;
    // receive state of the open connection
    int64_t recv_limit_ = -1;  // the largest message length the caller takes (-1: any)
    int64_t recv_expected = -1;
    int64_t recv_delivered = 0;
    int32_t recv_buffered = 0;
    char recv_buf[kRecvBufferSize] = {};
    ::Localize texts;
    // The start-up ended the program (no environment file or no known language).
    bool start_failed = false;

    // ---- entry, settings, refresh ----
    void FormShow();
    void FormClose(kz::forms::CloseAction& action);
    void ServerStrChange();
    void PortStrChange();
    void PortStrKeyPress(char& key);
    void SetBtnClick();
    void clear_logfile();
    void DrawList();
    void Localize();

    // ---- protocol ----
    void command_clear();
    int command_recv(int size, char* buffer, int* end);
    int file_send(const char* path);
    bool command_send_end();
    bool command_send_infsche();
    bool command_send_infstk();
    // Sends one text frame; true when it went out whole.
    bool text_send(const std::string& text);
    // The status text of a solver end code and result kind, cut to size bytes with its NUL.
    void status_comment(int code, int kind, int size, char* out) const;
    std::string status_text(int code, int kind) const;

    // ---- connection ----
    void ConnectBtnClick();
    void connect_server_host();
    // Takes the connection down after a failed exchange.
    void drop_connection();

    // ---- project queue ----
    void InBtnClick();
    // Steps of InBtnClick after the dialog: check the chosen file's project. A refused project leaves in `refusal`
    // which conditions refused it (empty when it may be added), and in `way_out` how to make a copy of it that the
    // server can take, where one can be made (else empty).
    void check_input(const std::string& chosen);
    std::string refusal, way_out;
    void AddBtnClick();
    void DelBtnClick();
    void DeleteProject(int index);
    void UpBtnClick();
    void DownBtnClick();
    void ProjectListClick();
    void PrmBtnClick();

    // ---- submission ----
    void ExecuteBtnClick();
    bool create_exbinfile(int n);
    bool command_send_addsche(int n);

    // ---- synchronisation ----
    void SyncTimerTimer();
    bool command_send_nowsche();
    bool command_send_getstk(int entry, const char* path, int kind);

    // ---- cancelling ----
    void InteruptBtnClick();
    bool command_send_delsche();
    void InteruptProjBtnClick();
    bool command_send_delproj(int entry);
    void SolvScheduleListClick();

    kz::forms::EventLoop& loop() { return *loop_; }
    // True while an exchange runs on the connection.
    bool busy() const { return busy_; }

private:
    // Marks an exchange as running for its lifetime.
    struct Busy {
        explicit Busy(TMainForm& f) : f_(f), was_(f.busy_) { f.busy_ = true; }
        ~Busy() { f_.busy_ = was_; }
        TMainForm& f_;
        bool was_;
    };
    // One reply message that must be a text line: its length (bytes, NULs included) with the line
    // in buffer, -1 on any failure (nothing, an empty message, a line of kRecvPiece bytes or more,
    // refused at its length before the body is awaited).
    int recv_line(char* buffer);
    // The next pair of a list reply into a and b (b_len: the bytes of b): 1 a pair, 0 the end
    // marker, -1 a failure.
    int recv_pair(char* a, char* b, int* b_len = nullptr);
    // One exchange (a command and its whole reply) ends by a deadline on the socket clock, set by
    // command_clear; a body of a result file extends it by its length at a floor rate. Past it the
    // exchange fails like a lost connection and drop_connection says so.
    kz::pf::Clock* net_clock_ = nullptr;
    kz::pf::Millis exchange_deadline_ = -1;
    bool exchange_expired_ = false;
    // The wait allowed for one socket wait of the exchange (0 once it expired).
    kz::pf::Millis exchange_wait();
    void extend_exchange(int64_t body_bytes);
    int reply_pairs_ = 0;
    // The schedule and stock queries; a failure drops the connection and shows its message.
    bool query_lists();
    // Whether the schedule list holds an entry that this client handed over (its header names
    // the own address): only then may this client abort the schedule.
    bool schedule_has_own_entry() const;
    // The communication lamp, repainted at once: bright green while an exchange runs (on), else dark green while
    // connected and black while not. DrawList keeps it in step with the connection.
    void lamp(bool on);
    void show_lamp();
    bool lamp_on_ = false;
    // A plain box with the text of a key.
    void info_box(const std::string& key);
    // A connection that failed: the box of the key; the log and the status line name the host, the port and the
    // reason, and the log how to start the installation's batch server.
    void connect_failed(const std::string& key, const std::string& reason);
    std::string connect_failure_;  // "host:port: reason" of the last failed connection, shown by the status line
    bool failure_shown_ = false;          // the lower status line shows connect_failure_
    std::string status_before_failure_;  // what it showed before
    std::string text(const std::string& key) const { return texts.getString(key); }
    // The connection file: read at start, written at a confirmed close.
    void read_connection_file(const std::string& content);
    bool write_connection_file() const;
    // Submitted projects.
    std::vector<std::string> read_sent() const;
    void note_sent(const std::string& sys_path);
    bool may_receive_into(const std::string& path_line) const;
    // A stock entry skipped once per connection.
    std::vector<int> skipped_;
    // How the last ADDSCHE ended (1 sent, 0 a local check failed, -1 a send failed), and the
    // message of the file a failed GETSTK was receiving (null: nothing to show).
    int last_addsche_ = 1;
    const char* getstk_fail_key_ = nullptr;

    kz::forms::EventLoop* loop_;
    TParameterUI* param_ui_;
    bool busy_ = false;
};

}  // namespace jobclient

// The program's entry: single instance through "VX_RBATCH", then the start-up and the main
// form. Returns the exit code.
// Without a window system (no display) it runs its start-up, says in one line that it needs a display and ends.
int jobclient_main(int argc, char** argv);
int jobclient_main(int argc, char** argv, kz::forms::WindowSystem* windows);
