// What the load displays (draw_forcdisp, draw_forcedit, draw_times) share: the mesh they draw on, the glyph of a
// load at a node (an arrow along the load direction, or a diamond where there is nothing to point), the point
// beside a glyph where a symbol goes, and the symbol of three axis arrows drawn for a moment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/KZgeom.h"
#include "om.h"

namespace kz::loadglyph {

// A display-geometry builder of a node-data kind, freed when it goes (b is null when it could not be made).
struct Builder {
    KgeomBuilder* b;
    explicit Builder(int kind) : b(KZgeom_create(kind)) {}
    ~Builder() { KZgeom_free(b); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
};

// Node coordinates of the input field and, when asked, the first triangle cell set's connectivity.
struct Mesh {
    int nnodes = 0;
    std::vector<float> coords;  // 3 per node
    int ntri = 0;
    std::vector<int32_t> tris;  // 3 per triangle
    bool has(int node) const { return node >= 0 && node < nnodes; }
    const float* at(int node) const { return &coords[static_cast<size_t>(node) * 3]; }
};

// 1, or -1 after " <module> : Error!! FLDget_coord" / "FLDget_node_connect". A field whose node count cannot be
// read has no nodes.
int getin(const char* module, OMobj_id in, Mesh& mesh, bool triangles);

// A glyph into the builder: an arrow of length `size` (tip on the node for display_type 0, tail on it otherwise)
// or a diamond reaching size along each axis when arrow is 0, turned from +z onto dir, every point carrying data (one
// value of the builder's kind).
void add(KgeomBuilder* b, const float* pos, const double* dir, int arrow, int display_type, float size,
         const float* data);

// The plain glyph of draw_forcdisp and draw_times: a node value below 1e-10 in magnitude gives a diamond of
// size scale[1], else an arrow of length scale[0] when arrow is set; mode 0 colours the points with rgb, mode 1
// gives them the node value.
int plain(const float* pos, int mode, const double* dir, double value, const float* rgb, const double* scale,
          int arrow, int display_type, KgeomBuilder* b);
// The point (0, 0, -1.1) turned onto dir, scaled by scale[0] when flag is set, else by scale[1].
void plain_offset(const double* dir, const double* scale, int flag, float* out);
// The moment symbol of draw_forcdisp and draw_times: axis arrows of length 2 scale[1] beside the node, parallel
// to the global axes, written as a new field into out. 1, or -1 when the field cannot be written.
int moment(OMobj_id out, const float* pos, const double* dir, const double* scale, int translational);

// Axis-arrow template of length len: 78 points, their colours and 72 segments.
struct AxisArrows {
    float pts[78 * 3];
    float rgb[78 * 3];
    int32_t segs[72 * 2];
    explicit AxisArrows(float len);
};

// Axis arrows appended with their own colours, moved by shift, every segment raised by the builder's point count.
void add_arrows(KgeomBuilder* b, AxisArrows& a, const float* shift);
// The local axes of a load or velocity: axis arrows of length 0.5 scale turned by the upper 3 x 3 of matrix (row
// vectors), placed 1.3 scale along dir from pos (behind it for display_type 0, ahead otherwise); nothing for a
// value below 1e-10 in magnitude. 1.
int local_axes(const double* matrix, const float* pos, const double* dir, double value, double scale,
               int display_type, KgeomBuilder* b);

// The point (0, 0, along) turned onto dir and scaled by s.
void turned_point(const double* dir, double along, float s, float* out);


// One load case as the displays read it. The node list keeps only the entries that name a node of the mesh,
// each with its value; nnodes is the case's own count.
struct LoadCase {
    int type = 0;
    int flags[3] = {0, 0, 0};
    int nnodes = 0;
    int subnum = 0;
    double units[3] = {0, 0, 1};
    double matrix[16] = {};
    double rotate[3] = {0, 0, 0};
    double displace = 0;
    double sums[3] = {0, 0, 0};
    int nodenum[2] = {0, 0};
    int subflag[10] = {};
    double subunit[30] = {};
    double submat[160] = {};
    std::vector<int32_t> nodes;
    std::vector<double> values;
    std::vector<double> area;    // with `extra`
    std::vector<double> weight;  // with `extra`
    int centre = -1;             // position in nodes of the centre node, -1 without nodes
};

// The case's parameters ("KZvacs_get_force_param"). 1 or -1 after the report.
int read_param(const char* module, OMobj_id force, int i, LoadCase& c);
// nodenum, the node list and values (and with extra the area and weight values), the centre node and the
// sub-loads; each failure reported with the store call's name. 1 or -1.
int read_nodes(const char* module, OMobj_id force, int i, const Mesh& mesh, LoadCase& c, bool extra);

// The texts of the load information, English or Japanese by the program's language.
struct Texts {
    const char *header, *type[3], *nodes, *direction, *two_nodes, *uniform, *weighting, *on, *off, *sub_count,
        *sub_direction, *total, *load_state, *displacement;
    Texts();
};

// The parameters the load display and the time-history display share, read in the module's name (unit_pres
// through the check reporter in the name of `func`). 1; 0 after a failed read; -1 after the failed unit_pres.
struct DisplayParams {
    int active = 1, all = 1, grp_no = 0, mode = 0, centre = 0;
    int units[3] = {0, 0, 0};  // unit_load, unit_mome, unit_pres
    float rgb[3] = {1, 0, 0}, rgboff[3] = {1, 1, 1};
    double scale[2] = {10, 2};
};
int read_display(const char* module, OMobj_id obj, DisplayParams& p, const char* func);

// The glyphs of one case of the plain displays: at every listed node along dir with ratio x the node's value
// (arrows at every node for centre 0, else at the centre node only), and the two-node markers when flags[2] is 1.
void case_glyphs(const Mesh& mesh, const LoadCase& c, const double* dir, double ratio, const DisplayParams& p,
                 int mode, bool selected, int display_type, KgeomBuilder* b);

// What the text says of the selected case: the load (or displacement or pressure) and direction shown, the
// moments, and whether a translational load is set (Load + Moment).
struct Shown {
    double load = 0;
    double dir[3] = {0, 0, 1};
    double moment[3] = {0, 0, 0};
    int loaded = 0;
};
// The lines of the text for the selected type (-1: none drawn), out of N of the case and T of all drawn cases,
// in the units given; with subs the sub-load count and lines of types 0 and 2, whose ninfo then follows subnum.
std::vector<std::string> info_lines(int type, const LoadCase& c, int total, const Shown& s, const int* units,
                                    bool subs, int* ninfo);

// ninfo (the line count when below 0) and the lines into infolist of out_info, at most ninfo of them; entries
// past the lines stay empty. 1 or -1 after "set parameter(ninfo)"/"set parameter(infolist)".
int write_info(const char* module, OMobj_id out_info, const std::vector<std::string>& lines, int ninfo = -1);

}  // namespace kz::loadglyph
