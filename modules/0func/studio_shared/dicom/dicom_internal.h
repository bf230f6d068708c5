// Helpers shared by the DICOM reader's files.
#pragma once

#include <cstdint>

#include "futil/KZbinio.h"
#include "KZdicom.h"

namespace kzdicom {

uint16_t le16(const uint8_t* b);
uint16_t be16(const uint8_t* b);
uint32_t le32(const uint8_t* b);
uint32_t be32(const uint8_t* b);
// Moves the reader to the end of the file; false, for "the file ended here".
bool to_end(kz::BinReader& f);
// Skips n bytes when they are in the file; otherwise moves to the end and gives false.
bool skip_bounded(kz::BinReader& f, uint64_t n);
// Numbers given as text, read in the "C" syntax: leading blanks skipped, trailing text ignored.
double c_atof(const char* s);
int32_t c_atoi(const char* s);

// n stored 16-bit samples, each shifted left by shl (modulo 2^16), into the image's values (stored bits, sign,
// rescale, saturated); out may be the samples' own memory. false when the bits allocated have no layout.
bool convert_u16(const KdicomImage* im, const uint16_t* raw, int32_t shl, int64_t n, int16_t* out);

}  // namespace kzdicom
