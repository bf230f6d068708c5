// KZsort_rule_edit: the rule list of the mesh blocks' surfaces, in priority order, with their materials.
#include "manipul/edt_mrule/edt_mrule.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "bindings/modules.h"
#include "err.h"
#include "vacs/OmArrayPtr.h"

namespace {

constexpr int kGroups = 7;      // ROI and imported mesh-block groups
constexpr int kSubParts = 20;   // sub-parts of one imported group
constexpr int kNumbers = 10;    // material numbers of one type
constexpr int kNameWidth = 18;  // display columns of the part name in a list line
constexpr int kWordWidth = 8;   // display columns of the material word

using RuleArray = KZsort_rule_edit_model_rule_array;

// The five values of one rule.
struct Rule {
    // A plain copy of a rule's values, which lets two rules be exchanged by value while the array
    // elements stay in place.
    int surf_type, group, sub, mat_type, number;
};

Rule read_rule(KsurfMatMap& r) { return {r.surf.type, r.surf.group, r.surf.sub, r.mat.type, r.mat.number}; }
void write_rule(KsurfMatMap& r, const Rule& v) {
    r.surf.type = v.surf_type;
    r.surf.group = v.group;
    r.surf.sub = v.sub;
    r.mat.type = v.mat_type;
    r.mat.number = v.number;
}

// Limits the size to the int range, with a negative size counted as 0, so that callers can loop
// over it directly.
int rule_count(RuleArray& rules) { return static_cast<int>(std::clamp<xp_long>(rules.size(), 0, INT32_MAX)); }

// The selected rule indexes, in their order (empty when the selection cannot be read).
std::vector<int> selection(KZsort_rule_edit& m) {
    // The entries are copied out, so callers may change the rules or the selection while they go
    // through the result. They are not checked against the rule count here.
    OmArrayPtr<int> sel(m.view.list.selectedItems.obj_val(), OM_GET_ARRAY_RD);
    return std::vector<int>(sel.begin(), sel.end());
}

// Display columns of a UTF-8 text: one per ASCII character, two per other character.
int display_width(const std::string& s) {
    int w = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) w += c < 0x80 ? 1 : 2;
    return w;
}

// The text left-aligned in (at least) the given display columns.
std::string pad(const std::string& s, int width) {
    const int w = display_width(s);
    // A text that is already too wide comes back uncut; shortening is up to the caller.
    return w >= width ? s : s + std::string(static_cast<size_t>(width - w), ' ');
}

// Pairs the i-th selected rule with the i-th number and stops at the shorter of the two: selection
// {4, 1} with numbers {0, 3, 5} gives rule 4 number 0 and rule 1 number 3. Setting
// material_changed makes upd refresh the marks, the ready flag and the list.
void set_selected_materials(KZsort_rule_edit& m, int type, const std::vector<int>& numbers) {
    const std::vector<int> sel = selection(m);
    const int n = rule_count(m.model.rule);
    for (size_t i = 0; i < sel.size() && i < numbers.size(); ++i) {
        // A selected index without a rule is skipped, but its number is used up with it.
        if (sel[i] < 0 || sel[i] >= n) continue;
        KsurfMatMap* r = m.model.rule[sel[i]];
        if (!r) continue;
        r->mat.type = type;
        r->mat.number = numbers[i];
    }
    m.material_changed = true;
}

// Rebuilds the list from the mesh blocks: ROI groups first, then the imported groups with their
// sub-parts in ascending order, which becomes the starting priority. Emptying the array first
// drops the earlier rules; only the surface values are written here, not the materials.
void init_rules(KZsort_rule_edit& m) {
    RuleArray& rules = m.model.rule;
    rules.resize(0);
    KmultiBase& mb = m.model.multiBase;
    auto append = [&](int type, int group, int sub) {
        // The size before the resize is the index of the new last element.
        const xp_long n = rules.size();
        rules.resize(n + 1);
        if (KsurfMatMap* r = rules[n]) {
            r->surf.type = type;
            r->surf.group = group;
            r->surf.sub = sub;
        }
    };
    OmArrayPtr<int> roigrp(mb.roigrp.obj_val(), OM_GET_ARRAY_RD), impgrp(mb.impgrp.obj_val(), OM_GET_ARRAY_RD);
    for (int i = 0; i < std::min(kGroups, roigrp.size()); ++i)
        if (*roigrp[i] != 0) append(0, i, 0);
    for (int j = 0; j < std::min(kGroups, impgrp.size()); ++j) {
        if (*impgrp[j] == 0) continue;
        KmultiBase_impParts* parts = mb.impParts[j];
        if (!parts) continue;
        OmArrayPtr<int> nodearr(parts->nodearr.obj_val(), OM_GET_ARRAY_RD);
        // Only sub-parts with a non-zero nodearr entry get a rule, so sub numbers can have gaps.
        for (int k = 0; k < std::min(kSubParts, nodearr.size()); ++k)
            if (*nodearr[k] != 0) append(1, j, k);
    }
}

// Shifts the selected rules by exchanging values with the next position, one step per pass, and
// repeats while something moves if far is set. The selection entries are rewritten along with the
// rules, so the same rules stay selected. The loop ends because entries only ever move in one
// direction and stop at the list's edge.
void move_selected_rules(KZsort_rule_edit& m, bool to_end, bool far) {
    RuleArray& rules = m.model.rule;
    const int n = rule_count(rules);
    OmArrayPtr<int> sel(m.view.list.selectedItems.obj_val(), OM_GET_ARRAY_RW);
    const int ns = sel.size();
    if (ns == 0) return;
    const int step = to_end ? 1 : -1;
    bool moved = true;
    while (moved) {
        moved = false;
        int neighbour = -1;
        bool first = true;
        for (int v = 0; v < ns; ++v) {
            // The entry nearest the target edge has to go first, so that its place is free for the
            // one behind it; this relies on the selection being in ascending order.
            int* entry = sel[to_end ? ns - 1 - v : v];
            const int r = *entry, t = r + step;
            // A rule may not pass the selected rule handled just before it, so a block at the edge
            // keeps its order. Moving {0, 1, 3} up: 0 is at the edge, 1 is blocked by 0, and 3
            // moves to 2.
            if (r >= 0 && r < n && t >= 0 && t < n && (first || t != neighbour)) {
                KsurfMatMap *a = rules[r], *b = rules[t];
                if (a && b) {
                    const Rule ra = read_rule(*a), rb = read_rule(*b);
                    write_rule(*a, rb);
                    write_rule(*b, ra);
                    *entry = t;
                    moved = true;
                }
            }
            neighbour = *entry;
            first = false;
        }
        if (!far) break;
    }
}

// Gives each selected rule its own number of the given type, taking the lowest free ones. With 0
// and 2 held by unselected rules, two selected rules get 1 and 3. If too few are free, nothing is
// changed and num_lacks is set.
bool assign_free_numbers(KZsort_rule_edit& m, int type) {
    const int nstrings = static_cast<int>(std::clamp<xp_long>(m.view.list.strings.ret_array_size(), 0, INT32_MAX));
    std::vector<int> unselected;
    size_t nselected = 0;
    {
        // The block ends the life of sel before set_selected_materials opens the same selection
        // again.
        SelectedItems sel(nstrings, m.view.list.selectedItems);
        sel.unselected(unselected);
        nselected = static_cast<size_t>(sel.selection().size());
    }
    bool used[kNumbers] = {};
    const int n = rule_count(m.model.rule);
    // Only unselected rules block a number; those held by the selected rules themselves are given
    // out anew. Numbers of other types do not matter.
    for (int i : unselected) {
        KsurfMatMap* r = i < n ? m.model.rule[i] : nullptr;
        if (!r || r->mat.type != type) continue;
        const int number = r->mat.number;
        if (number >= 0 && number < kNumbers) used[number] = true;
    }
    std::vector<int> free_numbers;
    for (int k = 0; k < kNumbers; ++k)
        if (!used[k]) free_numbers.push_back(k);
    if (free_numbers.size() < nselected) {
        m.view.num_lacks = 1;
        return false;
    }
    set_selected_materials(m, type, free_numbers);
    return true;
}

// The three arrays stand in the order of the types 0, 1 and 2, so the type serves as index. All
// marks are cleared first, as a number may have lost its last user.
void mark_used_material_numbers(KZsort_rule_edit& m) {
    OmArrayPtr<int> marks[3] = {{m.view.inf_so_actbone.obj_val(), OM_GET_ARRAY_RW},
                                {m.view.inf_so_actothe.obj_val(), OM_GET_ARRAY_RW},
                                {m.view.inf_so_actrubb.obj_val(), OM_GET_ARRAY_RW}};
    for (auto& a : marks) std::fill(a.begin(), a.end(), 0);
    const int n = rule_count(m.model.rule);
    for (int i = 0; i < n; ++i) {
        KsurfMatMap* r = m.model.rule[i];
        if (!r) continue;
        const int type = r->mat.type, number = r->mat.number;
        // Unset (-1) and unused (3) rules have no number to mark and are passed over without a
        // message.
        if (type == -1 || type == 3 || number < 0 || number >= kNumbers) continue;
        if (type < 0 || type > 2) {
            // an unknown type marks no number
            std::printf("%s:%d:%s:Error value.\n", "edt_mrule.cpp", 111, "mark_used_material_numbers");
            std::fflush(stdout);
            continue;
        }
        if (number < marks[type].size()) *marks[type][number] = 1;
    }
}

// Only the type decides here, so a rule set to unused counts as ready. An empty rule list is ready
// too.
bool rules_ready(KZsort_rule_edit& m) {
    const int n = rule_count(m.model.rule);
    for (int i = 0; i < n; ++i) {
        KsurfMatMap* r = m.model.rule[i];
        if (r && r->mat.type == -1) return false;
    }
    return true;
}

void select_next_unassigned(KZsort_rule_edit& m) {
    const std::vector<int> sel = selection(m);
    const int n = rule_count(m.model.rule);
    if (sel.empty() || n == 0) return;
    const int start = sel.back() + 1;
    for (int k = 0; k < n; ++k) {
        // Begins after the last selected rule and wraps round: with 5 rules and selection {1, 3}
        // the order is 4, 0, 1, 2, 3. The second modulo keeps the index in range even for a
        // negative start.
        const int i = ((start + k) % n + n) % n;
        KsurfMatMap* r = m.model.rule[i];
        if (r && (r->mat.type < 0 || r->mat.number < 0)) {
            SelectedItems(n, m.view.list.selectedItems).assign({i});
            return;
        }
    }
}

// Writes a 1 or 0 for the surface of every readable rule; entries of surfaces that have no rule
// keep their value.
void mark_selected_surfaces(KZsort_rule_edit& m) {
    const std::vector<int> sel = selection(m);
    OmArrayPtr<int> roi(m.view.surfs_sel.roi.obj_val(), OM_GET_ARRAY_RW);
    OmArrayPtr<int> imp(m.view.surfs_sel.imp.obj_val(), OM_GET_ARRAY_RW);
    const int n = rule_count(m.model.rule);
    for (int i = 0; i < n; ++i) {
        KsurfMatMap* r = m.model.rule[i];
        if (!r) continue;
        const bool selected = std::find(sel.begin(), sel.end(), i) != sel.end();
        const int type = r->surf.type, group = r->surf.group, sub = r->surf.sub;
        if (type == 0) {
            if (group >= 0 && group < roi.size()) *roi[group] = selected ? 1 : 0;
        } else if (type == 1) {
            // The imported surfaces lie flat, 20 per group: group 2, sub 5 is entry 45. The check
            // of sub keeps a large value from marking a surface of the next group.
            const int at = group * kSubParts + sub;
            if (group >= 0 && sub >= 0 && sub < kSubParts && at < imp.size()) *imp[at] = selected ? 1 : 0;
        } else {
            // a rule of an unknown surface marks nothing
            do_K_CHECK(1, "!!\"Invalid Surface Type\"", __FILE__, selected ? 131 : 135, "mark_selected_surfaces");
        }
    }
}

void refresh_list(KZsort_rule_edit& m) {
    const int n = rule_count(m.model.rule);
    // The array is sized first, then line i receives rule i; the rest of the code depends on this
    // match when it uses selected line numbers as rule indexes.
    m.view.list.strings.set_array_size(n);
    for (int i = 0; i < n; ++i) {
        KsurfMatMap* r = m.model.rule[i];
        if (r) m.view.list.strings.set_str_array_val(i, map_to_string(*r, m.model.multiBase).c_str());
    }
}

}  // namespace

std::string map_to_string(KsurfMatMap& rule, KmultiBase& multiBase) {
    const int type = rule.surf.type, group = rule.surf.group, sub = rule.surf.sub;
    const char* word = "";
    if (type == 0)
        word = "ROI";
    else if (type == 1)
        word = "IMP";
    else
        do_K_CHECK(1, "!!\"Invalid Surface Type\"", __FILE__, 205, "map_to_string");

    std::string name;
    if (type == 1) {
        // The group is checked before it indexes impParts; a missing part or an empty name falls
        // back to the sub-part number counted from 1, so sub 5 reads \"subNo. 6\".
        KmultiBase_impParts* parts = group >= 0 && group < kGroups ? multiBase.impParts[group] : nullptr;
        if (parts && sub >= 0 && sub < kSubParts) name = parts->imp_name.get_str_array_val(sub);
        if (name.size() > 1023) name.resize(1023);
        if (name.empty()) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "subNo.%2d", sub + 1);
            name = buf;
        }
    }
    std::vector<char> trimmed(name.size() + 1, '\0');
    // The name is cut by display columns, not bytes, and then padded to the same width, so the
    // colons of all lines stand below each other.
    if (trim_mbs_by_width(name.c_str(), kNameWidth, trimmed.data(), trimmed.size()) >= 0)
        name = trimmed.data();
    else
        name.clear();  // not a valid text

    static const char* const kKeys[5] = {"NLSC_BASE_SET0", "NLSC_MATEL_B", "NLSC_MATEL_O", "NLSC_MATEL_R",
                                         "NLSC_MATEL_N"};
    const int mat = rule.mat.type;
    const char* key = "";
    if (mat >= -1 && mat <= 3)
        key = kKeys[mat + 1];
    else
        do_K_CHECK(1, "!!\"Invalid Material Type\"", __FILE__, 229, "map_to_string");
    // Numbers are stored from 0 and shown from 1; a negative one leaves the two columns of the
    // field blank.
    const std::string number = rule.mat.number >= 0 ? std::to_string(rule.mat.number + 1) : std::string();

    char num_field[16];
    std::snprintf(num_field, sizeof num_field, "%2s", number.c_str());
    return std::string(word) + " " + std::to_string(group + 1) + " " + pad(name, kNameWidth) + ": " +
           pad(TMget_translation(key), kWordWidth) + num_field;
}

// Handles at most one event per call, the first match in the order of the chain. The change flags
// are cleared at the start and therefore describe this update only; the steps after the chain
// depend on them.
int KZsort_rule_edit::upd(unsigned, int seq) {
    material_changed = false;
    order_changed = false;
    // A button has to have changed in this update and be non-zero, so setting it back to 0
    // triggers nothing.
    auto pressed = [seq](const OMXint& v) { return v.changed(seq) && static_cast<int>(v) != 0; };
    if (pressed(event.init)) {
        init_rules(*this);
        material_changed = order_changed = true;
    } else if (pressed(event.up)) {
        move_selected_rules(*this, false, false);
        order_changed = true;
    } else if (pressed(event.down)) {
        move_selected_rules(*this, true, false);
        order_changed = true;
    } else if (pressed(event.top)) {
        move_selected_rules(*this, false, true);
        order_changed = true;
    } else if (pressed(event.bottom)) {
        move_selected_rules(*this, true, true);
        order_changed = true;
    } else if (event.grpno.changed(seq)) {
        const int g = event.grpno;
        // The value packs type and number as tens and units: 23 sets type 2, number 3, for all
        // selected rules.
        set_selected_materials(*this, g / 10, std::vector<int>(selection(*this).size(), g % 10));
    } else if (event.unuse.changed(seq)) {
        set_selected_materials(*this, 3, std::vector<int>(selection(*this).size(), -1));
    } else if (pressed(event.bone)) {
        assign_free_numbers(*this, 0);
    } else if (pressed(event.other)) {
        assign_free_numbers(*this, 1);
    } else if (pressed(event.rubber)) {
        assign_free_numbers(*this, 2);
    } else if (event.sel_items.changed(seq)) {
        mark_selected_surfaces(*this);
    }
    // assign_free_numbers leaves material_changed unset when numbers run short, so these steps are
    // skipped then. Changing the selection alone sets no flag and does not rebuild the list.
    if (material_changed) {
        mark_used_material_numbers(*this);
        view.rule_is_ready = rules_ready(*this) ? 1 : 0;
        if (state.auto_next != 0) select_next_unassigned(*this);
    }
    if (material_changed || order_changed) refresh_list(*this);
    return 1;
}
