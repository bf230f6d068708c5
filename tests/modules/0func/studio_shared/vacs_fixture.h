// Fixture of the parameter-store tests: a fresh object manager with the groups of one test loaded from V text,
// captured kit messages, and a check that every fetched kit array was released.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit.h"
#include "module_fixture.h"
#include "vacs/KZvacs.h"

class VacsTest : public KitFixture {
protected:
    int geti(OMobj_id g, const char* name) {
        int v = -999;
        EXPECT_EQ(OMget_int_val(OMfind_str_subobj(g, name, OM_OBJ_RD), &v), 1) << name;
        return v;
    }
    double getr(OMobj_id g, const char* name) {
        double v = -999;
        EXPECT_EQ(OMget_real_val(OMfind_str_subobj(g, name, OM_OBJ_RD), &v), 1) << name;
        return v;
    }
    // Values of an array member as doubles.
    std::vector<double> values(OMobj_id g, const char* name) {
        OMobj_id a = OMfind_str_subobj(g, name, OM_OBJ_RD);
        int type = OM_TYPE_DOUBLE;
        void* p = nullptr;
        xp_long n = 0;
        std::vector<double> out;
        if (OMget_array_sz_n(a, &type, &p, &n, OM_GET_ARRAY_RD) != 1) return out;
        out.assign(static_cast<double*>(p), static_cast<double*>(p) + n);
        ARRfree(p);
        return out;
    }
    // Distinct values for filling records: every call gives a new one.
    int next_int() { return ++counter_; }
    double next_real() { return ++counter_ + 0.25; }
    template <typename T>
    void fill(T* v, int n) {
        for (int k = 0; k < n; ++k) v[k] = static_cast<T>(++counter_ + (std::is_floating_point_v<T> ? 0.5 : 0));
    }

    std::vector<kz::kit::ErrorRecord>& errors = records;

private:
    int counter_ = 0;
};
