// The property probe probe_prop: the positions of picked nodes, or the sizes, corners, centres and material
// properties of picked elements, as an information text, a highlight geometry, a file status and CSV files.
#pragma once

#include <vector>

#include "om.h"

int KZfunc_probe_prop_init(OMobj_id out_info, OMobj_id out);
int KZfunc_probe_prop_out_strings(OMobj_id in, OMobj_id model_in, int* coll_type, int unit_pres, int unit_dens,
                                  OMobj_id out_info, OMobj_id out);
// comps: the six property components (Young's modulus, Poisson's ratio, critical stress, yield stress, stress
// relaxation factor, density) per cell of the picked element kind. 1 gathered or nothing picked, 0 no nodes or
// nspace, -1 after a report; on 0 and -1 nothing stays held.
int KZfunc_probe_prop_get(OMobj_id in, OMobj_id model_in, int* kind, int* count, int* ngroup, int** numbs,
                          int** group, int** lists, int* nnodes, float** coords, float** comps, float* total,
                          float* size_density);
int KZfunc_probe_prop_free(int** numbs, int** group, float** coords, int** lists, float** comps);
int KZfunc_probe_prop_inf_file(const char* path, int* state, int* lines, int after_write);
int KZfunc_probe_prop_out_file(OMobj_id in, OMobj_id model_in, int coll_type, int unit_pres, int unit_dens,
                               const char* path);
int KZfunc_probe_prop_out_file2(OMobj_id in, OMobj_id model_in, int unit_pres, int unit_dens, const char* path);

namespace kz::probe {

// The property probe's gathered data, released on leaving.
struct PropData {
    int kind = -1, count = 0, ngroup = 1, nnodes = 0;
    int* numbs = nullptr;
    int* group = nullptr;
    int* lists = nullptr;
    float* coords = nullptr;
    float* comps[6] = {};
    float total = 0, size_density = 0;

    PropData() = default;
    PropData(const PropData&) = delete;
    PropData& operator=(const PropData&) = delete;
    ~PropData() { KZfunc_probe_prop_free(&numbs, &group, &coords, &lists, comps); }
    int gather(OMobj_id in, OMobj_id model_in) {
        return KZfunc_probe_prop_get(in, model_in, &kind, &count, &ngroup, &numbs, &group, &lists, &nnodes, &coords,
                                     comps, &total, &size_density);
    }
    int corners() const { return kind == 1 ? 3 : 4; }
    // Size (area or volume) of the picked element at pick position m, and its centre.
    double size(int m) const;
    void centre(int m, float c[3]) const;
};

// The six properties over members (pick positions): rule 0 size-weighted (the plain mean when the members have
// no size), 1 maximum, 2 minimum, 3 arithmetic mean with the density weighted by size when the members' size
// exceeds 1e-10. Converted into the pressure and density units.
void prop_aggregate(const PropData& d, const std::vector<int>& members, int rule, int unit_pres, int unit_dens,
                    float v[6]);
// The mean of the members' centres; the sum of their sizes.
void prop_centre(const PropData& d, const std::vector<int>& members, float c[3]);
double prop_size(const PropData& d, const std::vector<int>& members);
// The mean of the members' node coordinates.
void node_mean(const float* coords, const int* numbs, const std::vector<int>& members, float c[3]);

}  // namespace kz::probe
