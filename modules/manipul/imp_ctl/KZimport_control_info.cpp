// Visibility of an import group and the information of the module "import_control": the switches that tell
// which actions are possible, one line per import group, the selected group's parts, and a marker through
// the selected part's axis and centre.
#include <cstdio>
#include <string>

#include "KZimport_control.h"
#include "misc/KZmisc.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// Turns the state of the seven import groups into what the panel shows, and switches a group's
// visibility. The information step gathers first and writes afterwards: ROI box, surface size,
// part counts and visibility flags are read, then the marker is drawn, then the switches, the
// group lines and the part list are set. A return on the way therefore leaves the later members of
// the information group with their previous contents. The part count from the group record ties
// the stages together: it gates the marker, the switches and the length of the part list.
void report(const char* text) { KZimport_control_report(text); }

struct Texts {
    // Both tables below fill these by position, so a new text has to go into the same place in
    // each of them.
    const char *title, *count, *empty, *imported, *all, *part, *hidden, *shown;
};
const Texts kEnglish = {"### Import Group ###", "Total Sub No.", "None", "Imported", "All", "Sub NO.", "Invisible",
                        "Visible"};
const Texts kJapanese = {"### インポートグループ ###", "サブ番号計", "未インポート", "インポート済", "すべて対象",
                         "サブ番号", "不可視", "可視"};

template <class... A>
std::string format(const char* fmt, A... args) {
    // A longer result is cut to 255 bytes by snprintf rather than overrunning the buffer.
    // Arguments pass through C varargs, so strings must come as char pointers, not as std::string.
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// The marker of part k (1-based): its axis extended by half its length at both ends, and three lines
// through its centre across the ROI box.
int draw_marker(OMobj_id mblock, int g, int k, int np, const float* lo, const float* hi, OMobj_id out) {
    int ngroup = 0, nodearr[KZIMP_NPART], shellarr[KZIMP_NPART];
    float baseaxis[KZIMP_NPART * 6], centre[KZIMP_NPART * 3], disppos[KZIMP_NPART * 3], dispsiz[KZIMP_NPART],
        localvec[KZIMP_NPART * 9], centre_org[KZIMP_NPART * 3], localvec_org[KZIMP_NPART * 9];
    if (KZvacs_get_mblock_impparts(mblock, g - 1, &ngroup, nodearr, shellarr, baseaxis, centre, disppos, dispsiz,
                                   localvec, centre_org, localvec_org) != 1) {
        report("KZvacs_get_mblock_impparts");
        return -1;
    }
    // The parts record carries its own count. It must agree with the count of the group record
    // passed as np, otherwise entry k might not belong to the group as listed.
    if (ngroup != np) {
        report("imp-group don't match.");
        return -1;
    }
    const float* a = baseaxis + 6 * (k - 1);
    const float* c = centre + 3 * (k - 1);
    float lines[4][6];
    for (int i = 0; i < 3; ++i) {
        // Half the axis is added at each end, which doubles the drawn length: end points at 0 and
        // 10 on one coordinate give half = 5 and a line from -5 to 15.
        const float half = (a[3 + i] - a[i]) * 0.5f;
        lines[0][i] = a[i] - half;
        lines[0][3 + i] = a[3 + i] + half;
    }
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 3; ++i) {
            lines[1 + axis][i] = i == axis ? lo[i] : c[i];
            lines[1 + axis][3 + i] = i == axis ? hi[i] : c[i];
        }
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) {
        report("memory allocation failure!");
        return -1;
    }
    bool ok = true;
    // Once one call fails, ok stays false and the remaining calls are skipped; the builder is
    // still freed below before the failure is reported.
    for (auto& line : lines) ok = ok && KZgeom_add_cell(b, line, nullptr, 2, 0) == 1;
    ok = ok && KZgeom_set_output(out, b) == 1;
    KZgeom_free(b);
    if (!ok) {
        report("KZgeom_set_output");
        return -1;
    }
    return 1;
}

}  // namespace

int KZfunc_import_control_vissw(int g, OMobj_id mblock) {
    // A group number outside 1-7 counts as nothing to do, not as a failure.
    if (g < 1 || g > KZIMP_NGROUP) return 1;
    OMobj_id field = OMnull_obj;
    if (KZvacs_set_mblock_field(mblock, g + 6, &field) != 1) {
        report("KZvacs_get_mblock_field");
        return -1;
    }
    float colour[3];
    int visible = 0;
    if (KZvacs_get_mblock_fieldcolor(field, colour, &visible) != 1) {
        report("KZvacs_get_mblock_fieldcolor");
        return -1;
    }
    // Any non-zero flag becomes 0 and 0 becomes 1. Group g lives in slot g + 6, so group 1 is slot
    // 7 and group 7 is slot 13.
    if (KZvacs_set_mblock_fieldcolor(field, g + 6, visible == 0 ? 1 : 0) != 1) {
        report("KZvacs_set_mblock_fieldcolor");
        return -1;
    }
    return 1;
}

int KZfunc_import_control_info(OMobj_id roi, OMobj_id base, OMobj_id mblock, int mode, int g, int k, OMobj_id out,
                               OMobj_id info) {
    const Texts& tx = KZlang_check_lang() == 1 ? kEnglish : kJapanese;
    // Cleared ahead of every return, so a marker from an earlier selection does not remain when
    // the ROI is missing or no part is selected.
    KZgeom_init_output(out);

    // the ROI box; without a ROI field the information stays as it is
    int nnodes = 0, nspace = 0;
    if (FLDget_nnodes(roi, &nnodes) != 1 || nnodes <= 0) return 1;
    if (FLDget_nspace(roi, &nspace) != 1) return 1;
    if (nspace != 3) {
        report("nspace is not 3.");
        return -1;
    }
    float lo[3], hi[3];
    if (FLDget_coord_extent(roi, lo, hi) != 1) {
        report("FLDget_coord_extent");
        return -1;
    }

    // the current surface, the part counts and the groups' visibility
    int ns = 0, nt = 0;
    if (KZvacs_get_surfbase_size(base, &ns, &nt) != 1) {
        report("KZvacs_get_surfbase_size");
        return -1;
    }
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(mblock, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_get_mblock_group");
        return -1;
    }
    int visible[KZIMP_NGROUP];
    for (int i = 0; i < KZIMP_NGROUP; ++i) {
        OMobj_id field = OMnull_obj;
        float colour[3];
        // i counts from 0 here, hence i + 7 where code with a 1-based g uses g + 6.
        if (KZvacs_get_mblock_field(mblock, i + 7, &field) != 1) {
            report("KZvacs_get_mblock_field");
            return -1;
        }
        if (KZvacs_get_mblock_fieldcolor(field, colour, &visible[i]) != 1) {
            report("KZvacs_get_mblock_fieldcolor");
            return -1;
        }
    }
    const bool in_range = g >= 1 && g <= KZIMP_NGROUP;
    // With g out of range np is 0, which keeps impgrp from being indexed outside its seven entries
    // and disables the marker.
    const int np = in_range ? impgrp[g - 1] : 0;

    // the marker of the selected part (no entry exists beyond 20)
    if (mode >= 1 && mode <= 5 && in_range && k >= 1 && k <= KZIMP_NPART && np > 0 &&
        draw_marker(mblock, g, k, np, lo, hi, out) != 1)
        return -1;

    // the switches and the group's size
    int sw[6] = {}, fn = 0, fc = 0;
    if (in_range) {
        // True when the selection means a single part: a part number is given, or "all" (k = 0) is
        // chosen in a group of exactly one part. With np = 3 and k = 0 it is false, so act_chg2
        // and act_rel go off while act_del and act_chg1 can stay on.
        const bool one = (k == 0 && np == 1) || (k >= 1 && np != 0);
        // A full group of 20 parts takes no more, and adding or changing also needs a current
        // surface with nodes.
        sw[0] = ns > 0 && np < KZIMP_NPART;
        sw[1] = np != 0;
        sw[2] = ns > 0 && np != 0;
        sw[3] = ns > 0 && one;
        sw[4] = one;
        sw[5] = np != 0;
        // The field is asked for its size only when the group has parts; an empty group reports 0
        // nodes and 0 cells.
        if (np > 0 && KZvacs_get_mblock_field_info(mblock, g + 6, &fn, &fc) != 1) {
            report("KZvacs_get_mblock_field_info");
            return -1;
        }
    }
    static const char* const kNames[9] = {"act_add", "act_del", "act_chg1", "act_chg2", "act_rel",
                                          "act_vis", "nnodes",  "ncells",   "ninfo"};
    // Runs parallel to kNames, so both must be changed together. The last value, ninfo, is the
    // number of "inform" lines: the title plus seven groups.
    const int values[9] = {sw[0], sw[1], sw[2], sw[3], sw[4], sw[5], fn, fc, 8};
    for (int i = 0; i < 9; ++i)
        if (!KZmodule_set_int(KZIMPORT_CONTROL_NAME, info, kNames[i], values[i])) return -1;

    // one line per group
    OMobj_id lines = OMfind_subobj(info, OMstr_to_name("inform"), OM_OBJ_RW);
    // A missing array and a failed write are handled alike: the error is set under the member's
    // name and the caller returns -1.
    auto line = [&](OMobj_id arr, const char* member, int i, const std::string& text) {
        if (!OMis_null_obj(arr) && OMset_str_array_val(arr, i, text.c_str()) == 1) return true;
        KZmodule_error_set(KZIMPORT_CONTROL_NAME, member);
        return false;
    };
    if (!line(lines, "inform", 0, tx.title)) return -1;
    for (int i = 1; i <= KZIMP_NGROUP; ++i) {
        const int n = impgrp[i - 1];
        // In English, group 2 with three visible parts reads "No.2 Imported(Total Sub No.=3)
        // Visible", and an empty group 5 reads "No.5 (None)".
        const std::string text = n ? format("No.%d %s(%s=%d) %s", i, tx.imported, tx.count, n,
                                            visible[i - 1] ? tx.shown : tx.hidden)
                                   : format("No.%d (%s)", i, tx.empty);
        if (!line(lines, "inform", i, text)) return -1;
    }

    // the parts of the selected group
    char roi_name[7][21], imp_name[7][20][21];
    // The names are read only for a valid group; otherwise nsub is 1 and the loop that uses them
    // never runs.
    if (in_range && KZvacs_get_mblock_name(mblock, roi_name, imp_name) != 1) {
        report("KZvacs_get_mblock_name");
        return -1;
    }
    // Entry 0 stands for all parts and entry p for part p, so the list index equals the part
    // number k. Three parts give four entries.
    const int nsub = in_range ? np + 1 : 1;
    if (!KZmodule_set_int(KZIMPORT_CONTROL_NAME, info, "nsubinfo", nsub)) return -1;
    OMobj_id sub = OMfind_subobj(info, OMstr_to_name("subinform"), OM_OBJ_RW);
    if (!line(sub, "subinform", 0, tx.all)) return -1;
    for (int p = 1; p < nsub; ++p) {
        // An empty name leaves out the brackets: "Sub NO.2" instead of "Sub NO.2 (name)".
        const char* name = imp_name[g - 1][p - 1];
        const std::string text = *name ? format("%s%d (%s)", tx.part, p, name) : format("%s%d", tx.part, p);
        if (!line(sub, "subinform", p, text)) return -1;
    }
    return 1;
}
