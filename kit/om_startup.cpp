// Start-up: the argument vector, the initialisation callbacks and the network files loaded after them.
#include <cstdlib>
#include <cstring>

#include "om_internal.h"

using namespace kz::kit::detail;

namespace {

// Process-wide start-up state, filled by the setters below and used up by OMmain_init. The strings
// in argv are strdup copies owned here, so they are released with free.
struct Startup {
    OMinit_func cb1 = nullptr;
    OMinit_func cb2 = nullptr;
    std::vector<char*> argv;
    OMobj_name proc_name = 0;
    int init_state = 0;
    std::vector<std::string> network_files;
};

Startup& SU() {
    static Startup s;
    return s;
}

}  // namespace

// The previous copy is freed before the arguments are checked, so a call with a null argc or argv
// just empties the vector. With *argc 5 and max_args 3, three strings are copied and *argc becomes
// 3.
void PCcreate_argv(int* argc, char** argv, int max_args) {
    auto& su = SU();
    for (char* p : su.argv) std::free(p);
    su.argv.clear();
    if (!argc || !argv) return;
    int n = std::min(*argc, std::max(0, max_args));
    for (int i = 0; i < n; ++i) su.argv.push_back(strdup(argv[i] ? argv[i] : ""));
    *argc = n;
}

void PCdelete_argv() {
    auto& su = SU();
    for (char* p : su.argv) std::free(p);
    su.argv.clear();
}

int PCget_argc() { return static_cast<int>(SU().argv.size()); }
// No null entry follows the last argument, so callers must stop at PCget_argc.
char** PCget_argv() { return SU().argv.empty() ? nullptr : SU().argv.data(); }

void OMset_init_funcs(OMinit_func cb1, OMinit_func cb2) {
    SU().cb1 = cb1;
    SU().cb2 = cb2;
}

void kz::kit::add_network_file(const std::string& path) { SU().network_files.push_back(path); }

void* OMmain_init(int, int, char**) {
    auto& su = SU();
    if (su.cb1) su.cb1(nullptr, nullptr);
    if (su.cb2) su.cb2(nullptr, nullptr);
    for (auto& f : su.network_files) kz::kit::load_v_file(f);
    return &S();
}

int OMset_my_proc_name(OMobj_name name) {
    SU().proc_name = name;
    return 1;
}

int OMset_init_state(int state) {
    SU().init_state = state;
    return 1;
}

namespace kz::kit::detail {
// Arguments and callbacks outlive a reset.
void reset_startup() { SU().network_files.clear(); }
}  // namespace kz::kit::detail
