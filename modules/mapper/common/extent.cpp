/*
 * Computes axis-aligned regions from coordinate data and turns a region into a wire box.
 * field_extent reads one field and mblock_extent merges the used blocks of a group, both returning
 * 1, 0 or -1 and naming the failed step through failure. lo and hi may be used after a 1 alone.
 * box_corner fixes the corner numbering on which the edge table of add_box depends, so the two
 * must change together.
 */
#include "extent.h"

#include <algorithm>

#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::mapper {

int field_extent(OMobj_id field, float* lo, float* hi, const char** failure) {
    int nn = 0, nspace = 0;
    // Nothing is written to lo, hi or failure here, so the caller has to test for 0 first.
    if (FLDget_nnodes(field, &nn) != 1 || nn < 1 || FLDget_nspace(field, &nspace) != 1) return 0;
    if (nspace != 3) {
        *failure = "nspace is not 3.";
        return -1;
    }
    if (FLDget_coord_extent(field, lo, hi) != 1) {
        *failure = "FLDget_coord_extent";
        return -1;
    }
    return 1;
}

int mblock_extent(OMobj_id group, float* lo, float* hi, const char** failure) {
    int roi[7], imp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(group, roi, imp, mstype, capa_org, capa_cal) != 1) {
        *failure = "KZvacs_get_mblock_group";
        return -1;
    }
    bool any = false;
    for (int slot = 0; slot < 14; ++slot) {
        // Slots 0 to 6 are the ROI blocks and 7 to 13 the imported ones, so slot 9 is governed by
        // imp[2].
        if ((slot < 7 ? roi[slot] : imp[slot - 7]) == 0) continue;
        OMobj_id f = OMnull_obj;
        if (KZvacs_get_mblock_field(group, slot, &f) != 1) {
            *failure = "KZvacs_get_mblock_field";
            return -1;
        }
        int nn = 0;
        // A used block without nodes is passed over, so it can't spoil the union.
        if (FLDget_nnodes(f, &nn) != 1 || nn < 1) continue;
        float a[3], b[3];
        if (FLDget_coord_extent(f, a, b) != 1) {
            *failure = "FLDget_coord_extent";
            return -1;
        }
        for (int j = 0; j < 3; ++j) {
            // The first block found sets the region and later ones widen it. lo and hi need no
            // starting value.
            lo[j] = any ? std::min(lo[j], a[j]) : a[j];
            hi[j] = any ? std::max(hi[j], b[j]) : b[j];
        }
        any = true;
    }
    return any ? 1 : 0;
}

void box_corner(const float* lo, const float* hi, int k, float* p) {
    // k % 4 walks round the rectangle, so neighbouring numbers share an edge. Corner 6 gives 2,
    // hence high x and high y, and being at least 4 also high z.
    const bool x1 = k % 4 == 1 || k % 4 == 2, y1 = k % 4 >= 2;
    p[0] = x1 ? hi[0] : lo[0];
    p[1] = y1 ? hi[1] : lo[1];
    p[2] = k >= 4 ? hi[2] : lo[2];
}

int add_box(KgeomBuilder* b, const float* lo, const float* hi) {
    float pts[24];
    for (int k = 0; k < 8; ++k) box_corner(lo, hi, k, pts + 3 * k);
    // Must be read before the points are added, since the builder may already hold some. With 10
    // points present, the edge 0-4 becomes 10-14.
    const int32_t base = b->point_count;
    int32_t edges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 5, 6, 6, 7, 7, 4};
    for (int32_t& e : edges) e += base;
    return KZgeom_add_points(b, pts, nullptr, 8) == 1 && KZgeom_add_linelists(b, edges, 12) == 1 ? 1 : -1;
}

}  // namespace kz::mapper
