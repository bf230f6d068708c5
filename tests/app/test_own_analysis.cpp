// One's own CT to a solved analysis without a window, on the road docs/main_job.md prints: a series of its own (an
// elliptic bone of 14.4 x 12.6 mm, 22 slices 1.2 mm apart from z = 30 mm) made a project, marked, its surface meshed
// and the mesher job run, its mesh converted into the project's model file as the batch runner's mesh run converts
// it; then bone_analysis with a copy of examples/bone_analysis.v: what it refuses before the deck is written, and the
// analysis whose results studio shows and whose constraint forces hold the load. Also studio's end when a network's
// project does not open, and the surface stage on a project without a ROI.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_roi.h"
#include "ixforms/KZixforms_fidapgeom.h"
#include "modules/dicom_writer.h"
#include "program_run.h"
#include "test_util.h"

namespace own_analysis {

namespace fs = std::filesystem;

using app_run::has;
using app_run::Ran;
using app_run::run;

// The test's CT: 24 columns of 0.8 mm by 20 rows of 0.9 mm from (-9.2, -8.55), 22 slices 1.2 mm apart from z = 30:
// soft tissue (40 HU) around an elliptic bone (1200 HU, half axes 7 and 6 mm) in slices 2 to 19, its marrow (150 HU,
// half axes 4 and 3.5 mm; below 0.2 g/cm3 at the default calibration, so its solids take the "no yield" stress).
constexpr int kCols = 24, kRows = 20, kSlices = 22;
constexpr double kDx = 0.8, kDy = 0.9, kDz = 1.2, kZ0 = 30.0;

void write_series(const std::string& folder) {
    fs::create_directories(folder);
    for (int k = 0; k < kSlices; ++k) {
        dcmtest::Image im;
        im.series_uid = "1.2.826.0.1.3680043.9999.191";
        im.cols = kCols;
        im.rows = kRows;
        const double z = kZ0 + kDz * k;
        im.position = "-9.2\\-8.55\\" + std::to_string(z);
        im.location = std::to_string(z);
        im.tilt = "0";
        im.pixels.resize(static_cast<size_t>(kCols) * kRows);
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kCols; ++i) {
                const double x = (i - 11.5) * kDx, y = (j - 9.5) * kDy;
                const bool bone = (x / 7) * (x / 7) + (y / 6) * (y / 6) < 1 && k >= 2 && k <= 19;
                const bool marrow = bone && (x / 4) * (x / 4) + (y / 3.5) * (y / 3.5) < 1;
                im.pixels[static_cast<size_t>(j * kCols + i)] = (marrow ? 150 : bone ? 1200 : 40) + 1024;
            }
        im.before_pixels = [](dcmtest::DataSet& d) { d.text(0x0028, 0x0030, "DS", "0.9\\0.8"); };
        char name[16];
        std::snprintf(name, sizeof name, "CT%03d", kSlices - k);
        dcmtest::write_bytes(folder + "/" + name, dcmtest::make_file(im));
    }
}

// The volume a binary STL's triangles hold.
double stl_volume(const std::string& path) {
    const std::string bytes = kz_test::read_text(path);
    if (bytes.size() < 84) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 80, 4);
    double v = 0;
    for (uint32_t t = 0; t < n && 84 + 50 * (size_t(t) + 1) <= bytes.size(); ++t) {
        float p[9];
        std::memcpy(p, bytes.data() + 84 + 50 * size_t(t) + 12, sizeof p);
        v += (double(p[0]) * (double(p[4]) * p[8] - double(p[5]) * p[7]) -
              double(p[1]) * (double(p[3]) * p[8] - double(p[5]) * p[6]) +
              double(p[2]) * (double(p[3]) * p[7] - double(p[4]) * p[6])) / 6;
    }
    return std::fabs(v);
}

// The ROI group 1's voxels of a project times the voxel size.
double roi_voxel_volume(const std::string& project) {
    PRJform_roi r{};
    if (KZforms_read_roi((project + ".roi").c_str(), &r) != 1) return 0;
    long long n = 0;
    for (long long i = 0; i < static_cast<long long>(r.dims[0]) * r.dims[1] * r.dims[2]; ++i) n += r.volume[i] & 1;
    const double dz = (r.dk[r.dims[2] - 1] - r.dk[0]) / (r.dims[2] - 1);
    const double v = static_cast<double>(n) * r.dij[0] * r.dij[1] * dz;
    KZforms_free_roi(&r);
    return v;
}

// A copy of examples/bone_analysis.v with the values given (name = value; as the file spells them).
std::string network(const kz_test::TempDir& dir, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& values) {
    std::string text = kz_test::read_text(std::string(KZ_SOURCE_DIR) + "/examples/bone_analysis.v");
    for (const auto& [key, value] : values) {
        const size_t at = text.find(key + " = ");
        EXPECT_NE(at, std::string::npos) << key;
        if (at == std::string::npos) continue;
        const size_t end = text.find(';', at);
        text.replace(at, end - at, key + " = " + value);
    }
    const std::string path = dir.file(name + ".v");
    kz_test::write_text(path, text);
    return path;
}

// The coordinates of a FIDAP mesh's node of least coordinate axis (of greatest, with sign -1); empty when the file
// holds no nodes.
std::vector<float> node_of_least(const std::string& fdneut, int axis, int sign = 1) {
    std::istringstream in(kz_test::read_text(fdneut));
    std::vector<float> best;
    bool nodes = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("NODAL COORDINATES") != std::string::npos) {
            nodes = true;
            continue;
        }
        long num = 0;
        double x[3];
        if (!nodes || std::sscanf(line.c_str(), "%ld %lf %lf %lf", &num, &x[0], &x[1], &x[2]) != 4) {
            if (nodes) break;
            continue;
        }
        const std::vector<float> p = {float(x[0]), float(x[1]), float(x[2])};
        if (best.empty() || sign * p[axis] < sign * best[axis]) best = p;
    }
    return best;
}

// A point as the network's arrays spell it, each float exactly.
std::string triple(const std::vector<float>& p) {
    char s[96];
    std::snprintf(s, sizeof s, "{%.9g, %.9g, %.9g}", p[0], p[1], p[2]);
    return s;
}

// The bottom of the bone held, its top pressed along -z with 100 kgf.
const std::vector<std::pair<std::string, std::string>> kGood = {
    {"float support_min[3]", "{-20, -20, 0}"}, {"float support_max[3]", "{20, 20, 33}"},
    {"float load_min[3]", "{-20, -20, 52}"},   {"float load_max[3]", "{20, 20, 60}"}};

std::vector<std::pair<std::string, std::string>> with(std::vector<std::pair<std::string, std::string>> v,
                                                      const std::pair<std::string, std::string>& changed) {
    for (auto& kv : v)
        if (kv.first == changed.first) kv.second = changed.second;
    if (std::none_of(v.begin(), v.end(), [&](const auto& kv) { return kv.first == changed.first; })) v.push_back(changed);
    return v;
}

#ifdef KZ_HAVE_TOOLS
TEST(OwnAnalysis, MeshedBoneIsAnalysedAndWhatItLacksIsRefused) {
    kz_test::TempDir dir;
    const std::string series = dir.file("series"), project = dir.file("my bone"), mesh_work = dir.file("mesh work");
    const std::string work = dir.file("analysis work"), tools = std::string(KZ_BINARY_DIR) + "/tools";
    const std::string bone_v = std::string(KZ_SOURCE_DIR) + "/examples/bone_analysis.v";
    write_series(series);
    ASSERT_EQ(run("dicom_project", {series, project}).code, 0);

    // the surface stage on a project without a ROI says what makes one
    Ran r = run("sample_project", {"--surface", project, mesh_work, "2.0"});
    EXPECT_EQ(r.code, 1) << r.out;
    // the network of the folder two above the program, where an installation keeps it (and a build tree two levels
    // down its source tree finds the source's)
    const fs::path above = fs::path(KZ_BINARY_DIR).parent_path().parent_path();
    const std::string roi_v = fs::exists(above / "examples/roi_threshold.v")
                                    ? (above / "examples/roi_threshold.v").string()
                                    : std::string("examples/roi_threshold.v");
    EXPECT_EQ(r.out, "sample_project: the project " + project + ".sys has no ROI (" + project +
                         ".roi) whose surfaces it could mesh: roi_threshold --project '" + project + "' " + roi_v +
                         " makes it\n");

    ASSERT_EQ(run("roi_threshold", {"--project", project, std::string(KZ_SOURCE_DIR) + "/examples/roi_threshold.v"}).code,
              0);
    // a work folder is emptied before it is written: the project's own folder, or one that holds other files, is
    // refused and left as it is
    const std::string other = dir.file("other");
    fs::create_directories(other);
    kz_test::write_text(other + "/keep.txt", "mine");
    for (const std::string& folder : {dir.path(), other}) {
        r = run("sample_project", {"--surface", project, folder, "2.0"});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_EQ(r.out, "sample_project: the work folder " + folder +
                             (folder == other ? " holds other files" : " holds the project") +
                             ": name a new or empty folder for its files\n");
    }
    EXPECT_TRUE(fs::exists(project + ".roi"));
    EXPECT_TRUE(fs::exists(other + "/keep.txt"));
    r = run("sample_project", {"--surface", project, mesh_work, "2.0"});
    ASSERT_EQ(r.code, 0) << r.out;
    // the volume the closed surface holds against the ROI's voxels
    {
        const double held = stl_volume(mesh_work + "/vx_tmp00.stl"), voxels = roi_voxel_volume(project);
        ASSERT_GT(voxels, 0);
        char line[160];
        std::snprintf(line, sizeof line, "holding %.1f mm3, %.2f%% of the ROI's %.1f mm3 of voxels\n", held,
                      100 * held / voxels, voxels);
        EXPECT_TRUE(has(r.out, line)) << r.out << "\nexpected: " << line;
    }

    // refused before the project has its tetrahedral mesh
    r = run("bone_analysis", {project, work, bone_v, tools});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out, "bone_analysis: the project " + project + ".sys has no tetrahedral mesh (.geom): batch_project '" +
                         project + "' ROOT FOLDER marks a copy for the batch runner and jobrunner FOLDER/NAME.sys meshes "
                                   "it; analyse that copy\n");

    // the mesher job, and its mesh into the project's model file as the batch runner's mesh run converts it
    Ran job;
    {
        FILE* p = popen(("cd '" + mesh_work + "' && sh ftet.bat 2>&1").c_str(), "r");
        ASSERT_TRUE(p);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) job.out.append(buf, n);
        job.code = pclose(p);
    }
    ASSERT_EQ(job.code, 0) << job.out;
    EXPECT_TRUE(has(job.out, "(target_edge_length 4 times the diagonal ")) << job.out;
    ASSERT_EQ(KZixforms_fidap_to_geom((mesh_work + "/vx_tmp.FDNEUT").c_str(), (project + ".geom").c_str(), nullptr,
                                      nullptr),
              1);
    PRJform_sys sys{};
    ASSERT_EQ(KZforms_refresh_system(project.c_str(), &sys), 1);
    ASSERT_EQ(sys.flags[fs_geom_idx], 1);

    // without a calibration
    r = run("bone_analysis", {project, work, bone_v, tools});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out, "bone_analysis: the project " + project + ".sys has no density calibration (.phan): phan_control "
                         "fits it from the phantom in the scan, and batch_project gives its copy the installation's "
                         "default phantom file\n");
    // the installation's default phantom file, as batch_project gives a copy of the project
    const std::string root = dir.file("installation");
    ASSERT_EQ(run("make_install_files", {root, root, "1"}).code, 0);
    fs::copy_file(root + "/phantom.phan", project + ".phan");

    // what the values of the network cannot make an analysis of: refused before the deck is written
    const std::string span = "(the bone's surface spans x -7.20 to 7.20, y -6.";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> values;
        std::string said;
    } refusals[] = {
        {"the boxes as the example leaves them", {},
         "bone_analysis: the box of supported nodes (x 0.00 to 0.00, y 0.00 to 0.00, z 0.00 to 0.00 mm) holds no node "
         "of the bone's surface " + span},
        {"a load box beside the bone", with(kGood, {"float load_min[3]", "{-20, -20, 54}"}),
         "bone_analysis: the box of loaded nodes (x -20.00 to 20.00, y -20.00 to 20.00, z 54.00 to 60.00 mm) holds no "
         "node of the bone's surface " + span},
        {"a load of zero", with(kGood, {"double load_kgf", "0"}),
         "bone_analysis: the load is 0.00 kgf: set load_kgf, the load's size (above 0; its direction is "
         "load_direction), in the network's analysis group"},
        {"a load without a direction", with(kGood, {"double load_direction[3]", "{0, 0, 0}"}),
         "bone_analysis: the load has no direction (0, 0, 0): set load_direction in the network's analysis group"},
        {"one supported node", with(with(kGood, {"float support_min[3]", "{7, -2, 40}"}), {"float support_max[3]", "{8, 2, 41}"}),
         "bone_analysis: the 1 supported node in the box x 7.00 to 8.00, y -2.00 to 2.00, z 40.00 to 41.00 mm leaves "
         "the bone free to move in 3 of its 6 rigid-body motions: the solver refuses it"},
        {"a rule of a ROI group the project has no surface of", with(kGood, {"int rule_roi_group", "2"}),
         "bone_analysis: the project's surface mesh has no surface of ROI group 2 (rule_roi_group of the network): "
         "sample_project --surface meshes the ROI groups' surfaces"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const std::string v = c.values.empty() ? bone_v : network(dir, "refused", c.values);
        r = run("bone_analysis", {project, work, v, tools});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, c.said)) << r.out;
        EXPECT_FALSE(fs::exists(work + "/EXEC.INP"));
        EXPECT_FALSE(fs::exists(project + ".forc"));
    }

    // a member of the analysis group left out is named
    for (const char* member : {"support_min", "load_max", "load_direction"}) {
        SCOPED_TRACE(member);
        std::string text = kz_test::read_text(network(dir, "good", kGood));
        const size_t at = text.find(std::string(member) + "[3] = ");
        ASSERT_NE(at, std::string::npos);
        const size_t from = text.rfind('\n', at) + 1;
        text.erase(from, text.find('\n', at) + 1 - from);
        const std::string v = dir.file("short.v");
        kz_test::write_text(v, text);
        r = run("bone_analysis", {project, work, v, tools});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_EQ(r.out, "bone_analysis: the analysis group of the network " + v + " has no " + member +
                             " of three values (x, y, z): examples/bone_analysis.v gives each member of the group\n");
    }
    // a calibration without a line (a = 0) would make every density 0
    {
        PRJform_phan phan{};
        ASSERT_EQ(KZforms_read_phan((root + "/phantom.phan").c_str(), &phan), 1);
        phan.a = 0;
        ASSERT_EQ(KZforms_write_phan((project + ".phan").c_str(), &phan), 1);
        KZforms_free_phan(&phan);
        r = run("bone_analysis", {project, work, network(dir, "good", kGood), tools});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_EQ(r.out, "bone_analysis: the project's density calibration " + project + ".phan has no line (density = "
                         "a x CT + b with a = 0): phan_control fits and accepts it\n");
        fs::copy_file(root + "/phantom.phan", project + ".phan", fs::copy_options::overwrite_existing);
    }
    // a kind of the mesh outside the rule's surface gets no material: ROI group 1 made a block beside the bone and
    // its surface meshed anew, the tetrahedral mesh left as it was
    {
        const std::string saved = dir.file("saved");
        fs::create_directories(saved);
        for (const char* ext : {".roi", ".mesh"}) fs::copy_file(project + ext, saved + "/p" + ext);
        PRJform_roi roi{};
        ASSERT_EQ(KZforms_read_roi((project + ".roi").c_str(), &roi), 1);
        const size_t nx = roi.dims[0], ny = roi.dims[1];
        for (size_t i = 0; i < nx * ny * roi.dims[2]; ++i) roi.volume[i] &= ~1u;
        for (size_t k = 4; k < 14; ++k)
            for (size_t j = 1; j < 3; ++j)
                for (size_t i = 4; i < 20; ++i) roi.volume[(k * ny + j) * nx + i] |= 1;
        ASSERT_EQ(KZforms_write_roi((project + ".roi").c_str(), &roi), 1);
        KZforms_free_roi(&roi);
        r = run("sample_project", {"--surface", project, dir.file("block work"), "0.8"});
        ASSERT_EQ(r.code, 0) << r.out;
        r = run("bone_analysis", {project, work, network(dir, "good", kGood), tools});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "KZsort_mat_surf: 0 of the mesh's 1 kind inside the surface of ROI group 1 become bone 1\n"))
            << r.out;
        EXPECT_TRUE(has(r.out, "bone_analysis: 1 kind of the mesh lies outside the surface of ROI group 1 and gets no "
                               "material: rule_roi_group of the network names the ROI group the mesh was made from\n"))
            << r.out;
        EXPECT_FALSE(fs::exists(work + "/EXEC.INP"));
        for (const char* ext : {".roi", ".mesh"})
            fs::copy_file(saved + "/p" + ext, project + ext, fs::copy_options::overwrite_existing);
    }
    // a surface node lying on a box's faces is in the box: a box of no size at the bone's node of least x holds it
    const std::vector<float> lowest = node_of_least(mesh_work + "/vx_tmp.FDNEUT", 0);
    ASSERT_EQ(lowest.size(), 3u);
    r = run("bone_analysis", {project, work, network(dir, "point", with(with(kGood, {"float support_min[3]", triple(lowest)}),
                                                                         {"float support_max[3]", triple(lowest)})),
                              tools});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "bone_analysis: the 1 supported node in the box ")) << r.out;
    // the project's folder that cannot be written is found before the analysis (as root every folder can be)
    if (geteuid() != 0) {
        fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
        r = run("bone_analysis", {project, work, network(dir, "good", kGood), tools});
        fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "bone_analysis: cannot write into the project's folder " + dir.path() +
                                   " (the results go there): Permission denied\n"))
            << r.out;
        EXPECT_FALSE(fs::exists(work + "/EXEC.INP"));
    }

    r = run("bone_analysis", {project, dir.path(), network(dir, "good", kGood), tools});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out, "bone_analysis: the work folder " + dir.path() + " holds the project: name a new or empty folder "
                     "for its files\n");
    EXPECT_TRUE(fs::exists(project + ".geom"));

    // results that cannot be put into the project (a folder in the way of the last one's copy) leave none of the
    // copies beside its files, and the reason is the copy's; the load on the bone's topmost node alone, its box of
    // no size at the node
    fs::create_directories(project + ".Bstr.new");
    const std::vector<float> top = node_of_least(mesh_work + "/vx_tmp.FDNEUT", 2, -1);
    r = run("bone_analysis", {project, work, network(dir, "top", with(with(kGood, {"float load_min[3]", triple(top)}),
                                                                       {"float load_max[3]", triple(top)})),
                              tools});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "load: 100 kgf along (0, 0, -1) on 1 surface node in ")) << r.out;
    EXPECT_TRUE(has(r.out, "bone_analysis: cannot copy " + work + "/vx_tmp.Bstr into the project's folder: ")) << r.out;
    EXPECT_FALSE(has(r.out, "folder: Success")) << r.out;
    for (const char* ext : {".set", ".geom", ".prop", ".forc", ".cond", ".Bdsp"})
        EXPECT_FALSE(fs::exists(project + ext + ".new")) << ext;
    EXPECT_FALSE(fs::exists(project + ".Bstr"));
    fs::remove_all(project + ".Bstr.new");

    // the analysis: its results in the project
    r = run("bone_analysis", {project, work, network(dir, "good", kGood), tools});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "KZsort_mat_surf: 1 of the mesh's 1 kind inside the surface of ROI group 1 becomes bone 1\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "through the calibration density = 1 x CT + 0: density ")) << r.out;
    EXPECT_TRUE(has(r.out, "load: 100 kgf along (0, 0, -1) on ")) << r.out;
    EXPECT_TRUE(has(r.out, "external_solver: Successfully finished\n")) << r.out;
    EXPECT_TRUE(has(r.out, "results: " + project + ".Bdsp and " + project + ".Bstr, 3 stored steps; studio '" + project +
                               ".sys' shows them with its fringe_view\n"))
        << r.out;
    ASSERT_EQ(KZforms_read_system((project + ".sys").c_str(), &sys), 1);
    EXPECT_EQ(sys.flags[fs_geom_idx], 2);
    for (const char* ext : {".prop", ".forc", ".cond", ".Bdsp", ".Bstr"}) EXPECT_TRUE(fs::exists(project + ext)) << ext;

    // studio shows the results with its fringe view
    r = run("studio", {project + ".sys", "-snapshot=fringe_view:" + dir.file("fringe.png")});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "studio: opened the project " + project + ".sys (views: model_view, fringe_view)\n")) << r.out;
    EXPECT_GT(fs::file_size(dir.file("fringe.png")), 2000u);
    // the constraint forces hold the load at its full step
    const std::string open = dir.file("open.v");
    fs::create_directories(dir.file("open work"));
    kz_test::write_text(open, "menuStatus.filename = \"" + project + "\";\nmenuStatus.temp_dir = \"" +
                                  dir.file("open work") + "\";\nproject.openend = 1;\n");
    r = run("solver_results", {std::string(KZ_SOURCE_DIR) + "/examples/first_network.v", open, "0.5"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "applied load (step 3, 100 kgf): (0, 0, -100) kgf, 100 kgf in all; constraint forces ("))
        << r.out;
}
#endif

// A network's project that does not open ends studio's run there, with one line and no picture of the files after
// it (their views would be blank).
TEST(OwnAnalysis, StudioEndsWhenANetworksProjectDoesNotOpen) {
    kz_test::TempDir dir;
    const std::string project = dir.file("bone");
    write_series(dir.file("series"));
    ASSERT_EQ(run("dicom_project", {dir.file("series"), project}).code, 0);
    ASSERT_EQ(run("roi_threshold", {"--project", project, std::string(KZ_SOURCE_DIR) + "/examples/roi_threshold.v"}).code,
              0);
    const std::string files = dir.file("files.v"), ct = dir.file("ct_view.png"), roi = dir.file("roi_view.png");
    kz_test::write_text(files, "ct_png.filename = \"" + ct + "\";\nroi_png.filename = \"" + roi + "\";\n");
    const struct {
        const char* name;
        std::string temp_dir;
        bool opens;
    } cases[] = {{"a work folder that does not exist", dir.file("nowhere"), false}, {"a work folder", dir.path(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string open = dir.file("open.v");
        kz_test::write_text(open, "menuStatus.filename = \"" + project + "\";\nmenuStatus.temp_dir = \"" + c.temp_dir +
                                      "\";\nproject.openend = 1;\n");
        fs::remove(ct);
        fs::remove(roi);
        const Ran r = run("studio", {std::string(KZ_SOURCE_DIR) + "/examples/first_network.v", open,
                                     std::string(KZ_SOURCE_DIR) + "/examples/slice_views.v", files});
        EXPECT_EQ(r.code, c.opens ? 0 : 1) << r.out;
        EXPECT_EQ(fs::exists(ct), c.opens);
        EXPECT_EQ(fs::exists(roi), c.opens);
        if (!c.opens)
            EXPECT_EQ(r.out, "studio: the project did not open: " + project + ".sys (KZfutil_get_tmpname)\n");
        else
            EXPECT_TRUE(has(r.out, "studio: wrote " + ct)) << r.out;
    }
}

// A batch copy made again into the folder of an earlier one takes the project's files only: what the earlier copy
// had (its analysis model, properties, loads, steps, its own calibration) and the project has not is gone.
TEST(OwnAnalysis, BatchCopyMadeAgainKeepsNothingOfTheEarlierCopy) {
    kz_test::TempDir dir;
    const std::string project = dir.file("bone"), root = dir.file("installation"), batch = dir.file("batch");
    write_series(dir.file("series"));
    ASSERT_EQ(run("dicom_project", {dir.file("series"), project}).code, 0);
    ASSERT_EQ(run("roi_threshold", {"--project", project, std::string(KZ_SOURCE_DIR) + "/examples/roi_threshold.v"}).code,
              0);
    ASSERT_EQ(run("sample_project", {"--surface", project, dir.file("mesh work"), "2.0"}).code, 0);
    ASSERT_EQ(run("make_install_files", {root, root, "1"}).code, 0);
    ASSERT_EQ(run("batch_project", {project, root, batch}).code, 0);
    // the earlier copy was meshed and analysed: files the project does not have
    for (const char* ext : {".geom", ".prop", ".forc", ".cond"}) kz_test::write_text(batch + "/bone" + ext, "earlier");
    kz_test::write_text(batch + "/bone.phan", "earlier");
    const Ran again = run("batch_project", {project, root, batch});
    EXPECT_EQ(again.code, 0) << again.out;
    for (const char* ext : {".geom", ".prop", ".forc", ".cond"}) EXPECT_FALSE(fs::exists(batch + "/bone" + ext)) << ext;
    EXPECT_EQ(kz_test::read_text(batch + "/bone.phan"), kz_test::read_text(root + "/phantom.phan"));
}

}  // namespace own_analysis
