// Stress result file ".Bstr" ("BSO6.2" layout 1, "BST8.0" layout 2), written by the solver:
// layout probe, step count and list, and the reading of one step with the strength ratios of
// every element derived from the project's material properties.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KZforms.h"
#include "KZforms_prop.h"

#define KZ_BSTR_MAXSTEPS 5000

struct PRJform_bstr {
    int32_t version;   // 0 layout 1, 1 layout 2
    int32_t items[9];  // the file header's nine words
    int32_t head[2];
    int32_t nshell, nsolid, nrubb;
    // shells, entries of element e at (e - 1) x width
    int32_t* sh_codes;  // 6 per shell (layout 1) or 3 (layout 2)
    float* sh_w0;       // 6 per shell
    float* sh_w1;       // 6
    float* sh_w2;       // 3
    float* sh_w3;       // 3
    float* sh_w4;       // 3
    float* sh_ssr1;     // 3
    float* sh_ssr2;     // 3
    // solids
    int32_t* so_codes;  // 2 per solid (layout 1) or 1 (layout 2)
    float* so_w0;       // 3
    float* so_w1;       // 3
    float* so_w2;
    float* so_w3;
    float* so_w4;
    float* so_ssr1;
    float* so_ssr2;
};

struct PRJform_bstropt {
    float* sh_extra;  // 6 per shell
    float* so_extra;  // 9 per solid
};

int KZforms_version_bstr(const char* path, int32_t* out);
int KZforms_search_bstr(const char* path, int32_t* out);
// Lists at most 5000 complete steps: stepw0/stepw1 receive the two head words of each.
int KZforms_count_bstr(const char* path, const char* setpath, int32_t* info, int32_t* nsolid, int32_t* nrubb,
                       int32_t* nshell, int32_t* nsteps, int32_t* stepw0, int32_t* stepw1);
int KZforms_read_step_bstr(const char* path, int32_t step, PRJform_bstr* rec, PRJform_bstropt* opt);
void KZforms_free_bstr(PRJform_bstr* rec);
void KZforms_free_bstropt(PRJform_bstropt* opt);

// One step of a stress file of the current layout ("BST8.0") as a solver writes it. Per shell three layers (1, 2,
// 3), each a state code and nine values: the two in-plane principal stresses, the angle of the first, the two
// principal strains, the strain energy density, a value the readers do not use, the equivalent stress and the
// equivalent plastic strain. Per solid a state code and 21 values: the principal stresses (max, mid, min), the
// direction cosines of the three principal directions, the principal strains, the strain energy density, three
// values the readers do not use, the equivalent stress and the equivalent plastic strain. Per rubber solid 16
// values (the solid's first 16). State codes: 0 none, 1 cracked, 2 and 3 crushed or yielded.
struct KbstrStepOut {
    int32_t calcstep = 0;
    float time = 0.0f;
    std::vector<int32_t> sh_codes;  // 3 per shell
    std::vector<float> sh_values;   // 27 per shell: layer 1, 2, 3
    std::vector<int32_t> so_codes;  // 1 per solid
    std::vector<float> so_values;   // 21 per solid
    std::vector<float> rubb_values; // 16 per rubber solid
};
// Writes the file (through a temporary file and a rename): 1, or -1 when a step's arrays disagree in their counts
// or the file cannot be written; the target is then unchanged.
int KZforms_write_bstr(const char* path, const std::vector<KbstrStepOut>& steps);

// Opens the file for the layout workers and reads its magic: version 1 or 2; 0 when the file cannot be
// opened, -1 for a short or unrecognised magic.
int KZforms_open_bstr(kz::BinReader& file, const char* path, int32_t* version);
// Layout workers on the open file positioned after the magic.
int KZforms_search_bstr_v1(kz::BinReader& file, int32_t* out);
int KZforms_search_bstr_v2(kz::BinReader& file, int32_t* out);
int KZforms_count_bstr_v1(kz::BinReader& file, int32_t* info, int32_t* nsolid, int32_t* nrubb, int32_t* nshell,
                          int32_t* nsteps, int32_t* stepw0, int32_t* stepw1);
int KZforms_count_bstr_v2(kz::BinReader& file, int32_t* nsolid, int32_t* nrubb, int32_t* nshell, int32_t* nsteps,
                          int32_t* stepw0, int32_t* stepw1);
int KZforms_read_step_bstr_v1(kz::BinReader& file, int32_t step, const float* const strengths[4], int32_t prop_nsolid,
                              int32_t prop_nshell, PRJform_bstr* rec, PRJform_bstropt* opt);
int KZforms_read_step_bstr_v2(kz::BinReader& file, int32_t step, const float* const strengths[4], int32_t prop_nsolid,
                              int32_t prop_nshell, PRJform_bstr* rec, PRJform_bstropt* opt);

namespace kz {
// The strengths of a property file, shared by the steps of a result: the file is read again only when it changed
// (another file, size or time stamp) since the last call; null when it cannot be read.
std::shared_ptr<const PropStrengths> prop_strengths(const char* proppath);
}  // namespace kz
