// A user's own CT series on the road the README and docs/main_job.md print: dicom_project makes it a project that
// studio opens, roi_threshold --project marks its bone as ROI group 1 and sample_project --surface meshes that
// ROI's surface, on a CT of another size and spacing than the sample's; and dicom_project's refusals.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "fake_helpers.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "modules/0func/kzcommon/futil/kill_harness.h"
#include "modules/dicom_writer.h"
#include "program_run.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

using app_run::has;
using app_run::Ran;
using app_run::run;

// The test's CT: 20 columns of 0.7 mm by 26 rows of 0.6 mm, 18 slices 0.8 mm apart (the sample's is 24 x 24 x 30
// of 0.5 mm): soft tissue (40 HU) with a bone tube (1300 HU) of radius 3 to 5.5 mm around the axis, marrow
// (150 HU) inside it.
constexpr int kCols = 20, kRows = 26, kSlices = 18;
constexpr double kDx = 0.7, kDy = 0.6, kDz = 0.8;

int hu_at(int i, int j) {
    const double r = std::hypot((i - 9.5) * kDx, (j - 12.5) * kDy);
    return r < 3.0 ? 150 : r < 5.5 ? 1300 : 40;
}

// One series of the test's CT; another series (its UID, number, description, file names, slice count and image
// size given) may share the folder.
struct SeriesShape {
    std::string uid = "1.2.826.0.1.3680043.9999.176", number = "", description = "", prefix = "IM";
    int slices = kSlices, rows = kRows;
    int (*hu)(int, int) = hu_at;  // CT value of each pixel
    int first = 0;                // the series' slice of the first file here (a series whose files lie in folders)
    std::function<void(dcmtest::Image&)> edit = nullptr;  // what else each image holds, or how it is encoded
};

void write_series(const std::string& folder, int odd_slice = -1, const SeriesShape& shape = {}) {
    fs::create_directories(folder);
    for (int k = shape.first; k < shape.first + shape.slices; ++k) {
        dcmtest::Image im;
        im.series_uid = shape.uid;
        im.cols = kCols;
        im.rows = k == odd_slice ? shape.rows - 4 : shape.rows;
        const double z = 12.0 + kDz * k;
        im.position = "-7\\-8\\" + std::to_string(z);
        im.location = std::to_string(z);
        im.tilt = "0";
        im.pixels.resize(static_cast<size_t>(im.cols) * im.rows);
        for (int j = 0; j < im.rows; ++j)
            for (int i = 0; i < im.cols; ++i)
                im.pixels[static_cast<size_t>(j * im.cols + i)] = static_cast<uint32_t>(shape.hu(i, j) + 1024);
        im.before_pixels = [shape](dcmtest::DataSet& d) {
            d.text(0x0028, 0x0030, "DS", "0.6\\0.7");
            if (!shape.description.empty()) d.text(0x0008, 0x103E, "LO", shape.description);
            if (!shape.number.empty()) d.text(0x0020, 0x0011, "IS", shape.number);
        };
        if (shape.edit) shape.edit(im);
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d", shape.prefix.c_str(), k + 1);
        dcmtest::write_bytes(folder + "/" + name, dcmtest::make_file(im));
    }
}

// A disc's index of its images: a DICOM file of the media storage directory class without pixel data.
void write_dicomdir(const std::string& path) {
    dcmtest::DataSet meta;
    meta.raw(0x0002, 0x0001, "OB", {0, 1});
    meta.text(0x0002, 0x0002, "UI", "1.2.840.10008.1.3.10");
    meta.text(0x0002, 0x0003, "UI", "1.2.826.0.1.3680043.9999.1");
    meta.text(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
    dcmtest::DataSet set;
    set.text(0x0004, 0x1130, "CS", "DISC");
    set.head(0x0004, 0x1220, "SQ", 0);
    dcmtest::Bytes file(128, 0);
    for (char c : std::string("DICM")) file.push_back(static_cast<uint8_t>(c));
    dcmtest::DataSet len;
    len.head(0x0002, 0x0000, "UL", 4);
    len.u32(static_cast<uint32_t>(meta.out.size()));
    file.insert(file.end(), len.out.begin(), len.out.end());
    file.insert(file.end(), meta.out.begin(), meta.out.end());
    file.insert(file.end(), set.out.begin(), set.out.end());
    dcmtest::write_bytes(path, file);
}


std::vector<int> ct_dims(const std::string& project) {
    PRJform_ctm ctm{};
    if (KZforms_read_ctm((project + ".ctm").c_str(), &ctm) != 1) return {};
    std::vector<int> d{ctm.dims[0], ctm.dims[1], ctm.dims[2]};
    KZforms_free_ctm(&ctm);
    return d;
}

}  // namespace

TEST(OwnSeries, BecomesAProjectWhoseBoneIsMarkedAndMeshed) {
    kz_test::TempDir dir;
    const std::string series = dir.file("my series"), project = dir.file("my bone");
    write_series(series);

    // the series into a project, as the README prints it
    const Ran made = run("dicom_project", {series, project});
    ASSERT_EQ(made.code, 0) << made.out;
    EXPECT_TRUE(has(made.out, "read_dicom: 1 series in " + series + "; the series of IM001: 18 slices ordered"))
        << made.out;
    EXPECT_TRUE(has(made.out, "scanlink.exe: CT volume 20 x 26 x 18 voxels of 0.7 x 0.6 mm")) << made.out;
    EXPECT_TRUE(has(made.out, "controller: saved the project " + project + ".sys")) << made.out;
    // the command to open it works as printed: the project's path has a space, so it is quoted
    EXPECT_TRUE(has(made.out, "open it: " + std::string(KZ_BINARY_DIR) + "/studio '" + project + ".sys'\n"))
        << made.out;
    PRJform_ctm ctm{};
    ASSERT_EQ(KZforms_read_ctm((project + ".ctm").c_str(), &ctm), 1);
    EXPECT_EQ((std::vector<int>{ctm.dims[0], ctm.dims[1], ctm.dims[2]}), (std::vector<int>{kCols, kRows, kSlices}));
    EXPECT_NEAR(ctm.dij[0], kDx, 1e-6);
    EXPECT_NEAR(ctm.dij[1], kDy, 1e-6);
    EXPECT_NEAR(ctm.dk[kSlices - 1] - ctm.dk[0], kDz * (kSlices - 1), 1e-4);
    int wrong = 0;
    for (int k = 0; k < kSlices; ++k)
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kCols; ++i)
                wrong += ctm.volume[(static_cast<size_t>(k) * kRows + j) * kCols + i] != hu_at(i, j);
    EXPECT_EQ(wrong, 0) << "voxels that are not the series' values";
    KZforms_free_ctm(&ctm);
    for (const char* ext : {".sys", ".set", ".pai"}) EXPECT_TRUE(fs::exists(project + ext)) << ext;

    // studio opens it with its CT view
    const Ran shown = run("studio", {project + ".sys", "-snapshot=ct_view:" + dir.file("ct.png")});
    EXPECT_EQ(shown.code, 0) << shown.out;
    EXPECT_TRUE(has(shown.out, "opened the project " + project + ".sys (views: ct_view;")) << shown.out;
    EXPECT_TRUE(fs::exists(dir.file("ct.png")));

    // its bone (and the marrow the hole filling closes) as ROI group 1 on the CT volume's grid
    // (without XP_LANG: the build tree's avsenv speaks English, the question as well)
    const Ran marked =
        run("roi_threshold", {"--project", project, std::string(KZ_SOURCE_DIR) + "/examples/roi_threshold.v"}, "", "", false);
    ASSERT_EQ(marked.code, 0) << marked.out;
    EXPECT_TRUE(has(marked.out, "VOXARA: You can not undo this process, OK? yes")) << marked.out;
    PRJform_roi roi{};
    ASSERT_EQ(KZforms_read_roi((project + ".roi").c_str(), &roi), 1);
    EXPECT_EQ((std::vector<int>{roi.dims[0], roi.dims[1], roi.dims[2]}), (std::vector<int>{kCols, kRows, kSlices}));
    int64_t in_group = 0, inside = 0;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kCols; ++i) inside += hu_at(i, j) != 40;
    inside *= kSlices;
    const size_t voxels = static_cast<size_t>(kCols) * kRows * kSlices;
    for (size_t v = 0; v < voxels; ++v) in_group += roi.volume[v] & 1;
    KZforms_free_roi(&roi);
    EXPECT_EQ(in_group, inside);
    EXPECT_TRUE(has(marked.out, "ROI group 1 (the network's threshold range, holes filled): " +
                                    std::to_string(inside) + " of " + std::to_string(voxels) + " voxels"))
        << marked.out;
    PRJform_sys sys{};
    ASSERT_EQ(KZforms_read_system((project + ".sys").c_str(), &sys), 1);
    EXPECT_EQ(sys.flags[fs_roi_idx], 1);

    // the ROI's surface meshed and the mesher's input written
    const Ran meshed = run("sample_project", {"--surface", project, dir.file("mesh work"), "0.6"});
    ASSERT_EQ(meshed.code, 0) << meshed.out;
    EXPECT_TRUE(has(meshed.out, "surf_mesh: ROI group 1 at 0.6 mm: ")) << meshed.out;
    EXPECT_GT(fs::file_size(dir.file("mesh work") + "/vx_tmp00.stl"), 1000u);
}

// Each refusal is one line that says why, and nothing of the project is written.
TEST(OwnSeries, DicomProjectRefusesByName) {
    kz_test::TempDir dir;
    const std::string good = dir.file("good"), odd = dir.file("odd"), text = dir.file("text");
    write_series(good);
    write_series(odd, 5);
    fs::create_directories(text);
    kz_test::write_text(text + "/notes.txt", "not a DICOM file");
    kz_test::write_text(dir.file("taken.sys"), "someone's project");
    const struct {
        std::string folder, project, said;
    } cases[] = {
        {dir.file("nowhere"), dir.file("p1"), "dicom_project: " + dir.file("nowhere") + ": no such folder"},
        {text, dir.file("p2"), "dicom_project: " + text + ": read_dicom found no CT series to order (no DICOM image in "
                                   "the folder or the folders under it)"},
        {odd, dir.file("p3"), "dicom_project: series 1.2.826.0.1.3680043.9999.176 holds images of 2 sizes: 17 of 20 x "
                              "26 (the first " + odd + "/IM001) and 1 of 20 x 22 (the first " + odd + "/IM006) (a CT "
                              "volume is made of images of one size)\n"},
        {good, dir.file("taken"), "dicom_project: " + dir.file("taken") + ".sys exists already"},
        {good, dir.file("no folder/p5"), "dicom_project: " + dir.file("no folder") + ": the project's folder does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const Ran r = run("dicom_project", {c.folder, c.project});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, c.said)) << r.out;
        for (const char* ext : {".ctm", ".set", ".pai"}) EXPECT_FALSE(fs::exists(c.project + ext)) << ext;
    }
    EXPECT_EQ(kz_test::read_text(dir.file("taken.sys")), "someone's project");

    // an interface that dies without its answer: how it ended, not a refusal
    const std::string bin = dir.file("bin");
    fs::create_directories(bin);
    kz_test::install_fake(bin, "scanlink.exe", "print ##$$ExIf proc 10\nsignal\n");
    const Ran killed = run("dicom_project", {good, dir.file("p6")}, "", "XP_PROGRAM_PATH='" + bin + "'");
    EXPECT_EQ(killed.code, 1) << killed.out;
    EXPECT_TRUE(has(killed.out, "dicom_project: the DICOM interface did not finish the series: scanlink.exe was killed "
                                "(killed, signal 9) before its end line\n"))
        << killed.out;
    for (const char* ext : {".sys", ".ctm", ".set", ".pai"}) EXPECT_FALSE(fs::exists(dir.file("p6") + ext)) << ext;
}

// The folders a scanner's disc holds: a DICOMDIR beside the images, the disc's root with the images folders below
// (and a link back up, which is not followed), and a folder of two series, each listed with its number,
// description, slice count and size until the user names one.
TEST(OwnSeries, DiscFoldersAndSeveralSeries) {
    kz_test::TempDir dir;
    const std::string disc = dir.file("disc"), images = disc + "/DICOM/ST000/SE000";
    write_series(images);
    write_dicomdir(disc + "/DICOMDIR");
    write_dicomdir(images + "/DICOMDIR");
    fs::create_directory_symlink(disc, images + "/up");
    for (const std::string& folder : {images, disc}) {
        SCOPED_TRACE(folder);
        const std::string project = dir.file(folder == disc ? "from_root" : "from_images");
        const Ran r = run("dicom_project", {folder, project});
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(has(r.out, "read_dicom: 1 series in " + folder + "; the series of IM001: 18 slices ordered")) << r.out;
        EXPECT_EQ(ct_dims(project), (std::vector<int>{kCols, kRows, kSlices}));
    }

    // two series in one folder: listed, nothing taken until one is named
    const std::string two = dir.file("two");
    write_series(two, -1, {"1.2.826.0.1.3680043.9999.201", "3", "thorax 1.0", "IM", 12, kRows});
    write_series(two, -1, {"1.2.826.0.1.3680043.9999.202", "7", "knee bone 0.6", "KN", 9, 16});
    const Ran listed = run("dicom_project", {two, dir.file("unnamed")});
    EXPECT_EQ(listed.code, 1) << listed.out;
    EXPECT_TRUE(has(listed.out, "  series 3: \"thorax 1.0\", 12 slices of 20 x 26, in two, UID 1.2.826.0.1.3680043.9999.201\n"))
        << listed.out;
    EXPECT_TRUE(has(listed.out, "  series 7: \"knee bone 0.6\", 9 slices of 20 x 16, in two, UID 1.2.826.0.1.3680043.9999.202\n"))
        << listed.out;
    EXPECT_TRUE(has(listed.out, "dicom_project: 2 series found (above): name the one to take with --series=NUMBER or "
                                "--series=UID"))
        << listed.out;
    EXPECT_FALSE(fs::exists(dir.file("unnamed.sys")));
    const struct {
        std::string choice, project;
        std::vector<int> dims;  // empty: refused
    } picks[] = {
        {"--series=7", dir.file("knee"), {kCols, 16, 9}},
        {"--series=1.2.826.0.1.3680043.9999.201", dir.file("thorax"), {kCols, kRows, 12}},
        {"--series=5", dir.file("none"), {}},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(p.choice);
        const Ran r = run("dicom_project", {p.choice, two, p.project});
        EXPECT_EQ(r.code, p.dims.empty() ? 1 : 0) << r.out;
        EXPECT_EQ(ct_dims(p.project), p.dims);
        if (p.dims.empty()) {
            EXPECT_TRUE(has(r.out, "dicom_project: no series has the number or UID 5")) << r.out;
        }
    }
}

namespace {

// A secondary capture: one colour image of 8-bit samples, Modality OT, no Pixel Spacing.
void write_capture(const std::string& folder, const std::string& number) {
    fs::create_directories(folder);
    dcmtest::Image im;
    im.series_uid = "1.2.826.0.1.3680043.9999.303";
    im.samples = 3;
    im.photometric = "RGB";
    im.bits_allocated = im.bits_stored = 8;
    im.high_bit = 7;
    im.rows = 6;
    im.cols = 8;
    im.intercept = im.slope = "";
    im.before_pixels = [number](dcmtest::DataSet& d) {
        d.text(0x0008, 0x0060, "CS", "OT");
        d.text(0x0008, 0x103E, "LO", "Dose Report");
        d.text(0x0020, 0x0011, "IS", number);
    };
    dcmtest::write_bytes(folder + "/SC001", dcmtest::make_file(im));
}

// The UID of the test's series k.
std::string uid_of(int k) { return "1.2.826.0.1.3680043.9999.7" + std::to_string(k); }

// Each image's elements beside those write_series writes.
std::function<void(dcmtest::Image&)> with(std::function<void(dcmtest::DataSet&)> more) {
    return [more](dcmtest::Image& im) {
        im.before_pixels = [before = im.before_pixels, more](dcmtest::DataSet& d) {
            before(d);
            more(d);
        };
    };
}

// The test's CT as one Enhanced CT image: its slices the frames of one file, each frame's position in its own
// functional group.
void write_enhanced(const std::string& folder) {
    fs::create_directories(folder);
    dcmtest::Image im;
    im.sop_class = "1.2.840.10008.5.1.4.1.1.2.1";
    im.series_uid = "1.2.826.0.1.3680043.9999.601";
    im.cols = kCols;
    im.rows = kRows;
    im.frames = kSlices;
    im.position = "-7\\-8\\12";
    for (int k = 0; k < kSlices; ++k)
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kCols; ++i) im.pixels.push_back(static_cast<uint32_t>(hu_at(i, j) + 1024));
    im.before_pixels = [](dcmtest::DataSet& d) {
        d.text(0x0008, 0x103E, "LO", "enhanced");
        d.text(0x0020, 0x0011, "IS", "6");
        std::vector<std::vector<dcmtest::Macro>> frames;
        for (int k = 0; k < kSlices; ++k)
            frames.push_back({{0x0020, 0x9113, {{0x0020, 0x0032, "DS", "-7\\-8\\" + std::to_string(12.0 + kDz * k)}}}});
        dcmtest::functional_groups(d,
                                   {{0x0028, 0x9110, {{0x0028, 0x0030, "DS", "0.6\\0.7"}}},
                                    {0x0020, 0x9116, {{0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0"}}}},
                                   frames);
    };
    dcmtest::write_bytes(folder + "/EN001", dcmtest::make_file(im));
}

}  // namespace

// A scanner's disc as it comes, made by the test: a series is its UID wherever its files lie, every file that
// starts as DICOM is looked at, what is no CT series is listed as such and refused, and what each bound and each
// argument did is said.
TEST(OwnSeries, DiscLayoutsListAndTakeEachSeriesOrSayWhyNot) {
    kz_test::TempDir dir;
    const std::string uid = "1.2.826.0.1.3680043.9999.401", other = "1.2.826.0.1.3680043.9999.402";
    const std::string long_name(120, 'L');
    // one series of 18 slices, 9 in each of two folders
    const auto split = [uid](const std::string& disc) {
        write_series(disc + "/A", -1, {uid, "2", "bone", "IM", 9, kRows, hu_at, 0});
        write_series(disc + "/B", -1, {uid, "2", "bone", "IM", 9, kRows, hu_at, 9});
    };
    const auto scout_ct_capture = [](const std::string& disc) {
        write_series(disc + "/SE1", -1, {"1.2.826.0.1.3680043.9999.301", "1", "scout", "IM", 1, kRows});
        write_series(disc + "/SE2", -1, {"1.2.826.0.1.3680043.9999.302", "2", "bone", "IM", kSlices, kRows});
        write_capture(disc + "/SE3", "3");
    };
    const auto same_number = [&](const std::string& disc) {
        write_series(disc + "/X", -1, {uid, "2", "thorax", "IM", 12, kRows});
        write_series(disc + "/" + long_name, -1, {other, "2", "knee", "KN", 9, 16});
    };
    const std::string deep = "/1/2/3/4/5/6/7/8";
    const std::vector<int> whole{kCols, kRows, kSlices};
    const std::string long_path = std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(110, 'c');
    const auto ct_and_mr = [](const std::string& disc) {
        write_series(disc + "/SE1", -1, {uid_of(2), "1", "knee CT", "IM", kSlices, kRows});
        write_series(disc + "/SE2", -1, {uid_of(8), "2", "knee MR", "MR", 9, 16, hu_at, 0,
                                         with([](dcmtest::DataSet& d) { d.text(0x0008, 0x0060, "CS", "MR"); })});
    };
    const auto no_ids = [](const std::string& disc) {
        const auto bare = [](dcmtest::Image& im) { im.has_series_uid = false; };
        write_series(disc + "/A", -1, {"", "", "", "IM", kSlices, kRows, hu_at, 0, bare});
        write_series(disc + "/B", -1, {"", "", "", "IM", 9, 16, hu_at, 0, bare});
    };
    const struct {
        std::string what;
        std::function<void(const std::string&)> make;
        std::vector<std::string> options;
        std::string given, project;  // the folder given below the disc ("": the disc), the project's name
        int code;
        std::vector<std::string> said;  // DISC stands for the disc's path
        std::vector<int> dims;          // empty: nothing written
    } cases[] = {
        {"two folders", split, {}, "", "", 0, {"read_dicom: 1 series in DISC; the series of IM001: 18 slices ordered\n"}, whole},
        {"two folders by number", split, {"--series=02"}, "", "", 0,
         {"--series=02: the series taken\n  series 2: \"bone\", 18 slices of 20 x 26, in A and B, UID " + uid + "\n"}, whole},
        {"two folders by UID", split, {"--series=" + uid}, "", "", 0, {"18 slices ordered"}, whole},
        {"six folders",
         [uid](const std::string& disc) {
             for (int k = 0; k < 6; ++k)
                 write_series(disc + "/F" + std::to_string(k + 1), -1, {uid, "2", "bone", "IM", 3, kRows, hu_at, 3 * k});
         },
         {"--series=2"}, "", "", 0,
         {"  series 2: \"bone\", 18 slices of 20 x 26, in F1, F2, F3 and 3 other folders, UID " + uid + "\n"}, whole},
        {"--series twice", split, {"--series=2", "--series=1"}, "", "", 2,
         {"dicom_project: --series is given twice (2, 1): name one series\n"}, {}},
        {"20 other files and links to none first",
         [](const std::string& disc) {
             for (int k = 0; k < 20; ++k) write_dicomdir(disc + "/A" + std::to_string(10 + k));
             write_series(disc);
             kz_test::write_text(disc + "/notes.txt", "not a DICOM file");
             dcmtest::write_bytes(disc + "/ZEROS", dcmtest::Bytes(1 << 20, 0));
             // links that lead to no file are none of the series' files
             fs::create_symlink("nowhere", disc + "/dangling");
             fs::create_symlink("loop", disc + "/loop");
         },
         {}, "", "", 0, {"read_dicom: 1 series in DISC; the series of IM001: 18 slices ordered\n"}, whole},
        {"scout, CT and capture: the only CT series taken", scout_ct_capture, {}, "", "", 0,
         {"  series 1: \"scout\", 1 slice of 20 x 26, in SE1, UID 1.2.826.0.1.3680043.9999.301 (not a CT series: a "
          "single image (a scout?); taken only when named)\n",
          "  series 2: \"bone\", 18 slices of 20 x 26, in SE2, UID 1.2.826.0.1.3680043.9999.302\n",
          "  series 3: \"Dose Report\", 1 slice of 8 x 6, in SE3, UID 1.2.826.0.1.3680043.9999.303 (not a CT series: "
          "Modality OT, 3 samples a pixel (colour), no Pixel Spacing, a single image (a scout?))\n",
          "series 2 taken: the only CT series of the 3 found (the others, listed above, are left)\n"},
         whole},
        {"the capture named", scout_ct_capture, {"--series=3"}, "", "", 1,
         {"dicom_project: series 3 is not a CT series (Modality OT, 3 samples a pixel (colour), no Pixel Spacing, a "
          "single image (a scout?)): the DICOM interface makes CT volumes of CT images only\n"},
         {}},
        {"the scout named", scout_ct_capture, {"--series=1"}, "", "", 0, {"1 slice ordered\n"}, {kCols, kRows, 1}},
        {"the CT named", scout_ct_capture, {"--series=2"}, "", "", 0, {"18 slices ordered"}, whole},
        {"a scout alone",
         [](const std::string& disc) { write_series(disc, -1, {"1.2.826.0.1.3680043.9999.301", "1", "scout", "IM", 1, kRows}); },
         {}, "", "", 1,
         {"dicom_project: series 1 is not a CT series (a single image (a scout?)): name it with --series to take it "
          "all the same\n"},
         {}},
        {"two series numbered 2", same_number, {"--series=2"}, "", "", 1,
         {"  series 2: \"knee\", 9 slices of 20 x 16, in " + long_name + ", UID " + other + "\n",
          "dicom_project: more than one series has the number 2: name it by its UID"},
         {}},
        {"one of them by UID", same_number, {"--series=" + other}, "", "", 0, {"9 slices ordered"}, {kCols, 16, 9}},
        {"8 levels down", [&](const std::string& disc) { write_series(disc + deep); }, {}, "", "", 0,
         {"18 slices ordered"}, whole},
        {"9 levels down", [&](const std::string& disc) { write_series(disc + deep + "/9"); }, {}, "", "", 1,
         {": read_dicom found no CT series to order (no DICOM image in the folder or the folders under it; folders "
          "more than 8 levels below it were not searched)\n"},
         {}},
        {"a DICOMDIR given",
         [](const std::string& disc) {
             write_dicomdir(disc + "/DICOMDIR");
             write_series(disc + "/DICOM/SE0");
         },
         {}, "DICOMDIR", "", 0, {"DICOM_FOLDER: DISC, the folder of the DICOMDIR given\n", "18 slices ordered"}, whole},
        {"a path longer than 511 bytes", [&](const std::string& disc) { write_series(disc + "/" + long_path); }, {}, "",
         "", 0, {"18 slices ordered"}, whole},
        {"bare data sets, implicit VR big-endian",
         [](const std::string& disc) {
             write_series(disc, -1, {uid_of(7), "", "", "IM", 6, kRows, hu_at, 0, [](dcmtest::Image& im) {
                              im.meta = false;
                              im.enc = dcmtest::Enc::ImplicitBE;
                          }});
         },
         {}, "", "", 0, {"6 slices ordered"}, {kCols, kRows, 6}},
        {"one series in two folders of the same file names",
         [uid](const std::string& disc) {
             write_series(disc + "/A", -1, {uid, "2", "bone", "IM", 6, kRows, hu_at, 0});
             write_series(disc + "/B", -1, {uid, "2", "bone", "IM", 6, kRows, hu_at, 6});
             for (int k = 1; k <= 6; ++k) {
                 char from[16], to[16];
                 std::snprintf(from, sizeof from, "/B/IM%03d", k + 6);
                 std::snprintf(to, sizeof to, "/B/IM%03d", k);
                 fs::rename(disc + from, disc + to);
             }
         },
         {}, "", "", 0, {"12 slices ordered"}, {kCols, kRows, 12}},
        {"a CT and a grey MR series: the CT taken", ct_and_mr, {}, "", "", 0,
         {"  series 2: \"knee MR\", 9 slices of 20 x 16, in SE2, UID " + uid_of(8) + " (not a CT series: Modality MR)\n",
          "series 1 taken: the only CT series of the 2 found (the others, listed above, are left)\n"},
         whole},
        {"the grey MR series named", ct_and_mr, {"--series=2"}, "", "", 1,
         {"dicom_project: series 2 is not a CT series (Modality MR): the DICOM interface makes CT volumes of CT images "
          "only\n"},
         {}},
        {"an Enhanced CT image", [](const std::string& disc) { write_enhanced(disc + "/SE6"); }, {}, "", "", 0,
         {"18 slices ordered", "scanlink.exe: CT volume 20 x 26 x 18 voxels"}, whole},
        {"an Enhanced CT image beside a scout",
         [](const std::string& disc) {
             write_enhanced(disc + "/SE6");
             write_series(disc + "/SE1", -1, {uid_of(1), "1", "scout", "IM", 1, kRows});
         },
         {}, "", "", 0,
         {"  series 6: \"enhanced\", 18 slices of 20 x 26 (the frames of 1 file), in SE6, UID "
          "1.2.826.0.1.3680043.9999.601\n",
          "series 6 taken: the only CT series of the 2 found"},
         whole},
        {"a localizer of 3 images",
         [](const std::string& disc) {
             write_series(disc, -1, {uid_of(9), "4", "loc", "IM", 3, kRows, hu_at, 0, with([](dcmtest::DataSet& d) {
                              d.text(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\LOCALIZER");
                          })});
         },
         {}, "", "", 1,
         {"dicom_project: series 4 is not a CT series (a localizer (Image Type LOCALIZER)): name it with --series to "
          "take it all the same\n"},
         {}},
        {"two series without number or UID", no_ids, {}, "", "", 1,
         {"  series 0: \"\", 18 slices of 20 x 26, in A, UID (none; --series=A names it)\n",
          "  series 0: \"\", 9 slices of 20 x 16, in B, UID (none; --series=B names it)\n", "2 series found (above)"},
         {}},
        {"one of them named by its folder", no_ids, {"--series=B"}, "", "", 0, {"9 slices ordered"}, {kCols, 16, 9}},
        {"two studies",
         [](const std::string& disc) {
             write_series(disc + "/SE1", -1, {uid_of(11), "1", "head", "IM", 9, kRows, hu_at, 0, [](dcmtest::Image& im) {
                              im.study = "20240102";
                              with([](dcmtest::DataSet& d) { d.text(0x0008, 0x1030, "LO", "HEAD"); })(im);
                          }});
             write_series(disc + "/SE2", -1, {uid_of(12), "1", "knee", "IM", 9, kRows, hu_at, 0, [](dcmtest::Image& im) {
                              im.study = "20240305";
                              with([](dcmtest::DataSet& d) { d.text(0x0008, 0x1030, "LO", "KNEE"); })(im);
                          }});
         },
         {}, "", "", 1,
         {"  series 1: \"head\", 9 slices of 20 x 26, in SE1, study 20240102 \"HEAD\", UID " + uid_of(11) + "\n",
          "  series 1: \"knee\", 9 slices of 20 x 26, in SE2, study 20240305 \"KNEE\", UID " + uid_of(12) + "\n"},
         {}},
        {"the project is a folder", [](const std::string& disc) { write_series(disc); }, {}, "", "existing", 1,
         {"existing is a folder, not a project's name: name the project inside it ("}, {}},
    };
    fs::create_directories(dir.file("existing"));
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string disc = dir.file("disc" + std::to_string(++i));
        const std::string project = dir.file(c.project.empty() ? "p" + std::to_string(i) : c.project);
        fs::create_directories(disc);
        c.make(disc);
        std::vector<std::string> args = c.options;
        args.push_back(c.given.empty() ? disc : disc + "/" + c.given);
        args.push_back(project);
        const Ran r = run("dicom_project", args);
        EXPECT_EQ(r.code, c.code) << r.out;
        for (std::string said : c.said) {
            if (const size_t at = said.find("DISC"); at != std::string::npos) said.replace(at, 4, disc);
            EXPECT_TRUE(has(r.out, said)) << said << "\n" << r.out;
        }
        EXPECT_EQ(ct_dims(project), c.dims);
        if (c.dims.empty()) {
            EXPECT_FALSE(fs::exists(project + ".sys"));
        }
    }
}

// A series is taken whole or not at all: what the search could not read and what it passed over by a bound (a
// folder too deep, a linked or a hidden folder, hidden files) is said by name, and a series that may have lost a
// file to it is refused, naming the file, and nothing is written.
TEST(OwnSeries, ASeriesIsTakenWholeOrNotAtAll) {
    kz_test::TempDir dir;
    const std::string uid = "1.2.826.0.1.3680043.9999.501", deep = "/1/2/3/4/5/6/7/8/9";
    // slices 1-9 or 10-18 of the series
    const auto half = [uid](const std::string& folder, int first, const std::string& prefix = "IM") {
        write_series(folder, -1, {uid, "5", "bone", prefix, 9, kRows, hu_at, first});
    };
    const auto lies = [](const std::string& path, const std::string& in, const std::string& why) {
        return path + ": it lies in " + in + ", " + why;
    };
    const std::string hidden = "a hidden folder, not searched", link = "a link to a folder outside DICOM_FOLDER, not followed",
                      below = "more than 8 levels below DICOM_FOLDER, not searched", denied = "(Permission denied)";
    const struct {
        std::string what;
        std::function<void(const std::string&)> make;
        std::string passed, lost;  // DISC stands for the disc's path; passed "": named by the refusal alone
    } cases[] = {
        {"hidden files", [&](const std::string& disc) { half(disc + "/A", 0), half(disc + "/A", 9, ".IM"); },
         "DISC/A/.IM010: a hidden file, not taken", "DISC/A/.IM010: a hidden file, not taken; and 8 more"},
        {"a hidden folder", [&](const std::string& disc) { half(disc + "/A", 0), half(disc + "/.B", 9); },
         "DISC/.B: " + hidden, lies("DISC/.B/IM010", "DISC/.B", hidden) + "; and 8 more"},
        {"a linked folder",
         [&](const std::string& disc) {
             half(disc + "/A", 0), half(disc + "-elsewhere/B", 9);
             fs::create_directory_symlink(disc + "-elsewhere/B", disc + "/L");
         },
         "DISC/L: " + link, lies("DISC/L/IM010", "DISC/L", link) + "; and 8 more"},
        {"a folder too deep", [&](const std::string& disc) { half(disc + "/A", 0), half(disc + deep, 9); },
         "DISC" + deep + ": " + below, lies("DISC" + deep + "/IM010", "DISC" + deep, below) + "; and 8 more"},
        {"an unreadable first image",
         [&](const std::string& disc) {
             half(disc, 0), half(disc, 9);
             fs::permissions(disc + "/IM001", fs::perms::none);
         },
         "DISC/IM001: it cannot be read " + denied, "DISC/IM001: it cannot be read " + denied},
        {"an unreadable folder",
         [&](const std::string& disc) {
             half(disc + "/A", 0), half(disc + "/B", 9);
             fs::permissions(disc + "/B", fs::perms::none);
         },
         "DISC/B: a folder that cannot be read " + denied, "DISC/B: a folder that cannot be read " + denied},
        {"a last image cut short before its pixels",
         [&](const std::string& disc) {
             half(disc, 0), half(disc, 9);
             const std::string last = kz_test::read_text(disc + "/IM018");
             kz_test::write_text(disc + "/IM018", last.substr(0, last.find(std::string("\xE0\x7F\x10\x00", 4))));
         },
         "", "DISC/IM018: it is no image the reader reads (no pixel data found: not a DICOM image)"},
    };
    // root reads what modes forbid: the program then runs as nobody, on folders it may read and write
    const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    if (!as.empty() &&
        std::system((as + " sh -c 'test -x \"$0\"' '" + std::string(KZ_BINARY_DIR) + "/dicom_project'").c_str()) != 0)
        GTEST_SKIP() << "run as root from a build that nobody may reach (" << KZ_BINARY_DIR
                     << "): the unreadable files need a user whom modes bind";
    fs::permissions(dir.path(), fs::perms::all);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string disc = dir.file("disc" + std::to_string(++i)), project = dir.file("p" + std::to_string(i));
        fs::create_directories(disc);
        c.make(disc);
        const Ran r = run("dicom_project", {disc, project}, "", as);
        EXPECT_EQ(r.code, 1) << r.out;
        std::string passed = "passed over " + c.passed + "\n", lost = "dicom_project: series 5 is not whole: " + c.lost +
                                                                      " (a series is taken whole or not at all)\n";
        for (std::string* said : {&passed, &lost})
            for (size_t at; (at = said->find("DISC")) != std::string::npos;) said->replace(at, 4, disc);
        if (!c.passed.empty()) {
            EXPECT_TRUE(has(r.out, passed)) << passed << "\n" << r.out;
        }
        EXPECT_TRUE(has(r.out, lost)) << lost << "\n" << r.out;
        for (const char* ext : {".sys", ".ctm", ".pai"}) EXPECT_FALSE(fs::exists(project + ext)) << ext;
        std::error_code ec;
        fs::permissions(disc + "/B", fs::perms::owner_all, ec);  // for the folder's removal
    }
}

// The work folder in TMPDIR goes with a stop by SIGTERM or SIGHUP (the interface stopped first); one that a run
// killed outright left is removed by the next run, which says so, while a running one's stays.
TEST(OwnSeries, WorkFolderGoesWithAStopAndAKilledRunsByTheNextRun) {
    // a program started with SIGHUP ignored (under nohup) keeps it ignored: the runs stopped here start with its own
    // action, which exec gives back to a signal this test program catches meanwhile, whatever it was started with
    struct HangupCaught {
        struct sigaction before {};
        HangupCaught() {
            struct sigaction sa {};
            sa.sa_handler = +[](int) {};
            sigemptyset(&sa.sa_mask);
            sigaction(SIGHUP, &sa, &before);
        }
        ~HangupCaught() { sigaction(SIGHUP, &before, nullptr); }
    } const hangup;
    kz_test::TempDir dir;
    const std::string series = dir.file("series"), tmp = dir.file("tmp"), bin = dir.file("bin");
    write_series(series);
    fs::create_directories(tmp);
    fs::create_directories(bin);
    kz_test::install_fake(bin, "scanlink.exe", "write started yes\nsleep 60000\n");
    const auto work_folders = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp)) names.push_back(e.path().filename().string());
        return names;
    };
    std::string left;  // the folder of the run killed outright
    for (const int sig : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(sig);
        const std::string pidfile = dir.file("pid"), project = dir.file("p" + std::to_string(sig));
        const std::string cmd = "XP_LANG=C TMPDIR='" + tmp + "' XP_PROGRAM_PATH='" + bin + "' '" +
                                std::string(KZ_BINARY_DIR) + "/dicom_project' '" + series + "' '" + project + "' >'" +
                                dir.file("out") + "' 2>&1 & echo $! >'" + pidfile + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const pid_t pid = static_cast<pid_t>(std::stol(kz_test::read_text(pidfile)));
        bool started = false;
        for (int k = 0; k < 3000 && !started; ++k) {
            for (const std::string& n : work_folders()) started = started || fs::exists(tmp + "/" + n + "/started");
            if (!started) usleep(20000);
        }
        ASSERT_TRUE(started) << kz_test::read_text(dir.file("out"));
        ASSERT_EQ(kill(pid, sig), 0);
        for (int k = 0; k < 3000 && !kz_test::pid_gone(pid); ++k) usleep(10000);
        ASSERT_TRUE(kz_test::pid_gone(pid));
        const std::vector<std::string> now = work_folders();
        if (sig != SIGKILL) {
            EXPECT_TRUE(now.empty()) << now.front();
        } else {
            ASSERT_EQ(now.size(), 1u);
            left = now.front();
            EXPECT_EQ(left.rfind("dicom_project-" + std::to_string(pid) + ".", 0), 0u) << left;
        }
        EXPECT_FALSE(fs::exists(project + ".sys"));
    }
    // a running one's folder (this test's own pid stands for it) stays
    const std::string running = "dicom_project-" + std::to_string(getpid()) + ".Abc123";
    fs::create_directories(tmp + "/" + running);
    const Ran next = run("dicom_project", {series, dir.file("next")}, "", "TMPDIR='" + tmp + "'");
    EXPECT_EQ(next.code, 0) << next.out;
    EXPECT_TRUE(has(next.out, "removed the work folder " + tmp + "/" + left + " (")) << next.out;
    EXPECT_TRUE(has(next.out, " files) that a run which was killed left\n")) << next.out;
    EXPECT_EQ(work_folders(), std::vector<std::string>{running});
}

// A project's name and place: a name that ends in a folder names no project, a file of a project of that name (its
// system file or any other) is never taken over, and a TMPDIR the work folder cannot be made in is named with the
// reason; each refused before anything is written, in the current folder or beside the project.
TEST(OwnSeries, RefusesANamelessProjectAnotherProjectsFilesAndAnUnusableTmpdir) {
    kz_test::TempDir dir;
    const std::string series = dir.file("series"), cwd = dir.file("cwd"), file = dir.file("a file");
    write_series(series);
    fs::create_directories(cwd);
    kz_test::write_text(file, "not a folder");
    const struct {
        std::string project, env, there;  // the PROJECT given, TMPDIR, a file of the project made beforehand
        std::string said;
    } cases[] = {
        {"", "", "", "dicom_project: \"\" names no project: PROJECT ends in the project's name"},
        {".", "", "", "dicom_project: \".\" names no project"},
        {"sub/", "", "", "dicom_project: \"sub/\" names no project"},
        {"p", "", ".ctm", " exists already: name a new project, or remove that one first"},
        {"p.sys", "", ".pai", " exists already: name a new project, or remove that one first"},
        {"p", "", ".journal", " exists already: name a new project, or remove that one first"},
        {"p", "TMPDIR='" + dir.file("none") + "'", "",
         "dicom_project: no work folder can be made in TMPDIR " + dir.file("none") + ": No such file or directory\n"},
        {"p", "TMPDIR='" + file + "'", "", "dicom_project: no work folder can be made in TMPDIR " + file +
                                                ": Not a directory\n"},
        {"p", "TMPDIR=tmp", "", "dicom_project: no work folder can be made in TMPDIR tmp: not an absolute path\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project + " " + c.env + " " + c.there);
        const std::string base = cwd + "/p";
        if (!c.there.empty()) kz_test::write_text(base + c.there, "another project's");
        const Ran r = run("dicom_project", {series, c.project}, cwd, c.env);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, c.there.empty() ? c.said : base + c.there + c.said)) << r.out;
        if (!c.there.empty()) {
            EXPECT_EQ(kz_test::read_text(base + c.there), "another project's");
            fs::remove(base + c.there);
        }
        EXPECT_TRUE(fs::is_empty(cwd)) << fs::directory_iterator(cwd)->path();
    }
}

// A new project's save killed outright after its journal was written, before its system file was put in place (a
// save as a new project, or dicom_project killed then): studio opens the project, its controller finishing the save.
TEST(OwnSeries, ANewProjectsSaveKilledAfterItsJournalOpensInStudio) {
    kz_test::TempDir dir;
    const std::string series = dir.file("series"), made = dir.file("made"), copy = dir.file("copy");
    write_series(series);
    ASSERT_EQ(run("dicom_project", {series, made}).code, 0);
    KfileFlags kinds{}, none{};
    kinds.fs_sys = kinds.fs_set = kinds.fs_pai = kinds.fs_ctm = 1;
    const auto save = [&] {
        return kz::project_replace_journaled(&kinds, made.c_str(), &none, copy.c_str(), nullptr) == 1;
    };
    long at = 0;  // the first point of the save at which a kill leaves its journal
    for (long k = 1; k < 1000 && at == 0; ++k) {
        ASSERT_TRUE(kz_kill::run_child(save, k).killed) << "the save ended before its journal";
        if (fs::exists(copy + ".journal")) at = k;
    }
    ASSERT_GT(at, 0);
    ASSERT_FALSE(fs::exists(copy + ".sys"));
    const Ran opened = run("studio", {copy + ".sys", "-print=menuStatus.mode"});
    EXPECT_EQ(opened.code, 0) << opened.out;
    EXPECT_TRUE(has(opened.out, "An interrupted save was completed: " + copy + ".sys")) << opened.out;
    EXPECT_FALSE(fs::exists(copy + ".journal"));
    EXPECT_EQ(ct_dims(copy), (std::vector<int>{kCols, kRows, kSlices}));
}

// studio given a TMPDIR it cannot make its work folder in names the folder and the reason.
TEST(OwnSeries, StudioNamesTheTmpdirItCannotMakeItsWorkFolderIn) {
    kz_test::TempDir dir;
    const std::string series = dir.file("series"), project = dir.file("p"), none = dir.file("none");
    write_series(series);
    ASSERT_EQ(run("dicom_project", {series, project}).code, 0);
    const Ran r = run("studio", {project + ".sys"}, "", "TMPDIR='" + none + "'");
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "studio: cannot make a work folder: " + none + "/studio-: No such file or directory\n"))
        << r.out;
}

// Options are never taken for paths: --help answers with the usage and writes nothing, an unknown option is refused.
// Given nothing, a driver prints its usage under its own name (not the path it was started by), writes nothing and
// ends with the code of a usage error; so does every count of words its forms do not take, with its options in
// every place, and an unknown option among words it would take. In Japanese the usage is that of its --help.
TEST(OwnSeries, ExampleDriversTakeNoArgumentForAPathThatTheirFormsDoNotTake) {
    // each form of a driver's command line: the option that chooses it, how many words it takes (-1: no bound),
    // an option it takes
    struct Form {
        std::string mode;
        int min, max;
        std::string option;
    };
    struct Driver {
        const char* program;
        std::vector<Form> forms;
        std::vector<std::vector<std::string>> more = {};  // further lines it refuses
    };
    const std::vector<Driver> drivers = {
        {"sample_project",
         {{"", 1, 3, "--replace"}, {"--scanner", 1, 1, ""}, {"--surface", 2, 3, ""}},
         {{"--scanner", "w1", "--replace"}, {"--scanner", "--surface", "w1", "w2"}}},
        {"dicom_project", {{"", 2, 2, "--series=1"}}, {{"--series=", "w1", "w2"}}},
        {"batch_project", {{"", 3, 3, ""}}},
        {"batch_client", {{"", 4, -1, ""}}},
        {"bone_axes", {{"", 2, 2, ""}}},
        {"ctm_raw", {{"", 2, 2, ""}}},
        {"load_case", {{"", 1, 1, ""}}},
        {"measure_model", {{"", 2, 2, ""}}},
        {"phantom_calibration", {{"", 1, 2, ""}}},
        {"probe_text", {{"", 3, 4, ""}}},
        {"result_items", {{"", 2, 2, ""}}},
        {"roi_threshold", {{"", 2, 2, ""}, {"--project", 2, 2, ""}}},
        {"solver_results", {{"", 2, 3, ""}}},
        {"studio_dicom_import", {{"", 3, 3, ""}}},
        {"studio_open_save", {{"", 2, 2, ""}}},
        {"tet_model", {{"", 2, 2, ""}}},
        {"bone_analysis", {{"", 3, 4, ""}}},
    };
    auto words = [](int n) {
        std::vector<std::string> w;
        for (int i = 1; i <= n; ++i) w.push_back("w" + std::to_string(i));
        return w;
    };
    // n words with the option at place k
    auto with = [&](int n, const std::string& option, int k) {
        std::vector<std::string> w = words(n);
        w.insert(w.begin() + k, option);
        return w;
    };
    kz_test::TempDir dir;
    struct Said {
        Ran help, help_ja, bare_ja;
        std::vector<std::pair<std::vector<std::string>, Ran>> wrong;
    };
    // the drivers side by side (each run starts a program of every library): their cases in turn
    std::vector<std::future<Said>> runs;
    for (const Driver& d : drivers) {
        const std::string cwd = dir.file(d.program);
        fs::create_directories(cwd);
        runs.push_back(std::async(std::launch::async, [&, d, cwd] {
            std::vector<std::vector<std::string>> lines = {{}, {"--hlep"}};
            for (const Form& f : d.forms) {
                const int over = f.max < 0 ? -1 : f.max + 7;
                std::vector<std::string> few = words(f.min - 1), unknown = words(f.min);
                std::vector<std::string> many = words(std::max(over, 0));
                if (!f.mode.empty()) {
                    few.insert(few.begin(), f.mode);
                    unknown.insert(unknown.begin(), f.mode);
                    many.insert(many.begin(), f.mode);
                }
                unknown.push_back("--frobnicate");
                lines.push_back(few);
                lines.push_back(unknown);
                if (over >= 0) lines.push_back(many);
                // the form's options in every place of one word too many
                if (f.max >= 0)
                    for (const std::string& o : {f.mode, f.option}) {
                        if (o.empty()) continue;
                        for (int k = 0; k <= f.max + 1; ++k) {
                            std::vector<std::string> l = with(f.max + 1, o, k);
                            if (o != f.mode && !f.mode.empty()) l.insert(l.begin(), f.mode);
                            lines.push_back(l);
                        }
                    }
            }
            lines.insert(lines.end(), d.more.begin(), d.more.end());
            Said s;
            s.help = run(d.program, {"--help"}, cwd);
            s.help_ja = run(d.program, {"--help"}, cwd, "XP_LANG=japanese", false);
            s.bare_ja = run(d.program, {}, cwd, "XP_LANG=japanese", false);
            for (const auto& l : lines) s.wrong.emplace_back(l, run(d.program, l, cwd));
            return s;
        }));
    }
    for (size_t i = 0; i < drivers.size(); ++i) {
        const std::string program = drivers[i].program;
        SCOPED_TRACE(program);
        const Said s = runs[i].get();
        EXPECT_EQ(s.help.code, 0) << s.help.out;
        ASSERT_EQ(s.help.out.rfind("usage: " + program + " ", 0), 0u) << s.help.out;
        const std::string usage = s.help.out.substr(0, s.help.out.find('\n') + 1);
        for (const auto& [line, r] : s.wrong) {
            std::string given;
            for (const std::string& w : line) given += " " + w;
            SCOPED_TRACE(program + given);
            EXPECT_EQ(r.code, 2) << r.out;
            EXPECT_TRUE(has(r.out, usage)) << r.out;
            EXPECT_FALSE(has(r.out, "/" + program)) << r.out;
        }
        // one usage text in both languages: the help's and the wrong count's
        ASSERT_EQ(s.help_ja.out.rfind("使い方: " + program + " ", 0), 0u) << s.help_ja.out;
        EXPECT_EQ(s.bare_ja.code, 2);
        EXPECT_EQ(s.bare_ja.out.rfind(s.help_ja.out.substr(0, s.help_ja.out.find('\n') + 1), 0), 0u) << s.bare_ja.out;
        EXPECT_TRUE(fs::is_empty(dir.file(program))) << "something was written";
    }
}

// A driver's error lines begin with its own name: its own, and those of the network files it loads.
TEST(OwnSeries, ExampleDriversNameThemselvesInTheirReports) {
    kz_test::TempDir dir;
    const std::string none = dir.file("none.v");
    const std::string unread = ": cannot read the network file: " + none + " (No such file or directory)";
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string said;  // after the program's name
    };
    const std::vector<Case> cases = {
        {"roi_threshold", {dir.file("roi"), none}, unread},
        {"bone_axes", {dir.file("axes"), none}, unread},
        {"load_case", {none}, unread},
        {"measure_model", {none, none}, unread},
        {"probe_text", {none, none, none}, unread},
        {"result_items", {none, none}, unread},
        {"solver_results", {none, none}, unread},
        {"tet_model", {dir.file("no sample"), dir.file("no programs")}, ": failed: the working project"},
        // a solver that never ran names no log
        {"sample_project", {dir.file("sample"), dir.file("no programs")},
         ": the solver left no log in " + dir.file("sample") + "/solve_work\n"},
    };
    std::vector<std::future<Ran>> runs;
    for (const Case& c : cases)
        runs.push_back(std::async(std::launch::async, [&c] { return run(c.program, c.args); }));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].program);
        const Ran r = runs[i].get();
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, cases[i].program + cases[i].said)) << r.out;
        EXPECT_FALSE(has(r.out, "studio: ")) << r.out;
    }
}

// studio's view of a series of one's own shows it as a DICOM viewer does: a bright patch in the images' first rows
// and first columns at the top left, the axes marked (x to the right in red, y downwards in green, in the lower left
// corner) and the slice named above it.
TEST(OwnSeries, ItsCtViewShowsTheFirstRowsAtTheTopWithItsAxesAndItsSlice) {
    kz_test::TempDir dir;
    const std::string series = dir.file("patch"), project = dir.file("patch ct");
    SeriesShape patch;
    patch.hu = [](int i, int j) { return i < 10 && j < 4 ? 1300 : 40; };
    write_series(series, -1, patch);
    ASSERT_EQ(run("dicom_project", {series, project}).code, 0);
    const std::string png = dir.file("ct.png");
    const Ran shown = run("studio", {project + ".sys", "-snapshot=ct_view:" + png});
    ASSERT_EQ(shown.code, 0) << shown.out;
    const cv::Mat img = cv::imread(png, cv::IMREAD_COLOR);
    ASSERT_EQ(img.cols, 480);
    ASSERT_EQ(img.rows, 480);
    // the soft tissue (CT 40 in the window -200 ... 1500: grey 36) spans the slice; the patch (grey 225) in it
    int top = 480, bottom = -1, left = 480, right = -1, bright = 0;
    double bx = 0, by = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 480; ++x) {
            const cv::Vec3b c = img.at<cv::Vec3b>(y, x);
            if (c[0] != c[1] || c[1] != c[2]) continue;
            if (c[0] == 36) top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x),
                            right = std::max(right, x);
        }
    ASSERT_GT(bottom - top, 200);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const cv::Vec3b c = img.at<cv::Vec3b>(y, x);
            if (c[0] == c[1] && c[1] == c[2] && c[0] > 200) ++bright, bx += x, by += y;
        }
    ASSERT_GT(bright, 100);
    EXPECT_LT(by / bright, top + 0.2 * (bottom - top)) << "the first rows at the top";
    EXPECT_LT(bx / bright, (left + right) / 2.0) << "the first columns at the left";
    // the slice named above it: white text
    int text = 0;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < 240; ++x) text += img.at<cv::Vec3b>(y, x)[1] > 200;
    EXPECT_GT(text, 50) << "the slice's name, \"Z slice 10 of 18, z = ...\"";
    // the axes in the lower left corner
    auto centroid = [&](int r, int g, int b, double& mx, double& my) {
        int n = 0;
        mx = my = 0;
        for (int y = 240; y < 480; ++y)
            for (int x = 0; x < 240; ++x) {
                const cv::Vec3b c = img.at<cv::Vec3b>(y, x);
                if (std::abs(c[2] - r) < 30 && std::abs(c[1] - g) < 30 && std::abs(c[0] - b) < 30) ++n, mx += x, my += y;
            }
        if (n) mx /= n, my /= n;
        return n;
    };
    double rx, ry, gx, gy;
    ASSERT_GT(centroid(230, 40, 40, rx, ry), 20) << "x in red";
    ASSERT_GT(centroid(40, 190, 40, gx, gy), 20) << "y in green";
    EXPECT_GT(rx, gx + 10) << "x to the right";
    EXPECT_GT(gy, ry + 10) << "y downwards";
}

namespace {

// The settings record of a project's settings file.
PRJform_set read_settings(const std::string& path) {
    static PRJform_set set;
    std::memset(static_cast<void*>(&set), 0, sizeof set);
    EXPECT_EQ(KZforms_read_set(path.c_str(), &set), 1) << path;
    return set;
}

}  // namespace

// The road of a new project past the surface: it starts from the build's default settings, its surface goes into
// the project and its mesher job runs from the folder it is written into; each stage that cannot run yet says what
// the project lacks and which step makes it.
TEST(OwnSeries, NewProjectTakesTheDefaultsAndItsMesherJobRuns) {
    kz_test::TempDir dir;
    const std::string series = dir.file("series"), project = dir.file("bone"), work = dir.file("mesh work");
    write_series(series);
    const Ran made = run("dicom_project", {series, project});
    ASSERT_EQ(made.code, 0) << made.out;
    EXPECT_TRUE(has(made.out, "settings: the installation's default settings " + std::string(KZ_BINARY_DIR) +
                                  "/pref.set\n"))
        << made.out;
    {
        const PRJform_set s = read_settings(project + ".set");
        EXPECT_EQ(s.meshertype, 2);
        EXPECT_EQ(s.ftw_global_idealsize, 4.0);
        EXPECT_EQ(s.ftw_global_tolerance, 0.1);
        EXPECT_EQ(s.ftw_stop_energy, 80.0);
        EXPECT_EQ(s.ftw_max_iter, 100);
        EXPECT_EQ(s.so_corenum, 1);
        EXPECT_EQ(s.b_dens_a, 0.945);
        EXPECT_EQ(s.solv_kind, 1);
        EXPECT_EQ(s.batch_flag, 0);
    }

    // without a surface the batch has nothing to start from, and the copy is not left behind (the files of an
    // installation, its default phantom among them, from the build's writer of them)
    const std::string batch = dir.file("batch"), root = dir.file("installation");
    ASSERT_EQ(run("make_install_files", {root, root, "1"}).code, 0);
    Ran refused = run("batch_project", {project, root, batch});
    EXPECT_EQ(refused.code, 1) << refused.out;
    EXPECT_TRUE(has(refused.out, "batch_project: " + project + ".sys has no analysis model (.geom), nor a surface "
                                 "mesh (.mesh) the batch runner could mesh one from: sample_project --surface " +
                                 project + " WORK_FOLDER SIZE meshes the surface of its ROI into the project"))
        << refused.out;
    EXPECT_FALSE(fs::exists(batch + "/bone.sys"));
    EXPECT_FALSE(fs::exists(batch + "/bone.set"));

    ASSERT_EQ(run("roi_threshold", {"--project", project, std::string(KZ_SOURCE_DIR) + "/examples/roi_threshold.v"}).code,
              0);
    // opened through the example network, the readers of the model it does not have say so in one line
    const std::string open = dir.file("open.v");
    kz_test::write_text(open, "menuStatus.filename = \"" + project + "\";\nmenuStatus.temp_dir = \"" +
                                  dir.file("open work") + "\";\nproject.openend = 1;\n");
    fs::create_directories(dir.file("open work"));
    const Ran opened = run("studio", {std::string(KZ_SOURCE_DIR) + "/examples/first_network.v", open});
    EXPECT_EQ(opened.code, 0) << opened.out;
    EXPECT_EQ(opened.out, "studio: the project " + project + ".sys has no analysis model (.geom): its model, "
                          "properties, loads and analysis steps are not read\nstudio: the network ran until idle; it "
                          "has no view to show (-print=<path> prints a value; studio --help tells more)\n");

    const Ran meshed = run("sample_project", {"--surface", project, work, "0.6"});
    ASSERT_EQ(meshed.code, 0) << meshed.out;
    EXPECT_TRUE(has(meshed.out, "surface mesh: " + project + ".mesh\n")) << meshed.out;
    PRJform_sys sys{};
    ASSERT_EQ(KZforms_read_system((project + ".sys").c_str(), &sys), 1);
    EXPECT_EQ(sys.flags[fs_mesh_idx], 1);
    // the job names the mesher's programs where the build made them, with the default settings
    const std::string bat = kz_test::read_text(work + "/ftet.bat"), tools = std::string(KZ_BINARY_DIR) + "/tools/";
    EXPECT_TRUE(has(bat, "'" + tools + "FloatTetwild_bin.exe' --inputs inputs.json --epsa 0.100000 -o ftet.mesh "
                         "--stop-energy 80.000000 --max-its 100 --max-threads 1"))
        << bat;
    EXPECT_TRUE(has(bat, "'" + tools + "zonecarve.exe' ")) << bat;
    EXPECT_TRUE(has(kz_test::read_text(work + "/inputs.json"), "\"target_edge_length\": 4.000000"));
#ifdef KZ_HAVE_TOOLS
    // the job as the docs print it: sh ftet.bat in its folder
    Ran job;
    {
        const std::string cmd = "cd '" + work + "' && sh ftet.bat 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) job.out.append(buf, n);
        const int status = pclose(p);
        job.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    EXPECT_EQ(job.code, 0) << job.out;
    EXPECT_GT(fs::file_size(work + "/vx_tmp.FDNEUT"), 1000u) << job.out;
#endif

    // with its surface the project is a mesh run of the batch
    const Ran marked = run("batch_project", {project, root, batch});
    EXPECT_EQ(marked.code, 0) << marked.out;
    EXPECT_TRUE(has(marked.out, "marked for the batch runner")) << marked.out;
    EXPECT_EQ(read_settings(batch + "/bone.set").batch_flag, 1);
}

// A project that holds settings the mesher job cannot run with is refused by the stage that writes the job, naming
// the setting, and nothing of the job or the surface is written.
TEST(OwnSeries, SurfaceStageRefusesATargetEdgeLengthOfZero) {
    kz_test::TempDir dir;
    const std::string series = dir.file("series"), project = dir.file("old"), work = dir.file("work");
    write_series(series);
    ASSERT_EQ(run("dicom_project", {series, project}).code, 0);
    ASSERT_EQ(run("roi_threshold", {"--project", project, std::string(KZ_SOURCE_DIR) + "/examples/roi_threshold.v"}).code,
              0);
    static PRJform_set zero;
    zero = read_settings(project + ".set");
    zero.ftw_global_idealsize = 0;
    ASSERT_EQ(KZforms_write_set((project + ".set").c_str(), &zero), 1);
    const Ran r = run("sample_project", {"--surface", project, work, "0.6"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "sample_project: the project's settings give the tetrahedral mesher job "
                           "ftw_global_idealsize 0 (the target edge length of its parts), which it cannot mesh with: "
                           "set the target edge length above 0 in studio's mesher sizes (mesh_size)"))
        << r.out;
    EXPECT_FALSE(fs::exists(project + ".mesh"));
    EXPECT_FALSE(fs::exists(work + "/ftet.bat"));
}
