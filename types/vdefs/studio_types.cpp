// studio's own V type definitions. Each definition is written from the same member list as its binding
// class, so the two always agree member for member.
#include "vdefs/studio_types.h"

#include "bindings/groups_import.h"
#include "bindings/groups_measure.h"
#include "bindings/groups_view.h"
#include "bindings/modules.h"
#include "bindings/stubs.h"

namespace kz::studio {

namespace {

template <class C>
void define(std::string& out, const char* keyword) {
    out += keyword;
    out += ' ';
    out += C::k_vpath;
    if (*C::k_vbases) {
        out += " : ";
        out += C::k_vbases;
    }
    out += " {\n";
    out += C::v_body();
    out += "};\n";
}

}  // namespace

std::string v_type_definitions() {
    std::string s;
    define<Ksurface>(s, "group");
    define<Kmaterial>(s, "group");
    define<KsurfMatMap>(s, "group");
    define<KgeomSpecForm>(s, "group");
    define<KgeomBeforeForm>(s, "group");
    define<KgeomAfterForm>(s, "group");
    define<KmodelForm>(s, "group");
    define<KclusterForm>(s, "group");
    define<KbaxisForm>(s, "group");
    define<KroiForm>(s, "group");
    define<KmultiBase>(s, "group");
    define<KresultBase>(s, "group");
    define<KsetForm>(s, "group");
    define<KmenuStatus>(s, "group");
    define<KctmForm>(s, "group");
    define<KfilterForm>(s, "group");
    define<KphanForm>(s, "group");
    define<KmeshForm>(s, "group");
    define<KpropForm>(s, "group");
    define<KforceForm>(s, "group");
    define<KlimitForm>(s, "group");
    define<KvelocForm>(s, "group");
    define<KtimesForm>(s, "group");
    define<KsurfBase>(s, "group");
    define<KmultiSurfBase>(s, "group");
    define<KsurfOffset>(s, "group");
    define<KmatrixForm>(s, "group");
    define<KanimForm>(s, "group");
    define<KprimBase>(s, "group");
    define<KpickDraw>(s, "group");
    define<KmeasureStock>(s, "group");
    define<KmeasureText>(s, "group");
#define KZ_DEFINE_MODULE(C) define<C>(s, "module");
    KZ_MODULE_CLASSES(KZ_DEFINE_MODULE)
#undef KZ_DEFINE_MODULE
    return s;
}

}  // namespace kz::studio
