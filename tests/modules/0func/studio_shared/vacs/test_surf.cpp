// Transforms, imported surfaces, primitive solids, pick displays, graph data and the surface offset.
#include <cstring>
#include <string>

#include "modules/0func/studio_shared/vacs_fixture.h"

namespace {

// V text defining one group and one object for each family of calls tested below. Many array
// lengths are written in terms of sibling members, such as coord[nnodes][3], so storing a count
// also sets the length of the arrays that depend on it. That is why the tests set sizes before
// they fetch arrays. Renaming a member here breaks the calls that look it up by name.
const char* kSurfGroups = R"V(
group Kframe { Xform xform; int divide; };
group Kanim { int nanim; Kframe frame[3]; group frame_noxf { int divide; }; };
Kanim anim;
group Kmatrix { float trans[3]; float matrix[16]; double scale; };
Kmatrix placement;
Xform view;
group Kbare { float mat[16]; };
Kbare bare;
group Ksurfbase { int nnodes = 0; int ntri = 0; float coord[nnodes][3]; float extents[6]; int tri_list[ntri][3]; };
group Kmultisurf { int used[10]; Ksurfbase surfbase[10]; int all_nnodes; int all_ntri; float all_extents[6]; };
Kmultisurf multi;
group Kpick { int visible[3]; int type; int npick; float picks[6]; double pick_radii; };
Kpick surfdraw;
group Kprimbase {
  int nnodes; int ntetra; int nprism; int nhexa; float coord[nnodes][3]; float extents[6];
  int tetra_list[ntetra][4]; int prism_list[nprism][6]; int hexa_list[nhexa][8];
  float local_xvec[3]; float local_yvec[3]; float local_zvec[3];
  int cent_nnodes; int cent_nlines; float cent_base[3]; float cent_coord[cent_nnodes][3];
  float cent_color[cent_nnodes][3]; int cent_lists[cent_nlines][2];
  int disp_nnodes; int disp_nlines; float disp_base[3]; float disp_coord[disp_nnodes][3];
  float disp_color[disp_nnodes][3]; int disp_lists[disp_nlines][2];
};
Kprimbase prim;
group Kgraph { int npnt = 0; int no; float xval[npnt]; float yval[npnt]; };
group Kgdraw { int ndata; string title; string xlabel; string ylabel; string datalab[ndata]; Kgraph data[ndata]; };
Kgdraw gdraw;
group Ksurfoff {
  double basesize; double pointsize; float local_xvec[3]; float local_yvec[3]; float local_zvec[3];
  int axis_on; int axis_num; float axis_coord[6];
  int cent_nnodes; int cent_nlines; double cent_point; float cent_base[3]; float cent_coord[cent_nnodes][3];
  float cent_color[cent_nnodes][3]; int cent_lists[cent_nlines][2];
  int disp_nnodes; int disp_nlines; double disp_point; float disp_base[3]; float disp_coord[disp_nnodes][3];
  float disp_color[disp_nnodes][3]; int disp_lists[disp_nlines][2];
  float local_xvec_org[3]; float local_yvec_org[3]; float local_zvec_org[3]; float cent_base_org[3];
};
Ksurfoff surfoff;
)V";

class Surf : public VacsTest {
protected:
    // The base SetUp has to run first, because load() adds the groups to the object manager that
    // it prepares.
    void SetUp() override {
        VacsTest::SetUp();
        load(kSurfGroups);
    }
    // Compares exactly, without a tolerance, so the expected values must be representable results.
    // The length comes from the list: it may hold at most N values, and a shorter one checks just
    // the leading elements.
    template <size_t N>
    static bool same(const float (&a)[N], std::initializer_list<float> b) {
        return std::equal(b.begin(), b.end(), a);
    }
};

// Stores a set of transforms, reads them back and compares them bit for bit, then checks two
// special cases: a setter that leaves part of the transform alone, and a getter that fails but
// still fills its outputs.
TEST_F(Surf, TransformsRoundTripAndDefaultReadsPreset) {
    OMobj_id a = obj("anim");
    float m[16], x[3], c[3], o[3], d[3], m2[16], x2[3], c2[3], o2[3], d2[3];
    // fill() continues one counter across calls, so m gets 1.5 to 16.5, x gets 17.5 to 19.5 and so
    // on. Since no two arrays share a value, a call that swapped two of them would fail the
    // comparison.
    fill(m, 16), fill(x, 3), fill(c, 3), fill(o, 3), fill(d, 3);
    ASSERT_EQ(KZvacs_set_anim_xform(a, 2, m, x, c, o, d), 1);
    ASSERT_EQ(KZvacs_get_anim_xform(a, 2, m2, x2, c2, o2, d2), 1);
    EXPECT_EQ(0, std::memcmp(m, m2, sizeof m));
    EXPECT_EQ(0, std::memcmp(x, x2, sizeof x));
    EXPECT_EQ(0, std::memcmp(c, c2, sizeof c));
    EXPECT_EQ(0, std::memcmp(o, o2, sizeof o));
    EXPECT_EQ(0, std::memcmp(d, d2, sizeof d));
    // Frame indexes start at 0 and the group has frame[3], so 2 is the last valid index and 3 is
    // refused.
    EXPECT_EQ(KZvacs_get_anim_xform(a, 3, m2, x2, c2, o2, d2), -1);
    int n;
    ASSERT_EQ(KZvacs_set_anim_divide(a, 1, 5), 1);
    ASSERT_EQ(KZvacs_get_anim_divide(a, 1, &n), 1);
    EXPECT_EQ(n, 5);
    ASSERT_EQ(KZvacs_set_anim_nanim(a, 3), 1);
    ASSERT_EQ(KZvacs_get_anim_nanim(a, &n), 1);
    EXPECT_EQ(n, 3);

    OMobj_id p = obj("placement");
    const float scale = 0.1f;
    float s2;
    ASSERT_EQ(KZvacs_set_matrix_value(p, x, m, &scale), 1);
    // The member is a double but the value arrives as a float, so it holds 0.1f widened and not
    // the double 0.1. Comparing with a plain 0.1 would fail. Narrowing it again gives back exactly
    // 0.1f.
    EXPECT_EQ(getr(p, "scale"), static_cast<double>(0.1f));
    ASSERT_EQ(KZvacs_get_matrix_value(p, x2, m2, &s2), 1);
    EXPECT_EQ(s2, 0.1f);
    EXPECT_EQ(0, std::memcmp(m, m2, sizeof m));

    OMobj_id v = obj("view");
    ASSERT_EQ(KZvacs_set_default_xform_detail(v, m, x, c, o, d), 1);
    // New values go into m, x and c while o and d keep the old ones. The shorter setter below
    // takes just the first three, so the detailed getter must return new values for those and the
    // earlier ones for the rest.
    fill(m, 16), fill(x, 3), fill(c, 3);
    ASSERT_EQ(KZvacs_set_default_xform(v, m, x, c), 1);
    ASSERT_EQ(KZvacs_get_default_xform_detail(v, m2, x2, c2, o2, d2), 1);
    EXPECT_EQ(0, std::memcmp(m, m2, sizeof m));
    EXPECT_EQ(0, std::memcmp(c, c2, sizeof c));
    EXPECT_EQ(0, std::memcmp(o, o2, sizeof o));  // the earlier ocenter and dcenter stay
    EXPECT_EQ(0, std::memcmp(d, d2, sizeof d));
    // This object is a Kmatrix and not an Xform, so the getter reports -1, yet it still writes a
    // usable preset into the outputs: an identity matrix with zero translation and centre.
    EXPECT_EQ(KZvacs_get_default_xform(obj("placement"), m2, x2, c2), -1);
    // Four diagonal ones plus the off-diagonal m2[1], which is 0, give 4.
    EXPECT_EQ(m2[0] + m2[5] + m2[10] + m2[15] + m2[1], 4.0f);
    EXPECT_EQ(x2[2] + c2[0], 0.0f);
}

// Fills a few slots of a multi-surface group, merges the used ones into totals, resets the group,
// and then round-trips the pick display record.
TEST_F(Surf, SlotsRefreshResetAndPickDisplay) {
    OMobj_id g = obj("multi");
    ASSERT_EQ(KZvacs_set_multisurfbase_init(g), 1);
    // A nonzero entry marks a slot as used, whatever its value: the 1 in slot 2 and the 7 in slot
    // 7 give a count of 2.
    int used[10] = {0, 0, 1, 0, 0, 0, 0, 7, 0, 0}, u2[10], count = -1;
    const float b2[6] = {0, 0, 0, 1, 1, 1}, b7[6] = {-1, 0.5f, 0.5f, 0.5f, 2, 3};
    ASSERT_EQ(KZvacs_set_multisurfbase_size(g, 2, 4, 2), 1);
    ASSERT_EQ(KZvacs_set_multisurfbase_size(g, 7, 3, 1), 1);
    // Slot 5 gets large counts but stays unmarked in used, so if the refresh included it the
    // totals would be far off.
    ASSERT_EQ(KZvacs_set_multisurfbase_size(g, 5, 100, 100), 1);  // not in use
    ASSERT_EQ(KZvacs_set_multisurfbase_extents(g, 2, b2), 1);
    ASSERT_EQ(KZvacs_set_multisurfbase_extents(g, 7, b7), 1);
    float* coord;
    int* tri;
    ASSERT_EQ(KZvacs_setp_multisurfbase_coord(g, 2, &coord), 1);
    ASSERT_EQ(KZvacs_setp_multisurfbase_trilist(g, 2, &tri), 1);
    // These are the last elements of each array: 4 nodes times 3 gives index 11, and 2 triangles
    // times 3 gives index 5. Writing at the end shows that the arrays have the full length implied
    // by the sizes set above.
    coord[11] = 5.5f, tri[5] = 3;
    // The written arrays are released before they are fetched again for reading. Each fetched
    // array needs its own release, since the fixture checks for arrays still held.
    KZvacs_free_array(coord), KZvacs_free_array(tri);
    ASSERT_EQ(KZvacs_getp_multisurfbase_coord(g, 2, &coord), 1);
    ASSERT_EQ(KZvacs_getp_multisurfbase_trilist(g, 2, &tri), 1);
    EXPECT_EQ(coord[11] + tri[5], 8.5f);
    KZvacs_free_array(coord), KZvacs_free_array(tri);
    ASSERT_EQ(KZvacs_set_multisurfbase_used(g, used), 1);
    ASSERT_EQ(KZvacs_get_multisurfbase_used(g, u2, &count), 1);
    EXPECT_EQ(count, 2);
    // The totals are not updated by the slot setters' callers here, so the refresh must come after
    // the sizes, extents and used flags are in place.
    ASSERT_EQ(KZvacs_set_multisurfbase_refresh(g), 1);
    int nn, nt;
    float box[6];
    ASSERT_EQ(KZvacs_get_multisurfbase_allsize(g, &nn, &nt, box), 1);
    // Slots 2 and 7 add up to 4 + 3 = 7 nodes and 2 + 1 = 3 triangles, packed as 7 * 10 + 3 = 73.
    EXPECT_EQ(nn * 10 + nt, 73);
    // The merged box takes the smaller minimum and the larger maximum on each axis. For x, min(0,
    // -1) = -1 and max(1, 0.5) = 1; for z, min(0, 0.5) = 0 and max(1, 3) = 3.
    EXPECT_TRUE(same(box, {-1, 0, 0, 1, 2, 3}));

    ASSERT_EQ(KZvacs_set_multisurfbase_init(g), 1);
    ASSERT_EQ(KZvacs_get_multisurfbase_size(g, 7, &nn, &nt), 1);
    EXPECT_EQ(nn + nt, 0);
    ASSERT_EQ(KZvacs_get_multisurfbase_extents(g, 7, box), 1);
    // A reset slot gets the unit box and not an all-zero one, although its counts are zero.
    EXPECT_TRUE(same(box, {0, 0, 0, 1, 1, 1}));
    ASSERT_EQ(KZvacs_get_multisurfbase_used(g, u2, &count), 1);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(KZvacs_get_multisurfbase_allsize(g, &nn, &nt, box), 1);
    EXPECT_EQ(nn + nt, 0);
    // The pick display group has none of the surface slots, so calls meant for a multi-surface
    // group return -1.
    EXPECT_EQ(KZvacs_set_multisurfbase_init(obj("surfdraw")), -1);
    EXPECT_EQ(KZvacs_set_multisurfbase_refresh(obj("surfdraw")), -1);
    EXPECT_EQ(KZvacs_get_multisurfbase_used(obj("surfdraw"), u2, &count), -1);
    EXPECT_EQ(count, 0);

    OMobj_id d = obj("surfdraw");
    int vis[3] = {1, 0, 1}, v2[3], type, npick;
    // The radius is stored as a double; 0.25 is exact in binary, so it survives both conversions
    // unchanged.
    float picks[6], p2[6], radius = 0.25f, r2;
    fill(picks, 6);
    ASSERT_EQ(KZvacs_set_surfdraw_param(d, vis, 2, 1, picks, &radius), 1);
    ASSERT_EQ(KZvacs_get_surfdraw_param(d, v2, &type, &npick, p2, &r2), 1);
    EXPECT_EQ(0, std::memcmp(vis, v2, sizeof vis));
    EXPECT_EQ(0, std::memcmp(picks, p2, sizeof picks));
    EXPECT_EQ(type * 10 + npick, 21);
    EXPECT_EQ(r2, 0.25f);
}

// Covers a solid with a single hexahedron: its element lists, the centre and display marker
// arrays, and what a reset clears or keeps.
TEST_F(Surf, PrimitiveSolidArraysAndReset) {
    OMobj_id g = obj("prim");
    // The counts are nodes, tetrahedra, prisms and hexahedra, in that order, so 8 and 1 pack into
    // 8 * 1000 + 1 = 8001.
    ASSERT_EQ(KZvacs_set_primbase_size(g, 8, 0, 0, 1), 1);
    int q[4];
    ASSERT_EQ(KZvacs_get_primbase_size(g, &q[0], &q[1], &q[2], &q[3]), 1);
    EXPECT_EQ(q[0] * 1000 + q[3], 8001);
    int *hexa, *tetra, *prism;
    float* coord;
    ASSERT_EQ(KZvacs_setp_primbase_hexalist(g, &hexa), 1);
    ASSERT_EQ(KZvacs_setp_primbase_coord(g, &coord), 1);
    // The last elements again: one hexahedron has 8 node numbers and 8 nodes have 24 coordinates.
    hexa[7] = 7, coord[23] = 2.5f;
    KZvacs_free_array(hexa), KZvacs_free_array(coord);
    ASSERT_EQ(KZvacs_getp_primbase_hexalist(g, &hexa), 1);
    ASSERT_EQ(KZvacs_getp_primbase_coord(g, &coord), 1);
    EXPECT_EQ(hexa[7] + coord[23], 9.5f);
    KZvacs_free_array(hexa), KZvacs_free_array(coord);
    // Both lists have zero length here. Fetching an empty array still succeeds, for reading and
    // for writing, and the result can be passed to the release call like any other.
    ASSERT_EQ(KZvacs_getp_primbase_tetralist(g, &tetra), 1);
    ASSERT_EQ(KZvacs_getp_primbase_prismlist(g, &prism), 1);
    KZvacs_free_array(tetra), KZvacs_free_array(prism);
    ASSERT_EQ(KZvacs_setp_primbase_tetralist(g, &tetra), 1);
    ASSERT_EQ(KZvacs_setp_primbase_prismlist(g, &prism), 1);
    KZvacs_free_array(tetra), KZvacs_free_array(prism);
    float e[6], e2[6];
    fill(e, 6);
    ASSERT_EQ(KZvacs_set_primbase_extents(g, e), 1);
    ASSERT_EQ(KZvacs_get_primbase_extents(g, e2), 1);
    EXPECT_EQ(0, std::memcmp(e, e2, sizeof e));
    float base[3] = {1, 2, 3}, b2[3];
    // The two markers get different counts, so a call that used the sizes of the wrong one would
    // return arrays of the wrong length.
    ASSERT_EQ(KZvacs_set_primbase_cent_size(g, 2, 1, base), 1);
    ASSERT_EQ(KZvacs_set_primbase_disp_size(g, 3, 2, base), 1);
    float *mc, *col;
    int* lines;
    ASSERT_EQ(KZvacs_setp_primbase_disp_array(g, &mc, &col, &lines), 1);
    // With 3 nodes and 2 lines, index 8 ends the coordinates and colours and index 3 ends the line
    // pairs. The values 1, 2 and 3 are packed below as 123, which shows that the three arrays are
    // not mixed up.
    mc[8] = 1, col[8] = 2, lines[3] = 3;
    KZvacs_free_array(mc), KZvacs_free_array(col), KZvacs_free_array(lines);
    ASSERT_EQ(KZvacs_getp_primbase_disp_array(g, &mc, &col, &lines), 1);
    EXPECT_EQ(mc[8] * 100 + col[8] * 10 + lines[3], 123);
    KZvacs_free_array(mc), KZvacs_free_array(col), KZvacs_free_array(lines);
    ASSERT_EQ(KZvacs_setp_primbase_cent_array(g, &mc, &col, &lines), 1);
    KZvacs_free_array(mc), KZvacs_free_array(col), KZvacs_free_array(lines);
    ASSERT_EQ(KZvacs_getp_primbase_cent_array(g, &mc, &col, &lines), 1);
    KZvacs_free_array(mc), KZvacs_free_array(col), KZvacs_free_array(lines);

    ASSERT_EQ(KZvacs_set_primbase_init(g), 1);
    int n1, n2;
    float x[3], y[3], z[3];
    ASSERT_EQ(KZvacs_get_primbase_size(g, &q[0], &q[1], &q[2], &q[3]), 1);
    EXPECT_EQ(q[0] + q[1] + q[2] + q[3], 0);
    ASSERT_EQ(KZvacs_get_primbase_localvec(g, x, y, z), 1);
    // The local axes were not set earlier in this test, so the unit vectors come from the reset
    // itself.
    EXPECT_TRUE(same(x, {1, 0, 0}) && same(y, {0, 1, 0}) && same(z, {0, 0, 1}));
    ASSERT_EQ(KZvacs_get_primbase_cent_size(g, &n1, &n2, b2), 1);
    EXPECT_EQ(n1 + n2 + b2[0] + b2[2], 0);
    ASSERT_EQ(KZvacs_get_primbase_disp_size(g, &n1, &n2, b2), 1);
    EXPECT_EQ(n1 + n2 + b2[1], 0);
    ASSERT_EQ(KZvacs_get_primbase_extents(g, e2), 1);
    EXPECT_EQ(0, std::memcmp(e, e2, sizeof e));  // the box is kept
    EXPECT_EQ(KZvacs_set_primbase_init(obj("surfdraw")), -1);

    // The same pick group serves the surface and the primitive display calls. Here type 4, 2 picks
    // and radius 2 combine to 40 + 2 + 2 = 44.
    OMobj_id d = obj("surfdraw");
    int vis[3] = {0, 1, 1}, v2[3], type, npick;
    float picks[6], p2[6], r = 2.0f, r2;
    fill(picks, 6);
    ASSERT_EQ(KZvacs_set_primdraw_param(d, vis, 4, 2, picks, &r), 1);
    ASSERT_EQ(KZvacs_get_primdraw_param(d, v2, &type, &npick, p2, &r2), 1);
    EXPECT_EQ(type * 10 + npick + r2, 44.0f);
    EXPECT_EQ(0, std::memcmp(picks, p2, sizeof picks));
}

// Checks title truncation, point arrays addressed by graph index, generated labels and a reset to
// zero graphs.
TEST_F(Surf, GraphTextsPointsAndLabels) {
    OMobj_id g = obj("gdraw");
    // Longer than the 64-byte buffer used for reading, so the getter must cut it to 63 characters
    // and a terminating zero.
    const std::string longtitle(80, 't');
    ASSERT_EQ(KZvacs_set_gdraw_main(g, 3, longtitle.c_str(), "x", "y"), 1);
    int n;
    char title[64], xl[64], yl[64];
    ASSERT_EQ(KZvacs_get_gdraw_main(g, &n, title, xl, yl), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(title), std::string(63, 't'));
    EXPECT_STREQ(yl, "y");
    ASSERT_EQ(KZvacs_set_gdraw_data_npnt(g, 2, 4), 1);
    ASSERT_EQ(KZvacs_get_gdraw_data_npnt(g, 2, &n), 1);
    EXPECT_EQ(n, 4);
    float *xv, *yv;
    // The 6 is stored in the graph's no member and is separate from the 4 points set above, so
    // index 3 is still the last point. Reading back gives 6 + 1.5 + 2.5 = 10.
    ASSERT_EQ(KZvacs_setp_gdraw_data_points(g, 2, 6, &xv, &yv), 1);
    xv[3] = 1.5f, yv[3] = 2.5f;
    KZvacs_free_array(xv), KZvacs_free_array(yv);
    int no;
    ASSERT_EQ(KZvacs_getp_gdraw_data_points(g, 2, &no, &xv, &yv), 1);
    EXPECT_EQ(no + xv[3] + yv[3], 10.0f);
    KZvacs_free_array(xv), KZvacs_free_array(yv);
    // With three graphs the valid indexes are 0 to 2.
    EXPECT_EQ(KZvacs_getp_gdraw_data_points(g, 3, &no, &xv, &yv), -1);
    ASSERT_EQ(KZvacs_set_gdraw_label_refresh(g), 1);
    char* text = nullptr;
    ASSERT_EQ(OMget_str_array_val(obj("gdraw.datalab"), 2, &text, 0), 1);
    // Labels count from one and are padded to two digits, so index 2 becomes 03.
    EXPECT_STREQ(text, "Graph No.03");
    // The string is owned by the caller and comes from the C heap, so it is released with free and
    // not with the kit array call.
    std::free(text);
    ASSERT_EQ(KZvacs_set_gdraw_init(g), 1);
    ASSERT_EQ(KZvacs_get_gdraw_main(g, &n, title, xl, yl), 1);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(title, "");
    // With zero graphs there is no label to write, and the refresh still succeeds.
    ASSERT_EQ(KZvacs_set_gdraw_label_refresh(g), 1);
}

// Derives a default offset frame and its markers from a bounding box, checks that a group with too
// little room is refused, and then resets the frame.
TEST_F(Surf, SurfaceOffsetResetAndDefaultFromABox) {
    OMobj_id g = obj("surfoff");
    const float xo[3] = {0.5f, 0.5f, 0}, co[3] = {9, 8, 7};
    // Values unlike any default are stored first, so the later check can tell whether building the
    // default frame overwrote them.
    ASSERT_EQ(KZvacs_set_surfoff_original_data(g, xo, xo, xo, co), 1);
    const float box[6] = {0, 0, 0, 10, 20, 40}, factor = 1.0f;
    ASSERT_EQ(KZvacs_set_surfoff_defaultset(box, &factor, g), 1);
    float bs, ps, x[3], y[3], z[3], ax[6], pt, base[3];
    int on, num, nn, nl;
    ASSERT_EQ(KZvacs_get_surfoff_localvec(g, &bs, &ps, x, y, z), 1);
    // The base size is the longest side of the box, 40 of 10, 20 and 40, with a factor of 1. The
    // point size of 0.8 is a fiftieth of that.
    EXPECT_EQ(bs, 40.0f);
    EXPECT_EQ(ps, 0.8f);
    EXPECT_TRUE(same(z, {0, 0, 1}));
    ASSERT_EQ(KZvacs_get_surfoff_axis(g, &on, &num, ax), 1);
    EXPECT_EQ(on * 10 + num, 10);
    // The axis is a vertical line through the middle of the box in x and y, running from its
    // lowest z to its highest.
    EXPECT_TRUE(same(ax, {5, 10, 0, 5, 10, 40}));
    ASSERT_EQ(KZvacs_get_surfoff_cent_size(g, &nn, &nl, &pt, base), 1);
    // The centre marker has 6 nodes and 14 lines, packed as 6 * 100 + 14. The display marker below
    // packs 78 nodes and 72 lines the same way.
    EXPECT_EQ(nn * 100 + nl, 614);
    EXPECT_EQ(pt, 50.0f);
    EXPECT_TRUE(same(base, {5, 10, 20}));
    ASSERT_EQ(KZvacs_get_surfoff_disp_size(g, &nn, &nl, &pt, base), 1);
    EXPECT_EQ(nn * 100 + nl, 7872);
    EXPECT_EQ(pt, 110.0f);
    // The display marker sits above the box: its top at 40 plus 4, a tenth of the longest side.
    EXPECT_TRUE(same(base, {5, 10, 44}));
    float *mc, *col;
    int* lines;
    ASSERT_EQ(KZvacs_getp_surfoff_cent_array(g, &mc, &col, &lines), 1);
    // Marker coordinates are relative to the marker's base, which is why the lower apex is
    // negative although the base lies at z 20. Index 2 is the z of the first node and index 17
    // that of the sixth.
    EXPECT_EQ(mc[2], -10.0f);  // the diamond's lower apex at half of 20
    EXPECT_EQ(mc[17], 10.0f);
    EXPECT_EQ(lines[27], 4);
    KZvacs_free_array(mc), KZvacs_free_array(col), KZvacs_free_array(lines);
    ASSERT_EQ(KZvacs_getp_surfoff_disp_array(g, &mc, &col, &lines), 1);
    EXPECT_EQ(mc[3], 20.0f);  // tip of the x arrow at half of 40
    KZvacs_free_array(mc), KZvacs_free_array(col), KZvacs_free_array(lines);
    float ox[3], oy[3], oz[3], ob[3];
    ASSERT_EQ(KZvacs_get_surfoff_original_data(g, ox, oy, oz, ob), 1);
    EXPECT_TRUE(same(ob, {9, 8, 7}));  // the load-time frame is left alone

    // markers whose arrays are too short for the glyphs are refused
    ASSERT_EQ(KZvacs_set_surfoff_cent_size(g, 6, 14, &pt, base), 1);
    ASSERT_EQ(KZvacs_setp_surfoff_cent_array(g, &mc, &col, &lines), 1);
    KZvacs_free_array(mc), KZvacs_free_array(col), KZvacs_free_array(lines);
    // The derived group fixes the line list at 3 pairs, so raising cent_nlines cannot lengthen it.
    // The centre marker needs 14 pairs, and the call has to fail.
    load("group ShortOff : Ksurfoff { int cent_lists[3][2]; }; ShortOff shortoff;");
    EXPECT_EQ(KZvacs_set_surfoff_defaultset(box, &factor, obj("shortoff")), -1);

    ASSERT_EQ(KZvacs_set_surfoff_init(g), 1);
    ASSERT_EQ(KZvacs_get_surfoff_localvec(g, &bs, &ps, x, y, z), 1);
    // A base size of 10 and a point size of 1 pack into 10 * 10 + 1 = 101.
    EXPECT_EQ(bs * 10 + ps, 101.0f);
    EXPECT_TRUE(same(x, {1, 0, 0}));
    ASSERT_EQ(KZvacs_get_surfoff_axis(g, &on, &num, ax), 1);
    EXPECT_EQ(on + num, 0);
    EXPECT_TRUE(same(ax, {0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(KZvacs_get_surfoff_cent_size(g, &nn, &nl, &pt, base), 1);
    EXPECT_EQ(nn + nl + pt, 0);
    ASSERT_EQ(KZvacs_get_surfoff_disp_size(g, &nn, &nl, &pt, base), 1);
    // Both counts are zero, so the sum is the point value alone; unlike the centre marker's, it is
    // 110 after a reset.
    EXPECT_EQ(nn + nl + pt, 110.0f);
    ASSERT_EQ(KZvacs_get_surfoff_original_data(g, ox, oy, oz, ob), 1);
    // The reset also returns the load-time frame to unit axes and a zero base, which building the
    // default frame did not do.
    EXPECT_TRUE(same(oy, {0, 1, 0}) && same(ob, {0, 0, 0}));
    // This group shares many member names with the offset group but has no basesize, so it is
    // still refused.
    EXPECT_EQ(KZvacs_set_surfoff_init(obj("prim")), -1);
}

}  // namespace
