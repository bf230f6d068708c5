// The parts of a picture painted with QPainter beside and over the 3-D layer: the colour legends in a strip of
// their own at the right (so that no turn of the scene brings the model under them) and the View_Graph members
// (axes with ticks, numbers, labels and their curves). Text is sized by the picture's height and drawn in black
// or white, whichever stands out from the background.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <vtkLookupTable.h>
#include <vtkVariant.h>

#include "arr.h"
#include "view_members.h"
#include "gfx_gd.h"
#include "view_scene.h"

namespace kz::view {

namespace {

std::vector<double> getv(OMobj_id o, const char* name) {
    std::vector<double> out;
    OMobj_id a = sub(o, name);
    if (OMis_null_obj(a)) return out;
    int type = DTYPE_DOUBLE;
    void* p = nullptr;
    xp_long count = 0;
    if (OMget_array_sz_n(a, &type, &p, &count, OM_GET_ARRAY_RD) != 1 || !p) return out;
    if (type == DTYPE_DOUBLE) out.assign(static_cast<double*>(p), static_cast<double*>(p) + count);
    ARRfree(p);
    return out;
}

// The text size of a picture h pixels high: 14 pixels at 480, growing with the height.
int text_px(int h) { return std::clamp(static_cast<int>(std::lround(h / 34.0)), 11, 72); }

QFont font_of(int px) {
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(px);
    return f;
}

// The width of a text: measured when Qt is there, else estimated.
int text_width(const QFont& f, const QString& text) {
    if (QGuiApplication::instance()) return QFontMetrics(f).horizontalAdvance(text);
    return static_cast<int>(std::lround(0.6 * f.pixelSize() * text.size()));
}

QString number(double v) {
    if (std::fabs(v) < 1e-300) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return QString::fromLatin1(buf);
}

// The labels' colour: black over a light background, white over a dark one.
QColor contrast(const double bg[3]) {
    const double lum = 0.299 * bg[0] + 0.587 * bg[1] + 0.114 * bg[2];
    return lum > 0.5 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

QColor lut_colour(vtkLookupTable* lut, double v) {
    double rgb[3];
    lut->GetColor(v, rgb);
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]));
}

bool indexed(vtkLookupTable* lut) { return lut->GetIndexedLookup() && lut->GetNumberOfAnnotatedValues() > 0; }

}  // namespace

std::vector<std::string> legend_numbers(double lo, double hi) {
    std::vector<double> v;
    for (int i = 0; i < 5; ++i) v.push_back(lo + (hi - lo) * i / 4.0);
    const double step = std::fabs(v[1] - v[0]);
    const double big = std::max(std::fabs(lo), std::fabs(hi));
    // plain numbers with the decimals that tell the steps apart (two figures of a step), else powers of ten
    int decimals = -1;
    if (big == 0) {
        decimals = 0;
    } else if (big >= 1e-3 && big < 1e6) {
        const double d = step > 0 ? 1 - std::floor(std::log10(step)) : 2 - std::floor(std::log10(big));
        decimals = static_cast<int>(std::max(0.0, d));
        if (decimals > 6) decimals = -1;
    }
    std::vector<std::string> out;
    for (double x : v) {
        if (std::fabs(x) <= big * 1e-12) x = 0;  // no "-0"
        char buf[48];
        if (decimals >= 0)
            std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
        else
            std::snprintf(buf, sizeof buf, "%.2e", x);
        out.emplace_back(buf);
    }
    return out;
}

namespace {

// The numbers beside a continuous bar, bottom to top.
QStringList bar_labels(vtkLookupTable* lut) {
    const double* r = lut->GetTableRange();
    QStringList out;
    for (const std::string& t : legend_numbers(r[0], r[1])) out << QString::fromStdString(t);
    return out;
}

struct LegendBox {
    int width = 0;
    QStringList title;  // its lines
};

// The title cut into lines no wider than `room` (at word boundaries where it can be); a mark after a name ("*",
// "※") stays on the name's line.
QStringList wrap(const QFont& f, const QString& text, int room) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString next = line.isEmpty() ? word : line + ' ' + word;
        const bool mark = word == QStringLiteral("*") || word == QString::fromUtf8("※");
        if (!line.isEmpty() && !mark && text_width(f, next) > room) {
            lines << line;
            line = word;
        } else {
            line = next;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

LegendBox measure(const Legend& l, int w, int h) {
    const int px = text_px(h);
    const QFont f = font_of(px);
    int labels = 0;
    if (indexed(l.lut)) {
        for (vtkIdType i = 0; i < l.lut->GetNumberOfAnnotatedValues(); ++i)
            labels = std::max(labels, text_width(f, QString::fromStdString(l.lut->GetAnnotation(i))));
    } else {
        for (const QString& t : bar_labels(l.lut)) labels = std::max(labels, text_width(f, t));
    }
    const int bar = std::max(12, px * 3 / 2);
    LegendBox b;
    b.width = px + bar + px / 2 + labels + px;
    const QString title = QString::fromStdString(l.title);
    if (!title.isEmpty()) {
        // a title as wide as the bar and numbers stays on one line; a longer one widens the strip up to a
        // third of the picture, then wraps
        const int want = text_width(f, title) + 2 * px;
        b.width = std::max(b.width, std::min(want, w / 3));
        b.title = wrap(f, title, b.width - 2 * px);
    }
    return b;
}

}  // namespace

std::vector<std::string> legend_title_lines(const Legend& l, int w, int h) {
    std::vector<std::string> out;
    for (const QString& line : measure(l, w, h).title) out.push_back(line.toStdString());
    return out;
}

int legend_strip(const Scene& scene, int w, int h) {
    int total = 0;
    for (const Legend& l : scene.legends) total += measure(l, w, h).width;
    return std::min(total, w / 2);
}

void paint_legends(QImage& img, const Scene& scene, const double bg[3]) {
    if (scene.legends.empty()) return;
    const int w = img.width(), h = img.height(), px = text_px(h);
    const QFont f = font_of(px);
    const QColor ink = contrast(bg);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(f);
    int x0 = w - legend_strip(scene, w, h);
    p.fillRect(QRect(x0, 0, w - x0, h), QColor::fromRgbF(static_cast<float>(std::clamp(bg[0], 0.0, 1.0)),
                                                          static_cast<float>(std::clamp(bg[1], 0.0, 1.0)),
                                                          static_cast<float>(std::clamp(bg[2], 0.0, 1.0))));
    for (const Legend& l : scene.legends) {
        const LegendBox b = measure(l, w, h);
        const int bar = std::max(12, px * 3 / 2);
        int top = px;
        p.setPen(ink);
        for (const QString& line : b.title) {
            top += px;
            p.drawText(QPoint(x0 + px, top), line);
            top += px / 3;
        }
        top += px;
        const int bottom = h - px - px / 2;
        const int bx = x0 + px;
        if (indexed(l.lut)) {
            // one swatch per whole number under the title, the smallest first
            const int n = static_cast<int>(l.lut->GetNumberOfAnnotatedValues());
            const int step = std::max(1, std::min(px * 2, (bottom - top) / std::max(1, n)));
            for (int i = 0; i < n; ++i) {
                const int y0 = top + i * step, y1 = y0 + step - std::max(2, step / 5);
                const vtkVariant v = l.lut->GetAnnotatedValue(i);
                p.fillRect(QRect(QPoint(bx, y0), QPoint(bx + bar - 1, y1 - 1)), lut_colour(l.lut, v.ToDouble()));
                p.setPen(ink);
                p.drawText(QPoint(bx + bar + px / 2, (y0 + y1) / 2 + px / 3),
                           QString::fromStdString(l.lut->GetAnnotation(i)));
            }
        } else if (bottom > top) {
            const double* r = l.lut->GetTableRange();
            for (int y = top; y <= bottom; ++y) {
                const double t = bottom > top ? static_cast<double>(bottom - y) / (bottom - top) : 0.0;
                p.setPen(lut_colour(l.lut, r[0] + (r[1] - r[0]) * t));
                p.drawLine(bx, y, bx + bar - 1, y);
            }
            p.setPen(ink);
            p.drawRect(QRect(bx, top, bar - 1, bottom - top));
            const QStringList labels = bar_labels(l.lut);
            for (qsizetype i = 0; i < labels.size(); ++i) {
                const int y = bottom - static_cast<int>(std::lround((bottom - top) * i / (labels.size() - 1.0)));
                p.drawLine(bx + bar, y, bx + bar + px / 3, y);
                p.drawText(QPoint(bx + bar + px / 2, y + px / 3), labels[i]);
            }
        }
        x0 += b.width;
    }
}

Frame frame_of(const Scene& scene, int w, int h) {
    Frame f;
    f.strip = legend_strip(scene, w, h);
    f.top = std::min(notes_band(scene, h), h / 2);
    const int across = std::max(1, w - f.strip), down = std::max(1, h - f.top);
    f.ppu = std::min(across, down) / 2.0;
    f.cx = across / 2.0;
    f.cy = f.top + down / 2.0;
    return f;
}

void paint_axes(QImage& img, const Scene& scene, const Xform& x) {
    if (!scene.meshes && scene.plane_axis < 0) return;
    const int w = img.width() - legend_strip(scene, img.width(), img.height()), h = img.height();
    const int px = text_px(h);
    const double len = std::max(18.0, std::min(w, h) / 10.0);
    QPointF origin(px + len * 0.35, h - px - len * 0.35);
    struct Axis {
        double dx, dy, depth;
        QColor colour;
        QString name;
    };
    std::vector<Axis> axes;
    const QColor colours[3] = {QColor(230, 40, 40), QColor(40, 190, 40), QColor(60, 110, 255)};
    for (int i = 0; i < 3; ++i) {
        // world axis i as the view shows it: row i of the transform's matrix, made unit length
        const double r[3] = {x.mat[i * 4], x.mat[i * 4 + 1], x.mat[i * 4 + 2]};
        const double n = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (n <= 0) continue;
        // in a picture of slices an axis seen end on (the plane's normal) says nothing
        if (scene.plane_axis >= 0 && std::hypot(r[0] / n, r[1] / n) < 0.3) continue;
        const char name = scene.axis_names[i];
        const int c = name >= 'X' && name <= 'Z' ? name - 'X' : i;  // the colour of the axis named
        axes.push_back({r[0] / n, r[1] / n, r[2] / n, colours[c], QString(QChar(name))});
    }
    // an axis pointing left or down (an image's rows downwards) moves the marker so that it stays in the picture
    for (const Axis& a : axes) {
        const double reach = len + px * 0.6;
        origin.rx() = std::max(origin.x(), px / 2.0 + px - a.dx * reach);
        origin.ry() = std::min(origin.y(), h - px / 2.0 - px + a.dy * reach);
    }
    // the axes pointing away from the eye first, so that the nearer ones lie over them
    std::sort(axes.begin(), axes.end(), [](const Axis& a, const Axis& b) { return a.depth < b.depth; });
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont f = font_of(px);
    f.setBold(true);
    p.setFont(f);
    for (const Axis& a : axes) {
        const QPointF tip = origin + QPointF(a.dx * len, -a.dy * len);
        QPen pen(a.colour);
        pen.setWidthF(std::max(2.0, px / 6.0));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(origin, tip);
        const QPointF at = origin + QPointF(a.dx * (len + px * 0.6), -a.dy * (len + px * 0.6));
        p.setPen(a.colour);
        p.drawText(QRectF(at.x() - px, at.y() - px, 2.0 * px, 2.0 * px), Qt::AlignCenter, a.name);
    }
}

namespace {

// The notes' lines: the first base line, and the distance from one base line to the next.
int first_note_line(int px) { return px + px / 2; }
int note_line(int px) { return px + px / 3; }

}  // namespace

int notes_band(const Scene& scene, int h) {
    if (scene.notes.empty()) return 0;
    const int px = text_px(h);
    // down to below the last line's descenders
    return first_note_line(px) + (static_cast<int>(scene.notes.size()) - 1) * note_line(px) + px / 2;
}

void paint_notes(QImage& img, const Scene& scene, const double bg[3]) {
    if (scene.notes.empty()) return;
    const int px = text_px(img.height());
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font_of(px));
    p.setPen(contrast(bg));
    int y = first_note_line(px);
    for (const std::string& n : scene.notes) {
        p.drawText(QPoint(px / 2, y), QString::fromStdString(n));
        y += note_line(px);
    }
}

// ---- graphs ----

namespace {

struct Curve {
    std::vector<double> x, y;
    QString label;
};

std::vector<Curve> curves_of(OMobj_id in) {
    std::vector<Curve> out;
    int n = 0;
    if (OMis_null_obj(in) || OMget_name_int_val(in, OMstr_to_name("ndata"), &n) != 1) return out;
    OMobj_id data = sub(in, "data"), labels = sub(in, "datalab");
    for (int i = 0; i < n && i < 1000; ++i) {
        OMobj_id e = OMnull_obj;
        if (OMget_array_val(data, i, &e, OM_OBJ_RD) != 1) continue;
        Curve c;
        c.x = getv(e, "xval");
        c.y = getv(e, "yval");
        const size_t np = std::min(c.x.size(), c.y.size());
        c.x.resize(np);
        c.y.resize(np);
        char* text = nullptr;
        if (OMget_str_array_val(labels, i, &text, 0) == 1 && text) {
            c.label = QString::fromUtf8(text);
            std::free(text);
        }
        out.push_back(std::move(c));
    }
    return out;
}

// Ticks at 1, 2 or 5 times a power of ten, about `count` over [lo, hi].
std::vector<double> ticks(double lo, double hi, int count = 5) {
    std::vector<double> t;
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span) || count < 1) return t;
    const double raw = span / count, mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double step = raw / mag < 1.5 ? mag : raw / mag < 3.5 ? 2 * mag : raw / mag < 7.5 ? 5 * mag : 10 * mag;
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
        t.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return t;
}

// A tick's number: plain with the decimals its spacing needs (up to two more where the ticks are not round, such
// as a histogram's bin edges), in powers of ten when large or small.
QString tick_number(double v, const std::vector<double>& all) {
    const double step = all.size() > 1 ? all[1] - all[0] : 0;
    const double big = std::max(std::fabs(all.front()), std::fabs(all.back()));
    if (step <= 0 || big >= 1e6 || step < 1e-4) return number(v);
    int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    for (const int most = decimals + 2; decimals < most; ++decimals) {
        const double unit = std::pow(10.0, -decimals);
        bool round = true;
        for (double t : all) round = round && std::fabs(t / unit - std::round(t / unit)) < 1e-6;
        if (round) break;
    }
    return QString::number(v, 'f', decimals);
}

// The edges of the bins whose centres are the points x (ascending): half way between neighbours, the outer ones as
// far out as their neighbour's; a single bin one unit wide.
std::vector<double> bin_edges(const std::vector<double>& x) {
    std::vector<double> e;
    if (x.empty()) return e;
    if (x.size() == 1) return {x[0] - 0.5, x[0] + 0.5};
    e.push_back(x[0] - (x[1] - x[0]) / 2);
    for (size_t k = 1; k < x.size(); ++k) e.push_back((x[k - 1] + x[k]) / 2);
    e.push_back(x.back() + (x.back() - x[x.size() - 2]) / 2);
    return e;
}

// A range with distinct ends: the one given, else the curves' (y from 0 when no value is below it), else 0 to 1.
void range_of(std::vector<double> given, const std::vector<Curve>& curves, bool x, double r[2]) {
    if (given.size() >= 2 && given[1] != given[0] && std::isfinite(given[0]) && std::isfinite(given[1])) {
        r[0] = std::min(given[0], given[1]);
        r[1] = std::max(given[0], given[1]);
        return;
    }
    r[0] = 1e300;
    r[1] = -1e300;
    for (const Curve& c : curves)
        for (double v : x ? c.x : c.y) {
            r[0] = std::min(r[0], v);
            r[1] = std::max(r[1], v);
        }
    if (!x && r[0] >= 0 && r[0] <= r[1]) r[0] = 0;
    if (r[0] > r[1]) {
        r[0] = 0;
        r[1] = 1;
    } else if (r[0] == r[1]) {
        r[0] -= 1;
        r[1] += 1;
    } else if (!x) {
        r[1] += 0.05 * (r[1] - r[0]);  // the highest point below the plot's top
    }
}

const QColor kCurveColour[6] = {QColor(255, 80, 80), QColor(80, 200, 80),  QColor(90, 140, 255),
                                QColor(230, 200, 40), QColor(220, 90, 220), QColor(60, 210, 210)};

void paint_graph(QPainter& p, OMobj_id g, int w, int h, const QColor& ink) {
    OMobj_id in = OMnull_obj;
    OMobj_id ref = sub(g, "in");
    if (!OMis_null_obj(ref) && (OMget_obj_val(ref, &in) != 1 || in == ref)) in = OMnull_obj;
    const std::vector<Curve> curves = curves_of(in);
    auto text = [&](const char* name) {
        std::string t = gets(g, name);
        if (t.empty() && !OMis_null_obj(in)) t = gets(in, name);
        return QString::fromStdString(t);
    };
    const QString title = text("title"), xlabel = text("xlabel"), ylabel = text("ylabel");
    int bar_flag = 0;
    const bool bars = OMget_name_int_val(g, OMstr_to_name("bars"), &bar_flag) == 1 && bar_flag == 1;
    // as bars, each curve over its bins' edges (and its y from 0)
    std::vector<Curve> spans = curves;
    if (bars)
        for (Curve& c : spans) {
            c.x = bin_edges(c.x);
            c.y.push_back(0);
        }
    double xr[2], yr[2];
    range_of(getv(g, "xrange"), spans, true, xr);
    range_of(getv(g, "yrange"), spans, false, yr);
    const int px = std::clamp(static_cast<int>(std::lround(h / 30.0)), 10, 64);
    const QFont f = font_of(px);
    p.setFont(f);
    const std::vector<double> yt = ticks(yr[0], yr[1]);
    int ynum = 0;
    for (double v : yt) ynum = std::max(ynum, text_width(f, tick_number(v, yt)));
    // as many x ticks as their numbers leave room for: a histogram's bin edges when they fit
    auto fits = [&](const std::vector<double>& t) {
        int widest = 0;
        for (double v : t) widest = std::max(widest, text_width(f, tick_number(v, t)));
        return static_cast<int>(t.size()) * (widest + px) <= w * 3 / 4;
    };
    std::vector<double> xt;
    if (bars && curves.size() == 1 && spans[0].x.size() >= 2 && fits(spans[0].x)) xt = spans[0].x;
    for (int count = 5; xt.empty() && count >= 1; --count) {
        xt = ticks(xr[0], xr[1], count);
        if (!fits(xt) && count > 1) xt.clear();
    }
    // the margins that hold the numbers and labels outside the plot
    const int last = xt.empty() ? 0 : text_width(f, tick_number(xt.back(), xt));
    const int want[4] = {px / 2 + ynum + px / 2 + (ylabel.isEmpty() ? 0 : px * 3 / 2) + px / 2,
                         title.isEmpty() ? px : px * 2 + px / 2, px + last / 2,
                         px / 2 + px + px / 2 + (xlabel.isEmpty() ? 0 : px * 3 / 2) + px / 2};
    const std::vector<double> frame = getv(g, "frame");
    int m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = k < static_cast<int>(frame.size()) && frame[k] >= 0 ? static_cast<int>(frame[k]) : want[k];
    const int left = m[0], top = m[1], right = w - m[2], bottom = h - m[3];
    if (right - left < 4 || bottom - top < 4) return;
    // numbers and labels outside the plot where the margin holds them, else just inside it
    const bool yout = m[0] >= want[0], xout = m[3] >= want[3];
    auto X = [&](double v) { return left + (v - xr[0]) / (xr[1] - xr[0]) * (right - left); };
    auto Y = [&](double v) { return bottom - (v - yr[0]) / (yr[1] - yr[0]) * (bottom - top); };

    QPen pen(ink);
    pen.setWidth(1);
    p.setPen(pen);
    p.drawLine(left - 1, top, left - 1, bottom);
    p.drawLine(left - 1, bottom, right, bottom);
    const int tick = std::max(3, px / 2);
    for (double v : xt) {
        const int x = static_cast<int>(std::lround(X(v)));
        p.drawLine(x, bottom, x, xout ? bottom + tick : bottom - tick);
        const QString s = tick_number(v, xt);
        const int tw = text_width(f, s);
        const int tx = std::clamp(x - tw / 2, 0, std::max(0, w - tw));
        p.drawText(QPoint(tx, xout ? bottom + tick + px : bottom - tick - px / 3), s);
    }
    for (double v : yt) {
        const int y = static_cast<int>(std::lround(Y(v)));
        if (!yout && !xout && y > bottom - px) continue;  // inside both axes the corner holds the x axis' number
        p.drawLine(left - 1, y, yout ? left - 1 - tick : left - 1 + tick, y);
        const QString s = tick_number(v, yt);
        const int tw = text_width(f, s);
        p.drawText(QPoint(yout ? left - 1 - tick - px / 3 - tw : left + tick + px / 3, y + px / 3), s);
    }
    if (!xlabel.isEmpty()) {
        const int tw = text_width(f, xlabel);
        if (xout)
            p.drawText(QPoint((left + right - tw) / 2, h - px / 2 - px / 4), xlabel);
        else
            p.drawText(QPoint(std::max(left, right - tw - px / 2), bottom - tick - px - px / 2), xlabel);
    }
    if (!ylabel.isEmpty()) {
        if (yout) {
            p.save();
            p.translate(px / 2 + px, (top + bottom) / 2.0);
            p.rotate(-90);
            p.drawText(QPoint(-text_width(f, ylabel) / 2, 0), ylabel);
            p.restore();
        } else {
            p.drawText(QPoint(left + tick + px / 3 + ynum + px, top + px), ylabel);  // beside the top number
        }
    }
    // the title's lines centred above the plot, or, where the frame leaves no room there, inside the plot at its
    // top left (below the y label)
    const QStringList lines = title.isEmpty() ? QStringList() : title.split('\n');
    const bool above = m[1] >= want[1] || lines.isEmpty();
    for (int i = 0; i < lines.size(); ++i) {
        const int line = px + px / 3;
        if (above)
            p.drawText(QPoint((w - text_width(f, lines[i])) / 2,
                              std::max(px, top - px / 2 - px / 4) - (static_cast<int>(lines.size()) - 1 - i) * line),
                       lines[i]);
        else
            p.drawText(QPoint(left + tick + px / 3 + ynum + px, top + px + (ylabel.isEmpty() || yout ? 0 : line) +
                                                                    px / 2 + i * line),
                       lines[i]);
    }

    // the curves, each in its colour
    p.save();
    p.setClipRect(QRect(left - 1, top - 1, right - left + 3, bottom - top + 3));
    p.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < curves.size(); ++i) {
        QPen cp(kCurveColour[i % 6]);
        cp.setWidthF(std::max(1.5, px / 8.0));
        p.setPen(cp);
        if (bars) {
            QColor fill = kCurveColour[i % 6];
            fill.setAlpha(150);
            const std::vector<double>& e = spans[i].x;
            for (size_t k = 0; k < curves[i].y.size(); ++k) {
                const QRectF bar(QPointF(X(e[k]), Y(curves[i].y[k])), QPointF(X(e[k + 1]), Y(0)));
                p.fillRect(bar.normalized(), fill);
                p.drawRect(bar.normalized());
            }
            continue;
        }
        QPolygonF line;
        for (size_t k = 0; k < curves[i].x.size(); ++k) line << QPointF(X(curves[i].x[k]), Y(curves[i].y[k]));
        if (line.size() == 1) p.drawPoint(line[0]);
        if (line.size() > 1) p.drawPolyline(line);
    }
    p.restore();
    // the key: the curves' labels in a row along the top margin, from the right, when there are two or more
    const int ky = std::max(px, top - px / 2 - px / 4);
    int kx = right;
    for (size_t i = 0; i < curves.size() && curves.size() > 1; ++i) {
        if (curves[i].label.isEmpty()) continue;
        kx -= text_width(f, curves[i].label) + px + px / 3;
        p.fillRect(QRect(kx, ky - px / 2 + px / 8, px, std::max(2, px / 5)), kCurveColour[i % 6]);
        p.setPen(ink);
        p.drawText(QPoint(kx + px + px / 3, ky), curves[i].label);
        kx -= px;
    }
}

}  // namespace

void paint_graphs(QImage& img, OMobj_id view, const double bg[3]) {
    int n = 0;
    if (OMget_num_subobjs(view, &n) != 1) return;
    const QColor ink = contrast(bg);
    for (int i = 0; i < n; ++i) {
        OMobj_id g;
        if (OMget_array_subobj(view, i, &g, 0) != 1 || !kz::kit::is_of_type(g, "View_Graph")) continue;
        int visible = 1;
        OMget_name_int_val(g, OMstr_to_name("visible"), &visible);
        if (!visible) continue;
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        paint_graph(p, g, img.width(), img.height(), ink);
    }
}

}  // namespace kz::view
