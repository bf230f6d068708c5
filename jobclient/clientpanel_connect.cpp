// Connecting to and disconnecting from the remote batch server, with the first schedule and
// stock queries, and the take-down after a failed exchange.
#include <cerrno>
#include <cstring>

#include "clientpanel.h"
#include "shscript/shscript.h"

using namespace kz::forms;

namespace jobclient {

void TMainForm::connect_failed(const std::string& key, const std::string& reason) {
    const std::string where = host_name + ":" + std::to_string(port_no);
    connect_failure_ = where + ": " + reason;
    // the command as it can be pasted into a shell, whatever the installation's path holds
    const std::string server = exe_dir + "batchserver";
    std::string command;
    if (!kz::pf::sh_quote(server, &command)) command = server;
    LogStr.lines.push_back(text(key) + " : " + connect_failure_ + ". " +
                           text("バッチサーバーが動いているか確かめてください。インストールのバッチサーバーの起動 : ") +
                           command + text(" (既定 127.0.0.1:7285、README と docs/batch_server.md を参照)"));
    show_message(text(key) + "\n" + connect_failure_);
}

void TMainForm::connect_server_host() {
    if (connected) return;
    connect_failure_.clear();
    // the sockets library needs no start-up here
    if (host_name.empty()) {
        connect_failed("サーバー接続に失敗しました(ホスト名取得)", text("サーバー名がありません"));
        return;
    }
    if (port_no < 1 || port_no > 65535) {
        connect_failed("サーバー接続に失敗しました(connect)", text("ポートは 1 から 65535 までです"));
        return;
    }
    if (!sock.connect(host_name, port_no)) {
        switch (sock.failed_step()) {
            case kz::pf::TcpClient::Step::Host:
                connect_failed("サーバー接続に失敗しました(ホスト名取得)", text("ホスト名が見つかりません"));
                break;
            case kz::pf::TcpClient::Step::Socket:
                connect_failure_ = host_name + ":" + std::to_string(port_no) + ": " + std::strerror(sock.last_errno());
                show_message(text("サーバー接続に失敗しました") + "(socket=" + std::to_string(sock.last_errno()) + ")\n" +
                             connect_failure_);
                break;
            default:
                connect_failed("サーバー接続に失敗しました(connect)", std::strerror(sock.last_errno()));
                break;
        }
        return;
    }
    own_address = sock.local_address();
    if (own_address.empty()) {
        const int err = errno;
        sock.close();
        connect_failure_ = host_name + ":" + std::to_string(port_no) + ": " + std::strerror(err);
        show_message(text("サーバー接続に失敗しました(自ホスト名取得") + "=" + std::to_string(err) + ")\n" +
                     connect_failure_);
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
