// The kit substitute: object manager, arrays, errors, events, V text, views and the field library.
#pragma once

#include "arr.h"
#include "err.h"
#include "ev.h"
#include "fld.h"
#include "om.h"
#include "omx.h"
#include "vparse.h"
