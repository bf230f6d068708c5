// The shared fixture of tests that run code on the object manager.
//
// KitFixture: a fresh object manager per test on the virtual clock, the error channel captured, yes/no
// questions answered from a script (an unexpected question fails the test), process exit intercepted, every
// module update recorded; at the end no kit array may be left unreleased and no status range left pushed.
//
// ModuleTest: KitFixture with studio's named functions registered and the program's V types (group types,
// module classes and every function module's type) loaded, so that a test declares instances of the real types
// and runs them on a small network (at the end the common library's check reporter is taken back):
//
//     OMobj_id m = add("read_info", "reader", "in_file => <-.file;");   // declared, first update run
//     set("file", path);
//     auto ran = run();                                                  // until idle: which modules ran
//     EXPECT_EQ(ran.size(), 1u);  EXPECT_EQ(ran[0].result, 1);
//     EXPECT_TRUE(reports().empty());
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "arr.h"
#include "err.h"
#include "ev.h"
#include "fld.h"
#include "gfx_gd.h"
#include "kit.h"
#include "grid_mesh.h"
#include "misc/KZmisc.h"
#include "om.h"
#include "registry.h"
#include "studio.h"

namespace kz_test {

// One module update the kit ran.
struct ModuleRun {
    std::string name;  // V name of the instance
    std::string path;  // its path below the root
    unsigned mask = 0;
    int seq = 0;
    int result = 0;
};

}  // namespace kz_test

class KitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        kz::kit::reset();
        kz::kit::use_virtual_clock(true);
        ERRerror_squashed = 0;
        kz::kit::set_error_sink([this](const kz::kit::ErrorRecord& r) {
            std::lock_guard<std::mutex> lock(mu_);
            records.push_back(r);
        });
        kz::kit::set_yesno_handler([this](const char* title, const char* text) {
            if (answers_.empty()) {
                ADD_FAILURE() << "unexpected question: " << title << ": " << text;
                return 0;
            }
            questions.emplace_back(text);
            bool yes = answers_.front();
            answers_.pop_front();
            return yes ? 1 : 0;
        });
        kz::kit::set_exit_hook([this](int code) { exits.push_back(code); });
        kz::kit::set_update_trace([this](const kz::kit::UpdateTrace& t) {
            runs_.push_back({t.name, t.path, t.mask, t.seq, t.result});
        });
        live0_ = kz::kit::live_arrays();
    }

    void TearDown() override {
        EXPECT_EQ(kz::kit::live_arrays(), live0_) << "a kit array was not released";
        EXPECT_EQ(kz::kit::status_depth(), 0) << "a status range was not popped";
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answer(s) never asked for";
        kz::kit::reset();
        kz::kit::set_update_trace(nullptr);
        kz::kit::set_error_sink(nullptr);
        kz::kit::set_yesno_handler(nullptr);
        kz::kit::set_exit_hook(nullptr);
        kz::kit::set_status_sink(nullptr);
        kz::kit::request_stop(false);
        kz::kit::use_virtual_clock(false);
    }

    // ---- objects ----
    OMobj_id root() { return OMroot_obj(); }
    OMobj_id find(const std::string& path) { return OMfind_str_subobj(root(), path.c_str(), OM_OBJ_RD); }
    OMobj_id obj(const std::string& path) {
        OMobj_id o = find(path);
        EXPECT_FALSE(OMis_null_obj(o)) << "no object " << path;
        return o;
    }
    // Loads V text into the root; the test fails with the kit's messages when it does not load.
    void load(const std::string& text) { ASSERT_EQ(kz::kit::load_v_text(text, "test"), 1) << messages(); }

    void set(const std::string& path, int v) { EXPECT_EQ(OMset_int_val(obj(path), v), 1) << path; }
    void set(const std::string& path, double v) { EXPECT_EQ(OMset_real_val(obj(path), v), 1) << path; }
    void set(const std::string& path, const std::string& v) {
        EXPECT_EQ(OMset_str_val(obj(path), v.c_str()), 1) << path;
    }
    void set(const std::string& path, const char* v) { set(path, std::string(v)); }
    template <class T>
    void set_array(const std::string& path, int om_type, const std::vector<T>& v) {
        EXPECT_EQ(OMset_array(obj(path), om_type, const_cast<T*>(v.data()), static_cast<xp_long>(v.size()),
                              OM_SET_ARRAY_COPY),
                  1)
            << path;
    }
    int geti(const std::string& path) {
        int v = -999;
        EXPECT_EQ(OMget_int_val(obj(path), &v), 1) << path;
        return v;
    }
    double getr(const std::string& path) {
        double v = -999;
        EXPECT_EQ(OMget_real_val(obj(path), &v), 1) << path;
        return v;
    }
    std::string gets(const std::string& path) {
        char* s = nullptr;
        std::string out;
        if (OMget_str_val(obj(path), &s, 0) == 1 && s) out = s;
        std::free(s);
        return out;
    }
    // The values of a numeric array member, as doubles (empty when it cannot be read).
    std::vector<double> values(const std::string& path) {
        int type = OM_TYPE_DOUBLE;
        void* p = nullptr;
        xp_long n = 0;
        std::vector<double> out;
        if (OMget_array_sz_n(obj(path), &type, &p, &n, OM_GET_ARRAY_RD) != 1) return out;
        out.assign(static_cast<double*>(p), static_cast<double*>(p) + n);
        ARRfree(p);
        return out;
    }

    // A field's node coordinates, x, y, z per node (empty when it has none or cannot be read).
    std::vector<float> coords(OMobj_id field) {
        float* c = nullptr;
        xp_long n = 0;
        std::vector<float> out;
        if (FLDget_coord_n(field, &c, &n, OM_GET_ARRAY_RD) != 1 || !c) return out;
        out.assign(c, c + n);
        ARRfree(c);
        return out;
    }
    std::vector<float> coords(const std::string& field) { return coords(obj(field)); }
    // A field's points (its extent's corners: x, y, z per corner; empty when it has none or cannot be read).
    std::vector<float> points(OMobj_id field) {
        float* p = nullptr;
        xp_long n = 0;
        std::vector<float> out;
        if (FLDget_points_n(field, &p, &n, OM_GET_ARRAY_RD) != 1 || !p) return out;
        out.assign(p, p + n);
        ARRfree(p);
        return out;
    }
    std::vector<float> points(const std::string& field) { return points(obj(field)); }

    // While alive, writes made in the test do not queue `module` (a context with event mask 0).
    class Quiet {
    public:
        explicit Quiet(OMobj_id module) : module_(module) { OMpush_ctx(module_, 0, 0, 0); }
        ~Quiet() { OMpop_ctx(module_); }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        OMobj_id module_;
    };

    // ---- running ----
    // Runs queued updates and due timers until nothing is left; returns the module updates that ran since the
    // last call (or since add).
    std::vector<kz_test::ModuleRun> run() {
        kz::kit::run_until_idle();
        return take_runs();
    }
    // Moves the virtual clock on (timers fire, each followed by its updates); returns the updates that ran.
    std::vector<kz_test::ModuleRun> advance(int64_t ms) {
        kz::kit::advance_clock(ms);
        return take_runs();
    }
    std::vector<kz_test::ModuleRun> take_runs() {
        std::vector<kz_test::ModuleRun> r;
        r.swap(runs_);
        return r;
    }
    // Names of the modules in a run list, in order.
    static std::vector<std::string> names(const std::vector<kz_test::ModuleRun>& runs) {
        std::vector<std::string> n;
        for (auto& r : runs) n.push_back(r.name);
        return n;
    }

    // ---- what was reported ----
    // The texts the modules reported themselves (neither the kit's own diagnostics nor its line
    // "update of X returned N").
    std::vector<std::string> reports() {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<std::string> out;
        for (auto& r : records)
            if (!(r.flags & kz::kit::kUpdateResultFlag) && r.module != "kit") out.push_back(r.text);
        return out;
    }
    // The kit's own lines (parser and dispatcher diagnostics, "update of X returned N").
    std::vector<std::string> kit_lines() {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<std::string> out;
        for (auto& r : records)
            if ((r.flags & kz::kit::kUpdateResultFlag) || r.module == "kit") out.push_back(r.text);
        return out;
    }
    std::string messages() {
        std::lock_guard<std::mutex> lock(mu_);
        std::string s;
        for (auto& e : records) s += e.module + ": " + e.text + "\n";
        return s;
    }
    void clear_records() {
        std::lock_guard<std::mutex> lock(mu_);
        records.clear();
        questions.clear();
        exits.clear();
    }

    // The next yes/no question is answered with `yes` (queue as many as the test expects).
    void answer(bool yes) { answers_.push_back(yes); }

    // ---- small fields ----
    // A Field of nx × ny × nz unit cubes of six tetrahedra each ("Tetra" cell set).
    OMobj_id tet_mesh(const std::string& name, int nx = 1, int ny = 1, int nz = 1) {
        load("Field " + name + ";");
        OMobj_id f = obj(name);
        kz_test::GridMesh m = kz_test::grid_mesh(nx, ny, nz, true);
        put_cells(f, m.nnodes, m.coord, "Tetra", m.ncells, m.conn);
        return f;
    }
    // A closed triangle surface: the octahedron with corners at ±r on the axes ("Tri" cell set).
    OMobj_id tri_surface(const std::string& name, float r = 1.0f) {
        load("Field " + name + ";");
        OMobj_id f = obj(name);
        std::vector<float> xyz = {r, 0, 0, -r, 0, 0, 0, r, 0, 0, -r, 0, 0, 0, r, 0, 0, -r};
        std::vector<int64_t> tri = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
        put_cells(f, 6, xyz, "Tri", 8, tri);
        return f;
    }
    // A Field of one cell set of a named type ("Line", "Tri", "Quad", "Tetra", ...) over the points xyz.
    OMobj_id cell_field(const std::string& name, const std::vector<float>& xyz, const char* cell_type, int per_cell,
                        const std::vector<int64_t>& conn) {
        load("Field " + name + ";");
        OMobj_id f = obj(name);
        put_cells(f, static_cast<int64_t>(xyz.size() / 3), xyz, cell_type,
                  static_cast<int64_t>(conn.size()) / per_cell, conn);
        return f;
    }
    // A uniform volume with one component of node data: CT values (short) or ROI bytes.
    OMobj_id ct_volume(const std::string& name, int nx, int ny, int nz, const std::vector<short>& v,
                       float spacing = 1.0f) {
        return volume(name, {nx, ny, nz}, spacing, DTYPE_SHORT, v.data(), v.size());
    }
    OMobj_id roi_volume(const std::string& name, int nx, int ny, int nz, const std::vector<unsigned char>& v,
                        float spacing = 1.0f) {
        return volume(name, {nx, ny, nz}, spacing, DTYPE_BYTE, v.data(), v.size());
    }
    // A 2-D image of w × h byte pixels.
    OMobj_id image2d(const std::string& name, int w, int h, const std::vector<unsigned char>& v) {
        return volume(name, {w, h}, 1.0f, DTYPE_BYTE, v.data(), v.size());
    }

    std::vector<kz::kit::ErrorRecord> records;
    std::vector<std::string> questions;  // the questions answered, in order
    std::vector<int> exits;              // exit codes the program asked for

private:
    void put_cells(OMobj_id f, int64_t nnodes, const std::vector<float>& xyz, const char* cell_type, int64_t ncells,
                   const std::vector<int64_t>& conn) {
        ASSERT_EQ(FLDset_nnodes(f, nnodes), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, const_cast<float*>(xyz.data()), static_cast<xp_long>(xyz.size()),
                               OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(f, cell_type), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, ncells), 1);
        std::vector<xp_long> c(conn.begin(), conn.end());
        ASSERT_EQ(FLDset_node_connect_w(cs, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
    }
    OMobj_id volume(const std::string& name, std::vector<int> dims, float spacing, int dtype, const void* data,
                    size_t count) {
        const int ndim = static_cast<int>(dims.size());
        load("Field_Unif " + name + " { nspace = " + std::to_string(ndim) + "; ndim = " + std::to_string(ndim) +
             "; };");
        OMobj_id f = obj(name);
        size_t n = 1;
        for (int d : dims) n *= static_cast<size_t>(d);
        EXPECT_EQ(count, n) << name << ": " << count << " values for " << n << " nodes";
        EXPECT_EQ(FLDset_dims(f, dims.data()), 1);
        std::vector<float> corners(2 * ndim, 0.0f);
        for (int k = 0; k < ndim; ++k) corners[ndim + k] = spacing * static_cast<float>(dims[k] - 1);
        EXPECT_EQ(FLDset_points(f, corners.data(), 2, OM_SET_ARRAY_COPY), 1);
        EXPECT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        EXPECT_EQ(FLDset_node_data_comp(f, 0, 1, "", ""), 1);
        const size_t bytes = count * (dtype == DTYPE_SHORT ? sizeof(short) : 1);
        std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
        EXPECT_EQ(FLDset_node_data(f, 0, copy.data(), dtype, static_cast<xp_long>(count), OM_SET_ARRAY_COPY), 1);
        return f;
    }

    std::mutex mu_;
    std::deque<bool> answers_;
    std::vector<kz_test::ModuleRun> runs_;
    size_t live0_ = 0;
};

// A module's own failure report, as the error channel receives it: " <module> : Error!! <what>".
inline std::string module_error(const std::string& module, const std::string& what) {
    return " " + module + " : Error!! " + what;
}

// The step text of a project file its reader refused: "<reader>: <kind> file <path> cannot be opened" for a
// missing file, "... is damaged or cut short" for one that is there, in the language in force.
inline std::string file_fault(const std::string& reader, const char* kind_en, const char* kind_ja,
                              const std::string& path, bool missing) {
    if (KZlang_check_lang())
        return reader + ": " + kind_en + " file " + path + (missing ? " cannot be opened" : " is damaged or cut short");
    return reader + ": " + kind_ja + "ファイル " + path +
           (missing ? " を開けません" : " が壊れているか途中で切れています");
}

class ModuleTest : public KitFixture {
protected:
    void SetUp() override {
        static const bool registered = [] {
            KZapp_add_named_funcs(nullptr, nullptr);
            return true;
        }();
        (void)registered;
        KitFixture::SetUp();
        ASSERT_EQ(kz::studio::load_program_types(), 1) << messages();
        clear_records();
        take_runs();
    }
    void TearDown() override {
        KitFixture::TearDown();
        // studio's check reporter, which a test may install as studio's start-up does, is process-wide: the next
        // test of the same executable starts without it
        kz::set_check_reporter(nullptr);
    }

    // Declares `type name { links }` in the root, runs the instance's first update and whatever it queued,
    // then clears the records and the run list. Returns the instance.
    OMobj_id add(const std::string& type, const std::string& name, const std::string& links = "") {
        std::string text = type + " " + name;
        if (!links.empty()) text += " { " + links + " }";
        text += ";";
        load(text);
        OMobj_id m = obj(name);
        run();
        clear_records();
        return m;
    }
};
