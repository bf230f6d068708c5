// The UTIL entry points: mesh information to plain arrays, algorithms of util_map.h, results to kit arrays.
#include "util.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "threads/threads.h"
#include "util_map.h"

namespace {

using kz::util::CellSet;
using kz::util::kNumSlots;

// Which cell sets a routine reads: all of them, one by index, or none (nodes only).
constexpr int kAllSets = -1;
constexpr int kNoSets = -2;

// A plain view of a mesh information handle; not ok when the handle is unusable, when it describes a grid
// (implicit cells) and the routine reads explicit cell sets only, or when a cell set the routine reads cannot be
// read (an unknown type, too few nodes per cell, connectivity shorter than the cells). Poly sets are skipped.
// A grid given by its axes reaches the routines that take positions by axes (by_axes) as it is; the others get
// its explicit coordinates, made for the call.
struct MeshView {
    // mesh.sets and, for coordinates made here, mesh.coord point into these two vectors, so the
    // view must outlive each use of mesh, and a copy of it would still point into the original.
    std::vector<CellSet> sets;
    std::vector<float> own_coord;
    kz::util::Mesh mesh;
    // Set on the constructor's last line, so each early return leaves the view unusable; callers
    // test it before reading mesh.
    bool ok = false;

    // narrow: the caller takes cell sets of 32-bit node numbers (CellSet::conn32) as the field keeps them.
    explicit MeshView(void* handle, bool grid_cells = false, int wanted = kAllSets, bool by_axes = false,
                      bool narrow = false) {
        const auto* info = static_cast<const FLDmesh_info*>(handle);
        if (!info || info->nnodes < 0 || info->nspace < 1 || info->nspace > 3) return;
        if (info->grid_ndim != 0) {
            if (!grid_cells) return;
            mesh.grid_ndim = info->grid_ndim;
            for (int i = 0; i < 3; ++i) mesh.grid_dims[i] = info->grid_dims[i];
        }
        const float* coord = info->coord.data();
        if (info->coord.empty() && info->naxes > 0) {
            // Axes past naxes count as length 1, and an axis without values is accepted on its
            // length alone. The lengths must multiply to the node count: 4 and 3 give 4 * 3 * 1 =
            // 12 nodes.
            xp_long n = 1;
            for (int a = 0; a < 3; ++a) {
                const xp_long d = a < info->naxes ? info->axis_dims[a] : 1;
                if (d < 1 || (!info->axis[a].empty() && static_cast<xp_long>(info->axis[a].size()) != d)) return;
                n *= d;
            }
            if (n != info->nnodes) return;
            // With by_axes, coord stays null and the positions are found through mesh.axis and
            // mesh.axis_n; a routine that reads mesh.coord directly must not ask for it.
            if (by_axes) {
                for (int a = 0; a < 3; ++a) {
                    mesh.axis[a] = info->axis[a].empty() ? nullptr : info->axis[a].data();
                    mesh.axis_n[a] = a < info->naxes ? info->axis_dims[a] : 1;
                }
                coord = nullptr;
            } else {
                kz::kit::fld_axes_coord(info->naxes, info->axis_dims, info->axis, info->nspace, own_coord);
                coord = own_coord.data();
            }
        } else if (static_cast<xp_long>(info->coord.size()) < info->nnodes * info->nspace) {
            return;
        }
        // kNoSets: nodes and positions only; the sets are not read (their node numbers are not widened)
        for (const FLDmesh_cell_set& cs : info->cell_sets) {
            if (wanted == kNoSets) break;
            CellSet v;
            v.type = cs.cell_type;
            v.nnodes = cs.cell_nnodes;
            v.ncells = cs.ncells;
            // Either conn32 or conn is set, not both: data() is called only when 32-bit numbers
            // are absent or not wanted.
            if (narrow && cs.connect.narrow()) v.conn32 = cs.connect.narrow();
            else v.conn = cs.connect.data();
            // True only when the field knows the range of its node numbers and both ends fit: 0 to
            // 9 fits 10 nodes, 0 to 10 does not.
            v.ids_in_range = cs.ids_known && cs.ids_lo >= 0 && cs.ids_hi < info->nnodes;
            v.conn_stamp = cs.connect_stamp;
            const int corners = kz::util::cell_corner_count(cs.cell_type);
            if (cs.poly_flag) {
                v.ncells = 0;
            } else if (corners == 0 || cs.cell_nnodes < corners || cs.ncells < 0 ||
                       static_cast<xp_long>(cs.connect.size()) < cs.ncells * cs.cell_nnodes) {
                // Each set before this one was pushed, emptied or not, so the size is this set's
                // index in the field. A bad set fails the view if the routine reads it; otherwise
                // it stays as a set of no cells, which keeps the indices of the later ones.
                const int index = static_cast<int>(sets.size());
                if (wanted == kAllSets || wanted == index) return;
                v.ncells = 0;
            }
            sets.push_back(v);
        }
        mesh.nnodes = info->nnodes;
        mesh.nspace = info->nspace;
        mesh.coord = coord;
        // Taken after the last push_back, which could have moved the array.
        mesh.sets = sets.data();
        mesh.nsets = static_cast<int>(sets.size());
        ok = true;
    }
};

// Kit arrays handed out by one call; all released again unless the call succeeds.
class Outputs {
public:
    // An error return in an entry point thus gives back the arrays made before it, each list with
    // the deallocator that fits how its blocks were obtained.
    ~Outputs() {
        if (keep_) return;
        for (void* p : kit_) ARRfree(p);
        for (void* p : plain_) std::free(p);
    }
    template <class T>
    bool kit(const std::vector<T>& v, int type, T** out) {
        *out = nullptr;
        // Having no values is a success with a null pointer, so callers go by the count and not by
        // the pointer.
        if (v.empty()) return true;
        void* p = ARRalloc_f(nullptr, type, static_cast<xp_long>(v.size()), 0, __FILE__, __LINE__);
        if (!p) return false;
        std::memcpy(p, v.data(), v.size() * sizeof(T));
        kit_.push_back(p);
        *out = static_cast<T*>(p);
        return true;
    }
    // A buffer's block becomes the kit array itself (no copy); the buffer is left empty.
    template <class T, class U>
    bool kit(kz::util::Buffer<T>& v, int type, U** out) {
        // The block changes its element type without conversion, so both types must have the same
        // width.
        static_assert(sizeof(T) == sizeof(U));
        *out = nullptr;
        if (v.empty()) return true;
        // The size has to be read first: release() resets it to 0.
        const xp_long n = static_cast<xp_long>(v.size());
        void* p = v.release();
        kz::kit::register_array(p, type, n);
        kit_.push_back(p);
        *out = static_cast<U*>(p);
        return true;
    }
    template <class T>
    bool plain(const std::vector<T>& v, T** out) {
        *out = nullptr;
        if (v.empty()) return true;
        void* p = std::malloc(v.size() * sizeof(T));
        if (!p) return false;
        std::memcpy(p, v.data(), v.size() * sizeof(T));
        plain_.push_back(p);
        *out = static_cast<T*>(p);
        return true;
    }
    // Called after the last step that can fail; from then on the caller owns the arrays.
    void keep() { keep_ = true; }

private:
    std::vector<void*> kit_, plain_;
    bool keep_ = false;
};

constexpr int kTypeLong = 6;
constexpr int kTypeFloat = 4;

}  // namespace

// Returns 1 on success and 0 otherwise. The output nodes are the kept input nodes followed by the
// new ones, and conn numbers them in that order; coords covers both groups, kept_list only the
// first.
int UTILcontour(void* mesh, const void* values, int dtype, int, double*, double lo, double hi, xp_long* n_kept,
                void** kept_list, xp_long* n_new, void** aux1, void** aux2, void** aux3, xp_long* counts,
                xp_long** conn, xp_long* lengths, int nspace, float** coords, void*, void** aux20, void*,
                void** aux22) {
    for (void** p : {kept_list, aux1, aux2, aux3, aux20, aux22})
        if (p) *p = nullptr;
    if (!n_kept || !kept_list || !n_new || !counts || !conn || !lengths || !coords || nspace < 1 || nspace > 3)
        return 0;
    *n_kept = *n_new = 0;
    *coords = nullptr;
    // Six slots: band makes no line pieces, so the caller's arrays need no seventh entry as they
    // do in UTILcut.
    for (int s = 0; s < 6; ++s) { counts[s] = lengths[s] = 0; conn[s] = nullptr; }
    // Explicit coordinates are asked for, not axes, because band interpolates positions from
    // mesh.coord.
    MeshView mv(mesh, false, kAllSets, false, true);
    kz::util::BandResult r;
    if (!mv.ok || !kz::util::band(mv.mesh, dtype, values, lo, hi, r)) return 0;
    // coordinates in the caller's nspace
    const int ms = mv.mesh.nspace;
    const int64_t nodes = static_cast<int64_t>(r.kept.size()) + r.nnew;
    // The zeros stay where the caller wants more components than the mesh has: a 2D mesh with
    // nspace 3 gets a third coordinate of 0. With nspace below the mesh's, the surplus components
    // are dropped.
    std::vector<float> c(static_cast<size_t>(nodes) * nspace, 0.0f);
    for (int64_t i = 0; i < nodes; ++i)
        for (int k = 0; k < nspace && k < ms; ++k) c[i * nspace + k] = r.coord[i * ms + k];
    Outputs out;
    xp_long* kept = nullptr;
    if (!out.plain(r.kept, &kept) || !out.kit(c, kTypeFloat, coords)) return 0;
    // Nodes per piece by slot, to turn lengths into counts: a length of 12 in slot 1 is 12 / 6 = 2
    // pieces.
    static const int nodes_per[6] = {4, 6, 5, 8, 3, 4};
    for (int s = 0; s < 6; ++s) {
        if (!out.kit(r.conn[s], kTypeLong, &conn[s])) return 0;
        lengths[s] = static_cast<xp_long>(r.conn[s].size());
        counts[s] = lengths[s] / nodes_per[s];
    }
    out.keep();
    *kept_list = kept;
    *n_kept = static_cast<xp_long>(r.kept.size());
    *n_new = r.nnew;
    return 1;
}

// A positive side keeps the part with values at or above level, a negative one the part at or
// below it. New nodes come back as the edges they lie on, node_a[i] < node_b[i], so that
// UTILget_param and UTILeval_coord can place them later. conn numbers the kept nodes first, then
// the new ones.
int UTILcut(void* mesh, const void* values, int dtype, int, double*, double level, int side, xp_long* n_kept,
            xp_long** kept_list, xp_long* n_new, xp_long** node_a, xp_long** node_b, xp_long* counts,
            xp_long** conn, xp_long* lengths, xp_long* set_counts, xp_long** set_lists) {
    if (!n_kept || !kept_list || !n_new || !node_a || !node_b || !counts || !conn || !lengths) return 0;
    *n_kept = *n_new = 0;
    *kept_list = *node_a = *node_b = nullptr;
    for (int s = 0; s < kNumSlots; ++s) { counts[s] = lengths[s] = 0; conn[s] = nullptr; }
    MeshView mv(mesh, false, kAllSets, true, true);  // node lists only: no positions
    if (!mv.ok) return 0;
    const int b = mv.mesh.nsets;
    // The tables by set hold kNumSlots entries for each set, so set j and slot s sit at j *
    // kNumSlots + s: with 7 slots, set 2 and slot 4 are at 18. Their length depends on the mesh,
    // so they are cleared only once the view is known to be good.
    for (int i = 0; i < b * kNumSlots; ++i) {
        if (set_counts) set_counts[i] = 0;
        if (set_lists) set_lists[i] = nullptr;
    }
    kz::util::CutResult r;
    if (side == 0 || !kz::util::cut(mv.mesh, dtype, values, level, side, r)) return 0;
    Outputs out;
    if (!out.plain(r.kept, kept_list) || !out.kit(r.node_a, kTypeLong, node_a) ||
        !out.kit(r.node_b, kTypeLong, node_b))
        return 0;
    static const int nodes_per[kNumSlots] = {4, 6, 5, 8, 3, 4, 2};
    for (int s = 0; s < kNumSlots; ++s) {
        if (!out.kit(r.conn[s], kTypeLong, &conn[s])) return 0;
        lengths[s] = static_cast<xp_long>(r.conn[s].size());
        counts[s] = lengths[s] / nodes_per[s];
    }
    if (set_counts || set_lists) {
        // first[s] is where the current set's pieces begin in r.src[s], which lists slot s set
        // after set. With counts 3 and 2 for two sets, the first takes entries 0 to 2 and the
        // second 3 to 4.
        std::vector<xp_long> first(kNumSlots, 0);
        for (int j = 0; j < b; ++j) {
            for (int s = 0; s < kNumSlots; ++s) {
                const xp_long n = r.set_count[static_cast<size_t>(j) * kNumSlots + s];
                if (set_counts) set_counts[j * kNumSlots + s] = n;
                if (set_lists && n > 0) {
                    // These are cell indices within the set, not within the mesh; a cell clipped
                    // into several pieces is listed once for each.
                    std::vector<xp_long> list(r.src[s].begin() + first[s], r.src[s].begin() + first[s] + n);
                    if (!out.kit(list, kTypeLong, &set_lists[j * kNumSlots + s])) return 0;
                }
                first[s] += n;
            }
        }
    }
    out.keep();
    *n_kept = static_cast<xp_long>(r.kept.size());
    *n_new = static_cast<xp_long>(r.node_a.size());
    return 1;
}

namespace {

bool iso_entry(void* mesh, const void* values, int dtype, double level, bool surfaces, kz::util::IsoResult& r,
               bool sources) {
    MeshView mv(mesh, true, kAllSets, true, true);
    return mv.ok && kz::util::iso(mv.mesh, dtype, values, level, surfaces, sources, r);
}

}  // namespace

// Each point is given by the two ends of the mesh edge it lies on, and each line by two entries of
// conn, so a length of 10 means 5 lines.
int UTILisoline(void* mesh, const void* values, int dtype, int, double*, double level, xp_long* n_points,
                xp_long** node_a, xp_long** node_b, xp_long* n_lines, xp_long** conn, xp_long* length, int, int) {
    if (!n_points || !node_a || !node_b || !n_lines || !conn || !length) return 0;
    *n_points = *n_lines = *length = 0;
    *node_a = *node_b = *conn = nullptr;
    kz::util::IsoResult r;
    if (!iso_entry(mesh, values, dtype, level, false, r, false)) return 0;
    Outputs out;
    // the buffers are handed over below: sizes first
    const xp_long points = static_cast<xp_long>(r.node_a.size()), length_all = static_cast<xp_long>(r.lines.size());
    if (!out.kit(r.node_a, kTypeLong, node_a) || !out.kit(r.node_b, kTypeLong, node_b) ||
        !out.kit(r.lines, kTypeLong, conn))
        return 0;
    out.keep();
    *n_points = points;
    *length = length_all;
    *n_lines = *length / 2;
    return 1;
}

int UTILisosurf(void* mesh, const void* values, int dtype, int zero, double* zero_value, double level,
                xp_long* n_nodes, xp_long** min_node, xp_long** max_node, xp_long* n_lines, xp_long** line_conn,
                void* unused12, xp_long* n_tris, xp_long** tri_conn, void* unused15, xp_long* set_counts,
                xp_long** set_lists) {
    return UTILisosurf(mesh, values, dtype, zero, zero_value, level, n_nodes, min_node, max_node, n_lines, line_conn,
                       unused12, n_tris, tri_conn, unused15, set_counts, set_lists, nullptr);
}

// above is passed on to iso unread. The tables set_counts and set_lists, both optional, have one
// entry for each set of the mesh, unlike those of UTILcut, which have one for each set and slot.
int UTILisosurf(void* mesh, const void* values, int dtype, int, double*, double level, xp_long* n_nodes,
                xp_long** min_node, xp_long** max_node, xp_long* n_lines, xp_long** line_conn, void*,
                xp_long* n_tris, xp_long** tri_conn, void*, xp_long* set_counts, xp_long** set_lists,
                const uint64_t* above) {
    if (!n_nodes || !min_node || !max_node || !n_lines || !line_conn || !n_tris || !tri_conn) return 0;
    *n_nodes = *n_lines = *n_tris = 0;
    *min_node = *max_node = *line_conn = *tri_conn = nullptr;
    MeshView mv(mesh, true, kAllSets, true, true);
    if (!mv.ok) return 0;
    // The same flag asks iso for source cells and guards the loop that reads r.src, so the two
    // must stay together.
    const bool sources = set_counts || set_lists;
    for (int j = 0; j < mv.mesh.nsets; ++j) {
        if (set_counts) set_counts[j] = 0;
        if (set_lists) set_lists[j] = nullptr;
    }
    kz::util::IsoResult r;
    if (!kz::util::iso(mv.mesh, dtype, values, level, true, sources, r, above)) return 0;
    Outputs out;
    // the buffers are handed over below: sizes first
    const xp_long nodes = static_cast<xp_long>(r.node_a.size()), lines = static_cast<xp_long>(r.lines.size() / 2),
                  tris = static_cast<xp_long>(r.tris.size() / 3);
    if (!out.kit(r.node_a, kTypeLong, min_node) || !out.kit(r.node_b, kTypeLong, max_node) ||
        !out.kit(r.lines, kTypeLong, line_conn) || !out.kit(r.tris, kTypeLong, tri_conn))
        return 0;
    for (int j = 0; j < mv.mesh.nsets && sources; ++j) {
        // Read before the hand-over on the next line, which may leave the list empty.
        if (set_counts) set_counts[j] = static_cast<xp_long>(r.src[j].size());
        if (set_lists && !out.kit(r.src[j], kTypeLong, &set_lists[j])) return 0;
    }
    out.keep();
    *n_nodes = nodes;
    *n_lines = lines;
    *n_tris = tris;
    return 1;
}

// With count 0 the pointers may be null. No node count is passed, so a and b must already name
// entries of values.
int UTILget_param(xp_long count, int dtype, const void* values, double level, const xp_long* a, const xp_long* b,
                  float* t) {
    if (count < 0 || (count > 0 && (!values || !a || !b || !t)) || kz::util::dtype_size(dtype) == 0) return 0;
    kz::util::get_param(count, dtype, values, level, a, b, t);
    return 1;
}

namespace {

// Whether every end a[i], b[i] is a node of a mesh of nn nodes (a negative one turns into a large unsigned
// number); no early exit, so that the loop runs on vector registers, in parts on the common threads (a pass over
// the lists of a large iso-surface otherwise holds up the threads that evaluate them).
bool ends_in_mesh(xp_long count, const xp_long* a, const xp_long* b, int64_t nn) {
    // One unsigned comparison covers both bounds: with 10 nodes, -1 becomes 2^64 - 1 and 10 stays
    // 10, and both are >= 10.
    const uint64_t n = static_cast<uint64_t>(nn);
    std::atomic<bool> bad{false};
    kz::run_parts(kz::parts_for(count, int64_t(1) << 15), count, [&](int64_t begin, int64_t end, int) {
        uint8_t out = 0;
        for (int64_t i = begin; i < end; ++i)
            out |= static_cast<uint8_t>((static_cast<uint64_t>(a[i]) >= n) | (static_cast<uint64_t>(b[i]) >= n));
        // Relaxed order is enough: the parts store the same value, and the flag is read only after
        // run_parts has returned.
        if (out) bad.store(true, std::memory_order_relaxed);
    });
    return !bad.load();
}

}  // namespace

// Finds the position of each point from its edge ends a and b and its parameter t, such as
// UTILget_param gives. The ends are checked in full before out is written.
int UTILeval_coord(void* mesh, xp_long count, const xp_long* a, const xp_long* b, const float* t, float* out) {
    // With kNoSets, a set that could not be read does not stop a routine that needs nodes alone.
    MeshView mv(mesh, true, kNoSets, true);
    if (!mv.ok || count < 0 || (count > 0 && (!a || !b || !t || !out))) return 0;
    if (!ends_in_mesh(count, a, b, mv.mesh.nnodes)) return 0;
    kz::util::eval_coord(mv.mesh, count, a, b, t, out);
    return 1;
}

// Does the work of UTILget_param and UTILeval_coord in one call: t and out are both filled. Unlike
// UTILget_param it has the mesh, so it can check the ends against the node count.
int UTILget_param_coord(void* mesh, xp_long count, int dtype, const void* values, double level, const xp_long* a,
                        const xp_long* b, float* t, float* out) {
    MeshView mv(mesh, true, kNoSets, true);
    if (!mv.ok || count < 0 || kz::util::dtype_size(dtype) == 0) return 0;
    if (count > 0 && (!values || !a || !b || !t || !out)) return 0;
    if (!ends_in_mesh(count, a, b, mv.mesh.nnodes)) return 0;
    kz::util::param_coord(mv.mesh, count, dtype, values, level, a, b, t, out);
    return 1;
}

// Interpolates node data with parameters found earlier; values has veclen components for each
// node. Results start byte_offset bytes into out, whatever the type: the offset is not scaled by
// the element size.
int UTILeval_param(xp_long count, const xp_long* a, const xp_long* b, const float* t, const void* values,
                   int veclen, int dtype, void* out, xp_long byte_offset) {
    if (count < 0 || veclen < 1 || byte_offset < 0 || kz::util::dtype_size(dtype) == 0) return 0;
    if (count > 0 && (!a || !b || !t || !values || !out)) return 0;
    kz::util::eval_param(count, a, b, t, veclen, dtype, values, static_cast<char*>(out) + byte_offset);
    return 1;
}

int UTILget_coord_list(xp_long count, const xp_long* list, int nspace, const float* coords, float* out) {
    if (count < 0 || nspace < 1 || (count > 0 && (!list || !coords || !out))) return 0;
    kz::util::gather(count, list, coords, sizeof(float) * nspace, out);
    return 1;
}

xp_long UTILget_data_list(xp_long count, const xp_long* list, const void* values, int veclen, int dtype, void* out) {
    const size_t size = kz::util::dtype_size(dtype);
    if (count < 0 || veclen < 1 || size == 0 || (count > 0 && (!list || !values || !out))) return 0;
    return kz::util::gather(count, list, values, size * veclen, out);
}

int UTILinit_array(void* array, xp_long count, int dtype, double value) {
    if (count < 0 || (count > 0 && !array) || kz::util::dtype_size(dtype) == 0) return 0;
    kz::util::fill(array, count, dtype, value);
    return 1;
}

// room is the number of entries in the caller's arrays by set. More face sets than that make the
// call fail rather than return a part of them, and n_sets stays 0 on each failure after the
// pointer check.
int UTILexternal_faces(xp_long nnodes, xp_long ncells, int nodes_per_cell, const xp_long* conn, int nfaces,
                       const int* face_nnodes, const int* face_ncorners, const xp_long* face_table, int room,
                       int* n_sets, xp_long* set_nfaces, int* set_types, xp_long** set_cells, xp_long** set_conn,
                       xp_long* set_lengths) {
    if (!n_sets || !set_nfaces || !set_types || !set_cells || !set_conn || !set_lengths || room < 1) return 0;
    *n_sets = 0;
    std::vector<kz::util::FaceSet> sets;
    if (!kz::util::external_faces(nnodes, ncells, nodes_per_cell, conn, nfaces, face_nnodes, face_ncorners,
                                  face_table, sets) ||
        static_cast<int>(sets.size()) > room)
        return 0;
    Outputs out;
    for (size_t s = 0; s < sets.size(); ++s) {
        if (!out.kit(sets[s].src_cell, kTypeLong, &set_cells[s]) || !out.kit(sets[s].conn, kTypeLong, &set_conn[s]))
            return 0;
        set_nfaces[s] = static_cast<xp_long>(sets[s].src_cell.size());
        set_types[s] = sets[s].face_type;
        set_lengths[s] = static_cast<xp_long>(sets[s].conn.size());
    }
    out.keep();
    *n_sets = static_cast<int>(sets.size());
    return 1;
}

int UTILcell_to_node(void* mesh, int set, int dtype, const void* cell_values, int veclen, int, double*, int,
                     void* node_values, void*, void*) {
    return kz::kit::cell_to_node_noted(mesh, set, dtype, cell_values, veclen, node_values, nullptr);
}

int kz::kit::cell_to_node_noted(void* mesh, int set, int dtype, const void* cell_values, int veclen,
                                void* node_values, const kz::util::NodeBlocks* blocks) {
    // The view fails on this one set only; others that cannot be read are emptied and keep their
    // indices, so set still selects the right one in mv.mesh.
    MeshView mv(mesh, false, set, true, true);  // values only: no positions
    if (!mv.ok) return 0;
    return kz::util::cell_to_node(mv.mesh, set, dtype, veclen, cell_values, node_values, blocks) ? 1 : 0;
}

int UTILcopy_array_list(xp_long src_count, int veclen, int dtype, const void* src, xp_long list_len,
                        const xp_long* list, void* dst) {
    const size_t size = kz::util::dtype_size(dtype);
    if (src_count < 0 || list_len < 0 || veclen < 1 || size == 0) return 0;
    // Comes before the pointer check, so an empty list succeeds with null pointers.
    if (list_len == 0) return 1;
    if (!src || !list || !dst) return 0;
    // The whole list is checked before gather runs, so a bad index leaves dst as it was. gather
    // itself gets no source length to check against.
    for (xp_long i = 0; i < list_len; ++i)
        if (list[i] < 0 || list[i] >= src_count) return 0;
    kz::util::gather(list_len, list, src, size * veclen, dst);
    return 1;
}

int UTILresample(int ndim, const xp_long* in_dims, const xp_long* out_dims, int veclen, int dtype, const void* in,
                 void* out) {
    return kz::util::resample(ndim, in_dims, out_dims, veclen, dtype, in, out) ? 1 : 0;
}

// Packs the arguments into GlyphArgs after checking that the data are float 3-vectors. The three
// veclens must be 3 even where vectors2 or vectors3 is null, since vectors then takes their place.
int UTILglyph_func(void* mesh, int dtype, int veclen, const void* vectors, int null_flag, const void* null_value,
                   int veclen2, int veclen3, const void* vectors2, const void* vectors3, int, int, int normalize,
                   double scale, const int*, const float* in_xform, xp_long glyph_nnodes, int glyph_nspace,
                   const float* glyph_coords, const float* glyph_xform, int out_nspace, float* out_coords,
                   float* out_values) {
    MeshView mv(mesh, true, kNoSets, true);
    if (!mv.ok || dtype != kTypeFloat || veclen != 3 || veclen2 != 3 || veclen3 != 3) return 0;
    kz::util::GlyphArgs a;
    a.n = mv.mesh.nnodes;
    a.in_nspace = mv.mesh.nspace;
    a.in_coord = mv.mesh.coord;
    // in_coord is null for a mesh given by axes; glyph then needs the mesh itself to find the
    // positions.
    a.in_mesh = &mv.mesh;
    a.in_xform = in_xform;
    a.dir = static_cast<const float*>(vectors);
    a.mag = static_cast<const float*>(vectors2 ? vectors2 : vectors);
    a.val = static_cast<const float*>(vectors3 ? vectors3 : vectors);
    a.has_null = null_flag != 0 && null_value;
    if (a.has_null) a.null_value = *static_cast<const float*>(null_value);
    a.normalize = normalize != 0;
    a.scale = scale;
    a.g = glyph_nnodes;
    a.glyph_nspace = glyph_nspace;
    a.glyph_coord = glyph_coords;
    a.glyph_xform = glyph_xform;
    a.out_nspace = out_nspace;
    a.out_coord = out_coords;
    a.out_val = out_values;
    return kz::util::glyph(a) ? 1 : 0;
}
