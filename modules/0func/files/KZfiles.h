// Project files moved between disk and the object manager's groups.
#pragma once

#include "KZforms_set.h"
#include "om.h"

// Settings file ".set" into a settings group (a V group of type KsetForm): the file is read into a record, then
// every member is set from the field of the same name, part by part. 1 when the file was read and all members
// were set; -1 when the file cannot be read (no member changes) or a member is missing, refuses its value or is
// an array shorter than its field (the parts that succeeded stay set).
int KZfiles_read_set(const char* path, OMobj_id settings);

// The five parts of a load, each given the filled record; 1 or -1.
int KZfiles_read_set_phantom(const PRJform_set* set, OMobj_id settings);
int KZfiles_read_set_mesher(const PRJform_set* set, OMobj_id settings);
int KZfiles_read_set_material(const PRJform_set* set, OMobj_id settings);
int KZfiles_read_set_loadkind(const PRJform_set* set, OMobj_id settings);
int KZfiles_read_set_solver(const PRJform_set* set, OMobj_id settings);

// A settings group written as a settings file (magic "SET130"). 1 on success; -1 when a member cannot be read
// (missing, unset, or an array shorter than its field: the file is then left as it was) or the file cannot be
// written.
int KZfiles_write_set(const char* path, OMobj_id settings);

// ---- settings file: partial rewrites and upgrade ----
#include <cstdio>

// One part of an existing settings file brought up to date from the settings group, the rest of the file kept
// (but "allowinvert", which the record reader clears): 1 phantom, 2 mesher and "batch_flag", 3 material,
// 4 load kinds. 1 when the file was rewritten; -1 when it cannot be read or written or a member fails (the file
// is then left as it was).
int KZfiles_rewrite_set1(const char* path, OMobj_id settings);
int KZfiles_rewrite_set2(const char* path, OMobj_id settings);
int KZfiles_rewrite_set3(const char* path, OMobj_id settings);
int KZfiles_rewrite_set4(const char* path, OMobj_id settings);
// The solver part, tidied as it is saved; flag 1 marks a model with gap or contact elements. The loop count of
// automatic loops comes from the default settings "pref.set" of the installation folder (its "temp" copy first).
// 1; 0 when "pref.set" cannot be read; -1 otherwise, the file left as it was.
int KZfiles_rewrite_set5(const char* path, int flag, OMobj_id settings);

// Upgrade in place of the settings file that goes with name (its extension replaced by ".set") from any older
// version to "SET130". 1 when the file is current (untouched) or was upgraded; 0 when it cannot be opened; -1 for
// an unknown magic, a file shorter than its layout, a name too long for its temporary form, or a failed write or
// replace (the old file is then unchanged).
int KZfiles_convert_set(const char* name);
// The values of the fields that old layouts lack (the record is not cleared first); 1.
int KZfiles_convert_set_default(PRJform_set* set);
// Readers of the old layouts, given the file right after its magic, the version code where a reader serves
// several versions (v80: 62, 70, 80; v50: 50, 52; v20: 20, 30, 31, 32) and the record holding the defaults.
// 1 when every field of the layout was read; -1 otherwise.
int KZfiles_convert_set_v100(std::FILE* fp, PRJform_set* set);
int KZfiles_convert_set_v90(std::FILE* fp, PRJform_set* set);
int KZfiles_convert_set_v80(std::FILE* fp, int code, PRJform_set* set);
int KZfiles_convert_set_v61(std::FILE* fp, PRJform_set* set);
int KZfiles_convert_set_v60(std::FILE* fp, PRJform_set* set);
int KZfiles_convert_set_v50(std::FILE* fp, int code, PRJform_set* set);
int KZfiles_convert_set_v20(std::FILE* fp, int code, PRJform_set* set);

// ---------------- project loading: geometry, properties, loads, steps, volumes, phantom, surface meshes ----------
// Results: 1 loaded; 0 the file cannot be opened (where a function says so); -1 any other failure. What was set
// before a failure stays set. Counts taken from a file are checked against its size before anything is allocated
// or stored, and every copy into a kit array is bounded by the size the kit reports.

// The counts of a geometry file: 0 nkind, 1-3 before nnodes, nshell, nsolid, 4 nprop, 5-7 entries above 0 of
// bones_solid, others_solid, rubb_solid, 8-11 after nnodes, nshell, nsolid, nrubb, 12-13 ngaps[0..1],
// 14 ntouchs[0], 15 ntruss[0].
typedef int32_t KgeomAfterInfo[16];
// The loading summary of a surface-mesh file: 0 total nodes, 1 total triangles, 2 + s slot s loaded,
// 16 + s its nodes, 30 + s its triangles.
typedef int32_t KmeshSummary[44];

// Analysis part of a geometry file. coordset 0, 1 or 2 picks coords1, coords2 or coords3 for the field (cell
// set 0 "Tet"/"Solid", cell set 1 "Tri"/"Shell" when there are shells); group: a KgeomAfterForm; info: entries
// 4-15 are filled. The outputs are reset first; 0 when the file cannot be opened.
int KZfiles_read_geom_after(const char* path, int coordset, OMobj_id field, OMobj_id group, KgeomAfterInfo info);
int KZfiles_read_geom_after_param(const char* path, OMobj_id group);
// All 16 counts (zeroed first).
int KZfiles_read_geom_after_info(const char* path, KgeomAfterInfo info);
// The part before material assignment into a field (cell sets "Tet"/"Solid" and "Tri"/"Shell") and a
// KgeomBeforeForm; the outputs are reset first (zero counts, zero centre, identity matrix).
int KZfiles_read_geom_before(const char* path, OMobj_id field, OMobj_id group);
int KZfiles_read_geom_before_param(const char* path, OMobj_id group);
// Bone axes of the analysis model into a KbaxisForm, as stored (rotate 0) or rotated into the analysis frame
// (rotate 1, defined parts only, directions and angles recomputed).
int KZfiles_read_geom_after_baxis(const char* path, int rotate, OMobj_id baxis);
// The stored rotation: centre (3) and matrix (16).
int KZfiles_read_geom_after_rotparam(const char* path, double* centre, double* matrix);
// Writes the field's node coordinates as coords3 and the bone axes (rotated back into the model's frame) into
// the file: a copy with both replaced is renamed over it, so a failure leaves the file as it was. The field's
// node count must equal the file's.
int KZfiles_rewrite_geom_coord(const char* path, OMobj_id field, OMobj_id baxis);

// Property file: the six solid and six shell properties of every element as cell data ("yangu", "poisson",
// "rinkai", "koufuku", "kanwa", "mitsudo") of cell sets 0 and 1; info as the model read filled it.
int KZfiles_read_prop(const char* path, const KgeomAfterInfo info, OMobj_id field);
// The material-group part into a material property group (KpropForm).
int KZfiles_read_prop_param(const char* path, OMobj_id prop);

// Load file into the load-case, constraint and initial-velocity groups (reset first, also when the file is
// missing). The outs: load records with nodes, constraint records with nodes, velocity records read.
int KZfiles_read_forc(const char* path, OMobj_id force, OMobj_id limit, OMobj_id veloc, int* nforce_loaded,
                      int* nlimit_loaded, int* nveloc_loaded);
// Analysis-step file into the time group. More than 11 intervals, or a case whose time points are neither 0
// nor the interval count, give -1 before anything is stored.
int KZfiles_read_cond(const char* path, OMobj_id times);

// CT volume file: mode 0 the crop box, 1 the whole volume, into a rectilinear field with 16-bit node data, and
// the header into the CT information group (KctmForm). 0 when the header cannot be read.
int KZfiles_read_ctm(const char* path, int mode, OMobj_id field, OMobj_id ctminf);
int KZfiles_read_ctm_param(const char* path, OMobj_id ctminf);
// Replaces pixel sizes (2), slice positions (nz) and crop box (three ranges, normalised) in the header.
int KZfiles_rewrite_ctm_param(const char* path, const double* dij, const double* dk, const int* iminmax,
                              const int* jminmax, const int* kminmax);

// ROI file: mode 0 region 1 only, else all seven region bits, into a rectilinear field with 8-bit node data,
// and the header into a KroiForm. 0 when the header cannot be read.
int KZfiles_read_roi(const char* path, int mode, OMobj_id field, OMobj_id roinf);
int KZfiles_read_roi_param(const char* path, OMobj_id roinf);
int KZfiles_write_roi(const char* path, OMobj_id field, OMobj_id roinf);

// Phantom file into and from the phantom group (KphanForm); the upgrades of older phantom files (name: the
// project's path with any extension; 1 current or upgraded, 0 cannot be opened, -1 otherwise).
int KZfiles_read_phan(const char* path, OMobj_id phaninf);
int KZfiles_write_phan(const char* path, OMobj_id phaninf);
int KZfiles_convert_phan(const char* name);
int KZfiles_convert_phan_v35(const char* name);
int KZfiles_convert_phan_v30(const char* name);

// Surface-mesh file into the mesh-block group (KmultiBase) and a bone-axis group, with the loading summary;
// the counts and names alone into the surface-mesh group (KmeshForm); the bone axes alone.
int KZfiles_read_mesh(const char* path, OMobj_id mblock, OMobj_id baxis, KmeshSummary summary);
int KZfiles_read_mesh_param(const char* path, OMobj_id meshform);
int KZfiles_read_mesh_baxis(const char* path, OMobj_id baxis);

// ---------------- load and analysis-step files written from their groups ----------------
// Both write through a temporary file renamed over the target at the end, so a failure leaves the previous
// file as it was. Results: 1 written completely; 0 the file cannot be created; -1 a read from a group or a
// write failed (nothing is reported here).

// Load file (magic "FOC110"): "ncase" load records, then 20 constraint and 5 initial-velocity records. A case
// whose "accept" is 0 is filed with no nodes (no node or element lists); every other value as it stands.
int KZfiles_write_forc(const char* path, OMobj_id force, OMobj_id limit, OMobj_id veloc);
// Analysis-step file (magic "CND110") from the time group. -1 without creating anything also when "kukan" is
// below 2 or above 11, or a case has more time points than "kukan".
int KZfiles_write_cond(const char* path, OMobj_id times);

// ---------------- the solver deck ----------------
#include <string>

// The solver deck "EXEC.INP" in the folder of the project at path (any extension), written from the project's
// settings, model, property, load and condition files as "EXEC.BINP" maps them (the minimum-density rule on a
// copy). The settings' solver type 0 writes the version-1 cards, 1 the version-2 cards. The deck is written
// under a temporary name and renamed when every card was written; 1. -1 with the reason (when asked for) when
// the project cannot be read, has no deck version, holds what no card carries, or a card routine failed (a
// field too narrow for its value included): no deck is left then, an older one removed as well.
int KZfiles_write_exinp(const char* path, std::string* reason = nullptr);

// The deck of a repeat run: the saved deck at source copied line by line to target (written under a temporary
// name and renamed), lines of fewer than two characters dropped, every "CNTRL INIT" or "CNTRL REST" control card
// rewritten whole with count as its loop count (KZdeck_rewrite_cntrl). 1; -1 when either file cannot be opened
// or written or a control card cannot be rewritten (target then as it was).
int KZfiles_rewrite_exinp(const char* source, const char* target, int32_t count);

// The real value of object's sub-object name written to file as the eight bytes of a double. 1; -1 (reported
// through the check report) when there is no such sub-object, it holds no real value, or the write fails.
int KZfiles_export_double(OMobj_id object, const char* name, std::FILE* file);
