// The module "meshed_offset": moves the nodes of the analysis model by the displacements of the last result
// step of the project's ".Bdsp" file, so that an analysis can start from the deformed shape, and restores
// them from the ".geom" file of the saved project. The settings member "disp_nodes" says whether the model
// carries the offset.
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_geom.h"
#include "futil/KZfutil.h"
#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"

// Adds the last step's displacements to the field coordinates on "accept" and copies the saved
// coordinates back on "delete", both only when "disp_nodes" and the node counts allow it.
// KZmeshed_offset_update takes one way per call: a change of the settings or of the file name only
// refreshes "info" through init; otherwise accept or delete runs, the sequence number of its own
// write to setForm is stored, and init refreshes "info" again. The steps return 1 for done or
// nothing to do and -1 for a failure, which the update reports and turns into 0.
int KZmeshed_offset_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_meshed_offset_init(OMobj_id setForm, int has_name, int keep_error, OMobj_id info);
int KZfunc_meshed_offset_accept(const char* filename, OMobj_id iout, OMobj_id setForm, int* error_no);
int KZfunc_meshed_offset_delete(const char* orgname, OMobj_id iout, OMobj_id setForm);

namespace {

const char* const kName = "meshed_offset";

void report(const char* text) { KZmodule_error(kName, text); }

// Node count of a project's ".geom" file; 0 when it cannot be read.
int geom_nodes(const char* path) {
    PRJform_geom head;
    // Zeroed first because KZforms_free_geom runs on the record even when the read fails.
    std::memset(&head, 0, sizeof head);
    const int n = KZforms_read_geom_head(path, &head) == 1 ? head.nnodes : 0;
    KZforms_free_geom(&head);
    return n;
}

// The model's coordinates for writing, after the space dimension check. 1 or -1 after a report.
int writable_coord(OMobj_id iout, int nnodes, float** coord) {
    *coord = nullptr;
    int nspace = 0;
    if (FLDget_nspace(iout, &nspace) != 1) {
        report("FLDget_nspace");
        return -1;
    }
    if (nspace != 3) {
        report("nspace isnot 3.");
        return -1;
    }
    int size = 0;
    // Three floats per node are needed, so 100 nodes ask for a size of at least 300. On failure
    // the array is released here and the caller holds a null pointer; on success the caller must
    // release it with ARRfree.
    if (FLDget_coord(iout, coord, &size, OM_GET_ARRAY_RW) != 1 || !*coord || size < 3 * nnodes) {
        ARRfree(*coord);
        *coord = nullptr;
        report("FLDget_coord");
        return -1;
    }
    return 1;
}

}  // namespace

int KZfunc_meshed_offset_init(OMobj_id setForm, int has_name, int keep_error, OMobj_id info) {
    int disp_nodes = 0, offset_ok = 0;
    if (!KZmodule_get_int(kName, setForm, "disp_nodes", disp_nodes)) return -1;
    if (!KZmodule_get_int(kName, info, "offset_ok", offset_ok)) return -1;
    // An offset can be accepted only for unmoved nodes and a named project: "disp_nodes" 0 with a
    // name gives 1, "disp_nodes" 1 gives 0 with or without one.
    const int wanted = disp_nodes == 0 && has_name ? 1 : 0;
    if (offset_ok != wanted && !KZmodule_set_int(kName, info, "offset_ok", wanted)) return -1;
    // Without keep_error, a node count mismatch left by an earlier accept is cleared.
    if (!keep_error && !KZmodule_set_int(kName, info, "error_no", 0)) return -1;
    return 1;
}

// Returns 1 also when nothing is moved: an empty model, nodes that already carry the offset, or a
// node count unlike the saved mesh. Only the last sets *error_no, so the caller must look at both
// results. The coordinates are touched after every file has been read and checked, so a failed
// read leaves the model as it was.
int KZfunc_meshed_offset_accept(const char* filename, OMobj_id iout, OMobj_id setForm, int* error_no) {
    *error_no = 0;
    int nnodes = 0;
    if (FLDget_nnodes(iout, &nnodes) != 1) {
        report("FLDget_nnodes");
        return -1;
    }
    if (nnodes < 1) return 1;
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".geom", path) != 1) {
        report("KZfutil_get_filname(GEOM)");
        return -1;
    }
    // Taken before path is reused for the ".Bdsp" name. An unreadable ".geom" file counts as 0
    // nodes, which cannot equal nnodes here, so it ends as a mismatch and not as -1.
    const int gnodes = geom_nodes(path);
    int disp_nodes = 0;
    if (!KZmodule_get_int(kName, setForm, "disp_nodes", disp_nodes)) return -1;
    // Tested before the node counts, so a second accept neither adds the displacements again nor
    // raises a mismatch.
    if (disp_nodes != 0) return 1;
    if (nnodes != gnodes) {
        *error_no = 1;
        return 1;
    }

    if (KZfutil_get_filname(filename, ".Bdsp", path) != 1) {
        report("KZfutil_get_filname(SOLN)");
        return -1;
    }
    // The search gives a number of steps while the reader takes an index from 0: of 5 steps, the
    // last is read as 4.
    int32_t nsteps = 0;
    if (KZforms_search_bdsp(path, &nsteps) != 1) {
        report("KZforms_search_bdsp");
        return -1;
    }
    PRJform_bdsp step;
    std::memset(&step, 0, sizeof step);
    // the step must hold a displacement for every node of the model
    if (KZforms_read_step_bdsp(path, nsteps - 1, &step) != 1 || !step.disp || step.nnodes < nnodes) {
        KZforms_free_bdsp(&step);
        report("KZforms_read_step_bdsp");
        return -1;
    }
    float* coord = nullptr;
    if (writable_coord(iout, nnodes, &coord) != 1) {
        KZforms_free_bdsp(&step);
        return -1;
    }
    // Node n has its x, y, z at 3n to 3n + 2 in both arrays. Displacements beyond the model's node
    // count are ignored.
    for (int i = 0; i < 3 * nnodes; ++i) coord[i] += step.disp[i];
    ARRfree(coord);
    KZforms_free_bdsp(&step);
    // Set only after the nodes have moved; this flag blocks the next accept and lets delete
    // restore.
    return KZmodule_set_int(kName, setForm, "disp_nodes", 1) ? 1 : -1;
}

// Restores by overwriting with the saved coordinates instead of subtracting the step, so no
// rounding error remains and the ".Bdsp" file is not needed. A name under two characters, an empty
// or unmoved model, or another node count returns 1 and changes nothing.
int KZfunc_meshed_offset_delete(const char* orgname, OMobj_id iout, OMobj_id setForm) {
    if (!orgname || std::strlen(orgname) < 2) return 1;
    int nnodes = 0;
    if (FLDget_nnodes(iout, &nnodes) != 1) {
        report("FLDget_nnodes");
        return -1;
    }
    if (nnodes <= 0) return 1;
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(orgname, ".geom", path) != 1) {
        report("KZfutil_get_filname(GEOM)");
        return -1;
    }
    const int gnodes = geom_nodes(path);
    int disp_nodes = 0;
    if (!KZmodule_get_int(kName, setForm, "disp_nodes", disp_nodes)) return -1;
    if (disp_nodes == 0 || nnodes != gnodes) return 1;
    PRJform_geom geom;
    std::memset(&geom, 0, sizeof geom);
    // The count is checked again on the full read because the copy below takes exactly 3 * nnodes
    // floats from geom.coords.
    if (KZforms_read_geom(path, 1, &geom) != 1 || !geom.coords || geom.nnodes != nnodes) {
        KZforms_free_geom(&geom);
        report("KZforms_read_geom");
        return -1;
    }
    float* coord = nullptr;
    if (writable_coord(iout, nnodes, &coord) != 1) {
        KZforms_free_geom(&geom);
        return -1;
    }
    std::memcpy(coord, geom.coords, sizeof(float) * 3 * static_cast<size_t>(nnodes));
    ARRfree(coord);
    KZforms_free_geom(&geom);
    return KZmodule_set_int(kName, setForm, "disp_nodes", 0) ? 1 : -1;
}

namespace {

std::string get_str(OMobj_id obj, const char* name, bool* ok) {
    char* p = nullptr;
    *ok = OMget_name_str_val(obj, OMstr_to_name(name), &p, 0) == 1;
    // Copied before the free; a failed read or a null string becomes an empty one, and *ok tells
    // the failure apart.
    std::string s = *ok && p ? p : "";
    std::free(p);
    return s;
}

}  // namespace

int KZmeshed_offset_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    // 1. ports and parameters
    auto member = [&](const char* name, int mode) { return OMfind_subobj(obj, OMstr_to_name(name), mode); };
    const OMobj_id setForm = member("setForm", OM_OBJ_RW), info = member("info", OM_OBJ_RW);
    bool readable = false;
    const std::string filename = get_str(obj, "filename", &readable);
    const int has_name = readable && filename.size() > 2 ? 1 : 0;
    const std::string orgname = get_str(obj, "orgname", &readable);
    int accept = 0, del = 0, own_seq = 0;
    if (!KZmodule_get_int(kName, obj, "accept", accept) || !KZmodule_get_int(kName, obj, "delete", del)) return 0;
    OMget_name_int_val(obj, OMstr_to_name("setform_seq"), &own_seq);

    // 2. the step; a change of the settings that is only the module's own write of "disp_nodes" is none
    const bool settings_changed = OMchanged(setForm, seq_num) && OMget_obj_seq(setForm) != own_seq;
    auto init = [&](int keep_error) {
        if (KZfunc_meshed_offset_init(setForm, has_name, keep_error, info) == 1) return 1;
        report("KZfunc_meshed_offset_init");
        return 0;
    };
    auto note_own_write = [&] {
        if (!KZmodule_set_int(kName, obj, "setform_seq", OMget_obj_seq(setForm))) return false;
        return true;
    };
    // Returns at once, so an accept or delete that arrives together with such a change is not
    // carried out in this update.
    if (settings_changed || (OMchanged(member("filename", OM_OBJ_RD), seq_num) && has_name)) return init(0);
    const OMobj_id iout = member("iout", OM_OBJ_RW);
    const KZmodule_own_writes own(obj);
    if (KZmodule_triggered(member("accept", OM_OBJ_RD), seq_num, accept)) {
        int error_no = 0;
        const int rc = KZfunc_meshed_offset_accept(filename.c_str(), iout, setForm, &error_no);
        if (rc != 1) {
            report("KZfunc_meshed_offset_accept");
            return 0;
        }
        // Without the stored number, the next update would take the write of "disp_nodes" for a
        // change of the settings and run init(0), which clears "error_no".
        if (!note_own_write()) return 0;
        if (error_no == 1 && !KZmodule_set_int(kName, info, "error_no", 1)) return 0;
        return init(1);
    }
    if (KZmodule_triggered(member("delete", OM_OBJ_RD), seq_num, del)) {
        if (KZfunc_meshed_offset_delete(orgname.c_str(), iout, setForm) != 1) {
            report("KZfunc_meshed_offset_delete");
            return 0;
        }
        if (!note_own_write()) return 0;
        return init(0);
    }
    return 1;
}
