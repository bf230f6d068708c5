// studio's start-up: the object manager gets the two initialisation callbacks and the arguments, then the
// main thread for its event loop. Everything else the program does runs as a callback of that loop.
#include "studio.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "misc/KZmisc.h"
#include "err.h"
#include "fld.h"
#include "kit.h"
#include "misc/KZcheck.h"
#include "misc/KZpaths.h"
#include "registry.h"
#include "module_types.h"
#include "vparse.h"
#include "vdefs/studio_types.h"

namespace {

bool g_types_failed = false;
std::string g_type_text;
bool g_program_types = true;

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
                     KZlang_text("studio: the object manager could not be initialised",
                                 "studio: オブジェクトマネージャを初期化できませんでした"));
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
    std::vector<std::string> files;
    for (int i = 1; i < argc && i < kMaxArgs; ++i)
        if (argv[i] && argv[i][0] && argv[i][0] != '-') files.emplace_back(argv[i]);
    return files;
}

int load_network_files(const std::vector<std::string>& files) {
    int rc = 1;
    for (const std::string& f : files) {
        if (FILE* fp = std::fopen(f.c_str(), "rb")) {
            std::fclose(fp);
        } else {
            std::fprintf(stderr, "%s: %s\n",
                         KZlang_text("studio: cannot read the network file", "studio: ネットワークファイルを読めません"),
                         f.c_str());
            rc = -1;
            continue;
        }
        if (kz::kit::load_v_file(f) != 1) {
            std::fprintf(stderr, "%s: %s\n",
                         KZlang_text("studio: the network file did not load", "studio: ネットワークファイルを読み込めませんでした"),
                         f.c_str());
            rc = -1;
        }
    }
    return rc;
}

std::vector<std::string> print_paths(int argc, char** argv) {
    static const std::string kOption = "-print=";
    std::vector<std::string> paths;
    for (int i = 1; i < argc && i < kMaxArgs; ++i)
        if (argv[i] && std::string(argv[i]).rfind(kOption, 0) == 0) paths.emplace_back(argv[i] + kOption.size());
    return paths;
}

int print_values(const std::vector<std::string>& paths) {
    int rc = 1;
    for (const std::string& path : paths) {
        OMobj_id o = OMfind_str_subobj(OMroot_obj(), path.c_str(), OM_OBJ_RD);
        double v = 0;
        char* text = nullptr;
        if (!OMis_null_obj(o) && OMget_real_val(o, &v) == OM_STAT_SUCCESS) {
            char num[64];
            const auto end = std::to_chars(num, num + sizeof num - 1, v, std::chars_format::general, 10).ptr;
            *end = 0;
            std::printf("%s = %s\n", path.c_str(), num);
        } else if (!OMis_null_obj(o) && OMget_str_val(o, &text, 0) == OM_STAT_SUCCESS && text) {
            std::printf("%s = %s\n", path.c_str(), text);
        } else {
            std::fprintf(stderr, "%s: %s\n", KZlang_text("studio: no value to print", "studio: 表示する値がありません"),
                         path.c_str());
            rc = -1;
        }
        std::free(text);
    }
    std::fflush(stdout);
    return rc;
}

// "--modules": every registered module function with its folder and whether it is built or a stand-in.
bool list_modules(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string(argv[i]) == "--modules") {
            for (const std::string& line : module_listing()) std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            return true;
        }
    return false;
}

int run(int argc, char** argv) {
    if (list_modules(argc, argv)) return 0;
    void* handle = start(argc, argv);
    if (!handle) return 1;
    if (load_network_files(network_files(argc, argv)) != 1) {
        PCdelete_argv();
        return 1;
    }
    const std::vector<std::string> prints = print_paths(argc, argv);
    const int rc = run_loop(handle);
    return print_values(prints) == 1 ? rc : 1;
}

}  // namespace kz::studio
