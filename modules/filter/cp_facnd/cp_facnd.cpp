// Module copy_facenodeextend: the merged outer faces of the selected solid groups, with a byte per node that
// is 1 for the nodes of the mesh's shell cells.
#include <cstring>
#include <vector>

#include "fields/KZfields.h"
#include "filter/common/face_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

using namespace kz::facecopy;

namespace {

// The update function settles which cell sets take part, and either clears the output or hands
// over to KZfunc_copy_facenodeextend. That step gathers the tetrahedra of the selected groups,
// adds their outer faces to the output and then flags the nodes that shell cells use. The flags
// are indexed by the input's node numbers and sized by its node count, so both steps work with the
// same nn.
constexpr const char* kName = "copy_facenodeextend";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

}  // namespace

int KZfunc_copy_facenodeextend(OMobj_id in, OMobj_id geom, int solid_fact, int solid_set, int shell_set,
                               OMobj_id out) {
    Counts counts;
    const int h = head(kName, in, geom, solid_set, out, true, true, true, counts);
    // A head result of 0 ends the step as a success with no faces added; a result other than 0 or
    // 1 is an error.
    if (h != 1) return h == 0 ? 1 : -1;
    int nn = 0;
    FLDget_nnodes(in, &nn);
    OMobj_id cs;
    Conn solid, shell;
    std::vector<int> mark;
    if (FLDget_cell_set(in, solid_set, &cs) != 1) return fail("FLDget_cell_set");
    if (cells(kName, cs, 4, solid) != 1 || marks(kName, geom, true, solid.n, mark) != 1) return -1;
    if (shell_set >= 0) {
        if (FLDget_cell_set(in, shell_set, &cs) != 1) return fail("FLDget_cell_set");
        if (cells(kName, cs, 3, shell) != 1) return -1;
    }
    std::vector<xp_long> tets;
    // A cell is kept when its mark shares a bit with solid_fact: mark 4 passes with solid_fact 6
    // (4 & 6 = 4) and drops out with 3 (4 & 3 = 0).
    for (xp_long i = 0; i < solid.n; ++i)
        if (mark[i] & solid_fact) tets.insert(tets.end(), solid.data() + 4 * i, solid.data() + 4 * i + 4);
    if (add_outer_faces(kName, nn, tets.data(), static_cast<xp_long>(tets.size() / 4), out, true) != 1) return -1;
    std::vector<unsigned char> flag(static_cast<size_t>(nn), 0);
    // Goes through the three corners of each shell triangle. An index outside 0..nn-1 is skipped,
    // because it would write outside flag.
    for (xp_long i = 0; i < 3 * shell.n; ++i)
        if (shell.data()[i] >= 0 && shell.data()[i] < nn) flag[static_cast<size_t>(shell.data()[i])] = 1;
    if (FLDset_node_data_ncomp(out, 1) != 1 || FLDset_node_data_comp(out, 0, 1, "shell-flag", "") != 1)
        return fail("FLDset_node_data_comp");
    // The kit must take its own copy, since flag is freed when this function returns.
    if (FLDset_node_data(out, 0, reinterpret_cast<char*>(flag.data()), DTYPE_BYTE, nn, OM_SET_ARRAY_COPY) != 1)
        return fail("FLDset_node_data");
    return 1;
}

int KZcopy_facenodeextend_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    OMobj_id in = M.sub("in"), geom = M.sub("geom_in"), out = M.sub("out");
    int through = 0;
    if (!M.get("through", through)) return 0;
    if (through == 0) return clear(kName, out, true, true) == 1 ? 1 : 0;
    int kind = -1, solid_set = -1;
    const int found = KZfields_check_factor(in, 0, &kind, &solid_set);
    if (found == 0) return clear(kName, out, true, true) == 1 ? 1 : 0;
    if (found != 1 || kind != 0) return M.fail("KZfields_check_factor");
    int shell_kind = -1, shell_set = -1;
    // The shell set is optional: with none of kind 1, shell_set stays -1 and the step skips
    // reading it.
    if (KZfields_check_factor(in, 1, &shell_kind, &shell_set) != 1 || shell_kind != 1) shell_set = -1;
    int mask = 0;
    if (!M.get("solid_fact", mask)) return 0;
    if (KZfunc_copy_facenodeextend(in, geom, mask, solid_set, shell_set, out) != 1)
        return M.fail("KZfunc_copy_facenodeextend");
    return 1;
}
