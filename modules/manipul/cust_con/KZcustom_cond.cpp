// The module "custom_cond": carries the accepted load and constraint cases of a source model over to the current
// model. Each case becomes sample points on the source surface, the points are placed by a view transform, and
// each point is replaced by the nearest surface node of the current mesh.
#include <algorithm>
#include <cstring>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "err.h"
#include "fld.h"
#include "manipul/con_roi/KZcond_roi.h"
#include "manipul/cust_con/KZcustom_cond.h"
#include "manipul/cust_con/KZnear_index.h"
#include "manipul/forc_dir/KZforce_direction.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// Copies the loads and constraints of one model onto the mesh of another by position.
// KZcustom_cond_update picks single or multi mode from two buttons; KZfunc_custom_cond_go then has
// sample points gathered per case, moves them, looks up the nearest surface node for each and
// writes the result groups. The points of all load cases lie in one array and those of all
// constraint cases in another, in case order, and only the counts per case separate them again, so
// the gathering and writing loops must keep the same order. The result groups are reset only once
// the source has been read.
constexpr const char* kName = "custom_cond";
constexpr int kNlimit = 20;   // constraint cases of a group
constexpr int kMaxCase = 20;  // load cases a group holds

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}
OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD); }

// A shell mesh read by KZfunc_custom_cond_getfld, released on destruction.
struct Mesh {
    int nnodes = 0, ntri = 0;
    float centre[3] = {0, 0, 0};
    float* coords = nullptr;
    int* conn = nullptr;
    int result = 0;
    explicit Mesh(OMobj_id f) { result = KZfunc_custom_cond_getfld(f, &nnodes, &ntri, centre, &coords, &conn); }
    // Clears the pointer after the release, so the destructor can call this again without freeing
    // twice.
    void release_conn() {
        if (conn) ARRfree(conn);
        conn = nullptr;
    }
    ~Mesh() {
        if (coords) ARRfree(coords);
        release_conn();
    }
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
};

// A pushed progress range, popped on every path.
struct Progress {
    Progress(int from, int to) { OMpush_status_range(from, to); }
    ~Progress() { OMpop_status_range(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
};

void status(int percent) {
    int stop = 0;
    OMstatus_check(percent, nullptr, &stop);  // a stop request is not acted on
}

// Appends the sample points of one case: its nodes, and in multi mode seven points per source triangle whose
// three nodes all belong to the case. Node numbers outside the source mesh give no point.
void case_points(const Mesh& src, int mode, int n, const int* nodes, std::vector<unsigned char>& mask,
                 std::vector<float>& pts, int& count) {
    const size_t before = pts.size();
    for (int j = 0; j < n; ++j) {
        if (nodes[j] < 0 || nodes[j] >= src.nnodes) continue;
        const float* c = src.coords + 3L * nodes[j];
        pts.insert(pts.end(), c, c + 3);
    }
    if (mode == 1) {
        // The mask is reused from case to case; marks left from the previous one would let in
        // triangles that do not belong to this case.
        std::fill(mask.begin(), mask.end(), 0);
        for (int j = 0; j < n; ++j)
            if (nodes[j] >= 0 && nodes[j] < src.nnodes) mask[static_cast<size_t>(nodes[j])] = 1;
        for (int t = 0; t < src.ntri; ++t) {
            const int* tr = src.conn + 3L * t;
            bool all = true;
            for (int k = 0; k < 3 && all; ++k) all = tr[k] >= 0 && tr[k] < src.nnodes && mask[static_cast<size_t>(tr[k])];
            if (!all) continue;
            const float *A = src.coords + 3L * tr[0], *B = src.coords + 3L * tr[1], *C = src.coords + 3L * tr[2];
            float p[7][3];
            for (int a = 0; a < 3; ++a) {
                // The triangle is split at its edge midpoints into four, and the centre of each
                // part joins the midpoints. For A = (0,0,0), B = (6,0,0), C = (0,6,0) the
                // midpoints are (3,0,0), (3,3,0), (0,3,0) and the centres (1,1,0), (4,1,0),
                // (1,4,0), (2,2,0).
                const float m1 = (A[a] + B[a]) / 2, m2 = (B[a] + C[a]) / 2, m3 = (C[a] + A[a]) / 2;
                p[0][a] = m1;
                p[1][a] = m2;
                p[2][a] = m3;
                p[3][a] = (A[a] + m1 + m3) / 3;
                p[4][a] = (B[a] + m2 + m1) / 3;
                p[5][a] = (C[a] + m3 + m2) / 3;
                p[6][a] = (m1 + m2 + m3) / 3;
            }
            // Triangles that share an edge add its midpoint twice; find_nodes drops the repeated
            // node later.
            for (auto& q : p) pts.insert(pts.end(), q, q + 3);
        }
    }
    // pts is shared by the cases, so the count is the growth since entry, in points and not
    // floats: in multi mode a case of three nodes that form one triangle adds 3 + 7 = 10 points,
    // or 30 floats.
    count = static_cast<int>((pts.size() - before) / 3);
}

// Nodes found for the points of one case, in the order of first finding.
void find_nodes(const KZnearIndex& index, const float* pts, int npts, std::vector<int>& found, int& done,
                int total) {
    found.clear();
    for (int k = 0; k < npts; ++k) {
        // done runs on across the cases of one group, so 50 of 200 points shows 25 percent. The
        // product is formed in long long because done * 100 would overflow an int beyond about 21
        // million points.
        if (k % 50 == 0) status(total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 0);
        const int node = index.nearest(pts + 3L * k);
        ++done;
        if (node < 0) continue;
        // Several points can land on one node, and the case must list it once. The search is
        // linear, so its cost grows with the number of nodes found.
        if (std::find(found.begin(), found.end(), node) == found.end()) found.push_back(node);
    }
}

}  // namespace

// Gives 1 with a loaded mesh, 0 for a field without nodes and -1 after reporting a failure. The
// arrays belong to the caller, which releases them with ARRfree.
int KZfunc_custom_cond_getfld(OMobj_id f, int* nnodes, int* ntri, float* centre, float** coords, int** conn) {
    *nnodes = *ntri = 0;
    *coords = nullptr;
    *conn = nullptr;
    int nn = 0;
    if (FLDget_nnodes(f, &nn) != 1 || nn < 1) return 0;
    float lo[3], hi[3];
    if (FLDget_coord_extent(f, lo, hi) != 1) return fail("FLDget_coord_extent");
    if (const char* failed = KZcond_read_triangles(f, nn, false, coords, conn, ntri)) return fail(failed);
    // This is the middle of the bounding box, not the mean of the nodes. The source mesh's value
    // becomes the pivot when the points are moved.
    for (int a = 0; a < 3; ++a) centre[a] = (lo[a] + hi[a]) / 2;
    *nnodes = nn;
    return 1;
}

// Linear search over the nodes with a nonzero flag. Distances are squared, so the start value of
// 1e20 means that a node 1e10 or farther away is not found; on a tie the lower number stays. When
// nothing qualifies, *node is -1 and so is the result.
int KZfunc_custom_cond_nearnode(int nnodes, const float* coords, const unsigned char* flags, const float* point,
                                int* node) {
    float best = 1e20f;
    int found = -1;
    for (int i = 0; i < nnodes; ++i) {
        if (!flags[i]) continue;
        const float* c = coords + 3L * i;
        const float dx = point[0] - c[0], dy = point[1] - c[1], dz = point[2] - c[2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            found = i;
        }
    }
    *node = found;
    return found >= 0 ? 1 : -1;
}

// Gathers points, directions, load sums and fixings from the source without touching the result
// groups. Only accepted cases are taken, and loads only of type 0. A skipped case keeps its slot
// with count 0, so case numbers stay the same in the result. ncase is set at the very end, after
// the reads have succeeded.
int KZfunc_custom_cond_go_rtn(OMobj_id source, int mode, KcustomSource* out) {
    *out = KcustomSource{};
    Mesh src(sub(source, "mesh"));
    if (src.result == -1) return fail("KZfunc_custom_cond_getfld");
    if (src.result == 0) {
        out->empty = true;
        return 1;
    }
    std::copy(src.centre, src.centre + 3, out->centre);
    OMobj_id force = sub(source, "forceForm"), limit = sub(source, "limitForm");
    int ncase = 0;
    if (KZvacs_get_force_ncase(force, &ncase) != 1) return fail("KZvacs_get_force_ncase");
    // A group holds 20 cases: a larger count would index past them.
    ncase = std::clamp(ncase, 0, kMaxCase);
    std::vector<unsigned char> mask;
    try {
        out->load_count.assign(static_cast<size_t>(ncase), 0);
        out->load_dir.assign(3 * static_cast<size_t>(ncase), 0.0f);
        out->load_sums.assign(3 * static_cast<size_t>(ncase), 0.0);
        out->load_dtype.assign(static_cast<size_t>(ncase), 0);
        out->load_pts.reserve(3000);
        out->limit_pts.reserve(3000);
        if (mode == 1) mask.assign(static_cast<size_t>(src.nnodes), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    try {
        for (int i = 0; i < ncase; ++i) {
            int inf_id = 0, accept = 0;
            if (KZvacs_get_force_inform(force, i, &inf_id, &accept) != 1) return fail("KZvacs_get_force_inform");
            if (accept == 0) continue;
            KforceCase c;
            if (KZvacs_get_force_param(force, i, &c.type, c.flags, &c.nnodes, &c.subnum, c.units, c.matrix, c.rotate,
                                       &c.displace, c.sums) != 1)
                return fail("KZvacs_get_force_param");
            if (c.type != 0) continue;
            // Direction and sums are stored even for a case without nodes, whose count then stays
            // 0.
            for (int a = 0; a < 3; ++a) {
                out->load_dir[3 * static_cast<size_t>(i) + a] = static_cast<float>(c.units[a]);
                out->load_sums[3 * static_cast<size_t>(i) + a] = c.sums[a];
            }
            if (c.nnodes < 1) continue;
            int* nl = nullptr;
            if (KZvacs_getp_force_nlists(force, i, &nl) != 1) return fail("KZvacs_getp_force_nlists");
            case_points(src, mode, c.nnodes, nl, mask, out->load_pts, out->load_count[static_cast<size_t>(i)]);
            KZvacs_free_array(nl);
        }
        // No case count is read for constraints: each of the kNlimit slots is asked, and its
        // accept value decides.
        for (int i = 0; i < kNlimit; ++i) {
            int inf_id = 0, accept = 0, n = 0;
            if (KZvacs_get_limit_inform(limit, i, &inf_id, &accept) != 1) return fail("KZvacs_get_limit_inform");
            if (accept == 0) continue;
            if (KZvacs_get_limit_nnodes(limit, i, &n) != 1) return fail("KZvacs_get_limit_nnodes");
            int* fx = out->limit_fix[i];
            if (KZvacs_get_limit_value(limit, i, fx, fx + 1, fx + 2, fx + 3, fx + 4, fx + 5) != 1)
                return fail("KZvacs_get_limit_value");
            if (n < 1) continue;
            int* nl = nullptr;
            if (KZvacs_getp_limit_nlists(limit, i, &nl) != 1) return fail("KZvacs_getp_limit_nlists");
            case_points(src, mode, n, nl, mask, out->limit_pts, out->limit_count[i]);
            KZvacs_free_array(nl);
        }
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure");
    }
    out->ncase = ncase;
    return 1;
}

// Reads the case back from the group, shares its load sums[0] equally over its nodes, has the node
// areas and sums[1] computed, and stores the parameters again. With sums[0] = 100 and 4 nodes,
// each entry of para gets 25. The parameters and the node list must already be in the group.
int KZfunc_custom_cond_calc(OMobj_id in, int select, OMobj_id force) {
    Mesh m(in);
    if (m.result == -1) return fail("KZfunc_custom_cond_getfld");
    KforceCase c;
    if (KZvacs_get_force_param(force, select, &c.type, c.flags, &c.nnodes, &c.subnum, c.units, c.matrix, c.rotate,
                               &c.displace, c.sums) != 1)
        return fail("KZvacs_get_force_param");
    if (c.nnodes < 1) {
        // Without nodes there are no arrays to fill, and the share per node below would divide by
        // 0.
        c.sums[1] = c.sums[2] = 0;
    } else {
        int* nl = nullptr;
        double *para = nullptr, *area = nullptr;
        if (KZvacs_getp_force_nlists(force, select, &nl) != 1) return fail("KZvacs_getp_force_nlists");
        if (KZvacs_setp_force_para(force, select, &para) != 1) {
            KZvacs_free_array(nl);
            return fail("KZvacs_setp_force_para");
        }
        if (KZvacs_setp_force_area(force, select, &area) != 1) {
            KZvacs_free_array(nl);
            KZvacs_free_array(para);
            return fail("KZvacs_setp_force_area");
        }
        // The result is held back until the three arrays are released; returning at once would
        // leak them.
        const int r = KZcalc_measure_node_area(m.nnodes, m.ntri, m.coords, m.conn, c.nnodes, nl, area, &c.sums[1]);
        for (int j = 0; j < c.nnodes; ++j) para[j] = c.sums[0] / c.nnodes;
        KZvacs_free_array(nl);
        KZvacs_free_array(para);
        KZvacs_free_array(area);
        if (r != 1) return fail("KZcalc_measure_node_area");
    }
    if (KZvacs_set_force_param(force, select, c.type, c.flags, c.nnodes, c.subnum, c.units, c.matrix, c.rotate,
                               &c.displace, c.sums) != 1)
        return fail("KZvacs_set_force_param");
    return 1;
}

// Returns 1 also when a mesh is empty or the user declines. Those exits come before
// KZvacs_set_force_init, so they leave the earlier contents of force and limit standing.
int KZfunc_custom_cond_go(OMobj_id in, OMobj_id source, OMobj_id xform, int mode, OMobj_id force, OMobj_id limit) {
    const int english = KZlang_check_lang();
    Mesh target(in);
    if (target.result == -1) return fail("KZfunc_custom_cond_getfld");
    if (target.result == 0) return 1;
    if (ERRsync_yesno_dialog(1, "VOXARA",
                             english ? "Weighting of the load and initial velocity are not set, OK?"
                                     : "荷重の重み付け・初速設定は反映されません。よろしいですか？") == 0)
        return 1;
    std::vector<unsigned char> flags;
    try {
        flags.assign(static_cast<size_t>(target.nnodes), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocaion failure!");
    }
    // Only nodes used by a triangle get a flag, which keeps the other nodes of the current mesh
    // from being found as nearest.
    for (long e = 0; e < 3L * target.ntri; ++e)
        if (target.conn[e] >= 0 && target.conn[e] < target.nnodes) flags[static_cast<size_t>(target.conn[e])] = 1;
    target.release_conn();
    float mat[16], xlate[3], center[3];
    if (KZvacs_get_default_xform(xform, mat, xlate, center) != 1) return fail("KZvacs_get_default_xform");

    KcustomSource src;
    {
        // The three Progress ranges, 0 to 10, 10 to 60 and 60 to 100, follow one another. Each
        // sits in its own block so that it is popped before the next one is pushed.
        Progress p(0, 10);
        status(0);
        if (KZfunc_custom_cond_go_rtn(source, mode, &src) != 1) return fail("KZfunc_custom_cond_go_rtn");
        status(100);
    }
    if (src.empty) return 1;

    // Move the points and directions: (p - m)·A + m + t, d·A.
    KmatF rot;
    std::memcpy(rot, mat, sizeof rot);
    // Keeps only the 3 x 3 part of the view matrix; the shift is passed on separately as xlate.
    rot[3] = rot[7] = rot[11] = rot[12] = rot[13] = rot[14] = 0;
    rot[15] = 1;
    std::vector<float> load_pts, limit_pts;
    std::vector<double> dirs;
    KZnearIndex index;
    try {
        load_pts.resize(src.load_pts.size());
        limit_pts.resize(src.limit_pts.size());
        dirs.resize(src.load_dir.size());
        // A false from build is turned into bad_alloc so that it takes the same exit as a failed
        // allocation.
        if (!index.build(target.nnodes, target.coords, flags.data())) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    KZcalc_rot_rotrans_node(static_cast<int32_t>(load_pts.size() / 3), src.load_pts.data(), rot, xlate, src.centre,
                            load_pts.data());
    KZcalc_rot_rotrans_node(static_cast<int32_t>(limit_pts.size() / 3), src.limit_pts.data(), rot, xlate, src.centre,
                            limit_pts.data());
    // Directions are turned but not shifted, as row vector times matrix. If the first row of rot
    // is (0, 1, 0), the direction (1, 0, 0) becomes (0, 1, 0).
    for (size_t i = 0; i < dirs.size() / 3; ++i)
        for (int a = 0; a < 3; ++a)
            dirs[3 * i + a] = static_cast<double>(src.load_dir[3 * i]) * rot[a] +
                              static_cast<double>(src.load_dir[3 * i + 1]) * rot[4 + a] +
                              static_cast<double>(src.load_dir[3 * i + 2]) * rot[8 + a];

    std::vector<int> found;
    {
        Progress p(10, 60);
        if (KZvacs_set_force_init(force) != 1) return fail("KZvacs_set_force_init");
        if (KZvacs_set_force_ncase(force, src.ncase) != 1) return fail("KZvacs_set_force_ncase");
        const int total = static_cast<int>(load_pts.size() / 3);
        int done = 0;
        size_t offset = 0;
        OMobj_id src_force = sub(source, "forceForm");
        for (int i = 0; i < src.ncase; ++i) {
            const int npts = src.load_count[static_cast<size_t>(i)];
            // A case without points has nothing to step over in load_pts, so offset stays right.
            if (npts < 1) continue;
            KforceCase c;
            if (KZvacs_get_force_param(force, i, &c.type, c.flags, &c.nnodes, &c.subnum, c.units, c.matrix, c.rotate,
                                       &c.displace, c.sums) != 1)
                return fail("KZvacs_get_force_param");
            int dtype = 0;
            if (KZvacs_get_force_dtype(src_force, i, &dtype) != 1) return fail("KZvacs_get_force_dtype");
            try {
                find_nodes(index, load_pts.data() + offset, npts, found, done, total);
            } catch (const std::bad_alloc&) {
                return fail("memory allocation failure!");
            }
            // Advances by the points sampled, not the nodes found, and does so before the skip
            // below; otherwise the next case would read this one's points.
            offset += 3 * static_cast<size_t>(npts);
            const int n = static_cast<int>(found.size());
            c.type = 0;
            c.flags[0] = c.flags[1] = c.flags[2] = 0;
            c.nnodes = n;
            c.subnum = 0;
            for (int a = 0; a < 3; ++a) c.units[a] = dirs[3 * static_cast<size_t>(i) + a];
            static const double z[3] = {0, 0, 1};
            KZcalc_mat_2vectcalc(z, c.units, c.matrix);
            c.rotate[0] = c.rotate[1] = c.rotate[2] = 0;
            c.displace = 0;
            // Of the sums only the first is carried over from the source. sums[1] starts at 0 and
            // is filled by KZfunc_custom_cond_calc for the new nodes.
            c.sums[0] = src.load_sums[3 * static_cast<size_t>(i)];
            c.sums[1] = 0;
            c.sums[2] = n;
            if (KZvacs_set_force_param(force, i, c.type, c.flags, c.nnodes, c.subnum, c.units, c.matrix, c.rotate,
                                       &c.displace, c.sums) != 1)
                return fail("KZvacs_set_force_param");
            // A case that found no node keeps its parameters with 0 nodes but gets no lists and no
            // accept value from this loop.
            if (n < 1) continue;
            int* nl = nullptr;
            if (KZvacs_setp_force_nlists(force, i, &nl) != 1) return fail("KZvacs_setp_force_nlists");
            std::copy(found.begin(), found.end(), nl);
            KZvacs_free_array(nl);
            double* w = nullptr;
            if (KZvacs_setp_force_weight(force, i, &w) != 1) return fail("KZvacs_setp_force_weight");
            // The source's own weights are not read, which is what the dialog at the start
            // announces; each node counts the same.
            std::fill(w, w + n, 1.0);
            KZvacs_free_array(w);
            // Has to follow the node list and the parameters, which it reads back from the group.
            // It also loads the mesh again for each case.
            if (KZfunc_custom_cond_calc(in, i, force) != 1) return fail("KZfunc_custom_cond_calc");
            // The last argument is the accept value that KZfunc_custom_cond_go_rtn tests when it
            // reads a group, so it is set only once the lists and sums are in place.
            if (KZvacs_set_force_inform(force, i, 7, 1) != 1) return fail("KZvacs_set_force_inform");
            if (KZvacs_set_force_dtype(force, i, dtype) != 1) return fail("KZvacs_set_force_dtype");
        }
        status(100);
    }
    {
        Progress p(60, 100);
        if (KZvacs_set_limit_init(limit) != 1) return fail("KZvacs_set_limit_init");
        const int total = static_cast<int>(limit_pts.size() / 3);
        int done = 0;
        size_t offset = 0;
        for (int i = 0; i < kNlimit; ++i) {
            const int npts = src.limit_count[i];
            if (npts == 0) continue;
            const int* fx = src.limit_fix[i];
            // The fixings are written even if no node is found below; such a case gets a node
            // count of 0 and no accept value here.
            if (KZvacs_set_limit_value(limit, i, fx[0], fx[1], fx[2], fx[3], fx[4], fx[5]) != 1)
                return fail("KZvacs_set_limit_value");
            try {
                find_nodes(index, limit_pts.data() + offset, npts, found, done, total);
            } catch (const std::bad_alloc&) {
                return fail("memory allocation failure!");
            }
            // Same stepping as for the loads: three floats per sampled point, whether or not it
            // led to a new node.
            offset += 3 * static_cast<size_t>(npts);
            const int n = static_cast<int>(found.size());
            if (KZvacs_set_limit_nnodes(limit, i, n) != 1) return fail("KZvacs_set_limit_nnodes");
            if (n < 1) continue;
            int* nl = nullptr;
            if (KZvacs_setp_limit_nlists(limit, i, &nl) != 1) return fail("KZvacs_setp_limit_nlists");
            std::copy(found.begin(), found.end(), nl);
            KZvacs_free_array(nl);
            if (KZvacs_set_limit_inform(limit, i, 7, 1) != 1) return fail("KZvacs_set_limit_infid");
        }
        status(100);
    }
    return 1;
}

// Returns 0 on failure and 1 otherwise, idle updates included. When both buttons fire at once,
// single mode wins.
int KZcustom_cond_update(OMobj_id obj, unsigned event_mask, int seq_num) {
    (void)event_mask;
    OMobj_id in = sub(obj, "in"), source = sub(obj, "form_in"), xform = sub(obj, "xform_in");
    OMobj_id single_obj = sub(obj, "accept_single"), multi_obj = sub(obj, "accept_multi");
    int single = 0, multi = 0;
    if (OMget_int_val(single_obj, &single) != 1) {
        KZmodule_error_get(kName, "accept_single");
        return 0;
    }
    if (OMget_int_val(multi_obj, &multi) != 1) {
        KZmodule_error_get(kName, "accept_multi");
        return 0;
    }
    OMobj_id force = sub(obj, "forceForm"), limit = sub(obj, "limitForm");
    int mode = -1;
    if (KZmodule_triggered(single_obj, seq_num, single))
        mode = 0;
    else if (KZmodule_triggered(multi_obj, seq_num, multi))
        mode = 1;
    if (mode < 0) return 1;
    if (KZfunc_custom_cond_go(in, source, xform, mode, force, limit) != 1) {
        KZmodule_error(kName, "KZfunc_custom_cond_go");
        return 0;
    }
    // Also reached after an empty mesh or a declined dialog, since those return 1, so calc_end
    // does not prove that results were written.
    return KZmodule_set_int(kName, obj, "calc_end", 1) ? 1 : 0;
}
