// The members of a settings group and the fields of the settings record, one table in file order, split into
// the five parts that are loaded, saved and rewritten on their own. Each entry names its record field, so the
// name, the element type and the array length can never disagree with the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "forms/KZforms_set.h"
#include "om.h"

namespace kz::files {

enum class Kind { Int, Real, Ints, Reals, Check };

struct Member {
    const char* name;
    Kind kind;
    size_t offset;  // of the field in PRJform_set
    int count;      // elements of the field
};

template <class T>
constexpr Member member(const char* name, size_t offset) {
    using E = std::remove_extent_t<T>;
    static_assert(std::is_same_v<E, int32_t> || std::is_same_v<E, double>, "settings fields are int32 or double");
    constexpr bool is_int = std::is_same_v<E, int32_t>;
    if constexpr (std::is_array_v<T>)
        return {name, is_int ? Kind::Ints : Kind::Reals, offset, static_cast<int>(std::extent_v<T>)};
    else
        return {name, is_int ? Kind::Int : Kind::Real, offset, 1};
}

#define KZ_SET_MEMBER(f) ::kz::files::member<decltype(PRJform_set::f)>(#f, offsetof(PRJform_set, f))
#define F KZ_SET_MEMBER
// A check point: the part stops here when anything before it failed.
inline constexpr Member CHECK{nullptr, Kind::Check, 0, 0};

inline constexpr Member kPhantom[] = {F(phantom), CHECK};

// The shape arrays go before "meshertype".
inline constexpr Member kMesher[] = {
    F(sh_create), F(sh_size), F(sh_iso1), F(sh_iso2), F(sh_iso3),
    F(meshertype), F(so_auto), F(so_base), F(so_min), F(so_max), CHECK,
    F(so_edge), F(so_mag), F(so_maxsiz), F(so_maxon), F(so_criterion), F(so_corenum), CHECK,
    F(ftw_global_idealsize), F(ftw_global_tolerance),
    F(ftw_parts), F(ftw_idealsize), F(ftw_simplify), F(ftw_tolerance),
    F(ftw_stop_energy), F(ftw_max_iter), F(ftw_winding_flg), CHECK,
};

inline constexpr Member kMaterial[] = {
    F(b_proptype), F(b_poissonval), F(b_youngval), F(b_densityval), F(b_stressval), F(b_yieldval), F(b_relaxval),
    F(b_poissonflg), F(b_youngflg), F(b_densityflg), F(b_stressflg), F(b_yieldflg), F(b_relaxflg),
    F(b_dens_a), F(b_dens_b), F(b_dens_lim1), F(b_dens_val1), F(b_dens_lim2), F(b_dens_val2),
    F(b_yong_lim1), F(b_yong_val1), F(b_yong_lim2), F(b_yong_val2), F(b_yieldlim), F(b_yieldfunc),
    F(b_ten_rel), F(b_com_rel), F(b_brstrain), F(b_mass1), F(b_mass2),
    F(bsh_thick), F(bsh_method), F(bsh_cortex), F(bsh_cortex_dens),
    F(bsh_poisson), F(bsh_young), F(bsh_density), F(bsh_stress), F(bsh_yield), F(bsh_relax),
    F(bsh_dens_lim1), F(bsh_dens_val1), F(bsh_dens_lim2), F(bsh_dens_val2),
    F(bsh_yong_lim1), F(bsh_yong_val1), F(bsh_yong_lim2), F(bsh_yong_val2), F(bsh_yieldfunc),
    F(bsh_ten_rel), F(bsh_com_rel), F(bsh_brstrain), F(bsh_mass1), F(bsh_mass2),
    F(o_mat_kinds), F(oso_poisson), F(oso_young), F(oso_density), F(oso_stress), F(oso_yield), F(oso_relax),
    F(oso_yieldfunc), F(oso_ten_rel), F(oso_com_rel), F(oso_brstrain), F(oso_mass1), F(oso_mass2),
    F(osh_thick), F(osh_method), F(osh_poisson), F(osh_young), F(osh_density), F(osh_stress), F(osh_yield),
    F(osh_relax), F(osh_yieldfunc), F(osh_ten_rel), F(osh_com_rel), F(osh_brstrain), F(osh_mass1), F(osh_mass2),
    F(gap_interval), F(gap_select_l), F(gap_param_l), F(gap_coeff),
    F(rubb_kinds), F(rubb_c1), F(rubb_c2), F(rubb_young), F(rubb_density), F(rubb_mass1), F(rubb_mass2),
    CHECK,
};

// On load, any failure here ends the part at once.
inline constexpr Member kLoadkind[] = {F(forckinds), F(velokinds), F(disp_nodes)};

inline constexpr Member kSolver[] = {
    F(solver_type), F(solver_fix), F(solver1), F(solver2), F(total_time), F(sloopauto), F(solvloop),
    F(thres_range), F(analstep), F(elemnum), F(interval_type), F(outputstep), F(outputtime), F(asciiout),
    F(printout), F(solv_kind), F(solv_gpu), F(solv_corenum), F(solv_mem), F(break_strain), F(preprocess),
    F(preprocess2), F(allowinvert), F(coeff_dec), F(solalpha), F(arc_length), F(arc_step), F(brkloop),
    F(tochloop), F(substep), F(loop_method), F(limden), F(limden_mult), F(limden_exe), F(limden_nso),
    F(limden_org), F(limden_val1), F(limden_val2), F(lim_break), F(lim_bsolid), F(lim_bshell),
    F(out_after_break), F(out_item), F(out_nditem), F(out_clitem), F(out_restart), F(use_restart),
    F(batch_flag), F(interupted), CHECK,
};
#undef F

// The five parts in file order: phantom, mesher, material, load kinds, solver.
inline constexpr std::span<const Member> kParts[] = {kPhantom, kMesher, kMaterial, kLoadkind, kSolver};

constexpr int count_members() {
    int n = 0;
    for (auto part : kParts)
        for (const Member& m : part) n += m.kind != Kind::Check;
    return n;
}
static_assert(count_members() == 170, "the settings group has 170 members");

constexpr bool is_array(Kind k) { return k == Kind::Ints || k == Kind::Reals; }
constexpr bool is_real(Kind k) { return k == Kind::Real || k == Kind::Reals; }

// Sets a member of the group from its field, or reads it into its field; an array moves exactly its field's
// length and fails, copying nothing, when the group's array is shorter.
bool set_member(OMobj_id settings, const Member& m, const char* field);
bool get_member(OMobj_id settings, const Member& m, char* field);

// Reads the members of a part into their fields of set; the number of members that failed.
int get_part(OMobj_id settings, std::span<const Member> part, PRJform_set* set);

}  // namespace kz::files
