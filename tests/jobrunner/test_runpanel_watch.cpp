#include "jobrunner_fixture.h"

using namespace jr_test;

TEST(RunpanelWatch, LastTagOfTheChunkWins) {
    struct Case {
        const char* text;
        bool found;
        const char* word;
        int number, flag;
    };
    const std::string long_word = "##$$ExJp4 " + std::string(5000, 'w') + " 7";
    const Case cases[] = {
        {"##$$ExSv proc 40 0\n##$$ExSv proc 55 0\n", true, "proc", 55, 0},
        {"##$$ExSv end -3 1\n", true, "end", -3, 1},
        {"##$$ExJp4 end 0\n", true, "end", 0, 0},
        {"noise ##$$ExCommon end -1 0", true, "end", -1, 0},
        {"##$$ExJp4 proc 10 1\n", true, "proc", 10, 0},  // one-number tags carry no flag
        {"NO", false, "", 0, 0},
        {"##$$", false, "", 0, 0},
        {"plain output\n", false, "", 0, 0},
        {long_word.c_str(), true, nullptr, 7, 0},  // a long word is cut, never overruns
    };
    for (const auto& c : cases) {
        std::string word = "old";
        int number = 99, flag = 99;
        EXPECT_EQ(TMainForm::get_stdin(c.text, &word, &number, &flag), c.found) << c.text;
        if (c.word) {
            EXPECT_EQ(word, c.word) << c.text;
        } else {
            EXPECT_EQ(word.size(), 63u);
        }
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(flag, c.flag) << c.text;
    }
}

TEST(RunpanelWatch, TagSplitAcrossReadsAndProcLinesWithFlag) {
    Install in;
    in.fake("deckgen.exe", "require EXEC.BINP\nwrite EXEC.INP TITLE VXv1.0\\n\n");
    // the end line arrives in two pieces, and a progress line with flag 1 is no end
    in.fake("fea_core.exe",
            "write EXEC.LOG log\nprint ##$$ExSv proc 20 1\nsleep 300\nprintraw ##$$ExS\nsleep 300\n"
            "write EXEC.Bdsp B\nwrite EXEC.Bstr S\nprint v end -1 1\n");
    Runner r(in);
    std::string a = make_project(in, "a", {Kind::Analysis});
    r.add(a);
    r.form->ExecuteBtnClick();
    EXPECT_EQ(r.form->solver_path, r.form->fea_core_path);
    ASSERT_TRUE(r.run_batch());
    // the interrupted end with saved steps: success without code, marked in the settings
    EXPECT_NE(r.log().find(") Analysis successful.\n"), std::string::npos) << r.log();
    PRJform_set set;
    ASSERT_EQ(KZforms_read_set((in.project_path("a") + ".set").c_str(), &set), 1);
    EXPECT_EQ(set.interupted, 1);
    EXPECT_EQ(set.batch_flag, 0);
}

TEST(RunpanelFiles, RenameOverFileAndMesherWorkFiles) {
    kz_test::TempDir dir;
    write_text(dir.file("src"), "new");
    write_text(dir.file("dst"), "old");
    EXPECT_TRUE(TMainForm::RenameOverFile(dir.file("src"), dir.file("dst")));
    EXPECT_EQ(kz_test::read_text(dir.file("dst")), "new");
    // a failed move keeps the previous target
    EXPECT_FALSE(TMainForm::RenameOverFile(dir.file("missing"), dir.file("dst")));
    EXPECT_EQ(kz_test::read_text(dir.file("dst")), "new");

    Install in;
    Runner r(in);
    std::string m = make_project(in, "m", {Kind::Mesh, 2});
    r.add(m);
    ASSERT_EQ(r.form->item_data[0]->ReadData(m.c_str()), -1);  // no model yet: settings only
    ASSERT_TRUE(r.form->item_data[0]->HasSettings());
    for (const char* f : {"ftet.bat", "inputs.json", "ftet.mesh", "vx_tmp03.stl", "vx_tmp.FDNEUT", "keep.txt"})
        write_text(in.work + f, "x");
    r.form->delete_file_type2();
    for (const char* f : {"ftet.bat", "inputs.json", "ftet.mesh", "vx_tmp03.stl", "vx_tmp.FDNEUT"})
        EXPECT_FALSE(fs::exists(in.work + f)) << f;
    EXPECT_TRUE(fs::exists(in.work + "keep.txt"));
}
