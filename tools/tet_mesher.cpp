#include "tet_mesher.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "child_run.h"
#include "mutex/mutex.h"
#include "sysinfo/sysinfo.h"

#define TETLIBRARY
#include <tetgen.h>

namespace kz::tools {
namespace {

std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3g", v);
    return b;
}

// The parts' surfaces as one set of points and triangles: points of different parts within the weld tolerance of
// the smallest part are one point (each part's own points were welded by its own size), a triangle that two
// parts share (a surface between them) is one facet.
struct Joined {
    std::vector<double> xyz;
    std::vector<int> tri;
};

// false with a message in err when a part is no larger than the weld tolerance of all the parts together (it
// would be a point among them) or its triangles weld away among the others.
bool join(const std::vector<MeshPart>& parts, Joined& j, std::string& err) {
    std::vector<double> all;
    for (const MeshPart& p : parts) all.insert(all.end(), p.surface.xyz.begin(), p.surface.xyz.end());
    double lo[3], hi[3];
    const long long n = static_cast<long long>(all.size() / 3);
    const double diag = bounding_box(all.data(), n, lo, hi);
    double weld = HUGE_VAL;
    for (const MeshPart& p : parts) {
        const double size = bounding_box(p.surface.xyz.data(), p.surface.npoints(), lo, hi);
        if (!(size > kWeldTolerance * diag)) {
            err = in_lang("the part " + p.name + " is smaller than the weld tolerance (" + number(kWeldTolerance) +
                              " of the diagonal of all the parts): it is a point among them",
                          "部品 " + p.name + " は溶接許容差 (全部品の対角線の " + number(kWeldTolerance) +
                              ") より小さく、ほかの部品の中で 1 点になります");
            return false;
        }
        weld = std::min(weld, kWeldTolerance * size);
    }
    const std::vector<int> same = weld_points(all.data(), n, weld, j.xyz);
    std::set<std::array<int, 3>> faces;
    std::size_t first = 0;
    for (const MeshPart& p : parts) {
        const int* local = same.data() + first;
        first += static_cast<std::size_t>(p.surface.npoints());
        bool kept = false;
        for (int t = 0; t < p.surface.ntri(); ++t) {
            std::array<int, 3> f{local[p.surface.tri[3 * t]], local[p.surface.tri[3 * t + 1]],
                                 local[p.surface.tri[3 * t + 2]]};
            std::array<int, 3> key = f;
            std::sort(key.begin(), key.end());
            if (key[0] == key[1] || key[1] == key[2]) continue;
            kept = true;
            if (!faces.insert(key).second) continue;
            j.tri.insert(j.tri.end(), f.begin(), f.end());
        }
        if (!kept && p.surface.ntri() > 0) {
            err = in_lang("the part " + p.name + " is smaller than the weld tolerance (" + number(kWeldTolerance) +
                              " of the diagonal of all the parts): its triangles weld into points",
                          "部品 " + p.name + " は溶接許容差 (全部品の対角線の " + number(kWeldTolerance) +
                              ") より小さく、三角形が溶接されて点になります");
            return false;
        }
    }
    return true;
}

void fill_input(const Joined& j, tetgenio& in) {
    in.firstnumber = 0;
    in.numberofpoints = static_cast<int>(j.xyz.size() / 3);
    in.pointlist = new REAL[j.xyz.size()];
    std::copy(j.xyz.begin(), j.xyz.end(), in.pointlist);
    in.numberoffacets = static_cast<int>(j.tri.size() / 3);
    in.facetlist = new tetgenio::facet[in.numberoffacets];
    for (int t = 0; t < in.numberoffacets; ++t) {
        tetgenio::facet& f = in.facetlist[t];
        tetgenio::init(&f);
        f.numberofpolygons = 1;
        f.polygonlist = new tetgenio::polygon[1];
        tetgenio::init(&f.polygonlist[0]);
        f.polygonlist[0].numberofvertices = 3;
        f.polygonlist[0].vertexlist = new int[3]{j.tri[3 * t], j.tri[3 * t + 1], j.tri[3 * t + 2]};
    }
}

std::string out_of_memory() { return in_lang("out of memory", "メモリが足りません"); }

std::string tetgen_failure(int code) {
    switch (code) {
        case 1: return out_of_memory();
        case 3: return in_lang("the surfaces cross one another", "表面が互いに交差しています");
        case 4: return in_lang("the surfaces hold a feature too small to mesh", "表面にメッシュにできないほど小さな形があります");
        case 5: return in_lang("two surfaces lie too close to each other", "2 つの表面が近すぎます");
        case 10: return in_lang("the surfaces are no valid input", "表面が正しい入力ではありません");
        default: return in_lang("internal error", "内部エラー");
    }
}

// What TetGen's exception says (in its child process, where it was thrown).
std::string tetgen_refusal(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (int code) {
        return tetgen_failure(code);
    } catch (const std::bad_alloc&) {
        return out_of_memory();
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
    }
    return in_lang("an unknown failure", "不明な失敗");
}

using Clock = std::chrono::steady_clock;

std::string choose_larger() {
    return in_lang(": choose a larger edge length or a coarser surface (fewer triangles)",
                   "。より大きな辺の長さか、より粗い表面 (より少ない三角形) を選んでください");
}

// How the child ended, in Japanese: by a signal, or without handing back its result (the system's words of the
// end in parentheses).
std::string child_end_ja(const ChildEnd& end) {
    if (end.kind != ChildEnd::Died) return end.text;
    if (end.signal == SIGKILL || end.signal == SIGTERM)
        return "強制終了されました (シグナル " + std::to_string(end.signal) + ")";
    if (end.signal != 0) return "異常終了しました (シグナル " + std::to_string(end.signal) + ")";
    return "結果を返さずに終わりました (" + end.text + ")";
}

}  // namespace

std::string tetgen_end_text(const ChildEnd& end, const MemoryBound& bound) {
    std::string t = "TetGen: " + in_lang(end.text, child_end_ja(end));
    // killed from outside the job: on a machine short of memory, by the kernel's out-of-memory killer
    if (end.kind == ChildEnd::Died && end.signal == SIGKILL)
        t += in_lang(", not by the job: the system's out-of-memory killer ends a process so when the machine runs out "
                     "of memory (its log says so), though the job kept below " + memory_bound_text(bound) +
                         choose_larger() + ", or end other programs",
                     "。ジョブが止めたのではありません。マシンのメモリが尽きると、システムのメモリ不足キラーがプロセスを"
                     "このように終わらせます (そのログに記録されます)。ジョブは" + memory_bound_text(bound) +
                         "より少なく使っていました" + choose_larger() + "。または、ほかのプログラムを終えてください");
    return t;
}

namespace {

// Runs a TetGen pass in a child process bounded by the job's deadline and the memory bound: its result, or false
// with what refused or ended it, or the bound that stopped it, in err.
bool run_tetgen(const std::function<std::string()>& pass, Clock::time_point deadline, const MeshOptions& opt,
                std::string& result, std::string& err) {
    ChildBounds bounds;
    bounds.deadline = deadline;
    bounds.memory_bytes = static_cast<std::size_t>(opt.memory.mb) << 20;
    ChildEnd end = run_in_child(pass, tetgen_refusal, bounds);
    if (end.kind == ChildEnd::Stopped && end.bound == ChildEnd::TimeBound) {
        const std::string s = std::to_string(opt.time_limit_s);
        err = in_lang("TetGen: stopped at the time limit of " + s + " seconds", "TetGen: 制限時間 " + s + " 秒で止めました") +
              choose_larger();
        return false;
    }
    if (end.kind == ChildEnd::Stopped) {
        err = in_lang("TetGen: stopped at " + memory_bound_text(opt.memory),
                      "TetGen: " + memory_bound_text(opt.memory) + "で止めました") +
              choose_larger();
        return false;
    }
    if (end.kind != ChildEnd::Delivered) {
        err = tetgen_end_text(end, opt.memory);
        return false;
    }
    result = std::move(end.text);
    return true;
}

// The passes' results between the child and its parent, the same program on both ends: each array as its count
// (eight bytes) and its values in the machine's own order.
template <class T>
void put(std::string& s, const std::vector<T>& v) {
    const std::uint64_t n = v.size();
    s.append(reinterpret_cast<const char*>(&n), sizeof n);
    s.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}
template <class T>
bool take(const std::string& s, std::size_t& at, std::vector<T>& v) {
    std::uint64_t n = 0;
    if (s.size() - at < sizeof n) return false;
    std::memcpy(&n, s.data() + at, sizeof n);
    at += sizeof n;
    if (n > (s.size() - at) / sizeof(T)) return false;
    v.resize(static_cast<std::size_t>(n));
    std::memcpy(v.data(), s.data() + at, v.size() * sizeof(T));
    at += v.size() * sizeof(T);
    return true;
}

void tetrahedralize_checked(const char* switches, tetgenio& in, tetgenio& out) {
    std::string s = switches;
    tetrahedralize(s.data(), &in, &out);
    if (out.numberoftetrahedra < 1)
        throw std::runtime_error(in_lang("no tetrahedron inside the surfaces", "表面の内側に四面体がありません"));
}

int attribute_of(const tetgenio& m, int t) {
    return m.numberoftetrahedronattributes > 0
               ? static_cast<int>(m.tetrahedronattributelist[t * m.numberoftetrahedronattributes])
               : 1;
}

// Pass 1 (child): the spaces the surfaces enclose, meshed without refinement; a point inside each (the centroid
// of its largest tetrahedron), in the order of TetGen's attribute numbers.
std::string sample_spaces(const Joined& j) {
    tetgenio in, first;
    fill_input(j, in);
    tetrahedralize_checked("pAQ", in, first);
    std::map<double, std::pair<double, int>> sample;  // attribute -> (volume, tetrahedron) of its largest
    for (int t = 0; t < first.numberoftetrahedra; ++t) {
        const double attr =
            first.numberoftetrahedronattributes > 0 ? first.tetrahedronattributelist[t * first.numberoftetrahedronattributes] : 0;
        const REAL* p[4];
        for (int k = 0; k < 4; ++k) p[k] = first.pointlist + 3 * first.tetrahedronlist[4 * t + k];
        double u[3], v[3], w[3];
        for (int c = 0; c < 3; ++c) u[c] = p[1][c] - p[0][c], v[c] = p[2][c] - p[0][c], w[c] = p[3][c] - p[0][c];
        const double vol = std::fabs(u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                                     u[2] * (v[0] * w[1] - v[1] * w[0]));
        auto [it, fresh] = sample.emplace(attr, std::make_pair(vol, t));
        if (!fresh && vol > it->second.first) it->second = {vol, t};
    }
    std::vector<double> centroids;
    for (const auto& [attr, best] : sample) {
        double c[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k)
            for (int d = 0; d < 3; ++d) c[d] += first.pointlist[3 * first.tetrahedronlist[4 * best.second + k] + d] / 4;
        centroids.insert(centroids.end(), c, c + 3);
    }
    std::string out;
    put(out, centroids);
    return out;
}

// Pass 2 (child): the mesh with its quality bound, each region's size bound and spaces of no part left out; only
// the points that tetrahedra use, every tetrahedron turned positive.
std::string mesh_regions(const Joined& j, const std::vector<double>& regions, const std::vector<double>& holes,
                         const MeshOptions& opt) {
    tetgenio in, mesh;
    fill_input(j, in);
    in.numberofregions = static_cast<int>(regions.size() / 5);
    in.regionlist = new REAL[regions.size()];
    std::copy(regions.begin(), regions.end(), in.regionlist);
    in.numberofholes = static_cast<int>(holes.size() / 3);
    if (!holes.empty()) {
        in.holelist = new REAL[holes.size()];
        std::copy(holes.begin(), holes.end(), in.holelist);
    }
    char switches[64];
    std::snprintf(switches, sizeof switches, "pq%.3fAaQ", opt.radius_edge);
    tetrahedralize_checked(switches, in, mesh);
    // the mesh's corner list is numbered by int: four of them a tetrahedron
    if (mesh.numberoftetrahedra > INT_MAX / 4)
        throw std::runtime_error(in_lang("made " + std::to_string(mesh.numberoftetrahedra) +
                                             " tetrahedra, more than a mesh file can number: choose a larger edge length",
                                         "四面体を " + std::to_string(mesh.numberoftetrahedra) +
                                             " 個作りました。メッシュファイルで番号を付けられる数を超えています。"
                                             "より大きな辺の長さを選んでください"));

    TetMesh m;
    std::vector<int> renum(static_cast<std::size_t>(mesh.numberofpoints), -1);
    m.tet.resize(4 * static_cast<std::size_t>(mesh.numberoftetrahedra));
    m.region.resize(static_cast<std::size_t>(mesh.numberoftetrahedra));
    m.xyz.reserve(3 * static_cast<std::size_t>(mesh.numberofpoints));
    for (int t = 0; t < mesh.numberoftetrahedra; ++t) {
        for (int k = 0; k < 4; ++k) {
            int& r = renum[static_cast<std::size_t>(mesh.tetrahedronlist[4 * t + k])];
            if (r < 0) {
                r = m.nnodes();
                const REAL* p = mesh.pointlist + 3 * mesh.tetrahedronlist[4 * t + k];
                m.xyz.insert(m.xyz.end(), p, p + 3);
            }
            m.tet[4 * t + k] = r;
        }
        m.region[t] = attribute_of(mesh, t);
    }
    for (int t = 0; t < m.ntet(); ++t)
        if (tet_volume6(m, t) < 0) std::swap(m.tet[4 * t + 2], m.tet[4 * t + 3]);
    std::string out;
    put(out, m.xyz);
    put(out, m.tet);
    put(out, m.region);
    return out;
}

// A point inside the one space that a surface encloses when it is one piece in which every edge joins exactly two
// triangles (such a surface encloses exactly one space): from the middle of its largest triangle, half way along
// the inward normal to the next triangle the ray meets, and checked by its winding number. false when the surface
// is no such piece or the point is not found (the first TetGen pass then finds the spaces).
bool point_in_only_space(const Surface& s, double* p) {
    const int n = s.ntri();
    if (n < 4) return false;
    // one piece, no edge of more than two triangles (a part's surface is closed: every edge of an even number)
    std::unordered_map<std::uint64_t, std::pair<int, int>> edges;  // edge -> (first triangle, uses)
    edges.reserve(3 * static_cast<std::size_t>(n) / 2);
    std::vector<int> parent(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) parent[t] = t;
    auto root = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (int t = 0; t < n; ++t)
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t a = static_cast<std::uint32_t>(s.tri[3 * t + e]);
            const std::uint32_t b = static_cast<std::uint32_t>(s.tri[3 * t + (e + 1) % 3]);
            const std::uint64_t key = static_cast<std::uint64_t>(std::min(a, b)) << 32 | std::max(a, b);
            auto [it, fresh] = edges.emplace(key, std::make_pair(t, 0));
            if (++it->second.second > 2) return false;
            if (!fresh) parent[root(t)] = root(it->second.first);
        }
    for (int t = 0; t < n; ++t)
        if (root(t) != root(0)) return false;

    // the largest triangle, its middle and the normal into the space (triangles turned out when the signed volume
    // is positive)
    const double* x = s.xyz.data();
    auto corner = [&](int t, int k) { return x + 3 * static_cast<std::size_t>(s.tri[3 * t + k]); };
    double signed_volume = 0, largest = 0, normal[3] = {0, 0, 0};
    int best = -1;
    for (int t = 0; t < n; ++t) {
        const double *a = corner(t, 0), *b = corner(t, 1), *c = corner(t, 2);
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double o[3] = {a[0] - x[0], a[1] - x[1], a[2] - x[2]};  // relative to the first point
        signed_volume += o[0] * w[0] + o[1] * w[1] + o[2] * w[2];
        const double area2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
        if (area2 > largest) largest = area2, best = t, std::copy(w, w + 3, normal);
    }
    if (best < 0 || signed_volume == 0) return false;
    const double len = std::sqrt(largest) * (signed_volume > 0 ? -1 : 1);
    const double d[3] = {normal[0] / len, normal[1] / len, normal[2] / len};
    double from[3];
    for (int k = 0; k < 3; ++k) from[k] = (corner(best, 0)[k] + corner(best, 1)[k] + corner(best, 2)[k]) / 3;

    // the nearest triangle along the ray (Moeller and Trumbore; edges and corners count as hits)
    double nearest = HUGE_VAL;
    for (int t = 0; t < n; ++t) {
        if (t == best) continue;
        const double *a = corner(t, 0), *b = corner(t, 1), *c = corner(t, 2);
        const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double q[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * q[0] + e1[1] * q[1] + e1[2] * q[2];
        if (det == 0) continue;
        const double r[3] = {from[0] - a[0], from[1] - a[1], from[2] - a[2]};
        const double uu = (r[0] * q[0] + r[1] * q[1] + r[2] * q[2]) / det;
        const double m[3] = {r[1] * e1[2] - r[2] * e1[1], r[2] * e1[0] - r[0] * e1[2], r[0] * e1[1] - r[1] * e1[0]};
        const double vv = (d[0] * m[0] + d[1] * m[1] + d[2] * m[2]) / det;
        const double tt = (e2[0] * m[0] + e2[1] * m[1] + e2[2] * m[2]) / det;
        constexpr double kSlack = 1e-9;
        if (uu < -kSlack || vv < -kSlack || uu + vv > 1 + kSlack || !(tt > 0)) continue;
        nearest = std::min(nearest, tt);
    }
    if (!std::isfinite(nearest)) return false;
    for (int k = 0; k < 3; ++k) p[k] = from[k] + d[k] * nearest / 2;
    return inside(s, p);
}

double regular_tet_volume(double edge) { return edge * edge * edge / (6.0 * std::sqrt(2.0)); }

// The parts' shapes checked before meshing, and whether their fewest tetrahedra fit the memory bound; false
// with a message naming the part.
bool check_parts(const std::vector<MeshPart>& parts, const MeshOptions& opt, std::string& err) {
    for (const MeshPart& p : parts) {
        double lo[3], hi[3];
        const double diag = bounding_box(p.surface.xyz.data(), p.surface.npoints(), lo, hi);
        const double span = std::min({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        const double tol = kWeldTolerance * diag;
        const double volume = enclosed_volume(p.surface), area = surface_area(p.surface);
        if (!(span > tol) || !(volume > tol * area)) {
            err = in_lang("the part " + p.name + " is flat: it encloses no volume (it is no thicker than the weld "
                              "tolerance, " + number(kWeldTolerance) + " of its diagonal)",
                          "部品 " + p.name + " は平らで、体積を囲んでいません (厚さが溶接許容差、その対角線の " +
                              number(kWeldTolerance) + " 以下です)");
            return false;
        }
    }
    std::size_t at = 0;
    bool by_surface = false;
    const double least = least_tetrahedra(parts, &at, &by_surface);
    const double least_mb = least * kLeastBytesPerTetrahedron / (1 << 20);
    if (least_mb <= static_cast<double>(opt.memory.mb)) return true;
    const MeshPart& p = parts[at];
    const std::string held = in_lang(", which TetGen holds in no less than " + number(least_mb) + " MB, more than " +
                                         memory_bound_text(opt.memory),
                                     "。TetGen はこれに " + number(least_mb) + " MB 以上を使い、" +
                                         memory_bound_text(opt.memory) + "を超えます");
    const std::string ntri = std::to_string(p.surface.ntri()), at_least = number(least);
    if (by_surface)
        err = in_lang("the part " + p.name + " has " + ntri + " surface triangles: TetGen keeps every one, so its mesh "
                          "has at least " + at_least + " tetrahedra" + held +
                          ": give it a coarser surface (fewer, larger triangles)",
                      "部品 " + p.name + " には表面の三角形が " + ntri + " 個あります。TetGen はそのすべてを残すので、"
                          "メッシュは " + at_least + " 個以上の四面体になります" + held +
                          "。より粗い表面 (より少なく大きな三角形) にしてください");
    else if (parts.size() == 1)
        err = in_lang("the part " + p.name + " cannot be meshed in fewer than " + at_least + " tetrahedra at its edge "
                          "length " + number(part_edge_length(p)) + " (its volume over that of a regular tetrahedron "
                          "of the edge length, the largest TetGen makes)" + held + ": choose a larger edge length",
                      "部品 " + p.name + " は辺の長さ " + number(part_edge_length(p)) + " では " + at_least +
                          " 個より少ない四面体にできません (その体積を、TetGen が作る最大の四面体である、その辺の長さの"
                          "正四面体の体積で割った数)" + held + "。より大きな辺の長さを選んでください");
    else
        err = in_lang("the parts cannot be meshed in fewer than " + at_least + " tetrahedra at their edge lengths (the "
                          "volume of the part " + p.name + " over that of a regular tetrahedron of the longest edge "
                          "length, the largest TetGen makes)" + held + ": choose larger edge lengths",
                      "部品はそれぞれの辺の長さでは " + at_least + " 個より少ない四面体にできません (部品 " + p.name +
                          " の体積を、TetGen が作る最大の四面体である、最も長い辺の長さの正四面体の体積で割った数)" +
                          held + "。より大きな辺の長さを選んでください");
    return false;
}

}  // namespace

double part_edge_length(const MeshPart& p) {
    double lo[3], hi[3];
    return p.target_edge_length * bounding_box(p.surface.xyz.data(), p.surface.npoints(), lo, hi);
}

double least_tetrahedra(const std::vector<MeshPart>& parts, std::size_t* part, bool* by_surface) {
    double largest_size = 0;
    for (const MeshPart& p : parts) largest_size = std::max(largest_size, regular_tet_volume(part_edge_length(p)));
    double least = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double by_volume = largest_size > 0 ? enclosed_volume(parts[i].surface) / largest_size : 0;
        const double by_triangles = parts[i].surface.ntri() / 4.0;
        if (std::max(by_volume, by_triangles) <= least) continue;
        least = std::max(by_volume, by_triangles);
        if (part) *part = i;
        if (by_surface) *by_surface = by_triangles > by_volume;
    }
    return least;
}

namespace {

// The first number of a file (a control group's value), or kNoLimit when it is missing or not a number ("max").
long long file_number(const std::string& path) {
    std::ifstream in(path);
    long long v = 0;
    return in >> v && v >= 0 ? v : kNoLimit;
}

// The value of a key of a control group's memory.stat, 0 when it has none.
long long stat_value(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string k;
    long long v = 0;
    while (in >> k >> v)
        if (k == key) return v;
    return 0;
}

}  // namespace

long long control_group_room_mb(const std::string& proc_cgroup, const std::string& mount,
                                const std::vector<std::pair<std::string, long long>>& others) {
    namespace fs = std::filesystem;
    long long room = kNoLimit;
    // the group's folder of a task: its path below the mount, or the mount itself where that is not there (in a
    // container the mount shows the container's own group as its root)
    auto folder = [](const std::string& base, const std::string& path) {
        std::error_code ec;
        fs::path dir = fs::path(base) / fs::path(path).relative_path();
        if (!fs::is_directory(dir, ec)) dir = base;
        return dir.lexically_normal();
    };
    // the path of a task's group of one hierarchy in the text of its /proc/PID/cgroup ("id:controllers:path"):
    // version 2's ("0::"), or that of version 1's memory controller
    auto group_path = [](const std::string& text, bool v2, std::string& path) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos) continue;
            const std::string id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1);
            bool memory = false;
            std::istringstream names(controllers);
            for (std::string c; std::getline(names, c, ',');) memory = memory || c == "memory";
            if (v2 ? id == "0" && controllers.empty() : memory) {
                path = line.substr(b + 1);
                return true;
            }
        }
        return false;
    };
    // a group's limit less what its tasks hold and what the other jobs in it claimed beyond that; the group's
    // folder and those above it, up to the mount
    auto walk = [&](const std::string& base, const std::string& path, bool v2) {
        const char* max_file = v2 ? "memory.max" : "memory.limit_in_bytes";
        const char* used_file = v2 ? "memory.current" : "memory.usage_in_bytes";
        const char* cache_key = v2 ? "inactive_file" : "total_inactive_file";
        std::error_code ec;
        if (!fs::is_directory(base, ec)) return;
        std::vector<std::pair<std::string, long long>> claimed;  // each other job's group folder, its claim left
        for (const auto& [text, mb] : others) {
            std::string p;
            if (group_path(text, v2, p)) claimed.emplace_back(folder(base, p).string(), mb);
        }
        const fs::path top = fs::path(base).lexically_normal();
        for (fs::path dir = folder(base, path);; dir = dir.parent_path()) {
            const long long limit = file_number((dir / max_file).string());
            // version 1 writes a number near 2^63 for no limit
            if (limit >= 0 && limit < (1LL << 60)) {
                const long long used = std::max(0LL, file_number((dir / used_file).string()));
                const long long cache = stat_value((dir / "memory.stat").string(), cache_key);
                long long left = std::max(0LL, limit - std::max(0LL, used - cache)) >> 20;
                const std::string d = dir.string();
                for (const auto& [g, mb] : claimed)
                    if (g.compare(0, d.size(), d) == 0 && (g.size() == d.size() || g[d.size()] == '/'))
                        left = std::max(0LL, left - mb);
                room = room < 0 ? left : std::min(room, left);
            }
            if (dir == top || !dir.has_relative_path() || dir.string().size() <= top.string().size()) break;
        }
    };
    std::string path;
    if (group_path(proc_cgroup, true, path)) walk(mount, path, true);
    if (group_path(proc_cgroup, false, path)) walk(mount + "/memory", path, false);
    return room;
}

namespace {

// The start of a process in clock ticks since boot (field 22 of /proc/PID/stat), 0 when it is not running: with
// the process number it names one process, whose number a later one may get again.
long long process_start(long long pid) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // the name in parentheses may hold spaces and parentheses: the fields follow the last ')'
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int k = 3; k <= 22 && fields >> field; ++k)
        if (k == 22) return std::atoll(field.c_str());
    return 0;
}

// What a process and its children hold in memory, in MB (their resident pages).
long long process_tree_mb(long long pid) {
    const long page = ::sysconf(_SC_PAGESIZE);
    long long bytes = 0;
    std::vector<long long> todo{pid};
    for (std::size_t i = 0; i < todo.size() && i < 4096; ++i) {
        const std::string dir = "/proc/" + std::to_string(todo[i]);
        std::ifstream statm(dir + "/statm");
        long long size = 0, resident = 0;
        if (statm >> size >> resident) bytes += resident * page;
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator(dir + "/task", ec)) {
            std::ifstream children(task.path() / "children");
            for (long long c; children >> c;) todo.push_back(c);
        }
    }
    return bytes >> 20;
}

struct ClaimEntry {
    long long pid = 0, start = 0, mb = 0;
};

// A file of the list: a plain file of this user that no one else can write. What another user made under its
// name is never believed.
bool own_file(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// The list locked for the life of the object; its entries of live processes read. A list (or its lock) that is
// not the user's own is neither read nor written: trusted() is false.
class ClaimList {
public:
    explicit ClaimList(const std::string& path) : path_(path) {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd_ >= 0 && !own_file(fd_)) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (in < 0) {
            if (errno != ENOENT) drop();
            return;
        }
        std::string text;
        char buf[4096];
        bool whole = own_file(in);
        for (ssize_t n; whole && (n = ::read(in, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || text.size() > (1 << 20)) whole = false; else text.append(buf, static_cast<std::size_t>(n));
        }
        ::close(in);
        if (!whole) {
            drop();
            return;
        }
        std::istringstream lines(text);
        for (ClaimEntry e; lines >> e.pid >> e.start >> e.mb;)
            if (e.pid > 0 && e.start > 0 && process_start(e.pid) == e.start) entries.push_back(e);
    }
    ~ClaimList() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool trusted() const { return fd_ >= 0; }
    void write() {
        if (fd_ < 0) return;  // a list that cannot be locked is not written
        std::string text;
        for (const ClaimEntry& e : entries)
            text += std::to_string(e.pid) + " " + std::to_string(e.start) + " " + std::to_string(e.mb) + "\n";
        std::string tmp = path_ + ".tmp" + std::to_string(::getpid()) + ".XXXXXX";
        const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) return;
        const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (::close(fd) != 0 || !whole || std::rename(tmp.c_str(), path_.c_str()) != 0) std::remove(tmp.c_str());
    }
    std::vector<ClaimEntry> entries;

private:
    void drop() {
        ::close(fd_);
        fd_ = -1;
        entries.clear();
    }
    std::string path_;
    int fd_ = -1;
};

}  // namespace

MemoryClaim::MemoryClaim(std::string list) : list_(std::move(list)) {
    if (list_.empty()) {
        // one list a user: only the user's own jobs share it
        const std::string lock = kz::pf::NamedMutex::lock_path("kz_mesher_memory." + std::to_string(::geteuid()));
        list_ = lock.substr(0, lock.rfind('.')) + ".claims";
    }
}

MemoryClaim::~MemoryClaim() {
    if (!entered_) return;
    ClaimList l(list_);
    const long long me = ::getpid();
    std::erase_if(l.entries, [&](const ClaimEntry& e) { return e.pid == me; });
    l.write();
}

std::vector<std::pair<long long, long long>> MemoryClaim::others() {
    ClaimList l(list_);
    if (!l.trusted()) refused_ = true;
    std::vector<std::pair<long long, long long>> left;
    for (const ClaimEntry& e : l.entries)
        if (e.pid != ::getpid()) left.emplace_back(e.pid, std::max(0LL, e.mb - process_tree_mb(e.pid)));
    return left;
}

long long MemoryClaim::others_mb() {
    long long mb = 0;
    for (const auto& [pid, left] : others()) mb += left;
    return mb;
}

void MemoryClaim::claim(long long mb) {
    ClaimList l(list_);
    if (!l.trusted()) refused_ = true;
    const long long me = ::getpid();
    std::erase_if(l.entries, [&](const ClaimEntry& e) { return e.pid == me; });
    const long long start = process_start(me);
    if (start <= 0) return;
    l.entries.push_back({me, start, mb});
    l.write();
    entered_ = l.trusted();
}

std::string MemoryClaim::refusal() const {
    if (!refused_) return "";
    return in_lang("the memory that other mesher jobs claimed is not counted, nor this job's claim: " + list_ +
                       " (or its lock) is not this user's own file, or others can write it",
                   "ほかのメッシャージョブが確保したメモリは数えず、このジョブの分も記しません: " + list_ +
                       " (またはそのロック) がこのユーザー自身のファイルでないか、ほかのユーザーが書き込めます");
}

MemoryFacts machine_memory(const std::vector<std::pair<long long, long long>>& others) {
    MemoryFacts f;
    std::uint64_t total = 0, available = 0;
    if (kz::pf::memory_mb(&total, &available)) {
        f.free_mb = static_cast<long long>(available);
    } else {
        const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && page > 0) f.free_mb = static_cast<long long>(pages) * page / 2 >> 20;
    }
    std::ifstream in("/proc/self/cgroup");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::pair<std::string, long long>> groups;  // the other jobs' groups, what they claimed beyond use
    for (const auto& [pid, mb] : others) {
        std::ifstream g("/proc/" + std::to_string(pid) + "/cgroup");
        std::ostringstream t;
        t << g.rdbuf();
        groups.emplace_back(t.str(), mb);
    }
    f.control_group_mb = control_group_room_mb(text.str(), "/sys/fs/cgroup", groups);
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
        // the child starts with what the mesher has mapped
        unsigned long long mapped_pages = 0;
        std::ifstream("/proc/self/statm") >> mapped_pages;
        const unsigned long long mapped = mapped_pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
        f.address_space_mb = static_cast<long long>(as.rlim_cur > mapped ? (as.rlim_cur - mapped) >> 20 : 0);
    }
    f.setting = std::getenv(kMemorySetting);
    return f;
}

bool memory_bound(const MemoryFacts& facts, MemoryBound& bound, std::string& err) {
    // no bound beyond a PB (the bytes must fit the watch's count)
    constexpr long long kMostMB = 1LL << 30;
    // what the machine or the job leaves, less a tenth for the mesher's own copy of the mesh and the rest
    auto usable = [](long long mb) { return mb < 0 ? kNoLimit : mb - mb / 10; };
    bound = MemoryBound();
    if (facts.setting) {
        const char* s = facts.setting;
        const char* end = s + std::strlen(s);
        long long v = 0;
        const auto r = std::from_chars(s, end, v);
        if (r.ec != std::errc() || r.ptr != end || v < 1) {
            err = std::string(kMemorySetting) + in_lang(std::string(" is \"") + s + "\": no whole number of MB of 1 or more",
                                                        std::string(" が \"") + s + "\" です。1 以上の整数 (MB) ではありません");
            return false;
        }
        bound = {std::min(v, kMostMB), MemorySource::Setting};
    } else if (facts.free_mb >= 0) {
        bound = {usable(facts.free_mb), MemorySource::FreeMemory};
    } else {
        bound = {4096, MemorySource::FreeMemory};  // a machine that tells nothing of its memory
    }
    for (const auto& [room, by] : {std::pair{usable(facts.control_group_mb), MemorySource::ControlGroup},
                                   std::pair{usable(facts.address_space_mb), MemorySource::AddressSpace}})
        if (room >= 0 && room < bound.mb) bound = {room, by};
    bound.mb = std::max(bound.mb, 1LL);
    return true;
}

std::string memory_bound_text(const MemoryBound& bound) {
    const std::string mb = std::to_string(bound.mb);
    std::string t = in_lang("the memory bound of " + mb + " MB (", "メモリの上限 " + mb + " MB (");
    const std::string setting = kMemorySetting;
    switch (bound.by) {
        case MemorySource::FreeMemory:
            if (bound.claimed_mb > 0) {
                const std::string claimed = std::to_string(bound.claimed_mb);
                t += in_lang("what this machine has free, less the " + claimed + " MB that the user's other mesher "
                                 "jobs claimed and do not hold yet; mesh after them, or set " + setting +
                                 " to a larger number of MB to allow more",
                             "このマシンの空きメモリから、このユーザーのほかのメッシャージョブが確保してまだ使っていない " +
                                 claimed + " MB を引いたもの。それらの後でメッシュにするか、より多く使うには " + setting +
                                 " に大きな MB 数を設定してください");
                break;
            }
            t += in_lang("what this machine has free; set " + setting + " to a larger number of MB to allow more",
                         "このマシンの空きメモリ。より多く使うには " + setting + " に大きな MB 数を設定してください");
            break;
        case MemorySource::Setting:
            t += in_lang("set by " + setting + "; set it higher to allow more",
                         setting + " の設定。より多く使うには大きくしてください");
            break;
        case MemorySource::ControlGroup:
            t += in_lang("the job's memory limit, memory.max of its control group; give the job more memory to allow more",
                         "ジョブのメモリ制限、そのコントロールグループの memory.max。より多く使うにはジョブにより多くの"
                         "メモリを与えてください");
            break;
        case MemorySource::AddressSpace:
            t += in_lang("the job's address-space limit; raise it (ulimit -v) to allow more",
                         "ジョブのアドレス空間の制限。より多く使うには上げてください (ulimit -v)");
            break;
    }
    return t + ")";
}

bool mesh_parts(const std::vector<MeshPart>& parts, const MeshOptions& opt, TetMesh& out, std::string& err) {
    out = TetMesh();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(opt.time_limit_s);
    // the machine's bound as it stands when the job starts
    MeshOptions o = opt;
    // what the other mesher jobs of the machine claimed is not free to this one; this job's bound claimed in turn
    MemoryClaim claim;
    if (o.memory.mb <= 0) {
        const std::vector<std::pair<long long, long long>> others = claim.others();
        MemoryFacts facts = machine_memory(others);
        long long claimed = 0;
        for (const auto& [pid, mb] : others) claimed += mb;
        if (facts.free_mb >= 0) facts.free_mb = std::max(0LL, facts.free_mb - claimed);
        if (!memory_bound(facts, o.memory, err)) return false;
        if (o.memory.by == MemorySource::FreeMemory) o.memory.claimed_mb = claimed;
    }
    // the claim is the bound: what the job may come to hold while it meshes, which no other job can count on
    claim.claim(o.memory.mb);
    if (opt.said && !claim.refusal().empty()) std::fprintf(opt.said, "%s\n", claim.refusal().c_str());
    if (!check_parts(parts, o, err)) return false;
    Joined j;
    if (!join(parts, j, err)) return false;
    if (j.tri.empty()) {
        err = in_lang("no surface to mesh", "メッシュにする表面がありません");
        return false;
    }

    // 1. the spaces the surfaces enclose, a point inside each: found directly for one part that encloses one
    // space, else by a first TetGen pass
    std::string result;
    std::vector<double> centroids(3);
    std::size_t at = 0;
    if (parts.size() != 1 || !point_in_only_space(parts[0].surface, centroids.data())) {
        if (!run_tetgen([&] { return sample_spaces(j); }, deadline, o, result, err)) return false;
        if (!take(result, at, centroids)) {
            err = "TetGen: " + in_lang("its first pass handed back no spaces", "最初のパスが空間を返しませんでした");
            return false;
        }
    }

    // 2. each space's part: the innermost part around its point
    std::vector<double> part_volume(parts.size()), part_maxvol(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        part_volume[p] = enclosed_volume(parts[p].surface);
        part_maxvol[p] = regular_tet_volume(part_edge_length(parts[p]));
    }
    std::vector<double> regions, holes;
    for (std::size_t s = 0; s + 3 <= centroids.size(); s += 3) {
        const double* c = &centroids[s];
        int owner = -1;
        for (std::size_t p = 0; p < parts.size(); ++p)
            if ((owner < 0 || part_volume[p] < part_volume[owner]) && inside(parts[p].surface, c))
                owner = static_cast<int>(p);
        if (owner < 0) {
            holes.insert(holes.end(), c, c + 3);
            continue;
        }
        regions.insert(regions.end(), c, c + 3);
        regions.push_back(static_cast<double>(regions.size() / 5 + 1));
        regions.push_back(part_maxvol[owner]);
    }
    if (regions.empty()) {
        err = in_lang("no space inside the part surfaces", "部品の表面の内側に空間がありません");
        return false;
    }

    // 3. the mesh
    if (!run_tetgen([&] { return mesh_regions(j, regions, holes, o); }, deadline, o, result, err)) return false;
    at = 0;
    if (!take(result, at, out.xyz) || !take(result, at, out.tet) || !take(result, at, out.region) ||
        out.tet.size() != 4 * out.region.size()) {
        out = TetMesh();
        err = "TetGen: " + in_lang("its mesh came back incomplete", "メッシュが欠けたまま返されました");
        return false;
    }
    return true;
}

}  // namespace kz::tools
