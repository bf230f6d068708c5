// The bone-axis modules' frame: the work state, the moves of axes between it and the bone-axis group (init,
// clear, accept, release, delete, read from another project) and the update that picks one action per call.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "arr.h"
#include "err.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_mesh.h"
#include "futil/KZfutil.h"
#include "geom/KZgeom.h"
#include "manipul/common/KZbaxis.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

// Runs one call of the mesh or the geometry module; the two records here give the name used in
// reports and the flag that selects the geometry variant. update reads the parameters, chooses an
// action, runs it and then redraws from what is stored. State between calls lives in two objects:
// stock holds the axis being made, which get_wk and set_wk move to and from KZbaxis_work, and the
// group holds the finished parts with a calc flag for each. accept carries an axis from stock to
// the group and release carries it back. The actions return 1 or -1, update returns 1 or 0.
const KZbaxis_module KZbaxis_mesh = {"boneaxismesh", false};
const KZbaxis_module KZbaxis_geom = {"boneaxisgeom", true};

namespace {

// Each segment (0, 0, 0) to (0, 0, 1), each direction (0, 0, 1).
void default_segments(double* pts) {
    // Five segments of six doubles fill the whole array of 30. The fill covers the start point and
    // the end's x and y; the end's z is 1 so that the segment has a length and a direction.
    for (int s = 0; s < 5; ++s) {
        std::fill(pts + 6 * s, pts + 6 * s + 5, 0.0);
        pts[6 * s + 5] = 1;
    }
}
void default_vectors(double* v) {
    for (int s = 0; s < 5; ++s) {
        v[3 * s] = v[3 * s + 1] = 0;
        v[3 * s + 2] = 1;
    }
}

// One axis part of the group.
struct Part {
    int type = 0;
    // The layout depends on type. Types 0 to 2 keep the axis ends at 0..5; type 1 adds its three
    // set points at 6..14, type 2 its six at 6..23 and their three fractions at 24..26. Type 3
    // keeps three segments at 0..17, the trochanter point at 18..20 and two values of the head fit
    // at 21 and 22.
    double point[30];
    double vector[15];
    double alpha[5] = {0, 0, 0, 0, 0};
    double beta[5] = {0, 0, 0, 0, 0};
    Part() {
        default_segments(point);
        default_vectors(vector);
    }
};

// Guards the calc arrays, which are indexed by the part number. The actions treat an invalid
// number as nothing to do and return 1, not as a failure.
bool valid_no(int no) { return no >= 0 && no < kz::baxis::kParts; }

// The four wrappers from here on report the failing call themselves, so their callers just return
// -1.
int get_part(const KZbaxis_module& m, OMobj_id group, int no, Part& p) {
    if (KZvacs_get_baxis_parts(group, no, &p.type, p.point, p.vector, p.alpha, p.beta) != 1)
        return kz::baxis::fail(m, "KZvacs_get_baxis_parts");
    return 1;
}
int set_part(const KZbaxis_module& m, OMobj_id group, int no, const Part& p) {
    if (KZvacs_set_baxis_parts(group, no, p.type, p.point, p.vector, p.alpha, p.beta) != 1)
        return kz::baxis::fail(m, "KZvacs_set_baxis_parts");
    return 1;
}
int get_calc(const KZbaxis_module& m, OMobj_id group, int* calc) {
    if (KZvacs_get_baxis_calc(group, calc) != 1) return kz::baxis::fail(m, "KZvacs_get_baxis_calc");
    return 1;
}
int set_calc(const KZbaxis_module& m, OMobj_id group, const int* calc) {
    if (KZvacs_set_baxis_calc(group, calc) != 1) return kz::baxis::fail(m, "KZvacs_set_baxis_calc");
    return 1;
}

bool get_array(const KZbaxis_module& m, OMobj_id g, const char* name, double* v, int n) {
    OMobj_id item = OMfind_subobj(g, OMstr_to_name(name), OM_OBJ_RD);
    if (OMis_null_obj(item) || kz::vacs::copy_array(item, OM_TYPE_DOUBLE, v, n, false) != 1) {
        KZmodule_error_get(m.name, name);
        return false;
    }
    return true;
}
bool set_array(const KZbaxis_module& m, OMobj_id g, const char* name, const double* v, int n) {
    OMobj_id item = OMfind_subobj(g, OMstr_to_name(name), OM_OBJ_RW);
    // copy_array has one signature for both directions, the last argument being false to read and
    // true to write, hence the cast of a source that is not meant to change.
    if (OMis_null_obj(item) || kz::vacs::copy_array(item, OM_TYPE_DOUBLE, const_cast<double*>(v), n, true) != 1) {
        KZmodule_error_set(m.name, name);
        return false;
    }
    return true;
}

// Writes 0 into "wk_nset" and "wk_count" and 0.5 into every fraction.
int reset_counts(const KZbaxis_module& m, OMobj_id stock) {
    // The old points, vectors and angles stay in stock. With nset and count both 0, work_state
    // draws none of them, and the next pick starts a new axis.
    const double half[5] = {0.5, 0.5, 0.5, 0.5, 0.5};
    KZmodule_params p(stock, m.name);
    return p.set("wk_nset", 0) && p.set("wk_count", 0) && set_array(m, stock, "wk_perc", half, 5) ? 1 : -1;
}

}  // namespace

// Gives the arrays valid defaults, because callers often fill just a part of them. When release
// restores a type 0 axis, for instance, the entries from 6 on go to stock as these unit segments.
KZbaxis_work::KZbaxis_work() {
    default_segments(setpoint);
    default_segments(point);
    default_vectors(vector);
    std::fill(perc, perc + 5, 0.5);
    std::fill(alpha, alpha + 5, 0.0);
    std::fill(beta, beta + 5, 0.0);
}

namespace kz::baxis {

// Returns -1 so that a caller can report and leave in one statement.
int fail(const M& m, const char* text) {
    KZmodule_error(m.name, text);
    return -1;
}

// Builds names such as "KZfunc_boneaxismesh_draw" for the reports. The pointer refers to one
// string per thread and is good until the next call there, so two results cannot be held at once.
const char* step(const M& m, const char* what) {
    thread_local std::string s;
    s = std::string("KZfunc_") + m.name + "_" + what;
    return s.c_str();
}

// The target arrays must have room for 30, 30, 15, 5, 5 and 5 doubles, in the order of the
// arguments; pack expects the same lengths.
void unpack(const KZbaxis_work& w, int* pre, int* type, int* nset, int* count, double* setpoint, double* point,
            double* vector, double* perc, double* alpha, double* beta) {
    *pre = w.pre_type;
    *type = w.type;
    *nset = w.nset;
    *count = w.count;
    std::copy(w.setpoint, w.setpoint + 30, setpoint);
    std::copy(w.point, w.point + 30, point);
    std::copy(w.vector, w.vector + 15, vector);
    std::copy(w.perc, w.perc + 5, perc);
    std::copy(w.alpha, w.alpha + 5, alpha);
    std::copy(w.beta, w.beta + 5, beta);
}

KZbaxis_work pack(const double* setpoint, const double* point, const double* vector, const double* perc,
                  const double* alpha, const double* beta) {
    // Type, nset and count are not among the arguments, since set_wk takes them separately and
    // ignores those inside the struct.
    KZbaxis_work w;
    std::copy(setpoint, setpoint + 30, w.setpoint);
    std::copy(point, point + 30, w.point);
    std::copy(vector, vector + 15, w.vector);
    std::copy(perc, perc + 5, w.perc);
    std::copy(alpha, alpha + 5, w.alpha);
    std::copy(beta, beta + 5, w.beta);
    return w;
}

int get_wk(const M& m, OMobj_id stock, KZbaxis_work& w) {
    KZmodule_params p(stock, m.name);
    // Reading stops at the first member that fails, which leaves w partly filled; the callers give
    // it up on -1.
    const bool ok = p.get("pre_axistype", w.pre_type) && p.get("wk_axistype", w.type) && p.get("wk_nset", w.nset) &&
                    p.get("wk_count", w.count) && get_array(m, stock, "wk_setpoint", w.setpoint, 30) &&
                    get_array(m, stock, "wk_point", w.point, 30) && get_array(m, stock, "wk_vector", w.vector, 15) &&
                    get_array(m, stock, "wk_perc", w.perc, 5) && get_array(m, stock, "wk_alpha", w.alpha, 5) &&
                    get_array(m, stock, "wk_beta", w.beta, 5);
    return ok ? 1 : -1;
}

int set_wk(const M& m, OMobj_id stock, int type, int nset, int count, const KZbaxis_work& w) {
    KZmodule_params p(stock, m.name);
    // One type goes into both pre_axistype and wk_axistype, which marks the stored numbers as
    // belonging to the chosen method. accept and femural compare the two to notice a method
    // changed afterwards.
    const bool ok = p.set("pre_axistype", type) && p.set("wk_axistype", type) && p.set("wk_nset", nset) &&
                    p.set("wk_count", count) && set_array(m, stock, "wk_setpoint", w.setpoint, 30) &&
                    set_array(m, stock, "wk_point", w.point, 30) && set_array(m, stock, "wk_vector", w.vector, 15) &&
                    set_array(m, stock, "wk_perc", w.perc, 5) && set_array(m, stock, "wk_alpha", w.alpha, 5) &&
                    set_array(m, stock, "wk_beta", w.beta, 5);
    return ok ? 1 : -1;
}

int init0(const M& m, int flag, int type, OMobj_id stock) {
    KZmodule_params p(stock, m.name);
    // A zero flag keeps both types as they are. init passes the part's calc flag here, so choosing
    // an empty part leaves the current method alone, while a part with an axis brings its own
    // type.
    if (flag != 0 && !(p.set("pre_axistype", type) && p.set("wk_axistype", type))) return -1;
    return reset_counts(m, stock);
}

int init(const M& m, OMobj_id group, int no, OMobj_id stock) {
    if (!valid_no(no)) return 1;
    int calc[kParts];
    Part part;
    if (get_calc(m, group, calc) != 1 || get_part(m, group, no, part) != 1) return -1;
    if (init0(m, calc[no], part.type, stock) != 1) return fail(m, step(m, "init0"));
    return 1;
}

// Leaves the types alone, so the same method goes on with no points.
int clear(const M& m, OMobj_id stock) { return reset_counts(m, stock); }

int accept(const M& m, OMobj_id group, int no, OMobj_id stock, int* status) {
    *status = 0;
    KZbaxis_work w;
    if (get_wk(m, stock, w) != 1) return fail(m, step(m, "get_wk"));
    if (w.nset == 0 || !valid_no(no)) return 1;
    // The method was switched after the axis was computed, so the numbers in stock do not belong
    // to wk_axistype. Status 3 tells this to the caller, and neither stock nor the group is
    // changed.
    if (w.pre_type != w.type) {
        *status = 3;
        return 1;
    }
    Part part;
    part.type = w.type;
    // Copies n doubles from setpoint into the part behind its axis ends: 9 for three points, 18
    // for six.
    auto take = [&](int from, int to, int n) { std::copy(w.setpoint + from, w.setpoint + from + n, part.point + to); };
    switch (w.type) {
        case 0:
        case 1:
        case 2:
            std::copy(w.point, w.point + 6, part.point);
            std::copy(w.vector, w.vector + 3, part.vector);
            part.alpha[0] = w.alpha[0];
            part.beta[0] = w.beta[0];
            if (w.type == 1) take(0, 6, 9);
            if (w.type == 2) {
                take(0, 6, 18);
                // The part has no field of its own for the fractions, so they travel in point at
                // 24..26, right after the six points; release reads them back from there.
                std::copy(w.perc, w.perc + 3, part.point + 24);
            }
            break;
        case 3:
            // The 23 values are three segments (18), the trochanter point (3) and the two head fit
            // values (2). The nine vector values are the directions of the three segments.
            std::copy(w.point, w.point + 23, part.point);
            std::copy(w.vector, w.vector + 9, part.vector);
            std::copy(w.alpha, w.alpha + 3, part.alpha);
            std::copy(w.beta, w.beta + 3, part.beta);
            break;
        default:
            break;
    }
    int calc[kParts];
    if (get_calc(m, group, calc) != 1) return -1;
    calc[no] = 1;
    if (set_calc(m, group, calc) != 1 || set_part(m, group, no, part) != 1) return -1;
    // Once the axis is in the group the work state is emptied, and the type is kept so that the
    // next axis can be made by the same method.
    if (init0(m, 1, w.type, stock) != 1) return fail(m, step(m, "init0"));
    return 1;
}

int release(const M& m, OMobj_id group, int no, OMobj_id stock) {
    if (!valid_no(no)) return 1;
    int calc[kParts];
    if (get_calc(m, group, calc) != 1) return -1;
    // An empty part has nothing to hand back, and the work state is left as it is.
    if (calc[no] == 0) return 1;
    Part part;
    if (get_part(m, group, no, part) != 1) return -1;
    // Just the flag is cleared. The part's numbers stay in the group, but draw shows a part by its
    // flag and so no longer draws it.
    calc[no] = 0;
    if (set_calc(m, group, calc) != 1) return -1;
    KZbaxis_work w;
    auto first_axis = [&] {
        std::copy(part.vector, part.vector + 3, w.vector);
        w.alpha[0] = part.alpha[0];
        w.beta[0] = part.beta[0];
    };
    switch (part.type) {
        case 0:
            // accept stores no separate set points for type 0, so the two axis ends serve as both
            // set points and axis.
            std::copy(part.point, part.point + 6, w.setpoint);
            std::copy(part.point, part.point + 6, w.point);
            first_axis();
            break;
        case 1:
            std::copy(part.point + 6, part.point + 15, w.setpoint);
            std::copy(part.point, part.point + 6, w.point);
            first_axis();
            break;
        case 2:
            // Undoes the layout written by accept: six points from 6 and three fractions from 24.
            std::copy(part.point + 6, part.point + 24, w.setpoint);
            std::copy(part.point, part.point + 6, w.point);
            std::copy(part.point + 24, part.point + 27, w.perc);
            first_axis();
            break;
        case 3:
            // femural takes the head axis ends from setpoint 6..11 and the head fit values from
            // point 21 and 22, so both arrays receive the block.
            std::copy(part.point, part.point + 23, w.setpoint);
            std::copy(part.point, part.point + 23, w.point);
            first_axis();
            break;
        default:
            break;
    }
    // With nset 1 and count 0 the released axis counts as computed, so update sends the next pick
    // to an updating action such as 22 instead of starting afresh.
    if (set_wk(m, stock, part.type, 1, 0, w) != 1) return fail(m, step(m, "set_wk"));
    return 1;
}

int remove(const M& m, OMobj_id group, int no, OMobj_id stock) {
    const char* text = KZlang_text("Delete selected axis?", "指定軸を削除しますか？");
    if (!valid_no(no)) return 1;
    int calc[kParts];
    if (get_calc(m, group, calc) != 1) return -1;
    if (calc[no] == 0) return 1;
    // The question comes after the checks, so it is not asked for an empty part, and before the
    // first write, so that answering no changes nothing.
    if (ERRsync_yesno_dialog(1, "VOXARA", text) == 0) return 1;
    // Read for its type alone, which init0 then makes the current method.
    Part part;
    if (get_part(m, group, no, part) != 1) return -1;
    calc[no] = 0;
    if (set_calc(m, group, calc) != 1) return -1;
    if (init0(m, 1, part.type, stock) != 1) return fail(m, step(m, "init0"));
    return 1;
}

namespace {

// The bone-axis block of the other project's ".mesh" (".geom") file.
int read_file_axes(const M& m, const char* name, int* calc, KaxisPart* axes) {
    std::string file;
    if (!kz::filname(name, m.geom ? ".geom" : ".mesh", file))
        return fail(m, m.geom ? "KZfutil_get_filname(GEOM_NM)" : "KZfutil_get_filname(MESH_NM)");
    if (m.geom) {
        // The form starts zeroed and is freed on success and failure alike. The axes are therefore
        // copied out first, and the return code is tested after the free.
        PRJform_geom g{};
        const int r = KZforms_read_geom_head(file.c_str(), &g);
        if (r == 1) {
            std::copy(g.axis_calc, g.axis_calc + KZ_NAXIS, calc);
            std::copy(g.axis, g.axis + KZ_NAXIS, axes);
        }
        KZforms_free_geom(&g);
        if (r != 1) return fail(m, "KZforms_read_geom_head");
    } else {
        PRJform_mesh h{};
        const int r = KZforms_read_mesh_head(file.c_str(), &h);
        if (r == 1) {
            std::copy(h.axis_calc, h.axis_calc + KZ_NAXIS, calc);
            std::copy(h.axis, h.axis + KZ_NAXIS, axes);
        }
        KZforms_free_mesh(&h);
        if (r != 1) return fail(m, "KZforms_read_mesh_head");
    }
    return 1;
}

int put_file_part(const M& m, OMobj_id group, int no, const KaxisPart& a) {
    if (KZvacs_set_baxis_parts(group, no, a.axistype, a.point, a.vector, a.alpha, a.beta) != 1)
        return fail(m, "KZvacs_set_baxis_parts");
    return 1;
}

}  // namespace

int read(const M& m, OMobj_id in, OMobj_id group, const char* name, int mode, int no, OMobj_id stock, int* fcnt,
         int* scnt) {
    *fcnt = *scnt = 0;
    int nn = 0, nt = 0;
    float* nodes = nullptr;
    int* tris = nullptr;
    float box[6];
    // The mesh itself is not used here; the call just checks that there is an input with nodes,
    // and its arrays are released at once.
    const int r = getin_data(m, in, &nn, &nt, &nodes, &tris, box);
    if (nodes) ARRfree(nodes);
    if (tris) ARRfree(tris);
    if (r < 0) return fail(m, step(m, "getin_data"));
    if (r == 0 || nn < 1 || !valid_no(no)) return 1;

    int fcalc[KZ_NAXIS] = {0, 0, 0, 0, 0};
    KaxisPart axes[KZ_NAXIS]{};
    if (read_file_axes(m, name, fcalc, axes) != 1) return -1;
    for (int i = 0; i < KZ_NAXIS; ++i)
        if (fcalc[i] != 0) ++*fcnt;
    // A file without axes ends here with both counts 0 and the group unchanged, in mode 0 as well.
    if (*fcnt == 0) return 1;

    int flag = 0, type = 0;
    // Mode 0 replaces the group: flags and numbers of all parts come from the file, so an axis
    // whose part is empty in the file is lost. scnt then equals fcnt.
    if (mode == 0) {
        if (set_calc(m, group, fcalc) != 1) return -1;
        for (int i = 0; i < KZ_NAXIS; ++i) {
            if (put_file_part(m, group, i, axes[i]) != 1) return -1;
            if (fcalc[i] != 0) ++*scnt;
        }
        flag = fcalc[no];
        type = axes[no].axistype;
    } else {
        // Mode 1 adds: parts already in use are kept, and the file's axes go into the free ones.
        // With all five flags at 1 there is no room, and fcnt is returned with scnt still 0.
        int calc[kParts];
        if (get_calc(m, group, calc) != 1) return -1;
        int used = 0;
        for (int c : calc) used += c;
        if (used == 5) return 1;
        bool waiting[KZ_NAXIS];
        for (int i = 0; i < KZ_NAXIS; ++i) waiting[i] = fcalc[i] != 0;
        for (int v = 0; v < kParts; ++v) {
            // The search starts at the selected part and wraps round, taking the file's axes in
            // their own order. With no = 3, parts 0 and 3 free and axes 1 and 4 in the file, part
            // 3 gets axis 1 and part 0 gets axis 4, so scnt is 2. Axes left over when the parts
            // run out are dropped.
            const int g = (no + v) % kParts;
            if (calc[g] != 0) continue;
            for (int i = 0; i < KZ_NAXIS; ++i) {
                if (!waiting[i]) continue;
                if (put_file_part(m, group, g, axes[i]) != 1) return -1;
                ++*scnt;
                calc[g] = 1;
                waiting[i] = false;
                break;
            }
        }
        if (set_calc(m, group, calc) != 1) return -1;
        // Read again because the selected part may just have received an axis, whose type the work
        // state must then follow.
        Part part;
        if (get_part(m, group, no, part) != 1) return -1;
        flag = calc[no];
        type = part.type;
    }
    if (init0(m, flag, type, stock) != 1) return fail(m, step(m, "init0"));
    return 1;
}

// ---------------- the update ----------------

namespace {

// Three float values of an array member; false when it cannot be read or holds fewer.
bool read_floats(OMobj_id item, float* out, int n) {
    if (OMis_null_obj(item)) return false;
    return kz::vacs::copy_array(item, OM_TYPE_FLOAT, out, n, false) == 1;
}

}  // namespace

int update(const M& m, OMobj_id obj, int seq) {
    KZmodule_params p(obj, m.name);
    auto find = [&](const char* n) { return OMfind_subobj(obj, OMstr_to_name(n), OM_OBJ_RW); };
    const OMobj_id in = find("in"), group = find("baxisForm"), roi = find("roi_in"), stock = find("stock");
    const OMobj_id out[3] = {find("out1"), find("out2"), find("out3")};

    int active = 0;
    if (!p.get("active", active)) return 0;
    // The inactive geometry module stops here with its outputs untouched. The mesh module goes on:
    // it resets the work state through action 1 and initialises its outputs before leaving.
    if (m.geom && active == 0) return 1;
    int pick_active = 0, t_clear = 0, t_accept = 0, t_release = 0, t_delete = 0, no = 0, method = 0;
    double scale = 0, scale2 = 0;
    if (!(p.get("pick_active", pick_active) && p.get("clear", t_clear) && p.get("accept", t_accept) &&
          p.get("release", t_release) && p.get("delete", t_delete) && p.get("baxis_no", no) &&
          p.get("scale", scale) && p.get("scale2", scale2) && p.at(stock).get("wk_axistype", method)))
        return 0;

    // These are read for the current method alone. For the other methods they stay 0 or empty, so
    // their triggers cannot fire below.
    int set_coords = 0, line = 0, md3_perc = 0, md5_copy = 0, md5_add = 0;
    double degree = 0;
    float scoord[3] = {0, 0, 0}, ecoord[3] = {0, 0, 0};
    std::string prjname;
    switch (method) {
        case 0:
            if (!p.get("set_coords", set_coords)) return 0;
            // A short or missing coordinate array counts as (0, 0, 0) and is reported.
            if (!read_floats(find("scoord"), scoord, 3)) p.fail_get("scoord");
            if (!read_floats(find("ecoord"), ecoord, 3)) p.fail_get("ecoord");
            break;
        case 1:
            if (!(p.get("md2_line", line) && p.get("md2_degree", degree))) return 0;
            break;
        case 2:
            if (!(p.get("md3_line", line) && p.get("md3_perc", md3_perc))) return 0;
            break;
        case 4: {
            char* s = nullptr;
            OMobj_id item = find("md5_prjname");
            // At most 511 characters are taken. A missing or unreadable name leaves prjname empty,
            // which later blocks both file actions without failing the update.
            if (!OMis_null_obj(item) && OMget_str_val(item, &s, 0) == 1 && s) prjname.assign(s, strnlen(s, 511));
            std::free(s);
            if (!(p.get("md5_copy", md5_copy) && p.get("md5_add", md5_add))) return 0;
            break;
        }
        default:
            break;
    }
    int nset = 0, count = 0;
    if (!p.at(stock).get("wk_nset", nset)) return 0;
    if (!m.geom && !p.at(stock).get("wk_count", count)) return 0;

    // A new pick (or, for the femoral method of the mesh module, the ROI range trigger).
    bool pick = false, femoral_trigger = false;
    float pick_in[3] = {0, 0, 0};
    if (pick_active != 0 && method >= 0 && method <= 3) {
        if (method == 3 && !m.geom && count < 0) {
            float rmin[2], rmax[2];
            OMobj_id mn = find("roi_min");
            femoral_trigger = p.changed("roi_min", seq) && kz::vacs::item_size(obj, "roi_min") == 2 &&
                              read_floats(mn, rmin, 2) && read_floats(find("roi_max"), rmax, 2);
        } else if (p.changed("pick_in", seq)) {
            // A pick counts in the call in which pick_in changed. If its three values cannot be
            // read, the fault is reported and the call goes on without a pick.
            pick = read_floats(find("pick_in"), pick_in, 3);
            if (!pick) p.fail_get("pick_in");
        }
    }

    // A trigger needs a change and a non-zero value, so setting a button back from 1 to 0 does not
    // run its action again.
    auto fired = [&](const char* name, int value) { return value != 0 && p.changed(name, seq); };
    const bool name_ok = prjname.size() >= 2;
    // The first match wins, so a call runs at most one action. A new input or part number comes
    // before the buttons, and the buttons before picks: if baxis_no and accept change together,
    // init runs and nothing is accepted. Codes 21 to 23 belong to method 0, the 30s to 1, the 40s
    // to 2, 51 to 3 and the 60s to 4; 0 means redraw only.
    int action = 0;
    if ((!m.geom && active == 0) || p.changed("in", seq) || p.changed("baxis_no", seq))
        action = 1;
    else if (fired("clear", t_clear))
        action = 2;
    else if (fired("accept", t_accept))
        action = 3;
    else if (fired("release", t_release))
        action = 4;
    else if (fired("delete", t_delete))
        action = 5;
    else if (method == 0 && pick)
        action = nset == 0 ? 21 : 22;
    else if (method == 0 && fired("set_coords", set_coords))
        action = 23;
    else if (method == 1 && pick)
        action = nset == 0 ? 31 : 32;
    else if (method == 1 && p.changed("md2_degree", seq))
        action = 33;
    else if (method == 2 && pick)
        action = nset == 0 ? 41 : 42;
    else if (method == 2 && p.changed("md3_perc", seq))
        action = 43;
    else if (method == 3 && pick)  // a femoral trigger without a picked point has no point to work from
        action = 51;
    else if (method == 4 && name_ok && fired("md5_copy", md5_copy))
        action = 61;
    else if (method == 4 && name_ok && fired("md5_add", md5_add))
        action = 62;
    (void)femoral_trigger;

    int status = 0, r = 1, fcnt = 0, scnt = 0;
    const char* what = nullptr;
    // Sends the coordinates back to the object after a pick, once point2 or point2_upd has had the
    // two arrays.
    auto write_coords = [&] {
        KZmodule_own_writes quiet(obj);
        OMset_array(find("scoord"), OM_TYPE_FLOAT, scoord, 3, OM_SET_ARRAY_COPY);
        OMset_array(find("ecoord"), OM_TYPE_FLOAT, ecoord, 3, OM_SET_ARRAY_COPY);
    };
    switch (action) {
        case 1: r = init(m, group, no, stock), what = "init"; break;
        case 2: r = clear(m, stock), what = "clear"; break;
        case 3: r = accept(m, group, no, stock, &status), what = "accept"; break;
        case 4: r = release(m, group, no, stock), what = "release"; break;
        case 5: r = remove(m, group, no, stock), what = "delete"; break;
        case 21: r = point2(m, in, pick_in, scoord, ecoord, stock), what = "2point"; break;
        case 22: r = point2_upd(m, in, pick_in, scoord, ecoord, stock), what = "2point_upd"; break;
        case 23: r = point2_coord(m, in, scoord, ecoord, stock), what = "2point_coord"; break;
        case 31: r = point3(m, in, pick_in, stock), what = "3point"; break;
        case 32: r = point3_upd(m, in, pick_in, stock), what = "3point_upd"; break;
        case 33:
            // A zero angle is skipped with r still 1, so the call goes straight on to the redraw.
            if (std::fabs(static_cast<float>(degree)) > 1e-10)
                r = point3_change(m, in, line, static_cast<float>(degree), stock, &status), what = "3point_change";
            break;
        case 41: r = point6(m, in, pick_in, stock), what = "6point"; break;
        case 42: r = point6_upd(m, in, pick_in, stock), what = "6point_upd"; break;
        case 43: r = point6_change(m, in, line, md3_perc, stock, &status), what = "6point_change"; break;
        case 51: r = femural(m, in, pick_in, stock, roi, &status), what = "femural"; break;
        case 61:
        // The code less 61 is the mode of read: 61 gives 0, replace, and 62 gives 1, add.
        case 62: r = read(m, in, group, prjname.c_str(), action - 61, no, stock, &fcnt, &scnt), what = "read"; break;
        default: break;
    }
    // Leaves before the outputs are initialised and before status is written. what is set wherever
    // r is, so it is not null here.
    if (r != 1) {
        fail(m, step(m, what));
        return 0;
    }
    {
        KZmodule_own_writes quiet(obj);
        if (action == 21 || action == 22) write_coords();
        if (action == 51 && !m.geom && !p.set("out_clear", 1)) return 0;
        if (action == 61 || action == 62) {
            if (!(p.set("md5_on", 1) && p.set("md5_fcnt", fcnt) && p.set("md5_scnt", scnt))) return 0;
        } else {
            // Any action other than the two file reads switches md5_on off again; the result of
            // this write is not checked.
            OMset_name_int_val(obj, OMstr_to_name("md5_on"), 0);
        }
        // A call without an action keeps the status of the previous one, so a plain redraw does
        // not wipe it.
        if (action > 0 && !p.set("status", status)) return 0;
    }
    for (const OMobj_id& o : out) KZgeom_init_output(o);
    if (active == 0) return 1;
    // The first size is the radius of the cylinders, the second the size of the diamonds.
    const float sizes[2] = {static_cast<float>(scale), static_cast<float>(scale2)};
    // line is the selected edge of method 1 or 2 and stays 0 for the others.
    if (draw(m, group, no, sizes, stock, line, out[0], out[1], out[2]) != 1) {
        fail(m, step(m, "draw"));
        return 0;
    }
    return 1;
}

}  // namespace kz::baxis
