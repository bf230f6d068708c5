// The main road of an analysis as far as the common library carries it: builds a sample project
// on disk from a small synthetic bone model (system, settings, FE model, material-property, load
// and time-condition files), writes its binary analysis input "EXEC.BINP", reads it back, writes its solver deck
// "EXEC.INP" through studio's module write_solin on the object manager, reads the project
// back through studio's loaders, and reports what happened. The material of the model's kind comes from a
// rule list, through studio's rule-assignment module on the object manager: a closed ROI surface around the
// bone gives bone 1, a surface around everything after it gives "not used" to whatever the first one leaves out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cmdline/installation_env.h"
#include "driver_help.h"
#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "process/process.h"
#include "ProjectFit.h"
#include "sysinfo/sysinfo.h"
#include "calc/KZcalc_mat.h"
#include "calcprop/KZcalcprop.h"
#include "forms/KZforms.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_mesh.h"
#include "forms/KZforms_set.h"
#include "forms/KZforms_exbin.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "arr.h"
#include "files/KZfiles.h"
#include "fld.h"
#include "cmdline/cmdline.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"
#include "vacs/KZvacs.h"
#include "vdefs/studio_types.h"
#include "../tests/project_fixture/result_files.h"
#include "sample_road.h"

namespace {

using sample_road::fail;
using sample_road::prop_from_ct;
using sample_road::write_deck;

// The folder a new sample is built in, inside OUT, and OUT: the lines the road prints name the files where they
// will be once the sample is put in place.
struct Staged {
    std::string stage, out;
};
Staged g_staged;
constexpr const char* kStagePrefix = ".sample_project-";

std::string shown(const std::string& path) {
    if (g_staged.stage.empty() || path.rfind(g_staged.stage, 0) != 0) return path;
    return g_staged.out + path.substr(g_staged.stage.size());
}

// A folder that could not be made, with the system's reason. 1.
int create_failed(const std::string& folder, int error) {
    std::fprintf(stderr, KZlang_text("sample_project: cannot create %s: %s\n", "sample_project: %s を作れません: %s\n"),
                 folder.c_str(), kz::file_error_text(error).c_str());
    return 1;
}

// The first of two files written in turn that is not there: the one whose writing failed.
std::string first_missing(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::exists(a, ec) ? b : a;
}

// A file of the road that could not be written: the file and the system's reason (a full disk said as such when
// the writer leaves no reason of its own). 1.
int write_failed(const std::string& file) {
    const int error = errno;
    const std::string folder = std::filesystem::path(file).parent_path().string();
    const int reason = kz::write_error(error) ? error : kz::disk_full(folder) ? ENOSPC : 0;
    std::fprintf(stderr, KZlang_text("sample_project: cannot write %s: %s\n", "sample_project: %s を書けません: %s\n"),
                 shown(file).c_str(),
                 reason ? kz::file_error_text(reason).c_str()
                        : KZlang_text("the writer gave no reason", "書き込み側が理由を示しませんでした"));
    return 1;
}

// A bar of bone, 4 x 4 x 7 cells of 2 mm (8 x 8 x 14 mm: inside the CT volume, whose slices span z 0 to 14.5 mm),
// each cell split into six tetrahedra; a shell layer of bone on the face x = 0. CT values fall from cortical bone at
// the rim to marrow on the axis.
struct Model {
    int nx = 4, ny = 4, nz = 7;
    double cell = 2.0;
    double height() const { return nz * cell; }
    std::vector<float> coords;
    std::vector<int32_t> solist, soprop, shlist, shprop;
    std::vector<double> ct;  // per solid
    int kind_group = 1;      // bone group of the model's one kind (bone number n is group n)
    int node(int i, int j, int k) const { return i + (nx + 1) * (j + (ny + 1) * k); }
    int nnodes() const { return static_cast<int>(coords.size() / 3); }
    int nsolid() const { return static_cast<int>(soprop.size()); }
    int nshell() const { return static_cast<int>(shprop.size()); }

    void build() {
        for (int k = 0; k <= nz; ++k)
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i)
                    for (double v : {i * cell, j * cell, k * cell}) coords.push_back(static_cast<float>(v));
        static const int tets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
        const double cx = nx * cell / 2, cy = ny * cell / 2, rmax = std::hypot(cx, cy);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    int c[8];
                    for (int b = 0; b < 8; ++b) c[b] = node(i + (b & 1), j + ((b >> 1) & 1), k + ((b >> 2) & 1));
                    const double r = std::hypot((i + 0.5) * cell - cx, (j + 0.5) * cell - cy) / rmax;
                    const double hu = r < 0.3 ? -50.0 : 150.0 + 1350.0 * (r - 0.3) / 0.7;
                    for (const auto& t : tets) {
                        for (int v : t) solist.push_back(c[v]);
                        soprop.push_back(1 << 1);  // bone group 1
                        ct.push_back(hu);
                    }
                    if (i == 0)  // the face x = 0, split like the cells next to it
                        for (int v : {c[0], c[2], c[6], c[0], c[4], c[6]}) shlist.push_back(v);
                    if (i == 0) shprop.insert(shprop.end(), {1 << 1, 1 << 1});
                }
    }
};

// A closed box surface (8 corners, 12 triangles) around [lo, hi] into a mesh-block slot.
void box_slot(OMobj_id f, const float lo[3], const float hi[3]) {
    std::vector<float> xyz;
    for (int c = 0; c < 8; ++c)
        for (int a = 0; a < 3; ++a) xyz.push_back((c >> a) & 1 ? hi[a] : lo[a]);
    std::vector<xp_long> tri = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    FLDset_nnodes(f, 8);
    FLDset_nspace(f, 3);
    FLDset_coord(f, xyz.data(), 24, OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, "Tri");
    OMobj_id cs;
    FLDget_cell_set(f, 0, &cs);
    FLDset_ncells(cs, 12);
    FLDset_node_connect_w(cs, tri.data(), 36, OM_SET_ARRAY_COPY);
}

OMobj_id at(const std::string& path) { return OMfind_str_subobj(OMroot_obj(), path.c_str(), OM_OBJ_RD); }

// The material codes of the model's kinds (one kind: the bar) from the rule list, by KZsort_mat_surf.
bool assign_by_rules(const Model& m, std::vector<int>& kind2prop) {
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1) return false;
    if (kz::kit::load_v_text("KmultiBase mb; Field model; KgeomBeforeForm geom;\n"
                             "KZsort_mat_surf ms { surf_mesh => <-.mb; mesh => <-.model; mat_conf => <-.geom; };") != 1)
        return false;
    OMobj_id model = at("model");
    std::vector<float> xyz = m.coords;
    FLDset_nnodes(model, m.nnodes());
    FLDset_nspace(model, 3);
    FLDset_coord(model, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(model, 0);
    FLDadd_cell_set(model, "Tet");
    OMobj_id cs;
    FLDget_cell_set(model, 0, &cs);
    FLDset_ncells(cs, m.nsolid());
    std::vector<xp_long> conn(m.solist.begin(), m.solist.end());
    FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY);

    OMobj_id geom = at("geom");
    OMset_name_int_val(geom, OMstr_to_name("nnodes"), m.nnodes());
    OMset_name_int_val(geom, OMstr_to_name("nsolid"), m.nsolid());
    OMset_name_int_val(geom, OMstr_to_name("nkind"), 1);
    std::vector<int> sokind(static_cast<size_t>(m.nsolid()), 0), unset = {-1};
    OMset_array(at("geom.sokind"), OM_TYPE_INT, sokind.data(), m.nsolid(), OM_SET_ARRAY_COPY);
    OMset_array(at("geom.kind2prop"), OM_TYPE_INT, unset.data(), 1, OM_SET_ARRAY_COPY);

    const float top[3] = {static_cast<float>(m.nx * m.cell), static_cast<float>(m.ny * m.cell),
                          static_cast<float>(m.height())};
    const float bone_lo[3] = {-1, -1, -1}, bone_hi[3] = {top[0] + 1, top[1] + 1, top[2] + 1};
    const float all_lo[3] = {-50, -50, -50}, all_hi[3] = {top[0] + 50, top[1] + 50, top[2] + 50};
    box_slot(at("mb.fields[0]"), bone_lo, bone_hi);
    box_slot(at("mb.fields[1]"), all_lo, all_hi);
    // rules in priority order: ROI group 1 -> bone 1, ROI group 2 -> not used
    const int rules[2][5] = {{0, 0, 0, 0, 0}, {0, 1, 0, 3, -1}};
    OMset_array_size(at("ms.rule"), 2);
    for (int r = 0; r < 2; ++r) {
        const std::string p = "ms.rule[" + std::to_string(r) + "].";
        const char* names[5] = {"surf.type", "surf.group", "surf.sub", "mat.type", "mat.number"};
        for (int k = 0; k < 5; ++k) OMset_int_val(at(p + names[k]), rules[r][k]);
    }
    kz::kit::run_until_idle();
    OMset_int_val(at("ms.go"), 1);
    kz::kit::run_until_idle();
    int* codes = nullptr;
    xp_long n = 0;
    int type = OM_TYPE_INT;
    if (OMget_array_sz_n(at("geom.kind2prop"), &type, reinterpret_cast<void**>(&codes), &n, OM_GET_ARRAY_RD) != 1)
        return false;
    kind2prop.assign(codes, codes + n);
    ARRfree(codes);
    return true;
}

bool write_geom(const std::string& path, const Model& m) {
    kz::AtomicFile f(path);
    if (!f.is_open()) return false;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "GEO130");
    w.i32(1);  // reconstructed model follows
    const int32_t mesher[6] = {m.nnodes(), m.nsolid(), m.nshell(), 1, 1, 0};
    w.i32s(mesher, 6);
    w.i32(m.kind_group);  // kind 0: its bone group
    w.f32s(m.coords.data(), m.coords.size());
    w.i32s(m.solist.data(), m.solist.size());
    w.zeros(4ull * m.nsolid());
    w.i32s(m.shlist.data(), m.shlist.size());
    for (int s = 0; s < m.nshell(); ++s) {
        w.i32(0);
        w.i32(-1);
    }
    const int32_t key[3] = {0, -1, 1};
    w.i32s(key, 3);
    KmatD identity;
    KZcalc_dmat_init(identity);
    w.zeros(3 * 8);
    w.f64s(identity, 16);
    const int32_t counts[4] = {m.nnodes(), m.nsolid(), 0, m.nshell()};
    w.i32s(counts, 4);
    w.zeros(4 * 8);  // no gap, contact or truss groups
    w.i32(1);        // one material group holds elements
    int32_t groups[50] = {};
    groups[m.kind_group] = m.nsolid();
    groups[10 + m.kind_group] = m.nshell();
    w.i32s(groups, 50);
    for (int set = 0; set < 3; ++set) w.f32s(m.coords.data(), m.coords.size());  // identity transform
    w.i32s(m.solist.data(), m.solist.size());
    w.i32s(m.soprop.data(), m.soprop.size());
    w.i32s(m.shlist.data(), m.shlist.size());
    w.i32s(m.shprop.data(), m.shprop.size());
    int32_t axis_calc[KZ_NAXIS] = {};
    KaxisPart axes[KZ_NAXIS] = {};
    kz::write_bone_axes(w, axis_calc, axes);
    return w.ok() && f.commit();
}

// How the bone's properties are obtained: the calibration line of the phantom and the relation
// code of each property. The property file's settings part and the project settings say the same.
constexpr double kDensSlope = 0.8, kDensIntercept = 10.0;  // mg/cm3 per CT value
constexpr double kSurfaceSize = 0.5;                        // surface mesh size of the ROI groups, mm
constexpr int32_t kLawYoung = KLAW_KEYAK1998, kLawPoisson = 5, kLawStress = 1, kLawYield = KLAW_KEYAK1998,
                  kLawRelax = 1, kLawDensity = 1;  // density from the group's own calibration line

// Properties by the published relations from the calibrated CT values.
bool write_prop(const std::string& path, const Model& m, double* dmax, double* emin, double* emax) {
    PRJform_prop p;
    KZforms_init_prop(&p);
    p.nsolid = m.nsolid();
    p.nrubb = 0;
    p.nshell = m.nshell();
    p.ngap = p.ngapsh = p.ntouchgrp = p.ntrussgrp = 0;
    bool ok = do_K_ALLOC(&p.rubbflag, 1, p.nsolid) == K_SUCCESS && do_K_ALLOC(&p.soyieldfunc, 4, p.nsolid) == K_SUCCESS &&
              do_K_ALLOC(&p.shyieldfunc, 4, p.nshell) == K_SUCCESS;
    for (auto& a : p.sodat) ok = ok && do_K_ALLOC(&a, 4, p.nsolid) == K_SUCCESS;
    for (auto& a : p.sooptparam) ok = ok && do_K_ALLOC(&a, 4, p.nsolid) == K_SUCCESS;
    for (auto& a : p.shdat) ok = ok && do_K_ALLOC(&a, 4, p.nshell) == K_SUCCESS;
    for (auto& a : p.shoptparam) ok = ok && do_K_ALLOC(&a, 4, p.nshell) == K_SUCCESS;
    const double slope = kDensSlope, intercept = kDensIntercept;
    const int32_t limflag[2] = {0, 0};
    const double limval[2] = {0.0, 0.0};
    *dmax = 0.0;
    *emin = 1e30;
    *emax = 0.0;
    for (int e = 0; ok && e < p.nsolid; ++e) {
        const double d = KZcalcprop_phantom(&m.ct[e], &slope, &intercept);
        const double young = KZcalcprop_young(&d, kLawYoung, 0, nullptr, limflag, limval, 1);
        const double yield = KZcalcprop_yield(&d, kLawYield, 0, nullptr, 0, 1);
        p.sodat[0][e] = static_cast<float>(young);
        p.sodat[1][e] = static_cast<float>(KZcalcprop_poisson(&d, kLawPoisson, 0, nullptr, 1));
        p.sodat[2][e] = static_cast<float>(KZcalcprop_stress(&yield, &d, kLawStress, 0, nullptr, 1));
        p.sodat[3][e] = static_cast<float>(yield);
        p.sodat[4][e] = static_cast<float>(KZcalcprop_relax(&d, kLawRelax, 0, nullptr, 1));
        p.sodat[5][e] = static_cast<float>(d);
        *dmax = std::max(*dmax, d);
        *emin = std::min(*emin, young);
        *emax = std::max(*emax, young);
    }
    for (int s = 0; ok && s < p.nshell; ++s) {
        for (int k = 0; k < 6; ++k) p.shdat[k][s] = p.sodat[k][0];
        p.shdat[6][s] = 0.5f;  // shell thickness
    }
    static PRJform_proplimit lim;
    std::memset(&lim, 0, sizeof(lim));
    KZforms_init_proplimit(&lim);
    PRJform_proplimit_bones& b = lim.bones;
    b.proptype[1] = 1;
    b.f_young[1] = b.f_young_did[1] = kLawYoung;
    b.f_poisson[1] = kLawPoisson;
    b.f_stress[1] = kLawStress;
    b.f_yield[1] = kLawYield;
    b.f_relax[1] = kLawRelax;
    b.f_density[1] = kLawDensity;
    b.dens_a[1] = kDensSlope;
    b.dens_b[1] = kDensIntercept;
    b.sh_method[1] = 1;  // shells take the values of the solid under them (their own density limit is off)
    for (int g = 0; g < 10; ++g) b.f_refimp[g] = -1;  // the model is no imported part
    ok = ok && KZforms_write_prop(path.c_str(), &p, &lim) == K_SUCCESS;
    KZforms_free_prop(&p);
    return ok;
}

// The project's CT volume: the bar's bone as a cylinder on the bar's axis (cortex 1500 at the rim, out to the
// middle of the bar's sides, marrow 150 inside, soft tissue -50 around it, where the bar's corners lie) in
// 24 x 24 x 30 voxels of 0.5 mm, with a crop box around the bone; and its ROI, group 1 where the cropped CT values
// reach 300. With a scanned CT volume (the one the DICOM interface built from the series of this bone) its voxels
// are the project's: the volume must have the bar's grid, and only the crop box is set, as the ROI marking sets it.
constexpr int kCtNx = 24, kCtNy = 24, kCtNz = 30;
constexpr double kCtPixel = 0.5;

// The scanned CT volume as the project's: the grid checked against the bar's, the crop box of the bone set.
bool write_scanned_ct(const std::string& base, const std::string& scanned) {
    PRJform_ctm c{};
    if (KZforms_read_ctm(scanned.c_str(), &c) != 1) {
        std::fprintf(stderr, "sample_project: %s cannot be read as a CT volume file\n", scanned.c_str());
        return false;
    }
    bool grid = c.dims[0] == kCtNx && c.dims[1] == kCtNy && c.dims[2] == kCtNz &&
                std::fabs(c.dij[0] - kCtPixel) < 1e-9 && std::fabs(c.dij[1] - kCtPixel) < 1e-9 &&
                std::fabs(c.origin[0]) < 1e-9 && std::fabs(c.origin[1]) < 1e-9;
    for (int k = 0; grid && k < kCtNz; ++k) grid = std::fabs(c.dk[k] - kCtPixel * k) < 1e-9;
    if (!grid) {
        std::fprintf(stderr, "sample_project: %s is not the bar's CT grid (%d x %d x %d voxels of %g mm from the "
                     "origin expected)\n", scanned.c_str(), kCtNx, kCtNy, kCtNz, kCtPixel);
        KZforms_free_ctm(&c);
        return false;
    }
    c.iminmax[0] = c.jminmax[0] = 0, c.iminmax[1] = c.jminmax[1] = 19;
    c.kminmax[0] = 1, c.kminmax[1] = 28;
    const bool ok = KZforms_write_ctm((base + ".ctm").c_str(), &c) == 1;
    KZforms_free_ctm(&c);
    return ok;
}

bool write_ct_roi(const std::string& base, const std::string& scanned) {
    constexpr int nx = kCtNx, ny = kCtNy, nz = kCtNz;
    constexpr double kTubeCentre = 8.0;  // voxels: the bar's axis, x = y = 4 mm
    PRJform_ctm c{};
    std::memcpy(c.magic, "CTM120\0\0", 8);
    c.dims[0] = nx, c.dims[1] = ny, c.dims[2] = nz;
    c.dij[0] = c.dij[1] = 0.5;
    std::vector<double> dk(nz);
    for (int k = 0; k < nz; ++k) dk[size_t(k)] = 0.5 * k;
    c.iminmax[0] = c.jminmax[0] = 0, c.iminmax[1] = c.jminmax[1] = 19;
    c.kminmax[0] = 1, c.kminmax[1] = 28;
    c.signed_ = 1;
    c.mmxval[0] = -50, c.mmxval[1] = 1500;
    std::vector<int16_t> vol(size_t(nx) * ny * nz), mx(size_t(ny) * nz), my(size_t(nx) * nz), mz(size_t(nx) * ny);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double r = std::hypot(i - kTubeCentre, j - kTubeCentre);
                vol[size_t(i) + size_t(nx) * (size_t(j) + size_t(ny) * k)] = int16_t(r < 5 ? 150 : r < 8 ? 1500 : -50);
            }
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int16_t v = vol[size_t(i) + size_t(nx) * (size_t(j) + size_t(ny) * k)];
                int16_t& px = mx[size_t(j) + size_t(ny) * k];
                int16_t& py = my[size_t(i) + size_t(nx) * k];
                int16_t& pz = mz[size_t(i) + size_t(nx) * j];
                px = i == 0 ? v : std::max(px, v), py = j == 0 ? v : std::max(py, v), pz = k == 0 ? v : std::max(pz, v);
            }
    c.dk = dk.data();
    c.volume = vol.data();
    c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
    if (scanned.empty()) {
        if (KZforms_write_ctm((base + ".ctm").c_str(), &c) != 1) return false;
    } else {
        if (!write_scanned_ct(base, scanned)) return false;
        // the ROI from the voxels the project now holds
        PRJform_ctm got{};
        if (KZforms_read_ctm((base + ".ctm").c_str(), &got) != 1) return false;
        std::copy(got.volume, got.volume + vol.size(), vol.begin());
        KZforms_free_ctm(&got);
    }
    PRJform_roi r{};
    std::memcpy(r.magic, "ROI120\0\0", 8);
    r.dims[0] = r.dims[1] = 20, r.dims[2] = 28;
    r.dij[0] = r.dij[1] = 0.5;
    std::memcpy(r.ctm_i, c.iminmax, sizeof r.ctm_i);
    std::memcpy(r.ctm_j, c.jminmax, sizeof r.ctm_j);
    std::memcpy(r.ctm_k, c.kminmax, sizeof r.ctm_k);
    for (int g = 0; g < 7; ++g) r.all_thval[2 * g] = 300, r.all_thval[2 * g + 1] = 1500;
    r.grpflag[0] = 1;
    std::vector<double> rdk(dk.begin() + 1, dk.begin() + 29);
    std::vector<unsigned char> bits;
    for (int k = 1; k <= 28; ++k)
        for (int j = 0; j <= 19; ++j)
            for (int i = 0; i <= 19; ++i) bits.push_back(vol[size_t(i) + size_t(nx) * (size_t(j) + size_t(ny) * k)] >= 300);
    r.dk = rdk.data();
    r.volume = bits.data();
    return KZforms_write_roi((base + ".roi").c_str(), &r) == 1;
}

// What a top node needs to be on bone: no solid of the top layer that it is a corner of is soft (below kBoneShare of
// the model's largest Young's modulus: outside the tube, raised only to the density floor), and one of them is
// cortical (at least kCortexShare of it).
constexpr double kBoneShare = 0.01, kCortexShare = 0.5;

// The load of 100 kgf pressing along -z on the top nodes on bone, spread by node area; the bottom face fixed. The
// bar's square section reaches past the CT volume's tube of bone at its corners: the solids there are soft tissue,
// whose Young's modulus stays about a thousandth of the bone's even once the minimum-density rule has raised their
// density, and a load on them would crush them (the Young's moduli are write_prop's, from the CT volume). Prints
// where the load went.
bool write_loads(const std::string& base, const Model& m) {
    PRJform_prop p;
    if (KZforms_read_prop((base + PROP_NM).c_str(), &p) != 1) return false;
    const float top_e = *std::max_element(p.sodat[0], p.sodat[0] + p.nsolid);
    std::vector<int32_t> top, bottom, loaded;
    std::vector<unsigned char> soft(static_cast<size_t>(m.nnodes()), 0), cortex(soft);
    for (int e = 0; e < m.nsolid() && e < p.nsolid; ++e) {
        const bool top_layer = std::any_of(&m.solist[4 * size_t(e)], &m.solist[4 * size_t(e)] + 4,
                                           [&](int32_t n) { return m.coords[3 * size_t(n) + 2] >= m.height() - 1e-3; });
        for (int v = 0; top_layer && v < 4; ++v) {
            const size_t n = size_t(m.solist[4 * size_t(e) + v]);
            if (p.sodat[0][e] < kBoneShare * top_e) soft[n] = 1;
            if (p.sodat[0][e] >= kCortexShare * top_e) cortex[n] = 1;
        }
    }
    KZforms_free_prop(&p);
    for (int j = 0; j <= m.ny; ++j)
        for (int i = 0; i <= m.nx; ++i) {
            top.push_back(m.node(i, j, m.nz));
            bottom.push_back(m.node(i, j, 0));
            if (!soft[size_t(m.node(i, j, m.nz))] && cortex[size_t(m.node(i, j, m.nz))])
                loaded.push_back(m.node(i, j, m.nz));
        }
    std::vector<double> area;
    const std::vector<int> tets(m.solist.begin(), m.solist.end());
    if (loaded.empty() || !sample_road::face_node_areas(m.coords, tets, top, loaded, area)) return false;
    double sum = 0;
    for (double a : area) sum += a;
    std::printf("loads: 100 kgf along -z on the %zu of %zu top nodes on bone (%.1f mm2 of the top face), spread by "
                "node area; the others lie on soft tissue outside the CT's tube of bone; the %zu bottom nodes fixed\n",
                loaded.size(), top.size(), sum, bottom.size());
    return sample_road::write_loads(base + ".forc", base + ".cond", loaded, area, bottom);
}

// Recomputes each solid's properties from the settings part that the property file holds and
// compares them with its stored values.
bool values_follow_settings(const char* path, const Model& m, const PRJform_prop& stored) {
    PRJform_proplimit lim;
    KZforms_init_proplimit(&lim);
    bool ok = KZforms_read_proplimit(path, &lim) == K_SUCCESS;
    const PRJform_proplimit_bones& b = lim.bones;
    const int g = 1;
    const int32_t limflag[2] = {b.yong_lim1[g], b.yong_lim2[g]};
    const double limval[2] = {b.yong_val1[g], b.yong_val2[g]};
    for (int e = 0; ok && e < stored.nsolid; ++e) {
        const double d = b.f_density[g] ? KZcalcprop_phantom(&m.ct[e], &b.dens_a[g], &b.dens_b[g]) : b.k_density[g];
        const double yield = KZcalcprop_yield(&d, b.f_yield[g], b.f_yield_n[g], b.f_yield_pnt[g], 0, b.f_yield_type[g]);
        const double want[6] = {
            KZcalcprop_young(&d, b.f_young[g], b.f_young_n[g], b.f_young_pnt[g], limflag, limval, b.f_young_type[g]),
            KZcalcprop_poisson(&d, b.f_poisson[g], b.f_poisson_n[g], b.f_poisson_pnt[g], b.f_poisson_type[g]),
            KZcalcprop_stress(&yield, &d, b.f_stress[g], b.f_stress_n[g], b.f_stress_pnt[g], b.f_stress_type[g]),
            yield,
            KZcalcprop_relax(&d, b.f_relax[g], b.f_relax_n[g], b.f_relax_pnt[g], b.f_relax_type[g]),
            d};
        for (int k = 0; k < 6; ++k) ok = ok && stored.sodat[k][e] == static_cast<float>(want[k]);
    }
    KZforms_free_proplimit(&lim);
    return ok;
}

// The project read back through the loaders of studio into the program's own groups and a model field, as
// opening the project does; prints what was loaded. 1 when every file loaded.
int report_loaded(const std::string& base) {
    kz::kit::reset();
    if (kz::kit::load_v_text(kz::studio::v_type_definitions(), "studio types") != 1 ||
        kz::kit::load_v_text("Field model;\nKgeomAfterForm geom_after;\nKsetForm set;\nKpropForm prop;\n"
                             "KforceForm force;\nKlimitForm limit;\nKvelocForm veloc;\nKtimesForm times;\n") != 1)
        return fail("the program's types");
    auto obj = [](const char* name) { return OMfind_str_subobj(OMroot_obj(), name, OM_OBJ_RW); };
    auto geti = [&](const char* path, const char* name) {
        int v = 0;
        OMget_int_val(OMfind_str_subobj(obj(path), name, OM_OBJ_RD), &v);
        return v;
    };
    auto getr = [&](const char* path, const char* name) {
        double v = 0;
        OMget_real_val(OMfind_str_subobj(obj(path), name, OM_OBJ_RD), &v);
        return v;
    };
    KgeomAfterInfo info;
    if (KZfiles_read_geom_after((base + GEOM_NM).c_str(), 2, obj("model"), obj("geom_after"), info) != 1)
        return fail("KZfiles_read_geom_after");
    if (KZfiles_read_set((base + ".set").c_str(), obj("set")) != 1) return fail("KZfiles_read_set");
    if (KZfiles_read_prop((base + PROP_NM).c_str(), info, obj("model")) != 1) return fail("KZfiles_read_prop");
    if (KZfiles_read_prop_param((base + PROP_NM).c_str(), obj("prop")) != 1) return fail("KZfiles_read_prop_param");
    int nforce = 0, nlimit = 0, nveloc = 0;
    if (KZfiles_read_forc((base + ".forc").c_str(), obj("force"), obj("limit"), obj("veloc"), &nforce, &nlimit,
                          &nveloc) != 1)
        return fail("KZfiles_read_forc");
    if (KZfiles_read_cond((base + ".cond").c_str(), obj("times")) != 1) return fail("KZfiles_read_cond");
    OMobj_id solids;
    float lo = 0, hi = 0;
    int type = DTYPE_FLOAT;
    char* young = nullptr;
    xp_long n = 0;
    if (FLDget_cell_set(obj("model"), 0, &solids) == 1 &&
        FLDget_cell_data_n(solids, 0, &type, &young, &n, OM_GET_ARRAY_RD) == 1 && young && n > 0) {
        const float* y = reinterpret_cast<const float*>(young);
        lo = *std::min_element(y, y + n), hi = *std::max_element(y, y + n);
    }
    if (young) ARRfree(young);
    std::printf("loaded back: model of %d nodes, %d solids, %d shells, %d material group(s) in use\n", info[8],
                info[10], info[9], info[5]);
    std::printf("loaded back: Young's modulus %.3g-%.4g kgf/mm2 (as write_prop computed it) as cell data, bone group 1 by "
                "%s; %d load case(s) with nodes, %d constraint(s); %d time points ending at %g s\n",
                lo, hi, geti("prop.bones[1]", "f_young") == KLAW_KEYAK1998 ? "Keyak's law (1998)" : "another law",
                nforce, nlimit, geti("times", "kukan"), getr("times", "send_time"));
    return 0;
}


// The settings of the tetrahedral mesher job that it cannot run with, for the ROI slots it would mesh: a target edge
// length of 0 or less (a project made before its installation had a default settings file holds zeros). "" when
// the job can run.
std::string mesher_settings_refusal(const PRJform_set& set, const int roigrp[7]) {
    std::string bad;
    for (int s = 0; s < 7; ++s) {
        if (!roigrp[s]) continue;
        const bool own = set.ftw_parts[s] != 0;
        const double size = own ? set.ftw_idealsize[s] : set.ftw_global_idealsize;
        if (size > 0) continue;
        char line[160];
        if (own)
            std::snprintf(line, sizeof line, "ftw_idealsize[%d] %g (the target edge length of ROI group %d)", s, size,
                          s + 1);
        else
            std::snprintf(line, sizeof line, "ftw_global_idealsize %g (the target edge length of its parts)", size);
        if (bad.find(line) == std::string::npos) bad += (bad.empty() ? "" : ", ") + std::string(line);
    }
    if (bad.empty()) return bad;
    return "the project's settings give the tetrahedral mesher job " + bad +
           ", which it cannot mesh with: set the target edge length above 0 in studio's mesher sizes (mesh_size) and "
           "save the project (dicom_project gives a new project the default settings file's values, "
           "ftw_global_idealsize 4)";
}

// The volume a closed triangle surface holds (a field of nodes and one triangle cell set): the sum of the
// tetrahedra from the origin to its triangles, whichever way they turn.
double enclosed_volume(OMobj_id f) {
    float* xyz = nullptr;
    int n = 0;
    OMobj_id cs;
    int* tri = nullptr;
    int nconn = 0;
    if (FLDget_coord(f, &xyz, &n, OM_GET_ARRAY_RD) != 1 || !xyz) return 0;
    double v = 0;
    if (FLDget_cell_set(f, 0, &cs) == 1 && FLDget_node_connect(cs, &tri, &nconn, OM_GET_ARRAY_RD) == 1 && tri) {
        for (int t = 0; t + 2 < nconn; t += 3) {
            const float* a = &xyz[3 * size_t(tri[t])];
            const float* b = &xyz[3 * size_t(tri[t + 1])];
            const float* c = &xyz[3 * size_t(tri[t + 2])];
            v += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
                  double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
                  double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) / 6;
        }
        ARRfree(tri);
    }
    ARRfree(xyz);
    return std::fabs(v);
}

// The ROI surfaces meshed by studio's surf_mesh on the object manager and saved as the project's surface-mesh file
// (its system file's flags refreshed), then the mesher's input written into the work folder: the STL part of every
// meshed slot by write_stls and the fTetWild job by the mesher input writer (settings from the project's settings
// file). Prints each surface and each file written.
int mesh_and_mesher_input(const std::string& base, const std::string& work, double surface_size = kSurfaceSize) {
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    if (kz::studio::load_program_types() != 1 ||
        kz::kit::load_v_text("KmultiBase mb; KsetForm settings; KbaxisForm axes;\n"
                             "surf_mesh sm { iout => <-.mb; };\n"
                             "write_stls ws { in => <-.mb; };\n"
                             "KZwrite_mesher_input wm { in => <-.mb; inform => <-.settings; };\n") != 1)
        return fail("the surface meshing network");
    static PRJform_set set;
    if (KZfiles_read_set((base + ".set").c_str(), at("settings")) != 1 ||
        KZforms_read_set((base + ".set").c_str(), &set) != 1)
        return fail("KZfiles_read_set");
    kz::kit::run_until_idle();
    // the bone wall of the tube is 3 voxels (1.5 mm) thick: ROI group 1 is meshed at 0.5 mm
    const double size[8] = {0, surface_size, surface_size, surface_size, surface_size, surface_size, surface_size,
                            surface_size};
    OMset_array(at("sm.size"), OM_TYPE_DOUBLE, const_cast<double*>(size), 8, OM_SET_ARRAY_COPY);
    OMset_str_val(at("sm.filename"), (base + SYSTEM_NM).c_str());
    OMset_int_val(at("sm.go_calc"), 1);
    kz::kit::run_until_idle();
    int roigrp[7], impgrp[7], mstype[7], meshok = 0;
    double org[7], cal[7];
    OMget_int_val(at("sm.info.meshok"), &meshok);
    if (meshok != 1 || KZvacs_get_mblock_group(at("mb"), roigrp, impgrp, mstype, org, cal) != 1)
        return fail("surf_mesh");
    if (const std::string refusal = mesher_settings_refusal(set, roigrp); !refusal.empty()) {
        std::fprintf(stderr, "sample_project: %s\n", refusal.c_str());
        return 1;
    }
    for (int g = 0; g < 7; ++g) {
        if (!roigrp[g]) continue;
        const OMobj_id f = at("mb.fields[" + std::to_string(g) + "]");
        int nn = 0, ntri = 0;
        OMobj_id cs;
        FLDget_nnodes(f, &nn);
        if (FLDget_cell_set(f, 0, &cs) == 1) FLDget_ncells(cs, &ntri);
        // the volume the closed surface holds against the ROI group's voxels (the module's own figure, cal[g], is
        // a rough count of grid cells)
        const double held = enclosed_volume(f), voxels = sample_road::roi_volume(base + ".roi", g);
        std::printf("surf_mesh: ROI group %d at %.1f mm: %d nodes, %d triangles, holding %.1f mm3, %.2f%% of the "
                    "ROI's %.1f mm3 of voxels\n",
                    g + 1, surface_size, nn, ntri, held, voxels > 0 ? 100.0 * held / voxels : 0.0, voxels);
    }
    // the surfaces become the project's surface-mesh file, as studio's save keeps them
    PRJform_sys sys{};
    if (KZfiles_write_mesh((base + ".mesh").c_str(), at("mb"), at("axes")) != 1) return write_failed(base + ".mesh");
    if (KZforms_refresh_system(base.c_str(), &sys) != 1) return write_failed(base + SYSTEM_NM);
    std::printf("surface mesh: %s.mesh\n", shown(base).c_str());
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    std::filesystem::create_directories(work, ec);
    if (ec) return fail("the mesher's work folder");
    OMset_str_val(at("ws.filename"), (work + "/vx_tmp" SYSTEM_NM).c_str());
    OMset_int_val(at("ws.mesher_type"), 2);
    OMset_int_val(at("ws.go_write"), 1);
    kz::kit::run_until_idle();
    OMset_str_val(at("wm.temp_dir"), work.c_str());
    OMset_int_val(at("wm.mesher_type"), 2);
    OMset_int_val(at("wm.go_write"), 1);
    kz::kit::run_until_idle();
    int stls = 0, job = 0;
    OMget_int_val(at("ws.end"), &stls);
    OMget_int_val(at("wm.end"), &job);
    if (stls != 1 || job != 1) return write_failed(work);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(work, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        std::printf("mesher input: %s/%s, %lld bytes\n", shown(work).c_str(), n.c_str(),
                    static_cast<long long>(kz::file_size64(work + "/" + n)));
    return 0;
}

// ---- the result files written in place of the solver ----
// Not an analysis: values of the kind a solver writes, shaped like a bar fixed at z = 0 that is pressed along z
// and bent towards -x, all growing with the load step, so that the pictures and probes look like a result.
// Stresses in kgf/mm2 (the solver's unit), principal values ordered max >= mid >= min. Each solid carries load by
// its stiffness: its largest compression is a share (at most 60 % at the last step, less away from the fixed end
// and the compressed side) of what it bears before yielding or before a strain of 0.5 %, and its strains follow
// from its Young's modulus and Poisson ratio, so that strains and strength ratios stay in a physical range.
// Shells take the values of the surface.
void synthetic_results(const Model& m, const PRJform_prop& prop, kz_fixture::Results& r) {
    const double len = m.height(), cx = m.nx * m.cell / 2;
    for (size_t si = 0; si < r.steps.size(); ++si) {
        kz_fixture::ResultStep& st = r.steps[si];
        const double f = static_cast<double>(si + 1) / static_cast<double>(r.steps.size());  // load factor
        // displacements: the bend towards -x (at most 0.02 mm at the free end) and the shortening along z
        for (int n = 0; n < r.nnodes && !st.disp.empty(); ++n) {
            const double x = m.coords[3 * n], z = m.coords[3 * n + 2], zeta = z / len;
            const double bend = 0.02 * f * zeta * zeta * (3.0 - zeta) / 2.0;
            const double slope = 0.02 * f * 3.0 * zeta * (2.0 - zeta) / (2.0 * len);
            st.disp[3 * n] = static_cast<float>(-bend);
            st.disp[3 * n + 1] = 0.0f;
            st.disp[3 * n + 2] = static_cast<float>(-0.0005 * f * z + slope * (x - cx));
        }
        // node lists: the loaded nodes' share of a load of 1000 along -x
        for (int l = 0; l < 4; ++l)
            for (size_t j = 0; j < st.lnode[l].size(); ++j) {
                st.lval[l][3 * j] = static_cast<float>(-40.0 * f);
                st.lval[l][3 * j + 1] = st.lval[l][3 * j + 2] = 0.0f;
            }
        // the principal stresses of a solid of the given yield stress and modulus at its centre (xc, zc): a share
        // of what it bears before yielding or before a strain of 0.5 %, whichever comes first
        auto principal = [&](double yield, double young, double xc, double zc, double out[3]) {
            const double moment = 0.4 + 0.6 * (1.0 - zc / len);  // the bending grows towards the fixed end
            const double across = (xc - cx) / cx;                // -1 at x = 0 ... 1 at the far face
            const double bearable = std::max(0.0, std::min(yield, 0.005 * young));
            const double press = 0.6 * f * bearable * moment * (0.55 + 0.45 * across);
            out[0] = 0.02 * press * (1.0 + across * across);
            out[1] = -0.01 * press;
            out[2] = -press;
        };
        auto fill = [&](const double sg[3], double young, double nu, float* out, bool solid) {
            double eps[3];
            for (int k = 0; k < 3; ++k)
                eps[k] = young > 0 ? (sg[k] - nu * (sg[(k + 1) % 3] + sg[(k + 2) % 3])) / young : 0.0;
            const double vm = std::sqrt(((sg[0] - sg[1]) * (sg[0] - sg[1]) + (sg[1] - sg[2]) * (sg[1] - sg[2]) +
                                         (sg[2] - sg[0]) * (sg[2] - sg[0])) / 2.0);
            const double sed = 0.5 * (sg[0] * eps[0] + sg[1] * eps[1] + sg[2] * eps[2]);
            const double vm_strain = young > 0 ? vm / young : 0.0;
            if (solid) {
                // S[0..2] principal stresses, S[3..11] their directions (x, y, z), S[12..14] principal strains,
                // S[15] strain energy density, S[19] equivalent stress, S[20] equivalent strain
                static const float dirs[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                for (int k = 0; k < 21; ++k) out[k] = 0.0f;
                for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(sg[k]), out[12 + k] = static_cast<float>(eps[k]);
                for (int k = 0; k < 9; ++k) out[3 + k] = dirs[k];
                out[15] = static_cast<float>(sed);
                out[19] = static_cast<float>(vm);
                out[20] = static_cast<float>(vm_strain);
            } else {
                // a layer: L[0], L[1] in-plane principal stresses, L[2] angle, L[3], L[4] strains, L[5] strain
                // energy density, L[7] equivalent stress, L[8] equivalent strain
                const float layer[9] = {static_cast<float>(sg[0]), static_cast<float>(sg[2]), 90.0f,
                                        static_cast<float>(eps[0]), static_cast<float>(eps[2]), static_cast<float>(sed),
                                        0.0f, static_cast<float>(vm), static_cast<float>(vm_strain)};
                std::copy(layer, layer + 9, out);
            }
        };
        auto centre = [&](const std::vector<int32_t>& list, int per, int e, double& xc, double& zc) {
            xc = zc = 0;
            for (int v = 0; v < per; ++v) {
                xc += m.coords[3 * list[per * e + v]] / per;
                zc += m.coords[3 * list[per * e + v] + 2] / per;
            }
        };
        const int nv = r.sovals();
        for (int e = 0; e < r.nsolid && e < prop.nsolid; ++e) {
            double xc, zc, sg[3];
            centre(m.solist, 4, e, xc, zc);
            principal(prop.sodat[3][e], prop.sodat[0][e], xc, zc, sg);
            fill(sg, prop.sodat[0][e], prop.sodat[1][e], &st.sovals[static_cast<size_t>(nv) * e], true);
            st.socodes[e] = 0;  // neither cracked nor crushed
        }
        for (int e = 0; e < r.nshell && e < prop.nshell; ++e) {
            double xc, zc, sg[3];
            centre(m.shlist, 3, e, xc, zc);
            principal(prop.shdat[3][e], prop.shdat[0][e], xc, zc, sg);
            for (int l = 0; l < 3; ++l) {
                fill(sg, prop.shdat[0][e], prop.shdat[1][e], &st.shvals[27 * static_cast<size_t>(e) + 9 * l], false);
                st.shcodes[static_cast<size_t>(r.shcodes()) * e + l] = 0;
            }
        }
    }
}

double results_peak_stress(const kz_fixture::Results& r) {
    double peak = 0;
    for (const auto& st : r.steps)
        for (int e = 0; e < r.nsolid; ++e)
            for (int k = 0; k < 3; ++k) peak = std::max(peak, std::fabs(static_cast<double>(st.sovals[r.sovals() * e + k])));
    return peak;
}

double results_peak_disp(const kz_fixture::Results& r) {
    double peak = 0;
    for (const auto& st : r.steps)
        for (size_t n = 0; n + 2 < st.disp.size(); n += 3)
            peak = std::max<double>(peak, std::hypot(st.disp[n], st.disp[n + 1], st.disp[n + 2]));
    return peak;
}

}  // namespace

// The sample analysed: its files under the working base name vx_tmp and its deck in <out>/solve_work, studio's
// solver run there with the solver programs of bindir, the results it stored kept as the project's result files.
int analyse(const std::string& base, const std::string& out, const std::string& bindir) {
    namespace fs = std::filesystem;
    const std::string work = fs::absolute(out + "/solve_work").string();
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    for (const char* ext : {".sys", ".set", ".geom", ".prop", ".forc", ".cond"})
        if (!fs::copy_file(base + ext, work + "/vx_tmp" + ext, ec)) return fail("the solver's working folder");
    if (!fs::copy_file(out + "/EXEC.INP", work + "/EXEC.INP", ec)) return fail("the deck in the solver's working folder");
    if (sample_road::solve(work, bindir, fs::absolute(shown(out + "/solve_work")).string()) != 0) return 1;
    for (const char* ext : {".Bdsp", ".Bstr"})
        if (!fs::copy_file(work + "/vx_tmp" + ext, base + ext, fs::copy_options::overwrite_existing, ec))
            return fail("the solver's result files");
    int32_t nd = 0, ns = 0;
    KZforms_search_bdsp((base + ".Bdsp").c_str(), &nd);
    KZforms_search_bstr((base + ".Bstr").c_str(), &ns);
    std::printf("result files %s.Bdsp and %s.Bstr from the solver: %d and %d stored steps\n", shown(base).c_str(),
                shown(base).c_str(), nd, ns);
    return 0;
}

namespace {

const kz::pf::ProgramHelp kHelp = {
    "sample_project",
    {"sample_project [--replace] OUT [PROGRAM_FOLDER [SCANNED_CT]] | --scanner FOLDER | --surface PROJECT WORK_FOLDER "
     "[SIZE]",
     "sample_project [--replace] OUT [PROGRAM_FOLDER [SCANNED_CT]] | --scanner FOLDER | --surface PROJECT WORK_FOLDER "
     "[SIZE]"},
    {R"(Builds the sample project OUT/femur_bar (the main job's is build/sample) from a synthetic bone bar:
system, settings, FE model, material-property, load and time-condition files, its analysis input and solver
deck, read back through studio's loaders; with PROGRAM_FOLDER (the folder of the solver programs) it is also
analysed there, and SCANNED_CT is a CT volume file the DICOM interface built, taken instead of the one drawn here.
A project OUT/femur_bar that exists already is left as it is unless --replace is given. The new sample is built
whole in a folder of its own inside OUT and then put in place as a save puts a project: a step that fails (a full
disk, said with the file and the system's reason) or a stop leaves the old project as it was.
  --replace            replaces the sample project OUT/femur_bar (its results among its files) when it exists
  --scanner FOLDER     writes only the bone's CT volume as a scanner sees it: FOLDER/femur_bar.ctm
  --surface PROJECT WORK_FOLDER [SIZE]
                       meshes the ROI surfaces of a project of one's own (SIZE mm, 0.5 when none is given)
                       and writes the mesher's input into WORK_FOLDER
  --help               print this text
  --version            print the version and the commit of the build

Exit codes: 0 done, 1 a step failed (said on standard error) or the project exists and --replace was not given,
2 an unknown option or a count of arguments that no form takes.
)",
     R"(合成した骨の棒からサンプルプロジェクト OUT/femur_bar（メインジョブでは build/sample）を作ります:
システム・設定・FE モデル・材料特性・荷重・時間条件ファイル、解析入力とソルバーデックを書き、studio の
ローダーで読み戻します。PROGRAM_FOLDER（ソルバープログラムのフォルダ）を指定するとそこで解析もし、
SCANNED_CT は DICOM インターフェースが作った CT ボリュームファイルで、ここで描くものの代わりに使います。
OUT/femur_bar がすでにあれば、--replace を指定しない限りそのままにします。新しいサンプルは OUT の中の専用の
フォルダで全部作ってから、保存と同じようにプロジェクトの場所に置きます: 手順の失敗（ディスクが一杯など。ファイルと
システムの理由を表示）や中断では元のプロジェクトがそのまま残ります。
  --replace            OUT/femur_bar がすでにあれば（その結果も含めて）置き換える
  --scanner FOLDER     スキャナーが見る骨の CT ボリュームだけを FOLDER/femur_bar.ctm に書く
  --surface PROJECT WORK_FOLDER [SIZE]
                       自分のプロジェクトの ROI 表面を SIZE mm（指定しなければ 0.5）でメッシュ化し、
                       メッシャーの入力を WORK_FOLDER に書く
  --help               この説明を表示する
  --version            バージョンとビルドのコミットを表示する

終了コード: 0 完了、1 手順が失敗（標準エラーに表示）またはプロジェクトがすでにあり --replace がない、
2 不明なオプション、またはどの形にも合わない引数の数。
)"}};

}  // namespace

namespace {

// The kinds of project files there are at base.
KfileFlags kinds_at(const std::string& base) {
    KfileFlags f{};
    int32_t* kinds[KZ_SYS_NKIND] = {&f.fs_sys,  &f.fs_set,  &f.fs_pai,  &f.fs_ctm,  &f.fs_roi,
                                    &f.fs_mesh, &f.fs_geom, &f.fs_prop, &f.fs_forc, &f.fs_cond,
                                    &f.fs_soln, &f.fs_solc, &f.fs_phan, &f.fs_log,  &f.fs_rst};
    for (int k = 0; k < KZ_SYS_NKIND; ++k) *kinds[k] = KZfutil_exist_filtype(base.c_str(), KZforms_kind_ext[k]) == 1;
    return f;
}

// What the road built in stage put in place in out: the project as one step through the save's journal (every
// kind it has copied, every other kind of the old project removed; a stop at any point leaves the old project or,
// once the next open or replace has finished the journal, the new one), then the deck and the work folders beside
// it. 0, or 1 with the file that failed and the system's reason.
int put_in_place(const std::string& stage, const std::string& out) {
    namespace fs = std::filesystem;
    const std::string from = stage + "/femur_bar", to = out + "/femur_bar";
    const KfileFlags copy = kinds_at(from), old = kinds_at(to);
    // the journal names the files by their whole paths: whoever finishes it may run in another folder
    std::error_code ec;
    const std::string whole_from = fs::absolute(from, ec).string(), whole_to = fs::absolute(to, ec).string();
    kz::FileFailure why;
    if (kz::project_replace_journaled(&copy, whole_from.c_str(), &old, whole_to.c_str(), &why) != 1) {
        std::fprintf(stderr,
                     KZlang_text("sample_project: the project %s could not be put in place, it is as it was: %s\n",
                                 "sample_project: プロジェクト %s を置き換えられませんでした（元のまま残っています）: %s\n"),
                     to.c_str(), kz::file_failure_text(why).c_str());
        return 1;
    }
    for (const char* name : {"EXEC.INP", "solver_run", "mesh_work", "solve_work"}) {
        const fs::path made = fs::path(stage) / name, there = fs::path(out) / name;
        if (!fs::exists(made, ec)) continue;
        if (fs::is_directory(made, ec)) fs::remove_all(there, ec);
        fs::rename(made, there, ec);
        if (ec) {
            std::fprintf(stderr, KZlang_text("sample_project: cannot put %s in place: %s\n",
                                             "sample_project: %s を置けません: %s\n"),
                         there.c_str(), kz::file_error_text(ec.value()).c_str());
            return 1;
        }
    }
    return 0;
}

// After a failed build, the solver's working folder (its log among its files) where the failure names it.
void keep_solver_log(const std::string& stage, const std::string& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path made = fs::path(stage) / "solve_work", there = fs::path(out) / "solve_work";
    if (!fs::is_directory(made, ec)) return;
    fs::remove_all(there, ec);
    fs::rename(made, there, ec);
}

}  // namespace

// The sample project built in the folder out (OUT, or the folder it is staged in): its files, the analysis input and
// deck, the mesher's input and (with bindir) the solver's run. 0 when done.
int build_sample(const std::string& out, const std::string& bindir, const std::string& scanned) {
    std::error_code ec;
    std::filesystem::create_directories(out + "/solver_run", ec);
    if (ec) return create_failed(shown(out + "/solver_run"), ec.value());
    const std::string base = out + "/femur_bar";
    Model m;
    m.build();
    // the kind's material from the rule list: bone n (code n - 1) is bone group n
    std::vector<int> kind2prop;
    if (!assign_by_rules(m, kind2prop) || kind2prop.size() != 1) return fail("material codes by the rule list");
    if (kind2prop[0] < 0 || kind2prop[0] > 9) return fail("the bone kind is no bone material");
    std::printf("kind2prop by 2 rules (ROI around the bone -> bone 1, ROI around all -> not used): the model's one kind "
                "gets material code %d, bone group %d\n",
                kind2prop[0], kind2prop[0] + 1);
    m.kind_group = kind2prop[0] + 1;
    for (int32_t& p : m.soprop) p = 1 << m.kind_group;
    for (int32_t& p : m.shprop) p = 1 << m.kind_group;

    PRJform_sys sys {};
    std::memcpy(sys.magic, "SYS130", 6);
    if (KZforms_write_system((base + SYSTEM_NM).c_str(), &sys) != 1) return write_failed(base + SYSTEM_NM);
    static PRJform_set set;
    std::memset(&set, 0, sizeof(set));
    set.meshertype = 3;
    set.solver_type = 1;
    set.solver2[2] = 1;  // second-generation solver with the minimum-density rule
    set.limden = 1;
    set.limden_mult = 0.02;
    set.solvloop = 100;
    set.solv_kind = 1;
    set.solv_corenum = 4;
    set.outputstep = 1;
    set.coeff_dec = 0.5;
    set.b_proptype = 1;
    set.b_youngflg = kLawYoung;
    set.b_poissonflg = kLawPoisson;
    set.b_stressflg = kLawStress;
    set.b_yieldflg = kLawYield;
    set.b_relaxflg = kLawRelax;
    set.b_densityflg = kLawDensity;
    set.b_dens_a = kDensSlope;
    set.b_dens_b = kDensIntercept;
    // the tetrahedral mesher's global sizes (fTetWild: ideal edge length and tolerance relative to the model)
    set.so_corenum = 4;
    set.ftw_global_idealsize = 0.05;
    set.ftw_global_tolerance = 0.001;
    set.ftw_stop_energy = 10.0;
    set.ftw_max_iter = 80;
    if (KZforms_write_set((base + ".set").c_str(), &set) != 1) return write_failed(base + ".set");
    if (!write_geom(base + GEOM_NM, m)) return write_failed(base + GEOM_NM);
    double dmax = 0, emin = 0, emax = 0;
    if (!write_prop(base + PROP_NM, m, &dmax, &emin, &emax)) return write_failed(base + PROP_NM);
    if (!write_ct_roi(base, scanned)) return write_failed(first_missing(base + ".ctm", base + ".roi"));
    if (!scanned.empty())
        std::printf("the project's CT volume: the one the DICOM interface built from the bone's series (%s), its crop "
                    "box set around the bone; the ROI where it reaches CT 300\n", scanned.c_str());
    // the placement of imported parts comes from the surface-mesh file; the bar has none
    PRJform_mesh mesh{};
    std::memcpy(mesh.magic, "MES8.0\0\0", 8);
    if (KZforms_write_mesh((base + ".mesh").c_str(), &mesh) != 1) return write_failed(base + ".mesh");
    {
        PRJform_prop first;
        if (KZforms_read_prop((base + PROP_NM).c_str(), &first) != 1) return fail("material-property file read back");
        const bool agree = values_follow_settings((base + PROP_NM).c_str(), m, first);
        KZforms_free_prop(&first);
        if (!agree) return fail("property values that their settings do not give");
        std::printf("every solid's stored properties follow from the settings part of %s\n", PROP_NM);
    }
    std::printf("model: %d nodes, %d solids, %d shells; first properties from each solid's own CT value: density up to "
                "%.4g mg/cm3, Young's modulus %.3g-%.4g kgf/mm2 (%s)\n"
                "  (write_prop computes them anew from the CT volume's voxels next; the analysis uses those)\n",
                m.nnodes(), m.nsolid(), m.nshell(), dmax * sample_road::kMgCm3PerKgMm3, emin, emax,
                KZcalcprop_law_name(kLawYoung));

    // the road in its order: properties from the CT volume, then the minimum-density rule and the analysis
    // input from the files as they now stand, the deck, the surface meshes and the mesher input, the results,
    // and the system file's flags last
    if (prop_from_ct(base) != 0) return 1;
    if (!write_loads(base, m)) return write_failed(first_missing(base + ".forc", base + ".cond"));
    const std::string binp = out + "/solver_run/" KZ_EXBIN_NAME;
    if (KZforms_rewrite_exbinproj(base.c_str(), binp.c_str()) != 1) return write_failed(binp);
    PRJform_exbin x;
    if (KZforms_read_exbin(binp.c_str(), &x) != 1) return fail("reading " KZ_EXBIN_NAME " back");
    PRJform_set after;
    if (KZforms_read_set((base + ".set").c_str(), &after) != 1) return fail("settings file read back");
    std::printf("minimum-density rule: %d solids and %d shells raised to at least %.4g mg/cm3\n", after.limden_nso[0],
                after.limden_nso[1], after.limden_val1[0] * sample_road::kMgCm3PerKgMm3);
    std::printf("%s: %lld bytes written and read back: %d nodes, %d solids, %d shells, load entries %d, "
                "constraint entries %d, end time %g over %d time points\n",
                shown(binp).c_str(), static_cast<long long>(kz::file_size64(binp)), x.nnodes, x.nsolid, x.nshell, x.nload,
                x.nconst, x.endtime, x.kukan);
    PRJform_prop stored;
    if (KZforms_read_prop((base + PROP_NM).c_str(), &stored) != 1) {
        KZforms_free_exbin(&x);
        return fail("material-property file read back");
    }
    float lo = x.sodat[5][0], lo_stored = stored.sodat[5][0];
    for (int e = 0; e < x.nsolid; ++e) lo = std::min(lo, x.sodat[5][e]);
    for (int e = 0; e < stored.nsolid; ++e) lo_stored = std::min(lo_stored, stored.sodat[5][e]);
    std::printf("lowest solid density: %.4g mg/cm3 in %s, %.4g mg/cm3 in the project's %s file\n",
                lo * sample_road::kMgCm3PerKgMm3, KZ_EXBIN_NAME, lo_stored * sample_road::kMgCm3PerKgMm3, PROP_NM);
    KZforms_free_prop(&stored);
    KZforms_free_exbin(&x);
    if (write_deck(base, out, shown(out)) != 0) return 1;
    if (report_loaded(base) != 0) return 1;
    if (mesh_and_mesher_input(base, out + "/mesh_work") != 0) return 1;

    if (!bindir.empty()) {
        // the solver's part: studio's solver run on the sample's deck in a working folder, its results kept
        if (analyse(base, out, bindir) != 0) return 1;
    } else {
        // the solver's part made up (a fixture for the tests): three stored load steps of displacements and
        // stresses for the model
        kz_fixture::Geom solved;
        solved.a_nnodes = m.nnodes(), solved.a_nsolid = m.nsolid(), solved.a_nshell = m.nshell(), solved.nrubb = 0;
        kz_fixture::Results results = kz_fixture::make_results(solved, kz_fixture::ResultOptions());
        PRJform_prop final_prop;
        if (KZforms_read_prop((base + PROP_NM).c_str(), &final_prop) != 1)
            return fail("material-property file read back");
        synthetic_results(m, final_prop, results);
        KZforms_free_prop(&final_prop);
        if (!kz_fixture::write_results(base, results))
            return write_failed(first_missing(base + ".Bdsp", base + ".Bstr"));
        std::printf("result files %s.Bdsp and %s.Bstr: 3 load steps (calculation steps 5, 10, 15), SYNTHETIC: "
                    "written in place of the solver, no analysis (the bar fixed at z = 0, pressed along z and bent "
                    "towards -x, the load growing with the step, each solid stressed up to 60 %% of what it bears; "
                    "principal stresses to %.2g kgf/mm2, displacements to %.3g mm)\n",
                    shown(base).c_str(), shown(base).c_str(), results_peak_stress(results), results_peak_disp(results));
    }
    if (KZforms_refresh_system(base.c_str(), &sys) != 1) return write_failed(base + SYSTEM_NM);
    int present = 0;
    for (int k = 0; k < KZ_SYS_NKIND; ++k) present += sys.flags[k] ? 1 : 0;
    std::printf("project %s: %d files flagged in %s (the model with its materials assigned%s)\n", shown(base).c_str(),
                present, SYSTEM_NM, sys.flags[fs_geom_idx] == 2 && sys.flags[fs_soln_idx] && sys.flags[fs_solc_idx]
                                         ? ", both result files"
                                         : "; not every file of an analysed project");
    return 0;
}

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    // given nothing it writes nothing: the sample's folder is always named; "--replace" is the one thing that lets
    // the sample road replace a project that exists
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp,
                                             {{nullptr, 1, 3, {"--replace"}}, {"--scanner", 1, 1}, {"--surface", 2, 3}},
                                             line);
        rc >= 0)
        return rc;
    const bool replace = line.has("--replace");
    const std::string mode = line.mode ? line.mode : "";
    const std::string out = line[0];
    if (mode == "--scanner") {
        // the bone as the scanner sees it: the CT volume alone, the source of the main job's DICOM series
        std::error_code made;
        std::filesystem::create_directories(out, made);
        if (made) return create_failed(out, made.value());
        if (!write_ct_roi(out + "/femur_bar", ""))
            return write_failed(first_missing(out + "/femur_bar.ctm", out + "/femur_bar.roi"));
        std::printf("the bone's CT volume as the scanner sees it: %s/femur_bar.ctm, %d x %d x %d voxels of %g mm\n",
                    out.c_str(), kCtNx, kCtNy, kCtNz, kCtPixel);
        return 0;
    }
    if (mode == "--surface") {
        // a project of the user's with a ROI (roi_threshold --project made it): its ROI surfaces meshed and the
        // mesher's input written into the work folder, at the size given (mm)
        const std::string project = kz::project_base(line[0]);
        if (!std::filesystem::exists(project + ".roi")) {
            // the network as the user finds it: an installation's examples folder, else the source tree's
            const std::filesystem::path own = std::filesystem::path(kz::pf::own_program_path()).parent_path();
            const std::filesystem::path installed = own.parent_path().parent_path() / "examples/roi_threshold.v";
            const std::string network = std::filesystem::exists(installed) ? installed.string() : "examples/roi_threshold.v";
            std::fprintf(stderr, "sample_project: the project %s%s has no ROI (%s.roi) whose surfaces it could mesh: "
                         "roi_threshold --project %s %s makes it\n",
                         project.c_str(), SYSTEM_NM, project.c_str(), shell_word(project).c_str(),
                         shell_word(network).c_str());
            return 1;
        }
        const double size = line.size() > 2 ? std::atof(line[2].c_str()) : kSurfaceSize;
        if (!(size > 0)) return fail("the surface mesh size (mm) must be above 0");
        // the work folder is emptied before the mesher's input goes into it
        if (const std::string why = sample_road::work_folder_refusal(project, line[1], "ftet.bat"); !why.empty()) {
            std::fprintf(stderr, "sample_project: %s\n", why.c_str());
            return 1;
        }
        return mesh_and_mesher_input(std::filesystem::absolute(project).string(),
                                     std::filesystem::absolute(line[1]).string(), size);
    }
    {
        // a project there already (the main job's solved sample, say) is replaced only when told so
        std::error_code there;
        const std::string sys = out + "/femur_bar" + SYSTEM_NM;
        if (!replace && std::filesystem::exists(sys, there)) {
            std::fprintf(stderr,
                         "sample_project: %s exists already: it is left as it is (give --replace to replace the sample "
                         "project, its results among its files)\n",
                         sys.c_str());
            return 1;
        }
    }
    const std::string bindir = line.size() > 1 ? std::filesystem::absolute(line[1]).string() : "";
    // the project's CT volume from the DICOM interface instead of drawn here
    const std::string scanned = line.size() > 2 ? line[2] : "";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) return create_failed(out, ec.value());
    // the new sample is built whole in a folder of its own inside OUT, then put in place of the old one as a save
    // puts a project in place: a failure or a stop before leaves the old project as it was
    kz::remove_dead_folders(out, kStagePrefix);
    std::string stage;
    if (!kz::make_owned_folder(out, kStagePrefix, stage)) {
        std::fprintf(stderr,
                     KZlang_text("sample_project: cannot make a folder in %s for the new sample: %s\n",
                                 "sample_project: 新しいサンプル用のフォルダを %s に作れません: %s\n"),
                     out.c_str(), kz::file_error_text(errno).c_str());
        return 1;
    }
    g_staged = {stage, out};
    kz::pf::stop_children_on_signals();
    kz::pf::at_stop([stage] {
        std::error_code gone;
        std::filesystem::remove_all(stage, gone);
    });
    int rc = build_sample(stage, bindir, scanned);
    if (rc == 0) rc = put_in_place(stage, out);
    else keep_solver_log(stage, out);
    std::filesystem::remove_all(stage, ec);
    return rc;
}
