// The 3D ROI editor ("roi_3d_control"): a preview region is marked in bit 7 of the ROI volume by pick, box,
// separation at a CT threshold or a primitive solid, then extracted, deleted, moved or copied between the ROI
// groups (bits 0..6) after a confirmation.
//
// Steps return 1 when they ran or found nothing to do and -1 after a reported failure (0 where noted).
#pragma once

#include "misc/KZbytes16.h"
#include "misc/KZmodule.h"
#include "om.h"

#include <bit>
#include <cstdint>
#include <cstring>

int KZroi_3d_control_update(OMobj_id obj, unsigned event_mask, int seq_num);

int KZfunc_roi_3d_control_init(OMobj_id in, int reset, OMobj_id stock, OMobj_id out, OMobj_id out2);
int KZfunc_roi_3d_control_stock1(const float* point, OMobj_id stock);
int KZfunc_roi_3d_control_stock2(const float* box, OMobj_id stock);
int KZfunc_roi_3d_control_stock_on_preview(int n, float* point, OMobj_id stock, OMobj_id roi_data);
int KZfunc_roi_3d_control_picprev(OMobj_id stock, int roigrp, OMobj_id roi_data);
int KZfunc_roi_3d_control_boxprev(OMobj_id stock, int roigrp, OMobj_id roi_xform, OMobj_id roi_data);
int KZfunc_roi_3d_control_sepprev(OMobj_id in, OMobj_id roi_data, OMobj_id stock);
int KZfunc_roi_3d_control_toolprev(OMobj_id prim_in, OMobj_id mat_in, int roigrp, OMobj_id roi_data);
int KZfunc_roi_3d_control_undo(OMobj_id roi_data);
int KZfunc_roi_3d_control_execute(int operation, int roigrp, int des_roigrp, OMobj_id roi_data);
int KZfunc_roi_3d_control_draw(OMobj_id roi_data, int roigrp, int factor, OMobj_id out, OMobj_id out2,
                               int* exec_flag);
// Undo and the drawing after it: at full resolution the preview marks are cleared slice by slice in the drawing's
// own pass over the volume. 1, -1 when the undo failed, -2 when the drawing failed.
int KZfunc_roi_3d_control_undo_draw(OMobj_id roi_data, int roigrp, int factor, OMobj_id out, OMobj_id out2,
                                    int* exec_flag);
int KZfunc_roi_3d_control_modedraw(OMobj_id stock, int mode, OMobj_id out3);
// The ROI volume: 1 with dims, coordinate arrays (new[]: the caller deletes them) and the writable bytes (a kit
// array: ARRfree_f); 1 with dims 0 0 0 and nothing when the field is empty; -1 or 0 on failure.
int KZfunc_roi_3d_control_setin(OMobj_id roi_data, int* dims, float** x, float** y, float** z,
                                unsigned char** bytes);
// The volume sampled by "factor": all four arrays new[], freed by the caller. Results as the reader (0: no
// node-data component).
int KZfunc_roi_3d_control_getin(OMobj_id roi_data, int factor, int* dims, float** x, float** y, float** z,
                                unsigned char** bytes);
// 1 when (x, y, z) lies in at least one cell of the placed solid.
int KZfunc_roi_3d_control_inside(float x, float y, float z, const float* nodes, int nnodes, int ntetra,
                                 int nprism, int nhexa, const int* tetra, const int* prism, const int* hexa);

namespace kz::roi3d {

inline constexpr const char* kModule = "roi_3d_control";

// " roi_3d_control : Error!! <text>" on the kit's error channel.
void report(const char* text);

// Selection mask of roigrp (127 for 0, the group's bit for 1..7; 0 outside 0..7).
inline unsigned char select_mask(int roigrp) {
    return roigrp == 0 ? 127 : roigrp >= 1 && roigrp <= 7 ? static_cast<unsigned char>(1u << (roigrp - 1)) : 0;
}

// The outline drawing shared with the ROI editor of segmentation results: the draw mask and colour of roigrp, and
// the outline test of the sampled voxel (i, j, k) of a volume of dims d (x fastest): its byte AND the mask is
// non-zero and one of its four in-plane neighbours differs in it.
unsigned char draw_mask(int roigrp);
const float* group_colour(int roigrp);
bool outline_voxel(const unsigned char* b, const int* d, int i, int j, int k, unsigned char mask);

// The ROI field checks and read of KZfunc_roi_3d_control_setin for any module: failures are reported under
// "module"; the bytes are fetched with the kit's access "mode" (read-only or read-write).
int read_volume(OMobj_id roi_data, const char* module, int mode, int* dims, float** x, float** y, float** z,
                unsigned char** bytes);

// Whether the volume holds a preview mark: 1 or 0, -1 when it cannot be read.
int preview_marked(OMobj_id roi_data);
// Clears the preview mark of the bytes [lo, hi) of b; the OR of the cleared bytes.
unsigned char clear_marks(unsigned char* b, int64_t lo, int64_t hi);

// Sixteen bytes as one vector (misc/KZbytes16.h).
using kz::bytes16::any16;
using kz::bytes16::load16;
using kz::bytes16::store16;
using kz::bytes16::Vec16;
using kz::bytes16::Words2;

// Passes of the threshold search of the last separation (for the benchmark's report).
int last_search_passes();

// Reads or writes an int of a group; false after reporting "get parameter(<name>)" / "set parameter(<name>)".
bool get_int(OMobj_id obj, const char* name, int* v);
bool set_int(OMobj_id obj, const char* name, int v);
// Copies n floats of a float array member into out; false when it cannot be read or is shorter.
bool get_floats(OMobj_id obj, const char* name, float* out, int n);
// Writes n floats into the first entries of a float array member; false when it cannot be opened or is shorter.
bool put_floats(OMobj_id obj, const char* name, const float* v, int n);

// The ROI volume as the steps hold it: everything is released on destruction.
struct RoiVol {
    int d[3] = {0, 0, 0};
    float* x = nullptr;
    float* y = nullptr;
    float* z = nullptr;
    unsigned char* b = nullptr;
    ~RoiVol();
    int64_t count() const { return int64_t(d[0]) * d[1] * d[2]; }
    bool empty() const { return b == nullptr; }
    void free_coords();
    // The reader's result.
    int read(OMobj_id roi_data) { return KZfunc_roi_3d_control_setin(roi_data, d, &x, &y, &z, &b); }
    // The same for looking only: the bytes are fetched for reading (nothing to compare or commit on release).
    int read_only(OMobj_id roi_data) {
        return read_volume(roi_data, kModule, OM_GET_ARRAY_RD, d, &x, &y, &z, &b);
    }
    // The same for a step that has found it changes bytes: fetched for writing, announced as changed on release
    // without comparing the whole volume.
    int read_to_change(OMobj_id roi_data) {
        return read_volume(roi_data, kModule, OM_GET_ARRAY_WR, d, &x, &y, &z, &b);
    }
};

}  // namespace kz::roi3d
