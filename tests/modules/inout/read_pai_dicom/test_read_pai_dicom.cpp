// read_pai_dicom on a synthetic project: the DICOM panel reads when it is shown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "forms/KZforms_pai.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "kit.h"
#include "modules/inout/project_file_fixture.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

TEST_F(RoiFrame, DicomPanelReadsWhenShown) {
    add("read_pai_dicom", "rd", "filename => <-.file;");
    set("rd.visible", 1);
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("rd.param.nslice"), 4);
    EXPECT_EQ(values("rd.param.position"), p.ctm.dk);
    EXPECT_DOUBLE_EQ(getr("rd.param.pixely"), 0.75);
    // a new name while visible stays reads nothing
    set("file", "");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    set("rd.visible", 0);
    run();
    set("rd.visible", 1);
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_pai_dicom", {"KZfutil_get_filname(PAI)", "KZfunc_read_pai_dicom_r"}));
}

}  // namespace
