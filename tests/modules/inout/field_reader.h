// Fixture of the CT volume module tests: the modules on a small network over a project written into a
// temporary folder, and what their output fields hold.
#pragma once

#include <string>
#include <vector>

#include "ct_project.h"
#include "module_fixture.h"

class CtModuleTest : public ModuleTest {
protected:
    std::vector<int> dims(const std::string& field) {
        int* d = nullptr;
        int nd = 0;
        std::vector<int> out;
        if (FLDget_dims(obj(field), &d, &nd) == 1 && d) out.assign(d, d + nd);
        ARRfree(d);
        return out;
    }
    template <class T>
    std::vector<T> data(const std::string& field) {
        int type = sizeof(T) == 2 ? DTYPE_SHORT : DTYPE_BYTE;
        char* d = nullptr;
        xp_long n = 0;
        std::vector<T> out;
        if (FLDget_node_data_n(obj(field), 0, &type, &d, &n, OM_GET_ARRAY_RD) == 1 && d)
            out.assign(reinterpret_cast<T*>(d), reinterpret_cast<T*>(d) + n);
        ARRfree(d);
        return out;
    }
    std::string units(const std::string& field) {
        char buf[32] = {};
        FLDget_node_data_units(obj(field), 0, buf, sizeof buf);
        return buf;
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(int(v));
        return out;
    }
    // The values of a box of a volume of nx x ny (x fastest), with steps.
    template <class T>
    static std::vector<T> box(const std::vector<T>& v, int nx, int ny, const std::vector<int>& is,
                              const std::vector<int>& js, const std::vector<int>& ks) {
        std::vector<T> out;
        for (int k : ks)
            for (int j : js)
                for (int i : is) out.push_back(v[size_t(i) + size_t(nx) * (size_t(j) + size_t(ny) * size_t(k))]);
        return out;
    }
    static std::vector<int> span(int a, int b, int step = 1) {
        std::vector<int> out;
        for (int i = a; i <= b; i += step) out.push_back(i);
        return out;
    }
    kz_test::CtProject prj;
};
