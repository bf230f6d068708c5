// What the project-file loaders share: the walk through a geometry file, filling kit fields from a bounded
// reader, and bounds on the arrays the parameter store hands out.
#pragma once

#include <cstdint>
#include <cstdio>

#include "futil/KZbinio.h"
#include "om.h"

namespace kz::files {

// ---- geometry file navigation ----

// The header of a geometry file: the analysis-part flag and the six counts of the part before material
// assignment.
struct GeomBefore {
    int32_t reconst = 0;
    int32_t nnodes = 0, nsolid = 0, nshell = 0, nkind = 0, nshkey = 0, nspeckey = 0;
};

// The header of the analysis part, with its five property tables.
struct GeomAfter {
    int32_t nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0;
    int32_t ngaps[3] = {};    // gap-node entries, gap-shell entries, gap groups
    int32_t ntouchs[3] = {};  // contact entries, contact groups, sp_limit pairs
    int32_t ntruss[2] = {};   // truss entries, truss groups
    int32_t nprop = 0;
    int32_t tables[5][10] = {};  // bones_solid, bones_shell, others_solid, others_shell, rubb_solid
};

// Magic and the seven header words. false on a short read, another magic or a negative count.
bool geom_read_header(BinReader& r, GeomBefore* b);
// Moves over the arrays before the rotation and reads centre and matrix (null: skipped).
bool geom_skip_before_arrays(BinReader& r, const GeomBefore& b, double* centre, double* matrix);
// Moves over the special-material items: their five words are read, their lists skipped by type.
bool geom_skip_spec_items(BinReader& r, const GeomBefore& b);
// The whole way from the start of the file to the analysis part's header: header, before arrays (keeping
// centre and matrix when asked), special items. The analysis flag must be 0 or 1.
bool geom_to_after(BinReader& r, GeomBefore* b, double* centre = nullptr, double* matrix = nullptr);
// The analysis part's header and tables. false on a short read or a negative count.
bool geom_read_after(BinReader& r, GeomAfter* a);
// Moves over coordinates, connectivity and property numbers of the analysis part.
bool geom_skip_after_arrays(BinReader& r, const GeomAfter& a);
// Moves over the gap, contact, sp_limit and truss groups, checking every group against the totals, to the
// bone-axis block.
bool geom_skip_groups(BinReader& r, const GeomAfter& a);
// A single bone group recorded as 1 is given the model's solid count.
void geom_repair_single_group(GeomAfter* a);
// The groups, sp_limit pairs and bulk arrays that follow the analysis header fit in what remains of the file.
bool geom_after_fits(const BinReader& r, const GeomAfter& a);
// Header, before part and analysis header of a reconstructed model whose before counts nnodes, nsolid, nkind
// and nshkey are at least 1 (test_after: the analysis nnodes, nprop and nsolid too), with the bulk arrays and
// groups known to fit and the single-group count repair applied.
bool geom_open_after(BinReader& r, GeomBefore* b, GeomAfter* a, bool test_after);
// Entries 4-15 of the geometry count record from the analysis header.
void geom_fill_info(const GeomAfter& a, int32_t* info);
// int32 words a list entry of a special-material item takes, by type (list 0 or 1); 0 for no list.
int spec_width(int type, int list);
// Entries above 0 of a table.
int32_t geom_count_used(const int32_t table[10]);

// ---- kit fields ----

// Empties a field: no cell sets, no nodes.
bool field_reset(OMobj_id field);
// n nodes in 3-space whose coordinates are read from r (3 float32 a node).
bool field_read_coords(OMobj_id field, BinReader& r, int64_t n);
bool field_set_coords(OMobj_id field, const float* xyz, int64_t n);
// Adds a cell set of the kit type with a user name and ncells cells of nper node numbers, read from r as int32
// or copied from conn, kept as 32-bit numbers in the kit's connectivity.
bool field_read_cells(OMobj_id field, BinReader& r, const char* type, const char* user, int64_t ncells, int nper);
bool field_add_cells(OMobj_id field, const char* type, const char* user, const int32_t* conn, int64_t ncells,
                     int nper);

// Copies the bytes [from, to) of in to out, at out's position.
bool copy_range(std::FILE* in, std::FILE* out, uint64_t from, uint64_t to);

// ---- arrays of the parameter store ----

// true when the array item "name" of grp holds at least n elements (n <= 0: nothing to hold).
bool holds(OMobj_id grp, const char* name, int64_t n);

}  // namespace kz::files
