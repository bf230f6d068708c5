// The parts of a picture painted with QPainter beside and over the 3-D layer: the colour legends in a strip of
// their own at the right (so that no turn of the scene brings the model under them) and the View_Graph members
// (axes with ticks, numbers, labels and their curves). Text is sized by the picture's height and width, measured
// before it is placed (view_scene.h says where each part goes) and drawn in black or white, whichever stands out
// from the background.
#include <algorithm>
#include <climits>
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

// The text size of a w x h picture: 14 pixels at 640 x 480, growing with the height, and with the width where the
// picture is narrower than 4 : 3; smaller down to kLeastPx where the text would not fit otherwise.
constexpr int kLeastPx = 9;
int text_px(int w, int h) {
    return std::clamp(static_cast<int>(std::lround(std::min(h, w * 3 / 4) / 34.0)), 11, 72);
}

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
// The rows a line of text takes from its top to the bottom of its descenders, and those above its base line.
int text_height(const QFont& f) {
    if (QGuiApplication::instance()) return QFontMetrics(f).height();
    return f.pixelSize() * 6 / 5;
}
int text_ascent(const QFont& f) {
    if (QGuiApplication::instance()) return QFontMetrics(f).ascent();
    return f.pixelSize() * 19 / 20;
}

std::vector<Placed>* g_placed = nullptr;

// A region (in the painter's coordinates) noted while a Recording lives.
void note_region(const QPainter& p, const char* kind, const QRectF& r) {
    if (!g_placed) return;
    const QRect b = p.worldTransform().mapRect(r).toAlignedRect();
    g_placed->push_back({kind, {}, b.x(), b.y(), b.width(), b.height(), 0});
}

// A text drawn from its base line's left end, its box noted.
void draw_text(QPainter& p, const QPoint& at, const QString& text, const char* kind) {
    p.drawText(at, text);
    if (!g_placed) return;
    const QFont& f = p.font();
    const int width = text_width(f, text);
    const QRect b =
        p.worldTransform().mapRect(QRectF(at.x(), at.y() - text_ascent(f), width, text_height(f))).toAlignedRect();
    g_placed->push_back({kind, text.toStdString(), b.x(), b.y(), b.width(), b.height(), width});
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

// A legend at a text size: its width in the strip and its title's lines.
struct LegendBox {
    int width = 0;
    QStringList title;  // its lines
    int least = 0;      // the rows of the picture it needs, from its top to the picture's bottom
    bool shown = true;
};

// The text cut into lines no wider than `room` (at word boundaries where it can be); a mark after a name ("*",
// "※") stays on the name's line. A word wider than the room stands on a line of its own.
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

// A text as it is when it fits the room, else cut at its spaces.
QStringList fitted(const QFont& f, const QString& text, int room) {
    return text_width(f, text) <= room ? QStringList{text} : wrap(f, text, room);
}

int widest(const QFont& f, const QStringList& lines) {
    int most = 0;
    for (const QString& l : lines) most = std::max(most, text_width(f, l));
    return most;
}

// A legend's rows at a text size of px: its title's lines a line apart from the first base line, then its colour
// bar (or swatches) down to its bottom.
int title_line(int px) { return px + px / 3; }
int bar_width(int px) { return std::max(12, px * 3 / 2); }
int bar_top(int px, int lines) { return px + lines * title_line(px) + px; }
int bar_bottom(int px, int h) { return h - px - px / 2; }

LegendBox measure(const Legend& l, int w, int px) {
    const QFont f = font_of(px);
    int labels = 0;
    int rows = 0;  // the lines beside the bar: its five numbers or the swatches' names
    if (indexed(l.lut)) {
        rows = static_cast<int>(l.lut->GetNumberOfAnnotatedValues());
        for (vtkIdType i = 0; i < l.lut->GetNumberOfAnnotatedValues(); ++i)
            labels = std::max(labels, text_width(f, QString::fromStdString(l.lut->GetAnnotation(i))));
    } else {
        const QStringList numbers = bar_labels(l.lut);
        rows = static_cast<int>(numbers.size()) - 1;  // the first on the bar's top, the last on its bottom
        labels = widest(f, numbers);
    }
    LegendBox b;
    b.width = px + bar_width(px) + px / 2 + labels + px;
    const QString title = QString::fromStdString(l.title);
    if (!title.isEmpty()) {
        // a title as wide as the bar and numbers stays on one line; a longer one widens the strip up to a
        // third of the picture, then wraps (a word wider than that widens it further)
        const int want = text_width(f, title) + 2 * px;
        b.width = std::max(b.width, std::min(want, w / 3));
        b.title = wrap(f, title, b.width - 2 * px);
        b.width = std::max(b.width, widest(f, b.title) + 2 * px);
    }
    // the lines beside the bar apart from each other
    b.least = bar_top(px, static_cast<int>(b.title.size())) + rows * (text_height(f) + 1) + (px + px / 2);
    return b;
}

// The notes' lines: the first base line, and the distance from one base line to the next; the rows that n lines
// take, down to below the last line's descenders.
int first_note_line(int px) { return px + px / 2; }
int note_line(int px) { return px + px / 3; }
int band_of(int px, int lines) { return lines ? first_note_line(px) + (lines - 1) * note_line(px) + px / 2 : 0; }

// Where the legends and notes of a picture go, at one text size.
struct Plan {
    int px = 11;
    std::vector<LegendBox> legends;  // one a legend of the scene
    int strip = 0;
    QStringList notes;  // the notes' lines
    int band = 0;
};

// The plan at text size px: false when a part does not fit. With `drop`, what does not fit is left out.
bool plan_at(const Scene& scene, int w, int h, int px, bool drop, Plan& p) {
    p = Plan{};
    p.px = px;
    bool fits = true;
    for (const Legend& l : scene.legends) {
        LegendBox b = measure(l, w, px);
        if (b.least > h || p.strip + b.width > w / 2) {
            fits = false;
            b.shown = !drop;
        }
        if (b.shown) p.strip += b.width;
        p.legends.push_back(std::move(b));
    }
    const QFont f = font_of(px);
    const int room = w - p.strip - px;  // half a text size clear at each side
    for (const std::string& note : scene.notes) {
        const QStringList lines = fitted(f, QString::fromStdString(note), room);
        if (widest(f, lines) > room || band_of(px, static_cast<int>(p.notes.size() + lines.size())) > h / 2) {
            fits = false;
            if (drop) continue;
        }
        p.notes << lines;
    }
    p.band = band_of(px, static_cast<int>(p.notes.size()));
    return fits;
}

// The plan of a w x h picture: the largest text size from its own down to kLeastPx at which all fits, else the
// least size with what does not fit left out.
Plan plan_of(const Scene& scene, int w, int h) {
    Plan p;
    p.px = text_px(w, h);
    if (scene.legends.empty() && scene.notes.empty()) return p;
    for (int px = text_px(w, h); px >= kLeastPx; --px)
        if (plan_at(scene, w, h, px, false, p)) return p;
    plan_at(scene, w, h, kLeastPx, true, p);
    return p;
}

}  // namespace

std::vector<std::string> legend_title_lines(const Legend& l, int w, int h) {
    Scene one;
    one.legends.push_back(l);
    const Plan plan = plan_of(one, w, h);
    std::vector<std::string> out;
    for (const QString& line : plan.legends[0].title) out.push_back(line.toStdString());
    return out;
}

int legend_strip(const Scene& scene, int w, int h) { return plan_of(scene, w, h).strip; }

int notes_band(const Scene& scene, int w, int h) { return plan_of(scene, w, h).band; }

Recording::Recording(std::vector<Placed>* placed) { g_placed = placed; }
Recording::~Recording() { g_placed = nullptr; }

void paint_legends(QImage& img, const Scene& scene, const double bg[3]) {
    if (scene.legends.empty()) return;
    const int w = img.width(), h = img.height();
    const Plan plan = plan_of(scene, w, h);
    if (plan.strip == 0) return;
    const int px = plan.px;
    const QFont f = font_of(px);
    const QColor ink = contrast(bg);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(f);
    int x0 = w - plan.strip;
    p.fillRect(QRect(x0, 0, w - x0, h), QColor::fromRgbF(static_cast<float>(std::clamp(bg[0], 0.0, 1.0)),
                                                          static_cast<float>(std::clamp(bg[1], 0.0, 1.0)),
                                                          static_cast<float>(std::clamp(bg[2], 0.0, 1.0))));
    note_region(p, "strip", QRectF(x0, 0, w - x0, h));
    for (size_t k = 0; k < scene.legends.size(); ++k) {
        const Legend& l = scene.legends[k];
        const LegendBox& b = plan.legends[k];
        if (!b.shown) continue;
        const int bar = bar_width(px);
        p.setPen(ink);
        for (qsizetype i = 0; i < b.title.size(); ++i)
            draw_text(p, QPoint(x0 + px, px + px + static_cast<int>(i) * title_line(px)), b.title[i], "legend");
        const int top = bar_top(px, static_cast<int>(b.title.size()));
        const int bottom = bar_bottom(px, h);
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
                draw_text(p, QPoint(bx + bar + px / 2, (y0 + y1) / 2 + px / 3),
                          QString::fromStdString(l.lut->GetAnnotation(i)), "number");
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
                draw_text(p, QPoint(bx + bar + px / 2, y + px / 3), labels[i], "number");
            }
        }
        x0 += b.width;
    }
}

Frame frame_of(const Scene& scene, int w, int h) {
    const Plan plan = plan_of(scene, w, h);
    Frame f;
    f.strip = plan.strip;
    f.top = plan.band;
    const int across = std::max(1, w - f.strip), down = std::max(1, h - f.top);
    f.ppu = std::min(across, down) / 2.0;
    f.cx = across / 2.0;
    f.cy = f.top + down / 2.0;
    return f;
}

QRect graph_area(const Scene& scene, int w, int h) {
    const Plan plan = plan_of(scene, w, h);
    return QRect(0, plan.band, std::max(0, w - plan.strip), std::max(0, h - plan.band));
}

void paint_axes(QImage& img, const Scene& scene, const Xform& x) {
    if (!scene.meshes && scene.plane_axis < 0) return;
    const Plan plan = plan_of(scene, img.width(), img.height());
    // the marker in the lower left corner of the 3-D layer's part of the picture, below the notes
    const int w = img.width() - plan.strip, h = img.height(), band = plan.band, px = plan.px;
    const double len = std::max(18.0, std::min(w, h - band) / 10.0);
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
    // the marker's lines and letters; left out whole where they would leave its part of the picture
    QRectF box(origin, origin);
    for (const Axis& a : axes) {
        const QPointF at = origin + QPointF(a.dx * (len + px * 0.6), -a.dy * (len + px * 0.6));
        box = box.united(QRectF(at.x() - px, at.y() - px, 2.0 * px, 2.0 * px));
    }
    if (box.left() < 0 || box.top() < band || box.right() > w || box.bottom() > h) return;
    // the axes pointing away from the eye first, so that the nearer ones lie over them
    std::sort(axes.begin(), axes.end(), [](const Axis& a, const Axis& b) { return a.depth < b.depth; });
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont f = font_of(px);
    f.setBold(true);
    p.setFont(f);
    note_region(p, "axes", box);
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

void paint_notes(QImage& img, const Scene& scene, const double bg[3]) {
    if (scene.notes.empty()) return;
    const Plan plan = plan_of(scene, img.width(), img.height());
    const int px = plan.px;
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font_of(px));
    p.setPen(contrast(bg));
    for (qsizetype i = 0; i < plan.notes.size(); ++i)
        draw_text(p, QPoint(px / 2, first_note_line(px) + static_cast<int>(i) * note_line(px)), plan.notes[i], "note");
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

// A graph's layout at one text size: its title's lines, the labels and numbers it shows and its plot's margins.
struct GraphPlan {
    int px = 10;
    QFont font;
    QStringList title;
    QString xlabel, ylabel;
    std::vector<double> xt, yt;
    int ynum = 0;  // the widest y number
    int left = 0, top = 0, right = 0, bottom = 0;
    bool yout = true, xout = true, above = true;
    bool key = true;
    int floor = 0;      // the top of the rows inside the plot at its bottom (its bottom when there are none)
    bool room = false;  // a plot of some size
    bool fits = false;  // and every text apart from the others
};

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
    bool keyed = false;  // the key: the curves' labels, when there are two or more curves
    for (const Curve& c : curves) keyed = keyed || (curves.size() > 1 && !c.label.isEmpty());
    const std::vector<double> frame = getv(g, "frame");

    // The layout at text size px; `drop` leaves out a text that does not fit, `bare` the title, key and labels.
    auto lay_out = [&](int px, bool drop, bool bare) {
        GraphPlan L;
        L.px = px;
        L.font = font_of(px);
        const QFont& f = L.font;
        bool fits = true;
        const int line = px + px / 3, th = text_height(f) + 1;
        if (!bare && !title.isEmpty())
            for (const QString& t : title.split('\n'))
                for (const QString& l : fitted(f, t, w - px)) {
                    if (text_width(f, l) > w - px) {
                        fits = false;
                        if (drop) continue;
                    }
                    L.title << l;
                }
        L.key = keyed && !bare;
        if (!bare) L.xlabel = xlabel, L.ylabel = ylabel;
        // the margins that hold the numbers and labels outside the plot: the title's lines and the key above
        const int rows = static_cast<int>(L.title.size()) + (L.key ? 1 : 0);
        const int tick = std::max(3, px / 2);
        const std::vector<double> xt5 = ticks(xr[0], xr[1]);
        const int last = xt5.empty() ? 0 : text_width(f, tick_number(xt5.back(), xt5));
        int want[4] = {0, rows ? px / 2 + rows * line + px : px, px + last / 2,
                       tick + px + px / 4 + px / 2 + (L.xlabel.isEmpty() ? 0 : px * 3 / 2) + px / 2};
        int m[4];
        auto margin = [&](int k) {
            return k < static_cast<int>(frame.size()) && frame[k] >= 0 ? static_cast<int>(frame[k]) : want[k];
        };
        m[1] = margin(1);
        m[3] = margin(3);
        L.top = m[1];
        L.bottom = h - m[3];
        // as many y ticks as there are lines for their numbers
        for (int count = 5; count >= 1; --count) {
            L.yt = ticks(yr[0], yr[1], count);
            if (L.yt.size() < 2 || (L.bottom - L.top) * (L.yt[1] - L.yt[0]) / (yr[1] - yr[0]) >= th) break;
        }
        for (double v : L.yt) L.ynum = std::max(L.ynum, text_width(f, tick_number(v, L.yt)));
        want[0] = px / 2 + L.ynum + px / 2 + (L.ylabel.isEmpty() ? 0 : px * 3 / 2) + px / 2;
        m[0] = margin(0);
        m[2] = margin(2);
        L.left = m[0];
        L.right = w - m[2];
        L.room = L.right - L.left >= std::max(4, 2 * th) && L.bottom - L.top >= std::max(4, 2 * th);
        if (!L.room) return L;
        // numbers and labels outside the plot where the margin holds them, else just inside it
        L.yout = m[0] >= want[0];
        L.xout = m[3] >= want[3];
        L.above = m[1] >= want[1] || L.title.isEmpty();
        // the y label and the title inside the plot stand right of its y numbers, within the plot (the title cut
        // at its spaces to that room)
        const int inside = L.right - (L.left + tick + px / 3 + L.ynum + px);
        if (!L.ylabel.isEmpty() && !L.yout && text_width(f, L.ylabel) > inside) {
            fits = false;
            if (drop) L.ylabel.clear();
        }
        if (!L.above) {
            L.title.clear();
            for (const QString& t : title.split('\n'))
                for (const QString& l : fitted(f, t, inside)) {
                    if (text_width(f, l) > inside) {
                        fits = false;
                        if (drop) continue;
                    }
                    L.title << l;
                }
        }
        // as many x ticks as there is room for their numbers apart: a histogram's bin edges when they fit
        auto apart = [&](const std::vector<double>& t) {
            int end = INT_MIN;
            for (double v : t) {
                const double at = L.left + (v - xr[0]) / (xr[1] - xr[0]) * (L.right - L.left);
                const int x = static_cast<int>(std::lround(at));
                const int tw = text_width(f, tick_number(v, t));
                const int tx = std::clamp(x - tw / 2, 0, std::max(0, w - tw));
                if (tx < end + px / 2 || tx + tw > w) return false;
                end = tx + tw;
            }
            return true;
        };
        if (bars && curves.size() == 1 && spans[0].x.size() >= 2 && apart(spans[0].x)) L.xt = spans[0].x;
        for (int count = 5; L.xt.empty() && count >= 1; --count) {
            std::vector<double> t = ticks(xr[0], xr[1], count);
            if (apart(t) || count == 1) L.xt = std::move(t);
        }
        if (!apart(L.xt)) {
            fits = false;
            if (drop) L.xt.clear();
        }
        if (!L.xlabel.isEmpty() && text_width(f, L.xlabel) > (L.xout ? w - px : L.right - L.left - px)) {
            fits = false;
            if (drop) L.xlabel.clear();
        }
        if (!L.ylabel.isEmpty() && L.yout && text_width(f, L.ylabel) > L.bottom - L.top) {
            fits = false;
            if (drop) L.ylabel.clear();
        }
        // inside the plot its texts stand in rows: from its top the y label and the title's lines (the key on the
        // first row), from its bottom the x numbers and the x label above them; where the rows would meet it does
        // not fit, and the lowest of the top ones are left out first, then the key and the bottom ones
        const int ascent = text_ascent(f), descent = text_height(f) - text_ascent(f);
        auto floor_of = [&] {
            if (L.xout) return L.bottom;
            if (!L.xlabel.isEmpty()) return L.bottom - tick - px / 3 - line - ascent;
            return L.xt.empty() ? L.bottom : L.bottom - tick - px / 3 - ascent;
        };
        auto ceiling_of = [&] {
            const bool label = !L.ylabel.isEmpty() && !L.yout;
            int end = L.top;
            if (label) end = L.top + px + descent;
            if (!L.above && !L.title.isEmpty())
                end = L.top + px + (label ? line : 0) + px / 2 + static_cast<int>(L.title.size() - 1) * line + descent;
            if (L.key && !L.above) end = std::max(end, L.top + px + px / 2 + descent);
            return end;
        };
        while (ceiling_of() > floor_of()) {
            fits = false;
            if (!drop) break;
            if (!L.above && !L.title.isEmpty()) L.title.removeLast();
            else if (!L.ylabel.isEmpty() && !L.yout) L.ylabel.clear();
            else if (L.key && !L.above) L.key = false;
            else if (!L.xlabel.isEmpty() && !L.xout) L.xlabel.clear();
            else if (!L.xt.empty() && !L.xout) L.xt.clear();
            else break;
        }
        L.floor = floor_of();
        L.fits = fits;
        return L;
    };
    // the text size: from the graph's height and width, smaller where its texts would not fit; at the least size
    // what does not fit is left out, and the title, key and labels too where they leave the plot no room
    GraphPlan L;
    const int own = std::clamp(static_cast<int>(std::lround(std::min(h, w * 3 / 4) / 30.0)), 10, 64);
    for (int px = own; px >= kLeastPx && !L.fits; --px) L = lay_out(px, false, false);
    if (!L.fits) L = lay_out(kLeastPx, true, false);
    if (!L.room) L = lay_out(kLeastPx, true, true);
    if (!L.room) return;
    const int px = L.px, left = L.left, top = L.top, right = L.right, bottom = L.bottom;
    const QFont& f = L.font;
    p.setFont(f);
    auto X = [&](double v) { return left + (v - xr[0]) / (xr[1] - xr[0]) * (right - left); };
    auto Y = [&](double v) { return bottom - (v - yr[0]) / (yr[1] - yr[0]) * (bottom - top); };

    QPen pen(ink);
    pen.setWidth(1);
    p.setPen(pen);
    note_region(p, "plot", QRectF(left, top, right - left, bottom - top));
    p.drawLine(left - 1, top, left - 1, bottom);
    p.drawLine(left - 1, bottom, right, bottom);
    const int tick = std::max(3, px / 2);
    for (double v : L.xt) {
        const int x = static_cast<int>(std::lround(X(v)));
        p.drawLine(x, bottom, x, L.xout ? bottom + tick : bottom - tick);
        const QString s = tick_number(v, L.xt);
        const int tw = text_width(f, s);
        const int tx = std::clamp(x - tw / 2, 0, std::max(0, w - tw));
        draw_text(p, QPoint(tx, L.xout ? bottom + tick + px + px / 4 : bottom - tick - px / 3), s, "tick");
    }
    for (double v : L.yt) {
        const int y = static_cast<int>(std::lround(Y(v)));
        if (!L.yout && !L.xout && (y > bottom - px || y + px / 3 + text_height(f) - text_ascent(f) > L.floor))
            continue;  // inside both axes the corner and the rows at the bottom hold the x axis' numbers and label
        if (y + px / 3 - text_ascent(f) < 0) continue;         // a number that would rise out of the picture
        p.drawLine(left - 1, y, L.yout ? left - 1 - tick : left - 1 + tick, y);
        const QString s = tick_number(v, L.yt);
        const int tw = text_width(f, s);
        draw_text(p, QPoint(L.yout ? left - 1 - tick - px / 3 - tw : left + tick + px / 3, y + px / 3), s, "tick");
    }
    if (!L.xlabel.isEmpty()) {
        const int tw = text_width(f, L.xlabel);
        if (L.xout)
            draw_text(p, QPoint(std::clamp((left + right - tw) / 2, 0, std::max(0, w - tw)), h - px / 2 - px / 4),
                      L.xlabel, "label");
        else
            draw_text(p, QPoint(std::max(left, right - tw - px / 2), bottom - tick - px / 3 - (px + px / 3)), L.xlabel,
                      "label");
    }
    if (!L.ylabel.isEmpty()) {
        if (L.yout) {
            p.save();
            p.translate(px / 2 + px, (top + bottom) / 2.0);
            p.rotate(-90);
            draw_text(p, QPoint(-text_width(f, L.ylabel) / 2, 0), L.ylabel, "label");
            p.restore();
        } else {
            // beside the top number
            draw_text(p, QPoint(left + tick + px / 3 + L.ynum + px, top + px), L.ylabel, "label");
        }
    }
    // the title's lines centred above the plot (the key below them), or, where the frame leaves no room there,
    // inside the plot at its top left (below the y label)
    const int line = px + px / 3;
    for (qsizetype i = 0; i < L.title.size(); ++i) {
        if (L.above)
            draw_text(p, QPoint((w - text_width(f, L.title[i])) / 2, px / 2 + static_cast<int>(i) * line + px),
                      L.title[i], "title");
        else
            draw_text(p,
                      QPoint(left + tick + px / 3 + L.ynum + px,
                             top + px + (L.ylabel.isEmpty() || L.yout ? 0 : line) + px / 2 +
                                 static_cast<int>(i) * line),
                      L.title[i], "title");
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
        QPolygonF poly;
        for (size_t k = 0; k < curves[i].x.size(); ++k) poly << QPointF(X(curves[i].x[k]), Y(curves[i].y[k]));
        if (poly.size() == 1) p.drawPoint(poly[0]);
        if (poly.size() > 1) p.drawPolyline(poly);
    }
    p.restore();
    // the key: the curves' labels in a row of the top margin below the title (inside the plot's top when the
    // frame leaves no room above it), from the right; those that do not fit are left out
    if (!L.key) return;
    const int ky = L.above ? px / 2 + static_cast<int>(L.title.size()) * line + px : top + px + px / 2;
    int from = L.above ? px / 2 : left + px;
    if (!L.above) {
        // inside the plot its row is that of the y label there, else of the title's first line: right of the one
        // there and of the y numbers
        const int inside = left + tick + px / 3 + L.ynum + px;
        const QString* beside = !L.ylabel.isEmpty() && !L.yout ? &L.ylabel : !L.title.isEmpty() ? &L.title[0] : nullptr;
        from = std::max(from, beside ? inside + text_width(f, *beside) + px : inside);
    }
    int kx = right;
    for (const Curve& c : curves) {
        if (c.label.isEmpty()) continue;
        kx -= text_width(f, c.label) + px + px / 3;
        if (kx < from) break;
        const size_t i = static_cast<size_t>(&c - curves.data());
        p.fillRect(QRect(kx, ky - px / 2 + px / 8, px, std::max(2, px / 5)), kCurveColour[i % 6]);
        p.setPen(ink);
        draw_text(p, QPoint(kx + px + px / 3, ky), c.label, "key");
        kx -= px;
    }
}

}  // namespace

void paint_graphs(QImage& img, OMobj_id view, const double bg[3], const QRect& area) {
    int n = 0;
    if (OMget_num_subobjs(view, &n) != 1 || area.width() < 1 || area.height() < 1) return;
    const QColor ink = contrast(bg);
    for (int i = 0; i < n; ++i) {
        OMobj_id g;
        if (OMget_array_subobj(view, i, &g, 0) != 1 || !kz::kit::is_of_type(g, "View_Graph")) continue;
        int visible = 1;
        OMget_name_int_val(g, OMstr_to_name("visible"), &visible);
        if (!visible) continue;
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setClipRect(area);
        p.translate(area.topLeft());
        paint_graph(p, g, area.width(), area.height(), ink);
    }
}

}  // namespace kz::view
