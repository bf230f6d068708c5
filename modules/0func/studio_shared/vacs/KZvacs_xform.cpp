// Animation key frames, placement transforms and the default transform of displayed objects.
#include <cstring>

#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"

using kz::vacs::Io;

namespace {

template <typename T>
T* w(const T* p) {
    return const_cast<T*>(p);
}

// Common transfer for key frames and default transforms: mat has 16 floats, the vectors 3 each.
// ocenter and dcenter are handled as a pair and skipped when both pointers are null, so the short
// setter leaves their stored values alone.
int xform5(OMobj_id x, bool set, float* mat, float* xlate, float* center, float* ocenter, float* dcenter) {
    Io io(x, set);
    io.a("mat", mat, 16).a("xlate", xlate, 3).a("center", center, 3);
    if (ocenter || dcenter) io.a("ocenter", ocenter, 3).a("dcenter", dcenter, 3);
    return io.result();
}

// Goes from obj to element i of "frame" and on to its "xform" child. A frame that is not found
// ends the search, so no child is looked up under a null object.
OMobj_id frame_xform(OMobj_id obj, int i, bool set) {
    OMobj_id f = kz::vacs::element(obj, "frame", i, set);
    if (OMis_null_obj(f)) return OMnull_obj;
    return kz::vacs::child(f, "xform", set);
}

// Identity matrix, with ones at indexes 0, 5, 10 and 15, and zero vectors. The copy size is taken
// from unit, because mat is only a pointer here.
void preset(float* mat, float* xlate, float* center) {
    static const float unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(mat, unit, sizeof unit);
    std::memset(xlate, 0, 3 * sizeof(float));
    std::memset(center, 0, 3 * sizeof(float));
}

}  // namespace

int KZvacs_get_anim_nanim(OMobj_id obj, int* n) { return Io(obj, false).i("nanim", n).result(); }
int KZvacs_set_anim_nanim(OMobj_id obj, int n) { return Io(obj, true).i("nanim", &n).result(); }
// No defaults are filled in beforehand, unlike in KZvacs_get_default_xform, so check the result
// before using the buffers.
int KZvacs_get_anim_xform(OMobj_id obj, int i, float* mat, float* xlate, float* center, float* ocenter,
                          float* dcenter) {
    return xform5(frame_xform(obj, i, false), false, mat, xlate, center, ocenter, dcenter);
}
int KZvacs_set_anim_xform(OMobj_id obj, int i, const float* mat, const float* xlate, const float* center,
                          const float* ocenter, const float* dcenter) {
    return xform5(frame_xform(obj, i, true), true, w(mat), w(xlate), w(center), w(ocenter), w(dcenter));
}
// divide sits on the frame element itself, beside its "xform" child.
int KZvacs_get_anim_divide(OMobj_id obj, int i, int* divide) {
    return Io(kz::vacs::element(obj, "frame", i, false), false).i("divide", divide).result();
}
int KZvacs_set_anim_divide(OMobj_id obj, int i, int divide) {
    return Io(kz::vacs::element(obj, "frame", i, true), true).i("divide", &divide).result();
}

// scale is a single float and goes through rf; the double values of the other groups use r.
int KZvacs_get_matrix_value(OMobj_id obj, float* trans, float* matrix, float* scale) {
    return Io(obj, false).a("trans", trans, 3).a("matrix", matrix, 16).rf("scale", scale).result();
}
int KZvacs_set_matrix_value(OMobj_id obj, const float* trans, const float* matrix, const float* scale) {
    return Io(obj, true).a("trans", w(trans), 3).a("matrix", w(matrix), 16).rf("scale", w(scale)).result();
}

// Defaults go in before the read, so an item that the read does not fill keeps its identity or
// zero value. The read's status is still returned.
int KZvacs_get_default_xform(OMobj_id obj, float* mat, float* xlate, float* center) {
    preset(mat, xlate, center);
    return xform5(obj, false, mat, xlate, center, nullptr, nullptr);
}
// Only mat, xlate and center get defaults; ocenter and dcenter do not.
int KZvacs_get_default_xform_detail(OMobj_id obj, float* mat, float* xlate, float* center, float* ocenter,
                                    float* dcenter) {
    preset(mat, xlate, center);
    return xform5(obj, false, mat, xlate, center, ocenter, dcenter);
}
int KZvacs_set_default_xform(OMobj_id obj, const float* mat, const float* xlate, const float* center) {
    return xform5(obj, true, w(mat), w(xlate), w(center), nullptr, nullptr);
}
int KZvacs_set_default_xform_detail(OMobj_id obj, const float* mat, const float* xlate, const float* center,
                                    const float* ocenter, const float* dcenter) {
    return xform5(obj, true, w(mat), w(xlate), w(center), w(ocenter), w(dcenter));
}
