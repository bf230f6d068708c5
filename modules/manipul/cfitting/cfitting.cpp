// The module "contour_fitting": the signed gap between a moving and a base triangle surface shown as a contour on
// the moving surface, and the iterative fit of the moving part's view transform against the base.
#include "manipul/cfitting/cfitting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_contact.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "fld.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// Measures how far a moving triangle surface lies from a base surface and, on request, moves the
// part to shrink that gap. Both requests open the surfaces the same way: read the two fields, read
// the part's placement, sort the base into a search grid and drop the base arrays. A contour
// request measures once and draws the gaps; a fitting request repeats measure, judge and step,
// keeps the best placement, writes it back to the transform and draws it. Placement is applied to
// a copy of the moving nodes, so the input coordinates stay unchanged throughout.
int KZcontour_fitting_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_contour_fitting_getdata(OMobj_id field, int* nnodes, int* ntri, float** coords, int** conn);
int KZfunc_contour_fitting_calccont(OMobj_id base, OMobj_id move, OMobj_id xform, float maxleng, OMobj_id out,
                                    float* mean);
int KZfunc_contour_fitting_calcfit(OMobj_id base, OMobj_id move, float maxleng, int looptime, const float* factors,
                                   const int* modes, OMobj_id xform, OMobj_id out, float* means, int* loops);
int KZfunc_contour_fitting_draw(int nnodes, int ntri, const float* coords, const int* conn, const float* gaps,
                                float maxleng, OMobj_id out);

namespace {

constexpr const char* kName = "contour_fitting";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// A surface read from a field (read-only views, released on destruction).
struct Surface {
    // Counts and pointers are filled together by read; after release the counts remain although
    // the arrays are gone.
    int nn = 0, nt = 0;
    float* xyz = nullptr;
    int* tri = nullptr;
    ~Surface() { release(); }
    // Can be called early to save memory; the cleared pointers make the destructor's later call
    // harmless.
    void release() {
        if (xyz) ARRfree(xyz);
        if (tri) ARRfree(tri);
        xyz = nullptr;
        tri = nullptr;
    }
    int read(OMobj_id f) { return KZfunc_contour_fitting_getdata(f, &nn, &nt, &xyz, &tri); }
};

// Owns the search grid of the base surface. The arrays are freed only if the presort reported a
// built grid, and the cell lists are separate allocations that need freeing one by one.
struct Grid {
    KtouchGrid g{};
    bool built = false;
    ~Grid() {
        if (!built) return;
        Kfree(&g.tridata);
        Kfree(&g.triradius);
        for (auto& c : g.cell) Kfree(&c);
    }
};

// The part's transform as the fit changes it: mat and xlate are stepped and written back, while
// center is read and used but not changed.
struct Placement {
    float mat[16], xlate[3], center[3];
};

OMobj_id transform_group(OMobj_id xform) { return OMfind_subobj(xform, OMstr_to_name("xform"), OM_OBJ_RW); }

bool read_placement(OMobj_id xform, Placement& p) {
    // These two outputs are demanded by the call and dropped afterwards.
    float oc[3], dc[3];
    if (KZvacs_get_default_xform_detail(transform_group(xform), p.mat, p.xlate, p.center, oc, dc) == 1) return true;
    fail("KZvacs_get_default_xform_detail");
    return false;
}

// The moving surface where the part shows it, and the pivot (center + xlate).
void place(const Surface& s, const Placement& p, std::vector<float>& out, float* pivot) {
    // The buffer is resized rather than created, so the fit can reuse one vector over its
    // iterations.
    out.resize(3 * static_cast<size_t>(s.nn));
    KZcalc_rot_rotrans_node(s.nn, s.xyz, p.mat, p.xlate, p.center, out.data());
    for (int k = 0; k < 3; ++k) pivot[k] = p.center[k] + p.xlate[k];
}

// The totals of one measurement. sum, vec and ang are sums over count triangles, so they must be
// divided by count before use as a mean or a step.
struct Measure {
    int count = 0;
    float sum = 0, vec[3] = {0, 0, 0}, ang[3] = {0, 0, 0};
    std::vector<float> gaps;
    // Without contact the mean is 0 rather than a division by zero; a mean of 0 therefore does not
    // prove a perfect fit.
    float mean() const { return count > 0 ? sum / static_cast<float>(count) : 0.0f; }
};

// One contact measurement inside a progress range.
bool measure(const Grid& grid, const Surface& move, const std::vector<float>& xyz, const float* pivot,
             const unsigned char* mask, float maxleng, Measure& m) {
    float* gaps = nullptr;
    int r;
    {
        // The inner block ends the progress range before an error is reported.
        KZmodule_progress progress;
        r = KZcalc_touch_length(&grid.g, move.nt, xyz.data(), move.tri, pivot, mask, &maxleng, &m.count, &m.sum, m.vec,
                                m.ang, &gaps);
    }
    // The gap array is freed on this path as well, since the call may have allocated it before
    // failing.
    if (r < 0) {
        Kfree(&gaps);
        fail("KZcalc_touch_length");
        return false;
    }
    // Filled with maxleng first, so a measurement that returns no gap array reads as no contact
    // for the whole surface.
    m.gaps.assign(static_cast<size_t>(move.nt), maxleng);
    if (gaps) std::copy(gaps, gaps + move.nt, m.gaps.begin());
    Kfree(&gaps);
    return true;
}

// Takes the base surface by reference because it empties it: the arrays are released right after
// sorting, whether that worked or not. The grid must therefore not depend on them afterwards.
bool build_grid(Surface& base, Grid& grid) {
    const int r = KZcalc_touch_presort(base.nt, base.xyz, base.tri, &grid.g);
    base.release();
    if (r < 0) {
        fail("KZcalc_touch_presort");
        return false;
    }
    // Results of 0 and above both count as success, but just 1 marks the grid as something to
    // free.
    grid.built = r == 1;
    return true;
}

// Both surfaces, the part's placement and the base's search grid (the base arrays released): 1 go on, 1 with
// `empty` set when an input holds no usable surface, -1 failure.
int open_surfaces(OMobj_id base_in, OMobj_id move_in, OMobj_id xform, Surface& base, Surface& move, Placement& p,
                  Grid& grid, bool& empty) {
    // Stays true until both surfaces are read, so a return of 1 alone does not mean there is data;
    // callers must test both values.
    empty = true;
    int r = base.read(base_in);
    if (r != 1) return r == 0 ? 1 : fail("KZfunc_contour_fitting_getdata");
    r = move.read(move_in);
    if (r != 1) return r == 0 ? 1 : fail("KZfunc_contour_fitting_getdata");
    empty = false;
    // The placement is read first, and a failure there skips the sorting. Both helpers have
    // already reported their error when this gives -1.
    return read_placement(xform, p) && build_grid(base, grid) ? 1 : -1;
}

// Keeps only the component of largest magnitude (x before y before z on a tie).
void largest_only(float* v) {
    // Compares magnitudes but keeps the sign: (-3, 2, 3) becomes (-3, 0, 0), because x wins the
    // tie with z.
    const float a[3] = {std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])};
    const int keep = a[0] >= a[1] && a[0] >= a[2] ? 0 : a[1] >= a[0] && a[1] >= a[2] ? 1 : 2;
    for (int k = 0; k < 3; ++k)
        if (k != keep) v[k] = 0;
}

}  // namespace

bool KZcontour_fitting_measure(int32_t nbase_tri, const float* base_xyz, const int32_t* base_tri, int32_t nmove_tri,
                               const float* move_xyz, const int32_t* move_tri, float maxleng, std::vector<float>& gaps,
                               float* mean) {
    // Works without module objects: the surfaces are taken as already placed, the pivot is the
    // origin and no mask is used.
    KtouchGrid g{};
    // On this exit neither gaps nor mean has been written.
    if (KZcalc_touch_presort(nbase_tri, base_xyz, base_tri, &g) < 0) return false;
    int count = 0;
    float sum = 0, vec[3], ang[3], *out = nullptr;
    const float pivot[3] = {0, 0, 0};
    const int r = KZcalc_touch_length(&g, nmove_tri, move_xyz, move_tri, pivot, nullptr, &maxleng, &count, &sum, vec,
                                      ang, &out);
    // Sized and preset even if the measurement fails, so after this point gaps has one entry per
    // moving triangle.
    gaps.assign(static_cast<size_t>(nmove_tri), maxleng);
    if (out) std::copy(out, out + nmove_tri, gaps.begin());
    Kfree(&out);
    Kfree(&g.tridata);
    Kfree(&g.triradius);
    for (auto& c : g.cell) Kfree(&c);
    *mean = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    return r >= 0;
}

// Gives 1 with both arrays owned by the caller, 0 when the field holds no surface to work on, and
// -1 after a report. The outputs are cleared first and set at the very end, so on the other exits
// the caller has nothing to free.
int KZfunc_contour_fitting_getdata(OMobj_id field, int* nnodes, int* ntri, float** coords, int** conn) {
    *nnodes = *ntri = 0;
    *coords = nullptr;
    *conn = nullptr;
    int nn = 0, nspace = 0, nsets = 0, nc = 0, ndim = 0, npc = 0;
    OMobj_id cs;
    // A field without nodes, not in 3D, or with other than one cell set counts as no input and is
    // passed over silently. A single cell set that is not made of triangles is reported as an
    // error further down.
    if (FLDget_nnodes(field, &nn) != 1 || nn < 1 || FLDget_nspace(field, &nspace) != 1 || nspace != 3 ||
        FLDget_ncell_sets(field, &nsets) != 1 || nsets != 1)
        return 0;
    if (FLDget_cell_set(field, 0, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells(cs, &nc) != 1) return fail("FLDget_ncells");
    if (nc < 1) return 0;
    if (FLDget_cell_ndim(cs, &ndim) != 1) return fail("FLDget_cell_ndim");
    if (FLDget_cell_set_nnodes(cs, &npc) != 1) return fail("FLDget_cell_set_nnodes");
    if (ndim != 2 || npc != 3) return fail("cell is not TRI.");
    float* xyz = nullptr;
    int size = 0;
    // The length is checked too, because later code reads three floats for each of the nn nodes.
    if (FLDget_coord(field, &xyz, &size, OM_GET_ARRAY_RD) != 1 || !xyz || size < 3 * nn) {
        if (xyz) ARRfree(xyz);
        return fail("FLDget_coord");
    }
    int* c = nullptr;
    int csize = 0;
    // Node numbers are checked once here; the measuring and drawing code indexes the coordinates
    // with them without checking again. The order matters, as the scan may run only on an array
    // that exists and is long enough.
    const bool ok = FLDget_node_connect(cs, &c, &csize, OM_GET_ARRAY_RD) == 1 && c && csize >= 3 * nc &&
                    std::all_of(c, c + 3 * nc, [&](int v) { return v >= 0 && v < nn; });
    if (!ok) {
        if (c) ARRfree(c);
        ARRfree(xyz);
        return fail("FLDget_node_connect");
    }
    *nnodes = nn;
    *ntri = nc;
    *coords = xyz;
    *conn = c;
    return 1;
}

int KZfunc_contour_fitting_draw(int nnodes, int ntri, const float* coords, const int* conn, const float* gaps,
                                float maxleng, OMobj_id out) {
    OMobj_id cs;
    // Local writable copies, since the field calls take non-const pointers; the connectivity is
    // also widened to xp_long. They end with this function, which is why the arrays are set with
    // OM_SET_ARRAY_COPY.
    std::vector<float> xyz(coords, coords + 3 * static_cast<size_t>(nnodes));
    std::vector<xp_long> c(conn, conn + 3 * static_cast<size_t>(ntri));
    std::vector<float> g(gaps, gaps + ntri);
    // The data range is fixed at plus and minus maxleng instead of the measured extremes, so
    // contours drawn with the same maxleng share one scale.
    float lo = -maxleng, hi = maxleng;
    if (FLDset_nnodes(out, nnodes) != 1) return fail("FLDset_nnodes");
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_coord(out, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY) != 1) return fail("FLDget_coord");
    // Dropping to zero sets before adding one keeps repeated draws from piling up cell sets, and
    // makes index 0 below the new set.
    if (FLDset_ncell_sets(out, 0) != 1 || FLDadd_cell_set(out, "Tri") != 1) return fail("FLDset_ncell_sets");
    if (FLDget_cell_set(out, 0, &cs) != 1) return fail("FLDset_cell_set");
    if (FLDset_ncells(cs, ntri) != 1) return fail("FLDset_ncells");
    if (FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_node_connect_w");
    if (FLDset_cell_data_ncomp(cs, 1) != 1) return fail("FLDset_cell_data_ncomp");
    if (FLDset_cell_data_comp(cs, 0, 1, "length", "") != 1) return fail("FLDset_cell_data_comp");
    if (FLDset_cell_data_type(cs, 0, DTYPE_FLOAT) != 1) return fail("FLDset_cell_data_type");
    if (FLDset_cell_data(cs, 0, reinterpret_cast<char*>(g.data()), DTYPE_FLOAT, ntri, OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_cell_data");
    if (FLDset_cell_data_minmax(cs, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_FLOAT) != 1)
        return fail("FLDset_cell_data_minmax");
    return 1;
}

int KZfunc_contour_fitting_calccont(OMobj_id base_in, OMobj_id move_in, OMobj_id xform, float maxleng, OMobj_id out,
                                    float* mean) {
    *mean = 0;
    Surface base, move;
    Placement p;
    Grid grid;
    bool empty = true;
    const int r = open_surfaces(base_in, move_in, xform, base, move, p, grid, empty);
    // Empty input ends here with 1, a mean of 0 and the output field left as it was.
    if (r != 1 || empty) return r;
    std::vector<float> xyz;
    float pivot[3];
    place(move, p, xyz, pivot);
    Measure m;
    // No mask: the whole moving surface takes part, unlike in the fit after its first round.
    if (!measure(grid, move, xyz, pivot, nullptr, maxleng, m)) return -1;
    if (KZfunc_contour_fitting_draw(move.nn, move.nt, xyz.data(), move.tri, m.gaps.data(), maxleng, out) != 1)
        return fail("KZfunc_contour_fitting_draw");
    *mean = m.mean();
    return 1;
}

// Steps the placement by the averaged gap and angle vectors until the mean gets worse or the loop
// count is used up. means receives the first and the best mean, loops the number of accepted
// measurements in the loop. The transform is written only after the search has ended without
// failure.
int KZfunc_contour_fitting_calcfit(OMobj_id base_in, OMobj_id move_in, float maxleng, int looptime, const float* factors,
                                   const int* modes, OMobj_id xform, OMobj_id out, float* means, int* loops) {
    means[0] = means[1] = 0;
    *loops = 0;
    Surface base, move;
    Placement p;
    Grid grid;
    bool empty = true;
    const int r = open_surfaces(base_in, move_in, xform, base, move, p, grid, empty);
    if (r != 1 || empty) return r;
    // At least one measurement: the lengths shown always belong to a transform that was measured.
    const int loop_count = std::max(looptime, 1);
    // One flag per moving triangle, all set at first; the first measurement clears those without
    // contact.
    std::vector<unsigned char> mask(static_cast<size_t>(move.nt), 1);
    std::vector<float> xyz, saved_gaps;
    // The last accepted placement, to return to when a step makes the fit worse.
    Placement saved = p;
    float pivot[3];
    bool stepped = false;
    // Declared outside the loop because its final value tells how the loop ended and becomes the
    // loop count.
    int i = 0;
    // Measures the current placement; false when it is worse than the last accepted one (the saved placement is
    // then restored) or on failure (*failed).
    auto measure_and_judge = [&](int iteration, bool* failed) {
        place(move, p, xyz, pivot);
        Measure m;
        *failed = !measure(grid, move, xyz, pivot, mask.data(), maxleng, m);
        if (*failed) return false;
        const float mean = m.mean();
        // The first measurement sets the reference and fixes the mask. Triangles that start
        // without contact stay masked for the rest of the fit, so later means are compared on the
        // same selection.
        if (iteration == 0) {
            means[0] = means[1] = mean;
            for (int t = 0; t < move.nt; ++t)
                if (m.gaps[t] >= maxleng) mask[t] = 0;
        } else if (mean > means[1]) {
            // With means of 2.0, 1.5 and 1.7 the third round ends here: the placement of the
            // second is restored, means is (2.0, 1.5) and loops is 2. An equal mean is still
            // accepted.
            p = saved;
            return false;
        } else {
            means[1] = mean;
        }
        // Gaps and placement are saved together and before the step below changes p, so they
        // always describe the same position.
        saved_gaps = m.gaps;
        saved = p;
        {
            // The step is the average over the triangles in contact; with none in contact it stays
            // zero and the part does not move.
            float u[3] = {0, 0, 0}, w[3] = {0, 0, 0};
            if (m.count > 0)
                for (int k = 0; k < 3; ++k) {
                    u[k] = m.vec[k] / static_cast<float>(m.count);
                    w[k] = m.ang[k] / static_cast<float>(m.count);
                }
            // modes[1] shapes the step: 0 uses all components, 1 just the largest of each vector,
            // and other values cancel it.
            if (modes[1] == 1) {
                largest_only(u);
                largest_only(w);
            } else if (modes[1] != 0) {
                std::fill(u, u + 3, 0.0f);
                std::fill(w, w + 3, 0.0f);
            }
            // modes[0] selects what moves: 0 both, 1 translation alone, 2 rotation alone. Other
            // values leave p unchanged, so no last step needs measuring.
            stepped = modes[0] >= 0 && modes[0] <= 2;
            if (modes[0] == 0 || modes[0] == 1)
                for (int k = 0; k < 3; ++k) p.xlate[k] += u[k] * factors[0];
            if (modes[0] == 0 || modes[0] == 2) {
                // the angle sums are radians; the rotation takes degrees
                const float ax = static_cast<float>(w[0] * factors[1] * 57.29577951),
                            ay = static_cast<float>(w[1] * factors[1] * 57.29577951),
                            az = static_cast<float>(w[2] * factors[1] * 57.29577951);
                KZcalc_mat_xyzrot(&ax, &ay, &az, p.mat);
            }
        }
        return true;
    };
    bool failed = false;
    // Leaves early on a failure or a worse mean; failed tells the two apart.
    for (i = 0; i < loop_count; ++i)
        if (!measure_and_judge(i, &failed)) break;
    if (failed) return -1;
    // If the loop ran to its end, p is already one step beyond the last measured placement. After
    // an early end p has been restored and this is skipped.
    if (i == loop_count && stepped) {
        // The last step was not measured yet: measure it, keeping it only when it is not worse.
        place(move, p, xyz, pivot);
        Measure m;
        if (!measure(grid, move, xyz, pivot, mask.data(), maxleng, m)) return -1;
        if (m.mean() > means[1]) {
            p = saved;
        } else {
            // The accepted last step updates the mean and the gaps but is not added to the loop
            // count.
            means[1] = m.mean();
            saved_gaps = m.gaps;
        }
    }
    *loops = i;
    OMobj_id tg = transform_group(xform);
    // Writes one float array into the transform group, testing for a missing member before
    // copying.
    auto put = [&](const char* name, float* v, int n) {
        OMobj_id a = OMfind_subobj(tg, OMstr_to_name(name), OM_OBJ_RW);
        if (OMis_null_obj(a) || kz::vacs::copy_array(a, OM_TYPE_FLOAT, v, n, true) != 1) {
            KZmodule_error_set(kName, name);
            return false;
        }
        return true;
    };
    if (!put("xlate", p.xlate, 3) || !put("mat", p.mat, 16)) return -1;
    // Placed again because xyz may still hold a rejected step, while the gaps drawn belong to the
    // accepted placement.
    place(move, p, xyz, pivot);
    if (KZfunc_contour_fitting_draw(move.nn, move.nt, xyz.data(), move.tri, saved_gaps.data(), maxleng, out) != 1)
        return fail("KZfunc_contour_fitting_draw");
    return 1;
}

int KZcontour_fitting_update(OMobj_id obj, unsigned, int seq) {
    KZmodule_params p(obj, kName);
    const OMobj_id base = p.sub("base_in"), move = p.sub("trans_in"), xform = p.sub("xform"), out = p.sub("out_fld");
    double maxleng = 0;
    int looptime = 0, mode1 = 0, mode2 = 0, sw = 0, go_contour = 0, go_fitting = 0;
    // The chain stops at the first port that cannot be read, and nothing is calculated then.
    if (!(p.get("maxleng", maxleng) && p.get("looptime", looptime) && p.get("mode1", mode1) && p.get("mode2", mode2) &&
          p.get("sw", sw) && p.get("go_contour", go_contour) && p.get("go_fitting", go_fitting)))
        return 0;
    // Created before the first port write and alive until the return, so it spans the writes of
    // all three branches.
    KZmodule_own_writes quiet(obj);
    // The contour request is looked at first and returns, so when both buttons changed in one call
    // the fit does not run.
    if (go_contour != 0 && p.changed("go_contour", seq)) {
        float mean = 0;
        if (KZfunc_contour_fitting_calccont(base, move, xform, static_cast<float>(maxleng), out, &mean) != 1)
            return p.fail("KZfunc_contour_fitting_calccont");
        // "sw" tells which result is shown, 1 for a contour and 2 for a fit. A contour has a
        // single mean, so "out_edlen" is not written.
        return p.set("sw", 1) && p.set("out_loop", 1) && p.set("out_stlen", double(mean)) ? 1 : 0;
    }
    if (go_fitting != 0 && p.changed("go_fitting", seq)) {
        const float factors[2] = {1.0f, 1.0f};
        const int modes[2] = {mode1, mode2};
        float means[2];
        int loops = 0;
        if (KZfunc_contour_fitting_calcfit(base, move, static_cast<float>(maxleng), looptime, factors, modes, xform, out,
                                           means, &loops) != 1)
            return p.fail("KZfunc_contour_fitting_calcfit");
        return p.set("sw", 2) && p.set("out_loop", loops) && p.set("out_stlen", double(means[0])) &&
                       p.set("out_edlen", double(means[1]))
                   ? 1
                   : 0;
    }
    // Reached when neither request ran: a result mark from before is taken back to 0, and a "sw"
    // that is already 0 is not written again.
    if (sw != 0) return p.set("sw", 0) ? 1 : 0;
    return 1;
}
