// The MetaImage exchange of the AI segmentation: a CT box exported by KZrw_ctmtomhd and checked with VTK's reader,
// and the label volume read back onto the ROI grid by KZrw_rawtoroi's read step, with its copy step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bindings/modules.h"
#include "clock/clock.h"
#include "module_fixture.h"
#include "process/process.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

using kz_test::read_text;

void write_bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string le16(const std::vector<int>& v) {
    std::string s;
    for (int x : v) {
        s += static_cast<char>(x & 0xff);
        s += static_cast<char>((x >> 8) & 0xff);
    }
    return s;
}

// Runs the VTK helper script; 77 when VTK is not installed.
int vtk(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", KZ_SOURCE_DIR "/tests/modules/inout/mhd_vtk.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    kz::pf::Process p;
    std::string err;
    if (!p.start(argv, ".", false, &err)) return 77;
    EXPECT_TRUE(p.wait(kz::pf::system_clock(), 60000, 20));
    return p.exit_code();
}

class Mhd : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        dir = root.file("work dir");
        fs::create_directories(dir);
        // CT 5 x 4 x 3: value = 100 k + 10 j + i, one voxel of -1024
        std::vector<short> ct(60);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 5; ++i) ct[i + 5 * (j + 4 * k)] = static_cast<short>(100 * k + 10 * j + i);
        ct[1 + 5 * (1 + 4 * 1)] = -1024;
        ct_volume("ct", 5, 4, 3, ct);
        roi_volume("roi", 5, 4, 3, std::vector<unsigned char>(60, 3));
        load("KroiForm rf { ctm_i = {100, 104}; ctm_j = {50, 53}; ctm_k = {0, 2}; };");
    }
    std::string sysname() const { return dir + "/vx_tmp.sys"; }
    kz_test::TempDir root;
    std::string dir;
};

class MhdExport : public Mhd {
protected:
    void SetUp() override {
        Mhd::SetUp();
        add("KZrw_ctmtomhd", "m", "ctm_in => <-.ct; roiform_in => <-.rf;");
        set("m.sysname", sysname());
        set("m.pixelx", 0.48828125);
        set("m.pixely", 1.0);
        set("m.thick", 2.5);
        set("m.bone_mode", 2);
        box(1, 3, 1, 2, 1, 2);
    }
    void box(int i0, int i1, int j0, int j1, int k0, int k1) {
        set("m.imin", i0), set("m.imax", i1), set("m.jmin", j0), set("m.jmax", j1), set("m.kmin", k0),
            set("m.kmax", k1);
    }
    int write(int go = 1) {
        set("m.go_write", go);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
};

TEST_F(MhdExport, WritesTheHeaderAndTheBoxAndVtkReadsThem) {
    ASSERT_EQ(write(), 1) << messages();
    EXPECT_EQ(geti("m.end"), 1);
    const std::string raw = dir + "/vx_tmp.raw";
    EXPECT_EQ(read_text(dir + "/vx_tmp.mhd"),
              "ObjectType = Image\r\nNDims = 3\r\nBinaryData = True\r\nBinaryDataByteOrderMSB = False\r\n"
              "CompressedData = False\r\nTransformMatrix = 1 0 0 0 1 0 0 0 1\r\nOffset = 101 51 1\r\n"
              "CenterOfRotation = 0 0 0\r\nAnatomicalOrientation = RAI\r\nElementSpacing = 0.488281 1 2.5\r\n"
              "DimSize = 3 2 2\r\nElementType = MET_SHORT\r\nElementDataFile = " +
                  raw + "\r\nBoneType = 2\r\n");
    // k, j, i order, little-endian; -1024 is 00 FC
    std::vector<int> want;
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) want.push_back(k == 1 && j == 1 && i == 1 ? -1024 : 100 * k + 10 * j + i);
    EXPECT_EQ(read_text(raw), le16(want));
    EXPECT_EQ(read_text(raw).substr(0, 2), std::string("\x00\xFC", 2));

    const std::string out = root.file("vtk.txt");
    const int rc = vtk({"read", dir + "/vx_tmp.mhd", out});
    if (rc == 77) GTEST_SKIP() << "VTK for python3 is not installed: the pair was not opened with VTK";
    ASSERT_EQ(rc, 0);
    std::string values = "values";
    for (int v : want) values += " " + std::to_string(v);
    EXPECT_EQ(read_text(out), "dims 3 2 2\nspacing 0.488281 1 2.5\norigin 101 51 1\ntype short\n" + values + "\n");
}

TEST_F(MhdExport, RefusedBoxesAndUnwritableFoldersLeaveThePreviousPair) {
    ASSERT_EQ(write(), 1);
    const std::string head = read_text(dir + "/vx_tmp.mhd"), data = read_text(dir + "/vx_tmp.raw");
    struct Case {
        int b[6];
    } cases[] = {{{3, 1, 0, 0, 0, 0}}, {{0, 5, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0, 0}}, {{0, 0, 0, 4, 0, 0}},
                 {{0, 0, 0, 0, 2, 3}}, {{0, 0, 2, 1, 0, 0}}};
    int go = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b[0] << " " << c.b[1] << " " << c.b[2] << " " << c.b[3] << " "
                                        << c.b[4] << " " << c.b[5]);
        box(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
        EXPECT_EQ(write(go++), 0);
        EXPECT_NE(messages().find("rw_ctmtomhd : Error!! KZrw_ctmtomhd_write_mhd"), std::string::npos);
        clear_records();
        EXPECT_EQ(read_text(dir + "/vx_tmp.mhd"), head);
        EXPECT_EQ(read_text(dir + "/vx_tmp.raw"), data);
    }
    // a folder that does not exist: nothing appears, the update fails
    box(0, 0, 0, 0, 0, 0);
    set("m.sysname", dir + "/missing/vx_tmp.sys");
    EXPECT_EQ(write(go++), 0);
    clear_records();
    EXPECT_FALSE(fs::exists(dir + "/missing"));
    // a one-voxel box; go_write 0 writes nothing
    set("m.sysname", sysname());
    EXPECT_EQ(write(go++), 1);
    EXPECT_EQ(read_text(dir + "/vx_tmp.raw").size(), 2u);
    EXPECT_NE(read_text(dir + "/vx_tmp.mhd").find("DimSize = 1 1 1\r\n"), std::string::npos);
    fs::remove(dir + "/vx_tmp.raw");
    write(0);
    EXPECT_FALSE(fs::exists(dir + "/vx_tmp.raw"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"vx_tmp.mhd"});  // no temporary file left behind
}

// The label reader works on an instance of the program's type; its update belongs to the mapping step.
class Labels : public Mhd {
protected:
    void SetUp() override {
        Mhd::SetUp();
        load("KZrw_rawtoroi raw { roi_in => <-.roi; roiform_in => <-.rf; };");
        view = std::make_unique<KZrw_rawtoroi>(obj("raw"), nullptr, 3, nullptr, "KZrw_rawtoroi");
    }
    void TearDown() override {
        view.reset();
        Mhd::TearDown();
    }
    // A result header with the given extra lines and its data file (little-endian shorts).
    std::string result(const std::string& lines, const std::vector<int>& labels, const std::string& name = "res") {
        const std::string head = dir + "/" + name + ".mhd";
        write_bytes(head, lines);
        write_bytes(dir + "/" + name + ".raw", le16(labels));
        return head;
    }
    int read(const std::string& head) {
        view->in_mhdname = head;
        Quiet q(obj("raw"));
        return view->KZrw_rawtoroi_read_mhd();
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(static_cast<int>(v));
        return out;
    }
    std::vector<int> classes() { return ints("raw.list_arr"); }
    std::unique_ptr<KZrw_rawtoroi> view;
};

TEST_F(Labels, PlacesTheBoxByItsOffsetAndNumbersTheClasses) {
    // box 2 x 2 x 1 at ROI (1, 2, 1): Offset is in the exported index space (first indices 100, 50, 0)
    struct Case {
        const char* name;
        int bone_type;
        std::vector<int> labels;
        std::vector<int> classes;
        int bone_num;
    } cases[] = {
        {"femur", 0, {1, 2, 0, 3}, {1, 2, 0, 0}, 2},
        {"only label 2", 1, {2, 0, 2, 0}, {2, 0, 2, 0}, 2},
        {"vertebrae in a run", 2, {20, 21, 22, 0}, {1, 2, 3, 0}, 3},
        {"vertebrae with gaps", 2, {20, 25, 0, 21}, {1, 3, 0, 2}, 3},
        {"first label in the middle", 2, {21, 22, 20, 21}, {1, 3, 2, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head =
            result("ElementType = MET_SHORT\r\nBoneType = " + std::to_string(c.bone_type) +
                       "\r\nOffset = 101 52 1\r\nDimSize = 2 2 1\r\nElementDataFile = x.raw\r\n",
                   c.labels);
        ASSERT_EQ(read(head), 1) << messages();
        EXPECT_EQ(geti("raw.bone_num"), c.bone_num);
        EXPECT_EQ(geti("raw.end"), 1);
        EXPECT_EQ(ints("raw.dims_val"), (std::vector<int>{5, 4, 3}));
        EXPECT_EQ(geti("raw.dims_mul"), 60);
        std::vector<int> want(60, 0);
        want[1 + 5 * (2 + 4 * 1)] = c.classes[0];
        want[2 + 5 * (2 + 4 * 1)] = c.classes[1];
        want[1 + 5 * (3 + 4 * 1)] = c.classes[2];
        want[2 + 5 * (3 + 4 * 1)] = c.classes[3];
        EXPECT_EQ(classes(), want);
        EXPECT_EQ(ints("raw.orglist_arr"), std::vector<int>(60, 3));
        EXPECT_EQ(gets("raw.read_mhdname"), head);
        EXPECT_EQ(gets("raw.read_rawname"), dir + "/res.raw");
    }
}

TEST_F(Labels, RefusesHeadersAndDataThatDoNotFitAndChangesNothing) {
    const std::string good = "DimSize = 2 2 1\nOffset = 101 52 1\nBoneType = 0\n";
    struct Case {
        const char* name;
        std::string header;
        std::vector<int> labels;
        const char* message;
    } cases[] = {
        {"no DimSize", "Offset = 101 52 1\nBoneType = 0\n", {1, 1, 1, 1}, "file read error!"},
        {"DimSize without numbers", "DimSize = 2 x 1\n", {1, 1, 1, 1}, "file read error!"},
        {"short data file", good, {1, 1, 1}, "file read error!"},
        {"long data file", good, {1, 1, 1, 1, 1}, "file read error!"},
        {"box past the grid", "DimSize = 2 2 1\nOffset = 104 52 1\n", {1, 1, 1, 1}, "file read error!"},
        {"box before the grid", "DimSize = 2 2 1\nOffset = 99 52 1\n", {1, 1, 1, 1}, "file read error!"},
        {"offset whose box end wraps", "DimSize = 2 2 1\nOffset = -9223372036854775709 52 1\n", {1, 1, 1, 1},
         "file read error!"},
        {"offset below the integers", "DimSize = 2 2 1\nOffset = 101 -9223372036854775808 1\n", {1, 1, 1, 1},
         "file read error!"},
        {"not short", "ElementType = MET_UCHAR\n" + good, {1, 1, 1, 1}, "raw file type error"},
        {"only zeros", good, {0, 0, 0, 0}, "Only zero values in .raw file!"},
        {"unknown bone type", "DimSize = 2 2 1\nOffset = 101 52 1\nBoneType = 7\n", {1, 1, 1, 1},
         "Only zero values in .raw file!"},
    };
    ASSERT_EQ(read(result(good, {1, 2, 1, 2}, "first")), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_records();
        const std::string head = result(c.header, c.labels);
        EXPECT_EQ(read(head), -1);
        EXPECT_NE(messages().find(std::string("rw_rawtoroi : Error!! ") + c.message), std::string::npos)
            << messages();
        EXPECT_EQ(geti("raw.bone_num"), 0);
        if (std::string(c.message) == "Only zero values in .raw file!") {
            EXPECT_EQ(classes(), std::vector<int>(60, 0));
            EXPECT_EQ(gets("raw.read_mhdname"), head);
        } else {
            EXPECT_EQ(gets("raw.read_mhdname"), dir + "/first.mhd");  // the previous read stays
            const std::vector<int> cl = classes();
            EXPECT_EQ(std::count(cl.begin(), cl.end(), 2), 2);
        }
    }
    clear_records();
    EXPECT_EQ(read(dir + "/none.mhd"), -1);
    EXPECT_NE(messages().find("file read error!"), std::string::npos);
}

TEST_F(Labels, ReadsWhatVtkWritesAndSavesACopyThatVtkOpens) {
    const std::string head = dir + "/vtk_label.mhd";
    // VTK writes a 2-D header for one slice, so the box has two
    const int rc = vtk({"write", head, "2", "2", "2", "101", "52", "1", "2", "20", "21", "0", "22", "0", "0", "0", "23"});
    if (rc == 77) GTEST_SKIP() << "VTK for python3 is not installed";
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(read(head), 1) << messages();
    EXPECT_EQ(geti("raw.bone_num"), 4);
    EXPECT_EQ(classes()[1 + 5 * (2 + 4 * 1)], 1);
    EXPECT_EQ(classes()[2 + 5 * (3 + 4 * 1)], 3);
    EXPECT_EQ(classes()[2 + 5 * (3 + 4 * 2)], 4);

    const std::string save = root.file("save dir");
    fs::create_directories(save);
    view->out_mhdname = save + "/case1.mhd";
    {
        Quiet q(obj("raw"));
        ASSERT_EQ(view->KZrw_rawtoroi_write_mhd(), 1) << messages();
    }
    const std::string copy = read_text(save + "/case1.mhd");
    EXPECT_NE(copy.find("ElementDataFile = case1.raw\r\n"), std::string::npos) << copy;
    EXPECT_EQ(read_text(save + "/case1.raw"), read_text(dir + "/vtk_label.raw"));
    const std::string out = root.file("copy.txt");
    ASSERT_EQ(vtk({"read", save + "/case1.mhd", out}), 0);
    EXPECT_NE(read_text(out).find("values 20 21 0 22 0 0 0 23\n"), std::string::npos) << read_text(out);

    // a copy into a folder that does not exist, or of a data file that is gone, leaves no output file
    view->out_mhdname = root.file("nowhere") + "/case2.mhd";
    {
        Quiet q(obj("raw"));
        EXPECT_EQ(view->KZrw_rawtoroi_write_mhd(), -1);
    }
    EXPECT_NE(messages().find("file open error!"), std::string::npos);
    fs::remove(dir + "/vtk_label.raw");
    view->out_mhdname = save + "/case3.mhd";
    {
        Quiet q(obj("raw"));
        EXPECT_EQ(view->KZrw_rawtoroi_write_mhd(), -1);
    }
    EXPECT_FALSE(fs::exists(save + "/case3.mhd"));
    EXPECT_FALSE(fs::exists(save + "/case3.raw"));
}

}  // namespace
