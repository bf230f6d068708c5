// Fixture for the kit tests: the shared kit fixture (a fresh object manager, captured error messages, a virtual
// clock, scripted questions, released arrays) under the names the kit tests use.
#pragma once

#include <string>
#include <vector>

#include "module_fixture.h"

class KitTest : public KitFixture {
protected:
    // The kit tests see the dialog as the kit leaves it: no handler (they test that case themselves).
    void SetUp() override {
        KitFixture::SetUp();
        kz::kit::set_yesno_handler(nullptr);
    }
    std::string dump_errors() { return messages(); }
    std::vector<kz::kit::ErrorRecord>& errors = records;
};
