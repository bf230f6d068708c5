// The deck checked and translated into a CalculiX input: linear tetrahedra (C3D4), shells (S3) with their
// thickness, truss bars (T3D2), one material per distinct property pair or the pairs binned, nodal loads, fixed
// and prescribed translations, tied node pairs, and one linear static step per time point of the deck with the
// loads scaled by each group's time table.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fea_core.h"
#include "futil/KZbinio.h"

namespace kz::tools {

namespace {

// One material per distinct pair up to this many pairs; beyond, a property is binned.
constexpr size_t kMaxExactMaterials = 1000;
// Bins a factor of 1.01 wide: the bin's middle lies within 0.4988 % of every value in it.
const double kBinLog = std::log(1.01);

struct Vec {
    double x, y, z;
};
Vec node(const KdeckModel& m, int32_t i) {
    return {m.coords[3 * static_cast<size_t>(i)], m.coords[3 * static_cast<size_t>(i) + 1],
            m.coords[3 * static_cast<size_t>(i) + 2]};
}
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }

std::string at_line(const char* card, int64_t number, int32_t line) {
    return std::string(card) + " " + std::to_string(number) + (line > 0 ? " (line " + std::to_string(line) + ")" : "");
}

// The digit of a six-digit freedom code for the degree of freedom d (0 translation x ... 5 rotation z).
int digit(int32_t code, int d) {
    static const int32_t pow10[6] = {100000, 10000, 1000, 100, 10, 1};
    return (code / pow10[d]) % 10;
}

// Appends numbers and text to one buffer.
struct Out {
    std::string s;
    Out& operator<<(const char* t) {
        s += t;
        return *this;
    }
    Out& operator<<(const std::string& t) {
        s += t;
        return *this;
    }
    Out& operator<<(int64_t v) {
        char b[24];
        s.append(b, std::to_chars(b, b + sizeof b, v).ptr);
        return *this;
    }
    Out& operator<<(int32_t v) { return *this << static_cast<int64_t>(v); }
    Out& operator<<(double v) {
        char b[40];
        s.append(b, std::to_chars(b, b + sizeof b, v, std::chars_format::general, 10).ptr);
        return *this;
    }
    // a list of element or node numbers, sixteen a line
    void numbers(const std::vector<int64_t>& v) {
        for (size_t i = 0; i < v.size(); ++i) {
            *this << v[i];
            s += (i + 1) % 16 == 0 || i + 1 == v.size() ? "\n" : ", ";
        }
    }
};

// The load factor of a group at time t: its time table read linearly, held beyond its ends; 1 without a table.
double factor_at(const KdeckLoadGroup& g, double t) {
    const size_t n = std::min(g.times.size(), g.factors.size());
    if (n == 0) return 1.0;
    if (t <= g.times[0]) return g.factors[0];
    for (size_t k = 1; k < n; ++k)
        if (t <= g.times[k]) {
            const double t0 = g.times[k - 1], t1 = g.times[k];
            const double w = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
            return g.factors[k - 1] + w * (g.factors[k] - g.factors[k - 1]);
        }
    return g.factors[n - 1];
}

// Material keys: the pair itself, or the middle of its bins.
double bin_middle(double v) {
    if (!(v > 0)) return v;
    return std::exp((std::floor(std::log(v) / kBinLog) + 0.5) * kBinLog);
}

struct Materials {
    std::map<std::pair<double, double>, int32_t> index;  // (E, nu) -> material number from 1
    std::vector<std::pair<double, double>> list;
    int32_t of(double e, double nu) {
        auto [it, added] = index.try_emplace({e, nu}, static_cast<int32_t>(list.size()) + 1);
        if (added) list.push_back({e, nu});
        return it->second;
    }
};

// The slope of a truss group's tension table (tension per strain) from its first row of non-zero strain.
double truss_stiffness(const std::vector<double>& rows) {
    for (size_t k = 0; k + 1 < rows.size(); k += 2)
        if (rows[k] != 0.0) return rows[k + 1] / rows[k];
    return 0.0;
}

}  // namespace

FeaEnd check_model(const KdeckModel& m) {
    const FeaEnd values = check_model_values(m);
    return values.code != 0 ? values : check_model_shapes(m);
}

FeaEnd check_model_values(const KdeckModel& m) {
    const int64_t nsolid = static_cast<int64_t>(m.solids.size() / 4), nshell = static_cast<int64_t>(m.shells.size() / 3);
    const int64_t ntruss = static_cast<int64_t>(m.trusses.size() / 2);
    auto end = [](int code, std::string why) { return FeaEnd{code, 0, std::move(why)}; };
    if (nsolid + nshell + ntruss == 0) return end(-2, "the deck holds no solid, shell or truss element");
    if (m.kukan_times.empty()) return end(-2, "the deck holds no time interval (the interval card KUKAN)");
    for (int64_t e = 0; e < nsolid; ++e) {
        const float* p = &m.solid_props[9 * static_cast<size_t>(e)];
        const int32_t line = m.solid_prop_line[e];
        if (!(p[1] > 0)) return end(-2, at_line("PROPT of solid", e + 1, line) + ": Young's modulus is not positive");
        if (!(p[0] > -1.0f && p[0] < 0.5f))
            return end(-2, at_line("PROPT of solid", e + 1, line) + ": Poisson's ratio lies outside -1 .. 0.5");
    }
    for (int64_t e = 0; e < nshell; ++e) {
        const float* p = &m.shell_props[9 * static_cast<size_t>(e)];
        if (!(p[1] > 0) || !(p[0] > -1.0f && p[0] < 0.5f))
            return end(-2, "PROPT of shell " + std::to_string(e + 1) + ": Young's modulus or Poisson's ratio out of range");
    }
    for (size_t g = 0; g < m.truss_tables.size(); ++g)
        if (!(truss_stiffness(m.truss_tables[g]) > 0))
            return end(-2, "TRSTB of truss group " + std::to_string(g + 1) + ": no positive tension per strain");
    return {};
}

FeaEnd check_model_shapes(const KdeckModel& m) {
    const int64_t nsolid = static_cast<int64_t>(m.solids.size() / 4), nshell = static_cast<int64_t>(m.shells.size() / 3);
    const int64_t ntruss = static_cast<int64_t>(m.trusses.size() / 2);
    auto end = [](int code, std::string why) { return FeaEnd{code, 0, std::move(why)}; };
    // tetrahedra: a volume (either node order: ccx gets them reordered where needed), and no two that fold over
    // each other: the two tetrahedra of an inner face lie on its two sides
    struct Face {
        int32_t a, b, c;
        int64_t element;
        int side;
        bool operator<(const Face& o) const { return a != o.a ? a < o.a : b != o.b ? b < o.b : c != o.c ? c < o.c : element < o.element; }
        bool same(const Face& o) const { return a == o.a && b == o.b && c == o.c; }
    };
    std::vector<Face> faces;
    faces.reserve(4 * static_cast<size_t>(nsolid));
    static const int kFaces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
    for (int64_t e = 0; e < nsolid; ++e) {
        const int32_t* t = &m.solids[4 * static_cast<size_t>(e)];
        const Vec a = node(m, t[0]), b = node(m, t[1]), c = node(m, t[2]), d = node(m, t[3]);
        const double v6 = dot(cross(sub(b, a), sub(c, a)), sub(d, a));
        double edge = 0;
        const Vec p[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) edge = std::max(edge, norm(sub(p[i], p[j])));
        if (!(std::fabs(v6) > 1e-9 * edge * edge * edge))
            return end(-3, at_line("SOLID", e + 1, m.solid_line[e]) + " is degenerate (no volume)");
        for (const auto& f : kFaces) {
            int32_t n[3] = {t[f[0]], t[f[1]], t[f[2]]};
            std::sort(n, n + 3);
            const double side = dot(cross(sub(node(m, n[1]), node(m, n[0])), sub(node(m, n[2]), node(m, n[0]))),
                                    sub(node(m, t[f[3]]), node(m, n[0])));
            faces.push_back({n[0], n[1], n[2], e, side > 0 ? 1 : -1});
        }
    }
    std::sort(faces.begin(), faces.end());
    for (size_t k = 0; k + 1 < faces.size(); ++k) {
        if (!faces[k].same(faces[k + 1])) continue;
        const Face &f = faces[k], &g = faces[k + 1];
        const bool third = k + 2 < faces.size() && faces[k + 2].same(f);
        if (f.side == g.side || third)
            return end(-3, at_line("SOLID", g.element + 1, m.solid_line[g.element]) + " is inverted: it folds over " +
                               at_line("SOLID", f.element + 1, m.solid_line[f.element]) + " across their shared face");
    }
    for (int64_t e = 0; e < nshell; ++e) {
        const int32_t* t = &m.shells[3 * static_cast<size_t>(e)];
        const Vec a = node(m, t[0]), b = node(m, t[1]), c = node(m, t[2]);
        const double area2 = norm(cross(sub(b, a), sub(c, a)));
        const double edge = std::max({norm(sub(b, a)), norm(sub(c, b)), norm(sub(a, c))});
        const std::string which = at_line("SHELL", e + 1, m.shell_line[e]);
        if (!(area2 > 1e-9 * edge * edge)) return end(-3, which + " is degenerate (no area)");
        if (m.shell_thickness[e] < 0) return end(-3, which + " has a negative thickness");
    }
    for (int64_t e = 0; e < ntruss; ++e)
        if (!(norm(sub(node(m, m.trusses[2 * e]), node(m, m.trusses[2 * e + 1]))) > 0))
            return end(-3, "TRUSS " + std::to_string(e + 1) + " has no length");
    return {};
}

bool write_ccx_input(const KdeckModel& m, const std::string& path, CcxPlan& plan, std::string* why, int* error) {
    if (error) *error = 0;
    const int64_t nnodes = static_cast<int64_t>(m.coords.size() / 3);
    const int64_t nsolid = static_cast<int64_t>(m.solids.size() / 4), nshell = static_cast<int64_t>(m.shells.size() / 3);
    const int64_t ntruss = static_cast<int64_t>(m.trusses.size() / 2);
    plan = CcxPlan{};
    Out o;
    o.s.reserve(static_cast<size_t>(nnodes * 50 + nsolid * 60 + 4096));
    o << "** CalculiX input translated from EXEC.INP: linear elastic static analysis\n*NODE, NSET=NALL\n";
    for (int64_t i = 0; i < nnodes; ++i) {
        const float* c = &m.coords[3 * static_cast<size_t>(i)];
        o << i + 1 << ", " << static_cast<double>(c[0]) << ", " << static_cast<double>(c[1]) << ", "
          << static_cast<double>(c[2]) << "\n";
    }
    if (nsolid > 0) {
        o << "*ELEMENT, TYPE=C3D4, ELSET=ESOLID\n";
        for (int64_t e = 0; e < nsolid; ++e) {
            const int32_t* t = &m.solids[4 * static_cast<size_t>(e)];
            // ccx takes the fourth node on the side the first three face
            const Vec a = node(m, t[0]);
            const bool reverse = dot(cross(sub(node(m, t[1]), a), sub(node(m, t[2]), a)), sub(node(m, t[3]), a)) < 0;
            plan.reordered += reverse ? 1 : 0;
            o << e + 1 << ", " << t[0] + 1 << ", " << t[reverse ? 2 : 1] + 1 << ", " << t[reverse ? 1 : 2] + 1 << ", "
              << t[3] + 1 << "\n";
        }
    }
    // shells without thickness have no stiffness: left out (their results follow from their nodes' displacements)
    int64_t thin = 0;
    for (int64_t e = 0; e < nshell; ++e) thin += m.shell_thickness[e] > 0 ? 0 : 1;
    plan.thick_shells = nshell - thin;
    if (thin > 0)
        plan.not_modelled.push_back(std::to_string(thin) + " SHELL cards without thickness (the first on line " +
                                    std::to_string(m.shell_line[std::find_if(m.shell_thickness.begin(),
                                                                             m.shell_thickness.end(),
                                                                             [](float t) { return !(t > 0); }) -
                                                                m.shell_thickness.begin()]) +
                                    "): such shells carry no load and are left out of the stiffness; their results are "
                                    "the membrane strains of their nodes' displacements and the stresses of those in "
                                    "plane stress");
    if (plan.thick_shells > 0) {
        o << "*ELEMENT, TYPE=S3, ELSET=ESHELL\n";
        for (int64_t e = 0; e < nshell; ++e) {
            if (!(m.shell_thickness[e] > 0)) continue;
            const int32_t* t = &m.shells[3 * static_cast<size_t>(e)];
            o << nsolid + e + 1 << ", " << t[0] + 1 << ", " << t[1] + 1 << ", " << t[2] + 1 << "\n";
        }
    }
    if (ntruss > 0) {
        o << "*ELEMENT, TYPE=T3D2, ELSET=ETRUSS\n";
        for (int64_t e = 0; e < ntruss; ++e)
            o << nsolid + nshell + e + 1 << ", " << m.trusses[2 * e] + 1 << ", " << m.trusses[2 * e + 1] + 1 << "\n";
    }

    // materials: one per distinct (E, nu) pair of solids and shells; where the pairs are many, a property is binned
    // only where binning it is what brings their number down: the one with more distinct values first, alone, then
    // the other alone, then both; a property with few values stays exact
    std::vector<std::pair<float, float>> pairs;
    for (size_t e = 0; e < m.solid_props.size() / 9; ++e) pairs.push_back({m.solid_props[9 * e + 1], m.solid_props[9 * e]});
    for (size_t e = 0; e < m.shell_props.size() / 9; ++e) pairs.push_back({m.shell_props[9 * e + 1], m.shell_props[9 * e]});
    auto count = [&](bool bin_e, bool bin_nu) {
        std::vector<std::pair<double, double>> keys;
        keys.reserve(pairs.size());
        for (const auto& [e, nu] : pairs)
            keys.push_back({bin_e ? bin_middle(e) : e, bin_nu ? bin_middle(nu) : nu});
        std::sort(keys.begin(), keys.end());
        return static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    };
    if (count(false, false) > kMaxExactMaterials) {
        auto distinct = [&](bool of_e) {
            std::vector<float> v;
            for (const auto& p : pairs) v.push_back(of_e ? p.first : p.second);
            std::sort(v.begin(), v.end());
            return std::unique(v.begin(), v.end()) - v.begin();
        };
        const bool e_first = distinct(true) >= distinct(false);
        const std::pair<bool, bool> tries[] = {{e_first, !e_first}, {!e_first, e_first}, {true, true}};
        for (const auto& [be, bnu] : tries) {
            plan.binned_e = be, plan.binned_nu = bnu;
            if (count(be, bnu) <= kMaxExactMaterials) break;
        }
    }
    plan.binned = plan.binned_e || plan.binned_nu;
    Materials mats;
    auto material = [&](const float* p) {
        const double e = p[1], nu = p[0];
        const double be = plan.binned_e ? bin_middle(e) : e, bnu = plan.binned_nu ? bin_middle(nu) : nu;
        plan.max_rel_error = std::max(plan.max_rel_error, std::fabs(be - e) / e);
        if (nu != 0) plan.max_rel_error = std::max(plan.max_rel_error, std::fabs(bnu - nu) / std::fabs(nu));
        return mats.of(be, bnu);
    };
    std::vector<std::vector<int64_t>> solid_sets;
    plan.solid_material.resize(static_cast<size_t>(nsolid));
    for (int64_t e = 0; e < nsolid; ++e) {
        const size_t k = static_cast<size_t>(material(&m.solid_props[9 * static_cast<size_t>(e)]));
        plan.solid_material[e] = static_cast<int32_t>(k - 1);
        if (solid_sets.size() < k) solid_sets.resize(k);
        solid_sets[k - 1].push_back(e + 1);
    }
    std::map<std::pair<int32_t, float>, std::vector<int64_t>> shell_sets;  // (material, thickness)
    for (int64_t e = 0; e < nshell; ++e)
        if (m.shell_thickness[e] > 0)
            shell_sets[{material(&m.shell_props[9 * static_cast<size_t>(e)]), m.shell_thickness[e]}].push_back(nsolid + e + 1);
    plan.nmaterials = static_cast<int32_t>(mats.list.size());
    plan.materials = mats.list;
    for (size_t k = 0; k < mats.list.size(); ++k)
        o << "*MATERIAL, NAME=M" << static_cast<int64_t>(k + 1) << "\n*ELASTIC\n" << mats.list[k].first << ", "
          << mats.list[k].second << "\n";
    for (size_t k = 0; k < solid_sets.size(); ++k) {
        if (solid_sets[k].empty()) continue;
        const int64_t n = static_cast<int64_t>(k + 1);
        o << "*ELSET, ELSET=S" << n << "\n";
        o.numbers(solid_sets[k]);
        o << "*SOLID SECTION, ELSET=S" << n << ", MATERIAL=M" << n << "\n";
    }
    int64_t section = 0;
    for (const auto& [key, list] : shell_sets) {
        ++section;
        o << "*ELSET, ELSET=H" << section << "\n";
        o.numbers(list);
        o << "*SHELL SECTION, ELSET=H" << section << ", MATERIAL=M" << key.first << "\n" << static_cast<double>(key.second)
          << "\n";
    }
    // trusses: one material per group, the tension per strain as the modulus of a bar of unit section
    for (const std::vector<double>& table : m.truss_tables) plan.truss_modulus.push_back(truss_stiffness(table));
    std::vector<std::vector<int64_t>> truss_sets(m.truss_tables.size());
    for (int64_t e = 0; e < ntruss; ++e) truss_sets[m.truss_groups[e] - 1].push_back(nsolid + nshell + e + 1);
    for (size_t g = 0; g < truss_sets.size(); ++g) {
        if (truss_sets[g].empty()) continue;
        const int64_t n = static_cast<int64_t>(g + 1);
        o << "*MATERIAL, NAME=T" << n << "\n*ELASTIC\n" << truss_stiffness(m.truss_tables[g]) << ", 0.\n*ELSET, ELSET=TG"
          << n << "\n";
        o.numbers(truss_sets[g]);
        o << "*SOLID SECTION, ELSET=TG" << n << ", MATERIAL=T" << n << "\n1.\n";
    }

    // degrees of freedom: fixed (digit 1), released from a prescribed displacement (digit 2)
    std::vector<char> on_shell(static_cast<size_t>(nnodes), 0);
    for (int64_t e = 0; e < nshell; ++e)
        if (m.shell_thickness[e] > 0)
            for (int k = 0; k < 3; ++k) on_shell[m.shells[3 * e + k]] = 1;
    std::vector<unsigned char> fixed(static_cast<size_t>(nnodes), 0), released(fixed);  // bit d per dof
    bool other_digit = false;
    int32_t other_line = 0;
    for (const KdeckLinkGroup& g : m.links)
        for (size_t i = 0; i < g.nodes.size(); ++i)
            for (int d = 0; d < 6; ++d) {
                const int v = digit(g.codes[i], d);
                // a fixed rotation of a node without shells has nothing to hold (solid nodes carry none)
                if (v == 1) {
                    if (d < 3 || on_shell[g.nodes[i]]) fixed[g.nodes[i]] |= 1u << d;
                } else if (v == 2 && d < 3) released[g.nodes[i]] |= 1u << d;
                else if (v != 0 && !other_digit) other_digit = true, other_line = g.line;
            }
    if (other_digit)
        plan.not_modelled.push_back("line " + std::to_string(other_line) +
                                    ", NPLNK/PLNK: freedom codes other than 0 (free), 1 (fixed) and 2 (released) are "
                                    "not modelled: those degrees of freedom are left free");
    // prescribed displacements: node -> value per dof of the group (one group per node; a later card wins)
    struct Prescribed {
        int32_t node, group;
        float v[3];
    };
    std::vector<Prescribed> prescribed;
    bool prescribed_on_fixed = false;
    for (size_t g = 0; g < m.loads.size(); ++g)
        for (size_t i = 0; i < m.loads[g].disp_nodes.size(); ++i) {
            Prescribed p{m.loads[g].disp_nodes[i], static_cast<int32_t>(g), {}};
            for (int d = 0; d < 3; ++d) p.v[d] = m.loads[g].disp_values[3 * i + d];
            prescribed.push_back(p);
        }
    std::vector<unsigned char> moved(static_cast<size_t>(nnodes), 0);
    for (const Prescribed& p : prescribed)
        for (int d = 0; d < 3; ++d) {
            if (released[p.node] & (1u << d)) continue;
            if (fixed[p.node] & (1u << d)) prescribed_on_fixed = true;
            else moved[p.node] |= 1u << d;
        }
    if (prescribed_on_fixed)
        plan.not_modelled.push_back("DISP: a prescribed displacement of a fixed degree of freedom is left out (fixed "
                                    "wins)");
    std::vector<int64_t> react;
    plan.held.resize(static_cast<size_t>(nnodes));
    for (int64_t i = 0; i < nnodes; ++i) plan.held[i] = fixed[i] | moved[i];
    for (int64_t i = 0; i < nnodes; ++i)
        if ((fixed[i] | moved[i]) & 7u) {
            react.push_back(i + 1);
            plan.fixed_nodes.push_back(static_cast<int32_t>(i));
        }
    if (!react.empty()) {
        o << "*NSET, NSET=NREACT\n";
        o.numbers(react);
    }
    // tied pairs: equal translations; the node that follows is one whose translation is not held (ccx takes no
    // held degree of freedom on the following side), and a translation held at both nodes is left to its holds
    if (!m.tie_pairs.empty()) {
        o << "*EQUATION\n";
        for (size_t k = 0; k + 1 < m.tie_pairs.size(); k += 2)
            for (int d = 0; d < 3; ++d) {
                int32_t follows = m.tie_pairs[k], leads = m.tie_pairs[k + 1];
                if (plan.held[follows] & (1u << d)) std::swap(follows, leads);
                if (plan.held[follows] & (1u << d)) continue;
                o << "2\n" << follows + 1 << ", " << d + 1 << ", 1., " << leads + 1 << ", " << d + 1 << ", -1.\n";
            }
    }

    // loads: rotations only where a shell carries them
    bool moment_ignored = false;
    for (const KdeckLoadGroup& g : m.loads)
        for (size_t i = 0; i < g.force_nodes.size(); ++i)
            for (int d = 3; d < 6; ++d)
                if (g.force_values[6 * i + d] != 0.0f && !on_shell[g.force_nodes[i]]) moment_ignored = true;
    if (moment_ignored)
        plan.not_modelled.push_back("FORCE: moments on nodes without shells are not modelled (solid nodes carry no "
                                    "rotation)");

    // one step per time point
    int64_t calcstep = 0;
    for (size_t s = 0; s < m.kukan_times.size(); ++s) {
        calcstep += m.kukan_divisions[s];
        const double t = m.kukan_times[s];
        plan.step_times.push_back(static_cast<float>(t));
        plan.calcsteps.push_back(static_cast<int32_t>(calcstep));
        std::vector<double> f;
        for (const KdeckLoadGroup& g : m.loads) f.push_back(factor_at(g, t));
        plan.factors.push_back(f);
        // the direct solver by name: ccx would fall back on its iterative solver, which stops at a tolerance, when
        // no direct one were linked
        o << "*STEP\n*STATIC, SOLVER=SPOOLES\n";
        // the nodal loads of every group, summed per node and degree of freedom
        std::map<std::pair<int32_t, int>, double> load;
        for (size_t g = 0; g < m.loads.size(); ++g)
            for (size_t i = 0; i < m.loads[g].force_nodes.size(); ++i) {
                const int32_t n = m.loads[g].force_nodes[i];
                for (int d = 0; d < 6; ++d) {
                    const float v = m.loads[g].force_values[6 * i + d];
                    if (v != 0.0f && (d < 3 || on_shell[n])) load[{n, d}] += f[g] * v;
                }
            }
        o << "*CLOAD, OP=NEW\n";
        for (const auto& [key, v] : load) o << key.first + 1 << ", " << key.second + 1 << ", " << v << "\n";
        o << "*BOUNDARY, OP=NEW\n";
        for (int64_t i = 0; i < nnodes; ++i)
            for (int d = 0; d < 6; ++d)
                if (fixed[i] & (1u << d)) o << i + 1 << ", " << d + 1 << ", " << d + 1 << ", 0.\n";
        for (const Prescribed& p : prescribed)
            for (int d = 0; d < 3; ++d)
                if ((moved[p.node] & (1u << d)) && !(released[p.node] & (1u << d)))
                    o << p.node + 1 << ", " << d + 1 << ", " << d + 1 << ", " << f[p.group] * p.v[d] << "\n";
        o << "*NODE PRINT, NSET=NALL\nU\n";
        if (!react.empty()) o << "*NODE PRINT, NSET=NREACT\nRF\n";
        if (nsolid > 0) o << "*EL PRINT, ELSET=ESOLID\nS, E\n";
        if (plan.thick_shells > 0) o << "*EL PRINT, ELSET=ESHELL\nS, E\n";
        o << "*END STEP\n";
    }
    kz::AtomicFile file(path, true);
    if (!file.is_open() || std::fwrite(o.s.data(), 1, o.s.size(), file.handle()) != o.s.size() || !file.commit()) {
        const int failed = errno;
        if (why) *why = "cannot write " + path + ": " + std::strerror(failed);
        if (error) *error = failed;
        return false;
    }
    return true;
}

}  // namespace kz::tools
