// The installation that `cmake --install` lays out, and the command-line manners of the four programs, run
// as the user runs them: separate processes, their output and end codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_set.h"
#include "forms/forms.h"
#include "ixforms/KZixforms_pref.h"
#include "jobrunner_fixture.h"
#include "modules/dicom_writer.h"
#include "result.h"
#include "test_util.h"
#include "updatepanel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kz_test::read_text;

struct Outcome {
    int code = -1;
    std::string out, err;
};

// A program started by start(): its pid and the files its output goes to.
struct Started {
    pid_t pid = -1;
    std::string out, err;
};

// Starts argv (argv[0] a path) with XP_LANG set to lang (unset when empty) and a lock folder of its own, in the
// folder cwd (empty: this one); output into files.
Started start(const std::vector<std::string>& argv, const std::string& lang = "C", const std::string& cwd = "") {
    static kz_test::TempDir tmp;
    static int n = 0;
    const std::string base = tmp.file(std::to_string(++n));
    const std::string out = base + ".out", err = base + ".err", locks = base + ".run";
    fs::create_directories(locks);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XP_LANG=", 8) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            env_text.emplace_back(*e);
    if (!lang.empty()) env_text.push_back("XP_LANG=" + lang);
    env_text.push_back("XDG_RUNTIME_DIR=" + locks);
    std::vector<char*> env, args;
    for (auto& s : env_text) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> arg_text = argv;
    for (auto& s : arg_text) args.push_back(s.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    Started s;
    s.out = out;
    s.err = err;
    if (posix_spawn(&s.pid, args[0], &fa, nullptr, args.data(), env.data()) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return s;
}

// Waits for a program start() started; the code of a normal end (-1 for a death by signal, whose number goes to
// *sig) and its output.
Outcome finish(const Started& s, int* sig = nullptr) {
    Outcome r;
    if (s.pid > 0) {
        int status = 0;
        waitpid(s.pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (sig) *sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    r.out = read_text(s.out);
    r.err = read_text(s.err);
    return r;
}

Outcome run(const std::vector<std::string>& argv, const std::string& lang = "C", const std::string& cwd = "") {
    return finish(start(argv, lang, cwd));
}

std::string program(const std::string& name) { return std::string(KZ_BUILD_DIR) + "/" + name; }

const char* const kPrograms[] = {"studio", "jobrunner", "jobclient", "updater", "batch_project", "dicom_project"};
// the other programs of the road of one's own project, installed beside them
const char* const kRoadPrograms[] = {"roi_threshold", "sample_project", "bone_analysis", "solver_results",
                                     "studio_open_save"};

// Installs the build into root; true when cmake --install ended well.
bool install(const std::string& root) {
    Outcome r = run({KZ_CMAKE_COMMAND, "--install", KZ_BUILD_DIR, "--prefix", root});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return r.code == 0;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string field(const char* f) { return std::string(f, strnlen(f, KZ_PATH_LEN)); }

// This machine's system and processor as uname names them (the updater's name of a 64-bit installation here).
std::string own_system() {
    utsname u{};
    uname(&u);
    return std::string(u.sysname) + " " + u.machine;
}

bool executable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

TEST(CommandLine, HelpVersionAndUnknownOptionsOfEveryProgram) {
    for (const char* name : kPrograms) {
        SCOPED_TRACE(name);
        const std::string usage = std::string("usage: ") + name;

        Outcome help = run({program(name), "--help"});
        EXPECT_EQ(help.code, 0) << help.err;
        EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
        for (const char* part : {"Options:", "--version", "Exit codes:", "XP_LANG"})
            EXPECT_NE(help.out.find(part), std::string::npos) << part;
        EXPECT_EQ(help.err, "");
        // the form programs say that their installation's avsenv sets the language, not the environment
        const bool form = std::string(name) == "jobrunner" || std::string(name) == "jobclient";
        if (form) { EXPECT_NE(help.out.find("ROOT/avsenv (what the environment holds does not"), std::string::npos); }

        // outside an installation only studio and its commands follow XP_LANG: the form programs take their
        // installation's language (none here: English, as their start-up messages) and updater the form's first
        Outcome ja = run({program(name), "--help"}, "japanese");
        EXPECT_EQ(ja.code, 0);
        const bool follows_lang = std::string(name) == "studio" || std::string(name) == "batch_project" ||
                                  std::string(name) == "dicom_project";
        // with XP_LANG unset, the build tree's avsenv beside them (English) speaks for them all
        Outcome unset = run({program(name), "--help"}, "");
        EXPECT_EQ(unset.out.rfind(usage, 0), 0u) << unset.out;
        if (follows_lang) {
            EXPECT_EQ(ja.out.rfind("使い方: ", 0), 0u) << ja.out;
            EXPECT_NE(ja.out.find("終了コード:"), std::string::npos);
        } else {
            EXPECT_EQ(ja.out.rfind(usage, 0), 0u) << ja.out;
        }

        Outcome version = run({program(name), "--version"});
        EXPECT_EQ(version.code, 0) << version.err;
        const std::string head = std::string(name) + " " + KZ_PROJECT_VERSION + " (commit ";
        EXPECT_EQ(version.out.rfind(head, 0), 0u) << version.out;
        EXPECT_EQ(version.out.back(), '\n');
        EXPECT_GT(version.out.size(), head.size() + 2) << "no commit in " << version.out;

        // the first unknown option is named; help and version still win wherever they stand
        for (const char* bad : {"-bogus", "--frobnicate", "-"}) {
            Outcome r = run({program(name), bad, "-other"});
            EXPECT_EQ(r.code, 2) << bad;
            EXPECT_EQ(r.out, "");
            const std::string first = std::string(name) + ": unknown option: " + bad + "\n";
            EXPECT_EQ(r.err.rfind(first, 0), 0u) << r.err;
            EXPECT_EQ(r.err.substr(first.size()).rfind(usage, 0), 0u) << r.err;
        }
        EXPECT_EQ(run({program(name), "-bogus", "--version"}).code, 0);
    }
    // the build tree's tools/ take the language of the build tree's avsenv too, unless XP_LANG says otherwise
    for (const char* name : {"batchserver", "deckgen.exe", "scanlink.exe"}) {
        EXPECT_EQ(run({program(std::string("tools/") + name), "--help"}, "").out.rfind(std::string("usage: ") + name, 0), 0u)
            << name;
        EXPECT_EQ(run({program(std::string("tools/") + name), "--help"}, "japanese").out.rfind(std::string("使い方: ") + name, 0),
                  0u)
            << name;
    }
}

// studio's own arguments keep their meaning: a "-print=" option and a network file are no unknown options.
TEST(CommandLine, StudioKeepsItsOptionsAndNetworkFiles) {
    kz_test::TempDir dir;
    write_text(dir.file("p.sys"), "a system file");
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{KZ_SOURCE_DIR "/examples/first_network.v", "-print=no.such.value"}, 1, "no value to print: no.such.value"},
        {{dir.file("missing.v")}, 1, "cannot read the network file: " + dir.file("missing.v") + " (No such file"},
        // a project named without its system file's extension, as batch_project takes it
        {{dir.file("p")}, 1,
         "cannot read the network file: " + dir.file("p") + " (No such file or directory); a project opens by its "
         "system file: studio " + dir.file("p.sys") + "\n"},
        {{dir.file("missing.sys")}, 1, "cannot read the project's system file: " + dir.file("missing.sys")},
        // nothing to run: the usage and where to read more
        {{}, 2, "usage: studio "},
        {{"-print=x.y"}, 2, "studio --help tells more\n"},
        // a picture's file may hold ':'; what follows a .png name must be a size
        {{"-snapshot=v:m.png:abc", "net.v"}, 2, "not a size WxH (W and H whole numbers of 1 to 16384): abc"},
        {{"-snapshot=v:m.png:0x5", "net.v"}, 2, ": 0x5"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {program("studio")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Outcome r = run(argv);
        EXPECT_EQ(r.code, c.code) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << r.err;
    }
    // the module listing
    Outcome list = run({program("studio"), "--modules"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("KZanim_edit_update"), std::string::npos) << list.out.substr(0, 400);
}

TEST(Installation, LaysOutTheFoldersAndFilesTheProgramsStartFrom) {
    kz_test::TempDir dir;
    const std::string root = dir.path();
    ASSERT_TRUE(install(root));
    const std::string prog = root + "/bin/pc11_64/";
    for (const char* name : kPrograms) EXPECT_TRUE(executable(prog + name)) << name;
    for (const char* name : kRoadPrograms) EXPECT_TRUE(executable(prog + name)) << name;
    // with the networks the road's programs read
    for (const char* network : {"roi_threshold.v", "bone_analysis.v", "first_network.v", "slice_views.v", "pick_step.v",
                                "stress_nodes.v"})
        EXPECT_EQ(read_text(root + "/examples/" + network),
                  read_text(std::string(KZ_SOURCE_DIR) + "/examples/" + network))
            << network;
#ifdef KZ_HAVE_TOOLS
    // the tetrahedral mesher job's programs are ours (TetGen behind them) and come with the installation
    for (const char* tool : {"FloatTetwild_bin.exe", "zonecarve.exe"}) EXPECT_TRUE(executable(prog + tool)) << tool;
#endif
    // the deck converter, the solver's adapters (CalculiX behind them) and the DICOM interface are ours and come
    // with it as well
    for (const char* tool : {"deckgen.exe", "fea_core.exe", "fea_core2.exe", "scanlink.exe"})
        EXPECT_TRUE(executable(prog + tool)) << tool;
#ifdef KZ_DICOM_DECODER_DIR
    // and the DICOM reader's decoding program over GDCM, found beside the programs
    EXPECT_TRUE(executable(prog + "dicom_decode.exe"));
    EXPECT_NE(read_text(prog + "README").find("dicom_decode.exe"), std::string::npos);
#endif
#ifdef KZ_DICOM_J2K_BUILT
    // with its decoder of grey JPEG 2000 frames beside it
    EXPECT_TRUE(executable(prog + "j2k_decode.exe"));
    EXPECT_NE(read_text(prog + "README").find("j2k_decode.exe"), std::string::npos);
#endif
    for (const char* outside : {"cellforge.exe", "deckgen.exe", "fea_core.exe", "fea_core2.exe", "scanlink.exe"})
        EXPECT_NE(read_text(prog + "README").find(outside), std::string::npos) << outside;
    EXPECT_NE(read_text(root + "/icon/phn/README").find("QRM-BDC.x"), std::string::npos);
    // the phantom templates of both known models, as the build rendered them
    for (const char* t : {"QRM-BDC.x", "B-MAS200.x"}) {
        const std::string installed = read_text(root + "/icon/phn/" + t);
        EXPECT_EQ(installed.substr(0, 4), "\x89PNG") << t;
        EXPECT_EQ(installed, read_text(std::string(KZ_BINARY_DIR "/icon/phn/") + t)) << t;
    }
    for (const char* folder : {"temp", "temp_batch", "vx_info", "data", "icon/phn"})
        EXPECT_TRUE(fs::is_directory(root + "/" + folder)) << folder;
    EXPECT_EQ(read_text(root + "/avsenv"), "XP_LANG=C\n");
    // the batch runner's notices are wave files of their own beside it; the remote client starts at this machine
    std::string sounds[2];
    for (int i = 0; i < 2; ++i) {
        sounds[i] = read_text(prog + (i == 0 ? "wavcomplet.w" : "wavfail.w"));
        ASSERT_GT(sounds[i].size(), 44u) << i;
        EXPECT_EQ(sounds[i].substr(0, 4) + sounds[i].substr(8, 4), "RIFFWAVE") << i;
    }
    EXPECT_NE(sounds[0], sounds[1]);
    EXPECT_NE(read_text(root + "/temp/jobclient.ini").find("\nHOSTNAME  localhost\n"), std::string::npos);

    // both preferences files name this installation's folders, relative to its root wherever it lies
    for (const char* name : {"/temp/pref.ini", "/pref.ini"}) {
        KprefData pref;
        ASSERT_EQ(KZixforms_read_pref((root + name).c_str(), &pref), 1) << name;
        EXPECT_EQ(field(pref.batchtemp_dir), "$XP_PATH<0>/temp_batch") << name;
        EXPECT_EQ(field(pref.temp_dir), "$XP_PATH<0>/temp") << name;
        EXPECT_EQ(field(pref.project_dir), "$XP_PATH<0>/data") << name;
        EXPECT_EQ(field(pref.dicom_dir), "$XP_PATH<0>/data") << name;
        EXPECT_EQ(field(pref.mesh_dir), "") << name;
        EXPECT_EQ(read_text(root + name).find(root), std::string::npos) << name;
    }
    // the default settings a new project takes: every field at its default, the installation's mesher job
    static PRJform_set set;
    ASSERT_EQ(KZforms_read_set((root + "/pref.set").c_str(), &set), 1);
    EXPECT_EQ(set.meshertype, 2);
    EXPECT_EQ(set.ftw_global_idealsize, 4.0);
    EXPECT_EQ(set.ftw_global_tolerance, 0.1);
    EXPECT_EQ(set.ftw_stop_energy, 80.0);
    EXPECT_EQ(set.ftw_max_iter, 100);
    EXPECT_EQ(set.so_corenum, 1);
    EXPECT_EQ(set.solv_corenum, 1);
    EXPECT_EQ(set.out_clitem[8], 1);
    EXPECT_EQ(set.batch_flag, 0);
    EXPECT_EQ(read_text(root + "/pref.set"), read_text(std::string(KZ_BUILD_DIR) + "/pref.set"));
    PRJform_phan phan{};
    ASSERT_EQ(KZforms_read_phan((root + "/phantom.phan").c_str(), &phan), 1);
    EXPECT_EQ(phan.phantype, 0);
    EXPECT_EQ(phan.nslice, 1);
    EXPECT_EQ(phan.nrod, 2);
    EXPECT_EQ(phan.a, 1.0);
    EXPECT_EQ(phan.ct_range[1], 1784);
    KZforms_free_phan(&phan);
}

// The installed programs of tools/ answer as the main programs do: help and version with 0 on standard output, an
// unknown option named with 2, in the language of XP_LANG; none of it starts the program's work or writes a file
// in the folder it runs in (the solver's adapter ran the solver there before), the main programs' and the road's
// neither; and every program the installation holds is one of them.
TEST(Installation, EveryToolProgramAnswersHelpAndVersionAndWritesNothing) {
    kz_test::TempDir dir;
    const std::string root = dir.path() + "/root", work = dir.path() + "/work";
    ASSERT_TRUE(install(root));
    fs::create_directories(work);
    const std::string prog = root + "/bin/pc11_64/";
    std::vector<std::string> tools = {"deckgen.exe", "fea_core.exe", "fea_core2.exe", "scanlink.exe", "batchserver"};
#ifdef KZ_HAVE_TOOLS
    tools.insert(tools.end(), {"FloatTetwild_bin.exe", "zonecarve.exe"});
#endif
#ifdef KZ_DICOM_DECODER_DIR
    tools.push_back("dicom_decode.exe");
#endif
#ifdef KZ_DICOM_J2K_BUILT
    tools.push_back("j2k_decode.exe");
#endif
    for (const std::string& name : tools) {
        SCOPED_TRACE(name);
        Outcome help = run({prog + name, "--help"}, "C", work);
        EXPECT_EQ(help.code, 0) << help.err;
        EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("Exit code"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(run({prog + name, "--help"}, "japanese", work).out.rfind("使い方: " + name, 0), 0u);
        Outcome version = run({prog + name, "--version"}, "C", work);
        EXPECT_EQ(version.code, 0) << version.err;
        EXPECT_EQ(version.out.rfind(name + " " + KZ_PROJECT_VERSION + " (commit ", 0), 0u) << version.out;
        Outcome bad = run({prog + name, "--frobnicate"}, "C", work);
        EXPECT_EQ(bad.code, 2);
        EXPECT_EQ(bad.err.rfind(name + ": unknown option: --frobnicate\n", 0), 0u) << bad.err;
        EXPECT_TRUE(fs::is_empty(work)) << fs::directory_iterator(work)->path();
    }
    std::vector<std::string> programs(std::begin(kPrograms), std::end(kPrograms));
    programs.insert(programs.end(), std::begin(kRoadPrograms), std::end(kRoadPrograms));
    for (const std::string& name : programs) {
        SCOPED_TRACE(name);
        for (const char* arg : {"--help", "--version", "--frobnicate"})
            EXPECT_EQ(run({prog + name, arg}, "C", work).code, std::string(arg) == "--frobnicate" ? 2 : 0) << arg;
        EXPECT_TRUE(fs::is_empty(work)) << fs::directory_iterator(work)->path();
    }
    std::set<std::string> installed, checked(tools.begin(), tools.end());
    checked.insert(programs.begin(), programs.end());
    for (const auto& e : fs::directory_iterator(prog))
        if (executable(e.path().string())) installed.insert(e.path().filename().string());
    EXPECT_EQ(installed, checked);
    // the programs that take arguments, started without them: their usage, nothing on standard output (no progress
    // lines, no end line) and nothing written
    std::vector<std::string> with_arguments = {"deckgen.exe", "scanlink.exe"};
#ifdef KZ_HAVE_TOOLS
    with_arguments.insert(with_arguments.end(), {"FloatTetwild_bin.exe", "zonecarve.exe"});
#endif
    for (const std::string& name : with_arguments) {
        SCOPED_TRACE(name);
        Outcome bare = run({prog + name}, "C", work);
        // (the deck converter's 2 says that its input cannot be opened: a usage error is its 1)
        EXPECT_EQ(bare.code, name == "deckgen.exe" ? 1 : 2);
        EXPECT_NE(bare.err.find("usage: " + name), std::string::npos) << bare.err;
        EXPECT_EQ(bare.out, "");
        EXPECT_NE(run({prog + name}, "japanese", work).err.find("使い方: " + name), std::string::npos);
        EXPECT_TRUE(fs::is_empty(work)) << fs::directory_iterator(work)->path();
    }
    // the decoding programs' thread count is a whole number or refused
    for (const std::string& name : tools) {
        if (name != "dicom_decode.exe" && name != "j2k_decode.exe") continue;
        SCOPED_TRACE(name);
        for (const char* bad : {"--codec-threads=abc", "--codec-threads=-1", "--codec-threads=", "--codec-threads=2x"}) {
            Outcome r = run({prog + name, bad}, "C", work);
            EXPECT_EQ(r.code, 2) << bad;
            EXPECT_EQ(r.err.rfind(name + ": --codec-threads takes a whole number of threads from 0", 0), 0u) << r.err;
        }
        EXPECT_TRUE(fs::is_empty(work)) << fs::directory_iterator(work)->path();
    }
    // the server's arguments that are neither an option nor a setting are named too
    Outcome stray = run({prog + "batchserver", "port"}, "C", work);
    EXPECT_EQ(stray.code, 2);
    EXPECT_NE(stray.err.find("neither an option nor a setting (key=value): port"), std::string::npos) << stray.err;
}

// One language per installation: the form programs' help and errors follow the installation's avsenv whatever
// the shell says, studio's follow XP_LANG after avsenv (the environment wins), updater's are English.
TEST(Installation, EachProgramSpeaksTheLanguageOfItsInstallation) {
    kz_test::TempDir dir;
    const std::string root = dir.path();
    ASSERT_TRUE(install(root));
    const std::string prog = root + "/bin/pc11_64/";
    write_text(root + "/avsenv", "XP_LANG=japanese\n");
    for (const char* name : {"jobrunner", "jobclient"}) {
        EXPECT_EQ(run({prog + name, "--help"}, "C").out.rfind("使い方: ", 0), 0u) << name;
        EXPECT_NE(run({prog + name, "-x"}, "C").err.find("不明なオプションです: -x"), std::string::npos) << name;
    }
    EXPECT_EQ(run({prog + "updater", "--help"}, "japanese").out.rfind("usage: updater", 0), 0u);
    // studio, its commands and the programs of tools/: XP_LANG of the environment wins; without it, the avsenv's
    std::vector<std::string> as_studio = {"studio", "batch_project", "dicom_project", "batchserver", "deckgen.exe",
                                          "fea_core.exe", "fea_core2.exe", "scanlink.exe"};
#ifdef KZ_HAVE_TOOLS
    as_studio.insert(as_studio.end(), {"FloatTetwild_bin.exe", "zonecarve.exe"});
#endif
#ifdef KZ_DICOM_DECODER_DIR
    as_studio.push_back("dicom_decode.exe");
#endif
#ifdef KZ_DICOM_J2K_BUILT
    as_studio.push_back("j2k_decode.exe");
#endif
    for (const std::string& name : as_studio) {
        EXPECT_EQ(run({prog + name, "--help"}, "C").out.rfind("usage: " + name, 0), 0u) << name;
        EXPECT_EQ(run({prog + name, "--help"}, "").out.rfind("使い方: " + name, 0), 0u) << name;
    }
    EXPECT_NE(run({prog + "deckgen.exe"}, "").err.find("使い方: deckgen.exe"), std::string::npos);
    EXPECT_NE(run({prog + "batch_project", root + "/data/none", root, root + "/data"}, "").err.find(
                  "そのようなプロジェクトはありません"),
              std::string::npos);
    write_text(root + "/avsenv", "XP_LANG=C\n");
    for (const char* name : {"jobrunner", "jobclient", "studio", "batch_project", "dicom_project"})
        EXPECT_EQ(run({prog + name, "--help"}, "").out.rfind(std::string("usage: ") + name, 0), 0u) << name;
    for (const std::string& name : as_studio) {
        EXPECT_EQ(run({prog + name, "--help"}, "").out.rfind("usage: " + name, 0), 0u) << name;
        EXPECT_EQ(run({prog + name, "--help"}, "japanese").out.rfind("使い方: " + name, 0), 0u) << name;
        EXPECT_NE(run({prog + name, "--frobnicate"}, "").err.find(name + ": unknown option: --frobnicate"),
                  std::string::npos)
            << name;
    }
    EXPECT_NE(run({prog + "deckgen.exe"}, "").err.find("usage: deckgen.exe"), std::string::npos);
    EXPECT_EQ(run({prog + "jobrunner", "--help"}, "japanese").out.rfind("usage: jobrunner", 0), 0u);
}

// batch_project's usual mistakes: a project that is not there is named as the user gave it and leaves nothing in
// the folder; a name given with ".sys" is the project; the project's own folder is refused, its results kept.
TEST(Installation, BatchProjectTakesTheProjectAsTheUserNamesIt) {
    jr_test::Install in;
    write_text(in.root + "/phantom.phan", "phantom");
    const std::string sys = jr_test::make_project(in, "p", {jr_test::Kind::Analysis});
    const std::string base = sys.substr(0, sys.size() - 4);
    write_text(base + ".Bdsp", "results");
    // an analysis run's project has its CT volume and ROI too: the copy's flags come from the files present
    write_text(base + ".ctm", "CT volume");
    write_text(base + ".roi", "ROI");
    const std::string target = in.root + "/batch";
    auto listing = [](const std::string& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
        return names;
    };
    const struct {
        std::string project, folder;
        int code;
        std::string said;  // the start of its line on standard error, or of standard output
        std::vector<std::string> left;
    } cases[] = {
        {in.root + "/proj/nothere", target, 1,
         "batch_project: " + in.root + "/proj/nothere.sys: no such project (PROJECT is a saved project's path", {}},
        {in.root + "/proj/nothere.sys", target, 1, "batch_project: " + in.root + "/proj/nothere.sys: no such project", {}},
        {in.root + "/proj", target, 1, "batch_project: " + in.root + "/proj.sys: no such project", {}},
        {base, in.root + "/proj", 1, "batch_project: FOLDER is the project's own folder", {}},
        {base, base + ".ctm", 1,
         "batch_project: cannot make the folder " + base + ".ctm: a file of that name is there (name a folder for "
         "the copy)",
         {}},
        {sys, target, 0, "batch project " + target + "/p.sys: marked for the batch runner, without results",
         {"p.cond", "p.ctm", "p.forc", "p.geom", "p.mesh", "p.pai", "p.phan", "p.prop", "p.roi", "p.set", "p.sys"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project + " into " + c.folder);
        Outcome r = run({program("batch_project"), c.project, in.root, c.folder});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ((c.code == 0 ? r.out : r.err).rfind(c.said, 0), 0u) << r.out << r.err;
        std::vector<std::string> left = listing(target);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        // the project keeps its results whatever was asked
        EXPECT_EQ(read_text(base + ".Bdsp"), "results");
    }
    PRJform_set set;
    ASSERT_EQ(KZforms_read_set((target + "/p.set").c_str(), &set), 1);
    EXPECT_EQ(set.batch_flag, 1);
}

// The installation is one updater knows: its version file and its main program in the program folder, so that
// an update package of its edition, version and operating system applies to it.
TEST(Installation, UpdaterRecognisesItAndAppliesAPackage) {
    kz_test::TempDir dir;
    const std::string root = dir.path() + "/inst";
    ASSERT_TRUE(install(root));
    EXPECT_EQ(read_text(root + "/version"),
              std::string("VOXARA bone analysis alder edition\nversion") + KZ_PROJECT_VERSION + " (rev.000)\n");

    // the package: a new folder and file, the program folder's README and the version file replaced
    const std::string pkg = dir.path() + "/pkg/";
    fs::create_directories(pkg + "plugins");
    fs::create_directories(pkg + "bin/pc11_64");
    write_text(pkg + "vx_upd.ini", std::string("VX_OSTYPE 2\nVX_VERSION ") + KZ_PROJECT_VERSION +
                                       "\nVX_REVISION 1\nVX_EDITION 1\nVX_DIR 1\nplugins\nVX_NEW 1\nplugins/extra.txt\n"
                                       "VX_UPD 2\nbin/pc11_64/README\nversion\nVX_END\n");
    write_text(pkg + "plugins/extra.txt", "extra");
    write_text(pkg + "bin/pc11_64/README", "new readme");
    const std::string new_version =
        std::string("VOXARA bone analysis alder edition\nversion") + KZ_PROJECT_VERSION + " (rev.001)\n";
    write_text(pkg + "version", new_version);

    kz::forms::ScriptedFrontEnd front;
    updater::TMainForm form(front, pkg + "updater");
    updater::TResultForm result(front);
    form.resultForm = &result;
    form.show();
    front.choose_file(root);
    form.InBtn.click();
    EXPECT_TRUE(front.boxes.empty()) << front.texts()[0];
    const std::vector<std::string> head(form.CheckList.lines.begin(), form.CheckList.lines.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"*****  Information  *****", "OS TYPE : " + own_system() + " -> OK",
                                              std::string("VERSION : ") + KZ_PROJECT_VERSION + " -> OK",
                                              "EDITION : Alder Edition -> OK", "CURRENT REVISION : (rev.000) -> OK",
                                              "UPDATE FILE GROUP : -> OK"}));
    ASSERT_TRUE(form.ExecuteBtn.enabled);
    front.modal([&](kz::forms::Form&) { result.BitBtn1.click(); });
    form.ExecuteBtn.click();
    EXPECT_EQ(form.failCount, 0);
    EXPECT_EQ(read_text(root + "/plugins/extra.txt"), "extra");
    EXPECT_EQ(read_text(root + "/bin/pc11_64/README"), "new readme");
    EXPECT_EQ(read_text(root + "/version"), new_version);
    EXPECT_TRUE(executable(root + "/bin/pc11_64/studio"));
}

TEST(Installation, SecondInstallKeepsTheUsersSettings) {
    kz_test::TempDir dir;
    const std::string root = dir.path();
    ASSERT_TRUE(install(root));
    const std::string factory = read_text(root + "/pref.ini");
    const std::string own_pref = "# mine\nBATCHTEMP_DIR\n/elsewhere\n";
    write_text(root + "/temp/pref.ini", own_pref);
    write_text(root + "/temp/jobclient.ini", "HOSTNAME  server\n");
    write_text(root + "/avsenv", "XP_LANG=japanese\n");
    write_text(root + "/phantom.phan", "edited");
    write_text(root + "/pref.ini", "# broken\n");
    const std::string factory_set = read_text(root + "/pref.set");
    write_text(root + "/temp/pref.set", "the user's default settings");
    write_text(root + "/pref.set", "broken");
    fs::remove_all(root + "/temp_batch");

    ASSERT_TRUE(install(root));
    EXPECT_EQ(read_text(root + "/temp/pref.ini"), own_pref);
    EXPECT_EQ(read_text(root + "/temp/jobclient.ini"), "HOSTNAME  server\n");
    EXPECT_EQ(read_text(root + "/avsenv"), "XP_LANG=japanese\n");
    EXPECT_EQ(read_text(root + "/phantom.phan"), "edited");
    // the installation's own files come back as installed
    EXPECT_EQ(read_text(root + "/pref.ini"), factory);
    EXPECT_EQ(read_text(root + "/temp/pref.set"), "the user's default settings");
    EXPECT_EQ(read_text(root + "/pref.set"), factory_set);
    EXPECT_TRUE(fs::is_directory(root + "/temp_batch"));
}

TEST(Installation, ProgramsStartInItAndNameWhatIsMissingOutsideIt) {
    kz_test::TempDir dir;
    const std::string root = dir.path() + "/inst";
    ASSERT_TRUE(install(root));
    const std::string prog = root + "/bin/pc11_64/";

    // the window programs without a display: they say so and end with a failure (jobrunner where it has no
    // project to run either, with its usage)
    Outcome jr = run({prog + "jobrunner"});
    EXPECT_EQ(jr.code, 3) << jr.err;
    EXPECT_NE(jr.err.find("jobrunner: needs a display"), std::string::npos) << jr.err;
    EXPECT_NE(jr.err.find("usage: jobrunner [project.sys ...]"), std::string::npos) << jr.err;
    Outcome jc = run({prog + "jobclient"});
    EXPECT_EQ(jc.code, 3) << jc.err;
    EXPECT_NE(jc.err.find("jobclient: needs a display"), std::string::npos) << jc.err;
    Outcome up = run({prog + "updater"});
    EXPECT_EQ(up.code, 3) << up.err;
    EXPECT_NE(up.err.find("updater: needs a display"), std::string::npos) << up.err;
    EXPECT_NE(up.err.find("no update list " + prog + "vx_upd.ini"), std::string::npos) << up.err;
    // batch_project without its three arguments
    Outcome bp = run({prog + "batch_project", root + "/data/x"});
    EXPECT_EQ(bp.code, 2);
    EXPECT_EQ(bp.err.rfind("usage: batch_project PROJECT ROOT FOLDER\n", 0), 0u) << bp.err;

    // a project that cannot be queued fails the batch run
    Outcome none = run({prog + "jobrunner", root + "/data/none.sys"});
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.err.find(root + "/data/none.sys: This project cannot be add. (Project file(.sys) is not exist. : " + root +
                            "/data/none.sys)"),
              std::string::npos)
        << none.err;

    // the same programs two levels below a folder that is no installation
    const std::string away = dir.path() + "/away/bin/x";
    fs::create_directories(away);
    const struct {
        const char* name;
        int code;
    } outside[] = {{"jobrunner", 1}, {"jobclient", 2}};
    for (const auto& o : outside) {
        fs::copy_file(prog + o.name, away + "/" + o.name);
        Outcome r = run({away + "/" + o.name});
        EXPECT_EQ(r.code, o.code) << o.name;
        EXPECT_NE(r.err.find("Could not open avsenv file."), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(o.name) + ": no installation here: cannot read the kit environment file " +
                             dir.path() + "/away/avsenv"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("build tree"), std::string::npos) << r.err;
        // the same in a build tree (the build's cache beside it): the installed program is the one to run
        write_text(away + "/CMakeCache.txt", "");
        r = run({away + "/" + o.name});
        EXPECT_NE(r.err.find(std::string(o.name) + ": this is the program of the build tree " + away +
                             ": run the installed one, DIR/bin/pc11_64/" + o.name + " (cmake --install " + away +
                             " --prefix DIR installs it; the main job's installation is build/install)"),
                  std::string::npos)
            << r.err;
        fs::remove(away + "/CMakeCache.txt");
    }
    // an environment file without a language
    write_text(dir.path() + "/away/avsenv", "XP_PATH=/x\n");
    for (const auto& o : outside) {
        Outcome r = run({away + "/" + o.name});
        EXPECT_EQ(r.code, o.code) << o.name;
        EXPECT_NE(r.err.find(dir.path() + "/away/avsenv has no \"XP_LANG=\" line"), std::string::npos) << r.err;
    }
}


// The end code of a batch run follows its projects: a failed analysis is no good end.
TEST(Installation, BatchRunEndsWithTheOutcomeOfItsProjects) {
    const struct {
        const char* solver;
        int code;
        const char* log;
    } cases[] = {
        {"print ##$$ExSv proc 40 0\n%RESULTS%print ##$$ExSv end 0 1\n", 0, ") Analysis successful.\n"},
        {"write EXEC.LOG log\nprint ##$$ExSv end -3 0\n", 2, ") Analysis failed. (code:3"},
    };
    for (const auto& c : cases) {
        jr_test::Install in;
        fs::copy_file(program("jobrunner"), in.exe);
        in.fake("deckgen.exe", "require EXEC.BINP\nwrite EXEC.INP TITLE VXv2.0\\nCNTND\\n\n");
        std::string plan = c.solver;
        if (const size_t at = plan.find("%RESULTS%"); at != std::string::npos)
            plan.replace(at, 9, jr_test::stores(jr_test::write_results(in)));
        in.fake("fea_core2.exe", plan);
        const std::string project = jr_test::make_project(in, "ana", {jr_test::Kind::Analysis});
        Outcome r = run({in.exe, project});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.out.find(c.log), std::string::npos) << r.out;
    }
}

// A batch run stopped by a signal stops the solver's group (the solver and what it started), says it was
// interrupted and ends by that signal; killed outright, it takes the solver with it.
TEST(Installation, BatchRunStoppedStopsTheSolver) {
    const struct {
        int sig;
        const char* said;
    } cases[] = {
        {SIGTERM, "jobrunner: interrupted by SIGTERM: stopped the 1 program(s) it had started\n"},
        {SIGINT, "jobrunner: interrupted by SIGINT: stopped the 1 program(s) it had started\n"},
        {SIGKILL, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        jr_test::Install in;
        fs::copy_file(program("jobrunner"), in.exe);
        in.fake("deckgen.exe", "require EXEC.BINP\nwrite EXEC.INP TITLE VXv2.0\\nCNTND\\n\n");
        const std::string pidfile = in.root + "/solver_child.pid";
        in.fake("fea_core2.exe", "spawn_child " + pidfile + "\nprint ##$$ExSv proc 10 0\nsleep 60000\n");
        const Started jr = start({in.exe, jr_test::make_project(in, "ana", {jr_test::Kind::Analysis})});
        ASSERT_GT(jr.pid, 0);
        pid_t child = 0;
        for (int i = 0; i < 3000 && child <= 0; ++i) {
            usleep(10000);
            std::ifstream(pidfile) >> child;
        }
        ASSERT_GT(child, 0) << read_text(jr.err);
        pid_t solver = 0;  // the solver's child's parent
        {
            std::ifstream st("/proc/" + std::to_string(child) + "/stat");
            std::string line;
            std::getline(st, line);
            std::istringstream(line.substr(line.rfind(')') + 2)) >> line >> solver;
        }
        ASSERT_GT(solver, 0);
        ASSERT_EQ(kill(jr.pid, c.sig), 0);
        int sig = 0;
        const Outcome r = finish(jr, &sig);
        EXPECT_EQ(sig, c.sig);
        if (*c.said) { EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err; }
        auto gone = [](pid_t pid) {
            for (int i = 0; i < 300 && !kz_test::pid_gone(pid); ++i) usleep(10000);
            return kz_test::pid_gone(pid);
        };
        EXPECT_TRUE(gone(solver)) << "the solver runs on";
        // the solver's own child dies with its group; killed outright, the solver (an outside program) leaves it
        if (c.sig != SIGKILL) { EXPECT_TRUE(gone(child)) << "the solver's child runs on"; }
        kill(child, SIGKILL);
    }
}

// A damaged project stops a batch run: standard error names it and the file of it that could not be read,
// and the projects after it are not run.
TEST(Installation, BatchRunNamesTheDamagedProjectThatStopsIt) {
    jr_test::Install in;
    fs::copy_file(program("jobrunner"), in.exe);
    in.fake("deckgen.exe", "require EXEC.BINP\nwrite EXEC.INP TITLE VXv2.0\\nCNTND\\n\n");
    in.fake("fea_core2.exe", jr_test::stores(jr_test::write_results(in)) + "print ##$$ExSv end 0 1\n");
    std::vector<std::string> args = {in.exe};
    for (const char* n : {"good1", "geom_cut", "prop_garbage", "good2"})
        args.push_back(jr_test::make_project(in, n, {jr_test::Kind::Analysis}));
    const std::string geom = in.project_path("geom_cut") + ".geom";
    write_text(geom, read_text(geom).substr(0, 100));
    write_text(in.project_path("prop_garbage") + ".prop", "garbage");
    Outcome r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Failed to read this project file.\n" + geom + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(") " + args[2] + " : Failed to read this project file. (" + geom + ")\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(") Analysis successful.\n"), std::string::npos) << r.out;  // good1
    PRJform_sys sys;
    ASSERT_EQ(KZforms_read_system(args[4].c_str(), &sys), 1);
    EXPECT_EQ(sys.flags[10], 0);  // good2 was not run
}

// A copied installation works in its own folders: its batch runner runs in its own work folder, not in the one
// of the installation it was copied from.
TEST(Installation, CopiedInstallationUsesItsOwnFolders) {
    kz_test::TempDir dir;
    const std::string first = dir.path() + "/first", copy = dir.path() + "/copy";
    ASSERT_TRUE(install(first));
    fs::copy(first, copy, fs::copy_options::recursive);
    const std::string prog = copy + "/bin/pc11_64";
    std::string deckgen = kz_test::install_fake(prog, "deckgen.exe", "exit 1\n");
    jr_test::Install projects;
    const std::string project = jr_test::make_project(projects, "ana", {jr_test::Kind::Analysis});
    Outcome r = run({prog + "/jobrunner", project});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(read_text(deckgen + ".args").rfind("cwd=" + copy + "/temp_batch\n", 0), 0u) << read_text(deckgen + ".args");
}

// A series of 16 slices of 24 x 20 pixels of 0.8 mm, 1 mm apart from z = 0, into folder: a bone block of 1200 HU
// in soft tissue.
void write_block_series(const std::string& folder, const std::string& uid) {
    fs::create_directories(folder);
    for (int k = 0; k < 16; ++k) {
        dcmtest::Image im;
        im.series_uid = uid;
        im.cols = 24;
        im.rows = 20;
        im.position = "0\\0\\" + std::to_string(k);
        im.location = std::to_string(k);
        im.tilt = "0";
        im.pixels.resize(24 * 20);
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 24; ++i)
                im.pixels[static_cast<size_t>(j * 24 + i)] =
                    (i >= 6 && i < 18 && j >= 5 && j < 15 && k >= 2 && k < 14 ? 1200 : 40) + 1024;
        im.before_pixels = [](dcmtest::DataSet& d) { d.text(0x0028, 0x0030, "DS", "0.8\\0.8"); };
        dcmtest::write_bytes(folder + "/CT" + std::to_string(100 + k), dcmtest::make_file(im));
    }
}

// A series of one's own through the installation's programs: the installed dicom_project takes the
// installation's default settings, the build's ROI marking and surface stages run on the project, and the
// installed batch runner meshes it (a mesh run); the meshed copy, which has no analysis model built on it yet, is
// refused by batch_project with the step that makes one.
TEST(Installation, OwnSeriesTakesTheDefaultsAndIsMeshedInTheBatch) {
    kz_test::TempDir dir;
    const std::string root = dir.path() + "/inst", prog = root + "/bin/pc11_64/";
    ASSERT_TRUE(install(root));
    const std::string series = dir.path() + "/series";
    write_block_series(series, "1.2.826.0.1.3680043.9999.240");
    const std::string project = dir.path() + "/bone";
    Outcome made = run({prog + "dicom_project", series, project});
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    EXPECT_NE(made.out.find("settings: the installation's default settings " + root + "/pref.set\n"), std::string::npos)
        << made.out;
    EXPECT_EQ(read_text(project + ".set"), read_text(root + "/pref.set"));
    Outcome marked = run({program("roi_threshold"), "--project", project, std::string(KZ_SOURCE_DIR) + "/examples/roi_threshold.v"});
    ASSERT_EQ(marked.code, 0) << marked.out << marked.err;
    Outcome surface = run({program("sample_project"), "--surface", project, dir.path() + "/mesh_work", "0.8"});
    ASSERT_EQ(surface.code, 0) << surface.out << surface.err;
#ifdef KZ_HAVE_TOOLS
    Outcome copy = run({prog + "batch_project", project, root, root + "/data"});
    ASSERT_EQ(copy.code, 0) << copy.err;
    Outcome meshed = run({prog + "jobrunner", root + "/data/bone.sys"});
    EXPECT_EQ(meshed.code, 0) << meshed.out << meshed.err;
    EXPECT_NE(meshed.out.find("Meshing successful."), std::string::npos) << meshed.out << meshed.err;
    PRJform_sys sys{};
    ASSERT_EQ(KZforms_read_system((root + "/data/bone.sys").c_str(), &sys), 1);
    EXPECT_EQ(sys.flags[fs_geom_idx], 1);
    // studio opens the meshed copy with its CT volume, saying that its mesh has no analysis model yet
    Outcome shown = run({prog + "studio", root + "/data/bone.sys"});
    EXPECT_EQ(shown.code, 0) << shown.out << shown.err;
    EXPECT_EQ(shown.out.rfind("studio: opened the project " + root + "/data/bone.sys (views: ct_view; a CT volume and a "
                              "tetrahedral mesh, no analysis model built on it yet)\n", 0), 0u)
        << shown.out << shown.err;
    EXPECT_EQ(shown.err, "");
    // and through the example network, in one line
    fs::create_directories(dir.path() + "/open_work");
    write_text(dir.path() + "/open.v", "menuStatus.filename = \"" + root + "/data/bone\";\nmenuStatus.temp_dir = \"" +
                                           dir.path() + "/open_work\";\nproject.openend = 1;\n");
    Outcome net = run({prog + "studio", std::string(KZ_SOURCE_DIR) + "/examples/first_network.v", dir.path() + "/open.v"});
    EXPECT_EQ(net.code, 0) << net.out << net.err;
    EXPECT_EQ(net.out.rfind("studio: the project " + root + "/data/bone.sys has a tetrahedral mesh but no analysis "
                            "model built on it (.geom): its model, properties, loads and analysis steps are not read\n",
                            0),
              0u)
        << net.out << net.err;
    EXPECT_EQ(net.err, "");
    Outcome refused = run({prog + "batch_project", root + "/data/bone", root, root + "/again"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "batch_project: " + root + "/data/bone.sys has a tetrahedral mesh but no analysis model "
                           "built on it: bone_analysis " + root + "/data/bone WORK_FOLDER NETWORK_FILE builds it (its "
                           "materials and properties, supports and load and analysis steps as the network names them) "
                           "and analyses it (docs/main_job.md, \"Your own project\")\n");
    EXPECT_FALSE(fs::exists(root + "/again/bone.sys"));
#endif
}

// One's own bone from a generated series to a solved analysis with an installation alone, moved away from where it
// was installed and from the build tree: the road's programs and the networks they read are the installation's
// (docs/main_job.md, "Your own project", each command as printed there with DIR for the installation). The
// installed batch runner meshes the copy of the series' project, bone_analysis (the network's boxes: the block's
// bottom held, its top pressed) builds its analysis model and has the solver of its own program folder analyse
// it, and the installed studio shows the results; the constraint forces hold the load.
#ifdef KZ_HAVE_TOOLS
TEST(Installation, OwnBoneIsAnalysedWithAMovedInstallationAlone) {
    kz_test::TempDir dir;
    const std::string installed = dir.path() + "/inst", root = dir.path() + "/moved", prog = root + "/bin/pc11_64/";
    ASSERT_TRUE(install(installed));
    fs::rename(installed, root);
    const std::string series = dir.path() + "/series";
    write_block_series(series, "1.2.826.0.1.3680043.9999.241");
    const std::string project = dir.path() + "/bone", copy = root + "/data/bone";
    ASSERT_EQ(run({prog + "dicom_project", series, project}).code, 0);
    // before the ROI the surface stage names the command that makes it with the installation's network
    Outcome unmarked = run({prog + "sample_project", "--surface", project, dir.path() + "/mesh_work", "2.0"});
    EXPECT_EQ(unmarked.code, 1);
    EXPECT_NE(unmarked.err.find("roi_threshold --project " + project + " " + root + "/examples/roi_threshold.v makes it"),
              std::string::npos)
        << unmarked.err;
    Outcome marked = run({prog + "roi_threshold", "--project", project, root + "/examples/roi_threshold.v"});
    ASSERT_EQ(marked.code, 0) << marked.out << marked.err;
    Outcome surface = run({prog + "sample_project", "--surface", project, dir.path() + "/mesh_work", "2.0"});
    ASSERT_EQ(surface.code, 0) << surface.out << surface.err;
    ASSERT_EQ(run({prog + "batch_project", project, root, root + "/data"}).code, 0);
    Outcome meshed = run({prog + "jobrunner", copy + ".sys"});
    ASSERT_EQ(meshed.code, 0) << meshed.out << meshed.err;

    std::string net = read_text(root + "/examples/bone_analysis.v");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"float support_max[3] = {0, 0, 0}", "float support_max[3] = {30, 30, 2.5}"},
             {"float support_min[3] = {0, 0, 0}", "float support_min[3] = {-10, -10, -10}"},
             {"float load_min[3] = {0, 0, 0}", "float load_min[3] = {-10, -10, 12.5}"},
             {"float load_max[3] = {0, 0, 0}", "float load_max[3] = {30, 30, 20}"}}) {
        const size_t at = net.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        net.replace(at, key.size(), value);
    }
    write_text(dir.path() + "/analysis.v", net);
    Outcome solved = run({prog + "bone_analysis", copy, dir.path() + "/work", dir.path() + "/analysis.v"});
    ASSERT_EQ(solved.code, 0) << solved.out << solved.err;
    EXPECT_NE(solved.out.find("external_solver: Successfully finished\n"), std::string::npos) << solved.out;
    EXPECT_NE(solved.out.find("results: " + copy + ".Bdsp and " + copy + ".Bstr, 3 stored steps"), std::string::npos)
        << solved.out;

    Outcome shown = run({prog + "studio", copy + ".sys", "-snapshot=fringe_view:" + dir.path() + "/fringe.png"});
    EXPECT_EQ(shown.code, 0) << shown.out << shown.err;
    EXPECT_EQ(shown.out.rfind("studio: opened the project " + copy + ".sys (views: model_view, fringe_view)\n", 0), 0u)
        << shown.out << shown.err;
    EXPECT_GT(fs::file_size(dir.path() + "/fringe.png"), 2000u);
    fs::create_directories(dir.path() + "/open_work");
    write_text(dir.path() + "/open.v", "menuStatus.filename = \"" + copy + "\";\nmenuStatus.temp_dir = \"" +
                                           dir.path() + "/open_work\";\nproject.openend = 1;\n");
    Outcome sums = run({prog + "solver_results", root + "/examples/first_network.v", dir.path() + "/open.v", "0.5"});
    EXPECT_EQ(sums.code, 0) << sums.out << sums.err;
    EXPECT_NE(sums.out.find("applied load (step 3, 100 kgf): (0, 0, -100) kgf, 100 kgf in all; constraint forces ("),
              std::string::npos)
        << sums.out;
}
#endif

}  // namespace
