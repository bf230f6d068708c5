/*
 * Checks the text files that drive two external meshers, and how their writers behave when values
 * are refused or writing fails. Small structs hold a full set of valid arguments; a test changes
 * the few fields it is about, calls write, and compares the resulting text. The shell job is also
 * run for real, with fake programs in place of the mesher and the splitter. The last test runs the
 * writers in child processes under a file size limit, to make writes fail half way.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ixforms/KZixforms_mesher.h"
#include "test_util.h"

namespace {

// Binary mode keeps the bytes as written, so exact comparisons hold. A file that cannot be opened
// gives an empty string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The search resumes one character after each match, so overlapping matches count too.
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A valid set of arguments for one part, number 5, with code 3. The arrays of 14 are indexed by
// part number, not by position in parts.
struct Icem {
    std::string stlbase = "vx_tmp", bindir = "C:\\Mesher Tools\\icem", outbase = "vx_tmp";
    int vers = 3, emphasis = 0, stock = 0, npoints = 0;
    std::vector<int> parts{5};
    double size[3] = {2, 4, 1};
    int edge[14] = {}, maxon[14] = {};
    double mag[14], maxsiz[14];
    std::string optname = "stock";
    double criterion = 1.0;
    std::vector<float> points;
    // An initialiser such as {1.5} would set only the first element, so the loop fills all 14
    // parts.
    Icem() {
        for (int i = 0; i < 14; ++i) {
            mag[i] = 1.5;
            maxsiz[i] = 3;
        }
    }
    // npoints is not derived from points, so a test that sets one must set the other to match. The
    // literal 4 is the processor count that appears as "n_processors 4" in the script.
    int write(const std::string& path) const {
        return KZixforms_write_icem_med(path.c_str(), stlbase.c_str(), bindir.c_str(), outbase.c_str(), vers,
                                        static_cast<int>(parts.size()), parts.data(), emphasis, size, edge, mag, maxsiz,
                                        maxon, stock, optname.c_str(), 4, criterion, npoints,
                                        points.empty() ? nullptr : points.data());
    }
};

}  // namespace

TEST(IcemReplay, OnePartCodeThree) {
    kz_test::TempDir dir;
    const std::string path = dir.file("replay.med");
    Icem in;
    ASSERT_EQ(in.write(path), 1);
    const std::string s = slurp(path);
    // rfind with position 0 can match only at the start, so this checks what the script begins
    // with.
    EXPECT_EQ(s.rfind("#\n# READ [0-13]:GROUP-NO\n#\n# STL READ\nic_file_is_ascii ./vx_tmp05.stl\n", 0), 0u);
    EXPECT_NE(s.find("stl2df {\"./vx_tmp05.stl\" \"./tmpdm0.uns\" -fam VX_STL.05}\n"), std::string::npos);
    // One part has no partner to intersect with.
    EXPECT_EQ(count_of(s, "INTERSECT_SURFACE"), 0);
    EXPECT_NE(s.find("ic_set_meshing_params global 0 gref 2.000 gmax 4.000 gfast 0 gedgec 0.20 gttol 0.001 gtrel 1 "
                     "gnat 1.000 gcgap 1 gnatref 10 igwall 0\n"),
              std::string::npos);
    EXPECT_NE(s.find("ic_geo_set_family_params VX_STL.05 internal_wall 0\nic_coords_dir_into_global {0 0 0}\n"),
              std::string::npos);
    EXPECT_NE(s.find("ic_set_meshing_params surface VX_STL.05/0 emax 6.000 emin 1.500 ehgt 0"), std::string::npos);
    EXPECT_NE(s.find("ic_run_tetra vx_tmp.tin ./vx_tmp.uns run_cutter 1 delete_auto 1 run_smoother 0 n_processors 4 "
                     "in_process 1 auto_vol 1 log ./icem.log\n"),
              std::string::npos);
    // Backslashes in bindir become forward slashes, and the braces keep the path with its blank as
    // one Tcl word.
    EXPECT_NE(s.find("ic_exec {C:/Mesher Tools/icem/icemcfd/output-interfaces/fidap} -dom ./vx_tmp.uns -b "
                     "vx_tmp.fbc -o ./vx_tmp -tol 0.0 -fam\n"),
              std::string::npos);
    EXPECT_NE(s.find("cmd_rm \"./vx_tmp.fbc_old\"\nexit\n"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 5), "exit\n");
}

TEST(IcemReplay, IntersectionsEmphasisAndCodes) {
    kz_test::TempDir dir;
    const std::string path = dir.file("replay.med");
    {
        Icem in;
        // Three parts give 3 * 2 / 2 = 3 pairs. The MOVED_ORFN names count positions in the list
        // from 1; they do not carry the part numbers 4, 9 and 2.
        in.parts = {4, 9, 2};
        in.vers = 0;
        in.npoints = 1;
        in.points = {1, 2, 3};
        ASSERT_EQ(in.write(path), 1);
        const std::string s = slurp(path);
        EXPECT_EQ(count_of(s, "# INTERSECT_SURFACE\n"), 3);
        EXPECT_NE(s.find("{MOVED_ORFN1/0 MOVED_ORFN2/0}"), std::string::npos);
        EXPECT_NE(s.find("{MOVED_ORFN1/0 MOVED_ORFN3/0}"), std::string::npos);
        EXPECT_NE(s.find("{MOVED_ORFN2/0 MOVED_ORFN3/0}"), std::string::npos);
        EXPECT_NE(s.find("ic_point {} GEOM pnt.00 1.000000,2.000000,3.000000\n"), std::string::npos);
        // Code 0 puts the path in double quotes where code 3 uses braces.
        EXPECT_NE(s.find("ic_exec \"C:/Mesher Tools/icem/icemcfd/output-interfaces/fidap\" -dom"), std::string::npos);
        EXPECT_NE(s.find("ic_save_tetin vx_tmp.tin\n"), std::string::npos);
    }
    {
        Icem in;
        in.parts = {1, 6};
        in.vers = 4;
        in.emphasis = 1;
        // maxon is indexed by part number, so only part 6 gets a bounding box section and part 1
        // gets none.
        in.maxon[6] = 1;
        ASSERT_EQ(in.write(path), 1);
        const std::string s = slurp(path);
        EXPECT_EQ(count_of(s, "# INTERSECT_SURFACE\n"), 1);
        EXPECT_NE(s.find("ic_curve intersect CURVES crv.00 [ic_geo_list_families 0 1]\n"), std::string::npos);
        EXPECT_NE(s.find("gmax 0.000 gfast 0 gedgec 0.20 gttol 0.001 gtrel 1 gnat 0.000"), std::string::npos);
        EXPECT_EQ(count_of(s, "# MESH PARAM (BOUNDING-BOX)\n"), 1);
        EXPECT_NE(s.find("set bbx06 \" {[lindex $pt061 0] [lindex $pt061 1] [lindex $pt062 2]} "), std::string::npos);
        EXPECT_NE(s.find("[lindex $pt062 1] [lindex $pt061 2]} {[lindex $pt061 0] [lindex $pt062 1] [lindex $pt061 2]} \"\n"),
                  std::string::npos);
        EXPECT_NE(s.find("ic_geo_create_density den06 3.000 $bbx06 0 0\n"), std::string::npos);
        // Both parts get a surface line, whether or not they have a bounding box.
        EXPECT_EQ(count_of(s, "emax 3.000 emin 0.000"), 2);
    }
    {
        Icem in;  // code 3 ignores the emphasis
        in.emphasis = 1;
        in.parts = {1, 2};
        ASSERT_EQ(in.write(path), 1);
        // Code 3 names the surfaces by part number, and two parts make a single pair.
        EXPECT_EQ(count_of(slurp(path), "ic_geo_intersect_surfs_by_groups {VX_STL.01/0 VX_STL.02/0}"), 1);
    }
    {
        Icem in;  // an unknown code writes only the sections that do not depend on it
        in.vers = 7;
        in.emphasis = 1;
        in.stock = 1;
        ASSERT_EQ(in.write(path), 1);
        // The whole script is compared, so an extra section fails the test as surely as a missing
        // one. With the emphasis on, the intersection section appears even for a single part.
        EXPECT_EQ(slurp(path),
                  "#\n# READ [0-13]:GROUP-NO\n#\n# INTERSECT_SURFACE\nic_undo_group_begin\nic_geo_new_family CURVES\n"
                  "ic_boco_set_part_color CURVES\nic_curve intersect CURVES crv.00 [ic_geo_list_families 0 1]\n"
                  "ic_geo_delete_family CURVES\nic_undo_group_end\n# OPTION ICEM TET&UNS STOCK\n"
                  "ic_save_tetin stock.tin 0 0\nic_uns_renumber_elements all 1\nic_save_unstruct ./stock.uns\n"
                  "# CLEAR\nic_boco_unload\nic_unload_mesh\nic_unload_tetin\nic_empty_tetin\nic_geo_set_modified 0\n"
                  "ic_csystem_display all 0\nic_csystem_set_current global\nic_geo_set_modified 0\n"
                  "cmd_rm \"./vx_tmp.tin\"\ncmd_rm \"./vx_tmp.uns\"\ncmd_rm \"./vx_tmp.fbc\"\n"
                  "cmd_rm \"./vx_tmp.fbc_old\"\nexit\n");
    }
}

TEST(IcemReplay, RefusesValuesThatWouldChangeTheScript) {
    kz_test::TempDir dir;
    const std::string path = dir.file("replay.med");
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*change)(Icem&);
    };
    // Tcl would act on these characters: brackets run a command, a dollar reads a variable, a
    // semicolon or newline ends the command. A blank is refused in outbase but allowed in bindir,
    // as the default "Mesher Tools" shows. Part numbers run from 0 to 13, so 14 and -1 lie just
    // outside; the list of 15 holds valid numbers and is refused for its length alone.
    const Case cases[] = {
        {"bracket in bindir", [](Icem& i) { i.bindir = "/opt/[exec rm -rf ~]"; }},
        {"quote in bindir", [](Icem& i) { i.bindir = "/opt/a\" ; exit"; }},
        {"brace in bindir", [](Icem& i) { i.bindir = "/opt/a}"; }},
        {"dollar in stlbase", [](Icem& i) { i.stlbase = "$env(HOME)"; }},
        {"semicolon in outbase", [](Icem& i) { i.outbase = "x;exit"; }},
        {"blank in outbase", [](Icem& i) { i.outbase = "x y"; }},
        {"newline in stlbase", [](Icem& i) { i.stlbase = "x\nexit"; }},
        {"stock name", [](Icem& i) {
             i.stock = 1;
             i.optname = "a[b]";
         }},
        {"part 14", [](Icem& i) { i.parts = {14}; }},
        {"part -1", [](Icem& i) { i.parts = {-1}; }},
        {"15 parts", [](Icem& i) { i.parts = std::vector<int>(15, 1); }},
    };
    for (const auto& c : cases) {
        // A fresh set for each case means that just the one changed value can cause the refusal.
        Icem in;
        c.change(in);
        EXPECT_EQ(in.write(path), -1) << c.what;
    }
    Icem ok;
    ok.optname = "a[b]";  // not written without the stock copy
    EXPECT_EQ(ok.write(path), 1);
    // An empty part list is valid input and still gives a script.
    ok.parts.clear();
    EXPECT_EQ(ok.write(path), 1);
    EXPECT_EQ(ok.write(dir.file("no/replay.med")), -1);
}

namespace {

// The arrays are indexed by part number, and list chooses the parts that are written. workdir has
// no default, so a test sets it before calling write.
struct Ftet {
    std::string bindir = "/opt/f tet/bin", workdir;
    int parts[14] = {}, simplify[14] = {}, winding = 0;
    double idealsize[14] = {}, tolerance[14] = {};
    std::vector<int> list{3, 7};
    int write() const {
        // 2.5 and 0.001 are the global edge length and tolerance, used for parts without their
        // own. 10, 80 and 4 come out as --stop-energy, --max-its and --max-threads.
        return KZixforms_write_ftetwild_input(bindir.c_str(), workdir.c_str(), parts, 2.5, 0.001, simplify, idealsize,
                                              tolerance, 10, 80, 4, winding, static_cast<int>(list.size()),
                                              list.data());
    }
};

}  // namespace

TEST(FtetJob, InputsListAndShellJob) {
    kz_test::TempDir dir;
    Ftet in;
    in.workdir = dir.path();
    // Part 3 gets its own values and part 7 keeps the globals, so one file shows both. simplify =
    // 1 comes out inverted, as "skip_simplify": false.
    in.parts[3] = 1;
    in.simplify[3] = 1;
    in.idealsize[3] = 1.25;
    in.tolerance[3] = 0.002;
    in.winding = 1;
    ASSERT_EQ(in.write(), 1);
    EXPECT_EQ(slurp(dir.file("inputs.json")),
              "{\n  \"files\" : [\n"
              "    { \"name\": \"vx_tmp03.stl\", \"target_edge_length\": 1.250000, \"skip_simplify\": false, \"epsa\": 0.002000 },\n"
              "    { \"name\": \"vx_tmp07.stl\", \"target_edge_length\": 2.500000, \"skip_simplify\": true , \"epsa\": 0.001000 }\n"
              "  ]\n}");
    // Single quotes keep the folder name with its blank as one word for sh, and "|| exit 1" keeps
    // the splitter from running after a failed mesher.
    EXPECT_EQ(slurp(dir.file("ftet.bat")),
              "#!/bin/sh\n'/opt/f tet/bin/FloatTetwild_bin.exe' --inputs inputs.json --epsa 0.001000 -o ftet.mesh "
              "--stop-energy 10.000000 --max-its 80 --max-threads 4 --use-general-wn || exit 1\n"
              "'/opt/f tet/bin/zonecarve.exe' ftet.mesh ftet.mesh__tracked_surface.stl vx_tmp.FDNEUT 1e-5\n");
    // own edge length without simplification keeps the global tolerance; winding 2 adds nothing
    in.simplify[3] = 0;
    in.winding = 2;
    in.list = {3};
    ASSERT_EQ(in.write(), 1);
    const std::string j = slurp(dir.file("inputs.json"));
    EXPECT_NE(j.find("\"target_edge_length\": 1.250000, \"skip_simplify\": true , \"epsa\": 0.001000"), std::string::npos);
    EXPECT_EQ(slurp(dir.file("ftet.bat")).find("--use-general-wn"), std::string::npos);
    // An empty list still gives a complete object with an empty array.
    in.list.clear();
    ASSERT_EQ(in.write(), 1);
    EXPECT_EQ(slurp(dir.file("inputs.json")), "{\n  \"files\" : [\n\n  ]\n}");
}

TEST(FtetJob, InputsListIsValidJson) {
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
    kz_test::TempDir dir;
    Ftet in;
    in.workdir = dir.path();
    in.parts[7] = 1;
    // Only the third list below contains part 7, so the large edge length is parsed there and not
    // in the first two.
    in.idealsize[7] = 1e6;
    for (const std::vector<int>& list : {std::vector<int>{}, std::vector<int>{3}, std::vector<int>{0, 7, 13}}) {
        in.list = list;
        ASSERT_EQ(in.write(), 1);
        // The command exits with 0 only if the text parses and holds as many files as the list. A
        // trailing comma would make json.load raise an error, which also gives a non-zero status.
        const std::string cmd = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                                "sys.exit(0 if len(d[\"files\"])==" + std::to_string(list.size()) + " else 1)' '" +
                                dir.file("inputs.json") + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << list.size();
    }
}

// The job is run by sh: a hostile folder name stays one word, and a failing mesher stops the job.
TEST(FtetJob, ShellJobQuotesAndStopsAtFirstFailure) {
    kz_test::TempDir dir;
    // The name mixes a single quote, both forms of command substitution, a double quote and
    // command separators. If sh expanded the substitution, touch would leave a file named pwned in
    // the work folder, which is checked for after the first run.
    const std::string bindir = dir.file("it's $(touch pwned) `x` \"q\" ; & bin");
    std::filesystem::create_directories(bindir);
    auto script = [&](const char* name, const std::string& body) {
        const std::string p = bindir + "/" + name;
        // The temporary stream is closed at the end of this statement, before the script is run;
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream(p) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    };
    script("FloatTetwild_bin.exe", "echo mesher >> log.txt\nexit 3\n");
    script("zonecarve.exe", "echo splitter >> log.txt\n");
    Ftet in;
    in.bindir = bindir;
    in.workdir = dir.path();
    ASSERT_EQ(in.write(), 1);
    // The job uses relative file names, so it has to start in the work folder. log.txt lands there
    // as well.
    const std::string run = "cd '" + dir.path() + "' && /bin/sh ftet.bat";
    int st = std::system(run.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    // The fake mesher exits with 3, but the job turns a failure into 1.
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(slurp(dir.file("log.txt")), "mesher\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    // Only the fake mesher is replaced; the job file stays. The log is not cleared, so its first
    // "mesher" line comes from the failed run.
    script("FloatTetwild_bin.exe", "echo mesher >> log.txt\n");
    st = std::system(run.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(slurp(dir.file("log.txt")), "mesher\nmesher\nsplitter\n");

    // A newline in the folder name is refused outright, although the other special characters are
    // handled by quoting.
    in.bindir = "/opt/a\nb";
    EXPECT_EQ(in.write(), -1);
    in.bindir = "/opt";
    in.list = {14};
    EXPECT_EQ(in.write(), -1);
    in.list = {3};
    in.workdir = dir.file("missing");
    EXPECT_EQ(in.write(), -1);
}

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "filter/KZfilter_ixforms.h"

// Runs fn in a child whose files may not grow beyond limit bytes; its result code.
static int with_file_limit(rlim_t limit, int (*fn)(const std::string&), const std::string& arg) {
    // The limit applies to the whole process, and an unprivileged process cannot raise its hard
    // limit again, so it is set in a child and the test program keeps its own.
    const pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ would kill the child. Ignored, it lets the write fail with an error
        // that the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        // _exit skips the exit handlers and the flushing of buffers inherited from the parent. The
        // shift by one is needed because an exit status is unsigned: -1 would come back as 255.
        _exit(fn(arg) + 1);  // -1, 0, 1 as 0, 1, 2
    }
    int st = 0;
    waitpid(pid, &st, 0);
    // 99 marks a child that did not exit normally, which cannot be confused with the codes -1, 0
    // and 1.
    return WIFEXITED(st) ? WEXITSTATUS(st) - 1 : 99;
}

// A write that fails half way is reported, and the file written before stays as it was.
TEST(MesherFiles, FailedWritesAreReportedAndKeepThePreviousFile) {
    kz_test::TempDir dir;
    // Static, so that the lambdas below can use the data without capturing it; a capturing lambda
    // would not convert to the function pointer that with_file_limit takes.
    static std::vector<float> coords;
    static std::vector<int> tris;
    for (int i = 0; i < 300; ++i) {
        coords.insert(coords.end(), {static_cast<float>(i), 0, 0});
        // The modulo keeps the indices below 300: for i = 299 the triangle is 299, 0, 1.
        tris.insert(tris.end(), {i, (i + 1) % 300, (i + 2) % 300});
    }
    const std::string stl = dir.file("p.stl"), med = dir.file("replay.med");
    // One triangle takes 80 + 4 + 50 = 134 bytes in binary STL. The 300 triangles tried later need
    // 84 + 300 * 50 = 15084, well over the limit of 4096.
    ASSERT_EQ(KZixforms_write_stl_binary(stl.c_str(), 1, coords.data(), tris.data()), 1);
    const std::string before = slurp(stl);
    auto bin = [](const std::string& p) { return KZixforms_write_stl_binary(p.c_str(), 300, coords.data(), tris.data()); };
    auto txt = [](const std::string& p) { return KZixforms_write_stl_ascii(p.c_str(), 300, coords.data(), tris.data()); };
    auto icem = [](const std::string& p) {
        Icem in;
        // Six parts make the script long enough to pass the 2048-byte limit.
        in.parts = {0, 1, 2, 3, 4, 5};
        return in.write(p);
    };
    auto ftet = [](const std::string& p) {
        Ftet in;
        // This writer takes a folder, not a file path, so its argument is the work folder.
        in.workdir = p;
        return in.write();
    };
    EXPECT_EQ(with_file_limit(4096, bin, stl), -1);
    EXPECT_EQ(with_file_limit(4096, txt, stl), -1);
    EXPECT_EQ(slurp(stl), before);
    EXPECT_EQ(with_file_limit(2048, icem, med), -1);
    // No script was there before, so after the failure none may appear under that name.
    EXPECT_FALSE(std::filesystem::exists(med));
    EXPECT_EQ(with_file_limit(100, ftet, dir.path()), -1);
    // The same job succeeds under a limit of 1048576 bytes, which shows that the failure above
    // came from the limit and not from the input.
    EXPECT_EQ(with_file_limit(1 << 20, ftet, dir.path()), 1);
}
