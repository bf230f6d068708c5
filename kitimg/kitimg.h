// The kit's image-format libraries, in-process.
//
// The image reader and writer modules ask for a library by its bare name ("xppng", "xpjpeg", ...) and for
// its functions by name ("PNGOpen", "PNGGetARGBImage", ...). Nothing is loaded from the library search
// path: the names are resolved in a table compiled into the program, and the codecs are OpenCV's.
//
//   library  functions     reads                    writes
//   "avsx"   avs...        the kit's own ".x" image  yes (big-endian width and height, then ARGB bytes)
//   "xpbmp"  bmp...        BMP                       BMP
//   "xpjpeg" jpeg...       JPEG                      JPEG (quality from SetCompressionType, 1-100)
//   "pbm"    pbm...        PBM/PGM/PPM (P1-P6)       PGM when every pixel is grey, else PPM
//   "sunrs"  SunRas...     Sun Raster                -
//   "xptif"  TIFF...       TIFF ("TIFFBegin"/"TIFFEnd" open and close)
//   "xptiff" TIFF...                                 TIFF
//   "xppng"  PNG...        PNG                       PNG
// GIF ("xpgif") and SGI images ("sgiim") are not served: asking for those libraries fails as for a missing
// library. Pixels are ARGB, four bytes per pixel, rows from the top of the image; images without alpha read
// with A = 255, and writers drop A (the files hold RGB or grey). 16-bit images read as their high bytes.
#pragma once

// Function types of a library, as the modules call them.
typedef void* (*KITimg_open_fn)(const char* path, int mode);  // mode 1 read, 2 write; NULL on failure
typedef void (*KITimg_close_fn)(void* handle);
typedef int (*KITimg_get_int_fn)(void* handle, int* value);   // GetWidth, GetHeight
typedef int (*KITimg_get_argb_fn)(void* handle, unsigned char** pixels);  // non-zero success; owned by handle
typedef int (*KITimg_set_int_fn)(void* handle, int value);    // SetWidth, SetHeight, SetFileType, SetDepth,
                                                              // SetColorType, SetReductionType
typedef int (*KITimg_set_compression_fn)(void* handle, int type, int quality);
typedef int (*KITimg_set_argb_fn)(void* handle, unsigned char* pixels, int flip);  // non-zero success

// A library by its bare name, or NULL (then KITimglib_error tells why).
void* KITimglib_load(const char* name);
// A function of a loaded library by name, or NULL.
void* KITimglib_symbol(void* library, const char* function);
// Releases a library handle (NULL is ignored).
void KITimglib_unload(void* library);
// Text of the last failure of KITimglib_load or KITimglib_symbol, or of an Open that refused its file ("" when
// none). An image of more than 8192 x 8192 pixels is refused from its header, before it is decoded.
const char* KITimglib_error(void);
