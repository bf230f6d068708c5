// Steps shared by the reader modules that deliver an open project to the network: parameters read by name,
// counts written by name, file names built from "filename", and the reset, read and changed flag of the
// analysis model. Every step reports its own failure as " <module> : Error!! <step>" and answers false.
#pragma once

#include <initializer_list>

#include "futil/KZfutil.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace kz::readers {

struct Module {
    const char* name;  // the module's name in its reports, as "read_after_geom"
    OMobj_id self;     // the module's own object

    // The module's parameters on an object of it (reports name the module on the error channel too).
    KZmodule_params params(OMobj_id group) const;
    void report(const char* step) const;
    // "get parameter(<member>)" / "set parameter(<member>)" of an access made by other means.
    void report_get(const char* member) const { params(self).fail_get(member); }
    void report_set(const char* member) const { params(self).fail_set(member); }
    // The sub-object of the module's object by name (null when there is none).
    OMobj_id sub(const char* name) const;
    // "filename" (at most 511 characters) into buf; false, nothing reported, when it cannot be read.
    bool filename(char (&buf)[KZ_PATH_LEN]) const;
    // An int parameter of the module's object; reported as "get parameter(<name>)".
    bool get_int(const char* name, int* v) const;
    // An int member of a group; reported as "set parameter(<name>)".
    bool set_int(OMobj_id group, const char* name, int v) const;
    // The counts of a group, each set to 0 in this order.
    bool zero_counts(OMobj_id group, std::initializer_list<const char*> names) const;
    // A step that returned r: true when r is 1, else reported with the step's text.
    bool step(int r, const char* text) const;
    // A project file's reader that returned r: true when r is 1, else reported with the reader's name followed by
    // the file's kind and path and whether it cannot be opened or is damaged (KZmodule_file_fault).
    bool file_step(int r, const char* reader, const char* path) const;
    // The property file's reader for the model of info that returned r, reported as KZfiles_prop_fault says.
    bool prop_step(int r, const char* prop, const KgeomAfterInfo info) const;

    // The analysis model emptied: the field "out" without cell sets and nodes, the model group "out2" with
    // every count 0 (its "changed" then 1) and, with trusses, "ntruss" 0 too.
    bool model_reset(OMobj_id out, OMobj_id out2, bool trusses) const;
    // The analysis model read from the geometry file with one of its coordinate sets; the bone axes rotated
    // into the analysis frame when baxis is not null.
    bool model_read(const char* geom, int coordset, OMobj_id out, OMobj_id out2, KgeomAfterInfo info,
                    OMobj_id baxis) const;
    // The model group's "changed": 1 when changed_type is non-zero, else 0.
    bool changed_flag(OMobj_id out2, int changed_type) const;
    // "nnodes", "nshell" and "nsolid" of the count group from the model read.
    bool model_counts(OMobj_id info, const KgeomAfterInfo model) const;
    // Load case i read from the load-case group; when it has nodes, its used flags in the time group follow
    // its type (see used_flags) and *has_nodes is true.
    bool case_used(OMobj_id force, OMobj_id times, int i, bool* has_nodes) const;
    // "force_grp", "limit_grp" and "veloc_grp" of the count group from the load-file read.
    bool case_counts(OMobj_id info, int nforce, int nlimit, int nveloc) const;
};

// The project file of one kind: "filename" with its extension replaced; false for an empty name.
bool project_file(const char* filename, const char* ext, char (&out)[KZ_PATH_LEN]);

// The flags of a load case by its type: 0 base, 1 rotation (and base when the first sum is at least 1e-20),
// 2 displacement, 3 pressure; none for any other type.
struct UsedFlags {
    int base = 0, rot = 0, disp = 0, pres = 0;
};
UsedFlags used_flags(int type, double first_sum);

}  // namespace kz::readers
