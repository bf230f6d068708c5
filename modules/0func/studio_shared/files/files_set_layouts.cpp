// The older layouts of the settings file, each a table of rows read by one routine. A row names the record
// field (and the elements of it) that the old bytes fill, in file order, and the oldest version that holds it;
// after the rows, the layout's recodes turn old values and codes into today's. Fields a layout does not hold
// keep the upgrade defaults the caller put into the record.
#include "files_set_layouts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "misc/KZmisc.h"
#include "files_set_table.h"

namespace kz::files {
namespace {

struct Row {
    size_t offset;  // of the first element filled, in PRJform_set
    bool real;      // float64 elements, else int32
    int count;      // elements in the file
    int since;      // the row is in the file from this version code on
};

template <class T>
constexpr Row row(size_t offset, int first, int count, int since) {
    using E = std::remove_extent_t<T>;
    constexpr int extent = std::is_array_v<T> ? static_cast<int>(std::extent_v<T>) : 1;
    if (first < 0 || count < 1 || first + count > extent) throw "a row lies outside its field";
    return {offset + static_cast<size_t>(first) * sizeof(E), std::is_same_v<E, double>, count, since};
}

// Elements first .. first + count - 1 of a field, or the whole of a scalar.
#define PART(f, first, count, since) row<decltype(PRJform_set::f)>(offsetof(PRJform_set, f), first, count, since)
#define ONE(f, since) PART(f, 0, 1, since)

struct Recode {
    void (*apply)(PRJform_set&);
    int from, to;  // the version codes it applies to
};

struct Layout {
    std::span<const Row> rows;
    std::span<const Recode> recodes;
};

// ---- recodes ----

// Shell methods 0, 1, 2, 3 became 0, 1, 1, 2; an old 2 ("adjacent") keeps no lower density limit.
void lower_shell_method(PRJform_set& s) {
    if (s.bsh_method == 2) s.bsh_dens_lim1 = 0;
    if (s.bsh_method >= 2) --s.bsh_method;
}
void cortex_density(PRJform_set& s) { s.bsh_cortex_dens = 1.4191e-6; }
void two_solver_kinds(PRJform_set& s) { s.solv_kind = s.solv_kind == 0 ? -1 : 1; }
void gap_select(PRJform_set& s) { s.gap_select_l = 1; }
void shape_size_six_slots(PRJform_set& s) { s.sh_size[6] = s.sh_size[7] = s.sh_size[0]; }
void shape_size_one_value(PRJform_set& s) {
    for (int k = 1; k < 8; ++k) s.sh_size[k] = s.sh_size[0];
}
void poisson_flag_v50(PRJform_set& s) {
    if (s.b_poissonflg == 1 || s.b_poissonflg == 2)
        s.b_poissonflg = 3;
    else if (s.b_poissonflg == 3)
        s.b_poissonflg = 12;
}
void poisson_flag_v20(PRJform_set& s) { s.b_poissonflg = (s.b_poissonflg == 0 || s.b_poissonflg == 1) ? 3 : 12; }
void raise_law_flags(PRJform_set& s) {
    ++s.b_youngflg;
    ++s.b_stressflg;
    ++s.b_yieldflg;
    ++s.b_relaxflg;
}
void load_kinds_tail(PRJform_set& s) {
    for (int k = 10; k < 20; ++k) s.forckinds[k] = 0;
}
// The bone shell and the other materials start from the bone's solid values.
void solid_values_everywhere(PRJform_set& s) {
    s.bsh_young = s.oso_young = s.osh_young = s.b_youngval;
    s.bsh_poisson = s.oso_poisson = s.osh_poisson = s.b_poissonval;
    s.bsh_stress = s.oso_stress = s.osh_stress = s.b_stressval;
    s.bsh_yield = s.oso_yield = s.osh_yield = s.b_yieldval;
    s.bsh_relax = s.oso_relax = s.osh_relax = s.b_relaxval;
    s.bsh_density = s.oso_density = s.osh_density = s.b_densityval;
    s.osh_thick = s.bsh_thick;
}

// ---- SET6.0 to SET100: the current fields in the current order, some left out ----

struct Omitted {
    size_t offset;  // of the field
    int last;       // the newest version code that leaves it out
};
#define OMIT(f, last) Omitted{offsetof(PRJform_set, f), last}

constexpr Omitted kOmitted6[] = {
    // never in an old file
    OMIT(ftw_global_idealsize, 100), OMIT(ftw_global_tolerance, 100), OMIT(ftw_parts, 100),
    OMIT(ftw_idealsize, 100), OMIT(ftw_simplify, 100), OMIT(ftw_tolerance, 100), OMIT(ftw_stop_energy, 100),
    OMIT(ftw_max_iter, 100), OMIT(ftw_winding_flg, 100), OMIT(bsh_cortex_dens, 100), OMIT(allowinvert, 100),
    // SET9.0
    OMIT(loop_method, 90),
    // SET8.0
    OMIT(interval_type, 80), OMIT(outputtime, 80),
    // SET7.0 and SET6.2
    OMIT(out_after_break, 70),
    // SET6.1
    OMIT(sh_create, 61), OMIT(sh_iso1, 61), OMIT(sh_iso2, 61), OMIT(sh_iso3, 61), OMIT(so_maxsiz, 61),
    OMIT(so_maxon, 61), OMIT(so_criterion, 61), OMIT(so_corenum, 61), OMIT(disp_nodes, 61), OMIT(solv_gpu, 61),
    OMIT(solv_corenum, 61), OMIT(lim_break, 61), OMIT(lim_bsolid, 61), OMIT(lim_bshell, 61), OMIT(out_item, 61),
    OMIT(out_nditem, 61), OMIT(out_clitem, 61), OMIT(out_restart, 61), OMIT(use_restart, 61),
    // SET6.0
    OMIT(b_dens_lim1, 60), OMIT(b_dens_val1, 60), OMIT(b_yong_lim1, 60), OMIT(b_yong_val1, 60),
    OMIT(b_yong_lim2, 60), OMIT(b_yong_val2, 60), OMIT(b_mass1, 60), OMIT(b_mass2, 60), OMIT(bsh_dens_lim1, 60),
    OMIT(bsh_dens_val1, 60), OMIT(bsh_yong_lim1, 60), OMIT(bsh_yong_val1, 60), OMIT(bsh_yong_lim2, 60),
    OMIT(bsh_yong_val2, 60), OMIT(bsh_mass1, 60), OMIT(bsh_mass2, 60), OMIT(oso_mass1, 60), OMIT(oso_mass2, 60),
    OMIT(osh_mass1, 60), OMIT(osh_mass2, 60), OMIT(rubb_kinds, 60), OMIT(rubb_c1, 60), OMIT(rubb_c2, 60),
    OMIT(rubb_young, 60), OMIT(rubb_density, 60), OMIT(rubb_mass1, 60), OMIT(rubb_mass2, 60),
    OMIT(velokinds, 60), OMIT(solver_type, 60), OMIT(solver_fix, 60), OMIT(solver2, 60), OMIT(total_time, 60),
    OMIT(preprocess2, 60), OMIT(substep, 60), OMIT(limden, 60), OMIT(limden_mult, 60), OMIT(limden_exe, 60),
    OMIT(limden_nso, 60), OMIT(limden_org, 60), OMIT(limden_val1, 60), OMIT(limden_val2, 60),
};

// The member table in file order: the parts in turn, except that "meshertype" stands in the file right after
// "phantom", before the shape arrays that the mesher part takes first.
constexpr std::array<Member, 170> file_order() {
    std::array<Member, 170> out{};
    size_t n = 0, shapes = 0;
    for (auto part : kParts)
        for (const Member& m : part) {
            if (m.kind == Kind::Check) continue;
            if (m.offset == offsetof(PRJform_set, meshertype)) {
                for (size_t k = n; k > shapes; --k) out[k] = out[k - 1];
                out[shapes] = m;
            } else {
                out[n] = m;
            }
            if (m.offset == offsetof(PRJform_set, phantom)) shapes = n + 1;
            ++n;
        }
    return out;
}

constexpr std::array<Row, 170> rows_v60_to_v100() {
    std::array<Row, 170> out{};
    const std::array<Member, 170> fields = file_order();
    for (size_t k = 0; k < fields.size(); ++k) {
        const Member& m = fields[k];
        int since = 0;
        for (const Omitted& o : kOmitted6)
            if (o.offset == m.offset) since = o.last + 1;
        out[k] = {m.offset, is_real(m.kind), m.count, since};
    }
    return out;
}

constexpr std::array<Row, 170> kRows6 = rows_v60_to_v100();

constexpr Recode kRecodes6[] = {
    {lower_shell_method, 60, 100},
    {cortex_density, 60, 100},
    {two_solver_kinds, 60, 61},
};

// ---- SET5.0 and SET5.2: five slots a half in the edge arrays; rows from 52 are not in SET5.0 ----

constexpr Row kRows5[] = {
    ONE(phantom, 50), ONE(meshertype, 50), PART(sh_size, 0, 6, 50),
    ONE(so_auto, 50), ONE(so_base, 50), ONE(so_min, 50), ONE(so_max, 50),
    PART(so_edge, 0, 5, 50), PART(so_edge, 7, 5, 50), PART(so_mag, 0, 5, 50), PART(so_mag, 7, 5, 50),
    ONE(b_proptype, 50), ONE(b_poissonval, 50), ONE(b_youngval, 50), ONE(b_densityval, 50),
    ONE(b_stressval, 50), ONE(b_yieldval, 50), ONE(b_relaxval, 50),
    ONE(b_poissonflg, 50), ONE(b_youngflg, 50), ONE(b_densityflg, 50), ONE(b_stressflg, 50),
    ONE(b_yieldflg, 50), ONE(b_relaxflg, 50), ONE(b_dens_a, 50), ONE(b_dens_b, 50),
    ONE(b_yieldlim, 52), ONE(b_yieldfunc, 52), ONE(b_ten_rel, 52), ONE(b_com_rel, 52), ONE(b_brstrain, 52),
    ONE(bsh_thick, 50), ONE(bsh_method, 50), ONE(bsh_cortex, 50),
    ONE(bsh_poisson, 50), ONE(bsh_young, 50), ONE(bsh_density, 50), ONE(bsh_stress, 50),
    ONE(bsh_yield, 50), ONE(bsh_relax, 50),
    ONE(bsh_yieldfunc, 52), ONE(bsh_ten_rel, 52), ONE(bsh_com_rel, 52), ONE(bsh_brstrain, 52),
    ONE(o_mat_kinds, 50), ONE(oso_poisson, 50), ONE(oso_young, 50), ONE(oso_density, 50),
    ONE(oso_stress, 50), ONE(oso_yield, 50), ONE(oso_relax, 50),
    ONE(oso_yieldfunc, 52), ONE(oso_ten_rel, 52), ONE(oso_com_rel, 52), ONE(oso_brstrain, 52),
    ONE(osh_thick, 50), ONE(osh_method, 50), ONE(osh_poisson, 50), ONE(osh_young, 50),
    ONE(osh_density, 50), ONE(osh_stress, 50), ONE(osh_yield, 50), ONE(osh_relax, 50),
    ONE(osh_yieldfunc, 52), ONE(osh_ten_rel, 52), ONE(osh_com_rel, 52), ONE(osh_brstrain, 52),
    ONE(gap_interval, 52), ONE(gap_param_l, 52), ONE(gap_coeff, 52),
    PART(forckinds, 0, 10, 50),
    ONE(solver1, 50), ONE(solvloop, 50), ONE(thres_range, 50), ONE(analstep, 50), ONE(elemnum, 50),
    ONE(outputstep, 50), ONE(asciiout, 50), ONE(printout, 50), ONE(solv_kind, 50), ONE(solv_mem, 50),
    ONE(break_strain, 50),
    ONE(preprocess, 52), ONE(coeff_dec, 52), ONE(solalpha, 52), ONE(arc_length, 52), ONE(arc_step, 52),
    ONE(batch_flag, 50),
};

constexpr Recode kRecodes5[] = {
    {lower_shell_method, 50, 52},
    {cortex_density, 50, 52},
    {gap_select, 52, 52},
    {shape_size_six_slots, 50, 52},
    {poisson_flag_v50, 50, 52},
    {two_solver_kinds, 50, 52},
};

// ---- SET2.0 to SET3.2: each version the rows of the one before and its own ----

constexpr Row kRows2[] = {
    ONE(meshertype, 20), ONE(bsh_thick, 20), PART(sh_size, 0, 1, 20),
    ONE(b_proptype, 20), ONE(b_poissonval, 20), ONE(b_youngval, 20), ONE(b_densityval, 20),
    ONE(b_stressval, 20), ONE(b_yieldval, 20), ONE(b_relaxval, 20), ONE(bsh_cortex, 20),
    ONE(b_poissonflg, 20), ONE(b_youngflg, 20), ONE(b_densityflg, 20), ONE(b_stressflg, 20),
    ONE(b_yieldflg, 20), ONE(b_relaxflg, 20),
    ONE(solver1, 20), ONE(solvloop, 20), ONE(thres_range, 20), ONE(analstep, 20), ONE(elemnum, 20),
    ONE(outputstep, 20), ONE(asciiout, 20), ONE(printout, 20),
    ONE(phantom, 30),
    ONE(b_dens_a, 31), ONE(b_dens_b, 31), ONE(solv_kind, 31),
    ONE(bsh_method, 32), PART(forckinds, 0, 10, 32),
};

constexpr Recode kRecodes2[] = {
    {cortex_density, 20, 32},
    {two_solver_kinds, 31, 32},
    {load_kinds_tail, 32, 32},
    {shape_size_one_value, 20, 32},
    {raise_law_flags, 20, 32},
    {poisson_flag_v20, 20, 32},
    {solid_values_everywhere, 20, 32},
};

#undef ONE
#undef PART
#undef OMIT

constexpr Layout kLayout6{kRows6, kRecodes6};
constexpr Layout kLayout5{kRows5, kRecodes5};
constexpr Layout kLayout2{kRows2, kRecodes2};

// ---- the versions ----

struct Version {
    const char* magic;
    int code;
    const Layout* layout;
    int length;  // the least length of a file of the version
};

constexpr Version kVersions[] = {
    {"SET2.0", 20, &kLayout2, 148}, {"SET3.0", 30, &kLayout2, 152}, {"SET3.1", 31, &kLayout2, 172},
    {"SET3.2", 32, &kLayout2, 216}, {"SET5.0", 50, &kLayout5, 580}, {"SET5.2", 52, &kLayout5, 752},
    {"SET6.0", 60, &kLayout6, 900}, {"SET6.1", 61, &kLayout6, 1216}, {"SET6.2", 62, &kLayout6, 1660},
    {"SET7.0", 70, &kLayout6, 1660}, {"SET8.0", 80, &kLayout6, 1664}, {"SET9.0", 90, &kLayout6, 1676},
    {"SET100", 100, &kLayout6, 1680},
};

constexpr int layout_length(const Layout& layout, int code) {
    int n = 8;
    for (const Row& r : layout.rows)
        if (r.since <= code) n += r.count * (r.real ? 8 : 4);
    return n;
}

constexpr bool lengths_agree() {
    for (const Version& v : kVersions)
        if (layout_length(*v.layout, v.code) != v.length) return false;
    return layout_length(kLayout6, 130) == 2060;
}
static_assert(lengths_agree(), "every layout's rows add up to its length");

const Version* find_version(int code, const Layout& layout) {
    for (const Version& v : kVersions)
        if (v.code == code && v.layout == &layout) return &v;
    return nullptr;
}

// The one routine: the rows of the version in order, then its recodes when every row was read in full.
int read_layout(std::FILE* fp, const Layout& layout, int code, PRJform_set* set) {
    if (!fp || !set || !find_version(code, layout)) return -1;
    BinReader r;
    if (!r.attach(fp)) return -1;
    char* base = reinterpret_cast<char*>(set);
    for (const Row& row : layout.rows) {
        if (row.since > code) continue;
        if (row.real)
            r.f64s(reinterpret_cast<double*>(base + row.offset), static_cast<size_t>(row.count));
        else
            r.i32s(reinterpret_cast<int32_t*>(base + row.offset), static_cast<size_t>(row.count));
    }
    if (!r.ok()) return -1;
    for (const Recode& rc : layout.recodes)
        if (code >= rc.from && code <= rc.to) rc.apply(*set);
    return K_SUCCESS;
}

}  // namespace

int set_version_code(const char* magic) {
    if (!magic) return 0;
    for (const Version& v : kVersions)
        if (std::strncmp(magic, v.magic, 6) == 0) return v.code;
    return 0;
}

int read_set_layout(std::FILE* fp, int code, PRJform_set* set) {
    switch (code) {
        case 100: return KZfiles_convert_set_v100(fp, set);
        case 90: return KZfiles_convert_set_v90(fp, set);
        case 80: case 70: case 62: return KZfiles_convert_set_v80(fp, code, set);
        case 61: return KZfiles_convert_set_v61(fp, set);
        case 60: return KZfiles_convert_set_v60(fp, set);
        case 52: case 50: return KZfiles_convert_set_v50(fp, code, set);
        case 32: case 31: case 30: case 20: return KZfiles_convert_set_v20(fp, code, set);
        default: return -1;
    }
}

}  // namespace kz::files

int KZfiles_convert_set_v100(std::FILE* fp, PRJform_set* set) {
    return kz::files::read_layout(fp, kz::files::kLayout6, 100, set);
}
int KZfiles_convert_set_v90(std::FILE* fp, PRJform_set* set) {
    return kz::files::read_layout(fp, kz::files::kLayout6, 90, set);
}
int KZfiles_convert_set_v80(std::FILE* fp, int code, PRJform_set* set) {
    if (code != 62 && code != 70 && code != 80) return -1;
    return kz::files::read_layout(fp, kz::files::kLayout6, code, set);
}
int KZfiles_convert_set_v61(std::FILE* fp, PRJform_set* set) {
    return kz::files::read_layout(fp, kz::files::kLayout6, 61, set);
}
int KZfiles_convert_set_v60(std::FILE* fp, PRJform_set* set) {
    return kz::files::read_layout(fp, kz::files::kLayout6, 60, set);
}
int KZfiles_convert_set_v50(std::FILE* fp, int code, PRJform_set* set) {
    return kz::files::read_layout(fp, kz::files::kLayout5, code, set);
}
int KZfiles_convert_set_v20(std::FILE* fp, int code, PRJform_set* set) {
    return kz::files::read_layout(fp, kz::files::kLayout2, code, set);
}
