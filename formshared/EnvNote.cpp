/*
 * Turns an installation's state into text for the user and settings for the process. The path
 * helpers are pure string work: one derives the kit environment file from the program's own path,
 * the other re-roots a stored folder. The language setter reads that file and overwrites XP_LANG
 * in the process environment. The reporters write one-line messages to the given stream and leave
 * exiting to the caller.
 */
#include "EnvNote.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "Localize.h"
#include "misc/KZmisc.h"
#include "mutex/mutex.h"

// Expects a caller that has already found the language unusable: only readability is tested here,
// so a file that opens is reported as lacking a usable XP_LANG line without being parsed.
void report_env_problem(std::ostream& err, const char* program, const std::string& avsenv_path) {
    if (!std::ifstream(avsenv_path, std::ios::binary)) {
        err << program << ": "
            << KZlang_text("no installation here: cannot read the kit environment file ",
                           "インストールが見つかりません: 環境ファイルを読めません ")
            << avsenv_path
            << KZlang_text(" (the program must lie in the program folder two levels below the installation root)",
                           "（プログラムはインストールのルートから2階層下のプログラムフォルダに置いてください）")
            << "\n";
        // the program of a build tree (its folder holds the build's cache): the installed one is what runs
        std::error_code ec;
        // The link gives the running binary's real path, whatever argv[0] says. If it can't be
        // read, ec is set and the build tree hint is skipped without an exception.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec && std::filesystem::exists(exe.parent_path() / "CMakeCache.txt", ec))
            err << program << ": "
                << KZlang_text("this is the program of the build tree ", "これはビルドツリーのプログラムです ")
                << exe.parent_path().string()
                << KZlang_text(": run the installed one, DIR/bin/pc11_64/", ": インストールしたもの DIR/bin/pc11_64/")
                << program
                << KZlang_text(" (cmake --install ", " を実行してください (cmake --install ") << exe.parent_path().string()
                << KZlang_text(" --prefix DIR installs it; the main job's installation is build/install)",
                               " --prefix DIR でインストールします。メインジョブのインストールは build/install です)")
                << "\n";
        // Leaves here so that an unreadable file isn't also blamed for its content.
        return;
    }
    err << program << ": " << avsenv_path
        << KZlang_text(" has no \"XP_LANG=\" line with C or japanese",
                       " に C か japanese の \"XP_LANG=\" 行がありません")
        << "\n";
}

void use_installation_language(const std::string& avsenv_path) {
    Localize env;
    env.readEnv(avsenv_path.c_str());
    // Any lang() value other than 0 becomes "C", so the variable ends up as one of two values.
    setenv("XP_LANG", env.lang() == 0 ? "japanese" : "C", 1);
}

std::string installation_folder(const std::string& stored, const std::string& root) {
    if (stored.compare(0, 8, "$XP_PATH") != 0) return stored;
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // With root "/opt/app/", "$XP_PATH/../data" loses 11 characters and gives "/opt/app/data". The
    // length test matters because substr(11) throws on a shorter value such as a bare "$XP_PATH",
    // which yields just the root.
    return base + (stored.size() > 11 ? stored.substr(11) : std::string());
}

std::string installation_avsenv(const std::string& exe_path) {
    const std::filesystem::path folder = std::filesystem::path(exe_path).parent_path();
    // Purely lexical: "/opt/app/bin/pc11_64/prog" gives "/opt/app/avsenv". The disk isn't
    // consulted, so symbolic links stay unresolved and the file may not exist.
    return (folder / "../../avsenv").lexically_normal().string();
}

void report_lock_problem(std::ostream& err, const char* program, const kz::pf::NamedMutex& mutex,
                         kz::forms::FrontEnd* front, InstanceLock lock) {
    const bool batch = lock == InstanceLock::Batch;
    // Built once so that the stream and the box show identical wording; lock_error() is appended
    // only when the mutex isn't busy.
    const std::string text =
        mutex.busy()
            ? std::string(batch ? KZlang_text("another jobrunner or updater is running (only one of them runs at a time)",
                                              "別の jobrunner か updater が実行中です（同時に動くのはどちらか一つです）")
                                : KZlang_text("another jobclient is running (only one runs at a time)",
                                              "別の jobclient が実行中です（同時に動くのは一つだけです）"))
            : (batch ? KZlang_text("cannot take the lock that lets only one jobrunner or updater run: ",
                                   "jobrunner と updater を一つだけ動かすためのロックを取れません: ")
                     : KZlang_text("cannot take the lock that lets only one jobclient run: ",
                                   "jobclient を一つだけ動かすためのロックを取れません: ")) +
                  mutex.lock_error();
    err << program << ": " << text << "\n";
    // A null front is allowed and leaves just the line on err.
    if (front) {
        kz::forms::MessageBox box;
        box.text = text;
        box.type = kz::forms::MsgType::Error;
        box.buttons = kz::forms::standard_buttons(kz::forms::mbOK);
        front->message_box(box);
    }
}

void report_no_display(std::ostream& err, const char* program, const char* besides_en, const char* besides_ja) {
    err << program << ": "
        << KZlang_text("needs a display (DISPLAY or WAYLAND_DISPLAY) to be used",
                       "使うには画面 (DISPLAY か WAYLAND_DISPLAY) が必要です")
        << (besides_en ? KZlang_text(besides_en, besides_ja) : "") << "\n";
}
