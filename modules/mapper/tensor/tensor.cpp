// Module tensor_glyph: the update entry, the solid and shell wrappers and the drawing of the glyphs.
#include "tensor.h"

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_rot.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "tensor_internal.h"

namespace {

// Unit-frame templates, z along the glyph's axis: tension heads at the shaft ends, compression heads pointing
// at the centre; the nine lines are shared.
constexpr float kTension[30] = {0,     0, 0.5f, 0.15f, 0, 0.2f,  0,  0.15f, 0.2f,  -0.15f, 0,  0.2f,  0, -0.15f, 0.2f,
                                0,     0, -0.5f, 0.15f, 0, -0.2f, 0,  0.15f, -0.2f, -0.15f, 0,  -0.2f, 0, -0.15f, -0.2f};
constexpr float kCompression[30] = {0,     0, 0.2f,  0.15f, 0, 0.5f,  0,  0.15f, 0.5f,  -0.15f, 0,  0.5f,  0, -0.15f, 0.5f,
                                    0,     0, -0.2f, 0.15f, 0, -0.5f, 0,  0.15f, -0.5f, -0.15f, 0,  -0.5f, 0, -0.15f, -0.5f};
// Each pair indexes the ten points of one glyph: points 0 and 5 are the head tips, 1-4 and 6-9
// their base corners, and the last pair is the shaft between the tips. Both templates must keep
// this point order.
constexpr int32_t kLines[18] = {0, 1, 0, 2, 0, 3, 0, 4, 5, 6, 5, 7, 5, 8, 5, 9, 0, 5};

}  // namespace

// The glyphs are collected in one builder and handed to out in a single step at the end, so a
// failure part way through the sites leaves out as it was.
int KZfunc_tensor_glyph_create(int count, const float* positions, const float* directions, const float* values,
                               int normalize, const float* scale, const float* range, const float* band, OMobj_id out) {
    KgeomBuilder* b = KZgeom_create(1);
    if (!b) return -1;
    const float centre[3] = {0, 0, 0};
    int result = 1;
    for (int i = 0; i < count && result == 1; ++i) {
        const float v = values[i];
        // The band test is negated so that a NaN value is skipped too, since both comparisons are
        // false for it. With a band of -10 to 10, a value of 10 is skipped and 10.5 is drawn.
        if (!(v < band[0] || v > band[1]) || v == 0) continue;
        float unit[3];
        if (KZcalc_measure_vector_norm(directions + 3 * i, unit) != 1) continue;
        float ax = 0, ay = 0;
        KZcalc_rot_axis2vec_xydeg(unit, &ax, &ay);
        // Each sign is scaled by its own end of the range, and for compression the two minus signs
        // cancel. With scale 2 and range -20 to 50, v = -10 gives 2 * -10 / -20 = 1 and v = 25
        // gives 2 * 25 / 50 = 1. The range must cover the drawn values, which also keeps the
        // divisor away from 0.
        const float L = normalize ? *scale : (v < 0 ? *scale * v / range[0] : *scale * v / range[1]);
        float pts[30], data[10];
        // The template is turned and scaled about the origin, its own middle, and moved to the
        // site only afterwards; the other order would turn and scale the site's position as well.
        KZcalc_rot_xysrot_node(10, v > 0 ? kTension : kCompression, centre, &ax, &ay, &L, pts);
        for (int k = 0; k < 10; ++k) {
            for (int j = 0; j < 3; ++j) pts[3 * k + j] += positions[3 * i + j];
            data[k] = v;
        }
        // The index of this glyph's first point, read before the points are added, because kLines
        // counts from 0 within a glyph. For the second glyph drawn n is 10 and the shaft 0-5
        // becomes 10-15.
        const int32_t n = b->point_count;
        int32_t lines[18];
        for (int k = 0; k < 18; ++k) lines[k] = kLines[k] + n;
        if (KZgeom_add_points(b, pts, data, 10) != 1 || KZgeom_add_linelists(b, lines, 9) != 1) result = -1;
    }
    if (result == 1 && KZgeom_set_output(out, b) != 1) result = -1;
    KZgeom_free(b);
    return result;
}

namespace {

using kz::tensor::fail;

// Draws the sites, then spans the colours of out over the data range.
int draw(const KtensorSites& s, int normalize, float scale, const float* band, OMobj_id out) {
    if (KZfunc_tensor_glyph_create(s.count, s.positions.data(), s.directions.data(), s.values.data(), normalize,
                                   &scale, s.range, band, out) != 1)
        return fail("KZfunc_tensor_glyph_create");
    int nn = 0;
    if (FLDget_nnodes(out, &nn) == 1 && nn >= 1) {
        // The limits are those of the cells scanned, not of the glyphs drawn, so narrowing the
        // band does not shift the colours.
        float lo = s.range[0], hi = s.range[1];
        FLDset_node_data_minmax(out, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_FLOAT);
    }
    return 1;
}

}  // namespace

int KZfunc_tensor_glyph_solid(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, const int* factors,
                              int solid_mode, const float* plane, int normalize, float scale, const float* band,
                              int select_mmx, int unit_pres, OMobj_id out, OMobj_id outline) {
    const int all = factors[1], sel = factors[2];
    // Spreads the choice into one flag per principal component: sel 1 without all gives 0, 1, 0,
    // and any sel other than 0 or 1 means the third.
    const int selection[4] = {factors[0], all || sel == 0, all || sel == 1, all || (sel != 0 && sel != 1)};
    KtensorSites s;
    if (solid_mode == 0) {
        if (KZfunc_tensor_glyph_3dsurf(in, geom_in, set_index, solid_fact, selection, select_mmx, unit_pres, s,
                                       outline) != 1)
            return fail("KZfunc_tensor_glyph_3dsurf");
    } else if (KZfunc_tensor_glyph_3dslice(in, geom_in, set_index, solid_fact, selection, plane, select_mmx,
                                           unit_pres, s, outline) != 1) {
        return fail("KZfunc_tensor_glyph_3dslice");
    }
    return draw(s, normalize, scale, band, out);
}

int KZfunc_tensor_glyph_shell(OMobj_id in, OMobj_id geom_in, int set_index, int shell_fact, const int* factors,
                              int layer, int normalize, float scale, const float* band, int select_mmx,
                              int unit_pres, OMobj_id out, OMobj_id outline) {
    const int all = factors[1], sel = factors[2];
    // Shells have two principal components, so here a sel other than 0 means the second.
    const int selection[3] = {factors[0], all || sel == 0, all || sel != 0};
    KtensorSites s;
    if (KZfunc_tensor_glyph_2d(in, geom_in, set_index, shell_fact, selection, layer, select_mmx, unit_pres, s,
                               outline) != 1)
        return fail("KZfunc_tensor_glyph_2d");
    return draw(s, normalize, scale, band, out);
}

int KZtensor_glyph_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kz::tensor::kModule);
    OMobj_id in = p.sub("in"), geom_in = p.sub("geom_in"), out = p.sub("out"), outline = p.sub("outline");
    int visible = 0, select_fact = 0;
    if (!p.get("visible", visible) || !p.get("select_fact", select_fact)) return 0;
    int kind = -1, set_index = -1;
    const int r = KZfields_check_factor(in, select_fact, &kind, &set_index);
    // A result of 0 resets both outputs and counts as success, while anything other than 0 or 1 is
    // reported with the outputs left as they were.
    if (r == 0) {
        KZgeom_init_output(out);
        KZgeom_init_output(outline);
        return 1;
    }
    if (r != 1) return p.fail_get("in");
    int select_mmx = 0, normalize = 0, unit_pres = 0;
    double scale = 0, min_val = 0, max_val = 0;
    if (!p.get("select_mmx", select_mmx) || !p.get("normalize", normalize) || !p.get("scale", scale) ||
        !p.get("min_val", min_val) || !p.get("max_val", max_val) || !p.get("unit_pres", unit_pres))
        return 0;
    // Reset before the visibility test, so a hidden module shows nothing, and before the remaining
    // parameters are read, so a failure there leaves no glyphs of an earlier update behind.
    KZgeom_init_output(out);
    KZgeom_init_output(outline);
    if (visible == 0) return 1;
    const float band[2] = {static_cast<float>(min_val), static_cast<float>(max_val)};
    int select = 0;
    if (kind == 0) {
        int fact = 0, all = 0, sel = 0, mode = 0;
        double rx = 0, ry = 0, off = 0;
        if (!p.get("solid_fact", fact) || !p.get("select", select) || !p.get("all_factor_so", all) ||
            !p.get("sel_factor_so", sel) || !p.get("solid_mode", mode) || !p.get("rot_x", rx) || !p.get("rot_y", ry) ||
            !p.get("offset", off))
            return 0;
        const int factors[3] = {select, all, sel};
        const float plane[3] = {static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(off)};
        if (KZfunc_tensor_glyph_solid(in, geom_in, set_index, fact, factors, mode, plane, normalize,
                                      static_cast<float>(scale), band, select_mmx, unit_pres, out, outline) != 1)
            return p.fail("KZfunc_tensor_glyph_solid");
    } else {
        int fact = 0, all = 0, sel = 0, layer = 0;
        if (!p.get("shell_fact", fact) || !p.get("select", select) || !p.get("all_factor_sh", all) ||
            !p.get("sel_factor_sh", sel) || !p.get("plane", layer))
            return 0;
        // The layer becomes an index into the six values of a shell, 2 * layer and 2 * layer + 1,
        // so it has to be 0, 1 or 2.
        if (layer < 0 || layer > 2) return p.fail_get("plane");
        const int factors[3] = {select, all, sel};
        if (KZfunc_tensor_glyph_shell(in, geom_in, set_index, fact, factors, layer, normalize,
                                      static_cast<float>(scale), band, select_mmx, unit_pres, out, outline) != 1)
            return p.fail("KZfunc_tensor_glyph_shell");
    }
    return 1;
}
