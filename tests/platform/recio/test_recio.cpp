#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "recio/recio.h"
#include "test_util.h"

using namespace kz::pf::recio;

namespace {

std::string fmt1(const std::string& f, const std::vector<OutValue>& v) {
    std::string r;
    EXPECT_EQ(format_record(f, v, &r), kOk) << f;
    return r;
}

struct OutCase {
    const char* fmt;
    OutValue value;
};

// One descriptor with a value each: the table that both our formatter and the Fortran
// compiler's runtime write.
std::vector<OutCase> oracle_cases() {
    std::vector<OutCase> c;
    for (const char* f : {"I6", "I6.6", "I3", "I1", "I10"})
        for (long long v : {0LL, 7LL, -7LL, 100LL, 999LL, -99LL, 123456LL, 2147483647LL}) c.push_back({f, v});
    for (const char* f : {"E15.8", "1PE15.8", "E10.3", "1PE10.3", "E15.7", "F9.0", "F10.0", "F10.3", "F5.2", "1PF10.3"})
        for (double v : {0.0, 12.5, -12.5, 3000.0, 0.0005, 1e-5, 123456789.0, -0.001, 1e150, -1e-150, 9.99999999, 0.5,
                         2.5, 0.125, 1.0 / 3.0, 99999.5, 1e-100})
            c.push_back({f, v});
    for (const char* f : {"A5", "A75", "A1"}) c.push_back({f, std::string("CNTND")});
    return c;
}

std::string fortran_literal(const OutValue& v) {
    if (auto p = std::get_if<long long>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v)) {
        char b[64];
        std::snprintf(b, sizeof b, "%.17e", *p);
        std::string s = b;
        s[s.find('e')] = 'd';
        return s;
    }
    return "'" + std::get<std::string>(v) + "'";
}

}  // namespace

TEST(RecioOutput, WorkedStrings) {
    EXPECT_EQ(fmt1("I6.6", {100LL}), "000100");
    EXPECT_EQ(fmt1("E15.8", {12.5}), " 0.12500000E+02");
    EXPECT_EQ(fmt1("1PE15.8", {12.5}), " 1.25000000E+01");
    EXPECT_EQ(fmt1("F9.0", {3000.0}), "    3000.");
    EXPECT_EQ(fmt1("I3", {1000LL}), "***");
    EXPECT_EQ(fmt1("E15.8", {1.25e150}), " 0.12500000+151");  // three-digit exponent without E
    EXPECT_EQ(fmt1("(5X,A75)", {std::string("TITLE VXv2.0")}), "     " + std::string(63, ' ') + "TITLE VXv2.0");
    EXPECT_EQ(fmt1("(5X,I7,1P,3E15.8)", {3LL, 1.0, -2.0, 0.5}),
              "           3 1.00000000E+00-2.00000000E+00 5.00000000E-01");
    EXPECT_EQ(fmt1("(5X,2I10)", {1LL, 22LL}), "              1        22");
    EXPECT_EQ(fmt1("('CNTND',5X,I5,'  END')", {12LL}), "CNTND        12  END");
    // blanks of an X before a literal are written, a trailing X is not
    EXPECT_EQ(fmt1("(I2,3X,'x')", {1LL}), " 1   x");
    EXPECT_EQ(fmt1("(I2,3X)", {1LL}), " 1");
    // values run out: output stops at the next data descriptor
    EXPECT_EQ(fmt1("(I2,' a',I2,' b')", {1LL}), " 1 a");
    // more values than descriptors: new records from the last group
    std::vector<std::string> recs;
    ASSERT_EQ(format_records("(5X,5I7)", {1LL, 2LL, 3LL, 4LL, 5LL, 6LL, 7LL}, &recs), kOk);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1], "           6      7");
    EXPECT_EQ(format_record("I5", {1.5}, &recs[0]), kErrType);
    EXPECT_EQ(format_record("(I5", {1LL}, &recs[0]), kErrFormat);
    EXPECT_EQ(format_record("F5", {1.0}, &recs[0]), kErrFormat);
}

TEST(RecioOutput, MatchesFortranRuntime) {
    if (std::system("command -v gfortran >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gfortran";
    kz_test::TempDir dir;
    auto cases = oracle_cases();
    {
        std::ofstream src(dir.file("oracle.f90"));
        src << "program oracle\n";
        for (const auto& c : cases) src << "  write(*,'(" << c.fmt << ")') " << fortran_literal(c.value) << "\n";
        src << "end program oracle\n";
    }
    std::string cmd = "cd '" + dir.path() + "' && gfortran -o oracle oracle.f90 >/dev/null 2>&1 && ./oracle > out.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream out(dir.file("out.txt"));
    std::string line;
    for (const auto& c : cases) {
        ASSERT_TRUE(std::getline(out, line));
        std::string ours;
        ASSERT_EQ(format_record(c.fmt, {c.value}, &ours), kOk);
        EXPECT_EQ(ours, line) << c.fmt << " of " << fortran_literal(c.value);
    }
}

TEST(RecioInput, ColumnsBlanksImpliedDecimalsAndScale) {
    std::vector<InValue> v;
    ASSERT_EQ(parse_record("(5X,I5,F7.2,E10.3)", "CNTND  1 2  12345          ", 0, &v), kOk);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].i, 12);           // blanks inside a field are ignored
    EXPECT_DOUBLE_EQ(v[1].r, 123.45);  // no point: the last two digits are decimals
    EXPECT_DOUBLE_EQ(v[2].r, 0.0);     // all-blank field (and past the record's end)

    struct Case {
        const char* fmt;
        const char* text;
        double want;
    };
    for (const Case& c : std::vector<Case>{{"F6.2", "   1.5", 1.5},
                                           {"E15.8", " 0.12500000E+02", 12.5},
                                           {"1PE15.8", "1.25", 0.125},      // scale applies without exponent
                                           {"1PE15.8", "1.25E+01", 12.5},   // not with one
                                           {"E10.3", "  1.5-3", 1.5e-3},    // exponent without letter
                                           {"F9.0", "    3000.", 3000.0},
                                           {"F10.3", "     -1234", -1.234}}) {
        ASSERT_EQ(parse_record(c.fmt, c.text, 1, &v), kOk) << c.fmt << " " << c.text;
        EXPECT_DOUBLE_EQ(v[0].r, c.want) << c.fmt << " " << c.text;
    }
    EXPECT_EQ(parse_record("I5", "  1x2", 1, &v), kErrValue);
    EXPECT_EQ(parse_record("F8.2", "1.2.3", 1, &v), kErrValue);
    ASSERT_EQ(parse_record("(A5,A3)", "NODE", 0, &v), kOk);
    EXPECT_EQ(v[0].s, "NODE ");
    EXPECT_EQ(v[1].s, "   ");
    // a read that needs a second record of a single buffer meets its end
    EXPECT_EQ(parse_record("I5", "    1", 2, &v), kEnd);
}

// A write the system refused is a failed close too, also when the write's own failure went unseen: the stream
// drops the bytes it could not hand over, and only its error mark tells.
TEST(RecioUnits, CloseFailsAfterARefusedWrite) {
    kz_test::TempDir dir;
    const std::string path = dir.file("EXEC.INP");
    ASSERT_EQ(unit_open(32, path, OpenMode::Replace), kOk);
    ASSERT_EQ(unit_write(32, "(A12)", {std::string("TITLE VXv2.0")}), kOk);
    int wrote = kOk;
    {
        kz_test::FileSizeLimit limit(16);  // the title fits, the next card does not
        ASSERT_TRUE(limit.ok());
        wrote = unit_write(32, "('CNTND',5X,2I10)", {10LL, 20LL});
    }
    EXPECT_EQ(wrote, kErrIo);
    EXPECT_EQ(unit_close(32), kErrIo);
    EXPECT_FALSE(unit_is_open(32));
    EXPECT_EQ(unit_close(32), kOk);  // a unit that is not open
    // a unit whose writes all went through closes well
    ASSERT_EQ(unit_open(32, path, OpenMode::Replace), kOk);
    ASSERT_EQ(unit_write(32, "(A12)", {std::string("TITLE VXv2.0")}), kOk);
    EXPECT_EQ(unit_close(32), kOk);
}

TEST(RecioUnits, WriteReadRewindAndEnd) {
    kz_test::TempDir dir;
    std::string path = dir.file("EXEC.INP");
    std::string name = path + "garbage";
    ASSERT_EQ(unit_open(32, name.c_str(), static_cast<int>(path.size()), OpenMode::Replace), kOk);
    ASSERT_EQ(unit_write(32, "(A12)", {std::string("TITLE VXv2.0")}), kOk);
    ASSERT_EQ(unit_write(32, "('CNTND',5X,2I10)", {10LL, 20LL}), kOk);
    ASSERT_EQ(unit_close(32), kOk);
    EXPECT_FALSE(unit_is_open(32));

    ASSERT_EQ(unit_open(31, path, OpenMode::Old), kOk);
    std::string rec;
    ASSERT_EQ(unit_read_record(31, &rec), kOk);
    EXPECT_EQ(rec.size(), 100u);
    EXPECT_EQ(rec.substr(0, 13), "TITLE VXv2.0 ");
    std::vector<InValue> v;
    ASSERT_EQ(unit_read(31, "(5X,5X,2I10)", 0, &v), kOk);
    EXPECT_EQ(v[1].i, 20);
    EXPECT_EQ(unit_read_record(31, &rec), kEnd);
    ASSERT_EQ(unit_rewind(31), kOk);
    ASSERT_EQ(unit_read_record(31, &rec, 5), kOk);
    EXPECT_EQ(rec, "TITLE");
    unit_close(31);

    ASSERT_EQ(unit_open(32, path, OpenMode::Append), kOk);
    ASSERT_EQ(unit_write(32, "(A3)", {std::string("END")}), kOk);
    unit_close(32);
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "TITLE VXv2.0\nCNTND             10        20\nEND\n");

    EXPECT_NE(unit_open(30, dir.file("missing"), OpenMode::Old), kOk);
    EXPECT_FALSE(unit_is_open(30));
    EXPECT_NE(unit_open(30, "x", -5, OpenMode::Replace), kOk);  // a negative length counts as 0
    EXPECT_EQ(unit_write(30, "(I1)", {1LL}), kErrUnit);
}
