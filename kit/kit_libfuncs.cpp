// Stand-ins for the kit library functions registered at start-up, the library initialisations and the
// generated registrations.
#include "kit_libfuncs.h"

#include <mutex>
#include <set>
#include <string>

#include "err.h"

namespace kz::kit {
namespace {

std::mutex g_mutex;
std::set<std::string> g_called;

int not_available(const char* name) {
    bool first;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        first = g_called.insert(name).second;
    }
    if (first) kit_report("%s: not available", name);
    return 0;
}

}  // namespace

std::size_t stand_ins_called() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_called.size();
}

}  // namespace kz::kit

#define KZ_KIT_DEFINE_STUB(name) \
    int name(OMobj_id, unsigned, int) { return kz::kit::not_available(#name); }
#define KZ_KIT_DEFINE_NONE(name)
KZ_KIT_LIBFUNCS_K1(KZ_KIT_DEFINE_STUB, KZ_KIT_DEFINE_NONE)
KZ_KIT_LIBFUNCS_K2(KZ_KIT_DEFINE_STUB, KZ_KIT_DEFINE_NONE)
KZ_KIT_LIBFUNCS_K3(KZ_KIT_DEFINE_STUB, KZ_KIT_DEFINE_NONE)
KZ_KIT_LIBFUNCS_K4(KZ_KIT_DEFINE_STUB, KZ_KIT_DEFINE_NONE)
KZ_KIT_LIBFUNCS_K5(KZ_KIT_DEFINE_STUB, KZ_KIT_DEFINE_NONE)
KZ_KIT_LIBFUNCS_K6(KZ_KIT_DEFINE_STUB, KZ_KIT_DEFINE_NONE)
KZ_KIT_LIBFUNCS_K7(KZ_KIT_DEFINE_STUB, KZ_KIT_DEFINE_NONE)
KZ_KIT_LIBFUNCS_K8(KZ_KIT_DEFINE_STUB, KZ_KIT_DEFINE_NONE)

const OMcstruct_desc* PALvirt_Desc__stub() {
    static const OMcstruct_desc desc{"PALvirt", 0, 4, 0, nullptr};
    return &desc;
}

int UIglobal_init(void*, void*) { return 1; }
int FLD_METHinit() { return 1; }
int GMODbase_init() { return 1; }
int PALsys_init() { return 1; }
int UIinit() { return 1; }
int GDinit(void*, void*) { return 1; }
int GDgd_init_sw() { return 1; }
int GDgd_init_gl() { return 1; }
int GDgd_init_vrml() { return 1; }
int AGInit() { return 1; }
int WT_OBJSinit() { return 1; }

int KITadd_fld_named_funcs(void*, void*) { return 1; }
int KITadd_gmod_named_funcs(void*, void*) { return GMODbase_init(); }
int KITadd_ui_named_funcs(void*, void*) { return UIinit(); }
int KITadd_anim_named_funcs(void*, void*) { return 1; }
int KITadd_ag_named_funcs(void*, void*) { return AGInit(); }

namespace kz::kit {

#define KZ_KIT_ENTRY(name) {#name, reinterpret_cast<void*>(&name)},
namespace {
const LibraryFunction kK1[] = {KZ_KIT_LIBFUNCS_K1(KZ_KIT_ENTRY, KZ_KIT_ENTRY)};
const LibraryFunction kK2[] = {KZ_KIT_LIBFUNCS_K2(KZ_KIT_ENTRY, KZ_KIT_ENTRY)};
const LibraryFunction kK3[] = {KZ_KIT_LIBFUNCS_K3(KZ_KIT_ENTRY, KZ_KIT_ENTRY)};
const LibraryFunction kK4[] = {KZ_KIT_LIBFUNCS_K4(KZ_KIT_ENTRY, KZ_KIT_ENTRY)};
const LibraryFunction kK5[] = {KZ_KIT_LIBFUNCS_K5(KZ_KIT_ENTRY, KZ_KIT_ENTRY)};
const LibraryFunction kK6[] = {KZ_KIT_LIBFUNCS_K6(KZ_KIT_ENTRY, KZ_KIT_ENTRY)};
const LibraryFunction kK7[] = {KZ_KIT_LIBFUNCS_K7(KZ_KIT_ENTRY, KZ_KIT_ENTRY)};
const LibraryFunction kK8[] = {KZ_KIT_LIBFUNCS_K8(KZ_KIT_ENTRY, KZ_KIT_ENTRY)};
}  // namespace
#undef KZ_KIT_ENTRY

const LibraryFunction* library_functions(int group, int* count) {
    const LibraryFunction* table = nullptr;
    int n = 0;
    switch (group) {
#define KZ_KIT_GROUP(k, arr) case k: table = arr; n = static_cast<int>(std::size(arr)); break;
    KZ_KIT_GROUP(1, kK1) KZ_KIT_GROUP(2, kK2) KZ_KIT_GROUP(3, kK3) KZ_KIT_GROUP(4, kK4)
    KZ_KIT_GROUP(5, kK5) KZ_KIT_GROUP(6, kK6) KZ_KIT_GROUP(7, kK7) KZ_KIT_GROUP(8, kK8)
#undef KZ_KIT_GROUP
    default: break;
    }
    if (count) *count = n;
    return table;
}

}  // namespace kz::kit
