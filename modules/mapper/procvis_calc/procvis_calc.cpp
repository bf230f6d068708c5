// Module class KZprocvis_calc: its update, the clearing of its outputs and the surface of the picked solids.
#include "procvis_calc.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "bindings/modules.h"
#include "misc/KZmodule.h"
#include "procvis_calc_in.h"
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
// compares texts.
std::vector<int32_t> text_ranks(int n) {
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [](int32_t a, int32_t b) { return text_cmp(a, b) < 0; });
    std::vector<int32_t> rank(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rank[order[i]] = i;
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

std::vector<Face> collect_surface_faces(const std::vector<int>& picked, const int32_t* conn, int64_t nsolid,
                                        int nnodes) {
    std::vector<char> mark(static_cast<size_t>(nsolid), 0);
    for (int s : picked)
        if (s >= 0 && s < nsolid) mark[s] = 1;
    // every face of the picked solids under the text ranks of its key's nodes; a key met twice is an inner face
    // and goes whole, so which of its triples came first does not matter
    const std::vector<int32_t> rank = text_ranks(nnodes);
    struct Item {
        std::array<int32_t, 3> rk;  // ranks of the key's nodes, in the key's order
        std::array<int32_t, 3> tri;
    };
    int64_t npicked = 0;
    for (char m : mark) npicked += m;
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(4 * npicked));
    for (int64_t s = 0; s < nsolid; ++s) {
        if (!mark[s]) continue;
        const int32_t* c = conn + 4 * s;
        const int32_t faces[4][3] = {{c[0], c[1], c[3]}, {c[0], c[2], c[1]}, {c[0], c[3], c[2]}, {c[1], c[2], c[3]}};
        for (auto& t : faces) {
            std::array<int32_t, 3> key = {t[0], t[1], t[2]};
            std::sort(key.begin(), key.end(), std::greater<int32_t>());
            items.push_back({{rank[key[0]], rank[key[1]], rank[key[2]]}, {t[0], t[1], t[2]}});
        }
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.rk < b.rk; });
    std::vector<Face> out;
    for (size_t i = 0; i < items.size();) {
        size_t j = i + 1;
        while (j < items.size() && items[j].rk == items[i].rk) ++j;
        if (j == i + 1) {
            Face f;
            f.tri = items[i].tri;
            f.key = f.tri;
            std::sort(f.key.begin(), f.key.end(), std::greater<int32_t>());
            out.push_back(f);
        }
        i = j;
    }
    return out;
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
    Inputs in{fld_in.obj_val(), geom_in.obj_val(), ext_in.obj_val()};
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
