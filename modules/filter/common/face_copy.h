// What the display copies of the model mesh share ("copy_face", "copy_faceextend", "copy_facenodeextend",
// "copy_mesh", "copy_meshextend"): clearing the output, the common head of the group steps, the outer faces of
// a list of tetrahedra as a new "Tri" cell set, and the merged copy of the cells of the selected groups. Every
// failure is reported in the module's name; steps return 1 or -1.
#pragma once

#include <memory>
#include <vector>

#include "arr.h"
#include "om.h"

namespace kz::facecopy {

// The output emptied: no nodes, no cell sets; node data cleared (`data`), space dimension 3 (`nspace`).
int clear(const char* module, OMobj_id out, bool data, bool nspace);

// Group cell counts in the bit order of the masks: solids bits 0-29 (bone, other, rubber), shells bits 0-19
// (bone shell, other shell).
struct Counts {
    int solid[30] = {};
    int shell[20] = {};
};

// The common head: output cleared, the input has nodes, the set index lies below its cell-set count, all
// nodes copied, the node counts of mesh and analysis model agree, the group counts read. `clear_again`
// empties the output again after a failed node copy. 0 with nothing to do (an input without nodes).
int head(const char* module, OMobj_id in, OMobj_id geom, int set, OMobj_id out, bool clear_again, bool data,
         bool nspace, Counts& counts);

// The marks of the solid (soprop) or shell (shprop) cells, one per cell of the set (checked).
int marks(const char* module, OMobj_id geom, bool solid, xp_long ncells, std::vector<int>& out);

struct ArrFree {
    void operator()(void* p) const { ARRfree(p); }
};
// A read-only view of a cell set's connectivity: n cells of `per` node indices (null for n 0).
struct Conn {
    std::unique_ptr<xp_long, ArrFree> p;
    xp_long n = 0;
    const xp_long* data() const { return p.get(); }
};
int cells(const char* module, OMobj_id set, int per, Conn& c);

// Appends a "Tri" cell set of the outer faces of the tetrahedra (4 node indices each) to the output; the face
// array passes to the field without a copy. With `status` a status range is held around the computation.
int add_outer_faces(const char* module, int nnodes, const xp_long* tets, xp_long ntets, OMobj_id out, bool status);

// One output cell set with the input set's type and user name and every cell whose mark shares a bit with
// the mask; the output is sized by the cells marked ("set ncells is < 1." when none).
int merged_copy(const char* module, OMobj_id in, OMobj_id geom, int mask, int set, bool solid, OMobj_id out);

}  // namespace kz::facecopy
