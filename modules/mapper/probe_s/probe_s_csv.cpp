// The result probe's CSV files: grouped rows and one row per picked item.
#include "misc/KZmodule.h"
#include "probe_s_data.h"

int KZfunc_probe_solv_out_file(OMobj_id, OMobj_id, int, int, int, const char*) { return -1; }
int KZfunc_probe_solv_out_file2(OMobj_id, OMobj_id, int, int, const char*) { return -1; }
