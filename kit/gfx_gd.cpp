// Recording stand-ins for the kit's 2D drawing calls.
#include "gfx_gd.h"

#include <map>
#include <memory>

namespace {

// Records 2D drawing calls per view object instead of painting them. Each view has one ViewRec,
// which owns the GDview, window and state that callers get pointers to, along with the saved
// states and the call log. The entry points find that record again from the view or state they are
// given, change the current state where needed and append a Call. Draw calls copy colour, line
// width and font into their entry, so later state changes leave it as it was. The kz::gfx
// functions attach the window and read or empty the log.
struct ViewRec {
    GDview view;
    GDwinfo win;
    GDstate state;
    std::vector<GDstate> stack;
    std::vector<kz::gfx::Call> calls;
};

// Orders by slot, then gen, so two ids with the same slot but different gen have separate records.
struct Key {
    uint64_t slot, gen;
    bool operator<(const Key& o) const { return slot != o.slot ? slot < o.slot : gen < o.gen; }
};

// Owns the records, created on first use. An entry leaves the map only through reset(), so
// pointers into a record hold until then.
std::map<Key, std::unique_ptr<ViewRec>>& views() {
    static std::map<Key, std::unique_ptr<ViewRec>> v;
    return v;
}

// Finds the record of an object, adding one on a miss only when create is set. Null means a null
// or invalid id, a link without a valid target, or a miss without create.
ViewRec* record(OMobj_id obj, bool create) {
    if (OMis_null_obj(obj) || !OMvalid_obj(obj)) return nullptr;
    // links and references stand for their target; one that refers to nothing has no view
    OMobj_id target;
    if (OMget_obj_val(obj, &target) != OM_STAT_SUCCESS || !OMvalid_obj(target)) return nullptr;
    obj = target;
    auto& v = views();
    // Built from the resolved target, so a link and the view it refers to share one record.
    Key k{obj.slot, obj.gen};
    auto it = v.find(k);
    if (it != v.end()) return it->second.get();
    if (!create) return nullptr;
    auto rec = std::make_unique<ViewRec>();
    rec->view.obj = obj;
    // These back-pointers are what the two of() overloads follow; a state without its view would
    // have every draw call refused.
    rec->state.view = &rec->view;
    // Taken before the move, which leaves rec empty.
    ViewRec* p = rec.get();
    v.emplace(k, std::move(rec));
    return p;
}

// Goes through the object id rather than the pointer alone, so a view whose object is no longer
// valid yields null. The GDview itself is read and must still exist.
ViewRec* of(GDview* view) {
    if (!view) return nullptr;
    return record(view->obj, false);
}
ViewRec* of(GDstate* state) { return state ? of(state->view) : nullptr; }

int log(GDview* view, const char* name, std::vector<int> ints = {}, std::vector<float> floats = {},
        std::string text = {}) {
    ViewRec* r = of(view);
    if (!r) return 0;
    kz::gfx::Call c;
    c.name = name;
    c.ints = std::move(ints);
    c.floats = std::move(floats);
    c.text = std::move(text);
    r->calls.push_back(std::move(c));
    return 1;
}

// n counts points, not items: n = 4 with per_item = 2 logs eight ints for two items, while n = 3
// is refused. With n = 0, xy may be null and a call without coordinates is logged.
int draw(GDstate* state, const char* name, int n, const short* xy, int per_item) {
    ViewRec* r = of(state);
    if (!r || n < 0 || (n > 0 && !xy) || n % per_item != 0) return 0;
    kz::gfx::Call c;
    c.name = name;
    for (int i = 0; i < 2 * n; ++i) c.ints.push_back(xy[i]);
    c.floats.assign(state->color, state->color + 3);
    c.line_width = state->line_width;
    c.font = state->font;
    r->calls.push_back(std::move(c));
    return 1;
}

}  // namespace

int GDview_init(OMobj_id obj, unsigned, int) { return record(obj, true) ? 1 : 0; }

// Both sizes must be read or the window stays as it was. A size below 1 still returns 1, but
// detaches the window.
int GDview_update(OMobj_id obj, unsigned, int) {
    int w = 0, h = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("width"), &w) != 1 ||
        OMget_name_int_val(obj, OMstr_to_name("height"), &h) != 1)
        return 0;
    kz::gfx::attach_window(obj, w, h);
    return 1;
}

// Runs init only when the view has no record yet, then looks again, so init must both return 1 and
// have created the record. The result belongs to the record and must not be freed.
GDview* GDget_local(OMobj_id view_obj, GDinit_func init) {
    if (!init || OMis_null_obj(view_obj) || !OMvalid_obj(view_obj)) return nullptr;
    ViewRec* r = record(view_obj, false);
    if (!r) {
        if (init(view_obj, OM_EVENT_INST, 0) != 1) return nullptr;
        r = record(view_obj, false);
    }
    return r ? &r->view : nullptr;
}

int GDview_call_func(GDview* view, const char* func, int arg) {
    return log(view, "GDview_call_func", {arg}, {}, func ? func : "");
}

int GDstate_set_drawable(GDview* view, int on) {
    // State is null while no window is attached; the call is then logged without the flag being
    // kept.
    if (view && view->State) view->State->drawable = on;
    return log(view, "GDstate_set_drawable", {on});
}

int GDstack_push(GDview* view) {
    ViewRec* r = of(view);
    if (!r) return 0;
    r->stack.push_back(r->state);
    return log(view, "GDstack_push");
}

int GDstack_pop(GDview* view) {
    ViewRec* r = of(view);
    if (!r) return 0;
    if (!r->stack.empty()) {
        // Assigned in place, so view->State stays valid. Popping an empty stack keeps the current
        // state, yet is logged and returns 1.
        r->state = r->stack.back();
        r->stack.pop_back();
    }
    return log(view, "GDstack_pop");
}

int GDstate_set_color(GDview* view, const float* rgb) {
    if (!rgb) return 0;
    ViewRec* r = of(view);
    // Written to the record's own state, so the colour is kept even before a window is attached.
    if (r) std::copy(rgb, rgb + 3, r->state.color);
    return log(view, "GDstate_set_color", {}, {rgb[0], rgb[1], rgb[2]});
}

int GDstate_set_line_width(GDview* view, int width) {
    if (ViewRec* r = of(view)) r->state.line_width = width;
    return log(view, "GDstate_set_line_width", {width});
}

int GDstate_set_draw_mode(GDview* view, int mode) {
    if (ViewRec* r = of(view)) r->state.draw_mode = mode;
    return log(view, "GDstate_set_draw_mode", {mode});
}

int GDstate_set_line_style(GDview* view, int style) {
    if (ViewRec* r = of(view)) r->state.line_style = style;
    return log(view, "GDstate_set_line_style", {style});
}

int GDstate_set_font(GDview* view, const char* font_name) {
    if (ViewRec* r = of(view)) r->state.font = font_name ? font_name : "";
    return log(view, "GDstate_set_font", {}, {}, font_name ? font_name : "");
}

// A polyline takes any number of points; lines and rectangles below need two points each, so an
// odd n is refused there.
int GD2d_draw_polyline(GDstate* state, int n, const short* xy, const float*, const void*, int) {
    return draw(state, "GD2d_draw_polyline", n, xy, 1);
}
int GD2d_draw_lines(GDstate* state, int n, const short* xy, const float*, const void*, int) {
    return draw(state, "GD2d_draw_lines", n, xy, 2);
}
int GD2d_draw_rects(GDstate* state, int n, const short* xy, const float*, const void*, int) {
    return draw(state, "GD2d_draw_rects", n, xy, 2);
}
int GD2d_draw_fillrects(GDstate* state, int n, const short* xy, const float*, const void*, int) {
    return draw(state, "GD2d_draw_fillrects", n, xy, 2);
}
int GD2d_draw_text(GDstate* state, const char* text, const short* pos, const void*, int) {
    ViewRec* r = of(state);
    if (!r || !text || !pos) return 0;
    kz::gfx::Call c;
    c.name = "GD2d_draw_text";
    c.ints = {pos[0], pos[1]};
    c.floats.assign(state->color, state->color + 3);
    c.text = text;
    c.line_width = state->line_width;
    c.font = state->font;
    r->calls.push_back(std::move(c));
    return 1;
}

namespace kz::gfx {

// Creates the record if needed. A size below 1 only clears the two pointers: state, stack and log
// survive, and a later valid size brings the same state back.
void attach_window(OMobj_id view_obj, int w, int h) {
    ViewRec* r = record(view_obj, true);
    if (!r) return;
    if (w < 1 || h < 1) {
        r->view.Winfo = nullptr;
        r->view.State = nullptr;
        return;
    }
    r->win.w = w;
    r->win.h = h;
    r->view.Winfo = &r->win;
    r->view.State = &r->state;
}

// Returns a copy, which later drawing or clear_calls does not touch; it is empty when the view has
// no record.
std::vector<Call> calls(OMobj_id view_obj) {
    ViewRec* r = record(view_obj, false);
    return r ? r->calls : std::vector<Call>{};
}

void clear_calls(OMobj_id view_obj) {
    if (ViewRec* r = record(view_obj, false)) r->calls.clear();
}

// Destroys the records themselves, so GDview and GDstate pointers obtained earlier must not be
// used afterwards.
void reset() { views().clear(); }

// Parsed by load_prelude once GDview_update is registered under the name View gives as its update.
// That function reads width and height by name, so renaming either here would make it return 0.
const char* view_types() {
    return R"V(
module View<update=GDview_update> {
  int width<notify> = 640;
  int height<notify> = 480;
  float back_col[3] = {0, 0, 0};
  int orientation = 1;
  string filename = "";
  string caption = "";
  Xform xform;
  group pick {
    int x = -1;
    int y = -1;
    int hit = 0;
    float point[3] = {0, 0, 0};
    int count = 0;
  };
};
group View_Field {
  group &in;
  int visible = 1;
  int mode = 0;
  float color[3] = {1, 1, 1};
  float opacity = 1;
  int node_data = -1;
  int cell_data = -1;
  int cell_set = -1;
  float cell_values[];
  int cell_bits = 0;
  int colormap = 0;
  int range_set = 0;
  double min = 0;
  double max = 1;
  int legend = 0;
  int axis = 2;
  int slice = -1;
  group &volume;
  float point_size = 4;
  float line_width = 1;
  float glyph_size = 0;
  int edges = 0;
  string title = "";
  string units = "";
};
group View_Graph {
  group &in;
  int visible = 1;
  string title = "";
  string xlabel = "";
  string ylabel = "";
  double xrange[2] = {0, 0};
  double yrange[2] = {0, 0};
  int frame[4] = {-1, -1, -1, -1};
  int bars = 0;
};
)V";
}

}  // namespace kz::gfx
