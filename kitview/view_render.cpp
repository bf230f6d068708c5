// The picture of a view: the 3-D layer rendered offscreen with VTK, the recorded 2-D calls painted over it.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkDataSet.h>
#include <vtkIdList.h>
#include <vtkMapper.h>
#include <vtkPoints.h>
#include <vtkProperty.h>
#include <vtkCellPicker.h>
#include <vtkImageData.h>
#include <vtkImageSlice.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkProp3D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkWindowToImageFilter.h>

#include "gfx_gd.h"
#include "clock/clock.h"
#include "process/process.h"
#include "view.h"
#include "view_scene.h"

namespace kz::view {

namespace {

bool display_named() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// The X server started for pictures without a display: a child of this process like every outside program
// (kz::pf::Process: its own group, stopped with the process, dead with it); never freed, it lives to the end.
kz::pf::Process* g_xvfb = nullptr;

void end_xvfb() {
    if (g_xvfb) g_xvfb->stop(kz::pf::system_clock(), 1000);
}

// A program on the search path (PATH), or "".
std::string on_search_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string dir = dirs.substr(at, end - at);
        const std::string file = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(file.c_str(), X_OK) == 0) return file;
        at = end + 1;
    }
    return {};
}

// One offscreen window for every picture of the process (a GL context is costly to make); it lives to the
// process's end, when the X server may be gone already, and is never taken down.
struct Offscreen {
    vtkSmartPointer<vtkRenderWindow> window;
    vtkSmartPointer<vtkRenderer> renderer;
};

Offscreen& offscreen() {
    static Offscreen& o = *new Offscreen;
    if (!o.window) {
        o.window = vtkSmartPointer<vtkRenderWindow>::New();
        o.window->SetOffScreenRendering(1);
        o.window->SetMultiSamples(0);
        o.renderer = vtkSmartPointer<vtkRenderer>::New();
        o.window->AddRenderer(o.renderer);
    }
    return o;
}

// Element edges are drawn only where they can be seen: when an actor's element edges (the median of a sample)
// span at least this many times the width of their line in the picture. On a finer mesh the lines would cover
// the faces; its faces are drawn alone.
constexpr double kEdgePixelsPerLineWidth = 8;

// The median length in pixels of the first edges of up to 400 of the actor's cells, at `pixels_per_unit`
// pixels per unit of the actor's world coordinates; 0 when it has no cell with an edge.
double projected_edge(vtkActor* actor, double pixels_per_unit) {
    vtkDataSet* ds = actor->GetMapper() ? actor->GetMapper()->GetInput() : nullptr;
    if (!ds || ds->GetNumberOfCells() < 1) return 0;
    vtkMatrix4x4* place = actor->GetUserMatrix();
    const vtkIdType n = ds->GetNumberOfCells(), step = std::max<vtkIdType>(1, n / 400);
    std::vector<double> lengths;
    vtkNew<vtkIdList> ids;
    for (vtkIdType c = 0; c < n; c += step) {
        ds->GetCellPoints(c, ids);
        if (ids->GetNumberOfIds() < 2) continue;
        double a[4] = {0, 0, 0, 1}, b[4] = {0, 0, 0, 1};
        ds->GetPoint(ids->GetId(0), a);
        ds->GetPoint(ids->GetId(1), b);
        if (place) place->MultiplyPoint(a, a), place->MultiplyPoint(b, b);
        lengths.push_back(std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                    (a[2] - b[2]) * (a[2] - b[2])) *
                          pixels_per_unit);
    }
    if (lengths.empty()) return 0;
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
    return lengths[lengths.size() / 2];
}

// The scene of the view set up in the offscreen renderer at w x h, the 3-D layer in its frame: left of the
// legends' strip and below the notes.
bool stage(OMobj_id view, const Scene& scene, int w, int h) {
    const Frame f = frame_of(scene, w, h);
    Offscreen& o = offscreen();
    o.renderer->RemoveAllViewProps();
    double bg[3];
    background(view, bg);
    o.renderer->SetBackground(bg);
    int layer = 0;
    for (auto& p : scene.props) {
        o.renderer->AddViewProp(p);
        // images on one plane: each later one a little nearer the eye, so that it lies over the earlier ones
        if (vtkImageSlice* image = vtkImageSlice::SafeDownCast(p); image && image->GetUserMatrix()) {
            vtkMatrix4x4* m = image->GetUserMatrix();
            m->SetElement(2, 3, m->GetElement(2, 3) + 1e-3 * layer++);
        }
        vtkActor* actor = vtkActor::SafeDownCast(p);
        vtkProperty* look = actor ? actor->GetProperty() : nullptr;
        if (look && look->GetEdgeVisibility() &&
            projected_edge(actor, f.ppu) < kEdgePixelsPerLineWidth * look->GetLineWidth())
            look->EdgeVisibilityOff();
    }
    o.window->SetSize(w, h);
    o.renderer->SetViewport(0, 0, w > 0 ? static_cast<double>(w - f.strip) / w : 1.0, 1);
    vtkCamera* cam = o.renderer->GetActiveCamera();
    cam->ParallelProjectionOn();
    // the camera's window: the picture's height in view units, its centre where the frame puts the view's origin
    cam->SetParallelScale(h / (2.0 * f.ppu));
    const double up = (f.cy - h / 2.0) / f.ppu;
    double b[6];
    o.renderer->ComputeVisiblePropBounds(b);
    const double front = b[0] <= b[1] ? std::max(b[5], 0.0) : 0.0;
    cam->SetFocalPoint(0, up, 0);
    cam->SetPosition(0, up, front + 10.0);
    cam->SetViewUp(0, 1, 0);
    o.renderer->ResetCameraClippingRange();
    return true;
}

// The calls of the view's last drawing: those after its last "view_refresh".
std::vector<kz::gfx::Call> last_drawing(OMobj_id view) {
    std::vector<kz::gfx::Call> all = kz::gfx::calls(view);
    size_t from = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == "GDview_call_func" && all[i].text == "view_refresh") from = i + 1;
    return std::vector<kz::gfx::Call>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

QColor colour_of(const kz::gfx::Call& c) {
    auto ch = [&c](size_t i) {
        const float v = i < c.floats.size() ? c.floats[i] : 1.0f;
        return std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255);
    };
    return QColor(ch(0), ch(1), ch(2));
}

void paint(QImage& img, OMobj_id view) {
    const std::vector<kz::gfx::Call> calls = last_drawing(view);
    if (calls.empty()) return;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const kz::gfx::Call& c : calls) {
        const QColor col = colour_of(c);
        QPen pen(col);
        pen.setWidth(std::max(1, c.line_width));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const auto& v = c.ints;
        const int n = static_cast<int>(v.size() / 2);
        if (c.name == "GD2d_draw_polyline") {
            QPolygon poly;
            for (int i = 0; i < n; ++i) poly << QPoint(v[2 * i], v[2 * i + 1]);
            if (n == 1) p.drawPoint(poly[0]);
            if (n > 1) p.drawPolyline(poly);
        } else if (c.name == "GD2d_draw_lines") {
            for (int i = 0; i + 1 < n; i += 2)
                p.drawLine(v[2 * i], v[2 * i + 1], v[2 * i + 2], v[2 * i + 3]);
        } else if (c.name == "GD2d_draw_rects" || c.name == "GD2d_draw_fillrects") {
            for (int i = 0; i + 1 < n; i += 2) {
                const int x0 = std::min(v[2 * i], v[2 * i + 2]), x1 = std::max(v[2 * i], v[2 * i + 2]);
                const int y0 = std::min(v[2 * i + 1], v[2 * i + 3]), y1 = std::max(v[2 * i + 1], v[2 * i + 3]);
                if (c.name == "GD2d_draw_fillrects")
                    p.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), col);
                else
                    p.drawRect(QRect(QPoint(x0, y0), QPoint(x1, y1)).adjusted(0, 0, -1, -1));
            }
        } else if (c.name == "GD2d_draw_text" && n >= 1) {
            QFont f(QString::fromStdString(c.font.empty() ? std::string("Sans") : c.font));
            f.setPixelSize(12);
            p.setFont(f);
            // the call's position is the text's top-left corner: the text hangs below it
            p.drawText(QPoint(v[0], v[1] + QFontMetrics(f).ascent()), QString::fromUtf8(c.text.c_str()));
        }
    }
}

bool view_size(OMobj_id view, int& w, int& h) {
    return OMget_name_int_val(view, OMstr_to_name("width"), &w) == 1 &&
           OMget_name_int_val(view, OMstr_to_name("height"), &h) == 1 && w > 0 && h > 0 && w <= 16384 &&
           h <= 16384;
}

}  // namespace

int ensure_x_server(std::string* error) {
    if (display_named()) return 1;
    const char* const missing =
        "3-D pictures need an X server: DISPLAY is not set and Xvfb (Debian package xvfb) did not start";
    const std::string xvfb = on_search_path("Xvfb");
    auto* server = new kz::pf::Process;
    server->quiet_stderr(true);
    server->kept_to_end(true);  // a picture drawn while a signal stops the process still has its display
    // the server writes its display number, once it listens, on its standard output (-displayfd 1)
    if (xvfb.empty() || !server->start({xvfb, "-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                                        "-noreset"},
                                       "", true)) {
        delete server;
        if (error) *error = missing;
        return -1;
    }
    kz::pf::Clock& clock = kz::pf::system_clock();
    std::string number;
    bool line = false;
    for (kz::pf::Millis waited = 0; !line && waited < 30000; waited += 10) {
        char buf[64];
        const long n = server->read_some(buf, sizeof buf);
        for (long i = 0; i < n && !line; ++i) {
            if (buf[i] == '\n') line = true;
            else number += buf[i];
        }
        if (!line && n <= 0) {
            if (!server->running()) break;
            clock.sleep_ms(10);
        }
    }
    if (!line || number.empty()) {
        server->stop(clock, 1000);
        delete server;
        if (error) *error = missing;
        return -1;
    }
    g_xvfb = server;
    std::atexit(end_xvfb);
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return 1;
}

int fit(OMobj_id view) {
    Xform x;
    if (read_xform(view, x) != 1 || x.set) return 0;
    double b[6];
    int plane_axis = -1;
    if (!world_bounds(view, b, &plane_axis)) return 0;
    // the turn the transform holds already (its rows made unit length) stays: the box is measured as it shows
    double r[3][3];
    bool turned = false;
    for (int i = 0; i < 3; ++i) {
        const double len = std::sqrt(x.mat[i * 4] * x.mat[i * 4] + x.mat[i * 4 + 1] * x.mat[i * 4 + 1] +
                                     x.mat[i * 4 + 2] * x.mat[i * 4 + 2]);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = len > 0 ? x.mat[i * 4 + j] / len : (i == j ? 1.0 : 0.0);
            turned = turned || std::fabs(r[i][j] - (i == j ? 1.0 : 0.0)) > 1e-6;
        }
    }
    // no turn given and the scene is one plane across x or y: seen along the plane's normal (x: y to the right,
    // z up; y: x to the right, z up), as a plane across z is; an image cut across z (a CT slice, a 2-D image of
    // one) is seen as a DICOM viewer shows it, x to the right and its first rows (y) at the top
    const double box[3] = {b[1] - b[0], b[3] - b[2], b[5] - b[4]};
    const double most = std::max({box[0], box[1], box[2]});
    if (!turned && most > 0) {
        static const double kAlongX[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
        static const double kAlongY[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
        static const double kRowsDown[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
        const double (*along)[3] = nullptr;
        if (box[0] <= 1e-6 * most && box[2] > 1e-6 * most) along = kAlongX;
        if (box[1] <= 1e-6 * most && box[2] > 1e-6 * most && box[0] > 1e-6 * most) along = kAlongY;
        if (box[2] <= 1e-6 * most && plane_axis == 2) along = kRowsDown;
        if (along)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) r[i][j] = along[i][j];
    }
    double m[3], lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int k = 0; k < 3; ++k) m[k] = 0.5 * (b[2 * k] + b[2 * k + 1]);
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {b[c & 1] - m[0], b[2 + ((c >> 1) & 1)] - m[1], b[4 + ((c >> 2) & 1)] - m[2]};
        for (int j = 0; j < 3; ++j) {
            const double v = p[0] * r[0][j] + p[1] * r[1][j] + p[2] * r[2][j];
            lo[j] = std::min(lo[j], v);
            hi[j] = std::max(hi[j], v);
        }
    }
    double ext = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    if (ext <= 1e-12) ext = hi[2] - lo[2];
    if (ext <= 1e-12) ext = 1;
    const double s = 1.8 / ext;
    Xform f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f.mat[i * 4 + j] = static_cast<float>(s * r[i][j]);
    for (int k = 0; k < 3; ++k) {
        f.center[k] = f.ocenter[k] = static_cast<float>(m[k]);
        f.xlate[k] = static_cast<float>(-s * m[k]);
        f.dcenter[k] = static_cast<float>(s * m[k]);
    }
    return write_xform(view, f) == 1 ? 1 : 0;
}

QImage render(OMobj_id view, std::string* error, std::vector<Placed>* placed) {
    int w = 0, h = 0;
    if (!kz::kit::is_of_type(view, "View") || !view_size(view, w, h)) {
        if (error) *error = "not a View with a width and height";
        return QImage();
    }
    fit(view);
    Xform x;
    read_xform(view, x);
    Scene scene;
    build_scene(view, x, scene);
    QImage img(w, h, QImage::Format_RGB32);
    double bg[3];
    background(view, bg);
    img.fill(QColor::fromRgbF(static_cast<float>(std::clamp(bg[0], 0.0, 1.0)),
                              static_cast<float>(std::clamp(bg[1], 0.0, 1.0)),
                              static_cast<float>(std::clamp(bg[2], 0.0, 1.0))));
    if (!scene.empty()) {
        if (ensure_x_server(error) != 1) return QImage();
        stage(view, scene, w, h);
        Offscreen& o = offscreen();
        o.window->Render();
        vtkNew<vtkWindowToImageFilter> grab;
        grab->SetInput(o.window);
        grab->ShouldRerenderOff();  // just rendered
        grab->SetInputBufferTypeToRGB();
        grab->ReadFrontBufferOff();
        grab->Update();
        vtkImageData* out = grab->GetOutput();
        int d[3];
        out->GetDimensions(d);
        const auto* px = static_cast<const unsigned char*>(out->GetScalarPointer());
        if (!px || d[0] != w || d[1] != h) {
            if (error) *error = "the 3-D layer could not be read back";
            o.renderer->RemoveAllViewProps();
            return QImage();
        }
        for (int y = 0; y < h; ++y) {  // VTK's rows run bottom up
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(h - 1 - y));
            const unsigned char* src = px + static_cast<size_t>(y) * w * 3;
            for (int i = 0; i < w; ++i) line[i] = qRgb(src[3 * i], src[3 * i + 1], src[3 * i + 2]);
        }
        o.renderer->RemoveAllViewProps();
    }
    const Recording recording(placed);
    paint_legends(img, scene, bg);
    int marker = 1;
    if (OMget_name_int_val(view, OMstr_to_name("orientation"), &marker) != 1 || marker == 1) paint_axes(img, scene, x);
    paint_notes(img, scene, bg);
    paint_graphs(img, view, bg, graph_area(scene, w, h));
    paint(img, view);
    return img;
}

int write_png(OMobj_id view, const std::string& file, std::string* error) {
    return write_picture(view, file, "PNG", error);
}

int write_picture(OMobj_id view, const std::string& file, const std::string& format, std::string* error) {
    QImage img = render(view, error);
    if (img.isNull()) return -1;
    if (!img.save(QString::fromStdString(file), format.c_str(), format == "JPEG" ? 92 : -1)) {
        if (error) *error = "cannot write " + file;
        return -1;
    }
    return 1;
}

int pick(OMobj_id view, int px, int py, std::string* error) {
    int w = 0, h = 0;
    if (!kz::kit::is_of_type(view, "View") || !view_size(view, w, h)) {
        if (error) *error = "not a View with a width and height";
        return -1;
    }
    fit(view);
    Xform x;
    read_xform(view, x);
    Scene scene;
    build_scene(view, x, scene);
    int hit = 0;
    double world[3] = {0, 0, 0};
    if (!scene.empty()) {
        if (ensure_x_server(error) != 1) return -1;
        stage(view, scene, w, h);
        Offscreen& o = offscreen();
        o.window->Render();
        vtkNew<vtkCellPicker> picker;
        picker->SetTolerance(0.002);
        if (picker->Pick(px, h - 1 - py, 0, o.renderer) && picker->GetProp3D()) {
            double v[3];
            picker->GetPickPosition(v);
            // back from view coordinates through the view transform (the field's own transform stays applied)
            vtkMatrix4x4* m = picker->GetProp3D()->GetUserMatrix();
            vtkNew<vtkMatrix4x4> inv;
            if (m) vtkMatrix4x4::Invert(m, inv);
            const double q[4] = {v[0], v[1], v[2], 1};
            double r[4];
            inv->MultiplyPoint(q, r);
            for (int k = 0; k < 3; ++k) world[k] = r[3] != 0 ? r[k] / r[3] : r[k];
            hit = 1;
        }
        o.renderer->RemoveAllViewProps();
    }
    OMobj_id pk = OMfind_subobj(view, OMstr_to_name("pick"), 0);
    if (OMis_null_obj(pk)) return -1;
    float pt[3] = {static_cast<float>(world[0]), static_cast<float>(world[1]), static_cast<float>(world[2])};
    int count = 0;
    OMget_name_int_val(pk, OMstr_to_name("count"), &count);
    OMset_name_int_val(pk, OMstr_to_name("x"), px);
    OMset_name_int_val(pk, OMstr_to_name("y"), py);
    OMset_name_int_val(pk, OMstr_to_name("hit"), hit);
    if (hit) OMset_array(OMfind_subobj(pk, OMstr_to_name("point"), 0), DTYPE_FLOAT, pt, 3, OM_SET_ARRAY_COPY);
    OMset_name_int_val(pk, OMstr_to_name("count"), count + 1);
    return hit;
}

}  // namespace kz::view

