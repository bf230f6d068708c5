// CT volume information, ROI volume and phantom calibration groups.
#include <cstdint>

#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"

using kz::vacs::Io;

namespace {

// Drops const so that one Io call chain can serve both directions, since its calls take plain
// pointers. Every use in this file sits in a setter that works with the set flag true. Keep it out
// of the get paths, where the chain fills the caller's buffers.
template <typename T>
T* w(const T* p) {
    return const_cast<T*>(p);
}

// Shared by the CT and ROI groups. dij always has two entries, while the length of dk comes from
// dims[2], so a volume of 40 slices moves 40 doubles and the caller's dk must hold that many. A
// null dims or a negative slice count returns -1 before the object is touched.
int dijk_io(OMobj_id obj, bool set, const int* dims, double* dij, double* dk) {
    if (!dims || dims[2] < 0) return -1;
    Io io(obj, set);
    return io.a("dij", dij, 2).a("dk", dk, dims[2]).result();
}

// Works on element i of the "case" array, not on obj itself, and passes the set flag on to the
// element lookup as well. coord needs two ints; the other four are single values.
int case_io(OMobj_id obj, int i, bool set, int* setrod, int* coord, int* pixel, double* average, int* gused) {
    Io io(kz::vacs::element(obj, "case", i, set), set);
    return io.i("setrod", setrod).i("pixel", pixel).r("average", average).i("gused", gused).a("coord", coord, 2).result();
}

// The values live in the "graph" child of obj. xsize, ysize and ct_range are pairs, while a, b and
// zero_dens are single values.
int graph_io(OMobj_id obj, bool set, double* xsize, double* ysize, double* a, double* b, int* ct_range,
             int* zero_dens) {
    Io io(kz::vacs::child(obj, "graph", set), set);
    io.a("xsize", xsize, 2).a("ysize", ysize, 2).r("a", a).r("b", b).a("ct_range", ct_range, 2);
    return io.i("zero_dens", zero_dens).result();
}

}  // namespace

// dpixel is the stored voxel count, read as it is and not recomputed from dims.
int KZvacs_get_ctminf_dims(OMobj_id obj, int* dims, int* dpixel) {
    return Io(obj, false).a("dims", dims, 3).i("dpixel", dpixel).result();
}

// Writes dims and the derived dpixel in one go, so the two stay in step. A refusal returns before
// either is written.
int KZvacs_set_ctminf_dims(OMobj_id obj, const int* dims) {
    // the voxel count is kept in a 32-bit item: dimensions whose product it cannot hold are refused
    int64_t n = 1;
    for (int k = 0; k < 3; ++k) {
        if (dims[k] < 0) return -1;
        // Testing after each factor keeps the 64-bit product itself from overflowing, as neither
        // operand ever exceeds INT32_MAX. 512 x 512 x 300 gives 78643200 and passes; 2048 x 2048 x
        // 512 gives 2147483648, one more than INT32_MAX, and returns -1.
        n *= dims[k];
        if (n > INT32_MAX) return -1;
    }
    int dpixel = static_cast<int>(n);
    return Io(obj, true).a("dims", w(dims), 3).i("dpixel", &dpixel).result();
}

// dims is input here: it must already hold the stored dimensions, because dims[2] sets how many dk
// values are read.
int KZvacs_get_ctminf_dijk(OMobj_id obj, const int* dims, double* dij, double* dk) {
    return dijk_io(obj, false, dims, dij, dk);
}
int KZvacs_set_ctminf_dijk(OMobj_id obj, const int* dims, const double* dij, const double* dk) {
    return dijk_io(obj, true, dims, w(dij), w(dk));
}
int KZvacs_get_ctminf_origin(OMobj_id obj, double* origin) { return Io(obj, false).a("origin", origin, 2).result(); }
int KZvacs_set_ctminf_origin(OMobj_id obj, const double* origin) {
    return Io(obj, true).a("origin", w(origin), 2).result();
}
int KZvacs_get_ctminf_minmax(OMobj_id obj, int* iminmax, int* jminmax, int* kminmax) {
    return Io(obj, false).a("iminmax", iminmax, 2).a("jminmax", jminmax, 2).a("kminmax", kminmax, 2).result();
}
int KZvacs_set_ctminf_minmax(OMobj_id obj, const int* iminmax, const int* jminmax, const int* kminmax) {
    return Io(obj, true).a("iminmax", w(iminmax), 2).a("jminmax", w(jminmax), 2).a("kminmax", w(kminmax), 2).result();
}
int KZvacs_get_ctminf_mmxval(OMobj_id obj, int* pm, int* mmx_val) {
    return Io(obj, false).i("pm", pm).a("mmx_val", mmx_val, 2).result();
}
int KZvacs_set_ctminf_mmxval(OMobj_id obj, int pm, const int* mmx_val) {
    return Io(obj, true).i("pm", &pm).a("mmx_val", w(mmx_val), 2).result();
}

int KZvacs_get_roinf_dims(OMobj_id obj, int* dims) { return Io(obj, false).a("dims", dims, 3).result(); }
// Unlike the CT setter, this one derives no voxel count and writes the three values as given.
int KZvacs_set_roinf_dims(OMobj_id obj, const int* dims) { return Io(obj, true).a("dims", w(dims), 3).result(); }
int KZvacs_get_roinf_dijk(OMobj_id obj, const int* dims, double* dij, double* dk) {
    return dijk_io(obj, false, dims, dij, dk);
}
int KZvacs_set_roinf_dijk(OMobj_id obj, const int* dims, const double* dij, const double* dk) {
    return dijk_io(obj, true, dims, w(dij), w(dk));
}
int KZvacs_get_roinf_origin(OMobj_id obj, double* origin) { return Io(obj, false).a("origin", origin, 2).result(); }
int KZvacs_set_roinf_origin(OMobj_id obj, const double* origin) {
    return Io(obj, true).a("origin", w(origin), 2).result();
}
int KZvacs_get_roinf_range(OMobj_id obj, int* ctm_i, int* ctm_j, int* ctm_k) {
    return Io(obj, false).a("ctm_i", ctm_i, 2).a("ctm_j", ctm_j, 2).a("ctm_k", ctm_k, 2).result();
}
int KZvacs_set_roinf_range(OMobj_id obj, const int* ctm_i, const int* ctm_j, const int* ctm_k) {
    return Io(obj, true).a("ctm_i", w(ctm_i), 2).a("ctm_j", w(ctm_j), 2).a("ctm_k", w(ctm_k), 2).result();
}
// The caller's buffers must hold 7 ints for thres and 14 for all_thval.
int KZvacs_get_roinf_thval(OMobj_id obj, int* thres, int* all_thval) {
    return Io(obj, false).a("thres", thres, 7).a("all_thval", all_thval, 14).result();
}
int KZvacs_set_roinf_thval(OMobj_id obj, const int* thres, const int* all_thval) {
    return Io(obj, true).a("thres", w(thres), 7).a("all_thval", w(all_thval), 14).result();
}
int KZvacs_get_roinf_group(OMobj_id obj, int* grpflag) { return Io(obj, false).a("grpflag", grpflag, 7).result(); }
int KZvacs_set_roinf_group(OMobj_id obj, const int* grpflag) {
    return Io(obj, true).a("grpflag", w(grpflag), 7).result();
}

// ---- phantom calibration ----

int KZvacs_get_phaninf_setting(OMobj_id obj, int* phantype, int* setting) {
    return Io(obj, false).i("phantype", phantype).a("setting", setting, 3).result();
}
// Type and setting are written together, so a caller that wants to change only one must read the
// other first, as KZvacs_set_phaninf_init does.
int KZvacs_set_phaninf_setting(OMobj_id obj, int phantype, const int* setting) {
    return Io(obj, true).i("phantype", &phantype).a("setting", w(setting), 3).result();
}
int KZvacs_get_phaninf_nslice(OMobj_id obj, int* nslice) { return Io(obj, false).i("nslice", nslice).result(); }
int KZvacs_set_phaninf_nslice(OMobj_id obj, int nslice) { return Io(obj, true).i("nslice", &nslice).result(); }
int KZvacs_getp_phaninf_slicearr(OMobj_id obj, int** slicearr) {
    return Io(obj, false).p("slicearr", slicearr).result();
}
// Copies nothing in: it hands out a pointer through which the caller writes the elements. The
// pointer must go back through KZvacs_free_array afterwards.
int KZvacs_setp_phaninf_slicearr(OMobj_id obj, int** slicearr) {
    return Io(obj, true).p("slicearr", slicearr).result();
}
int KZvacs_get_phaninf_nrod(OMobj_id obj, int* nrod) { return Io(obj, false).i("nrod", nrod).result(); }
int KZvacs_set_phaninf_nrod(OMobj_id obj, int nrod) { return Io(obj, true).i("nrod", &nrod).result(); }
int KZvacs_getp_phaninf_rodarr(OMobj_id obj, double** rodarr) { return Io(obj, false).p("rodarr", rodarr).result(); }
int KZvacs_setp_phaninf_rodarr(OMobj_id obj, double** rodarr) { return Io(obj, true).p("rodarr", rodarr).result(); }

int KZvacs_get_phaninf_case(OMobj_id obj, int i, int* setrod, int* coord, int* pixel, double* average, int* gused) {
    return case_io(obj, i, false, setrod, coord, pixel, average, gused);
}
// The scalars arrive by value and their addresses are passed on; that works because case_io
// finishes the transfer before this function returns. average is the one single value taken by
// pointer.
int KZvacs_set_phaninf_case(OMobj_id obj, int i, int setrod, const int* coord, int pixel, const double* average,
                            int gused) {
    return case_io(obj, i, true, &setrod, w(coord), &pixel, w(average), &gused);
}

int KZvacs_get_phaninf_graph(OMobj_id obj, double* xsize, double* ysize, double* a, double* b, int* ct_range,
                             int* zero_dens) {
    return graph_io(obj, false, xsize, ysize, a, b, ct_range, zero_dens);
}
int KZvacs_set_phaninf_graph(OMobj_id obj, const double* xsize, const double* ysize, const double* a,
                             const double* b, const int* ct_range, int zero_dens) {
    return graph_io(obj, true, w(xsize), w(ysize), w(a), w(b), w(ct_range), &zero_dens);
}

// Keeps the phantom type; one slice and two rods, none chosen yet.
int KZvacs_set_phaninf_init(OMobj_id obj) {
    int phantype = 0, setting[3];
    // The type has to be read first, since the setter below overwrites it along with the three
    // setting values.
    KZ_TRY(KZvacs_get_phaninf_setting(obj, &phantype, setting));
    const int zero[3] = {0, 0, 0};
    KZ_TRY(KZvacs_set_phaninf_setting(obj, phantype, zero));
    // The count is set before the array is fetched, and the array's real size is then checked
    // before anything is stored in it.
    KZ_TRY(KZvacs_set_phaninf_nslice(obj, 1));
    OMobj_id item = OMfind_subobj(obj, OMstr_to_name("slicearr"), OM_OBJ_RW);
    xp_long n = 0;
    int* slices = nullptr;
    KZ_TRY(KZvacs_setp_phaninf_slicearr(obj, &slices));
    // The write to slices[0] needs at least one element. The fetched pointer is released on this
    // path too, before the error return; values written up to here stay in place.
    if (OMget_array_size_n(item, &n) != OM_STAT_SUCCESS || n < 1) {
        KZvacs_free_array(slices);
        return -1;
    }
    slices[0] = -1;
    KZvacs_free_array(slices);
    KZ_TRY(KZvacs_set_phaninf_nrod(obj, 2));
    item = OMfind_subobj(obj, OMstr_to_name("rodarr"), OM_OBJ_RW);
    double* rods = nullptr;
    KZ_TRY(KZvacs_setp_phaninf_rodarr(obj, &rods));
    // Two elements are needed, because both rods[0] and rods[1] are written.
    if (OMget_array_size_n(item, &n) != OM_STAT_SUCCESS || n < 2) {
        KZvacs_free_array(rods);
        return -1;
    }
    rods[0] = rods[1] = -1.0;
    KZvacs_free_array(rods);
    const int coord[2] = {0, 0};
    const double average = 0.0;
    // Resets cases 0 and 1, one for each of the two rods: all values zero except pixel, which
    // becomes 1. The "graph" child is not written by this reset.
    for (int i = 0; i < 2; ++i) KZ_TRY(KZvacs_set_phaninf_case(obj, i, 0, coord, 1, &average, 0));
    return K_SUCCESS;
}
