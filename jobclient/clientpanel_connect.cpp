// Connecting to and disconnecting from the remote batch server, with the first schedule and
// stock queries, and the take-down after a failed exchange.
#include <cerrno>

#include "clientpanel.h"

using namespace kz::forms;

namespace jobclient {

void TMainForm::connect_server_host() {
    if (connected) return;
    // the sockets library needs no start-up here
    if (host_name.empty()) {
        info_box("サーバー接続に失敗しました(ホスト名取得)");
        return;
    }
    if (port_no < 1 || port_no > 65535) {
        info_box("サーバー接続に失敗しました(connect)");
        return;
    }
    if (!sock.connect(host_name, port_no)) {
        switch (sock.failed_step()) {
            case kz::pf::TcpClient::Step::Host:
                info_box("サーバー接続に失敗しました(ホスト名取得)");
                break;
            case kz::pf::TcpClient::Step::Socket:
                show_message(text("サーバー接続に失敗しました") + "(socket=" + std::to_string(sock.last_errno()) + ")");
                break;
            default:
                info_box("サーバー接続に失敗しました(connect)");
                break;
        }
        return;
    }
    own_address = sock.local_address();
    if (own_address.empty()) {
        const int err = errno;
        sock.close();
        show_message(text("サーバー接続に失敗しました(自ホスト名取得") + "=" + std::to_string(err) + ")");
        return;
    }
    connected = true;
    skipped_.clear();
}

void TMainForm::drop_connection() {
    sock.close();
    lamp(false);
    connected = false;
    DrawList();
    if (exchange_expired_) {
        exchange_expired_ = false;
        info_box("サーバーとの通信が制限時間を過ぎました");
    }
}

bool TMainForm::query_lists() {
    if (!command_send_infsche()) {
        drop_connection();
        info_box("コマンド送信に失敗しました(command_send_infsche)");
        return false;
    }
    if (!command_send_infstk()) {
        drop_connection();
        info_box("コマンド送信に失敗しました(command_send_infstk)");
        return false;
    }
    return true;
}

void TMainForm::ConnectBtnClick() {
    if (busy_) return;
    if (!connected) {
        connect_server_host();
        if (!connected) {
            DrawList();
            return;
        }
        Busy guard(*this);
        SyncTimer.set_enabled(false);
        lamp(true);
        if (!query_lists()) return;
        lamp(false);
        SyncTimer.set_enabled(true);
        DrawList();
        return;
    }
    if (texts.MessageDlg("切断しますか？", MsgType::Information, mbYes | mbNo) != mrYes) return;
    if (!connected || busy_) return;  // a tick inside the question may have taken it down
    SyncTimer.set_enabled(false);
    command_send_end();
    sock.close();
    connected = false;
    DrawList();
}

}  // namespace jobclient
