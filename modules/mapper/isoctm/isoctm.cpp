// The CT volume's surface at a CT value: the volume, surrounded by one layer below its lowest value so that every
// surface closes, through the tetrahedral iso-surface pass; large volumes are computed only after the user agrees.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arr.h"
#include "err.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/slicer.h"
#include "mapper/common/tetra_iso.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

using kz::slicer::Buffer;
using kz::slicer::buffer;

namespace {

constexpr const char* kModule = "isoctm";
// Bordered volumes above this many voxels are computed only after the user agrees.
constexpr int64_t kAskAbove = 3000000;

void report(const char* text) { KZmodule_error(kModule, text); }

}  // namespace

namespace {

// Kit arrays released on every path.
struct KitArray {
    // The owned array, or null when nothing is held; code that stores a pointer here gives up
    // freeing it.
    void* p = nullptr;
    KitArray() = default;
    // Declaring the moves removes copying, so two holders cannot own the same array. KisoctmVolume
    // becomes move-only through this member.
    KitArray(KitArray&& o) noexcept : p(o.p) { o.p = nullptr; }
    // After the swap the source holds the old array and frees it in its own destructor.
    KitArray& operator=(KitArray&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    ~KitArray() {
        if (p) ARRfree_f(p, __FILE__, __LINE__);
    }
};

}  // namespace

// The bordered volume: one more voxel before and after along each axis, all at `outside`; its float planes are
// made from the CT values as the pass asks for them.
struct KisoctmVolume {
    // dims is the bordered size and inner the CT size, so a filled volume has dims[a] = inner[a] +
    // 2: 512 x 512 x 100 becomes 514 x 514 x 102. Zeros mean that there is no volume.
    int32_t dims[3] = {0, 0, 0};
    int32_t inner[3] = {0, 0, 0};
    Buffer<float> axis[3] = {{nullptr, &std::free}, {nullptr, &std::free}, {nullptr, &std::free}};
    KitArray values;  // the CT values (int16), inner[0] x inner[1] x inner[2]
    bool is_signed = true;
    float outside = 0;
    // The first factor is widened so that the whole product is 64-bit: 2000 voxels along each axis
    // give 8,000,000,000, too many for an int32_t.
    int64_t count() const { return int64_t{dims[0]} * dims[1] * dims[2]; }
};

namespace {

// Planes of the bordered volume as floats, two kept in turn.
class BorderedPlanes : public KtetraPlanes {
public:
    // Keeps a reference, not a copy, so the volume must outlive this object.
    explicit BorderedPlanes(const KisoctmVolume& v)
        : v_(v), plane_(int64_t{v.dims[0]} * v.dims[1]), buf_{std::vector<float>(plane_), std::vector<float>(plane_)} {}
    const float* plane(int64_t k) override {
        // Even and odd planes have separate buffers, so planes k and k + 1 can be used together,
        // while asking for k + 2 overwrites k.
        float* out = buf_[k & 1].data();
        std::fill_n(out, plane_, v_.outside);
        // With inner[2] = 100, planes 0 and 101 are border and stay entirely at the outside value;
        // CT slice k - 1 lies in plane k.
        if (k < 1 || k > v_.inner[2]) return out;
        const int64_t nx = v_.dims[0], ix = v_.inner[0], iy = v_.inner[1];
        const int16_t* src = static_cast<const int16_t*>(v_.values.p) + ix * iy * (k - 1);
        for (int64_t j = 0; j < iy; ++j) {
            const int16_t* row = src + ix * j;
            // Skips one border row and one border voxel. With inner rows of 4 and nx = 6, row 0
            // goes to 7..10, leaving 6 and 11 at the outside value.
            float* dst = out + 1 + nx * (j + 1);
            // The same 16 bits differ by sign: 0xFFFF is -1 when signed and 65535 when unsigned,
            // which would move the voxel to the other side of most levels.
            if (v_.is_signed)
                for (int64_t i = 0; i < ix; ++i) dst[i] = static_cast<float>(row[i]);
            else
                for (int64_t i = 0; i < ix; ++i) dst[i] = static_cast<float>(static_cast<uint16_t>(row[i]));
        }
        return out;
    }

private:
    const KisoctmVolume& v_;
    // Must stay declared before buf_, whose vectors are sized from it during construction.
    int64_t plane_;
    std::vector<float> buf_[2];
};

}  // namespace

// Builds the volume in a local and moves it to out as the last step, so out is unchanged on every
// other return. An empty field returns 1 that way, which KZfunc_isoctm_main recognises by a count
// below 1.
int KZfunc_isoctm_get_data(OMobj_id field, OMobj_id form, KisoctmVolume& out) {
    int pm = 0, mmx[2] = {0, 0};
    if (KZvacs_get_ctminf_mmxval(form, &pm, mmx) != 1) return report("KZvacs_get_ctminf_mmxval"), -1;
    xp_long nn = 0;
    if (FLDget_nnodes_n(field, &nn) != 1 || nn < 1) return 1;
    int ndim = 0, nspace = 0;
    if (FLDget_ndim(field, &ndim) != 1) return report("FLDget_ndim"), -1;
    if (ndim != 3) return report("Invalid ndim in the input field, must be 3"), -1;
    if (FLDget_nspace(field, &nspace) != 1) return report("FLDget_nspace"), -1;
    if (nspace != 3) return report("Invalid nspace in the input field, must be 3"), -1;
    int d[3];
    {
        int* dp = nullptr;
        int nd = 0;
        if (FLDget_dims(field, &dp, &nd) != 1 || !dp || nd != 3) {
            if (dp) ARRfree_f(dp, __FILE__, __LINE__);
            return report("FLDget_dims"), -1;
        }
        std::memcpy(d, dp, sizeof d);
        ARRfree_f(dp, __FILE__, __LINE__);
    }
    int ncomp = 0, veclen = 0, type = 0;
    if (FLDget_node_data_ncomp(field, &ncomp) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (ncomp != 1) return report("ncomp is not 1."), -1;
    if (FLDget_node_data_veclen(field, 0, &veclen) != 1) return report("FLDget_node_data_veclen"), -1;
    if (veclen != 1) return report("node_data is not scalar."), -1;
    if (FLDget_node_data_type(field, 0, &type) != 1) return report("FLDget_node_data_type"), -1;
    if (type != DTYPE_SHORT) return report("node_data_type is not SHORT."), -1;
    char units[120] = "";
    if (FLDget_node_data_units(field, 0, units, sizeof units) != 1) units[0] = '\0';
    // The component's units text tells how to read the 16-bit values; any text other than the two
    // accepted words is refused.
    const bool is_signed = std::strcmp(units, "signed") == 0;
    if (!is_signed && std::strcmp(units, "unsigned") != 0) return report("unknown sign flag."), -1;
    KitArray pts;
    xp_long npts = 0;
    {
        float* p = nullptr;
        const int r = FLDget_points_n(field, &p, &npts, OM_GET_ARRAY_RD);
        pts.p = p;
        // The points hold the coordinates of the x, y and z axes one after another, three floats
        // per entry. Dimensions 4, 3, 2 need 3 * 9 = 27 floats.
        if (r != 1 || !p || npts < 3 * (int64_t{d[0]} + d[1] + d[2])) return report("FLDget_points"), -1;
    }
    // 64-bit sizes: the bordered count of a large volume does not fit an int
    const int64_t NX = int64_t{d[0]} + 2, NY = int64_t{d[1]} + 2, NZ = int64_t{d[2]} + 2;
    KisoctmVolume b;
    const int64_t sizes[3] = {NX, NY, NZ};
    for (int a = 0; a < 3; ++a) b.axis[a] = buffer<float>(sizes[a]);
    if (!b.axis[0] || !b.axis[1] || !b.axis[2]) return report("memory allocation failure!"), -1;
    const float* p = static_cast<const float*>(pts.p);
    int64_t first = 0;
    for (int a = 0; a < 3; ++a) {
        float* ax = b.axis[a].get();
        const int64_t n = d[a];
        // Entry k of axis a is read from its own block and its own component: with 4 x samples, y
        // sample k is p[3 * (4 + k) + 1]. The shift by one leaves ax[0] for the border.
        for (int64_t k = 0; k < n; ++k) ax[k + 1] = p[3 * (first + k) + a];
        // a single sample has no spacing of its own: one unit on either side
        const float lo_step = n > 1 ? ax[2] - ax[1] : 1.0f, hi_step = n > 1 ? ax[n] - ax[n - 1] : 1.0f;
        // The border repeats the nearest spacing, which may differ at the two ends: samples 0, 2,
        // 5 become -2, 0, 2, 5, 8.
        ax[0] = ax[1] - lo_step;
        ax[n + 1] = ax[n] + hi_step;
        first += n;
    }
    {
        char* v = nullptr;
        xp_long nv = 0;
        int t = DTYPE_SHORT;
        const int r = FLDget_node_data_n(field, 0, &t, &v, &nv, OM_GET_ARRAY_RD);
        b.values.p = v;
        if (r != 1 || !v || nv < int64_t{d[0]} * d[1] * d[2]) return report("FLDget_node_data"), -1;
    }
    // One below the lowest CT value of the form: a minimum of -1000 gives -1001, so a level at the
    // minimum still lies above the border.
    b.outside = static_cast<float>(mmx[0]) - 1.0f;
    b.is_signed = is_signed;
    // The dims are stored as 32-bit values, so the bordered sizes are tested before they are
    // narrowed.
    if (NX > INT32_MAX || NY > INT32_MAX || NZ > INT32_MAX) return report("memory allocation failure!"), -1;
    std::copy_n(d, 3, b.inner);
    b.dims[0] = static_cast<int32_t>(NX), b.dims[1] = static_cast<int32_t>(NY), b.dims[2] = static_cast<int32_t>(NZ);
    out = std::move(b);
    return 1;
}

// Returns 1 with zero counts and an empty output for an empty field and also when the user
// declines; only failures give -1.
int KZfunc_isoctm_main(OMobj_id field, OMobj_id form, const double* level, OMobj_id out, int* npoints, int* ntris) {
    *npoints = *ntris = 0;
    const char* question = KZlang_check_lang() == 1 ? "The data is too large to perform this process, continue?"
                                                    : "この処理を行うには非常に大きなデータです。本当によろしいですか？";
    // Cleared before the question is asked, so declining leaves no earlier surface behind.
    KZgeom_init_output(out);
    const float lv = static_cast<float>(*level);
    KisoctmVolume b;
    if (KZfunc_isoctm_get_data(field, form, b) != 1) return report("KZfunc_isoctm_get_data"), -1;
    const int64_t n = b.count();
    if (n < 1) return 1;
    // The count includes the border: a cube of 142 voxels a side has 144^3 = 2,985,984 and runs at
    // once, while one of 143 has 145^3 = 3,048,625 and asks.
    if (n > kAskAbove && !ERRsync_yesno_dialog(1, "VOXARA", question)) return 1;
    const KisoctmVolume& v = b;
    // The pass gets a factory, not one plane source: each call makes a source with its own two
    // buffers over the same volume, which lives until this function returns.
    if (KZtetra_isosurface_planes(b.dims[0], b.dims[1], b.dims[2], b.axis[0].get(), b.axis[1].get(), b.axis[2].get(),
                                  [&v] { return std::make_unique<BorderedPlanes>(v); }, lv, out, npoints,
                                  ntris) != 1) {
        // Clears whatever the failed pass may have written.
        KZgeom_init_output(out);
        return report("memory allocation failure!"), -1;
    }
    return 1;
}

int KZisoctm_update(OMobj_id obj, unsigned, int seq) {
    auto find = [obj](const char* name, int mode) { return OMfind_subobj(obj, OMstr_to_name(name), mode); };
    const OMobj_id ctm = find("ctm_in", OM_OBJ_RD), form = find("ctmform_in", OM_OBJ_RD), out = find("out", OM_OBJ_RW),
                   info = find("info", OM_OBJ_RW);
    const KZmodule_params par(obj, kModule);
    int go_calc = 0, go_clear = 0;
    double level = 0;
    if (!par.get("go_calc", go_calc) || !par.get("go_clear", go_clear) || !par.get("level", level)) return 0;
    int npoints = 0, ntris = 0;
    // A changed CT field comes first: it only discards the old surface, even if go_calc changed in
    // the same update.
    if (OMchanged(ctm, seq)) {
        KZgeom_init_output(out);
    } else if (go_calc && par.changed("go_calc", seq)) {
        if (KZfunc_isoctm_main(ctm, form, &level, out, &npoints, &ntris) != 1) return par.fail("KZfunc_isoctm_main");
    } else if (go_clear && par.changed("go_clear", seq)) {
        KZgeom_init_output(out);
    } else {
        // Nothing relevant changed, so the output and the counts in info are left alone.
        return 1;
    }
    // Reached after a calculation and after a clear; the latter writes the initial zeros.
    const KZmodule_params inf = par.at(info);
    return inf.set("nnodes", npoints) && inf.set("ntri", ntris) ? 1 : 0;
}
