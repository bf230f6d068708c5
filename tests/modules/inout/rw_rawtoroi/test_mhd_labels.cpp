// The label volume of the AI segmentation read back onto the ROI grid by KZrw_rawtoroi's read step, with its copy
// step.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "bindings/modules.h"
#include "modules/inout/mhd_fixture.h"

namespace fs = std::filesystem;

namespace {

using kz_test::read_text;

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

// A grid large enough to be read by several threads, each taking a run of planes: the first label met in the file
// (which numbers the classes of BoneType 2) and the labels seen (BoneType 0) are those of the whole file whatever
// run of planes holds them.
TEST_F(Labels, LabelsMetInAnyRunOfPlanesNumberTheClassesAsInFileOrder) {
    constexpr int gx = 64, gy = 64, gz = 256, bx = 60, by = 60, bz = 250;  // box at (2, 3, 4)
    roi_volume("big", gx, gy, gz, std::vector<unsigned char>(size_t(gx) * gy * gz, 1));
    load("KroiForm bigrf { ctm_i = {0, 63}; ctm_j = {0, 63}; ctm_k = {0, 255}; };\n"
         "KZrw_rawtoroi bigraw { roi_in => <-.big; roiform_in => <-.bigrf; };");
    KZrw_rawtoroi big(obj("bigraw"), nullptr, 3, nullptr, "KZrw_rawtoroi");
    struct Case {
        const char* name;
        int bone_type;
        std::vector<std::pair<int, int>> planes;  // box plane, label (its first row)
        std::vector<int> classes;                 // of those planes, in their order
        int bone_num;
    } cases[] = {
        // the first label met is 30, in the second run of planes: 29 and 31 tie at distance 1 (the lower first)
        {"first label after empty runs", 2, {{100, 30}, {150, 10}, {200, 31}, {201, 29}}, {1, 4, 3, 2}, 4},
        {"the first label met listed last", 2, {{249, 9}, {130, 8}, {60, 7}}, {3, 2, 1}, 3},
        {"label 2 only in the last run", 0, {{10, 1}, {240, 2}}, {1, 2}, 2},
    };
    for (const char* threads : {"1", "4"}) {
        kz_test::ThreadSetting t(threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
            std::vector<int> labels(size_t(bx) * by * bz, 0);
            for (auto [k, l] : c.planes) std::fill_n(labels.begin() + size_t(bx) * by * k, bx, l);
            big.in_mhdname = result("ElementType = MET_SHORT\nDimSize = 60 60 250\nOffset = 2 3 4\nBoneType = " +
                                        std::to_string(c.bone_type) + "\n",
                                    labels, "big");
            {
                Quiet q(obj("bigraw"));
                ASSERT_EQ(big.KZrw_rawtoroi_read_mhd(), 1) << messages();
            }
            EXPECT_EQ(geti("bigraw.bone_num"), c.bone_num);
            const std::vector<int> list = ints("bigraw.list_arr");
            ASSERT_EQ(list.size(), size_t(gx) * gy * gz);
            std::vector<int> want(list.size(), 0);
            for (size_t i = 0; i < c.planes.size(); ++i)
                std::fill_n(want.begin() + 2 + gx * (3 + size_t(gy) * (4 + c.planes[i].first)), bx, c.classes[i]);
            EXPECT_EQ(list, want);
        }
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
