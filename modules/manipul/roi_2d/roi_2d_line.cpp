// Drawn-line editing: a line of points drawn on the plane with a thickness is added to the group (optionally with
// the areas it closes) or cut from it. The stroke is sampled at unit steps along each segment; around every
// sample a disc fill marks the pixels within the radius that are reachable from the sample's neighbours through
// unmarked pixels within the radius.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "imgs/KZimgs.h"
#include "fld.h"
#include "roi_2d.h"
#include "roi_2d_plane.h"

using namespace kz::roi2d;

namespace {

// Callers pass lo 0 and hi n - 1, so the result is a valid index only when n is at least 1. With
// hi = -1 a positive v would come back as -1.
inline int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// x + 0.5 truncated toward zero, kept within one plane size around the plane (and 0 for a value that is not a
// number), so that a far-away point can neither overflow nor make a segment of endless samples.
int rounded(float x, int n) {
    // For n = 512 the limit is 1026, so x = 1e9 gives 1026, x = 2.5 gives 3 and x = -0.7 gives 0.
    // The bound is applied while the value is still a double, because casting an out-of-range
    // double to int is undefined.
    const double t = std::trunc(static_cast<double>(x) + 0.5);
    // Only a NaN differs from itself. It would pass both limit comparisons below and reach the
    // cast.
    if (!(t == t)) return 0;
    const double lim = 2.0 * n + 2.0;
    return static_cast<int>(t < -lim ? -lim : t > lim ? lim : t);
}

}  // namespace

// Flood fill from (x, y) around the centre (cx, cy), with marked pixels acting as walls. Four
// pushes follow each newly marked pixel, so the stack stays bounded and the loop ends. Needs nx
// and ny of at least 1.
void KZfunc_roi_2d_control_discfill(int cx, int cy, int x, int y, unsigned char* canvas, KimgDims d,
                                    unsigned char marker, float r) {
    // explicit stack: a large radius must not exhaust the call stack
    thread_local std::vector<std::pair<int, int>> stack;
    // The vector outlives the call and keeps its capacity, so the many calls of one stroke rarely
    // allocate.
    stack.clear();
    stack.emplace_back(x, y);
    while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        // A neighbour off the plane folds back onto the edge pixel it was pushed from, which is
        // the centre or already marked, so it is dropped below.
        px = clampi(px, 0, d.nx - 1);
        py = clampi(py, 0, d.ny - 1);
        // The centre is skipped, not marked: the thick line marks it before calling.
        if (px == cx && py == cy) continue;
        const int64_t dx = px - cx, dy = py - cy;
        const float dist = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        if (dist > r) continue;
        unsigned char& c = canvas[static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(d.nx)];
        if (c == marker) continue;
        c = marker;
        stack.emplace_back(px - 1, py);
        stack.emplace_back(px + 1, py);
        stack.emplace_back(px, py - 1);
        stack.emplace_back(px, py + 1);
    }
}

// Walks from a to b and marks the pixel under each sample, then starts one fill from each of its
// four neighbours. Equal end points give length 0 and a single sample, so a single point still
// leaves a dot.
void KZfunc_roi_2d_control_thickline(float ax, float ay, float bx, float by, unsigned char* canvas, KimgDims d,
                                     unsigned char marker, float r) {
    float len = 0, dx = 0, dy = 0;
    if (ax != bx || ay != by) {
        len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        dx = (bx - ax) / len;
        dy = (by - ay) / len;
    }
    float t = 0;
    while (t <= len) {
        // Positions are truncated, not rounded. From (0,0) to (3,4) the direction is (0.6, 0.8),
        // so t = 2 lands on (1.2, 1.6), pixel (1,1), and t = 4 on (2.4, 3.2), pixel (2,3).
        const int px = clampi(static_cast<int>(ax + t * dx), 0, d.nx - 1);
        const int py = clampi(static_cast<int>(ay + t * dy), 0, d.ny - 1);
        canvas[static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(d.nx)] = marker;
        if (r > 0) {
            KZfunc_roi_2d_control_discfill(px, py, px - 1, py, canvas, d, marker, r);
            KZfunc_roi_2d_control_discfill(px, py, px + 1, py, canvas, d, marker, r);
            KZfunc_roi_2d_control_discfill(px, py, px, py - 1, canvas, d, marker, r);
            KZfunc_roi_2d_control_discfill(px, py, px, py + 1, canvas, d, marker, r);
        }
        // The last step is shortened to land on the end point: a length of 2.5 is sampled at 0, 1,
        // 2 and 2.5. At t == len the full step is taken, which ends the loop.
        t = (t < len && len < t + 1) ? len : t + 1;
    }
}

// Returns 1 after the edit, and also when the CT or the points give nothing to work on; 0 for a
// group, slice or axis that cannot be edited; -1 after a failure. The ROI bytes are opened only
// once the whole plane result is ready, so a failure before that leaves them unedited by this
// function.
int KZfunc_roi_2d_control_add_del3(OMobj_id ct, OMobj_id pic, int grp, int axis, int slice, int slab, OMobj_id stk,
                                   OMobj_id roi, int thickness, int roipaint, int erase) {
    xp_long ct_nodes = 0;
    Vol vol;
    int r = read_ct3(ct, &ct_nodes, &vol);
    if (r != 1) return r == 0 ? 1 : -1;
    float x0 = 0, y0 = 0, *values = nullptr;
    xp_long nvalues = 0;
    r = read_points(pic, &x0, &y0, &values, &nvalues);
    if (r != 1) return r == 0 ? 1 : -1;
    std::unique_ptr<float, decltype(&std::free)> own_values(values, &std::free);
    if (out_of_reach(vol, grp, axis, slice)) return 0;
    const unsigned char m = group_mask(grp);
    xp_long w = 0, h = 0;
    r = begin_plane_edit(vol, ct_nodes, axis, slice, slab, stk, roi, &w, &h);
    if (r != 1) return r;
    const size_t np = static_cast<size_t>(w * h);
    std::unique_ptr<unsigned char[]> group(new (std::nothrow) unsigned char[np]());
    std::unique_ptr<unsigned char[]> canvas(new (std::nothrow) unsigned char[np]());
    if (!group || !canvas) return report("memory allocation error."), -1;
    // Adding starts from the pixels the group already has, so that the paint step can close areas
    // between the stroke and the existing group. Erasing needs the stroke alone, so its plane
    // stays zero.
    if (!erase) {
        if (read_plane(roi, vol, axis, slice, group.get()) != 1) return report("FLDget_sub_node_data"), -1;
        for (size_t p = 0; p < np; ++p) group[p] &= m;
    }

    const KimgDims d{static_cast<int32_t>(w), static_cast<int32_t>(h), 1};
    // The largest group mask is 64 (group 7), so 128 cannot be confused with a group pixel when
    // both stand in the same plane below.
    const unsigned char mark = 128;
    // The half pixel rounds the disc out: thickness 0 gives 0.5 and marks the sample alone,
    // thickness 1 gives 1.5 and takes in the diagonals at 1.41, a 3 by 3 block.
    const float radius = static_cast<float>(static_cast<double>(thickness) + 0.5);
    float px = static_cast<float>(rounded(x0, d.nx)), py = static_cast<float>(rounded(y0, d.ny));
    // The values start with the first point again, so the first segment of a line that begins
    // inside the plane has length 0 and just marks that point.
    for (xp_long k = 0; k + 1 < nvalues; k += 2) {
        const float qx = static_cast<float>(clampi(rounded(values[k], d.nx), 0, d.nx - 1));
        const float qy = static_cast<float>(clampi(rounded(values[k + 1], d.ny), 0, d.ny - 1));
        KZfunc_roi_2d_control_thickline(px, py, qx, qy, canvas.get(), d, mark, radius);
        px = qx;
        py = qy;
    }

    for (size_t p = 0; p < np; ++p)
        if (canvas[p] == mark) group[p] = m;
    if (!erase && roipaint == 1) {
        if (KZimgs_paint_image_all(d, &m, group.get()) != 1) return report("KZimgs_paint_image_all"), -1;
        for (int32_t v = 0; v < d.ny; ++v)
            for (int32_t u = 0; u < d.nx; ++u)
                if (canvas[static_cast<size_t>(u) + static_cast<size_t>(v) * static_cast<size_t>(d.nx)] == mark)
                    KZimgs_paint_image_pick(d, u, v, &mark, group.get());
        // Only pixels left at the stroke's value are kept, as the group's mask. The others become
        // 0, which the OR below leaves unchanged in the volume, so group parts elsewhere in the
        // slice survive.
        for (size_t p = 0; p < np; ++p) group[p] = group[p] == mark ? m : 0;
    }
    canvas.reset();

    unsigned char* bytes = nullptr;
    xp_long count = 0;
    if (open_bytes(roi, &bytes, &count) != 1) return report("FLDget_node_data"), -1;
    // Takes ownership before the count check, so that both exits release the array.
    KitArray hold(bytes);
    if (count != vol.voxels()) return report("un'match nnodes."), -1;
    if (erase) {
        // Clears the group's bit alone: for group 3 the mask is 4, and a voxel of 5 becomes 1,
        // keeping group 1.
        walk_plane(bytes, vol, axis, slice, group.get(),
                   [](unsigned char& b, unsigned char p) { b = static_cast<unsigned char>(b & ~p); });
    } else {
        walk_plane(bytes, vol, axis, slice, group.get(), [](unsigned char& b, unsigned char p) { b |= p; });
    }
    return 1;
}
