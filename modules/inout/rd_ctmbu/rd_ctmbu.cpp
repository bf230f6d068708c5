// Module read_ctmbyteunif: the project's CT volume within its crop box as a uniform byte volume for display:
// every s-th pixel in x and y, equally spaced slices interpolated between the stored ones, values mapped to
// 0-255 over the header's value range.
#include <cmath>
#include <cstring>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "arr.h"
#include "fld.h"
#include "inout/common/rd_common.h"
#include "inout/common/rd_ctvol.h"

namespace {

constexpr const char* kName = "read_ctmbyteunif";
const kz::readers::Module kByte{kName, OMnull_obj};

int fail(const char* step) {
    kByte.report(step);
    return -1;
}

int set_info(OMobj_id info, const int dims[3], int nnodes) {
    if (OMset_name_array(info, OMstr_to_name("dims"), OM_TYPE_INT, const_cast<int*>(dims), 3, OM_SET_ARRAY_COPY) != 1)
        return kByte.params(info).fail_set("dims", -1);
    if (!kByte.params(info).set("nnodes", nnodes)) return -1;
    return 1;
}

// The byte of each value of the range lo..hi: trunc(v * 256 / n), at most 255; values below the range give 0,
// values above it 255.
struct ValueMap {
    int32_t lo = 0;
    std::vector<unsigned char> entry;
    unsigned char operator()(int64_t v) const {
        if (v < 0) return 0;
        return v < static_cast<int64_t>(entry.size()) ? entry[static_cast<size_t>(v)] : 255;
    }
};

// The kept x or y indices of the box and the extent of their positions (pixel size times index, no origin).
struct Axis {
    std::vector<int32_t> keep;
    float lo = 1e10f, hi = -1e10f;
};

Axis plane_axis(int32_t first, int32_t n, int32_t s, double d) {
    Axis a;
    a.keep = kz::ctvol::kept(n, s);
    for (int32_t off : a.keep) {
        const float x = float(d) * float(first + off);
        a.lo = std::min(a.lo, x);
        a.hi = std::max(a.hi, x);
    }
    return a;
}

// The output slices: each one's stored interval and fraction within it.
struct ZPlan {
    float lo = 1e10f, hi = -1e10f;
    std::vector<int32_t> index;
    std::vector<double> frac;
};

bool plan_z(const PRJform_ctm& c, int32_t first, int32_t n, int32_t s, ZPlan& z) {
    int32_t count = 0;
    for (int32_t off = 0; off < n; off += s, ++count) {
        const float p = float(c.dk[first + off]);
        z.lo = std::min(z.lo, p), z.hi = std::max(z.hi, p);
    }
    if (count <= 1) {
        ++count;
        const float p = float(c.dk[first + n - 1]);
        z.lo = std::min(z.lo, p), z.hi = std::max(z.hi, p);
    }
    try {
        z.index.resize(static_cast<size_t>(count));
        z.frac.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int32_t nz = c.dims[2];
    const double step = (double(z.hi) - double(z.lo)) / (count - 1);
    for (int32_t m = 0; m < count; ++m) {
        const double at = double(z.lo) + m * step;
        double t = 0.0;
        int32_t i = nz >= 2 ? KZcalc_binsearch_intervald(&at, c.dk, nz, &t) : 0;
        if (i < 0) {
            // just outside the stored positions: the first or the last slice
            if (c.dk[0] > at)
                i = 0, t = 0.0;
            else
                i = nz - 2, t = 1.0;
        }
        z.index[static_cast<size_t>(m)] = i;
        z.frac[static_cast<size_t>(m)] = t;
    }
    return true;
}

}  // namespace

int KZfunc_read_ctmbyteunif_clear(OMobj_id out, OMobj_id info) {
    const int zeros[3] = {0, 0, 0};
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_ndim(out, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_dims(out, zeros) != 1) return fail("FLDset_dims");
    return set_info(info, zeros, 0);
}

int KZfunc_read_ctmbyteunif(const char* filename, int downsize, OMobj_id out, OMobj_id info) {
    KZfunc_read_ctmbyteunif_clear(out, info);
    char ctm[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".ctm", ctm)) return 1;
    kz::ctvol::Header h;
    if (h.read(kName, ctm) != 1) return -1;
    const PRJform_ctm& c = h.c;
    // a 16-bit volume spans at most 65536 values; a header whose range is empty or wider has no map
    const int64_t nvals = int64_t{c.mmxval[1]} - c.mmxval[0] + 1;
    if (nvals < 1 || nvals > 65536) return fail("value range of the CT header (mmx_val)");
    ValueMap map;
    ZPlan z;
    Axis ax, ay;
    const int32_t s = downsize >= 0 ? downsize + 1 : 1;
    try {
        map.lo = c.mmxval[0];
        map.entry.resize(static_cast<size_t>(nvals));
        const double q = 256.0 / double(nvals);
        for (int64_t v = 0; v < nvals; ++v) map.entry[static_cast<size_t>(v)] = (unsigned char)std::min<int64_t>(int64_t(double(v) * q), 255);
        ax = plane_axis(h.lo[0], h.n[0], s, c.dij[0]);
        ay = plane_axis(h.lo[1], h.n[1], s, c.dij[1]);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    if (!plan_z(c, h.lo[2], h.n[2], s, z)) return fail("memory allocation");
    const int dims[3] = {int(ax.keep.size()), int(ay.keep.size()), int(z.index.size())};
    if (FLDset_dims(out, dims) != 1) return fail("FLDset_dims");
    float* pts = nullptr;
    xp_long npts = 0;
    if (FLDget_points_n(out, &pts, &npts, OM_GET_ARRAY_WR) != 1 || !pts || npts < 6) {
        ARRfree(pts);
        return fail("FLDget_points");
    }
    const float corners[6] = {ax.lo, ay.lo, z.lo, ax.hi, ay.hi, z.hi};
    std::memcpy(pts, corners, sizeof corners);
    ARRfree(pts);
    const xp_long nnodes = xp_long{dims[0]} * dims[1] * dims[2];
    char* data = kz::ctvol::write_node_data(kName, out, DTYPE_BYTE, nnodes);
    if (!data) return -1;
    bool ok = true;
    {
        kz::ctvol::Slices slices(h, kName);
        std::vector<int16_t> a, b;
        try {
            a.resize(static_cast<size_t>(c.dims[0]) * static_cast<size_t>(c.dims[1]));
            b.resize(a.size());
        } catch (const std::bad_alloc&) {
            ok = false;
            kByte.report("memory allocation failure!");
        }
        ok = ok && slices.open(ctm);
        unsigned char* o = reinterpret_cast<unsigned char*>(data);
        const int64_t nx = c.dims[0];
        const bool sign = c.signed_ != 0;
        auto rel = [&](int16_t v) { return int64_t{sign ? int32_t{v} : int32_t{uint16_t(v)}} - map.lo; };
        int32_t prev = -1;
        for (size_t m = 0; ok && m < z.index.size(); ++m) {
            const int32_t i = z.index[m];
            if (i != prev) {
                // the pair of slices of the interval; a single stored slice stands for both
                ok = slices.seek(i) && slices.next(i, a.data()) && (i + 1 >= c.dims[2] || slices.next(i + 1, b.data()));
                if (ok && i + 1 >= c.dims[2]) b = a;
                prev = i;
            }
            const double t = z.frac[m];
            for (int32_t j = 0; ok && j < dims[1]; ++j) {
                const int64_t row = (h.lo[1] + ay.keep[static_cast<size_t>(j)]) * nx + h.lo[0];
                for (int32_t col : ax.keep) {
                    const int64_t va = rel(a[static_cast<size_t>(row + col)]), vb = rel(b[static_cast<size_t>(row + col)]);
                    *o++ = map(va + int64_t(std::trunc(double(vb - va) * t)));
                }
            }
        }
    }
    ARRfree(data);
    if (!ok) return -1;
    return set_info(info, dims, int(nnodes));
}

int KZread_ctmbyteunif_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const kz::readers::Module m{kName, obj};
    char filename[KZ_PATH_LEN];
    m.filename(filename);
    int downsize = 0, go = 0;
    if (!m.get_int("downsize", &downsize) || !m.get_int("go_read_clear", &go)) return 0;
    OMobj_id out = m.sub("out"), info = m.sub("info");
    switch (kz::ctvol::trigger_mode(obj, seq_num, go, filename)) {
        case kz::ctvol::Mode::read:
            return m.step(KZfunc_read_ctmbyteunif(filename, downsize, out, info), "KZfunc_read_ctmbyteunif") ? 1 : 0;
        case kz::ctvol::Mode::clear:
            return m.step(KZfunc_read_ctmbyteunif_clear(out, info), "KZfunc_read_ctmbyteunif_clear") ? 1 : 0;
        default:
            return 1;
    }
}
