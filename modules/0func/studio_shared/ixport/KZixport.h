// Surface-part files (STL text and binary, the imported-part file "IMP5.2", DXF export) and the
// registration transform file. Results: 1 success, 0 the file cannot be opened (or, for writers, nothing
// to write), -1 failure; a path shorter than 2 characters is refused by the dispatchers and writers.
#pragma once

#include <cstdint>

#include "om.h"

// ---------------- registration transform ----------------
struct KregistXform {
    float offset[3];
    float ocenter[3];
    float dcenter[3];
    float center[3];
    float scale;
    float xlate[3];
    float matrix[16];  // row by row, translation in the fourth row
};

void KZixport_init_regist(KregistXform* xf);
// 1 a marked file was read; 0 the file cannot be opened or has no marker line (the values read are in
// the record all the same); -1 the path is shorter than 2 characters.
int KZixport_read_regist(const char* path, KregistXform* xf);
// 1 written; 0 the file cannot be created; -1 the path is shorter than 2 characters or a write failed
// (an existing file then stays as it was).
int KZixport_write_regist(const char* path, const KregistXform* xf);

// ---------------- surface parts ----------------

// Kind of a file: 0 text STL, 1 binary STL, 2 imported-part file, 3 byte-swapped binary STL; -1 cannot
// open, -2 too short or not recognised, -3 no file status.
int KZixport_check_stl(const char* path);

// Readers into plain arrays: m merged points (3 float32 each) and n triangles (3 int32 indexes each), both
// allocated here with malloc and owned by the caller.
int KZixport_read_stls_param(const char* path, int* m, int* n, float** points, int** tris);
int KZixport_read_stl_ascii_param(const char* path, int* m, int* n, float** points, int** tris);
int KZixport_read_stl_binary_param(const char* path, int* m, int* n, float** points, int** tris);
// The triangles of an STL file (text, binary or imported-part) as they stand, nothing merged: n triangles of
// three corners (9 float32 each), allocated here with malloc and owned by the caller. A text file's every solid
// is read (the merging readers stop at the first one's end); text after a solid's end that begins no further
// solid is malformed. 1, 0 cannot open, -1.
int KZixport_read_stl_corners(const char* path, int* n, float** corners);

// Imported-part file: the surface and its nine placement groups (6, 1, 3, 1, 3, 1, 9, 3, 9 values).
int KZixport_read_imp_param(const char* path, int* m, int* n, float** points, int** tris, float* axis_coord,
                            float* cent_point, float* cent_base, float* disp_point, float* disp_base,
                            float* basesize, float* local_vec, float* cent_base_org, float* local_vec_org);
// 1 written; 0 when m or n is not positive or the file cannot be created; -1 a bad path, a triangle
// index outside the points or a failed write (an existing file then stays as it was).
int KZixport_write_imp_param(const char* path, int m, int n, const float* points, const int* tris,
                             const float* axis_coord, const float* cent_point, const float* cent_base,
                             const float* disp_point, const float* disp_base, const float* basesize,
                             const float* local_vec, const float* cent_base_org, const float* local_vec_org);

// Merges corners that lie within 0.001 of their neighbour in (z, y, x) order: m points (the first corner
// of each group, in sorted order) and c indexes (the group of each corner, in input order). 1, or -1 out
// of memory (outputs 0 and none).
int KZixport_merge_points(int c, const float* corners, int* m, float** points, int** indexes);

// ---------------- surface parts and kit mesh fields ----------------

// Readers into a mesh field: the merged points (with one "RGB" colour per point when colour is given) and
// one "Tri" cell set. Dispatcher: 1 or -1; single readers: 1, 0 cannot open, -1 failure.
int KZixport_read_stls(const char* path, const float* colour, OMobj_id field);
int KZixport_read_stl_ascii(const char* path, const float* colour, OMobj_id field);
int KZixport_read_stl_binary(const char* path, const float* colour, OMobj_id field);
// Writers of the one triangle or quadrilateral cell set of a mesh field (quadrilaterals as two triangles).
// 1 written; 0 nothing to write or the file cannot be created; -1 a refused field, a node index outside the
// field, a failed kit call or a failed write (an existing file then stays as it was).
int KZixport_write_stl_ascii(const char* path, OMobj_id field, int reverse);
int KZixport_write_stl_binary(const char* path, OMobj_id field, int swap, int reverse);
int KZixport_write_dxf(const char* path, OMobj_id field);
