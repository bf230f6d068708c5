// Narrow views of the reconstructed analysis model of a geometry file, all taken from its analysis coordinates
// (coords3) and its tetrahedra: the outer surface as a field with per-node flags, plain node and face arrays,
// and the mesh-filter records of the solver-deck writer.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "KZfiles.h"
#include "arr.h"
#include "files_internal.h"
#include "fld.h"
#include "utilmap/KZutilmap.h"

using namespace kz::files;

namespace {

// A kit array released on every path unless handed on.
struct KitRelease {
    // Frees with the kit's own ARRfree, as the arrays come from the kit and not from malloc.
    void operator()(void* p) const { ARRfree(p); }
};
using KitFaces = std::unique_ptr<xp_long, KitRelease>;

// The model's header read and tested, the reader standing at coords3.
bool to_coords3(kz::BinReader& r, GeomAfter* a, bool test_after) {
    GeomBefore b;
    // The skip passes coords1 and coords2, 12 bytes a node each. It counts on geom_open_after
    // leaving the reader right behind the analysis header.
    return geom_open_after(r, &b, a, test_after) && r.skip(24ull * a->nnodes);
}

bool read_ints(kz::BinReader& r, std::vector<int32_t>& v, int64_t n) {
    // Tested before the resize, so the vector cannot grow beyond what the file could fill.
    if (!r.fits(n, 4)) return false;
    v.resize(static_cast<size_t>(n));
    return r.i32s(v.data(), v.size());
}

// Every node number of a list names one of the model's nodes.
bool in_range(const std::vector<int32_t>& list, int32_t nnodes) {
    // An empty list passes, which lets a model without shells through.
    for (int32_t v : list)
        if (v < 0 || v >= nnodes) return false;
    return true;
}

// The faces that belong to one tetrahedron only, as a kit array of 3 node numbers a face.
bool outer_faces(int32_t nnodes, const std::vector<int32_t>& solist, int* nfaces, KitFaces& faces) {
    // The node numbers come from the file and later serve as indices, so they are tested before
    // the face search sees them.
    if (!in_range(solist, nnodes)) return false;
    // The kit call takes xp_long node numbers, so the 32-bit list is widened first.
    const std::vector<xp_long> wide(solist.begin(), solist.end());
    xp_long* f = nullptr;
    const int rc = KZutilmap_external_faces(nnodes, static_cast<int>(solist.size() / 4), wide.data(), nfaces, &f);
    // Ownership is taken before the result is tested, so an array handed out by a failed call is
    // released too.
    faces.reset(f);
    return rc == 1 && f && *nfaces > 0;
}

// One cell set of triangles, the face array handed over to the kit.
bool set_faces(OMobj_id field, const char* user, int nfaces, KitFaces& faces) {
    // The cell type and the cell count are set before the connectivity. After success faces is
    // empty, so a caller that still needs the node numbers must read them beforehand.
    OMobj_id cs = OMnull_obj;
    if (FLDset_ncell_sets(field, 1) != 1 || FLDget_cell_set(field, 0, &cs) != 1 || FLDset_cell_set(cs, "Tri") != 1 ||
        FLDset_ncells(cs, nfaces) != 1)
        return false;
    if (user && FLDset_cell_set_user_name(cs, user) != 1) return false;
    // OM_SET_ARRAY_FREE passes the array to the kit. Our pointer lets go only after the call has
    // worked; on an earlier return KitRelease frees it.
    if (FLDset_node_connect_w(cs, faces.get(), 3 * xp_long{nfaces}, OM_SET_ARRAY_FREE) != 1) return false;
    faces.release();
    return true;
}

// One byte component of node data over the field's nodes, copied from flags.
bool set_byte_flags(OMobj_id field, const char* label, const std::vector<unsigned char>& flags) {
    if (FLDset_node_data_ncomp(field, 1) != 1 || FLDset_node_data_comp(field, 0, 1, label, "") != 1 ||
        FLDset_node_data_type(field, 0, DTYPE_BYTE) != 1)
        return false;
    int type = DTYPE_BYTE;
    char* data = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(field, 0, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data) return false;
    // The kit reports the type and size of the array it hands out; both are tested so that the
    // copy stays within it.
    const bool ok = type == DTYPE_BYTE && size >= static_cast<xp_long>(flags.size());
    if (ok) std::memcpy(data, flags.data(), flags.size());
    // Needed whether or not the copy was made, since the array was obtained for writing.
    ARRfree(data);
    return ok;
}

template <class T>
T* new_block(int64_t n) {
    // Returns null both for n of 0 or less and for a failed allocation, so callers handle an empty
    // array before they call or know that n is positive.
    return n > 0 ? static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(n))) : nullptr;
}

// n values into a new block of the record (none for n 0).
template <class T>
bool read_block(kz::BinReader& r, T** out, int64_t n) {
    *out = nullptr;
    if (n <= 0) return true;
    // If reading fails after this point the block stays in *out, and the owner of the record has
    // to release it.
    if (!r.fits(n, sizeof(T)) || !(*out = new_block<T>(n))) return false;
    // Both element types are four bytes wide; the test decides whether the values are read as
    // floats or integers.
    if constexpr (sizeof(T) == 4 && std::is_floating_point_v<T>)
        return r.f32s(*out, static_cast<size_t>(n));
    else
        return r.i32s(*out, static_cast<size_t>(n));
}

// The gap, contact, sp_limit and truss groups into the spec record, each checked against the totals and the
// record's 300 slots.
bool read_groups(kz::BinReader& r, const GeomAfter& a, KfilterSpec* s) {
    // The group counts index fixed slots in the record, so they are tested before the first group
    // is stored.
    if (a.ngaps[2] > KFILTER_MAXSPEC || a.ntouchs[1] > KFILTER_MAXSPEC || a.ntruss[1] > KFILTER_MAXSPEC) return false;
    int64_t nd = 0, sh = 0;
    for (int32_t i = 0; i < a.ngaps[2]; ++i) {
        int32_t c[2];
        if (!r.i32s(c, 2) || c[0] < 0 || c[1] < 0) return false;
        // The running sums may not exceed the header's totals. With ngaps[0] = 5, a group of 2 gap
        // nodes followed by one of 4 is refused at the second group.
        nd += c[0], sh += c[1];
        if (nd > a.ngaps[0] || sh > a.ngaps[1]) return false;
        s->ngapnd[i] = c[0], s->ngapsh[i] = c[1];
        // File order within a group: two integers, three floats and two floats a gap node, then
        // six integers a gap shell.
        if (!read_block(r, &s->gandlist[i], 2ll * c[0]) || !read_block(r, &s->ganorm[i], 3ll * c[0]) ||
            !read_block(r, &s->gaarea[i], 2ll * c[0]) || !read_block(r, &s->gashlist[i], 6ll * c[1]))
            return false;
    }
    int64_t tri = 0;
    for (int32_t i = 0; i < a.ntouchs[1]; ++i) {
        int32_t c[2];
        if (!r.i32s(c, 2) || c[0] < 0 || c[1] < 0) return false;
        tri += int64_t{c[0]} + c[1];
        if (tri > a.ntouchs[0]) return false;
        s->ntouch[i][0] = c[0], s->ntouch[i][1] = c[1];
        // The file keeps both lists one after the other; here they go into separate blocks, split
        // by the two counts.
        if (!read_block(r, &s->touchmlist[i], 3ll * c[0]) || !read_block(r, &s->touchslist[i], 3ll * c[1]))
            return false;
    }
    // The pairs have to be read at this place, between contacts and trusses, or the truss counts
    // would be taken from the wrong bytes.
    if (a.ntouchs[2] > 0 && !read_block(r, &s->seppairs, 2ll * a.ntouchs[2])) return false;
    int64_t mem = 0;
    for (int32_t i = 0; i < a.ntruss[1]; ++i) {
        int32_t n = 0;
        if (!r.i32(n) || n < 0) return false;
        mem += n;
        if (mem > a.ntruss[0]) return false;
        s->trussnum[i] = n;
        // Two node numbers a member; a group with no members leaves a null list.
        if (!read_block(r, &s->trusslist[i], 2ll * n)) return false;
    }
    return true;
}

// The analysis header into the records: counts, the five tables and the group totals.
void header_to_records(const GeomAfter& a, KfilterMesh* m, KfilterSpec* s) {
    m->nnodes = a.nnodes, m->nsolid = a.nsolid, m->nrubb = a.nrubb, m->nshell = a.nshell;
    // Same table order as in the file. The values already went through geom_repair_single_group,
    // so the records get the repaired solid count.
    int32_t* tables[5] = {s->bones_solid, s->bones_shell, s->others_solid, s->others_shell, s->rubb_solid};
    for (int t = 0; t < 5; ++t) std::memcpy(tables[t], a.tables[t], sizeof a.tables[t]);
    s->ngapnd_all = a.ngaps[0], s->ngapsh_all = a.ngaps[1], s->ngaps = a.ngaps[2];
    s->ntouch_all = a.ntouchs[0], s->ntouchs = a.ntouchs[1], s->nseppair = a.ntouchs[2];
    s->ntruss_all = a.ntruss[0], s->ntrussgrp = a.ntruss[1];
}

bool read_exinp(kz::BinReader& r, KfilterMesh* m, KfilterSpec* s) {
    GeomAfter a;
    // With test_after true, a model without nodes, solids or properties is refused before the
    // records are touched.
    if (!to_coords3(r, &a, true)) return false;
    header_to_records(a, m, s);
    // Only the third coordinate set is kept, as the mesh coordinates. On failure the records may
    // be filled in part; KZfiles_read_geom_exinp releases them.
    if (!read_block(r, &m->coords, 3ll * a.nnodes) || !read_block(r, &m->solist, 4ll * a.nsolid) ||
        !read_block(r, &m->soprop, a.nsolid))
        return false;
    if (a.nshell > 0 && (!read_block(r, &m->shlist, 3ll * a.nshell) || !read_block(r, &m->shprop, a.nshell)))
        return false;
    return read_groups(r, a, s);
}

}  // namespace

int KZfiles_read_geom_after_coordinates(const char* path, OMobj_id surface, OMobj_id flags) {
    // Both outputs are emptied before the file is opened, so a missing or damaged file does not
    // leave the previous model on show.
    if (!field_reset(surface) || FLDset_nnodes(flags, 0) != 1) return -1;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    GeomAfter a;
    std::vector<int32_t> solist;
    // Passes test_after as false, so the extra tests of the analysis counts are skipped here.
    // Reading ends after the tetrahedra, as nothing later is needed.
    if (!to_coords3(r, &a, false) || !field_read_coords(surface, r, a.nnodes) || !read_ints(r, solist, 4ll * a.nsolid))
        return -1;
    r.close();
    int nfaces = 0;
    KitFaces faces;
    if (!outer_faces(a.nnodes, solist, &nfaces, faces)) return -1;
    std::vector<unsigned char> flag(static_cast<size_t>(a.nnodes), 0);
    // Marks the nodes used by an outer face: with 5 nodes and the single tetrahedron 0 to 3, the
    // flags are 1, 1, 1, 1, 0. This must precede set_faces, which gives the face array away.
    for (int64_t k = 0; k < 3ll * nfaces; ++k) flag[static_cast<size_t>(faces.get()[k])] = 1;
    if (!set_faces(surface, "Shell", nfaces, faces)) return -1;
    // The node count is set first because it determines the size of the byte array that
    // set_byte_flags fills.
    return FLDset_nnodes(flags, a.nnodes) == 1 && set_byte_flags(flags, "Surf-Flags", flag) ? 1 : -1;
}

// Here the flags mark the nodes of the model's shells, not those of the outer surface, and they go
// on the same field as the faces.
int KZfiles_read_geom_after_surface(const char* path, OMobj_id field, KgeomAfterInfo info) {
    if (!field_reset(field) || FLDset_nspace(field, 3) != 1 || FLDset_node_data_ncomp(field, 0) != 1) return -1;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    GeomAfter a;
    std::vector<int32_t> solist, shlist;
    // The skip passes the solids' property numbers, 4 bytes each, to reach the shells.
    if (!info || !to_coords3(r, &a, true) || !field_read_coords(field, r, a.nnodes) ||
        !read_ints(r, solist, 4ll * a.nsolid) || !r.skip(4ull * a.nsolid))
        return -1;
    if (a.nshell > 0 && (!read_ints(r, shlist, 3ll * a.nshell) || !r.skip(4ull * a.nshell))) return -1;
    r.close();
    // Shell nodes index the flags below, so they are tested first. Without shells the list is
    // empty and the flags stay 0.
    if (!in_range(shlist, a.nnodes)) return -1;
    std::vector<unsigned char> flag(static_cast<size_t>(a.nnodes), 0);
    for (int32_t v : shlist) flag[static_cast<size_t>(v)] = 1;
    if (!set_byte_flags(field, "shell-flag", flag)) return -1;
    int nfaces = 0;
    KitFaces faces;
    if (!outer_faces(a.nnodes, solist, &nfaces, faces) || !set_faces(field, nullptr, nfaces, faces)) return -1;
    // The info values are written last, so a failed read leaves the caller's array unchanged.
    geom_fill_info(a, info);
    return 1;
}

int KZfiles_read_geom_surface(const char* path, int* nnodes, int* nfaces, float** nodes, int** faces) {
    // Every output pointer is required; once they are known to be there they are cleared, so a
    // failure after that reports no nodes and no faces.
    if (!nnodes || !nfaces || !nodes || !faces) return -1;
    *nnodes = 0, *nfaces = 0, *nodes = nullptr, *faces = nullptr;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    GeomAfter a;
    std::vector<float> xyz;
    std::vector<int32_t> solist;
    if (!to_coords3(r, &a, true) || !r.fits(a.nnodes, 12)) return -1;
    xyz.resize(3 * static_cast<size_t>(a.nnodes));
    if (!r.f32s(xyz.data(), xyz.size()) || !read_ints(r, solist, 4ll * a.nsolid)) return -1;
    r.close();
    int nf = 0;
    KitFaces kit_faces;
    if (!outer_faces(a.nnodes, solist, &nf, kit_faces)) return -1;
    // Both blocks are allocated before an output is set. On success they belong to the caller and
    // were made with malloc.
    float* n = new_block<float>(3ll * a.nnodes);
    int* f = new_block<int>(3ll * nf);
    if (!n || !f) {
        // One of the two may have been allocated; std::free accepts null for the other.
        std::free(n);
        std::free(f);
        return -1;
    }
    std::memcpy(n, xyz.data(), sizeof(float) * xyz.size());
    // Narrowing to int loses nothing, since the node numbers lie below nnodes, itself a 32-bit
    // count.
    for (int64_t k = 0; k < 3ll * nf; ++k) f[k] = static_cast<int>(kit_faces.get()[k]);
    *nnodes = a.nnodes, *nfaces = nf, *nodes = n, *faces = f;
    return 1;
}

int KZfiles_read_geom_exinp(const char* path, KfilterMesh* mesh, KfilterSpec* spec) {
    if (!mesh || !spec) return -1;
    int stop = 0;
    OMstatus_check(0, nullptr, &stop);
    // Initialised before the file is opened, so with a result of 0 the caller still gets empty
    // records.
    KZfilter_struct_mesh_init(mesh);
    KZfilter_struct_spec_init(spec);
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    const bool ok = read_exinp(r, mesh, spec);
    r.close();
    // Releases what was read before the failure. On success the arrays stay in the records and
    // belong to the caller.
    if (!ok) {
        KZfilter_struct_mesh_free(mesh);
        KZfilter_struct_spec_free(spec);
    }
    // Progress is brought to 100 for a failed read too, so that the display does not stay at the
    // start.
    OMstatus_check(100, nullptr, &stop);
    return ok ? 1 : -1;
}
