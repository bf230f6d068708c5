// The update of the module class KZrw_rawtoroi: the result labels of the AI segmentation listed beside the ROI
// groups that already exist, each item assigned a group (or none), two preview volumes of the assignment, and the
// apply that writes the labels into the ROI volume and moves or drops the existing groups in the same pass.
//
// List layout (bone_num + roigrpnum + 2 items): 0 heading, 1..bone_num result classes, bone_num + 1 heading,
// then existing group p at bone_num + 1 + p. Every index taken from a member is bounded by the array sizes the kit
// reports, so a stale selection or class never reaches past a list.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "arr.h"
#include "bindings/modules.h"
#include "err.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

constexpr const char* kModule = "rw_rawtoroi";
constexpr int kMaxGroups = 7;

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

unsigned char bit(int g) { return g >= 1 && g <= kMaxGroups ? static_cast<unsigned char>(1u << (g - 1)) : 0; }

// A kit array fetched through a member view, released on every way out.
template <typename T>
struct Held {
    T* p = nullptr;
    xp_long n = 0;
    Held(const OMXobj& member, int mode, int type) {
        p = static_cast<T*>(member.ret_typed_array_ptr(mode, type, &n));
        if (!p) n = 0;
    }
    Held(OMobj_id field, int mode) {
        int type = DTYPE_BYTE;
        char* data = nullptr;
        if (FLDget_node_data_n(field, 0, &type, &data, &n, mode) == 1 && data) p = reinterpret_cast<T*>(data);
        else n = 0;
    }
    ~Held() {
        if (p) ARRfree(p);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// The list texts, English and Japanese.
enum { T0, T1, T2, T3, T4 };
const char* text(int t) {
    static const char* const kTexts[5][2] = {
        {"### AI Segmentation Result ###", "### AIセグメンテーション結果 ###"},
        {"### Existing ROI ###", "### 抽出済みROI ###"},
        {" (unused) ", " (未使用) "},
        {"Not Use", "未使用"},
        {"Use", "使用"},
    };
    return kTexts[t][KZlang_check_lang() == 1 ? 0 : 1];
}

// Text of result item n in group g.
std::string result_text(int n, int g, int roigrpnum) {
    if (roigrpnum != 7 && roigrpnum != 1) return "";
    const std::string head = "NO." + std::to_string(n) + " ---> ";
    if (g == 0) return head + text(T3);
    return roigrpnum == 7 ? head + "ROI " + std::to_string(g) : head + text(T4);
}

// Text of existing group p in group g; present: the ROI volume holds voxels of p.
std::string existing_text(int p, int g, bool present, int roigrpnum) {
    if (roigrpnum == 7) {
        const std::string own = "ROI " + std::to_string(p);
        if (!present) return own + text(T2);
        return own + " ---> " + (g == 0 ? std::string(text(T3)) : "ROI " + std::to_string(g));
    }
    if (roigrpnum != 1) return "";
    if (g == 0) return std::string("NO.1 ---> ") + text(T3);
    return present ? std::string("NO.1 ---> ") + text(T4) : std::string("NO.1") + text(T2);
}

// The groups offered: 1 or 7 in use; anything else is bounded to 0..7 so that no group bit leaves the byte.
int offered(int roigrpnum) { return std::clamp(roigrpnum, 0, kMaxGroups); }

// gflag[g - 1] = 1 when some voxel has group g's bit; the scan stops once all seven are found.
void group_flags(const unsigned char* b, int64_t n, int* flags) {
    unsigned char seen = 0;
    for (int64_t v = 0; v < n && seen != 127; ++v) seen |= b[v];
    for (int g = 1; g <= kMaxGroups; ++g) flags[g - 1] = (seen & bit(g)) ? 1 : 0;
}

// The dims of a field; false when they cannot be read.
bool field_dims(OMobj_id field, int64_t* d) {
    xp_long* dp = nullptr;
    int nd = 0;
    if (FLDget_dims_n(field, &dp, &nd) != 1 || !dp) return false;
    const bool ok = nd == 3;
    if (ok)
        for (int a = 0; a < 3; ++a) d[a] = dp[a];
    ARRfree(dp);
    return ok;
}

// Changes made since the module's previous run by someone else: the module's own writes (the ROI bytes of an
// apply, "roigrp", "set_roinum", "list_sel" of a reset) stop at the stamp of "ctrl_end", which is written last
// in every update, so they never count as a user's change at the next run.
class OwnWrites {
public:
    OwnWrites(KZrw_rawtoroi& m, int seq) : m_(m), own_(m.obj_id()) {
        seq_ = seq == 0 ? 0 : std::max(seq, OMget_obj_seq(m.ctrl_end.obj_val()));
    }
    ~OwnWrites() { m_.ctrl_end = 0; }
    bool changed(const OMXobj& member) const { return member.changed(seq_) != 0; }
    OwnWrites(const OwnWrites&) = delete;
    OwnWrites& operator=(const OwnWrites&) = delete;

private:
    KZrw_rawtoroi& m_;
    KZmodule_own_writes own_;
    int seq_ = 0;
};

enum class Trigger { None, Reset, Read, Copy, DisplayOff, DisplayOn, Quiet, Group, Apply };

// The list of one result: its sizes and the arrays of the items.
struct List {
    int bone_num = 0, groups = 0, roigrpnum = 0;
    int64_t length() const { return int64_t(bone_num) + groups + 2; }
    int64_t existing(int p) const { return int64_t(bone_num) + 1 + p; }
};

List list_of(KZrw_rawtoroi& m) {
    List l;
    l.bone_num = std::max(0, static_cast<int>(m.bone_num));
    l.roigrpnum = m.roigrpnum;
    l.groups = offered(l.roigrpnum);
    return l;
}

// The list exists when a result was read and its arrays hold what the list needs; before the first pass after
// a read only the class and snapshot arrays do.
bool list_ready(KZrw_rawtoroi& m, const List& l) {
    if (l.bone_num == 0) return false;
    const xp_long mul = m.dims_mul;
    if (mul < 1 || m.list_arr.ret_array_size() != mul || m.orglist_arr.ret_array_size() != mul) return false;
    if (m.list_init != 0) return true;
    return m.bone_roinum.ret_array_size() == l.length() && m.bone_roiold.ret_array_size() == l.length() &&
           m.bone_labels.ret_array_size() == l.length();
}

// List preparation: the group flags and, on a fresh read, the list sizes.
int prepare_list(KZrw_rawtoroi& m, const List& l) {
    if (!list_ready(m, l)) return fail("KZedit_roiai: Not Exist Extraction Item!");
    if (m.list_init == 0) return 1;
    int flags[kMaxGroups] = {0};
    {
        Held<unsigned char> roi(m.roi_in.obj_id(), OM_GET_ARRAY_RD);
        group_flags(roi.p, std::min<int64_t>(roi.n, m.dims_mul), flags);
    }
    m.gflag.set_array(OM_TYPE_INT, flags, kMaxGroups, OM_SET_ARRAY_COPY);
    m.bone_labels.set_array_size(l.length());
    m.bone_roinum.set_array_size(l.length());
    m.bone_roiold.set_array_size(l.length());
    return 1;
}

bool present(KZrw_rawtoroi& m, int p) {
    Held<int> flags(m.gflag, OM_GET_ARRAY_RD, OM_TYPE_INT);
    return p >= 1 && p <= flags.n && flags.p[p - 1] != 0;
}

// List build after a read: every item's text and groups.
void build_list(KZrw_rawtoroi& m, const List& l) {
    Held<int> num(m.bone_roinum, OM_GET_ARRAY_RW, OM_TYPE_INT), old(m.bone_roiold, OM_GET_ARRAY_RW, OM_TYPE_INT);
    if (num.n < l.length() || old.n < l.length()) return;
    std::vector<std::string> texts(static_cast<size_t>(l.length()));
    texts[0] = text(T0);
    num.p[0] = 0;
    for (int n = 1; n <= l.bone_num; ++n) {
        const int g = l.groups > 0 ? (n - 1) % l.groups + 1 : 0;
        num.p[n] = old.p[n] = g;
        texts[n] = result_text(n, g, l.roigrpnum);
    }
    texts[l.bone_num + 1] = text(T1);
    num.p[l.bone_num + 1] = 0;
    for (int p = 1; p <= l.groups; ++p) {
        const int64_t k = l.existing(p);
        num.p[k] = old.p[k] = p;
        texts[k] = existing_text(p, p, present(m, p), l.roigrpnum);
    }
    for (size_t i = 0; i < texts.size(); ++i) m.bone_labels.set_str_array_val(static_cast<int>(i), texts[i].c_str());
}

// Item relabel after a change of "roigrp".
void relabel(KZrw_rawtoroi& m, const List& l) {
    const int sel = m.list_sel, g = m.roigrp;
    Held<int> num(m.bone_roinum, OM_GET_ARRAY_RW, OM_TYPE_INT);
    if (num.n < l.length()) return;
    if (sel >= 1 && sel <= l.bone_num) {
        m.bone_labels.set_str_array_val(sel, result_text(sel, g, l.roigrpnum).c_str());
        num.p[sel] = g;
    } else if (sel > l.bone_num + 1 && sel < l.length()) {
        const int p = sel - l.bone_num - 1;
        m.bone_labels.set_str_array_val(sel, existing_text(p, g, present(m, p), l.roigrpnum).c_str());
        num.p[sel] = g;
    }
    num.p[l.bone_num + 1] = 0;
}

// "roigrp" := the group of the selected item; a selection outside the list selects nothing.
void select_group(KZrw_rawtoroi& m, const List& l) {
    const int sel = m.list_sel;
    if (sel < 0 || sel >= l.length()) return;
    Held<int> num(m.bone_roinum, OM_GET_ARRAY_RD, OM_TYPE_INT);
    if (sel < num.n) m.roigrp = num.p[sel];
}

// An empty preview volume.
void clear_preview(OMobj_id f) {
    FLDset_nnodes(f, 0);
    FLDset_nspace(f, 3);
    FLDset_node_data_ncomp(f, 1);
    FLDset_ndim(f, 3);
    FLDset_node_data_veclen(f, 0, 1);
    const int zero[3] = {0, 0, 0};
    FLDset_dims(f, zero);
    FLDset_points(f, nullptr, 0, OM_SET_ARRAY_COPY);
    FLDset_node_data(f, 0, nullptr, DTYPE_BYTE, 0, OM_SET_ARRAY_COPY);
}

// A preview volume on the grid of the ROI volume, its bytes 0.
void shape_preview(OMobj_id f, OMobj_id roi, const int* dims, int64_t n) {
    float* pts = nullptr;
    xp_long psize = 0;
    FLDget_points_n(roi, &pts, &psize, OM_GET_ARRAY_RD);
    FLDset_nnodes(f, n);
    FLDset_nspace(f, 3);
    FLDset_node_data_ncomp(f, 1);
    FLDset_ndim(f, 3);
    FLDset_dims(f, dims);
    FLDset_points(f, pts, pts ? psize : 0, OM_SET_ARRAY_COPY);
    if (pts) ARRfree(pts);
    FLDset_node_data_veclen(f, 0, 1);
    FLDset_node_data_type(f, 0, DTYPE_BYTE);
    std::vector<char> zero(static_cast<size_t>(n), 0);
    FLDset_node_data(f, 0, zero.data(), DTYPE_BYTE, n, OM_SET_ARRAY_COPY);
}

void reset(KZrw_rawtoroi& m) {
    clear_preview(m.roitmp_in.obj_id());
    clear_preview(m.roitmp2_in.obj_id());
    // every text of the list, whatever its length
    const xp_long labels = m.bone_labels.ret_array_size();
    for (xp_long i = 0; i < labels; ++i) m.bone_labels.set_str_array_val(static_cast<int>(i), "");
    const int flags[kMaxGroups] = {0};
    m.gflag.set_array(OM_TYPE_INT, const_cast<int*>(flags), kMaxGroups, OM_SET_ARRAY_COPY);
    m.bone_num = 0;
    m.dims_mul = 0;
    m.list_sel = 0;
    m.list_arr.set_array_size(0);
    m.orglist_arr.set_array_size(0);
    m.bone_roinum.set_array_size(0);
    m.bone_roiold.set_array_size(0);
    m.bone_labels.set_array_size(0);
}

// The ROI grid differs from the one the result was read on.
bool grid_moved(KZrw_rawtoroi& m) {
    int64_t d[3] = {0, 0, 0};
    if (!field_dims(m.roi_in.obj_id(), d)) return true;
    Held<int> dv(m.dims_val, OM_GET_ARRAY_RD, OM_TYPE_INT);
    if (dv.n < 3) return true;
    for (int a = 0; a < 3; ++a)
        if (dv.p[a] != d[a]) return true;
    return false;
}

Trigger pick(KZrw_rawtoroi& m, const OwnWrites& w) {
    const int toggle = m.roidisp_toggle_flg;
    if (w.changed(m.roi_in)) return Trigger::Reset;
    if (w.changed(m.list_update) && m.list_update != 0) return Trigger::Read;
    if (w.changed(m.mhd_read) && m.mhd_read != 0) return Trigger::Read;
    if (w.changed(m.mhd_write) && m.mhd_write != 0) return Trigger::Copy;
    if (w.changed(m.roidisp_toggle_flg)) return toggle == 0 ? Trigger::DisplayOff : Trigger::DisplayOn;
    if (w.changed(m.roidisp_button_flg) && m.roidisp_button_flg != 0) return Trigger::DisplayOn;
    if (w.changed(m.list_sel)) return toggle != 0 ? Trigger::DisplayOn : Trigger::Quiet;
    if (w.changed(m.roigrp)) return Trigger::Group;
    if (w.changed(m.set_roinum) && m.set_roinum != 0) return Trigger::Apply;
    return Trigger::None;
}

}  // namespace

int KZrw_rawtoroi::KZrw_rawtoroi_orgroi_upd() {
    const int64_t mul = dims_mul;
    Held<unsigned char> roi(roi_in.obj_id(), OM_GET_ARRAY_RD);
    Held<unsigned char> org(orglist_arr, OM_GET_ARRAY_RW, OM_TYPE_BYTE);
    if (roi.p && org.p) std::memcpy(org.p, roi.p, static_cast<size_t>(std::min<int64_t>({mul, roi.n, org.n})));
    return 1;
}

int KZrw_rawtoroi::extract_roi() {
    const List l = list_of(*this);
    const int init = list_init, sel = list_sel;
    const bool applying = set_roinum != 0;
    const int64_t n = dims_mul;
    const OMobj_id roi = roi_in.obj_id(), prev = roitmp_in.obj_id(), prev2 = roitmp2_in.obj_id();
    xp_long nn = 0;
    if (init == 1 || FLDget_nnodes_n(prev, &nn) != 1 || nn != n || FLDget_nnodes_n(prev2, &nn) != 1 || nn != n) {
        Held<int> dv(dims_val, OM_GET_ARRAY_RD, OM_TYPE_INT);
        if (dv.n < 3) return fail("Slice data do not match!");
        shape_preview(prev, roi, dv.p, n);
        shape_preview(prev2, roi, dv.p, n);
    }
    int stop = 0;
    OMstatus_check(50, nullptr, &stop);

    int flags[kMaxGroups] = {0};
    {
        Held<unsigned char> a(prev, OM_GET_ARRAY_RW), b(prev2, OM_GET_ARRAY_RW);
        Held<unsigned char> r(roi, applying ? OM_GET_ARRAY_RW : OM_GET_ARRAY_RD);
        Held<int> cls(list_arr, OM_GET_ARRAY_RD, OM_TYPE_INT);
        Held<unsigned char> org(orglist_arr, applying ? OM_GET_ARRAY_RW : OM_GET_ARRAY_RD, OM_TYPE_BYTE);
        Held<int> num(bone_roinum, OM_GET_ARRAY_RD, OM_TYPE_INT), old(bone_roiold, OM_GET_ARRAY_RD, OM_TYPE_INT);
        if (a.n < n || b.n < n || r.n < n || cls.n < n || org.n < n || num.n < l.length() || old.n < l.length())
            return fail("Slice data do not match!");

        // Every existing group p present in a snapshot byte o, taken in rising p, as one table per byte:
        // preview 2 gets the OR of the assigned groups, and the apply turns R into (R & keep[o]) | add[o].
        unsigned char to[256], keep[256], add[256];
        for (int o = 0; o < 256; ++o) {
            unsigned char t = 0, k = 255, s = 0;
            for (int p = 1; p <= l.groups; ++p) {
                if (!(o & bit(p))) continue;
                const int64_t idx = l.existing(p);
                const unsigned char nb = bit(num.p[idx]), ob = bit(old.p[idx]);
                t |= nb;
                k &= static_cast<unsigned char>(~ob);
                s = static_cast<unsigned char>((s & ~ob) | nb);
            }
            to[o] = t, keep[o] = k, add[o] = s;
        }
        // Result class c in its group; classes beyond the list are no result item and are left out.
        std::vector<unsigned char> cbit(static_cast<size_t>(l.bone_num) + 1, 0);
        for (int c = 1; c <= l.bone_num; ++c) cbit[c] = bit(num.p[c]);
        const uint32_t classes = static_cast<uint32_t>(l.bone_num);
        for (int64_t v = 0; v < n; ++v) {
            const unsigned char o = org.p[v];
            if (init != 0) a.p[v] = 0;
            unsigned char bv = to[o];
            const uint32_t c = static_cast<uint32_t>(cls.p[v]);
            if (applying) r.p[v] = static_cast<unsigned char>((r.p[v] & keep[o]) | add[o]);
            if (c != 0 && c <= classes) {
                const unsigned char g = cbit[c];
                if (init == 1 || sel == static_cast<int>(c)) a.p[v] = g;
                if (applying) {
                    r.p[v] |= g;
                    bv |= g;
                }
            }
            b.p[v] = bv;
        }
        if (applying) std::memcpy(org.p, r.p, static_cast<size_t>(n));
        group_flags(r.p, n, flags);
    }
    gflag.set_array(OM_TYPE_INT, flags, kMaxGroups, OM_SET_ARRAY_COPY);
    if (init != 0) list_init = 0;
    if (applying) {
        {
            Held<int> num(bone_roinum, OM_GET_ARRAY_RW, OM_TYPE_INT), old(bone_roiold, OM_GET_ARRAY_RW, OM_TYPE_INT);
            for (int c = 1; c <= l.bone_num; ++c) old.p[c] = num.p[c];
            for (int p = 1; p <= l.groups; ++p) num.p[l.existing(p)] = old.p[l.existing(p)] = p;
        }
        for (int p = 1; p <= l.groups; ++p)
            bone_labels.set_str_array_val(static_cast<int>(l.existing(p)),
                                          existing_text(p, p, flags[p - 1] != 0, l.roigrpnum).c_str());
        set_roinum = 0;
    }
    return 1;
}

int KZrw_rawtoroi::upd(unsigned /*event_mask*/, int seq_num) {
    const OwnWrites w(*this, seq_num);
    ctrl_end = 0;
    if (roidisp_toggle_flg == 0 && roidisp_button_flg == 0) roidisp = 0;
    KZmodule_progress progress;
    progress.at(10);

    const Trigger t = pick(*this, w);
    if (t == Trigger::Reset) {
        reset(*this);
        return 1;
    }
    if (m2_activate != 0 && t != Trigger::Read && grid_moved(*this)) return fail("Slice data do not match!");

    const List l = list_of(*this);
    switch (t) {
    case Trigger::Read:
        if (KZrw_rawtoroi_read_mhd() != 1) return fail("KZrw_rawtoroi_read_mhd");
        list_init = 1;
        {
            const List fresh = list_of(*this);
            if (prepare_list(*this, fresh) != 1) return -1;
            build_list(*this, fresh);
        }
        if (extract_roi() != 1) return -1;
        break;
    case Trigger::Copy:
        if (KZrw_rawtoroi_write_mhd() != 1) return fail("KZrw_rawtoroi_write_mhd");
        progress.at(100);
        return 1;
    case Trigger::DisplayOff:
        if (prepare_list(*this, l) != 1) return -1;
        select_group(*this, l);
        break;
    case Trigger::DisplayOn:
        if (!list_ready(*this, l)) return fail("KZedit_roiai: Not Exist Extraction Item!");
        KZrw_rawtoroi_orgroi_upd();
        roidisp = 1;
        if (roidisp_button_flg != 0) roidisp_button_flg = 0;
        prepare_list(*this, l);
        select_group(*this, l);
        break;
    case Trigger::Group:
        if (!list_ready(*this, l)) return fail("KZedit_roiai: Not Exist Extraction Item!");
        KZrw_rawtoroi_orgroi_upd();
        prepare_list(*this, l);
        relabel(*this, l);
        if (extract_roi() != 1) return -1;
        break;
    case Trigger::Apply:
        if (!list_ready(*this, l)) return fail("KZedit_roiai: Not Exist Extraction Item!");
        KZrw_rawtoroi_orgroi_upd();
        if (list_sel > l.bone_num && list_sel < l.length()) roigrp = list_sel - l.bone_num - 1;
        if (extract_roi() != 1) return -1;
        break;
    case Trigger::Quiet:
        progress.at(100);
        return 1;
    case Trigger::None:
    case Trigger::Reset:
        break;
    }
    end = 1;
    progress.at(100);
    return 1;
}
