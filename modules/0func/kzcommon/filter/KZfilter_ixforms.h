// Surfaces out to the outside tetrahedral meshers (STL) and their meshes back in (FIDAP neutral file).
#pragma once

// STL surface of ntri triangles (three node numbers each) over float coordinates. 1 written,
// 0 the file cannot be created, -1 a path shorter than two characters or a failed write.
int KZixforms_write_stl_ascii(const char* path, int ntri, const float* coords, const int* tris);
int KZixforms_write_stl_binary(const char* path, int ntri, const float* coords, const int* tris);

// Nodes and 4-node tetrahedra of a FIDAP neutral file, every element group split into
// face-connected parts, parts numbered by size (0 the largest). 1 read, 0 the file cannot be
// opened, -1 refused (not a FIDAP file, numbers out of range, early end, no tetrahedron, no memory).
int KZixforms_read_fidap_param(const char* path, int* nnodes, int* nsolid, int* ncluster, float** coords,
                               int** solist, int** clusterof);
// Boundary triangles between parts and on the outside with their part pairs, the distinct pairs,
// and nodes renumbered in (z, y, x) order (coords reordered in place).
int KZixforms_reconstruct_fidap(int nnodes, int nsolid, const int* solist, const int* clusterof, float* coords,
                                int* nshell, int* npairs, int** newsolist, int** shlist, int** shpairs,
                                int** pairlist);
