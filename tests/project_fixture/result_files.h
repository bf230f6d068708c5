// The result files of the synthetic project's analysis model as the solver writes them: the displacement file
// ".Bdsp" and the stress file ".Bstr", in the older layout ("BDO6.2", "BSO6.2") or the current one ("BDS8.0",
// "BST8.0"). Every word written is kept in plain records so that tests compare what a loader produced with
// what went into the file. Elements and nodes are written in reverse order of their numbers (readers place
// them by number). Header only and free of any test framework.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "project_fixture.h"

namespace kz_fixture {

struct ResultOptions {
    int layout = 2;                                // 1 older, 2 current
    std::vector<int32_t> calcsteps = {5, 10, 15};  // calculation step number of each stored step
    std::vector<float> times = {0.5f, 1.0f, 1.5f};
    int empty_disp_step = -1;      // a step (0-based) whose node-displacement block has no entries
    int lists[4] = {2, 0, 1, 3};   // entries of the node lists L1 to L4 in every step (layout 1: L1 to L3)
    int32_t lead[2] = {3, 4};      // the two leading header words of an older stress file
    int32_t status[2] = {1, 7};    // the two trailing step-header words of an older displacement file (+ step)
};

// One stored step, word for word.
struct ResultStep {
    int32_t head[2] = {};                 // calculation step number, time bits
    int32_t status[2] = {2, 1};           // layout 1: convergence flag, iteration count
    std::vector<float> disp;              // 3 per node, by node number (empty: no entries)
    std::vector<int32_t> lnode[4];        // node numbers (1-based) of the list entries
    std::vector<float> lval[4];           // 3 per entry
    std::vector<int32_t> shcodes;         // per shell: layout 1 a1 a2 b1 b2 c1 c2; layout 2 k1 k2 k3
    std::vector<float> shvals;            // per shell: 9 values of layer A (1), then B (2), then C (3)
    std::vector<int32_t> socodes;         // per solid: layout 1 s1 s2; layout 2 k (0 for rubber solids)
    std::vector<float> sovals;            // per solid: 18 (layout 1) or 21 (layout 2; rubber: the first 16)
};

struct Results {
    ResultOptions opt;
    int32_t nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0;
    std::vector<ResultStep> steps;
    int sovals() const { return opt.layout == 1 ? 18 : 21; }
    int shcodes() const { return opt.layout == 1 ? 6 : 3; }
};

inline float result_value(int step, int elem, int word) {
    return static_cast<float>(step * 1000 + elem * 10) + 0.25f * static_cast<float>(word);
}

inline Results make_results(const Geom& g, const ResultOptions& o) {
    Results r;
    r.opt = o;
    r.nnodes = g.a_nnodes, r.nsolid = g.a_nsolid, r.nrubb = g.nrubb, r.nshell = g.a_nshell;
    for (size_t s = 0; s < o.calcsteps.size(); ++s) {
        ResultStep st;
        const int si = static_cast<int>(s);
        st.head[0] = o.calcsteps[s];
        std::memcpy(&st.head[1], &o.times[s], 4);
        st.status[0] = o.status[0], st.status[1] = o.status[1] + si;
        if (si != o.empty_disp_step)
            for (int32_t n = 0; n < r.nnodes; ++n)
                for (int k = 0; k < 3; ++k) st.disp.push_back(0.5f * static_cast<float>(si * 100 + n) + k);
        for (int l = 0; l < (o.layout == 1 ? 3 : 4); ++l)
            for (int j = 0; j < o.lists[l]; ++j) {
                st.lnode[l].push_back((3 * j + si + l) % r.nnodes + 1);
                for (int k = 0; k < 3; ++k) st.lval[l].push_back(-static_cast<float>(si * 100 + 10 * l + j) - 0.5f * k);
            }
        for (int32_t e = 0; e < r.nshell; ++e) {
            for (int l = 0; l < 3; ++l) {
                const int m = e + l + si;
                if (o.layout == 1) {
                    st.shcodes.push_back(m % 3);                          // compression code
                    st.shcodes.push_back((e + 2 * l + si) % 2 ? 11 : 0);  // crack code
                } else {
                    st.shcodes.push_back(m % 4);
                }
            }
            for (int w = 0; w < 27; ++w) st.shvals.push_back(result_value(si, e, w));
        }
        static const int32_t v1crack[5] = {0, 1, 11, 111, 5};
        for (int32_t e = 0; e < r.nsolid; ++e) {
            const bool rubber = o.layout == 2 && e >= r.nsolid - r.nrubb;
            if (o.layout == 1) {
                st.socodes.push_back((e + si) % 3);
                st.socodes.push_back(v1crack[(e + si) % 5]);
            } else {
                st.socodes.push_back(rubber ? 0 : (e + si) % 4);
            }
            for (int w = 0; w < r.sovals(); ++w) st.sovals.push_back(rubber && w >= 16 ? 0.0f : result_value(si, e, w));
        }
        r.steps.push_back(st);
    }
    return r;
}

inline bool write_bdsp(const std::string& path, const Results& r) {
    kz::AtomicFile f(path);
    if (!f.is_open()) return false;
    kz::BinWriter w(f.handle());
    const bool v1 = r.opt.layout == 1;
    const int nl = v1 ? 3 : 4;
    kz::write_magic(w, v1 ? "BDO6.2" : "BDS8.0");
    if (v1) w.i32(11), w.i32(12);
    for (int k = 0; k <= nl; ++k) w.i32(1);
    for (const ResultStep& s : r.steps) {
        const int32_t n = static_cast<int32_t>(s.disp.size() / 3);
        w.i32s(s.head, 2);
        w.i32(n);
        for (int l = 0; l < nl; ++l) w.i32(static_cast<int32_t>(s.lnode[l].size()));
        if (v1) w.i32s(s.status, 2);
        for (int32_t i = n - 1; i >= 0; --i) {
            w.i32(i + 1);
            w.f32s(&s.disp[3 * i], 3);
        }
        for (int l = 0; l < nl; ++l)
            for (size_t j = 0; j < s.lnode[l].size(); ++j) {
                w.i32(s.lnode[l][j]);
                w.f32s(&s.lval[l][3 * j], 3);
            }
    }
    return w.ok() && f.commit();
}

inline bool write_bstr(const std::string& path, const Results& r) {
    kz::AtomicFile f(path);
    if (!f.is_open()) return false;
    kz::BinWriter w(f.handle());
    const bool v1 = r.opt.layout == 1;
    kz::write_magic(w, v1 ? "BSO6.2" : "BST8.0");
    if (v1) w.i32s(r.opt.lead, 2);
    for (int k = 0; k < 9; ++k) w.i32(1);
    const int32_t nplain = v1 ? r.nsolid : r.nsolid - r.nrubb;
    for (const ResultStep& s : r.steps) {
        w.i32s(s.head, 2);
        w.i32(r.nshell);
        if (v1) {
            w.i32(r.nsolid);
        } else {
            const int32_t counts[3] = {nplain, r.nrubb, 1};
            w.i32s(counts, 3);
        }
        for (int32_t e = r.nshell - 1; e >= 0; --e) {
            w.i32(e + 1);
            for (int l = 2; l >= 0; --l) {  // the file holds layer C (3) first
                const int nc = r.shcodes();
                w.i32s(&s.shcodes[nc * e + (v1 ? 2 * l : l)], v1 ? 2 : 1);
                w.f32s(&s.shvals[27 * e + 9 * l], 9);
            }
        }
        const int nv = r.sovals();
        for (int32_t e = nplain - 1; e >= 0; --e) {
            w.i32(e + 1);
            w.i32s(&s.socodes[(v1 ? 2 : 1) * e], v1 ? 2 : 1);
            w.f32s(&s.sovals[nv * e], static_cast<size_t>(nv));
        }
        for (int32_t e = r.nsolid - 1; !v1 && e >= nplain; --e) {
            w.i32(e - nplain + 1);
            w.f32s(&s.sovals[nv * e], 16);
        }
        if (!v1) w.zeros(12);  // one entry of the part these readers skip
    }
    return w.ok() && f.commit();
}

// Both result files of the project at base (".Bdsp", ".Bstr"), or under another name (the solver's "EXEC").
inline bool write_results(const std::string& base, const Results& r) {
    return write_bdsp(base + ".Bdsp", r) && write_bstr(base + ".Bstr", r);
}

}  // namespace kz_fixture
