// jobclient's own form, driven without a window: it connects to a remote batch server, hands it the projects,
// follows the schedule until each project's results are back in its folder, prints the result log and
// disconnects.
//     batch_client <installed jobclient program> <server host> <port> <project.sys>...
// Ends with 0 when every project came back changed (analysed with results), 1 otherwise.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ParamUI.h"
#include "clientpanel.h"
#include "clock/clock.h"
#include "cmdline/installation_env.h"
#include "forms/forms.h"
#include "futil/KZbinio.h"
#include "driver_help.h"

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "batch_client: %s\n", what.c_str());
    return 1;
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "batch_client", "batch_client JOBCLIENT_PROGRAM HOST PORT PROJECT.sys...",
    R"(Drives jobclient's own form without a window: connects to the remote batch server at HOST:PORT, hands it the
projects, follows the schedule until each project's results are back in its folder, prints the result log and
disconnects.

Exit codes: 0 every project came back analysed with results, 1 otherwise, 2 wrong arguments.
)",
    R"(jobclient のフォームをウィンドウなしで動かします: HOST:PORT のリモートバッチサーバーに接続してプロジェクトを
渡し、各プロジェクトの結果がそのフォルダに戻るまでスケジュールを追い、結果ログを表示して切断します。

終了コード: 0 すべてのプロジェクトが結果付きで戻った、1 それ以外、2 引数の誤り。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 4, kz_example::kWordsUnbounded}}, line);
        rc >= 0)
        return rc;
    kz::set_sync_writes(true);
    kz::pf::VirtualClock clock;  // the form's timer runs on it: a 5-second cycle whenever the example asks
    kz::forms::EventLoop loop{clock};
    kz::forms::ScriptedFrontEnd front{&loop};
    TParameterUI param{front};
    jobclient::TMainForm form(front, loop, line[0], &param, &kz::pf::system_clock());
    if (form.start_failed) return fail("the form did not start in the installation of " + line[0]);
    form.show();
    form.ServerStr.replace_typed(line[1]);
    form.PortStr.replace_typed(line[2]);
    form.ConnectBtn.click();
    if (!form.connected) return fail("no connection to " + line[1] + ":" + line[2] + ": " +
                                     (front.texts().empty() ? std::string("?") : front.texts().back()));
    const std::vector<std::string> projects(line.words.begin() + 3, line.words.end());
    for (const auto& p : projects) {
        form.check_input(p);
        form.AddBtnClick();
    }
    if (form.item_count != static_cast<int>(projects.size()))
        return fail("not every project could be queued: " + (front.texts().empty() ? std::string() : front.texts().back()));
    form.ExecuteBtn.click();
    std::printf("handed over to %s:%s: %zu projects\n", line[1].c_str(), line[2].c_str(), projects.size());

    // a fetched project leaves three lines in the result log: its name, its status, an empty line
    auto fetched = [&] {
        size_t n = 0;
        for (const auto& l : form.LogStr.lines) n += l.rfind("* Project name *", 0) == 0;
        return n;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    while (fetched() < projects.size() && form.connected && std::chrono::steady_clock::now() < until) {
        loop.run_for(5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const auto& l : form.LogStr.lines)
        if (!l.empty()) std::printf("%s\n", l.c_str());
    bool all = fetched() == projects.size();
    for (const auto& l : form.LogStr.lines)
        if (l.rfind("* Project name *", 0) != 0 && !l.empty() && l.find("[Project changed]") == std::string::npos &&
            l.rfind("Added to", 0) != 0)
            all = false;
    if (form.connected) {
        front.answer(kz::forms::mrYes);
        form.ConnectBtn.click();
    }
    if (!all) return fail("not every project came back with results");
    return 0;
}
