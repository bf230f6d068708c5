// The condition transfer ("custom_cond"): what it reads of the source model and its steps.
#pragma once

#include <vector>

#include "om.h"

// The sample points of the source model's taken cases (float32 xyz, each case's points after those of the cases
// before it), per load case its point count, direction, sums and display type, per constraint case its point
// count and six fixities.
struct KcustomSource {
    bool empty = false;  // the source mesh has no nodes: nothing collected
    float centre[3] = {0, 0, 0};
    int ncase = 0;
    std::vector<int> load_count;
    std::vector<float> load_dir;
    std::vector<double> load_sums;
    std::vector<int> load_dtype;
    std::vector<float> load_pts;
    int limit_count[20] = {};
    int limit_fix[20][6] = {};
    std::vector<float> limit_pts;
};

int KZcustom_cond_update(OMobj_id obj, unsigned event_mask, int seq_num);
// mode 0 single, 1 multi. 1 done or nothing to do, -1 failure reported.
int KZfunc_custom_cond_go(OMobj_id in, OMobj_id source, OMobj_id xform, int mode, OMobj_id force, OMobj_id limit);
int KZfunc_custom_cond_go_rtn(OMobj_id source, int mode, KcustomSource* out);
// 1 read, 0 empty mesh, -1 failure reported; the arrays are released through ARRfree.
int KZfunc_custom_cond_getfld(OMobj_id f, int* nnodes, int* ntri, float* centre, float** coords, int** conn);
// Linear scan over the flagged nodes: 1 with the node, -1 when none is flagged.
int KZfunc_custom_cond_nearnode(int nnodes, const float* coords, const unsigned char* flags, const float* point,
                                int* node);
int KZfunc_custom_cond_calc(OMobj_id in, int select, OMobj_id force);
