// What the process calculator's three calculations share: reading the model, the result field and the pick, and
// writing the outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "om.h"
#include "procvis_calc.h"

namespace kz::procvis {

inline const char* const kModule = "procvis_calc";

// The values of an int array member (empty when it cannot be read).
std::vector<int> read_ints(OMobj_id array);
// The number of solids in the groups that solid_fact selects.
int selected_solids(OMobj_id geom, int solid_fact);

// The model and the result as the calculations read them; every index is checked against the field.
struct Model {
    int nnodes = 0;                // nodes of the result field
    int64_t nsolid = 0;            // solids: cells of the first cell set that the model also counts
    std::vector<int32_t> conn;     // 4 nodes per solid
    std::vector<float> coords;     // 3 per node
    std::vector<float> disp;       // 3 per node (zero when the field has none)
    std::vector<int> picked;       // picked solids below nsolid
    std::vector<int> soprop;       // per solid (zero beyond the model's list)
};
// false after a report ("memory allocation failure!" or the failed read).
bool read_model(const Inputs& in, Model* m);

// The entries of a node list ("L2_data", "L4_data") whose node lies in the field: node and force.
struct NodeForce {
    int32_t node;
    float f[3];
};
std::vector<NodeForce> read_node_list(OMobj_id fld, const char* name, int nnodes);

// Output writing.
void put_int(OMobj_id group, const char* name, int v);
void put_ints(OMobj_id group, const char* name, const std::vector<int32_t>& v);
void put_floats(OMobj_id group, const char* name, const std::vector<float>& v);
void put_lines(OMobj_id str, const std::vector<std::string>& lines);
// cellmin and cellmax from values (kept when there are none).
void put_range(OMobj_id param, const std::vector<float>& values);

// Progress of a calculation step: a status range pushed, the percentage reported, the range popped.
void progress(int percent);

}  // namespace kz::procvis
