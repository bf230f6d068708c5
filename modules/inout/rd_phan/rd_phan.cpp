// Module read_phan: the working project's calibration phantom read into the phantom group, with whether the
// project uses a phantom; a pick in the phantom's slice list moves the slice input to the CT slice stored for
// the picked entry (which reads the phantom again).
#include "forms/KZforms_set.h"
#include "files/KZfiles.h"
#include "inout/common/rw_common.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kName = "read_phan";

int fail(const char* text) { return kz::rw::fail(kName, text); }

}  // namespace

int KZfunc_read_phan(const char* filename, OMobj_id out, int* phantom_used) {
    if (KZvacs_set_phaninf_init(out) != 1) return fail("KZvacs_set_phaninf_init");
    char set_path[KZ_PATH_LEN], phan[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".set", set_path) != 1 || KZfutil_get_filname(filename, ".phan", phan) != 1)
        return 1;
    PRJform_set set{};
    if (KZforms_read_set(set_path, &set) != 1) return fail(KZmodule_file_fault("KZforms_read_set", set_path).c_str());
    if (KZfiles_read_phan(phan, out) != 1) return fail(KZmodule_file_fault("KZfiles_read_phan", phan).c_str());
    *phantom_used = set.phantom;
    return 1;
}

int KZfunc_read_phan_slice(OMobj_id out, int phantom_used, int select_slice, int* slice) {
    // 0 after a report, as this step's caller expects
    auto refuse = [](const char* text) {
        KZmodule_error(kName, text);
        return 0;
    };
    if (phantom_used == 0) return 1;
    int phantype = 0, setting[3] = {}, nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_setting(out, &phantype, setting) != 1) return refuse("KZvacs_get_phaninf_setting");
    if (KZvacs_get_phaninf_nslice(out, &nslice) != 1) return refuse("KZvacs_get_phaninf_nslice");
    if (KZvacs_get_phaninf_nrod(out, &nrod) != 1) return refuse("KZvacs_get_phaninf_nrod");
    if (setting[2] == 0 || nslice < 1 || nrod < 1 || select_slice < 0 || select_slice >= nslice) return 1;
    int* slicearr = nullptr;
    if (KZvacs_getp_phaninf_slicearr(out, &slicearr) != 1 || !slicearr) {
        KZvacs_free_array(slicearr);
        return refuse("KZvacs_getp_phaninf_slicearr");
    }
    // the entry only when the array holds it
    const bool held = kz::vacs::item_size(out, "slicearr") > select_slice;
    if (held) *slice = slicearr[select_slice];
    KZvacs_free_array(slicearr);
    return held ? 1 : refuse("KZvacs_getp_phaninf_slicearr");
}

int KZread_phan_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    char filename[KZ_PATH_LEN];
    int phantom_used = 0, axis = 0, slice = 0, select_slice = 0;
    if (!kz::rw::filename(kName, obj, filename) ||
        !KZmodule_get_int(kName, obj, "phantom_used", phantom_used) || !KZmodule_get_int(kName, obj, "axis", axis) ||
        !KZmodule_get_int(kName, obj, "slice", slice) || !KZmodule_get_int(kName, obj, "select_slice", select_slice))
        return 0;
    const OMobj_id out = kz::rw::sub(obj, "out");
    auto changed = [&](const char* name) { return OMchanged(kz::rw::sub(obj, name), seq_num) != 0; };
    if (changed("filename") || changed("axis") || changed("slice")) {
        if (KZfunc_read_phan(filename, out, &phantom_used) != 1) {
            KZmodule_error(kName, "KZfunc_read_phan");
            return 0;
        }
        return KZmodule_set_int(kName, obj, "out_axis", axis) && KZmodule_set_int(kName, obj, "out_slice", slice) &&
                       KZmodule_set_int(kName, obj, "phantom_used", phantom_used)
                   ? 1
                   : 0;
    }
    if (!changed("select_slice")) return 1;
    if (KZfunc_read_phan_slice(out, phantom_used, select_slice, &slice) != 1) {
        KZmodule_error(kName, "KZfunc_read_phan_slice");
        return 0;
    }
    return KZmodule_set_int(kName, obj, "out_axis", axis) && KZmodule_set_int(kName, obj, "out_slice", slice) &&
                   KZmodule_set_int(kName, obj, "slice", slice)
               ? 1
               : 0;
}
