// The material kinds and special-material entries of the model written into the working project: the module
// rw_geomset for the fixed four-kind layout (kinds taken from the group, shells rebuilt) and the module class
// KZrw_geomsetextend for the extended layout (kinds as stored, entries checked for old gap elements and
// overlapping node sets). The geometry file is rewritten first; the settings file gets the solver choice that
// rubber and truss elements need only after that succeeded.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "bindings/modules.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kGeomset = "rw_geomset";
constexpr const char* kExtend = "rw_geomsetextend";

enum SolverChoice { kPlain, kRubber, kTruss };

// The rewrite of both files. 1; -1 after a reported failure (a missing settings file changes nothing).
int rewrite_files(const char* module, const char* filename, OMobj_id geom_in, OMobj_id baxis_in, int mode,
                  SolverChoice solver) {
    char set_path[KZ_PATH_LEN], geom_path[KZ_PATH_LEN];
    PRJform_set set{};
    if (KZfutil_get_filname(filename, ".set", set_path) != 1) {
        KZmodule_error(module, "KZfutil_get_filname(SET)");
        return -1;
    }
    if (KZforms_read_set(set_path, &set) != 1) {
        KZmodule_error(module, KZmodule_file_fault("KZforms_read_set", set_path).c_str());
        return -1;
    }
    set.solver_fix = 0;
    if (solver == kRubber) {
        set.solver_fix = 1048833;
        set.solver_type = 1;
        set.solver2[0] = 1;
    } else if (solver == kTruss) {
        set.solver_fix = 1;
        set.solver_type = 1;
    }
    if (KZfutil_get_filname(filename, ".geom", geom_path) != 1) {
        KZmodule_error(module, "KZfutil_get_filname(GEOM)");
        return -1;
    }
    if (KZfiles_rewrite_geom(mode, geom_path, geom_in, baxis_in) != 1) {
        KZmodule_error(module, "KZfiles_rewrite_geom");
        return -1;
    }
    if (KZforms_write_set(set_path, &set) != 1) {
        KZmodule_error(module, "KZforms_write_set");
        return -1;
    }
    return 1;
}

// An int array of the group handed out read-only, released on every path; ok() once it holds n values.
class GroupInts {
public:
    template <class Get>
    GroupInts(OMobj_id grp, const char* name, Get get, int64_t n) {
        ok_ = get(grp, &p_) == 1 && p_ && (n <= 0 || kz::vacs::item_size(grp, name) >= n);
    }
    ~GroupInts() { KZvacs_free_array(p_); }
    GroupInts(const GroupInts&) = delete;
    GroupInts& operator=(const GroupInts&) = delete;
    bool ok() const { return ok_; }
    int operator[](int64_t i) const { return p_[i]; }

private:
    int* p_ = nullptr;
    bool ok_ = false;
};

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW); }

}  // namespace

// ---------------- rw_geomset ----------------

int KZfunc_rw_geomset(OMobj_id geom_in, OMobj_id baxis_in, const char* filename, int* error_out) {
    *error_out = 0;
    int nnodes = 0, nsolid = 0, nshell = 0, nkind = 0, nneighb = 0, nshkey = 0, nspeckey = 0;
    if (KZvacs_get_geom_before_param(geom_in, &nnodes, &nsolid, &nshell, &nkind, &nneighb, &nshkey, &nspeckey) !=
        1) {
        KZmodule_error(kGeomset, "KZvacs_get_geom_before_param");
        return -1;
    }
    if (nkind != 4) {
        KZmodule_error(kGeomset, "nkind is not != 4. (not BIRCH-EDITION proj)");
        return -1;
    }
    if (nshkey != 16) {
        KZmodule_error(kGeomset, "nshkey is not != 16. (not BIRCH-EDITION proj)");
        return -1;
    }
    {
        GroupInts kind2prop(geom_in, "kind2prop", KZvacs_getp_geom_before_kind2prop, 4);
        if (!kind2prop.ok()) {
            KZmodule_error(kGeomset, "KZvacs_getp_geom_before_kind2prop");
            return -1;
        }
        if (kind2prop[0] != 0 || kind2prop[1] != 10 || kind2prop[2] != 20 || kind2prop[3] != 100) {
            KZmodule_error(kGeomset, "kind2pro is not match. (not BIRCH-EDITION proj)");
            return -1;
        }
        GroupInts keys(geom_in, "shkeylists", KZvacs_getp_geom_before_shkeylists, 3 * 16);
        if (!keys.ok()) {
            KZmodule_error(kGeomset, "KZvacs_getp_geom_before_shkeylists");
            return -1;
        }
        for (int k = 0; k < 4; ++k)
            if (keys[3 * 4 * k] != k || keys[3 * 4 * k + 1] != -1) {
                KZmodule_error(kGeomset, "shkeylists is not match. (not BIRCH-EDITION proj)");
                return -1;
            }
    }
    int count[4] = {};
    {
        GroupInts sokind(geom_in, "sokind", KZvacs_getp_geom_before_sokind, nsolid);
        if (!sokind.ok() || nsolid < 0) {
            KZmodule_error(kGeomset, "KZvacs_getp_geom_before_sokind");
            return -1;
        }
        for (int s = 0; s < nsolid; ++s) {
            if (sokind[s] < 0 || sokind[s] > 3) {
                KZmodule_error(kGeomset, "sokind is out of range.");
                return -1;
            }
            ++count[sokind[s]];
        }
    }
    if (count[3] == nsolid) {
        *error_out = 2;
        return 0;
    }
    return rewrite_files(kGeomset, filename, geom_in, baxis_in, 2, count[2] > 0 ? kRubber : kPlain);
}

int KZrw_geomset_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id geom_in = sub(obj, "geom_in"), baxis_in = sub(obj, "baxis_in");
    char filename[KZ_PATH_LEN];
    char* p = filename;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &p, KZ_PATH_LEN) != 1) {
        KZmodule_error_get(kGeomset, "filename");
        return 0;
    }
    int go = 0;
    if (!KZmodule_get_int(kGeomset, obj, "go_rewrite", go)) return 0;
    if (!KZmodule_triggered(sub(obj, "go_rewrite"), seq_num, go)) return 1;
    int error_out = 0;
    const int r = KZfunc_rw_geomset(geom_in, baxis_in, filename, &error_out);
    if (r == 1) return KZmodule_set_int(kGeomset, obj, "end", 1) ? 1 : 0;
    if (error_out > 0) return KZmodule_set_int(kGeomset, obj, "errorNo", error_out) ? 1 : 0;
    KZmodule_error(kGeomset, "KZfunc_rw_geomset");
    return 0;
}

// ---------------- KZrw_geomsetextend ----------------

int KZrw_geomsetextend::upd(unsigned /*event_mask*/, int seq_num) {
    if (!KZmodule_triggered(go_rewrite.obj_val(), seq_num, static_cast<int>(go_rewrite))) return 1;
    if (KZfunc_rw_geomsetextend() == 1) {
        end = 1;
        return 1;
    }
    if (static_cast<int>(errorNo) > 0 || static_cast<int>(errorNo2) > 0) return 1;
    KZmodule_error(kExtend, "KZfunc_rw_geomsetextend");
    return 0;
}

void KZrw_geomsetextend::KZfunc_overlap_message(const char* text, int earlier, int later) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s (No.%02d No.%02d)", text, earlier, later);
    errorOptMess = buf;
    errorNo2 = 1;
}

int KZrw_geomsetextend::KZfunc_rw_geomsetextend() {
    const char* overlap_text =
        KZlang_text("Set nodes of special material are overlapped.", "特殊材料の節点が重複しています");
    const char* old_gap_text = KZlang_text("There is old-version gap element. Delete, then set again.",
                                           "旧タイプのギャップ要素設定があります。削除後再設定してください");
    const OMobj_id grp = geom_in.obj_val();
    int nnodes = 0, nsolid = 0, nshell = 0, nkind = 0, nneighb = 0, nshkey = 0, nspeckey = 0;
    if (KZvacs_get_geom_before_param(grp, &nnodes, &nsolid, &nshell, &nkind, &nneighb, &nshkey, &nspeckey) != 1) {
        KZmodule_error(kExtend, "KZvacs_get_geom_before_param");
        return -1;
    }
    if (nkind < 1) {
        KZmodule_error(kExtend, "nkind is not > 0.");
        return -1;
    }
    if (nshkey < 1) {
        KZmodule_error(kExtend, "nshkey is not > 0.");
        return -1;
    }
    GroupInts kind2prop(grp, "kind2prop", KZvacs_getp_geom_before_kind2prop, nkind);
    if (!kind2prop.ok()) {
        KZmodule_error(kExtend, "KZvacs_getp_geom_before_kind2prop");
        return -1;
    }
    GroupInts keys(grp, "shkeylists", KZvacs_getp_geom_before_shkeylists, 3ll * nshkey);
    if (!keys.ok()) {
        KZmodule_error(kExtend, "KZvacs_getp_geom_before_shkeylists");
        return -1;
    }
    int unused = 0;
    bool rubber = false;
    for (int k = 0; k < nkind; ++k) {
        if (kind2prop[k] < 0) {
            errorNo = 1;
            return 0;
        }
        unused += kind2prop[k] == 100;
        rubber = rubber || (kind2prop[k] >= 20 && kind2prop[k] <= 29);
    }
    if (unused == nkind) {
        errorNo = 2;
        return 0;
    }
    for (int k = 0; k < nshkey; ++k) {
        const int kind = keys[3ll * k];
        if (kind < 0 || kind >= nkind) {
            KZmodule_error(kExtend, "shkeylists kind is out of range.");
            return -1;
        }
        if (kind2prop[kind] == 100) continue;
        if (keys[3ll * k + 2] < 0) {
            errorNo = 3;
            return 0;
        }
    }
    if (nspeckey < 0) {
        KZmodule_error(kExtend, "KZvacs_get_geom_before_param");
        return -1;
    }
    std::vector<int> types(static_cast<size_t>(nspeckey));
    bool truss = false;
    for (int k = 0; k < nspeckey; ++k) {
        int bprop[2];
        if (KZvacs_get_geom_before_spec_param(grp, k, bprop, &types[k]) != 1) {
            KZmodule_error(kExtend, "KZvacs_get_geom_before_spec_param");
            return -1;
        }
        truss = truss || types[k] == 4;
    }
    for (int k = 0; k < nspeckey; ++k)
        if (types[k] == 3) {
            char buf[512];
            std::snprintf(buf, sizeof buf, "%s (No.%02d)", old_gap_text, k + 1);
            errorOptMess = buf;
            errorNo2 = 1;
            return 0;
        }
    if (nspeckey > 1) {
        const int r = check_overlaps(grp, nnodes, types, overlap_text);
        if (r != 1) return r;
    }
    return rewrite_files(kExtend, filename, grp, baxis_in.obj_val(), 3,
                         rubber ? kRubber : (truss ? kTruss : kPlain));
}

int KZrw_geomsetextend::check_overlaps(OMobj_id grp, int nnodes, const std::vector<int>& types, const char* text) {
    static const char* const lists[3][2] = {
        {"type0_list", ""}, {"type1n_list", ""}, {"type2m_list", "type2s_list"}};
    // the number of the last entry that marked a node, on the first and on the second side
    std::vector<int32_t> first(static_cast<size_t>(std::max(nnodes, 0)), 0), second(first.size(), 0);
    for (int k = 0; k < static_cast<int>(types.size()); ++k) {
        const int type = types[k], K = k + 1;
        if (type < 0 || type > 2) continue;
        int count[2] = {}, width[2] = {}, *list[2] = {};
        const int rc = KZvacs_getp_geom_before_spec_value(grp, k, &count[0], &count[1], &width[0], &width[1],
                                                          &list[0], &list[1]);
        const OMobj_id item = kz::vacs::element(grp, "spec", k, false);
        const int nlists = type == 2 ? 2 : 1;
        bool ok = rc == 1;
        int64_t len[2] = {};
        for (int s = 0; ok && s < nlists; ++s) {
            len[s] = int64_t{count[s]} * width[s];
            if (len[s] <= 0) continue;
            ok = list[s] && kz::vacs::item_size(item, lists[type][s]) >= len[s];
        }
        if (!ok) {
            KZvacs_free_array(list[0]);
            KZvacs_free_array(list[1]);
            KZmodule_error(kExtend, "KZvacs_getp_geom_before_spec_value");
            return -1;
        }
        int result = 1;
        for (int s = 0; result == 1 && s < nlists; ++s)
            for (int64_t i = 0; i < len[s]; ++i) {
                const int n = list[s][i];
                if (n < 0 || n >= nnodes) {
                    KZmodule_error(kExtend, "spec node is out of range.");
                    result = -1;
                    break;
                }
                const int m = first[n];
                int earlier = 0;
                if (type == 2) {
                    if (m >= 1 && m < K && types[m - 1] != 2) earlier = m;
                } else if (m >= 1 && m < K) {
                    earlier = m;
                } else if (second[n] >= 1 && second[n] < K) {
                    earlier = second[n];
                }
                if (earlier) {
                    KZfunc_overlap_message(text, earlier, K);
                    result = 0;
                    break;
                }
                (s == 0 ? first : second)[n] = K;
            }
        KZvacs_free_array(list[0]);
        KZvacs_free_array(list[1]);
        if (result != 1) return result;
    }
    return 1;
}
