// English texts of the batch runner, registered under their Japanese keys.
#include "ProjectFit.h"
#include "runpanel.h"

namespace {
const char* const kPairs[][2] = {
    {"入力プロジェクト名 :", "Input Project Name :"},
    {"☆☆　プロジェクトリストに追加できます　☆☆", "++++　You can add it to projects list　++++"},
    {"■■　追加できないプロジェクトです　■■", "----　This project cannot be add to projects list　----"},
    {"状態 : メッシュ生成プログラム処理中", "State : Meshing is running"},
    {"状態 : 解析プログラム処理中", "State : Analysis is running"},
    {"状態 : 解析プログラム処理中(破壊進行初期で計算不能のため再実行)",
     "State : Analysis is running (recalculate because of failed to calculate on early step of fracture beginning)"},
    {"現在実行中です。強制終了しますか？", "Process is running. Do you stop it?"},
    {"プロジェクトファイル(.sys)が存在しません", "Project file(.sys) is not exist."},
    {"追加できないプロジェクトです", "This project cannot be add."},
    {"プロジェクトファイルの読み込みに失敗しました", "Failed to read this project file."},
    {"プロジェクトファイル(.sys)が最新バージョンではありません。読み込みに失敗しました",
     "This project file(.sys) is not latest version. Failed to read."},
    {"同プロジェクトが既に存在します", "Same project is exist in list."},
    {"プロジェクトファイル構成が適合しませんでした", "Project file component is incorrect."},
    {"状態 : 実行プログラム強制終了中", "State : Killing execution process."},
    {"メッシュ生成・正常終了", "Meshing successful."},
    {"状態 : メッシュ生成プログラム終了", "State : Meshing finish."},
    {"プロジェクトファイルの再構成に失敗しました", "Project files reconstruction failed."},
    {"メッシュ生成・異常終了", "Meshing failed."},
    {"解析・異常終了", "Analysis failed."},
    {"解析・プログラム処理中(破壊進行初期で計算不能のため再実行)",
     "Analysis is running (recalculate because of failed to calculate on early step of fracture beginning)"},
    {"状態 : 解析プログラム終了", "State : Analysis finish."},
    {"解析処理後のファイル削除に失敗しました", "Failed to delete file after analysis."},
    {"終了後処理に失敗しました", "Failed to process after completion of analysis."},
    {"ソルバー入力ファイル生成に失敗しました", "Failed to make input file of solver."},
    {"解析・正常終了", "Analysis successful."},
    {"メモリ不足により中断しました", "Interruption due to memory shortage"},
    {"中止までの途中結果です", "Results until discontinued"},
    {"入力データエラー", "Input data error"},
    {"要素形状が解析に適しません", "Element shape is not suitable for analysis"},
    {"拘束条件が不安定です", "Constraint condition is unstable"},
    {"メモリ不足により実行できません", "Analysis cannot be executed due to insufficient memory"},
    {"最初のステップで計算不能", "Failed to calculate in first step"},
    {"初期で解析不能になりました", "Failed to calculate on early step"},
    {"ＣＧ法で解が得られませんでした", "CG method could not get an answer"},
    {"非線形の繰返し計算が未収束でした", "Nonlinear analysis was unconvergence"},
    {"中止ボタンにより強制終了しました", "Forced termination by stop button"},
    {"メッシュ生成実行に失敗しました", "Meshing failed."},
    {"メッシャー入力ファイル(1)生成に失敗しました", "Mesher input file(1) generation failed."},
    {"メッシャー入力ファイル(2)生成に失敗しました", "Mesher input file(2) generation failed."},
    {"ソルバー入力ファイル(1)生成に失敗しました", "Solver input file(1) generation failed."},
    {"ソルバー入力ファイル(2)生成に失敗しました", "Solver input file(2) generation failed."},
    {"ソルバー実行に失敗しました", "Solver execution failed."},
    {"プロセス生成に失敗しました", "Process creation failed."},
    {"起動できなかったプログラム : ", "Program that could not be started : "},
    {"結果ファイルが不完全です : ", "Result file is incomplete : "},
    {"プロジェクトファイル(.set)の読み込みに失敗しました", "Failed to read project file(.set)."},
    {"パイプ生成に失敗しました", "PIPE creation failed."},
    {"ハンドル受け取りに失敗しました", "Handle receiving failed."},
    {"ハンドルクローズに失敗しました", "Handle closing failed."},
    {"ログファイル用フォルダの作成に失敗しました", "Failed to create folder for log file."},
    {"ログファイルの作成に失敗しました", "Failed to create log file."},
    {"ログファイルを開けませんでした", "Failed to open log file."},
    {"ファイルコピーに失敗しました:", "Failed to copy file:"},
    {"ディスクの空き容量がありません", "No space left on device"},
};
}  // namespace

void TMainForm::Localize() {
    if (texts.lang() != 1) return;
    batch_fit_texts(texts);
    for (const auto& p : kPairs) texts.setMap(p[0], p[1]);
    caption = "Batch Program (Mesh/Analysis) (Vesion13)";
    ProjectGrp.caption = "Set Projects";
    AddBtn.caption = "Add";
    DelBtn.caption = "Delete";
    PrmBtn.caption = "Config";
    SeqLab.caption = "Sequence";
    UpBtn.caption = "Up";
    DownBtn.caption = "Down";
    ProjectLab.caption = "Run Projects";
    LogGrp.caption = "Result Log";
    SoundOn.caption = "Sound";
    CurrLogStr.caption = "State:";
    ExecuteBtn.caption = "Run";
    InteruptBtn.caption = "Stop";
    CloseBtn.caption = "Close";
    InfileDialog.filter = "VX project file(*.sys)|*.sys";
}
