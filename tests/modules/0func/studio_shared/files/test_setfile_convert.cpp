// Settings files of every older version written from their layouts, with a different value in every field,
// upgraded in place and compared field by field with what the current file must hold.
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

#include "set_fixture.h"

namespace setfile_convert {

using set_test::Bytes;
using set_test::read_bytes;
using set_test::write_bytes;
using Values = std::vector<std::pair<std::string, std::vector<double>>>;
using Record = std::map<std::string, std::vector<double>>;

// ---- the current layout: the fields in file order, "name kind" with i/r and an element count ----

struct Field {
    // Old layouts use the same names, so a row of an old layout finds its type and full element
    // count here.
    std::string name;
    // True for an 8-byte double, false for a 4-byte int32. This flag sets the element width
    // wherever offsets are worked out.
    bool real;
    int count;
    size_t offset;  // in the current file
};

// Order matters twice here: it fixes the byte offsets, and it fixes the field numbers that
// kOmissions counts by. A field added in the middle shifts the number of each field after it, so
// the ranges in kOmissions have to move too. Fields are packed without padding: so_auto, a 4-byte
// int, is followed directly by the double so_base.
const char* const kCurrent = R"(
phantom i meshertype i sh_create i8 sh_size r8 sh_iso1 i8 sh_iso2 i8 sh_iso3 r8 so_auto i so_base r so_min r so_max r
so_edge i14 so_mag r14 so_maxsiz r14 so_maxon i14 so_criterion r so_corenum i ftw_global_idealsize r
ftw_global_tolerance r ftw_parts i14 ftw_idealsize r14 ftw_simplify i14 ftw_tolerance r14 ftw_stop_energy r
ftw_max_iter i ftw_winding_flg i
b_proptype i b_poissonval r b_youngval r b_densityval r b_stressval r b_yieldval r b_relaxval r b_poissonflg i
b_youngflg i b_densityflg i b_stressflg i b_yieldflg i b_relaxflg i b_dens_a r b_dens_b r b_dens_lim1 i
b_dens_val1 r b_dens_lim2 i b_dens_val2 r b_yong_lim1 i b_yong_val1 r b_yong_lim2 i b_yong_val2 r b_yieldlim i
b_yieldfunc i b_ten_rel r b_com_rel r b_brstrain r b_mass1 r b_mass2 r
bsh_thick r bsh_method i bsh_cortex r bsh_cortex_dens r bsh_poisson r bsh_young r bsh_density r bsh_stress r
bsh_yield r bsh_relax r bsh_dens_lim1 i bsh_dens_val1 r bsh_dens_lim2 i bsh_dens_val2 r bsh_yong_lim1 i
bsh_yong_val1 r bsh_yong_lim2 i bsh_yong_val2 r bsh_yieldfunc i bsh_ten_rel r bsh_com_rel r bsh_brstrain r
bsh_mass1 r bsh_mass2 r
o_mat_kinds i oso_poisson r oso_young r oso_density r oso_stress r oso_yield r oso_relax r oso_yieldfunc i
oso_ten_rel r oso_com_rel r oso_brstrain r oso_mass1 r oso_mass2 r
osh_thick r osh_method i osh_poisson r osh_young r osh_density r osh_stress r osh_yield r osh_relax r
osh_yieldfunc i osh_ten_rel r osh_com_rel r osh_brstrain r osh_mass1 r osh_mass2 r
gap_interval r gap_select_l i gap_param_l r gap_coeff r
rubb_kinds i rubb_c1 r rubb_c2 r rubb_young r rubb_density r rubb_mass1 r rubb_mass2 r
forckinds i20 velokinds i5 disp_nodes i
solver_type i solver_fix i solver1 i solver2 i3 total_time r sloopauto i solvloop i thres_range r analstep i
elemnum i interval_type i outputstep i outputtime r asciiout i printout i solv_kind i solv_gpu i solv_corenum i
solv_mem i break_strain r preprocess i preprocess2 i allowinvert i coeff_dec r solalpha r arc_length r arc_step i
brkloop i tochloop i substep i loop_method i limden i limden_mult r limden_exe i limden_nso i2 limden_org r2
limden_val1 r2 limden_val2 r2 lim_break i lim_bsolid i3 lim_bshell i3 out_after_break i out_item i out_nditem i4
out_clitem i9 out_restart i use_restart i batch_flag i interupted i
)";

// Field numbers count from 1.
const std::vector<Field>& fields() {
    // Parsed once, on the first call, and kept for the whole run, so references handed out by
    // field() stay valid.
    static const std::vector<Field> list = [] {
        std::vector<Field> out;
        std::istringstream in(kCurrent);
        std::string name, kind;
        // The first 8 bytes of the file hold the magic, so phantom starts at 8, meshertype at 12,
        // sh_create at 16 and, after eight ints, sh_size at 48.
        size_t offset = 8;
        while (in >> name >> kind) {
            // A bare "i" or "r" means one element. The size test keeps std::stoi away from an
            // empty string, on which it throws. "i14" gives an int field with 14 elements.
            Field f{name, kind[0] == 'r', kind.size() > 1 ? std::stoi(kind.substr(1)) : 1, offset};
            offset += static_cast<size_t>(f.count) * (f.real ? 8 : 4);
            out.push_back(f);
        }
        return out;
    }();
    return list;
}

// Finds a field by a linear search over the names. An unknown name marks the test as failed but
// still returns the first field, because a reference has to be bound to something and the caller
// runs on.
const Field& field(const std::string& name) {
    for (const Field& f : fields())
        if (f.name == name) return f;
    ADD_FAILURE() << "no field " << name;
    return fields()[0];
}

// The values the fields that old layouts lack get, every element of an array alike; all others are 0.
const char* const kDefaults = R"(
sh_iso1 4 sh_iso2 3 sh_iso3 0.5 so_auto 1 so_base 4.0 so_min 3.0 so_max 5.0 so_mag 1.0 so_maxsiz 3.0
so_criterion 1.0 so_corenum 1 ftw_global_idealsize 4.0 ftw_global_tolerance 0.1 ftw_idealsize 4.0
ftw_tolerance 0.1 ftw_stop_energy 80.0 ftw_max_iter 100 b_dens_a 0.945 b_dens_val1 3.0e-8 b_dens_val2 2.0e-6
b_yong_val1 1.5 b_yong_val2 5000.0 b_yieldlim 1 b_yieldfunc 2 b_ten_rel 1.0 b_com_rel 1.0 b_brstrain 3000.0
bsh_dens_val1 3.0e-8 bsh_dens_val2 2.0e-6 bsh_yong_val1 1.5 bsh_yong_val2 5000.0 bsh_yieldfunc 2 bsh_ten_rel 1.0
bsh_com_rel 1.0 bsh_brstrain 3000.0 oso_yieldfunc 2 oso_ten_rel 1.0 oso_com_rel 1.0 oso_brstrain 3000.0
osh_yieldfunc 2 osh_ten_rel 1.0 osh_com_rel 1.0 osh_brstrain 3000.0 gap_interval 0.1 gap_select_l 1
gap_param_l 0.3 gap_coeff 0.3 rubb_c1 0.1 rubb_c2 0.1 rubb_young 100.0 rubb_density 1.0e-7 total_time 0.05
sloopauto 1 thres_range 0.001 outputstep 1 outputtime 1.0 solv_kind 1 solv_corenum 1 solv_mem 256
break_strain 3000.0 preprocess 1 preprocess2 1 coeff_dec 1.0 solalpha 0.07 brkloop 7 tochloop 10 substep 10
limden 1 limden_mult 0.001 out_nditem 1 out_clitem 1
)";

// Builds the record an upgrade would give if the old file held nothing: zeros of the right length
// for each field, then the values of kDefaults spread over whole arrays. "so_mag 1.0", for
// example, becomes fourteen times 1.0, and a field not named there, such as so_edge, stays 0.
Record defaults() {
    Record r;
    for (const Field& f : fields()) r[f.name].assign(static_cast<size_t>(f.count), 0.0);
    std::istringstream in(kDefaults);
    std::string name;
    double v = 0;
    while (in >> name >> v) {
        // Catches a misspelt name in kDefaults. Without the check, the next line would quietly add
        // an empty entry and the real field would keep its zeros.
        EXPECT_TRUE(r.count(name)) << name;
        r[name].assign(r[name].size(), v);
    }
    return r;
}

// ---- the old layouts: rows of (offset, field, first element, element count) ----

struct Row {
    // Counted from the start of the old file, magic included.
    size_t offset;
    std::string name;
    // Positions within the current array, which can be longer than the old one. One field may have
    // several rows: SET5.2 stores so_edge as elements 0-4 and 7-11, and elements 5, 6, 12 and 13
    // have no place in the file.
    int first, count;
};

struct Layout {
    // Least length of a file of this version in bytes, with the 8 bytes of the magic. A shorter
    // file must be refused.
    size_t length;
    std::vector<Row> rows;
};

// SET6.0 to SET100: the current fields in the current order with some left out, each version leaving out
// what the versions above it leave out and more.
struct Omission {
    std::vector<std::string> magics;
    // Written out by hand instead of being summed, so that layout() can check the field numbers
    // against it.
    size_t length;
    const char* numbers;  // field numbers and ranges
};

// Newest version first, because layout() adds up the omissions from the top. SET100 lacks fields
// 18-26 (368 bytes), 60 (8 bytes) and 144 (4 bytes), so 2060 - 380 = 1680. SET9.0 also lacks field
// 152, an int, which gives 1676.
const Omission kOmissions[] = {
    {{"SET100"}, 1680, "18-26 60 144"},
    {{"SET9.0"}, 1676, "152"},
    {{"SET8.0"}, 1664, "132 134"},
    {{"SET7.0", "SET6.2"}, 1660, "163"},
    {{"SET6.1"}, 1216, "3 5-7 14-17 121 138-139 160-162 164-168"},
    {{"SET6.0"}, 900,
     "42-43 46-49 55-56 67-68 71-74 79-80 92-93 106-107 112-118 120 122-123 125-126 143 151 153-159"},
};

// Expands a list such as "18-26 60" into the single numbers 18 to 26 and 60, both ends of a range
// included.
std::set<int> numbers(const char* text) {
    std::set<int> out;
    std::istringstream in(text);
    std::string t;
    while (in >> t) {
        const size_t dash = t.find('-');
        const int a = std::stoi(t.substr(0, dash));
        // A token without a dash is a range of one: "60" gives a = b = 60.
        const int b = dash == std::string::npos ? a : std::stoi(t.substr(dash + 1));
        for (int k = a; k <= b; ++k) out.insert(k);
    }
    return out;
}

// SET5.2 and SET5.0: offset in SET5.2, offset in SET5.0 (0: not in SET5.0), field, elements.
struct Row5 {
    // Zero can stand for "absent" because the magic fills the first 8 bytes, so no real field
    // starts there.
    size_t at52, at50;
    const char* name;
    int first, count;
};

// From b_yieldlim on, the two offsets drift apart, since SET5.0 lacks the rows marked 0. The last
// row gives the lengths used in layout(): batch_flag ends at 748 + 4 = 752 in SET5.2 and at 576 +
// 4 = 580 in SET5.0.
const Row5 kRows5[] = {
    {8, 8, "phantom", 0, 1}, {12, 12, "meshertype", 0, 1}, {16, 16, "sh_size", 0, 6},
    {64, 64, "so_auto", 0, 1}, {68, 68, "so_base", 0, 1}, {76, 76, "so_min", 0, 1}, {84, 84, "so_max", 0, 1},
    {92, 92, "so_edge", 0, 5}, {112, 112, "so_edge", 7, 5}, {132, 132, "so_mag", 0, 5},
    {172, 172, "so_mag", 7, 5}, {212, 212, "b_proptype", 0, 1}, {216, 216, "b_poissonval", 0, 1},
    {224, 224, "b_youngval", 0, 1}, {232, 232, "b_densityval", 0, 1}, {240, 240, "b_stressval", 0, 1},
    {248, 248, "b_yieldval", 0, 1}, {256, 256, "b_relaxval", 0, 1}, {264, 264, "b_poissonflg", 0, 1},
    {268, 268, "b_youngflg", 0, 1}, {272, 272, "b_densityflg", 0, 1}, {276, 276, "b_stressflg", 0, 1},
    {280, 280, "b_yieldflg", 0, 1}, {284, 284, "b_relaxflg", 0, 1}, {288, 288, "b_dens_a", 0, 1},
    {296, 296, "b_dens_b", 0, 1}, {304, 0, "b_yieldlim", 0, 1}, {308, 0, "b_yieldfunc", 0, 1},
    {312, 0, "b_ten_rel", 0, 1}, {320, 0, "b_com_rel", 0, 1}, {328, 0, "b_brstrain", 0, 1},
    {336, 304, "bsh_thick", 0, 1}, {344, 312, "bsh_method", 0, 1}, {348, 316, "bsh_cortex", 0, 1},
    {356, 324, "bsh_poisson", 0, 1}, {364, 332, "bsh_young", 0, 1}, {372, 340, "bsh_density", 0, 1},
    {380, 348, "bsh_stress", 0, 1}, {388, 356, "bsh_yield", 0, 1}, {396, 364, "bsh_relax", 0, 1},
    {404, 0, "bsh_yieldfunc", 0, 1}, {408, 0, "bsh_ten_rel", 0, 1}, {416, 0, "bsh_com_rel", 0, 1},
    {424, 0, "bsh_brstrain", 0, 1}, {432, 372, "o_mat_kinds", 0, 1}, {436, 376, "oso_poisson", 0, 1},
    {444, 384, "oso_young", 0, 1}, {452, 392, "oso_density", 0, 1}, {460, 400, "oso_stress", 0, 1},
    {468, 408, "oso_yield", 0, 1}, {476, 416, "oso_relax", 0, 1}, {484, 0, "oso_yieldfunc", 0, 1},
    {488, 0, "oso_ten_rel", 0, 1}, {496, 0, "oso_com_rel", 0, 1}, {504, 0, "oso_brstrain", 0, 1},
    {512, 424, "osh_thick", 0, 1}, {520, 432, "osh_method", 0, 1}, {524, 436, "osh_poisson", 0, 1},
    {532, 444, "osh_young", 0, 1}, {540, 452, "osh_density", 0, 1}, {548, 460, "osh_stress", 0, 1},
    {556, 468, "osh_yield", 0, 1}, {564, 476, "osh_relax", 0, 1}, {572, 0, "osh_yieldfunc", 0, 1},
    {576, 0, "osh_ten_rel", 0, 1}, {584, 0, "osh_com_rel", 0, 1}, {592, 0, "osh_brstrain", 0, 1},
    {600, 0, "gap_interval", 0, 1}, {608, 0, "gap_param_l", 0, 1}, {616, 0, "gap_coeff", 0, 1},
    {624, 484, "forckinds", 0, 10}, {664, 524, "solver1", 0, 1}, {668, 528, "solvloop", 0, 1},
    {672, 532, "thres_range", 0, 1}, {680, 540, "analstep", 0, 1}, {684, 544, "elemnum", 0, 1},
    {688, 548, "outputstep", 0, 1}, {692, 552, "asciiout", 0, 1}, {696, 556, "printout", 0, 1},
    {700, 560, "solv_kind", 0, 1}, {704, 564, "solv_mem", 0, 1}, {708, 568, "break_strain", 0, 1},
    {716, 0, "preprocess", 0, 1}, {720, 0, "coeff_dec", 0, 1}, {728, 0, "solalpha", 0, 1},
    {736, 0, "arc_length", 0, 1}, {744, 0, "arc_step", 0, 1}, {748, 576, "batch_flag", 0, 1},
};

// SET2.0 to SET3.2: offset, field, elements, the first version that holds the row.
struct Row2 {
    size_t at;
    const char* name;
    int first, count;
    // Version times ten, compared with the code in kLayouts2: 31 stands for SET3.1.
    int since;
};

// These versions only grew at the end, so one table with fixed offsets serves all four, and each
// version takes the rows whose "since" does not exceed its code.
const Row2 kRows2[] = {
    {8, "meshertype", 0, 1, 20}, {12, "bsh_thick", 0, 1, 20}, {20, "sh_size", 0, 1, 20},
    {28, "b_proptype", 0, 1, 20}, {32, "b_poissonval", 0, 1, 20}, {40, "b_youngval", 0, 1, 20},
    {48, "b_densityval", 0, 1, 20}, {56, "b_stressval", 0, 1, 20}, {64, "b_yieldval", 0, 1, 20},
    {72, "b_relaxval", 0, 1, 20}, {80, "bsh_cortex", 0, 1, 20}, {88, "b_poissonflg", 0, 1, 20},
    {92, "b_youngflg", 0, 1, 20}, {96, "b_densityflg", 0, 1, 20}, {100, "b_stressflg", 0, 1, 20},
    {104, "b_yieldflg", 0, 1, 20}, {108, "b_relaxflg", 0, 1, 20}, {112, "solver1", 0, 1, 20},
    {116, "solvloop", 0, 1, 20}, {120, "thres_range", 0, 1, 20}, {128, "analstep", 0, 1, 20},
    {132, "elemnum", 0, 1, 20}, {136, "outputstep", 0, 1, 20}, {140, "asciiout", 0, 1, 20},
    {144, "printout", 0, 1, 20}, {148, "phantom", 0, 1, 30}, {152, "b_dens_a", 0, 1, 31},
    {160, "b_dens_b", 0, 1, 31}, {168, "solv_kind", 0, 1, 31}, {172, "bsh_method", 0, 1, 32},
    {176, "forckinds", 0, 10, 32},
};

// Magic to version code and least length. The length is the end of the last row the version holds:
// for SET3.2 that is forckinds, 176 + 10 * 4 = 216.
const std::map<std::string, std::pair<int, size_t>> kLayouts2 = {
    {"SET2.0", {20, 148}}, {"SET3.0", {30, 152}}, {"SET3.1", {31, 172}}, {"SET3.2", {32, 216}}};

// Turns a magic into the rows of its file, by one of three ways: omissions from the current layout
// for SET6.0 and up, kRows5 for SET5.x, kRows2 for the rest. The result drives old_file(), so a
// wrong row here shows up as a wrong expectation, not as a wrong upgrade.
Layout layout(const std::string& magic) {
    Layout out;
    std::set<int> left_out;
    for (const Omission& o : kOmissions) {
        // Added before the magics are compared, so that a version loses its own fields and those
        // of all the entries above it.
        for (int n : numbers(o.numbers)) left_out.insert(n);
        for (const std::string& m : o.magics)
            if (m == magic) {
                out.length = o.length;
                size_t at = 8;
                // Fields left out take no room, so the later ones move forward. In SET6.1
                // sh_create (number 3) is missing and sh_size therefore starts at 16 instead of
                // 48.
                for (size_t k = 0; k < fields().size(); ++k) {
                    const Field& f = fields()[k];
                    if (left_out.count(static_cast<int>(k) + 1)) continue;
                    out.rows.push_back({at, f.name, 0, f.count});
                    at += static_cast<size_t>(f.count) * (f.real ? 8 : 4);
                }
                // Cross-check of the hand-written numbers: one wrong field number nearly always
                // changes the sum and fails here, before an upgrade is blamed for it.
                EXPECT_EQ(at, out.length) << magic;
                return out;
            }
    }
    if (magic == "SET5.2" || magic == "SET5.0") {
        const bool v52 = magic == "SET5.2";
        out.length = v52 ? 752 : 580;
        for (const Row5& r : kRows5)
            if (v52 || r.at50) out.rows.push_back({v52 ? r.at52 : r.at50, r.name, r.first, r.count});
        return out;
    }
    // A magic in none of the tables makes at() throw std::out_of_range, which ends the test.
    auto [code, length] = kLayouts2.at(magic);
    out.length = length;
    for (const Row2& r : kRows2)
        if (r.since <= code) out.rows.push_back({r.at, r.name, r.first, r.count});
    return out;
}

// ---- files ----

void put_i32(Bytes& b, size_t at, double v) {
    // Test values travel as doubles, which hold each int32 exactly, so nothing is lost on the way.
    // The bytes go in through memcpy because packed offsets need not be aligned.
    const int32_t x = static_cast<int32_t>(v);
    std::memcpy(b.data() + at, &x, 4);
}
void put_f64(Bytes& b, size_t at, double v) { std::memcpy(b.data() + at, &v, 8); }

// An old file: every element gets its own value (ints from 100 on, reals from 0.25 on), or the value given.
// written receives what went into the file, by field and element (NaN for the elements the file does not hold).
Bytes old_file(const std::string& magic, const Values& given, Record& written, size_t tail = 0) {
    const Layout l = layout(magic);
    // Bytes that no row covers, the tail above all, keep the pattern 0xA5, so an upgrade that
    // reads them as data gives visibly odd values instead of harmless zeros.
    Bytes b(l.length + tail, 0xA5);
    std::memset(b.data(), 0, 8);
    // Every old magic has six characters; the two zero bytes after it complete the 8-byte header.
    std::memcpy(b.data(), magic.data(), 6);
    std::map<std::string, std::vector<double>> wanted(given.begin(), given.end());
    int counter = 0;
    for (const Row& r : l.rows) {
        const Field& f = field(r.name);
        const size_t w = f.real ? 8 : 4;
        EXPECT_LE(r.offset + static_cast<size_t>(r.count) * w, l.length) << magic << " " << r.name;
        for (int j = 0; j < r.count; ++j) {
            const size_t e = static_cast<size_t>(r.first + j);
            // The counter runs over ints and reals together, so no two generated values are equal
            // and a swapped field cannot go unnoticed. SET5.2 starts with phantom 100, meshertype
            // 101 and sh_size 2.25, 3.25 and so on. The fraction .25 is exact in binary, which
            // allows comparison with ==.
            double v = f.real ? counter + 0.25 : 100 + counter;
            // Counts on even when a given value replaces the generated one, so a case with given
            // values leaves the values of the other fields as they are.
            ++counter;
            // Indexed by the element number in the current array, not by the place in the row. A
            // given so_edge for SET5.0 thus needs entries up to index 11, with fillers at 5 and 6
            // that are never read; a list that is too short throws.
            if (wanted.count(r.name)) v = wanted[r.name].at(e);
            (f.real ? put_f64 : put_i32)(b, r.offset + (e - static_cast<size_t>(r.first)) * w, v);
            // Only elements new to the vector become NaN. When a second row of the same field
            // comes along, the size is already right and the values of the first row stay.
            written[r.name].resize(static_cast<size_t>(f.count), std::nan(""));
            written[r.name][e] = v;
        }
    }
    return b;
}

// A current file, field by field.
Record decode(const Bytes& b) {
    Record r;
    for (const Field& f : fields())
        for (int k = 0; k < f.count; ++k) {
            const size_t at = f.offset + static_cast<size_t>(k) * (f.real ? 8 : 4);
            double v = 0;
            if (at + (f.real ? 8 : 4) > b.size()) {
                // A file that ends early yields this marker in place of a read past the buffer,
                // and the comparison then names the field concerned.
                r[f.name].push_back(-9999);
                continue;
            }
            if (f.real) {
                std::memcpy(&v, b.data() + at, 8);
            } else {
                int32_t x = 0;
                std::memcpy(&x, b.data() + at, 4);
                v = x;
            }
            r[f.name].push_back(v);
        }
    return r;
}

// Each test gets its own directory, with a project name and the settings file that belongs to it.
// KZfiles_convert_set is given the project's name, while the tests write and read the .set file.
class SetUpgrade : public ::testing::Test {
protected:
    // The file's upgrade, its result checked, then a second upgrade that must find it current.
    Record upgrade(const std::string& magic, const Values& given, Record& written, size_t tail = 0) {
        // old_file() fills "written" at this point, so callers may read it only after upgrade()
        // has returned.
        write_bytes(path, old_file(magic, given, written, tail));
        EXPECT_EQ(KZfiles_convert_set(project.c_str()), 1) << magic;
        const Bytes b = read_bytes(path);
        EXPECT_EQ(b.size(), 2060u) << magic;
        EXPECT_EQ(std::memcmp(b.data(), "SET130\0\0", 8), 0) << magic;
        PRJform_set rec{};
        // Besides the raw bytes, the program's own reader has to accept the upgraded file.
        EXPECT_EQ(KZforms_read_set(path.c_str(), &rec), 1) << magic;
        EXPECT_EQ(KZfiles_convert_set(project.c_str()), 1) << magic;
        EXPECT_EQ(read_bytes(path), b) << magic << ": a second upgrade changed the file";
        // The temporary file must be gone after a successful upgrade.
        EXPECT_FALSE(std::filesystem::exists(path + ".tt"));
        return decode(b);
    }

    // Must stay ahead of project and path: members are initialised in the order of declaration,
    // and both take their names from this directory.
    kz_test::TempDir dir;
    std::string project = dir.file("bone.sys");
    std::string path = dir.file("bone.set");
};

// ---- every version, field by field ----

struct Case {
    const char* magic;
    Values given;   // values written into the old file instead of the generated ones
    Values expect;  // what the upgrade must make of them
};

// Joins two lists without looking for repeated names, so keep the names distinct. With a repeat,
// old_file() would use the first entry of the given values, while the comparison would use the
// last entry of the expected ones.
Values operator+(Values a, const Values& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// the bone's solid values, which SET2.0 to SET3.2 give the shell and the other materials as well
const Values kSolid = {{"b_youngval", {15000.0}}, {"b_poissonval", {0.3}}, {"b_stressval", {120.0}},
                       {"b_yieldval", {110.0}},   {"b_relaxval", {0.5}},   {"b_densityval", {1.8e-6}},
                       {"bsh_thick", {0.75}},     {"b_youngflg", {0}},     {"b_stressflg", {1}},
                       {"b_yieldflg", {2}},       {"b_relaxflg", {3}},     {"b_densityflg", {0}}};
// The shell and other materials repeat the bone's numbers, and osh_thick takes bsh_thick's 0.75.
// The flags of these versions count one lower: 0, 1, 2 and 3 for young, stress, yield and relax
// become 1, 2, 3 and 4, while a density flag of 0 stays 0.
const Values kSolidUpgraded = {
    {"bsh_young", {15000.0}}, {"oso_young", {15000.0}}, {"osh_young", {15000.0}}, {"bsh_poisson", {0.3}},
    {"oso_poisson", {0.3}},   {"osh_poisson", {0.3}},   {"bsh_stress", {120.0}},  {"oso_stress", {120.0}},
    {"osh_stress", {120.0}},  {"bsh_yield", {110.0}},   {"oso_yield", {110.0}},   {"osh_yield", {110.0}},
    {"bsh_relax", {0.5}},     {"oso_relax", {0.5}},     {"osh_relax", {0.5}},     {"bsh_density", {1.8e-6}},
    {"oso_density", {1.8e-6}}, {"osh_density", {1.8e-6}}, {"osh_thick", {0.75}},  {"b_youngflg", {1}},
    {"b_stressflg", {2}},     {"b_yieldflg", {3}},      {"b_relaxflg", {4}},      {"b_densityflg", {0}}};
const Values kSizes5 = {{"sh_size", {2.0, 2.5, 3.0, 3.5, 4.0, 4.5}}};
// SET5.x holds six sizes and the current file eight; the two new ones come out equal to the first,
// 2.0.
const Values kSizes5Upgraded = {{"sh_size", {2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 2.0, 2.0}}};
const Values kSize2 = {{"sh_size", {5.0}}};
// The single size of SET2.0 to SET3.2 goes to all eight elements.
const Values kSize2Upgraded = {{"sh_size", std::vector<double>(8, 5.0)}};
// an old "adjacent" shell (2) becomes 1 without the lower density limit
const Values kAdjacent = {{"bsh_method", {2}}, {"bsh_dens_lim1", {7}}};
const Values kAdjacentUpgraded = {{"bsh_method", {1}}, {"bsh_dens_lim1", {0}}};

// Recodes depend on the version. bsh_method 3 becomes 2 and 2 becomes 1 from SET5.0 to SET100, but
// SET3.2 keeps its 3. solv_kind stays as it is from SET6.2 up; below that 0 becomes -1 and the
// larger values become 1. b_poissonflg in SET5.x maps 1 and 2 to 3, and 3 to 12, but keeps 0 and
// 4; SET3.x reaches the same results from values one lower. Where a case gives no value, the
// generated one is used.
const Case kCases[] = {
    {"SET100", kAdjacent, kAdjacentUpgraded},
    {"SET100", {{"bsh_method", {0}}, {"bsh_dens_lim1", {7}}}, {{"bsh_method", {0}}, {"bsh_dens_lim1", {7}}}},
    {"SET9.0", kAdjacent, kAdjacentUpgraded},
    {"SET8.0", kAdjacent + Values{{"solv_kind", {2}}}, kAdjacentUpgraded + Values{{"solv_kind", {2}}}},
    {"SET7.0", {{"bsh_method", {3}}, {"bsh_dens_lim1", {7}}}, {{"bsh_method", {2}}, {"bsh_dens_lim1", {7}}}},
    {"SET6.2", {{"bsh_method", {1}}, {"bsh_dens_lim1", {7}}, {"solv_kind", {2}}},
     {{"bsh_method", {1}}, {"bsh_dens_lim1", {7}}, {"solv_kind", {2}}}},
    {"SET6.1", kAdjacent + Values{{"solv_kind", {0}}}, kAdjacentUpgraded + Values{{"solv_kind", {-1}}}},
    {"SET6.1", {{"bsh_method", {3}}, {"solv_kind", {2}}}, {{"bsh_method", {2}}, {"solv_kind", {1}}}},
    {"SET6.0", {{"bsh_method", {2}}, {"solv_kind", {2}}}, {{"bsh_method", {1}}, {"solv_kind", {1}}}},
    {"SET5.2", kSizes5 + Values{{"bsh_method", {3}}, {"b_poissonflg", {2}}, {"solv_kind", {0}}},
     kSizes5Upgraded + Values{{"bsh_method", {2}}, {"b_poissonflg", {3}}, {"solv_kind", {-1}}}},
    {"SET5.2", kSizes5 + Values{{"bsh_method", {2}}, {"b_poissonflg", {1}}, {"solv_kind", {1}}},
     kSizes5Upgraded + Values{{"bsh_method", {1}}, {"b_poissonflg", {3}}, {"solv_kind", {1}}}},
    {"SET5.2", kSizes5 + Values{{"bsh_method", {0}}, {"b_poissonflg", {4}}, {"solv_kind", {3}}},
     kSizes5Upgraded + Values{{"bsh_method", {0}}, {"b_poissonflg", {4}}, {"solv_kind", {1}}}},
    {"SET5.0",
     kSizes5 + Values{{"so_edge", {1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, -1, -1}}, {"bsh_method", {1}},
                      {"b_poissonflg", {3}}, {"solv_kind", {4}}},
     kSizes5Upgraded + Values{{"so_edge", {1, 2, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 0, 0}}, {"bsh_method", {1}},
                              {"b_poissonflg", {12}}, {"solv_kind", {1}}}},
    {"SET5.0", kSizes5 + Values{{"bsh_method", {3}}, {"b_poissonflg", {0}}, {"solv_kind", {0}}},
     kSizes5Upgraded + Values{{"bsh_method", {2}}, {"b_poissonflg", {0}}, {"solv_kind", {-1}}}},
    {"SET3.2", kSize2 + kSolid + Values{{"bsh_method", {3}}, {"b_poissonflg", {1}}, {"solv_kind", {0}}},
     kSize2Upgraded + kSolidUpgraded + Values{{"bsh_method", {3}}, {"b_poissonflg", {3}}, {"solv_kind", {-1}}}},
    {"SET3.1", kSize2 + kSolid + Values{{"b_poissonflg", {0}}, {"solv_kind", {3}}},
     kSize2Upgraded + kSolidUpgraded + Values{{"b_poissonflg", {3}}, {"solv_kind", {1}}}},
    {"SET3.0", kSize2 + kSolid + Values{{"b_poissonflg", {2}}},
     kSize2Upgraded + kSolidUpgraded + Values{{"b_poissonflg", {12}}}},
    {"SET2.0", kSize2 + kSolid + Values{{"b_poissonflg", {7}}},
     kSize2Upgraded + kSolidUpgraded + Values{{"b_poissonflg", {12}}}},
};

// Builds the expected record in layers, each overriding the one before: defaults, values copied
// from the old file, fixed results, then the recodes of the case. Comparison is exact, for reals
// too, since values are copied and not computed.
TEST_F(SetUpgrade, EveryVersionUpgradesFieldByField) {
    for (const Case& c : kCases) {
        Record written;
        const Record got = upgrade(c.magic, c.given, written);
        // copied where the old file holds the field, the upgrade default elsewhere, then the recodes
        Record want = defaults();
        for (auto& [name, values] : written)
            for (size_t k = 0; k < values.size(); ++k)
                if (!std::isnan(values[k])) want[name][k] = values[k];
        // No old layout holds this field, and the upgrade gives it a value of its own, so it is
        // set here instead of in kDefaults.
        want["bsh_cortex_dens"] = {1.4191e-6};
        want["allowinvert"] = {0};
        // Replaces whole arrays, so an expected list must have the field's full element count; the
        // loop below indexes it up to f.count without a check.
        for (auto& [name, values] : c.expect) want[name] = values;
        for (const Field& f : fields())
            for (int k = 0; k < f.count; ++k)
                EXPECT_EQ(got.at(f.name)[k], want.at(f.name)[k]) << c.magic << " " << f.name << "[" << k << "]";
    }
}

}  // namespace setfile_convert

namespace setfile_convert {

// All thirteen old magics, so that a test can run over each layout, including those that share
// one, such as SET7.0 and SET6.2.
const char* const kMagics[] = {"SET100", "SET9.0", "SET8.0", "SET7.0", "SET6.2", "SET6.1", "SET6.0",
                               "SET5.2", "SET5.0", "SET3.2", "SET3.1", "SET3.0", "SET2.0"};

// Every length below a layout's least length fails and leaves the file as it was (every length of the short
// layouts, a sample of the long ones); the least length and more upgrade, the bytes after it dropped.
TEST_F(SetUpgrade, FileShorterThanItsLayoutIsLeftAsItWas) {
    for (const char* magic : kMagics) {
        Record written;
        const Bytes whole = old_file(magic, {}, written);
        const size_t least = whole.size();
        std::vector<size_t> cuts;
        // Layouts of up to 216 bytes are SET2.0 to SET3.2. For the longer ones a step of 23 has no
        // factor in common with 4 or 8, so the cuts fall at varying places inside the fields as
        // well as between them.
        for (size_t n = 0; n < least; n += least <= 216 ? 1 : 23) cuts.push_back(n);
        // The sample may step over the end, so the cuts that lose the last double, the last int or
        // the last byte are added by hand.
        for (size_t n : {least - 8, least - 4, least - 1}) cuts.push_back(n);
        for (size_t n : cuts) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
            write_bytes(path, cut);
            // Length 8, a bare magic, is among the cuts of the short layouts and must fail for an
            // old version, whereas a current file of that length is accepted.
            ASSERT_EQ(KZfiles_convert_set(project.c_str()), -1) << magic << " cut at " << n;
            ASSERT_EQ(read_bytes(path), cut) << magic << " cut at " << n;
        }
        Record with_tail;
        const Record exact = upgrade(magic, {}, written);
        // The 37 extra bytes are 0xA5. upgrade() checks that the result is still 2060 bytes long,
        // and the equal records show that none of them leaked into a field.
        EXPECT_EQ(upgrade(magic, {}, with_tail, 37), exact) << magic;
    }
}

TEST_F(SetUpgrade, CurrentFileIsLeftUntouched) {
    // a current file, whole or cut short after its magic, keeps its bytes and its time; no temporary file
    Bytes current(2060, 0x11);
    std::memcpy(current.data(), "SET130\0\0", 8);
    for (size_t n : {size_t{2060}, size_t{8}, size_t{100}}) {
        const Bytes b(current.begin(), current.begin() + static_cast<long>(n));
        write_bytes(path, b);
        // Puts the file's time far in the past, after the write. A rewrite with the very same
        // bytes would then still be seen, by its new modification time.
        utimbuf old{1000000000, 1000000000};
        ASSERT_EQ(utime(path.c_str(), &old), 0);
        EXPECT_EQ(KZfiles_convert_set(project.c_str()), 1) << n;
        EXPECT_EQ(read_bytes(path), b) << n;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1000000000) << n;
        EXPECT_FALSE(std::filesystem::exists(path + ".tt"));
    }
}

// The first call relies on the fresh directory: nothing may write bone.set before it, or the
// result would no longer be 0.
TEST_F(SetUpgrade, UnknownOrMissingFileFails) {
    // no settings file: 0; an empty name: -1
    EXPECT_EQ(KZfiles_convert_set(project.c_str()), 0);
    EXPECT_EQ(KZfiles_convert_set(""), -1);
    EXPECT_EQ(KZfiles_convert_set(nullptr), -1);
    // magics of no known version, and files too short for a magic
    Record written;
    // A complete SET3.2 file, so that in the loop below nothing but the magic can be the reason
    // for the failure.
    Bytes old = old_file("SET3.2", {}, written);
    for (const char* magic : {"SET4.0", "SET13", "SET120", "set3.2", "PAI5.2"}) {
        Bytes b = old;
        // Clears the old magic first. Otherwise the five letters of "SET13" would leave the final
        // 2 of "SET3.2" standing and the file would say "SET132".
        std::memset(b.data(), 0, 8);
        std::memcpy(b.data(), magic, std::strlen(magic));
        write_bytes(path, b);
        EXPECT_EQ(KZfiles_convert_set(project.c_str()), -1) << magic;
        EXPECT_EQ(read_bytes(path), b) << magic;
    }
    // Six bytes hold all the letters of the magic but not the two zero bytes after it, so even
    // this file must be refused.
    for (size_t n : {size_t{0}, size_t{6}, size_t{7}}) {
        const Bytes b(old.begin(), old.begin() + static_cast<long>(n));
        write_bytes(path, b);
        EXPECT_EQ(KZfiles_convert_set(project.c_str()), -1) << n;
        EXPECT_EQ(read_bytes(path), b) << n;
    }
}

TEST_F(SetUpgrade, SettingsFileIsNamedAfterTheProject) {
    Record written;
    // the extension replaced, or ".set" appended to a name without one
    for (const std::string& name : {dir.file("knee.sys"), dir.file("knee"), dir.file("knee.set")}) {
        // Written anew in each pass, since the pass before has upgraded it; a file that is already
        // current would return 1 without any work being done.
        write_bytes(dir.file("knee.set"), old_file("SET2.0", {}, written));
        EXPECT_EQ(KZfiles_convert_set(name.c_str()), 1) << name;
        EXPECT_EQ(read_bytes(dir.file("knee.set")).size(), 2060u) << name;
    }
    // a leftover temporary file is replaced and gone afterwards
    write_bytes(dir.file("knee.set"), old_file("SET2.0", {}, written));
    write_bytes(dir.file("knee.set.tt"), Bytes(5, 1));
    EXPECT_EQ(KZfiles_convert_set(dir.file("knee.sys").c_str()), 1);
    EXPECT_EQ(read_bytes(dir.file("knee.set")).size(), 2060u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("knee.set.tt")));
}

// The temporary name is the settings file's name and ".tt", at most 511 bytes.
TEST_F(SetUpgrade, OverlongNameIsRefused) {
    std::string folder = dir.path();
    // A single file name is limited to 255 bytes on common file systems, so the length is built up
    // from nested folders of 61 bytes each, slash included. mkdir makes one level at a time, hence
    // the call in the loop.
    while (folder.size() < 400) {
        folder += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    Record written;
    const Bytes old = old_file("SET3.0", {}, written);
    // The two sides of the limit: 508 + 3 for ".tt" is 511 and passes, 509 + 3 is 512 and is
    // refused.
    for (size_t length : {size_t{508}, size_t{509}}) {
        // The 5 taken off are the slash and the four characters of ".set".
        const std::string name = folder + "/" + std::string(length - folder.size() - 5, 'p') + ".set";
        ASSERT_EQ(name.size(), length);
        write_bytes(name, old);
        EXPECT_EQ(KZfiles_convert_set(name.c_str()), length == 508 ? 1 : -1) << length;
        EXPECT_EQ(read_bytes(name).size(), length == 508 ? 2060u : old.size()) << length;
    }
}

// When the new file cannot take the temporary name, the old file stays as it was.
TEST_F(SetUpgrade, FailedWriteKeepsTheOldFile) {
    Record written;
    const Bytes old = old_file("SET6.1", {}, written);
    write_bytes(path, old);
    // A directory at the temporary name cannot be opened as a file for writing, and the entry
    // inside it keeps a plain remove from clearing it away.
    std::filesystem::create_directories(path + ".tt/blocked");
    EXPECT_EQ(KZfiles_convert_set(project.c_str()), -1);
    EXPECT_EQ(read_bytes(path), old);
}

// The readers on their own: the file positioned after the magic, and only the versions they serve.
TEST_F(SetUpgrade, ReadersServeTheirOwnVersions) {
    Record written;
    write_bytes(path, old_file("SET7.0", {}, written));
    struct Reader {
        const char* what;
        int (*fn)(std::FILE*, int, PRJform_set*);
        int code;
        // One SET7.0 file serves for all the rows. SET6.2 has the same layout, so code 62 must
        // work on it too; the other codes lie outside what the named reader accepts and must give
        // -1 although the file itself is good.
        int want;
    } readers[] = {
        {"v80 as SET7.0", KZfiles_convert_set_v80, 70, 1},  {"v80 as SET6.2", KZfiles_convert_set_v80, 62, 1},
        {"v80 as SET100", KZfiles_convert_set_v80, 100, -1}, {"v50 as SET6.0", KZfiles_convert_set_v50, 60, -1},
        {"v20 as SET5.0", KZfiles_convert_set_v20, 50, -1},
    };
    for (const Reader& r : readers) {
        // Opened afresh for each reader, because a reader moves the file position.
        std::FILE* fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        ASSERT_EQ(std::fseek(fp, 8, SEEK_SET), 0);
        PRJform_set set{};
        // The defaults go in before the reader runs, so that fields the old layout lacks already
        // have their values.
        KZfiles_convert_set_default(&set);
        EXPECT_EQ(r.fn(fp, r.code, &set), r.want) << r.what;
        if (r.want == 1) {
            // phantom is the first field of the layout and interupted the last. If both are right,
            // the reader has stepped over the right number of bytes in between.
            EXPECT_EQ(set.phantom, written["phantom"][0]) << r.what;
            EXPECT_EQ(set.interupted, written["interupted"][0]) << r.what;
        }
        std::fclose(fp);
    }
    PRJform_set set{};
    // A null file must give an error result, not a crash.
    EXPECT_EQ(KZfiles_convert_set_v100(nullptr, &set), -1);
}

}  // namespace setfile_convert
