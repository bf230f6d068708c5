// A whole z slice of the project's CT volume file with the outlines of the calibration phantom's rods that the
// phantom group places on that slice, each rod in its own colour.
#include <algorithm>
#include <memory>
#include <string>

#include "arr.h"
#include "fld.h"
#include "forms/KZforms_ctm.h"
#include "futil/KZfutil.h"
#include "geom/KZgeom.h"
#include "mapper/common/slicer.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

using namespace kz::slicer;

namespace {

// Shows one CT slice as a 2D image and outlines the phantom rods on it as coloured line segments.
// The update initialises both outputs, then the phantom function reads the slice, whose pixel size
// and extent the outline step needs. That step paints each rod as a disc into a label image and
// draws a line wherever a labelled pixel meets an unlabelled one. A slice that cannot be read is
// not an error: the run succeeds with no outline and position 0.
constexpr const char* kModule = "slicer_phan";
void report(const char* text) { KZmodule_error(kModule, text); }

// Rod k (from 1) takes colour ((k - 1) mod 6) + 1: red, green, blue, yellow, magenta, cyan.
const float kRodPalette[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
// rod must be at least 1, since 0 would index before the table. Rod 7 takes the first colour
// again.
const float* rod_colour(int rod) { return kRodPalette[(rod - 1) % 6]; }

}  // namespace

int KZfunc_slicer_phan_initialize(OMobj_id img_out, OMobj_id geo_out) {
    if (!clear_image(kModule, img_out)) return -1;
    KZgeom_init_output(geo_out);
    return 1;
}

// Reads slice `plane` of the CT file into the image output. *read tells whether a slice was read.
int KZfunc_slicer_phan_org_slice(const char* ctm_path, int plane, OMobj_id img_out, int32_t* size, float* rect,
                                 float* position, bool* read) {
    *read = false;
    PRJform_ctm c{};
    int16_t* slice = nullptr;
    // An unreadable slice returns 1 with *read still false, so the caller can tell it from a
    // failure while writing the image.
    if (KZforms_read_ctm_zslice(ctm_path, 1, plane, &c, &slice) != 1 || !slice) {
        std::free(slice);
        return 1;
    }
    Buffer<int16_t> img(slice, &std::free);
    const int32_t nx = c.dims[0], ny = c.dims[1];
    // Keeps the index into dk within the volume. It changes only this function's copy; the caller
    // goes on with the plane it passed in.
    plane = clamp_index(plane, c.dims[2]);
    size[0] = nx;
    size[1] = ny;
    *position = c.dk ? static_cast<float>(c.dk[plane]) : 0.0f;
    const double dx = c.dij[0], dy = c.dij[1];
    const int signed_ = c.signed_;
    int16_t lo = static_cast<int16_t>(c.mmxval[0]), hi = static_cast<int16_t>(c.mmxval[1]);
    // Everything needed from the header, including the dk position, has to be copied out before
    // this call.
    KZforms_free_ctm(&c);
    rect[0] = rect[1] = 0.0f;
    // The extent runs from the first pixel centre to the last, hence nx - 1: 512 pixels at 0.5
    // give 255.5.
    rect[2] = static_cast<float>(dx * static_cast<float>(nx - 1));
    rect[3] = static_cast<float>(dy * static_cast<float>(ny - 1));
    *read = true;

    if (FLDset_nspace(img_out, 2) != 1) return report("FLDset_nspace"), -1;
    if (FLDset_ndim(img_out, 2) != 1) return report("FLDset_ndim"), -1;
    const int d[2] = {nx, ny};
    if (FLDset_dims(img_out, d) != 1) return report("FLDset_dims"), -1;
    if (FLDset_npoints(img_out, 2) != 1) return report("FLDset_npoints"), -1;
    if (FLDset_points(img_out, rect, 4, OM_SET_ARRAY_COPY) != 1) return report("FLDget_points"), -1;
    if (FLDset_node_data_ncomp(img_out, 1) != 1) return report("FLDset_node_data_ncomp"), -1;
    if (FLDset_node_data_comp(img_out, 0, 1, "", signed_ ? "signed" : "unsigned") != 1)
        return report("FLDset_node_data_comp"), -1;
    if (FLDset_node_data_type(img_out, 0, DTYPE_SHORT) != 1) return report("FLDset_node_data_type"), -1;
    if (FLDset_node_data_minmax(img_out, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_SHORT) != 1)
        return report("FLDset_node_data_minmax"), -1;
    // The field gets its own copy, because img frees the slice when the function returns.
    if (FLDset_node_data(img_out, 0, reinterpret_cast<char*>(img.get()), DTYPE_SHORT, xp_long{nx} * ny,
                         OM_SET_ARRAY_COPY) != 1)
        return report("FLDget_node_data"), -1;
    return 1;
}

int KZfunc_slicer_phan_phanline(const int32_t* size, const float* rect, int plane, OMobj_id phan, OMobj_id geo_out) {
    int nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_nslice(phan, &nslice) != 1) return report("KZvacs_get_phaninf_nslice"), -1;
    if (KZvacs_get_phaninf_nrod(phan, &nrod) != 1) return report("KZvacs_get_phaninf_nrod"), -1;
    if (nslice < 1 || nrod < 1) return 1;
    int* list = nullptr;
    if (KZvacs_getp_phaninf_slicearr(phan, &list) != 1 || !list) {
        KZvacs_free_array(list);
        return report("KZvacs_getp_phaninf_slicearr"), -1;
    }
    std::unique_ptr<int, decltype(&KZvacs_free_array)> slices(list, &KZvacs_free_array);
    // never past the list the group holds
    nslice = static_cast<int>(std::min<int64_t>(nslice, kz::vacs::item_size(phan, "slicearr")));
    const int32_t nx = size[0], ny = size[1];
    std::unique_ptr<KgeomBuilder, decltype(&KZgeom_free)> b(KZgeom_create(3), &KZgeom_free);
    // One label per pixel: 0 for background, otherwise the rod number from 1.
    Buffer<int> labels = buffer<int>(int64_t{nx} * ny);
    if (!b || !labels) return report("memory allocation failure."), -1;
    std::fill_n(labels.get(), int64_t{nx} * ny, 0);
    for (int e = 0; e < nslice; ++e) {
        // More than one entry may name this plane; where discs overlap, the rod painted last keeps
        // the pixel.
        if (slices.get()[e] != plane) continue;
        for (int r = 0; r < nrod; ++r) {
            int setrod = 0, coord[2] = {0, 0}, a = 0, gused = 0;
            double average = 0;
            // Cases are stored slice by slice: with 8 rods, entry 2 and rod 3 (both from 0) are
            // case 19.
            if (KZvacs_get_phaninf_case(phan, e * nrod + r, &setrod, coord, &a, &average, &gused) != 1)
                return report("KZvacs_get_phaninf_case"), -1;
            if (!setrod) continue;
            const int64_t cx = coord[0], cy = coord[1];
            // Marks the centre by itself, so it is labelled even if a is negative and the loops
            // below do not run.
            if (cx >= 0 && cx < nx && cy >= 0 && cy < ny) labels[cx + nx * cy] = r + 1;
            // The loop limits clip the disc at the image border. A radius of 1 labels five pixels:
            // the centre and its four direct neighbours.
            for (int64_t j = std::max<int64_t>(cy - a, 0); j <= std::min<int64_t>(cy + a, ny - 1); ++j)
                for (int64_t i = std::max<int64_t>(cx - a, 0); i <= std::min<int64_t>(cx + a, nx - 1); ++i)
                    if ((i - cx) * (i - cx) + (j - cy) * (j - cy) <= int64_t{a} * a) labels[i + nx * j] = r + 1;
        }
    }
    // Recovers the pixel spacing from the extent, 255.5 / 511 = 0.5; a single column or row would
    // divide by zero and gets 0.
    const float dx = nx > 1 ? (rect[2] - rect[0]) / static_cast<float>(nx - 1) : 0.0f;
    const float dy = ny > 1 ? (rect[3] - rect[1]) / static_cast<float>(ny - 1) : 0.0f;
    float seg[6] = {0, 0, 0, 0, 0, 0};
    // The z entries of seg are never set here, so all lines lie at z = 0.
    auto add = [&](double x0, double y0, double x1, double y1, int rod) {
        seg[0] = static_cast<float>(x0), seg[1] = static_cast<float>(y0);
        seg[3] = static_cast<float>(x1), seg[4] = static_cast<float>(y1);
        return KZgeom_add_cell_uniform(b.get(), seg, rod_colour(rod), 2, 1) == 1;
    };
    // Each pixel is compared with its right and lower neighbours only, so no edge is drawn twice.
    // Stopping one short keeps i + 1 and j + 1 inside the image.
    for (int32_t j = 0; j + 1 < ny; ++j)
        for (int32_t i = 0; i + 1 < nx; ++i) {
            const int p = labels[i + int64_t{nx} * j];
            const double fi = static_cast<float>(i), fj = static_cast<float>(j);
            int q = labels[i + 1 + int64_t{nx} * j];
            if (p != q) {
                if (p && q) continue;  // between two rods: no line, and the lower edge is not looked at
                // Exactly one of p and q is 0 here, so their sum is the rod number. The line runs
                // along the pixel border: for i = 10 and a spacing of 0.5, x is 5.25.
                if (!add(rect[0] + (fi + 0.5) * dx, rect[1] + (fj - 0.5) * dy, rect[0] + (fi + 0.5) * dx,
                         rect[1] + (fj + 0.5) * dy, p + q))
                    return report("memory allocation failure."), -1;
            }
            q = labels[i + int64_t{nx} * (j + 1)];
            if (p != q && !(p && q) &&
                !add(rect[0] + (fi - 0.5) * dx, rect[1] + (fj + 0.5) * dy, rect[0] + (fi + 0.5) * dx,
                     rect[1] + (fj + 0.5) * dy, p + q))
                return report("memory allocation failure."), -1;
        }
    // Reached only when every segment was added; an earlier failure leaves geo_out as it was
    // initialised.
    KZgeom_set_output(geo_out, b.get());
    return 1;
}

int KZfunc_slicer_phan_phantom(const char* filename, OMobj_id phan, int plane, OMobj_id img_out, OMobj_id geo_out,
                               float* position) {
    *position = 0.0f;
    char ctm[KZ_PATH_LEN];
    // With no file name, or no .ctm path derived from it, the function succeeds with position 0
    // and no image.
    if (!filename || !*filename || KZfutil_get_filname(filename, ".ctm", ctm) != 1) return 1;
    int32_t size[2] = {0, 0};
    float rect[4] = {0, 0, 0, 0};
    bool read = false;
    if (KZfunc_slicer_phan_org_slice(ctm, plane, img_out, size, rect, position, &read) != 1)
        return report("KZfunc_slicer_phan_org_slice"), -1;
    if (!read) return 1;  // no slice: nothing to outline
    if (KZfunc_slicer_phan_phanline(size, rect, plane, phan, geo_out) != 1)
        return report("KZfunc_slicer_phan_phanline"), -1;
    return 1;
}

int KZslicer_phan_update(OMobj_id obj, unsigned, int) {
    const KZmodule_params par(obj, kModule);
    std::string filename;
    {
        char* s = nullptr;
        if (OMget_name_str_val(obj, OMstr_to_name("filename"), &s, 512) == 1 && s) filename = s;
        std::free(s);
    }
    int plane = 0;
    if (!par.get("plane", plane)) return 0;
    const OMobj_id phan = OMfind_subobj(obj, OMstr_to_name("phan_in"), OM_OBJ_RD);
    const OMobj_id img_out = OMfind_subobj(obj, OMstr_to_name("img_out"), OM_OBJ_RW);
    const OMobj_id geo_out = OMfind_subobj(obj, OMstr_to_name("geo_out"), OM_OBJ_RW);
    if (KZfunc_slicer_phan_initialize(img_out, geo_out) != 1) return par.fail("KZfunc_slicer_phan_initialize");
    // A name this short counts as no file: the outputs stay initialised and the position parameter
    // is not written.
    if (filename.size() < 3) return 1;
    float position = 0.0f;
    if (KZfunc_slicer_phan_phantom(filename.c_str(), phan, plane, img_out, geo_out, &position) != 1)
        return par.fail("KZfunc_slicer_phan_phantom");
    return par.set("position", double{position}) ? 1 : 0;
}
