// The 3D ROI editor module "roi_3d_control": reads its ports and parameters, runs the one step the change asks
// for (init, stock of a pick or a box, a preview method, undo, or one of the five operations after a
// confirmation), writes "exec_flag" and redraws the point markers. Its state lives in the ROI volume and "stock".
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "misc/KZmisc.h"
#include "threads/threads.h"
#include "arr.h"
#include "err.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "roi_3d.h"

namespace kz::roi3d {

void report(const char* text) { KZmodule_error(kModule, text); }

bool get_int(OMobj_id obj, const char* name, int* v) { return KZmodule_params(obj, kModule).get(name, *v); }
bool set_int(OMobj_id obj, const char* name, int v) { return KZmodule_params(obj, kModule).set(name, v); }

namespace {
bool float_array(OMobj_id obj, const char* name, float* buf, int n, int mode) {
    OMobj_id a = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD);
    if (OMis_null_obj(a)) return false;
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long size = 0;
    if (OMget_array_sz_n(a, &type, &p, &size, mode) != 1 || !p) return false;
    const bool ok = size >= n;
    if (ok) {
        if (mode == OM_GET_ARRAY_RD)
            std::memcpy(buf, p, sizeof(float) * static_cast<size_t>(n));
        else
            std::memcpy(p, buf, sizeof(float) * static_cast<size_t>(n));
    }
    ARRfree_f(p, __FILE__, __LINE__);
    return ok;
}
}  // namespace

bool get_floats(OMobj_id obj, const char* name, float* out, int n) {
    return float_array(obj, name, out, n, OM_GET_ARRAY_RD);
}
bool put_floats(OMobj_id obj, const char* name, const float* v, int n) {
    return float_array(obj, name, const_cast<float*>(v), n, OM_GET_ARRAY_RW);
}

RoiVol::~RoiVol() {
    free_coords();
    if (b) ARRfree_f(b, __FILE__, __LINE__);
}
void RoiVol::free_coords() {
    delete[] x;
    delete[] y;
    delete[] z;
    x = y = z = nullptr;
}

}  // namespace kz::roi3d

using namespace kz::roi3d;

namespace {

// Coordinates along the three axes from a rectilinear grid's points (nx + ny + nz points) or a uniform grid's
// two corners.
bool axis_coords(const float* p, xp_long size, const int* d, float* x, float* y, float* z) {
    const xp_long nx = d[0], ny = d[1], nz = d[2];
    if (size >= 3 * (nx + ny + nz)) {
        for (xp_long i = 0; i < nx; ++i) x[i] = p[3 * i];
        for (xp_long j = 0; j < ny; ++j) y[j] = p[3 * (nx + j) + 1];
        for (xp_long k = 0; k < nz; ++k) z[k] = p[3 * (nx + ny + k) + 2];
        return true;
    }
    if (size != 6) return false;
    float* out[3] = {x, y, z};
    for (int a = 0; a < 3; ++a)
        for (int t = 0; t < d[a]; ++t)
            out[a][t] = d[a] > 1 ? p[a] + (p[3 + a] - p[a]) * static_cast<float>(t) / static_cast<float>(d[a] - 1)
                                 : p[a];
    return true;
}

}  // namespace

int KZfunc_roi_3d_control_setin(OMobj_id roi_data, int* dims, float** x, float** y, float** z,
                                unsigned char** bytes) {
    return kz::roi3d::read_volume(roi_data, kModule, OM_GET_ARRAY_RW, dims, x, y, z, bytes);
}

int kz::roi3d::read_volume(OMobj_id roi_data, const char* module, int mode, int* dims, float** x, float** y,
                           float** z, unsigned char** bytes) {
    auto report = [module](const char* text) { ERRverror("", 96, " %s : Error!! %s", module, text); };
    dims[0] = dims[1] = dims[2] = 0;
    *x = *y = *z = nullptr;
    *bytes = nullptr;
    xp_long nnodes = 0;
    int ndim = 0;
    if (FLDget_nnodes_n(roi_data, &nnodes) != 1 || nnodes < 1) return 1;
    if (FLDget_ndim(roi_data, &ndim) != 1) return 1;
    if (ndim != 3) return report("Invalid ndim in the input field, must be 3"), -1;
    int nspace = 0;
    if (FLDget_nspace(roi_data, &nspace) != 1) return report("FLDget_nspace"), -1;
    if (nspace != 3) return report("Invalid nspace in the input field, must be 3"), -1;
    int* dp = nullptr;
    int nd = 0;
    if (FLDget_dims(roi_data, &dp, &nd) != 1 || !dp) return 1;
    int d[3] = {0, 0, 0};
    const bool dims_ok = nd >= 3 && dp[0] > 0 && dp[1] > 0 && dp[2] > 0;
    if (dims_ok) std::memcpy(d, dp, sizeof d);
    ARRfree_f(dp, __FILE__, __LINE__);
    if (!dims_ok) return 1;
    const int64_t count = int64_t(d[0]) * d[1] * d[2];
    float* pts = nullptr;
    xp_long psize = 0;
    if (FLDget_points_n(roi_data, &pts, &psize, OM_GET_ARRAY_RD) != 1 || !pts) return report("FLDget_points"), -1;
    int ncomp = 0;
    int veclen = 0, type = 0;
    auto fail = [&](const char* text, int r) {
        ARRfree_f(pts, __FILE__, __LINE__);
        if (text) report(text);
        return r;
    };
    if (FLDget_node_data_ncomp(roi_data, &ncomp) != 1 || ncomp < 1) return fail(nullptr, 0);
    if (FLDget_node_data_veclen(roi_data, 0, &veclen) != 1) return fail("FLDget_node_data_veclen", -1);
    if (veclen != 1) return fail("node_data is not scalar.", -1);
    if (FLDget_node_data_type(roi_data, 0, &type) != 1) return fail("FLDget_node_data_type", -1);
    if (type != DTYPE_BYTE) return fail("node_data_type is not BYTE.", -1);
    char* data = nullptr;
    xp_long dsize = 0;
    int dtype = DTYPE_BYTE;
    if (FLDget_node_data_n(roi_data, 0, &dtype, &data, &dsize, mode) != 1 || !data)
        return fail("FLDget_node_data", -1);
    if (dsize < count) {
        ARRfree_f(data, __FILE__, __LINE__);
        return fail("FLDget_node_data", -1);
    }
    float* cx = new (std::nothrow) float[static_cast<size_t>(d[0])];
    float* cy = new (std::nothrow) float[static_cast<size_t>(d[1])];
    float* cz = new (std::nothrow) float[static_cast<size_t>(d[2])];
    const bool have = cx && cy && cz;
    const bool coords_ok = have && axis_coords(pts, psize, d, cx, cy, cz);
    if (!coords_ok) {
        delete[] cx;
        delete[] cy;
        delete[] cz;
        ARRfree_f(data, __FILE__, __LINE__);
        return fail(have ? "FLDget_points" : "memory allocation failure!", -1);
    }
    ARRfree_f(pts, __FILE__, __LINE__);
    std::memcpy(dims, d, sizeof d);
    *x = cx, *y = cy, *z = cz;
    *bytes = reinterpret_cast<unsigned char*>(data);
    return 1;
}

int KZfunc_roi_3d_control_init(OMobj_id in, int reset, OMobj_id stock, OMobj_id out, OMobj_id out2) {
    xp_long n = 0;
    if (FLDget_nnodes_n(in, &n) != 1 || n < 1) {
        KZgeom_init_output(out);
        KZgeom_init_output(out2);
    }
    if (reset == 0) {
        if (!set_int(stock, "pick_set", 0)) return -1;
        if (!set_int(stock, "box_set", 0)) return -1;
    }
    return 1;
}

int KZfunc_roi_3d_control_stock1(const float* point, OMobj_id stock) {
    if (!put_floats(stock, "pick_val", point, 3)) return report("set patameter(pick_val)"), -1;
    if (!set_int(stock, "pick_set", 1)) return -1;
    if (!set_int(stock, "box_set", 0)) return -1;
    return 1;
}

int KZfunc_roi_3d_control_stock2(const float* box, OMobj_id stock) {
    if (!put_floats(stock, "box_val", box, 4)) return report("set patameter(box_val)"), -1;
    if (!set_int(stock, "pick_set", 0)) return -1;
    if (!set_int(stock, "box_set", 1)) return -1;
    return 1;
}

int kz::roi3d::preview_marked(OMobj_id roi_data) {
    RoiVol v;
    if (v.read_only(roi_data) != 1) return -1;
    const unsigned char* b = v.b;
    const int64_t n = v.count();
    std::atomic<bool> marked{false};
    kz::run_parts(kz::parts_for(n, 1 << 20), n, [&](int64_t lo, int64_t hi, int) {
        unsigned char any = 0;
        for (int64_t i = lo; i < hi; i += 4096) {
            if (marked.load(std::memory_order_relaxed)) return;
            const int64_t e = std::min(hi, i + 4096);
            for (int64_t k = i; k < e; ++k) any |= b[k];
            if (any & 128) {
                marked.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    return marked.load() ? 1 : 0;
}

// Blocks of 64 bytes without a mark are only read, so that the untouched part of the volume is not written back
// to memory; they are looked at as four vectors.
unsigned char kz::roi3d::clear_marks(unsigned char* b, int64_t lo, int64_t hi) {
    const Vec16 marks = Vec16{} + 128, keep = Vec16{} + 127;
    Vec16 all = {};
    int64_t i = lo;
    for (; i + 64 <= hi; i += 64) {
        const Vec16 w0 = load16(b + i), w1 = load16(b + i + 16), w2 = load16(b + i + 32), w3 = load16(b + i + 48);
        const Vec16 any = (w0 | w1) | (w2 | w3);
        all |= any;
        if (!any16(any & marks)) continue;
        store16(b + i, w0 & keep), store16(b + i + 16, w1 & keep);
        store16(b + i + 32, w2 & keep), store16(b + i + 48, w3 & keep);
    }
    unsigned char tail = 0;
    for (; i < hi; ++i) tail |= b[i] &= 127;
    const Words2 w = reinterpret_cast<Words2>(all & keep);
    uint64_t folded = w[0] | w[1];
    for (int s = 32; s >= 8; s /= 2) folded |= folded >> s;
    return static_cast<unsigned char>(folded | tail);
}

int KZfunc_roi_3d_control_undo(OMobj_id roi_data) {
    // Looked at first: the volume is fetched for writing, and announced as changed, only when it holds a
    // preview mark to clear (as a compared fetch would announce it).
    const int marked = preview_marked(roi_data);
    if (marked == -1) return report("KZfunc_roi_3d_control_setin"), -1;
    if (marked == 0) return 1;
    RoiVol v;
    if (v.read_to_change(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
    v.free_coords();
    unsigned char* b = v.b;
    const int64_t n = v.count();
    kz::run_parts(kz::parts_for(n, 1 << 20), n, [b](int64_t lo, int64_t hi, int) { clear_marks(b, lo, hi); });
    return 1;
}

int KZfunc_roi_3d_control_execute(int operation, int roigrp, int des_roigrp, OMobj_id roi_data) {
    if (roigrp < 0 || roigrp > 7 || des_roigrp < 1 || des_roigrp > 7 || operation < 0 || operation > 4) return 1;
    RoiVol v;
    if (v.read(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
    v.free_coords();
    if (v.empty()) return 1;
    unsigned char* b = v.b;
    const int64_t n = v.count();
    // An empty preview is nothing to apply (extract would otherwise clear every voxel outside it).
    bool any = false;
    for (int64_t i = 0; i < n && !any; ++i) any = (b[i] & 128) != 0;
    if (!any) return 1;
    const unsigned char keep = roigrp == 0 ? 128 : static_cast<unsigned char>(255 - (1u << (roigrp - 1)));
    const unsigned char keep2 = keep & 127;
    const unsigned char dest = static_cast<unsigned char>(1u << (des_roigrp - 1));
    // every byte rewritten, a preview voxel's one way and the others' the other, without a branch, so that the
    // loops run on whole vectors of bytes
    auto apply = [b, n](auto marked, auto other) {
        for (int64_t i = 0; i < n; ++i) {
            const unsigned char v = b[i];
            b[i] = (v & 128) ? marked(v) : other(v);
        }
    };
    auto same = [](unsigned char v) { return v; };
    switch (operation) {
    case 0:
        apply([](unsigned char v) { return static_cast<unsigned char>(v & 127); },
              [keep](unsigned char v) { return static_cast<unsigned char>(v & keep); });
        break;
    case 1:
        apply([keep2](unsigned char v) { return static_cast<unsigned char>(v & keep2); }, same);
        break;
    case 2:
        apply([keep2, dest](unsigned char v) { return static_cast<unsigned char>((v & keep2) | dest); }, same);
        break;
    case 3:
        apply([dest](unsigned char v) { return static_cast<unsigned char>((v & 127) | dest); }, same);
        break;
    default:
        apply([dest](unsigned char v) { return static_cast<unsigned char>(v & 127 & ~dest); }, same);
        break;
    }
    return 1;
}

namespace {

const char* const kTexts[7][2] = {
    {"Extract preview region, OK?", "プレビュー(赤色)領域だけを抽出します。よろしいですか？"},
    {"Extract preview region from selected ROI, OK?",
     "プレビュー(赤色)領域だけを指定ROIグループから抽出します。よろしいですか？"},
    {"Delete preview region, OK?", "プレビュー(赤色)領域だけを削除します。よろしいですか？"},
    {"Delete preview region from selected ROI, OK?",
     "プレビュー(赤色)領域だけを指定ROIグループから削除します。よろしいですか？"},
    {"Move preview region from selected ROI to target ROI, OK?",
     "プレビュー(赤色)領域だけを指定ROIから目的ROIへ移動します。よろしいですか？"},
    {"Additional copy preview region from selected ROI to target ROI, OK?",
     "プレビュー(赤色)領域だけを指定ROIから目的ROIへコピーします。よろしいですか？"},
    {"Delete preview region from target ROI, OK?",
     "プレビュー(赤色)領域だけを目的ROIグループから削除します。よろしいですか？"},
};

// The nine int objects of the change tests, in the order of the update's reads.
const char* const kInts[9] = {"refresh", "preview", "undo", "extract", "delete", "trans", "copy", "des_del", "mode"};
enum { kRefresh, kPreview, kUndo, kExtract, kDelete, kTrans, kCopy, kDesDel, kMode };

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); }

// Size of an array member; -1 when it cannot be read.
xp_long array_size(OMobj_id arr) {
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(arr, &type, &p, &n, OM_GET_ARRAY_RD) != 1) return -1;
    if (p) ARRfree_f(p, __FILE__, __LINE__);
    return n;
}

int fail(const char* text) { return report(text), 0; }

}  // namespace

int KZroi_3d_control_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    const bool en = KZlang_check_lang() == 1;
    const char* text[7];
    for (int t = 0; t < 7; ++t) text[t] = kTexts[t][en ? 0 : 1];

    const OMobj_id in = sub(obj, "in"), prim_in = sub(obj, "prim_in"), mat_in = sub(obj, "mat_in");
    const OMobj_id roi_xform = sub(obj, "roi_xform"), stock = sub(obj, "stock");
    OMobj_id id[9];
    int v[9];
    for (int t = 0; t < 9; ++t) {
        id[t] = sub(obj, kInts[t]);
        if (OMget_int_val(id[t], &v[t]) != 1) return KZmodule_error_get(kModule, kInts[t]), 0;
    }
    int edition = 0, factor = 0, roigrp = 0, des_roigrp = 0, mous_act = 0, exec_flag = 0, pick_set = 0;
    struct Named {
        OMobj_id on;
        const char* name;
        int* val;
    } named[] = {{obj, "edition", &edition},     {obj, "factor", &factor},         {obj, "roigrp", &roigrp},
                 {obj, "des_roigrp", &des_roigrp}, {obj, "mous_act", &mous_act},   {stock, "exec_flag", &exec_flag},
                 {stock, "pick_set", &pick_set}};
    for (auto& nm : named)
        if (!get_int(nm.on, nm.name, nm.val)) return 0;
    const int mode = v[kMode];
    auto changed = [seq](OMobj_id o) { return OMchanged(o, seq) != 0; };

    // Mouse input.
    int pick_state = 0;
    bool box_on = false;
    float point[3] = {0, 0, 0}, box[4] = {0, 0, 0, 0};
    if (mous_act) {
        if (mode == 0 || (mode == 2 && exec_flag == 1)) {
            if (changed(sub(obj, "pick_in")) && get_floats(obj, "pick_in", point, 3))
                pick_state = mode == 0 ? 1 : pick_set == 1 ? 3 : 2;
        } else if (mode == 1 || mode == 2) {
            const OMobj_id rmin = sub(obj, "roi_min");
            if (changed(rmin) && array_size(rmin) == 2 && array_size(sub(obj, "roi_max")) == 2)
                box_on = get_floats(obj, "roi_min", box, 2) && get_floats(obj, "roi_max", box + 2, 2);
        }
    }

    const OMobj_id roi_data = sub(obj, "roi_data"), out = sub(obj, "out"), out2 = sub(obj, "out2");
    const OMobj_id out3 = sub(obj, "out3");
    auto trig = [&](int t) { return changed(id[t]) && v[t] != 0; };
    auto step = [](int r, const char* name) { return r == 1 ? 1 : (report(name), 0); };
    auto draw = [&]() {
        return step(KZfunc_roi_3d_control_draw(roi_data, roigrp, factor, out, out2, &exec_flag),
                    "KZfunc_roi_3d_control_draw");
    };
    auto clear_stock = [&]() {
        if (!set_int(stock, "pick_set", 0)) return 0;
        if (!set_int(stock, "box_set", 0)) return 0;
        return 1;
    };
    auto preview = [&](int r, const char* name) { return step(r, name) ? draw() : 0; };

    int ok = 1;
    if (changed(in)) {
        ok = step(KZfunc_roi_3d_control_init(in, 0, stock, out, out2), "KZfunc_roi_3d_control_init");
        if (ok) exec_flag = 0;
    } else if (changed(prim_in)) {
        ok = step(KZfunc_roi_3d_control_init(in, 1, stock, out, out2), "KZfunc_roi_3d_control_init");
    } else if (trig(kRefresh)) {
        ok = draw();
    } else if (pick_state == 1) {
        ok = step(KZfunc_roi_3d_control_stock1(point, stock), "KZfunc_roi_3d_control_stock1");
    } else if (box_on) {
        ok = step(KZfunc_roi_3d_control_stock2(box, stock), "KZfunc_roi_3d_control_stock2");
    } else if (pick_state == 2 || pick_state == 3) {
        ok = step(KZfunc_roi_3d_control_stock_on_preview(pick_state - 1, point, stock, roi_data),
                  "KZfunc_roi_3d_control_stock_on_preview");
    } else if (trig(kPreview)) {
        if (mode == 0)
            ok = preview(KZfunc_roi_3d_control_picprev(stock, roigrp, roi_data), "KZfunc_roi_3d_control_picprev");
        else if (mode == 1 || (mode == 2 && exec_flag == 0))
            ok = preview(KZfunc_roi_3d_control_boxprev(stock, roigrp, roi_xform, roi_data),
                         "KZfunc_roi_3d_control_boxprev");
        else if (mode == 2)
            ok = preview(KZfunc_roi_3d_control_sepprev(in, roi_data, stock), "KZfunc_roi_3d_control_sepprev");
        else if (mode == 3)
            ok = preview(KZfunc_roi_3d_control_toolprev(prim_in, mat_in, roigrp, roi_data),
                         "KZfunc_roi_3d_control_toolprev");
    } else if (trig(kUndo)) {
        const int r = KZfunc_roi_3d_control_undo_draw(roi_data, roigrp, factor, out, out2, &exec_flag);
        ok = r == -2 ? step(-1, "KZfunc_roi_3d_control_draw") : step(r, "KZfunc_roi_3d_control_undo");
        if (ok) ok = clear_stock();
    } else {
        struct Op {
            int trigger, text, text3, operation;
        } const ops[] = {{kExtract, 0, 1, 0}, {kDelete, 2, 3, 1}, {kTrans, 4, 4, 2}, {kCopy, 5, 5, 3},
                         {kDesDel, 6, 6, 4}};
        for (const Op& op : ops) {
            if (!trig(op.trigger)) continue;
            const char* q = text[edition == 3 ? op.text3 : op.text];
            if (ERRsync_yesno_dialog(1, "VOXARA", q) != 0) {
                ok = preview(KZfunc_roi_3d_control_execute(op.operation, roigrp, des_roigrp, roi_data),
                             "KZfunc_roi_3d_control_execute");
                if (ok) ok = clear_stock();
            } else {
                exec_flag = 1;
            }
            break;
        }
    }
    if (!ok) return 0;
    if (!set_int(stock, "exec_flag", exec_flag)) return 0;
    if (KZfunc_roi_3d_control_modedraw(stock, mode, out3) != 1) return fail("KZfunc_roi_3d_control_modedraw");
    return 1;
}
