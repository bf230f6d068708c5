#include "pref_common.h"

#include <cstdio>
#include <string>

#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "misc/KZpaths.h"

namespace kz::pref {

const char* text(const char* english, const char* japanese) { return KZlang_check_lang() == 1 ? english : japanese; }

const char* const kIntNames[kIntCount] = {
    "screen_width", "screen_height", "child_width", "child_height", "child_saved",
    "view_2d_render", "view_3d_render", "view_cache", "unit_type1", "unit_type2",
    "unit_type3", "unit_type4", "unit_type5", "unit_type6", "def_corenum"};

int* int_field(KprefData& p, int i) {
    int32_t* f[kIntCount] = {&p.screen_width,   &p.screen_height,  &p.child_width,  &p.child_height,
                             &p.child_saved,    &p.view_2d_render, &p.view_3d_render, &p.view_cache,
                             &p.unit_type[0],   &p.unit_type[1],   &p.unit_type[2], &p.unit_type[3],
                             &p.unit_type[4],   &p.unit_type[5],   &p.def_corenum};
    return f[i];
}

void publish(OMobj_id obj, const KprefData& p) {
    KprefData c = p;
    for (int i = 0; i < kIntCount; ++i) OMset_name_int_val(obj, OMstr_to_name(kIntNames[i]), *int_field(c, i));
    OMset_name_str_val(obj, OMstr_to_name("dicom_dir"), p.dicom_dir);
    OMset_name_str_val(obj, OMstr_to_name("project_dir"), p.project_dir);
    OMset_name_str_val(obj, OMstr_to_name("temp_dir"), p.temp_dir);
    OMset_name_str_val(obj, OMstr_to_name("batchtemp_dir"), p.batchtemp_dir);
    OMset_name_str_val(obj, OMstr_to_name("mesh_dir"), p.mesh_dir);
    OMset_name_int_val(obj, OMstr_to_name("icem_vers"), p.icem_vers);
    OMset_name_int_val(obj, OMstr_to_name("mesher_type"), p.mesher_type);
}

int read_and_publish(const char* module, OMobj_id obj, const char* path) {
    const char* missing = text("Config file does not exist.", "設定ファイルが存在しません。");
    KprefData p;
    if (KZixforms_read_pref(path, &p) != 1) {
        KZmodule_error(module, (std::string(missing) + "(" + path + ")").c_str());
        return -1;
    }
    publish(obj, p);
    return 1;
}

bool ini_path(const char* module, const char* name, Place place, char* out) {
    out[0] = '\0';
    const int temp = place == Place::user_copy ? 1 : 0, base = place == Place::installation ? 1 : 0;
    if (KZfutil_get_ininame(temp, base, name, out) == K_SUCCESS && out[0]) return true;
    KZmodule_error(module, (std::string("KZfutil_get_ininame(") + name + ")").c_str());
    return false;
}

bool read_triggers(const char* module, OMobj_id obj, const char* const names[4], int values[4], OMobj_id ids[4]) {
    for (int i = 0; i < 4; ++i) {
        ids[i] = OMfind_subobj(obj, OMstr_to_name(names[i]), OM_OBJ_RD);
        if (OMget_int_val(ids[i], &values[i]) != 1) {
            KZmodule_error_get(module, names[i]);
            return false;
        }
    }
    return true;
}

}  // namespace kz::pref
