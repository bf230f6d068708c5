// The deck writer KZfiles_write_exinp on the synthetic project (gap, contact and truss switches on and off) and
// on a bar of bone, in both deck versions, card by card against "EXEC.BINP" of the same project; its clean
// failures; and the module write_solin on the object manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "forms/KZforms_after.h"
#include "forms/KZforms_exbin.h"
#include "modules/deck_project.h"
#include "modules/deck_test_util.h"
#include "files/KZfiles.h"
#include "module_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

using deck_test::Card;
using deck_test::DeckProject;

namespace {

bool near(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b)); }

// Walks the deck's cards in order.
class Walk {
public:
    explicit Walk(std::vector<Card> cards) : cards_(std::move(cards)) {}
    // The next card, which must have the key; its values compared with want where given (rel: tolerance).
    const std::vector<double>& next(const std::string& key, const std::vector<double>& want = {}, double rel = 1e-6) {
        static const std::vector<double> none;
        if (at_ >= cards_.size()) {
            ADD_FAILURE() << "deck ends before " << key;
            return none;
        }
        const Card& c = cards_[at_++];
        EXPECT_EQ(c.key, key) << "card " << at_;
        if (!want.empty()) {
            EXPECT_EQ(c.v.size(), want.size()) << key << " card " << at_;
            for (size_t k = 0; k < std::min(c.v.size(), want.size()); ++k)
                EXPECT_TRUE(near(c.v[k], want[k], rel)) << key << " card " << at_ << " value " << k << ": " << c.v[k]
                                                        << " != " << want[k];
        }
        return c.v;
    }
    bool done() const { return at_ == cards_.size(); }

private:
    std::vector<Card> cards_;
    size_t at_ = 0;
};

// The deck of the project checked card by card against its binary analysis input x.
void check_deck(const DeckProject& d, const PRJform_exbin& x) {
    const int v = d.version;
    Walk w(deck_test::read_cards(d.deck(), v));
    std::vector<bool> rubber(static_cast<size_t>(x.nsolid), false);
    int32_t nrubb = 0;
    if (v == 2 && x.nsolid > 0 && d.p.opt.reconst) rubber[0] = true, nrubb = 1;  // the fixture's rubber element
    // model
    w.next("TITLE");
    w.next("CNTND", {double(x.nnodes)});
    for (int32_t n = 0; n < x.nnodes; ++n)
        w.next("NODE ", {double(n + 1), x.coords[3 * n], x.coords[3 * n + 1], x.coords[3 * n + 2]});
    if (v == 1)
        w.next("CNTEL", {double(x.nsolid), double(x.nshell), double(x.ngapnodes)});
    else
        w.next("CNTEL", {double(x.nsolid - nrubb), double(x.nshell), double(x.ngapshells), double(nrubb),
                         double(x.ntrussmem)});
    int solid = 0, rub = 0;
    for (int32_t e = 0; e < x.nsolid; ++e) {
        const int32_t* t = x.solist + 4 * e;
        const double nodes[4] = {t[0] + 1.0, t[1] + 1.0, t[2] + 1.0, t[3] + 1.0};
        if (rubber[e])
            w.next("RUBB ", {double(++rub), nodes[0], nodes[1], nodes[2], nodes[3]});
        else
            w.next("SOLID", {double(++solid), nodes[0], nodes[1], nodes[2], nodes[3]});
    }
    for (int32_t e = 0; e < x.nshell; ++e) {
        const int32_t* t = x.shlist + 3 * e;
        w.next("SHELL", {double(e + 1), t[0] + 1.0, t[2] + 1.0, t[1] + 1.0, 3, x.shdat6[e]}, 5e-3);
    }
    for (int32_t e = 0; v == 1 && e < x.ngapnodes; ++e)
        w.next("GAP  ", {double(e + 1), x.gandlist[2 * e] + 1.0, x.gandlist[2 * e + 1] + 1.0, x.gadat0[e],
                         x.ganorm[3 * e], x.ganorm[3 * e + 1], x.ganorm[3 * e + 2]});
    for (int32_t e = 0; v == 2 && e < x.ngapshells; ++e) {
        std::vector<double> six;
        for (int k = 0; k < 6; ++k) six.push_back(x.gashlist[6 * e + k] + 1.0);
        w.next("GAP  ", six);
    }
    for (int32_t e = 0; v == 2 && e < x.ntrussmem; ++e)
        w.next("TRUSS", {double(e + 1), x.trusslist[2 * e] + 1.0, x.trusslist[2 * e + 1] + 1.0});
    // control
    if (v == 1) {
        w.next("CNTRL", {12, 3, 0.5, 0.5, 0.125, 1, 2, 1, 1, 3000, 2500, 1.5});
        w.next("CNTR2", {2.5, 7, 3, 4, 5});
    } else {
        w.next("CNTRL", {1, 1, 1, 0, 12, 0, 0.5, 0.5, 0.125, 1, 2, 0, 2, 3000, 3000, 1.5});
        w.next("CNTR2", {2.5, 7, 3, 4, 5, 3});
    }
    w.next("CNTR3", {4, 5, 6, 1, 2, 3, 1, 4});
    w.next("PRPLT", {1, 1, 3, 0.25});
    w.next("PRPL2", {0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2});
    w.next("CNTLP", {6, 100});
    w.next("CNTPR", {0, 2, 0, 0, 0, 0, 0, 0});
    // materials: codes, the reals in card order r2, r1, r6, r3, r4, r5, then the optional parameters 0 to 2
    auto reals = [&](float* const* dat, float* const* opt, int32_t e) {
        return std::vector<double>{dat[1][e], dat[0][e], dat[5][e], dat[2][e], dat[3][e],
                                   dat[4][e], opt[0][e], opt[1][e], opt[2][e]};
    };
    auto propt = [&](std::vector<double> head, std::vector<double> r) {
        head.insert(head.end(), r.begin(), r.end());
        w.next("PROPT", head, 1e-3);
    };
    int number = 0;
    for (int32_t e = 0; e < x.nsolid; ++e) {
        if (rubber[e]) continue;
        const double c1 = x.so_matno[e], low = x.so_isbone[e], yf = x.soyieldfunc[e];
        propt(v == 1 ? std::vector<double>{c1, low, yf, 2, double(++number)}
                     : std::vector<double>{c1, 0, low, yf, 2, double(++number)},
              reals(x.sodat, x.sooptparam, e));
    }
    for (int32_t e = 0; e < x.nshell; ++e) {
        const double c1 = x.sh_matno[e], low = x.sh_isbone[e], yf = x.shyieldfunc[e];
        propt(v == 1 ? std::vector<double>{c1, low, yf, 1, double(e + 1)}
                     : std::vector<double>{c1, 0, low, yf, 1, double(e + 1)},
              reals(x.shdat, x.shoptparam, e));
    }
    for (int32_t e = 0; v == 1 && e < x.ngapnodes; ++e)
        propt({3, double(e + 1)}, {x.gadat1[3 * e], x.gadat1[3 * e + 1], x.gadat1[3 * e + 2], x.gadat2[e]});
    number = 0;
    for (int32_t e = 0; e < x.nsolid; ++e)
        if (rubber[e])
            propt({double(x.so_matno[e]), 0, 4, double(++number)},
                  {x.sodat[2][e], x.sodat[3][e], x.sodat[5][e], x.sodat[0][e], x.sooptparam[0][e],
                   x.sooptparam[1][e]});
    if (v == 2 && x.ntrussmem > 0) {
        for (int32_t e = 0; e < x.ntrussmem; ++e) w.next("PROPT", {double(x.truss_group[e]), 5, double(e + 1)});
        for (int32_t t = 0; t < x.ntrussgrp; ++t) {
            w.next("TRSTB", {double(t + 1), double(x.truss_nrows[t])});
            for (int32_t k = 0; k < x.truss_nrows[t]; ++k)
                w.next("TROW ", {x.truss_rows[t][2 * k], x.truss_rows[t][2 * k + 1]});
        }
    }
    // loads
    for (int32_t k = 1; k < x.kukan; k += 3) {
        std::vector<double> pairs;
        for (int32_t j = k; j < k + 3; ++j) {
            pairs.push_back(j < x.kukan ? x.times[j] : 0.0);
            pairs.push_back(j < x.kukan ? x.divide[j] : 0.0);
        }
        w.next("KUKAN", pairs);
    }
    w.next("NGLD ", {double(x.nload)});
    for (int32_t i = 0; i < x.nload; ++i) {
        const PRJform_exbin_force& e = x.load[i];
        EXPECT_EQ(e.kind, 0);
        w.next("NLOAD", {double(i + 1), double(e.ntimes), double(e.nnodes)});
        for (int32_t j = 0; j < e.ntimes; ++j) w.next("TBLLD", {e.time_table[j], e.values[j]});
        for (int32_t k = 0; k < e.nnodes; ++k)
            w.next("FORCE", {e.nlists[k] + 1.0, e.cols[0][k], e.cols[1][k], e.cols[2][k], e.cols[3][k], e.cols[4][k],
                             e.cols[5][k]});
    }
    w.next("NGLK ", {double(x.nconst)});
    for (int32_t i = 0; i < x.nconst; ++i) {
        const PRJform_exbin_const& c = x.constr[i];
        w.next("NPLNK", {double(i + 1), double(c.nnodes)});
        for (int32_t k = 0; k < c.nnodes; ++k) w.next("PLNK ", {c.nlists[k] + 1.0, 111000});
    }
    const auto& ties = d.p.geom.sp_limit;
    for (size_t k = 0; d.p.opt.reconst && k + 1 < ties.size(); k += 2)
        w.next("SPLNK", {ties[k + 1] + 1.0, ties[k] + 1.0, 111000});
    if (x.contact) {
        w.next("NBODY", {double(x.nbody)});
        for (int32_t b = 0; b < x.nbody; ++b) {
            w.next("BODY ", {double(x.body_id[b]), double(x.body_nfaces[b])});
            for (int32_t t = 0; t < x.body_nfaces[b]; ++t) {
                const int32_t* f = x.body_faces[b] + 3 * t;
                w.next("CSURF", {f[0] + 1.0, f[2] + 1.0, f[1] + 1.0});
            }
        }
        for (int32_t g = 0; g < x.ntouchgrp; ++g) {
            const double b1 = x.body_pair[2 * g], b2 = x.body_pair[2 * g + 1];
            if (v == 1)
                w.next("CBODY", {b1, b2});
            else
                w.next("CBODY", {b1, b2, x.touchdat[0][g], x.touchdat[1][g]}, 5e-3);
        }
    }
    w.next("END  ");
    EXPECT_TRUE(w.done()) << "cards after END";
}

// The deck written and checked against "EXEC.BINP" written from the same project.
void write_and_check(DeckProject& d) {
    std::string reason;
    ASSERT_EQ(KZfiles_write_exinp((d.base + ".sys").c_str(), &reason), 1) << reason;
    int32_t version = 0;
    EXPECT_EQ(KZforms_version_exinp(d.deck().c_str(), &version), 1);
    EXPECT_EQ(version, d.version);
    const std::string binp = d.dir.file("EXEC.BINP");
    ASSERT_EQ(KZforms_rewrite_exbinproj(d.base.c_str(), binp.c_str()), 1);
    PRJform_exbin x;
    ASSERT_EQ(KZforms_read_exbin(binp.c_str(), &x), 1);
    check_deck(d, x);
    KZforms_free_exbin(&x);
    // nothing but the deck and the binary input beside the project files
    for (const auto& e : std::filesystem::directory_iterator(d.dir.path()))
        EXPECT_EQ(e.path().filename().string().find("EXEC.INP."), std::string::npos) << e.path();
}

}  // namespace

TEST(DeckWriter, SyntheticProjectCardByCard) {
    for (int version : {1, 2}) {
        for (bool on : {true, false}) {
            SCOPED_TRACE("version " + std::to_string(version) + (on ? ", gaps, contacts, trusses" : ", plain"));
            kz_fixture::Options o;
            o.gaps = o.contacts = on;
            o.trusses = on && version == 2;  // the version-1 cards have no truss card
            DeckProject d;
            ASSERT_TRUE(d.make(version, o));
            write_and_check(d);
        }
    }
}

TEST(DeckWriter, BarOfBone) {
    for (int version : {1, 2}) {
        SCOPED_TRACE("version " + std::to_string(version));
        kz_fixture::Options o;
        o.model_cells = 4;
        o.gaps = o.contacts = o.trusses = false;
        DeckProject d;
        ASSERT_TRUE(d.make(version, o));
        write_and_check(d);
        const auto cards = deck_test::read_cards(d.deck(), version);
        EXPECT_EQ(std::count_if(cards.begin(), cards.end(), [](const Card& c) { return c.key == "NODE "; }), 20);
    }
}

TEST(DeckWriter, CleanFailuresLeaveNoDeck) {
    const kz_test::EnvSetting english("XP_LANG", "C");  // the reasons as the cases give them
    struct Case {
        const char* what;
        int version;
        std::function<void(DeckProject&)> change;
        const char* reason;
    };
    auto load = [](DeckProject& d, int type, int flag2) {
        d.p.forc.force[0].type = type;
        d.p.forc.force[0].flags[2] = flag2;
        ASSERT_EQ(KZforms_write_forc((d.base + ".forc").c_str(), &d.p.forc.rec), 1);
    };
    auto settings = [](DeckProject& d, auto change) {
        change(d.p.set);
        ASSERT_EQ(KZforms_write_set((d.base + ".set").c_str(), &d.p.set), 1);
    };
    // the model and properties of the fixture as it stands: gap-node and gap-shell entries
    auto both_gap_kinds = [](DeckProject& d) {
        kz_fixture::Project q;
        ASSERT_TRUE(kz_fixture::write_project(q, d.base + "_g"));
        for (const char* ext : {".geom", ".prop"})
            std::filesystem::copy_file(d.base + "_g" + ext, d.base + ext,
                                       std::filesystem::copy_options::overwrite_existing);
    };
    const std::vector<Case> cases = {
        {"pressure load", 2, [&](DeckProject& d) { load(d, 3, 0); }, "no deck card for pressure loads."},
        {"initial velocity", 2,
         [](DeckProject& d) {
             d.p.forc.rec.nveloc = 1;
             ASSERT_EQ(KZforms_write_forc((d.base + ".forc").c_str(), &d.p.forc.rec), 1);
         },
         "no deck card for initial velocities."},
        {"two-node load in version 1", 1, [&](DeckProject& d) { load(d, 0, 1); },
         "no version-1 card for two-node loads."},
        {"gap shells in version 1", 1,
         both_gap_kinds,
         "no version-1 card for gap shells."},
        {"trusses in version 1", 1,
         [](DeckProject& d) {
             kz_fixture::Project q;
             kz_fixture::Options o;
             o.gaps = o.contacts = false;
             ASSERT_TRUE(kz_fixture::write_project(q, d.base + "_t", o));
             for (const char* ext : {".geom", ".prop"})
                 std::filesystem::copy_file(d.base + "_t" + ext, d.base + ext,
                                            std::filesystem::copy_options::overwrite_existing);
         },
         "no version-1 card for trusses."},
        {"gap nodes in version 2", 2,
         both_gap_kinds,
         "no version-2 card for gap nodes."},
        {"solver type without a deck", 2, [&](DeckProject& d) { settings(d, [](PRJform_set& s) { s.solver_type = 2; }); },
         "the solver type has no deck version."},
        {"missing analysis steps", 2, [](DeckProject& d) { std::filesystem::remove(d.base + ".cond"); },
         "cannot read the project."},
        {"a loop count too wide for its field", 1,
         [&](DeckProject& d) { settings(d, [](PRJform_set& s) { s.solvloop = 1000; }); },
         "the control and material cards cannot be written."},
        {"a node number too wide for its field", 2,
         [&](DeckProject& d) { settings(d, [](PRJform_set& s) { s.elemnum = 100000; }); },
         "the control and material cards cannot be written."},
        {"a constraint code of two digits", 2,
         [](DeckProject& d) {
             d.p.forc.limit[0].lz_rot = 12;
             ASSERT_EQ(KZforms_write_forc((d.base + ".forc").c_str(), &d.p.forc.rec), 1);
         },
         "a constraint code is not one digit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeckProject d;
        kz_fixture::Options o;
        o.trusses = c.version == 2;  // a version-1 project with trusses is a case of its own
        ASSERT_TRUE(d.make(c.version, o));
        c.change(d);
        { std::ofstream(d.deck()) << "TITLE VXv2.0 for VOXARA V11.0\nolder deck\n"; }
        std::string reason;
        EXPECT_EQ(KZfiles_write_exinp((d.base + ".sys").c_str(), &reason), -1);
        EXPECT_EQ(reason, c.reason);
        int32_t version = -1;
        EXPECT_EQ(KZforms_version_exinp(d.deck().c_str(), &version), 0);  // no deck: the run refuses to start
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(d.dir.path()))
            files += e.path().filename().string().rfind("EXEC", 0) == 0 ? 1 : 0;
        EXPECT_EQ(files, 0u);
    }
}

// A deck that the disk cannot hold: the reason names the deck and the system's reason, in the user's language, and
// no deck is left; a full temporary folder is no reason for the deck to fail at all (the analysis input is filled
// in memory).
TEST(DeckWriter, FullDiskSaysWhy) {
    DeckProject d;
    ASSERT_TRUE(d.make(2));
    kz_test::SmallDisk disk(d.dir.file("disk"), 4096);
    if (!disk.ok()) GTEST_SKIP() << "no right to mount a small disk here";
    const std::string base = disk.path() + "/proj";
    for (const auto& e : std::filesystem::directory_iterator(d.dir.path()))
        if (e.path().filename().string().rfind("proj.", 0) == 0)
            std::filesystem::copy_file(e.path(), base + e.path().extension().string());
    disk.fill();
    struct Lang {
        const char* xp_lang;
        std::string reason;
    };
    const Lang langs[] = {
        {"C", "the model cards cannot be written. " + disk.path() + "/EXEC.INP: No space left on device"},
        {"", "モデルのカードを書き込めません。" + disk.path() + "/EXEC.INP: ディスクの空き容量がありません"},
    };
    for (const Lang& l : langs) {
        setenv("XP_LANG", l.xp_lang, 1);
        std::string reason;
        EXPECT_EQ(KZfiles_write_exinp((base + ".sys").c_str(), &reason), -1);
        EXPECT_EQ(reason, l.reason);
        for (const auto& e : std::filesystem::directory_iterator(disk.path()))
            EXPECT_NE(e.path().filename().string().rfind("EXEC", 0), 0u) << e.path();
    }
    unsetenv("XP_LANG");

    // the temporary folder full (a disk of its own over it, in a child that has a mount table of its own): the deck
    // of a project elsewhere (in memory) is written
    std::string shm = "/dev/shm/kzdeck.XXXXXX";
    if (!mkdtemp(shm.data())) GTEST_SKIP() << "no /dev/shm";
    struct Gone {
        std::string dir;
        ~Gone() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } gone{shm};
    for (const auto& e : std::filesystem::directory_iterator(d.dir.path()))
        if (e.path().filename().string().rfind("proj.", 0) == 0)
            std::filesystem::copy_file(e.path(), shm + "/proj" + e.path().extension().string());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string reason = "no mount table of its own";
        int rc = -2;
        if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", P_tmpdir, "tmpfs", 0, "size=16k") == 0) {
            std::FILE* fp = std::fopen(P_tmpdir "/filler", "wb");
            const std::vector<char> block(4096, 'f');
            while (fp && std::fwrite(block.data(), 1, block.size(), fp) == block.size() && std::fflush(fp) == 0) {
            }
            if (fp) std::fclose(fp);
            rc = KZfiles_write_exinp((shm + "/proj.sys").c_str(), &reason);
        }
        const std::string out = std::to_string(rc) + " " + reason;
        if (write(fds[1], out.data(), out.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got.rfind("-2 ", 0) == 0) GTEST_SKIP() << got;
    EXPECT_EQ(got, "1 ");
}

// A write refused at the deck's last byte (files may grow to one byte less than the deck) fails the deck with its
// step, the deck's name and the system's reason, and leaves no deck.
TEST(DeckWriter, LastCardRefusedSaysWhy) {
    DeckProject d;
    ASSERT_TRUE(d.make(2));
    std::string reason;
    ASSERT_EQ(KZfiles_write_exinp((d.base + ".sys").c_str(), &reason), 1) << reason;
    const std::uintmax_t size = std::filesystem::file_size(d.deck());
    std::filesystem::remove(d.deck());
    int rc = 0;
    {
        kz_test::FileSizeLimit limit(size - 1);
        ASSERT_TRUE(limit.ok());
        setenv("XP_LANG", "C", 1);
        rc = KZfiles_write_exinp((d.base + ".sys").c_str(), &reason);
        unsetenv("XP_LANG");
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(reason, "the load cards cannot be written. " + d.deck() + ": File too large");
    for (const auto& e : std::filesystem::directory_iterator(d.dir.path()))
        EXPECT_NE(e.path().filename().string().rfind("EXEC", 0), 0u) << e.path();
}

// ---- the module ----
class WriteSolin : public ModuleTest {};

TEST_F(WriteSolin, WritesTheDeckWhenGoWriteChanges) {
    DeckProject d;
    ASSERT_TRUE(d.make(2));
    add("write_solin", "solin", "");
    set("solin.filename", d.base);
    EXPECT_TRUE(run().empty());  // the name alone does not write
    EXPECT_FALSE(std::filesystem::exists(d.deck()));
    set("solin.go_write", 1);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(geti("solin.end"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    int32_t version = 0;
    EXPECT_EQ(KZforms_version_exinp(d.deck().c_str(), &version), 1);
    EXPECT_EQ(version, 2);
    // the same value again is no change; 0 writes nothing
    std::filesystem::remove(d.deck());
    set("solin.go_write", 1);
    set("solin.go_write", 0);
    ran = run();
    EXPECT_FALSE(std::filesystem::exists(d.deck()));

    // a project with an initial velocity: the failure and its reason, under the module's name
    const kz_test::EnvSetting english("XP_LANG", "C");
    d.p.forc.rec.nveloc = 1;
    ASSERT_EQ(KZforms_write_forc((d.base + ".forc").c_str(), &d.p.forc.rec), 1);
    set("solin.go_write", 2);
    ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" write_solin : Error!! KZfiles_write_exinp",
                                                    " write_solin : Error!! no deck card for initial velocities."}));
    EXPECT_FALSE(std::filesystem::exists(d.deck()));
}
