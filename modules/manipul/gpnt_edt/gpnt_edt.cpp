// The module "gpoints_edit": a group of up to 300 reference points placed with a cursor (a three-axis glyph whose
// position is the translation of its own view transform), reordered, deleted, and read from and written to
// point-list files.
#include <algorithm>
#include <string>
#include <vector>

#include "calc/KZcalc_glyph.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "fld.h"
#include "futil/KZfutil.h"
#include "geom/KZgeom.h"
#include "ixforms/KZixforms_gpoint.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// Runs a small editor whose state lives entirely in two objects: the point list in stock and the
// cursor in xform. KZgpoints_edit_update reads its parameters, carries out at most one step for
// what changed, writes the new cursor position back when the step produced one, and redraws both
// outputs. The steps fetch what they need from stock and xform on each call and keep nothing
// between calls, so they can run in whatever order the user triggers them. A step returns 1 both
// when it did its work and when there was nothing to do, and -1 once an error has been reported.
int KZgpoints_edit_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_gpoints_edit_init(OMobj_id in, OMobj_id xform, OMobj_id stock, OMobj_id out1, OMobj_id out2, float* pos);
int KZfunc_gpoints_edit_read(const char* path, OMobj_id stock);
int KZfunc_gpoints_edit_write(const char* path, OMobj_id stock);
int KZfunc_gpoints_edit_add(OMobj_id xform, OMobj_id stock);
int KZfunc_gpoints_edit_udown(int sele, int down, OMobj_id stock);
int KZfunc_gpoints_edit_del(int sele, OMobj_id stock);
int KZfunc_gpoints_edit_local_trans(const float* step, OMobj_id xform, float* pos);
int KZfunc_gpoints_edit_world_trans(const float* step, OMobj_id xform, float* pos);
int KZfunc_gpoints_edit_picked_trans(const float* pick, OMobj_id xform, float* pos);
int KZfunc_gpoints_edit_absolute_trans(const float* pos, OMobj_id xform);
int KZfunc_gpoints_edit_draw(int visible, int sele, int disp, int mode, float radii, float size, OMobj_id xform,
                             OMobj_id stock, OMobj_id out1, OMobj_id out2);

namespace {

constexpr const char* kName = "gpoints_edit";

// Returning -1 lets a step report an error and leave with its failure code in a single return
// statement.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The three arrays are read and written as one unit, so a step that only moves the cursor still
// has to fetch all of them first and hand the rotation and centre back unchanged.
struct Cursor {
    float mat[16], xlate[3], center[3];
};
bool get_cursor(OMobj_id xform, Cursor& c) {
    if (KZvacs_get_default_xform(xform, c.mat, c.xlate, c.center) == 1) return true;
    fail("KZvacs_get_default_xform");
    return false;
}
bool set_cursor(OMobj_id xform, const Cursor& c) {
    if (KZvacs_set_default_xform(xform, c.mat, c.xlate, c.center) == 1) return true;
    fail("KZvacs_set_default_xform");
    return false;
}

// The count comes back as stored, without clamping; callers deal with zero or negative values
// themselves.
bool get_count(OMobj_id stock, int& n) { return KZmodule_get_int(kName, stock, "ncoord", n); }
bool set_count(OMobj_id stock, int n) { return KZmodule_set_int(kName, stock, "ncoord", n); }

// Rows of "coords", as far as the object manager holds them: a short array is reported, never overrun.
bool get_rows(OMobj_id stock, int n, std::vector<float>& rows) {
    // Three floats per point, zero-filled, so n = 4 gives 12 values. A count below 1 gives an
    // empty vector and still succeeds, which lets add start from an empty list.
    rows.assign(3 * static_cast<size_t>(std::max(n, 0)), 0.0f);
    if (n < 1) return true;
    OMobj_id c = OMfind_subobj(stock, OMstr_to_name("coords"), OM_OBJ_RD);
    if (!OMis_null_obj(c) && kz::vacs::copy_array(c, OM_TYPE_FLOAT, rows.data(), 3 * int64_t{n}, false) == 1) return true;
    KZmodule_error_get(kName, "coords");
    return false;
}
bool set_rows(OMobj_id stock, const std::vector<float>& rows) {
    // With no rows the array is left alone. The count alone then says that the list is empty, as
    // after deleting the last point.
    if (rows.empty()) return true;
    OMobj_id c = OMfind_subobj(stock, OMstr_to_name("coords"), OM_OBJ_RW);
    // The const_cast is needed because copy_array takes one non-const buffer for both directions;
    // the final true selects writing to the object, where get_rows passes false.
    if (!OMis_null_obj(c) &&
        kz::vacs::copy_array(c, OM_TYPE_FLOAT, const_cast<float*>(rows.data()), static_cast<int64_t>(rows.size()), true) == 1)
        return true;
    KZmodule_error_set(kName, "coords");
    return false;
}

}  // namespace

// Resets the editor for a new input: identity rotation, cursor at the origin, empty list, cleared
// outputs. If the input has nodes, the cursor then moves to the middle of their bounding box, and
// pos reports where it ended up.
int KZfunc_gpoints_edit_init(OMobj_id in, OMobj_id xform, OMobj_id stock, OMobj_id out1, OMobj_id out2, float* pos) {
    Cursor c{};
    KZcalc_mat_init(c.mat);
    pos[0] = pos[1] = pos[2] = 0;
    // This first write makes the reset hold even when the input has no nodes or one of the later
    // checks fails.
    if (!set_cursor(xform, c) || !set_count(stock, 0)) return -1;
    KZgeom_init_output(out1);
    KZgeom_init_output(out2);
    int nn = 0, nspace = 0;
    // An input without nodes is not an error; the cursor simply stays at the origin.
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("nspace isn't 3.");
    float lo[3], hi[3];
    if (FLDget_coord_extent(in, lo, hi) != 1) return fail("FLDget_coord_extent");
    // Midpoint per axis: an extent from -10 to 30 puts the cursor at 10.
    for (int k = 0; k < 3; ++k) c.xlate[k] = pos[k] = (lo[k] + hi[k]) / 2;
    return set_cursor(xform, c) ? 1 : -1;
}

// Replaces the whole list with the points of the file; nothing is merged with the previous points.
int KZfunc_gpoints_edit_read(const char* path, OMobj_id stock) {
    int32_t n = 0;
    float* pts = nullptr;
    if (KZixforms_read_gpoint(path, &n, &pts) != 1) {
        Kfree(&pts);
        return fail("KZixforms_read_gpoint");
    }
    // Points beyond KZ_GPOINT_MAX are dropped and a negative count becomes 0, so the range copied
    // on the next line has a valid length.
    n = std::clamp<int32_t>(n, 0, KZ_GPOINT_MAX);
    std::vector<float> rows(pts, pts + 3 * static_cast<size_t>(n));
    // The reader's buffer is released as soon as the rows are copied, and also on the failure path
    // above, so it doesn't outlive this function.
    Kfree(&pts);
    return set_count(stock, n) && set_rows(stock, rows) ? 1 : -1;
}

int KZfunc_gpoints_edit_write(const char* path, OMobj_id stock) {
    int n = 0;
    if (!get_count(stock, n)) return -1;
    // An empty list counts as success, but the writer isn't called.
    if (n < 1) return 1;
    std::vector<float> rows;
    if (!get_rows(stock, n, rows)) return -1;
    if (KZixforms_write_gpoint(path, n, rows.data()) != 1) return fail("KZixforms_write_gpoint");
    return 1;
}

// Appends the cursor's translation as the last point; the cursor itself doesn't move.
int KZfunc_gpoints_edit_add(OMobj_id xform, OMobj_id stock) {
    int n = 0;
    if (!get_count(stock, n)) return -1;
    // The limit is tested before anything is changed, so a full list stays as it was.
    if (n >= KZ_GPOINT_MAX) return fail("(ncoord) parameter is over 300.");
    Cursor c;
    std::vector<float> rows;
    if (!get_cursor(xform, c) || !get_rows(stock, std::max(n, 0), rows)) return -1;
    rows.insert(rows.end(), c.xlate, c.xlate + 3);
    return set_count(stock, std::max(n, 0) + 1) && set_rows(stock, rows) ? 1 : -1;
}

// Swaps point s, counted from 1, with its neighbour: the next one when down is nonzero, otherwise
// the previous one. Moving the first point up or the last one down does nothing and returns 1. The
// selection number isn't adjusted, so it goes on naming the same place in the list.
int KZfunc_gpoints_edit_udown(int s, int down, OMobj_id stock) {
    if (s < 1 || (s == 1 && !down)) return 1;
    int n = 0;
    if (!get_count(stock, n)) return -1;
    if (s > n || (s == n && down)) return 1;
    std::vector<float> rows;
    if (!get_rows(stock, n, rows)) return -1;
    // This is the neighbour's index counted from 0. For s = 3 the point itself fills floats 6 to
    // 8; down gives other = 3, floats 9 to 11, and up gives other = 1, floats 3 to 5.
    const int other = down ? s : s - 2;
    std::swap_ranges(rows.begin() + 3 * (s - 1), rows.begin() + 3 * s, rows.begin() + 3 * other);
    return set_rows(stock, rows) ? 1 : -1;
}

// Removes point s, counted from 1, and closes the gap, so the points after it move down by one
// number. A number outside the list removes nothing and returns 1.
int KZfunc_gpoints_edit_del(int s, OMobj_id stock) {
    if (s < 1) return 1;
    int n = 0;
    if (!get_count(stock, n)) return -1;
    if (n < 1 || s > n) return 1;
    std::vector<float> rows;
    if (!get_rows(stock, n, rows)) return -1;
    rows.erase(rows.begin() + 3 * (s - 1), rows.begin() + 3 * s);
    return set_count(stock, n - 1) && set_rows(stock, rows) ? 1 : -1;
}

namespace {

// Shared by the four translation steps. A non-null to sets the position outright and takes
// priority over step; otherwise step is added to the current position, turned into the cursor's
// axes first when local is set. pos receives the result and may be null.
int move_to(OMobj_id xform, float* pos, const float* to, const float* step, bool local) {
    Cursor c;
    if (!get_cursor(xform, c)) return -1;
    float d[3] = {0, 0, 0};
    if (step && local) {
        // the images of the unit vectors are the rows of the cursor's rotation
        const float units[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
        float rows[9];
        // Zero translation and zero centre leave only the rotation, so the results are pure
        // directions.
        KZcalc_rot_rotrans_node(3, units, c.mat, zero, zero, rows);
        // Each step component moves along one rotated axis. If the rotation takes x to (0, 1, 0),
        // a step of (2, 0, 0) becomes d = (0, 2, 0).
        for (int k = 0; k < 3; ++k) d[k] = step[0] * rows[k] + step[1] * rows[3 + k] + step[2] * rows[6 + k];
    } else if (step) {
        std::copy(step, step + 3, d);
    }
    for (int k = 0; k < 3; ++k) c.xlate[k] = to ? to[k] : c.xlate[k] + d[k];
    if (!set_cursor(xform, c)) return -1;
    if (pos) std::copy(c.xlate, c.xlate + 3, pos);
    return 1;
}

}  // namespace

int KZfunc_gpoints_edit_local_trans(const float* step, OMobj_id xform, float* pos) {
    return move_to(xform, pos, nullptr, step, true);
}
int KZfunc_gpoints_edit_world_trans(const float* step, OMobj_id xform, float* pos) {
    return move_to(xform, pos, nullptr, step, false);
}
int KZfunc_gpoints_edit_picked_trans(const float* pick, OMobj_id xform, float* pos) {
    return move_to(xform, pos, pick, nullptr, false);
}
// Here pos is the target, not a result, so nothing is passed back.
int KZfunc_gpoints_edit_absolute_trans(const float* pos, OMobj_id xform) {
    return move_to(xform, nullptr, pos, nullptr, false);
}

int KZfunc_gpoints_edit_draw(int visible, int sele, int disp, int mode, float radii, float size, OMobj_id xform,
                             OMobj_id stock, OMobj_id out1, OMobj_id out2) {
    // Clearing both outputs before the visibility test is what makes a hidden group disappear;
    // returning earlier would leave the old geometry on show.
    KZgeom_init_output(out1);
    KZgeom_init_output(out2);
    if (visible == 0) return 1;
    Cursor c;
    int n = 0;
    std::vector<float> rows;
    if (!get_cursor(xform, c) || !get_count(stock, n) || !get_rows(stock, n, rows)) return -1;
    KgeomBuilder* b = KZgeom_create(3);
    if (!b) return fail("KZfunc_gpoints_edit_draw");
    const float red[3] = {1, 0, 0}, pale[3] = {1, 0.5f, 0.5f}, yellow[3] = {1, 1, 0};
    // sele counts from 1, so 0 or a number past the end highlights no point.
    for (int i = 0; i < n; ++i) KZgeom_add_cell(b, &rows[3 * static_cast<size_t>(i)], i + 1 == sele ? red : pale, 1, 0);
    if (disp != 0) KZgeom_add_cell(b, c.xlate, yellow, 1, 0);
    KZgeom_set_output_radius(out1, b, radii);
    KZgeom_free(b);

    b = KZgeom_create(3);
    if (!b) return fail("KZfunc_gpoints_edit_draw");
    float pts[78 * 3], colours[78 * 3];
    int32_t segs[72 * 2];
    // The arrays match the glyph's fixed size of 78 vertices and 72 segments, which the calls
    // below repeat; these numbers have to change together.
    KZcalc_geocrt_rgbarrows_line(&size, pts, colours, segs);
    float m[16];
    // In mode 0 the arrows turn with the cursor, because steps then follow its own axes. In the
    // other modes they stay parallel to the world axes.
    if (mode == 0)
        std::copy(c.mat, c.mat + 16, m);
    else
        KZcalc_mat_init(m);
    float moved[78 * 3];
    KZcalc_rot_rotrans_node(78, pts, m, c.xlate, c.center, moved);
    KZgeom_add_points(b, moved, colours, 78);
    KZgeom_add_linelists(b, segs, 72);
    KZgeom_set_output(out2, b);
    KZgeom_free(b);
    return 1;
}

// Parameters are fetched before any step runs, so a failed required read returns 0 with the list
// and cursor untouched. The redraw at the end runs even when no step did, which is how a change of
// selection, radius or visibility reaches the outputs.
int KZgpoints_edit_update(OMobj_id obj, unsigned, int seq) {
    KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in");
    int visible = 0, add = 0, up = 0, down = 0, del = 0, sele = 0, disp = 0, mode = 0, pick_act = 0, golate = 0;
    std::string inname, otname;
    if (!p.get("visible", visible)) return 0;
    // The file names are optional: a name that can't be read only disables its branch below.
    const bool have_in = KZmodule_params(obj, "").get("inname", inname);
    const bool have_ot = KZmodule_params(obj, "").get("otname", otname);
    if (inname.size() > 512) inname.resize(512);
    if (otname.size() > 512) otname.resize(512);
    if (!(p.get("list_add", add) && p.get("list_up", up) && p.get("list_down", down) && p.get("list_del", del) &&
          p.get("list_sele", sele) && p.get("list_disp", disp) && p.get("mat_mode0", mode)))
        return 0;
    float pick[3];
    const bool have_pick = kz::vacs::copy_array(p.sub("pick_in"), OM_TYPE_FLOAT, pick, 3, false) == 1;
    // Without pick data pick_act keeps its 0, which closes the pick branch, so the uninitialised
    // pick array is never used.
    if (have_pick && !p.get("pick_act", pick_act)) return 0;
    double xt = 0, yt = 0, zt = 0, xl = 0, yl = 0, zl = 0, radii = 0, size = 0;
    if (!(p.get("mat_xtrans", xt) && p.get("mat_ytrans", yt) && p.get("mat_ztrans", zt) &&
          p.get("mat_golate", golate) && p.get("mat_xlate", xl) && p.get("mat_ylate", yl) &&
          p.get("mat_zlate", zl) && p.get("radii", radii) && p.get("size", size)))
        return 0;
    const OMobj_id xform = p.sub("xform"), stock = p.sub("stock"), out1 = p.sub("geom1_out"), out2 = p.sub("geom2_out");

    // A button counts only if its value is nonzero and it changed in this update; a button that
    // merely stays set doesn't repeat its step.
    auto fired = [&](const char* n, int v) { return v != 0 && p.changed(n, seq); };
    float pos[3] = {0, 0, 0};
    bool moved = false;
    int r = 1;
    const char* what = nullptr;
    auto step_move = [&](float x, float y, float z) {
        const float d[3] = {x, y, z};
        // The comma operator keeps both assignments under the if, so what names the step that set
        // r.
        if (mode == 0) r = KZfunc_gpoints_edit_local_trans(d, xform, pos), what = "KZfunc_gpoints_edit_local_trans";
        if (mode == 1) r = KZfunc_gpoints_edit_world_trans(d, xform, pos), what = "KZfunc_gpoints_edit_world_trans";
        // In other modes the step is ignored and moved stays false; pos still holds zeros then and
        // must not be written back.
        moved = mode == 0 || mode == 1;
    };
    {
        KZmodule_own_writes quiet(obj);
        // The order of this chain is a priority: one branch runs per update. A new input comes
        // first because it empties the list the other steps work on.
        if (p.changed("in", seq)) {
            r = KZfunc_gpoints_edit_init(in, xform, stock, out1, out2, pos), what = "KZfunc_gpoints_edit_init";
            moved = true;
        } else if (have_in && p.changed("inname", seq)) {
            r = KZfunc_gpoints_edit_read(inname.c_str(), stock), what = "KZfunc_gpoints_edit_read";
        } else if (have_ot && p.changed("otname", seq)) {
            r = KZfunc_gpoints_edit_write(otname.c_str(), stock), what = "KZfunc_gpoints_edit_write";
        } else if (fired("list_add", add)) {
            r = KZfunc_gpoints_edit_add(xform, stock), what = "KZfunc_gpoints_edit_add";
        } else if (fired("list_up", up) || fired("list_down", down)) {
            // If both buttons fire in the same update, up wins.
            r = KZfunc_gpoints_edit_udown(sele, fired("list_up", up) ? 0 : 1, stock), what = "KZfunc_gpoints_edit_udown";
        } else if (fired("list_del", del)) {
            r = KZfunc_gpoints_edit_del(sele, stock), what = "KZfunc_gpoints_edit_del";
        } else if (p.changed("mat_xtrans", seq)) {
            step_move(static_cast<float>(xt), 0, 0);
        } else if (p.changed("mat_ytrans", seq)) {
            step_move(0, static_cast<float>(yt), 0);
        } else if (p.changed("mat_ztrans", seq)) {
            step_move(0, 0, static_cast<float>(zt));
        } else if (p.changed("pick_in", seq) && pick_act != 0) {
            // In a mode other than 2 the pick does nothing, yet it still ends the chain for this
            // update.
            if (mode == 2) {
                r = KZfunc_gpoints_edit_picked_trans(pick, xform, pos), what = "KZfunc_gpoints_edit_picked_trans";
                moved = true;
            }
        } else if (fired("mat_golate", golate) && mode == 3) {
            const float to[3] = {static_cast<float>(xl), static_cast<float>(yl), static_cast<float>(zl)};
            // moved stays false because the target came from the very parameters that would be
            // written back.
            r = KZfunc_gpoints_edit_absolute_trans(to, xform), what = "KZfunc_gpoints_edit_absolute_trans";
        }
        // A failed step leaves before the write-back and the redraw.
        if (r != 1) return p.fail(what);
        if (moved) {
            p.set("mat_xlate", static_cast<double>(pos[0]));
            p.set("mat_ylate", static_cast<double>(pos[1]));
            p.set("mat_zlate", static_cast<double>(pos[2]));
        }
    }
    if (KZfunc_gpoints_edit_draw(visible, sele, disp, mode, static_cast<float>(radii), static_cast<float>(size), xform,
                                 stock, out1, out2) != 1)
        return p.fail("KZfunc_gpoints_edit_draw");
    return 1;
}
