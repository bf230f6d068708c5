// The extraction of "roi_effect": after a confirmation the whole CT volume is cut into planes along z (with
// interpolated slices between the CT slices), x and y; every plane goes through the filter chain (clamp,
// smoothing, Laplacian edge image, edge merge) and is thresholded into a bit volume per pass; the three pass
// files are merged by vote into the extraction result "org_xyz".
#include <algorithm>
#include <cmath>
#include <cstring>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "arr.h"
#include "imgs/KZimgs.h"
#include "misc/KZmisc.h"
#include "threads/threads.h"
#include "err.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "roi_effect.h"
#include "vacs/KZvacs.h"
#include "vols/KZvols.h"

using namespace kz::roieff;

namespace {

// The filter settings the extraction reads from "in_filter".
struct Settings {
    int clamp = 0;
    float clampval[2] = {0, 0};
    int process = 0, insert = 0, smooth = 0, edge = 0, merge = 0;
    double mergeval = 0;
    int bitmerge = 0;
};

// In the order of the group; a mode outside 0..2 of "p2_insert" or "p4_bitmerge" is refused as a failed read.
bool read_settings(OMobj_id filt, Settings& s) {
    if (!get_int(filt, "p1_clamp", &s.clamp)) return false;
    if (!get_floats(filt, "p1_clampval", s.clampval, 2)) return KZmodule_error_get(kModule, "p1_clampval"), false;
    if (!get_int(filt, "p2_process", &s.process) || !get_int(filt, "p2_insert", &s.insert)) return false;
    if (s.insert < 0 || s.insert > 2) return KZmodule_error_get(kModule, "p2_insert"), false;
    if (!get_int(filt, "p2_smooth", &s.smooth) || !get_int(filt, "p2_edge", &s.edge) ||
        !get_int(filt, "p3_merge", &s.merge))
        return false;
    if (OMget_name_real_val(filt, OMstr_to_name("p3_mergeval"), &s.mergeval) != 1)
        return KZmodule_error_get(kModule, "p3_mergeval"), false;
    if (!get_int(filt, "p4_bitmerge", &s.bitmerge)) return false;
    if (s.bitmerge < 0 || s.bitmerge > 2) return KZmodule_error_get(kModule, "p4_bitmerge"), false;
    return true;
}

// Component 0 of the CT field: 1 fine, 0 nothing to extract (no report), -1 after a report.
int check_ct(OMobj_id ct, int32_t* dims) {
    xp_long nnodes = 0;
    int ncomp = 0, ndim = 0;
    if (FLDget_nnodes_n(ct, &nnodes) != 1 || nnodes < 1) return 0;
    if (FLDget_node_data_ncomp(ct, &ncomp) != 1 || ncomp < 1) return 0;
    if (FLDget_ndim(ct, &ndim) != 1 || ndim != 3) return 0;
    xp_long* d = nullptr;
    int nd = 0;
    if (FLDget_dims_n(ct, &d, &nd) != 1 || !d) return report("FLDget_dims"), -1;
    KitArray hold(d);
    if (nd < 3 || d[0] > INT32_MAX || d[1] > INT32_MAX || d[2] > INT32_MAX) return report("FLDget_dims"), -1;
    for (int i = 0; i < 3; ++i) dims[i] = static_cast<int32_t>(std::max<xp_long>(d[i], 0));
    int veclen = 0, type = 0;
    if (FLDget_node_data_veclen(ct, 0, &veclen) != 1) return report("FLDget_node_data_veclen"), -1;
    if (veclen != 1) return report("node_data is not scalar."), -1;
    if (FLDget_node_data_type(ct, 0, &type) != 1) return report("FLDget_node_data_type"), -1;
    if (type != DTYPE_SHORT) return report("node_data_type is not SHORT."), -1;
    char units[16] = {0};
    if (FLDget_node_data_units(ct, 0, units, 16) != 1) return report("FLDget_node_data_units"), -1;
    return 1;
}

// The CT with x and y swapped in every slice (swapped[j + ny * (i + nx * q)] = ct[i + nx * (j + ny * q)]), in
// tiles that stay in the cache, the slices shared out among threads. The pass along x cuts its planes across y
// of this copy: the same values in the same places, read a row at a time instead of a cache line a pixel.
void swap_xy(const int16_t* ct, int32_t nx, int32_t ny, int32_t nz, int16_t* swapped) {
    constexpr int64_t kTile = 64;
    const int64_t slice = int64_t{nx} * ny;
    kz::run_parts(std::max(1, std::min(kz::thread_count(), static_cast<int>(nz))), nz,
                  [=](int64_t q0, int64_t q1, int) {
                      for (int64_t q = q0; q < q1; ++q) {
                          const int16_t* from = ct + q * slice;
                          int16_t* to = swapped + q * slice;
                          for (int64_t j0 = 0; j0 < ny; j0 += kTile)
                              for (int64_t i0 = 0; i0 < nx; i0 += kTile) {
                                  const int64_t j1 = std::min<int64_t>(ny, j0 + kTile);
                                  const int64_t i1 = std::min<int64_t>(nx, i0 + kTile);
                                  for (int64_t i = i0; i < i1; ++i)
                                      for (int64_t j = j0; j < j1; ++j) to[j + ny * i] = from[i + nx * j];
                              }
                      }
                  });
}

}  // namespace

int KZfunc_roi_effect_insertion(int insert, int32_t nx, int32_t nz, double dx, double dz) {
    if (insert == 0 || nx < 2 || nz < 2 || !(dx > 0)) return 1;
    const int limit = insert == 1 ? 2 : 4;
    const double ratio = static_cast<double>(static_cast<float>(dz) / static_cast<float>(dx));
    if (!(ratio >= 1.0)) return 1;  // also a spacing of 0 or a reversed axis
    return ratio >= limit ? limit : static_cast<int>(ratio);
}

int KZfunc_roi_effect_3dfilter(OMobj_id in_org, OMobj_id in_ctm, OMobj_id in_filter, const int* window,
                               int dispmode, const char* tmpdir, OMobj_id out, OMobj_id out2, OMobj_id stock) {
    if (!ERRsync_yesno_dialog(1, "VOXARA",
                              KZlang_text("Execute Extraction, OK?", "抽出実行します。よろしいですか？")))
        return 1;
    KZgeom_init_output(out);
    KZgeom_init_output(out2);
    for (const char* flag : {"pick_set", "stk_org", "stk_img"})
        if (!set_int(stock, flag, 0)) return -1;
    char path_x[1024], path_y[1024], path_z[1024], path_org[1024];
    if (!tmp_path(tmpdir, "tmp_x", path_x) || !tmp_path(tmpdir, "tmp_y", path_y) ||
        !tmp_path(tmpdir, "tmp_z", path_z) || !tmp_path(tmpdir, "org_xyz", path_org))
        return -1;

    int32_t ct_dims[3] = {0, 0, 0};
    const int checked = check_ct(in_org, ct_dims);
    if (checked != 1) return checked == 0 ? 1 : -1;
    const int32_t nx = ct_dims[0], ny = ct_dims[1], nz = ct_dims[2];
    float* pts = nullptr;
    xp_long npts = 0;
    if (FLDget_points_n(in_org, &pts, &npts, OM_GET_ARRAY_RD) != 1 || !pts) return report("FLDget_points"), -1;
    KitArray points(pts);
    int pm = 0, range[2] = {0, 0};
    if (KZvacs_get_ctminf_mmxval(in_ctm, &pm, range) != 1) return report("KZvacs_get_ctminf_mmxval"), -1;
    if (static_cast<int64_t>(nx) * ny * nz < 1) return 0;
    // The point list holds the nx x positions, then the ny y positions, then the nz z positions.
    if (npts < 3 * (static_cast<xp_long>(nx) + ny + nz)) return report("FLDget_points"), -1;
    Settings s;
    if (!read_settings(in_filter, s)) return -1;

    auto px = [&](int64_t i) { return pts[3 * i]; };
    auto py = [&](int64_t j) { return pts[3 * (nx + j) + 1]; };
    auto pz = [&](int64_t q) { return pts[3 * (nx + ny + q) + 2]; };
    const double dx = nx > 1 ? static_cast<float>((px(nx - 1) - px(0)) / static_cast<float>(nx - 1)) : 0.0;
    const double dz = nz > 1 ? static_cast<float>((pz(nz - 1) - pz(0)) / static_cast<float>(nz - 1)) : 0.0;
    const int32_t k = KZfunc_roi_effect_insertion(s.insert, nx, nz, dx, dz);
    const int64_t nzg64 = static_cast<int64_t>(nz - 1) * k + 1;
    if (nzg64 > INT32_MAX) return report("memory allocation failure!"), -1;
    const int32_t nzg = static_cast<int32_t>(nzg64);
    const int32_t grid[3] = {nx, ny, nzg};
    const int64_t rb = (nx + 7) / 8;
    const int64_t nbits = rb * ny * nzg;
    const int64_t side = std::max<int64_t>({nx, ny, nzg});

    // Planes are filtered on all threads, one plane per thread at a time, each thread in buffers of its own (one
    // thread when there is no memory for more).
    int threads = std::max(1, kz::thread_count());
    const size_t area = static_cast<size_t>(side * side);
    std::vector<float> a, b, e;
    std::vector<double> xs, ys, zs;
    std::vector<unsigned char> bits;
    try {
        try {
            a.resize(area * static_cast<size_t>(threads));
            b.resize(a.size());
            e.resize(a.size());
        } catch (const std::bad_alloc&) {
            threads = 1;
            std::vector<float>().swap(a);
            std::vector<float>().swap(b);
            std::vector<float>().swap(e);
            a.resize(area);
            b.resize(area);
            e.resize(area);
        }
        xs.resize(static_cast<size_t>(nx));
        ys.resize(static_cast<size_t>(ny));
        zs.resize(static_cast<size_t>(nzg));
        bits.resize(static_cast<size_t>(nbits));
    } catch (const std::bad_alloc&) {
        return report("memory allocation failure!"), -1;
    }
    for (int64_t i = 0; i < nx; ++i) xs[static_cast<size_t>(i)] = px(i);
    for (int64_t j = 0; j < ny; ++j) ys[static_cast<size_t>(j)] = py(j);
    for (int64_t r = 0; r < nzg; ++r) {
        const int64_t q = r / k;
        const double f = static_cast<double>(r % k) / k;
        zs[static_cast<size_t>(r)] = q + 1 < nz ? pz(q) + (static_cast<double>(pz(q + 1)) - pz(q)) * f : pz(q);
    }
    points.reset();

    int type = DTYPE_SHORT;
    char* data = nullptr;
    xp_long nvals = 0;
    if (FLDget_node_data_n(in_org, 0, &type, &data, &nvals, OM_GET_ARRAY_RD) != 1 || !data)
        return report("FLDget_node_data"), -1;
    KitArray values(data);
    if (nvals < static_cast<xp_long>(nx) * ny * nz) return report("FLDget_node_data"), -1;
    const int16_t* ct = reinterpret_cast<const int16_t*>(data);
    const int box[6] = {0, 0, 0, nx - 1, ny - 1, nz - 1};
    const float frange[2] = {static_cast<float>(range[0]), static_cast<float>(range[1])};
    const float weight = static_cast<float>(s.mergeval);
    const KimgDims ctd{nx, ny, nz}, gridd{nx, ny, nzg};

    struct Pass {
        int axis;
        int32_t planes, w, h;
        const char* path;
        int from, to;
    } const passes[3] = {{2, nzg, nx, ny, path_z, 0, 25},
                         {0, nx, ny, nzg, path_x, 25, 50},
                         {1, ny, nx, nzg, path_y, 50, 75}};
    // The pass along x cuts its planes from the CT with x and y swapped when there is memory for the copy (else
    // from the CT itself).
    std::unique_ptr<int16_t[]> swapped;
    const KimgDims swapd{ny, nx, nz};
    const int swapbox[6] = {0, 0, 0, ny - 1, nx - 1, nz - 1};
    for (const Pass& pass : passes) {
        StatusRange progress(pass.from, pass.to);
        const size_t voxels = static_cast<size_t>(nx) * ny * nz;
        if (pass.axis == 0 && kz::kit::memory_can_hold(voxels * sizeof(int16_t))) {
            // every voxel is written by the swap: the block is taken as it comes from the heap
            swapped.reset(new (std::nothrow) int16_t[voxels]);
            if (swapped) {
                kz::kit::advise_large(swapped.get(), voxels * sizeof(int16_t));
                swap_xy(ct, nx, ny, nz, swapped.get());
            }
        }
        const bool across_y = pass.axis == 0 && swapped;
        // the byte column of eight planes across x (none: each plane straight into the bit volume)
        std::vector<unsigned char> column;
        const KimgDims columnd{8, ny, nzg};
        if (pass.axis == 0) {
            try {
                column.resize(static_cast<size_t>(ny) * static_cast<size_t>(nzg));
            } catch (const std::bad_alloc&) {
            }
        }
        std::memset(bits.data(), 0, bits.size());
        const KimgDims pd{pass.w, pass.h, 1};
        // A round filters up to one plane per thread; its planes then go into the bit volume here, in order.
        for (int32_t p0 = 0; p0 < pass.planes; p0 += threads) {
            const int round = static_cast<int>(std::min<int64_t>(threads, pass.planes - p0));
            kz::run_parts(round, round, [&](int64_t first, int64_t end, int) {
                for (int64_t q = first; q < end; ++q) {
                    float* qa = a.data() + area * static_cast<size_t>(q);
                    float* qb = b.data() + area * static_cast<size_t>(q);
                    float* qe = e.data() + area * static_cast<size_t>(q);
                    if (across_y)
                        KZimgs_image_s2float_custom(1, p0 + static_cast<int32_t>(q), k, s.clamp, s.clampval, swapd,
                                                    swapbox, pm, swapped.get(), range, qa);
                    else
                        KZimgs_image_s2float_custom(pass.axis, p0 + static_cast<int32_t>(q), k, s.clamp, s.clampval,
                                                    ctd, box, pm, ct, range, qa);
                    if (s.process != 0) {
                        KZimgs_image_smooth_gauss(pd, s.smooth, qa, qb);
                        KZimgs_image_edge_laplace(pd, s.edge, qb, qe);
                        KZimgs_image_merge_added(pd, s.merge, &weight, qa, frange, qe, qb);
                    }
                }
            });
            for (int q = 0; q < round; ++q) {
                const int32_t p = p0 + q;
                const float* plane = (s.process != 0 ? b.data() : a.data()) + area * static_cast<size_t>(q);
                if (pass.axis == 0 && !column.empty()) {
                    // planes across x a byte column of eight at a time: each plane's bits into the small volume of
                    // one byte a row, which goes into the bit volume once all eight are in
                    if (p % 8 == 0) std::memset(column.data(), 0, column.size());
                    KZimgs_image_f2bit_volume_custom(columnd, 0, p % 8, plane, window[0], window[1], column.data());
                    if (p % 8 == 7 || p == nx - 1) {
                        unsigned char* to = bits.data() + p / 8;
                        for (size_t r = 0; r < column.size(); ++r) to[static_cast<int64_t>(r) * rb] = column[r];
                    }
                } else {
                    KZimgs_image_f2bit_volume_custom(gridd, pass.axis, p, plane, window[0], window[1], bits.data());
                }
                if (p % 5 == 0) {
                    int stop = 0;
                    OMstatus_check(static_cast<int>(static_cast<int64_t>(p) * 100 / pass.planes), nullptr, &stop);
                }
            }
        }
        swapped.reset();
        if (KZvols_files_roibit_write(pass.path, grid, k, xs.data(), ys.data(), zs.data(), bits.data()) != 1)
            return report("KZvols_files_roibit_write"), -1;
        int stop = 0;
        OMstatus_check(100, nullptr, &stop);
    }
    std::vector<float>().swap(a);
    std::vector<float>().swap(b);
    std::vector<float>().swap(e);
    values.reset();
    {
        StatusRange progress(75, 100);
        std::memset(bits.data(), 0, bits.size());
        if (KZvols_files_roibit_merge_read(path_x, path_y, path_z, s.bitmerge, path_org, bits.data(), nbits) != 1)
            return report("KZvols_files_roibit_merge_read"), -1;
        int stop = 0;
        OMstatus_check(100, nullptr, &stop);
    }
    const int32_t bdims[3] = {static_cast<int32_t>(rb), ny, nzg};
    KZfunc_roi_effect_bitdraw(grid, bdims, k, xs.data(), ys.data(), zs.data(), bits.data(), dispmode, out);
    return set_int(stock, "stk_org", 1) ? 1 : -1;
}
