#include "KZforms_set.h"

#include <cstring>

#include "futil/KZbinio.h"
#include "misc/KZmisc.h"

namespace kz {
namespace {

// Every field after the magic, in file order. S is BinReader or BinWriter.
template <class S, class P>
void io_set_fields(S& s, P* p) {
    s.i32(p->phantom);
    s.i32(p->meshertype);
    s.i32s(p->sh_create, 8);
    s.f64s(p->sh_size, 8);
    s.i32s(p->sh_iso1, 8);
    s.i32s(p->sh_iso2, 8);
    s.f64s(p->sh_iso3, 8);
    s.i32(p->so_auto);
    s.f64(p->so_base);
    s.f64(p->so_min);
    s.f64(p->so_max);
    s.i32s(p->so_edge, 14);
    s.f64s(p->so_mag, 14);
    s.f64s(p->so_maxsiz, 14);
    s.i32s(p->so_maxon, 14);
    s.f64(p->so_criterion);
    s.i32(p->so_corenum);
    s.f64(p->ftw_global_idealsize);
    s.f64(p->ftw_global_tolerance);
    s.i32s(p->ftw_parts, 14);
    s.f64s(p->ftw_idealsize, 14);
    s.i32s(p->ftw_simplify, 14);
    s.f64s(p->ftw_tolerance, 14);
    s.f64(p->ftw_stop_energy);
    s.i32(p->ftw_max_iter);
    s.i32(p->ftw_winding_flg);
    s.i32(p->b_proptype);
    s.f64(p->b_poissonval);
    s.f64(p->b_youngval);
    s.f64(p->b_densityval);
    s.f64(p->b_stressval);
    s.f64(p->b_yieldval);
    s.f64(p->b_relaxval);
    s.i32(p->b_poissonflg);
    s.i32(p->b_youngflg);
    s.i32(p->b_densityflg);
    s.i32(p->b_stressflg);
    s.i32(p->b_yieldflg);
    s.i32(p->b_relaxflg);
    s.f64(p->b_dens_a);
    s.f64(p->b_dens_b);
    s.i32(p->b_dens_lim1);
    s.f64(p->b_dens_val1);
    s.i32(p->b_dens_lim2);
    s.f64(p->b_dens_val2);
    s.i32(p->b_yong_lim1);
    s.f64(p->b_yong_val1);
    s.i32(p->b_yong_lim2);
    s.f64(p->b_yong_val2);
    s.i32(p->b_yieldlim);
    s.i32(p->b_yieldfunc);
    s.f64(p->b_ten_rel);
    s.f64(p->b_com_rel);
    s.f64(p->b_brstrain);
    s.f64(p->b_mass1);
    s.f64(p->b_mass2);
    s.f64(p->bsh_thick);
    s.i32(p->bsh_method);
    s.f64(p->bsh_cortex);
    s.f64(p->bsh_cortex_dens);
    s.f64(p->bsh_poisson);
    s.f64(p->bsh_young);
    s.f64(p->bsh_density);
    s.f64(p->bsh_stress);
    s.f64(p->bsh_yield);
    s.f64(p->bsh_relax);
    s.i32(p->bsh_dens_lim1);
    s.f64(p->bsh_dens_val1);
    s.i32(p->bsh_dens_lim2);
    s.f64(p->bsh_dens_val2);
    s.i32(p->bsh_yong_lim1);
    s.f64(p->bsh_yong_val1);
    s.i32(p->bsh_yong_lim2);
    s.f64(p->bsh_yong_val2);
    s.i32(p->bsh_yieldfunc);
    s.f64(p->bsh_ten_rel);
    s.f64(p->bsh_com_rel);
    s.f64(p->bsh_brstrain);
    s.f64(p->bsh_mass1);
    s.f64(p->bsh_mass2);
    s.i32(p->o_mat_kinds);
    s.f64(p->oso_poisson);
    s.f64(p->oso_young);
    s.f64(p->oso_density);
    s.f64(p->oso_stress);
    s.f64(p->oso_yield);
    s.f64(p->oso_relax);
    s.i32(p->oso_yieldfunc);
    s.f64(p->oso_ten_rel);
    s.f64(p->oso_com_rel);
    s.f64(p->oso_brstrain);
    s.f64(p->oso_mass1);
    s.f64(p->oso_mass2);
    s.f64(p->osh_thick);
    s.i32(p->osh_method);
    s.f64(p->osh_poisson);
    s.f64(p->osh_young);
    s.f64(p->osh_density);
    s.f64(p->osh_stress);
    s.f64(p->osh_yield);
    s.f64(p->osh_relax);
    s.i32(p->osh_yieldfunc);
    s.f64(p->osh_ten_rel);
    s.f64(p->osh_com_rel);
    s.f64(p->osh_brstrain);
    s.f64(p->osh_mass1);
    s.f64(p->osh_mass2);
    s.f64(p->gap_interval);
    s.i32(p->gap_select_l);
    s.f64(p->gap_param_l);
    s.f64(p->gap_coeff);
    s.i32(p->rubb_kinds);
    s.f64(p->rubb_c1);
    s.f64(p->rubb_c2);
    s.f64(p->rubb_young);
    s.f64(p->rubb_density);
    s.f64(p->rubb_mass1);
    s.f64(p->rubb_mass2);
    s.i32s(p->forckinds, 20);
    s.i32s(p->velokinds, 5);
    s.i32(p->disp_nodes);
    s.i32(p->solver_type);
    s.i32(p->solver_fix);
    s.i32(p->solver1);
    s.i32s(p->solver2, 3);
    s.f64(p->total_time);
    s.i32(p->sloopauto);
    s.i32(p->solvloop);
    s.f64(p->thres_range);
    s.i32(p->analstep);
    s.i32(p->elemnum);
    s.i32(p->interval_type);
    s.i32(p->outputstep);
    s.f64(p->outputtime);
    s.i32(p->asciiout);
    s.i32(p->printout);
    s.i32(p->solv_kind);
    s.i32(p->solv_gpu);
    s.i32(p->solv_corenum);
    s.i32(p->solv_mem);
    s.f64(p->break_strain);
    s.i32(p->preprocess);
    s.i32(p->preprocess2);
    s.i32(p->allowinvert);
    s.f64(p->coeff_dec);
    s.f64(p->solalpha);
    s.f64(p->arc_length);
    s.i32(p->arc_step);
    s.i32(p->brkloop);
    s.i32(p->tochloop);
    s.i32(p->substep);
    s.i32(p->loop_method);
    s.i32(p->limden);
    s.f64(p->limden_mult);
    s.i32(p->limden_exe);
    s.i32s(p->limden_nso, 2);
    s.f64s(p->limden_org, 2);
    s.f64s(p->limden_val1, 2);
    s.f64s(p->limden_val2, 2);
    s.i32(p->lim_break);
    s.i32s(p->lim_bsolid, 3);
    s.i32s(p->lim_bshell, 3);
    s.i32(p->out_after_break);
    s.i32(p->out_item);
    s.i32s(p->out_nditem, 4);
    s.i32s(p->out_clitem, 9);
    s.i32(p->out_restart);
    s.i32(p->use_restart);
    s.i32(p->batch_flag);
    s.i32(p->interupted);
}

}  // namespace
}  // namespace kz

int KZforms_read_set(const char* path, PRJform_set* set) {
    if (!path || !set) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (!kz::read_magic(r, "SET130", 6, nullptr)) return -1;
    r.seek(0);
    r.text(set->magic, 8);
    kz::io_set_fields(r, set);
    set->allowinvert = 0;
    return r.ok() ? K_SUCCESS : -1;
}

int KZforms_write_set(const char* path, const PRJform_set* set) {
    if (!path || !set) return -1;
    kz::AtomicFile f;
    if (!f.open(path)) return 0;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "SET130");
    kz::io_set_fields(w, set);
    if (!w.ok() || !f.commit()) return -1;
    return K_SUCCESS;
}
