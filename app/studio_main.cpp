// studio's start-up: the object manager gets the two initialisation callbacks and the arguments, then the
// main thread for its event loop. Everything else the program does runs as a callback of that loop.
#include "studio.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "arr.h"
#include "futil/KZfutil.h"
#include "misc/KZcount.h"
#include "misc/KZmisc.h"
#include "err.h"
#include "fld.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_prop.h"
#include "kit.h"
#include "misc/KZcheck.h"
#include "misc/KZpaths.h"
#include "process/process.h"
#include "registry.h"
#include "studio_help.h"
#include "module_types.h"
#include "vparse.h"
#include "vdefs/studio_types.h"

namespace {

bool g_types_failed = false;
std::string g_type_text;
bool g_program_types = true;
std::string g_program = "studio";  // the name the reports of the start and of the network files begin with

// "<program>: <text>"
std::string said(const char* text) { return g_program + ": " + text; }

int add_named_funcs(void* a1, void* a2) {
    KZapp_add_named_funcs(a1, a2);
    return 1;
}

}  // namespace

int KZapp_init_process(void* a1, void* a2) {
    OMset_my_proc_name(OMstr_to_name("express"));
    OMset_init_state(4);
    return FLDfunc_init(a1, a2);
}

namespace kz::studio {

int load_program_types() {
    int rc = kz::kit::load_v_text(v_type_definitions(), "studio types") == 1 ? 1 : -1;
    // Every function a module type names has its place in the registration order.
    for (const std::string& problem : registry_problems(registration_order(), module_functions())) {
        ERRverror("", 96, " %s : Error!! %s %s", "studio", "module function not registered:", problem.c_str());
        rc = -1;
    }
    for (const ModuleVType& t : module_v_types())
        if (kz::kit::load_v_text(t.text, t.file) != 1) rc = -1;
    // Every update, delete and structure function the types name must be registered by now.
    std::vector<std::string> missing;
    if (kz::kit::check_type_functions(&missing) != 1) {
        for (const std::string& name : missing)
            ERRverror("", 96, " %s : Error!! %s %s", "studio", "function not registered:", name.c_str());
        rc = -1;
    }
    return rc;
}

void load_type_definitions() {
    if (g_program_types)
        g_types_failed = load_program_types() != 1;
    else
        g_types_failed = kz::kit::load_v_text(g_type_text, "studio types") != 1;
}

void* start(int argc, char** argv) { return start_types(argc, argv, true, {}); }

void* start_with_types(int argc, char** argv, const std::string& type_text) {
    return start_types(argc, argv, false, type_text);
}

void* start_types(int argc, char** argv, bool program_types, const std::string& type_text) {
    kz::install_check_reporter();
    kz::install_xp_path_expander();
    kz::set_copy_solver_log(true);
    if (argc > 0 && argv[0] && *argv[0]) g_program = std::filesystem::path(argv[0]).filename().string();

    int count = argc;
    PCcreate_argv(&count, argv, kMaxArgs);
    OMset_init_funcs(KZapp_init_process, add_named_funcs);
    g_types_failed = false;
    g_program_types = program_types;
    g_type_text = type_text;
    void* handle = OMmain_init(kInitFlags, PCget_argc(), PCget_argv());
    g_type_text.clear();
    if (!handle || g_types_failed) {
        std::fprintf(stderr, "%s\n",
                     said(KZlang_text("the object manager could not be initialised",
                                      "オブジェクトマネージャを初期化できませんでした"))
                         .c_str());
        PCdelete_argv();
        return nullptr;
    }
    return handle;
}

int run_loop(void* handle) {
    OMmain_loop(handle);
    PCdelete_argv();
    return 0;
}

std::vector<std::string> network_files(int argc, char** argv) {
    // every argument counts here: only the object manager's own vector is cut at kMaxArgs
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && argv[i][0] && argv[i][0] != '-') files.emplace_back(argv[i]);
    return files;
}

namespace {

// Why a readable file is no network file: V text holds no NUL byte (a DICOM image, a project's binary files and
// pictures do). Empty when it may be one.
std::string not_network_text(FILE* fp) {
    char head[4096];
    const size_t n = std::fread(head, 1, sizeof head, fp);
    if (std::memchr(head, '\0', n) == nullptr) return {};
    // a DICOM file: "DICM" after its preamble, or (without one) its first element of group 0002 or 0008
    const bool dicom = (n >= 132 && std::memcmp(head + 128, "DICM", 4) == 0) ||
                       (n >= 8 && (head[0] == 0x02 || head[0] == 0x08) && head[1] == 0 && head[3] == 0);
    if (dicom)
        return KZlang_text("a DICOM image (a CT series comes into a project through the DICOM reader read_dicom)",
                           "DICOM 画像です（CT シリーズは DICOM リーダー read_dicom でプロジェクトに読み込みます）");
    return KZlang_text("binary data", "バイナリデータです");
}

}  // namespace

int load_network_files(const std::vector<std::string>& files) {
    int rc = 1;
    for (const std::string& f : files) {
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(f, ec);
        FILE* fp = folder ? nullptr : std::fopen(f.c_str(), "rb");
        if (fp || folder) {
            const std::string why = fp ? not_network_text(fp)
                                       : KZlang_text("a folder (a project opens by its system file, <name>.sys)",
                                                     "フォルダです（プロジェクトはシステムファイル <名前>.sys で開きます）");
            if (fp) std::fclose(fp);
            if (!why.empty()) {
                std::fprintf(stderr, "%s: %s: %s\n",
                             said(KZlang_text("neither a network file (V text) nor a project's system file (.sys)",
                                              "ネットワークファイル（V テキスト）でもプロジェクトのシステムファイル（.sys）でもありません"))
                                 .c_str(),
                             f.c_str(), why.c_str());
                rc = -1;
                continue;
            }
        } else {
            const std::string why = std::strerror(errno);
            // a project named as batch_project names it, without its system file's extension
            const bool project = std::filesystem::is_regular_file(f + ".sys", ec);
            std::fprintf(stderr, "%s: %s (%s)%s%s\n",
                         said(KZlang_text("cannot read the network file", "ネットワークファイルを読めません")).c_str(),
                         f.c_str(), why.c_str(),
                         project ? KZlang_text("; a project opens by its system file: studio ",
                                               "。プロジェクトはシステムファイルで開きます: studio ")
                                 : "",
                         project ? (f + ".sys").c_str() : "");
            rc = -1;
            continue;
        }
        if (kz::kit::load_v_file(f) != 1) {
            std::fprintf(stderr, "%s: %s\n",
                         said(KZlang_text("the network file did not load", "ネットワークファイルを読み込めませんでした")).c_str(),
                         f.c_str());
            rc = -1;
        }
    }
    return rc;
}

std::vector<std::string> print_paths(int argc, char** argv) {
    static const std::string kOption = "-print=";
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string(argv[i]).rfind(kOption, 0) == 0) paths.emplace_back(argv[i] + kOption.size());
    return paths;
}

namespace {

std::string number_text(double v) {
    char num[64];
    const auto end = std::to_chars(num, num + sizeof num - 1, v, std::chars_format::general, 10).ptr;
    *end = 0;
    return num;
}

// The whole array of up to kMaxPrinted values (strings quoted), or only its element `only` (unquoted), as texts;
// false when o is no array of numbers or strings, has more values, or has no such element.
constexpr xp_long kMaxPrinted = 100;
bool array_values(OMobj_id o, std::vector<std::string>& out, xp_long only = -1) {
    auto wanted = [only](xp_long n) { return only < 0 ? n <= kMaxPrinted : only < n; };
    int type = OM_TYPE_DOUBLE;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(o, &type, &p, &n, OM_GET_ARRAY_RD) == 1 && p) {
        const double* d = static_cast<const double*>(p);
        const bool ok = wanted(n);
        for (xp_long i = 0; ok && i < n; ++i)
            if (only < 0 || i == only) out.push_back(number_text(d[i]));
        ARRfree(p);
        return ok;
    }
    if (p) ARRfree(p);
    if (OMget_array_size_n(o, &n) != 1 || !wanted(n)) return false;
    for (xp_long i = only < 0 ? 0 : only; i < (only < 0 ? n : only + 1); ++i) {
        char* text = nullptr;
        if (OMget_str_array_val(o, static_cast<int>(i), &text, 0) != 1) {
            std::free(text);
            return false;
        }
        const std::string t = text ? text : "";
        out.push_back(only < 0 ? "\"" + t + "\"" : t);
        std::free(text);
    }
    return true;
}

// The value a path names as printed: a number, a string, a whole array of up to kMaxPrinted values as
// "{a, b, ...}", or one element "path[i]" of an array of values. False when it names none of these.
bool value_text(const std::string& path, std::string& out) {
    OMobj_id o = OMfind_str_subobj(OMroot_obj(), path.c_str(), OM_OBJ_RD);
    double v = 0;
    char* text = nullptr;
    if (!OMis_null_obj(o) && OMget_real_val(o, &v) == OM_STAT_SUCCESS) {
        out = number_text(v);
        return true;
    }
    if (!OMis_null_obj(o) && OMget_str_val(o, &text, 0) == OM_STAT_SUCCESS && text) {
        out = text;
        std::free(text);
        return true;
    }
    std::free(text);
    std::vector<std::string> values;
    if (!OMis_null_obj(o) && array_values(o, values)) {
        out = "{";
        for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + values[i];
        out += "}";
        return true;
    }
    // an element of an array of values: "path[i]"
    const size_t open = path.rfind('[');
    if (path.empty() || path.back() != ']' || open == std::string::npos) return false;
    long long index = -1;
    const char* first = path.data() + open + 1;
    const char* last = path.data() + path.size() - 1;
    const auto r = std::from_chars(first, last, index);
    if (r.ec != std::errc() || r.ptr != last || index < 0) return false;
    o = OMfind_str_subobj(OMroot_obj(), path.substr(0, open).c_str(), OM_OBJ_RD);
    values.clear();
    if (OMis_null_obj(o) || !array_values(o, values, static_cast<xp_long>(index)) || values.size() != 1) return false;
    out = values[0];
    return true;
}

}  // namespace

int print_values(const std::vector<std::string>& paths) {
    int rc = 1;
    for (const std::string& path : paths) {
        std::string text;
        if (value_text(path, text)) {
            std::printf("%s = %s\n", path.c_str(), text.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", KZlang_text("studio: no value to print", "studio: 表示する値がありません"),
                         path.c_str());
            rc = -1;
        }
    }
    std::fflush(stdout);
    return rc;
}

// "--modules": every registered module function with its folder and whether it is built or a stand-in, and
// every function that cannot be registered with the reason (then the end code is 1).
bool list_modules(int argc, char** argv, int* rc) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string(argv[i]) == "--modules") {
            *rc = list_modules(registration_order(), module_functions());
            return true;
        }
    return false;
}

void report_unresolved_links() {
    for (const std::string& link : kz::kit::unresolved_links())
        std::fprintf(stderr, "%s: %s\n",
                     KZlang_text("studio: a link that does not resolve", "studio: 解決できないリンク"), link.c_str());
}

bool is_project_file(const std::string& arg) {
    if (arg.size() <= 4) return false;
    std::string ext = arg.substr(arg.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".sys";
}

bool nothing_to_run(int argc, char** argv, std::ostream& err) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string(argv[i]) == "--modules") return false;
    if (!network_files(argc, argv).empty()) return false;
    kz::pf::print_usage(kStudioHelp, err);
    return true;
}

namespace {

// Work folders of the projects opened from the command line: the working copies, removed on every way studio
// ends: its own end, exit(), and a stop by Ctrl-C (SIGINT), SIGTERM or SIGHUP (after the programs it started are
// stopped; the platform layer's stop then ends studio by the same signal).
std::mutex g_folders_mutex;
std::vector<std::string> g_work_folders;

void remove_work_folders() {
    const std::lock_guard<std::mutex> lock(g_folders_mutex);
    // a stop's clean-up runs while the program may still be writing there: moved aside first, nothing is left
    for (const std::string& d : g_work_folders) kz::remove_own_folder(d);
    g_work_folders.clear();
}

void remove_work_folders_on_stop() {
    static std::once_flag once;
    std::call_once(once, [] {
        kz::pf::at_stop(remove_work_folders);
        std::atexit([] { remove_work_folders(); });
    });
}

bool set_value(const char* path, const std::string& text) {
    return OMset_str_val(OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RW), text.c_str()) == OM_STAT_SUCCESS;
}

int int_value(const char* path) {
    int v = 0;
    OMget_int_val(OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RD), &v);
    return v;
}

int load_example(void* handle, const std::string& name) {
    const std::string text = example_network(name);
    if (text.empty() || kz::kit::load_v_text(text, name) != 1) {
        std::fprintf(stderr, "%s: %s\n",
                     KZlang_text("studio: the network file did not load", "studio: ネットワークファイルを読み込めませんでした"),
                     name.c_str());
        return -1;
    }
    OMmain_loop(handle);
    return 1;
}

// The readers of the example network that read the analysis model and what is built on it (properties, loads,
// steps), by module type and by their names in the network.
const std::vector<std::string> kModelReaders = {"read_after_geom", "model_reader", "read_prop", "prop_reader",
                                                "read_forc",       "forc_reader",  "read_cond", "cond_reader"};

// Whether a message is the report of one of the modules named (by type or by name in the network).
bool report_of(const std::string& text, const std::vector<std::string>& modules) {
    for (const std::string& m : modules)
        if (text.find(" " + m + " : ") != std::string::npos || text.find("update of " + m + " returned") != std::string::npos)
            return true;
    return false;
}

// The error channel's messages held while a project opens, then passed on (all, or all but those of the result
// readers and of the modules after them).
class HeldReports {
public:
    HeldReports() : before_(kz::kit::error_sink()) {
        kz::kit::set_error_sink([this](const kz::kit::ErrorRecord& r) { held_.push_back(r); });
    }
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;
    ~HeldReports() { release(true); }
    const std::vector<kz::kit::ErrorRecord>& held() const { return held_; }
    // Forgets the held messages of the modules named (of files the project does not have); how many there were.
    size_t forget(const std::vector<std::string>& modules) {
        return std::erase_if(held_, [&](const kz::kit::ErrorRecord& r) { return report_of(r.text, modules); });
    }
    // Ends the holding with none of the held messages passed on (what they say was told in other words).
    void drop() {
        held_.clear();
        release(true);
    }
    void release(bool results_too) {
        if (released_) return;
        released_ = true;
        kz::kit::set_error_sink(before_);
        for (const kz::kit::ErrorRecord& r : held_)
            if (results_too || !of_results(r.text)) ERRverror(r.module.c_str(), r.flags, "%s", r.text.c_str());
    }

    // A message of the result readers or of the modules after them.
    static bool of_results(const std::string& text) {
        for (const char* name : {"read_solvpre", "read_solver", "result_fringe", "step_list", "step_loader",
                                 "fringe_items"})
            if (text.find(name) != std::string::npos) return true;
        return false;
    }

private:
    std::function<void(const kz::kit::ErrorRecord&)> before_;
    std::vector<kz::kit::ErrorRecord> held_;
    bool released_ = false;
};

std::string report_text(const std::string& message);

// The project controller, by module type and by its name in the example network.
const std::vector<std::string> kControllers = {"controller", "project"};

// A network file run until idle. The model readers' reports wait until the run is over (every other message passes
// at once): when it leaves a project open that has no analysis model, they become one line that says so.
int run_network_file(void* handle, const std::string& file) {
    const auto before = kz::kit::error_sink();
    std::vector<kz::kit::ErrorRecord> held;
    // the project controller's reports wait as well: when it did not open the project they become one line
    std::vector<kz::kit::ErrorRecord> opening;
    kz::kit::set_error_sink([&](const kz::kit::ErrorRecord& r) {
        if (report_of(r.text, kControllers)) {
            opening.push_back(r);
        } else if (report_of(r.text, kModelReaders)) {
            held.push_back(r);
        } else if (before) {
            before(r);
        } else {  // as the channel writes without a sink
            std::string line = r.module.empty() ? r.text : r.module + ": " + r.text;
            if (line.empty() || line.back() != '\n') line += '\n';
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    });
    const int loaded = load_network_files({file});
    if (loaded >= 0) OMmain_loop(handle);
    kz::kit::set_error_sink(before);
    char* name = nullptr;
    std::string project;
    if (OMget_str_val(OMfind_str_subobj(OMroot_obj(), "menuStatus.filename", OM_OBJ_RD), &name, 0) == OM_STAT_SUCCESS &&
        name)
        project = name;
    std::free(name);
    // a project the controller failed to open is no project to show (the views and pictures of the files after it
    // would be blank): the run ends there, with the controller's reason
    std::string why;
    for (const kz::kit::ErrorRecord& r : opening)
        if (why.empty() && r.text.find(" controller : ") != std::string::npos) why = report_text(r.text);
    if (loaded >= 0 && !why.empty() && int_value("menuStatus.mode") != 2) {
        std::fprintf(stderr, "%s: %s (%s)\n",
                     KZlang_text("studio: the project did not open", "studio: プロジェクトを開けませんでした"),
                     project.empty() ? file.c_str() : (kz::project_base(project) + SYSTEM_NM).c_str(), why.c_str());
        return -1;
    }
    for (const kz::kit::ErrorRecord& r : opening) ERRverror(r.module.c_str(), r.flags, "%s", r.text.c_str());
    // the model file's flag: 0 none, 1 the mesher's tetrahedral mesh only, 2 the analysis model built on it
    const int geom = int_value("menuStatus.fs_geom");
    if (!held.empty() && loaded >= 0 && int_value("menuStatus.mode") == 2 && geom < 2) {
        std::printf(geom == 0 ? KZlang_text("studio: the project %s.sys has no analysis model (.geom): its model, "
                                            "properties, loads and analysis steps are not read\n",
                                            "studio: プロジェクト %s.sys には解析モデル（.geom）がありません: モデル・"
                                            "材料特性・荷重・解析ステップは読み込みません\n")
                              : KZlang_text("studio: the project %s.sys has a tetrahedral mesh but no analysis model "
                                            "built on it (.geom): its model, properties, loads and analysis steps are "
                                            "not read\n",
                                            "studio: プロジェクト %s.sys には四面体メッシュはありますが、それに作る"
                                            "解析モデル（.geom）がありません: モデル・材料特性・荷重・解析ステップは"
                                            "読み込みません\n"),
                    kz::project_base(project).c_str());
        std::fflush(stdout);
    } else {
        for (const kz::kit::ErrorRecord& r : held) ERRverror(r.module.c_str(), r.flags, "%s", r.text.c_str());
    }
    return loaded;
}

std::string str_value(const char* path) {
    char* text = nullptr;
    std::string out;
    if (OMget_str_val(OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RD), &text, 0) == OM_STAT_SUCCESS && text)
        out = text;
    std::free(text);
    return out;
}

// Why the loaded step does not fit the model the readers loaded (empty when it does): what the stress file holds
// beside what the model holds.
std::string results_misfit() {
    const int steps = int_value("step_list.out.maxstep");
    const int rn = int_value("step_loader.out_info.nnodes"), rso = int_value("step_loader.out_info.nsolid"),
              rsh = int_value("step_loader.out_info.nshell");
    const int mn = int_value("model_reader.out_info.nnodes"), mso = int_value("model_reader.out_info.nsolid"),
              msh = int_value("model_reader.out_info.nshell");
    char text[256];
    if (steps <= 0) {
        std::snprintf(text, sizeof text, "%s",
                      KZlang_text("no load step could be listed from its stress file",
                                  "応力ファイルから荷重ステップを読み出せません"));
        return text;
    }
    if (rn == mn && rso == mso && rsh == msh) return {};
    // the stress file's own counts (its header), as the step loader could not take them over
    const std::string listed = str_value("step_list.out.solvname"), base = str_value("step_list.out.basename");
    const std::string set = base.size() > 5 ? base.substr(0, base.size() - 5) + ".set" : std::string();
    int32_t info[4] = {1, 0, 1, 0}, nso = 0, nru = 0, nsh = 0, n = 0;
    std::vector<int32_t> w0(KZ_BSTR_MAXSTEPS), w1(KZ_BSTR_MAXSTEPS);
    if (KZforms_count_bstr(listed.c_str(), set.c_str(), info, &nso, &nru, &nsh, &n, w0.data(), w1.data()) == 1 &&
        nso == mso && nsh == msh)
        return {};  // results of this model: what failed is a file the readers name
    if (n > 0)
        std::snprintf(text, sizeof text,
                      KZlang_text("its stress file holds %d solids and %d shells, its model %d solids and %d shells",
                                  "応力ファイルはソリッド %d・シェル %d、モデルはソリッド %d・シェル %d"),
                      nso, nsh, mso, msh);
    else
        std::snprintf(text, sizeof text, "%s",
                      KZlang_text("its stress file could not be read for the model",
                                  "応力ファイルをモデルに合わせて読めません"));
    return text;
}

// The text of a module's report (" <module> : Error!! <text>") after its marker; empty for any other message.
std::string report_text(const std::string& message) {
    static const std::string kMark = "Error!! ";
    const size_t at = message.find(kMark);
    if (at == std::string::npos) return {};
    std::string text = message.substr(at + kMark.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The extension of the project file that a reader's report names by its failed call: the readers of the project
// files are named after the kind they read ("KZfiles_read_geom_after", "KZforms_count_bstr"). Empty when the
// call reads no project file.
std::string file_of_call(const std::string& report) {
    // the call's name, before the words on the file that a report may give after it ("KZfiles_read_forc: load
    // file ... cannot be opened")
    const std::string call = report.substr(0, report.find_first_of(": "));
    static const struct {
        const char* kind;
        const char* ext;
    } kKinds[] = {{"set", ".set"},   {"pai", ".pai"},   {"ctm", ".ctm"},   {"roi", ".roi"},
                  {"phan", ".phan"}, {"mesh", ".mesh"}, {"geom", ".geom"}, {"prop", ".prop"},
                  {"forc", ".forc"}, {"cond", ".cond"}, {"step_bdsp", ".Bdsp"}, {"step_bstr", ".Bstr"},
                  {"bdsp", ".Bdsp"}, {"bstr", ".Bstr"}};
    for (const char* prefix : {"KZfiles_read_", "KZforms_read_", "KZforms_count_"}) {
        if (call.rfind(prefix, 0) != 0) continue;
        const std::string rest = call.substr(std::strlen(prefix));
        for (const auto& k : kKinds) {
            const size_t n = std::strlen(k.kind);
            if (rest.compare(0, n, k.kind) == 0 && (rest.size() == n || rest[n] == '_')) return k.ext;
        }
    }
    return {};
}

// The first project file that a reader reported it could not read (base: the project's path without extension);
// empty when every reader read its file. The result readers' reports count only with results_too.
std::string unreadable_file(const std::vector<kz::kit::ErrorRecord>& reports, const std::string& base,
                            bool results_too) {
    for (const kz::kit::ErrorRecord& r : reports) {
        if (!results_too && HeldReports::of_results(r.text)) continue;
        const std::string ext = file_of_call(report_text(r.text));
        if (ext.empty()) continue;
        // a step of the stress file is rated by the strengths of the property file, which it reads first
        kz::PropStrengths strengths;
        if (ext == ".Bstr" && kz::read_prop_strengths((base + ".prop").c_str(), strengths) != 1) return base + ".prop";
        return base + ext;
    }
    return {};
}

// A result file cut short: the displacement and the stress file of a finished analysis hold the same steps, so the
// one with fewer complete steps lost its later ones. Its name (and in detail the two counts); empty when they agree.
std::string cut_result_file(const std::string& base, std::string* detail) {
    const int32_t stress = int_value("step_list.out.maxstep");
    int32_t disp = 0;
    if (stress < 1 || KZforms_search_bdsp((base + ".Bdsp").c_str(), &disp) != 1 || disp == stress) return {};
    char text[160];
    std::snprintf(text, sizeof text,
                  KZlang_text(" (it holds %d of the %d steps of the %s file)", "（%3$sファイルの %2$d ステップのうち %1$d ステップしかありません）"),
                  std::min(stress, disp), std::max(stress, disp),
                  disp < stress ? KZlang_text("stress", "応力") : KZlang_text("displacement", "変位"));
    *detail = text;
    return base + (disp < stress ? ".Bdsp" : ".Bstr");
}

// The reason the controller gave for a project it did not open (its first report), empty when it gave none.
std::string open_failure(const std::vector<kz::kit::ErrorRecord>& reports) {
    for (const kz::kit::ErrorRecord& r : reports)
        if (r.text.find(" controller : ") != std::string::npos) return report_text(r.text);
    return {};
}

int project_failed(const char* en, const char* ja, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", KZlang_text(en, ja), what.c_str());
    return -1;
}

// A project's system file named on the command line: the example network's controller opens the project into a
// work folder of its own, its readers load it, and the model's view (and the stress fringe's where the project has
// results) are added for the windows or pictures. 1 opened; 0 opened, but its results do not fit its model (said in
// one line, without the result readers' reports; no stress fringe); -1 not opened.
// Why the fringe view of the project opened last is not there ("" while it is, or no project was opened).
std::string& no_fringe_reason() {
    static std::string why;
    return why;
}

int open_project(void* handle, const std::string& sys) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(sys, ec).lexically_normal().string();
    FILE* fp = std::filesystem::is_directory(path, ec) ? nullptr : std::fopen(path.c_str(), "rb");
    // a save cut short before it put the system file in place (a new project's) left its journal: the controller's
    // open finishes that save first
    std::string journal;
    const bool journalled = !fp && kz::save_journal_name(path, journal) && std::filesystem::is_regular_file(journal, ec);
    if (!fp && !journalled)
        return project_failed("studio: cannot read the project's system file", "studio: プロジェクトのシステムファイルを読めません",
                              sys);
    if (fp) std::fclose(fp);
    if (load_example(handle, "examples/first_network.v") != 1) return -1;
    const char* tmp = std::getenv("TMPDIR");
    const std::string tmpdir = tmp && *tmp ? tmp : "/tmp";
    // what a studio killed outright left (its work folder carries its process): removed, and said
    if (const int dead = kz::remove_dead_folders(tmpdir, "studio-"); dead > 0)
        std::printf("%s\n",
                    (KZlang_text("studio: removed ", "studio: 強制終了された studio が残した作業フォルダ ") +
                      (KZlang_check_lang() ? counted(dead, "work folder", "work folders") : std::to_string(dead) + " 個") +
                      KZlang_text(" in ", " を ") + tmpdir +
                      KZlang_text(" that a studio which was killed left", " から削除しました"))
                         .c_str());
    std::string pattern;
    remove_work_folders_on_stop();
    if (!kz::make_owned_folder(tmpdir, "studio-", pattern))
        return project_failed("studio: cannot make a work folder", "studio: 作業フォルダを作れません",
                              tmpdir + "/studio-: " + kz::file_error_text(errno));
    {
        const std::lock_guard<std::mutex> lock(g_folders_mutex);
        g_work_folders.push_back(pattern);
    }
    if (!set_value("menuStatus.temp_dir", pattern) || !set_value("menuStatus.filename", path.substr(0, path.size() - 4)) ||
        OMset_int_val(OMfind_str_subobj(OMroot_obj(), "project.openend", OM_OBJ_RW), 1) != OM_STAT_SUCCESS)
        return project_failed("studio: the example network has no project controller", "studio: 例のネットワークにプロジェクトコントローラがありません",
                              "examples/first_network.v");
    // The results open at their last stored step (the loader takes the last for a position beyond it); once the steps
    // are listed the position is set to that step's, without loading it again.
    OMobj_id loader = OMfind_str_subobj(OMroot_obj(), "step_loader", OM_OBJ_RW);
    const int asked = int_value("step_loader.step");
    OMset_int_val(OMfind_str_subobj(loader, "step", OM_OBJ_RW), KZ_BSTR_MAXSTEPS);
    HeldReports held;  // the readers' reports wait until it is known whether the results fit the model
    OMmain_loop(handle);
    if (OMpush_ctx(loader, 0, 0, 0) == 1) {  // no steps: the network's own position back
        const int last = int_value("step_list.out.maxstep");
        OMset_int_val(OMfind_str_subobj(loader, "step", OM_OBJ_RW), last > 0 ? last : asked);
        OMpop_ctx(loader);
    }
    // One line for a project that did not open or whose files could not be read, with the file it comes to: the
    // reports of the readers that ran on it after the first failure say nothing more.
    if (int_value("menuStatus.mode") != 2) {
        const std::string why = open_failure(held.held());
        held.drop();
        return project_failed("studio: the project did not open", "studio: プロジェクトを開けませんでした",
                              why.empty() ? sys : sys + " (" + why + ")");
    }
    const std::string base = path.substr(0, path.size() - 4);
    auto unreadable = [&held](const std::string& file, const std::string& detail = {}) {
        held.drop();
        std::error_code ec;
        return std::filesystem::exists(file, ec)
                   ? project_failed("studio: a file of the project cannot be read (damaged or cut short)",
                                    "studio: プロジェクトのファイルを読めません（壊れているか途中で切れています）",
                                    file + detail)
                   : project_failed("studio: a file of the project is missing", "studio: プロジェクトのファイルがありません",
                                    file);
    };
    // a project made from a DICOM series has a CT volume but no analysis model (nor ROI) yet: the readers of what
    // it does not have say nothing, and its CT volume is shown
    // (a file that is there but empty or damaged is named below as such)
    // (the mesher's tetrahedral mesh alone, flag 1 of the model file, is no analysis model yet)
    const bool meshed_only = int_value("menuStatus.fs_geom") == 1;
    const bool model = std::filesystem::exists(base + ".geom", ec) && !meshed_only;
    const bool ct_only = !model && int_value("menuStatus.fs_ctm") != 0;
    if (!model) held.forget(kModelReaders);
    if (!std::filesystem::exists(base + ".roi", ec)) held.forget({"read_ctroi", "ctroi_reader"});
    if (const std::string file = unreadable_file(held.held(), base, false); !file.empty()) return unreadable(file);
    if (ct_only) {
        held.release(true);
        if (load_example(handle, "examples/ct_view.v") != 1) return -1;
        int slices = 0, n = 0, type = 0;
        if (auto* dims = static_cast<int*>(OMret_array_ptr(
                OMfind_str_subobj(OMroot_obj(), "ctroi_reader.ctmform_out.dims", OM_OBJ_RD), OM_GET_ARRAY_RD, &n, &type))) {
            if (n >= 3 && type == OM_TYPE_INT) slices = dims[2];
            ARRfree(dims);
        }
        OMset_int_val(OMfind_str_subobj(OMroot_obj(), "ct_slice.plane", OM_OBJ_RW), slices > 0 ? slices / 2 : 0);
        no_fringe_reason() = KZlang_text("the project ", "プロジェクト ") + sys +
                             KZlang_text(" has a CT volume but no analysis model yet, so no model_view and no results",
                                         " には CT ボリュームがあり、解析モデルはまだないため、model_view も結果もありません");
        if (meshed_only)
            std::printf(KZlang_text("studio: opened the project %s (views: ct_view; a CT volume and a tetrahedral mesh, "
                                    "no analysis model built on it yet)\n",
                                    "studio: プロジェクト %s を開きました（ビュー: ct_view。CT ボリュームと四面体メッシュ"
                                    "があり、それに作る解析モデルはまだありません）\n"),
                        sys.c_str());
        else
            std::printf(KZlang_text("studio: opened the project %s (views: ct_view; a CT volume, no analysis model yet)\n",
                                    "studio: プロジェクト %s を開きました（ビュー: ct_view。CT ボリュームのみで、解析モデル"
                                    "はまだありません）\n"),
                        sys.c_str());
        std::fflush(stdout);
        return 1;
    }
    bool results = int_value("menuStatus.fs_solc") != 0;
    std::string counts;
    if (const std::string cut = results ? cut_result_file(base, &counts) : std::string(); !cut.empty())
        return unreadable(cut, counts);
    // results of another model are said as such; a result file that this model's readers could not read is named
    const std::string misfit = results ? results_misfit() : std::string();
    if (const std::string file = results ? unreadable_file(held.held(), base, true) : std::string();
        !file.empty() && (misfit.empty() || int_value("step_list.out.maxstep") <= 0))
        return unreadable(file);
    held.release(misfit.empty());
    if (!misfit.empty()) {
        std::fprintf(stderr,
                     KZlang_text("studio: the project's results do not fit its model and are not shown (%s): %s\n",
                                 "studio: プロジェクトの結果がモデルに合わないため表示しません（%s）: %s\n"),
                     misfit.c_str(), sys.c_str());
        results = false;
    }
    if (!results)
        no_fringe_reason() =
            misfit.empty()
                ? KZlang_text("the project ", "プロジェクト ") + sys +
                      KZlang_text(" has no results (no stored steps): its analysis makes them. Run it in batch: "
                                  "batch_project PROJECT ROOT FOLDER marks a copy for the batch runner, jobrunner "
                                  "FOLDER/NAME.sys analyses it (docs/batch_runner.md), then studio FOLDER/NAME.sys "
                                  "shows its fringe_view",
                                  " には結果（保存されたステップ）がありません: 解析で作られます。バッチで実行するには、"
                                  "batch_project PROJECT ROOT FOLDER でバッチ用のコピーを作り、jobrunner FOLDER/NAME.sys "
                                  "で解析し（docs/batch_runner.md）、studio FOLDER/NAME.sys で fringe_view を表示します")
                : KZlang_text("the project's results do not fit its model (", "プロジェクトの結果がモデルに合いません（") +
                      misfit + KZlang_text("): analyse the project again to make results of this model",
                                           "）: このモデルの結果を作るには解析をやり直してください");
    if (load_example(handle, "examples/model_view.v") != 1) return -1;
    if (results && (load_example(handle, "examples/stress_nodes.v") != 1 ||
                    load_example(handle, "examples/step_label.v") != 1 ||
                    load_example(handle, "examples/pictures_fringe.v") != 1))
        return -1;
    std::printf(KZlang_text("studio: opened the project %s (views: model_view%s)\n",
                            "studio: プロジェクト %s を開きました（ビュー: model_view%s）\n"),
                sys.c_str(), results ? ", fringe_view" : "");
    std::fflush(stdout);
    return misfit.empty() ? 1 : 0;
}

}  // namespace

std::string missing_view_reason(const std::string& path) {
    return path == "fringe_view" || path == "model_view" ? no_fringe_reason() : std::string();
}

int run(int argc, char** argv, AfterNetworks after_networks) {
    // a reader that closes the pipe early (studio ... | head -1) ends the output, not studio: its clean-up runs
    std::signal(SIGPIPE, SIG_IGN);
    if (int rc = 0; list_modules(argc, argv, &rc)) return rc;
    void* handle = start(argc, argv);
    if (!handle) return 1;
    // each network file loads and runs until idle before the next one loads, so a later file acts on what the
    // earlier ones set and their modules did
    bool shown_whole = true;  // every project named opened with what it holds
    for (const std::string& f : network_files(argc, argv)) {
        const int opened = is_project_file(f) ? open_project(handle, f) : run_network_file(handle, f);
        if (opened < 0) {
            PCdelete_argv();
            remove_work_folders();
            return 1;
        }
        shown_whole = shown_whole && opened == 1;
        OMmain_loop(handle);
    }
    const int front = after_networks ? after_networks(argc, argv) : 1;
    const std::vector<std::string> prints = print_paths(argc, argv);
    const int rc = run_loop(handle) == 0 && front == 1 ? 0 : 1;
    report_unresolved_links();
    const int printed = print_values(prints);
    remove_work_folders();
    return printed == 1 && shown_whole ? rc : 1;
}

}  // namespace kz::studio
