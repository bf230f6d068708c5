/*
 * Checks how the form follows a solver through the tagged lines it prints, first on the tag reader
 * alone and then through whole batch runs. In those runs fake programs in the program folder play
 * out short plans: deckgen writes the input deck, and a solver stores results and prints its end
 * line. ExecuteBtnClick starts the batch and run_batch turns the event loop until it is idle; only
 * then are the log and the saved .set file examined. The last test covers moving files and
 * clearing mesher leftovers, without a batch run.
 */
#include "jobrunner_fixture.h"

using namespace jr_test;

TEST(RunpanelWatch, LastTagOfTheChunkWins) {
    struct Case {
        const char* text;
        bool found;
        // Null where only the length of the word is checked.
        const char* word;
        int number, flag;
    };
    // Must outlive the table below, which keeps only a pointer into it.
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
        // Stale values on purpose: a chunk without a complete tag must reset them to an empty
        // word, 0 and 0, not leave them alone.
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

TEST(RunpanelWatch, TagSplitAcrossReads) {
    Install in;
    in.fake("deckgen.exe", "require EXEC.BINP\nwrite EXEC.INP TITLE VXv1.0\\n\n");
    // the end line arrives in two pieces
    in.fake("fea_core.exe", "print ##$$ExSv proc 20 0\nsleep 300\nprintraw ##$$ExS\nsleep 300\n" +
                                stores(write_results(in)) + "print v end -1 1\n");
    Runner r(in);
    std::string a = make_project(in, "a", {Kind::Analysis});
    r.add(a);
    r.form->ExecuteBtnClick();
    // The VXv1.0 deck moves the form off its default, fea_core2, and the choice is already made
    // before the event loop turns.
    EXPECT_EQ(r.form->solver_path, r.form->fea_core_path);
    ASSERT_TRUE(r.run_batch());
    // the interrupted end with saved steps: success without code, marked in the settings
    EXPECT_NE(r.log().find(") Analysis successful.\n"), std::string::npos) << r.log();
    PRJform_set set;
    ASSERT_EQ(KZforms_read_set((in.project_path("a") + ".set").c_str(), &set), 1);
    EXPECT_EQ(set.interupted, 1);
    // make_project saved the flag as 1, so the run itself cleared it.
    EXPECT_EQ(set.batch_flag, 0);
}

// What a solver that stored its steps says at its end decides the line: the code beside the
// success where the code says something of the results, none where it does not, and a progress
// line with the results flag is an end without code.
TEST(RunpanelWatch, EndsWithStoredResults) {
    Install in;
    in.fake("deckgen.exe", "require EXEC.BINP\nwrite EXEC.INP TITLE VXv2.0\\n\n");
    // Written once under the installation root; each row's fake solver copies the same pair into
    // its work folder.
    const Results res = write_results(in);
    struct Case {
        const char* last_line;
        // The line break right after "successful." matters: it keeps a line that goes on with a
        // code from matching.
        const char* outcome;
        int interupted;
    };
    const Case cases[] = {
        {"##$$ExSv end 0 1", ") Analysis successful.\n", 0},
        {"##$$ExSv proc 100 1", ") Analysis successful.\n", 0},
        {"##$$ExSv end -1 1", ") Analysis successful.\n", 1},
        {"##$$ExSv end -2 1", ") Analysis successful.\n", 0},
        {"##$$ExSv end -3 1", ") Analysis successful. (code:3)\n", 0},
        {"##$$ExSv end -4 1", ") Analysis successful. (code:4)\n", 0},
        {"##$$ExSv end -5 1", ") Analysis successful. (code:5 Interruption due to memory shortage)\n", 0},
        {"##$$ExSv end -7 1", ") Analysis successful.\n", 0},
        {"##$$ExSv end -8 1", ") Analysis successful. (code:8)\n", 0},
        {"##$$ExSv end -9 1", ") Analysis successful. (code:9)\n", 0},
    };
    Runner r(in);
    int n = 0;
    for (const Case& c : cases) {
        // One form serves all rows, so each gets a fresh project, p0, p1 and so on; a finished run
        // changes the project's files.
        const std::string name = "p" + std::to_string(n++);
        in.fake("fea_core2.exe", stores(res) + "print " + c.last_line + "\n");
        r.add(make_project(in, name, {Kind::Analysis}));
        // Otherwise a success line from an earlier row could satisfy the search below.
        r.form->LogStr.lines.clear();
        r.form->ExecuteBtnClick();
        ASSERT_TRUE(r.run_batch()) << c.last_line;
        EXPECT_NE(r.log().find(c.outcome), std::string::npos) << c.last_line << "\n" << r.log();
        EXPECT_EQ(r.form->item_count, 0) << c.last_line;
        EXPECT_EQ(kz_test::read_text(in.project_path(name) + ".Bstr"), kz_test::read_text(res.bstr)) << c.last_line;
        PRJform_set set;
        ASSERT_EQ(KZforms_read_set((in.project_path(name) + ".set").c_str(), &set), 1);
        EXPECT_EQ(set.interupted, c.interupted) << c.last_line;
    }
    EXPECT_TRUE(r.front.boxes.empty());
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
    // Has to come before the files are written, since starting the form creates the work folder.
    Runner r(in);
    std::string m = make_project(in, "m", {Kind::Mesh, 2});
    r.add(m);
    ASSERT_EQ(r.form->item_data[0]->ReadData(m.c_str()), -1);  // no model yet: settings only
    ASSERT_TRUE(r.form->item_data[0]->HasSettings());
    // The first five are leftovers the clean-up must remove; keep.txt shows that it does not empty
    // the whole folder.
    for (const char* f : {"ftet.bat", "inputs.json", "ftet.mesh", "vx_tmp03.stl", "vx_tmp.FDNEUT", "keep.txt"})
        write_text(in.work + f, "x");
    r.form->delete_file_type2();
    for (const char* f : {"ftet.bat", "inputs.json", "ftet.mesh", "vx_tmp03.stl", "vx_tmp.FDNEUT"})
        EXPECT_FALSE(fs::exists(in.work + f)) << f;
    EXPECT_TRUE(fs::exists(in.work + "keep.txt"));
}
