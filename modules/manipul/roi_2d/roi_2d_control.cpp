// The slice editor module "roi_2d_control": reads its ports and parameters, picks the one step that the change
// asks for, and runs it once, on the current slice, or on every slice of the slab with progress. All its state
// lives in its outputs: the ROI volume, the undo stock, the per-group thresholds and "undo_count".
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "vacs/KZvacs.h"
#include "fld.h"
#include "roi_2d.h"
#include "roi_2d_plane.h"

using namespace kz::roi2d;

namespace {

// Drives the slice editing in one pass: read_inputs copies the inputs into a structure, choose_row
// maps the change to one row number, and run_row executes that row. Range-driven rows go through
// run_range, which calls the step once for the current slice or for each slice of a slab, and
// empties the undo stock after a completed slab. A step result of -1 is a failure, while 0 counts
// as nothing to do. After a successful row the number of undo levels is counted afresh from the
// stock, and a failed update leaves the count untouched.
OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); }

// Entry idx of the int array member name; 1, or 0 when it cannot be read or is shorter.
int array_entry(OMobj_id obj, const char* name, int idx, int* out) {
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(sub(obj, name), &type, &p, &n, OM_GET_ARRAY_RD) != 1 || !p) return 0;
    // The pointer is handed over before the length test, so the short-array return is covered as
    // well.
    KitArray hold(p);
    if (n <= idx) return 0;
    *out = static_cast<int*>(p)[idx];
    return 1;
}

// Writes the first 7 entries of the int array member name.
int array_write7(OMobj_id obj, const char* name, const int* values) {
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(sub(obj, name), &type, &p, &n, OM_GET_ARRAY_RW) != 1 || !p) return 0;
    KitArray hold(p);
    // A short array is refused before the first write, so no group gets new values while the
    // others keep old ones.
    if (n < 7) return 0;
    for (int g = 0; g < 7; ++g) static_cast<int*>(p)[g] = values[g];
    return 1;
}

// The ports, parameters and outputs the update reads.
struct Inputs {
    OMobj_id in_org, in_ctm, in_roi, in_pic, in_filter;
    OMobj_id status, stk_data, roi_data;
    // the fifteen objects of the change tests, in this order
    OMobj_id id[15];
    int reset_all = 0, reset = 0, undo = 0, proc[7] = {}, data = 0, axis = 0, slice = 0, thick1 = 0, thick2 = 0;
    int roigrp = 0, apaint = 0, areaval = 0, fine_areaval = 0, mode = 0, roimode = 0, to_roigrp = 0;
    int line_thickness = 0, roipaint = 0;
    int thres_type = 0, thres[2] = {0, 0}, filrange[2] = {0, 0};
};

// The order is tied to the enum below: a name's place here is its index in both the identifiers
// and the values that were read.
const char* const kTested[15] = {"reset_all", "reset", "undo",  "proc1", "proc2",  "proc3",  "proc4", "proc5",
                                 "proc6",     "proc7", "data",  "axis",  "slice",  "thick1", "thick2"};
// kProc1 is 3 and the seven clean-up buttons fill 3 to 9, which is why kData is set to 10 by hand;
// a name inserted before it shifts both lists.
enum { kResetAll, kReset, kUndo, kProc1, kData = 10, kAxis, kSlice, kThick1, kThick2 };

// Reads everything; 1, or the update's result after a reported failure.
int read_inputs(OMobj_id obj, Inputs& in) {
    in.in_org = sub(obj, "in_org");
    in.in_ctm = sub(obj, "in_ctm");
    in.in_roi = sub(obj, "in_roi");
    in.in_pic = sub(obj, "in_pic");
    in.in_filter = sub(obj, "in_filter");
    int v[15];
    for (int i = 0; i < 15; ++i) {
        in.id[i] = sub(obj, kTested[i]);
        // The comma expression reports first and then yields 0, so the update ends before any step
        // has touched the volume.
        if (OMget_int_val(in.id[i], &v[i]) != 1) return KZmodule_error_get(kModule, kTested[i]), 0;
    }
    in.reset_all = v[kResetAll], in.reset = v[kReset], in.undo = v[kUndo];
    for (int k = 0; k < 7; ++k) in.proc[k] = v[kProc1 + k];
    // A negative slice becomes 0; the upper end isn't limited here, since the volume's size is not
    // known yet.
    in.data = v[kData], in.axis = v[kAxis], in.slice = v[kSlice] < 0 ? 0 : v[kSlice];
    in.thick1 = v[kThick1], in.thick2 = v[kThick2];

    struct Named {
        const char* name;
        int* val;
    } named[] = {{"roigrp", &in.roigrp},         {"apaint", &in.apaint},
                 {"areaval", &in.areaval},       {"fine_areaval", &in.fine_areaval},
                 {"mode", &in.mode},             {"roimode", &in.roimode},
                 {"to_roigrp", &in.to_roigrp},   {"line_thickness", &in.line_thickness},
                 {"roipaint", &in.roipaint}};
    for (auto& n : named)
        if (OMget_name_int_val(obj, OMstr_to_name(n.name), n.val) != 1) return KZmodule_error_get(kModule, n.name), 0;

    // The group's threshold entries; a group outside 1..7 has none and runs no step that needs one.
    if (group_mask(in.roigrp)) {
        // Groups count from 1 and the arrays from 0, so group 3 reads entry 2 of each threshold
        // array.
        const int g = in.roigrp - 1;
        if (!array_entry(obj, "thres_type", g, &in.thres_type)) return KZmodule_error_get(kModule, "thres_type"), -1;
        if (!array_entry(obj, "thres_min", g, &in.thres[0])) return KZmodule_error_get(kModule, "thres_min"), -1;
        if (!array_entry(obj, "thres_max", g, &in.thres[1])) return KZmodule_error_get(kModule, "thres_max"), -1;
    }

    int fil_type = 0, fil_val = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("fil_thres_type"), &fil_type) != 1)
        return KZmodule_error_get(kModule, "fil_thres_type"), 0;
    if (OMget_name_int_val(obj, OMstr_to_name("fil_thresval"), &fil_val) != 1)
        return KZmodule_error_get(kModule, "fil_thresval"), 0;
    // One threshold becomes an inclusive range open at one end: a value of 200 gives 200 to
    // INT_MAX for type 0 and INT_MIN to 200 for other types. The filter step then needs just one
    // kind of test.
    in.filrange[0] = fil_type == 0 ? fil_val : INT_MIN;
    in.filrange[1] = fil_type == 0 ? INT_MAX : fil_val;

    in.status = sub(obj, "status");
    in.stk_data = sub(obj, "stk_data");
    in.roi_data = sub(obj, "roi_data");
    return 1;
}

// The row of the dispatch table whose test holds first (0: none).
int choose_row(const Inputs& in, int seq) {
    auto changed = [seq](OMobj_id id) { return OMchanged(id, seq) != 0; };
    // Rows 1 to 6 come before the edits because they mean the stocked slices no longer match the
    // view. An edit request that arrives together with such a change is therefore not run in this
    // update.
    if (changed(in.in_org)) return 1;
    if (changed(in.id[kAxis])) return 2;
    if (changed(in.id[kSlice])) return 3;
    // Value 2 is the slab setting in use; changing to another value keeps the stock.
    if (changed(in.id[kData]) && in.data == 2) return 4;
    if (changed(in.id[kThick1])) return 5;
    if (changed(in.id[kThick2])) return 6;
    // The edits work on one group's bit and need a valid group. Undo stands outside this test and
    // works without one.
    if (group_mask(in.roigrp)) {
        if (changed(in.id[kResetAll]) && in.reset_all) return 7;
        if (changed(in.id[kReset]) && in.reset) return 8;
        const bool pic = changed(in.in_pic), roi = changed(in.in_roi);
        // Modes other than 2 and 3 count as painted, so the three flags exclude each other and
        // exactly one holds.
        const bool picked = in.roimode == 2, drawn = in.roimode == 3, painted = !picked && !drawn;
        if (pic && picked && in.mode == 0) return 9;
        if (pic && drawn && in.mode == 0) return 10;
        if (roi && painted && in.mode == 0) return 11;
        if (pic && picked && in.mode == 1) return 12;
        if (pic && drawn && in.mode == 1) return 13;
        if (roi && painted && in.mode == 1) return 14;
        // Extraction has no drawn-line version, so drawn mode uses the painted mask here as well.
        if (roi && !picked && in.mode == 2) return 15;
        if (pic && picked && in.mode == 2) return 16;
        if (pic && picked && in.mode == 3) return 17;
        // A button must have changed and be non-zero, so its return to 0 starts nothing. Proc3 has
        // k = 2 and gives row 20.
        for (int k = 0; k < 7; ++k)
            if (changed(in.id[kProc1 + k]) && in.proc[k]) return 18 + k;
    }
    if (changed(in.id[kUndo]) && in.undo) return 25;
    return 0;
}

// Init (row 1): the undo stock is emptied (its levels belong to the previous volume), the fields are checked,
// and the per-group thresholds are taken from the ROI volume information.
int run_init(OMobj_id obj, const Inputs& in) {
    // Emptied before the fields are checked, so levels of the old volume are gone even when the
    // new one is refused.
    if (KZfunc_roi_2d_control_sclear(in.stk_data) != 1) return report("KZfunc_roi_2d_control_sclear"), 0;
    const int r = KZfunc_roi_2d_control_init(in.in_org, in.roi_data);
    if (r == -1) return report("KZfunc_roi_2d_control_init"), 0;
    // A result of 0 means there is no field with data yet: the thresholds stay as they are and the
    // update succeeds.
    if (r != 1) return 1;
    int thres[7] = {}, all[14] = {};
    if (KZvacs_get_roinf_thval(in.status, thres, all) != 1) return report("KZvacs_get_roinf_thval"), 0;
    int mins[7], maxs[7];
    // The ranges arrive as min and max pairs: group 3, index 2, takes entries 4 and 5.
    for (int g = 0; g < 7; ++g) mins[g] = all[2 * g], maxs[g] = all[2 * g + 1];
    // the module has always reported these writes as "get parameter"
    if (!array_write7(obj, "thres_type", thres)) return report("get parameter(thres_type)"), -1;
    if (!array_write7(obj, "thres_min", mins)) return report("get parameter(thres_min)"), -1;
    if (!array_write7(obj, "thres_max", maxs)) return report("get parameter(thres_max)"), -1;
    return 1;
}

// A range-driven step on the current slice (slab flag 0) or on every slice of the slab, with progress; the
// stock is emptied after a slab. With blocks, a slab's planes along axis 0 go through them, and their last
// block is written back after the slab's last step or its failure. 1, or 0 after a reported failure.
template <class Step>
int run_range(const Inputs& in, const char* name, const char* single_name, Step step, AxisBlocks* blocks = nullptr) {
    int first = 0, last = 0, slab = 0;
    // A field that gives no range is treated as nothing to do, without a report.
    if (KZfunc_roi_2d_control_range(in.in_org, in.data, in.axis, in.slice, in.thick1, in.thick2, &first, &last,
                                    &slab) != 1)
        return 1;
    if (slab == 0) {
        // With flag 0 the step stocks the slice before editing, so the edit can be undone.
        if (step(first, 0) == -1) return report(single_name), 0;
        return 1;
    }
    // Each way out from here on must pop this range again, the failure returns included.
    OMpush_status_range(0, 100);
    for (int i = first; i <= last; ++i) {
        if (step(i, 1) == -1) {
            report(name);
            // Slices done before the failure may still sit in the block, so it is written back
            // even now; otherwise finished edits along axis 0 would be lost.
            if (blocks && blocks->flush(in.roi_data) != 1) report("FLDget_node_data");
            OMpop_status_range();
            return 0;
        }
        // Progress goes out at slice numbers divisible by 3. The product is formed in 64 bits so a
        // large range can't overflow: slice 12 of 10 to 19 gives 200 / 10, or 20 percent.
        if (i % 3 == 0) {
            int stop = 0;
            OMstatus_check(static_cast<int>(static_cast<int64_t>(i - first) * 100 / (last - first + 1)), nullptr,
                           &stop);
        }
    }
    // The last block has no following slice to push it out, so it is written here, before the run
    // can count as done.
    if (blocks && blocks->flush(in.roi_data) != 1) {
        report("FLDget_node_data");
        report(name);
        OMpop_status_range();
        return 0;
    }
    // The slab's steps stocked nothing, so older levels would restore slices from before the run;
    // they are dropped. The status range is popped before the result is tested, so both outcomes
    // leave it balanced.
    const int r = KZfunc_roi_2d_control_sclear(in.stk_data);
    OMpop_status_range();
    if (r != 1) return report("KZfunc_roi_2d_control_sclear"), 0;
    return 1;
}

// Runs the step of a row; 1, or the update's result after a reported failure.
int run_row(OMobj_id obj, int row, const Inputs& in) {
    const OMobj_id ct = in.in_org, stk = in.stk_data, roi = in.roi_data;
    const int g = in.roigrp, axis = in.axis, slice = in.slice;
    // Turns a step's result into the update's: -1 is reported under the given name and becomes 0,
    // while 1 and a silent 0 both become 1.
    auto once = [](int r, const char* name) { return r == -1 ? (report(name), 0) : 1; };
    switch (row) {
    case 1:
        return run_init(obj, in);
    // A new axis, slice or slab setting changes no voxel; it just empties the stock.
    case 2: case 3: case 4: case 5: case 6:
        return once(KZfunc_roi_2d_control_sclear(stk), "KZfunc_roi_2d_control_sclear");
    case 7:
        return once(KZfunc_roi_2d_control_acopy(ct, in.in_ctm, g, in.in_filter, in.data, axis, slice, in.thres_type,
                                                in.thres, in.filrange, in.apaint, in.status, stk, roi),
                    "KZfunc_roi_2d_control_acopy");
    case 8:
        // run_range supplies the slice and the slab flag; the other arguments stay fixed for the
        // whole run.
        return run_range(in, "KZfunc_roi_2d_control_copy", "KZfunc_roi_2d_control_copy", [&](int i, int slab) {
            return KZfunc_roi_2d_control_copy(ct, in.in_ctm, g, in.in_filter, in.data, axis, i, in.thres,
                                              in.filrange, slab, stk, roi);
        });
    case 9:
        return once(KZfunc_roi_2d_control_added2(ct, in.in_pic, g, axis, slice, stk, roi),
                    "KZfunc_roi_2d_control_added2");
    case 10:
    case 13: {
        // Adding and cutting share one routine, and just the flag and the reported name of a
        // single-slice failure differ.
        const int erase = row == 13 ? 1 : 0;
        return run_range(in, "KZfunc_roi_2d_control_add_del3",
                         erase ? "KZfunc_roi_2d_control_add_del3 del mode" : "KZfunc_roi_2d_control_add_del3 add mode",
                         [&](int i, int slab) {
                             return KZfunc_roi_2d_control_add_del3(ct, in.in_pic, g, axis, i, slab, stk, roi,
                                                                   in.line_thickness, in.roipaint, erase);
                         });
    }
    case 11:
        return run_range(in, "KZfunc_roi_2d_control_added1", "KZfunc_roi_2d_control_added1", [&](int i, int slab) {
            return KZfunc_roi_2d_control_added1(ct, in.in_roi, g, axis, i, slab, stk, roi);
        });
    case 12:
        return once(KZfunc_roi_2d_control_delete2(ct, in.in_pic, g, axis, slice, stk, roi),
                    "KZfunc_roi_2d_control_delete2");
    case 14:
        return run_range(in, "KZfunc_roi_2d_control_delete1", "KZfunc_roi_2d_control_delete1", [&](int i, int slab) {
            return KZfunc_roi_2d_control_delete1(ct, in.in_roi, g, axis, i, slab, stk, roi);
        });
    case 15:
        return run_range(in, "KZfunc_roi_2d_control_extract1", "KZfunc_roi_2d_control_extract1",
                         [&](int i, int slab) {
                             return KZfunc_roi_2d_control_extract1(ct, in.in_roi, g, axis, i, slab, stk, roi);
                         });
    case 16:
        return once(KZfunc_roi_2d_control_extract2(ct, in.in_pic, g, axis, slice, stk, roi),
                    "KZfunc_roi_2d_control_extract2");
    case 17:
        return once(KZfunc_roi_2d_control_changed2(ct, in.in_pic, g, axis, slice, in.to_roigrp, stk, roi),
                    "KZfunc_roi_2d_control_changed2");
    case 18:
    case 19: case 20: case 21: case 22: case 23: case 24: {
        // the seven clean-up steps, KZfunc_roi_2d_control_iproc1..7
        static const char* const names[7] = {"KZfunc_roi_2d_control_iproc1", "KZfunc_roi_2d_control_iproc2",
                                             "KZfunc_roi_2d_control_iproc3", "KZfunc_roi_2d_control_iproc4",
                                             "KZfunc_roi_2d_control_iproc5", "KZfunc_roi_2d_control_iproc6",
                                             "KZfunc_roi_2d_control_iproc7"};
        const int k = row - 18;
        // Fill has no setting, steps 2 to 5 take the distance and steps 6 and 7 the region size:
        // row 22 has k = 4 and uses areaval, row 23 has k = 5 and uses fine_areaval.
        const int setting = k == 0 ? 0 : k < 5 ? in.areaval : in.fine_areaval;
        AxisBlocks blocks;
        return run_range(
            in, names[k], names[k],
            [&](int i, int slab) {
                // Blocks are passed in slab runs alone, where run_range flushes them; a single
                // slice gets a null pointer and bypasses them.
                return iproc_step(k + 1, ct, g, axis, i, setting, slab, stk, roi, slab ? &blocks : nullptr);
            },
            &blocks);
    }
    case 25:
        return once(KZfunc_roi_2d_control_undo(ct, axis, slice, stk, roi), "KZfunc_roi_2d_control_undo");
    default:
        return 1;
    }
}

}  // namespace

int KZfunc_roi_2d_control_init(OMobj_id ct, OMobj_id roi) {
    xp_long nn = 0;
    int ncomp = 0;
    // No nodes or no data means nothing is connected yet, which is a quiet 0. The tests after this
    // one concern a real field of the wrong kind and report.
    if (FLDget_nnodes_n(ct, &nn) != 1 || nn < 1) return 0;
    if (FLDget_node_data_ncomp(ct, &ncomp) != 1 || ncomp < 1) return 0;
    int veclen = 0, type = 0;
    if (FLDget_node_data_veclen(ct, 0, &veclen) != 1) return report("FLDget_node_data_veclen"), -1;
    if (veclen != 1) return report("node_data is not scalar."), -1;
    if (FLDget_node_data_type(ct, 0, &type) != 1) return report("FLDget_node_data_type"), -1;
    // The editing works on one 16-bit value per node, so other types and vectors are refused
    // before an edit can read them.
    if (type != DTYPE_SHORT) return report("node_data_type is not SHORT."), -1;

    return check_roi_matches(roi, nn, ncomp, veclen) == 1 ? 1 : -1;
}

int KZfunc_roi_2d_control_range(OMobj_id ct, int data, int axis, int slice, int thick1, int thick2, int* first,
                                int* last, int* slab) {
    // These settings need no look at the CT field: the current slice is handed back unchecked with
    // flag 0.
    if (data == 0 || data == 1 || data == 3) {
        *first = *last = slice;
        *slab = 0;
        return 1;
    }
    *first = *last = *slab = 0;
    int ndim = 0;
    Vol vol;
    if (!has_nodes(ct) || FLDget_ndim(ct, &ndim) != 1 || ndim != 3 || read_dims(ct, &vol) != 1) return 0;
    // The two limits may come in either order and are cut to the volume: 50 and -3 on 40 slices
    // give 0 to 39. A slab wholly above the volume, 50 to 60 on 40 slices, gives 50 to 39, for
    // which the loop in run_range does no step.
    int lo = std::min(thick1, thick2), hi = std::max(thick1, thick2);
    if (lo < 0) lo = 0;
    if (axis >= 0 && axis <= 2 && hi >= vol.n[axis]) hi = static_cast<int>(vol.n[axis] - 1);
    *first = lo;
    *last = hi;
    *slab = 1;
    return 1;
}

int KZroi_2d_control_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    Inputs in;
    const int r = read_inputs(obj, in);
    if (r != 1) return r;
    const int row = choose_row(in, seq);
    const int result = run_row(obj, row, in);
    // On failure the update stops here, so "undo_count" keeps its previous value.
    if (result != 1) return result;

    int count = 0;
    xp_long sn = 0;
    int nc = 0;
    // Each data component of the stock field is one undo level, so the component count is the
    // number of possible undos; a stock without nodes counts as 0.
    if (FLDget_nnodes_n(in.stk_data, &sn) == 1 && sn >= 1 && FLDget_node_data_ncomp(in.stk_data, &nc) == 1)
        count = nc;
    if (OMset_name_int_val(obj, OMstr_to_name("undo_count"), count) != 1)
        return KZmodule_error_set(kModule, "undo_count"), 0;
    return 1;
}
