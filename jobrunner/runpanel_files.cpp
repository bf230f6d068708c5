// Files after a run: the FIDAP mesh of a mesher run as the project's model, the mesher's work
// files removed, results moved onto the project's files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "futil/KZfutil.h"
#include "ixforms/KZixforms_fidapgeom.h"
#include "runpanel.h"

bool TMainForm::fidap_filechg() {
    std::string target;
    if (item_paths.empty() || !kz::filname(item_paths[0], ".geom", target)) return false;
    return KZixforms_fidap_to_geom(fdneut_path.c_str(), target.c_str(), nullptr, nullptr) == 1;
}

void TMainForm::delete_file_type2() {
    auto del = [](const std::string& p) { unlink(p.c_str()); };
    int mt = item_meshertype();
    if (mt == 1) {
        for (const char* ext : {".FDREAD", ".fbc_old", ".fbc", ".tin", ".uns"}) del(work_dir + base_name + ext);
        del(replay_path);
        del(fdneut_path);
    } else if (mt == 2) {
        del(fdneut_path);
        for (const char* f : {"ftet.bat", "inputs.json", "ftet.mesh", "ftet.mesh_.csv", "ftet.mesh__cutting.stl",
                              "ftet.mesh__sf.obj", "ftet.mesh__sf.stl", "ftet.mesh__tracked_surface.stl",
                              "ftet.mesh__simplify.off"})
            del(work_dir + f);
        for (int i = 0; i < 14; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "vx_tmp%02d.stl", i);
            del(work_dir + name);
        }
    }
}

bool TMainForm::RenameOverFile(const std::string& source, const std::string& target) {
    // one rename replaces the target; a failure leaves the previous target in place
    return std::rename(source.c_str(), target.c_str()) == 0;
}
