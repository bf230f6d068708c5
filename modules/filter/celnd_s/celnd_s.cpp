// Module cell2node_solv: one quantity of the loaded result on the element groups switched on. Element values
// (one element of a cell-data component) become node values averaged from the selected cells or stay cell
// values of the selected cells; node values come from a node-data component (one element or the vector's
// length) or from a node list "L1_data" to "L4_data". Stress-type values are converted from kgf/mm2 into the
// display's pressure unit, load-type values from kgf into its load unit.
#include "celnd_s.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "calc/KZcalc_unit.h"
#include "fields/KZfields.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "threads/threads.h"

namespace {

constexpr const char* kName = "cell2node_solv";
constexpr int kLabel = 31;  // label buffer: 30 characters and the terminator

using kz::cellcopy::KitArray;
using kz::cellcopy::flag_at;

bool ok(int status) { return status == OM_STAT_SUCCESS; }

// Reports `text` under this module's name and returns -1, so a failing step can end with `return
// fail(...)`. The text is the name of the call that failed or a short reason.
int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// Fixes the module name for the shared cell copy, so that both public copies report alike.
// `node_mask` and `blocks` are passed on as they are; callers below hand in null for a mask they
// do not need.
int mcopy(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, OMobj_id out, int* nnodes, int* nselect,
          std::vector<unsigned char>* cell_mask, std::vector<unsigned char>* node_mask,
          kz::util::NodeBlocks* blocks) {
    return kz::cellcopy::copy(kName, shell, in, geom, fact, set, out, nnodes, nselect, cell_mask, node_mask, blocks);
}

// The step's start: `out` emptied, then the cell copy of the kind. 1 built, 0 nothing to do, -1 reported.
int start(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, OMobj_id out, int* nnodes, int* nselect,
          std::vector<unsigned char>* cell_mask, std::vector<unsigned char>* node_mask) {
    // The output is emptied before the copy is tried, so a copy that fails or has nothing to do
    // does not leave the previous result on display.
    KZfunc_cell2node_solv_clear(out);
    const int r = shell ? KZfunc_cell2node_solv_mcopy_shell(in, geom, fact, set, out, nnodes, nselect, cell_mask,
                                                            node_mask)
                        : KZfunc_cell2node_solv_mcopy_solid(in, geom, fact, set, out, nnodes, nselect, cell_mask,
                                                            node_mask);
    // Only a negative result is reported here. 0 passes through quietly, and the callers turn it
    // into 1, because an empty selection is a finished step and not an error.
    if (r < 0) fail(shell ? "KZfunc_cell2node_solv_mcopy_shell" : "KZfunc_cell2node_solv_mcopy_solid");
    return r;
}

// The shell element index: the element within its plane's block.
int shell_elem(int plane, int vec, int maxvec) {
    // Computed in 64 bits so that a large plane times maxvec cannot wrap. With maxvec 6, plane 2
    // and vec 1 give 1 + 2 * 6 = 13. A result below 0 or above the int range becomes -1, which
    // KZfunc_cell2node_solv_incell_getdata refuses as an element out of range.
    const long long e = static_cast<long long>(vec) + static_cast<long long>(plane) * maxvec;
    return e < 0 || e > INT32_MAX ? -1 : static_cast<int>(e);
}

// Converts the values and their range together, in place, when the component's flag in `unit_cell`
// is set; otherwise all three stay as they are. The range has to go through the same conversion as
// the values, or the display's limits would be in another unit than the data. Call it once per
// result, since a second call would convert again.
void to_pressure(const std::vector<int>& unit_cell, int comp, int unit_pres, float* v, xp_long n, float* lo,
                 float* hi) {
    if (!flag_at(unit_cell, comp)) return;
    KZcalc_unit_pressure_chgarray(static_cast<int>(n), 0, v, unit_pres);
    KZcalc_unit_pressure_chgarray(1, 0, lo, unit_pres);
    KZcalc_unit_pressure_chgarray(1, 0, hi, unit_pres);
}

// The cells each instance's output holds, kept between its node-value updates, by output field: a change of the
// values, their element, the clamp or the units then averages again without copying the cells. An output that
// is gone takes its entry with it at the next such update of any instance.
std::map<std::pair<uint64_t, uint64_t>, kz::cellcopy::KeptCopy>& kept_cells() {
    // One map for the whole process, created on first use and shared by every instance of the
    // module. The key is the output's object id as (slot, gen), so two instances never share an
    // entry while their outputs differ.
    static std::map<std::pair<uint64_t, uint64_t>, kz::cellcopy::KeptCopy> kept;
    return kept;
}

// Returns the entry of `out`, creating an empty one on first use. The reference stays good while
// other entries come and go, as std::map does not move its elements, but drop_kept on the same
// output ends it.
kz::cellcopy::KeptCopy& kept_for(OMobj_id out) {
    auto& kept = kept_cells();
    // The loop header has no increment because the body does the stepping: erase returns the
    // iterator after the removed entry, and std::next moves past one that is kept. Advancing an
    // erased iterator would be undefined.
    for (auto it = kept.begin(); it != kept.end();)
        it = OMvalid_obj(OMobj_id{it->first.first, it->first.second}) == 1 ? std::next(it) : kept.erase(it);
    return kept[{out.slot, out.gen}];
}

// Must run whenever something other than the node average empties or rebuilds `out`; otherwise the
// entry would go on describing cells the output no longer holds. Erasing an entry that does not
// exist does nothing.
void drop_kept(OMobj_id out) { kept_cells().erase({out.slot, out.gen}); }

// Node values averaged from the selected cells. Unlike the other steps it does not go through
// start(), because emptying the output first would throw away the cells that copy_kept may be able
// to reuse. The path is then: read the selected cells' values, average them onto the nodes,
// convert the unit, set the range.
int incell2node(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, int comp, int elem,
                const std::vector<int>& unit_cell, int unit_pres, int order, int select_mmx, OMobj_id out) {
    int nn = 0, nsel = 0;
    // the cell copy, kept from the update before while what it was made from is the same; its selection mask and
    // the copied cells' node-block notes (taken as they are written: the average reads them once)
    kz::cellcopy::KeptCopy& kept = kept_for(out);
    const int c = kz::cellcopy::copy_kept(kName, shell, in, geom, fact, set, out, &nn, &nsel, kept);
    if (c < 0) fail(shell ? "KZfunc_cell2node_solv_mcopy_shell" : "KZfunc_cell2node_solv_mcopy_solid");
    // 0 means there is nothing to copy, which counts as done; only a negative result is a failure.
    if (c <= 0) return c == 0 ? 1 : -1;
    const std::vector<unsigned char>& cells = kept.cell_mask;
    const kz::util::NodeBlocks& blocks = kept.blocks;
    OMobj_id ics = OMnull_obj;
    int ncells = 0;
    // The values come from the cell set of `in`, not from the copied one. `ncells` therefore
    // counts all input cells, which is what the selection mask is indexed by, while `nsel` is the
    // number of values that come out.
    if (!ok(FLDget_cell_set(in, set, &ics))) return fail("FLDget_cell_set");
    if (!ok(FLDget_ncells(ics, &ncells))) return fail("FLDget_ncells");
    // every value is written by the read below: the block is not cleared first
    const std::unique_ptr<float[]> values(new (std::nothrow) float[static_cast<size_t>(nsel)]);
    if (!values) return fail("memory allocation failure.");
    char label[kLabel] = {};
    float lo = 0, hi = 0;
    // Fills `values` with one float per selected cell, in the order of the input cells, and gives
    // the range the average is clamped to.
    if (KZfunc_cell2node_solv_incell_getdata(ics, ncells, comp, elem, cells.data(), select_mmx, values.get(), label,
                                             &lo, &hi) != 1)
        return fail("KZfunc_cell2node_solv_incell_getdata");

    KitArray<float> nodes;
    // The helpers of cell_copy.h used here return null on success and otherwise the text to
    // report.
    if (const char* e = kz::cellcopy::node_scalar(out, label, nodes)) return fail(e);
    // Averaging comes before the conversion: the cell values and the clamp `lo` to `hi` are both
    // still in the stored unit here. Converting only one of them beforehand would clamp against
    // the wrong limits.
    if (const char* e = kz::cellcopy::average_cells(out, values.get(), order, lo, hi, nodes.p, nodes.n, &blocks))
        return fail(e);
    to_pressure(unit_cell, comp, unit_pres, nodes.p, nodes.n, &lo, &hi);
    nodes.reset();
    // `lo` and `hi` were converted along with the node values, so the range set here is in the
    // same unit as the data. It is the range of the cell values, not one measured again on the
    // averaged nodes.
    if (!ok(FLDset_node_data_minmax(out, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi),
                                    DTYPE_FLOAT)))
        return fail("FLDset_node_data_minmax");
    return 1;
}

// Keeps the element values as cell values of the selected cells. The output holds just those
// cells, so value k belongs to the k-th selected input cell and no averaging or clamping takes
// place.
int incell2cell(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, int comp, int elem,
                const std::vector<int>& unit_cell, int unit_pres, int select_mmx, OMobj_id out) {
    int nn = 0, nsel = 0;
    std::vector<unsigned char> cells;
    // No node mask is asked for, since the range is taken from cells only.
    const int c = start(shell, in, geom, fact, set, out, &nn, &nsel, &cells, nullptr);
    if (c <= 0) return c == 0 ? 1 : -1;
    OMobj_id ics = OMnull_obj, ocs = OMnull_obj;
    int ncells = 0;
    if (!ok(FLDget_cell_set(in, set, &ics))) return fail("FLDget_cell_set");
    if (!ok(FLDget_ncells(ics, &ncells))) return fail("FLDget_ncells");
    char label[kLabel] = {};
    float lo = 0, hi = 0;
    // the values are read and checked before the output's component exists: a refused input leaves none behind
    std::vector<float> selected;
    // Running out of memory is turned into a reported -1 here, so the exception does not leave the
    // step.
    try {
        selected.resize(static_cast<size_t>(nsel));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure.");
    }
    // No second report is needed: the function has already named the reason.
    if (KZfunc_cell2node_solv_incell_getdata(ics, ncells, comp, elem, cells.data(), select_mmx, selected.data(),
                                             label, &lo, &hi) != 1)
        return -1;
    if (!ok(FLDget_cell_set(out, 0, &ocs))) return fail("FLDget_cell_set");
    // The component is set up with its count, type and label before its array is fetched for
    // writing, because the fetch needs a component to refer to.
    if (!ok(FLDset_cell_data_ncomp(ocs, 1))) return fail("FLDset_cell_data_ncomp");
    if (!ok(FLDset_cell_data_type(ocs, 0, DTYPE_FLOAT))) return fail("FLDset_cell_data_type");
    if (!ok(FLDset_cell_data_comp(ocs, 0, 1, label, ""))) return fail("FLDset_cell_data_comp");
    KitArray<float> values;
    int type = DTYPE_FLOAT;
    if (!ok(FLDget_cell_data_n(ocs, 0, &type, values.bytes(), &values.n, OM_GET_ARRAY_WR)) || !values.p ||
        values.n < nsel)
        return fail("FLDget_cell_data");
    // The array may be longer than `nsel`, as the check above only demands that it is not shorter.
    // Just the first `nsel` entries are written and converted.
    std::copy(selected.begin(), selected.end(), values.p);
    to_pressure(unit_cell, comp, unit_pres, values.p, nsel, &lo, &hi);
    values.reset();
    if (!ok(FLDset_cell_data_minmax(ocs, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi),
                                    DTYPE_FLOAT)))
        return fail("FLDset_cell_data_minmax");
    return 1;
}

// Shows node values of the result on the selected cells' mesh. They come from node-data component
// `comp` when `list` is 0 and otherwise from a node list; both leave `src` pointing at `nn`
// vectors of `veclen` floats, so the rest of the step is common. Returns 1 done, -1 after a
// failure, and 0 when the component or element does not exist.
int innode(bool shell, OMobj_id in, OMobj_id geom, int fact, int set, int list, int comp, int elem, int magflg,
           const std::vector<int>& unit_node, int unit_load, int select_mmx, OMobj_id out) {
    int nn = 0, nsel = 0;
    std::vector<unsigned char> cells, nodes_used;
    const int c = start(shell, in, geom, fact, set, out, &nn, &nsel, &cells, &nodes_used);
    if (c <= 0) return c == 0 ? 1 : -1;
    // Only the node mask is used from here on, so the cell mask's memory is released early.
    cells = {};

    char label[kLabel] = {};
    // 3 is the vector length of a node list; a node-data component replaces it with its own.
    int veclen = 3;
    const float* src = nullptr;
    KitArray<float> data;
    std::vector<float> spread;
    if (!list) {
        int ncomp = 0, type = 0;
        if (!ok(FLDget_node_data_ncomp(in, &ncomp))) return fail("FLDget_node_data_ncomp");
        // A component out of range, like an element out of range further down, ends the step with
        // 0 and no text of its own. The update does not take 0 for success and reports the step's
        // name.
        if (comp < 0 || comp >= ncomp) return 0;
        // A label that cannot be read is not a failure; the values are then shown with an empty
        // one.
        if (!ok(FLDget_node_data_label(in, comp, label, kLabel))) label[0] = '\0';
        if (!ok(FLDget_node_data_type(in, comp, &type))) return fail("FLDget_node_data_type");
        if (type != DTYPE_FLOAT) return fail("data type is not FLOAT.");
        if (!ok(FLDget_node_data_veclen(in, comp, &veclen))) return fail("FLDget_node_data_veclen");
        if (elem < 0 || elem >= veclen) return 0;
        // The array must cover every output node: for 1000 nodes and vectors of 3 that is at least
        // 3000 floats. Node i of the output takes vector i of the input, so the copy has to keep
        // the node numbering.
        if (!ok(FLDget_node_data_n(in, comp, &type, data.bytes(), &data.n, OM_GET_ARRAY_RD)) || !data.p ||
            data.n < static_cast<xp_long>(nn) * veclen)
            return fail("FLDget_node_data");
        src = data.p;
    } else {
        // a list's vectors are 3 long: any other length, like an element beyond it, ends the step without a report
        const int r = kz::cellcopy::read_node_list(kName, in, comp, nn, spread, label, kLabel);
        if (r != 1) return r;
        if (elem < 0 || elem >= 3) return 0;
        // `spread` and `data` are declared outside the branches because `src` points into one of
        // them until the values have been written.
        src = spread.data();
    }

    if (!ok(FLDset_node_data_ncomp(out, 1))) return fail("FLDset_node_data_ncomp");
    if (!ok(FLDset_node_data_comp(out, 0, 1, label, ""))) return fail("FLDset_node_data_comp");
    if (!ok(FLDset_node_data_type(out, 0, DTYPE_FLOAT))) return fail("FLDset_node_data_type");
    if (!ok(FLDset_node_null_flag(out, 0, 0))) return fail("FLDset_node_null_flag");
    KitArray<float> values;
    int type = DTYPE_FLOAT;
    if (!ok(FLDget_node_data_n(out, 0, &type, values.bytes(), &values.n, OM_GET_ARRAY_WR)) || !values.p ||
        values.n < nn)
        return fail("FLDget_node_data");

    // Every node gets a value, whether a selected cell uses it or not; the selection affects only
    // the range below.
    for (int i = 0; i < nn; ++i) {
        const float* v = src + static_cast<size_t>(i) * veclen;
        if (magflg) {
            // The squares are summed in double, so components near 1e20, whose squares exceed the
            // float range, still work. (3, 4, 12) gives 169 and so 13. The test `s > 0` also turns
            // a NaN sum into 0.
            double s = 0;
            for (int k = 0; k < veclen; ++k) s += static_cast<double>(v[k]) * v[k];
            values.p[i] = s > 0 ? static_cast<float>(std::sqrt(s)) : 0.0f;
        } else {
            values.p[i] = v[elem];
        }
    }
    float lo = 1.0e30f, hi = -1.0e30f;
    // With select_mmx off the range covers all nodes and starts from the first value. With it on,
    // the start values lie far outside, so that the first node in use replaces both.
    if (!select_mmx) lo = hi = values.p[0];
    for (int i = 0; i < nn; ++i) {
        if (select_mmx && !nodes_used[i]) continue;
        lo = std::min(lo, values.p[i]);
        hi = std::max(hi, values.p[i]);
    }
    // The flag is looked up by component number. The range was measured on unconverted values, so
    // it is converted together with them.
    if (flag_at(unit_node, comp)) {
        KZcalc_unit_load_chgarray(nn, 0, values.p, unit_load);
        KZcalc_unit_load_chgarray(1, 0, &lo, unit_load);
        KZcalc_unit_load_chgarray(1, 0, &hi, unit_load);
    }
    values.reset();
    if (!ok(FLDset_node_data_minmax(out, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi),
                                    DTYPE_FLOAT)))
        return fail("FLDset_node_data_minmax");
    // The range is also written into the per-element arrays. The output component has a single
    // element, so entry 0 is the only one.
    KitArray<float> vmin, vmax;
    if (!ok(FLDget_node_data_minmax_vec(out, 0, &vmin.p, &vmax.p, OM_GET_ARRAY_WR)) || !vmin.p || !vmax.p)
        return fail("FLDget_node_data");
    vmin.p[0] = lo;
    vmax.p[0] = hi;
    return 1;
}

}  // namespace

// The step for solids; it differs from the shell one only in the kind passed to the shared copy.
// start() calls both through these public names.
int KZfunc_cell2node_solv_mcopy_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                      int* nselect, std::vector<unsigned char>* cell_mask,
                                      std::vector<unsigned char>* node_mask, kz::util::NodeBlocks* blocks) {
    return mcopy(false, in, geom_in, fact, set, out, nnodes, nselect, cell_mask, node_mask, blocks);
}
int KZfunc_cell2node_solv_mcopy_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                      int* nselect, std::vector<unsigned char>* cell_mask,
                                      std::vector<unsigned char>* node_mask, kz::util::NodeBlocks* blocks) {
    return mcopy(true, in, geom_in, fact, set, out, nnodes, nselect, cell_mask, node_mask, blocks);
}
int KZfunc_cell2node_solv_clear(OMobj_id out) { return kz::cellcopy::clear(out); }

// Picks element `elem` of component `comp` for the marked cells and packs the values without gaps.
// `cell_mask` needs `ncells` entries, `values` room for one float per marked cell, and `label`
// room for 31 characters. Returns 1, or -1 after a report; `min` and `max` are written only on
// success.
int KZfunc_cell2node_solv_incell_getdata(OMobj_id cell_set, int ncells, int comp, int elem,
                                         const unsigned char* cell_mask, int select_mmx, float* values, char* label,
                                         float* min, float* max) {
    int ncomp = 0, veclen = 0, type = 0;
    if (!ok(FLDget_cell_data_ncomp(cell_set, &ncomp))) return fail("FLDget_cell_data_ncomp");
    if (comp < 0 || comp >= ncomp) return fail("comp is over.");
    if (!ok(FLDget_cell_data_label(cell_set, comp, label, kLabel))) label[0] = '\0';
    if (!ok(FLDget_cell_data_veclen(cell_set, comp, &veclen))) return fail("FLDget_cell_data_veclen");
    if (elem < 0 || elem >= veclen) return fail("veclen is over.");
    if (!ok(FLDget_cell_data_type(cell_set, comp, &type))) return fail("FLDget_cell_data_type");
    // The array is read through a float pointer below, so any other type has to be refused before
    // that.
    if (type != DTYPE_FLOAT) return fail("data-type is not FLOAT.");
    KitArray<float> data;
    if (!ok(FLDget_cell_data_n(cell_set, comp, &type, data.bytes(), &data.n, OM_GET_ARRAY_RD)) || !data.p ||
        data.n < static_cast<xp_long>(ncells) * veclen)
        return fail("FLDget_cell_data");
    // in parts of the cells: each part counts its selected cells, then writes them where the parts before it end
    // and finds its own range; the parts' ranges are folded in order, as one pass would have met them (NaNs stay
    // out, and of equal values the first is kept)
    const int parts = kz::parts_for(ncells, int64_t(1) << 16);
    // `at` has one entry more than there are parts: each part stores its count one place further
    // on, so that summing up turns the counts into start positions with `at[0]` staying 0.
    std::vector<int64_t> at(static_cast<size_t>(parts) + 1, 0);
    std::vector<float> part_lo(static_cast<size_t>(parts), 1.0e30f), part_hi(static_cast<size_t>(parts), -1.0e30f);
    // Both passes must be given the same `parts` and `ncells`. The start positions only fit if
    // part p covers the same cells in the counting and in the writing pass.
    kz::run_parts(parts, ncells, [&](int64_t begin, int64_t end, int p) {
        int64_t n = 0;
        for (int64_t i = begin; i < end; ++i) n += cell_mask[i] != 0;
        at[static_cast<size_t>(p) + 1] = n;
    });
    // Counts of 3, 0 and 5 become starts 0, 3, 3 and the total 8. Each part then writes into its
    // own stretch of `values`, so the parts need no locking.
    for (int p = 0; p < parts; ++p) at[static_cast<size_t>(p) + 1] += at[static_cast<size_t>(p)];
    kz::run_parts(parts, ncells, [&](int64_t begin, int64_t end, int p) {
        float lo = 1.0e30f, hi = -1.0e30f;
        // Later parts start from infinities, which cannot win when the ranges are folded. Starting
        // them from 1e30 would go wrong for a field whose values are all 2e30 with select_mmx off:
        // the first part finds 2e30, and another part would pull the minimum down to 1e30.
        if (p > 0) lo = std::numeric_limits<float>::infinity(), hi = -lo;
        else if (!select_mmx && ncells > 0) lo = hi = data.p[elem];
        float* out = values + at[static_cast<size_t>(p)];
        for (int64_t i = begin; i < end; ++i) {
            // the values a few lines ahead asked for now: the loop waits on their loads otherwise
            __builtin_prefetch(data.p + static_cast<size_t>(i + 64) * veclen);
            // Cell data is stored cell by cell: with veclen 6 and elem 2, cell 10 is read at index
            // 62.
            const float v = data.p[static_cast<size_t>(i) * veclen + elem];
            if (!select_mmx || cell_mask[i]) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // `out` advances only on marked cells. Values 5, 9, 2 with mask 1, 0, 1 are packed as
            // 5, 2; the range is 2 to 5 with select_mmx on and 2 to 9 with it off.
            if (cell_mask[i]) *out++ = v;
        }
        part_lo[static_cast<size_t>(p)] = lo;
        part_hi[static_cast<size_t>(p)] = hi;
    });
    // Part 0 is read without a test, so there has to be at least one part even for an empty cell
    // set.
    float lo = part_lo[0], hi = part_hi[0];
    for (int p = 1; p < parts; ++p) {
        lo = std::min(lo, part_lo[static_cast<size_t>(p)]);
        hi = std::max(hi, part_hi[static_cast<size_t>(p)]);
    }
    *min = lo;
    *max = hi;
    return 1;
}

int KZfunc_cell2node_solv_incell2node_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp, int vec,
                                            const std::vector<int>& unit_cell, int unit_pres, int order,
                                            int select_mmx, OMobj_id out) {
    return incell2node(false, in, geom_in, fact, set, comp, vec, unit_cell, unit_pres, order, select_mmx, out);
}
// Plane and vec are combined into one element index here, so the shared step needs no knowledge of
// planes. An index that does not fit arrives as -1 and ends in the report for an element out of
// range.
int KZfunc_cell2node_solv_incell2node_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp, int plane,
                                            int vec, int maxvec, const std::vector<int>& unit_cell, int unit_pres,
                                            int order, int select_mmx, OMobj_id out) {
    return incell2node(true, in, geom_in, fact, set, comp, shell_elem(plane, vec, maxvec), unit_cell, unit_pres,
                       order, select_mmx, out);
}
int KZfunc_cell2node_solv_incell2cell_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp, int vec,
                                            const std::vector<int>& unit_cell, int unit_pres, int select_mmx,
                                            OMobj_id out) {
    return incell2cell(false, in, geom_in, fact, set, comp, vec, unit_cell, unit_pres, select_mmx, out);
}
// Uses the same plane and vec combination as the node version, so switching between cell and node
// values shows the same element.
int KZfunc_cell2node_solv_incell2cell_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp, int plane,
                                            int vec, int maxvec, const std::vector<int>& unit_cell, int unit_pres,
                                            int select_mmx, OMobj_id out) {
    return incell2cell(true, in, geom_in, fact, set, comp, shell_elem(plane, vec, maxvec), unit_cell, unit_pres,
                       select_mmx, out);
}
int KZfunc_cell2node_solv_innode_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int list, int comp,
                                       int vec, int magflg, const std::vector<int>& unit_node, int unit_load,
                                       int select_mmx, OMobj_id out) {
    return innode(false, in, geom_in, fact, set, list, comp, vec, magflg, unit_node, unit_load, select_mmx, out);
}
// The shell kind matters only for the copy of the cells; the node values are read just as for
// solids.
int KZfunc_cell2node_solv_innode_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int list, int comp,
                                       int vec, int magflg, const std::vector<int>& unit_node, int unit_load,
                                       int select_mmx, OMobj_id out) {
    return innode(true, in, geom_in, fact, set, list, comp, vec, magflg, unit_node, unit_load, select_mmx, out);
}

// Runs one update: read the switches, choose one of three steps for the solid or shell kind, then
// name the published values. All parameters are read before a step starts, so a parameter that
// cannot be read leaves the previous output and its kept cells in place.
int KZcell2node_solv_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName);
    const OMobj_id in = p.sub("in"), geom = p.sub("geom_in"), out = p.sub("out");
    int active = 0;
    // A switch that cannot be read counts as off, which empties the output.
    if (OMget_name_int_val(obj, OMstr_to_name("active"), &active) != OM_STAT_SUCCESS) active = 0;
    if (!active) {
        drop_kept(out);
        return KZfunc_cell2node_solv_clear(out);
    }

    int select_fact = 0;
    if (!p.get("select_fact", select_fact)) return 0;
    int kind = 0, set = 0;
    // 0 means there is nothing to show and empties the output, a negative result is a failed read
    // of `in`, and a positive one goes on with `kind` and `set` filled in.
    const int f = KZfields_check_factor(in, select_fact, &kind, &set);
    if (f == 0) {
        drop_kept(out);
        return KZfunc_cell2node_solv_clear(out);
    }
    if (f < 0) return p.fail_get("in");
    const bool shell = kind == 1;

    int select_mmx = 0, forstep = 0, tonode = 0, magflg = 0, unit_pres = 0, unit_load = 0, order = 0;
    std::vector<int> unit_cell, unit_node;
    if (!p.get("select_mmx", select_mmx) || !p.get("forstep", forstep) || !p.get("tonode", tonode) ||
        !p.get("magflg", magflg))
        return 0;
    // With forstep on, element values go the node way even if tonode is off.
    if (forstep) tonode = 1;
    // Both tables are indexed by component number: `unit_cell` for element values, `unit_node` for
    // node values. A set flag means the component's values are converted.
    if (!kz::cellcopy::read_flags(obj, "unit_cell", 9, unit_cell)) return p.fail_get("unit_cell");
    if (!kz::cellcopy::read_flags(obj, "unit_node", 4, unit_node)) return p.fail_get("unit_node");
    if (!p.get("unit_pres", unit_pres) || !p.get("unit_load", unit_load) || !p.get("order", order)) return 0;

    int comp = 0, plane = 0, vec = 0, nflag = 0, maxvec = 0, fact = 0;
    // Each kind has its own set of parameters. For solids `plane` and `maxvec` stay 0 and are not
    // used.
    if (!shell) {
        if (!p.get("solid_comp", comp) || !p.get("solid_vec", vec) || !p.get("solid_nflag", nflag) ||
            !p.get("solid_fact", fact))
            return 0;
    } else if (!p.get("shell_comp", comp) || !p.get("shell_plane", plane) || !p.get("shell_vec", vec) ||
               !p.get("shell_nflag", nflag) || !p.get("shell_maxvec", maxvec) || !p.get("shell_fact", fact)) {
        return 0;
    }

    int r = 0;
    const char* step = nullptr;
    if (nflag != 0 || !tonode) drop_kept(out);  // only the node average keeps its cells
    // nflag decides first: 0 is element data, 1 a node-data component, anything else a node list.
    // tonode matters only for element data.
    if (nflag != 0) {
        step = shell ? "KZfunc_cell2node_solv_innode_shell" : "KZfunc_cell2node_solv_innode_solid";
        const int list = nflag != 1;
        // node values have no planes: the element is the one within the node vector
        r = shell ? KZfunc_cell2node_solv_innode_shell(in, geom, fact, set, list, comp, vec, magflg, unit_node,
                                                       unit_load, select_mmx, out)
                  : KZfunc_cell2node_solv_innode_solid(in, geom, fact, set, list, comp, vec, magflg, unit_node,
                                                       unit_load, select_mmx, out);
    } else if (tonode) {
        step = shell ? "KZfunc_cell2node_solv_incell2node_shell" : "KZfunc_cell2node_solv_incell2node_solid";
        r = shell ? KZfunc_cell2node_solv_incell2node_shell(in, geom, fact, set, comp, plane, vec, maxvec, unit_cell,
                                                            unit_pres, order, select_mmx, out)
                  : KZfunc_cell2node_solv_incell2node_solid(in, geom, fact, set, comp, vec, unit_cell, unit_pres,
                                                            order, select_mmx, out);
    } else {
        step = shell ? "KZfunc_cell2node_solv_incell2cell_shell" : "KZfunc_cell2node_solv_incell2cell_solid";
        r = shell ? KZfunc_cell2node_solv_incell2cell_shell(in, geom, fact, set, comp, plane, vec, maxvec, unit_cell,
                                                            unit_pres, select_mmx, out)
                  : KZfunc_cell2node_solv_incell2cell_solid(in, geom, fact, set, comp, vec, unit_cell, unit_pres,
                                                            select_mmx, out);
    }
    // Anything but 1 is reported under the step's name, including the 0 that the node step returns
    // for a missing component or element. A step with nothing to copy returned 1 and goes on to
    // the naming.
    if (r != 1) return p.fail(step);
    // Takes the flag from the same table the step used, so the unit in the name matches whether
    // the values were really converted.
    const bool converted = nflag != 0 ? kz::cellcopy::flag_at(unit_node, comp) != 0
                                      : kz::cellcopy::flag_at(unit_cell, comp) != 0;
    // The values lie on cells only for element data without tonode. The number after that tells
    // the source: 0 element data, 1 node data, 2 node list.
    if (!kz::cellcopy::name_result_item(out, shell, nflag == 0 && !tonode, nflag == 0 ? 0 : nflag == 1 ? 1 : 2, comp,
                                        vec, magflg != 0, converted, unit_pres, unit_load,
                                        kz::cellcopy::result_version(in)))
        return p.fail("FLDset_node_data_label");
    return 1;
}
