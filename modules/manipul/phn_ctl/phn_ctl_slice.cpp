// phan_control, page 0: the slice list (the CT slices in which the phantom is measured), the completion
// flags that follow every change of entries or points, and the view's move to the first open entry.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "forms/KZforms_ctm.h"
#include "futil/KZfutil.h"
#include "manipul/ctstat/KZctstat.h"
#include "manipul/phn_ctl/phn_ctl.h"
#include "vacs/KZvacs.h"

using namespace kz::phan;

namespace {

// Keeps the slice list, its points and the completion flags in step: a change to the list resets
// the points it affects and then settles the flags. m11set resizes the list, m12set reads one
// entry, m13set writes one, and m14set spreads the entries over the volume by slice position.
// m13set and m14set end in reset_entries_and_flag, which needs the list already written. Points
// are stored entry by entry, nrod to an entry, so point e * nrod is the first of entry e.
constexpr const char* kModule = "phan_control";

bool get_nslice(OMobj_id group, int& n) {
    if (KZvacs_get_phaninf_nslice(group, &n) == 1) return true;
    fail("KZvacs_get_phaninf_nslice");
    return false;
}
bool get_nrod(OMobj_id group, int& n) {
    if (KZvacs_get_phaninf_nrod(group, &n) == 1) return true;
    fail("KZvacs_get_phaninf_nrod");
    return false;
}

// The slice list held for writing in place; released when it goes.
class SliceArray {
public:
    // Keep each object a scoped local: a copy would hand the same pointer to two destructors.
    ~SliceArray() { KZvacs_free_array(p_); }
    bool open(OMobj_id group) {
        if (KZvacs_setp_phaninf_slicearr(group, &p_) == 1 && p_) return true;
        fail("KZvacs_setp_phaninf_slicearr");
        return false;
    }
    int& operator[](int i) { return p_[i]; }

private:
    int* p_ = nullptr;
};

// Resets the points of entries [from, to) with the current radius, then recomputes the flags.
int reset_entries_and_flag(OMobj_id group, int nslice, int from, int to) {
    int nrod = 0, radius = 1;
    if (!get_nrod(group, nrod) || !current_radius(group, nslice, nrod, 1, radius)) return -1;
    // Entries become point numbers here: with nrod = 5, entry 2 alone (from 2, to 3) covers points
    // 10 to 14. Without rods there are no points to reset, but the flags are still recomputed.
    if (nrod > 0 && !reset_points(group, from * nrod, to * nrod, radius)) return -1;
    if (KZfunc_phan_control_setflag(group) != 1) return fail("KZfunc_phan_control_setflag");
    return 1;
}

}  // namespace

int KZfunc_phan_control_m11set(OMobj_id group, OMobj_id info) {
    const KZmodule_params in(info, kModule);
    int n = 0, nslice = 0;
    if (!in.get("p1_nslice", n)) return -1;
    // the list holds 1 to 10 entries
    const int held = std::clamp(n, 1, kPhanMaxSlice);
    if (held != n && !in.set("p1_nslice", held)) return -1;
    n = held;
    if (!get_nslice(group, nslice)) return -1;
    // An unchanged count leaves the entries, points and flags as they are.
    if (nslice == n) return 1;
    int type = 0, flags[3];
    if (KZvacs_get_phaninf_setting(group, &type, flags) != 1) return fail("KZvacs_get_phaninf_setting");
    int nrod = 0, radius = 1;
    // The radius is fetched with the old count, before the resize, because the call has to be
    // given the count that the stored list still has.
    if (!get_nrod(group, nrod) || !current_radius(group, nslice, nrod, 1, radius)) return -1;
    const int zero[3] = {0, 0, 0};
    // The flags are cleared before the resize, so a failure further down cannot leave a half-built
    // list marked as complete.
    if (KZvacs_set_phaninf_setting(group, type, zero) != 1) return fail("KZvacs_set_phaninf_setting");
    if (KZvacs_set_phaninf_nslice(group, n) != 1) return fail("KZvacs_set_phaninf_nslice");
    {
        SliceArray s;
        if (!s.open(group)) return -1;
        // -1 marks an entry without a slice; setflag holds flags[0] at 0 while one is left.
        for (int i = 0; i < n; ++i) s[i] = -1;
    }
    if (nrod > 0 && !reset_points(group, 0, n * nrod, radius)) return -1;
    return in.set("p2_pixel", radius) ? 1 : -1;
}

int KZfunc_phan_control_m12set(int selected, OMobj_id group, int* out_slice) {
    *out_slice = -1;
    int nslice = 0;
    if (!get_nslice(group, nslice)) return -1;
    // A selection outside the list is not an error: the caller gets 1 with *out_slice still -1.
    // The test against kPhanMaxSlice keeps slice_list within the fixed buffer below.
    if (nslice < 1 || selected < 0 || selected >= nslice || nslice > kPhanMaxSlice) return 1;
    int list[kPhanMaxSlice];
    if (!slice_list(group, nslice, list)) return -1;
    *out_slice = list[selected];
    return 1;
}

int KZfunc_phan_control_m13set(int selected, int slice, OMobj_id group) {
    int nslice = 0;
    if (!get_nslice(group, nslice)) return -1;
    if (selected < 0 || selected >= nslice) return 1;
    {
        // The block releases the list before the flags are recomputed, since setflag reads the
        // list again.
        SliceArray s;
        if (!s.open(group)) return -1;
        s[selected] = slice;
    }
    return reset_entries_and_flag(group, nslice, selected, selected + 1);
}

int KZfunc_phan_control_m14set(int slice, OMobj_id group, OMobj_id info, const char* path) {
    const KZmodule_params in(info, kModule);
    double L = 0;
    if (!in.get("p1_range", L)) return -1;
    char ctm[KZ_PATH_LEN];
    if (!path || !*path || KZfutil_get_filname(path, ".ctm", ctm) != 1) return 1;
    PRJform_ctm head{};
    int32_t len = 0;
    if (KZforms_read_ctm_head(ctm, &head, &len) != 1) {
        KZforms_free_ctm(&head);
        return 1;
    }
    const int Z = head.dims[2];
    // The slice positions are copied out because head is freed on the next line.
    std::vector<double> z(head.dk, head.dk + std::max(Z, 0));
    KZforms_free_ctm(&head);
    int N = 0;
    if (!get_nslice(group, N)) return -1;
    // the entries must find slices of their own: a list longer than the volume is left as it is
    if (N > Z || Z < 1) return 1;
    if (N > 0) {
        // The start is pulled back until N consecutive slices fit: with Z = 10 and N = 3, slice 8
        // becomes 7.
        int s = std::clamp(slice, 0, Z - N);
        // These are the bounds of the range: span is the length of N neighbouring slices, the
        // tightest layout, and to_end is what remains up to the last slice. With positions 0 to 9,
        // s = 2, N = 3 and L = 20, span is 2 and to_end is 7, so L is cut to 7 and written back to
        // p1_range, and the step w is 3.5.
        const double span = std::fabs(z[s + N - 1] - z[s]), to_end = std::fabs(z[Z - 1] - z[s]);
        if (span > L) {
            L = span;
            if (!in.set("p1_range", L)) return -1;
        } else if (L > to_end) {
            L = to_end;
            if (!in.set("p1_range", L)) return -1;
        }
        const double w = N > 1 ? L / (N - 1) : 0.0;
        SliceArray list;
        if (!list.open(group)) return -1;
        list[0] = s;
        int start = s + 1;
        for (int i = 1; i < N; ++i) {
            // The last slice stands when no position lies beyond i * w. This happens to the final
            // entry when L reaches exactly to the end: in the example above 2 * 3.5 = 7 is not
            // exceeded, so it gets slice 9.
            list[i] = Z - 1;
            double before = 0.0;
            for (int k = start; k < Z; ++k) {
                const double d = z[s] - z[k];
                if (std::fabs(d) > i * w) {
                    if (std::fabs(std::fabs(before) - w) > std::fabs(std::fabs(d) - w)) {
                        list[i] = k;
                        start = k + 1;
                    } else {
                        list[i] = k - 1;
                        start = k;
                    }
                    break;
                }
                before = d;
            }
        }
    }
    return reset_entries_and_flag(group, N, 0, std::max(N, 0));
}

int KZfunc_phan_control_setflag(OMobj_id group) {
    // flags[2] stays 0 on each path, so a recount also withdraws that flag, which phan_info
    // requires before it shows the fitted line.
    int type = 0, old[3], flags[3] = {0, 0, 0}, nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_setting(group, &type, old) != 1) return fail("KZvacs_get_phaninf_setting");
    if (!get_nslice(group, nslice)) return -1;
    if (nslice > 0) {
        std::vector<int> list(static_cast<size_t>(nslice));
        if (!slice_list(group, nslice, list.data())) return -1;
        flags[0] = std::none_of(list.begin(), list.end(), [](int s) { return s < 0; }) ? 1 : 0;
    }
    // Points are counted only once the list is complete, so flags[1] can never be 1 while flags[0]
    // is 0.
    if (flags[0]) {
        if (!get_nrod(group, nrod)) return -1;
        if (nrod > 0) {
            int set = 0;
            const int n = nslice * nrod;
            for (int i = 0; i < n; ++i) {
                Point p;
                if (!get_point(group, i, p)) return -1;
                if (p.setrod) ++set;
            }
            flags[1] = set == n ? 1 : 0;
        }
    }
    if (KZvacs_set_phaninf_setting(group, type, flags) != 1) return fail("KZvacs_set_phaninf_setting");
    return 1;
}

int KZfunc_phan_control_chgslice(OMobj_id slice_obj, OMobj_id selected_obj, OMobj_id group, int* selected) {
    int nslice = 0, nrod = 0;
    if (!get_nslice(group, nslice) || !get_nrod(group, nrod)) return -1;
    std::vector<int> list(static_cast<size_t>(std::max(nslice, 0)));
    if (!slice_list(group, nslice, list.data())) return -1;
    int best = INT_MAX, entry = -1;
    // Only the first point of each entry is looked at, and an entry whose point cannot be read is
    // passed over. Among the open entries the lowest slice number wins, not the first in the list;
    // on equal numbers the earlier entry stays.
    for (int e = 0; e < nslice && nrod > 0; ++e) {
        Point p;
        if (KZvacs_get_phaninf_case(group, e * nrod, &p.setrod, p.coord, &p.pixel, &p.average, &p.gused) != 1)
            continue;
        if (p.setrod == 0 && list[e] < best) {
            best = list[e];
            entry = e;
        }
    }
    // With no open entry both objects and *selected keep their values. Failed writes below return
    // 0, whereas failed reads above return -1.
    if (entry < 0) return 1;
    if (OMset_int_val(slice_obj, best) != OM_STAT_SUCCESS) {
        return KZmodule_error_set(kModule, "slice"), 0;
    }
    if (OMset_int_val(selected_obj, entry) != OM_STAT_SUCCESS) {
        return KZmodule_error_set(kModule, "m0_selected"), 0;
    }
    *selected = entry;
    return 1;
}
