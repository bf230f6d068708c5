// The main road of density calibration: a phantom of model 1 (QRM-BDC) drawn into three slices of a synthetic
// CT volume (its rods at the CT values of a chosen line density = a * CT + b), then studio's phantom calibration
// module run without a display: the slice list spread over the three slices, the phantom type applied, the
// phantom located through the installation's template (icon/phn/ of the first folder of the kit's path list: the
// build tree's rendered templates beside the program, or an installation's named by XP_PATH) and measured in every
// slice entry inside a marked region, the line fitted and accepted. Prints a and b beside the values drawn. With a
// second argument the calibration graph that phan_hist draws of the result is written there as a picture (PNG).
//
//     phantom_calibration <output folder> [graph.png]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../examples/phantom_draw.h"
#include "cmdline/installation_env.h"
#include "forms/KZforms_ctm.h"
#include "arr.h"
#include "err.h"
#include "fld.h"
#include "kit.h"
#include "misc/KZpaths.h"
#include "studio.h"
#include "studio_values.h"
#include "vacs/KZvacs.h"
#include "vparse.h"
#include "view.h"
#include "driver_help.h"

#include <QGuiApplication>

namespace {

constexpr int kSize = 512, kSlices = 3;
constexpr double kA = 0.6, kB = -25.0, kPixel = 0.5, kDz = 2.0;

OMobj_id find(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RD); }

bool set_int(const char* path, int v) { return OMset_int_val(find(path), v) == 1; }
bool set_real(const char* path, double v) { return OMset_real_val(find(path), v) == 1; }
bool press(const char* path) {
    const bool ok = set_int(path, 1);
    kz::kit::run_updates();
    set_int(path, 0);
    kz::kit::run_updates();
    return ok;
}

// The project's CT volume: a patient's body with the phantom below it in every slice, moved a little from
// slice to slice.
bool write_ct(const std::string& path, std::vector<kz_phantom::Placement>& places) {
    const auto& m = kz_phantom::model(1);
    std::vector<int16_t> volume;
    for (int k = 0; k < kSlices; ++k) {
        places.push_back({250.0 + 4 * k, 385.0 - 3 * k, 8.0 - 5 * k, false, kPixel});
        const auto s = kz_phantom::draw_slice(kSize, kSize, m, &places.back(), kA, kB, 20.0, 100 + k);
        volume.insert(volume.end(), s.begin(), s.end());
    }
    PRJform_ctm c{};
    std::memcpy(c.magic, "CTM120\0\0", 8);
    c.dims[0] = c.dims[1] = kSize, c.dims[2] = kSlices;
    c.dij[0] = c.dij[1] = kPixel;
    std::vector<double> dk(kSlices);
    for (int k = 0; k < kSlices; ++k) dk[k] = k * kDz;
    c.iminmax[1] = c.jminmax[1] = kSize - 1, c.kminmax[1] = kSlices - 1;
    c.signed_ = 1;
    c.mmxval[0] = -1000, c.mmxval[1] = 3000;
    std::vector<int16_t> mx(kSize * kSlices), my(kSize * kSlices), mz(kSize * kSize);
    c.dk = dk.data();
    c.volume = volume.data();
    c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
    return KZforms_write_ctm(path.c_str(), &c) == 1;
}

// The region the user marks around the phantom on the first slice.
bool mark_region(const kz_phantom::Placement& p) {
    if (kz::kit::load_v_text("Field_Unif roi { nspace = 2; ndim = 2; };", "phantom_calibration") != 1) return false;
    OMobj_id f = find("roi");
    std::vector<unsigned char> v(kSize * kSize, 0);
    for (int y = static_cast<int>(p.cy) - 110; y < static_cast<int>(p.cy) + 110 && y < kSize; ++y)
        for (int x = static_cast<int>(p.cx) - 130; x < static_cast<int>(p.cx) + 130; ++x) v[y * kSize + x] = 1;
    int dims[2] = {kSize, kSize};
    float pts[4] = {0, 0, kSize - 1.0f, kSize - 1.0f};
    return FLDset_dims(f, dims) == 1 && FLDset_points(f, pts, 2, OM_SET_ARRAY_COPY) == 1 &&
           FLDset_node_data_ncomp(f, 1) == 1 && FLDset_node_data_comp(f, 0, 1, "", "") == 1 &&
           FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_BYTE, static_cast<xp_long>(v.size()),
                            OM_SET_ARRAY_COPY) == 1;
}

// The calibration graph of the accepted line density = a * CT + b, drawn by phan_hist into a view of 480 x 360,
// titled with the line's equation, as a picture.
bool write_graph(const std::string& file, double a, double b) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "phantom_calibration";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // the axes of both graphs over the ranges phan_hist plots on, in its plot areas 10 pixels in from the sides
    if (kz::kit::load_v_text(
            "View graph { width = 480; height = 360;\n"
            "  View_Graph axes { xrange => <-.<-.ctl.phan_data.graph.xsize; yrange => <-.<-.ctl.phan_data.graph.ysize;\n"
            "                    frame = {10, 10, 10, 10}; xlabel = \"X(CT value)\"; ylabel = \"Y(density) mg/cm3\"; }; };\n"
            "View curve { width = 480; height = 360;\n"
            "  View_Graph axes { xrange => <-.<-.hist.xsize; yrange => <-.<-.hist.ysize;\n"
            "                    frame = {10, 10, 10, 10}; xlabel = \"X(CT value)\"; ylabel = \"Y(density) mg/cm3\"; }; };\n"
            "phan_hist hist { in => <-.ctl.phan_data; view_in1 => <-.graph; view_in2 => <-.curve; used_phan = 1; };",
            "phantom_calibration") != 1)
        return false;
    char title[128];
    std::snprintf(title, sizeof title, "Density calibration\ndensity = %.4f x CT %c %.2f mg/cm3", a, b < 0 ? '-' : '+',
                  std::fabs(b));
    OMset_str_val(find("graph.axes.title"), title);
    kz::kit::run_updates();
    std::string error;
    if (kz::view::write_png(find("graph"), file, &error) != 1) {
        std::fprintf(stderr, "phantom_calibration: %s\n", error.c_str());
        return false;
    }
    std::printf("phan_hist: the calibration graph written to %s\n", file.c_str());
    return true;
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "phantom_calibration", "phantom_calibration OUTPUT_FOLDER [GRAPH.png]",
    R"(Density calibration on a phantom drawn into a synthetic CT volume in OUTPUT_FOLDER/phantom: studio's phantom
calibration module locates and measures it and fits the line; prints a and b beside the values drawn, and
writes the calibration graph to GRAPH.png when one is named.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments or an unknown option.
)",
    R"(OUTPUT_FOLDER/phantom の合成 CT ボリュームに描いたファントムで密度校正をします: studio のファントム校正
モジュールが位置を求めて測り、直線を当てはめます。描いた値と並べて a と b を表示し、GRAPH.png を指定すると
校正グラフを書きます。

終了コード: 0 完了、1 手順が失敗、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 1, 2}}, line); rc >= 0) return rc;
    const std::string out = std::filesystem::absolute(line[0]).string() + "/phantom";
    const std::string project = out + "/project";
    std::filesystem::create_directories(project);
    std::vector<kz_phantom::Placement> places;
    if (!write_ct(project + "/phan.ctm", places)) {
        std::fprintf(stderr, "phantom_calibration: cannot write the CT volume below %s\n", out.c_str());
        return 1;
    }
    std::printf("drew a QRM-BDC phantom into %d slices of %s (density = %.3f * CT %c %.1f mg/cm3)\n", kSlices,
                (project + "/phan.ctm").c_str(), kA, kB < 0 ? '-' : '+', std::fabs(kB));

    char* args[] = {argv[0], nullptr};
    if (!kz::studio::start(1, args)) return 1;
    const kz_example::ReleaseArgs release_args;
    const std::string templ = kz::kit_folder(0) + "/icon/phn/QRM-BDC.x";
    if (!std::filesystem::is_regular_file(templ)) {
        std::fprintf(stderr, "phantom_calibration: no phantom template %s (the build renders it)\n", templ.c_str());
        return 1;
    }
    std::printf("phan_control locates the phantom through the installation's template %s\n", templ.c_str());
    if (kz::kit::load_v_text("phan_control ctl;", "phantom_calibration") != 1 || !mark_region(places[0])) return 1;
    kz::kit::run_updates();

    // the project opened; three slice entries spread over the volume's 4 mm
    OMset_str_val(find("ctl.filename"), (project + "/phan.sys").c_str());
    kz::kit::run_updates();
    set_int("ctl.info.p1_nslice", kSlices);
    press("ctl.m0_setslice");
    set_real("ctl.info.p1_range", (kSlices - 1) * kDz);
    set_int("ctl.slice", 0);
    kz::kit::run_updates();
    press("ctl.m0_allslice");
    // page 1: the phantom type, then the region: every entry located and measured
    set_int("ctl.mode", 1);
    kz::kit::run_updates();
    set_int("ctl.info.p2_phantype", 1);
    press("ctl.m1_phanchg");
    if (kz::kit::load_v_text("ctl { in_roi => <-.roi; };", "phantom_calibration") != 1) return 1;
    kz::kit::run_updates();
    // page 2: the line accepted
    set_int("ctl.mode", 2);
    kz::kit::run_updates();
    press("ctl.m2_accept");

    OMobj_id group = find("ctl.phan_data");
    int type = 0, flags[3] = {0, 0, 0};
    double xs[2], ys[2], a = 0, b = 0;
    int range[2], zd = 0;
    if (KZvacs_get_phaninf_setting(group, &type, flags) != 1 ||
        KZvacs_get_phaninf_graph(group, xs, ys, &a, &b, range, &zd) != 1)
        return 1;
    for (int s = 0; s < kSlices; ++s)
        for (int r = 0; r < 3; ++r) {
            int setrod = 0, coord[2], pixel = 0, gused = 0;
            double mean = 0;
            KZvacs_get_phaninf_case(group, s * 3 + r, &setrod, coord, &pixel, &mean, &gused);
            std::printf("  slice %d rod %d at (%d, %d), radius %d: mean CT %.1f\n", s, r + 1, coord[0], coord[1], pixel,
                        mean);
        }
    std::printf("phan_control: %s, a = %.4f (drawn %.4f), b = %.2f (drawn %.2f) mg/cm3, zero density at CT %d\n",
                flags[0] && flags[1] && flags[2] ? "phantom placed, rods measured, line fitted and accepted"
                                                 : "NOT every step done (phantom placed, rods measured, line accepted)",
                a, kA, b, kB, zd);
    const bool close = flags[0] && flags[1] && flags[2] && std::fabs(a - kA) < 0.03 * kA && std::fabs(b - kB) < 5.0;
    if (line.size() > 1 && !write_graph(line[1], a, b)) return 1;
    return close ? 0 : 1;
}
