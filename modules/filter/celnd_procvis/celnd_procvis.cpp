// Module class KZcell2node_procvis: a result of the process calculator as a display field. Contact pressure and
// relative displacement lie on the contact triangles over the result mesh's nodes, truss tension on one cylinder
// per truss; the values are cell values or are averaged onto the nodes of that geometry, clamped into the
// calculator's range. Pressure is converted from MPa into the display's pressure unit, tension from N into its
// load unit; the values are published under the process item's name with the unit they are in.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/modules.h"
#include "calc/KZcalc_unit.h"
#include "fields/KZfields.h"
#include "filter/common/cell_copy.h"
#include "filter/common/result_items.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kName = "cell2node_procvis";
constexpr int kCylinderTriangles = 32;

using kz::cellcopy::KitArray;

bool ok(int status) { return status == OM_STAT_SUCCESS; }

int report(const char* text, int result) {
    KZmodule_error(kName, text);
    return result;
}

// The first n entries of the array member `name` of the calculator's group; false when it has fewer.
template <typename T>
bool read_array(OMobj_id group, const char* name, int type, int64_t n, std::vector<T>& out) {
    try {
        out.assign(static_cast<size_t>(n), T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (n == 0) return true;
    if (kz::vacs::item_size(group, name) < n) return false;
    return kz::vacs::copy_array(OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RD), type, out.data(), n, false) ==
           K_SUCCESS;
}

struct Mode {
    const char* values;  // member of the calculator's group
    const char* what;    // its name in a failed read
    const char* label;   // label of the display's data
};
const Mode kModes[3] = {{"pres", "pressure", "pressure"},
                        {"motion_tri", "motion", "displacement"},
                        {"tension", "truss tension", "Truss Tension"}};

// The published values named for a person: the process item's name in the language, with the unit the values
// are in (the display's pressure unit for contact pressure, mm for the relative displacement, its load unit for
// truss tension). False when the name could not be set.
bool name_output(OMobj_id out, bool cells, int mode, int pres_unit, int load_unit) {
    const kz::result_items::ProcessItem* item = kz::result_items::process_item(mode);
    if (!item) return true;
    const std::string units = mode == 0   ? kz::result_items::component_units(KUNIT_PRESSURE, pres_unit)
                              : mode == 1 ? std::string(kz::cellcopy::kLengthUnits)
                              : mode == 2 ? kz::result_items::component_units(KUNIT_LOAD, load_unit)
                                          : std::string();
    return kz::cellcopy::name_published(out, cells, KZlang_check_lang() == 1 ? item->en : item->ja, units);
}

}  // namespace

int KZcell2node_procvis::empty_output() { return kz::cellcopy::clear(out.obj_id()); }

int KZcell2node_procvis::make_truss_cylinders(int ntruss, const int* connect, const float* coords) {
    const OMobj_id o = out.obj_id();
    KgeomBuilder* b = KZgeom_create(1);
    if (!b) return report("KZgeom_create", -1);
    const float one = 1.0f;
    int r = 1;
    for (int t = 0; t < ntruss && r == 1; ++t) {
        const int a = connect[2 * t], e = connect[2 * t + 1];
        const float ends[6] = {coords[3 * a], coords[3 * a + 1], coords[3 * a + 2],
                               coords[3 * e], coords[3 * e + 1], coords[3 * e + 2]};
        r = KZgeom_add_cylinder(b, ends, &one, 1.0f * 0.5f);
    }
    if (r == 1) r = KZgeom_set_output(o, b);
    KZgeom_free(b);
    if (r != 1) return report("KZgeom_set_output", -1);
    FLDset_node_data_ncomp(o, 0);
    return 1;
}

int KZcell2node_procvis::upd(unsigned /*event_mask*/, int /*seq_num*/) {
    const OMobj_id self = obj_id(), fin = in.obj_id(), o = out.obj_id(), calc = calc_in.obj_id();
    int active_v = 0, mode = 0, forstep_v = 0, tonode_v = 0, pres_unit = 0, load_unit = 0, order_v = 0;
    const KZmodule_params p(self, kName);
    if (!p.get("active", active_v)) active_v = 0;
    if (!active_v) return empty_output();

    int kind = 0, set = 0;
    const int f = KZfields_check_factor(fin, 0, &kind, &set);
    if (f == 0) return empty_output();
    if (f < 0) return report("get parameter(in)", 0);
    if (!p.get("calc_mode", mode) || !p.get("forstep", forstep_v) || !p.get("tonode", tonode_v) ||
        !p.get("unit_pres", pres_unit) || !p.get("unit_load", load_unit) || !p.get("order", order_v))
        return 0;
    // a mode without values and label shows nothing
    if (mode < 0 || mode > 2) return empty_output();
    const bool truss = mode == 2;

    KitArray<float> coord;
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(fin, &nn)) || !ok(FLDget_coord_n(fin, &coord.p, &coord.n, OM_GET_ARRAY_RD)) ||
        !coord.p || coord.n < nn * 3)
        return report("get parameter(in)", 0);

    int ncells = 0;
    if (OMget_name_int_val(calc, OMstr_to_name("ncells"), &ncells) != OM_STAT_SUCCESS || ncells < 0)
        return report("get parameter(ncells)", 0);
    const int per = truss ? 2 : 3;
    std::vector<int> connect;
    if (!read_array(calc, "node_connect", OM_TYPE_INT, static_cast<int64_t>(ncells) * per, connect))
        return report("get parameter(node_connect)", 0);
    for (int n : connect)
        if (n < 0 || n >= nn) return report("get parameter(node_connect)", 0);
    std::vector<float> lo, hi, values;
    if (!read_array(calc, "cellmin", OM_TYPE_FLOAT, 1, lo)) return report("get parameter(cellmin)", 0);
    if (!read_array(calc, "cellmax", OM_TYPE_FLOAT, 1, hi)) return report("get parameter(cellmax)", 0);
    const Mode& m = kModes[mode];
    if (!read_array(calc, m.values, OM_TYPE_FLOAT, ncells, values))
        return report(KZmodule_format("get parameter(%s)", m.what).c_str(), 0);

    // the geometry
    if (truss) {
        if (make_truss_cylinders(ncells, connect.data(), coord.p) != 1) return -1;
    } else {
        OMobj_id cs = OMnull_obj;
        std::vector<xp_long> conn(connect.begin(), connect.end());
        if (!ok(FLDset_nnodes(o, nn)) || !ok(FLDset_nspace(o, 3)) ||
            !ok(FLDset_coord(o, coord.p, nn * 3, OM_SET_ARRAY_COPY)) || !ok(FLDset_node_data_ncomp(o, 0)) ||
            !ok(FLDset_ncell_sets(o, 0)) || !ok(FLDadd_cell_set(o, "Tri")) || !ok(FLDget_cell_set(o, 0, &cs)) ||
            !ok(FLDset_cell_set_user_name(cs, "Procvis")) || !ok(FLDset_ncells(cs, ncells)) ||
            (ncells > 0 && !ok(FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()),
                                                     OM_SET_ARRAY_COPY))))
            return report("FLDset_node_connect", -1);
    }
    coord.reset();

    // one value per triangle: a truss's tension on each of its cylinder's triangles
    std::vector<float> cells;
    try {
        if (truss) {
            cells.reserve(static_cast<size_t>(ncells) * kCylinderTriangles);
            for (float v : values) cells.insert(cells.end(), kCylinderTriangles, v);
        } else {
            cells.swap(values);
        }
    } catch (const std::bad_alloc&) {
        return report("memory allocation failuare", -1);
    }
    float vmin = lo[0], vmax = hi[0];
    auto convert = [&](float* v, xp_long n) {
        if (mode == 0) {
            KZcalc_unit_pressure_chgarray(static_cast<int>(n), 4, v, pres_unit);
            KZcalc_unit_pressure_chgarray(1, 4, &vmin, pres_unit);
            KZcalc_unit_pressure_chgarray(1, 4, &vmax, pres_unit);
        } else if (truss) {
            KZcalc_unit_load_chgarray(static_cast<int>(n), 1, v, load_unit);
            KZcalc_unit_load_chgarray(1, 1, &vmin, load_unit);
            KZcalc_unit_load_chgarray(1, 1, &vmax, load_unit);
        }
    };
    OMobj_id cs = OMnull_obj;
    if (!ok(FLDget_cell_set(o, 0, &cs))) return report("FLDget_cell_set", -1);

    if (!forstep_v && !tonode_v) {
        convert(cells.data(), static_cast<xp_long>(cells.size()));
        if (!ok(FLDset_cell_data_ncomp(cs, 1)) || !ok(FLDset_cell_data_comp(cs, 0, 1, m.label, "")) ||
            !ok(FLDset_cell_null_flag(cs, 0, 0)) ||
            !ok(FLDset_cell_data(cs, 0, reinterpret_cast<char*>(cells.data()), DTYPE_FLOAT,
                                 static_cast<xp_long>(cells.size()), OM_SET_ARRAY_COPY)))
            return report("FLDset_cell_data", -1);
        if (!ok(FLDset_cell_data_minmax(cs, 0, reinterpret_cast<char*>(&vmin), reinterpret_cast<char*>(&vmax),
                                        DTYPE_FLOAT)))
            return report("FLDset_cell_data_minmax", -1);
        return name_output(o, true, mode, pres_unit, load_unit) ? 1 : report("FLDset_cell_data_label", -1);
    }

    // node values over the geometry just built (the cylinders' own points for trusses)
    FLDset_cell_data_ncomp(cs, 0);
    KitArray<float> nodes;
    if (kz::cellcopy::node_scalar(o, m.label, nodes)) return report("memory allocation failuare", -1);
    if (const char* e = kz::cellcopy::average_cells(o, cells.data(), order_v, vmin, vmax, nodes.p, nodes.n))
        return std::string_view(e) == "FLDget_mesh_info" ? report(e, -1) : -1;
    convert(nodes.p, nodes.n);
    nodes.reset();
    if (!ok(FLDset_node_data_minmax(o, 0, reinterpret_cast<char*>(&vmin), reinterpret_cast<char*>(&vmax),
                                    DTYPE_FLOAT)))
        return report("FLDset_node_data_minmax", -1);
    return name_output(o, false, mode, pres_unit, load_unit) ? 1 : report("FLDset_node_data_label", -1);
}
