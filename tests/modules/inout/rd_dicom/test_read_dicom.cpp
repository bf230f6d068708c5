// read_dicom: the panel states, the series list, the file information and preview, the slice ordering, series
// and slice picks, and the DICOM list file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "dicom/KZdicom.h"
#include "dicom_panel.h"

using dcmpanel::Slice;

namespace {

// The first row of rd.info.dir_string once series are found. The exact list check and the "C" row
// of the language cases share it, so a change of the English heading is made in one place.
const char* const kHeadingEn = "No.   - Slice - Identification NO.";

class ReadDicom : public DicomPanelTest {
protected:
    // Checks the state left when nothing is shown: counts at zero, one message row in each list
    // and an empty preview. activate is a parameter because this state comes in two kinds: 0 when
    // no file is named, 1 after a cancel or an accept, when the name is still there to search. The
    // names in name1, name2 and filename are not looked at, so a test that cares about them checks
    // them itself.
    void expect_cleared(int activate, const std::string& dir_row, const std::string& file_row) {
        EXPECT_EQ(geti("rd.info.activate"), activate);
        EXPECT_EQ(geti("rd.info.range_on"), 0);
        EXPECT_EQ(geti("rd.info.stock_all"), 0);
        EXPECT_EQ(geti("rd.info.stock_series"), 0);
        EXPECT_EQ(geti("rd.info.series_now"), 0);
        EXPECT_EQ(geti("rd.info.stock_extract"), 0);
        EXPECT_EQ(strings("rd.info.dir_string"), std::vector<std::string>{dir_row});
        EXPECT_EQ(strings("rd.info.file_string"), std::vector<std::string>{file_row});
        EXPECT_EQ(preview_dims(), (std::vector<int>{0, 0}));
    }
    // Two series in one folder: A (a0, a1, a2 at locations 3, 1, 2) and B (b0, b1 at 20, 10).
    void two_series() {
        // The locations run against path order on purpose: A is a0, a1, a2 by path but a1, a2, a0
        // by location (1, 2, 3), and B is b1, b0 (10, 20). A result in the wrong one of the two
        // orders therefore fails. The seeds differ across the five files, so their pixels differ
        // too, and b1's uneven x and y feed the coordinate row of the information.
        a = dcmpanel::write_series(dir, "1.2.840.7.1", {{"a0", 0, 0, 3, 3, 0}, {"a1", 0, 0, 1, 1, 1}, {"a2", 0, 0, 2, 2, 2}});
        b = dcmpanel::write_series(dir, "1.2.840.7.2", {{"b0", 0, 0, 20, 20, 3}, {"b1", -100.5, -80.25, 10, 10, 4}});
    }
    kz_test::TempDir dir;
    // Paths in the order written, so a[i] is the file named "a" plus i, whatever place the
    // ordering gives it.
    std::vector<std::string> a, b;
};

TEST_F(ReadDicom, NoFileUntilANameOfTwoCharacters) {
    expect_cleared(0, "%%% Unsearchable %%%", "%%% File not specified %%%");
    EXPECT_EQ(gets("rd.info.name1"), "");
    two_series();
    // A real file is shown first so that the short name has something to clear; without this the
    // checks below could pass on the state the module started with.
    name_file(a[0]);
    EXPECT_EQ(geti("rd.info.activate"), 1);
    set("rd.filename", "x");  // one character: no file
    auto ran = run();
    // Clearing is one successful update, not an error, which is why the reports must be empty as
    // well.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    expect_cleared(0, "%%% Unsearchable %%%", "%%% File not specified %%%");
    EXPECT_EQ(gets("rd.info.name1"), "");
    EXPECT_EQ(gets("rd.info.name2"), "");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadDicom, SeriesListInformationAndPreview) {
    two_series();
    // b1 is neither in the first series by path nor the first file of its own series. That
    // separates two rules: its series moves to the front, while the files inside the series stay
    // in path order.
    name_file(b[1]);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rd.info.activate"), 1);
    EXPECT_EQ(gets("rd.info.name1"), dir.path());
    EXPECT_EQ(gets("rd.info.name2"), "b1");
    // the named file's series first, each series' files in path order
    EXPECT_EQ(geti("rd.info.stock_all"), 5);
    EXPECT_EQ(strings("rd.info.all_string"), (std::vector<std::string>{b[0], b[1], a[0], a[1], a[2]}));
    EXPECT_EQ(geti("rd.info.stock_series"), 2);
    EXPECT_EQ(strings("rd.info.series_string"), (std::vector<std::string>{"1.2.840.7.2", "1.2.840.7.1"}));
    EXPECT_EQ(ints("rd.info.series_sum"), (std::vector<int>{2, 3}));
    // Where each series starts in all_string, the running sum of series_sum: B starts at 0, and A
    // at 0 + 2 = 2, the index of a[0].
    EXPECT_EQ(ints("rd.info.series_pnt"), (std::vector<int>{0, 2}));
    EXPECT_EQ(geti("rd.info.series_now"), 0);
    // The heading counts as a row, so two series give 3.
    EXPECT_EQ(geti("rd.info.dir_ncolumn"), 3);
    EXPECT_EQ(strings("rd.info.dir_string"),
              (std::vector<std::string>{kHeadingEn, "No.001  -    2 - 1.2.840.7.2", "No.002  -    3 - 1.2.840.7.1"}));

    // The blank row counts too. Other tests here pick rows by index from this layout: 2 is the
    // sex, 8 the pixel size and 16 the slice position, so a row added or moved breaks them as
    // well.
    EXPECT_EQ(geti("rd.info.file_ncolumn"), 18);
    EXPECT_EQ(strings("rd.info.file_string"),
              (std::vector<std::string>{"Name : Doe^John (ID=ID42)",
                                        "Age : 45 (19700101)",
                                        "Sex : Male",
                                        "Test day : 20240102",
                                        "Hospital : General ",  // texts as the file pads them
                                        "Doctor : Ref^Doc ",
                                        "Manufacturer : Maker ",
                                        "Condition : B30f",
                                        "Pixel : 6 x 4",
                                        "Volt. of X-ray Tube(kVp) : 120.0",
                                        "Irradiation Time(msec) : 500.0",
                                        "X-ray Tube Current(mA) : 250.5",
                                        "CT Power(kW) : 30.0",
                                        "Deg. of Scanning Mount(deg.) : -1.5",
                                        "",
                                        "Coord. : (-100.50, -80.25, 10.00)",
                                        "Slice Position : 10.00",
                                        "Slice Thickness : 1.25"}));

    // the preview: the file's pixels as the reader gives them, on the points (0, 0) and (5, 3)
    EXPECT_EQ(preview_dims(), (std::vector<int>{6, 4}));
    // Two corner points, first and last: columns - 1 = 5 and rows - 1 = 3 for the 6 x 4 slice.
    EXPECT_EQ(values("rd.out.points"), (std::vector<double>{0, 0, 5, 3}));
    KdicomImage im;
    KZdicom_image_init(&im);
    ASSERT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "b1", &im, 1), 1);
    // Copied before the image is freed, and widened to double because the module's values are read
    // back as doubles.
    std::vector<double> want(im.pixels.begin(), im.pixels.end());
    KZdicom_image_free(&im);
    EXPECT_EQ(values("rd.out.node_data[0].values"), want);

    // the current series ordered by slice location
    EXPECT_EQ(geti("rd.info.stock_extract"), 2);
    // b1 at 10 comes before b0 at 20, although b0 is first by path; extract_slc carries the keys
    // in the same order.
    EXPECT_EQ(ordered(), (std::vector<std::string>{b[1], b[0]}));
    EXPECT_EQ(values("rd.info.extract_slc"), (std::vector<double>{10, 20}));
}

// Runs one sequence per language on the same module: no file, a file that is not DICOM, a real
// file, then a cancel. The fixture puts XP_LANG back at the end, so the last language does not
// reach other tests.
TEST_F(ReadDicom, TextsInEnglishAndJapanese) {
    struct Case {
        const char* lang;
        const char* unsearchable;
        const char* no_file;
        const char* searchable;
        const char* search_info;
        const char* not_dicom;
        const char* no_series;
        const char* heading;
        const char* sex_row;
    };
    const Case cases[] = {
        {"C", "%%% Unsearchable %%%", "%%% File not specified %%%", "%%% Searchable %%%",
         "%%% Search DICOM to display %%%", "!!! Not DICOM file !!!", "!!! There is no DICOM file !!!", kHeadingEn,
         "Sex : Male"},
        {"japanese", "%%% 検索不可 %%%", "%%% ファイル未指定 %%%", "%%% 検索可能 %%%", "%%% 情報表示可 %%%",
         "!!! DICOMではありません !!!", "!!! 存在しません !!!", "No.連番 - 枚数 - 識別番号", "性別 : 男性"},
    };
    // A folder of its own, because the series are searched in the folder of the named file: in the
    // shared folder the "no series" row could not appear.
    kz_test::TempDir junk;
    // 40 bytes are too few even for the 128-byte preamble and "DICM" mark that open a DICOM file.
    const std::string junk_file = dcmtest::put(junk, "notes.txt", dcmtest::Bytes(40, 'x'));
    two_series();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("XP_LANG", c.lang, 1);
        set("rd.filename", "");
        run();
        // An empty name counts as no file, as a single character does. From the second case on,
        // this also shows that the texts follow a language changed while the module is live.
        expect_cleared(0, c.unsearchable, c.no_file);
        // a folder without series and a file that is no DICOM file
        name_file(junk_file);
        // The folder and the file are reported apart, each in its own list, and naming such a file
        // is still a successful update.
        EXPECT_EQ(strings("rd.info.dir_string"), std::vector<std::string>{c.no_series});
        EXPECT_EQ(strings("rd.info.file_string"), std::vector<std::string>{c.not_dicom});
        EXPECT_EQ(geti("rd.info.stock_extract"), 0);
        EXPECT_EQ(preview_dims(), (std::vector<int>{0, 0}));
        name_file(a[0]);
        EXPECT_EQ(strings("rd.info.dir_string")[0], c.heading);
        EXPECT_EQ(strings("rd.info.file_string")[2], c.sex_row);
        set("rd.cancel", 1);
        run();
        // After a cancel the panel is as empty as without a file, but activate stays 1 and the
        // rows say that a search is possible.
        expect_cleared(1, c.searchable, c.search_info);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// Three slices s0, s1, s2 in path order; the order the ordering gives and its keys.
TEST_F(ReadDicom, SliceOrderingByLocationOrPosition) {
    // order[k] is the number of the slice expected in place k, and keys[k] is that slice's sorting
    // value. For locations 3, 1, 2 the order is 1, 2, 0 and the keys are 1, 2, 3.
    struct Case {
        const char* what;
        double loc[3];
        double x[3], y[3], z[3];
        std::vector<int> order;
        std::vector<double> keys;
    };
    // The rules in order of precedence: location if it varies, else z, else whichever of x and y
    // spreads more, with x on a tie. In the tie case both spread by 2; x gives 1, 0, 2 where y
    // would give 0, 2, 1. If nothing varies, the locations are the keys. Equal keys need not keep
    // path order: 2, 2, 1 gives 2, 1, 0, as if the first and last slices changed places, so a
    // stable sort, giving 2, 0, 1, would fail here.
    const Case cases[] = {
        {"location varies, positions disagree", {3, 1, 2}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 0}, {1, 2, 3}},
        {"same location: by z", {7, 7, 7}, {0, 0, 0}, {0, 0, 0}, {5, 3, 4}, {1, 2, 0}, {3, 4, 5}},
        {"z flat: by x, which varies more", {7, 7, 7}, {3, 1, 2}, {0, 0.5, 0}, {4, 4, 4}, {1, 2, 0}, {1, 2, 3}},
        {"z flat: by y, which varies more", {7, 7, 7}, {0, 0.5, 0}, {3, 1, 2}, {4, 4, 4}, {1, 2, 0}, {1, 2, 3}},
        {"x and y vary equally: by x", {7, 7, 7}, {2, 1, 3}, {1, 3, 2}, {4, 4, 4}, {1, 0, 2}, {1, 2, 3}},
        {"nothing varies: path order", {7, 7, 7}, {1, 1, 1}, {2, 2, 2}, {4, 4, 4}, {0, 1, 2}, {7, 7, 7}},
        {"keys 2, 2, 1", {2, 2, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2, 1, 0}, {1, 2, 2}},
        {"keys 2, 1, 2", {2, 1, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 2}, {1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case keeps the slices of earlier cases out of the series, which has the
        // same identifier each time.
        kz_test::TempDir d;
        std::vector<Slice> s;
        for (int i = 0; i < 3; ++i) s.push_back({"s" + std::to_string(i), c.x[i], c.y[i], c.z[i], c.loc[i], i});
        const std::vector<std::string> p = dcmpanel::write_series(d, "1.2.3", s);
        name_file(p[0]);
        std::vector<std::string> want;
        for (int i : c.order) want.push_back(p[static_cast<size_t>(i)]);
        EXPECT_EQ(ordered(), want);
        EXPECT_EQ(values("rd.info.extract_slc"), c.keys);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadDicom, UnreadableSliceIsLeftOutOfTheOrdering) {
    two_series();
    // a1 keeps its series identifier but loses its pixel data: listed, yet not readable as an image
    dcmtest::Bytes bytes = dcmtest::make_file(dcmpanel::slice_image("1.2.840.7.1", {"a1", 0, 0, 1, 1, 1}));
    // The pixel data tag (7FE0,0010) as it stands in a little endian file: group 7FE0 as E0 7F,
    // then element 0010 as 10 00.
    const uint8_t tag[] = {0xE0, 0x7F, 0x10, 0x00};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(at, bytes.end());
    // Cuts from the tag to the end of the file, so the element is gone altogether and the header
    // before it stays whole.
    bytes.erase(at, bytes.end());
    dcmtest::write_bytes(a[1], bytes);
    name_file(a[0]);
    // The series list counts by identifier and still has 3 files; the ordering needs a readable
    // image and has 2. The two counts may differ, so one cannot stand in for the other.
    EXPECT_EQ(ints("rd.info.series_sum")[0], 3);
    EXPECT_EQ(geti("rd.info.stock_extract"), 2);
    EXPECT_EQ(ordered(), (std::vector<std::string>{a[2], a[0]}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadDicom, PickingASeriesNamesItsFirstFile) {
    two_series();
    // a[2] is not the first file of its series, so a pick wrongly taken from a bad row would show
    // as a changed filename.
    name_file(a[2]);
    const std::vector<std::string> before = strings("rd.info.file_string");
    // the heading row and a row past the last series do nothing
    for (int row : {0, 3, -1}) {
        set("rd.dir_selected", row);
        set("rd.dir_change", 1);
        auto ran = run();
        // Setting dir_change does run the module once, with success; it is the row that makes the
        // pick void. Valid rows are 1 to the number of series, here 1 and 2.
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
        EXPECT_EQ(gets("rd.filename"), a[2]);
        EXPECT_EQ(ordered(), (std::vector<std::string>{a[1], a[2], a[0]}));
        EXPECT_EQ(strings("rd.info.file_string"), before);
    }
    // dir_change 0 is no pick
    set("rd.dir_selected", 2);
    set("rd.dir_change", 0);
    run();
    // The row is valid this time, so the unchanged name shows that dir_change decides whether
    // there is a pick.
    EXPECT_EQ(gets("rd.filename"), a[2]);

    set("rd.dir_change", 1);
    auto ran = run();
    // How many updates follow a pick is left open, since the pick itself writes rd.filename; what
    // counts is that each one succeeds.
    ASSERT_GE(ran.size(), 1u);
    for (auto& r : ran) EXPECT_EQ(r.result, 1);
    // Row 2 is the second series, B, and its first file is meant by path: b0, not b1, which leads
    // the slice ordering.
    EXPECT_EQ(gets("rd.filename"), b[0]);
    EXPECT_EQ(gets("rd.info.name2"), "b0");
    // Looked up through series_now, because the named file's series moves to the front of the
    // list, so B's index after the pick is not fixed here.
    EXPECT_EQ(strings("rd.info.series_string")[geti("rd.info.series_now")], "1.2.840.7.2");
    EXPECT_EQ(ordered(), (std::vector<std::string>{b[1], b[0]}));
    EXPECT_EQ(strings("rd.info.file_string")[16], "Slice Position : 20.00");
    // A pick hands no name on to later modules; that takes an accept.
    EXPECT_EQ(gets("rd.dicom_name"), "");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadDicom, BrowsingTheOrderedSlices) {
    two_series();
    name_file(a[2]);  // ordered: a1, a2, a0
    set("rd.file_no", 2);
    run();
    // file_no counts from 0 in the slice order, not in path order: 2 is a0 at location 3, where
    // path order would give a2 at 2.
    EXPECT_EQ(strings("rd.info.file_string")[16], "Slice Position : 3.00");
    EXPECT_EQ(gets("rd.filename"), a[2]);  // browsing names no file
    EXPECT_EQ(geti("rd.info.stock_extract"), 3);
    // With three slices the valid numbers are 0 to 2, so 3 is the first one past the end. The
    // update still succeeds and the slice shown before stays.
    for (int i : {3, -1}) {  // outside the ordered slices: nothing changes
        set("rd.file_no", i);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
        EXPECT_EQ(strings("rd.info.file_string")[16], "Slice Position : 3.00");
        EXPECT_EQ(preview_dims(), (std::vector<int>{6, 4}));
    }
    set("rd.file_no", 0);
    run();
    EXPECT_EQ(strings("rd.info.file_string")[16], "Slice Position : 1.00");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadDicom, AcceptWritesTheListOfTheChosenRange) {
    std::vector<Slice> s;
    // Location 6 - i: s0 lies at 6 and s6 at 0, so slice k of the ordering is file s(6 - k).
    for (int i = 0; i < 7; ++i) s.push_back({"s" + std::to_string(i), 0, 0, 6.0 - i, 6.0 - i, i});
    // written in reverse so that path order and slice order differ
    const std::vector<std::string> p = dcmpanel::write_series(dir, "1.9", s);
    const std::string list = dir.file("scanlink.lst");
    struct Case {
        const char* what;
        // The range ends are places in the slice order, counted from 0, and both ends are
        // included.
        int range_on, range1, range2;
        std::vector<int> slices;  // ordered slices listed (slice k is file s(6 - k))
    };
    // The ends may come in either order, and each is clamped to 0..6: -3 and 99 become 0 and 6,
    // while 8 and 9 both become 6, which lists that one slice. With range_on at 0 the ends are
    // ignored and the list is empty.
    const Case cases[] = {
        {"5..2 lists 2, 3, 4, 5", 1, 5, 2, {2, 3, 4, 5}},
        {"no range", 0, 1, 3, {}},
        {"one slice", 1, 6, 6, {6}},
        {"ends outside the slices are clamped", 1, -3, 99, {0, 1, 2, 3, 4, 5, 6}},
        {"both ends past the last slice", 1, 8, 9, {6}},
    };
    set("rd.dicom_list", list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in each round, because an accept clears the ordered slices; naming the same file
        // again brings them back.
        name_file(p[3]);
        ASSERT_EQ(geti("rd.info.stock_extract"), 7);
        set("rd.info.range_on", c.range_on);
        set("rd.info.range1", c.range1);
        set("rd.info.range2", c.range2);
        set("rd.accept", 1);
        for (auto& r : run()) EXPECT_EQ(r.result, 1);
        std::string want = "# VXdicom-list_V60\nFILE-NUM " + std::to_string(c.slices.size()) + "\n";
        // For the range 5..2 the header says FILE-NUM 4 and the paths are s4, s3, s2, s1, for
        // slices 2, 3, 4, 5. The comparison is exact, down to the newline after the last path.
        for (int k : c.slices) want += p[static_cast<size_t>(6 - k)] + "\n";
        EXPECT_EQ(dcmpanel::read_text(list), want);
        // The name handed on is the file that was named, not the first one listed: s3 even when
        // the list holds s0 alone.
        EXPECT_EQ(gets("rd.dicom_name"), p[3]);
        expect_cleared(1, "%%% Searchable %%%", "%%% Search DICOM to display %%%");
        // Unlike the counts and rows, the file name outlives the accept.
        EXPECT_EQ(gets("rd.info.name2"), "s3");
        set("rd.dicom_name", "");
    }
    // no ordered slices: the two header lines
    set("rd.accept", 1);
    run();
    // The list is rewritten from the start: the path left by the last case is gone.
    EXPECT_EQ(dcmpanel::read_text(list), "# VXdicom-list_V60\nFILE-NUM 0\n");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadDicom, ListFileThatCannotBeWritten) {
    two_series();
    name_file(a[0]);
    set("rd.info.range_on", 1);
    set("rd.info.range2", 2);
    // a list that cannot be written is named with the system's reason
    const std::string missing = dir.file("missing/scanlink.lst");
    const std::pair<std::string, std::string> cases[] = {
        {missing, "the list file " + missing + " cannot be written: No such file or directory"},
        {"", "file open error."}};
    for (const auto& [target, said] : cases) {
        set("rd.dicom_list", target);
        set("rd.accept", 1);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        // A failed write fails the update, and two reports come in a fixed order: the reason
        // first, then the step that failed.
        EXPECT_EQ(ran[0].result, 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{" read_dicom : Error!! " + said,
                                                       " read_dicom : Error!! KZfunc_read_dicom_write"}));
        // Without this the reports of the first target would still be there when the second is
        // compared.
        clear_records();
        // nothing accepted: no name handed on, the panel as it was
        EXPECT_EQ(gets("rd.dicom_name"), "");
        // A failed accept leaves the ordered slices in place, where a successful one clears them.
        // The second target relies on this, as no file is named again.
        EXPECT_EQ(geti("rd.info.stock_extract"), 3);
    }
    // The missing folder is not created in the attempt.
    EXPECT_NE(access(dir.file("missing").c_str(), F_OK), 0);
}

}  // namespace

// A series compressed by outside encoders shows as its native source does: the information, the preview of the
// named file's pixels and the ordering of every slice; a compressed file cut short is named with the reason.
TEST_F(ReadDicom, CompressedSeriesShowsItsPreviewAndOrders) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    // A build without the decoder fails here instead of passing with nothing decoded.
    ASSERT_FALSE(KZdicom_decoder_program().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    const struct {
        const char* what;
        // Program and options; the input and output paths are appended for each slice.
        std::vector<std::string> encoder;
    } cases[] = {{"RLE", {"dcmcrle"}},
                 {"JPEG 2000 lossless", {"gdcmconv", "--j2k"}},
                 {"JPEG-LS lossless", {"dcmcjpls"}},
                 {"JPEG lossless", {"dcmcjpeg", "+e1"}}};
    const std::vector<Slice> slices = {{"s0", 0, 0, 3, 3, 0}, {"s1", 0, 0, 1, 1, 1}, {"s2", 0, 0, 2, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Same file names in two folders, so that the packed folder holds one series and the
        // native one serves as the reference.
        kz_test::TempDir native, packed;
        for (const Slice& s : slices) {
            const std::string in = dcmtest::put(native, s.name, dcmtest::make_file(dcmpanel::slice_image("1.2.9", s, 16, 12)));
            std::vector<std::string> args = c.encoder;
            args.push_back(in);
            args.push_back(packed.file(s.name));
            ASSERT_TRUE(dcmtest::run_program(args)) << "the encoder failed";
        }
        name_file(packed.file("s1"));
        EXPECT_EQ(geti("rd.info.file_ncolumn"), 18);
        EXPECT_EQ(strings("rd.info.file_string")[8], "Pixel : 16 x 12");
        EXPECT_EQ(preview_dims(), (std::vector<int>{16, 12}));
        KdicomImage im;
        // The expected pixels come from the uncompressed source. The encodings are lossless, so
        // the values must be equal, not just close.
        ASSERT_EQ(KZdicom_read_fileinfo(native.path().c_str(), "s1", &im, 1), 1);
        EXPECT_EQ(values("rd.out.node_data[0].values"), std::vector<double>(im.pixels.begin(), im.pixels.end()));
        EXPECT_EQ(ordered(), (std::vector<std::string>{packed.file("s1"), packed.file("s2"), packed.file("s0")}));

        // cut inside its pixel data: a DICOM file whose image is refused, named with the reason
        const auto size = std::filesystem::file_size(packed.file("s1"));
        // Only s1 is cut, and after its preview and ordering were checked, so the same file is
        // seen both whole and damaged.
        ASSERT_EQ(truncate(packed.file("s1").c_str(), static_cast<off_t>(size - 40)), 0);
        for (const auto& [lang, prefix] : {std::pair{"C", "!!! Image not readable: s1: "},
                                           std::pair{"japanese", "!!! 画像を読めません: s1: "}}) {
            setenv("XP_LANG", lang, 1);
            set("rd.filename", "");
            // Emptying the name first clears the rows in the new language, so the row read below
            // comes from naming the cut file again.
            run();
            name_file(packed.file("s1"));
            const std::vector<std::string> rows = strings("rd.info.file_string");
            ASSERT_EQ(rows.size(), 1u);
            // rfind with position 0 can match only at the start, so this tests for the prefix. The
            // reason after it is not compared word for word, just required to be longer than 10
            // bytes.
            EXPECT_EQ(rows[0].rfind(prefix, 0), 0u) << rows[0];
            EXPECT_GT(rows[0].size(), std::string(prefix).size() + 10) << rows[0];
            EXPECT_EQ(preview_dims(), (std::vector<int>{0, 0}));
        }
        // The next encoding expects English rows such as "Pixel : 16 x 12".
        setenv("XP_LANG", "C", 1);
    }
    // An image that is refused is told in the panel's row and raises no error report.
    EXPECT_TRUE(reports().empty()) << messages();
}

// Flat slices coded far below any fixed ratio of coded to decoded bytes (a constant 1024 x 1024 16-bit slice in 916
// bytes of JPEG 2000 lossless and in 1,154 bytes of JPEG-LS) show their information and preview, every value the
// constant.
TEST_F(ReadDicom, FlatSlicesFarBelowAnyRatioPreview) {
#ifdef KZ_DICOM_DECODER_DIR
    KZdicom_set_decoder_program(KZ_DICOM_DECODER_DIR);
#endif
    ASSERT_FALSE(KZdicom_decoder_program().empty()) << "this build has no " KZ_DICOM_DECODER_PROGRAM " (GDCM)";
    for (const char* name : {"flat-1024-j2k-916b.dcm", "flat-1024-jpegls-1154b.dcm"}) {
        SCOPED_TRACE(name);
        kz_test::TempDir one;
        std::filesystem::copy_file(std::string(KZ_TEST_DATA_DIR) + "/dicom-flat/" + name, one.file(name));
        name_file(one.file(name));
        // A refused image gives a single row, so the size is checked before row 8 is read, and
        // that row is printed as the reason.
        ASSERT_GT(strings("rd.info.file_string").size(), 8u) << strings("rd.info.file_string")[0];
        EXPECT_EQ(strings("rd.info.file_string")[8], "Pixel : 1024 x 1024");
        EXPECT_EQ(preview_dims(), (std::vector<int>{1024, 1024}));
        EXPECT_EQ(values("rd.out.node_data[0].values"), std::vector<double>(1024 * 1024, 1024.0));
        set("rd.filename", "");
        // Clears the panel before the folder object goes out of scope, so the module no longer
        // names a file in it.
        run();
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// A MONOCHROME1 image, whose lowest value shows white, previews as a viewer shows it: inverted within its range;
// its values in the image record stay as the file gives them.
TEST_F(ReadDicom, MonochromeOnePreviewsAsAViewerShowsIt) {
    dcmtest::Image im = dcmpanel::slice_image("1.2.9", {"m1", 0, 0, 1, 1, 3});
    im.photometric = "MONOCHROME1";
    dcmtest::put(dir, "m1", dcmtest::make_file(im));
    name_file(dir.file("m1"));
    KdicomImage read;
    ASSERT_EQ(KZdicom_read_fileinfo(dir.path().c_str(), "m1", &read, 1), 1);
    EXPECT_STREQ(read.photometric, "MONOCHROME1");
    const auto [lo, hi] = std::minmax_element(read.pixels.begin(), read.pixels.end());
    // A flat image is its own inverse, so without a spread the comparison below would prove
    // nothing.
    ASSERT_LT(*lo, *hi);
    std::vector<double> want;
    // Mirrors each value within the image's own range. With seed 3 the stored values run from 300
    // to 300 + 23 * 7 = 461, so 300 shows as 461 and 307 as 454; an offset common to all pixels
    // leaves this pairing as it is. The sum is made in int, so 16-bit values cannot overflow it.
    for (int16_t v : read.pixels) want.push_back(*lo + *hi - v);
    EXPECT_EQ(values("rd.out.node_data[0].values"), want);
}
