// The node points and velocity arrows shared by the velocity displays.
#include "veloc_glyph.h"

#include <cmath>

#include "load_glyph.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace kz::velocglyph {

// The reads form one else-if chain, so the first call that fails stops the rest and is the one
// reported. Fields filled by earlier calls keep their new values, so after -1 the case may be only
// partly read.
int read_case(const char* module, OMobj_id veloc, int i, VelocCase& c) {
    const char* failed = nullptr;
    if (KZvacs_get_veloc_inform(veloc, i, &c.inf_id, &c.accept, &c.sequence) != 1)
        failed = "KZvacs_get_veloc_inform";
    else if (KZvacs_get_veloc_item(veloc, i, &c.nsolid, &c.nshell, c.units, c.matrix, &c.magvalue) != 1)
        failed = "KZvacs_get_veloc_item";
    else if (KZvacs_get_veloc_dtype(veloc, i, &c.display_type) != 1)
        failed = "KZvacs_get_veloc_dtype";
    else if (KZvacs_get_veloc_visible(veloc, i, &c.visible) != 1)
        failed = "KZvacs_get_veloc_visible";
    if (!failed) return 1;
    KZmodule_error(module, failed);
    return -1;
}

int sphere(int n, const float* pts, const float* rgb, KgeomBuilder* b) {
    for (int k = 0; k < n; ++k) KZgeom_add_cell_uniform(b, &pts[k * 3], rgb, 1, 0);
    return 1;
}

int glyph(int n, const float* pts, const float* rgb, const VelocCase& c, double scale, KgeomBuilder* points,
          KgeomBuilder* arrows, int* anchor) {
    *anchor = -1;
    if (n <= 0) return 1;
    // Elements 8 to 10 are the third row of a 4 x 4 matrix stored row by row.
    const double* axis = &c.matrix[8];
    double best = 0;
    for (int k = 0; k < n; ++k) {
        const double v = pts[k * 3] * axis[0] + pts[k * 3 + 1] * axis[1] + pts[k * 3 + 2] * axis[2];
        // The first point is taken unconditionally, so the starting 0 in best never competes.
        // Strict comparisons keep the earliest of equals: positions 2, 5, 5 give anchor 1 for
        // display_type 1 and anchor 0 for display_type 0.
        if (*anchor < 0 || (c.display_type ? v > best : v < best)) {
            best = v;
            *anchor = k;
        }
    }
    sphere(n, pts, rgb, points);
    if (std::fabs(c.magvalue) < 1e-10) return 1;
    kz::loadglyph::add(arrows, &pts[*anchor * 3], c.units, 1, c.display_type, static_cast<float>(scale), rgb);
    return 1;
}

}  // namespace kz::velocglyph
