// KZsort_mat_surf: material codes of the solid kinds from the rule list, by the inside test on worker threads.
#include "manipul/mat_surf/mat_surf.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "misc/KZmisc.h"
#include "bindings/modules.h"
#include "cnalg/KZcnalg.h"
#include "err.h"
#include "fld.h"
#include "manipul/edt_mat/KZmaterial_code.h"

using kz::material::KitArray;
using kz::mat_surf::Surface;

namespace {

// On a go trigger, one tetrahedron is taken for each solid kind, its centroid is tested against
// the closed surfaces named by the rules, and the material code of the enclosing rule is stored
// for the kind. The run first collects the rule surfaces, then the centroids, then the test
// results, and writes kind2prop last, so an earlier stop or error leaves the old codes in place.
// Two index lists tie the stages together: surface_rule leads from a surface back to its rule, and
// tested from a point back to its kind.
constexpr const char* kModule = "sort_mat_surf";
constexpr int kGroups = 7;
constexpr int kSubParts = 20;

// The first cell set of 3-node cells of a field, or null.
OMobj_id first_tri_set(OMobj_id field) {
    int n = 0;
    if (FLDget_ncell_sets(field, &n) != 1) return OMnull_obj;
    for (int s = 0; s < n; ++s) {
        OMobj_id cs;
        int nper = 0;
        if (FLDget_cell_set(field, s, &cs) == 1 && FLDget_cell_set_nnodes(cs, &nper) == 1 && nper == 3) return cs;
    }
    return OMnull_obj;
}

// Copies of a slot's points and triangles, read in place (empty when the slot has no triangle set).
void slot_arrays(OMobj_id field, std::vector<float>& points, std::vector<int64_t>& triangles) {
    // Both vectors are emptied first, so each early return below leaves an empty slot rather than
    // data from a previous call.
    points.clear();
    triangles.clear();
    OMobj_id cs = first_tri_set(field);
    if (OMis_null_obj(cs)) return;
    xp_long nnodes = 0, csize = 0, ncells = 0, tsize = 0;
    KitArray<float> coord;
    KitArray<xp_long> conn;
    if (FLDget_nnodes_n(field, &nnodes) != 1 || FLDget_ncells_n(cs, &ncells) != 1) return;
    if (FLDget_coord_n(field, coord.out(), &csize, OM_GET_ARRAY_RD) != 1 || !coord) return;
    if (FLDget_node_connect_w(cs, conn.out(), &tsize, OM_GET_ARRAY_RD) != 1 || !conn) return;
    // The counts are limited to what the arrays really hold: 10 declared nodes with 27 coordinates
    // give 9 points.
    const xp_long np = std::min(nnodes, csize / 3), nt = std::min(ncells, tsize / 3);
    if (np <= 0 || nt <= 0) return;
    points.assign(coord.get(), coord.get() + 3 * np);
    triangles.assign(conn.get(), conn.get() + 3 * nt);
}

bool nodes_within(const std::vector<int64_t>& triangles, int64_t npoints) {
    return std::all_of(triangles.begin(), triangles.end(), [npoints](int64_t v) { return v >= 0 && v < npoints; });
}

// The surface of one rule (empty when its slot, group or sub-part has none).
Surface rule_surface(KZsort_mat_surf& m, KsurfMatMap& rule) {
    Surface s;
    const int type = rule.surf.type, group = rule.surf.group, sub = rule.surf.sub;
    if ((type != 0 && type != 1) || group < 0 || group >= kGroups) return s;
    KmultiBase_fields* slot = m.surf_mesh.fields[type == 0 ? group : kGroups + group];
    // The slots hold the seven whole groups first and the seven divided ones after them: type 1
    // with group 2 reads fields[9].
    if (!slot) return s;
    std::vector<float> points;
    std::vector<int64_t> triangles;
    slot_arrays(slot->obj_id(), points, triangles);
    const int64_t npoints = static_cast<int64_t>(points.size() / 3);
    if (type == 0) {
        // One node number out of range drops the whole surface, as a surface with missing
        // triangles would no longer be closed.
        if (!nodes_within(triangles, npoints)) return s;
        s.points = std::move(points);
        s.triangles = std::move(triangles);
        return s;
    }
    KmultiBase_impParts* parts = m.surf_mesh.impParts[group];
    if (!parts) return s;
    xp_long nn = 0, ns = 0;
    KitArray<int> nodearr(static_cast<int*>(parts->nodearr.ret_typed_array_ptr(OM_GET_ARRAY_RD, OM_TYPE_INT, &nn)));
    KitArray<int> shellarr(
        static_cast<int*>(parts->shellarr.ret_typed_array_ptr(OM_GET_ARRAY_RD, OM_TYPE_INT, &ns)));
    if (!nodearr || !shellarr) return s;
    // A part needs both a node count and a triangle count, so the shorter array sets the limit,
    // with 20 as the maximum.
    const int nparts = static_cast<int>(std::min<xp_long>({nn, ns, kSubParts}));
    return kz::mat_surf::sub_part(points.data(), npoints, triangles.data(),
                                  static_cast<int64_t>(triangles.size() / 3), nodearr.get(), shellarr.get(), nparts,
                                  sub);
}

// A status step; true when the user asked to stop (the status is then reset).
bool status_stop(int percent, const char* text) {
    int stop = 0;
    OMstatus_check(percent, text, &stop);
    if (!stop) return false;
    OMstatus_check(0, "", nullptr);
    return true;
}

int run(KZsort_mat_surf& m, int seq) {
    // Both conditions are needed: the trigger must have changed in this update and be nonzero.
    // Otherwise nothing is done and the result is a success.
    if (!(m.go.changed(seq) && static_cast<int>(m.go) != 0)) return 1;
    const OMobj_id mesh = m.mesh.obj_id();
    int nsets = 0;
    if (FLDget_ncell_sets(mesh, &nsets) != 1 || nsets == 0) {
        do_K_CHECK(1, "mesh.ncell_sets == 0", __FILE__, 112, "KZsort_mat_surf::upd");
        return -1;
    }
    OMobj_id solids = OMnull_obj;
    int nsolid_sets = 0;
    // The loop goes through all sets instead of stopping at the first 4-node one, because exactly
    // one is accepted; none or several end the run.
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        int nper = 0;
        if (FLDget_cell_set(mesh, s, &cs) == 1 && FLDget_cell_set_nnodes(cs, &nper) == 1 && nper == 4) {
            solids = cs;
            ++nsolid_sets;
        }
    }
    if (nsolid_sets != 1) {
        kz::material::report(kModule, "Field have no tri cell set");
        return -1;
    }

    CrossingNumberAlgorithm cna;
    if (status_stop(0, TMget_translation("NLS7_SKM_CALCINDEX"))) return 0;
    // surface i of the inside test belongs to rule surface_rule[i]; rules with an empty surface add none
    std::vector<int> surface_rule;
    const int nrules = static_cast<int>(std::clamp<xp_long>(m.rule.size(), 0, INT32_MAX));
    for (int i = 0; i < nrules; ++i) {
        if (KsurfMatMap* r = m.rule[i]) {
            const Surface s = rule_surface(m, *r);
            if (!s.triangles.empty()) {
                cna.add_surface(s.points.data(), static_cast<int64_t>(s.points.size() / 3), s.triangles.data(),
                                static_cast<int64_t>(s.triangles.size() / 3));
                // Entries are added in step with add_surface. If rules 0 and 2 have surfaces and
                // rule 1 has none, surface 1 leads back to rule 2.
                surface_rule.push_back(i);
            }
        }
        if (status_stop((i + 1) * 100 / nrules, nullptr)) return 0;
    }

    const OMobj_id conf = m.mat_conf.obj_id();
    int nkind = 0;
    if (!kz::material::get_int(conf, "nkind", nkind, kModule)) return -1;
    nkind = std::max(nkind, 0);
    xp_long ncells = 0, csize = 0, nnodes = 0, xsize = 0;
    KitArray<xp_long> conn;
    KitArray<float> coord;
    std::vector<int64_t> reps;
    {
        KitArray<int> sokind;
        xp_long nso = 0;
        int type = OM_TYPE_INT;
        if (OMget_array_sz_n(kz::material::sub(conf, "sokind"), &type, reinterpret_cast<void**>(sokind.out()), &nso,
                             OM_GET_ARRAY_COPY) != OM_STAT_SUCCESS)
            nso = 0;
        if (FLDget_ncells_n(solids, &ncells) != 1) ncells = 0;
        // The shorter of the two lengths is used, so a representative is always a cell that has
        // both a kind and a place in the set.
        reps = kz::mat_surf::representatives(sokind.get(), std::min(nso, ncells), nkind);
    }
    if (status_stop(1, TMget_translation("NLS7_SKM_CALCMAT"))) return 0;

    if (FLDget_nnodes_n(mesh, &nnodes) != 1) nnodes = 0;
    // With no kinds the arrays are not read, and the steps below run on empty lists.
    if (nkind > 0) {
        if (FLDget_node_connect_w(solids, conn.out(), &csize, OM_GET_ARRAY_RD) != 1) csize = 0;
        if (FLDget_coord_n(mesh, coord.out(), &xsize, OM_GET_ARRAY_RD) != 1) xsize = 0;
    }
    const xp_long np = std::min(nnodes, xsize / 3);
    // a kind without solids (or with a broken cell) is tested at no point and stays enclosed by no rule
    std::vector<float> points;
    std::vector<int> tested;
    for (int c = 0; c < nkind; ++c) {
        const int64_t cell = reps[static_cast<size_t>(c)];
        // The last of the cell's four entries must lie inside the array: cell 2 uses entries 8 to
        // 11 and needs csize of at least 12.
        if (cell < 0 || 4 * cell + 3 >= csize) continue;
        float p[3] = {0, 0, 0};
        bool good = true;
        for (int v = 0; v < 4 && good; ++v) {
            const xp_long node = conn[4 * cell + v];
            if (node < 0 || node >= np) {
                good = false;
                break;
            }
            for (int k = 0; k < 3; ++k) p[k] += coord[3 * node + k];
        }
        if (!good) continue;
        // The mean of the four corners lies inside any tetrahedron that is not flat, so this one
        // point can stand for the cell.
        for (float& x : p) x /= 4.0f;
        points.insert(points.end(), p, p + 3);
        // points and tested grow together, so result j of the inside test belongs to kind
        // tested[j] even when kinds were skipped.
        tested.push_back(c);
    }
    // Only the centroids are needed from here on, so the mesh arrays are let go before the long
    // test.
    conn.release();
    coord.release();
    std::vector<int32_t> found(tested.size(), -1);
    if (cna.thread_index_of_point(points.data(), static_cast<int64_t>(tested.size()), 0, found.data()) < 0) return -1;

    // Kinds that no rule encloses keep 100, the same code that mat2number gives for type 3.
    std::vector<int> codes(static_cast<size_t>(nkind), 100);
    for (size_t j = 0; j < tested.size(); ++j) {
        const int surface = found[j];
        if (surface < 0 || surface >= static_cast<int>(surface_rule.size())) continue;
        KsurfMatMap* r = m.rule[surface_rule[static_cast<size_t>(surface)]];
        codes[static_cast<size_t>(tested[j])] = r ? mat2number(r->mat) : -1;
    }
    {
        KitArray<int> kind2prop;
        xp_long nk = 0;
        int type = OM_TYPE_INT;
        if (OMget_array_sz_n(kz::material::sub(conf, "kind2prop"), &type, reinterpret_cast<void**>(kind2prop.out()),
                             &nk, OM_GET_ARRAY_RW) != OM_STAT_SUCCESS ||
            !kind2prop)
            nk = 0;
        // Only entries present in both lists are written; entries beyond nkind keep their values,
        // and an array that could not be opened is passed over without an error.
        for (xp_long c = 0; c < std::min<xp_long>(nk, nkind); ++c) kind2prop[c] = codes[static_cast<size_t>(c)];
    }
    // The codes are already stored here, so a stop at this point changes the return value but not
    // the result.
    if (status_stop(100, "")) return 0;
    return 1;
}

}  // namespace

int mat2number(Kmaterial& mat) {
    // Types 0 to 2 share one number range in steps of ten: number 3 becomes 3, 13 or 23. The codes
    // stay distinct only while the numbers keep within a span of ten.
    const int type = mat.type, number = mat.number;
    switch (type) {
        case 0: return number;
        case 1: return number + 10;
        case 2: return number + 20;
        case 3: return 100;
        default:
            do_K_CHECK(1, "!!\"Invalid Material Type\"", __FILE__, 69, "mat2number");
            return -1;
    }
}

namespace kz::mat_surf {

// The first cell of each kind wins, and kinds outside 0 to nkind - 1 are ignored. For sokind {2,
// 0, 2, 1} and three kinds the result is {1, 3, 0}. The scan ends as soon as every kind has a
// cell, and a kind without one keeps -1.
std::vector<int64_t> representatives(const int* sokind, int64_t ncells, int nkind) {
    std::vector<int64_t> reps(static_cast<size_t>(std::max(nkind, 0)), -1);
    int found = 0;
    for (int64_t i = 0; i < ncells && found < nkind; ++i) {
        const int k = sokind[i];
        if (k < 0 || k >= nkind || reps[static_cast<size_t>(k)] >= 0) continue;
        reps[static_cast<size_t>(k)] = i;
        ++found;
    }
    return reps;
}

Surface sub_part(const float* points, int64_t npoints, const int64_t* triangles, int64_t ntri, const int* nodearr,
                 const int* shellarr, int nparts, int sub) {
    Surface s;
    if (sub < 0 || sub >= nparts) return s;
    // Parts lie one after another, so the counts before sub add up to its start. With nodearr {4,
    // 6} and shellarr {2, 5}, part 1 starts at node 4 and triangle 2.
    int64_t node0 = 0, tri0 = 0;
    for (int k = 0; k < sub; ++k) {
        if (nodearr[k] < 0 || shellarr[k] < 0) return s;
        node0 += nodearr[k];
        tri0 += shellarr[k];
    }
    const int64_t nn = nodearr[sub], nt = shellarr[sub];
    if (nn <= 0 || nt <= 0 || node0 + nn > npoints || tri0 + nt > ntri) return s;
    s.triangles.resize(static_cast<size_t>(3 * nt));
    for (int64_t j = 0; j < 3 * nt; ++j) {
        // Node numbers are shifted to count from the part's own first node: with node0 = 4, node 7
        // becomes 3. A triangle that reaches into another part empties the result, and the points
        // are not yet copied at that stage.
        const int64_t v = triangles[3 * tri0 + j] - node0;
        if (v < 0 || v >= nn) {
            s.triangles.clear();
            return s;
        }
        s.triangles[static_cast<size_t>(j)] = v;
    }
    s.points.assign(points + 3 * node0, points + 3 * (node0 + nn));
    return s;
}

}  // namespace kz::mat_surf

int KZsort_mat_surf::upd(unsigned, int seq) {
    const int r = run(*this, seq);
    // The interrupt flag is cleared and end is set after every run, whether it worked, failed, was
    // stopped or had nothing to do.
    interrupt = 0;
    end = 1;
    return r;
}
