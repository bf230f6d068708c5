// What the four drawing steps of the crack module share: the arrays of one step, read and checked before it
// draws, and its failure report.
#pragma once

#include <cstdint>

#include "geom/KZgeom.h"
#include "om.h"

namespace kz::crack {

constexpr const char* kModule = "crack";

// Reports " crack : Error!! <text>" and returns -1.
int fail(const char* text);

// The arrays of a drawing step over the chosen cell set, each long enough for every cell: coordinates, node
// lists (4 or 3 per cell, every index a node of the field), state codes, crack values (when asked for) and
// property words. Released with the object.
struct StepData {
    int version = 0;
    int ncells = 0;
    float* coord = nullptr;
    int* conn = nullptr;
    int* index = nullptr;
    float* crack = nullptr;
    int* prop = nullptr;
    StepData() = default;
    StepData(const StepData&) = delete;
    StepData& operator=(const StepData&) = delete;
    ~StepData();
};

// The step preparation; 1, or -1 after its report (everything fetched so far released).
int prepare(OMobj_id in, OMobj_id geom_in, int set_index, bool shell, bool with_crack, StepData& d);

// Whether the compression filter draws a mark of kind 1 or 2.
bool compression_drawn(int kind, int mode_compr1, int mode_compr2);

// Builders of one step, freed with the object; create() reports "KZgeom_create" on failure.
struct Builders {
    KgeomBuilder* b[2] = {nullptr, nullptr};
    Builders() = default;
    Builders(const Builders&) = delete;
    Builders& operator=(const Builders&) = delete;
    ~Builders();
    bool create(int n);
};

// Writes a builder into an output; reports "KZgeom_set_output" on failure.
bool write(OMobj_id out, const KgeomBuilder* b);

}  // namespace kz::crack
