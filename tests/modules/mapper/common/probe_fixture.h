// The probe modules on a small network: a result field built by hand (five nodes, a triangle set and a
// tetrahedron set with distinct values per cell and per shell layer, displacements and step lists), the
// selection group "pick", the language chosen per test, and readers of texts and CSV files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include "modules/filter/common/result_list_fixture.h"

class ProbeTest : public ResultListTest {
protected:
    void SetUp() override {
        ResultListTest::SetUp();  // declares "result" (a KresultBase)
        load("KmodelForm pick;");
        dir_ = std::filesystem::temp_directory_path() /
               ("kz_probe_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        ResultListTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Node i at kCoords[3i..]; triangles 0 (0 1 2, area 0.5) and 1 (1 2 4, area √3/2); tetrahedra 0 (0 1 2 3,
    // volume 1/6) and 1 (1 2 3 4, volume 1/3).
    static constexpr float kCoords[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};

    // Cell value of component c, element e, place p within the element: 100c + 10e + p.
    static float cell_value(int c, int e, int p) { return static_cast<float>(100 * c + 10 * e + p); }

    // The result field: version 1 or 2 decides the width of the state codes. States give the codes of each
    // element's first state slot (per layer for shells the same code in every layer's slot).
    void build_result(int version, std::vector<int> shell_states = {0, 0}, std::vector<int> solid_states = {0, 0}) {
        OMobj_id f = obj("result");
        ASSERT_EQ(FLDset_nnodes(f, 5), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        std::vector<float> xyz(kCoords, kCoords + 15);
        ASSERT_EQ(FLDset_coord(f, xyz.data(), 15, OM_SET_ARRAY_COPY), 1);
        std::vector<float> disp;
        for (int i = 0; i < 5; ++i) disp.insert(disp.end(), {float(i), float(-i), float(2 * i)});
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, 3, "displacement", ""), 1);
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(disp.data()), DTYPE_FLOAT, 15, OM_SET_ARRAY_COPY), 1);
        // load at nodes 1 (3 4 0) and 2 (0 0 1); contact force at node 4; no constraint force; truss at node 0
        step_list(1, {1, 2}, {3, 4, 0, 0, 0, 1});
        step_list(2, {4}, {1, 0, 0});
        step_list(3, {}, {});
        step_list(4, {0}, {0, 6, 8});
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        cell_set(f, "Tri", 2, {0, 1, 2, 1, 2, 4}, true, version, shell_states);
        cell_set(f, "Tetra", 2, {0, 1, 2, 3, 1, 2, 3, 4}, false, version, solid_states);
        set("result.solver_version", version);
    }

    // The property field "prop" (a Field on the same five nodes and cells) with ncomp components per cell set:
    // prop_value(k, e).
    static float prop_value(int k, int e) {
        return k == 5 ? 1e-6f * static_cast<float>(e + 1) : static_cast<float>(10 * (k + 1) + e);
    }
    void build_prop(int ncomp = 6, bool with_shells = true) {
        if (OMis_null_obj(find("prop"))) load("Field prop;");
        OMobj_id f = obj("prop");
        ASSERT_EQ(FLDset_nnodes(f, 5), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        std::vector<float> xyz(kCoords, kCoords + 15);
        ASSERT_EQ(FLDset_coord(f, xyz.data(), 15, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        auto add = [&](const char* type, std::vector<int64_t> conn) {
            int ns = 0;
            ASSERT_EQ(FLDget_ncell_sets(f, &ns), 1);
            ASSERT_EQ(FLDadd_cell_set(f, type), 1);
            OMobj_id cs;
            ASSERT_EQ(FLDget_cell_set(f, ns, &cs), 1);
            ASSERT_EQ(FLDset_ncells(cs, 2), 1);
            std::vector<xp_long> c(conn.begin(), conn.end());
            ASSERT_EQ(FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
            ASSERT_EQ(FLDset_cell_data_ncomp(cs, ncomp), 1);
            for (int k = 0; k < ncomp; ++k) {
                std::vector<float> v = {prop_value(k, 0), prop_value(k, 1)};
                ASSERT_EQ(FLDset_cell_data_comp(cs, k, 1, "", ""), 1);
                ASSERT_EQ(FLDset_cell_data(cs, k, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 2, OM_SET_ARRAY_COPY), 1);
            }
        };
        if (with_shells) add("Tri", {0, 1, 2, 1, 2, 4});
        add("Tetra", {0, 1, 2, 3, 1, 2, 3, 4});
    }

    // One step list Lk_data: node numbers and 3 floats each.
    void step_list(int k, const std::vector<int>& nodes, const std::vector<float>& vec) {
        OMobj_id l = obj("result.L" + std::to_string(k) + "_data");
        const int n = static_cast<int>(nodes.size());
        ASSERT_EQ(FLDset_nnodes(l, n), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(l, n > 0 ? 2 : 0), 1);
        if (n == 0) return;
        std::vector<int> idx(nodes);
        std::vector<float> v(vec);
        ASSERT_EQ(FLDset_node_data_comp(l, 0, 1, "node_index", ""), 1);
        ASSERT_EQ(FLDset_node_data(l, 0, reinterpret_cast<char*>(idx.data()), DTYPE_INT, n, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_comp(l, 1, 3, "vec", ""), 1);
        ASSERT_EQ(FLDset_node_data(l, 1, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 3 * n, OM_SET_ARRAY_COPY), 1);
    }

    void cell_set(OMobj_id f, const char* type, int ncells, std::vector<int64_t> conn, bool shell, int version,
                  const std::vector<int>& states) {
        int ns = 0;
        ASSERT_EQ(FLDget_ncell_sets(f, &ns), 1);
        ASSERT_EQ(FLDadd_cell_set(f, type), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, ns, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, ncells), 1);
        std::vector<xp_long> c(conn.begin(), conn.end());
        ASSERT_EQ(FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_cell_data_ncomp(cs, 10), 1);
        for (int comp = 0; comp < 9; ++comp) {
            const int width = comp < 2 ? (shell ? 6 : 3) : (shell ? 3 : 1);
            std::vector<float> v;
            for (int e = 0; e < ncells; ++e)
                for (int p = 0; p < width; ++p) v.push_back(cell_value(comp, e, p));
            ASSERT_EQ(FLDset_cell_data_comp(cs, comp, width, "", ""), 1);
            ASSERT_EQ(FLDset_cell_data(cs, comp, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT,
                                       static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                      1);
        }
        const int per_layer = version == 1 ? 2 : 1;
        const int width = per_layer * (shell ? 3 : 1);
        std::vector<int> codes;
        for (int e = 0; e < ncells; ++e)
            for (int p = 0; p < width; ++p) {
                // version 1: state code then crack flag (set for state 9, meaning "cracked only")
                int s = states[e];
                if (version == 1) s = p % 2 == 0 ? (s == 9 ? 0 : s) : (s == 9 ? 1 : 0);
                codes.push_back(s);
            }
        ASSERT_EQ(FLDset_cell_data_comp(cs, 9, width, "index", ""), 1);
        ASSERT_EQ(FLDset_cell_data(cs, 9, reinterpret_cast<char*>(codes.data()), DTYPE_INT,
                                   static_cast<xp_long>(codes.size()), OM_SET_ARRAY_COPY),
                  1);
    }

    // The selection: nodes, shells or solids (kind 0, 1, 2) with their groups and corner lists.
    void pick(int kind, const std::vector<int>& numbs, const std::vector<int>& groups, const std::vector<int>& lists = {},
              int ngroup = 1, int sh_plane = 0) {
        const int n = static_cast<int>(numbs.size());
        set("pick.accept", 1);
        set("pick.nnodes", kind == 0 ? n : 0);
        set("pick.nshell", kind == 1 ? n : 0);
        set("pick.nsolid", kind == 2 ? n : 0);
        set("pick.sh_plane", sh_plane);
        set("pick.ngroup", ngroup);
        const char* pre = kind == 0 ? "pick.nd_" : kind == 1 ? "pick.sh_" : "pick.so_";
        set_array(std::string(pre) + "numbs", OM_TYPE_INT, numbs);
        set_array(std::string(pre) + "group", OM_TYPE_INT, groups);
        if (kind != 0) set_array(std::string(pre) + "lists", OM_TYPE_INT, lists);
    }

    // The update's result of the last run of the module instance `name` in a run list (-1 when it did not run).
    static int last_result(const std::vector<kz_test::ModuleRun>& runs, const std::string& name = "probe") {
        int r = -1;
        for (auto& x : runs)
            if (x.name == name) r = x.result;
        return r;
    }
    // The probe's "overwrite" trigger pulled once, with its "divide" set first unless divide is below 0; the
    // update's result.
    int overwrite(int divide = -1) {
        if (divide >= 0) set("probe.divide", divide);
        set("probe.overwrite", ++overwrite_count_);
        return last_result(run());
    }
    // The reports a module makes, one per level that saw the failure.
    static std::vector<std::string> chain(const std::string& module, std::vector<std::string> steps) {
        for (auto& s : steps) s = " " + module + " : Error!! " + s;
        return steps;
    }
    // The cell count of each cell set of a field, in order.
    std::vector<int> cell_counts(const std::string& field) {
        std::vector<int> out;
        OMobj_id f = obj(field);
        int ns = 0;
        if (FLDget_ncell_sets(f, &ns) != 1) return out;
        for (int k = 0; k < ns; ++k) {
            OMobj_id cs;
            int n = -1;
            if (FLDget_cell_set(f, k, &cs) == 1) FLDget_ncells(cs, &n);
            out.push_back(n);
        }
        return out;
    }

    // A field's coordinates and the connectivity of its first cell set.
    std::pair<std::vector<float>, std::vector<int>> points_and_cells(const std::string& field) {
        std::pair<std::vector<float>, std::vector<int>> out;
        OMobj_id f = obj(field);
        float* c = nullptr;
        int size = 0;
        if (FLDget_coord(f, &c, &size, OM_GET_ARRAY_RD) == 1 && c) {
            out.first.assign(c, c + size);
            ARRfree(c);
        }
        OMobj_id cs;
        int* conn = nullptr;
        if (FLDget_cell_set(f, 0, &cs) == 1 && FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD) == 1 && conn) {
            out.second.assign(conn, conn + size);
            ARRfree(conn);
        }
        return out;
    }

    // A file's bytes.
    static std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    // The rows of a CSV file as python3's csv module reads them (UTF-8), one vector per row.
    static std::vector<std::vector<std::string>> read_csv(const std::string& p) {
        const std::string cmd = "python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], encoding='utf-8', "
                                "newline='')): sys.stdout.write('\\x1f'.join(r) + '\\x1e')\" '" +
                                p + "'";
        std::vector<std::vector<std::string>> rows;
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe) return rows;
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        if (pclose(pipe) != 0) return {};
        std::vector<std::string> row;
        std::string cell;
        for (char c : out) {
            if (c == '\x1f') {
                row.push_back(cell), cell.clear();
            } else if (c == '\x1e') {
                row.push_back(cell), cell.clear();
                rows.push_back(row), row.clear();
            } else {
                cell += c;
            }
        }
        return rows;
    }

private:
    std::filesystem::path dir_;
    int overwrite_count_ = 0;
};
