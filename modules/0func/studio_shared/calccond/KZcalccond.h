// The standard femur load-case calculator as the load modules call it: the result record, its release, and the
// stand, fall and twist cases. Only this interface exists: no description of how the cases choose their load
// nodes, load direction and constraint nodes is available, so each case empties the result and fails (-1).
//
// The module that uses the calculator calls it through a replaceable table, so that another calculator (a test's,
// or a later real one) can be installed without touching the module.
#pragma once

#include <cstdint>

struct KfemurCondResult {
    int nforce = 0;               // number of load nodes
    int* force_nodes = nullptr;   // [nforce] load node numbers
    double* force_area = nullptr; // [nforce] area of each load node
    double direction[3] = {0, 0, 1};
    double area_total = 0;        // sum of force_area
    int nlimit = 0;               // number of constraint nodes
    int* limit_nodes = nullptr;   // [nlimit] constraint node numbers
};

// Releases the three arrays (where present) and nulls them; harmless on an empty or already released result.
void KZcalccond_free_result(KfemurCondResult* result);

// coords: float32[3 × nnodes]; tris: int32[3 × ntri]; point: the "point" array double[5][6] of one bone-axis group;
// angles: five (alpha, beta) pairs. 1 on success, -1 on failure (the caller still releases the result).
int KZcalccond_new_femur_stand(int mode, int nnodes, int ntri, const float* coords, const int32_t* tris,
                               const double* point, const double* angles, KfemurCondResult* result);
int KZcalccond_new_femur_fall(int mode, int nnodes, int ntri, const float* coords, const int32_t* tris,
                              const double* point, const double* angles, KfemurCondResult* result);
// variant 0 or 1: which of the two candidate load regions is used.
int KZcalccond_new_femur_twist(int mode, int variant, int nnodes, int ntri, const float* coords, const int32_t* tris,
                               const double* point, KfemurCondResult* result);

// The calculator the load modules call.
struct KcalccondTable {
    int (*stand)(int, int, int, const float*, const int32_t*, const double*, const double*, KfemurCondResult*);
    int (*fall)(int, int, int, const float*, const int32_t*, const double*, const double*, KfemurCondResult*);
    int (*twist)(int, int, int, int, const float*, const int32_t*, const double*, KfemurCondResult*);
};
const KcalccondTable& KZcalccond_table();
// Installs another calculator; null puts the built-in one back.
void KZcalccond_set_table(const KcalccondTable* table);
