// The module frame of "roi_effect": reads its ports and parameters, runs the one step that the change asks for,
// and redraws the picked point after every update. Between updates the module holds no volume: its state is
// the group "stock" and the bit files in "tmpdir".
#include "roi_effect.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "futil/KZfutil.h"
#include "arr.h"
#include "err.h"
#include "geom/KZgeom.h"
#include "vols/KZvols.h"

namespace kz::roieff {

void report(const char* text) { KZmodule_error(kModule, text); }

// The callers pass 1024-byte buffers for out, which carry no length of their own. A false return
// has already been reported, so they only pass the failure on.
bool tmp_path(const char* tmpdir, const char* name, char* out) {
    if (KZfutil_get_arbtmpname(tmpdir, name, ".xyz", out) == 1) return true;
    report("KZfutil_get_arbtmpname");
    return false;
}

bool get_int(OMobj_id obj, const char* name, int* v) { return KZmodule_params(obj, kModule).get(name, *v); }

bool set_int(OMobj_id obj, const char* name, int v) { return KZmodule_params(obj, kModule).set(name, v); }

// Reports nothing itself, so each caller decides what a failure means: read_inputs only notes it
// in pick_ok, while picdraw reports it. An array longer than n is accepted and its first n values
// are taken; on failure v keeps its old contents.
bool get_floats(OMobj_id obj, const char* name, float* v, int n) {
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long size = 0;
    OMobj_id a = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD);
    if (OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_RD) != 1 || !p) return false;
    KitArray hold(p);
    if (size < n) return false;
    for (int i = 0; i < n; ++i) v[i] = static_cast<float*>(p)[i];
    return true;
}

// Clearing first lets one object read several files in turn, as drawout does. The second clear
// drops whatever a failed read left behind, so a false return leaves null pointers.
bool BitFile::read(const char* path) {
    clear();
    if (KZvols_files_roibit_read(path, dims, bdims, &k, &x, &y, &z, &bits) == 1) return true;
    clear();
    report("KZvols_files_roibit_read");
    return false;
}

// The arrays are released with free, so they must come from malloc. Nulling the pointers makes a
// repeated clear harmless; dims, bdims and k keep their old values and mean nothing until the next
// read.
void BitFile::clear() {
    std::free(x);
    std::free(y);
    std::free(z);
    std::free(bits);
    x = y = z = nullptr;
    bits = nullptr;
}

void KitArray::reset() {
    if (p_) ARRfree_f(p_, __FILE__, __LINE__);
    p_ = nullptr;
}

}  // namespace kz::roieff

using namespace kz::roieff;

namespace {

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); }

// The five bit files of the module, in the order init deletes them.
const char* const kFiles[5] = {"tmp_x", "tmp_y", "tmp_z", "org_xyz", "img_xyz"};

// The ports and parameters of one update.
struct Inputs {
    OMobj_id in_org, in_ctm, in_filter, roi_data, out, out2, out3, stock;
    // The ids are kept beside the values because a trigger needs both: OMchanged asks about the
    // id, and the value tells whether the flag is set.
    OMobj_id id_clear, id_gocalc, id_pickin, id_preview, id_execute, id_redraw;
    std::string tmpdir;
    int dispmode = 0, redraw = 0, threstype = 0, thresval = 0, gocalc = 0, clear = 0, pickact = 0;
    int preview = 0, roigrp = 0, execute = 0;
    // False when md2_pickin cannot be read or holds fewer than three floats. That does not fail
    // the update, it only rules out the pick step.
    bool pick_ok = false;
    float pickin[3] = {0, 0, 0};
    int window[2] = {0, 0};
};

// 1, or 0 after a reported failure.
int read_inputs(OMobj_id obj, Inputs& in) {
    in.in_org = sub(obj, "in_org");
    in.in_ctm = sub(obj, "in_ctm");
    in.in_filter = sub(obj, "in_filter");
    char* dir = nullptr;
    if (OMget_name_str_val(obj, OMstr_to_name("tmpdir"), &dir, 0) != 1 || !dir) {
        // The call can fail with dir still null, and free accepts null, so one branch serves both
        // cases.
        std::free(dir);
        return KZmodule_error_get(kModule, "tmpdir"), 0;
    }
    in.tmpdir = dir;
    std::free(dir);
    // Leaves about half of the 1024-byte path buffers for the file name and suffix that tmp_path
    // adds.
    if (in.tmpdir.size() > 512) return KZmodule_error_get(kModule, "tmpdir"), 0;
    struct Named {
        const char* name;
        int* val;
    } first[] = {{"dispmode", &in.dispmode},     {"redraw", &in.redraw},       {"md1_threstype", &in.threstype},
                 {"md1_thresval", &in.thresval}, {"md1_gocalc", &in.gocalc},   {"md1_clear", &in.clear},
                 {"md2_pickact", &in.pickact}},
      second[] = {{"md2_preview", &in.preview}, {"md2_roigrp", &in.roigrp}, {"md2_execute", &in.execute}};
    for (auto& n : first)
        if (!get_int(obj, n.name, n.val)) return 0;
    in.pick_ok = get_floats(obj, "md2_pickin", in.pickin, 3);
    for (auto& n : second)
        if (!get_int(obj, n.name, n.val)) return 0;
    // The threshold is one end of the window and the other end stays open. With md1_thresval 300,
    // type 0 gives {300, INT_MAX} and any other type gives {INT_MIN, 300}.
    in.window[0] = in.threstype == 0 ? in.thresval : INT_MIN;
    in.window[1] = in.threstype == 0 ? INT_MAX : in.thresval;
    in.id_clear = sub(obj, "md1_clear");
    in.id_gocalc = sub(obj, "md1_gocalc");
    in.id_pickin = sub(obj, "md2_pickin");
    in.id_preview = sub(obj, "md2_preview");
    in.id_execute = sub(obj, "md2_execute");
    in.id_redraw = sub(obj, "redraw");
    in.roi_data = sub(obj, "roi_data");
    in.out = sub(obj, "out");
    in.out2 = sub(obj, "out2");
    in.out3 = sub(obj, "out3");
    in.stock = sub(obj, "stock");
    return 1;
}

}  // namespace

// At most one step runs per update, and the order of the tests is the priority. If in_org changes
// together with a set md1_gocalc, only init runs and the filter request is not carried over.
int KZroi_effect_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    Inputs in;
    if (read_inputs(obj, in) != 1) return 0;
    // Both conditions are needed: setting a flag back to 0 is also a change and must not start the
    // step, and a flag left at 1 must not start it again on unrelated updates.
    auto on = [seq_num](OMobj_id id, int value) { return OMchanged(id, seq_num) != 0 && value != 0; };
    const char* dir = in.tmpdir.c_str();
    const char* step = nullptr;
    int rc = 1;
    if (OMchanged(in.in_org, seq_num) || on(in.id_clear, in.clear)) {
        step = "KZfunc_roi_effect_init";
        rc = KZfunc_roi_effect_init(dir, in.out, in.out2, in.out3, in.stock);
    } else if (on(in.id_gocalc, in.gocalc)) {
        step = "KZfunc_roi_effect_3dfilter";
        rc = KZfunc_roi_effect_3dfilter(in.in_org, in.in_ctm, in.in_filter, in.window, in.dispmode, dir, in.out,
                                        in.out2, in.stock);
    } else if (OMchanged(in.id_pickin, seq_num) && in.pick_ok && in.pickact != 0) {
        // Only stores the position; the point becomes visible through the picdraw call at the end
        // of the same update.
        step = "KZfunc_roi_effect_stock";
        rc = KZfunc_roi_effect_stock(in.pickin[0], in.pickin[1], in.pickin[2], in.stock);
    } else if (on(in.id_preview, in.preview)) {
        step = "KZfunc_roi_effect_preview";
        rc = KZfunc_roi_effect_preview(in.in_filter, in.dispmode, dir, in.out2, in.out3, in.stock);
    } else if (on(in.id_execute, in.execute)) {
        step = "KZfunc_roi_effect_execute";
        rc = KZfunc_roi_effect_execute(in.in_filter, dir, in.roigrp, in.roi_data, in.out2, in.out3, in.stock);
    } else if (on(in.id_redraw, in.redraw)) {
        step = "KZfunc_roi_effect_drawout";
        rc = KZfunc_roi_effect_drawout(dir, in.dispmode, in.out, in.out2, in.stock);
    }
    // step stays null when no branch was taken, and the update then goes straight on to the picked
    // point.
    if (step && rc != 1) return report(step), 0;
    if (KZfunc_roi_effect_picdraw(in.stock, in.out3) != 1) return report("KZfunc_roi_effect_picdraw"), 0;
    return 1;
}

int KZfunc_roi_effect_init(const char* tmpdir, OMobj_id out, OMobj_id out2, OMobj_id out3, OMobj_id stock) {
    // Without a folder (a module not yet joined to a project) there are no files to delete.
    for (const char* name : kFiles) {
        if (!tmpdir || !*tmpdir) break;
        char path[1024];
        if (!tmp_path(tmpdir, name, path)) return -1;
        // The result is not checked, so a file that was never written does not stop the reset.
        KZfutil_delete_file(path);
    }
    KZgeom_init_output(out);
    KZgeom_init_output(out2);
    KZgeom_init_output(out3);
    // The flags must fall together with the files: drawout reads a file whenever its flag is
    // non-zero, and would fail on a deleted one.
    for (const char* flag : {"pick_set", "stk_org", "stk_img"})
        if (!set_int(stock, flag, 0)) return -1;
    return 1;
}

int KZfunc_roi_effect_stock(float px, float py, float pz, OMobj_id stock) {
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long n = 0;
    OMobj_id a = OMfind_subobj(stock, OMstr_to_name("pick_val"), OM_OBJ_RW);
    if (OMget_array_sz_n(a, &type, &p, &n, OM_GET_ARRAY_WR) != 1 || !p || n < 3) {
        if (p) ARRfree_f(p, __FILE__, __LINE__);
        return report("set patameter(pick_val)"), -1;
    }
    float* v = static_cast<float*>(p);
    v[0] = px, v[1] = py, v[2] = pz;
    ARRfree_f(p, __FILE__, __LINE__);
    // Set last, after the coordinates are written, so a failed write never marks a new pick as
    // present.
    return set_int(stock, "pick_set", 1) ? 1 : -1;
}

// out3 is emptied before anything is checked, so with no pick stored the old point disappears and
// the call still succeeds.
int KZfunc_roi_effect_picdraw(OMobj_id stock, OMobj_id out3) {
    KZgeom_init_output(out3);
    int set = 0;
    if (!get_int(stock, "pick_set", &set)) return -1;
    if (set == 0) return 1;
    float pt[3];
    if (!get_floats(stock, "pick_val", pt, 3)) return KZmodule_error_get(kModule, "pick_val"), -1;
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return report("KZgeom_create"), -1;
    const int ok = KZgeom_add_cell(b, pt, nullptr, 1, 0) == 1 && KZgeom_set_output(out3, b) == 1;
    KZgeom_free(b);
    return ok ? 1 : (report("KZgeom_set_output"), -1);
}

int KZfunc_roi_effect_drawout(const char* tmpdir, int dispmode, OMobj_id out, OMobj_id out2, OMobj_id stock) {
    // Both flags and both paths are obtained before the outputs are cleared, so a failure up to
    // there leaves the current drawing in place.
    int org = 0, img = 0;
    if (!get_int(stock, "stk_org", &org) || !get_int(stock, "stk_img", &img)) return -1;
    char org_path[1024], img_path[1024];
    if (!tmp_path(tmpdir, "org_xyz", org_path) || !tmp_path(tmpdir, "img_xyz", img_path)) return -1;
    KZgeom_init_output(out);
    KZgeom_init_output(out2);
    BitFile f;
    if (org != 0) {
        if (!f.read(org_path)) return -1;
        f.draw(dispmode, out);
        f.clear();
    }
    // A zero flag is no error: out2 simply stays empty.
    if (img == 0) return 1;
    if (!f.read(img_path)) return -1;
    f.draw(dispmode, out2);
    return 1;
}

void KZfunc_roi_effect_bitdraw(const int32_t* dims, const int32_t* bdims, int32_t k, const double* x,
                               const double* y, const double* z, const unsigned char* bits, int dispmode,
                               OMobj_id out) {
    const int64_t nx = dims[0], ny = dims[1], nz = dims[2], rb = bdims[0];
    // k feeds the slice step t, and a step of 0 would keep the slice loop from ending.
    if (k < 1) k = 1;
    // s is the step within a slice, t the step between slices. With k = 4, mode 1 gives s 2 and t
    // 8, mode 3 gives s 2 and t 4, and the default gives 1 and 4.
    int64_t s = 1, t = k;
    switch (dispmode) {
    case 1: s = 2, t = 2 * static_cast<int64_t>(k); break;
    case 2: s = 3, t = 3 * static_cast<int64_t>(k); break;
    case 3: s = 2; break;
    case 4: s = 3; break;
    default: break;
    }
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return;
    auto bit = [&](int64_t i, int64_t j, int64_t r) {
        // Rows are packed eight voxels to a byte, highest bit first, with rb bytes per row. For i
        // = 10, j = 2, r = 0 and rb = 8 this tests byte 17 with mask 0x20.
        return (bits[r * rb * ny + j * rb + (i >> 3)] & (0x80u >> (i & 7))) != 0;
    };
    // Starting at s and stopping before n - s keeps the neighbour tests inside the slice. A slice
    // no wider than 2 * s in either direction therefore draws nothing.
    for (int64_t r = 0; r < nz; r += t)
        for (int64_t j = s; j < ny - s; j += s)
            for (int64_t i = s; i < nx - s; i += s) {
                if (!bit(i, j, r)) continue;
                // The neighbours are s voxels away, so the outline is that of the thinned grid.
                // With s = 2 and columns 4 to 12 set over many rows, an inner row draws i = 4,
                // whose neighbour 2 is clear, and drops i = 6.
                const int n = bit(i - s, j, r) + bit(i + s, j, r) + bit(i, j - s, r) + bit(i, j + s, r);
                if (n >= 4) continue;
                const float pt[3] = {static_cast<float>(x[i]), static_cast<float>(y[j]), static_cast<float>(z[r])};
                KZgeom_add_cell(b, pt, nullptr, 1, 0);
            }
    KZgeom_set_output(out, b);
    KZgeom_free(b);
}
