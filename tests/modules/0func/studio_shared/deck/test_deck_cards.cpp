// The card routines: worked strings of the column notation, the columns of every card kind read back by a real
// Fortran reader, the out-flag on values that do not fit, and the deck unit's open, append and close.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "modules/deck_test_util.h"
#include "test_util.h"

using deck_test::lines_of;
using deck_test::write_deck;

namespace {

using Flags = std::vector<int32_t>;

// One case: cards written into a fresh deck, then the text of one line's columns (1-based, inclusive) and the
// flag of the last routine.
struct Worked {
    // Label of the case, printed with every failed check so that the row can be found in the
    // table.
    const char* what;
    // Left null, the case reads another part of the deck that the nearest earlier case with cards
    // describes.
    std::function<void(Flags&)> cards;
    size_t line;
    size_t from, to;  // 0: the whole line
    std::string text;
    // 0 when all values fit their fields, 1 when one did not. Only the last flag of the deck is
    // compared.
    int32_t flag;
};

// Turns a call that fills one out-flag into a card writer that also records this flag. The
// callable is copied into the closure, but whatever it captured by reference must still be alive
// when the deck is written.
template <class F>
std::function<void(Flags&)> one(F f) {
    return [f](Flags& flags) {
        // Starts at -1, which no case expects, so a routine that forgets to set its flag fails the
        // comparison with 0 or 1.
        int32_t flag = -1;
        f(&flag);
        flags.push_back(flag);
    };
}

}  // namespace

// Every case writes its own deck, then compares the last flag and one stretch of one line with a
// text worked out by hand. This pins the exact characters, including blanks and padding, which
// reading the values back would not show.
TEST(DeckCards, WorkedStringsAndColumns) {
    // The card routines take even single numbers by address, so every value passed needs a
    // variable.
    const int32_t i0 = 0, i1 = 1, i2 = 2, i3 = 3, i4 = 4, i5 = 5, m3 = -3, big = 100000, code2000 = 2000;
    const float zero3[3] = {0, 0, 0}, tenth[3] = {0.1f, 0, 0}, half = 0.5f;
    const float times[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // Each entry equals its index, so a pair on a KUKAN card shows which point it came from.
    const int32_t divs[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const int32_t tri[3] = {0, 1, 2}, pair49[2] = {4, 9}, lims[3] = {0, 0, 0}, m1 = -1, eight = 8;
    const float force[3] = {12.5f, 0, 0}, thres = 0.5f, coeff = 0.125f, mem = 3000, brk = 2000, alpha = 1.5f,
                arc = 2.5f;
    const int32_t solver2[3] = {1, 0, 1};
    // the pairs of the points first to first + n - 1 as written (time k and k divisions)
    auto pairs = [](int first, int n) {
        // A pair takes 25 columns, 15 for the time and 10 for the divisions: k = 2 gives "
        // 0.2000000E+01" and then a 2 right-aligned in ten columns. The mantissa holds one digit,
        // which is exact up to k = 10; the cases below ask for at most three pairs.
        std::string s;
        char b[40];
        for (int k = first; k < first + n; ++k) {
            std::snprintf(b, sizeof b, "  0.%d000000E+%02d%10d", k < 10 ? k : k / 10, k < 10 ? 1 : 2, k);
            s += b;
        }
        return s;
    };
    // n is captured by value because the parameter is gone by the time the card is written; the
    // arrays belong to the test and outlive the closure, so references are enough for them.
    auto kukan = [&](int32_t n) { return one([&, n](int32_t* f) { KZdeck_write_kukan(&n, times, divs, f); }); };
    auto control_v1 = [&](int32_t restart) {
        // As with kukan, only the parameter is copied into the closure. All other arguments stay
        // the same, so the INIT and REST cases differ in the restart value alone.
        return one([&, restart](int32_t* f) {
            KZdeck_write_control_v1(&restart, &i5, &i2, &thres, &coeff, &i0, &i1, &i1, &i0, &mem, &brk, &alpha, &arc,
                                    &i1, &i2, &i3, &i4, lims, lims, &m1, &eight, f);
        });
    };
    // The order of rows matters, since a row with null cards reuses the writer before it. The
    // KUKAN lengths follow from one rule: 5 columns of keyword, 25 for each pair, 20 blanks for
    // each of the three pairs that is absent, and one closing blank. Two points give one pair, as
    // point 0 is not written, hence 5 + 25 + 40 + 1 = 71 columns; four points give 5 + 75 + 1 =
    // 81.
    const std::vector<Worked> cases = {
        {"E15.8 of 12.5", one([&](int32_t* f) { KZdeck_write_force(&i0, force, zero3, f); }), 0, 16, 30,
         " 0.12500000E+02", 0},
        {"E15.8 scale 1 of 12.5", one([&](int32_t* f) { KZdeck_write_nodes(&i1, force, f); }), 1, 16, 30,
         " 1.25000000E+01", 0},
        {"F9.0 of 3000", control_v1(0), 0, 82, 90, "    3000.", 0},
        {"F10.3 of 1.5", control_v1(0), 0, 101, 110, "     1.500", 0},
        {"version-1 CNTRL INIT", control_v1(0), 0, 1, 15, "CNTRL INIT  5 2", 0},
        {"version-1 CNTRL REST", control_v1(1), 0, 1, 10, "CNTRL REST", 0},
        {"thres_range twice", control_v1(0), 0, 16, 35, " 0.500E+00 0.500E+00", 0},
        {"literal 1 in column 79", control_v1(0), 0, 64, 81, "               110", 0},
        {"CNTR3 limits off, GPU -1", control_v1(0), 2, 0, 0, "CNTR3         0    0    0    0    0    0   -1    8",
         0},
        {"version-2 CNTRL", one([&](int32_t* f) {
             // The digits 1101 after the keyword are the restart value 1 followed by the three
             // entries of solver2. No brk is passed here, unlike in version 1, yet the next row
             // expects 3000 in columns 91 to 100 as well as in 82 to 90.
             KZdeck_write_control_v2(&i1, solver2, &i5, &thres, &coeff, &i0, &i1, &i1, &mem, &alpha, &arc, &i1, &i2,
                                     &i3, &i4, &i3, lims, lims, &m1, &eight, f);
         }),
         0, 1, 15, "CNTRL1101   5 0", 0},
        {"version-2 CNTRL constants", nullptr, 0, 80, 100, "01    3000.     3000.", 0},
        {"I6.6 of 2000", one([&](int32_t* f) { KZdeck_write_plnk(&i1, &i1, &i0, &code2000, f); }), 1, 0, 0,
         "PLNK          1002000", 0},
        {"I5 of 100000", one([&](int32_t* f) { KZdeck_write_ngld(&big, f); }), 0, 0, 0, "NGLD *****", 1},
        {"I5 of -3", one([&](int32_t* f) { KZdeck_write_nbody(&m3, f); }), 0, 0, 0, "NBODY   -3", 0},
        {"BODY of 100000 triangles head", one([&](int32_t* f) { KZdeck_write_body(&big, &i0, tri, f); }), 0, 0, 0,
         "BODY *****         0", 1},
        {"KUKAN of 2 points: one pair, 71 columns", kukan(2), 0, 0, 0, "KUKAN" + pairs(1, 1) + std::string(41, ' '), 0},
        {"KUKAN of 3 points: two pairs, 76 columns", kukan(3), 0, 0, 0, "KUKAN" + pairs(1, 2) + std::string(21, ' '),
         0},
        {"KUKAN of 4 points: three pairs, 81 columns", kukan(4), 0, 0, 0, "KUKAN" + pairs(1, 3) + " ", 0},
        {"KUKAN of 5 points: one pair after three", kukan(5), 1, 0, 0,
         "KUKAN  0.4000000E+01         4" + std::string(41, ' '), 0},
        {"KUKAN of 13 points: four cards", kukan(13), 3, 1, 30, "KUKAN  0.1000000E+02        10", 0},
        {"DISP of (0.1, 0, 0)", one([&](int32_t* f) { KZdeck_write_disp(&i0, tenth, f); }), 0, 0, 0,
         "DISP          1 0.10000000E+00" + [] {
             // The float 0.1f is slightly above 0.1, but the difference lies beyond the eight
             // digits of the field, so the first value reads 0.10000000E+00. The five zeros are
             // the other two displacements and three more values the caller does not pass.
             std::string s;
             for (int k = 0; k < 5; ++k) s += " 0.00000000E+00";
             return s;
         }(),
         0},
        {"SPLNK of (4, 9)", one([&](int32_t* f) { KZdeck_write_splnk(&i1, pair49, f); }), 0, 0, 0,
         "SPLNK        10         5111000", 0},
        {"SHELL nodes 1, 3, 2", one([&](int32_t* f) { KZdeck_write_shells(&i1, tri, &half, f); }), 0, 0, 0,
         "SHELL         1         1         3         2    3 0.500E+00", 0},
        {"END", one([&](int32_t* f) { KZdeck_write_end(f); }), 0, 0, 0, "END  ", 0},
        {"title version 2", one([&](int32_t* f) { KZdeck_write_title_v2(f); }), 0, 0, 0,
         "TITLE VXv2.0 for VOXARA V11.0", 0},
    };
    kz_test::TempDir dir;
    const std::string path = dir.file("EXEC.INP");
    // Remembers the writer across rows. The first row must bring its own cards, because calling an
    // empty std::function throws.
    std::function<void(Flags&)> last;
    for (const Worked& c : cases) {
        if (c.cards) last = c.cards;
        // The deck is written anew even for a row that reuses the earlier cards, so no row depends
        // on the file a previous one left behind.
        const Flags flags = write_deck(path, last);
        // Must stop the test here, as back() on an empty vector is undefined.
        ASSERT_FALSE(flags.empty()) << c.what;
        EXPECT_EQ(flags.back(), c.flag) << c.what;
        const auto lines = lines_of(path);
        // A row without text and without columns checks the flag only.
        if (c.text.empty() && c.to == 0) continue;
        ASSERT_GT(lines.size(), c.line) << c.what;
        const std::string& l = lines[c.line];
        // Columns count from 1 and include both ends: 16 to 30 becomes substr(15, 15). A line
        // shorter than the first column yields an empty string, which fails the comparison with a
        // message, where substr could throw.
        const std::string got = c.to == 0 ? l : (l.size() >= c.from ? l.substr(c.from - 1, c.to - c.from + 1) : "");
        EXPECT_EQ(got, c.text) << c.what << ": " << l;
    }
}

// Checks how many lines each routine writes and how they are numbered, using only the first 15
// columns. The numeric arrays can therefore stay zero wherever their values fall outside that
// stretch.
TEST(DeckCards, CountsAndNumbering) {
    kz_test::TempDir dir;
    const std::string path = dir.file("EXEC.INP");
    struct Case {
        const char* what;
        std::function<void(Flags&)> cards;
        std::vector<std::string> keys_and_numbers;  // columns 1-15 of each line
    };
    // Two tetrahedra of four nodes each, with one marker per element in rubber: 0 makes a SOLID
    // card and 1 a RUBB card. The two kinds run separate counters, so both cards carry number 1.
    const int32_t tets[8] = {0, 1, 2, 3, 1, 2, 3, 4}, rubber[2] = {0, 1}, pairs[10] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
    const float reals[5] = {}, vectors[15] = {};
    const int32_t n0 = 0, n1 = 1, n2 = 2, n3 = 3, n14 = 14, groups[5] = {1, 1, 1, 2, 2}, n5 = 5;
    const float times[14] = {};
    const int32_t divs[14] = {};
    // Two rows of two values, stored row by row. Columns 1 to 15 show only the first value of a
    // row, so the expected lines hold 0.1 and 0.2 and not 2.0 and 4.0.
    const double rows[4] = {0.1, 2.0, 0.2, 4.0};
    const std::vector<Case> cases = {
        {"solid then rubber, each counted from 1",
         one([&](int32_t* f) { KZdeck_write_solids(&n2, rubber, tets, f); }), {"SOLID         1", "RUBB          1"}},
        {"gap groups of 3 and 2 with first numbers 0 and 3",
         [&](Flags& fl) {
             int32_t f = 0;
             // The first argument is the number of gaps already written, not the number of the
             // first card: 0 gives cards 1 to 3, and 3 in the next call gives cards 4 and 5.
             KZdeck_write_gaps(&n0, &n3, pairs, reals, vectors, &f);
             // The next call overwrites f, so the flag has to be saved after each routine or an
             // early failure would be lost.
             fl.push_back(f);
             // Moves past the three gaps already written: two nodes, one real and three vector
             // components each, hence the offsets 6, 3 and 9.
             KZdeck_write_gaps(&n3, &n2, pairs + 6, reals + 3, vectors + 9, &f);
             fl.push_back(f);
         },
         {"GAP           1", "GAP           2", "GAP           3", "GAP           4", "GAP           5"}},
        {"truss PROPT per bar with its group, then the tables",
         [&](Flags& fl) {
             int32_t f = 0;
             KZdeck_write_propt_truss(&n5, groups, &f);
             fl.push_back(f);
             KZdeck_write_trstb(&n1, &n2, rows, &f);
             fl.push_back(f);
             // A table with no rows still writes its head line, "TRSTB    2    0", and nothing
             // after it.
             KZdeck_write_trstb(&n2, &n0, rows, &f);
             fl.push_back(f);
         },
         {"PROPT   15     ", "PROPT   15     ", "PROPT   15     ", "PROPT   25     ", "PROPT   25     ",
          "TRSTB    1    2", " 1.00000000E-01", " 2.00000000E-01", "TRSTB    2    0"}},
        {"BODY with no triangles", one([&](int32_t* f) { KZdeck_write_body(&n1, &n0, pairs, f); }),
         {"BODY     1     "}},
        {"nodes: CNTND alone for no node", one([&](int32_t* f) { KZdeck_write_nodes(&n0, reals, f); }),
         {"CNTND          "}},
        {"KUKAN of 1 point: nothing", one([&](int32_t* f) { KZdeck_write_kukan(&n1, times, divs, f); }), {}},
    };
    for (const Case& c : cases) {
        const Flags flags = write_deck(path, c.cards);
        // Here all recorded flags are checked, not just the last, because some cases call several
        // routines.
        for (int32_t f : flags) EXPECT_EQ(f, 0) << c.what;
        const auto lines = lines_of(path);
        // The exact count catches a surplus line as well as a lost one, and keeps the loop below
        // within both vectors. For KUKAN with one point it requires an empty deck, since a single
        // point forms no pair.
        ASSERT_EQ(lines.size(), c.keys_and_numbers.size()) << c.what;
        for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].substr(0, 15), c.keys_and_numbers[k]) << c.what;
    }
    // the running numbers of PROPT are the card numbers within the call
    const auto lines = (write_deck(path, one([&](int32_t* f) { KZdeck_write_propt_truss(&n5, groups, f); })),
                        lines_of(path));
    ASSERT_EQ(lines.size(), 5u);
    // Group 2 and the fixed digit 5 end in column 10, and the card number fills columns 11 to 20.
    // The number runs on to 5 across the change of group.
    EXPECT_EQ(lines[4], "PROPT   25         5");
    // more than 13 time points: nothing written, the flag set
    const Flags f14 = write_deck(path, one([&](int32_t* f) { KZdeck_write_kukan(&n14, times, divs, f); }));
    // Thirteen points are the most accepted: they make 12 pairs, which fill four cards of three.
    // With 14 the routine refuses the whole call, so the file has no partial output.
    EXPECT_EQ(f14.back(), 1);
    EXPECT_TRUE(lines_of(path).empty());
}

// Codes that have a single column on the PROPT card accept 0 to 9. Both ways out of this range are
// tried, a second digit and a minus sign.
TEST(DeckCards, OneDigitCodesThatDoNotFitSetTheFlag) {
    kz_test::TempDir dir;
    const std::string path = dir.file("EXEC.INP");
    // The first card holds 3, 1 and 0, which all fit. On the second, 10 and -1 need two columns
    // each and turn into one asterisk apiece, while the 1 between them is still written.
    const int32_t n2 = 2, c1[2] = {3, 10}, c2[2] = {1, 1}, c3[2] = {0, -1};
    const float r[2] = {1.5f, 2.5f};
    const Flags flags = write_deck(path, one([&](int32_t* f) {
        KZdeck_write_propt_solid_v1(&n2, c1, c2, r, r, r, r, r, r, c3, r, r, r, f);
    }));
    EXPECT_EQ(flags.back(), 1);
    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 2u);  // the card is still written, with its asterisks
    EXPECT_EQ(lines[0].substr(0, 20), "PROPT3 102         1");
    EXPECT_EQ(lines[1].substr(0, 20), "PROPT* 1*2         2");
    // 20 columns of keyword, codes and number, then nine reals of ten columns each.
    EXPECT_EQ(lines[0].size(), 110u);
}

// Follows one file through append, replace and append again, then through opens that must fail.
// The steps build on each other: the later ones rely on what the file holds, and on whether a deck
// is still open, after the earlier ones.
TEST(DeckUnits, OpenNewAppendAndClose) {
    kz_test::TempDir dir;
    const std::string path = dir.file("EXEC.INP");
    // The name travels with an explicit length, so its terminating zero does not decide where it
    // ends.
    const int32_t len = static_cast<int32_t>(path.size());
    int32_t flag = -1;
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the deck unit opens the same file.
        std::ofstream(path) << std::string(300, 'x') << "\nsecond line longer than a hundred " << std::string(150, 'y')
                            << "\n";
    }
    // appending finds the end of lines longer than 100 characters
    KZdeck_open_append(path.c_str(), &len, &flag);
    EXPECT_EQ(flag, 0);
    KZdeck_write_end(&flag);
    // Close before reading the file back, so that the card is no longer held in a buffer.
    KZdeck_close(&flag);
    auto lines = lines_of(path);
    // Two old lines and the new card. An append that lost its place in a long line would change
    // this count or the length of the first line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 300u);
    // The keyword is padded to five columns, so END keeps two trailing blanks.
    EXPECT_EQ(lines[2], "END  ");
    // a new deck replaces the longer one
    KZdeck_open_new(path.c_str(), &len, &flag);
    EXPECT_EQ(flag, 0);
    KZdeck_write_end(&flag);
    KZdeck_close(&flag);
    // Compares the whole file, so anything left over from the longer deck would show.
    EXPECT_EQ(deck_test::text_of(path), "END  \n");
    // an empty file: the first card is the first line
    { std::ofstream(path, std::ios::trunc); }
    KZdeck_open_append(path.c_str(), &len, &flag);
    EXPECT_EQ(flag, 0);
    KZdeck_write_title_v1(&flag);
    KZdeck_close(&flag);
    EXPECT_EQ(flag, 0);
    // The card must start at the very first byte, with no blank line in front of it.
    EXPECT_EQ(deck_test::text_of(path), "TITLE VXv1.0 for VOXARA V11.0\n");
    // a missing file cannot be appended to; a card without an open deck fails
    const std::string missing = dir.file("none/EXEC.INP");
    const int32_t mlen = static_cast<int32_t>(missing.size());
    KZdeck_open_append(missing.c_str(), &mlen, &flag);
    // The folder "none" does not exist, so neither append nor open-new can succeed. Opening a new
    // deck does not create folders.
    EXPECT_EQ(flag, 1);
    KZdeck_open_new(missing.c_str(), &mlen, &flag);
    EXPECT_EQ(flag, 1);
    // The last deck was closed above and both opens since then failed, so no unit is open at this
    // point. Moving this call before the close would test something else.
    KZdeck_write_end(&flag);
    EXPECT_EQ(flag, 1);
    // only name_length characters of the name count
    const std::string longer = path + "-not-this";
    // len is still the length of path, so the suffix is cut off and path itself is opened.
    KZdeck_open_new(longer.c_str(), &len, &flag);
    EXPECT_EQ(flag, 0);
    KZdeck_close(&flag);
    // The file held a title line until now. Finding it empty proves that the shortened name was
    // used and that opening a new deck without writing a card empties it.
    EXPECT_TRUE(deck_test::text_of(path).empty());
}

// ---- every card kind read back by a Fortran program with the layouts of the card tables ----
namespace {

// The reader: one output line per card, the keyword and the card's values as reals (ints converted) in card
// order; the title line as it stands; TRSTB rows as "TROW ".
const char* kFortranReader = R"f(program deckread
  implicit none
  character(len=300) :: line
  character(len=8) :: arg
  integer :: ver, ios, k, n, ia(20)
  double precision :: da(20)
  call get_command_argument(1, arg)
  read(arg, *) ver
  open(10, file=trim(get_path()), status='old', action='read')
  do
    read(10, '(A)', iostat=ios) line
    if (ios /= 0) exit
    select case (line(1:5))
    case ('TITLE')
      write(*, '(A)') line(1:29)
    case ('CNTND')
      call ir('CNTND', '(10X,I10)', 1, 0)
    case ('NODE ')
      call ir('NODE ', '(5X,I10,1P,3E15.8)', 1, 3)
    case ('CNTEL')
      if (ver == 1) call ir('CNTEL', '(5X,3I10)', 3, 0)
      if (ver == 2) call ir('CNTEL', '(5X,5I10)', 5, 0)
    case ('SOLID')
      call ir('SOLID', '(5X,5I10,4X,I1)', 6, 0)
    case ('RUBB ')
      call ir('RUBB ', '(5X,5I10)', 5, 0)
    case ('SHELL')
      call ir('SHELL', '(5X,4I10,I5,E10.3)', 5, 1)
    case ('GAP  ')
      if (ver == 1) call ir('GAP  ', '(5X,3I10,1P,4E15.8)', 3, 4)
      if (ver == 2) call ir('GAP  ', '(5X,6I10)', 6, 0)
    case ('TRUSS')
      call ir('TRUSS', '(5X,3I10)', 3, 0)
    case ('CNTRL')
      if (ver == 1) then
        ia(1) = 0
        if (line(7:10) == 'REST') ia(1) = 1
        read(line, '(10X,I3,I2,3E10.3,I10,I8,15X,I1,2I1,F9.0,F10.0,F10.3)') ia(2), ia(3), da(1:3), ia(4:8), da(4:6)
        write(*, '(A5,*(1X,ES25.16E3))') 'CNTRL', dble(ia(1:3)), da(1:3), dble(ia(4:8)), da(4:6)
      else
        read(line, '(5X,4I1,1X,I3,I2,3E10.3,I10,I8,15X,I1,2I1,F9.0,F10.0,F10.3)') ia(1:6), da(1:3), ia(7:11), da(4:6)
        write(*, '(A5,*(1X,ES25.16E3))') 'CNTRL', dble(ia(1:6)), da(1:3), dble(ia(7:11)), da(4:6)
      end if
    case ('CNTR2')
      n = 4
      if (ver == 2) n = 5
      read(line, '(5X,F10.3,I5,2I3,I4,I3)') da(1), ia(1:n)
      write(*, '(A5,*(1X,ES25.16E3))') 'CNTR2', da(1), dble(ia(1:n))
    case ('CNTR3')
      call ir('CNTR3', '(10X,8I5)', 8, 0)
    case ('PRPLT')
      call ir('PRPLT', '(10X,2I1,3X,I5,E15.8)', 3, 1)
    case ('PRPL2')
      call ir('PRPL2', '(10X,13I1,7X,I3)', 14, 0)
    case ('CNTLP')
      call ir('CNTLP', '(10X,2I5)', 2, 0)
    case ('CNTPR')
      call ir('CNTPR', '(8X,2I1,1P,6E10.3)', 2, 6)
    case ('PROPT')
      select case (line(10:10))
      case ('1', '2', '6')
        if (ver == 1) call ir('PROPT', '(5X,I1,1X,2I1,I1,I10,1P,9E10.3)', 5, 9)
        if (ver == 2) call ir('PROPT', '(5X,4I1,I1,I10,1P,9E10.3)', 6, 9)
      case ('3')
        call ir('PROPT', '(7X,I1,1X,I1,I10,1P,4E10.3)', 3, 4)
      case ('4')
        call ir('PROPT', '(5X,2I1,I1,1X,I1,I10,1P,4E10.3,20X,2E10.3)', 5, 6)
      case ('5')
        call ir('PROPT', '(5X,I4,I1,I10)', 3, 0)
      end select
    case ('TRSTB')
      call ir('TRSTB', '(5X,2I5)', 2, 0)
      do k = 1, ia(2)
        read(10, '(A)') line
        call ir('TROW ', '(1P,2E15.8)', 0, 2)
      end do
    case ('KUKAN')
      read(line, '(5X,3(E15.7,I10))') (da(k), ia(k), k = 1, 3)
      write(*, '(A5,*(1X,ES25.16E3))') 'KUKAN', (da(k), dble(ia(k)), k = 1, 3)
    case ('NGLD ')
      call ir('NGLD ', '(5X,I5)', 1, 0)
    case ('NLOAD')
      call ir('NLOAD', '(5X,2I5,I10)', 3, 0)
    case ('TBLLD')
      call ir('TBLLD', '(5X,2E15.7)', 0, 2)
    case ('LOAD ')
      call ir('LOAD ', '(5X,2I5)', 2, 0)
    case ('FORCE')
      call ir('FORCE', '(5X,I10,6E15.8)', 1, 6)
    case ('DIRFC')
      call ir('DIRFC', '(5X,3I10,E15.8)', 3, 1)
    case ('DISP ')
      call ir('DISP ', '(5X,I10,6E15.8)', 1, 6)
    case ('PRESS')
      call ir('PRESS', '(5X,3I10,E15.8)', 3, 1)
    case ('NGLK ')
      call ir('NGLK ', '(5X,I5)', 1, 0)
    case ('NPLNK')
      call ir('NPLNK', '(5X,I5,I7)', 2, 0)
    case ('PLNK ')
      call ir('PLNK ', '(5X,I10,I6)', 2, 0)
    case ('VEL  ')
      call ir('VEL  ', '(5X,I5,3E15.8)', 1, 3)
    case ('SPLNK')
      call ir('SPLNK', '(5X,2I10,I6)', 3, 0)
    case ('NBODY')
      call ir('NBODY', '(5X,I5)', 1, 0)
    case ('BODY ')
      call ir('BODY ', '(5X,I5,I10)', 2, 0)
    case ('CSURF')
      call ir('CSURF', '(5X,3I10)', 3, 0)
    case ('CBODY')
      if (ver == 1) call ir('CBODY', '(5X,2I5)', 2, 0)
      if (ver == 2) call ir('CBODY', '(5X,2I5,2E10.3)', 2, 2)
    case ('END  ')
      write(*, '(A)') 'END  '
    case default
      write(*, '(A)') 'UNKNOWN ' // trim(line)
    end select
  end do
contains
  function get_path() result(p)
    character(len=1024) :: p
    call get_command_argument(2, p)
  end function
  subroutine ir(key, fmt, ni, nr)
    character(len=*), intent(in) :: key, fmt
    integer, intent(in) :: ni, nr
    read(line, fmt) ia(1:ni), da(1:nr)
    write(*, '(A5,*(1X,ES25.16E3))') key, dble(ia(1:ni)), da(1:nr)
  end subroutine
end program deckread
)f";

struct Card {
    // The keyword padded to five columns, or the complete title line. A key longer than five
    // characters is how the comparison recognises a title, which has no values.
    std::string key;
    // The card's values in the order the reader prints them, integers first as reals, which need
    // not be their order on the card.
    std::vector<double> v;
};

// Writes one deck of the version holding every card kind; the cards as the reader must see them.
std::vector<Card> every_card(const std::string& path, int version) {
    // Filled side by side with the deck: each routine call is followed by the cards it must
    // produce, so the two must be kept in the same order. The routines count from 1 while the
    // arrays hold nodes from 0, so most expected node numbers are one higher than the input.
    std::vector<Card> want;
    auto add = [&](const char* key, std::vector<double> v) { want.push_back({key, std::move(v)}); };
    write_deck(path, [&](Flags& flags) {
        int32_t f = 0;
        // Saves the current flag. It follows the calls after a comma, so that writing a card and
        // recording its flag stay one statement.
        auto done = [&] { flags.push_back(f); };
        const int32_t n0 = 0, n1 = 1, n2 = 2, n3 = 3;
        if (version == 1) {
            KZdeck_write_title_v1(&f);
            add("TITLE VXv1.0 for VOXARA V11.0", {});
        } else {
            KZdeck_write_title_v2(&f);
            add("TITLE VXv2.0 for VOXARA V11.0", {});
        }
        done();
        const float xyz[6] = {1.5f, -2.25f, 3.0f, 0.125f, 4000.0f, -0.005f};
        KZdeck_write_nodes(&n2, xyz, &f), done();
        add("CNTND", {2});
        add("NODE ", {1, 1.5, -2.25, 3.0});
        add("NODE ", {2, 0.125, 4000.0, -0.005});
        if (version == 1) {
            KZdeck_write_cntel_v1(&n2, &n1, &n2, &f), done();
            add("CNTEL", {2, 1, 2});
        } else {
            const int32_t n4 = 4;
            KZdeck_write_cntel_v2(&n1, &n1, &n2, &n1, &n4, &f), done();
            add("CNTEL", {1, 1, 2, 1, 4});
        }
        // In version 2 the second tetrahedron is marked as rubber, which covers the RUBB card.
        // Version 1 keeps both as SOLID, and the second card is then numbered 2.
        const int32_t tets[8] = {0, 1, 2, 3, 1, 2, 3, 4}, rubber[2] = {0, version == 2 ? 1 : 0};
        KZdeck_write_solids(&n2, rubber, tets, &f), done();
        add("SOLID", {1, 1, 2, 3, 4, 4});
        if (version == 1)
            add("SOLID", {2, 2, 3, 4, 5, 4});
        else
            add("RUBB ", {1, 2, 3, 4, 5});
        const int32_t tri[3] = {0, 1, 2};
        const float thick = 0.75f;
        KZdeck_write_shells(&n1, tri, &thick, &f), done();
        // Nodes 0, 1, 2 come back as 1, 3, 2: shifted by one and with the last two swapped, which
        // reverses the direction around the triangle. CSURF cards below do the same.
        add("SHELL", {1, 1, 3, 2, 3, 0.75});
        if (version == 1) {
            const int32_t pairs[4] = {0, 1, 2, 3};
            const float reals[2] = {0.25f, 0.75f}, vec[6] = {1, 0, 0, 0, -1, 0.5f};
            // Three gaps count as already written, so the cards are numbered 4 and 5.
            KZdeck_write_gaps(&n3, &n2, pairs, reals, vec, &f), done();
            add("GAP  ", {4, 1, 2, 0.25, 1, 0, 0});
            add("GAP  ", {5, 3, 4, 0.75, 0, -1, 0.5});
        } else {
            const int32_t six[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
            // Version 2 gap cards carry six nodes and no number of their own, so the first value
            // expected is already a node.
            KZdeck_write_gaps2(&n2, six, &f), done();
            add("GAP  ", {1, 2, 3, 4, 5, 6});
            add("GAP  ", {7, 8, 9, 10, 11, 12});
            const int32_t bars[4] = {5, 6, 7, 8};
            // The first argument is again an offset: after two earlier bars the cards are numbered
            // 3 and 4.
            KZdeck_write_trusses(&n2, &n2, bars, &f), done();
            add("TRUSS", {3, 6, 7});
            add("TRUSS", {4, 8, 9});
        }
        // control and material cards
        const float thres = 0.5f, coeff = 0.125f, mem = 3000.0f, brk = 2500.0f, alpha = 1.5f, arc = 2.5f;
        const int32_t lsolid[3] = {1, 2, 3}, lshell[3] = {4, 5, 6}, gpu = 1, cores = 8, steps[4] = {7, 3, 4, 5};
        if (version == 1) {
            const int32_t restart = 1, loop = 12, s1 = 3, ascii = 1, kind = 2, print = 1, pre = 0;
            KZdeck_write_control_v1(&restart, &loop, &s1, &thres, &coeff, &ascii, &kind, &print, &pre, &mem, &brk,
                                    &alpha, &arc, &steps[0], &steps[1], &steps[2], &steps[3], lsolid, lshell, &gpu,
                                    &cores, &f),
                done();
            // The threshold 0.5 appears twice although it is passed once. After the kind 2 comes a
            // 1 that no argument supplies, then print and pre. The arc value is not on this card;
            // it opens CNTR2.
            add("CNTRL", {1, 12, 3, 0.5, 0.5, 0.125, 1, 2, 1, 1, 0, 3000, 2500, 1.5});
            add("CNTR2", {2.5, 7, 3, 4, 5});
        } else {
            const int32_t restart = 0, s2[3] = {1, 0, 1}, loop = 12, ascii = 1, kind = 2, pre = 1, method = 3;
            KZdeck_write_control_v2(&restart, s2, &loop, &thres, &coeff, &ascii, &kind, &pre, &mem, &alpha, &arc,
                                    &steps[0], &steps[1], &steps[2], &steps[3], &method, lsolid, lshell, &gpu, &cores,
                                    &f),
                done();
            // After the loop count 12 stands a constant 0 where version 1 has its s1 value.
            add("CNTRL", {0, 1, 0, 1, 12, 0, 0.5, 0.5, 0.125, 1, 2, 1, 0, 1, 3000, 3000, 1.5});
            add("CNTR2", {2.5, 7, 3, 4, 5, 3});
        }
        // The shell limits come first on the card, although the solid limits are passed first.
        add("CNTR3", {4, 5, 6, 1, 2, 3, 1, 8});
        const int32_t sw[13] = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1}, oab = 1, itype = 0, ostep = 10, orst = 2;
        const double otime = 0.25;
        KZdeck_write_prplt(&oab, &itype, &ostep, &otime, sw, &orst, &f), done();
        add("PRPLT", {1, 0, 10, 0.25});
        add("PRPL2", {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 2});
        const int32_t astep = 3, enm = 100;
        KZdeck_write_cntlp(&astep, &enm, &f), done();
        add("CNTLP", {3, 100});
        const float v[6] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
        KZdeck_write_cntpr(&n0, &n2, v, &f), done();
        // The card rearranges the input to v[1], v[0], v[5], v[2], v[3], v[4]. All six values
        // differ, so any mix-up shows.
        add("CNTPR", {0, 2, 1.5, 0.5, 5.5, 2.5, 3.5, 4.5});
        const int32_t c1[2] = {1, 9}, c2[2] = {1, 0}, c3[2] = {0, 2}, c4[2] = {3, 4};
        // One row per property and one column per card, so r[k] can be passed directly as the
        // array of property k.
        const float r[9][2] = {{1, 2}, {0.25f, 0.5f}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}};
        auto propt_reals = [&](int i) {
            // Order of the nine reals on the card, which differs from the argument order: card 0
            // starts 0.25, 1, 9, 3.
            return std::vector<double>{r[1][i], r[0][i], r[5][i], r[2][i], r[3][i], r[4][i], r[6][i], r[7][i], r[8][i]};
        };
        auto with = [](std::vector<double> head, const std::vector<double>& tail) {
            head.insert(head.end(), tail.begin(), tail.end());
            return head;
        };
        if (version == 1) {
            KZdeck_write_propt_solid_v1(&n2, c1, c2, r[0], r[1], r[2], r[3], r[4], r[5], c3, r[6], r[7], r[8], &f),
                done();
            KZdeck_write_propt_shell_v1(&n1, c1, c2, r[0], r[1], r[2], r[3], r[4], r[5], c3, r[6], r[7], r[8], &f),
                done();
            // Codes c1, c2 and c3, then 2 for the solid routine, then the card number. The shell
            // card below has 1 in the place of the 2.
            add("PROPT", with({1, 1, 0, 2, 1}, propt_reals(0)));
            add("PROPT", with({9, 0, 2, 2, 2}, propt_reals(1)));
            add("PROPT", with({1, 1, 0, 1, 1}, propt_reals(0)));
            const float gv[6] = {1, 2, 3, 4, 5, 6}, gval[2] = {0.5f, 0.25f};
            // gv holds three components for each card and gval one value, so the second card takes
            // 4, 5, 6 and 0.25.
            KZdeck_write_propt_gap(&n2, gv, gval, &f), done();
            add("PROPT", {0, 3, 1, 1, 2, 3, 0.5});
            add("PROPT", {0, 3, 2, 4, 5, 6, 0.25});
        } else {
            KZdeck_write_propt_solid_v2(&n1, c1, c2, c3, r[0], r[1], r[2], r[3], r[4], r[5], c4, r[6], r[7], r[8], &f),
                done();
            KZdeck_write_propt_shell_v2(&n1, c1, c2, c3, r[0], r[1], r[2], r[3], r[4], r[5], c4, r[6], r[7], r[8], &f),
                done();
            KZdeck_write_propt_solid_alt(&n1, c1, c2, c3, r[0], r[1], r[2], r[3], r[4], r[5], c4, r[6], r[7], r[8],
                                         &f),
                done();
            add("PROPT", with({1, 1, 0, 3, 2, 1}, propt_reals(0)));
            add("PROPT", with({1, 1, 0, 3, 1, 1}, propt_reals(0)));
            // The alternative solid routine gets the same arguments as the plain one, and its card
            // differs only in the digit 6 instead of 2.
            add("PROPT", with({1, 1, 0, 3, 6, 1}, propt_reals(0)));
            // The offsets of 1 select the second entry of every array, so the card must hold 9, 0
            // and the second column of r. Its reals have an order of their own, with r[3] before
            // r[2].
            KZdeck_write_propt_rubber(&n1, c1 + 1, c2 + 1, r[0] + 1, r[1] + 1, r[2] + 1, r[3] + 1, r[4] + 1, r[5] + 1,
                                      &f),
                done();
            add("PROPT", {9, 0, 0, 4, 1, 2, 0.5, 6, 4, 8, 10});
            const int32_t groups[2] = {1, 2};
            KZdeck_write_propt_truss(&n2, groups, &f), done();
            add("PROPT", {1, 5, 1});
            add("PROPT", {2, 5, 2});
            const double rows[4] = {0.01, 250.0, 0.02, 500.0};
            KZdeck_write_trstb(&n2, &n2, rows, &f), done();
            add("TRSTB", {2, 2});
            add("TROW ", {0.01, 250.0});
            add("TROW ", {0.02, 500.0});
        }
        // load section
        const float times[5] = {0, 0.25f, 0.5f, 0.75f, 1}, fac[2] = {0, 1.5f};
        const int32_t divs[5] = {0, 1, 2, 3, 4}, n5 = 5;
        KZdeck_write_kukan(&n5, times, divs, &f), done();
        add("KUKAN", {0.25, 1, 0.5, 2, 0.75, 3});
        // The second card has only one pair left. Fortran reads the blank fields after it as zero,
        // hence the four zeros.
        add("KUKAN", {1, 4, 0, 0, 0, 0});
        KZdeck_write_ngld(&n1, &f), done();
        add("NGLD ", {1});
        KZdeck_write_nload(&n1, &n2, &n3, &f), done();
        add("NLOAD", {1, 2, 3});
        // Starts at the fourth time, so the two cards pair 0.75 with 0 and 1 with 1.5.
        KZdeck_write_tblld(&n2, times + 3, fac, &f), done();
        add("TBLLD", {0.75, 0});
        add("TBLLD", {1, 1.5});
        KZdeck_write_load(&f), done();
        add("LOAD ", {1, 1});
        const float force[3] = {12.5f, 0, -1}, rot[3] = {0, 0.5f, 0}, disp[3] = {0.125f, 0, -0.25f};
        KZdeck_write_force(&n0, force, rot, &f), done();
        add("FORCE", {1, 12.5, 0, -1, 0, 0.5, 0});
        KZdeck_write_disp(&n1, disp, &f), done();
        add("DISP ", {2, 0.125, 0, -0.25, 0, 0, 0});
        const int32_t dir[2] = {7, 9};
        const float dval = -2.5f;
        KZdeck_write_dirfc(&n2, dir, &dval, &f), done();
        // Only the first argument is shifted by one; the two entries of dir are written as they
        // are.
        add("DIRFC", {3, 7, 9, -2.5});
        const int32_t face[3] = {4, 5, 6};
        KZdeck_write_press(face, &dval, &f), done();
        add("PRESS", {5, 6, 7, -2.5});
        KZdeck_write_nglk(&n1, &f), done();
        add("NGLK ", {1});
        const int32_t lnodes[2] = {3, 4}, code = 2000;
        KZdeck_write_plnk(&n1, &n2, lnodes, &code, &f), done();
        add("NPLNK", {1, 2});
        // One NPLNK head with the number of nodes, then one PLNK card for each node, all with the
        // same code.
        add("PLNK ", {4, 2000});
        add("PLNK ", {5, 2000});
        const float vel[3] = {1, 2, 3};
        KZdeck_write_vel(&n2, vel, &f), done();
        add("VEL  ", {2, 1, 2, 3});
        const int32_t tie[2] = {4, 9};
        KZdeck_write_splnk(&n1, tie, &f), done();
        // The pair (4, 9) is written in reverse as 10 and 5, followed by a constant that no
        // argument supplies.
        add("SPLNK", {10, 5, 111000});
        KZdeck_write_nbody(&n2, &f), done();
        add("NBODY", {2});
        KZdeck_write_body(&n1, &n1, tri, &f), done();
        add("BODY ", {1, 1});
        add("CSURF", {1, 3, 2});
        // A body without triangles writes its head card and no CSURF cards.
        KZdeck_write_body(&n2, &n0, tri, &f), done();
        add("BODY ", {2, 0});
        if (version == 1) {
            KZdeck_write_cbody(&n1, &n2, &f), done();
            add("CBODY", {1, 2});
        } else {
            const float fric = 0.25f, speed = 1.5f;
            KZdeck_write_cbody2(&n1, &n2, &fric, &speed, &f), done();
            add("CBODY", {1, 2, 0.25, 1.5});
        }
        KZdeck_write_end(&f), done();
        add("END  ", {});
    });
    return want;
}

}  // namespace

// Writes one deck per version, has the Fortran reader print every card's values, and compares them
// with the list built during writing. This catches values in the wrong columns, since the reader
// splits each line by its own fixed formats.
TEST(DeckCards, EveryCardReadBackByFortran) {
    // Without the compiler the test is skipped and not failed, so the remaining tests can run on
    // any machine with a shell.
    if (std::system("command -v gfortran >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gfortran";
    kz_test::TempDir dir;
    {
        // The inner block closes the stream, so the source is complete on disk before the compiler
        // reads it.
        std::ofstream src(dir.file("deckread.f90"));
        src << kFortranReader;
    }
    // The compiler's messages go to a log that is shown only if the build fails. The quotes keep a
    // folder name with spaces in one piece.
    const std::string build = "cd '" + dir.path() + "' && gfortran -o deckread deckread.f90 >build.log 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << deck_test::text_of(dir.file("build.log"));
    for (int version : {1, 2}) {
        const std::string deck = dir.file("EXEC" + std::to_string(version) + ".INP");
        const std::vector<Card> want = every_card(deck, version);
        const std::string out = dir.file("read" + std::to_string(version) + ".txt");
        // Error messages join the normal output in one file, so if the reader stops on a bad field
        // the failure text shows its message after the last cards it read.
        const std::string run = "cd '" + dir.path() + "' && ./deckread " + std::to_string(version) + " '" + deck +
                                "' > '" + out + "' 2>&1";
        ASSERT_EQ(std::system(run.c_str()), 0) << deck_test::text_of(out);
        const auto got = lines_of(out);
        // Also keeps the loop within both lists. A keyword the reader does not know still gives a
        // line, starting with UNKNOWN, and fails the keyword check below.
        ASSERT_EQ(got.size(), want.size()) << deck_test::text_of(out);
        for (size_t k = 0; k < want.size(); ++k) {
            const Card& w = want[k];
            if (w.key.size() > 5) {  // the title as it stands
                EXPECT_EQ(got[k], w.key);
                continue;
            }
            ASSERT_GE(got[k].size(), 5u);
            EXPECT_EQ(got[k].substr(0, 5), w.key) << "version " << version << " card " << k;
            std::istringstream vals(got[k].substr(5));
            std::vector<double> v;
            // Ends at the first text that is not a number, so Fortran's asterisks for a value that
            // does not fit would show up as too few values.
            for (double d; vals >> d;) v.push_back(d);
            ASSERT_EQ(v.size(), w.v.size()) << "version " << version << " card " << k << ": " << got[k];
            // The tolerance is absolute up to 1 and relative above: 4000 may be off by 0.004. It
            // has to allow for the conversion to float and for the few digits a card field holds.
            for (size_t i = 0; i < v.size(); ++i)
                EXPECT_NEAR(v[i], w.v[i], 1e-6 * std::max(1.0, std::fabs(w.v[i])))
                    << "version " << version << " card " << k << " (" << w.key << ") value " << i;
        }
    }
}
