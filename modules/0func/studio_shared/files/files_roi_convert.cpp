// Upgrade in place of ROI files of the layouts ROI2.0, ROI3.4, ROI5.0, ROI5.2 and ROI6.0 to ROI120. The new
// header takes what the old layout lacks from fixed values and from the project's CT header; the runs are
// converted (one region in the two oldest layouts) or copied. The new file is written under the temporary
// name and renamed over the old one only when it is complete and its runs cover the volume exactly.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "futil/KZfutil.h"
#include "files_upgrade.h"

namespace kz::files {
namespace {

// What an old layout stores, in file order after dk.
struct RoiLayout {
    const char* magic;
    bool crop;         // ctm_i, ctm_j, ctm_k
    int nthres;        // thres entries
    int npairs;        // all_thval pairs
    int ngrp;          // grpflag entries
    bool lower;        // a single lower threshold (the oldest layout)
    bool trailing;     // a word after the header that is not carried over
    bool pair_runs;    // runs of int32 (value, count)
};

const RoiLayout kLayouts[] = {
    {"ROI2.0", false, 0, 0, 0, true, true, true},   {"ROI3.4", true, 0, 1, 0, false, true, true},
    {"ROI5.0", true, 1, 1, 5, false, false, false}, {"ROI5.2", true, 5, 5, 5, false, false, false},
    {"ROI6.0", true, 7, 7, 7, false, false, false},
};

struct Ct {
    int32_t i[2], j[2], k[2];
    int32_t top;  // largest value of the CT volume
};

struct OutFile {
    std::FILE* fp = nullptr;
    std::string path;
    bool keep = false;
    ~OutFile() {
        if (fp) std::fclose(fp);
        if (!keep && !path.empty()) std::remove(path.c_str());
    }
    bool close() {
        const bool ok = std::fclose(fp) == 0;
        fp = nullptr;
        return ok;
    }
};

// The old header into the record's fields, and the values of the fields the layout lacks.
bool read_header(BinReader& r, const RoiLayout& l, const Ct& ct, PRJform_roi& h, std::vector<double>& dk) {
    char magic[8];
    if (!r.bytes(magic, 8) || !r.i32s(h.dims, 3) || !r.f64s(h.dij, 2)) return false;
    if (h.dims[0] < 1 || h.dims[1] < 1 || h.dims[2] < 1 || !r.fits(h.dims[2], 8)) return false;
    dk.resize(static_cast<size_t>(h.dims[2]));
    if (!r.f64s(dk.data(), dk.size())) return false;
    std::memset(h.magic, 0, sizeof h.magic);
    std::memcpy(h.magic, "ROI120", 6);
    h.origin[0] = h.origin[1] = 0.0;
    if (l.crop) {
        if (!r.i32s(h.ctm_i, 2) || !r.i32s(h.ctm_j, 2) || !r.i32s(h.ctm_k, 2)) return false;
    } else {
        std::memcpy(h.ctm_i, ct.i, sizeof h.ctm_i);
        std::memcpy(h.ctm_j, ct.j, sizeof h.ctm_j);
        std::memcpy(h.ctm_k, ct.k, sizeof h.ctm_k);
    }
    std::memset(h.thres, 0, sizeof h.thres);
    std::memset(h.all_thval, 0, sizeof h.all_thval);
    std::memset(h.grpflag, 0, sizeof h.grpflag);
    if (!r.i32s(h.thres, static_cast<size_t>(l.nthres)) || !r.i32s(h.all_thval, 2 * static_cast<size_t>(l.npairs)) ||
        !r.i32s(h.grpflag, static_cast<size_t>(l.ngrp)))
        return false;
    int32_t lower = 0, trailing = 0;
    if ((l.lower && !r.i32(lower)) || (l.trailing && !r.i32(trailing))) return false;
    if (l.lower) h.all_thval[0] = lower, h.all_thval[1] = ct.top;
    // entries the layout lacks repeat its first one; without entries the thresholds stay 0
    for (int e = l.nthres; l.nthres > 0 && e < 7; ++e) h.thres[e] = h.thres[0];
    const int pairs = l.lower ? 1 : l.npairs;
    for (int p = pairs; pairs > 0 && p < 7; ++p)
        h.all_thval[2 * p] = h.all_thval[0], h.all_thval[2 * p + 1] = h.all_thval[1];
    if (l.ngrp == 0) h.grpflag[0] = 1;
    return true;
}

bool write_header(BinWriter& w, const PRJform_roi& h, const std::vector<double>& dk) {
    w.bytes(h.magic, 8);
    w.i32s(h.dims, 3);
    w.f64s(h.origin, 2);
    w.f64s(h.dij, 2);
    w.f64s(dk.data(), dk.size());
    w.i32s(h.ctm_i, 2);
    w.i32s(h.ctm_j, 2);
    w.i32s(h.ctm_k, 2);
    w.i32s(h.thres, 7);
    w.i32s(h.all_thval, 14);
    w.i32s(h.grpflag, 7);
    return w.ok();
}

// Runs of int32 (value, count), one region: a nonzero value becomes region 1. The pairs are taken until the
// volume is covered; a file that ends first, a negative count, or a last run that passes the end of the volume
// fails (the reader of the current layout refuses such runs). Empty runs are dropped.
bool convert_pair_runs(BinReader& r, BinWriter& w, int64_t total) {
    int64_t sum = 0;
    int32_t value = 0, count = 0;
    while (sum < total && r.fits(2, 4) && r.i32(value) && r.i32(count)) {
        if (count < 0) return false;
        if (count == 0) continue;
        w.u8(value != 0 ? 1 : 0);
        w.i32(count);
        sum += count;
    }
    return sum == total && w.ok();
}

// Runs of the current form copied as they stand; every count must be at least 1, and the counts must add up
// to the volume.
bool copy_runs(BinReader& r, BinWriter& w, int64_t total) {
    int64_t sum = 0;
    uint8_t value = 0;
    int32_t count = 0;
    while (r.remaining() > 0) {
        if (!r.u8(value) || !r.i32(count) || count < 1) return false;
        sum += count;
        if (sum > total) return false;
        w.u8(value);
        w.i32(count);
    }
    return sum == total && w.ok();
}

}  // namespace
}  // namespace kz::files

int KZfiles_convert_roi(const char* name) {
    using namespace kz::files;
    std::string ctm, path, temp;
    if (!name || !kz::filname(name, ".ctm", ctm)) return -1;
    Ct ct{};
    {
        PRJform_ctm c{};
        int32_t len = 0;
        const int res = KZforms_read_ctm_head(ctm.c_str(), &c, &len);
        if (res == 1) {
            std::memcpy(ct.i, c.iminmax, sizeof ct.i);
            std::memcpy(ct.j, c.jminmax, sizeof ct.j);
            std::memcpy(ct.k, c.kminmax, sizeof ct.k);
            ct.top = c.mmxval[1];
        }
        KZforms_free_ctm(&c);
        if (res != 1) return -1;
    }
    if (!upgrade_paths(name, ".roi", path, temp)) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    char magic[8];
    if (!r.bytes(magic, 8)) return -1;
    if (std::memcmp(magic, "ROI120", 6) == 0) return 1;
    const RoiLayout* layout = nullptr;
    for (const RoiLayout& l : kLayouts)
        if (std::memcmp(magic, l.magic, 6) == 0) layout = &l;
    if (!layout) return -1;

    PRJform_roi h{};
    std::vector<double> dk;
    if (!r.seek(0) || !read_header(r, *layout, ct, h, dk)) return -1;
    int64_t total = 0;
    if (__builtin_mul_overflow(int64_t{h.dims[0]} * h.dims[1], int64_t{h.dims[2]}, &total)) return -1;

    OutFile out;
    out.fp = std::fopen(temp.c_str(), "wb");
    if (!out.fp) return 0;
    out.path = temp;
    kz::BinWriter w(out.fp);
    if (!write_header(w, h, dk)) return -1;
    const bool runs = layout->pair_runs ? convert_pair_runs(r, w, total) : copy_runs(r, w, total);
    r.close();
    if (!runs || !out.close()) return -1;
    out.keep = true;
    return upgrade_replace(temp, path) ? 1 : -1;
}
