// A whole deck written by the card routines and read back by the solver's reader: every kind of card in either
// version, the values as the cards hold them, and the count cards checked against the cards that follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "modules/deck_test_util.h"
#include "test_util.h"

using deck_test::lines_of;
using deck_test::write_deck;

namespace {

// A version-2 deck of every card kind: 6 nodes; 2 solids, 1 rubber; 1 shell; 1 gap; 2 trusses in 2 groups; a load
// group with forces, a displacement, a two-node load and a pressure; a constraint group; a velocity; a tied pair;
// a contact body pair; four intervals (two KUKAN cards).
void every_card(std::vector<int32_t>& flags) {
    int32_t f = 0;
    auto done = [&] { flags.push_back(f); };
    const int32_t zero = 0, one = 1, two = 2, three = 3, four = 4, five = 5, six = 6;
    const float coords[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2.5f};
    KZdeck_write_title_v2(&f), done();
    KZdeck_write_nodes(&six, coords, &f), done();
    KZdeck_write_cntel_v2(&two, &one, &one, &one, &two, &f), done();
    const int32_t rubber[3] = {0, 1, 0}, tets[12] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5};
    KZdeck_write_solids(&three, rubber, tets, &f), done();
    const int32_t tri[3] = {0, 1, 2};
    const float thick = 0.25f;
    KZdeck_write_shells(&one, tri, &thick, &f), done();
    const int32_t gap[6] = {0, 1, 2, 3, 4, 5};
    KZdeck_write_gaps2(&one, gap, &f), done();
    const int32_t bar1[2] = {0, 5}, bar2[2] = {1, 5};
    KZdeck_write_trusses(&zero, &one, bar1, &f), done();
    KZdeck_write_trusses(&one, &one, bar2, &f), done();
    const int32_t c[2] = {1, 2};
    const float e[2] = {1500, 1250}, nu[2] = {0.3f, 0.25f}, crit[2] = {10, 11}, yield[2] = {12, 13}, relax[2] = {0, 0},
                dens[2] = {1.5f, 1.25f}, opt[2] = {0, 0};
    KZdeck_write_propt_solid_v2(&two, c, c, c, e, nu, crit, yield, relax, dens, c, opt, opt, opt, &f), done();
    KZdeck_write_propt_shell_v2(&one, c, c, c, e + 1, nu + 1, crit, yield, relax, dens, c, opt, opt, opt, &f), done();
    KZdeck_write_propt_rubber(&one, c, c, e, e, e, e, e, e, &f), done();
    const int32_t groups[2] = {1, 2};
    KZdeck_write_propt_truss(&two, groups, &f), done();
    const double rows1[4] = {0, 0, 0.01, 50}, rows2[2] = {0.02, 30};
    KZdeck_write_trstb(&one, &two, rows1, &f), done();
    KZdeck_write_trstb(&two, &one, rows2, &f), done();
    const float times[5] = {0, 0.5f, 1, 1.5f, 2};
    const int32_t divs[5] = {0, 2, 3, 4, 5};
    KZdeck_write_kukan(&five, times, divs, &f), done();
    KZdeck_write_ngld(&one, &f), done();
    KZdeck_write_nload(&one, &two, &five, &f), done();
    const float tt[2] = {0, 2}, tf[2] = {0, 1};
    KZdeck_write_tblld(&two, tt, tf, &f), done();
    const float force[3] = {1, 2, 3}, rot[3] = {0, 0, 0.5f};
    KZdeck_write_force(&four, force, rot, &f), done();
    KZdeck_write_force(&five, force, rot, &f), done();
    KZdeck_write_disp(&three, force, &f), done();
    const int32_t dir[2] = {1, 2}, face[3] = {0, 1, 2};
    const float val = 2.5f;
    KZdeck_write_dirfc(&two, dir, &val, &f), done();
    KZdeck_write_press(face, &val, &f), done();
    KZdeck_write_nglk(&one, &f), done();
    const int32_t fixed[3] = {0, 1, 2}, code = 111000;
    KZdeck_write_plnk(&one, &three, fixed, &code, &f), done();
    const float vel[3] = {1, 0, 0};
    KZdeck_write_vel(&two, vel, &f), done();
    const int32_t pair[2] = {4, 5};
    KZdeck_write_splnk(&one, pair, &f), done();
    KZdeck_write_nbody(&two, &f), done();
    KZdeck_write_body(&one, &one, tri, &f), done();
    KZdeck_write_body(&two, &one, tri, &f), done();
    KZdeck_write_cbody2(&one, &two, &val, &val, &f), done();
    KZdeck_write_end(&f), done();
}

TEST(WholeDeckRead, EveryCardOfAWrittenDeckComesBack) {
    kz_test::TempDir dir;
    const std::string path = dir.file("EXEC.INP");
    for (int32_t f : write_deck(path, every_card)) ASSERT_EQ(f, 0);
    KdeckModel m;
    std::string why;
    ASSERT_EQ(KZdeck_read_deck(path.c_str(), &m, &why), 1) << why;
    EXPECT_EQ(m.version, 2);
    ASSERT_EQ(m.coords.size(), 18u);
    EXPECT_FLOAT_EQ(m.coords[17], 2.5f);
    EXPECT_EQ(m.solids, (std::vector<int32_t>{0, 1, 2, 3, 2, 3, 4, 5}));
    EXPECT_EQ(m.rubbers, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(m.shells, (std::vector<int32_t>{0, 2, 1}));  // the card's order: first, third, second
    EXPECT_EQ(m.shell_thickness, (std::vector<float>{0.25f}));
    EXPECT_EQ(m.trusses, (std::vector<int32_t>{0, 5, 1, 5}));
    EXPECT_EQ(m.ngaps, 1);
    // PROPT reals in card order: Poisson's ratio, Young's modulus, density, critical, yield, relaxation, ...
    ASSERT_EQ(m.solid_props.size(), 18u);
    EXPECT_FLOAT_EQ(m.solid_props[0], 0.3f);
    EXPECT_FLOAT_EQ(m.solid_props[1], 1500);
    EXPECT_FLOAT_EQ(m.solid_props[2], 1.5f);
    EXPECT_FLOAT_EQ(m.solid_props[3], 10);
    EXPECT_FLOAT_EQ(m.solid_props[4], 12);
    EXPECT_FLOAT_EQ(m.solid_props[9 + 1], 1250);
    ASSERT_EQ(m.shell_props.size(), 9u);
    EXPECT_FLOAT_EQ(m.shell_props[1], 1250);
    EXPECT_EQ(m.truss_groups, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(m.truss_tables.size(), 2u);
    EXPECT_EQ(m.truss_tables[0], (std::vector<double>{0, 0, 0.01, 50}));
    EXPECT_EQ(m.truss_tables[1], (std::vector<double>{0.02, 30}));
    EXPECT_EQ(m.kukan_times, (std::vector<float>{0.5f, 1, 1.5f, 2}));
    EXPECT_EQ(m.kukan_divisions, (std::vector<int32_t>{2, 3, 4, 5}));
    ASSERT_EQ(m.loads.size(), 1u);
    const KdeckLoadGroup& g = m.loads[0];
    EXPECT_EQ(g.times, (std::vector<float>{0, 2}));
    EXPECT_EQ(g.factors, (std::vector<float>{0, 1}));
    EXPECT_EQ(g.force_nodes, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(g.force_values, (std::vector<float>{1, 2, 3, 0, 0, 0.5f, 1, 2, 3, 0, 0, 0.5f}));
    EXPECT_EQ(g.disp_nodes, (std::vector<int32_t>{3}));
    EXPECT_EQ(g.disp_values, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(g.ndirfc, 1);
    EXPECT_EQ(g.npress, 1);
    ASSERT_EQ(m.links.size(), 1u);
    EXPECT_EQ(m.links[0].nodes, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(m.links[0].codes, (std::vector<int32_t>{111000, 111000, 111000}));
    EXPECT_EQ(m.tie_pairs, (std::vector<int32_t>{5, 4}));  // the card's order: second node first
    std::vector<std::string> counted;
    for (const KdeckCardCount& c : m.counted) counted.push_back(c.key + "x" + std::to_string(c.count));
    for (const char* want : {"RUBBx1", "GAPx1", "PROPT (rubber)x1", "VELx1", "NBODYx1", "BODYx2", "CSURFx2", "CBODYx1"})
        EXPECT_NE(std::find(counted.begin(), counted.end(), want), counted.end()) << want;
}

// Each count card against the cards that follow it: a deck whose counts disagree is refused, naming the count.
TEST(WholeDeckRead, CountsThatDisagreeAreRefused) {
    kz_test::TempDir dir;
    const std::string good = dir.file("good.INP"), bad = dir.file("EXEC.INP");
    for (int32_t f : write_deck(good, every_card)) ASSERT_EQ(f, 0);
    const std::vector<std::string> lines = lines_of(good);
    const struct {
        const char* card;    // the first line starting with it is replaced
        const char* by;
        const char* why;
    } cases[] = {
        {"CNTND", "CNTND              7", "CNTND: 7 counted, 6 cards"},
        {"CNTEL", "CNTEL         3         1         1         1         2", "solids: 3 counted, 2 cards"},
        {"NLOAD", "NLOAD    1    2         6", "load group 1 has fewer cards than NLOAD counts"},
        {"NPLNK", "NPLNK    1      4", "link group 1 has fewer PLNK cards than NPLNK counts"},
        {"NGLD ", "NGLD     2", "NGLD: 2 counted, 1 cards"},
        {"SOLID", "SOLID         1         1         2         3         9    4", "node number 9 is not in the node table"},
        {"END  ", "", "the deck ends before its END card"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        {
            std::ofstream f(bad);
            bool done = false;
            for (const std::string& l : lines) {
                if (!done && l.compare(0, 5, c.card) == 0) {
                    done = true;
                    if (*c.by) f << c.by << "\n";
                    continue;
                }
                f << l << "\n";
            }
        }
        KdeckModel m;
        std::string why;
        EXPECT_EQ(KZdeck_read_deck(bad.c_str(), &m, &why), -1);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    KdeckModel m;
    std::string why;
    EXPECT_EQ(KZdeck_read_deck(dir.file("missing.INP").c_str(), &m, &why), 0);
}

// What follows the END card: blank records (a CR line end among them) are read past, a card is refused with its line.
TEST(WholeDeckRead, OnlyBlankRecordsFollowTheEndCard) {
    kz_test::TempDir dir;
    const std::string good = dir.file("good.INP"), deck = dir.file("EXEC.INP");
    for (int32_t f : write_deck(good, every_card)) ASSERT_EQ(f, 0);
    const std::vector<std::string> lines = lines_of(good);
    for (const char* after : {"   \r\n\n", "   \nNODE     7\n"}) {
        SCOPED_TRACE(after);
        {
            std::ofstream f(deck, std::ios::binary);
            for (const std::string& l : lines) f << l << "\n";
            f << after;
        }
        KdeckModel m;
        std::string why;
        const bool card = std::string(after).find("NODE") != std::string::npos;
        EXPECT_EQ(KZdeck_read_deck(deck.c_str(), &m, &why), card ? -1 : 1) << why;
        if (card) EXPECT_NE(why.find("line " + std::to_string(lines.size() + 2)), std::string::npos) << why;
        if (card) EXPECT_NE(why.find("a card after the END card"), std::string::npos) << why;
    }
}

// The forms a field and a line may take: a real with a Fortran exponent letter (D or d), with a three-digit
// exponent that stands without its letter, or signed with a plus; CR LF line ends and a last line without any, of
// one character; a deck of several times the reader's block, its cards and the line numbers of a refusal read
// across the blocks' borders.
TEST(WholeDeckRead, FieldAndLineFormsReadAsTheyStand) {
    kz_test::TempDir dir;
    const std::string good = dir.file("good.INP"), deck = dir.file("EXEC.INP");
    for (int32_t f : write_deck(good, every_card)) ASSERT_EQ(f, 0);
    const std::vector<std::string> lines = lines_of(good);
    auto first = [&](const char* key) {
        return static_cast<size_t>(std::find_if(lines.begin(), lines.end(),
                                                [&](const std::string& l) { return l.compare(0, 5, key) == 0; }) -
                                   lines.begin());
    };
    const size_t cntnd = first("CNTND"), first_node = first("NODE "), after_nodes = first_node + 6;
    ASSERT_LT(after_nodes, lines.size());
    // nodes 7 on, none of them in an element: their cards take about 3 MB, three times the reader's block
    constexpr int kMore = 50000;
    const struct {
        const char* x;
        const char* y;
        const char* z;
        float want[3];
    } forms[] = {
        {"      +2.5D+00", "       0.25-001", "          2.5d0", {2.5f, 0.025f, 2.5f}},
        {"       -1.5E+0", "      0.125+002", "       +0.75e-1", {-1.5f, 12.5f, 0.075f}},
        {"          -5-1", "            5+1", "          2.5D0", {-0.5f, 50.0f, 2.5f}},
    };
    auto field = [](const char* v) { return std::string(15 - std::strlen(v), ' ') + v; };
    for (const auto& form : forms)
        for (const bool crlf : {false, true})
            for (const char* tail : {"", "N"}) {
                SCOPED_TRACE(std::string(form.x) + (crlf ? " CR LF" : " LF") + " after END: " + tail);
                const char* const eol = crlf ? "\r\n" : "\n";
                {
                    std::ofstream f(deck, std::ios::binary);
                    char card[64];
                    for (size_t i = 0; i < lines.size(); ++i) {
                        if (i == after_nodes)
                            for (int n = 7; n <= 6 + kMore; ++n) {
                                std::snprintf(card, sizeof card, "NODE %10d%15.8E%15.8E%15.8E", n, n * 0.5, -n * 0.25, 1.0 * n);
                                f << card << eol;
                            }
                        if (i == cntnd) {
                            std::snprintf(card, sizeof card, "CNTND     %10d", 6 + kMore);
                            f << card << eol;
                        } else if (i == first_node) {
                            f << lines[i].substr(0, 15) << field(form.x) << field(form.y) << field(form.z) << eol;
                        } else {
                            f << lines[i] << eol;
                        }
                    }
                    f << tail;  // the last line, without an end of line
                }
                KdeckModel m;
                std::string why;
                const bool card = *tail != '\0';
                ASSERT_EQ(KZdeck_read_deck(deck.c_str(), &m, &why), card ? -1 : 1) << why;
                if (card) {
                    EXPECT_NE(why.find("line " + std::to_string(lines.size() + kMore + 1) + ", card \"N\""),
                              std::string::npos)
                        << why;
                    continue;
                }
                EXPECT_EQ(m.nlines, static_cast<int32_t>(lines.size() + kMore));
                ASSERT_EQ(m.coords.size(), 3u * (6 + kMore));
                for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m.coords[k], form.want[k]) << k;
                EXPECT_FLOAT_EQ(m.coords[17], 2.5f);
                int wrong = 0;
                for (int n = 7; n <= 6 + kMore; ++n) {
                    const float* c = &m.coords[3 * static_cast<size_t>(n - 1)];
                    wrong += c[0] != static_cast<float>(n * 0.5) || c[1] != static_cast<float>(-n * 0.25) ||
                             c[2] != static_cast<float>(n);
                }
                EXPECT_EQ(wrong, 0);
            }
}

}  // namespace
