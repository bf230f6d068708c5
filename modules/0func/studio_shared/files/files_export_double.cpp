// One real parameter of an object written to a binary file as the eight bytes of a double.
#include <cstdio>

#include "misc/KZmisc.h"
#include "KZfiles.h"

int KZfiles_export_double(OMobj_id object, const char* name, std::FILE* file) {
    OMobj_id obj = OMfind_str_subobj(object, name, OM_OBJ_RD);
    if (OMis_null_obj(obj)) {
        do_K_CHECK(1, "OMis_null_obj(obj)", "files", 101, "KZfiles_export_double");
        return -1;
    }
    double val = 0.0;
    if (OMget_real_val(obj, &val) != OM_STAT_SUCCESS) {
        do_K_CHECK(1, "OMget_real_val(obj, &val) != OM_STAT_SUCCESS", "files", 102, "KZfiles_export_double");
        return -1;
    }
    if (!file || std::fwrite(&val, sizeof(double), 1, file) != 1) {
        do_K_CHECK(1, "fwrite(&val, sizeof(double), 1, fp) != 1", "files", 104, "KZfiles_export_double");
        return -1;
    }
    return K_SUCCESS;
}
