// The texts of updater: each Japanese text is the key of its English twin in the string table,
// registered only while English is chosen. Numbered from 1 as the tables are.
#pragma once

namespace updater {

struct TextPair {
    const char* jp;
    const char* en;
};

// Rows of the package summary.
inline constexpr TextPair kSummaryTexts[15] = {
    {"更新プログラムが壊れている可能性があります", "Revision up program may be broken."},  // 1
    {"更新プログラムを確かめてください", "Please check revision up program."},  // 2
    {"更新可能ＯＳ : Win32", "Updatable OS : Win32"},  // 3
    {"更新可能ＯＳ : Win64", "Updatable OS : Win64"},  // 4
    {"更新可能ＯＳ : 不明", "Updatable OS : Unknown"},  // 5
    {"更新可能バージョン : ", "Updatable Version : "},  // 6
    {"更新可能エディション : Alder edition", "Updatable Edition : Alder edition"},  // 7
    {"更新可能エディション : Birch edition", "Updatable Edition : Birch edition"},  // 8
    {"更新可能エディション : Dogwood edition", "Updatable Edition : Dogwood edition"},  // 9
    {"更新可能エディション : ハーバー（サーバー）", "Updatable Edition : Harbor server"},  // 10
    {"更新可能エディション : 不明", "Updatable Edition : Unknown"},  // 11
    {"更新後リビジョン : -> ", "Revision after update  : -> "},  // 12
    {"更新ディレクトリ数 : ", "Number of updated directories : "},  // 13
    {"更新ファイル数 : 新規 - ", "Number of updated files : New         - "},  // 14
    {"　　　　　　　 : 入替 - ", "                        : Replacement - "},  // 15
};

// Why an update list is not usable, shown below the two rows of a broken list (numbered as updProblem).
inline constexpr TextPair kProblemTexts[5] = {
    {"更新リストを開けません : ", "The update list cannot be opened : "},  // 1
    {"項目数が 0 から 100 の範囲外です : ", "A count is outside 0 to 100 : "},  // 2
    {"項目がそろわないうちにリストが終わっています : ", "The list ends before all entries of : "},  // 3
    {"インストールの外を指す項目です : ", "An entry points outside the installation : "},  // 4
    {"更新するディレクトリもファイルもありません", "The list names no directory or file to update"},  // 5
};

// Pairs of the installation lines and the check list.
inline constexpr TextPair kCheckTexts[23] = {
    {"指定ディレクトリ : ", "Set Directory :"},  // 1
    {"( デフォルト - ", "( Default - "},  // 2
    {"/opt/", "/opt/"},  // 3
    {"*****  ディスク内情報  *****", "*****  Information  *****"},  // 4
    {" ⇒ ＯＫ", " -> OK"},  // 5
    {" ⇒ 不適合", " -> incompatible"},  // 6
    {"ＯＳタイプ : Win32 OS", "OS TYPE : Win32"},  // 7
    {"ＯＳタイプ : Win64 OS", "OS TYPE : Win64"},  // 8
    {"ＯＳタイプ : UNKNOWN", "OS TYPE : Unknown"},  // 9
    {"バージョン : ", "VERSION : "},  // 10
    {"エディション : Alder edition", "EDITION : Alder Edition"},  // 11
    {"エディション : Birch edition", "EDITION : Birch Edition"},  // 12
    {"エディション : Dogwood edition", "EDITION : Dogwood Edition"},  // 13
    {"エディション : ハーバー(サーバー)", "EDITION : Harbor server"},  // 14
    {"エディション : UNKNOWN", "EDITION : Unknown"},  // 15
    {"現在リビジョン : ", "CURRENT REVISION : "},  // 16
    {"(同rev)", "(Same revision)"},  // 17
    {"更新ファイル群 : ", "UPDATE FILE GROUP :"},  // 18
    {"　↓", "   :"},  // 19
    {"更新不可能です。更新不要か環境が合っていません。", "Cannot update. No update required or environment is not suitable."},  // 20
    {"更新可能です。「更新実行」を押してください。", "Update is available. Click \"Execute\"."},  // 21
    {"VOXARAのインストールディレクトリを指定してください", "Specify the directory of the installed VOXARA."},  // 22
    {"VOXARAのディレクトリではありません。再指定してください", "This is not the directory for the VOXARA. Please reassign it."},  // 23
};

// Why a chosen folder is not taken (each followed by the folder or the file), and the last line of the check list
// once the package has been applied.
inline constexpr TextPair kChoiceTexts[3] = {
    {"このフォルダには更新プログラムがあります (更新パッケージのフォルダで、インストールではありません) : ",
     "This folder holds the update program (it is an update package's folder, not an installation) : "},  // 1
    {"インストールのバージョンファイルを開けません : ", "The installation's version file cannot be opened : "},  // 2
    {"この更新パッケージは適用済みです。もう一度適用するには更新プログラムを起動し直してください。",
     "This update package has been applied. Start the updater again to apply it once more."},  // 3
};

// Pairs of the update run (1 to 8) and of the result dialog (9 to 11).
inline constexpr TextPair kRunTexts[11] = {
    {"ディレクトリ更新数 : ", "Number of update directory : "},  // 1
    {"  ディレクトリ作成に失敗しました ( ", "  Failed to create directory. ( "},  // 2
    {"  ディレクトリ作成に成功しました ( ", "  Successfully created directory. ( "},  // 3
    {"  ディレクトリ作成をスキップしました ( ", "  Skipped directory creation. ( "},  // 4
    {"新規ファイル　ファイル数 : ", "New file - Number of files : "},  // 5
    {"  コピーに失敗しました ( ", "  Failed to copy. ( "},  // 6
    {"  コピーに成功しました ( ", "  Successfully copied. ( "},  // 7
    {"入替ファイル　ファイル数 : ", "Replacement file - Number of files : "},  // 8
    {"###  更新結果  ###", "###  Update Result  ###"},  // 9
    {"更新に失敗したファイルがあります", "Update failed."},  // 10
    {"更新に成功しました", "Update successful."},  // 11
};

// The line of the version file the run wrote, after the replacement files (registered by the main form).
inline constexpr TextPair kVersionText = {"  バージョンファイルを書き換えました ( ", "  Version file written. ( "};

// The key of pair (or row) n of a table.
template <int N>
constexpr const char* key(const TextPair (&table)[N], int n) {
    return table[n - 1].jp;
}

// The main form registers pairs 1 to kMainFormRunPairs of kRunTexts; the dialog the rest.
inline constexpr int kMainFormRunPairs = 8;

}  // namespace updater
