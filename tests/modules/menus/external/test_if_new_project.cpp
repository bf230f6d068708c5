// From a DICOM series to a new working project: external_if runs the DICOM interface (the fake `scanlink` of
// tests/fakes/fake_scanlink.cpp, which converts for real) on the DICOM list, and the project controller's
// new-project step ("newend") adopts what it left in the work folder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_pai.h"
#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"
#include "outside_fixture.h"

namespace fs = std::filesystem;

namespace {

class DicomToNewProject : public OutsideRun {
protected:
    void SetUp() override {
        OutsideRun::SetUp();
        network("external_if", "dicom_if", "filename => <-.menuStatus.dicom_name;");
        fs::create_directories(inst + "/temp");
        std::ofstream(inst + "/pref.set") << "installation settings";
        add("controller", "ctl", "out => <-.menuStatus;");
        fs::copy_file(std::string(KZ_FAKES_DIR) + "/fake_scanlink", bin + "/scanlink.exe");
        series = root.file("series");
        fs::create_directories(series);
        clear_records();
    }

    // Slice k of the series: 6 x 4 pixels, z = 2.5 k, pixel spacing 0.75 (rows) by 0.5 (columns).
    std::string slice(int k) {
        dcmtest::Image im;
        im.series_uid = "1.2.826.0.1.3680043.9999.7";
        im.position = "-40\\-30\\" + std::to_string(2.5 * k);
        im.location = std::to_string(2.5 * k);
        im.pixels.resize(static_cast<size_t>(im.cols) * im.rows);
        for (size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = static_cast<uint32_t>(1000 + 10 * k + i);
        im.before_pixels = [](dcmtest::DataSet& d) { d.text(0x0028, 0x0030, "DS", "0.75\\0.5"); };
        const std::string path = series + "/CT" + std::to_string(k) + ".dcm";
        dcmtest::write_bytes(path, dcmtest::make_file(im));
        return path;
    }
    // The DICOM list as read_dicom writes it.
    std::string list(const std::vector<std::string>& paths) {
        const std::string l = root.file("series.lst");
        std::ofstream f(l, std::ios::trunc);
        f << "# VXdicom-list_V60\nFILE-NUM " << paths.size() << "\n";
        for (const std::string& p : paths) f << p << "\n";
        return l;
    }
    // Hands the list to external_if and follows the run to its end (a stop request once the first slice is done
    // when `stop`).
    void convert(const std::string& l, bool stop = false) {
        set("menuStatus.dicom_name", l);
        run();
        if (stop) {
            // a stop is asked while the interface still converts: its job stays until then
            ASSERT_NE(job(), nullptr) << messages();
            // the watch takes the progress line of the first slice; the interface then waits before the next
            for (int i = 0; i < 2000 && geti("menuStatus.wait_time") < 50; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                advance(1000);
            }
            ASSERT_EQ(geti("menuStatus.wait_time"), 50);
            set("dicom_if.interupt", 1);
            advance(1000);
        } else {
            wait_ended();  // a short series may be done, and its run reaped, while it is started
        }
        for (int t = 0; t < 3 && job(); ++t) advance(1000);
        ASSERT_EQ(job(), nullptr);
    }
    int newend() {
        set("ctl.newend", 1);
        int result = -1;
        for (auto& r : run())
            if (r.name == "ctl") result = r.result;
        return result;
    }
    std::vector<int> flags() {
        std::vector<int> v;
        for (const char* f : {"fs_sys", "fs_set", "fs_pai", "fs_ctm", "fs_roi", "fs_mesh", "fs_geom", "fs_prop"})
            v.push_back(geti(std::string("menuStatus.") + f));
        return v;
    }

    std::string series;
};

TEST_F(DicomToNewProject, ConvertedSeriesBecomesTheWorkingProject) {
    // what a project before left in the work folder
    for (const char* e : {".roi", ".mesh", ".geom", ".prop", ".Bdsp", ".log"}) std::ofstream(w("vx_tmp") + e) << "old";
    // a list out of the slices' order: the interface orders them by their positions
    const std::vector<std::string> paths = {slice(0), slice(1), slice(2)};
    set("menuStatus.dicom_filt3", 2);
    convert(list({paths[0], paths[2], paths[1]}));
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("menuStatus.wait_mess"), "Successfully finished");
    EXPECT_EQ(geti("menuStatus.opt_n_on"), 1);

    EXPECT_EQ(newend(), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(gets("menuStatus.project"), "vx_tmp");
    EXPECT_EQ(gets("menuStatus.prjname"), w("vx_tmp.sys"));
    EXPECT_EQ(gets("menuStatus.prjorg"), "");
    EXPECT_EQ(geti("menuStatus.mode"), 1);
    EXPECT_EQ(geti("menuStatus.changed"), 1);
    // system, patient and CT files as the interface flagged them; the settings copied from the installation
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(kz_test::read_text(w("vx_tmp.set")), "installation settings");
    for (const char* e : {".roi", ".mesh", ".geom", ".prop", ".Bdsp", ".log"})
        EXPECT_FALSE(fs::exists(w("vx_tmp") + e)) << e;

    PRJform_ctm ctm{};
    ASSERT_EQ(KZforms_read_ctm(w("vx_tmp.ctm").c_str(), &ctm), 1);
    EXPECT_EQ(std::vector<int>(ctm.dims, ctm.dims + 3), (std::vector<int>{6, 4, 3}));
    EXPECT_EQ(std::vector<double>(ctm.dk, ctm.dk + 3), (std::vector<double>{0, 2.5, 5}));
    EXPECT_EQ(ctm.dij[0], 0.5);
    EXPECT_EQ(ctm.dij[1], 0.75);
    EXPECT_EQ(ctm.origin[0], -40.0);
    EXPECT_EQ(ctm.origin[1], -30.0);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string& p = paths[static_cast<size_t>(k)];
        KdicomImage im;
        ASSERT_EQ(KZdicom_read_fileinfo(series.c_str(), p.substr(series.size() + 1).c_str(), &im, 1), 1);
        EXPECT_EQ(std::vector<int16_t>(ctm.volume + 24 * k, ctm.volume + 24 * (k + 1)), im.pixels);
        KZdicom_image_free(&im);
    }
    KZforms_free_ctm(&ctm);

    PRJform_pai pai{};
    ASSERT_EQ(KZforms_read_pai(w("vx_tmp.pai").c_str(), &pai), 1);
    EXPECT_EQ(pai.nslice, 3);
    EXPECT_EQ(pai.filtflags, 256 + 8);  // the filter flags external_if handed over
    EXPECT_STREQ(pai.sopuid, "1.2.826.0.1.3680043.9999.7");
    EXPECT_STREQ(pai.ptname, "Doe^John");
    KZforms_free_pai(&pai);
}

TEST_F(DicomToNewProject, NoProjectFromAFailedOrStoppedConversion) {
    const struct {
        const char* what;
        bool stop;
    } cases[] = {{"a listed file that is no DICOM image", false}, {"a run stopped after its first slice", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> paths = {slice(0), slice(1)};
        if (c.stop) {
            std::ofstream(bin + "/scanlink.exe.plan", std::ios::trunc) << "slice_wait 60000\n";
        } else {
            paths.push_back(root.file("notes.txt"));
            std::ofstream(paths.back()) << std::string(400, 'x');
        }
        convert(list(paths), c.stop);
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(gets("menuStatus.wait_mess"), "Abnormally finished");
        EXPECT_EQ(geti("menuStatus.opt_n_on"), 0);
        for (const char* e : {".sys", ".pai", ".ctm"}) EXPECT_FALSE(fs::exists(w("vx_tmp") + e)) << e;
        // without the interface's system file the controller makes no project
        EXPECT_EQ(newend(), 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{" controller : Error!! system file " + w("vx_tmp.sys") +
                                                           " cannot be opened",
                                                       " controller : Error!! KZfunc_controller_newret"}));
        set("ctl.newend", 0);
        clear_records();
    }
}

}  // namespace
