// The module "force_sub_direction": the ten sub-directions of one load case: switches a slot on or off, keeps
// the case's count of switched-on slots, and sets a slot's direction and frame by XYZ components, bone angles,
// frame turns, the bone axis or as a copy of the main direction.
#include <algorithm>
#include <cmath>

#include "calc/KZcalc_geom.h"
#include "misc/KZmodule.h"
#include "manipul/forc_dir/KZforce_direction.h"
#include "vacs/KZvacs.h"

// Routes one panel change to one edit of one slot in a load case. The update function reads the
// panel, picks a single action and calls the matching function, which loads the ten slots from the
// force object, changes the chosen one and stores the whole set again. The result travels back
// through xyz and ab, which the update function then writes to the panel. The stock object holds
// the bone angles and on/off flags between calls, so the action that loads a slot has to fill it
// before a bone-angle edit can compare against it.
int KZforce_sub_direction_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_force_sub_direction_init(OMobj_id obj, OMobj_id force, OMobj_id baxis, int select, int index, int slot,
                                    OMobj_id stock);
int KZfunc_force_sub_direction_onoff(int select, int slot, int flag, OMobj_id force, OMobj_id stock);
int KZfunc_force_sub_direction_change_force(OMobj_id baxis, int select, int index, int slot, double* xyz, double* ab,
                                            OMobj_id force);
int KZfunc_force_sub_direction_change_bone(OMobj_id baxis, int select, int index, int slot, const double* ab,
                                           double* xyz, OMobj_id force, OMobj_id stock);
int KZfunc_force_sub_direction_change_alpha(OMobj_id baxis, int select, int index, int slot, const double* turn,
                                            double* xyz, double* ab, OMobj_id force);
int KZfunc_force_sub_direction_change_baxis(OMobj_id baxis, int select, int index, int slot, int reverse, double* xyz,
                                            double* ab, OMobj_id force);
int KZfunc_force_sub_direction_change_same(OMobj_id baxis, int select, int index, int slot, double* xyz, double* ab,
                                           OMobj_id force);
int KZfunc_force_sub_direction_change_onoff(OMobj_id obj, int flag);

namespace {

constexpr const char* kName = "force_sub_direction";

// Returns -1 so that a function with an int status can report and leave in one statement; the bool
// helpers drop the value and return false themselves.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}
OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD); }

// The ten slots of a case.
struct Slots {
    // Indexed by slot without a check here or in the edit functions, so callers must pass 0 to 9;
    // the update function tests this before it calls them.
    int flag[10];
    // Packed per slot: slot 2 has its direction in unit[6..8] and its frame in mat[32..47].
    double unit[30], mat[160];
    // Filled by get_slots only. set_slots does not pass them on, so after a flag edit they still
    // describe the state before it.
    int count, list[11];
};

bool get_slots(OMobj_id force, int select, Slots& s) {
    if (KZvacs_get_force_subval(force, select, s.flag, s.unit, s.mat, &s.count, s.list) == 1) return true;
    fail("KZvacs_get_force_subval");
    return false;
}
bool set_slots(OMobj_id force, int select, const Slots& s) {
    // Writes all ten slots at once, so s must come from get_slots first; otherwise the nine slots
    // not being edited would be overwritten with indeterminate values.
    if (KZvacs_set_force_subval(force, select, s.flag, s.unit, s.mat) == 1) return true;
    fail("KZvacs_set_force_subval");
    return false;
}
// The case's node count (slot edits need nodes); -1 after a report.
int case_nodes(OMobj_id force, int select) {
    int n = 0;
    if (KZvacs_get_force_nnodes(force, select, &n) != 1) return fail("KZvacs_get_force_nnodes");
    return n;
}
// Tests only that the count can be read and drops the number; the on/off edit derives the new
// count from the flags instead.
bool read_subnum(OMobj_id force, int select) {
    int n = 0;
    if (KZvacs_get_force_subnum(force, select, &n) == 1) return true;
    fail("KZvacs_get_force_subnum");
    return false;
}
int angles(OMobj_id baxis, int index, const double* d, double* ab) {
    return KZforce_baxis_2alpha(kName, baxis, index, d, ab);
}
// Slot direction d with its frame, stored with the other slots.
bool store_slot(OMobj_id force, int select, Slots& s, int slot, const double* d) {
    std::copy(d, d + 3, s.unit + 3 * slot);
    // The frame is built from d alone, so a turn about the direction that the slot had before is
    // not kept.
    KZforce_frame(d, s.mat + 16 * slot);
    return set_slots(force, select, s);
}
bool put_stock_angles(OMobj_id stock, const double* ab) {
    return KZmodule_set_real(kName, stock, "a_val", ab[0]) && KZmodule_set_real(kName, stock, "b_val", ab[1]);
}
bool put_stock_flags(OMobj_id stock, const int* flags) {
    OMobj_id arr = sub(stock, "sub_flag");
    int copy[10];
    // OMset_array takes a non-const pointer, hence the local copy; OM_SET_ARRAY_COPY makes the
    // object manager keep its own data, so the array may go out of scope afterwards.
    std::copy(flags, flags + 10, copy);
    if (OMset_array(arr, OM_TYPE_INT, copy, 10, OM_SET_ARRAY_COPY) == 1) return true;
    KZmodule_error_set(kName, "sub_flag");
    return false;
}

}  // namespace

// Writes the panel switch only when it differs from flag, so showing a slot with the same state as
// the last one causes no write.
int KZfunc_force_sub_direction_change_onoff(OMobj_id obj, int flag) {
    int now = 0;
    if (!KZmodule_get_int(kName, obj, "subOnoff", now)) return -1;
    if (now != flag && !KZmodule_set_int(kName, obj, "subOnoff", flag)) return -1;
    return 1;
}

// Loads a slot into the panel and the stock without changing the load case. Unlike the edits, it
// does not ask for the node count, so a case without nodes is shown too.
int KZfunc_force_sub_direction_init(OMobj_id obj, OMobj_id force, OMobj_id baxis, int select, int index, int slot,
                                    OMobj_id stock) {
    Slots s;
    if (!get_slots(force, select, s)) return -1;
    const double* v = s.unit + 3 * slot;
    double ab[2];
    if (angles(baxis, index, v, ab) != 1 || !put_stock_angles(stock, ab) || !put_stock_flags(stock, s.flag)) return -1;
    if (KZfunc_force_sub_direction_change_xyz(obj, v) != 1 || KZfunc_force_sub_direction_change_abc(obj, ab[0], ab[1]) != 1)
        return -1;
    return KZfunc_force_sub_direction_change_onoff(obj, s.flag[slot]);
}

// Stores the flag, then the recounted number of switched-on slots, then the stock's copy of the
// flags. A case without nodes, or a flag that already has this value, returns 1 with nothing
// written.
int KZfunc_force_sub_direction_onoff(int select, int slot, int flag, OMobj_id force, OMobj_id stock) {
    const int n = case_nodes(force, select);
    if (n < 0) return -1;
    if (n == 0) return 1;
    Slots s;
    if (!read_subnum(force, select) || !get_slots(force, select, s)) return -1;
    if (flag == s.flag[slot]) return 1;
    s.flag[slot] = flag;
    if (!set_slots(force, select, s)) return -1;
    // Counting the flags afresh keeps the total independent of the earlier one: with slots 0 and 3
    // on, switching 3 off gives 1. Any nonzero flag counts as on.
    const int on = static_cast<int>(std::count_if(s.flag, s.flag + 10, [](int f) { return f != 0; }));
    if (KZvacs_set_force_subnum(force, select, on) != 1) return fail("KZvacs_set_force_subnum");
    return put_stock_flags(stock, s.flag) ? 1 : -1;
}

// The typed vector sets only a direction, so its length is dropped: (0, 0, 2) is stored as (0, 0,
// 1) and handed back that way in xyz.
int KZfunc_force_sub_direction_change_force(OMobj_id baxis, int select, int index, int slot, double* xyz, double* ab,
                                            OMobj_id force) {
    const int n = case_nodes(force, select);
    if (n <= 0) return n < 0 ? -1 : 1;
    Slots s;
    if (!read_subnum(force, select) || !get_slots(force, select, s)) return -1;
    double u[3];
    if (KZcalc_measure_vector_normd(xyz, u) != 1) return fail("KZcalc_measure_vector_normd");
    const double* was = s.unit + 3 * slot;
    // All three components must match for the edit to be skipped. Skipping also preserves the
    // slot's frame, which store_slot would rebuild; xyz and ab then keep the caller's values.
    if (std::fabs(u[0] - was[0]) < 1e-10 && std::fabs(u[1] - was[1]) < 1e-10 && std::fabs(u[2] - was[2]) < 1e-10)
        return 1;
    if (!store_slot(force, select, s, slot, u)) return -1;
    std::copy(u, u + 3, xyz);
    return angles(baxis, index, u, ab) == 1 ? 1 : -1;
}

// Turns typed bone angles into a direction. An undefined bone-axis group is not an error: it
// returns 1 before anything is read from the case, and the slot stays as it was.
int KZfunc_force_sub_direction_change_bone(OMobj_id baxis, int select, int index, int slot, const double* ab,
                                           double* xyz, OMobj_id force, OMobj_id stock) {
    const int def = KZforce_baxis_defined(kName, baxis, index);
    if (def != 1) return def == 0 ? 1 : -1;
    const int n = case_nodes(force, select);
    if (n <= 0) return n < 0 ? -1 : 1;
    Slots s;
    double stored[2];
    if (!read_subnum(force, select) || !get_slots(force, select, s) ||
        !KZmodule_get_real(kName, stock, "a_val", stored[0]) || !KZmodule_get_real(kName, stock, "b_val", stored[1]))
        return -1;
    // The comparison is with the angles last put in the stock, and both must be within 0.01
    // degrees to skip. With (30, 45) stored, (30.005, 45) changes nothing, while (30.02, 45) is
    // applied.
    if (std::fabs(ab[0] - stored[0]) < 0.01 && std::fabs(ab[1] - stored[1]) < 0.01) return 1;
    double d[3] = {s.unit[3 * slot], s.unit[3 * slot + 1], s.unit[3 * slot + 2]};
    if (KZforce_baxis_2xyz(kName, baxis, index, ab, d) != 1) return -1;
    std::copy(d, d + 3, xyz);
    if (!store_slot(force, select, s, slot, d)) return -1;
    // Comes after the slot is stored, so a failed store leaves the old angles in the stock and the
    // same input is not skipped on the next attempt.
    return put_stock_angles(stock, ab) ? 1 : -1;
}

// Turns the slot's existing frame instead of building a new one, so successive turns add up.
// KZforce_turn applies only the first nonzero angle, so callers pass one at a time.
int KZfunc_force_sub_direction_change_alpha(OMobj_id baxis, int select, int index, int slot, const double* turn,
                                            double* xyz, double* ab, OMobj_id force) {
    const int n = case_nodes(force, select);
    if (n < 1) return n < 0 ? -1 : 1;
    Slots s;
    if (!read_subnum(force, select) || !get_slots(force, select, s)) return -1;
    double* m = s.mat + 16 * slot;
    double turned[16];
    KZforce_turn(turn[0], turn[1], turn[2], m, turned);
    std::copy(turned, turned + 16, m);
    // With row vectors, the third row of the frame is the image of (0, 0, 1), which is the slot's
    // direction; it is copied out to keep unit and mat in step. A turn by the third angle is about
    // that axis, so it changes the frame but leaves this row the same.
    std::copy(turned + 8, turned + 11, s.unit + 3 * slot);
    if (!set_slots(force, select, s)) return -1;
    std::copy(turned + 8, turned + 11, xyz);
    const int def = KZforce_baxis_defined(kName, baxis, index);
    if (def < 0) return -1;
    // For the global axes (index 5) or an undefined group the angles are not recomputed, and ab
    // keeps what the caller passed in.
    if (def == 1 && index != 5 && angles(baxis, index, xyz, ab) != 1) return -1;
    return 1;
}

int KZfunc_force_sub_direction_change_baxis(OMobj_id baxis, int select, int index, int slot, int reverse, double* xyz,
                                            double* ab, OMobj_id force) {
    const int n = case_nodes(force, select);
    if (n <= 0) return n < 0 ? -1 : 1;
    Slots s;
    if (!read_subnum(force, select) || !get_slots(force, select, s)) return -1;
    double d[3];
    const int r = KZforce_baxis_vector(kName, baxis, index, reverse, d);
    // An undefined group leaves the slot, xyz and ab untouched and still counts as success; d is
    // used only when the result is 1.
    if (r != 1) return r == 0 ? 1 : -1;
    std::copy(d, d + 3, xyz);
    if (!store_slot(force, select, s, slot, d)) return -1;
    return angles(baxis, index, d, ab) == 1 ? 1 : -1;
}

int KZfunc_force_sub_direction_change_same(OMobj_id baxis, int select, int index, int slot, double* xyz, double* ab,
                                           OMobj_id force) {
    KforceCase c;
    if (!KZforce_case_get(kName, force, select, c)) return -1;
    if (c.nnodes <= 0) return 1;
    Slots s;
    if (!get_slots(force, select, s)) return -1;
    std::copy(c.units, c.units + 3, xyz);
    std::copy(c.units, c.units + 3, s.unit + 3 * slot);
    // The main matrix is copied rather than rebuilt with KZforce_frame, since a frame made from
    // the direction alone would lose any turn about it.
    std::copy(c.matrix, c.matrix + 16, s.mat + 16 * slot);
    // Computed before the store, so a failure here leaves the load case unchanged.
    if (angles(baxis, index, c.units, ab) != 1) return -1;
    return set_slots(force, select, s) ? 1 : -1;
}

// Returns 1 on success or when there is nothing to do and 0 after a failure, whereas the functions
// it calls use 1 and -1.
int KZforce_sub_direction_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    OMobj_id baxis = sub(obj, "baxs_in"), force = sub(obj, "forceForm"), stock = sub(obj, "stock");
    OMobj_id active_obj = sub(obj, "active"), sub_active_obj = sub(obj, "sub_active");
    int active = 0, sub_active = 0;
    if (OMget_int_val(active_obj, &active) != 1) {
        KZmodule_error_get(kName, "active");
        return 0;
    }
    if (OMget_int_val(sub_active_obj, &sub_active) != 1) {
        KZmodule_error_get(kName, "sub_active");
        return 0;
    }
    // An inactive editor ignores panel changes. Switching it on again counts as a change of active
    // or sub_active below, which reloads the slot.
    if (active == 0 || sub_active == 0) return 1;
    // The tests below compare against this number rather than seq_num itself. It is taken before
    // own is constructed, and own stays in scope until the function returns.
    const int seen = KZmodule_own_writes::seen(obj, seq_num);
    KZmodule_own_writes own(obj);
    auto gi = [&](const char* name, int& v) { return KZmodule_get_int(kName, obj, name, v); };
    auto gr = [&](const char* name, double& v) { return KZmodule_get_real(kName, obj, name, v); };
    auto changed = [&](const char* name) { return OMchanged(sub(obj, name), seen) != 0; };
    auto set_trig = [&](const char* name, int v) { return KZmodule_triggered(sub(obj, name), seen, v) != 0; };
    int select = 0, slot = 0, index = 0, baxis1 = 0, baxis2 = 0, same = 0, onoff = 0, mode = 0, fxyz_set = 0;
    double xyz[3], ab[2], turn[3];
    if (!gi("selectNo", select) || !gi("subNo", slot) || !gi("selectBaxis", index) || !gi("changeBaxis1", baxis1) ||
        !gi("changeBaxis2", baxis2) || !gi("sameMaxis", same) || !gi("subOnoff", onoff) || !gi("selectMode", mode) ||
        !gr("fx_val", xyz[0]) || !gr("fy_val", xyz[1]) || !gr("fz_val", xyz[2]) || !gi("fxyz_set", fxyz_set) ||
        !gr("fa_val", ab[0]) || !gr("fb_val", ab[1]) || !gr("fa2_val", turn[0]) || !gr("fb2_val", turn[1]) ||
        !gr("ft2_val", turn[2]))
        return 0;
    // A slot number outside the ten has no slot: no step runs.
    if (slot < 0 || slot > 9) return 1;

    int row = 0;
    // The first match wins, so one call performs one action. A new selection comes first: if
    // selectNo and fxyz_set change together, the new slot is loaded and the typed vector, meant
    // for the previous one, is not applied to it. Vector input needs mode 0, bone angles mode 1,
    // and turns and bone-axis buttons mode 2; copying the main direction works in any mode.
    if (OMchanged(baxis, seen) || OMchanged(active_obj, seen) || OMchanged(sub_active_obj, seen) ||
        changed("selectNo") || changed("subNo") || changed("selectBaxis"))
        row = 1;
    else if (changed("subOnoff"))
        row = 2;
    else if (set_trig("fxyz_set", fxyz_set) && mode == 0)
        row = 3;
    else if ((changed("fa_val") || changed("fb_val")) && mode == 1)
        row = 4;
    else if (changed("fa2_val") && mode == 2)
        row = 5;
    else if (changed("fb2_val") && mode == 2)
        row = 6;
    else if (changed("ft2_val") && mode == 2)
        row = 7;
    else if (set_trig("changeBaxis1", baxis1) && mode == 2)
        row = 8;
    else if (set_trig("changeBaxis2", baxis2) && mode == 2)
        row = 9;
    else if (set_trig("sameMaxis", same))
        row = 10;

    int r = 1;
    const char* name = nullptr;
    switch (row) {
    case 1:
        r = KZfunc_force_sub_direction_init(obj, force, baxis, select, index, slot, stock);
        name = "KZfunc_force_sub_direction_init";
        break;
    case 2:
        r = KZfunc_force_sub_direction_onoff(select, slot, onoff, force, stock);
        name = "KZfunc_force_sub_direction_onoff";
        break;
    case 3:
        r = KZfunc_force_sub_direction_change_force(baxis, select, index, slot, xyz, ab, force);
        name = "KZfunc_force_sub_direction_change_force";
        break;
    case 4:
        r = KZfunc_force_sub_direction_change_bone(baxis, select, index, slot, ab, xyz, force, stock);
        name = "KZfunc_force_sub_direction_change_bone";
        break;
    case 5:
    case 6:
    case 7: {
        // Passes only the angle that changed. For row 6 with turn (10, 20, 30) this gives (0, 20,
        // 0); the full triple would make KZforce_turn use the 10 instead.
        const double t[3] = {row == 5 ? turn[0] : 0, row == 6 ? turn[1] : 0, row == 7 ? turn[2] : 0};
        r = KZfunc_force_sub_direction_change_alpha(baxis, select, index, slot, t, xyz, ab, force);
        name = "KZfunc_force_sub_direction_change_alpha";
        break;
    }
    case 8:
    case 9:
        // Both buttons share one function; changeBaxis2 (row 9) asks for the reversed direction.
        r = KZfunc_force_sub_direction_change_baxis(baxis, select, index, slot, row == 9, xyz, ab, force);
        name = "KZfunc_force_sub_direction_change_baxis";
        break;
    case 10:
        r = KZfunc_force_sub_direction_change_same(baxis, select, index, slot, xyz, ab, force);
        name = "KZfunc_force_sub_direction_change_same";
        break;
    default:
        return 1;
    }
    if (r != 1) {
        KZmodule_error(kName, name);
        return 0;
    }
    // Rows 1 and 2 are left out because loading a slot has already written the panel and switching
    // it on or off does not alter its direction.
    if (row >= 3) {
        if (KZfunc_force_sub_direction_change_xyz(obj, xyz) != 1) return 0;
        // In row 4 the angles are the user's own input and the function does not change them, so
        // only the components are written back.
        if (row != 4 && KZfunc_force_sub_direction_change_abc(obj, ab[0], ab[1]) != 1) return 0;
    }
    return 1;
}
