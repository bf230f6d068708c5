// The UTIL entry points over a field's mesh information: kit arrays handed out, per-set lists, failures
// that hand out nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "grid_mesh.h"
#include "util.h"

namespace {

FLDmesh_cell_set cell_set(int type, int nn, std::vector<xp_long> conn) {
    FLDmesh_cell_set cs;
    cs.cell_type = type;
    cs.cell_nnodes = nn;
    cs.ncells = static_cast<xp_long>(conn.size()) / nn;
    cs.connect = std::move(conn);
    return cs;
}

// Two cubes of tetrahedra as two cell sets, a surface triangle set in between, f = x.
struct Fixture {
    FLDmesh_info info;
    std::vector<float> val;
    Fixture() {
        auto m = kz_test::grid_mesh(2, 1, 1, true);
        info.nnodes = m.nnodes;
        info.coord = m.coord;
        std::vector<xp_long> a(m.conn.begin(), m.conn.begin() + 24), b(m.conn.begin() + 24, m.conn.end());
        info.cell_sets.push_back(cell_set(6, 4, a));
        info.cell_sets.push_back(cell_set(4, 3, {0, 1, 4, 1, 2, 5}));
        info.cell_sets.push_back(cell_set(6, 4, b));
        for (xp_long i = 0; i < m.nnodes; ++i) val.push_back(m.coord[i * 3]);
    }
};

}  // namespace

TEST(UtilEntry, IsoSurfaceListsPerCellSetAndCoordinates) {
    Fixture f;
    const size_t live = kz::kit::live_arrays();
    double zero = 0;
    xp_long nn = 0, nl = 0, nt = 0;
    xp_long *amin = nullptr, *amax = nullptr, *lines = nullptr, *tris = nullptr;
    xp_long counts[3];
    xp_long* lists[3];
    ASSERT_EQ(UTILisosurf(&f.info, f.val.data(), 4, 0, &zero, 1.5, &nn, &amin, &amax, &nl, &lines, nullptr, &nt,
                          &tris, nullptr, counts, lists),
              1);
    // x = 1.5 cuts the second cube (a unit square of triangles) and the surface triangle 1-2-5 (one segment)
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], nl);
    EXPECT_EQ(counts[2], nt);
    EXPECT_GT(nt, 0);
    EXPECT_EQ(nl, 1);
    EXPECT_EQ(lists[0], nullptr);
    std::vector<float> t(nn), p(nn * 3);
    ASSERT_EQ(UTILget_param(nn, 4, f.val.data(), 1.5, amin, amax, t.data()), 1);
    ASSERT_EQ(UTILeval_coord(&f.info, nn, amin, amax, t.data(), p.data()), 1);
    double area = 0;
    for (xp_long i = 0; i < nn; ++i) EXPECT_NEAR(p[i * 3], 1.5, 1e-6);
    for (xp_long k = 0; k < nt; ++k) {
        const float* a = &p[tris[k * 3] * 3];
        const float* b = &p[tris[k * 3 + 1] * 3];
        const float* c = &p[tris[k * 3 + 2] * 3];
        double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    }
    EXPECT_NEAR(area, 1.0, 1e-6);
    for (xp_long k = 0; k < nt; ++k) EXPECT_LT(lists[2][k], 6);  // source cells index into their own set
    for (void* q : {(void*)amin, (void*)amax, (void*)lines, (void*)tris, (void*)lists[1], (void*)lists[2]}) ARRfree(q);
    EXPECT_EQ(kz::kit::live_arrays(), live);

    // a node index outside the mesh: failure, nothing handed out
    f.info.cell_sets[1].connect[0] = 99;
    EXPECT_EQ(UTILisosurf(&f.info, f.val.data(), 4, 0, &zero, 1.5, &nn, &amin, &amax, &nl, &lines, nullptr, &nt,
                          &tris, nullptr, counts, lists),
              0);
    EXPECT_EQ(kz::kit::live_arrays(), live);
    EXPECT_EQ(amin, nullptr);
}

TEST(UtilEntry, CutWithCellDataTablesAndNodeValues) {
    Fixture f;
    const size_t live = kz::kit::live_arrays();
    double zero = 0;
    xp_long nk = 0, nn = 0;
    xp_long *kept = nullptr, *a = nullptr, *b = nullptr;
    xp_long counts[7], lengths[7];
    xp_long* conn[7];
    xp_long tab_n[3 * 7];
    xp_long* tab_l[3 * 7];
    ASSERT_EQ(UTILcut(&f.info, f.val.data(), 4, 0, &zero, 0.5, -1, &nk, &kept, &nn, &a, &b, counts, conn, lengths,
                      tab_n, tab_l),
              1);
    // x <= 0.5: pieces of the first cube's tetrahedra and of the first surface triangle
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(tab_n[0 * 7 + 0], counts[0]);
    EXPECT_EQ(tab_n[2 * 7 + 0], 0);
    EXPECT_EQ(tab_n[1 * 7 + 4], counts[4]);
    EXPECT_EQ(lengths[0], counts[0] * 4);
    for (xp_long i = 0; i < tab_n[0]; ++i) EXPECT_LT(tab_l[0][i], 6);
    // output coordinates and values: kept nodes, then the new ones at x = 0.5
    std::vector<float> coord((nk + nn) * 3), values(nk + nn), t(nn);
    ASSERT_EQ(UTILget_coord_list(nk, kept, 3, f.info.coord.data(), coord.data()), 1);
    ASSERT_EQ(UTILget_param(nn, 4, f.val.data(), 0.5, a, b, t.data()), 1);
    ASSERT_EQ(UTILeval_coord(&f.info, nn, a, b, t.data(), coord.data() + nk * 3), 1);
    const xp_long bytes = UTILget_data_list(nk, kept, f.val.data(), 1, 4, values.data());
    EXPECT_EQ(bytes, nk * 4);
    ASSERT_EQ(UTILeval_param(nn, a, b, t.data(), f.val.data(), 1, 4, values.data(), bytes), 1);
    for (xp_long i = 0; i < nk + nn; ++i) {
        EXPECT_LE(coord[i * 3], 0.5f);
        EXPECT_FLOAT_EQ(values[i], coord[i * 3]);
    }
    free(kept);
    for (void* q : {(void*)a, (void*)b}) ARRfree(q);
    for (int s = 0; s < 7; ++s) ARRfree(conn[s]);
    for (int i = 0; i < 21; ++i) ARRfree(tab_l[i]);
    EXPECT_EQ(kz::kit::live_arrays(), live);
    EXPECT_EQ(UTILcut(&f.info, f.val.data(), 4, 0, &zero, 0.5, 0, &nk, &kept, &nn, &a, &b, counts, conn, lengths,
                      nullptr, nullptr),
              0);
}

TEST(UtilEntry, ContourIsolineFacesAndThinRoutines) {
    Fixture f;
    const size_t live = kz::kit::live_arrays();
    double zero = 0;

    // a band of the two cubes: its volume is its width
    xp_long n1 = 0, n2 = 0, counts[6], lengths[6];
    void *plain = nullptr, *x1, *x2, *x3, *x20, *x22;
    xp_long* conn[6];
    float* coords = nullptr;
    ASSERT_EQ(UTILcontour(&f.info, f.val.data(), 4, 0, &zero, 0.5, 1.25, &n1, &plain, &n2, &x1, &x2, &x3, counts,
                          conn, lengths, 3, &coords, nullptr, &x20, nullptr, &x22),
              1);
    EXPECT_EQ(counts[3], 0);
    EXPECT_GT(counts[0], 0);
    for (xp_long i = 0; i < lengths[0]; ++i) EXPECT_LT(conn[0][i], n1 + n2);
    for (xp_long i = 0; i < n1 + n2; ++i) {
        EXPECT_GE(coords[i * 3], 0.5f - 1e-6f);
        EXPECT_LE(coords[i * 3], 1.25f + 1e-6f);
    }
    free(plain);
    ARRfree(coords);
    for (int s = 0; s < 6; ++s) ARRfree(conn[s]);

    // iso-lines of the surface set only
    xp_long np = 0, nl = 0, len = 0;
    xp_long *a = nullptr, *b = nullptr, *lc = nullptr;
    ASSERT_EQ(UTILisoline(&f.info, f.val.data(), 4, 0, &zero, 0.5, &np, &a, &b, &nl, &lc, &len, 0, 0), 1);
    EXPECT_EQ(nl, 1);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(np, 2);
    for (void* q : {(void*)a, (void*)b, (void*)lc}) ARRfree(q);

    // external faces of one tetrahedron, with the room for result sets respected
    const int fn[4] = {3, 3, 3, 3};
    const xp_long ft[12] = {1, 2, 0, 2, 3, 0, 3, 1, 0, 1, 3, 2};
    const xp_long tet[4] = {0, 1, 2, 3};
    int nsets = 0, types[5];
    xp_long nf[5], lens[5];
    xp_long *cells[5], *faces[5];
    ASSERT_EQ(UTILexternal_faces(4, 1, 4, tet, 4, fn, fn, ft, 5, &nsets, nf, types, cells, faces, lens), 1);
    EXPECT_EQ(nsets, 1);
    EXPECT_EQ(types[0], 3);
    EXPECT_EQ(nf[0], 4);
    EXPECT_EQ(lens[0], 12);
    EXPECT_EQ(faces[0][0], 1);
    ARRfree(cells[0]);
    ARRfree(faces[0]);
    EXPECT_EQ(UTILexternal_faces(4, 1, 4, tet, 4, fn, fn, ft, 0, &nsets, nf, types, cells, faces, lens), 0);
    EXPECT_EQ(kz::kit::live_arrays(), live);

    // copy of listed cells, refusing a cell outside the source
    const float src[6] = {1, 2, 3, 4, 5, 6};
    const xp_long list[2] = {2, 0};
    float dst[4];
    ASSERT_EQ(UTILcopy_array_list(3, 2, 4, src, 2, list, dst), 1);
    EXPECT_EQ(std::vector<float>(dst, dst + 4), (std::vector<float>{5, 6, 1, 2}));
    const xp_long bad[1] = {3};
    EXPECT_EQ(UTILcopy_array_list(3, 2, 4, src, 1, bad, dst), 0);

    // cell-to-node over a set of the mesh information, and the fill
    std::vector<float> cellv(6, 2.0f), nodes(f.info.nnodes, 0.0f);
    ASSERT_EQ(UTILcell_to_node(&f.info, 0, 4, cellv.data(), 1, 0, &zero, 1, nodes.data(), nullptr, nullptr), 1);
    EXPECT_EQ(nodes[0], 2.0f);
    EXPECT_EQ(nodes[2], 0.0f);  // a node of the second cube only
    EXPECT_EQ(UTILcell_to_node(&f.info, 3, 4, cellv.data(), 1, 0, &zero, 1, nodes.data(), nullptr, nullptr), 0);
    int16_t s3[3];
    ASSERT_EQ(UTILinit_array(s3, 3, 2, 7.6), 1);
    EXPECT_EQ(s3[2], 8);

    // glyphs only for float 3-vectors
    std::vector<float> vec(f.info.nnodes * 3, 1.0f), out(f.info.nnodes * 2 * 3), outv(f.info.nnodes * 2);
    const float glyph[6] = {0, 0, 0, 1, 0, 0};
    const int ones[3] = {1, 1, 1};
    EXPECT_EQ(UTILglyph_func(&f.info, 4, 3, vec.data(), 0, nullptr, 3, 3, vec.data(), vec.data(), 1, 0, 0, 1.0, ones,
                             nullptr, 2, 3, glyph, nullptr, 3, out.data(), outv.data()),
              1);
    EXPECT_NEAR(outv[0], std::sqrt(3.0f), 1e-6);
    EXPECT_EQ(UTILglyph_func(&f.info, 5, 3, vec.data(), 0, nullptr, 3, 3, vec.data(), vec.data(), 1, 0, 0, 1.0, ones,
                             nullptr, 2, 3, glyph, nullptr, 3, out.data(), outv.data()),
              0);
    EXPECT_EQ(UTILisosurf(nullptr, f.val.data(), 4, 0, &zero, 0.5, &np, &a, &b, &nl, &lc, nullptr, &np, &lc, nullptr,
                          nullptr, nullptr),
              0);
}

// The ends of a long list (the parts the check is split into on the threads) are checked every one: an end beyond
// the mesh or negative, first, at a part's edge, in the middle or last, has the list refused before anything is
// written.
TEST(UtilEntry, EveryEndOfALongListIsChecked) {
    Fixture f;
    const xp_long n = 300001;
    std::vector<xp_long> a(static_cast<size_t>(n), 0), b(static_cast<size_t>(n), 1);
    std::vector<float> t(static_cast<size_t>(n), 0.5f), p(static_cast<size_t>(3 * n), -1.0f);
    ASSERT_EQ(UTILeval_coord(&f.info, n, a.data(), b.data(), t.data(), p.data()), 1);
    EXPECT_FLOAT_EQ(p[3 * (n - 1)], 0.5f);
    for (xp_long at : {xp_long{0}, xp_long{1} << 15, n / 2, n - 1})
        for (xp_long bad : {xp_long{f.info.nnodes}, xp_long{-1}})
            for (std::vector<xp_long>* ends : {&a, &b}) {
                SCOPED_TRACE(testing::Message() << "end " << bad << " at " << at << " of list "
                                                << (ends == &a ? "a" : "b"));
                std::fill(p.begin(), p.end(), -1.0f);
                (*ends)[static_cast<size_t>(at)] = bad;
                EXPECT_EQ(UTILeval_coord(&f.info, n, a.data(), b.data(), t.data(), p.data()), 0);
                EXPECT_EQ(UTILget_param_coord(&f.info, n, 4, f.val.data(), 0.5, a.data(), b.data(), t.data(), p.data()),
                          0);
                EXPECT_EQ(std::count(p.begin(), p.end(), -1.0f), 3 * n);
                a[static_cast<size_t>(at)] = 0;
                b[static_cast<size_t>(at)] = 1;
            }
}
