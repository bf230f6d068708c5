/*
 * Draws a base shape, primitive or surface, into three outputs: cells in out1, marker lines in
 * out2, picked points in out3. The cells keep their stored coordinates and are moved by the
 * field's xform, so a view change need only rewrite that transform, while marker points are placed
 * here one by one. copy rebuilds all the visible parts, changed reuses cells already in out1, and
 * update chooses between them. A failure is reported where it happens and passed up as -1, with
 * callers adding the name of their step.
 */
#include "mapper/common/placed_shape.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::placed {

namespace {

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// The step name of the module: "KZfunc_draw_prim_" + step.
std::string step_name(const Inputs& in, const char* step) {
    return std::string("KZfunc_") + in.module + "_" + step;
}

int fail(const Inputs& in, const std::string& text) {
    KZmodule_error(in.module, text.c_str());
    return -1;
}

// A store array handed out read-only, released on destruction.
template <typename T>
struct Held {
    T* p = nullptr;
    ~Held() { kz::vacs::release(p); }
};

// The visible flags switch the shape, the marker lines and the picks, in that order. type chooses
// how offset markers are placed. The matrix starts as all zeros, so a View not filled by read_view
// needs KZcalc_mat_init before use.
struct View {
    int visible[3] = {};
    int type = 0, npick = 0;
    float picks[6] = {}, radii = 0;
    float trans[3] = {};
    KmatF matrix = {};
    float scale = 1;
};

int read_view(const Inputs& in, View& v) {
    const bool prim = in.kind == Kind::Prim;
    // The two calls take the same arguments, so the condition picks the function and one argument
    // list serves both.
    if ((prim ? KZvacs_get_primdraw_param : KZvacs_get_surfdraw_param)(in.pick, v.visible, &v.type, &v.npick, v.picks,
                                                                         &v.radii) != K_SUCCESS)
        return fail(in, prim ? "KZvacs_get_primdraw_param" : "KZvacs_get_surfdraw_param");
    if (KZvacs_get_matrix_value(in.mat, v.trans, v.matrix, &v.scale) != K_SUCCESS)
        return fail(in, "KZvacs_get_matrix_value");
    return 1;
}

void set_identity(OMobj_id out) {
    const float unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
    KZvacs_set_default_xform_detail(kz::vacs::child(out, "xform", true), unit, zero, zero, zero, zero);
}

// The transform is reset too, or an emptied output would keep the placement of an earlier chg1.
// Zero nodes is also what shape tests for, so after a reset the next visible update copies the
// cells again.
void reset_shape(OMobj_id out) {
    FLDset_ncell_sets(out, 0);
    FLDset_nnodes(out, 0);
    FLDset_nspace(out, 3);
    set_identity(out);
}

void reset_geom(OMobj_id out) {
    KZgeom_init_output(out);
    set_identity(out);
}

// The centre set's size record (its base is the centre of the placement).
int centre_size(const Inputs& in, int* n, int* lines, float* base) {
    // Only the surface call has this extra value; it is read to fill the argument and then
    // dropped.
    float point = 0;
    const bool prim = in.kind == Kind::Prim;
    const int r = prim ? KZvacs_get_primbase_cent_size(in.offset, n, lines, base)
                       : KZvacs_get_surfoff_cent_size(in.offset, n, lines, &point, base);
    return r == K_SUCCESS ? 1 : fail(in, prim ? "KZvacs_get_primbase_cent_size" : "KZvacs_get_surfoff_cent_size");
}

// Shape copy: the base group's nodes and cells into out_geom.
int cp1(const Inputs& in) {
    // per is the number of nodes in one cell, so a list must hold count * per entries: 10 prisms
    // need 60.
    struct Set {
        const char* name;
        int per;
        int count;
        Held<int> list;
    };
    const bool prim = in.kind == Kind::Prim;
    // The surface call fills only counts[0]. The other two stay 0, which keeps the prism and
    // hexahedron calls below from running on a surface base.
    int nnodes = 0, counts[3] = {};
    if ((prim ? KZvacs_get_primbase_size(in.base, &nnodes, &counts[0], &counts[1], &counts[2])
              : KZvacs_get_surfbase_size(in.base, &nnodes, &counts[0])) != K_SUCCESS)
        return fail(in, prim ? "KZvacs_get_primbase_size" : "KZvacs_get_surfbase_size");
    // An empty base is a success and out1 is not touched; copy has already emptied it by then.
    if (nnodes <= 0 || counts[0] + counts[1] + counts[2] <= 0) return 1;
    Held<float> coord;
    if ((prim ? KZvacs_getp_primbase_coord(in.base, &coord.p) : KZvacs_getp_surfbase_coord(in.base, &coord.p)) !=
            K_SUCCESS ||
        kz::vacs::item_size(in.base, "coord") < int64_t{nnodes} * 3)
        return fail(in, prim ? "KZvacs_getp_primbase_coord" : "KZvacs_getp_surfbase_coord");
    Set sets[3] = {{prim ? "Tetra" : "Tri", prim ? 4 : 3, counts[0], {}}, {"Prism", 6, counts[1], {}},
                   {"Hex", 8, counts[2], {}}};
    const char* items[3] = {prim ? "tetra_list" : "tri_list", "prism_list", "hexa_list"};
    const char* texts[3] = {prim ? "KZvacs_getp_primbase_tetralist" : "KZvacs_getp_surfbase_trilist",
                            "KZvacs_getp_primbase_prismlist", "KZvacs_getp_primbase_hexalist"};
    for (int k = 0; k < 3; ++k) {
        if (sets[k].count <= 0) continue;
        const int r = k == 0 ? (prim ? KZvacs_getp_primbase_tetralist(in.base, &sets[k].list.p)
                                     : KZvacs_getp_surfbase_trilist(in.base, &sets[k].list.p))
                    : k == 1 ? KZvacs_getp_primbase_prismlist(in.base, &sets[k].list.p)
                             : KZvacs_getp_primbase_hexalist(in.base, &sets[k].list.p);
        if (r != K_SUCCESS || kz::vacs::item_size(in.base, items[k]) < int64_t{sets[k].count} * sets[k].per)
            return fail(in, texts[k]);
    }
    // every failed write counts; a node index outside the nodes counts as one too
    int failed = 0;
    failed += !ok(FLDset_nnodes(in.out1, nnodes));
    failed += !ok(FLDset_nspace(in.out1, 3));
    failed += !ok(FLDset_coord_units(in.out1, ""));
    failed += !ok(FLDset_coord(in.out1, coord.p, int64_t{nnodes} * 3, OM_SET_ARRAY_COPY));
    failed += !ok(FLDset_ncell_sets(in.out1, 0));
    // Counts the sets actually added, not the position in sets. With tetrahedra and hexahedra but
    // no prisms, the hexahedra are cell set 1.
    int index = 0;
    // Taken by reference because a copied Set would release its list a second time.
    for (Set& s : sets) {
        if (s.count <= 0) continue;
        // Widened to xp_long for the wide connectivity call. The copy mode there lets this vector
        // go at the end of the pass.
        std::vector<xp_long> conn(s.list.p, s.list.p + int64_t{s.count} * s.per);
        for (xp_long v : conn) failed += v < 0 || v >= nnodes;
        OMobj_id cs = OMnull_obj;
        failed += !ok(FLDadd_cell_set(in.out1, s.name));
        failed += !ok(FLDget_cell_set(in.out1, index++, &cs));
        failed += !ok(FLDset_ncells(cs, s.count));
        failed += !ok(FLDset_poly_flag(cs, 0));
        failed += !ok(FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY));
    }
    // A partly written field is emptied again, so nothing half built is displayed and the next
    // changed call starts over with cp1.
    if (failed > 0) {
        reset_shape(in.out1);
        return fail(in, "create Object");
    }
    return 1;
}

// Shape placement: out_geom's "xform" from the transform about the centre base.
int chg1(const Inputs& in, const View& v) {
    int n = 0, lines = 0;
    float base[3] = {};
    // Only base is wanted here; the two counts are by-products of the size record.
    if (centre_size(in, &n, &lines, base) != 1) return -1;
    KmatF s, mat;
    KZcalc_mat_init(s);
    // Entries 0, 5 and 10 are the diagonal of the 3 x 3 part. The scale is folded into the matrix
    // because the transform call below is given no separate scale.
    s[0] = s[5] = s[10] = v.scale;
    KZcalc_mat_mul(v.matrix, s, mat);
    if (KZvacs_set_default_xform_detail(kz::vacs::child(in.out1, "xform", true), mat, v.trans, base, base, base) !=
        K_SUCCESS)
        return fail(in, "KZvacs_set_default_xform_detail");
    return 1;
}

// One marker set: its points placed, colours and lines. Lines naming points outside the set are left out.
struct Marker {
    // Line indices count from 0 within this set; cp2 shifts them when two sets share a builder. A
    // set with nothing to draw leaves all three vectors empty, and cp2 then skips it.
    std::vector<float> pts, colour;
    std::vector<int32_t> lines;
};

int read_marker(const Inputs& in, bool centre, const View& v, const float* origin, Marker& m) {
    const bool prim = in.kind == Kind::Prim;
    int n = 0, nl = 0;
    float base[3] = {}, point = 0;
    const int r = centre ? (prim ? KZvacs_get_primbase_cent_size(in.offset, &n, &nl, base)
                                 : KZvacs_get_surfoff_cent_size(in.offset, &n, &nl, &point, base))
                         : (prim ? KZvacs_get_primbase_disp_size(in.offset, &n, &nl, base)
                                 : KZvacs_get_surfoff_disp_size(in.offset, &n, &nl, &point, base));
    if (r != K_SUCCESS)
        return fail(in, std::string(prim ? "KZvacs_get_primbase_" : "KZvacs_get_surfoff_") +
                            (centre ? "cent_size" : "disp_size"));
    if (n <= 0 || nl <= 0) return 1;
    if (!centre && v.type != 0 && v.type != 1) return 1;  // type 2 and others: no offset lines
    Held<float> coord, colour;
    Held<int> lists;
    const std::string which = centre ? "cent" : "disp";
    const int g = centre ? (prim ? KZvacs_getp_primbase_cent_array(in.offset, &coord.p, &colour.p, &lists.p)
                                 : KZvacs_getp_surfoff_cent_array(in.offset, &coord.p, &colour.p, &lists.p))
                         : (prim ? KZvacs_getp_primbase_disp_array(in.offset, &coord.p, &colour.p, &lists.p)
                                 : KZvacs_getp_surfoff_disp_array(in.offset, &coord.p, &colour.p, &lists.p));
    // The item names are built from which, such as cent_coord, cent_color and cent_lists. Lengths
    // are checked against the counts of the size record before any element is read.
    if (g != K_SUCCESS || kz::vacs::item_size(in.offset, (which + "_coord").c_str()) < int64_t{n} * 3 ||
        kz::vacs::item_size(in.offset, (which + "_color").c_str()) < int64_t{n} * 3 ||
        kz::vacs::item_size(in.offset, (which + "_lists").c_str()) < int64_t{nl} * 2)
        return fail(in, std::string(prim ? "KZvacs_getp_primbase_" : "KZvacs_getp_surfoff_") + which + "_array");
    try {
        m.pts.resize(static_cast<size_t>(n) * 3);
        m.colour.assign(colour.p, colour.p + int64_t{n} * 3);
    } catch (const std::bad_alloc&) {
        return fail(in, "memory allocation failure!");
    }
    // Stored points are relative to base, so base is added first and the sum is placed as a whole:
    // base (1, 0, 0) and point (2, 0, 0) give (3, 0, 0) before placement. Rotation and scale
    // therefore act on the offsets too.
    if (centre || v.type == 0) {
        std::vector<float> local(static_cast<size_t>(n) * 3);
        for (size_t k = 0; k < local.size(); ++k) local[k] = base[k % 3] + coord.p[k];
        KZcalc_rot_rotranscale_node(n, local.data(), v.matrix, v.trans, &v.scale, origin, m.pts.data());
    } else {
        // For type 1 only the base point is placed, and the offsets are added around it without
        // the view's rotation. A primitive's offsets still take the scale: placed base (5, 0, 0),
        // scale 2 and offset (1, 0, 0) give (7, 0, 0).
        float b[3];
        KZcalc_rot_rotranscale_node(1, base, v.matrix, v.trans, &v.scale, origin, b);
        KmatF l;
        KZcalc_mat_init(l);
        if (!prim) {
            // the offsets turned into the surface's local axes, not scaled
            float bs = 0, ps = 0, x[3], y[3], z[3], ax = 0, ay = 0, az = 0, xr[3];
            if (KZvacs_get_surfoff_localvec(in.offset, &bs, &ps, x, y, z) != K_SUCCESS)
                return fail(in, "KZvacs_get_surfoff_localvec");
            KmatD r1d, r2d;
            KmatF r1, r2;
            // The local frame is built in two turns. The angles from z give r1; the x axis is
            // carried through r1 before the remaining angle about z is taken from it, since that
            // angle depends on where the first turn leaves x. l combines both.
            KZcalc_rot_vec2zaxis_yxdeg(z, &ax, &ay);
            KZcalc_rot_yxrot_matrix(&ax, &ay, r1d);
            for (int k = 0; k < 16; ++k) r1[k] = static_cast<float>(r1d[k]);
            // Row-vector product: component c sums entries c, 4 + c and 8 + c. The offsets below
            // are multiplied by l in the same way, so both must change together.
            for (int c = 0; c < 3; ++c) xr[c] = x[0] * r1[c] + x[1] * r1[4 + c] + x[2] * r1[8 + c];
            KZcalc_rot_vec2xaxis_zdeg(xr, &az);
            KZcalc_rot_zrot_matrixfd(&az, r2d);
            for (int k = 0; k < 16; ++k) r2[k] = static_cast<float>(r2d[k]);
            KZcalc_mat_mul(r1, r2, l);
        }
        for (int i = 0; i < n; ++i) {
            const float* d = coord.p + 3 * i;
            for (int c = 0; c < 3; ++c) {
                const float moved = prim ? v.scale * d[c] : d[0] * l[c] + d[1] * l[4 + c] + d[2] * l[8 + c];
                m.pts[3 * static_cast<size_t>(i) + c] = b[c] + moved;
            }
        }
    }
    for (int k = 0; k < nl; ++k) {
        const int a = lists.p[2 * k], e = lists.p[2 * k + 1];
        // Tested while indices are still local to the set; once cp2 has shifted them, a bad one
        // could name a point of the other set.
        if (a >= 0 && a < n && e >= 0 && e < n) m.lines.insert(m.lines.end(), {a, e});
    }
    return 1;
}

// Lines: the placed centre and offset markers (and the surface's axis) into out_geom2.
int cp2(const Inputs& in, const View& v) {
    // Emptied first, so every early return below leaves no lines from a previous view.
    reset_geom(in.out2);
    float ends[6] = {};
    if (in.kind == Kind::Surf) {
        int on = 0, num = 0;
        float p[6] = {};
        if (KZvacs_get_surfoff_axis(in.offset, &on, &num, p) != K_SUCCESS) return fail(in, "KZvacs_get_surfoff_axis");
        // With the axis off, a surface gets no lines at all, centre and offset markers included,
        // and this counts as success.
        if (on == 0) return 1;
        for (int c = 0; c < 3; ++c) {
            const float d = p[3 + c] - p[c];
            // Half the length is added at each end, doubling the axis: from 0 to 2 it becomes -1
            // to 3.
            ends[c] = p[c] - 0.5f * d;
            ends[3 + c] = p[3 + c] + 0.5f * d;
        }
    }
    int n = 0, nl = 0;
    float origin[3] = {};
    // This centre is the origin for both marker sets and the axis, and chg1 uses the same one for
    // the shape, which keeps lines and cells together.
    if (centre_size(in, &n, &nl, origin) != 1) return -1;
    Marker centre, offset;
    if (read_marker(in, true, v, origin, centre) != 1 || read_marker(in, false, v, origin, offset) != 1) return -1;
    KgeomBuilder* b = KZgeom_create(3);
    if (!b) return fail(in, "memory allocation failure!");
    const int nc = static_cast<int>(centre.pts.size() / 3);
    // From here to KZgeom_free the status travels in r instead of returning early, because the
    // builder must be freed on every path.
    int r = 1;
    if (nc > 0) {
        r = KZgeom_add_points(b, centre.pts.data(), centre.colour.data(), nc);
        if (r == 1) r = KZgeom_add_linelists(b, centre.lines.data(), static_cast<int>(centre.lines.size() / 2));
    }
    if (r == 1 && !offset.pts.empty()) {
        // Offset points follow the centre points in the builder, so with 4 centre points the line
        // (0, 1) becomes (4, 5).
        for (int32_t& i : offset.lines) i += nc;
        r = KZgeom_add_points(b, offset.pts.data(), offset.colour.data(), static_cast<int>(offset.pts.size() / 3));
        if (r == 1) r = KZgeom_add_linelists(b, offset.lines.data(), static_cast<int>(offset.lines.size() / 2));
    }
    if (r == 1 && in.kind == Kind::Surf) {
        float placed[6];
        const float cyan[6] = {0, 1, 1, 0, 1, 1};
        KZcalc_rot_rotranscale_node(2, ends, v.matrix, v.trans, &v.scale, origin, placed);
        // Read before the two axis points are added, so the indices name exactly those points.
        const int32_t line[2] = {b->point_count, b->point_count + 1};
        r = KZgeom_add_points(b, placed, cyan, 2);
        if (r == 1) r = KZgeom_add_linelist(b, line);
    }
    // Only a builder whose additions all succeeded is written; otherwise out2 stays empty from the
    // reset.
    if (r == 1) r = KZgeom_set_output(in.out2, b);
    KZgeom_free(b);
    return r == 1 ? 1 : fail(in, "KZgeom_set_output");
}

// Picks: up to two picked points (a point or a line) with their radius, not placed.
void picks(const Inputs& in, const View& v) {
    reset_geom(in.out3);
    if (v.npick <= 0) return;
    const int n = v.npick > 2 ? 2 : v.npick;  // the group holds two picks
    KgeomBuilder* b = KZgeom_create(0);
    // Picks report no error: without a builder out3 simply stays empty.
    if (!b) return;
    if (KZgeom_add_cell(b, v.picks, nullptr, n, 1) == 1) KZgeom_set_output_radius(in.out3, b, v.radii);
    KZgeom_free(b);
}

int shape(const Inputs& in, const View& v, bool copy_always) {
    xp_long nn = 0;
    // Copies when told to, or when out1 has no readable nodes. A changed base is not noticed here,
    // which is why update sends that case to copy.
    if (copy_always || !ok(FLDget_nnodes_n(in.out1, &nn)) || nn < 1)
        if (cp1(in) != 1) return fail(in, step_name(in, "cp1"));
    if (chg1(in, v) != 1) return fail(in, step_name(in, "chg1"));
    return 1;
}

}  // namespace

int copy(const Inputs& in) {
    // All outputs are emptied before the view is read, so a hidden part or a failed read leaves
    // nothing from the old base.
    reset_shape(in.out1);
    reset_geom(in.out2);
    reset_geom(in.out3);
    View v;
    if (read_view(in, v) != 1) return -1;
    if (v.visible[0] && shape(in, v, true) != 1) return -1;
    if (v.visible[1] && cp2(in, v) != 1) return fail(in, step_name(in, "cp2"));
    if (v.visible[2]) picks(in, v);
    return 1;
}

int changed(const Inputs& in) {
    View v;
    // Unlike copy, nothing is cleared beforehand, so a failed read keeps the current display.
    if (read_view(in, v) != 1) return -1;
    if (v.visible[0]) {
        if (shape(in, v, false) != 1) return -1;
    } else {
        // Hiding the shape discards its cells, and showing it again costs a new cp1.
        reset_shape(in.out1);
    }
    if (v.visible[1]) {
        if (cp2(in, v) != 1) return fail(in, step_name(in, "cp2"));
    } else {
        reset_geom(in.out2);
    }
    if (v.visible[2])
        picks(in, v);
    else
        reset_geom(in.out3);
    return 1;
}

int step(const Inputs& in, Step which) {
    // Copying needs no view, so it runs before the read. The single steps ignore the visible
    // flags.
    if (which == Step::Cp1) return cp1(in);
    View v;
    if (read_view(in, v) != 1) return -1;
    if (which == Step::Chg1) return chg1(in, v);
    if (which == Step::Cp2) return cp2(in, v);
    picks(in, v);
    return 1;
}

int stored_lines(const Inputs& in) {
    View v;
    // With an identity matrix, scale 1, no translation and type 0, cp2 draws the markers at their
    // stored position, and neither the pick nor the matrix group is read.
    KZcalc_mat_init(v.matrix);
    v.scale = 1;
    return cp2(in, v);
}

int update(const Inputs& in, bool base_changed, bool view_changed) {
    // The base is tested first because copy also renews the placement. The comma drops the -1 of
    // fail, so callers of update see 0 for failure.
    if (base_changed) return copy(in) == 1 ? 1 : (fail(in, step_name(in, "copy")), 0);
    if (view_changed) return changed(in) == 1 ? 1 : (fail(in, step_name(in, "changed")), 0);
    return 1;
}

}  // namespace kz::placed
