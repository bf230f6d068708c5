// The repeat-run rewrite of the control card and of the deck, the unit-31 readers of older decks, and the
// export of one real value.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "misc/KZmisc.h"
#include "modules/deck_test_util.h"
#include "files/KZfiles.h"
#include "module_fixture.h"
#include "test_util.h"

using deck_test::lines_of;
using deck_test::write_deck;

namespace {

// A version-1 control card (with CNTR2 and CNTR3 after it) as the deck writer writes it.
void control_cards(int32_t restart, std::vector<int32_t>& flags) {
    const int32_t loop = 5, s1 = 3, ascii = 1, kind = 1, print = 1, pre = 0, steps[4] = {7, 3, 4, 5}, lims[3] = {},
                  gpu = -1, cores = 4;
    const float thres = 0.5f, coeff = 0.125f, mem = 3000, brk = 2500, alpha = 1.75f, arc = 2.5f;
    int32_t f = 0;
    KZdeck_write_control_v1(&restart, &loop, &s1, &thres, &coeff, &ascii, &kind, &print, &pre, &mem, &brk, &alpha,
                            &arc, &steps[0], &steps[1], &steps[2], &steps[3], lims, lims, &gpu, &cores, &f);
    flags.push_back(f);
}

std::string card_of(int32_t restart) {
    kz_test::TempDir dir;
    write_deck(dir.file("d"), [&](std::vector<int32_t>& fl) { control_cards(restart, fl); });
    return lines_of(dir.file("d")).at(0);
}

}  // namespace

TEST(DeckRepeat, ControlCardRewrite) {
    const std::string rest = card_of(1), init = card_of(0);
    ASSERT_EQ(rest.size(), 110u);
    struct Case {
        const char* what;
        std::string in;
        int32_t mode, count;
        int32_t flag;
        std::string out;  // empty: line_out untouched
    };
    auto with_count = [](std::string card, const char* head, const char* count) {
        card.replace(0, 10, head);
        card.replace(10, 3, count);
        return card;
    };
    const std::vector<Case> cases = {
        {"REST keeps every field but the count, solalpha included", rest, 1, 2, 0,
         with_count(rest, "CNTRL REST", "  2")},
        {"INIT written on mode 0 whatever the keyword", rest, 0, 12, 0, with_count(rest, "CNTRL INIT", " 12")},
        {"INIT card on mode 1", init, 1, 999, 0, with_count(init, "CNTRL REST", "999")},
        {"a count too wide for three columns", rest, 1, 1000, 1, with_count(rest, "CNTRL REST", "***")},
        {"a field that cannot be read", with_count(rest, "CNTRL REST", " x5"), 1, 2, 1, ""},
        {"a card of 100 columns: solalpha reads as 0", rest.substr(0, 100), 1, 2, 0,
         with_count(rest.substr(0, 100), "CNTRL REST", "  2") + "     0.000"},
    };
    for (const Case& c : cases) {
        std::string in = c.in;
        in.resize(KZ_DECK_CNTRL_LEN, ' ');
        std::string out(KZ_DECK_CNTRL_LEN, '#');
        int32_t flag = -1;
        KZdeck_rewrite_cntrl(in.data(), out.data(), &c.mode, &c.count, &flag);
        EXPECT_EQ(flag, c.flag) << c.what;
        EXPECT_EQ(out, c.out.empty() ? std::string(KZ_DECK_CNTRL_LEN, '#') : c.out) << c.what;
    }
    EXPECT_EQ(rest.substr(100), "     1.750");
}

TEST(DeckRepeat, DeckCopiedWithItsControlCardRewritten) {
    kz_test::TempDir dir;
    const std::string org = dir.file("EXEC.ORG"), inp = dir.file("EXEC.INP");
    write_deck(org, [&](std::vector<int32_t>& fl) {
        int32_t f = 0;
        KZdeck_write_title_v1(&f);
        control_cards(1, fl);
        KZdeck_write_end(&f);
    });
    {
        std::ofstream app(org, std::ios::app);
        app << "\nX\n" << std::string(600, 'L') << "\nlast line without end";
    }
    const auto before = lines_of(org);
    { std::ofstream(inp) << "older deck\n"; }
    ASSERT_EQ(KZfiles_rewrite_exinp(org.c_str(), inp.c_str(), 3), 1);
    const auto after = lines_of(inp);
    ASSERT_EQ(after.size(), before.size() - 1);  // the empty line is dropped, "X" is kept
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1].substr(0, 13), "CNTRL REST  3");
    EXPECT_EQ(after[1].substr(13), before[1].substr(13));  // columns 14-110 as the first run wrote them
    for (size_t k = 2; k < after.size(); ++k) EXPECT_EQ(after[k], before[k + (k >= 5 ? 1 : 0)]) << k;

    // failures leave the target as it was
    const std::string kept = deck_test::text_of(inp);
    EXPECT_EQ(KZfiles_rewrite_exinp(dir.file("none").c_str(), inp.c_str(), 3), -1);
    EXPECT_EQ(KZfiles_rewrite_exinp(org.c_str(), inp.c_str(), 1000), -1);
    EXPECT_EQ(KZfiles_rewrite_exinp(org.c_str(), dir.file("no/such/EXEC.INP").c_str(), 3), -1);
    EXPECT_EQ(deck_test::text_of(inp), kept);
}

TEST(DeckRead, CardsOfDecksWrittenByTheCardRoutines) {
    kz_test::TempDir dir;
    const std::string path = dir.file("EXEC.INP");
    const int32_t len = static_cast<int32_t>(path.size());
    const float r[6][3] = {{1, 2, 3}, {0.25f, 0.5f, 0.75f}, {30, 40, 50}, {4, 5, 6}, {7, 8, 9}, {0.125f, 1.5f, 2.5f}};
    const int32_t codes[3] = {1, 2, 3};
    const float times[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int32_t divs[10] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    write_deck(path, [&](std::vector<int32_t>& fl) {
        int32_t f = 0;
        const int32_t n1 = 1, n2 = 2, n3 = 3, n4 = 4;
        // a second solid card while the shell record is still to fill: passed over
        KZdeck_write_propt_solid_v2(&n1, codes, codes, codes, r[0], r[1], r[2], r[3], r[4], r[5], codes, r[0], r[0],
                                    r[0], &f);
        KZdeck_write_propt_solid_v1(&n1, codes, codes, r[0] + 1, r[1] + 1, r[2] + 1, r[3] + 1, r[4] + 1, r[5] + 1,
                                    codes, r[0], r[0], r[0], &f);
        KZdeck_write_propt_shell_v1(&n1, codes, codes, r[0] + 2, r[1] + 2, r[2] + 2, r[3] + 2, r[4] + 2, r[5] + 2,
                                    codes, r[0], r[0], r[0], &f);
        fl.push_back(f);
        // KUKAN cards of 3, 1 and 2 pairs: time points 1-3, 4, and 5-6 of one run
        KZdeck_write_kukan(&n4, times, divs, &f);
        KZdeck_write_kukan(&n2, times + 3, divs + 3, &f);
        KZdeck_write_kukan(&n3, times + 4, divs + 4, &f);
        KZdeck_write_end(&f);
        fl.push_back(f);
    });
    int32_t flag = -1;
    KZdeck_open_read2(path.c_str(), &len, &flag);
    ASSERT_EQ(flag, 0);
    float solids[12] = {}, shells[6] = {};
    const int32_t ns = 1, nsh = 1;
    KZdeck_read_propt(&ns, &nsh, solids, shells, &flag);
    ASSERT_EQ(flag, 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(solids[k], r[k][0]) << k;  // the written reals back in record order
        EXPECT_FLOAT_EQ(solids[6 + k], 0.0f) << k;
        EXPECT_FLOAT_EQ(shells[k], r[k][2]) << k;
    }
    // the KUKAN cards of this deck are not of the older layout (a time takes 15 columns, not 10): the division
    // count of the older columns 16-25 meets the time's exponent and cannot be read
    int32_t count = 10;
    float t[10] = {};
    int32_t d[10] = {};
    KZdeck_read_kukan(&count, t, d, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(kz::pf::recio::unit_is_open(31));
}

TEST(DeckRead, AnalysisCardsOfAnOlderDeck) {
    kz_test::TempDir dir;
    const std::string path = dir.file("OLD.INP");
    const int32_t len = static_cast<int32_t>(path.size());
    {
        std::ofstream f(path);
        f << "TITLE an older deck\n"
          << "CNTPR    1 0.100E+01 0.200E+01 0.300E+01 0.400E+01 0.500E+01 0.600E+01\n"
          << "NGLK     2\n"
          << "NPLNK    1      2\n"
          << "PLNK       4   111000\n"
          << "PLNK      17   002000\n"
          << "NGLD     1\n"
          << "NLOAD    1      3\n"
          << "KUKAN 0.500E+00        10 0.100E+01        20\n"
          << "KUKAN 0.150E+01        30\n"
          << "KUKAN 0.200E+01        40 0.250E+01        50 0.300E+01        60\n"
          << "JLOD       7\n";
        for (int k = 0; k < 3; ++k)
            f << "FORCE 0.900E+01 0." << k + 1 << "00E+01 0." << k + 2 << "00E+01 0." << k + 3
              << "00E+01 0.900E+01 0.900E+01 0.900E+01\n";
        f << "END  \n";
    }
    int32_t flag = -1, a = 0, b = 0, code = 0;
    KZdeck_open_read2(path.c_str(), &len, &flag);
    ASSERT_EQ(flag, 0);
    char text[81] = {};
    KZdeck_read_title2(text, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(std::string(text, 80), " an older deck" + std::string(66, ' '));
    float v[6];
    KZdeck_read_cntpr(&code, v, &flag);
    EXPECT_EQ(code, 1);
    const float want[6] = {2, 1, 6, 3, 4, 5};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(v[k], want[k]) << k;
    KZdeck_read_nglk(&a, &flag);
    EXPECT_EQ(a, 2);
    KZdeck_read_nplnk(&a, &b, &flag);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    int32_t nodes[2], codes[2];
    KZdeck_read_plnk(&b, nodes, codes, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(nodes[1], 17);
    EXPECT_EQ(codes[0], 111000);
    EXPECT_EQ(codes[1], 2000);
    KZdeck_read_ngld(&a, &flag);
    KZdeck_read_nload(&a, &b, &flag);
    EXPECT_EQ(b, 3);
    int32_t count = 11, divs[11];
    float times[11];
    KZdeck_read_kukan(&count, times, divs, &flag);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(count, 6);  // two pairs, one, three; the JLOD record after them is consumed
    EXPECT_FLOAT_EQ(times[2], 1.5f);
    EXPECT_EQ(divs[1], 20);
    EXPECT_FLOAT_EQ(times[5], 3.0f);
    EXPECT_EQ(divs[5], 60);
    KZdeck_close_read2(&flag);

    // room for fewer pairs than the cards hold: nothing beyond it is stored
    KZdeck_open_read2(path.c_str(), &len, &flag);
    KZdeck_read_nload(&a, &b, &flag);
    count = 5;
    divs[5] = -1;
    KZdeck_read_kukan(&count, times, divs, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(divs[5], -1);
    EXPECT_FALSE(kz::pf::recio::unit_is_open(31));

    // the load groups, read from their JLOD card on
    KZdeck_open_read2(path.c_str(), &len, &flag);
    KZdeck_read_nload(&a, &b, &flag);
    std::string skip;
    for (int k = 0; k < 3; ++k) kz::pf::recio::unit_read_record(31, &skip);  // the KUKAN cards
    const int32_t intervals = 2, groups = 1;
    int32_t heads[1] = {};
    float values[9] = {};
    KZdeck_read_force(&intervals, &groups, heads, values, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(heads[0], 7);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[8], 5.0f);
    // one more group than the deck holds: the END card is no JLOD card
    KZdeck_open_read2(path.c_str(), &len, &flag);
    KZdeck_read_nload(&a, &b, &flag);
    for (int k = 0; k < 3; ++k) kz::pf::recio::unit_read_record(31, &skip);  // the KUKAN cards
    const int32_t two = 2;
    KZdeck_read_force(&intervals, &two, heads, values, &flag);
    EXPECT_EQ(flag, 1);

    // a PLNK table cut short by another card, a deck without the card asked for, a missing deck
    KZdeck_open_read2(path.c_str(), &len, &flag);
    KZdeck_read_nplnk(&a, &b, &flag);
    const int32_t three = 3;
    KZdeck_read_plnk(&three, nodes, codes, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(kz::pf::recio::unit_is_open(31));
    KZdeck_open_read2(path.c_str(), &len, &flag);
    KZdeck_read_nload(&a, &b, &flag);
    KZdeck_read_title2(text, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(kz::pf::recio::unit_is_open(31));
    const std::string none = dir.file("none");
    const int32_t nlen = static_cast<int32_t>(none.size());
    KZdeck_open_read2(none.c_str(), &nlen, &flag);
    EXPECT_EQ(flag, 1);
}

// ---- the export of one real value ----
namespace {
std::vector<std::string>& check_reports() {
    static std::vector<std::string> r;
    return r;
}
}  // namespace

class ExportDouble : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        check_reports().clear();
        kz::set_check_reporter([](const std::string& t) { check_reports().push_back(t); });
    }
    void TearDown() override {
        kz::set_check_reporter(nullptr);
        KitFixture::TearDown();
    }
};

TEST_F(ExportDouble, WritesTheEightBytesOrReportsWhy) {
    load("group G { double value = 1.5; int count = 3; double unset; }; G g;");
    kz_test::TempDir dir;
    const std::string path = dir.file("value.bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(KZfiles_export_double(obj("g"), "value", f), 1);
    EXPECT_EQ(KZfiles_export_double(obj("g"), "count", f), 1);  // an int is read as a real
    EXPECT_EQ(KZfiles_export_double(obj("g"), "missing", f), -1);
    EXPECT_EQ(KZfiles_export_double(obj("g"), "unset", f), -1);
    std::fclose(f);
    const std::string bytes = deck_test::text_of(path);
    ASSERT_EQ(bytes.size(), 16u);
    double a = 0, b = 0;
    std::memcpy(&a, bytes.data(), 8);
    std::memcpy(&b, bytes.data() + 8, 8);
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, 3.0);
    std::FILE* ro = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(KZfiles_export_double(obj("g"), "value", ro), -1);
    std::fclose(ro);
    ASSERT_EQ(check_reports().size(), 3u);
    EXPECT_EQ(check_reports()[0],
              "files: In function `KZfiles_export_double':\nfiles:101: error: OMis_null_obj(obj)\n");
    EXPECT_NE(check_reports()[1].find("files:102: error: OMget_real_val(obj, &val) != OM_STAT_SUCCESS"),
              std::string::npos);
    EXPECT_NE(check_reports()[2].find("files:104: error: "), std::string::npos);
}
