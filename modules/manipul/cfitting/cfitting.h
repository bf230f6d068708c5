// The contact measurement of contour_fitting: the signed gap of every moving triangle to the base surface, for the
// module and its benchmark.
#pragma once

#include <cstdint>
#include <vector>

// One contour measurement between two triangle surfaces already placed: the gap lengths per moving triangle
// (+maxleng where no contact was found), and the mean gap length of the triangles in contact. false when memory
// runs out.
bool KZcontour_fitting_measure(int32_t nbase_tri, const float* base_xyz, const int32_t* base_tri, int32_t nmove_tri,
                               const float* move_xyz, const int32_t* move_tri, float maxleng, std::vector<float>& gaps,
                               float* mean);
