// The crack module: crush outlines and crack sections of solids, crush triangles and crack lines of shell
// layers, by solver version, group mask, compression filter and layer, and its failure reports.
#include <array>
#include <cmath>
#include <set>

#include "../mapper_fixture.h"
#include "mapper/crack/crack.h"

namespace {

constexpr float kPi2 = 1.5707963267945f;

// Two tetrahedra: the unit corner tetrahedron and the same moved by 2 along x.
const std::vector<float> kTwoTets = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0, 3, 0, 0, 2, 1, 0, 2, 0, 1};
// One shell: first node at the origin, second on y, third on x.
const std::vector<float> kShell = {0, 0, 0, 0, 1, 0, 1, 0, 0};

class CrackTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("int dummy;");
    }
    OMobj_id add_crack(int select_fact = 0) {
        OMobj_id m = add("crack", "ck", "in => <-.res; geom_in => <-.geo;");
        if (select_fact) set("ck.select_fact", select_fact);
        return m;
    }
    // Runs after a change; the crack module's result.
    int rerun() {
        int r = -99;
        for (auto& x : run())
            if (x.name == "ck") r = x.result;
        return r;
    }
    void modes(int crack, int c1, int c2) {
        set("ck.mode_crack", crack);
        set("ck.mode_compr1", c1);
        set("ck.mode_compr2", c2);
    }
    // Solids of version 1: tet 0 compressed (kind 1) with three cracks along x, y, z; tet 1 compressed (kind 2)
    // with crack code 2 (counted, not drawn).
    void two_solids_v1(std::vector<int> soprop = {1, 2}) {
        OMobj_id r = result(1, kTwoTets, {{"Tet", {0, 1, 2, 3, 4, 5, 6, 7}, 4}});
        comp<int>(r, 0, "index", 2, {1, 111, 2, 2});
        comp<float>(r, 0, "crack", 9, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        model(soprop, {});
    }
    void shell_v1() {
        OMobj_id r = result(1, kShell, {{"Tri", {0, 1, 2}, 3}});
        // layer 0: compression 1, one crack; layer 1: compression 2, two cracks; layer 2: crack code 5
        comp<int>(r, 0, "index_x", 6, {1, 1, 2, 11, 0, 5});
        comp<float>(r, 0, "crack", 6, {kPi2, 0, kPi2, 0, 0, 0});
        model({}, {4});
    }
};

// ---------------- the section table ----------------

// Every sign pattern of the four corner distances of the unit corner tetrahedron against a computation of its
// own: the corners on the plane and the points where an edge changes sign, a row only where they span an
// area (a face in the plane only with the fourth corner negative), every drawn point on the plane and in the
// tetrahedron, and the polygon's normal toward the negative side.
TEST(CrackSection, EverySignPatternMatchesThePlaneSection) {
    const float V[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int edges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}, {3, 1}};
    int rows = 0;
    for (int p = 0; p < 81; ++p) {
        float d[4];
        int zeros = 0, pos = 0, expected_code = 0;
        for (int i = 0, q = p, w = 1; i < 4; ++i, q /= 3, w *= 10) {
            const int s = q % 3;
            d[i] = s == 0 ? -(1.0f + 0.5f * i) : s == 1 ? 0.0f : 1.0f + 0.3f * i;
            zeros += s == 1;
            pos += s == 2;
            expected_code += s * w;
        }
        ASSERT_EQ(KZcrack_section_code(d), expected_code);
        // The points the plane gives: corners on it, and the sign change of every edge.
        std::vector<std::array<float, 3>> want;
        for (int i = 0; i < 4; ++i)
            if (d[i] == 0) want.push_back({V[3 * i], V[3 * i + 1], V[3 * i + 2]});
        for (auto& e : edges) {
            const float da = d[e[0]], db = d[e[1]];
            if (!((da < 0 && db > 0) || (da > 0 && db < 0))) continue;
            const float s = da / (da - db);  // from corner a
            std::array<float, 3> q;
            for (int j = 0; j < 3; ++j) q[j] = V[3 * e[0] + j] + s * (V[3 * e[1] + j] - V[3 * e[0] + j]);
            want.push_back(q);
        }
        bool drawn = want.size() >= 3 && zeros < 4 && !(zeros == 3 && pos == 1);
        float out[12];
        const int n = KZcrack_section_polygon(V, d, out);
        SCOPED_TRACE("code " + std::to_string(expected_code));
        if (!drawn) {
            EXPECT_EQ(n, 0);
            continue;
        }
        ++rows;
        ASSERT_EQ(static_cast<size_t>(n), want.size());
        std::set<size_t> used;
        for (int k = 0; k < n; ++k) {
            const float* q = out + 3 * k;
            const float b[4] = {1 - q[0] - q[1] - q[2], q[0], q[1], q[2]};
            float dq = 0;
            for (int i = 0; i < 4; ++i) {
                EXPECT_GE(b[i], -1e-6f);
                dq += b[i] * d[i];
            }
            EXPECT_NEAR(dq, 0, 1e-5);
            for (size_t w = 0; w < want.size(); ++w)
                if (std::fabs(want[w][0] - q[0]) < 1e-5 && std::fabs(want[w][1] - q[1]) < 1e-5 &&
                    std::fabs(want[w][2] - q[2]) < 1e-5)
                    used.insert(w);
        }
        EXPECT_EQ(used.size(), want.size());
        // right-hand normal against the gradient of the distance
        const float u[3] = {out[3] - out[0], out[4] - out[1], out[5] - out[2]};
        const float v[3] = {out[6] - out[0], out[7] - out[1], out[8] - out[2]};
        const float nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float grad[3] = {d[1] - d[0], d[2] - d[0], d[3] - d[0]};
        EXPECT_LT(nrm[0] * grad[0] + nrm[1] * grad[1] + nrm[2] * grad[2], 0);
    }
    EXPECT_EQ(rows, 54);
    const float nan_first[4] = {std::nanf(""), 1, 1, 1};
    EXPECT_EQ(KZcrack_section_code(nan_first), 2220);
}

TEST(CrackSection, CrossEdgeMeasuresAlongTheEdge) {
    const float tri[6] = {0, 0, 1, 0, 0, 1};
    const float vertical[4] = {0.25f, -5, 0.25f, 5};
    float t = -1;
    EXPECT_EQ(KZfunc_crack_cross_edge(vertical, tri, 0, 1, &t), 1);
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_EQ(KZfunc_crack_cross_edge(vertical, tri, 1, 2, &t), 1);
    EXPECT_FLOAT_EQ(t, 0.75f);  // measured along y when the extents are equal
    EXPECT_EQ(KZfunc_crack_cross_edge(vertical, tri, 0, 2, &t), -1);  // parallel
}

// ---------------- solids ----------------

TEST_F(CrackTest, SolidsOfVersion1GiveOutlinesAndSectionsInOrder) {
    two_solids_v1();
    add_crack();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("ck.sum_set"), 3);
    EXPECT_EQ(geti("ck.sum_no"), 4);  // two outlines, two cracked solids
    Mesh p = mesh("ck.out1p"), c = mesh("ck.out1c"), s = mesh("ck.out2");
    EXPECT_EQ(p.nodes(), 8u);
    EXPECT_EQ(c.nodes(), 8u);
    EXPECT_EQ(p.xyz, c.xyz);
    EXPECT_EQ(p.cells("Line"), (std::vector<int>{0, 1, 0, 2, 0, 3, 1, 2, 2, 3, 3, 1}));
    EXPECT_EQ(c.cells("Line"), (std::vector<int>{4, 5, 4, 6, 4, 7, 5, 6, 6, 7, 7, 5}));
    // three sections of tet 0, normals 2, 1, 0: the planes z, y and x = 0.25
    ASSERT_EQ(s.cells("Tri").size(), 9u);
    ASSERT_EQ(s.nodes(), 9u);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.xyz[9 * k + 3 * i + (2 - k)], 0.25f, 1e-6) << k;
}

TEST_F(CrackTest, CompressionFilterAndGroupMask) {
    two_solids_v1();
    add_crack();
    set("ck.mode_crack", 0);
    struct Case {
        int c1, c2, fact;
        size_t lines_p, lines_c;
        int sum_no;
    };
    const Case cases[] = {{1, 0, 3, 12, 0, 1}, {0, 1, 3, 0, 12, 1}, {1, 1, 3, 12, 12, 2},
                          {2, 0, 3, 12, 12, 2}, {1, 1, 2, 0, 12, 1}, {1, 1, 0, 0, 0, 0}};
    for (const Case& k : cases) {
        set("ck.mode_compr1", k.c1);
        set("ck.mode_compr2", k.c2);
        set("ck.solid_fact", k.fact);
        EXPECT_EQ(rerun(), 1);
        SCOPED_TRACE(std::to_string(k.c1) + "," + std::to_string(k.c2) + " fact " + std::to_string(k.fact));
        Mesh p = mesh("ck.out1p"), c = mesh("ck.out1c");
        EXPECT_EQ(p.cells("Line").size(), k.lines_p);
        EXPECT_EQ(c.cells("Line").size(), k.lines_c);
        EXPECT_EQ(p.nodes(), 4u * k.sum_no);
        EXPECT_EQ(geti("ck.sum_no"), k.sum_no);
        EXPECT_TRUE(mesh("ck.out2").xyz.empty());
    }
}

TEST_F(CrackTest, SolidsOfVersion2CutByTheirNormal) {
    OMobj_id r = result(2, kTwoTets, {{"Tri", {0, 1, 2}, 3}, {"Tet", {0, 1, 2, 3, 4, 5, 6, 7}, 4}});
    comp<float>(r, 1, "cosine", 9, std::vector<float>(18, 0.0f));
    comp<float>(r, 1, "crack", 3, {1, 1, 0, 0, 0, 0});  // not unit length
    comp<int>(r, 1, "index", 1, {1, 3});
    model({1, 1}, {1});
    add_crack();
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh s = mesh("ck.out2");
    ASSERT_EQ(s.cells("Quad").size(), 4u);  // the plane x + y = 0.5 cuts four edges
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(s.xyz[3 * i] + s.xyz[3 * i + 1], 0.5f, 1e-6);
    EXPECT_EQ(mesh("ck.out1c").cells("Line").size(), 12u);
    EXPECT_TRUE(mesh("ck.out1p").cells("Line").empty());
    EXPECT_EQ(geti("ck.sum_no"), 2);
}

TEST_F(CrackTest, DisplayOffAndEmptyInput) {
    two_solids_v1();
    add_crack();
    EXPECT_EQ(geti("ck.sum_no"), 4);
    set("ck.disp", 0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(geti("ck.sum_set"), 0);
    EXPECT_EQ(geti("ck.sum_no"), 4);  // kept
    EXPECT_TRUE(mesh("ck.out1p").xyz.empty());
    EXPECT_TRUE(mesh("ck.out2").xyz.empty());
    set("ck.disp", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_FALSE(mesh("ck.out2").xyz.empty());
    EXPECT_EQ(FLDset_nnodes(obj("res"), 0), 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_TRUE(mesh("ck.out1p").xyz.empty());
    EXPECT_TRUE(mesh("ck.out2").xyz.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

// ---------------- shells ----------------

TEST_F(CrackTest, ShellLayersByPlane) {
    shell_v1();
    add_crack();
    struct Case {
        int plane;
        size_t tri_p, tri_c, lines;
        int sum_no;
    };
    const Case cases[] = {{0, 3, 0, 2, 2}, {1, 0, 3, 4, 2}, {2, 0, 0, 0, 1}, {3, 3, 3, 6, 5}};
    for (const Case& k : cases) {
        set("ck.plane", k.plane);
        EXPECT_EQ(rerun(), 1);
        SCOPED_TRACE("plane " + std::to_string(k.plane));
        EXPECT_EQ(mesh("ck.out1p").cells("Tri").size(), k.tri_p);
        EXPECT_EQ(mesh("ck.out1c").cells("Tri").size(), k.tri_c);
        EXPECT_EQ(mesh("ck.out2").cells("Line").size(), k.lines);
        EXPECT_EQ(geti("ck.sum_no"), k.sum_no);
    }
    // plane 3: layer 0's crack across y = 1/3, then layer 1's crack 2 (x = 1/3) before its crack 1 (y = 1/3)
    const float t = 1.0f / 3, u = 2.0f / 3;
    const std::vector<float> want = {0, t, 0, u, t, 0, t, 0, 0, t, u, 0, 0, t, 0, u, t, 0};
    Mesh s = mesh("ck.out2");
    ASSERT_EQ(s.xyz.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(s.xyz[i], want[i], 1e-6) << i;
    EXPECT_EQ(mesh("ck.out1p").xyz, (std::vector<float>(kShell)));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CrackTest, ShellsOfVersion2AndDegenerateShells) {
    // shell 0 as before; shell 1 with its first and third node at one place
    OMobj_id r = result(2, {0, 0, 0, 0, 1, 0, 1, 0, 0, 5, 5, 5}, {{"Tri", {0, 1, 2, 0, 1, 0}, 3}});
    comp<int>(r, 0, "index", 3, {1, 2, 3, 1, 1, 1});
    comp<float>(r, 0, "crack", 3, {kPi2, 0, 0, 0, 0, 0});
    model({}, {1, 1});
    add_crack();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(mesh("ck.out2").cells("Line").size(), 2u);  // one line: shell 1 draws none
    EXPECT_EQ(mesh("ck.out1p").cells("Tri").size(), 3u);
    EXPECT_EQ(mesh("ck.out1c").cells("Tri").size(), 3u);
    EXPECT_EQ(geti("ck.sum_no"), 2 + 4);  // two triangles, four cracked layers
    // select_fact 0 on shells only still draws the shells; shell_fact 0 draws nothing
    set("ck.shell_fact", 0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(geti("ck.sum_no"), 0);
}

// ---------------- failures ----------------

TEST_F(CrackTest, FailuresReportTheStepThenTheEntry) {
    struct Case {
        const char* name;
        int version;
        std::vector<int> index;  // 2 per cell, or as given
        int index_veclen;
        bool with_crack;
        std::vector<int> soprop;
        int crack_only;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"no index", 1, {}, 2, true, {1, 1}, 0, {"get cell_data", "KZfunc_crack_3d_compress"}},
        {"no crack", 1, {0, 0, 0, 0}, 2, false, {1, 1}, 1, {"get cell_data", "KZfunc_crack_3d_stretch"}},
        {"version 3", 3, {0, 0, 0, 0}, 2, true, {1, 1}, 0,
         {"unknown parameter(solver_version)", "KZfunc_crack_3d_compress"}},
        {"short soprop", 1, {0, 0, 0, 0}, 2, true, {1}, 0,
         {"KZvacs_getp_geom_after_soprop", "KZfunc_crack_3d_compress"}},
        {"short index", 1, {0, 0}, 1, true, {1, 1}, 0, {"FLDget_cell_data", "KZfunc_crack_3d_compress"}},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string id = std::to_string(n++);
        OMobj_id r = result(k.version, kTwoTets, {{"Tet", {0, 1, 2, 3, 4, 5, 6, 7}, 4}}, "res" + id);
        if (!k.index.empty()) comp<int>(r, 0, "index", k.index_veclen, k.index);
        if (k.with_crack) comp<float>(r, 0, "crack", 9, std::vector<float>(18, 0.0f));
        model(k.soprop, {}, "geo" + id);
        const std::string on = k.crack_only ? "0" : "1";
        load("crack ck" + id + " { in => <-.res" + id + "; geom_in => <-.geo" + id + "; mode_compr1 = " + on +
             "; mode_compr2 = " + on + "; };");
        int res = 0;
        for (auto& x : run())
            if (x.name == "ck" + id) res = x.result;
        EXPECT_EQ(res, -1);
        EXPECT_EQ(reports(), chain("crack", k.reports));
        for (auto& rec : records)  // the kit's error call at level 96, no location
            if (rec.module != "kit" && !(rec.flags & kz::kit::kUpdateResultFlag)) { EXPECT_EQ(rec.flags, 96); }
        EXPECT_TRUE(mesh("ck" + id + ".out1p").xyz.empty());
        EXPECT_TRUE(mesh("ck" + id + ".out2").xyz.empty());
        clear_records();
    }
}

TEST_F(CrackTest, PlaneOutsideTheLayersIsARefusedParameter) {
    shell_v1();
    add_crack();
    EXPECT_EQ(mesh("ck.out1p").cells("Tri").size(), 3u);
    set("ck.plane", 4);
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("crack", {"get parameter(plane)"}));
    EXPECT_EQ(mesh("ck.out1p").cells("Tri").size(), 3u);  // outputs left as they were
}

TEST_F(CrackTest, NodeIndexOutsideTheFieldFailsTheStep) {
    OMobj_id r = result(2, kShell, {{"Tri", {0, 1, 7}, 3}});
    comp<int>(r, 0, "index", 3, {2, 2, 2});
    model({}, {1});
    load("crack ck { in => <-.res; geom_in => <-.geo; };");
    EXPECT_EQ(rerun(), -1);
    EXPECT_EQ(reports(), chain("crack", {"FLDget_node_connect", "KZfunc_crack_2d_compress"}));
}

}  // namespace
