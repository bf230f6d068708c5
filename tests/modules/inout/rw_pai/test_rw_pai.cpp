// rw_pai, the patient panel's rewriter, on a synthetic project: reads and writes by trigger.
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

TEST_F(Panels, PatientPanelReadsAndWritesByTrigger) {
    add("rw_pai", "rp", "filename => <-.file; param => <-.pat;");
    take_runs();
    fire("rp.visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(gets("pat.ptname"), "SYNTHETIC^PATIENT");
    EXPECT_EQ(geti("rp.end"), 0);
    // a write and a read in one event: only the write runs
    set("pat.ptname", "EDITED^NAME");
    fire("rp.go_rewrite");
    fire("rp.visible");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(geti("rp.end"), 1);
    EXPECT_EQ(geti("rp.changed"), 1);
    PRJform_pai back{};
    ASSERT_EQ(KZforms_read_pai(p.path(".pai").c_str(), &back), 1);
    EXPECT_STREQ(back.ptname, "EDITED^NAME");
    KZforms_free_pai(&back);
    // the write trigger going to 0 while refresh fires: the read runs
    set("pat.ptname", "unsaved");
    fire("rp.go_rewrite", 0);
    fire("rp.refresh");
    EXPECT_EQ(results(run()), std::vector<int>{1});
    EXPECT_EQ(gets("pat.ptname"), "EDITED^NAME");
    EXPECT_TRUE(reports().empty()) << messages();
    std::filesystem::remove(p.path(".pai"));
    fire("rp.visible");
    EXPECT_EQ(results(run()), std::vector<int>{0});
    EXPECT_EQ(reports(),
              chain("rw_pai", {file_fault("KZfiles_read_pai", "image information", "画像情報", p.path(".pai"), true),
                               "KZfunc_rw_pai_r"}));
}

}  // namespace
