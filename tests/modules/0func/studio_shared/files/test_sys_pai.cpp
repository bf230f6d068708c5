// System file version upgrade and the patient file: patient and DICOM parts into objects, the patient rewrite
// and the upgrade of older patient layouts.
#include <cstring>
#include <array>
#include <filesystem>

#include "forms/KZforms_pai.h"
#include "files/KZfiles.h"
#include "modules/loader_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

// PatT takes the patient part and DicomT the DICOM part, with slice tables sized by nslice. NoPatT
// has none of the patient objects, and ShortDicomT differs from DicomT in tables fixed at one
// entry, for the two failure cases. "st" is an int here although the file stores the position as
// text.
constexpr const char* kPatient = R"V(
group PatT {
  string ptname; string ptid; int ptage; int ptsex; double ptheight; double ptweight; string ptbirthd;
  string stdate; string sthost; int strl; int stlocate; int st; string stname;
};
group NoPatT { int other; };
group DicomT {
  string dicomname; int intype; int filt1; int filt2; int filt3; int filt4; int filt5; int filt6;
  string sopuid; string maker; string mseries; double radvoltage; double radtime; double radampere;
  double radamount; double radpower; double tiltdeg; int nslice; double pixelx; double pixely; double imrow;
  double imclm; double imbitalc; double imbitstr; double imhibit; double imrsclin; double imrsclsl;
  double pix_repre; double thick[nslice]; double position[nslice];
};
group ShortDicomT {
  string dicomname; int intype; int filt1; int filt2; int filt3; int filt4; int filt5; int filt6;
  string sopuid; string maker; string mseries; double radvoltage; double radtime; double radampere;
  double radamount; double radpower; double tiltdeg; int nslice; double pixelx; double pixely; double imrow;
  double imclm; double imbitalc; double imbitstr; double imhibit; double imrsclin; double imrsclsl;
  double pix_repre; double thick[1]; double position[1];
};
PatT pat;
NoPatT nopat;
DicomT dicom;
ShortDicomT shortdicom;
)V";

// Each test puts a patient or system file into a temporary folder, runs one KZfiles function on it
// and checks the objects or the file read back. record() and write() make current patient files,
// while old layouts come from old_pai() as raw bytes. nfiles() shows whether a temporary file
// stayed behind.
class SysPai : public LoaderTest {
protected:
    // The base set-up has to come first, as the V text is loaded into the environment it prepares.
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_EQ(kz::kit::load_v_text(kPatient), 1) << messages();
        pai = dir.file("p.pai");
    }
    // A current patient file with a value in every field and n slices.
    PRJform_pai record(int n = 3) {
        // Starting from zeros keeps the bytes behind each text at zero, so whole files can be
        // compared.
        PRJform_pai p{};
        std::memcpy(p.magic, "PAI5.2", 6);
        p.intype = 4, p.filtflags = 0x18;
        std::strcpy(p.sopuid, "1.2.3"), std::strcpy(p.dicomname, "series");
        std::strcpy(p.ptname, "DOE^JANE"), std::strcpy(p.ptid, "ID-7");
        // Both floats have an exact binary form, so 55.25 comes back unchanged after widening to
        // double.
        p.ptage = 61, p.ptsex = 2, p.ptheight = 160.5f, p.ptweight = 55.25f;
        std::strcpy(p.ptbirthd, "19650101"), std::strcpy(p.stdate, "20240202"), std::strcpy(p.sthost, "ward");
        p.strl = 1, p.stlocate = 5;
        std::strcpy(p.st, "HFDL");
        std::strcpy(p.stname, "hip"), std::strcpy(p.maker, "maker"), std::strcpy(p.mseries, "model");
        p.radvoltage = 120, p.radtime = 1.5, p.radampere = 200, p.radamount = 300, p.radpower = 2.5, p.tiltdeg = -3;
        p.pixelx = 0.5, p.pixely = 0.75;
        // The tables belong to the fixture's vectors, not to the record. Another call to record()
        // refills them, and a record made here is not passed to KZforms_free_pai(), unlike one
        // that was read. For n = 3 they hold 1, 2, 3 and 0, 10.5, 21.
        p.nslice = n;
        thick.assign(n, 0), position.assign(n, 0);
        for (int k = 0; k < n; ++k) thick[k] = 1 + k, position[k] = 10.5 * k;
        p.thick = thick.data(), p.position = position.data();
        p.imrow = 512, p.imclm = 511, p.imbitalc = 16, p.imbitstr = 12, p.imhibit = 11;
        p.imrsclin = -1024, p.imrsclsl = 1, p.pix_repre = 1;
        return p;
    }
    void write(const PRJform_pai& p) { ASSERT_EQ(KZforms_write_pai(pai.c_str(), &p), 1); }
    // Subfolders are not counted; a result of 1 after an operation means that nothing but the
    // patient file is there.
    size_t nfiles() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    std::string pai;
    std::vector<double> thick, position;
};

TEST_F(SysPai, SystemUpgradeByVersionAndEdition) {
    struct Case {
        const char* magic;
        // The edition picks the letter behind "SYS130": 1 gives a, 2 gives b, 3 gives d, 4 gives
        // g, and 0 or 5 give none. A file that is already current keeps its own letter, as
        // "SYS130g" does with edition 1.
        int edition;
        int want;
        const char* after;
    };
    const Case cases[] = {
        {"SYS130g", 1, 1, "SYS130g"}, {"SYS6.0", 2, 1, "SYS130b"}, {"SYS120", 1, 1, "SYS130a"},
        {"SYS9.0", 3, 1, "SYS130d"},  {"SYS100", 4, 1, "SYS130g"}, {"SYS8.0", 0, 1, "SYS130"},
        {"SYS7.0", 5, 1, "SYS130"},   {"SYS5.2", 2, -1, "SYS5.2"}, {"SYS2.0", 1, -1, "SYS2.0"},
        {"SYS999", 1, -1, "SYS999"},  {"XYZ130", 1, -1, "XYZ130"},
    };
    const std::string sys = dir.file("proj.sys");
    for (const Case& c : cases) {
        PRJform_sys s{};
        std::memcpy(s.magic, c.magic, std::strlen(c.magic));
        for (int k = 0; k < KZ_SYS_NFLAG; ++k) s.flags[k] = k % 3;
        s.extra[0] = 77, s.extra[1] = -4;
        // The file is put together by hand as 8 bytes of magic and then 4-byte integers, so the
        // test does not lean on a writer. The flags run 0, 1, 2, 0 and so on, which would reveal a
        // shifted field.
        Bytes b(s.magic, s.magic + 8);
        for (int32_t v : s.flags) b.insert(b.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 4);
        for (int32_t v : s.extra) b.insert(b.end(), reinterpret_cast<char*>(&v), reinterpret_cast<char*>(&v) + 4);
        write_bytes(sys, b);
        // The converter is given the name of a neighbouring "proj.geom" and has to find "proj.sys"
        // beside it.
        EXPECT_EQ(KZfiles_convert_system(c.edition, dir.file("proj.geom").c_str()), c.want) << c.magic;
        Bytes want = b;
        // All 8 bytes are cleared before the new text goes in, so leftovers of the old magic would
        // fail the comparison. Everything behind the magic has to stay. For the refused versions
        // "after" equals the old magic.
        std::memset(want.data(), 0, 8);
        std::memcpy(want.data(), c.after, std::strlen(c.after));
        EXPECT_EQ(read_bytes(sys), want) << c.magic;
    }
    EXPECT_EQ(KZfiles_convert_system(1, dir.file("missing").c_str()), -1);
}

TEST_F(SysPai, PatientReadAndRewriteKeepTheStoredValues) {
    write(record());
    const Bytes before = read_bytes(pai);
    ASSERT_EQ(KZfiles_read_pai(pai.c_str(), obj("pat")), 1);
    EXPECT_EQ(gets(obj("pat"), "ptname"), "DOE^JANE");
    // The file counts ptsex and strl from 1 and the objects from 0, so 2 is read as 1 and 1 as 0.
    // stlocate is passed on as it is. The rewrite has to add the one again, or the values would
    // sink with every round.
    EXPECT_EQ(geti(obj("pat"), "ptsex"), 1);
    EXPECT_EQ(geti(obj("pat"), "strl"), 0);
    EXPECT_EQ(geti(obj("pat"), "stlocate"), 5);
    EXPECT_EQ(geti(obj("pat"), "st"), 5);
    EXPECT_DOUBLE_EQ(getr(obj("pat"), "ptweight"), 55.25);
    EXPECT_EQ(gets(obj("pat"), "sthost"), "ward");
    // a read followed by a rewrite gives the same file: no value drifts
    ASSERT_EQ(KZfiles_rewrite_pai(pai.c_str(), obj("pat")), 1);
    EXPECT_EQ(read_bytes(pai), before);
    EXPECT_EQ(nfiles(), 1u);
}

TEST_F(SysPai, PositionTextsAndCodes) {
    // Text behind a known position is ignored, so "FFPX" still gives 2. An empty or incomplete
    // text such as "HFD" falls back to 7.
    const std::pair<const char*, int> reads[] = {{"HFP", 0}, {"HFS", 1},  {"FFPX", 2}, {"FFS", 3}, {"HFDR", 4},
                                                 {"HFDL", 5}, {"FFDR", 6}, {"FFDL", 7}, {"", 7},    {"HFD", 7}};
    for (auto [text, code] : reads) {
        PRJform_pai p = record();
        // Cleared first because record() stores "HFDL": copying the three letters of "HFP" over it
        // would leave "HFPL".
        std::memset(p.st, 0, sizeof p.st);
        std::memcpy(p.st, text, std::strlen(text));
        write(p);
        ASSERT_EQ(KZfiles_read_pai(pai.c_str(), obj("pat")), 1);
        EXPECT_EQ(geti(obj("pat"), "st"), code) << text;
    }
    // Codes outside the table, here 12 and -1, are written as "FFDL", the text of code 7.
    const std::pair<int, const char*> writes[] = {{0, "HFP"}, {6, "FFDR"}, {7, "FFDL"}, {12, "FFDL"}, {-1, "FFDL"}};
    for (auto [code, text] : writes) {
        OMset_int_val(OMfind_str_subobj(obj("pat"), "st", OM_OBJ_RW), code);
        ASSERT_EQ(KZfiles_rewrite_pai(pai.c_str(), obj("pat")), 1);
        PRJform_pai back{};
        ASSERT_EQ(KZforms_read_pai(pai.c_str(), &back), 1);
        EXPECT_EQ(std::string(back.st, strnlen(back.st, 16)), text) << code;
        EXPECT_EQ(back.st[15], 0);
        KZforms_free_pai(&back);
    }
}

TEST_F(SysPai, RewriteCutsLongTextsAndFallsBackForMissingObjects) {
    write(record());
    ASSERT_EQ(KZfiles_read_pai(pai.c_str(), obj("pat")), 1);
    OMset_str_val(OMfind_str_subobj(obj("pat"), "ptname", OM_OBJ_RW), std::string(100, 'N').c_str());
    OMset_str_val(OMfind_str_subobj(obj("pat"), "stdate", OM_OBJ_RW), "");
    ASSERT_EQ(KZfiles_rewrite_pai(pai.c_str(), obj("pat")), 1);
    PRJform_pai back{};
    ASSERT_EQ(KZforms_read_pai(pai.c_str(), &back), 1);
    // The field has 64 bytes and the last is kept for the terminator, so 63 of the 100 letters
    // remain.
    EXPECT_EQ(std::string(back.ptname, strnlen(back.ptname, 64)), std::string(63, 'N'));
    EXPECT_EQ(back.stdate[0], 0) << "an empty text is written empty";
    EXPECT_EQ(back.nslice, 3);
    // The slice tables survive a patient rewrite although the group has no such members: the third
    // position is still 10.5 * 2.
    EXPECT_EQ(back.position[2], 21.0);
    KZforms_free_pai(&back);
    // a group without the patient objects: every field takes its fallback, the DICOM part stays
    ASSERT_EQ(KZfiles_rewrite_pai(pai.c_str(), obj("nopat")), 1);
    ASSERT_EQ(KZforms_read_pai(pai.c_str(), &back), 1);
    EXPECT_STREQ(back.ptname, "unknown");
    EXPECT_STREQ(back.stname, "unknown");
    // 3 is the number in the file; by the shift of one seen in the read test it stands for 2 in
    // the objects.
    EXPECT_EQ(back.ptsex, 3);
    EXPECT_EQ(back.strl, 3);
    EXPECT_EQ(back.stlocate, 0);
    EXPECT_EQ(back.ptage, 0);
    EXPECT_STREQ(back.st, "FFDL");
    EXPECT_STREQ(back.maker, "maker");
    EXPECT_EQ(back.imrow, 512);
    KZforms_free_pai(&back);
    // Reading is stricter than rewriting: the same group that was accepted with fallbacks above is
    // refused when it should receive the values.
    EXPECT_EQ(KZfiles_read_pai(pai.c_str(), obj("nopat")), -1);
    EXPECT_EQ(KZfiles_rewrite_pai(dir.file("none.pai").c_str(), obj("pat")), -1);
    EXPECT_EQ(KZfiles_read_pai(dir.file("none.pai").c_str(), obj("pat")), -1);
}

TEST_F(SysPai, DicomPartWithFiltersAndSliceTables) {
    // filt3 is a choice made from several bits together: 0x1C gives 1, 0x18 gives 2 and 0x10 alone
    // gives 3. The others are plain switches, so 0x63 = 0x40 + 0x20 + 0x02 + 0x01 turns on filt1,
    // filt2, filt4 and filt5.
    const std::pair<int, std::array<int, 6>> filters[] = {
        {0x1C, {0, 0, 1, 0, 0, 0}}, {0x18, {0, 0, 2, 0, 0, 0}}, {0x10, {0, 0, 3, 0, 0, 0}},
        {0x80, {0, 0, 0, 0, 0, 1}}, {0x63, {1, 1, 0, 1, 1, 0}}, {0, {0, 0, 0, 0, 0, 0}}};
    for (auto [bits, want] : filters) {
        PRJform_pai p = record();
        p.filtflags = bits;
        write(p);
        ASSERT_EQ(KZfiles_read_pai_dicom(pai.c_str(), obj("dicom")), 1);
        const char* names[6] = {"filt1", "filt2", "filt3", "filt4", "filt5", "filt6"};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(geti(obj("dicom"), names[k]), want[k]) << bits << " " << names[k];
    }
    EXPECT_EQ(gets(obj("dicom"), "mseries"), "model");
    EXPECT_DOUBLE_EQ(getr(obj("dicom"), "imrow"), 512);
    EXPECT_DOUBLE_EQ(getr(obj("dicom"), "tiltdeg"), -3);
    // The fixture's vectors still hold what the last record() put into the file.
    EXPECT_EQ(values(obj("dicom"), "thick"), thick);
    EXPECT_EQ(values(obj("dicom"), "position"), position);
    // tables shorter than the slice count are never overrun
    EXPECT_EQ(KZfiles_read_pai_dicom(pai.c_str(), obj("shortdicom")), -1);
    // The file has three slices and the table one entry; the read fails and the entry keeps its 0.
    EXPECT_EQ(values(obj("shortdicom"), "thick"), std::vector<double>{0});
}

// Old layouts written field by field.
Bytes old_pai(bool v50, int32_t n) {
    Bytes b;
    auto raw = [&](const void* p, size_t k) { b.insert(b.end(), static_cast<const char*>(p), static_cast<const char*>(p) + k); };
    auto i32 = [&](int32_t v) { raw(&v, 4); };
    auto f64 = [&](double v) { raw(&v, 8); };
    // Fills up with zeros to the field width; a text as long as the field would get no terminator.
    auto text = [&](const char* s, size_t k) {
        std::string t(s);
        t.resize(k, '\0');
        raw(t.data(), k);
    };
    text(v50 ? "PAI5.0" : "PAI2.0", 8);
    if (v50) i32(3), i32(0x44);
    text("uid", 64), i32(n), text("dicom", 64), text("OLD^NAME", 64), text("id", 64);
    i32(70), i32(1);
    float h = 170.0f, w = 60.0f;
    raw(&h, 4), raw(&w, 4);
    text("19500101", 16), text("20000101", 16), i32(2), i32(9), text("FFS", 16), text("study", 64);
    f64(0.4), f64(0.6);
    for (int k = 0; k < n; ++k) f64(2.0 + k);
    for (int k = 0; k < n; ++k) f64(-5.0 * k);
    i32(256), i32(255), i32(16), i32(12), i32(11), f64(-1000), f64(1), i32(0);
    return b;
}

TEST_F(SysPai, OldPatientFilesAreUpgraded) {
    write_bytes(pai, old_pai(false, 0));
    // Pins the hand-built layouts: 460 bytes without slices, 8 more for the two extra integers of
    // 5.0, and 16 per slice for its thickness and position.
    ASSERT_EQ(old_pai(false, 0).size(), 460u);
    ASSERT_EQ(old_pai(true, 2).size(), 468u + 32u);
    // The name of a neighbouring "p.sys" is enough; the converter upgrades "p.pai" beside it.
    ASSERT_EQ(KZfiles_convert_pai(dir.file("p.sys").c_str()), 1);
    EXPECT_EQ(read_bytes(pai).size(), 708u);
    PRJform_pai p{};
    ASSERT_EQ(KZforms_read_pai(pai.c_str(), &p), 1);
    // Fields the old layout does not have come out as zero or empty, among them the two integers
    // that 5.0 added.
    EXPECT_EQ(p.intype, 0);
    EXPECT_EQ(p.filtflags, 0);
    EXPECT_EQ(p.sthost[0], 0);
    EXPECT_EQ(p.radpower, 0.0);
    EXPECT_STREQ(p.ptname, "OLD^NAME");
    EXPECT_EQ(p.imclm, 255);
    KZforms_free_pai(&p);

    write_bytes(pai, old_pai(true, 2));
    ASSERT_EQ(KZfiles_convert_pai(pai.c_str()), 1);
    ASSERT_EQ(KZforms_read_pai(pai.c_str(), &p), 1);
    EXPECT_EQ(p.intype, 3);
    EXPECT_EQ(p.filtflags, 0x44);
    EXPECT_EQ(p.stlocate, 9);
    EXPECT_STREQ(p.st, "FFS");
    EXPECT_EQ(p.pixely, 0.6);
    EXPECT_EQ(std::vector<double>(p.thick, p.thick + 2), (std::vector<double>{2, 3}));
    // The first position was written as -5.0 * 0, a negative zero, which still compares equal to
    // 0.
    EXPECT_EQ(std::vector<double>(p.position, p.position + 2), (std::vector<double>{0, -5}));
    EXPECT_EQ(p.imrsclin, -1000);
    KZforms_free_pai(&p);
    // a current file stays as it is
    const Bytes current = read_bytes(pai);
    EXPECT_EQ(KZfiles_convert_pai(pai.c_str()), 1);
    EXPECT_EQ(read_bytes(pai), current);
    EXPECT_EQ(nfiles(), 1u);
}

TEST_F(SysPai, BrokenPatientFilesAreLeftUnchanged) {
    // No file has been written yet: a missing patient file gives 0, a broken one -1.
    EXPECT_EQ(KZfiles_convert_pai(pai.c_str()), 0);
    Bytes cut = old_pai(true, 4);
    cut.resize(cut.size() - 1);
    Bytes huge = old_pai(false, 1);
    const int32_t big = 1 << 28;
    // The slice count of a 2.0 file sits at byte 72, behind the 8 of magic and 64 of uid. With
    // 2^28 slices the tables would take 2^28 * 16 = 2^32 bytes, which a 32-bit size would wrap to
    // 0, while the file holds a single slice.
    std::memcpy(huge.data() + 72, &big, 4);
    Bytes other = old_pai(false, 1);
    std::memcpy(other.data(), "PAI4.0", 6);
    // The last entry is shorter than the magic itself.
    for (const Bytes& b : {cut, huge, other, Bytes(5, 'P')}) {
        write_bytes(pai, b);
        EXPECT_EQ(KZfiles_convert_pai(pai.c_str()), -1);
        EXPECT_EQ(read_bytes(pai), b);
        EXPECT_EQ(nfiles(), 1u);
    }
    // a name whose temporary form would not fit a path
    const std::string longname = dir.file(std::string(KZ_PATH_LEN - dir.path().size() - 6, 'x'));
    // No such file exists, yet the answer is -1 and not the 0 of a missing file, so the length of
    // the name decides first.
    EXPECT_EQ(KZfiles_convert_pai(longname.c_str()), -1);
}

}  // namespace
