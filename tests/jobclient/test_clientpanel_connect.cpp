/*
 * Connects a client form to a scripted server and checks what its widgets show and which commands
 * reach the other end. A test hands FakeServer a plan of list entries and reply faults, builds an
 * Install and a Client, and connects to the server's port. Connecting asks for the schedule first
 * and the stock second, so a fault in the first reply leaves the stock unasked. The protocol tests
 * then call text_send, command_recv, file_send or a single command on the form directly, without
 * going through its buttons. Failures must end with the socket closed, the timer off and the lamp
 * dark.
 */
#include "jobclient_fixture.h"

using namespace jc_test;
using namespace kz::forms;

namespace {

const char kTwoEntries[] =
    "sche self 11 project one queued\n"
    "sche 10.1.2.3 12 project two running\n"
    "stock self 21 0 1 /data/p1.sys\n"
    "stock 10.9.9.9 22 -9 2 /data/p2.sys\n";

}  // namespace

// One entry fills two rows of the schedule, its heading and its text, and three rows of the stock,
// where the outcome is added. Row numbers and sizes below follow from that.
TEST(ClientConnect, ConnectShowsBothListsAndDisconnectAsks) {
    FakeServer srv(kTwoEntries);
    Install in;
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected) << c.last_box();
    EXPECT_EQ(c->own_address, "127.0.0.1");
    EXPECT_EQ(c->SolvScheduleList.items,
              (std::vector<std::string>{"No.1 --- from 127.0.0.1 11", "project one queued", "No.2 --- from 10.1.2.3 12",
                                        "project two running"}));
    EXPECT_EQ(c->SolvAfterStr.lines,
              (std::vector<std::string>{"No.1 --- from 127.0.0.1 21 0 1", "/data/p1.sys", "Successful",
                                        "No.2 --- from 10.9.9.9 22 -9 2", "/data/p2.sys",
                                        "Failed(code:9 Nonlinear analysis was unconvergence)"}));
    EXPECT_EQ(c->ConnectBtn.caption, "Disconnect from server");
    EXPECT_EQ(c->ConnectStr.caption, "Status : Connected");
    EXPECT_FALSE(c->ServerStr.enabled);
    EXPECT_FALSE(c->PortStr.enabled);
    EXPECT_TRUE(c->InBtn.enabled);
    EXPECT_TRUE(c->InteruptBtn.enabled);
    // Aborting a single project needs a selected row, and right after connecting there is none.
    EXPECT_FALSE(c->InteruptProjBtn.enabled);
    EXPECT_TRUE(c->SyncTimer.enabled());
    EXPECT_EQ(c->CommunBar.color, 0x008000u) << "the lamp shows the connection";
    EXPECT_TRUE(c.boxes().empty());

    // the selection survives a refresh while the line count stays
    c->SolvScheduleList.choose(3);
    EXPECT_TRUE(c->InteruptProjBtn.enabled);
    ASSERT_TRUE(c->command_send_infsche());
    EXPECT_EQ(c->SolvScheduleList.item_index, 3);
    EXPECT_TRUE(c->InteruptProjBtn.enabled);
    // Row 3 is the second row of entry 12. Deleting that entry shrinks the list from four rows to
    // two, so index 3 would point past the end; the refresh has to drop the selection and disable
    // the button that depends on it.
    ASSERT_TRUE(c->command_send_delproj(12));
    ASSERT_TRUE(c->command_send_infsche());
    EXPECT_EQ(c->SolvScheduleList.items.size(), 2u);
    EXPECT_EQ(c->SolvScheduleList.item_index, -1);
    EXPECT_FALSE(c->InteruptProjBtn.enabled);

    // No keeps everything; Yes says farewell and closes
    c.front.answer(mrNo);
    // The question opens and is answered inside the click, so the answer has to be set before it.
    c->ConnectBtn.click();
    EXPECT_EQ(c.front.boxes.back().text, "Do you disconnect from the server?");
    EXPECT_TRUE(c->connected);
    EXPECT_TRUE(c->SyncTimer.enabled());
    c.front.answer(mrYes);
    c->ConnectBtn.click();
    EXPECT_FALSE(c->connected);
    EXPECT_FALSE(c->SyncTimer.enabled());
    EXPECT_EQ(c->ConnectBtn.caption, "Connect to server");
    EXPECT_EQ(c->CommunBar.color, 0x000000u);
    EXPECT_TRUE(c->ServerStr.enabled);
    EXPECT_TRUE(srv.saw("##$$SVCOMM_END"));
    EXPECT_TRUE(srv.saw("-- closed"));  // the fake notes the close after it reads the end of the stream
    // The whole conversation in order: two queries on connecting, one refresh, the deletion with
    // its id, another refresh and the farewell. It is compared only after the close has been seen,
    // as the close is part of the list. The question answered with No left no trace in it.
    EXPECT_EQ(srv.commands(), (std::vector<std::string>{"##$$SVCOMM_INFSCHE", "##$$SVCOMM_INFSTK", "##$$SVCOMM_INFSCHE",
                                                        "##$$SVCOMM_DELPROJ 12", "##$$SVCOMM_INFSCHE",
                                                        "##$$SVCOMM_END", "-- closed"}));
}

// The button depends on the owner of the entries, not on their number: two entries of other hosts
// leave it disabled, while one of this client enables it even when it comes second.
TEST(ClientConnect, AbortAllOnlyWithAnEntryOfThisClient) {
    struct Case {
        const char* plan;
        bool enabled;
    };
    const Case cases[] = {
        {"sche self 11 mine queued\n", true},
        {"sche 10.1.2.3 12 theirs running\nsche 10.1.2.4 13 theirs too\n", false},
        {"sche 10.1.2.3 12 theirs running\nsche self 14 mine queued\n", true},
        {"", false},
    };
    for (const Case& k : cases) {
        FakeServer srv(k.plan);
        Install in;
        Client c(in);
        c.connect(srv.port);
        ASSERT_TRUE(c->connected) << k.plan;
        EXPECT_EQ(c->InteruptBtn.enabled, k.enabled) << k.plan;
        // Drawing the list again without a new query must reach the same verdict from what the
        // client already holds.
        c->DrawList();
        EXPECT_EQ(c->InteruptBtn.enabled, k.enabled) << k.plan;
        // and after a synchronisation that fetches nothing (it draws no list)
        c->SyncTimerTimer();
        ASSERT_TRUE(c->connected) << k.plan;
        EXPECT_EQ(c->InteruptBtn.enabled, k.enabled) << k.plan;
    }
}

// These odd replies are tolerated, unlike the ones in HostileRepliesDropTheConnection: the client
// stays connected and shows the texts for empty lists. A plan with "neg 5" passes here, while "neg
// 0" there costs the connection.
TEST(ClientConnect, EmptyListsAndSkippedPairsInJapanese) {
    FakeServer srv("on INFSCHE 0 othertag\non INFSTK 0 neg 5\n");
    Install in("japanese");
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    EXPECT_EQ(c->SolvScheduleList.items, std::vector<std::string>{"現在、解析スケジュールはありません"});
    EXPECT_EQ(c->SolvAfterStr.lines, std::vector<std::string>{"現在、解析済みプロジェクトはありません"});
    EXPECT_FALSE(c->InteruptBtn.enabled);
    EXPECT_EQ(c->ConnectStr.caption, "状態 : 接続済み");
    // the disconnect question keeps its platform captions in Japanese mode
    c.front.answer(mrYes);
    c->ConnectBtn.click();
    EXPECT_EQ(c.front.boxes.back().text, "切断しますか？");
    EXPECT_EQ(c.front.boxes.back().caption, "");
}

// The box tells the stage that failed: an empty name already fails at the host name, while a port
// outside 1 to 65535 fails at the connect stage with a reason of its own. The reason for port 1
// comes from the system, since the connection is really tried.
TEST(ClientConnect, FailuresToConnectOpenNoSocket) {
    FakeServer srv("");
    struct Case {
        std::string host;
        int port;
        std::string box, reason;
    };
    const std::vector<Case> cases = {
        {"", srv.port, "Failed to connect server(getting host name)", "no server name"},
        {"127.0.0.1", 0, "Failed to connect server(connect)", "the port must be from 1 to 65535"},
        {"127.0.0.1", 70000, "Failed to connect server(connect)", "the port must be from 1 to 65535"},
        {"127.0.0.1", 1, "Failed to connect server(connect)", "Connection refused"},  // nobody listens there
    };
    for (const auto& k : cases) {
        Install in;
        // A new client for each row makes the last box and the last log line belong to that row.
        Client c(in);
        // an installation whose path holds a space and a quote
        c->exe_dir = "/opt/bone lab's/bin/pc11_64/";
        c->ServerStr.replace_typed(k.host);
        c->PortStr.set_text(std::to_string(k.port));
        c->ConnectBtn.click();
        EXPECT_FALSE(c->connected) << k.host << ":" << k.port;
        EXPECT_FALSE(c->sock.is_open());
        // the box, the lower status line and the log name the host, the port and the reason; the log the way to
        // a server, as a command that can be pasted
        const std::string where = k.host + ":" + std::to_string(k.port) + ": " + k.reason;
        EXPECT_EQ(c.last_box(), k.box + "\n" + where);
        EXPECT_EQ(c->ConnectStr.caption, "Status : Not connected");
        EXPECT_EQ(c->CurrLogStr.caption, "Status : Not connected (" + where + ")");
        ASSERT_FALSE(c->LogStr.lines.empty());
        // A single quote cannot stand inside a single-quoted shell word. The path therefore closes
        // the quotes, adds an escaped quote and opens them again, which turns lab's into lab'\''s
        // and keeps the blank before it protected as well.
        EXPECT_EQ(c->LogStr.lines.back(), k.box + " : " + where +
                                              ". Is the batch server running? The installation's batch server starts "
                                              "with: '/opt/bone lab'\\''s/bin/pc11_64/batchserver' (127.0.0.1:7285 "
                                              "by default; see the README and docs/batch_server.md)");
        EXPECT_FALSE(c->SyncTimer.enabled());
    }
    // a name is resolved as well as a dotted address; the status line below says no more of the failure before
    Install in;
    // One client fails first and connects afterwards, because only then is there an old reason
    // that the status line has to lose.
    Client c(in);
    c->ServerStr.replace_typed("127.0.0.1");
    c->PortStr.set_text("1");
    c->ConnectBtn.click();
    ASSERT_FALSE(c->connected);
    c.connect(srv.port, "localhost");
    EXPECT_TRUE(c->connected) << c.last_box();
    EXPECT_EQ(c->ConnectStr.caption, "Status : Connected");
    EXPECT_EQ(c->CurrLogStr.caption, "Status : ");
}

// command_recv hands out a message in pieces of at most the size asked for and sets the end flag
// with the last one. Bytes that arrived beyond the end of a message must be kept for the next call
// and not be lost or joined to the piece before.
TEST(ClientProtocol, PiecesEndFlagsAndJoinedReads) {
    // a 10,000-byte body as 4096, 4096 and 1808; the log follows as the next message
    kz_test::TempDir d;
    std::string body(10000, '\0');
    // The pattern has a zero byte at each multiple of 256, so a receiver that treated the body as
    // text would stop early.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    write_text(d.file("big"), body);
    FakeServer srv("stock self 5 0 1 /p.sys\nfile 5 Bdsp " + d.file("big") + "\non GETSTK 1 split 3\n");
    Install in;
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    c->command_clear();
    ASSERT_TRUE(c->text_send("##$$SVCOMM_GETSTK  5"));
    char buf[4096];
    // Starting at -1 shows that the first call really writes the flag, since 0 is expected after
    // it.
    int end = -1;
    std::string got;
    const int expect[][2] = {{4096, 0}, {4096, 0}, {1808, 1}};
    for (const auto& e : expect) {
        EXPECT_EQ(c->command_recv(4096, buf, &end), e[0]);
        EXPECT_EQ(end, e[1]);
        got.append(buf, static_cast<size_t>(std::max(0, e[0])));
    }
    EXPECT_EQ(got, body);
    // the next message of the same read: the Bstr text, then the log
    EXPECT_EQ(c->command_recv(4096, buf, &end), 10);
    // Building the string from the bare pointer relies on command_recv ending the text with a zero
    // byte. The buffer still holds the file's last piece, so without that zero the comparison
    // would run on into old bytes.
    EXPECT_EQ(std::string(buf), "Bstr of 5\n");
    EXPECT_EQ(c->command_recv(4096, buf, &end), 9);
    EXPECT_EQ(std::string(buf), "log of 5\n");
    EXPECT_EQ(end, 1);
}

// The result tells where the fault lies: 1 for a file that is missing or empty, 2 for a connection
// that does not take the bytes.
TEST(ClientProtocol, FileFramesGoOutWholeOrNotAtAll) {
    FakeServer srv("");
    Install in;
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    kz_test::TempDir d;
    write_text(d.file("empty"), "");
    EXPECT_EQ(c->file_send(d.file("empty").c_str()), 1);
    EXPECT_EQ(c->file_send(d.file("missing").c_str()), 1);
    // Closing the client's own end makes the next send fail at once, whatever the server is doing.
    c->sock.close();
    write_text(d.file("one"), std::string(4096, 'a'));
    EXPECT_EQ(c->file_send(d.file("one").c_str()), 2);
}

// Hostile replies to the first queries: each leaves the client disconnected with the receive
// error line in its list and the query's message, without a crash.
TEST(ClientProtocol, HostileRepliesDropTheConnection) {
    struct Case {
        std::string plan;
        // Set for the replies that never finish (noend and silent), where the client has to give
        // up waiting by itself.
        bool net_virtual;
        bool stock;  // the stock query fails (else the schedule query)
    };
    // Each list has a valid entry, so without the fault both queries would succeed. In the stock
    // rows the schedule query does succeed, and the failure has to appear in the other list under
    // the other command's name.
    const std::string entries = "sche self 1 text\nstock self 2 0 1 /x.sys\n";
    const std::vector<Case> cases = {
        {"on INFSCHE 1 linelen 4096\n", false, false},
        {"on INFSCHE 1 linelen 70000\n", false, false},
        {"on INFSCHE 1 longhost\n", false, false},
        {"on INFSTK 1 longhost\n", false, true},
        {"on INFSCHE 1 badnum\n", false, false},
        {"on INFSTK 1 badnum\n", false, true},
        {"on INFSCHE 1 len 4611686018427387904\n", false, false},
        {"on INFSCHE 1 len 0\n", false, false},
        {"on INFSCHE 1 neg 0\n", false, false},
        {"on INFSCHE 1 closeafter 3\n", false, false},
        {"on INFSCHE 1 closeafter 30\n", false, false},
        {"on INFSTK 1 closeafter 8\n", false, true},
        {"on INFSCHE 1 noend\n", true, false},
        {"on INFSCHE 1 silent\n", true, false},
        {"on INFSTK 1 silent\n", true, true},
    };
    for (const auto& k : cases) {
        FakeServer srv(entries + k.plan);
        Install in;
        Client c(in, k.net_virtual);
        c.connect(srv.port);
        SCOPED_TRACE(k.plan);
        EXPECT_FALSE(c->connected);
        EXPECT_FALSE(c->sock.is_open());
        EXPECT_FALSE(c->SyncTimer.enabled());
        EXPECT_EQ(c->CommunBar.color, 0x000000u);
        EXPECT_EQ(c->ConnectStr.caption, "Status : Not connected");
        const auto& shown = k.stock ? c->SolvAfterStr.lines : c->SolvScheduleList.items;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), "Error! : Failed to receive data.");
        EXPECT_EQ(c.last_box(), k.stock ? "Command transmission failed(command_send_infstk)"
                                        : "Command transmission failed(command_send_infsche)");
    }
}

// The plan makes the server send three replies nobody asked for after the deletion. If the client
// read one of them as the answer to its next query, each later answer would be off by one; the two
// queries at the end would show that.
TEST(ClientProtocol, UnaskedBytesDoNotBecomeTheNextReply) {
    FakeServer srv("sche self 3 a queued project\non DELSCHE 1 extra 3\n");
    Install in;
    Client c(in);
    c.connect(srv.port);
    ASSERT_TRUE(c->connected);
    ASSERT_TRUE(c->command_send_delsche());
    // The command has to have reached the server first, or the pause below could end before the
    // stray replies are even sent.
    ASSERT_TRUE(srv.saw("##$$SVCOMM_DELSCHE"));
    // let the stray replies arrive before the next command
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(c->command_send_infsche());
    // The deletion took the only entry, so the true answer is an empty schedule.
    EXPECT_EQ(c->SolvScheduleList.items, std::vector<std::string>{"There are currently no analysis schedule."});
    ASSERT_TRUE(c->command_send_infstk());
    EXPECT_EQ(c->SolvAfterStr.lines, std::vector<std::string>{"There are currently no analyzed project."});
}
