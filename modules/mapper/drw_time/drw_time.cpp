// Module draw_times: the loads as they stand at a moment of the load time history. Each case's magnitude (and,
// where the history passes from the main load to a sub-load, its direction) is interpolated between the two time
// points around the current time, and the glyphs of the load display are drawn with the node values scaled
// accordingly, with the text about the selected case. In edit mode the state at the last time point is shown.
// A history that cannot be followed (fewer than two time points, a case table shorter than the time points, a
// load number above 10) leaves the case at its base values; node indexes outside the mesh are skipped.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "geom/KZgeom.h"
#include "mapper/common/load_glyph.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace lg = kz::loadglyph;

namespace {

const char kName[] = "draw_times";
constexpr int kMaxTimes = 11;

struct Params : kz::loadglyph::DisplayParams {
    int sub = 0, editable = 0;
};

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// A case's time history.
struct History {
    int base_used = 0, rot_used = 0, disp_used = 0, pres_used = 0, ntimes = 0;
    int loadno[kMaxTimes] = {};
    double table[kMaxTimes] = {}, base[kMaxTimes] = {}, rot[kMaxTimes] = {}, disp[kMaxTimes] = {},
           pres[kMaxTimes] = {};
};

// The state of a case at the time shown.
struct State {
    double magnitude = 0;
    double dir[3] = {0, 0, 1};
    double moment[3] = {0, 0, 0};
};

double base_of(const lg::LoadCase& c) { return c.type == 2 ? c.displace : c.sums[0]; }

const double* factors(const History& h, int type) {
    switch (type) {
        case 0:
        case 1: return h.base;
        case 2: return h.disp;
        case 3: return h.pres;
        default: return nullptr;
    }
}

const double* load_direction(const lg::LoadCase& c, int n) { return n == 0 ? c.units : &c.subunit[(n - 1) * 3]; }

}  // namespace

int KZfunc_draw_times_getin(OMobj_id in, lg::Mesh& mesh) { return lg::getin(kName, in, mesh, false); }

int KZfunc_draw_times_glyph(const float* pos, int mode, const double* dir, double value, const float* rgb,
                            const double* scale, int arrow, int display_type, KgeomBuilder* b) {
    return lg::plain(pos, mode, dir, value, rgb, scale, arrow, display_type, b);
}

void KZfunc_draw_times_offset(const double* dir, const double* scale, int flag, float* out) {
    lg::plain_offset(dir, scale, flag, out);
}

// Direction and magnitude turned from load number na to nb by t; nothing changes when either is a sub-load
// that is switched off.
void KZfunc_draw_times_interp(const lg::LoadCase& c, int na, int nb, double m0, double m1, double t, State& s) {
    if ((na > 0 && c.subflag[na - 1] == 0) || (nb > 0 && c.subflag[nb - 1] == 0)) return;
    const double* da = load_direction(c, na);
    const double* db = load_direction(c, nb);
    double d[3], v[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = da[k] + (db[k] - da[k]) * t;
        v[k] = da[k] * m0 + (db[k] * m1 - da[k] * m0) * t;
    }
    if (KZcalc_measure_vector_normd(d, s.dir) != 1 || (s.dir[0] == 0 && s.dir[1] == 0 && s.dir[2] == 0)) {
        s.dir[0] = 0;
        s.dir[1] = 0;
        s.dir[2] = 1;
    }
    const double sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    s.magnitude = sq < 1e-20 ? 0.0 : std::sqrt(sq);
}

// The time points of the history and the interval of the time shown.
struct Timeline {
    int kukan = 0;
    double times[kMaxTimes] = {};
    bool usable() const { return kukan >= 2 && kukan <= kMaxTimes; }
    // Interval j and fraction t of now (the last interval at t = 1 when no interval holds it).
    void locate(double now, double scale, int& j, double& t) const {
        j = kukan - 2;
        t = 1.0;
        for (int p = 0; p + 1 < kukan; ++p) {
            const double a = times[p] * scale, b = times[p + 1] * scale;
            if (a <= now && now <= b) {
                j = p;
                t = b > a ? (now - a) / (b - a) : 1.0;
                return;
            }
        }
    }
};

State case_state(const lg::LoadCase& c, const History& h, const Timeline& tl, const Params& p, double now,
                 double time_scale) {
    State s;
    std::copy_n(c.units, 3, s.dir);
    const double* f = factors(h, c.type);
    if (!f) return s;  // a type outside 0-3 keeps the defaults
    const double base = base_of(c);
    // The base values stand when the history cannot be followed.
    bool usable = tl.usable() && h.ntimes >= tl.kukan;
    for (int k = 0; usable && k < tl.kukan; ++k) usable = h.loadno[k] >= 0 && h.loadno[k] <= 10;
    if (!usable) {
        s.magnitude = base;
        if (c.type == 1) std::copy_n(c.rotate, 3, s.moment);
        return s;
    }
    if (p.editable) {
        const int last = tl.kukan - 1;
        if (p.sub >= 1 && p.sub <= 10 && (c.type == 0 || c.type == 2)) std::copy_n(&c.subunit[(p.sub - 1) * 3], 3, s.dir);
        s.magnitude = base * f[last];
        if (c.type == 1)
            for (int k = 0; k < 3; ++k) s.moment[k] = c.rotate[k] * h.rot[last];
        return s;
    }
    int j = 0;
    double t = 1.0;
    tl.locate(now, time_scale, j, t);
    const double m0 = base * f[j], m1 = base * f[j + 1];
    s.magnitude = m0 + (m1 - m0) * t;
    if (c.type == 1) {
        for (int k = 0; k < 3; ++k) {
            const double r0 = c.rotate[k] * h.rot[j], r1 = c.rotate[k] * h.rot[j + 1];
            s.moment[k] = r0 + (r1 - r0) * t;
        }
    } else if (h.loadno[j] != h.loadno[j + 1]) {
        KZfunc_draw_times_interp(c, h.loadno[j], h.loadno[j + 1], m0, m1, t, s);
    }
    return s;
}

int KZfunc_draw_times(OMobj_id obj, const Params& p, OMobj_id out1, OMobj_id out2, OMobj_id out_info) {
    KZmodule_params m(obj, kName);
    const OMobj_id set_in = m.sub("set_in"), force = m.sub("force_in"), times_in = m.sub("times_in");
    int solver_type = 0, solver1 = 0, solver2[3] = {0, 0, 0};
    if (kz::vacs::Io(set_in, false).i("solver_type", &solver_type).result() != 1) solver_type = 0;
    if (kz::vacs::Io(set_in, false).i("solver1", &solver1).result() != 1) return fail("get parameter(solver1)");
    if (kz::vacs::Io(set_in, false).a("solver2", solver2, 3).result() != 1) return fail("get parameter(solver2)");
    const int disp_mode = solver_type == 2 && solver2[2] != 0 ? 1 : 0;

    lg::Mesh mesh;
    if (KZfunc_draw_times_getin(m.sub("in"), mesh) != 1) return fail("KZfunc_draw_times_getin");
    if (mesh.nnodes == 0) return 1;
    int step = 0;
    double now = 0, start = 0, send = 0, dend = 0;
    if (KZvacs_get_step_item(m.sub("step_in"), &step, &now) != 1) return fail("KZvacs_get_step_item");
    if (KZvacs_get_times_time(times_in, &start, &send, &dend) != 1) return fail("KZvacs_get_times_time");
    Timeline tl;
    if (kz::vacs::Io(times_in, false).i("kukan", &tl.kukan).result() != 1) return fail("KZvacs_get_times_kukan");
    if (tl.usable()) {
        int divide[kMaxTimes];
        if (KZvacs_get_times_kukan(times_in, &tl.kukan, tl.times, divide) != 1) return fail("KZvacs_get_times_kukan");
    }
    int tcase = 0, ncase = 0;
    if (KZvacs_get_times_ncase(times_in, &tcase) != 1) return fail("KZvacs_get_times_ncase");
    if (KZvacs_get_force_ncase(force, &ncase) != 1) return fail("KZvacs_get_force_ncase");
    if (tcase != ncase) {
        KZmodule_own_writes own(obj);
        if (KZvacs_set_times_ncase(times_in, ncase) != 1) return fail("case number(force, time) is'nt match.");
    }
    const double time_scale = disp_mode ? dend : 1.0;

    lg::Builder g(p.mode == 1 ? 1 : 3);
    if (!g.b) return fail("KZgeom_create");
    int total = 0, sel_type = -1, sel_base_used = 0;
    lg::LoadCase sel;
    State sel_state;
    for (int i = 0; i < ncase; ++i) {
        History h;
        if (KZvacs_get_times_used(times_in, i, &h.base_used, &h.rot_used, &h.disp_used, &h.pres_used) != 1)
            return fail("KZvacs_get_times_used");
        // A table of more entries than the store holds is not read: the case keeps its base values.
        OMobj_id tcase_obj = kz::vacs::element(times_in, "case", i, false);
        if (kz::vacs::Io(tcase_obj, false).i("ntimes", &h.ntimes).result() != 1) return fail("KZvacs_get_times_magnify");
        if (h.ntimes > kMaxTimes) {
            h.ntimes = 0;
        } else if (KZvacs_get_times_magnify(times_in, i, &h.ntimes, h.loadno, h.table, h.base, h.rot, h.disp,
                                            h.pres) != 1) {
            return fail("KZvacs_get_times_magnify");
        }
        lg::LoadCase c;
        if (lg::read_param(kName, force, i, c) != 1) return -1;
        OMobj_id kase = kz::vacs::element(force, "case", i, false);
        if (OMis_null_obj(kase)) return fail("OMget_array_val(case)");
        int visible = 0, display_type = 0;
        if (!KZmodule_params(kase, kName).get("visible", visible)) return -1;
        if (c.nnodes < 1) continue;
        total += c.nnodes;
        if (p.all == 0 && visible == 0) continue;
        if (lg::read_nodes(kName, force, i, mesh, c, false) != 1) return -1;
        if (KZvacs_get_force_dtype(force, i, &display_type) != 1) return fail("KZvacs_get_force_dtype");
        const State s = case_state(c, h, tl, p, now, time_scale);
        const double base = base_of(c);
        lg::case_glyphs(mesh, c, s.dir, base == 0.0 ? 0.0 : s.magnitude / base, p, p.mode, i == p.grp_no,
                        display_type, g.b);
        if (i == p.grp_no && c.type == 1 && c.nnodes == 1 && c.nodes.size() == 1 &&
            lg::moment(out2, mesh.at(c.nodes[0]), s.dir, p.scale, h.base_used) != 1)
            return fail("KZfunc_draw_times_glyph");
        if (i == p.grp_no) {
            sel_type = c.type;
            sel_base_used = h.base_used;
            sel_state = s;
            sel = std::move(c);
        }
    }
    if (KZgeom_set_output(out1, g.b) != 1) return fail("KZgeom_set_output");
    KZmodule_params info(out_info, kName);
    if (!info.set("disp_mode", disp_mode) || !info.set("ftype", sel_type)) return -1;

    lg::Shown shown;
    shown.load = sel_state.magnitude;
    std::copy_n(sel_state.dir, 3, shown.dir);
    std::copy_n(sel_state.moment, 3, shown.moment);
    shown.loaded = sel_base_used;
    int ninfo = -1;
    const auto lines = lg::info_lines(sel_type, sel, total, shown, p.units, false, &ninfo);
    return lg::write_info(kName, out_info, lines);
}

int KZdraw_times_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    KZmodule_params m(obj, kName);
    Params p;
    if (!m.get("sub", p.sub) || !m.get("editable", p.editable)) return 0;
    const int read = lg::read_display(kName, obj, p, __func__);
    if (read != 1) return read;
    const OMobj_id out1 = m.sub("out1"), out2 = m.sub("out2"), out_info = m.sub("out_info");
    KZgeom_init_output(out1);
    KZgeom_init_output(out2);
    if (p.active == 0) return 1;
    if (KZfunc_draw_times(obj, p, out1, out2, out_info) != 1) return m.fail("KZfunc_draw_times");
    return 1;
}
