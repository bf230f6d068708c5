// Principal stress and strain glyphs: the sites of shells, solid surfaces and solid slices, their drawing as
// tension and compression arrows, and the module entry with its two wrappers.
#pragma once

#include <vector>

#include "om.h"

// Glyph sites: a point, a direction (any length) and a value (display unit) per site, and the smallest and
// largest value found over the cells scanned (min first).
struct KtensorSites {
    int count = 0;
    std::vector<float> positions;   // 3 per site
    std::vector<float> directions;  // 3 per site
    std::vector<float> values;
    float range[2] = {0, 0};
    void resize(int n) {
        count = n;
        positions.assign(3 * static_cast<size_t>(n), 0.0f);
        directions.assign(3 * static_cast<size_t>(n), 0.0f);
        values.assign(static_cast<size_t>(n), 0.0f);
    }
};

int KZtensor_glyph_update(OMobj_id obj, unsigned event_mask, int seq_num);

// Ten points and nine lines per drawn site into out; a value inside the band (limits included) or 0, or a
// direction shorter than 1e-10, draws nothing. 1, or -1 when the builder fails.
int KZfunc_tensor_glyph_create(int count, const float* positions, const float* directions, const float* values,
                               int normalize, const float* scale, const float* range, const float* band, OMobj_id out);

// Shell sites of layer 0-2 (principal selection {select, first, second}); 1 or -1 after a report.
int KZfunc_tensor_glyph_2d(OMobj_id in, OMobj_id geom_in, int set_index, int shell_fact, const int* selection,
                           int layer, int select_mmx, int unit_pres, KtensorSites& sites, OMobj_id outline);

// The solids of a result: 1 read, 0 no nodes (nothing read), -1 after a report. The arrays are kit arrays
// the caller releases with ARRfree.
int KZfunc_tensor_glyph_get_solid(OMobj_id in, int set_index, const int* selection, int* nnodes, int* ncells,
                                  float** coords, int** conn, float** values, float** directions);
// Solid sites (principal selection {select, first, second, third}) on the surface of the chosen solids, or
// on the plane {rot_x, rot_y, offset} through them. 1 (also without sites) or -1 after a report.
int KZfunc_tensor_glyph_3dsurf(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, const int* selection,
                               int select_mmx, int unit_pres, KtensorSites& sites, OMobj_id outline);
int KZfunc_tensor_glyph_3dslice(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, const int* selection,
                                const float* plane, int select_mmx, int unit_pres, KtensorSites& sites,
                                OMobj_id outline);

// The wrappers: sites, drawing, colour range of out. 1 or -1 after a report.
int KZfunc_tensor_glyph_solid(OMobj_id in, OMobj_id geom_in, int set_index, int solid_fact, const int* factors,
                              int solid_mode, const float* plane, int normalize, float scale, const float* band,
                              int select_mmx, int unit_pres, OMobj_id out, OMobj_id outline);
int KZfunc_tensor_glyph_shell(OMobj_id in, OMobj_id geom_in, int set_index, int shell_fact, const int* factors,
                              int layer, int normalize, float scale, const float* band, int select_mmx,
                              int unit_pres, OMobj_id out, OMobj_id outline);
