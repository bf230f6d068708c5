// Files of the tetrahedral mesher adapter: the job's part list ("inputs.json"), closed part surfaces (STL), the
// tetrahedral mesh (MEDIT ".mesh") and the zoned mesh (FIDAP neutral file).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace kz::tools {

// A text of the mesher job's programs in their language (XP_LANG): en when it is "C", else ja. Texts that hold
// names or numbers are built from pieces in each language.
std::string in_lang(std::string en, std::string ja);
// "cannot write <path>" and the system's reason for the last write refused on this thread (a full disk: "No space
// left on device"), as the writer's refusal named it.
std::string cannot_write(const std::string& path);

// One part of the job: its surface file (relative to the part list's folder) and its ideal edge length as a
// fraction of the diagonal of the part's bounding box.
struct PartEntry {
    std::string name;
    double target_edge_length = 0.05;
};

// Reads the "files" list of a part list. false with a message in err when the file cannot be read, is no JSON
// object with a non-empty "files" array, or an entry lacks its "name" or has a length that is not a positive
// finite number.
bool read_part_list(const std::string& path, std::vector<PartEntry>& parts, std::string& err);

// A triangle surface: merged points and triangles over them (no triangle repeats a point).
struct Surface {
    std::vector<double> xyz;
    std::vector<int> tri;
    int npoints() const { return static_cast<int>(xyz.size() / 3); }
    int ntri() const { return static_cast<int>(tri.size() / 3); }
};

// The one tolerance of the adapters' welds, relative: points closer than this times the diagonal of the bounding
// box of what is welded (a part, or all parts together) are one point. No weld depends on the unit of length.
constexpr double kWeldTolerance = 1e-6;

// Welds n points (x, y, z each): a point within r of a point kept before it (in every coordinate) becomes that
// point. The kept points go into xyz; the new number of each point is returned.
std::vector<int> weld_points(const double* pts, long long n, double r, std::vector<double>& xyz);

// Turns the triangles of each piece of a surface (triangles joined across edges of exactly two) the same way
// round. A piece whose triangles turned different ways then faces out, or in when it lies inside an odd number
// of the other pieces (a cavity); a piece turned one way throughout stays as it is.
void orient_consistently(Surface& s);

// Reads an STL file (text or binary, every solid of a text file), welds its corners within kWeldTolerance of its
// size, checks that it is closed (every edge is shared by an even number of triangles) and turns its triangles
// consistently (orient_consistently). false with a message in err when it cannot be read,
// holds no triangle, is smaller than the weld tolerance (its triangles weld away) or is open.
bool read_closed_surface(const std::string& path, Surface& s, std::string& err);
// Reads the triangles of an STL file as they stand: three points of its own for every triangle, nothing welded or
// checked. false with a message in err when it cannot be read or holds no triangle.
bool read_triangles(const std::string& path, Surface& s, std::string& err);
// The area of a surface.
double surface_area(const Surface& s);
// The number of edges used by an odd number of triangles (0 for a closed surface).
int open_edges(const Surface& s);
// The volume a closed surface encloses (positive whichever way its triangles turn).
double enclosed_volume(const Surface& s);
// Whether p lies inside the closed surface (its winding number, by solid angles, rounds to a non-zero value).
bool inside(const Surface& s, const double* p);

// A tetrahedral mesh: nodes, tetrahedra (four node numbers from 0, positive volume in the order
// (b - a) x (c - a) . (d - a)), and a region number per tetrahedron.
struct TetMesh {
    std::vector<double> xyz;
    std::vector<int> tet;
    std::vector<int> region;
    int nnodes() const { return static_cast<int>(xyz.size() / 3); }
    int ntet() const { return static_cast<int>(tet.size() / 4); }
};

// The bounding box of n points (x, y, z each) of T: lo and hi, and its diagonal returned.
template <class T>
double bounding_box(const T* xyz, long long n, double* lo, double* hi) {
    for (int k = 0; k < 3; ++k) lo[k] = HUGE_VAL, hi[k] = -HUGE_VAL;
    for (long long i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min<double>(lo[k], xyz[3 * i + k]);
            hi[k] = std::max<double>(hi[k], xyz[3 * i + k]);
        }
    if (n < 1) return 0;
    return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                     (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

// A triangle's three node numbers in ascending order: the key of a face whichever way it turns.
using Face = std::array<int, 3>;
inline Face sorted_face(int a, int b, int c) {
    Face f{a, b, c};
    std::sort(f.begin(), f.end());
    return f;
}

// Six times the signed volume of tetrahedron t.
double tet_volume6(const TetMesh& m, int t);

// MEDIT mesh: "Vertices" and "Tetrahedra" (the region as each tetrahedron's reference). Writing goes through a
// temporary file. false with a message in err.
bool write_medit(const std::string& path, const TetMesh& m, std::string& err);
bool read_medit(const std::string& path, TetMesh& m, std::string& err);

// FIDAP neutral file with one element group per zone (zone[t] from 0, nzone groups).
bool write_fidap(const std::string& path, const TetMesh& m, const std::vector<int>& zone, int nzone,
                 std::string& err);

// The tetrahedra around each node of a mesh and each tetrahedron's neighbours across its four faces (face f the one
// opposite corner f), worked out on the machine's threads. The mesh must outlive it.
class TetAdjacency {
public:
    explicit TetAdjacency(const TetMesh& m);
    // The tetrahedron across face f of t; -1 on the outside of the mesh.
    int neighbour(int t, int f) const { return next_[4 * static_cast<std::size_t>(t) + f]; }
    // The first tetrahedron (in ascending order) that has the face of nodes a, b and c, and the number of that face
    // of it in *face; -1 when no tetrahedron has it.
    int with_face(int a, int b, int c, int* face) const;

private:
    // the first tetrahedron other than `not_this` around the least used of the nodes that has all three
    int around(int a, int b, int c, int not_this) const;
    const TetMesh& m_;
    std::vector<int> start_, around_, next_;
};

// The faces between tetrahedra of different regions and the faces on the mesh's outside, each turned so that it
// faces away from its tetrahedron of the lower region number (the outside counting as -1): three node numbers per
// face, in the order of their tetrahedra and of the faces in each.
std::vector<int> region_boundary(const TetMesh& m);
std::vector<int> region_boundary(const TetMesh& m, const TetAdjacency& adjacency);

}  // namespace kz::tools
