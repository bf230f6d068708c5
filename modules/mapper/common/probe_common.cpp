// The probes' CSV file check, status text and whole-file writer.
#include "probe_common.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "futil/KZbinio.h"
#include "geom/KZgeom.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

namespace kz::probe {

namespace {

// Number of reads of at most 999 characters, each ending at a line end or at the 999th character.
int count_reads(std::FILE* fp) {
    // The buffer holds 999 characters and the terminator, so a line of 2500 characters counts as
    // three reads, and a last line without a line end still counts as one.
    char buf[1000];
    int n = 0;
    while (std::fgets(buf, sizeof buf, fp)) ++n;
    return n;
}

// The existing regular file: writable (unless after a write) and its reads counted.
int existing(const char* path, int* state, int* lines, bool after_write) {
    if (!after_write) {
        // Append mode tests the write permission while keeping the content; mode "w" would empty
        // the file before anything is written.
        std::FILE* fp = std::fopen(path, "a");
        if (!fp) return -1;
        std::fclose(fp);
    }
    if (std::FILE* fp = std::fopen(path, "r")) {
        *lines = count_reads(fp);
        std::fclose(fp);
        *state = 1;
    }
    return 1;
}

}  // namespace

int file_check(const char* path, int* state, int* lines, bool after_write) {
    *state = 0;
    *lines = 0;
    if (!path) path = "";
    if (KZfutil_exist_file(path) == 1) return existing(path, state, lines, after_write);
    // The folder is tested with a file of our own: created only when nothing is there, so a file that another
    // process makes meanwhile is never removed.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL makes open succeed only when this call created the file, so the unlink below removes
    // nothing that was there before. The state stays at the 0 set above.
    if (fd >= 0) {
        close(fd);
        unlink(path);
        return 1;
    }
    // The name is taken although the first test did not find a file, so the test is repeated: a
    // file that appeared in between is handled as an existing one, and anything else falls through
    // to -1.
    if (errno == EEXIST && KZfutil_exist_file(path) == 1) return existing(path, state, lines, after_write);
    *state = -1;
    return 1;
}

std::string read_filename(OMobj_id module) {
    std::string filename;
    // Starts as null so that the free below is harmless when the read fails; the string is the
    // caller's to release and is copied before that.
    char* name = nullptr;
    if (OMget_name_str_val(module, OMstr_to_name("filename"), &name, 0) == 1 && name) filename = name;
    std::free(name);
    if (filename.size() > 511) filename.resize(511);
    return filename;
}

int file_events(const KZmodule_params& p, int seq, int filecheck, int overwrite, int divide,
                const std::string& filename, const FileSteps& steps, const std::function<int(const char*)>& write) {
    auto show_state = [&](bool after_write) {
        int state = 0, lines = 0;
        if (file_check(filename.c_str(), &state, &lines, after_write) != 1) return p.fail(steps.check);
        return p.at(p.sub("out_info")).set("fstat", file_status(state, lines)) ? 1 : 0;
    };
    // The check comes first and returns, so when both triggers changed in one update the file is
    // checked and not written.
    if (p.changed("filecheck", seq) && filecheck != 0) return show_state(false);
    if (p.changed("overwrite", seq) && overwrite != 0) {
        // The divide switch selects only the report text here; which layout is written is decided
        // by the write function the caller passes.
        if (write(filename.c_str()) != 1) return p.fail(divide != 0 ? steps.per_item : steps.grouped);
        return show_state(true);
    }
    return 1;
}

std::string file_status(int state, int lines) {
    if (state == -1) return KZlang_text("Unwritable", "書込み不可");
    // The count is used only for an existing file: state 1 with 12 reads gives "Exist(12
    // columns)".
    if (state == 0) return KZlang_text("New File", "新規ファイル");
    return KZmodule_format("%s(%d columns)", KZlang_text("Exist", "既存"), lines);
}

int put_lines(const char* module, OMobj_id out_info, const std::vector<std::string>& lines) {
    const KZmodule_params p(out_info, module);
    if (!p.set("nnum", static_cast<int>(lines.size()))) return -1;
    OMobj_id info = p.sub("information");
    // Stops at the first entry that cannot be set; the entries before it and the new "nnum" are
    // then already in place.
    for (size_t i = 0; i < lines.size(); ++i)
        if (OMis_null_obj(info) || OMset_str_array_val(info, static_cast<int>(i), lines[i].c_str()) != 1)
            return p.fail_set("information", -1);
    return 1;
}

const char* no_output_text() { return KZlang_text("## No Output ##", "### 情報出力なし ###"); }

int put_no_output(const char* module, OMobj_id out_info, OMobj_id out) {
    if (KZgeom_init_output(out) != 1) {
        KZmodule_error(module, "KZgeom_init_output");
        return -1;
    }
    if (!KZmodule_params(out_info, module).set("fstat", "")) return -1;
    return put_lines(module, out_info, {no_output_text()});
}

int put_highlight(const char* module, OMobj_id out, int kind, const float* coords, int nnodes, const int* numbs,
                  const int* lists, int count) {
    // the picked cells over the mesh's own points, copied once into the output
    KgeomBuilder* b = KZgeom_create(0);
    int r = b ? 1 : -1;
    // Point cells take their node indices from numbs and the other kinds take their corners from
    // lists; the list a kind does not use is not read.
    if (r == 1)
        r = kind == 0   ? KZgeom_add_pointlists(b, numbs, count)
            : kind == 1 ? KZgeom_add_trilists(b, lists, count)
                        : KZgeom_add_tetlists(b, lists, count);
    if (r != 1) {
        KZgeom_free(b);
        KZmodule_error(module, "memory allocation failure!");
        return -1;
    }
    // All nodes of the field go into the output, so the corner indices stay valid as they are and
    // need no renumbering. The builder is freed before the result is tested, which covers success
    // and failure alike.
    r = KZgeom_set_output_over(out, b, coords, nnodes);
    KZgeom_free(b);
    if (r != 1) KZmodule_error(module, "KZgeom_set_output");
    return r == 1 ? 1 : -1;
}

std::vector<std::string> element_lines(int kind, int ngroup, int count, int first_number, const int* first_corners,
                                       double size) {
    auto L = [](const char* en, const char* ja) { return KZlang_text(en, ja); };
    // Only a count of exactly 1 reads first_number and first_corners, so both are ignored for 0 or
    // several elements. Stored numbers start at 0 and are shown from 1: a first_number of 41
    // appears as 42.
    const bool one = count == 1;
    std::vector<std::string> out;
    out.push_back(KZmodule_format("%s : %d", L("Number of Groups", "グループ数"), ngroup));
    out.push_back(one ? KZmodule_format("%s : %d", L("Element NO.", "セル番号"), first_number + 1)
                      : KZmodule_format("%s : %d", L("Number of Element", "総セル数"), count));
    out.push_back(
        KZmodule_format("%s : %.3f", kind == 1 ? L("Area(mm2)", "面積(mm2)") : L("Volume(mm3)", "体積(mm3)"), size));
    const char* by = L("Constructed by nodes", "構成節点番号");
    const int* n = first_corners;
    if (kind == 1)
        out.push_back(one ? KZmodule_format("%s : (%d %d %d)", by, n[0] + 1, n[1] + 1, n[2] + 1)
                          : KZmodule_format("%s : (*** *** ***)", by));
    else
        out.push_back(one ? KZmodule_format("%s : (%d %d %d %d)", by, n[0] + 1, n[1] + 1, n[2] + 1, n[3] + 1)
                          : KZmodule_format("%s : (*** *** *** ***)", by));
    return out;
}

void CsvFile::line(const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        // The comma goes before every cell but the first, so empty cells keep their place: "1", ""
        // and "3" become "1,,3".
        if (i) text_ += ',';
        text_ += cells[i];
    }
    text_ += "\r\n";
}

void CsvFile::raw(const std::string& text) {
    // The line end is added here, so the text must come without one; geometry_header drops its own
    // for this reason.
    text_ += text;
    text_ += "\r\n";
}

int CsvFile::write(const char* module, const char* path) const {
    kz::AtomicFile f;
    if (!path || !*path || !f.open(path)) {
        KZmodule_error(module, "file open error!");
        return -1;
    }
    // The commit is reached only when the whole text went out: a short write ends the expression
    // first, and the file at path is not replaced. An empty text skips fwrite and is still
    // committed.
    const bool ok = (text_.empty() || std::fwrite(text_.data(), 1, text_.size(), f.handle()) == text_.size()) &&
                    f.commit();
    if (!ok) {
        KZmodule_error(module, "file write error!");
        return -2;
    }
    return 1;
}

void CsvRow::integer(int column, int v) { set(column, std::to_string(v)); }
void CsvRow::real(int column, double v) { set(column, num("%g", v)); }

std::string geometry_header(bool whole_line) {
    auto L = [](const char* en, const char* ja) { return KZlang_text(en, ja); };
    const char* coord = L("Coordinate", "節点座標");
    const char* by = L("Constructed by nodes", "構成節点番号");
    const char* centre = L("Coordinate of Center", "重心座標");
    std::string h = KZmodule_format("%s , %s , %s-X , %s-Y , %s-Z ", L("Node NO.", "節点番号"),
                                    L("Number of Nodes", "総節点数"), coord, coord, coord);
    h += KZmodule_format(", %s , %s , %s , %s ", L("Element NO.", "セル番号"), L("Number of Element", "総セル数"),
                         L("Area(mm2)", "面積(mm2)"), L("Volume(mm3)", "体積(mm3)"));
    // Both forms hold the same seven labels and complete the 16 columns (5 + 4 + 7). They differ
    // at the end: the whole line stops right after "-Z", the other keeps a blank before the labels
    // that follow.
    if (whole_line) {
        h += KZmodule_format(", %s-1 , %s-2 , %s-3 , %s-4 , %s-X , %s-Y , %s-Z\n", by, by, by, by, centre, centre, centre);
        h.pop_back();  // the line end is the file's
    } else {
        h += KZmodule_format(", %s-1 , %s-2 , %s-3 , %s-4 , %s-X , %s-Y , %s-Z ", by, by, by, by, centre, centre, centre);
    }
    return h;
}

void geometry_columns(CsvRow& r, int kind, const int* numbs, const int* lists, const std::vector<int>& members,
                      bool one, const float mean[3], float size) {
    // The mean fills columns 3 to 5 for nodes and 14 to 16 for elements. CsvRow does not check the
    // column, so the row needs at least 16 cells for elements.
    for (int j = 0; j < 3; ++j) r.real(kind == 0 ? 3 + j : 14 + j, mean[j]);
    if (kind == 0) {
        if (one)
            r.integer(1, numbs[members[0]] + 1);
        else
            r.integer(2, static_cast<int>(members.size()));
        return;
    }
    const int corners = kind == 1 ? 3 : 4;
    if (one) {
        r.integer(6, numbs[members[0]] + 1);
        // The corner list is packed by pick position, not by cell number: for tetrahedra, position
        // 2 starts at lists[8] and fills columns 10 to 13. A triangle leaves column 13 empty.
        const int* n = lists + corners * static_cast<size_t>(members[0]);
        for (int k = 0; k < corners; ++k) r.integer(10 + k, n[k] + 1);
    } else {
        r.integer(7, static_cast<int>(members.size()));
    }
    r.real(kind == 1 ? 8 : 9, size);
}

int csv_precheck(const char* module, const char* check_name, const char* path) {
    int state = 0, lines = 0;
    if (file_check(path, &state, &lines, false) != 1) {
        KZmodule_error(module, check_name);
        return -1;
    }
    // A missing but creatable file (state 0) and an existing one (state 1) both let the writer go
    // on.
    return state == -1 ? 0 : 1;
}

bool groups_in_range(const char* module, const int* group, int count, int ngroup) {
    // Stops at the first bad group, so one call reports at most once; with no picked items the
    // answer is true.
    for (int i = 0; i < count; ++i)
        if (group[i] < 0 || group[i] >= ngroup) {
            KZmodule_error(module, "group number is out of range.");
            return false;
        }
    return true;
}

const char* rule_name(int rule) {
    // The rule indexes both tables unchecked, so callers must keep it within 0 to 3, and the two
    // tables must stay in the same order.
    static const char* const en[4] = {"Average", "Maximum", "Minimum", "Ave.(Arithmetic)"};
    static const char* const ja[4] = {"平均", "最大", "最小", "相加平均"};
    return KZlang_text(en[rule], ja[rule]);
}

std::string num(const char* fmt, double v) {
    // Made once at the first call and kept for the life of the process, so that formatting many
    // cells does not build a locale each time.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // uselocale switches the calling thread only, so other threads keep their locale; the previous
    // one must be put back before returning.
    const locale_t old = uselocale(c_locale);
    std::string s = KZmodule_format(fmt, v);
    uselocale(old);
    return s;
}

}  // namespace kz::probe
