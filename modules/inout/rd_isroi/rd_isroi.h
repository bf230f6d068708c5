// Steps of the ROI iso-surface reader read_isoroi.
#pragma once

#include <cstdint>
#include <vector>

#include "om.h"

// Empties a volume field: nspace 3, ndim 3, dims (0, 0, 0), no node data. 1 or -1.
int KZfunc_read_isoroi_init(OMobj_id field);
// The bit of group g (0-6) of the ROI volume, reduced by downsize + 1, into the work volume. 1 or -1.
int KZfunc_read_isoroi_stock_data(OMobj_id roi, int g, int downsize, OMobj_id stock);
// The work volume as float values (smoothed over 6, 18 or 26 neighbours for smooth 1-3) and its mesh
// information; the caller releases the values (kz::hand_back, which keeps them for the next group's, or free)
// and the mesh (FLDfree_mesh_info). 1 or -1.
int KZfunc_read_isoroi_get_data(OMobj_id stock, int smooth, int* nnodes, float** values, void** mesh);
// stock_data and get_data in one pass, with the same values and mesh information: the group's bit is resampled
// a plane at a time as the smoothing needs it, never into the work volume's node data (the work volume gets its
// grid only). The values go into the block the last values were kept in where it fits (KZfunc_read_isoroi_keep);
// the caller releases them with KZfunc_read_isoroi_keep (or free) and the mesh with FLDfree_mesh_info. 1, -1 where
// stock_data fails, -2 where get_data does. With above, also the iso-surface's flags of the values at level as
// KZfunc_read_isoroi_main takes them (made row by row while the values are in the caches). more_groups: whether
// further groups of the same ROI are read after this one, which then share a summary of its tiles made by this
// reading (one kept for the ROI as it is now is used whatever more_groups says).
int KZfunc_read_isoroi_values(OMobj_id roi, int g, int downsize, int smooth, OMobj_id stock, int* nnodes,
                              float** values, void** mesh, double level = 0.5, std::vector<uint64_t>* above = nullptr,
                              bool more_groups = true);
// Keeps the values' block for the next values of KZfunc_read_isoroi_values (one block, whatever its size, until
// the module resets), so that the next group or update fills pages already mapped.
void KZfunc_read_isoroi_keep(float* values);
// The iso-surface at level into the slot mesh, placed by the model rotation and the registration transform; above:
// the flags KZfunc_read_isoroi_values made with the values at the same level, or null.
int KZfunc_read_isoroi_main(const double* centre, const double* rotation, const float* reg_center,
                            const float* reg_xlate, const float* reg_matrix, int nnodes, void* mesh,
                            const float* values, double level, OMobj_id slot, OMobj_id nparam,
                            const uint64_t* above = nullptr);
