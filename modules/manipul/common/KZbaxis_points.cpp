// Bone axes from two, three or six picked points or from typed coordinates: the line extension over the
// model's box, the plane axis of three points, and the pick, update and adjustment steps of the three methods.
#include <algorithm>
#include <cmath>
#include <string>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_rot.h"
#include "manipul/common/KZbaxis.h"
#include "misc/KZmodule.h"

namespace kz::baxis {

namespace {

constexpr const char* kRange = "the line cannot be extended over the model (values out of range).";

bool coincide(const double* a, const double* b) {
    return std::fabs(a[0] - b[0]) < 1e-10 && std::fabs(a[1] - b[1]) < 1e-10 && std::fabs(a[2] - b[2]) < 1e-10;
}
bool equal(const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
bool finite3(const double* a) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }

// The number of unit steps of direction v that carry p out of the box [lo, hi] (0 when p lies outside).
// Computed directly per axis, so that a huge box costs no more than a small one; -1 when it cannot be
// counted (a non-finite value, or more steps than a double counts exactly).
double steps_out(const float* lo, const float* hi, const double* p, const double* v) {
    auto inside = [&](const double* q) {
        for (int k = 0; k < 3; ++k)
            if (!(lo[k] <= q[k] && q[k] <= hi[k])) return false;
        return true;
    };
    if (!inside(p)) return 0;
    // The first n at which one coordinate leaves its range; that coordinate stays out for every later n.
    double n = HUGE_VAL;
    for (int k = 0; k < 3; ++k) {
        if (v[k] > 0)
            n = std::min(n, std::floor((hi[k] - p[k]) / v[k]) + 1);
        else if (v[k] < 0)
            n = std::min(n, std::floor((lo[k] - p[k]) / v[k]) + 1);
    }
    if (!std::isfinite(n) || n > 9.0e15) return -1;
    // Rounding in the division can put the count one off: settle it on the points themselves.
    double q[3];
    auto at = [&](double s) {
        for (int k = 0; k < 3; ++k) q[k] = p[k] + s * v[k];
        return q;
    };
    n = std::max(n, 1.0);
    while (n > 1 && !inside(at(n - 1))) n -= 1;
    while (inside(at(n))) n += 1;
    return n;
}

// Walks both ends of a line out of the box: s backwards along v, e forwards. false (reported) when a value is
// not finite.
bool extend(const M& m, const float* lo, const float* hi, double* s, double* e, const double* v) {
    double back[3] = {-v[0], -v[1], -v[2]};
    const double ns = steps_out(lo, hi, s, back), ne = steps_out(lo, hi, e, v);
    if (ns < 0 || ne < 0) {
        fail(m, kRange);
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        s[k] -= ns * v[k];
        e[k] += ne * v[k];
    }
    return true;
}

// The model check and the work state read at the start of every method step: 1 go on, 0 nothing to do, -1
// failure (reported).
int begin(const M& m, OMobj_id in, OMobj_id stock, float* box, KZbaxis_work& w) {
    int nn = 0, nt = 0;
    const int r = getin_param(m, in, &nn, &nt, box);
    if (r < 0) return fail(m, step(m, "getin_param"));
    if (r == 0 || nn < 1) return 0;
    if (get_wk(m, stock, w) != 1) return fail(m, step(m, "get_wk"));
    return 1;
}

// Sets "wk_count" to 0 and reports text ("set parameter(wk_count)" when that set fails).
int restart(const M& m, OMobj_id stock, const char* text) {
    if (!KZmodule_params(stock, m.name).set("wk_count", 0)) return -1;
    return fail(m, text);
}

int finish(const M& m, OMobj_id stock, int type, KZbaxis_work& w, const double* line, const double* dir, double a,
           double b) {
    std::copy(line, line + 6, w.point);
    std::copy(dir, dir + 3, w.vector);
    w.alpha[0] = a;
    w.beta[0] = b;
    if (type == 0) std::copy(line, line + 6, w.setpoint);
    if (set_wk(m, stock, type, 1, 0, w) != 1) return fail(m, step(m, "set_wk"));
    return 1;
}

void widen(const float* p, double* out) {
    for (int k = 0; k < 3; ++k) out[k] = p[k];
}

// Squared distance of each of n set points from the pick, rounded to float; the nearest (lowest index on a tie).
int nearest(const double* pts, int n, const double* p) {
    int j = 0;
    float dj = 0;
    for (int i = 0; i < n; ++i) {
        const double* q = pts + 3 * i;
        const float d = static_cast<float>((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                           (q[2] - p[2]) * (q[2] - p[2]));
        if (i == 0 || dj > d) {
            j = i;
            dj = d;
        }
    }
    return j;
}

// The three pair points of the six-point method.
void pair_points(const KZbaxis_work& w, double* mp) {
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            const double a = w.setpoint[6 * i + k], b = w.setpoint[6 * i + 3 + k];
            mp[3 * i + k] = a + w.perc[i] * (b - a);
        }
}
bool any_coincide(const double* p) {
    return coincide(p, p + 3) || coincide(p, p + 6) || coincide(p + 3, p + 6);
}

}  // namespace

int lineext(const M& m, const float* bmin, const float* bmax, double* line, double* dir, double* alpha,
            double* beta) {
    if (equal(line, line + 3)) return fail(m, "Point is same coordinates !!");
    if (!finite3(line) || !finite3(line + 3)) return fail(m, kRange);
    if (KZcalc_measure_point2nvectd(line, line + 3, dir) != 1) return fail(m, "KZcalc_measure_point2nvectd");
    if (!extend(m, bmin, bmax, line, line + 3, dir)) return -1;
    KZcalc_rot_vec2zaxis_yxdegd(dir, alpha, beta);
    return 1;
}

int plane(const M& m, const float* bmin, const float* bmax, const double* pts, double* normal, double* line,
          double* alpha, double* beta) {
    if (equal(pts, pts + 3) || equal(pts, pts + 6) || equal(pts + 3, pts + 6))
        return fail(m, "Point is same coordinates !!");
    if (KZcalc_measure_unit_normd(pts, normal) != 1) return fail(m, "KZcalc_measure_unit_normd");
    double g[3];
    KZcalc_measure_centred(3, pts, g);
    for (int k = 0; k < 3; ++k) {
        line[k] = g[k] + normal[k];
        line[3 + k] = g[k] - normal[k];
    }
    // S walks along +N, E along -N.
    if (!finite3(line) || !finite3(line + 3)) return fail(m, kRange);
    if (!extend(m, bmin, bmax, line + 3, line, normal)) return -1;
    KZcalc_rot_vec2zaxis_yxdegd(normal, alpha, beta);
    return 1;
}

// ---------------- two points ----------------

int point2(const M& m, OMobj_id in, const float* pick, float* start, float* end, OMobj_id stock) {
    float box[6];
    KZbaxis_work w;
    const int b = begin(m, in, stock, box, w);
    if (b != 1) return b;
    const int count = w.pre_type != w.type ? 0 : w.count;
    double p[3];
    widen(pick, p);
    if (count == 0) {
        std::copy(pick, pick + 3, start);
        std::copy(p, p + 3, w.setpoint);
        if (set_wk(m, stock, 0, 0, 1, w) != 1) return fail(m, step(m, "set_wk"));
        return 1;
    }
    if (coincide(p, w.setpoint)) return restart(m, stock, "Point is same coordinates !!");
    std::copy(pick, pick + 3, end);
    std::copy(p, p + 3, w.setpoint + 3);
    double line[6], dir[3], a = 0, be = 0;
    std::copy(w.setpoint, w.setpoint + 6, line);
    if (lineext(m, box, box + 3, line, dir, &a, &be) != 1) return fail(m, step(m, "lineext"));
    return finish(m, stock, 0, w, line, dir, a, be);
}

int point2_upd(const M& m, OMobj_id in, const float* pick, float* start, float* end, OMobj_id stock) {
    float box[6];
    KZbaxis_work w;
    const int b = begin(m, in, stock, box, w);
    if (b != 1) return b;
    if (w.nset == 0) return 1;
    if (w.pre_type != w.type) {
        if (point2(m, in, pick, start, end, stock) != 1) return fail(m, step(m, "2point"));
        return 1;
    }
    double p[3];
    widen(pick, p);
    auto d2 = [&](const double* q) {
        return (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
    };
    if (d2(w.setpoint + 3) < d2(w.setpoint)) {
        std::copy(pick, pick + 3, end);
        std::copy(p, p + 3, w.setpoint + 3);
    } else {
        std::copy(pick, pick + 3, start);
        std::copy(p, p + 3, w.setpoint);
    }
    if (coincide(w.setpoint, w.setpoint + 3)) return fail(m, "Point is same coordinates !!");
    double line[6], dir[3], a = 0, be = 0;
    std::copy(w.setpoint, w.setpoint + 6, line);
    if (lineext(m, box, box + 3, line, dir, &a, &be) != 1) return fail(m, step(m, "lineext"));
    return finish(m, stock, 0, w, line, dir, a, be);
}

int point2_coord(const M& m, OMobj_id in, const float* start, const float* end, OMobj_id stock) {
    float box[6];
    KZbaxis_work w;
    const int b = begin(m, in, stock, box, w);
    if (b != 1) return b;
    if (std::fabs(start[0] - end[0]) < 1e-10 && std::fabs(start[1] - end[1]) < 1e-10 &&
        std::fabs(start[2] - end[2]) < 1e-10)
        return restart(m, stock, "Point is same coordinates !!");
    widen(start, w.setpoint);
    widen(end, w.setpoint + 3);
    double line[6], dir[3], a = 0, be = 0;
    std::copy(w.setpoint, w.setpoint + 6, line);
    if (lineext(m, box, box + 3, line, dir, &a, &be) != 1) return fail(m, step(m, "lineext"));
    return finish(m, stock, 0, w, line, dir, a, be);
}

// ---------------- three points ----------------

namespace {

// The start of an adjustment step: the selected line or pair checked, the model and the work state read; 1 go
// on, 0 or 1 with nothing to do (status 1: the work state belongs to another method), -1 failure.
int adjust_begin(const M& m, OMobj_id in, OMobj_id stock, int line, const char* name, float* box, KZbaxis_work& w,
                 int* status) {
    *status = 0;
    if (line < 0 || line > 2) return fail(m, (std::string(name) + " is out of range (0 - 2).").c_str());
    const int b = begin(m, in, stock, box, w);
    if (b != 1) return b;
    if (w.nset == 0) return 0;
    if (w.pre_type != w.type) {
        *status = 1;
        return 0;
    }
    return 1;
}

// The plane axis of the set points pts and the finished axis; on_fail_restart: a pick step restarts its count.
int plane_finish(const M& m, OMobj_id stock, int type, KZbaxis_work& w, const float* box, const double* pts,
                 bool on_fail_restart) {
    double n[3], line[6], a = 0, b = 0;
    if (plane(m, box, box + 3, pts, n, line, &a, &b) != 1)
        return on_fail_restart ? restart(m, stock, step(m, "plane")) : fail(m, step(m, "plane"));
    return finish(m, stock, type, w, line, n, a, b);
}

// The update step of the plane methods (type 1 three points, 2 six points): the pick replaces the nearest set
// point and the axis is computed again; a work state of another method hands the pick to the pick step.
int plane_update(const M& m, OMobj_id in, const float* pick, OMobj_id stock, int type) {
    float box[6];
    KZbaxis_work w;
    const int b = begin(m, in, stock, box, w);
    if (b != 1) return b;
    if (w.nset == 0) return 1;
    if (w.pre_type != w.type) {
        const int r = type == 1 ? point3(m, in, pick, stock) : point6(m, in, pick, stock);
        return r == 1 ? 1 : fail(m, step(m, type == 1 ? "3point" : "6point"));
    }
    double p[3];
    widen(pick, p);
    const int j = nearest(w.setpoint, type == 1 ? 3 : 6, p);
    std::copy(p, p + 3, w.setpoint + 3 * j);
    double mp[9];
    const double* pts = w.setpoint;
    if (type == 2) {
        pair_points(w, mp);
        pts = mp;
    }
    if (any_coincide(pts)) return fail(m, "Point is same coordinates !!");
    return plane_finish(m, stock, type, w, box, pts, false);
}

}  // namespace

int point3(const M& m, OMobj_id in, const float* pick, OMobj_id stock) {
    float box[6];
    KZbaxis_work w;
    const int b = begin(m, in, stock, box, w);
    if (b != 1) return b;
    int count = w.pre_type != w.type ? 0 : w.count;
    if (count < 0 || count > 2) count = 0;
    double p[3];
    widen(pick, p);
    if (count < 2) {
        std::copy(p, p + 3, w.setpoint + 3 * count);
        if (set_wk(m, stock, 1, 0, count + 1, w) != 1) return fail(m, step(m, "set_wk"));
        return 1;
    }
    if (coincide(w.setpoint, w.setpoint + 3) || coincide(w.setpoint, p) || coincide(w.setpoint + 3, p))
        return restart(m, stock, "Point is same coordinates !!");
    std::copy(p, p + 3, w.setpoint + 6);
    return plane_finish(m, stock, 1, w, box, w.setpoint, true);
}

int point3_upd(const M& m, OMobj_id in, const float* pick, OMobj_id stock) {
    return plane_update(m, in, pick, stock, 1);
}

int point3_change(const M& m, OMobj_id in, int line, float degree, OMobj_id stock, int* status) {
    float box[6];
    KZbaxis_work w;
    const int b = adjust_begin(m, in, stock, line, "md2_line", box, w, status);
    if (b != 1) return b < 0 ? -1 : 1;
    const int l0 = line, l1 = (line + 1) % 3, l2 = (line + 2) % 3;
    double d[3], a = 0, be = 0;
    for (int k = 0; k < 3; ++k) d[k] = w.setpoint[3 * l1 + k] - w.setpoint[3 * l0 + k];
    KZcalc_rot_vec2zaxis_yxdegd(d, &a, &be);
    double pts[9], centre[3];
    const int order[3] = {l0, l1, l2};
    for (int i = 0; i < 3; ++i) std::copy(w.setpoint + 3 * order[i], w.setpoint + 3 * order[i] + 3, pts + 3 * i);
    std::copy(pts, pts + 3, centre);
    const double t = degree, na = -a, nb = -be;
    KZcalc_rot_yxrot_noded(3, pts, centre, &a, &be, pts);
    KZcalc_rot_zrot_noded(3, pts, centre, &t, pts);
    KZcalc_rot_xyrot_noded(3, pts, centre, &na, &nb, pts);
    for (int i = 0; i < 3; ++i) std::copy(pts + 3 * i, pts + 3 * i + 3, w.setpoint + 3 * order[i]);
    return plane_finish(m, stock, 1, w, box, w.setpoint, false);
}

// ---------------- six points ----------------

int point6(const M& m, OMobj_id in, const float* pick, OMobj_id stock) {
    float box[6];
    KZbaxis_work w;
    const int b = begin(m, in, stock, box, w);
    if (b != 1) return b;
    int count = w.pre_type != w.type ? 0 : w.count;
    if (count < 0 || count > 5) count = 0;
    double p[3];
    widen(pick, p);
    std::copy(p, p + 3, w.setpoint + 3 * count);
    if (count < 5) {
        std::fill(w.perc, w.perc + 3, 0.5);
        if (set_wk(m, stock, 2, 0, count + 1, w) != 1) return fail(m, step(m, "set_wk"));
        return 1;
    }
    double mp[9];
    pair_points(w, mp);
    if (any_coincide(mp)) return restart(m, stock, "Point is same coordinates !!");
    return plane_finish(m, stock, 2, w, box, mp, true);
}

int point6_upd(const M& m, OMobj_id in, const float* pick, OMobj_id stock) {
    return plane_update(m, in, pick, stock, 2);
}

int point6_change(const M& m, OMobj_id in, int line, int perc, OMobj_id stock, int* status) {
    float box[6];
    KZbaxis_work w;
    const int b = adjust_begin(m, in, stock, line, "md3_line", box, w, status);
    if (b != 1) return b < 0 ? -1 : 1;
    w.perc[line] = std::clamp(w.perc[line] + perc / 100.0, 0.0, 1.0);
    double mp[9];
    pair_points(w, mp);
    if (any_coincide(mp)) return fail(m, "Point is same coordinates !!");
    return plane_finish(m, stock, 2, w, box, mp, false);
}

}  // namespace kz::baxis
