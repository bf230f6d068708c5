// The mapping routines on a field built through the field library: mesh information, face tables and the
// kit arrays they hand out, as the iso-surface and outer-face wrappers use them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid_mesh.h"
#include "kit/kit_fixture.h"
#include "util.h"

namespace {

class UtilField : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        load("Field in;");
        f = find("in");
        m = kz_test::grid_mesh(3, 3, 3, true, 1.0f / 3);
        tetrahedra(f, m, m.conn);
        if (HasFatalFailure()) return;
        for (xp_long i = 0; i < m.nnodes; ++i) val.push_back(m.coord[i * 3] + m.coord[i * 3 + 1] + m.coord[i * 3 + 2]);
    }
    // fld: the nodes of g and one cell set of tetrahedra over conn (cells of g's size)
    static void tetrahedra(OMobj_id fld, const kz_test::GridMesh& g, const std::vector<xp_long>& conn) {
        ASSERT_EQ(FLDset_nnodes(fld, g.nnodes), 1);
        ASSERT_EQ(FLDset_nspace(fld, 3), 1);
        ASSERT_EQ(FLDset_coord(fld, const_cast<float*>(g.coord.data()), static_cast<xp_long>(g.coord.size()),
                               OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(FLDset_ncell_sets(fld, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(fld, "Tet"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(fld, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, g.ncells), 1);
        xp_long* p = static_cast<xp_long*>(ARRalloc_f(nullptr, DTYPE_LONG, conn.size(), 0, __FILE__, __LINE__));
        std::copy(conn.begin(), conn.end(), p);
        ASSERT_EQ(FLDset_node_connect_w(cs, p, static_cast<xp_long>(conn.size()), OM_SET_ARRAY_FREE), 1);
    }
    OMobj_id f;
    kz_test::GridMesh m;
    std::vector<float> val;
};

// UTILget_param_coord gives the parameters t and positions p of UTILget_param and UTILeval_coord bit for bit, and
// refuses an end outside the mesh (above it or negative) before it reads a value or writes anything.
void expect_one_pass(void* mesh, xp_long nn, int dtype, const void* values, double level, xp_long* a, xp_long* b,
                     const std::vector<float>& t, const std::vector<float>& p) {
    ASSERT_GT(nn, 0);
    std::vector<float> t1(t.size(), -1.0f), p1(p.size(), -1.0f);
    ASSERT_EQ(UTILget_param_coord(mesh, nn, dtype, values, level, a, b, t1.data(), p1.data()), 1);
    EXPECT_EQ(std::memcmp(t1.data(), t.data(), t.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(p1.data(), p.data(), p.size() * sizeof(float)), 0);
    const xp_long kept = b[nn - 1];
    for (xp_long bad : {static_cast<const FLDmesh_info*>(mesh)->nnodes, xp_long{-1}}) {
        b[nn - 1] = bad;
        std::fill(t1.begin(), t1.end(), -1.0f);
        EXPECT_EQ(UTILget_param_coord(mesh, nn, dtype, values, level, a, b, t1.data(), p1.data()), 0) << bad;
        EXPECT_EQ(std::count(t1.begin(), t1.end(), -1.0f), static_cast<std::ptrdiff_t>(t1.size())) << bad;
    }
    b[nn - 1] = kept;
}

}  // namespace

TEST_F(UtilField, IsoSurfaceAndOuterFacesOfAFieldOfTetrahedra) {
    const size_t live = kz::kit::live_arrays();
    void* mesh = nullptr;
    ASSERT_EQ(FLDget_mesh_info(f, &mesh), 1);

    double zero = 0;
    xp_long nn = 0, nl = 0, nt = 0;
    xp_long *amin = nullptr, *amax = nullptr, *lines = nullptr, *tris = nullptr;
    ASSERT_EQ(UTILisosurf(mesh, val.data(), DTYPE_FLOAT, 0, &zero, 1.5, &nn, &amin, &amax, &nl, &lines, nullptr, &nt,
                          &tris, nullptr, nullptr, nullptr),
              1);
    std::vector<float> t(nn), p(nn * 3);
    ASSERT_EQ(UTILget_param(nn, DTYPE_FLOAT, val.data(), 1.5, amin, amax, t.data()), 1);
    ASSERT_EQ(UTILeval_coord(mesh, nn, amin, amax, t.data(), p.data()), 1);
    expect_one_pass(mesh, nn, DTYPE_FLOAT, val.data(), 1.5, amin, amax, t, p);
    double area = 0;
    for (xp_long k = 0; k < nt; ++k) {
        const float* a = &p[tris[k * 3] * 3];
        const float* b = &p[tris[k * 3 + 1] * 3];
        const float* c = &p[tris[k * 3 + 2] * 3];
        double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    }
    EXPECT_NEAR(area, 3 * std::sqrt(3.0) / 4, 1e-4);
    for (void* q : {(void*)amin, (void*)amax, (void*)lines, (void*)tris}) ARRfree(q);

    // outer faces with the cell set's own face table, widened to 64 bits as the wrapper does
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
    int nfaces = 0, table_len = 0;
    int *fnn = nullptr, *fnc = nullptr, *ftab = nullptr;
    ASSERT_EQ(FLDget_cell_faces_n(cs, &nfaces, &fnn, &fnc, &ftab, &table_len), 1);
    std::vector<xp_long> table(ftab, ftab + table_len);
    int nsets = 0, types[256];
    xp_long nf[256], lens[256];
    xp_long *cells[256], *faces[256];
    ASSERT_EQ(UTILexternal_faces(m.nnodes, m.ncells, 4, m.conn.data(), nfaces, fnn, fnc, table.data(), 256, &nsets,
                                 nf, types, cells, faces, lens),
              1);
    ASSERT_EQ(nsets, 1);
    EXPECT_EQ(types[0], 3);
    EXPECT_EQ(nf[0], 6 * 9 * 2);  // six sides of 3 x 3 squares, two triangles each
    for (void* q : {(void*)fnn, (void*)fnc, (void*)ftab, (void*)cells[0], (void*)faces[0]}) ARRfree(q);
    FLDfree_mesh_info(mesh);
    EXPECT_EQ(kz::kit::live_arrays(), live);
}

// The mesh information of a uniform or rectilinear grid holds its axes, not a position per node; asked for, the
// positions are the field's own coordinates.
// The iso-surface, the cut, the contour band and the node means of cell values of the field as it is (64-bit
// connectivity) against the same field with its connectivity stored 32-bit, as the model readers keep a loaded
// file's: the same lists, node for node.
TEST_F(UtilField, ThirtyTwoBitConnectivityGivesTheSameSurfacesAndCutsAndIsReadInPlace) {
    struct Lists {
        std::vector<xp_long> iso_a, iso_b, iso_tris, cut_kept, cut_a, cut_b, cut_conn, band_kept, band_conn;
        std::vector<float> band_coord, node_means;
        int ok[4] = {0, 0, 0, 0};
    };
    auto run = [&](void* mesh) {
        Lists r;
        double zero = 0;
        {
            xp_long nn = 0, nl = 0, nt = 0;
            xp_long *amin = nullptr, *amax = nullptr, *lines = nullptr, *tris = nullptr;
            r.ok[0] = UTILisosurf(mesh, val.data(), DTYPE_FLOAT, 0, &zero, 1.2, &nn, &amin, &amax, &nl, &lines,
                                  nullptr, &nt, &tris, nullptr, nullptr, nullptr);
            if (r.ok[0] == 1) {
                r.iso_a.assign(amin, amin + nn);
                r.iso_b.assign(amax, amax + nn);
                r.iso_tris.assign(tris, tris + 3 * nt);
            }
            for (void* q : {(void*)amin, (void*)amax, (void*)lines, (void*)tris})
                if (q) ARRfree(q);
        }
        {
            xp_long nk = 0, nn = 0, counts[7], lengths[7];
            xp_long *kept = nullptr, *a = nullptr, *b = nullptr, *conn[7] = {};
            r.ok[1] = UTILcut(mesh, val.data(), DTYPE_FLOAT, 0, &zero, 1.2, 1, &nk, &kept, &nn, &a, &b, counts, conn,
                              lengths, nullptr, nullptr);
            if (r.ok[1] == 1) {
                r.cut_kept.assign(kept, kept + nk);
                r.cut_a.assign(a, a + nn);
                r.cut_b.assign(b, b + nn);
                for (int sl = 0; sl < 7; ++sl) r.cut_conn.insert(r.cut_conn.end(), conn[sl], conn[sl] + lengths[sl]);
            }
            std::free(kept);
            for (void* q : {(void*)a, (void*)b}) if (q) ARRfree(q);
            for (xp_long* q : conn) if (q) ARRfree(q);
        }
        {
            xp_long nk = 0, nn = 0, counts[6], lengths[6];
            void* kept = nullptr;
            xp_long* conn[6] = {};
            float* coords = nullptr;
            r.ok[2] = UTILcontour(mesh, val.data(), DTYPE_FLOAT, 0, &zero, 0.8, 1.6, &nk, &kept, &nn, nullptr, nullptr,
                                  nullptr, counts, conn, lengths, 3, &coords, nullptr, nullptr, nullptr, nullptr);
            if (r.ok[2] == 1) {
                const xp_long* k = static_cast<const xp_long*>(kept);
                r.band_kept.assign(k, k + nk);
                r.band_coord.assign(coords, coords + 3 * (nk + nn));
                for (int sl = 0; sl < 6; ++sl) r.band_conn.insert(r.band_conn.end(), conn[sl], conn[sl] + lengths[sl]);
            }
            std::free(kept);
            if (coords) ARRfree(coords);
            for (xp_long* q : conn) if (q) ARRfree(q);
        }
        {
            std::vector<float> cell_values(m.ncells);
            for (xp_long c = 0; c < m.ncells; ++c) cell_values[c] = static_cast<float>((c * 37) % 11);
            r.node_means.assign(m.nnodes, -1.0f);
            r.ok[3] = UTILcell_to_node(mesh, 0, DTYPE_FLOAT, cell_values.data(), 1, 0, &zero, 0, r.node_means.data(),
                                       nullptr, nullptr);
        }
        return r;
    };
    auto same = [](const Lists& got, const Lists& want) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(got.ok[k], 1) << k;
        EXPECT_EQ(got.iso_a, want.iso_a);
        EXPECT_EQ(got.iso_b, want.iso_b);
        EXPECT_EQ(got.iso_tris, want.iso_tris);
        EXPECT_EQ(got.cut_kept, want.cut_kept);
        EXPECT_EQ(got.cut_a, want.cut_a);
        EXPECT_EQ(got.cut_b, want.cut_b);
        EXPECT_EQ(got.cut_conn, want.cut_conn);
        EXPECT_EQ(got.band_kept, want.band_kept);
        EXPECT_EQ(got.band_conn, want.band_conn);
        EXPECT_EQ(got.band_coord, want.band_coord);
        EXPECT_EQ(got.node_means, want.node_means);
    };
    const size_t live = kz::kit::live_arrays();
    void* wide = nullptr;
    ASSERT_EQ(FLDget_mesh_info(f, &wide), 1);
    const Lists want = run(wide);
    FLDfree_mesh_info(wide);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(want.ok[k], 1) << k;
    ASSERT_GT(want.iso_tris.size(), 0u);
    ASSERT_GT(want.cut_a.size(), 0u);
    ASSERT_GT(want.band_conn.size(), 0u);

    std::vector<int> narrow(m.conn.begin(), m.conn.end());
    OMobj_id list = find("in.cell_set[0].node_connect_list");
    ASSERT_EQ(OMset_array(list, DTYPE_INT, narrow.data(), static_cast<xp_long>(narrow.size()), OM_SET_ARRAY_COPY), 1);
    void* mesh = nullptr;
    ASSERT_EQ(FLDget_mesh_info(f, &mesh), 1);
    const auto& cs = static_cast<FLDmesh_info*>(mesh)->cell_sets[0];
    ASSERT_NE(cs.connect.narrow(), nullptr);  // held as the field keeps it
    same(run(mesh), want);
    EXPECT_NE(cs.connect.narrow(), nullptr);  // the four passes read the 32-bit numbers in place
    // a reader of the 64-bit values gets them widened
    EXPECT_EQ(std::vector<xp_long>(cs.connect.begin(), cs.connect.end()), m.conn);
    EXPECT_EQ(cs.connect.narrow(), nullptr);
    FLDfree_mesh_info(mesh);

    // node numbers outside the mesh, above it or negative: refused, nothing handed out
    for (int bad : {static_cast<int>(m.nnodes), -1}) {
        narrow[5] = bad;
        ASSERT_EQ(OMset_array(list, DTYPE_INT, narrow.data(), static_cast<xp_long>(narrow.size()), OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(FLDget_mesh_info(f, &mesh), 1);
        const Lists r = run(mesh);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(r.ok[k], 0) << bad << " " << k;
        FLDfree_mesh_info(mesh);
    }
    EXPECT_EQ(kz::kit::live_arrays(), live);
}

TEST_F(KitTest, GridMeshInformationKeepsTheAxes) {
    load("Field_Unif vol;\nField_Rect rect { ndim = 2; nspace = 3; };");
    OMobj_id vol = find("vol"), rect = find("rect");
    ASSERT_EQ(FLDset_dims(vol, std::vector<int>{3, 4, 5}.data()), 1);
    float corners[6] = {1, -1, 0, 3, 2, 8};
    ASSERT_EQ(FLDset_points(vol, corners, 2, OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(FLDset_dims(rect, std::vector<int>{2, 3}.data()), 1);
    float pts[15] = {0, 0, 0, 5, 0, 0, 0, -1, 0, 0, 4, 0, 0, 6, 0};  // x 0, 5; y -1, 4, 6
    ASSERT_EQ(FLDset_points(rect, pts, 5, OM_SET_ARRAY_COPY), 1);
    for (OMobj_id f : {vol, rect}) {
        void* h = nullptr;
        ASSERT_EQ(FLDget_mesh_info(f, &h), 1);
        auto* info = static_cast<FLDmesh_info*>(h);
        EXPECT_TRUE(info->coord.empty());
        EXPECT_EQ(info->axis[0].size() + info->axis[1].size() + info->axis[2].size(),
                  static_cast<size_t>(info->axis_dims[0] + (info->naxes > 1 ? info->axis_dims[1] : 0) +
                                      (info->naxes > 2 ? info->axis_dims[2] : 0)));
        ASSERT_EQ(kz::kit::fld_mesh_coord(h), 1);
        float* c = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_coord_n(f, &c, &n, OM_GET_ARRAY_RD), 1);
        EXPECT_EQ(info->coord, std::vector<float>(c, c + n));
        ARRfree(c);
        FLDfree_mesh_info(h);
    }
}

// Grid fields carry no connectivity: the mapping routines use the grid's implicit quads and hexahedra and the
// coordinates computed from its corners.
TEST_F(KitTest, IsoLinesAndSurfacesOfUniformGridFields) {
    load("Field_Unif vol;\nField_Unif img { nspace = 2; ndim = 2; };");
    const size_t live = kz::kit::live_arrays();
    double zero = 0;

    // 3D: corners (1,-1,0) and (3,2,8) over 3 x 4 x 5 nodes; value = x, level 1.5 -> the plane x = 1.5
    OMobj_id vol = find("vol");
    ASSERT_EQ(FLDset_dims(vol, std::vector<int>{3, 4, 5}.data()), 1);
    float corners[6] = {1, -1, 0, 3, 2, 8};
    ASSERT_EQ(FLDset_points(vol, corners, 2, OM_SET_ARRAY_COPY), 1);
    std::vector<float> v(60);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 1.0f + static_cast<float>(i % 3);
    void* mesh = nullptr;
    ASSERT_EQ(FLDget_mesh_info(vol, &mesh), 1);
    xp_long nn = 0, nl = 0, nt = 0;
    xp_long *amin = nullptr, *amax = nullptr, *lines = nullptr, *tris = nullptr;
    ASSERT_EQ(UTILisosurf(mesh, v.data(), DTYPE_FLOAT, 0, &zero, 1.5, &nn, &amin, &amax, &nl, &lines, nullptr, &nt,
                          &tris, nullptr, nullptr, nullptr),
              1);
    ASSERT_GT(nt, 0);
    EXPECT_EQ(nl, 0);
    std::vector<float> t(nn), p(nn * 3);
    ASSERT_EQ(UTILget_param(nn, DTYPE_FLOAT, v.data(), 1.5, amin, amax, t.data()), 1);
    ASSERT_EQ(UTILeval_coord(mesh, nn, amin, amax, t.data(), p.data()), 1);
    expect_one_pass(mesh, nn, DTYPE_FLOAT, v.data(), 1.5, amin, amax, t, p);
    for (xp_long i = 0; i < nn; ++i) {
        EXPECT_NEAR(p[i * 3], 1.5f, 1e-5);
        EXPECT_TRUE(p[i * 3 + 1] >= -1 && p[i * 3 + 1] <= 2 && p[i * 3 + 2] >= 0 && p[i * 3 + 2] <= 8);
    }
    double area = 0;
    for (xp_long k = 0; k < nt; ++k) {
        const float* a = &p[tris[k * 3] * 3];
        const float* b = &p[tris[k * 3 + 1] * 3];
        const float* c = &p[tris[k * 3 + 2] * 3];
        double nx = (b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]);
        EXPECT_GT(nx, 0) << "triangle " << k << " does not face the higher values";
        area += std::fabs(nx) / 2;
    }
    EXPECT_NEAR(area, 3.0 * 8.0, 1e-4);
    for (void* q : {(void*)amin, (void*)amax, (void*)lines, (void*)tris}) ARRfree(q);
    // routines that read explicit cell sets refuse a grid instead of answering with nothing
    xp_long nk = 0, nw = 0, counts[7], lens[7];
    xp_long *kept = nullptr, *conn[7];
    EXPECT_EQ(UTILcut(mesh, v.data(), DTYPE_FLOAT, 0, &zero, 1.5, 1, &nk, &kept, &nw, &amin, &amax, counts, conn,
                      lens, nullptr, nullptr),
              0);
    FLDfree_mesh_info(mesh);

    // 2D image: corners (0,0) and (4,2) over 5 x 3 nodes; value = x + y, level 3 -> from (3,0) to (1,2)
    OMobj_id img = find("img");
    ASSERT_EQ(FLDset_dims(img, std::vector<int>{5, 3}.data()), 1);
    float c2[4] = {0, 0, 4, 2};
    ASSERT_EQ(FLDset_points(img, c2, 2, OM_SET_ARRAY_COPY), 1);
    std::vector<double> w(15);
    for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<double>(i % 5 + i / 5);
    ASSERT_EQ(FLDget_mesh_info(img, &mesh), 1);
    xp_long *seg = nullptr, len = 0;
    ASSERT_EQ(UTILisoline(mesh, w.data(), DTYPE_DOUBLE, 0, &zero, 3.0, &nn, &amin, &amax, &nl, &seg, &len, 0, 0), 1);
    ASSERT_EQ(len, 2 * nl);
    t.assign(nn, 0);
    p.assign(nn * 2, 0);
    ASSERT_EQ(UTILget_param(nn, DTYPE_DOUBLE, w.data(), 3.0, amin, amax, t.data()), 1);
    ASSERT_EQ(UTILeval_coord(mesh, nn, amin, amax, t.data(), p.data()), 1);
    expect_one_pass(mesh, nn, DTYPE_DOUBLE, w.data(), 3.0, amin, amax, t, p);
    double length = 0;
    for (xp_long k = 0; k < nl; ++k) {
        const float* a = &p[seg[k * 2] * 2];
        const float* b = &p[seg[k * 2 + 1] * 2];
        EXPECT_NEAR(a[0] + a[1], 3.0, 1e-5);
        length += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    EXPECT_NEAR(length, 2 * std::sqrt(2.0), 1e-5);
    for (void* q : {(void*)amin, (void*)amax, (void*)seg}) ARRfree(q);
    FLDfree_mesh_info(mesh);

    // dims that do not describe a 2D/3D grid of the node count give no mesh information
    ASSERT_EQ(FLDset_dims(img, std::vector<int>{5, 1}.data()), 1);
    EXPECT_EQ(FLDget_mesh_info(img, &mesh), 0);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(kz::kit::live_arrays(), live);
}

// The iso-surface keeps, per connectivity list, the least and greatest node of each block of cells to pass over
// whole blocks on one side of the level. Those bounds follow the list: after its cells are reordered in place
// (the same block, a new change stamp) the surface is that of the new order, node for node as on a field given
// that order from the start, and a node number made invalid in place is still refused.
TEST_F(UtilField, IsoSurfaceFollowsAConnectivityChangedInPlace) {
    const kz_test::GridMesh g = kz_test::grid_mesh(8, 8, 8, true, 1.0f / 8);  // 3072 tetrahedra, several blocks
    const xp_long len = static_cast<xp_long>(g.conn.size());
    auto make = [&](const char* name, const std::vector<xp_long>& conn) {
        load(std::string("Field ") + name + ";");
        OMobj_id fld = find(name);
        tetrahedra(fld, g, conn);
        return fld;
    };
    // the node values are their height: the level cuts the lowest layers of cells only, all in the first block
    std::vector<float> z(static_cast<size_t>(g.nnodes));
    for (xp_long i = 0; i < g.nnodes; ++i) z[i] = g.coord[i * 3 + 2];
    struct Surface {
        int ok = 0;
        std::vector<xp_long> a, b, tris;
    };
    auto iso = [&](OMobj_id fld) {
        Surface s;
        void* mesh = nullptr;
        EXPECT_EQ(FLDget_mesh_info(fld, &mesh), 1);
        double zero = 0;
        xp_long nn = 0, nl = 0, nt = 0;
        xp_long *amin = nullptr, *amax = nullptr, *lines = nullptr, *tris = nullptr;
        s.ok = UTILisosurf(mesh, z.data(), DTYPE_FLOAT, 0, &zero, 0.2, &nn, &amin, &amax, &nl, &lines, nullptr, &nt,
                           &tris, nullptr, nullptr, nullptr);
        if (s.ok == 1) {
            s.a.assign(amin, amin + nn);
            s.b.assign(amax, amax + nn);
            s.tris.assign(tris, tris + 3 * nt);
        }
        for (void* q : {(void*)amin, (void*)amax, (void*)lines, (void*)tris})
            if (q) ARRfree(q);
        FLDfree_mesh_info(mesh);
        return s;
    };
    // the first third of the cells swapped with the last third: the cut cells move to the last block
    std::vector<xp_long> swapped = g.conn;
    const xp_long third = g.ncells / 3 * 4;
    std::swap_ranges(swapped.begin(), swapped.begin() + third, swapped.end() - third);

    OMobj_id fld = make("moved", g.conn);
    const Surface before = iso(fld);
    ASSERT_EQ(before.ok, 1);
    ASSERT_GT(before.tris.size(), 0u);
    EXPECT_EQ(iso(fld).tris, before.tris);  // again, with the bounds kept

    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(fld, 0, &cs), 1);
    auto change = [&](auto&& edit) {
        xp_long* p = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_node_connect_w(cs, &p, &n, OM_GET_ARRAY_RW), 1);
        ASSERT_EQ(n, len);
        edit(p);
        ARRfree(p);
    };
    xp_long* held = nullptr;
    change([&](xp_long* p) {
        held = p;
        std::copy(swapped.begin(), swapped.end(), p);
    });
    const Surface after = iso(fld);
    const Surface want = iso(make("fresh", swapped));
    ASSERT_EQ(want.ok, 1);
    EXPECT_EQ(want.tris.size(), before.tris.size());
    EXPECT_EQ(after.ok, 1);
    EXPECT_EQ(after.a, want.a);
    EXPECT_EQ(after.b, want.b);
    EXPECT_EQ(after.tris, want.tris);
    // the test means the same block changed in place
    change([&](xp_long* p) { EXPECT_EQ(p, held); });

    change([&](xp_long* p) { p[len - 1] = g.nnodes; });
    EXPECT_EQ(iso(fld).ok, 0);
}
