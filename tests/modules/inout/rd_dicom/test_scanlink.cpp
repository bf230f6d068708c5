// The road from a DICOM series to the project's CT volume: read_dicom writes the list file, the DICOM interface
// (the adapter of tools/ behind its fake's plans, tests/fakes/fake_scanlink.cpp) builds the working project's files
// from it; and what it does with lists it cannot use and with the fake's plan.
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_pai.h"
#include "clock/clock.h"
#include "dicom/KZdicom.h"
#include "dicom_panel.h"
#include "process/process.h"

using dcmpanel::Slice;

namespace {

// exit_code starts at -1 so that a program that did not start cannot pass for one that ended well;
// signaled tells a stopped run from one that ended by itself.
struct FakeRun {
    bool started = false;
    int exit_code = -1;
    bool signaled = false;
    std::vector<std::string> lines;  // standard output
};

// A copy of the fake in its own folder, so that its plan and argument record belong to one test.
std::string install_fake(const kz_test::TempDir& dir, const std::string& plan = "") {
    // The plan is the file beside the program with ".plan" added, and the argument record is read
    // back from ".args" in the same place. Without a plan no file is written.
    const std::string bin = dir.file("bin");
    std::filesystem::create_directories(bin);
    const std::string exe = bin + "/scanlink.exe";
    std::filesystem::copy_file(KZ_FAKES_DIR "/fake_scanlink", exe);
    // The stream is a temporary, closed at the end of this statement, so the plan is on disk
    // before the program can be started.
    if (!plan.empty()) std::ofstream(exe + ".plan") << plan;
    return exe;
}

// The last line counts with or without its newline, and empty text gives no lines. A stopped run
// may therefore end in a partial line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Starts the fake with the launcher's five arguments and collects its output until it ends; stop_after_proc
// stops the run once the first "proc" line has come.
FakeRun run_fake(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                 bool stop_after_proc = false) {
    FakeRun r;
    kz::pf::Process p;
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string err;
    r.started = p.start(argv, cwd, true, &err);
    EXPECT_TRUE(r.started) << err;
    if (!r.started) return r;
    kz::pf::Clock& clock = kz::pf::system_clock();
    std::string out;
    char buf[4096];
    // Bounds the wait for a program that hangs: at most 6000 rounds, or about 30 s if each one
    // sleeps its 5 ms.
    for (int i = 0; i < 6000; ++i) {
        const long n = p.read_some(buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            // Searches the whole output so far, not just the new piece, because the text may be
            // split between two reads.
            if (stop_after_proc && out.find("##$$ExIf proc") != std::string::npos) {
                p.stop(clock, 1000);
                break;
            }
            continue;
        }
        if (!p.running()) {
            // The program can write and end between the empty read and the check above, so what is
            // left is read before leaving; otherwise the closing "end" line could be lost.
            for (long m; (m = p.read_some(buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(m));
            break;
        }
        clock.sleep_ms(5);
    }
    // Comes before the exit code and signal are read, since the loop can be left while the program
    // is still ending.
    p.wait(clock, 5000);
    r.exit_code = p.exit_code();
    r.signaled = p.signaled();
    r.lines = split_lines(out);
    return r;
}

class ScanlinkRoad : public DicomPanelTest {};

TEST_F(ScanlinkRoad, SeriesPickedListedAndBuiltIntoTheCtVolume) {
    kz_test::TempDir root;
    const std::string series = root.file("CT series 1");  // a blank in the folder name
    const std::string work = root.file("work");
    std::filesystem::create_directories(series);
    std::filesystem::create_directories(work);
    // path order img1..img4, slice order by z: img2, img4, img1, img3
    std::vector<std::string> p;
    const double z[4] = {30, 10, 40, 20};
    for (int i = 0; i < 4; ++i) {
        Slice s{"img" + std::to_string(i + 1), -50.0, -60.0, z[i], z[i], i};
        p.push_back(series + "/" + s.name);
        dcmtest::write_bytes(p.back(), dcmtest::make_file(dcmpanel::slice_image("1.2.5", s)));
    }
    // By z: img2 at 10, img4 at 20, img1 at 30, img3 at 40. The later checks of the list, the
    // volume and the positions rest on this order.
    const std::vector<std::string> order = {p[1], p[3], p[0], p[2]};
    const std::string list = work + "/scanlink.lst";
    set("rd.dicom_list", list);
    name_file(p[0]);
    ASSERT_EQ(ordered(), order);
    set("rd.info.range_on", 1);
    set("rd.info.range1", 3);
    set("rd.info.range2", 0);
    set("rd.accept", 1);
    run();
    // A fatal check: without the accept there is no list for the program to read. The range 3..0
    // is given backwards and covers all four slices.
    ASSERT_EQ(gets("rd.dicom_name"), p[0]);
    EXPECT_TRUE(reports().empty()) << messages();

    const std::string exe = install_fake(root);
    const std::string base = work + "/vx_tmp";
    // The list path is passed twice, as the first and the last argument, and the second argument
    // is a base name to which the program adds .ctm, .pai and .sys.
    FakeRun r = run_fake(exe, {list, base, root.file("vx_info"), "F256", list}, work);
    EXPECT_EQ(r.exit_code, 0);
    // One progress line per slice: with four slices the steps are 25 percent.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"##$$ExIf mess 0", "##$$ExIf proc 25", "##$$ExIf proc 50",
                                                 "##$$ExIf proc 75", "##$$ExIf proc 100", "##$$ExIf end 0"}));
    // the arguments as the fake received them, paths with blanks intact
    EXPECT_EQ(dcmpanel::read_text(exe + ".args"), "cwd=" + work + "\n" + list + "\n" + base + "\n" +
                                                      root.file("vx_info") + "\nF256\n" + list + "\n--\n");

    // the CT volume: the slices in list order with their positions and the pixel size
    PRJform_ctm ctm{};
    ASSERT_EQ(KZforms_read_ctm((base + ".ctm").c_str(), &ctm), 1);
    EXPECT_EQ(std::vector<int>(ctm.dims, ctm.dims + 3), (std::vector<int>{6, 4, 4}));
    EXPECT_EQ(std::vector<double>(ctm.dk, ctm.dk + 4), (std::vector<double>{10, 20, 30, 40}));
    // DICOM gives the row spacing first, and the slices are written with "0.75\0.5". The column
    // spacing, 0.5, is thus the step along x and comes first here.
    EXPECT_EQ(ctm.dij[0], 0.5);
    EXPECT_EQ(ctm.dij[1], 0.75);
    EXPECT_EQ(ctm.origin[0], -50.0);
    EXPECT_EQ(ctm.origin[1], -60.0);
    EXPECT_NE(ctm.signed_, 0);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(order[static_cast<size_t>(k)]);
        KdicomImage im;
        const std::string& f = order[static_cast<size_t>(k)];
        ASSERT_EQ(KZdicom_read_fileinfo(series.c_str(), f.substr(series.size() + 1).c_str(), &im, 1), 1);
        // A slice is 6 x 4 = 24 values, so slice k fills volume from 24 * k up to 24 * (k + 1);
        // slice 1 is 24 to 47.
        EXPECT_EQ(std::vector<int16_t>(ctm.volume + 24 * k, ctm.volume + 24 * (k + 1)), im.pixels);
        KZdicom_image_free(&im);
    }
    KZforms_free_ctm(&ctm);

    PRJform_pai pai{};
    ASSERT_EQ(KZforms_read_pai((base + ".pai").c_str(), &pai), 1);
    EXPECT_EQ(pai.nslice, 4);
    // The number after the F of the fourth argument, "F256".
    EXPECT_EQ(pai.filtflags, 256);
    // Holds the series identifier the slices were written with.
    EXPECT_STREQ(pai.sopuid, "1.2.5");
    EXPECT_STREQ(pai.ptname, "Doe^John");
    EXPECT_EQ(pai.pixelx, 0.5);
    EXPECT_EQ(pai.pixely, 0.75);
    EXPECT_EQ(std::vector<double>(pai.position, pai.position + 4), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(pai.thick[0], 1.25);
    KZforms_free_pai(&pai);

    PRJform_sys sys{};
    ASSERT_EQ(KZforms_read_system((base + ".sys").c_str(), &sys), 1);
    // The files just built are flagged with 1; no regions were made, so the roi flag stays 0.
    EXPECT_EQ(sys.flags[fs_sys_idx], 1);
    EXPECT_EQ(sys.flags[fs_pai_idx], 1);
    EXPECT_EQ(sys.flags[fs_ctm_idx], 1);
    EXPECT_EQ(sys.flags[fs_roi_idx], 0);
}

TEST(FakeScanlink, RefusesWhatItCannotUse) {
    kz_test::TempDir d;
    const std::string a = dcmtest::put(d, "a", dcmtest::make_file(dcmpanel::slice_image("9", {"a", 0, 0, 1, 1, 1})));
    const std::string b = dcmtest::put(d, "b", dcmtest::make_file(dcmpanel::slice_image("9", {"b", 0, 0, 2, 2, 2})));
    // 8 columns where the other slices have 6, in the same series, so the size is the one thing
    // that rules it out.
    dcmtest::Image wide = dcmpanel::slice_image("9", {"w", 0, 0, 3, 3, 3}, 8, 4);
    const std::string w = dcmtest::put(d, "w", dcmtest::make_file(wide));
    const std::string text = dcmtest::put(d, "notes.txt", dcmtest::Bytes(400, 'x'));
    struct Case {
        const char* what;
        std::string list;
        std::string plan;
        std::string filter;
        std::string end;  // the last line
        bool written;
    };
    const std::string head = "# VXdicom-list_V60\n";
    // The first case is the one that must work, and shows that CR LF line ends are accepted. The
    // others change one thing each. The oversized list adds 24 << 20 = 25,165,824 newlines after a
    // valid path, and the failing plan shows its own number, -3, in the end line in place of -1.
    const Case cases[] = {
        {"CR LF lines", "# VXdicom-list_V60\r\nFILE-NUM 2\r\n" + a + "\r\n" + b + "\r\n", "", "F1", "##$$ExIf end 0", true},
        {"another magic", "# VXdicom-list_V50\nFILE-NUM 1\n" + a + "\n", "", "F1", "##$$ExIf end -1", false},
        {"fewer paths than counted", head + "FILE-NUM 2\n" + a + "\n", "", "F1", "##$$ExIf end -1", false},
        {"lines after the last path", head + "FILE-NUM 1\n" + a + "\n" + b + "\n", "", "F1", "##$$ExIf end -1", false},
        {"no paths", head + "FILE-NUM 0\n", "", "F1", "##$$ExIf end -1", false},
        {"a list larger than any folder's", head + "FILE-NUM 1\n" + a + "\n" + std::string(24 << 20, '\n'), "", "F1",
         "##$$ExIf end -1", false},
        {"a listed file is missing", head + "FILE-NUM 2\n" + a + "\n" + d.file("gone") + "\n", "", "F1",
         "##$$ExIf end -1", false},
        {"a listed file is no DICOM image", head + "FILE-NUM 1\n" + text + "\n", "", "F1", "##$$ExIf end -1", false},
        {"slices of different size", head + "FILE-NUM 2\n" + a + "\n" + w + "\n", "", "F1", "##$$ExIf end -1", false},
        {"a filter that is no F number", head + "FILE-NUM 1\n" + a + "\n", "", "256", "##$$ExIf end -1", false},
        {"a plan that fails", head + "FILE-NUM 1\n" + a + "\n", "fail -3\n", "F1", "##$$ExIf end -3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz_test::TempDir root;
        const std::string exe = install_fake(root, c.plan);
        const std::string list = root.file("scanlink.lst");
        // Binary mode writes the bytes as given, which the CR LF case depends on.
        std::ofstream(list, std::ios::binary) << c.list;
        FakeRun r = run_fake(exe, {list, root.file("vx_tmp"), root.path(), c.filter, list}, root.path());
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back(), c.end);
        EXPECT_EQ(r.exit_code == 0, c.written);
        // The three files stand or fall together: a refused list must not leave even one of them
        // behind.
        for (const char* ext : {".ctm", ".pai", ".sys"})
            EXPECT_EQ(std::filesystem::exists(root.file(std::string("vx_tmp") + ext)), c.written) << ext;
    }
}

TEST(FakeScanlink, StoppedHalfWayWritesNothing) {
    kz_test::TempDir d;
    std::string list = "# VXdicom-list_V60\nFILE-NUM 3\n";
    for (int i = 0; i < 3; ++i)
        list += dcmtest::put(d, "s" + std::to_string(i),
                             dcmtest::make_file(dcmpanel::slice_image("4", {"s", 0, 0, 1.0 * i, 1.0 * i, i}))) +
                "\n";
    // The plan makes the program print a line of its own and wait at the slices, which leaves time
    // to stop it after the first "proc" line.
    const std::string exe = install_fake(d, "print starting\nslice_wait 60000\n");
    std::ofstream(d.file("scanlink.lst")) << list;
    FakeRun r = run_fake(exe, {d.file("scanlink.lst"), d.file("vx_tmp"), d.path(), "F0", d.file("scanlink.lst")},
                         d.path(), true);
    EXPECT_TRUE(r.signaled);
    // The plan's line, then at least two more up to the first "proc" line that triggers the stop.
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "starting");
    // Progress was already reported by then, so the volume must not be written slice by slice
    // under its final name.
    EXPECT_FALSE(std::filesystem::exists(d.file("vx_tmp.ctm")));
}

}  // namespace
