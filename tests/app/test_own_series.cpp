// A user's own CT series on the road the README and docs/main_job.md print: dicom_project makes it a project that
// studio opens, roi_threshold --project marks its bone as ROI group 1 and sample_project --surface meshes that
// ROI's surface, on a CT of another size and spacing than the sample's; and dicom_project's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"
#include "modules/dicom_writer.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
    int code = -1;
    std::string out;  // standard output and error together
};

// Runs a program of the build with its arguments (each single-quoted) in English.
Ran run(const std::string& program, const std::vector<std::string>& args) {
    std::string cmd = "XP_LANG=C '" + std::string(KZ_BINARY_DIR) + "/" + program + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    Ran r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The test's CT: 20 columns of 0.7 mm by 26 rows of 0.6 mm, 18 slices 0.8 mm apart (the sample's is 24 x 24 x 30
// of 0.5 mm): soft tissue (40 HU) with a bone tube (1300 HU) of radius 3 to 5.5 mm around the axis, marrow
// (150 HU) inside it.
constexpr int kCols = 20, kRows = 26, kSlices = 18;
constexpr double kDx = 0.7, kDy = 0.6, kDz = 0.8;

int hu_at(int i, int j) {
    const double r = std::hypot((i - 9.5) * kDx, (j - 12.5) * kDy);
    return r < 3.0 ? 150 : r < 5.5 ? 1300 : 40;
}

void write_series(const std::string& folder, int odd_slice = -1) {
    fs::create_directories(folder);
    for (int k = 0; k < kSlices; ++k) {
        dcmtest::Image im;
        im.series_uid = "1.2.826.0.1.3680043.9999.176";
        im.cols = kCols;
        im.rows = k == odd_slice ? kRows - 4 : kRows;
        const double z = 12.0 + kDz * k;
        im.position = "-7\\-8\\" + std::to_string(z);
        im.location = std::to_string(z);
        im.tilt = "0";
        im.pixels.resize(static_cast<size_t>(im.cols) * im.rows);
        for (int j = 0; j < im.rows; ++j)
            for (int i = 0; i < im.cols; ++i)
                im.pixels[static_cast<size_t>(j * im.cols + i)] = static_cast<uint32_t>(hu_at(i, j) + 1024);
        im.before_pixels = [](dcmtest::DataSet& d) { d.text(0x0028, 0x0030, "DS", "0.6\\0.7"); };
        char name[16];
        std::snprintf(name, sizeof name, "IM%03d", k + 1);
        dcmtest::write_bytes(folder + "/" + name, dcmtest::make_file(im));
    }
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
    const Ran marked = run("roi_threshold", {"--project", project, std::string(KZ_SOURCE_DIR) + "/examples/roi_threshold.v"});
    ASSERT_EQ(marked.code, 0) << marked.out;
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
        {text, dir.file("p2"), "dicom_project: " + text + ": read_dicom found no CT series to order (the first file " +
                                   text + "/notes.txt is no DICOM image of one)"},
        {odd, dir.file("p3"), "dicom_project: the DICOM interface refused the series: refused: " + odd +
                                  "/IM006 is 20 x 22 pixels, not 20 x 26"},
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
