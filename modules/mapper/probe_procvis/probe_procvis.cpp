// Module probe_procvis: the process calculator's per-face, per-pair or per-element values as a CSV file in the
// chosen units, with a highlight of the picked nodes or solids and the status of the file.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "calc/KZcalc_unit.h"
#include "geom/KZgeom.h"
#include "mapper/common/probe_common.h"
#include "mapper/common/probe_pick.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

namespace {

// Shows the process calculator's output for a mesh in two ways: a highlight of the pick and a CSV
// file. KZprobe_procvis_update reads the parameters and takes one path per run: clear the output,
// redraw the highlight, or handle the file events. The file path gathers the pick first, then
// copies the calculator's arrays into a CalcRows and checks them against the mesh's node count
// before a row is formatted. The pick decides whether a file is written, while the rows cover the
// calculator's whole output. dataflg selects the layout throughout.
const char* const kModule = "probe_procvis";

const char* L(const char* en, const char* ja) { return KZlang_text(en, ja); }

// One member array of the calculator's output, read whole.
template <class T>
bool read_member(OMobj_id calc, const char* name, std::vector<T>* out) {
    OMobj_id a = OMfind_subobj(calc, OMstr_to_name(name), OM_OBJ_RD);
    // The type is asked for explicitly because the copy below casts the pointer to T.
    int type = std::is_same_v<T, int> ? OM_TYPE_INT : OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long n = 0;
    out->clear();
    if (OMis_null_obj(a)) return false;
    // A failed read that gives neither length nor pointer counts as an empty array, not as an
    // error. The length check in read_rows then decides whether empty is enough: it is for zero
    // rows.
    if (OMget_array_sz_n(a, &type, &p, &n, OM_GET_ARRAY_RD) != 1) return n == 0 && !p;
    // The values are copied so that the array can be freed here and the caller holds nothing of
    // the object's.
    if (p) out->assign(static_cast<T*>(p), static_cast<T*>(p) + n);
    if (p) ARRfree(p);
    return true;
}

// The calculator's rows of a layout: the row count and the arrays, their lengths and node numbers checked.
struct CalcRows {
    int rows = 0;
    std::vector<float> a, b, c;  // contact: pres, area; pairs: coordorg, reldisp, motion; truss: tension
    std::vector<int> nodes;       // node_connect or node_pair
};

// 1 read; 0 a member could not be read (reported as get parameter(<name>)); -1 short arrays or nodes outside
// the mesh (reported).
int read_rows(OMobj_id calc, int dataflg, int nnodes, CalcRows* r) {
    // Returns 0 so that a failed member can be reported and passed back in one statement.
    auto fail_get = [](const char* name) {
        KZmodule_error_get(kModule, name);
        return 0;
    };
    // The pair layout counts its rows in nnodes, the face and truss layouts in ncells.
    const char* count_name = dataflg == 2 ? "nnodes" : "ncells";
    if (OMget_name_int_val(calc, OMstr_to_name(count_name), &r->rows) != 1) return fail_get(count_name);
    size_t per_row = 0;
    if (dataflg == 1) {
        if (!read_member(calc, "pres", &r->a)) return fail_get("pres");
        if (!read_member(calc, "area", &r->b)) return fail_get("area");
        if (!read_member(calc, "node_connect", &r->nodes)) return fail_get("node_connect");
        per_row = 3;
    } else if (dataflg == 2) {
        if (!read_member(calc, "coordorg", &r->a)) return fail_get("coordorg");
        if (!read_member(calc, "reldisp", &r->b)) return fail_get("reldisp");
        if (!read_member(calc, "motion", &r->c)) return fail_get("motion");
        if (!read_member(calc, "node_pair", &r->nodes)) return fail_get("node_pair");
        per_row = 2;
    } else if (dataflg == 3) {
        if (!read_member(calc, "tension", &r->a)) return fail_get("truss tension");
        if (!read_member(calc, "node_connect", &r->nodes)) return fail_get("node_connect");
        per_row = 2;
    } else {
        // Another dataflg has no arrays to check, and the file writer has no row loop for it
        // either.
        return 1;
    }
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const size_t n = r->rows > 0 ? static_cast<size_t>(r->rows) : 0;
    // Arrays may be longer than needed but not shorter. With dataflg 2 and 10 rows this asks for
    // 20 node numbers, 30 coordinates, 30 displacement components and 10 magnitudes.
    const bool fits = r->nodes.size() >= per_row * n &&
                      (dataflg == 1   ? r->a.size() >= n && r->b.size() >= n
                       : dataflg == 2 ? r->a.size() >= 3 * n && r->b.size() >= 3 * n && r->c.size() >= n
                                      : r->a.size() >= n);
    if (!fits) {
        KZmodule_error(kModule, dataflg == 2 ? "un'match nnodes." : "un'match ncells.");
        return -1;
    }
    // Tests just the node numbers that the rows use; surplus entries at the end of the array are
    // ignored.
    if (!kz::probe::in_range(r->nodes.data(), static_cast<int64_t>(per_row * n), nnodes)) {
        KZmodule_error(kModule, "un'match nnodes.");
        return -1;
    }
    // Stores the count that was checked, so the row loops of the file writer stay within the
    // arrays.
    r->rows = static_cast<int>(n);
    return 1;
}

// Owns a gathered pick for the length of a function and releases it on each return path. Copying
// is forbidden because two copies would release the same arrays.
struct ProcvisData : kz::probe::Pick {
    ProcvisData() = default;
    ProcvisData(const ProcvisData&) = delete;
    ProcvisData& operator=(const ProcvisData&) = delete;
    ~ProcvisData() { kz::probe::release_pick(this); }
};

// The calculator's output group that calc_in links to (calc_in itself when it holds the members).
OMobj_id linked(OMobj_id group) {
    OMobj_id target = OMnull_obj;
    // A group that has ncells itself is used as it stands. If the link cannot be followed or leads
    // to a null object, the group is returned too, and the members are then looked up there.
    if (OMis_null_obj(OMfind_subobj(group, OMstr_to_name("ncells"), OM_OBJ_RD)) &&
        OMget_obj_val(group, &target) == 1 && !OMis_null_obj(target))
        return target;
    return group;
}

// Narrows to float and prints with %g, which keeps six significant digits: 1234567 becomes
// 1.23457e+06.
std::string g(double v) { return kz::probe::num("%g", static_cast<float>(v)); }

}  // namespace

int KZfunc_probe_procvis_init(OMobj_id out_info, OMobj_id out) {
    return kz::probe::put_no_output(kModule, out_info, out);
}

int KZfunc_probe_procvis_inf_file(const char* path, int* state, int* lines, int mode) {
    return kz::probe::file_check(path, state, lines, mode != 0);
}

// The picked nodes or solids (shells count as nothing; with dataflg 3 always a pick, empty solids at least).
int KZfunc_probe_procvis_get(OMobj_id in, OMobj_id model_in, int dataflg, kz::probe::Pick* p) {
    kz::probe::PickRules rules;
    rules.shells = false;
    rules.always = rules.empty_solids = dataflg == 3;
    const int r = kz::probe::gather_pick(kModule, in, model_in, p, rules);
    // On anything but success the arrays gathered so far are released before the reset, which
    // would otherwise lose their pointers. The caller's destructor then finds an empty pick.
    if (r != 1) {
        kz::probe::release_pick(p);
        *p = kz::probe::Pick();
    }
    return r;
}

int KZfunc_probe_procvis_out_strings(OMobj_id in, OMobj_id model_in, OMobj_id /*calc_in*/, int dataflg, OMobj_id out) {
    // The old highlight is cleared before gathering, so a run with nothing picked ends with an
    // empty output and not with the previous pick.
    if (KZgeom_init_output(out) != 1) {
        KZmodule_error(kModule, "KZgeom_init_output");
        return -1;
    }
    ProcvisData d;
    if (KZfunc_probe_procvis_get(in, model_in, dataflg, &d) != 1) {
        KZmodule_error(kModule, "KZfunc_probe_procvis_get");
        return -1;
    }
    if (d.kind == -1) return 1;
    return kz::probe::put_highlight(kModule, out, d.kind, d.coords, d.nnodes, d.numbs, d.lists, d.count);
}

int KZfunc_probe_procvis_out_file(OMobj_id in, OMobj_id model_in, OMobj_id calc_in, int dataflg, int unit_pres,
                                  int unit_area, int unit_load, const char* path) {
    // A precheck result of 0 ends the run as a success without a file; other values besides 1 are
    // failures.
    const int go = kz::probe::csv_precheck(kModule, "KZfunc_probe_procvis_inf_file", path);
    if (go != 1) return go == 0 ? 1 : -1;
    ProcvisData d;
    CalcRows rows;
    int r = KZfunc_probe_procvis_get(in, model_in, dataflg, &d);
    // The calculator is read just when something is picked, since its node numbers are checked
    // against the picked mesh. A failure here shares the report below with a failed pick.
    if (r == 1 && d.kind != -1) r = read_rows(calc_in, dataflg, d.nnodes, &rows);
    if (r != 1) {
        KZmodule_error(kModule, "KZfunc_probe_procvis_get");
        return -1;
    }
    // Nothing picked is a success, and the file is left as it is.
    if (d.kind == -1) return 1;
    const char* node = L("Node NO.", "節点番号");
    char u1[32] = "", u2[32] = "";
    kz::probe::CsvFile csv;
    if (dataflg == 1) {
        KZcalc_unit_label(KUNIT_PRESSURE, unit_pres, u1);
        KZcalc_unit_label(KUNIT_AREA, unit_area, u2);
        std::string h = KZmodule_format("%s-1 , %s-2 , %s-3 ", node, node, node);
        h += KZmodule_format(", %s(%s) , %s(%s)", L("Contact Pressure", "接触圧力"), u1, L("Contact Area", "接触面積"), u2);
        csv.raw(h);
        for (int i = 0; i < rows.rows; ++i) {
            // The values are converted in local copies, so the arrays in rows keep the
            // calculator's units.
            float p = rows.a[i], a = rows.b[i];
            KZcalc_unit_pressure_chgarray(1, 4, &p, unit_pres);
            KZcalc_unit_area_chgarray(1, 0, &a, unit_area);
            // Node numbers are 0-based in the arrays and 1-based in the file: node 0 is written as
            // 1.
            csv.line({std::to_string(rows.nodes[3 * i] + 1), std::to_string(rows.nodes[3 * i + 1] + 1),
                      std::to_string(rows.nodes[3 * i + 2] + 1), g(p), g(a)});
        }
    } else if (dataflg == 2) {
        const char* coord = L("Coordinate", "節点座標");
        const char* rel = L("Relative Displacement", "相対変位");
        std::string h = KZmodule_format("%s-1 , %s-2 ", node, node);
        h += KZmodule_format(", %s-x , %s-y , %s-z", coord, coord, coord);
        // The displacements are written as read, so their unit is the fixed text mm and does not
        // follow the unit parameters.
        h += KZmodule_format(", %s-dx(%s) , %s-dy(%s) , %s-dz(%s)", rel, "mm", rel, "mm", rel, "mm");
        h += KZmodule_format(", %s(%s)", L("Total Relative Displacement", "相対変位の大きさ"), "mm");
        csv.raw(h);
        for (int i = 0; i < rows.rows; ++i) {
            // Row i takes 2 node numbers, 3 coordinates, 3 displacement components and 1
            // magnitude. For i = 4 these start at index 8, 12, 12 and 4 of their arrays.
            std::vector<std::string> cells = {std::to_string(rows.nodes[2 * i] + 1), std::to_string(rows.nodes[2 * i + 1] + 1)};
            for (int j = 0; j < 3; ++j) cells.push_back(g(rows.a[3 * i + j]));
            for (int j = 0; j < 3; ++j) cells.push_back(g(rows.b[3 * i + j]));
            cells.push_back(g(rows.c[i]));
            csv.line(cells);
        }
    } else if (dataflg == 3) {
        KZcalc_unit_label(KUNIT_LOAD, unit_load, u1);
        std::string h = KZmodule_format("%s-1 , %s-2 ", node, node);
        h += KZmodule_format(", %s(%s)", L("Truss Tension", "トラス張力"), u1);
        csv.raw(h);
        for (int i = 0; i < rows.rows; ++i) {
            float t = rows.a[i];
            // Converts one value in place; the label in the header comes from the same unit_load,
            // so the two agree.
            KZcalc_unit_load_chgarray(1, 1, &t, unit_load);
            csv.line({std::to_string(rows.nodes[2 * i] + 1), std::to_string(rows.nodes[2 * i + 1] + 1), g(t)});
        }
    }
    return csv.write(kModule, path) == 1 ? 1 : -1;
}

int KZprobe_procvis_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kModule);
    // calc_in is resolved here once, and the functions below receive the group that holds the
    // members.
    OMobj_id in = p.sub("in"), model_in = p.sub("model_in"), calc_in = linked(p.sub("calc_in")),
             out_info = p.sub("out_info"), out = p.sub("out");
    xp_long nnodes = 0;
    // A field without nodes is no error: the module has nothing to do yet and reports success.
    if (FLDget_nnodes_n(in, &nnodes) != 1 || nnodes < 1) return 1;
    int result_change = 0, dataflg = 0, unit_pres = 0, unit_area = 0, unit_load = 0, filecheck = 0, overwrite = 0;
    if (!p.get("result_change", result_change) || !p.get("dataflg", dataflg) || !p.get("unit_pres", unit_pres) ||
        !p.get("unit_area", unit_area) || !p.get("unit_load", unit_load))
        return 0;
    const std::string filename = kz::probe::read_filename(obj);
    if (!p.get("filecheck", filecheck) || !p.get("overwrite", overwrite)) return 0;
    const bool in_changed = p.changed("in", seq_num);
    // Must precede the highlight branch, which would also react to the change of in and draw a
    // pick on a result that is being replaced.
    if (in_changed && result_change == 1)
        return KZfunc_probe_procvis_init(out_info, out) == 1 ? 1 : p.fail("KZfunc_probe_procvis_init");
    // This branch returns too, so file events are looked at just in runs where neither in nor
    // model_in changed.
    if (in_changed || p.changed("model_in", seq_num))
        return KZfunc_probe_procvis_out_strings(in, model_in, calc_in, dataflg, out) == 1
                   ? 1
                   : p.fail("KZfunc_probe_procvis_out_strings");
    // There is one kind of file here, so both writer names are the same and the divide argument
    // below is 0.
    const kz::probe::FileSteps steps{"KZfunc_probe_procvis_inf_file", "KZfunc_probe_procvis_out_file",
                                     "KZfunc_probe_procvis_out_file"};
    // The lambda captures by reference, so it must not be kept beyond this call.
    return kz::probe::file_events(p, seq_num, filecheck, overwrite, 0, filename, steps, [&](const char* path) {
        return KZfunc_probe_procvis_out_file(in, model_in, calc_in, dataflg, unit_pres, unit_area, unit_load, path);
    });
}
