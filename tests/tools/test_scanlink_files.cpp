// The DICOM interface's three files (CT volume, patient and system file): the same whatever the number of threads
// that decode the slices; as one set: a run killed at any step of its writes and renames leaves, once the next run
// has started, the old set or the new one and nothing else beside them; a disk that fills up names the file and
// the system's reason and leaves the old set whole.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "futil/KZbinio.h"
#include "modules/dicom_writer.h"
#include "process/process.h"
#include "scanlink.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // name in the work folder: contents

Files folder_files(const std::string& dir) {
    Files out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream f(e.path(), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        out[e.path().filename().string()] = s.str();
    }
    return out;
}

// The folder's contents replaced by files (the folder itself stays: it may be a mount point).
void put_files(const std::string& dir, const Files& files) {
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    for (const auto& [name, text] : files) std::ofstream(dir + "/" + name, std::ios::binary) << text;
}

// A series of n slices of 6 x 4 pixels, 2 mm apart, its list file; shape (when given) sets each file's encoding.
std::string write_series(const kz_test::TempDir& dir, const std::string& name, int n, int cols = 6, int rows = 4,
                         const std::function<void(dcmtest::Image&)>& shape = {}) {
    std::string list = "# VXdicom-list_V60\nFILE-NUM " + std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) {
        dcmtest::Image im;
        if (shape) shape(im);
        im.series_uid = "1.2.3." + name;
        im.cols = cols;
        im.rows = rows;
        im.position = "0\\0\\" + std::to_string(2 * k);
        im.pixels.resize(static_cast<size_t>(cols) * rows);
        // a range that grows from slice to slice
        for (size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = static_cast<uint32_t>((i * 977 + k * 131) % 512 + 8 * k);
        list += dcmtest::put(dir, name + std::to_string(k) + ".dcm", dcmtest::make_file(im)) + "\n";
    }
    std::ofstream(dir.file(name + ".lst"), std::ios::binary) << list;
    return dir.file(name + ".lst");
}

// One conversion in this process with the work folder as the current folder; its exit code.
int convert(const std::string& list, const std::string& work) {
    const fs::path here = fs::current_path();
    fs::current_path(work);
    const std::string base = work + "/vx_tmp";
    const char* argv[] = {"scanlink.exe", list.c_str(), base.c_str(), "info", "F256", list.c_str()};
    std::ostringstream out;
    const int rc = kz::scanlink::run(6, argv, out);
    fs::current_path(here);
    return rc;
}

// The project's files of the work folder, without the run's log.
Files project_files(const std::string& work) {
    Files f = folder_files(work);
    f.erase("scanlink.log");
    return f;
}

// A series of 200 slices, listed shuffled, converted on one thread and on four: the same three files, byte for
// byte (slots, range and projections do not depend on which thread placed a slice); and with two damaged files in
// it, the refusal names the one listed first, on any number of threads.
TEST(ScanlinkFiles, TheFilesDoNotDependOnTheThreads) {
    kz_test::TempDir dir;
    const std::string list = write_series(dir, "s", 200, 8, 8);
    std::vector<std::string> lines;
    {
        std::ifstream in(list);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    std::mt19937 rng(5);
    std::shuffle(lines.begin() + 2, lines.end(), rng);
    auto write_list = [&](const std::string& path, const std::vector<std::string>& l) {
        std::ofstream out(path);
        for (const std::string& x : l) out << x << "\n";
        return path;
    };
    const std::string shuffled = write_list(dir.file("shuffled.lst"), lines);
    Files by_threads[2];
    for (int t = 0; t < 2; ++t) {
        const kz_test::ThreadSetting threads(t == 0 ? "1" : "4");
        const std::string work = dir.file("work" + std::to_string(t));
        fs::create_directories(work);
        ASSERT_EQ(convert(shuffled, work), 0);
        by_threads[t] = folder_files(work);
        EXPECT_NE(by_threads[t]["scanlink.log"].find(t == 0 ? "decoded on 1 thread\n" : "decoded on 4 threads\n"),
                  std::string::npos)
            << by_threads[t]["scanlink.log"];
        by_threads[t].erase("scanlink.log");
    }
    EXPECT_EQ(by_threads[0], by_threads[1]);

    // listed 60th and 150th: each cut inside its pixel data
    for (const size_t at : {150u, 60u}) {
        const std::string path = lines[at + 1];
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 20);
    }
    for (const char* t : {"1", "4"}) {
        const kz_test::ThreadSetting threads(t);
        const std::string work = dir.file(std::string("refused") + t);
        fs::create_directories(work);
        EXPECT_EQ(convert(shuffled, work), 1);
        const Files after = folder_files(work);
        EXPECT_NE(after.at("scanlink.log").find(" scanlink: failed: " + lines[61] + " has pixel data that cannot be read"),
                  std::string::npos)
            << t << " threads: " << after.at("scanlink.log");
    }
}

// scanlink.exe started under an affinity mask of one processor, then two (by taskset; the machine may have many
// more), the thread count not set: its slices are decoded on as many threads as the mask holds, and its log says so.
TEST(ScanlinkFiles, DecodesOnTheProcessorsItIsGiven) {
    kz_test::TempDir dir;
    const std::string list = write_series(dir, "s", 200, 8, 8);  // the memory bound allows 10 threads
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    ASSERT_TRUE(fs::exists("/usr/bin/taskset")) << "the test narrows the mask by /usr/bin/taskset (util-linux)";
    const char* set = std::getenv("KZ_THREADS");
    const std::string kept = set ? set : "";
    unsetenv("KZ_THREADS");
    for (size_t n = 1; n <= std::min<size_t>(2, cpus.size()); ++n) {
        const std::string work = dir.file("work" + std::to_string(n));
        fs::create_directories(work);
        std::string mask;
        for (size_t k = 0; k < n; ++k) mask += (k ? "," : "") + std::to_string(cpus[k]);
        kz::pf::Process p;
        std::string err;
        ASSERT_TRUE(p.start({"/usr/bin/taskset", "-c", mask, KZ_TOOLS_DIR "/scanlink.exe", list, work + "/vx_tmp",
                             work + "/info", "F256", list},
                            work, false, &err))
            << err;
        p.wait(kz::pf::system_clock(), 60000);
        EXPECT_EQ(p.exit_code(), 0) << n;
        const std::string log = kz_test::read_text(work + "/scanlink.log");
        EXPECT_NE(log.find(n == 1 ? "decoded on 1 thread\n" : "decoded on 2 threads\n"), std::string::npos) << log;
    }
    if (set) setenv("KZ_THREADS", kept.c_str(), 1);
}

// The log says of each series in which transfer syntax its files are, by the DICOM reader's names with the
// identifier beside them, and what decoded them; each line stamped with the time and the program.
TEST(ScanlinkFiles, TheLogNamesEachTransferSyntax) {
    kz_test::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(dcmtest::Image&)> shape;
        const char* line;  // after the stamp
    };
    const Case cases[] = {
        {"implicit", [](dcmtest::Image& im) { im.enc = dcmtest::Enc::ImplicitLE; },
         "scanlink:   3 files implicit VR little endian [1.2.840.10008.1.2], decoded by "},
        {"explicit", {}, "scanlink:   3 files explicit VR little endian [1.2.840.10008.1.2.1], decoded by "},
        {"big", [](dcmtest::Image& im) { im.enc = dcmtest::Enc::ExplicitBE; },
         "scanlink:   3 files explicit VR big endian [1.2.840.10008.1.2.2], decoded by "},
        {"lossless", [](dcmtest::Image& im) { im.lossless = true; },
         "scanlink:   3 files JPEG lossless, first-order prediction [1.2.840.10008.1.2.4.70], decoded by "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string work = dir.file(std::string("work_") + c.name);
        fs::create_directories(work);
        ASSERT_EQ(convert(write_series(dir, c.name, 3, 6, 4, c.shape), work), 0);
        const std::string log = kz_test::read_text(work + "/scanlink.log");
        const size_t at = log.find(c.line);
        ASSERT_NE(at, std::string::npos) << log;
        // "YYYY-MM-DD HH:MM:SS " before it, at the start of its line
        const size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        EXPECT_EQ(at - start, 20u) << log;
        EXPECT_EQ(log.substr(start + 4, 1) + log.substr(start + 13, 1), "-:") << log;
    }
}

// The log says on how many threads the pixels were decoded and, where decoding programs decoded them, on how many
// threads each program's codec ran: between them the processors the run may use (KZ_THREADS here).
TEST(ScanlinkFiles, TheLogSaysTheThreadsItUsed) {
    kz_test::TempDir dir;
    const std::string coded = write_series(dir, "j2k", 3, 16, 16), native = write_series(dir, "native", 3, 16, 16);
    for (int k = 0; k < 3; ++k) {
        const std::string f = dir.file("j2k" + std::to_string(k) + ".dcm");
        ASSERT_TRUE(dcmtest::run_program({"gdcmconv", "--j2k", f, f + ".j2k"})) << "gdcmconv (GDCM) is needed";
        fs::rename(f + ".j2k", f);
    }
    auto count = [](const std::string& log, const std::string& before) {
        const size_t at = log.find(before);
        return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + before.size());
    };
    for (const int k : {1, 4}) {
        const kz_test::ThreadSetting threads(std::to_string(k).c_str());
        for (const bool by_program : {true, false}) {
            SCOPED_TRACE(std::to_string(k) + (by_program ? " threads, JPEG 2000" : " threads, native"));
            const std::string work = dir.file("work" + std::to_string(k) + (by_program ? "j2k" : "native"));
            fs::create_directories(work);
            ASSERT_EQ(convert(by_program ? coded : native, work), 0);
            const std::string log = kz_test::read_text(work + "/scanlink.log");
            const int reading = count(log, "  pixels decoded on "), codec = count(log, "  each decoding program's codec on ");
            ASSERT_GE(reading, 1) << log;
            if (by_program)
                EXPECT_EQ(codec, (k + reading - 1) / reading) << log;
            else
                EXPECT_EQ(codec, -1) << log;
        }
    }
}

// What a decoding program's codec printed of a frame it decoded all the same (24 bytes of junk before the end of
// the coded data) is in the log beside the file; a clean series logs nothing of the kind.
TEST(ScanlinkFiles, TheLogSaysWhatACodecFoundDamaged) {
    kz_test::TempDir dir;
    const std::string list = write_series(dir, "jpeg", 3, 16, 16);
    for (int k = 0; k < 3; ++k) {
        const std::string f = dir.file("jpeg" + std::to_string(k) + ".dcm");
        ASSERT_TRUE(dcmtest::run_program({"dcmcjpeg", "+ee", f, f + ".jpg"})) << "dcmcjpeg (dcmtk) is needed";
        fs::rename(f + ".jpg", f);
    }
    const std::string work_clean = dir.file("clean");
    fs::create_directories(work_clean);
    ASSERT_EQ(convert(list, work_clean), 0);
    EXPECT_EQ(kz_test::read_text(work_clean + "/scanlink.log").find("its codec says"), std::string::npos);
    // 24 bytes before the end marker of the second file, its fragment's length with them
    const std::string damaged = dir.file("jpeg1.dcm");
    std::string b = kz_test::read_text(damaged);
    const size_t end = b.rfind("\xFF\xD9");
    const size_t item = b.rfind("\xFE\xFF\x00\xE0", end);
    ASSERT_TRUE(end != std::string::npos && item != std::string::npos);
    uint32_t len = 0;
    std::memcpy(&len, b.data() + item + 4, 4);
    len += 24;
    std::memcpy(b.data() + item + 4, &len, 4);
    b.insert(end, 24, '\x55');
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << b;
    const std::string work = dir.file("damaged");
    fs::create_directories(work);
    ASSERT_EQ(convert(list, work), 0);
    const std::string log = kz_test::read_text(work + "/scanlink.log");
    EXPECT_NE(log.find(" scanlink:   " + damaged + ": its codec says: Corrupt JPEG data: "), std::string::npos) << log;
    EXPECT_EQ(log.find("its codec says"), log.rfind("its codec says")) << log;
}

// A run of the new series into a work folder that holds the old one, killed at every point where it writes,
// renames, removes or syncs a file; then the next run (of a list it refuses) starts: the folder holds the old
// three files or the new three, nothing else.
TEST(ScanlinkFiles, AKillAtAnyStepLeavesTheOldSetOrTheNew) {
    kz_test::TempDir dir;
    const std::string old_list = write_series(dir, "old", 3), new_list = write_series(dir, "new", 5);
    const std::string work = dir.file("work");
    fs::create_directories(work);
    ASSERT_EQ(convert(old_list, work), 0);
    const Files old_set = project_files(work);
    ASSERT_EQ(old_set.size(), 3u);
    ASSERT_EQ(convert(new_list, work), 0);
    const Files new_set = project_files(work);
    ASSERT_NE(new_set, old_set);

    // the points of a whole run, counted in a child
    put_files(work, old_set);
    const std::string count_file = dir.file("points");
    if (fork() == 0) {
        kz::io_watch(0);
        const int rc = convert(new_list, work);
        std::ofstream(count_file) << kz::io_points();
        _exit(rc);
    }
    int status = 0;
    wait(&status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    long points = 0;
    std::ifstream(count_file) >> points;
    ASSERT_GT(points, 5);

    const std::string refused = dir.file("refused.lst");
    std::ofstream(refused) << "# VXdicom-list_V60\nFILE-NUM 1\n" << dir.file("gone.dcm") << "\n";
    int olds = 0, news = 0;
    // every point of the last 40 (the end of the writes, the journal, the renames and what follows them), every
    // fifth of the writes before
    for (long n = 1; n <= points; n += n > points - 40 ? 1 : 5) {
        SCOPED_TRACE("killed at point " + std::to_string(n) + " of " + std::to_string(points));
        put_files(work, old_set);
        const pid_t pid = fork();
        if (pid == 0) {
            kz::io_watch(n);
            _exit(convert(new_list, work) == 0 ? 0 : 1);
        }
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(convert(refused, work), 1);
        const Files after = project_files(work);
        if (after == old_set)
            ++olds;
        else if (after == new_set)
            ++news;
        else
            ADD_FAILURE() << "a mix of the sets or files left beside them: " << [&] {
                std::string names;
                for (const auto& f : after) names += f.first + " ";
                return names;
            }();
    }
    // kills before the journal is whole leave the old set, kills after it the new one
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

// A disk that fills up while the new files are written (a small file system of its own): the run names the file
// and the system's reason, and the old set stays as it was, alone.
TEST(ScanlinkFiles, AFullDiskNamesTheFileAndKeepsTheOldSet) {
    kz_test::TempDir dir;
    const std::string old_list = write_series(dir, "old", 3), new_list = write_series(dir, "new", 8, 64, 64);
    const std::string made = dir.file("made");
    fs::create_directories(made);
    ASSERT_EQ(convert(old_list, made), 0);
    const Files old_set = project_files(made);
    kz_test::SmallDisk disk(dir.file("small"), 32);  // room for the old set only
    if (!disk.ok()) GTEST_SKIP() << "no small file system can be mounted here (it needs root)";
    put_files(disk.path(), old_set);
    EXPECT_EQ(convert(new_list, disk.path()), 1);
    EXPECT_EQ(project_files(disk.path()), old_set);
    const std::string log = kz_test::read_text(disk.path() + "/scanlink.log");
    EXPECT_NE(log.find("failed: cannot write " + disk.path() + "/vx_tmp.ctm: No space left on device"), std::string::npos)
        << log;
}

}  // namespace
