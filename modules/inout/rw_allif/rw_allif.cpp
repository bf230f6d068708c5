// Module rw_allinfo: the project information panel. A title line when the panel opens, the full report of a
// project when given the path of one of its files, and the lines shown copied into a text file (UTF-8, one line
// per text line, written through a temporary file).
#include <cstdio>
#include <cstring>
#include <string>

#include "futil/KZbinio.h"
#include "calc/KZcalc_unit.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "inout/common/inout_text.h"
#include "misc/KZmodule.h"
#include "rw_allif.h"

namespace {

// Serves three requests of the panel, one per update: the title line on opening, the report of a
// project, and a copy of the shown lines in a file. For a report the system file is read first,
// and its flags decide which companion files follow; the section builders then append their lines
// in a fixed order, and the result is stored in one go at the end. The write request takes its
// lines back from the same messages object, so it saves whatever was stored last. A system file
// that cannot be read or has another magic is no failed call but an error number.
constexpr const char* kModule = "rw_allinfo";
using kz::allinfo::Lines;
using kz::allinfo::Records;

int fail(const char* text) { return KZmodule_params(OMnull_obj, kModule).fail(text, -1); }

const char* title() { return KZlang_check_lang() == 1 ? "/------ Project Information ------/" : "/------ プロジェクト情報 ------/"; }

// Stores the lines into "messages": "column" first, then "messinfo" from index 0.
int store(OMobj_id messages, const Lines& lines) {
    const KZmodule_params p(messages, kModule);
    if (!p.set("column", static_cast<int>(lines.size()))) return -1;
    const OMobj_id info = OMfind_subobj(messages, OMstr_to_name("messinfo"), OM_OBJ_RW);
    // Elements beyond the new count are not touched; KZfunc_rw_allinfo_write goes by "column" and
    // so does not read lines left over from a longer report.
    for (size_t i = 0; i < lines.size(); ++i)
        if (OMset_str_array_val(info, static_cast<int>(i), lines[i].c_str()) != 1) return p.fail_set("messinfo", -1);
    return 1;
}

// One companion file: its name from the project path and its reader; false after the report.
template <class Read>
bool companion(const char* project, const char* ext, const char* name_fail, const char* read_fail, Read read) {
    char path[KZ_PATH_LEN];
    // The comma drops the -1 returned by fail, which would convert to true as a bool.
    if (KZfutil_get_filname(project, ext, path) != 1) return fail(name_fail), false;
    if (read(path) != 1) return fail(read_fail), false;
    return true;
}

// Frees the load and condition records on every return, since their arrays are needed until the
// sections are built. A flag is true only after its reader succeeded, so a record that failed to
// read is not freed here.
struct RecordsOwner {
    Records r;
    ~RecordsOwner() {
        if (r.has_forc) KZforms_free_forc(&r.forc);
        if (r.has_cond) KZforms_free_cond(&r.cond);
    }
};

}  // namespace

int KZfunc_rw_allinfo_init(OMobj_id messages) { return store(messages, {title()}); }

int KZfunc_rw_allinfo_read(const char* path, const int* units, OMobj_id messages, int* errorNo) {
    kz::allinfo::Context c;
    c.english = KZlang_check_lang() == 1;
    *errorNo = 0;
    char sys_path[KZ_PATH_LEN];
    if (KZfutil_get_filname(path, ".sys", sys_path) != 1) return fail("KZfutil_get_filname(SYSTEM)");
    PRJform_sys sys{};
    // Returns 1 with errorNo set and leaves the messages as they were; 1 stands for an unreadable
    // system file, 2 for a different magic.
    if (KZforms_read_system(sys_path, &sys) != 1) return *errorNo = 1, 1;
    // Compares six characters only, so longer text that starts the same way is accepted.
    if (std::strncmp(sys.magic, "SYS130", 6) != 0) return *errorNo = 2, 1;

    RecordsOwner own;
    Records& r = own.r;
    const int32_t* f = sys.flags;
    int32_t head_len = 0;
    // The assignment inside the condition records the result: the flag stays false when the file
    // is not wanted, and a failed read ends the report.
    if (f[fs_set_idx] && !(r.has_set = companion(path, ".set", "KZfutil_get_filname(SET)", "KZforms_read_set",
                                                 [&](const char* p) { return KZforms_read_set(p, &r.set); })))
        return -1;
    if (f[fs_ctm_idx]) {
        if (!companion(path, ".ctm", "KZfutil_get_filname(CTORG)", "KZforms_read_ctm_head",
                       [&](const char* p) { return KZforms_read_ctm_head(p, &r.ctm, &head_len); }))
            return -1;
        // Released at once, because ct_section uses only the dimensions, ranges and CT limits held
        // in the record itself. A section that needs more data must have this call moved behind
        // it.
        KZforms_free_ctm(&r.ctm);
        r.has_ctm = true;
    }
    if (f[fs_roi_idx]) {
        if (!companion(path, ".roi", "KZfutil_get_filname(CTROI)", "KZforms_read_roi_head",
                       [&](const char* p) { return KZforms_read_roi_head(p, &r.roi, &head_len); }))
            return -1;
        KZforms_free_roi(&r.roi);
        r.has_roi = true;
    }
    if (f[fs_phan_idx]) {
        if (!companion(path, ".phan", "KZfutil_get_filname(PHAN)", "KZforms_read_phan",
                       [&](const char* p) { return KZforms_read_phan(p, &r.phan); }))
            return -1;
        KZforms_free_phan(&r.phan);
        r.has_phan = true;
    }
    if (f[fs_mesh_idx] && !(r.has_mesh = companion(path, ".mesh", "KZfutil_get_filname(MESH)", "KZforms_read_mesh_head",
                                                   [&](const char* p) { return KZforms_read_mesh_head(p, &r.mesh); })))
        return -1;
    // Unlike the other flags this one must be exactly 2. Otherwise r.geom stays zero, and the
    // material section then lists no groups.
    if (f[fs_geom_idx] == 2 &&
        !(r.has_geom = companion(path, ".geom", "KZfutil_get_filname(GEOM)", "KZforms_read_geom_head",
                                 [&](const char* p) { return KZforms_read_geom_head(p, &r.geom); })))
        return -1;
    if (f[fs_prop_idx]) {
        if (!companion(path, ".prop", "KZfutil_get_filname(PROP)", "KZforms_read_proplimit",
                       [&](const char* p) { return KZforms_read_proplimit(p, &r.prop); }))
            return -1;
        KZforms_free_proplimit(&r.prop);
        r.has_prop = true;
    }
    if (f[fs_forc_idx] && !(r.has_forc = companion(path, ".forc", "KZfutil_get_filname(FORC)", "KZforms_read_forc",
                                                   [&](const char* p) { return KZforms_read_forc(p, &r.forc); })))
        return -1;
    if (f[fs_cond_idx] && !(r.has_cond = companion(path, ".cond", "KZfutil_get_filname(COND)", "KZforms_read_cond",
                                                   [&](const char* p) { return KZforms_read_cond(p, &r.cond); })))
        return -1;

    c.unit_dens = units[0], c.unit_pres = units[1];
    char label[32] = "";
    KZcalc_unit_label(KUNIT_DENSITY, c.unit_dens, label);
    // Copied into a string before the next call reuses the label buffer.
    c.dens_label = label;
    KZcalc_unit_label(KUNIT_PRESSURE, c.unit_pres, label);
    c.pres_label = label;

    Lines lines = {title(), KZmodule_format("%s : %s", c.t("Project Name", "プロジェクト名"), sys_path)};
    auto add = [&](const Lines& s) { lines.insert(lines.end(), s.begin(), s.end()); };
    if (r.has_ctm) add(kz::allinfo::ct_section(c, r.ctm));
    if (r.has_roi) add(kz::allinfo::roi_section(c, r.roi));
    if (r.has_phan) add(kz::allinfo::phantom_section(c, r));
    if (r.has_mesh) add(kz::allinfo::mesh_section(c, r));
    if (r.has_geom) add(kz::allinfo::model_section(c, r.geom));
    if (r.has_prop) add(kz::allinfo::material_section(c, r));
    if (r.has_forc) {
        Lines loads;
        // On an unknown load type nothing is stored, so the panel keeps its earlier lines.
        if (!kz::allinfo::load_section(c, r.forc, loads)) {
            do_K_CHECK(1, "!!\"ファイルから読み込んだ荷重タイプが不明\"", "rw_allif", __LINE__, "KZfunc_rw_allinfo_read");
            return -1;
        }
        add(loads);
    }
    if (r.has_cond) add(kz::allinfo::analysis_section(c, r));
    return store(messages, lines);
}

int KZfunc_rw_allinfo_write(const char* path, OMobj_id messages) {
    kz::AtomicFile file;
    if (!path || !file.open(path)) return fail("can't open output-file.");
    int column = 0;
    const KZmodule_params p(messages, kModule);
    if (!p.get("column", column)) return -1;
    const OMobj_id info = OMfind_subobj(messages, OMstr_to_name("messinfo"), OM_OBJ_RD);
    for (int i = 0; i < column; ++i) {
        char* s = nullptr;
        if (OMget_str_array_val(info, i, &s, 0) != 1 || !s) {
            // The string belongs to this function and is released with free, which accepts the
            // null left by a failed call.
            std::free(s);
            return p.fail_get("messinfo", -1);
        }
        // The result is kept so that s can be freed once, ahead of the test, for both outcomes.
        const bool ok = std::fprintf(file.handle(), "%s\n", s) >= 0;
        std::free(s);
        if (!ok) return fail("can't open output-file.");
    }
    // Reached only when all lines were written; the returns above leave the file uncommitted.
    if (!file.commit()) return fail("can't open output-file.");
    return 1;
}

int KZrw_allinfo_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    std::string infile, otfile;
    // The results are not checked: a name that cannot be read leaves its string empty, and the
    // size tests below then ignore it.
    kz::inout::get_name_str(obj, "infile", infile, KZ_PATH_LEN);
    kz::inout::get_name_str(obj, "otfile", otfile, KZ_PATH_LEN);
    int visible = 0;
    if (!KZmodule_get_int(kModule, obj, "visible", visible)) return 0;
    // KZfunc_rw_allinfo_read picks units by position, so density and pressure must stay the first
    // two.
    static const char* const unit_names[6] = {"unit_dens", "unit_pres", "unit_load", "unit_mome", "unit_time", "unit_velo"};
    int units[6];
    for (int i = 0; i < 6; ++i)
        if (!KZmodule_get_int(kModule, obj, unit_names[i], units[i])) return 0;
    const OMobj_id messages = OMfind_subobj(obj, OMstr_to_name("messages"), OM_OBJ_RW);
    auto changed = [&](const char* name) { return OMchanged(OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD), seq_num); };

    // Opening the panel takes precedence: an infile or otfile changed in the same update is not
    // handled.
    if (changed("visible") && visible) {
        if (KZfunc_rw_allinfo_init(messages) != 1) {
            KZmodule_error(kModule, "KZfunc_rw_allinfo_init");
            return 0;
        }
        // The update caused by emptying infile does nothing, since an empty name fails the size
        // test of the next branch.
        OMset_name_str_val(obj, OMstr_to_name("infile"), "");
    } else if (changed("infile") && infile.size() > 2) {
        int error_no = 0;
        if (KZfunc_rw_allinfo_read(infile.c_str(), units, messages, &error_no) != 1) {
            KZmodule_error(kModule, "KZfunc_rw_allinfo_read");
            return 0;
        }
        // Written only for 1 or 2; after a good read the object's value is left alone.
        if (error_no > 0 && !KZmodule_set_int(kModule, obj, "errorNo", error_no)) return 0;
    } else if (changed("otfile") && otfile.size() > 2) {
        if (KZfunc_rw_allinfo_write(otfile.c_str(), messages) != 1) {
            KZmodule_error(kModule, "KZfunc_rw_allinfo_write");
            return 0;
        }
    }
    return 1;
}
