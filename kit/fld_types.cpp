// V types of the field library, loaded into every fresh object manager.
#include <string_view>

#include "fld_names.h"
#include "gfx_gd.h"
#include "om_internal.h"

namespace kz::kit::detail {

namespace {

namespace fldn = kz::kit::fldn;

// Holds the V text of the field types, checks it at compile time against the shared member names,
// and loads it at run time. Later groups build on earlier ones: Cell_Set holds Data_Array
// elements, Mesh joins Grid and Cells, and Field adds Node_Data to a Mesh. Node_Data ties nvals to
// an nnodes it does not declare itself, so it has to be combined with a Grid group. load_prelude
// runs this text before the view types, because View has an Xform member.
constexpr std::string_view kFieldTypes = R"V(
group Xform {
  float mat[16] = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1};
  float xlate[3];
  float center[3];
  float ocenter[3];
  float dcenter[3];
  int xform_set = 0;
};
group Data_Array {
  long nvals = 0;
  int veclen = 1;
  int id = 0;
  string labels = "";
  string units = "";
  float values[nvals][veclen];
  int null_flag = 0;
  double null_value = 0;
  int minmax_set = 0;
  double min = 0;
  double max = 0;
  int minmax_vec_set = 0;
  float min_vec[veclen];
  float max_vec[veclen];
};
group Cell_Set {
  string cell_name = "";
  string user_name = "";
  int cell_type = 0;
  int cell_ndim = 0;
  int cell_nnodes = 0;
  int cell_order = 1;
  int poly_flag = 0;
  int cell_data_set = 0;
  long ncells = 0;
  long node_connect_list[ncells * cell_nnodes];
  long npolys = 0;
  long poly_connect_list[];
  int poly_nnodes[npolys];
  int cell_data_type = 4;
  int ncell_data = 0;
  Data_Array cell_data[ncell_data] { nvals => <-.<-.ncells; };
};
group Grid {
  int grid_type = 0;
  long nnodes = 0;
  int nspace = 3;
  group coordinates {
    float values[nnodes][nspace];
    string units = "";
    int extent_set = 0;
    float min[3];
    float max[3];
  };
  Xform xform;
};
group Grid_Unif : Grid {
  grid_type = 1;
  int ndim = 3;
  int dims[ndim];
  long npoints = 2;
  float points[npoints][nspace];
  group coordinates {
    float values[];
    string units = "";
    int extent_set = 0;
    float min[3];
    float max[3];
  };
};
group Grid_Rect : Grid_Unif {
  grid_type = 2;
  npoints = 0;
};
group Grid_Struct : Grid {
  grid_type = 3;
  int ndim = 3;
  int dims[ndim];
};
group Cells {
  int ncell_sets = 0;
  Cell_Set cell_set[ncell_sets];
};
group Node_Data {
  int node_data_type = 4;
  int nnode_data = 0;
  Data_Array node_data[nnode_data] { nvals => <-.<-.nnodes; };
};
group Cell_Data { };
group Mesh : Grid, Cells { };
group Mesh_Unif : Grid_Unif, Cells { };
group Mesh_Rect : Grid_Rect, Cells { };
group Mesh_Struct : Grid_Struct, Cells { };
group Field : Mesh, Node_Data, Cell_Data { };
group Field_Unif : Mesh_Unif, Node_Data, Cell_Data { };
group Field_Rect : Mesh_Rect, Node_Data, Cell_Data { };
group Field_Struct : Mesh_Struct, Node_Data, Cell_Data { };
)V";

// Whether the schema declares a member of that name: the name as a word, followed by its dims, value, body or end.
constexpr bool declares(std::string_view schema, std::string_view name) {
    auto word = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
    // For cell_data the search passes cell_data_set and cell_data_type, where an underscore
    // follows, then ncell_data, where a letter stands in front, and succeeds at cell_data[.
    for (size_t at = schema.find(name); at != std::string_view::npos; at = schema.find(name, at + 1)) {
        if (at > 0 && word(schema[at - 1])) continue;
        size_t end = at + name.size();
        while (end < schema.size() && schema[end] == ' ') ++end;
        // A name used as an array size, as in [nnodes], is passed over because a closing bracket
        // follows it.
        if (end < schema.size() && (schema[end] == '[' || schema[end] == '=' || schema[end] == ';' || schema[end] == '{'))
            return true;
    }
    return false;
}

// One assertion per listed name, so a failed build tells which member is absent. Both the schema
// and declares must stay constexpr for this.
#define KZ_FLD_DECLARED(n) static_assert(declares(kFieldTypes, fldn::n), "the field types do not declare " #n);
KZ_FLD_MEMBER_NAMES(KZ_FLD_DECLARED)
#undef KZ_FLD_DECLARED

}  // namespace

void load_prelude() {
    bool ok = true;
    auto stmts = parse_v(std::string(kFieldTypes), "field types", true, ok);
    ExecCtx ctx;
    ctx.loader = true;
    ctx.origin = "field types";
    exec_stmts(at(S().root), stmts, ctx);
    // Parsing and execution fail separately, hence two flags. Whatever parse_v returned has been
    // executed even if ok is false, and a failure is only reported: the view types are still
    // loaded.
    if (!ok || !ctx.ok) kit_report("the field types did not load");
    // the view types: their update is the kit's own
    OMadd_named_func(reinterpret_cast<void*>(&GDview_update), OMstr_to_name("GDview_update"));
    // A fresh flag and context keep a failure in the field types from being reported against the
    // view types too.
    bool view_ok = true;
    auto view_stmts = parse_v(kz::gfx::view_types(), "view types", true, view_ok);
    ExecCtx view_ctx;
    view_ctx.loader = true;
    view_ctx.origin = "view types";
    exec_stmts(at(S().root), view_stmts, view_ctx);
    if (!view_ok || !view_ctx.ok) kit_report("the view types did not load");
}

}  // namespace kz::kit::detail
