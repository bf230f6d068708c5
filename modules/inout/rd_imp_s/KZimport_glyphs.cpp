// What the import modules share: surface files read into arrays, and the placement glyphs of an imported
// surface (the centre diamond and the direction arrows) written into the surface-offset group and turned
// into the surface's local axes.
#include <cstdlib>
#include <cstring>

#include "calc/KZcalc_glyph.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "KZread_import_simple.h"
#include "arr.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

using Shape = void (*)(const float*, float*, float*, int32_t*);
using SetSize = int (*)(OMobj_id, int, int, const float*, const float*);
using SetArrays = int (*)(OMobj_id, float**, float**, int**);

// One row describes a glyph completely, so put_glyph runs the same steps for the diamond and the
// arrows. nnodes sizes the coordinate array in the group and is also the number of points turned,
// so it has to match what shape writes.
struct Glyph {
    int nnodes, nlines;
    Shape shape;
    SetSize set_size;
    const char* set_size_name;
    SetArrays set_arrays;
    const char* set_arrays_name;
};

const Glyph kCentre = {6,  14, KZcalc_geocrt_diamond_line, KZvacs_set_surfoff_cent_size, "KZvacs_set_surfoff_cent_size",
                       KZvacs_setp_surfoff_cent_array, "KZvacs_setp_surfoff_cent_array"};
const Glyph kDisplay = {78, 72, KZcalc_geocrt_rgbarrows_line, KZvacs_set_surfoff_disp_size, "KZvacs_set_surfoff_disp_size",
                        KZvacs_setp_surfoff_disp_array, "KZvacs_setp_surfoff_disp_array"};

// Sets the counts, fetches the group's arrays for them, lets the shape function fill these, and
// then turns the coordinates in place. Colours and line lists do not depend on the axes and stay
// as generated.
int put_glyph(const char* module, OMobj_id offset, const Glyph& g, const float* axes, float point, const float* base,
              float size) {
    if (g.set_size(offset, g.nnodes, g.nlines, &point, base) != 1) {
        KZmodule_error(module, g.set_size_name);
        return -1;
    }
    float *coord = nullptr, *color = nullptr;
    int* lists = nullptr;
    if (g.set_arrays(offset, &coord, &color, &lists) != 1) {
        KZmodule_error(module, g.set_arrays_name);
        return -1;
    }
    g.shape(&size, coord, color, lists);
    // Null axes keep the shape as generated, which is how write_placement calls this for surfaces
    // in the global axes.
    if (axes) {
        KmatF m;
        KZcalc_mat_init(m);
        // The 3×3 rows go into the upper left of the 4×4 matrix: the first component of the Y row,
        // axes[3], lands in m[4]. The remaining elements keep what KZcalc_mat_init put there.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[4 * r + c] = axes[3 * r + c];
        const float origin[3] = {0, 0, 0};
        KZcalc_rot_rotchangef(m, origin, g.nnodes, coord);
    }
    ARRfree(coord);
    ARRfree(color);
    ARRfree(lists);
    return 1;
}

}  // namespace

// The arrays come from the reader and belong to this object alone, which is why copying is
// deleted. Freeing null is harmless, so an object that was never filled can be destroyed too.
KimportFile::~KimportFile() {
    std::free(coord);
    std::free(tris);
}

// Fills only the counts, coordinates and triangles. The placement members have no initial value,
// so they must not be used after this call.
int KimportFile::read_stl(const char* module, const char* path) {
    if (KZixport_read_stls_param(path, &nnodes, &ntri, &coord, &tris) == 1) return 1;
    KZmodule_error(module, "KZixport_read_stls_param");
    return -1;
}

int KimportFile::read_imp(const char* module, const char* path) {
    if (KZixport_read_imp_param(path, &nnodes, &ntri, &coord, &tris, axis, &cent_point, cent_base, &disp_point,
                                disp_base, &basesize, axes, cent_org, axes_org) == 1)
        return 1;
    KZmodule_error(module, "KZixport_read_imp_param");
    return -1;
}

int KZfunc_import_glyphs(const char* module, OMobj_id offset, const float* axes, float cent_point,
                         const float* cent_base, float disp_point, const float* disp_base, float base, float scale) {
    // With base 200 and scale 0.5 the arrows get length 100 and the diamond size 50.
    const float length = base * scale;
    const float diamond = static_cast<float>(length * 0.5);
    if (put_glyph(module, offset, kCentre, axes, cent_point, cent_base, diamond) != 1) return -1;
    return put_glyph(module, offset, kDisplay, axes, disp_point, disp_base, length);
}

int KZfunc_import_glyphs_resize(const char* module, OMobj_id offset, float base, float scale) {
    float basesize = 0, pointsize = 0, axes[9];
    // The three vectors are read into consecutive rows of one array, the layout that put_glyph
    // expects for its axes.
    if (KZvacs_get_surfoff_localvec(offset, &basesize, &pointsize, axes, axes + 3, axes + 6) != 1) {
        KZmodule_error(module, "KZvacs_get_surfoff_localvec");
        return -1;
    }
    // The stored counts are read only because the getters return them; put_glyph takes the counts
    // from its glyph table.
    int n = 0, l = 0;
    float cent_point = 0, cent_base[3], disp_point = 0, disp_base[3];
    if (KZvacs_get_surfoff_cent_size(offset, &n, &l, &cent_point, cent_base) != 1) {
        KZmodule_error(module, "KZvacs_get_surfoff_cent_size");
        return -1;
    }
    if (KZvacs_get_surfoff_disp_size(offset, &n, &l, &disp_point, disp_base) != 1) {
        KZmodule_error(module, "KZvacs_get_surfoff_disp_size");
        return -1;
    }
    // A negative base selects the stored size, while 0 is taken literally and gives glyphs of size
    // 0.
    return KZfunc_import_glyphs(module, offset, axes, cent_point, cent_base, disp_point, disp_base,
                                base < 0.0f ? basesize : base, scale);
}

int KZfunc_import_offset_from_file(const char* module, OMobj_id offset, const float* axis, float cent_point,
                                   const float* cent_base, float disp_point, const float* disp_base, float basesize,
                                   const float* axes, float scale) {
    const float point = static_cast<float>(basesize / 50.0);
    // Stored before the glyphs are made, because KZfunc_import_glyphs_resize later reads base size
    // and axes back from here. A base size of 250 gives a point size of 5.
    if (KZvacs_set_surfoff_localvec(offset, &basesize, &point, axes, axes + 3, axes + 6) != 1) {
        KZmodule_error(module, "KZvacs_set_surfoff_localvec");
        return -1;
    }
    if (KZvacs_set_surfoff_axis(offset, 1, 0, axis) != 1) {
        KZmodule_error(module, "KZvacs_set_surfoff_axis");
        return -1;
    }
    return KZfunc_import_glyphs(module, offset, axes, cent_point, cent_base, disp_point, disp_base, basesize, scale);
}

// A box from (0, 0, 0) to (40, 25, 60) gives 60; a box around a single point gives 0.
float KZfunc_import_largest_side(const float* e) {
    const float dx = e[3] - e[0], dy = e[4] - e[1], dz = e[5] - e[2];
    const float dxy = dx > dy ? dx : dy;
    return dxy > dz ? dxy : dz;
}

void KZfunc_import_extents(int n, const float* coord, float* e) {
    // Starting from the first point avoids artificial limits and lets the loop begin at 1. Without
    // points all six values become 0.
    for (int a = 0; a < 3; ++a) e[a] = e[3 + a] = n > 0 ? coord[a] : 0.0f;
    for (int i = 1; i < n; ++i)
        for (int a = 0; a < 3; ++a) {
            const float v = coord[3 * i + a];
            if (v < e[a]) e[a] = v;
            if (v > e[3 + a]) e[3 + a] = v;
        }
}
