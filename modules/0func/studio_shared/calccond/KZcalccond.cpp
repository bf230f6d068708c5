// The femur load-case calculator's interface: result release and the three cases, which fail after emptying the
// result (see the header).
#include "KZcalccond.h"

#include <cstdlib>

namespace {

// Overwrites the pointers without freeing them, so a result that still owns arrays has to go
// through KZcalccond_free_result first.
void empty(KfemurCondResult* r) {
    r->nforce = 0;
    r->nlimit = 0;
    r->force_nodes = nullptr;
    r->force_area = nullptr;
    r->limit_nodes = nullptr;
    r->direction[0] = r->direction[1] = 0;
    r->direction[2] = 1;
    r->area_total = 0;
}

const KcalccondTable kBuiltin = {KZcalccond_new_femur_stand, KZcalccond_new_femur_fall, KZcalccond_new_femur_twist};
// Never null, since KZcalccond_set_table turns null into kBuiltin. Only the address is kept, so an
// installed table must stay alive while it is in use.
const KcalccondTable* g_table = &kBuiltin;

}  // namespace

void KZcalccond_free_result(KfemurCondResult* r) {
    if (!r) return;
    // The arrays are released with std::free, so an installed calculator has to allocate them with
    // malloc or calloc. The counts and the direction keep their values.
    std::free(r->force_nodes);
    std::free(r->force_area);
    std::free(r->limit_nodes);
    r->force_nodes = nullptr;
    r->force_area = nullptr;
    r->limit_nodes = nullptr;
}

int KZcalccond_new_femur_stand(int, int, int, const float*, const int32_t*, const double*, const double*,
                               KfemurCondResult* result) {
    if (result) empty(result);
    return -1;
}

int KZcalccond_new_femur_fall(int, int, int, const float*, const int32_t*, const double*, const double*,
                              KfemurCondResult* result) {
    if (result) empty(result);
    return -1;
}

int KZcalccond_new_femur_twist(int, int, int, int, const float*, const int32_t*, const double*,
                               KfemurCondResult* result) {
    if (result) empty(result);
    return -1;
}

// A reference obtained earlier keeps naming the old table after another one is installed.
const KcalccondTable& KZcalccond_table() { return *g_table; }

void KZcalccond_set_table(const KcalccondTable* table) { g_table = table ? table : &kBuiltin; }
