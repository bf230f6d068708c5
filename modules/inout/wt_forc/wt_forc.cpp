// Module write_forc: checks that the load, constraint and initial-velocity cases describe an analysis without
// overlaps, switches the settings to the second-generation solver where the conditions need it, and writes the
// load file.
#include "wt_forc.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "err.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "inout/common/write_refusal.h"

namespace {

constexpr const char* kName = "write_forc";
constexpr int kLimitCases = 20;
constexpr int kVelocCases = 5;
constexpr int kPressureLoad = 3;  // load type of a pressure load

// The module's parameters on one of its objects; reports name the module on the error channel too.
KZmodule_params params(OMobj_id group) { return KZmodule_params(group, kName, true); }

void report(const char* what) { params(OMnull_obj).fail(what); }

// -1 after reporting `what`, for the step's return.
int fail(const char* what) {
    report(what);
    return -1;
}

// What the passes over the three groups found.
struct Tally {
    int load_nodes = 0, limit_nodes = 0;
    std::vector<int> load_cases, limit_cases;  // accepted cases with nodes
    int pressures = 0, velocities = 0;
    bool load_overlap = false, limit_overlap = false;
};

// The checks in the order they are decided; the first that applies gives errorNo.
struct Check {
    int code;
    bool (*applies)(const Tally&);
};
const Check kChecks[] = {
    {3, [](const Tally& t) { return t.velocities == 0 && t.load_nodes < 1 && t.limit_nodes < 1; }},
    {1, [](const Tally& t) { return t.velocities == 0 && t.load_nodes < 1; }},
    {2, [](const Tally& t) { return t.velocities == 0 && t.limit_nodes < 1; }},
    {4, [](const Tally& t) { return t.load_overlap; }},
    {5, [](const Tally& t) { return t.limit_overlap; }},
};

// The settings changes of the solver switch, each made when its condition holds.
struct SolverSwitch {
    bool (*applies)(const Tally&);
    void (*apply)(PRJform_set*);
};
const SolverSwitch kSwitches[] = {
    {[](const Tally& t) { return t.pressures > 0 || t.velocities > 0; },
     [](PRJform_set* s) {
         s->solver_fix |= 0x1;
         s->solver_type = 1;
     }},
    {[](const Tally& t) { return t.velocities > 0; },
     [](PRJform_set* s) {
         s->solver_fix |= 0x10000;
         s->solver2[2] = 1;
     }},
};

// The node-list access of one kind of case, with the texts its failures are reported with.
struct NodeLists {
    int (*nnodes)(OMobj_id, int, int*);
    int (*getp)(OMobj_id, int, int**);
    const char* nnodes_text;
    const char* getp_text;
};
const NodeLists kLoadLists = {KZvacs_get_force_nnodes, KZvacs_getp_force_nlists, "KZvacs_get_force_nnodes",
                              "KZvacs_getp_force_nlists"};
const NodeLists kLimitLists = {KZvacs_get_limit_nnodes, KZvacs_getp_limit_nlists, "KZvacs_get_limit_nnodes",
                               "KZvacs_getp_limit_nlists"};

// Whether a node number occurs twice among the node lists of `cases` (total nodes in all). Checked only when
// two or more cases have nodes. 1 and *overlap set; -1 after a reported failure.
int find_overlap(OMobj_id grp, const std::vector<int>& cases, int total, const NodeLists& nl, bool* overlap) {
    *overlap = false;
    if (total < 1 || cases.size() < 2) return 1;
    std::unique_ptr<int[]> nodes(new (std::nothrow) int[static_cast<size_t>(total)]);
    std::unique_ptr<int[]> order(new (std::nothrow) int[static_cast<size_t>(total)]);
    if (!nodes || !order) return fail("memory allocation failure!");
    int n = 0;
    for (int i : cases) {
        int nn = 0, *list = nullptr;
        if (nl.nnodes(grp, i, &nn) != 1) return fail(nl.nnodes_text);
        if (nn < 1) continue;
        if (nl.getp(grp, i, &list) != 1 || !list) {
            KZvacs_free_array(list);
            return fail(nl.getp_text);
        }
        for (int k = 0; k < nn && n < total; ++k) nodes[n++] = list[k];
        KZvacs_free_array(list);
    }
    for (int k = 0; k < n; ++k) order[k] = k;
    if (KZcalc_qsort(nodes.get(), order.get(), n) != 1) return fail("KZcalc_qsort");
    for (int k = 1; k < n && !*overlap; ++k) *overlap = nodes[k] == nodes[k - 1];
    return 1;
}

int tally_loads(OMobj_id force, Tally* t) {
    int ncase = 0;
    if (KZvacs_get_force_ncase(force, &ncase) != 1) return fail("KZvacs_get_force_ncase");
    for (int i = 0; i < ncase; ++i) {
        int inf_id = 0, accept = 0, type = 0, flags[3], nn = 0, subnum = 0;
        double units[3], matrix[16], rotate[3], displace = 0, sums[3];
        if (KZvacs_get_force_inform(force, i, &inf_id, &accept) != 1) return fail("KZvacs_get_force_inform");
        if (accept == 0) continue;
        if (KZvacs_get_force_param(force, i, &type, flags, &nn, &subnum, units, matrix, rotate, &displace, sums) != 1)
            return fail("KZvacs_get_force_param");
        if (nn < 1) continue;
        t->load_nodes += nn;
        t->load_cases.push_back(i);
        if (type == kPressureLoad) ++t->pressures;
    }
    return find_overlap(force, t->load_cases, t->load_nodes, kLoadLists, &t->load_overlap);
}

int tally_limits(OMobj_id limit, Tally* t) {
    for (int j = 0; j < kLimitCases; ++j) {
        int inf_id = 0, accept = 0, nn = 0;
        if (KZvacs_get_limit_inform(limit, j, &inf_id, &accept) != 1) return fail("KZvacs_get_limit_inform");
        if (accept == 0) continue;
        if (KZvacs_get_limit_nnodes(limit, j, &nn) != 1) return fail("KZvacs_get_limit_nnodes");
        if (nn < 1) continue;
        t->limit_nodes += nn;
        t->limit_cases.push_back(j);
    }
    return find_overlap(limit, t->limit_cases, t->limit_nodes, kLimitLists, &t->limit_overlap);
}

int tally_velocities(OMobj_id veloc, Tally* t) {
    for (int k = 0; k < kVelocCases; ++k) {
        int inf_id = 0, accept = 0, sequence = 0, nsolid = 0, nshell = 0;
        double units[3], matrix[16], magvalue = 0;
        if (KZvacs_get_veloc_inform(veloc, k, &inf_id, &accept, &sequence) != 1)
            return fail("KZvacs_get_veloc_inform");
        if (accept == 0) continue;
        if (KZvacs_get_veloc_item(veloc, k, &nsolid, &nshell, units, matrix, &magvalue) != 1)
            return fail("KZvacs_get_veloc_item");
        if (nsolid >= 1) ++t->velocities;
    }
    return 1;
}

// A temporary file beside a project file, removed unless it was renamed over its target.
struct PendingFile {
    std::string target, tmp;
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (!tmp.empty()) std::remove(tmp.c_str());
    }
    bool open(const std::string& path) {
        target = path;
        return kz::make_temp_beside(target, kz::kTempTag, tmp);
    }
    bool commit() {
        if (std::rename(tmp.c_str(), target.c_str()) != 0) return false;
        tmp.clear();
        return true;
    }
};

// The settings file with the solver switch applied, written to a temporary file beside it.
int switched_settings(const char* filename, const Tally& t, PendingFile* set) {
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".set", path) != 1) return fail("KZfutil_get_filname(SET)");
    PRJform_set rec;
    if (KZforms_read_set(path, &rec) != 1) return fail(KZmodule_file_fault("KZforms_read_set", path).c_str());
    for (const SolverSwitch& s : kSwitches)
        if (s.applies(t)) s.apply(&rec);
    if (!set->open(path) ||
        kz::inout::write_reporting_refusal(kName, path, [&] { return KZforms_write_set(set->tmp.c_str(), &rec); }) != 1)
        return fail("KZforms_write_set");
    return 1;
}

}  // namespace

int KZfunc_write_forc(OMobj_id force, OMobj_id limit, OMobj_id veloc, const char* filename, int* errorNo) {
    *errorNo = 0;
    Tally t;
    int r = tally_loads(force, &t);
    if (r == 1) r = tally_limits(limit, &t);
    if (r == 1) r = tally_velocities(veloc, &t);
    if (r != 1) return -1;
    for (const Check& c : kChecks)
        if (c.applies(t)) {
            *errorNo = c.code;
            return 0;
        }

    // The settings change and the load file are renamed into place only when both were written.
    PendingFile set, forc;
    const bool switching = kSwitches[0].applies(t);
    if (switching && switched_settings(filename, t, &set) != 1) return -1;
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".forc", path) != 1) return fail("KZfutil_get_filname(FORC)");
    if (!switching)
        return kz::inout::write_reporting_refusal(kName, path, [&] { return KZfiles_write_forc(path, force, limit, veloc); }) == 1
                   ? 1
                   : fail("KZfiles_write_forc");
    if (!forc.open(path) || kz::inout::write_reporting_refusal(kName, path, [&] {
            return KZfiles_write_forc(forc.tmp.c_str(), force, limit, veloc) == 1 && forc.commit() ? 1 : -1;
        }) != 1)
        return fail("KZfiles_write_forc");
    return kz::inout::write_reporting_refusal(kName, path, [&] { return set.commit() ? 1 : -1; }) == 1 ? 1 : fail("KZforms_write_set");
}

int KZwrite_forc_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    OMobj_id force = OMfind_subobj(obj, OMstr_to_name("force_in"), OM_OBJ_RD);
    OMobj_id limit = OMfind_subobj(obj, OMstr_to_name("limit_in"), OM_OBJ_RD);
    OMobj_id veloc = OMfind_subobj(obj, OMstr_to_name("veloc_in"), OM_OBJ_RD);
    char filename[KZ_PATH_LEN] = {};
    char* fp = filename;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &fp, KZ_PATH_LEN) != 1) {
        return params(obj).fail_get("filename");
    }
    OMobj_id go = OMfind_subobj(obj, OMstr_to_name("go_write"), OM_OBJ_RD);
    int go_write = 0;
    if (OMis_null_obj(go) || OMget_int_val(go, &go_write) != 1) {
        return params(obj).fail_get("go_write");
    }
    if (!OMchanged(go, seq_num) || go_write == 0) return 1;

    int errorNo = 0;
    const int r = KZfunc_write_forc(force, limit, veloc, filename, &errorNo);
    if (r == 1) {
        if (!params(obj).set("end", 1)) return 0;
        return 1;
    }
    if (errorNo <= 0) {
        report("KZfunc_write_forc");
        return 0;
    }
    if (!params(obj).set("errorNo", errorNo)) return 0;
    return 1;
}
