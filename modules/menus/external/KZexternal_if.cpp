// The module external_if: hands the DICOM list file that the DICOM reader named to the outside DICOM interface
// `scanlink`, which builds the new working project in the work folder, and follows what it writes as it comes (and
// every second).
#include <cstdio>
#include <string>

#include "KZexternal.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZpaths.h"
#include "om.h"

int KZfunc_external_if(OMobj_id module, OMobj_id menu, const char* list);
void KZfunc_external_if_watch(void* arg);

namespace {

const char* const kReport = "external_if";
constexpr int kPeriod = 1000;

const char* title() { return KZlang_text("DICOM Interface Program", "ＤＩＣＯＭインターフェースプログラム"); }

// The filter argument's bits: for each member, the value that adds each bit (index = member value).
struct FilterRow {
    const char* member;
    int adds[4];  // bit added by the values 0..3 (0: none)
};
const FilterRow kFilters[] = {
    {"dicom_filt1", {0, 1, 0, 0}},   {"dicom_filt2", {0, 2, 0, 0}},        {"dicom_filt3", {0, 4, 8, 16}},
    {"dicom_filt4", {0, 32, 0, 0}},  {"dicom_filt5", {0, 64, 0, 0}},       {"dicom_filt6", {0, 128, 0, 0}},
    {"dicom_filt7", {256, 512, 1024, 2048}},
};

}  // namespace

int KZfunc_external_if(OMobj_id module, OMobj_id menu, const char* list) {
    if (kz::ext::check_idle(module, kReport) != 1) return -1;
    char info[512], program[512], tmp[512], base[512];
    KZfutil_get_infoname(info);
    KZfutil_get_binname("scanlink.exe", program);
    std::string dir;
    if (!kz::ext::get_str(kReport, menu, "temp_dir", dir)) return -1;
    if (KZfutil_get_tmpname(dir.c_str(), tmp) != 1) {
        kz::ext::fail(kReport, "KZfutil_get_tmpname");
        return -1;
    }
    if (KZfutil_get_filname(tmp, "", base) != 1) {
        kz::ext::fail(kReport, "KZfutil_get_filname");
        return -1;
    }
    // what a run of the interface killed while it replaced the working project's files left: finished (all new
    // files or all old ones) and its staged files removed before the next run starts; the run itself refuses to
    // go on when that cannot be done
    kz::recover_project_save(tmp);
    OMset_name_int_val(menu, OMstr_to_name("log_on"), 1);
    OMset_name_str_val(menu, OMstr_to_name("log_name"),
                       ("\"" + kz::ext::in_folder(dir, "scanlink.log") + "\"").c_str());
    int flags = 0;
    for (const FilterRow& f : kFilters) {
        int v = 0;
        if (!KZmodule_params(menu, kReport).get(f.member, v)) return -1;
        if (v >= 0 && v < 4) flags += f.adds[v];
    }
    const kz::ext::Launch l{kReport,
                            {program, list, base, info, "F" + std::to_string(flags),
                             kz::ext::in_folder(dir, "scanlink.lst")},
                            dir,
                            KZfunc_external_if_watch,
                            kPeriod,
                            "dicom_name",
                            true,
                            "create process."};
    if (!kz::ext::launch(module, menu, l)) return -1;
    kz::ext::status_start(kReport, menu, "dicom_name", true, title(), kz::ext::start_text());
    return 1;
}

void KZfunc_external_if_watch(void* arg) {
    auto* job = static_cast<KexternalJob*>(arg);
    const OMobj_id menu = kz::ext::menu_of(job->module);
    const int end = kz::ext::tagged_tick(job, "##$$ExIf", "##$$ExIf end -1", menu, kz::ext::start_text());
    if (end == 0) return;
    kz::ext::set_int(kReport, menu, "wait_time", 100);
    kz::ext::set_str(kReport, menu, "wait_mess", end > 0 ? kz::ext::success_text() : kz::ext::failure_text());
    if (end > 0) kz::ext::set_int(kReport, menu, "opt_n_on", 1);
    kz::ext::set_int(kReport, menu, "active", 1);
    kz::ext::set_str(kReport, menu, "dicom_name", "");
    kz::ext::release(job);
}

int KZexternal_if_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const OMobj_id menu = kz::ext::menu_of(obj);
    std::string list;
    if (!kz::ext::get_str(kReport, obj, "filename", list)) return 0;
    if (list.size() < 2) return 1;
    if (KZfutil_exist_file(list.c_str()) != 1) {
        kz::ext::fail(kReport, "KZfutil_exist_file");
        return 0;
    }
    if (KZfunc_external_if(obj, menu, list.c_str()) != 1) {
        kz::ext::fail(kReport, "KZfunc_external_if");
        return 0;
    }
    return 1;
}
