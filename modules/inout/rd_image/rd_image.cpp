// Module read_image: a 2D image file read into a field of ARGB bytes. The format is recognised from the file's
// first eight bytes; the kit's image-format library of that format is asked for by name (from the kit's own
// table, never from the library search path), decodes the file, and its pixels are copied into "out".
#include "rd_image.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "futil/KZfutil.h"
#include "arr.h"
#include "err.h"
#include "fld.h"
#include "inout/common/inout_text.h"
#include "inout/common/image_lib.h"
#include "kitimg.h"

namespace {

constexpr int kRgbId = 669;  // the kit's identifier of colour image data

// The readable formats, in code order (code 1 .. 9); the "format" input indexes it.
const KimageReadLib kReadLibs[] = {
    {"avsx", "avsOpen", "avsClose", "avsGetWidth", "avsGetHeight", "avsGetARGBImage"},
    {"xpbmp", "bmpOpen", "bmpClose", "bmpGetWidth", "bmpGetHeight", "bmpGetARGBImage"},
    {"xpgif", "GIFOpen", "GIFClose", "GIFGetWidth", "GIFGetHeight", "GIFGetARGBImage"},
    {"xpjpeg", "jpegOpen", "jpegClose", "jpegGetWidth", "jpegGetHeight", "jpegGetARGBImage"},
    {"pbm", "pbmOpen", "pbmClose", "pbmGetWidth", "pbmGetHeight", "pbmGetARGBImage"},
    {"sgiim", "sgiRGBOpen", "sgiRGBClose", "sgiRGBGetWidth", "sgiRGBGetHeight", "sgiRGBGetARGBImage"},
    {"sunrs", "SunRasOpen", "SunRasClose", "SunRasGetWidth", "SunRasGetHeight", "SunRasGetARGBImage"},
    {"xptif", "TIFFBegin", "TIFFEnd", "TIFFGetWidth", "TIFFGetHeight", "TIFFGetARGBImage"},
    {"xppng", "PNGOpen", "PNGClose", "PNGGetWidth", "PNGGetHeight", "PNGGetARGBImage"},
};
constexpr int kReadable = 9;

const char* const kTypeNames[] = {"AVSX", "BMP",  "GIF",        "JPEG",     "PBM",        "SGI Image",      "Sun Raster",
                                  "TIFF", "PNG", "PostScript", "Utah RLE", "compressed", "gzip compressed"};

void report(const char* text) { ERRverror("read_image", 96, " %s : Error!! %s", "read_image", text); }

// Corner points of the grid: (x0, y0) and (x1, y1).
bool set_points(OMobj_id out, float x0, float y0, float x1, float y1) {
    float* pts = nullptr;
    int size = 0;
    if (FLDset_npoints(out, 2) != 1 || FLDget_points(out, &pts, &size, OM_GET_ARRAY_WR) != 1 || !pts) return false;
    const bool ok = size >= 4;
    if (ok) {
        pts[0] = x0;
        pts[1] = y0;
        pts[2] = x1;
        pts[3] = y1;
    }
    ARRfree_f(pts, __FILE__, __LINE__);
    return ok;
}

// The reason the last load gave for failing (empty after a success), for the "info" group.
std::string g_load_reason;

// A read that failed: "info" says why in "mess" (what the kit's error channel was told) and that nothing was read.
void set_failure(OMobj_id obj, const std::string& why) {
    OMobj_id info = OMfind_subobj(obj, OMstr_to_name("info"), OM_OBJ_RW);
    OMset_name_int_val(info, OMstr_to_name("readed"), 0);
    OMset_name_str_val(info, OMstr_to_name("mess"), why.c_str());
}

template <class F>
F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(KITimglib_symbol(library, name));
}

}  // namespace

int KZfunc_read_image_typename(int code, char* buf) {
    if (code >= 1 && code <= 13) {
        std::strcpy(buf, kTypeNames[code - 1]);
        return 1;
    }
    std::strcpy(buf, "<unknown>");
    return 0;
}

int KZfunc_read_image_type(const char* path) {
    std::FILE* fp = path ? FILEfopen(path, "rb") : nullptr;
    if (!fp) return -1;
    unsigned char b[8];
    const size_t n = std::fread(b, 1, sizeof b, fp);
    std::fclose(fp);
    if (n < sizeof b) return -2;
    if (b[0] == 0x42 && b[1] == 0x4D) return 2;
    if (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0) return 3;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return 4;
    if (b[0] == 0x50 && b[1] >= 0x31 && b[1] <= 0x36) return 5;
    if ((b[0] == 0x01 && b[1] == 0xDA) || (b[0] == 0xDA && b[1] == 0x01)) return 6;
    if (b[0] == 0x59 && (b[1] & 0x7F) == 0x26 && b[2] == 0x6A && (b[3] & 0x7F) == 0x15) return 7;
    if ((b[0] == 0x4D && b[1] == 0x4D) || (b[0] == 0x49 && b[1] == 0x49)) return 8;
    if (b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return 9;
    if (b[0] == 0x25 && b[1] == 0x21) return 10;
    if (b[0] == 0x52 && b[1] == 0xCC) return 11;
    if (b[0] == 0x1F && b[1] == 0x9D) return 12;
    if (b[0] == 0x1F && b[1] == 0x8B) return 13;
    const char* dot = std::strrchr(path, '.');
    if (dot && (std::strcmp(dot + 1, "x") == 0 || std::strcmp(dot + 1, "X") == 0)) return 1;
    return -2;
}

int KZfunc_read_image_clear(OMobj_id out) {
    const int zero[2] = {0, 0};
    if (FLDset_nspace(out, 2) != 1) return report("Error setting rspace"), -1;
    if (FLDset_nnodes(out, 0) != 1) return report("Error setting nnodes"), -1;
    if (FLDset_dims(out, zero) != 1) return report("Error setting dims"), -1;
    if (!set_points(out, 0.0f, 0.0f, 1.0f, 1.0f)) return report("Error getting points"), -1;
    if (FLDset_node_data_ncomp(out, 0) != 1) return report("Error setting node ncomps"), -1;
    return 1;
}

int KZfunc_read_image_setfield(int width, int height, unsigned char** data, OMobj_id out) {
    *data = nullptr;
    const int dims[2] = {width, height};
    // the component is made a byte vector of 4 before the nodes are counted, so that its values are sized once, as
    // the bytes they are (sized first, they would be made floats, then four times as many, then bytes: copies of
    // the whole image each)
    if (FLDset_node_data_ncomp(out, 1) != 1) return report("Error setting node ncomps"), -1;
    if (FLDset_node_data_id(out, 0, kRgbId) != 1) return report("Error setting comp id"), -1;
    if (FLDset_node_data_veclen(out, 0, 4) != 1) return report("Error setting comp veclen"), -1;
    if (FLDset_node_data_type(out, 0, DTYPE_BYTE) != 1) return report("Error setting comp type"), -1;
    if (FLDset_nspace(out, 2) != 1) return report("Error setting rspace"), -1;
    if (FLDset_nnodes(out, static_cast<xp_long>(width) * height) != 1) return report("Error setting nnodes"), -1;
    if (FLDset_dims(out, dims) != 1) return report("Error setting dims"), -1;
    if (!set_points(out, 0.0f, 0.0f, static_cast<float>(width - 1), static_cast<float>(height - 1)))
        return report("Error getting points"), -1;
    int type = DTYPE_BYTE;
    char* p = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(out, 0, &type, &p, &size, OM_GET_ARRAY_WR) != 1 || !p) {
        return report("Error getting node data array"), -1;
    }
    if (type != DTYPE_BYTE || size < static_cast<xp_long>(width) * height * 4) {
        ARRfree_f(p, __FILE__, __LINE__);
        return report("Error getting node data array"), -1;
    }
    *data = reinterpret_cast<unsigned char*>(p);
    return 1;
}

void KZfunc_read_image_error(const char* message) { ERRerror("read image", 0, 2, "%s", message); }

int KZfunc_read_image_release(const char* message, unsigned char* data, void (*close)(void*), void* handle,
                              void* library) {
    if (close && handle) close(handle);
    if (data) ARRfree_f(data, __FILE__, __LINE__);
    if (library) KITimglib_unload(library);
    g_load_reason = message ? message : "";
    if (!message) return 1;
    KZfunc_read_image_error(message);
    return 0;
}

int KZfunc_read_image_load(const KimageReadLib* lib, const char* path, int flip, OMobj_id out, int* width,
                           int* height) {
    *width = *height = 0;
    if (!path || !*path) return 0;
    if (!lib || !lib->lib || !*lib->lib) return KZfunc_read_image_release("No library name to load?", nullptr, nullptr,
                                                                           nullptr, nullptr);
    // the library comes from the kit's own table of image-format libraries, never from the library search path
    std::string why;
    void* library = kz::inout::load_image_library(lib->lib, &why);
    if (!library) return KZfunc_read_image_release(why.c_str(), nullptr, nullptr, nullptr, nullptr);
    auto open = symbol<KITimg_open_fn>(library, lib->open);
    if (!open) return KZfunc_read_image_release("Cannot find Open function in library", nullptr, nullptr, nullptr, library);
    void* handle = open(path, 1);
    if (!handle) {
        // the library's reason where it gives one: a file that cannot be opened, is of another format, claims more
        // than an image may be or than its bytes hold, or whose data its codec cannot decode
        const std::string why = KITimglib_error();
        return KZfunc_read_image_release(why.empty() ? "Cannot open file" : why.c_str(), nullptr,
                                         nullptr, nullptr, library);
    }
    auto close = symbol<KITimg_close_fn>(library, lib->close);
    if (!close) return KZfunc_read_image_release("Cannot find Close function in library", nullptr, nullptr, handle, library);
    auto get_width = symbol<KITimg_get_int_fn>(library, lib->width);
    if (!get_width)
        return KZfunc_read_image_release("Cannot find GetWidth function in library", nullptr, close, handle, library);
    int w = 0, h = 0;
    get_width(handle, &w);
    auto get_height = symbol<KITimg_get_int_fn>(library, lib->height);
    if (!get_height)
        return KZfunc_read_image_release("Cannot find GetHeight function in library", nullptr, close, handle, library);
    get_height(handle, &h);
    auto get_argb = symbol<KITimg_get_argb_fn>(library, lib->pixels);
    if (!get_argb)
        return KZfunc_read_image_release("Cannot find GetARGBImage function in library", nullptr, close, handle,
                                         library);
    unsigned char* pixels = nullptr;
    if (!get_argb(handle, &pixels) || !pixels || w < 1 || h < 1)
        return KZfunc_read_image_release("Failure accessing ARGB data", nullptr, close, handle, library);
    unsigned char* data = nullptr;
    if (KZfunc_read_image_setfield(w, h, &data, out) != 1)
        return KZfunc_read_image_release("Failure setting field data", nullptr, close, handle, library);
    const size_t row = static_cast<size_t>(w) * 4;
    if (flip) {
        std::memcpy(data, pixels, row * static_cast<size_t>(h));
    } else {
        for (int y = 0; y < h; ++y) std::memcpy(data + row * static_cast<size_t>(h - 1 - y), pixels + row * y, row);
    }
    *width = w;
    *height = h;
    return KZfunc_read_image_release(nullptr, data, close, handle, library);
}

int KZread_image_update(OMobj_id obj, unsigned, int) {
    std::string filename;
    const bool have = kz::inout::get_name_str(obj, "filename", filename, 512) && filename.size() >= 3;
    int flip = 1, format = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("flip"), &flip) != OM_STAT_SUCCESS) flip = 1;
    if (OMget_name_int_val(obj, OMstr_to_name("format"), &format) != OM_STAT_SUCCESS) format = 0;
    OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    KZfunc_read_image_clear(out);
    if (!have) return 1;

    int code = format < 0 || format > kReadable ? -2 : format;
    const int found = KZfunc_read_image_type(filename.c_str());
    if (code == 0) {
        code = found;
    } else if (found != code) {
        char chosen[32], actual[32];
        KZfunc_read_image_typename(code, chosen);
        KZfunc_read_image_typename(found, actual);
        ERRerror("read_image", 0, 2, "Not read: format selected is '%s', but file is of format '%s'?", chosen, actual);
        set_failure(obj, std::string("Not read: format selected is '") + chosen + "', but file is of format '" + actual +
                             "'?");
        return 0;
    }
    if (code == -2) {
        ERRerror("read_image", 0, 2, "File is of unknown format: %s", filename.c_str());
        set_failure(obj, "File is of unknown format: " + filename);
        return 0;
    }
    if (code == -1) return 0;
    if (code > kReadable) {
        ERRerror("read_image", 0, 2, "File format is not supported");
        set_failure(obj, "File format is not supported");
        return 0;
    }
    int width = 0, height = 0;
    g_load_reason.clear();
    const int rc = KZfunc_read_image_load(&kReadLibs[code - 1], filename.c_str(), flip, out, &width, &height);
    if (rc != 1) {
        set_failure(obj, g_load_reason);
        return rc;
    }
    OMobj_id info = OMfind_subobj(obj, OMstr_to_name("info"), OM_OBJ_RW);
    char name[32];
    KZfunc_read_image_typename(code, name);
    const std::string mess = std::string(name) + " " + std::to_string(width) + "x" + std::to_string(height);
    OMset_name_int_val(info, OMstr_to_name("readed"), 1);
    OMset_name_str_val(info, OMstr_to_name("mess"), mess.c_str());
    OMset_name_int_val(info, OMstr_to_name("x_dim"), width);
    OMset_name_int_val(info, OMstr_to_name("y_dim"), height);
    OMset_name_int_val(info, OMstr_to_name("init_xmin"), 0);
    OMset_name_int_val(info, OMstr_to_name("init_ymin"), 0);
    OMset_name_int_val(info, OMstr_to_name("init_xmax"), width - 1);
    OMset_name_int_val(info, OMstr_to_name("init_ymax"), height - 1);
    return 1;
}
