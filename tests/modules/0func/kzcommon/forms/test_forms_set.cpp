/*
 * Checks that the settings writer and reader agree on a fixed image of 2060 bytes. One test fills
 * a whole PRJform_set through a table of offsets and pointers, compares the bytes on disk, then
 * reads them into a second struct. The others pin a few offsets by number and the result codes: 1
 * for success, 0 for a missing file or directory, -1 for a short file or a different tag.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "forms/KZforms_set.h"
#include "test_util.h"

namespace {

// Expands only where a variable called s is in scope, so field_table's parameter has to keep that
// name.
#define FP(name) static_cast<void*>(&s.name)

struct Field {
    int offset;
    int count;
    char kind;  // 'I' int32, 'D' float64
    const char* name;
    void* ptr;
};

// Every stored field with its file offset, as the settings file lays them out.
std::vector<Field> field_table(PRJform_set& s) {
    return {
#include "forms_set_offsets.inc"
    };
}

TEST(FormsSet, EveryFieldLandsAtItsFileOffset) {
    kz_test::TempDir dir;
    static PRJform_set s;
    std::memset(&s, 0, sizeof(s));
    std::vector<Field> fields = field_table(s);
    // distinct values per field and element
    for (size_t i = 0; i < fields.size(); ++i) {
        // For element 2 of the first field an int gets 1000 * 1 + 2 = 1002 and a double gets 1 + 2
        // / 64 = 1.03125. Sixty-fourths are exact in binary, so the checks below can use plain
        // equality.
        for (int k = 0; k < fields[i].count; ++k) {
            if (fields[i].kind == 'I')
                static_cast<int32_t*>(fields[i].ptr)[k] = static_cast<int32_t>(1000 * (i + 1) + k);
            else
                static_cast<double*>(fields[i].ptr)[k] = static_cast<double>(i + 1) + k / 64.0;
        }
    }
    const std::string path = dir.file("p.set");
    ASSERT_EQ(KZforms_write_set(path.c_str(), &s), 1);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    // Has to be fatal: the loop below indexes raw by table offsets with no bounds check of its
    // own.
    ASSERT_EQ(raw.size(), 2060u);
    EXPECT_EQ(std::memcmp(raw.data(), "SET130\0\0", 8), 0);
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        for (int k = 0; k < f.count; ++k) {
            if (f.kind == 'I') {
                int32_t v;
                std::memcpy(&v, &raw[f.offset + 4 * k], 4);
                EXPECT_EQ(v, static_cast<int32_t>(1000 * (i + 1) + k)) << f.name << "[" << k << "] @" << f.offset;
            } else {
                double v;
                // Copied out rather than cast, because a double may sit at an offset such as 988
                // that is no multiple of 8.
                std::memcpy(&v, &raw[f.offset + 8 * k], 8);
                EXPECT_EQ(v, static_cast<double>(i + 1) + k / 64.0) << f.name << "[" << k << "] @" << f.offset;
            }
        }
    }
    // read back: every field equal, allowinvert cleared
    static PRJform_set back;
    // A non-zero fill exposes any table field the reader fails to set.
    std::memset(&back, 0x55, sizeof(back));
    ASSERT_EQ(KZforms_read_set(path.c_str(), &back), 1);
    EXPECT_EQ(back.allowinvert, 0);
    // The reader does not restore this value, so it is copied over to keep it out of the
    // comparison below.
    back.allowinvert = s.allowinvert;
    std::vector<Field> fb = field_table(back);
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t bytes = static_cast<size_t>(fields[i].count) * (fields[i].kind == 'I' ? 4 : 8);
        EXPECT_EQ(std::memcmp(fields[i].ptr, fb[i].ptr, bytes), 0) << fields[i].name;
    }
}

TEST(FormsSet, NamedOffsetsOfTheReorderedFields) {
    kz_test::TempDir dir;
    static PRJform_set s;
    std::memset(&s, 0, sizeof(s));
    s.b_poissonval = 0.3;
    s.b_youngval = 1500.0;
    s.out_after_break = 77;
    s.outputtime = 2.5;
    const std::string path = dir.file("p.set");
    ASSERT_EQ(KZforms_write_set(path.c_str(), &s), 1);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    double d;
    int32_t v;
    // The offsets here are literal numbers, so they hold the layout even if the table changes.
    std::memcpy(&d, &raw[988], 8);
    EXPECT_EQ(d, 0.3);
    std::memcpy(&d, &raw[996], 8);
    EXPECT_EQ(d, 1500.0);
    std::memcpy(&d, &raw[1788], 8);
    EXPECT_EQ(d, 2.5);
    std::memcpy(&v, &raw[1984], 4);
    EXPECT_EQ(v, 77);
}

TEST(FormsSet, ShortWrongAndMissingFiles) {
    kz_test::TempDir dir;
    static PRJform_set s;
    std::memset(&s, 0, sizeof(s));
    s.meshertype = 3;
    const std::string path = dir.file("p.set");
    ASSERT_EQ(KZforms_write_set(path.c_str(), &s), 1);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    static PRJform_set back;
    EXPECT_EQ(KZforms_read_set(dir.file("none.set").c_str(), &back), 0);
    // The cuts fall at nothing, inside the tag, right after it, five bytes past it, midway, and
    // one byte short of the full 2060.
    for (size_t len : {size_t(0), size_t(5), size_t(8), size_t(13), size_t(1000), size_t(2059)}) {
        ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), len));
        EXPECT_EQ(KZforms_read_set(path.c_str(), &back), -1) << len;
    }
    raw.push_back(9);  // trailing bytes are ignored
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
    EXPECT_EQ(KZforms_read_set(path.c_str(), &back), 1);
    EXPECT_EQ(back.meshertype, 3);
    // Only the tag can cause the rejection now, since the same length was accepted just above.
    raw[5] = '1';  // "SET131"
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
    EXPECT_EQ(KZforms_read_set(path.c_str(), &back), -1);
    EXPECT_EQ(KZforms_write_set(dir.file("no/such/dir.set").c_str(), &s), 0);
}

}  // namespace
