// A TIFF's pixel data decoded once by libtiff itself, strip by strip or tile by tile, before the image is made of
// it: the image decoder passes over a coding it does not know and a strip its codec cannot decode, and makes an
// image of zeros of them (a 1-bit image among others), so a file of neither may be read as success.
#include "kitimg_tiff.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kitimg {

namespace {

// The file's bytes as libtiff reads a file: from memory, nothing written.
struct Memory {
    const unsigned char* data;
    toff_t size;
    toff_t at = 0;
};

tmsize_t mem_read(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (n < 0 || m->at >= m->size) return 0;
    const toff_t k = std::min<toff_t>(static_cast<toff_t>(n), m->size - m->at);
    std::memcpy(buf, m->data + m->at, static_cast<size_t>(k));
    m->at += k;
    return static_cast<tmsize_t>(k);
}
tmsize_t mem_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t mem_seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    m->at = base + off;
    return m->at;
}
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<Memory*>(h)->size; }
int mem_map(thandle_t, void**, toff_t*) { return 0; }
void mem_unmap(thandle_t, void*, toff_t) {}

// libtiff's first error of the check on this thread, in its own words
thread_local std::string* t_error = nullptr;

void on_error(thandle_t, const char*, const char* fmt, va_list ap) {
    if (!t_error || !t_error->empty()) return;
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    *t_error = text;
}
void on_warning(thandle_t, const char*, const char*, va_list) {}

// The coding's common name where it has one.
std::string coding_name(uint16_t c) {
    switch (c) {
    case 34712: return "JPEG 2000 (34712)";
    case 34925: return "LZMA (34925)";
    case 50000: return "Zstandard (50000)";
    case 50001: return "WebP (50001)";
    case 34887: return "LERC (34887)";
    case 34661: return "JBIG (34661)";
    default: return std::to_string(c);
    }
}

// The bytes opened as libtiff reads a file, its errors going to t_error; null when libtiff refuses them.
TIFF* open_memory(Memory& m) {
    static const bool handlers = [] {
        TIFFSetErrorHandlerExt(on_error);
        TIFFSetWarningHandlerExt(on_warning);
        return true;
    }();
    (void)handlers;
    // "m": no memory map of the bytes; the first directory is the image the decoder reads
    return TIFFClientOpen("image", "rm", &m, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map, mem_unmap);
}

}  // namespace

bool tiff_decode_bilevel(const unsigned char* data, size_t size, int& width, int& height,
                         std::vector<unsigned char>& argb) {
    std::string error;
    t_error = &error;
    Memory m{data, static_cast<toff_t>(size)};
    TIFF* t = open_memory(m);
    bool ok = false;
    if (t) {
        uint32_t w = 0, h = 0;
        uint16_t bits = 1, samples = 1, photometric = 0xFFFF, orientation = ORIENTATION_TOPLEFT;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
        const bool white_is_0 = photometric == PHOTOMETRIC_MINISWHITE;
        const tmsize_t row = TIFFScanlineSize(t);
        if (bits == 1 && samples == 1 && (white_is_0 || photometric == PHOTOMETRIC_MINISBLACK) &&
            orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(t) && w > 0 && h > 0 && w <= INT32_MAX &&
            h <= INT32_MAX && row >= static_cast<tmsize_t>((w + 7) / 8)) {
            std::vector<unsigned char> line(static_cast<size_t>(row));
            std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
            unsigned char* o = out.data();
            ok = true;
            for (uint32_t y = 0; y < h && ok; ++y) {
                ok = TIFFReadScanline(t, line.data(), y, 0) == 1 && error.empty();
                for (uint32_t x = 0; x < w && ok; ++x, o += 4) {
                    const bool set = (line[x >> 3] >> (7 - (x & 7))) & 1;
                    o[0] = 255;
                    o[1] = o[2] = o[3] = set != white_is_0 ? 255 : 0;
                }
            }
            if (ok) {
                width = static_cast<int>(w), height = static_cast<int>(h);
                argb.swap(out);
            }
        }
        TIFFClose(t);
    }
    t_error = nullptr;
    return ok;
}

std::string tiff_check(const unsigned char* data, size_t size, uint64_t max_pixels) {
    std::string error;
    t_error = &error;
    Memory m{data, static_cast<toff_t>(size)};
    TIFF* t = open_memory(m);
    std::string why;
    if (!t) {
        why = "the TIFF cannot be read: " + (error.empty() ? std::string("its header is not one") : error);
    } else {
        uint16_t coding = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &coding);
        if (!TIFFIsCODECConfigured(coding)) {
            why = "the TIFF's compression " + coding_name(coding) + " is not one the image reader decodes";
        } else {
            // rows one by one, so that no more than a row is held of a strip whose size the file claims; tiles
            // whole (a tile is read whole by every codec)
            const bool tiled = TIFFIsTiled(t);
            const tmsize_t piece = tiled ? TIFFTileSize(t) : TIFFScanlineSize(t);
            uint32_t rows = 0;
            uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
            TIFFGetField(t, TIFFTAG_IMAGELENGTH, &rows);
            TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
            TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
            const uint32_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
            const uint32_t pieces = tiled ? TIFFNumberOfTiles(t) : rows * planes;
            // the size libtiff reads is weighed before a row of it is allocated: within the image bound, and a row
            // no longer than the file's bytes make at the densest any codec packs (64 KB a byte)
            uint32_t width = 0;
            TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
            const uint64_t row = TIFFScanlineSize64(t);
            if (width > max_pixels || rows > max_pixels || uint64_t{width} * rows > max_pixels ||
                row / 65536 > size) {
                why = "the TIFF's image of " + std::to_string(width) + " x " + std::to_string(rows) + " pixels (rows of " +
                      std::to_string(row) + " bytes) is larger than an image may be or its " + std::to_string(size) +
                      " bytes can hold";
                TIFFClose(t);
                t_error = nullptr;
                return why;
            }
            // a tile no larger than the whole image a row at a time, twice over (tiles pad the image's edges), so
            // that a tile size the file claims takes no more than the image it holds
            const tmsize_t image = TIFFScanlineSize(t) * static_cast<tmsize_t>(rows) * planes;
            if (tiled && piece > 2 * image + (tmsize_t{1} << 20)) {
                why = "the TIFF's tiles of " + std::to_string(piece) + " bytes are larger than its image";
                TIFFClose(t);
                t_error = nullptr;
                return why;
            }
            void* buf = piece > 0 ? _TIFFmalloc(piece) : nullptr;
            if (!buf) {
                why = "the TIFF's pixel data cannot be decoded: " + (error.empty() ? std::string("no room for a row") : error);
            } else {
                for (uint32_t i = 0; i < pieces && why.empty(); ++i) {
                    const bool got = tiled ? TIFFReadEncodedTile(t, i, buf, piece) >= 0
                                           : TIFFReadScanline(t, buf, i % rows, static_cast<uint16_t>(i / rows)) == 1;
                    if (!got || !error.empty())
                        why = "the TIFF's pixel data cannot be decoded (" +
                              (tiled ? "tile " + std::to_string(i + 1) + " of " + std::to_string(pieces)
                                     : "row " + std::to_string(i % rows + 1) + " of " + std::to_string(rows)) +
                              "): " + (error.empty() ? std::string("its codec gave no pixels") : error);
                }
                _TIFFfree(buf);
            }
        }
        TIFFClose(t);
    }
    t_error = nullptr;
    return why;
}

}  // namespace kitimg
