// edit_spec_material: the special-element editor. Separate nodes, gaps, contacts and trusses are marked on the
// model's surface: a working item (entry 0 of "spec_stock") is built up by picking, by a screen rectangle, by
// material surfaces, ring by ring or from a defined contact, and committed into the list "spec" of the
// geometry-before group. The stock field holds the surface triangles per patch (kind, neighbour kind).
#pragma once

#include <string>
#include <vector>

#include "manipul/edt_mat/KZmaterial_code.h"
#include "om.h"

// Which side of the working item is edited, with which material and on which of its surfaces: side 0 list
// menu, 1 master menu, 2 slave menu; material -1 none; part 0 all surfaces, k the k-th, negative none.
struct KspecSelection {
    int side = 0;
    int material = 0;
    int part = 0;
};

int KZedit_spec_material_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- model, list menu and commit: every step 1, or -1 after a report ----
int KZfunc_edit_spec_material_init(OMobj_id in, OMobj_id iout, OMobj_id stock, OMobj_id spec_stock);
int KZfunc_edit_spec_material_clear(OMobj_id in, OMobj_id iout, OMobj_id stock, OMobj_id spec_stock);
int KZfunc_edit_spec_material_props(int menu, int menu0_listno, int menu1_master, int menu1_parts, int menu2_slave,
                                    int menu2_parts, OMobj_id spec_stock, OMobj_id iout, KspecSelection* sel);
// operation 0 add, 1 delete, 2 select; menu1_master and menu2_slave are handed back after add and select.
int KZfunc_edit_spec_material_menu0set(int menu0_listno, int operation, int menu0_type, const KspecSelection& sel,
                                       OMobj_id iout, OMobj_id spec_stock, int* errorNo, int* menu1_master,
                                       int* menu2_slave);
// 1 committed (or nothing to write), 0 refused with errorNo above 0, -1 after a report.
int KZfunc_edit_spec_material_menu12set(OMobj_id in, OMobj_id iout, OMobj_id stock, OMobj_id spec_stock,
                                        int* errorNo);

// ---- picking (mode 0 add, 1 delete; point in model coordinates) ----
int KZfunc_edit_spec_material_pick(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                   int pick_area, const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_pick_sep(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                       int pick_area, const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_pick_gap(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                       int pick_area, const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_pick_toc(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                       int pick_area, const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_pick_tru(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                       const KspecSelection& sel, OMobj_id spec_stock);

// ---- screen rectangle (mode 0 append, 1 replace, 2 delete; rect xmin, ymin, xmax, ymax) ----
int KZfunc_edit_spec_material_roi(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* rect,
                                  const float* mat, const float* xlate, const float* center, const float* dcenter,
                                  const KspecSelection& sel, OMobj_id spec_stock);
// 1 done, -1 after a report, 0 when the box selection failed (it reported the cause).
int KZfunc_edit_spec_material_roi_sep(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* rect,
                                      const float* mat, const float* xlate, const float* center,
                                      const float* dcenter, const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_roi_gap(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* rect,
                                      const float* mat, const float* xlate, const float* center,
                                      const float* dcenter, const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_roi_toc(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* rect,
                                      const float* mat, const float* xlate, const float* center,
                                      const float* dcenter, const KspecSelection& sel, OMobj_id spec_stock);

// ---- whole material surface (mode 0 append, 1 replace, 2 delete) ----
int KZfunc_edit_spec_material_list(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const KspecSelection& sel,
                                   OMobj_id spec_stock);
int KZfunc_edit_spec_material_list_sep(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                       const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_list_gap(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                       const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_list_toc(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                       const KspecSelection& sel, OMobj_id spec_stock);

// ---- one ring (mode 0 grow, 1 shrink) ----
int KZfunc_edit_spec_material_one(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const KspecSelection& sel,
                                  OMobj_id spec_stock);
int KZfunc_edit_spec_material_one_sep(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                      const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_one_gap(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                      const KspecSelection& sel, OMobj_id spec_stock);
int KZfunc_edit_spec_material_one_toc(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode,
                                      const KspecSelection& sel, OMobj_id spec_stock);

// ---- a side of a defined contact (body number b: side b mod 2 of contact b div 2); sets sel->material ----
int KZfunc_edit_spec_material_bodylist(OMobj_id iout, OMobj_id spec_stock, int select_body, KspecSelection* sel);

// ---- display and panel lists ----
int KZfunc_edit_spec_material_draw(OMobj_id in, OMobj_id iout, OMobj_id stock, OMobj_id spec_stock,
                                   const KspecSelection& sel, float scale, float offsval, OMobj_id out_geom1,
                                   OMobj_id out_geom2);
int KZfunc_edit_spec_material_info(OMobj_id iout, OMobj_id spec_stock, int menu1_master, int menu2_slave,
                                   OMobj_id out_info);

// ---- picking surface, ring growth and rectangle selection ----
// The picking surface of the selection: 1 handed over, 0 nothing to pick on (outputs empty), -1 after a report
// (nothing handed over). coord: 3 float32 per node of "in" (a kit array, release with ARRfree); tris: three node
// numbers per triangle, in patch order and within a patch in cell order.
int KZfunc_edit_spec_material_getin(OMobj_id in, OMobj_id iout, OMobj_id stock, const KspecSelection& sel,
                                    int* nnodes, int* ntri, float** coord, std::vector<int>* tris);
// Nodes within `rings` rings of the seed node, ascending; 1, or -1 when memory runs out (no report).
int KZfunc_edit_spec_material_area_node(int nnodes, int ntri, const int* tris, int seed, int rings,
                                        std::vector<int>* nodes);
// Triangles whose three nodes lie within `rings` rings of the seed triangle's nodes, in surface order (three
// ints each); 1, or -1 when memory runs out (no report).
int KZfunc_edit_spec_material_area_cell(int nnodes, int ntri, const int* tris, int seed, int rings,
                                        std::vector<int>* faces);
// Nodes of the surface's triangles whose view position lies strictly inside the rectangle, ascending; the
// caller's list has room for nnodes entries. 1, or -1 after a report.
int KZfunc_edit_spec_material_box_node(const float* rect, const float* mat, const float* xlate,
                                       const float* center, const float* dcenter, int nnodes, int ntri,
                                       const float* coord, const int* tris, int* count, int* nodes);
// Triangles whose three nodes are inside, in surface order; the caller's list has room for 3 × ntri ints.
int KZfunc_edit_spec_material_box_cell(const float* rect, const float* mat, const float* xlate,
                                       const float* center, const float* dcenter, int nnodes, int ntri,
                                       const float* coord, const int* tris, int* count, int* faces);

namespace kz::specmat {

inline constexpr const char* kModule = "edit_spec_material";
inline constexpr const char* kTitle = "VOXARA";

// The action the update chose, in the order of its dispatch table.
enum SpecStep : int {
    kStepNone = 0,
    kStepInit,        // "in" changed
    kStepClear,       // "basic_changed" set
    kStepMenu0,       // list menu: add, delete, select
    kStepMenu12,      // commit
    kStepPick,        // picked or typed point
    kStepRoi,         // screen rectangle
    kStepList,        // whole material surface
    kStepOne,         // one ring grown or shrunk
    kStepBody,        // a side of a defined contact
};

// " edit_spec_material : Error!! <text>" on the kit's error channel; fail() also returns -1.
void report(const std::string& text);
int fail(const std::string& text);

// The editing-state flags of "spec_stock" and their status lines (by the language check).
enum SpecFlag : int { kFlagIdle = 0, kFlagAdd = 10, kFlagAddChanged = 11, kFlagCorrect = 20, kFlagCorrectChanged = 21 };
const char* flag_text(int flag);
// 10 and 11 give 11, 20 and 21 give 21; other values stay.
int changed_flag(int flag);

// One special-element entry as private copies: bprop, type, the two counts, their ints per entry and both
// lists (list1_size and list2_size ints; a list the store did not hand out is empty).
struct SpecItem {
    int bprop[2] = {0, 0};
    int type = 0;
    int count1 = 0, count2 = 0, width1 = 0, width2 = 0;
    std::vector<int> list1, list2;
};
// The ints each list of the item holds: list1 count1 × width1 (a truss: one per node entry, count2), list2
// count2 × width2.
size_t list1_size(const SpecItem& item);
size_t list2_size(const SpecItem& item);
// Entry i of the "spec" array of a group (the working item is entry 0 of "spec_stock"): 1, or -1 after
// reporting the failed store call.
int read_item(OMobj_id group, int i, SpecItem& item);
// Counts and both lists of entry i (its type as stored) written from the item: 1, or -1 after a report.
int write_lists(OMobj_id group, int i, const SpecItem& item);
// bprop and type, then counts and lists.
int write_item(OMobj_id group, int i, const SpecItem& item);

// Reads "flag" of "spec_stock": 1, or -1 after reporting "get parameter(flag)".
int read_flag(OMobj_id spec_stock, int& flag);
// Writes "flag" and its status line "flag_str": 1, or -1 after a report.
int write_flag(OMobj_id spec_stock, int flag);
// Writes "menu_ncells1" and "menu_ncells2": 1, or -1 after a report.
int write_ncells(OMobj_id spec_stock, int count1, int count2);
// The side's material of the working item set to `material`, bprop written with the type unchanged, and
// "menu_prop1" (side 1) or "menu_prop2" (side 2) written: 1, or -1 after a report.
int record_material(OMobj_id spec_stock, SpecItem& item, int side, int material);
// Editing state back to idle and the working item cleared; write failures are reported, the first failure
// gives -1 (the remaining writes still run).
int reset_state(OMobj_id spec_stock);
// The material question of a selection step (adding: redo?; deleting: delete at the same position?):
// true for Yes.
bool ask_material(bool deleting);

// What a selection step (pick, rectangle, material surface, ring) works on: the picking surface, the editing
// state and a copy of the working item.
struct SpecFrame {
    int nnodes = 0, ntri = 0;
    kz::material::KitArray<float> coord;  // 3 per node of "in"
    std::vector<int> tris;                 // the picking surface's triangles
    int flag = 0;
    SpecItem item;
    bool redo = false;  // the side's material changed and its stored entries are set aside
};
// How a step meets a side whose recorded material differs from the selection's while the side holds entries.
enum MaterialCheck : int {
    kCheckRedo,    // adding: ask whether to start again with the selected material (No stops the step)
    kCheckDelete,  // deleting: ask whether to delete at the same position all the same (No stops the step)
    kCheckNone,    // replacing, trusses: go on without a question
    kCheckStop,    // one ring: stop without a question
};
// The start of a selection step: the picking surface, the flag, the working item, its widths (width1, width2
// required) and the material check. 1 go on; 0 nothing to do (no picking surface, no working item, the check
// stopped it); -1 after a report.
int begin_frame(OMobj_id in, OMobj_id iout, OMobj_id stock, const KspecSelection& sel, OMobj_id spec_stock,
                int width1, int width2, MaterialCheck check, SpecFrame& f);
// The end of a selection step with f.item holding the new counts and lists: the flag moved to its changed form
// when `changed` and written with its status line, the side's material recorded when `record` (separate
// nodes, gaps and trusses on side 1 only, contacts on either side), "menu_ncells1" and "menu_ncells2", then
// the counts and both lists. 1, or -1 after a report.
int end_frame(OMobj_id spec_stock, const KspecSelection& sel, bool changed, bool record, SpecFrame& f);
// The face list of the selection's side of a contact: list1 on side 1, list2 on side 2; its count likewise.
std::vector<int>& side_list(SpecItem& item, int side);
int& side_count(SpecItem& item, int side);
// Faces merged by the pick's rules: `add` appended when no base face has the same nodes in the same order
// (compared with the base only); `remove` drops each base face whose node set matches a removed face.
std::vector<int> append_faces(const std::vector<int>& base, const std::vector<int>& add);
std::vector<int> remove_faces(const std::vector<int>& base, const std::vector<int>& remove);
// The ascending node numbers whose mask byte is set.
std::vector<int> mask_nodes(const std::vector<unsigned char>& mask);

// Node numbers checked against the node count of "in": true when every one lies in 0 .. nnodes-1.
bool nodes_valid(const std::vector<int>& list, int nnodes);

}  // namespace kz::specmat
