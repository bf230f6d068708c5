// Vertex, edge and crossing hashes over a builder, and label sets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "KZgeom.h"
#include "fld.h"

namespace {

// A C++ remainder takes the sign of the key, so key -1 gives b = -1, and adding the table size
// turns that into the last bucket. Without this step a negative key would index before the table.
int bucket(int32_t key) {
    const int b = key % KGEOM_HASH_SIZE;
    return b < 0 ? b + KGEOM_HASH_SIZE : b;
}

// The caller's array must hold KGEOM_HASH_SIZE heads. This has to run before the first lookup or
// insertion, because both follow a chain from its head until they meet a null.
template <class Entry>
void init_table(Entry** table) {
    if (!table) return;
    for (int i = 0; i < KGEOM_HASH_SIZE; ++i) table[i] = nullptr;
}

// Frees every entry; the heads keep their (now stale) values until the table is initialised again.
template <class Entry>
void free_table(Entry** table) {
    if (!table) return;
    for (int i = 0; i < KGEOM_HASH_SIZE; ++i) {
        Entry* e = table[i];
        while (e) {
            // The link is read before the entry is freed, as it lives inside that entry.
            Entry* n = e->next;
            std::free(e);
            e = n;
        }
    }
}

// Entries are chained by their low number alone, so edges that share a low end share a bucket and
// both ends must be compared. The caller passes the ends already ordered; a cell is looked up with
// high = -1.
KgeomCrossHash* find_cross(KgeomCrossHash** table, int32_t low, int32_t high) {
    for (KgeomCrossHash* e = table[bucket(low)]; e; e = e->next)
        if (e->low == low && e->high == high) return e;
    return nullptr;
}

// Does not look for an existing entry: callers try find_cross first, otherwise one edge could get
// two entries and its crossings would be split between them.
KgeomCrossHash* new_cross(KgeomCrossHash** table, int32_t low, int32_t high) {
    auto* e = static_cast<KgeomCrossHash*>(std::malloc(sizeof(KgeomCrossHash)));
    if (!e) return nullptr;
    e->low = low;
    e->high = high;
    e->count = 0;
    for (int i = 0; i < 4; ++i) {
        e->parameters[i] = 0.0f;
        // A partner of -1 marks a slot that has no line of its own to draw;
        // KZgeom_hash_cross_lines skips such slots.
        e->partner_low[i] = e->partner_high[i] = e->partner_slot[i] = -1;
    }
    e->next = table[bucket(low)];
    table[bucket(low)] = e;
    return e;
}

// The crossing's point on its edge (or the centre of its cell).
void cross_point(const KgeomCrossHash* e, float t, const float* coords, const int32_t* conn, int npc, float* p) {
    // A high of -1 means low is a cell number, not a vertex. The point is then the mean of the
    // cell's npc nodes and t is ignored, so conn must be set and npc at least 1.
    if (e->high == -1) {
        p[0] = p[1] = p[2] = 0.0f;
        const int32_t* cell = conn + int64_t{e->low} * npc;
        for (int i = 0; i < npc; ++i)
            for (int a = 0; a < 3; ++a) p[a] += coords[3 * int64_t{cell[i]} + a];
        for (int a = 0; a < 3; ++a) p[a] /= static_cast<float>(npc);
        return;
    }
    // Parameter t runs from the low vertex (0) to the high vertex (1), which is why parameters are
    // turned to that direction when they are stored.
    const float* a = coords + 3 * int64_t{e->low};
    const float* b = coords + 3 * int64_t{e->high};
    for (int k = 0; k < 3; ++k) p[k] = a[k] + (b[k] - a[k]) * t;
}

// Exactly two parameters are averaged, so 0.2 and 0.4 give 0.3. With any other count the first
// parameter stands for the whole edge.
float averaged(const KgeomCrossHash* e) {
    return e->count == 2 ? (e->parameters[0] + e->parameters[1]) / 2.0f : e->parameters[0];
}

}  // namespace

void KZgeom_hash_init_vertex(KgeomVertexHash** table) { init_table(table); }
void KZgeom_hash_free_vertex(KgeomVertexHash** table) { free_table(table); }
void KZgeom_hash_init_edge(KgeomEdgeHash** table) { init_table(table); }
void KZgeom_hash_free_edge(KgeomEdgeHash** table) { free_table(table); }
void KZgeom_hash_init_cross(KgeomCrossHash** table) { init_table(table); }
void KZgeom_hash_free_cross(KgeomCrossHash** table) { free_table(table); }

// Returns the builder index of the point for this key, adding the point on the first call. Later
// calls with the same key return the stored index and ignore point and data.
int KZgeom_hash_add_vertex(KgeomBuilder* b, const float* point, const float* data, KgeomVertexHash** table,
                           int32_t key) {
    if (!b || !table) return -1;
    const int k = bucket(key);
    for (KgeomVertexHash* e = table[k]; e; e = e->next)
        if (e->key == key) return e->index;
    // The entry is allocated before the point is added, so running out of memory here leaves the
    // builder without a point that the table does not know.
    auto* e = static_cast<KgeomVertexHash*>(std::malloc(sizeof(KgeomVertexHash)));
    if (!e) return -1;
    // The count before the addition is the index of the new point, so it has to be read first.
    const int32_t index = b->point_count;
    if (KZgeom_add_points(b, point, data, 1) != 1) {
        std::free(e);
        return -1;
    }
    e->key = key;
    e->index = index;
    e->next = table[k];
    table[k] = e;
    return index;
}

// Two cells that share an edge may name its ends in opposite order. Ordering the ends gives both
// the same entry, so the edge yields one point. The first caller's t decides where it lies; a
// later t for that edge is ignored.
int KZgeom_hash_add_edgepoint(KgeomBuilder* b, const float* ends, float t, const float* data,
                              KgeomEdgeHash** table, const int32_t* vertices) {
    if (!b || !ends || !table || !vertices) return -1;
    const bool forward = vertices[0] < vertices[1];
    const int32_t low = forward ? vertices[0] : vertices[1];
    const int32_t high = forward ? vertices[1] : vertices[0];
    // Swapping the ends also turns the parameter round. For vertices {7, 2} and t = 0.25 the edge
    // is stored as low 2, high 7 with s = 0.75, which is the same place measured from vertex 2.
    const float s = forward ? t : 1.0f - t;
    const int k = bucket(low);
    for (KgeomEdgeHash* e = table[k]; e; e = e->next)
        if (e->low == low && e->high == high) return e->index;
    auto* e = static_cast<KgeomEdgeHash*>(std::malloc(sizeof(KgeomEdgeHash)));
    if (!e) return -1;
    // Here ends holds the two positions in the order of vertices, so the low end's position is the
    // second triple when the pair was swapped.
    const float* pl = forward ? ends : ends + 3;
    const float* ph = forward ? ends + 3 : ends;
    float p[3];
    for (int i = 0; i < 3; ++i) p[i] = pl[i] + (ph[i] - pl[i]) * s;
    const int32_t index = b->point_count;
    if (KZgeom_add_points(b, p, data, 1) != 1) {
        std::free(e);
        return -1;
    }
    e->low = low;
    e->high = high;
    e->index = index;
    e->next = table[k];
    table[k] = e;
    return index;
}

// Records one line between two crossings: v[0], v[1] is the first edge and v[2], v[3] the second,
// with one parameter each. With v = {5, 9, 12, 4} and params = {0.2, 0.3}, edge (5, 9) stores 0.2,
// and edge (4, 12) stores 0.7 together with partner (5, 9) and its slot.
int KZgeom_hash_add_cross(const int32_t* v, const float* params, KgeomCrossHash** table) {
    if (!v || !params || !table) return -1;
    // First edge.
    const bool f1 = v[0] < v[1];
    const int32_t low1 = f1 ? v[0] : v[1], high1 = f1 ? v[1] : v[0];
    KgeomCrossHash* e1 = find_cross(table, low1, high1);
    // An entry has four slots, so a fifth crossing on the same edge is refused before it can write
    // past the arrays.
    if (e1 && e1->count >= 4) return -1;
    if (!e1 && !(e1 = new_cross(table, low1, high1))) return -1;
    const int s = e1->count++;
    e1->parameters[s] = f1 ? params[0] : 1.0f - params[0];
    // Second edge, or a cell when v[3] is -1.
    const bool f2 = v[2] < v[3] || v[3] == -1;
    // With v[3] = -1 the pair is kept as low = cell, high = -1. Ordinary sorting would put the -1
    // first and lose the cell marker.
    const int32_t low2 = f2 ? v[2] : v[3], high2 = f2 ? v[3] : v[2];
    KgeomCrossHash* e2 = find_cross(table, low2, high2);
    if (e2 && e2->count >= 4) return -1;
    if (!e2 && !(e2 = new_cross(table, low2, high2))) return -1;
    const int s2 = e2->count++;
    e2->parameters[s2] = f2 ? params[1] : 1.0f - params[1];
    // The link is kept on the second crossing alone, so the line is later drawn once and not from
    // both ends.
    e2->partner_low[s2] = low1;
    e2->partner_high[s2] = high1;
    e2->partner_slot[s2] = s;
    return 1;
}

// Adds a two-point cell for each linked slot whose partner is found. With average set, every line
// that meets an edge uses that edge's one averaged point; otherwise each line keeps its own two
// parameters.
void KZgeom_hash_cross_lines(int average, KgeomCrossHash** table, const float* coords, const int32_t* conn,
                             int nodes_per_cell, KgeomBuilder* b) {
    if (!table || !coords || !b) return;
    for (int k = 0; k < KGEOM_HASH_SIZE; ++k)
        for (KgeomCrossHash* e = table[k]; e; e = e->next)
            for (int s = 0; s < e->count; ++s) {
                if (e->partner_low[s] == -1 && e->partner_high[s] == -1) continue;
                const KgeomCrossHash* f = find_cross(table, e->partner_low[s], e->partner_high[s]);
                if (!f) continue;
                const int fs = e->partner_slot[s];
                // The slot number matters only without averaging, since averaged() does not use
                // it.
                if (!average && (fs < 0 || fs >= f->count)) continue;
                // The centre of a cell needs the connectivity and divides by the node count, so
                // such a line is skipped when either is lacking.
                if ((e->high == -1 || f->high == -1) && (!conn || nodes_per_cell < 1)) continue;
                const float te = average ? averaged(e) : e->parameters[s];
                const float tf = average ? averaged(f) : f->parameters[fs];
                float pts[6];
                cross_point(e, te, coords, conn, nodes_per_cell, pts);
                cross_point(f, tf, coords, conn, nodes_per_cell, pts + 3);
                KZgeom_add_cell(b, pts, nullptr, 2, 1);
            }
}

// The stride is max_len characters plus a terminating zero, so a max_len of 0 is valid and gives
// empty texts.
KgeomLabels* KZgeom_create_label(int max_len) {
    if (max_len < 0) return nullptr;
    auto* l = static_cast<KgeomLabels*>(std::calloc(1, sizeof(KgeomLabels)));
    if (!l) return nullptr;
    l->stride = max_len + 1;
    l->capacity = 100;
    l->points = static_cast<float*>(std::calloc(100 * 3, sizeof(float)));
    l->texts = static_cast<char*>(std::calloc(100, static_cast<std::size_t>(l->stride)));
    if (!l->points || !l->texts) {
        // The record came zeroed from calloc, so freeing it half built passes null for the array
        // that failed.
        KZgeom_free_label(l);
        return nullptr;
    }
    return l;
}

int KZgeom_add_label(KgeomLabels* l, const float* point, const char* text) {
    if (!l || !point) return -1;
    // Grows by 100 while one place is still free: with a capacity of 100, the call that finds 99
    // labels enlarges the arrays first.
    if (l->count + 1 >= l->capacity) {
        const int64_t cap = int64_t{l->capacity} + 100;
        float* p = static_cast<float*>(std::realloc(l->points, static_cast<std::size_t>(cap) * 3 * sizeof(float)));
        if (!p) return -1;
        // Each new pointer is stored at once because realloc may have released the old block. The
        // capacity changes last, so if the second realloc fails the set stays valid at its old
        // capacity.
        l->points = p;
        char* t = static_cast<char*>(std::realloc(l->texts, static_cast<std::size_t>(cap) * l->stride));
        if (!t) return -1;
        l->texts = t;
        l->capacity = static_cast<int32_t>(cap);
    }
    std::memcpy(l->points + 3 * int64_t{l->count}, point, 3 * sizeof(float));
    char* dst = l->texts + int64_t{l->count} * l->stride;
    // Memory from realloc is not zeroed. Clearing the whole row also supplies the final zero that
    // strncpy leaves out when the text is cut at stride - 1 characters.
    std::memset(dst, 0, static_cast<std::size_t>(l->stride));
    if (text) std::strncpy(dst, text, static_cast<std::size_t>(l->stride - 1));
    ++l->count;
    ++l->text_count;
    return 1;
}

int KZgeom_init_label_output(OMobj_id field) {
    return FLDset_nnodes(field, 0) == 1 && FLDset_nspace(field, 3) == 1 ? 1 : -1;
}

// An empty set succeeds without touching the field, so a caller that wants old labels gone runs
// KZgeom_init_label_output first, which sets the node count to 0.
int KZgeom_set_label_output(OMobj_id field, const KgeomLabels* l) {
    if (!l) return -1;
    if (l->count == 0) return 1;
    OMobj_id values = OMfind_subobj(field, OMstr_to_name("text_values"), OM_OBJ_RW);
    if (OMis_null_obj(values)) return -1;
    if (FLDset_nnodes(field, l->count) != 1 ||
        FLDset_coord(field, l->points, int64_t{l->count} * 3, OM_SET_ARRAY_COPY) != 1)
        return -1;
    std::vector<char> buf(static_cast<std::size_t>(l->stride) + 1);
    for (int32_t i = 0; i < l->count; ++i) {
        std::snprintf(buf.data(), buf.size(), "%s", l->texts + int64_t{i} * l->stride);
        if (OMset_str_array_val(values, i, buf.data()) != 1) return -1;
    }
    return 1;
}

void KZgeom_free_label(KgeomLabels* l) {
    if (!l) return;
    std::free(l->points);
    std::free(l->texts);
    std::free(l);
}
