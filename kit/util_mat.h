// The kit's 4x4 matrix tools: float32, row-vector convention (p' = p · M), translation in the fourth row.
#pragma once

// Non-zero when m is the identity within 1e-6 per entry.
int MATmat_is_identity(const float* m);
// c = a · b (c may be a or b).
void MATmat4_multiply(const float* a, const float* b, float* c);
// Space dimension of a 2D input under m: 3 when m moves the z = 0 plane out of itself (m[2], m[6] or m[14]
// non-zero), else 2.
int MATmat4_xform_dim(const float* m);
// out = (p, 1) · m, first three components (out may be p).
void MATvec3_mat4_multiply(const float* p, const float* m, float* out);
// Directions without translation: out[i] = v[i] · (upper 3x3 of m) (out may be v).
void MATxform_vecs(int count, const float (*v)[3], const float* m, float (*out)[3]);
