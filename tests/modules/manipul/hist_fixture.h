// Networks of the CT value histogram modules: a CT volume information group, a CT volume, a view and a
// histogram group written by hand.
#pragma once

#include <string>
#include <vector>

#include "module_fixture.h"
#include "graph_check.h"

class HistTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("group ctminf_group { int pm = 1; int mmx_val[2] = {0, 0}; };\nctminf_group ctminf;\ngroup view_group { };\nview_group view;\nKhistForm hist;");
    }
    void ctinfo(int pm, int lo, int hi) {
        set("ctminf.pm", pm);
        set_array("ctminf.mmx_val", OM_TYPE_INT, std::vector<int>{lo, hi});
    }
    std::vector<int> ints(const std::string& path) {
        auto v = values(path);
        return std::vector<int>(v.begin(), v.end());
    }
    // The histogram group "hist": bins from CT value lo with the given counts, and the value range.
    void hist(int lo, const std::vector<int>& counts, int org_lo, int org_hi) {
        const int n = static_cast<int>(counts.size());
        set("hist.npnt", n);
        std::vector<int> x(n);
        int ymin = n ? counts[0] : 0, ymax = ymin;
        for (int i = 0; i < n; ++i) {
            x[i] = lo + i;
            ymin = std::min(ymin, counts[i]);
            ymax = std::max(ymax, counts[i]);
        }
        if (n > 0) {
            set_array("hist.xval", OM_TYPE_INT, x);
            set_array("hist.yval", OM_TYPE_INT, counts);
        }
        set_array("hist.range", OM_TYPE_INT, std::vector<int>{lo, ymin, lo + n - 1, ymax});
        set_array("hist.org_range", OM_TYPE_INT, std::vector<int>{org_lo, org_hi});
    }
    OMobj_id view() { return obj("view"); }
    std::vector<kz_test::Drawn> drawn_now() {
        auto d = kz_test::drawn(view());
        kz::gfx::clear_calls(view());
        return d;
    }
};
