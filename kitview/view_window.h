// A window per view on a display (Qt 6 widgets): the view's picture, redrawn when the network changed; a drag
// with the left button rotates, with the middle button (or shift and the left) pans, with the right button
// zooms, each written back into the view's transform; a click without a drag raises the view's pick event.
//
// VTK's own Qt widget is not used: Debian builds it on Qt 5, which cannot share a program with Qt 6. The 3-D
// layer is rendered offscreen (kz::view::render) and shown as an image.
#pragma once

#include <memory>

#include <QWidget>

#include "om.h"

namespace kz::view {

class ViewWindow : public QWidget {
public:
    explicit ViewWindow(OMobj_id view, QWidget* parent = nullptr);
    // Draws the view's picture anew.
    void refresh();
    OMobj_id view() const { return view_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    OMobj_id view_;
    QImage picture_;
    QPoint last_;
    QPoint pressed_at_;
    bool dragged_ = false;
};

// Opens a window per view and runs Qt's event loop, driving the object manager's updates and timers from it
// (each window redrawn after the network changed), until every window is closed. A QApplication must exist.
// Returns 0.
int show_views(const std::vector<OMobj_id>& views);

}  // namespace kz::view
