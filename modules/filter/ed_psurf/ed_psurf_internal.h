// Slot access and reports shared by the steps of "edit_presurf".
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "om.h"

namespace kz::presurf {

constexpr const char* kName = "edit_presurf";

// " edit_presurf : Error!! <text>", then -1.
int fail(const char* text);

// One slot's nodes and triangles, copied out of the group.
struct Slot {
    int nnodes = 0;
    int ntri = 0;
    std::vector<float> coord;  // 3 per node
    std::vector<int> tri;      // 3 per triangle
};

// The used flags of the ten slots.
int read_used(OMobj_id msurf, int* used);
int read_size(OMobj_id msurf, int slot, int* nnodes, int* ntri);
// Sizes, nodes and triangles of a slot (arrays checked against the sizes).
int read_slot(OMobj_id msurf, int slot, Slot& s);
// The slot's node coordinates (nnodes × 3 floats) and its extents over them.
int write_coords(OMobj_id msurf, int slot, const std::vector<float>& coord);
// Sizes, nodes, extents and triangles of a slot.
int write_slot(OMobj_id msurf, int slot, const Slot& s);
int refresh(OMobj_id msurf);
// Box over n nodes (min x, y, z, max x, y, z), starting from node 0.
void extents_of(const float* coord, int n, float* box);
// Squared distance of two points, in double.
double dist2(const float* a, const float* b);
// Node of the slot nearest to p by squared distance; ties keep the lower number.
int nearest_node(const Slot& s, const float* p);
// A slot counts for editing when it is used and has nodes and triangles; the flag `ok` says so.
int usable(OMobj_id msurf, int slot, bool& ok);
// The base counts for editing when a slot is used and its totals are not empty.
int base_usable(OMobj_id msurf, bool& ok, float* all_extents = nullptr);

// Stock items: single ints written in order, stopping at the first failure (reported by name).
int stock_set(OMobj_id stock, std::initializer_list<std::pair<const char*, int>> items);
int stock_get(OMobj_id stock, const char* name, int& v);
// Clears the edits in progress that a step starts over (the named items to 0).
int stock_clear(OMobj_id stock, std::initializer_list<const char*> names);

}  // namespace kz::presurf

namespace kz::presurf {

// n values of a stock array read or written; the array the object manager reports must hold them.
template <class T>
int stock_array(OMobj_id stock, const char* name, T* v, int n, bool set);

}  // namespace kz::presurf

#include <functional>

namespace kz::presurf {

// The local frame of the surface offset, with its reference and point sizes.
struct Frame {
    float basesize = 10, pointsize = 1;
    float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
// The axis: "axis_on", "axis_num" and its two points.
struct Axis {
    int on = 0, num = 0;
    float coord[6] = {0, 0, 0, 0, 0, 0};
};
// A marker's counts, percent position on the axis and base point.
struct Marker {
    int nnodes = 0, nlines = 0;
    float point = 0;
    float base[3] = {0, 0, 0};
};
int read_frame(OMobj_id soff, Frame& f);
int write_frame(OMobj_id soff, const Frame& f);
int read_axis(OMobj_id soff, Axis& a);
int write_axis(OMobj_id soff, const Axis& a);
int read_markers(OMobj_id soff, Marker& cent, Marker& disp);
int write_markers(OMobj_id soff, const Marker& cent, const Marker& disp);
// Hands the writable coordinate, colour and line arrays of marker "cent" or "disp" to f; a marker without
// geometry, or whose arrays are shorter than its counts, is left alone.
int marker_geometry(OMobj_id soff, const char* which, int nnodes, int nlines,
                    const std::function<void(float*, float*, int*)>& f);

}  // namespace kz::presurf
