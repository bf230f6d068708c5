// Module draw_model: the meshed model for the pre- and post-processor. out1 holds the outer surface of every
// visible solid group (an element is in group k when its key is exactly 1 << k), with the faces a group shares
// with another drawn group dropped where its share flag asks; out2 the spheres and out3 the surfaces and bars of
// the visible special elements; out4 the added STL surfaces. Group storage follows the elements actually found,
// and special-element node numbers outside the model are skipped.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "drw_modl.h"
#include "fields/KZfields.h"
#include "filter/KZfilter.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/stock_io.h"
#include "ixport/KZixport.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

using kz::draw_model::fail;
using kz::draw_model::kName;

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// Owns an array handed out by the KZvacs_getp calls and releases it on every return path. Copying
// a Held would release the same array twice, so it is used just as a local whose p is filled
// through its address.
template <typename T>
struct Held {
    T* p = nullptr;
    ~Held() { kz::vacs::release(p); }
};

// Sizes v to n zeros and then fills it from the named array of g. With n at zero or less v is
// empty and the result is true without reading anything; false means the copy failed.
template <typename T>
bool read_array(OMobj_id g, const char* name, std::vector<T>& v, int64_t n) {
    v.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), T{});
    return n <= 0 || kz::vacs::copy_array(OMfind_subobj(g, OMstr_to_name(name), OM_OBJ_RD), kz::vacs::type_code<T>(),
                                          v.data(), n, false) == K_SUCCESS;
}

void clear_outputs(OMobj_id o1, OMobj_id o2, OMobj_id o3, OMobj_id o4) {
    for (OMobj_id o : {o1, o2, o3, o4}) KZgeom_init_output(o);
}

// The solid groups' outer surfaces into out1.
int draw_groups(OMobj_id in, OMobj_id geom, OMobj_id cs, int nn, int ncells, OMobj_id stock, OMobj_id out1) {
    // The stock keeps 30 groups: one vis and one share value each and three colour floats, so
    // group k has its colour at rgb[3 * k].
    std::vector<int> vis, share;
    std::vector<float> rgb;
    if (!read_array(stock, "vis", vis, 30)) return fail("get parameter(vis)");
    if (!read_array(stock, "share", share, 30)) return fail("get parameter(share)");
    if (!read_array(stock, "rgb", rgb, 90)) return fail("get parameter(rgb)");
    xp_long* conn = nullptr;
    xp_long len = 0;
    if (!ok(FLDget_node_connect_w(cs, &conn, &len, OM_GET_ARRAY_RD)) || !conn || len < int64_t{ncells} * 4) {
        if (conn) ARRfree(conn);
        return fail("FLDget_node_connec_w");
    }
    // Takes charge of conn once it has passed the checks, so the many failing returns below need
    // no release of their own.
    struct Release {
        xp_long* p;
        ~Release() { ARRfree(p); }
    } release{conn};
    // out1 receives the model's full coordinates, so the faces found below can keep the model's
    // node numbers without renumbering.
    if (KZfields_copy_coords(in, out1) != 1) return fail("KZfields_copy_coords");
    int b[10], bs[10], o[10], os[10], r[10];
    if (KZvacs_get_geom_after_items(geom, b, bs, o, os, r) != K_SUCCESS) return fail("KZvacs_get_geom_after_items");
    // One key per element is needed; the size test covers every keys.p[i] read in the two passes
    // below.
    Held<int> keys;
    if (KZvacs_getp_geom_after_soprop(geom, &keys.p) != K_SUCCESS || !keys.p ||
        kz::vacs::item_size(geom, "soprop") < ncells)
        return fail("KZvacs_getp_geom_after_soprop");

    // elements into groups, each group sized by the elements that carry exactly its bit
    std::vector<std::vector<xp_long>> groups(30);
    std::vector<int64_t> count(30, 0);
    // Gives the group number of a key, or -1 when it has no bit or more than one. Key 8 gives 3;
    // key 6 fails since 6 & 5 is 4; 1 << 30 gives 30 and is refused. The zero test must precede
    // __builtin_ctz, whose result for 0 is undefined.
    auto group_of = [](int key) {
        if (key <= 0 || (key & (key - 1)) != 0) return -1;
        const int k = __builtin_ctz(static_cast<unsigned>(key));
        return k < 30 ? k : -1;
    };
    for (int i = 0; i < ncells; ++i)
        if (const int k = group_of(keys.p[i]); k >= 0) ++count[k];
    // The exact reserve puts the large allocations here, where running out of memory becomes an
    // error return; the inserts of the second pass then fit without growing the vectors.
    try {
        for (int k = 0; k < 30; ++k)
            if (vis[k] && count[k] > 0) groups[k].reserve(static_cast<size_t>(count[k]) * 4);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    for (int i = 0; i < ncells; ++i) {
        const int k = group_of(keys.p[i]);
        // Keeps the corners of element i, which are entries 4 * i to 4 * i + 3 of conn, computed
        // in 64 bits.
        if (k >= 0 && vis[k]) groups[k].insert(groups[k].end(), conn + 4 * int64_t{i}, conn + 4 * int64_t{i} + 4);
    }

    // outer faces of each drawn group
    std::vector<std::vector<xp_long>> faces(30);
    int fact = 0;
    size_t total = 0;
    for (int k = 0; k < 30; ++k) {
        if (groups[k].empty()) continue;
        int nf = 0;
        xp_long* f = nullptr;
        // Each group is handled alone, so a face between elements of two groups is an outer face
        // of both and turns up once in each list. The matching step further down relies on this.
        if (KZutilmap_external_faces(nn, static_cast<int>(groups[k].size() / 4), groups[k].data(), &nf, &f) != 1)
            return fail("KZutilmap_external_faces");
        if (f) {
            faces[k].assign(f, f + int64_t{nf} * 3);
            ARRfree(f);
        }
        total += static_cast<size_t>(nf);
        // fact records which groups are drawn, one bit each: groups 0 and 3 give 1 + 8 = 9. A
        // visible group without elements leaves its bit at 0.
        fact |= 1 << k;
        // The group's tetrahedra are no longer needed once its faces are known, so their memory is
        // given up before the next group is worked on.
        groups[k] = {};
    }
    OMset_name_int_val(stock, OMstr_to_name("fact"), fact);

    // faces two drawn groups share: a group with share 1 drops its copy
    struct Face {
        // The group the face belongs to, or -1 once its copy has been dropped.
        int owner;
        // Points into faces[k], so those vectors must not change or go away while the list is in
        // use.
        const xp_long* n;
        // The sum of the three node numbers, which is the same whatever order the nodes are stored
        // in.
        int64_t key;
    };
    std::vector<Face> all;
    all.reserve(total);
    for (int k = 0; k < 30; ++k)
        for (size_t i = 0; i < faces[k].size(); i += 3) {
            const xp_long* n = &faces[k][i];
            // Equal sums only make faces candidates: (2, 5, 9) and (9, 2, 5) both give 16, but so
            // does (3, 4, 9), hence the node comparison below.
            all.push_back({k, n, n[0] + n[1] + n[2]});
        }
    std::vector<size_t> order(all.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Indexes are sorted instead of the faces, so candidates for a match lie next to each other
    // while the faces themselves stay in group order for the output.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t c) { return all[a].key < all[c].key; });
    // True when each node of a occurs in c. For triangles with three different nodes this means
    // the same face, whatever its starting node or winding, which matters as two neighbours may
    // list it in opposite directions.
    auto same = [](const xp_long* a, const xp_long* c) {
        for (int i = 0; i < 3; ++i)
            if (a[i] != c[0] && a[i] != c[1] && a[i] != c[2]) return false;
        return true;
    };
    for (size_t p = 0; p + 1 < order.size(); ++p) {
        Face& a = all[order[p]];
        // Only the run of equal keys after p is compared, which avoids testing every pair of
        // faces.
        for (size_t q = p + 1; q < order.size() && all[order[q]].key == a.key; ++q) {
            Face& c = all[order[q]];
            if (!same(a.n, c.n)) continue;
            // The two sides are judged separately. With share 1 on both, both copies go; with it
            // on one, the other group's copy stays; with it on neither, both stay. A dropped face
            // is still compared, so the result does not depend on the order within the run.
            if (c.owner >= 0 && share[c.owner] == 1) c.owner = -1;
            if (a.owner >= 0 && share[a.owner] == 1) a.owner = -1;
        }
    }
    std::vector<std::vector<xp_long>> kept(30);
    for (const Face& f : all)
        if (f.owner >= 0) kept[f.owner].insert(kept[f.owner].end(), f.n, f.n + 3);
    // index counts the cell sets added here, not the groups, because a group with no face left
    // adds none: if just groups 2 and 5 have faces, they become sets 0 and 1.
    int index = 0;
    for (int k = 0; k < 30; ++k) {
        const int64_t n = static_cast<int64_t>(kept[k].size() / 3);
        if (n < 1) continue;
        OMobj_id set = OMnull_obj;
        if (!ok(FLDadd_cell_set(out1, "Tri")) || !ok(FLDget_cell_set(out1, index++, &set))) return fail("FLDadd_cell_set");
        if (!ok(FLDset_ncells(set, n))) return fail("FLDset_ncells");
        // The copy mode is needed because kept is destroyed when the function returns.
        if (!ok(FLDset_node_connect_w(set, kept[k].data(), n * 3, OM_SET_ARRAY_COPY))) return fail("FLDset_node_connect_w");
        // The data's component, type and length of three are declared before the array is fetched
        // for writing, where it must offer n * 3 floats.
        if (!ok(FLDset_cell_data_ncomp(set, 1))) return fail("FLDset_cell_data_ncomp");
        if (!ok(FLDset_cell_data_type(set, 0, DTYPE_FLOAT))) return fail("FLDset_cell_data_type");
        if (!ok(FLDset_cell_data_comp(set, 0, 3, "rgb", ""))) return fail("FLDset_cell_data_comp");
        if (!ok(FLDset_cell_data_id(set, 0, 667))) return fail("FLDset_cell_data_id");
        float* c = nullptr;
        xp_long cn = 0;
        int type = DTYPE_FLOAT;
        if (!ok(FLDget_cell_data_n(set, 0, &type, reinterpret_cast<char**>(&c), &cn, OM_GET_ARRAY_WR)) || !c ||
            cn < n * 3) {
            if (c) ARRfree(c);
            return fail("FLDget_cell_data");
        }
        // The colour is stored per face, so all n faces of the set repeat the same three values of
        // group k.
        for (int64_t i = 0; i < n; ++i) std::copy(&rgb[3 * k], &rgb[3 * k] + 3, c + 3 * i);
        ARRfree(c);
    }
    return 1;
}

// The visible special elements: spheres into out2, surfaces and bars into out3.
int draw_special(OMobj_id in, OMobj_id geom, int nn, double sphere_size, double offsval, OMobj_id stock, OMobj_id out2,
                 OMobj_id out3) {
    int nspec = 0;
    if (OMget_name_int_val(stock, OMstr_to_name("nspec"), &nspec) != OM_STAT_SUCCESS) return fail("get parameter(nspec)");
    KgeomBuilder* s = KZgeom_create(3);
    KgeomBuilder* t = KZgeom_create(3);
    // Frees both builders on every return path, including the one where only one of them could be
    // created.
    struct Free {
        KgeomBuilder *a, *b;
        ~Free() {
            KZgeom_free(a);
            KZgeom_free(b);
        }
    } free_builders{s, t};
    if (!s || !t) return fail("memory allocation failure!");
    if (nspec >= 1) {
        std::vector<int> value, vis;
        std::vector<float> rgb;
        // Each element has four ints, of which row[0] is its kind, row[1] its group index and
        // row[2] the pair count of kind 2, and six colour floats for two colours. Element 2 starts
        // at value[8], with its colours at rgb[12] and rgb[15].
        if (!read_array(stock, "spec_value", value, int64_t{nspec} * 4)) return fail("get parameter(spec_value)");
        if (!read_array(stock, "spec_vis", vis, nspec)) return fail("get parameter(spec_vis)");
        if (!read_array(stock, "spec_rgb", rgb, int64_t{nspec} * 6)) return fail("get parameter(spec_rgb)");
        float* xyz = nullptr;
        xp_long size = 0;
        if (!ok(FLDget_coord_n(in, &xyz, &size, OM_GET_ARRAY_RD)) || !xyz || size < int64_t{nn} * 3) {
            if (xyz) ARRfree(xyz);
            return fail("FLDget_coord");
        }
        struct Release {
            float* p;
            ~Release() { ARRfree(p); }
        } release{xyz};
        // at does pointer arithmetic without a range test, so every node number has to pass node
        // before it reaches at, apart or sphere.
        auto node = [&](int a) { return a >= 0 && a < nn; };
        auto at = [&](int a) { return xyz + 3 * int64_t{a}; };
        // Tells whether two nodes lie at different places. It is used to avoid drawing a second
        // sphere or triangle in another colour exactly on top of the first.
        auto apart = [&](int a, int b) {
            float d = 0;
            KZcalc_measure_leng(at(a), at(b), &d);
            return static_cast<double>(d) >= 1e-10;
        };
        auto sphere = [&](int a, const float* c) { return KZgeom_add_cell(s, at(a), c, 1, 0) == 1; };
        auto triangle = [&](const float* p3, const float* c) { return KZgeom_add_cell_uniform(t, p3, c, 3, 2) == 1; };
        for (int i = 0; i < nspec; ++i) {
            if (!vis[i]) continue;
            const int* row = &value[4 * static_cast<size_t>(i)];
            const float* c1 = &rgb[6 * static_cast<size_t>(i)];
            const float* c2 = c1 + 3;
            if (row[0] == 0) {
                int nd = 0, nsh = 0;
                Held<int> pairs, shells;
                Held<float> norm, area;
                if (KZvacs_getp_geom_after_gapvalue(geom, row[1], &nd, &nsh, &pairs.p, &norm.p, &area.p, &shells.p) !=
                    K_SUCCESS)
                    return fail("KZvacs_getp_geom_after_gapvalue");
                const OMobj_id g = kz::vacs::element(geom, "gapgrp", row[1], false);
                // The counts come from the geometry call, the lengths from the stored arrays; both
                // must agree before the loops read two ints per pair and six per facing pair of
                // triangles.
                if ((nd > 0 && kz::vacs::item_size(g, "gandlist") < int64_t{nd} * 2) ||
                    (nsh > 0 && kz::vacs::item_size(g, "gashlist") < int64_t{nsh} * 6))
                    return fail("KZvacs_getp_geom_after_gapvalue");
                for (int k = 0; k < nd; ++k) {
                    const int a = pairs.p[2 * k], b = pairs.p[2 * k + 1];
                    if (!node(a) || !node(b)) continue;
                    // The first node gets colour c1; the second is drawn in c2 only when it lies
                    // apart. A coincident pair therefore shows as one sphere in c1.
                    if (!sphere(a, c1) || (apart(a, b) && !sphere(b, c2))) return fail("memory allocation failure!");
                }
                for (int k = 0; k < nsh; ++k) {
                    const int* v = shells.p + 6 * k;
                    // Entries 0 to 2 are one triangle and 3 to 5 the opposite one, corner j facing
                    // corner j + 3. A single number outside the model drops both triangles.
                    if (!std::all_of(v, v + 6, node)) continue;
                    float p[9], q[9];
                    for (int j = 0; j < 3; ++j) {
                        std::copy(at(v[j]), at(v[j]) + 3, p + 3 * j);
                        std::copy(at(v[3 + j]), at(v[3 + j]) + 3, q + 3 * j);
                    }
                    if (!triangle(p, c1)) return fail("memory allocation failure!");
                    // The opposite triangle is drawn as soon as one facing corner pair is apart.
                    // If all three pairs coincide, the first triangle alone stands for both.
                    if ((apart(v[0], v[3]) || apart(v[1], v[4]) || apart(v[2], v[5])) && !triangle(q, c2))
                        return fail("memory allocation failure!");
                }
            } else if (row[0] == 1) {
                int n[2] = {};
                Held<int> m, sl;
                if (KZvacs_getp_geom_after_touchvalue(geom, row[1], n, &m.p, &sl.p) != K_SUCCESS)
                    return fail("KZvacs_getp_geom_after_touchvalue");
                const OMobj_id g = kz::vacs::element(geom, "touchgrp", row[1], false);
                const int* lists[2] = {m.p, sl.p};
                const char* names[2] = {"touchmlist", "touchslist"};
                // Both sides go through the same steps, side 0 in colour c1 and side 1 in c2; a
                // side without triangles is passed over before its list is looked at.
                for (int side = 0; side < 2; ++side) {
                    if (n[side] < 1) continue;
                    if (kz::vacs::item_size(g, names[side]) < int64_t{n[side]} * 3) return fail("KZvacs_getp_geom_after_touchvalue");
                    // triangles naming nodes outside the model are left out
                    std::vector<int> tri;
                    for (int k = 0; k < n[side]; ++k)
                        if (std::all_of(lists[side] + 3 * k, lists[side] + 3 * k + 3, node))
                            tri.insert(tri.end(), lists[side] + 3 * k, lists[side] + 3 * k + 3);
                    float* moved = nullptr;
                    // Every triangle left in tri names valid nodes, and the result is read with
                    // the same node numbers as xyz, three floats each.
                    if (KZfilter_offset_surf(nn, static_cast<int>(tri.size() / 3), xyz, tri.data(),
                                             static_cast<float>(offsval), &moved) != 1 || !moved) {
                        std::free(moved);
                        return fail("KZfilter_offset_surf");
                    }
                    // A failed triangle ends the loop through this flag instead of returning at
                    // once, so that moved is freed first.
                    bool good = true;
                    for (size_t k = 0; good && k < tri.size(); k += 3) {
                        float p[9];
                        for (int j = 0; j < 3; ++j) std::copy(moved + 3 * int64_t{tri[k + j]}, moved + 3 * int64_t{tri[k + j]} + 3, p + 3 * j);
                        good = triangle(p, side == 0 ? c1 : c2);
                    }
                    std::free(moved);
                    if (!good) return fail("memory allocation failure!");
                }
            } else if (row[0] == 2) {
                Held<int> sp;
                // The pair count row[2] comes from the stock and not from this call, so the
                // array's length is checked against it. A negative count is taken as 0 there and
                // the loop does not run.
                if (KZvacs_getp_geom_after_splimit(geom, &sp.p) != K_SUCCESS || !sp.p ||
                    kz::vacs::item_size(geom, "sp_limit") < int64_t{std::max(row[2], 0)} * 2)
                    return fail("KZvacs_getp_geom_after_splimit");
                for (int k = 0; k < row[2]; ++k) {
                    const int a = sp.p[2 * k], b = sp.p[2 * k + 1];
                    if (!node(a) || !node(b)) continue;
                    if (!sphere(a, c1) || (apart(a, b) && !sphere(b, c2))) return fail("memory allocation failure!");
                }
            } else if (row[0] == 3) {
                int num = 0;
                Held<int> list;
                if (KZvacs_getp_geom_after_trussvalue(geom, row[1], &num, &list.p) != K_SUCCESS ||
                    (num > 0 && kz::vacs::item_size(kz::vacs::element(geom, "trussgrp", row[1], false), "trusslist") <
                                    int64_t{num} * 2))
                    return fail("KZvacs_getp_geom_after_trussvalue");
                for (int k = 0; k < num; ++k) {
                    const int a = list.p[2 * k], b = list.p[2 * k + 1];
                    if (!node(a) || !node(b)) continue;
                    float ends[6];
                    std::copy(at(a), at(a) + 3, ends);
                    std::copy(at(b), at(b) + 3, ends + 3);
                    // A bar is two end spheres in c1 joined by a cylinder in c2, sized from half
                    // the sphere size. Unlike the paired kinds above, no test for coincident ends
                    // is made.
                    if (!sphere(a, c1) || !sphere(b, c1) ||
                        KZgeom_add_cylinder(t, ends, c2, static_cast<float>(sphere_size * 0.5)) != 1)
                        return fail("memory allocation failure!");
                }
            }
        }
    }
    // Also reached when there are no special elements; the outputs are then set from empty
    // builders.
    KZgeom_set_output_radius(out2, s, static_cast<float>(sphere_size));
    KZgeom_set_output(out3, t);
    return 1;
}

// The added STL surfaces into out4, each in its colour.
int draw_stl(OMobj_id stock, OMobj_id out4) {
    int nopt = 0;
    if (OMget_name_int_val(stock, OMstr_to_name("nopt"), &nopt) != OM_STAT_SUCCESS) return fail("get parameter(nopt)");
    // At most ten surfaces are drawn, whatever the stock states. Zero or less is a success that
    // leaves out4 as the caller cleared it.
    nopt = std::min(nopt, 10);
    if (nopt <= 0) return 1;
    std::vector<float> rgb;
    if (!read_array(stock, "opt_rgb", rgb, int64_t{nopt} * 3)) return fail("get parameter(opt_rgb)");
    KgeomBuilder* u = KZgeom_create(3);
    if (!u) return fail("memory allocation failure!");
    // r carries the status to the end of the function, so failures leave the loop without
    // returning and the builder is freed in one place.
    int r = 1;
    const OMobj_id files = OMfind_subobj(stock, OMstr_to_name("opt_files"), OM_OBJ_RD);
    for (int i = 0; i < nopt && r == 1; ++i) {
        char* path = nullptr;
        if (OMget_str_array_val(files, i, &path, 0) != OM_STAT_SUCCESS || !path) {
            std::free(path);
            r = fail("get parameter(opt_files)");
            break;
        }
        int m = 0, n = 0;
        float* pts = nullptr;
        int* tris = nullptr;
        // The path is cut to 512 characters before it is read. The reader gives m points and n
        // triangles in arrays that must be freed here, after a failure too.
        const int got = KZixport_read_stls_param(std::string(path).substr(0, 512).c_str(), &m, &n, &pts, &tris);
        std::free(path);
        if (got != 1) {
            std::free(pts);
            std::free(tris);
            r = fail("KZixport_read_stls_param");
            break;
        }
        // Each file numbers its points from 0, so its triangles are shifted by the points already
        // in the builder. This must be read before adding the file's own: after a file of 100
        // points, triangle (0, 1, 2) becomes (100, 101, 102).
        const int first = u->point_count;
        for (int k = 0; k < 3 * n; ++k) tris[k] += first;
        if (KZgeom_add_points_uniform(u, pts, &rgb[3 * static_cast<size_t>(i)], m) != 1 ||
            KZgeom_add_trilists(u, tris, n) != 1)
            r = fail("memory allocation failure!");
        std::free(pts);
        std::free(tris);
    }
    // out4 is set only when every file was read; one bad file leaves it empty instead of partly
    // filled.
    if (r == 1) KZgeom_set_output(out4, u);
    KZgeom_free(u);
    return r;
}

}  // namespace

int KZfunc_draw_model_draw(OMobj_id in, OMobj_id geom_in, int active, int set, double sphere_size, double offsval,
                           OMobj_id stock, OMobj_id out1, OMobj_id out2, OMobj_id out3, OMobj_id out4) {
    // Clearing comes before the active test, so an inactive module or a model without nodes ends
    // as a success with nothing drawn.
    clear_outputs(out1, out2, out3, out4);
    xp_long nn = 0;
    if (!active || !ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 1;
    int ncells = 0;
    OMobj_id cs = OMnull_obj;
    if (kz::stock::model_cells(kName, in, geom_in, set, nn, &cs, &ncells) != 1) return -1;
    // The stages run in a fixed order and the first failure ends the run, so the outputs of later
    // stages stay cleared.
    if (draw_groups(in, geom_in, cs, static_cast<int>(nn), ncells, stock, out1) != 1) return -1;
    if (draw_special(in, geom_in, static_cast<int>(nn), sphere_size, offsval, stock, out2, out3) != 1) return -1;
    return draw_stl(stock, out4);
}

int KZdraw_model_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in"), geom = p.sub("geom_in"), list = p.sub("select2list"), stock = p.sub("stock");
    const OMobj_id o1 = p.sub("out1"), o2 = p.sub("out2"), o3 = p.sub("out3"), o4 = p.sub("out4");
    int active = 0;
    // A missing active value is treated as off and is not an error, unlike most of the values read
    // below.
    if (!p.get("active", active)) active = 0;
    int kind = 0, set = 0;
    const int f = KZfields_check_factor(in, 0, &kind, &set);
    if (f < 0) return p.fail("KZfields_check_factor");
    // A field that is not of the wanted kind is no error: the outputs are emptied and the panel
    // events are ignored.
    if (f == 0 || kind != 0) {
        clear_outputs(o1, o2, o3, o4);
        return 1;
    }
    int mode = 0, select1 = 0, change1 = 0, all_on = 0, all_off = 0, change2 = 0, select3 = 0, change3 = 0,
        delete3 = 0, added3 = 0, nspec = 0, nselected = 0;
    double sphere = 0, offs = 0;
    std::string fname;
    if (!p.get("mode", mode) || !p.get("select1", select1) || !p.get("change1", change1) || !p.get("all_on", all_on) ||
        !p.get("all_off", all_off) || !p.get("change2", change2) || !p.get("select3", select3) ||
        !p.get("change3", change3) || !p.get("delete3", delete3))
        return 0;
    if (!p.get("fname3", fname)) fname.clear();
    if (!p.get("added3", added3) || !p.get("sphere_size", sphere) || !p.get("offsval", offs)) return 0;
    if (OMget_name_int_val(stock, OMstr_to_name("nspec"), &nspec) != OM_STAT_SUCCESS) return p.fail_get("nspec");
    if (OMget_name_int_val(list, OMstr_to_name("numSelectedItems"), &nselected) != OM_STAT_SUCCESS)
        return p.fail_get("nselected2");
    // True when the control changed in this update and is not zero, so setting a button back to 0
    // does not run its action again.
    auto fired = [&](const char* name, int v) { return v != 0 && p.changed(name, seq_num); };
    // Copies three colour floats between the panel and v: set true writes v to the panel, false
    // reads it. It reports its own failure, so callers just return. The parameter set hides the
    // outer variable of that name.
    auto colour = [&](const char* name, float* v, bool set) {
        const OMobj_id a = p.sub(name);
        const bool done = kz::vacs::copy_array(a, OM_TYPE_FLOAT, v, 3, set) == K_SUCCESS;
        if (!done) set ? p.fail_set(name) : p.fail_get(name);
        return done;
    };
    // Reports a failed call under its name and yields false, so callers can test and return in one
    // line.
    auto step = [&](int r, const char* name) { return r == 1 ? true : (p.fail(name), false); };
    auto draw = [&]() {
        return step(KZfunc_draw_model_draw(in, geom, active, set, sphere, offs, stock, o1, o2, o3, o4),
                    "KZfunc_draw_model_draw")
                   ? 1
                   : 0;
    };
    int vis = 1, share = 0;
    float rgb[6] = {1, 1, 1, 1, 1, 1};
    // New geometry comes before any panel event, since the stock holds the settings that drawing
    // reads and must be rebuilt first. Other changes arriving in the same update are not looked
    // at.
    if (p.changed("geom_in", seq_num)) {
        if (!step(KZfunc_draw_model_stock(geom, stock), "KZfunc_draw_model_stock")) return 0;
        return draw();
    }
    // mode tells which panel page is in use: 0 for the solid groups, 1 for the special elements,
    // and any other value for the added STL surfaces.
    if (mode == 0) {
        // Choosing a line only copies its stored values to the panel. Nothing in the model
        // changes, so there is no redraw.
        if (p.changed("select1", seq_num)) {
            if (KZfunc_draw_model_selected(0, stock, select1, &vis, &share, rgb) != 1) return 1;
            // a line outside the groups has no share value: 0
            if (select1 < 0 || select1 >= 30) share = 0;
            if (!p.set("vis", vis) || !p.set("share", share)) return 0;
            return colour("rgb", rgb, true) ? 1 : -1;
        }
        // The opposite direction: the panel's values are written to the stock first and the redraw
        // then picks them up from there.
        if (fired("change1", change1)) {
            if (!p.get("vis", vis) || !p.get("share", share)) return 0;
            if (!colour("rgb", rgb, false)) return -1;
            if (!step(KZfunc_draw_model_changed(0, select1, vis, share, rgb, stock), "KZfunc_draw_model_changed"))
                return 0;
            return draw();
        }
        if (fired("all_on", all_on) || fired("all_off", all_off)) {
            // If both buttons fired in one update, all_on wins.
            const int value = fired("all_on", all_on) ? 1 : 0;
            if (!step(KZfunc_draw_model_onoff(value, stock), "KZfunc_draw_model_onoff")) return 0;
            return draw();
        }
    } else if (mode == 1) {
        const bool selected = p.changed("select2list", seq_num);
        if (selected || fired("change2", change2)) {
            std::vector<int> lines;
            if (KZfunc_draw_model_readspecmat(list, nspec, nselected, lines) != 1) {
                p.fail("KZfunc_draw_model_readspecmat");
                return 0;
            }
            if (selected) {
                for (int line : lines) {
                    if (!step(KZfunc_draw_model_selected(1, stock, line, &vis, &share, rgb), "KZfunc_draw_model_selected"))
                        return 0;
                    if (!p.set("spec_vis", vis)) return 0;
                    if (!colour("spec_rgbm", rgb, true) || !colour("spec_rgbs", rgb + 3, true)) return -1;
                }
                return 1;
            }
            if (!p.get("spec_vis", vis)) return 0;
            if (!colour("spec_rgbm", rgb, false) || !colour("spec_rgbs", rgb + 3, false)) return -1;
            // The one set of panel values is applied to every selected line, and the redraw waits
            // until all are stored.
            for (int line : lines)
                if (!step(KZfunc_draw_model_changed(1, line, vis, 0, rgb, stock), "KZfunc_draw_model_changed")) return 0;
            return draw();
        }
    } else {
        if (p.changed("select3", seq_num)) {
            if (!step(KZfunc_draw_model_selected(2, stock, select3, &vis, &share, rgb), "KZfunc_draw_model_selected"))
                return 0;
            return colour("opt_rgb", rgb, true) ? 1 : -1;
        }
        if (fired("change3", change3)) {
            if (!colour("opt_rgb", rgb, false)) return -1;
            // Only the colour can be edited on this page, so fixed values of 1 for visible and 0
            // for share are passed.
            if (!step(KZfunc_draw_model_changed(2, select3, 1, 0, rgb, stock), "KZfunc_draw_model_changed")) return 0;
            return draw();
        }
        if (fired("delete3", delete3)) {
            if (!step(KZfunc_draw_model_delete(select3, stock), "KZfunc_draw_model_delete")) return 0;
            return draw();
        }
        if (fired("added3", added3)) {
            if (!step(KZfunc_draw_model_added(fname.c_str(), stock), "KZfunc_draw_model_added")) return 0;
            return draw();
        }
    }
    // Reached when no handled event of the current mode fired, for instance after a change of the
    // sphere size, the offset or active; the stock is still valid and is drawn again as it is.
    return draw();
}
