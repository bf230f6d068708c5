// The threshold levels of a CT slice drawn as iso-lines: two levels ("data_type" 0), one level (3) or none.
#include <cstring>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"

namespace {
constexpr const char* kModule = "isothres";
void report(const char* text) { KZmodule_error(kModule, text); }
}  // namespace

// Mode 1 draws lines at lower and upper, mode 2 at single alone, mode 0 nothing. The return is 1
// also when there is nothing to draw, which leaves out empty; -1 follows a report.
int KZfunc_isothres(OMobj_id in, int mode, const float* lower, const float* upper, const float* single,
                    OMobj_id out) {
    // Emptied before any test, so an early return of 1 leaves no lines from an earlier update
    // behind.
    if (FLDset_nnodes(out, 0) != 1) return report("FLDset_nnodes"), -1;
    if (FLDset_ncell_sets(out, 0) != 1) return report("FLDset_ncell_sets"), -1;
    if (FLDset_node_data_ncomp(out, 0) != 1) return report("FLDset_node_data_ncomp"), -1;
    if (mode == 0) return 1;
    xp_long nn = 0;
    int nspace = 0;
    // A slice without nodes, or with a component count other than one, counts as nothing to draw;
    // a wrong space, type or sign flag is reported.
    if (FLDget_nnodes_n(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_nspace(in, &nspace) != 1) return 1;
    if (nspace != 2) return report("nspace is not 2."), -1;
    int ncomp = 0, veclen = 0, type = 0;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (ncomp != 1) return 1;
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return report("FLDget_node_data_veclen"), -1;
    if (veclen != 1) return report("component is not scalar, iso is not performed"), -1;
    if (FLDget_node_data_type(in, 0, &type) != 1) return report("FLDget_node_data_type"), -1;
    if (type != DTYPE_SHORT) return report("Data isn't SHORT type."), -1;
    char units[120] = "";
    if (FLDget_node_data_units(in, 0, units, sizeof units) != 1) units[0] = '\0';
    // Both kinds of pixel arrive as DTYPE_SHORT, so the units text alone tells them apart, and it
    // has to match one of the two words exactly.
    const bool is_signed = std::strcmp(units, "signed") == 0;
    if (!is_signed && std::strcmp(units, "unsigned") != 0) return report("unknown sign flag."), -1;
    // Widened to 32 bits so that both kinds compare rightly with the levels: the stored short
    // -25536 stays as it is when signed and becomes 40000 when unsigned.
    std::vector<int32_t> wide;
    {
        char* v = nullptr;
        xp_long n = 0;
        int t = DTYPE_SHORT;
        // The array may have been handed over even where the size test fails, so it is released on
        // that path too.
        if (FLDget_node_data_n(in, 0, &t, &v, &n, OM_GET_ARRAY_RD) != 1 || !v || n < nn) {
            if (v) ARRfree_f(v, __FILE__, __LINE__);
            return report("FLDget_node_data"), -1;
        }
        try {
            wide.resize(static_cast<size_t>(nn));
        } catch (const std::bad_alloc&) {
            ARRfree_f(v, __FILE__, __LINE__);
            return report("memory allocation failure!"), -1;
        }
        const int16_t* s = reinterpret_cast<const int16_t*>(v);
        for (xp_long i = 0; i < nn; ++i)
            wide[static_cast<size_t>(i)] = is_signed ? int32_t{s[i]} : int32_t{static_cast<uint16_t>(s[i])};
        ARRfree_f(v, __FILE__, __LINE__);
    }
    void* mesh = nullptr;
    if (FLDget_mesh_info(in, &mesh) == 0 || !mesh) return report("cannot create cell table"), -1;
    const double levels[2] = {mode == 1 ? double{*lower} : double{*single}, double{*upper}};
    const double range[2] = {0, 100};
    const int r = KZutilmap_isoline(mesh, 2, wide.data(), DTYPE_INT, mode == 1 ? 2 : 1, levels, 0, range, out);
    // Released before r is tested, so a failed run gives the mesh back as well.
    FLDfree_mesh_info(mesh);
    if (r != 1) return report("KZutilmap_isoline"), -1;
    return 1;
}

int KZisothres_update(OMobj_id obj, unsigned, int) {
    const OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    const OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    const KZmodule_params par(obj, kModule);
    int data_type = 0;
    double lo = 0, hi = 0, one = 0;
    if (!par.get("data_type", data_type) || !par.get("md0_min", lo) || !par.get("md0_max", hi) ||
        !par.get("md3_val", one))
        return 0;
    const float lower = static_cast<float>(lo), upper = static_cast<float>(hi), single = static_cast<float>(one);
    // Data type 0 becomes mode 1, 3 becomes mode 2 and another value mode 0, which still runs the
    // worker so that out is emptied.
    const int mode = data_type == 0 ? 1 : data_type == 3 ? 2 : 0;
    if (KZfunc_isothres(in, mode, &lower, &upper, &single, out) != 1) return par.fail("KZfunc_isothres");
    return 1;
}
