// Module create_prim: builds the primitive tool chosen by "tool_type" as wedge and hexahedron cells in its
// own frame (axis along +z) into the primitive base group, with a centre marker at its origin and axis arrows
// beyond its upper end. Parameters outside their ranges are refused before the group is touched.
#include "crt_prim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calc/KZcalc_glyph.h"
#include "calc/KZcalc_mat.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

constexpr const char* kName = "create_prim";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// A built tool: nodes, cells, the marker and arrow size and the z of the arrows' base.
struct Shape {
    std::vector<float> coord;
    std::vector<int> prism, hexa;
    float size = 0;
    float arrow_z = 0;
    void node(double x, double y, double z) {
        coord.push_back(static_cast<float>(x));
        coord.push_back(static_cast<float>(y));
        coord.push_back(static_cast<float>(z));
    }
};

double rad(double deg) { return deg * KZ_DEG2RAD; }

// Copies a cell or node list into a writable group array fetched by `setp`, checked against its length.
template <class T>
int put(OMobj_id base, const char* item, int (*setp)(OMobj_id, T**), const char* call, const std::vector<T>& v) {
    if (v.empty()) return 1;
    T* p = nullptr;
    if (setp(base, &p) != 1 || !p) return fail(call);
    if (kz::vacs::item_size(base, item) < static_cast<int64_t>(v.size())) {
        kz::vacs::release(p);
        return fail(call);
    }
    std::memcpy(p, v.data(), v.size() * sizeof(T));
    kz::vacs::release(p);
    return 1;
}

// A marker's three arrays filled by its glyph builder.
int marker(OMobj_id base, const char* which, int nnodes, int nlines, const float* at, float size,
           void (*glyph)(const float*, float*, float*, int32_t*)) {
    const bool cent = std::strcmp(which, "cent") == 0;
    if ((cent ? KZvacs_set_primbase_cent_size : KZvacs_set_primbase_disp_size)(base, nnodes, nlines, at) != 1)
        return fail(cent ? "KZvacs_set_primbase_cent_size" : "KZvacs_set_primbase_disp_size");
    const char* call = cent ? "KZvacs_setp_primbase_cent_array" : "KZvacs_setp_primbase_disp_array";
    float *coord = nullptr, *color = nullptr;
    int* lists = nullptr;
    if ((cent ? KZvacs_setp_primbase_cent_array : KZvacs_setp_primbase_disp_array)(base, &coord, &color, &lists) != 1)
        return fail(call);
    const std::string w(which);
    const bool room = kz::vacs::item_size(base, (w + "_coord").c_str()) >= 3 * nnodes &&
                      kz::vacs::item_size(base, (w + "_color").c_str()) >= 3 * nnodes &&
                      kz::vacs::item_size(base, (w + "_lists").c_str()) >= 2 * nlines;
    if (room) glyph(&size, coord, color, lists);
    kz::vacs::release(coord);
    kz::vacs::release(color);
    kz::vacs::release(lists);
    return room ? 1 : fail(call);
}

// Writes a built tool into the (cleared) base group: sizes, nodes, cells, extents, marker and arrows.
int write_shape(OMobj_id base, const Shape& s) {
    const int nnodes = static_cast<int>(s.coord.size() / 3);
    const int nprism = static_cast<int>(s.prism.size() / 6), nhexa = static_cast<int>(s.hexa.size() / 8);
    if (KZvacs_set_primbase_size(base, nnodes, 0, nprism, nhexa) != 1) return fail("KZvacs_set_primbase_size");
    if (put(base, "coord", KZvacs_setp_primbase_coord, "KZvacs_setp_primbase_coord", s.coord) != 1 ||
        put(base, "prism_list", KZvacs_setp_primbase_prismlist, "KZvacs_setp_primbase_prismlist", s.prism) != 1 ||
        put(base, "hexa_list", KZvacs_setp_primbase_hexalist, "KZvacs_setp_primbase_hexalist", s.hexa) != 1)
        return -1;
    float box[6] = {s.coord[0], s.coord[1], s.coord[2], s.coord[0], s.coord[1], s.coord[2]};
    for (int i = 1; i < nnodes; ++i)
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], s.coord[3 * i + k]);
            box[k + 3] = std::max(box[k + 3], s.coord[3 * i + k]);
        }
    if (KZvacs_set_primbase_extents(base, box) != 1) return fail("KZvacs_set_primbase_extents");
    const float origin[3] = {0, 0, 0}, arrows[3] = {0, 0, s.arrow_z};
    if (marker(base, "cent", 6, 14, origin, s.size, KZcalc_geocrt_diamond_line) != 1) return -1;
    return marker(base, "disp", 78, 72, arrows, s.size, KZcalc_geocrt_rgbarrows_line);
}

// Reads one parameter of a shape; `ok` says whether its value lies in the shape's range.
template <class T>
bool param(const KZmodule_params& p, const char* name, T& v, bool (*ok)(T) = nullptr) {
    if (!p.get(name, v)) return false;
    if (ok && !ok(v)) {
        p.fail_get(name);
        return false;
    }
    return true;
}

// The common frame: parameters read and checked, the group cleared, the shape written unless hidden.
template <class Read, class Build>
int frame(OMobj_id param_group, int visible, OMobj_id base, Read read, Build build) {
    const KZmodule_params p(param_group, kName);
    if (!read(p)) return -1;
    if (KZvacs_set_primbase_init(base) != 1) return fail("KZvacs_set_primbase_init");
    if (visible == 0) return 1;
    Shape s;
    build(s);
    return write_shape(base, s);
}

bool positive(double v) { return v > 0; }
bool centre3(int v) { return v >= 0 && v <= 2; }
bool centre2(int v) { return v == 0 || v == 1; }
bool divtype(int v) { return v >= 0 && v <= 2; }

// Hemisphere and sphere: the angular step and the ring counts of a "divtype".
struct Rings {
    double a;
    int m, P, Q;
    explicit Rings(int divtype) {
        const double steps[3] = {45, 30, 15};
        a = steps[divtype];
        m = static_cast<int>(360 / a);
        P = static_cast<int>(90 / a);
        Q = P - 1;
    }
};

// Parameters of the hemisphere and the sphere.
struct Round {
    double D = 0;
    int div = 0, centre = 0;
    bool read(const KZmodule_params& p) {
        return param(p, "diameter", D, positive) && param(p, "divtype", div, divtype) && param(p, "centre", centre, centre2);
    }
};

// m ring nodes of radius rho at height z.
void ring(Shape& s, const Rings& g, double rho, double z) {
    for (int i = 0; i < g.m; ++i) s.node(rho * std::cos(rad(i * g.a)), rho * std::sin(rad(i * g.a)), z);
}

}  // namespace

int KZfunc_create_prim_type0(OMobj_id param_group, int visible, OMobj_id base) {
    double D = 0, L = 0;
    int n = 0, centre = 0;
    auto read = [&](const KZmodule_params& p) {
        return param(p, "diameter", D, positive) && param(p, "length", L) &&
               param<int>(p, "divide", n, [](int v) { return v > 0; }) && param(p, "centre", centre, centre3);
    };
    return frame(param_group, visible, base, read, [&](Shape& s) {
        const float fD = static_cast<float>(D), fL = static_cast<float>(L);
        const int N = static_cast<int>(fL / fD) + 2;
        const double r = fD / 2.0, dtheta = 360.0 / n, dz = static_cast<double>(fL) / (N - 1);
        const double z0 = centre == 0 ? 0.0 : centre == 1 ? -fL / 2.0 : -static_cast<double>(fL);
        for (int k = 0; k < N; ++k) {
            for (int j = 0; j < n; ++j) s.node(r * std::cos(rad(j * dtheta)), r * std::sin(rad(j * dtheta)), z0 + k * dz);
            s.node(0, 0, z0 + k * dz);
        }
        auto C = [&](int k, int j) { return k * (n + 1) + j % n; };
        auto A = [&](int k) { return k * (n + 1) + n; };
        for (int k = 0; k + 1 < N; ++k)
            for (int j = 0; j < n; ++j)
                s.prism.insert(s.prism.end(), {A(k), C(k, j + 1), C(k, j), A(k + 1), C(k + 1, j + 1), C(k + 1, j)});
        s.size = 2 * fD;
        s.arrow_z = static_cast<float>(z0 + fL + 0.1 * fL);
    });
}

int KZfunc_create_prim_type1(OMobj_id param_group, int visible, OMobj_id base) {
    double X = 0, Y = 0, Z = 0, kappa = 0;
    int centre = 0;
    auto read = [&](const KZmodule_params& p) {
        return param(p, "xsize", X) && param(p, "ysize", Y) && param(p, "zsize", Z) && param(p, "curvature", kappa) &&
               param(p, "centre", centre, centre3);
    };
    return frame(param_group, visible, base, read, [&](Shape& s) {
        const float fX = static_cast<float>(X), fY = static_cast<float>(Y), fZ = static_cast<float>(Z);
        const double h = fX * 0.5 * static_cast<float>(kappa);
        const double z0 = centre == 0 ? h : centre == 1 ? -fZ / 2.0 : -static_cast<double>(fZ);
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i) {
                    const double z = k == 0 ? z0 - h * std::sin(rad(45.0 * (2 - std::abs(i - 2)))) : z0 + k * fZ / 4.0;
                    s.node(i * fX / 4.0 - fX / 2.0, j * fY / 4.0 - fY / 2.0, z);
                }
        auto B = [](int i, int j, int k) { return i + 5 * j + 25 * k; };
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    s.hexa.insert(s.hexa.end(), {B(i, j, k), B(i, j + 1, k), B(i + 1, j + 1, k), B(i + 1, j, k),
                                                 B(i, j, k + 1), B(i, j + 1, k + 1), B(i + 1, j + 1, k + 1),
                                                 B(i + 1, j, k + 1)});
        s.size = (fX + fY + fZ) * 0.25f;
        s.arrow_z = static_cast<float>(z0 + fZ + 0.2 * fZ);
    });
}

int KZfunc_create_prim_type2(OMobj_id param_group, int visible, OMobj_id base) {
    Round o;
    auto read = [&](const KZmodule_params& p) { return o.read(p); };
    return frame(param_group, visible, base, read, [&](Shape& s) {
        const Rings g(o.div);
        const double r = static_cast<float>(o.D) / 2.0, zf = o.centre == 0 ? r : 0.0;
        s.node(0, 0, zf);
        s.node(0, 0, zf - r);
        for (int p = 0; p < g.P; ++p) ring(s, g, r * std::cos(rad(p * g.a)), zf);
        for (int q = 0; q < g.Q; ++q) ring(s, g, r * std::cos(rad((q + 1) * g.a)), zf - r * std::sin(rad((q + 1) * g.a)));
        auto F = [&](int p, int i) { return 2 + p * g.m + i % g.m; };
        auto Lo = [&](int q, int i) { return 2 + g.P * g.m + q * g.m + i % g.m; };
        for (int i = 0; i < g.m; ++i)
            s.prism.insert(s.prism.end(), {0, F(g.P - 1, i), F(g.P - 1, i + 1), 1, Lo(g.Q - 1, i), Lo(g.Q - 1, i + 1)});
        for (int i = 0; i < g.m; ++i)
            s.prism.insert(s.prism.end(), {F(0, i), F(1, i), Lo(0, i), F(0, i + 1), F(1, i + 1), Lo(0, i + 1)});
        for (int q = 0; q + 2 <= g.Q; ++q)
            for (int i = 0; i < g.m; ++i)
                s.hexa.insert(s.hexa.end(), {F(q + 1, i), F(q + 2, i), Lo(q + 1, i), Lo(q, i), F(q + 1, i + 1),
                                             F(q + 2, i + 1), Lo(q + 1, i + 1), Lo(q, i + 1)});
        s.size = static_cast<float>(0.5 * static_cast<float>(o.D));
        s.arrow_z = static_cast<float>(zf + 0.2 * r);
    });
}

int KZfunc_create_prim_type3(OMobj_id param_group, int visible, OMobj_id base) {
    Round o;
    auto read = [&](const KZmodule_params& p) { return o.read(p); };
    return frame(param_group, visible, base, read, [&](Shape& s) {
        const Rings g(o.div);
        const double r = static_cast<float>(o.D) / 2.0, zc = o.centre == 0 ? r : 0.0;
        s.node(0, 0, zc);
        s.node(0, 0, zc - r);
        s.node(0, 0, zc + r);
        for (int p = 0; p < g.P; ++p) ring(s, g, r * std::cos(rad(p * g.a)), zc);
        for (int side : {-1, 1})
            for (int q = 0; q < g.Q; ++q)
                ring(s, g, r * std::cos(rad((q + 1) * g.a)), zc + side * r * std::sin(rad((q + 1) * g.a)));
        auto M = [&](int p, int i) { return 3 + p * g.m + i % g.m; };
        auto Lo = [&](int q, int i) { return 3 + g.P * g.m + q * g.m + i % g.m; };
        auto U = [&](int q, int i) { return 3 + (g.P + g.Q) * g.m + q * g.m + i % g.m; };
        const int P = g.P - 1, Q = g.Q - 1;
        for (int i = 0; i < g.m; ++i) {
            s.prism.insert(s.prism.end(), {0, M(P, i), M(P, i + 1), 1, Lo(Q, i), Lo(Q, i + 1)});
            s.prism.insert(s.prism.end(), {2, U(Q, i), U(Q, i + 1), 0, M(P, i), M(P, i + 1)});
        }
        for (int i = 0; i < g.m; ++i) {
            s.prism.insert(s.prism.end(), {M(0, i), M(1, i), Lo(0, i), M(0, i + 1), M(1, i + 1), Lo(0, i + 1)});
            s.prism.insert(s.prism.end(), {M(0, i), U(0, i), M(1, i), M(0, i + 1), U(0, i + 1), M(1, i + 1)});
        }
        for (int q = 0; q + 2 <= g.Q; ++q)
            for (int i = 0; i < g.m; ++i) {
                s.hexa.insert(s.hexa.end(), {M(q + 1, i), M(q + 2, i), Lo(q + 1, i), Lo(q, i), M(q + 1, i + 1),
                                             M(q + 2, i + 1), Lo(q + 1, i + 1), Lo(q, i + 1)});
                s.hexa.insert(s.hexa.end(), {M(q + 2, i), M(q + 1, i), U(q, i), U(q + 1, i), M(q + 2, i + 1),
                                             M(q + 1, i + 1), U(q, i + 1), U(q + 1, i + 1)});
            }
        s.size = static_cast<float>(0.5 * static_cast<float>(o.D));
        s.arrow_z = static_cast<float>(zc + r + 0.2 * r);
    });
}

int KZcreate_prim_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    const KZmodule_params M(obj, kName);
    int visible = 0, repos = 0, type = 0;
    if (!M.get("visible", visible) || !M.get("repos", repos)) return 0;
    OMobj_id base = M.sub("prim_out");
    if (!M.get("tool_type", type)) return 0;
    using ShapeFn = int (*)(OMobj_id, int, OMobj_id);
    static const ShapeFn shapes[4] = {KZfunc_create_prim_type0, KZfunc_create_prim_type1, KZfunc_create_prim_type2,
                                      KZfunc_create_prim_type3};
    static const char* const names[4] = {"KZfunc_create_prim_type0", "KZfunc_create_prim_type1",
                                         "KZfunc_create_prim_type2", "KZfunc_create_prim_type3"};
    if (type >= 0 && type <= 3) {
        OMobj_id group = M.sub("tool" + std::to_string(type) + "_param");
        if (shapes[type](group, visible, base) != 1) return M.fail(names[type]);
    }
    const int sync = (visible != 0 && M.changed("visible", seq)) || (repos != 0 && M.changed("repos", seq)) ? 1 : 0;
    if (!M.set("sync_init", sync)) return 0;
    return 1;
}
