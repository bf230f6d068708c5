// Project files moved between disk and the object manager's groups.
#pragma once

#include <string>

#include "forms/KZforms_set.h"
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
// The settings a new project starts from where the installation gives none of its own, and what the build and the
// installation write as the default settings file "pref.set": the record cleared, the values above, the magic
// "SET130" and the tetrahedral mesher job (meshertype 2), the one mesher the installation brings. 1.
int KZfiles_new_set_default(PRJform_set* set);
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
// Why KZfiles_read_prop refused the property file at path for the model of info, in the words of a report after
// the reader's name: "property file <path> is of another model: <s> solids and <h> shells, the model has <S> and
// <H>" when the file is whole but written for other element counts, else as KZmodule_file_fault says it.
std::string KZfiles_prop_fault(const char* path, const KgeomAfterInfo info);
// The material-group part into a material property group (KpropForm).
int KZfiles_read_prop_param(const char* path, OMobj_id prop);

// Load file into the load-case, constraint and initial-velocity groups (reset first, also when the file is
// missing). The outs: load records with nodes, constraint records with nodes, velocity records read.
int KZfiles_read_forc(const char* path, OMobj_id force, OMobj_id limit, OMobj_id veloc, int* nforce_loaded,
                      int* nlimit_loaded, int* nveloc_loaded);
// Analysis-step file into the time group. More than 11 intervals, or a case whose time points are neither 0
// nor the interval count, give -1 before anything is stored.
int KZfiles_read_cond(const char* path, OMobj_id times);

// One stored step (position step, counted from 1) of the solver's result files into a result field (a
// KresultBase whose mesh the model read built; info as that read filled it). Nothing is written into the field
// when the file's counts or node and element numbers do not fit the model.
// Displacement file: the node data "displacement" (float, 3) when the step holds displacements, and the node
// lists "L1_data" to "L3_data" (older layout) or "L4_data", each with "node_index" (int, 0-based) and its own
// label (float, 3); status: convergence flag and iteration count of an older-layout step, else {2, 1}.
int KZfiles_read_step_bdsp(const char* path, const KgeomAfterInfo info, int step, OMobj_id field, int status[2]);
// Stress file: "solver_version" and the cell data of both cell sets, with the strength ratios from the property
// file given; the crack and compression counts of the step (shells per layer, kind 1 then kind 2).
int KZfiles_read_step_bstr(const char* path, const char* proppath, const KgeomAfterInfo info, int step,
                           OMobj_id field, int shcrack[3], int* socrack, int shcompr[6], int socompr[2]);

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

// ---------------- views of the analysis model, geometry rewrite, system and patient files ----------------
#include "filter/KZfilter.h"

// The outer faces of the analysis model's tetrahedra at its analysis coordinates (coords3): the surface field
// gets one "Tri" cell set (user name "Shell"), the flag field one byte per node ("Surf-Flags": 1 for a corner of
// an outer face). 1; 0 when the file cannot be opened; -1 otherwise (outputs reset first).
int KZfiles_read_geom_after_coordinates(const char* path, OMobj_id surface, OMobj_id flags);
// The outer faces with a byte node-data component "shell-flag" (1 for a corner of a shell element), and entries
// 4-15 of the count record.
int KZfiles_read_geom_after_surface(const char* path, OMobj_id field, KgeomAfterInfo info);
// Nodes (3 float32 each) and outer faces (3 int32 each) as new blocks the caller releases with free(); the
// outputs are 0 and null unless the result is 1.
int KZfiles_read_geom_surface(const char* path, int* nnodes, int* nfaces, float** nodes, int** faces);
// Nodes, elements, property tables and every gap, contact and truss group into the mesh-filter records (cleared
// first, released again on failure; the caller frees them after success). Progress 0, then 100 once opened.
int KZfiles_read_geom_exinp(const char* path, KfilterMesh* mesh, KfilterSpec* spec);

// The geometry file rewritten from a KgeomBeforeForm and a KbaxisForm with a rebuilt analysis model: mode 2 also
// takes the group's solid kinds and rebuilds the shells, any other mode keeps the file's. The file is replaced
// through "<path>.tt" only when the new one is complete. 1; 0 when it cannot be opened; -1 otherwise.
int KZfiles_rewrite_geom(int mode, const char* path, OMobj_id group, OMobj_id axes);

// The system file of the project name given the current magic of the edition code (1-4; other codes plain
// "SYS130"): 1 when current or upgraded; -1 for a missing file, version 5.2 or older, or a magic of no known
// version.
int KZfiles_convert_system(int edition, const char* name);
// The patient file upgraded in place from "PAI2.0" or "PAI5.0" through "<file>.tt": 1 current or upgraded; 0
// when it cannot be opened; -1 otherwise (the old file is then unchanged).
int KZfiles_convert_pai(const char* name);
// The patient part of a patient file into objects below patient; the DICOM part (with the per-slice tables
// "thick" and "position", filled only when their arrays hold "nslice" values) below dicom. 1, or -1 after any
// failure (every object is still tried).
int KZfiles_read_pai(const char* path, OMobj_id patient);
int KZfiles_read_pai_dicom(const char* path, OMobj_id dicom);
// The patient part of an existing patient file replaced from the objects; an object that cannot be read writes
// its fallback value. "stlocate" is stored as the reader gives it. 1 or -1.
int KZfiles_rewrite_pai(const char* path, OMobj_id patient);
// ---------------- the solver deck ----------------
#include <string>

// The solver deck "EXEC.INP" in the folder of the project at path (any extension), written from the project's
// settings, model, property, load and condition files as "EXEC.BINP" maps them (the minimum-density rule on a
// copy). The settings' solver type 0 writes the version-1 cards, 1 the version-2 cards. The deck is written
// under a temporary name and renamed when every card was written; 1. -1 with the reason (when asked for) when
// the project cannot be read, has no deck version, holds what no card carries, or a card routine failed (a
// field too narrow for its value included): no deck is left then, an older one removed as well.
int KZfiles_write_exinp(const char* path, std::string* reason = nullptr);

// ---- the same deck from a binary analysis input record ----
#include <cstdint>
#include <vector>

struct PRJform_exbin;
// What the cards carry beside the binary analysis input record: which solids are rubber solids (the version-2
// cards write them apart), the node pairs tied by SPLNK cards (two 0-based node numbers a pair) and the
// output-after-break switch as the PRPLT card carries it.
struct KZfiles_deck_extra {
    const uint8_t* rubber = nullptr;  // one flag per solid; null: none
    int32_t ntie = 0;
    const int32_t* ties = nullptr;
    int32_t out_after_break = 0;
};
// The extras as far as "EXEC.BINP" itself gives them: the header's rubber solids are the last ones of the solid
// list (where the model keeps them), the tied pairs are those of the contact block (the file carries them only
// when the model has contact surfaces), the switch is the stored word under the deck's rule.
struct KZfiles_deck_binp {
    explicit KZfiles_deck_binp(const PRJform_exbin& x);
    std::vector<uint8_t> rubber;
    KZfiles_deck_extra extra;
};
// The deck at target (any name) written from the record x (as KZforms_read_exbin or KZforms_fill_exbinproj fill
// it) by the card routines KZfiles_write_exinp uses, with the same temporary name, rename and reasons. 1 or -1;
// on failure target is left as it was, and error (when given) holds the system's code of the write that failed
// (0 when no write failed: the cards cannot carry the record).
int KZfiles_write_exinp_exbin(const PRJform_exbin& x, const KZfiles_deck_extra& extra, const char* target,
                              std::string* reason = nullptr, int* error = nullptr);

// The deck of a repeat run: the saved deck at source copied line by line to target (written under a temporary
// name and renamed), lines of fewer than two characters dropped, every "CNTRL INIT" or "CNTRL REST" control card
// rewritten whole with count as its loop count (KZdeck_rewrite_cntrl). 1; -1 when either file cannot be opened
// or written or a control card cannot be rewritten (target then as it was).
int KZfiles_rewrite_exinp(const char* source, const char* target, int32_t count);

// The real value of object's sub-object name written to file as the eight bytes of a double. 1; -1 (reported
// through the check report) when there is no such sub-object, it holds no real value, or the write fails.
int KZfiles_export_double(OMobj_id object, const char* name, std::FILE* file);
// ---------------- surface-mesh files: writer, upgrades, card deck ----------------
struct PRJform_mesh;

// The mesh-block group (KmultiBase) and a bone-axis group (KbaxisForm) written as a surface-mesh file "MES8.0".
// Each ROI part's nodes are sorted along the part's longest extent and its triangles renumbered to match; import
// parts are written as the fields hold them; after the parts, the bone axes and exactly 3 x "npoints" values of
// "points". Written under a temporary name and renamed over path, so a failure leaves the previous file as it
// was. 1 written; 0 no part flag set (nothing created) or the file cannot be created; -1 otherwise (a part in use
// without nodes or triangles, a corner naming no node of its part, fewer points than the count, ...).
int KZfiles_write_mesh(const char* path, OMobj_id mblock, OMobj_id baxis);
// One part at the file's position: 1; 0 when the field has no nodes, is not 3-dimensional or has no cells;
// -1 on any other failure.
int KZfiles_write_mesh_roipart(std::FILE* fp, OMobj_id field, int mstype, double capa);
int KZfiles_write_mesh_imppart(std::FILE* fp, OMobj_id field, int ngroup, const char names[20][21],
                               const int* nodearr, const int* shellarr, const float* baseaxis, const float* centre,
                               const float* disppos, const float* dispsiz, const float* localvec,
                               const float* centre_org, const float* localvec_org);
// Raw export of members of obj: "npoints" and its 3 x npoints values of "points"; an int member as 4 bytes; every
// element of an array member, nothing else. 1 or -1 (with a check report).
int KZfiles_export_mesh_point(OMobj_id obj, std::FILE* fp);
int KZfiles_export_int(OMobj_id obj, const char* name, std::FILE* fp);
int KZfiles_export_array(OMobj_id obj, const char* name, std::FILE* fp);
// Bytes of an element of the kit's array type code (3 int32, 4 float32, 5 float64, ...); 0 for unknown codes.
int KZomtype_to_csize(int type);

// Readers of a whole surface-mesh file of one layout into a record set to the upgrade's initial values: 1 read
// (the record takes the arrays), 0 the file cannot be opened, -1 otherwise (the record unchanged).
typedef int (*KZmesh_reader)(const char* path, PRJform_mesh* record);
int KZfiles_read_mesh_v62(const char* path, PRJform_mesh* record);
int KZfiles_read_mesh_v60(const char* path, PRJform_mesh* record);
int KZfiles_read_mesh_v52(const char* path, PRJform_mesh* record);
int KZfiles_read_mesh_v50(const char* path, PRJform_mesh* record);
int KZfiles_read_mesh_v34(const char* path, PRJform_mesh* record);
// The text card deck of the oldest projects as one ROI part in slot 0 (TITLE, CAPA, CNTND, NODE, CNTEL, SHELL
// cards). Counts below 1, cards that end before their counts and unreadable records fail; SOLID cards are skipped.
int KZfiles_read_mesh_deck(const char* path, PRJform_mesh* record);
// The values the upgrade gives every field an old layout lacks.
void KZfiles_convert_mesh_initial(PRJform_mesh* record);
// Upgrade in place of the ".mesh" file that goes with name to "MES8.0". 1 upgraded or already current; 0 no file
// to open; -1 otherwise: an unreadable file, a part without nodes or triangles, a corner naming no node, more
// than 20 sub-parts, a name too long for its temporary form, or a failed write or rename (the old file is then
// unchanged). A magic of no known version is read as a card deck.
int KZfiles_convert_mesh(const char* name);
int KZfiles_do_convert_mesh(const char* name, KZmesh_reader read_mesh);
int KZfiles_convert_mesh_v70(const char* name);
int KZfiles_convert_mesh_v62(const char* name);
int KZfiles_convert_mesh_v60(const char* name);
int KZfiles_convert_mesh_v52(const char* name);
int KZfiles_convert_mesh_v50(const char* name);
int KZfiles_convert_mesh_v34(const char* name);
int KZfiles_convert_mesh_deck(const char* name);

// Card routines over the fixed-column record I/O on unit 30 (records of 100 characters). Every argument is
// taken by reference; flag 0 success, 1 failure, and a failing read closes the unit.
void KZdeck_open_read(const char* path, const int* length, int* flag);
void KZdeck_close_read(int* flag);
void KZdeck_read_title(char* title, int* flag);  // title: at least 76 bytes
void KZdeck_read_capa(float* value, int* flag);
void KZdeck_read_cntnd(int* count, int* flag);
void KZdeck_read_nodes(const int* count, float* coords, int* flag);
void KZdeck_read_cntel(int* nsolid, int* nshell, int* flag);
void KZdeck_read_elements(const int* nsolid, const int* nshell, int* solids, int* shells, int* flag);

// ---------------- geometry files: upgrade of older layouts to GEO130 ----------------
#include "forms/KZforms.h"

// The whole geometry file in memory, in the order, widths and counts of GEO130. Every array belongs to the
// record (one allocation each, null when empty) and is released by KZfiles_free_geomfile.
struct KgeomFileBefore {
    int32_t nnodes, nsolid, nshell, nkind, nshkey, nspeckey;
    int32_t* kind2prop;   // nkind
    float* coords;        // 3 x nnodes
    int32_t* solist;      // 4 x nsolid
    int32_t* sokind;      // nsolid
    int32_t* shlist;      // 3 x nshell
    int32_t* shpairs;     // 2 x nshell: shkind, shneighbor
    int32_t* shkeylists;  // 3 x nshkey
    double centre[3];
    double matrix[16];
    // special-material items: bprop 2 a item, type, counts 2 a item, and the two lists of each item
    int32_t* bprop;
    int32_t* type;
    int32_t* counts;
    int32_t** list1;  // counts[0] x w1 (null when w1 is 0)
    int32_t** list2;  // counts[1] x w2
};

struct KgeomFileAfter {
    int32_t nnodes, nsolid, nrubb, nshell;
    int32_t ngaps[3];    // gap-node entries, gap-shell entries, gap groups
    int32_t ntouchs[3];  // contact entries (both lists), contact groups, sp_limit pairs
    int32_t ntruss[2];   // truss entries, truss groups
    int32_t nprop;
    int32_t bones_solid[10], bones_shell[10], others_solid[10], others_shell[10], rubb_solid[10];
    float *coords1, *coords2, *coords3;  // 3 x nnodes each
    int32_t* solist;                     // 4 x nsolid
    int32_t* soprop;                     // nsolid
    int32_t* shlist;                     // 3 x nshell
    int32_t* shprop;                     // nshell
    // group lists back to back, group after group
    int32_t *ngapnd, *ngapsh;  // per gap group
    int32_t* gandlist;         // 2 x ngaps[0]
    float* ganorm;             // 3 x ngaps[0]
    float* gaarea;             // 2 x ngaps[0]
    int32_t* gashlist;         // 6 x ngaps[1]
    int32_t* ntouch;           // 2 per contact group: master and slave entries
    int32_t* touchlist;        // 3 x ntouchs[0]: per group its master list, then its slave list
    int32_t* sp_limit;         // 2 x ntouchs[2]
    int32_t* trussnum;         // per truss group
    int32_t* trusslist;        // 2 x ntruss[0]
    int32_t axis_calc[KZ_NAXIS];
    KaxisPart axis[KZ_NAXIS];
};

struct KgeomFileData {
    char magic[8];
    int32_t reconst;  // not 0: the after part is present
    KgeomFileBefore before;
    KgeomFileAfter after;
};

void KZfiles_init_geomfile(KgeomFileData* geom);
// Releases every array (the lists of the first nspeckey items included); counts stay.
void KZfiles_free_geomfile(KgeomFileData* geom);
// The record as a GEO130 file, under a temporary name renamed over name, so a failure leaves the old file as it
// was. The after part is written whenever reconst is not 0, and reconst is then stored as 1. 1, or -1 when the
// file cannot be created, a write comes up short or the record is inconsistent (a list missing for its count,
// group counts that do not add up to their totals).
int KZfiles_write_geomfile(const char* name, const KgeomFileData* geom);
// After an upgrade from GEO8.0 or older: no contact groups, no sp_limit pairs, no special-material items of
// type 2.
void KZfiles_convert_geom_clean(KgeomFileData* geom);
// Upgrade in place of the ".geom" file that goes with base to GEO130; edition is the product tier code (1-4).
// 1 current or upgraded; 0 the file cannot be opened; -1 otherwise (GEO3.4, GEO5.0, GEO5.2 and unknown magics,
// unreadable or inconsistent files, a failed write: the old file is then unchanged).
int KZfiles_convert_geom(int edition, const char* base);
// Readers of the old layouts into a freshly initialised record (magic set to "GEO130"): 1, 0 the file cannot be
// opened, -1 otherwise (what was allocated stays in the record). Group totals that disagree with the per-group
// counts, special-material types the version does not know, negative counts and counts beyond the file fail.
// bprop[1] of items from GEO8.0 and older is 0. version: 62 or 70.
int KZfiles_convert_geom_v100(const char* base, KgeomFileData* geom);
int KZfiles_convert_geom_v80(const char* base, KgeomFileData* geom);
int KZfiles_convert_geom_v62_70(const char* base, KgeomFileData* geom, int version);
int KZfiles_convert_geom_v61(const char* base, KgeomFileData* geom);
int KZfiles_convert_geom_v60(int edition, const char* base, KgeomFileData* geom);
// ---------------- upgrades of CT volume, ROI and property files ----------------
// The CT volume and ROI upgrades work on the file that goes with name (its extension replaced by ".ctm" or
// ".roi"): a current file is left untouched; an older one is read whole and written in the current layout under
// the file's path with ".tt" appended, which is then renamed over it. Results: 1 current or upgraded; 0 the file
// cannot be opened (the ROI upgrade: also when the temporary file cannot be created); -1 otherwise (an unknown
// magic, a short or inconsistent file, a name too long for its temporary form, a failed write or rename), the
// old file then unchanged.
#include "forms/KZforms_prop.h"

// CTM2.0, CTM3.4, CTM6.1 and CTM6.2 to CTM120. Old layouts lack the origin (0, 0), the oldest also the crop
// box in x and y (the whole volume) and the value range (scanned); projections are computed from the volume
// unless the file stores them (CTM6.2, whose projection sizes must be those of the volume). A crop box outside
// the volume, or a slice shorter than its stated size, fails the upgrade.
int KZfiles_convert_ctm(const char* name);
// One old version each, chosen by the dispatcher (the magic is not compared again).
int KZfiles_convert_ctm_v20(const char* name);
int KZfiles_convert_ctm_v34(const char* name);
int KZfiles_convert_ctm_v61(const char* name);
int KZfiles_convert_ctm_v62(const char* name);

// ROI2.0, ROI3.4, ROI5.0, ROI5.2 and ROI6.0 to ROI120. The project's CT header must be readable (-1 otherwise,
// even for a current file): the oldest layout takes its crop box and the upper end of its thresholds from it.
// Run counts below 1 (negative ones in the two oldest layouts, whose empty runs are dropped) or runs that do
// not cover the volume exactly fail the upgrade.
int KZfiles_convert_roi(const char* name);

// Reads a PRP100 property file into the caller's cleared records as PRP130 (magic, truss magnification 1.0,
// law tables of type 1, shell-method codes 0, 1, 2, 3 as 0, 1, 1, 2 with the lower density limit off for the
// old code 2, upper limit off, cortex density 1.4191e-6, gap-group entries all zero). The solid and shell
// counts must be those of the model (info entries 10 and 9). 1 read; 0 the file cannot be opened; -1 otherwise
// (the records may then hold part of the file; the caller releases them and keeps the file).
int KZfiles_convert_prop_v100(const char* path, const KgeomAfterInfo info, PRJform_prop* prop,
                              PRJform_proplimit* lim);

// ---------------- property file from the property module's values ----------------
// Material codes of an element: bone group i is code i, other material i is 10 + i, rubber i is 20 + i (solids
// only); the per-code tables of yield functions and options hold one entry per code.
#define KZ_PROP_NSOCODE 30
#define KZ_PROP_NSHCODE 20

// Writes the property file (magic "PRP130") from the per-element values (sodat: six blocks of nsolid values,
// shdat: seven blocks of nshell values, the last nrubb solids being the rubber ones), each element's yield
// function and five options taken from its material code's entry, the gap blocks (gadat: ngap, 3 ngap, ngap),
// the gap-shell blocks (two of ngapsh), the contact blocks (two of ntouchgrp) and the truss records, followed by
// the material groups of the material property group prop, read now (a bone group's reference import written
// only where its CT position refers to one, -1 otherwise). The file replaces the previous one only when written
// whole. 1 written; 0 the file cannot be created; -1 a count or material code out of range, or a failed read or
// write.
int KZfiles_write_prop(const char* fname, int nsolid, int nrubb, int nshell, int ngap, int ngapsh, int ntouchgrp,
                       int ntrussgrp, float* const sodat[6], float* const shdat[7], const int* sono,
                       const int* soyieldfunc, const float (*sooptparam)[5], const int* shno, const int* shyieldfunc,
                       const float (*shoptparam)[5], float* const gadat[3], float* const gashdat[2],
                       float* const touchdat[2], PRJform_prop_truss* trussdat, OMobj_id prop);
// ---------------- upgrades of the analysis files: properties, loads, analysis steps, results ----------------
// name: the project's path with any extension; the file of the kind is found by replacing it. Results: 1 the
// file is current or was upgraded; 0 it cannot be opened; -1 the name cannot be formed, the magic is of no
// known version, or the upgrade failed (the old file is then unchanged).
// Properties: "PRP130" current; "PRP100" read with the model's counts from the project's geometry file and
// written as "PRP130" under the temporary name, renamed over the file.
int KZfiles_convert_prop(const char* name);
// Loads "FOC110", analysis steps "CND110": only the current layout is known.
int KZfiles_convert_forc(const char* name);
int KZfiles_convert_cond(const char* name);
// Displacement results "BDO6.2" or "BDS8.0", stress results "BSO6.2" or "BST8.0"; the versions of the project's
// system file are taken and not used.
int KZfiles_convert_bdsp(const char* name, int major, int minor);
int KZfiles_convert_bstr(const char* name, int major, int minor);
