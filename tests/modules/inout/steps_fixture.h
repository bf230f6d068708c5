// Fixture of the tests of the load and analysis-step readers (read_propforc, read_cond): a synthetic project
// whose load file and step file the test rewrites with the cases and time points it needs.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_set.h"
#include "modules/inout/readers_fixture.h"

class Steps : public ReaderTest {
protected:
    // The load file rewritten with n cases: case 0 of the fixture (5 nodes) with the type and first sum given,
    // the others without nodes but case k of `with_nodes`, which gets case 0's nodes too.
    void loads(int n, int type, double sum0, std::vector<int> with_nodes = {}) {
        std::vector<PRJform_force> f(n, p.forc.force[1]);
        f[0] = p.forc.force[0];
        f[0].type = type;
        f[0].sums[0] = sum0;
        for (int k : with_nodes) {
            f[k] = p.forc.force[0];
            f[k].type = 3;
        }
        PRJform_forc r = p.forc.rec;
        r.nforce = n;
        r.force = f.data();
        ASSERT_EQ(KZforms_write_forc(p.path(".forc").c_str(), &r), 1);
    }
    // A step file of kukan time points and ncase cases, each with a history over all time points.
    void steps(int kukan, int ncase) {
        PRJform_cond r{};
        std::memcpy(r.magic, "CND110", 6);
        r.send_time = 2.0, r.dend_time = 0.5, r.kukan = kukan;
        for (int j = 0; j < kukan; ++j) r.times[j] = 0.5 * j, r.divide[j] = j + 1;
        std::vector<PRJform_cond_case> cases(ncase);
        hist.assign(static_cast<size_t>(ncase) * 6, std::vector<double>(kukan));
        loadno.assign(ncase, std::vector<int32_t>(kukan, 7));
        for (int i = 0; i < ncase; ++i) {
            PRJform_cond_case& c = cases[i];
            c.base_used = c.rot_used = c.disp_used = c.pres_used = 1;
            c.ntimes = kukan;
            c.time_loadno = loadno[i].data();
            double** tables[5] = {&c.time_table, &c.base_magnify, &c.rot_magnify, &c.disp_magnify, &c.pres_magnify};
            for (int t = 0; t < 5; ++t) {
                auto& v = hist[i * 6 + t];
                for (int j = 0; j < kukan; ++j) v[j] = 10.0 * i + t + 0.125 * j;
                *tables[t] = v.data();
            }
        }
        r.ncase = ncase;
        r.cases = cases.data();
        ASSERT_EQ(KZforms_write_cond(p.path(".cond").c_str(), &r), 1);
    }
    std::vector<double> first(const std::string& path, int n) {
        std::vector<double> v = values(path);
        v.resize(std::min<size_t>(v.size(), n));
        return v;
    }
    std::vector<std::vector<double>> hist;
    std::vector<std::vector<int32_t>> loadno;
};
