// Separation of the preview region of the 3D ROI editor: two picks snapped onto the preview, then a search for
// the lowest CT threshold at which the parts of the two points no longer connect within the preview; the part
// of point 1 leaves the preview, the part of point 2 (grown back by the distance its nearest voxel moved) stays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "imgs/KZimgs.h"
#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "roi_3d.h"
#include "vols/KZvols.h"

using namespace kz::roi3d;

int KZfunc_roi_3d_control_stock_on_preview(int n, float* point, OMobj_id stock, OMobj_id roi_data) {
    {
        RoiVol v;
        if (v.read(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
        if (v.empty()) return 1;
        bool found = false;
        float best = 0;
        int bi = 0, bj = 0, bk = 0;
        const unsigned char* b = v.b;
        for (int k = 0; k < v.d[2]; ++k)
            for (int j = 0; j < v.d[1]; ++j)
                for (int i = 0; i < v.d[0]; ++i, ++b) {
                    if (!(*b & 128)) continue;
                    const double dx = v.x[i] - point[0], dy = v.y[j] - point[1], dz = v.z[k] - point[2];
                    const float d = static_cast<float>(dx * dx + dy * dy + dz * dz);
                    if (!found || d < best) found = true, best = d, bi = i, bj = j, bk = k;
                }
        if (found) point[0] = v.x[bi], point[1] = v.y[bj], point[2] = v.z[bk];
    }
    float pv[6];
    if (!get_floats(stock, "pick_val", pv, 6)) return report("set patameter(pick_val)"), -1;
    for (int a = 0; a < 3; ++a) pv[3 * (n - 1) + a] = point[a];
    if (!put_floats(stock, "pick_val", pv, 6)) return report("set patameter(pick_val)"), -1;
    if (!set_int(stock, "pick_set", n)) return -1;
    if (!set_int(stock, "box_set", 0)) return -1;
    return 1;
}

namespace {

int g_passes = 0;

struct Idx {
    int i = -1, j = -1, k = -1;
    bool none() const { return i < 0; }
};

// The search and split over the preview box; holds the progress range, the CT array and the work buffer.
class Separation {
public:
    Separation(RoiVol& v, const short* ct, const float* p1, const float* p2) : v_(v), ct_(ct), p1_(p1), p2_(p2) {}

    // The preview box; false when the volume holds no preview voxel.
    bool find_box() {
        const int* d = v_.d;
        for (int a = 0; a < 3; ++a) lo_[a] = d[a], hi_[a] = 0;
        const unsigned char* b = v_.b;
        for (int k = 0; k < d[2]; ++k)
            for (int j = 0; j < d[1]; ++j)
                for (int i = 0; i < d[0]; ++i, ++b)
                    if (*b & 128) {
                        const int c[3] = {i, j, k};
                        for (int a = 0; a < 3; ++a) lo_[a] = std::min(lo_[a], c[a]), hi_[a] = std::max(hi_[a], c[a]);
                    }
        for (int a = 0; a < 3; ++a) s_[a] = hi_[a] - lo_[a] + 1;
        return s_[0] > 0 && s_[1] > 0 && s_[2] > 0;
    }
    bool alloc() {
        work_.reset(new (std::nothrow) unsigned char[static_cast<size_t>(box_count())]);
        xx_.reset(new (std::nothrow) double[2 * static_cast<size_t>(s_[0])]);
        return work_ != nullptr && xx_ != nullptr;
    }
    int64_t box_count() const { return int64_t(s_[0]) * s_[1] * s_[2]; }
    int64_t vox(int i, int j, int k) const {
        return (lo_[0] + i) + int64_t(lo_[1] + j) * v_.d[0] + int64_t(lo_[2] + k) * v_.d[0] * v_.d[1];
    }
    int64_t at(const Idx& n) const { return n.i + int64_t(n.j) * s_[0] + int64_t(n.k) * s_[0] * s_[1]; }

    // Runs the threshold search; 1 separated (the work buffer holds the last fill), 0 not, -1 a fill failed.
    int search(float pitch, int* passes) {
        // the squared x distances of the box's columns to the two points
        double* const xx1 = xx_.get();
        double* const xx2 = xx_.get() + s_[0];
        for (int i = 0; i < s_[0]; ++i) {
            const double dx1 = v_.x[lo_[0] + i] - p1_[0], dx2 = v_.x[lo_[0] + i] - p2_[0];
            xx1[i] = dx1 * dx1, xx2[i] = dx2 * dx2;
        }
        int16_t thr = 600, step = -100;
        bool separated = false, last_filled = false;
        *passes = 0;
        while (step != 0 && (!separated || std::abs(step) >= 10) && thr >= 0 && thr <= 2000) {
            ++*passes;
            last_filled = false;
            Idx a, b;
            float da = 0, db = 0;
            unsigned char* w = work_.get();
            for (int k = 0; k < s_[2]; ++k) {
                const double dz1 = v_.z[lo_[2] + k] - p1_[2], dz2 = v_.z[lo_[2] + k] - p2_[2];
                const double zz1 = dz1 * dz1, zz2 = dz2 * dz2;
                for (int j = 0; j < s_[1]; ++j, w += s_[0]) {
                    // the row's candidates on whole vectors first, then the distances of those it holds
                    const unsigned char* rb = v_.b + vox(0, j, k);
                    const short* rc = ct_ + vox(0, j, k);
                    unsigned char any = 0;
                    for (int i = 0; i < s_[0]; ++i) {
                        const unsigned char on = static_cast<unsigned char>((rb[i] >> 7) & (rc[i] >= thr ? 1 : 0));
                        w[i] = on;
                        any |= on;
                    }
                    if (!any) continue;
                    const double dy1 = v_.y[lo_[1] + j] - p1_[1], dy2 = v_.y[lo_[1] + j] - p2_[1];
                    const double yy1 = dy1 * dy1, yy2 = dy2 * dy2;
                    for (int i = 0; i < s_[0]; ++i) {
                        if (!w[i]) continue;
                        // the squared distance in double, summed x, then y, then z, then rounded to float
                        const float d1 = static_cast<float>(xx1[i] + yy1 + zz1);
                        const float d2 = static_cast<float>(xx2[i] + yy2 + zz2);
                        if (a.none() || d1 < da) a = {i, j, k}, da = d1;
                        if (b.none() || d2 < db) b = {i, j, k}, db = d2;
                    }
                }
            }
            if (a.none()) {
                step = static_cast<int16_t>(-std::abs(step));
                thr = static_cast<int16_t>(thr + step);
                continue;
            }
            if (std::sqrt(da) > 10 * pitch || std::sqrt(db) > 10 * pitch) {
                step = static_cast<int16_t>(-std::abs(step));
                // Half a step down, at least one unit, so every pass moves the threshold.
                int move = static_cast<int>(0.5 * step);
                if (move == 0) move = -1;
                thr = static_cast<int16_t>(thr + move);
                continue;
            }
            if (first_.none()) first_ = b;
            const unsigned char paint = 128;
            if (KZvols_paint_roi(s_, b.i, b.j, b.k, &paint, work_.get()) != 1) return -1;
            const bool connected = work_[at(a)] == 128;
            if ((connected && step < 0) || (!connected && step > 0)) step = static_cast<int16_t>(-0.5 * step);
            separated = !connected;
            thr = static_cast<int16_t>(thr + step);
            n1_ = a, n2_ = b, last_filled = true;
        }
        return separated && last_filled ? 1 : 0;
    }

    // Grows the part of point 2 back, then removes the part of point 1 from the preview. 1, or -1 after a
    // failed dilation or fill (the ROI volume is then unchanged).
    int split(float pitch, const char** failed) {
        unsigned char* w = work_.get();
        int kmin = s_[2], kmax = -1;
        for (int k = 0; k < s_[2]; ++k)
            for (int64_t t = 0; t < int64_t(s_[0]) * s_[1]; ++t) {
                unsigned char& c = w[k * int64_t(s_[0]) * s_[1] + t];
                if (c != 128) c = 0;
                else kmin = std::min(kmin, k), kmax = std::max(kmax, k);
            }
        const float gx = std::fabs(v_.x[lo_[0] + n2_.i] - v_.x[lo_[0] + first_.i]);
        const float gy = std::fabs(v_.y[lo_[1] + n2_.j] - v_.y[lo_[1] + first_.j]);
        const float g = (gx + gy) / 2;
        const int n = static_cast<int>(std::ceil(g / pitch) + 1);
        const unsigned char paint = 128;
        if (n > 0) {
            const KimgDims dims{s_[0], s_[1], 1};
            for (int k = kmin; k <= kmax; ++k)
                if (KZimgs_morph_expand_image(n, &paint, dims, w + k * int64_t(s_[0]) * s_[1]) != 1)
                    return *failed = "KZimgs_morph_expand_image", -1;
        }
        for (int k = 0; k < s_[2]; ++k)
            for (int j = 0; j < s_[1]; ++j)
                for (int i = 0; i < s_[0]; ++i, ++w) *w = (v_.b[vox(i, j, k)] & 128) && *w != 128 ? 1 : 0;
        // Point 1 swallowed by the grown part of point 2: nothing of the preview is taken away.
        if (work_[at(n1_)] != 1) return 1;
        if (KZvols_paint_roi(s_, n1_.i, n1_.j, n1_.k, &paint, work_.get()) != 1)
            return *failed = "KZvols_paint_roi", -1;
        w = work_.get();
        for (int k = 0; k < s_[2]; ++k)
            for (int j = 0; j < s_[1]; ++j)
                for (int i = 0; i < s_[0]; ++i, ++w)
                    if (*w == 128) v_.b[vox(i, j, k)] &= 127;
        return 1;
    }

private:
    RoiVol& v_;
    const short* ct_;
    const float* p1_;
    const float* p2_;
    int lo_[3] = {0, 0, 0}, hi_[3] = {0, 0, 0}, s_[3] = {0, 0, 0};
    std::unique_ptr<unsigned char[]> work_;
    std::unique_ptr<double[]> xx_;
    Idx first_, n1_, n2_;
};

// The progress range of the separation, popped on every way out.
using Progress = KZmodule_progress;

}  // namespace

int kz::roi3d::last_search_passes() { return g_passes; }

int KZfunc_roi_3d_control_sepprev(OMobj_id in, OMobj_id roi_data, OMobj_id stock) {
    int pick_set = 0;
    if (!get_int(stock, "pick_set", &pick_set)) return -1;
    if (pick_set != 2) return 1;
    float pv[6];
    if (!get_floats(stock, "pick_val", pv, 6)) return KZmodule_error_get(kModule, "pick_val"), -1;
    char* ctp = nullptr;
    xp_long ct_size = 0;
    int type = DTYPE_SHORT;
    if (FLDget_node_data_n(in, 0, &type, &ctp, &ct_size, OM_GET_ARRAY_RD) != 1 || !ctp)
        return report("FLDget_node_data"), -1;
    struct CtHold {
        char* p;
        ~CtHold() {
            if (p) ARRfree_f(p, __FILE__, __LINE__);
        }
        void release() {
            ARRfree_f(p, __FILE__, __LINE__);
            p = nullptr;
        }
    } ct{ctp};
    RoiVol v;
    if (v.read(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
    if (v.empty()) return 1;
    if (type != DTYPE_SHORT || ct_size < v.count()) return report("FLDget_node_data"), -1;
    Separation sep(v, reinterpret_cast<const short*>(ctp), pv, pv + 3);
    // No preview voxel, or a grid without a pitch: nothing can be separated.
    if (!sep.find_box() || v.d[0] < 2 || v.d[1] < 2) return report("Divide Error!"), -1;
    if (!sep.alloc()) return report("memory allocation failure!"), -1;
    Progress prog;
    prog.at(10);
    const float pitch = (std::fabs(v.x[1] - v.x[0]) + std::fabs(v.y[1] - v.y[0])) / 2;
    int passes = 0;
    const int found = sep.search(pitch, &passes);
    g_passes = passes;
    if (found == -1) return report("KZvols_paint_roi"), -1;
    prog.at(50);
    ct.release();
    if (found == 0) return report("Divide Error!"), -1;
    const char* failed = nullptr;
    if (sep.split(pitch, &failed) != 1) return report(failed), -1;
    prog.at(80);
    prog.at(100);
    return 1;
}
