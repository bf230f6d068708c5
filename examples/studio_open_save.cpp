// A project opened and saved through studio's project controller, without a display: the controller copies the
// project into the work folder as the working copy (base name vx_tmp) and publishes its names and file flags in
// menuStatus; the working copy is marked changed, saved back over the project (the save question answered yes),
// and the project is closed again.
//
// Usage: studio_open_save PROJECT WORK_FOLDER   (PROJECT: the project's path with or without extension)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <string>

#include "cmdline/installation_env.h"
#include "err.h"
#include "ev.h"
#include "om.h"
#include "process/process.h"
#include "studio.h"
#include "studio_values.h"
#include "vparse.h"
#include "driver_help.h"

namespace {

using kz_example::at;
using kz_example::get_int;
using kz_example::get_str;

std::string bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

int fail(const char* what) {
    std::fprintf(stderr, "studio_open_save: %s\n", what);
    return 1;
}

void fire(const char* trigger) {
    OMset_int_val(at(trigger), 1);
    kz::kit::run_until_idle();
    OMset_int_val(at(trigger), 0);
    kz::kit::run_until_idle();
}

int open_save(const std::string& project, const std::string& work) {
    std::filesystem::create_directories(work);
    if (kz::kit::load_v_text("KmenuStatus menuStatus; controller ctl { out => <-.menuStatus; edition = 1; };",
                             "studio_open_save") != 1)
        return fail("no controller");
    OMset_str_val(at("menuStatus.temp_dir"), work.c_str());
    OMset_str_val(at("menuStatus.filename"), project.c_str());
    fire("ctl.openend");
    if (get_int("menuStatus.mode") != 2) return fail("the project did not open");
    const std::string prjname = get_str("menuStatus.prjname"), prjorg = get_str("menuStatus.prjorg");
    std::printf("controller: opened %s as %s\n", get_str("menuStatus.project").c_str(), prjname.c_str());
    // the files the controller found in the working copy, by the flags it publishes
    std::string present, missing;
    for (const auto& [flag, kind] : {std::pair{"fs_sys", "system"}, {"fs_set", "settings"}, {"fs_pai", "patient"},
                                     {"fs_ctm", "CT volume"}, {"fs_roi", "ROI"}, {"fs_mesh", "surface mesh"},
                                     {"fs_geom", "FE model"}, {"fs_prop", "properties"}, {"fs_forc", "loads"},
                                     {"fs_cond", "time conditions"}}) {
        std::string& list = get_int((std::string("menuStatus.") + flag).c_str()) != 0 ? present : missing;
        list += (list.empty() ? "" : ", ") + std::string(kind);
    }
    std::printf("controller: the working copy holds the %s files%s%s%s\n", present.c_str(),
                missing.empty() ? "" : " (no ", missing.c_str(), missing.empty() ? "" : " file)");

    // the user's edits, then save over the project, answering its question yes
    OMset_int_val(at("menuStatus.changed"), 1);
    kz::kit::set_yesno_handler([](const char* title, const char* text) {
        std::printf("controller asks: %s: %s yes\n", title, text);
        return 1;
    });
    fire("ctl.saved1");
    if (get_int("menuStatus.changed") != 0) return fail("the project was not saved");
    if (bytes(prjorg) != bytes(prjname)) return fail("the saved system file differs from the working copy's");
    std::printf("controller: saved over %s\n", prjorg.c_str());

    fire("ctl.closend");
    if (get_int("menuStatus.mode") != 0 || std::filesystem::exists(prjname)) return fail("the project did not close");
    std::printf("controller: closed, working copy removed\n");
    return 0;
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "studio_open_save", "studio_open_save PROJECT WORK_FOLDER",
    R"(Opens PROJECT through studio's project controller into WORK_FOLDER as the working copy, marks it changed,
saves it back over the project and closes it.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments.
)",
    R"(studio のプロジェクトコントローラで PROJECT を作業コピーとして WORK_FOLDER に開き、変更ありにして
プロジェクトへ保存し直し、閉じます。

終了コード: 0 完了、1 手順が失敗、2 引数の誤り。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 2}}, line); rc >= 0) return rc;
    char* start_argv[] = {argv[0], nullptr};
    if (!kz::studio::start(1, start_argv)) return fail("studio did not start");
    const int rc = open_save(line[0], line[1]);
    PCdelete_argv();
    return rc;
}
