// Geometric measures on points, vectors, triangles, tetrahedra and node sets. No suffix: single
// precision in and out; d: double in and out; fd: single in, double out. A squared length below
// 1e-20 counts as zero (1e-10 for the point-to-point unit vectors).
#pragma once

void KZcalc_measure_leng(const float* a, const float* b, float* len);
void KZcalc_measure_lengd(const double* a, const double* b, double* len);
void KZcalc_measure_lengfd(const float* a, const float* b, double* len);
void KZcalc_measure_vector_leng(const float* v, float* len);
void KZcalc_measure_vector_lengd(const double* v, double* len);
int KZcalc_measure_vector_norm(const float* v, float* out);
int KZcalc_measure_vector_normd(const double* v, double* out);
int KZcalc_measure_point2nvect(const float* a, const float* b, float* out);
int KZcalc_measure_point2nvectd(const double* a, const double* b, double* out);
int KZcalc_measure_point2nvectfd(const float* a, const float* b, double* out);
// tri: nine coordinates p0, p1, p2. The normal is (p1 - p0) x (p2 - p1); out untouched when degenerate.
int KZcalc_measure_unit_norm(const float* tri, float* out);
int KZcalc_measure_unit_normd(const double* tri, double* out);
int KZcalc_measure_unit_normfd(const float* tri, double* out);
int KZcalc_measure_length_point2plane(const float* p, const float* tri, float* dist);
int KZcalc_measure_length_point2plane_loop(int n, const float* pts, const float* tri, float* dist);
void KZcalc_measure_centre(int n, const float* pts, float* out);
void KZcalc_measure_centred(int n, const double* pts, double* out);
// out: xmin, ymin, zmin, xmax, ymax, zmax; (-1, -1, -1, 1, 1, 1) for n < 1.
void KZcalc_measure_extent(int n, const float* pts, float* out);
void KZcalc_measure_extentd(int n, const double* pts, double* out);
void KZcalc_measure_extent_centre(int n, const float* pts, float* out);
void KZcalc_measure_extent_centred(int n, const double* pts, double* out);
void KZcalc_measure_tri_size(const float* tri, float* area);
void KZcalc_measure_tri_sizefd(const float* tri, double* area);
void KZcalc_measure_tri_sizefd_list(int ntri, const int* tris, const float* coords, double* total);
void KZcalc_measure_tri_sizefd_each(int ntri, const int* tris, const float* coords, double* areas);
// tet: twelve coordinates p0..p3; volume of p0 over the base (p1, p2, p3).
int KZcalc_measure_tetra_sizefd(const float* tet, double* vol);
void KZcalc_measure_tetra_sizefd_list(int ntet, const int* tets, const float* coords, double* total);
void KZcalc_measure_tetra_sizefd_each(int ntet, const int* tets, const float* coords, double* vols);
void KZcalc_measure_tri_sizeaspect(const float* tri, float* area, float* aspect);
int KZcalc_measure_tetra_sizeaspect(const float* tet, float* vol, float* aspect);
// Share of the area of the triangles whose three nodes are all listed, a third per corner.
int KZcalc_measure_node_area(int nnodes, int ntri, const float* coords, const int* tris, int nlist,
                             const int* list, double* areas, double* total);

void KZcalc_measure2d_leng(const float* a, const float* b, float* len);
void KZcalc_measure2d_lengd(const double* a, const double* b, double* len);
void KZcalc_measure2d_lengfd(const float* a, const float* b, double* len);
int KZcalc_measure2d_point2nvect(const float* a, const float* b, float* out);
int KZcalc_measure2d_point2nvectd(const double* a, const double* b, double* out);
int KZcalc_measure2d_point2nvectfd(const float* a, const float* b, double* out);
// Turns p about centre by deg degrees counter-clockwise, in place.
void KZcalc_measure2d_rotate(const float* deg, const float* centre, float* p);
void KZcalc_measure2d_rotated(const double* deg, const double* centre, double* p);
void KZcalc_measure2d_rotatefd(const float* deg, const float* centre, double* p);
// Distance of p from the line y = a x + b.
void KZcalc_measure2d_linpoint_leng(const float* a, const float* b, const float* p, float* len);
void KZcalc_measure2d_linpoint_lengd(const double* a, const double* b, const double* p, double* len);
void KZcalc_measure2d_linpoint_lengfd(const float* a, const float* b, const float* p, double* len);
