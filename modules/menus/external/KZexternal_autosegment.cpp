// The module class KZexternal_autosegment: runs the AI segmentation job "ai_segment.bat" (a POSIX sh script
// written into the program folder) on the CT sub-volume that the ROI side exported into the work folder. The job
// is copied fresh into the work folder and run there by /bin/sh in a process group of its own; the progress
// follows the first line of the segmentation's log, the end code the seventh word of the output still waiting at
// its end, counted from the start of that output. A whole label volume of a good run, or of a stopped run that had
// already finished it, gets the CT volume's offset and bone type and is announced through "ai_update"; the
// exchange files are removed.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "KZexternal.h"
#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "bindings/modules.h"
#include "inout/write_roiai/write_roiai.h"
#include "misc/KZpaths.h"
#include "om.h"
#include "shscript/shscript.h"

int KZfunc_external_autosegment(OMobj_id module);
void KZfunc_external_autosegment_watch(void* arg);
int KZfunc_external_autosegment_header(const char* label, const char* tmp, const int offset[3], int has_offset,
                                       int bone_type);

namespace {

const char* const kReport = "external_autosegment";
constexpr int kPeriod = 10000;
constexpr size_t kWaiting = 4096;  // output kept for the end code

const char* title() { return KZlang_text("AI Segmentation Program", "AIセグメンテーションプログラム"); }

// The running job: the frame's record, the output kept for the end code and whether a stop request ended it.
struct SegmentJob : KexternalJob {
    std::string waiting;
    bool window_done = false;  // a tick has read `waiting`: the next output starts it anew
};

OMobj_name nm(const char* name) { return OMstr_to_name(name); }

bool is_folder(const std::string& p) {
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "prjname" of "menuStatus", read without a report (the files are named from it only where that is possible).
std::string project_name(OMobj_id menu) {
    char* text = nullptr;
    std::string s;
    if (OMget_name_str_val(menu, nm("prjname"), &text, 512) == 1 && text) s = text;
    std::free(text);
    return s;
}

void remove_kind(const std::string& prj, const char* suffix) {
    if (!prj.empty()) KZfutil_delete_filtype(prj.c_str(), suffix);
}

// While the job runs its output is drained as it comes; what came since the last tick that read something is kept
// (its first kWaiting bytes), so that the output a job wrote just before its exit still counts when a tick drained
// it first.
void read_output(SegmentJob* job) {
    const std::string got = kz::ext::read_waiting(job);
    if (!got.empty()) {
        if (job->window_done) job->waiting.clear();
        job->window_done = false;
        job->waiting.append(got, 0, kWaiting - std::min(kWaiting, job->waiting.size()));
    }
    if (job->on_tick && !job->waiting.empty()) job->window_done = true;
}

// The end code: the seventh whitespace-separated word of the waiting output, counted from its start, when it is a
// number; 0 when there is none.
int end_code(const std::string& waiting) {
    int code = 0;
    if (std::sscanf(waiting.c_str(), "%*s %*s %*s %*s %*s %*s %d", &code) != 1) return 0;
    return code;
}

// The label volume is whole: its header gives three positive sizes and its data file holds that many 16-bit labels
// (what the label reader takes). The same check for a finished and for a stopped run.
bool label_whole(const std::string& prj) {
    std::string header, data;
    if (prj.empty() || !kz::filname(prj, "_label.mhd", header) || !kz::filname(prj, "_label.raw", data)) return false;
    std::ifstream in(header, std::ios::binary);
    std::string line;
    long long d[3] = {0, 0, 0};
    bool sized = false;
    char key[64], eq[64];
    while (std::getline(in, line))
        if (line.rfind("DimSize", 0) == 0)
            sized = std::sscanf(line.c_str(), "%63s %63s %lld %lld %lld", key, eq, &d[0], &d[1], &d[2]) == 5 &&
                    std::strcmp(eq, "=") == 0;
    if (!sized || d[0] < 1 || d[1] < 1 || d[2] < 1 || d[0] > (1 << 20) || d[1] > (1 << 20) || d[2] > (1 << 20))
        return false;
    return kz::file_size64(data) == d[0] * d[1] * d[2] * 2;
}

const char* end_text(int code) {
    switch (code) {
        case -2: return KZlang_text("Abnormally finished(code:2 GPU read error)", "異常終了(code:2 GPU認識エラー)");
        case -3: return KZlang_text("Abnormally finished(code:3 Out of memory)", "異常終了(code:3 メモリ不足)");
        case -4:
            return KZlang_text("Abnormally finished(code:4 Short of slice or XY pixel)",
                               "異常終了(code:4 スライス数かピクセル数の不足)");
        default: return kz::ext::failure_text();
    }
}

// The leading decimal number of the log's first line (blanks before it allowed), held to 0..100; 0 when the line
// does not start with a number or there is no log.
double log_percent(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    char line[256] = "";
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!got) return 0;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    double v = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true) v = v * 10 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10, digits = true) v += (*p - '0') * scale;
    }
    if (!digits) return 0;
    return v > 100 ? 100 : v;
}

// What the CT header handed to the segmentation says of its place: the offset and the bone type (-1 without one).
struct CtHeader {
    int offset[3] = {0, 0, 0};
    bool has_offset = false;
    int bone_type = -1;
};

CtHeader read_ct_header(const std::string& path) {
    CtHeader h;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    char key[64], eq[64];
    while (std::getline(in, line)) {
        if (line.rfind("Offset", 0) == 0) {
            int o[3];
            if (std::sscanf(line.c_str(), "%63s %63s %d %d %d", key, eq, &o[0], &o[1], &o[2]) == 5) {
                std::memcpy(h.offset, o, sizeof o);
                h.has_offset = true;
            }
        } else if (line.rfind("BoneType", 0) == 0) {
            int b = 0;
            if (std::sscanf(line.c_str(), "%63s %63s %d", key, eq, &b) == 3) h.bone_type = b;
        }
    }
    return h;
}

bool derive(const std::string& prj, const char* suffix, const char* what, std::string& out) {
    if (!prj.empty() && kz::filname(prj, suffix, out)) return true;
    kz::ext::fail(kReport, std::string("KZfutil_get_filname(") + what + ")");
    return false;
}

// The job's end: the label volume of a good run takes the CT volume's place, the exchange files go and the
// status returns to idle.
void finish(SegmentJob* job, OMobj_id menu, const std::string& prj, int code) {
    kz::ext::stop_watch(job);
    std::string ct;
    CtHeader head;
    if (derive(prj, ".mhd", "vx_tmp.mhd", ct)) head = read_ct_header(ct);
    // a finished run counts when it exited with 0, a stopped one whatever its end; either only with a whole label
    // volume (a death by signal of its own or a failing exit leaves none that counts)
    bool ok = (job->stopped || job->process.exit_code() == 0) && label_whole(prj);
    if (ok) {
        std::string label, tmp;
        const bool named = derive(prj, "_label.mhd", "vx_tmp_label.mhd", label) &&
                           derive(prj, "_label_tmp.mhd", "vx_tmp_label_tmp.mhd", tmp);
        if (!named || KZfunc_external_autosegment_header(label.c_str(), tmp.c_str(), head.offset,
                                                         head.has_offset ? 1 : 0, head.bone_type) != 1) {
            if (named) kz::ext::fail(kReport, "KZfunc_external_autosegment_header");
            ok = false;
        } else {
            kz::ext::set_int(kReport, menu, "ai_update", 1);
        }
    }
    if (!ok) kz::ext::set_str(kReport, menu, "wait_mess", end_text(code));
    for (const char* s : {".mhd", ".raw", "_label_tmp.mhd", "_ailog.txt"}) remove_kind(prj, s);
    if (head.bone_type == 0 || head.bone_type == 1)
        for (const char* s : {"_skin_label.mhd", "_skin_label.raw", "_skin_label.zraw"}) remove_kind(prj, s);
    if (head.bone_type == 2)
        for (const char* s : {".nii.gz", "_label_mask.nii.gz"}) remove_kind(prj, s);
    kz::ext::set_int(kReport, menu, "mesher", 0);
    kz::ext::set_int(kReport, job->module, "interupt", 0);
    kz::ext::set_int(kReport, job->module, "internal", 0);
    kz::ext::set_int(kReport, menu, "wait_time", 100);
    if (ok) kz::ext::set_str(kReport, menu, "wait_mess", kz::ext::success_text());
    kz::ext::set_int(kReport, menu, "active", 1);
    kz::ext::set_int(kReport, menu, "wait_segment", 0);
    delete job;  // the child was reaped when its end was seen
}

}  // namespace

int KZfunc_external_autosegment_header(const char* label, const char* tmp, const int offset[3], int has_offset,
                                       int bone_type) {
    std::ifstream in(label, std::ios::binary);
    if (!in) return -1;
    std::FILE* out = std::fopen(tmp, "wb");  // written fresh, never appended to
    if (!out) return -1;
    std::string line, eol = "\n";
    bool ok = true;
    while (ok && std::getline(in, line)) {
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        eol = cr ? "\r\n" : "\n";
        if (has_offset && line.rfind("Offset", 0) == 0)
            line = "Offset = " + std::to_string(offset[0]) + " " + std::to_string(offset[1]) + " " +
                   std::to_string(offset[2]);
        line += eol;
        ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    }
    if (ok && in.bad()) ok = false;
    if (ok) {
        const std::string bone = "BoneType = " + std::to_string(bone_type) + eol;
        ok = std::fwrite(bone.data(), 1, bone.size(), out) == bone.size();
    }
    if (std::fclose(out) != 0) ok = false;
    if (ok && std::rename(tmp, label) != 0) ok = false;
    if (!ok) std::remove(tmp);
    return ok ? 1 : -1;
}

int KZfunc_external_autosegment(OMobj_id module) {
    const OMobj_id menu = kz::ext::menu_of(module);
    const char* start = kz::ext::start_text();
    int internal = 0;
    if (OMget_name_int_val(module, nm("internal"), &internal) != 1) {
        KZmodule_error_get(kReport, "internal");
        return -1;
    }
    if (internal != 0) {
        kz::ext::fail(kReport, "external process already running.");
        return -1;
    }
    std::string dir;
    if (!kz::ext::get_str(kReport, menu, "temp_dir", dir)) return -1;
    if (!is_folder(dir)) {
        kz::ext::fail(kReport, "temporary directory unset CHDIR.");
        return -1;
    }
    const std::string prj = project_name(menu);
    // The job is copied fresh for every run; without a fresh copy nothing runs, least of all an earlier run's.
    const std::string job_file = kz::ext::in_folder(dir, KZ_ROIAI_JOB);
    char source[KZ_PATH_LEN] = "";
    KZfutil_get_binname(KZ_ROIAI_JOB, source);
    KZfutil_delete_file(job_file.c_str());
    const bool copied = source[0] && KZfutil_exist_file(source) == 1 &&
                        KZfutil_copy_file(source, job_file.c_str()) == 1;
    for (const char* s : {"_label.mhd", "_label.raw", "_ailog.txt"}) remove_kind(prj, s);
    auto* job = copied ? new SegmentJob : nullptr;
    std::string why;
    if (!job || !job->process.start(kz::pf::sh_argv(job_file), dir, true, &why)) {
        delete job;
        kz::ext::set_int(kReport, menu, "mesher", 0);
        kz::ext::fail(kReport, "create process");
        return -1;
    }
    job->module = module;
    job->watch = KZfunc_external_autosegment_watch;
    job->period = kPeriod;
    job->report = kReport;
    kz::ext::start_watch(job);
    kz::ext::set_int(kReport, module, "interupt", 0);
    kz::ext::set_int(kReport, module, "internal", 1);
    kz::ext::set_int(kReport, menu, "active", 0);
    kz::ext::set_int(kReport, menu, "mesher", 0);
    kz::ext::set_int(kReport, menu, "wait_segment", 1);
    kz::ext::set_int(kReport, menu, "wait_time", 0);
    kz::ext::set_str(kReport, menu, "wait_title", title());
    kz::ext::set_str(kReport, menu, "wait_mess", start);
    kz::ext::set_int(kReport, menu, "roiauto", 0);
    kz::ext::set_int(kReport, menu, "ai_update", 0);
    return 1;
}

void KZfunc_external_autosegment_watch(void* arg) {
    auto* job = static_cast<SegmentJob*>(arg);
    const OMobj_id menu = kz::ext::menu_of(job->module);
    const std::string prj = project_name(menu);
    // a stopped job is reaped by the stop and ends at once
    if (job->process.running() && !kz::ext::stop_if_requested(job)) {
        read_output(job);
        std::string log;
        if (!derive(prj, "_ailog.txt", "vx_tmp_ailog.txt", log)) return;
        kz::ext::set_int(kReport, menu, "wait_time", static_cast<int>(log_percent(log) * 80 / 100 + 10));
        return;
    }
    // Ended: the output still waiting (bounded) follows what the last running tick read; the end code is scanned
    // from its start.
    const std::string rest = kz::ext::read_waiting(job);
    job->waiting.append(rest, 0, kWaiting - std::min(kWaiting, job->waiting.size()));
    kz::ext::set_int(kReport, menu, "wait_time", 90);
    finish(job, menu, prj, end_code(job->waiting));
}

int KZexternal_autosegment::upd(unsigned /*event_mask*/, int seq_num) {
    if (!execute.changed(seq_num) || static_cast<int>(execute) == 0) return 1;
    if (KZfunc_external_autosegment(obj_id()) != 1) {
        kz::ext::fail(kReport, "KZfunc_external_autosegment(execute_autosegment)");
        return 0;
    }
    return 1;
}
