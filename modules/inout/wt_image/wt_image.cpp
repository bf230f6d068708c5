// Module write_image: a 2D byte field (grey, or ARGB with the colour image identifier) written as an image file
// through the kit's image-format libraries. A new "filename" writes one file; a new "filename_tic" writes the
// next file of a numbered series "<name>_NNN" and advances "count" (999 wraps to 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "arr.h"
#include "err.h"
#include "fld.h"
#include "inout/common/inout_text.h"
#include "inout/common/image_lib.h"
#include "kitimg.h"

namespace {

constexpr int kRgbId = 669;

// One writable format: its code (as image reading numbers them), name, extension, library and function prefix.
struct KimageWriteLib {
    int code;
    const char* name;
    const char* ext;
    const char* lib;     // null: not writable
    const char* prefix;
};

const KimageWriteLib kWriteLibs[] = {
    {1, "AVSX", ".x", "avsx", "avs"},          {2, "BMP", ".bmp", "xpbmp", "bmp"},
    {3, "GIF", ".gif", "xpgif", "GIF"},        {4, "JPEG", ".jpg", "xpjpeg", "jpeg"},
    {5, "PBM", ".pxm", "pbm", "pbm"},          {6, "SGI Image", ".rgb", "sgiim", "sgiRGB"},
    {7, "Sun Raster", "", nullptr, nullptr},   {8, "TIFF", ".tif", "xptiff", "TIFF"},
    {9, "PNG", ".png", "xppng", "PNG"},
};
constexpr int kFormats = 9;
constexpr int kSunRaster = 7;

// The settings handed to the library.
struct WriteSettings {
    int flip = 1, filetype = 0, depth = 0, colortype = 0, compresstype = 0, compressqual = 0, reducetype = 0;
    bool operator==(const WriteSettings&) const = default;
};

// The last write, kept through "local_ptr".
struct KimageLastWrite {
    char* path = nullptr;
    int in_seq = 0;
    int code = 0;
    WriteSettings settings;
};

void report(const char* text) { ERRverror("write_image", 96, " %s : Error!! %s", "write_image", text); }

std::string function_name(const KimageWriteLib& w, const char* suffix) {
    const bool tiff = std::strcmp(w.prefix, "TIFF") == 0;
    if (tiff && std::strcmp(suffix, "Open") == 0) return "TIFFBegin";
    if (tiff && std::strcmp(suffix, "Close") == 0) return "TIFFEnd";
    return std::string(w.prefix) + suffix;
}

int get_int(OMobj_id obj, const char* name, int fallback) {
    int v = 0;
    return OMget_name_int_val(obj, OMstr_to_name(name), &v) == OM_STAT_SUCCESS ? v : fallback;
}

}  // namespace

int KZfunc_write_image_getfield(OMobj_id in, int* width, int* height, unsigned char** data) {
    *data = nullptr;
    xp_long nnodes = 0;
    int ndim = 0, nspace = 0, ncomp = 0, type = 0, veclen = 0, id = 0;
    if (FLDget_nnodes_n(in, &nnodes) != 1) return report("Can't get nnodes"), -1;
    if (FLDget_ndim(in, &ndim) != 1) return report("Can't get ndim"), -1;
    if (ndim != 2) return report("ndim must equal 2"), -1;
    int* dims = nullptr;
    int nd = 0;
    if (FLDget_dims(in, &dims, &nd) != 1 || !dims) return report("Can't get dims"), -1;
    const int w = nd >= 2 ? dims[0] : 0, h = nd >= 2 ? dims[1] : 0;
    ARRfree_f(dims, __FILE__, __LINE__);
    if (FLDget_nspace(in, &nspace) != 1) return report("Can't get nspace"), -1;
    if (nspace != 2) return report("nspace must equal 2"), -1;
    float* points = nullptr;
    int psize = 0;
    if (FLDget_points(in, &points, &psize, OM_GET_ARRAY_RD) != 1) return report("Can't get points"), -1;
    if (points) ARRfree_f(points, __FILE__, __LINE__);
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return report("Can't get ncomp in node data"), -1;
    if (ncomp != 1) return report("ncomp of node data must be 1"), -1;
    if (FLDget_node_data_type(in, 0, &type) != 1) return report("Can't get type in node data"), -1;
    if (type != DTYPE_BYTE) return report("Sorry, can only write BYTE data currently"), -1;
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return report("Can't get veclen of node data"), -1;
    if (FLDget_node_data_id(in, 0, &id) != 1) id = 0;
    if (id == 0 && veclen != 1) return report("veclen of scalar data must be 1"), -1;
    if (id != 0 && id != kRgbId) return report("id must be RGB when data has an id"), -1;
    if (id != 0 && veclen != 4) return report("veclen of RGB data must be 4"), -1;
    char* p = nullptr;
    xp_long size = 0;
    type = DTYPE_BYTE;
    if (FLDget_node_data_n(in, 0, &type, &p, &size, OM_GET_ARRAY_RD) != 1 || !p)
        return report("Can't get node data array"), -1;
    // the pixels must cover the grid
    if (w < 1 || h < 1 || size < static_cast<xp_long>(w) * h * veclen) {
        ARRfree_f(p, __FILE__, __LINE__);
        return report("Can't get node data array"), -1;
    }
    *width = w;
    *height = h;
    *data = reinterpret_cast<unsigned char*>(p);
    return veclen;
}

int KZfunc_write_image_to_argb(int width, int height, const unsigned char* grey, std::vector<unsigned char>* argb) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    argb->assign(n > 0 ? n * 4 : 4, 0);
    for (size_t i = 0; i < n; ++i) {
        (*argb)[4 * i + 1] = (*argb)[4 * i + 2] = (*argb)[4 * i + 3] = grey[i];
    }
    return 1;
}

int KZfunc_write_image_release(const char* message, unsigned char* data, void (*close)(void*), void* handle,
                               void* library) {
    if (close && handle) close(handle);
    if (data) ARRfree_f(data, __FILE__, __LINE__);
    if (library) KITimglib_unload(library);
    if (!message) return 1;
    report(message);
    return -1;
}

int KZfunc_write_image_save(const KimageWriteLib* w, OMobj_id in, const char* path, const WriteSettings& s) {
    if (!path || !*path) return 0;
    if (!w->lib || !*w->lib) return KZfunc_write_image_release("No library name", nullptr, nullptr, nullptr, nullptr);
    // the field is checked before anything is opened, so a refused field leaves an existing file alone
    int width = 0, height = 0;
    unsigned char* data = nullptr;
    const int veclen = KZfunc_write_image_getfield(in, &width, &height, &data);
    if (veclen < 0) return KZfunc_write_image_release("Invalid field data", nullptr, nullptr, nullptr, nullptr);
    std::vector<unsigned char> argb;
    if (veclen == 1) KZfunc_write_image_to_argb(width, height, data, &argb);

    // the library comes from the kit's own table of image-format libraries, never from the library search path
    std::string why;
    void* library = kz::inout::load_image_library(w->lib, &why);
    if (!library) return KZfunc_write_image_release(why.c_str(), data, nullptr, nullptr, nullptr);
    auto sym = [&](const char* suffix) { return KITimglib_symbol(library, function_name(*w, suffix).c_str()); };
    auto open = reinterpret_cast<KITimg_open_fn>(sym("Open"));
    if (!open) return KZfunc_write_image_release("Cannot find Open function in library", data, nullptr, nullptr, library);
    void* handle = open(path, 2);
    if (!handle) return KZfunc_write_image_release("File open failed", data, nullptr, nullptr, library);
    auto close = reinterpret_cast<KITimg_close_fn>(sym("Close"));
    if (!close) return KZfunc_write_image_release("Cannot find Close function in library", data, nullptr, handle, library);

    struct IntSetting {
        const char* suffix;
        int value;
    };
    const IntSetting ints[] = {{"SetWidth", width},         {"SetHeight", height},     {"SetFileType", s.filetype},
                               {"SetDepth", s.depth},       {"SetColorType", s.colortype}};
    for (const IntSetting& i : ints) {
        auto f = reinterpret_cast<KITimg_set_int_fn>(sym(i.suffix));
        if (!f) {
            const std::string msg = std::string("Cannot find ") + i.suffix + " function in library";
            return KZfunc_write_image_release(msg.c_str(), data, close, handle, library);
        }
        f(handle, i.value);
    }
    auto compression = reinterpret_cast<KITimg_set_compression_fn>(sym("SetCompressionType"));
    if (!compression)
        return KZfunc_write_image_release("Cannot find SetCompressionType function in library", data, close, handle,
                                          library);
    compression(handle, s.compresstype, s.compressqual);
    auto reduction = reinterpret_cast<KITimg_set_int_fn>(sym("SetReductionType"));
    if (!reduction)
        return KZfunc_write_image_release("Cannot find SetReductionType function in library", data, close, handle,
                                          library);
    reduction(handle, s.reducetype);
    auto set_argb = reinterpret_cast<KITimg_set_argb_fn>(sym("SetARGBImage"));
    if (!set_argb)
        return KZfunc_write_image_release("Cannot find SetARGBImage function in library", data, close, handle, library);
    if (!set_argb(handle, veclen == 1 ? argb.data() : data, s.flip))
        return KZfunc_write_image_release("Failure setting ARGB data", data, close, handle, library);
    return KZfunc_write_image_release(nullptr, data, close, handle, library);
}

int KZfunc_write_image_remember(OMobj_id obj, const char* path, int in_seq, int code, const WriteSettings& s) {
    OMobj_id local = OMfind_subobj(obj, OMstr_to_name("local_ptr"), OM_OBJ_RW);
    void* p = nullptr;
    if (OMis_null_obj(local) || OMget_ptr_val(local, &p) != OM_STAT_SUCCESS) return 1;
    auto* rec = static_cast<KimageLastWrite*>(p);
    const bool had = rec != nullptr;
    if (!rec) {
        rec = new KimageLastWrite;
        OMset_ptr_val(local, rec);
    }
    const bool same = had && rec->path && std::strcmp(rec->path, path) == 0 && rec->in_seq == in_seq &&
                      rec->code == code && rec->settings == s && KZfutil_exist_file(path) == 1;
    if (!same) {
        std::free(rec->path);
        rec->path = strdup(path);
        rec->in_seq = in_seq;
        rec->code = code;
        rec->settings = s;
    }
    return 1;
}

int KZwrite_image_delete(OMobj_id obj, unsigned, int) {
    OMobj_id local = OMfind_subobj(obj, OMstr_to_name("local_ptr"), OM_OBJ_RW);
    void* p = nullptr;
    if (OMis_null_obj(local) || OMget_ptr_val(local, &p) != OM_STAT_SUCCESS || !p) return 1;
    auto* rec = static_cast<KimageLastWrite*>(p);
    std::free(rec->path);
    delete rec;
    OMset_ptr_val(local, nullptr);
    return 1;
}

int KZwrite_image_update(OMobj_id obj, unsigned, int seq_num) {
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    const int in_seq = OMget_obj_seq(in, 3);
    OMobj_id fname = OMfind_subobj(obj, OMstr_to_name("filename"), OM_OBJ_RD);
    OMobj_id ftic = OMfind_subobj(obj, OMstr_to_name("filename_tic"), OM_OBJ_RD);

    std::string name;
    bool series = false;
    int count = 0;
    if (OMchanged(fname, seq_num)) {
        if (!kz::inout::get_str(fname, name, 1024)) return 0;
    } else if (OMchanged(ftic, seq_num)) {
        std::string tic;
        if (OMget_name_int_val(obj, OMstr_to_name("count"), &count) != OM_STAT_SUCCESS) return 0;
        if (!kz::inout::get_str(ftic, tic, 1024)) return 0;
        char base[KZ_PATH_LEN], dir[KZ_PATH_LEN];
        if (KZfutil_get_name_proj(tic.c_str(), base) != 1 || KZfutil_get_dirname(tic.c_str(), dir) != 1) return 0;
        char numbered[KZ_PATH_LEN + 16];
        std::snprintf(numbered, sizeof numbered, "%s_%03d", base, count);
        // a name without a folder part stays without one
        const bool has_folder = tic.find_first_of("/\\") != std::string::npos;
        name = has_folder ? std::string(dir) + "/" + numbered : std::string(numbered);
        series = true;
    } else {
        return 1;  // a new field or setting alone writes nothing
    }
    const int format = get_int(obj, "format", 0);
    if (format < 0 || format >= kFormats) {
        report("file format is not supported.");
        return 0;
    }
    const KimageWriteLib& w = kWriteLibs[format];
    WriteSettings s;
    s.flip = get_int(obj, "flip", 1);
    s.filetype = get_int(obj, "filetype", 0);
    s.depth = get_int(obj, "depth", 0);
    s.colortype = get_int(obj, "colortype", 0);
    s.compresstype = get_int(obj, "compresstype", 0);
    double qual = 0;
    if (OMget_name_real_val(obj, OMstr_to_name("compressqual"), &qual) == OM_STAT_SUCCESS && qual > -2e9 && qual < 2e9)
        s.compressqual = static_cast<int>(qual);
    s.reducetype = get_int(obj, "reducetype", 0);

    char path[KZ_PATH_LEN];
    if (name.empty() || KZfutil_get_filname(name.c_str(), w.ext, path) != 1) return 1;  // nothing to write
    KZfunc_write_image_remember(obj, path, in_seq, w.code, s);
    if (w.code == kSunRaster) {
        report("file format is not supported.");
        return 0;
    }
    const int rc = KZfunc_write_image_save(&w, in, path, s);
    if (rc != 1) return rc == 0 ? 1 : 0;
    if (series) {
        const int next = count + 1 >= 1000 ? 0 : count + 1;
        OMpush_ctx(obj, 0, 0, 0);
        const int ok = OMset_name_int_val(obj, OMstr_to_name("count"), next);
        OMpop_ctx(obj);
        if (ok != OM_STAT_SUCCESS) return 0;
    }
    return 1;
}
