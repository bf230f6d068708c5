// Module copy_faceextend: the outer faces of the selected solid groups, or the cells of the selected shell
// groups, of the model mesh; one cell set per group or, with "linkface" 1, one merged cell set.
#include "cp_facex.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fields/KZfields.h"
#include "filter/common/face_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

using namespace kz::facecopy;

namespace {

// The update function reads the switches, has KZfields_check_factor find the kind and cell set of
// the selected factor, and calls one of four functions by linkface and kind. Each of these starts
// with head, where 1 means go on, 0 means finish with success and other values mean failure. Marks
// carry one bit per group, so a cell can belong to several groups. Solid groups are gathered as
// tetrahedra and reduced to outer faces, while unlinked shell triangles are copied unchanged.
constexpr const char* kName = "copy_faceextend";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The bits of the mask whose group has cells, in bit order.
std::vector<int> listed(int mask, const int* counts, int nbits) {
    std::vector<int> bits;
    // Mask 5 selects bits 0 and 2; if counts[2] is 0 only bit 0 is listed. nbits must not exceed
    // the length of counts.
    for (int b = 0; b < nbits; ++b)
        if ((mask >> b & 1) && counts[b] > 0) bits.push_back(b);
    return bits;
}

int none_listed(OMobj_id out) {
    // The result is ignored because the caller gets -1 either way.
    clear(kName, out, true, false);
    return fail("ncell_sets is < 1.");
}

// The tetrahedra of the solid set whose mark shares a bit with `bits`, in input order, into `scratch`.
void gather(const Conn& c, const std::vector<int>& mark, int bits, std::vector<xp_long>& scratch) {
    scratch.clear();
    for (xp_long i = 0; i < c.n; ++i)
        if (mark[i] & bits) scratch.insert(scratch.end(), c.data() + 4 * i, c.data() + 4 * i + 4);
}

// The solid set's marks and connectivity and a scratch buffer for all its tetrahedra.
int solid_cells(OMobj_id in, OMobj_id geom, int set, Conn& c, std::vector<int>& mark, std::vector<xp_long>& scratch) {
    OMobj_id cs;
    if (FLDget_cell_set(in, set, &cs) != 1) return fail("FLDget_cell_set");
    if (cells(kName, cs, 4, c) != 1) return -1;
    if (marks(kName, geom, true, c.n, mark) != 1) return -1;
    // Room for every tetrahedron is taken once, so gather never has to grow the buffer and running
    // out of memory is handled only here.
    try {
        scratch.reserve(4 * static_cast<size_t>(c.n));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    return 1;
}

}  // namespace

int KZfunc_copy_faceextend_nolink_solid(OMobj_id in, OMobj_id geom, int solid_fact, int set, OMobj_id out) {
    Counts counts;
    const int h = head(kName, in, geom, set, out, true, true, false, counts);
    if (h != 1) return h == 0 ? 1 : -1;
    const std::vector<int> bits = listed(solid_fact, counts.solid, 30);
    if (bits.empty()) return none_listed(out);
    Conn c;
    std::vector<int> mark;
    std::vector<xp_long> scratch;
    if (solid_cells(in, geom, set, c, mark, scratch) != 1) return -1;
    int nn = 0;
    FLDget_nnodes(in, &nn);
    KZmodule_progress range;
    for (size_t i = 0; i < bits.size(); ++i) {
        // Each group is reduced on its own, so a face between two selected groups is an outer face
        // of both and appears in both cell sets.
        gather(c, mark, 1 << bits[i], scratch);
        if (add_outer_faces(kName, nn, scratch.data(), static_cast<xp_long>(scratch.size() / 4), out, false) != 1)
            return -1;
        range.at(static_cast<int>(100 * (i + 1) / bits.size()));
    }
    return 1;
}

int KZfunc_copy_faceextend_nolink_shell(OMobj_id in, OMobj_id geom, int shell_fact, int set, OMobj_id out) {
    Counts counts;
    const int h = head(kName, in, geom, set, out, true, true, false, counts);
    if (h != 1) return h == 0 ? 1 : -1;
    const std::vector<int> bits = listed(shell_fact, counts.shell, 20);
    if (bits.empty()) return none_listed(out);
    OMobj_id src;
    if (FLDget_cell_set(in, set, &src) != 1) return fail("FLDget_cell_set");
    Conn c;
    std::vector<int> mark;
    if (cells(kName, src, 3, c) != 1 || marks(kName, geom, false, c.n, mark) != 1) return -1;
    char name[129] = {}, user[129] = {};
    if (FLDget_cell_set_name(src, name, sizeof name) != 1) return fail("FLDget_cell_set_name");
    // A missing user name is accepted and becomes empty, unlike a missing name.
    if (FLDget_cell_set_user_name(src, user, sizeof user) != 1) user[0] = '\0';
    if (FLDset_ncell_sets(out, static_cast<int>(bits.size())) != 1) return fail("FLDset_ncell_sets");
    for (size_t i = 0; i < bits.size(); ++i) {
        const int bit = 1 << bits[i];
        xp_long k = 0;
        for (xp_long j = 0; j < c.n; ++j)
            if (mark[j] & bit) ++k;
        OMobj_id cs;
        // The cell count is set before the connectivity is requested for writing, since it
        // determines the array's length.
        if (FLDget_cell_set(out, static_cast<int>(i), &cs) != 1 || FLDset_cell_set(cs, name) != 1 ||
            FLDset_cell_set_user_name(cs, user) != 1 || FLDset_ncells(cs, k) != 1)
            return fail("FLDset_cell_set");
        // The empty cell set stays in place, so output set i still belongs to bits[i].
        if (k < 1) continue;
        xp_long* dst = nullptr;
        xp_long len = 0;
        if (FLDget_node_connect_w(cs, &dst, &len, OM_GET_ARRAY_WR) != 1 || !dst) return fail("FLDget_node_connect");
        std::unique_ptr<xp_long, ArrFree> hold(dst);
        if (len < 3 * k) return fail("FLDget_node_connect");
        // w counts the triangles written: with marks 1, 2, 3 and bit 2, input triangles 1 and 2 go
        // to places 0 and 1, matching k = 2.
        for (xp_long j = 0, w = 0; j < c.n; ++j)
            if (mark[j] & bit) std::copy(c.data() + 3 * j, c.data() + 3 * j + 3, dst + 3 * w++);
    }
    return 1;
}

int KZfunc_copy_faceextend_link_solid(OMobj_id in, OMobj_id geom, int solid_fact, int set, OMobj_id out) {
    Counts counts;
    const int h = head(kName, in, geom, set, out, true, true, false, counts);
    if (h != 1) return h == 0 ? 1 : -1;
    Conn c;
    std::vector<int> mark;
    std::vector<xp_long> scratch;
    if (solid_cells(in, geom, set, c, mark, scratch) != 1) return -1;
    // The whole mask is used at once, so a tetrahedron in two selected groups is taken once and
    // faces between selected groups become interior and drop out.
    gather(c, mark, solid_fact, scratch);
    int nn = 0;
    FLDget_nnodes(in, &nn);
    return add_outer_faces(kName, nn, scratch.data(), static_cast<xp_long>(scratch.size() / 4), out, true);
}

int KZfunc_copy_faceextend_link_shell(OMobj_id in, OMobj_id geom, int shell_fact, int set, OMobj_id out) {
    Counts counts;
    const int h = head(kName, in, geom, set, out, true, true, false, counts);
    if (h != 1) return h == 0 ? 1 : -1;
    return merged_copy(kName, in, geom, shell_fact, set, false, out);
}

int KZcopy_faceextend_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    OMobj_id in = M.sub("in"), geom = M.sub("geom_in"), out = M.sub("out");
    int through = 0, linkface = 0, select = 0;
    if (!M.get("through", through)) return 0;
    if (through == 0) return clear(kName, out, true, false) == 1 ? 1 : 0;
    if (!M.get("linkface", linkface) || !M.get("select_fact", select)) return 0;
    int kind = -1, set = -1;
    const int found = KZfields_check_factor(in, select, &kind, &set);
    if (found == 0) return clear(kName, out, true, false) == 1 ? 1 : 0;
    if (found != 1) return M.fail_get("in");
    // Other values leave the output as it is; the test also keeps linkface within the tables
    // below.
    if (linkface != 0 && linkface != 1) return 1;
    int mask = 0;
    if (!M.get(kind == 0 ? "solid_fact" : "shell_fact", mask)) return 0;
    using Step = int (*)(OMobj_id, OMobj_id, int, int, OMobj_id);
    // Rows are linkface and columns are kind, so linkface 1 with kind 0 runs the linked solid
    // copy. The names table must keep the same order for reports to fit.
    static const Step steps[2][2] = {{KZfunc_copy_faceextend_nolink_solid, KZfunc_copy_faceextend_nolink_shell},
                                     {KZfunc_copy_faceextend_link_solid, KZfunc_copy_faceextend_link_shell}};
    static const char* const names[2][2] = {
        {"KZfunc_copy_faceextend_nolink_solid", "KZfunc_copy_faceextend_nolink_shell"},
        {"KZfunc_copy_faceextend_link_solid", "KZfunc_copy_faceextend_link_shell"}};
    if (steps[linkface][kind](in, geom, mask, set, out) != 1) return M.fail(names[linkface][kind]);
    return 1;
}
