#pragma once
// The check of a TIFF's pixel data by libtiff before the image decoder makes an image of it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kitimg {

// Empty when libtiff decodes every row (or tile) of the file's first image; else why not, in libtiff's words
// where it gives some: a compression it does not know, a row its codec cannot decode. An image of more than
// max_pixels pixels as libtiff reads its header, or whose rows take more than its file's bytes could give at 64 KB
// a byte, is refused before a row of it is allocated.
std::string tiff_check(const unsigned char* data, std::size_t size, std::uint64_t max_pixels);

}  // namespace kitimg
