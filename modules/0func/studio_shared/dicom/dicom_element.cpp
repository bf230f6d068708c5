// Encoding of a DICOM file and its elements: headers in the three encodings, the search of an element, the
// skipping of sequences, and the group readers that keep the elements the system uses.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "KZdicom.h"
#include "dicom_internal.h"

using kz::BinReader;

namespace kzdicom {

// The bytes are put together by shifts, so the result doesn't depend on the host's byte order and
// the pointer needs no alignment. The bytes 10 00 give 0x0010 here and 0x1000 from be16.
uint16_t le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
uint16_t be16(const uint8_t* b) { return static_cast<uint16_t>((b[0] << 8) | b[1]); }
uint32_t le32(const uint8_t* b) {
    // Each byte is widened to 32 unsigned bits before its shift; a plain int would overflow for a
    // top byte of 0x80 or more shifted by 24.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}
uint32_t be32(const uint8_t* b) {
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}

// Parks the reader at the end of the file, so that whatever header read comes next fails and the
// loops above stop. The false it returns becomes 0 in the callers that return int.
bool to_end(BinReader& f) {
    f.seek(f.size());
    return false;
}

// The length is compared with what is left before anything moves, so a length that the file cannot
// hold ends the reading instead of landing at a wrong place.
bool skip_bounded(BinReader& f, uint64_t n) {
    if (n > f.remaining()) return to_end(f);
    return f.skip(n);
}

// Gives 0 for text that holds no number, because from_chars leaves v untouched on failure. It
// stops at the first character outside the number, which lets the backslash-separated parsers pass
// a pointer into the whole string: "2.5\7" gives 2.5.
double c_atof(const char* s) {
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
    if (*s == '+') ++s;
    double v = 0;
    const char* end = s + std::strlen(s);
    std::from_chars(s, end, v);  // "C" number syntax whatever the locale; trailing text ignored
    return v;
}

// Reads a leading integer with an optional sign and stops at the first character that is not a
// digit; no digits give 0.
int32_t c_atoi(const char* s) {
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // Clamped after each digit, so v stays far inside 64 bits however long the text is.
        // "99999999999" gives 2147483647, and with a minus sign -2147483647.
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return static_cast<int32_t>(neg ? -v : v);
}

}  // namespace kzdicom

using namespace kzdicom;

namespace {

// VRs whose explicit header has 2 reserved bytes and a 4-byte length.
bool long_vr(const char vr[2]) {
    static const char* const list[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    for (const char* v : list)
        if (vr[0] == v[0] && vr[1] == v[1]) return true;
    return false;
}

// Bounds the recursion of skip_until and skip_value_d, which call each other; without it, deep
// nesting in a file could use up the stack. A sequence of undefined length nested in an item of
// undefined length costs two levels, one for the item and one for its element.
constexpr int kMaxNesting = 64;

// Declared ahead because skip_until and skip_value_d are mutually recursive.
int skip_value_d(BinReader& f, uint8_t mode, uint16_t group, uint16_t element, uint32_t length, const char vr[2],
                 int depth);

// Parses the contents of a sequence (want E0DD: items only) or of an item (want E00D: elements) up to and past
// its delimiter.
int skip_until(BinReader& f, uint8_t mode, uint16_t want, int depth) {
    // Failure here, as in the other exits through to_end, is 0 with the reader at the end of the
    // file.
    if (depth > kMaxNesting) return to_end(f);
    uint32_t last = 0;
    for (bool first = true;; first = false) {
        uint16_t g = 0, e = 0;
        uint32_t len = 0;
        char vr[2];
        if (KZdicom_read_tag_head_vr(f, mode, &g, &e, &len, vr) != 1) return to_end(f);
        // Item and delimiter tags stay out of this test, since empty items may follow one another
        // in a valid sequence.
        if (g != 0xFFFE && KZdicom_tag_repeats(&last, first, g, e, len)) return to_end(f);
        if (g == 0xFFFE) {
            if (e == want) return 1;
            // Inside an item the one FFFE tag accepted is the item's own delimiter; inside a
            // sequence an item may start as well. Anything else means the structure is lost, and
            // reading on would take data for headers.
            if (e != 0xE000 || want != 0xE0DD) return to_end(f);
            // An item of undefined length has to be parsed element by element to find its end. One
            // with a length is jumped over without looking inside.
            if (len == KZ_DICOM_UNDEFINED) {
                if (skip_until(f, mode, 0xE00D, depth + 1) != 1) return 0;
            } else if (!skip_bounded(f, len)) {
                return 0;
            }
            continue;
        }
        if (want == 0xE0DD) return to_end(f);  // a sequence holds items only
        // Elements inside an item may themselves be sequences of undefined length, hence the
        // recursion with the element's own VR.
        if (skip_value_d(f, mode, g, e, len, vr, depth + 1) != 1) return 0;
    }
}

// Moves past a value whose header was just read. A known length is a plain jump; an undefined one
// is parsed up to its delimiter, which is E00D for an item and E0DD for anything else.
int skip_value_d(BinReader& f, uint8_t mode, uint16_t group, uint16_t element, uint32_t length, const char vr[2],
                 int depth) {
    if (length != KZ_DICOM_UNDEFINED) return skip_bounded(f, length) ? 1 : 0;
    if (group == 0xFFFE && element == 0xE000) return skip_until(f, mode, 0xE00D, depth);
    // an undefined-length UN holds its sequence in implicit VR little-endian
    const uint8_t inner = (mode & KZ_DICOM_EXPLICIT) && vr[0] == 'U' && vr[1] == 'N' ? KZ_DICOM_IMPLICIT : mode;
    // The inner mode holds for everything nested below, and it drops the swap flag along with the
    // explicit one.
    return skip_until(f, inner, 0xE0DD, depth);
}

}  // namespace

// ---------------- records ----------------

void KZdicom_image_init(KdicomImage* im) {
    std::memset(im->patient_name, 0, sizeof im->patient_name);
    std::memset(im->patient_id, 0, sizeof im->patient_id);
    im->age = 0;
    // 3 is also what the reader stores for a value that begins with neither M nor F.
    im->sex = 3;
    std::memset(im->birth_date, 0, sizeof im->birth_date);
    std::memset(im->study_date, 0, sizeof im->study_date);
    std::memset(im->institution, 0, sizeof im->institution);
    std::memset(im->physician, 0, sizeof im->physician);
    std::memset(im->manufacturer, 0, sizeof im->manufacturer);
    im->kvp = im->exposure_time = im->tube_current = im->generator_power = im->gantry_tilt = 0;
    im->slice_thickness = 0;
    // Row direction along x and column direction along y, so an image without an orientation still
    // has unit, perpendicular axes.
    const double ori[6] = {1, 0, 0, 0, 1, 0};
    std::memcpy(im->orientation, ori, sizeof ori);
    im->position[0] = im->position[1] = im->position[2] = 0;
    im->slice_location = 0;
    std::memset(im->kernel, 0, sizeof im->kernel);
    im->samples_per_pixel = 1;
    im->rgb = 0;
    im->columns = im->rows = 0;
    im->bits_allocated = im->bits_stored = im->high_bit = 0;
    im->rescale_intercept = 0;
    // With an intercept of 0 and a slope of 1, the rescale leaves stored samples as they are.
    im->rescale_slope = 1;
    // In DICOM 1 means signed samples, so a file without this element is taken as signed.
    im->pixel_representation = 1;
    im->pixels.clear();
    // clear alone keeps the capacity; this asks for the memory of the earlier pixels to be given
    // back.
    im->pixels.shrink_to_fit();
    std::memset(im->tsyntax, 0, sizeof im->tsyntax);
    std::memset(im->photometric, 0, sizeof im->photometric);
    std::memset(im->series_uid, 0, sizeof im->series_uid);
    std::memset(im->series_description, 0, sizeof im->series_description);
    im->series_number = 0;
    std::memset(im->modality, 0, sizeof im->modality);
    std::memset(im->image_type, 0, sizeof im->image_type);
    std::memset(im->study_description, 0, sizeof im->study_description);
    im->nframes = 1;
    im->frame_position.clear();
    im->frame_orientation.clear();
    im->clamped = 0;
    std::memset(im->decoder, 0, sizeof im->decoder);
    std::memset(im->reason, 0, sizeof im->reason);
    std::memset(im->codec_notes, 0, sizeof im->codec_notes);
    im->pixel_spacing[0] = im->pixel_spacing[1] = 0;
    im->planar_configuration = 0;
    im->frame_thickness.clear();
    im->frame_rescale.clear();
}

// Releases the pixels only. The text, geometry and per-frame lists stay readable afterwards.
void KZdicom_image_free(KdicomImage* im) {
    im->pixels.clear();
    im->pixels.shrink_to_fit();
}

// ---------------- element headers ----------------

int KZdicom_read_vr_length(BinReader& f, char vr[2], uint32_t* len_le, uint32_t* len_be) {
    uint8_t b[6];
    if (f.remaining() < 4 || !f.bytes(b, 2)) return 0;
    vr[0] = static_cast<char>(b[0]);
    vr[1] = static_cast<char>(b[1]);
    if (long_vr(vr)) {
        // Two reserved bytes come first, so the length starts at b + 2. The VR was copied out
        // before this read, which reuses the buffer.
        if (f.remaining() < 6 || !f.bytes(b, 6)) return 0;
        *len_le = le32(b + 2);
        *len_be = be32(b + 2);
    } else {
        if (!f.bytes(b, 2)) return 0;
        *len_le = le16(b);
        *len_be = be16(b);
    }
    return 1;
}

// Reads one element header and leaves the reader at the first byte of the value. A mode with
// neither the explicit nor the implicit flag reads a bare tag and a 4-byte length, which is how
// the fragments of encapsulated pixel data are read.
int KZdicom_read_tag_head_vr(BinReader& f, uint8_t mode, uint16_t* group, uint16_t* element, uint32_t* length,
                             char vr[2]) {
    const bool swap = mode & KZ_DICOM_SWAP;
    // Item tags and implicit elements carry no VR; the zeros tell callers so, and keep such an
    // element from being taken for a UN.
    vr[0] = vr[1] = 0;
    uint8_t t[4];
    // 8 bytes is the smallest header in any of the encodings, so fewer left means that there is no
    // further element.
    if (f.remaining() < 8 || !f.bytes(t, 4)) return 0;
    const uint16_t g_file = swap ? be16(t) : le16(t), e_file = swap ? be16(t + 2) : le16(t + 2);
    uint8_t l[4];
    if (mode & KZ_DICOM_EXPLICIT) {
        const uint16_t g_other = swap ? le16(t) : be16(t), e_other = swap ? le16(t + 2) : be16(t + 2);
        uint32_t len_file = 0, len_other = 0;
        // Items and delimiters have no VR even in explicit files: their 4 length bytes follow the
        // tag directly.
        if (g_file == 0xFFFE) {
            if (!f.bytes(l, 4)) return 0;
            *group = g_file;
            *element = e_file;
            *length = swap ? be32(l) : le32(l);
            return 1;
        }
        uint32_t len_le = 0, len_be = 0;
        if (KZdicom_read_vr_length(f, vr, &len_le, &len_be) != 1) return 0;
        len_file = swap ? len_be : len_le;
        len_other = swap ? len_le : len_be;
        // The little-endian meta group of a big-endian file and its data set are read in one pass.
        bool file_order = true;
        // The pixel data group is recognised in either byte order before lengths are compared, as
        // its length may be large enough to mislead that comparison.
        if (g_file == 0x7FE0)
            file_order = true;
        else if (g_other == 0x7FE0)
            file_order = false;
        else if (swap)
            file_order = len_file <= len_other && g_file > 7;
        *group = file_order ? g_file : g_other;
        *element = file_order ? e_file : e_other;
        *length = file_order ? len_file : len_other;
        return 1;
    }
    *group = g_file;
    *element = e_file;
    // Groups up to 7 cover the file meta group, which DICOM writes with explicit VRs even when the
    // data set that follows is implicit.
    if ((mode & KZ_DICOM_IMPLICIT) && g_file <= 7) {
        uint32_t len_le = 0, len_be = 0;
        if (KZdicom_read_vr_length(f, vr, &len_le, &len_be) != 1) return 0;
        *length = swap ? len_be : len_le;
        return 1;
    }
    if (!f.bytes(l, 4)) return 0;
    *length = swap ? be32(l) : le32(l);
    return 1;
}

// For callers that have no use for the VR.
int KZdicom_read_tag_head(BinReader& f, uint8_t mode, uint16_t* group, uint16_t* element, uint32_t* length) {
    char vr[2];
    return KZdicom_read_tag_head_vr(f, mode, group, element, length, vr);
}

// Entry point for skipping one value, starting at nesting depth 0. It gives 1 with the reader just
// past the value, or 0 when the value cannot be passed.
int KZdicom_skip_value(BinReader& f, uint8_t mode, uint16_t group, uint16_t element, uint32_t length,
                       const char vr[2]) {
    return skip_value_d(f, mode, group, element, length, vr, 0);
}

// Expects the reader just after the header of a sequence of undefined length. Encapsulated pixel
// data have the same outer shape of items and a delimiter, so read_encapsulated uses it when the
// pixels are not wanted.
int KZdicom_skip_undefined(BinReader& f, uint8_t mode) { return skip_until(f, mode, 0xE0DD, 0); }

// Searches forward from the current position, at the top level only, since nested sequences are
// skipped whole. On 1 the reader stands at the value; on -1 it is back where it started, so
// another search can follow.
int KZdicom_find_tag(BinReader& f, uint8_t mode, uint16_t group, uint16_t element, uint32_t* length) {
    const uint64_t start = f.tell();
    uint32_t last = 0;
    for (bool first = true;; first = false) {
        uint16_t g = 0, e = 0;
        uint32_t len = 0;
        char vr[2];
        if (KZdicom_read_tag_head_vr(f, mode, &g, &e, &len, vr) != 1) break;
        // Stops a search that has run into zero filling, where each header reads as the same empty
        // tag.
        if (KZdicom_tag_repeats(&last, first, g, e, len)) break;
        if (g == group && e == element) {
            *length = len;
            return 1;
        }
        if (KZdicom_skip_value(f, mode, g, e, len, vr) != 1) break;
    }
    f.seek(start);
    return -1;
}

// Tells whether an empty element has the same tag as the one just before it. In implicit mode 16
// zero bytes read as 0000,0000 of length 0 twice, and the second is reported. The first flag is
// needed because last starts at 0, which is itself a possible tag.
bool KZdicom_tag_repeats(uint32_t* last, bool first, uint16_t group, uint16_t element, uint32_t length) {
    const uint32_t tag = static_cast<uint32_t>(group) << 16 | element;
    const bool again = !first && tag == *last && length == 0;
    *last = tag;
    return again;
}

// Copies a value as terminated text into a buffer of n bytes, cutting what doesn't fit but still
// passing the whole value. With n = 16 and a length of 20, 15 bytes are kept and 5 skipped.
// Returns -1 on failure.
int KZdicom_read_value(BinReader& f, uint32_t length, int32_t n, char* text) {
    if (n < 1) return -1;
    // Set before the length test, so a caller that ignores the result finds an empty string when
    // the value runs past the end of the file.
    text[0] = 0;
    if (length > f.remaining()) {
        to_end(f);
        return -1;
    }
    const uint32_t keep = length < static_cast<uint32_t>(n - 1) ? length : static_cast<uint32_t>(n - 1);
    if (!f.bytes(text, keep)) return -1;
    text[keep] = 0;
    return f.skip(length - keep) ? 1 : -1;
}

// ---------------- group readers ----------------

// "a\b\c": x before the first backslash, y after it, z after the last; nothing without a backslash.
void kzdicom::parse_position(const char* s, double* pos) {
    const char* first = std::strchr(s, '\\');
    // pos is left as it was, so the caller's default stands.
    if (!first) return;
    const char* last = std::strrchr(s, '\\');
    pos[0] = c_atof(s);
    pos[1] = c_atof(first + 1);
    pos[2] = c_atof(last + 1);
}

// Values 1-4 are kept once the backslash after each is found, values 5 and 6 together once the fifth is.
void kzdicom::parse_orientation(const char* s, double* ori) {
    const char* start[6] = {s, nullptr, nullptr, nullptr, nullptr, nullptr};
    int nb = 0;
    // Stopping at the fifth backslash keeps start within its six entries; further values are
    // ignored.
    for (const char* p = s; *p && nb < 5; ++p)
        if (*p == '\\') start[++nb] = p + 1;
    // "1\0\0\0\1" has four backslashes, so four values are stored and the last two keep what ori
    // held before.
    for (int i = 0; i < 4 && i < nb; ++i) ori[i] = c_atof(start[i]);
    if (nb >= 5) {
        ori[4] = c_atof(start[4]);
        ori[5] = c_atof(start[5]);
    }
}


namespace {

// Selects how read_used_element turns a value into a field, and so also which type the field must
// have.
enum class Kind { Text, Real, Age, Sex, Position, Orientation, Short, Rgb, Int, Uid, Spacing };

// One element that is kept. The field comes back as an untyped pointer that read_used_element
// casts by kind: char array for Text and Uid, double for Real, Position, Orientation and Spacing,
// int32_t for the others. A rule whose kind doesn't match its member would corrupt the image.
struct ElementRule {
    uint16_t group, element;
    Kind kind;
    int32_t size;                  // Text: the slot's bytes
    void* (*field)(KdicomImage*);  // where the value goes
};

// A lambda without captures converts to a plain function pointer, which lets one table reach
// members of different types.
#define KZ_FIELD(m) [](KdicomImage* im) -> void* { return &im->m; }
// To keep another element, add a rule here; its group needs a reader below that passes it on. Text
// sizes must not exceed the 64 bytes of the temporary buffer in read_used_element.
const ElementRule kRules[] = {
    {0x0008, 0x0008, Kind::Text, 64, KZ_FIELD(image_type)},
    {0x0008, 0x0020, Kind::Text, 16, KZ_FIELD(study_date)},
    {0x0008, 0x0060, Kind::Text, 20, KZ_FIELD(modality)},
    {0x0008, 0x0070, Kind::Text, 64, KZ_FIELD(manufacturer)},
    {0x0008, 0x0080, Kind::Text, 64, KZ_FIELD(institution)},
    {0x0008, 0x0090, Kind::Text, 64, KZ_FIELD(physician)},
    {0x0008, 0x1030, Kind::Text, 64, KZ_FIELD(study_description)},
    {0x0008, 0x103E, Kind::Text, 64, KZ_FIELD(series_description)},
    {0x0010, 0x0010, Kind::Text, 64, KZ_FIELD(patient_name)},
    {0x0010, 0x0020, Kind::Text, 64, KZ_FIELD(patient_id)},
    {0x0010, 0x0030, Kind::Text, 16, KZ_FIELD(birth_date)},
    {0x0010, 0x0040, Kind::Sex, 0, KZ_FIELD(sex)},
    {0x0010, 0x1010, Kind::Age, 0, KZ_FIELD(age)},
    {0x0018, 0x0050, Kind::Real, 0, KZ_FIELD(slice_thickness)},
    {0x0018, 0x0060, Kind::Real, 0, KZ_FIELD(kvp)},
    {0x0018, 0x1120, Kind::Real, 0, KZ_FIELD(gantry_tilt)},
    {0x0018, 0x1150, Kind::Real, 0, KZ_FIELD(exposure_time)},
    {0x0018, 0x1151, Kind::Real, 0, KZ_FIELD(tube_current)},
    {0x0018, 0x1170, Kind::Real, 0, KZ_FIELD(generator_power)},
    {0x0018, 0x1210, Kind::Text, 64, KZ_FIELD(kernel)},
    {0x0020, 0x000E, Kind::Uid, 68, KZ_FIELD(series_uid)},
    {0x0020, 0x0011, Kind::Int, 0, KZ_FIELD(series_number)},
    {0x0020, 0x0032, Kind::Position, 0, KZ_FIELD(position)},
    {0x0020, 0x0037, Kind::Orientation, 0, KZ_FIELD(orientation)},
    {0x0020, 0x1041, Kind::Real, 0, KZ_FIELD(slice_location)},
    {0x0028, 0x0030, Kind::Spacing, 0, KZ_FIELD(pixel_spacing)},
    {0x0028, 0x0002, Kind::Short, 0, KZ_FIELD(samples_per_pixel)},
    {0x0028, 0x0004, Kind::Rgb, 0, KZ_FIELD(rgb)},
    {0x0028, 0x0006, Kind::Short, 0, KZ_FIELD(planar_configuration)},
    {0x0028, 0x0008, Kind::Int, 0, KZ_FIELD(nframes)},
    {0x0028, 0x0010, Kind::Short, 0, KZ_FIELD(rows)},
    {0x0028, 0x0011, Kind::Short, 0, KZ_FIELD(columns)},
    {0x0028, 0x0100, Kind::Short, 0, KZ_FIELD(bits_allocated)},
    {0x0028, 0x0101, Kind::Short, 0, KZ_FIELD(bits_stored)},
    {0x0028, 0x0102, Kind::Short, 0, KZ_FIELD(high_bit)},
    {0x0028, 0x0103, Kind::Short, 0, KZ_FIELD(pixel_representation)},
    {0x0028, 0x1052, Kind::Real, 0, KZ_FIELD(rescale_intercept)},
    {0x0028, 0x1053, Kind::Real, 0, KZ_FIELD(rescale_slope)},
};
#undef KZ_FIELD

// Reads or skips one value, the header having been read by the caller. It returns 1 on every path:
// a value that runs past the end shows only in the reader standing at the end of the file.
int read_used_element(BinReader& f, uint8_t mode, uint16_t group, uint16_t element, uint32_t length,
                      KdicomImage* im) {
    const ElementRule* rule = nullptr;
    for (const ElementRule& r : kRules)
        if (r.group == group && r.element == element) rule = &r;
    // Each kept element is a plain value, so one of undefined length is skipped as a sequence, not
    // read as text.
    if (!rule || length == KZ_DICOM_UNDEFINED) {
        const char vr[2] = {0, 0};
        KZdicom_skip_value(f, mode, group, element, length, vr);
        return 1;
    }
    void* field = rule->field(im);
    // Short values are binary numbers in the byte order of the mode, while the other kinds are
    // text.
    if (rule->kind == Kind::Short) {
        uint8_t b[2];
        if (length > f.remaining()) {
            to_end(f);
            return 1;
        }
        // A value shorter than 2 bytes leaves the field at its earlier value; of a longer one the
        // first number counts and the rest is passed over.
        if (length >= 2 && f.bytes(b, 2)) {
            *static_cast<int32_t*>(field) = (mode & KZ_DICOM_SWAP) ? be16(b) : le16(b);
            f.skip(length - 2);
        } else {
            f.skip(length);
        }
        return 1;
    }
    if (rule->kind == Kind::Text) {
        char* slot = static_cast<char*>(field);
        char tmp[64];
        // The slot is written only after a successful read, so a cut-off value doesn't wipe what
        // it held.
        if (KZdicom_read_value(f, length, rule->size, tmp) == 1) std::memcpy(slot, tmp, static_cast<size_t>(rule->size));
        return 1;
    }
    char text[1024];
    // The result is not tested: a value past the end of the file leaves empty text, with which
    // Position, Orientation and Spacing keep their earlier values and Sex becomes 3.
    KZdicom_read_value(f, length, sizeof text, text);
    switch (rule->kind) {
        case Kind::Real: *static_cast<double*>(field) = c_atof(text); break;
        case Kind::Age: *static_cast<int32_t*>(field) = c_atoi(text); break;
        case Kind::Sex: *static_cast<int32_t*>(field) = text[0] == 'M' ? 1 : text[0] == 'F' ? 2 : 3; break;
        case Kind::Position: parse_position(text, static_cast<double*>(field)); break;
        case Kind::Orientation: parse_orientation(text, static_cast<double*>(field)); break;
        case Kind::Rgb: {
            // Only the prefix is compared, so padding after RGB doesn't matter.
            if (std::strncmp(text, "RGB", 3) == 0) *static_cast<int32_t*>(field) = 1;
            // the kind as named, without its padding
            size_t k = std::strlen(text);
            while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == 0)) --k;
            // "MONOCHROME2 " is stored as "MONOCHROME2", cut if need be to leave room for the
            // terminating zero. read_encapsulated picks its colour rule by this text.
            const size_t keep = std::min(k, sizeof im->photometric - 1);
            std::memcpy(im->photometric, text, keep);
            im->photometric[keep] = 0;
            break;
        }
        case Kind::Spacing: parse_spacing(text, static_cast<double*>(field)); break;
        case Kind::Int: {
            const int32_t v = c_atoi(text);
            *static_cast<int32_t*>(field) = v;
            break;
        }
        // Trailing spaces are dropped so that equal identifiers compare equal as strings. With a
        // slot of 68 bytes at most 67 characters are kept.
        case Kind::Uid: {
            size_t k = std::strlen(text);
            while (k > 0 && text[k - 1] == ' ') --k;
            const size_t keep = std::min(k, static_cast<size_t>(rule->size - 1));
            char* slot = static_cast<char*>(field);
            std::memcpy(slot, text, keep);
            slot[keep] = 0;
            break;
        }
        default: break;
    }
    return 1;
}

}  // namespace

// This and the four readers after it fix the group and share the table. The caller has read the
// header, checked its group, and left the reader at the value.
int KZdicom_read_group0008(BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image) {
    return read_used_element(f, mode, 0x0008, element, length, image);
}
int KZdicom_read_group0010(BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image) {
    return read_used_element(f, mode, 0x0010, element, length, image);
}
int KZdicom_read_group0018(BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image) {
    return read_used_element(f, mode, 0x0018, element, length, image);
}
int KZdicom_read_group0020(BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image) {
    return read_used_element(f, mode, 0x0020, element, length, image);
}
// Fills the size, sample layout, frame count and rescale, which read_encapsulated relies on; this
// group must therefore be read before the pixel data.
int KZdicom_read_group0028(BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* image) {
    return read_used_element(f, mode, 0x0028, element, length, image);
}

// ---------------- functional groups of multi-frame images ----------------

namespace {

// Walks the items of a sequence whose header was just read; for each element of each item, on(item, ...) reads
// its value and gives true, or gives false to have it skipped. 1; 0 when the sequence runs past the end of the
// file or is not a sequence (the reader is then at the end).
template <class On>
int walk_items(BinReader& f, uint8_t mode, uint32_t length, const char vr[2], On on) {
    // As in skip_value_d, a UN of undefined length holds implicit little-endian data. The changed
    // mode is also handed to the callback, so that nested walks read the same encoding.
    if ((mode & KZ_DICOM_EXPLICIT) && vr[0] == 'U' && vr[1] == 'N' && length == KZ_DICOM_UNDEFINED)
        mode = KZ_DICOM_IMPLICIT;
    if (length != KZ_DICOM_UNDEFINED && length > f.remaining()) return to_end(f);
    // UINT64_MAX stands for an unknown end: the loop then runs until the delimiter, or until a
    // header read fails at the end of the file.
    const uint64_t seq_end = length == KZ_DICOM_UNDEFINED ? UINT64_MAX : f.tell() + length;
    for (int item = 0; f.tell() < seq_end; ++item) {
        uint16_t g = 0, e = 0;
        uint32_t len = 0;
        char v[2];
        if (KZdicom_read_tag_head_vr(f, mode, &g, &e, &len, v) != 1) return to_end(f);
        if (g == 0xFFFE && e == 0xE0DD) return 1;
        // Between items only another item or the closing delimiter may stand.
        if (g != 0xFFFE || e != 0xE000) return to_end(f);
        if (len != KZ_DICOM_UNDEFINED && len > f.remaining()) return to_end(f);
        const uint64_t item_end = len == KZ_DICOM_UNDEFINED ? UINT64_MAX : f.tell() + len;
        while (f.tell() < item_end) {
            uint16_t eg = 0, ee = 0;
            uint32_t elen = 0;
            char ev[2];
            if (KZdicom_read_tag_head_vr(f, mode, &eg, &ee, &elen, ev) != 1) return to_end(f);
            if (eg == 0xFFFE && ee == 0xE00D) break;
            if (elen != KZ_DICOM_UNDEFINED && elen > item_end - f.tell()) return to_end(f);
            // A callback that returns true must have dealt with the value itself, since nothing
            // here moves the reader past it.
            if (!on(item, f, mode, eg, ee, elen, ev) && KZdicom_skip_value(f, mode, eg, ee, elen, ev) != 1) return 0;
        }
        // Puts the reader back in step when the callback left it elsewhere. If a nested walk
        // failed and went to the end of the file, an item of known length costs only its remaining
        // elements, and the next item is still read.
        if (item_end != UINT64_MAX) f.seek(item_end);
    }
    return 1;
}

}  // namespace

// "0.5\0.75" gives 0.5 and 0.75. Without a backslash nothing is written and false tells the caller
// to keep no value.
bool kzdicom::parse_spacing(const char* s, double* spacing) {
    const char* b = std::strchr(s, '\\');
    if (!b) return false;
    spacing[0] = c_atof(s);
    spacing[1] = c_atof(b + 1);
    return true;
}

// Collects per-frame values with two nested walks: the item number of the outer sequence is the
// frame's index, and the first item of each kept group sequence holds the values. Each list in
// groups is indexed by frame.
int kzdicom::read_functional_groups(BinReader& f, uint8_t mode, uint32_t length, const char vr[2],
                                    FrameGroups* groups) {
    // the functional groups kept: the group's sequence, and the values of its first item kept and where
    struct Value {
        uint16_t group, element;
        size_t width;
        std::vector<std::vector<double>> FrameGroups::*to;
    };
    struct Kept {
        uint16_t group, sequence;
        std::vector<Value> values;
    };
    // Built once, on the first call, and only read afterwards.
    static const Kept kKept[] = {
        {0x0020, 0x9113, {{0x0020, 0x0032, 3, &FrameGroups::pos}}},                       // Plane Position
        {0x0020, 0x9116, {{0x0020, 0x0037, 6, &FrameGroups::ori}}},                       // Plane Orientation
        {0x0028, 0x9110, {{0x0028, 0x0030, 2, &FrameGroups::spacing},                     // Pixel Measures
                          {0x0018, 0x0050, 1, &FrameGroups::thickness}}},
        {0x0028, 0x9145, {{0x0028, 0x1052, 1, &FrameGroups::intercept},                   // Pixel Value
                          {0x0028, 0x1053, 1, &FrameGroups::slope}}}};                    // Transformation
    return walk_items(f, mode, length, vr,
                      [&](int item, BinReader& r, uint8_t m, uint16_t g, uint16_t e, uint32_t len, const char* v) {
                          const Kept* kept = nullptr;
                          for (const Kept& k : kKept)
                              if (k.group == g && k.sequence == e) kept = &k;
                          // The cap of 1048576 frames bounds how far the lists can grow from the
                          // number of items in a file.
                          if (!kept || item >= 1 << 20) return false;
                          // The result is dropped on purpose of the flow: true is returned either
                          // way, because the walk has already consumed the group or moved to the
                          // end of the file.
                          walk_items(r, m, len, v,
                                     [&](int inner, BinReader& rr, uint8_t, uint16_t vg, uint16_t ve, uint32_t vlen,
                                         const char*) {
                                         const Value* value = nullptr;
                                         for (const Value& k : kept->values)
                                             if (k.group == vg && k.element == ve) value = &k;
                                         // Returning false lets walk_items skip the element, so
                                         // later items of the group and tags not listed cost
                                         // nothing more.
                                         if (inner != 0 || !value || vlen == KZ_DICOM_UNDEFINED) return false;
                                         char text[1024] = "";
                                         // Returns true although nothing is kept, because
                                         // KZdicom_read_value has already moved the reader.
                                         if (KZdicom_read_value(rr, vlen, sizeof text, text) != 1) return true;
                                         // Starting values for what the text leaves out: unit axes
                                         // for an orientation, zeros otherwise.
                                         std::vector<double> vals = value->width == 6
                                                                        ? std::vector<double>{1, 0, 0, 0, 1, 0}
                                                                        : std::vector<double>(value->width, 0.0);
                                         if (value->width == 3)
                                             parse_position(text, vals.data());
                                         else if (value->width == 6)
                                             parse_orientation(text, vals.data());
                                         else if (value->width == 2 && !parse_spacing(text, vals.data()))
                                             return true;
                                         else if (value->width == 1)
                                             vals[0] = c_atof(text);
                                         std::vector<std::vector<double>>& list = groups->*(value->to);
                                         // The list grows to the frame's index, and frames without
                                         // the value stay empty. If only frames 0 and 2 carry a
                                         // position, the list has 3 entries and entry 1 is an
                                         // empty vector, which a user of the lists must allow for.
                                         if (static_cast<int>(list.size()) <= item)
                                             list.resize(static_cast<size_t>(item) + 1);
                                         list[static_cast<size_t>(item)] = vals;
                                         return true;
                                     });
                          return true;
                      });
}
