// Module offset: the result field passed through (mode 0) or in its deformed shape, every node moved by its
// displacement (the first node-data component labelled "displacement") times scale. Cell sets with their cell
// data, node data, the node lists "L1_data" to "L4_data", solver_version and the transform are copied either way.
// A field without node data has nothing to deform and is passed through.
#include <cstdio>
#include <cstring>
#include <vector>

#include "fields/KZfields.h"
#include "filter/common/cell_copy.h"
#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"

// Copies a result field to the output, with its coordinates either unchanged or shifted by scaled
// displacements. Mode 0 clears the output and rebuilds it from the input. Another mode first tries
// to overwrite the arrays the output already has, and when the layouts do not match it falls back
// to clearing and rebuilding. Both rebuilding paths share the helpers for cell sets, node lists,
// version and transform, and these count on the output having been reset before they run. The step
// functions return 1 or -1, which the update function turns into the module's result.
int KZfunc_offset_through(OMobj_id in, OMobj_id out);
int KZfunc_offset_on(OMobj_id in, double scale, OMobj_id out);

namespace {

constexpr const char* kName = "offset";

using kz::cellcopy::KitArray;

bool ok(int status) { return status == OM_STAT_SUCCESS; }

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// k runs from 1 to 4, so k = 2 gives "L2_data".
OMobj_id list_of(OMobj_id f, int k) {
    char name[16];
    std::snprintf(name, sizeof name, "L%01d_data", k);
    return OMfind_subobj(f, OMstr_to_name(name), OM_OBJ_RW);
}

// Statuses are ignored here. The callers rely on the lists being emptied, because copy_lists may
// skip a list and would otherwise leave its old nodes in place.
void reset(OMobj_id out) {
    OMset_name_int_val(out, OMstr_to_name("solver_version"), 0);
    kz::cellcopy::clear(out);
    for (int k = 1; k <= 4; ++k) {
        const OMobj_id l = list_of(out, k);
        FLDset_node_data_ncomp(l, 0);
        FLDset_nnodes(l, 0);
    }
}

int copy_version(OMobj_id in, OMobj_id out) {
    int v = 0;
    if (OMget_name_int_val(in, OMstr_to_name("solver_version"), &v) != OM_STAT_SUCCESS)
        return fail("get parameter(solver_version)");
    if (OMset_name_int_val(out, OMstr_to_name("solver_version"), v) != OM_STAT_SUCCESS)
        return fail("set parameter(solver_version)");
    return 1;
}

int copy_cell_sets(OMobj_id in, OMobj_id out) {
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(in, &nsets))) return fail("FLDget_ncell_sets");
    // The count is set before the loop because FLDget_cell_set(out, i) needs set i to exist.
    if (!ok(FLDset_ncell_sets(out, nsets))) return fail("FLDset_ncell_sets");
    for (int i = 0; i < nsets; ++i) {
        OMobj_id ics = OMnull_obj, ocs = OMnull_obj;
        int ndim = 0, ncomp = 0;
        if (!ok(FLDget_cell_set(in, i, &ics)) || !ok(FLDget_cell_set(out, i, &ocs))) return fail("FLDget_cell_set");
        if (!ok(FLDget_cell_ndim(ics, &ndim))) return fail("FLDget_cell_ndim");
        // Cells of three dimensions go through the solid copy; points, lines and faces (0 to 2) go
        // through the shell copy.
        if (ndim > 2) {
            if (KZfields_copy_solid(ics, ocs) != 1) return fail("KZfields_copy_solid");
        } else if (KZfields_copy_shell(ics, ocs) != 1) {
            return fail("KZfields_copy_shell");
        }
        // A cell set whose component count cannot be read is treated as having no cell data, not
        // as an error.
        if (!ok(FLDget_cell_data_ncomp(ics, &ncomp))) ncomp = 0;
        FLDset_cell_data_ncomp(ocs, ncomp);
        for (int j = 0; j < ncomp; ++j)
            if (KZfields_copy_celldata(ics, j, j, ocs) != 1) return fail("KZfields_copy_celldata");
    }
    return 1;
}

// keep_empty: an empty list gets its node count 0 too (the deformed shape); else it is skipped.
int copy_lists(OMobj_id in, OMobj_id out, bool keep_empty) {
    for (int k = 1; k <= 4; ++k) {
        const OMobj_id il = list_of(in, k), ol = list_of(out, k);
        xp_long n = 0;
        int ncomp = 0;
        if (!ok(FLDget_nnodes_n(il, &n))) return fail("FLDget_nnodes");
        // Skipping relies on reset having already set the output list to 0 nodes and 0 components.
        if (n < 1 && !keep_empty) continue;
        // The node count comes before the components, since their arrays are sized by it.
        if (!ok(FLDset_nnodes(ol, n))) return fail("FLDset_nnodes");
        if (!ok(FLDget_node_data_ncomp(il, &ncomp))) return fail("FLDget_node_data_ncomp");
        if (!ok(FLDset_node_data_ncomp(ol, ncomp))) return fail("FLDset_node_data_ncomp");
        for (int j = 0; j < ncomp; ++j)
            if (KZfields_copy_nodedata(il, j, j, ol) != 1) return fail("KZfields_copy_nodedata");
    }
    return 1;
}

void copy_xform(OMobj_id in, OMobj_id out) {
    float mat[16];
    // A field without a readable transform is accepted, and the output's transform is then not
    // written here.
    if (ok(FLDget_xform(in, mat))) FLDset_xform(out, mat);
}

int copy_node_data(OMobj_id in, OMobj_id out, int ncomp) {
    // All components are declared first, so that component j of the output exists when the copy
    // fills it.
    if (!ok(FLDset_node_data_ncomp(out, ncomp))) return fail("FLDset_node_data_ncomp");
    for (int j = 0; j < ncomp; ++j)
        if (KZfields_copy_nodedata(in, j, j, out) != 1) return fail("KZfields_copy_nodedata");
    return 1;
}

// The arrays of `in` and of `out` side by side, held for reading and writing, when `out` already has the layout
// of `in`: the same node and list counts, cell sets of the same type and size, components of the same shape,
// type and label. The slider moves the same result again and again, and its arrays are then rewritten in place
// rather than freed and made anew.
class SameLayout {
public:
    // The whole comparison runs in the constructor. Even when it fails midway, the arrays fetched
    // so far are in held_ and the destructor frees them.
    SameLayout(OMobj_id in, OMobj_id out) : ok_(match(in, out)) {}
    ~SameLayout() {
        for (void* p : held_) ARRfree(p);
    }
    // A copy would free the same arrays a second time.
    SameLayout(const SameLayout&) = delete;
    SameLayout& operator=(const SameLayout&) = delete;
    bool ok() const { return ok_; }
    // Every array but the coordinates copied; the node-data component `disp` (-1 none) handed out as floats.
    void copy(int disp, const float** disp_values) const {
        // Starts at 1 because pair 0 is the coordinates, which the caller computes itself.
        for (size_t i = 1; i < pairs_.size(); ++i) {
            std::memcpy(pairs_[i].dst, pairs_[i].src, pairs_[i].bytes);
            // match adds the node-data components directly after the coordinates, so component c
            // is pair c + 1: disp 2 is found at i = 3. The pointer refers to the input's array and
            // is valid only while this object lives.
            if (static_cast<int>(i) - 1 == disp) *disp_values = reinterpret_cast<const float*>(pairs_[i].src);
        }
    }
    const float* coord_in() const { return reinterpret_cast<const float*>(pairs_[0].src); }
    float* coord_out() const { return reinterpret_cast<float*>(pairs_[0].dst); }

private:
    struct Pair {
        char* src;
        char* dst;
        size_t bytes;
    };
    // Both pointers are put in held_ before any test, so a rejected pair is still released. ns and
    // nd count elements, not bytes: 300 floats on both sides make a pair of 1200 bytes.
    bool add(char* src, xp_long ns, char* dst, xp_long nd, size_t size) {
        if (src) held_.push_back(src);
        if (dst) held_.push_back(dst);
        if (!src || !dst || ns != nd) return false;
        pairs_.push_back({src, dst, static_cast<size_t>(ns) * size});
        return true;
    }
    // Components of node data (cells false) or cell data of two objects.
    bool components(OMobj_id a, OMobj_id b, bool cells) {
        int na = 0, nb = 0;
        // Node data and cell data have functions of the same signature, so one body serves both
        // through these pointers.
        auto ncomp = cells ? FLDget_cell_data_ncomp : FLDget_node_data_ncomp;
        if (!ok(ncomp(a, &na)) || !ok(ncomp(b, &nb)) || na != nb) return false;
        for (int c = 0; c < na; ++c) {
            char la[31] = {}, lb[31] = {};
            int ta = 0, tb = 0;
            auto label = cells ? FLDget_cell_data_label : FLDget_node_data_label;
            auto type = cells ? FLDget_cell_data_type : FLDget_node_data_type;
            auto data = cells ? FLDget_cell_data_n : FLDget_node_data_n;
            // The vector length is not compared directly. With equal node counts a different
            // length shows up as a different array size, which add rejects: 100 nodes give 300
            // values for a vector but 100 for a scalar.
            if (!ok(label(a, c, la, sizeof la)) || !ok(label(b, c, lb, sizeof lb)) || std::strcmp(la, lb) != 0 ||
                !ok(type(a, c, &ta)) || !ok(type(b, c, &tb)) || ta != tb || DTYPEtype_size(ta) < 1)
                return false;
            char *pa = nullptr, *pb = nullptr;
            xp_long sa = 0, sb = 0;
            int t1 = ta, t2 = tb;
            // The single & makes both calls run whatever the first returns. add then comes before
            // the test of got, so an array fetched by one call is held even if the other failed.
            const bool got = ok(data(a, c, &t1, &pa, &sa, OM_GET_ARRAY_RD)) & ok(data(b, c, &t2, &pb, &sb, OM_GET_ARRAY_WR));
            if (!add(pa, sa, pb, sb, DTYPEtype_size(ta)) || !got) return false;
        }
        return true;
    }
    // The order in which pairs are added matters to copy, coord_in and coord_out: coordinates
    // first, node data next, then the connectivity and cell data of each set, and the node lists
    // last.
    bool match(OMobj_id in, OMobj_id out) {
        xp_long na = 0, nb = 0;
        int sa = 0, sb = 0;
        // An input without nodes counts as no match and is left to the full step.
        if (!ok(FLDget_nnodes_n(in, &na)) || !ok(FLDget_nnodes_n(out, &nb)) || na != nb || na < 1) return false;
        float *ca = nullptr, *cb = nullptr;
        xp_long la = 0, lb = 0;
        // The statuses are not tested; the pointers start as null, and add refuses a pair with a
        // null pointer.
        FLDget_coord_n(in, &ca, &la, OM_GET_ARRAY_RD);
        FLDget_coord_n(out, &cb, &lb, OM_GET_ARRAY_WR);
        if (!add(reinterpret_cast<char*>(ca), la, reinterpret_cast<char*>(cb), lb, sizeof(float)) || la < na * 3)
            return false;
        if (!components(in, out, false)) return false;
        if (!ok(FLDget_ncell_sets(in, &sa)) || !ok(FLDget_ncell_sets(out, &sb)) || sa != sb) return false;
        for (int i = 0; i < sa; ++i) {
            OMobj_id a = OMnull_obj, b = OMnull_obj;
            char ta[121] = {}, tb[121] = {};
            xp_long *pa = nullptr, *pb = nullptr;
            if (!ok(FLDget_cell_set(in, i, &a)) || !ok(FLDget_cell_set(out, i, &b)) ||
                !ok(FLDget_cell_set_name(a, ta, sizeof ta)) || !ok(FLDget_cell_set_name(b, tb, sizeof tb)) ||
                std::strcmp(ta, tb) != 0)
                return false;
            // Only the length of the connectivity has to agree, since its contents are overwritten
            // by copy. The set name, compared above, stands for the cell type.
            FLDget_node_connect_w(a, &pa, &la, OM_GET_ARRAY_RD);
            FLDget_node_connect_w(b, &pb, &lb, OM_GET_ARRAY_WR);
            if (!add(reinterpret_cast<char*>(pa), la, reinterpret_cast<char*>(pb), lb, sizeof(xp_long)) ||
                !components(a, b, true))
                return false;
        }
        // Lists that are empty on both sides match, as their counts are equal.
        for (int k = 1; k <= 4; ++k) {
            const OMobj_id a = list_of(in, k), b = list_of(out, k);
            if (!ok(FLDget_nnodes_n(a, &la)) || !ok(FLDget_nnodes_n(b, &lb)) || la != lb || !components(a, b, false))
                return false;
        }
        return true;
    }
    // Inside the class the member ok() hides the namespace function of that name, so the status
    // test is needed again as an overload.
    static bool ok(int status) { return status == OM_STAT_SUCCESS; }

    std::vector<Pair> pairs_;
    std::vector<void*> held_;
    // Must stay declared after pairs_ and held_: members are initialised in declaration order, and
    // match, which runs in the initialiser of ok_, fills both vectors.
    bool ok_;
};

// The deformed shape written over an output of the same layout. False when the layouts differ or the input has
// no displacement to move by (the full step then runs and reports).
bool deform_in_place(OMobj_id in, double scale, OMobj_id out) {
    // The displacement is looked for before any output array is requested, so an unsuitable input
    // returns false with the output untouched.
    int ncomp = 0, disp = -1;
    if (!ok(FLDget_node_data_ncomp(in, &ncomp))) return false;
    for (int i = 0; i < ncomp && disp < 0; ++i) {
        char label[31] = {};
        int veclen = 0, type = 0;
        // The 12 characters cover the word itself and not its end, so a longer label that begins
        // with it matches too.
        if (ok(FLDget_node_data_label(in, i, label, sizeof label)) && std::strncmp(label, "displacement", 12) == 0) {
            if (!ok(FLDget_node_data_veclen(in, i, &veclen)) || veclen != 3 || !ok(FLDget_node_data_type(in, i, &type)) ||
                type != DTYPE_FLOAT)
                return false;
            disp = i;
        }
    }
    if (disp < 0) return false;
    xp_long nn = 0;
    // Holds the arrays of both fields until this function returns; src, dst and d below point into
    // them.
    SameLayout same(in, out);
    if (!same.ok() || !ok(FLDget_nnodes_n(in, &nn))) return false;
    const float* d = nullptr;
    same.copy(disp, &d);
    if (!d) return false;
    const float s = static_cast<float>(scale);
    const float* src = same.coord_in();
    float* dst = same.coord_out();
    // Always starts from the input's coordinates, so repeated runs with new scales do not add up:
    // a coordinate 10 with displacement 0.5 and scale 4 becomes 12, whatever the output held
    // before.
    for (xp_long k = 0; k < nn * 3; ++k) dst[k] = src[k] + s * d[k];
    int v = 0;
    if (OMget_name_int_val(in, OMstr_to_name("solver_version"), &v) == OM_STAT_SUCCESS)
        OMset_name_int_val(out, OMstr_to_name("solver_version"), v);
    copy_xform(in, out);
    return true;
}

}  // namespace

int KZfunc_offset_through(OMobj_id in, OMobj_id out) {
    reset(out);
    xp_long nn = 0;
    // An input without nodes is a success and leaves the output as reset made it.
    if (!ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 1;
    if (copy_version(in, out) != 1) return -1;
    if (KZfields_copy_coords(in, out) != 1) return fail("KZfields_copy_coords");
    if (copy_cell_sets(in, out) != 1) return -1;
    int ncomp = 0;
    // An unreadable component count only leaves out the node data; a failing copy ends the step.
    if (ok(FLDget_node_data_ncomp(in, &ncomp)) && copy_node_data(in, out, ncomp) != 1) return -1;
    if (copy_lists(in, out, false) != 1) return -1;
    copy_xform(in, out);
    return 1;
}

int KZfunc_offset_on(OMobj_id in, double scale, OMobj_id out) {
    // Has to come before reset, which would destroy the very layout that is to be reused.
    if (deform_in_place(in, scale, out)) return 1;
    reset(out);
    if (copy_version(in, out) != 1) return -1;
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(in, &nn))) return 1;
    // Node count and dimension are both set before the output's coordinates are fetched below,
    // since they determine the size of that array.
    if (!ok(FLDset_nnodes(out, nn))) return fail("FLDset_nnodes");
    int nspace = 0, ncomp = 0;
    if (!ok(FLDget_nspace(in, &nspace))) return fail("FLDget_nspace");
    // The arrays are treated as flat x, y, z triples, so two-dimensional coordinates cannot be
    // handled.
    if (nspace != 3) return fail("nspace is not 3.");
    if (!ok(FLDset_nspace(out, 3))) return fail("FLDset_nspace");
    if (!ok(FLDget_node_data_ncomp(in, &ncomp))) return fail("FLDget_node_data_ncomp");
    // no node data: nothing to deform by; the field is shown as it is
    if (ncomp < 1) return KZfunc_offset_through(in, out);
    if (!ok(FLDset_node_data_ncomp(out, ncomp))) return fail("FLDset_node_data_ncomp");

    KitArray<float> disp;
    for (int i = 0; i < ncomp; ++i) {
        char label[31] = {};
        if (!ok(FLDget_node_data_label(in, i, label, sizeof label))) return fail("FLDget_node_data_label");
        // Testing disp.p keeps the first matching component; later ones are only copied like the
        // rest.
        if (!disp.p && std::strncmp(label, "displacement", 12) == 0) {
            int veclen = 0, type = 0;
            if (!ok(FLDget_node_data_veclen(in, i, &veclen))) return fail("FLDget_node_data_veclen");
            if (veclen != 3) return fail("NodeData is not vector.");
            if (!ok(FLDget_node_data_type(in, i, &type))) return fail("FLDget_node_data_type");
            if (type != DTYPE_FLOAT) return fail("NodeData is not FLOAT.");
            if (!ok(FLDget_node_data_n(in, i, &type, disp.bytes(), &disp.n, OM_GET_ARRAY_RD)) || !disp.p ||
                disp.n < nn * 3)
                return fail("FLDget_node_data");
        }
        // The displacement itself is copied too, so the deformed field keeps the same components
        // under the same indices.
        if (KZfields_copy_nodedata(in, i, i, out) != 1) return fail("KZfields_copy_nodedata");
    }
    // Reached when there is node data but no component with a matching label, which is an error,
    // unlike a field with no node data.
    if (!disp.p) return fail("not find [displacement].");

    KitArray<float> src, dst;
    if (!ok(FLDget_coord_n(in, &src.p, &src.n, OM_GET_ARRAY_RD)) || !src.p || src.n < nn * 3)
        return fail("FLDget_coord");
    if (!ok(FLDget_coord_n(out, &dst.p, &dst.n, OM_GET_ARRAY_WR)) || !dst.p || dst.n < nn * 3)
        return fail("FLDget_coord");
    const float s = static_cast<float>(scale);
    const xp_long n3 = nn * 3;
    for (xp_long k = 0; k < n3; ++k) dst.p[k] = src.p[k] + s * disp.p[k];
    disp.reset();
    src.reset();
    dst.reset();

    // Passing true sets a node count of 0 and the components for empty lists as well, so that the
    // lists can match component by component when the next run compares layouts.
    if (copy_lists(in, out, true) != 1) return -1;
    if (copy_cell_sets(in, out) != 1) return -1;
    copy_xform(in, out);
    return 1;
}

int KZoffset_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kName);
    int mode = 0;
    double scale = 0;
    if (!p.get("mode", mode) || !p.get("scale", scale)) return 0;
    const OMobj_id in = p.sub("in"), out = p.sub("out");
    // Cleared only when mode or scale changed; a run for another reason leaves result_change as it
    // is.
    if ((p.changed("mode", seq_num) || p.changed("scale", seq_num)) && !p.set("result_change", 0)) return 0;
    // Any nonzero mode deforms the field, not only 1.
    if (mode != 0) return KZfunc_offset_on(in, scale, out) == 1 ? 1 : p.fail("KZfunc_offset_on");
    return KZfunc_offset_through(in, out) == 1 ? 1 : p.fail("KZfunc_offset_through");
}
