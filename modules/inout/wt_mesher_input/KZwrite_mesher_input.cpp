// Module class KZwrite_mesher_input: the job of the outside mesher the project's settings choose, written into
// the project's work folder beside the STL parts: the ICEM CFD replay script "replay.med", or the fTetWild input
// "inputs.json" with its batch file "ftet.bat". Old job files there are deleted first, so a writer that fails
// leaves no stale job behind.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "ixforms/KZixforms_mesher.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "bindings/modules.h"
#include "misc/KZmodule.h"
#include "misc/KZpaths.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kName = "wt_mesher_input";
constexpr const char* kStlBase = "vx_tmp";
constexpr int kNslot = 14;

enum MesherType { kIcem = 1, kFtetwild = 2, kInterior = 3 };

void report(const char* text) { KZmodule_error(kName, text); }

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD); }

// The first n elements of a numeric array member, copied; false (after a report) when it is missing or shorter.
template <class T>
bool read_array(OMobj_id parent, const char* name, int om_type, int n, std::vector<T>& out) {
    int type = om_type;
    void* p = nullptr;
    xp_long count = 0;
    OMobj_id arr = sub(parent, name);
    if (OMis_null_obj(arr) || OMget_array_sz_n(arr, &type, &p, &count, OM_GET_ARRAY_RD) != 1 || !p) {
        KZmodule_error_get(kName, name);
        return false;
    }
    if (n < 0) n = static_cast<int>(count);
    if (count >= n) out.assign(static_cast<T*>(p), static_cast<T*>(p) + n);
    ARRfree(p);
    if (count < n) {
        KZmodule_error_get(kName, name);
        return false;
    }
    return true;
}

bool read_int(OMobj_id parent, const char* name, int& v) { return KZmodule_get_int(kName, parent, name, v); }
bool read_real(OMobj_id parent, const char* name, double& v) { return KZmodule_get_real(kName, parent, name, v); }

bool is_folder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int KZwrite_mesher_input::upd(unsigned /*event_mask*/, int seq_num) {
    if (static_cast<int>(mesher_type) == kInterior) {
        end = 1;
        return 1;
    }
    const int go = static_cast<int>(go_write);
    if (KZmodule_triggered(sub(obj_id(), "go_write"), seq_num, go)) {
        if (construct() != 1) {
            report("construct");
            return 0;
        }
        end = 1;
    }
    return 1;
}

int KZwrite_mesher_input::construct() {
    const int type = static_cast<int>(mesher_type);
    if (type != kIcem && type != kFtetwild) return 1;
    const std::string work = std::string(temp_dir.c_str());
    const bool work_ok = is_folder(work);
    const OMobj_id self = obj_id();
    const OMobj_id block = sub(self, "in");
    const OMobj_id form = sub(self, "inform");

    // 1. the old job files of the work folder go first
    if (work_ok) {
        if (type == kIcem) {
            KZfutil_delete_file((work + "/replay.med").c_str());
        } else {
            KZfutil_delete_file((work + "/inputs.json").c_str());
            KZfutil_delete_file((work + "/ftet.bat").c_str());
        }
    }

    // 2. the part list: the used slots in increasing order
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(block, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_get_mblock_group");
        return -1;
    }
    int total = 0;
    int total_no[kNslot] = {};
    for (int s = 0; s < kNslot; ++s)
        if ((s < 7 ? roigrp[s] : impgrp[s - 7]) != 0) total_no[total++] = s;

    if (type == kIcem) {
        // 3. ICEM CFD replay script
        int so_auto = 0, so_corenum = 0;
        double so_size[3] = {}, so_criterion = 0;
        std::vector<int> so_edge, so_maxon;
        std::vector<double> so_mag, so_maxsiz;
        std::vector<float> points;
        if (!read_int(form, "so_auto", so_auto) || !read_real(form, "so_base", so_size[0]) ||
            !read_real(form, "so_max", so_size[1]) || !read_real(form, "so_min", so_size[2]) ||
            !read_real(form, "so_criterion", so_criterion) ||
            !read_array(form, "so_edge", OM_TYPE_INT, kNslot, so_edge) ||
            !read_array(form, "so_mag", OM_TYPE_DOUBLE, kNslot, so_mag) ||
            !read_array(form, "so_maxsiz", OM_TYPE_DOUBLE, kNslot, so_maxsiz) ||
            !read_array(form, "so_maxon", OM_TYPE_INT, kNslot, so_maxon) || !read_int(form, "so_corenum", so_corenum))
            return -1;
        xp_long npoint_values = 0;
        OMobj_id parr = sub(block, "points");
        if (!OMis_null_obj(parr) && OMget_array_size_n(parr, &npoint_values) == 1 && npoint_values > 0 &&
            !read_array(block, "points", OM_TYPE_FLOAT, -1, points))
            return -1;
        const int npoints = static_cast<int>(points.size() / 3);
        const int so_emphasis = so_auto == 2 ? 1 : 0;
        const std::string prjname = std::string(icem_prjname.c_str());
        const std::string name = prjname.empty() ? "icem_noname" : prjname;
        const std::string bindir = std::string(dirname.c_str());
        const std::string script = work + "/replay.med";
        const int written =
            work_ok ? KZixforms_write_icem_med(script.c_str(), kStlBase, bindir.c_str(), kStlBase,
                                               static_cast<int>(icem_vers), total, total_no, so_emphasis, so_size,
                                               so_edge.data(), so_mag.data(), so_maxsiz.data(), so_maxon.data(),
                                               static_cast<int>(icem_stock), name.c_str(), so_corenum, so_criterion,
                                               npoints, points.empty() ? nullptr : points.data())
                    : -1;
        if (do_K_CHECK(written != 1,
                       "KZixforms_write_icem_med(script, \"vx_tmp\", dirname, \"vx_tmp\", icem_vers, total, total_no, "
                       "so_emphasis, so_size, so_edge, so_mag, so_maxsiz, so_maxon, icem_stock, prjname, so_corenum, "
                       "so_criterion, npoints, points) != K_SUCCESS",
                       __FILE__, __LINE__, "KZwrite_mesher_input::construct")) {
            report("KZixforms_write_icem_med");
            return -1;
        }
        return 1;
    }

    // 4. fTetWild input and batch file; its programs stay in the program folder
    std::vector<int> ftw_parts, ftw_simplify;
    std::vector<double> ftw_idealsize, ftw_tolerance;
    double gideal = 0, gtol = 0, stop_energy = 0;
    int max_iter = 0, corenum = 0, winding = 0;
    if (!read_array(form, "ftw_parts", OM_TYPE_INT, kNslot, ftw_parts) ||
        !read_array(form, "ftw_simplify", OM_TYPE_INT, kNslot, ftw_simplify) ||
        !read_array(form, "ftw_idealsize", OM_TYPE_DOUBLE, kNslot, ftw_idealsize) ||
        !read_array(form, "ftw_tolerance", OM_TYPE_DOUBLE, kNslot, ftw_tolerance) ||
        !read_real(form, "ftw_global_idealsize", gideal) || !read_real(form, "ftw_global_tolerance", gtol) ||
        !read_real(form, "ftw_stop_energy", stop_energy) || !read_int(form, "ftw_max_iter", max_iter) ||
        !read_int(form, "so_corenum", corenum) || !read_int(form, "ftw_winding_flg", winding))
        return -1;
    char bat[KZ_PATH_LEN] = {}, bindir[KZ_PATH_LEN] = {};
    KZfutil_get_binname("ftet.bat", bat);
    KZfutil_get_dirname(bat, bindir);
    const int written = work_ok ? KZixforms_write_ftetwild_input(bindir, work.c_str(), ftw_parts.data(), gideal, gtol,
                                                                 ftw_simplify.data(), ftw_idealsize.data(),
                                                                 ftw_tolerance.data(), stop_energy, max_iter, corenum,
                                                                 winding, total, total_no)
                                : -1;
    if (written != 1) {
        report("KZixforms_write_ftetwild_input");
        return -1;
    }
    return 1;
}
