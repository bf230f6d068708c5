// Unit modules: a value shown in the user's unit and held in the model's unit kept in step, its label, and the
// coefficients of a linear density relation with the range they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generic_fixture.h"

using kz_test::Step;

namespace {

class Units : public GenericModuleTest {};

}  // namespace

TEST_F(Units, ShownAndHeldValuesStayInStep) {
    play("unit_change",
         {
             // g/cm3 shown, kg/mm3 held; the write-back of the held value changes nothing shown
             {{{"ui_value", 1.0}}, {{"base_value", 1.0e-6}, {"ui_value", 1.0}}, {"ui_value"}},
             {{{"ui_value", 1.0}}, {{"base_value", 1.0e-6}}, {"base_value", "ui_value"}},
             {{{"base_value", 2.5e-6}}, {{"ui_value", 2.5}}, {"base_value"}},
             // another kind's preferred unit: nothing
             {{{"default_type1", 3}}, {{"ui_unit", 4}, {"ui_value", 2.5}}, {"ui_unit", "ui_value", "base_value"}},
             {{{"ui_unit", 2}}, {{"ui_value", 2500.0}, {"base_value", 2.5e-6}}},
             // this kind's preferred unit moves the shown unit, whose change converts the shown value
             {{{"default_type0", 7}}, {{"ui_unit", 7}, {"ui_value", 2500.0}, {"base_value", 2.5e-6}}},
             // held in the preferred unit
             {{{"calculate_mode", 1}, {"ui_value", 3.0}}, {{"base_value", 3.0}}},
             {{{"ui_unit", 4}}, {{"ui_value", 0.003}, {"base_value", 3.0}}},
             // another mode or kind converts nothing
             {{{"calculate_mode", 2}, {"ui_value", 7.0}}, {}, {"base_value"}},
             {{{"calculate_mode", 0}, {"unit_type", 7}, {"base_value", 1.0}}, {{"ui_value", 7.0}}, {"ui_value"}},
         },
         "ui_unit = 4; default_type0 = 4;");
    ASSERT_EQ(OMparse_buffer(root(), "-m;", 0), 1);
    play("unit_change",
         {
             {{{"ui_value", 1500.0}}, {{"base_value", 1.5}}},  // ms shown, s held
             {{{"base_value", 0.25}}, {{"ui_value", 250.0}}},
         },
         "unit_type = 4; ui_unit = 1; default_type4 = 1;");
}

TEST_F(Units, LabelsInThePreferredUnit) {
    struct Row {
        kz_test::Vals set;
        const char* label;
    };
    const Row rows[] = {
        {{{"unit_type", 4}, {"base_value", 0.123456}}, "0.12346 (s)"},
        {{{"unit_type", 0}, {"base_value", 1.23456e-6}, {"default_type0", 4}}, "1.235 (g/cm3)"},
        {{{"unit_vis", 0}}, "1.235"},
        {{{"unit_vis", 1}, {"numeric_vis", 0}}, " (g/cm3)"},
        // the value given in another unit is converted first
        {{{"numeric_vis", 1}, {"unit_type", 1}, {"base_unit", 4}, {"base_value", 9.80665}, {"default_type1", 0}},
         "1 (kgf/mm2)"},
        {{{"unit_type", 6}, {"unit_vis", 0}, {"base_value", 12.34567}}, "12.35 (mm)"},
        {{{"numeric_vis", 0}}, ""},
        {{{"unit_type", -1}, {"numeric_vis", 1}, {"unit_vis", 1}}, "12.35"},
        {{{"unit_type", 9}}, ""},
    };
    add("unit_label", "m");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        for (auto& [name, v] : row.set) set("m." + name, v);
        run();
        EXPECT_EQ(gets("m.outlabel"), row.label);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Units, DensityRelationCoefficients) {
    play("unit_specdens",
         {
             {{{"ui_unit", 4}}, {{"ui_unit", 4}, {"ui_value_a", 0.0}}},
             {{{"input_min", 0.0}, {"input_max", 2.0}, {"ui_value_a", 1.0}, {"ui_value_b", -0.5}},
              {{"base_value_a", 1.0e-6}, {"base_value_b", -5.0e-7}, {"output_min", 0.0}, {"output_max", 1.5}},
              {"ui_value_a"}},
             // held coefficients changed: the shown ones follow and give the range
             {{{"base_value_a", 2.0e-6}}, {{"ui_value_a", 2.0}, {"ui_value_b", -0.5}, {"output_max", 3.5}}},
             {{{"ui_unit", 0}}, {{"ui_value_a", 2.0e-6}, {"ui_value_b", -5.0e-7}}},
             // the held unit moves the shown one
             {{{"internal_unit", 2}}, {{"ui_unit", 2}}},
         });
}

TEST_F(Units, FailuresNameTheParameter) {
    expect_failure("unit_change", {}, "calculate_mode", " unit_change : Error!! get parameter(calculate_mode)");
    expect_failure("unit_change", {}, "default_type5", " unit_change : Error!! get parameter(default_type5)");
    expect_failure("unit_label", {}, "outlabel", " unit_label : Error!! set parameter(outlabel)");
    expect_failure("unit_specdens", {}, "output_max", " unit_specdens : Error!! set parameter(output_max)");
}
