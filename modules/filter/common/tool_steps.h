// The transform steps shared by the tool editors "edit_prim" and "edit_surf": one edited object (the
// primitive tool or an imported surface) placed by its transform record, p' = ((p - k) Q) s + k + t with k
// its centre base point, and its pick-display record. Steps return 1 (also when there was nothing to do) or
// -1 after a report in the module's name.
#pragma once

#include <string>

#include "calc/KZcalc_mat.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace kz::tool {

enum class Kind { Prim, Surf };

// The edited object's groups.
struct Object {
    Kind kind;
    const char* module;
    OMobj_id base;   // primitive base or imported-surface base
    OMobj_id soff;   // surface offset (surface only)
    OMobj_id xform;  // transform record
    OMobj_id draw;   // pick-display record
};

struct Xform {
    float t[3] = {0, 0, 0};
    KmatF m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float s = 1;
};

struct Draw {
    int visible[3] = {1, 1, 0};
    int type = 0;
    int npick = 0;
    float picks[6] = {0, 0, 0, 0, 0, 0};
    float radius = 1;
};

int fail(const Object& o, const char* text);
// Whether the object has nodes and cells.
int present(const Object& o, bool& yes);
int centre(const Object& o, float* k);
int axis_base(const Object& o, float* d);
int local_axes(const Object& o, float axes[3][3]);
int read_xform(const Object& o, Xform& x);
int write_xform(const Object& o, const Xform& x);
int read_draw(const Object& o, Draw& d);
int write_draw(const Object& o, const Draw& d);

// Display type of the centre and axis marks: 0 turned with the object, 1 parallel to the world, 2 none.
int display_type(int mat_mode, int mode0, int mode1);

// The model mesh's extent (m, M); `usable` is false when it has no nodes or no readable dimension; a
// dimension other than 3 fails with "nspace is not 3.".
int model_extent(const Object& o, OMobj_id mesh, bool& usable, float* lo, float* hi);

// The turn G of a rotation step: about x by a[0] when |a[0]| > 0, else y by a[1], else z (reverse sense) by a[2].
void step_turn(const float* angles, KmatF g);
// A turn by `deg` about the direction v seen as axis `which` (0 x, 1 y, 2 z): v aligned with that world
// axis, turned about it, aligned back (A T A', in double, narrowed). The z turn is in the reverse sense unless
// `ordinary_z`.
void axis_turn(int which, const float* v, float deg, bool ordinary_z, KmatF g);
// Ty(bu) Tx(au) Tx(aw) Ty(bw): the object's axis u turned onto w. False when either cannot be formed.
bool align_axis(const float* k, const float* d, const float* from, const float* to, KmatF m);

// Steps in the common frame: an empty object changes nothing; the pick display ends up with the marks shown,
// the stored pick hidden and forgotten.
int mode_change(const Object& o, int type, float sphere);
int local_trans(const Object& o, const float* step, int type, float sphere, float* t, float* abs);
int world_trans(const Object& o, const float* step, int type, float sphere, float* t, float* abs);
int picked_trans(const Object& o, const float* q, int type, float sphere, float* t);
int absolute_trans(const Object& o, const float* abs, int type, float sphere, float* t);
int world_rotate(const Object& o, const float* angles, int type, float sphere);
// M := G M (before) or M := M G (after) with G given.
int turn(const Object& o, const KmatF g, bool before, int type, float sphere);

// The two-pick orientation. `outcome`: 0 nothing happened (empty object), 1 the first pick was stored,
// 2 refused (no direction from the picks or the object's axis), 3 done (t handed back).
int picked_matrix(const Object& o, const float* q, int type, float sphere, float* t, int& outcome);

// Matrix files: a name shorter than 2 characters does nothing. The read takes "XLATE" and "MATRIX" and the
// file's "SCALE" when keep_scale, else 1; `got` is the transform written.
int read_file(const Object& o, const std::string& name, bool keep_scale, int type, float sphere, Xform& got);
int write_file(const Object& o, const std::string& name, int type, float sphere);

// The parameters both editors read, in their order; false after the report of a failed read.
struct Params {
    int mat_mode = 0, mode0 = 0, mode1 = 0, mode3 = 0;
    bool has_pick = false;
    float pick[3] = {0, 0, 0};
    int pick_act = 0;
    double trans[3] = {0, 0, 0};
    int golate = 0;
    double abs[3] = {0, 0, 0}, xlate[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
    double sphere = 1;
    bool has_inname = false, has_otname = false;
    std::string inname, otname;
};
bool read_modes(const KZmodule_params& M, Params& p);
bool read_steps(const KZmodule_params& M, Params& p);

// The shared rows of the event tables: a pick, a translation, the absolute go and a rotation.
enum Event {
    kNoRow = 0,   // no shared row matched: the module's later rows are looked at
    kNothing,     // a row matched but its mode does not: nothing runs
    kPickedTrans,
    kPickedMatrix,
    kLocalTrans,
    kWorldTrans,
    kAbsoluteTrans,
    kLocalRotate,
    kWorldRotate,
    kRead,
    kWrite,
};
int shared_event(const KZmodule_params& M, const Params& p, int seq);
int file_event(const KZmodule_params& M, const Params& p, int seq);
// The step vector of the x, y or z parameter that changed first (the others 0).
void step_vector(const KZmodule_params& M, const char* const names[3], const double* v, int seq, float* out);
// Writes back three reals by name (results ignored).
void put3(OMobj_id module, const char* const names[3], const float* v);
extern const char* const kXlate[3];
extern const char* const kAbs[3];
extern const char* const kTrans[3];
extern const char* const kRot[3];

}  // namespace kz::tool
