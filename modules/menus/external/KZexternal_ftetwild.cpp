// The module class KZexternal_ftetwild: runs the fTetWild job that the mesher-input writer left in the work folder
// ("ftet.bat" with "inputs.json") with /bin/sh in a process group of its own, waits for its end, turns the result
// "vx_tmp.FDNEUT" into the working geometry file, marks the working system file with edition 3 and removes every
// file of the job, so that the next run needs a newly written job.
#include "KZexternal_ftetwild.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "KZexternal.h"
#include "forms/KZforms.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "bindings/modules.h"
#include "shscript/shscript.h"

namespace {

const char* const kReport = "external_ftetwild";
constexpr int kPeriod = 10000;
constexpr int kFtetwild = 2;  // `mesher_type` of fTetWild

const char* title() { return KZlang_text("Interior Meshing Program", "内部メッシングプログラム"); }
const char* unplaced_text() {
    return KZlang_text("Successfully finished(Nodes are not generated at specified position.)",
                       "正常終了(指定した位置に節点が生成されていません)");
}

// The files fTetWild leaves in the work folder, and the job itself.
const char* const kJobFiles[] = {"ftet.bat",
                                 "ftet.mesh_.csv",
                                 "ftet.mesh__sf.obj",
                                 "ftet.mesh__sf.stl",
                                 "ftet.mesh__tracked_surface.stl",
                                 "ftet.mesh__cutting.stl",
                                 "ftet.mesh__simplify.off",
                                 "ftet.mesh",
                                 "inputs.json"};
constexpr int kNpart = 14;  // part surfaces vx_tmp00.stl to vx_tmp13.stl

bool enterable_folder(const std::string& p) {
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

bool get_int(OMobj_id parent, const char* name, int& v) {
    return OMget_name_int_val(parent, OMstr_to_name(name), &v) == 1;
}

// Removes the job's files: the result, the part surfaces and what fTetWild and the job left in the work folder.
void remove_job_files(OMobj_id menu) {
    std::string prj, dir;
    if (kz::ext::get_str(kReport, menu, "prjname", prj)) {
        KZfutil_delete_filtype(prj.c_str(), ".FDNEUT");
        for (int i = 0; i < kNpart; ++i) {
            char ext[16];
            std::snprintf(ext, sizeof ext, "%02d%s", i, ".stl");
            KZfutil_delete_filtype(prj.c_str(), ext);
        }
    }
    if (kz::ext::get_str(kReport, menu, "temp_dir", dir))
        for (const char* f : kJobFiles) std::remove(kz::ext::in_folder(dir, f).c_str());
}

// The result of an ended run: the conversion's result (0, 1 or -1), the system file marked with edition 3 only
// when the model was written.
int convert(OMobj_id module, OMobj_id menu) {
    std::string prj;
    if (!kz::ext::get_str(kReport, menu, "prjname", prj)) return -1;
    char fdread[KZ_PATH_LEN], sys[KZ_PATH_LEN];
    if (KZfutil_get_filname(prj.c_str(), ".FDREAD", fdread) != 1) {
        kz::ext::fail(kReport, "KZfutil_get_filname");
        return -1;
    }
    const int rc = KZfunc_external_ftetwild_filechg(module, fdread);
    if (rc < 0) {
        kz::ext::fail(kReport, "KZfunc_external_ftetwild_filechg");
        return -1;
    }
    if (KZfutil_get_filname(prj.c_str(), ".sys", sys) != 1)
        kz::ext::fail(kReport, "KZfutil_get_filname(vx_tmp.sys)");
    else if (KZforms_rewrite_system_edition(sys, 3) != 1)
        kz::ext::fail(kReport, "KZforms_rewrite_system_edition)");
    return rc;
}

}  // namespace

int KZfunc_external_ftetwild(OMobj_id module) {
    const OMobj_id menu = kz::ext::menu_of(module);
    int running = 0;
    if (!get_int(module, "internal", running)) {
        KZmodule_error_get(kReport, "internal");
        return -1;
    }
    if (running) {
        kz::ext::fail(kReport, "external process already running.");
        return -1;
    }
    std::string dir;
    if (!kz::ext::get_str(kReport, menu, "temp_dir", dir)) return -1;
    if (!enterable_folder(dir)) {
        kz::ext::fail(kReport, "temporary directory unset CHDIR.");
        return -1;
    }
    int type = 0;
    if (!get_int(module, "mesher_type", type) || type != kFtetwild) {
        kz::ext::fail(kReport, "no match mesher type.");
        return -1;
    }
    const std::string bat = kz::ext::in_folder(dir, "ftet.bat");
    if (KZfutil_exist_file(bat.c_str()) != 1 || KZfutil_exist_file(kz::ext::in_folder(dir, "inputs.json").c_str()) != 1) {
        // only a job written for this run is run: without it the start fails as a failed creation does
        kz::ext::set_int(kReport, menu, "active", 1);
        kz::ext::set_int(kReport, menu, "mesher", 0);
        kz::ext::fail(kReport, "create process");
        return -1;
    }
    // an output left by an earlier run must not pass for this run's mesh
    std::remove(kz::ext::in_folder(dir, "vx_tmp.FDNEUT").c_str());
    kz::ext::set_int(kReport, menu, "log_on", 1);
    kz::ext::set_str(kReport, menu, "log_name", kz::ext::in_folder(dir, "mesher.log"));
    const kz::ext::Launch l{kReport, kz::pf::sh_argv(bat), dir, KZfunc_external_ftetwild_watch, kPeriod,
                            "mesher", false, "create process"};
    if (!kz::ext::launch(module, menu, l, true)) return -1;
    kz::ext::status_start(kReport, menu, "mesher", false, title(), kz::ext::start_text());
    return 1;
}

void KZfunc_external_ftetwild_watch(void* arg) {
    auto* job = static_cast<KexternalJob*>(arg);
    const OMobj_id menu = kz::ext::menu_of(job->module);
    if (!kz::ext::batch_tick(job, menu)) return;
    std::string prj;
    // a finished batch counts unless it failed (exit code 1) or died by a signal of its own; a stopped one whatever
    // its end, when it had already written its mesh. Either way the mesh is taken by the same check: the file is
    // there, and the conversion takes it only when it is whole.
    const bool stopped = job->state == kz::ext::kStoppedState;
    const bool ended = stopped || (!job->process.signaled() && job->process.exit_code() != 1);
    const bool result = ended && kz::ext::get_str(kReport, menu, "prjname", prj) &&
                        KZfutil_exist_filtype(prj.c_str(), ".FDNEUT") == 1;
    const int rc = result ? convert(job->module, menu) : -1;
    kz::ext::set_str(kReport, menu, "wait_mess",
                     rc == 0 ? kz::ext::success_text() : rc == 1 ? unplaced_text() : kz::ext::failure_text());
    remove_job_files(menu);
    kz::ext::set_int(kReport, menu, "fs_refresh", 1);
    kz::ext::set_int(kReport, menu, "active", 1);
    kz::ext::set_int(kReport, menu, "mesher", 0);
    kz::ext::release(job);
    kz::ext::set_int(kReport, menu, "wait_time", 100);
}

int KZexternal_ftetwild::upd(unsigned /*event_mask*/, int seq_num) {
    const int fired = kz::ext::trigger_fired(obj_id(), kReport, seq_num);
    if (fired <= 0) return fired == 0 ? 1 : 0;
    if (KZfunc_external_ftetwild(obj_id()) != 1) {
        kz::ext::fail(kReport, "KZfunc_external_ftetwild(execute_ftetwild)");
        return 0;
    }
    return 1;
}
