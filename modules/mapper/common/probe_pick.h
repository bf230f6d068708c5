// What every probe gathers first: the picked items of the selection (KmodelForm) and the probed field's nodes,
// with the cell set of the picked element kind, every number checked against the field.
#pragma once

#include <cstdint>

#include "om.h"

namespace kz::probe {

struct Pick {
    int kind = -1;  // -1 nothing, 0 nodes, 1 shells, 2 solids
    int sh_plane = 0;
    int count = 0;
    int ngroup = 1;
    int* numbs = nullptr;
    int* group = nullptr;
    int* lists = nullptr;  // 3 or 4 node numbers per picked element
    int nnodes = 0;
    float* coords = nullptr;
    OMobj_id cells = OMnull_obj;  // the cell set of the picked elements
    int64_t ncells = 0;
};

// What a probe takes of the selection.
struct PickRules {
    bool shells = true;        // picked shells count (else they count as nothing picked)
    bool always = false;       // the selection counts as accepted whatever its "accept" says
    bool empty_solids = false;  // nothing picked reads the field as an empty solid pick
};

// Reads the selection (nodes before shells before solids; "sh_plane" outside 0 to 2 counts as 0) and the field's
// nodes and coordinates, and for elements finds the first non-empty cell set of triangles or tetrahedra.
// Picked numbers, corner numbers and list lengths are checked ("un'match nnodes.", "un'match ncells.").
// 1 done (kind -1: nothing picked); 0 the field has no nodes or no nspace (nothing reported); -1 after a report
// in the module's name. The arrays are the caller's to release (release_pick), also on 0 and -1.
int gather_pick(const char* module, OMobj_id in, OMobj_id model_in, Pick* p, const PickRules& rules = {});
void release_pick(Pick* p);

// Area (kind 1) or volume (kind 2) of the element at pick position m of a corner list.
double elem_size(int kind, const int* lists, const float* coords, int m);

// Whether every value lies in 0 to limit - 1.
bool in_range(const int* v, int64_t n, int64_t limit);

}  // namespace kz::probe
