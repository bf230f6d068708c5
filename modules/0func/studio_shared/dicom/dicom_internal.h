// Helpers shared by the DICOM reader's files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// n stored 16-bit samples of frame `frame`, each shifted left by shl (modulo 2^16), into the image's values
// (stored bits, sign, the frame's rescale, saturated); out may be the samples' own memory. The saturated samples
// are added to *clamped when given. false when the bits allocated have no layout.
bool convert_u16(const KdicomImage* im, int32_t frame, const uint16_t* raw, int32_t shl, int64_t n, int16_t* out,
                 int64_t* clamped = nullptr);
// The same for 8-bit samples.
bool convert_u8(const KdicomImage* im, int32_t frame, const uint8_t* raw, int64_t n, int16_t* out,
                int64_t* clamped = nullptr);
// Whether a coded JPEG, JPEG-LS or JPEG 2000 frame ends with its end marker (FFD9: JPEG's end of image, JPEG 2000's
// end of codestream) before its padding and fill bytes; one that does not was cut short.
bool ends_with_end_marker(const uint8_t* data, uint64_t length);
// Frame `frame` of lossless JPEG (rows x columns of the image) into out; a frame without its end marker is cut
// short. 1, or -1 with the reason when given.
int lsjpeg_decode_into(const uint8_t* data, uint64_t length, const KdicomImage* im, int32_t frame, int16_t* out,
                       int64_t* clamped, std::string* why = nullptr);

// How an image's samples become its values: one sample a pixel (monochrome), or grey from colour: RGB weighted
// 0.30 red + 0.59 green + 0.11 blue, YBR its luminance Y; YBR_FULL_422 as stored natively (two luminance samples
// and one pair of chroma samples for each two pixels of a row).
enum class Colour { Mono, Rgb, Ybr, Ybr422 };
// Whether the samples are native pixel data as stored, or full samples of every pixel as a decoder delivers them
// (the decoding program names the colour space it delivers).
enum class Samples { Native, Decoded };
// The rule of a photometric interpretation with its samples per pixel. 1; -1 with the reason, which names the
// interpretation, when such samples are not read.
int colour_rule(const char* photometric, int32_t spp, Samples from, Colour* rule, std::string* why);
// The grey value of one pixel's three colour samples (not for Mono).
inline int16_t colour_grey(Colour rule, uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t g = rule == Colour::Rgb ? (30 * a + 59 * b + 11 * c) / 100 : a;
    return static_cast<int16_t>(g < 32767 ? g : 32767);
}
// One RLE lossless frame into n interleaved stored samples of nbytes each (bytes in the host's order). 1 or -1
// with the reason.
int rle_decode_frame(const uint8_t* data, uint64_t length, int64_t pixels, int32_t spp, int32_t nbytes, uint8_t* out,
                     std::string* why);

// Encapsulated pixel data (undefined length) at the reader's position: RLE and lossless JPEG decoded here, every
// other syntax by the decoding program on the file at path (refused without one). 1 on success or when skipped;
// -1 with the image's reason.
int read_encapsulated(kz::BinReader& f, uint8_t mode, const char* tsyntax, const char* path, KdicomImage* im,
                      int with_pixels);
// Transfer syntaxes by what reads them.
bool is_syntax(const char* ts, const char* want);
// Sets the image's refusal reason (the first one given wins) and gives -1.
int refuse(KdicomImage* im, const std::string& why);

// The text values of Image Position and Image Orientation (Patient).
void parse_position(const char* s, double* pos);
void parse_orientation(const char* s, double* ori);
// The plane position (3 values), orientation (6), pixel spacing (2: rows, columns), slice thickness (1) and
// rescale intercept and slope (1 each) of each item of a Shared or Per-frame Functional Groups Sequence; an entry
// is empty where its item has no such value.
struct FrameGroups {
    std::vector<std::vector<double>> pos, ori, spacing, thickness, intercept, slope;
};
// Reads such a sequence (its header just read) into groups. 1; 0 when it runs past the end of the file.
int read_functional_groups(kz::BinReader& f, uint8_t mode, uint32_t length, const char vr[2], FrameGroups* groups);
// Pixel Spacing "row\column" into two values; false without a backslash.
bool parse_spacing(const char* s, double* spacing);

// A deflated data set: the file's meta group and its inflated data set as one file in memory, read through f.
// false with the reason when it cannot be inflated within the bound a deflate stream allows.
struct InflatedFile {
    std::vector<uint8_t> bytes;
    std::FILE* fp = nullptr;
    ~InflatedFile();
};
bool open_inflated(const char* path, kz::BinReader& f, InflatedFile* held, std::string* why);

// Frames decoded by the decoding program (dicom_decode.exe) as it delivers them.
struct Decoded {
    int32_t columns = 0, rows = 0, frames = 0, bits_allocated = 0, bits_stored = 0, high_bit = 0;
    int32_t pixel_representation = 0, samples_per_pixel = 0;
    std::string photometric;
    // the decoded samples' bytes as the program sent them (bytes of them), in 16-bit words: 16-bit grey samples
    // become the image's values where they lie, without a second copy of the frames
    std::vector<int16_t> samples;
    uint64_t bytes = 0;
    const uint8_t* sample_bytes() const { return reinterpret_cast<const uint8_t*>(samples.data()); }
    std::string notes;  // what the program's codec printed while it decoded them ("" when nothing)
};
// Decodes the file's pixel data in the decoding program, the decoded frames bounded by max_bytes. 1, or -1 with
// the reason (the program missing, its refusal, its death or its silence).
int decode_in_child(const std::string& path, uint64_t max_bytes, Decoded* out, std::string* why);
// Decodes one grey JPEG 2000 codestream of the image's size and pixel format in the JPEG 2000 decoding program
// (j2k_decode.exe). 1 with *out; 0 when it is not taken there (no such program, a frame it leaves to GDCM, its
// death or silence): the file then goes to decode_in_child.
int decode_j2k_in_child(const uint8_t* coded, size_t length, const KdicomImage& im, uint64_t max_bytes, Decoded* out);

}  // namespace kzdicom
