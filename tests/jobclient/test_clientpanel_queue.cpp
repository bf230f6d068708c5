/*
 * Follows a project from the file the user picks, through the client's own list, to the files the
 * server receives. jr_test::make_project writes a complete project, and the helpers here then
 * change its settings, flags or restart file to bring about one condition. check_input judges the
 * project and AddBtn moves an accepted one into the list, while ExecuteBtn hands the list over in
 * order and empties it. The submission tests compare what FakeServer stored and logged with the
 * project's files, and also check the connection, the timer and the lamp afterwards.
 */
#include "forms/KZforms_set.h"
#include "ZfilesData.h"
#include "jobclient_fixture.h"

using namespace jc_test;
using namespace kz::forms;

namespace {

// Settings of a written project changed in place.
void edit_set(const std::string& sys, const std::function<void(PRJform_set&)>& fn) {
    // The path must end in a four-character extension, which is cut off: p.sys leads to p.set. The
    // file is read, changed and written back as a whole, so the settings that fn leaves alone keep
    // their values.
    std::string setp = sys.substr(0, sys.size() - 4) + ".set";
    auto set = std::make_unique<PRJform_set>();
    ASSERT_EQ(KZforms_read_set(setp.c_str(), set.get()), 1);
    fn(*set);
    ASSERT_EQ(KZforms_write_set(setp.c_str(), set.get()), 1);
}

void edit_sys(const std::string& sys, const std::function<void(PRJform_sys&)>& fn) {
    PRJform_sys s;
    // Clearing the structure first keeps stray memory out of the file in case the read leaves some
    // bytes unset.
    std::memset(&s, 0, sizeof s);
    ASSERT_EQ(KZforms_read_system(sys.c_str(), &s), 1);
    fn(s);
    ASSERT_EQ(KZforms_write_system(sys.c_str(), &s), 1);
}

// A restart file of the given layout version.
std::string restart_bytes(int version) {
    // The zero bytes are built with std::string(n, '\0') because a literal holding them would end
    // at the first one. The version tag therefore starts at offset 4, and any version other than 2
    // gives the first layout.
    return std::string(4, '\0') + (version == 2 ? "R2S6.2" : "R1S6.2") + std::string(2, '\0') + "restart body";
}

std::string base_of(const std::string& sys) { return sys.substr(0, sys.size() - 4); }

// The analysis input the client must send for a project (optionally with edited settings).
std::string expected_input(const std::string& sys, int solvloop = -1) {
    kz_test::TempDir d;
    CZfilesData data;
    EXPECT_EQ(data.ReadData(sys.c_str()), 1);
    // The default of -1 keeps the project's own value. Another value replaces it in memory only,
    // just as an edit in the parameter dialog does, so the files on disk stay as they were.
    if (solvloop >= 0) data.GetSetdat()->solvloop = solvloop;
    EXPECT_EQ(data.WriteInputData(d.file("x.binp").c_str(), sys.c_str(), 0), 1);
    return read_all(d.file("x.binp"));
}

}  // namespace

// A picked project is checked; a refused one is refused with every condition that refuses it and, where the copy
// that batch_project makes would be taken, with that command.
TEST(ClientQueue, ChecksOfAPickedProject) {
    Install in;
    // Builds a spoiling function from pairs of flag index and value. The inner function copies the
    // pairs because it is called long after the argument is gone.
    auto flags = [](std::vector<std::pair<int, int>> set) {
        return [set](const std::string& s) {
            edit_sys(s, [&](PRJform_sys& y) {
                for (auto [i, v] : set) y.flags[i] = v;
            });
        };
    };
    auto unmark = [](const std::string& s) { edit_set(s, [](PRJform_set& t) { t.batch_flag = 0; }); };
    const std::string old = "This project file(.sys) is not latest version. Failed to read.";
    const std::string unbuilt = "its model is meshed but not yet rebuilt for analysis (.geom)";
    const std::string unmarked = "it is not marked for batch processing";
    struct Case {
        std::string name;
        std::function<void(const std::string&)> spoil;
        std::string pick_ext;  // what the user types: the .sys or another file of the project
        int ok;
        // The first text is the message box, the second what the client keeps in refusal. An
        // outdated or missing .sys opens a box; the other refusals are told in the caption only,
        // with several reasons joined by semicolons.
        std::string box, why;
        // True for results, a missing batch mark or missing patient information, when they stand
        // alone. A model not rebuilt, missing loads, a mesh project or an unreadable .set gets no
        // command, as such a project would not be taken for a copy.
        bool copy = false;  // batch_project's copy would be taken: its command is the way out
        jr_test::Kind kind = jr_test::Kind::Analysis;
    };
    const std::vector<Case> cases = {
        {"good", nullptr, ".sys", 1, "", ""},
        {"byset", nullptr, ".set", 1, "", ""},
        {"old", [](const std::string& s) { edit_sys(s, [](PRJform_sys& y) { std::memcpy(y.magic, "SYS120", 6); }); },
         ".sys", 0, old, old},
        {"mesher", flags({{fs_geom_idx, 1}}), ".sys", 0, "", unbuilt},
        {"results", flags({{fs_soln_idx, 1}}), ".sys", 0, "", "the project already has results", true},
        {"nobatch", unmark, ".sys", 0, "", unmarked, true},
        {"nopai", flags({{fs_pai_idx, 0}}), ".sys", 0, "", "it lacks : patient information (.pai)", true},
        {"noforc", flags({{fs_forc_idx, 0}}), ".sys", 0, "", "it lacks : loads (.forc)"},
        {"meshrun", nullptr, ".sys", 0, "",
         "it is set up for a mesh run, and the server runs analyses only; it lacks : analysis model (.geom), material "
         "properties (.prop), loads (.forc), analysis steps (.cond)",
         false, jr_test::Kind::Mesh},
        {"unbuilt_unmarked",
         [&](const std::string& s) {
             flags({{fs_geom_idx, 1}})(s);
             unmark(s);
         },
         ".sys", 0, "", unbuilt + "; " + unmarked},
        {"noset",  // the copy is made from the settings
         [&](const std::string& s) {
             flags({{fs_soln_idx, 1}})(s);
             fs::remove(base_of(s) + ".set");
         },
         ".sys", 0, "", "the project already has results; cannot read : "},
        {"gone", [](const std::string& s) { fs::remove(s); }, ".sys", 0, "The project file(.sys) is not exist. : ",
         "The project file(.sys) is not exist. : "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        jr_test::ProjectSpec spec;
        spec.kind = k.kind;
        const std::string sys = jr_test::make_project(in, k.name, spec);
        // The good projects have no spoiling function, and calling an empty std::function would
        // throw.
        if (k.spoil) k.spoil(sys);
        Client c(in);
        // Picking the .set must lead to the same project as picking the .sys, so input_project is
        // compared with the .sys path below.
        c.front.choose_file(base_of(sys) + k.pick_ext);
        c->InBtnClick();
        EXPECT_EQ(c->input_ok, k.ok);
        // the missing file is named after the reasons that name one
        const std::string named = k.name == "gone" ? sys : k.name == "noset" ? base_of(sys) + ".set" : "";
        EXPECT_EQ(c.boxes().empty() ? std::string() : c.boxes().front(), k.box + (k.name == "gone" ? named : ""));
        EXPECT_EQ(c.boxes().size(), k.box.empty() ? 0u : 1u);
        EXPECT_EQ(c->refusal, k.why + named);
        const std::string way = k.copy ? "batch_project makes a copy without the results, marked for batch processing: " +
                                             in.prog + "/batch_project " + base_of(sys) + " " + in.root +
                                             " " + in.root + "/data"
                                       : "";
        EXPECT_EQ(c->way_out, way);
        if (k.ok) {
            EXPECT_EQ(c->input_project, sys);
            EXPECT_EQ(c->InfileInfo.caption, "++ You can add this project to list ++");
            EXPECT_EQ(c->InfileName.caption, "Input project name : " + sys);
        } else if (k.name == "gone") {
            EXPECT_EQ(c->input_project, "");
            EXPECT_EQ(c->InfileInfo.caption, "This project can not be added.");
        } else {
            EXPECT_EQ(c->InfileInfo.caption,
                      "-- This project can not be added -- " + k.why + named + (k.copy ? ". " + way : ""));
        }
    }
    // a folder is named as one
    Client f(in);
    // The name exists here but is a folder, so the usual message gets a hint added to it.
    f->check_input(in.root + "/proj");
    EXPECT_EQ(f.last_box(), "The project file(.sys) is not exist. : " + in.root + "/proj is a folder: name a project's "
                                                                              ".sys file");
    // a path too long for the exchanges cannot be queued
    std::string deep = in.root + "/proj";
    while (deep.size() < 520) deep += "/" + std::string(60, 'd');
    // Each step adds 61 characters until the folder alone has at least 520, beyond the 511 bytes
    // the server takes. Names of 60 characters keep each part of the path within what file systems
    // allow.
    fs::create_directories(deep);
    fs::copy_file(jr_test::make_project(in, "longone", {}), deep + "/p.sys");
    fs::copy_file(in.project_path("longone") + ".set", deep + "/p.set");
    Client c(in);
    c->check_input(deep + "/p.sys");
    EXPECT_EQ(c->input_ok, 0);
    // Only the end is compared, because other reasons come before this one in the text.
    EXPECT_TRUE(c->refusal.ends_with("; its path is too long for the server; the most it takes, in bytes : 511"))
        << c->refusal;
}

// The list is kept twice, as rows in ProjectList and as paths in item_paths, next to item_count
// and selected. Moving and deleting must keep them in step.
TEST(ClientQueue, AddOrderAndDelete) {
    FakeServer srv("");
    Install in;
    const std::string a = jr_test::make_project(in, "a", {}), b = jr_test::make_project(in, "b", {}),
                      d = jr_test::make_project(in, "d", {});
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    for (const auto& p : {a, b, d}) {
        c->check_input(p);
        EXPECT_TRUE(c->AddBtn.enabled);
        c->AddBtn.click();
    }
    EXPECT_EQ(c->ProjectList.items, (std::vector<std::string>{a, b, d}));
    // Adding uses up the check, so the same pick cannot be added again without a new one.
    EXPECT_EQ(c->input_ok, 0);
    EXPECT_TRUE(c->ExecuteBtn.enabled);
    // the same project again
    c->check_input(b);
    c->AddBtn.click();
    EXPECT_EQ(c.last_box(), "The same project already exists.");
    EXPECT_EQ(c->item_count, 3);
    // up on the first and down on the last do nothing
    c->ProjectList.choose(0);
    EXPECT_FALSE(c->UpBtn.enabled);
    // The handler is called directly because a disabled button would not pass the click on; it has
    // to refuse the move by itself.
    c->UpBtnClick();
    EXPECT_EQ(c->item_paths, (std::vector<std::string>{a, b, d}));
    c->DownBtn.click();
    EXPECT_EQ(c->item_paths, (std::vector<std::string>{b, a, d}));
    // The selection travels with the moved project: a went from row 0 to row 1, and so did the
    // selection.
    EXPECT_EQ(c->selected, 1);
    c->ProjectList.choose(2);
    EXPECT_FALSE(c->DownBtn.enabled);
    c->DownBtnClick();
    // Row 2 is d, which swaps with a and gives b, d, a.
    c->UpBtn.click();
    EXPECT_EQ(c->item_paths, (std::vector<std::string>{b, d, a}));
    // deleting the selected last entry leaves the selection past the end
    c->ProjectList.choose(2);
    c->DelBtn.click();
    EXPECT_EQ(c->item_paths, (std::vector<std::string>{b, d}));
    // With two entries left, selected is 2 and equals item_count, one past the last valid index.
    EXPECT_EQ(c->selected, 2);
    EXPECT_FALSE(c->DelBtn.enabled);
    // Each of these handlers would reach outside the two entries if it used selected without
    // checking it, so the list must come through unchanged.
    c->DelBtnClick();
    c->UpBtnClick();
    c->DownBtnClick();
    c->PrmBtnClick();
    EXPECT_EQ(c->item_paths, (std::vector<std::string>{b, d}));
    EXPECT_EQ(c->item_count, 2);
    EXPECT_FALSE(c->PrmBtn.visible);
}

// The number after ADDSCHE sets which files follow: 1 sends the path and the input, 2 adds the
// restart file, and 3 adds the .sol and .shl files as well. The server stores them as addsche_n_0,
// addsche_n_1 and so on, where n counts the projects.
TEST(ClientSubmit, KindsOneTwoThreeSendTheProjectsFiles) {
    FakeServer srv("on ADDSCHE 3 extra 2\n");
    Install in;
    const std::string p1 = jr_test::make_project(in, "plain", {});
    jr_test::ProjectSpec rs;
    rs.use_restart = 1;
    const std::string p2 = jr_test::make_project(in, "restart1", rs);
    const std::string p3 = jr_test::make_project(in, "restart2", rs);
    write_text(base_of(p1) + ".rst", restart_bytes(1));  // ignored without use_restart
    write_text(base_of(p2) + ".rst", restart_bytes(1));
    // The restart layout has to fit the solver: version 1 goes with solver_type 0 here and version
    // 2 with solver_type 1. The pair of 1 and 1 is refused in the next test but one.
    edit_set(p2, [](PRJform_set& s) { s.solver_type = 0; });
    write_text(base_of(p3) + ".rst", restart_bytes(2));
    write_text(base_of(p3) + ".sol", std::string(5000, 's'));
    write_text(base_of(p3) + ".shl", "shell restart");
    // These two settings together make it a submission of kind 3, which needs the .sol and .shl
    // files written above.
    edit_set(p3, [](PRJform_set& s) {
        s.solver_type = 1;
        s.solver2[1] = 1;
    });
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    for (const auto& p : {p1, p2, p3}) {
        c->check_input(p);
        c->AddBtnClick();
    }
    // records edited in the parameter dialog travel as edited; the project's files stay
    const std::string set_before = read_all(base_of(p1) + ".set");
    c->ProjectList.choose(0);
    // The dialog blocks until it is closed, so the steps inside it are handed over beforehand and
    // run while PrmBtnClick is waiting.
    c.front.modal([](Form& f) {
        auto& ui = dynamic_cast<TParameterUI&>(f);
        ui.MaxIteration.replace_typed("42");
        ui.MaxIteration.leave();
        ui.SetBtn.click();
    });
    c->PrmBtnClick();
    // The edit lives in the list entry's own data, which the input file is generated from.
    EXPECT_EQ(c->item_data[0]->GetSetdat()->solvloop, 42);
    c->ExecuteBtn.click();
    EXPECT_EQ(read_all(base_of(p1) + ".set"), set_before);
    EXPECT_TRUE(c.boxes().empty()) << c.last_box();
    EXPECT_TRUE(c->connected);
    EXPECT_TRUE(c->SyncTimer.enabled());
    EXPECT_EQ(c->item_count, 0);
    EXPECT_FALSE(fs::exists(c->work_file));
    // The server writes its store at its own pace, so the files can only be read once it has noted
    // the last hand-over.
    ASSERT_TRUE(srv.saw("ADDSCHE done 3"));
    // after the hand-over the schedule is asked for at once (here the server's stray replies answer it), and
    // the log names each project (the fake logs the last query once its bytes arrive)
    EXPECT_TRUE(srv.saw_lines(10));
    EXPECT_EQ(srv.commands(), (std::vector<std::string>{"##$$SVCOMM_INFSCHE", "##$$SVCOMM_INFSTK",
                                                        "##$$SVCOMM_ADDSCHE 1", "ADDSCHE done 1", "##$$SVCOMM_ADDSCHE 2",
                                                        "ADDSCHE done 2", "##$$SVCOMM_ADDSCHE 3", "ADDSCHE done 3",
                                                        "##$$SVCOMM_INFSCHE", "##$$SVCOMM_INFSTK"}));
    EXPECT_EQ(c->LogStr.lines, (std::vector<std::string>{"Added to the analysis schedule : " + p1,
                                                         "Added to the analysis schedule : " + p2,
                                                         "Added to the analysis schedule : " + p3}));
    EXPECT_EQ(read_all(srv.store("addsche_1_0.bin")), p1);
    EXPECT_EQ(read_all(srv.store("addsche_1_1.bin")), expected_input(p1, 42));
    // The project does have a .rst file, but its settings do not use it, so nothing may follow the
    // input.
    EXPECT_FALSE(fs::exists(srv.store("addsche_1_2.bin")));
    EXPECT_EQ(read_all(srv.store("addsche_2_0.bin")), p2);
    EXPECT_EQ(read_all(srv.store("addsche_2_1.bin")), expected_input(p2));
    EXPECT_EQ(read_all(srv.store("addsche_2_2.bin")), restart_bytes(1));
    EXPECT_EQ(read_all(srv.store("addsche_3_2.bin")), restart_bytes(2));
    EXPECT_EQ(read_all(srv.store("addsche_3_3.bin")), std::string(5000, 's'));
    EXPECT_EQ(read_all(srv.store("addsche_3_4.bin")), "shell restart");
    EXPECT_EQ(read_all(in.root + "/temp/jobclient.sent"), p1 + "\n" + p2 + "\n" + p3 + "\n");
    // the stray replies after the last hand-over do not disturb the next cycle
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Running the loop lets the timer start a synchronisation of its own. It has to replace the
    // stray answers with the true schedule: three projects at two rows each make six, with the
    // paths in the odd rows.
    c.loop.run_for(5000);
    EXPECT_TRUE(c->connected) << c.last_box();
    ASSERT_EQ(c->SolvScheduleList.items.size(), 6u);
    EXPECT_EQ(c->SolvScheduleList.items[1], p1);
    EXPECT_EQ(c->SolvScheduleList.items[5], p3);
}

TEST(ClientSubmit, AHandedOverProjectShowsAtOnce) {
    FakeServer srv("");
    Install in;
    const std::string p = jr_test::make_project(in, "femur", {});
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    c->check_input(p);
    c->AddBtnClick();
    c->ExecuteBtn.click();
    EXPECT_TRUE(c.boxes().empty()) << c.last_box();
    // no synchronisation has run: the schedule already lists the project, the log names it
    EXPECT_EQ(c->SyncTimer.ticks(), 0);
    ASSERT_EQ(c->SolvScheduleList.items.size(), 2u);
    EXPECT_EQ(c->SolvScheduleList.items[1], p);
    EXPECT_TRUE(c->InteruptBtn.enabled);
    EXPECT_EQ(c->LogStr.lines, std::vector<std::string>{"Added to the analysis schedule : " + p});
}

// Up to the ADDSCHE command a failure is a local matter and the connection stays usable. After it
// the server is waiting for the files of that kind, so a file that cannot be sent leaves the
// exchange unfinished and the connection has to go. In both cases the run stops at the first
// failing project and the list is emptied.
TEST(ClientSubmit, LocalFailuresKeepTheConnectionSendFailuresDropIt) {
    struct Case {
        std::string name;
        std::function<void(const std::string&)> spoil;
        std::vector<std::string> boxes;
        bool connected;
        int addsche_sent;  // ADDSCHE commands the server saw
    };
    const std::vector<Case> cases = {
        {"mismatch",
         [](const std::string& s) {
             write_text(base_of(s) + ".rst", restart_bytes(1));
             edit_set(s, [](PRJform_set& t) { t.solver_type = 1; });
         },
         {"Restart file version does not match."}, true, 0},
        {"noversion", [](const std::string& s) { write_text(base_of(s) + ".rst", "short"); },
         {"Failed to get version of restart file."}, true, 0},
        {"norestart", [](const std::string&) {}, {}, true, 0},
        {"noinput", [](const std::string& s) { fs::remove(base_of(s) + ".geom"); },
         {"Failed to generate solver input file."}, true, 0},
        {"emptyshell",
         [](const std::string& s) {
             write_text(base_of(s) + ".rst", restart_bytes(2));
             write_text(base_of(s) + ".sol", "sol");
             write_text(base_of(s) + ".shl", "");
             edit_set(s, [](PRJform_set& t) {
                 t.solver_type = 1;
                 t.solver2[1] = 1;
             });
         },
         {"Failed to read file to be sent(.SHL).", "Command transmission failed(command_send_addsche)"}, false, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FakeServer srv("");
        Install in;
        jr_test::ProjectSpec rs;
        rs.use_restart = 1;
        const std::string p = jr_test::make_project(in, k.name, rs);
        // This second project has no fault of its own. It shows that nothing behind a failing
        // project is handed over, as the count of ADDSCHE commands stays at 0 or 1.
        const std::string q = jr_test::make_project(in, "next", {});
        k.spoil(p);
        Client c(in);
        c.connect(srv.port);
        ASSERT_TRUE(c->connected);
        for (const auto& s : {p, q}) {
            c->check_input(s);
            c->AddBtnClick();
        }
        // The spoiled projects still pass the check when they are added, even the one without its
        // .geom file; these faults only come out when the files are prepared or sent.
        ASSERT_EQ(c->item_count, 2);
        c->ExecuteBtn.click();
        EXPECT_EQ(c.boxes(), k.boxes);
        EXPECT_EQ(c->connected, k.connected);
        EXPECT_EQ(c->SyncTimer.enabled(), k.connected);
        EXPECT_EQ(c->item_count, 0);
        EXPECT_EQ(c->ProjectList.items.size(), 0u);
        EXPECT_EQ(c->CommunBar.color, k.connected ? 0x008000u : 0x000000u) << "the lamp shows the connection";
        if (k.addsche_sent) {
            // The lines can be counted once the close is noted, as no more will come after it.
            EXPECT_TRUE(srv.saw("-- closed"));
        }
        int seen = 0;
        // The comparison gives 1 for a line that begins with the command. The server's own
        // "ADDSCHE done" lines begin differently and do not count.
        for (const auto& l : srv.commands()) seen += l.rfind("##$$SVCOMM_ADDSCHE", 0) == 0;
        EXPECT_EQ(seen, k.addsche_sent);
        // The record of sent projects gets no line for a hand-over that broke off halfway either.
        EXPECT_FALSE(fs::exists(in.root + "/temp/jobclient.sent"));
    }
}

// A message box keeps the program responding while the run behind it is still unfinished. A timer
// tick or a click arriving then must not start a second exchange on the same socket, or the two
// would read each other's replies.
TEST(ClientSubmit, NoExchangeStartsInsideARunningOne) {
    FakeServer srv("sche self 4 queued\n");
    Install in;
    jr_test::ProjectSpec rs;
    rs.use_restart = 1;
    const std::string p = jr_test::make_project(in, "p", rs);
    write_text(base_of(p) + ".rst", restart_bytes(1));
    // The restart file has layout 1, so solver_type 1 makes the run stop with a message, and that
    // box is the moment the test needs.
    edit_set(p, [](PRJform_set& t) { t.solver_type = 1; });
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    c->check_input(p);
    c->AddBtnClick();
    // while the run's message is open, ticks and clicks find the exchange running
    ScriptedFrontEnd::Answer a;
    a.during = [&] {
        EXPECT_TRUE(c->busy());
        c->SyncTimerTimer();
        c->ExecuteBtnClick();
        c->InteruptBtnClick();
        // Selecting a row of entry 4 first gives the abort of a single project something to act
        // on, so a missing selection cannot be what holds it back.
        c->SolvScheduleList.choose(1);
        c->InteruptProjBtnClick();
        c->ConnectBtnClick();
        // Closing the window is refused as well, since the running exchange still uses the form
        // and its socket.
        EXPECT_FALSE(c->close());
    };
    c.front.push(a);
    c->ExecuteBtn.click();
    // One box in all shows that neither the aborts nor the disconnect got as far as asking their
    // question.
    EXPECT_EQ(c.boxes(), std::vector<std::string>{"Restart file version does not match."});
    EXPECT_TRUE(c->connected);
    EXPECT_FALSE(c->busy());
    // Only the two queries made on connecting were sent, so neither the blocked calls nor the
    // failed run put a command on the wire.
    EXPECT_EQ(srv.commands(), (std::vector<std::string>{"##$$SVCOMM_INFSCHE", "##$$SVCOMM_INFSTK"}));
}
