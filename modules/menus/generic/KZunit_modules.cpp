// Unit modules: a value kept both as shown in the user's unit and as held by the model, its label in the
// preferred unit, and the two coefficients of a linear density relation with the density range they give.
#include <cstdio>
#include <string>

#include "calc/KZcalc_unit.h"
#include "menus/generic/KZgeneric.h"

using kz::menus::numbered;
using kz::menus::set_if_differs;

namespace {

// Also the length of every defaults array, which is indexed by kind.
constexpr int kKinds = 6;  // kinds 0-5 convert; 6 (length, mm) and -1 (plain number) only label

using Conversion = double (*)(int from, const double* value, int to);

// The position in the table is the kind number, so the order must match the default_type
// numbering. A non-null result also proves that the kind is 0 to 5, and callers rely on this
// before indexing defaults.
Conversion conversion_of(int kind) {
    static const Conversion kConversions[kKinds] = {KZcalc_unit_density, KZcalc_unit_pressure, KZcalc_unit_load,
                                                    KZcalc_unit_moment,  KZcalc_unit_time,     KZcalc_unit_velo};
    return kind >= 0 && kind < kKinds ? kConversions[kind] : nullptr;
}

// The conversion functions take the value by address; this lets callers pass an expression or a
// temporary.
double convert(Conversion f, int from, double value, int to) { return f(from, &value, to); }

// Stops at the first parameter that can't be read; the callers then give up the whole update.
bool read_defaults(const KZmodule_params& p, int (&defaults)[kKinds]) {
    for (int k = 0; k < kKinds; ++k)
        if (!p.get(numbered("default_type", k), defaults[k])) return false;
    return true;
}

std::string format_number(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

// Keeps ui_value and base_value in step in both directions. A changed ui_value is converted into
// base_value; otherwise a changed ui_unit or base_value is converted back into ui_value. Writing
// through set_if_differs keeps the two directions from setting each other off without end when the
// result is already there.
int KZunit_change_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "unit_change");
    int unit_type = 0, ui_unit = 0, calculate_mode = 0, defaults[kKinds] = {};
    double ui_value = 0, base_value = 0;
    if (!p.get("unit_type", unit_type) || !p.get("ui_value", ui_value) || !p.get("ui_unit", ui_unit) ||
        !p.get("base_value", base_value) || !p.get("calculate_mode", calculate_mode) || !read_defaults(p, defaults))
        return 0;
    const Conversion f = conversion_of(unit_type);

    bool preferred_changed = false;
    // Looks at all six kinds, not just unit_type, and stops asking after the first change found.
    for (int k = 0; k < kKinds; ++k) preferred_changed = preferred_changed || p.changed(numbered("default_type", k), seq_num);
    if (preferred_changed) {
        // the shown unit follows the preferred one; its change converts the shown value in the next update
        if (f && ui_unit != defaults[unit_type] && !p.set("ui_unit", defaults[unit_type])) return 0;
        return 1;
    }
    if (!f || (calculate_mode != 0 && calculate_mode != 1)) return 1;
    // With calculate_mode 0 the model holds its value in unit 0 of the kind, with 1 in the
    // preferred unit. For a default of 2 and ui_unit 1, mode 1 converts ui_value from unit 1 to
    // unit 2. The test above has already ruled out kinds that can't index defaults.
    const int held_unit = calculate_mode == 0 ? 0 : defaults[unit_type];
    // The shown value is asked first, so if both values changed in one update, ui_value wins and
    // base_value is recomputed from it.
    if (p.changed("ui_value", seq_num)) {
        if (!set_if_differs(p, "base_value", base_value, convert(f, ui_unit, ui_value, held_unit))) return 0;
    } else if (p.changed("ui_unit", seq_num) || p.changed("base_value", seq_num)) {
        if (!set_if_differs(p, "ui_value", ui_value, convert(f, held_unit, base_value, ui_unit))) return 0;
    }
    return 1;
}

// Builds the label from an optional number and an optional unit in brackets, recomputing it in
// full at each update. The number is converted from base_unit to the preferred unit of its kind,
// the same unit the suffix names.
int KZunit_label_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "unit_label");
    int unit_type = 0, numeric_vis = 0, unit_vis = 0, base_unit = 0, defaults[kKinds] = {};
    double base_value = 0;
    if (!p.get("unit_type", unit_type) || !p.get("numeric_vis", numeric_vis) || !p.get("unit_vis", unit_vis) ||
        !p.get("base_value", base_value) || !p.get("base_unit", base_unit) || !read_defaults(p, defaults))
        return 0;
    const Conversion f = conversion_of(unit_type);

    std::string unit;
    if (f) {
        char text[32] = {};
        KZcalc_unit_label(unit_type, defaults[unit_type], text);
        unit = text;
    } else if (unit_type == 6) {
        unit = "mm";
    }
    const std::string suffix = unit_vis != 0 ? " (" + unit + ")" : std::string();

    // Without the number the label is the suffix alone, including its leading space, or empty when
    // unit_vis is 0 too.
    std::string label = suffix;
    // With a number, kind 6 carries its unit whatever unit_vis says: 12.3456 becomes "12.35 (mm)".
    // Kind -1 shows the bare number, and an unknown kind gives an empty label.
    if (numeric_vis != 0) {
        if (f)
            label = format_number(unit_type == KUNIT_TIME ? "%.5g" : "%.4g",
                                  convert(f, base_unit, base_value, defaults[unit_type])) +
                    suffix;
        else if (unit_type == 6)
            label = format_number("%.4g", base_value) + " (mm)";
        else if (unit_type == -1)
            label = format_number("%.4g", base_value);
        else
            label.clear();
    }
    if (!p.set("outlabel", label)) return 0;
    return 1;
}

// At most one of the three branches runs per update, with a change of internal_unit taking
// precedence, then the shown coefficients, then the unit or the held coefficients. The output
// range is written afterwards in each case, from the shown coefficients.
int KZunit_specdens_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "unit_specdens");
    int ui_unit = 0, internal_unit = 0;
    double ui_a = 0, ui_b = 0, base_a = 0, base_b = 0, input_min = 0, input_max = 0;
    if (!p.get("ui_unit", ui_unit) || !p.get("ui_value_a", ui_a) || !p.get("ui_value_b", ui_b) ||
        !p.get("base_value_a", base_a) || !p.get("base_value_b", base_b) || !p.get("internal_unit", internal_unit) ||
        !p.get("input_min", input_min) || !p.get("input_max", input_max))
        return 0;

    if (p.changed("internal_unit", seq_num)) {
        if (ui_unit != internal_unit && !p.set("ui_unit", internal_unit)) return 0;
    } else if (p.changed("ui_value_a", seq_num) || p.changed("ui_value_b", seq_num)) {
        if (!set_if_differs(p, "base_value_a", base_a, convert(KZcalc_unit_density, ui_unit, ui_a, internal_unit)) ||
            !set_if_differs(p, "base_value_b", base_b, convert(KZcalc_unit_density, ui_unit, ui_b, internal_unit)))
            return 0;
    } else if (p.changed("ui_unit", seq_num) || p.changed("base_value_a", seq_num) ||
               p.changed("base_value_b", seq_num)) {
        const double a = convert(KZcalc_unit_density, internal_unit, base_a, ui_unit);
        const double b = convert(KZcalc_unit_density, internal_unit, base_b, ui_unit);
        if (!set_if_differs(p, "ui_value_a", ui_a, a) || !set_if_differs(p, "ui_value_b", ui_b, b)) return 0;
        // The local copies were read before the conversion; without this the range below would
        // still use the coefficients of the former unit.
        ui_a = a;
        ui_b = b;
    }

    // a density below 0 is shown as 0
    const auto density = [&](double input) {
        // With a = 2 and b = -5, an input of 4 gives 3, while an input of 1 gives -3 and is shown
        // as 0.
        const double d = input * ui_a + ui_b;
        return d < 0 ? 0.0 : d;
    };
    if (!p.set("output_min", density(input_min)) || !p.set("output_max", density(input_max))) return 0;
    return 1;
}
