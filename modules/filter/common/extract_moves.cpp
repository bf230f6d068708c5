// The extraction tool's placement: moves and turns (both modules), and in extracter the scale, the orientation
// by two picks or along a bone axis, and the transform file. Each step reads the tool transform, changes it and
// writes it back whole; the position it returns is where the tool stands (C + T: for the STL surface where its
// centre stands, for the module's own tool T).
#include <cmath>
#include <cstring>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "filter/common/extract_tool.h"
#include "ixport/KZixport.h"
#include "vacs/KZvacs.h"

namespace kz::extract {

namespace {

struct Transform {
    // Used as a 4x4 block with a stride of 4: entries 0, 4 and 8 start the rows that hold the
    // world directions of the tool's x, y and z axes.
    KmatF mat;
    float xlate[3];
    float center[3];
};

int read(const Twin& t, OMobj_id xform, Transform& x) {
    if (KZvacs_get_default_xform(xform, x.mat, x.xlate, x.center) != 1) return fail(t, "KZvacs_get_default_xform");
    return 1;
}

int write(const Twin& t, OMobj_id xform, const Transform& x) {
    if (KZvacs_set_default_xform(xform, x.mat, x.xlate, x.center) != 1) return fail(t, "KZvacs_set_default_xform");
    return 1;
}

void standing(const Transform& x, float* position) {
    for (int k = 0; k < 3; ++k) position[k] = x.center[k] + x.xlate[k];
}

// The matrix that turns the tool's z axis onto the unit direction v.
void orient(const float* v, KmatF out) {
    float ax = 0, ay = 0;
    KZcalc_rot_axis2vec_xydeg(v, &ax, &ay);
    KmatF rx, ry;
    KZcalc_rot_xrot_matrix(&ax, rx);
    KZcalc_rot_yrot_matrix(&ay, ry);
    // Points are multiplied as rows from the left, so the x turn acts before the y turn. Both
    // angles belong to that order; with the factors swapped, z would generally not end up on v.
    KZcalc_mat_mul(rx, ry, out);
}

// The turn of one step: x first, then y, then the clockwise z turn.
void turn(const float* angles, KmatF q) {
    // One step turns about one axis and the first non-zero angle wins: (10, 20, 0) turns by 10
    // about x and ignores the 20. With three zeros the z branch still fills q, so the callers
    // always multiply by a complete matrix.
    if (std::fabs(angles[0]) > 0)
        KZcalc_rot_xrot_matrix(&angles[0], q);
    else if (std::fabs(angles[1]) > 0)
        KZcalc_rot_yrot_matrix(&angles[1], q);
    else
        KZcalc_rot_zrotrev_matrix(&angles[2], q);
}

}  // namespace

int local_trans(const Twin& t, const float* delta, OMobj_id xform, float* position) {
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    // delta counts along the tool's own axes, so each part is spread over the world axes by its
    // matrix row. If the z row is (0, 1, 0), a delta of (0, 0, 2) adds 2 to the world y.
    for (int j = 0; j < 3; ++j)
        x.xlate[j] += delta[0] * x.mat[j] + delta[1] * x.mat[4 + j] + delta[2] * x.mat[8 + j];
    if (write(t, xform, x) != 1) return -1;
    standing(x, position);
    return 1;
}

int world_trans(const Twin& t, const float* delta, OMobj_id xform, float* position) {
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    for (int j = 0; j < 3; ++j) x.xlate[j] += delta[j];
    if (write(t, xform, x) != 1) return -1;
    standing(x, position);
    return 1;
}

int picked_trans(const Twin& t, const float* point, OMobj_id xform, float* position) {
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    // For extracter C + T has to land on the picked point: with C at 10 and a pick at 12, T
    // becomes 2. extract_geom takes the pick itself as T.
    for (int k = 0; k < 3; ++k) x.xlate[k] = t.analysis ? point[k] - x.center[k] : point[k];
    if (write(t, xform, x) != 1) return -1;
    for (int k = 0; k < 3; ++k) position[k] = point[k];
    return 1;
}

int absolute_trans(const Twin& t, const float* point, OMobj_id xform) {
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    for (int k = 0; k < 3; ++k) x.xlate[k] = t.analysis ? point[k] - x.center[k] : point[k];
    return write(t, xform, x);
}

int local_rotate(const Twin& t, const float* angles, OMobj_id xform) {
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    KmatF q, m;
    turn(angles, q);
    // The step stands left of the present matrix, so it acts first and turns about the tool's own
    // axes; world_rotate swaps the factors to turn about the world axes. The product goes to m
    // because x.mat is still an input.
    KZcalc_mat_mul(q, x.mat, m);
    std::memcpy(x.mat, m, sizeof(KmatF));
    return write(t, xform, x);
}

int world_rotate(const Twin& t, const float* angles, OMobj_id xform) {
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    KmatF q, m;
    turn(angles, q);
    KZcalc_mat_mul(x.mat, q, m);
    std::memcpy(x.mat, m, sizeof(KmatF));
    return write(t, xform, x);
}

int scale(const float* factor, int mode, int md1_type, float* radius, float* box) {
    // The values are changed in place, so calls add up: a factor of 1.5 applied twice gives 2.25
    // times the radius.
    if (mode == 1 && md1_type == 1) *radius *= *factor;
    if (mode == 2)
        for (int k = 0; k < 3; ++k) box[k] *= *factor;
    return 1;
}

int picked_matrix(const Twin& t, const float* point, int* st_npoint, float* stored, OMobj_id xform, float* position) {
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    // st_npoint and stored carry the state between two calls: the first pick is kept and moves the
    // tool there, the second gives the direction and sets the count back to 0.
    if (*st_npoint == 0) {
        *st_npoint = 1;
        for (int k = 0; k < 3; ++k) stored[k] = point[k], x.xlate[k] = point[k] - x.center[k];
        if (write(t, xform, x) != 1) return -1;
        for (int k = 0; k < 3; ++k) position[k] = point[k];
        return 1;
    }
    // A second pick equal to the first gives no direction. The count stays 1 and the stored point
    // is kept, so the following pick is again taken as the second.
    if (std::fabs(point[0] - stored[0]) < 1e-10 && std::fabs(point[1] - stored[1]) < 1e-10 &&
        std::fabs(point[2] - stored[2]) < 1e-10)
        return fail(t, "Points is same coordinates !!");
    float v[3];
    if (KZcalc_measure_point2nvect(point, stored, v) != 1) return 1;
    orient(v, x.mat);
    *st_npoint = 0;
    for (int k = 0; k < 3; ++k) x.xlate[k] = stored[k] - x.center[k];
    if (write(t, xform, x) != 1) return -1;
    for (int k = 0; k < 3; ++k) position[k] = stored[k];
    return 1;
}

int baxis_rotate(const Twin& t, OMobj_id baxis, int select, int sub, int reverse, OMobj_id xform, float* position) {
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    KZcalc_mat_init(x.mat);
    // the group holds five parts of five segments: any other number names no axis
    if (select < 0 || select > 4) return 1;
    int calc[5] = {0, 0, 0, 0, 0};
    if (KZvacs_get_baxis_calc(baxis, calc) != 1) return fail(t, "KZvacs_get_baxis_calc");
    // A part without a computed axis is no error: as with an unknown select or sub, the answer is
    // 1 and neither the stored transform nor position changes.
    if (calc[select] == 0) return 1;
    int type = 0;
    double point[30], vector[15], alpha[5], beta[5];
    if (KZvacs_get_baxis_parts(baxis, select, &type, point, vector, alpha, beta) != 1)
        return fail(t, "KZvacs_get_baxis_parts");
    if (type == 4 && (sub < 0 || sub > 4)) return 1;
    // Type 4 holds five segments of two points, six numbers each: sub 3 starts at 18 and ends at
    // 21. For other types the first two points are used.
    const int o = type == 4 ? 6 * sub : 0;
    float a[3], b[3];
    for (int k = 0; k < 3; ++k) a[k] = static_cast<float>(point[o + k]), b[k] = static_cast<float>(point[o + 3 + k]);
    // Swapping the ends turns the direction round and also moves the tool to the other end, since
    // a is where it is placed below.
    if (reverse != 0) std::swap(a, b);
    float v[3];
    if (KZcalc_measure_point2nvect(a, b, v) != 1) return 1;
    orient(v, x.mat);
    for (int k = 0; k < 3; ++k) x.xlate[k] = a[k] - x.center[k];
    if (write(t, xform, x) != 1) return -1;
    for (int k = 0; k < 3; ++k) position[k] = a[k];
    return 1;
}

int read_transform(const Twin& t, const char* name, OMobj_id xform, float* position) {
    if (!name || std::strlen(name) < 2) return 1;
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    KregistXform r;
    if (KZixport_read_regist(name, &r) != 1) return fail(t, "file read error !!");
    // The file supplies matrix and T, while C stays the one read from the tool. The same file
    // therefore puts tools with different centres at different positions.
    std::memcpy(x.mat, r.matrix, sizeof(KmatF));
    std::memcpy(x.xlate, r.xlate, sizeof(x.xlate));
    if (write(t, xform, x) != 1) return -1;
    standing(x, position);
    return 1;
}

int write_transform(const Twin& t, const char* name, OMobj_id xform) {
    if (!name || std::strlen(name) < 2) return 1;
    Transform x;
    if (read(t, xform, x) != 1) return -1;
    KregistXform r;
    KZixport_init_regist(&r);
    std::memcpy(r.matrix, x.mat, sizeof(KmatF));
    std::memcpy(r.xlate, x.xlate, sizeof(r.xlate));
    if (KZixport_write_regist(name, &r) != 1) return fail(t, "file write error !!");
    return 1;
}

}  // namespace kz::extract
