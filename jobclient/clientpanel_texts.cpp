// English texts of the remote batch client, registered under their Japanese keys, and the
// English captions of the main form.
#include "ProjectFit.h"
#include "clientpanel.h"

namespace jobclient {

namespace {
const char* const kPairs[][2] = {
    {"終了しますか？", "Do you finish this program?"},
    {"コマンド送信に失敗しました(command_send_infsche)", "Command transmission failed(command_send_infsche)"},
    {"コマンド送信に失敗しました(command_send_infstk)", "Command transmission failed(command_send_infstk)"},
    {"入力プロジェクト名 : ", "Input project name : "},
    {"プロジェクトファイル(.sys)が存在しません", "The project file(.sys) is not exist."},
    {"追加できないプロジェクトです", "This project can not be added."},
    {"プロジェクトファイル(.sys)読み込みに失敗しました", "Failed to read project file(.sys)."},
    {"プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました",
     "This project file(.sys) is not latest version. Failed to read."},
    {"同じプロジェクトが既に存在します", "The same project already exists."},
    {"プロジェクトファイルを読込めませんでした", "Failed to read project file."},
    {"ソルバー入力ファイル生成に失敗しました", "Failed to generate solver input file."},
    {"コマンド送信に失敗しました(command_send_addsche)", "Command transmission failed(command_send_addsche)"},
    {"解析スケジュールに追加しました : ", "Added to the analysis schedule : "},
    {"コマンド送信に失敗しました(command_send_delsche)", "Command transmission failed(command_send_delsche)"},
    {"他クライアントのプロジェクトは中止できません", "Projects of other clients can not be canceled."},
    {"コマンド送信に失敗しました(command_send_delproj)", "Command transmission failed(command_send_delproj)"},
    {"コマンド送信に失敗しました(command_send_nowsche)", "Command transmission failed(command_send_nowsche)"},
    {"■プロジェクト名■", "* Project name *"},
    {"[プロジェクト変更無し]", "[Project not changed]"},
    {"[プロジェクト変更されました]", "[Project changed]"},
    {"サーバーに接続する", "Connect to server"},
    {"サーバーから切断する", "Disconnect from server"},
    {"状態 : 接続済み", "Status : Connected"},
    {"状態 : 未接続", "Status : Not connected"},
    {"☆☆　プロジェクトリストに追加できます　☆☆", "++ You can add this project to list ++"},
    {"■■　追加できないプロジェクトです　■■", "-- This project can not be added --"},
    {"サーバー接続に失敗しました(WSAStartup)", "Failed to connect server(WSAStartup)"},
    {"サーバー接続に失敗しました", "Failed to connect server"},
    {"サーバー接続に失敗しました(ホスト名取得)", "Failed to connect server(getting host name)"},
    {"サーバー接続に失敗しました(connect)", "Failed to connect server(connect)"},
    {"サーバー接続に失敗しました(自ホスト名取得", "Failed to connect server(getting own host name"},
    {"バッチサーバーが動いているか確かめてください。インストールのバッチサーバーの起動 : ",
     "Is the batch server running? The installation's batch server starts with: "},
    {" (既定 127.0.0.1:7285、README と docs/batch_server.md を参照)",
     " (127.0.0.1:7285 by default; see the README and docs/batch_server.md)"},
    {"サーバー名がありません", "no server name"},
    {"ポートは 1 から 65535 までです", "the port must be from 1 to 65535"},
    {"ホスト名が見つかりません", "the host name is not known"},
    {"Error! : 情報受信に失敗しました", "Error! : Failed to receive data."},
    {"サーバーとの通信が制限時間を過ぎました", "The exchange with the server took longer than its time limit."},
    {"現在、解析スケジュールはありません", "There are currently no analysis schedule."},
    {"状態", "Status"},
    {"状態 : 解析処理中", "Status : Analysis running"},
    {"現在、解析済みプロジェクトはありません", "There are currently no analyzed project."},
    {"送信ファイル(EXEC.BINP)の読み込みに失敗しました", "Failed to read file to be sent(EXEC.BINP)."},
    {"リスタートファイルのバージョンを取得できません", "Failed to get version of restart file."},
    {"リスタートファイルのバージョンが一致しません", "Restart file version does not match."},
    {"送信ファイル(EXEC.BINP)のデータ送信に失敗しました", "Failed to transmit data of file (EXEC.BINP)."},
    {"送信ファイル(.RST)の読み込みに失敗しました", "Failed to read file to be sent(.RST)."},
    {"送信ファイル(.RST)のデータ送信に失敗しました", "Failed to transmit data of file (.RST)."},
    {"送信ファイル(.SOL)の読み込みに失敗しました", "Failed to read file to be sent(.SOL)."},
    {"送信ファイル(.SOL)のデータ送信に失敗しました", "Failed to transmit data of file (.SOL)."},
    {"送信ファイル(.SHL)の読み込みに失敗しました", "Failed to read file to be sent(.SHL)."},
    {"送信ファイル(.SHL)のデータ送信に失敗しました", "Failed to transmit data of file (.SHL)."},
    {"情報受信に失敗しました(BDSP)", "Failed to receive data(BDSP)"},
    {"情報受信に失敗しました(BSTR)", "Failed to receive data(BSTR)"},
    {"情報受信に失敗しました(RST)", "Failed to receive data(RST)"},
    {"情報受信に失敗しました(SOL)", "Failed to receive data(SOL)"},
    {"情報受信に失敗しました(SHL)", "Failed to receive data(SHL)"},
    {"情報受信に失敗しました(LOG)", "Failed to receive data(LOG)"},
    {"処理中(破壊進行初期で計算不能のため再実行)",
     "Running(Recalculate because of failed to calculate on early step of fracture beginning)"},
    {"正常終了", "Successful"},
    {"正常終了(code:3)", "Successful(code:3)"},
    {"正常終了(code:4)", "Successful(code:4)"},
    {"正常終了(code:5 メモリ不足により中断しました)", "Successful(code:5 Interruption due to insufficient memory)"},
    {"正常終了(code:8)", "Successful(code:8)"},
    {"正常終了(code:9)", "Successful(code:9)"},
    {"正常終了(code:100 中止までの途中結果です)", "Successful(code:100 Results until discontinued)"},
    {"異常終了(code:2 入力データエラー)", "Failed(code:2 Input data error)"},
    {"異常終了(code:3 要素形状が解析に適しません)", "Failed(code:3 Element shape is not suitable for analysis)"},
    {"異常終了(code:4 拘束条件が不安定です)", "Failed(code:4 Constraint condition is unstable)"},
    {"異常終了(code:5 メモリ不足により実行できません)",
     "Failed(code:5 Analysis cannot be executed due to insufficient memory)"},
    {"異常終了(code:6 最初のステップで計算不能)", "Failed(code:6 Failed to calculate in first step)"},
    {"異常終了(code:7 初期で解析不能になりました)", "Failed(code:7 Failed to calculate on early step)"},
    {"異常終了(code:8 ＣＧ法で解が得られませんでした)", "Failed(code:8 CG method could not get an answer)"},
    {"異常終了(code:9 非線形の繰返し計算が未収束でした)", "Failed(code:9 Nonlinear analysis was unconvergence)"},
    {"異常終了(code:100 中止ボタンにより強制終了しました)", "Failed(code:100 Forced termination by stop button)"},
    {"異常終了", "Failed"},
    // questions and log lines beyond the form's original table
    {"切断しますか？", "Do you disconnect from the server?"},
    {"全ての解析を中止しますか？", "Do you abort all analyses on the server?"},
    {"スキップ : このクライアントが送信したプロジェクトではありません : ",
     "Skipped: not a project sent by this client : "},
    {"メッシュ生成用のプロジェクトで、サーバーが実行するのは解析だけです",
     "it is set up for a mesh run, and the server runs analyses only"},
    {"パスが長すぎてサーバーに渡せません。渡せる最大のバイト数 : ",
     "its path is too long for the server; the most it takes, in bytes : "},
};
}  // namespace

void TMainForm::Localize() {
    if (texts.lang() != 1) return;
    batch_fit_texts(texts);
    for (const auto& p : kPairs) texts.setMap(p[0], p[1]);
    caption = "Remote Batch Program (Version13)";
    RemoteGrp.caption = "Remote setting";
    ServerLab.caption = "Server hostname";
    PortLab.caption = "Port number";
    ConnectBtn.caption = "Connect to server";
    ConnectStr.caption = text("状態 : 未接続");
    SetBtn.caption = "Save setting";
    ProjectGrp.caption = "Set analysis projects";
    InfileName.caption = "Input project name : ";
    AddBtn.caption = "Add";
    DelBtn.caption = "Delete";
    PrmBtn.caption = "Setting";
    SeqLab.caption = "Sequence";
    UpBtn.caption = "Up";
    DownBtn.caption = "Down";
    ProjectLab.caption = "Analysis poject list";
    ExecuteBtn.caption = "Add projects to analysis schedule";
    ServerGrp.caption = "Server information";
    SolvScheduleLab.caption = "Analysis schedule";
    InteruptBtn.caption = "Abort all projects";
    InteruptProjBtn.caption = "Abort selected project";
    SolvAfterLab.caption = "Unreturned analyzed project list";
    LogGrp.caption = "Analysis result log";
    CurrLogStr.caption = "Status : ";
    CloseBtn.caption = "Close";
    InfileDialog.filter = "VX Project File(*.sys)|*.sys";
}

}  // namespace jobclient
