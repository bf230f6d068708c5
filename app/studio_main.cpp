// studio's start-up: the object manager gets the two initialisation callbacks and the arguments, then the
// main thread for its event loop. Everything else the program does runs as a callback of that loop.
#include "studio.h"

#include <cstdio>

#include "KZmisc.h"
#include "err.h"
#include "fld.h"
#include "kit.h"
#include "misc/KZcheck.h"
#include "misc/KZpaths.h"
#include "registry.h"
#include "vdefs/studio_types.h"

namespace {

bool g_types_failed = false;
std::string g_type_text;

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

void load_type_definitions() {
    const std::string text = g_type_text.empty() ? v_type_definitions() : g_type_text;
    g_types_failed = kz::kit::load_v_text(text, "studio types") != 1;
}

void* start(int argc, char** argv) { return start_with_types(argc, argv, v_type_definitions()); }

void* start_with_types(int argc, char** argv, const std::string& type_text) {
    kz::install_check_reporter();
    kz::install_xp_path_expander();
    kz::set_copy_solver_log(true);

    int count = argc;
    PCcreate_argv(&count, argv, kMaxArgs);
    OMset_init_funcs(KZapp_init_process, add_named_funcs);
    g_types_failed = false;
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

int run(int argc, char** argv) {
    void* handle = start(argc, argv);
    if (!handle) return 1;
    return run_loop(handle);
}

}  // namespace kz::studio
