// The kit's 2D drawing into a view, as recording stand-ins: every call is kept, with its arguments, in the
// view's call list, which tests read. Nothing is shown on screen.
//
// A view record (GDget_local) carries the window record (width and height in pixels) and the 2D drawing
// state that the GD2d_* calls take. Both are missing until a window is attached to the view (the display
// front end or a test does so with kz::gfx::attach_window); modules then draw nothing and return quietly.
//
// Points are 16-bit pixel pairs (x, y), origin at the top left, y downwards; n counts points in every
// GD2d_* call: a polyline joins them, lines take them in pairs (one segment per pair), rectangles take
// them in pairs of opposite corners.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "om.h"

struct GDwinfo {
    int w = 0;  // width in pixels
    int h = 0;  // height in pixels
};

struct GDview;

struct GDstate {
    GDview* view = nullptr;
    // current settings (kept so that a stack push/pop restores them)
    float color[3] = {1.0f, 1.0f, 1.0f};
    int line_width = 1;
    int draw_mode = 0;
    int line_style = 0;
    std::string font;
    int drawable = 0;
};

struct GDview {
    OMobj_id obj = OMnull_obj;
    GDwinfo* Winfo = nullptr;   // NULL while no window is attached
    GDstate* State = nullptr;   // NULL while no window is attached
};

// The view initialiser (also registered by name at start-up): creates the view record of obj.
// The update of the view type View (registered by name with the kit's types): gives the view a window of its
// "width" x "height" pixels, so that modules draw into it.
int GDview_update(OMobj_id obj, unsigned event_mask, int seq_num);
int GDview_init(OMobj_id obj, unsigned event_mask, int seq_num);
typedef int (*GDinit_func)(OMobj_id obj, unsigned event_mask, int seq_num);

// The local record of a view object (a link or reference is followed to its target), created on first use
// with the initialiser; NULL for the null object, a stale id, or a link or reference to nothing.
GDview* GDget_local(OMobj_id view_obj, GDinit_func init);

int GDview_call_func(GDview* view, const char* func, int arg);
int GDstate_set_drawable(GDview* view, int on);
int GDstack_push(GDview* view);
int GDstack_pop(GDview* view);
int GDstate_set_color(GDview* view, const float* rgb);
int GDstate_set_line_width(GDview* view, int width);
int GDstate_set_draw_mode(GDview* view, int mode);
int GDstate_set_line_style(GDview* view, int style);
int GDstate_set_font(GDview* view, const char* font_name);

int GD2d_draw_polyline(GDstate* state, int n, const short* xy, const float* colors = nullptr,
                       const void* extra = nullptr, int flags = 0);
int GD2d_draw_lines(GDstate* state, int n, const short* xy, const float* colors = nullptr,
                    const void* extra = nullptr, int flags = 0);
int GD2d_draw_rects(GDstate* state, int n, const short* xy, const float* colors = nullptr,
                    const void* extra = nullptr, int flags = 0);
int GD2d_draw_fillrects(GDstate* state, int n, const short* xy, const float* colors = nullptr,
                        const void* extra = nullptr, int flags = 0);
// pos: the pixel of the text's top-left corner (the text hangs below it).
int GD2d_draw_text(GDstate* state, const char* text, const short* pos, const void* extra = nullptr,
                   int flags = 0);

namespace kz::gfx {

// One recorded call. Drawing calls carry the state's colour, width and font at the time of the call.
struct Call {
    std::string name;            // e.g. "GD2d_draw_polyline"
    std::vector<int> ints;       // integer arguments; for drawing calls the points x0, y0, x1, y1, ...
    std::vector<float> floats;   // colour arguments; for drawing calls the current colour
    std::string text;            // text, font or function name
    int line_width = 0;          // drawing calls: the current line width
    std::string font;            // drawing calls: the current font
};

// Gives the view a window of w × h pixels (creating its record); w or h below 1 removes the window.
void attach_window(OMobj_id view_obj, int w, int h);
// The calls recorded on the view so far (empty for an unknown view).
std::vector<Call> calls(OMobj_id view_obj);
void clear_calls(OMobj_id view_obj);
// Drops every view record.
void reset();

// The kit's view types, loaded with the field types into every object manager:
//   View        a window of "width" x "height" pixels (default 640 x 480, background "back_col") onto the
//               fields its View_Field members show, seen through its view transform "xform" (an Xform: a view
//               position v = ((p - center, 1) * mat) + xlate + dcenter, row vectors; "xform_set" 0 lets the
//               renderer fit the scene once and write the transform); the 2-D calls recorded on it are
//               drawn over them; "orientation" 1 (the default) adds the orientation marker to a picture of meshes.
//               "filename" set, studio writes the view's picture there (PNG, or JPEG for .jpg and .jpeg) once the
//               networks of its command line are idle, as its -snapshot option does.
//               "caption" (its lines, empty ones left out) names what the picture shows, such as a result's step,
//               time and loads, in its upper left corner.
//               A click in its window fills "pick": the pixel (x, y), the picked point of a
//               field ("point", "hit" 1; "hit" 0 when the click met nothing) and "count", raised by every click.
//   View_Field  one field shown in the View that holds it: "in" (the field), "visible", "mode" (0 faces,
//               1 edges, 2 points, 3 glyphs: a cube of "glyph_size" at every node), "color", "opacity",
//               colours by "node_data" or "cell_data" (a component index; -1 none, but node data of id 667
//               with three values, the field's node colours 0..1, are shown as they are) or by "cell_values"
//               (linked to values of one per cell of the shown set, e.g. material groups, taken before
//               "cell_data"; with "cell_bits" 1 each is a bit mask shown as the number of its lowest set bit) of its cell sets ("cell_set": -1 every set, else that one) through "colormap" (0 blue to red, 1 grey, 2 ROI
//               groups: bit i of a byte value in the colour of group i + 1, 0 clear) over the data's range or
//               "min" ... "max" when "range_set" is 1, with a colour "legend" when 1; a 3-D uniform volume shows
//               the plane "slice" (-1 the middle one) across "axis" (0 x, 1 y, 2 z), named in the picture's upper
//               left corner. A 2-D image is a slice cut across "axis" (its axes the volume's other two, in order,
//               named by the orientation marker), named like a plane when "volume" links the volume it was cut
//               from ("slice" its plane, clamped to the volume's planes). "edges" 1 draws the
//               element edges over the faces (mode 0) where the elements are at least eight edge line widths
//               across in the picture. The legend is titled "title" ("" the shown data
//               component's label) with "units" ("" the component's units) in brackets after it.
//               Each field is placed by its own "xform": p' = ((p - center, 1) * mat) + center + xlate.
//   View_Graph  a graph drawn over the view: the curves of "in" (a graph-data group: "ndata", "title",
//               "xlabel", "ylabel", "datalab" and per curve "data"[i] with "npnt", "xval", "yval"; unset: no
//               curves) on axes with ticks, numbers and labels ("title", "xlabel", "ylabel": "" those of "in")
//               over "xrange" and "yrange" (equal ends: the curves' range) in the plot area "frame" (left,
//               top, right and bottom margins in pixels of the part of the view below its caption and left of
//               its legends; -1: room for the numbers and labels). "bars" 1 draws
//               each curve as a histogram: its points the centres of bins that meet half way between them, a
//               bar from 0 over each bin, the x ticks at the bins' edges. The key names the curves by their
//               labels when there are two or more.
const char* view_types();

}  // namespace kz::gfx
