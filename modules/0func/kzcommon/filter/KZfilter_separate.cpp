/*
 * Turns a detailed model into an analysis mesh with its contact, gap and truss lists. The creating
 * function validates the model, then gives the two sides of each contact their own nodes, and then
 * copies the solids and shells with a usable property into a compact mesh. The split works on the
 * model in place, and its list of (new node, old node) pairs is handed on to the second step, so
 * the steps cannot be swapped. Elements carry a kind, and kind2prop turns that into the property
 * by which both steps select them. Two smaller functions offer the node replacement and the normal
 * and area calculation separately.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_rot.h"
#include "KZfilter.h"
#include "KZfilter_faces.h"

namespace kz {
namespace {

enum SpecType { kNodeSet = 0, kGap = 1, kContact = 2, kOther = 3, kTruss = 4 };

// Entries per list of a specification: first and second list widths by type.
void list_widths(int type, int& w1, int& w2) {
    // A gap has single nodes and triangles, a contact triangles on both sides, and a truss two end
    // nodes with one value per end in the second list.
    static const int w[5][2] = {{1, 0}, {1, 3}, {3, 3}, {0, 0}, {2, 1}};
    w1 = w2 = 0;
    if (type >= 0 && type <= 4) {
        w1 = w[type][0];
        w2 = w[type][1];
    }
}

// Property of a solid through its kind, or -1 for a kind outside the table.
int solid_prop(const KfilterDetailMesh* d, int s) {
    const int k = d->sokind[s];
    return (k >= 0 && k < d->nkind) ? d->kind2prop[k] : -1;
}
// Only the first kind of the pair counts, so a shell belongs to one side alone.
int shell_prop(const KfilterDetailMesh* d, int i) {
    const int k = d->shkind[2 * i];
    return (k >= 0 && k < d->nkind) ? d->kind2prop[k] : -1;
}

bool prop_listed(int prop, int nprop, const int* props) {
    // -1 means no property, so it must not match even if props contains -1.
    if (prop < 0) return false;
    for (int i = 0; i < nprop; ++i)
        if (props[i] == prop) return true;
    return false;
}

// The model's lists must name nodes of the model and its counts fit their tables.
bool model_ok(const KfilterDetailMesh* d) {
    if (d->nspeckey < 0 || d->nspeckey > KFILTER_MAXSPEC || d->nkind < 0 || d->nshkey < 0 || d->nshell < 0) return false;
    if (d->nkind > 0 && !d->kind2prop) return false;
    if (!d->coords || !d->solist || !d->sokind) return false;
    if (d->nshell > 0 && (!d->shlist || !d->shkind)) return false;
    if (d->nshkey > 0 && !d->shkeylists) return false;
    // Later steps use these numbers directly as indices into coords and newnum, so this test has
    // to come before them.
    auto in_range = [&](const int* l, long n) {
        for (long i = 0; i < n; ++i)
            if (l[i] < 0 || l[i] >= d->nnodes) return false;
        return true;
    };
    if (!in_range(d->solist, 4L * d->nsolid) || !in_range(d->shlist, 3L * d->nshell)) return false;
    for (int k = 0; k < d->nspeckey; ++k) {
        const KfilterSpecItem& sp = d->spec[k];
        if (sp.counts[0] < 0 || sp.counts[1] < 0) return false;
        int w1, w2;
        list_widths(sp.type, w1, w2);
        // A missing list is accepted as long as its count is zero or its type has no such list.
        if ((w1 && sp.counts[0] > 0 && !sp.list1) || (w2 && sp.counts[1] > 0 && !sp.list2)) return false;
        // node lists: all but the property list of a truss
        if (sp.type == kNodeSet || sp.type == kGap || sp.type == kContact || sp.type == kTruss) {
            if (!in_range(sp.list1, static_cast<long>(sp.counts[0]) * w1)) return false;
            if (sp.type != kTruss && !in_range(sp.list2, static_cast<long>(sp.counts[1]) * w2)) return false;
        }
    }
    return true;
}

// Solids and shells that name each node of interest, to replace a node without scanning the model.
struct Incidence {
    // Keyed by node; the lists are ascending and name an element once, even if it uses the node
    // twice.
    std::unordered_map<int, std::vector<int>> solids, shells;
};

// Replaces oldnode by newnode in the listed solids and shells whose property is one of props.
void change_node(KfilterDetailMesh* d, int oldnode, int newnode, int nprop, const int* props,
                 const std::vector<int>* solids, const std::vector<int>* shells) {
    auto do_solid = [&](int s) {
        if (!prop_listed(solid_prop(d, s), nprop, props)) return;
        for (int c = 0; c < 4; ++c)
            if (d->solist[4 * s + c] == oldnode) d->solist[4 * s + c] = newnode;
    };
    auto do_shell = [&](int i) {
        if (!prop_listed(shell_prop(d, i), nprop, props)) return;
        for (int c = 0; c < 3; ++c)
            if (d->shlist[3 * i + c] == oldnode) d->shlist[3 * i + c] = newnode;
    };
    // No list means the whole model is scanned; an empty list means that nothing is changed.
    if (solids) {
        for (int s : *solids) do_solid(s);
    } else {
        for (int s = 0; s < d->nsolid; ++s) do_solid(s);
    }
    if (shells) {
        for (int i : *shells) do_shell(i);
    } else {
        for (int i = 0; i < d->nshell; ++i) do_shell(i);
    }
}

// Splits the nodes shared by the two sides of a contact; appends the new nodes to the model and
// the pairs (new node, old node) to seppairs.
bool separate(KfilterDetailMesh* d, std::vector<int>& seppairs) {
    std::vector<int> contacts;
    for (int k = 0; k < d->nspeckey; ++k)
        if (d->spec[k].type == kContact) contacts.push_back(k);
    if (contacts.empty()) return true;
    const std::size_t nc = contacts.size();
    // For each contact, the nodes of a side mapped to the property of that side, taken from bprop.
    // The maps are not updated during the split, so every decision below rests on the original
    // numbering.
    std::vector<std::unordered_map<int, int>> master(nc), slave(nc);
    for (std::size_t c = 0; c < nc; ++c) {
        const KfilterSpecItem& sp = d->spec[contacts[c]];
        for (long i = 0; i < 3L * sp.counts[0]; ++i) master[c][sp.list1[i]] = sp.bprop[0];
        for (long i = 0; i < 3L * sp.counts[1]; ++i) slave[c][sp.list2[i]] = sp.bprop[1];
    }
    // Nodes marked as master and as slave by one contact, ascending.
    std::set<int> shared;
    for (std::size_t c = 0; c < nc; ++c)
        for (const auto& [node, v] : master[c])
            if (slave[c].count(node)) shared.insert(node);
    if (shared.empty()) return true;

    Incidence inc;
    // Gathered before anything is replaced. The lists stay valid, because handling one shared node
    // alters only entries equal to that node.
    for (int s = 0; s < d->nsolid; ++s)
        for (int c = 0; c < 4; ++c)
            if (shared.count(d->solist[4 * s + c])) {
                auto& l = inc.solids[d->solist[4 * s + c]];
                if (l.empty() || l.back() != s) l.push_back(s);
            }
    for (int i = 0; i < d->nshell; ++i)
        for (int c = 0; c < 3; ++c)
            if (shared.count(d->shlist[3 * i + c])) {
                auto& l = inc.shells[d->shlist[3 * i + c]];
                if (l.empty() || l.back() != i) l.push_back(i);
            }

    auto lookup = [](const std::unordered_map<int, int>& m, int node) {
        const auto it = m.find(node);
        // A node that is absent and a side whose property is -1 are treated alike: such a contact
        // plays no part at that node.
        return it == m.end() ? -1 : it->second;
    };
    const int first_new = d->nnodes;
    std::vector<int> origin;  // the old node of every new node
    static const std::vector<int> none;
    // The set is ascending, so new nodes get the same numbers on every run.
    for (const int w : shared) {
        std::vector<int> values;
        for (std::size_t c = 0; c < nc; ++c) {
            const int m = lookup(master[c], w), s = lookup(slave[c], w);
            if (m == -1 || s == -1) continue;
            // Only master properties receive a node here. A property that occurs only as slave
            // keeps the old node.
            if (std::find(values.begin(), values.end(), m) == values.end()) values.push_back(m);
        }
        // Two values in contact with each other at w never share a node.
        auto touch = [&](int u, int v) {
            for (std::size_t c = 0; c < nc; ++c) {
                const int m = lookup(master[c], w), s = lookup(slave[c], w);
                if (m == -1 || s == -1) continue;
                if ((m == u && s == v) || (m == v && s == u)) return true;
            }
            return false;
        };
        std::vector<int> node_of(values.size());
        // A value takes the node of the first earlier value it does not touch, and a new one
        // otherwise. With first_new = 100, contacts (1, 2) and (2, 3) at w give 1 the node 100 and
        // 2 the node 101, while 3 keeps w. Contacts (1, 2) and (3, 2) give 1 and 3 the same node
        // 100, and 2 keeps w.
        for (std::size_t i = 0; i < values.size(); ++i) {
            node_of[i] = -1;
            for (std::size_t j = 0; j < i && node_of[i] < 0; ++j)
                if (!touch(values[j], values[i])) node_of[i] = node_of[j];
            if (node_of[i] < 0) {
                // Node numbers are ints, so the grown count has to stay within that range.
                if (first_new + static_cast<int64_t>(origin.size()) >= INT32_MAX) return false;
                node_of[i] = first_new + static_cast<int>(origin.size());
                origin.push_back(w);
            }
        }
        const auto is = inc.solids.find(w), ih = inc.shells.find(w);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int value = values[i], n = node_of[i];
            // The address of an empty list is passed when no element uses w; a null pointer would
            // start a scan of the whole model.
            change_node(d, w, n, 1, &value, is == inc.solids.end() ? &none : &is->second,
                        ih == inc.shells.end() ? &none : &ih->second);
            // Two values with the same new node push the same pair twice; build_analysis drops the
            // repeat.
            seppairs.push_back(n);
            seppairs.push_back(w);
            for (int k = 0; k < d->nspeckey; ++k) {
                KfilterSpecItem& sp = d->spec[k];
                if (sp.type != kTruss) continue;
                const long ends = std::min<long>(2L * sp.counts[0], sp.counts[1]);
                // Truss ends are decided one by one through their own property, so one end can
                // move while the other stays.
                for (long e = 0; e < ends; ++e)
                    if (sp.list1[e] == w && sp.list2[e] == value) sp.list1[e] = n;
            }
            // The contact lists must follow the solids, on both sides: a value that is master in
            // one contact may be slave in another. Node sets and gap lists are not touched and go
            // on naming the old node.
            for (std::size_t c = 0; c < nc; ++c) {
                KfilterSpecItem& sp = d->spec[contacts[c]];
                if (lookup(master[c], w) == value)
                    for (long e = 0; e < 3L * sp.counts[0]; ++e)
                        if (sp.list1[e] == w) sp.list1[e] = n;
                if (lookup(slave[c], w) == value)
                    for (long e = 0; e < 3L * sp.counts[1]; ++e)
                        if (sp.list2[e] == w) sp.list2[e] = n;
            }
        }
    }
    // Happens when every contact that shares a node has -1 as the property of a side.
    if (origin.empty()) return true;
    const std::size_t total = static_cast<std::size_t>(first_new) + origin.size();
    // coords must therefore come from the malloc family. The old pointer may be invalid
    // afterwards, so d takes over the new one at once.
    auto* grown = static_cast<float*>(std::realloc(d->coords, sizeof(float) * 3 * total));
    if (!grown) return false;
    d->coords = grown;
    // A new node starts at the position of the node it came from, so the split changes the
    // connections but not the shape.
    for (std::size_t i = 0; i < origin.size(); ++i)
        for (int c = 0; c < 3; ++c) grown[3 * (first_new + i) + c] = grown[3 * static_cast<std::size_t>(origin[i]) + c];
    d->nnodes = static_cast<int>(total);
    return true;
}

// Normal at a and the area share of a on the outer faces of the given solids (by the angle at a).
bool side_of(const KfilterMesh* mesh, const std::vector<int>& solids, int a, double* normal, double* area) {
    // A list of the chosen solids alone, so that the surface is theirs and not that of the whole
    // mesh.
    std::vector<int> sub;
    try {
        sub.reserve(4 * solids.size());
        for (int s : solids) sub.insert(sub.end(), mesh->solist + 4 * s, mesh->solist + 4 * s + 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    int nface = 0, *seq = nullptr, *tris = nullptr;
    if (KZfilter_extract_surf(mesh->nnodes, static_cast<int>(solids.size()), sub.data(), nullptr, &nface, &seq, &tris) !=
        1)
        return false;
    for (int f = 0; f < nface; ++f) {
        const int* t = tris + 3 * f;
        int k = -1;
        for (int c = 0; c < 3; ++c)
            if (t[c] == a) k = c;
        // Faces that do not touch a add nothing.
        if (k < 0) continue;
        float tri[9];
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 3; ++x) tri[3 * c + x] = mesh->coords[3 * t[c] + x];
        if (normal) {
            float n[3] = {0, 0, 0};
            KZcalc_measure_unit_norm(tri, n);
            // Unit normals are added, so a small face weighs as much as a large one. The sums are
            // only added to; the caller sets them to zero.
            for (int x = 0; x < 3; ++x) normal[x] += n[x];
        }
        float angle[3];
        for (int c = 0; c < 3; ++c) {
            const float* p = tri + 3 * c;
            const float* q = tri + 3 * ((c + 1) % 3);
            const float* r = tri + 3 * ((c + 2) % 3);
            const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            const float v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
            KZcalc_rot_2vector_deg(u, v, &angle[c]);
        }
        const float sum = angle[0] + angle[1] + angle[2];
        float size = 0;
        KZcalc_measure_tri_size(tri, &size);
        // The part of the area that belongs to this corner: a right-angled triangle of area 2
        // gives 2 * 90 / 180 = 1 to the right angle and 0.5 to a corner of 45 degrees. A zero sum
        // is left out to avoid the division.
        if (sum > 0) *area += static_cast<double>(size) * angle[k] / sum;
    }
    std::free(seq);
    std::free(tris);
    return true;
}

bool normarea(const KfilterMesh* mesh, const int* pair, const std::vector<int>& sa, const std::vector<int>& sb,
              float* normal, float* area) {
    // These defaults, the z direction and no area, are the result when a side has no solids, which
    // counts as success.
    normal[0] = normal[1] = 0.0f;
    normal[2] = 1.0f;
    area[0] = area[1] = 0.0f;
    if (sa.empty() || sb.empty()) return true;
    double nsum[3] = {0, 0, 0}, a0 = 0, a1 = 0;
    // The normal comes from the first side alone; the second side gives only its area.
    if (!side_of(mesh, sa, pair[0], nsum, &a0)) return false;
    const double len2 = nsum[0] * nsum[0] + nsum[1] * nsum[1] + nsum[2] * nsum[2];
    // Normals that cancel each other leave no direction to scale, and the default stays.
    if (len2 > 1e-20) {
        const double l = std::sqrt(len2);
        for (int c = 0; c < 3; ++c) normal[c] = static_cast<float>(nsum[c] / l);
    }
    area[0] = static_cast<float>(a0);
    if (!side_of(mesh, sb, pair[1], nullptr, &a1)) return false;
    area[1] = static_cast<float>(a1);
    return true;
}

// Zeroed memory, or null for zero elements, so callers must look at the count before they take
// null for a failure.
template <class T>
T* new_block(std::size_t n) {
    return n == 0 ? nullptr : static_cast<T*>(std::calloc(n, sizeof(T)));
}

}  // namespace
}  // namespace kz

// Replaces a node throughout the model, but only in elements whose property is listed. The node
// numbers are not checked, and coordinates and specification lists stay as they are.
int KZfilter_separate_and_reconstruct_chgnode(int oldnode, int newnode, int nprop, const int* props,
                                              KfilterDetailMesh* dmesh) {
    kz::change_node(dmesh, oldnode, newnode, nprop, props, nullptr, nullptr);
    return 1;
}

// Finds the solids at each node of the pair by a scan of the mesh. A solid that names both nodes
// counts on both sides.
int KZfilter_separate_and_reconstruct_normarea(const KfilterMesh* mesh, const int* pair, float* normal, float* area) {
    std::vector<int> sa, sb;
    try {
        for (int s = 0; s < mesh->nsolid; ++s) {
            const int* v = mesh->solist + 4 * s;
            if (std::find(v, v + 4, pair[0]) != v + 4) sa.push_back(s);
            if (std::find(v, v + 4, pair[1]) != v + 4) sb.push_back(s);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return kz::normarea(mesh, pair, sa, sb, normal, area) ? 1 : -1;
}

namespace kz {
namespace {

bool build_analysis(KfilterDetailMesh* d, KfilterMesh* mesh, KfilterSpec* spec, const std::vector<int>& seppairs) {
    // wanted shells: the last entry of the key table for the shell's pair decides
    std::map<std::pair<int, int>, int> wanted;
    for (int k = 0; k < d->nshkey; ++k)
        wanted[{d->shkeylists[3 * k], d->shkeylists[3 * k + 1]}] = d->shkeylists[3 * k + 2];
    // Sized by the node count after the split, so the new nodes are covered. -1 marks an unused
    // node.
    std::vector<int> keep_solid, keep_shell, newnum(static_cast<std::size_t>(d->nnodes), -1);
    for (int s = 0; s < d->nsolid; ++s) {
        const int p = solid_prop(d, s);
        // Properties 0 to 99 are kept. Those from 30 on enter the mesh without being counted in
        // any of the three tables.
        if (p < 0 || p > 99) continue;
        keep_solid.push_back(s);
        if (p < 10) ++spec->bones_solid[p];
        else if (p < 20) ++spec->others_solid[p - 10];
        else if (p < 30) ++spec->rubb_solid[p - 20];
    }
    for (int i = 0; i < d->nshell; ++i) {
        const int p = shell_prop(d, i);
        if (p < 0 || p > 99) continue;
        // The pair is looked up in its stored order, so (3, 5) and (5, 3) need separate entries in
        // the key table.
        const auto it = wanted.find({d->shkind[2 * i], d->shkind[2 * i + 1]});
        if (it == wanted.end() || it->second != 1) continue;
        keep_shell.push_back(i);
        if (p < 10) ++spec->bones_shell[p];
        else if (p < 20) ++spec->others_shell[p - 10];
    }
    // Without a single solid no mesh can be built, even if shells were kept.
    if (keep_solid.empty()) return false;
    // Only kept solids and shells hold a node in the mesh; being named in a contact, gap or truss
    // list is not enough.
    for (int s : keep_solid)
        for (int c = 0; c < 4; ++c) newnum[d->solist[4 * s + c]] = 0;
    for (int i : keep_shell)
        for (int c = 0; c < 3; ++c) newnum[d->shlist[3 * i + c]] = 0;
    int kept = 0;
    // Ascending numbers from 0, so the nodes keep their relative order.
    for (int& v : newnum)
        if (v == 0) v = kept++;
    // a node that is not kept translates to 0
    auto tr = [&](int node) { return (node >= 0 && node < d->nnodes && newnum[node] >= 0) ? newnum[node] : 0; };

    const std::size_t ns = keep_solid.size(), nsh = keep_shell.size();
    mesh->coords = new_block<float>(3 * static_cast<std::size_t>(kept));
    mesh->solist = new_block<int>(4 * ns);
    mesh->soprop = new_block<int>(ns);
    mesh->shlist = new_block<int>(3 * nsh);
    mesh->shprop = new_block<int>(nsh);
    // Shell blocks are null when there are no shells, which is no failure.
    if (!mesh->coords || !mesh->solist || !mesh->soprop || (nsh && (!mesh->shlist || !mesh->shprop))) return false;
    for (int i = 0; i < d->nnodes; ++i)
        if (newnum[i] >= 0)
            for (int c = 0; c < 3; ++c) mesh->coords[3 * newnum[i] + c] = d->coords[3 * i + c];
    std::size_t at = 0;
    int nrubb = 0;
    // Two passes place solids with properties 20 to 29 last, so they form the final nrubb entries:
    // properties 21, 3, 25, 12 are stored as 3, 12, 21, 25 with nrubb = 2.
    for (int rubber = 0; rubber < 2; ++rubber)
        for (int s : keep_solid) {
            const int p = solid_prop(d, s);
            if ((p >= 20 && p <= 29) != (rubber == 1)) continue;
            for (int c = 0; c < 4; ++c) mesh->solist[4 * at + c] = tr(d->solist[4 * s + c]);
            // The property becomes one bit: 3 gives 8, and so does 35, since the bit number wraps
            // at 32. The shift is unsigned because bit 31 does not fit a signed int.
            mesh->soprop[at] = static_cast<int>(1u << (p % 32));
            ++at;
            nrubb += rubber;
        }
    for (std::size_t k = 0; k < nsh; ++k) {
        const int i = keep_shell[k];
        for (int c = 0; c < 3; ++c) mesh->shlist[3 * k + c] = tr(d->shlist[3 * i + c]);
        mesh->shprop[k] = static_cast<int>(1u << (shell_prop(d, i) % 32));
    }
    mesh->nnodes = kept;
    mesh->nsolid = static_cast<int>(ns);
    mesh->nrubb = nrubb;
    mesh->nshell = static_cast<int>(nsh);

    // Solids of the analysis mesh that name each gap node, gathered once.
    std::unordered_map<int, std::vector<int>> gap_solids;
    for (int k = 0; k < d->nspeckey; ++k)
        if (d->spec[k].type == kGap)
            for (int i = 0; i < d->spec[k].counts[0]; ++i) gap_solids[tr(d->spec[k].list1[i])];
    if (!gap_solids.empty())
        for (int s = 0; s < mesh->nsolid; ++s)
            for (int c = 0; c < 4; ++c) {
                const auto it = gap_solids.find(mesh->solist[4 * s + c]);
                // Solids come in ascending order, so comparing with the last entry is enough to
                // avoid repeats.
                if (it != gap_solids.end() && (it->second.empty() || it->second.back() != s)) it->second.push_back(s);
            }

    for (int k = 0; k < d->nspeckey; ++k) {
        const KfilterSpecItem& sp = d->spec[k];
        const std::size_t n1 = static_cast<std::size_t>(sp.counts[0]), n2 = static_cast<std::size_t>(sp.counts[1]);
        if (sp.type == kTruss) {
            // Each type has its own running group number, which relies on counters that start at
            // zero.
            const int g = spec->ntrussgrp++;
            spec->trussnum[g] = sp.counts[0];
            spec->ntruss_all += sp.counts[0];
            // Blocks are stored in spec as soon as they are allocated, so the caller can release
            // them when a later step fails.
            if (n1 && !(spec->trusslist[g] = new_block<int>(2 * n1))) return false;
            for (std::size_t e = 0; e < 2 * n1; ++e) spec->trusslist[g][e] = tr(sp.list1[e]);
        } else if (sp.type == kContact) {
            const int g = spec->ntouchs++;
            spec->ntouch[g][0] = sp.counts[0];
            spec->ntouch[g][1] = sp.counts[1];
            spec->ntouch_all += sp.counts[0] + sp.counts[1];
            if (n1 && !(spec->touchmlist[g] = new_block<int>(3 * n1))) return false;
            if (n2 && !(spec->touchslist[g] = new_block<int>(3 * n2))) return false;
            for (std::size_t e = 0; e < 3 * n1; ++e) spec->touchmlist[g][e] = tr(sp.list1[e]);
            for (std::size_t e = 0; e < 3 * n2; ++e) spec->touchslist[g][e] = tr(sp.list2[e]);
        } else if (sp.type == kGap) {
            // A gap gets both of its sides from one list: node 7 is stored as 7, 7 and triangle 1
            // 2 3 as 1 2 3 1 2 3.
            const int g = spec->ngaps++;
            spec->ngapnd[g] = sp.counts[0];
            spec->ngapsh[g] = sp.counts[1];
            spec->ngapnd_all += sp.counts[0];
            spec->ngapsh_all += sp.counts[1];
            if (n1 && (!(spec->gandlist[g] = new_block<int>(2 * n1)) || !(spec->ganorm[g] = new_block<float>(3 * n1)) ||
                       !(spec->gaarea[g] = new_block<float>(2 * n1))))
                return false;
            if (n2 && !(spec->gashlist[g] = new_block<int>(6 * n2))) return false;
            for (std::size_t i = 0; i < n1; ++i) {
                const int node = tr(sp.list1[i]);
                spec->gandlist[g][2 * i] = spec->gandlist[g][2 * i + 1] = node;
                const int pair[2] = {node, node};
                const std::vector<int>& sol = gap_solids[node];
                // Both sides get the same node and solids, so the two areas are equal.
                if (!normarea(mesh, pair, sol, sol, spec->ganorm[g] + 3 * i, spec->gaarea[g] + 2 * i)) return false;
            }
            for (std::size_t i = 0; i < n2; ++i)
                for (int c = 0; c < 3; ++c)
                    spec->gashlist[g][6 * i + c] = spec->gashlist[g][6 * i + 3 + c] = tr(sp.list2[3 * i + c]);
        }
    }

    // separated pairs without repeats (either way round)
    std::set<std::pair<int, int>> seen;
    std::vector<int> pairs;
    for (std::size_t i = 0; i + 1 < seppairs.size(); i += 2) {
        const int a = seppairs[i], b = seppairs[i + 1];
        // Compared in model numbers, before translation, because different nodes that were not
        // kept would all become 0.
        if (seen.count({a, b}) || seen.count({b, a})) continue;
        seen.insert({a, b});
        pairs.push_back(tr(a));
        pairs.push_back(tr(b));
    }
    if (!to_block(pairs, &spec->seppairs)) return false;
    spec->nseppair = static_cast<int>(pairs.size() / 2);
    return true;
}

}  // namespace
}  // namespace kz

// Builds mesh and spec from the model and changes dmesh on the way: its lists are renumbered and
// its coords may move, so pointers to them taken earlier must not be used afterwards.
int KZfilter_separate_and_reconstruct_create(KfilterDetailMesh* dmesh, KfilterMesh* mesh, KfilterSpec* spec) {
    // Both outputs are initialised before any return, which the cleanup at the end depends on.
    KZfilter_struct_mesh_init(mesh);
    KZfilter_struct_spec_init(spec);
    // An empty model counts as success and leaves both outputs empty.
    if (dmesh->nnodes < 1 || dmesh->nsolid < 1) return 1;
    if (!kz::model_ok(dmesh)) return -1;
    bool ok = false;
    try {
        std::vector<int> seppairs;
        // A failed split skips the second step, which needs the lists, coords and nnodes to agree.
        ok = kz::separate(dmesh, seppairs) && kz::build_analysis(dmesh, mesh, spec, seppairs);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok) return 1;
    // Releases whatever was filled before the failure. Changes already made to dmesh are not
    // undone.
    KZfilter_struct_mesh_free(mesh);
    KZfilter_struct_spec_free(spec);
    return -1;
}
