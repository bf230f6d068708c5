// The windows of the views on a display.
#include "view_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <string>

#include "ev.h"
#include "kit.h"
#include "view.h"

namespace kz::view {

namespace {

constexpr int kClickSlack = 2;  // pixels a click may move and still be a click

// With several buttons down the middle one wins over the right, and the right over the left. Shift
// is looked at only when neither of those is held.
Drag kind_of(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    if (buttons & Qt::MiddleButton) return Drag::Pan;
    if (buttons & Qt::RightButton) return Drag::Zoom;
    return (mods & Qt::ShiftModifier) ? Drag::Pan : Drag::Rotate;
}

std::string name_of(OMobj_id view) {
    const std::string p = kz::kit::path_of(view);
    return p.empty() ? std::string("view") : p;
}

}  // namespace

ViewWindow::ViewWindow(OMobj_id view, QWidget* parent) : QWidget(parent), view_(view) {
    // The preset values keep the size defined, because the results of the two reads are not
    // checked.
    int w = 640, h = 480;
    OMget_name_int_val(view, OMstr_to_name("width"), &w);
    OMget_name_int_val(view, OMstr_to_name("height"), &h);
    setWindowTitle(QString::fromStdString("studio: " + name_of(view)));
    resize(w, h);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // window itself; its black fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ViewWindow::refresh() {
    std::string error;
    // A failed render leaves a null picture, so the window turns black instead of showing the
    // previous image.
    picture_ = kz::view::render(view_, &error);
    if (picture_.isNull()) std::fprintf(stderr, "studio: %s: %s\n", name_of(view_).c_str(), error.c_str());
    update();
}

void ViewWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

void ViewWindow::resizeEvent(QResizeEvent*) {
    // the window's size is the view's: modules drawing into it redraw at the new size
    OMset_name_int_val(view_, OMstr_to_name("width"), width());
    OMset_name_int_val(view_, OMstr_to_name("height"), height());
    // The network runs only after both sizes are written, and the picture is rendered after the
    // modules have reacted.
    kz::kit::run_until_idle();
    refresh();
}

void ViewWindow::mousePressEvent(QMouseEvent* e) {
    last_ = pressed_at_ = e->position().toPoint();
    dragged_ = false;
}

void ViewWindow::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    // The slack counts |dx| + |dy| from the press: (1, 1) gives 2 and is still a click, (2, 1)
    // gives 3 and starts a drag. Once dragging, the test is skipped, so coming back to the start
    // does not turn the drag into a click.
    if (!dragged_ && (at - pressed_at_).manhattanLength() <= kClickSlack) return;
    dragged_ = true;
    drag(view_, kind_of(e->buttons(), e->modifiers()), last_.x(), last_.y(), at.x(), at.y());
    // Each step covers only the distance since the previous one. last_ stays at the press point
    // during the slack, so the first step includes those pixels.
    last_ = at;
    kz::kit::run_until_idle();
    refresh();
}

void ViewWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (dragged_ || e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    std::string error;
    if (pick(view_, at.x(), at.y(), &error) < 0)
        std::fprintf(stderr, "studio: %s: %s\n", name_of(view_).c_str(), error.c_str());
    kz::kit::run_until_idle();
    refresh();
}

int show_views(const std::vector<OMobj_id>& views) {
    std::vector<std::unique_ptr<ViewWindow>> windows;
    for (OMobj_id v : views) {
        windows.push_back(std::make_unique<ViewWindow>(v));
        windows.back()->show();
    }
    // the object manager's updates and timers run from Qt's loop; the windows follow what the network changed
    QTimer driver;
    int seen = kz::kit::current_seq();
    QObject::connect(&driver, &QTimer::timeout, [&] {
        kz::kit::run_until_idle();
        if (kz::kit::current_seq() == seen) return;
        // Noted before the redraws, so a change made while they run is seen at the next tick.
        seen = kz::kit::current_seq();
        for (auto& w : windows)
            if (w->isVisible()) w->refresh();
    });
    driver.start(20);
    QApplication::exec();
    // The timer's function refers to local variables here, so it must not fire after this function
    // ends.
    driver.stop();
    return 0;
}

}  // namespace kz::view
