// Value-shaping modules: a range that may not be empty, a pair sorted into minimum and maximum, 16-bit values
// scaled onto the 0 to 255 scale of an 8-bit display, a size passed on only when it matters, and a string copy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "futil/KZfutil.h"
#include "menus/generic/KZgeneric.h"


namespace {

// A value on the 0 to 255 scale: truncated toward zero, then clamped.
int to_byte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN counts as 0
    if (v >= 255.0f) return 255;
    return static_cast<int>(v);
}

}  // namespace

int KZauto_value_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "auto_value");
    int cmode = 0, auto_set = 0;
    double in1_min = 0, in1_max = 0, in2_min = 0, in2_max = 0;
    if (!p.get("cmode", cmode) || !p.get("auto_set", auto_set) || !p.get("in1_min", in1_min) ||
        !p.get("in1_max", in1_max) || !p.get("in2_min", in2_min) || !p.get("in2_max", in2_max))
        return 0;
    if (cmode != 0 || auto_set == 0) return 1;
    if (!p.set("out_min", in1_min) || !p.set("out_max", in1_max)) return 0;
    return 1;
}

int KZdiff_range_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "diff_range");
    double in_min = 0, in_max = 0;
    if (!p.get("in_min", in_min) || !p.get("in_max", in_max)) return 0;
    double out_max = in_max;
    if (std::fabs(in_max - in_min) < 1e-20)  // an empty range is widened by a small step
        out_max = std::fabs(in_max) < 1e-20 ? in_min + 0.0001 : in_min + in_min * 0.0001;
    if (!p.set("out_min", in_min) || !p.set("out_max", out_max)) return 0;
    return 1;
}

int KZdiff_size_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "diff_size");
    int first_visible = 0, xSize = 0, ySize = 0, first_flag = 0, xoutSize = 0, youtSize = 0;
    if (!p.get("first_visible", first_visible) || !p.get("xSize", xSize) || !p.get("ySize", ySize) ||
        !p.get("first_flag", first_flag) || !p.get("xoutSize", xoutSize) || !p.get("youtSize", youtSize))
        return 0;
    const bool first = first_flag == 0 && first_visible != 0;
    const bool resized = first_flag != 0 && first_visible != 0 && (xSize != xoutSize || ySize != youtSize) &&
                         xSize > 0 && ySize > 0;
    if (!first && !resized) return 1;
    if (!p.set("xoutSize", xSize) || !p.set("youtSize", ySize)) return 0;
    if (first_flag == 0 && !p.set("first_flag", 1)) return 0;
    return 1;
}

int KZminmax_normal_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "minmax_normal");
    double v1 = 0, v2 = 0;
    if (!p.get("in_val1", v1) || !p.get("in_val2", v2)) return 0;
    if (v1 > v2) std::swap(v1, v2);
    if (!p.set("ot_min", v1) || !p.set("ot_max", v2)) return 0;
    return 1;
}

int KZminmax_short2char_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "minmax_short2char");
    int in_minval = 0, in_maxval = 0, in_val1 = 0, in_val2 = 0;
    if (!p.get("in_minval", in_minval) || !p.get("in_maxval", in_maxval) || !p.get("in_val1", in_val1) ||
        !p.get("in_val2", in_val2))
        return 0;
    const auto diff = [](int a, int b) { return static_cast<float>(static_cast<int64_t>(a) - b); };
    const float scale = in_maxval > in_minval ? 255.0f / diff(in_maxval, in_minval) : 1.0f;
    int c1 = to_byte(diff(in_val1, in_minval) * scale);
    int c2 = to_byte(diff(in_val2, in_minval) * scale);
    if (c2 < c1) std::swap(c1, c2);
    if (!p.set("ot_min", c1) || !p.set("ot_max", c2)) return 0;
    return 1;
}

int KZnumeric_short2char_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "numeric_short2char");
    int in_smin = 0, in_smax = 0, in_sval = 0;
    if (!p.get("in_smin", in_smin) || !p.get("in_smax", in_smax) || !p.get("in_sval", in_sval)) return 0;
    const auto diff = [](int a, int b) { return static_cast<float>(static_cast<int64_t>(a) - b); };
    const float ratio = in_smax > in_smin ? diff(in_sval, in_smin) / diff(in_smax, in_smin) : 0.0f;
    if (!p.set("ot_cval", to_byte(255.0f * ratio))) return 0;
    return 1;
}

int KZavsbug_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "avsbug");
    // The name is read whole: one longer than the copy's buffer gives an empty copy, never a cut one.
    char out_name[KZ_PATH_LEN] = {};
    KZfutil_avsbug_copy_string(kz::menus::text_or_empty(obj, "in_name").c_str(), out_name);
    if (OMset_name_str_val(obj, OMstr_to_name("out_name"), out_name) != 1)
        return p.fail_set("out_name");
    return 1;
}
