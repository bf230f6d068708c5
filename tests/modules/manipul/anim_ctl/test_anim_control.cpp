// Playback "anim_control": the view written at each step between key frames of the animation group.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

struct Frame {
    float scale = 1, angle = 0;  // rotation about z in degrees
    float x[3] = {0, 0, 0};
    float centre = 0;
    int divide = 10;
};

class AnimControl : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KanimForm anim; Xform view;");
        add("anim_control", "play", "in => <-.anim; xform => <-.view;");
        run();
    }
    void frames(const std::vector<Frame>& fs) {
        OMobj_id a = obj("anim");
        ASSERT_EQ(KZvacs_set_anim_nanim(a, static_cast<int>(fs.size())), 1);
        for (size_t i = 0; i < fs.size(); ++i) {
            const Frame& f = fs[i];
            const float c = std::cos(f.angle * 3.14159265f / 180) * f.scale, s = std::sin(f.angle * 3.14159265f / 180) * f.scale;
            const float m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, f.scale, 0, 0, 0, 0, 1};
            const float ce[3] = {f.centre, f.centre, f.centre}, o[3] = {f.centre, 0, 0}, d[3] = {0, 0, f.centre};
            ASSERT_EQ(KZvacs_set_anim_xform(a, static_cast<int>(i), m, f.x, ce, o, d), 1);
            ASSERT_EQ(KZvacs_set_anim_divide(a, static_cast<int>(i), f.divide), 1);
        }
    }
    struct Seen {
        float m[16], x[3], c[3], o[3], d[3];
    };
    Seen view() {
        Seen v{};
        EXPECT_EQ(KZvacs_get_default_xform_detail(obj("view"), v.m, v.x, v.c, v.o, v.d), 1);
        return v;
    }
    // Runs step s; the update's result.
    int step(int s, int interpolate = 0) {
        set("play.interpolate", interpolate);
        set("play.stepno", s);
        int result = -99;
        for (auto& r : run())
            if (r.name == "play") result = r.result;
        return result;
    }
    // Puts a marker into the view so that an untouched view can be told.
    void mark_view() {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, x[3] = {-99, -99, -99}, z[3] = {0, 0, 0};
        ASSERT_EQ(KZvacs_set_default_xform_detail(obj("view"), m, x, z, z, z), 1);
    }
};

TEST_F(AnimControl, StepsOfThreeKeyFrames) {
    Frame a, b, c;
    b.x[0] = 10;
    b.angle = 90;
    b.centre = 5;
    c.x[0] = 30;
    c.centre = 7;
    frames({a, b, c});
    struct Case {
        int step;
        float x, centre, cos_angle;
    } cases[] = {
        {1, 0, 0, 1},                                 // key frame 1
        {6, 5, 0, std::cos(45 * 3.14159265f / 180)},  // halfway: rotation 45 degrees, centres of key frame 1
        {11, 10, 5, 0},                               // key frame 2
        {16, 20, 5, std::cos(45 * 3.14159265f / 180)},
        {21, 30, 7, 1},  // key frame 3
        {25, 30, 7, 1},  // inside the last key frame's steps: the last key frame itself
        {30, 30, 7, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("step " + std::to_string(k.step));
        mark_view();
        EXPECT_EQ(step(k.step), 1);
        const Seen v = view();
        EXPECT_NEAR(v.x[0], k.x, 1e-4);
        EXPECT_FLOAT_EQ(v.c[0], k.centre);
        EXPECT_NEAR(v.m[0], k.cos_angle, 1e-5);
        EXPECT_FLOAT_EQ(v.m[15], 1);
        EXPECT_FLOAT_EQ(v.m[3], 0);
    }
    // before the first step, past the end and for an empty animation the view stays as it was
    for (int s : {0, -3, 31, 100}) {
        SCOPED_TRACE("step " + std::to_string(s));
        mark_view();
        EXPECT_EQ(step(s), 1);
        EXPECT_FLOAT_EQ(view().x[0], -99);
    }
    frames({});
    mark_view();
    EXPECT_EQ(step(1), 1);
    EXPECT_FLOAT_EQ(view().x[0], -99);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AnimControl, ScaleIsBlendedLinearly) {
    Frame a, b;
    b.scale = 2;
    frames({a, b});
    EXPECT_EQ(step(6), 1);
    const Seen v = view();
    EXPECT_FLOAT_EQ(v.m[0], 1.5f);
    EXPECT_FLOAT_EQ(v.m[5], 1.5f);
    EXPECT_FLOAT_EQ(v.m[10], 1.5f);
}

TEST_F(AnimControl, DividesBelowOneNeverStartASegment) {
    Frame a, b, c;
    a.divide = 1;
    b.divide = -4;  // counts 0
    b.x[0] = 50;
    c.x[0] = 8;
    frames({a, b, c});
    EXPECT_EQ(step(1), 1);
    EXPECT_FLOAT_EQ(view().x[0], 0);
    EXPECT_EQ(step(2), 1);  // key frame 1 has one step: the next step is key frame 3 at once
    EXPECT_FLOAT_EQ(view().x[0], 8);
}

TEST_F(AnimControl, CubicTranslationThroughFourKeyFrames) {
    std::vector<Frame> fs(5);
    const float xs[5] = {0, 1, 4, 9, 16};
    for (int i = 0; i < 5; ++i) fs[static_cast<size_t>(i)].x[0] = xs[i];
    for (auto& f : fs) f.divide = 2;
    frames(fs);
    // t = 0.5 in each segment: weights -0.0625, 0.5625, 0.5625, -0.0625 where both neighbours exist
    struct Case {
        int step;
        float linear, cubic;
    } cases[] = {
        {2, 0.5f, 0.5f},                                    // segment of key frame 1: linear
        {4, 2.5f, -0.0625f * 0 + 0.5625f * 1 + 0.5625f * 4 - 0.0625f * 9},  // key frame 2
        {6, 6.5f, -0.0625f * 1 + 0.5625f * 4 + 0.5625f * 9 - 0.0625f * 16},  // key frame 3
        {8, 12.5f, 12.5f},                                  // key frame 4: linear
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("step " + std::to_string(k.step));
        EXPECT_EQ(step(k.step, 0), 1);
        EXPECT_FLOAT_EQ(view().x[0], k.linear);
        EXPECT_EQ(step(k.step, 1), 1);
        EXPECT_FLOAT_EQ(view().x[0], k.cubic);
        EXPECT_EQ(step(k.step, 7), 1);  // other values blend linearly
        EXPECT_FLOAT_EQ(view().x[0], k.linear);
    }
}

TEST_F(AnimControl, AKeyFrameThatCannotBeReadFailsTheUpdate) {
    frames({Frame{}, Frame{}});
    set("anim.nanim", 101);  // one key frame more than the group holds
    run();
    mark_view();
    clear_records();
    // step 21 lies past the two key frames of 10 steps (the rest have divide 0): the count runs into element 100
    EXPECT_EQ(step(21), 0);
    ASSERT_EQ(reports().size(), 2u) << messages();
    EXPECT_EQ(reports()[0], " anim_control : Error!! KZvacs_get_anim_divide");
    EXPECT_EQ(reports()[1], " anim_control : Error!! KZfunc_anim_control");
    EXPECT_FLOAT_EQ(view().x[0], -99);
}

}  // namespace
