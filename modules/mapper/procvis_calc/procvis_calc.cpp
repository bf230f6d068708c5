// Module class KZprocvis_calc: its update, the clearing of its outputs and the surface of the picked solids.
#include "procvis_calc.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "bindings/modules.h"
#include "misc/KZmodule.h"
#include "procvis_calc_in.h"
#include "threads/threads.h"
#include "vacs/KZvacs.h"

namespace kz::procvis {

namespace {

// The decimal text of a non-negative index.
struct Dec {
    char s[12];
    int n;
    explicit Dec(int32_t v) { n = static_cast<int>(std::to_chars(s, s + sizeof s, v).ptr - s); }
};

int text_cmp(int32_t a, int32_t b) {
    const Dec x(a), y(b);
    const int c = std::memcmp(x.s, y.s, static_cast<size_t>(std::min(x.n, y.n)));
    return c != 0 ? c : x.n - y.n;
}

// rank[i]: the place of i's decimal text among those of 0 .. n - 1 in byte order, so that comparing ranks
// compares texts. The texts in that order: "0", then 1, 10, 100, ... as a walk of the digit tree (a number's
// text comes right before those it starts).
std::vector<int32_t> text_ranks(int n) {
    std::vector<int32_t> rank(static_cast<size_t>(std::max(n, 0)));
    if (n <= 0) return rank;
    rank[0] = 0;
    int64_t cur = 1;
    for (int32_t r = 1; r < n; ++r) {
        rank[static_cast<size_t>(cur)] = r;
        if (cur * 10 < n) {
            cur *= 10;
        } else {
            while (cur % 10 == 9 || cur + 1 >= n) cur /= 10;
            ++cur;
        }
    }
    return rank;
}

}  // namespace

bool key_text_less(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b) {
    // a number's text ends before a longer one's digits go on, as the blank after it sorts below every digit
    for (int k = 0; k < 3; ++k)
        if (const int c = text_cmp(a[k], b[k]); c != 0) return c < 0;
    return false;
}

std::vector<std::string> split_string(const std::string& text, char delimiter) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(delimiter, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

namespace {

// The faces of the picked solids, filed under the largest node of their keys (a counting sort), then per
// node the faces whose keys occur once, the nodes split over threads. Id numbers the faces (4 * solid + face
// of the solid): the narrowest type that holds them keeps the file small.
template <class Id>
std::vector<Face> surface_faces(const std::vector<char>& mark, const int32_t* conn, int64_t nsolid, int nnodes) {
    auto face = [conn](int64_t f, int32_t t[3]) {
        static constexpr int kCorner[4][3] = {{0, 1, 3}, {0, 2, 1}, {0, 3, 2}, {1, 2, 3}};
        const int32_t* c = conn + 4 * (f >> 2);
        for (int k = 0; k < 3; ++k) t[k] = c[kCorner[f & 3][k]];
    };
    auto key_of = [](const int32_t t[3]) {
        std::array<int32_t, 3> key = {t[0], t[1], t[2]};
        std::sort(key.begin(), key.end(), std::greater<int32_t>());
        return key;
    };
    std::vector<int64_t> start(static_cast<size_t>(nnodes) + 1, 0);
    for (int64_t s = 0; s < nsolid; ++s) {
        if (!mark[s]) continue;
        for (int64_t f = 4 * s; f < 4 * s + 4; ++f) {
            int32_t t[3];
            face(f, t);
            ++start[static_cast<size_t>(std::max({t[0], t[1], t[2]})) + 1];
        }
    }
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<Id> filed(static_cast<size_t>(start.back()));
    {
        std::vector<int64_t> fill(start.begin(), start.end() - 1);
        for (int64_t s = 0; s < nsolid; ++s) {
            if (!mark[s]) continue;
            for (int64_t f = 4 * s; f < 4 * s + 4; ++f) {
                int32_t t[3];
                face(f, t);
                filed[static_cast<size_t>(fill[static_cast<size_t>(std::max({t[0], t[1], t[2]}))]++)] =
                    static_cast<Id>(f);
            }
        }
    }
    const std::vector<int32_t> rank = text_ranks(nnodes);
    struct Item {
        std::array<int32_t, 3> rk;  // ranks of the key's nodes, in the key's order
        std::array<int32_t, 3> tri;
    };
    const int parts = kz::parts_for(nnodes, 16384);
    std::vector<std::vector<Item>> found(static_cast<size_t>(parts));
    kz::run_parts(parts, nnodes, [&](int64_t b0, int64_t b1, int p) {
        std::vector<std::pair<uint64_t, Id>> bucket;  // the two smaller key nodes packed, and the face
        std::vector<Item>& items = found[static_cast<size_t>(p)];
        for (int64_t b = b0; b < b1; ++b) {
            bucket.clear();
            for (int64_t i = start[static_cast<size_t>(b)]; i < start[static_cast<size_t>(b) + 1]; ++i) {
                const Id f = filed[static_cast<size_t>(i)];
                int32_t t[3];
                face(f, t);
                const std::array<int32_t, 3> key = key_of(t);
                bucket.emplace_back((static_cast<uint64_t>(static_cast<uint32_t>(key[1])) << 32) |
                                        static_cast<uint32_t>(key[2]),
                                    f);
            }
            std::sort(bucket.begin(), bucket.end());
            for (size_t e = 0; e < bucket.size();) {
                size_t g = e + 1;
                while (g < bucket.size() && bucket[g].first == bucket[e].first) ++g;
                if (g == e + 1) {
                    Item it;
                    face(bucket[e].second, it.tri.data());
                    const std::array<int32_t, 3> key = key_of(it.tri.data());
                    it.rk = {rank[key[0]], rank[key[1]], rank[key[2]]};
                    items.push_back(it);
                }
                e = g;
            }
        }
    });
    std::vector<Item> items;
    for (auto& f : found) items.insert(items.end(), f.begin(), f.end());
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.rk < b.rk; });
    std::vector<Face> out(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        out[i].tri = items[i].tri;
        out[i].key = key_of(items[i].tri.data());
    }
    return out;
}

}  // namespace

std::vector<Face> collect_surface_faces(const std::vector<int>& picked, const int32_t* conn, int64_t nsolid,
                                        int nnodes) {
    std::vector<char> mark(static_cast<size_t>(nsolid), 0);
    for (int s : picked)
        if (s >= 0 && s < nsolid) mark[s] = 1;
    // a key met twice is an inner face and goes whole, so which of its triples came first does not matter
    if (4 * nsolid <= static_cast<int64_t>(UINT32_MAX)) return surface_faces<uint32_t>(mark, conn, nsolid, nnodes);
    return surface_faces<int64_t>(mark, conn, nsolid, nnodes);
}

int clear_outputs(const Outputs& o) {
    OMset_int_val(OMfind_subobj(o.param, OMstr_to_name("nnodes"), OM_OBJ_RW), 0);
    OMset_int_val(OMfind_subobj(o.param, OMstr_to_name("ncells"), OM_OBJ_RW), 0);
    for (const char* name : {"node_connect", "area", "pres", "node_pair", "motion", "coordorg", "reldisp",
                             "motion_tri", "tension"})
        OMset_array_size(OMfind_subobj(o.param, OMstr_to_name(name), OM_OBJ_RW), 0);
    OMobj_id nnum = OMfind_subobj(o.str, OMstr_to_name("nnum"), OM_OBJ_RW);
    OMobj_id info = OMfind_subobj(o.str, OMstr_to_name("information"), OM_OBJ_RW);
    int n = 0;
    OMget_int_val(nnum, &n);
    for (int i = 0; i < n; ++i) OMset_str_array_val(info, i, "");
    OMset_int_val(nnum, 0);
    return 1;
}

}  // namespace kz::procvis

int KZprocvis_calc::upd(unsigned /*event_mask*/, int seq_num) {
    using namespace kz::procvis;
    const Outputs out{out_param.obj_val(), out_str.obj_val()};
    progress(0);
    if (fld_in.changed(seq_num) && static_cast<int>(result_change) != 0) clear_outputs(out);
    if (calc_reset.changed(seq_num)) clear_outputs(out);
    if (!execute.changed(seq_num) || static_cast<int>(execute) == 0) return 1;
    clear_outputs(out);
    Inputs in{fld_in.obj_val(), geom_in.obj_val(), ext_in.obj_val(), 0, 0, {}};
    in.solid_fact = solid_fact;
    in.minmax_mode = minmax_mode;
    in.vis_truss = read_ints(vis_truss.obj_val());
    if (selected_solids(in.geom, in.solid_fact) < 1) {
        KZmodule_error(kModule, "set ncells is < 1.");
        return -1;
    }
    int r = 1;
    switch (static_cast<int>(calc_mode)) {
        case 0: r = calc_contact(in, out); break;
        case 1: r = calc_reldisp(in, out); break;
        case 2: r = calc_truss(in, out); break;
        default: break;
    }
    progress(100);
    return r == 1 ? 1 : -1;
}
