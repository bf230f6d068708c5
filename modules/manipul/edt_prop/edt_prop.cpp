// edit_prop: the update with its dispatch, the index scan, the section codes of an entry and the loading of one
// section into the material property group.
#include "manipul/edt_prop/edt_prop.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "futil/KZfutil.h"
#include "arr.h"
#include "err.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace kz::edit_prop {

namespace {

// Reads a text properties database into an object list and hands one of its sections to the bone
// property group. KZfunc_edit_prop_fstock scans the index and fills nlist, listname, filename and
// setflag; KZfunc_edit_prop_flags and KZfunc_edit_prop_write work from that list, so the scan has
// to come first. The write step opens the data file again and parses one section in full, where
// the scan took just the section types. KZedit_prop_update picks the step from what changed and
// then has the curve redrawn. The steps return 1 when done and -1 after a reported failure.
constexpr size_t kLineLimit = 499;
// The position in this table is the property code. The setter table in KZfunc_edit_prop_write, the
// getter table of the curve and the six setflag codes use the same order, so a change here must be
// made there too.
constexpr const char* kKeywords[5] = {"YOUNG-VALUE", "POISSON-VALUE", "STRESS-VALUE", "YIELD-VALUE", "RELAX-VALUE"};

// unique_ptr calls its deleter for a non-null pointer only, so fclose is not handed a null stream.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// A null or empty path gives an empty holder without an open attempt, so callers test one
// condition for both cases.
File open_text(const char* path) { return File(path && *path ? FILEfopen(path, "r") : nullptr); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next word of text from pos on (leading blanks skipped); false when there is none.
bool next_word(const std::string& text, size_t& pos, std::string* word) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    const size_t from = pos;
    while (pos < text.size() && !is_space(text[pos])) ++pos;
    // On failure pos has still moved past the blanks, to the end of the text.
    if (pos == from) return false;
    if (word) *word = text.substr(from, pos - from);
    return true;
}

// A decimal integer from pos on, as a scan with "%d" takes it: blanks, a sign, digits.
bool next_int(const std::string& text, size_t& pos, int* v) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    // The number is parsed from a copy of the position; pos moves past the digits only on success.
    size_t p = pos;
    // from_chars refuses a leading plus sign, which a "%d" scan accepts, so it is stepped over
    // here.
    if (p < text.size() && text[p] == '+') ++p;
    // The wider type lets a value such as 3000000000 convert first and then be refused by the
    // range test below, rather than wrap.
    long long value = 0;
    const char* first = text.data() + p;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc() || value < INT32_MIN || value > INT32_MAX) return false;
    *v = static_cast<int>(value);
    // Parsing stops at the first character that is no digit: "12abc" yields 12 and leaves pos on
    // the 'a'.
    pos = static_cast<size_t>(end - text.data());
    return true;
}

// A single-precision number from pos on, as a scan with "%g" takes it.
bool next_float(const std::string& text, size_t& pos, float* v) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    size_t p = pos;
    if (p < text.size() && text[p] == '+') ++p;
    auto [end, ec] = std::from_chars(text.data() + p, text.data() + text.size(), *v);
    // Text without a number and a number outside the float range both end here, with pos just
    // behind the blanks.
    if (ec != std::errc()) return false;
    pos = static_cast<size_t>(end - text.data());
    return true;
}

bool set_str_at(OMobj_id list, const char* name, int i, const std::string& v) {
    return OMset_str_array_val(OMfind_subobj(list, OMstr_to_name(name), OM_OBJ_RW), i, v.c_str()) == OM_STAT_SUCCESS;
}

// Returning -1 from here lets a caller report and leave in one statement.
int fail(const char* text) {
    report(text);
    return -1;
}

// The six section codes of one data file, by the index scan's rules.
void section_codes(const std::string& path, int codes[6]) {
    // Zeros come first, so a file that cannot be opened counts as having no sections. section_code
    // gives 0 to 4 at most, so codes[5] stays 0.
    for (int k = 0; k < 6; ++k) codes[k] = 0;
    File f = open_text(path.c_str());
    if (!f) return;
    std::string line;
    while (read_line(f.get(), line)) {
        // This test runs before the one for END, and a bare "END" with its line feed has four
        // characters, so it is passed over; an END line with more text stops the scan.
        if (skipped(line)) continue;
        // A fresh header for each line keeps the type of an earlier line from being taken for this
        // one.
        Header h;
        const int n = scan_header(line, &h);
        if (n == 0) continue;
        if (begins(h.word, "END")) return;
        const int code = section_code(h.word);
        // "YOUNG-VALUE 10 2" sets codes[0] to 2, and without the last field it sets 0. Data rows
        // begin with a number, get code -1 and fall through. When a keyword occurs twice the later
        // line wins.
        if (n >= 2 && code >= 0) codes[code] = n == 3 ? h.type : 0;
    }
}

// The index file's directory joined with a data-file line (backslashes taken as separators); empty when the
// full path would not fit.
std::string data_path(const char* dir, std::string rel) {
    std::replace(rel.begin(), rel.end(), '\\', '/');
    std::string full = std::string(dir) + "/" + rel;
    // The strict comparison leaves room for the terminating null in a buffer of KZ_PATH_LEN. An
    // empty result is later treated by open_text as a file that cannot be opened.
    return full.size() < KZ_PATH_LEN ? full : std::string();
}

// The bytes of the file after the current position; -1 when they cannot be told.
int64_t bytes_left(std::FILE* fp) {
    const off_t at = ftello(fp);
    if (at < 0 || fseeko(fp, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(fp);
    // The old position is restored, so the caller goes on reading where it stopped.
    if (fseeko(fp, at, SEEK_SET) != 0 || end < at) return -1;
    return static_cast<int64_t>(end - at);
}

std::string without_lf(const std::string& line) {
    return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

KZmodule_params params(OMobj_id group) { return KZmodule_params(group, kModule, true); }

void report(const char* text) { params(OMnull_obj).fail(text); }

bool read_line(std::FILE* fp, std::string& line) {
    line.clear();
    int c;
    // The length is tested before the next character is fetched, so nothing is lost at the limit:
    // a line of 600 characters comes back as 499 characters and then the rest.
    while (line.size() < kLineLimit && (c = std::fgetc(fp)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (line.size() >= 2 && line[line.size() - 1] == '\n' && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
    // An empty line in the file still holds its line feed, so an empty result means that the end
    // was reached before a character was read.
    return !line.empty();
}

// The length includes the line feed: "abc" plus line feed has 4 characters and is skipped, "abcd"
// plus line feed has 5 and is read.
bool skipped(const std::string& line) { return (!line.empty() && line[0] == '#') || line.size() < 5; }

// A prefix test: longer words that start with the key match too, and a word shorter than the key
// does not.
bool begins(const std::string& word, const char* key) { return word.compare(0, std::strlen(key), key) == 0; }

// Fields are filled from left to right and the scan stops at the first that fails; the fields
// after it keep their earlier values, so the caller must go by the count returned.
int scan_header(const std::string& line, Header* h) {
    size_t pos = 0;
    if (!next_word(line, pos, &h->word)) return 0;
    if (!next_int(line, pos, &h->rows)) return 1;
    if (!next_int(line, pos, &h->type)) return 2;
    return 3;
}

int section_code(const std::string& word) {
    for (int k = 0; k < 5; ++k)
        if (begins(word, kKeywords[k])) return k;
    return -1;
}

}  // namespace kz::edit_prop

using namespace kz::edit_prop;

int KZfunc_edit_prop_fstock(const char* path, OMobj_id list) {
    // The list is emptied first, so a failure further down leaves no entries of the previous
    // database on offer.
    if (!params(list).set("nlist", 0)) return -1;
    // A path of fewer than three characters means that no database is chosen; the empty list is
    // then a success.
    if (!path || std::strlen(path) < 3) return 1;
    char dir[KZ_PATH_LEN];
    if (KZfutil_get_dirname(path, dir) != 1) return fail("KZfutil_get_dirname");
    File f = open_text(path);
    if (!f) return fail("file open error!");
    std::string line;
    int count = 0;
    bool header = false;
    while (!header && read_line(f.get(), line)) {
        if (skipped(line)) continue;
        size_t pos = 0;
        std::string word;
        if (!next_word(line, pos, &word) || !begins(word, "PROPERTIES-DATABASE")) continue;
        header = true;
        // A missing or unreadable count becomes 0 and is refused by the check below.
        if (!next_int(line, pos, &count)) count = 0;
    }
    // an entry takes two lines of at least two bytes each (a name, a data file): a count the rest of the index
    // cannot hold is no database
    if (!header || count < 1 || count > bytes_left(f.get()) / 4) return fail("DATABASE unknown.");
    if (!params(list).set("nlist", count)) return -1;
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long size = 0;
    OMobj_id flags = OMfind_subobj(list, OMstr_to_name("setflag"), OM_OBJ_RW);
    if (OMget_array_sz_n(flags, &type, &p, &size, OM_GET_ARRAY_RW) != 1 || !p || type != OM_TYPE_INT ||
        size < 6LL * count) {
        if (p) ARRfree(p);
        // nlist goes back to 0, so the list does not announce entries whose flags could not be
        // filled.
        OMset_name_int_val(list, OMstr_to_name("nlist"), 0);
        return params(list).fail_get("setflag", -1);
    }
    int* setflag = static_cast<int*>(p);
    // Each entry owns six consecutive ints; entry 2 has setflag[12] to setflag[17]. Entries that
    // the index does not reach keep zeros.
    std::fill(setflag, setflag + 6LL * count, 0);
    int j = 0;
    std::string name;
    bool have_name = false;
    while (j < count && read_line(f.get(), line)) {
        // The loop alternates between a name line and a data-file line. Comments and blank lines
        // are passed over only while a name is awaited; the line after a name is taken as the path
        // whatever it starts with.
        if (!have_name) {
            if (line.size() < 2 || line[0] == '#') continue;
            name = without_lf(line);
            have_name = true;
            continue;
        }
        have_name = false;
        if (line.size() < 2) continue;  // the pair is dropped
        const std::string full = data_path(dir, without_lf(line));
        // A data file that is missing does not stop the scan; the entry is listed with six zero
        // codes.
        section_codes(full, setflag + 6LL * j);
        const char* failed = !set_str_at(list, "listname", j, name)   ? "listname"
                             : !set_str_at(list, "filename", j, full) ? "filename"
                                                                     : nullptr;
        if (failed) {
            ARRfree(setflag);
            OMset_name_int_val(list, OMstr_to_name("nlist"), 0);
            return params(list).fail_set(failed, -1);
        }
        ++j;
    }
    ARRfree(setflag);
    return 1;
}

int KZfunc_edit_prop_flags(OMobj_id list, int visible, int menu, int selected, int codes[6], int* code) {
    // A result of 0 means that there is nothing to show; codes and *code are then left untouched.
    if (visible == 0 || selected < 0) return 0;
    int nlist = 0;
    if (OMget_name_int_val(list, OMstr_to_name("nlist"), &nlist) != OM_STAT_SUCCESS) return fail("get paramter(nlist)");
    if (selected >= nlist) return 0;
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long size = 0;
    OMobj_id flags = OMfind_subobj(list, OMstr_to_name("setflag"), OM_OBJ_RD);
    if (OMget_array_sz_n(flags, &type, &p, &size, OM_GET_ARRAY_RD) != 1 || !p || size < 6LL * (selected + 1)) {
        if (p) ARRfree(p);
        return params(list).fail_get("setflag", -1);
    }
    const int* setflag = static_cast<const int*>(p);
    // *code, set next, is the type of the section for the current menu, or 0 for a menu outside 0
    // to 4.
    for (int k = 0; k < 6; ++k) codes[k] = setflag[6LL * selected + k];
    *code = menu >= 0 && menu <= 4 ? codes[menu] : 0;
    ARRfree(p);
    return 1;
}

int KZfunc_edit_prop_write(OMobj_id list, int number, int menu, int selected, OMobj_id prop) {
    int nlist = 0;
    if (OMget_name_int_val(list, OMstr_to_name("nlist"), &nlist) != OM_STAT_SUCCESS) return fail("get paramter(nlist)");
    // An index past the end returns 0 without a report from here, while a negative one is reported
    // as a filename failure below.
    if (selected >= nlist) return 0;
    char* path = nullptr;
    OMobj_id names = OMfind_subobj(list, OMstr_to_name("filename"), OM_OBJ_RD);
    // The index test comes first, so a negative index does not reach the array. path is then still
    // null, which free accepts.
    if (selected < 0 || OMget_str_array_val(names, selected, &path, 0) != OM_STAT_SUCCESS) {
        std::free(path);
        return params(list).fail_get("filename", -1);
    }
    File f = open_text(path);
    std::free(path);
    if (!f) return fail("file open error!");
    const char* format = "Data-file format error!";
    // the section of property menu: header lines are full headers; other properties' rows are passed over
    std::string line;
    // Declared outside the loop because rows and type of the matching header steer everything
    // after it.
    Header h;
    bool found = false;
    while (!found && read_line(f.get(), line)) {
        if (skipped(line)) continue;
        // Stricter than the index scan: a header short of one field is a format error here, since
        // the row count is needed to get to the next section.
        if (scan_header(line, &h) != 3) return fail(format);
        if (begins(h.word, "END")) break;
        const int code = section_code(h.word);
        if (code < 0 || h.rows < 0) return fail(format);
        // The first section of the property is taken. As code lies in 0 to 4, a match also proves
        // that menu is a valid index for the setter table.
        if (code == menu) {
            found = true;
            break;
        }
        // Rows are passed over by count, without the comment test, so a comment or blank line
        // inside a section counts as one of its rows.
        for (int r = 0; r < h.rows; ++r)
            if (!read_line(f.get(), line)) return fail(format);
    }
    const int cols = h.type == 2 ? 5 : 2;
    // A law (type 2) is complete with one row of five coefficients; a table of points needs two
    // rows to form a segment.
    if (!found || h.rows < (h.type == 2 ? 1 : 2)) return fail(format);
    // a row is a line of cols numbers, each a character at least and one blank or line feed after it (the last
    // line may end without one): rows the rest of the file cannot hold are a format error, not a table size
    const int64_t left = bytes_left(f.get());
    // With two columns a row takes at least 4 bytes, such as "1 2" and a line feed. Seven bytes
    // left allow (7 + 1) / 4 = 2 rows, the last one without its line feed.
    if (left < 0 || h.rows > (left + 1) / (2 * cols)) return fail(format);
    std::vector<double> rows;
    try {
        rows.resize(static_cast<size_t>(h.rows) * cols);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    for (int r = 0; r < h.rows; ++r) {
        if (!read_line(f.get(), line)) return fail(format);
        size_t pos = 0;
        for (int c = 0; c < cols; ++c) {
            // Values are parsed in single precision and widened, so the stored doubles carry float
            // accuracy.
            float v = 0;
            if (!next_float(line, pos, &v)) return fail(format);
            rows[static_cast<size_t>(r) * cols + c] = v;
        }
    }
    f.reset();
    // ascending by the first value, rows exchanged whole
    for (int i = 0; i + 1 < h.rows; ++i)
        for (int q = i + 1; q < h.rows; ++q)
            if (rows[static_cast<size_t>(i) * cols] > rows[static_cast<size_t>(q) * cols])
                std::swap_ranges(rows.begin() + static_cast<ptrdiff_t>(i) * cols,
                                 rows.begin() + static_cast<ptrdiff_t>(i + 1) * cols,
                                 rows.begin() + static_cast<ptrdiff_t>(q) * cols);
    // After the sort equal first values are neighbours, so one pass finds them. For a table of
    // points they would leave a segment of zero width, by which interpolate would divide.
    for (int i = 0; i + 1 < h.rows; ++i)
        if (rows[static_cast<size_t>(i) * cols] == rows[static_cast<size_t>(i + 1) * cols])
            return fail("points array is duplicate items.");
    using Setter = int (*)(OMobj_id, int, int, int, const double*, int);
    // Indexed by property code, in the order of kKeywords.
    static const Setter setters[5] = {KZvacs_set_prop_bones_harray_young, KZvacs_set_prop_bones_harray_poisson,
                                      KZvacs_set_prop_bones_harray_stress, KZvacs_set_prop_bones_harray_yield,
                                      KZvacs_set_prop_bones_harray_relax};
    static const char* const names_[5] = {"KZvacs_set_prop_bones_harray_young", "KZvacs_set_prop_bones_harray_poisson",
                                          "KZvacs_set_prop_bones_harray_stress", "KZvacs_set_prop_bones_harray_yield",
                                          "KZvacs_set_prop_bones_harray_relax"};
    // selected is stored along with the table; the curve step looks up the title of its entry by
    // the index it gets back.
    if (setters[menu](prop, number, selected, h.rows, rows.data(), h.type) != 1) return fail(names_[menu]);
    return 1;
}

int KZedit_prop_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    OMobj_id iout = OMfind_subobj(obj, OMstr_to_name("iout"), OM_OBJ_RW);
    char filename[KZ_PATH_LEN];
    char* fp = filename;
    filename[0] = 0;
    // A filename that cannot be read counts as empty, which makes the index scan clear the list
    // and succeed.
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &fp, KZ_PATH_LEN) != OM_STAT_SUCCESS) filename[0] = 0;
    const KZmodule_params p(obj, kModule, true);
    static const char* const kInts[8] = {"read_refresh", "read_on", "visible", "number",
                                         "menu",         "selected", "permin", "permax"};
    // Filled in the order of kInts; v[6] and v[7] are permin and permax.
    int v[8] = {};
    for (int k = 0; k < 8; ++k)
        if (!p.get(kInts[k], v[k])) return 0;
    double thres = 0;
    if (!p.get("thres", thres)) return 0;
    const int refresh = v[0], read_on = v[1], visible = v[2], number = v[3], menu = v[4], selected = v[5];
    OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    OMobj_id info = OMfind_subobj(obj, OMstr_to_name("info"), OM_OBJ_RW);
    auto changed = [&](const char* name) { return OMchanged(OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD), seq_num) != 0; };
    // A new file name or a pressed refresh takes precedence over a load request in the same event.
    // The two buttons count only while non-zero, so their reset triggers nothing.
    const int event = changed("filename") || (changed("read_refresh") && refresh) ? 1 : (changed("read_on") && read_on) ? 2 : 0;
    if (event == 1 && KZfunc_edit_prop_fstock(filename, info) != 1) {
        report("KZfunc_edit_prop_fstock");
        return 0;
    }
    if (event == 2) {
        if (KZfunc_edit_prop_write(info, number, menu, selected, iout) != 1) {
            report("KZfunc_edit_prop_write");
            return 0;
        }
    } else {
        // Runs after a new scan as well as for plain parameter changes. When nothing is selected
        // the result is 0, and read_value and read_dims keep their values.
        int codes[6] = {}, code = 0;
        const int r = KZfunc_edit_prop_flags(info, visible, menu, selected, codes, &code);
        if (r == -1) {
            report("KZfunc_edit_prop_flags");
            return 0;
        }
        if (r == 1) {
            // the module has always reported these two writes as "get parameter"
            if (OMset_name_int_val(obj, OMstr_to_name("read_value"), code) != OM_STAT_SUCCESS)
                return p.fail("get parameter(read_value)", -1);
            int type = OM_TYPE_INT;
            void* a = nullptr;
            xp_long size = 0;
            OMobj_id dims = OMfind_subobj(obj, OMstr_to_name("read_dims"), OM_OBJ_RW);
            if (OMget_array_sz_n(dims, &type, &a, &size, OM_GET_ARRAY_RW) != 1 || !a || type != OM_TYPE_INT) {
                if (a) ARRfree(a);
                return p.fail("get parameter(read_dims)", -1);
            }
            // An array shorter than six takes the first codes only.
            std::copy(codes, codes + std::min<xp_long>(6, size), static_cast<int*>(a));
            ARRfree(a);
        }
    }
    // The two limits may come in either order; the curve step expects the lower one first.
    const int lo = std::min(v[6], v[7]), hi = std::max(v[6], v[7]);
    if (KZfunc_edit_prop_out(iout, info, visible, menu, number, lo, hi, thres, out) != 1) {
        report("KZfunc_edit_prop_out");
        return 0;
    }
    return 1;
}
