// The project information report of rw_allinfo: the records of one project read for the report, and the
// section builders that turn them into lines of text (English or Japanese).
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_cond.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_mesh.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_prop.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"

namespace kz::allinfo {

using Lines = std::vector<std::string>;

// What the report reads; a record whose file was not read stays zero and its flag false.
struct Records {
    bool has_set = false, has_ctm = false, has_roi = false, has_phan = false, has_mesh = false, has_geom = false,
         has_prop = false, has_forc = false, has_cond = false;
    PRJform_set set{};
    PRJform_ctm ctm{};
    PRJform_roi roi{};
    PRJform_phan phan{};
    PRJform_mesh mesh{};
    PRJform_geom geom{};
    PRJform_proplimit prop{};
    PRJform_forc forc{};
    PRJform_cond cond{};
};

// The language and the unit choices of one report.
struct Context {
    bool english = true;
    int unit_dens = 0, unit_pres = 0;
    std::string dens_label, pres_label;
    // The English or the Japanese text.
    const char* t(const char* en, const char* ja) const { return english ? en : ja; }
};

Lines ct_section(const Context& c, const PRJform_ctm& ctm);
Lines roi_section(const Context& c, const PRJform_roi& roi);
Lines phantom_section(const Context& c, const Records& r);
Lines mesh_section(const Context& c, const Records& r);
Lines model_section(const Context& c, const PRJform_geom& geom);
Lines material_section(const Context& c, const Records& r);
// false when a load case has a type outside 0 to 3 (the report stops).
bool load_section(const Context& c, const PRJform_forc& forc, Lines& out);
Lines analysis_section(const Context& c, const Records& r);

}  // namespace kz::allinfo
