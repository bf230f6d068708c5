/*
 * Sorts integer material codes into kinds with their display words, and clears flags in shell key
 * rows according to the codes behind them. The remaining functions wrap object access by member
 * name, turning a failed call into a false, 0 or -1 result.
 */
#include "manipul/edt_mat/KZmaterial_code.h"

#include "misc/KZmisc.h"
#include "err.h"
#include "vacs/KZvacs.h"

namespace kz::material {

// The tests run in ascending order, so each upper bound relies on the ones before it: 25 fails the
// tests up to 19 and is Rubber, 100 alone is Excluded, 101 is Beyond.
CodeKind code_kind(int code) {
    if (code < 0) return CodeKind::Unset;
    if (code <= 9) return CodeKind::Bone;
    if (code <= 19) return CodeKind::Other;
    if (code <= 29) return CodeKind::Rubber;
    if (code <= 99) return CodeKind::NoType;
    if (code == 100) return CodeKind::Excluded;
    return CodeKind::Beyond;
}

// Kinds without a word give an empty string, never null.
const char* code_word(CodeKind kind) {
    switch (kind) {
        case CodeKind::Bone: return KZlang_text("Bone NO.", "骨材料");
        case CodeKind::Other: return KZlang_text("Other NO.", "他材料");
        case CodeKind::Rubber: return KZlang_text("Rubber NO.", "ゴム材料");
        case CodeKind::Excluded: return KZlang_text("Excluded Material", "未使用材料");
        default: return "";
    }
}

const char* rubber_question() {
    return KZlang_text(
        "Project including rubber material will be analyzed by Core V2(Geometric Non-linear/Direct Method), OK?",
        "ゴム材料が含まれる場合、大変形・直接法で解析します。");
}

void apply_shell_rule(const int* kind2prop, int nkind, int* keys, int nshkey) {
    for (int k = 0; k < nshkey; ++k) {
        int* row = keys + 3 * static_cast<xp_long>(k);
        const int kind = row[0], other = row[1];
        // Guards both lookups in kind2prop; a row out of range stays as it is. An other of -1
        // passes and skips the comparison below.
        if (kind < 0 || kind >= nkind || other < -1 || other >= nkind) continue;
        const int m = kind2prop[kind];
        // The third value is only ever cleared, never set. With kind2prop {3, 3}, the row {0, 1,
        // 1} becomes {0, 1, 0}, as both sides have code 3.
        if (m == -1 || m == 100 || is_rubber_code(m) || (other >= 0 && kind2prop[other] == m)) row[2] = 0;
    }
}

void report(const char* module, const std::string& text) { KZmodule_error(module, text.c_str()); }

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW); }

bool get_int(OMobj_id parent, const char* name, int& v, const char* module) {
    if (OMget_name_int_val(parent, OMstr_to_name(name), &v) == OM_STAT_SUCCESS) return true;
    // A null module makes the failure silent; the caller still gets false.
    if (module) KZmodule_error_get(module, name);
    return false;
}

bool set_int(OMobj_id parent, const char* name, int v, const char* module) {
    if (OMset_name_int_val(parent, OMstr_to_name(name), v) == OM_STAT_SUCCESS) return true;
    if (module) KZmodule_error_set(module, name);
    return false;
}

bool set_own_int(OMobj_id module, const char* name, int v) {
    OMpush_ctx(module, 0, 0, 0);
    // The result is held so that the context is popped after a failed set too.
    const bool ok = set_int(module, name, v);
    OMpop_ctx(module);
    return ok;
}

// A missing member and a failed size query both give 0, just like an empty array.
xp_long member_size(OMobj_id parent, const char* name) {
    xp_long n = 0;
    OMobj_id o = sub(parent, name);
    if (OMis_null_obj(o) || OMget_array_size_n(o, &n) != OM_STAT_SUCCESS) return 0;
    return n;
}

int read_counts(OMobj_id iout, GeomCounts& c, const char* module) {
    if (KZvacs_get_geom_before_param(iout, &c.nnodes, &c.nsolid, &c.nshell, &c.nkind, &c.nneighb, &c.nshkey,
                                     &c.nspeckey) == 1)
        return 1;
    report(module, "KZvacs_get_geom_before_param");
    return -1;
}

}  // namespace kz::material
