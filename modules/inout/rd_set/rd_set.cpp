// Module read_set: the project's settings file into the settings group while the settings panel is shown.
#include "inout/common/rd_common.h"

namespace {

constexpr const char* kModule = "read_set";

}  // namespace

// 1 when the settings were loaded or "filename" names no file; -1 after a reported failure. Nothing is reset
// before the read.
int KZfunc_read_set_r(const char* filename, OMobj_id param) {
    const kz::readers::Module m{kModule, OMnull_obj};
    char set[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".set", set)) return 1;
    return m.file_step(KZfiles_read_set(set, param), "KZfiles_read_set", set) ? 1 : -1;
}

// "mode" 0: read when "visible" changed since the previous run and is non-zero; 1: read on every run while
// "visible" is non-zero; any other mode reads nothing.
int KZread_set_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const kz::readers::Module m{kModule, obj};
    OMobj_id param = m.sub("param");
    OMobj_id visible_id = m.sub("visible");
    int visible = 0, mode = 0;
    char filename[KZ_PATH_LEN];
    if (!m.get_int("visible", &visible)) return 0;
    if (!m.filename(filename)) {
        m.report_get("filename");
        return 0;
    }
    if (!m.get_int("mode", &mode)) return 0;
    bool read = false;
    if (mode == 0) read = visible != 0 && OMchanged(visible_id, seq_num) != 0;
    if (mode == 1) read = visible != 0;
    if (read && KZfunc_read_set_r(filename, param) != 1) {
        m.report("KZfunc_read_set_r");
        return 0;
    }
    return 1;
}
