// The tensor glyph module: the glyph templates, lengths and value band; shell sites of a layer; sites on the
// surface of the chosen solids and on a slice through them; units, colour range and failure reports.
#include <cmath>

#include "../mapper_fixture.h"
#include "mapper/tensor/tensor.h"

namespace {

// One shell: A at the origin, B on y, C on x (T = A, C, B: angle 0 lies along A-C).
const std::vector<float> kShellXYZ = {0, 0, 0, 0, 1, 0, 1, 0, 0, 5, 5, 0, 6, 5, 0, 5, 6, 0};
// Two tetrahedra sharing the face (1, 2, 3).
const std::vector<float> kTetXYZ = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};

class TensorTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("int dummy;");
    }
    std::pair<float, float> range(const std::string& path) {
        float lo = 0, hi = 0;
        EXPECT_EQ(FLDget_node_data_minmax(obj(path), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
        return {lo, hi};
    }
    // Two shells of version 2: shell 0 in group bit 1, shell 1 in bit 2; stresses per layer (p1, p2) and the
    // angles of "cosine"; a "crack" component that must not be used.
    void shells(std::vector<int> shprop = {1, 2}) {
        OMobj_id r = result(2, kShellXYZ, {{"Tri", {0, 1, 2, 3, 4, 5}, 3}});
        comp<float>(r, 0, "crack", 3, {0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f});
        comp<float>(r, 0, "ouryoku", 6, {1, -2, 3, -4, 5, -6, 10, -20, 30, -40, 50, -60});
        comp<float>(r, 0, "cosine", 3, {0, 0, 0, 0, 0, 0});
        comp<float>(r, 0, "hizumi", 6, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1, 2, 3, 4, 5, 6});
        model({}, shprop);
        set("geo.nnodes", 6);
        set_array("geo.bones_shell", OM_TYPE_INT, std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    // Two tetrahedra of version 2: principal values 3c + j + 1 (times 10 for the second), directions x, y, z.
    void solids(std::vector<int> soprop = {1, 1}, int bones0 = 2) {
        OMobj_id r = result(2, kTetXYZ, {{"Tet", {0, 1, 2, 3, 1, 2, 3, 4}, 4}});
        comp<float>(r, 0, "ouryoku", 3, {1, 2, 3, 10, 20, 30});
        comp<float>(r, 0, "crack", 3, {1, 1, 1, 1, 1, 1});
        comp<float>(r, 0, "cosine", 9, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1});
        model(soprop, {});
        set("geo.nnodes", 5);
        std::vector<int> b(10, 0);
        b[0] = bones0;
        set_array("geo.bones_solid", OM_TYPE_INT, b);
    }
    int rerun() {
        int r = -99;
        for (auto& x : run())
            if (x.name == "tg") r = x.result;
        return r;
    }
    size_t glyphs() { return mesh("tg.out").nodes() / 10; }
};

// ---------------- drawing ----------------

TEST_F(TensorTest, TemplatesLengthsAndBand) {
    load("Field g;");
    const std::vector<float> pos = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<float> dir = {0, 0, 1, 0, 0, 5, 0, 0, 1, 0, 0, 0};
    const std::vector<float> val = {2, -1, 0, 1};
    const float range[2] = {-2, 4}, none[2] = {0, 0}, scale = 2;
    ASSERT_EQ(KZfunc_tensor_glyph_create(4, pos.data(), dir.data(), val.data(), 0, &scale, range, none, obj("g")), 1);
    Mesh m = mesh("g");
    ASSERT_EQ(m.nodes(), 20u);  // value 0 and the null direction draw nothing
    const std::vector<int> lines = m.cells("Line");
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(std::vector<int>(lines.begin(), lines.begin() + 18),
              (std::vector<int>{0, 1, 0, 2, 0, 3, 0, 4, 5, 6, 5, 7, 5, 8, 5, 9, 0, 5}));
    EXPECT_EQ(lines[18], 10);
    // tension, length 2 * 2 / 4 = 1: head tip at the shaft end, arm 1 at (0.15, 0, 0.2)
    const float want0[] = {1, 1, 1.5f, 1.15f, 1, 1.2f};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(m.xyz[k], want0[k], 1e-6) << k;
    EXPECT_NEAR(m.xyz[15 + 2], 0.5f, 1e-6);  // point 5 at -0.5
    // compression, length 2 * -1 / -2 = 1: tip at 0.2, arm 1 out at (0.15, 0, 0.5)
    const float want1[] = {0, 0, 0.2f, 0.15f, 0, 0.5f};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(m.xyz[30 + k], want1[k], 1e-6) << k;
    std::vector<float> data = node_values("g");
    ASSERT_EQ(data.size(), 20u);
    EXPECT_EQ(data[9], 2.0f);
    EXPECT_EQ(data[10], -1.0f);

    // a value of half the maximum gets half the length; normalize gives every glyph the scale
    const std::vector<float> half = {2, -2};
    const std::vector<float> along_x = {1, 0, 0, 1, 0, 0};
    for (int normalize : {0, 1}) {
        ASSERT_EQ(KZfunc_tensor_glyph_create(2, pos.data(), along_x.data(), half.data(), normalize, &scale, range, none,
                                             obj("g")),
                  1);
        m = mesh("g");
        ASSERT_EQ(m.nodes(), 20u);
        const float shaft0 = m.xyz[0] - m.xyz[15], shaft1 = std::fabs(m.xyz[30] - m.xyz[45]);
        EXPECT_NEAR(shaft0, normalize ? 2.0f : 1.0f, 1e-6);  // tension: point 0 to point 5 is the whole length
        EXPECT_NEAR(shaft1, 0.8f, 1e-6);  // compression, at the minimum: tips at 0.2 of length 2
    }

    // the band hides its limits: {-5, 5} hides -5 and 5, keeps 5.0001
    const std::vector<float> edge = {-5, 5, 5.0001f};
    const std::vector<float> dirs(9, 1.0f);
    const float band[2] = {-5, 5};
    ASSERT_EQ(KZfunc_tensor_glyph_create(3, pos.data(), dirs.data(), edge.data(), 1, &scale, range, band, obj("g")), 1);
    EXPECT_EQ(mesh("g").nodes(), 10u);
    ASSERT_EQ(KZfunc_tensor_glyph_create(0, nullptr, nullptr, nullptr, 1, &scale, range, band, obj("g")), 1);
    EXPECT_EQ(mesh("g").nodes(), 0u);
}

// ---------------- shells ----------------

TEST_F(TensorTest, ShellSitesOfALayerFromCosine) {
    shells();
    add("tensor_glyph", "tg", "in => <-.res; geom_in => <-.geo; normalize = 1; unit_pres = 0; shell_fact = 1;");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("tg.out");
    ASSERT_EQ(m.nodes(), 20u);  // shell 0 only, both principal values
    // first direction along A-C (x), the second at right angles in the plane (y); centred on the centroid
    EXPECT_NEAR(std::fabs(m.xyz[0] - m.xyz[15]), 1.0f, 1e-5);
    EXPECT_NEAR(m.xyz[1] - m.xyz[16], 0.0f, 1e-5);
    EXPECT_NEAR(std::fabs(m.xyz[31] - m.xyz[46]), 0.4f, 1e-5);  // compression: tips at 0.2 each side
    EXPECT_NEAR(m.xyz[30] - m.xyz[45], 0.0f, 1e-5);
    EXPECT_NEAR((m.xyz[0] + m.xyz[15]) / 2, 1.0f / 3, 1e-5);
    std::vector<float> v = node_values("tg.out");
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[10], -2.0f);
    // the outline: shell 0 as A, C, B
    EXPECT_EQ(mesh("tg.outline").xyz, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // the colour range covers every shell of the set (select_mmx 0), or the chosen ones
    EXPECT_EQ(range("tg.out"), (std::pair<float, float>(-20, 10)));
    set("tg.select_mmx", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(range("tg.out"), (std::pair<float, float>(-2, 1)));

    // layer 1, second value alone (sel_factor_sh 2), in MPa: 6c + 3 converted
    set("tg.plane", 1);
    set("tg.all_factor_sh", 0);
    set("tg.sel_factor_sh", 2);
    set("tg.unit_pres", 4);
    EXPECT_EQ(rerun(), 1);
    v = node_values("tg.out");
    ASSERT_EQ(v.size(), 10u);
    EXPECT_FLOAT_EQ(v[0], -4 * 9.80665f);
    // strains are never converted
    set("tg.select", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_FLOAT_EQ(node_values("tg.out")[0], 0.4f);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(TensorTest, ShellSitesAreBoundByTheShellsChosen) {
    shells({1, 1});
    // group counts that promise far more shells than the cell set holds
    set_array("geo.bones_shell", OM_TYPE_INT, std::vector<int>{50, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    add("tensor_glyph", "tg", "in => <-.res; geom_in => <-.geo; normalize = 1; unit_pres = 0; shell_fact = 1;");
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(glyphs(), 4u);
    // a mask whose groups hold no shell
    set("tg.shell_fact", 4);
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("tensor_glyph", {"set ncells is < 1.", "KZfunc_tensor_glyph_2d", "KZfunc_tensor_glyph_shell"}));
    EXPECT_EQ(mesh("tg.out").nodes(), 0u);
    clear_records();
    set("tg.shell_fact", 1);
    set("tg.plane", 3);
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("tensor_glyph", {"get parameter(plane)"}));
}

TEST_F(TensorTest, ShortShellPropertyWordsFailTheSource) {
    OMobj_id r = result(2, kShellXYZ, {{"Tri", {0, 1, 2, 3, 4, 5}, 3}});
    comp<float>(r, 0, "ouryoku", 6, std::vector<float>(12, 1.0f));
    comp<float>(r, 0, "cosine", 3, std::vector<float>(6, 0.0f));
    model({}, {1});
    set_array("geo.bones_shell", OM_TYPE_INT, std::vector<int>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    load("tensor_glyph tg { in => <-.res; geom_in => <-.geo; };");
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("tensor_glyph", {"KZvacs_getp_geom_after_shprop", "KZfunc_tensor_glyph_2d",
                                                "KZfunc_tensor_glyph_shell"}));
}

// ---------------- solids ----------------

TEST_F(TensorTest, SurfaceSitesOfTheChosenSolids) {
    solids();
    add("tensor_glyph", "tg", "in => <-.res; geom_in => <-.geo; normalize = 1; unit_pres = 0; all_factor_so = 0; sel_factor_so = 1; "
        "solid_fact = 1;");
    EXPECT_TRUE(reports().empty()) << messages();
    // the shared face is inner: 6 faces, one site each (the second value, direction y)
    EXPECT_EQ(glyphs(), 6u);
    EXPECT_EQ(mesh("tg.outline").cells("Tri").size(), 18u);
    Mesh m = mesh("tg.out");
    EXPECT_NEAR(std::fabs(m.xyz[1] - m.xyz[16]), 1.0f, 1e-5);
    std::vector<float> v = node_values("tg.out");
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_EQ(v[50], 20.0f);
    // a tetrahedron beside an unchosen one keeps the face they share
    set_array("geo.soprop", OM_TYPE_INT, std::vector<int>{1, 2});
    set_array("geo.bones_solid", OM_TYPE_INT, std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(glyphs(), 4u);
    EXPECT_EQ(range("tg.out"), (std::pair<float, float>(2, 20)));  // select_mmx 0: every solid
    set("tg.select_mmx", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(range("tg.out"), (std::pair<float, float>(2, 2)));
    // all three values
    set("tg.all_factor_so", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(glyphs(), 12u);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(TensorTest, SliceSitesOnAKnownPlane) {
    solids({1, 2});
    add("tensor_glyph", "tg",
        "in => <-.res; geom_in => <-.geo; normalize = 1; unit_pres = 0; all_factor_so = 0; sel_factor_so = 7; "
        "solid_mode = 1; solid_fact = 1; offset = 0.25;");
    EXPECT_TRUE(reports().empty()) << messages();
    // z = 0.25 through tet 0: one triangle with one site (third value, direction z)
    Mesh o = mesh("tg.outline");
    ASSERT_EQ(o.cells("Tri").size(), 3u);
    for (size_t i = 0; i < o.nodes(); ++i) EXPECT_NEAR(o.xyz[3 * i + 2], 0.25f, 1e-6);
    ASSERT_EQ(glyphs(), 1u);
    Mesh m = mesh("tg.out");
    EXPECT_NEAR((m.xyz[2] + m.xyz[17]) / 2, 0.25f, 1e-6);
    EXPECT_EQ(node_values("tg.out")[0], 3.0f);
    // rot_y 90: the plane x = offset
    set("tg.rot_y", 90.0);
    EXPECT_EQ(rerun(), 1);
    o = mesh("tg.outline");
    ASSERT_FALSE(o.xyz.empty());
    for (size_t i = 0; i < o.nodes(); ++i) EXPECT_NEAR(o.xyz[3 * i], 0.25f, 1e-6);
    // a plane that misses the solids
    set("tg.offset", 5.0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(glyphs(), 0u);
    EXPECT_TRUE(mesh("tg.outline").xyz.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(TensorTest, SolidFailuresAndVisibility) {
    solids({1, 1});
    add("tensor_glyph", "tg", "in => <-.res; geom_in => <-.geo;");
    EXPECT_EQ(glyphs(), 18u);
    set("tg.visible", 0);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(mesh("tg.out").nodes(), 0u);
    EXPECT_TRUE(mesh("tg.outline").xyz.empty());
    set("tg.visible", 1);
    set("geo.nnodes", 6);
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("tensor_glyph", {"un'match nnode,nsolid", "KZfunc_tensor_glyph_3dsurf",
                                                "KZfunc_tensor_glyph_solid"}));
    clear_records();
    set("geo.nnodes", 5);
    // the groups hold solids, but none carries the mask's bit: the surface fails, the slice draws nothing
    set_array("geo.bones_solid", OM_TYPE_INT, std::vector<int>{2, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    set("tg.solid_fact", 2);
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("tensor_glyph", {"KZfilter_extract_surf", "KZfunc_tensor_glyph_3dsurf",
                                                "KZfunc_tensor_glyph_solid"}));
    clear_records();
    set("tg.solid_mode", 1);
    EXPECT_EQ(rerun(), 1);
    EXPECT_EQ(glyphs(), 0u);
    // strain asked of a result without strains
    set("tg.select", 1);
    EXPECT_EQ(rerun(), 0);
    EXPECT_EQ(reports(), chain("tensor_glyph", {"get cell_data", "KZfunc_tensor_glyph_get_solid",
                                                "KZfunc_tensor_glyph_3dslice", "KZfunc_tensor_glyph_solid"}));
}

}  // namespace
