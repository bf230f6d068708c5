#include "KZfilter.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kz {
namespace {

template <class T>
void release(T*& p) {
    std::free(p);
    p = nullptr;
}

void normalise(const int* pair, int mode, int* k) {
    if (mode == 0) {
        k[0] = pair[0] < pair[1] ? pair[0] : pair[1];
        k[1] = pair[0] < pair[1] ? pair[1] : pair[0];
    } else if (mode == 1) {
        k[0] = pair[0] > pair[1] ? pair[0] : pair[1];
        k[1] = pair[0] > pair[1] ? pair[1] : pair[0];
    } else {
        k[0] = pair[0];
        k[1] = pair[1];
    }
}

int bucket_of(int key, int size) {
    const int b = key % size;
    return b < 0 ? b + size : b;
}

}  // namespace
}  // namespace kz

// ---------------- records ----------------

void KZfilter_struct_mesh_init(KfilterMesh* m) {
    m->nnodes = m->nsolid = m->nrubb = m->nshell = 0;
    m->coords = nullptr;
    m->solist = m->soprop = m->shlist = m->shprop = nullptr;
}

void KZfilter_struct_mesh_free(KfilterMesh* m) {
    kz::release(m->coords);
    kz::release(m->solist);
    kz::release(m->soprop);
    kz::release(m->shlist);
    kz::release(m->shprop);
}

void KZfilter_struct_detailmesh_init(KfilterDetailMesh* d) {
    d->nnodes = d->nsolid = d->nshell = d->nkind = d->nshkey = d->nspeckey = 0;
    d->kind2prop = nullptr;
    d->coords = nullptr;
    d->solist = d->sokind = d->shlist = d->shkind = d->shkeylists = nullptr;
    for (auto& s : d->spec) {
        s.bprop[0] = s.bprop[1] = 0;
        s.type = 0;
        s.counts[0] = s.counts[1] = 0;
        s.list1 = s.list2 = nullptr;
    }
}

void KZfilter_struct_detailmesh_free(KfilterDetailMesh* d) {
    kz::release(d->kind2prop);
    kz::release(d->coords);
    kz::release(d->solist);
    kz::release(d->sokind);
    kz::release(d->shlist);
    kz::release(d->shkind);
    kz::release(d->shkeylists);
    for (auto& s : d->spec) {
        kz::release(s.list1);
        kz::release(s.list2);
        s.bprop[0] = s.bprop[1] = 0;
        s.type = 0;
        s.counts[0] = s.counts[1] = 0;
    }
}

void KZfilter_struct_spec_init(KfilterSpec* s) { std::memset(static_cast<void*>(s), 0, sizeof(*s)); }

void KZfilter_struct_spec_free(KfilterSpec* s) {
    for (int g = 0; g < KFILTER_MAXSPEC; ++g) {
        kz::release(s->gandlist[g]);
        kz::release(s->ganorm[g]);
        kz::release(s->gaarea[g]);
        kz::release(s->gashlist[g]);
        kz::release(s->touchmlist[g]);
        kz::release(s->touchslist[g]);
        kz::release(s->trusslist[g]);
    }
    kz::release(s->seppairs);
}

// ---------------- pair hash ----------------

void KZfilter_hash_init(KfilterHash* t) {
    for (auto& h : t->head) h = nullptr;
}

const KfilterHashEntry* KZfilter_hash_find(const int* pair, int mode, const KfilterHash* t) {
    int k[2];
    kz::normalise(pair, mode, k);
    for (const KfilterHashEntry* e = t->head[kz::bucket_of(k[0], KFILTER_HASH_SIZE)]; e; e = e->next)
        if (e->key[0] == k[0] && e->key[1] == k[1]) return e;
    return nullptr;
}

int KZfilter_hash_add_points(const int* pair, int mode, int value, const float* point, KfilterHash* t) {
    if (const KfilterHashEntry* e = KZfilter_hash_find(pair, mode, t)) return e->value;
    auto* e = static_cast<KfilterHashEntry*>(std::malloc(sizeof(KfilterHashEntry)));
    if (!e) return -1;
    kz::normalise(pair, mode, e->key);
    for (int c = 0; c < 3; ++c) e->point[c] = point ? point[c] : 0.0f;
    e->value = value;
    const int b = kz::bucket_of(e->key[0], KFILTER_HASH_SIZE);
    e->next = t->head[b];
    t->head[b] = e;
    return value;
}

int KZfilter_hash_add_key(const int* pair, int mode, KfilterHash* t) {
    return KZfilter_hash_add_points(pair, mode, 0, nullptr, t);
}

int KZfilter_hash_search(const int* pair, int mode, const KfilterHash* t) {
    const KfilterHashEntry* e = KZfilter_hash_find(pair, mode, t);
    return e ? e->value : -1;
}

int KZfilter_hash_count_key(const KfilterHash* t, int* n, int** pairs) {
    *n = 0;
    *pairs = nullptr;
    long count = 0;
    for (const auto* h : t->head)
        for (const KfilterHashEntry* e = h; e; e = e->next) ++count;
    if (count == 0) return 1;
    int* out = static_cast<int*>(std::malloc(sizeof(int) * 2 * static_cast<std::size_t>(count)));
    if (!out) return -1;
    long k = 0;
    for (const auto* h : t->head)
        for (const KfilterHashEntry* e = h; e; e = e->next) {
            out[2 * k] = e->key[0];
            out[2 * k + 1] = e->key[1];
            ++k;
        }
    *n = static_cast<int>(count);
    *pairs = out;
    return 1;
}

void KZfilter_hash_free(KfilterHash* t) {
    for (auto* h : t->head) {
        while (h) {
            KfilterHashEntry* next = h->next;
            std::free(h);
            h = next;
        }
    }
}

// ---------------- group adjacency ----------------

int KZfilter_spechash_init(int count, KfilterSpecHash** table) {
    *table = nullptr;
    if (count < 1) return 1;
    *table = static_cast<KfilterSpecHash*>(std::calloc(static_cast<std::size_t>(count), sizeof(KfilterSpecHash)));
    return *table ? 1 : -1;
}

namespace kz {
namespace {
// Adds b to the list of entry a unless it is there; 1, or -1 without memory.
int spechash_link(KfilterSpecHash* t, int a, int b) {
    for (const KfilterSpecHashItem* it = t[a].list; it; it = it->next)
        if (it->group == b) return 1;
    auto* it = static_cast<KfilterSpecHashItem*>(std::malloc(sizeof(KfilterSpecHashItem)));
    if (!it) return -1;
    it->group = b;
    it->next = t[a].list;
    t[a].list = it;
    return 1;
}
}  // namespace
}  // namespace kz

int KZfilter_spechash_add(const int* pair, KfilterSpecHash* t) {
    if (kz::spechash_link(t, pair[0], pair[1]) != 1) return -1;
    if (kz::spechash_link(t, pair[1], pair[0]) != 1) {
        // undo the first link so a failed add leaves the table as it was
        KfilterSpecHashItem* head = t[pair[0]].list;
        if (head && head->group == pair[1]) {
            t[pair[0]].list = head->next;
            std::free(head);
        }
        return -1;
    }
    return 1;
}

void KZfilter_spechash_calcall(int count, KfilterSpecHash* t) {
    if (count < 1 || !t) return;
    t[0].state = 1;
    // Always the lowest-numbered reached entry next, rescanning from the start after each step.
    for (;;) {
        int cur = -1;
        for (int i = 0; i < count; ++i)
            if (t[i].state == 1) {
                cur = i;
                break;
            }
        if (cur < 0) break;
        for (const KfilterSpecHashItem* it = t[cur].list; it; it = it->next)
            if (it->group >= 0 && it->group < count && t[it->group].state == 0) t[it->group].state = 1;
        t[cur].state = 2;
    }
}

void KZfilter_spechash_free(int count, KfilterSpecHash** table) {
    if (!*table) return;
    for (int i = 0; i < count; ++i) {
        KfilterSpecHashItem* it = (*table)[i].list;
        while (it) {
            KfilterSpecHashItem* next = it->next;
            std::free(it);
            it = next;
        }
    }
    std::free(*table);
    *table = nullptr;
}

// ---------------- value lists ----------------

void KZfilter_lists_init(KfilterLists* l) {
    for (auto& h : l->head) h = nullptr;
}

int KZfilter_lists_add_numeric(int key, int value1, int value2, KfilterLists* l) {
    auto* e = static_cast<KfilterListsEntry*>(std::malloc(sizeof(KfilterListsEntry)));
    if (!e) return -1;
    e->key = key;
    e->value1 = value1;
    e->value2 = value2;
    const int b = kz::bucket_of(key, KFILTER_LISTS_SIZE);
    e->next = l->head[b];
    l->head[b] = e;
    return value1;
}

int KZfilter_lists_get_values(const KfilterLists* l, int key, int* n, int** values1, int** values2) {
    *n = 0;
    *values1 = *values2 = nullptr;
    const KfilterListsEntry* h = l->head[kz::bucket_of(key, KFILTER_LISTS_SIZE)];
    int count = 0;
    for (const KfilterListsEntry* e = h; e; e = e->next)
        if (e->key == key) ++count;
    if (count == 0) return 1;
    int* v1 = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(count)));
    int* v2 = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(count)));
    if (!v1 || !v2) {
        std::free(v1);
        std::free(v2);
        return -1;
    }
    int k = 0;
    for (const KfilterListsEntry* e = h; e; e = e->next)
        if (e->key == key) {
            v1[k] = e->value1;
            v2[k] = e->value2;
            ++k;
        }
    *n = count;
    *values1 = v1;
    *values2 = v2;
    return 1;
}

void KZfilter_lists_free(KfilterLists* l) {
    for (auto* h : l->head) {
        while (h) {
            KfilterListsEntry* next = h->next;
            std::free(h);
            h = next;
        }
    }
}
