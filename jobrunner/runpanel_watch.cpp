// The 5-second watch of the running outside program: progress, stop, outcome and result
// codes, results back into the project, next item.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "forms/KZforms_after.h"
#include "forms/KZforms_results.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "ZfilesData.h"
#include "runpanel.h"

using namespace kz::forms;

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Reason text of a solver end code, for runs with stored results and without.
struct Outcome {
    int h;
    bool coded_with;        // code shown on a run with results
    const char* with_text;  // reason on a run with results (null: code only)
    const char* without_text;
};

const Outcome kOutcomes[] = {
    {-2, false, nullptr, "入力データエラー"},
    {-3, true, nullptr, "要素形状が解析に適しません"},
    {-4, true, nullptr, "拘束条件が不安定です"},
    {-5, true, "メモリ不足により中断しました", "メモリ不足により実行できません"},
    {-6, false, nullptr, "最初のステップで計算不能"},
    {-7, false, nullptr, "初期で解析不能になりました"},
    {-8, true, nullptr, "ＣＧ法で解が得られませんでした"},
    {-9, true, nullptr, "非線形の繰返し計算が未収束でした"},
    {-100, true, "中止までの途中結果です", "中止ボタンにより強制終了しました"},
};

// The project's path and the outcome's line appended to the project's copy of the solver log, on a line of their own
// (the copy is made when it does not exist).
bool append_outcome(const std::string& copy, const std::string& project, const std::string& line) {
    std::FILE* f = std::fopen(copy.c_str(), "a+");
    if (!f) return false;
    bool fresh_line = true;
    if (std::fseek(f, -1, SEEK_END) == 0) fresh_line = std::fgetc(f) == '\n';
    const bool ok =
        std::fprintf(f, "%sjobrunner: %s: %s\n", fresh_line ? "" : "\n", project.c_str(), line.c_str()) > 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool TMainForm::get_stdin(const char* text, std::string* word, int* number, int* flag, std::string* reason) {
    word->clear();
    *number = 0;
    *flag = 0;
    if (reason) reason->clear();
    size_t len = text ? std::strlen(text) : 0;
    if (len < 5) return false;
    for (size_t p = len - 5 + 1; p-- > 0;) {
        const char* s = text + p;
        bool sv = std::strncmp(s, "##$$ExSv", 8) == 0;
        if (!sv && std::strncmp(s, "##$$ExJp4", 9) != 0 && std::strncmp(s, "##$$ExCommon", 12) != 0) continue;
        // bounded parse of the tagged line: tag, word, number [, flag]
        std::string line(s, strcspn(s, "\r\n"));
        std::istringstream is(line);
        std::string tag, w;
        is >> tag >> w;
        if (w.size() > 63) w.resize(63);
        *word = w;
        long n = 0, f = 0;
        if (is >> n) {
            *number = static_cast<int>(n);
            if (sv && (is >> f)) {
                *flag = static_cast<int>(f);
                if (reason && w == "end") {
                    std::getline(is, *reason);
                    reason->erase(0, reason->find_first_not_of(' '));
                    if (reason->size() > 400) reason->resize(400);
                }
            }
        }
        return true;
    }
    return false;
}

bool TMainForm::solver_check() {
    return KZforms_short_result(exec_bdsp_path.c_str(), exec_bstr_path.c_str(), true) == nullptr;
}

bool TMainForm::solver_interupt(const char* set_path, int value) {
    auto set = std::make_unique<PRJform_set>();
    std::memset(static_cast<void*>(set.get()), 0, sizeof(PRJform_set));
    if (KZforms_read_set(set_path, set.get()) != 1) return false;
    set->interupted = value;
    return KZforms_write_set(set_path, set.get()) == 1;
}

void TMainForm::SoundOnClick() { sound_on = SoundOn.checked; }

void TMainForm::close_run(int bar) {
    running = false;
    SyncTimer.set_enabled(false);
    if (child_process) {
        // the end handling moves the program's files: it must have ended first
        if (child_process->running()) child_process->wait(loop_->clock(), 5000, 100);
        if (child_process->running()) child_process->stop(loop_->clock());
        child_process->close_pipe();
    }
    LogProcess.set_position(bar);
}

void TMainForm::log_line(const std::string& outcome, const std::string& suffix) {
    char head[32];
    std::snprintf(head, sizeof head, "NO.%d (", done_count + 1);
    std::string line = head + now_stamp() + ") " + outcome;
    if (!suffix.empty()) line += " " + suffix;
    LogStr.lines.push_back(line);
}

void TMainForm::finish_state(const char* key) {
    CurrLogStr.font_color = 0;
    CurrLogStr.caption = text(key);
}

void TMainForm::advance(bool ok_sound) {
    ++done_count;
    if (!ok_sound) ++failed_count;
    DeleteProject(0);
    if (item_count > 0 && !run_process(0, 0)) {
        DrawList();
        return;
    }
    advance_tail(ok_sound);
}

void TMainForm::advance_tail(bool ok_sound) {
    stop_request = false;
    if (sound_on) front().play_sound(ok_sound ? sound_ok_path : sound_fail_path);
    DrawList();
}

void TMainForm::SyncTimerTimer() {
    if (!running || !child_process || item_count < 1) return;
    kz::pf::Clock& clock = loop_->clock();
    char buf[1024] = {};
    std::string chunk;
    if (child_process->running()) {
        if (stop_request) {
            child_process->stop(clock);  // the program and everything it started
            chunk = "NO";
        } else {
            long n = child_process->read_some(buf, 1000);
            if (n > 0) chunk = carry_.take(std::string_view(buf, static_cast<size_t>(n)));
            if (chunk.empty()) chunk = "NO";
        }
    } else {
        long n = child_process->read_some(buf, 1000);
        if (n > 0) {
            chunk = carry_.take(std::string_view(buf, static_cast<size_t>(n)));
            if (chunk.empty()) chunk = "NO";
        } else {
            chunk = carry_.take({}, true);
            if (chunk.empty()) chunk = "##$$ExCommon end -1 0";
        }
    }

    std::string word, reason;
    int number = 0, flag = 0;
    int h = 0;
    int results = 0;
    if (get_stdin(chunk.c_str(), &word, &number, &flag, &reason)) {
        if (word == "end")
            h = number >= 0 ? 1 : number;
        else if (word == "proc")
            LogProcess.set_position(number);
        // a solver line with flag 1 ends the run with stored results whatever its word: a progress
        // line with it is an end without code
        results = flag;
    }
    const std::string kind = item_kinds[0];
    if (stop_request && kind == "type_3") {
        if (child_process->running()) child_process->stop(clock);
        h = -100;
        results = solver_check() ? 1 : 0;
    }

    const std::string path = item_paths[0];
    std::string P;
    kz::filname(path, "", P);
    int mt = item_meshertype();

    if (kind == "type_1" && mt == 3) {
        if (h == 0) return;
        close_run(100);
        if (h > 0) {
            log_line(text("メッシュ生成・正常終了"));
            finish_state("状態 : メッシュ生成プログラム終了");
            if (KZforms_rewrite_batch_sync_mesher2(path.c_str()) == 1) {
                advance(true);
            } else {
                info_box("プロジェクトファイルの再構成に失敗しました");
                DrawList();
            }
        } else {
            log_line(text("メッシュ生成・異常終了"));
            finish_state("状態 : メッシュ生成プログラム終了");
            if (!stop_request)
                advance(false);
            else
                advance_tail(false);
        }
        return;
    }

    if (kind == "type_1") {
        if (h == 0) return;
        close_run(70);
        // a mesh that cannot be turned into the project's model is a failed run
        bool ok = exists(fdneut_path) && fidap_filechg();
        log_line(text(ok ? "メッシュ生成・正常終了" : "メッシュ生成・異常終了"));
        LogProcess.set_position(100);
        finish_state("状態 : メッシュ生成プログラム終了");
        delete_file_type2();
        if (ok && KZforms_rewrite_batch_sync_mesher(path.c_str()) != 1) {
            info_box("プロジェクトファイルの再構成に失敗しました");
            DrawList();
            return;
        }
        if (!stop_request)
            advance(ok);
        else
            advance_tail(ok);
        return;
    }

    // analysis
    if (h >= 0 && results != 1) return;
    auto suffix = [&](bool with) -> std::string {
        for (const auto& o : kOutcomes) {
            if (o.h != h) continue;
            const char* reason = with ? o.with_text : o.without_text;
            if (with && !o.coded_with) return {};
            std::string s = "(code:" + std::to_string(-h);
            if (reason) s += " " + text(reason);
            return s + ")";
        }
        return {};
    };
    // the solver's reason after the outcome of a failed run
    auto with_reason = [&](std::string s) {
        if (!reason.empty()) s += (s.empty() ? "" : " ") + reason;
        return s;
    };
    // the project's copy of a failed run's log ends with the outcome as the on-screen log has it (and is that line
    // alone when the solver could write no log)
    auto copy_log = [&] {
        const std::string copy = P + ".log";
        if (exists(solver_log_path) && KZfutil_copy_file(solver_log_path.c_str(), copy.c_str()) != 1) return false;
        return append_outcome(copy, path, LogStr.lines.empty() ? std::string() : LogStr.lines.back());
    };
    // a run without results: the work folder is cleaned and the log kept with the project
    auto clean_without_results = [&] {
        const char* failure = nullptr;
        if (KZform_after_solver_clean(-1, work_dir.c_str()) != 1)
            failure = "解析処理後のファイル削除に失敗しました";
        else if (!copy_log())
            failure = "終了後処理に失敗しました";
        if (!failure) return true;
        info_box(failure);
        DrawList();
        return false;
    };

    if (h <= -9000) {
        close_run(100);
        if (h >= -9001)
            log_line(text("解析・異常終了"), with_reason("(code:6 " + text("最初のステップで計算不能") + ")"));
        else
            log_line(text("解析・プログラム処理中(破壊進行初期で計算不能のため再実行)"));
        finish_state("状態 : 解析プログラム終了");
        if (!clean_without_results()) return;
        if (h >= -9001) {
            advance(false);
            return;
        }
        int n = -9001 - h;
        if (!run_process(1, n)) {
            DrawList();
            return;
        }
        stop_request = false;
        if (sound_on) front().play_sound(sound_fail_path);
        DrawList();
        return;
    }

    std::string short_file;
    if (results == 1) {
        close_run(100);
        finish_state("状態 : 解析プログラム終了");
        if (results_whole(h == -100, &short_file)) {
            deliver_results(path, P, h, suffix(true));
            return;
        }
        // the solver said it stored steps, but its files hold none or end short: a failed run
    } else {
        close_run(100);
        finish_state("状態 : 解析プログラム終了");
    }

    // ended without stored results
    if (short_file.empty())
        log_line(text("解析・異常終了"), with_reason(suffix(false)));
    else
        log_line(text("解析・異常終了"), "(" + text("結果ファイルが不完全です : ") + short_file + ")");
    if (!clean_without_results()) return;
    if (!stop_request)
        advance(false);
    else
        advance_tail(false);
}

void TMainForm::deliver_results(const std::string& path, const std::string& P, int h, const std::string& suffix) {
    auto failed = [&](const char* key, const std::string& detail) {
        log_line(text("解析・異常終了"), "(" + text(key) + (detail.empty() ? "" : " " + detail) + ")");
        info_box(key);
        DrawList();
    };
    if (KZform_after_solver_clean(1, work_dir.c_str()) != 1) {
        failed("解析処理後のファイル削除に失敗しました", {});
        return;
    }
    // the results go in as one set, the log beside them; the success line only once they are there
    std::vector<std::pair<std::string, std::string>> moves = {{tmp_bdsp_path, P + ".Bdsp"},
                                                              {tmp_bstr_path, P + ".Bstr"}};
    if (exists(tmp_rst_path)) {
        moves.push_back({tmp_rst_path, P + ".rst"});
        if (exists(tmp_sol_path)) moves.push_back({tmp_sol_path, P + ".sol"});
        if (exists(tmp_shl_path)) moves.push_back({tmp_shl_path, P + ".shl"});
    }
    if (KZfutil_copy_file(solver_log_path.c_str(), (P + ".log").c_str()) != 1) {
        failed("終了後処理に失敗しました", P + ".log");
        return;
    }
    std::string why;
    if (!move_into_project(moves, &why)) {
        failed("終了後処理に失敗しました", why);
        return;
    }
    if (KZforms_rewrite_batch_sync_solver(path.c_str()) != 1) {
        failed("プロジェクトファイルの再構成に失敗しました", path);
        return;
    }
    log_line(text("解析・正常終了"), suffix);
    // the outcome with the log kept beside the results (a note: the results stand without it)
    append_outcome(P + ".log", path, LogStr.lines.back());
    solver_interupt((P + ".set").c_str(), h == -1 ? 1 : 0);
    advance(true);
}
