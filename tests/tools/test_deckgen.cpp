// The deck converter deckgen.exe run as the batch runner runs it, on "EXEC.BINP" written from a project: its deck
// is, card for card, the deck studio's deck writer writes from the same project (the main job's sample project and
// the synthetic project in both deck versions); a missing, foreign, cut-short or uncarriable input ends with its
// exit code and message and leaves no deck behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/KZfiles.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_exbin.h"
#include "forms/KZforms_prop.h"
#include "modules/deck_project.h"
#include "modules/deck_test_util.h"
#include "test_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Ran {
    int code = -1;
    std::string err;
};

// A program run in folder with its standard error kept; its output goes to out.txt there (or in `logs`).
Ran run(const std::vector<std::string>& argv, const std::string& folder, const std::string& logs = {}) {
    Ran r;
    const std::string at = logs.empty() ? folder : logs;
    const std::string err_path = at + "/err.txt", out_path = at + "/out.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    r.err = kz_test::read_text(err_path);
    fs::remove(err_path);
    fs::remove(out_path);
    return r;
}

const std::string kDeckgen = std::string(KZ_TOOLS_DIR) + "/deckgen.exe";

// deckgen.exe on "EXEC.BINP" in folder, writing "EXEC.INP" there, as the batch runner starts it.
Ran deckgen(const std::string& folder) { return run({kDeckgen, "EXEC.BINP", "EXEC.INP"}, folder); }

// The two decks compared card for card: every line the same, or the first that differs named.
void same_cards(const std::string& written, const std::string& converted, int version) {
    const auto a = deck_test::lines_of(written), b = deck_test::lines_of(converted);
    ASSERT_GT(a.size(), 10u);
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        ASSERT_EQ(a[i], b[i]) << "card " << i + 1 << " (" << a[i].substr(0, 5) << ") differs";
    ASSERT_EQ(a.size(), b.size());
    // and the cards read back as cards of the deck's version
    for (const auto& c : deck_test::read_cards(converted, version)) EXPECT_NE(c.key, "?????");
}

// Nothing under a deck name in folder but the finished deck: no temporary deck left.
void no_temporary_deck(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().rfind("EXEC.INP.", 0), std::string::npos) << e.path();
}

}  // namespace

TEST(Deckgen, SampleProjectDeckEqualsTheDeckWriters) {
    kz_test::TempDir dir;
    const Ran made = run({std::string(KZ_BINARY_DIR) + "/sample_project", dir.path()}, dir.path());
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string base = dir.file("femur_bar");
    // the sample's deck as studio's write_solin wrote it, beside the project
    ASSERT_TRUE(fs::exists(dir.file("EXEC.INP")));
    int32_t version = 0;
    ASSERT_EQ(KZforms_version_exinp(dir.file("EXEC.INP").c_str(), &version), 1);
    // the batch runner's work folder: the analysis input the runner writes, the converter's deck
    const std::string work = dir.file("work");
    fs::create_directory(work);
    ASSERT_EQ(KZforms_rewrite_exbinproj(base.c_str(), (work + "/EXEC.BINP").c_str()), 1);
    const Ran r = deckgen(work);
    ASSERT_EQ(r.code, 0) << r.err;
    same_cards(dir.file("EXEC.INP"), work + "/EXEC.INP", version);
    no_temporary_deck(work);
}

TEST(Deckgen, SyntheticProjectDeckEqualsTheDeckWritersInBothVersions) {
    struct Case {
        int version;
        bool gaps_contacts;
        bool trusses;
    };
    const Case cases[] = {{1, false, false}, {1, true, false}, {2, false, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.gaps_contacts ? ", gaps and contacts" : "") +
                     (c.trusses ? ", trusses" : ""));
        deck_test::DeckProject d;
        kz_fixture::Options o;
        o.gaps = o.contacts = c.gaps_contacts;
        o.trusses = c.trusses;
        ASSERT_TRUE(d.make(c.version, o));
        // The file marks rubber solids by their place, last in the solid list as the model keeps them; the
        // fixture's property file marks its first solid. Marked where the model keeps them, both decks agree.
        PRJform_prop prop;
        ASSERT_EQ(KZforms_read_prop((d.base + ".prop").c_str(), &prop), 1);
        for (int32_t e = 0; e < prop.nsolid; ++e) prop.rubbflag[e] = e >= prop.nsolid - prop.nrubb ? 1 : 0;
        ASSERT_EQ(KZforms_write_prop((d.base + ".prop").c_str(), &prop, &d.p.prop.lim), 1);
        KZforms_free_prop(&prop);
        std::string reason;
        ASSERT_EQ(KZfiles_write_exinp((d.base + ".sys").c_str(), &reason), 1) << reason;
        const std::string work = d.dir.file("work");
        fs::create_directory(work);
        ASSERT_EQ(KZforms_rewrite_exbinproj(d.base.c_str(), (work + "/EXEC.BINP").c_str()), 1);
        const Ran r = deckgen(work);
        ASSERT_EQ(r.code, 0) << r.err;
        same_cards(d.deck(), work + "/EXEC.INP", c.version);
        no_temporary_deck(work);
    }
}

TEST(Deckgen, BadInputEndsWithItsCodeAndLeavesNoDeck) {
    // a valid analysis input of the synthetic project to spoil
    deck_test::DeckProject d;
    ASSERT_TRUE(d.make(2));
    const std::string good = d.dir.file("good.BINP");
    ASSERT_EQ(KZforms_rewrite_exbinproj(d.base.c_str(), good.c_str()), 1);
    const std::string bytes = kz_test::read_text(good);
    ASSERT_GT(bytes.size(), 200u);
    // the same project with a pressure load, which no deck card carries
    deck_test::DeckProject p;
    ASSERT_TRUE(p.make(2));
    p.p.forc.force[0].type = 3;
    ASSERT_EQ(KZforms_write_forc((p.base + ".forc").c_str(), &p.p.forc.rec), 1);
    const std::string pressure = p.dir.file("pressure.BINP");
    ASSERT_EQ(KZforms_rewrite_exbinproj(p.base.c_str(), pressure.c_str()), 1);

    // the header's count of rubber solids (the word at byte 20) above its count of solids (byte 16)
    std::string rubber = bytes;
    int32_t nsolid = 0;
    std::memcpy(&nsolid, rubber.data() + 16, 4);
    const int32_t too_many = nsolid + 1;
    std::memcpy(rubber.data() + 20, &too_many, 4);

    struct Case {
        const char* what;
        std::string input;  // the bytes of EXEC.BINP; none: no file
        bool present;
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const std::vector<std::string> usual = {"EXEC.BINP", "EXEC.INP"};
    const std::vector<Case> cases = {
        {"no arguments", bytes, true, {}, 1, "usage: deckgen.exe"},
        {"no input file", "", false, usual, 2, "cannot open EXEC.BINP"},
        {"a foreign file", "TITLE VXv2.0\n" + bytes.substr(13), true, usual, 3, "is not a binary analysis input"},
        {"cut short in the header", bytes.substr(0, 30), true, usual, 3, "is cut short or damaged"},
        {"cut short in the loads", bytes.substr(0, bytes.size() - 40), true, usual, 3, "is cut short or damaged"},
        {"cut short by one byte", bytes.substr(0, bytes.size() - 1), true, usual, 3, "is cut short or damaged"},
        {"more rubber solids than solids", rubber, true, usual, 3, "more rubber solids than solids"},
        {"a pressure load", kz_test::read_text(pressure), true, usual, 4, "no deck card for pressure loads."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz_test::TempDir work;
        if (c.present) std::ofstream(work.file("EXEC.BINP"), std::ios::binary) << c.input;
        // an older deck of an earlier run: the solver must not start on it
        std::ofstream(work.file("EXEC.INP")) << "TITLE VXv2.0 for VOXARA V11.0\nolder deck\n";
        std::vector<std::string> argv = {kDeckgen};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Ran r = run(argv, work.path());
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(work.file("EXEC.INP")), c.code == 1) << "a deck under the deck's name";
        no_temporary_deck(work.path());
    }
    // the good input, for contrast, converts
    kz_test::TempDir work;
    std::ofstream(work.file("EXEC.BINP"), std::ios::binary) << bytes;
    EXPECT_EQ(deckgen(work.path()).code, 0);
    // on a full disk the deck is not written, the exit code says the disk is full, and the failure names the deck
    kz_test::TempDir outer;
    kz_test::SmallDisk disk(outer.file("disk"), 256);
    if (!disk.ok()) GTEST_SKIP() << "no small disk of its own can be mounted here (needs root)";
    std::ofstream(disk.path() + "/EXEC.BINP", std::ios::binary) << bytes;
    disk.fill();
    const char* lang = std::getenv("XP_LANG");
    const std::string had = lang ? lang : "";
    setenv("XP_LANG", "C", 1);
    const Ran full = run({kDeckgen, "EXEC.BINP", "EXEC.INP"}, disk.path(), outer.path());
    if (lang) setenv("XP_LANG", had.c_str(), 1);
    else unsetenv("XP_LANG");
    EXPECT_EQ(full.code, 5);  // a full disk has its own code, whatever the language
    EXPECT_NE(full.err.find("EXEC.INP: No space left on device"), std::string::npos) << full.err;
    EXPECT_FALSE(fs::exists(disk.path() + "/EXEC.INP"));
    no_temporary_deck(disk.path());
}

// Each failure line in the program's language (XP_LANG, which the environment gives before the installation's): the
// same failures said whole in Japanese and, with XP_LANG=C, in English, the deck writer's reasons too.
TEST(Deckgen, FailuresAreSaidInTheProgramsLanguage) {
    deck_test::DeckProject d;
    ASSERT_TRUE(d.make(2));
    ASSERT_EQ(KZforms_rewrite_exbinproj(d.base.c_str(), d.dir.file("good.BINP").c_str()), 1);
    const std::string bytes = kz_test::read_text(d.dir.file("good.BINP"));
    d.p.forc.force[0].type = 3;  // a pressure load, which no deck card carries
    ASSERT_EQ(KZforms_write_forc((d.base + ".forc").c_str(), &d.p.forc.rec), 1);
    ASSERT_EQ(KZforms_rewrite_exbinproj(d.base.c_str(), d.dir.file("pressure.BINP").c_str()), 1);
    struct Case {
        const char* what;
        std::string input;  // the bytes of EXEC.BINP; none: no file
        const char* deck;
        int code;
        std::string en, ja;  // the error line after "deckgen.exe: "
    };
    const Case cases[] = {
        {"no input file", "", "EXEC.INP", 2, "EXEC.INP not written: cannot open EXEC.BINP: No such file or directory",
         "EXEC.INP を書きませんでした: EXEC.BINP を開けません: No such file or directory"},
        {"a foreign file", "TITLE VXv2.0\n" + bytes.substr(13), "EXEC.INP", 3,
         "EXEC.INP not written: EXEC.BINP is not a binary analysis input (no EXE130 header)",
         "EXEC.INP を書きませんでした: EXEC.BINP はバイナリ解析入力ではありません (EXE130 のヘッダーがありません)"},
        {"cut short", bytes.substr(0, 30), "EXEC.INP", 3,
         "EXEC.INP not written: EXEC.BINP is cut short or damaged (its counts do not fit the file)",
         "EXEC.INP を書きませんでした: EXEC.BINP は途中で切れているか壊れています (個数がファイルに合いません)"},
        {"a pressure load", kz_test::read_text(d.dir.file("pressure.BINP")), "EXEC.INP", 4,
         "EXEC.INP not written: no deck card for pressure loads.",
         "EXEC.INP を書きませんでした: 圧力荷重を表すデッキのカードがありません。"},
        {"a deck that cannot be written", bytes, "no/EXEC.INP", 4,
         "no/EXEC.INP not written: cannot create the deck. no/EXEC.INP: No such file or directory",
         "no/EXEC.INP を書きませんでした: デッキを作れません。no/EXEC.INP: ファイルまたはフォルダがありません"},
    };
    for (const char* lang : {"japanese", "C"}) {
        const kz_test::EnvSetting language("XP_LANG", lang);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", XP_LANG=" + lang);
            kz_test::TempDir work;
            if (!c.input.empty()) std::ofstream(work.file("EXEC.BINP"), std::ios::binary) << c.input;
            const Ran r = run({kDeckgen, "EXEC.BINP", c.deck}, work.path());
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.err, "deckgen.exe: " + (std::strcmp(lang, "C") == 0 ? c.en : c.ja) + "\n");
        }
    }
}

// A disk that fills while the deck is written, at any card: the converter removes its partial deck, which may
// leave the disk with room again, and still ends with the code of a full disk, taken from the write it failed.
TEST(Deckgen, ADiskThatFillsInTheDeckEndsWithTheFullDiskCode) {
    kz_test::TempDir dir;
    const Ran made = run({std::string(KZ_BINARY_DIR) + "/sample_project", dir.path()}, dir.path());
    ASSERT_EQ(made.code, 0) << made.err;
    ASSERT_EQ(KZforms_rewrite_exbinproj(dir.file("femur_bar").c_str(), dir.file("EXEC.BINP").c_str()), 1);
    const std::string bytes = kz_test::read_text(dir.file("EXEC.BINP"));
    const long deck_kb = static_cast<long>(fs::file_size(dir.file("EXEC.INP")) / 1024);
    ASSERT_GT(deck_kb, 64);
    int failed = 0;
    for (long room = 8; room < deck_kb; room += 12) {
        SCOPED_TRACE("room for " + std::to_string(room) + " KiB of the deck");
        kz_test::SmallDisk disk(dir.file("disk" + std::to_string(room)), 1024);
        if (!disk.ok()) GTEST_SKIP() << "no small disk of its own can be mounted here (needs root)";
        std::ofstream(disk.path() + "/EXEC.BINP", std::ios::binary) << bytes;
        ASSERT_TRUE(disk.resize(disk.used_kb() + room));
        const Ran r = run({kDeckgen, "EXEC.BINP", "EXEC.INP"}, disk.path(), dir.path());
        if (r.code == 0) continue;
        ++failed;
        EXPECT_EQ(r.code, 5) << r.err;
        EXPECT_FALSE(fs::exists(disk.path() + "/EXEC.INP"));
        no_temporary_deck(disk.path());
    }
    EXPECT_GE(failed, 4);
}
