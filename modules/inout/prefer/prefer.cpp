// Module prefer: the preferences panel over "pref.ini". Cancel reloads the panel from the file in force; accept
// checks the directories entered (each must be an existing folder that can be entered; for the ICEM CFD mesher
// also its batch mesher bin/med_batch.exe) and writes every value into the user's copy in "temp", a folder
// inside the installation as "$XP_PATH<0>/..." (a copied installation keeps working in its own folders).
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "futil/KZfutil.h"
#include "inout/common/inout_text.h"
#include "misc/KZmodule.h"
#include "misc/KZpaths.h"
#include "inout/common/pref_common.h"

namespace {

constexpr const char* kModule = "prefer";

bool enterable(const std::string& dir) {
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), X_OK) == 0;
}

// A directory parameter (at most 511 bytes), or its default when it cannot be read.
std::string dir_param(OMobj_id obj, const char* name, const char* fallback) {
    std::string v;
    return kz::inout::get_name_str(obj, name, v, KZ_PATH_LEN) ? v : std::string(fallback);
}

void put(char* field, const std::string& v) {
    std::strncpy(field, v.c_str(), KZ_PATH_LEN - 1);
    field[KZ_PATH_LEN - 1] = '\0';
}

}  // namespace

int KZfunc_prefer_r(OMobj_id obj) {
    char path[KZ_PATH_LEN];
    if (!kz::pref::ini_path(kModule, "pref.ini", kz::pref::Place::in_force, path)) return -1;
    return kz::pref::read_and_publish(kModule, obj, path);
}

int KZfunc_prefer_w(OMobj_id obj, int edition) {
    using kz::pref::text;
    const char* m_dicom = text("DICOM initial directory does not exist.", "ＤＩＣＯＭ初期ディレクトリが存在しません。");
    const char* m_project =
        text("Project initial directory does not exist.", "プロジェクト初期ディレクトリが存在しません。");
    const char* m_temp = text("Temporary directory does not exist.", "作業ディレクトリが存在しません。");
    const char* m_batch = text("Batch temporary directory does not exist.", "バッチ作業ディレクトリが存在しません。");
    const char* m_mesh = text("ICEM directory does not exist.", "外部メッシャーディレクトリが存在しません。");
    const char* m_wrong = text("ICEM directory is wrong.", "外部メッシャーディレクトリ指定に誤りがあります。");
    const char* m_write = text("Config file is unwritable.", "設定ファイルが書き込み不可です。");

    KprefData p{};
    for (int i = 0; i < kz::pref::kIntCount; ++i)
        if (OMget_name_int_val(obj, OMstr_to_name(kz::pref::kIntNames[i]), kz::pref::int_field(p, i)) != 1) return 0;
    const std::string dicom = dir_param(obj, "dicom_dir", "c:\\voxara_bi\\data");
    const std::string project = dir_param(obj, "project_dir", "c:\\voxara_bi\\data");
    const std::string temp = dir_param(obj, "temp_dir", "c:\\voxara_bi\\temp");
    const std::string batch = dir_param(obj, "batchtemp_dir", "c:\\voxara_bi\\temp_batch");
    const std::string mesh = edition == 3 ? dir_param(obj, "mesh_dir", "") : std::string();
    if (OMget_name_int_val(obj, OMstr_to_name("icem_vers"), &p.icem_vers) != 1) p.icem_vers = 6;
    if (OMget_name_int_val(obj, OMstr_to_name("mesher_type"), &p.mesher_type) != 1) p.mesher_type = 1;

    // Each folder is expanded into the record and tested where it is stored; no change of the working folder.
    auto refuse = [](const char* message, const std::string& dir) {
        KZmodule_error(kModule, (std::string(message) + "(" + dir + ").").c_str());
        return -1;
    };
    struct Dir {
        const std::string& text;
        char* field;
        const char* message;
        bool test;
    } dirs[] = {{dicom, p.dicom_dir, m_dicom, true},
                {project, p.project_dir, m_project, true},
                {temp, p.temp_dir, m_temp, true},
                {batch, p.batchtemp_dir, m_batch, edition != 1}};
    for (const Dir& d : dirs) {
        const std::string folder = kz::expand_stored_path(d.text);
        if (d.test && !enterable(folder)) return refuse(d.message, folder);
        put(d.field, kz::stored_path(folder));
    }
    p.mesh_dir[0] = '\0';
    if (edition == 3) {
        const std::string folder = kz::expand_stored_path(mesh);
        if (p.mesher_type == 1) {
            if (!enterable(folder)) return refuse(m_mesh, folder);
            if (KZfutil_exist_file((folder + "/bin/med_batch.exe").c_str()) != 1) return refuse(m_wrong, folder);
        }
        put(p.mesh_dir, kz::stored_path(folder));
    }

    char path[KZ_PATH_LEN];
    if (!kz::pref::ini_path(kModule, "pref.ini", kz::pref::Place::user_copy, path)) return -1;
    if (KZixforms_write_pref(path, &p) != 1) {
        KZmodule_error(kModule, (std::string(m_write) + "(" + path + ")").c_str());
        return -1;
    }
    return 1;
}

int KZprefer_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    int accept = 0, cancel = 0, edition = 0;
    const OMobj_id accept_id = OMfind_subobj(obj, OMstr_to_name("accept"), OM_OBJ_RD);
    const OMobj_id cancel_id = OMfind_subobj(obj, OMstr_to_name("cancel"), OM_OBJ_RD);
    if (OMget_int_val(accept_id, &accept) != 1 || OMget_int_val(cancel_id, &cancel) != 1) return 0;
    if (!KZmodule_get_int(kModule, obj, "edition", edition)) return 0;
    if (KZmodule_triggered(cancel_id, seq_num, cancel)) {
        if (KZfunc_prefer_r(obj) == 1) OMset_name_int_val(obj, OMstr_to_name("visible"), 0);
    } else if (KZmodule_triggered(accept_id, seq_num, accept)) {
        if (KZfunc_prefer_w(obj, edition) == 1) OMset_name_int_val(obj, OMstr_to_name("visible"), 0);
    }
    return 1;
}
