// Module first_ctif: the first display settings of a loaded CT volume, its value limits and shown range from
// the CT volume's value range, a starting threshold and the starting positions of two groups of switches.
#include "fld.h"
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

int KZfirst_ctif_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"first_ctif", obj};
    OMobj_id in = m.sub("in"), ctminf = m.sub("ctmform_in");
    xp_long nnodes = 0;
    if (FLDget_nnodes_n(in, &nnodes) != 1 || nnodes < 1) return 1;
    int pm = 0, mmx[2] = {0, 0};
    if (!m.step(KZvacs_get_ctminf_mmxval(ctminf, &pm, mmx), "KZvacs_get_ctminf_mmxval")) return 0;
    const struct {
        const char* name;
        int value;
    } settings[] = {{"minval", mmx[0]}, {"maxval", mmx[1]}, {"minrange", mmx[0]}, {"maxrange", mmx[1]},
                    {"value", 300},     {"act1", 0},        {"act2", 0},         {"act3", 1},
                    {"downsize1", 0},   {"downsize2", 0},   {"downsize3", 1}};
    for (const auto& s : settings)
        if (!m.set_int(obj, s.name, s.value)) return 0;
    return 1;
}
