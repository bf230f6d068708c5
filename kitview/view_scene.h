// The 3-D layer of a view: its View_Field members turned into VTK props over the fields' own arrays.
#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include <vtkSmartPointer.h>

#include "om.h"
#include "view.h"

class vtkLookupTable;
class vtkProp;
class vtkRenderer;

namespace kz::view {

// Kit arrays handed out for the props (VTK reads them in place); released when the scene goes.
class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held();
    void* keep(void* p) {
        if (p) arrays_.push_back(p);
        return p;
    }

private:
    std::vector<void*> arrays_;
};

// A colour legend: the colours of a field's values with their title.
struct Legend {
    vtkSmartPointer<vtkLookupTable> lut;  // indexed (whole numbers, one annotated colour each) or over a range
    std::string title;
};

struct Scene {
    Held held;
    std::vector<vtkSmartPointer<vtkProp>> props;  // the fields, in their View_Field order
    std::vector<Legend> legends;                   // painted beside the 3-D layer
    std::vector<std::string> notes;                // what the picture shows, one line each (the view's caption, a volume's plane)
    bool meshes = false;                           // a field drawn in space (not only planes of images)
    // a plane of an image: the axis of the volume it is cut across (-1: no image) and the names of the world's x,
    // y and z in the picture (a 2-D image cut across x lies in the world's x-y plane, its axes the volume's y and z)
    int plane_axis = -1;
    char axis_names[3] = {'X', 'Y', 'Z'};
    bool empty() const { return props.empty(); }
};

// Where the 3-D layer shows the scene in a w x h picture: left of the legends' strip and below the notes at the
// top; the square of view x and y from -1 to 1 is the largest that fits there, centred in it.
struct Frame {
    int strip = 0;          // the legends' strip at the right, in pixels
    int top = 0;            // the rows the notes take at the top
    double ppu = 1;         // pixels per unit of view coordinates
    double cx = 0, cy = 0;  // the pixel of the view's origin (rows counted down from the top)
};
Frame frame_of(const Scene& scene, int w, int h);

// The view's visible View_Field members as props, each placed by its field's own "xform" (p' = ((p - center, 1)
// * mat) + center + xlate), then by the view transform x. Fields that cannot be shown (no nodes, unknown
// layout) are left out.
void build_scene(OMobj_id view, const Xform& x, Scene& scene);

// The box of the visible fields in world coordinates (their own transforms applied): false when there is none.
// *plane_axis, when given: the scene's plane_axis.
bool world_bounds(OMobj_id view, double box[6], int* plane_axis = nullptr);

// The view's background colour.
void background(OMobj_id view, double rgb[3]);

// The text of a picture's 2-D layer is sized by the picture's height and width, measured, and laid out so that no
// text runs into another or out of the picture: the legends' strip at the right (at most half the picture's
// width), the notes above the 3-D layer at the left of the strip (at most half its height, each note cut at its
// spaces where it is wider than the room), the orientation marker in the lower left corner of the rest and a
// graph below the notes. Where even the smallest text does not fit, a legend, a note's lines, the marker or a
// graph's text is left out whole.
//
// The width in pixels of the strip at the right of a w x h picture that the scene's legends take (0: none); the
// 3-D layer is drawn to the left of it.
int legend_strip(const Scene& scene, int w, int h);
// The rows at the top of a w x h picture that the scene's notes take (0: none).
int notes_band(const Scene& scene, int w, int h);
// The lines of a legend's title in a w x h picture: one while it fits the strip (up to a third of the picture), else
// cut at spaces, a mark after a name ("*", "※") kept on the name's line.
std::vector<std::string> legend_title_lines(const Legend& l, int w, int h);
// The five numbers beside a colour bar over lo ... hi, bottom to top, all in one format: plain with the decimals
// that tell the steps apart, or all in powers of ten when the values are very large or very small.
std::vector<std::string> legend_numbers(double lo, double hi);
// The orientation marker of a scene of meshes: the world's x, y and z axes as the view transform turns them, in
// red, green and blue with their letters, in the lower left corner of the 3-D layer; and the scene's notes in its
// upper left corner.
void paint_axes(QImage& img, const Scene& scene, const Xform& x);
void paint_notes(QImage& img, const Scene& scene, const double bg[3]);
// The scene's legends painted into their strip, labelled in black or white, whichever stands out from bg.
void paint_legends(QImage& img, const Scene& scene, const double bg[3]);
// The part of a w x h picture the view's graphs are drawn in: below the notes, left of the legends.
QRect graph_area(const Scene& scene, int w, int h);
// The view's visible View_Graph members painted over the picture, in the area given.
void paint_graphs(QImage& img, OMobj_id view, const double bg[3], const QRect& area);

// While one lives, the texts and regions painted are added to *placed (none when it is null).
class Recording {
public:
    explicit Recording(std::vector<Placed>* placed);
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording();
};

}  // namespace kz::view
