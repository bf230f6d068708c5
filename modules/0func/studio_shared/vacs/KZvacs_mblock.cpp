// Mesh blocks of the model (seven ROI slots, seven import slots), their field slots and the field sets.
#include <cstring>

#include "fld.h"
#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"

using kz::vacs::Io;

namespace {

constexpr int kNroi = 7;
constexpr int kNimp = 7;
constexpr int kNpart = 20;
// Slots 0 to 6 are ROI slots and 7 to 13 import slots. Subtracting kNroi turns a slot into an
// import index, so slot 9 is import 2.
constexpr int kNslot = kNroi + kNimp;

// Indexed by colour row, then by shade (0 for ROI slots, 1 for import slots), then by red, green
// and blue.
const float kPalette[7][2][3] = {
    {{1.0f, 1.0f, 0.5f}, {1.0f, 1.0f, 0.0f}},    {{0.5f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f}},
    {{0.5f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}},    {{1.0f, 0.75f, 0.5f}, {1.0f, 0.5f, 0.0f}},
    {{0.625f, 0.75f, 1.0f}, {0.25f, 0.5f, 1.0f}}, {{1.0f, 0.65f, 1.0f}, {1.0f, 0.3f, 1.0f}},
    {{1.0f, 0.6f, 0.6f}, {1.0f, 0.2f, 0.2f}},
};

void palette(int slot, float* rgb) {
    // A negative slot gets white and must be handled here, since its remainder could be a negative
    // row index.
    if (slot < 0) {
        rgb[0] = rgb[1] = rgb[2] = 1.0f;
        return;
    }
    // An ROI slot and the import slot seven above it share a row and differ in shade. Slot 3 gives
    // row 3, shade 0, which is (1, 0.75, 0.5); slot 10 gives row 3, shade 1, which is (1, 0.5, 0).
    const float* c = kPalette[slot % 7][slot < kNroi ? 0 : 1];
    std::memcpy(rgb, c, 3 * sizeof(float));
}

// One item list serves both directions, so the getter and the setter cannot drift apart. A new
// item has to be added here and in the buffers of every caller, Block included.
int group_io(OMobj_id obj, bool set, int* roigrp, int* impgrp, int* mstype, double* capa_org, double* capa_cal) {
    Io io(obj, set);
    io.a("roigrp", roigrp, kNroi).a("impgrp", impgrp, kNimp).a("mstype", mstype, kNroi);
    io.a("capa_org", capa_org, kNroi).a("capa_cal", capa_cal, kNroi);
    return io.result();
}

// ROI names sit in one string array of the group itself, import names in a string array inside
// each impParts element. Each element has its own chain, so a failure at import 3 leaves the ROI
// names and imports 0 to 2 already transferred.
int name_io(OMobj_id obj, bool set, char (*roi_name)[21], char (*imp_name)[kNpart][21]) {
    Io io(obj, set);
    for (int k = 0; k < kNroi; ++k) io.slot("roi_name", k, roi_name[k]);
    KZ_TRY(io.result());
    for (int i = 0; i < kNimp; ++i) {
        Io e(kz::vacs::element(obj, "impParts", i, set), set);
        for (int j = 0; j < kNpart; ++j) e.slot("imp_name", j, imp_name[i][j]);
        KZ_TRY(e.result());
    }
    return K_SUCCESS;
}

// Every array covers all 20 parts whatever ngroup says, so callers must supply full-size buffers.
// The values are packed part by part: part 2 starts at index 12 in baseaxis (6 per part), at 6 in
// centre, disppos and centre_org (3 per part) and at 18 in localvec and localvec_org (9 per part).
int impparts_io(OMobj_id obj, int i, bool set, int* ngroup, int* nodearr, int* shellarr, float* baseaxis,
                float* centre, float* disppos, float* dispsiz, float* localvec, float* centre_org,
                float* localvec_org) {
    Io io(kz::vacs::element(obj, "impParts", i, set), set);
    io.i("ngroup", ngroup).a("nodearr", nodearr, kNpart).a("shellarr", shellarr, kNpart);
    io.a("baseaxis", baseaxis, kNpart * 6).a("centre", centre, kNpart * 3).a("disppos", disppos, kNpart * 3);
    io.a("dispsiz", dispsiz, kNpart).a("localvec", localvec, kNpart * 9).a("centre_org", centre_org, kNpart * 3);
    io.a("localvec_org", localvec_org, kNpart * 9);
    return io.result();
}

// Description of an import slot with no parts.
struct PartDefaults {
    int nodearr[kNpart] = {};
    int shellarr[kNpart] = {};
    // Members without an initialiser, like this one, are filled for all parts by the constructor;
    // the others start as zeros.
    float baseaxis[kNpart * 6];
    float centre[kNpart * 3] = {};
    float disppos[kNpart * 3] = {};
    float dispsiz[kNpart];
    float localvec[kNpart * 9];
    float centre_org[kNpart * 3] = {};
    float localvec_org[kNpart * 9];
    PartDefaults() {
        static const float axis[6] = {0, 0, 0, 1, 1, 1};
        // The nine values form an identity matrix, which reads the same by rows or by columns.
        static const float unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int j = 0; j < kNpart; ++j) {
            std::memcpy(baseaxis + 6 * j, axis, sizeof axis);
            std::memcpy(localvec + 9 * j, unit, sizeof unit);
            std::memcpy(localvec_org + 9 * j, unit, sizeof unit);
            dispsiz[j] = 1.0f;
        }
    }
    // Passes 0 for ngroup but still writes all 20 parts, so no values of earlier parts remain in
    // the slot.
    int write(OMobj_id obj, int i) const {
        return KZvacs_set_mblock_impparts(obj, i, 0, nodearr, shellarr, baseaxis, centre, disppos, dispsiz,
                                          localvec, centre_org, localvec_org);
    }
};

// Restores the slot's palette colour and makes it visible before emptying the mesh, so the next
// mesh put there starts with the default look.
int clear_slot_field(OMobj_id obj, int s) {
    OMobj_id field = OMnull_obj;
    KZ_TRY(KZvacs_set_mblock_field(obj, s, &field));
    KZ_TRY(KZvacs_set_mblock_fieldcolor(field, s, 1));
    return kz::vacs::field_clear(field);
}

// In-memory copy of the flags, capacities and names of all slots. The kit arrays are transferred
// whole, so clearing one slot means reading everything, changing that slot and writing everything
// back.
struct Block {
    int roigrp[kNroi], impgrp[kNimp], mstype[kNroi];
    double capa_org[kNroi], capa_cal[kNroi];
    char roi_name[kNroi][21];
    char imp_name[kNimp][kNpart][21];
    // When this fails the members may be partly unset, so callers return without writing anything.
    int read(OMobj_id obj) {
        KZ_TRY(KZvacs_get_mblock_group(obj, roigrp, impgrp, mstype, capa_org, capa_cal));
        return KZvacs_get_mblock_name(obj, roi_name, imp_name);
    }
    void clear_roi(int s) {
        roigrp[s] = mstype[s] = 0;
        capa_org[s] = capa_cal[s] = 0.0;
        std::memset(roi_name[s], 0, 21);
    }
    void clear_imp(int i) {
        impgrp[i] = 0;
        // The size is that of the import's whole name table, 20 rows of 21 characters, or 420
        // bytes.
        std::memset(imp_name[i], 0, sizeof imp_name[i]);
    }
    // Leaves the names out; the callers write them as their last step.
    int write_group(OMobj_id obj) const {
        return KZvacs_set_mblock_group(obj, roigrp, impgrp, mstype, capa_org, capa_cal);
    }
};

}  // namespace

int KZvacs_get_mblock_group(OMobj_id obj, int* roigrp, int* impgrp, int* mstype, double* capa_org, double* capa_cal) {
    return group_io(obj, false, roigrp, impgrp, mstype, capa_org, capa_cal);
}

int KZvacs_set_mblock_group(OMobj_id obj, const int* roigrp, const int* impgrp, const int* mstype,
                            const double* capa_org, const double* capa_cal) {
    // The casts only satisfy the shared helper's signature: with set true it reads through these
    // pointers and never writes to them.
    return group_io(obj, true, const_cast<int*>(roigrp), const_cast<int*>(impgrp), const_cast<int*>(mstype),
                    const_cast<double*>(capa_org), const_cast<double*>(capa_cal));
}

int KZvacs_get_mblock_name(OMobj_id obj, char roi_name[7][21], char imp_name[7][20][21]) {
    return name_io(obj, false, roi_name, imp_name);
}

int KZvacs_set_mblock_name(OMobj_id obj, const char roi_name[7][21], const char imp_name[7][20][21]) {
    return name_io(obj, true, const_cast<char(*)[21]>(roi_name), const_cast<char(*)[kNpart][21]>(imp_name));
}

int KZvacs_get_mblock_field(OMobj_id obj, int slot, OMobj_id* field) {
    OMobj_id e = kz::vacs::element(obj, "fields", slot, false);
    if (OMis_null_obj(e)) return -1;
    *field = e;
    return K_SUCCESS;
}

// Changes no item itself. It looks the field up for writing, where the get version looks it up for
// reading, and the caller then edits the field through the handle. On failure *field is left as it
// was.
int KZvacs_set_mblock_field(OMobj_id obj, int slot, OMobj_id* field) {
    OMobj_id e = kz::vacs::element(obj, "fields", slot, true);
    if (OMis_null_obj(e)) return -1;
    *field = e;
    return K_SUCCESS;
}

int KZvacs_get_mblock_fieldcolor(OMobj_id field, float* color, int* visible) {
    Io io(field, false);
    return io.a("one_color", color, 3).i("visible", visible).result();
}

// The colour is not chosen by the caller but follows from the slot number, with white for a
// negative slot.
int KZvacs_set_mblock_fieldcolor(OMobj_id field, int slot, int visible) {
    float rgb[3];
    palette(slot, rgb);
    Io io(field, true);
    return io.a("one_color", rgb, 3).i("visible", &visible).result();
}

int KZvacs_get_mblock_impparts(OMobj_id obj, int i, int* ngroup, int* nodearr, int* shellarr, float* baseaxis,
                               float* centre, float* disppos, float* dispsiz, float* localvec, float* centre_org,
                               float* localvec_org) {
    return impparts_io(obj, i, false, ngroup, nodearr, shellarr, baseaxis, centre, disppos, dispsiz, localvec,
                       centre_org, localvec_org);
}

int KZvacs_set_mblock_impparts(OMobj_id obj, int i, int ngroup, const int* nodearr, const int* shellarr,
                               const float* baseaxis, const float* centre, const float* disppos,
                               const float* dispsiz, const float* localvec, const float* centre_org,
                               const float* localvec_org) {
    return impparts_io(obj, i, true, &ngroup, const_cast<int*>(nodearr), const_cast<int*>(shellarr),
                       const_cast<float*>(baseaxis), const_cast<float*>(centre), const_cast<float*>(disppos),
                       const_cast<float*>(dispsiz), const_cast<float*>(localvec), const_cast<float*>(centre_org),
                       const_cast<float*>(localvec_org));
}

int KZvacs_get_mblock_info(OMobj_id obj, int* total_grp, int* total_nnodes, int* total_nshell) {
    Io io(obj, false);
    return io.i("total_grp", total_grp).i("total_nnodes", total_nnodes).i("total_nshell", total_nshell).result();
}

int KZvacs_set_mblock_info(OMobj_id obj, int total_grp, int total_nnodes, int total_nshell) {
    Io io(obj, true);
    return io.i("total_grp", &total_grp).i("total_nnodes", &total_nnodes).i("total_nshell", &total_nshell).result();
}

// Both counts are zeroed first, so they are 0 on every failure and for an unused slot, which
// counts as success.
int KZvacs_get_mblock_field_info(OMobj_id obj, int slot, int* nnodes, int* ncells) {
    *nnodes = 0;
    *ncells = 0;
    int roigrp[kNroi], impgrp[kNimp], mstype[kNroi];
    double capa_org[kNroi], capa_cal[kNroi];
    // This reads all seven entries of each array, although only the flag of one slot is used
    // below.
    KZ_TRY(KZvacs_get_mblock_group(obj, roigrp, impgrp, mstype, capa_org, capa_cal));
    if (slot < 0 || slot >= kNslot) return -1;
    const int flag = slot < kNroi ? roigrp[slot] : impgrp[slot - kNroi];
    if (flag == 0) return K_SUCCESS;
    OMobj_id field = OMnull_obj;
    KZ_TRY(KZvacs_get_mblock_field(obj, slot, &field));
    // a used slot whose mesh came out empty (an ROI group with no voxel at the level) counts 0, as in the totals
    xp_long empty = -1;
    // The node count is asked for on its own because field_counts() treats zero nodes as a failure
    // and could not tell an empty mesh from a broken field.
    if (FLDget_nnodes_n(field, &empty) != OM_STAT_SUCCESS) return -1;
    if (empty == 0) return K_SUCCESS;
    int64_t nn = 0, nc = 0;
    int ns = 0;
    KZ_TRY(kz::vacs::field_counts(field, &nn, &ns, &nc));
    // The kit counts in 64 bits and the caller in int, so a mesh beyond the int range is refused
    // instead of being cut.
    if (nn > INT32_MAX || nc > INT32_MAX) return -1;
    *nnodes = static_cast<int>(nn);
    *ncells = static_cast<int>(nc);
    return K_SUCCESS;
}

// Recomputes the totals from the stored flags and fields instead of adjusting the old ones, so it
// can be run after any change to the slots.
int KZvacs_set_mblock_reset_info(OMobj_id obj) {
    int roigrp[kNroi], impgrp[kNimp], mstype[kNroi];
    double capa_org[kNroi], capa_cal[kNroi];
    KZ_TRY(KZvacs_get_mblock_group(obj, roigrp, impgrp, mstype, capa_org, capa_cal));
    int64_t grp = 0, nodes = 0, shells = 0;
    for (int s = 0; s < kNslot; ++s) {
        const int flag = s < kNroi ? roigrp[s] : impgrp[s - kNroi];
        if (flag == 0) continue;
        OMobj_id field = OMnull_obj;
        if (KZvacs_get_mblock_field(obj, s, &field) != K_SUCCESS) continue;
        int64_t nn = 0, nc = 0;
        int ns = 0;
        // A used slot with an empty or unreadable mesh is skipped and does not count as a group
        // either. Three used slots with 100, 0 and 50 nodes give 2 groups and 150 nodes.
        if (kz::vacs::field_counts(field, &nn, &ns, &nc) != K_SUCCESS) continue;
        grp += 1;
        nodes += nn;
        shells += nc;
    }
    // the totals are int items: a sum beyond them is refused rather than wrapped
    if (nodes > INT32_MAX || shells > INT32_MAX) return -1;
    return KZvacs_set_mblock_info(obj, static_cast<int>(grp), static_cast<int>(nodes), static_cast<int>(shells));
}

// A nonzero roi or imp selects which half is cleared. With both zero the same flags and names are
// written back and only the totals are recomputed.
int KZvacs_set_mblock_initialize(OMobj_id obj, int roi, int imp) {
    Block b;
    KZ_TRY(b.read(obj));
    if (roi)
        for (int s = 0; s < kNroi; ++s) b.clear_roi(s);
    if (imp)
        for (int i = 0; i < kNimp; ++i) b.clear_imp(i);
    const PartDefaults defaults;
    // The flags must be stored before KZvacs_set_mblock_reset_info runs, because it reads them
    // back from the object. A failure in a later step leaves this write in place.
    KZ_TRY(b.write_group(obj));
    if (roi)
        for (int s = 0; s < kNroi; ++s) KZ_TRY(clear_slot_field(obj, s));
    if (imp) {
        for (int s = kNroi; s < kNslot; ++s) {
            KZ_TRY(clear_slot_field(obj, s));
            // Part descriptions are indexed by import, so slot 7 writes import 0 and slot 13
            // writes import 6.
            KZ_TRY(defaults.write(obj, s - kNroi));
        }
    }
    KZ_TRY(KZvacs_set_mblock_reset_info(obj));
    return KZvacs_set_mblock_name(obj, b.roi_name, b.imp_name);
}

// Single-slot form of the initialisation. A slot outside 0 to 13 is accepted as nothing to do,
// whereas KZvacs_get_mblock_field_info fails on it.
int KZvacs_set_mblock_init_seqno(OMobj_id obj, int slot) {
    if (slot < 0 || slot >= kNslot) return K_SUCCESS;
    Block b;
    KZ_TRY(b.read(obj));
    if (slot < kNroi)
        b.clear_roi(slot);
    else
        b.clear_imp(slot - kNroi);
    KZ_TRY(b.write_group(obj));
    KZ_TRY(clear_slot_field(obj, slot));
    // Only import slots have a part description to reset.
    if (slot >= kNroi) {
        const PartDefaults defaults;
        KZ_TRY(defaults.write(obj, slot - kNroi));
    }
    // Runs after both the flag and the mesh of the slot are cleared, so the slot no longer adds to
    // the totals.
    KZ_TRY(KZvacs_set_mblock_reset_info(obj));
    return KZvacs_set_mblock_name(obj, b.roi_name, b.imp_name);
}

// ---- field sets ----

int KZvacs_get_fieldset_nfield(OMobj_id obj, int* nfield) { return Io(obj, false).i("nfield", nfield).result(); }

int KZvacs_set_fieldset_nfield(OMobj_id obj, int nfield) { return Io(obj, true).i("nfield", &nfield).result(); }

int KZvacs_get_fieldset_field(OMobj_id obj, int slot, OMobj_id* field) {
    OMobj_id e = kz::vacs::element(obj, "fields", slot, false);
    if (OMis_null_obj(e)) return -1;
    *field = e;
    return K_SUCCESS;
}

// As with the mesh blocks, this only hands out a writable handle. The slot is not compared with
// nfield here; KZvacs_set_fieldset_init_seqno does that itself.
int KZvacs_set_fieldset_field(OMobj_id obj, int slot, OMobj_id* field) {
    OMobj_id e = kz::vacs::element(obj, "fields", slot, true);
    if (OMis_null_obj(e)) return -1;
    *field = e;
    return K_SUCCESS;
}

int KZvacs_get_fieldset_fieldcolor(OMobj_id field, float* color, int* visible, float* trans) {
    Io io(field, false);
    return io.a("one_color", color, 3).i("visible", visible).rf("trans", trans).result();
}

// trans is passed by pointer and widened to double for the kit, while color must hold three
// floats.
int KZvacs_set_fieldset_fieldcolor(OMobj_id field, const float* color, int visible, const float* trans) {
    Io io(field, true);
    return io.a("one_color", const_cast<float*>(color), 3).i("visible", &visible).rf("trans", const_cast<float*>(trans)).result();
}

// The valid slots depend on the stored nfield, and one outside that range is an error here, unlike
// in the mesh-block version. The field goes back to white, visible and a trans of 1 and loses its
// mesh, but nfield stays the same.
int KZvacs_set_fieldset_init_seqno(OMobj_id obj, int slot) {
    int nfield = 0;
    KZ_TRY(KZvacs_get_fieldset_nfield(obj, &nfield));
    if (slot < 0 || slot >= nfield) return -1;
    OMobj_id field = OMnull_obj;
    KZ_TRY(KZvacs_set_fieldset_field(obj, slot, &field));
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const float trans = 1.0f;
    KZ_TRY(KZvacs_set_fieldset_fieldcolor(field, white, 1, &trans));
    return kz::vacs::field_clear(field);
}
