// The structure of the timelag module and the descriptor through which the kit maps its V object onto it.
#pragma once

#include "om.h"

// Plain structure of the timelag module; the last int belongs to the module alone.
struct TimelagStruct {
    int ActSync;
    int time;
    int complete;
    int own;
};
static_assert(sizeof(TimelagStruct) == 16 && alignof(TimelagStruct) == 4);

// The address of the static descriptor of TimelagStruct.
const OMcstruct_desc* TimelagStruct_Desc__stub();
