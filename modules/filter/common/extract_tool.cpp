// The extraction tool's set-up, model input, jump, drawing, candidate gathering, selection record and
// geometric selections, shared by "extracter" and "extract_geom".
#include "filter/common/extract_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_glyph.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "calc/KZcalc_sort.h"
#include "calc/KZcalc_triset.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "ixforms/KZixforms_gpoint.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "threads/threads.h"
#include "vacs/KZvacs.h"

namespace kz::extract {

// The second member is the analysis flag. When true, the gatherers take the element groups from
// the analysis model and check its counts against the field; when false, they work on every cell
// of the chosen set.
const Twin kExtracter{"extracter", true};
const Twin kExtractGeom{"extract_geom", false};

// The -1 lets a caller report and leave in one statement. In the functions here that answer 0, 0
// means that there is nothing to work on, so the two must not be mixed up.
int fail(const Twin& t, const std::string& text) {
    KZmodule_error(t.name, text.c_str());
    return -1;
}

// For extracter and the step "get" this gives "KZfunc_extracter_get", the text reported when a
// whole step has failed.
std::string op_name(const Twin& t, const char* step) { return std::string("KZfunc_") + t.name + "_" + step; }

namespace {

void release(void* p) {
    if (p) ARRfree(p);
}

// Kit arrays and heap blocks of one operation, released on every way out.
struct Held {
    // The two lists must not be mixed: arrays fetched from the kit go back through ARRfree, blocks
    // from do_K_ALLOC through Kfree. What is handed to a caller has to be taken out of its list
    // first.
    std::vector<void*> kit;
    std::vector<void*> heap;
    ~Held() {
        for (void* p : kit) release(p);
        for (void* p : heap) Kfree(&p);
    }
};

// fn(begin, end) over the items [0, n) split over the common threads; each item's result is its own, so the
// thread count changes nothing.
template <class Fn>
void over_items(int n, Fn&& fn) {
    kz::run_parts(kz::parts_for(n, int64_t{1} << 15), n,
                  [&](int64_t begin, int64_t end, int) { fn(static_cast<int>(begin), static_cast<int>(end)); });
}

// KZcalc_geoms_centre of an element of NPC corners written out where the loops can keep it in registers: the
// same sums in the same order, the same division.
template <int NPC>
void centre_of(const float* xyz, const int* corners, float* centre) {
    // The node number is widened before it is multiplied, because 3 times a number above 715827882
    // no longer fits an int. Corners at x = 0, 0, 3 and 9 give 12 / 4 = 3.
    float s[3] = {0, 0, 0};
    for (int v = 0; v < NPC; ++v)
        for (int j = 0; j < 3; ++j) s[j] += xyz[3 * static_cast<int64_t>(corners[v]) + j];
    for (int j = 0; j < 3; ++j) centre[j] = s[j] / static_cast<float>(NPC);
}

// The items of [0, n) that pass test(i), in item order.
template <class Test>
void items_passing(int n, Test&& test, std::vector<int>& out) {
    const int parts = kz::parts_for(n, int64_t{1} << 15);
    // Each part appends to its own list, so no lock is needed. Joining the lists by part number
    // afterwards restores the item order, whichever thread finishes first.
    std::vector<std::vector<int>> found(static_cast<size_t>(parts));
    kz::run_parts(parts, n, [&](int64_t begin, int64_t end, int p) {
        for (int i = static_cast<int>(begin); i < static_cast<int>(end); ++i)
            if (test(i)) found[p].push_back(i);
    });
    for (const auto& f : found) out.insert(out.end(), f.begin(), f.end());
}

int node_count(OMobj_id field) {
    int n = 0;
    // A field whose node count cannot be read counts as empty, so the callers take their quiet way
    // out for no nodes instead of reporting.
    if (FLDget_nnodes(field, &n) != 1) return 0;
    return n;
}

// The centre of the field's extent, each axis (min + max) / 2 in float32. -1 after a report.
int extent_centre(const Twin& t, OMobj_id field, float* centre) {
    int nspace = 0;
    if (FLDget_nspace(field, &nspace) != 1) return fail(t, "FLDget_nspace");
    // Coordinates are handled as three floats per node throughout, so a field of another dimension
    // is refused.
    if (nspace != 3) return fail(t, "nspace isn't 3.");
    float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    if (FLDget_coord_extent(field, mn, mx) != 1) return fail(t, "FLDget_coord_extent");
    // This is the middle of the bounding box, not the mean of the nodes: an axis from -10 to 30
    // gives 10 however the nodes are spread between.
    for (int k = 0; k < 3; ++k) centre[k] = (mn[k] + mx[k]) / 2.0f;
    return 1;
}

const float kZero[3] = {0, 0, 0};

int set_xform(const Twin& t, OMobj_id xform, const float* mat, const float* xlate, const float* center) {
    if (KZvacs_set_default_xform(xform, mat, xlate, center) != 1) return fail(t, "KZvacs_set_default_xform");
    return 1;
}

// Places tool-local points: (p - C)·M + C + T.
void place(const float* mat, const float* xlate, const float* center, int n, const float* in, float* out) {
    // The turn is about C and the shift comes last. With C = (5, 0, 0), a quarter turn taking x to
    // y and T = (0, 0, 1), the point (6, 0, 0) becomes (1, 0, 0), then (0, 1, 0), and ends at (5,
    // 1, 1).
    KZcalc_rot_rotrans_node(n, in, mat, xlate, center, out);
}

}  // namespace

// ---------------- set-up ----------------

int init(const Twin& t, OMobj_id in, OMobj_id xform, OMobj_id out, bool clear, float* position) {
    KmatF mat;
    KZcalc_mat_init(mat);
    for (int k = 0; k < 3; ++k) position[k] = 0;
    // The identity at the origin is stored before the input is looked at, so an empty input also
    // leaves a defined transform, with position at 0.
    if (set_xform(t, xform, mat, kZero, kZero) != 1) return -1;
    if (clear && KZvacs_set_model_clear(out) != 1) return fail(t, "KZvacs_set_model_clear");
    if (node_count(in) < 1) return 1;
    float centre[3];
    if (extent_centre(t, in, centre) != 1) return -1;
    // The model's centre goes in as T with C left at 0, so the module's own tool starts in the
    // middle of the model. init3 does the opposite for the STL surface.
    if (set_xform(t, xform, mat, centre, kZero) != 1) return -1;
    for (int k = 0; k < 3; ++k) position[k] = centre[k];
    return 1;
}

int init3(const Twin& t, OMobj_id stl) {
    if (node_count(stl) < 1) return 1;
    float centre[3];
    if (extent_centre(t, stl, centre) != 1) return -1;
    KmatF mat;
    KZcalc_mat_init(mat);
    OMobj_id xform = OMfind_subobj(stl, OMstr_to_name("xform"), OM_OBJ_RW);
    // Here the centre goes in as C and T is 0: the surface stays where its coordinates put it, and
    // later turns pivot about its own middle. The transform is the surface field's own "xform"
    // member.
    return set_xform(t, xform, mat, kZero, centre);
}

// Answers 1 with arrays the caller must release, 0 when there are no nodes or the dimension cannot
// be read, and -1 after a report. A kind of element that the field lacks leaves a null list and a
// count of 0. Node numbers are not range-checked here.
int get(const Twin& t, OMobj_id in, int* nnodes, int* nshell, int* nsolid, float** coords, int** shells,
        int** solids) {
    *nnodes = *nshell = *nsolid = 0;
    *coords = nullptr;
    *shells = *solids = nullptr;
    const int nn = node_count(in);
    if (nn < 1) return 0;
    int nspace = 0;
    if (FLDget_nspace(in, &nspace) != 1) return 0;
    if (nspace != 3) return fail(t, "nspace is not 3.");
    float* xyz = nullptr;
    int size = 0;
    if (FLDget_coord(in, &xyz, &size, OM_GET_ARRAY_RD) != 1 || !xyz) return fail(t, "FLDget_coord");
    int* sh = nullptr;
    int* so = nullptr;
    int nsh = 0, nso = 0;
    // The captures are by reference, so this frees whatever has been fetched by the time of the
    // call. The outputs are filled only at the very end and never show a freed array.
    auto failed = [&](const char* text) {
        release(xyz);
        release(sh);
        release(so);
        return fail(t, text);
    };
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return failed("FLDget_ncell_sets");
    for (int i = 0; i < nsets; ++i) {
        OMobj_id cs;
        if (FLDget_cell_set(in, i, &cs) != 1) return failed("FLDget_cell_set");
        int ncells = 0, ndim = 0, npc = 0;
        if (FLDget_ncells(cs, &ncells) != 1) return failed("FLDget_ncells");
        if (ncells == 0) continue;
        if (FLDget_cell_ndim(cs, &ndim) != 1) return failed("FLDget_cell_ndim");
        if (FLDget_cell_set_nnodes(cs, &npc) != 1) return failed("FLDget_cell_set_nnodes");
        // The first non-empty triangle set and the first non-empty tetrahedron set are taken. The
        // null tests stop a later set of the same kind from replacing a list that is already held.
        const bool shell = ndim == 2 && npc == 3 && !sh;
        const bool solid = ndim == 3 && npc == 4 && !so;
        if (!shell && !solid) continue;
        int* conn = nullptr;
        int csize = 0;
        if (FLDget_node_connect(cs, &conn, &csize, OM_GET_ARRAY_RD) != 1 || !conn)
            return failed("FLDget_node_connect");
        // Ten tetrahedra need 40 entries; a shorter list would be read past its end. At this point
        // conn is in neither sh nor so, so it has to be released separately.
        if (csize < ncells * npc) {
            release(conn);
            return failed("FLDget_node_connect");
        }
        if (shell)
            sh = conn, nsh = ncells;
        else
            so = conn, nso = ncells;
    }
    *nnodes = nn;
    *nshell = nsh;
    *nsolid = nso;
    *coords = xyz;
    *shells = sh;
    *solids = so;
    return 1;
}

// Element and node numbers count from 1 here, while the lists start at 0. A number outside the
// model is no error: the answer is 1 and the tool stays where it was.
int type10jump(const Twin& t, OMobj_id in, int kind, int fact_or_node, int solidnum, int shellnum, int nodenum,
               OMobj_id xform, float* position) {
    KmatF mat;
    float xlate[3], center[3];
    if (KZvacs_get_default_xform(xform, mat, xlate, center) != 1) return fail(t, "KZvacs_get_default_xform");
    int nn = 0, nsh = 0, nso = 0;
    float* xyz = nullptr;
    int* sh = nullptr;
    int* so = nullptr;
    const int r = get(t, in, &nn, &nsh, &nso, &xyz, &sh, &so);
    if (r == 0) return 1;
    if (r != 1) return fail(t, op_name(t, "get"));
    bool found = false;
    float target[3] = {0, 0, 0};
    auto mean = [&](const int* nodes, int count) {
        for (int j = 0; j < count; ++j) {
            // get leaves the node numbers unchecked, so they are tested before use. One bad number
            // leaves found false, and the half-summed target is then not used.
            if (nodes[j] < 0 || nodes[j] >= nn) return;
            for (int k = 0; k < 3; ++k) target[k] += xyz[3 * nodes[j] + k];
        }
        for (int k = 0; k < 3; ++k) target[k] /= static_cast<float>(count);
        found = true;
    };
    if (fact_or_node == 0) {
        // Solid 3 begins at entry 4 * 2 = 8 of the list, shell 3 at 3 * 2 = 6.
        if (kind == 0 && so && solidnum >= 1 && solidnum <= nso) mean(so + 4 * (solidnum - 1), 4);
        if (kind == 1 && sh && shellnum >= 1 && shellnum <= nsh) mean(sh + 3 * (shellnum - 1), 3);
    } else if (nodenum >= 1 && nodenum <= nn) {
        for (int k = 0; k < 3; ++k) target[k] = xyz[3 * (nodenum - 1) + k];
        found = true;
    }
    release(xyz);
    release(sh);
    release(so);
    if (!found) return 1;
    // The target becomes T itself, while the matrix and C go back as they were read: the jump
    // moves the tool without turning it.
    if (set_xform(t, xform, mat, target, center) != 1) return -1;
    for (int k = 0; k < 3; ++k) position[k] = target[k];
    return 1;
}

// ---------------- drawing ----------------

namespace {

struct Builder {
    KgeomBuilder* b;
    explicit Builder(int kind) : b(KZgeom_create(kind)) {}
    // Frees the builder on each way out of draw, reported failures included. The creation can give
    // null, which draw tests before using b.
    ~Builder() {
        if (b) KZgeom_free(b);
    }
};

// Three line cells of length size through p along the world axes.
int add_cross(KgeomBuilder* b, const float* p, float size) {
    const float h = size / 2.0f;
    for (int a = 0; a < 3; ++a) {
        // Both ends start at p and are pushed apart along one axis: size 10 at (1, 2, 3) gives an
        // x line from (-4, 2, 3) to (6, 2, 3).
        float line[6] = {p[0], p[1], p[2], p[0], p[1], p[2]};
        line[a] -= h;
        line[3 + a] += h;
        if (KZgeom_add_cell(b, line, nullptr, 2, 1) != 1) return -1;
    }
    return 1;
}

// The STL input's triangles placed by its transform.
int draw_stl(const Twin& t, OMobj_id stl, const float* mat, const float* xlate, const float* center,
             KgeomBuilder* b) {
    const int nn = node_count(stl);
    int nsets = 0;
    // A surface that has not been loaded is nothing to draw rather than a failure, so the answer
    // is 1 and the tool output stays without triangles.
    if (nn < 1 || FLDget_ncell_sets(stl, &nsets) != 1 || nsets < 1) return 1;
    int nspace = 0;
    if (FLDget_nspace(stl, &nspace) != 1) return 0;
    if (nspace != 3) return fail(t, "nspace is not 3.");
    OMobj_id cs;
    if (FLDget_cell_set(stl, 0, &cs) != 1) return fail(t, "FLDget_cell_set");
    int ncells = 0, npc = 0;
    if (FLDget_ncells(cs, &ncells) != 1) return fail(t, "FLDget_ncells");
    if (FLDget_cell_set_nnodes(cs, &npc) != 1 || npc != 3) return fail(t, "This file is not STL format.");
    Held held;
    float* xyz = nullptr;
    int size = 0;
    if (FLDget_coord(stl, &xyz, &size, OM_GET_ARRAY_RD) != 1 || !xyz) return fail(t, "FLDget_coord");
    held.kit.push_back(xyz);
    int* conn = nullptr;
    int csize = 0;
    if (FLDget_node_connect(cs, &conn, &csize, OM_GET_ARRAY_RD) != 1 || !conn)
        return fail(t, "FLDget_node_connect");
    held.kit.push_back(conn);
    if (csize < 3 * ncells) return fail(t, "FLDget_node_connect");
    // The triangles go to the builder with these numbers as point indices, so each must name one
    // of the nn placed points.
    for (int i = 0; i < 3 * ncells; ++i)
        if (conn[i] < 0 || conn[i] >= nn) return fail(t, "This file is not STL format.");
    std::vector<float> placed;
    try {
        placed.resize(3 * static_cast<size_t>(nn));
    } catch (const std::bad_alloc&) {
        return fail(t, "memory allocation failure.");
    }
    place(mat, xlate, center, nn, xyz, placed.data());
    // The field's node numbers can be used unchanged because the builder is still empty and the
    // points go in by node order. Adding other points first would shift them.
    if (KZgeom_add_points(b, placed.data(), nullptr, nn) != 1 || KZgeom_add_trilists(b, conn, ncells) != 1)
        return fail(t, "memory allocation failure.");
    return 1;
}

}  // namespace

int draw(const Twin& t, OMobj_id xform, OMobj_id stl, const DrawArgs& a, OMobj_id geom1, OMobj_id geom2,
         int* npoint) {
    // Both outputs are reset before the first possible return, so a hidden tool or a failed call
    // does not leave the previous drawing standing.
    KZgeom_init_output(geom1);
    KZgeom_init_output(geom2);
    *npoint = 0;
    if (a.visible == 0) return 1;
    KmatF mat;
    float xlate[3], center[3];
    if (KZvacs_get_default_xform(xform, mat, xlate, center) != 1) return fail(t, "KZvacs_get_default_xform");

    Builder tool(0);
    if (!tool.b) return fail(t, "memory allocation failure.");
    bool radius = false;
    float radius_value = 0;
    if (a.mode == 1) {
        if (a.md1_type != 0) {
            if (KZgeom_add_cell(tool.b, xlate, nullptr, 1, 0) != 1) return fail(t, "memory allocation failure.");
            radius = true;
            radius_value = a.md1_radii;
        } else if (add_cross(tool.b, xlate, a.size) != 1) {
            return fail(t, "memory allocation failure.");
        }
    } else if (a.mode == 2) {
        // The corners lie around the origin and are placed with C = 0, so the box is turned about
        // its middle and then moved to T. For edges 10, 20, 30 corner 6 is (5, 10, 15) before
        // placing. Corners 0 to 3 form the low z face, 4 to 7 the high one.
        const float hx = a.box[0] / 2.0f, hy = a.box[1] / 2.0f, hz = a.box[2] / 2.0f;
        const float corners[24] = {-hx, -hy, -hz, hx, -hy, -hz, hx, hy, -hz, -hx, hy, -hz,
                                   -hx, -hy, hz,  hx, -hy, hz,  hx, hy, hz,  -hx, hy, hz};
        float placed[24];
        place(mat, xlate, kZero, 8, corners, placed);
        const int32_t quads[24] = {0, 3, 7, 4, 1, 5, 6, 2, 0, 4, 5, 1, 3, 2, 6, 7, 0, 1, 2, 3, 7, 6, 5, 4};
        if (KZgeom_add_points(tool.b, placed, nullptr, 8) != 1 || KZgeom_add_quadlists(tool.b, quads, 6) != 1)
            return fail(t, "memory allocation failure.");
    } else if (a.mode == 4 && t.analysis) {
        int32_t n = 0;
        float* pts = nullptr;
        // A file that cannot be read or holds no points draws nothing and is not reported. The
        // points are drawn at their own coordinates; the tool's transform is not applied to them.
        if (KZixforms_read_gpoint(a.md4_filename.c_str(), &n, &pts) == 1 && pts && n > 0) {
            int r = 1;
            // The loop ends at the first failed add instead of returning, so that pts is freed in
            // one place before r is judged.
            for (int i = 0; i < n && r == 1; ++i)
                r = a.md4_type != 0 ? KZgeom_add_cell(tool.b, pts + 3 * i, nullptr, 1, 0)
                                    : add_cross(tool.b, pts + 3 * i, a.size);
            Kfree(&pts);
            if (r != 1) return fail(t, "memory allocation failure.");
            radius = a.md4_type != 0;
            radius_value = a.md4_radii;
            *npoint = n;
        } else if (pts) {
            Kfree(&pts);
        }
    } else if (a.mode == 6 && t.analysis) {
        const int r = draw_stl(t, stl, mat, xlate, center, tool.b);
        if (r != 1) return r;
    }
    // A radius goes with the output where the tool is drawn as points: mode 1 with md1_type set
    // and mode 4 with md4_type set. Crosses, box and triangles go out without one.
    const int w = radius ? KZgeom_set_output_radius(geom1, tool.b, radius_value) : KZgeom_set_output(geom1, tool.b);
    if (w != 1) return fail(t, "KZgeom_set_output");

    // A negative axis means no arrows, 1 gives arrows turned with the tool, and any other value
    // gives arrows along the world axes.
    if (a.axis < 0) return 1;
    float pts[78 * 3], colors[78 * 3];
    int32_t segs[72 * 2];
    KZcalc_geocrt_rgbarrows_line(&a.size, pts, colors, segs);
    // place takes C off again before the turn, so adding it here makes the arrows start at C + T,
    // where the surface stands. With C = (5, 0, 0) and T = (1, 0, 0) their origin lands at (6, 0,
    // 0).
    if (a.mode == 6)
        for (int i = 0; i < 78; ++i)
            for (int k = 0; k < 3; ++k) pts[3 * i + k] += center[k];
    KmatF turn;
    if (a.axis == 1)
        std::memcpy(turn, mat, sizeof(KmatF));
    else
        KZcalc_mat_init(turn);
    float placed[78 * 3];
    place(turn, xlate, center, 78, pts, placed);
    Builder arrows(3);
    if (!arrows.b || KZgeom_add_points(arrows.b, placed, colors, 78) != 1 ||
        KZgeom_add_linelists(arrows.b, segs, 72) != 1)
        return fail(t, "memory allocation failure.");
    if (KZgeom_set_output(geom2, arrows.b) != 1) return fail(t, "KZgeom_set_output");
    return 1;
}

// ---------------- candidate gathering ----------------

namespace {

// Sum of the element counts of the groups the mask names (solids: bones, others, rubber; shells: bones,
// others).
int group_sum(int kind, int fact, const int* bs, const int* bsh, const int* os, const int* osh, const int* rs) {
    long sum = 0;
    for (int k = 0; k < 10; ++k) {
        // The mask has ten bits per class: 0 to 9 bones, 10 to 19 others, 20 to 29 rubber, which
        // only solids have. A mask of 0x401 has bits 0 and 10 set, so solids give bs[0] + os[0].
        if (fact & (1 << k)) sum += kind == 0 ? bs[k] : bsh[k];
        if (fact & (1 << (10 + k))) sum += kind == 0 ? os[k] : osh[k];
        if (kind == 0 && (fact & (1 << (20 + k)))) sum += rs[k];
    }
    return sum > 0x7fffffff ? 0x7fffffff : static_cast<int>(sum);
}

// The cell set of the index: checked against the number of sets, its cell count read.
int cell_set(const Twin& t, OMobj_id in, int index, OMobj_id* cs) {
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail(t, "FLDget_ncell_sets");
    if (index < 0 || index >= nsets) return fail(t, "unknown ncell_sets No.");
    if (FLDget_cell_set(in, index, cs) != 1) return fail(t, "FLDget_cell_set");
    return 1;
}

// The connectivity of a cell set of ncells cells of npc nodes, every node number checked against nn.
int connectivity(const Twin& t, OMobj_id cs, int ncells, int npc, int nn, int** conn) {
    int size = 0;
    *conn = nullptr;
    if (FLDget_node_connect(cs, conn, &size, OM_GET_ARRAY_RD) != 1 || !*conn) {
        *conn = nullptr;
        return fail(t, "FLDget_node_connect");
    }
    // The length is tested before the entries, since the loop below reads ncells * npc of them.
    bool ok = size >= ncells * npc;
    if (ok) {
        const int* c = *conn;
        // One byte per part lets the threads write their results without touching each other's; a
        // vector of bool packs neighbours into shared bytes and would not allow that.
        std::vector<unsigned char> part_ok(static_cast<size_t>(kz::parts_for(ncells, int64_t{1} << 15)), 1);
        kz::run_parts(static_cast<int>(part_ok.size()), ncells, [&](int64_t begin, int64_t end, int p) {
            // within [0, nn) as one unsigned comparison
            unsigned bad = 0;
            // A negative number turns into a huge unsigned one and fails the same test: -1 becomes
            // 4294967295. Gathering the result in bad keeps the loop free of branches.
            for (int64_t i = npc * begin; i < npc * end; ++i)
                bad |= static_cast<unsigned>(c[i]) >= static_cast<unsigned>(nn);
            part_ok[p] = bad == 0;
        });
        for (unsigned char g : part_ok) ok = ok && g;
    }
    // After a failure the list is already released and *conn is null, so the caller has nothing to
    // free.
    if (!ok) {
        release(*conn);
        *conn = nullptr;
        return fail(t, "FLDget_node_connect");
    }
    return 1;
}

// The analysis model's counts for the gatherers: node count matched, cell count of the set matched.
struct GroupCounts {
    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0;
    int ngaps[3] = {0, 0, 0}, ntouchs[3] = {0, 0, 0};
};

int read_group(const Twin& t, OMobj_id geom, int nn, GroupCounts& g) {
    if (KZvacs_get_geom_after_param(geom, &g.nnodes, &g.nsolid, &g.nrubb, &g.nshell, g.ngaps, g.ntouchs,
                                    &g.nprop) != 1)
        return fail(t, "KZvacs_get_geom_after_param");
    // The element keys are later applied to the field's cells by position, so a model with another
    // node count cannot belong to this field and is refused.
    if (g.nnodes != nn) return fail(t, "un'match nnodes.");
    return 1;
}

int read_sum(const Twin& t, OMobj_id geom, int kind, int fact, int* sum) {
    int bs[10], bsh[10], os[10], osh[10], rs[10];
    if (KZvacs_get_geom_after_items(geom, bs, bsh, os, osh, rs) != 1) return fail(t, "KZvacs_get_geom_after_items");
    *sum = group_sum(kind, fact, bs, bsh, os, osh, rs);
    // Choosing only groups without elements is reported as a failure; it does not pass as an empty
    // selection.
    if (*sum < 1) return fail(t, "set ncells is < 1.");
    return 1;
}

// "soprop" or "shprop", n values.
int read_props(const Twin& t, OMobj_id geom, int kind, int n, int** props) {
    *props = nullptr;
    const int r = kind == 0 ? KZvacs_getp_geom_after_soprop(geom, props) : KZvacs_getp_geom_after_shprop(geom, props);
    // A null array is accepted when no values are expected. On success the caller owns the array
    // and must release it.
    if (r != 1 || (!*props && n > 0)) {
        release(*props);
        *props = nullptr;
        return fail(t, kind == 0 ? "KZvacs_getp_geom_after_soprop" : "KZvacs_getp_geom_after_shprop");
    }
    return 1;
}

}  // namespace

// *count covers all cells of the set, not just the chosen ones; the mask tells them apart. On 1
// the caller owns the results: the list is a kit array, while mask and centres are heap blocks. 0
// means nothing to gather, -1 a reported failure.
int used_elements(const Twin& t, OMobj_id in, OMobj_id geom, int fact, int index, int kind, int want_centres,
                  int* count, int* selected, unsigned char** mask, int** lists, float** centres) {
    *count = 0;
    if (selected) *selected = 0;
    if (mask) *mask = nullptr;
    *lists = nullptr;
    *centres = nullptr;
    const int npc = kind == 0 ? 4 : 3;
    const int nn = node_count(in);
    if (nn < 1) return 0;
    int nspace = 0;
    if (FLDget_nspace(in, &nspace) != 1) return fail(t, "FLDget_nspace");
    if (nspace != 3) return fail(t, "nspace isn't 3.");
    OMobj_id cs;
    if (cell_set(t, in, index, &cs) != 1) return -1;
    int ncells = 0;
    if (FLDget_ncells(cs, &ncells) != 1) return fail(t, "FLDget_ncells");
    Held held;
    int n = ncells;
    unsigned char* flags = nullptr;
    int sum = 0;
    if (t.analysis) {
        GroupCounts g;
        if (read_group(t, geom, nn, g) != 1) return -1;
        n = kind == 0 ? g.nsolid : g.nshell;
        // Element i takes its key from props[i], so the set must have exactly as many cells as the
        // model has elements of this kind.
        if (ncells != n) return fail(t, "un'match ncells.");
        if (read_sum(t, geom, kind, fact, &sum) != 1) return -1;
        int* props = nullptr;
        if (read_props(t, geom, kind, n, &props) != 1) return -1;
        held.kit.push_back(props);
        if (do_K_ALLOC(&flags, 1, n) != 1 && n > 0) return fail(t, "memory allocation failure!");
        held.heap.push_back(flags);
        // The bit test decides; when the groups' counts add up to the element count every element carries
        // one of the chosen bits, so it agrees with taking every element.
        over_items(n, [&](int begin, int end) {
            // One shared bit is enough: key 4 passes a mask of 6 and fails a mask of 3.
            for (int i = begin; i < end; ++i) flags[i] = (props[i] & fact) != 0 ? 1 : 0;
        });
    } else if (ncells < 1) {
        return 0;
    }
    int* conn = nullptr;
    if (connectivity(t, cs, n, npc, nn, &conn) != 1) return -1;
    held.kit.push_back(conn);
    float* ctr = nullptr;
    // Centres cost a pass over all elements and are made only on request; taking all candidates
    // (tool 3) needs none.
    if (want_centres) {
        float* xyz = nullptr;
        int size = 0;
        if (FLDget_coord(in, &xyz, &size, OM_GET_ARRAY_RD) != 1 || !xyz) return fail(t, "FLDget_coord");
        held.kit.push_back(xyz);
        if (size < 3 * nn) return fail(t, "FLDget_coord");
        if (n > 0 && do_K_ALLOC(&ctr, 3 * sizeof(float), n) != 1) return fail(t, "memory allocation failure!");
        over_items(n, [&](int begin, int end) {
            if (npc == 4)
                for (int i = begin; i < end; ++i) centre_of<4>(xyz, conn + 4 * static_cast<int64_t>(i), ctr + 3 * i);
            else
                for (int i = begin; i < end; ++i) centre_of<3>(xyz, conn + 3 * static_cast<int64_t>(i), ctr + 3 * i);
        });
    }
    // handed over: no longer held
    held.kit.erase(std::find(held.kit.begin(), held.kit.end(), static_cast<void*>(conn)));
    if (flags) held.heap.clear();
    *count = n;
    // For extracter this is the sum of the groups' stored counts, not a count of the flags just
    // set.
    if (selected) *selected = t.analysis ? sum : n;
    if (mask) *mask = flags;
    else Kfree(&flags);
    *lists = conn;
    *centres = ctr;
    return 1;
}

// *coords has two kinds of owner: extracter gets a heap copy for Kfree, extract_geom the kit's own
// array for ARRfree. The mask is a heap block in both cases. *count is the number of nodes of the
// field, *marked that of the candidates.
int used_nodes(const Twin& t, OMobj_id in, OMobj_id geom, int fact, int index, int kind, int* count, int* marked,
               unsigned char** mask, float** coords) {
    *count = *marked = 0;
    *mask = nullptr;
    *coords = nullptr;
    const int npc = kind == 0 ? 4 : 3;
    const int nn = node_count(in);
    if (nn < 1) return 0;
    int nspace = 0;
    if (FLDget_nspace(in, &nspace) != 1) return fail(t, "FLDget_nspace");
    if (nspace != 3) return fail(t, "nspace isn't 3.");
    Held held;
    float* kit_xyz = nullptr;
    int size = 0;
    if (FLDget_coord(in, &kit_xyz, &size, OM_GET_ARRAY_RD) != 1 || !kit_xyz) return fail(t, "FLDget_coord");
    held.kit.push_back(kit_xyz);
    if (size < 3 * nn) return fail(t, "FLDget_coord");
    float* xyz = kit_xyz;
    if (t.analysis) {
        xyz = nullptr;
        if (do_K_ALLOC(&xyz, 3 * sizeof(float), nn) != 1) return fail(t, "memory allocation failure(coords)");
        held.heap.push_back(xyz);
        std::memcpy(xyz, kit_xyz, 3 * sizeof(float) * static_cast<size_t>(nn));
    }
    OMobj_id cs;
    if (cell_set(t, in, index, &cs) != 1) return -1;
    int ncells = 0;
    // An empty cell set is a failure here for extract_geom, while used_elements answers 0 for it.
    if (FLDget_ncells(cs, &ncells) != 1 || (!t.analysis && ncells < 1)) return fail(t, "FLDget_ncells");
    int* conn = nullptr;
    if (connectivity(t, cs, ncells, npc, nn, &conn) != 1) return -1;
    held.kit.push_back(conn);
    unsigned char* flags = nullptr;
    int m = 0;
    auto allocate = [&]() {
        if (do_K_ALLOC(&flags, 1, nn) != 1) return false;
        held.heap.push_back(flags);
        return true;
    };
    if (t.analysis) {
        GroupCounts g;
        if (read_group(t, geom, nn, g) != 1) return -1;
        const int n = kind == 0 ? g.nsolid : g.nshell;
        if (ncells != n) return fail(t, "un'match ncells.");
        int sum = 0;
        // The group sum serves only the shortcut for solids below, so shells skip it and always go
        // through the marking loop.
        if (kind == 0 && read_sum(t, geom, kind, fact, &sum) != 1) return -1;
        int* props = nullptr;
        if (read_props(t, geom, kind, n, &props) != 1) return -1;
        held.kit.push_back(props);
        if (!allocate()) return fail(t, "memory allocation failure!");
        // Matching counts alone do not decide: each solid's key must also share a bit with the
        // mask. The loop stops at the first one that does not, and the nodes are then marked
        // element by element.
        bool every = kind == 0 && sum == n;
        for (int i = 0; every && i < n; ++i) every = (props[i] & fact) != 0;
        if (every) {
            // the chosen groups hold every solid: every node of the field is a candidate
            std::memset(flags, 1, static_cast<size_t>(nn));
            m = nn;
        } else {
            for (int i = 0; i < n; ++i)
                if (props[i] & fact)
                    for (int j = 0; j < npc; ++j) flags[conn[npc * i + j]] = 1;
            // A node is counted once however many elements share it: two tetrahedra with a common
            // face mark 5 nodes, not 8.
            for (int i = 0; i < nn; ++i) m += flags[i];
        }
    } else {
        if (!allocate()) return fail(t, "memory allocation failure!");
        for (int i = 0; i < npc * ncells; ++i) flags[conn[i]] = 1;
        for (int i = 0; i < nn; ++i) m += flags[i];
    }
    held.heap.clear();
    // This depends on the coordinates having been the first array pushed to held.kit. Any kit
    // array held earlier would be handed over in their place.
    if (!t.analysis) held.kit.erase(held.kit.begin());  // the kit's coordinates are handed over
    *count = nn;
    *marked = m;
    *mask = flags;
    *coords = xyz;
    return 1;
}

// ---------------- the selection record ----------------

namespace {

// conn: node numbers by element number (by_entry false) or already per entry, entry j at npc * j.
int fill_lists(const Twin& t, OMobj_id out, int item, int k, const int* numbers, const int* groups, const int* conn,
               bool by_entry) {
    int* nums = nullptr;
    int* grp = nullptr;
    int* lists = nullptr;
    int r = 0;
    const char* call = "KZvacs_setp_model_ndlist";
    if (item == 0)
        r = KZvacs_setp_model_solist(out, &nums, &grp, &lists), call = "KZvacs_setp_model_solist";
    else if (item == 1)
        r = KZvacs_setp_model_shlist(out, &nums, &grp, &lists), call = "KZvacs_setp_model_shlist";
    else
        r = KZvacs_setp_model_ndlist(out, &nums, &grp);
    // Nodes have no connectivity, so a null lists is expected for item 2 and an error for the
    // other two.
    if (r != 1 || !nums || !grp || (item < 2 && !lists)) {
        release(nums);
        release(grp);
        release(lists);
        return fail(t, call);
    }
    const int npc = item == 0 ? 4 : 3;
    for (int j = 0; j < k; ++j) {
        nums[j] = numbers[j];
        grp[j] = groups ? groups[j] : 0;
        if (item < 2) {
            // With numbers[2] = 57 and tetrahedra, entry 2 reads from 4 * 57 = 228 in the full
            // connectivity, or from 4 * 2 = 8 when the lists already follow the entries.
            const int* c = conn + static_cast<size_t>(npc) * (by_entry ? j : numbers[j]);
            for (int v = 0; v < npc; ++v) lists[npc * j + v] = c[v];
        }
    }
    release(nums);
    release(grp);
    release(lists);
    return 1;
}

int write_any(const Twin& t, OMobj_id out, int item, int plane, int ngroup, int k, const int* numbers,
              const int* groups, const int* conn, bool by_entry, int m) {
    // A record holds one kind of item, so k goes to that kind's count and the other two are 0.
    const int nnodes = item == 2 ? k : 0, nshell = item == 1 ? k : 0, nsolid = item == 0 ? k : 0;
    if (KZvacs_set_model_param(out, 1, nnodes, nshell, nsolid, item == 1 ? plane : 0, ngroup) != 1)
        return fail(t, "KZvacs_set_model_param");
    // The counts are set before the arrays are asked for, and fill_lists then writes k entries
    // into them. With k = 0 no array is touched.
    if (k > 0 && fill_lists(t, out, item, k, numbers, groups, conn, by_entry) != 1) return -1;
    if (KZvacs_set_model_all(out, item == 2 ? m : 0, item == 1 ? m : 0, item == 0 ? m : 0) != 1)
        return fail(t, "KZvacs_set_model_all");
    return 1;
}

}  // namespace

// conn is the connectivity of the whole cell set, looked up by the element numbers in numbers;
// write_record_lists takes lists that already follow the entries.
int write_record(const Twin& t, OMobj_id out, int item, int plane, int ngroup, int k, const int* numbers,
                 const int* groups, const int* conn, int m) {
    return write_any(t, out, item, plane, ngroup, k, numbers, groups, conn, false, m);
}

int write_record_lists(const Twin& t, OMobj_id out, int item, int plane, int ngroup, int k, const int* numbers,
                       const int* groups, const int* lists, int m) {
    return write_any(t, out, item, plane, ngroup, k, numbers, groups, lists, true, m);
}

// Writes the arrays alone and leaves the record's counts as they are, so k has to fit the counts
// already set in out.
int write_lists(const Twin& t, OMobj_id out, int item, int k, const int* numbers, const int* groups,
                const int* conn) {
    return fill_lists(t, out, item, k, numbers, groups, conn, false);
}

// ---------------- geometric selections ----------------

namespace {

// The six face planes of the box; false when a face is degenerate (an edge of 0, collinear corners).
bool box_planes(const float* mat, const float* xlate, const float* size, double planes[6][4]) {
    const float hx = static_cast<float>(size[0] / 2.0), hy = static_cast<float>(size[1] / 2.0),
                hz = static_cast<float>(size[2] / 2.0);
    const float corners[24] = {-hx, -hy, -hz, hx, -hy, -hz, hx, hy, -hz, -hx, hy, -hz,
                               -hx, -hy, hz,  hx, -hy, hz,  hx, hy, hz,  -hx, hy, hz};
    float q[24];
    KZcalc_rot_rotrans_node(8, corners, mat, xlate, kZero, q);
    // The corner order fixes the sign of each plane: in every triple the right-hand normal points
    // into the box. For 0, 1, 2 on the low z face it points to +z. inside_box relies on this, so
    // reordering a triple could turn its test round.
    static const int faces[6][3] = {{0, 1, 2}, {1, 5, 6}, {3, 2, 6}, {0, 3, 7}, {0, 4, 5}, {4, 7, 6}};
    for (int f = 0; f < 6; ++f) {
        double p[9];
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) p[3 * c + k] = q[3 * faces[f][c] + k];
        if (KZcalc_rot_3point_func2(p, planes[f]) != 1) return false;
    }
    return true;
}

bool inside_box(const double planes[6][4], const float* p) {
    for (int f = 0; f < 6; ++f)
        if (planes[f][0] * p[0] + planes[f][1] * p[1] + planes[f][2] * p[2] + planes[f][3] < 0) return false;
    return true;
}

}  // namespace

const char* gatherer_name(const Twin& t, int item) {
    if (item == 0) return t.analysis ? "KZfunc_extracter_used_solid" : "KZfunc_extract_geom_used_solid";
    if (item == 1) return t.analysis ? "KZfunc_extracter_used_shell" : "KZfunc_extract_geom_used_shell";
    return t.analysis ? "KZfunc_extracter_used_*****node" : "KZfunc_extract_geom_used_*****node";
}

// size holds the radius in size[0] for tool 11 and the three edges for tool 2; count is used by
// tool 10 alone. An empty result answers 1 with the record cleared, as does an input without
// nodes; -1 follows a report.
int select_geometric(const Twin& t, int tool, int item, int node_kind, OMobj_id in, OMobj_id geom, int fact,
                     int index, int plane, OMobj_id xform, int count, const float* size, OMobj_id out) {
    if (KZvacs_set_model_clear(out) != 1) return fail(t, "KZvacs_set_model_clear");
    KmatF mat;
    float xlate[3] = {0, 0, 0}, center[3];
    // Tool 3 takes all candidates wherever they lie, so it neither reads the transform nor asks
    // for centres, and points stays null for elements.
    if (tool != 3 && KZvacs_get_default_xform(xform, mat, xlate, center) != 1)
        return fail(t, "KZvacs_get_default_xform");
    double planes[6][4];
    // A box with a degenerate face gives false, and the box branch then picks nothing, without a
    // report.
    const bool box_ok = tool == 2 && box_planes(mat, xlate, size, planes);

    Held held;
    int n = 0, m = 0;
    unsigned char* flags = nullptr;
    int* conn = nullptr;
    const float* points = nullptr;
    int r = 0;
    if (item < 2) {
        float* ctr = nullptr;
        // extract_geom passes no mask because each of its cells is a candidate; flags stays null
        // and the candidate test below reads that as yes for all.
        r = used_elements(t, in, geom, fact, index, item, tool != 3, &n, &m, t.analysis ? &flags : nullptr, &conn,
                          &ctr);
        if (r == 1) {
            held.kit.push_back(conn);
            held.heap.push_back(flags);
            held.heap.push_back(ctr);
            points = ctr;
        }
    } else {
        float* xyz = nullptr;
        r = used_nodes(t, in, geom, fact, index, node_kind, &n, &m, &flags, &xyz);
        if (r == 1) {
            held.heap.push_back(flags);
            (t.analysis ? held.heap : held.kit).push_back(xyz);
            points = xyz;
        }
    }
    if (r == 0) return 1;
    if (r != 1) return fail(t, gatherer_name(t, item));
    if (m <= 0 || n <= 0) return 1;
    auto candidate = [&](int i) { return !flags || flags[i] != 0; };

    std::vector<int> picked;
    if (tool == 10) {
        std::vector<int> order;
        std::vector<float> keys;
        try {
            order.resize(static_cast<size_t>(n));
            keys.resize(static_cast<size_t>(n));
        } catch (const std::bad_alloc&) {
            return fail(t, "memory allocation failure!");
        }
        over_items(n, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                order[i] = i;
                if (candidate(i)) {
                    const float dx = xlate[0] - points[3 * i], dy = xlate[1] - points[3 * i + 1],
                                dz = xlate[2] - points[3 * i + 2];
                    // The square is enough to order by distance, so no root is taken.
                    keys[i] = dx * dx + dy * dy + dz * dz;
                } else {
                    // This puts the others far back in the order. The walk still tests each item,
                    // because a true squared distance can exceed 1e20.
                    keys[i] = 1e20f;
                }
            }
        });
        // the first candidates of the distance order, the order sorted only as far as they reach
        const size_t want = count > 0 ? static_cast<size_t>(count) : 0;
        // Candidates arrive nearest first, and returning false ends the walk: with count 3 it
        // stops at the third candidate. Fewer are picked when there are fewer, none when count is
        // 0 or below. Here picked follows the distance, with the other tools the item number.
        if (want > 0 && KZcalc_qsortf_walk(keys.data(), order.data(), n, [&](float, int i) {
                if (candidate(i)) picked.push_back(i);
                return picked.size() < want;
            }) != 1)
            return fail(t, "KZcalc_qsortf");
    } else if (tool == 11) {
        const float radius = size[0];
        items_passing(
            n,
            [&](int i) {
                if (!candidate(i)) return false;
                // KZcalc_measure_leng(xlate, point) written out: float differences, their squares summed in
                // double, the root (0 below 1e-20) rounded to float
                const float* p = points + 3 * static_cast<int64_t>(i);
                double s = 0;
                for (int c = 0; c < 3; ++c) {
                    const float d = p[c] - xlate[c];
                    s += static_cast<double>(d) * d;
                }
                // The limit itself counts as inside: a point (3, 4, 0) away from the tool has the
                // distance 5 and is picked with radius 5.
                return static_cast<float>(s < 1e-20 ? 0.0 : std::sqrt(s)) <= radius;
            },
            picked);
    } else if (tool == 2) {
        if (box_ok) items_passing(n, [&](int i) { return candidate(i) && inside_box(planes, points + 3 * i); }, picked);
    } else {
        // Any tool number not handled above ends up here and takes the candidates by number,
        // ending once m of them are picked.
        for (int i = 0; i < n && static_cast<int>(picked.size()) < m; ++i)
            if (candidate(i)) picked.push_back(i);
    }
    const int k = static_cast<int>(picked.size());
    // Nothing picked is a normal result; the record was cleared at the start and stays so.
    if (k <= 0) return 1;
    // The picked items form a single group, and the null groups makes each entry's group 0. For
    // nodes conn is null, which fill_lists does not read for item 2. held keeps the connectivity
    // alive until the record is written.
    return write_record(t, out, item, plane, 1, k, picked.data(), nullptr, conn, m);
}

}  // namespace kz::extract
