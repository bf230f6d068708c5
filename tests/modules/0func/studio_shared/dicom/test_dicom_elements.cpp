// Encoding detection and element reading: the mode each kind of file is read in, its series identifier, and the
// header values of the image record.
#include <gtest/gtest.h>

#include <cstring>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"

using namespace dcmtest;

namespace {

struct Read {
    int rc;
    KdicomImage im;
};

Read read_file(const kz_test::TempDir& dir, const std::string& name, int with_pixels = 1) {
    Read r;
    r.rc = KZdicom_read_fileinfo(dir.path().c_str(), name.c_str(), &r.im, with_pixels);
    return r;
}

TEST(DicomFormat, ModeSyntaxAndSeriesOfEachEncoding) {
    kz_test::TempDir dir;
    struct Case {
        const char* what;
        Image im;
        int rc;
        uint8_t mode;
        const char* ts;
        const char* name;  // the transfer syntax as the system's texts name it
    };
    Image il, el, eb, bare, nosyntax, lossless, other, nouid;
    il.enc = Enc::ImplicitLE;
    eb.enc = Enc::ExplicitBE;
    bare.enc = Enc::ImplicitLE;
    bare.meta = false;
    nosyntax.enc = Enc::ImplicitLE;
    nosyntax.meta_syntax = false;
    lossless.lossless = true;
    other.tsyntax = "1.2.840.10008.1.2.4.57";
    nouid.has_series_uid = false;
    const Case cases[] = {
        {"implicit LE", il, 1, KZ_DICOM_IMPLICIT, "1.2.840.10008.1.2", "implicit VR little endian"},
        {"explicit LE", el, 1, KZ_DICOM_EXPLICIT, "1.2.840.10008.1.2.1", "explicit VR little endian"},
        {"explicit BE", eb, 1, KZ_DICOM_EXPLICIT | KZ_DICOM_SWAP, "1.2.840.10008.1.2.2", "explicit VR big endian"},
        {"bare data set", bare, 1, 0, "", ""},
        {"meta without syntax", nosyntax, 1, KZ_DICOM_IMPLICIT, "", ""},
        {"lossless is explicit LE", lossless, 1, KZ_DICOM_EXPLICIT, "1.2.840.10008.1.2.4.70",
         "JPEG lossless, first-order prediction"},
        {"other syntax is explicit LE", other, 1, KZ_DICOM_EXPLICIT, "1.2.840.10008.1.2.4.57", "JPEG lossless"},
        {"no series identifier", nouid, 0, KZ_DICOM_EXPLICIT, "1.2.840.10008.1.2.1", "explicit VR little endian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = put(dir, "f", make_file(c.im));
        uint8_t mode = 0xFF;
        char uid[256], ts[256];
        EXPECT_EQ(KZdicom_check_format(path.c_str(), &mode, uid, sizeof uid, ts), c.rc);
        EXPECT_EQ(mode, c.mode);
        EXPECT_STREQ(ts, c.ts);
        EXPECT_STREQ(uid, c.rc == 1 ? "1.2.3.4.5" : "");
        EXPECT_STREQ(KZdicom_syntax_name(ts), c.name);
    }
    // a value's padding is no part of the identifier; a longer or shorter one is another syntax
    EXPECT_STREQ(KZdicom_syntax_name("1.2.840.10008.1.2.5 "), "RLE lossless");
    EXPECT_STREQ(KZdicom_syntax_name("1.2.840.10008.1.2.4.700"), "");
    EXPECT_STREQ(KZdicom_syntax_name("1.2.840.10008.1.2.4.9"), "");
    EXPECT_STREQ(KZdicom_syntax_name(nullptr), "");
}

TEST(DicomFormat, BareDataSetByteOrderFromFirstLengths) {
    kz_test::TempDir dir;
    // the first element of length 8 reads 8 little-endian and 134217728 big-endian: little-endian
    DataSet le;
    le.enc = Enc::ImplicitLE;
    le.text(0x0008, 0x0020, "DA", "20240102");
    le.text(0x0020, 0x000E, "UI", "9.8.7");
    le.out.resize(200, 0);
    uint8_t mode = 0xFF;
    char uid[256], ts[256];
    EXPECT_EQ(KZdicom_check_format(put(dir, "le", le.out).c_str(), &mode, uid, sizeof uid, ts), 1);
    EXPECT_EQ(mode, 0);
    EXPECT_STREQ(uid, "9.8.7");
    // three zero lengths leave the order open: little-endian
    Bytes zeros(200, 0);
    EXPECT_EQ(KZdicom_check_format(put(dir, "z", zeros).c_str(), &mode, uid, sizeof uid, ts), 0);
    EXPECT_EQ(mode, 0);
}

TEST(DicomFormat, UnreadableAndShortFiles) {
    kz_test::TempDir dir;
    uint8_t mode = 0;
    char uid[256] = "x", ts[256] = "y";
    EXPECT_EQ(KZdicom_check_format(dir.file("missing").c_str(), &mode, uid, sizeof uid, ts), -1);
    EXPECT_STREQ(uid, "");
    EXPECT_STREQ(ts, "");
    EXPECT_EQ(KZdicom_check_format(put(dir, "short", Bytes(131, 0)).c_str(), &mode, uid, sizeof uid, ts), -1);
    EXPECT_EQ(KZdicom_check_format(dir.path().c_str(), &mode, uid, sizeof uid, ts), -1);  // a folder
    // the series identifier with a given mode needs "DICM"
    Image bare;
    bare.enc = Enc::ImplicitLE;
    bare.meta = false;
    EXPECT_EQ(KZdicom_read_series_uid(put(dir, "bare", make_file(bare)).c_str(), 0, uid, sizeof uid), -1);
    Image el;
    EXPECT_EQ(KZdicom_read_series_uid(put(dir, "el", make_file(el)).c_str(), KZ_DICOM_EXPLICIT, uid, 4), 1);
    EXPECT_STREQ(uid, "1.2");  // cut to the caller's size
}

TEST(DicomElements, HeaderValuesInEveryEncoding) {
    kz_test::TempDir dir;
    for (Enc enc : {Enc::ImplicitLE, Enc::ExplicitLE, Enc::ExplicitBE}) {
        for (bool meta : {true, false}) {
            if (!meta && enc != Enc::ImplicitLE) continue;  // a bare data set is implicit VR
            Image im;
            im.enc = enc;
            im.meta = meta;
            im.photometric = "MONOCHROME1";
            im.before_pixels = [](DataSet& d) { d.text(0x0028, 0x0030, "DS", "0.75\\0.5"); };
            SCOPED_TRACE(std::to_string(static_cast<int>(enc)) + (meta ? " with meta" : " bare"));
            put(dir, "f", make_file(im));
            Read r = read_file(dir, "f");
            ASSERT_EQ(r.rc, 1);
            EXPECT_STREQ(r.im.patient_name, "Doe^John");
            EXPECT_STREQ(r.im.patient_id, "ID42");
            EXPECT_EQ(r.im.age, 45);
            EXPECT_EQ(r.im.sex, 1);
            EXPECT_STREQ(r.im.birth_date, "19700101");
            EXPECT_STREQ(r.im.study_date, "20240102");
            EXPECT_STREQ(r.im.institution, "General ");  // the value's padding is kept
            EXPECT_STREQ(r.im.physician, "Ref^Doc ");
            EXPECT_STREQ(r.im.manufacturer, "Maker ");
            EXPECT_STREQ(r.im.kernel, "B30f");
            EXPECT_DOUBLE_EQ(r.im.kvp, 120);
            EXPECT_DOUBLE_EQ(r.im.exposure_time, 500);
            EXPECT_DOUBLE_EQ(r.im.tube_current, 250.5);
            EXPECT_DOUBLE_EQ(r.im.generator_power, 30);
            EXPECT_DOUBLE_EQ(r.im.gantry_tilt, -1.5);
            EXPECT_DOUBLE_EQ(r.im.slice_thickness, 1.25);
            EXPECT_DOUBLE_EQ(r.im.position[0], -100.5);
            EXPECT_DOUBLE_EQ(r.im.position[1], -80.25);
            EXPECT_DOUBLE_EQ(r.im.position[2], 30.75);
            EXPECT_DOUBLE_EQ(r.im.slice_location, 30.75);
            EXPECT_EQ(r.im.rows, 4);
            EXPECT_EQ(r.im.columns, 6);
            EXPECT_EQ(r.im.bits_allocated, 16);
            EXPECT_EQ(r.im.bits_stored, 12);
            EXPECT_EQ(r.im.high_bit, 11);
            EXPECT_EQ(r.im.pixel_representation, 0);
            EXPECT_DOUBLE_EQ(r.im.rescale_intercept, -1024);
            EXPECT_DOUBLE_EQ(r.im.rescale_slope, 1);
            EXPECT_EQ(r.im.pixels.size(), 24u);
            // what the volume is built from: the kind, the series, the frames and their geometry, the spacing
            EXPECT_STREQ(r.im.photometric, "MONOCHROME1");
            EXPECT_STREQ(r.im.series_uid, "1.2.3.4.5");
            EXPECT_EQ(r.im.nframes, 1);
            EXPECT_EQ(r.im.frame_position, (std::vector<double>{-100.5, -80.25, 30.75}));
            EXPECT_EQ(r.im.frame_orientation, (std::vector<double>{1, 0, 0, 0, 1, 0}));
            EXPECT_DOUBLE_EQ(r.im.pixel_spacing[0], 0.75);
            EXPECT_DOUBLE_EQ(r.im.pixel_spacing[1], 0.5);
            EXPECT_STREQ(r.im.decoder, "native");
            EXPECT_STREQ(r.im.tsyntax, meta ? dcmtest::syntax_of(im).c_str() : "");
        }
    }
}

TEST(DicomElements, TextRulesOfPositionOrientationSexAgeAndSlots) {
    kz_test::TempDir dir;
    struct Case {
        std::string position, orientation, sex, age, name;
        double pos[3], ori[6];
        int sex_code, age_value;
        const char* stored_name;
    } cases[] = {
        {"1.5\\-2\\30.25", "-1\\0\\0\\0\\-1\\0", "F", " 7", "A", {1.5, -2, 30.25}, {-1, 0, 0, 0, -1, 0}, 2, 7, "A "},
        {"1.5\\-2", "0\\1\\0", "O", "abc", "B", {1.5, -2, -2}, {0, 1, 0, 0, 1, 0}, 3, 0, "B "},
        {"1.5", "1\\0\\0\\0\\0", "", "012D", "", {0, 0, 0}, {1, 0, 0, 0, 1, 0}, 3, 12, ""},
        {" +2.5e1\\x\\-3", "1\\0\\0\\0\\1\\-0.5", "Male", "", std::string(100, 'N'), {25, 0, -3},
         {1, 0, 0, 0, 1, -0.5}, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        Image im;
        im.position = c.position;
        im.orientation = c.orientation;
        im.sex = c.sex;
        im.age = c.age;
        im.patient_name = c.name;
        put(dir, "f", make_file(im));
        Read r = read_file(dir, "f", 0);
        SCOPED_TRACE(c.position + " " + c.orientation);
        ASSERT_EQ(r.rc, 1);
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(r.im.position[k], c.pos[k]);
        for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(r.im.orientation[k], c.ori[k]);
        EXPECT_EQ(r.im.sex, c.sex_code);
        EXPECT_EQ(r.im.age, c.age_value);
        if (c.stored_name)
            EXPECT_STREQ(r.im.patient_name, c.stored_name);
        else
            EXPECT_EQ(std::string(r.im.patient_name), std::string(63, 'N'));  // cut to the slot
        EXPECT_TRUE(r.im.pixels.empty());
    }
}

TEST(DicomElements, RawNameBytesAndDefaultsOfMissingElements) {
    kz_test::TempDir dir;
    Image im;
    im.patient_name = "M\xfcller^J\xf6rg";             // Latin-1
    im.institution = "\xe7\x97\x85\xe9\x99\xa2";       // UTF-8
    im.has_pixrep = false;
    put(dir, "f", make_file(im));
    Read r = read_file(dir, "f");
    ASSERT_EQ(r.rc, 1);
    EXPECT_STREQ(r.im.patient_name, "M\xfcller^J\xf6rg ");
    EXPECT_STREQ(r.im.institution, "\xe7\x97\x85\xe9\x99\xa2");
    EXPECT_EQ(r.im.pixel_representation, 1);  // absent: signed
    KdicomImage d;
    KZdicom_image_init(&d);
    EXPECT_EQ(d.sex, 3);
    EXPECT_DOUBLE_EQ(d.rescale_slope, 1);
    EXPECT_DOUBLE_EQ(d.orientation[4], 1);
    EXPECT_EQ(d.samples_per_pixel, 1);
}

// Elements that must be passed over whole before the pixel data: 4-byte-length VRs, nested sequences and items
// of undefined length (with a delimiter pattern inside a value), an undefined-length UN, an item of defined
// length, and a group-0028 number whose value is longer than 2 bytes.
TEST(DicomElements, SkipsLongVrsAndNestedSequences) {
    kz_test::TempDir dir;
    for (Enc enc : {Enc::ImplicitLE, Enc::ExplicitLE, Enc::ExplicitBE}) {
        Image im;
        im.enc = enc;
        im.before_pixels = [enc](DataSet& d) {
            if (enc != Enc::ImplicitLE) {
                d.text(0x0008, 0x0119, "UC", std::string(300, 'c'));
                d.text(0x0008, 0x0120, "UR", "http://example.invalid/x");
                d.raw(0x0018, 0x9999, "OD", Bytes(16, 0x40));
            }
            // sequence (undefined) > item (undefined) > sequence (undefined) > item (defined) holding bytes that
            // look like a sequence delimiter
            d.head(0x0018, 0x9346, "SQ", 0xFFFFFFFF);
            d.item_head(0xFFFFFFFF);
            d.text(0x0008, 0x0100, "SH", "CODE");
            d.head(0x0008, 0x2218, "SQ", 0xFFFFFFFF);
            DataSet inner;
            inner.enc = enc;
            inner.raw(0x0009, 0x0010, "OB", {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
            d.item_head(static_cast<uint32_t>(inner.out.size()));
            d.out.insert(d.out.end(), inner.out.begin(), inner.out.end());
            d.delimiter(0xE0DD);
            d.delimiter(0xE00D);
            d.delimiter(0xE0DD);
            // a slice location inside no sequence after them is still read
            d.text(0x0020, 0x1041, "DS", "-7.5");
            if (enc == Enc::ExplicitLE) {
                // an undefined-length UN holds implicit VR inside
                d.head(0x0029, 0x1010, "UN", 0xFFFFFFFF);
                d.item_head(0xFFFFFFFF);
                DataSet imp;
                imp.enc = Enc::ImplicitLE;
                imp.text(0x0029, 0x0010, "LO", "X");
                d.out.insert(d.out.end(), imp.out.begin(), imp.out.end());
                d.delimiter(0xE00D);
                d.delimiter(0xE0DD);
                // bits stored given with 4 bytes: the first 2 count
                d.head(0x0028, 0x0101, "UL", 4);
                d.u32(12);
            }
        };
        put(dir, "f", make_file(im));
        SCOPED_TRACE(static_cast<int>(enc));
        Read r = read_file(dir, "f");
        ASSERT_EQ(r.rc, 1);
        EXPECT_DOUBLE_EQ(r.im.slice_location, -7.5);
        EXPECT_EQ(r.im.bits_stored, 12);
        ASSERT_EQ(r.im.pixels.size(), 24u);
        EXPECT_EQ(r.im.pixels[1], 42 - 1024);
    }
}

// Element-level calls on a file of their own: the search leaves the reader where it was when nothing matches,
// and a text value longer than its slot moves the reader past the value.
TEST(DicomElements, FindTagAndReadValueKeepThePosition) {
    kz_test::TempDir dir;
    DataSet d;
    d.enc = Enc::ExplicitLE;
    d.text(0x0008, 0x0070, "LO", "ABCDEFGHIJ");
    d.text(0x0010, 0x0010, "PN", "Z");
    const std::string path = put(dir, "f", d.out);
    kz::BinReader f(path);
    uint32_t len = 0;
    EXPECT_EQ(KZdicom_find_tag(f, KZ_DICOM_EXPLICIT, 0x0020, 0x000E, &len), -1);
    EXPECT_EQ(f.tell(), 0u);
    ASSERT_EQ(KZdicom_find_tag(f, KZ_DICOM_EXPLICIT, 0x0008, 0x0070, &len), 1);
    EXPECT_EQ(len, 10u);
    char text[5];
    EXPECT_EQ(KZdicom_read_value(f, len, sizeof text, text), 1);
    EXPECT_STREQ(text, "ABCD");
    EXPECT_EQ(f.tell(), 18u);
    EXPECT_EQ(KZdicom_read_value(f, 1000, sizeof text, text), -1);  // longer than the file
    EXPECT_STREQ(text, "");
    EXPECT_EQ(f.tell(), f.size());
}

}  // namespace
