// Module crack: the update entry and the preparation its drawing steps share.
#include "crack.h"

#include <cstring>

#include "arr.h"
#include "crack_internal.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "mapper/common/mapper_cells.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::crack {

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

// Each array is tested for null because prepare may stop after filling only some of them. The
// property words go back through the vacs release, the other four through ARRfree.
StepData::~StepData() {
    if (coord) ARRfree(coord);
    if (conn) ARRfree(conn);
    if (index) ARRfree(index);
    if (crack) ARRfree(crack);
    if (prop) kz::vacs::release(prop);
}

Builders::~Builders() {
    for (KgeomBuilder* x : b)
        if (x) KZgeom_free(x);
}

// n may be at most 2, the size of b. When a later builder cannot be made, the earlier ones stay in
// b and go with the destructor.
bool Builders::create(int n) {
    for (int k = 0; k < n; ++k) {
        b[k] = KZgeom_create(0);
        if (!b[k]) {
            fail("KZgeom_create");
            return false;
        }
    }
    return true;
}

bool write(OMobj_id out, const KgeomBuilder* b) {
    if (KZgeom_set_output(out, b) == 1) return true;
    fail("KZgeom_set_output");
    return false;
}

// Only the exact pairs (1, 0) and (0, 1) filter; any other combination, such as both switches on,
// lets both kinds through.
bool compression_drawn(int kind, int mode_compr1, int mode_compr2) {
    if (mode_compr1 == 1 && mode_compr2 == 0) return kind == 1;
    if (mode_compr1 == 0 && mode_compr2 == 1) return kind == 2;
    return true;
}

namespace {

// Values per cell of "index" and "crack" by solver version and set kind.
int index_width(int version, bool shell) { return version == 1 ? (shell ? 6 : 2) : (shell ? 3 : 1); }
// A version 1 shell has two values for each of its three layers (6), a version 2 shell one per
// layer (3). These widths must agree with the strides the drawing loops use, which index the
// arrays without further checks.
int crack_width(int version, bool shell) { return version == 1 ? (shell ? 6 : 9) : 3; }

}  // namespace

int prepare(OMobj_id in, OMobj_id geom_in, int set_index, bool shell, bool with_crack, StepData& d) {
    int items[5][10];
    if (const char* e = kz::mapper::model_counts(geom_in, items)) return fail(e);
    const char* prop_call = shell ? "KZvacs_getp_geom_after_shprop" : "KZvacs_getp_geom_after_soprop";
    if ((shell ? KZvacs_getp_geom_after_shprop(geom_in, &d.prop) : KZvacs_getp_geom_after_soprop(geom_in, &d.prop)) != 1)
        return fail(prop_call);
    if (OMget_name_int_val(in, OMstr_to_name("solver_version"), &d.version) != 1)
        return fail("get parameter(solver_version)");
    // Later code tests only for version 1 and treats anything else as version 2, so other numbers
    // have to stop here.
    if (d.version != 1 && d.version != 2) return fail("unknown parameter(solver_version)");
    int ncoord = 0;
    if (FLDget_coord(in, &d.coord, &ncoord, OM_GET_ARRAY_RD) != 1) return fail("FLDget_coord");
    OMobj_id cs;
    if (FLDget_cell_set(in, set_index, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDget_ncells(cs, &d.ncells) != 1 || d.ncells < 0) return fail("FLDget_ncells");
    int ncomp = 0;
    if (FLDget_cell_data_ncomp(cs, &ncomp) != 1) return fail("FLDget_cell_data_ncomp");
    // The property words must cover every cell; the kit knows the array's length, getp does not say it.
    if (kz::vacs::item_size(geom_in, shell ? "shprop" : "soprop") < d.ncells) return fail(prop_call);
    // -1 means not found yet; the component numbers themselves start at 0.
    int found_index = -1, found_crack = -1;
    for (int c = 0; c < ncomp; ++c) {
        char label[30] = {0};
        if (FLDget_cell_data_label(cs, c, label, sizeof label) != 1) return fail("FLDget_cell_data_label");
        // Only the first five characters are compared, so a label such as "index_a" matches too,
        // and the first match wins.
        if (found_index < 0 && std::strncmp(label, "index", 5) == 0) found_index = c;
        if (with_crack && found_crack < 0 && std::strncmp(label, "crack", 5) == 0) found_crack = c;
        if (found_index >= 0 && (!with_crack || found_crack >= 0)) break;
    }
    if (found_index < 0 || (with_crack && found_crack < 0)) return fail("get cell_data");
    // Held in 64 bits so that cells times width cannot overflow an int: 300 million cells of 9
    // values make 2.7 billion.
    const int64_t n = d.ncells;
    if (!kz::mapper::cell_values(cs, found_index, DTYPE_INT, n * index_width(d.version, shell),
                                  reinterpret_cast<void**>(&d.index)))
        return fail("FLDget_cell_data");
    if (with_crack &&
        !kz::mapper::cell_values(cs, found_crack, DTYPE_FLOAT, n * crack_width(d.version, shell),
                                  reinterpret_cast<void**>(&d.crack)))
        return fail("FLDget_cell_data");
    // Shells are triangles and solids tetrahedra. ncoord counts floats, three per node, so ncoord
    // / 3 is the node count that bounds the connectivity.
    const int per = shell ? 3 : 4;
    if (!kz::mapper::node_lists(cs, n, per, ncoord / 3, &d.conn)) return fail("FLDget_node_connect");
    return 1;
}

}  // namespace kz::crack

int KZcrack_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    using namespace kz::crack;
    const KZmodule_params p(obj, kModule);
    OMobj_id in = p.sub("in"), geom_in = p.sub("geom_in");
    OMobj_id out1p = p.sub("out1p"), out1c = p.sub("out1c"), out2 = p.sub("out2");
    // Empties the three outputs in turn and stops at the first that fails.
    auto clear = [&] {
        return KZgeom_init_output(out1p) == 1 && KZgeom_init_output(out1c) == 1 && KZgeom_init_output(out2) == 1;
    };
    int select_fact = 0;
    if (!p.get("select_fact", select_fact)) return 0;
    int kind = -1, set_index = -1;
    const int r = KZfields_check_factor(in, select_fact, &kind, &set_index);
    // With no set to draw, the outputs are still emptied so that marks of an earlier update do not
    // linger; sum_set and sum_no keep their old values.
    if (r == 0) return clear() ? 1 : fail("KZgeom_init_output");
    if (r != 1) return p.fail_get("in");
    int disp = 0, mode_crack = 0, mode_compr1 = 0, mode_compr2 = 0, plane = 0;
    if (!p.get("disp", disp) || !p.get("mode_crack", mode_crack) || !p.get("mode_compr1", mode_compr1) ||
        !p.get("mode_compr2", mode_compr2) || !p.get("plane", plane))
        return 0;
    // 0 to 2 name one layer and 3 means all of them. The shell steps use the number directly as an
    // array offset, so a value outside the range would read another cell's data.
    if (plane < 0 || plane > 3) return p.fail_get("plane");
    // Clearing waits until the display parameters have been read and checked, so a failure among
    // them leaves the previous picture in place.
    if (!clear()) return fail("KZgeom_init_output");
    // disp works as a master switch: with mode_compr1 and mode_crack at 1 the sum is 2 for disp 1
    // and 0 for disp 0. At 0 the update ends with empty outputs and sum_no unchanged.
    const int sum_set = (mode_compr1 + mode_crack + mode_compr2) * disp;
    if (!p.set("sum_set", sum_set)) return -1;
    if (sum_set == 0) return 1;
    int total = 0, count = 0;
    // Kind 0 takes the solid steps, any other kind the shell steps.
    if (kind == 0) {
        int fact = 0;
        if (!p.get("solid_fact", fact)) return 0;
        if (mode_compr1 || mode_compr2) {
            if (KZfunc_crack_3d_compress(in, geom_in, set_index, fact, mode_compr1, mode_compr2, out1p, out1c,
                                         &count) != 1)
                return fail("KZfunc_crack_3d_compress");
            total += count;
        }
        if (mode_crack) {
            if (KZfunc_crack_3d_stretch(in, geom_in, set_index, fact, out2, &count) != 1)
                return fail("KZfunc_crack_3d_stretch");
            total += count;
        }
    } else {
        // The shell steps also take plane, since their codes are stored per layer; the solid steps
        // have no such choice.
        int fact = 0;
        if (!p.get("shell_fact", fact)) return 0;
        if (mode_compr1 || mode_compr2) {
            if (KZfunc_crack_2d_compress(in, geom_in, set_index, fact, plane, mode_compr1, mode_compr2, out1p,
                                         out1c, &count) != 1)
                return fail("KZfunc_crack_2d_compress");
            total += count;
        }
        if (mode_crack) {
            if (KZfunc_crack_2d_stretch(in, geom_in, set_index, fact, plane, out2, &count) != 1)
                return fail("KZfunc_crack_2d_stretch");
            total += count;
        }
    }
    // Reached only when every requested step succeeded. A version 1 shell layer that is both
    // compressed and cracked adds to both counts, since the two states have separate codes.
    if (!p.set("sum_no", total)) return -1;
    return 1;
}
