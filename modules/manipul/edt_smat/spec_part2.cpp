// edit_spec_material: the display and panel lists, the screen rectangle, whole material surfaces, one ring
// grown or shrunk, and contact sides from the body list.
#include "manipul/edt_smat/edt_smat.h"
#include "manipul/edt_smat/edt_smat_part2.h"

using kz::specedit::Kind;

// Chooses the member for the kind that dispatch passes to the lambda and forwards the arguments
// unchanged, so the caller need not know which kind of item is being edited.
int KZfunc_edit_spec_material_roi(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* rect,
                                  const float* mat, const float* xlate, const float* center, const float* dcenter,
                                  const KspecSelection& sel, OMobj_id spec_stock) {
    static const char* const kNames[3] = {"KZfunc_edit_spec_material_roi_sep", "KZfunc_edit_spec_material_roi_gap",
                                          "KZfunc_edit_spec_material_roi_toc"};
    using Member = int (*)(OMobj_id, OMobj_id, OMobj_id, int, const float*, const float*, const float*, const float*,
                           const float*, const KspecSelection&, OMobj_id);
    // Indexed by the numeric value of Kind, so the order here has to follow the enumeration, and
    // the names above have to keep the same order. The alias fits all three members because their
    // signatures are identical; a new parameter has to be added to each of them and to the alias.
    static const Member kMembers[3] = {KZfunc_edit_spec_material_roi_sep, KZfunc_edit_spec_material_roi_gap,
                                       KZfunc_edit_spec_material_roi_toc};
    return kz::specedit::dispatch(spec_stock, kNames, [&](Kind k) {
        return kMembers[static_cast<int>(k)](in, iout, stock, mode, rect, mat, xlate, center, dcenter, sel, spec_stock);
    });
}
int KZfunc_edit_spec_material_roi_sep(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* rect,
                                      const float* mat, const float* xlate, const float* center,
                                      const float* dcenter, const KspecSelection& sel, OMobj_id spec_stock) {
    // The five pointers have the same type, so the compiler would not notice two of them swapped;
    // their order must follow the members of Box. The box merely points to the caller's arrays and
    // lives until this call returns.
    const kz::specedit::Box b{rect, mat, xlate, center, dcenter};
    return kz::specedit::area_member(Kind::Sep, in, iout, stock, mode, sel, spec_stock, &b);
}
int KZfunc_edit_spec_material_roi_gap(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* rect,
                                      const float* mat, const float* xlate, const float* center,
                                      const float* dcenter, const KspecSelection& sel, OMobj_id spec_stock) {
    const kz::specedit::Box b{rect, mat, xlate, center, dcenter};
    // The shared routine does the work for all three kinds; Kind::Gap is the one thing that sets
    // this member apart from its neighbours.
    return kz::specedit::area_member(Kind::Gap, in, iout, stock, mode, sel, spec_stock, &b);
}
int KZfunc_edit_spec_material_roi_toc(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* rect,
                                      const float* mat, const float* xlate, const float* center,
                                      const float* dcenter, const KspecSelection& sel, OMobj_id spec_stock) {
    const kz::specedit::Box b{rect, mat, xlate, center, dcenter};
    // The address of a local is passed, which is sound as long as the box is used during the call
    // alone.
    return kz::specedit::area_member(Kind::Toc, in, iout, stock, mode, sel, spec_stock, &b);
}

// Same scheme as for the rectangle, but without the five view arrays, so the table needs an alias
// with a shorter signature.
int KZfunc_edit_spec_material_list(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const KspecSelection& sel,
                                   OMobj_id spec_stock) {
    static const char* const kNames[3] = {"KZfunc_edit_spec_material_list_sep",
                                          "KZfunc_edit_spec_material_list_gap",
                                          "KZfunc_edit_spec_material_list_toc"};
    using Member = int (*)(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id);
    // A null or misplaced entry would not be caught here: the lambda calls through the table
    // without a check.
    static const Member kMembers[3] = {KZfunc_edit_spec_material_list_sep, KZfunc_edit_spec_material_list_gap,
                                       KZfunc_edit_spec_material_list_toc};
    return kz::specedit::dispatch(spec_stock, kNames, [&](Kind k) {
        // The result of the member goes back through dispatch, so its return value reaches the
        // caller by way of that routine.
        return kMembers[static_cast<int>(k)](in, iout, stock, mode, sel, spec_stock);
    });
}
int KZfunc_edit_spec_material_list_sep(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                       const KspecSelection& sel, OMobj_id spec_stock) {
    // The null box is what separates the list from the rectangle: both end in area_member, and a
    // change there affects the two together.
    return kz::specedit::area_member(Kind::Sep, in, iout, stock, mode, sel, spec_stock, nullptr);
}
int KZfunc_edit_spec_material_list_gap(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                       const KspecSelection& sel, OMobj_id spec_stock) {
    return kz::specedit::area_member(Kind::Gap, in, iout, stock, mode, sel, spec_stock, nullptr);
}
int KZfunc_edit_spec_material_list_toc(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                       const KspecSelection& sel, OMobj_id spec_stock) {
    // Contacts also go through the common routine; sel goes with them unchanged.
    return kz::specedit::area_member(Kind::Toc, in, iout, stock, mode, sel, spec_stock, nullptr);
}

// Chooses by kind like the two dispatchers above, but its members end in one_member instead of
// area_member, so changes to the area routine do not reach it directly.
int KZfunc_edit_spec_material_one(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const KspecSelection& sel,
                                  OMobj_id spec_stock) {
    static const char* const kNames[3] = {"KZfunc_edit_spec_material_one_sep", "KZfunc_edit_spec_material_one_gap",
                                          "KZfunc_edit_spec_material_one_toc"};
    using Member = int (*)(OMobj_id, OMobj_id, OMobj_id, int, const KspecSelection&, OMobj_id);
    // This table too is read by the value of Kind: separate nodes, gaps, then contacts.
    static const Member kMembers[3] = {KZfunc_edit_spec_material_one_sep, KZfunc_edit_spec_material_one_gap,
                                       KZfunc_edit_spec_material_one_toc};
    return kz::specedit::dispatch(spec_stock, kNames, [&](Kind k) {
        return kMembers[static_cast<int>(k)](in, iout, stock, mode, sel, spec_stock);
    });
}
int KZfunc_edit_spec_material_one_sep(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                      const KspecSelection& sel, OMobj_id spec_stock) {
    // There is no box parameter here, so the work has to rest on mode, the selection and the
    // objects passed in.
    return kz::specedit::one_member(Kind::Sep, in, iout, stock, mode, sel, spec_stock);
}
int KZfunc_edit_spec_material_one_gap(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                      const KspecSelection& sel, OMobj_id spec_stock) {
    return kz::specedit::one_member(Kind::Gap, in, iout, stock, mode, sel, spec_stock);
}
int KZfunc_edit_spec_material_one_toc(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                      const KspecSelection& sel, OMobj_id spec_stock) {
    // mode is handed on as it came; neither this member nor its dispatcher checks its range.
    return kz::specedit::one_member(Kind::Toc, in, iout, stock, mode, sel, spec_stock);
}
