// The result of the fTetWild job, "vx_tmp.FDNEUT", turned into the mesher-model block of the working geometry
// file. Edition 2 puts every tetrahedron into kind 0 with a fixed table of four kinds; edition 3 keeps every
// connected cluster as a kind of its own and moves the nodes nearest to the user's mesh points onto them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "KZexternal_ftetwild.h"
#include "forms/KZforms_mesh.h"
#include "futil/KZfutil.h"
#include "ixforms/KZixforms_fidapgeom.h"

namespace {

// The log of the conversion, emptied when it is opened; nothing is logged when it cannot be opened.
struct Log {
    std::FILE* f = nullptr;
    ~Log() {
        if (f) std::fclose(f);
    }
    // Static with an untyped context so that it can also be handed to KZixforms_read_fidap_block
    // as its log callback. Each line is flushed, so the log can be followed while the conversion
    // runs.
    static void line(void* ctx, const char* text) {
        if (std::FILE* f = static_cast<Log*>(ctx)->f) {
            std::fprintf(f, "%s\n", text);
            std::fflush(f);
        }
    }
    void operator()(const char* text) { line(this, text); }
    // The format must hold exactly one int conversion; a text longer than 63 characters is cut.
    void operator()(const char* fmt, int v) {
        char text[64];
        std::snprintf(text, sizeof text, fmt, v);
        line(this, text);
    }
};

// kind2prop and shkeylists of edition 2: kinds 0 to 3, kind 0 flagged against the outside and every other kind.
constexpr int32_t kKind2prop2[4] = {0, 10, 20, 100};
// Each key is a triple of kind, neighbour and flag, with -1 for the outside. Four kinds with four
// neighbours each make 16 triples, beginning {0, -1, 1}, {0, 1, 1}; those of kinds 1 to 3 carry
// flag 0.
std::vector<int32_t> edition2_keys() {
    std::vector<int32_t> keys;
    for (int k = 0; k < 4; ++k)
        for (int n = -1; n < 4; ++n)
            if (n != k) keys.insert(keys.end(), {k, n, k == 0 ? 1 : 0});
    return keys;
}

// The volume term of a tetrahedron (m, a, b, c) with `pm` in place of node m.
float volume_term(const float* pm, const float* a, const float* b, const float* c) {
    float u[3], v[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = a[i] - pm[i];
        v[i] = b[i] - pm[i];
        w[i] = c[i] - pm[i];
    }
    const float x = u[1] * v[2] - u[2] * v[1];
    const float y = u[2] * v[0] - u[0] * v[2];
    const float z = u[0] * v[1] - u[1] * v[0];
    // This is six times the signed volume. With pm at the origin and a, b, c on the x, y and z
    // unit points it is 1; swapping a and b makes it -1, which is how a flipped tetrahedron shows.
    return x * w[0] + y * w[1] + z * w[2];
}

// A missing or empty name comes back as an empty string, and the conversion then runs without a
// log instead of failing.
std::string log_name(OMobj_id module) {
    const OMobj_id menu = OMfind_subobj(module, OMstr_to_name("menuStatus"), OM_OBJ_RD);
    char* text = nullptr;
    std::string name;
    if (OMget_name_str_val(menu, OMstr_to_name("log_name"), &text, 512) == 1 && text) name = text;
    std::free(text);
    return name;
}

}  // namespace

// Points are served in their order, and coords changes in place, so each later point is searched
// and tested against the nodes already moved.
int KZfunc_external_ftetwild_neighbor_node(int npoints, const float* points, int nnodes, float* coords, int nsolid,
                                           const int* solist) {
    if (npoints <= 0 || nnodes <= 0) return 1;
    if (!points || !coords || (nsolid > 0 && !solist)) return -1;
    int rc = 1;
    std::vector<char> chosen(static_cast<size_t>(nnodes), 0);
    for (int j = 0; j < npoints; ++j) {
        const float* p = points + 3 * j;
        // A node measuring 1e10 or more is never picked. A point left without a node is skipped
        // and does not change the result.
        float best = 1e10f;
        int m = -1;
        for (int k = 0; k < nnodes; ++k) {
            if (chosen[k]) continue;
            float d = 0;
            KZcalc_measure_leng(coords + 3 * k, p, &d);
            if (d < best) {
                best = d;
                m = k;
            }
        }
        if (m < 0) continue;
        // Marked before the test, so a refused node is not offered to a later point either, and
        // the refused point gets no second choice.
        chosen[m] = 1;
        std::printf("neighbor_node[%d] = %d\n", j, m);
        bool refused = false;
        for (int t = 0; t < nsolid && !refused; ++t) {
            const int* tet = solist + 4 * t;
            int at = 0;
            while (at < 4 && tet[at] != m) ++at;
            if (at == 4) continue;
            // Taken in cyclic order: at = 1 gives corners 2, 3 and 0. Both terms below use the
            // same order, so the sign of their product does not depend on where m stands.
            const int a = tet[(at + 1) % 4], b = tet[(at + 2) % 4], c = tet[(at + 3) % 4];
            // An index outside the node array would read past coords, so such a tetrahedron takes
            // no part in the test.
            if (a < 0 || a >= nnodes || b < 0 || b >= nnodes || c < 0 || c >= nnodes) continue;
            std::printf("nsolid = %d\n", t);
            const float v0 = volume_term(coords + 3 * m, coords + 3 * a, coords + 3 * b, coords + 3 * c);
            const float v1 = volume_term(p, coords + 3 * a, coords + 3 * b, coords + 3 * c);
            // The product is positive only when the orientation is kept: 0.5 and 0.2 pass with
            // 0.1, while 0.5 and -0.1 are refused. A tetrahedron that is already flat refuses
            // every move of its nodes.
            refused = static_cast<double>(v0) * static_cast<double>(v1) <= 1e-20;
        }
        std::printf("reverse = %d\n", refused ? 1 : 0);
        if (refused) {
            // One refusal sets the result, but the remaining points are still placed.
            rc = -1;
            continue;
        }
        for (int i = 0; i < 3; ++i) coords[3 * m + i] = p[i];
    }
    std::fflush(stdout);
    return rc;
}

int KZfunc_external_ftetwild_filechg(OMobj_id module, const char* path) {
    int edition = 0;
    if (OMget_name_int_val(module, OMstr_to_name("edition"), &edition) != 1 || (edition != 2 && edition != 3))
        return -1;
    char fdneut[KZ_PATH_LEN], geom[KZ_PATH_LEN], meshpath[KZ_PATH_LEN];
    if (KZfutil_get_filname(path, ".FDNEUT", fdneut) != 1 || KZfutil_get_filname(path, ".geom", geom) != 1 ||
        KZfutil_get_filname(path, ".mesh", meshpath) != 1)
        return -1;
    PRJform_mesh mesh{};
    // The mesh file must be readable in both editions, although only edition 3 uses its points.
    if (KZforms_read_mesh(meshpath, &mesh) != 1) {
        KZforms_free_mesh(&mesh);
        return -1;
    }
    Log log;
    const std::string name = log_name(module);
    if (!name.empty()) log.f = std::fopen(name.c_str(), "w");

    KfidapBlock b;
    if (KZixforms_read_fidap_block(fdneut, &b, nullptr, Log::line, &log) != 1) {
        KZforms_free_mesh(&mesh);
        return -1;
    }
    int result = 0;
    // Declared outside the branches because g keeps pointers into them until the geometry is
    // written.
    std::vector<int32_t> kind2prop, sokind, sides, keys;
    // A refused point only turns the result into 1; the geometry is still written with the nodes
    // that could be moved.
    if (edition == 3 && mesh.npoints > 0 &&
        KZfunc_external_ftetwild_neighbor_node(mesh.npoints, mesh.points, b.nnodes, b.coords, b.nsolid,
                                               b.newsolist) != 1)
        result = 1;
    KZforms_free_mesh(&mesh);
    KmesherGeom g = KZixforms_mesher_geom_of(&b);  // the centre of the nodes after their placement
    if (edition == 2) {
        kind2prop.assign(kKind2prop2, kKind2prop2 + 4);
        sokind.assign(static_cast<size_t>(b.nsolid), 0);
        // One pair for each shell face: kind 0 on one side and the outside, -1, on the other.
        for (int s = 0; s < b.nshell; ++s) sides.insert(sides.end(), {0, -1});
        keys = edition2_keys();
        g.sokind = sokind.data();
        g.shsides = sides.data();
    } else {
        // One kind for each cluster, all with property -1; sokind and shsides stay as
        // KZixforms_mesher_geom_of set them.
        kind2prop.assign(static_cast<size_t>(b.ncluster), -1);
        keys = KZixforms_fidap_pair_keys(&b);
    }
    g.nkind = static_cast<int>(kind2prop.size());
    // The counts are taken from the filled vectors: edition 2 gives 4 kinds and 48 / 3 = 16 keys.
    g.nshkey = static_cast<int>(keys.size() / 3);
    g.kind2prop = kind2prop.data();
    g.shkeylists = keys.data();
    log("   nshell = %d", b.nshell);
    log("   nnodes = %d", b.nnodes);
    log("file read (msh) & reconstruct --- complete");
    log("file write (GEOM) --- start");
    const int written = KZixforms_write_mesher_geom(geom, &g);
    KZixforms_free_fidap_block(&b);
    if (written != 1) return -1;
    log("file write (GEOM) --- complete");
    return result;
}
