// Descriptor of the timelag module's structure: size 16, alignment 4, three int fields.
#include "timelag.h"

#include <cstddef>

namespace {

// Offsets come from offsetof, so they follow a reordering of TimelagStruct; own has no row, which
// keeps it out of the mapping.
const OMcstruct_field_desc kTimelagFields[] = {
    {"ActSync", DTYPE_INT, DTYPE_INT, offsetof(TimelagStruct, ActSync), OM_CSTRUCT_INPUT},
    {"time", DTYPE_INT, DTYPE_INT, offsetof(TimelagStruct, time), OM_CSTRUCT_INPUT},
    {"complete", DTYPE_INT, DTYPE_INT, offsetof(TimelagStruct, complete), OM_CSTRUCT_OUTPUT},
};

// The 3 must match the rows above, while sizeof still counts own.
const OMcstruct_desc kTimelagDesc = {"TimelagStruct", sizeof(TimelagStruct), alignof(TimelagStruct), 3,
                                     kTimelagFields};

}  // namespace

const OMcstruct_desc* TimelagStruct_Desc__stub() { return &kTimelagDesc; }
