// Modules model_active and model_detail_active: the model summaries of the model-detail panels. Lists over the
// material groups of one kind hold ten ints, element k for group k + 1.
#include <array>
#include <climits>
#include <string>

#include "arr.h"
#include "fields/KZfields.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kActive = "model_active";
constexpr const char* kDetail = "model_detail_active";
constexpr int kGroups = 10;

using Groups = std::array<int, kGroups>;

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); }

// The object a link member names, or null when it names none.
OMobj_id linked(OMobj_id mod, const char* name) {
    OMobj_id ref = sub(mod, name), target = OMnull_obj;
    if (OMis_null_obj(ref) || OMget_obj_val(ref, &target) != OM_STAT_SUCCESS) return OMnull_obj;
    return target;
}

// Keeps the panel's side choice ("selectedItem": 0 solid, 1 shell) on a kind the model has.
bool keep_side(const char* module, OMobj_id mod, int nsolid, int nshell) {
    int item = 0;
    if (!KZmodule_get_int(module, mod, "selectedItem", item)) return false;
    if (item == 0 && nsolid < 1 && nshell > 0) return KZmodule_set_int(module, mod, "selectedItem", 1);
    if (item == 1 && nshell < 1 && nsolid > 0) return KZmodule_set_int(module, mod, "selectedItem", 0);
    return true;
}

// One ten-element list of the output group, read or written whole; a short array fails as a write of the list
// (the panel edits these lists in place).
bool get_list(OMobj_id out, const char* name, Groups& v) {
    if (kz::vacs::Io(out, false).a(name, v.data(), kGroups).result() == K_SUCCESS) return true;
    KZmodule_error_set(kDetail, name);
    return false;
}
bool set_list(OMobj_id out, const char* name, const Groups& v) {
    Groups copy = v;
    if (kz::vacs::Io(out, true).a(name, copy.data(), kGroups).result() == K_SUCCESS) return true;
    KZmodule_error_set(kDetail, name);
    return false;
}

// The act and use lists of one element kind (solid: bone, other, rubber; shell: bone, other) from the groups'
// cell counts. reset: every group that occurs is in use; else groups that no longer occur drop out. When no
// group is left in use, the use lists take the cell counts themselves.
bool fill_lists(OMobj_id out, const char* const* act_names, const char* const* use_names, const Groups* counts,
                int kinds, bool reset) {
    Groups use[3];
    bool any = false;
    for (int k = 0; k < kinds; ++k) {
        Groups act{};
        for (int g = 0; g < kGroups; ++g) act[g] = counts[k][g] != 0 ? 1 : 0;
        if (!set_list(out, act_names[k], act)) return false;
        if (reset) {
            use[k] = act;
        } else {
            if (!get_list(out, use_names[k], use[k])) return false;
            for (int g = 0; g < kGroups; ++g)
                if (counts[k][g] == 0) use[k][g] = 0;
        }
        for (int g = 0; g < kGroups; ++g) any = any || use[k][g] != 0;
    }
    for (int k = 0; k < kinds; ++k)
        if (!set_list(out, use_names[k], any ? use[k] : counts[k])) return false;
    return true;
}

// The special-element lines: three values ("spec_value") and one text ("spec_strings") per line, written in
// place as each line is made, and only when the arrays the object manager reports hold all nspec lines.
class SpecLines {
public:
    SpecLines(OMobj_id out, int nspec) : strings_(sub(out, "spec_strings")), room_(nspec) {
        int nstr = 0;
        if (OMis_null_obj(strings_) || OMget_array_size(strings_, &nstr) != OM_STAT_SUCCESS || nstr < nspec) {
            KZmodule_error_set(kDetail, "spec_strings");
            return;
        }
        xp_long nval = 0;
        values_ = static_cast<int*>(OMret_array_ptr_n(sub(out, "spec_value"), OM_GET_ARRAY_RW, &nval));
        if (values_ && nval >= 3 * static_cast<xp_long>(nspec)) return;
        release();
        KZmodule_error_set(kDetail, "spec_value");
    }
    ~SpecLines() { release(); }
    SpecLines(const SpecLines&) = delete;
    SpecLines& operator=(const SpecLines&) = delete;

    bool ready() const { return values_ != nullptr; }
    int next() const { return n_ + 1; }  // the number of the next line
    bool add(int kind, int group, int count, const std::string& text) {
        if (n_ >= room_) {  // counts that do not add up (a negative group count) never write past nspec lines
            KZmodule_error_set(kDetail, "spec_value");
            return false;
        }
        values_[3 * n_] = kind;
        values_[3 * n_ + 1] = group;
        values_[3 * n_ + 2] = count;
        if (OMset_str_array_val(strings_, n_, text.c_str()) != OM_STAT_SUCCESS) {
            KZmodule_error_set(kDetail, "spec_strings");
            return false;
        }
        ++n_;
        return true;
    }

private:
    void release() {
        if (values_) ARRfree(values_);
        values_ = nullptr;
    }
    OMobj_id strings_;
    int room_;
    int* values_ = nullptr;
    int n_ = 0;
};

}  // namespace

int KZmodel_active_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id fld = sub(obj, "fld_in"), geom = sub(obj, "geomform_in"), out = sub(obj, "out");
    if (OMis_null_obj(out)) {
        KZmodule_error_get(kActive, "out");
        return 0;
    }
    int nnodes = 0, nsolid = 0, nshell = 0, solid_act = 0, shell_act = 0;
    if (OMchanged(fld, seq_num)) {
        int solid_index = -1, shell_index = -1;
        if (KZfields_check_active_factor(linked(obj, "fld_in"), &nnodes, &nsolid, &solid_act, &solid_index, &nshell,
                                         &shell_act, &shell_index) != K_SUCCESS) {
            KZmodule_error(kActive, "KZfields_check_active_factor");
            return 0;
        }
    } else if (OMchanged(geom, seq_num)) {
        const OMobj_id g = linked(obj, "geomform_in");
        int nrubb = 0, ngaps[3] = {}, ntouchs[3] = {}, nprop = 0;
        if (OMis_null_obj(g) ||
            KZvacs_get_geom_after_param(g, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != K_SUCCESS) {
            KZmodule_error(kActive, "KZvacs_get_geom_after_param");
            return 0;
        }
        solid_act = nsolid > 0 ? 1 : 0;
        shell_act = nshell > 0 ? 1 : 0;
    } else {
        return 1;
    }
    if (!KZmodule_set_int(kActive, out, "nnodes", nnodes) || !KZmodule_set_int(kActive, out, "nsolid", nsolid) ||
        !KZmodule_set_int(kActive, out, "nshell", nshell) || !KZmodule_set_int(kActive, out, "solid_act", solid_act) ||
        !KZmodule_set_int(kActive, out, "shell_act", shell_act))
        return 0;
    return keep_side(kActive, obj, nsolid, nshell) ? 1 : 0;
}

int KZmodel_detail_active(OMobj_id in, int with_spec, OMobj_id out, OMobj_id mod) {
    const char* gap_label = KZlang_text("Gap Element", "ギャップ要素");
    const char* contact_label = KZlang_text("Contact Element", "接触要素");
    const char* spc_label = KZlang_text("SPC(Auto)", "単点拘束(自動)");
    const char* m = kDetail;

    int prev_nnodes = 0, prev_nsolid = 0;
    if (!KZmodule_get_int(m, out, "nnodes", prev_nnodes) || !KZmodule_get_int(m, out, "nsolid", prev_nsolid))
        return -1;
    int changed = 0, nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, ngaps[3] = {}, ntouchs[3] = {}, nprop = 0;
    if (KZvacs_get_geom_after_changed(in, &changed) != K_SUCCESS)
        return KZmodule_error(m, "KZvacs_get_geom_after_changed"), -1;
    if (KZvacs_get_geom_after_param(in, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != K_SUCCESS)
        return KZmodule_error(m, "KZvacs_get_geom_after_param"), -1;
    Groups bones_solid{}, bones_shell{}, others_solid{}, others_shell{}, rubb_solid{};
    if (KZvacs_get_geom_after_items(in, bones_solid.data(), bones_shell.data(), others_solid.data(),
                                    others_shell.data(), rubb_solid.data()) != K_SUCCESS)
        return KZmodule_error(m, "KZvacs_get_geom_after_items"), -1;
    // a model just loaded into an empty panel, or a changed model, starts with every group that occurs in use
    const bool reset = (prev_nnodes == 0 && prev_nsolid == 0 && nnodes > 0 && nsolid > 0) || changed != 0;

    const long long lines_wanted =
        with_spec == 0 ? 0 : static_cast<long long>(ngaps[2]) + ntouchs[1] + (ntouchs[2] > 0 ? 1 : 0);
    if (lines_wanted > INT_MAX) return KZmodule_error_set(m, "nspec"), -1;
    const int nspec = static_cast<int>(lines_wanted);
    if (!KZmodule_set_int(m, out, "newsync", 1) || !KZmodule_set_int(m, out, "nnodes", nnodes) ||
        !KZmodule_set_int(m, out, "nsolid", nsolid) || !KZmodule_set_int(m, out, "nrubb", nrubb) ||
        !KZmodule_set_int(m, out, "nshell", nshell) || !KZmodule_set_int(m, out, "nspec", nspec) ||
        !KZmodule_set_int(m, out, "solid_act", nsolid >= 1 ? 1 : 0) ||
        !KZmodule_set_int(m, out, "shell_act", nshell >= 1 ? 1 : 0) || !keep_side(m, mod, nsolid, nshell))
        return -1;

    if (nsolid > 0) {
        static const char* const act[3] = {"act_so_bone", "act_so_other", "act_so_rubber"};
        static const char* const use[3] = {"use_so_bone", "use_so_other", "use_so_rubber"};
        const Groups counts[3] = {bones_solid, others_solid, rubb_solid};
        if (!fill_lists(out, act, use, counts, 3, reset)) return -1;
    }
    if (nshell > 0) {
        static const char* const act[2] = {"act_sh_bone", "act_sh_other"};
        static const char* const use[2] = {"use_sh_bone", "use_sh_other"};
        const Groups counts[2] = {bones_shell, others_shell};
        if (!fill_lists(out, act, use, counts, 2, reset)) return -1;
    }
    if (nspec < 1) return 1;

    SpecLines lines(out, nspec);
    if (!lines.ready()) return -1;
    for (int i = 0; i < ngaps[2]; ++i) {
        int ngapnd = 0, ngapsh = 0;
        if (KZvacs_get_geom_after_gapnum(in, i, &ngapnd, &ngapsh) != K_SUCCESS)
            return KZmodule_error(m, "KZvacs_get_geom_after_gapnum"), -1;
        if (!lines.add(0, i, ngapnd, KZmodule_format("No.%d %s %d\n", lines.next(), gap_label, ngapnd))) return -1;
    }
    for (int i = 0; i < ntouchs[1]; ++i) {
        int ntouch[2] = {};
        if (KZvacs_get_geom_after_touchnum(in, i, ntouch) != K_SUCCESS)
            return KZmodule_error(m, "KZvacs_get_geom_after_touchnum"), -1;
        if (!lines.add(1, i, ntouch[0], KZmodule_format("No.%d %s %dx2\n", lines.next(), contact_label, ntouch[0])))
            return -1;
    }
    if (ntouchs[2] > 0 &&
        !lines.add(2, 0, ntouchs[2], KZmodule_format("No.%d %s %d\n", lines.next(), spc_label, ntouchs[2])))
        return -1;
    return 1;
}

int KZmodel_detail_active_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const OMobj_id in = linked(obj, "in");
    if (OMis_null_obj(in)) return 1;  // no model to summarise
    int with_spec = 0;
    if (!KZmodule_get_int(kDetail, obj, "with_spec", with_spec)) return 0;
    const OMobj_id out = sub(obj, "out");
    if (OMis_null_obj(out)) {
        KZmodule_error_get(kDetail, "out");
        return 0;
    }
    if (KZmodel_detail_active(in, with_spec, out, obj) != 1) {
        KZmodule_error(kDetail, "KZmodel_detail_active");
        return 0;
    }
    return 1;
}
