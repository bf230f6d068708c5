// phan_control: the dispatcher over the panel's four pages, the initialisation from the project, and the
// point helpers the steps share.
#include "manipul/phn_ctl/phn_ctl.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/KZforms_ctm.h"
#include "futil/KZfutil.h"
#include "arr.h"
#include "files/KZfiles.h"
#include "manipul/ctstat/KZctstat.h"
#include "misc/KZpaths.h"
#include "vacs/KZvacs.h"

using kz::ctstat::sub;

namespace kz::phan {

constexpr const char* kModule = "phan_control";

int fail(const std::string& item) {
    KZmodule_error(kModule, item.c_str());
    return -1;
}

bool get_point(OMobj_id group, int i, Point& p) {
    if (KZvacs_get_phaninf_case(group, i, &p.setrod, p.coord, &p.pixel, &p.average, &p.gused) == 1) return true;
    fail("KZvacs_get_phaninf_case");
    return false;
}

bool put_point(OMobj_id group, int i, const Point& p) {
    if (KZvacs_set_phaninf_case(group, i, p.setrod, p.coord, p.pixel, &p.average, p.gused) == 1) return true;
    fail("KZvacs_set_phaninf_case");
    return false;
}

bool reset_points(OMobj_id group, int from, int to, int radius) {
    Point p;
    p.pixel = radius;
    for (int i = from; i < to; ++i)
        if (!put_point(group, i, p)) return false;
    return true;
}

bool current_radius(OMobj_id group, int nslice, int nrod, int otherwise, int& radius) {
    radius = otherwise;
    if (nslice < 1 || nrod < 1) return true;
    Point p;
    if (!get_point(group, 0, p)) return false;
    radius = p.pixel;
    return true;
}

bool clear_flags(OMobj_id group, bool rods_too) {
    int type = 0, flags[3] = {0, 0, 0};
    if (KZvacs_get_phaninf_setting(group, &type, flags) != 1) return fail("KZvacs_get_phaninf_setting"), false;
    if (rods_too) flags[1] = 0;
    flags[2] = 0;
    if (KZvacs_set_phaninf_setting(group, type, flags) != 1) return fail("KZvacs_set_phaninf_setting"), false;
    return true;
}

bool slice_list(OMobj_id group, int nslice, int* out) {
    if (nslice < 1) return true;
    int* s = nullptr;
    if (KZvacs_getp_phaninf_slicearr(group, &s) != 1 || !s) {
        KZvacs_free_array(s);
        fail("KZvacs_getp_phaninf_slicearr");
        return false;
    }
    std::memcpy(out, s, sizeof(int) * static_cast<size_t>(nslice));
    KZvacs_free_array(s);
    return true;
}

}  // namespace kz::phan

using namespace kz::phan;

namespace {

// The CT header values init needs; the header's arrays are released at once.
struct CtHead {
    int dims[3] = {0, 0, 0};
    double dij = 1.0;
    int range[2] = {0, 0};
};

bool read_head(const char* path, CtHead& h) {
    PRJform_ctm c{};
    int32_t len = 0;
    const int r = KZforms_read_ctm_head(path, &c, &len);
    if (r == 1) {
        std::memcpy(h.dims, c.dims, sizeof h.dims);
        h.dij = c.dij[0];
        h.range[0] = c.mmxval[0];
        h.range[1] = c.mmxval[1];
    }
    KZforms_free_ctm(&c);
    return r == 1;
}

bool set_values(const KZmodule_params& info, const double* v) {
    static const char* names[6] = {"p2_value", "p2_value1", "p2_value2", "p2_value3", "p2_value4", "p2_value5"};
    for (int i = 0; i < 6; ++i)
        if (!info.set(names[i], v[i])) return false;
    return true;
}

// The group emptied again after a refused load of the phantom file at path.
int refuse_load(OMobj_id group, const char* path) {
    KZvacs_set_phaninf_init(group);
    return fail(KZmodule_file_fault("KZfiles_read_phan", path).c_str());
}

}  // namespace

int KZfunc_phan_control_init(const char* path, OMobj_id group, OMobj_id info) {
    const KZmodule_params in(info, kModule);
    if (KZvacs_set_phaninf_init(group) != 1) return fail("KZvacs_set_phaninf_init");
    const double zeros[6] = {0, 0, 0, 0, 0, 0};
    if (!in.set("ctm_dij", 1.0) || !in.set("zdims", 1) || !in.set("p1_nslice", 1) || !in.set("p1_addno", 5) ||
        !in.set("p1_range", 60.0) || !in.set("p2_phantype", 0) || !in.set("p2_nrod", 2) || !in.set("p2_pixel", 0) ||
        !set_values(in, zeros) || !in.set("unit_value_a", 0.945) || !in.set("unit_value_b", 0.0))
        return -1;
    char ctm[KZ_PATH_LEN], phan[KZ_PATH_LEN], deflt[KZ_PATH_LEN];
    if (!path || !*path || KZfutil_get_filname(path, ".ctm", ctm) != 1 || KZfutil_get_filname(path, ".phan", phan) != 1)
        return 1;
    KZfutil_get_ininame(0, 1, "phantom.phan", deflt);
    CtHead head;
    if (!read_head(ctm, head)) return 1;
    if (int64_t{head.dims[0]} * head.dims[1] * head.dims[2] < 1) return 1;

    const char* source = KZfutil_exist_file(phan) == 1 ? phan : *deflt && KZfutil_exist_file(deflt) == 1 ? deflt : nullptr;
    if (source && KZfiles_read_phan(source, group) != 1)
        return fail(KZmodule_file_fault("KZfiles_read_phan", source).c_str());

    int type = 0, flags[3] = {0, 0, 0}, nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_setting(group, &type, flags) != 1) return fail("KZvacs_get_phaninf_setting");
    if (KZvacs_get_phaninf_nslice(group, &nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    if (KZvacs_get_phaninf_nrod(group, &nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    // the working tables of the steps hold 10 entries and 5 rods: a larger calibration is not taken
    if (nslice > kPhanMaxSlice || nrod > kPhanMaxRod) return refuse_load(group, source);
    int radius = 0;
    if (!current_radius(group, nslice, nrod, 0, radius)) return -1;
    if (!flags[0] || !flags[1] || !flags[2]) {
        if (type == 1 || type == 2) radius = model_radius(type, head.dij);
        const int n = nslice > 0 && nrod > 0 ? nslice * nrod : 0;
        for (int i = 0; i < n; ++i) {
            Point p;
            if (!get_point(group, i, p)) return -1;
            p.pixel = radius;
            if (!put_point(group, i, p)) return -1;
        }
    }
    double xsize[2], ysize[2], a = 0, b = 0;
    int range[2], zd = 0;
    if (KZvacs_get_phaninf_graph(group, xsize, ysize, &a, &b, range, &zd) != 1)
        return fail("KZvacs_get_phaninf_graph");
    if (KZvacs_set_phaninf_graph(group, xsize, ysize, &a, &b, head.range, zd) != 1)
        return fail("KZvacs_set_phaninf_graph");

    if (KZvacs_get_phaninf_nslice(group, &nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    if (KZvacs_get_phaninf_nrod(group, &nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    double dens[5] = {0, 0, 0, 0, 0};
    if (nrod > 0) {
        double* r = nullptr;
        if (KZvacs_getp_phaninf_rodarr(group, &r) != 1 || !r) {
            KZvacs_free_array(r);
            return fail("KZvacs_getp_phaninf_rodarr");
        }
        for (int i = 0; i < nrod && i < 5; ++i) dens[i] = r[i];
        KZvacs_free_array(r);
    }
    const double shown[6] = {dens[0], dens[0], dens[1], dens[2], dens[3], dens[4]};
    if (!in.set("ctm_dij", head.dij) || !in.set("zdims", head.dims[2]) || !in.set("p1_nslice", nslice) ||
        !in.set("p2_phantype", type) || !in.set("p2_nrod", nrod) || !in.set("p2_pixel", radius) ||
        !set_values(in, shown))
        return -1;
    return 1;
}

namespace {

// The parameters of one update, read in the panel's order.
struct Inputs {
    std::string filename;
    int mode = 0, slice = 0, units = 7;
    int m0_setslice = 0, m0_selected = 0, m0_chgslice = 0, m0_allslice = 0;
    int m1_phanchg = 0, m1_setrod = 0, m1_setval = 0, m1_setpixel1 = 0, m1_setpixel2 = 0, m1_select = 0;
    int picked[2] = {0, 0};
    bool armed = false;
    int m2_initcalc = 0, m2_delpnt = 0, m2_addpnt = 0, m2_accept = 0, m2_select = 0;
};

bool read_inputs(OMobj_id obj, Inputs& in) {
    const KZmodule_params p(obj, kModule);
    char* name = nullptr;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &name, 0) == OM_STAT_SUCCESS && name) {
        in.filename = name;
        if (in.filename.size() > 511) in.filename.resize(511);
    }
    std::free(name);
    if (!p.get("mode", in.mode) || !p.get("slice", in.slice) || !p.get("units", in.units) ||
        !p.get("m0_setslice", in.m0_setslice) || !p.get("m0_selected", in.m0_selected) ||
        !p.get("m0_chgslice", in.m0_chgslice) || !p.get("m0_allslice", in.m0_allslice) ||
        !p.get("m1_phanchg", in.m1_phanchg) || !p.get("m1_setrod", in.m1_setrod))
        return false;
    int type = OM_TYPE_INT;
    void* v = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(sub(obj, "m1_picked"), &type, &v, &n, OM_GET_ARRAY_RD) == OM_STAT_SUCCESS && v) {
        if (type == OM_TYPE_INT && n >= 2) {
            in.picked[0] = static_cast<int*>(v)[0];
            in.picked[1] = static_cast<int*>(v)[1];
            in.armed = true;
        }
    }
    if (v) ARRfree_f(v, __FILE__, __LINE__);
    return p.get("m1_setval", in.m1_setval) && p.get("m1_setpixel1", in.m1_setpixel1) &&
           p.get("m1_setpixel2", in.m1_setpixel2) && p.get("m1_select", in.m1_select) &&
           p.get("m2_initcalc", in.m2_initcalc) && p.get("m2_delpnt", in.m2_delpnt) &&
           p.get("m2_addpnt", in.m2_addpnt) && p.get("m2_accept", in.m2_accept) && p.get("m2_select", in.m2_select);
}

// The parameters the module writes itself and also takes as a user's choice ("slice", "m0_selected",
// "m1_select"): the stamp of the module's own last write is kept in "own_writes", so that only a change made
// by someone else counts as changed.
class OwnStamps {
public:
    OwnStamps(OMobj_id obj, int seq) : obj_(obj), seq_(seq) {
        for (int i = 0; i < 3; ++i) before_[i] = OMget_obj_seq(sub(obj, kNames[i]));
    }
    bool changed(int i) const {
        OMobj_id o = sub(obj_, kNames[i]);
        int stamp = 0;
        OMget_name_int_val(sub(obj_, "own_writes"), OMstr_to_name(kNames[i]), &stamp);
        return OMchanged(o, seq_) && OMget_obj_seq(o) != stamp;
    }
    // Records the parameters this update wrote.
    ~OwnStamps() {
        for (int i = 0; i < 3; ++i) {
            const int now = OMget_obj_seq(sub(obj_, kNames[i]));
            if (now != before_[i]) OMset_name_int_val(sub(obj_, "own_writes"), OMstr_to_name(kNames[i]), now);
        }
    }
    OwnStamps(const OwnStamps&) = delete;
    OwnStamps& operator=(const OwnStamps&) = delete;

    static constexpr const char* kNames[3] = {"slice", "m0_selected", "m1_select"};

private:
    OMobj_id obj_;
    int seq_;
    int before_[3] = {0, 0, 0};
};

enum { kSlice = 0, kSelected = 1, kSelect = 2 };

struct StepName {
    int code;
    const char* name;
};
const StepName kStepNames[] = {
    {1, "KZfunc_phan_control_init"},     {11, "KZfunc_phan_control_m11set"},  {12, "KZfunc_phan_control_m12set"},
    {13, "KZfunc_phan_control_m13set"},  {14, "KZfunc_phan_control_m14set"},  {20, "KZfunc_phan_control_m20set"},
    {200, "KZfunc_phan_control_m200set"}, {210, "KZfunc_phan_control_m210set"}, {220, "KZfunc_phan_control_m220set"},
    {230, "KZfunc_phan_control_m230set"}, {240, "KZfunc_phan_control_m240set"}, {250, "KZfunc_phan_control_m250set"},
    {260, "KZfunc_phan_control_m260set"}, {31, "KZfunc_phan_control_m31set"},  {32, "KZfunc_phan_control_m32set"},
    {33, "KZfunc_phan_control_m33set"},  {34, "KZfunc_phan_control_m34set"},  {35, "KZfunc_phan_control_m35set"},
};

const char* step_name(int code) {
    for (const auto& s : kStepNames)
        if (s.code == code) return s.name;
    return "";
}

}  // namespace

int KZphan_control_update(OMobj_id obj, unsigned, int seq) {
    Inputs in;
    if (!read_inputs(obj, in)) return 0;
    OMobj_id in_roi = sub(obj, "in_roi");
    OMobj_id group = sub(obj, "phan_data"), info = sub(obj, "info");
    OMobj_id slice_obj = sub(obj, "slice"), selected_obj = sub(obj, "m0_selected"), select_obj = sub(obj, "m1_select");
    const KZmodule_own_writes own(obj);
    const OwnStamps stamps(obj, seq);
    auto changed = [&](const char* name) { return OMchanged(sub(obj, name), seq) != 0; };
    auto pressed = [&](const char* name, int value) { return value != 0 && changed(name); };
    const int slice = in.slice < 0 ? 0 : in.slice;
    const char* path = in.filename.c_str();

    int code = 0;
    if (changed("filename")) {
        code = 1;
    } else if (changed("units")) {
        code = 2;
    } else if (stamps.changed(kSlice)) {
        code = 3;
    } else if (in.mode == 0) {
        if (pressed("m0_setslice", in.m0_setslice)) code = 11;
        else if (stamps.changed(kSelected)) code = 12;
        else if (pressed("m0_chgslice", in.m0_chgslice)) code = 13;
        else if (pressed("m0_allslice", in.m0_allslice)) code = 14;
    } else if (in.mode == 1) {
        int type = 0, flags[3];
        if (KZvacs_get_phaninf_setting(group, &type, flags) != 1) {
            fail("KZvacs_get_phaninf_setting");
            return 0;
        }
        if (changed("mode") || pressed("m1_phanchg", in.m1_phanchg)) code = 20;
        else if (type != 0 && changed("in_roi")) code = 200;
        else if (type != 0 && stamps.changed(kSelected)) code = 12;
        else if (type == 0 && pressed("m1_setrod", in.m1_setrod)) code = 210;
        else if (type == 0 && changed("m1_picked") && in.armed) code = 220;
        else if (type == 0 && pressed("m1_setval", in.m1_setval)) code = 230;
        else if (type == 0 && pressed("m1_setpixel1", in.m1_setpixel1)) code = 240;
        else if (type == 0 && pressed("m1_setpixel2", in.m1_setpixel2)) code = 250;
        else if (type == 0 && stamps.changed(kSelect)) code = 260;
    } else if (in.mode == 2 || in.mode == 3) {
        if (pressed("m2_initcalc", in.m2_initcalc)) code = 31;
        else if (pressed("m2_delpnt", in.m2_delpnt)) code = 32;
        else if (pressed("m2_addpnt", in.m2_addpnt)) code = 33;
        else if (pressed("m2_accept", in.m2_accept)) code = 34;
        else if (changed("m2_select")) code = 35;
    }

    int out_slice = -1, r = 1;
    switch (code) {
        case 1: r = KZfunc_phan_control_init(path, group, info) == 1 ? 1 : -1; break;
        case 11: r = KZfunc_phan_control_m11set(group, info); break;
        case 12: r = KZfunc_phan_control_m12set(in.m0_selected, group, &out_slice); break;
        case 13: r = KZfunc_phan_control_m13set(in.m0_selected, slice, group); break;
        case 14: r = KZfunc_phan_control_m14set(slice, group, info, path); break;
        case 20: r = KZfunc_phan_control_m20set(group, info); break;
        case 200: r = KZfunc_phan_control_m200set(in_roi, path, in.m0_selected, group, info); break;
        case 210: r = KZfunc_phan_control_m210set(group, info); break;
        case 220:
            r = KZfunc_phan_control_m220set(path, in.m1_select, in.picked, slice, group, info, slice_obj, select_obj);
            break;
        case 230: r = KZfunc_phan_control_m230set(in.m1_select, group, info); break;
        case 240: r = KZfunc_phan_control_m240set(path, in.m1_select, group, info); break;
        case 250: r = KZfunc_phan_control_m250set(path, group, info); break;
        case 260: r = KZfunc_phan_control_m260set(in.m1_select, group, info, &out_slice); break;
        case 31: r = KZfunc_phan_control_m31set(group); break;
        case 32: r = KZfunc_phan_control_m32set(in.m2_select, group); break;
        case 33: r = KZfunc_phan_control_m33set(in.m2_select, group); break;
        case 34: r = KZfunc_phan_control_m34set(group); break;
        case 35: r = KZfunc_phan_control_m35set(in.m2_select, group, &out_slice); break;
        default: break;
    }
    if (r == -1) {
        fail(step_name(code));
        return 0;
    }
    if ((code == 12 || code == 35 || code == 260) && out_slice >= 0 &&
        OMset_int_val(slice_obj, out_slice) != OM_STAT_SUCCESS) {
        return KZmodule_error_set(kModule, "slice"), 0;
    }
    if (code == 0 || code == 200) {
        int selected = in.m0_selected;
        if (KZfunc_phan_control_chgslice(slice_obj, selected_obj, group, &selected) != 1) {
            fail("KZfunc_phan_control_chgslice");
            return 0;
        }
    }
    if (code != 3 && code != 12 && code != 35 && code != 260 && KZfunc_phan_control_setlabel(in.units, group, info) != 1) {
        fail("KZfunc_phan_control_setlabel");
        return 0;
    }
    if (KZfunc_phan_control_setcalc(in.units, group, info) != 1) {
        fail("KZfunc_phan_control_setcalc");
        return 0;
    }
    return 1;
}
