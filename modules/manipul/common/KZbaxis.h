// The bone-axis modules "boneaxismesh" (model: a mesh-block group) and "boneaxisgeom" (model: a mesh field with
// a triangle cell set) share one implementation; KZbaxis_module names the module and its kind of model. The
// operations follow the modules' naming (KZfunc_<module>_<step>): KZ_BAXIS_NAMED defines every one of them for
// a module word over the shared code.
#pragma once

#include "om.h"

// Gives two modules one implementation of defining, editing and drawing bone axes. The shared
// functions take a module descriptor first, for the kind of model and the name used in reports,
// and keep the axis under construction in the "stock" object between calls. KZ_BAXIS_NAMED wraps
// them in functions named after a module word, which forward their arguments and bind the
// descriptor. The macro both declares and defines, so it belongs at global scope in one source
// file per word. Its wrappers for the work state pass plain arrays and convert them with pack and
// unpack.
struct KZbaxis_module {
    // Goes into error texts and step names, while the macro builds the real function names from
    // its own word. Keep the two equal, or reports name functions that do not exist. The struct
    // holds just the pointer, so the text must outlive it, as a string literal does.
    const char* name;  // "boneaxismesh" or "boneaxisgeom"
    // The shared code has no other field to tell the two kinds of model apart.
    bool geom;         // the model is a mesh field
};
// Declared extern because a const object would otherwise be private to its source file; this way
// the modules and the shared code refer to the same descriptor.
extern const KZbaxis_module KZbaxis_mesh;
extern const KZbaxis_module KZbaxis_geom;

// The work state on the module's port "stock": the one axis part under construction.
struct KZbaxis_work {
    // Read back separately from type, but set_wk takes one method code and stores it in both, so
    // the two are equal after a write through it.
    int pre_type = 0;  // "pre_axistype"
    int type = 0;      // "wk_axistype"
    // set_wk receives the method code, nset and count as arguments of their own. The copies in a
    // work state made by pack are not filled from its parameters, so do not rely on them there.
    int nset = 0;      // "wk_nset"
    int count = 0;     // "wk_count"
    // The arrays have no initialisers here, unlike the four numbers above, so their starting
    // values are up to the constructor. 30 values make ten xyz triples, or six numbers for each of
    // kParts entries.
    double setpoint[30];
    double point[30];
    // 15 values are five xyz triples, one for each of kParts entries.
    double vector[15];
    // This and the two angle arrays hold one number per entry, hence the length 5. The lengths are
    // written out in this struct, in the macro's callers and in kParts, so a change has to cover
    // them together.
    double perc[5];
    double alpha[5];
    double beta[5];
    // Declared here and defined with the shared code; with it the struct is no aggregate and
    // cannot be filled by a brace list of its members.
    KZbaxis_work();
};

namespace kz::baxis {

// Matches the array lengths of KZbaxis_work: 5, 5 * 3 = 15 and 5 * 6 = 30. The struct does not use
// the constant, so changing it alone leaves those arrays at their old size.
constexpr int kParts = 5;

using M = KZbaxis_module;

// ---- work state and axis management ----
int get_wk(const M& m, OMobj_id stock, KZbaxis_work& w);
// Writes the whole work state; the method code goes into "pre_axistype" and "wk_axistype".
int set_wk(const M& m, OMobj_id stock, int type, int nset, int count, const KZbaxis_work& w);
// init, release and remove take the same argument types in the same order, so the compiler will
// not notice when one is called in place of another.
int init(const M& m, OMobj_id group, int no, OMobj_id stock);
// Unlike init it gets no group or part number, so it has just the work state to act on. flag and
// type are both plain ints and easily swapped.
int init0(const M& m, int flag, int type, OMobj_id stock);
// Gets the work state alone; the group of finished axes is not passed in.
int clear(const M& m, OMobj_id stock);
// Has two results, the return value and *status, and the named wrapper hands both on unchanged. A
// caller has to look at both.
int accept(const M& m, OMobj_id group, int no, OMobj_id stock, int* status);
int release(const M& m, OMobj_id group, int no, OMobj_id stock);
// Published by the macro as KZfunc_<module>_delete. The shared function needs another name because
// delete is a C++ keyword.
int remove(const M& m, OMobj_id group, int no, OMobj_id stock);
// Takes the model as well as the group and the work state. mode and no are neighbouring ints, and
// the two counts come back through fcnt and scnt in that order, which the wrapper calls f and c.
int read(const M& m, OMobj_id in, OMobj_id group, const char* name, int mode, int no, OMobj_id stock, int* fcnt,
         int* scnt);

// ---- model and ROI input ----
// 1 model present, 0 none, -1 failure (reported). box: min x, y, z, max x, y, z.
int getin_param(const M& m, OMobj_id in, int* nnodes, int* ntri, float* box);
// As getin_param, plus the nodes (3 per node) and triangles (3 node numbers each) as kit arrays the caller
// releases with ARRfree.
int getin_data(const M& m, OMobj_id in, int* nnodes, int* ntri, float** nodes, int** tris, float* box);
// The byte group bits of the ROI volume's nodes, a kit array the caller releases.
int getoutp(const M& m, OMobj_id roi, int* nnodes, unsigned char** data);
// The thinned list of the ROI group's voxels under point p, a kit array the caller releases.
void roivoxels(int nnodes, const float* coords, const unsigned char* data, const int* dims, const float* p,
               int* count, int** list);
// The nodes the triangles use, in node order, as a kit array the caller releases.
int surfnodes(int nnodes, const float* nodes, int ntri, const int* tris, int* used, float** used_nodes);

// ---- point methods ----
int lineext(const M& m, const float* bmin, const float* bmax, double* line, double* dir, double* alpha,
            double* beta);
// bmin and bmax are separate pointers, while getin_param delivers one box of six floats with the
// minimum first. Pass box and box + 3. The points and results are double, the box is float.
int plane(const M& m, const float* bmin, const float* bmax, const double* pts, double* normal, double* line,
          double* alpha, double* beta);
// start and end are not const, so the caller must supply writable room for three floats each and
// expect the contents to change.
int point2(const M& m, OMobj_id in, const float* pick, float* start, float* end, OMobj_id stock);
// Has the signature of point2, so choosing the wrong one compiles without a warning. The same
// holds for the pairs of point3 and point6.
int point2_upd(const M& m, OMobj_id in, const float* pick, float* start, float* end, OMobj_id stock);
// The variant without a pick: both ends are given as coordinates and are const, so they come back
// unchanged.
int point2_coord(const M& m, OMobj_id in, const float* start, const float* end, OMobj_id stock);
// Takes one pick per call and returns no points. The work state is the one argument that can carry
// earlier picks to the next call, so the same stock object has to be passed throughout a sequence.
int point3(const M& m, OMobj_id in, const float* pick, OMobj_id stock);
int point3_upd(const M& m, OMobj_id in, const float* pick, OMobj_id stock);
// Changes an axis by an angle given as a float, without a new pick. The outcome is split between
// the return value and *status.
int point3_change(const M& m, OMobj_id in, int line, float degree, OMobj_id stock, int* status);
// Follows the calling pattern of point3, with the picks going in one at a time and stock as the
// link between calls.
int point6(const M& m, OMobj_id in, const float* pick, OMobj_id stock);
int point6_upd(const M& m, OMobj_id in, const float* pick, OMobj_id stock);
// Parallel to point3_change, but the amount is an int: a fractional percentage would be cut off on
// the way in, so 12.7 arrives as 12.
int point6_change(const M& m, OMobj_id in, int line, int perc, OMobj_id stock, int* status);

// ---- femoral method ----
int femural(const M& m, OMobj_id in, const float* pick, OMobj_id stock, OMobj_id roi, int* status);

// ---- drawing ----
int draw(const M& m, OMobj_id group, int no, const float* sizes, OMobj_id stock, int line, OMobj_id out1,
         OMobj_id out2, OMobj_id out3);

// ---- the module's update ----
int update(const M& m, OMobj_id obj, int seq);

// " <module> : Error!! <text>", then -1.
int fail(const M& m, const char* text);
// The step name KZfunc_<module>_<step>.
const char* step(const M& m, const char* what);

}  // namespace kz::baxis

// Declares and defines the named operations of one module word over the shared implementation.
#define KZ_BAXIS_NAMED(W, MOD)                                                                                      \
    int KZ##W##_update(OMobj_id obj, unsigned, int seq);                                                            \
    int KZ##W##_update(OMobj_id obj, unsigned, int seq) { return kz::baxis::update(MOD, obj, seq); }                \
    int KZfunc_##W##_init(OMobj_id g, int no, OMobj_id s);                                                          \
    int KZfunc_##W##_init(OMobj_id g, int no, OMobj_id s) { return kz::baxis::init(MOD, g, no, s); }                \
    int KZfunc_##W##_init0(int flag, int type, OMobj_id s);                                                         \
    int KZfunc_##W##_init0(int flag, int type, OMobj_id s) { return kz::baxis::init0(MOD, flag, type, s); }         \
    int KZfunc_##W##_clear(OMobj_id s);                                                                             \
    int KZfunc_##W##_clear(OMobj_id s) { return kz::baxis::clear(MOD, s); }                                         \
    int KZfunc_##W##_accept(OMobj_id g, int no, OMobj_id s, int* st);                                               \
    int KZfunc_##W##_accept(OMobj_id g, int no, OMobj_id s, int* st) { return kz::baxis::accept(MOD, g, no, s, st); } \
    int KZfunc_##W##_release(OMobj_id g, int no, OMobj_id s);                                                       \
    int KZfunc_##W##_release(OMobj_id g, int no, OMobj_id s) { return kz::baxis::release(MOD, g, no, s); }          \
    int KZfunc_##W##_delete(OMobj_id g, int no, OMobj_id s);                                                        \
    int KZfunc_##W##_delete(OMobj_id g, int no, OMobj_id s) { return kz::baxis::remove(MOD, g, no, s); }            \
    int KZfunc_##W##_read(OMobj_id in, OMobj_id g, const char* name, int mode, int no, OMobj_id s, int* f, int* c); \
    int KZfunc_##W##_read(OMobj_id in, OMobj_id g, const char* name, int mode, int no, OMobj_id s, int* f, int* c) { \
        return kz::baxis::read(MOD, in, g, name, mode, no, s, f, c);                                                \
    }                                                                                                               \
    int KZfunc_##W##_get_wk(OMobj_id s, int* pre, int* type, int* nset, int* count, double* setpoint, double* point, \
                            double* vector, double* perc, double* alpha, double* beta);                             \
    int KZfunc_##W##_get_wk(OMobj_id s, int* pre, int* type, int* nset, int* count, double* setpoint, double* point, \
                            double* vector, double* perc, double* alpha, double* beta) {                            \
        KZbaxis_work w;                                                                                             \
        const int r = kz::baxis::get_wk(MOD, s, w);                                                                 \
        if (r == 1) kz::baxis::unpack(w, pre, type, nset, count, setpoint, point, vector, perc, alpha, beta);       \
        return r;                                                                                                   \
    }                                                                                                               \
    int KZfunc_##W##_set_wk(OMobj_id s, int type, int nset, int count, const double* setpoint, const double* point, \
                            const double* vector, const double* perc, const double* alpha, const double* beta);    \
    int KZfunc_##W##_set_wk(OMobj_id s, int type, int nset, int count, const double* setpoint, const double* point, \
                            const double* vector, const double* perc, const double* alpha, const double* beta) {   \
        return kz::baxis::set_wk(MOD, s, type, nset, count,                                                         \
                                 kz::baxis::pack(setpoint, point, vector, perc, alpha, beta));                      \
    }                                                                                                               \
    int KZfunc_##W##_getin_param(OMobj_id in, int* nn, int* nt, float* box);                                       \
    int KZfunc_##W##_getin_param(OMobj_id in, int* nn, int* nt, float* box) {                                      \
        return kz::baxis::getin_param(MOD, in, nn, nt, box);                                                        \
    }                                                                                                               \
    int KZfunc_##W##_getin_data(OMobj_id in, int* nn, int* nt, float** nodes, int** tris, float* box);             \
    int KZfunc_##W##_getin_data(OMobj_id in, int* nn, int* nt, float** nodes, int** tris, float* box) {            \
        return kz::baxis::getin_data(MOD, in, nn, nt, nodes, tris, box);                                            \
    }                                                                                                               \
    int KZfunc_##W##_getoutp(OMobj_id roi, int* nn, unsigned char** data);                                         \
    int KZfunc_##W##_getoutp(OMobj_id roi, int* nn, unsigned char** data) {                                        \
        return kz::baxis::getoutp(MOD, roi, nn, data);                                                              \
    }                                                                                                               \
    void KZfunc_##W##_roivoxels(int nn, const float* c, const unsigned char* d, const int* dims, const float* p,   \
                                int* n, int** list);                                                                \
    void KZfunc_##W##_roivoxels(int nn, const float* c, const unsigned char* d, const int* dims, const float* p,   \
                                int* n, int** list) {                                                               \
        kz::baxis::roivoxels(nn, c, d, dims, p, n, list);                                                           \
    }                                                                                                               \
    int KZfunc_##W##_lineext(const float* b0, const float* b1, double* line, double* dir, double* a, double* b);   \
    int KZfunc_##W##_lineext(const float* b0, const float* b1, double* line, double* dir, double* a, double* b) {  \
        return kz::baxis::lineext(MOD, b0, b1, line, dir, a, b);                                                    \
    }                                                                                                               \
    int KZfunc_##W##_plane(const float* b0, const float* b1, const double* pts, double* n, double* line, double* a, \
                           double* b);                                                                              \
    int KZfunc_##W##_plane(const float* b0, const float* b1, const double* pts, double* n, double* line, double* a, \
                           double* b) {                                                                             \
        return kz::baxis::plane(MOD, b0, b1, pts, n, line, a, b);                                                   \
    }                                                                                                               \
    int KZfunc_##W##_2point(OMobj_id in, const float* p, float* s, float* e, OMobj_id st);                         \
    int KZfunc_##W##_2point(OMobj_id in, const float* p, float* s, float* e, OMobj_id st) {                        \
        return kz::baxis::point2(MOD, in, p, s, e, st);                                                             \
    }                                                                                                               \
    int KZfunc_##W##_2point_upd(OMobj_id in, const float* p, float* s, float* e, OMobj_id st);                     \
    int KZfunc_##W##_2point_upd(OMobj_id in, const float* p, float* s, float* e, OMobj_id st) {                    \
        return kz::baxis::point2_upd(MOD, in, p, s, e, st);                                                         \
    }                                                                                                               \
    int KZfunc_##W##_2point_coord(OMobj_id in, const float* s, const float* e, OMobj_id st);                       \
    int KZfunc_##W##_2point_coord(OMobj_id in, const float* s, const float* e, OMobj_id st) {                      \
        return kz::baxis::point2_coord(MOD, in, s, e, st);                                                          \
    }                                                                                                               \
    int KZfunc_##W##_3point(OMobj_id in, const float* p, OMobj_id st);                                             \
    int KZfunc_##W##_3point(OMobj_id in, const float* p, OMobj_id st) { return kz::baxis::point3(MOD, in, p, st); } \
    int KZfunc_##W##_3point_upd(OMobj_id in, const float* p, OMobj_id st);                                         \
    int KZfunc_##W##_3point_upd(OMobj_id in, const float* p, OMobj_id st) {                                        \
        return kz::baxis::point3_upd(MOD, in, p, st);                                                               \
    }                                                                                                               \
    int KZfunc_##W##_3point_change(OMobj_id in, int l, float deg, OMobj_id st, int* status);                       \
    int KZfunc_##W##_3point_change(OMobj_id in, int l, float deg, OMobj_id st, int* status) {                      \
        return kz::baxis::point3_change(MOD, in, l, deg, st, status);                                               \
    }                                                                                                               \
    int KZfunc_##W##_6point(OMobj_id in, const float* p, OMobj_id st);                                             \
    int KZfunc_##W##_6point(OMobj_id in, const float* p, OMobj_id st) { return kz::baxis::point6(MOD, in, p, st); } \
    int KZfunc_##W##_6point_upd(OMobj_id in, const float* p, OMobj_id st);                                         \
    int KZfunc_##W##_6point_upd(OMobj_id in, const float* p, OMobj_id st) {                                        \
        return kz::baxis::point6_upd(MOD, in, p, st);                                                               \
    }                                                                                                               \
    int KZfunc_##W##_6point_change(OMobj_id in, int l, int perc, OMobj_id st, int* status);                        \
    int KZfunc_##W##_6point_change(OMobj_id in, int l, int perc, OMobj_id st, int* status) {                       \
        return kz::baxis::point6_change(MOD, in, l, perc, st, status);                                              \
    }                                                                                                               \
    int KZfunc_##W##_femural(OMobj_id in, const float* p, OMobj_id st, OMobj_id roi, int* status);                 \
    int KZfunc_##W##_femural(OMobj_id in, const float* p, OMobj_id st, OMobj_id roi, int* status) {                \
        return kz::baxis::femural(MOD, in, p, st, roi, status);                                                     \
    }                                                                                                               \
    int KZfunc_##W##_draw(OMobj_id g, int no, const float* sizes, OMobj_id st, int line, OMobj_id o1, OMobj_id o2, \
                          OMobj_id o3);                                                                             \
    int KZfunc_##W##_draw(OMobj_id g, int no, const float* sizes, OMobj_id st, int line, OMobj_id o1, OMobj_id o2, \
                          OMobj_id o3) {                                                                            \
        return kz::baxis::draw(MOD, g, no, sizes, st, line, o1, o2, o3);                                            \
    }

namespace kz::baxis {
// Copies a work state out to separate variables for the named get_wk wrapper. The wrapper calls it
// only when get_wk returned 1, so after another result the caller's variables keep their old
// contents. It may be declared below the macro that uses it, because the macro is expanded in the
// including file, after this whole header has been read.
void unpack(const KZbaxis_work& w, int* pre, int* type, int* nset, int* count, double* setpoint, double* point,
            double* vector, double* perc, double* alpha, double* beta);
// The counterpart for the named set_wk wrapper: gathers six arrays into one work state, returned
// by value. It has no parameters for the method code, nset and count, which the wrapper passes to
// set_wk directly. The caller's arrays need the full lengths of KZbaxis_work, in the order 30, 30,
// 15, 5, 5, 5; as plain pointers they carry no length that could be checked.
KZbaxis_work pack(const double* setpoint, const double* point, const double* vector, const double* perc,
                  const double* alpha, const double* beta);
}  // namespace kz::baxis
