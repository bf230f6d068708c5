// The system file's version upgrade and the patient file: its patient and DICOM parts into objects, the
// patient part written back, and the upgrade of older patient files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KZfiles.h"
#include "forms/KZforms_pai.h"
#include "arr.h"

namespace {

// ---- patient-position code ----

const char* const k_positions[8] = {"HFP", "HFS", "FFP", "FFS", "HFDR", "HFDL", "FFDR", "FFDL"};

// The first four texts are told apart by 3 characters, the next three by 4; anything else is code 7.
int position_code(const char* st) {
    for (int c = 0; c < 7; ++c)
        if (std::strncmp(st, k_positions[c], c < 4 ? 3 : 4) == 0) return c;
    return 7;
}

const char* position_text(int code) { return code >= 0 && code <= 6 ? k_positions[code] : "FFDL"; }

// A fixed text field as a terminated string.
template <size_t N>
std::string field_text(const char (&f)[N]) {
    return std::string(f, strnlen(f, N));
}

bool set_str(OMobj_id o, const char* name, const std::string& v) {
    return OMset_name_str_val(o, OMstr_to_name(name), v.c_str()) == 1;
}
bool set_int(OMobj_id o, const char* name, int v) { return OMset_name_int_val(o, OMstr_to_name(name), v) == 1; }
bool set_real(OMobj_id o, const char* name, double v) {
    return OMset_name_real_val(o, OMstr_to_name(name), v) == 1;
}

// A text object cut to the field's n - 1 characters and terminated; the fallback when it cannot be read.
template <size_t N>
void get_text(OMobj_id o, const char* name, char (&f)[N], const char* fallback) {
    char buf[N] = {};
    char* p = buf;
    std::memset(f, 0, N);
    if (OMget_name_str_val(o, OMstr_to_name(name), &p, static_cast<int>(N)) == 1)
        std::memcpy(f, buf, strnlen(buf, N - 1));
    else
        std::memcpy(f, fallback, std::strlen(fallback));
}

int get_int(OMobj_id o, const char* name, int fallback) {
    int v = 0;
    return OMget_name_int_val(o, OMstr_to_name(name), &v) == 1 ? v : fallback;
}

double get_real(OMobj_id o, const char* name, double fallback) {
    double v = 0;
    return OMget_name_real_val(o, OMstr_to_name(name), &v) == 1 ? v : fallback;
}

// n values into a double array object, only when it holds them all.
bool put_doubles(OMobj_id parent, const char* name, const double* v, int32_t n) {
    OMobj_id a = OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW);
    if (OMis_null_obj(a)) return false;
    int type = OM_TYPE_DOUBLE;
    void* p = nullptr;
    xp_long size = 0;
    if (OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_RW) != 1 || !p) return false;
    const bool ok = type == OM_TYPE_DOUBLE && size >= n;
    if (ok && n > 0) std::memcpy(p, v, sizeof(double) * static_cast<size_t>(n));
    ARRfree(p);
    return ok;
}

// The six filter values of the filter bit set: filter 3 takes the lowest of its three bits.
void filters(int32_t bits, int f[6]) {
    f[0] = bits & 1 ? 1 : 0;
    f[1] = bits & 2 ? 1 : 0;
    f[2] = bits & 4 ? 1 : (bits & 8 ? 2 : (bits & 16 ? 3 : 0));
    f[3] = bits & 32 ? 1 : 0;
    f[4] = bits & 64 ? 1 : 0;
    f[5] = bits & 128 ? 1 : 0;
}

// ---- old patient layouts ----

// The fields of a PAI2.0 (v52 false, v50 false) or PAI5.0 file after its magic; tables allocated with nslice
// values each once the file is known to hold them.
bool read_old_pai(kz::BinReader& r, bool v50, PRJform_pai* p) {
    if (v50) {
        r.i32(p->intype);
        r.i32(p->filtflags);
    }
    r.text(p->sopuid, 64);
    r.i32(p->nslice);
    r.text(p->dicomname, 64);
    r.text(p->ptname, 64);
    r.text(p->ptid, 64);
    r.i32(p->ptage);
    r.i32(p->ptsex);
    r.f32(p->ptheight);
    r.f32(p->ptweight);
    r.text(p->ptbirthd, 16);
    r.text(p->stdate, 16);
    r.i32(p->strl);
    r.i32(p->stlocate);
    r.text(p->st, 16);
    r.text(p->stname, 64);
    r.f64(p->pixelx);
    r.f64(p->pixely);
    // both tables and the 40 bytes after them
    if (!r.ok() || p->nslice < 0 || !r.fits(p->nslice, 16) || r.remaining() - 16ull * p->nslice < 40) return false;
    if (do_K_ALLOC(&p->thick, 8, p->nslice) != K_SUCCESS || do_K_ALLOC(&p->position, 8, p->nslice) != K_SUCCESS)
        return false;
    const auto n = static_cast<size_t>(p->nslice);
    r.f64s(p->thick, n);
    r.f64s(p->position, n);
    r.i32(p->imrow);
    r.i32(p->imclm);
    r.i32(p->imbitalc);
    r.i32(p->imbitstr);
    r.i32(p->imhibit);
    r.f64(p->imrsclin);
    r.f64(p->imrsclsl);
    r.i32(p->pix_repre);
    return r.ok();
}

}  // namespace

int KZfiles_convert_system(int edition, const char* name) {
    std::string path;
    if (!name || !kz::filname(name, ".sys", path)) return -1;
    PRJform_sys sys{};
    if (KZforms_read_system(path.c_str(), &sys) != 1) return -1;
    if (std::memcmp(sys.magic, "SYS130", 6) == 0) return 1;
    // versions 5.2 and older, and a magic that names no known version, are refused
    if (sys.major <= 5) return -1;
    return KZforms_rewrite_system_edition(path.c_str(), edition) == 1 ? 1 : -1;
}

int KZfiles_read_pai(const char* path, OMobj_id patient) {
    PRJform_pai p{};
    if (!path || KZforms_read_pai(path, &p) != 1) return -1;
    KZforms_free_pai(&p);
    int failed = 0;
    failed += !set_str(patient, "ptname", field_text(p.ptname));
    failed += !set_str(patient, "ptid", field_text(p.ptid));
    failed += !set_int(patient, "ptage", p.ptage);
    failed += !set_int(patient, "ptsex", p.ptsex - 1);
    failed += !set_real(patient, "ptheight", p.ptheight);
    failed += !set_real(patient, "ptweight", p.ptweight);
    failed += !set_str(patient, "ptbirthd", field_text(p.ptbirthd));
    failed += !set_str(patient, "stdate", field_text(p.stdate));
    failed += !set_str(patient, "sthost", field_text(p.sthost));
    failed += !set_int(patient, "strl", p.strl - 1);
    failed += !set_int(patient, "stlocate", p.stlocate);
    failed += !set_int(patient, "st", position_code(field_text(p.st).c_str()));
    failed += !set_str(patient, "stname", field_text(p.stname));
    return failed == 0 ? 1 : -1;
}

int KZfiles_read_pai_dicom(const char* path, OMobj_id dicom) {
    PRJform_pai p{};
    if (!path || KZforms_read_pai(path, &p) != 1) return -1;
    int f[6];
    filters(p.filtflags, f);
    int failed = 0;
    failed += !set_str(dicom, "dicomname", field_text(p.dicomname));
    failed += !set_int(dicom, "intype", p.intype);
    const char* fnames[6] = {"filt1", "filt2", "filt3", "filt4", "filt5", "filt6"};
    for (int k = 0; k < 6; ++k) failed += !set_int(dicom, fnames[k], f[k]);
    failed += !set_str(dicom, "sopuid", field_text(p.sopuid));
    failed += !set_str(dicom, "maker", field_text(p.maker));
    failed += !set_str(dicom, "mseries", field_text(p.mseries));
    failed += !set_real(dicom, "radvoltage", p.radvoltage);
    failed += !set_real(dicom, "radtime", p.radtime);
    failed += !set_real(dicom, "radampere", p.radampere);
    failed += !set_real(dicom, "radamount", p.radamount);
    failed += !set_real(dicom, "radpower", p.radpower);
    failed += !set_real(dicom, "tiltdeg", p.tiltdeg);
    failed += !set_int(dicom, "nslice", p.nslice);
    failed += !set_real(dicom, "pixelx", p.pixelx);
    failed += !set_real(dicom, "pixely", p.pixely);
    failed += !set_real(dicom, "imrow", p.imrow);
    failed += !set_real(dicom, "imclm", p.imclm);
    failed += !set_real(dicom, "imbitalc", p.imbitalc);
    failed += !set_real(dicom, "imbitstr", p.imbitstr);
    failed += !set_real(dicom, "imhibit", p.imhibit);
    failed += !set_real(dicom, "imrsclin", p.imrsclin);
    failed += !set_real(dicom, "imrsclsl", p.imrsclsl);
    failed += !set_real(dicom, "pix_repre", p.pix_repre);
    // the per-slice tables only into arrays that hold nslice values
    const bool ok = failed == 0 && put_doubles(dicom, "thick", p.thick, p.nslice) &&
                    put_doubles(dicom, "position", p.position, p.nslice);
    KZforms_free_pai(&p);
    return ok ? 1 : -1;
}

int KZfiles_rewrite_pai(const char* path, OMobj_id patient) {
    PRJform_pai p{};
    if (!path || KZforms_read_pai(path, &p) != 1) return -1;
    get_text(patient, "ptname", p.ptname, "unknown");
    get_text(patient, "ptid", p.ptid, "unknown");
    p.ptage = get_int(patient, "ptage", 0);
    int v = 0;
    p.ptsex = OMget_name_int_val(patient, OMstr_to_name("ptsex"), &v) == 1 ? v + 1 : 3;
    p.ptheight = static_cast<float>(get_real(patient, "ptheight", 0.0));
    p.ptweight = static_cast<float>(get_real(patient, "ptweight", 0.0));
    get_text(patient, "ptbirthd", p.ptbirthd, "unknown");
    get_text(patient, "stdate", p.stdate, "unknown");
    get_text(patient, "sthost", p.sthost, "unknown");
    p.strl = OMget_name_int_val(patient, OMstr_to_name("strl"), &v) == 1 ? v + 1 : 3;
    // stored as the reader gives it, so a read followed by a rewrite keeps the value
    p.stlocate = get_int(patient, "stlocate", 0);
    std::memset(p.st, 0, sizeof p.st);
    const char* st = position_text(get_int(patient, "st", 7));
    std::memcpy(p.st, st, std::strlen(st));
    get_text(patient, "stname", p.stname, "unknown");
    const int rc = KZforms_write_pai(path, &p);
    KZforms_free_pai(&p);
    return rc == 1 ? 1 : -1;
}

int KZfiles_convert_pai(const char* name) {
    std::string path;
    if (!name || !kz::filname(name, ".pai", path)) return -1;
    const std::string tmp = path + ".tt";
    if (tmp.size() >= KZ_PATH_LEN) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    char magic[8];
    if (!r.bytes(magic, 8)) return -1;
    const bool v20 = std::memcmp(magic, "PAI2.0", 6) == 0, v50 = std::memcmp(magic, "PAI5.0", 6) == 0;
    if (std::memcmp(magic, "PAI5.2", 6) == 0) return 1;
    if (!v20 && !v50) return -1;
    PRJform_pai p{};
    const bool ok = read_old_pai(r, v50, &p);
    r.close();
    if (!ok) {
        KZforms_free_pai(&p);
        return -1;
    }
    std::memset(p.magic, 0, sizeof p.magic);
    std::memcpy(p.magic, "PAI5.2", 6);
    // the old file is replaced only once the new one is complete
    const bool written = KZforms_write_pai(tmp.c_str(), &p) == 1;
    KZforms_free_pai(&p);
    if (!written) return -1;
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return -1;
    }
    return 1;
}
