// phan_control: calibration of CT values against density with a phantom scanned beside the patient. The
// module owns the phantom calibration group ("phan_data", KphanForm): the slice entries in which the phantom
// is measured, the rods with their reference densities, one calibration point per entry and rod, and the
// least-squares line density = a * mean CT value + b with its graph. Every parameter change runs one step,
// then the list texts and the line's values in the display unit are refreshed.
//
// Steps return 1 on success (also when there is nothing to do) and -1 after reporting their own failed item;
// chgslice and m220set return 0 instead. An "out slice" is the CT slice the view shall show, -1 when it stays.
#pragma once

#include <string>

#include "om.h"

int KZphan_control_update(OMobj_id obj, unsigned event_mask, int seq_num);

// The group's limits: the working tables of the steps hold these counts.
inline constexpr int kPhanMaxSlice = 10;
inline constexpr int kPhanMaxRod = 5;

// Opening a project: the group reset, then loaded from the project's ".phan" or the installation's
// "phantom.phan"; the panel values from the CT header.
int KZfunc_phan_control_init(const char* path, OMobj_id group, OMobj_id info);

// ---- slice list and completion flags ----
int KZfunc_phan_control_m11set(OMobj_id group, OMobj_id info);
int KZfunc_phan_control_m12set(int selected, OMobj_id group, int* out_slice);
int KZfunc_phan_control_m13set(int selected, int slice, OMobj_id group);
int KZfunc_phan_control_m14set(int slice, OMobj_id group, OMobj_id info, const char* path);
int KZfunc_phan_control_setflag(OMobj_id group);
int KZfunc_phan_control_chgslice(OMobj_id slice_obj, OMobj_id selected_obj, OMobj_id group, int* selected);

// ---- rods (page 1) ----
int KZfunc_phan_control_m20set(OMobj_id group, OMobj_id info);
int KZfunc_phan_control_m200set(OMobj_id in_roi, const char* path, int selected, OMobj_id group, OMobj_id info);
int KZfunc_phan_control_m210set(OMobj_id group, OMobj_id info);
int KZfunc_phan_control_m220set(const char* path, int select, const int* picked, int slice, OMobj_id group,
                                OMobj_id info, OMobj_id slice_obj, OMobj_id select_obj);
int KZfunc_phan_control_m220setsub(const char* path, int point, const int* picked, OMobj_id group, OMobj_id info);
int KZfunc_phan_control_m230set(int select, OMobj_id group, OMobj_id info);
int KZfunc_phan_control_m240set(const char* path, int select, OMobj_id group, OMobj_id info);
int KZfunc_phan_control_m250set(const char* path, OMobj_id group, OMobj_id info);
int KZfunc_phan_control_m260set(int select, OMobj_id group, OMobj_id info, int* out_slice);

// ---- calibration line and lists (pages 2 and 3) ----
int KZfunc_phan_control_m31set(OMobj_id group);
int KZfunc_phan_control_m32set(int select, OMobj_id group);
int KZfunc_phan_control_m33set(int select, OMobj_id group);
int KZfunc_phan_control_m34set(OMobj_id group);
int KZfunc_phan_control_m35set(int select, OMobj_id group, int* out_slice);
int KZfunc_phan_control_setgraph(OMobj_id group);
int KZfunc_phan_control_setlabel(int units, OMobj_id group, OMobj_id info);
int KZfunc_phan_control_setcalc(int units, OMobj_id group, OMobj_id info);

namespace kz::phan {

// " phan_control : Error!! <item>" on the kit's error channel; returns -1.
int fail(const std::string& item);

// One calibration point of the group.
struct Point {
    int setrod = 0;
    int coord[2] = {0, 0};
    int pixel = 1;
    double average = 0.0;
    int gused = 0;
};
// Point i read and written with the report of the accessor's name; false after the report.
bool get_point(OMobj_id group, int i, Point& p);
bool put_point(OMobj_id group, int i, const Point& p);
// Every point from..to-1 reset to no rod with the given radius.
bool reset_points(OMobj_id group, int from, int to, int radius);
// The radius of point 0 when the list has points (nslice * nrod > 0), else `otherwise`; false after a report.
bool current_radius(OMobj_id group, int nslice, int nrod, int otherwise, int& radius);
// The measuring radius of a known phantom model (type 1 or 2) on pixels of dij mm: the circle across in
// pixels, halved; 0 for another type.
int model_radius(int type, double dij);
// The completion flags written back with flags 1 and 2 (or 2 alone) cleared; false after a report.
bool clear_flags(OMobj_id group, bool rods_too);

// The group's slice indexes (nslice of them) as a copy; false after a report.
bool slice_list(OMobj_id group, int nslice, int* out);

}  // namespace kz::phan
