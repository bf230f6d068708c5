// Imported surfaces and their slots, primitive solids, pick displays, graph data and the surface offset.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "calc/KZcalc_glyph.h"
#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"

using kz::vacs::Io;

namespace {

template <typename T>
T* w(const T* p) {
    return const_cast<T*>(p);
}

const float kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1}, kO[3] = {0, 0, 0};

int surf_size(OMobj_id obj, bool set, int* nnodes, int* ntri) {
    return Io(obj, set).i("nnodes", nnodes).i("ntri", ntri).result();
}

OMobj_id slot(OMobj_id obj, int s, bool set) { return kz::vacs::element(obj, "surfbase", s, set); }

int pick_param(OMobj_id obj, bool set, int* visible, int* type, int* npick, float* picks, float* radii) {
    Io io(obj, set);
    io.a("visible", visible, 3).i("type", type).i("npick", npick).a("picks", picks, 6).rf("pick_radii", radii);
    return io.result();
}

// The three arrays of a marker ("cent" or "disp"): coordinates, colours, line list.
int marker_arrays(OMobj_id obj, bool set, const char* which, float** coord, float** color, int** lists) {
    *coord = nullptr, *color = nullptr, *lists = nullptr;
    const std::string p(which);
    return Io(obj, set).p((p + "_coord").c_str(), coord).p((p + "_color").c_str(), color).p((p + "_lists").c_str(), lists).result();
}

int prim_marker(OMobj_id obj, bool set, const char* which, int* nnodes, int* nlines, float* base) {
    const std::string p(which);
    return Io(obj, set).i((p + "_nnodes").c_str(), nnodes).i((p + "_nlines").c_str(), nlines).a((p + "_base").c_str(), base, 3).result();
}

int off_marker(OMobj_id obj, bool set, const char* which, int* nnodes, int* nlines, float* point, float* base) {
    const std::string p(which);
    Io io(obj, set);
    io.i((p + "_nnodes").c_str(), nnodes).i((p + "_nlines").c_str(), nlines).rf((p + "_point").c_str(), point);
    return io.a((p + "_base").c_str(), base, 3).result();
}

int vec3(OMobj_id obj, bool set, const char* a, const char* b, const char* c, float* x, float* y, float* z) {
    return Io(obj, set).a(a, x, 3).a(b, y, 3).a(c, z, 3).result();
}

int localvec(OMobj_id obj, bool set, float* basesize, float* pointsize, float* x, float* y, float* z) {
    Io io(obj, set);
    io.rf("basesize", basesize).rf("pointsize", pointsize);
    return io.a("local_xvec", x, 3).a("local_yvec", y, 3).a("local_zvec", z, 3).result();
}

int axis(OMobj_id obj, bool set, int* on, int* num, float* coord) {
    return Io(obj, set).i("axis_on", on).i("axis_num", num).a("axis_coord", coord, 6).result();
}

int original(OMobj_id obj, bool set, float* x, float* y, float* z, float* base) {
    Io io(obj, set);
    return io.a("local_xvec_org", x, 3).a("local_yvec_org", y, 3).a("local_zvec_org", z, 3).a("cent_base_org", base, 3).result();
}

// Fills a marker's arrays through the glyph routine, after checking they hold nnodes nodes and nlines lines.
template <typename Glyph>
int fill_marker(OMobj_id obj, const char* which, int nnodes, int nlines, const float* size, Glyph glyph) {
    float *coord = nullptr, *color = nullptr;
    int* lists = nullptr;
    KZ_TRY(marker_arrays(obj, true, which, &coord, &color, &lists));
    const std::string p(which);
    const bool room = kz::vacs::item_size(obj, (p + "_coord").c_str()) >= 3 * nnodes &&
                      kz::vacs::item_size(obj, (p + "_color").c_str()) >= 3 * nnodes &&
                      kz::vacs::item_size(obj, (p + "_lists").c_str()) >= 2 * nlines;
    if (room) glyph(size, coord, color, lists);
    KZvacs_free_array(coord);
    KZvacs_free_array(color);
    KZvacs_free_array(lists);
    return room ? K_SUCCESS : -1;
}

}  // namespace

// ---- one imported surface ----

int KZvacs_get_surfbase_size(OMobj_id obj, int* nnodes, int* ntri) { return surf_size(obj, false, nnodes, ntri); }
int KZvacs_set_surfbase_size(OMobj_id obj, int nnodes, int ntri) { return surf_size(obj, true, &nnodes, &ntri); }
int KZvacs_getp_surfbase_coord(OMobj_id obj, float** p) { return Io(obj, false).p("coord", p).result(); }
int KZvacs_setp_surfbase_coord(OMobj_id obj, float** p) { return Io(obj, true).p("coord", p).result(); }
int KZvacs_get_surfbase_extents(OMobj_id obj, float* e) { return Io(obj, false).a("extents", e, 6).result(); }
int KZvacs_set_surfbase_extents(OMobj_id obj, const float* e) { return Io(obj, true).a("extents", w(e), 6).result(); }
int KZvacs_getp_surfbase_trilist(OMobj_id obj, int** p) { return Io(obj, false).p("tri_list", p).result(); }
int KZvacs_setp_surfbase_trilist(OMobj_id obj, int** p) { return Io(obj, true).p("tri_list", p).result(); }

// ---- ten surface slots ----

int KZvacs_get_multisurfbase_used(OMobj_id obj, int* used, int* count) {
    *count = 0;
    KZ_TRY(Io(obj, false).a("used", used, 10).result());
    for (int s = 0; s < 10; ++s)
        if (used[s] != 0) ++*count;
    return K_SUCCESS;
}
int KZvacs_set_multisurfbase_used(OMobj_id obj, const int* used) { return Io(obj, true).a("used", w(used), 10).result(); }
int KZvacs_get_multisurfbase_size(OMobj_id obj, int s, int* nnodes, int* ntri) {
    return KZvacs_get_surfbase_size(slot(obj, s, false), nnodes, ntri);
}
int KZvacs_set_multisurfbase_size(OMobj_id obj, int s, int nnodes, int ntri) {
    return KZvacs_set_surfbase_size(slot(obj, s, true), nnodes, ntri);
}
int KZvacs_getp_multisurfbase_coord(OMobj_id obj, int s, float** p) {
    return KZvacs_getp_surfbase_coord(slot(obj, s, false), p);
}
int KZvacs_setp_multisurfbase_coord(OMobj_id obj, int s, float** p) {
    return KZvacs_setp_surfbase_coord(slot(obj, s, true), p);
}
int KZvacs_get_multisurfbase_extents(OMobj_id obj, int s, float* e) {
    return KZvacs_get_surfbase_extents(slot(obj, s, false), e);
}
int KZvacs_set_multisurfbase_extents(OMobj_id obj, int s, const float* e) {
    return KZvacs_set_surfbase_extents(slot(obj, s, true), e);
}
int KZvacs_getp_multisurfbase_trilist(OMobj_id obj, int s, int** p) {
    return KZvacs_getp_surfbase_trilist(slot(obj, s, false), p);
}
int KZvacs_setp_multisurfbase_trilist(OMobj_id obj, int s, int** p) {
    return KZvacs_setp_surfbase_trilist(slot(obj, s, true), p);
}
int KZvacs_get_multisurfbase_allsize(OMobj_id obj, int* all_nnodes, int* all_ntri, float* all_extents) {
    return Io(obj, false).i("all_nnodes", all_nnodes).i("all_ntri", all_ntri).a("all_extents", all_extents, 6).result();
}
int KZvacs_set_multisurfbase_allsize(OMobj_id obj, int all_nnodes, int all_ntri, const float* all_extents) {
    return Io(obj, true).i("all_nnodes", &all_nnodes).i("all_ntri", &all_ntri).a("all_extents", w(all_extents), 6).result();
}

int KZvacs_set_multisurfbase_init(OMobj_id obj) {
    const int flags[10] = {};
    const float box[6] = {0, 0, 0, 1, 1, 1};
    for (int s = 0; s < 10; ++s) {
        KZ_TRY(KZvacs_set_multisurfbase_size(obj, s, 0, 0));
        KZ_TRY(KZvacs_set_multisurfbase_extents(obj, s, box));
    }
    KZ_TRY(KZvacs_set_multisurfbase_used(obj, flags));
    return KZvacs_set_multisurfbase_allsize(obj, 0, 0, box);
}

int KZvacs_set_multisurfbase_refresh(OMobj_id obj) {
    int used[10], count = 0;
    KZ_TRY(KZvacs_get_multisurfbase_used(obj, used, &count));
    long long nodes = 0, tris = 0;
    float box[6] = {0, 0, 0, 1, 1, 1};  // the reset's box when no slot is in use
    bool empty = true;
    for (int s = 0; s < 10; ++s) {
        if (used[s] == 0) continue;
        int nn = 0, nt = 0;
        float e[6];
        KZ_TRY(KZvacs_get_multisurfbase_size(obj, s, &nn, &nt));
        KZ_TRY(KZvacs_get_multisurfbase_extents(obj, s, e));
        nodes += nn;
        tris += nt;
        if (empty) {
            std::memcpy(box, e, sizeof box);
            empty = false;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            if (e[k] < box[k]) box[k] = e[k];
            if (e[k + 3] > box[k + 3]) box[k + 3] = e[k + 3];
        }
    }
    if (nodes > INT32_MAX || tris > INT32_MAX) return -1;
    return KZvacs_set_multisurfbase_allsize(obj, static_cast<int>(nodes), static_cast<int>(tris), box);
}

int KZvacs_get_surfdraw_param(OMobj_id obj, int* visible, int* type, int* npick, float* picks, float* pick_radii) {
    return pick_param(obj, false, visible, type, npick, picks, pick_radii);
}
int KZvacs_set_surfdraw_param(OMobj_id obj, const int* visible, int type, int npick, const float* picks,
                              const float* pick_radii) {
    return pick_param(obj, true, w(visible), &type, &npick, w(picks), w(pick_radii));
}

// ---- primitive solids ----

int KZvacs_get_primbase_size(OMobj_id obj, int* nnodes, int* ntetra, int* nprism, int* nhexa) {
    return Io(obj, false).i("nnodes", nnodes).i("ntetra", ntetra).i("nprism", nprism).i("nhexa", nhexa).result();
}
int KZvacs_set_primbase_size(OMobj_id obj, int nnodes, int ntetra, int nprism, int nhexa) {
    return Io(obj, true).i("nnodes", &nnodes).i("ntetra", &ntetra).i("nprism", &nprism).i("nhexa", &nhexa).result();
}
int KZvacs_getp_primbase_coord(OMobj_id obj, float** p) { return Io(obj, false).p("coord", p).result(); }
int KZvacs_setp_primbase_coord(OMobj_id obj, float** p) { return Io(obj, true).p("coord", p).result(); }
int KZvacs_get_primbase_extents(OMobj_id obj, float* e) { return Io(obj, false).a("extents", e, 6).result(); }
int KZvacs_set_primbase_extents(OMobj_id obj, const float* e) { return Io(obj, true).a("extents", w(e), 6).result(); }
int KZvacs_getp_primbase_tetralist(OMobj_id obj, int** p) { return Io(obj, false).p("tetra_list", p).result(); }
int KZvacs_setp_primbase_tetralist(OMobj_id obj, int** p) { return Io(obj, true).p("tetra_list", p).result(); }
int KZvacs_getp_primbase_prismlist(OMobj_id obj, int** p) { return Io(obj, false).p("prism_list", p).result(); }
int KZvacs_setp_primbase_prismlist(OMobj_id obj, int** p) { return Io(obj, true).p("prism_list", p).result(); }
int KZvacs_getp_primbase_hexalist(OMobj_id obj, int** p) { return Io(obj, false).p("hexa_list", p).result(); }
int KZvacs_setp_primbase_hexalist(OMobj_id obj, int** p) { return Io(obj, true).p("hexa_list", p).result(); }
int KZvacs_get_primbase_localvec(OMobj_id obj, float* x, float* y, float* z) {
    return vec3(obj, false, "local_xvec", "local_yvec", "local_zvec", x, y, z);
}
int KZvacs_set_primbase_localvec(OMobj_id obj, const float* x, const float* y, const float* z) {
    return vec3(obj, true, "local_xvec", "local_yvec", "local_zvec", w(x), w(y), w(z));
}
int KZvacs_get_primbase_cent_size(OMobj_id obj, int* nnodes, int* nlines, float* base) {
    return prim_marker(obj, false, "cent", nnodes, nlines, base);
}
int KZvacs_set_primbase_cent_size(OMobj_id obj, int nnodes, int nlines, const float* base) {
    return prim_marker(obj, true, "cent", &nnodes, &nlines, w(base));
}
int KZvacs_getp_primbase_cent_array(OMobj_id obj, float** coord, float** color, int** lists) {
    return marker_arrays(obj, false, "cent", coord, color, lists);
}
int KZvacs_setp_primbase_cent_array(OMobj_id obj, float** coord, float** color, int** lists) {
    return marker_arrays(obj, true, "cent", coord, color, lists);
}
int KZvacs_get_primbase_disp_size(OMobj_id obj, int* nnodes, int* nlines, float* base) {
    return prim_marker(obj, false, "disp", nnodes, nlines, base);
}
int KZvacs_set_primbase_disp_size(OMobj_id obj, int nnodes, int nlines, const float* base) {
    return prim_marker(obj, true, "disp", &nnodes, &nlines, w(base));
}
int KZvacs_getp_primbase_disp_array(OMobj_id obj, float** coord, float** color, int** lists) {
    return marker_arrays(obj, false, "disp", coord, color, lists);
}
int KZvacs_setp_primbase_disp_array(OMobj_id obj, float** coord, float** color, int** lists) {
    return marker_arrays(obj, true, "disp", coord, color, lists);
}

int KZvacs_set_primbase_init(OMobj_id obj) {
    KZ_TRY(KZvacs_set_primbase_size(obj, 0, 0, 0, 0));
    KZ_TRY(KZvacs_set_primbase_localvec(obj, kX, kY, kZ));
    KZ_TRY(KZvacs_set_primbase_cent_size(obj, 0, 0, kO));
    return KZvacs_set_primbase_disp_size(obj, 0, 0, kO);
}

int KZvacs_get_primdraw_param(OMobj_id obj, int* visible, int* type, int* npick, float* picks, float* pick_radii) {
    return pick_param(obj, false, visible, type, npick, picks, pick_radii);
}
int KZvacs_set_primdraw_param(OMobj_id obj, const int* visible, int type, int npick, const float* picks,
                              const float* pick_radii) {
    return pick_param(obj, true, w(visible), &type, &npick, w(picks), w(pick_radii));
}

// ---- graph data ----

int KZvacs_get_gdraw_main(OMobj_id obj, int* ndata, char* title, char* xlabel, char* ylabel) {
    return Io(obj, false).i("ndata", ndata).s("title", title, 63).s("xlabel", xlabel, 63).s("ylabel", ylabel, 63).result();
}
int KZvacs_set_gdraw_main(OMobj_id obj, int ndata, const char* title, const char* xlabel, const char* ylabel) {
    return Io(obj, true).i("ndata", &ndata).s("title", w(title), 63).s("xlabel", w(xlabel), 63).s("ylabel", w(ylabel), 63).result();
}
int KZvacs_get_gdraw_data_npnt(OMobj_id obj, int i, int* npnt) {
    return Io(kz::vacs::element(obj, "data", i, false), false).i("npnt", npnt).result();
}
int KZvacs_set_gdraw_data_npnt(OMobj_id obj, int i, int npnt) {
    return Io(kz::vacs::element(obj, "data", i, true), true).i("npnt", &npnt).result();
}
int KZvacs_getp_gdraw_data_points(OMobj_id obj, int i, int* no, float** xval, float** yval) {
    *xval = nullptr, *yval = nullptr;
    return Io(kz::vacs::element(obj, "data", i, false), false).i("no", no).p("xval", xval).p("yval", yval).result();
}
int KZvacs_setp_gdraw_data_points(OMobj_id obj, int i, int no, float** xval, float** yval) {
    *xval = nullptr, *yval = nullptr;
    return Io(kz::vacs::element(obj, "data", i, true), true).i("no", &no).p("xval", xval).p("yval", yval).result();
}
int KZvacs_set_gdraw_init(OMobj_id obj) { return KZvacs_set_gdraw_main(obj, 0, "", "", ""); }

int KZvacs_set_gdraw_label_refresh(OMobj_id obj) {
    int ndata = 0;
    char title[64], xlabel[64], ylabel[64];
    KZ_TRY(KZvacs_get_gdraw_main(obj, &ndata, title, xlabel, ylabel));
    OMobj_id labels = OMfind_subobj(obj, OMstr_to_name("datalab"), OM_OBJ_RW);
    for (int i = 0; i < ndata; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "Graph No.%02d", i + 1);
        if (OMset_str_array_val(labels, i, text) != OM_STAT_SUCCESS) return -1;
    }
    return K_SUCCESS;
}

// ---- surface offset ----

int KZvacs_get_surfoff_localvec(OMobj_id obj, float* basesize, float* pointsize, float* x, float* y, float* z) {
    return localvec(obj, false, basesize, pointsize, x, y, z);
}
int KZvacs_set_surfoff_localvec(OMobj_id obj, const float* basesize, const float* pointsize, const float* x,
                                const float* y, const float* z) {
    return localvec(obj, true, w(basesize), w(pointsize), w(x), w(y), w(z));
}
int KZvacs_get_surfoff_axis(OMobj_id obj, int* axis_on, int* axis_num, float* axis_coord) {
    return axis(obj, false, axis_on, axis_num, axis_coord);
}
int KZvacs_set_surfoff_axis(OMobj_id obj, int axis_on, int axis_num, const float* axis_coord) {
    return axis(obj, true, &axis_on, &axis_num, w(axis_coord));
}
int KZvacs_get_surfoff_cent_size(OMobj_id obj, int* nnodes, int* nlines, float* point, float* base) {
    return off_marker(obj, false, "cent", nnodes, nlines, point, base);
}
int KZvacs_set_surfoff_cent_size(OMobj_id obj, int nnodes, int nlines, const float* point, const float* base) {
    return off_marker(obj, true, "cent", &nnodes, &nlines, w(point), w(base));
}
int KZvacs_getp_surfoff_cent_array(OMobj_id obj, float** coord, float** color, int** lists) {
    return marker_arrays(obj, false, "cent", coord, color, lists);
}
int KZvacs_setp_surfoff_cent_array(OMobj_id obj, float** coord, float** color, int** lists) {
    return marker_arrays(obj, true, "cent", coord, color, lists);
}
int KZvacs_get_surfoff_disp_size(OMobj_id obj, int* nnodes, int* nlines, float* point, float* base) {
    return off_marker(obj, false, "disp", nnodes, nlines, point, base);
}
int KZvacs_set_surfoff_disp_size(OMobj_id obj, int nnodes, int nlines, const float* point, const float* base) {
    return off_marker(obj, true, "disp", &nnodes, &nlines, w(point), w(base));
}
int KZvacs_getp_surfoff_disp_array(OMobj_id obj, float** coord, float** color, int** lists) {
    return marker_arrays(obj, false, "disp", coord, color, lists);
}
int KZvacs_setp_surfoff_disp_array(OMobj_id obj, float** coord, float** color, int** lists) {
    return marker_arrays(obj, true, "disp", coord, color, lists);
}
int KZvacs_get_surfoff_original_data(OMobj_id obj, float* x, float* y, float* z, float* cent_base) {
    return original(obj, false, x, y, z, cent_base);
}
int KZvacs_set_surfoff_original_data(OMobj_id obj, const float* x, const float* y, const float* z,
                                     const float* cent_base) {
    return original(obj, true, w(x), w(y), w(z), w(cent_base));
}

int KZvacs_set_surfoff_init(OMobj_id obj) {
    const float base = 10.0f, point = 1.0f, zero = 0.0f, disp_point = 110.0f;
    const float axis0[6] = {};
    KZ_TRY(KZvacs_set_surfoff_localvec(obj, &base, &point, kX, kY, kZ));
    KZ_TRY(KZvacs_set_surfoff_axis(obj, 0, 0, axis0));
    KZ_TRY(KZvacs_set_surfoff_cent_size(obj, 0, 0, &zero, kO));
    KZ_TRY(KZvacs_set_surfoff_disp_size(obj, 0, 0, &disp_point, kO));
    return KZvacs_set_surfoff_original_data(obj, kX, kY, kZ, kO);
}

int KZvacs_set_surfoff_defaultset(const float* box, const float* factor, OMobj_id obj) {
    const float xmin = box[0], ymin = box[1], zmin = box[2], xmax = box[3], ymax = box[4], zmax = box[5];
    const float dx = xmax - xmin, dy = ymax - ymin, dz = zmax - zmin;
    float L;
    if (dx > dy)
        L = dx > dz ? dx : dz;
    else
        L = dy > dz ? dy : dz;
    const float point = static_cast<float>(static_cast<double>(L) / 50.0);
    KZ_TRY(KZvacs_set_surfoff_localvec(obj, &L, &point, kX, kY, kZ));
    const float sx = xmin + xmax, sy = ymin + ymax, sz = zmin + zmax;
    const float cx = static_cast<float>(sx / 2.0), cy = static_cast<float>(sy / 2.0);
    const float axis_coord[6] = {cx, cy, zmin, cx, cy, zmax};
    KZ_TRY(KZvacs_set_surfoff_axis(obj, 1, 0, axis_coord));
    const float cent_point = 50.0f, disp_point = 110.0f;
    const float cent_base[3] = {cx, cy, static_cast<float>(sz / 2.0)};
    KZ_TRY(KZvacs_set_surfoff_cent_size(obj, 6, 14, &cent_point, cent_base));
    const float lf = L * *factor;
    const float diamond = static_cast<float>(lf * 0.5);
    KZ_TRY(fill_marker(obj, "cent", 6, 14, &diamond, KZcalc_geocrt_diamond_line));
    const float disp_base[3] = {cx, cy, static_cast<float>(zmax + (zmax - zmin) * 0.1)};
    KZ_TRY(KZvacs_set_surfoff_disp_size(obj, 78, 72, &disp_point, disp_base));
    KZ_TRY(fill_marker(obj, "disp", 78, 72, &lf, KZcalc_geocrt_rgbarrows_line));
    return K_SUCCESS;
}
