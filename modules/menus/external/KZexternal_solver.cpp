// The module external_solver: runs the solver generation that the deck's title card names on "EXEC.INP" in the
// work folder, follows its progress, turns its end code into a message, tidies the work folder, and repeats runs
// that end in an initial fracture.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "KZexternal.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_results.h"
#include "forms/KZforms_set.h"
#include "misc/KZmisc.h"
#include "ev.h"
#include "files/KZfiles.h"
#include "misc/KZpaths.h"
#include "om.h"

int KZfunc_external_solver(OMobj_id module, int mode, OMobj_id menu);
void KZfunc_external_solver_watch(void* arg);
int KZfunc_external_solver_result(const char* folder);
int KZfunc_external_solver_setflag(const char* folder, int value);

namespace {

const char* const kReport = "external_solver";
constexpr int kPeriod = 10000;
constexpr int kEndWait = 5000;  // the solver's files settle before the folder is tidied

const char* title() { return KZlang_text("Analysis Solver", "解析処理プログラム"); }
const char* repeat_text() {
    return KZlang_text("Processing(Repeat because of initial fracture)",
                       "プログラム処理中(骨折初期で完全破断のため再実行)");
}

// The solver's own end codes: the message with usable results and the one without.
struct EndRow {
    int code;
    const char* ok_en;
    const char* ok_ja;
    const char* bad_en;
    const char* bad_ja;
};

const EndRow kEndRows[] = {
    {-2, "Successfully finished(code:2)", "正常終了(code:2)", "Abnormally finished(code:2 Input data error)",
     "異常終了(code:2 入力データエラー)"},
    {-3, "Successfully finished(code:3)", "正常終了(code:3)",
     "Abnormally finished(code:3 Element is unsuitable for analysis)", "異常終了(code:3 要素形状が解析に適しません)"},
    {-4, "Successfully finished(code:4)", "正常終了(code:4)", "Abnormally finished(code:4 Inadequate Constraint)",
     "異常終了(code:4 拘束条件が不安定です)"},
    {-5, "Successfully finished(code:5 Insufficient memory)", "正常終了(code:5 メモリ不足により中断しました)",
     "Abnormally finished(code:5 Insufficient memory)", "異常終了(code:5 メモリ不足により実行できません)"},
    {-6, "Successfully finished(code:6)", "正常終了(code:6)", "Abnormally finished(code:6 Initially broken)",
     "異常終了(code:6 初期で完全破断しました)"},
    {-7, "Successfully finished(code:7)", "正常終了(code:7)",
     "Abnormally finished(code:7 Can not solve at initial step)", "異常終了(code:7 初期で解析不能になりました)"},
    {-8, "Successfully finished(code:8)", "正常終了(code:8)", "Abnormally finished(code:8 Can not solve by CG-method)",
     "異常終了(code:8 ＣＧ法で解が得られませんでした)"},
    {-9, "Successfully finished(code:9)", "正常終了(code:9)",
     "Abnormally finished(code:9 Non-linear analysis is not converged)",
     "異常終了(code:9 非線形の繰返し計算が未収束でした)"},
    {-100, "Successfully finished(code:100 Result until aborted)", "正常終了(code:100 中止までの途中結果です)",
     "Abnormally finished(code:100 Aborted by stop bottom)", "異常終了(code:100 中止ボタンにより強制終了しました)"},
};

enum class Outcome { Success, Failure, Repeat };

// Outcome and message of the end state E (1 for a code of 0 or more, else the code) with the results flag.
Outcome judge(int e, int flag, std::string& mess) {
    if (e >= 0) {
        mess = kz::ext::success_text();
        return Outcome::Success;
    }
    for (const EndRow& r : kEndRows)
        if (r.code == e) {
            mess = flag ? KZlang_text(r.ok_en, r.ok_ja) : KZlang_text(r.bad_en, r.bad_ja);
            return flag ? Outcome::Success : Outcome::Failure;
        }
    if (e == -9000 || e == -9001) {
        mess = KZlang_text(kEndRows[4].bad_en, kEndRows[4].bad_ja);
        return Outcome::Failure;
    }
    if (e <= -9002) {
        mess = repeat_text();
        return Outcome::Repeat;
    }
    mess = kz::ext::failure_text();
    return Outcome::Failure;
}

// The text after the code and flag of the last end line in text: the solver's reason for a failed run.
std::string end_reason(const std::string& text) {
    const size_t at = text.rfind("##$$ExSv end");
    if (at == std::string::npos) return {};
    const size_t eol = std::min(text.find_first_of("\r\n", at), text.size());
    std::istringstream in(text.substr(at, eol - at));
    std::string tag, word;
    long code = 0, flag = 0;
    if (!(in >> tag >> word >> code >> flag)) return {};
    std::string rest;
    std::getline(in, rest);
    const size_t first = rest.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : rest.substr(first);
}

void after_clean(int mode, const std::string& dir, bool have_dir) {
    if (have_dir && KZform_after_solver_clean(mode, dir.c_str()) == 1) return;
    kz::ext::fail(kReport, "KZform_after_solver_clean(" + std::to_string(mode) + ")");
}

// The after-run steps, once the end has settled.
void finish(void* arg) {
    auto* job = static_cast<KexternalJob*>(arg);
    EVdel_select(EV_TIMEOUT, 0, finish, nullptr, job, kEndWait);
    const OMobj_id menu = kz::ext::menu_of(job->module);
    const int e = job->state;
    int flag = job->flag;
    std::string dir;
    const bool have_dir = kz::ext::get_str(kReport, menu, "temp_dir", dir);
    // a stopped run, or one whose end line gave no code: usable when results were stored
    if (e == -100) flag = have_dir ? KZfunc_external_solver_result(dir.c_str()) : 0;
    std::string mess;
    Outcome out = judge(e, flag, mess);
    if (out == Outcome::Success && e != -100 && have_dir) {
        // the results are taken only as a run that ended by itself delivers them: every step whole, as many in
        // each file; otherwise the run failed as one without results, and the short file is named
        const std::string bdsp = kz::ext::in_folder(dir, "EXEC.Bdsp"), bstr = kz::ext::in_folder(dir, "EXEC.Bstr");
        if (const char* bad = KZforms_short_result(bdsp.c_str(), bstr.c_str(), false)) {
            kz::ext::fail(kReport, KZlang_text("Result file is incomplete : ", "結果ファイルが不完全です : ") +
                                       std::string(bad));
            out = judge(e >= 0 ? -1 : e, 0, mess);
        }
    }
    if (out == Outcome::Repeat) {
        kz::ext::set_int(kReport, menu, "wait_time", 0);
        kz::ext::set_str(kReport, menu, "wait_mess", mess);
        after_clean(2, dir, have_dir);
        const int n = -e - 9001;
        if (n < 1) kz::ext::fail(kReport, "Repeat No. is not >= 1.");
        if (have_dir) {
            const std::string org = kz::ext::in_folder(dir, "EXEC.ORG");
            const std::string inp = kz::ext::in_folder(dir, "EXEC.INP");
            if (KZfiles_rewrite_exinp(org.c_str(), inp.c_str(), n) != 1)
                kz::ext::fail(kReport, "KZfiles_rewrite_exinp");
            std::remove(org.c_str());
        }
        kz::ext::release(job);
        kz::ext::set_int(kReport, menu, "solver", 2);
        return;
    }
    kz::ext::set_int(kReport, menu, "wait_time", 100);
    kz::ext::set_str(kReport, menu, "wait_mess", mess);
    // the solver's own words on what failed
    if (out == Outcome::Failure && !job->reason.empty()) kz::ext::fail(kReport, job->reason);
    after_clean(out == Outcome::Success ? 1 : -1, dir, have_dir);
    kz::ext::set_int(kReport, menu, "fs_refresh", 1);
    kz::ext::set_int(kReport, menu, "active", 1);
    kz::ext::set_int(kReport, menu, "solver", 0);
    kz::ext::release(job);
    if (out == Outcome::Success && have_dir) KZfunc_external_solver_setflag(dir.c_str(), e == -100 ? 1 : 0);
}

}  // namespace

int KZfunc_external_solver_result(const char* folder) {
    const std::string dir = folder ? folder : "";
    const std::string bdsp = kz::ext::in_folder(dir, "EXEC.Bdsp"), bstr = kz::ext::in_folder(dir, "EXEC.Bstr");
    return KZforms_short_result(bdsp.c_str(), bstr.c_str(), true) ? 0 : 1;
}

int KZfunc_external_solver_setflag(const char* folder, int value) {
    const std::string path = kz::ext::in_folder(folder ? folder : "", "vx_tmp.set");
    auto set = std::make_unique<PRJform_set>();
    if (KZforms_read_set(path.c_str(), set.get()) != 1) return 0;
    set->interupted = value;
    return KZforms_write_set(path.c_str(), set.get()) == 1 ? 1 : 0;
}

void KZfunc_external_solver_watch(void* arg) {
    auto* job = static_cast<KexternalJob*>(arg);
    const OMobj_id menu = kz::ext::menu_of(job->module);
    const std::string text = kz::ext::tick_text(job, "##$$ExSv end -100");
    char word[32];
    int code = 0, flag = 0;
    KZfunc_external_solver_tag(text.c_str(), word, &code, &flag);
    int e = 0;
    if (std::strncmp(word, "end", 3) == 0)
        e = code >= 0 ? 1 : code;
    else if (std::strncmp(word, "proc", 4) == 0)
        kz::ext::set_int(kReport, menu, "wait_time", code);
    if (e == 0) return;
    // The end: no more ticks; the after-run steps follow once the solver's files have settled.
    kz::ext::stop_watch(job);
    job->state = e;
    job->code = code;
    job->flag = flag;
    job->reason = end_reason(text);
    EVadd_select(EV_TIMEOUT, 0, finish, nullptr, job, kEndWait);
}

int KZfunc_external_solver(OMobj_id module, int mode, OMobj_id menu) {
    if (kz::ext::check_idle(module, kReport) != 1) return -1;
    std::string dir;
    if (!kz::ext::get_str(kReport, menu, "temp_dir", dir)) return -1;
    int32_t version = 0;
    if (KZforms_version_exinp(kz::ext::in_folder(dir, "EXEC.INP").c_str(), &version) != 1) {
        kz::ext::fail(kReport, "KZforms_version_exinp");
        return -1;
    }
    char program[512];
    KZfutil_get_binname(version == 2 ? "fea_core2.exe" : "fea_core.exe", program);
    OMset_name_int_val(menu, OMstr_to_name("log_on"), 1);
    OMset_name_str_val(menu, OMstr_to_name("log_name"), kz::ext::in_folder(dir, "solver.log").c_str());
    const kz::ext::Launch l{kReport, {program}, dir, KZfunc_external_solver_watch, kPeriod, "solver", false,
                            "create process."};
    if (!kz::ext::launch(module, menu, l)) return -1;
    kz::ext::status_start(kReport, menu, "solver", false, title(), mode == 1 ? kz::ext::start_text() : repeat_text());
    return 1;
}

int KZexternal_solver_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const OMobj_id menu = kz::ext::menu_of(obj);
    int execute = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("execute"), &execute) != 1) {
        KZmodule_error_get(kReport, "execute");
        return 0;
    }
    if (execute == 0) return 1;
    if (KZfunc_external_solver(obj, execute, menu) != 1) {
        kz::ext::fail(kReport, "KZfunc_external_solver");
        return 0;
    }
    return 1;
}
