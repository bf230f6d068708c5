// Module read_mdbase: the material database. Reads the basic and the user material database files, lists
// their materials in the output group "info" behind a first entry for values typed by hand, and publishes the
// constants of one entry on request.
//
// Material database file (text, read in pieces of at most 499 characters, each piece a line of its own):
//   lines beginning with '#' and lines shorter than 5 characters (line end included) are skipped anywhere;
//   the header is the first line whose first token begins with "MATERIAL-DATABASE", its second field the
//   number of materials n; every line before it is ignored;
//   then n material lines: name poisson young density stress yield relax ybase bstrain
//   (ybase and bstrain are taken only when all nine fields are there, else 2 and 3000.0).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ixforms/KZixforms_text.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "arr.h"
#include "err.h"
#include "inout/common/inout_text.h"
#include "om.h"
#include "rd_mbase.h"

namespace {

constexpr int kNameSlot = 100;      // bytes of one name slot: 99 characters and the terminator
constexpr int kPieceSize = 500;     // a line is read in pieces of at most 499 characters
constexpr int kShortLine = 5;       // lines shorter than this (line end included) are skipped
constexpr int kDefaultYbase = 2;
constexpr double kDefaultBstrain = 3000.0;
const char kHeader[] = "MATERIAL-DATABASE";

// The module's parameters on one of its objects; reports name the module on the error channel too.
KZmodule_params params(OMobj_id group) { return KZmodule_params(group, "read_mdbase", true); }

void report(const char* text) { params(OMnull_obj).fail(text); }

bool skipped_line(const char* line) {
    return line[0] == '#' || std::strlen(line) < static_cast<size_t>(kShortLine);
}

// The next line piece that is not skipped; false at the end of the file.
bool next_line(std::FILE* fp, char* buf) {
    while (kz::inout::read_piece(fp, buf, kPieceSize))
        if (!skipped_line(buf)) return true;
    return false;
}

// The float64 arrays of "info" in the order of the file's fields 2 to 7, then field 9.
const char* const kRealArrays[] = {"poissonArr", "youngArr", "densityArr", "stressArr", "yieldArr", "relaxArr"};
const char* const kRealValues[] = {"poisson", "young", "density", "stress", "yield", "relax"};

// Working arrays of one database file.
struct MaterialList {
    int count = 0;
    char* names = nullptr;                // count slots of kNameSlot bytes
    double* reals[6] = {};                // fields 2 to 7
    int* ybase = nullptr;                 // field 8
    double* bstrain = nullptr;            // field 9

    void release() {
        std::free(names);
        names = nullptr;
        for (double*& r : reals) {
            std::free(r);
            r = nullptr;
        }
        std::free(ybase);
        ybase = nullptr;
        std::free(bstrain);
        bstrain = nullptr;
        count = 0;
    }
};

int get_file(const char* path, MaterialList& out) {
    return KZfunc_read_mdbase_get_file(path, &out.count, &out.names, &out.reals[0], &out.reals[1], &out.reals[2],
                                       &out.reals[3], &out.reals[4], &out.reals[5], &out.ybase, &out.bstrain);
}

// Writes one array of "info": entry 0 is 0, then the basic file's values, then the user file's values.
template <class T>
bool write_array(OMobj_id info, const char* name, int om_type, T value0, const T* basic, int nbasic, const T* user,
                 int nuser) {
    OMobj_id arr = OMfind_subobj(info, OMstr_to_name(name), OM_OBJ_RW);
    int type = om_type;
    void* p = nullptr;
    xp_long n = 0;
    if (OMis_null_obj(arr) || OMget_array_sz_n(arr, &type, &p, &n, OM_GET_ARRAY_RW) != OM_STAT_SUCCESS || !p)
        return false;
    if (n < 1 + static_cast<xp_long>(nbasic) + nuser) {
        ARRfree_f(p, __FILE__, __LINE__);
        return false;
    }
    T* v = static_cast<T*>(p);
    v[0] = value0;
    for (int i = 0; i < nbasic; ++i) v[1 + i] = basic[i];
    for (int i = 0; i < nuser; ++i) v[1 + nbasic + i] = user[i];
    ARRfree_f(p, __FILE__, __LINE__);
    return true;
}

// Reads entry index of one array of "info" into value.
template <class T>
bool read_entry(OMobj_id info, const char* name, int om_type, int index, T& value) {
    OMobj_id arr = OMfind_subobj(info, OMstr_to_name(name), OM_OBJ_RD);
    int type = om_type;
    void* p = nullptr;
    xp_long n = 0;
    if (OMis_null_obj(arr) || OMget_array_sz_n(arr, &type, &p, &n, OM_GET_ARRAY_RD) != OM_STAT_SUCCESS || !p)
        return false;
    const bool ok = index < n;
    if (ok) value = static_cast<T*>(p)[index];
    ARRfree_f(p, __FILE__, __LINE__);
    return ok;
}

}  // namespace

int KZfunc_read_mdbase_get_file(const char* path, int* count, char** names, double** poisson, double** young,
                                double** density, double** stress, double** yield, double** relax, int** ybase,
                                double** bstrain) {
    double** reals[6] = {poisson, young, density, stress, yield, relax};
    *count = 0;
    *names = nullptr;
    for (double** r : reals) *r = nullptr;
    *ybase = nullptr;
    *bstrain = nullptr;

    std::FILE* fp = path ? FILEfopen(path, "rt") : nullptr;
    if (!fp) {
        report("can't open database file");
        return -1;
    }
    char line[kPieceSize];
    int n = 0;
    bool header = false;
    while (!header && next_line(fp, line)) {
        const char* after = nullptr;
        std::string token = kz::inout::first_token(line, &after);
        if (token.compare(0, sizeof kHeader - 1, kHeader) != 0) continue;
        header = true;
        int32_t v = 0;
        if (kz::parse_int32(after, v)) n = v;
    }
    if (!header || n < 1) {
        std::fclose(fp);
        return 1;
    }

    // every material takes a line of at least kShortLine bytes: a count the rest of the file cannot hold
    // fails as a short table, before anything is allocated for it
    const long here = std::ftell(fp);
    std::fseek(fp, 0, SEEK_END);
    const long end = std::ftell(fp);
    std::fseek(fp, here, SEEK_SET);
    const bool fits = here >= 0 && end >= here && static_cast<long long>(n) * kShortLine <= end - here;

    MaterialList list;
    if (fits) {
        list.names = static_cast<char*>(std::calloc(static_cast<size_t>(n), kNameSlot));
        for (double*& r : list.reals) r = static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
        list.ybase = static_cast<int*>(std::calloc(static_cast<size_t>(n), sizeof(int)));
        list.bstrain = static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
        bool all = list.names && list.ybase && list.bstrain;
        for (double* r : list.reals) all = all && r;
        if (!all) {
            list.release();
            std::fclose(fp);
            report("memory allocation failure!");
            return -1;
        }
    }

    int nread = 0;
    while (fits && nread < n && next_line(fp, line)) {
        const char* p = line;
        std::string name = kz::inout::first_token(p, &p);
        kz::inout::cut_at_char(name, kNameSlot - 1);
        std::memcpy(list.names + static_cast<size_t>(nread) * kNameSlot, name.data(), name.size());
        double v[6] = {0, 0, 0, 0, 0, 0};
        int fields = name.empty() ? 0 : 1;
        for (int k = 0; k < 6 && fields == 1 + k && kz::parse_real(p, v[k]); ++k) ++fields;
        int32_t yb = 0;
        double bs = 0;
        if (fields == 7 && kz::parse_int32(p, yb)) ++fields;
        if (fields == 8 && kz::parse_real(p, bs)) ++fields;
        for (int k = 0; k < 6; ++k) list.reals[k][nread] = v[k];
        list.ybase[nread] = fields == 9 ? yb : kDefaultYbase;
        list.bstrain[nread] = fields == 9 ? bs : kDefaultBstrain;
        ++nread;
    }
    std::fclose(fp);
    if (nread < n) {
        list.release();
        report("define TABLE unknown.");
        return -1;
    }
    *count = n;
    *names = list.names;
    for (int k = 0; k < 6; ++k) *reals[k] = list.reals[k];
    *ybase = list.ybase;
    *bstrain = list.bstrain;
    return 1;
}

int KZfunc_read_material_dbase_read(const char* basicfile, const char* userfile, OMobj_id info) {
    const char* hand = KZlang_text("Arbitrary", "任意入力");
    if (!params(info).set("mdata", 0)) return -1;
    if (!userfile || std::strlen(userfile) < 3) return 1;

    MaterialList basic, user;
    int rc = 1;
    if (get_file(basicfile, basic) != 1) {
        report("KZfunc_read_mdbase_get_file(basicfile)");
        rc = -1;
    } else if (get_file(userfile, user) != 1) {
        report("KZfunc_read_mdbase_get_file(userfile)");
        rc = -1;
    }
    const int mdata = 1 + basic.count + user.count;
    if (rc == 1 && OMset_name_int_val(info, OMstr_to_name("mdata"), mdata) != OM_STAT_SUCCESS) {
        params(info).fail_set("mdata");
        rc = -1;
    }
    if (rc == 1) {
        OMobj_id names = OMfind_subobj(info, OMstr_to_name("nameArr"), OM_OBJ_RW);
        bool all = !OMis_null_obj(names);
        for (int i = 0; !OMis_null_obj(names) && i < mdata; ++i) {  // every entry is attempted
            const char* text = i == 0                  ? hand
                               : i <= basic.count      ? basic.names + static_cast<size_t>(i - 1) * kNameSlot
                                                       : user.names + static_cast<size_t>(i - 1 - basic.count) * kNameSlot;
            if (OMset_str_array_val(names, i, text) != OM_STAT_SUCCESS) all = false;
        }
        if (!all) {
            params(info).fail_set("nameArr");
            rc = -1;
        }
    }
    for (int k = 0; rc == 1 && k < 6; ++k) {
        if (!write_array(info, kRealArrays[k], OM_TYPE_DOUBLE, 0.0, basic.reals[k], basic.count, user.reals[k],
                         user.count)) {
            params(info).fail_set(kRealArrays[k]);
            rc = -1;
        }
    }
    if (rc == 1 && !write_array(info, "ybaseArr", OM_TYPE_INT, 0, basic.ybase, basic.count, user.ybase, user.count)) {
        params(info).fail_set("ybaseArr");
        rc = -1;
    }
    if (rc == 1 &&
        !write_array(info, "bstrainArr", OM_TYPE_DOUBLE, 0.0, basic.bstrain, basic.count, user.bstrain, user.count)) {
        params(info).fail_set("bstrainArr");
        rc = -1;
    }
    basic.release();
    user.release();
    return rc;
}

int KZfunc_read_material_dbase_set(int index, OMobj_id info) {
    int mdata = 0;
    if (!params(info).get("mdata", mdata)) return -1;
    if (index < 0 || index >= mdata) return 1;

    // an entry that cannot be read is reported in the words of the list's write, "set parameter(<array>)"
    char name[kNameSlot];
    char* p = name;
    if (OMget_str_array_val(OMfind_subobj(info, OMstr_to_name("nameArr"), OM_OBJ_RD), index, &p, kNameSlot) !=
        OM_STAT_SUCCESS) {
        return params(info).fail_set("nameArr", -1);
    }
    double reals[6] = {};
    for (int k = 0; k < 6; ++k) {
        if (!read_entry(info, kRealArrays[k], OM_TYPE_DOUBLE, index, reals[k])) {
            return params(info).fail_set(kRealArrays[k], -1);
        }
    }
    int ybase = 0;
    if (!read_entry(info, "ybaseArr", OM_TYPE_INT, index, ybase)) {
        return params(info).fail_set("ybaseArr", -1);
    }
    double bstrain = 0;
    if (!read_entry(info, "bstrainArr", OM_TYPE_DOUBLE, index, bstrain)) {
        return params(info).fail_set("bstrainArr", -1);
    }
    for (int k = 0; k < 6; ++k) {
        if (OMset_name_real_val(info, OMstr_to_name(kRealValues[k]), reals[k]) != OM_STAT_SUCCESS) {
            return params(info).fail_set(kRealValues[k], -1);
        }
    }
    if (!params(info).set("ybase", ybase)) return -1;
    if (!params(info).set("bstrain", bstrain)) return -1;
    return 1;
}

int KZread_mdbase_update(OMobj_id obj, unsigned, int seq_num) {
    OMobj_id fname_id = OMfind_subobj(obj, OMstr_to_name("filename"), OM_OBJ_RD);
    std::string userfile, basicfile;  // unreadable values count as empty
    kz::inout::get_str(fname_id, userfile, 512);
    kz::inout::get_name_str(obj, "basicfile", basicfile, 512);

    int mdata_no = 0, go_set = 0, go_read = 0;
    if (!params(obj).get("mdata_no", mdata_no)) return 0;
    OMobj_id go_set_id = OMfind_subobj(obj, OMstr_to_name("go_set"), OM_OBJ_RD);
    if (OMget_int_val(go_set_id, &go_set) != OM_STAT_SUCCESS) {
        return params(obj).fail_get("go_set");
    }
    OMobj_id go_read_id = OMfind_subobj(obj, OMstr_to_name("go_read"), OM_OBJ_RD);
    if (OMget_int_val(go_read_id, &go_read) != OM_STAT_SUCCESS) {
        return params(obj).fail_get("go_read");
    }
    OMobj_id info = OMfind_subobj(obj, OMstr_to_name("info"), OM_OBJ_RW);

    const bool read = (OMchanged(fname_id, seq_num) && userfile.size() > 1 && basicfile.size() > 1) ||
                      (OMchanged(go_read_id, seq_num) && go_read != 0);
    if (read) {
        if (KZfunc_read_material_dbase_read(basicfile.c_str(), userfile.c_str(), info) != 1) {
            report("KZfunc_read_material_dbase_read");
            return 0;
        }
        return 1;
    }
    if (OMchanged(go_set_id, seq_num) && go_set != 0) {
        if (KZfunc_read_material_dbase_set(mdata_no, info) != 1) {
            report("KZfunc_read_material_dbase_set");
            return 0;
        }
    }
    return 1;
}
