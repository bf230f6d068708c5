// Module draw_baxis: the up to five bone-axis parts drawn as eight-sided rods along their segments (segment 0, or
// segments 0-2 and a diamond on the start of segment 3 for the three-segment kind), the selected part red and the
// others white, with the selected part's kind and first direction told in out_info.
#include <algorithm>

#include "calc/KZcalc_glyph.h"
#include "geom/KZgeom.h"
#include "mapper/common/load_glyph.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

const char kName[] = "draw_baxis";
constexpr int kParts = 5;

struct Params {
    int active = 1, all = 1, grp_no = 0;
    double scale = 1, scale2 = 2;
};

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The ends of segment s lie at point[6 * s], start xyz before end xyz, so the 30 values have room
// for five segments. vector holds xyz triples, and the first of them is the direction that goes to
// out_info.
struct Part {
    int axistype = 0;
    double point[30] = {}, vector[15] = {}, alpha[5] = {}, beta[5] = {};
};

}  // namespace

int KZfunc_draw_baxis(OMobj_id in, const Params& p, OMobj_id out, OMobj_id out_info) {
    KZgeom_init_output(out);
    // Either case ends with an initialised, empty output and leaves out_info as it was. A negative
    // grp_no passes this test but matches no part: nothing is red and accept stays 0.
    if (p.active == 0 || p.grp_no > 4) return 1;
    int calc[kParts] = {};
    if (KZvacs_get_baxis_calc(in, calc) != 1) return fail("KZvacs_get_baxis_calc");
    Part parts[kParts];
    int all_setting = 0;
    // This loop ignores the all flag, so all_setting counts the set parts even when just the
    // selected one is drawn.
    for (int k = 0; k < kParts; ++k) {
        if (!calc[k]) continue;
        ++all_setting;
        Part& t = parts[k];
        if (KZvacs_get_baxis_parts(in, k, &t.axistype, t.point, t.vector, t.alpha, t.beta) != 1)
            return fail("KZvacs_get_baxis_parts");
    }
    kz::loadglyph::Builder g(3);
    if (!g.b) return fail("KZgeom_create");
    int accept = 0, axistype = 0;
    double vec[3] = {0, 0, 0};
    const float radius = static_cast<float>(p.scale), size = static_cast<float>(p.scale2);
    for (int k = 0; k < kParts; ++k) {
        if ((p.all == 0 && k != p.grp_no) || !calc[k]) continue;
        const Part& t = parts[k];
        const float rgb[3] = {1, k == p.grp_no ? 0.0f : 1.0f, k == p.grp_no ? 0.0f : 1.0f};
        // This test stands before the selection is recorded, so a selected part with a kind
        // outside -1 to 3 leaves accept and the direction at 0.
        if (t.axistype < -1 || t.axistype > 3) continue;
        if (k == p.grp_no) {
            accept = 1;
            axistype = t.axistype;
            std::copy_n(t.vector, 3, vec);
        }
        const int rods = t.axistype == 3 ? 3 : 1;
        for (int s = 0; s < rods; ++s) {
            float ends[6];
            for (int d = 0; d < 6; ++d) ends[d] = static_cast<float>(t.point[s * 6 + d]);
            KZgeom_add_cylinder(g.b, ends, rgb, radius);
        }
        if (t.axistype == 3) {
            const float centre[3] = {static_cast<float>(t.point[18]), static_cast<float>(t.point[19]),
                                     static_cast<float>(t.point[20])};
            float pts[6 * 3];
            int32_t tris[8 * 3];
            KZcalc_geocrt_wd_diamond(centre, &size, pts, tris);
            // The diamond's indexes run from 0 to 5, so they are shifted by the number of points
            // already in the builder. The count must be taken before the six points go in: with 40
            // points present, index 5 becomes 45.
            const int32_t base = g.b->point_count;
            KZgeom_add_points_uniform(g.b, pts, rgb, 6);
            for (int32_t& v : tris) v += base;
            KZgeom_add_trilists(g.b, tris, 8);
        }
    }
    if (KZgeom_set_output(out, g.b) != 1) return fail("KZgeom_set_output");
    KZmodule_params o(out_info, kName);
    if (!o.set("all_setting", all_setting) || !o.set("accept", accept) || !o.set("axistype", axistype) ||
        !o.set("vx_val", vec[0]) || !o.set("vy_val", vec[1]) || !o.set("vz_val", vec[2]))
        return -1;
    return 1;
}

int KZdraw_baxis_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    KZmodule_params m(obj, kName);
    Params p;
    // A parameter that can't be read ends the update with 0 before the output is touched.
    if (!m.get("active", p.active) || !m.get("all", p.all) || !m.get("grp_no", p.grp_no) ||
        !m.get("scale", p.scale) || !m.get("scale2", p.scale2))
        return 0;
    if (KZfunc_draw_baxis(m.sub("in"), p, m.sub("out"), m.sub("out_info")) != 1) return m.fail("KZfunc_draw_baxis");
    return 1;
}
