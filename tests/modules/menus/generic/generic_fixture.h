// Runs one small generic module through a table of steps: inputs set in one event, the network run until idle,
// then the outputs checked, and the outputs that must stay unwritten checked by their change stamps.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "module_fixture.h"
#include "omx.h"

namespace kz_test {

using Vals = std::vector<std::pair<std::string, double>>;

struct Step {
    Vals set;                              // members of the instance, set one by one
    Vals expect;                           // values after the run
    std::vector<std::string> untouched{};  // members the run must not write
};

}  // namespace kz_test

class GenericModuleTest : public ModuleTest {
protected:
    // Declares `type m`, then plays the steps on it; every update must succeed without a report.
    void play(const std::string& type, const std::vector<kz_test::Step>& steps, const std::string& links = "") {
        add(type, "m", links);
        for (size_t i = 0; i < steps.size(); ++i) {
            const kz_test::Step& s = steps[i];
            SCOPED_TRACE(type + " step " + std::to_string(i + 1));
            for (auto& [name, v] : s.set) set("m." + name, v);
            std::vector<int> stamps;
            for (auto& u : s.untouched) stamps.push_back(stamp("m." + u));
            for (auto& r : run()) EXPECT_EQ(r.result, 1) << r.name;
            EXPECT_TRUE(reports().empty()) << messages();
            for (auto& [name, v] : s.expect) EXPECT_DOUBLE_EQ(getr("m." + name), v) << name;
            for (size_t k = 0; k < s.untouched.size(); ++k)
                EXPECT_EQ(stamp("m." + s.untouched[k]), stamps[k]) << s.untouched[k] << " was written";
        }
    }

    // The sequence number of the member's last own change.
    int stamp(const std::string& path) { return OMget_obj_seq(obj(path), 0); }

    // Removes a member of an instance, so that reading or writing it fails.
    void drop(const std::string& instance, const std::string& member) {
        ASSERT_EQ(OMparse_buffer(obj(instance), ("-" + member + ";").c_str(), 0), 1) << messages();
        run();
        clear_records();
    }

    // Declares `type bad`, presets members quietly, removes `dropped` (if any) and runs the update once: it
    // must fail with `report` alone.
    void expect_failure(const std::string& type, const kz_test::Vals& preset, const std::string& dropped,
                        const std::string& report) {
        SCOPED_TRACE(type + " without " + dropped);
        OMobj_id m = add(type, "bad");
        {
            Quiet q(m);
            for (auto& [name, v] : preset) set("bad." + name, v);
        }
        if (!dropped.empty()) drop("bad", dropped);
        EXPECT_EQ(update_of("KZ" + type + "_update")(m, OM_EVENT_VAL, 0), 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{report}));
        ASSERT_EQ(OMparse_buffer(root(), "-bad;", 0), 1);
        clear_records();
    }

    // The update function registered under `name`.
    static OMupdate_func update_of(const std::string& name) {
        return reinterpret_cast<OMupdate_func>(OMfind_named_func(OMstr_to_name(name.c_str())));
    }
};
