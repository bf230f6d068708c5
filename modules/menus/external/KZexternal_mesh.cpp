// The module external_mesh (reported as "external_mesher"): runs the interior mesher `cellforge` on the working
// project's mesh and geometry files with one surface size of its settings, and marks the working system file
// with edition 2 after a good run.
#include <cstdio>
#include <memory>
#include <string>

#include "KZexternal.h"
#include "forms/KZforms.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZpaths.h"
#include "om.h"

int KZfunc_external_mesh(OMobj_id module, OMobj_id menu);
void KZfunc_external_mesh_watch(void* arg);

namespace {

const char* const kReport = "external_mesher";
constexpr int kPeriod = 10000;

const char* title() { return KZlang_text("Interior Meshing Program", "内部メッシングプログラム"); }

bool derive(const std::string& prj, const char* ext, const char* what, char* out) {
    if (KZfutil_get_filname(prj.c_str(), ext, out) == 1) return true;
    kz::ext::fail(kReport, std::string("KZfutil_get_filname(") + what + ")");
    return false;
}

}  // namespace

int KZfunc_external_mesh(OMobj_id module, OMobj_id menu) {
    if (kz::ext::check_idle(module, kReport) != 1) return -1;
    char info[512], program[512], set_path[512], mesh[512], geom[512], dir[512];
    KZfutil_get_infoname(info);
    KZfutil_get_binname("cellforge.exe", program);
    std::string prj;
    if (!kz::ext::get_str(kReport, menu, "prjname", prj)) return -1;
    if (!derive(prj, ".set", "SET", set_path) || !derive(prj, ".mesh", "MESH", mesh) ||
        !derive(prj, ".geom", "GEOM", geom))
        return -1;
    if (KZfutil_get_dirname(prj.c_str(), dir) != 1) {
        kz::ext::fail(kReport, "KZfutil_get_dirname");
        return -1;
    }
    OMset_name_int_val(menu, OMstr_to_name("log_on"), 0);
    OMset_name_str_val(menu, OMstr_to_name("log_name"), kz::ext::in_folder(dir, "mesher.log").c_str());
    auto set = std::make_unique<PRJform_set>();
    if (KZforms_read_set(set_path, set.get()) != 1) {
        kz::ext::fail(kReport, KZmodule_file_fault("KZforms_read_set", set_path));
        return -1;
    }
    // "%6.3f" of the single-precision size, passed without its padding blank as one argument
    char size[64];
    std::snprintf(size, sizeof size, "%6.3f", static_cast<double>(static_cast<float>(set->sh_size[1])));
    std::string size_text = size;
    size_text.erase(0, size_text.find_first_not_of(' '));
    const kz::ext::Launch l{kReport,    {program, mesh, geom, info, size_text}, dir, KZfunc_external_mesh_watch,
                            kPeriod,    "mesher",                                 false, "create process"};
    if (!kz::ext::launch(module, menu, l)) return -1;
    kz::ext::status_start(kReport, menu, "mesher", false, title(), kz::ext::start_text());
    return 1;
}

void KZfunc_external_mesh_watch(void* arg) {
    auto* job = static_cast<KexternalJob*>(arg);
    const OMobj_id menu = kz::ext::menu_of(job->module);
    const int end = kz::ext::tagged_tick(job, "##$$ExJp4", "##$$ExJp4 end -1", menu, kz::ext::start_text());
    if (end == 0) return;
    if (end > 0) {
        std::string prj;
        char sys[512];
        if (kz::ext::get_str(kReport, menu, "prjname", prj) && derive(prj, ".sys", "vx_tmp.sys", sys) &&
            KZforms_rewrite_system_edition(sys, 2) != 1)
            kz::ext::fail(kReport, "KZforms_rewrite_system_edition)");
    }
    kz::ext::set_int(kReport, menu, "wait_time", 100);
    kz::ext::set_str(kReport, menu, "wait_mess", end > 0 ? kz::ext::success_text() : kz::ext::failure_text());
    kz::ext::set_int(kReport, menu, "fs_refresh", 1);
    kz::ext::set_int(kReport, menu, "active", 1);
    kz::ext::set_int(kReport, menu, "mesher", 0);
    kz::ext::release(job);
}

int KZexternal_mesh_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id menu = kz::ext::menu_of(obj);
    const int fired = kz::ext::trigger_fired(obj, kReport, seq_num);
    if (fired <= 0) return fired == 0 ? 1 : 0;
    if (KZfunc_external_mesh(obj, menu) != 1) {
        kz::ext::fail(kReport, "KZfunc_external_mesh");
        return 0;
    }
    return 1;
}
