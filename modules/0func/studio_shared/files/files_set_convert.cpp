// Upgrade of a settings file of an older version to the current one, in place.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "KZfiles.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "files_set_layouts.h"

namespace {

// Brings an older settings file up to the SET130 record. The record is zeroed and given defaults,
// then the layout reader for the file's version overwrites the fields that version holds and
// recodes old values. The result goes out under the new magic. The same defaults also serve
// KZfiles_new_set_default, which builds a fresh record without any file.
template <class T, size_t N>
void fill(T (&field)[N], T value) {
    std::fill(std::begin(field), std::end(field), value);
}

struct File {
    std::FILE* fp = nullptr;
    // Covers the early returns of the conversion, which leave with the file still open.
    ~File() {
        if (fp) std::fclose(fp);
    }
};

}  // namespace

// Sets only the fields listed and leaves the rest as they are, so both callers hand in a zeroed
// record.
int KZfiles_convert_set_default(PRJform_set* set) {
    if (!set) return -1;
    PRJform_set& s = *set;
    // T is deduced from the array and the value alike, so the literal must match the element type:
    // 4 for an int array, 4.0 for a double one.
    fill(s.sh_iso1, 4);
    fill(s.sh_iso2, 3);
    fill(s.sh_iso3, 0.5);
    s.so_auto = 1;
    s.so_base = 4.0;
    s.so_min = 3.0;
    s.so_max = 5.0;
    fill(s.so_mag, 1.0);
    fill(s.so_maxsiz, 3.0);
    s.so_criterion = 1.0;
    s.so_corenum = 1;
    s.ftw_global_idealsize = 4.0;
    s.ftw_global_tolerance = 0.1;
    fill(s.ftw_idealsize, 4.0);
    fill(s.ftw_tolerance, 0.1);
    s.ftw_stop_energy = 80.0;
    s.ftw_max_iter = 100;
    s.b_dens_a = 0.945;
    s.b_dens_val1 = 3.0e-8;
    s.b_dens_val2 = 2.0e-6;
    s.b_yong_val1 = 1.5;
    s.b_yong_val2 = 5000.0;
    s.b_yieldlim = 1;
    s.b_yieldfunc = 2;
    s.b_ten_rel = 1.0;
    s.b_com_rel = 1.0;
    s.b_brstrain = 3000.0;
    s.bsh_dens_val1 = 3.0e-8;
    s.bsh_dens_val2 = 2.0e-6;
    s.bsh_yong_val1 = 1.5;
    s.bsh_yong_val2 = 5000.0;
    s.bsh_yieldfunc = 2;
    s.bsh_ten_rel = 1.0;
    s.bsh_com_rel = 1.0;
    s.bsh_brstrain = 3000.0;
    s.oso_yieldfunc = 2;
    s.oso_ten_rel = 1.0;
    s.oso_com_rel = 1.0;
    s.oso_brstrain = 3000.0;
    s.osh_yieldfunc = 2;
    s.osh_ten_rel = 1.0;
    s.osh_com_rel = 1.0;
    s.osh_brstrain = 3000.0;
    s.gap_interval = 0.1;
    s.gap_select_l = 1;
    s.gap_param_l = 0.3;
    s.gap_coeff = 0.3;
    s.rubb_c1 = 0.1;
    s.rubb_c2 = 0.1;
    s.rubb_young = 100.0;
    s.rubb_density = 1.0e-7;
    s.total_time = 0.05;
    s.sloopauto = 1;
    s.thres_range = 0.001;
    s.outputstep = 1;
    s.outputtime = 1.0;
    s.solv_kind = 1;
    s.solv_corenum = 1;
    s.solv_mem = 256;
    s.break_strain = 3000.0;
    s.preprocess = 1;
    s.preprocess2 = 1;
    s.coeff_dec = 1.0;
    s.solalpha = 0.07;
    s.brkloop = 7;
    s.tochloop = 10;
    s.substep = 10;
    s.limden = 1;
    s.limden_mult = 0.001;
    fill(s.out_nditem, 1);
    fill(s.out_clitem, 1);
    return K_SUCCESS;
}

int KZfiles_new_set_default(PRJform_set* set) {
    if (!set) return -1;
    std::memset(static_cast<void*>(set), 0, sizeof *set);
    KZfiles_convert_set_default(set);
    std::memcpy(set->magic, "SET130", 6);
    // Set only for new records, because every old layout has a meshertype row that supplies the
    // value.
    set->meshertype = 2;
    return 1;
}

// The new file is written beside the old one under the old name with ".tt" appended and renamed over it in one
// step, so the settings file is at every moment either the old one or the whole new one.
int KZfiles_convert_set(const char* name) {
    char buf[KZ_PATH_LEN] = {};
    if (KZfutil_get_filname(name, ".set", buf) != 1) return -1;
    const std::string path = buf;
    const std::string temp = path + ".tt";
    // The terminator needs a place too, so a name of exactly KZ_PATH_LEN characters is refused.
    if (temp.size() >= KZ_PATH_LEN) return -1;

    File f;
    f.fp = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives 0, which callers can tell from the -1 of a failed
    // conversion.
    if (!f.fp) return 0;
    PRJform_set set{};
    // Must come before the layout is read. A SET3.0 file has no b_dens_a, whose row starts at code
    // 31, so 0.945 stays; a SET3.1 file replaces it.
    KZfiles_convert_set_default(&set);
    if (std::fseek(f.fp, 0, SEEK_SET) != 0 || std::fread(set.magic, 1, 8, f.fp) != 8) return -1;
    // A current file is left unwritten, so converting twice changes nothing more.
    if (std::strncmp(set.magic, "SET130", 6) == 0) return K_SUCCESS;
    const int code = kz::files::set_version_code(set.magic);
    if (code == 0) return -1;
    if (kz::files::read_set_layout(f.fp, code, &set) != K_SUCCESS) return -1;
    std::fclose(f.fp);
    // Keeps the destructor from closing the handle a second time.
    f.fp = nullptr;

    // All the magic bytes are cleared, or the last two read from the old file would follow the new
    // six.
    std::memset(set.magic, 0, sizeof set.magic);
    std::memcpy(set.magic, "SET130", 6);
    if (KZforms_write_set(temp.c_str(), &set) != K_SUCCESS) return -1;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return -1;
    }
    return K_SUCCESS;
}
