// Module cell2node_prop: one scalar material property per element on the element groups switched on, as node
// values averaged from the selected cells or as the selected cells' values. Pressure-type properties are
// converted from kgf/mm2 into the display's pressure unit, density-type ones from kg/mm3 into its density unit.
#include "celnd_p.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "calc/KZcalc_unit.h"
#include "fields/KZfields.h"
#include "filter/common/cell_copy.h"
#include "filter/common/result_items.h"
#include "fld.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

namespace {

constexpr const char* kName = "cell2node_prop";
// Size in bytes of the label buffers, handed to the label reads along with the buffer so that they
// stay inside it.
constexpr int kLabel = 31;

using kz::cellcopy::KitArray;

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// Returns -1 so that a caller can report and leave in one statement. In the helpers below -1
// therefore means the error has already been reported.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The selected cells' values of one scalar float component of the input set, in cell order, with the range the
// output shows: the kit's range of the component, or with select_mmx (and not every cell selected) the range of
// the selected values.
struct Property {
    // Indexed by position among the selected cells, not by input cell number: with cells 0 and 2
    // selected out of three, values[1] belongs to cell 2.
    std::vector<float> values;
    char label[kLabel] = {};
    // In the stored unit until convert() has run, then in the unit of the output.
    float lo = 0, hi = 0;
};

// `out` emptied, the cell copy of the kind made and the property read. 1 read, 0 nothing to do, -1 reported.
// `blocks`: where node values follow, the copied cells noted as they are written (the average reads them once).
int read_property(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, int comp, int select_mmx, OMobj_id out,
                  Property& prop, kz::util::NodeBlocks* blocks = nullptr) {
    // Emptied before anything can fail, so that no early return leaves the previous result on
    // show.
    KZfunc_cell2node_prop_clear(out);
    int nn = 0, nsel = 0;
    std::vector<unsigned char> cells;
    // cells gets one byte per input cell, nonzero where selected, and nsel their number. The two
    // must agree: nsel sizes prop.values, while the loop below writes one entry for each nonzero
    // byte.
    const int c = shell ? KZfunc_cell2node_prop_mcopy_shell(in, geom, fact, set, out, &nn, &nsel, &cells, blocks)
                        : KZfunc_cell2node_prop_mcopy_solid(in, geom, fact, set, out, &nn, &nsel, &cells, blocks);
    if (c < 0) return fail(shell ? "KZfunc_cell2node_prop_mcopy_shell" : "KZfunc_cell2node_prop_mcopy_solid");
    if (c == 0) return 0;

    OMobj_id ics = OMnull_obj;
    int ncells = 0, ncomp = 0, veclen = 0, type = 0;
    // The values come from the input's cell set; the copy in `out` serves for the geometry of the
    // result.
    if (!ok(FLDget_cell_set(in, set, &ics))) return fail("FLDget_cell_set");
    if (!ok(FLDget_ncells(ics, &ncells))) return fail("FLDget_ncells");
    if (!ok(FLDget_cell_data_ncomp(ics, &ncomp))) return fail("FLDget_cell_data_ncomp");
    if (comp < 0 || comp >= ncomp) return fail("comp is over.");
    // A component without a readable label is no error; it goes on with an empty one.
    if (!ok(FLDget_cell_data_label(ics, comp, prop.label, kLabel))) prop.label[0] = '\0';
    if (!ok(FLDget_cell_data_veclen(ics, comp, &veclen))) return fail("FLDget_cell_data_veclen");
    if (veclen != 1) return fail("data type is not SCALAR.");
    if (!ok(FLDget_cell_data_type(ics, comp, &type))) return fail("FLDget_cell_data_type");
    // Must precede the reads below: the range and the array are both received through float
    // storage, which fits no other type.
    if (type != DTYPE_FLOAT) return fail("cell_data_type is not FLOAT.");
    if (!ok(FLDget_cell_data_minmax(ics, comp, reinterpret_cast<char*>(&prop.lo), reinterpret_cast<char*>(&prop.hi))))
        return fail("FLDget_cell_data_minmax");
    KitArray<float> data;
    // A shorter array is refused because both ways of copying below index up to ncells.
    if (!ok(FLDget_cell_data_n(ics, comp, &type, data.bytes(), &data.n, OM_GET_ARRAY_RD)) || !data.p ||
        data.n < ncells)
        return fail("FLDget_cell_data");
    // Running out of memory becomes an ordinary reported error instead of an exception leaving the
    // module.
    try {
        prop.values.resize(static_cast<size_t>(nsel));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure.");
    }
    // With every cell selected the values are copied in one go, and the kit's range stands even
    // when select_mmx is on.
    if (nsel == ncells) {
        std::copy(data.p, data.p + ncells, prop.values.begin());
        return 1;
    }
    // Starts inverted so that the first selected value replaces both ends. Values 5, 9, 2 with the
    // mask 1, 0, 1 give values {5, 2}, lo 2 and hi 5.
    float lo = 1.0e30f, hi = -1.0e30f;
    size_t k = 0;
    for (int i = 0; i < ncells; ++i) {
        if (!cells[i]) continue;
        const float v = data.p[i];
        prop.values[k++] = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Without select_mmx the kit's range over all cells remains, 2 to 9 in that example, so the
    // scale does not move with the selection.
    if (select_mmx) {
        prop.lo = lo;
        prop.hi = hi;
    }
    return 1;
}

// Converts n values in place and the range with them, so that the two stay in one unit. Call it
// once per output: a second call would scale the numbers again.
void convert(const std::vector<int>& unit_type, int comp, int unit_pres, int unit_dens, float* v, xp_long n,
             Property& prop) {
    const int kind = kz::cellcopy::flag_at(unit_type, comp);
    // Kind 1 is pressure and 2 density; any other kind leaves values and range as stored.
    auto conv = kind == 1 ? KZcalc_unit_pressure_chgarray : kind == 2 ? KZcalc_unit_density_chgarray : nullptr;
    if (!conv) return;
    const int to = kind == 1 ? unit_pres : unit_dens;
    // The 0 is the stored unit and `to` the display's; the range below goes through the same
    // function as two arrays of one value.
    conv(static_cast<int>(n), 0, v, to);
    conv(1, 0, &prop.lo, to);
    conv(1, 0, &prop.hi, to);
}

// Copies the cells, creates the node component, averages into it, converts, and sets the range
// last. Returns 1 when done or when there is nothing to do, -1 once an error is reported.
int incell2node(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, int comp, const std::vector<int>& unit_type,
                int unit_pres, int unit_dens, int order, int select_mmx, OMobj_id out) {
    Property prop;
    // Filled while the cells are copied and used up by average_cells, so it has to outlive both
    // calls.
    kz::util::NodeBlocks blocks;
    const int r = read_property(shell, in, geom, fact, set, comp, select_mmx, out, prop, &blocks);
    if (r <= 0) return r == 0 ? 1 : -1;
    KitArray<float> nodes;
    // The cellcopy helpers return null on success and otherwise the text to report; one of these
    // texts is replaced by a plainer message.
    if (const char* e = kz::cellcopy::node_scalar(out, prop.label, nodes))
        return fail(std::string_view(e) == "FLDset_node_null_flag" ? "Error setting null flag" : e);
    // Cell values and range are both still in the stored unit here. Converting only after the
    // average keeps them consistent and leaves a single array to convert.
    if (const char* e = kz::cellcopy::average_cells(out, prop.values.data(), order, prop.lo, prop.hi, nodes.p, nodes.n,
                                                    &blocks))
        return fail(e);
    convert(unit_type, comp, unit_pres, unit_dens, nodes.p, nodes.n, prop);
    nodes.reset();
    // Sets the cells' range explicitly, since averages can span less: a plain mean of 2 and 6 is
    // 4, yet the range stays 2 to 6.
    if (!ok(FLDset_node_data_minmax(out, 0, reinterpret_cast<char*>(&prop.lo), reinterpret_cast<char*>(&prop.hi),
                                    DTYPE_FLOAT)))
        return fail("FLDset_node_data_minmax");
    return 1;
}

// Follows the same steps as incell2node without the average, so no node blocks are gathered and
// each copied cell gets its own value.
int incell2cell(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, int comp, const std::vector<int>& unit_type,
                int unit_pres, int unit_dens, int select_mmx, OMobj_id out) {
    Property prop;
    const int r = read_property(shell, in, geom, fact, set, comp, select_mmx, out, prop);
    if (r <= 0) return r == 0 ? 1 : -1;
    OMobj_id ocs = OMnull_obj;
    if (!ok(FLDget_cell_set(out, 0, &ocs))) return fail("FLDget_cell_set");
    // Number, type and label of the components are set before the array is requested, because the
    // kit needs them to provide storage of the right size.
    if (!ok(FLDset_cell_data_ncomp(ocs, 1))) return fail("FLDset_cell_data_ncomp");
    if (!ok(FLDset_cell_data_type(ocs, 0, DTYPE_FLOAT))) return fail("FLDset_cell_data_type");
    if (!ok(FLDset_cell_data_comp(ocs, 0, 1, prop.label, ""))) return fail("FLDset_cell_data_comp");
    KitArray<float> values;
    int type = DTYPE_FLOAT;
    const xp_long n = static_cast<xp_long>(prop.values.size());
    // The copied set has to offer room for every selected value; a smaller array is an error, not
    // a reason to truncate.
    if (!ok(FLDget_cell_data_n(ocs, 0, &type, values.bytes(), &values.n, OM_GET_ARRAY_WR)) || !values.p ||
        values.n < n)
        return fail("FLDget_cell_data");
    std::copy(prop.values.begin(), prop.values.end(), values.p);
    // Works on the kit's array, so prop.values keeps the stored unit while prop.lo and prop.hi
    // change.
    convert(unit_type, comp, unit_pres, unit_dens, values.p, n, prop);
    values.reset();
    if (!ok(FLDset_cell_data_minmax(ocs, 0, reinterpret_cast<char*>(&prop.lo), reinterpret_cast<char*>(&prop.hi),
                                    DTYPE_FLOAT)))
        return fail("FLDset_cell_data_minmax");
    return 1;
}

// The published component named for a person where it holds one of the six material values: the value's name and
// the unit it is in now (the display's pressure or density unit when converted, else the stored one); other
// values keep their label. False when a name could not be set.
bool name_output(OMobj_id out, bool cells, const std::vector<int>& unit_type, int comp, int unit_pres,
                 int unit_dens) {
    // Reads back the label that the steps above published, so it must run after them; that label
    // decides whether the value is a known one.
    char label[kLabel] = {};
    if (!kz::cellcopy::published_label(out, cells, label, kLabel)) return true;  // nothing published
    int kind = 0;
    const char* item = kz::result_items::property_item_name(label, KZlang_check_lang() == 1, &kind);
    if (!item) return true;
    const int converted = kz::cellcopy::flag_at(unit_type, comp);
    // The unit flag overrules the kind found by label, because it decided which conversion the
    // numbers went through. kPropPressure and kPropDensity must therefore keep the numbers 1 and 2
    // used in unit_type.
    if (converted == 1 || converted == 2) kind = converted;
    std::string units;
    // Unit 0 names the stored unit, for values that were not converted. If neither kind applies,
    // units stays empty.
    if (kind == kz::result_items::kPropPressure)
        units = kz::result_items::component_units(KUNIT_PRESSURE, converted ? unit_pres : 0);
    if (kind == kz::result_items::kPropDensity)
        units = kz::result_items::component_units(KUNIT_DENSITY, converted ? unit_dens : 0);
    return kz::cellcopy::name_published(out, cells, item, units);
}

}  // namespace

// This and the shell version differ only in the flag passed on. A negative result is a failure, 0
// means nothing to copy, and other values mean that the cells were copied.
int KZfunc_cell2node_prop_mcopy_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                      int* nselect, std::vector<unsigned char>* cell_mask,
                                      kz::util::NodeBlocks* blocks) {
    return kz::cellcopy::copy(kName, false, in, geom_in, fact, set, out, nnodes, nselect, cell_mask, nullptr, blocks);
}
int KZfunc_cell2node_prop_mcopy_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                      int* nselect, std::vector<unsigned char>* cell_mask,
                                      kz::util::NodeBlocks* blocks) {
    return kz::cellcopy::copy(kName, true, in, geom_in, fact, set, out, nnodes, nselect, cell_mask, nullptr, blocks);
}
int KZfunc_cell2node_prop_clear(OMobj_id out) { return kz::cellcopy::clear(out); }

int KZfunc_cell2node_prop_incell2node_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp,
                                            const std::vector<int>& unit_type, int unit_pres, int unit_dens,
                                            int order, int select_mmx, OMobj_id out) {
    return incell2node(false, in, geom_in, fact, set, comp, unit_type, unit_pres, unit_dens, order, select_mmx, out);
}
int KZfunc_cell2node_prop_incell2node_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp,
                                            const std::vector<int>& unit_type, int unit_pres, int unit_dens,
                                            int order, int select_mmx, OMobj_id out) {
    return incell2node(true, in, geom_in, fact, set, comp, unit_type, unit_pres, unit_dens, order, select_mmx, out);
}
int KZfunc_cell2node_prop_incell2cell_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp,
                                            const std::vector<int>& unit_type, int unit_pres, int unit_dens,
                                            int select_mmx, OMobj_id out) {
    return incell2cell(false, in, geom_in, fact, set, comp, unit_type, unit_pres, unit_dens, select_mmx, out);
}
int KZfunc_cell2node_prop_incell2cell_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp,
                                            const std::vector<int>& unit_type, int unit_pres, int unit_dens,
                                            int select_mmx, OMobj_id out) {
    return incell2cell(true, in, geom_in, fact, set, comp, unit_type, unit_pres, unit_dens, select_mmx, out);
}

// Reads the parameters, picks shell or solid and node or cell output, runs that step and then
// names the result. Returns 0 after a failure and 1 when done; where nothing is to be shown it
// returns the result of the clear.
int KZcell2node_prop_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in"), geom = p.sub("geom_in"), out = p.sub("out");
    int active = 0;
    // A missing or unreadable `active` counts as switched off, not as an error.
    if (OMget_name_int_val(obj, OMstr_to_name("active"), &active) != OM_STAT_SUCCESS) active = 0;
    if (!active) return KZfunc_cell2node_prop_clear(out);

    int select_fact = 0;
    if (!p.get("select_fact", select_fact)) return 0;
    int kind = 0, set = 0;
    // Says whether the input offers the chosen factor: 0 empties the output, a negative value is
    // an error, otherwise kind tells shell (1) from solid and set is the cell set to read.
    const int f = KZfields_check_factor(in, select_fact, &kind, &set);
    if (f == 0) return KZfunc_cell2node_prop_clear(out);
    if (f < 0) return p.fail_get("in");
    const bool shell = kind == 1;

    int select_mmx = 0, forstep = 0, tonode = 0, unit_pres = 0, unit_dens = 0, order = 0;
    std::vector<int> unit_type;
    if (!p.get("select_mmx", select_mmx) || !p.get("forstep", forstep) || !p.get("tonode", tonode)) return 0;
    // forstep forces node values whatever tonode says; the changed tonode also steers the naming
    // at the end.
    if (forstep) tonode = 1;
    if (!kz::cellcopy::read_flags(obj, "unit_type", 6, unit_type)) return p.fail_get("unit_type");
    if (!p.get("unit_pres", unit_pres) || !p.get("unit_dens", unit_dens) || !p.get("order", order)) return 0;
    int comp = 0, fact = 0;
    // Shell and solid keep separate selections, and only the pair matching the kind found above is
    // read.
    if (!p.get(shell ? "shell_comp" : "solid_comp", comp) || !p.get(shell ? "shell_fact" : "solid_fact", fact))
        return 0;

    const char* step = nullptr;
    int r = 0;
    if (tonode) {
        step = shell ? "KZfunc_cell2node_prop_incell2node_shell" : "KZfunc_cell2node_prop_incell2node_solid";
        r = shell ? KZfunc_cell2node_prop_incell2node_shell(in, geom, fact, set, comp, unit_type, unit_pres, unit_dens,
                                                            order, select_mmx, out)
                  : KZfunc_cell2node_prop_incell2node_solid(in, geom, fact, set, comp, unit_type, unit_pres, unit_dens,
                                                            order, select_mmx, out);
    } else {
        step = shell ? "KZfunc_cell2node_prop_incell2cell_shell" : "KZfunc_cell2node_prop_incell2cell_solid";
        r = shell ? KZfunc_cell2node_prop_incell2cell_shell(in, geom, fact, set, comp, unit_type, unit_pres, unit_dens,
                                                            select_mmx, out)
                  : KZfunc_cell2node_prop_incell2cell_solid(in, geom, fact, set, comp, unit_type, unit_pres, unit_dens,
                                                            select_mmx, out);
    }
    // The steps return 1 for "nothing to do" as well, so name_output can meet an emptied output
    // and accepts it.
    if (r != 1) return p.fail(step);
    // !tonode points the naming at the cell or node data, whichever the branch above has just
    // written.
    if (!name_output(out, !tonode, unit_type, comp, unit_pres, unit_dens)) return p.fail("FLDset_node_data_label");
    return 1;
}
