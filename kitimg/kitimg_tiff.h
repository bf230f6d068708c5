#pragma once
// The check of a TIFF's pixel data by libtiff before the image decoder makes an image of it.
#include <cstddef>
#include <string>

namespace kitimg {

// Empty when libtiff decodes every row (or tile) of the file's first image; else why not, in libtiff's words
// where it gives some: a compression it does not know, a row its codec cannot decode.
std::string tiff_check(const unsigned char* data, std::size_t size);

}  // namespace kitimg
