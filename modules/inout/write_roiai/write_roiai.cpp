// Module class KZwrite_roiai_input: the job file "ai_segment.bat" that runs the outside AI segmentation for one
// kind of bone. The job keeps its name but is a POSIX sh script run with /bin/sh: every path is single-quoted,
// and every command but the last stops the job with its end code when that code is not 0, so a failed
// segmentation never lets the next step run and the job ends with the failed step's code.
#include "write_roiai.h"

#include <cstdio>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "bindings/modules.h"
#include "err.h"
#include "misc/KZpaths.h"
#include "shscript/shscript.h"

namespace {

// A path below the program folder, '/'-joined.
std::string bin_path(const std::string& name) {
    char buf[KZ_PATH_LEN] = "";
    KZfutil_get_binname(name.c_str(), buf);
    return buf;
}

// One word of a command line; a path is single-quoted, the other words are written as they are.
struct Word {
    std::string text;
    bool path;
};

bool command(const std::vector<Word>& words, bool last, std::string* out) {
    std::string line;
    for (const Word& w : words) {
        std::string q = w.text;
        if (w.path && !kz::pf::sh_quote(w.text, &q)) return false;
        if (!line.empty()) line += ' ';
        line += q;
    }
    *out += line + (last ? "\n" : " || exit $?\n");
    return true;
}

// The script of a mode; false when a path cannot be quoted (a control character or line break in it).
bool job_text(int mode, const std::string& dirname, int gpu, std::string* text) {
    const std::string g = std::to_string(gpu);
    if (mode == 0 || mode == 1) {
        *text = "#!/bin/sh\n";
        return command({{bin_path("aiproxy.exe"), true}, {"--mode", false}, {mode == 0 ? "Femur" : "Hip", false},
                        {"--gpu", false}, {g, false}},
                       true, text);
    }
    if (mode == 2) {
        const std::string prep = bin_path("labelprep.exe");
        *text = "#!/bin/sh\n";
        return command({{prep, true}, {"in", false}}, false, text) &&
               command({{bin_path("spinecut.exe"), true},
                        {"--image_folder", false}, {dirname, true},
                        {"--setup_folder", false}, {dirname + "/seg_results", true},
                        {"--output_folder", false}, {dirname, true},
                        {"--model_files1", false}, {bin_path("spine_localization") + "/model", true},
                        {"--model_files2", false}, {bin_path("vertebrae_localization") + "/model", true},
                        {"--model_files3", false}, {bin_path("vertebrae_segmentation") + "/model", true},
                        {"--base_name", false}, {"vx_tmp", false},
                        {"--gpu", false}, {g, false}},
                       false, text) &&
               command({{prep, true}, {"out", false}}, true, text);
    }
    text->clear();  // any other mode: an empty job
    return true;
}

}  // namespace

int KZfunc_write_roiai(const char* dirname, int mode, int gpu_id) {
    const std::string path = bin_path(KZ_ROIAI_JOB);
    if (path.empty()) return -1;
    KZfutil_delete_file(path.c_str());
    std::string text;
    if (!job_text(mode, dirname ? dirname : "", gpu_id, &text)) return -1;
    kz::AtomicFile file;
    if (!file.open(path)) return -1;
    if (std::fwrite(text.data(), 1, text.size(), file.handle()) != text.size()) return -1;
    return file.commit() ? 1 : -1;
}

int KZwrite_roiai_input::upd(unsigned /*event_mask*/, int seq_num) {
    if (!go_write.changed(seq_num) || static_cast<int>(go_write) == 0) return 1;
    if (KZfunc_write_roiai(dirname.c_str(), static_cast<int>(mode), static_cast<int>(gpu_id)) != 1) {
        ERRverror("write_roiai_input", 96, " %s : Error!! %s", "write_roiai_input", "KZfunc_write_roiai");
        return 0;
    }
    end = 1;
    return 1;
}
