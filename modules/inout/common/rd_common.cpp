// Steps shared by the reader modules of an open project.
#include "rd_common.h"

#include <string>

#include "err.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::readers {

KZmodule_params Module::params(OMobj_id group) const { return KZmodule_params(group, name, true); }

void Module::report(const char* step) const { params(self).fail(step); }

OMobj_id Module::sub(const char* member) const { return OMfind_subobj(self, OMstr_to_name(member), OM_OBJ_RW); }

bool Module::filename(char (&buf)[KZ_PATH_LEN]) const {
    char* p = buf;
    buf[0] = 0;
    if (OMget_name_str_val(self, OMstr_to_name("filename"), &p, KZ_PATH_LEN) == OM_STAT_SUCCESS) return true;
    buf[0] = 0;
    return false;
}

bool Module::get_int(const char* member, int* v) const { return params(self).get(member, *v); }

bool Module::set_int(OMobj_id group, const char* member, int v) const { return params(group).set(member, v); }

bool Module::zero_counts(OMobj_id group, std::initializer_list<const char*> names) const {
    for (const char* n : names)
        if (!set_int(group, n, 0)) return false;
    return true;
}

bool Module::step(int r, const char* text) const {
    if (r == 1) return true;
    report(text);
    return false;
}

bool Module::file_step(int r, const char* reader, const char* path) const {
    if (r == 1) return true;
    report(KZmodule_file_fault(reader, path).c_str());
    return false;
}

bool Module::prop_step(int r, const char* prop, const KgeomAfterInfo info) const {
    if (r == 1) return true;
    report(KZfiles_prop_fault(prop, info).c_str());
    return false;
}

bool Module::model_reset(OMobj_id out, OMobj_id out2, bool trusses) const {
    const int zeros[3] = {0, 0, 0};
    return step(FLDset_ncell_sets(out, 0), "FLDset_ncell_sets") && step(FLDset_nnodes(out, 0), "FLDset_nnodes") &&
           step(KZvacs_set_geom_after_param(out2, 0, 0, 0, 0, zeros, zeros, 0), "KZvacs_set_geom_after_param") &&
           (!trusses || step(KZvacs_set_geom_after_truss_param(out2, zeros), "KZvacs_set_geom_after_truss_param"));
}

bool Module::model_read(const char* geom, int coordset, OMobj_id out, OMobj_id out2, KgeomAfterInfo info,
                        OMobj_id baxis) const {
    if (!file_step(KZfiles_read_geom_after(geom, coordset, out, out2, info), "KZfiles_read_geom_after", geom))
        return false;
    if (OMis_null_obj(baxis)) return true;
    return file_step(KZfiles_read_geom_after_baxis(geom, 1, baxis), "KZfiles_read_geom_after_baxis", geom);
}

bool Module::changed_flag(OMobj_id out2, int changed_type) const {
    return step(KZvacs_set_geom_after_changed(out2, changed_type ? 1 : 0), "KZvacs_set_geom_after_changed");
}

bool Module::model_counts(OMobj_id info, const KgeomAfterInfo model) const {
    return set_int(info, "nnodes", model[8]) && set_int(info, "nshell", model[9]) && set_int(info, "nsolid", model[10]);
}

bool Module::case_used(OMobj_id force, OMobj_id times, int i, bool* has_nodes) const {
    int type = 0, flags[3], nnodes = 0, subnum = 0;
    double units[3], matrix[16], rotate[3], displace = 0, sums[3];
    *has_nodes = false;
    if (!step(KZvacs_get_force_param(force, i, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace, sums),
              "KZvacs_get_force_param"))
        return false;
    if (nnodes < 1) return true;
    *has_nodes = true;
    const UsedFlags f = used_flags(type, sums[0]);
    return step(KZvacs_set_times_used(times, i, f.base, f.rot, f.disp, f.pres), "KZvacs_set_times_used");
}

bool Module::case_counts(OMobj_id info, int nforce, int nlimit, int nveloc) const {
    return set_int(info, "force_grp", nforce) && set_int(info, "limit_grp", nlimit) &&
           set_int(info, "veloc_grp", nveloc);
}

bool project_file(const char* filename, const char* ext, char (&out)[KZ_PATH_LEN]) {
    out[0] = 0;
    return KZfutil_get_filname(filename, ext, out) == 1;
}

UsedFlags used_flags(int type, double first_sum) {
    UsedFlags f;
    switch (type) {
        case 0: f.base = 1; break;
        case 1:
            f.rot = 1;
            if (first_sum >= 1e-20) f.base = 1;
            break;
        case 2: f.disp = 1; break;
        case 3: f.pres = 1; break;
        default: break;
    }
    return f;
}

}  // namespace kz::readers
