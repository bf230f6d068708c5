// Fixture of the studio tests: a fresh object manager whose error channel the test captures.
#pragma once

#include <string>
#include <vector>

#include "module_fixture.h"

class AppTest : public KitFixture {
protected:
    std::string report() const {
        std::string s;
        for (auto& e : errors) s += e.text + "\n";
        return s;
    }
    std::vector<kz::kit::ErrorRecord>& errors = records;
};
