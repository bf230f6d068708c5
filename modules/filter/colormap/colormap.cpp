// Module colormap: the eleven colour maps of the result displays as HSV points for the kit's datamap, chosen by
// colID (clamped to 0-10) and written in either direction. The smooth maps are made of wave entries whose hue
// falls with a slight ripple and whose value dips to 0.9 in the middle.
#include <cmath>
#include <vector>

#include "misc/KZmodule.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kName = "colormap";

struct Hsv {
    float h, s, v;
};

// The computed point at position t with hue scale a (the factors 6 and 1.5 are 2 x 3 and 0.5 x 3).
Hsv wave(float t, double a) {
    const double tt = t;
    return {static_cast<float>(a * (tt - 0.005 * std::sin(6 * tt))), 1.0f,
            static_cast<float>(1 - 0.05 * (1 - std::sin(6 * tt + 1.5)))};
}

std::vector<Hsv> colour_map(int id) {
    std::vector<Hsv> m;
    switch (id) {
        case 0:
            return {{0.66667f, 1, 1}, {0.33333f, 1, 1}, {0, 1, 1}};
        case 1:
        case 2:
            m.push_back({0.66667f, 1, 0.6f});
            for (int i = 1; i <= 18; ++i) m.push_back(wave(1.0f - static_cast<float>(i < 8 ? i - 1 : i) / 18.0f, 0.666667));
            m.push_back(id == 1 ? Hsv{0, 1, 0.6f} : Hsv{0, 0, 1});
            return m;
        case 3:
            m.push_back({0.66667f, 0, 0.8f});
            for (int i = 1; i <= 7; ++i) m.push_back(wave(1.0f - static_cast<float>(i < 4 ? i - 1 : i) / 7.0f, 0.666667));
            return m;
        case 4:
            for (int i = 0; i < 10; ++i) m.push_back(wave(1.0f - static_cast<float>(i < 5 ? i : i + 1) / 10.0f, 0.83333));
            return m;
        case 5:
            m.push_back({0.83333f, 1, 0});
            for (int i = 1; i <= 8; ++i) m.push_back(wave(1.0f - static_cast<float>(i - 1) / 7.0f, 0.83333));
            m.push_back({0, 0, 1});
            return m;
        case 6:
            return {{0.66667f, 0.68f, 0.81f}, {0.66667f, 1, 0.36f}, {0.5f, 1, 1},    {0.33333f, 1, 0.5f},
                    {0.16667f, 1, 1},        {0.06667f, 1, 1},    {0, 1, 0.42f}, {0, 0.68f, 0.92f}};
        case 7:
            for (int i = 0; i <= 8; ++i) m.push_back({0.66667f, 1.0f - static_cast<float>(i) / 9.0f, 1});
            m.push_back({0.87778f, 0, 1});
            for (int i = 10; i <= 18; ++i) m.push_back({1, static_cast<float>(i - 9) / 9.0f, 1});
            return m;
        case 8:
            return {{0, 1, 0}, {0, 1, 1}, {0.08333f, 1, 1}, {0.16667f, 1, 1}, {0.16667f, 0, 1}};
        case 9:
            return {{0.66667f, 1, 0}, {0.66667f, 0.75f, 1}, {0.61111f, 0.625f, 1}, {0.55555f, 0.5f, 1}, {0.55555f, 0, 1}};
        default:
            return {{0, 0, 0}, {0, 0, 1}};
    }
}

}  // namespace

int KZcolormap_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kName);
    int id = 0, reverse = 0;
    if (!p.get("colID", id) || !p.get("reverse", reverse)) return 0;
    id = id < 0 ? 0 : id > 10 ? 10 : id;
    const std::vector<Hsv> map = colour_map(id);
    const int n = static_cast<int>(map.size());
    if (!p.set("nPoint", n)) return 0;
    for (int i = 0; i < n; ++i) {
        const Hsv& c = map[reverse ? n - 1 - i : i];
        const OMobj_id e = kz::vacs::element(obj, "out", i, true);
        bool done = !OMis_null_obj(e);
        if (done) {
            // all four writes are tried
            done &= OMset_name_real_val(e, OMstr_to_name("v1"), 1.0) == OM_STAT_SUCCESS;
            done &= OMset_name_real_val(e, OMstr_to_name("v2"), c.h) == OM_STAT_SUCCESS;
            done &= OMset_name_real_val(e, OMstr_to_name("v3"), c.s) == OM_STAT_SUCCESS;
            done &= OMset_name_real_val(e, OMstr_to_name("v4"), c.v) == OM_STAT_SUCCESS;
        }
        if (!done) return p.fail_set("out");
    }
    return 1;
}
