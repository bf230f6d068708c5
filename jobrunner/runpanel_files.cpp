// Files after a run: the FIDAP mesh of a mesher run as the project's model, the mesher's work
// files removed, results moved onto the project's files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "KZbinio.h"
#include "KZcalc_geom.h"
#include "KZfilter_ixforms.h"
#include "KZfutil.h"
#include "runpanel.h"

namespace {
// Arrays handed out by the mesh readers, released on every way out.
struct Owned {
    std::vector<void*> ptrs;
    ~Owned() {
        for (void* p : ptrs) std::free(p);
    }
};
}  // namespace

bool TMainForm::fidap_filechg() {
    std::string target;
    if (item_paths.empty() || !kz::filname(item_paths[0], ".geom", target)) return false;
    Owned owned;
    int nnodes = 0, nsolid = 0, ncluster = 0;
    float* coords = nullptr;
    int *solist = nullptr, *clusterof = nullptr;
    int rc = KZixforms_read_fidap_param(fdneut_path.c_str(), &nnodes, &nsolid, &ncluster, &coords, &solist, &clusterof);
    owned.ptrs = {coords, solist, clusterof};
    if (rc != 1 || nnodes <= 0 || nsolid <= 0 || ncluster < 0) return false;
    std::vector<int32_t> cluster_table(static_cast<size_t>(ncluster), -1);
    int nshell = 0, npairs = 0;
    int *newsolist = nullptr, *shlist = nullptr, *shpairs = nullptr, *pairlist = nullptr;
    rc = KZixforms_reconstruct_fidap(nnodes, nsolid, solist, clusterof, coords, &nshell, &npairs, &newsolist, &shlist,
                                     &shpairs, &pairlist);
    owned.ptrs.insert(owned.ptrs.end(), {newsolist, shlist, shpairs, pairlist});
    if (rc != 1 || nshell < 0 || npairs < 0) return false;
    float centre[3] = {0, 0, 0};
    KZcalc_measure_centre(nnodes, coords, centre);

    // written beside the target and renamed over it, so a failed write keeps the old model
    kz::AtomicFile file(target);
    if (!file.is_open()) return false;
    kz::BinWriter w(file.handle());
    kz::write_magic(w, "GEO130");
    w.i32(0);
    w.i32(nnodes);
    w.i32(nsolid);
    w.i32(nshell);
    w.i32(ncluster);
    w.i32(npairs);
    w.i32(0);
    w.i32s(cluster_table.data(), cluster_table.size());
    w.f32s(coords, static_cast<size_t>(nnodes) * 3);
    w.i32s(newsolist, static_cast<size_t>(nsolid) * 4);
    w.i32s(clusterof, static_cast<size_t>(nsolid));
    w.i32s(shlist, static_cast<size_t>(nshell) * 3);
    w.i32s(shpairs, static_cast<size_t>(nshell) * 2);
    for (int i = 0; i < npairs; ++i) {
        w.i32(pairlist[2 * i]);
        w.i32(pairlist[2 * i + 1]);
        w.i32(0);
    }
    for (float c : centre) w.f64(static_cast<double>(c));
    for (int i = 0; i < 16; ++i) w.f64(i % 5 == 0 ? 1.0 : 0.0);
    if (!w.ok()) return false;
    return file.commit();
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
