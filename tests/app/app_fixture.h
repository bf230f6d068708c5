// Fixture of the studio tests: a fresh object manager whose error channel the test captures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit.h"

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        kz::kit::reset();
        kz::kit::set_error_sink([this](const kz::kit::ErrorRecord& r) { errors.push_back(r); });
    }
    void TearDown() override {
        kz::kit::reset();
        kz::kit::set_error_sink(nullptr);
    }
    std::string report() const {
        std::string s;
        for (auto& e : errors) s += e.text + "\n";
        return s;
    }
    std::vector<kz::kit::ErrorRecord> errors;
};
