// The program's own DICOM reader: the encoding of a file (declared or probed), the elements the system uses,
// native and lossless JPEG pixels, and the folder scan that groups files into series by Series Instance UID.
//
// Every file is outside data (CDs, archives of other sites): every length and count read from a file is
// checked against the bytes that remain before anything is read, skipped, allocated or indexed. All results
// are 1 on success and -1 on failure; 0 where a function says so. Nothing is shown or reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "futil/KZbinio.h"

// VR mode: one byte of flags that travels with every read of a file.
#define KZ_DICOM_SWAP 0x01      // numbers are big-endian
#define KZ_DICOM_IMPLICIT 0x10  // implicit VR; groups 0000-0007 are read with explicit VR
#define KZ_DICOM_EXPLICIT 0x20  // explicit VR
// Neither IMPLICIT nor EXPLICIT: a data set without preamble and meta group, implicit VR from byte 0.

#define KZ_DICOM_UNDEFINED 0xFFFFFFFFu       // an undefined length
#define KZ_DICOM_MAX_FILES 5000              // files listed per folder scan
#define KZ_DICOM_NAME_LEN 256                // names and identifiers: at most 255 bytes (a path has no bound)
#define KZ_DICOM_MAX_SAMPLES (1ll << 28)     // the largest image accepted, in samples
#define KZ_DICOM_UNKNOWN_UID "### UNKNOWN ###"

#define KZ_DICOM_TS_IMPLICIT "1.2.840.10008.1.2"
#define KZ_DICOM_TS_EXPLICIT "1.2.840.10008.1.2.1"
#define KZ_DICOM_TS_BIG "1.2.840.10008.1.2.2"
#define KZ_DICOM_TS_LOSSLESS "1.2.840.10008.1.2.4.70"
#define KZ_DICOM_TS_LOSSLESS14 "1.2.840.10008.1.2.4.57"  // process 14, any predictor
#define KZ_DICOM_TS_DEFLATE "1.2.840.10008.1.2.1.99"
#define KZ_DICOM_TS_RLE "1.2.840.10008.1.2.5"
#define KZ_DICOM_TS_J2K_LOSSLESS "1.2.840.10008.1.2.4.90"
#define KZ_DICOM_TS_J2K "1.2.840.10008.1.2.4.91"
// with_pixels of KZdicom_read_tags and KZdicom_read_fileinfo beside 0 (the header) and 1 (the pixels as well):
// the header, and of compressed pixel data their fragments and the header's claim against what the coded bytes
// can make (for the reader's own codecs the frames they make too), read from the fragments' lengths alone, nothing
// of the image's size allocated. A file whose claim its data cannot hold is refused with the reason the pixels'
// read would give.
#define KZ_DICOM_PIXEL_CLAIM 2
// The program that decodes what the reader does not decode itself (JPEG baseline, extended, JPEG-LS, JPEG 2000).
#define KZ_DICOM_DECODER_PROGRAM "dicom_decode.exe"
// The program beside it that decodes grey JPEG 2000 frames without GDCM; a frame it does not take goes to the first.
#define KZ_DICOM_J2K_PROGRAM "j2k_decode.exe"

// One image as read. Texts are zero-terminated and keep their bytes as they stand in the file.
struct KdicomImage {
    char patient_name[64];
    char patient_id[64];
    int32_t age;
    int32_t sex;  // 1 male, 2 female, 3 other
    char birth_date[16];
    char study_date[16];
    char institution[64];
    char physician[64];
    char manufacturer[64];
    double kvp;
    double exposure_time;
    double tube_current;
    double generator_power;
    double gantry_tilt;
    double slice_thickness;
    double orientation[6];  // row direction cosines, then column direction cosines
    double position[3];
    double slice_location;
    char kernel[64];
    int32_t samples_per_pixel;
    int32_t rgb;
    int32_t columns;
    int32_t rows;
    int32_t bits_allocated;
    int32_t bits_stored;
    int32_t high_bit;
    double rescale_intercept;
    double rescale_slope;
    int32_t pixel_representation;
    std::vector<int16_t> pixels;  // rows x columns per frame, row by row, frame after frame; empty when none
    // How the file is encoded and what it holds, as the reader found it.
    char tsyntax[68];      // transfer syntax UID ("" when the file declares none)
    char photometric[20];  // Photometric Interpretation ("MONOCHROME2", "MONOCHROME1", ...; "" when absent)
    char series_uid[68];   // Series Instance UID ("" when absent)
    char series_description[64];  // Series Description ("" when absent)
    int32_t series_number;         // Series Number (0 when absent)
    char modality[20];             // Modality ("CT", "OT", ...; "" when absent)
    char image_type[64];           // Image Type ("ORIGINAL\\PRIMARY\\LOCALIZER", ...; "" when absent)
    char study_description[64];    // Study Description ("" when absent)
    int32_t nframes;       // Number of Frames (1 when absent)
    std::vector<double> frame_position;     // per frame 3 values (Image Position (Patient)); empty when none
    std::vector<double> frame_orientation;  // per frame 6 values (Image Orientation (Patient)); empty when none
    int64_t clamped;       // samples whose rescaled value lay outside int16 and were clamped
    char decoder[40];      // what decoded the pixels ("native", "lossless JPEG", ...; "" when not decoded)
    char reason[200];      // why the file or its pixels were refused ("" when they were not)
    char codec_notes[200]; // what a decoding program's codec printed of pixels it decoded all the same ("Corrupt
                           // JPEG data: ..."); "" when it printed nothing
    double pixel_spacing[2];  // Pixel Spacing (0028,0030), or the functional groups' Pixel Measures: the spacing
                              // of rows, then of columns, in mm; 0, 0 when absent
    int32_t planar_configuration;  // Planar Configuration (0028,0006): 0 samples interleaved, 1 colour planes
    // A multi-frame image's own values per frame from its functional groups (a frame's own group first, then the
    // shared one, then the image's element); empty when the groups give none. Slice thickness and rescale above
    // are the first frame's; each frame's pixels are rescaled by its own slope and intercept.
    std::vector<double> frame_thickness;  // per frame 1 value (Pixel Measures' Slice Thickness)
    std::vector<double> frame_rescale;    // per frame 2 values: slope, intercept (Pixel Value Transformation)
};

// The series of one folder: paths[first[k]] .. paths[first[k] + counts[k] - 1] are series k's files in
// ascending byte order; series 0 is the named file's series.
struct KdicomSeriesList {
    int32_t nfiles;
    std::vector<std::string> paths;
    int32_t nseries;
    std::vector<std::string> ids;
    std::vector<int32_t> counts;
    std::vector<int32_t> first;
};

// The work tables of one scan, built and freed within one call.
struct KdicomScan {
    std::string folder;
    std::string fname;
    std::vector<std::string> all;   // the folder's files, the named file first
    std::vector<std::string> same;  // files of the named file's series and VR mode
    std::string uid;                // the named file's series identifier
    uint8_t mode;
    std::string tsyntax;
    std::vector<std::string> ids;   // distinct identifiers in order of first appearance
    std::vector<int32_t> index;     // per listed file: index into ids, -1 when unreadable
};

// The lossless JPEG decoder's state.
struct KdicomLsjpeg {
    const uint8_t* data;
    uint64_t length;
    uint64_t pos;
    uint64_t acc;   // bit accumulator
    int32_t nbits;  // valid bits in acc
    int32_t pad_bits;  // zero bits added past the end of the data (a decode that uses one fails)
    // frame header (SOF3)
    int32_t have_frame;
    int32_t precision;
    int32_t height;
    int32_t width;
    int32_t ncomp;
    uint8_t comp_id[4];
    uint8_t comp_hv[4];
    uint8_t comp_tq[4];
    // Huffman table (DHT)
    int32_t have_table;
    uint8_t tc_th;
    uint8_t counts[16];
    int32_t nsymbols;
    uint8_t symbols[256];
    uint8_t sizes[256];
    uint16_t codes[256];
    int32_t maxcode[18];  // largest code of each length, -1 when none
    int32_t valptr[17];   // index of the first symbol of each length
    int32_t mincode[17];
    uint16_t lookup[512];  // the first 9 bits: symbol | length << 8, 0 when the code is longer
    // scan header (SOS)
    int32_t scomp;
    uint8_t scomp_sel[4];
    uint8_t scomp_tdta[4];
    int32_t ss;  // predictor selection value
    int32_t se;
    int32_t ah;
    int32_t al;  // point transform
    int32_t nscans;
};

// ---- records ----
void KZdicom_image_init(KdicomImage* image);
void KZdicom_image_free(KdicomImage* image);
void KZdicom_series_list_init(KdicomSeriesList* list);
void KZdicom_series_list_free(KdicomSeriesList* list);
void KZdicom_scan_init(KdicomScan* scan);
void KZdicom_scan_free(KdicomScan* scan);
void KZdicom_lsjpeg_clear(KdicomLsjpeg* js);
void KZdicom_lsjpeg_free(KdicomLsjpeg* js);

// ---- encoding and elements ----
// Decides the VR mode of a file and reads its Series Instance UID (at most uid_size - 1 bytes) and its transfer
// syntax (at most 255 bytes). 1 with the identifier; 0 when the file has none; -1 when the file cannot be opened
// or ends before byte 132.
int KZdicom_check_format(const char* path, uint8_t* mode, char* uid, int32_t uid_size, char* tsyntax);
// The name of a transfer syntax as the system's texts give it ("explicit VR little endian", "JPEG lossless,
// first-order prediction", ...; a value's blank or NUL padding ignored); "" for one it does not name.
const char* KZdicom_syntax_name(const char* ts);
// The Series Instance UID read with a given mode. 1; 0 when there is none; -1 when the file cannot be opened,
// ends before byte 132 or has no "DICM" at byte 128.
int KZdicom_read_series_uid(const char* path, uint8_t mode, char* uid, int32_t uid_size);
// The answer of the old encoding probe for an undeclared transfer syntax: the group length (0008,0000) found
// with VR "UL" gives explicit VR, found without it implicit VR. 1 with *mode set; 0 when the probe finds nothing.
int KZdicom_probe_mode(const char* path, uint8_t* mode);

// One element header at the reader's position. 1; 0 when the file ends before a whole header.
int KZdicom_read_tag_head(kz::BinReader& f, uint8_t mode, uint16_t* group, uint16_t* element, uint32_t* length);
// The same with the VR (two characters, "\0\0" when the encoding carries none).
int KZdicom_read_tag_head_vr(kz::BinReader& f, uint8_t mode, uint16_t* group, uint16_t* element,
                             uint32_t* length, char vr[2]);
// VR and length of an explicit header whose tag has been read; the length in both byte orders.
int KZdicom_read_vr_length(kz::BinReader& f, char vr[2], uint32_t* len_le, uint32_t* len_be);
// Searches an element from the reader's position: 1 positioned at its value with its length, or -1 with the
// reader back where it was.
int KZdicom_find_tag(kz::BinReader& f, uint8_t mode, uint16_t group, uint16_t element, uint32_t* length);
// Whether an element of no value repeats the tag before it (*last, kept for the next; first for a data set's first
// element): a data set holds each tag once, so such a repeat (a run of zero bytes reads as (0000,0000) after
// (0000,0000)) ends the data set's read there, whatever the file's size.
bool KZdicom_tag_repeats(uint32_t* last, bool first, uint16_t group, uint16_t element, uint32_t length);
// Skips the contents of a sequence of undefined length (its header just read): items of defined and undefined
// length, nested sequences, item delimiters, up to and past the sequence delimiter. 1; 0 when the file ends or
// the contents are not a sequence (the reader is then at the end of the file).
int KZdicom_skip_undefined(kz::BinReader& f, uint8_t mode);
// Skips the value of an element just read by its header, whatever its length. 1; 0 when the value runs past the
// end of the file (the reader is then at the end).
int KZdicom_skip_value(kz::BinReader& f, uint8_t mode, uint16_t group, uint16_t element, uint32_t length,
                       const char vr[2]);
// Reads a value of length bytes and keeps its first min(length, n - 1) bytes as a text of n bytes. 1; -1 when the
// value runs past the end of the file (the reader is then at the end and the text is empty).
int KZdicom_read_value(kz::BinReader& f, uint32_t length, int32_t n, char* text);
// The group readers: the used elements into the image, any other element skipped. Each returns 1; a value that
// runs past the end of the file leaves the reader at the end.
int KZdicom_read_group0008(kz::BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image);
int KZdicom_read_group0010(kz::BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image);
int KZdicom_read_group0018(kz::BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image);
int KZdicom_read_group0020(kz::BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image);
int KZdicom_read_group0028(kz::BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image);

// ---- pixels ----
// Sample layout of the image: bytes per sample, mask of the stored bits (after the shift), shift, sign bit
// (0 for unsigned samples) and the bits that extend the sign. -1 for bits allocated other than 8 and 16.
int KZdicom_pixel_calc(const KdicomImage* image, int32_t* nbytes, uint32_t* mask, int32_t* shift, uint32_t* sign,
                       uint32_t* extend);
// The bytes of native pixel data that the header declares: rows x columns x frames samples of the photometric
// interpretation's layout (three a pixel for colour, two for YBR_FULL_422's shared chroma), as the reader reads
// them; INT64_MAX for a claim beyond 64 bits; -1 when the header gives no layout the reader reads, with the
// reason the reader gives for it in *why when given.
int64_t KZdicom_native_bytes(const KdicomImage* image, std::string* why = nullptr);
// One stored sample (as read from the file) turned into the image's value: stored bits, sign, rescale, int16.
int16_t KZdicom_pixel_value(const KdicomImage* image, uint32_t raw);
// Native pixel data (defined length) at the reader's position. 1 on success or when skipped; -1 on refusal.
int KZdicom_read_pixels(kz::BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image,
                        int with_pixels);
// The most bytes of image that `coded` bytes of compressed pixel data in `frames` frames are taken to decode to in
// any codec: 64 MB of frames whatever their coded size, beyond that 1100 times the coded bytes plus 1 MB a frame.
// A header that claims more is refused before anything of its size is allocated. The reader bounds the codecs it
// knows closer, by the densest each packs samples (RLE, JPEG, JPEG-LS), within the 64 MB as well.
uint64_t KZdicom_most_decoded(uint64_t coded, int64_t frames);
// Encapsulated pixel data (undefined length): the first fragment decoded as lossless JPEG. 1 on success or when
// skipped; -1 on refusal or failure.
int KZdicom_read_lsjpeg(kz::BinReader& f, uint8_t mode, const char* tsyntax, KdicomImage* image, int with_pixels);
// Mirrors the image so that its rows and columns run along positive patient axes. 1.
int KZdicom_post_process(KdicomImage* image);
// Decodes one lossless JPEG fragment into the image's pixels (rows x columns of the image). 1 or -1.
int KZdicom_lsjpeg_decode(const uint8_t* data, uint64_t length, KdicomImage* image);
int KZdicom_lsjpeg_read_sof3(KdicomLsjpeg* js);
int KZdicom_lsjpeg_read_dht(KdicomLsjpeg* js);
int KZdicom_lsjpeg_read_sos(KdicomLsjpeg* js);
// Decodes rows x columns differences into diff. 1 or -1.
int KZdicom_lsjpeg_scan(KdicomLsjpeg* js, int64_t count, uint16_t* diff);
// One Huffman symbol; -1 when no code matches within 16 bits or the data end.
int KZdicom_lsjpeg_decode_symbol(KdicomLsjpeg* js);
// The next n (0..16) bits, most significant first; -1 when the data end.
int32_t KZdicom_lsjpeg_get_bits(KdicomLsjpeg* js, int32_t n);
// Differences to samples, in place, by the scan's predictor, precision and point transform. 1 or -1.
int KZdicom_lsjpeg_undifference(const KdicomLsjpeg* js, int32_t columns, int32_t rows, uint16_t* samples);
int32_t KZdicom_lsjpeg_predict(int32_t ss, int32_t ra, int32_t rb, int32_t rc);

// Reads all used elements of a file, and with with_pixels 1 its pixels, with the mode and transfer syntax the
// caller decided. 1 when a pixel-data element was met (and decoded when asked); 0 when the file ended without
// one; -1 when it cannot be opened or its pixel data cannot be read.
int KZdicom_read_tags(const char* path, uint8_t mode, const char* tsyntax, KdicomImage* image, int with_pixels);

// ---- folder scan ----
// Scans the folder and fills the list (the named file's series first). 1, or -1 with the list empty.
int KZdicom_get_series_list(const char* folder, const char* fname, KdicomSeriesList* list);
// Reads one file's header, and with with_pixels 1 its pixels, in every transfer syntax of a CT/MR archive: native
// (implicit, explicit little and big endian), deflated, RLE and lossless JPEG by the reader itself, JPEG baseline,
// extended, JPEG-LS and JPEG 2000 by the decoding program. 1, or -1 with the image's pixels freed and its reason
// saying why.
int KZdicom_read_fileinfo(const char* folder, const char* fname, KdicomImage* image, int with_pixels);
// Where the decoding program lies (a path to the program, or a folder holding it); nullptr or "" returns to the
// default: beside the running program, then in the kit's program folder (XP_PROGRAM_PATH), then, for a program
// run from the build tree, in the build's tools/.
void KZdicom_set_decoder_program(const char* path);
// The decoding program that the reader would start now ("" when none is found).
std::string KZdicom_decoder_program();
// The JPEG 2000 decoding program beside it that the reader would start now ("" when there is none).
std::string KZdicom_j2k_program();
// The threads a decoding program started from now on gives its codec for one frame: a caller that reads files on
// several threads at once gives each its share of the processors; 0 (the default) leaves it to the codec (every
// processor).
void KZdicom_set_decoder_threads(int threads);
// The longest the reader waits for a decoding program's answer to one file before it ends the program (and all it
// started) and refuses the file; 0 returns to the default, 120 s.
void KZdicom_set_decoder_seconds(int seconds);
// Removes the decoding programs' temporary folders (dicom_decode.<pid>.XXXXXX in TMPDIR and /tmp) that a reader
// killed outright left behind, its process having ended; how many. The reader does so before it starts its first
// decoding program; a program that says what it removed calls it first.
int KZdicom_remove_dead_temp_folders();

int KZdicom_scan_directory(KdicomScan* scan);
int KZdicom_file_get_alllist(KdicomScan* scan);
int KZdicom_file_get_uidlist(KdicomScan* scan);
int KZdicom_file_get_uidlist_mode(KdicomScan* scan);
int KZdicom_series_list_make(const KdicomScan* scan, KdicomSeriesList* list);
int KZdicom_table_add_allfname(KdicomScan* scan, const std::string& name);
int KZdicom_table_add_uidfname(KdicomScan* scan, const std::string& name);
int KZdicom_table_add_sotuid(KdicomScan* scan, const std::string& uid);
