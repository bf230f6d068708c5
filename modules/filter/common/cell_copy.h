// What the result modules that show element groups share (cell2node_solv, cell2node_prop, select_vect and the
// process display): the group selection and cell copy, the output reset, unit flag arrays, the node-value
// component averaged from cell values and the name and unit under which the published values reach a legend.
#pragma once

#include <string>
#include <vector>

#include "arr.h"
#include "om.h"
#include "util_map.h"

namespace kz::cellcopy {

// A kit array fetched by the caller, released on destruction.
template <typename T>
struct KitArray {
    T* p = nullptr;
    xp_long n = 0;
    KitArray() = default;
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;
    ~KitArray() { reset(); }
    void reset();
    char** bytes() { return reinterpret_cast<char**>(&p); }
};
void release_array(void* p);
template <typename T>
void KitArray<T>::reset() {
    release_array(p);
    p = nullptr;
    n = 0;
}

// Bits of the group selection word that name a group of the cell set: solid bone, other and rubber groups
// (bits 0-29), shell bone and other groups (bits 0-19).
constexpr int kSolidGroups = 0x3FFFFFFF;
constexpr int kShellGroups = 0x000FFFFF;

// The cell copy of `module` (its name in the reports): all nodes of `in` and, of cell set `set` of `in` (the
// shell set when `shell`, with the element keys shprop of `geom`, else the solid set with soprop), the cells
// whose key shares a bit with the group selection word, in input order, as the only cell set of `out` (its
// coordinates and, when every cell is kept, its connectivity list held by both fields rather than copied; a copied
// list in 32-bit node numbers where they fit). The
// selected count is the number of such cells found, so the output and both masks follow the cells there are;
// cell_mask gets one byte per cell of the set, node_mask (when given) one per node, 1 for the selected cells and
// the nodes they use. `blocks`, when given, gets the node-block notes of the copied cells for average_cells (its
// cell count -1 where the cells were not noted: a list held rather than copied, or every cell copied). 1 when
// built; 0 when `in` has no nodes (nothing done); -1 after a reported failure (the masks are then empty, `out`
// keeps what was written).
int copy(const char* module, bool shell, OMobj_id in, OMobj_id geom, int word, int set, OMobj_id out, int* nnodes,
         int* nselect, std::vector<unsigned char>* cell_mask, std::vector<unsigned char>* node_mask,
         kz::util::NodeBlocks* blocks = nullptr);

// What copy() made for a module's output, kept between the module's updates, and the key of everything it depends
// on: the source's connectivity list, element keys and coordinates, the output's connectivity list and coordinates
// as the copy left them (kz::kit::array_key: a change of any of them in place, or a write by anyone else, gives
// another key), the selection (kind, set, group bits) and the source's node and cell counts.
struct KeptCopy {
    kz::kit::ArrayKey conn, keys, coord, out_conn, out_coord;
    bool shell = false;
    int set = -1, bits = 0;
    xp_long nnodes = 0, ncells = 0, nselect = 0;
    bool valid = false;
    // what the copy found: one byte a cell of the set (1 selected) and the copied cells' node-block notes
    std::vector<unsigned char> cell_mask;
    kz::util::NodeBlocks blocks;
    // frees what is kept
    void drop() { *this = KeptCopy{}; }
};

// copy() (without a node mask) for a module that keeps its output's cells in `kept`: while kept's key is that of
// the inputs and the output now, the output keeps the cells it holds (its coordinates shared afresh only when
// either side's changed) and nothing is copied; otherwise `out` is emptied (clear) and the copy made again, kept
// then holding its key. Afterwards kept.cell_mask and kept.blocks are what copy() gives cell_mask and blocks, the
// same bytes either way; the answers are copy()'s (on -1 kept is empty).
int copy_kept(const char* module, bool shell, OMobj_id in, OMobj_id geom, int word, int set, OMobj_id out,
              int* nnodes, int* nselect, KeptCopy& kept);

// Empties a field: 0 nodes, nspace 3, no node data, no cell sets (the kit's answers are not looked at).
int clear(OMobj_id out);

// The first entries, up to `max`, of the int array member `name` of `parent`, as many as the kit holds. False
// when the array cannot be read.
bool read_flags(OMobj_id parent, const char* name, int max, std::vector<int>& flags);
// Entry i of a flag array; 0 for an index beyond it.
inline int flag_at(const std::vector<int>& flags, int i) {
    return i >= 0 && i < static_cast<int>(flags.size()) ? flags[i] : 0;
}

// The vectors of node list n ("L<n>_data" below the result field `in`) spread over its nn nodes (3 per node, 0
// where the list names none; entries outside the nodes are skipped, a node listed twice keeps its last vector),
// with the label of the list's vectors (empty for a list without nodes; `label` holds label_size bytes). 1 read;
// 0 when the list's vectors are not 3 long (no report); -1 after a report in the name of `module`.
int read_node_list(const char* module, OMobj_id in, int n, int nn, std::vector<float>& vec, char* label,
                   int label_size);

// Node-data component 0 of `out` as the only one: float, vector length 1, `label`, empty units, null flag off,
// every value 0; `values` holds it writable (as many values as nodes). nullptr when made, else the name of the
// kit call that failed ("FLDset_node_data_ncomp", "FLDset_node_data_type", "FLDset_node_data_comp",
// "FLDget_node_data", "FLDset_node_null_flag").
const char* node_scalar(OMobj_id out, const char* label, KitArray<float>& values);
// The values of cell set 0 of `out` (one per cell) averaged onto its nodes with the kit's cell-to-node conversion
// (`order` passed through), then every node value clamped into [lo, hi]; `blocks`: copy's notes of those cells,
// which spare the conversion a pass over them. nullptr when done, else the failed call: "FLDget_mesh_info" or
// "KZutilmap_cell_to_node".
const char* average_cells(OMobj_id out, const float* cell_values, int order, float lo, float hi, float* node_values,
                          xp_long nnodes, const kz::util::NodeBlocks* blocks = nullptr);

// The label of the one component `out` publishes: cell set 0's cell-data component 0 when `cells`, else node-data
// component 0 (`label` holds label_size bytes). False when there is none.
bool published_label(OMobj_id out, bool cells, char* label, int label_size);
// That component named for a person: `name` as its label and `units` as its units, where a legend takes its
// title. False when either could not be set.
bool name_published(OMobj_id out, bool cells, const char* name, const std::string& units);
// The unit of the result values that are lengths (displacements, relative displacements): the solver stores
// them in mm, and no display converts them.
inline constexpr const char* kLengthUnits = "mm";
// That component named by the fringe item whose values it holds (kz::result_items::fringe_item_name with the
// place `node`, `comp`, `elem` and its label): the item's name in the language, a node vector's element with its
// axis unless `magnitude` or `elem` is no element (below 0), and the unit its values are in now (the display's
// pressure or load unit when `converted`, else the stored one). A component that holds no item, or nothing
// published, keeps its label and answers true; false when a name could not be set.
// `version` is the solver generation of the result field the values come from (result_version).
bool name_result_item(OMobj_id out, bool shell, bool cells, int node, int comp, int elem, bool magnitude,
                      bool converted, int unit_pres, int unit_load, int version);
// The solver generation of a result field: 2 when a cell set holds the element angles ("cosine"), which only the
// second generation's results have, else 1.
int result_version(OMobj_id result);

}  // namespace kz::cellcopy
