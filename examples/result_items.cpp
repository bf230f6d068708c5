// The fringe items of a loaded result: studio's network (examples/first_network.v with a second network file that
// opens a project) run in-process until idle, then the list its module result_fringe published for the solver
// version of the step loaded, one line per item with where its values lie and its unit kind.
//     build/release/result_items examples/first_network.v build/sample/open_project.v
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline/installation_env.h"
#include "studio.h"
#include "studio_values.h"
#include "driver_help.h"

namespace {

std::string entry(const std::string& path, int i) {
    char* s = nullptr;
    std::string out;
    if (OMget_str_array_val(kz_example::at(path.c_str()), i, &s, 0) == 1 && s) out = s;
    std::free(s);
    return out;
}

int number(const std::string& path, int i) {
    int v = 0;
    OMget_iarray_val(kz_example::at(path.c_str()), i, &v);
    return v;
}

// "<list> <n>: <name> (component c, vector element v, data place p, unit kind u[, <extra> x])" per item.
void print_list(const char* list, int n, const char* extra, const char* extra_name) {
    const std::string p = std::string("fringe_items.out.") + list + "_";
    for (int i = 0; i < n; ++i) {
        std::printf("fringe %s item %d: %s (component %d, vector element %d, data place %d, unit kind %d, %s %d)\n",
                    list, i, entry(p + "name", i).c_str(), number(p + "comp", i), number(p + "vecl", i),
                    number(p + "node", i), number(p + "unit", i), extra_name,
                    number(std::string("fringe_items.out.") + extra, i));
    }
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "result_items", "result_items NETWORK_FILE OPEN_PROJECT_NETWORK_FILE",
    R"(Prints the fringe items of the loaded result, one line an item with where its values lie and its unit kind.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments or an unknown option.
)",
    R"(読み込んだ結果のフリンジ項目を、値の位置と単位の種類とともに 1 行に一つ表示します。

終了コード: 0 完了、1 手順が失敗、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 2}}, line); rc >= 0) return rc;
    char* args[] = {argv[0], nullptr};
    void* handle = kz::studio::start(1, args);
    if (!handle) return 1;
    const kz_example::ReleaseArgs release_args;
    if (kz::studio::load_network_files({line[0], line[1]}) != 1) return 1;
    kz::studio::run_loop(handle);
    const int so = kz_example::get_int("fringe_items.out.so_num");
    const int sh = kz_example::get_int("fringe_items.out.sh_num");
    std::printf("fringe items of stored step %d, calculation step %d (solver version %d): %d solid, %d shell\n",
                kz_example::get_int("step_loader.step"), kz_example::get_int("step_loader.out_e3.now_step"),
                kz_example::get_int("fringe_items.out.solver_version"), so, sh);
    print_list("so", so, "rubb_value", "rubber flag");
    print_list("sh", sh, "sh_maxv", "values per plane");
    return so > 0 ? 0 : 1;
}
