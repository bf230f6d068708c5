// upd of the module classes whose modules this build does not have yet: each reports "not available" and
// returns 0. A module that arrives defines its class's upd in its own source and drops its line here.
#include "bindings/modules.h"
#include "bindings/not_available.h"

#define KZ_UPD_STANDIN(C) \
    int C::upd(unsigned, int) { return kz::studio::report_not_available(#C); }

KZ_UPD_STANDIN(KZcell2node_procvis)
KZ_UPD_STANDIN(KZresult_procvis)
KZ_UPD_STANDIN(KZprocvis_calc)
