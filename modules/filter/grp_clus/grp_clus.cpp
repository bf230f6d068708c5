// Module group_cluster: the solids of the analysis model split into clusters joined through shared nodes, every
// node, solid and shell numbered by its cluster, and the nodes on the outer surface of the solid mesh marked,
// into the cluster group that the velocity conditions read.
#include <cstdlib>
#include <vector>

#include "arr.h"
#include "filter/KZfilter.h"
#include "fld.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"

// Numbers the connected clusters of a tetrahedral mesh and stores a number per node, solid and
// shell, plus a flag per node for the outer surface. KZgroup_cluster_update finds the in and out
// objects and calls KZfunc_group_cluster, which empties out and then has KZfunc_group_cluster_get
// read connectivity and surface flags. Clusters are computed on the nodes from the solids alone;
// solids and shells then look theirs up through a node. The sizes of out are set before its arrays
// are fetched and filled.
int KZgroup_cluster_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_group_cluster(OMobj_id in, OMobj_id out);
int KZfunc_group_cluster_get(OMobj_id in, int* nnodes, int* nshell, int* nsolid, int** shells, int** solids,
                             unsigned char** faces);

namespace {

constexpr const char* kName = "group_cluster";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

void release(void* p) {
    if (p) ARRfree(p);
}

// The corners of the outer faces of a tetrahedral cell set flagged, one byte per node.
int surface_flags(OMobj_id cs, int nnodes, int ncells, unsigned char* flags) {
    xp_long* wide = nullptr;
    xp_long size = 0;
    if (FLDget_node_connect_w(cs, &wide, &size, OM_GET_ARRAY_RD) != 1 || !wide || size < 4L * ncells) {
        release(wide);
        return fail("FLDget_node_connect");
    }
    // The entries are node numbers that lead into per-node arrays, so a single one outside 0 ..
    // nnodes - 1 rejects the whole set before the face search sees it.
    for (xp_long i = 0; i < 4L * ncells; ++i)
        if (wide[i] < 0 || wide[i] >= nnodes) {
            release(wide);
            return fail("FLDget_node_connect");
        }
    int nfaces = 0;
    xp_long* faces = nullptr;
    int r = 0;
    {
        KZmodule_progress progress;
        r = KZutilmap_external_faces(nnodes, ncells, wide, &nfaces, &faces);
    }
    release(wide);
    if (r != 1) return fail("KZutilmap_external_faces");
    // Each face holds three node numbers, so nfaces = 2 reads entries 0 .. 5. A node shared by
    // several faces is simply set to 1 again.
    for (xp_long i = 0; i < 3L * nfaces; ++i) flags[faces[i]] = 1;
    release(faces);
    return 1;
}

}  // namespace

// Returns 1 with the arrays handed to the caller, who frees shells and solids with ARRfree and
// faces with Kfree; 0 when the field has no nodes or no readable nspace; -1 after a reported
// failure. The outputs are assigned only at the very end, so on 0 and -1 they stay zero and null
// and there is nothing to free.
int KZfunc_group_cluster_get(OMobj_id in, int* nnodes, int* nshell, int* nsolid, int** shells, int** solids,
                             unsigned char** faces) {
    *nnodes = *nshell = *nsolid = 0;
    *shells = *solids = nullptr;
    *faces = nullptr;
    int nn = 0, nspace = 0, nsets = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn <= 0) return 0;
    if (FLDget_nspace(in, &nspace) != 1) return 0;
    if (nspace != 3) return fail("nspace is not 3.");
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    int* sh = nullptr;
    int* so = nullptr;
    unsigned char* flags = nullptr;
    int nsh = 0, nso = 0;
    // Captures by reference, so it frees whatever has been collected at the moment of the failure,
    // including arrays from earlier cell sets.
    auto failed = [&](const char* text) {
        release(sh);
        release(so);
        Kfree(&flags);
        return fail(text);
    };
    for (int i = 0; i < nsets; ++i) {
        OMobj_id cs;
        int ncells = 0, ndim = 0, npc = 0;
        if (FLDget_cell_set(in, i, &cs) != 1) return failed("FLDget_cell_set");
        if (FLDget_ncells(cs, &ncells) != 1) return failed("FLDget_ncells");
        // Empty sets are passed over before their kind is looked at, so an empty triangle or
        // tetrahedron set does not take the place of a filled one that follows.
        if (ncells <= 0) continue;
        if (FLDget_cell_ndim(cs, &ndim) != 1) return failed("FLDget_cell_ndim");
        if (FLDget_cell_set_nnodes(cs, &npc) != 1) return failed("FLDget_cell_set_nnodes");
        // Only the first non-empty set of triangles and the first of tetrahedra are taken: once sh
        // or so is filled, further sets of that kind fall through to the continue below, as do
        // other cell types.
        const bool shell = ndim == 2 && npc == 3 && !sh, solid = ndim == 3 && npc == 4 && !so;
        if (!shell && !solid) continue;
        if (solid) {
            if (do_K_ALLOC(&flags, 1, nn) != 1) return failed("memory allocation failure!");
            // surface_flags has already reported its error, so this path cleans up without calling
            // failed, which would report again. so needs no release here, because a solid set is
            // accepted only while so is null.
            if (surface_flags(cs, nn, ncells, flags) != 1) {
                Kfree(&flags);
                release(sh);
                return -1;
            }
        }
        int* conn = nullptr;
        int size = 0;
        if (FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD) != 1 || !conn || size < ncells * npc) {
            release(conn);
            return failed("FLDget_node_connect");
        }
        for (int k = 0; k < ncells * npc; ++k)
            if (conn[k] < 0 || conn[k] >= nn) {
                release(conn);
                return failed("FLDget_node_connect");
            }
        if (shell)
            sh = conn, nsh = ncells;
        else
            so = conn, nso = ncells;
    }
    *nnodes = nn;
    *nshell = nsh;
    *nsolid = nso;
    *shells = sh;
    *solids = so;
    *faces = flags;
    return 1;
}

int KZfunc_group_cluster(OMobj_id in, OMobj_id out) {
    // Emptying the group first means that the early returns below, whether for a model without
    // nodes or solids or for an error, do not leave clusters of a former run behind.
    if (KZvacs_set_cluster_param(out, 0, 0, 0, 0) != 1) return fail("KZvacs_set_cluster_param");
    int nn = 0, nsh = 0, nso = 0;
    int* sh = nullptr;
    int* so = nullptr;
    unsigned char* faces = nullptr;
    const int r = KZfunc_group_cluster_get(in, &nn, &nsh, &nso, &sh, &so, &faces);
    // A result of 0 means there is nothing to group, which counts as success with an empty group.
    if (r == 0) return 1;
    if (r != 1) return fail("KZfunc_group_cluster_get");
    // Takes over the arrays of the getter, so each return from here on frees them. The plain
    // pointers sh, so and faces stay usable as aliases until the function ends. nodes is freed
    // with std::free, unlike the others.
    struct Held {
        int* sh;
        int* so;
        unsigned char* faces;
        int* nodes = nullptr;
        ~Held() {
            release(sh);
            release(so);
            Kfree(&faces);
            std::free(nodes);
        }
    } held{sh, so, faces};
    if (nn < 1 || nso < 1) return 1;
    int ncluster = 0;
    if (KZfilter_reconstruct_clusternode(nn, nso, so, &ncluster, &held.nodes) != 1 || !held.nodes)
        return fail("KZfilter_reconstruct_clusternode");
    std::vector<int> so_clust, sh_clust;
    try {
        // The lists are built before out receives its real sizes, so running out of memory here
        // leaves the group empty instead of sized but unfilled.
        so_clust.resize(static_cast<size_t>(nso));
        sh_clust.resize(static_cast<size_t>(nsh));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    // Nodes of one solid are joined, so its first corner speaks for all four: solid 2 looks up
    // node so[8], and shell 2 below looks up sh[6]. With a single cluster the number is 1 without
    // a lookup.
    for (int i = 0; i < nso; ++i) so_clust[i] = ncluster == 1 ? 1 : held.nodes[so[4 * i]];
    for (int i = 0; i < nsh; ++i) sh_clust[i] = ncluster == 1 ? 1 : held.nodes[sh[3 * i]];
    if (KZvacs_set_cluster_param(out, nn, nsh, nso, ncluster) != 1) return fail("KZvacs_set_cluster_param");
    unsigned char* nd_faces = nullptr;
    int* nd_clust = nullptr;
    if (KZvacs_setp_cluster_ndclus(out, &nd_faces, &nd_clust) != 1 || !nd_faces || !nd_clust) {
        release(nd_faces);
        release(nd_clust);
        return fail("KZvacs_setp_cluster_ndclus");
    }
    // faces cannot be null here: the getter allocates the flags before it accepts a solid set, and
    // nso is at least 1.
    for (int i = 0; i < nn; ++i) nd_faces[i] = faces[i], nd_clust[i] = held.nodes[i];
    release(nd_faces);
    release(nd_clust);
    int* list = nullptr;
    if (KZvacs_setp_cluster_soclus(out, &list) != 1 || !list) {
        release(list);
        return fail("KZvacs_setp_cluster_soclus");
    }
    std::copy(so_clust.begin(), so_clust.end(), list);
    release(list);
    // Without shells the shell list is not requested at all, since a null array would be taken for
    // a failure.
    if (nsh > 0) {
        list = nullptr;
        if (KZvacs_setp_cluster_shclus(out, &list) != 1 || !list) {
            release(list);
            return fail("KZvacs_setp_cluster_shclus");
        }
        std::copy(sh_clust.begin(), sh_clust.end(), list);
        release(list);
    }
    return 1;
}

int KZgroup_cluster_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    KZmodule_own_writes own(obj);
    if (KZfunc_group_cluster(in, out) != 1) {
        KZmodule_error(kName, "KZfunc_group_cluster");
        return 0;
    }
    return 1;
}
