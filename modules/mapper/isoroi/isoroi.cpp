// The ROI groups of the project's ROI file as smoothed surfaces in the ROI slots of the mesh-block group: each
// group's bit volume enlarged by interpolated slices and a margin, reduced, smoothed into floats and cut at "level"
// by the tetrahedral iso-surface pass (the floats made plane by plane as the pass goes); the slots can be emptied
// again, and "info" reports what the file holds.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "arr.h"
#include "forms/KZforms_roi.h"
#include "futil/KZfutil.h"
#include "geom/KZgeom.h"
#include "mapper/common/tetra_iso.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vols/KZvols.h"

namespace {

constexpr const char* kModule = "isoroi";
constexpr int kSlots = 7;
void report(const char* text) { KZmodule_error(kModule, text); }

// Writes n ints into an int array member of "info". false after the report "set parameter(<name>)".
bool put_ints(OMobj_id info, const char* name, const int* v, int n) {
    OMobj_id a = OMfind_subobj(info, OMstr_to_name(name), OM_OBJ_RW);
    int type = OM_TYPE_INT;
    void* p = nullptr;
    xp_long size = 0;
    // The member must already have room for n ints; it is not resized here. A pointer obtained
    // before the size test fails is still released.
    if (OMis_null_obj(a) || OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_WR) != 1 || !p || size < n) {
        if (p) ARRfree_f(p, __FILE__, __LINE__);
        return KZmodule_error_set(kModule, name), false;
    }
    std::copy_n(v, n, static_cast<int*>(p));
    ARRfree_f(p, __FILE__, __LINE__);
    return true;
}

// The ROI file's path and header group flags. false after its report.
bool read_head(const char* filename, std::string& path, int* grpflag) {
    char p[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".roi", p) != 1) return KZmodule_error_get(kModule, "filename"), false;
    path = p;
    // Starts zeroed because KZforms_free_roi runs on it even after a failed read.
    PRJform_roi r{};
    int32_t head_len = 0;
    if (KZforms_read_roi_head(p, &r, &head_len) != 1) {
        KZforms_free_roi(&r);
        return report("KZforms_read_roi_head"), false;
    }
    // The flags are copied out before the form that holds them is freed.
    std::copy_n(r.grpflag, kSlots, grpflag);
    KZforms_free_roi(&r);
    return true;
}

// The slots a "grpno" names: all seven for 0, else its own.
std::vector<int> slots_of(int grpno) {
    // Group numbers start at 1 and slots at 0, so group 3 gives slot 2. The number must lie in
    // 0..7, which KZisoroi_update checks before calling.
    if (grpno == 0) return {0, 1, 2, 3, 4, 5, 6};
    return {grpno - 1};
}

// Sets "roigrp" and "mstype" of a slot. false after its report.
bool mark(OMobj_id iout, int slot, int value) {
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    // The setter takes the arrays of all slots, so they are read first and written back with a
    // single slot changed; otherwise the other slots would lose their values.
    if (KZvacs_get_mblock_group(iout, roigrp, impgrp, mstype, capa_org, capa_cal) != 1)
        return report("KZvacs_get_mblock_group"), false;
    roigrp[slot] = mstype[slot] = value;
    if (KZvacs_set_mblock_group(iout, roigrp, impgrp, mstype, capa_org, capa_cal) != 1)
        return report("KZvacs_set_mblock_group"), false;
    return true;
}

// The totals recounted and "info" refreshed.
int finish(const char* filename, OMobj_id iout, OMobj_id info);

}  // namespace

// Fills info from the file's group flags and the surfaces in the slots. with_flags is 1 when the
// file name changed; finish passes 0, which leaves "grpflag" as it is.
int KZfunc_isoroi_init(const char* filename, int with_flags, OMobj_id iout, OMobj_id info) {
    const int zeros[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (with_flags && !put_ints(info, "grpflag", zeros, kSlots)) return -1;
    // Zeros go out first, so a missing name or an unreadable file leaves no counts from the
    // previous one.
    if (!put_ints(info, "nnodes", zeros, 8) || !put_ints(info, "nshell", zeros, 8)) return -1;
    if (!filename || std::string(filename).size() < 3) return 1;
    std::string path;
    int grpflag[kSlots];
    if (!read_head(filename, path, grpflag)) return -1;
    // Index 0 is the total and index s + 1 belongs to slot s. If slots 0 and 2 have 100 and 50
    // nodes, nnodes becomes 150, 100, 0, 50 and four zeros.
    int nnodes[8] = {0, 0, 0, 0, 0, 0, 0, 0}, nshell[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int s = 0; s < kSlots; ++s) {
        // Groups that the file does not flag are not counted, whatever their slots hold.
        if (!grpflag[s]) continue;
        if (KZvacs_get_mblock_field_info(iout, s, &nnodes[s + 1], &nshell[s + 1]) != 1)
            return report("KZvacs_get_mblock_field_info"), -1;
        nnodes[0] += nnodes[s + 1];
        nshell[0] += nshell[s + 1];
    }
    if (with_flags && !put_ints(info, "grpflag", grpflag, kSlots)) return -1;
    if (!put_ints(info, "nnodes", nnodes, 8) || !put_ints(info, "nshell", nshell, 8)) return -1;
    return 1;
}

namespace {

// The smoothed planes of a group's bit volume, two kept in turn.
class SmoothPlanes : public KtetraPlanes {
public:
    // A constructor has no result to return, so a failed start is thrown as bad_alloc.
    // group_surface tries the same start beforehand to report that failure normally.
    SmoothPlanes(const PRJform_roibit* bits, int smooth) {
        const size_t plane = static_cast<size_t>(int64_t{bits->dims[0]} * bits->dims[1]);
        if (planes_.start(bits, smooth) != 1) throw std::bad_alloc();
        for (auto& b : buf_) b.resize(plane);
    }
    const float* plane(int64_t k) override {
        // Two buffers in turn keep planes k and k + 1 usable together; plane k + 2 overwrites k.
        float* out = buf_[k & 1].data();
        planes_.plane(static_cast<int32_t>(k), out);
        return out;
    }

private:
    KvolsSmoothPlanes planes_;
    std::vector<float> buf_[2];
};

}  // namespace

// Cuts the prepared bit volume at level into field. The field is emptied first, so a volume with
// no extent or no bits succeeds with an empty surface.
int KZfunc_isoroi_main(const PRJform_roibit* bits, int smooth, const double* level, OMobj_id field) {
    KZgeom_init_output(field);
    const int32_t nx = bits->dims[0], ny = bits->dims[1], nz = bits->dims[2];
    if (nx < 1 || ny < 1 || nz < 1 || !bits->bits) return 1;
    std::vector<float> axes[3];
    const double* src[3] = {bits->x, bits->y, bits->z};
    // The axes are doubles in the bit volume and floats for the pass; assign converts each value.
    for (int a = 0; a < 3; ++a) axes[a].assign(src[a], src[a] + bits->dims[a]);
    // Required by the call but not used further: finish later reads the counts back from the
    // slots.
    int npoints = 0, ntris = 0;
    // The factory starts a new smoother from bits whenever the pass asks for one, so bits must
    // stay allocated until this call returns.
    if (KZtetra_isosurface_planes(nx, ny, nz, axes[0].data(), axes[1].data(), axes[2].data(),
                                  [bits, smooth] { return std::make_unique<SmoothPlanes>(bits, smooth); },
                                  static_cast<float>(*level), field, &npoints, &ntris) != 1)
        return report("memory allocation failure!"), -1;
    return 1;
}

namespace {

// One group from its bit volume to its surface in slot s. false after its report.
bool group_surface(const std::string& path, int s, int mode, int oversize, int downsize, int smooth,
                   const double* level, OMobj_id field) {
    // The group is selected by its bit: slot 3 gives 1 << 3 = 8.
    const unsigned char mask = static_cast<unsigned char>(1u << s);
    PRJform_roibit read{};
    if (KZforms_read_roibit(path.c_str(), &mask, &read) != 1) {
        KZforms_free_roibit(&read);
        return report("KZforms_read_roibit"), false;
    }
    PRJform_roibit big{};
    static const char* const kUpsize[3] = {"KZvols_roibits_upsize_0", "KZvols_roibits_upsize_1",
                                           "KZvols_roibits_upsize_2"};
    // Each stage's result is kept in a variable so that its input can be freed before the result
    // is tested. That covers the error path and keeps at most two bit volumes alive at a time.
    const int up = mode == 1 ? KZvols_roibits_upsize_1(&read, oversize, &big)
                   : mode == 2 ? KZvols_roibits_upsize_2(&read, oversize, &big)
                               : KZvols_roibits_upsize_0(&read, oversize, &big);
    KZforms_free_roibit(&read);
    // mode indexes the table of names directly, so it must be 0, 1 or 2; KZisoroi_update refuses
    // other values.
    if (up != 1) return report(kUpsize[mode]), false;
    PRJform_roibit small{};
    const int down = KZvols_roibits_downsize(&big, downsize, &small);
    KZforms_free_roibit(&big);
    if (down != 1) return report("KZvols_roibits_downsize"), false;
    // the smoothed floats are made plane by plane while the surface is cut, never as a whole volume
    KvolsSmoothPlanes check;
    if (check.start(&small, smooth) != 1) {
        KZforms_free_roibit(&small);
        return report("KZvols_roibits_smooth_2roifloats"), false;
    }
    const int made = KZfunc_isoroi_main(&small, smooth, level, field);
    // Freed only now, because the plane sources are started from this volume while the surface is
    // being cut.
    KZforms_free_roibit(&small);
    if (made != 1) return report("KZfunc_isoroi_main"), false;
    return true;
}

// Runs after the slots have changed: the mesh-block totals are reset first, then info is rebuilt
// from the slots without rewriting the group flags.
int finish(const char* filename, OMobj_id iout, OMobj_id info) {
    if (KZvacs_set_mblock_reset_info(iout) != 1) return report("KZvacs_set_mblock_reset_info"), -1;
    if (KZfunc_isoroi_init(filename, 0, iout, info) != 1) return report("KZfunc_isoroi_init"), -1;
    return 1;
}

}  // namespace

// Rebuilds the requested slots one by one. The first failure returns at once: slots already
// finished keep their new surfaces, and finish is not reached, so info is not refreshed.
int KZfunc_isoroi_calc(const char* filename, int grpno, int mode, int oversize, int downsize, int smooth,
                       const double* level, int oncolor, OMobj_id iout, OMobj_id info) {
    std::string path;
    int grpflag[kSlots];
    if (!read_head(filename, path, grpflag)) return -1;
    for (int s : slots_of(grpno)) {
        // A group that the file lacks is skipped without an error, so grpno 0 builds just the
        // groups present.
        if (!grpflag[s]) continue;
        if (KZvacs_set_mblock_init_seqno(iout, s) != 1) return report("KZvacs_set_mblock_init_seqno"), -1;
        OMobj_id field;
        if (KZvacs_set_mblock_field(iout, s, &field) != 1) return report("KZvacs_set_mblock_field"), -1;
        // With oncolor the slot number selects the colour; otherwise -1 is passed.
        if (KZvacs_set_mblock_fieldcolor(field, oncolor ? s : -1, 1) != 1)
            return report("KZvacs_set_mblock_fieldcolor"), -1;
        if (!group_surface(path, s, mode, oversize, downsize, smooth, level, field)) return -1;
        // The slot is marked only once its surface has been made.
        if (!mark(iout, s, 1)) return -1;
    }
    return finish(filename, iout, info);
}

// Follows the same path as KZfunc_isoroi_calc, but resets each slot and marks it 0 instead of
// building a surface. The file must still be readable, since its flags decide which slots are
// touched.
int KZfunc_isoroi_clear(const char* filename, int grpno, OMobj_id iout, OMobj_id info) {
    std::string path;
    int grpflag[kSlots];
    if (!read_head(filename, path, grpflag)) return -1;
    for (int s : slots_of(grpno)) {
        if (!grpflag[s]) continue;
        if (KZvacs_set_mblock_init_seqno(iout, s) != 1) return report("KZvacs_set_mblock_init_seqno"), -1;
        if (!mark(iout, s, 0)) return -1;
    }
    return finish(filename, iout, info);
}

int KZisoroi_update(OMobj_id obj, unsigned, int seq) {
    const KZmodule_params par(obj, kModule);
    std::string filename;
    {
        char* s = nullptr;
        if (OMget_name_str_val(obj, OMstr_to_name("filename"), &s, 512) == 1 && s) filename = s;
        // The string was allocated by the call and is released here, after filename has taken its
        // copy.
        std::free(s);
    }
    int go_calc = 0, go_clear = 0, mode = 0, oversize = 0, grpno = 0, downsize = 0, smooth = 0, oncolor = 0;
    double level = 0;
    if (!par.get("go_calc", go_calc) || !par.get("go_clear", go_clear) || !par.get("mode", mode) ||
        !par.get("oversize", oversize) || !par.get("grpno", grpno) || !par.get("downsize", downsize) ||
        !par.get("smooth", smooth) || !par.get("level", level) || !par.get("oncolor", oncolor))
        return 0;
    const OMobj_id iout = OMfind_subobj(obj, OMstr_to_name("iout"), OM_OBJ_RW);
    const OMobj_id info = OMfind_subobj(obj, OMstr_to_name("info"), OM_OBJ_RW);
    // A new file name takes precedence: info is reset and the update ends, so a go_calc or
    // go_clear that changed at the same time is not acted on here.
    if (par.changed("filename", seq)) {
        if (KZfunc_isoroi_init(filename.c_str(), 1, iout, info) != 1) return par.fail("KZfunc_isoroi_init");
        return 1;
    }
    const bool calc = go_calc && par.changed("go_calc", seq);
    // Calculation wins when both requests arrive in one update, so at most one of the two runs.
    const bool clear = !calc && go_clear && par.changed("go_clear", seq);
    if (!calc && !clear) return 1;
    // a mode or group outside its range names no enlargement or slot: refused before anything changes
    if (mode < 0 || mode > 2) return par.fail_get("mode");
    if (grpno < 0 || grpno > 7) return par.fail_get("grpno");
    if (calc && KZfunc_isoroi_calc(filename.c_str(), grpno, mode, oversize, downsize, smooth, &level, oncolor, iout,
                                   info) != 1)
        return par.fail("KZfunc_isoroi_calc");
    if (clear && KZfunc_isoroi_clear(filename.c_str(), grpno, iout, info) != 1) return par.fail("KZfunc_isoroi_clear");
    // Reached only after a successful calculation or clear; updates that do neither leave sync_out
    // alone.
    return par.set("sync_out", 1) ? 1 : 0;
}
