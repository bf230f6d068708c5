// The 3-D layer of a view: every visible View_Field becomes VTK props that read the field's arrays in place where
// the layouts agree (float coordinates of three values per node, connectivity of 64-bit node numbers, node and
// cell data of one value per entry); other layouts are copied.
#include "view_scene.h"
#include "view_members.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCubeSource.h>
#include <vtkDataSetMapper.h>
#include <vtkFloatArray.h>
#include <vtkGlyph3DMapper.h>
#include <vtkIdTypeArray.h>
#include <vtkImageData.h>
#include <vtkImageProperty.h>
#include <vtkImageSlice.h>
#include <vtkImageSliceMapper.h>
#include <vtkIntArray.h>
#include <vtkLookupTable.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkType.h>
#include <vtkUnstructuredGrid.h>
#include <vtkVariant.h>

#include "arr.h"
#include "fld.h"

namespace kz::view {

Held::~Held() {
    for (void* p : arrays_) ARRfree(p);
}

namespace {

static_assert(sizeof(vtkIdType) == sizeof(xp_long), "node numbers pass to VTK in place");

int geti(OMobj_id o, const char* name, int dflt) {
    int v = dflt;
    return OMget_name_int_val(o, OMstr_to_name(name), &v) == 1 ? v : dflt;
}
double getr(OMobj_id o, const char* name, double dflt) {
    double v = dflt;
    return OMget_name_real_val(o, OMstr_to_name(name), &v) == 1 ? v : dflt;
}
void getv(OMobj_id o, const char* name, double* out, int n) {
    OMobj_id a = sub(o, name);
    if (OMis_null_obj(a)) return;
    int type = DTYPE_DOUBLE;
    void* p = nullptr;
    xp_long count = 0;
    if (OMget_array_sz_n(a, &type, &p, &count, OM_GET_ARRAY_RD) != 1 || !p) return;
    for (int i = 0; i < n && i < count; ++i) out[i] = static_cast<double*>(p)[i];
    ARRfree(p);
}

// What a View_Field asks for.
struct Look {
    int mode = 0;
    double color[3] = {1, 1, 1};
    double opacity = 1;
    int node_data = -1;
    int cell_data = -1;
    int cell_set = -1;
    int colormap = 0;
    bool range_set = false;
    double range[2] = {0, 1};
    bool legend = false;
    int axis = 2;
    int slice = -1;
    double point_size = 4;
    double line_width = 1;
    double glyph_size = 0;
    bool edges = false;
    std::string title;
    std::string units;
};

Look look_of(OMobj_id vf) {
    Look l;
    l.mode = geti(vf, "mode", 0);
    getv(vf, "color", l.color, 3);
    l.opacity = getr(vf, "opacity", 1);
    l.node_data = geti(vf, "node_data", -1);
    l.cell_data = geti(vf, "cell_data", -1);
    l.cell_set = geti(vf, "cell_set", -1);
    l.colormap = geti(vf, "colormap", 0);
    l.range_set = geti(vf, "range_set", 0) == 1;
    l.range[0] = getr(vf, "min", 0);
    l.range[1] = getr(vf, "max", 1);
    l.legend = geti(vf, "legend", 0) == 1;
    l.axis = std::clamp(geti(vf, "axis", 2), 0, 2);
    l.slice = geti(vf, "slice", -1);
    l.point_size = getr(vf, "point_size", 4);
    l.line_width = getr(vf, "line_width", 1);
    l.glyph_size = getr(vf, "glyph_size", 0);
    l.edges = geti(vf, "edges", 0) == 1;
    l.title = gets(vf, "title");
    l.units = gets(vf, "units");
    return l;
}

// The colours of the seven ROI groups (bit 0 = group 1).
constexpr double kGroupColour[7][3] = {{1, 0.2, 0.2}, {0.2, 0.9, 0.2}, {0.3, 0.5, 1},  {1, 0.9, 0.1},
                                       {0.1, 0.9, 0.9}, {0.9, 0.3, 0.9}, {1, 0.6, 0.1}};

// The colours of whole numbers (material groups, codes), by the number modulo 12.
constexpr double kWholeColour[12][3] = {
    {0.90, 0.62, 0.20}, {0.35, 0.60, 0.90}, {0.85, 0.80, 0.55}, {0.40, 0.75, 0.45}, {0.85, 0.40, 0.40},
    {0.65, 0.50, 0.85}, {0.30, 0.75, 0.75}, {0.90, 0.55, 0.70}, {0.60, 0.60, 0.60}, {0.75, 0.85, 0.30},
    {0.55, 0.40, 0.30}, {0.95, 0.90, 0.35}};

vtkSmartPointer<vtkLookupTable> lookup(const Look& l, const double range[2]) {
    auto t = vtkSmartPointer<vtkLookupTable>::New();
    if (l.colormap == 2) {
        t->SetNumberOfTableValues(256);
        t->SetTableRange(0, 255);
        for (int v = 0; v < 256; ++v) {
            int g = 0;
            while (g < 7 && !(v & (1 << g))) ++g;
            if (g == 7) {
                t->SetTableValue(v, 0, 0, 0, 0);
            } else {
                t->SetTableValue(v, kGroupColour[g][0], kGroupColour[g][1], kGroupColour[g][2], l.opacity);
            }
        }
        return t;
    }
    t->SetNumberOfTableValues(256);
    t->SetRampToLinear();
    if (l.colormap == 1) {
        t->SetHueRange(0, 0);
        t->SetSaturationRange(0, 0);
        t->SetValueRange(0, 1);
    } else {
        t->SetHueRange(0.6667, 0);
    }
    t->SetAlphaRange(l.opacity, l.opacity);
    const double lo = range[0], hi = range[1] > range[0] ? range[1] : range[0] + 1;
    t->SetTableRange(lo, hi);
    t->Build();
    return t;
}

int vtk_type_of(int dtype) {
    switch (dtype) {
        case DTYPE_CHAR: return VTK_CHAR;
        case DTYPE_BYTE: return VTK_UNSIGNED_CHAR;
        case DTYPE_SHORT: return VTK_SHORT;
        case DTYPE_INT: return VTK_INT;
        case DTYPE_FLOAT: return VTK_FLOAT;
        case DTYPE_DOUBLE: return VTK_DOUBLE;
        case DTYPE_LONG: return VTK_LONG_LONG;
        default: return -1;
    }
}

// A kit array of `count` values (veclen per entry) as a VTK array over the same memory.
vtkSmartPointer<vtkDataArray> wrap(Held& held, void* data, int dtype, xp_long count, int veclen, const char* name) {
    const int vt = vtk_type_of(dtype);
    if (!data || vt < 0 || veclen < 1) return nullptr;
    held.keep(data);
    vtkSmartPointer<vtkDataArray> a;
    a.TakeReference(vtkDataArray::CreateDataArray(vt));
    a->SetNumberOfComponents(veclen);
    a->SetVoidArray(data, count, 1);
    a->SetName(name);
    return a;
}

// The node data component `comp` of the field (or null); -1 takes the field's node colours (id 667) when it has
// them.
vtkSmartPointer<vtkDataArray> node_values(OMobj_id field, int comp, Held& held, int* id, int* which = nullptr) {
    int ncomp = 0;
    if (FLDget_node_data_ncomp(field, &ncomp) != 1) return nullptr;
    for (int c = 0; comp < 0 && c < ncomp; ++c) {
        int cid = 0, veclen = 0;
        if (FLDget_node_data_id(field, c, &cid) == 1 && cid == FLD_ID_RGB &&
            FLDget_node_data_veclen(field, c, &veclen) == 1 && veclen == 3)
            comp = c;
    }
    if (comp < 0 || comp >= ncomp) return nullptr;
    int veclen = 1, type = 0;
    char* data = nullptr;
    xp_long size = 0;
    FLDget_node_data_veclen(field, comp, &veclen);
    if (id) FLDget_node_data_id(field, comp, id);
    if (which) *which = comp;
    if (FLDget_node_data_n(field, comp, &type, &data, &size, OM_GET_ARRAY_RD) != 1) return nullptr;
    return wrap(held, data, type, size, veclen, "node");
}

// The cell data component `comp` of the cell set (or null); -1 takes the set's cell colours (id 667) when it has
// them.
vtkSmartPointer<vtkDataArray> cell_values(OMobj_id cs, int comp, Held& held, int* id, int* which) {
    int ncomp = 0;
    if (FLDget_cell_data_ncomp(cs, &ncomp) != 1) return nullptr;
    for (int c = 0; comp < 0 && c < ncomp; ++c) {
        int cid = 0, veclen = 0;
        if (FLDget_cell_data_id(cs, c, &cid) == 1 && cid == FLD_ID_RGB &&
            FLDget_cell_data_veclen(cs, c, &veclen) == 1 && veclen == 3)
            comp = c;
    }
    if (comp < 0 || comp >= ncomp) return nullptr;
    int veclen = 1, type = 0;
    char* data = nullptr;
    xp_long size = 0;
    FLDget_cell_data_veclen(cs, comp, &veclen);
    if (id) FLDget_cell_data_id(cs, comp, id);
    if (which) *which = comp;
    if (FLDget_cell_data_n(cs, comp, &type, &data, &size, OM_GET_ARRAY_RD) != 1) return nullptr;
    return wrap(held, data, type, size, veclen, "cell");
}

// The title of a data component's legend: "label (units)", or the label alone. The units a CT volume's readers
// give its values, "signed" or "unsigned", say how the values are stored (the modules look them up) and are no unit.
std::string legend_title(const Look& l, const std::string& label, const std::string& units) {
    const std::string t = l.title.empty() ? label : l.title;
    const bool sign_marker = units == "signed" || units == "unsigned";
    const std::string u = !l.units.empty() ? l.units : sign_marker ? std::string() : units;
    if (u.empty()) return t;
    return t.empty() ? "(" + u + ")" : t + " (" + u + ")";
}

std::string text_of(int (*get)(OMobj_id, int, char*, int), OMobj_id o, int comp) {
    char buf[256] = {};
    if (comp < 0 || get(o, comp, buf, sizeof buf) != 1) return {};
    return buf;
}

// The row-vector transform of a field (its "xform": the matrix about its centre, then its translation) followed
// by the view transform, as VTK's column-vector matrix.
vtkSmartPointer<vtkMatrix4x4> placement(OMobj_id field, const Xform& x) {
    double q[16];
    float f[16];
    if (FLDget_xform(field, f) < 0)
        for (int i = 0; i < 16; ++i) f[i] = i % 5 == 0 ? 1.0f : 0.0f;
    double c[3] = {0, 0, 0}, t[3] = {0, 0, 0};
    OMobj_id fx = sub(field, "xform");
    if (!OMis_null_obj(fx)) {
        getv(fx, "center", c, 3);
        getv(fx, "xlate", t, 3);
    }
    // T(-c) * mat * T(c + xlate)
    for (int i = 0; i < 16; ++i) q[i] = i % 5 == 0 ? 1 : 0;
    for (int k = 0; k < 3; ++k) q[12 + k] = -c[k];
    auto times = [&q](const double* b) {
        double r[16];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = 0;
                for (int k = 0; k < 4; ++k) s += q[i * 4 + k] * b[k * 4 + j];
                r[i * 4 + j] = s;
            }
        std::memcpy(q, r, sizeof r);
    };
    double fm[16];
    for (int i = 0; i < 16; ++i) fm[i] = f[i];
    times(fm);
    const double back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c[0] + t[0], c[1] + t[1], c[2] + t[2], 1};
    times(back);
    // then the view's: * T(-center) * mat * T(xlate + dcenter)
    const double tc[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x.center[0], -x.center[1], -x.center[2], 1};
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = x.mat[i];
    const double tt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x.xlate[0] + x.dcenter[0], x.xlate[1] + x.dcenter[1],
                           x.xlate[2] + x.dcenter[2], 1};
    times(tc);
    times(m);
    times(tt);
    auto out = vtkSmartPointer<vtkMatrix4x4>::New();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->SetElement(i, j, q[j * 4 + i]);
    return out;
}

void add_legend(Scene& scene, vtkLookupTable* lut, std::string title) {
    scene.legends.push_back(Legend{lut, std::move(title)});
}

// The coordinate along `axis` of plane k of a uniform or rectilinear volume (nx + ny + nz points, or its two
// corners); false when its points do not hold it.
bool plane_position(OMobj_id volume, const xp_long dims[3], int axis, xp_long k, double& at) {
    int nspace = 3;
    FLDget_nspace(volume, &nspace);
    float* pts = nullptr;
    xp_long npts = 0;
    if (nspace != 3 || FLDget_points_n(volume, &pts, &npts, OM_GET_ARRAY_RD) != 1 || !pts) {
        if (pts) ARRfree(pts);
        return false;
    }
    bool ok = false;
    if (geti(volume, "grid_type", 1) == 2) {
        xp_long before = 0;
        for (int a = 0; a < axis; ++a) before += dims[a];
        const xp_long i = (before + k) * 3 + axis;
        ok = i < npts;
        if (ok) at = pts[i];
    } else if (npts >= 6) {
        const double lo = pts[axis], hi = pts[3 + axis];
        at = dims[axis] > 1 ? lo + (hi - lo) * static_cast<double>(k) / static_cast<double>(dims[axis] - 1) : lo;
        ok = true;
    }
    ARRfree(pts);
    return ok;
}

// A plane of a volume named among the scene's notes: its axis, its number among the volume's planes and where it
// lies (in mm, as every length), "Z slice 15 of 28, z = 7.50 mm".
void name_plane(OMobj_id volume, int axis, xp_long k, Scene& scene) {
    xp_long* dims = nullptr;
    int ndim = 0;
    if (FLDget_dims_n(volume, &dims, &ndim) != 1 || !dims) return;
    xp_long d[3] = {1, 1, 1};
    for (int i = 0; i < ndim && i < 3; ++i) d[i] = dims[i];
    ARRfree(dims);
    double at = 0;
    if (ndim != 3 || !plane_position(volume, d, axis, k, at)) return;
    char note[96];
    std::snprintf(note, sizeof note, "%c slice %lld of %lld, %c = %.2f mm", "XYZ"[axis], static_cast<long long>(k + 1),
                  static_cast<long long>(d[axis]), "xyz"[axis], at);
    if (std::find(scene.notes.begin(), scene.notes.end(), note) == scene.notes.end()) scene.notes.push_back(note);
}

// A uniform or rectilinear grid with node data: the image (2-D) or one plane of the volume (3-D).
bool image_props(OMobj_id vf, OMobj_id field, const Look& l, const Xform& x, Scene& scene) {
    xp_long* dims = nullptr;
    int ndim = 0;
    if (FLDget_dims_n(field, &dims, &ndim) != 1 || !dims) return false;
    std::array<xp_long, 3> d = {1, 1, 1};
    for (int i = 0; i < ndim && i < 3; ++i) d[i] = dims[i];
    ARRfree(dims);
    if (ndim < 2 || ndim > 3) return false;
    int nspace = 3;
    FLDget_nspace(field, &nspace);
    float* pts = nullptr;
    xp_long npts = 0;
    if (FLDget_points_n(field, &pts, &npts, OM_GET_ARRAY_RD) != 1 || !pts) return false;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    const int ns = std::clamp(nspace, 1, 3);
    if (geti(field, "grid_type", 1) == 2) {
        // rectilinear: the positions along each axis in turn; the image spans the first to the last evenly
        xp_long off = 0;
        for (int a = 0; a < ndim && a < ns; ++a) {
            const xp_long first = off * nspace + a, last = (off + d[static_cast<size_t>(a)] - 1) * nspace + a;
            if (last < npts) {  // npts counts floats
                lo[a] = pts[first];
                hi[a] = pts[last];
            }
            off += d[static_cast<size_t>(a)];
        }
    } else if (npts >= 2 * nspace) {
        for (int i = 0; i < ns; ++i) {
            lo[i] = pts[i];
            hi[i] = pts[nspace + i];
        }
    }
    ARRfree(pts);
    int id = 0, comp = -1;
    vtkSmartPointer<vtkDataArray> values =
        node_values(field, l.node_data < 0 ? 0 : l.node_data, scene.held, &id, &comp);
    if (!values || values->GetNumberOfTuples() != d[0] * d[1] * d[2]) return false;
    auto img = vtkSmartPointer<vtkImageData>::New();
    double spacing[3];
    for (int i = 0; i < 3; ++i) spacing[i] = d[i] > 1 ? (hi[i] - lo[i]) / static_cast<double>(d[i] - 1) : 1.0;
    img->SetOrigin(lo);
    img->SetSpacing(spacing);
    auto mapper = vtkSmartPointer<vtkImageSliceMapper>::New();
    if (ndim == 3) {
        // the plane shown, copied out of the volume: the image's extent (and so its bounds) is that plane's
        const int a = l.axis;
        const xp_long n = d[static_cast<size_t>(a)];
        const xp_long k = l.slice < 0 ? n / 2 : std::min<xp_long>(l.slice, n - 1);
        int ext[6] = {0, static_cast<int>(d[0]) - 1, 0, static_cast<int>(d[1]) - 1, 0, static_cast<int>(d[2]) - 1};
        ext[2 * a] = ext[2 * a + 1] = static_cast<int>(k);
        img->SetExtent(ext);
        vtkSmartPointer<vtkDataArray> plane;
        plane.TakeReference(values->NewInstance());
        plane->SetNumberOfComponents(values->GetNumberOfComponents());
        plane->SetNumberOfTuples((ext[1] - ext[0] + 1) * static_cast<xp_long>(ext[3] - ext[2] + 1) *
                                 (ext[5] - ext[4] + 1));
        vtkIdType at = 0;
        for (xp_long z = ext[4]; z <= ext[5]; ++z)
            for (xp_long y = ext[2]; y <= ext[3]; ++y)
                for (xp_long x0 = ext[0]; x0 <= ext[1]; ++x0)
                    plane->SetTuple(at++, (z * d[1] + y) * d[0] + x0, values);
        plane->SetName("node");
        img->GetPointData()->SetScalars(plane);
        mapper->SetOrientation(a);
        mapper->SetSliceNumber(static_cast<int>(k));
        name_plane(field, a, k, scene);
        if (scene.plane_axis < 0) scene.plane_axis = a;
    } else {
        img->SetDimensions(static_cast<int>(d[0]), static_cast<int>(d[1]), static_cast<int>(d[2]));
        img->GetPointData()->SetScalars(values);
        mapper->SetOrientation(2);
        // a slice of a volume across "axis": the image's two axes are the volume's other two, in order; named by
        // its plane of the volume "volume" when the view gives it
        if (scene.plane_axis < 0) {
            static const char kImageAxes[3][3] = {{'Y', 'Z', 'X'}, {'X', 'Z', 'Y'}, {'X', 'Y', 'Z'}};
            scene.plane_axis = l.axis;
            std::copy(kImageAxes[l.axis], kImageAxes[l.axis] + 3, scene.axis_names);
        }
        OMobj_id volume = OMnull_obj;
        OMobj_id ref = sub(vf, "volume");
        xp_long* vd = nullptr;
        int vn = 0;
        if (!OMis_null_obj(ref) && OMget_obj_val(ref, &volume) == 1 && volume != ref &&
            FLDget_dims_n(volume, &vd, &vn) == 1 && vd) {
            const xp_long n = vn == 3 ? vd[l.axis] : 0;
            ARRfree(vd);
            // the plane the slicer cuts: "slice" clamped to the volume's planes
            if (n > 0) name_plane(volume, l.axis, std::clamp<xp_long>(l.slice, 0, n - 1), scene);
        }
    }
    mapper->SetInputData(img);
    mapper->SliceAtFocalPointOff();
    mapper->SliceFacesCameraOff();
    auto slice = vtkSmartPointer<vtkImageSlice>::New();
    slice->SetMapper(mapper);
    double range[2];
    if (l.range_set) {
        range[0] = l.range[0];
        range[1] = l.range[1];
    } else {
        values->GetRange(range, -1);
    }
    vtkSmartPointer<vtkLookupTable> lut = lookup(l, range);
    vtkImageProperty* prop = slice->GetProperty();
    if (values->GetNumberOfComponents() == 1) {
        prop->SetLookupTable(lut);
        prop->UseLookupTableScalarRangeOn();
    }
    prop->SetInterpolationTypeToNearest();
    prop->SetOpacity(l.colormap == 2 ? 1.0 : l.opacity);
    slice->SetUserMatrix(placement(field, x));
    scene.props.push_back(slice);
    if (l.legend)
        add_legend(scene, lut,
                   legend_title(l, text_of(FLDget_node_data_label, field, comp),
                                text_of(FLDget_node_data_units, field, comp)));
    return true;
}

// VTK's cell type of a kit cell type, and whether its nodes are numbered alike.
int vtk_cell(int kit_type, bool& same_order) {
    same_order = true;
    switch (kit_type) {
        case FLD_CELL_POINT: return VTK_VERTEX;
        case FLD_CELL_LINE: return VTK_LINE;
        case FLD_CELL_TRI: return VTK_TRIANGLE;
        case FLD_CELL_QUAD: return VTK_QUAD;
        case FLD_CELL_TET: return VTK_TETRA;
        case FLD_CELL_PYR: same_order = false; return VTK_PYRAMID;  // the kit's apex comes first
        case FLD_CELL_PRISM: return VTK_WEDGE;
        case FLD_CELL_HEX: return VTK_HEXAHEDRON;
        case FLD_CELL_TRI2: return VTK_QUADRATIC_TRIANGLE;
        case FLD_CELL_QUAD2: return VTK_QUADRATIC_QUAD;
        default: return -1;
    }
}

void style(vtkActor* actor, const Look& l) {
    vtkProperty* p = actor->GetProperty();
    p->SetColor(l.color[0], l.color[1], l.color[2]);
    p->SetAmbient(0.2);  // a face turned away from the light keeps a fifth of its colour, one facing it all
    p->SetDiffuse(0.8);
    p->SetOpacity(l.opacity);
    p->SetLineWidth(static_cast<float>(l.line_width));
    p->SetPointSize(static_cast<float>(l.point_size));
    if (l.mode == 1) p->SetRepresentationToWireframe();
    if (l.mode == 2) p->SetRepresentationToPoints();
    if (l.edges && l.mode == 0) {  // the element edges in a dark line over the faces
        p->EdgeVisibilityOn();
        p->SetEdgeColor(0.08, 0.08, 0.08);
        p->SetLineWidth(static_cast<float>(std::max(l.line_width, 2.0)));  // a line of one pixel is drawn faint
    }
}

// The range a scalar data component publishes (FLDget_node_data_minmax or FLDget_cell_data_minmax): the one its
// module set (a source's range for averaged or converted values) or, when none was set, the range of its values.
// False for a vector component and for one without a range.
bool published_range(int (*get)(OMobj_id, int, char*, char*), int (*type_of)(OMobj_id, int, int*),
                     int (*veclen_of)(OMobj_id, int, int*), OMobj_id holder, int comp, double range[2]) {
    int veclen = 0, type = 0;
    if (comp < 0 || veclen_of(holder, comp, &veclen) != 1 || veclen != 1 || type_of(holder, comp, &type) != 1)
        return false;
    alignas(double) char lo[8] = {}, hi[8] = {};
    if (get(holder, comp, lo, hi) != 1) return false;
    auto value = [type](const char* b, double& v) {
        switch (type) {
            case DTYPE_CHAR: v = *reinterpret_cast<const signed char*>(b); return true;
            case DTYPE_BYTE: v = *reinterpret_cast<const unsigned char*>(b); return true;
            case DTYPE_SHORT: v = *reinterpret_cast<const short*>(b); return true;
            case DTYPE_INT: v = *reinterpret_cast<const int*>(b); return true;
            case DTYPE_FLOAT: v = *reinterpret_cast<const float*>(b); return true;
            case DTYPE_DOUBLE: v = *reinterpret_cast<const double*>(b); return true;
            case DTYPE_LONG: v = static_cast<double>(*reinterpret_cast<const long long*>(b)); return true;
            default: return false;
        }
    };
    return value(lo, range[0]) && value(hi, range[1]) && std::isfinite(range[0]) && std::isfinite(range[1]) &&
           range[0] <= range[1];
}

// Colours the mapper's input by its scalars: node or cell colours as they are (id 667, three values), else
// through the look's colour map (its legend titled `title`) over the look's range, else the range the component
// publishes (`published`, when it has one), else that of the values drawn.
void colour(vtkMapper* mapper, vtkDataArray* values, bool rgb, const Look& l, const std::string& title, Scene& scene,
            bool& legend_done, const double* published = nullptr) {
    if (!values) {
        mapper->ScalarVisibilityOff();
        return;
    }
    mapper->ScalarVisibilityOn();
    if (rgb) {
        mapper->SetColorModeToDirectScalars();
        return;
    }
    double range[2];
    if (l.range_set) {
        range[0] = l.range[0];
        range[1] = l.range[1];
    } else if (published) {
        range[0] = published[0];
        range[1] = published[1];
    } else {
        values->GetRange(range, values->GetNumberOfComponents() > 1 ? -1 : 0);
    }
    vtkSmartPointer<vtkLookupTable> lut;
    const bool whole = values->GetNumberOfComponents() == 1 && !values->IsA("vtkFloatArray") &&
                       !values->IsA("vtkDoubleArray") && range[1] - range[0] < 64;
    if (whole && l.colormap == 0) {
        // whole numbers (groups, codes): one colour each, the legend naming every one
        const int lo = static_cast<int>(std::lround(range[0])), n = static_cast<int>(std::lround(range[1])) - lo + 1;
        lut = vtkSmartPointer<vtkLookupTable>::New();
        lut->SetNumberOfTableValues(n);
        for (int i = 0; i < n; ++i) {
            // a number keeps its colour whatever else the data hold
            const double* rgb = kWholeColour[static_cast<size_t>(((lo + i) % 12 + 12) % 12)];
            lut->SetTableValue(i, rgb[0], rgb[1], rgb[2], l.opacity);
            lut->SetAnnotation(vtkVariant(lo + i), std::to_string(lo + i));
        }
        lut->IndexedLookupOn();
    } else {
        lut = lookup(l, range);
    }
    if (values->GetNumberOfComponents() > 1) lut->SetVectorModeToMagnitude();
    mapper->SetLookupTable(lut);
    mapper->UseLookupTableScalarRangeOn();
    mapper->SetColorModeToMapScalars();
    mapper->InterpolateScalarsBeforeMappingOn();  // between nodes the colours of the values, not a blend of colours
    if (l.legend && !legend_done) {
        add_legend(scene, lut, title);
        legend_done = true;
    }
}

// The View_Field's own values per cell ("cell_values"), when it has some; with "cell_bits" 1 each value is a bit
// mask shown as the number of its lowest set bit (-1 for none).
vtkSmartPointer<vtkDataArray> own_cell_values(OMobj_id vf, Held& held) {
    OMobj_id a = sub(vf, "cell_values");
    if (OMis_null_obj(a)) return nullptr;
    int type = 0;  // as the values are held (a link to whole numbers gives them)
    void* p = nullptr;
    xp_long count = 0;
    if (OMget_array_sz_n(a, &type, &p, &count, OM_GET_ARRAY_RD) != 1 || !p) return nullptr;
    if (count < 1) {
        ARRfree(p);
        return nullptr;
    }
    if (geti(vf, "cell_bits", 0) != 1) return wrap(held, p, type, count, 1, "cell");
    vtkSmartPointer<vtkDataArray> values = wrap(held, p, type, count, 1, "cell");
    if (!values) return nullptr;
    auto bits = vtkSmartPointer<vtkIntArray>::New();
    bits->SetName("cell");
    bits->SetNumberOfValues(count);
    for (xp_long i = 0; i < count; ++i) {
        const auto mask = static_cast<unsigned long long>(std::llround(values->GetComponent(i, 0)));
        bits->SetValue(i, mask == 0 ? -1 : std::countr_zero(mask));
    }
    return bits;
}

// A mesh: one prop per cell set over the shared nodes (a grid of nodes without cell sets: its nodes).
bool mesh_props(OMobj_id vf, OMobj_id field, const Look& l, const Xform& x, Scene& scene) {
    int nspace = 3;
    FLDget_nspace(field, &nspace);
    xp_long nnodes = 0;
    if (FLDget_nnodes_n(field, &nnodes) != 1 || nnodes < 1) return false;
    float* coord = nullptr;
    xp_long size = 0;
    if (FLDget_coord_n(field, &coord, &size, OM_GET_ARRAY_RD) != 1 || !coord) return false;
    scene.held.keep(coord);
    auto xyz = vtkSmartPointer<vtkFloatArray>::New();
    xyz->SetNumberOfComponents(3);
    if (nspace == 3 && size >= 3 * nnodes) {
        xyz->SetArray(coord, 3 * nnodes, 1);
    } else {
        xyz->SetNumberOfTuples(nnodes);
        for (xp_long i = 0; i < nnodes; ++i)
            for (int k = 0; k < 3; ++k) {
                const xp_long at = i * nspace + k;
                xyz->SetTypedComponent(i, k, k < nspace && at < size ? coord[at] : 0.0f);
            }
    }
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetData(xyz);
    int data_id = 0, node_comp = -1;
    vtkSmartPointer<vtkDataArray> nodal = node_values(field, l.node_data, scene.held, &data_id, &node_comp);
    if (nodal && nodal->GetNumberOfTuples() != nnodes) nodal = nullptr;
    const bool rgb = nodal && data_id == FLD_ID_RGB && nodal->GetNumberOfComponents() == 3;
    double node_range[2] = {0, 0};
    const double* node_published =
        nodal && !rgb && published_range(FLDget_node_data_minmax, FLDget_node_data_type, FLDget_node_data_veclen,
                                         field, node_comp, node_range)
            ? node_range
            : nullptr;
    const std::string node_title = legend_title(l, text_of(FLDget_node_data_label, field, node_comp),
                                                text_of(FLDget_node_data_units, field, node_comp));
    vtkSmartPointer<vtkMatrix4x4> place = placement(field, x);
    bool legend_done = false;

    if (l.mode == 3) {  // glyphs at the nodes
        auto pd = vtkSmartPointer<vtkPolyData>::New();
        pd->SetPoints(points);
        if (nodal) pd->GetPointData()->SetScalars(nodal);
        double b[6];
        pd->GetBounds(b);
        const double diag = std::sqrt((b[1] - b[0]) * (b[1] - b[0]) + (b[3] - b[2]) * (b[3] - b[2]) +
                                      (b[5] - b[4]) * (b[5] - b[4]));
        auto cube = vtkSmartPointer<vtkCubeSource>::New();
        const double s = l.glyph_size > 0 ? l.glyph_size : std::max(diag * 0.02, 1e-6);
        cube->SetXLength(s);
        cube->SetYLength(s);
        cube->SetZLength(s);
        auto mapper = vtkSmartPointer<vtkGlyph3DMapper>::New();
        mapper->SetInputData(pd);
        mapper->SetSourceConnection(cube->GetOutputPort());
        mapper->ScalingOff();
        mapper->OrientOff();
        colour(mapper, nodal, rgb, l, node_title, scene, legend_done, node_published);
        auto actor = vtkSmartPointer<vtkActor>::New();
        actor->SetMapper(mapper);
        style(actor, l);
        actor->SetUserMatrix(place);
        scene.props.push_back(actor);
        scene.meshes = true;
        return true;
    }

    int nsets = 0;
    FLDget_ncell_sets(field, &nsets);
    bool any = false;
    for (int s = 0; s < nsets; ++s) {
        OMobj_id cs;
        if ((l.cell_set >= 0 && s != l.cell_set) || FLDget_cell_set(field, s, &cs) != 1) continue;
        int kit_type = 0, poly = 0, nn = 0;
        xp_long ncells = 0;
        FLDget_cell_type(cs, &kit_type);
        FLDget_poly_flag(cs, &poly);
        FLDget_cell_set_nnodes(cs, &nn);
        if (FLDget_ncells_n(cs, &ncells) != 1 || ncells < 1 || poly) continue;
        bool same_order = true;
        const int vt = vtk_cell(kit_type, same_order);
        if (vt < 0 || nn < 1) continue;
        xp_long* conn = nullptr;
        xp_long csize = 0;
        if (FLDget_node_connect_w(cs, &conn, &csize, OM_GET_ARRAY_RD) != 1 || !conn) continue;
        scene.held.keep(conn);
        if (csize < ncells * nn) continue;
        bool inside = true;
        for (xp_long i = 0; i < ncells * nn && inside; ++i) inside = conn[i] >= 0 && conn[i] < nnodes;
        if (!inside) continue;  // a node number outside the field: the set is not drawn
        auto ids = vtkSmartPointer<vtkIdTypeArray>::New();
        if (same_order) {
            ids->SetArray(reinterpret_cast<vtkIdType*>(conn), ncells * nn, 1);
        } else {
            ids->SetNumberOfValues(ncells * nn);
            for (xp_long c = 0; c < ncells; ++c)  // apex first -> apex last
                for (int k = 0; k < nn; ++k) ids->SetValue(c * nn + k, conn[c * nn + (k + 1) % nn]);
        }
        auto cells = vtkSmartPointer<vtkCellArray>::New();
        cells->SetData(nn, ids);
        // the View_Field's own values, else the set's cell data: the component asked for, or its cell colours
        int cell_id = 0, cell_comp = -1;
        vtkSmartPointer<vtkDataArray> cellular = own_cell_values(vf, scene.held);
        std::string cell_title = legend_title(l, "", "");
        if (!cellular || cellular->GetNumberOfTuples() != ncells) {
            cellular = l.cell_data < 0 && l.node_data >= 0
                           ? nullptr  // node data asked for: the cell colours do not cover them
                           : cell_values(cs, l.cell_data, scene.held, &cell_id, &cell_comp);
            cell_title = legend_title(l, text_of(FLDget_cell_data_label, cs, cell_comp),
                                      text_of(FLDget_cell_data_units, cs, cell_comp));
        }
        if (cellular && cellular->GetNumberOfTuples() != ncells) cellular = nullptr;
        const bool cell_rgb = cellular && cell_id == FLD_ID_RGB && cellular->GetNumberOfComponents() == 3;
        double cell_range[2] = {0, 0};
        const double* cell_published =
            cellular && !cell_rgb && cell_comp >= 0 &&
                    published_range(FLDget_cell_data_minmax, FLDget_cell_data_type, FLDget_cell_data_veclen, cs,
                                    cell_comp, cell_range)
                ? cell_range
                : nullptr;

        vtkSmartPointer<vtkDataSet> ds;
        vtkSmartPointer<vtkMapper> mapper;
        if (vt == VTK_VERTEX || vt == VTK_LINE || vt == VTK_TRIANGLE || vt == VTK_QUAD) {
            auto pd = vtkSmartPointer<vtkPolyData>::New();
            pd->SetPoints(points);
            if (vt == VTK_VERTEX)
                pd->SetVerts(cells);
            else if (vt == VTK_LINE)
                pd->SetLines(cells);
            else
                pd->SetPolys(cells);
            auto m = vtkSmartPointer<vtkPolyDataMapper>::New();
            m->SetInputData(pd);
            ds = pd;
            mapper = m;
        } else {
            auto ug = vtkSmartPointer<vtkUnstructuredGrid>::New();
            ug->SetPoints(points);
            ug->SetCells(vt, cells);
            auto m = vtkSmartPointer<vtkDataSetMapper>::New();
            m->SetInputData(ug);
            ds = ug;
            mapper = m;
        }
        if (cellular) {
            ds->GetCellData()->SetScalars(cellular);
            mapper->SetScalarModeToUseCellData();
            colour(mapper, cellular, cell_rgb, l, cell_title, scene, legend_done, cell_published);
        } else {
            if (nodal) ds->GetPointData()->SetScalars(nodal);
            mapper->SetScalarModeToUsePointData();
            colour(mapper, nodal, rgb, l, node_title, scene, legend_done, node_published);
        }
        auto actor = vtkSmartPointer<vtkActor>::New();
        actor->SetMapper(mapper);
        style(actor, l);
        if (vt == VTK_VERTEX || vt == VTK_LINE) actor->GetProperty()->LightingOff();
        actor->SetUserMatrix(place);
        scene.props.push_back(actor);
        any = true;
    }
    scene.meshes = scene.meshes || any;
    return any;
}

int grid_type_of(OMobj_id field) { return geti(field, "grid_type", 0); }

}  // namespace

void build_scene(OMobj_id view, const Xform& x, Scene& scene) {
    // the view's caption first, a note a line
    char* caption = nullptr;
    if (OMget_name_str_val(view, OMstr_to_name("caption"), &caption, 0) == OM_STAT_SUCCESS && caption) {
        std::string text = caption;
        for (size_t at = 0; at <= text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (end > at) scene.notes.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    }
    std::free(caption);
    int n = 0;
    if (OMget_num_subobjs(view, &n) != 1) return;
    for (int i = 0; i < n; ++i) {
        OMobj_id vf;
        if (OMget_array_subobj(view, i, &vf, 0) != 1 || !kz::kit::is_of_type(vf, "View_Field")) continue;
        if (geti(vf, "visible", 1) == 0) continue;
        OMobj_id field;
        OMobj_id in = sub(vf, "in");
        if (OMis_null_obj(in) || OMget_obj_val(in, &field) != 1 || field == in) continue;
        const Look l = look_of(vf);
        int nsets = 0;
        FLDget_ncell_sets(field, &nsets);
        const int gt = grid_type_of(field);
        if ((gt == 1 || gt == 2) && nsets == 0 && l.mode != 3) {
            image_props(vf, field, l, x, scene);
        } else {
            mesh_props(vf, field, l, x, scene);
        }
    }
}

bool world_bounds(OMobj_id view, double box[6], int* plane_axis) {
    Scene scene;
    build_scene(view, Xform{}, scene);
    if (plane_axis) *plane_axis = scene.plane_axis;
    bool any = false;
    for (auto& p : scene.props) {
        const double* b = p->GetBounds();
        if (!b || b[0] > b[1]) continue;
        for (int k = 0; k < 3; ++k) {
            box[2 * k] = any ? std::min(box[2 * k], b[2 * k]) : b[2 * k];
            box[2 * k + 1] = any ? std::max(box[2 * k + 1], b[2 * k + 1]) : b[2 * k + 1];
        }
        any = true;
    }
    return any;
}

void background(OMobj_id view, double rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    getv(view, "back_col", rgb, 3);
}

}  // namespace kz::view
