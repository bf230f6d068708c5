// A z slice of the project's CT volume file within its crop box as a grey image, whole or masked by the project's
// ROI file (only the voxels of a ROI group keep their value).
#include <string>

#include "arr.h"
#include "fld.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "futil/KZfutil.h"
#include "mapper/common/slicer.h"
#include "misc/KZmodule.h"

using namespace kz::slicer;

namespace {

constexpr const char* kModule = "slicer_prop";
void report(const char* text) { KZmodule_error(kModule, text); }

// The crop-box slice of a CT file as bytes, with the box's size, corners and signedness. false: nothing read.
struct CtSlice {
    // Stays null until read succeeds. The image comes from the reader as a plain pointer that is
    // released with std::free, so the deleter has to be std::free too.
    Buffer<unsigned char> bytes{nullptr, &std::free};
    int32_t size[2] = {0, 0};
    int32_t depth = 0;
    float extent[4] = {0, 0, 0, 0};
    int signed_ = 0;
    // Copies what it needs out of the file header before KZforms_free_ctm releases it. After false
    // the struct still holds its zero defaults and a null buffer, so callers must stop there.
    bool read(const char* path, int plane) {
        PRJform_ctm c{};
        unsigned char* img = nullptr;
        if (KZforms_read_ctm_zslicechar(path, 0, plane, &c, &img) != 1 || !img) {
            std::free(img);
            return false;
        }
        bytes = Buffer<unsigned char>(img, &std::free);
        // The crop limits are inclusive, hence the + 1: iminmax of 10 and 19 gives a width of 10.
        size[0] = c.iminmax[1] - c.iminmax[0] + 1;
        size[1] = c.jminmax[1] - c.jminmax[0] + 1;
        depth = c.kminmax[1] - c.kminmax[0] + 1;
        // The corners are the first and last voxel indices times the spacing. Limits 10 and 19
        // with a spacing of 0.5 give 5.0 to 9.5, which is nine steps for ten pixels.
        extent[0] = static_cast<float>(c.iminmax[0] * c.dij[0]);
        extent[1] = static_cast<float>(c.jminmax[0] * c.dij[1]);
        extent[2] = static_cast<float>(c.iminmax[1] * c.dij[0]);
        extent[3] = static_cast<float>(c.jminmax[1] * c.dij[1]);
        signed_ = c.signed_;
        KZforms_free_ctm(&c);
        return true;
    }
};

// The grey image of a slice: the shape, one byte component with empty label, "signed"/"unsigned" units, 0..255.
int put_slice(OMobj_id out, const CtSlice& s, const unsigned char* pixels, bool vectors) {
    if (FLDset_nspace(out, 2) != 1) return report("FLDset_nspace"), -1;
    if (FLDset_ndim(out, 2) != 1) return report("FLDset_ndim"), -1;
    const int d[2] = {s.size[0], s.size[1]};
    if (FLDset_dims(out, d) != 1) return report("FLDset_dims"), -1;
    // Two points of two coordinates describe the whole grid: the low corner, then the high corner,
    // which is why four floats are passed below.
    if (FLDset_npoints(out, 2) != 1) return report("FLDset_npoints"), -1;
    float corners[4] = {s.extent[0], s.extent[1], s.extent[2], s.extent[3]};
    // corners is a local array, so the field has to take a copy of it.
    if (FLDset_points(out, corners, 4, OM_SET_ARRAY_COPY) != 1) return report("FLDget_points"), -1;
    if (FLDset_node_data_ncomp(out, 1) != 1) return report("FLDset_node_data_ncomp"), -1;
    if (FLDset_node_data_comp(out, 0, 1, "", s.signed_ ? "signed" : "unsigned") != 1)
        return report("FLDset_node_data_comp"), -1;
    // Widening the first factor makes the pixel count a 64-bit product.
    return put_byte_values(kModule, out, pixels, int64_t{s.size[0]} * s.size[1], vectors) ? 1 : -1;
}

// Tests the name for null and empty before using it. On false, out must not be read, since it may
// never have been written.
bool path_of(const char* filename, const char* ext, char* out) {
    return filename && *filename && KZfutil_get_filname(filename, ext, out) == 1;
}

}  // namespace

int KZfunc_slicer_prop_initialize(OMobj_id img_out) { return clear_image(kModule, img_out) ? 1 : -1; }

// A name that gives no path or a file that cannot be read counts as nothing to show and returns 1,
// without a report from here. Only a failure while filling the output field returns -1.
int KZfunc_slicer_prop_org(const char* filename, int plane, OMobj_id img_out) {
    char ctm[KZ_PATH_LEN];
    if (!path_of(filename, ".ctm", ctm)) return 1;
    CtSlice s;
    if (!s.read(ctm, plane)) return 1;
    return put_slice(img_out, s, s.bytes.get(), true);
}

int KZfunc_slicer_prop_orgroi(const char* filename, int plane, OMobj_id img_out) {
    char ctm[KZ_PATH_LEN], roi_path[KZ_PATH_LEN];
    if (!path_of(filename, ".ctm", ctm) || !path_of(filename, ".roi", roi_path)) return 1;
    CtSlice s;
    if (!s.read(ctm, plane)) return 1;
    PRJform_roi r{};
    unsigned char* mask = nullptr;
    if (KZforms_read_roi_zslice(roi_path, 1, plane, &r, &mask) != 1 || !mask) {
        std::free(mask);
        return 1;
    }
    Buffer<unsigned char> roi(mask, &std::free);
    // The ROI must match the crop box of the CT, not just in the slice but in depth as well. The
    // masking loop uses one index for both images, so a different width would pair the wrong
    // pixels.
    const bool same = r.dims[0] == s.size[0] && r.dims[1] == s.size[1] && r.dims[2] == s.depth;
    // The header is released on both outcomes, which is why the comparison is stored first.
    KZforms_free_roi(&r);
    if (!same) return report("Un'match org-dims and roi-dims"), -1;
    const int64_t n = int64_t{s.size[0]} * s.size[1];
    // The low seven bits decide: a byte of 0x01 or 0x81 keeps the CT value, while 0x00 and 0x80
    // set it to 0. The CT bytes are changed in place.
    for (int64_t i = 0; i < n; ++i)
        if (!(roi[i] & 0x7F)) s.bytes[i] = 0;
    return put_slice(img_out, s, s.bytes.get(), false);
}

int KZslicer_prop_update(OMobj_id obj, unsigned, int) {
    const KZmodule_params par(obj, kModule);
    std::string filename;
    {
        char* s = nullptr;
        // If the string cannot be read, filename stays empty, path_of refuses it and the update
        // ends with 1 and no new image.
        if (OMget_name_str_val(obj, OMstr_to_name("filename"), &s, 512) == 1 && s) filename = s;
        std::free(s);
    }
    int mode = 0, plane = 0;
    if (!par.get("mode", mode) || !par.get("plane", plane)) return 0;
    const OMobj_id img_out = OMfind_subobj(obj, OMstr_to_name("img_out"), OM_OBJ_RW);
    // Runs before the modes, because they return 1 without touching the output when there is
    // nothing to show. A mode other than 0 or 1 also ends with just this step done.
    if (KZfunc_slicer_prop_initialize(img_out) != 1) return par.fail("KZfunc_slicer_prop_initialize");
    if (mode == 0 && KZfunc_slicer_prop_orgroi(filename.c_str(), plane, img_out) != 1)
        return par.fail("KZfunc_slicer_prop_orgroi");
    if (mode == 1 && KZfunc_slicer_prop_org(filename.c_str(), plane, img_out) != 1)
        return par.fail("KZfunc_slicer_prop_org");
    return 1;
}
