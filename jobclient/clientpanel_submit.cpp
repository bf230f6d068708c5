// Submission: the analysis input of every queued project is written and handed to the server
// with the project's path and its restart files (ADDSCHE). A failure before anything is sent
// ends the run and keeps the connection; a failure once the command went out leaves the server
// with a partial exchange, so the connection is dropped.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "forms/KZforms_after.h"
#include "forms/KZforms_set.h"
#include "ZfilesData.h"
#include "clientpanel.h"
#include "net/batch_protocol.h"

using namespace kz::forms;

namespace jobclient {

namespace {

enum AddResult { AddSent = 1, AddLocalFailure = 0, AddSendFailure = -1 };

}  // namespace

bool TMainForm::create_exbinfile(int n) {
    if (n < 0 || n >= item_count) return false;
    CZfilesData* data = item_data[static_cast<size_t>(n)];
    const std::string path = item_paths[static_cast<size_t>(n)].substr(0, kMaxPath);
    if (!data->IsReadData() && data->ReadData(path.c_str()) != 1) return false;
    std::error_code ec;
    std::filesystem::create_directories(work_dir, ec);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) loop_->clock().sleep_ms(1000);
        if (data->WriteInputData(work_file.c_str(), path.c_str(), 0) == 1) return true;
    }
    return false;
}

// The ADDSCHE exchange of queue entry n: AddSent, AddLocalFailure (a check failed before the
// command went out; its message is shown) or AddSendFailure (a frame did not go out whole or a
// file could not be read once the command was out).
static int addsche_exchange(TMainForm& f, int n, const std::string& sys_path) {
    if (!f.connected) return AddSendFailure;
    f.command_clear();
    const std::string& work = f.work_file;
    std::FILE* wf = std::fopen(work.c_str(), "rb");
    long wsize = -1;
    if (wf) {
        std::fseek(wf, 0, SEEK_END);
        wsize = std::ftell(wf);
        std::fclose(wf);
    }
    if (wsize <= 0) {
        f.show_message(f.texts.getString("送信ファイル(EXEC.BINP)の読み込みに失敗しました"));
        return AddLocalFailure;
    }
    std::string rst, sol, shl, setp;
    if (!kz::filname(sys_path, ".rst", rst) || !kz::filname(sys_path, ".sol", sol) ||
        !kz::filname(sys_path, ".shl", shl) || !kz::filname(sys_path, ".set", setp))
        return AddLocalFailure;
    auto set = std::make_unique<PRJform_set>();
    if (KZforms_read_set(setp.c_str(), set.get()) != 1) return AddLocalFailure;
    int kind = 1;
    if (set->use_restart != 0) {
        if (!kz::is_regular_file(rst)) return AddLocalFailure;
        int32_t version = 0;
        if (KZforms_version_rst(rst.c_str(), &version) != 1) {
            f.show_message(f.texts.getString("リスタートファイルのバージョンを取得できません"));
            return AddLocalFailure;
        }
        if (version == 2 && set->solver_type == 1) {
            kind = (set->solver2[1] == 1 && kz::is_regular_file(sol) && kz::is_regular_file(shl)) ? 3 : 2;
        } else if (version == 1 && set->solver_type == 0) {
            kind = 2;
        } else {
            f.show_message(f.texts.getString("リスタートファイルのバージョンが一致しません"));
            return AddLocalFailure;
        }
    }
    (void)n;
    if (!f.text_send(std::string(kz::batch::wire::kAddSche) + " " + std::to_string(kind))) return AddSendFailure;
    if (!f.text_send(sys_path)) return AddSendFailure;
    struct Frame {
        const std::string* path;
        const char* read_key;
        const char* send_key;
    };
    const Frame frames[] = {
        {&work, "送信ファイル(EXEC.BINP)の読み込みに失敗しました", "送信ファイル(EXEC.BINP)のデータ送信に失敗しました"},
        {&rst, "送信ファイル(.RST)の読み込みに失敗しました", "送信ファイル(.RST)のデータ送信に失敗しました"},
        {&sol, "送信ファイル(.SOL)の読み込みに失敗しました", "送信ファイル(.SOL)のデータ送信に失敗しました"},
        {&shl, "送信ファイル(.SHL)の読み込みに失敗しました", "送信ファイル(.SHL)のデータ送信に失敗しました"},
    };
    const int nframes = kind == 1 ? 1 : kind == 2 ? 2 : 4;
    for (int i = 0; i < nframes; ++i) {
        const int r = f.file_send(frames[i].path->c_str());
        if (r != 0) {
            f.show_message(f.texts.getString(r == 2 ? frames[i].send_key : frames[i].read_key));
            return AddSendFailure;
        }
    }
    return AddSent;
}

bool TMainForm::command_send_addsche(int n) {
    if (n < 0 || n >= item_count) return false;
    const std::string path = item_paths[static_cast<size_t>(n)];
    if (path.size() > kMaxPath) return false;
    const int r = addsche_exchange(*this, n, path);
    if (r == AddSent) note_sent(path);
    last_addsche_ = r;
    return r == AddSent;
}

void TMainForm::ExecuteBtnClick() {
    if (busy_) return;
    Busy guard(*this);
    SyncTimer.set_enabled(false);
    lamp(true);
    auto empty_queue = [this] {
        while (item_count > 0) DeleteProject(0);
        selected = -1;
    };
    for (int i = 0; i < item_count; ++i) {
        if (!create_exbinfile(i)) {
            empty_queue();
            lamp(false);
            info_box("ソルバー入力ファイル生成に失敗しました");
            SyncTimer.set_enabled(connected);
            DrawList();
            return;
        }
        if (!command_send_addsche(i)) {
            empty_queue();
            if (last_addsche_ == AddLocalFailure && connected) {
                // nothing went out: the connection is still in step
                lamp(false);
                SyncTimer.set_enabled(true);
                DrawList();
                return;
            }
            drop_connection();
            info_box("コマンド送信に失敗しました(command_send_addsche)");
            return;
        }
        LogStr.lines.push_back(text("解析スケジュールに追加しました : ") + item_paths[static_cast<size_t>(i)]);
    }
    empty_queue();
    std::remove(work_file.c_str());
    // the schedule shows the projects at once, not at the next synchronisation
    if (!query_lists()) return;
    lamp(false);
    SyncTimer.set_enabled(connected);
    DrawList();
}

}  // namespace jobclient
