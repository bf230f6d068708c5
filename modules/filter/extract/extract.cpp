// Module extracter: a part of the analysis model (solids, shells or nodes of the chosen material groups)
// selected with a tool placed in the scene and written into the extracted-model group.
#include "filter/extract/extract.h"

#include "filter/common/extract_tool.h"

namespace ex = kz::extract;
using ex::kExtracter;

namespace {

// Gathers the loose draw parameters into one DrawArgs for KZfunc_extracter_draw. radius, box and
// size are dereferenced without a test and must be non-null; filename and md4_radius may be null,
// since both have a fallback.
ex::DrawArgs draw_args(int visible, int mode, int md1_type, const float* radius, const float* box,
                       const char* filename, int md4_type, const float* md4_radius, int axis, const float* size) {
    ex::DrawArgs a;
    a.visible = visible;
    a.mode = mode;
    a.md1_type = md1_type;
    a.md1_radii = *radius;
    // Three floats are read whatever the mode, so box must hold three even when another tool is
    // being drawn.
    for (int k = 0; k < 3; ++k) a.box[k] = box[k];
    // A null name becomes an empty one, because building a string from a null pointer is not
    // allowed.
    a.md4_filename = filename ? filename : "";
    a.md4_type = md4_type;
    // A null pointer gives radius 0, so a caller without a point-file tool need not supply one.
    a.md4_radii = md4_radius ? *md4_radius : 0.0f;
    a.axis = axis;
    a.size = *size;
    return a;
}

}  // namespace

// The event mask is dropped, so the shared update cannot tell from its arguments which kind of
// event caused the call.
int KZextracter_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    return ex::update(kExtracter, obj, seq_num);
}

// The return value is the number itself, a double, and not a status as in the int functions of
// this module. The shared step does not receive kExtracter either, so its arguments say nothing
// about which module asked.
double KZfunc_extracter_unit_value(OMobj_id in, int kind, int dtype, int sonumb, int shnumb, const int* units,
                                   const double* value) {
    return ex::unit_value(in, kind, dtype, sonumb, shnumb, units, value);
}

// true accompanies the real out object, while init2 below sends false with a null one. Keep the
// two in agreement when changing either.
int KZfunc_extracter_init(OMobj_id in, OMobj_id xform, OMobj_id out, float* position) {
    return ex::init(kExtracter, in, xform, out, true, position);
}
int KZfunc_extracter_init2(OMobj_id in, OMobj_id xform, float* position) {
    return ex::init(kExtracter, in, xform, OMnull_obj, false, position);
}
// Takes just the STL object: no input model, transform or position is involved in this step.
int KZfunc_extracter_init3(OMobj_id stl) { return ex::init3(kExtracter, stl); }
int KZfunc_extracter_get(OMobj_id in, int* nnodes, int* nshell, int* nsolid, float** coords, int** shells,
                         int** solids) {
    return ex::get(kExtracter, in, nnodes, nshell, nsolid, coords, shells, solids);
}
// The arguments go through unchanged and in the same order, apart from kExtracter in front.
// fact_or_node is one slot for two meanings, so it has to be read together with kind.
int KZfunc_extracter_type10jump(OMobj_id in, int kind, int fact_or_node, int solidnum, int shellnum, int nodenum,
                                OMobj_id xform, float* position) {
    return ex::type10jump(kExtracter, in, kind, fact_or_node, solidnum, shellnum, nodenum, xform, position);
}
// In contrast to the ext_geom version, the STL object and the point count are real arguments here:
// stl goes straight to the shared draw, and npoint lets the caller learn the count.
int KZfunc_extracter_draw(OMobj_id xform, OMobj_id stl, int visible, int mode, int md1_type, const float* radius,
                          const float* box, const char* filename, int md4_type, const float* md4_radius, int axis,
                          const float* size, OMobj_id geom1, OMobj_id geom2, int* npoint) {
    return ex::draw(kExtracter, xform, stl,
                    draw_args(visible, mode, md1_type, radius, box, filename, md4_type, md4_radius, axis, size),
                    geom1, geom2, npoint);
}

// The number after index picks the element type, 0 for solids and 1 for shells. geom and fact are
// passed through to the shared step, and selected and mask come back to the caller beside the
// total count.
int KZfunc_extracter_used_solid(OMobj_id in, OMobj_id geom, int fact, int index, int want_centres, int* count,
                                int* selected, unsigned char** mask, int** lists, float** centres) {
    return ex::used_elements(kExtracter, in, geom, fact, index, 0, want_centres, count, selected, mask, lists, centres);
}
int KZfunc_extracter_used_shell(OMobj_id in, OMobj_id geom, int fact, int index, int want_centres, int* count,
                                int* selected, unsigned char** mask, int** lists, float** centres) {
    return ex::used_elements(kExtracter, in, geom, fact, index, 1, want_centres, count, selected, mask, lists, centres);
}
// Here the same 0 or 1 after index says whether the nodes belong to solids or to shells. No
// want_centres is needed, as the coordinates are those of the nodes themselves.
int KZfunc_extracter_used_solidnode(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* marked,
                                    unsigned char** mask, float** coords) {
    return ex::used_nodes(kExtracter, in, geom, fact, index, 0, count, marked, mask, coords);
}
int KZfunc_extracter_used_shellnode(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* marked,
                                    unsigned char** mask, float** coords) {
    return ex::used_nodes(kExtracter, in, geom, fact, index, 1, count, marked, mask, coords);
}

// The geometric selections: tool 10 nearest count, 11 radius, 2 box, 3 whole set; item 0 solids, 1 shells,
// 2 nodes.
#define KZ_EXTRACTER_SELECT(tool, item, node_kind, plane, xform, count, size) \
    ex::select_geometric(kExtracter, tool, item, node_kind, in, geom, fact, index, plane, xform, count, size, out)

// KZ_EXTRACTER_SELECT reads in, geom, fact, index and out from the function around it. Each
// function that uses it must have parameters with exactly these names, even though they do not
// show up in the macro call.
int KZfunc_extracter_type10so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, int n, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(10, 0, 0, 0, xform, n, nullptr);
}
// For plane 1 and n 8 the call expands to select_geometric(kExtracter, 10, 1, 0, in, geom, fact,
// index, 1, xform, 8, nullptr, out).
int KZfunc_extracter_type10sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform, int n,
                              OMobj_id out) {
    return KZ_EXTRACTER_SELECT(10, 1, 0, plane, xform, n, nullptr);
}
// Item 2 is the one that uses node_kind; for solids and shells that argument is 0.
int KZfunc_extracter_type10nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform, int n,
                              OMobj_id out) {
    return KZ_EXTRACTER_SELECT(10, 2, node_kind, 0, xform, n, nullptr);
}
// The count is 0 because the radius alone limits this selection; the pointer itself is forwarded,
// not the value.
int KZfunc_extracter_type11so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, const float* radius,
                              OMobj_id out) {
    return KZ_EXTRACTER_SELECT(11, 0, 0, 0, xform, 0, radius);
}
int KZfunc_extracter_type11sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform,
                              const float* radius, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(11, 1, 0, plane, xform, 0, radius);
}
int KZfunc_extracter_type11nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform,
                              const float* radius, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(11, 2, node_kind, 0, xform, 0, radius);
}
// box is handed over as a plain float pointer, so its length is not checked by the compiler. The
// tool number 2 is the only sign that it is a box and not a single radius.
int KZfunc_extracter_type2so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id xform, const float* box,
                             OMobj_id out) {
    return KZ_EXTRACTER_SELECT(2, 0, 0, 0, xform, 0, box);
}
int KZfunc_extracter_type2sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id xform,
                             const float* box, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(2, 1, 0, plane, xform, 0, box);
}
int KZfunc_extracter_type2nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id xform,
                             const float* box, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(2, 2, node_kind, 0, xform, 0, box);
}
// Neither a transform nor a size is passed, so the result depends on the input, geom, fact and
// index but not on the tool's placement.
int KZfunc_extracter_type3so(OMobj_id in, OMobj_id geom, int fact, int index, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(3, 0, 0, 0, OMnull_obj, 0, nullptr);
}
int KZfunc_extracter_type3sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(3, 1, 0, plane, OMnull_obj, 0, nullptr);
}
int KZfunc_extracter_type3nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, OMobj_id out) {
    return KZ_EXTRACTER_SELECT(3, 2, node_kind, 0, OMnull_obj, 0, nullptr);
}

// delta is read only; the changes go to xform, and position is the address for reporting where the
// tool stands.
int KZfunc_extracter_local_trans(const float* delta, OMobj_id xform, float* position) {
    return ex::local_trans(kExtracter, delta, xform, position);
}
int KZfunc_extracter_world_trans(const float* delta, OMobj_id xform, float* position) {
    return ex::world_trans(kExtracter, delta, xform, position);
}
int KZfunc_extracter_picked_trans(const float* point, OMobj_id xform, float* position) {
    return ex::picked_trans(kExtracter, point, xform, position);
}
// Takes a target point instead of an offset, and has no position output.
int KZfunc_extracter_absolute_trans(const float* point, OMobj_id xform) {
    return ex::absolute_trans(kExtracter, point, xform);
}
int KZfunc_extracter_local_rotate(const float* angles, OMobj_id xform) {
    return ex::local_rotate(kExtracter, angles, xform);
}
int KZfunc_extracter_world_rotate(const float* angles, OMobj_id xform) {
    return ex::world_rotate(kExtracter, angles, xform);
}
// Works on the tool's size and not on its placement: there is no transform among the arguments.
// radius and box are non-const so that the caller's own values can be rewritten, with mode and
// md1_type passed along to tell which tool is meant.
int KZfunc_extracter_scale(const float* factor, int mode, int md1_type, float* radius, float* box) {
    return ex::scale(factor, mode, md1_type, radius, box);
}
// This wrapper keeps nothing between calls. The number of points and the stored floats live in the
// caller's memory, so the same two buffers have to be passed again for each pick of one sequence.
int KZfunc_extracter_picked_matrix(const float* point, int* st_npoint, float* stored, OMobj_id xform,
                                   float* position) {
    return ex::picked_matrix(kExtracter, point, st_npoint, stored, xform, position);
}
int KZfunc_extracter_baxis_rotate(OMobj_id baxis, int select, int sub, int reverse, OMobj_id xform,
                                  float* position) {
    return ex::baxis_rotate(kExtracter, baxis, select, sub, reverse, xform, position);
}
// Reading takes a position address because the tool may end up somewhere else; writing leaves the
// tool alone and needs none.
int KZfunc_extracter_read(const char* filename, OMobj_id xform, float* position) {
    return ex::read_transform(kExtracter, filename, xform, position);
}
int KZfunc_extracter_write(const char* filename, OMobj_id xform) {
    return ex::write_transform(kExtracter, filename, xform);
}

// Tools 40 and 41 mirror 10 and 11: 40 passes a count with a null radius, 41 a count of 0 with a
// radius. A file name replaces the transform, so the placed tool plays no part in these calls.
int KZfunc_extracter_type40so(OMobj_id in, OMobj_id geom, int fact, int index, const char* filename, int n,
                              OMobj_id out) {
    return ex::select_points(40, 0, 0, in, geom, fact, index, 0, filename, n, nullptr, out);
}
// Shells pass plane where the solid and node forms pass 0, the same rule as in the geometric
// selections.
int KZfunc_extracter_type40sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, const char* filename,
                              int n, OMobj_id out) {
    return ex::select_points(40, 1, 0, in, geom, fact, index, plane, filename, n, nullptr, out);
}
int KZfunc_extracter_type40nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, const char* filename,
                              int n, OMobj_id out) {
    return ex::select_points(40, 2, node_kind, in, geom, fact, index, 0, filename, n, nullptr, out);
}
// With a count of 0, the radius is what limits this selection, so it has to be supplied.
int KZfunc_extracter_type41so(OMobj_id in, OMobj_id geom, int fact, int index, const char* filename,
                              const float* radius, OMobj_id out) {
    return ex::select_points(41, 0, 0, in, geom, fact, index, 0, filename, 0, radius, out);
}
int KZfunc_extracter_type41sh(OMobj_id in, OMobj_id geom, int fact, int index, int plane, const char* filename,
                              const float* radius, OMobj_id out) {
    return ex::select_points(41, 1, 0, in, geom, fact, index, plane, filename, 0, radius, out);
}
int KZfunc_extracter_type41nd(OMobj_id in, OMobj_id geom, int fact, int index, int node_kind, const char* filename,
                              const float* radius, OMobj_id out) {
    return ex::select_points(41, 2, node_kind, in, geom, fact, index, 0, filename, 0, radius, out);
}

// The first 0 asks for properties, where the solv functions pass 1 for results; the second number
// is 0 for solids and 1 for shells. The same pair opens the select_value and search_value calls
// below.
int KZfunc_extracter_used_solidprop(OMobj_id in, OMobj_id geom, int fact, int index, int comp, int* count,
                                    int* candidates, unsigned char** flags, int** lists, float** values) {
    // build_values needs an address for this number, but the property functions have no such
    // output, so it ends here. The solv functions pass the caller's pointer instead.
    int nodes = 0;
    return ex::build_values(0, 0, in, geom, fact, index, 0, comp, &nodes, count, candidates, flags, lists, values);
}
int KZfunc_extracter_used_shellprop(OMobj_id in, OMobj_id geom, int fact, int index, int comp, int* count,
                                    int* candidates, unsigned char** flags, int** lists, float** values) {
    int nodes = 0;
    return ex::build_values(0, 1, in, geom, fact, index, 0, comp, &nodes, count, candidates, flags, lists, values);
}
int KZfunc_extracter_used_solidsolv(OMobj_id in, OMobj_id geom, int fact, int index, int code, int* nodes,
                                    int* count, int* candidates, unsigned char** flags, int** lists, float** values) {
    return ex::build_values(1, 0, in, geom, fact, index, 0, code, nodes, count, candidates, flags, lists, values);
}
// The one function of this group with a plane: the property functions and the solid results pass 0
// there. For a shell result with plane 2 the call starts build_values(1, 1, in, geom, fact, index,
// 2, code, ...).
int KZfunc_extracter_used_shellsolv(OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                                    int* nodes, int* count, int* candidates, unsigned char** flags, int** lists,
                                    float** values) {
    return ex::build_values(1, 1, in, geom, fact, index, plane, code, nodes, count, candidates, flags, lists, values);
}
// range is const here, an input that limits which values are taken. seqtype and seqnums go through
// untouched, and out receives the selection.
int KZfunc_extracter_type5soprop(OMobj_id in, OMobj_id geom, int fact, int index, int code, int seqtype,
                                 int seqnums, const float* range, OMobj_id out) {
    return ex::select_value(0, 0, in, geom, fact, index, 0, code, seqtype, seqnums, range, out);
}
int KZfunc_extracter_type5shprop(OMobj_id in, OMobj_id geom, int fact, int index, int code, int seqtype,
                                 int seqnums, const float* range, OMobj_id out) {
    return ex::select_value(0, 1, in, geom, fact, index, 0, code, seqtype, seqnums, range, out);
}
int KZfunc_extracter_type5sosolv(OMobj_id in, OMobj_id geom, int fact, int index, int code, int seqtype,
                                 int seqnums, const float* range, OMobj_id out) {
    return ex::select_value(1, 0, in, geom, fact, index, 0, code, seqtype, seqnums, range, out);
}
// plane precedes code in both the parameters and the shared call. Both are int, so the compiler
// would not notice if they were swapped.
int KZfunc_extracter_type5shsolv(OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                                 int seqtype, int seqnums, const float* range, OMobj_id out) {
    return ex::select_value(1, 1, in, geom, fact, index, plane, code, seqtype, seqnums, range, out);
}
// The search twin of type5soprop: range is not const and serves as the output, and there is no out
// object. A caller can therefore obtain a range first and then pass it to the matching selection.
int KZfunc_extracter_type5soprop_search(OMobj_id in, OMobj_id geom, int fact, int index, int code, float* range) {
    return ex::search_value(0, 0, in, geom, fact, index, 0, code, range);
}
int KZfunc_extracter_type5shprop_search(OMobj_id in, OMobj_id geom, int fact, int index, int code, float* range) {
    return ex::search_value(0, 1, in, geom, fact, index, 0, code, range);
}
int KZfunc_extracter_type5sosolv_search(OMobj_id in, OMobj_id geom, int fact, int index, int code, float* range) {
    return ex::search_value(1, 0, in, geom, fact, index, 0, code, range);
}
int KZfunc_extracter_type5shsolv_search(OMobj_id in, OMobj_id geom, int fact, int index, int plane, int code,
                                        float* range) {
    return ex::search_value(1, 1, in, geom, fact, index, plane, code, range);
}

// One function covers solids, shells and nodes, since item is an argument here and not part of the
// name. item and plane come before the objects, unlike in the other selections.
int KZfunc_extracter_type6(int item, int plane, OMobj_id in, OMobj_id stl, OMobj_id geom, int fact, int index,
                           OMobj_id xform, OMobj_id out) {
    return ex::select_stl(item, plane, in, stl, geom, fact, index, xform, out);
}
// The counts and both arrays are returned through the arguments, and the STL object is the only
// input.
int KZfunc_extracter_read_stl(OMobj_id stl, int* nnodes, int* nspace, int* nsets, int* ntri, float** points,
                              int** triangles) {
    return ex::read_stl(stl, nnodes, nspace, nsets, ntri, points, triangles);
}
