// What the result display modules share when they read a result's cells: the model's group counts, cell-data
// values checked against the count the cells need, and node lists checked against the field's nodes.
#pragma once

#include <cstdint>

#include "arr.h"
#include "om.h"

namespace kz::mapper {

// A kit array released (ARRfree) when the holder goes.
template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    explicit Held(T* q) : p(q) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p) ARRfree(p);
    }
};

// Reads the model counts and the per-group element counts of a KgeomAfterForm (items: bones_solid,
// bones_shell, others_solid, others_shell, rubb_solid), with the node and solid counts when asked for. Null when
// read, else the name of the failed call.
const char* model_counts(OMobj_id geom_in, int items[5][10], int* nnodes = nullptr, int* nsolid = nullptr);

// The values of cell-data component comp as the kit type asked for, at least need of them (a kit array for
// ARRfree). False, with nothing held, when they cannot be had.
bool cell_values(OMobj_id cell_set, int comp, int type, int64_t need, void** out);

// The node lists of ncells cells of per nodes each, every index a node of a field of nnodes nodes (a kit
// array for ARRfree). False, with nothing held, when they cannot be had or name a node outside the field.
bool node_lists(OMobj_id cell_set, int64_t ncells, int per, int64_t nnodes, int** out);

}  // namespace kz::mapper
