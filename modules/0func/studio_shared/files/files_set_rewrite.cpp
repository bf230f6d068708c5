// Partial rewrites of a settings file: the file is read whole, the fields of one part are taken from the
// settings group, and the whole record goes back through the record writer (a temporary file renamed over the
// old one). When the file cannot be read or any member of the part fails, the file is not touched.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <span>

#include "KZfiles.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "files_set_table.h"
#include "misc/KZpaths.h"

namespace kz::files {
namespace {

// The mesher rewrite also takes the batch flag, which belongs to the solver part.
constexpr Member kBatchFlag[] = {KZ_SET_MEMBER(batch_flag)};

// The record of the file at path, with the listed parts taken from the group; false when the file cannot be
// read or a member fails.
bool take_parts(const char* path, OMobj_id settings, std::initializer_list<std::span<const Member>> parts,
                PRJform_set* set) {
    if (KZforms_read_set(path, set) != K_SUCCESS) return false;
    int failed = 0;
    for (auto part : parts) failed += get_part(settings, part, set);
    return failed == 0;
}

int rewrite(const char* path, OMobj_id settings, std::initializer_list<std::span<const Member>> parts) {
    PRJform_set set{};
    if (!take_parts(path, settings, parts, &set)) return -1;
    return KZforms_write_set(path, &set) == K_SUCCESS ? K_SUCCESS : -1;
}

// The solver fields as they are saved: break limits only with breaking on, every output item when the choice
// is off, never an interruption, the loop count of automatic loops, and the GPU only for its solver kind.
void tidy_solver(PRJform_set& s, int flag, int pref_solvloop) {
    if (s.lim_break == 0) {
        std::fill(std::begin(s.lim_bsolid), std::end(s.lim_bsolid), 0);
        std::fill(std::begin(s.lim_bshell), std::end(s.lim_bshell), 0);
    }
    if (s.out_item == 0) {
        std::fill(std::begin(s.out_nditem), std::end(s.out_nditem), 1);
        std::fill(std::begin(s.out_clitem), std::end(s.out_clitem), 1);
    }
    s.interupted = 0;
    if (s.sloopauto != 0) s.solvloop = (s.solver_type == 0 && s.solver1 == 2 && flag == 0) ? 1 : pref_solvloop;
    if (s.solv_kind == 2) {
        if (s.solv_gpu == -1) s.solv_gpu = 0;
    } else {
        s.solv_gpu = -1;
    }
}

}  // namespace
}  // namespace kz::files

int KZfiles_rewrite_set1(const char* path, OMobj_id settings) {
    return kz::files::rewrite(path, settings, {kz::files::kPhantom});
}

int KZfiles_rewrite_set2(const char* path, OMobj_id settings) {
    return kz::files::rewrite(path, settings, {kz::files::kMesher, kz::files::kBatchFlag});
}

int KZfiles_rewrite_set3(const char* path, OMobj_id settings) {
    return kz::files::rewrite(path, settings, {kz::files::kMaterial});
}

int KZfiles_rewrite_set4(const char* path, OMobj_id settings) {
    return kz::files::rewrite(path, settings, {kz::files::kLoadkind});
}

int KZfiles_rewrite_set5(const char* path, int flag, OMobj_id settings) {
    char ini[KZ_PATH_LEN] = {};
    PRJform_set pref{};
    if (KZfutil_get_ininame(0, 0, "pref.set", ini) != K_SUCCESS || KZforms_read_set(ini, &pref) != K_SUCCESS)
        return 0;
    PRJform_set set{};
    if (!kz::files::take_parts(path, settings, {kz::files::kSolver}, &set)) return -1;
    kz::files::tidy_solver(set, flag, pref.solvloop);
    return KZforms_write_set(path, &set) == K_SUCCESS ? K_SUCCESS : -1;
}
