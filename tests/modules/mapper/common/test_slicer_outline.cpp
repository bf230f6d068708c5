// The outlines of ROI groups on images wide enough that runs of pixels without an edge are passed over a word at a
// time: the same segments, in the same order and colours, as every neighbour pair compared one by one, on both
// edge placements, for every group shown or one, with bytes outside the mask and edges at every column.
#include <random>

#include "mapper/common/slicer.h"
#include "modules/mapper/slicer_fixture.h"

using namespace slicer_test;

namespace {

struct Image {
    int32_t size[2];
    float extent[4];
    std::vector<unsigned char> px;
};

// Sparse rectangles of groups over a background of bytes the masks leave out (bit 7, and groups not shown).
Image blocks(int32_t nu, int32_t nv, unsigned seed) {
    Image im{{nu, nv}, {-3.0f, 5.0f, 40.0f, 17.5f}, std::vector<unsigned char>(static_cast<size_t>(nu * nv), 0)};
    std::mt19937 rng(seed);
    for (auto& b : im.px) b = rng() % 5 == 0 ? 0x80 : 0;
    for (int k = 0; k < 12; ++k) {
        const int32_t u0 = static_cast<int32_t>(rng() % nu), v0 = static_cast<int32_t>(rng() % nv);
        const int32_t w = 1 + static_cast<int32_t>(rng() % 11), h = 1 + static_cast<int32_t>(rng() % 5);
        // the first of group 3, the group shown alone below
        const unsigned char bits = static_cast<unsigned char>(k == 0 ? 0x04 : 1u << (rng() % 7));
        for (int32_t v = v0; v < std::min(nv, v0 + h); ++v)
            for (int32_t u = u0; u < std::min(nu, u0 + w); ++u) im.px[static_cast<size_t>(u + nu * v)] |= bits;
    }
    return im;
}

// Every neighbour pair compared in turn: the segments the outline must draw.
std::vector<Segment> pairwise(const Image& im, unsigned char mask, kz::slicer::Edges edges) {
    std::vector<Segment> out;
    const int32_t nu = im.size[0], nv = im.size[1];
    const double us = im.extent[0], vs = im.extent[1];
    auto add = [&](double u0, double v0, double u1, double v1, unsigned char a, unsigned char b) {
        Segment s{};
        s.p[0][0] = static_cast<float>(u0), s.p[0][1] = static_cast<float>(v0);
        s.p[1][0] = static_cast<float>(u1), s.p[1][1] = static_cast<float>(v1);
        const float* c = kz::slicer::segment_colour(a, b, kz::slicer::kFillPalette);
        std::copy(c, c + 3, s.rgb);
        out.push_back(s);
    };
    auto at = [&](int32_t u, int32_t v) { return static_cast<unsigned char>(im.px[static_cast<size_t>(u + nu * v)] & mask); };
    if (edges == kz::slicer::Edges::Cells) {
        const float du = (im.extent[2] - im.extent[0]) / static_cast<float>(nu);
        const float dv = (im.extent[3] - im.extent[1]) / static_cast<float>(nv);
        for (int32_t r = 0; r < nv; ++r)
            for (int32_t c = 0; c < nu; ++c) {
                if (c + 1 < nu && at(c, r) != at(c + 1, r))
                    add(us + (c + 1) * double{du}, vs + r * double{dv}, us + (c + 1) * double{du},
                        vs + (r + 1) * double{dv}, at(c, r), at(c + 1, r));
                if (r + 1 < nv && at(c, r) != at(c, r + 1))
                    add(us + c * double{du}, vs + (r + 1) * double{dv}, us + (c + 1) * double{du},
                        vs + (r + 1) * double{dv}, at(c, r), at(c, r + 1));
            }
    } else {
        const float du = (im.extent[2] - im.extent[0]) / static_cast<float>(nu - 1);
        const float dv = (im.extent[3] - im.extent[1]) / static_cast<float>(nv - 1);
        for (int32_t r = 0; r + 1 < nv; ++r)
            for (int32_t c = 0; c + 1 < nu; ++c) {
                if (at(c, r) != at(c + 1, r))
                    add(us + (c + 0.5) * du, vs + (r - 0.5) * dv, us + (c + 0.5) * du, vs + (r + 0.5) * dv, at(c, r),
                        at(c + 1, r));
                if (at(c, r) != at(c, r + 1))
                    add(us + (c - 0.5) * du, vs + (r + 0.5) * dv, us + (c + 0.5) * du, vs + (r + 0.5) * dv, at(c, r),
                        at(c, r + 1));
            }
    }
    return out;
}

}  // namespace

class SlicerOutlineTest : public SlicerTest {};

TEST_F(SlicerOutlineTest, WideImagesDrawTheSegmentsOfEveryNeighbourPair) {
    load("Field geo;");
    for (const int32_t nu : {9, 17, 45}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            const Image im = blocks(nu, 13, seed);
            for (const auto edges : {kz::slicer::Edges::Cells, kz::slicer::Edges::Centres}) {
                for (const unsigned char mask : {static_cast<unsigned char>(0x7F), static_cast<unsigned char>(0x04)}) {
                    SCOPED_TRACE(testing::Message() << "width " << nu << " seed " << seed << " mask " << int{mask}
                                                    << (edges == kz::slicer::Edges::Cells ? " cells" : " centres"));
                    ASSERT_EQ(kz::slicer::outline(im.px.data(), im.size, im.extent, mask, kz::slicer::kFillPalette,
                                                  edges, obj("geo")),
                              1);
                    const std::vector<Segment> want = pairwise(im, mask, edges), got = segments("geo");
                    ASSERT_FALSE(want.empty());
                    ASSERT_EQ(got.size(), want.size());
                    for (size_t i = 0; i < want.size(); ++i) {
                        for (int e = 0; e < 2; ++e)
                            for (int k = 0; k < 3; ++k) ASSERT_EQ(got[i].p[e][k], want[i].p[e][k]) << "segment " << i;
                        for (int k = 0; k < 3; ++k) ASSERT_EQ(got[i].rgb[k], want[i].rgb[k]) << "segment " << i;
                    }
                }
            }
        }
    }
}
