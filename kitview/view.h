// The kit's viewer: the picture of a View object (kit/gfx_gd.h describes the View and View_Field types).
//
// A picture is made in two layers: the fields wired to the view (its View_Field members) drawn with VTK into an
// image offscreen, seen through the view transform by an orthographic camera that puts the square of view x and y
// from -1 to 1 into the picture's frame (left of the legends' strip, below the notes: the largest square that fits
// there, centred in it); then the 2-D calls that modules recorded on the view since their last "view_refresh"
// drawn over it with QPainter. The 2-D layer needs no display; the 3-D layer needs an X server (VTK of Debian
// renders offscreen through GLX): ensure_x_server starts Debian's Xvfb when DISPLAY names none.
//
// Qt: a QGuiApplication (or QApplication) must exist before a picture with text is made.
#pragma once

#include <string>
#include <vector>

#include <QImage>

#include "om.h"

namespace kz::view {

// Every View below `under` (a View itself included), in V order.
std::vector<OMobj_id> views(OMobj_id under);

// A text or a region that the 2-D layer put into a picture (rows counted down from the top): what it is (the texts
// "note", "legend" (a legend's title line), "number" (beside its bar or swatch) and a graph's "title", "tick",
// "label" and "key"; the regions "strip", the legends' strip, "axes", the orientation marker with its letters, and
// "plot", a graph's plot), its text, the box it takes and, for a text, its own measured width.
struct Placed {
    std::string kind, text;
    int x = 0, y = 0, w = 0, h = 0;
    int width = 0;
};

// The picture of the view at its width x height; a null image when the view is not a View or its 3-D layer could
// not be drawn (*error says why). *placed, when given, receives every text and region the 2-D layer put there.
QImage render(OMobj_id view, std::string* error = nullptr, std::vector<Placed>* placed = nullptr);
// The picture written as a PNG file; 1, or -1 with *error set.
int write_png(OMobj_id view, const std::string& file, std::string* error = nullptr);
// The picture written as a file of the format ("PNG" or "JPEG"); 1, or -1 with *error set.
int write_picture(OMobj_id view, const std::string& file, const std::string& format, std::string* error = nullptr);

// 1 when an X server is there for the 3-D layer: the one DISPLAY names, or an Xvfb started now (on a display
// number it finds free itself; it ends with this process). -1 with *error set when there is none.
int ensure_x_server(std::string* error = nullptr);

// ---- the view transform: v = ((p - center, 1) * mat) + xlate + dcenter, row vectors ----
struct Xform {
    float mat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float xlate[3] = {0, 0, 0};
    float center[3] = {0, 0, 0};
    float ocenter[3] = {0, 0, 0};
    float dcenter[3] = {0, 0, 0};
    int set = 0;
};
int read_xform(OMobj_id view, Xform& x);
int write_xform(OMobj_id view, const Xform& x);
// A world point in view coordinates.
void to_view(const Xform& x, const double p[3], double v[3]);

// Fits the scene into the view when its transform is not set yet ("xform_set" 0): the centre of the visible
// fields' box goes to the view's centre and the larger x or y extent of the box as the transform's turn shows it
// (its matrix's rows taken as unit rows; none: seen along z, or along the normal of a scene that is one plane:
// an image across z with its first rows at the top) to 0.9 of the frame's square, so that the whole scene shows
// beside the legends and below the notes at every size of the picture. 1 when the transform was written, 0 when
// it was set already or the scene is empty.
int fit(OMobj_id view);

// A mouse drag from pixel (x0, y0) to (x1, y1) written into the view transform: rotate turns the scene about its
// centre (half a degree per pixel: a drag to the right turns the near side right, a drag down turns it down),
// pan moves it with the mouse, zoom scales it (a drag up enlarges, by 1% per pixel).
enum class Drag { Rotate, Pan, Zoom };
int drag(OMobj_id view, Drag kind, int x0, int y0, int x1, int y1);

// A click at pixel (x, y): fills the view's "pick" (x, y, hit, the picked point in the coordinates of the field
// it lies on, count raised). 1 when a field was hit, 0 when nothing was, -1 when the view could not be drawn.
int pick(OMobj_id view, int x, int y, std::string* error = nullptr);

}  // namespace kz::view
