// Fixture for the kit tests: a fresh object manager, captured error messages, a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kit.h"

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        kz::kit::reset();
        kz::kit::use_virtual_clock(true);
        kz::kit::set_error_sink([this](const kz::kit::ErrorRecord& r) {
            std::lock_guard<std::mutex> lock(mu_);
            errors.push_back(r);
        });
        ERRerror_squashed = 0;
    }
    void TearDown() override {
        kz::kit::reset();
        kz::kit::set_error_sink(nullptr);
        kz::kit::set_yesno_handler(nullptr);
        kz::kit::set_exit_hook(nullptr);
        kz::kit::set_status_sink(nullptr);
        kz::kit::use_virtual_clock(false);
    }
    OMobj_id root() { return OMroot_obj(); }
    OMobj_id find(const char* path) { return OMfind_str_subobj(root(), path, OM_OBJ_RD); }
    int geti(const char* path) {
        int v = -999;
        EXPECT_EQ(OMget_int_val(find(path), &v), 1) << path;
        return v;
    }
    void load(const std::string& text) { ASSERT_EQ(kz::kit::load_v_text(text), 1) << dump_errors(); }
    std::string dump_errors() {
        std::string s;
        for (auto& e : errors) s += e.module + ": " + e.text + "\n";
        return s;
    }

    std::mutex mu_;
    std::vector<kz::kit::ErrorRecord> errors;
};
