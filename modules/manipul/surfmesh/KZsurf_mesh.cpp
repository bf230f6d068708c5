// The module "surf_mesh": meshes one or all regions of the project's ROI file into the ROI slots of the mesh-block
// group, clears one slot, and rewrites the information text about the surface meshes on every update.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "KZsurf_mesh.h"
#include "vacs/KZvacs.h"
#include "vols/KZvols.h"
#include "arr.h"
#include "fld.h"

namespace {

// Reads region masks from an ROI file, refines them, meshes each into a slot of the group iout and
// describes the result in the group info. An update checks its parameters, runs at most one of
// meshing and clearing, and then rebuilds the information from the file and the slots; a failed
// step returns before that. Region numbers g run from 1 to 7 and slots s from 0 to 6, with s = g -
// 1, while size is indexed by g. The slot arrays are read from iout, changed locally and written
// back whole.
constexpr int kNroi = 7;

void report(const char* text) { KZmodule_error(KZSURF_MESH_NAME, text); }
void report_get(const char* name) { KZmodule_error_get(KZSURF_MESH_NAME, name); }
void report_set(const char* name) { KZmodule_error_set(KZSURF_MESH_NAME, name); }

OMobj_id member(OMobj_id obj, const char* name, int mode = OM_OBJ_RD) {
    return OMfind_subobj(obj, OMstr_to_name(name), mode);
}

// The group flags of the project's ROI file. 1; 0 when the project has no name; -1 after a report.
int roi_flags(const char* filename, int32_t* grpflag, char* roipath) {
    // Only a null or empty name counts as having no project; a name that gives no path is reported
    // as a failure.
    const int named = KZfutil_get_filname(filename, ".roi", roipath);
    if (named == 0 && (!filename || !*filename)) return 0;
    if (named != 1) {
        report_get("filename");
        return -1;
    }
    PRJform_roi head;
    // Zeroed first because the header is also freed when the read fails and may have filled only
    // part of it.
    std::memset(&head, 0, sizeof head);
    int32_t head_len = 0;
    if (KZforms_read_roi_head(roipath, &head, &head_len) != 1) {
        KZforms_free_roi(&head);
        report("KZforms_read_roi_head");
        return -1;
    }
    // The copy is as long as the header's own array, so the caller's grpflag must have room for
    // all of it.
    std::memcpy(grpflag, head.grpflag, sizeof head.grpflag);
    KZforms_free_roi(&head);
    return 1;
}

using Upsize = int (*)(const PRJform_roibit*, int, PRJform_roibit*);
// Indexed by mode, which KZsurf_mesh_update holds to 0 ... 2. The names below must stay in the
// same order, or a failure is reported under the wrong function.
const Upsize kUpsize[3] = {KZvols_roibits_upsize_0, KZvols_roibits_upsize_1, KZvols_roibits_upsize_2};
const char* const kUpsizeName[3] = {"KZvols_roibits_upsize_0", "KZvols_roibits_upsize_1", "KZvols_roibits_upsize_2"};

}  // namespace

// Meshes region grpno, or with 0 every region that the file flags. The caller must pass a mode of
// 0 ... 2 and a size array that reaches index 7, as neither is checked here. The result is 1 even
// if the mesher gives an error code for a region; that code goes to errorNo.
int KZfunc_surf_mesh(const char* filename, int mode, int oversize, int grpno, const double* size, OMobj_id iout,
                     int* errorNo) {
    *errorNo = 0;
    int roigrp[kNroi], impgrp[kNroi], mstype[kNroi];
    double capa_org[kNroi], capa_cal[kNroi];
    // Loaded before anything changes, so that writing the arrays back leaves the entries of other
    // slots as they were.
    if (KZvacs_get_mblock_group(iout, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_get_mblock_group");
        return -1;
    }
    char roipath[KZ_PATH_LEN + 8];
    int32_t grpflag[kNroi] = {};
    if (KZfutil_get_filname(filename, ".roi", roipath) != 1) {
        report_get("filename");
        return -1;
    }
    if (roi_flags(filename, grpflag, roipath) != 1) return -1;

    // the regions of this run; each one's element size is checked before any region is meshed
    bool chosen[kNroi + 1] = {};
    for (int g = 1; g <= kNroi; ++g) {
        // A region that the file does not flag is skipped without a report, even when grpno names
        // it. With flags for 1, 3 and 5, grpno = 0 chooses those three and grpno = 2 chooses none.
        chosen[g] = (grpno == 0 || grpno == g) && grpflag[g - 1] != 0;
        // NaN and infinity are refused along with zero and negative sizes.
        if (chosen[g] && !(std::isfinite(size[g]) && size[g] > 0.0)) {
            report_get("size");
            return -1;
        }
    }

    // A failure after some regions were meshed: the slot arrays of the regions done are still written back, so
    // that the flags match the fields that already hold their new surfaces.
    auto fail = [&](const char* text, int slot) {
        if (text) report(text);
        if (slot >= 0) {
            roigrp[slot] = mstype[slot] = 0;
            capa_org[slot] = capa_cal[slot] = 0.0;
        }
        if (KZvacs_set_mblock_group(iout, roigrp, impgrp, mstype, capa_org, capa_cal) == 1)
            KZvacs_set_mblock_reset_info(iout);
        return -1;
    };

    for (int g = 1; g <= kNroi; ++g) {
        if (!chosen[g]) continue;
        const int s = g - 1;
        // One bit per region: region 3 has s = 2 and the mask 4.
        const unsigned char mask = static_cast<unsigned char>(1u << s);
        PRJform_roibit read, refined;
        // Both structs start zeroed, as the failure paths free them however far the failed call
        // got.
        std::memset(&read, 0, sizeof read);
        std::memset(&refined, 0, sizeof refined);
        if (KZforms_read_roibit(roipath, &mask, &read) != 1) {
            KZforms_free_roibit(&read);
            return fail("KZforms_read_roibit", -1);
        }
        if (kUpsize[mode](&read, oversize, &refined) != 1) {
            KZforms_free_roibit(&read);
            KZforms_free_roibit(&refined);
            return fail(kUpsizeName[mode], -1);
        }
        // The unrefined mask has served its purpose, so its memory is given back before the mesher
        // runs.
        KZforms_free_roibit(&read);

        OMobj_id field = OMnull_obj;
        if (KZvacs_set_mblock_field(iout, s, &field) != 1) {
            KZforms_free_roibit(&refined);
            if (KZvacs_set_mblock_init_seqno(iout, s) != 1) return fail("KZvacs_set_mblock_init_seqno", s);
            return fail("KZvacs_set_mblock_field", s);
        }
        double roivol = 0.0, meshvol = 0.0;
        int err = 0;
        if (KZfunc_surf_mesh_main(&refined, &size[g], field, &roivol, &meshvol, &err) != 1) {
            KZforms_free_roibit(&refined);
            // The slot is reset with the same call that serves go_clear, so that it does not keep
            // a surface from a failed run. When the reset fails too, its name is the one reported.
            if (KZvacs_set_mblock_init_seqno(iout, s) != 1) return fail("KZvacs_set_mblock_init_seqno", s);
            return fail("KZfunc_surf_mesh_main", s);
        }
        // An error code does not end the run: the slot is marked as empty, the next region is
        // tried, and errorNo ends up with the last nonzero code.
        if (err == 0) {
            roigrp[s] = 1;
            mstype[s] = 0;
            capa_org[s] = roivol;
            capa_cal[s] = meshvol;
        } else {
            roigrp[s] = 0;
            mstype[s] = 0;
            *errorNo = err;
        }
        KZforms_free_roibit(&refined);
    }

    if (KZvacs_set_mblock_group(iout, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_set_mblock_group");
        return -1;
    }
    if (KZvacs_set_mblock_reset_info(iout) != 1) {
        report("KZvacs_set_mblock_reset_info");
        return -1;
    }
    return 1;
}

namespace {

// The texts of the information output in one language. The two tables below fill it by position,
// so a new member needs an entry at the same place in both.
struct InfoTexts {
    const char *no_mesh, *title, *type_roi, *type_iso, *nodes, *tris, *roi_mesh, *iso, *ratio;
};

const InfoTexts kEnglish = {"### No Surface Mesh ###",
                            "### Info. of Surface Mesh ###",
                            "Generation Type: ROI-Mesh",
                            "Generation Type: Iso-surface",
                            "Number of Nodes：",
                            "Number of Triangles：",
                            "ROI Mesh",
                            "Iso-surface",
                            "Volume Ratio to ROI (rough calculation)："};
const InfoTexts kJapanese = {"### 生成メッシュなし ###",
                             "### 生成メッシュ情報 ###",
                             "生成タイプ：サイズ指定",
                             "生成タイプ：等値面",
                             "生成節点数：",
                             "生成三角形数：",
                             "サイズ指定",
                             "等値面",
                             "ＲＯＩ体積比(簡易計算)："};

// Text beyond 511 bytes is cut, since snprintf keeps to the buffer and its terminating zero.
template <class... A>
std::string format(const char* fmt, A... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Writes the seven group flags through the writable kit array of "grpflag". 1 or -1.
int put_grpflag(OMobj_id info, const int32_t* flags) {
    OMobj_id arr = member(info, "grpflag", OM_OBJ_RW);
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long n = 0;
    if (OMis_null_obj(arr) || OMget_array_sz_n(arr, &type, &p, &n, OM_GET_ARRAY_WR) != 1 || !p) {
        report_get("grpflag");
        return -1;
    }
    int* v = static_cast<int*>(p);
    // Null flags write zeros, which is how the reset uses it. The loop stops at the shorter of the
    // array and seven entries.
    for (xp_long q = 0; q < n && q < kNroi; ++q) v[q] = flags ? flags[q] : 0;
    ARRfree(p);
    return 1;
}

// Node and triangle counts of an ROI slot's surface. 1 or -1 after a report.
int slot_counts(OMobj_id iout, int s, int* nodes, int* tris) {
    // Counts the triangles of cell set 0 only. A slot without nodes or cell sets is an error here,
    // so the caller asks only for slots whose roigrp is nonzero. The outputs are written only when
    // every query succeeded.
    OMobj_id field = OMnull_obj;
    if (KZvacs_get_mblock_field(iout, s, &field) != 1) {
        report("KZvacs_get_mblock_field");
        return -1;
    }
    int nn = 0, ns = 0, nc = 0;
    OMobj_id cs = OMnull_obj;
    if (FLDget_nnodes(field, &nn) != 1) {
        report("FLDget_nnodes");
        return -1;
    }
    if (nn <= 0) {
        report("nnodes is not > 0.");
        return -1;
    }
    if (FLDget_ncell_sets(field, &ns) != 1) {
        report("FLDget_ncell_sets");
        return -1;
    }
    if (ns <= 0) {
        report("ncell_sets is not > 0.");
        return -1;
    }
    if (FLDget_cell_set(field, 0, &cs) != 1) {
        report("FLDget_cell_set");
        return -1;
    }
    if (FLDget_ncells(cs, &nc) != 1) {
        report("FLDget_ncells");
        return -1;
    }
    *nodes = nn;
    *tris = nc;
    return 1;
}

}  // namespace

int KZfunc_surf_mesh_info(const char* filename, OMobj_id iout, const double* size, int grpno, OMobj_id info) {
    const InfoTexts& tx = KZlang_check_lang() == 1 ? kEnglish : kJapanese;
    OMobj_id lines = member(info, "information", OM_OBJ_RW);
    auto set_int = [&](const char* name, int v) {
        if (OMset_name_int_val(info, OMstr_to_name(name), v) != 1) {
            report_set(name);
            return false;
        }
        return true;
    };
    auto set_line = [&](int index, const std::string& text) {
        if (OMis_null_obj(lines) || OMset_str_array_val(lines, index, text.c_str()) != 1) {
            report_set("information");
            return false;
        }
        return true;
    };

    // 1. reset
    if (!set_int("ninfo", 1) || !set_line(0, tx.no_mesh) || !set_int("meshok", 0)) return -1;
    // The reset comes before the file is read, so a missing project or an unreadable file leaves
    // the no-mesh text and zero flags instead of the previous project's.
    if (put_grpflag(info, nullptr) != 1) return -1;

    // 2. the ROI file's regions
    char roipath[KZ_PATH_LEN + 8];
    int32_t grpflag[kNroi] = {};
    const int got = roi_flags(filename, grpflag, roipath);
    // Having no project name is a normal state, and the reset texts are its complete output.
    if (got == 0) return 1;
    if (got != 1) return -1;

    // 3. node and triangle counts of the ROI slots
    int roigrp[kNroi], impgrp[kNroi], mstype[kNroi];
    double capa_org[kNroi], capa_cal[kNroi];
    if (KZvacs_get_mblock_group(iout, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_get_mblock_group");
        return -1;
    }
    int nodes[kNroi] = {}, tris[kNroi] = {};
    // Slots without a surface are not queried and keep the counts of 0 set above.
    for (int s = 0; s < kNroi; ++s)
        if (roigrp[s] && slot_counts(iout, s, &nodes[s], &tris[s]) != 1) return -1;

    // 4. the text
    int clear_act = 0;
    if (grpno >= 1 && grpno <= kNroi) {
        const int s = grpno - 1;
        const bool iso = mstype[s] != 0;
        // ninfo has to match the lines written below: title, type, nodes and triangles, plus the
        // volume ratio for an ROI mesh.
        if (!set_int("ninfo", iso ? 4 : 5)) return -1;
        if (!set_line(0, tx.title) || !set_line(1, iso ? tx.type_iso : tx.type_roi) ||
            !set_line(2, format("%s%d", tx.nodes, nodes[s])) || !set_line(3, format("%s%d", tx.tris, tris[s])))
            return -1;
        if (!iso) {
            // An ROI volume of 0.1 or less gives the ratio 0, which avoids dividing by zero or
            // nearly zero. A mesh volume of 950 against 1000 gives 95.0.
            const double ratio = capa_org[s] > 0.1 ? capa_cal[s] * 100.0 / capa_org[s] : 0.0;
            if (!set_line(4, format("%s%.1f", tx.ratio, ratio))) return -1;
        }
        // Only a single region with a surface sets clear_act; for the list of all regions it stays
        // 0.
        clear_act = roigrp[s] ? 1 : 0;
    } else {
        int present = 0;
        for (int s = 0; s < kNroi; ++s) present += grpflag[s] != 0;
        if (!set_int("ninfo", 1 + present) || !set_line(0, tx.title)) return -1;
        int line = 1;
        for (int g = 1; g <= kNroi; ++g) {
            const int s = g - 1;
            if (!grpflag[s]) continue;
            // A flagged region is listed even when its slot is empty, with asterisks in place of
            // the counts. The size shown is the current parameter and not a value stored with the
            // mesh, so it follows later changes of size.
            std::string text;
            if (roigrp[s] && mstype[s])
                text = format("No.%01d node=%d tri=%d %s", g, nodes[s], tris[s], tx.iso);
            else if (roigrp[s])
                text = format("No.%01d node=%d tri=%d %s/%.2f(mm)", g, nodes[s], tris[s], tx.roi_mesh, size[g]);
            else
                text = format("No.%01d ********* %s(%.2fmm)", g, tx.roi_mesh, size[g]);
            if (!set_line(line++, text)) return -1;
        }
    }

    // 5. clearing and the totals
    if (!set_int("clear_act", clear_act)) return -1;
    int total_grp = 0, total_nnodes = 0, total_nshell = 0;
    if (KZvacs_get_mblock_info(iout, &total_grp, &total_nnodes, &total_nshell) != 1) {
        report("KZvacs_get_mblock_info");
        return -1;
    }
    // meshok is still 0 from the reset and becomes 1 only when all three totals are positive.
    if (total_grp > 0 && total_nnodes > 0 && total_nshell > 0 && !set_int("meshok", 1)) return -1;

    // 6. the group flags of the ROI file
    return put_grpflag(info, grpflag);
}

int KZsurf_mesh_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    // 1. parameters
    char filename[KZ_PATH_LEN];
    char* fp = filename;
    filename[0] = '\0';
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &fp, static_cast<int>(sizeof filename)) != 1) {
        report_get("filename");
        return 0;
    }
    int go_calc = 0, go_clear = 0, mode = 0, oversize = 0, grpno = 0;
    struct IntParam {
        const char* name;
        int* value;
    };
    const IntParam ints[] = {{"go_calc", &go_calc}, {"go_clear", &go_clear}, {"mode", &mode},
                             {"oversize", &oversize}, {"grpno", &grpno}};
    for (const IntParam& p : ints) {
        if (OMget_name_int_val(obj, OMstr_to_name(p.name), p.value) != 1) {
            report_get(p.name);
            return 0;
        }
    }
    // the refinement mode and the region number are refused outside their ranges before anything changes
    if (mode < 0 || mode > 2) {
        report_get("mode");
        return 0;
    }
    if (grpno < 0 || grpno > kNroi) {
        report_get("grpno");
        return 0;
    }
    // Eight entries, because the region numbers 1 ... 7 are used directly as indices; entry 0 is
    // not read for any region.
    double size[8] = {};
    {
        int type = OM_TYPE_DOUBLE;
        void* p = nullptr;
        xp_long n = 0;
        OMobj_id arr = member(obj, "size");
        if (OMis_null_obj(arr) || OMget_array_sz_n(arr, &type, &p, &n, OM_GET_ARRAY_RD) != 1 || !p) {
            report_get("size");
            return 0;
        }
        // The copy takes exactly eight values, so a shorter array is refused. The fetched array is
        // freed before the length is reported, which covers both outcomes.
        if (n >= 8) std::memcpy(size, p, sizeof size);
        ARRfree(p);
        if (n < 8) {
            report_get("size");
            return 0;
        }
    }
    // Both groups are looked up before any step runs, so a missing info stops the update before
    // regions are meshed and not after.
    OMobj_id iout = member(obj, "iout", OM_OBJ_RW);
    OMobj_id info = member(obj, "info", OM_OBJ_RW);
    if (OMis_null_obj(iout)) {
        report_get("iout");
        return 0;
    }
    if (OMis_null_obj(info)) {
        report_get("info");
        return 0;
    }

    // 2-4. the step
    if (KZmodule_triggered(member(obj, "go_calc"), seq_num, go_calc)) {
        // Meshing takes precedence: a clear request in the same update is not carried out.
        int errorNo = 0;
        if (KZfunc_surf_mesh(filename, mode, oversize, grpno, size, iout, &errorNo) != 1) {
            report("KZfunc_surf_mesh");
            return 0;
        }
        if (errorNo != 0 && OMset_name_int_val(obj, OMstr_to_name("errorNo"), errorNo) != 1) {
            report_set("errorNo");
            return 0;
        }
    } else if (KZmodule_triggered(member(obj, "go_clear"), seq_num, go_clear)) {
        // Clearing works on one region at a time; grpno = 0 clears nothing and still counts as
        // success.
        if (grpno >= 1 && KZvacs_set_mblock_init_seqno(iout, grpno - 1) != 1) {
            report("KZvacs_set_mblock_init_seqno");
            return 0;
        }
    }

    // 5. the information outputs, whatever ran
    if (KZfunc_surf_mesh_info(filename, iout, size, grpno, info) != 1) {
        report("KZfunc_surf_mesh_info");
        return 0;
    }
    return 1;
}
