// What the measurement's steps share: the module's name and failure report, and the stock group's values read
// and written by name (a failed access reported as get/set parameter(name)).
#pragma once

#include <algorithm>
#include <cstring>

#include "arr.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace kz::measure {

inline constexpr const char* kName = "measurement";

inline int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

class Stock {
public:
    explicit Stock(OMobj_id obj) : p_(obj, kName) {}
    bool geti(const char* name, int& v) const { return p_.get(name, v); }
    bool getr(const char* name, double& v) const { return p_.get(name, v); }
    bool seti(const char* name, int v) const { return p_.set(name, v); }
    bool setr(const char* name, double v) const { return p_.set(name, v); }
    // A list count; a stored count outside 0..max counts 0.
    bool count(const char* name, int max, int& n) const {
        if (!geti(name, n)) return false;
        if (n < 0 || n > max) n = 0;
        return true;
    }
    // Points 0..n-1 of a point array.
    bool get_points(const char* name, float* out, int n) const {
        return access(name, OM_GET_ARRAY_RD, 3 * n, [&](float* a) { std::memcpy(out, a, 3 * sizeof(float) * n); });
    }
    // Points first..first+n-1 of a point array from pts; the others keep their values.
    bool set_points(const char* name, const float* pts, int first, int n) const {
        return access(name, OM_GET_ARRAY_RW, 3 * (first + n),
                      [&](float* a) { std::memcpy(a + 3 * first, pts, 3 * sizeof(float) * n); });
    }
    bool get_element(const char* name, int i, float& v) const {
        return access(name, OM_GET_ARRAY_RD, i + 1, [&](float* a) { v = a[i]; });
    }
    bool set_element(const char* name, int i, float v) const {
        return access(name, OM_GET_ARRAY_RW, i + 1, [&](float* a) { a[i] = v; });
    }

private:
    // The float array fetched in the mode, holding at least `need` values; fn on it; released.
    template <class Fn>
    bool access(const char* name, int mode, int need, Fn fn) const {
        int type = OM_TYPE_FLOAT, count = 0;
        void* data = nullptr;
        const bool ok = OMget_array_sz(p_.sub(name), &type, &data, &count, mode) == 1 && data && count >= need;
        if (ok) fn(static_cast<float*>(data));
        if (data) ARRfree(data);
        if (!ok) mode == OM_GET_ARRAY_RD ? p_.fail_get(name) : p_.fail_set(name);
        return ok;
    }
    KZmodule_params p_;
};

}  // namespace kz::measure
