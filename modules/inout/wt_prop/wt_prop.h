// Module write_prop: the project's material property file computed from the analysis model, the CT volume and
// the material groups. The steps, each reporting its own failure as " write_prop : Error!! <text>".
#pragma once

#include <cstdint>
#include <vector>

#include "calc/KZcalc_interp.h"
#include "calc/KZcalc_mat.h"
#include "forms/KZforms_mesh.h"
#include "om.h"

// The analysis model of the field: node coordinates (3 per node), tetrahedra (4 node numbers each) and
// triangles (3 each), as kit arrays the caller releases with ARRfree (shlist null without shells). 1 or -1.
int KZfunc_write_prop_get_in(OMobj_id in, int* nnodes, int* nsolid, int* nshell, float** coords, int** solist,
                             int** shlist);
// The CT volume of the field: its dims, the coordinates along each axis (at least 2 each), whether the values
// are signed, and the values (a kit array the caller releases). 1 or -1.
int KZfunc_write_prop_get_ctm(OMobj_id in, int dims[3], std::vector<float>& cx, std::vector<float>& cy,
                              std::vector<float>& cz, int* signflag, int16_t** sdata);
// The four corners of an element of an imported part carried back to where the part lay when it was imported:
// sub-part refimp counted over the present import groups; looked up (centre, shift, mat) when lookup is set.
int KZfunc_write_prop_convert_coord(const PRJform_mesh* meshdat, float* in_coords, int refimp, float* centre,
                                    float* shift, KmatD mat, int lookup);
// The mean CT value of a tetrahedron from 17 trilinear samples: the centroid, and per corner the points 0, 1/5,
// 2/5 and 3/5 of the way from the centroid to it. Always 1.
int KZfunc_write_prop_get_ctvalue(const int dims[3], const float* cx, const float* cy, const float* cz, int signflag,
                                  const int16_t* sdata, const float* in_coords, double* out_data);
namespace kz::wtprop {
// The same mean from a sampler of the CT volume prepared once for all the tetrahedra.
double ct_mean(const kz::ShortGridSampler& ct, const float* in_coords);
}  // namespace kz::wtprop
// The property vector (Young, Poisson, critical stress, yield, relaxation, density) of bone group material:
// mode 0 a solid of CT value *x, mode 1 a bone shell. 1 or -1.
int KZfunc_write_prop_calc_value(OMobj_id prop, int mode, int material, const double* x, int phantom,
                                 const double* phan_calc, double* values);
// The four faces of a tetrahedron as ascending node triples.
void KZfunc_write_prop_solid_faces(const int nodes[4], int faces[12]);
// 1 may be written; 0 with code 1-5 for a CT-based bone group whose user table of Young's modulus, Poisson's
// ratio, yield stress, critical stress or relaxation has no rows; -1 (code 0) otherwise.
int KZfunc_write_prop_check(OMobj_id geom, OMobj_id prop, int* code);
int KZfunc_write_prop(OMobj_id in1, OMobj_id in2, OMobj_id in3, OMobj_id in4, OMobj_id in5, OMobj_id in6,
                      const char* file);
