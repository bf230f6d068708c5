// FIDAP neutral mesh to the mesher-model block of the geometry file.
#include "KZixforms_fidapgeom.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "calc/KZcalc_geom.h"
#include "filter/KZfilter_ixforms.h"

namespace {

struct Logger {
    KfidapLog log;
    void* ctx;
    void operator()(const char* line) const {
        if (log) log(ctx, line);
    }
    void operator()(const char* fmt, int v) const {
        char line[64];
        std::snprintf(line, sizeof line, fmt, v);
        (*this)(line);
    }
};

}  // namespace

void KZixforms_free_fidap_block(KfidapBlock* b) {
    if (!b) return;
    for (void* p : {static_cast<void*>(b->coords), static_cast<void*>(b->solist), static_cast<void*>(b->clusterof),
                    static_cast<void*>(b->newsolist), static_cast<void*>(b->shlist), static_cast<void*>(b->shpairs),
                    static_cast<void*>(b->pairlist)})
        std::free(p);
    *b = KfidapBlock{};
}

int KZixforms_read_fidap_block(const char* fdneut, KfidapBlock* b, const char* read_done, KfidapLog log, void* ctx) {
    const Logger say{log, ctx};
    if (!fdneut || !b) return -1;
    *b = KfidapBlock{};
    say("file read (FDNEUT) --- start");
    int rc = KZixforms_read_fidap_param(fdneut, &b->nnodes, &b->nsolid, &b->ncluster, &b->coords, &b->solist,
                                        &b->clusterof);
    if (rc != 1 || b->nnodes <= 0 || b->nsolid <= 0 || b->ncluster < 0) {
        say(" error:KZixforms_read_fidap_param");
        KZixforms_free_fidap_block(b);
        return -1;
    }
    say("   nnodes = %d", b->nnodes);
    say("   nsolid = %d", b->nsolid);
    if (read_done) say(read_done);
    say("calc Reconstruct --- start");
    rc = KZixforms_reconstruct_fidap(b->nnodes, b->nsolid, b->solist, b->clusterof, b->coords, &b->nshell,
                                     &b->npairs, &b->newsolist, &b->shlist, &b->shpairs, &b->pairlist);
    if (rc != 1 || b->nshell < 0 || b->npairs < 0) {
        say(" error:KZixforms_reconstruct_fidap");
        KZixforms_free_fidap_block(b);
        return -1;
    }
    return 1;
}

int KZixforms_write_mesher_geom(const char* geom, const KmesherGeom* g) {
    if (!geom || !g) return -1;
    // written beside the target and renamed over it, so a failed write keeps the old model
    kz::AtomicFile file(geom);
    if (!file.is_open()) return 0;
    kz::BinWriter w(file.handle());
    kz::write_magic(w, "GEO130");
    w.i32(0);
    w.i32(g->nnodes);
    w.i32(g->nsolid);
    w.i32(g->nshell);
    w.i32(g->nkind);
    w.i32(g->nshkey);
    w.i32(0);
    w.i32s(g->kind2prop, static_cast<size_t>(g->nkind));
    w.f32s(g->coords, static_cast<size_t>(g->nnodes) * 3);
    w.i32s(g->solist, static_cast<size_t>(g->nsolid) * 4);
    w.i32s(g->sokind, static_cast<size_t>(g->nsolid));
    w.i32s(g->shlist, static_cast<size_t>(g->nshell) * 3);
    w.i32s(g->shsides, static_cast<size_t>(g->nshell) * 2);
    w.i32s(g->shkeylists, static_cast<size_t>(g->nshkey) * 3);
    for (double c : g->centre) w.f64(c);
    for (int i = 0; i < 16; ++i) w.f64(i % 5 == 0 ? 1.0 : 0.0);
    return w.ok() && file.commit() ? 1 : -1;
}

KmesherGeom KZixforms_mesher_geom_of(const KfidapBlock* b) {
    KmesherGeom g;
    g.nnodes = b->nnodes;
    g.nsolid = b->nsolid;
    g.nshell = b->nshell;
    g.coords = b->coords;
    g.solist = b->newsolist;
    g.sokind = b->clusterof;
    g.shlist = b->shlist;
    g.shsides = b->shpairs;
    float centre[3] = {0, 0, 0};
    KZcalc_measure_centre(b->nnodes, b->coords, centre);
    for (int c = 0; c < 3; ++c) g.centre[c] = static_cast<double>(centre[c]);
    return g;
}

std::vector<int32_t> KZixforms_fidap_pair_keys(const KfidapBlock* b) {
    std::vector<int32_t> keys;
    keys.reserve(static_cast<size_t>(b->npairs) * 3);
    for (int i = 0; i < b->npairs; ++i) keys.insert(keys.end(), {b->pairlist[2 * i], b->pairlist[2 * i + 1], 0});
    return keys;
}

int KZixforms_fidap_to_geom(const char* fdneut, const char* geom, KfidapLog log, void* ctx) {
    const Logger say{log, ctx};
    if (!fdneut || !geom) return -1;
    KfidapBlock b;
    if (KZixforms_read_fidap_block(fdneut, &b, "file read (FDNEUT) --- complete", log, ctx) != 1) return -1;
    const std::vector<int32_t> kind2prop(static_cast<size_t>(b.ncluster), -1);
    const std::vector<int32_t> keys = KZixforms_fidap_pair_keys(&b);
    KmesherGeom g = KZixforms_mesher_geom_of(&b);
    g.nkind = b.ncluster;
    g.nshkey = b.npairs;
    g.kind2prop = kind2prop.data();
    g.shkeylists = keys.data();
    say("   nshell = %d", b.nshell);
    say("   nnodes = %d", b.nnodes);
    say("create Reconstruct --- complete");
    say("file write (GEOM) --- start");
    const int rc = KZixforms_write_mesher_geom(geom, &g);
    KZixforms_free_fidap_block(&b);
    if (rc != 1) {
        say(rc == 0 ? "   File open error.(GEOM)" : "   Write file error.(GEOM)");
        return -1;
    }
    say("file write (GEOM) --- complete");
    return 1;
}
