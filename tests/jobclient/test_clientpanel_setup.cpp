#include <cstdlib>

#include "jobclient_fixture.h"
#include "mutex/mutex.h"

using namespace jc_test;
using namespace kz::forms;

TEST(ClientSetup, PathsConnectionFileAndWorkFolder) {
    // without a connection file the preferences are not consulted
    {
        Install in;
        in.pref("BATCHTEMP_DIR\n" + in.root + "/elsewhere\n");
        Client c(in);
        EXPECT_EQ(c->install_dir, in.root + "/");
        EXPECT_EQ(c->info_dir, in.root + "/vx_info");
        EXPECT_EQ(c->avsenv_path, in.root + "/avsenv");
        EXPECT_EQ(c->ini_path, in.root + "/temp/jobclient.ini");
        EXPECT_EQ(c->work_dir, in.root + "/temp_batch/");
        EXPECT_EQ(c->work_file, in.root + "/temp_batch/EXEC.BINP");
        EXPECT_EQ(c->host_name, "");
        EXPECT_EQ(c->port_no, 7285);
        EXPECT_EQ(c->PortStr.text, "7285");
        // projects are picked from the installation's data folder; nothing has run, the progress bar is empty
        EXPECT_EQ(c->InfileDialog.initial_dir, in.root + "/data/");
        EXPECT_EQ(c->LogProcess.position, 0);
    }
    struct Case {
        std::string ini, pref, host, work;
        int port;
    };
    const std::vector<Case> cases = {
        // the batch folder without its final separator gets one
        {"#\n# Remote-Host setting\n#\nHOSTNAME  server1\nPORTNO    7300\n", "BATCHTEMP_DIR\n@/batch\n", "server1",
         "@/batch/", 7300},
        // keywords by their first characters, later lines win, short and comment lines skipped
        {"HOSTNAMEX alpha\nPORTNO 1\n# HOSTNAME no\nab\nHOSTNAME beta extra\nPORTNO 70000\n", "", "beta", "@/temp_batch/",
         70000},
        // a keyword without a value changes nothing; an empty batch folder keeps the default
        {"HOSTNAME\nPORTNO x\nHOSTNAMEX gamma\n", "BATCHTEMP_DIR\n\n", "gamma", "@/temp_batch/", 7285},
        // a missing preferences file keeps the default work folder
        {"HOSTNAME 10.0.0.7\r\n", "-", "10.0.0.7", "@/temp_batch/", 7285},
        // a folder stored in the installation is this installation's, wherever it lies
        {"HOSTNAME h\n", "BATCHTEMP_DIR\n$XP_PATH<0>/batch\n", "h", "@/batch/", 7285},
    };
    for (const auto& k : cases) {
        Install in;
        auto at = [&](std::string s) {
            for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, in.root);
            return s;
        };
        write_text(in.root + "/temp/jobclient.ini", k.ini);
        if (k.pref != "-") in.pref(at(k.pref));
        Client c(in);
        EXPECT_EQ(c->host_name, k.host) << k.ini;
        EXPECT_EQ(c->port_no, k.port) << k.ini;
        EXPECT_EQ(c->ServerStr.text, k.host);
        EXPECT_EQ(c->PortStr.text, std::to_string(k.port));
        EXPECT_EQ(c->work_dir, at(k.work)) << k.ini;
        EXPECT_EQ(c->work_file, at(k.work) + "EXEC.BINP");
    }
}

TEST(ClientSetup, OldSolverLogsClearedFromTheInstallationsWorkFolder) {
    Install in;
    fs::create_directories(in.work);
    fs::create_directories(in.root + "/moved");
    for (const char* n : {"solv_log.000", "solv_log.042", "solv_log.999", "solv_log.1000", "keep.txt"})
        write_text(in.work + n, "x");
    write_text(in.root + "/moved/solv_log.001", "x");
    write_text(in.root + "/temp/jobclient.ini", "HOSTNAME h\n");
    in.pref("BATCHTEMP_DIR\n" + in.root + "/moved\n");
    Client c(in);
    EXPECT_EQ(c->work_dir, in.root + "/moved/");
    EXPECT_FALSE(fs::exists(in.work + "solv_log.000"));
    EXPECT_FALSE(fs::exists(in.work + "solv_log.042"));
    EXPECT_FALSE(fs::exists(in.work + "solv_log.999"));
    EXPECT_TRUE(fs::exists(in.work + "solv_log.1000"));
    EXPECT_TRUE(fs::exists(in.work + "keep.txt"));
    EXPECT_TRUE(fs::exists(in.root + "/moved/solv_log.001"));
}

TEST(ClientSetup, LanguageDecidesTextsAndBadEnvironmentEndsTheStart) {
    {
        Install in("C");
        Client c(in);
        EXPECT_FALSE(c->start_failed);
        EXPECT_EQ(c->caption, "Remote Batch Program (Version13)");
        EXPECT_EQ(c->ConnectBtn.caption, "Connect to server");
        EXPECT_EQ(c->ConnectStr.caption, "Status : Not connected");
        EXPECT_EQ(c->ProjectLab.caption, "Analysis poject list");
        EXPECT_EQ(c->CurrLogStr.caption, "Status : ");
        EXPECT_EQ(c->InfileName.caption, "Input project name : ");
        EXPECT_EQ(c->InfileDialog.filter, "VX Project File(*.sys)|*.sys");
        EXPECT_EQ(c->texts.getString("入力プロジェクト名 : "), "Input project name : ");
        EXPECT_EQ(c->texts.getString("☆☆　プロジェクトリストに追加できます　☆☆"), "++ You can add this project to list ++");
        EXPECT_EQ(c->texts.getString("切断しますか？"), "Do you disconnect from the server?");
    }
    {
        Install in("japanese");
        Client c(in);
        EXPECT_FALSE(c->start_failed);
        EXPECT_EQ(c->ConnectBtn.caption, "サーバーに接続する");
        EXPECT_EQ(c->ConnectStr.caption, "状態 : 未接続");
        EXPECT_EQ(c->InfileDialog.filter, "VXプロジェクトファイル(*.sys)|*.sys");
        EXPECT_EQ(c->texts.getString("正常終了"), "正常終了");
    }
    {
        // the first XP_LANG line decides
        Install in("C");
        write_text(in.root + "/avsenv", "XP_LANG=C\nXP_LANG=japanese\n");
        Client c(in);
        EXPECT_EQ(c->ConnectBtn.caption, "Connect to server");
    }
    struct Bad {
        const char* avsenv;  // null: no file
        const char* box;
    };
    for (const Bad& b : {Bad{nullptr, "Could not open avsenv file."}, Bad{"XP_LANG=french\n", "Incorrect language setting."},
                         Bad{"XP_PATH=/x\n", "Incorrect language setting."}}) {
        Install in("C");
        if (b.avsenv)
            write_text(in.root + "/avsenv", b.avsenv);
        else
            fs::remove(in.root + "/avsenv");
        Client c(in);
        EXPECT_TRUE(c->start_failed);
        EXPECT_FALSE(c->showing());
        ASSERT_EQ(c.boxes().size(), 1u);
        EXPECT_EQ(c.last_box(), b.box);
        EXPECT_EQ(c.front.boxes.back().type, MsgType::Error);
    }
}

TEST(ClientSetup, PortEditKeepsDigitsOnly) {
    Install in;
    Client c(in);
    Edit& p = c->PortStr;
    p.replace_typed("12ab%&'(34");
    EXPECT_EQ(p.text, "1234");
    EXPECT_EQ(c->port_no, 1234);
    p.replace_typed("");  // an empty edit leaves the number
    EXPECT_EQ(c->port_no, 1234);
    p.type("\r");  // Enter writes the stored number back
    EXPECT_EQ(p.text, "1234");
    p.type("\b\b9");
    EXPECT_EQ(p.text, "129");
    EXPECT_EQ(c->port_no, 129);
    p.set_text("-5");  // set by the program: negative gives 0, no number gives 1
    EXPECT_EQ(c->port_no, 0);
    p.set_text("abc");
    EXPECT_EQ(c->port_no, 1);
    c->ServerStr.replace_typed("host.example");
    EXPECT_EQ(c->host_name, "host.example");
}

TEST(ClientSetup, CloseAsksAndWritesTheConnectionFileOnlyWhenTicked) {
    Install in;
    const std::string ini = in.root + "/temp/jobclient.ini";
    {
        Client c(in);
        c->ServerStr.replace_typed("srv");
        c->SetBtn.toggle();
        c.front.answer(mrNo);
        EXPECT_FALSE(c->close());
        EXPECT_FALSE(fs::exists(ini));
        EXPECT_EQ(c.front.boxes.back().text, "Do you finish this program?");
        EXPECT_EQ(c.front.boxes.back().caption, "Information");
        c.front.answer(mrYes);
        EXPECT_TRUE(c->close());
        EXPECT_EQ(read_all(ini), "#\n# Remote-Host setting\n#\nHOSTNAME  srv\nPORTNO    7285\n");
    }
    {
        // read back; unticked this time, so nothing is written
        Client c(in);
        EXPECT_EQ(c->host_name, "srv");
        c->ServerStr.replace_typed("other");
        c.front.answer(mrYes);
        EXPECT_TRUE(c->close());
        EXPECT_EQ(read_all(ini), "#\n# Remote-Host setting\n#\nHOSTNAME  srv\nPORTNO    7285\n");
    }
    {
        // an empty host is written without a value and read back empty
        Client c(in);
        c->ServerStr.replace_typed("");
        c->SetBtn.toggle();
        c.front.answer(mrYes);
        EXPECT_TRUE(c->close());
        EXPECT_EQ(read_all(ini), "#\n# Remote-Host setting\n#\nHOSTNAME  \nPORTNO    7285\n");
        Client d(in);
        EXPECT_EQ(d->host_name, "");
    }
}

using jr_test::NoWindows;

// A second start while the first runs ends at once with 1 and says why, in the language of the installation: on
// standard error, and in a box when there is a display.
TEST(ClientSetup, SecondStartEndsWithOneSayingWhy) {
    kz_test::TempDir rt;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", rt.path().c_str(), 1);
    {
        kz::pf::NamedMutex held;
        ASSERT_TRUE(held.try_acquire("VX_RBATCH"));
        char arg0[] = "jobclient";
        char* argv[] = {arg0, nullptr};
        for (const auto& [lang, said] : {std::pair<const char*, std::string>{"C", "another jobclient is running (only one runs at a time)"},
                                         {"japanese", "別の jobclient が実行中です（同時に動くのは一つだけです）"}}) {
            setenv("XP_LANG", lang, 1);
            testing::internal::CaptureStderr();
            EXPECT_EQ(jobclient_main(1, argv), 1);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "jobclient: " + said + "\n");
            NoWindows windows;
            testing::internal::CaptureStderr();
            EXPECT_EQ(jobclient_main(1, argv, &windows), 1);
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(windows.boxes.texts(), std::vector<std::string>{said});
        }
        unsetenv("XP_LANG");
    }
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST(ClientStatus, EveryRowInBothLanguages) {
    struct Row {
        int code, kind;
        const char* en;
        const char* jp;
    };
    const Row rows[] = {
        {-9001, 1, "Failed(code:6 Failed to calculate in first step)", "異常終了(code:6 最初のステップで計算不能)"},
        {-9000, 3, "Failed(code:6 Failed to calculate in first step)", "異常終了(code:6 最初のステップで計算不能)"},
        {-9002, 1, "Running(Recalculate because of failed to calculate on early step of fracture beginning)",
         "処理中(破壊進行初期で計算不能のため再実行)"},
        {-20000, 0, "Running(Recalculate because of failed to calculate on early step of fracture beginning)",
         "処理中(破壊進行初期で計算不能のため再実行)"},
        {0, 0, "Successful", "正常終了"},
        {5, 2, "Successful", "正常終了"},
        {-100, 1, "Successful(code:100 Results until discontinued)", "正常終了(code:100 中止までの途中結果です)"},
        {-9, 1, "Successful(code:9)", "正常終了(code:9)"},
        {-8, 1, "Successful(code:8)", "正常終了(code:8)"},
        {-5, 1, "Successful(code:5 Interruption due to insufficient memory)",
         "正常終了(code:5 メモリ不足により中断しました)"},
        {-4, 1, "Successful(code:4)", "正常終了(code:4)"},
        {-3, 1, "Successful(code:3)", "正常終了(code:3)"},
        {-7, 1, "Successful", "正常終了"},
        {-6, 1, "Successful", "正常終了"},
        {-2, 1, "Successful", "正常終了"},
        {-1, 1, "Successful", "正常終了"},
        {-100, 0, "Failed(code:100 Forced termination by stop button)", "異常終了(code:100 中止ボタンにより強制終了しました)"},
        {-9, 2, "Failed(code:9 Nonlinear analysis was unconvergence)", "異常終了(code:9 非線形の繰返し計算が未収束でした)"},
        {-8, 0, "Failed(code:8 CG method could not get an answer)", "異常終了(code:8 ＣＧ法で解が得られませんでした)"},
        {-7, 0, "Failed(code:7 Failed to calculate on early step)", "異常終了(code:7 初期で解析不能になりました)"},
        {-6, 2, "Failed(code:6 Failed to calculate in first step)", "異常終了(code:6 最初のステップで計算不能)"},
        {-5, 3, "Failed(code:5 Analysis cannot be executed due to insufficient memory)",
         "異常終了(code:5 メモリ不足により実行できません)"},
        {-4, 0, "Failed(code:4 Constraint condition is unstable)", "異常終了(code:4 拘束条件が不安定です)"},
        {-3, -1, "Failed(code:3 Element shape is not suitable for analysis)", "異常終了(code:3 要素形状が解析に適しません)"},
        {-2, 0, "Failed(code:2 Input data error)", "異常終了(code:2 入力データエラー)"},
        {-1, 0, "Failed", "異常終了"},
        {-8999, 2, "Failed", "異常終了"},
    };
    Install en("C"), jp("japanese");
    Client ce(en), cj(jp);
    for (const Row& r : rows) {
        char buf[512];
        ce->status_comment(r.code, r.kind, sizeof buf, buf);
        EXPECT_STREQ(buf, r.en) << r.code << " " << r.kind;
        cj->status_comment(r.code, r.kind, sizeof buf, buf);
        EXPECT_STREQ(buf, r.jp) << r.code << " " << r.kind;
    }
    // a small buffer gets the text cut, always terminated
    char small[8];
    std::memset(small, 'q', sizeof small);
    ce->status_comment(0, 0, sizeof small, small);
    EXPECT_STREQ(small, "Success");
}
