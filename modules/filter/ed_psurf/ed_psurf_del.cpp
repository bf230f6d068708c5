// Deletion and the one-level undo of the pre-surface editor: a picked vertex with its neighbour rings, the face
// nearest to a picked point, and the undo of the last triangle creation, vertex move or deletion. The undo
// record keeps the slot it was made on; an undo on another slot is refused.
#include <algorithm>
#include <string>
#include <vector>

#include "calc/KZcalc_triset.h"
#include "ed_psurf.h"
#include "ed_psurf_internal.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

using namespace kz::presurf;

namespace {

// The record of a deletion: its kind, slot, count and the deleted corners; the list is released here.
int record_deleted(OMobj_id stock, int slot, int count, float* list) {
    // Replaces whatever record was there, since there is one level of undo. A count of 0 is
    // recorded too; its undo then adds nothing and just clears the record.
    int r = stock_set(stock, {{"undo_type", 3}, {"undo_slot", slot}, {"undo_deltri", count}});
    // Each triangle takes nine floats, three corners of three coordinates, so two triangles make
    // 18.
    if (r == 1 && count > 0 && stock_array(stock, "undo_delverts", list, 9 * count, true) != 1)
        r = fail("get numeric(undo_delverts)");
    // The list belongs to this function once passed in, and it is released whether or not the
    // stock took it.
    Kfree(&list);
    return r;
}

int delete_one(int slot, int kind, int number, int rings, OMobj_id msurf, OMobj_id soff, OMobj_id stock) {
    int count = 0;
    float* list = nullptr;
    // On failure `list` is still null, because the callee hands over its buffer only at the very
    // end, so there is nothing to release here. The record is written only after the deletion has
    // succeeded.
    if (KZfunc_edit_presurf_deled(slot, kind, number, rings, msurf, soff, &count, &list) != 1)
        return fail("KZfunc_edit_presurf_deled");
    return record_deleted(stock, slot, count, list);
}

// A deletion on a usable slot clears the edits in progress and reads the slot; `go` is false otherwise.
int start_delete(int slot, OMobj_id msurf, OMobj_id stock, Slot& s, bool& go) {
    // The slot is checked before the clearing, so a request on an unusable slot leaves picks and
    // edits in progress alone.
    if (usable(msurf, slot, go) != 1) return -1;
    if (!go) return 1;
    if (stock_clear(stock, {"point1_accept", "point2_accept", "tri_no", "bnd_no", "chg_on"}) != 1) return -1;
    return read_slot(msurf, slot, s);
}

}  // namespace

int KZfunc_edit_presurf_deled(int slot, int kind, int number, int rings, OMobj_id msurf, OMobj_id soff, int* count,
                              float** list) {
    *count = 0;
    *list = nullptr;
    int used[10];
    if (read_used(msurf, used) != 1) return -1;
    // The range test has to come first, as it guards the index into used. A bad slot, node or
    // triangle number is no error: the result is 1 with count 0 and a null list.
    if (slot < 0 || slot > 9 || used[slot] == 0) return 1;
    Slot s;
    if (read_slot(msurf, slot, s) != 1) return -1;
    const int N = s.nnodes, T = s.ntri;
    if (N < 1 || T < 1) return 1;
    if (kind == 1 && (number < 0 || number >= T)) return 1;
    if (kind != 1 && (number < 0 || number >= N)) return 1;

    std::vector<char> keep_node(N, 1), keep_tri(T, 1);
    // A corner goes with the triangle only if no other triangle uses it. With triangles (0, 1, 2)
    // and (1, 3, 2), deleting the first removes node 0 and keeps 1 and 2.
    if (kind == 1) {
        keep_tri[number] = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = s.tri[3 * number + c];
            bool other = false;
            for (int t = 0; t < T && !other; ++t)
                other = t != number && (s.tri[3 * t] == v || s.tri[3 * t + 1] == v || s.tri[3 * t + 2] == v);
            if (!other) keep_node[v] = 0;
        }
    } else {
        unsigned char* mask = nullptr;
        if (KZcalc_geoms_tri_point2expand(N, T, s.tri.data(), number, rings, &mask) != 1 || !mask) {
            // The mask is released here too, as the call may have allocated it before it failed.
            Kfree(&mask);
            return fail("KZcalc_geoms_tri_point2expand");
        }
        // A mask value other than 0 marks a node to delete. Any triangle touching such a node goes
        // as well, while a node outside the mask stays even if it loses its last triangle.
        for (int i = 0; i < N; ++i) keep_node[i] = mask[i] == 0;
        Kfree(&mask);
        for (int t = 0; t < T; ++t)
            keep_tri[t] = keep_node[s.tri[3 * t]] && keep_node[s.tri[3 * t + 1]] && keep_node[s.tri[3 * t + 2]];
    }
    int K = static_cast<int>(std::count(keep_tri.begin(), keep_tri.end(), 1));
    int L = static_cast<int>(std::count(keep_node.begin(), keep_node.end(), 1));
    // Nodes without a single triangle make no surface, so the slot is then emptied completely.
    if (K < 1) L = 0;

    // Maps old node numbers to new ones without gaps: keep flags 1, 0, 1, 1 give 0, -1, 1, 2. A
    // kept triangle never meets a -1, since its corners are all kept.
    std::vector<int> map(N, -1);
    for (int i = 0, next = 0; i < N && L > 0; ++i)
        if (keep_node[i]) map[i] = next++;

    // The deleted triangles are saved as coordinates, not node numbers, because the numbers change
    // when the nodes are packed. This comes before any write, so a failed allocation leaves the
    // surface untouched.
    const int gone = T - K;
    float* out = nullptr;
    if (gone > 0) {
        if (do_K_ALLOC(&out, sizeof(float), 9 * gone) != 1 || !out) return fail("memory allocation failure!");
        for (int t = 0, j = 0; t < T; ++t) {
            if (keep_tri[t]) continue;
            for (int c = 0; c < 3; ++c)
                std::copy_n(&s.coord[3 * static_cast<size_t>(s.tri[3 * t + c])], 3, out + 9 * j + 3 * c);
            ++j;
        }
    }

    Slot kept;
    kept.nnodes = L;
    kept.ntri = K;
    if (L > 0 && K > 0) {
        for (int i = 0; i < N; ++i)
            if (keep_node[i]) kept.coord.insert(kept.coord.end(), &s.coord[3 * i], &s.coord[3 * i] + 3);
        for (int t = 0; t < T; ++t)
            if (keep_tri[t])
                for (int c = 0; c < 3; ++c) kept.tri.push_back(map[s.tri[3 * t + c]]);
    } else {
        kept.nnodes = kept.ntri = 0;
    }
    int r = 1;
    // An emptied slot needs more than a new size: its used flag is cleared and the offset surface
    // is initialised again before the refresh. Otherwise the packed slot is simply written back.
    if (kept.nnodes < 1 || kept.ntri < 1) {
        if (KZvacs_set_multisurfbase_size(msurf, slot, L, K) != 1) {
            r = fail("KZvacs_set_multisurfbase_size");
        } else {
            used[slot] = 0;
            if (KZvacs_set_multisurfbase_used(msurf, used) != 1)
                r = fail("KZvacs_set_multisurfbase_used");
            else if (KZvacs_set_surfoff_init(soff) != 1)
                r = fail("KZvacs_set_surfoff_init");
            else
                r = refresh(msurf);
        }
    } else if (write_slot(msurf, slot, kept) != 1 || refresh(msurf) != 1) {
        r = -1;
    }
    // count and list were set to 0 and null at the start and are filled only on success, so after
    // a failure the caller owns nothing.
    if (r != 1) {
        Kfree(&out);
        return -1;
    }
    *count = gone;
    *list = out;
    return 1;
}

int KZfunc_edit_presurf_delpnt(int slot, OMobj_id msurf, const float* vertex, int rings, OMobj_id soff,
                               OMobj_id stock) {
    Slot s;
    bool go = false;
    if (start_delete(slot, msurf, stock, s, go) != 1) return -1;
    if (!go) return 1;
    // The picked position need not match a node exactly; the nearest one is taken as the centre of
    // the rings.
    return delete_one(slot, 0, nearest_node(s, vertex), rings, msurf, soff, stock);
}

int KZfunc_edit_presurf_delface(int slot, OMobj_id msurf, const float* point, OMobj_id soff, OMobj_id stock) {
    Slot s;
    bool go = false;
    if (start_delete(slot, msurf, stock, s, go) != 1) return -1;
    if (!go) return 1;
    // Nearness is measured to the triangles' centres, not to their areas, so a pick near the rim
    // of a large triangle can select a smaller neighbour. On a tie the lower number wins.
    int best = 0;
    double dbest = 0;
    for (int t = 0; t < s.ntri; ++t) {
        float centre[3];
        KZcalc_geoms_centre(s.coord.data(), 3, &s.tri[3 * static_cast<size_t>(t)], centre);
        const double d = dist2(centre, point);
        if (t == 0 || d < dbest) best = t, dbest = d;
    }
    return delete_one(slot, 1, best, 0, msurf, soff, stock);
}

int KZfunc_edit_presurf_undo(int slot, OMobj_id msurf, OMobj_id soff, OMobj_id stock) {
    int type = 0, owner = 0;
    if (stock_get(stock, "undo_type", type) != 1) return -1;
    if (type == 0) return 1;
    if (stock_get(stock, "undo_slot", owner) != 1) return -1;
    if (owner != slot) {
        // the record was made on another surface: undoing it here would edit the wrong one
        KZmodule_error(kName, KZmodule_format("undo is for surface No.%d", owner).c_str());
        // The refusal is reported but counts as done, and the record stays, so the undo still
        // works once its own slot is chosen.
        return 1;
    }
    if (stock_clear(stock, {"point1_accept", "point2_accept", "tri_no", "bnd_no", "chg_on"}) != 1) return -1;
    if (type == 1) {
        int span[2];
        if (stock_array(stock, "undo_create", span, 2, false) != 1) return fail("get numeric(undo_create)");
        // The span includes both ends and is walked downwards, because each deletion renumbers the
        // triangles after it. For 10 to 12 the order is 12, 11, 10; going upwards, deleting 10
        // would turn 11 into 10 and the next step would hit the wrong one.
        for (int t = span[1]; t >= span[0]; --t) {
            int count = 0;
            float* list = nullptr;
            if (KZfunc_edit_presurf_deled(slot, 1, t, 0, msurf, soff, &count, &list) != 1)
                return fail("KZfunc_edit_presurf_deled");
            // The corners are not needed, as an undo leaves no record of its own.
            Kfree(&list);
        }
    } else if (type == 2) {
        int node = 0;
        float back[3];
        if (stock_get(stock, "undo_chgnumb", node) != 1) return -1;
        if (stock_array(stock, "undo_chgvert", back, 3, false) != 1) return fail("get numeric(undo_chgvert)");
        // The stored vector is added as it stands, so it must already be the reverse of the move.
        // The extents only widen, so they do not shrink back with the node.
        if (KZfunc_edit_presurf_changed(slot, node, back, msurf) != 1) return fail("KZfunc_edit_presurf_changed");
    } else if (type == 3) {
        int c = 0;
        if (stock_get(stock, "undo_deltri", c) != 1) return -1;
        if (c > 0) {
            std::vector<float> corners(9 * static_cast<size_t>(c));
            if (stock_array(stock, "undo_delverts", corners.data(), 9 * c, false) != 1)
                return fail("get numeric(undo_delverts)");
            // Corners that match surviving nodes reuse them, which joins the restored triangles to
            // the rim of the hole. They are appended, so their numbers can differ from those
            // before the deletion.
            for (int i = 0; i < c; ++i)
                if (KZfunc_edit_presurf_added(slot, &corners[9 * static_cast<size_t>(i)], msurf, soff) != 1)
                    return fail("KZfunc_edit_presurf_added");
        }
    }
    // Clearing the type makes a second undo do nothing. It is done last, so a failed undo does not
    // mark the record as used.
    return stock_set(stock, {{"undo_type", 0}, {"undo_deltri", 0}});
}
