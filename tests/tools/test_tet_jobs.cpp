// The tetrahedral mesher job's two programs (FloatTetwild_bin.exe over TetGen and zonecarve.exe), called
// in-process on their command lines in a work folder: regions sized by the part that holds them, spaces inside no
// part left empty, zones cut at the tracked surface, and every unreadable or open input refused with exit code 1.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <iterator>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "tet_io.h"
#include "tet_jobs.h"
#include "tet_mesher.h"
#include "test_util.h"
#include "tools/tet_shapes.h"

namespace fs = std::filesystem;
using kz::tools::TetMesh;

namespace {

class TetJob : public ::testing::Test {
protected:
    std::string w(const std::string& name) const { return dir.path() + "/" + name; }
    // "inputs.json" as the mesher-input writer leaves it: name and relative edge length per part
    void part_list(const std::vector<std::pair<std::string, double>>& parts) {
        std::ofstream f(w("inputs.json"));
        f << "{\n  \"files\" : [\n";
        for (size_t i = 0; i < parts.size(); ++i)
            f << (i ? ",\n" : "") << "    { \"name\": \"" << parts[i].first
              << "\", \"target_edge_length\": " << parts[i].second << ", \"skip_simplify\": true , \"epsa\": 0.001 }";
        f << "\n  ]\n}";
    }
    // Runs a program's main on the arguments; its exit code, what it wrote to its error stream in `err`.
    int run(int (*main_of)(int, char**, std::FILE*, std::FILE*), std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        std::FILE* out = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int rc = main_of(static_cast<int>(argv.size()), argv.data(), out, e);
        std::rewind(e);
        err.clear();
        for (int c; (c = std::fgetc(e)) != EOF;) err += static_cast<char>(c);
        std::rewind(out);
        said.clear();
        for (int c; (c = std::fgetc(out)) != EOF;) said += static_cast<char>(c);
        std::fclose(out);
        std::fclose(e);
        return rc;
    }
    int mesher() {
        return run(kz::tools::ftet_main, {"FloatTetwild_bin.exe", "--inputs", w("inputs.json"), "--epsa", "0.001",
                                          "-o", w("ftet.mesh"), "--stop-energy", "10", "--max-its", "80",
                                          "--max-threads", "2"});
    }
    int carver(const std::string& surface = "ftet.mesh__tracked_surface.stl") {
        return run(kz::tools::zonecarve_main,
                   {"zonecarve.exe", w("ftet.mesh"), w(surface), w("vx_tmp.FDNEUT"), "1e-5"});
    }
    TetMesh mesh() {
        TetMesh m;
        std::string why;
        EXPECT_TRUE(kz::tools::read_medit(w("ftet.mesh"), m, why)) << why;
        return m;
    }
    kz_test::TempDir dir;
    std::string err;
    std::string said;  // what the last run wrote to its output stream
    kz_test::EnvSetting english{"XP_LANG", "C"};  // the programs' texts as the cases give them
};

// The element groups of a FIDAP neutral file: each group's tetrahedra (node numbers from 1).
std::vector<std::vector<std::array<int, 4>>> fidap_groups(const std::string& path) {
    std::vector<std::vector<std::array<int, 4>>> groups;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line.rfind("ELEMENT GROUPS", 0) != 0) {
    }
    while (std::getline(in, line)) {
        if (line.rfind("GROUP:", 0) != 0) continue;
        const long count = std::stol(line.substr(25, 10));
        std::getline(in, line);  // ENTITY NAME
        groups.emplace_back();
        for (long e = 0; e < count && std::getline(in, line); ++e) {
            std::istringstream l(line);
            int id = 0;
            std::array<int, 4> t{};
            l >> id >> t[0] >> t[1] >> t[2] >> t[3];
            groups.back().push_back(t);
        }
    }
    return groups;
}

double regular_tet(double edge) { return edge * edge * edge / (6 * std::sqrt(2.0)); }

TEST_F(TetJob, NestedPartsBecomeTwoZonesEachSizedByItsOwnPart) {
    // a box of side 8 around a box of side 2: the outer part coarse, the inner one fine
    ASSERT_TRUE(tet_shapes::box(0, 8).write(w("vx_tmp00.stl")));
    ASSERT_TRUE(tet_shapes::box(3, 2).write(w("vx_tmp01.stl")));
    part_list({{"vx_tmp00.stl", 0.2}, {"vx_tmp01.stl", 0.05}});
    ASSERT_EQ(mesher(), 0) << err;
    const TetMesh m = mesh();
    std::map<int, double> volume, largest;
    std::map<int, int> count;
    for (int t = 0; t < m.ntet(); ++t) {
        const double v = kz::tools::tet_volume6(m, t) / 6;
        ASSERT_GT(v, 0) << t;
        volume[m.region[t]] += v;
        largest[m.region[t]] = std::max(largest[m.region[t]], v);
        ++count[m.region[t]];
    }
    ASSERT_EQ(volume.size(), 2u);
    // the inner region by its volume; each region's tetrahedra within its own part's size
    const int inner = volume.begin()->second < 100 ? volume.begin()->first : volume.rbegin()->first;
    const int outer = inner == volume.begin()->first ? volume.rbegin()->first : volume.begin()->first;
    EXPECT_NEAR(volume[inner], 8, 1e-9);
    EXPECT_NEAR(volume[outer], 512 - 8, 1e-9);
    // (TetGen may leave a tetrahedron at a surface somewhat above the bound; on average each region keeps it)
    const double inner_bound = regular_tet(0.05 * 2 * std::sqrt(3.0)), outer_bound = regular_tet(0.2 * 8 * std::sqrt(3.0));
    EXPECT_LE(volume[inner] / count[inner], inner_bound);
    EXPECT_LE(volume[outer] / count[outer], outer_bound);
    EXPECT_LE(largest[inner], 2 * inner_bound);
    EXPECT_LE(largest[outer], 2 * outer_bound);
    EXPECT_GT(largest[outer], 20 * largest[inner]);

    ASSERT_EQ(carver(), 0) << err;
    int nnodes = 0, nsolid = 0, nzone = 0;
    float* xyz = nullptr;
    int *tets = nullptr, *zone = nullptr;
    ASSERT_EQ(KZixforms_read_fidap_param(w("vx_tmp.FDNEUT").c_str(), &nnodes, &nsolid, &nzone, &xyz, &tets, &zone), 1);
    EXPECT_EQ(nnodes, m.nnodes());
    EXPECT_EQ(nsolid, m.ntet());
    EXPECT_EQ(nzone, 2);
    std::free(xyz);
    std::free(tets);
    std::free(zone);
}

TEST_F(TetJob, CavityInsideAPartStaysEmpty) {
    tet_shapes::Shape s = tet_shapes::box(0, 4);
    tet_shapes::add_box(s, 1, 2, true);
    ASSERT_TRUE(s.write(w("vx_tmp00.stl")));
    part_list({{"vx_tmp00.stl", 0.1}});
    ASSERT_EQ(mesher(), 0) << err;
    const TetMesh m = mesh();
    double v = 0;
    for (int t = 0; t < m.ntet(); ++t) v += kz::tools::tet_volume6(m, t) / 6;
    EXPECT_NEAR(v, 64 - 8, 1e-9);
}

TEST_F(TetJob, EverySpaceOfAPartIsSizedByIt) {
    // one part of two boxes that share an edge: two spaces, both the part's
    tet_shapes::Shape s = tet_shapes::cuboid(0, 0, 0, 2, 2, 2);
    const tet_shapes::Shape other = tet_shapes::cuboid(2, 2, 0, 2, 2, 2);
    for (const int t : other.tri) s.tri.push_back(t + static_cast<int>(s.xyz.size() / 3));
    s.xyz.insert(s.xyz.end(), other.xyz.begin(), other.xyz.end());
    ASSERT_TRUE(s.write(w("vx_tmp00.stl")));
    part_list({{"vx_tmp00.stl", 0.1}});
    ASSERT_EQ(mesher(), 0) << err;
    const TetMesh m = mesh();
    const double bound = regular_tet(0.1 * 6);
    double volume = 0, largest = 0;
    for (int t = 0; t < m.ntet(); ++t) {
        const double v = kz::tools::tet_volume6(m, t) / 6;
        volume += v;
        largest = std::max(largest, v);
    }
    EXPECT_NEAR(volume, 16, 1e-9);
    EXPECT_LE(largest, 2 * bound);
}

TEST_F(TetJob, UnreadableOrOpenInputsEndWithCodeOneAndAMessage) {
    tet_shapes::Shape open = tet_shapes::box(0, 2);
    open.tri.resize(open.tri.size() - 3);
    ASSERT_TRUE(open.write(w("open.stl")));
    ASSERT_TRUE(tet_shapes::box(0, 2).write(w("box.stl")));
    std::ofstream(w("junk.stl")) << "not a surface";
    tet_shapes::Shape nan = tet_shapes::box(0, 2);
    nan.xyz[4] = std::nanf("");
    ASSERT_TRUE(nan.write(w("nan.stl")));
    struct Case {
        const char* what;
        std::string inputs;  // the part list's text
        const char* message;
    };
    const Case cases[] = {
        {"open surface", R"({"files": [{"name": "open.stl", "target_edge_length": 0.1}]})", "is open"},
        {"missing surface", R"({"files": [{"name": "gone.stl", "target_edge_length": 0.1}]})", "cannot read the surface"},
        {"no surface", R"({"files": [{"name": "junk.stl", "target_edge_length": 0.1}]})", "cannot read the surface"},
        {"one good, one open", R"({"files": [{"name": "box.stl"}, {"name": "open.stl"}]})", "is open"},
        {"no part", R"({"files": []})", "lists no part surface"},
        {"a point that is no number", R"({"files": [{"name": "nan.stl"}]})", "no finite number"},
        {"not JSON", R"({"files": [{"name": "box.stl",]})", "is no JSON object"},
        {"bad size", R"({"files": [{"name": "box.stl", "target_edge_length": -1}]})", "no positive number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(w("inputs.json"), std::ios::trunc) << c.inputs;
        EXPECT_EQ(mesher(), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(w("ftet.mesh")));
        EXPECT_FALSE(fs::exists(w("ftet.mesh__tracked_surface.stl")));
    }
    fs::remove(w("inputs.json"));
    EXPECT_EQ(mesher(), 1);
    EXPECT_NE(err.find("cannot read the part list"), std::string::npos) << err;

    // the splitter: the mesh of the good box, then surfaces and meshes it cannot use
    part_list({{"box.stl", 0.2}});
    ASSERT_EQ(mesher(), 0) << err;
    ASSERT_TRUE(tet_shapes::box(1, 2).write(w("moved.stl")));
    const struct {
        const char* surface;
        const char* message;
    } splits[] = {{"open.stl", "no face of the mesh"}, {"junk.stl", "cannot read the surface"},
                  {"moved.stl", "no face of the mesh"}, {"gone.stl", "cannot read the surface"},
                  {"nan.stl", "no finite number"}};
    for (const auto& s : splits) {
        SCOPED_TRACE(s.surface);
        EXPECT_EQ(carver(s.surface), 1);
        EXPECT_NE(err.find(s.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(w("vx_tmp.FDNEUT")));
    }
    std::ofstream(w("ftet.mesh"), std::ios::trunc) << "MeshVersionFormatted 1\nDimension 3\nVertices\n99999999\n0 0 0 0\n";
    EXPECT_EQ(carver(), 1);
    EXPECT_NE(err.find("vertex count out of range"), std::string::npos) << err;
    // meshes of a coordinate that is no finite number, a corner that names no vertex, a line cut short
    const std::string head = "MeshVersionFormatted 1\nDimension 3\nVertices\n4\n";
    const std::string corners = "1 0 0 0\n0 1 0 0\n0 0 1 0\nTetrahedra\n1\n";
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } meshes[] = {
        {"nan", head + "nan 0 0 0\n" + corners + "1 2 3 4 1\nEnd\n", "short vertices"},
        {"infinite", head + "1e999 0 0 0\n" + corners + "1 2 3 4 1\nEnd\n", "short vertices"},
        {"no such vertex", head + "0 0 0 0\n" + corners + "1 2 3 9 1\nEnd\n", "names no vertex"},
        {"cut short", head + "0 0 0 0\n" + corners + "1 2 3", "short Tetrahedra"},
    };
    for (const auto& c : meshes) {
        SCOPED_TRACE(c.what);
        std::ofstream(w("ftet.mesh"), std::ios::trunc) << c.text;
        EXPECT_EQ(carver(), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(w("vx_tmp.FDNEUT")));
    }
    // numbers as the C library reads them, a sign before them too
    std::ofstream(w("ftet.mesh"), std::ios::trunc) << head << "+0 -0.5 2.5e-1 0\n" << corners << "1 2 +3 4 7\nEnd\n";
    TetMesh read;
    std::string why;
    ASSERT_TRUE(kz::tools::read_medit(w("ftet.mesh"), read, why)) << why;
    EXPECT_TRUE((read.xyz == std::vector<double>{0, -0.5, 0.25, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_TRUE((read.tet == std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE((read.region == std::vector<int>{7}));
    fs::remove(w("ftet.mesh"));
    EXPECT_EQ(carver(), 1);
    EXPECT_NE(err.find("cannot read the mesh"), std::string::npos) << err;
}

// Each failure line of both programs in the program's language (XP_LANG): the same failures said whole in
// Japanese and, with XP_LANG=C, in English; a TetGen killed from outside is said in Japanese too.
TEST_F(TetJob, FailuresAreSaidInTheProgramsLanguage) {
    ASSERT_TRUE(tet_shapes::box(0, 2).write(w("box.stl")));
    ASSERT_TRUE(tet_shapes::box(1, 2).write(w("moved.stl")));
    tet_shapes::Shape open = tet_shapes::box(0, 2);
    open.tri.resize(open.tri.size() - 3);
    ASSERT_TRUE(open.write(w("open.stl")));
    std::ofstream(w("open.json")) << R"({"files": [{"name": "open.stl"}]})";
    std::ofstream(w("junk.mesh")) << "MeshVersionFormatted 1\nDimension 3\nVertices\n99999999\n0 0 0 0\n";
    part_list({{"box.stl", 0.2}});
    ASSERT_EQ(mesher(), 0) << err;
    const auto ftet = kz::tools::ftet_main;
    const auto carve = kz::tools::zonecarve_main;
    struct Case {
        const char* what;
        int (*main_of)(int, char**, std::FILE*, std::FILE*);
        std::vector<std::string> args;
        const char* memory;  // the memory setting, or none
        std::string en, ja;  // the error line
    };
    const std::string mesh = w("ftet.mesh"), fidap = w("vx_tmp.FDNEUT");
    const Case cases[] = {
        {"no part list", ftet, {"--inputs", w("gone.json"), "-o", w("other.mesh")}, nullptr,
         "cannot read the part list " + w("gone.json"), "部品リスト " + w("gone.json") + " を読めません"},
        {"a bad number", ftet, {"--inputs", w("inputs.json"), "--epsa", "1e", "-o", w("other.mesh")}, nullptr,
         "--epsa takes a number", "--epsa には数を指定します"},
        {"an open surface", ftet, {"--inputs", w("open.json"), "-o", w("other.mesh")}, nullptr,
         "the surface " + w("open.stl") + " is open (3 edges without a partner)",
         "表面 " + w("open.stl") + " が閉じていません (相手のない辺が 3 本)"},
        {"a memory setting that is no number", ftet, {"--inputs", w("inputs.json"), "-o", w("other.mesh")}, "lots",
         "KZ_MESHER_MEMORY_MB is \"lots\": no whole number of MB of 1 or more",
         "KZ_MESHER_MEMORY_MB が \"lots\" です。1 以上の整数 (MB) ではありません"},
        {"a mesh that cannot be written", ftet, {"--inputs", w("inputs.json"), "-o", w("no/other.mesh")}, nullptr,
         "cannot write " + w("no/other.mesh__tracked_surface.stl") + ": No such file or directory",
         w("no/other.mesh__tracked_surface.stl") + " を書き込めません: ファイルまたはフォルダがありません"},
        {"no mesh", carve, {w("gone.mesh"), w("box.stl"), fidap, "1e-5"}, nullptr,
         "cannot read the mesh " + w("gone.mesh"), "メッシュ " + w("gone.mesh") + " を読めません"},
        {"an unreadable mesh", carve, {w("junk.mesh"), w("box.stl"), fidap, "1e-5"}, nullptr,
         "the mesh " + w("junk.mesh") + ": vertex count out of range",
         "メッシュ " + w("junk.mesh") + ": 頂点の数が範囲外です"},
        {"a surface on no face", carve, {mesh, w("moved.stl"), fidap, "1e-5"}, nullptr,
         "surface triangle 1 lies on no face of the mesh", "表面の三角形 1 はメッシュのどの面にもありません"},
        {"no surface", carve, {mesh, w("gone.stl"), fidap, "1e-5"}, nullptr,
         "cannot read the surface " + w("gone.stl"), "表面 " + w("gone.stl") + " を読めません"},
    };
    for (const char* lang : {"japanese", "C"}) {
        const kz_test::EnvSetting language("XP_LANG", lang);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", XP_LANG=" + lang);
            std::vector<std::string> args = {c.main_of == ftet ? "FloatTetwild_bin.exe" : "zonecarve.exe"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::optional<kz_test::EnvSetting> memory;
            if (c.memory) memory.emplace(kz::tools::kMemorySetting, c.memory);
            EXPECT_EQ(run(c.main_of, args), 1);
            EXPECT_EQ(err, args[0] + ": " + (std::strcmp(lang, "C") == 0 ? c.en : c.ja) + "\n");
        }
    }
    kz::tools::ChildEnd end;
    end.kind = kz::tools::ChildEnd::Died;
    end.text = "was killed (killed, signal 9)";
    end.signal = SIGKILL;
    const kz_test::EnvSetting japanese("XP_LANG", "japanese");
    EXPECT_EQ(kz::tools::tetgen_end_text(end, {2000, kz::tools::MemorySource::FreeMemory}),
              "TetGen: 強制終了されました (シグナル 9)。ジョブが止めたのではありません。マシンのメモリが尽きると、"
              "システムのメモリ不足キラーがプロセスをこのように終わらせます (そのログに記録されます)。ジョブはメモリの"
              "上限 2000 MB (このマシンの空きメモリ。より多く使うには KZ_MESHER_MEMORY_MB に大きな MB 数を設定して"
              "ください)より少なく使っていました。より大きな辺の長さか、より粗い表面 (より少ない三角形) を選んで"
              "ください。または、ほかのプログラムを終えてください");
}

// The zones' volumes (by the mesh's own coordinates), largest first, after both programs ran.
std::vector<double> zone_volumes(const TetMesh& m, const std::string& fidap) {
    std::vector<double> v;
    for (const auto& group : fidap_groups(fidap)) {
        double sum = 0;
        for (const auto& t : group) {
            TetMesh one;
            for (int k = 0; k < 4; ++k)
                one.xyz.insert(one.xyz.end(), &m.xyz[3 * (t[k] - 1)], &m.xyz[3 * (t[k] - 1)] + 3);
            one.tet = {0, 1, 2, 3};
            sum += kz::tools::tet_volume6(one, 0) / 6;
        }
        v.push_back(sum);
    }
    std::sort(v.rbegin(), v.rend());
    return v;
}

TEST_F(TetJob, PartsSharingAFaceMeshAsTwoRegionsAndSplitIntoTwoZones) {
    // two boxes side by side: where their interface meets the outside, three faces of the tracked surface share
    // an edge
    ASSERT_TRUE(tet_shapes::cuboid(0, 0, 0, 2, 2, 2).write(w("vx_tmp00.stl")));
    ASSERT_TRUE(tet_shapes::cuboid(2, 0, 0, 3, 2, 2).write(w("vx_tmp01.stl")));
    part_list({{"vx_tmp00.stl", 0.2}, {"vx_tmp01.stl", 0.2}});
    ASSERT_EQ(mesher(), 0) << err;
    const TetMesh m = mesh();
    std::map<int, double> volume;
    for (int t = 0; t < m.ntet(); ++t) volume[m.region[t]] += kz::tools::tet_volume6(m, t) / 6;
    ASSERT_EQ(volume.size(), 2u);
    ASSERT_EQ(carver(), 0) << err;
    const std::vector<double> zones = zone_volumes(m, w("vx_tmp.FDNEUT"));
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_NEAR(zones[0], 12, 1e-9);
    EXPECT_NEAR(zones[1], 8, 1e-9);
}

// The job's files against a plain reference worked out here with ordered maps: the mesh file as text reads back
// as a stream reads it; the tracked surface is the faces between regions and around the mesh (each from its
// lower region's tetrahedron, in the order of the tetrahedra and their faces); the zones are the tetrahedra joined
// across every other face, numbered in the order of their first tetrahedron; and the zones' file is every line as
// printf writes it. Nested parts and parts side by side (an interface meeting the outside), far from the origin.
TEST_F(TetJob, TheJobsFilesAreThoseOfAPlainReference) {
    const double at[3] = {1000.5, -2000.25, 500.125};
    tet_shapes::Shape outer = tet_shapes::placed(tet_shapes::box(0, 8), 1, at[0], at[1], at[2]);
    ASSERT_TRUE(outer.write(w("vx_tmp00.stl")));
    ASSERT_TRUE(tet_shapes::placed(tet_shapes::box(2, 2), 1, at[0], at[1], at[2]).write(w("vx_tmp01.stl")));
    ASSERT_TRUE(tet_shapes::placed(tet_shapes::cuboid(8, 0, 0, 3, 8, 8), 1, at[0], at[1], at[2]).write(w("vx_tmp02.stl")));
    part_list({{"vx_tmp00.stl", 0.06}, {"vx_tmp01.stl", 0.08}, {"vx_tmp02.stl", 0.07}});
    ASSERT_EQ(mesher(), 0) << err;
    ASSERT_EQ(carver(), 0) << err;

    // the mesh as a stream reads it
    TetMesh ref;
    {
        std::ifstream in(w("ftet.mesh"));
        std::string key;
        long long n = 0, ref_no = 0;
        in >> key >> n >> key >> n >> key >> n;
        ASSERT_EQ(key, "Vertices");
        ref.xyz.resize(3 * static_cast<std::size_t>(n));
        for (long long i = 0; i < n; ++i) in >> ref.xyz[3 * i] >> ref.xyz[3 * i + 1] >> ref.xyz[3 * i + 2] >> ref_no;
        in >> key >> n;
        ASSERT_EQ(key, "Tetrahedra");
        for (long long t = 0; t < n; ++t) {
            int v[4], r = 0;
            in >> v[0] >> v[1] >> v[2] >> v[3] >> r;
            for (int k = 0; k < 4; ++k) ref.tet.push_back(v[k] - 1);
            ref.region.push_back(r);
        }
        in >> key;
        ASSERT_EQ(key, "End");
    }
    const TetMesh m = mesh();
    ASSERT_GT(m.ntet(), 20000);
    EXPECT_TRUE(m.xyz == ref.xyz);
    EXPECT_TRUE(m.tet == ref.tet);
    EXPECT_TRUE(m.region == ref.region);
    std::set<int> regions(m.region.begin(), m.region.end());
    EXPECT_EQ(regions.size(), 3u);

    // each face's tetrahedra and the face's number in each (face f opposite corner f)
    static const int kFace[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};
    std::map<std::array<int, 3>, std::vector<std::pair<int, int>>> faces;
    auto key_of = [&](int t, int f) {
        std::array<int, 3> k;
        for (int c = 0; c < 3; ++c) k[c] = m.tet[4 * t + kFace[f][c]];
        std::sort(k.begin(), k.end());
        return k;
    };
    for (int t = 0; t < m.ntet(); ++t)
        for (int f = 0; f < 4; ++f) faces[key_of(t, f)].emplace_back(t, f);
    auto other = [&](int t, int f) {
        for (const auto& [u, g] : faces[key_of(t, f)])
            if (u != t) return u;
        return -1;
    };
    // the tracked surface
    std::vector<float> expected;
    std::set<std::array<int, 3>> cut;
    for (int t = 0; t < m.ntet(); ++t)
        for (int f = 0; f < 4; ++f) {
            const int u = other(t, f);
            if (u >= 0 && !(m.region[t] < m.region[u])) continue;
            cut.insert(key_of(t, f));
            for (int c = 0; c < 3; ++c)
                for (int d = 0; d < 3; ++d) expected.push_back(static_cast<float>(m.xyz[3 * m.tet[4 * t + kFace[f][c]] + d]));
        }
    kz::tools::Surface tracked;
    std::string why;
    ASSERT_TRUE(kz::tools::read_triangles(w("ftet.mesh__tracked_surface.stl"), tracked, why)) << why;
    std::vector<float> got(tracked.xyz.begin(), tracked.xyz.end());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);

    // the zones
    std::vector<int> zone(static_cast<std::size_t>(m.ntet()), -1);
    int nzone = 0;
    for (int t0 = 0; t0 < m.ntet(); ++t0) {
        if (zone[t0] >= 0) continue;
        std::vector<int> todo{t0};
        zone[t0] = nzone;
        while (!todo.empty()) {
            const int t = todo.back();
            todo.pop_back();
            for (int f = 0; f < 4; ++f) {
                const int u = other(t, f);
                if (u >= 0 && zone[u] < 0 && !cut.count(key_of(t, f))) zone[u] = nzone, todo.push_back(u);
            }
        }
        ++nzone;
    }
    EXPECT_EQ(nzone, 3);
    // the zones' file, every tetrahedron turned positive
    std::string text;
    auto line = [&](const char* fmt, auto... v) {
        char b[256];
        std::snprintf(b, sizeof b, fmt, v...);
        text += b;
    };
    text += "** FIDAP NEUTRAL FILE\ntetrahedral mesh in zones\nVERSION    8.01\n date\n"
            "   NO. OF NODES   NO. ELEMENTS NO. ELT GROUPS          NDFCD          NDFVL\n";
    line("%15d%15d%15d%15d%15d\n", m.nnodes(), m.ntet(), nzone, 3, 3);
    text += "NODAL COORDINATES\n";
    for (int i = 0; i < m.nnodes(); ++i) line("%10d %.9g %.9g %.9g\n", i + 1, m.xyz[3 * i], m.xyz[3 * i + 1], m.xyz[3 * i + 2]);
    text += "BOUNDARY CONDITIONS\nELEMENT GROUPS\n";
    int number = 0;
    for (int z = 0; z < nzone; ++z) {
        const long count = std::count(zone.begin(), zone.end(), z);
        // the group line's fields at columns 8, 25, 45 and 76
        line("GROUP:  %-7dELEMENTS: %-10ldNODES:    %-15dGEOMETRY:       %-4dTYPE: 1 \n", z + 1, count, 4, 5);
        line("ENTITY NAME:   zone%d\n", z + 1);
        for (int t = 0; t < m.ntet(); ++t) {
            if (zone[t] != z) continue;
            int v[4] = {m.tet[4 * t], m.tet[4 * t + 1], m.tet[4 * t + 2], m.tet[4 * t + 3]};
            if (kz::tools::tet_volume6(m, t) < 0) std::swap(v[2], v[3]);
            line("%8d %8d %8d %8d %8d\n", ++number, v[0] + 1, v[1] + 1, v[2] + 1, v[3] + 1);
        }
    }
    const std::string file = kz_test::read_text(w("vx_tmp.FDNEUT"));
    EXPECT_EQ(file.size(), text.size());
    const std::size_t diff = static_cast<std::size_t>(std::mismatch(file.begin(), file.end(), text.begin(), text.end()).first - file.begin());
    EXPECT_TRUE(file == text) << "first difference at " << diff << ":\n" << file.substr(diff > 200 ? diff - 200 : 0, 300) << "\n----\n" << text.substr(diff > 200 ? diff - 200 : 0, 300);
}

// One job at different sizes and places: the same two zones, the same shape. Welds and matches are relative to
// the parts' size and, for the float32 tracked surface, to the precision of its points.
TEST_F(TetJob, TheSameJobMeshesAndSplitsAtAnyScaleAndPlace) {
    // a tube like a bone's shaft, with a box in its wall as a second part
    const tet_shapes::Shape tube = tet_shapes::tube(16, 5, 3, 10);
    const tet_shapes::Shape inner = tet_shapes::cuboid(3.5, -0.5, 4, 1, 1, 1);
    const double tube_volume = tet_shapes::tube_volume(16, 5, 3, 10);
    const struct {
        const char* what;
        double scale, offset;
    } cases[] = {{"as made", 1, 0}, {"sub-millimetre", 1e-4, 0}, {"metre-scale", 1000, 0},
                 {"far from the origin", 10, 1e6}, {"small and far", 1e-2, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(tet_shapes::placed(tube, c.scale, c.offset, -c.offset, c.offset).write(w("vx_tmp00.stl")));
        ASSERT_TRUE(tet_shapes::placed(inner, c.scale, c.offset, -c.offset, c.offset).write(w("vx_tmp01.stl")));
        part_list({{"vx_tmp00.stl", 0.1}, {"vx_tmp01.stl", 0.5}});
        ASSERT_EQ(mesher(), 0) << err;
        ASSERT_EQ(carver(), 0) << err;
        const std::vector<double> zones = zone_volumes(mesh(), w("vx_tmp.FDNEUT"));
        ASSERT_EQ(zones.size(), 2u);
        const double s3 = c.scale * c.scale * c.scale, rel = c.offset > 0 ? 1e-2 : 1e-5;
        EXPECT_NEAR(zones[0] / s3, tube_volume - 1, rel * tube_volume);
        EXPECT_NEAR(zones[1] / s3, 1, rel);
    }
}

// The shape with every other triangle turned round.
tet_shapes::Shape mixed(tet_shapes::Shape s) {
    for (std::size_t t = 1; 3 * t < s.tri.size(); t += 2) std::swap(s.tri[3 * t + 1], s.tri[3 * t + 2]);
    return s;
}

// Text STL with one solid per shape.
std::string text_solids(const std::vector<tet_shapes::Shape>& shapes) {
    std::ostringstream o;
    o.precision(9);
    for (const tet_shapes::Shape& s : shapes) {
        o << "solid part\n";
        for (std::size_t t = 0; 3 * t < s.tri.size(); ++t) {
            o << "  facet normal 0 0 0\n    outer loop\n";
            for (int k = 0; k < 3; ++k) {
                const float* p = &s.xyz[3 * static_cast<std::size_t>(s.tri[3 * t + k])];
                o << "      vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
            }
            o << "    endloop\n  endfacet\n";
        }
        o << "endsolid part\n";
    }
    return o.str();
}

// Surfaces as other programs leave them: several solids in one text file, triangles turned either way, parts far
// apart or far from the origin. Each meshes whole and splits into its zones.
TEST_F(TetJob, SurfacesMadeElsewhereMeshWholeAndSplit) {
    const tet_shapes::Shape tube = tet_shapes::tube(16, 5, 3, 10);
    const double tube_volume = tet_shapes::tube_volume(16, 5, 3, 10);
    tet_shapes::Shape cavity = tet_shapes::box(0, 4);
    tet_shapes::add_box(cavity, 1, 2, true);
    const double small = 0.05, s3 = small * small * small;
    // far from the origin the float32 points round the tube: its volume as rounded
    const tet_shapes::Shape far = tet_shapes::placed(tube, 0.2, 1e6, 1e6, -1e6);
    kz::tools::Surface far_surface;
    far_surface.xyz.assign(far.xyz.begin(), far.xyz.end());
    far_surface.tri = far.tri;
    const struct {
        const char* what;
        std::vector<tet_shapes::Shape> parts;
        bool one_text_file;  // the parts as the solids of one text STL, one part
        double edge;
        std::vector<double> zones;
        double rel;
    } cases[] = {
        {"two solids in one text file", {tet_shapes::cuboid(0, 0, 0, 2, 2, 2), tet_shapes::cuboid(5, 0, 0, 1, 1, 1)},
         true, 0.2, {8, 1}, 1e-6},
        {"a tube whose triangles turn either way", {mixed(tube)}, false, 0.1, {tube_volume}, 1e-6},
        {"a cavity whose triangles turn either way", {mixed(cavity)}, false, 0.1, {56}, 1e-6},
        {"a small part 1e5 from a large one",
         {tet_shapes::cuboid(0, 0, 0, 10, 10, 10), tet_shapes::placed(tube, small, 1e5, 0, 0)}, false, 0.1,
         {1000, tube_volume * s3}, 1e-2},
        {"a fine part 1e6 from the origin", {far}, false, 0.03, {kz::tools::enclosed_volume(far_surface)}, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, double>> list;
        if (c.one_text_file) {
            std::ofstream(w("vx_tmp00.stl")) << text_solids(c.parts);
            list.emplace_back("vx_tmp00.stl", c.edge);
        } else {
            for (std::size_t i = 0; i < c.parts.size(); ++i) {
                const std::string name = "vx_tmp0" + std::to_string(i) + ".stl";
                ASSERT_TRUE(c.parts[i].write(w(name)));
                list.emplace_back(name, c.edge);
            }
        }
        part_list(list);
        ASSERT_EQ(mesher(), 0) << err;
        ASSERT_EQ(carver(), 0) << err;
        const std::vector<double> zones = zone_volumes(mesh(), w("vx_tmp.FDNEUT"));
        ASSERT_EQ(zones.size(), c.zones.size());
        for (std::size_t z = 0; z < zones.size(); ++z) EXPECT_NEAR(zones[z], c.zones[z], c.rel * c.zones[z]) << z;
    }
}

// (A part thinner than its edge length is meshed as far as the bounds let TetGen go: TetBounds below.)
TEST_F(TetJob, PartsTetGenCannotMeshAreRefusedByNameBeforeItRuns) {
    const tet_shapes::Shape box = tet_shapes::cuboid(0, 0, 0, 2, 2, 2);
    const struct {
        const char* what;
        std::vector<tet_shapes::Shape> parts;
        double edge;
        const char* message;
    } cases[] = {
        {"plate that welds flat", {tet_shapes::cuboid(0, 0, 0, 1, 1, 1e-8)}, 0.05,
         "the part vx_tmp00.stl is flat: it encloses no volume"},
        {"too fine", {box}, 0.002,
         "the part vx_tmp00.stl cannot be meshed in fewer than 2.04e+08 tetrahedra at its edge length 0.00693"},
        {"two parts too fine", {box, tet_shapes::cuboid(3, 0, 0, 1, 1, 1)}, 0.002,
         "the parts cannot be meshed in fewer than 2.04e+08 tetrahedra at their edge lengths (the volume of the part "
         "vx_tmp00.stl"},
        {"smaller than the weld tolerance of all parts", {box, tet_shapes::cuboid(1, 1, 1, 1e-7, 1e-7, 1e-7)}, 0.1,
         "the part vx_tmp01.stl is smaller than the weld tolerance"},
        {"a point", {tet_shapes::placed(tet_shapes::tube(8, 5e-6, 2e-6, 5e-6), 1, 1e6, 1e6, 1e6)}, 0.1,
         "vx_tmp00.stl is smaller than the weld tolerance"},
        {"boxes that cross", {box, tet_shapes::cuboid(1, 1, 1, 2, 2, 2)}, 0.2, "TetGen: the surfaces cross one another"},
        {"touching boxes whose shared side is split across", {box, tet_shapes::cuboid(2, 0, 0, 2, 2, 2, true)}, 0.2,
         "TetGen: the surfaces cross one another"},
    };
    // a bound of its own: the machine's free memory could hold the floor of the parts too fine, and TetGen would
    // then start on them
    setenv(kz::tools::kMemorySetting, "4096", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, double>> list;
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            const std::string name = "vx_tmp0" + std::to_string(i) + ".stl";
            ASSERT_TRUE(c.parts[i].write(w(name)));
            list.emplace_back(name, c.edge);
        }
        part_list(list);
        EXPECT_EQ(mesher(), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(w("ftet.mesh")));
        EXPECT_FALSE(fs::exists(w("ftet.mesh__tracked_surface.stl")));
    }
    unsetenv(kz::tools::kMemorySetting);
}

// A run killed in its last moment left the old mesh beside its new tracked surface and its staged mesh: the next
// run removes the staged file, saying so (the zone splitter its own staged zones' file likewise), and a run that
// fails leaves no old mesh to be taken for its own.
TEST_F(TetJob, WhatAKilledRunLeftIsGoneAfterTheNextRun) {
    ASSERT_TRUE(tet_shapes::box(0, 2).write(w("box.stl")));
    part_list({{"box.stl", 0.3}});
    // a process number that no process has: the maker of the staged file has ended
    const std::string staged = w("ftet.mesh.tmp999999999.1.1");
    kz_test::write_text(staged, "half a mesh");
    kz_test::write_text(w("ftet.mesh"), "an older mesh");
    ASSERT_EQ(mesher(), 0) << err;
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_NE(said.find("removed 1 staged file that a run which was killed left beside " + w("ftet.mesh")),
              std::string::npos) << said;
    EXPECT_NE(said.find("edge length 1.03923 mm"), std::string::npos) << said;
    EXPECT_NE(kz_test::read_text(w("ftet.mesh")), "an older mesh");
    // the zone splitter's own, beside the zones' file
    const std::string zones = w("vx_tmp.FDNEUT.tmp999999999.0.3");
    kz_test::write_text(zones, "half a zones' file");
    ASSERT_EQ(carver(), 0) << err;
    EXPECT_FALSE(fs::exists(zones));
    EXPECT_NE(said.find("removed 1 staged file that a run which was killed left beside " + w("vx_tmp.FDNEUT")),
              std::string::npos) << said;
    part_list({{"missing.stl", 0.3}});
    EXPECT_EQ(mesher(), 1);
    EXPECT_FALSE(fs::exists(w("ftet.mesh")));
    EXPECT_FALSE(fs::exists(w("ftet.mesh__tracked_surface.stl")));
}

TEST_F(TetJob, NothingIsInPlaceWhenEitherFileCannotBeWritten) {
    ASSERT_TRUE(tet_shapes::box(0, 2).write(w("box.stl")));
    part_list({{"box.stl", 0.3}});
    const struct {
        const char* blocked;  // a folder in the way of this file
        const char* other;    // the file that must not be there either
    } cases[] = {{"ftet.mesh__tracked_surface.stl", "ftet.mesh"}, {"ftet.mesh", "ftet.mesh__tracked_surface.stl"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        fs::create_directory(w(c.blocked));
        EXPECT_EQ(mesher(), 1);
        EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(w(c.other)));
        fs::remove(w(c.blocked));
    }
    EXPECT_EQ(mesher(), 0) << err;
}

// A file that cannot be written whole (a disk that fills, here the file size limit) is named with the system's
// reason, by both programs.
TEST_F(TetJob, AFileThatCannotBeWrittenIsNamedWithTheSystemsReason) {
    ASSERT_TRUE(tet_shapes::box(0, 2).write(w("box.stl")));
    part_list({{"box.stl", 0.1}});
    ASSERT_EQ(mesher(), 0) << err;
    for (const bool zones : {true, false}) {
        SCOPED_TRACE(zones ? "zonecarve.exe" : "FloatTetwild_bin.exe");
        const std::string said_file = w("said.txt");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit small{512, 512};
            setrlimit(RLIMIT_FSIZE, &small);
            const int rc = zones ? carver() : mesher();
            std::ofstream(said_file) << rc << " " << err.substr(0, 400);
            _exit(0);
        }
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        const std::string text = kz_test::read_text(said_file);
        const std::string file = zones ? w("vx_tmp.FDNEUT") : w("ftet.mesh");
        EXPECT_EQ(text.rfind("1 " + std::string(zones ? "zonecarve.exe" : "FloatTetwild_bin.exe") + ": cannot write " +
                                 file, 0), 0u) << text;
        EXPECT_NE(text.find(": File too large\n"), std::string::npos) << text;
    }
}

// The user's memory setting bounds the program's job, and its message says so; a setting that is no number of MB
// is refused before anything is meshed; without it the machine's bound lets the same job through.
TEST_F(TetJob, TheMemorySettingBoundsTheJob) {
    ASSERT_TRUE(tet_shapes::box(0, 2).write(w("vx_tmp00.stl")));
    part_list({{"vx_tmp00.stl", 0.03}});
    const struct {
        const char* setting;
        int rc;
        const char* said;
    } cases[] = {
        {"16", 1, "TetGen: stopped at the memory bound of 16 MB (set by KZ_MESHER_MEMORY_MB; set it higher to allow more)"},
        {"lots", 1, "KZ_MESHER_MEMORY_MB is \"lots\": no whole number of MB of 1 or more"},
        {nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        if (c.setting)
            setenv(kz::tools::kMemorySetting, c.setting, 1);
        else
            unsetenv(kz::tools::kMemorySetting);
        EXPECT_EQ(mesher(), c.rc) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(fs::exists(w("ftet.mesh")), c.rc == 0);
    }
}

// The mesher's bounds, their texts in English as the cases give them.
class TetBounds : public ::testing::Test {
protected:
    kz_test::EnvSetting english{"XP_LANG", "C"};
};

kz::tools::MeshPart mesh_part(const tet_shapes::Shape& s, double edge) {
    kz::tools::MeshPart p;
    p.name = "part.stl";
    p.surface.xyz.assign(s.xyz.begin(), s.xyz.end());
    p.surface.tri = s.tri;
    p.target_edge_length = edge;
    return p;
}

// The fewest tetrahedra a job can be meshed in, which refuses it before TetGen runs when they cannot fit its
// memory bound, is never more than TetGen makes, whether the volume or a fine surface gives it; a thin plate that
// the bound holds meshes (an estimate of 2.5 times its volume over tetrahedra as small as it is thin asked for
// 225,000 and refused it at a bound of 100,000: TetGen makes 32,000).
TEST_F(TetBounds, NoJobIsRefusedThatTetGenMeshesWithinTheBounds) {
    const struct {
        const char* what;
        tet_shapes::Shape shape;
        double edge;
    } cases[] = {
        {"a box at a fine edge length", tet_shapes::box(0, 2), 0.05},
        {"a finely split box at a coarse edge length", tet_shapes::split_box(2, 16), 0.3},
        {"a finely split sphere", tet_shapes::uv_sphere(40, 20, 1), 0.05},
        {"a plate thinner than its edge length", tet_shapes::cuboid(0, 0, 0, 1, 1, 0.01), 0.1},
    };
    kz::tools::MeshOptions opt;
    opt.memory = {64, kz::tools::MemorySource::Setting};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kz::tools::MeshPart part = mesh_part(c.shape, c.edge);
        kz::tools::TetMesh m;
        std::string why;
        ASSERT_TRUE(kz::tools::mesh_parts({part}, opt, m, why)) << why;
        EXPECT_LE(kz::tools::least_tetrahedra({part}), m.ntet());
        EXPECT_GT(kz::tools::least_tetrahedra({part}), 0.0);
    }
}

// Each bound stops a job with its name: the memory that the fewest tetrahedra its volume or its surface needs
// take, before TetGen runs; the memory a pass holds (also for a plate thinner than its edge length, which TetGen
// refines without end); nothing is handed back.
TEST_F(TetBounds, EachBoundStopsTheJobNamingIt) {
    const struct {
        const char* what;
        tet_shapes::Shape shape;
        double edge;
        int memory_mb;
        std::vector<std::string> said;
    } cases[] = {
        {"volume", tet_shapes::box(0, 2), 0.05, 1,
         {"the part part.stl cannot be meshed in fewer than 1.31e+04 tetrahedra at its edge length 0.173",
          "which TetGen holds in no less than 1.25 MB, more than the memory bound of 1 MB (set by "
          "KZ_MESHER_MEMORY_MB; set it higher to allow more): choose a larger edge length"}},
        {"surface", tet_shapes::split_box(2, 128), 0.3, 2,
         {"the part part.stl has 196608 surface triangles: TetGen keeps every one, so its mesh has at least 4.92e+04 "
          "tetrahedra, which TetGen holds in no less than 4.69 MB, more than the memory bound of 2 MB",
          ": give it a coarser surface"}},
        {"memory", tet_shapes::box(0, 2), 0.03, 16,
         {"TetGen: stopped at the memory bound of 16 MB (set by KZ_MESHER_MEMORY_MB; set it higher to allow more): "
          "choose a larger edge length"}},
        {"memory of a thin plate", tet_shapes::cuboid(0, 0, 0, 1, 1, 1e-5), 0.05, 64,
         {"TetGen: stopped at the memory bound of 64 MB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kz::tools::MeshOptions opt;
        opt.memory = {c.memory_mb, kz::tools::MemorySource::Setting};
        opt.time_limit_s = 60;  // a bound that does not hold ends here, not after ten minutes
        kz::tools::TetMesh m;
        std::string why;
        EXPECT_FALSE(kz::tools::mesh_parts({mesh_part(c.shape, c.edge)}, opt, m, why));
        for (const std::string& s : c.said) EXPECT_NE(why.find(s), std::string::npos) << why;
        EXPECT_EQ(m.ntet(), 0);
    }
}

// The memory bound follows what the machine has free, the user's setting in its place, and the job's own limits
// (its control group's, its address space's) where they leave less; each a tenth less but the setting; the words
// say what gave the bound and how to raise it.
TEST_F(TetBounds, TheMemoryBoundFollowsTheMachineTheJobAndTheSetting) {
    using kz::tools::MemorySource;
    const long long none = kz::tools::kNoLimit;
    const struct {
        const char* what;
        long long free_mb, group_mb, address_mb;
        const char* setting;
        long long mb;  // 0: the setting is refused
        MemorySource by;
        const char* said;
    } cases[] = {
        {"free memory alone", 20000, none, none, nullptr, 18000, MemorySource::FreeMemory,
         "(what this machine has free; set KZ_MESHER_MEMORY_MB to a larger number of MB to allow more)"},
        {"a control group of less", 20000, 8000, none, nullptr, 7200, MemorySource::ControlGroup,
         "(the job's memory limit, memory.max of its control group; give the job more memory to allow more)"},
        {"a control group of more", 5000, 8000, none, nullptr, 4500, MemorySource::FreeMemory, "KZ_MESHER_MEMORY_MB"},
        {"an address-space limit of less still", 20000, 8000, 3000, nullptr, 2700, MemorySource::AddressSpace,
         "(the job's address-space limit; raise it (ulimit -v) to allow more)"},
        {"the setting beyond free memory", 1000, none, none, "5000", 5000, MemorySource::Setting,
         "(set by KZ_MESHER_MEMORY_MB; set it higher to allow more)"},
        {"the setting below free memory", 20000, none, none, "300", 300, MemorySource::Setting, "KZ_MESHER_MEMORY_MB"},
        {"the setting beyond the control group", 20000, 4000, none, "5000", 3600, MemorySource::ControlGroup,
         "memory.max"},
        {"the setting beyond the address space", 20000, none, 1000, "5000", 900, MemorySource::AddressSpace,
         "ulimit -v"},
        {"nothing known", none, none, none, nullptr, 4096, MemorySource::FreeMemory, "KZ_MESHER_MEMORY_MB"},
        {"nothing free", 0, none, none, nullptr, 1, MemorySource::FreeMemory, "of 1 MB"},
        {"a setting of 0", 20000, none, none, "0", 0, MemorySource::Setting, "KZ_MESHER_MEMORY_MB is \"0\""},
        {"a negative setting", 20000, none, none, "-5", 0, MemorySource::Setting, "KZ_MESHER_MEMORY_MB is \"-5\""},
        {"a setting with a unit", 20000, none, none, "12GB", 0, MemorySource::Setting, "no whole number of MB"},
        {"an empty setting", 20000, none, none, "", 0, MemorySource::Setting, "no whole number of MB"},
        {"a setting past any number", 20000, none, none, "99999999999999999999", 0, MemorySource::Setting,
         "no whole number of MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kz::tools::MemoryFacts facts;
        facts.free_mb = c.free_mb, facts.control_group_mb = c.group_mb, facts.address_space_mb = c.address_mb;
        facts.setting = c.setting;
        kz::tools::MemoryBound bound;
        std::string why;
        const bool ok = kz::tools::memory_bound(facts, bound, why);
        ASSERT_EQ(ok, c.mb > 0) << why;
        if (!ok) {
            EXPECT_NE(why.find(c.said), std::string::npos) << why;
            continue;
        }
        EXPECT_EQ(bound.mb, c.mb);
        EXPECT_EQ(bound.by, c.by);
        const std::string text = kz::tools::memory_bound_text(bound);
        EXPECT_EQ(text.rfind("the memory bound of " + std::to_string(c.mb) + " MB (", 0), 0u) << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
    }
}

// What a control group leaves its tasks: its limit less what they hold (dropped page cache not counted), the least
// of the group and those above it; version 2 and version 1's memory controller; in a container, whose mount shows
// its own group as the root, the mount's own files.
TEST_F(TetBounds, TheControlGroupsLimitLessWhatItHolds) {
    kz_test::TempDir dir;
    const std::string root = dir.path();
    auto put = [&](const std::string& file, const std::string& text) {
        fs::create_directories(fs::path(root + "/" + file).parent_path());
        kz_test::write_text(root + "/" + file, text);
    };
    const long long mb = 1 << 20;
    // version 2: a job of 8 GB holding 6 GB of which 1 GB is page cache, its step without a limit of its own
    put("v2/job/memory.max", std::to_string(8192 * mb) + "\n");
    put("v2/job/memory.current", std::to_string(6144 * mb) + "\n");
    put("v2/job/memory.stat", "anon 1\ninactive_file " + std::to_string(1024 * mb) + "\nactive_file 5\n");
    put("v2/job/step/memory.max", "max\n");
    put("v2/job/step/memory.current", std::to_string(100 * mb) + "\n");
    put("v2/job/other/memory.max", "max\n");
    // version 2: a step of its own limit of 2 GB inside a larger job
    put("v2b/job/memory.max", std::to_string(8192 * mb) + "\n");
    put("v2b/job/memory.current", "0\n");
    put("v2b/job/step/memory.max", std::to_string(2048 * mb) + "\n");
    put("v2b/job/step/memory.current", std::to_string(48 * mb) + "\n");
    // a container's mount: the group's own files at its root
    put("v2c/memory.max", std::to_string(4096 * mb) + "\n");
    put("v2c/memory.current", std::to_string(1096 * mb) + "\n");
    // version 1: no limit (a number near 2^63), and a limit of 3 GB
    put("v1/memory/memory.limit_in_bytes", "9223372036854771712\n");
    put("v1/memory/memory.usage_in_bytes", std::to_string(20000 * mb) + "\n");
    put("v1b/memory/slurm/job/memory.limit_in_bytes", std::to_string(3072 * mb) + "\n");
    put("v1b/memory/slurm/job/memory.usage_in_bytes", std::to_string(1072 * mb) + "\n");
    put("v1b/memory/slurm/job/memory.stat", "cache 7\ntotal_inactive_file " + std::to_string(500 * mb) + "\n");
    put("v1b/memory/memory.limit_in_bytes", "9223372036854771712\n");
    const struct {
        const char* what;
        const char* proc;
        const char* mount;
        long long room_mb;
    } cases[] = {
        {"version 2, the job's limit above the step", "0::/job/step\n", "v2", 3072},
        {"version 2, the step's own limit", "0::/job/step\n", "v2b", 2000},
        {"version 2 in a container", "0::/elsewhere/ours\n", "v2c", 3000},
        {"version 1 without a limit", "4:memory:/\n0::/\n", "v1", kz::tools::kNoLimit},
        {"version 1 with a limit", "9:name=systemd:/\n4:cpuacct,memory:/slurm/job\n0::/\n", "v1b", 2500},
        {"no memory controller", "3:cpuset:/\n", "v1b", kz::tools::kNoLimit},
        {"no such mount", "0::/job/step\n", "none", kz::tools::kNoLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kz::tools::control_group_room_mb(c.proc, root + "/" + c.mount), c.room_mb);
    }
    // less what other jobs in the group claimed beyond what they hold; a job in no group of ours takes nothing
    const struct {
        const char* what;
        const char* proc;
        const char* mount;
        std::vector<std::pair<std::string, long long>> others;
        long long room_mb;
    } claimed[] = {
        {"version 2, a job in the same step", "0::/job/step\n", "v2", {{"0::/job/step\n", 1000}}, 2072},
        {"version 2, a job in another step of the job", "0::/job/step\n", "v2", {{"0::/job/other\n", 500}}, 2572},
        {"version 2, a job outside the job", "0::/job/step\n", "v2", {{"0::/elsewhere\n", 500}}, 3072},
        {"version 2 in a container", "0::/elsewhere/ours\n", "v2c", {{"0::/elsewhere/theirs\n", 3500}}, 0},
        {"version 1", "4:cpuacct,memory:/slurm/job\n", "v1b", {{"4:memory:/slurm/job\n0::/\n", 500}}, 2000},
    };
    for (const auto& c : claimed) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kz::tools::control_group_room_mb(c.proc, root + "/" + c.mount, c.others), c.room_mb);
    }
}

TEST_F(TetBounds, TetGenStopsAtTheTimeLimit) {
    kz::tools::MeshOptions opt;
    opt.time_limit_s = 1;
    kz::tools::TetMesh m;
    std::string why;
    EXPECT_FALSE(kz::tools::mesh_parts({mesh_part(tet_shapes::box(0, 2), 0.015)}, opt, m, why));
    EXPECT_NE(why.find("TetGen: stopped at the time limit of 1 seconds"), std::string::npos) << why;
    EXPECT_EQ(m.ntet(), 0);
}

// A process's start in clock ticks since boot, as the mesher jobs' claim list names a process.
long long mesher_claim_start(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string f;
    for (int k = 3; k <= 22 && fields >> f; ++k) {
    }
    return std::atoll(f.c_str());
}

// Another job: a process that sleeps a minute, once it is sleep (before, it holds what this process holds).
pid_t sleeping_process() {
    const pid_t other = fork();
    if (other == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; other > 0 && i < 500 && kz_test::read_text("/proc/" + std::to_string(other) + "/comm") != "sleep\n"; ++i)
        usleep(10000);
    return other;
}

// Two mesher jobs started together do not count on the same free memory: a job takes what the others claimed and
// do not hold yet from what the machine has free, the entries of ended processes (also a number a new process got
// again) are dropped, and a job's own entry goes when it ends.
TEST_F(TetBounds, AJobLeavesWhatOtherRunningJobsClaimed) {
    kz_test::TempDir dir;
    const pid_t other = sleeping_process();
    ASSERT_GT(other, 0);
    const long long start = mesher_claim_start(other);
    const std::string list = dir.file("claims");
    kz_test::write_text(list, std::to_string(other) + " " + std::to_string(start) + " 5000\n" +
                                  std::to_string(other) + " " + std::to_string(start + 1) + " 7000\n" +
                                  "999999999 1 9000\n");
    {
        kz::tools::MemoryClaim claim(list);
        const long long others = claim.others_mb();
        EXPECT_LE(others, 5000);
        EXPECT_GT(others, 4900);  // less only what the sleeping process holds
        claim.claim(300);
        const std::string mine = std::to_string(getpid()) + " " + std::to_string(mesher_claim_start(getpid())) + " 300\n";
        EXPECT_EQ(kz_test::read_text(list),
                  std::to_string(other) + " " + std::to_string(start) + " 5000\n" + mine);
    }
    EXPECT_EQ(kz_test::read_text(list), std::to_string(other) + " " + std::to_string(start) + " 5000\n");

    // through the job: another job's claim of more than the machine has leaves this one the least bound
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime ? runtime : "";
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    unsetenv(kz::tools::kMemorySetting);
    kz_test::write_text(dir.file("kz_mesher_memory." + std::to_string(geteuid()) + ".claims"),
                        std::to_string(other) + " " + std::to_string(start) + " 1000000000\n");
    kz::tools::TetMesh m;
    std::string why;
    // (a part whose fewest tetrahedra need more than 1 MB: refused before TetGen runs, whatever its watch sees)
    EXPECT_FALSE(kz::tools::mesh_parts({mesh_part(tet_shapes::box(0, 2), 0.05)}, kz::tools::MeshOptions(), m, why));
    EXPECT_NE(why.find("more than the memory bound of 1 MB"), std::string::npos) << why;
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    // the other job gone, its claim counts no more
    EXPECT_TRUE(kz::tools::mesh_parts({mesh_part(tet_shapes::box(0, 2), 0.1)}, kz::tools::MeshOptions(), m, why))
        << why;
    if (runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
}

// What another job still has to take from its claim is counted from its whole process tree: a job claiming 1,000
// MB whose child holds 400 MB has no more than 600 MB to take, less what the job holds itself.
TEST_F(TetBounds, AClaimLeftIsCountedFromTheJobsWholeProcessTree) {
    kz_test::TempDir dir;
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t job = fork();
    ASSERT_GE(job, 0);
    if (job == 0) {
        close(ready[0]);
        close(done[1]);
        if (fork() == 0) {
            const std::size_t n = std::size_t{400} << 20;
            void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) _exit(1);
            std::memset(p, 1, n);
            if (write(ready[1], "x", 1) != 1) _exit(1);
        }
        char c;
        while (read(done[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const std::string list = dir.file("claims");
    kz_test::write_text(list, std::to_string(job) + " " + std::to_string(mesher_claim_start(job)) + " 1000\n");
    long long pages = 0, resident = 0;
    std::ifstream("/proc/" + std::to_string(job) + "/statm") >> pages >> resident;
    const long long job_mb = resident * sysconf(_SC_PAGESIZE) >> 20;
    const long long left = kz::tools::MemoryClaim(list).others_mb();
    EXPECT_LE(left, 1000 - 400 - job_mb + 8);
    close(done[1]);
    close(ready[0]);
    waitpid(job, nullptr, 0);
}

// A claim list or its lock is believed only where it is the user's own plain file that no one else can write: one
// made by another user, one others can write, or a link, is neither read (its claims count nothing) nor written,
// and the job says so.
TEST_F(TetBounds, AClaimListThatIsNotTheUsersOwnIsNotBelieved) {
    const pid_t other = sleeping_process();
    ASSERT_GT(other, 0);
    const std::string line = std::to_string(other) + " " + std::to_string(mesher_claim_start(other)) + " 1000000\n";
    const struct {
        const char* what;
        std::function<void(const std::string& list)> make;
        bool believed;
    } cases[] = {
        {"the user's own", [](const std::string&) {}, true},
        {"another user's list", [](const std::string& l) { ASSERT_EQ(chown(l.c_str(), 54321, 54321), 0); }, false},
        {"another user's lock",
         [](const std::string& l) {
             kz_test::write_text(l + ".lock", "");
             ASSERT_EQ(chown((l + ".lock").c_str(), 54321, 54321), 0);
         },
         false},
        {"a list others can write", [](const std::string& l) { ASSERT_EQ(chmod(l.c_str(), 0666), 0); }, false},
        {"a link to the user's own list",
         [](const std::string& l) {
             fs::rename(l, l + ".real");
             fs::create_symlink(l + ".real", l);
         },
         false},
    };
    if (geteuid() != 0) GTEST_SKIP() << "another user's files are made by root";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kz_test::TempDir dir;
        const std::string list = dir.file("claims");
        kz_test::write_text(list, line);
        chmod(list.c_str(), 0644);
        c.make(list);
        const std::string before = kz_test::read_text(list);
        kz::tools::MemoryClaim claim(list);
        EXPECT_EQ(claim.others_mb() > 0, c.believed);
        claim.claim(300);
        EXPECT_EQ(claim.refusal().empty(), c.believed) << claim.refusal();
        if (!c.believed) {
            EXPECT_EQ(kz_test::read_text(list), before);
            EXPECT_NE(claim.refusal().find(list + " (or its lock) is not this user's own file"), std::string::npos);
        }
    }
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// A job claims its bound, what it may come to hold while it meshes: the entry a meshing job keeps in the list.
TEST_F(TetBounds, AJobClaimsItsBound) {
    kz_test::TempDir dir;
    const kz_test::EnvSetting runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    const std::string list = dir.file("kz_mesher_memory." + std::to_string(geteuid()) + ".claims");
    const pid_t job = fork();
    ASSERT_GE(job, 0);
    if (job == 0) {
        // a plate thinner than its edge length: TetGen refines it until the bound stops it
        kz::tools::MeshOptions opt;
        opt.memory = {300, kz::tools::MemorySource::Setting};
        opt.time_limit_s = 60;
        kz::tools::TetMesh m;
        std::string why;
        kz::tools::mesh_parts({mesh_part(tet_shapes::cuboid(0, 0, 0, 1, 1, 1e-5), 0.05)}, opt, m, why);
        _exit(0);
    }
    const std::string entry = std::to_string(job) + " ";
    std::string text;
    for (int i = 0; i < 3000 && (text = kz_test::read_text(list)).rfind(entry, 0) != 0; ++i) usleep(10000);
    kill(job, SIGKILL);
    waitpid(job, nullptr, 0);
    std::istringstream in(text);
    long long pid = 0, start = 0, mb = 0;
    ASSERT_TRUE(in >> pid >> start >> mb) << text;
    EXPECT_EQ(pid, job);
    EXPECT_EQ(mb, 300);
    // a bound that other jobs' claims made smaller says so, and what the user can do
    const kz::tools::MemoryBound left{500, kz::tools::MemorySource::FreeMemory, 300};
    EXPECT_EQ(kz::tools::memory_bound_text(left),
              "the memory bound of 500 MB (what this machine has free, less the 300 MB that the user's other mesher jobs "
              "claimed and do not hold yet; mesh after them, or set KZ_MESHER_MEMORY_MB to a larger number of MB to allow "
              "more)");
}

// A TetGen that something outside the job killed is said to be what it most likely was: the out-of-memory killer.
TEST_F(TetBounds, AKillFromOutsideIsSaidAsTheOutOfMemoryKillers) {
    kz::tools::ChildEnd end;
    end.kind = kz::tools::ChildEnd::Died;
    end.text = "was killed (killed, signal 9)";
    end.signal = SIGKILL;
    const kz::tools::MemoryBound bound{2000, kz::tools::MemorySource::FreeMemory};
    EXPECT_EQ(kz::tools::tetgen_end_text(end, bound),
              "TetGen: was killed (killed, signal 9), not by the job: the system's out-of-memory killer ends a process "
              "so when the machine runs out of memory (its log says so), though the job kept below the memory bound of "
              "2000 MB (what this machine has free; set KZ_MESHER_MEMORY_MB to a larger number of MB to allow more): "
              "choose a larger edge length or a coarser surface (fewer triangles), or end other programs");
    end.text = "crashed (segmentation fault, signal 11)";
    end.signal = SIGSEGV;
    EXPECT_EQ(kz::tools::tetgen_end_text(end, bound), "TetGen: crashed (segmentation fault, signal 11)");
}

TEST(TetSurface, VolumeAndAreaDoNotDependOnWhereThePartLies) {
    const tet_shapes::Shape tube = tet_shapes::tube(16, 5, 3, 10);
    kz::tools::Surface at_origin;
    at_origin.xyz.assign(tube.xyz.begin(), tube.xyz.end());
    at_origin.tri = tube.tri;
    const double volume = kz::tools::enclosed_volume(at_origin), area = kz::tools::surface_area(at_origin);
    EXPECT_NEAR(volume, tet_shapes::tube_volume(16, 5, 3, 10), 1e-4);
    for (const double offset : {1e6 + 0.3, -1.2345678e7}) {
        SCOPED_TRACE(offset);
        kz::tools::Surface s = at_origin;
        for (double& v : s.xyz) v += offset;
        EXPECT_NEAR(kz::tools::enclosed_volume(s), volume, 1e-6 * volume);
        EXPECT_NEAR(kz::tools::surface_area(s), area, 1e-6 * area);
    }
}

}  // namespace
