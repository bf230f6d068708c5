// Phantom file into and from the phantom group, and the upgrade of phantom files of older versions.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "KZfiles.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_phan.h"
#include "futil/KZfutil.h"
#include "files_internal.h"
#include "vacs/KZvacs.h"

namespace kz::files {

namespace {

struct PhanRecord {
    PRJform_phan rec{};
    ~PhanRecord() { KZforms_free_phan(&rec); }
};

// The in-memory arrays of a phantom record, for the writer and the upgrades.
struct PhanArrays {
    std::vector<int32_t> slicearr, setrod, coord, pixel, gused;
    std::vector<double> rodarr, average;
    void size(PRJform_phan& p) {
        const size_t s = p.nslice > 0 ? size_t(p.nslice) : 0, r = p.nrod > 0 ? size_t(p.nrod) : 0, m = s * r;
        slicearr.resize(s), rodarr.resize(r);
        setrod.resize(m), coord.resize(2 * m), pixel.resize(m), average.resize(m), gused.resize(m);
        p.slicearr = s ? slicearr.data() : nullptr;
        p.rodarr = r ? rodarr.data() : nullptr;
        p.setrod = m ? setrod.data() : nullptr;
        p.coord = m ? coord.data() : nullptr;
        p.pixel = m ? pixel.data() : nullptr;
        p.average = m ? average.data() : nullptr;
        p.gused = m ? gused.data() : nullptr;
    }
};

// A phantom file of layout PHN3.5 or PHN3.0 (PHN6.2 without the phantom type).
bool read_old(const std::string& path, const char* magic, PRJform_phan& p, PhanArrays& a) {
    BinReader r;
    if (!r.open(path) || !read_magic(r, magic, 6) || !r.i32s(p.setting, 3) || !r.i32(p.nslice) || p.nslice < 0 ||
        !r.fits(p.nslice, 4))
        return false;
    p.nrod = 0;
    a.size(p);
    if (!r.i32s(a.slicearr.data(), a.slicearr.size()) || !r.i32(p.nrod) || p.nrod < 0 || !r.fits(p.nrod, 8)) return false;
    if (p.nslice > 0 && !r.fits(int64_t{p.nslice} * p.nrod, 28)) return false;
    a.size(p);
    if (!r.f64s(a.rodarr.data(), a.rodarr.size())) return false;
    for (size_t i = 0; i < a.setrod.size(); ++i)
        if (!r.i32(a.setrod[i]) || !r.i32s(&a.coord[2 * i], 2) || !r.i32(a.pixel[i]) || !r.f64(a.average[i]) ||
            !r.i32(a.gused[i]))
            return false;
    return r.f64s(p.xsize, 2) && r.f64s(p.ysize, 2) && r.f64(p.a) && r.f64(p.b) && r.i32s(p.ct_range, 2) &&
           r.i32(p.zero_dens);
}

// Reads an old file, shifts PHN3.0 slice numbers and coordinates by the CT crop box, and writes the current
// layout under a temporary name that then replaces the file (the old file is untouched on any failure).
int convert(const char* name, const char* magic, bool from_crop) {
    std::string path;
    if (!name || !kz::filname(name, ".phan", path)) return -1;
    int32_t shift[3] = {0, 0, 0};
    if (from_crop) {
        std::string ctm;
        PRJform_ctm c{};
        int32_t len = 0;
        if (!kz::filname(name, ".ctm", ctm) || KZforms_read_ctm_head(ctm.c_str(), &c, &len) != 1) {
            KZforms_free_ctm(&c);
            return -1;
        }
        shift[0] = c.iminmax[0], shift[1] = c.jminmax[0], shift[2] = c.kminmax[0];
        KZforms_free_ctm(&c);
    }
    if (!kz::is_regular_file(path)) return 0;
    PRJform_phan p{};
    PhanArrays a;
    if (!read_old(path, magic, p, a)) return -1;
    std::memcpy(p.magic, "PHN6.2\0\0", 8);
    p.phantype = 0;
    for (int32_t& s : a.slicearr) s += shift[2];
    for (size_t i = 0; i < a.setrod.size(); ++i) a.coord[2 * i] += shift[0], a.coord[2 * i + 1] += shift[1];
    return KZforms_write_phan(path.c_str(), &p) == 1 ? 1 : -1;
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_read_phan(const char* path, OMobj_id phaninf) {
    PhanRecord h;
    if (!path || KZforms_read_phan(path, &h.rec) != 1) return -1;
    const PRJform_phan& p = h.rec;
    if (KZvacs_set_phaninf_setting(phaninf, p.phantype, p.setting) != 1 ||
        KZvacs_set_phaninf_nslice(phaninf, p.nslice) != 1)
        return -1;
    if (p.nslice > 0) {
        int* s = nullptr;
        const bool ok = KZvacs_setp_phaninf_slicearr(phaninf, &s) == 1 && s && holds(phaninf, "slicearr", p.nslice);
        if (ok) std::memcpy(s, p.slicearr, 4 * size_t(p.nslice));
        KZvacs_free_array(s);
        if (!ok) return -1;
    }
    if (KZvacs_set_phaninf_nrod(phaninf, p.nrod) != 1) return -1;
    if (p.nrod > 0) {
        double* r = nullptr;
        const bool ok = KZvacs_setp_phaninf_rodarr(phaninf, &r) == 1 && r && holds(phaninf, "rodarr", p.nrod);
        if (ok) std::memcpy(r, p.rodarr, 8 * size_t(p.nrod));
        KZvacs_free_array(r);
        if (!ok) return -1;
    }
    const int64_t m = p.nslice > 0 && p.nrod > 0 ? int64_t{p.nslice} * p.nrod : 0;
    for (int64_t i = 0; i < m; ++i)
        if (KZvacs_set_phaninf_case(phaninf, int(i), p.setrod[i], p.coord + 2 * i, p.pixel[i], &p.average[i],
                                    p.gused[i]) != 1)
            return -1;
    return KZvacs_set_phaninf_graph(phaninf, p.xsize, p.ysize, &p.a, &p.b, p.ct_range, p.zero_dens) == 1 ? 1 : -1;
}

int KZfiles_write_phan(const char* path, OMobj_id phaninf) {
    if (!path) return -1;
    PRJform_phan p{};
    PhanArrays a;
    std::memcpy(p.magic, "PHN6.2\0\0", 8);
    int phantype = 0, nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_setting(phaninf, &phantype, p.setting) != 1 || KZvacs_get_phaninf_nslice(phaninf, &nslice) != 1)
        return -1;
    p.phantype = phantype;
    p.nslice = nslice;
    if (nslice > 0) {
        int* s = nullptr;
        const bool ok = KZvacs_getp_phaninf_slicearr(phaninf, &s) == 1 && s && holds(phaninf, "slicearr", nslice);
        if (ok) a.slicearr.assign(s, s + nslice);
        KZvacs_free_array(s);
        if (!ok) return -1;
    }
    if (KZvacs_get_phaninf_nrod(phaninf, &nrod) != 1) return -1;
    p.nrod = nrod;
    std::vector<int32_t> slices = a.slicearr;
    std::vector<double> rods;
    if (nrod > 0) {
        double* r = nullptr;
        const bool ok = KZvacs_getp_phaninf_rodarr(phaninf, &r) == 1 && r && holds(phaninf, "rodarr", nrod);
        if (ok) rods.assign(r, r + nrod);
        KZvacs_free_array(r);
        if (!ok) return -1;
    }
    a.size(p);
    std::copy(slices.begin(), slices.end(), a.slicearr.begin());
    std::copy(rods.begin(), rods.end(), a.rodarr.begin());
    for (size_t i = 0; i < a.setrod.size(); ++i) {
        int setrod = 0, pixel = 0, gused = 0, coord[2] = {};
        if (KZvacs_get_phaninf_case(phaninf, int(i), &setrod, coord, &pixel, &a.average[i], &gused) != 1) return -1;
        a.setrod[i] = setrod, a.pixel[i] = pixel, a.gused[i] = gused;
        a.coord[2 * i] = coord[0], a.coord[2 * i + 1] = coord[1];
    }
    int zero_dens = 0;
    if (KZvacs_get_phaninf_graph(phaninf, p.xsize, p.ysize, &p.a, &p.b, p.ct_range, &zero_dens) != 1) return -1;
    p.zero_dens = zero_dens;
    return KZforms_write_phan(path, &p) == 1 ? 1 : -1;
}

int KZfiles_convert_phan(const char* name) {
    std::string path;
    if (!name || !kz::filname(name, ".phan", path)) return -1;
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return 0;
    char magic[8];
    const bool got = std::fread(magic, 1, 8, fp) == 8;
    std::fclose(fp);
    if (!got) return -1;
    if (std::memcmp(magic, "PHN6.2", 6) == 0) return 1;
    if (std::memcmp(magic, "PHN3.5", 6) == 0) return KZfiles_convert_phan_v35(name) == 1 ? 1 : -1;
    if (std::memcmp(magic, "PHN3.0", 6) == 0) return KZfiles_convert_phan_v30(name) == 1 ? 1 : -1;
    return -1;
}

int KZfiles_convert_phan_v35(const char* name) { return convert(name, "PHN3.5", false); }
int KZfiles_convert_phan_v30(const char* name) { return convert(name, "PHN3.0", true); }
