// The process calculator's three calculations: contact pressure and area, relative displacement of coincident
// node pairs, truss tension.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "mapper/common/probe_common.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "procvis_calc_in.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::procvis {

namespace {

// Turns a result field and its solid model into values per face or per truss, plus a few lines of
// result text. calc_contact spreads node forces over the surface faces of the picked solids as
// pressure, calc_reldisp compares the displacements of nodes at the same place, and calc_truss
// gives each selected truss the force found at one of its ends. The first two begin with
// read_model and get their faces from collect_surface_faces, while calc_truss takes the node count
// straight from the field. Outputs are written last, so an early return of -1 comes before any of
// them is touched.
constexpr double kGravity = 9.80665;

const char* L(const char* en, const char* ja) { return KZlang_text(en, ja); }

// The values of a number list with 3 node indices per entry, those outside the field dropped whole.
std::vector<int32_t> triangles(const int* list, int64_t count, int nnodes) {
    // The result is flat, three entries per kept triangle, so its size stays a multiple of 3 and
    // on_triangle can be given the address of any triple. With 10 nodes, the triple (4, 7, 10) is
    // dropped because 9 is the last valid index. The list is not read when count is 0, so it may
    // be null then.
    std::vector<int32_t> out;
    for (int64_t t = 0; t < count; ++t) {
        const int* c = list + 3 * t;
        if (c[0] >= 0 && c[0] < nnodes && c[1] >= 0 && c[1] < nnodes && c[2] >= 0 && c[2] < nnodes)
            out.insert(out.end(), c, c + 3);
    }
    return out;
}

// This is a binary search, so the vector must be in ascending order. calc_contact sorts
// master_nodes and slave_nodes before the first call; masters keeps its triangle order and cannot
// be searched this way.
bool holds(const std::vector<int32_t>& sorted, int32_t v) { return std::binary_search(sorted.begin(), sorted.end(), v); }

// The node lies on the triangle (a, b, c) in the deformed configuration.
bool on_triangle(const Model& m, int32_t node, const int32_t* tri) {
    double P[3], T[3][3];
    for (int j = 0; j < 3; ++j) {
        P[j] = static_cast<double>(m.coords[3 * node + j] + m.disp[3 * node + j]);
        for (int k = 0; k < 3; ++k) T[k][j] = static_cast<double>(m.coords[3 * tri[k] + j] + m.disp[3 * tri[k] + j]);
    }
    double e1[3], e2[3], w[3];
    for (int j = 0; j < 3; ++j) e1[j] = T[1][j] - T[0][j], e2[j] = T[2][j] - T[0][j], w[j] = P[j] - T[0][j];
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // The normal is not scaled to unit length, so the compared value is the node's distance from
    // the plane times twice the triangle's area. For a right triangle with legs of 1 the factor is
    // 1, and for legs of 10 it is 100.
    if (std::fabs(n[0] * w[0] + n[1] * w[1] + n[2] * w[2]) > 1e-4) return false;
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2), d1w = dot(e1, w), d2w = dot(e2, w);
    const double det = d11 * d22 - d12 * d12;
    if (det == 0.0) return false;  // a triangle without area holds no node
    const double k = 1.0 / det;
    // Solves w = u * e1 + v * e2 by least squares; the node is inside or on an edge when u and v
    // are not negative and their sum is at most 1. The middle of the side opposite T[0] gives u =
    // v = 0.5 and still counts.
    const double u = (d22 * d1w - d12 * d2w) * k, v = (d11 * d2w - d12 * d1w) * k;
    return u >= 0 && v >= 0 && u + v <= 1;
}

// Indices are 0-based in the code and 1-based in the text, so the key (0, 4, 9) reads "1 5 10".
std::string key_text(const Face& f) {
    return std::to_string(f.key[0] + 1) + " " + std::to_string(f.key[1] + 1) + " " + std::to_string(f.key[2] + 1);
}

}  // namespace

int calc_contact(const Inputs& in, const Outputs& out) {
    int nn = 0, nsolid = 0, nrubb = 0, nshell = 0, ngaps[3] = {}, ntouchs[3] = {}, nprop = 0;
    KZvacs_get_geom_after_param(in.geom, &nn, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop);
    const int G = ntouchs[1];
    // The group count sizes the vectors below, so a model without contact groups stops here,
    // before the field is read.
    if (G < 1) {
        KZmodule_error(kModule, "no contact element");
        return -1;
    }
    progress(10);
    Model m;
    if (!read_model(in, &m)) return -1;
    const int N = m.nnodes;
    // group nodes: the nodes of the solids of the selected groups
    std::vector<char> in_group(static_cast<size_t>(N), 0);
    // soprop and solid_fact are compared as bit masks: a solid with 6 is selected by 2 or 4 but
    // not by 1. A solid beyond the model's list has 0 and is never selected.
    for (int64_t s = 0; s < m.nsolid; ++s)
        if (m.soprop[s] & in.solid_fact)
            for (int k = 0; k < 4; ++k) in_group[m.conn[4 * s + k]] = 1;
    int ngroup_nodes = 0;
    for (char c : in_group) ngroup_nodes += c;
    progress(20);
    progress(30);
    // contact groups: master triangles, master and slave node sets
    std::vector<std::vector<int32_t>> masters(G), master_nodes(G), slave_nodes(G);
    // A group whose lists cannot be read keeps empty sets but also keeps its place, so index g
    // means the same group in masters, master_nodes and slave_nodes.
    for (int g = 0; g < G; ++g) {
        int nt[2] = {0, 0};
        int *ml = nullptr, *sl = nullptr;
        if (KZvacs_getp_geom_after_touchvalue(in.geom, g, nt, &ml, &sl) == 1) {
            OMobj_id e = kz::vacs::element(in.geom, "touchgrp", g, false);
            // The reported count is capped by what the array really holds: a count of 10 with 27
            // stored values gives 9 triangles. Without this the loop in triangles could read past
            // the end.
            const int64_t nm = ml ? std::min<int64_t>(nt[0], kz::vacs::item_size(e, "touchmlist") / 3) : 0;
            const int64_t ns = sl ? std::min<int64_t>(nt[1], kz::vacs::item_size(e, "touchslist") / 3) : 0;
            masters[g] = triangles(ml, nm, N);
            slave_nodes[g] = triangles(sl, ns, N);
        }
        // Freed whether or not the call succeeded, and only after triangles has copied the values.
        if (ml) ARRfree(ml);
        if (sl) ARRfree(sl);
        // The sorted set is a copy, because sorting masters itself would break up the triples that
        // on_triangle needs.
        master_nodes[g] = masters[g];
        for (auto* v : {&master_nodes[g], &slave_nodes[g]}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
    }
    progress(40);
    // contact nodes: group nodes with a contact force (N), a later entry replacing an earlier one
    std::vector<char> kind(static_cast<size_t>(N), 0);  // 0 none, 1, 2
    std::vector<double> force(3 * static_cast<size_t>(N), 0.0);
    for (const NodeForce& e : read_node_list(in.fld, "L2_data", N)) {
        // Nodes outside the selected groups stay at kind 0 and take no further part. A listed node
        // becomes kind 1 even when its force is zero.
        if (!in_group[e.node]) continue;
        kind[e.node] = 1;
        // The factor converts the listed force to newtons, the unit of the result text: a
        // component of 2 becomes 19.6133.
        for (int j = 0; j < 3; ++j) force[3 * e.node + j] = kGravity * e.f[j];
    }
    progress(50);
    progress(60);
    const std::vector<Face> faces = collect_surface_faces(m.picked, m.conn.data(), m.nsolid, N);
    progress(70);
    // Becomes true when some contact node is a master node of one group and a slave node of
    // another. Membership of a slave set then no longer settles which side the node is on, and the
    // loop below also tests its position. One group alone cannot cause this.
    bool shared = false;
    if (G > 1)
        for (int32_t n = 0; n < N && !shared; ++n) {
            if (!kind[n]) continue;
            for (int gm = 0; gm < G && !shared; ++gm)
                if (holds(master_nodes[gm], n))
                    for (int gs = 0; gs < G && !shared; ++gs) shared = gs != gm && holds(slave_nodes[gs], n);
        }
    for (int32_t n = 0; n < N; ++n) {
        if (!kind[n]) continue;
        bool done = false;
        for (int g = 0; g < G && !done; ++g) {
            if (!holds(slave_nodes[g], n)) continue;
            // Without such overlap, being in a slave set is enough for kind 2. Otherwise the node
            // must also lie on a master triangle of the same group in the deformed shape; if no
            // group gives a match, it stays kind 1.
            if (!shared) {
                kind[n] = 2;
                done = true;
                continue;
            }
            for (size_t t = 0; t + 2 < masters[g].size() && !done; t += 3)
                if (on_triangle(m, n, &masters[g][t])) kind[n] = 2, done = true;
        }
    }
    progress(80);
    // areas
    const size_t F = faces.size();
    std::vector<double> face_area(F, 0.0), contact_area(F, 0.0), normal(3 * F, 0.0);
    std::vector<double> node_area(static_cast<size_t>(N), 0.0);
    double total_area = 0;
    for (size_t f = 0; f < F; ++f) {
        const int32_t* t = faces[f].tri.data();
        double a[3], b[3];
        for (int j = 0; j < 3; ++j) {
            a[j] = static_cast<double>(m.coords[3 * t[1] + j]) - m.coords[3 * t[0] + j];
            b[j] = static_cast<double>(m.coords[3 * t[2] + j]) - m.coords[3 * t[0] + j];
        }
        // The cross product's length is twice the triangle's area: legs of 3 and 4 give a length
        // of 12 and an area of 6. The same vector divided by its length is the unit normal.
        // Undeformed coordinates are used here, unlike in on_triangle.
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        face_area[f] = len / 2;
        if (len > 0)
            for (int j = 0; j < 3; ++j) normal[3 * f + j] = n[j] / len;
        int k1 = 0, k2 = 0;
        for (int k = 0; k < 3; ++k) k1 += kind[t[k]] == 1, k2 += kind[t[k]] == 2;
        if (k1 + k2 == 0 || len == 0) continue;  // a flat face has no normal and adds nothing
        const double A = face_area[f];
        // Set for a face with at least one contact node, even if neither branch below applies. A
        // face with one or two kind 1 nodes and no kind 2 node therefore has an output area but
        // adds nothing to the total.
        contact_area[f] = A;
        // With three kind 1 nodes the whole face counts. Otherwise each kind 2 node brings a third
        // to the total, so an area of 6 with two such nodes adds 4. node_area still receives the
        // full 6 per node, because it is the divisor that shares out the node's force below.
        if (k1 == 3) {
            total_area += A;
            for (int k = 0; k < 3; ++k) node_area[t[k]] += A;
        } else if (k2 > 0) {
            total_area += A * k2 / 3.0;
            for (int k = 0; k < 3; ++k)
                if (kind[t[k]] == 2) node_area[t[k]] += A;
        }
    }
    // pressures
    std::vector<float> pres(F, 0.0f);
    double sum = 0, largest = -1e30;
    int npres = 0;
    const Face* top = nullptr;
    for (size_t f = 0; f < F; ++f) {
        const int32_t* t = faces[f].tri.data();
        const double A = contact_area[f];
        double Ff[3] = {0, 0, 0};
        int m1 = 0, m2 = 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t n = t[k];
            // A node that gathered no area is skipped, which also prevents a division by zero.
            if (!kind[n] || node_area[n] == 0.0) continue;
            (kind[n] == 1 ? m1 : m2)++;
            // The node's force is split by area: a face of 2 at a node with a gathered area of 8
            // takes a quarter of it.
            for (int j = 0; j < 3; ++j) Ff[j] += force[3 * n + j] * (A / node_area[n]);
        }
        // Repeats the rule of the area loop. Faces with kind 1 nodes only need all three of them
        // to carry pressure, while one kind 2 node is enough.
        if (m1 + m2 == 0 || !(m1 == 0 || m1 == 3 || m2 > 0) || A == 0.0) continue;
        // Only the part of the force along the normal counts, and its sign is dropped. A normal
        // part of 10 N on 2 mm^2 gives 5 N/mm^2.
        const double p = std::fabs(Ff[0] * normal[3 * f] + Ff[1] * normal[3 * f + 1] + Ff[2] * normal[3 * f + 2]) / A;
        if (p == 0.0) continue;
        pres[f] = static_cast<float>(p);
        ++npres;
        sum += p;
        // The strict comparison keeps the first face when several share the maximum.
        if (p > largest) largest = p, top = &faces[f];
    }
    double mean = 0;
    if (total_area != 0.0 && npres > 0)
        mean = sum / npres;
    else
        largest = 0;
    if (npres == 0) largest = 0;
    const std::string node_text = top ? key_text(*top) : " ";
    progress(90);
    auto fmt = [](const char* f, double v) { return kz::probe::num(f, v); };
    put_lines(out.str, {std::string(L("Total Contact Area：", "接触面積合計：")) + " " + fmt("%f", total_area) + " (mm^2)",
                        std::string(L("Max Contact Pressure：", "最大接触圧力：")) + " " + fmt("%f", largest) + " (N/mm^2)",
                        std::string(L("Node of Max Contact Pressure：", "最大接触圧力がかかる面の構成節点：")) + " (" +
                            node_text + ")",
                        std::string(L("Mean Contact Pressure：", "平均接触圧力：")) + " " + fmt("%f", mean) + " (N/mm^2)",
                        std::string(L("Num of Contact Pressure Area：", "接触圧力がかかる面数：")) + " " +
                            std::to_string(npres)});
    // area, pres and node_connect follow the order of faces, so faces without contact are kept
    // with zeros to hold the arrays in step.
    std::vector<float> area(F);
    std::vector<int32_t> connect;
    connect.reserve(3 * F);
    for (size_t f = 0; f < F; ++f) {
        area[f] = static_cast<float>(contact_area[f]);
        connect.insert(connect.end(), faces[f].tri.begin(), faces[f].tri.end());
    }
    // Counts the nodes of the selected groups, not the nodes used by the faces; node_connect holds
    // indices into the whole field.
    put_int(out.param, "nnodes", ngroup_nodes);
    put_int(out.param, "ncells", static_cast<int>(F));
    put_floats(out.param, "area", area);
    put_floats(out.param, "pres", pres);
    put_ints(out.param, "node_connect", connect);
    put_range(out.param, pres);
    return 1;
}

int calc_reldisp(const Inputs& in, const Outputs& out) {
    progress(10);
    Model m;
    if (!read_model(in, &m)) return -1;
    const int N = m.nnodes;
    progress(20);
    progress(30);
    // the picked nodes: the corners of the picked solids, ascending
    std::vector<int32_t> nodes;
    for (int s : m.picked) nodes.insert(nodes.end(), m.conn.begin() + 4 * s, m.conn.begin() + 4 * s + 4);
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    progress(40);
    // Places are matched by text with six decimals, taken from undeformed coordinates. Values of
    // 0.0000001 and 0.0000004 both read 0.000000 and so count as one place.
    auto key = [&](int32_t n) {
        return kz::probe::num("%f", m.coords[3 * n]) + " " + kz::probe::num("%f", m.coords[3 * n + 1]) + " " +
               kz::probe::num("%f", m.coords[3 * n + 2]);
    };
    std::unordered_map<std::string, int32_t> table;
    // nodes is ascending and a later entry overwrites an earlier one, so of picked nodes 4 and 9
    // at one place, 9 stays.
    for (int32_t n : nodes) table[key(n)] = n;  // the highest picked node represents a place
    progress(50);
    struct Pair {
        int32_t partner;
        double len;
        double d[3];
    };
    std::map<int32_t, Pair> pairs;
    double largest = 0;
    int top_a = 0, top_n = 0;
    double top_xyz[3] = {0, 0, 0};
    for (int32_t n = 0; n < N; ++n) {
        const auto it = table.find(key(n));
        // Skips nodes with no picked node at their place, and the representative itself. Another
        // picked node at that place can still become its partner.
        if (it == table.end() || it->second == n) continue;
        const int32_t a = it->second;
        double d[3];
        for (int j = 0; j < 3; ++j) d[j] = static_cast<double>(m.disp[3 * a + j]) - m.disp[3 * n + j];
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const auto old = pairs.find(a);
        // Keeps one partner per representative. For lengths 0.2, 0.5 and 0.3 in this order, mode 0
        // keeps 0.5 and mode 1 keeps 0.2; with another mode the last one, 0.3, stays. Equal
        // lengths let the later node win.
        if (old != pairs.end() && ((in.minmax_mode == 0 && old->second.len > len) ||
                                   (in.minmax_mode == 1 && old->second.len < len)))
            continue;
        pairs[a] = {n, len, {d[0], d[1], d[2]}};
        if (len > largest) {
            largest = len, top_a = a + 1, top_n = n + 1;
            for (int j = 0; j < 3; ++j) top_xyz[j] = m.coords[3 * n + j];
        }
    }
    if (pairs.empty()) {
        KZmodule_error(kModule, "no pair nodes");
        return -1;
    }
    progress(60);
    progress(70);
    const std::vector<Face> faces = collect_surface_faces(m.picked, m.conn.data(), m.nsolid, N);
    progress(80);
    std::vector<float> motion_tri(faces.size(), 0.0f);
    std::vector<int32_t> connect;
    for (size_t f = 0; f < faces.size(); ++f) {
        // Averages the vectors before taking the length, so opposite motions cancel: (1,0,0),
        // (1,0,0) and (-2,0,0) give 0. A face with an unpaired corner keeps 0 but still enters
        // connect, so both arrays stay aligned.
        double s[3] = {0, 0, 0};
        bool all = true;
        for (int32_t n : faces[f].key) {
            const auto it = pairs.find(n);
            if (it == pairs.end()) {
                all = false;
                break;
            }
            for (int j = 0; j < 3; ++j) s[j] += it->second.d[j];
        }
        if (all) motion_tri[f] = static_cast<float>(std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / 3.0);
        connect.insert(connect.end(), faces[f].key.begin(), faces[f].key.end());
    }
    progress(90);
    auto f6 = [](double v) { return kz::probe::num("%f", v); };
    put_lines(out.str,
              {std::string(L("Max Relative Displacement：", "最大相対変位：")) + " " + f6(largest) + " (mm)",
               std::string(L("Node of Max Relative Displacement：", "最大相対変位を取る節点：")) + " " +
                   std::to_string(top_a) + " " + std::to_string(top_n),
               std::string(L("Coordinate of Node of Max Relative Displacement：", "最大相対変位を取る節点座標：")) + " (" +
                   f6(top_xyz[0]) + ", " + f6(top_xyz[1]) + ", " + f6(top_xyz[2]) + ")"});
    std::vector<float> motion, coordorg, reldisp;
    std::vector<int32_t> node_pair;
    // The map runs in ascending order of the representative, and every array here is filled in the
    // same pass. Pair i therefore owns motion[i], two entries of node_pair and three each of
    // coordorg and reldisp.
    for (const auto& [a, p] : pairs) {
        motion.push_back(static_cast<float>(p.len));
        node_pair.push_back(a);
        node_pair.push_back(p.partner);
        for (int j = 0; j < 3; ++j) {
            coordorg.push_back(m.coords[3 * p.partner + j]);
            reldisp.push_back(static_cast<float>(p.d[j]));
        }
    }
    put_int(out.param, "nnodes", static_cast<int>(pairs.size()));
    put_int(out.param, "ncells", static_cast<int>(faces.size()));
    put_floats(out.param, "motion", motion);
    put_ints(out.param, "node_pair", node_pair);
    put_floats(out.param, "coordorg", coordorg);
    put_floats(out.param, "reldisp", reldisp);
    put_floats(out.param, "motion_tri", motion_tri);
    put_ints(out.param, "node_connect", connect);
    put_range(out.param, motion_tri);
    return 1;
}

int calc_truss(const Inputs& in, const Outputs& out) {
    int ntruss[2] = {0, 0};
    KZvacs_get_geom_after_truss_param(in.geom, ntruss);
    const int T = ntruss[1];
    if (T < 1) {
        KZmodule_error(kModule, "no truss element");
        return -1;
    }
    xp_long fn = 0;
    FLDget_nnodes_n(in.fld, &fn);
    // A failed or out-of-range count becomes 0; each truss end is then outside the field and no
    // element is kept.
    const int N = static_cast<int>(fn > 0 && fn < INT32_MAX ? fn : 0);
    int groups = 0;
    std::vector<int32_t> connect;
    std::vector<char> truss_node(static_cast<size_t>(N), 0);
    for (int k = 0; k < T; ++k) {
        // a group without a flag is left out
        if (k >= static_cast<int>(in.vis_truss.size()) || in.vis_truss[k] != 1) continue;
        int num = 0;
        int* list = nullptr;
        if (KZvacs_getp_geom_after_trussvalue(in.geom, k, &num, &list) != 1) {
            if (list) ARRfree(list);
            KZmodule_error(kModule, "KZvacs_getp_geom_after_trussvalue");
            return -1;
        }
        // Two indices per truss, capped by the stored size: a count of 5 with 8 stored values
        // gives 4 elements.
        const int64_t n = list ? std::min<int64_t>(num, kz::vacs::item_size(kz::vacs::element(in.geom, "trussgrp", k, false), "trusslist") / 2) : 0;
        for (int64_t e = 0; e < n; ++e) {
            const int a = list[2 * e], b = list[2 * e + 1];
            if (a < 0 || a >= N || b < 0 || b >= N) continue;  // an end outside the field
            connect.push_back(a);
            connect.push_back(b);
            truss_node[a] = truss_node[b] = 1;
        }
        if (list) ARRfree(list);
        // Counts each selected group that was read, even if none of its elements passed the range
        // check.
        ++groups;
    }
    std::vector<float> node_tension(static_cast<size_t>(N), 0.0f);
    std::vector<char> has(static_cast<size_t>(N), 0);
    float largest = 0, smallest = 1e30f;
    for (const NodeForce& e : read_node_list(in.fld, "L4_data", N)) {
        if (!truss_node[e.node]) continue;
        float v[3];
        for (int j = 0; j < 3; ++j) v[j] = static_cast<float>(kGravity * e.f[j]);
        // Tension is the length of the force vector in newtons, so it is never negative and 0 is a
        // valid start for largest.
        const float t = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        node_tension[e.node] = t;
        has[e.node] = 1;
        largest = std::max(largest, t);
        smallest = std::min(smallest, t);
    }
    const int ncells = static_cast<int>(connect.size() / 2);
    std::vector<float> tension(static_cast<size_t>(ncells), 0.0f);
    for (int c = 0; c < ncells; ++c) {
        const int a = connect[2 * c], b = connect[2 * c + 1];
        // The first end has priority: ends of 5 and 8 give 5. If neither end has an entry the
        // truss stays at 0, and the minimum is lowered to 0 to match.
        if (has[a])
            tension[c] = node_tension[a];
        else if (has[b])
            tension[c] = node_tension[b];  // the second end's tension when only it has one
        else
            smallest = 0;
    }
    put_lines(out.str, {std::string(L("Group of Truss Element：", "トラス要素設定グループ数：")) + " " + std::to_string(groups),
                        std::string(L("Number of Truss Element：", "トラス要素本数：")) + " " + std::to_string(ncells),
                        std::string(L("Max Truss Tension：", "トラス張力最大値：")) + " " + kz::probe::num("%f", largest) +
                            " (N)"});
    // Counts two ends per truss, so 3 trusses give 6 even when they share nodes.
    put_int(out.param, "nnodes", 2 * ncells);
    put_int(out.param, "ncells", ncells);
    put_ints(out.param, "node_connect", connect);
    put_floats(out.param, "tension", tension);
    // The range comes from the node entries gathered above rather than from the tension array, so
    // put_range is not used.
    put_floats(out.param, "cellmin", {smallest});
    put_floats(out.param, "cellmax", {largest});
    return 1;
}

}  // namespace kz::procvis
