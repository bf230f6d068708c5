#include "forms_qt/forms_qt.h"

#include "forms_qt/sound.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kz::forms_qt {

using namespace kz::forms;

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

QColor color_of(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// "text|pattern|text|pattern" as Qt's "text (pattern);;text (pattern)".
QString qt_filter(const std::string& filter) {
    QStringList parts = qs(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

enum class Kind { Label, Group, Panel, Bevel, Button, Check, Radio, Edit, Combo, List, Memo, Progress, Grid, Pages };

// Where a dialog opens: the folder asked for or, when it is gone (another platform's default, a
// folder since removed), the nearest folder above it that is there; the current folder only when
// none was asked for.
QString existing_folder(const std::string& wanted) {
    if (wanted.empty()) return QDir::currentPath();
    QString dir = QDir::cleanPath(qs(wanted));
    while (!QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).path();
        if (up == dir || up.isEmpty() || up == ".") return QDir::currentPath();
        dir = up;
    }
    return dir;
}

}  // namespace

class FormWindow;

struct QtWindows::Impl {
    QtWindows* self = nullptr;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<FrontEnd> front;
    std::map<const Form*, std::unique_ptr<FormWindow>> windows;
    std::vector<std::pair<const Form*, QEventLoop*>> main_loops, modal_loops;
    EventLoop* loop = nullptr;
    QTimer driver;
    bool syncing = false;
    std::unique_ptr<SoundPlayer> player;

    FormWindow* make(Form& form, bool modal);
    QWidget* top_window() const;
    // A user's action on a control: runs it guarded, then brings the windows in step.
    void act(const std::function<void()>& fn);
    void tick();
    void after();
    void sync_all();
    void error_box(const std::string& text);
};

// ---- one form as one window ----
class FormWindow : public QWidget {
public:
    struct Binding {
        Control* c = nullptr;
        Kind kind = Kind::Label;
        QWidget* w = nullptr;
        // the last state written to the widget
        std::vector<std::string> items;
        std::string text;
        bool enabled = true, visible = true, bold = false;
        std::uint32_t color = 0xFFFFFF, font_color = 0;
        std::vector<std::string> cells;
        std::vector<QWidget*> pages;  // a page control's pages, where its children lie
    };

    FormWindow(QtWindows::Impl* owner, Form& form, bool modal) : owner_(owner), form_(form), modal_(modal) {
        setObjectName(qs(form.name));
        setAttribute(Qt::WA_DeleteOnClose, false);
        if (modal) setWindowModality(Qt::ApplicationModal);
        setFixedSize(std::max(form.width, 100), std::max(form.height, 60));
        if (form.color != 0xFFFFFF) {
            setAutoFillBackground(true);
            QPalette p = palette();
            p.setColor(QPalette::Window, color_of(form.color));
            setPalette(p);
        }
        for (Control* c : form.controls) build(c);
        for (auto& b : bindings_) {
            QWidget* parent = this;
            if (b.c->parent) {
                Binding* pb = find(b.c->parent);
                if (pb) {
                    parent = pb->w;
                    if (pb->kind == Kind::Pages && !pb->pages.empty())
                        parent = pb->pages[static_cast<size_t>(std::clamp<int>(b.c->page, 0, static_cast<int>(pb->pages.size()) - 1))];
                }
            }
            b.w->setParent(parent);
            int top = b.c->top, height = std::max(b.c->height, 1);
            if (b.kind == Kind::Label) {
                // a label drawn lower than its font's line would cut off the descenders ('_' of a path
                // above all): it grows to the line, about the same middle
                const int line = b.w->fontMetrics().height();
                if (height < line) {
                    top -= (line - height) / 2;
                    height = line;
                }
            }
            b.w->setGeometry(b.c->left, top, std::max(b.c->width, 1), height);
            b.w->setVisible(b.c->visible);
            b.visible = b.c->visible;
        }
        sync();
    }

    Form& form() { return form_; }
    bool modal() const { return modal_; }

    Binding* find(const Control* c) {
        for (auto& b : bindings_)
            if (b.c == c) return &b;
        return nullptr;
    }

    void sync() {
        const std::string cap = form_.caption;
        if (windowTitle() != qs(cap)) setWindowTitle(qs(cap));
        for (auto& b : bindings_) sync_one(b);
        if (form_.showing() && !isVisible()) {
            show();
            raise();
            activateWindow();
        } else if (!form_.showing() && isVisible()) {
            hide();
        }
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (owner_->syncing) return;
        owner_->act([this] {
            if (modal_)
                form_.set_modal_result(mrCancel);
            else
                form_.close();
        });
    }

private:
    void build(Control* c) {
        Binding b;
        b.c = c;
        auto act = [this](auto fn) { return [this, fn](auto&&...) { owner_->act(fn); }; };
        if (auto* x = dynamic_cast<Button*>(c)) {
            auto* w = new QPushButton(this);
            QStyle::StandardPixmap icon{};
            bool has_icon = true;
            switch (x->kind) {
                case ButtonKind::Ok: icon = QStyle::SP_DialogOkButton; break;
                case ButtonKind::Cancel: icon = QStyle::SP_DialogCancelButton; break;
                case ButtonKind::Abort: icon = QStyle::SP_BrowserStop; break;
                case ButtonKind::Close: icon = QStyle::SP_DialogCloseButton; break;
                case ButtonKind::Yes: icon = QStyle::SP_DialogYesButton; break;
                case ButtonKind::No: icon = QStyle::SP_DialogNoButton; break;
                default: has_icon = false;
            }
            if (has_icon) w->setIcon(w->style()->standardIcon(icon));
            QObject::connect(w, &QPushButton::clicked, this, act([this, x] {
                                 if (x->click() && modal_ && x->modal_result != mrNone &&
                                     form_.modal_result == mrNone)
                                     form_.set_modal_result(x->modal_result);
                             }));
            b.kind = Kind::Button;
            b.w = w;
        } else if (auto* x = dynamic_cast<CheckBox*>(c)) {
            auto* w = new QCheckBox(this);
            QObject::connect(w, &QCheckBox::clicked, this, act([x] { x->toggle(); }));
            b.kind = Kind::Check;
            b.w = w;
        } else if (auto* x = dynamic_cast<RadioButton*>(c)) {
            auto* w = new QRadioButton(this);
            w->setAutoExclusive(false);
            QObject::connect(w, &QRadioButton::clicked, this, act([x] { x->choose(); }));
            b.kind = Kind::Radio;
            b.w = w;
        } else if (auto* x = dynamic_cast<Edit*>(c)) {
            auto* w = new QLineEdit(this);
            // what the user changed goes in as typing: appended keys, backspaces, or the whole text
            QObject::connect(w, &QLineEdit::textEdited, this, [this, x](const QString& now) {
                owner_->act([x, n = ss(now)] {
                    const std::string& old = x->text;
                    if (n.size() > old.size() && n.compare(0, old.size(), old) == 0)
                        x->type(n.substr(old.size()));
                    else if (n.size() < old.size() && old.compare(0, n.size(), n) == 0)
                        x->type(std::string(old.size() - n.size(), '\b'));
                    else
                        x->replace_typed(n);
                });
            });
            // Enter reaches the key filter only: a one-line edit never holds it
            QObject::connect(w, &QLineEdit::returnPressed, this, act([x] {
                                 char k = '\r';
                                 if (x->enabled && !x->read_only && x->on_key_press) x->on_key_press(k);
                             }));
            QObject::connect(w, &QLineEdit::editingFinished, this, act([x] { x->leave(); }));
            b.kind = Kind::Edit;
            b.w = w;
        } else if (auto* x = dynamic_cast<ComboBox*>(c)) {
            auto* w = new QComboBox(this);
            QObject::connect(w, &QComboBox::activated, this, [this, x](int i) { owner_->act([x, i] { x->choose(i); }); });
            b.kind = Kind::Combo;
            b.w = w;
        } else if (auto* x = dynamic_cast<ListBox*>(c)) {
            auto* w = new QListWidget(this);
            w->setSelectionMode(QAbstractItemView::SingleSelection);
            // a line longer than the box (a long path) wraps at its width, also after a resize, instead of
            // running on behind a horizontal scroll bar
            w->setWordWrap(true);
            w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            w->setResizeMode(QListView::Adjust);
            QObject::connect(w, &QListWidget::clicked, this,
                             [this, x](const QModelIndex& i) { owner_->act([x, r = i.row()] { x->choose(r); }); });
            b.kind = Kind::List;
            b.w = w;
        } else if (auto* x = dynamic_cast<Memo*>(c)) {
            auto* w = new QPlainTextEdit(this);
            w->setLineWrapMode(x->word_wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            if (!x->font_face.empty()) {
                // the face only: the size stays the form's
                QFont f(qs(x->font_face));
                if (x->font_face == "monospace") {
                    // a fixed-pitch face with Japanese glyphs (each two columns wide) where there is one
                    f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                    for (const char* family : {"Noto Sans Mono CJK JP", "IPAGothic", "VL Gothic"})
                        if (QFontDatabase::families().contains(family)) {
                            f.setFamily(family);
                            break;
                        }
                    f.setStyleHint(QFont::Monospace);
                }
                f.setPixelSize(w->font().pixelSize() > 0 ? w->font().pixelSize() : 12);
                w->setFont(f);
            }
            QObject::connect(w, &QPlainTextEdit::textChanged, this, [this, x, w] {
                if (owner_->syncing || x->read_only) return;
                owner_->act([x, t = ss(w->toPlainText())] {
                    x->lines.clear();
                    size_t a = 0;
                    for (;;) {
                        size_t e = t.find('\n', a);
                        x->lines.push_back(t.substr(a, e == std::string::npos ? std::string::npos : e - a));
                        if (e == std::string::npos) break;
                        a = e + 1;
                    }
                });
            });
            b.kind = Kind::Memo;
            b.w = w;
        } else if (dynamic_cast<ProgressBar*>(c)) {
            auto* w = new QProgressBar(this);
            w->setTextVisible(false);
            b.kind = Kind::Progress;
            b.w = w;
        } else if (auto* x = dynamic_cast<StringGrid*>(c)) {
            auto* w = new QTableWidget(this);
            w->setEditTriggers(QAbstractItemView::NoEditTriggers);
            w->setSelectionMode(QAbstractItemView::SingleSelection);
            w->verticalHeader()->setVisible(false);
            w->verticalHeader()->setDefaultSectionSize(20);
            QObject::connect(w, &QTableWidget::cellClicked, this, [this, x](int r, int col) {
                owner_->act([x, r, col] { x->select_cell(col, r + x->fixed_rows); });
            });
            b.kind = Kind::Grid;
            b.w = w;
        } else if (auto* x = dynamic_cast<PageControl*>(c)) {
            auto* w = new QTabWidget(this);
            for (const auto& p : x->pages) {
                auto* page = new QWidget(w);
                w->addTab(page, qs(p));
                b.pages.push_back(page);
            }
            QObject::connect(w, &QTabWidget::currentChanged, this, [this, x](int i) {
                if (owner_->syncing) return;
                owner_->act([x, i] {
                    x->active_page = i;
                    if (x->on_click) x->on_click();
                });
            });
            b.kind = Kind::Pages;
            b.w = w;
        } else if (dynamic_cast<GroupBox*>(c)) {
            b.kind = Kind::Group;
            b.w = new QGroupBox(this);
        } else if (dynamic_cast<Panel*>(c)) {
            auto* w = new QFrame(this);
            w->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
            b.kind = Kind::Panel;
            b.w = w;
        } else if (dynamic_cast<Label*>(c)) {
            auto* w = new QLabel(this);
            w->setTextFormat(Qt::PlainText);
            w->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            b.kind = Kind::Label;
            b.w = w;
        } else {
            auto* w = new QFrame(this);
            w->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            b.kind = Kind::Bevel;
            b.w = w;
        }
        b.w->setObjectName(qs(c->name));
        b.text = "\x01";  // nothing written yet
        b.enabled = !c->enabled;
        b.bold = !c->bold;
        b.color = ~c->color;
        b.font_color = ~c->font_color;
        bindings_.push_back(std::move(b));
    }

    void sync_one(Binding& b) {
        Control* c = b.c;
        if (b.enabled != c->enabled) b.w->setEnabled(b.enabled = c->enabled);
        if (b.visible != c->visible) b.w->setVisible(b.visible = c->visible);
        if (b.bold != c->bold) {
            QFont f = b.w->font();
            f.setBold(b.bold = c->bold);
            b.w->setFont(f);
        }
        if (b.color != c->color || b.font_color != c->font_color) {
            b.color = c->color;
            b.font_color = c->font_color;
            QPalette p = b.w->parentWidget() ? b.w->parentWidget()->palette() : QApplication::palette();
            const bool painted = b.kind == Kind::Label || b.kind == Kind::Panel;
            if (painted && c->color != 0xFFFFFF) {
                b.w->setAutoFillBackground(true);
                p.setColor(QPalette::Window, color_of(c->color));
            } else {
                b.w->setAutoFillBackground(false);
            }
            if (c->font_color != 0) {
                p.setColor(QPalette::WindowText, color_of(c->font_color));
                p.setColor(QPalette::Text, color_of(c->font_color));
                p.setColor(QPalette::ButtonText, color_of(c->font_color));
            }
            b.w->setPalette(p);
        }
        switch (b.kind) {
            case Kind::Label:
                set_text(b, c->caption, [&](const QString& t) { show_label(static_cast<QLabel*>(b.w), t); });
                break;
            case Kind::Group:
                set_text(b, c->caption, [&](const QString& t) { static_cast<QGroupBox*>(b.w)->setTitle(t); });
                break;
            case Kind::Button: {
                // a button without a caption shows its kind's word, a plain one an ellipsis (browse)
                std::string t = c->caption;
                if (t.empty()) switch (static_cast<Button*>(c)->kind) {
                        case ButtonKind::Ok: t = "OK"; break;
                        case ButtonKind::Cancel: t = "Cancel"; break;
                        case ButtonKind::Abort: t = "Abort"; break;
                        case ButtonKind::Close: t = "Close"; break;
                        case ButtonKind::Yes: t = "&Yes"; break;
                        case ButtonKind::No: t = "&No"; break;
                        case ButtonKind::Plain: t = "..."; break;
                    }
                set_text(b, t, [&](const QString& q) { static_cast<QPushButton*>(b.w)->setText(q); });
                break;
            }
            case Kind::Check: {
                auto* x = static_cast<CheckBox*>(c);
                auto* w = static_cast<QCheckBox*>(b.w);
                set_text(b, c->caption, [&](const QString& t) { w->setText(t); });
                if (w->isChecked() != x->checked) w->setChecked(x->checked);
                break;
            }
            case Kind::Radio: {
                auto* x = static_cast<RadioButton*>(c);
                auto* w = static_cast<QRadioButton*>(b.w);
                set_text(b, c->caption, [&](const QString& t) { w->setText(t); });
                if (w->isChecked() != x->checked) w->setChecked(x->checked);
                break;
            }
            case Kind::Edit: {
                auto* x = static_cast<Edit*>(c);
                auto* w = static_cast<QLineEdit*>(b.w);
                if (w->isReadOnly() != x->read_only) w->setReadOnly(x->read_only);
                if (ss(w->text()) != x->text) {
                    const int pos = w->cursorPosition();
                    const bool at_end = pos >= w->text().size();
                    w->setText(qs(x->text));
                    w->setCursorPosition(at_end ? static_cast<int>(w->text().size()) : std::min<int>(pos, w->text().size()));
                }
                break;
            }
            case Kind::Combo: {
                auto* x = static_cast<ComboBox*>(c);
                auto* w = static_cast<QComboBox*>(b.w);
                if (b.items != x->items) {
                    w->clear();
                    for (const auto& i : x->items) w->addItem(qs(i));
                    b.items = x->items;
                }
                if (w->currentIndex() != x->item_index) w->setCurrentIndex(x->item_index);
                break;
            }
            case Kind::List: {
                auto* x = static_cast<ListBox*>(c);
                auto* w = static_cast<QListWidget*>(b.w);
                if (b.items != x->items) {
                    w->clear();
                    for (const auto& i : x->items) w->addItem(qs(i));
                    b.items = x->items;
                }
                const int index = x->item_index < w->count() ? x->item_index : -1;
                if (w->currentRow() != index || (index >= 0 && !w->item(index)->isSelected())) {
                    if (index < 0) {
                        w->clearSelection();
                        w->setCurrentRow(-1);
                    } else {
                        w->setCurrentRow(index);
                    }
                }
                break;
            }
            case Kind::Memo: {
                auto* x = static_cast<Memo*>(c);
                auto* w = static_cast<QPlainTextEdit*>(b.w);
                if (w->isReadOnly() != x->read_only) w->setReadOnly(x->read_only);
                if (b.items != x->lines) {
                    // lines added below the old ones (a log) show the newest; new content shows its top
                    const bool appended = !b.items.empty() && b.items.size() < x->lines.size() &&
                                          std::equal(b.items.begin(), b.items.end(), x->lines.begin());
                    QStringList l;
                    for (const auto& s : x->lines) l << qs(s);
                    w->setPlainText(l.join('\n'));
                    QScrollBar* bar = w->verticalScrollBar();
                    bar->setValue(appended ? bar->maximum() : bar->minimum());
                    b.items = x->lines;
                }
                break;
            }
            case Kind::Progress: {
                auto* x = static_cast<ProgressBar*>(c);
                auto* w = static_cast<QProgressBar*>(b.w);
                if (w->minimum() != x->min || w->maximum() != x->max) w->setRange(x->min, x->max);
                if (w->value() != x->position) w->setValue(x->position);
                break;
            }
            case Kind::Grid: {
                auto* x = static_cast<StringGrid*>(c);
                auto* w = static_cast<QTableWidget*>(b.w);
                const int fixed = std::clamp(x->fixed_rows, 0, x->row_count);
                std::vector<std::string> cells;
                cells.reserve(static_cast<size_t>(x->col_count * x->row_count) + 2);
                cells.push_back(std::to_string(x->col_count) + "x" + std::to_string(x->row_count));
                for (int r = 0; r < x->row_count; ++r)
                    for (int col = 0; col < x->col_count; ++col) cells.push_back(x->cell(col, r));
                if (cells != b.cells) {
                    w->setColumnCount(x->col_count);
                    w->setRowCount(x->row_count - fixed);
                    QStringList heads;
                    for (int col = 0; col < x->col_count; ++col) heads << (fixed > 0 ? qs(x->cell(col, 0)) : QString());
                    w->setHorizontalHeaderLabels(heads);
                    for (int col = 0; col < x->col_count && col < static_cast<int>(x->col_widths.size()); ++col)
                        w->setColumnWidth(col, x->col_widths[static_cast<size_t>(col)]);
                    for (int r = fixed; r < x->row_count; ++r)
                        for (int col = 0; col < x->col_count; ++col) {
                            auto* it = w->item(r - fixed, col);
                            if (!it) w->setItem(r - fixed, col, it = new QTableWidgetItem);
                            it->setText(qs(x->cell(col, r)));
                        }
                    b.cells = std::move(cells);
                }
                if (x->row >= fixed && (w->currentRow() != x->row - fixed || w->currentColumn() != x->col))
                    w->setCurrentCell(x->row - fixed, x->col);
                break;
            }
            case Kind::Pages: {
                auto* x = static_cast<PageControl*>(c);
                auto* w = static_cast<QTabWidget*>(b.w);
                if (w->currentIndex() != x->active_page && x->active_page >= 0 && x->active_page < w->count())
                    w->setCurrentIndex(x->active_page);
                for (int i = 0; i < w->count() && i < static_cast<int>(x->pages.size()); ++i)
                    if (w->tabText(i) != qs(x->pages[static_cast<size_t>(i)])) w->setTabText(i, qs(x->pages[static_cast<size_t>(i)]));
                break;
            }
            case Kind::Panel:
            case Kind::Bevel:
                break;
        }
    }

    template <class F>
    void set_text(Binding& b, const std::string& t, F apply) {
        if (b.text == t) return;
        b.text = t;
        apply(qs(t));
    }

    // A label's one line; one wider than the label (a long path) keeps its beginning and its end with
    // "…" between, and shows whole as the label's tip.
    static void show_label(QLabel* w, const QString& t) {
        const QFontMetrics fm(w->font());
        const bool fits = t.contains('\n') || fm.horizontalAdvance(t) <= w->width();
        w->setText(fits ? t : fm.elidedText(t, Qt::ElideMiddle, w->width()));
        w->setToolTip(fits ? QString() : t);
    }

    QtWindows::Impl* owner_;
    Form& form_;
    bool modal_;
    std::vector<Binding> bindings_;
};

// ---- the front end: Qt's dialogs ----
namespace {

class QtFront : public FrontEnd {
public:
    explicit QtFront(QtWindows::Impl* owner) : owner_(owner) {}

    int message_box(const MessageBox& box) override {
        QMessageBox mb(owner_->top_window());
        std::string caption = box.caption;
        if (caption.empty()) {
            switch (box.type) {
                case MsgType::Warning: caption = "Warning"; break;
                case MsgType::Error: caption = "Error"; break;
                case MsgType::Information: caption = "Information"; break;
                case MsgType::Confirmation: caption = "Confirm"; break;
                case MsgType::Custom: caption = owner_->self->title; break;
            }
        }
        mb.setWindowTitle(qs(caption));
        mb.setText(qs(box.text));
        mb.setTextFormat(Qt::PlainText);
        switch (box.type) {
            case MsgType::Warning: mb.setIcon(QMessageBox::Warning); break;
            case MsgType::Error: mb.setIcon(QMessageBox::Critical); break;
            case MsgType::Information: mb.setIcon(QMessageBox::Information); break;
            case MsgType::Confirmation: mb.setIcon(QMessageBox::Question); break;
            case MsgType::Custom: mb.setIcon(QMessageBox::NoIcon); break;
        }
        std::vector<std::pair<QAbstractButton*, int>> map;
        int escape = box.buttons.empty() ? mrOk : box.buttons.back().first;
        for (const auto& [result, label] : box.buttons) {
            QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
            if (result == mrNo) role = QMessageBox::NoRole;
            if (result == mrCancel) role = QMessageBox::RejectRole;
            if (result == mrYes) role = QMessageBox::YesRole;
            QPushButton* b = mb.addButton(qs(label), role);
            if (map.empty()) mb.setDefaultButton(b);
            if (result == mrNo || result == mrCancel) {
                mb.setEscapeButton(b);
                escape = result;
            }
            map.push_back({b, result});
        }
        if (map.empty()) mb.addButton(QMessageBox::Ok);
        owner_->sync_all();
        mb.exec();
        for (const auto& [b, r] : map)
            if (mb.clickedButton() == b) return r;
        return escape;
    }

    bool open_file(FileDialog& dlg) override {
        const QString dir = existing_folder(dlg.initial_dir);
        QFileDialog fd(owner_->top_window(), qs(dlg.title), dir, qt_filter(dlg.filter));
        fd.setOption(QFileDialog::DontUseNativeDialog);
        fd.setFileMode(QFileDialog::ExistingFile);
        fd.setAcceptMode(QFileDialog::AcceptOpen);
        if (!dlg.file_name.empty() && dlg.file_name.find('*') == std::string::npos) fd.selectFile(qs(dlg.file_name));
        owner_->sync_all();
        if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
        dlg.file_name = ss(fd.selectedFiles().front());
        return true;
    }

    bool select_directory(FolderDialog& dlg) override {
        const QString dir = existing_folder(dlg.directory.empty() ? dlg.root : dlg.directory);
        QFileDialog fd(owner_->top_window(), qs(dlg.caption), dir);
        fd.setOption(QFileDialog::DontUseNativeDialog);
        fd.setOption(QFileDialog::ShowDirsOnly);
        fd.setFileMode(QFileDialog::Directory);
        owner_->sync_all();
        if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
        dlg.directory = ss(fd.selectedFiles().front());
        return true;
    }

    void play_sound(const std::string& path) override {
        if (owner_->player) owner_->player->play(path);
    }

    void run_modal(Form& form) override {
        owner_->self->forget(form);
        owner_->make(form, true);
        QEventLoop ev;
        owner_->modal_loops.push_back({&form, &ev});
        owner_->sync_all();
        if (form.modal_result == mrNone && form.showing()) ev.exec();
        owner_->modal_loops.pop_back();
        owner_->self->forget(form);
    }

private:
    QtWindows::Impl* owner_;
};

}  // namespace

FormWindow* QtWindows::Impl::make(Form& form, bool modal) {
    auto w = std::make_unique<FormWindow>(this, form, modal);
    FormWindow* raw = w.get();
    windows[&form] = std::move(w);
    raw->sync();
    return raw;
}

QWidget* QtWindows::Impl::top_window() const {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    QWidget* best = nullptr;
    for (const auto& [f, w] : windows)
        if (w->isVisible() && (!best || w->modal())) best = w.get();
    return best;
}

void QtWindows::Impl::sync_all() {
    if (syncing) return;
    syncing = true;
    // a window may go while another is brought in step: walk a copy
    std::vector<FormWindow*> ws;
    for (auto& [f, w] : windows) ws.push_back(w.get());
    for (auto* w : ws) {
        QSignalBlocker block(w);
        w->sync();
    }
    syncing = false;
}

void QtWindows::Impl::error_box(const std::string& text) {
    MessageBox b;
    b.caption = self->title;
    b.text = text;
    b.type = MsgType::Error;
    b.buttons = standard_buttons(mbOK);
    front->message_box(b);
}

void QtWindows::Impl::act(const std::function<void()>& fn) {
    if (syncing) return;
    try {
        fn();
    } catch (const std::exception& e) {
        error_box(e.what());
    } catch (...) {
        error_box("Unknown exception");
    }
    after();
}

void QtWindows::Impl::after() {
    sync_all();
    for (auto& [f, ev] : main_loops)
        if (f->closed() || !f->showing()) ev->quit();
    for (auto& [f, ev] : modal_loops)
        if (f->modal_result != mrNone || !f->showing()) ev->quit();
}

void QtWindows::Impl::tick() {
    if (syncing) return;
    if (loop) {
        act([this] { loop->process_timers(); });
    } else {
        after();
    }
}

// ---- the window system ----
bool display_available() {
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("QT_QPA_PLATFORM");
}

void runtime_folder() {
    if (env_set("XDG_RUNTIME_DIR")) return;
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/runtime-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return;
    if ((st.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0) return;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

namespace {
QtMessageHandler g_qt_messages = nullptr;

// On a desktop whose session sets no runtime folder Qt says that it takes one of its own, in every form program at
// every start: nothing the user can act on, and the programs' lock is not in it (it stays where every one of them
// finds it, see runtime_folder()). That one line is left out; every other message goes where it went.
void without_runtime_folder_note(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("XDG_RUNTIME_DIR not set"))) return;
    g_qt_messages(type, context, message);
}
}  // namespace

QtWindows::QtWindows(int& argc, char** argv) : d_(std::make_unique<Impl>()) {
    d_->self = this;
    if (!g_qt_messages) g_qt_messages = qInstallMessageHandler(without_runtime_folder_note);
    if (!QCoreApplication::instance()) d_->app = std::make_unique<QApplication>(argc, argv);
    // the forms were drawn for a 12-pixel UI font; Japanese texts in a Japanese face
    QFont f = QApplication::font();
    for (const char* family : {"Noto Sans CJK JP", "IPAGothic", "IPAexGothic", "VL Gothic", "Droid Sans Fallback"})
        if (QFontDatabase::families().contains(family)) {
            f.setFamily(family);
            break;
        }
    f.setPixelSize(12);
    QApplication::setFont(f);
    d_->front = std::make_unique<QtFront>(d_.get());
    d_->player = make_sound_player();
    d_->driver.setInterval(20);
    QObject::connect(&d_->driver, &QTimer::timeout, [this] { d_->tick(); });
    d_->driver.start();
}

QtWindows::~QtWindows() {
    d_->driver.stop();
    d_->windows.clear();
}

FrontEnd& QtWindows::front() { return *d_->front; }

void QtWindows::attach(EventLoop* loop) { d_->loop = loop; }

QWidget* QtWindows::open(Form& form) {
    if (QWidget* w = window(form)) return w;
    return d_->make(form, false);
}

QWidget* QtWindows::window(const Form& form) const {
    auto it = d_->windows.find(&form);
    return it == d_->windows.end() ? nullptr : it->second.get();
}

void QtWindows::forget(const Form& form) {
    auto it = d_->windows.find(&form);
    if (it == d_->windows.end()) return;
    std::unique_ptr<FormWindow> w = std::move(it->second);
    d_->windows.erase(it);
    w->hide();
    w.reset();
}

void QtWindows::sync() { d_->sync_all(); }

void QtWindows::set_sound_player(std::unique_ptr<SoundPlayer> player) { d_->player = std::move(player); }

void QtWindows::run(Form& form, EventLoop& loop) {
    EventLoop* before = d_->loop;
    attach(&loop);
    open(form);
    d_->sync_all();
    QEventLoop ev;
    d_->main_loops.push_back({&form, &ev});
    if (!form.closed() && form.showing()) ev.exec();
    d_->main_loops.pop_back();
    forget(form);
    attach(before);
}

}  // namespace kz::forms_qt

// Under the leak checker (sanitizer builds): what Qt, fontconfig, D-Bus, the GL and X libraries (the viewer's
// offscreen rendering), ALSA's configuration and their helpers keep for the life of the process is not a leak
// of ours.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\nleak:libQt6Core\nleak:libQt6Gui\nleak:libQt6Widgets\n"
           "leak:libQt6XcbQpa\nleak:libxcb\nleak:libX11\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libdbus-1\n"
           "leak:libicuuc\nleak:libGLX\nleak:libGL.so\nleak:libGLdispatch\nleak:libLLVM\nleak:libgallium\n"
           "leak:swrast_dri\nleak:libEGL\nleak:libvtk\nleak:libasound\n";
}

namespace kz::forms_qt {

std::unique_ptr<WindowSystem> windows_for(int& argc, char** argv) {
    if (!display_available()) return nullptr;
    return std::make_unique<QtWindows>(argc, argv);
}

}  // namespace kz::forms_qt
