// KZsort_mat_surf: every solid kind of the model gets the material of the first rule whose surface encloses
// the kind's representative point (the centroid of its first tetrahedron); kinds no rule encloses are not used.
#pragma once

#include <cstdint>
#include <vector>

#include "bindings/groups.h"

// The material code of a rule's material: bone n -> n, other n -> n + 10, rubber n -> n + 20, not used -> 100;
// another type is reported and gives -1.
int mat2number(Kmaterial& mat);

namespace kz::mat_surf {

// One closed surface: float32 x, y, z per point and three node numbers per triangle, numbered from 0.
struct Surface {
    std::vector<float> points;
    std::vector<int64_t> triangles;
};

// The representative tetrahedron of each kind 0 .. nkind-1: the first cell whose sokind is that kind, or -1
// for a kind without solids. sokind values outside the kinds are skipped; the walk stops once every kind has
// its cell.
std::vector<int64_t> representatives(const int* sokind, int64_t ncells, int nkind);

// The sub-part of an imported mesh slot: the node and triangle runs that follow the earlier sub-parts
// (counts per sub-part in nodearr and shellarr), triangles shifted to count from the sub-part's first node.
// An empty surface when the runs or the triangles' nodes lie outside the slot.
Surface sub_part(const float* points, int64_t npoints, const int64_t* triangles, int64_t ntri, const int* nodearr,
                 const int* shellarr, int nparts, int sub);

}  // namespace kz::mat_surf
