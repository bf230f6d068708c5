// The folder scan: series grouped by Series Instance UID, the named file's series first, paths sorted byte-wise,
// unreadable and hidden entries left out, and the explicit-VR retry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"

using namespace dcmtest;

namespace {

Image series(const std::string& uid, Enc enc = Enc::ExplicitLE) {
    Image im;
    im.series_uid = uid;
    im.enc = enc;
    return im;
}

struct Listed {
    int rc;
    KdicomSeriesList list;
};

Listed scan(const kz_test::TempDir& dir, const std::string& name) {
    Listed l;
    KZdicom_series_list_init(&l.list);
    l.rc = KZdicom_get_series_list(dir.path().c_str(), name.c_str(), &l.list);
    return l;
}

std::vector<std::string> series_paths(const Listed& l, int k, const kz_test::TempDir& dir) {
    std::vector<std::string> out;
    for (int i = 0; i < l.list.counts[k]; ++i) {
        const std::string& p = l.list.paths[static_cast<size_t>(l.list.first[k] + i)];
        out.push_back(p.substr(dir.path().size() + 1));
    }
    return out;
}

TEST(DicomScan, SeriesOfAMixedFolder) {
    kz_test::TempDir dir;
    put(dir, "IM2", make_file(series("1.1")));
    put(dir, "IM10", make_file(series("1.1", Enc::ImplicitLE)));  // another VR mode, the same series
    put(dir, "IM1", make_file(series("1.1")));
    put(dir, "b1", make_file(series("2.2", Enc::ExplicitBE)));
    put(dir, "b0", make_file(series("2.2")));
    Image nouid;
    nouid.has_series_uid = false;
    put(dir, "u1", make_file(nouid));
    put(dir, "notdicom.txt", Bytes(300, 'x'));  // no series identifier either
    put(dir, "tiny", Bytes(100, 0));            // shorter than 132 bytes: in no series
    put(dir, ".hidden", make_file(series("9.9")));
    mkdir(dir.file("sub").c_str(), 0755);
    put(dir, "sub/s1", make_file(series("8.8")));

    Listed l = scan(dir, "b1");
    ASSERT_EQ(l.rc, 1);
    ASSERT_EQ(l.list.nseries, 3);
    EXPECT_EQ(l.list.ids, (std::vector<std::string>{"2.2", "1.1", KZ_DICOM_UNKNOWN_UID}));
    EXPECT_EQ(l.list.counts, (std::vector<int32_t>{2, 3, 2}));
    EXPECT_EQ(l.list.first, (std::vector<int32_t>{0, 2, 5}));
    EXPECT_EQ(l.list.nfiles, 7);
    EXPECT_EQ(series_paths(l, 0, dir), (std::vector<std::string>{"b0", "b1"}));
    EXPECT_EQ(series_paths(l, 1, dir), (std::vector<std::string>{"IM1", "IM10", "IM2"}));
    EXPECT_EQ(series_paths(l, 2, dir), (std::vector<std::string>{"notdicom.txt", "u1"}));
    EXPECT_EQ(l.list.paths[0], dir.path() + "/b0");

    // the unknown series comes first when its file is named; a name not in the folder gives the first listed
    l = scan(dir, "u1");
    ASSERT_EQ(l.rc, 1);
    EXPECT_EQ(l.list.ids[0], KZ_DICOM_UNKNOWN_UID);
    l = scan(dir, "nosuch");
    ASSERT_EQ(l.rc, 1);
    EXPECT_EQ(l.list.ids[0], "1.1");  // IM1 sorts first

    KZdicom_series_list_free(&l.list);
    EXPECT_EQ(l.list.nfiles, 0);
    EXPECT_TRUE(l.list.paths.empty());
}

// A disc's DICOMDIR (any case of its name) beside the images is no series of its own.
TEST(DicomScan, DiscIndexBesideTheImagesIsPassedOver) {
    kz_test::TempDir dir;
    put(dir, "IM1", make_file(series("1.1")));
    put(dir, "IM2", make_file(series("1.1")));
    Image nouid;
    nouid.has_series_uid = false;
    put(dir, "DICOMDIR", make_file(nouid));
    put(dir, "dicomdir", make_file(nouid));
    Listed l = scan(dir, "IM1");
    ASSERT_EQ(l.rc, 1);
    EXPECT_EQ(l.list.nseries, 1);
    EXPECT_EQ(series_paths(l, 0, dir), (std::vector<std::string>{"IM1", "IM2"}));
    EXPECT_EQ(l.list.nfiles, 2);
    KZdicom_series_list_free(&l.list);
}

TEST(DicomScan, FailingFolders) {
    kz_test::TempDir dir;
    EXPECT_EQ(scan(dir, "x").rc, -1);  // empty
    mkdir(dir.file("d").c_str(), 0755);
    put(dir, ".h", make_file(series("1")));
    Listed l = scan(dir, "x");
    EXPECT_EQ(l.rc, -1);  // only a folder and a hidden file
    EXPECT_EQ(l.list.nseries, 0);
    put(dir, "tiny", Bytes(10, 0));
    EXPECT_EQ(scan(dir, "tiny").rc, -1);  // the named file is unreadable
    KdicomSeriesList list;
    EXPECT_EQ(KZdicom_get_series_list(dir.file("nosuch").c_str(), "x", &list), -1);
}

// A file whose transfer syntax says implicit VR but whose data set is explicit: the first read meets no pixel
// data, the scan switches to explicit VR, and files without "DICM" then fall out of every series.
TEST(DicomScan, ImplicitGuessRetriedAsExplicit) {
    kz_test::TempDir dir;
    Image wrong = series("3.3");
    wrong.tsyntax = "1.2.840.10008.1.2";  // declared implicit, written explicit
    put(dir, "a", make_file(wrong));
    put(dir, "b", make_file(series("3.3")));
    Image bare = series("3.3", Enc::ImplicitLE);
    bare.meta = false;
    put(dir, "c", make_file(bare));
    Listed l = scan(dir, "a");
    ASSERT_EQ(l.rc, 1);
    EXPECT_EQ(l.list.ids, (std::vector<std::string>{"3.3"}));
    EXPECT_EQ(series_paths(l, 0, dir), (std::vector<std::string>{"a", "b"}));
    KdicomImage im;
    ASSERT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "a", &im, 1), 1);
    EXPECT_EQ(im.pixels.size(), 24u);
    EXPECT_STREQ(im.patient_id, "ID42");
}

// An undeclared syntax is read as explicit VR; an implicit data set behind it is still found by the probe of its
// group length.
TEST(DicomScan, UndeclaredSyntaxFallsBackToTheProbe) {
    kz_test::TempDir dir;
    Image im = series("4.4", Enc::ImplicitLE);
    im.tsyntax = "1.2.3.999";
    im.group_length_0008 = true;
    put(dir, "f", make_file(im));
    KdicomImage out;
    ASSERT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1), 1);
    EXPECT_EQ(out.pixels.size(), 24u);
    Listed l = scan(dir, "f");
    ASSERT_EQ(l.rc, 1);
    EXPECT_EQ(l.list.ids[0], "4.4");
    // without the group length nothing tells: the file fails
    im.group_length_0008 = false;
    put(dir, "f", make_file(im));
    EXPECT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "f", &out, 1), -1);
}

TEST(DicomScan, ListingCapAndLongPaths) {
    kz_test::TempDir dir;
    const Bytes one = make_file(series("5.5"));
    for (int i = 0; i < KZ_DICOM_MAX_FILES + 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        put(dir, name, i < 4 ? one : Bytes(140, 0));
    }
    Listed l = scan(dir, "f05002");  // beyond the cap: the first listed file takes its place
    ASSERT_EQ(l.rc, 1);
    EXPECT_EQ(l.list.nfiles, KZ_DICOM_MAX_FILES);
    EXPECT_EQ(l.list.ids[0], "5.5");
    EXPECT_EQ(l.list.counts[0], 4);

    // a path of more than 511 bytes is listed and read as any other: no fixed buffer holds it
    kz_test::TempDir deep;
    const std::string folder = deep.path() + "/" + std::string(200, 'A') + "/" + std::string(200, 'B');
    std::filesystem::create_directories(folder);
    write_bytes(folder + "/x", one);
    const std::string longname(100, 'n');
    write_bytes(folder + "/" + longname, one);
    KdicomSeriesList list;
    ASSERT_EQ(KZdicom_get_series_list(folder.c_str(), "x", &list), 1);
    EXPECT_EQ(list.paths, (std::vector<std::string>{folder + "/" + longname, folder + "/x"}));
    KdicomImage im;
    EXPECT_EQ(KZdicom_read_fileinfo(folder.c_str(), "x", &im, 1), 1);
    EXPECT_EQ(KZdicom_read_fileinfo(folder.c_str(), longname.c_str(), &im, 1), 1);
    EXPECT_EQ(im.pixels.size(), 24u);
}

}  // namespace
