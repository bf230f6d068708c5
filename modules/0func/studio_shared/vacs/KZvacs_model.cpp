// Bone axes, extracted model parts, clusters and the summary of stored extractions.
#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"

using kz::vacs::Io;

namespace {

// Drops const for the shared read/write helpers. Use it only on chains opened for setting, which
// read from the caller's storage and never write to it.
template <typename T>
T* w(const T* p) {
    return const_cast<T*>(p);
}

// Each parts element holds five segments, packed one after another: six values each in point,
// three in vector and one in alpha and beta. Segment 2 therefore starts at point[12] and
// vector[6].
int parts_io(OMobj_id obj, int i, bool set, int* axistype, double* point, double* vector, double* alpha,
             double* beta) {
    Io io(kz::vacs::element(obj, "parts", i, set), set);
    io.i("axistype", axistype).a("point", point, 30).a("vector", vector, 15).a("alpha", alpha, 5);
    return io.a("beta", beta, 5).result();
}

// Serves the working model and the stored extractions alike, since both hold these six items under
// the same names.
int model_param(OMobj_id obj, bool set, int* accept, int* nnodes, int* nshell, int* nsolid, int* sh_plane,
                int* ngroup) {
    Io io(obj, set);
    io.i("accept", accept).i("nnodes", nnodes).i("nshell", nshell).i("nsolid", nsolid);
    return io.i("sh_plane", sh_plane).i("ngroup", ngroup).result();
}

// The pointers are cleared up front because a step skipped after a failure never touches its own.
// If b cannot be fetched, a is released and set to null by result(), and c is still null from
// here.
int lists3(OMobj_id obj, bool set, const char* a, const char* b, const char* c, int** pa, int** pb, int** pc) {
    *pa = *pb = *pc = nullptr;
    return Io(obj, set).p(a, pa).p(b, pb).p(c, pc).result();
}

// Gives a null object when the entry cannot be had. The chains opened on it then fail, so the
// one-line wrappers below need no test of their own.
OMobj_id entry(OMobj_id obj, int i, bool set) { return kz::vacs::element(obj, "data", i, set); }

}  // namespace

int KZvacs_get_baxis_calc(OMobj_id obj, int* axis_calc) { return Io(obj, false).a("axis_calc", axis_calc, 5).result(); }
int KZvacs_set_baxis_calc(OMobj_id obj, const int* axis_calc) {
    return Io(obj, true).a("axis_calc", w(axis_calc), 5).result();
}
int KZvacs_get_baxis_parts(OMobj_id obj, int i, int* axistype, double* point, double* vector, double* alpha,
                           double* beta) {
    return parts_io(obj, i, false, axistype, point, vector, alpha, beta);
}
int KZvacs_set_baxis_parts(OMobj_id obj, int i, int axistype, const double* point, const double* vector,
                           const double* alpha, const double* beta) {
    return parts_io(obj, i, true, &axistype, w(point), w(vector), w(alpha), w(beta));
}

// Five undefined axis groups, each with five segments from the origin to (0, 0, 1).
int KZvacs_set_baxis_init(OMobj_id obj) {
    const int calc[5] = {0, 0, 0, 0, 0};
    double point[30], vector[15], alpha[5] = {}, beta[5] = {};
    for (int k = 0; k < 5; ++k) {
        const double p[6] = {0, 0, 0, 0, 0, 1};
        // Every segment gets the same values. For k = 2 this fills point[12] to point[17] with 0,
        // 0, 0, 0, 0, 1, and the next line sets vector[6] to vector[8] to 0, 0, 1.
        for (int j = 0; j < 6; ++j) point[6 * k + j] = p[j];
        vector[3 * k] = 0, vector[3 * k + 1] = 0, vector[3 * k + 2] = 1;
    }
    KZ_TRY(KZvacs_set_baxis_calc(obj, calc));
    // The same arrays go to all five groups. A failure stops the loop and leaves the groups before
    // it already reset.
    for (int i = 0; i < 5; ++i) KZ_TRY(KZvacs_set_baxis_parts(obj, i, 0, point, vector, alpha, beta));
    return K_SUCCESS;
}

int KZvacs_get_model_param(OMobj_id obj, int* accept, int* nnodes, int* nshell, int* nsolid, int* sh_plane,
                           int* ngroup) {
    return model_param(obj, false, accept, nnodes, nshell, nsolid, sh_plane, ngroup);
}
int KZvacs_set_model_param(OMobj_id obj, int accept, int nnodes, int nshell, int nsolid, int sh_plane, int ngroup) {
    return model_param(obj, true, &accept, &nnodes, &nshell, &nsolid, &sh_plane, &ngroup);
}
// On success the caller owns both pointers and has to give them back with KZvacs_free_array; on
// failure both are null.
int KZvacs_getp_model_ndlist(OMobj_id obj, int** nd_numbs, int** nd_group) {
    *nd_numbs = *nd_group = nullptr;
    return Io(obj, false).p("nd_numbs", nd_numbs).p("nd_group", nd_group).result();
}
// Stores no list itself: it hands out writable pointers to the arrays, and the caller fills them
// in and then releases them.
int KZvacs_setp_model_ndlist(OMobj_id obj, int** nd_numbs, int** nd_group) {
    *nd_numbs = *nd_group = nullptr;
    return Io(obj, true).p("nd_numbs", nd_numbs).p("nd_group", nd_group).result();
}
// a, b and c receive the numbs, group and lists arrays in that order, and the solid version below
// keeps the same order.
int KZvacs_getp_model_shlist(OMobj_id obj, int** a, int** b, int** c) {
    return lists3(obj, false, "sh_numbs", "sh_group", "sh_lists", a, b, c);
}
int KZvacs_setp_model_shlist(OMobj_id obj, int** a, int** b, int** c) {
    return lists3(obj, true, "sh_numbs", "sh_group", "sh_lists", a, b, c);
}
int KZvacs_getp_model_solist(OMobj_id obj, int** a, int** b, int** c) {
    return lists3(obj, false, "so_numbs", "so_group", "so_lists", a, b, c);
}
int KZvacs_setp_model_solist(OMobj_id obj, int** a, int** b, int** c) {
    return lists3(obj, true, "so_numbs", "so_group", "so_lists", a, b, c);
}
int KZvacs_get_model_all(OMobj_id obj, int* all_nnodes, int* all_nshell, int* all_nsolid) {
    return Io(obj, false).i("all_nnodes", all_nnodes).i("all_nshell", all_nshell).i("all_nsolid", all_nsolid).result();
}

// Writes the whole model's totals and the part's count of the first kind the model has, out of that total.
int KZvacs_set_model_all(OMobj_id obj, int all_nnodes, int all_nshell, int all_nsolid) {
    // This chain is closed before the part's own counts are read, so the totals stay stored even
    // if a later step fails.
    KZ_TRY(Io(obj, true).i("all_nnodes", &all_nnodes).i("all_nshell", &all_nshell).i("all_nsolid", &all_nsolid).result());
    int accept = 0, nnodes = 0, nshell = 0, nsolid = 0, sh_plane = 0, ngroup = 0;
    // A model whose counts cannot be read is treated like one with no accepted part instead of
    // failing the call.
    if (KZvacs_get_model_param(obj, &accept, &nnodes, &nshell, &nsolid, &sh_plane, &ngroup) != K_SUCCESS)
        accept = nnodes = nshell = nsolid = 0;
    int select = 0, total = 0;
    // The kinds are tried in the order nodes, shells, solids. With totals 0, 500 and 80 and a part
    // of 120 shells, select is 120 and total is 500, and the solids are ignored.
    if (accept != 0) {
        if (all_nnodes > 0)
            select = nnodes, total = all_nnodes;
        else if (all_nshell > 0)
            select = nshell, total = all_nshell;
        else if (all_nsolid > 0)
            select = nsolid, total = all_nsolid;
    }
    // Written in every case, so without an accepted part both items become 0 and do not keep the
    // values of an earlier one.
    return Io(obj, true).i("inf_select", &select).i("inf_ncells", &total).result();
}

// Zero totals also bring inf_select and inf_ncells to 0 inside KZvacs_set_model_all. This function
// does not write to the list arrays themselves.
int KZvacs_set_model_clear(OMobj_id obj) {
    KZ_TRY(KZvacs_set_model_param(obj, 0, 0, 0, 0, 0, 0));
    return KZvacs_set_model_all(obj, 0, 0, 0);
}

int KZvacs_get_cluster_param(OMobj_id obj, int* nnodes, int* nshell, int* nsolid, int* ncluster) {
    return Io(obj, false).i("nnodes", nnodes).i("nshell", nshell).i("nsolid", nsolid).i("ncluster", ncluster).result();
}
int KZvacs_set_cluster_param(OMobj_id obj, int nnodes, int nshell, int nsolid, int ncluster) {
    return Io(obj, true).i("nnodes", &nnodes).i("nshell", &nshell).i("nsolid", &nsolid).i("ncluster", &ncluster).result();
}
// nd_faces is fetched as bytes and nd_clust as int. If either array has another type the chain
// fails, and a pointer already fetched is released.
int KZvacs_getp_cluster_ndclus(OMobj_id obj, unsigned char** nd_faces, int** nd_clust) {
    *nd_faces = nullptr, *nd_clust = nullptr;
    return Io(obj, false).p("nd_faces", nd_faces).p("nd_clust", nd_clust).result();
}
int KZvacs_setp_cluster_ndclus(OMobj_id obj, unsigned char** nd_faces, int** nd_clust) {
    *nd_faces = nullptr, *nd_clust = nullptr;
    return Io(obj, true).p("nd_faces", nd_faces).p("nd_clust", nd_clust).result();
}
int KZvacs_getp_cluster_shclus(OMobj_id obj, int** p) { return Io(obj, false).p("sh_clust", p).result(); }
int KZvacs_setp_cluster_shclus(OMobj_id obj, int** p) { return Io(obj, true).p("sh_clust", p).result(); }
int KZvacs_getp_cluster_soclus(OMobj_id obj, int** p) { return Io(obj, false).p("so_clust", p).result(); }
int KZvacs_setp_cluster_soclus(OMobj_id obj, int** p) { return Io(obj, true).p("so_clust", p).result(); }

// At this level accept is a number of entries, as stored by KZvacs_set_modelsum_refresh, while
// inside an entry it is zero or nonzero for that one part.
int KZvacs_get_modelsum_accep(OMobj_id obj, int* accept) { return Io(obj, false).i("accept", accept).result(); }
int KZvacs_get_modelsum_param(OMobj_id obj, int i, int* accept, int* nnodes, int* nshell, int* nsolid,
                              int* sh_plane, int* ngroup) {
    return KZvacs_get_model_param(entry(obj, i, false), accept, nnodes, nshell, nsolid, sh_plane, ngroup);
}
int KZvacs_getp_modelsum_ndlist(OMobj_id obj, int i, int** nd_numbs, int** nd_group) {
    return KZvacs_getp_model_ndlist(entry(obj, i, false), nd_numbs, nd_group);
}
int KZvacs_getp_modelsum_shlist(OMobj_id obj, int i, int** a, int** b, int** c) {
    return KZvacs_getp_model_shlist(entry(obj, i, false), a, b, c);
}
int KZvacs_getp_modelsum_solist(OMobj_id obj, int i, int** a, int** b, int** c) {
    return KZvacs_getp_model_solist(entry(obj, i, false), a, b, c);
}
// Does not update the group's count of accepted entries, so a caller that changes accept has to
// run KZvacs_set_modelsum_refresh afterwards.
int KZvacs_set_modelsum_param(OMobj_id obj, int i, int accept, int nnodes, int nshell, int nsolid, int sh_plane,
                              int ngroup) {
    return KZvacs_set_model_param(entry(obj, i, true), accept, nnodes, nshell, nsolid, sh_plane, ngroup);
}
int KZvacs_setp_modelsum_ndlist(OMobj_id obj, int i, int** nd_numbs, int** nd_group) {
    return KZvacs_setp_model_ndlist(entry(obj, i, true), nd_numbs, nd_group);
}
// Works like the setp functions although its name lacks the p: it hands out writable pointers that
// the caller fills and releases.
int KZvacs_set_modelsum_shlist(OMobj_id obj, int i, int** a, int** b, int** c) {
    return KZvacs_setp_model_shlist(entry(obj, i, true), a, b, c);
}
int KZvacs_set_modelsum_solist(OMobj_id obj, int i, int** a, int** b, int** c) {
    return KZvacs_setp_model_solist(entry(obj, i, true), a, b, c);
}

// The recount at the end keeps the group's count in step with the entries. Clearing entry 10
// leaves that count as it was, because the recount stops at 9.
int KZvacs_set_modelsum_clear(OMobj_id obj, int i) {
    OMobj_id e = entry(obj, i, true);
    if (OMis_null_obj(e)) return -1;
    KZ_TRY(KZvacs_set_model_clear(e));
    return KZvacs_set_modelsum_refresh(obj);
}

// Counts the stored entries 0 to 9 that hold an extracted part; the working entry 10 is not counted.
int KZvacs_set_modelsum_refresh(OMobj_id obj) {
    int count = 0;
    for (int i = 0; i < 10; ++i) {
        int accept, nnodes, nshell, nsolid, sh_plane, ngroup;
        // One unreadable entry fails the whole recount, and the stored count then keeps its old
        // value.
        KZ_TRY(KZvacs_get_modelsum_param(obj, i, &accept, &nnodes, &nshell, &nsolid, &sh_plane, &ngroup));
        if (accept != 0) ++count;
    }
    return Io(obj, true).i("accept", &count).result();
}

int KZvacs_set_modelsum_init(OMobj_id obj) {
    // Eleven entries are cleared, the working one included. Each pass also recounts entries 0 to
    // 9, so all of them must be readable from the first pass on, even those not cleared yet.
    for (int i = 0; i <= 10; ++i) KZ_TRY(KZvacs_set_modelsum_clear(obj, i));
    int zero = 0;
    return Io(obj, true).i("accept", &zero).result();
}
