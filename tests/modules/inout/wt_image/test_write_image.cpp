// write_image: fields written as single files and numbered series, refused formats and fields.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "module_fixture.h"
#include "test_util.h"

namespace {

// Runs write_image on small fields and judges it by the files it leaves, its reports and its
// counter. write() sets the format first and then one of two names: "filename" gives a single
// file, "filename_tic" a numbered one that moves wi.count on. The first two tests decode or
// compare what was written. The last one feeds formats and fields that are refused and checks that
// an existing file survives.
class WriteImages : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // Three columns by two rows: the first row is 0, 50, 100 and the second 150, 200, 250.
        image2d("img", 3, 2, {0, 50, 100, 150, 200, 250});
        w = add("write_image", "wi", "in => <-.img;");
    }
    int write(const char* member, const std::string& name, int format) {
        {
            // The format changes inside the Quiet scope, which closes before the name is set, so
            // the name is the change that the run answers.
            Quiet q(w);
            set("wi.format", format);
        }
        set(std::string("wi.") + member, name);
        auto ran = run();
        return ran.size() == 1 ? ran[0].result : -9;
    }
    OMobj_id w;
    kz_test::TempDir dir;
};

}  // namespace

TEST_F(WriteImages, WritesGreyFieldsSinglyAndAsSeries) {
    ASSERT_EQ(write("filename", dir.file("pic.jpeg"), 8), 1);  // the format's extension replaces the name's
    // IMREAD_UNCHANGED keeps the channels as stored, so the check for 3 below tells that the grey
    // field went out as a three-channel file.
    cv::Mat back = cv::imread(dir.file("pic.png"), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(back.empty());
    ASSERT_EQ(back.channels(), 3);
    // flip 1: rows in the field's order
    EXPECT_EQ(back.at<cv::Vec3b>(0, 1), cv::Vec3b(50, 50, 50));
    // at() takes row, then column: (1, 2) is the last of the six values, 250.
    EXPECT_EQ(back.at<cv::Vec3b>(1, 2), cv::Vec3b(250, 250, 250));
    EXPECT_TRUE(reports().empty()) << messages();

    {
        Quiet q(w);
        set("wi.count", 7);
    }
    // With the count at 7 the number goes in before the extension as three digits, _007, and the
    // count then stands at 8.
    ASSERT_EQ(write("filename_tic", dir.file("frame.png"), 8), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("frame_007.png")));
    EXPECT_EQ(geti("wi.count"), 8);
    {
        Quiet q(w);
        set("wi.count", 999);
    }
    ASSERT_EQ(write("filename_tic", dir.file("frame.bmp"), 1), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("frame_999.bmp")));
    // 999 is the last number that fits three digits; the counter starts again at 0.
    EXPECT_EQ(geti("wi.count"), 0);

    // both names in one event: the single file only, the counter stays
    {
        Quiet q(w);
        set("wi.filename_tic", dir.file("series.png"));
        set("wi.format", 8);
    }
    set("wi.filename", dir.file("single.png"));
    set("wi.filename_tic", dir.file("series2.png"));
    // Both names were set outside a Quiet scope, so a single run sees both changes.
    run();
    EXPECT_TRUE(std::filesystem::exists(dir.file("single.png")));
    // The counter stood at 0, so a series file would have carried the number 000.
    EXPECT_FALSE(std::filesystem::exists(dir.file("series2_000.png")));
    EXPECT_EQ(geti("wi.count"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(WriteImages, QualityIsTruncatedAndSeriesNamesWithoutFolderStayPlain) {
    set("wi.compressqual", 75.9);
    ASSERT_EQ(write("filename", dir.file("q1.jpg"), 3), 1);
    set("wi.compressqual", 75.0);
    ASSERT_EQ(write("filename", dir.file("q2.jpg"), 3), 1);
    set("wi.compressqual", 10.0);
    ASSERT_EQ(write("filename", dir.file("q3.jpg"), 3), 1);
    std::vector<unsigned char> q[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(kz::read_file_bytes(dir.file("q" + std::to_string(i + 1) + ".jpg"), q[i]));
    // 75.9 and 75.0 must give identical bytes, while the file at 10 must differ; without that
    // second check a quality that is ignored altogether would pass too.
    EXPECT_EQ(q[0], q[1]);
    EXPECT_NE(q[0], q[2]);

    const auto cwd = std::filesystem::current_path();
    // A name without a folder is resolved against the working directory, so the test moves into
    // its temporary folder. The result is kept in rc and checked only after moving back, because a
    // failed ASSERT would return and leave the later tests in the wrong folder.
    std::filesystem::current_path(dir.path());
    const int rc = write("filename_tic", "clip.png", 8);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("clip_000.png")));
}

TEST_F(WriteImages, RefusedFormatsAndFieldsLeaveFilesAlone) {
    for (int format : {6, 9}) {
        EXPECT_EQ(write("filename", dir.file("f" + std::to_string(format) + ".png"), format), 0);
        EXPECT_EQ(reports(), std::vector<std::string>{" write_image : Error!! file format is not supported."});
        clear_records();
    }
    std::ofstream(dir.file("old.png")) << "earlier";
    struct Case {
        const char* field;
        const char* text;
    };
    load("Field_Unif flt { nspace = 2; ndim = 2; };\nField_Unif vol { nspace = 3; ndim = 3; };\n"
         "Field_Unif vec3 { nspace = 2; ndim = 2; };");
    const int d2[2] = {2, 1}, d3[3] = {2, 1, 1};
    float fv[2] = {1, 2};
    unsigned char bv[6] = {1, 2, 3, 4, 5, 6};
    // Each field is meant to fail for one reason: flt holds floats, vol has three dimensions, and
    // vec3 has bytes but three per node (2 nodes x 3 = 6 values).
    ASSERT_EQ(FLDset_dims(obj("flt"), d2), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(obj("flt"), 1), 1);
    ASSERT_EQ(FLDset_node_data(obj("flt"), 0, reinterpret_cast<char*>(fv), DTYPE_FLOAT, 2, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(FLDset_dims(obj("vol"), d3), 1);
    ASSERT_EQ(FLDset_dims(obj("vec3"), d2), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(obj("vec3"), 1), 1);
    ASSERT_EQ(FLDset_node_data_veclen(obj("vec3"), 0, 3), 1);
    ASSERT_EQ(FLDset_node_data(obj("vec3"), 0, reinterpret_cast<char*>(bv), DTYPE_BYTE, 6, OM_SET_ARRAY_COPY), 1);
    const std::vector<Case> cases = {{"flt", "Sorry, can only write BYTE data currently"},
                                     {"vol", "ndim must equal 2"},
                                     {"vec3", "veclen of scalar data must be 1"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        load(std::string("wi.in => ") + c.field + ";");
        // The new input is worked off and its reports dropped first, so that the comparison below
        // sees only what write() causes.
        run();
        clear_records();
        // The running number gives a new name for each case, old.0, old.1, old.2, while the
        // replaced extension aims all of them at the same old.png.
        EXPECT_EQ(write("filename", dir.file("old." + std::to_string(n++)), 8), 0);  // old.png
        EXPECT_EQ(reports(), (std::vector<std::string>{std::string(" write_image : Error!! ") + c.text,
                                                       " write_image : Error!! Invalid field data"}));
        clear_records();
    }
    std::ifstream f(dir.file("old.png"));
    std::string s;
    f >> s;
    EXPECT_EQ(s, "earlier");
}
