// Slot access of the pre-surface editor: copies of a slot's nodes and triangles, written back with their
// extents, the used flags and the stock items, each failure reported by the call or item that failed.
#include <algorithm>
#include <cstring>

#include "ed_psurf_internal.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::presurf {

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// The caller's array must hold ten ints. The count that comes with the flags is dropped.
int read_used(OMobj_id msurf, int* used) {
    int count = 0;
    if (KZvacs_get_multisurfbase_used(msurf, used, &count) != 1) return fail("KZvacs_get_multisurfbase_used");
    return 1;
}

int read_size(OMobj_id msurf, int slot, int* nnodes, int* ntri) {
    *nnodes = *ntri = 0;
    if (KZvacs_get_multisurfbase_size(msurf, slot, nnodes, ntri) != 1) return fail("KZvacs_get_multisurfbase_size");
    return 1;
}

namespace {

// Copies n values of a slot array fetched for reading; the array must hold them.
template <class T>
int copy_out(OMobj_id msurf, int slot, const char* item, int (*getp)(OMobj_id, int, T**), const char* call,
             std::vector<T>& out, size_t n) {
    // The vector gets its final length even when n is 0; in that case the array is not fetched at
    // all, so an empty slot is no error.
    out.assign(n, T{});
    if (n == 0) return 1;
    T* p = nullptr;
    if (getp(msurf, slot, &p) != 1 || !p) return fail(call);
    // The pointer carries no length, so the length is asked for separately from the slot's
    // element. The item name must therefore belong to the same array as getp.
    const int64_t have = kz::vacs::item_size(kz::vacs::element(msurf, "surfbase", slot, false), item);
    if (have < static_cast<int64_t>(n)) {
        // Once fetched, the pointer is released on every way out, including this refusal of a
        // short array.
        kz::vacs::release(p);
        return fail(call);
    }
    std::memcpy(out.data(), p, n * sizeof(T));
    kz::vacs::release(p);
    return 1;
}

// The counterpart of copy_out for writing. An empty vector leaves the stored array as it is, and
// an array longer than the vector keeps its values beyond the copied part.
template <class T>
int copy_in(OMobj_id msurf, int slot, const char* item, int (*setp)(OMobj_id, int, T**), const char* call,
            const std::vector<T>& in) {
    if (in.empty()) return 1;
    T* p = nullptr;
    if (setp(msurf, slot, &p) != 1 || !p) return fail(call);
    const int64_t have = kz::vacs::item_size(kz::vacs::element(msurf, "surfbase", slot, false), item);
    if (have < static_cast<int64_t>(in.size())) {
        kz::vacs::release(p);
        return fail(call);
    }
    std::memcpy(p, in.data(), in.size() * sizeof(T));
    kz::vacs::release(p);
    return 1;
}

}  // namespace

int read_slot(OMobj_id msurf, int slot, Slot& s) {
    if (read_size(msurf, slot, &s.nnodes, &s.ntri) != 1) return -1;
    // Negative counts become 0 before the casts to size_t below, where -1 would turn into a huge
    // length.
    s.nnodes = std::max(s.nnodes, 0);
    s.ntri = std::max(s.ntri, 0);
    if (copy_out(msurf, slot, "coord", KZvacs_getp_multisurfbase_coord, "KZvacs_getp_multisurfbase_coord", s.coord,
                 3 * static_cast<size_t>(s.nnodes)) != 1)
        return -1;
    if (copy_out(msurf, slot, "tri_list", KZvacs_getp_multisurfbase_trilist, "KZvacs_getp_multisurfbase_trilist",
                 s.tri, 3 * static_cast<size_t>(s.ntri)) != 1)
        return -1;
    // Node numbers count from 0 and must be below nnodes. Checking them once here lets later steps
    // index coord by a triangle's corners without testing again.
    for (int v : s.tri)
        if (v < 0 || v >= s.nnodes) return fail("KZvacs_getp_multisurfbase_trilist");
    return 1;
}

void extents_of(const float* coord, int n, float* box) {
    // Without nodes the box is left untouched, so the caller must not use it then.
    if (n < 1) return;
    for (int k = 0; k < 3; ++k) box[k] = box[k + 3] = coord[k];
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], coord[3 * i + k]);
            box[k + 3] = std::max(box[k + 3], coord[3 * i + k]);
        }
}

// Stores neither a node count nor the totals: the stored array must already be long enough, and
// the caller calls refresh afterwards. With no nodes the old extents stay.
int write_coords(OMobj_id msurf, int slot, const std::vector<float>& coord) {
    if (copy_in(msurf, slot, "coord", KZvacs_setp_multisurfbase_coord, "KZvacs_setp_multisurfbase_coord", coord) != 1)
        return -1;
    const int n = static_cast<int>(coord.size() / 3);
    if (n < 1) return 1;
    float box[6];
    extents_of(coord.data(), n, box);
    if (KZvacs_set_multisurfbase_extents(msurf, slot, box) != 1) return fail("KZvacs_set_multisurfbase_extents");
    return 1;
}

int write_slot(OMobj_id msurf, int slot, const Slot& s) {
    // The counts go first, because the copies that follow measure the stored arrays and refuse any
    // that is too short. The used flag and the totals are left to the caller.
    if (KZvacs_set_multisurfbase_size(msurf, slot, s.nnodes, s.ntri) != 1)
        return fail("KZvacs_set_multisurfbase_size");
    if (write_coords(msurf, slot, s.coord) != 1) return -1;
    return copy_in(msurf, slot, "tri_list", KZvacs_setp_multisurfbase_trilist, "KZvacs_setp_multisurfbase_trilist",
                   s.tri);
}

int refresh(OMobj_id msurf) {
    if (KZvacs_set_multisurfbase_refresh(msurf) != 1) return fail("KZvacs_set_multisurfbase_refresh");
    return 1;
}

double dist2(const float* a, const float* b) {
    double d = 0;
    for (int k = 0; k < 3; ++k) {
        // The cast comes before the subtraction, so the difference is formed in double. For (0, 0,
        // 0) and (1, 2, 2) the result is 1 + 4 + 4 = 9.
        const double e = static_cast<double>(a[k]) - b[k];
        d += e * e;
    }
    return d;
}

// A slot without nodes also gives 0, which is then no valid node, so callers check usable() first.
int nearest_node(const Slot& s, const float* p) {
    int best = 0;
    double dbest = 0;
    for (int i = 0; i < s.nnodes; ++i) {
        const double d = dist2(&s.coord[3 * static_cast<size_t>(i)], p);
        if (i == 0 || d < dbest) best = i, dbest = d;
    }
    return best;
}

int usable(OMobj_id msurf, int slot, bool& ok) {
    ok = false;
    // The range test must precede used[slot]. A slot outside 0 to 9 is not an error: the status is
    // 1 and ok is false.
    if (slot < 0 || slot > 9) return 1;
    int used[10];
    if (read_used(msurf, used) != 1) return -1;
    int nn = 0, nt = 0;
    if (read_size(msurf, slot, &nn, &nt) != 1) return -1;
    ok = used[slot] != 0 && nn > 0 && nt > 0;
    return 1;
}

int base_usable(OMobj_id msurf, bool& ok, float* all_extents) {
    ok = false;
    int used[10];
    if (read_used(msurf, used) != 1) return -1;
    int nn = 0, nt = 0;
    float box[6];
    if (KZvacs_get_multisurfbase_allsize(msurf, &nn, &nt, box) != 1) return fail("KZvacs_get_multisurfbase_allsize");
    // The box is handed out even when ok ends up false, so callers look at ok before using it.
    if (all_extents) std::memcpy(all_extents, box, sizeof box);
    ok = nn > 0 && nt > 0 && std::any_of(used, used + 10, [](int u) { return u != 0; });
    return 1;
}

int stock_set(OMobj_id stock, std::initializer_list<std::pair<const char*, int>> items) {
    const KZmodule_params p(stock, kName);
    // Items written before a failing one keep their new values; nothing is rolled back.
    for (const auto& [name, v] : items)
        if (!p.set(name, v)) return -1;
    return 1;
}

int stock_get(OMobj_id stock, const char* name, int& v) {
    v = 0;
    return KZmodule_params(stock, kName).get(name, v) ? 1 : -1;
}

int stock_clear(OMobj_id stock, std::initializer_list<const char*> names) {
    const KZmodule_params p(stock, kName);
    for (const char* name : names)
        if (!p.set(name, 0)) return -1;
    return 1;
}

template <class T>
int stock_array(OMobj_id stock, const char* name, T* v, int n, bool set) {
    // The flag sets the direction: true stores v into the item, false fills v from it. Only the
    // status comes back, and callers in the triangle editing add their own message.
    return kz::vacs::Io(stock, set).a(name, v, n).result() == 1 ? 1 : -1;
}
// The template body is visible only in this source, so other sources can link just the types
// instantiated here; a new element type needs its own line.
template int stock_array<float>(OMobj_id, const char*, float*, int, bool);
template int stock_array<int>(OMobj_id, const char*, int*, int, bool);

}  // namespace kz::presurf
