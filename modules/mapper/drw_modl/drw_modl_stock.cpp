// draw_model's stock: the special-element table rebuilt from the analysis model (settings kept by position while
// the model is the same, reset on a new one), the STL list, the solid groups' settings and the list texts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drw_modl.h"
#include "futil/KZfutil.h"
#include "ixport/KZixport.h"
#include "mapper/common/stock_io.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

using kz::draw_model::fail;
using kz::draw_model::kName;

// Starting colours of a special row, stored as six floats: the primary triple, then the secondary
// one.
constexpr float kPrimary[3] = {1, 0, 0.5f}, kSecondary[3] = {1, 0.5f, 1};

using kz::stock::item;

// On failure the comma expression reports the parameter name and then yields false, so callers
// only need to return their own error code.
bool get_int(OMobj_id g, const char* name, int& v) {
    return OMget_name_int_val(g, OMstr_to_name(name), &v) == OM_STAT_SUCCESS || (fail(std::string("get parameter(") + name + ")"), false);
}
bool set_int(OMobj_id g, const char* name, int v) {
    return OMset_name_int_val(g, OMstr_to_name(name), v) == OM_STAT_SUCCESS || (fail(std::string("set parameter(") + name + ")"), false);
}
// Binds the module name for the shared stock reader; n is the number of values the caller will
// index, so it must match the layout (30 flags, 90 or 30 colour floats, 4 or 6 values per special
// row).
template <typename T>
bool get_array(OMobj_id g, const char* name, std::vector<T>& v, int64_t n) {
    return kz::stock::get(kName, g, name, v, n);
}
template <typename T>
bool set_array(OMobj_id g, const char* name, std::vector<T> v) {
    return kz::stock::set(kName, g, name, std::move(v));
}
bool set_lines(OMobj_id g, const char* name, const std::vector<std::string>& lines) {
    return kz::stock::set_lines(kName, g, name, lines);
}

// Reads one STL path from opt_files by zero-based index. The string arrives in allocated memory
// that is freed on both the failure and the success path, and the copy is cut to 512 bytes; a null
// string becomes an empty path.
bool get_path(OMobj_id g, int i, std::string& path) {
    char* s = nullptr;
    if (OMget_str_array_val(item(g, "opt_files"), i, &s, 0) != OM_STAT_SUCCESS) {
        std::free(s);
        fail("get parameter(opt_files)");
        return false;
    }
    path = s ? std::string(s).substr(0, 512) : "";
    std::free(s);
    return true;
}

}  // namespace

// Returning -1 lets int functions write "return fail(...)"; the bool helpers and readspecmat drop
// that value and return their own false or 0.
int kz::draw_model::fail(const std::string& text) {
    KZmodule_error(kName, text.c_str());
    return -1;
}

int KZfunc_draw_model_specstr(OMobj_id stock) {
    const bool en = KZlang_check_lang() == 1;
    const char* title = en ? "Special Material" : "特殊材料";
    static const char* const names_en[4] = {"Gap Element", "Contact Element", "SPC(Auto)", "Truss Element"};
    static const char* const names_ja[4] = {"ギャップ要素", "接触要素", "単点拘束(自動)", "トラス要素"};
    int nspec = 0;
    if (!get_int(stock, "nspec", nspec)) return -1;
    std::vector<int> value, vis;
    // Each row of spec_value holds four ints: kind, index within its kind, and two numbers whose
    // meaning depends on the kind. Widening to 64 bits before multiplying keeps a large nspec from
    // overflowing.
    if (nspec > 0 && (!get_array(stock, "spec_value", value, int64_t{nspec} * 4) || !get_array(stock, "spec_vis", vis, nspec)))
        return -1;
    std::vector<std::string> lines;
    lines.push_back(nspec > 0 ? KZmodule_format("## %s (%d) ##", title, nspec) : KZmodule_format("## %s (none) ##", title));
    for (int i = 0; i < nspec; ++i) {
        const int* r = &value[4 * static_cast<size_t>(i)];
        const char* state = vis[i] ? "ON " : "OFF";
        // Keeps the index inside the four-entry name tables whatever the stored kind is.
        const int kind = r[0] >= 0 && r[0] <= 3 ? r[0] : 0;
        const char* name = (en ? names_en : names_ja)[kind];
        switch (r[0]) {
            case 0: lines.push_back(KZmodule_format("No.%d %s %s (node=%d, face=%d)", i + 1, state, name, r[2], r[3])); break;
            case 1:
                lines.push_back(KZmodule_format("No.%d %s %s (primary=%d, secondary=%d)", i + 1, state, name, r[2], r[3]));
                break;
            case 2: lines.push_back(KZmodule_format("No.%d %s %s (node=%dx2)", i + 1, state, name, r[2])); break;
            default: lines.push_back(KZmodule_format("No.%d %s %s (element=%d)", i + 1, state, name, r[2])); break;
        }
    }
    return set_lines(stock, "spec_strings", lines) ? 1 : -1;
}

int KZfunc_draw_model_optstr(OMobj_id stock) {
    int nopt = 0;
    if (!get_int(stock, "nopt", nopt)) return -1;
    // The list holds at most ten entries, matching the 30 floats of opt_rgb at three per entry.
    nopt = std::min(nopt, 10);
    std::vector<std::string> lines;
    lines.push_back(nopt < 1 ? std::string("## STL-LIST (none) ##") : KZmodule_format("## STL-LIST (%d) ##", nopt));
    for (int i = 0; i < nopt; ++i) {
        std::string path;
        if (!get_path(stock, i, path)) return -1;
        char name[1024] = {};
        if (KZfutil_get_name_file(path.c_str(), name) != 1) return fail("KZfutil_get_name_file");
        lines.push_back(KZmodule_format("No.%02d %s", i + 1, name));
    }
    return set_lines(stock, "opt_strings", lines) ? 1 : -1;
}

// Refreshes the stock from the analysis model. Counts are read first, then old settings are saved
// or dropped, then the rows are built in the fixed order gap, contact, automatic SPC, truss, and
// finally stored with their list text.
int KZfunc_draw_model_stock(OMobj_id geom_in, OMobj_id stock) {
    int changed = 0, nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0, ngaps[3] = {}, ntouchs[3] = {},
        ntruss[2] = {};
    if (KZvacs_get_geom_after_changed(geom_in, &changed) != K_SUCCESS) return fail("KZvacs_get_geom_after_changed");
    if (KZvacs_get_geom_after_param(geom_in, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != K_SUCCESS)
        return fail("KZvacs_get_geom_after_param");
    if (KZvacs_get_geom_after_truss_param(geom_in, ntruss) != K_SUCCESS) return fail("KZvacs_get_geom_after_truss_param");
    std::vector<int> old_vis;
    std::vector<float> old_rgb;
    // A new model empties the STL list and leaves old_vis and old_rgb empty, so every special row
    // falls back to its defaults further down. Otherwise the old settings are read here, before
    // nspec is overwritten, because the old count gives their array lengths.
    if (changed) {
        if (!set_int(stock, "nopt", 0)) return -1;
        if (KZfunc_draw_model_optstr(stock) != 1) return fail("KZfunc_draw_model_optstr");
    } else {
        int old = 0;
        if (!get_int(stock, "nspec", old)) return -1;
        if (old > 0 && (!get_array(stock, "spec_vis", old_vis, old) || !get_array(stock, "spec_rgb", old_rgb, int64_t{old} * 6)))
            return -1;
    }
    // Negative counts are treated as zero, so they can't reduce the total or upset the loops
    // below.
    const int ngap = std::max(ngaps[2], 0), ntouch = std::max(ntouchs[1], 0), ntr = std::max(ntruss[1], 0);
    // All automatic SPC nodes share a single row. With 2 gap groups, 1 contact group, ntouchs[2] =
    // 5 and 1 truss group, nspec is 2 + 1 + 1 + 1 = 5, and the kinds run 0, 0, 1, 2, 3.
    const int nspec = ngap + ntouch + ntr + (ntouchs[2] > 0 ? 1 : 0);
    if (!set_int(stock, "nspec", nspec)) return -1;
    // With no rows only the title text is rewritten. The spec arrays keep their former contents,
    // which the functions here don't read while nspec is 0.
    if (nspec < 1) return KZfunc_draw_model_specstr(stock) == 1 ? 1 : fail("KZfunc_draw_model_specstr");
    std::vector<int> value;
    for (int i = 0; i < ngap; ++i) {
        int nd = 0, sh = 0;
        if (KZvacs_get_geom_after_gapnum(geom_in, i, &nd, &sh) != K_SUCCESS) return fail("KZvacs_get_geom_after_gapnum");
        value.insert(value.end(), {0, i, nd, sh});
    }
    for (int i = 0; i < ntouch; ++i) {
        int n[2] = {};
        if (KZvacs_get_geom_after_touchnum(geom_in, i, n) != K_SUCCESS) return fail("KZvacs_get_geom_after_touchnum");
        value.insert(value.end(), {1, i, n[0], n[1]});
    }
    // This row must be added under the same condition that counted it in nspec, and before the
    // trusses, since row position decides which saved settings it gets.
    if (ntouchs[2] > 0) value.insert(value.end(), {2, 0, ntouchs[2], 0});
    for (int i = 0; i < ntr; ++i) {
        int n = 0;
        if (KZvacs_get_geom_after_trussnum(geom_in, i, &n) != K_SUCCESS) return fail("KZvacs_get_geom_after_trussnum");
        value.insert(value.end(), {3, i, n, 0});
    }
    // Rows start hidden (0) in the default colours; saved settings then overwrite the leading
    // ones.
    std::vector<int> vis(static_cast<size_t>(nspec), 0);
    std::vector<float> rgb;
    for (int i = 0; i < nspec; ++i) {
        rgb.insert(rgb.end(), kPrimary, kPrimary + 3);
        rgb.insert(rgb.end(), kSecondary, kSecondary + 3);
    }
    // kept by row position, not by group
    const size_t keep = std::min(old_vis.size(), vis.size());
    // If 5 rows were saved and 3 exist now, 3 flags and 18 colour floats are copied. If the table
    // grew, the extra rows keep the defaults.
    std::copy(old_vis.begin(), old_vis.begin() + static_cast<long>(keep), vis.begin());
    std::copy(old_rgb.begin(), old_rgb.begin() + static_cast<long>(keep * 6), rgb.begin());
    // Both arrays go in before specstr, which reads them back from the stock. Colours don't appear
    // in the text, so they can follow it.
    if (!set_array(stock, "spec_value", value) || !set_array(stock, "spec_vis", vis)) return -1;
    if (KZfunc_draw_model_specstr(stock) != 1) return fail("KZfunc_draw_model_specstr");
    return set_array(stock, "spec_rgb", rgb) ? 1 : -1;
}

// Unlike its neighbours it signals failure with 0, and lines is empty in that case.
int KZfunc_draw_model_readspecmat(OMobj_id list, int nspec, int nselected, std::vector<int>& lines) {
    lines.clear();
    if (nspec <= 0 || nselected <= 0) return 1;
    // Checks that the list really holds nselected entries before that many are copied out.
    if (kz::vacs::item_size(list, "selectedItems") < nselected) {
        fail("get parameter(selectedItems)");
        return 0;
    }
    lines.resize(static_cast<size_t>(nselected));
    if (kz::vacs::copy_array(item(list, "selectedItems"), OM_TYPE_INT, lines.data(), nselected, false) != K_SUCCESS) {
        lines.clear();
        fail("get parameter(selectedItems)");
        return 0;
    }
    return 1;
}

int KZfunc_draw_model_selected(int kind, OMobj_id stock, int line, int* vis, int* share, float* rgb) {
    *vis = 1;
    std::fill(rgb, rgb + 6, 1.0f);
    if (kind == 0 && line >= 0 && line < 30) {
        std::vector<int> v, s;
        std::vector<float> c;
        if (!get_array(stock, "vis", v, 30) || !get_array(stock, "share", s, 30) || !get_array(stock, "rgb", c, 90))
            return -1;
        *vis = v[line];
        *share = s[line];
        std::copy(c.begin() + 3 * line, c.begin() + 3 * line + 3, rgb);
    } else if (kind == 1) {
        int n = 0;
        if (!get_int(stock, "nspec", n)) return -1;
        if (line < 1 || line > n) return 1;
        std::vector<int> v;
        std::vector<float> c;
        if (!get_array(stock, "spec_vis", v, n) || !get_array(stock, "spec_rgb", c, int64_t{n} * 6)) return -1;
        *vis = v[line - 1];
        std::copy(c.begin() + 6 * (line - 1), c.begin() + 6 * line, rgb);
    } else if (kind == 2) {
        int n = 0;
        if (!get_int(stock, "nopt", n)) return -1;
        if (line < 1 || line > std::min(n, 10)) return 1;
        std::vector<float> c;
        if (!get_array(stock, "opt_rgb", c, 30)) return -1;
        std::copy(c.begin() + 3 * (line - 1), c.begin() + 3 * line, rgb);
    }
    return 1;
}

// Writes back what selected reads, by loading whole arrays, editing one entry and storing them
// again. Kind 1 ignores share, kind 2 uses only the first three colour floats, and a line out of
// range changes nothing and returns 1.
int KZfunc_draw_model_changed(int kind, int line, int vis, int share, const float* rgb, OMobj_id stock) {
    if (kind == 0) {
        if (line < 0 || line >= 30) return 1;
        std::vector<int> v, s;
        std::vector<float> c;
        if (!get_array(stock, "vis", v, 30) || !get_array(stock, "share", s, 30) || !get_array(stock, "rgb", c, 90))
            return -1;
        v[line] = vis;
        s[line] = share;
        std::copy(rgb, rgb + 3, c.begin() + 3 * line);
        return set_array(stock, "vis", v) && set_array(stock, "share", s) && set_array(stock, "rgb", c) ? 1 : -1;
    }
    if (kind == 1) {
        int n = 0;
        if (!get_int(stock, "nspec", n)) return -1;
        if (line < 1 || line > n) return 1;
        std::vector<int> v;
        std::vector<float> c;
        if (!get_array(stock, "spec_vis", v, n) || !get_array(stock, "spec_rgb", c, int64_t{n} * 6)) return -1;
        v[line - 1] = vis;
        if (!set_array(stock, "spec_vis", v)) return -1;
        // The ON/OFF text comes from the stored spec_vis, so this has to follow the store above.
        if (KZfunc_draw_model_specstr(stock) != 1) return fail("KZfunc_draw_model_specstr");
        std::copy(rgb, rgb + 6, c.begin() + 6 * (line - 1));
        return set_array(stock, "spec_rgb", c) ? 1 : -1;
    }
    if (kind == 2) {
        int n = 0;
        if (!get_int(stock, "nopt", n)) return -1;
        if (line < 1 || line > std::min(n, 10)) return 1;
        std::vector<float> c;
        if (!get_array(stock, "opt_rgb", c, 30)) return -1;
        std::copy(rgb, rgb + 3, c.begin() + 3 * (line - 1));
        return set_array(stock, "opt_rgb", c) ? 1 : -1;
    }
    return 1;
}

// Sets the visibility of all 30 solid groups at once; their share flags and colours, and the
// special rows, are untouched.
int KZfunc_draw_model_onoff(int value, OMobj_id stock) {
    return set_array(stock, "vis", std::vector<int>(30, value)) ? 1 : -1;
}

// Removes one STL entry by moving the later ones down a slot, paths and colours together so they
// stay paired.
int KZfunc_draw_model_delete(int line, OMobj_id stock) {
    int n = 0;
    if (!get_int(stock, "nopt", n)) return -1;
    n = std::min(n, 10);
    if (line < 1 || line > n) return 1;
    std::vector<float> c;
    if (!get_array(stock, "opt_rgb", c, 30)) return -1;
    const OMobj_id files = item(stock, "opt_files");
    // With n = 4 and line = 2, j runs over 1 and 2: entry 2 moves to 1 and entry 3 to 2. Deleting
    // the last line skips the loop, and only the count drops; the leftover slot lies beyond nopt.
    for (int j = line - 1; j < n - 1; ++j) {
        std::string next;
        if (!get_path(stock, j + 1, next)) return -1;
        if (OMset_str_array_val(files, j, next.c_str()) != OM_STAT_SUCCESS) return fail("set parameter(opt_files)");
        std::copy(c.begin() + 3 * (j + 1), c.begin() + 3 * (j + 2), c.begin() + 3 * j);
    }
    if (!set_array(stock, "opt_rgb", c) || !set_int(stock, "nopt", n - 1)) return -1;
    return KZfunc_draw_model_optstr(stock) == 1 ? 1 : fail("KZfunc_draw_model_optstr");
}

// Appends an STL file to the list. A full list, a null path or one shorter than two characters is
// ignored with result 1.
int KZfunc_draw_model_added(const char* path, OMobj_id stock) {
    int n = 0;
    if (!get_int(stock, "nopt", n)) return -1;
    if (n >= 10 || !path || std::strlen(path) < 2) return 1;
    int m = 0, t = 0;
    float* pts = nullptr;
    int* tris = nullptr;
    // The file is read only to prove it gives at least one point and one triangle; the geometry is
    // freed at once and just the path is kept.
    const int r = KZixport_read_stls_param(path, &m, &t, &pts, &tris);
    std::free(pts);
    std::free(tris);
    if (r != 1 || m < 1 || t < 1) return -1;
    std::vector<float> c;
    if (!get_array(stock, "opt_rgb", c, 30)) return -1;
    // The new entry starts white; with n = 3 that is floats 9 to 11.
    std::fill(c.begin() + 3 * n, c.begin() + 3 * n + 3, 1.0f);
    if (!set_int(stock, "nopt", n + 1)) return -1;
    if (OMset_str_array_val(item(stock, "opt_files"), n, path) != OM_STAT_SUCCESS) return fail("set parameter(opt_files)");
    if (!set_array(stock, "opt_rgb", c)) return -1;
    // Runs last because the text is built from the stored count and paths.
    return KZfunc_draw_model_optstr(stock) == 1 ? 1 : fail("KZfunc_draw_model_optstr");
}
