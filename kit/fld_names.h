// Member names of the field types (Grid, Cell_Set, Data_Array, ...), shared by their V schema and the field
// library: the field library names members only through these constants, and kit/fld_types.cpp checks at compile
// time that its schema declares every one, so a misspelt member name fails to compile on either side.
#pragma once

#define KZ_FLD_MEMBER_NAMES(X) \
    X(nnodes) X(nspace) X(coordinates) X(values) X(units) X(extent_set) X(min) X(max) X(xform) X(mat) \
    X(xlate) X(center) X(ocenter) X(dcenter) X(xform_set) X(grid_type) X(ndim) X(dims) X(npoints) X(points) \
    X(ncell_sets) X(cell_set) X(nnode_data) X(node_data) X(node_data_type) X(cell_name) X(user_name) \
    X(cell_type) X(cell_ndim) X(cell_nnodes) X(cell_order) X(poly_flag) X(cell_data_set) X(ncells) \
    X(node_connect_list) X(npolys) X(poly_connect_list) X(poly_nnodes) X(cell_data_type) X(ncell_data) \
    X(cell_data) X(nvals) X(veclen) X(id) X(labels) X(null_flag) X(null_value) X(minmax_set) \
    X(minmax_vec_set) X(min_vec) X(max_vec)

namespace kz::kit::fldn {

#define KZ_FLD_NAME_CONSTANT(n) inline constexpr const char n[] = #n;
KZ_FLD_MEMBER_NAMES(KZ_FLD_NAME_CONSTANT)
#undef KZ_FLD_NAME_CONSTANT

}  // namespace kz::kit::fldn
