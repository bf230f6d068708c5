// edit_materialextend: material codes set kind by kind or all at once, separated kinds excluded, the next kind
// without a code, and the shell use of the surfaces of one material.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "filter/KZfilter.h"
#include "misc/KZmisc.h"
#include "err.h"
#include "fld.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_mate/edt_mate.h"
#include "vacs/KZvacs.h"

using kz::material::GeomCounts;
using kz::material::KitArray;

namespace {

constexpr const char* kModule = kz::material::kExtendModule;

int fail(const char* text) {
    kz::material::report(kModule, text);
    return -1;
}

bool ask(const char* en, const char* ja) {
    return ERRsync_yesno_dialog(0, kz::material::kTitle, KZlang_text(en, ja)) != 0;
}
bool ask_whole_list() { return ask("Set all clusters in the list?", "リスト内全項目を設定しますか？"); }

// kind2prop and shkeylists opened for writing, with the number of kinds and keys they really hold.
struct Writable {
    KitArray<int> kind2prop, keys;
    // Each count is the smaller of what read_counts gives and what the member array holds, so
    // loops bounded by them stay inside both. A keys row is three ints: kind, neighbour, state.
    int nkind = 0, nshkey = 0;
};

int open_writable(OMobj_id iout, const GeomCounts& c, Writable& w) {
    if (KZvacs_setp_geom_before_kind2prop(iout, w.kind2prop.out()) != 1 || !w.kind2prop)
        return fail("KZvacs_setp_geom_before_kind2prop");
    w.nkind = static_cast<int>(std::min<xp_long>(c.nkind, kz::material::member_size(iout, "kind2prop")));
    w.nshkey = 0;
    // A group without shell keys is no error: keys stays empty and nshkey 0, and shell_rule tests
    // keys for that case.
    if (c.nshkey > 0) {
        if (KZvacs_setp_geom_before_shkeylists(iout, w.keys.out()) != 1 || !w.keys)
            return fail("KZvacs_setp_geom_before_shkeylists");
        // Three ints make one row, so a count of 5 with an array of 12 ints gives min(5, 12 / 3) =
        // 4 usable rows.
        w.nshkey = static_cast<int>(std::min<xp_long>(c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));
    }
    return 1;
}

// The solid setters call this last, when kind2prop holds its final values, because the rule takes
// the codes as its input along with the keys.
void shell_rule(Writable& w) {
    if (w.keys) kz::material::apply_shell_rule(w.kind2prop.get(), w.nkind, w.keys.get(), w.nshkey);
}

}  // namespace

// *changed becomes 1 only after codes were written, which lets a caller tell a No (also 1) from a
// real change. The questions and checks all come before the first write, so an early return leaves
// the codes as they were.
int KZfunc_edit_materialextend_solidset(int all, int index, int code, OMobj_id iout, int* changed) {
    *changed = 0;
    if (!all && index < 0) return 0;
    if (all && !ask_whole_list()) return 1;
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    if (c.nkind < 1 || index >= c.nkind) return 0;
    Writable w;
    if (open_writable(iout, c, w) != 1) return -1;
    if (!all && index >= w.nkind) return 0;
    // The question comes up only for the first rubber code in the group; once some kind has one,
    // further rubber codes are set without asking.
    if (kz::material::is_rubber_code(code) &&
        std::none_of(w.kind2prop.get(), w.kind2prop.get() + w.nkind, kz::material::is_rubber_code) &&
        ERRsync_yesno_dialog(0, kz::material::kTitle, kz::material::rubber_question()) == 0)
        return 1;
    if (all)
        std::fill(w.kind2prop.get(), w.kind2prop.get() + w.nkind, code);
    else
        w.kind2prop[index] = code;
    shell_rule(w);
    *changed = 1;
    return 1;
}

// The search starts at current itself and wraps round: with 4 kinds and current 2 the order is 2,
// 3, 0, 1. A current past the end starts at 0, and *next stays -1 when every kind has a code.
int KZfunc_edit_materialextend_next(int current, OMobj_id iout, int* next) {
    *next = -1;
    if (current < 0) return 1;
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    if (c.nkind < 1) return 1;
    KitArray<int> kind2prop;
    if (KZvacs_setp_geom_before_kind2prop(iout, kind2prop.out()) != 1 || !kind2prop)
        return fail("KZvacs_setp_geom_before_kind2prop");
    const int n = static_cast<int>(std::min<xp_long>(c.nkind, kz::material::member_size(iout, "kind2prop")));
    const int start = current < n ? current : 0;
    for (int k = 0; k < n; ++k) {
        const int kind = (start + k) % n;
        if (kind2prop[kind] == -1) {
            *next = kind;
            break;
        }
    }
    return 1;
}

// Joins the cell sets of stk_solid into one triangle list with the set number of each triangle as
// its owner, has the filter flag the sets, and gives code 100 to the kinds whose flag is 0. Set k
// stands for kind k.
int KZfunc_edit_materialextend_solidclust(OMobj_id stock, OMobj_id iout) {
    if (!ask("Set separated cluster to unused material?", "リスト内離散項目を設定しますか？")) return 1;
    const OMobj_id stk_solid = kz::material::sub(stock, "stk_solid");
    int n = 0;
    if (FLDget_ncell_sets(stk_solid, &n) != 1) return fail("FLDget_ncell_sets");
    if (n <= 1) return 1;
    std::vector<OMobj_id> sets(static_cast<size_t>(n));
    std::vector<xp_long> counts(static_cast<size_t>(n));
    xp_long total = 0;
    for (int s = 0; s < n; ++s) {
        if (FLDget_cell_set(stk_solid, s, &sets[static_cast<size_t>(s)]) != 1) return fail("FLDget_cell_set");
        if (FLDget_ncells_n(sets[static_cast<size_t>(s)], &counts[static_cast<size_t>(s)]) != 1)
            return fail("FLDget_ncells_n");
        total += std::max<xp_long>(counts[static_cast<size_t>(s)], 0);
    }
    if (total <= 0) return 1;
    // Three node indexes per triangle have to be countable in an int, so the limit is 715827882
    // triangles.
    if (total > INT32_MAX / 3) return fail("memory allocation failure!");
    std::vector<int> tris, owner;
    try {
        tris.reserve(static_cast<size_t>(3 * total));
        owner.reserve(static_cast<size_t>(total));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    for (int s = 0; s < n; ++s) {
        if (counts[static_cast<size_t>(s)] <= 0) continue;
        KitArray<int> conn;
        xp_long size = 0;
        if (FLDget_node_connect_n(sets[static_cast<size_t>(s)], conn.out(), &size, OM_GET_ARRAY_RD) != 1 || !conn)
            return fail("FLDget_node_connect_n");
        // m never exceeds the count used for the reservation, so the inserts below fit the
        // reserved room and do not allocate outside the try block.
        const xp_long m = std::min(counts[static_cast<size_t>(s)], size / 3);
        tris.insert(tris.end(), conn.get(), conn.get() + 3 * m);
        owner.insert(owner.end(), static_cast<size_t>(m), s);
    }
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    // Sets and kinds are matched by number alone, so the two counts have to agree. It also keeps
    // flags[k] in range below, as w.nkind is at most n.
    if (c.nkind < 1 || c.nkind != n) return 0;
    Writable w;
    if (open_writable(iout, c, w) != 1) return -1;
    std::vector<unsigned char> flags(static_cast<size_t>(n), 1);
    if (KZfilter_extract_match_shell(static_cast<int>(owner.size()), n, tris.data(), owner.data(), flags.data()) != 1)
        return fail("KZfilter_extract_match_shell");
    for (int k = 0; k < w.nkind; ++k)
        if (flags[static_cast<size_t>(k)] == 0) w.kind2prop[k] = 100;
    shell_rule(w);
    return 1;
}

// index is a position in the surface list of code, not a key row: with the list {2, 5, 9}, index 1
// writes keys[3 * 5 + 2], the state of row 5. An index past the end of the list changes nothing
// and still gives 1.
int KZfunc_edit_materialextend_shellset(int code, int all, int index, int state, OMobj_id iout) {
    if (!all && index < 0) return 0;
    if (all && !ask_whole_list()) return 1;
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    if (c.nkind < 1 || c.nshkey < 1) return 1;
    Writable w;
    if (open_writable(iout, c, w) != 1) return -1;
    const std::vector<int> list = kz::material::surface_list(w.kind2prop.get(), w.nkind, w.keys.get(), w.nshkey, code);
    for (size_t j = 0; j < list.size(); ++j) {
        if (all || static_cast<int>(j) == index) w.keys[3 * list[j] + 2] = state;
        if (!all && static_cast<int>(j) == index) break;
    }
    return 1;
}
