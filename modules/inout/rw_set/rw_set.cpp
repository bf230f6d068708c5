// Module rw_set: the settings file of the working project loaded into the panel's settings group when the panel
// is shown or refreshed, and written back part by part ("mode") when the user confirms. While "mode" is 2 the
// mesher choice follows "mesher_type" on every event.
#include "files/KZfiles.h"
#include "inout/common/rw_common_panel.h"

namespace {

constexpr const char* kName = "rw_set";

int part(int r, const char* text) {
    if (r == 1) return 1;
    KZmodule_error(kName, text);
    return -1;
}

}  // namespace

int KZfunc_rw_set_r(const char* filename, OMobj_id param) {
    return kz::rw::file_step(kName, filename, ".set", "KZfutil_get_filname(SET)", KZfiles_read_set, param,
                             "KZfiles_read_set");
}

int KZfunc_rw_set_w(const char* filename, int mode, OMobj_id param) {
    char set[KZ_PATH_LEN], geom[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".set", set) != 1) return part(-1, "KZfutil_get_filname(SET)");
    if (KZfutil_get_filname(filename, ".geom", geom) != 1) return part(-1, "KZfutil_get_filname(GEOM)");
    switch (mode) {
        case 0:
            if (part(KZfiles_rewrite_set1(set, param), "KZfiles_rewrite_set1") != 1 ||
                part(KZfiles_rewrite_set2(set, param), "KZfiles_rewrite_set2") != 1 ||
                part(KZfiles_rewrite_set3(set, param), "KZfiles_rewrite_set3") != 1 ||
                part(KZfiles_rewrite_set4(set, param), "KZfiles_rewrite_set4") != 1)
                return -1;
            return part(KZfiles_rewrite_set5(set, 0, param), "KZfiles_rewrite_set5");
        case 1: return part(KZfiles_rewrite_set1(set, param), "KZfiles_rewrite_set1");
        case 2: return part(KZfiles_rewrite_set2(set, param), "KZfiles_rewrite_set2");
        case 3: return part(KZfiles_rewrite_set3(set, param), "KZfiles_rewrite_set3");
        case 4: return part(KZfiles_rewrite_set4(set, param), "KZfiles_rewrite_set4");
        case 5: {
            KgeomAfterInfo info = {};
            if (part(KZfiles_read_geom_after_info(geom, info), "KZfiles_read_geom_after_info") != 1) return -1;
            // entries 12 and 14 hold the first words of the gap and contact counts
            const int gaps = info[12] > 0 || info[14] > 0 ? 1 : 0;
            return part(KZfiles_rewrite_set5(set, gaps, param), "KZfiles_rewrite_set5");
        }
        default: return 1;
    }
}

int KZrw_set_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id param = kz::rw::sub(obj, "param");
    kz::rw::Direction d;
    int mode = 0;
    if (!kz::rw::direction(kName, obj, seq_num, &d) || !KZmodule_get_int(kName, obj, "mode", mode)) return 0;
    if (mode == 2) {
        int mesher_type = 0;
        if (!KZmodule_get_int(kName, obj, "mesher_type", mesher_type)) return 0;
        if (OMset_name_int_val(param, OMstr_to_name("meshertype"), mesher_type) != 1) {
            KZmodule_error_set(kName, "mesher_type");
            return 0;
        }
    }
    char filename[KZ_PATH_LEN];
    if (!kz::rw::filename(kName, obj, filename)) return 0;
    return kz::rw::run_panel(
        kName, obj, d, [&] { return KZfunc_rw_set_w(filename, mode, param); }, "KZfunc_rw_set_w",
        [&] { return KZfunc_rw_set_r(filename, param); }, "KZfunc_rw_set_r");
}
