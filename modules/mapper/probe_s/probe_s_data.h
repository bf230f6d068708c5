// The result probe's gathered data held for one step, and the aggregations that its text and its CSV files
// share.
#pragma once

#include <vector>

#include "om.h"
#include "probe_s.h"

namespace kz::probe {

// KZfunc_probe_solv_get, with the step lists' vectors (ndata[1] to [4]) per pick position instead of per node
// when per_pick is set: 3 floats for every picked node in pick order, those of its node in the dense arrays.
int gather_solv(OMobj_id in, OMobj_id model_in, bool per_pick, int* kind, int* sh_plane, int* count, int* ngroup,
                int* version, int** numbs, int** group, int** lists, int* nnodes, float** coords, float** ndata,
                float** cdata, int** cstate, double* total);

// The gathered data of the text and file steps. The step lists' vectors are held per pick position: a probe of a
// few nodes reads and clears nothing of the size of the mesh but the displacement the field holds.
struct SolvData {
    int kind = -1, sh_plane = 0, count = 0, ngroup = 1, version = 1;
    int* numbs = nullptr;
    int* group = nullptr;
    int* lists = nullptr;
    int nnodes = 0;
    float* coords = nullptr;
    float* ndata[5] = {};
    float* cdata[9] = {};
    int* cstate = nullptr;
    double total = 0.0;

    SolvData() = default;
    SolvData(const SolvData&) = delete;
    SolvData& operator=(const SolvData&) = delete;
    ~SolvData() { KZfunc_probe_solv_free(&numbs, &group, &coords, &lists, ndata, cdata, &cstate); }

    int gather(OMobj_id in, OMobj_id model_in) {
        return gather_solv(in, model_in, true, &kind, &sh_plane, &count, &ngroup, &version, &numbs, &group, &lists,
                           &nnodes, &coords, ndata, cdata, &cstate, &total);
    }
    // Node quantity q (0 displacement, 1 to 4 the step lists) of the node at pick position m.
    const float* node_vec(int q, int m) const {
        return q == 0 ? ndata[0] + 3 * static_cast<size_t>(numbs[m]) : ndata[q] + 3 * static_cast<size_t>(m);
    }
    // Whether the element values and states are there (solver versions 1 and 2).
    bool has_cells() const { return cdata[0] != nullptr && cstate != nullptr; }
    // Element value v (0 to 10) of element e at the shell layer.
    float value(int e, int v) const;
    // The element's states: plastic, crushed, cracked.
    void states(int e, bool* plastic, bool* crushed, bool* cracked) const;
    // Sizes (areas or volumes) of the picked elements, in pick order; empty when they cannot be allocated.
    std::vector<double> sizes() const;
};

// One node quantity over members: the chosen vector, its length and the length of the members' sum.
struct NodeAgg {
    float v[3] = {0, 0, 0};
    float len = 0;
    float total = 0;
};
// members: positions in the pick list. rule 0 mean, 1 longest, 2 shortest.
NodeAgg node_aggregate(const SolvData& d, int q, const std::vector<int>& members, int rule);

// The eleven element values over members and the three state counts. rule 0 size-weighted (arithmetic when the
// members' sizes add up to 0), 1 maximum, 2 minimum, 3 arithmetic mean. sizes: of every picked element.
struct ElemAgg {
    float v[11] = {};
    int plastic = 0, crushed = 0, cracked = 0;
};
ElemAgg elem_aggregate(const SolvData& d, const std::vector<int>& members, int rule, const std::vector<double>& sizes);

// Values 0, 1, 4, 5 and 8 converted from kgf/mm2 into a pressure unit.
void convert_pressures(float* v, int unit_pres);
inline bool is_pressure(int v) { return v == 0 || v == 1 || v == 4 || v == 5 || v == 8; }

// The labels of the eleven element values in the current language.
const char* elem_label(int v);

}  // namespace kz::probe
