// Cancelling analyses: all of the server's schedule after a confirmation (DELSCHE), or the
// selected schedule entry when this client queued it (DELPROJ).
#include <cstdio>

#include "clientpanel.h"
#include "net/batch_protocol.h"

using namespace kz::forms;

namespace jobclient {

bool TMainForm::command_send_delsche() {
    if (!connected) return false;
    command_clear();
    return text_send(kz::batch::wire::kDelSche);
}

bool TMainForm::command_send_delproj(int entry) {
    if (!connected) return false;
    command_clear();
    return text_send(std::string(kz::batch::wire::kDelProj) + " " + std::to_string(entry));
}

bool TMainForm::schedule_has_own_entry() const {
    const auto& items = SolvScheduleList.items;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        char host[kMaxHost + 1] = {};
        int entry = 0;
        if (std::sscanf(items[i].c_str(), "%*s --- from %127s %d", host, &entry) == 2 && own_address == host)
            return true;
    }
    return false;
}

void TMainForm::InteruptBtnClick() {
    if (busy_) return;
    // every client's analyses end: ask first
    if (texts.MessageDlg("全ての解析を中止しますか？", MsgType::Confirmation, mbYes | mbNo) != mrYes) return;
    if (busy_) return;
    Busy guard(*this);
    SyncTimer.set_enabled(false);
    lamp(true);
    if (connected && command_send_delsche()) {
        lamp(false);
        SyncTimer.set_enabled(true);
        DrawList();
        return;
    }
    drop_connection();
    info_box("コマンド送信に失敗しました(command_send_delsche)");
}

void TMainForm::InteruptProjBtnClick() {
    if (busy_) return;
    const auto& items = SolvScheduleList.items;
    int idx = SolvScheduleList.item_index;
    if (idx < 0 || idx >= static_cast<int>(items.size())) return;
    if (idx % 2 == 1) --idx;  // the header line of the selected entry
    char host[kMaxHost + 1] = {};
    int entry = 0;
    if (std::sscanf(items[static_cast<size_t>(idx)].c_str(), "%*s --- from %127s %d", host, &entry) != 2) return;
    if (own_address != host) {
        info_box("他クライアントのプロジェクトは中止できません");
        return;
    }
    Busy guard(*this);
    SyncTimer.set_enabled(false);
    lamp(true);
    if (command_send_delproj(entry)) {
        lamp(false);
        SyncTimer.set_enabled(true);
    } else {
        info_box("コマンド送信に失敗しました(command_send_delproj)");
        sock.close();
        lamp(false);
        connected = false;
    }
    DrawList();
}

void TMainForm::SolvScheduleListClick() {
    const int lines = static_cast<int>(SolvScheduleList.items.size());
    const int idx = SolvScheduleList.item_index;
    InteruptProjBtn.enabled = lines >= 2 && idx >= 0 && idx < lines;
}

}  // namespace jobclient
