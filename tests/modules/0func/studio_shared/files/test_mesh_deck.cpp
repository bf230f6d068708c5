// The text card deck of the oldest projects read as one ROI part: cards written with their fixed-column
// formats (and once by a Fortran program), skipped records, and the decks that fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "forms/KZforms_mesh.h"
#include "files/KZfiles.h"
#include "recio/recio.h"
#include "test_util.h"

namespace {

namespace rio = kz::pf::recio;

std::string card(const char* fmt, const std::vector<rio::OutValue>& v) {
    std::string r;
    EXPECT_EQ(rio::format_record(fmt, v, &r), rio::kOk) << fmt;
    return r;
}
std::string title(const std::string& t) { return card("(A5,A75)", {std::string("TITLE"), t}); }
std::string capa(double v) { return card("(A5,1PE15.8)", {std::string("CAPA "), v}); }
std::string cntnd(long long n) { return card("(A5,5X,I10)", {std::string("CNTND"), n}); }
std::string node(long long no, double x, double y, double z) {
    return card("(A5,I7,1P,3E15.8)", {std::string("NODE "), no, x, y, z});
}
std::string cntel(long long nsolid, long long nshell) { return card("(A5,2I10)", {std::string("CNTEL"), nsolid, nshell}); }
std::string shell(long long no, long long a, long long b, long long c) {
    return card("(A5,4I7)", {std::string("SHELL"), no, a, b, c});
}
std::string solid(long long no) { return card("(A5,5I7)", {std::string("SOLID"), no, 1LL, 2LL, 3LL, 4LL}); }

struct Record {
    PRJform_mesh m{};
    Record() { KZfiles_convert_mesh_initial(&m); }
    ~Record() { KZforms_free_mesh(&m); }
};

class Deck : public ::testing::Test {
protected:
    int read(const std::vector<std::string>& lines, Record& r) {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << "\n";
        out.close();
        return KZfiles_read_mesh_deck(path.c_str(), &r.m);
    }
    kz_test::TempDir dir;
    std::string path = dir.file("prj.mesh");
};

std::vector<std::string> good_deck() {
    return {"first line of the file", title("a femur"), "between", capa(125.0), "again", cntnd(4),
            node(1, 0, 0, 0), node(2, 1.5, 0, 0), node(3, 0, 2.25, -1e-3), node(4, 0, 0, 3e4),
            node(5, 9, 9, 9),  // beyond the count: skipped by the search for CNTEL
            cntel(0, 2), shell(1, 1, 2, 3), "* a comment", solid(1), shell(2, 1, 3, 4), "END"};
}

TEST_F(Deck, OnePartFromTheCards) {
    Record r;
    ASSERT_EQ(read(good_deck(), r), 1);
    const PRJform_mesh& m = r.m;
    EXPECT_EQ(m.partflag[0], 1);
    EXPECT_DOUBLE_EQ(m.capa_org[0], 125.0);
    ASSERT_EQ(m.nnodes[0], 4);
    ASSERT_EQ(m.nshell[0], 2);
    EXPECT_EQ(std::vector<float>(m.coords[0], m.coords[0] + 12),
              std::vector<float>({0, 0, 0, 1.5f, 0, 0, 0, 2.25f, -1e-3f, 0, 0, 3e4f}));
    // a SHELL card lists first, third, second corner, counted from 1
    EXPECT_EQ(std::vector<int32_t>(m.shlist[0], m.shlist[0] + 6), std::vector<int32_t>({0, 2, 1, 0, 3, 2}));
    // everything else keeps its initial value
    EXPECT_EQ(m.mstype[0], 0);
    EXPECT_EQ(m.roi_name[0][0], '\0');
    EXPECT_EQ(m.axis[2].axistype, 1);
    EXPECT_EQ(m.npoints, 0);
    EXPECT_EQ(std::string(m.magic, 8), std::string(8, '\0'));
    // a real without an exponent under the scale factor reads as a tenth of what is written
    std::vector<std::string> d = good_deck();
    d[3] = "CAPA 12.5";
    Record r2;
    ASSERT_EQ(read(d, r2), 1);
    EXPECT_DOUBLE_EQ(r2.m.capa_org[0], 1.25);
}

TEST_F(Deck, DecksThatFail) {
    struct Case {
        const char* what;
        int line;  // replaced, or -1 for none
        std::string with;
        int erase = 0;  // lines removed after it
    };
    const Case cases[] = {
        {"keys in lower case", 1, "title a femur"},
        {"no CAPA card", 3, "x"},
        {"node count 0", 5, cntnd(0)},
        {"negative node count", 5, cntnd(-2)},
        {"fewer NODE cards than the count", 9, "x", 1},  // the CNTEL card is then consumed
        {"a comment among the NODE cards", 7, "* note"},
        {"shell count 0", 11, cntel(0, 0)},
        {"fewer SHELL cards than the count", 15, "x", 1},
        {"an unreadable node number", 6, "NODE     x1 0.0"},
        {"an unreadable corner", 12, "SHELL      1      1      2    3.5"},
        {"no element cards", 11, cntel(0, 2), 5},
    };
    for (const Case& c : cases) {
        std::vector<std::string> d = good_deck();
        d[c.line] = c.with;
        d.erase(d.begin() + c.line + 1, d.begin() + c.line + 1 + c.erase);
        Record r;
        EXPECT_EQ(read(d, r), -1) << c.what;
        EXPECT_EQ(r.m.partflag[0], 0) << c.what;  // the record unchanged
        EXPECT_EQ(r.m.coords[0], nullptr) << c.what;
        EXPECT_FALSE(rio::unit_is_open(30)) << c.what;
    }
    Record r;
    EXPECT_EQ(KZfiles_read_mesh_deck(dir.file("none.mesh").c_str(), &r.m), 0);
}

// A deck written by the Fortran runtime with the same FORMAT statements: real fixed-column output with the
// scale factor.
TEST_F(Deck, WrittenByFortran) {
    if (std::system("command -v gfortran >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gfortran";
    std::ofstream(dir.file("deck.f90")) << R"(program deck
  implicit none
  integer :: i
  real :: x(3, 3)
  x = reshape([0.0, 0.0, 0.0, 12.5, -0.001, 0.0, 0.0, 3000.0, 1.0e-5], [3, 3])
  open(30, file='prj.mesh', status='replace')
  write(30, '(A5,A75)') 'TITLE', 'fortran deck'
  write(30, '(A5,1PE15.8)') 'CAPA ', 987.625
  write(30, '(A5,5X,I10)') 'CNTND', 3
  do i = 1, 3
    write(30, '(A5,I7,1P,3E15.8)') 'NODE ', i, x(:, i)
  end do
  write(30, '(A5,2I10)') 'CNTEL', 0, 1
  write(30, '(A5,4I7)') 'SHELL', 1, 1, 3, 2
  close(30)
end program deck
)";
    const std::string cmd = "cd '" + dir.path() + "' && gfortran -o deck deck.f90 >/dev/null 2>&1 && ./deck";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Record r;
    ASSERT_EQ(KZfiles_read_mesh_deck(path.c_str(), &r.m), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(r.m.capa_org[0]), 987.625f);
    EXPECT_EQ(std::vector<float>(r.m.coords[0], r.m.coords[0] + 9),
              std::vector<float>({0, 0, 0, 12.5f, -0.001f, 0, 0, 3000.0f, 1.0e-5f}));
    EXPECT_EQ(std::vector<int32_t>(r.m.shlist[0], r.m.shlist[0] + 3), std::vector<int32_t>({0, 1, 2}));
}

}  // namespace
