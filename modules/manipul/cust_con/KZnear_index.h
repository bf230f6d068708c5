// Nearest flagged node of a point set: a uniform grid over the flagged nodes that answers exactly as the linear
// scan of the condition transfer does (float32 squared distances, strictly smaller replaces, so the lowest node
// number wins a tie; only flagged nodes count; nothing nearer than the start value 1e20 means no node).
#pragma once

#include <cstdint>
#include <vector>

class KZnearIndex {
public:
    // coords: float32 xyz of nnodes nodes; flags: one byte per node, non-zero = candidate.
    bool build(int nnodes, const float* coords, const unsigned char* flags);
    // The nearest candidate to p, or -1 when there is none.
    int nearest(const float* p) const;

private:
    // A candidate as the grid holds it: its coordinates and node number, the candidates of a cell side by side.
    struct Entry {
        float x, y, z;
        int32_t node;
    };
    int cell_of(int axis, float v) const;
    float lo_[3] = {0, 0, 0};
    float size_ = 1;
    double slack_ = 0;  // a margin for the rounding of cell boundaries, far above it
    int dim_[3] = {0, 0, 0};
    std::vector<int32_t> start_;  // per cell, offset into entries_ (dim product + 1)
    std::vector<Entry> entries_;  // candidates grouped by cell, ascending node numbers within a cell
};
