// The 3-D layer of a view: its View_Field members turned into VTK props over the fields' own arrays.
#pragma once

#include <string>
#include <vector>

#include <vtkSmartPointer.h>

#include "om.h"
#include "view.h"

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

struct Scene {
    Held held;
    std::vector<vtkSmartPointer<vtkProp>> props;    // the fields, in their View_Field order
    std::vector<vtkSmartPointer<vtkProp>> overlay;  // colour legends
    bool empty() const { return props.empty(); }
};

// The view's visible View_Field members as props (each placed by its field's own transform, then the view
// transform x). Fields that cannot be shown (no nodes, unknown layout) are left out.
void build_scene(OMobj_id view, const Xform& x, Scene& scene);

// The box of the visible fields in world coordinates (their own transforms applied): false when there is none.
bool world_bounds(OMobj_id view, double box[6]);

// The view's background colour.
void background(OMobj_id view, double rgb[3]);

}  // namespace kz::view
