// The viewer's snapshot of a surface of one million triangles at 1024 x 768 (the field read from the object
// manager, rendered offscreen, read back into a picture) beside VTK rendering the same polydata alone (a new
// actor on the prebuilt polydata each time, rendered into its own offscreen window and read back), in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkUnsignedCharArray.h>

#include "kit.h"
#include "view.h"

namespace {

constexpr int kRings = 500, kSegments = 1000;  // 2 x 500 x 1000 = one million triangles
constexpr int kW = 1024, kH = 768;

struct Sphere {
    std::vector<float> xyz;
    std::vector<xp_long> tri;
};

// A closed-looking band of a sphere: rings x segments quads, two triangles each.
const Sphere& sphere() {
    static const Sphere s = [] {
        Sphere r;
        const int nr = kRings + 1;
        for (int i = 0; i < nr; ++i) {
            const double th = 0.05 + 3.04 * i / kRings;
            for (int j = 0; j < kSegments; ++j) {
                const double ph = 2 * M_PI * j / kSegments;
                r.xyz.push_back(static_cast<float>(std::sin(th) * std::cos(ph)));
                r.xyz.push_back(static_cast<float>(std::sin(th) * std::sin(ph)));
                r.xyz.push_back(static_cast<float>(std::cos(th)));
            }
        }
        for (int i = 0; i < kRings; ++i)
            for (int j = 0; j < kSegments; ++j) {
                const xp_long a = i * kSegments + j, b = i * kSegments + (j + 1) % kSegments;
                const xp_long c = a + kSegments, d = b + kSegments;
                r.tri.insert(r.tri.end(), {a, b, d, a, d, c});
            }
        return r;
    }();
    return s;
}

OMobj_id view_with_sphere() {
    kz::kit::reset();
    kz::kit::load_v_text("Field surf;\nView v { width = 1024; height = 768; View_Field s { in => <-.<-.surf; }; };",
                         "bench");
    OMobj_id f = OMfind_str_subobj(OMroot_obj(), "surf", 0);
    const Sphere& s = sphere();
    std::vector<float> xyz = s.xyz;
    std::vector<xp_long> tri = s.tri;
    FLDset_nnodes(f, static_cast<xp_long>(xyz.size() / 3));
    FLDset_nspace(f, 3);
    FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, "Tri");
    OMobj_id cs;
    FLDget_cell_set(f, 0, &cs);
    FLDset_ncells(cs, static_cast<xp_long>(tri.size() / 3));
    FLDset_node_connect_w(cs, tri.data(), static_cast<xp_long>(tri.size()), OM_SET_ARRAY_COPY);
    kz::kit::run_updates();
    return OMfind_str_subobj(OMroot_obj(), "v", 0);
}

void BM_ViewSnapshot(benchmark::State& state) {
    std::string error;
    if (kz::view::ensure_x_server(&error) != 1) {
        state.SkipWithError(error.c_str());
        return;
    }
    OMobj_id v = view_with_sphere();
    kz::view::render(v, &error);  // the view fitted and the GL context made once, as VTK's window below
    for (auto _ : state) {
        QImage img = kz::view::render(v, &error);
        if (img.isNull()) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(img.constBits());
    }
    kz::kit::reset();
}
BENCHMARK(BM_ViewSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VtkAlone(benchmark::State& state) {
    std::string error;
    if (kz::view::ensure_x_server(&error) != 1) {
        state.SkipWithError(error.c_str());
        return;
    }
    const Sphere& s = sphere();
    vtkNew<vtkFloatArray> xyz;
    xyz->SetNumberOfComponents(3);
    xyz->SetNumberOfTuples(static_cast<vtkIdType>(s.xyz.size() / 3));
    std::copy(s.xyz.begin(), s.xyz.end(), xyz->GetPointer(0));
    vtkNew<vtkPoints> pts;
    pts->SetData(xyz);
    vtkNew<vtkIdTypeArray> conn;
    conn->SetNumberOfValues(static_cast<vtkIdType>(s.tri.size()));
    std::copy(s.tri.begin(), s.tri.end(), conn->GetPointer(0));
    vtkNew<vtkCellArray> cells;
    cells->SetData(3, conn);
    vtkNew<vtkPolyData> pd;
    pd->SetPoints(pts);
    pd->SetPolys(cells);
    vtkNew<vtkRenderWindow> win;
    win->SetOffScreenRendering(1);
    win->SetMultiSamples(0);
    win->SetSize(kW, kH);
    vtkNew<vtkRenderer> ren;
    win->AddRenderer(ren);
    win->Render();
    for (auto _ : state) {
        vtkNew<vtkPolyDataMapper> mapper;
        mapper->SetInputData(pd);
        vtkNew<vtkActor> actor;
        actor->SetMapper(mapper);
        ren->RemoveAllViewProps();
        ren->AddActor(actor);
        ren->GetActiveCamera()->ParallelProjectionOn();
        ren->ResetCamera();
        win->Render();
        vtkNew<vtkUnsignedCharArray> px;
        win->GetPixelData(0, 0, kW - 1, kH - 1, 0, px);
        benchmark::DoNotOptimize(px->GetPointer(0));
    }
    ren->RemoveAllViewProps();
}
BENCHMARK(BM_VtkAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
