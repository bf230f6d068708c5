#pragma once
// The check of a TIFF's pixel data by libtiff before the image decoder makes an image of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kitimg {

// Empty when libtiff decodes every row (or tile) of the file's first image; else why not, in libtiff's words
// where it gives some: a compression it does not know, a row its codec cannot decode. An image of more than
// max_pixels pixels as libtiff reads its header, or whose rows take more than its file's bytes could give at 64 KB
// a byte, is refused before a row of it is allocated.
std::string tiff_check(const unsigned char* data, std::size_t size, std::uint64_t max_pixels);

// A bilevel TIFF (one sample of one bit, white or black as 0, rows from the top, in strips) decoded by libtiff a row at
// a time straight into ARGB bytes (A 255, grey 0 or 255, as the image decoder gives it): the image and one row are
// held, where the decoder makes it whole at 4 bytes a pixel and again at 3 before the ARGB image is made (13 bytes a
// pixel in all for a 1-bit page). False, argb untouched, for any other TIFF or a row that does not decode.
bool tiff_decode_bilevel(const unsigned char* data, std::size_t size, int& width, int& height,
                         std::vector<unsigned char>& argb);

}  // namespace kitimg
