// The process calculator KZprocvis_calc: contact pressure and area on the surface of the picked solids, relative
// displacement of coincident node pairs, or tension of the chosen truss groups, as text lines and per-face,
// per-pair or per-element arrays.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "om.h"

namespace kz::procvis {

// One surface face: its key (the node indices in descending order) and its oriented triple.
struct Face {
    std::array<int32_t, 3> key;
    std::array<int32_t, 3> tri;
};

// The inputs of one calculation.
struct Inputs {
    OMobj_id fld, geom, ext;
    int solid_fact = 0;
    int minmax_mode = 0;
    std::vector<int> vis_truss;
};

// The outputs written by a calculation; "out_param" members by name.
struct Outputs {
    OMobj_id param, str;
};

// Both output groups emptied (cellmin and cellmax kept). 1.
int clear_outputs(const Outputs& o);
// The surface of the picked solids (so_numbs; numbers outside the solid count are skipped), given the solids'
// corner nodes conn (4 each, solid count nsolid) and the model's node count: every face of a picked solid not
// shared with another picked solid, ordered as their key texts ("12 7 3") order by bytes.
std::vector<Face> collect_surface_faces(const std::vector<int>& picked, const int32_t* conn, int64_t nsolid,
                                        int nnodes);
// Whether face key a comes before key b in the byte order of their texts.
bool key_text_less(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b);
// The pieces of a text between the delimiters (none after a trailing delimiter).
std::vector<std::string> split_string(const std::string& text, char delimiter);

int calc_contact(const Inputs& in, const Outputs& out);
int calc_reldisp(const Inputs& in, const Outputs& out);
int calc_truss(const Inputs& in, const Outputs& out);

}  // namespace kz::procvis
