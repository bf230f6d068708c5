// The module external_icem: runs ICEM CFD's batch mesher on the replay script in the work folder, waits for its
// exit and turns its FIDAP neutral output into the mesher-model block of the working geometry file, marking the
// working system file with edition 3; the run's exchange files are deleted afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "KZexternal.h"
#include "forms/KZforms.h"
#include "futil/KZfutil.h"
#include "ixforms/KZixforms_fidapgeom.h"
#include "misc/KZmisc.h"
#include "om.h"

int KZfunc_external_icem(OMobj_id module, OMobj_id menu, const char* dirname);
void KZfunc_external_icem_watch(void* arg);
int KZfunc_external_icem_filechg(const char* fdread);
void KZfunc_external_icem_logopen(const char* folder);
void KZfunc_external_icem_logwrite(const char* folder, const char* text);

namespace {

const char* const kReport = "external_icem";
constexpr int kPeriod = 10000;

const char* title() { return KZlang_text("Interior Meshing Program", "内部メッシングプログラム"); }

// The exchange files of a run, deleted after it whatever its end.
const char* const kExchange[] = {".stl", ".FDREAD", ".FDNEUT", ".fbc_old", ".fbc", ".tin", ".uns"};

bool enterable_folder(const std::string& p) {
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

void log_line(void* folder, const char* line) { KZfunc_external_icem_logwrite(static_cast<const char*>(folder), line); }

}  // namespace

void KZfunc_external_icem_logopen(const char* folder) {
    std::FILE* f = std::fopen(kz::ext::in_folder(folder ? folder : "", "mesher.log").c_str(), "w");
    if (f) std::fclose(f);
}

void KZfunc_external_icem_logwrite(const char* folder, const char* text) {
    std::FILE* f = std::fopen(kz::ext::in_folder(folder ? folder : "", "mesher.log").c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s\n", text);
    std::fflush(f);
    std::fclose(f);
}

int KZfunc_external_icem_filechg(const char* fdread) {
    char dir[512], fdneut[512], geom[512];
    if (KZfutil_get_dirname(fdread, dir) != 1 || KZfutil_get_filname(fdread, ".FDNEUT", fdneut) != 1 ||
        KZfutil_get_filname(fdread, ".geom", geom) != 1)
        return -1;
    KZfunc_external_icem_logopen(dir);
    return KZixforms_fidap_to_geom(fdneut, geom, log_line, dir);
}

int KZfunc_external_icem(OMobj_id module, OMobj_id menu, const char* dirname) {
    if (kz::ext::check_idle(module, kReport) != 1) return -1;
    std::string dir;
    if (!kz::ext::get_str(kReport, menu, "temp_dir", dir)) return -1;
    const std::string script = kz::ext::in_folder(dir, "replay.med");
    OMset_name_int_val(menu, OMstr_to_name("log_on"), 1);
    OMset_name_str_val(menu, OMstr_to_name("log_name"), kz::ext::in_folder(dir, "mesher.log").c_str());
    const std::string program = kz::ext::in_folder(kz::ext::in_folder(dirname, "bin"), "med_batch.exe");
    // an output left by an earlier run must not pass for this run's mesh
    std::remove(kz::ext::in_folder(dir, "vx_tmp.FDNEUT").c_str());
    if (KZfutil_exist_file(script.c_str()) != 1) {
        // without its script the mesher cannot run: the start fails as a failed creation does
        kz::ext::set_int(kReport, menu, "active", 1);
        kz::ext::set_int(kReport, menu, "mesher", 0);
        kz::ext::fail(kReport, "create process");
        return -1;
    }
    const kz::ext::Launch l{kReport, {program, "-script", script}, dir, KZfunc_external_icem_watch, kPeriod,
                            "mesher", false,                         "create process"};
    if (!kz::ext::launch(module, menu, l)) return -1;
    kz::ext::status_start(kReport, menu, "mesher", false, title(), kz::ext::start_text());
    return 1;
}

void KZfunc_external_icem_watch(void* arg) {
    auto* job = static_cast<KexternalJob*>(arg);
    const OMobj_id menu = kz::ext::menu_of(job->module);
    if (!kz::ext::batch_tick(job, menu)) return;
    std::string prj;
    const bool have_prj = kz::ext::get_str(kReport, menu, "prjname", prj);
    bool ok = false;
    if (have_prj && KZfutil_exist_filtype(prj.c_str(), ".FDNEUT") == 1) {
        char fdread[512], sys[512];
        if (KZfutil_get_filname(prj.c_str(), ".FDREAD", fdread) != 1)
            kz::ext::fail(kReport, "KZfutil_get_filname(vx_tmp.FDREAD)");
        else if (KZfunc_external_icem_filechg(fdread) != 1)
            kz::ext::fail(kReport, "KZfunc_external_icem_filechg");
        else
            ok = true;
        // the system file is marked only when the model was converted
        if (ok) {
            if (KZfutil_get_filname(prj.c_str(), ".sys", sys) != 1)
                kz::ext::fail(kReport, "KZfutil_get_filname(vx_tmp.sys)");
            else if (KZforms_rewrite_system_edition(sys, 3) != 1)
                kz::ext::fail(kReport, "KZforms_rewrite_system_edition)");
        }
    }
    kz::ext::set_str(kReport, menu, "wait_mess", ok ? kz::ext::success_text() : kz::ext::failure_text());
    if (have_prj)
        for (const char* ext : kExchange) KZfutil_delete_filtype(prj.c_str(), ext);
    kz::ext::set_int(kReport, menu, "fs_refresh", 1);
    kz::ext::set_int(kReport, menu, "active", 1);
    kz::ext::set_int(kReport, menu, "mesher", 0);
    kz::ext::set_int(kReport, menu, "wait_time", 100);
    kz::ext::release(job);
}

int KZexternal_icem_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id menu = kz::ext::menu_of(obj);
    const int fired = kz::ext::trigger_fired(obj, kReport, seq_num);
    if (fired <= 0) return fired == 0 ? 1 : 0;
    std::string dirname;
    if (!kz::ext::get_str(kReport, obj, "dirname", dirname)) return 0;
    if (!enterable_folder(dirname)) {
        kz::ext::fail(kReport, "please set Mesher(ICEM)-directory.");
        kz::ext::set_int(kReport, menu, "active", 1);
        kz::ext::set_int(kReport, menu, "mesher", 0);
        return 1;
    }
    if (KZfunc_external_icem(obj, menu, dirname.c_str()) != 1) {
        kz::ext::fail(kReport, "KZfunc_external_icem");
        return 0;
    }
    return 1;
}
