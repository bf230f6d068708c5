// Field library: meshes with nodes and coordinates, cell sets, node data and cell data, uniform, rectilinear and
// structured grids and transforms, over objects of the object manager. The same data are visible as members by
// name ("nnodes", "nspace", "coordinates.values", "ncell_sets", "cell_set[i].node_connect_list",
// "nnode_data", "node_data[i].values", "ndim", "dims", "npoints", "points", "xform.mat").
// Every call returns 1 on success and anything else on failure, unless said otherwise.
#pragma once

#include "arr.h"
#include "om.h"
#include "omx.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// Cell types
#define FLD_CELL_POINT 1
#define FLD_CELL_LINE 2
#define FLD_CELL_POLYLINE 3
#define FLD_CELL_TRI 4
#define FLD_CELL_QUAD 5
#define FLD_CELL_TET 6
#define FLD_CELL_PYR 7
#define FLD_CELL_PRISM 8
#define FLD_CELL_HEX 9
#define FLD_CELL_POLYTRI 10
#define FLD_CELL_TRI2 11
#define FLD_CELL_QUAD2 12
#define FLD_CELL_POLYHEDRON 19

// Data ids
#define FLD_ID_RGB 667
#define FLD_ID_RADIUS 668
#define FLD_ID_COLOR_IMAGE 669
#define FLD_ID_GLYPH_INDEX 671

int FLDfunc_init(void* a1, void* a2);

// ---- nodes, grids, coordinates, transforms ----
int FLDget_nnodes(OMobj_id field, int* n);
int FLDget_nnodes_n(OMobj_id field, xp_long* n);
int FLDset_nnodes(OMobj_id field, xp_long n);
int FLDget_nspace(OMobj_id field, int* nspace);
int FLDset_nspace(OMobj_id field, int nspace);
int FLDget_ndim(OMobj_id field, int* ndim);
int FLDset_ndim(OMobj_id field, int ndim);
int FLDget_dims(OMobj_id field, int** dims, int* ndim);
int FLDget_dims_n(OMobj_id field, xp_long** dims, int* ndim);
int FLDset_dims(OMobj_id field, const int* dims);
int FLDset_dims_n(OMobj_id field, const xp_long* dims);
int FLDget_npoints(OMobj_id field, xp_long* n);
int FLDset_npoints(OMobj_id field, xp_long n);
int FLDget_points(OMobj_id field, float** points, int* size, int mode);
int FLDget_points_n(OMobj_id field, float** points, xp_long* size, int mode);
int FLDset_points(OMobj_id field, float* points, xp_long size, int mode);
int FLDget_coord(OMobj_id field, float** coord, int* size, int mode);
int FLDget_coord_n(OMobj_id field, float** coord, xp_long* size, int mode);
int FLDset_coord(OMobj_id field, float* coord, xp_long size, int mode);
int FLDget_coord_extent(OMobj_id field, float* min, float* max);
int FLDset_coord_extent(OMobj_id field, const float* min, const float* max);
int FLDreset_coord_extent(OMobj_id field);
int FLDget_coord_units(OMobj_id field, char* buf, int size);
int FLDset_coord_units(OMobj_id field, const char* units);
// < 0 failure, 0 no transform (identity), > 0 present.
int FLDget_xform(OMobj_id field, float* mat);
int FLDset_xform(OMobj_id field, const float* mat);

// ---- cell sets and connectivity ----
int FLDget_ncell_sets(OMobj_id field, int* n);
int FLDset_ncell_sets(OMobj_id field, int n);
int FLDadd_cell_set(OMobj_id field, const char* type_name);
int FLDget_cell_set(OMobj_id field, int index, OMobj_id* cell_set);
int FLDset_cell_set(OMobj_id cell_set, const char* type_name);
int FLDget_cell_set_name(OMobj_id cell_set, char* buf, int size);
int FLDget_cell_set_user_name(OMobj_id cell_set, char* buf, int size);
int FLDset_cell_set_user_name(OMobj_id cell_set, const char* name);
int FLDget_cell_type(OMobj_id cell_set, int* type);
int FLDget_cell_ndim(OMobj_id cell_set, int* ndim);
int FLDget_cell_set_nnodes(OMobj_id cell_set, int* nnodes);
int FLDget_cell_order(OMobj_id cell_set, int* order);
int FLDget_ncells(OMobj_id cell_set, int* n);
int FLDget_ncells_n(OMobj_id cell_set, xp_long* n);
int FLDset_ncells(OMobj_id cell_set, xp_long n);
int FLDget_node_connect(OMobj_id cell_set, int** conn, int* size, int mode);
int FLDget_node_connect_n(OMobj_id cell_set, int** conn, xp_long* size, int mode);
int FLDget_node_connect_w(OMobj_id cell_set, xp_long** conn, xp_long* size, int mode);
// The smallest and the largest node number of the connectivity (0, 0 when it is empty), found once and kept until
// the connectivity changes.
int FLDget_node_connect_range(OMobj_id cell_set, xp_long* lo, xp_long* hi);
// Keeps lo and hi as that range of the connectivity as it is now, found by its writer from the node numbers it
// wrote (the kit then does not read them again for it); 0 when the set has no connectivity or a writer still
// holds it.
int FLDnote_node_connect_range(OMobj_id cell_set, xp_long lo, xp_long hi);
int FLDset_node_connect(OMobj_id cell_set, int* conn, xp_long size, int mode);
int FLDset_node_connect_n(OMobj_id cell_set, int* conn, xp_long size, int mode);
int FLDset_node_connect_w(OMobj_id cell_set, xp_long* conn, xp_long size, int mode);
int FLDget_poly_flag(OMobj_id cell_set, int* flag);
int FLDset_poly_flag(OMobj_id cell_set, int flag);
int FLDget_npolys(OMobj_id cell_set, int* n);
int FLDget_npolys_n(OMobj_id cell_set, xp_long* n);
int FLDset_npolys(OMobj_id cell_set, xp_long n);
int FLDget_poly_connect(OMobj_id cell_set, xp_long** conn, xp_long* size, int mode);
int FLDget_poly_connect_w(OMobj_id cell_set, xp_long** conn, xp_long* size, int mode);
int FLDset_poly_connect(OMobj_id cell_set, xp_long* conn, xp_long size, int mode);
int FLDget_poly_nnodes(OMobj_id cell_set, int** counts, int* size, int mode);
int FLDget_poly_nnodes_n(OMobj_id cell_set, int** counts, xp_long* size, int mode);
int FLDset_poly_nnodes(OMobj_id cell_set, int* counts, xp_long size, int mode);
// Face description of the set's cell type; the three arrays are kit arrays released with ARRfree_f.
int FLDget_cell_faces_n(OMobj_id cell_set, int* nfaces, int** face_nnodes, int** face_ncorners, int** face_table,
                        int* table_len);

// ---- node data ----
int FLDget_node_data_ncomp(OMobj_id field, int* ncomp);
int FLDset_node_data_ncomp(OMobj_id field, int ncomp);
int FLDset_node_data_comp(OMobj_id field, int comp, int veclen, const char* label, const char* units);
int FLDget_node_data_veclen(OMobj_id field, int comp, int* veclen);
int FLDset_node_data_veclen(OMobj_id field, int comp, int veclen);
int FLDget_node_data_type(OMobj_id field, int comp, int* type);
int FLDset_node_data_type(OMobj_id field, int comp, int type);
int FLDget_node_data_label(OMobj_id field, int comp, char* buf, int size);
int FLDset_node_data_label(OMobj_id field, int comp, const char* label);
int FLDget_node_data_units(OMobj_id field, int comp, char* buf, int size);
int FLDset_node_data_units(OMobj_id field, int comp, const char* units);
int FLDget_node_data_id(OMobj_id field, int comp, int* id);
int FLDset_node_data_id(OMobj_id field, int comp, int id);
int FLDget_node_data(OMobj_id field, int comp, int* type, char** data, int* size, int mode);
int FLDget_node_data_n(OMobj_id field, int comp, int* type, char** data, xp_long* size, int mode);
int FLDset_node_data(OMobj_id field, int comp, char* values, int type, xp_long size, int mode);
int FLDget_sub_node_data(OMobj_id field, int comp, int* type, int ndim, int* dims, int* lo, int* hi, char* out);
int FLDget_sub_node_data_n(OMobj_id field, int comp, int* type, int ndim, xp_long* dims, xp_long* lo, xp_long* hi,
                           char* out);
int FLDget_node_data_minmax(OMobj_id field, int comp, char* min, char* max);
int FLDset_node_data_minmax(OMobj_id field, int comp, char* min, char* max, int type);
int FLDget_node_data_minmax_vec(OMobj_id field, int comp, float** min_vec, float** max_vec, int mode);
int FLDcopy_node_minmax(OMobj_id in_field, OMobj_id out_field, int comp_in, int comp_out);
int FLDcopy_node_minmax_vec(OMobj_id in_field, OMobj_id out_field, int comp_in, int comp_out);
int FLDget_node_null_data(OMobj_id field, int comp, int* flag, char* value);
int FLDset_node_null_flag(OMobj_id field, int comp, int flag);
int FLDset_node_null_data(OMobj_id field, int comp, char* value, int type);

// ---- cell data (per cell set) ----
int FLDget_cell_data_ncomp(OMobj_id cell_set, int* ncomp);
int FLDset_cell_data_ncomp(OMobj_id cell_set, int ncomp);
int FLDset_cell_data_comp(OMobj_id cell_set, int comp, int veclen, const char* label, const char* units);
int FLDget_cell_data_veclen(OMobj_id cell_set, int comp, int* veclen);
int FLDset_cell_data_veclen(OMobj_id cell_set, int comp, int veclen);
int FLDget_cell_data_type(OMobj_id cell_set, int comp, int* type);
int FLDset_cell_data_type(OMobj_id cell_set, int comp, int type);
int FLDget_cell_data_label(OMobj_id cell_set, int comp, char* buf, int size);
int FLDset_cell_data_label(OMobj_id cell_set, int comp, const char* label);
int FLDget_cell_data_units(OMobj_id cell_set, int comp, char* buf, int size);
int FLDset_cell_data_units(OMobj_id cell_set, int comp, const char* units);
int FLDget_cell_data_id(OMobj_id cell_set, int comp, int* id);
int FLDset_cell_data_id(OMobj_id cell_set, int comp, int id);
int FLDget_cell_data(OMobj_id cell_set, int comp, int* type, char** data, int* size, int mode);
int FLDget_cell_data_n(OMobj_id cell_set, int comp, int* type, char** data, xp_long* size, int mode);
int FLDset_cell_data(OMobj_id cell_set, int comp, char* values, int type, xp_long size, int mode);
int FLDget_cell_data_minmax(OMobj_id cell_set, int comp, char* min, char* max);
int FLDset_cell_data_minmax(OMobj_id cell_set, int comp, char* min, char* max, int type);
int FLDget_cell_data_minmax_total(OMobj_id field, int comp, char* min, char* max);
int FLDcopy_cell_minmax(OMobj_id cs_in, OMobj_id cs_out, int comp_in, int comp_out);
int FLDget_cell_null_data(OMobj_id cell_set, int comp, int* flag, char* value);
int FLDset_cell_null_flag(OMobj_id cell_set, int comp, int flag);
int FLDset_cell_null_data(OMobj_id cell_set, int comp, char* value, int type);

// ---- named values on parameter objects ----
int FLDset_int(OMobj_id obj, const char* name, int val);
int FLDget_int(OMobj_id obj, const char* name, int* val);
int FLDset_long(OMobj_id obj, const char* name, xp_long val);
int FLDget_long(OMobj_id obj, const char* name, xp_long* val);
int FLDset_array_long(OMobj_id obj, const char* name, xp_long count, xp_long* array, int mode);
int FLDset_array_float(OMobj_id obj, const char* name, xp_long count, float* array, int mode);
int FLDget_array_float(OMobj_id obj, const char* name, float** array, int* count, int mode);
int FLDget_array_float_n(OMobj_id obj, const char* name, float** array, xp_long* count, int mode);
int FLDget_array_long(OMobj_id obj, const char* name, xp_long** array, xp_long* count, int mode);
int FLDadd_float_array(OMobj_id obj, const char* name, xp_long count);

// ---- sequence numbers of a field's parts ("Mesh", "Node_Data") ----
int FLDget_subelem_seq(OMobj_id field, const char* part, int* seq);

// ---- mesh information for the mapping routines ----
// Nodes, coordinates and cell sets of a field at the time of the call, valid until FLDfree_mesh_info. Arrays
// already of the type given here are the field's own, held for reading and not copied: what later replaces or
// resizes them leaves the handle's values as they were, a write into them in place shows through.

namespace kz::kit {
void release_held(void* kit_array);
}
// Values of a mesh information handle: a kit array held for reading (released with the handle), or values of the
// handle's own (a conversion, or given by whoever fills the handle). Read like a vector; writing an element makes
// the values the handle's own first. 64-bit values (connectivity) may be held as the field keeps them, 32-bit:
// readers that take those read narrow(); the first read of the values themselves widens them into values of the
// handle's own (not from several threads at once).
template <class T>
class FLDmesh_values {
public:
    FLDmesh_values() = default;
    FLDmesh_values(const FLDmesh_values&) = delete;
    FLDmesh_values& operator=(const FLDmesh_values&) = delete;
    FLDmesh_values(FLDmesh_values&& o) noexcept { *this = std::move(o); }
    FLDmesh_values& operator=(FLDmesh_values&& o) noexcept {
        if (this != &o) {
            drop();
            own_ = std::move(o.own_);
            held_ = o.held_;
            narrow_ = o.narrow_;
            n_ = o.n_;
            o.held_ = nullptr;
            o.narrow_ = nullptr;
            o.n_ = 0;
        }
        return *this;
    }
    ~FLDmesh_values() { drop(); }
    FLDmesh_values& operator=(std::vector<T> v) {
        drop();
        own_ = std::move(v);
        return *this;
    }
    // Takes a kit array fetched for reading, of n values.
    void hold(T* kit_array, size_t n) {
        drop();
        held_ = kit_array;
        n_ = n;
    }
    // Takes a kit array of n 32-bit values fetched for reading, for values of a wider type.
    void hold_narrow(int32_t* kit_array, size_t n) {
        static_assert(sizeof(T) > sizeof(int32_t) && std::is_integral_v<T>);
        drop();
        narrow_ = kit_array;
        n_ = n;
    }
    // The 32-bit values held, or null when the values are of their own type.
    const int32_t* narrow() const { return narrow_; }
    const T* data() const {
        widen();
        return held_ ? held_ : own_.data();
    }
    size_t size() const { return held_ || narrow_ ? n_ : own_.size(); }
    bool empty() const { return size() == 0; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    const T& operator[](size_t i) const { return data()[i]; }
    T& operator[](size_t i) { return own()[i]; }
    std::vector<T>& own() {
        widen();
        if (held_) {
            std::vector<T> copy(held_, held_ + n_);
            drop();
            own_ = std::move(copy);
        }
        return own_;
    }
    friend bool operator==(const FLDmesh_values& a, const std::vector<T>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void widen() const {
        if constexpr (sizeof(T) > sizeof(int32_t) && std::is_integral_v<T>) {
            if (!narrow_) return;
            own_.assign(narrow_, narrow_ + n_);
            kz::kit::release_held(narrow_);
            narrow_ = nullptr;
            n_ = 0;
        }
    }
    void drop() {
        if (held_) kz::kit::release_held(held_);
        if (narrow_) kz::kit::release_held(narrow_);
        held_ = nullptr;
        narrow_ = nullptr;
        n_ = 0;
        own_.clear();
    }
    mutable std::vector<T> own_;
    T* held_ = nullptr;
    mutable int32_t* narrow_ = nullptr;
    mutable size_t n_ = 0;
};

struct FLDmesh_cell_set {
    int cell_type = 0;
    int cell_ndim = 0;
    int cell_nnodes = 0;
    int cell_order = 1;
    int poly_flag = 0;
    xp_long ncells = 0;
    FLDmesh_values<xp_long> connect;    // ncells * cell_nnodes (poly sets: poly connectivity)
    // The range of every node number in the connectivity list, when the kit knows it (it keeps it with the list
    // until the list changes; unknown while the list is held for writing).
    bool ids_known = false;
    xp_long ids_lo = 0, ids_hi = -1;
    // The list's change stamp while nobody holds it for writing, else -1: the list holds the same node numbers for
    // as long as its block and stamp stay the same.
    int64_t connect_stamp = -1;
    std::vector<int> poly_nnodes;       // nodes per polygon (type 19)
    xp_long npolys = 0;
    std::string name;
    std::string user_name;
};
struct FLDmesh_info {
    xp_long nnodes = 0;
    int nspace = 3;
    FLDmesh_values<float> coord;        // nnodes * nspace; empty for a grid given by its axes (below)
    // A uniform or rectilinear grid gives its node positions by axes: naxes (1 to 3) axes of axis_dims[a] nodes,
    // x fastest; axis[a] holds coordinate a of the positions along axis a (empty for an axis beyond nspace, whose
    // coordinate is 0). kz::kit::fld_mesh_coord fills coord from them for a caller that needs every node's.
    int naxes = 0;
    xp_long axis_dims[3] = {1, 1, 1};
    std::vector<float> axis[3];
    std::vector<FLDmesh_cell_set> cell_sets;
    // A 2D or 3D grid without cell sets (uniform, rectilinear or structured): its node dims, x fastest.
    // Its cells are the quadrilaterals or hexahedra between neighbouring nodes; no connectivity is built.
    int grid_ndim = 0;
    xp_long grid_dims[3] = {0, 0, 0};
};
// Returns 1 and a handle, or 0 (handle NULL) when the field has no nodes, or is a grid without cell sets whose
// dims are not 2 or 3 axes of at least 2 nodes each with nnodes as their product. A field of nodes without cell
// sets and without grid is a field of points: its nodes and no cell sets.
int FLDget_mesh_info(OMobj_id field, void** handle);
void FLDfree_mesh_info(void* handle);

namespace kz::kit {
// Explicit coordinates (nspace floats a node, x fastest) of a grid given by its axes, as in FLDmesh_info.
void fld_axes_coord(int ndim, const xp_long* dims, const std::vector<float> (&axis)[3], int nspace,
                    std::vector<float>& out);
// Fills the explicit coordinates of a mesh information handle whose grid is given by its axes (1; 0 no handle).
int fld_mesh_coord(void* handle);
// Number and names of cell types: "Point" 1 ... "Hex" 9, "Tetra" = "Tet"; 0 / NULL when unknown.
int fld_cell_type_from_name(const char* name);
const char* fld_cell_type_name(int type);
int fld_cell_type_ndim(int type);
int fld_cell_type_nnodes(int type);
// The coordinates of field `from` (nnodes and nspace already those of `from`) or the node connectivity list of cell
// set `from_set` (ncells and the cell type already those of `from_set`) held by `to` too, without a copy
// (kz::kit::share_array: a change of either later never shows in the other). 1, or 0 when nothing was shared.
int fld_share_coord(OMobj_id to, OMobj_id from);
int fld_share_node_connect(OMobj_id to_set, OMobj_id from_set);
// The keys (kz::kit::array_key) of the coordinates of a field and of the node connectivity list of a cell set;
// false when there is no such array or it is being written.
bool fld_coord_key(OMobj_id field, ArrayKey& key);
bool fld_node_connect_key(OMobj_id cell_set, ArrayKey& key);
// Whether the range of node data component `comp` (as FLDget_node_data_minmax reports it) is known without a pass
// over its values: pinned, or found before and kept with the values since.
bool fld_node_range_known(OMobj_id field, int comp);
// Hands the kit the range of a scalar component without null values found by a caller that read every value
// (the smallest and the largest; none of the values may be a NaN): kept with the values as if the kit had found
// it, until they change. False (nothing kept) for a vector component, one with null values, values held for
// writing, or a range already pinned.
bool fld_note_node_range(OMobj_id field, int comp, double lo, double hi);
}  // namespace kz::kit

// ---- field classes (views for the binding classes) ----
// Each view class is described once, by a member list X(view type, member, V path) in V order, that expands into
// the member declarations here and the constructor's initialisers in fld.cpp. Every class also answers its own
// name, and the further names listed with its definition there, through named_class_ptr.
#define FLD_MEMBERS_Data_Array(X)                                                                           \
    X(OMXint, veclen, "veclen") X(OMXobj, values, "values") X(OMXstr, labels, "labels")                     \
    X(OMXstr, units, "units") X(OMXint, id, "id") X(OMXint, null_flag, "null_flag")
#define FLD_MEMBERS_Cell_Set(X)                                                                             \
    X(OMXstr, cell_name, "cell_name") X(OMXstr, user_name, "user_name") X(OMXint, cell_type, "cell_type")   \
    X(OMXint, cell_ndim, "cell_ndim") X(OMXint, cell_nnodes, "cell_nnodes")                                 \
    X(OMXint, cell_order, "cell_order") X(OMXint, poly_flag, "poly_flag") X(OMXlong, ncells, "ncells")      \
    X(OMXobj, node_connect_list, "node_connect_list") X(OMXint, ncell_data, "ncell_data")                   \
    X(FLD_Data_Array_array, cell_data, "cell_data")
#define FLD_MEMBERS_Mesh(X)                                                                                 \
    X(OMXlong, nnodes, "nnodes") X(OMXint, nspace, "nspace")                                                \
    X(OMXobj, coordinates_values, "coordinates.values") X(OMXint, ncell_sets, "ncell_sets")                 \
    X(FLD_Cell_Set_array, cell_set, "cell_set")
#define FLD_MEMBERS_Mesh_Rect(X)                                                                            \
    X(OMXlong, nnodes, "nnodes") X(OMXint, nspace, "nspace") X(OMXint, ndim, "ndim") X(OMXobj, dims, "dims") \
    X(OMXlong, npoints, "npoints") X(OMXobj, points, "points") X(OMXint, ncell_sets, "ncell_sets")          \
    X(FLD_Cell_Set_array, cell_set, "cell_set")
#define FLD_MEMBERS_Node_Data(X) X(OMXint, nnode_data, "nnode_data") X(FLD_Data_Array_array, node_data, "node_data")
#define FLD_MEMBERS_Cell_Data(X)

#define FLD_VIEW_MEMBER_DECL(T, member, path) T member;
// The view class FLD_<V type> of a V field type.
#define FLD_VIEW_CLASS(VTYPE)                                                                              \
    class FLD_##VTYPE : public virtual OMXgroup {                                                          \
    public:                                                                                                \
        FLD_##VTYPE(OMobj_id parent, const char* name, int mode, OMXobj* parent_view,                      \
                    const char* type = #VTYPE);                                                            \
        void* named_class_ptr(const char* name) override;                                                  \
        FLD_MEMBERS_##VTYPE(FLD_VIEW_MEMBER_DECL)                                                          \
    };
// A group array of FLD_<V type> elements.
#define FLD_VIEW_ARRAY(VTYPE)                                                                              \
    class FLD_##VTYPE##_array : public OMXgroup_array {                                                    \
    public:                                                                                                \
        FLD_##VTYPE##_array(OMobj_id parent, const char* name, int mode, OMXobj* parent_view)              \
            : OMXgroup_array(parent, name, mode, parent_view) {}                                           \
        OMXobj* create_element(OMobj_id elem) override;                                                    \
        FLD_##VTYPE* operator[](int64_t index);                                                            \
    };

FLD_VIEW_CLASS(Data_Array)
FLD_VIEW_ARRAY(Data_Array)
FLD_VIEW_CLASS(Cell_Set)
FLD_VIEW_ARRAY(Cell_Set)
FLD_VIEW_CLASS(Mesh)
FLD_VIEW_CLASS(Mesh_Rect)
FLD_VIEW_CLASS(Node_Data)
FLD_VIEW_CLASS(Cell_Data)

class FLD_Field : public FLD_Mesh, public FLD_Node_Data {
public:
    FLD_Field(OMobj_id parent, const char* name, int mode, OMXobj* parent_view, const char* type = "Field");
    void* named_class_ptr(const char* name) override;
};
