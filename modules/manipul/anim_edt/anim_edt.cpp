// anim_edit: the key frames of the view animation, edited one request per event, and the key-frame file.
#include "anim_edt.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arr.h"
#include "manipul/common/anim_view.h"
#include "err.h"
#include "ixforms/KZixforms_text.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// Keeps two parallel records of the animation in step: the key frames in the animation group,
// counted from 0, and the panel's list, whose entry 0 is a header so that entry k stands for key
// frame k - 1. The update function picks one request per event and hands it to an edit function.
// An edit typically changes the group first, then the working copy of the divides, and finally
// writes the divides back and rebuilds the labels and step total from them. Edits are not rolled
// back, so a failure midway can leave the group changed and the list not.
constexpr const char* kName = "anim_edit";
constexpr const char* kHeader = "*** FRAME NO. ***";
constexpr const char* kMagic = "#VXanim";
constexpr int kSlots = KZ_ANIM_MAX + 1;  // list entries: the header and 100 key frames

// Returns -1 so that callers can return it directly; the bool helpers compare it with 0, which
// reports the error and yields false in one expression.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

using View = KZanimView;

bool get_view(OMobj_id view, View& v) {
    return KZvacs_get_default_xform_detail(view, v.mat, v.xlate, v.center, v.ocenter, v.dcenter) == 1 ||
           fail("KZvacs_get_default_xform_detail") > 0;
}
bool set_view(OMobj_id view, const View& v) { return KZanim_set_view(kName, view, v); }
bool get_frame(OMobj_id anim, int i, View& v) { return KZanim_get_frame(kName, anim, i, v); }
bool set_frame(OMobj_id anim, int i, const View& v) {
    return KZvacs_set_anim_xform(anim, i, v.mat, v.xlate, v.center, v.ocenter, v.dcenter) == 1 ||
           fail("KZvacs_set_anim_xform") > 0;
}
bool get_divide(OMobj_id anim, int i, int& d) {
    return KZvacs_get_anim_divide(anim, i, &d) == 1 || fail("KZvacs_get_anim_divide") > 0;
}
bool set_divide(OMobj_id anim, int i, int d) {
    return KZvacs_set_anim_divide(anim, i, d) == 1 || fail("KZvacs_set_anim_divide") > 0;
}
bool get_nanim(OMobj_id anim, int& n) { return KZvacs_get_anim_nanim(anim, &n) == 1 || fail("KZvacs_get_anim_nanim") > 0; }
bool set_nanim(OMobj_id anim, int n) { return KZvacs_set_anim_nanim(anim, n) == 1 || fail("KZvacs_set_anim_nanim") > 0; }

// The working list: entry k holds the divide of key frame k.
using Work = std::array<int, kSlots>;

// The panel's list group.
class List {
public:
    explicit List(OMobj_id obj) : p_(obj, kName) {}
    bool get(const char* name, int& v) const { return p_.get(name, v); }
    bool set(const char* name, int v) const { return p_.set(name, v); }

    // Entries 0 to m-1 of "arrdiv" into w (an array shorter than m gives what it holds).
    bool read_divides(int m, Work& w) const {
        // An empty request succeeds without touching w, so callers pass a zeroed Work and missing
        // entries read as 0.
        if (m <= 0) return true;
        int type = OM_TYPE_INT, count = 0;
        void* data = nullptr;
        if (OMget_array_sz(p_.sub("arrdiv"), &type, &data, &count, OM_GET_ARRAY_RD) != 1 || !data) {
            p_.fail_get("arrdiv");
            return false;
        }
        const int* a = static_cast<const int*>(data);
        // Bounded three ways: by the request, by what the array really holds and by the size of w.
        for (int k = 0; k < std::min({m, count, kSlots}); ++k) w[static_cast<size_t>(k)] = a[k];
        ARRfree(data);
        return true;
    }
    // "num" = e, "arrdiv" entries 0 to e-1 from w.
    bool write_divides(int e, const Work& w) const {
        // The count e includes the header entry, so n key frames are written as e = n + 1.
        if (!set("num", e)) return false;
        if (OMset_array(p_.sub("arrdiv"), OM_TYPE_INT, const_cast<int*>(w.data()), e, OM_SET_ARRAY_COPY) != 1) {
            p_.fail_set("arrdiv");
            return false;
        }
        return true;
    }
    // The labels of entries 0 to e-1 and the total number of steps.
    bool rebuild(const Work& w, int e) const {
        OMobj_id labels = p_.sub("labels");
        if (OMset_str_array_val(labels, 0, kHeader) != 1) return p_.fail_set("labels", 0);
        long total = 0;
        for (int k = 1; k < e; ++k) {
            char text[64];
            std::snprintf(text, sizeof text, "No.%02d div=%d", k, w[static_cast<size_t>(k)]);
            if (OMset_str_array_val(labels, k, text) != 1) return p_.fail_set("labels", 0);
            // The last key frame has nothing to blend towards and counts as a single step whatever
            // its divide. Divides 10, 5 and 8 give 10 + 5 + 1 = 16 steps.
            total += k < e - 1 ? w[static_cast<size_t>(k)] : 1;
        }
        // The sum is clamped before the cast because divides come from the panel or a file and are
        // not limited here.
        return set("total_frame", static_cast<int>(std::clamp<long>(total, INT32_MIN, INT32_MAX)));
    }

private:
    KZmodule_params p_;
};

// Steps 1 to 4 of add and insert: the limits, the working list, the divide and the view to store.
bool prepare_new(OMobj_id view, OMobj_id anim, const List& list, int& n, int& m, Work& w, int& rate, View& v) {
    if (!get_nanim(anim, n)) return false;
    // One free place must remain in the group, so a full group is refused before anything is
    // stored.
    if (n >= KZ_ANIM_MAX) return fail("(nanim) parameter is over 100.") > 0;
    if (!list.get("num", m)) return false;
    // The new entry goes to index m at most, and m = KZ_ANIM_MAX is still the last valid index of
    // Work.
    if (m > KZ_ANIM_MAX) return fail("(num) parameter is over 100.") > 0;
    if (!list.read_divides(m, w)) return false;
    return list.get("fram_rate", rate) && get_view(view, v);
}

// The key-frame file read into a list of its own before anything is stored.
struct FileFrame {
    // The two flags record what the file really gave for this key frame, so that the reader stores
    // the divide and the view independently and skips what was absent.
    bool has_divide = false;
    int divide = 0;
    bool stored = false;
    View view;
};
// Frame f belongs to w[f + 1], since w[0] is the header's entry.
struct FileList {
    int n = 0;
    Work w{};
    std::vector<FileFrame> frames;
};

// Reads `count` numbers from a line; false when it holds fewer.
bool numbers(const std::string& line, int count, float* out) {
    const char* p = line.c_str();
    for (int i = 0; i < count; ++i) {
        double v = 0;
        // Fewer numbers than asked for is an error, but text after the last one needed is ignored.
        if (!kz::parse_real(p, v)) return false;
        out[i] = static_cast<float>(v);
    }
    return true;
}
// The value follows the keyword on the same line, so the keyword is stepped over first; v stays
// unchanged on failure.
bool keyword_int(const std::string& line, int& v) {
    const char* p = line.c_str();
    kz::skip_word(p);
    int32_t x = 0;
    if (!kz::parse_int32(p, x)) return false;
    v = x;
    return true;
}
// Compares from the first character, so "OCENTER" is not taken for "CENTER", nor "N_MATRIX" for
// "MATRIX".
bool starts(const std::string& line, const char* word) { return line.compare(0, std::strlen(word), word) == 0; }

// Parses the lines after the first; false after the report.
bool parse_file(const std::vector<std::string>& lines, FileList& out) {
    out.w.fill(0);
    out.w[0] = 1;
    // Sized for the maximum and not for n, so the index f stays valid even before the first MAT_NO
    // line, when it is 0.
    out.frames.assign(KZ_ANIM_MAX, FileFrame{});
    View work;
    int n = 0, f = 0, d = 0;
    bool pending = false;
    // Files the collected values under the current f, so it has to run before f moves on to
    // another key frame.
    auto store = [&] {
        out.w[static_cast<size_t>(f + 1)] = d;
        FileFrame& fr = out.frames[static_cast<size_t>(f)];
        fr.view = work;  // not reset: a section a key frame leaves out keeps the previous values
        fr.stored = true;
    };
    size_t i = 1;
    // Reads the line after the keyword, as i already points past it, and advances only on success.
    // A missing line and a short one give the same report.
    auto vector_line = [&](int count, float* dst, const char* text) {
        if (i >= lines.size() || !numbers(lines[i], count, dst)) return fail(text) > 0;
        ++i;
        return true;
    };
    while (i < lines.size()) {
        const std::string& line = lines[i++];
        if (starts(line, "N_MATRIX")) {
            // Zero is accepted and gives an empty animation; above KZ_ANIM_MAX the file is
            // refused, as neither the frames nor the list could hold it.
            if (!keyword_int(line, n) || n < 0 || n > KZ_ANIM_MAX) return fail("file read error.(N_MATRIX)") > 0;
            out.n = n;
        } else if (starts(line, "END")) {
            if (pending) store();
            pending = false;
            break;
        } else if (n == 0) {
            // Until a positive N_MATRIX has been read, sections other than END are passed over,
            // because no key frame number would be valid.
            continue;
        } else if (starts(line, "MAT_NO")) {
            // The previous key frame is complete only when the next one starts, so it is stored
            // here, before keyword_int overwrites f.
            if (pending) store();
            if (!keyword_int(line, f) || f < 0 || f >= n) return fail("file read error.(MAT_NO)") > 0;
            pending = false;
        } else if (starts(line, "DIVIDE")) {
            if (!keyword_int(line, d)) return fail("file read error.(DIVIDE)") > 0;
            out.frames[static_cast<size_t>(f)].has_divide = true;
            out.frames[static_cast<size_t>(f)].divide = d;
        } else if (starts(line, "MATRIX")) {
            // Four lines of four numbers, one matrix row per line, in the layout that the writer
            // produces.
            for (int r = 0; r < 4; ++r)
                if (!vector_line(4, work.mat + 4 * r, "file read error.(MATRIX)")) return false;
            // Marks that values are waiting to be stored; the vector sections below do the same,
            // so one section is enough to store a key frame.
            pending = true;
        } else if (starts(line, "XLATE")) {
            if (!vector_line(3, work.xlate, "file read error.(XLATE)")) return false;
            pending = true;
        } else if (starts(line, "CENTER")) {
            if (!vector_line(3, work.center, "file read error.(CENTER)")) return false;
            pending = true;
        } else if (starts(line, "OCENTER")) {
            if (!vector_line(3, work.ocenter, "file read error.(OCENTER)")) return false;
            pending = true;
        } else if (starts(line, "DCENTER")) {
            if (!vector_line(3, work.dcenter, "file read error.(DCENTER)")) return false;
            pending = true;
        }
    }
    // a file that ends without "END" still keeps its last key frame
    if (pending) store();
    return true;
}

std::string num_text(double v) { return kz::format_fixed6(v); }

}  // namespace

// Drops the key frames by setting their count to 0 and leaves a list of one entry, the header,
// with divide 1. The rate goes back to 10.
int KZfunc_anim_edit_init(int select, OMobj_id anim, OMobj_id list_obj) {
    const List list(list_obj);
    if (!set_nanim(anim, 0) || !list.set("total_frame", 0) || !list.set("now_select", select) || !list.set("num", 1))
        return -1;
    if (OMset_str_array_val(KZmodule_params(list_obj, kName).sub("labels"), 0, kHeader) != 1)
        return KZmodule_params(list_obj, kName).fail_set("labels", -1);
    Work w{};
    w[0] = 1;
    if (OMset_array(KZmodule_params(list_obj, kName).sub("arrdiv"), OM_TYPE_INT, w.data(), 1, OM_SET_ARRAY_COPY) != 1)
        return KZmodule_params(list_obj, kName).fail_set("arrdiv", -1);
    return list.set("fram_rate", 10) ? 1 : -1;
}

int KZfunc_anim_edit_read(const char* path, OMobj_id anim, OMobj_id list_obj) {
    std::FILE* fp = path && *path ? FILEfopen(path, "r") : nullptr;
    if (!fp) return fail("file open error.");
    std::vector<std::string> lines;
    std::string line;
    while (kz::read_line(fp, line)) lines.push_back(line);
    // The stream's error flag has to be read before fclose, after which the stream may no longer
    // be used.
    const bool read_error = std::ferror(fp) != 0;
    std::fclose(fp);
    if (read_error || lines.empty()) return fail("file read error.");
    // Only the prefix is compared, so the rest of the first line, such as "_v50_animation" from
    // the writer, does not matter.
    if (!starts(lines[0], kMagic)) return fail("This file is not [VOXARA]-animation file.");
    FileList file;
    // The whole file is parsed before the group is touched, so a malformed file leaves the present
    // animation as it was.
    if (!parse_file(lines, file)) return -1;

    // the file read cleanly: its key frames replace the stored ones
    if (!set_nanim(anim, file.n)) return -1;
    for (int f = 0; f < file.n; ++f) {
        const FileFrame& fr = file.frames[static_cast<size_t>(f)];
        if (fr.has_divide && !set_divide(anim, f, fr.divide)) return -1;
        if (fr.stored && !set_frame(anim, f, fr.view)) return -1;
    }
    const List list(list_obj);
    if (!list.set("now_select", 0) || !list.write_divides(file.n + 1, file.w)) return -1;
    return list.rebuild(file.w, file.n + 1) ? 1 : -1;
}

// Gathers the complete text in memory first, so a key frame that cannot be read stops the export
// before the target is opened.
int KZfunc_anim_edit_write(const char* path, OMobj_id anim) {
    if (!path || !*path) return fail("file open error.");
    int n = 0;
    if (!get_nanim(anim, n)) return -1;
    std::string text = "#VXanim_v50_animation\nN_MATRIX " + kz::format_int(n) + "\n";
    for (int i = 0; i < n; ++i) {
        int d = 0;
        View v;
        if (!get_divide(anim, i, d) || !get_frame(anim, i, v)) return -1;
        // Key frames are numbered from 0 in the file but from 1 in the list labels: "MAT_NO 0" is
        // shown as "No.01". DIVIDE and the vectors follow MAT_NO because the parser assigns them
        // to the number read last.
        text += "MAT_NO " + kz::format_int(i) + "\nDIVIDE " + kz::format_int(d) + "\nMATRIX\n";
        for (int r = 0; r < 4; ++r)
            text += num_text(v.mat[4 * r]) + " " + num_text(v.mat[4 * r + 1]) + " " + num_text(v.mat[4 * r + 2]) + " " +
                    num_text(v.mat[4 * r + 3]) + "\n";
        const std::pair<const char*, const float*> vecs[] = {
            {"XLATE", v.xlate}, {"CENTER", v.center}, {"OCENTER", v.ocenter}, {"DCENTER", v.dcenter}};
        for (const auto& [word, x] : vecs)
            text += std::string(word) + "\n" + num_text(x[0]) + " " + num_text(x[1]) + " " + num_text(x[2]) + "\n";
    }
    text += "END\n";
    // through a temporary file beside the target: a failed write keeps the previous file
    const int rc = kz::write_text_file(path, text);
    if (rc == 0) return fail("file open error.");
    if (rc < 0) return fail("file write error.");
    return 1;
}

// Appends at both ends: with n = 2 and num = 3 the view goes to key frame 2 and its divide to list
// entry 3, which becomes the selection.
int KZfunc_anim_edit_add(OMobj_id view, OMobj_id anim, OMobj_id list_obj, int* new_select) {
    const List list(list_obj);
    int n = 0, m = 0, rate = 0;
    Work w{};
    View v;
    if (!prepare_new(view, anim, list, n, m, w, rate, v)) return -1;
    // The count is raised first, so that index n lies inside the group when its divide and view
    // are written.
    if (!set_nanim(anim, n + 1) || !set_divide(anim, n, rate) || !set_frame(anim, n, v)) return -1;
    m = std::max(m, 0);
    w[static_cast<size_t>(m)] = rate;
    *new_select = m;
    if (!list.set("now_select", m) || !list.write_divides(m + 1, w)) return -1;
    return list.rebuild(w, m + 1) ? 1 : -1;
}

// Puts the current view before list entry k, which is key frame k - 1; the new key frame takes
// over number k and stays selected. With the header selected (k below 1) nothing happens.
int KZfunc_anim_edit_ins(int k, OMobj_id view, OMobj_id anim, OMobj_id list_obj, int* new_select) {
    *new_select = k;
    if (k < 1) return 1;
    const List list(list_obj);
    int n = 0, m = 0, rate = 0;
    Work w{};
    View v;
    if (!prepare_new(view, anim, list, n, m, w, rate, v)) return -1;
    if (k > n) return 1;  // no such key frame: nothing to insert before
    if (!set_nanim(anim, n + 1)) return -1;
    // Runs from the top down so that no key frame is overwritten before it was copied. For n = 3
    // and k = 2, key frame 2 moves to 3, then 1 to 2, and index 1 is free for the new view.
    for (int j = n; j >= k; --j) {
        int d = 0;
        View f;
        if (!get_divide(anim, j - 1, d) || !set_divide(anim, j, d) || !get_frame(anim, j - 1, f) ||
            !set_frame(anim, j, f))
            return -1;
    }
    if (!set_divide(anim, k - 1, rate) || !set_frame(anim, k - 1, v)) return -1;
    // The same shift for the list, one index higher because of the header; entry k is then free
    // for the new divide.
    for (int j = m; j >= k + 1; --j) w[static_cast<size_t>(j)] = w[static_cast<size_t>(j - 1)];
    w[static_cast<size_t>(k)] = rate;
    if (!list.set("now_select", k) || !list.write_divides(m + 1, w)) return -1;
    return list.rebuild(w, m + 1) ? 1 : -1;
}

// Overwrites key frame k - 1 with the current view and rate. The number of key frames and the
// selection stay as they are.
int KZfunc_anim_edit_chg(int k, OMobj_id view, OMobj_id anim, OMobj_id list_obj) {
    if (k < 1) return 1;
    const List list(list_obj);
    int n = 0, m = 0, rate = 0;
    Work w{};
    View v;
    if (!get_nanim(anim, n) || !list.get("num", m)) return -1;
    if (k > n || k >= kSlots) return 1;  // no such key frame
    m = std::min(m, kSlots);
    if (!list.read_divides(m, w) || !list.get("fram_rate", rate) || !get_view(view, v)) return -1;
    if (!set_divide(anim, k - 1, rate) || !set_frame(anim, k - 1, v)) return -1;
    w[static_cast<size_t>(k)] = rate;
    // At least one entry is written, so the header survives even when "num" was 0 or less.
    if (!list.write_divides(std::max(m, 1), w)) return -1;
    return list.rebuild(w, std::max(m, 1)) ? 1 : -1;
}

int KZfunc_anim_edit_del(int k, OMobj_id anim, OMobj_id list_obj, int* new_select) {
    *new_select = k;
    if (k < 1) return 1;
    const List list(list_obj);
    int n = 0, m = 0;
    if (!get_nanim(anim, n)) return -1;
    if (n == 0 || k > n) return 1;
    if (!list.get("num", m)) return -1;
    // A list with only its header has nothing to delete, and a k past "num" names no entry.
    if (m <= 1 || k > m) return 1;
    m = std::min(m, kSlots);
    Work w{};
    if (!list.read_divides(m, w)) return -1;
    // Runs upwards, the reverse of the insert, since each key frame moves down by one. For n = 4
    // and k = 2, key frame 2 goes to 1 and 3 to 2.
    for (int j = k - 1; j <= n - 2; ++j) {
        int d = 0;
        View f;
        if (!get_divide(anim, j + 1, d) || !set_divide(anim, j, d) || !get_frame(anim, j + 1, f) ||
            !set_frame(anim, j, f))
            return -1;
    }
    // The count drops only after the moves, because the last key frame must still be readable
    // while it is copied down.
    if (!set_nanim(anim, n - 1)) return -1;
    for (int j = k; j <= m - 2; ++j) w[static_cast<size_t>(j)] = w[static_cast<size_t>(j + 1)];
    *new_select = k - 1;
    // The selection moves to the entry above; deleting the first key frame gives 0, the header.
    if (!list.set("now_select", k - 1) || !list.write_divides(m - 1, w)) return -1;
    return list.rebuild(w, m - 1) ? 1 : -1;
}

// Exchanges key frame k - 1 with its neighbour, upwards for direction 0 and downwards otherwise;
// the selection follows the moved key frame.
int KZfunc_anim_edit_updown(int k, int direction, OMobj_id anim, OMobj_id list_obj, int* new_select) {
    *new_select = k;
    if (k < 1) return 1;
    const List list(list_obj);
    int n = 0;
    if (!get_nanim(anim, n)) return -1;
    const bool down = direction != 0;
    // The first key frame cannot go up nor the last one down; both count as success with the
    // selection unchanged.
    if ((!down && k == 1) || k > n || (down && k == n)) return 1;
    // For k = 3, self is 2 and other is 1 going up or 3 going down, so the new selection, other +
    // 1, is 2 or 4.
    const int self = k - 1, other = down ? k : k - 2;
    int ds = 0, dother = 0;
    View vs, vo;
    // Both key frames are read before either is written, otherwise the first write would destroy
    // the second source.
    if (!get_divide(anim, self, ds) || !get_divide(anim, other, dother) || !get_frame(anim, self, vs) ||
        !get_frame(anim, other, vo))
        return -1;
    if (!set_divide(anim, self, dother) || !set_frame(anim, self, vo) || !set_divide(anim, other, ds) ||
        !set_frame(anim, other, vs))
        return -1;
    *new_select = other + 1;
    int m = 0;
    Work w{};
    if (!list.set("now_select", other + 1) || !list.get("num", m)) return -1;
    m = std::clamp(m, 1, kSlots);
    if (!list.read_divides(m, w)) return -1;
    // The swap is made only when both entries lie inside the list.
    if (k < m && other + 1 < m) std::swap(w[static_cast<size_t>(k)], w[static_cast<size_t>(other + 1)]);
    if (!list.write_divides(m, w)) return -1;
    return list.rebuild(w, m) ? 1 : -1;
}

int KZfunc_anim_edit_select(int k, OMobj_id view, OMobj_id anim, OMobj_id list_obj) {
    const List list(list_obj);
    int now = 0;
    if (!list.get("now_select", now)) return -1;
    // Selecting the current entry again does nothing, so a view the user has moved since is not
    // reset to the key frame.
    if (k == now) return 1;
    if (!list.set("now_select", k)) return -1;
    int m = 0;
    // The header, or any k below 1, is recorded as the selection but has no view or rate to show.
    if (k <= 0 || !list.get("num", m)) return k <= 0 ? 1 : -1;
    if (m <= 1 || k >= m || k >= kSlots) return 1;
    Work w{};
    // Reads k + 1 entries so that entry k is included. Its divide goes to "fram_rate", which a
    // later change request stores back, so the divide survives unless the user edits the rate.
    if (!list.read_divides(k + 1, w) || !list.set("fram_rate", w[static_cast<size_t>(k)])) return -1;
    int n = 0;
    if (!get_nanim(anim, n)) return -1;
    if (k > n) return 1;
    View v;
    return get_frame(anim, k - 1, v) && set_view(view, v) ? 1 : -1;
}

int KZanim_edit_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    const KZmodule_params p(obj, kName);
    int visible = 0, add = 0, ins = 0, chg = 0, del = 0, up = 0, down = 0, sele = 0;
    if (!p.get("visible", visible)) return 0;
    std::string inname, otname;
    const bool have_in = KZmodule_get_name(obj, "inname", 512, inname);
    const bool have_out = KZmodule_get_name(obj, "otname", 512, otname);
    if (!p.get("fram_add", add) || !p.get("fram_ins", ins) || !p.get("fram_chg", chg) || !p.get("fram_del", del) ||
        !p.get("fram_up", up) || !p.get("fram_down", down) || !p.get("fram_sele", sele))
        return 0;
    OMobj_id view = p.sub("xform"), anim = p.sub("iout"), list = p.sub("edt_out");
    // the selection it hands back after an edit is no change of the user's at its next run
    const int seq = KZmodule_own_writes::seen(obj, seq_num);
    auto changed = [&](const char* member) { return p.changed(member, seq); };
    // Lives until the function returns, so the selection written by select_back falls within its
    // lifetime.
    KZmodule_own_writes own(obj);
    auto step = [&](int rc, const char* step_name) {
        if (rc == 1) return true;
        KZmodule_error(kName, step_name);
        return false;
    };
    // Writes the selection an edit ended with back to the panel and turns the outcome into the
    // module's return value.
    auto select_back = [&](int s) { return p.set("fram_sele", s) ? 1 : 0; };
    int s = 0;
    // The requests are tested in a fixed order and the first match returns, so one event runs at
    // most one of them. Hiding the panel comes first and clears the animation.
    if (changed("visible") && visible == 0)
        return step(KZfunc_anim_edit_init(sele, anim, list), "KZfunc_anim_edit_init") ? 1 : 0;
    // After a file was read the selection returns to the header, because the old number may not
    // exist in the new list.
    if (changed("inname") && have_in)
        return step(KZfunc_anim_edit_read(inname.c_str(), anim, list), "KZfunc_anim_edit_read") ? select_back(0) : 0;
    if (changed("otname") && have_out)
        return step(KZfunc_anim_edit_write(otname.c_str(), anim), "KZfunc_anim_edit_write") ? 1 : 0;
    // The value test ignores a button that falls back to 0, which is also a change.
    if (changed("fram_add") && add != 0)
        return step(KZfunc_anim_edit_add(view, anim, list, &s), "KZfunc_anim_edit_add") ? select_back(s) : 0;
    if (changed("fram_ins") && ins != 0)
        return step(KZfunc_anim_edit_ins(sele, view, anim, list, &s), "KZfunc_anim_edit_ins") ? select_back(s) : 0;
    if (changed("fram_chg") && chg != 0)
        return step(KZfunc_anim_edit_chg(sele, view, anim, list), "KZfunc_anim_edit_chg") ? 1 : 0;
    if (changed("fram_del") && del != 0)
        return step(KZfunc_anim_edit_del(sele, anim, list, &s), "KZfunc_anim_edit_del") ? select_back(s) : 0;
    if (changed("fram_up") && up != 0)
        return step(KZfunc_anim_edit_updown(sele, 0, anim, list, &s), "KZfunc_anim_edit_updown") ? select_back(s)
                                                                                                  : 0;
    if (changed("fram_down") && down != 0)
        return step(KZfunc_anim_edit_updown(sele, 1, anim, list, &s), "KZfunc_anim_edit_updown") ? select_back(s)
                                                                                                    : 0;
    // Tested last, so a selection that changes together with an edit request is left to the edit,
    // which receives it as sele.
    if (changed("fram_sele"))
        return step(KZfunc_anim_edit_select(sele, view, anim, list), "KZfunc_anim_edit_select") ? 1 : 0;
    return 1;
}
