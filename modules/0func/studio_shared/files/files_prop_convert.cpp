// A property file of the layout PRP100 read into the current property and material-group records, converted as
// it is read; the caller writes both as a PRP130 file.
#include <cstring>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "filter/KZfilter.h"
#include "forms/KZforms_prop.h"

namespace {

// Shell-method codes of PRP100 (0 computed, 1 the larger of own and adjacent, 2 adjacent, 3 fixed) onto the
// current three (0 computed, 1 the larger of own and adjacent, 2 fixed): the old "adjacent" becomes 1 with the
// lower density limit off.
void convert_bone_entry(PRJform_proplimit_bones& b, int g) {
    const int32_t stored = b.sh_method[g];
    if (stored >= 2) b.sh_method[g] = stored - 1;
    if (stored == 2) b.sh_dens_lim1[g] = 0;
    b.sh_dens_lim2[g] = 0;
    b.sh_cortex_dens[g] = 1.4191e-6;
}

}  // namespace

int KZfiles_convert_prop_v100(const char* path, const KgeomAfterInfo info, PRJform_prop* prop,
                              PRJform_proplimit* lim) {
    if (!path || !info || !prop || !lim) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (!kz::read_magic(r, "PRP100", 6)) return -1;
    int32_t counts[7];
    if (!r.i32s(counts, 7)) return -1;
    prop->nsolid = counts[0], prop->nrubb = counts[1], prop->nshell = counts[2], prop->ngap = counts[3];
    prop->ngapsh = counts[4], prop->ntouchgrp = counts[5], prop->ntrussgrp = counts[6];
    if (prop->nsolid != info[10] || prop->nshell != info[9]) return -1;
    std::memcpy(prop->magic, "PRP130\0\0", 8);
    if (!kz::read_prop_element_part(r, prop, false)) return -1;
    for (int32_t t = 0; t < prop->ntrussgrp; ++t) prop->trusses[t].mag = 1.0;

    for (int g = 0; g < 10; ++g) {
        if (!kz::read_proplimit_bone_v100(r, lim, g)) return -1;
        convert_bone_entry(lim->bones, g);
    }
    for (int g = 0; g < 10; ++g)
        if (!kz::read_proplimit_other(r, lim, g)) return -1;
    for (int g = 0; g < 10; ++g)
        if (!kz::read_proplimit_rubber(r, lim, g)) return -1;
    // PRP100 ends with the gap-group count: the entries are made here, all zero, no more than a model can have
    int32_t ngrp = 0;
    if (!r.i32(ngrp) || ngrp < 0 || ngrp > KFILTER_MAXSPEC) return -1;
    lim->gaps.gap_ngrp = ngrp;
    if (ngrp > 0) {
        if (do_K_ALLOC(&lim->gaps.gaps, static_cast<int32_t>(sizeof(PRJform_gapgroup)), ngrp) != K_SUCCESS) return -1;
        std::memset(lim->gaps.gaps, 0, sizeof(PRJform_gapgroup) * static_cast<size_t>(ngrp));
    }
    return 1;
}
