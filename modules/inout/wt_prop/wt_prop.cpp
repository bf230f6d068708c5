// Module write_prop: every solid and shell of the analysis model gets its six property values from the CT
// volume through the density and material laws, from fixed values or from the adjacent solid; with the gap,
// contact and truss data and the material groups they are written as the project's property file. Every result
// array starts at zero, so an element of no material, or a shell of an unknown method, is written with zeros.
#include "wt_prop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_interp.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "calc/KZcalc_sort.h"
#include "calcprop/KZcalcprop.h"
#include "forms/KZforms_prop.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "err.h"
#include "fld.h"
#include "files/KZfiles.h"
#include "files/files_internal.h"
#include "inout/common/rd_common.h"
#include "inout/common/write_refusal.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kName = "write_prop";
const kz::readers::Module kWp{kName, OMnull_obj};

int fail(const char* text) {
    kWp.report(text);
    return -1;
}

// A kit array, released on every path.
template <class T>
struct Kit {
    T* p = nullptr;
    Kit() = default;
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;
    ~Kit() { ARRfree(p); }
};

// The settings of a bone group that its property vectors depend on, read once.
struct BoneLaw {
    int laws[6] = {};  // f_young ... f_density
    int yieldlim = 0;
    double dens_a = 0, dens_b = 0, dens_val1 = 0, dens_val2 = 0;
    int dens_lim1 = 0, dens_lim2 = 0;
    int yong_lim[2] = {}, sh_yong_lim[2] = {};
    double yong_val[2] = {}, sh_yong_val[2] = {};
    double sh_thick = 0, sh_cortex = 0, sh_cortex_dens = 0, sh_values[6] = {}, sh_dens_val1 = 0, sh_dens_val2 = 0;
    int sh_method = 0, sh_dens_lim1 = 0, sh_dens_lim2 = 0;
    struct Table {
        int n = 0, type = 0;
        std::vector<double> rows;
    } tables[5];  // Young, Poisson, yield, critical stress, relaxation
};

using TableReader = int (*)(OMobj_id, int, int*, int*, double**, int*);
constexpr TableReader kTableReaders[5] = {KZvacs_getp_prop_bones_harray_young, KZvacs_getp_prop_bones_harray_poisson,
                                          KZvacs_getp_prop_bones_harray_yield, KZvacs_getp_prop_bones_harray_stress,
                                          KZvacs_getp_prop_bones_harray_relax};
constexpr const char* kTableNames[5] = {"KZvacs_getp_prop_bones_harray_young", "KZvacs_getp_prop_bones_harray_poisson",
                                        "KZvacs_getp_prop_bones_harray_yield", "KZvacs_getp_prop_bones_harray_stress",
                                        "KZvacs_getp_prop_bones_harray_relax"};
constexpr const char* kTablePoints[5] = {"f_young_pnt", "f_poisson_pnt", "f_yield_pnt", "f_stress_pnt",
                                         "f_relax_pnt"};

int load_bone(OMobj_id prop, int g, int mode, BoneLaw& b) {
    double opt[5];
    int yieldfunc = 0;
    if (KZvacs_get_prop_bones_hvalues(prop, g, b.laws) != 1) return fail("KZvacs_get_prop_bones_hvalues");
    if (KZvacs_get_prop_bones_solid_opt(prop, g, &b.yieldlim, &yieldfunc, opt) != 1)
        return fail("KZvacs_get_prop_bones_solid_opt");
    if (mode == 0) {
        if (KZvacs_get_prop_bones_opt_density(prop, g, &b.dens_a, &b.dens_b, &b.dens_lim1, &b.dens_val1, &b.dens_lim2,
                                              &b.dens_val2) != 1)
            return fail("KZvacs_get_prop_bones_opt_density");
        if (KZvacs_get_prop_bones_opt_young(prop, g, &b.yong_lim[0], &b.yong_val[0], &b.yong_lim[1], &b.yong_val[1]) != 1)
            return fail("KZvacs_get_prop_bones_opt_young");
    } else if (KZvacs_get_prop_bones_shell(prop, g, &b.sh_thick, &b.sh_method, &b.sh_cortex, &b.sh_cortex_dens,
                                           b.sh_values, &b.sh_dens_lim1, &b.sh_dens_val1, &b.sh_dens_lim2,
                                           &b.sh_dens_val2, &b.sh_yong_lim[0], &b.sh_yong_val[0], &b.sh_yong_lim[1],
                                           &b.sh_yong_val[1]) != 1) {
        return fail("KZvacs_get_prop_bones_shell");
    }
    OMobj_id entry = kz::vacs::element(prop, "bones", g, false);
    for (int t = 0; t < 5; ++t) {
        int did = 0;
        Kit<double> rows;
        BoneLaw::Table& tb = b.tables[t];
        if (kTableReaders[t](prop, g, &did, &tb.n, &rows.p, &tb.type) != 1) return fail(kTableNames[t]);
        const int64_t count = tb.n > 0 ? int64_t{tb.n} * (tb.type == 2 ? 5 : 2) : 0;
        if (count > 0 && (!rows.p || !kz::files::holds(entry, kTablePoints[t], count))) return fail(kTableNames[t]);
        tb.rows.assign(rows.p, rows.p + count);
        if (tb.n < 0) tb.n = 0;
    }
    return 1;
}

// The property vector of a bone group from its density d.
void laws_at(const BoneLaw& b, double d, const int* ylim, const double* yval, double* v) {
    const BoneLaw::Table* t = b.tables;
    v[0] = KZcalcprop_young(&d, b.laws[0], t[0].n, t[0].rows.data(), ylim, yval, t[0].type);
    v[1] = KZcalcprop_poisson(&d, b.laws[1], t[1].n, t[1].rows.data(), t[1].type);
    v[3] = KZcalcprop_yield(&d, b.laws[3], t[2].n, t[2].rows.data(), b.yieldlim, t[2].type);
    v[2] = KZcalcprop_stress(&v[3], &d, b.laws[2], t[3].n, t[3].rows.data(), t[3].type);
    v[4] = KZcalcprop_relax(&d, b.laws[4], t[4].n, t[4].rows.data(), t[4].type);
    v[5] = d;
}

void solid_values(const BoneLaw& b, double x, int phantom, const double* phan, double* v) {
    double d = b.laws[5] ? KZcalcprop_phantom(&x, &b.dens_a, &b.dens_b)
               : phantom ? KZcalcprop_phantom(&x, &phan[0], &phan[1])
                         : KZcalcprop_density(&x);
    if (b.dens_lim1 && d < b.dens_val1) d = b.dens_val1;
    if (b.dens_lim2 && d > b.dens_val2) d = b.dens_val2;
    laws_at(b, d, b.yong_lim, b.yong_val, v);
}

void shell_values(const BoneLaw& b, double* v) {
    const double d = b.sh_method == 0 ? b.sh_cortex_dens : b.sh_method == 1 && b.sh_dens_lim1 ? b.sh_dens_val1 : 0.0;
    laws_at(b, d, b.sh_yong_lim, b.sh_yong_val, v);
}

inline int lowest_bit(int32_t flags, int range) {
    const uint32_t bits = (static_cast<uint32_t>(flags) >> (10 * range)) & 0x3FFu;
    return bits ? __builtin_ctz(bits) : -1;
}

// Progress of one stage inside its range of the progress bar; popped on every path.
class Stage {
public:
    Stage(int lo, int hi, int n, int every) : n_(n), every_(every) { OMpush_status_range(lo, hi); }
    ~Stage() {
        int stop = 0;
        OMstatus_check(100, nullptr, &stop);
        OMpop_status_range();
    }
    void at(int i) {
        if (i % every_ != 0 || n_ < 1) return;
        int stop = 0;
        OMstatus_check(static_cast<int>(int64_t{i} * 100 / n_), nullptr, &stop);
    }

private:
    int n_, every_;
};

// Sorted face triples of the solids with the solid of each, for the adjacent-solid lookup of shells.
struct FaceIndex {
    std::vector<int> triples, solids;
    bool build(const int* solist, int nsolid) {
        triples.resize(static_cast<size_t>(nsolid) * 12);
        solids.resize(static_cast<size_t>(nsolid) * 4);
        for (int i = 0; i < nsolid; ++i) {
            KZfunc_write_prop_solid_faces(solist + 4 * static_cast<size_t>(i), &triples[12 * static_cast<size_t>(i)]);
            for (int f = 0; f < 4; ++f) solids[4 * static_cast<size_t>(i) + f] = i;
        }
        return KZcalc_qsort3(triples.data(), solids.data(), nsolid * 4) == K_SUCCESS;
    }
    // The first solid of the run of faces equal to the shell's that carries the material bit; -1 when none.
    int adjacent(const int* shell, const int32_t* soprop, int bit) const {
        int key[3] = {shell[0], shell[1], shell[2]};
        std::sort(key, key + 3);
        const int n = static_cast<int>(solids.size());
        for (int at = KZcalc_bsearch3_first(key, triples.data(), n); at >= 0 && at < n; ++at) {
            const int* t = &triples[3 * static_cast<size_t>(at)];
            if (t[0] != key[0] || t[1] != key[1] || t[2] != key[2]) break;
            const int so = solids[static_cast<size_t>(at)];
            if (soprop[so] & (1 << bit)) return so;
        }
        return -1;
    }
};

}  // namespace

// ---------------- model and CT volume ----------------

int KZfunc_write_prop_get_in(OMobj_id in, int* nnodes, int* nsolid, int* nshell, float** coords, int** solist,
                             int** shlist) {
    *nnodes = *nsolid = *nshell = 0;
    *coords = nullptr, *solist = nullptr, *shlist = nullptr;
    auto release = [&](const char* text) {
        ARRfree(*coords), ARRfree(*solist), ARRfree(*shlist);
        *coords = nullptr, *solist = nullptr, *shlist = nullptr;
        return fail(text);
    };
    int n = 0, nspace = 0, size = 0, nsets = 0;
    if (FLDget_nnodes(in, &n) != 1) return fail("FLDget_nnodes");
    if (n < 1) return fail("nnodes is not > 0");
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("nspace is not 3");
    if (FLDget_coord(in, coords, &size, OM_GET_ARRAY_RD) != 1 || !*coords || size < 3 * n) return release("FLDget_coord");
    if (FLDget_ncell_sets(in, &nsets) != 1) return release("FLDget_ncell_sets");
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        int ncells = 0, ndim = 0, per = 0;
        if (FLDget_cell_set(in, s, &cs) != 1) return release("FLDget_cell_set");
        if (FLDget_ncells(cs, &ncells) != 1) return release("FLDget_ncells");
        if (ncells < 1) continue;
        if (FLDget_cell_ndim(cs, &ndim) != 1) return release("FLDget_cell_ndim");
        if (FLDget_cell_set_nnodes(cs, &per) != 1) return release("FLDget_cell_set_nnodes");
        const bool shells = ndim == 2 && per == 3 && !*shlist, solids = ndim == 3 && per == 4 && !*solist;
        if (!shells && !solids) continue;
        int* conn = nullptr;
        int csize = 0;
        if (FLDget_node_connect(cs, &conn, &csize, OM_GET_ARRAY_RD) != 1 || !conn || csize < per * ncells) {
            ARRfree(conn);
            return release("FLDget_node_connect");
        }
        (shells ? *shlist : *solist) = conn;
        (shells ? *nshell : *nsolid) = ncells;
    }
    if (!*solist) return release("nsolid is not > 0");
    *nnodes = n;
    return 1;
}

int KZfunc_write_prop_get_ctm(OMobj_id in, int dims[3], std::vector<float>& cx, std::vector<float>& cy,
                              std::vector<float>& cz, int* signflag, int16_t** sdata) {
    *sdata = nullptr;
    *signflag = 1;
    int n = 0, ndim = 0, nd = 0, nspace = 0, ncomp = 0, veclen = 0, type = 0;
    if (FLDget_nnodes(in, &n) != 1) return fail("FLDget_nnodes");
    if (n < 1) return fail("nnodes is not > 0");
    if (FLDget_ndim(in, &ndim) != 1) return fail("FLDget_ndim");
    if (ndim != 3) return fail("in data is not 3 dims");
    int* d = nullptr;
    if (FLDget_dims(in, &d, &nd) != 1 || !d || nd < 3) {
        ARRfree(d);
        return fail("FLDget_dims");
    }
    std::copy(d, d + 3, dims);
    ARRfree(d);
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("in data is not 3 space");
    // trilinear sampling needs two coordinates along every axis
    if (dims[0] < 2 || dims[1] < 2 || dims[2] < 2) return fail("in data has fewer than 2 samples along an axis");
    {
        Kit<float> pts;
        int size = 0;
        if (FLDget_points(in, &pts.p, &size, OM_GET_ARRAY_RD) != 1 || !pts.p ||
            int64_t{size} < 3 * (int64_t{dims[0]} + dims[1] + dims[2]))
            return fail("FLDget_points");
        cx.resize(static_cast<size_t>(dims[0])), cy.resize(static_cast<size_t>(dims[1])), cz.resize(static_cast<size_t>(dims[2]));
        for (int i = 0; i < dims[0]; ++i) cx[static_cast<size_t>(i)] = pts.p[3 * i];
        for (int j = 0; j < dims[1]; ++j) cy[static_cast<size_t>(j)] = pts.p[3 * (dims[0] + j) + 1];
        for (int k = 0; k < dims[2]; ++k) cz[static_cast<size_t>(k)] = pts.p[3 * (dims[0] + dims[1] + k) + 2];
    }
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (ncomp != 1) return fail("in data is not 1 component");
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("in data is not scalar data");
    if (FLDget_node_data_type(in, 0, &type) != 1) return fail("FLDget_node_data_type");
    if (type != DTYPE_SHORT) return fail("node_data_type is not SHORT.");
    char units[16] = {};
    if (FLDget_node_data_units(in, 0, units, sizeof units) == 1 && std::strncmp(units, "unsigned", 8) == 0) *signflag = 0;
    char* data = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(in, 0, &type, &data, &size, OM_GET_ARRAY_RD) != 1 || !data ||
        size < int64_t{dims[0]} * dims[1] * dims[2]) {
        ARRfree(data);
        return fail("FLDget_node_data");
    }
    *sdata = reinterpret_cast<int16_t*>(data);
    return 1;
}

int KZfunc_write_prop_convert_coord(const PRJform_mesh* meshdat, float* in_coords, int refimp, float* centre,
                                    float* shift, KmatD mat, int lookup) {
    if (lookup) {
        int count = 0;
        bool found = false;
        for (int k = 0; k < KZ_MESH_NIMP && !found; ++k) {
            if (!meshdat->partflag[KZ_MESH_NPART - KZ_MESH_NIMP + k]) continue;
            const int ng = std::clamp(meshdat->ngroup[k], 0, KZ_MESH_NGROUP);
            for (int s = 0; s < ng && !found; ++s, ++count) {
                if (count != refimp) continue;
                found = true;
                for (int a = 0; a < 3; ++a) {
                    centre[a] = meshdat->centre[k][3 * s + a];
                    shift[a] = meshdat->centre_org[k][3 * s + a] - centre[a];
                }
                KZcalc_mat_2coordsystemf(&meshdat->localvec[k][9 * s], &meshdat->localvec_org[k][9 * s], mat);
            }
        }
        if (!found) return fail("KZfunc_write_prop_convert_coord");
    }
    float out[12];
    KZcalc_rot_rot_base(mat, 4, in_coords, centre, out);
    for (int p = 0; p < 4; ++p)
        for (int a = 0; a < 3; ++a) in_coords[3 * p + a] = out[3 * p + a] + shift[a];
    return 1;
}

namespace {

// The mean of the 17 samples of a tetrahedron (the centroid, then per corner 0, 1/5, 2/5 and 3/5 of the way
// from the centroid to it), each taken by at(point, &value).
template <class At>
double ct_mean17(const float* in_coords, At at) {
    float c[3];
    KZcalc_measure_centre(4, in_coords, c);
    double s[17];
    at(c, &s[0]);
    for (int p = 0; p < 4; ++p) {
        double step[3];
        for (int a = 0; a < 3; ++a) step[a] = (double(in_coords[3 * p + a]) - c[a]) / 5.0;
        for (int k = 0; k < 4; ++k) {
            const float pt[3] = {float(c[0] + k * step[0]), float(c[1] + k * step[1]), float(c[2] + k * step[2])};
            at(pt, &s[1 + p + 4 * k]);
        }
    }
    double sum = 0.0;
    for (double v : s) sum += v;
    return sum / 17.0;
}

}  // namespace

int KZfunc_write_prop_get_ctvalue(const int dims[3], const float* cx, const float* cy, const float* cz, int signflag,
                                  const int16_t* sdata, const float* in_coords, double* out_data) {
    const KimgDims d{dims[0], dims[1], dims[2]};
    *out_data = ct_mean17(in_coords, [&](const float* pt, double* v) {
        KZcalc_interp_struct_short(pt, d, sdata, signflag, cx, cy, cz, v);
    });
    return 1;
}

double kz::wtprop::ct_mean(const kz::ShortGridSampler& ct, const float* in_coords) {
    return ct_mean17(in_coords, [&ct](const float* pt, double* v) { *v = ct.at(pt); });
}

// ---------------- material values ----------------

int KZfunc_write_prop_calc_value(OMobj_id prop, int mode, int material, const double* x, int phantom,
                                 const double* phan_calc, double* values) {
    BoneLaw b;
    if (load_bone(prop, material, mode, b) != 1) return -1;
    if (mode == 0)
        solid_values(b, *x, phantom, phan_calc, values);
    else
        shell_values(b, values);
    return 1;
}

void KZfunc_write_prop_solid_faces(const int nodes[4], int faces[12]) {
    int s[4] = {nodes[0], nodes[1], nodes[2], nodes[3]};
    std::sort(s, s + 4);
    const int f[4][3] = {{s[0], s[1], s[2]}, {s[0], s[1], s[3]}, {s[0], s[2], s[3]}, {s[1], s[2], s[3]}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) faces[3 * i + k] = f[i][k];
}

int KZfunc_write_prop_check(OMobj_id geom, OMobj_id prop, int* code) {
    *code = 0;
    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, ngaps[3], ntouchs[3], nprop = 0, ntruss[2];
    if (KZvacs_get_geom_after_param(geom, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != 1)
        return fail("KZvacs_get_geom_after_param");
    if (KZvacs_get_geom_after_truss_param(geom, ntruss) != 1) return fail("KZvacs_get_geom_after_truss_param");
    if (nnodes < 1 || nsolid < 1 || nprop < 1) return fail("input data is unknown.");
    int bs[10], bh[10], os[10], oh[10], rs[10];
    if (KZvacs_get_geom_after_items(geom, bs, bh, os, oh, rs) != 1) return fail("KZvacs_get_geom_after_items");
    // the order of the checks: Young, Poisson, yield, critical stress, relaxation (law codes 0, 1, 3, 2, 4)
    const int order[5] = {0, 1, 3, 2, 4};
    for (int i = 0; i < 10; ++i) {
        if (bs[i] < 1) continue;
        int proptype = 0, laws[6] = {};
        if (KZvacs_get_prop_bones_mode(prop, i, &proptype) != 1) return fail("KZvacs_get_prop_bones_mode");
        if (proptype == 0) continue;
        if (KZvacs_get_prop_bones_hvalues(prop, i, laws) != 1) return fail("KZvacs_get_prop_bones_hvalues");
        for (int t = 0; t < 5; ++t) {
            if (laws[order[t]] != 0) continue;
            int did = 0, n = 0, type = 0;
            double* rows = nullptr;
            const int r = kTableReaders[t](prop, i, &did, &n, &rows, &type);
            KZvacs_free_array(rows);
            if (r != 1) return fail(kTableNames[t]);
            if (n < 1) return *code = t + 1, 0;
        }
    }
    return 1;
}

namespace {

// Everything the worker obtains, released on every path.
struct Work {
    PRJform_mesh mesh{};
    Kit<float> coords;
    Kit<int> solist, shlist, soprop, shprop;
    Kit<int16_t> sdata;
    PRJform_prop_truss* trusses = nullptr;
    int ntruss = 0;
    ~Work() {
        KZforms_free_mesh(&mesh);
        free_prop_trusses(ntruss, &trusses);
    }
};

// Reports a failed check with the line of the check itself.
bool check(bool failed, const char* expr, int line) {
    return do_K_CHECK(failed ? 1 : 0, expr, __FILE__, line, "KZfunc_write_prop") != 0;
}
#define WP_FAILS(cond) check((cond), #cond, __LINE__)

// The box the CT volume's samples span: the first and last coordinate along each axis, widened by a millionth of
// its diagonal for coordinates rounded on their way (a corner on a boundary plane lies inside).
struct CtBox {
    float lo[3], hi[3];
    double tol;
    CtBox(const std::vector<float>& cx, const std::vector<float>& cy, const std::vector<float>& cz)
        : lo{cx.front(), cy.front(), cz.front()}, hi{cx.back(), cy.back(), cz.back()},
          tol(1e-6 * std::hypot(double(hi[0]) - lo[0], double(hi[1]) - lo[1], double(hi[2]) - lo[2])) {}
    // Whether one of n corners (x, y, z each) lies outside.
    bool outside(const float* corners, int n) const {
        for (int c = 0; c < n; ++c)
            for (int a = 0; a < 3; ++a)
                if (corners[3 * c + a] < lo[a] - tol || corners[3 * c + a] > hi[a] + tol) return true;
        return false;
    }
};

// The line of the module's report that says how many elements lie wholly or partly outside the CT volume, where
// its samples take the values of the nearest side.
void report_outside(int nso, int nsolid, int nsh, int nshell, const CtBox& b) {
    const bool any = nso > 0 || nsh > 0;
    const std::string text =
        KZlang_check_lang()
            ? KZmodule_format("%d of %d solids and %d of %d shells lie wholly or partly outside the CT volume (x %g to "
                              "%g, y %g to %g, z %g to %g)%s",
                              nso, nsolid, nsh, nshell, b.lo[0], b.hi[0], b.lo[1], b.hi[1], b.lo[2], b.hi[2],
                              any ? "; what is sampled outside it takes the CT values of its nearest side" : "")
            : KZmodule_format("CT ボリューム（x %g〜%g、y %g〜%g、z %g〜%g）の外に一部または全部があるのは、ソリッド %d 個中 "
                              "%d 個、シェル %d 個中 %d 個です%s",
                              b.lo[0], b.hi[0], b.lo[1], b.hi[1], b.lo[2], b.hi[2], nsolid, nso, nshell, nsh,
                              any ? "（その外で採る CT 値は最も近い面の値です）" : "");
    ERRverror("", 66, " %s : %s", kName, text.c_str());
}

}  // namespace

int KZfunc_write_prop(OMobj_id in1, OMobj_id in2, OMobj_id in3, OMobj_id in4, OMobj_id in5, OMobj_id in6,
                      const char* file) {
    Work w;
    char fname[KZ_PATH_LEN], pname[KZ_PATH_LEN];
    if (WP_FAILS(KZfutil_get_filname(file, ".mesh", fname) != K_SUCCESS)) return -1;
    if (WP_FAILS(KZforms_read_mesh_head(fname, &w.mesh) != K_SUCCESS)) return -1;
    if (WP_FAILS(KZfutil_get_filname(file, ".prop", pname) != K_SUCCESS)) return -1;
    int nnodes = 0, nsolid = 0, nshell = 0;
    if (WP_FAILS(KZfunc_write_prop_get_in(in1, &nnodes, &nsolid, &nshell, &w.coords.p, &w.solist.p, &w.shlist.p) !=
                 K_SUCCESS))
        return -1;
    int gm_nnodes = 0, gm_nsolid = 0, gm_nrubb = 0, gm_nshell = 0, gm_ngaps[3], gm_ntouchs[3], gm_nprop = 0, gm_ntruss[2];
    if (WP_FAILS(KZvacs_get_geom_after_param(in2, &gm_nnodes, &gm_nsolid, &gm_nrubb, &gm_nshell, gm_ngaps, gm_ntouchs,
                                             &gm_nprop) != K_SUCCESS) ||
        WP_FAILS(KZvacs_get_geom_after_truss_param(in2, gm_ntruss) != K_SUCCESS) || WP_FAILS(nnodes != gm_nnodes) ||
        WP_FAILS(nsolid != gm_nsolid) || WP_FAILS(nshell != gm_nshell))
        return -1;
    // node numbers index the coordinates: every one is checked before use
    const int* solist = w.solist.p;
    const int* shlist = w.shlist.p;
    const bool nodes_ok = std::all_of(solist, solist + 4 * int64_t{nsolid}, [&](int v) { return v >= 0 && v < nnodes; }) &&
                          std::all_of(shlist, shlist + 3 * int64_t{nshell}, [&](int v) { return v >= 0 && v < nnodes; });
    if (WP_FAILS(!nodes_ok)) return -1;
    if (WP_FAILS(KZvacs_getp_geom_after_soprop(in2, &w.soprop.p) != K_SUCCESS) ||
        WP_FAILS(!kz::files::holds(in2, "soprop", nsolid)))
        return -1;
    if (nshell > 0 && (WP_FAILS(KZvacs_getp_geom_after_shprop(in2, &w.shprop.p) != K_SUCCESS) ||
                       WP_FAILS(!kz::files::holds(in2, "shprop", nshell))))
        return -1;
    const int ngap = gm_ngaps[0], ngapsh = gm_ngaps[1];
    std::vector<int> gandlist;
    std::vector<float> gaarea;
    std::vector<int> group_gaps;
    if (ngap > 0 || ngapsh > 0) {
        for (int i = 0; i < gm_ngaps[2]; ++i) {
            int ival = 0, ival2 = 0;
            Kit<int> iarr, iarr2;
            Kit<float> farr, farr2;
            if (WP_FAILS(KZvacs_getp_geom_after_gapvalue(in2, i, &ival, &ival2, &iarr.p, &farr.p, &farr2.p, &iarr2.p) !=
                         K_SUCCESS))
                return -1;
            const int nd = std::max(ival, 0);
            if (WP_FAILS(nd > 0 && (!iarr.p || !farr2.p))) return -1;
            gandlist.insert(gandlist.end(), iarr.p, iarr.p + 2 * nd);
            gaarea.insert(gaarea.end(), farr2.p, farr2.p + 2 * nd);
            group_gaps.push_back(nd);
        }
        // the gap entries of the groups are those the property file holds
        if (WP_FAILS(static_cast<int64_t>(gandlist.size()) != 2 * int64_t{ngap})) return -1;
    }
    int phantom = 0;
    if (WP_FAILS(OMget_name_int_val(in3, OMstr_to_name("phantom"), &phantom) != K_SUCCESS)) return -1;
    int dims[3];
    std::vector<float> cx, cy, cz;
    int signflag = 1;
    if (WP_FAILS(KZfunc_write_prop_get_ctm(in4, dims, cx, cy, cz, &signflag, &w.sdata.p) != K_SUCCESS)) return -1;
    const kz::ShortGridSampler ct(KimgDims{dims[0], dims[1], dims[2]}, w.sdata.p, signflag, cx.data(), cy.data(),
                                  cz.data());
    // the elements that lie wholly or partly outside the CT volume: solids by the corners they are sampled at
    const CtBox box(cx, cy, cz);
    std::vector<unsigned char> so_outside(static_cast<size_t>(nsolid));
    for (int i = 0; i < nsolid; ++i) {
        float corners[12];
        for (int p = 0; p < 4; ++p)
            std::memcpy(&corners[3 * p], &w.coords.p[3 * static_cast<size_t>(solist[4 * static_cast<size_t>(i) + p])],
                        3 * sizeof(float));
        so_outside[static_cast<size_t>(i)] = box.outside(corners, 4);
    }
    int sh_outside = 0;
    for (int i = 0; i < nshell; ++i) {
        float corners[9];
        for (int p = 0; p < 3; ++p)
            std::memcpy(&corners[3 * p], &w.coords.p[3 * static_cast<size_t>(shlist[3 * static_cast<size_t>(i) + p])],
                        3 * sizeof(float));
        sh_outside += box.outside(corners, 3);
    }
    double darray[2], phan_calc[2] = {};
    int iarray[2], ival = 0;
    if (WP_FAILS(KZvacs_get_phaninf_graph(in5, darray, darray, &phan_calc[0], &phan_calc[1], iarray, &ival) != K_SUCCESS))
        return -1;

    // results, all zero to start with
    std::vector<float> sodat(6 * static_cast<size_t>(nsolid), 0.0f), shdat(7 * static_cast<size_t>(nshell), 0.0f);
    std::vector<int> sono(static_cast<size_t>(nsolid), 0), shno(static_cast<size_t>(nshell), 0);
    std::vector<float> gadat(5 * static_cast<size_t>(std::max(ngap, 0)), 0.0f);
    std::vector<float> gashdat(2 * static_cast<size_t>(std::max(ngapsh, 0)), 0.0f);
    int soyieldfunc[KZ_PROP_NSOCODE] = {}, shyieldfunc[KZ_PROP_NSHCODE] = {}, sorefimp[10];
    float sooptparam[KZ_PROP_NSOCODE][5] = {}, shoptparam[KZ_PROP_NSHCODE][5] = {};
    auto so_at = [&](int k, int i) -> float& { return sodat[static_cast<size_t>(k) * nsolid + i]; };
    auto sh_at = [&](int k, int i) -> float& { return shdat[static_cast<size_t>(k) * nshell + i]; };

    // per-code tables
    for (int i = 0; i < 10; ++i) {
        int yl = 0, yf = 0, ctpos = 0, refimp = 0;
        double opt[5];
        const bool rerr = KZvacs_get_prop_bones_solid_opt(in6, i, &yl, &yf, opt) != 1 ||
                          KZvacs_get_prop_bones_ctpos(in6, i, &ctpos, &refimp) != 1;
        if (WP_FAILS(rerr)) return -1;
        soyieldfunc[i] = yf;
        for (int k = 0; k < 5; ++k) sooptparam[i][k] = float(opt[k]);
        sorefimp[i] = ctpos ? refimp : -1;
    }
    for (int i = 0; i < 10; ++i) {
        double darr[6], optparam[5];
        int yieldfunc = 0;
        if (WP_FAILS(KZvacs_get_prop_others_solid(in6, i, darr, &yieldfunc, optparam) != K_SUCCESS)) return -1;
        soyieldfunc[10 + i] = yieldfunc;
        for (int k = 0; k < 5; ++k) sooptparam[10 + i][k] = float(optparam[k]);
    }
    for (int i = 0; i < 10; ++i) {
        int rubb_kinds = 0;
        double values[6];
        if (WP_FAILS(KZvacs_get_prop_rubber(in6, i, &rubb_kinds, values) != K_SUCCESS)) return -1;
        soyieldfunc[20 + i] = 2;
        const float o[5] = {1.0f, 1.0f, 3000.0f, float(values[4]), float(values[5])};
        std::copy(o, o + 5, sooptparam[20 + i]);
    }
    BoneLaw shell_law[10];
    for (int i = 0; i < 10; ++i) {
        double optparam[5];
        int yieldfunc = 0;
        if (WP_FAILS(load_bone(in6, i, 1, shell_law[i]) != K_SUCCESS) ||
            WP_FAILS(KZvacs_get_prop_bones_shell_opt(in6, i, &yieldfunc, optparam) != K_SUCCESS))
            return -1;
        const bool own = shell_law[i].sh_method == 2;
        shyieldfunc[i] = own ? yieldfunc : soyieldfunc[i];
        for (int k = 0; k < 5; ++k) shoptparam[i][k] = own ? float(optparam[k]) : sooptparam[i][k];
    }
    int others_method[10];
    double others_thick[10], others_sh[10][6];
    for (int i = 0; i < 10; ++i) {
        double optparam[5];
        int yieldfunc = 0;
        if (WP_FAILS(KZvacs_get_prop_others_shell(in6, i, &others_thick[i], &others_method[i], others_sh[i], &yieldfunc,
                                                  optparam) != K_SUCCESS))
            return -1;
        const bool own = others_method[i] == 1;
        shyieldfunc[10 + i] = own ? yieldfunc : soyieldfunc[10 + i];
        for (int k = 0; k < 5; ++k) shoptparam[10 + i][k] = own ? float(optparam[k]) : sooptparam[10 + i][k];
    }

    // bone solids
    {
        Stage st(0, 40, nsolid, 300);
        BoneLaw solid_law[10];
        bool loaded[10] = {};
        float centre[3] = {}, shift[3] = {};
        KmatD mat;
        KZcalc_dmat_init(mat);
        int pre_material = -1;
        for (int i = 0; i < nsolid; ++i) {
            st.at(i);
            const int m = lowest_bit(w.soprop.p[i], 0);
            if (m < 0) continue;
            sono[static_cast<size_t>(i)] = m;
            int proptype = 0;
            double values[6];
            if (WP_FAILS(KZvacs_get_prop_bones_mode(in6, m, &proptype) != K_SUCCESS)) return -1;
            if (proptype == 0) {
                if (WP_FAILS(KZvacs_get_prop_bones_kvalues(in6, m, values) != K_SUCCESS)) return -1;
            } else {
                if (!loaded[m]) {
                    if (WP_FAILS(load_bone(in6, m, 0, solid_law[m]) != K_SUCCESS)) return -1;
                    loaded[m] = true;
                }
                float in_coords[12];
                for (int p = 0; p < 4; ++p)
                    std::memcpy(&in_coords[3 * p], &w.coords.p[3 * static_cast<size_t>(solist[4 * static_cast<size_t>(i) + p])],
                                3 * sizeof(float));
                if (sorefimp[m] >= 0) {
                    if (WP_FAILS(KZfunc_write_prop_convert_coord(&w.mesh, in_coords, sorefimp[m], centre, shift, mat,
                                                                 m != pre_material) != K_SUCCESS))
                        return -1;
                    pre_material = m;
                    so_outside[static_cast<size_t>(i)] = box.outside(in_coords, 4);
                }
                const double out_data = kz::wtprop::ct_mean(ct, in_coords);
                solid_values(solid_law[m], out_data, phantom, phan_calc, values);
            }
            for (int k = 0; k < 6; ++k) so_at(k, i) = float(values[k]);
        }
    }
    // other-material and rubber solids
    {
        Stage st(40, 60, nsolid, 300);
        for (int i = 0; i < nsolid; ++i) {
            st.at(i);
            const int m = lowest_bit(w.soprop.p[i], 1);
            if (m < 0) continue;
            double values[6], optparam[5];
            int yf = 0;
            if (WP_FAILS(KZvacs_get_prop_others_solid(in6, m, values, &yf, optparam) != K_SUCCESS)) return -1;
            sono[static_cast<size_t>(i)] = 10 + m;
            for (int k = 0; k < 6; ++k) so_at(k, i) = float(values[k]);
        }
    }
    {
        Stage st(60, 70, nsolid, 300);
        for (int i = 0; i < nsolid; ++i) {
            st.at(i);
            const int m = lowest_bit(w.soprop.p[i], 2);
            if (m < 0) continue;
            int rubb_kinds = 0;
            double values[6];  // c1, c2, young, density, mass1, mass2
            if (WP_FAILS(KZvacs_get_prop_rubber(in6, m, &rubb_kinds, values) != K_SUCCESS)) return -1;
            sono[static_cast<size_t>(i)] = 20 + m;
            const float v[6] = {float(values[2]), 0.0f, float(values[0]), float(values[1]), 0.0f, float(values[3])};
            for (int k = 0; k < 6; ++k) so_at(k, i) = v[k];
        }
    }
    // bone shells and other-material shells
    FaceIndex faces;
    {
        Stage st(70, 80, nshell, 100);
        if (nshell > 0 && WP_FAILS(!faces.build(solist, nsolid))) return -1;
        for (int i = 0; i < nshell; ++i) {
            st.at(i);
            const int m = lowest_bit(w.shprop.p[i], 0);
            if (m < 0) continue;
            shno[static_cast<size_t>(i)] = m;
            const BoneLaw& b = shell_law[m];
            double v[6] = {};
            if (b.sh_method == 0 || b.sh_method == 1) {
                shell_values(b, v);
                if (b.sh_method == 1) {
                    const int so = faces.adjacent(&shlist[3 * static_cast<size_t>(i)], w.soprop.p, m);
                    const bool no_adjacent_solid_of_the_shell_material = so < 0;
                    if (WP_FAILS(no_adjacent_solid_of_the_shell_material)) return -1;
                    if (!(v[5] > so_at(5, so)))
                        for (int k = 0; k < 6; ++k) v[k] = so_at(k, so);
                }
            } else if (b.sh_method == 2) {
                std::copy(b.sh_values, b.sh_values + 6, v);
            } else {
                continue;  // an unknown method: the shell stays at zero
            }
            for (int k = 0; k < 6; ++k) sh_at(k, i) = float(v[k]);
            sh_at(6, i) = float(b.sh_thick);
        }
    }
    {
        Stage st(80, 90, nshell, 100);
        for (int i = 0; i < nshell; ++i) {
            st.at(i);
            const int m = lowest_bit(w.shprop.p[i], 1);
            if (m < 0) continue;
            shno[static_cast<size_t>(i)] = 10 + m;
            double v[6];
            if (others_method[m] == 0) {
                const int so = faces.adjacent(&shlist[3 * static_cast<size_t>(i)], w.soprop.p, 10 + m);
                const bool no_adjacent_solid_of_the_shell_material = so < 0;
                if (WP_FAILS(no_adjacent_solid_of_the_shell_material)) return -1;
                for (int k = 0; k < 6; ++k) v[k] = so_at(k, so);
            } else if (others_method[m] == 1) {
                std::copy(others_sh[m], others_sh[m] + 6, v);
            } else {
                continue;
            }
            for (int k = 0; k < 6; ++k) sh_at(k, i) = float(v[k]);
            sh_at(6, i) = float(others_thick[m]);
        }
    }
    // gap, contact and truss groups
    int ngrp = 0, ntouchgrp = 0, ntrussgrp = 0;
    std::vector<float> touchdat;
    {
        Stage st(90, 100, gm_ngaps[2], 10);
        if (WP_FAILS(KZvacs_get_prop_spec_ngrp(in6, &ngrp, &ntouchgrp, &ntrussgrp) != K_SUCCESS)) return -1;
        if (ngap > 0 || ngapsh > 0) {
            if (WP_FAILS(ngrp != gm_ngaps[2])) return -1;
            // mean Young's modulus per node over its solids, then its shells, in element order (float32 sums)
            std::vector<float> esum(static_cast<size_t>(nnodes), 0.0f);
            std::vector<int> ecount(static_cast<size_t>(nnodes), 0);
            auto add = [&](const int* nodes, int per, float e) {
                for (int p = 0; p < per; ++p) {
                    const int n = nodes[p];
                    if (std::find(nodes, nodes + p, n) != nodes + p) continue;  // a corner counted once
                    esum[static_cast<size_t>(n)] += e;
                    ++ecount[static_cast<size_t>(n)];
                }
            };
            for (int i = 0; i < nsolid; ++i) add(&solist[4 * static_cast<size_t>(i)], 4, so_at(0, i));
            for (int i = 0; i < nshell; ++i) add(&shlist[3 * static_cast<size_t>(i)], 3, sh_at(0, i));
            int g = 0;
            for (int i = 0; i < ngrp; ++i) {
                st.at(i);
                int lencalc = 0, select_l = 0;
                double minleng = 0, fixleng = 0, param_l = 0, coeff = 0;
                float g_fric = 0, g_speed = 0;
                if (WP_FAILS(KZvacs_get_prop_gap_param(in6, i, &lencalc, &minleng, &fixleng, &select_l, &param_l, &coeff,
                                                      &g_fric, &g_speed) != K_SUCCESS))
                    return -1;
                for (int e = 0; e < group_gaps[static_cast<size_t>(i)]; ++e, ++g) {
                    const int n1 = gandlist[2 * static_cast<size_t>(g)], n2 = gandlist[2 * static_cast<size_t>(g) + 1];
                    if (WP_FAILS(n1 < 0 || n1 >= nnodes || n2 < 0 || n2 >= nnodes)) return -1;
                    const int young1_num = ecount[static_cast<size_t>(n1)], young2_num = ecount[static_cast<size_t>(n2)];
                    if (WP_FAILS(young1_num < 1 || young2_num < 1)) return -1;
                    const float e1 = esum[static_cast<size_t>(n1)] / float(young1_num);
                    const float e2 = esum[static_cast<size_t>(n2)] / float(young2_num);
                    const float a = gaarea[2 * static_cast<size_t>(g)] * e1 + gaarea[2 * static_cast<size_t>(g) + 1] * e2;
                    const double k = 0.5 * double(a) / param_l;
                    gadat[static_cast<size_t>(g)] = float(fixleng);
                    for (int c = 0; c < 3; ++c) gadat[static_cast<size_t>(ngap) + 3 * static_cast<size_t>(g) + c] = float(k);
                    gadat[4 * static_cast<size_t>(ngap) + g] = float(coeff);
                }
                // one pair of words per gap group, kept inside the block of 2 ngapsh words
                if (2 * static_cast<size_t>(i) + 1 < gashdat.size()) {
                    gashdat[2 * static_cast<size_t>(i)] = g_fric;
                    gashdat[2 * static_cast<size_t>(i) + 1] = g_speed;
                }
            }
        }
        touchdat.assign(2 * static_cast<size_t>(std::max(ntouchgrp, 0)), 0.0f);
        for (int i = 0; i < ntouchgrp; ++i)
            if (WP_FAILS(KZvacs_get_prop_touch_param(in6, i, &touchdat[static_cast<size_t>(i)],
                                                     &touchdat[static_cast<size_t>(ntouchgrp + i)]) != K_SUCCESS))
                return -1;
        if (WP_FAILS(init_prop_trusses(ntrussgrp, &w.trusses) != K_SUCCESS)) return -1;
        w.ntruss = ntrussgrp;
        for (int i = 0; i < ntrussgrp; ++i)
            if (WP_FAILS(KZvacs_get_prop_truss_param(in6, i, w.trusses + i) != K_SUCCESS)) return -1;
    }
    float* so[6];
    float* sh[7];
    for (int k = 0; k < 6; ++k) so[k] = sodat.data() + static_cast<size_t>(k) * nsolid;
    for (int k = 0; k < 7; ++k) sh[k] = shdat.data() + static_cast<size_t>(k) * nshell;
    float* ga[3] = {gadat.data(), gadat.data() + std::max(ngap, 0), gadat.data() + 4 * static_cast<size_t>(std::max(ngap, 0))};
    float* gs[2] = {gashdat.data(), gashdat.data() + std::max(ngapsh, 0)};
    float* tc[2] = {touchdat.data(), touchdat.data() + std::max(ntouchgrp, 0)};
    const bool written = kz::inout::write_reporting_refusal(kName, pname, [&] {
                             return KZfiles_write_prop(pname, nsolid, gm_nrubb, nshell, ngap, ngapsh, ntouchgrp,
                                                       ntrussgrp, so, sh, sono.data(), soyieldfunc, sooptparam,
                                                       shno.data(), shyieldfunc, shoptparam, ga, gs, tc, w.trusses,
                                                       in6) == K_SUCCESS
                                        ? 1
                                        : -1;
                         }) == 1;
    if (WP_FAILS(!written)) return -1;
    report_outside(static_cast<int>(std::count(so_outside.begin(), so_outside.end(), 1)), nsolid, sh_outside, nshell, box);
    return 1;
}

int KZwrite_prop_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const kz::readers::Module m{kName, obj};
    OMobj_id in = m.sub("in"), geom = m.sub("geom_in"), set = m.sub("set_in"), ctm = m.sub("ctm_in"),
             phan = m.sub("phan_in"), prop = m.sub("prop_in");
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) return m.report_get("filename"), 0;
    int go = 0;
    if (!m.get_int("go_write", &go)) return 0;
    if (go == 0 || OMchanged(m.sub("go_write"), seq_num) != 1) return 1;
    int code = 0;
    const int checked = KZfunc_write_prop_check(geom, prop, &code);
    if (checked != 1) {
        if (code > 0) return m.set_int(obj, "errorNo", code) ? 1 : 0;
        return m.report("KZfunc_write_prop_check"), 0;
    }
    if (!m.step(KZfunc_write_prop(in, geom, set, ctm, phan, prop, filename), "KZfunc_write_prop")) return 0;
    return m.set_int(obj, "end", 1) ? 1 : 0;
}
