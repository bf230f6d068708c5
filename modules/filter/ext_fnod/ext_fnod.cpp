// Module extract_facenode: the outer faces of the cell set of its input (the triangles themselves for a
// triangle set) as one triangle set on all the input's nodes, with every node-data component copied and the
// values of the nodes no face uses set to 0, the null value; the input's value range is kept.
#include <cstring>
#include <vector>

#include "arr.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"

// Builds the surface triangles of a triangle or tetrahedron field and carries the node data over
// to them. KZextract_facenode_update finds the input and output objects and calls
// KZfunc_extract_facenode, which copies the coordinates, has write_faces store the triangles, and
// then runs copy_component for each data component. The link between the two is `flags`, one byte
// per node, which write_faces sets for the nodes its triangles use; it must therefore run first.
// Nodes are never renumbered, so the input's indices hold in the output too.
int KZextract_facenode_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_extract_facenode(OMobj_id in, OMobj_id out);

namespace {

constexpr const char* kName = "extract_facenode";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// Takes null as well, so a failure path can call it whether or not an array was handed out.
void release(void* p) {
    if (p) ARRfree(p);
}

// The triangles of the output and the nodes they use. 1 or -1 reported.
int write_faces(OMobj_id in_set, OMobj_id out, int nnodes, int ncells, std::vector<unsigned char>& flags) {
    if (FLDset_ncell_sets(out, 1) != 1) return fail("FLDset_ncell_sets");
    OMobj_id out_set;
    if (FLDget_cell_set(out, 0, &out_set) != 1) return fail("FLDget_cell_set");
    if (FLDset_cell_set(out_set, "Tri") != 1) return fail("FLDset_cell_set");
    int ndim = 0, npc = 0;
    if (FLDget_cell_ndim(in_set, &ndim) != 1) return fail("FLDget_cell_ndim");
    if (FLDget_cell_set_nnodes(in_set, &npc) != 1) return fail("FLDget_cell_set_nnodes");
    // The pair of dimension and nodes per cell decides: 2 and 3 is a triangle, 3 and 4 a
    // tetrahedron; anything else is reported as an error.
    const bool tri = ndim == 2 && npc == 3, tet = ndim == 3 && npc == 4;
    if (!tri && !tet) return fail("cell_set is not Tri or Tet.");
    try {
        flags.assign(static_cast<size_t>(nnodes), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocations failure");
    }
    xp_long* conn = nullptr;
    xp_long size = 0;
    if (FLDget_node_connect_w(in_set, &conn, &size, OM_GET_ARRAY_RD) != 1 || !conn ||
        size < static_cast<xp_long>(npc) * ncells) {
        release(conn);
        return fail("FLDget_node_connect_w");
    }
    // Every index is checked before use, because the nodes are used further down to write into
    // `flags`, which has just nnodes entries.
    for (xp_long i = 0; i < static_cast<xp_long>(npc) * ncells; ++i)
        if (conn[i] < 0 || conn[i] >= nnodes) {
            release(conn);
            return fail("FLDget_node_connect_w");
        }
    // For triangles `faces` is the input connectivity itself, not a copy; for tetrahedra it
    // becomes a separate array made by KZutilmap_external_faces.
    xp_long* faces = conn;
    int nfaces = ncells;
    if (tet) {
        faces = nullptr;
        const int r = KZutilmap_external_faces(nnodes, ncells, conn, &nfaces, &faces);
        release(conn);
        // Set to null because `held` below takes `conn` too and would otherwise free it a second
        // time.
        conn = nullptr;
        if (r != 1) return fail("KZutilmap_external_faces");
    }
    // Frees the connectivity on each return from here on. For triangles `b` is null, since `faces`
    // and `conn` are then the same array; for tetrahedra `a` is null and `b` holds the faces.
    struct Held {
        xp_long* a;
        xp_long* b;
        ~Held() {
            release(a);
            release(b);
        }
    } held{conn, tet ? faces : nullptr};
    if (FLDset_ncells(out_set, nfaces) != 1) return fail("FLDset_ncells");
    // A node shared by several faces is simply set to 1 again; a node inside the volume that no
    // outer face touches stays 0.
    for (xp_long i = 0; i < 3L * nfaces; ++i) flags[faces[i]] = 1;
    // Stored as a copy, which is why the array can be freed on return.
    if (FLDset_node_connect_w(out_set, faces, 3L * nfaces, OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_node_connect_w");
    return 1;
}

// Component c copied with the values of unflagged nodes set to 0, the null value, and the input's range.
int copy_component(OMobj_id in, OMobj_id out, int c, int nnodes, const std::vector<unsigned char>& flags) {
    int type = 0, veclen = 0;
    if (FLDget_node_data_type(in, c, &type) != 1) return fail("FLDget_node_data_type");
    // One component that is not float fails the whole extraction; it is not skipped.
    if (type != DTYPE_FLOAT) return fail("data type is not FLOAT.");
    if (FLDget_node_data_veclen(in, c, &veclen) != 1) return fail("FLDget_node_data_veclen");
    char* data = nullptr;
    int dtype = 0, size = 0;
    if (FLDget_node_data(in, c, &dtype, &data, &size, OM_GET_ARRAY_RD) != 1 || !data ||
        static_cast<long>(size) < static_cast<long>(nnodes) * veclen) {
        release(data);
        return fail("FLDget_node_data");
    }
    // The values are copied into a vector so that they can be changed without touching the input;
    // its array is released straight after.
    std::vector<float> values(reinterpret_cast<float*>(data), reinterpret_cast<float*>(data) + size);
    release(data);
    if (FLDset_node_data_comp(out, c, veclen, "", "") != 1) return fail("FLDset_node_data_comp");
    if (FLDset_node_data_type(out, c, DTYPE_FLOAT) != 1) return fail("FLDset_node_data_type");
    if (FLDset_node_null_flag(out, c, 1) != 1) return fail("FLDset_node_null_flag");
    float null_value = 0;
    if (FLDset_node_null_data(out, c, reinterpret_cast<char*>(&null_value), DTYPE_FLOAT) != 1)
        return fail("FLDset_node_null_data");
    // Clears all parts of an unused node. With veclen 3, node 2 owns entries 6, 7 and 8.
    for (int i = 0; i < nnodes; ++i)
        if (!flags[i])
            for (int e = 0; e < veclen; ++e) values[static_cast<size_t>(i) * veclen + e] = 0;
    if (FLDset_node_data(out, c, reinterpret_cast<char*>(values.data()), DTYPE_FLOAT,
                         static_cast<xp_long>(nnodes) * veclen, OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_node_data");
    // The range is copied, not worked out from the new values, so the zeros written above do not
    // widen it: an input range of 5 to 9 stays 5 to 9.
    if (FLDcopy_node_minmax(in, out, c, c) != 1) return fail("FLDcopy_node_minmax");
    return 1;
}

}  // namespace

// An input that cannot be read, has no nodes, has other than one cell set or is not in 3-D space
// gives a result of 1 with the output just initialised; failures after that point give -1.
int KZfunc_extract_facenode(OMobj_id in, OMobj_id out) {
    KZgeom_init_output(out);
    int nnodes = 0, nspace = 0, nsets = 0;
    if (FLDget_nnodes(in, &nnodes) != 1 || FLDget_nspace(in, &nspace) != 1 || FLDget_ncell_sets(in, &nsets) != 1)
        return 1;
    if (nnodes < 1 || nsets != 1 || nspace != 3) return 1;
    if (KZfields_copy_coords(in, out) != 1) return fail("KZfields_copy_coords");
    OMobj_id in_set;
    int ncells = 0;
    if (FLDget_cell_set(in, 0, &in_set) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells(in_set, &ncells) != 1) return fail("FLDget_ncells");
    // With no cells the coordinates are already in the output, but no cell set and no data are
    // written.
    if (ncells < 1) return 1;
    std::vector<unsigned char> flags;
    if (write_faces(in_set, out, nnodes, ncells, flags) != 1) return -1;
    int ncomp = 0;
    // If the number of components cannot be read it counts as 0, so the triangles are still
    // delivered, without data.
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) ncomp = 0;
    if (FLDset_node_data_ncomp(out, ncomp) != 1) return fail("FLDset_node_data_ncomp");
    for (int c = 0; c < ncomp; ++c)
        if (copy_component(in, out, c, nnodes, flags) != 1) return -1;
    return 1;
}

// Ignores the event mask and sequence number, so each call builds the output again from the input.
int KZextract_facenode_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    KZmodule_own_writes own(obj);
    if (KZfunc_extract_facenode(in, out) != 1) {
        // Adds the step's name to the message that the failing call has already reported.
        KZmodule_error(kName, "KZfunc_extract_facenode");
        return 0;
    }
    return 1;
}
