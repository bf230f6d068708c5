// The phantom locator: one of the two known phantom models (type 1 QRM-BDC, type 2 B-MAS200) found in a
// window of one CT slice by matching a grey template image of its cross-section, first on images shrunk so
// that the template is 50 pixels wide over the whole circle of rotations, as stored and mirrored, then on a
// crop around the coarse find at a higher resolution over a few tenths of a degree.
#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

// Rod centres (entries 0-4, in the order of the rods' densities; type 1 fills 0-2) and the matched
// template's corners (entries 5-8) into ocol / orow, relative to the window's first column and row, and the
// fine match score. dims: slice columns and rows; sign: non-zero for signed 16-bit values; xr, yr: the
// window's first and last column and row; range: the CT value range (the low 16 bits of each taken as a signed
// value); folder: the template folder, ending with "/".
// 0 on success; -1 with score 0.0 and the outputs untouched when the template is missing or unreadable, the
// range's ends are equal, the window is empty, or a template is larger than the image it is matched in.
int KZlocate_phantom(const int* dims, int sign, const int16_t* values, const int* xr, const int* yr, int* ocol,
                     int* orow, double pixel, const int* range, int type, const char* folder, double* score);

// One sweep of 2n + 1 rotations of `image`, step degrees apart around *centre, matched against the template
// (flipped left to right when mirror is 1). Keeps the running best (score, angle, location, mirrored flag) and
// refines *centre from the best sample of this sweep and its neighbours.
void KZlocate_phantom_sweep(const cv::Mat& image, const cv::Mat& templ, cv::Point* location, float* centre, int n,
                            float step, int mirror, int* best_mirror, float* best_angle, double* best_score);

namespace kz::phan {

// The template file of a phantom type below the template folder ("" for another type).
std::string template_path(int type, const std::string& folder);
// The template image of a phantom type (1 or 2) as the installation carries it, rendered from the model table:
// the phantom's body and rods at their template positions, grey levels of their CT values; empty for another
// type.
cv::Mat render_template(int type);
// The image rotated by angle degrees about its middle into an image of the same size (bilinear sampling,
// borders replicated), as the locator's rotation does it.
cv::Mat rotate(const cv::Mat& image, float angle);
// The size of the padded image along one axis for a window of `window` pixels and a template of `templ`
// pixels with its margin, and the window's offset in it (negative: the window's first pixels fall outside).
int pad_size(int window, int templ, int margin);
int pad_offset(int window, int templ, int margin);
// The centre angle of a sweep rounded to a multiple of step, halves toward zero.
float round_centre(float centre, float step);

}  // namespace kz::phan
