// Module read_solvpre: the load steps stored in a project's stress file (calculation step numbers and times),
// the file's layout and the names of the files the step loaders read; while an analysis is unfinished, the
// solver's work file "EXEC.Bstr" beside the project in its place.
#include <cstring>
#include <string>
#include <vector>

#include "forms/KZforms_bstr.h"
#include "misc/KZpaths.h"
#include "inout/common/rd_common.h"
#include "inout/common/rd_result.h"

namespace {

constexpr const char* kModule = "read_solvpre";

}  // namespace

// 1 listed (or nothing to list); -1 after a reported failure or with an error number (1 or 2); 0 when prechk
// could not be written.
int KZfunc_read_solvpre(const char* filename, int filetype, OMobj_id out, int* error) {
    const kz::readers::Module m{kModule, OMnull_obj};
    const kz::results::Out o{m, out};
    *error = 0;
    if (std::strlen(filename) < 2) {
        o.str("basename", "");
        o.str("solvname", "");
        o.i("outstep", 0);
        return 1;
    }
    char setname[KZ_PATH_LEN], bstr[KZ_PATH_LEN], listed[KZ_PATH_LEN];
    auto fail = [&](int number) {
        o.str("basename", "");
        o.str("solvname", "");
        *error = number;
        return -1;
    };
    if (!kz::readers::project_file(filename, ".set", setname) || !kz::readers::project_file(filename, ".Bstr", bstr))
        return fail(1);
    if (filetype == 0 || KZfutil_exist_file(bstr) == 1) {
        KZfutil_avsbug_copy_string(bstr, listed);
    } else {
        char unix_name[KZ_PATH_LEN], dir[KZ_PATH_LEN];
        KZfutil_expand_xppath_unix(bstr, unix_name);
        if (KZfutil_get_dirname_unix(unix_name, dir) != 1) return fail(2);
        const std::string work = std::string(dir) + "/EXEC.Bstr";
        if (work.size() >= KZ_PATH_LEN || KZfutil_exist_file(work.c_str()) != 1) return fail(2);
        std::memcpy(listed, work.c_str(), work.size() + 1);
    }
    int32_t info[4] = {1, 0, 1, 0}, nsolid = 0, nrubb = 0, nshell = 0, n = 0;
    std::vector<int32_t> steps(KZ_BSTR_MAXSTEPS), times(KZ_BSTR_MAXSTEPS);
    if (!m.step(KZforms_count_bstr(listed, setname, info, &nsolid, &nrubb, &nshell, &n, steps.data(), times.data()),
                "KZforms_count_bstr"))
        return -1;
    if (!o.str("basename", bstr) || !o.str("solvname", listed)) return -1;
    if (!o.i("prechk", 1)) return 0;
    const bool v1 = info[0] == 1;
    if (!o.i("solver_version", info[0]) || !o.i("solver1_mode", v1 ? info[1] : 0) ||
        !o.i("solver1_incre", v1 ? info[2] : 1) || !o.i("solver2_mode1", v1 ? 0 : info[1]) ||
        !o.i("solver2_mode2", v1 ? 0 : info[2]) || !o.i("solver2_mode3", v1 ? 0 : info[3]) || !o.i("maxstep", n) ||
        !o.i("outstep", n))
        return -1;
    if (n <= 0) return 1;
    // the second head word of a step is its time, a float32
    std::vector<float> ftimes(static_cast<size_t>(n));
    std::memcpy(ftimes.data(), times.data(), sizeof(float) * ftimes.size());
    if (!o.i("outcstep", steps[n - 1]) || !o.r("outctime", static_cast<double>(ftimes[n - 1])) ||
        !o.arr("calcstep", steps.data(), n) || !o.arr("calctime", ftimes.data(), n))
        return -1;
    return 1;
}

int KZread_solvpre_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{kModule, obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) return 1;
    int filetype = 0;
    if (!m.get_int("filetype", &filetype)) return 0;
    int error = 0;
    if (KZfunc_read_solvpre(filename, filetype, m.sub("out"), &error) == 1) return 1;
    if (error != 0) return m.set_int(obj, "errorNo", error) ? 1 : 0;
    m.report("KZfunc_read_solvpre");
    return 0;
}
