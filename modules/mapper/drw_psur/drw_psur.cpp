// Module draw_presurf: the surfaces of the multi-surface base previewed as they are stored. The used slots become
// one triangle field with a colour per slot (slots 7 to 9 repeat the colours of 0 to 2), sized by the slots
// actually used; the surface offset's lines, the first picked axis point and one line across the common box of
// the surfaces and a reference field are rebuilt on every event.
#include <algorithm>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/placed_shape.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// Builds four outputs from one set of stored surfaces: the joined triangle field, the offset's
// lines, one axis point and a line across the common box. The copy function first reads the slot
// usage, the stored totals and the reference field's extent, and derives from them one flag that
// says whether there are surfaces to show. The first three outputs depend on that flag, while the
// box line depends on node counts alone. The steps run in a fixed order and the first failure ends
// the run, leaving the later outputs as they were. Each step empties its output before filling it.
int KZfunc_draw_presurf_copy(OMobj_id msurf_in, OMobj_id soff_in, OMobj_id fld_in, OMobj_id out_geom,
                             OMobj_id out_geom2, OMobj_id out_geom3, OMobj_id out_geom4);

namespace {

constexpr const char* kName = "draw_presurf";
constexpr float kSlotColour[10][3] = {{1, 1, 0},       {0, 1, 0},   {0, 1, 1},       {1, 0.5f, 0}, {0.25f, 0.5f, 1},
                                      {1, 0.3f, 1},    {1, 0.2f, 0.2f}, {1, 1, 0},   {0, 1, 0},    {0, 1, 1}};

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// Returning -1 lets a caller report and leave in one statement. A failing step is reported twice,
// first with its own text and then under the step's name by the caller.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// Leaves a field with three-dimensional space but no nodes, cells or node data. cp1 uses it both
// at the start and to undo a half-built field.
void reset_field(OMobj_id out) {
    FLDset_node_data_ncomp(out, 0);
    FLDset_ncell_sets(out, 0);
    FLDset_nnodes(out, 0);
    FLDset_nspace(out, 3);
}

// Releases an array got from the store when its slot goes out of scope, so the early returns in
// cp1 need no cleanup of their own. It holds a bare pointer: a copy would release the same array a
// second time.
template <typename T>
struct Held {
    T* p = nullptr;
    ~Held() { kz::vacs::release(p); }
};

// Slots: the used slots' triangles, nodes coloured by slot. The output is sized by the sums of the used slots'
// own counts, whatever the stored totals say.
int cp1(OMobj_id ms, OMobj_id out, bool flag) {
    // Emptying comes before the flag test, so a run with nothing to show clears the previous
    // picture and still returns 1.
    reset_field(out);
    if (!flag) return 1;
    int used[10] = {}, count = 0;
    if (KZvacs_get_multisurfbase_used(ms, used, &count) != K_SUCCESS) return fail("KZvacs_get_multisurfbase_used");
    struct Slot {
        int k, nnodes, ntri;
        Held<float> coord;
        Held<int> tris;
    };
    // The ten slots are built in place at their final number. Growing the vector later could copy
    // them, and with them the pointers that Held releases.
    std::vector<Slot> slots(10);
    int64_t nn = 0, nt = 0;
    for (int k = 0; k < 10; ++k) {
        Slot& s = slots[k];
        s.k = k;
        s.nnodes = s.ntri = 0;
        if (!used[k]) continue;
        if (KZvacs_get_multisurfbase_size(ms, k, &s.nnodes, &s.ntri) != K_SUCCESS)
            return fail("KZvacs_get_multisurfbase_size");
        // A negative count in either place makes the whole slot count as empty, which keeps the
        // sums and the copy loops below from going backwards.
        if (s.nnodes < 0 || s.ntri < 0) s.nnodes = s.ntri = 0;
        const OMobj_id slot = kz::vacs::element(ms, "surfbase", k, false);
        // The stored length is compared with the count because the copy further down trusts the
        // count: 4 nodes need at least 12 floats. The triangle list is held to the same rule, with
        // three indexes per triangle.
        if (s.nnodes > 0 && (KZvacs_getp_multisurfbase_coord(ms, k, &s.coord.p) != K_SUCCESS ||
                             kz::vacs::item_size(slot, "coord") < int64_t{s.nnodes} * 3))
            return fail("KZvacs_getp_multisurfbase_coord");
        if (s.ntri > 0 && (KZvacs_getp_multisurfbase_trilist(ms, k, &s.tris.p) != K_SUCCESS ||
                           kz::vacs::item_size(slot, "tri_list") < int64_t{s.ntri} * 3))
            return fail("KZvacs_getp_multisurfbase_trilist");
        nn += s.nnodes;
        nt += s.ntri;
    }
    // Nodes without triangles, or the reverse, give an empty output and success, not an error.
    if (nn < 1 || nt < 1) return 1;
    // The set-up calls all run and their failures are added up; one test afterwards then clears
    // the partly built field.
    int failed = 0;
    OMobj_id cs = OMnull_obj;
    failed += !ok(FLDset_nnodes(out, nn));
    failed += !ok(FLDset_nspace(out, 3));
    failed += !ok(FLDset_coord_units(out, ""));
    failed += !ok(FLDset_node_data_ncomp(out, 1));
    failed += !ok(FLDset_node_data_comp(out, 0, 3, "", ""));
    failed += !ok(FLDset_node_data_type(out, 0, DTYPE_FLOAT));
    failed += !ok(FLDset_node_data_id(out, 0, 667));
    // Existing cell sets are dropped first, so the one added next has index 0, which is the index
    // fetched after it.
    failed += !ok(FLDset_ncell_sets(out, 0));
    failed += !ok(FLDadd_cell_set(out, "Tri"));
    failed += !ok(FLDget_cell_set(out, 0, &cs));
    failed += !ok(FLDset_ncells(cs, nt));
    failed += !ok(FLDset_poly_flag(cs, 0));
    if (failed) {
        reset_field(out);
        return fail("create Object");
    }
    float* xyz = nullptr;
    char* rgb = nullptr;
    xp_long* conn = nullptr;
    xp_long n1 = 0, n2 = 0, n3 = 0;
    int type = DTYPE_FLOAT;
    // Each array is requested only if the one before it was obtained and is long enough. The later
    // pointers then stay null, and the release at the end skips them.
    const bool got = ok(FLDget_coord_n(out, &xyz, &n1, OM_GET_ARRAY_WR)) && xyz && n1 >= nn * 3;
    const bool got2 = got && ok(FLDget_node_data_n(out, 0, &type, &rgb, &n2, OM_GET_ARRAY_WR)) && rgb && n2 >= nn * 3;
    const bool got3 = got2 && ok(FLDget_node_connect_w(cs, &conn, &n3, OM_GET_ARRAY_WR)) && conn && n3 >= nt * 3;
    int r = 1;
    if (!got) r = fail("FLDget_coord");
    else if (!got2) r = fail("FLDget_node_data");
    else if (!got3) r = fail("FLDget_node_connect_w");
    if (r == 1) {
        int64_t base = 0, q = 0;
        // The node data comes back as char* whatever its type; the cast relies on component 0
        // having been set to DTYPE_FLOAT above.
        float* colour = reinterpret_cast<float*>(rgb);
        for (const Slot& s : slots) {
            if (s.nnodes > 0) std::copy(s.coord.p, s.coord.p + int64_t{s.nnodes} * 3, xyz + 3 * base);
            for (int64_t i = 0; i < int64_t{s.nnodes}; ++i) std::copy(kSlotColour[s.k], kSlotColour[s.k] + 3, colour + 3 * (base + i));
            for (int64_t i = 0; i < int64_t{s.ntri} * 3; ++i) {
                // a triangle naming a node outside its slot is pointed at the slot's first node
                const int v = s.tris.p[i];
                // Stored indexes count from 0 within a slot, so the nodes of the earlier slots are
                // added. With 4 nodes and 2 triangles in slot 0, index 2 of slot 1 becomes node 6
                // and is written from conn[6] on; an index outside slot 1 becomes node 4.
                conn[3 * q + i] = base + (v >= 0 && v < s.nnodes ? v : 0);
            }
            base += s.nnodes;
            q += s.ntri;
        }
    }
    // Reached on success and on failure alike, so an array obtained before a later request failed
    // is given back too.
    if (xyz) ARRfree(xyz);
    if (rgb) ARRfree(rgb);
    if (conn) ARRfree(conn);
    return r;
}

// Draws a single point with the stored radius ps, and only when on is 0 and exactly one point is
// picked. Other combinations leave the output empty and return 1.
int cp3(OMobj_id soff, OMobj_id out, bool flag) {
    KZgeom_init_output(out);
    if (!flag) return 1;
    float bs = 0, ps = 0, x[3], y[3], z[3], p[6];
    int on = 0, num = 0;
    if (KZvacs_get_surfoff_localvec(soff, &bs, &ps, x, y, z) != K_SUCCESS) return fail("KZvacs_get_surfoff_localvec");
    if (KZvacs_get_surfoff_axis(soff, &on, &num, p) != K_SUCCESS) return fail("KZvacs_get_surfoff_axis");
    if (on != 0 || num != 1) return 1;
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return fail("memory allocation failure!");
    const int r = KZgeom_add_cell(b, p, nullptr, 1, 0) == 1 ? KZgeom_set_output_radius(out, b, ps) : -1;
    KZgeom_free(b);
    return r == 1 ? 1 : fail("KZgeom_set_output_radius");
}

// Joins two boxes stored in different layouts: all_extents holds minimum and maximum in pairs per
// axis, while lo and hi are separate triples. The line runs from the common minimum corner to the
// common maximum corner. With surface x from 0 to 10 and field x from -2 to 8, it goes from -2 to
// 10.
int cp4(OMobj_id out, int all_nnodes, int fld_nnodes, const float* all_extents, const float* lo, const float* hi) {
    KZgeom_init_output(out);
    if (all_nnodes + fld_nnodes < 1) return 1;
    float line[6];
    for (int c = 0; c < 3; ++c) {
        // A side without nodes must not take part: its extents may still be the zeros set by the
        // caller and would pull the box to the origin.
        if (all_nnodes > 0) {
            line[c] = all_extents[2 * c];
            line[3 + c] = all_extents[2 * c + 1];
            if (fld_nnodes > 0) {
                line[c] = std::min(line[c], lo[c]);
                line[3 + c] = std::max(line[3 + c], hi[c]);
            }
        } else {
            line[c] = lo[c];
            line[3 + c] = hi[c];
        }
    }
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return fail("memory allocation failure!");
    const int r = KZgeom_add_cell(b, line, nullptr, 2, 0) == 1 ? KZgeom_set_output(out, b) : -1;
    KZgeom_free(b);
    return r == 1 ? 1 : fail("KZgeom_set_output");
}

}  // namespace

int KZfunc_draw_presurf_copy(OMobj_id msurf_in, OMobj_id soff_in, OMobj_id fld_in, OMobj_id out_geom,
                             OMobj_id out_geom2, OMobj_id out_geom3, OMobj_id out_geom4) {
    int used[10] = {}, count = 0, all_nn = 0, all_nt = 0;
    float ext[6] = {}, lo[3] = {}, hi[3] = {};
    if (KZvacs_get_multisurfbase_used(msurf_in, used, &count) != K_SUCCESS) return fail("KZvacs_get_multisurfbase_used");
    if (KZvacs_get_multisurfbase_allsize(msurf_in, &all_nn, &all_nt, ext) != K_SUCCESS)
        return fail("KZvacs_get_multisurfbase_allsize");
    xp_long fn = 0;
    int nspace = 0;
    // A reference field that cannot be queried counts as absent, so the surfaces are still shown.
    if (!ok(FLDget_nnodes_n(fld_in, &fn)) || !ok(FLDget_nspace(fld_in, &nspace))) fn = 0, nspace = 0;
    const bool field = fn > 0 && nspace == 3;
    if (field && !ok(FLDget_coord_extent(fld_in, lo, hi))) return fail("FLDget_coord_extent");
    // The flag uses the stored totals, whereas cp1 sums the slots again and may still end with an
    // empty field when the flag is true.
    const bool flag = count > 0 && all_nn >= 1 && all_nt >= 1;
    if (cp1(msurf_in, out_geom, flag) != 1) return fail("KZfunc_draw_presurf_cp1");
    // Cleared here because the call that fills this output is skipped when the flag is false.
    KZgeom_init_output(out_geom2);
    // Only the offset group and the second output slot are filled; the null handles stand for the
    // shape, transform, display and other outputs that this preview does not pass.
    const kz::placed::Inputs lines{kz::placed::Kind::Surf, kName, OMnull_obj, soff_in, OMnull_obj, OMnull_obj,
                                   OMnull_obj, out_geom2, OMnull_obj};
    if (flag && kz::placed::stored_lines(lines) != 1) return fail("KZfunc_draw_presurf_cp2");
    if (cp3(soff_in, out_geom3, flag) != 1) return fail("KZfunc_draw_presurf_cp3");
    // Not tied to the flag: with no surface nodes but a usable field, the line spans the field's
    // box alone.
    if (cp4(out_geom4, all_nn, field ? static_cast<int>(fn) : 0, ext, lo, hi) != 1)
        return fail("KZfunc_draw_presurf_cp4");
    return 1;
}

int KZdraw_presurf_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName);
    if (KZfunc_draw_presurf_copy(p.sub("msurf_in"), p.sub("soff_in"), p.sub("fld_in"), p.sub("out_geom"),
                                 p.sub("out_geom2"), p.sub("out_geom3"), p.sub("out_geom4")) != 1)
        return p.fail("KZfunc_draw_presurf_copy");
    return 1;
}
