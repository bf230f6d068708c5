// The kit's 4x4 matrix tools.
#include "util_mat.h"

#include <cmath>

// Row-major matrix arithmetic that sums products in double, rounds to float once and holds each
// result in a local array until complete, so that it may overwrite an input.
int MATmat_is_identity(const float* m) {
    if (!m) return 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(m[i * 4 + j] - (i == j ? 1.0f : 0.0f)) > 1e-6f) return 0;
    return 1;
}

void MATmat4_multiply(const float* a, const float* b, float* c) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double(a[i * 4 + k]) * b[k * 4 + j];
            r[i * 4 + j] = static_cast<float>(s);
        }
    for (int i = 0; i < 16; ++i) c[i] = r[i];
}

int MATmat4_xform_dim(const float* m) {
    // A point (x, y, 0) gets z' = x·m[2] + y·m[6] + m[14]; m[10] only scales the zero z, so it
    // isn't tested.
    return (m[2] != 0.0f || m[6] != 0.0f || m[14] != 0.0f) ? 3 : 2;
}

void MATvec3_mat4_multiply(const float* p, const float* m, float* out) {
    float r[3];
    // No division by a fourth component follows, so m's fourth column has no effect.
    for (int j = 0; j < 3; ++j)
        r[j] = static_cast<float>(double(p[0]) * m[j] + double(p[1]) * m[4 + j] + double(p[2]) * m[8 + j] + m[12 + j]);
    for (int j = 0; j < 3; ++j) out[j] = r[j];
}

void MATxform_vecs(int count, const float (*v)[3], const float* m, float (*out)[3]) {
    for (int i = 0; i < count; ++i) {
        // Holds one vector only: out may be v itself, but not v shifted by an element.
        float r[3];
        for (int j = 0; j < 3; ++j)
            r[j] = static_cast<float>(double(v[i][0]) * m[j] + double(v[i][1]) * m[4 + j] + double(v[i][2]) * m[8 + j]);
        for (int j = 0; j < 3; ++j) out[i][j] = r[j];
    }
}
