// read_solver_matrix on a synthetic project: the step read_solver loads, moved into the frame of a registration
// transform written at test time; a short transform name loads it as it stands.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ixport/KZixport.h"
#include "modules/inout/rd_solv/steps_fixture.h"

namespace {

class SolverMatrix : public ResultTest {
protected:
    // read_solver "rs" and read_solver_matrix "rm" on the same project; "rm" reads the transform named by "mtx".
    void both(const std::string& base, int step = 2) {
        load("string mtx = \"\";");
        network();
        const std::string links =
            "maxstep => <-.pre.out.maxstep; steparr => <-.pre.out.calcstep; timearr => <-.pre.out.calctime; "
            "mtxname => <-.mtx; step = " +
            std::to_string(step) + ";";
        add("read_solver_matrix", "rm", "filename => <-.file; " + links);
        set("rs.step", step);
        set("rs.changed_type", 1);
        open(base);
    }
    std::string transform(const float* matrix, std::array<float, 3> centre, std::array<float, 3> shift) {
        KregistXform xf;
        KZixport_init_regist(&xf);
        for (int k = 0; k < 16; ++k) xf.matrix[k] = matrix[k];
        for (int k = 0; k < 3; ++k) {
            xf.center[k] = centre[k];
            xf.xlate[k] = shift[k];
        }
        const std::string path = dir.file("reg.xform");
        EXPECT_EQ(KZixport_write_regist(path.c_str(), &xf), 1);
        return path;
    }
    std::vector<float> floats(const std::string& path) {
        std::vector<float> out;
        for (double d : values(path)) out.push_back(static_cast<float>(d));
        return out;
    }
    // p M3 (+ centre and shift for points) with M the rotation by 90 degrees about z (rows (0,1,0), (-1,0,0)).
    static std::vector<float> rotate(const std::vector<float>& v, bool points) {
        std::vector<float> out(v.size());
        for (size_t i = 0; i + 2 < v.size(); i += 3) {
            const float x = v[i] - (points ? 1.0f : 0.0f), y = v[i + 1];
            out[i] = -y + (points ? 1.0f : 0.0f);
            out[i + 1] = x;
            out[i + 2] = v[i + 2];
        }
        return out;
    }
    static void near(const std::vector<float>& a, const std::vector<float>& b, double tol = 1e-3) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol * (1 + std::fabs(b[i]))) << i;
    }
    // The 4 x 4 product a b, both row-major.
    static std::vector<float> times(const std::vector<float>& a, const float* b) {
        std::vector<float> out(16, 0.0f);
        if (a.size() != 16) return {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
        return out;
    }
    static constexpr float kRotZ[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace

TEST_F(SolverMatrix, ShortTransformNameLoadsLikeReadSolver) {
    const std::string base = write();
    both(base);
    for (const char* name : {"", "ab"}) {
        SCOPED_TRACE(name);
        set("mtx", name);
        run();
        ASSERT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(coords("rm.out"), coords("rs.out"));
        EXPECT_EQ(values("rm.out.node_data[0].values"), values("rs.out.node_data[0].values"));
        EXPECT_EQ(geti("rm.out_e3.now_step"), 10);
        EXPECT_EQ(geti("rm.out_c2.ncase"), geti("rs.out_c2.ncase"));
    }
}

TEST_F(SolverMatrix, ShiftMovesPointsOnly) {
    const std::string base = write();
    both(base);
    set("mtx", transform(kIdentity, {0, 0, 0}, {10, 0, 0}));
    run();
    ASSERT_TRUE(reports().empty()) << messages();
    std::vector<float> want = coords("rs.out");
    for (size_t i = 0; i < want.size(); i += 3) want[i] += 10;
    near(coords("rm.out"), want);
    want = coords("rs.out_c1");
    for (size_t i = 0; i < want.size(); i += 3) want[i] += 10;
    near(coords("rm.out_c1"), want);
    near(floats("rm.out.node_data[0].values"), floats("rs.out.node_data[0].values"));
    near(floats("rm.out_c2.case[0].units"), floats("rs.out_c2.case[0].units"));
    near(floats("rm.out_c2.case[0].matrix"), floats("rs.out_c2.case[0].matrix"));
}

TEST_F(SolverMatrix, RotationAboutACentre) {
    const std::string base = write();
    both(base);
    set("mtx", transform(kRotZ, {1, 0, 0}, {0, 0, 0}));
    run();
    ASSERT_TRUE(reports().empty()) << messages();
    near(coords("rm.out"), rotate(coords("rs.out"), true));
    near(coords("rm.out_c1"), rotate(coords("rs.out_c1"), true));
    near(floats("rm.out.node_data[0].values"), rotate(floats("rs.out.node_data[0].values"), false));
    ASSERT_GT(geti("rs.out.L1_data.nnodes"), 0);
    near(floats("rm.out.L1_data.node_data[1].values"), rotate(floats("rs.out.L1_data.node_data[1].values"), false));
    // loads with nodes: direction and every sub-load direction, in use or not
    for (int c = 0; c < geti("rs.out_c2.ncase"); ++c) {
        const std::string k = "out_c2.case[" + std::to_string(c) + "].";
        if (geti("rs." + k + "nnodes") < 1) continue;
        near(floats("rm." + k + "units"), rotate(floats("rs." + k + "units"), false));
        near(floats("rm." + k + "subunit"), rotate(floats("rs." + k + "subunit"), false));
        // the load frame turned with the model: its rows in the new frame, A R (the stored frames are no identities)
        near(floats("rm." + k + "matrix"), times(floats("rs." + k + "matrix"), kRotZ));
    }
    // velocities of solid elements
    ASSERT_GT(geti("rs.out_c4.case[0].nsolid"), 0);
    near(floats("rm.out_c4.case[0].units"), rotate(floats("rs.out_c4.case[0].units"), false));
    near(floats("rm.out_c4.case[0].matrix"), times(floats("rs.out_c4.case[0].matrix"), kRotZ));
    // bone axes: moved ends, unit directions from the moved ends
    const std::vector<int> calc = ints("rs.out_e2.axis_calc");
    for (int g = 0; g < 5; ++g) {
        if (!calc[g]) continue;
        const std::string k = "out_e2.parts[" + std::to_string(g) + "].";
        const std::vector<float> pts = floats("rm." + k + "point");
        near(pts, rotate(floats("rs." + k + "point"), true));
        const std::vector<float> dir = floats("rm." + k + "vector");
        for (int s = 0; s < 5; ++s) {
            float d[3], len = 0;
            for (int a = 0; a < 3; ++a) {
                d[a] = pts[6 * s + 3 + a] - pts[6 * s + a];
                len += d[a] * d[a];
            }
            len = std::sqrt(len);
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(dir[3 * s + a], len > 0 ? d[a] / len : (a == 2 ? 1 : 0), 1e-4);
        }
    }
}

TEST_F(SolverMatrix, ModelAndDisplacementGapsAndFailures) {
    // a step without displacements has nothing to move there; the node lists are moved all the same
    kz_fixture::ResultOptions ro;
    ro.empty_disp_step = 1;
    const std::string base = write(ro);
    both(base);
    set("mtx", transform(kRotZ, {1, 0, 0}, {0, 0, 0}));
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    near(floats("rm.out.L1_data.node_data[1].values"), rotate(floats("rs.out.L1_data.node_data[1].values"), false));
    near(coords("rm.out"), rotate(coords("rs.out"), true));

    // a transform file that cannot be read fails the load after the plain load
    clear_records();
    set("mtx", dir.file("missing.xform"));
    const auto r = ran();
    EXPECT_EQ(r.back(), (std::pair<std::string, int>{"rm", 0}));
    EXPECT_EQ(reports(), chain("read_solver_matrix", {"KZixport_read_regist", "KZfunc_read_solver_matrix"}));
    EXPECT_EQ(coords("rm.out"), coords("rs.out"));
}
