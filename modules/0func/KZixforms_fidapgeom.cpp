// FIDAP neutral mesh to the mesher-model block of the geometry file.
#include "KZixforms_fidapgeom.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KZbinio.h"
#include "KZcalc_geom.h"
#include "KZfilter_ixforms.h"

namespace {

// Arrays handed out by the mesh readers, released on every way out.
struct Owned {
    std::vector<void*> ptrs;
    // Null entries are allowed, since free ignores them, so pointers can be listed without
    // checking which were set.
    ~Owned() {
        for (void* p : ptrs) std::free(p);
    }
};

struct Logger {
    KfidapLog log;
    void* ctx;
    void operator()(const char* line) const {
        // Without a callback the lines are dropped, so callers need no test of their own.
        if (log) log(ctx, line);
    }
    // fmt must take exactly one int; text beyond 63 characters is cut off.
    void operator()(const char* fmt, int v) const {
        char line[64];
        std::snprintf(line, sizeof line, fmt, v);
        (*this)(line);
    }
};

}  // namespace

int KZixforms_fidap_to_geom(const char* fdneut, const char* geom, KfidapLog log, void* ctx) {
    const Logger say{log, ctx};
    if (!fdneut || !geom) return -1;
    say("file read (FDNEUT) --- start");
    Owned owned;
    int nnodes = 0, nsolid = 0, ncluster = 0;
    float* coords = nullptr;
    int *solist = nullptr, *clusterof = nullptr;
    int rc = KZixforms_read_fidap_param(fdneut, &nnodes, &nsolid, &ncluster, &coords, &solist, &clusterof);
    // Listed before the result is checked, so arrays from a reader that failed halfway are
    // released too.
    owned.ptrs = {coords, solist, clusterof};
    if (rc != 1 || nnodes <= 0 || nsolid <= 0 || ncluster < 0) {
        say(" error:KZixforms_read_fidap_param");
        return -1;
    }
    say("   nnodes = %d", nnodes);
    say("   nsolid = %d", nsolid);
    say("file read (FDNEUT) --- complete");
    // One entry per cluster, each -1 for a kind without a material.
    const std::vector<int32_t> kind2prop(static_cast<size_t>(ncluster), -1);
    say("calc Reconstruct --- start");
    int nshell = 0, npairs = 0;
    int *newsolist = nullptr, *shlist = nullptr, *shpairs = nullptr, *pairlist = nullptr;
    rc = KZixforms_reconstruct_fidap(nnodes, nsolid, solist, clusterof, coords, &nshell, &npairs, &newsolist, &shlist,
                                     &shpairs, &pairlist);
    // Taken over before the check for the same reason as the first three arrays.
    owned.ptrs.insert(owned.ptrs.end(), {newsolist, shlist, shpairs, pairlist});
    if (rc != 1 || nshell < 0 || npairs < 0) {
        say(" error:KZixforms_reconstruct_fidap");
        return -1;
    }
    float centre[3] = {0, 0, 0};
    KZcalc_measure_centre(nnodes, coords, centre);
    say("   nshell = %d", nshell);
    say("   nnodes = %d", nnodes);
    say("create Reconstruct --- complete");
    say("file write (GEOM) --- start");

    // written beside the target and renamed over it, so a failed write keeps the old model
    kz::AtomicFile file(geom);
    if (!file.is_open()) {
        say("   File open error.(GEOM)");
        return -1;
    }
    kz::BinWriter w(file.handle());
    kz::write_magic(w, "GEO130");
    // Seven integers open the block: five counts between two zeros. The array lengths below follow
    // from these counts, so the order of the writes is part of the format.
    w.i32(0);
    w.i32(nnodes);
    w.i32(nsolid);
    w.i32(nshell);
    w.i32(ncluster);
    w.i32(npairs);
    w.i32(0);
    w.i32s(kind2prop.data(), kind2prop.size());
    w.f32s(coords, static_cast<size_t>(nnodes) * 3);
    // The reconstructed tetrahedra are filed, four nodes each, and not the list as it was read.
    w.i32s(newsolist, static_cast<size_t>(nsolid) * 4);
    w.i32s(clusterof, static_cast<size_t>(nsolid));
    w.i32s(shlist, static_cast<size_t>(nshell) * 3);
    w.i32s(shpairs, static_cast<size_t>(nshell) * 2);
    // Each pair takes three integers in the file but two in pairlist: pair 2 comes from entries 4
    // and 5, followed by a zero.
    for (int i = 0; i < npairs; ++i) {
        w.i32(pairlist[2 * i]);
        w.i32(pairlist[2 * i + 1]);
        w.i32(0);
    }
    for (float c : centre) w.f64(static_cast<double>(c));
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix, which gives the identity.
    for (int i = 0; i < 16; ++i) w.f64(i % 5 == 0 ? 1.0 : 0.0);
    // The writes above are not checked one by one; the writer's state is tested once here. commit
    // runs only when it is good, so an incomplete file does not replace geom.
    if (!w.ok() || !file.commit()) {
        say("   Write file error.(GEOM)");
        return -1;
    }
    say("file write (GEOM) --- complete");
    return 1;
}
