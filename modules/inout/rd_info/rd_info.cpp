// Module read_info: the information display of the open project. When the display is shown, the summary of
// every project file that the system file flags is read into the groups under "stock", one availability flag
// per file kind is set in "progress", and the surface-mesh parts are described in "messages"; in every other
// update all of it is reset.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "calc/KZcalc_mat.h"
#include "forms/KZforms.h"
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"
#include "vacs/OmArrayPtr.h"

namespace {

constexpr int kSlots = 7;

struct Groups {
    OMobj_id set, ctm, roi, phan, mesh, baxis1, before, after, baxis2, prop, force, limit, veloc, times;
    explicit Groups(OMobj_id stock) {
        auto g = [stock](const char* n) { return OMfind_subobj(stock, OMstr_to_name(n), OM_OBJ_RW); };
        set = g("setform"), ctm = g("ctmform"), roi = g("roiform"), phan = g("phanform"), mesh = g("meshform");
        baxis1 = g("baxis1form"), before = g("geomform_before"), after = g("geomform_after");
        baxis2 = g("baxis2form"), prop = g("propform"), force = g("forceform"), limit = g("limitform");
        veloc = g("velocform"), times = g("timesform");
    }
};

const char* const kFlags[8] = {"ctm", "roi", "phan", "mesh", "geom", "prop", "forc", "bstr"};

const kz::readers::Module& info_module() {
    static const kz::readers::Module m{"read_info", OMnull_obj};
    return m;
}

// A project file of one kind: its name, or the report "KZfutil_get_filname(<KIND>)".
bool file_name(const char* filename, const char* ext, const char* kind, char (&out)[KZ_PATH_LEN]) {
    if (kz::readers::project_file(filename, ext, out)) return true;
    char text[64];
    std::snprintf(text, sizeof text, "KZfutil_get_filname(%s)", kind);
    info_module().report(text);
    return false;
}

// The report of a flagged project file that is there but cannot be read names it and its kind.
std::string unreadable(const char* path) { return KZmodule_file_trouble(path); }

// The surface-mesh lines and the solid mesh size range (step 8 of the load, the mesh file read or not).
int mesh_lines(const Groups& g, OMobj_id messages) {
    const kz::readers::Module& m = info_module();
    int roi_grp[kSlots], roi_nnodes[kSlots], roi_nshell[kSlots], imp_grp[kSlots], imp_nnodes[kSlots],
        imp_nshell[kSlots];
    auto roiname = std::make_unique<char[][21]>(kSlots);
    auto impname = std::make_unique<char[][20][21]>(kSlots);
    if (!m.step(KZvacs_get_mesh_param(g.mesh, roi_grp, roi_nnodes, roi_nshell, roiname.get(), imp_grp, imp_nnodes,
                                      imp_nshell, impname.get()),
                "KZvacs_get_mesh_param"))
        return -1;
    double sh_size[8];
    {
        OmArrayPtr<double> a(OMfind_subobj(g.set, OMstr_to_name("sh_size"), OM_OBJ_RD), OM_GET_ARRAY_RD);
        if (a.size() < 8) return -1;
        for (int k = 0; k < 8; ++k) sh_size[k] = *a[k];
    }
    int so_auto = 0;
    if (OMget_name_int_val(g.set, OMstr_to_name("so_auto"), &so_auto) != OM_STAT_SUCCESS) {
        m.report_get("so_auto");
        return -1;
    }
    int columns = 0;
    for (int s = 0; s < kSlots; ++s) columns += (roi_grp[s] != 0) + (imp_grp[s] != 0);
    if (!m.set_int(messages, "mesh_column", columns)) return -1;
    OMobj_id lines = OMfind_subobj(messages, OMstr_to_name("mesh_info"), OM_OBJ_RW);
    int line = 0;
    char text[160];
    auto put = [&]() {
        if (OMset_str_array_val(lines, line++, text) == OM_STAT_SUCCESS) return true;
        m.report_set("mesh_info");
        return false;
    };
    for (int s = 0; s < kSlots; ++s) {
        if (!roi_grp[s]) continue;
        std::snprintf(text, sizeof text, "ROI-group No.%01d  nnodes=%d  nshell=%d  mesh_size=%.2f(mm)", s + 1,
                      roi_nnodes[s], roi_nshell[s], sh_size[s + 1]);
        if (!put()) return -1;
    }
    for (int s = 0; s < kSlots; ++s) {
        if (!imp_grp[s]) continue;
        std::snprintf(text, sizeof text, "IMPORT No.%01d  nnodes=%d  ntri=%d", s + 1, imp_nnodes[s], imp_nshell[s]);
        if (!put()) return -1;
    }
    if (so_auto == 0) {
        double size = 10.0;
        for (int s = 0; s < kSlots; ++s)
            if (roi_grp[s] && size > sh_size[s + 1]) size = sh_size[s + 1];
        if (OMset_name_real_val(g.set, OMstr_to_name("so_min"), size * 1.0) != OM_STAT_SUCCESS) {
            m.report_set("so_min");
            return -1;
        }
        if (OMset_name_real_val(g.set, OMstr_to_name("so_max"), size * 4.0) != OM_STAT_SUCCESS) {
            m.report_set("so_max");
            return -1;
        }
    }
    return 1;
}

}  // namespace

// Every information group reset, the availability flags and the line count 0; "setform" and the text of the
// lines stay as they are. 1, or -1 after a reported failure.
int KZfunc_read_info_init(OMobj_id stock, OMobj_id progress, OMobj_id messages) {
    const kz::readers::Module& m = info_module();
    const Groups g(stock);
    const int zero3[3] = {0, 0, 0};
    const int zeros[kSlots] = {};
    char roiname[kSlots][21] = {};
    auto impname = std::make_unique<char[][20][21]>(kSlots);
    std::memset(impname.get(), 0, sizeof(char[20][21]) * kSlots);
    const double centre[3] = {0, 0, 0};
    KmatD matrix;
    KZcalc_dmat_init(matrix);
    const int ntruss[2] = {0, 0};
    if (!m.step(KZvacs_set_ctminf_dims(g.ctm, zero3), "KZvacs_set_ctminf_dims") ||
        !m.step(KZvacs_set_roinf_dims(g.roi, zero3), "KZvacs_set_roinf_dims") ||
        !m.step(KZvacs_set_phaninf_init(g.phan), "KZvacs_set_phaninf_init") ||
        !m.step(KZvacs_set_mesh_param(g.mesh, zeros, zeros, zeros, roiname, zeros, zeros, zeros, impname.get()),
                "KZvacs_set_mesh_param") ||
        !m.step(KZvacs_set_baxis_init(g.baxis1), "KZvacs_set_baxis_init") ||
        !m.step(KZvacs_set_geom_before_param(g.before, 0, 0, 0, 0, 0, 0, 0), "KZvacs_set_geom_before_param") ||
        !m.step(KZvacs_set_geom_before_matrix(g.before, centre, matrix), "KZvacs_set_geom_before_matrix") ||
        !m.step(KZvacs_set_geom_after_param(g.after, 0, 0, 0, 0, zero3, zero3, 0), "KZvacs_set_geom_after_param") ||
        !m.step(KZvacs_set_geom_after_truss_param(g.after, ntruss), "KZvacs_set_geom_after_truss_param") ||
        !m.step(KZvacs_set_baxis_init(g.baxis2), "KZvacs_set_baxis_init") ||
        !m.step(KZvacs_set_prop_init(g.prop), "KZvacs_set_prop_init") ||
        !m.step(KZvacs_set_force_init(g.force), "KZvacs_set_force_init") ||
        !m.step(KZvacs_set_limit_init(g.limit), "KZvacs_set_limit_init") ||
        !m.step(KZvacs_set_veloc_init(g.veloc), "KZvacs_set_veloc_init") ||
        !m.step(KZvacs_set_times_init(g.times), "KZvacs_set_times_init"))
        return -1;
    for (const char* f : kFlags)
        if (!m.set_int(progress, f, 0)) return -1;
    return m.set_int(messages, "mesh_column", 0) ? 1 : -1;
}

// The summary of the project named by filename; 1, or -1 after a reported failure. A flagged file that is
// missing clears its availability flag and the load goes on.
int KZfunc_read_info(const char* filename, OMobj_id stock, OMobj_id progress, OMobj_id messages) {
    const kz::readers::Module& m = info_module();
    if (KZfunc_read_info_init(stock, progress, messages) != 1) {
        m.report("KZfunc_read_info_init");
        return -1;
    }
    const Groups g(stock);
    char name[KZ_PATH_LEN];
    if (!file_name(filename, ".sys", "SYSTEM", name)) return -1;
    PRJform_sys sys{};
    if (KZforms_read_system(name, &sys) != 1) return m.report(KZforms_system_fault(name).c_str()), -1;
    const int* flag = sys.flags;
    const int from[8] = {flag[fs_ctm_idx],  flag[fs_roi_idx],  flag[fs_phan_idx], flag[fs_mesh_idx],
                         flag[fs_geom_idx], flag[fs_prop_idx], flag[fs_forc_idx], flag[fs_solc_idx]};
    for (int k = 0; k < 8; ++k)
        if (!m.set_int(progress, kFlags[k], from[k])) return -1;
    // a flagged file that exists is read; a missing one clears the flag given
    auto missing = [&](const char* flag_name) { OMset_name_int_val(progress, OMstr_to_name(flag_name), 0); };
    auto exists = [](const char* path) { return KZfutil_exist_file(path) == 1; };

    if (flag[fs_set_idx]) {
        if (!file_name(filename, ".set", "SET", name)) return -1;
        if (exists(name) && !m.step(KZfiles_read_set(name, g.set), unreadable(name).c_str())) return -1;
    }
    struct Plain {
        int index;
        const char* ext;
        const char* kind;
        const char* flag;
        int (*read)(const char*, OMobj_id);
        OMobj_id group;
    };
    const Plain volumes[3] = {
        {fs_ctm_idx, ".ctm", "CTORG", "ctm", KZfiles_read_ctm_param, g.ctm},
        {fs_roi_idx, ".roi", "CTROI", "roi", KZfiles_read_roi_param, g.roi},
        {fs_phan_idx, ".phan", "PHAN", "phan", KZfiles_read_phan, g.phan},
    };
    for (const Plain& p : volumes) {
        if (!flag[p.index]) continue;
        if (!file_name(filename, p.ext, p.kind, name)) return -1;
        if (!exists(name))
            missing(p.flag);
        else if (!m.step(p.read(name, p.group), unreadable(name).c_str()))
            return -1;
    }
    if (flag[fs_mesh_idx]) {
        if (!file_name(filename, ".mesh", "MESH", name)) return -1;
        const bool have = exists(name);
        if (!have)
            missing("mesh");
        else if (!m.step(KZfiles_read_mesh_param(name, g.mesh), unreadable(name).c_str()))
            return -1;
        if (mesh_lines(g, messages) != 1) return -1;
        if (have && !m.step(KZfiles_read_mesh_baxis(name, g.baxis1), unreadable(name).c_str())) return -1;
    }
    if (flag[fs_geom_idx] > 0) {
        if (!file_name(filename, ".geom", "GEOM", name)) return -1;
        if (!exists(name))
            missing("geom");
        else if (!m.step(KZfiles_read_geom_before_param(name, g.before), unreadable(name).c_str()))
            return -1;
    }
    if (flag[fs_geom_idx] == 2) {
        if (!file_name(filename, ".geom", "GEOM", name)) return -1;
        if (!exists(name))
            missing("geom");
        else if (!m.step(KZfiles_read_geom_after_param(name, g.after), unreadable(name).c_str()) ||
                 !m.step(KZfiles_read_geom_after_baxis(name, 0, g.baxis2), unreadable(name).c_str()))
            return -1;
    }
    if (flag[fs_prop_idx]) {
        if (!file_name(filename, ".prop", "PROP", name)) return -1;
        if (!exists(name))
            missing("prop");
        else if (!m.step(KZfiles_read_prop_param(name, g.prop), unreadable(name).c_str()))
            return -1;
    }
    if (flag[fs_forc_idx]) {
        if (!file_name(filename, ".forc", "FORC", name)) return -1;
        int nforce = 0, nlimit = 0, nveloc = 0;
        if (!exists(name))
            missing("forc");
        else if (!m.step(KZfiles_read_forc(name, g.force, g.limit, g.veloc, &nforce, &nlimit, &nveloc),
                         unreadable(name).c_str()))
            return -1;
    }
    // The availability of stress results does not depend on the step file: a missing one leaves "bstr" alone.
    if (flag[fs_cond_idx]) {
        if (!file_name(filename, ".cond", "COND", name)) return -1;
        if (exists(name) && !m.step(KZfiles_read_cond(name, g.times), unreadable(name).c_str())) return -1;
    }
    return 1;
}

// Loads when "visible" changed to a non-zero value in this update; resets in every other update.
int KZread_info_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const kz::readers::Module m{"read_info", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) {
        m.report_get("filename");
        return 0;
    }
    OMobj_id visible_id = m.sub("visible");
    int visible = 0;
    if (OMis_null_obj(visible_id) || OMget_int_val(visible_id, &visible) != OM_STAT_SUCCESS) {
        m.report_get("visible");
        return 0;
    }
    OMobj_id stock = m.sub("stock"), progress = m.sub("progress"), messages = m.sub("messages");
    if (visible && OMchanged(visible_id, seq_num)) {
        if (KZfunc_read_info(filename, stock, progress, messages) != 1) {
            m.report("KZfunc_read_info");
            return 0;
        }
    } else if (KZfunc_read_info_init(stock, progress, messages) != 1) {
        m.report("KZfunc_read_info_init");
        return 0;
    }
    return 1;
}
