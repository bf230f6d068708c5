// The forms layer's Qt front end on the offscreen platform: the three programs' main forms open
// as windows of their design size, their buttons carry their captions, a grab is written as PNG;
// clicks and typing through Qt's test events reach the controls' events (jobclient connects to
// the fake batch server and fills its schedule list, jobrunner queues a project chosen in Qt's
// file dialog, updater checks an installation chosen in Qt's folder dialog); boxes and modal
// forms are answered through Qt; a timer keeps firing while a modal box is open.
//
// KZ_SCREENSHOT_DIR, when set, receives the grabs as <program>.png (scripts/screenshots.sh).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QFontMetrics>
#include <QTextDocument>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ParamUI.h"
#include "clientpanel.h"
#include "forms/forms.h"
#include "forms_qt/forms_qt.h"
#include "jobclient/jobclient_fixture.h"
#include "jobrunner_fixture.h"
#include "updater/updater_fixture.h"
#include "runpanel.h"
#include "test_util.h"
#include "updatepanel.h"

using namespace kz::forms;
using kz::forms_qt::QtWindows;
namespace fs = std::filesystem;

namespace {

int g_argc = 1;
char g_arg0[] = "test_forms_qt";
char* g_argv[] = {g_arg0, nullptr};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Runs fn on the modal widget of type T as soon as one is open (from inside its own event loop).
template <class T>
void when_modal(std::function<void(T*)> fn) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (auto* m = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fn(m);
        }
    });
    timer->start();
}

// Clicks the box's button with this text (mnemonic marks aside), through Qt's test events.
void click_box_button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (QString(b->text()).remove('&') == QString(text).remove('&')) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString() << " in the box";
    box->reject();
}

// Accepts a file dialog as its Open or Choose button would; one that does not take it is cancelled.
void accept_dialog(QFileDialog* d) {
    static_cast<QDialog*>(d)->accept();
    if (d->isVisible()) {
        ADD_FAILURE() << "the dialog did not take " << d->selectedFiles().join(",").toStdString();
        d->reject();
    }
}

std::vector<std::string> button_captions(QWidget* w) {
    std::vector<std::string> out;
    for (auto* b : w->findChildren<QPushButton*>()) out.push_back(b->text().toStdString());
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Grabs the window as PNG (into KZ_SCREENSHOT_DIR when set) and checks the file's size.
void grab(QWidget* w, const std::string& name, const std::string& tmp_dir) {
    QTest::qWait(50);
    const char* dir = std::getenv("KZ_SCREENSHOT_DIR");
    const std::string path = (dir && *dir ? std::string(dir) : tmp_dir) + "/" + name + ".png";
    QPixmap pix = w->grab();
    ASSERT_TRUE(pix.save(qs(path), "PNG")) << path;
    QImage back(qs(path));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), w->size());
}

template <class T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

}  // namespace

TEST(FormsQt, TimerFiresWhileAModalBoxIsOpenAndTheBoxIsAnsweredThroughQt) {
    QtWindows windows(g_argc, g_argv);
    EventLoop loop;
    windows.attach(&loop);
    Form form(windows.front());
    form.name = "Plain";
    form.caption = "plain";
    form.width = 200;
    form.height = 100;
    form.show();
    windows.open(form);
    Timer t(loop);
    t.set_interval(30);
    int ticks_in_box = 0;
    t.on_timer = [&] { ++ticks_in_box; };
    t.set_enabled(true);
    int ticks_seen = -1;
    when_modal<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->text(), "Go on?");
        EXPECT_EQ(box->windowTitle(), "Question");
        // the box stays open until the timer has fired three times
        (void)QTest::qWaitFor([&] { return ticks_in_box >= 3; }, 5000);
        ticks_seen = ticks_in_box;
        click_box_button(box, "&No");
    });
    EXPECT_EQ(form.message_box("Go on?", MsgType::Confirmation, mbYes | mbNo, "Question"), mrNo);
    EXPECT_GE(ticks_seen, 3);
    windows.forget(form);
}

TEST(FormsQt, ColoursAreRedGreenBlueFromTheHighByte) {
    QtWindows windows(g_argc, g_argv);
    Form form(windows.front());
    form.name = "Plain";
    form.width = 200;
    form.height = 100;
    Label red, blue;
    form.place(red, "Red", 10, 10, 100, 20);
    form.place(blue, "Blue", 10, 40, 100, 20);
    red.caption = blue.caption = "state";
    red.font_color = 0xFF0000;
    blue.font_color = 0x0000FF;
    blue.color = 0x00FF00;
    form.show();
    QWidget* w = windows.open(form);
    EXPECT_EQ(child<QLabel>(w, "Red")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(child<QLabel>(w, "Blue")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(child<QLabel>(w, "Blue")->palette().color(QPalette::Window), QColor(0, 255, 0));
    windows.forget(form);
}

// A session without XDG_RUNTIME_DIR gets the user's private folder in the temporary folder, so that Qt does not
// warn; a session's own folder stays, and a path that is not a folder of the user's own is not taken.
TEST(FormsQt, RuntimeFolderOfTheUsersOwnWhenTheSessionHasNone) {
    namespace fs = std::filesystem;
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return std::pair<bool, std::string>(v != nullptr, v ? v : "");
    };
    const auto xdg = keep("XDG_RUNTIME_DIR"), tmp = keep("TMPDIR");
    const fs::path base = fs::temp_directory_path() / ("runtime_test_" + std::to_string(getpid()));
    fs::remove_all(base);
    struct Case {
        const char* what;
        const char* session;    // XDG_RUNTIME_DIR before, nullptr for none
        const char* there;      // what lies at <TMPDIR>/runtime-<uid> before: "", "folder 755", "link"
        bool taken;             // the private folder becomes XDG_RUNTIME_DIR
    };
    const Case cases[] = {
        {"the session's own folder", "/run/user/own", "", false},
        {"none: made", nullptr, "", true},
        {"none: an open folder made private", nullptr, "folder 755", true},
        {"none: a link is not followed", nullptr, "link", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path t = base / c.what;
        fs::create_directories(t);
        const fs::path dir = t / ("runtime-" + std::to_string(getuid()));
        if (std::string(c.there) == "folder 755") {
            fs::create_directory(dir);
            chmod(dir.c_str(), 0755);
        } else if (std::string(c.there) == "link") {
            fs::create_directory(t / "elsewhere");
            fs::create_directory_symlink(t / "elsewhere", dir);
        }
        setenv("TMPDIR", t.c_str(), 1);
        if (c.session)
            setenv("XDG_RUNTIME_DIR", c.session, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        kz::forms_qt::runtime_folder();
        const char* now = std::getenv("XDG_RUNTIME_DIR");
        if (c.taken) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(fs::path(now), dir);
            struct stat st {};
            ASSERT_EQ(lstat(dir.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        } else if (c.session) {
            EXPECT_STREQ(now, c.session);
        } else {
            EXPECT_EQ(now, nullptr);
        }
    }
    fs::remove_all(base);
    for (const auto& [name, v] : {std::pair<const char*, std::pair<bool, std::string>>{"XDG_RUNTIME_DIR", xdg},
                                  {"TMPDIR", tmp}}) {
        if (v.first)
            setenv(name, v.second.c_str(), 1);
        else
            unsetenv(name);
    }
}

TEST(FormsQt, ModalFormEndsByItsButtonThroughQt) {
    QtWindows windows(g_argc, g_argv);
    Form dialog(windows.front());
    dialog.name = "Dialog";
    dialog.caption = "dialog";
    dialog.width = 200;
    dialog.height = 120;
    Button ok;
    ok.caption = "OK";
    dialog.place(ok, "OkBtn", 50, 40, 100, 30);
    ok.on_click = [&] { dialog.set_modal_result(mrOk); };
    Edit edit;
    dialog.place(edit, "Edit", 10, 8, 180, 24);
    int changes = 0;
    edit.on_change = [&] { ++changes; };
    when_modal<QWidget>([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "dialog");
        QTest::keyClicks(child<QLineEdit>(w, "Edit"), "abc");
        QTest::mouseClick(child<QPushButton>(w, "OkBtn"), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.show_modal(), mrOk);
    EXPECT_EQ(edit.text, "abc");
    EXPECT_EQ(changes, 3);  // one change event per key typed
    EXPECT_EQ(windows.window(dialog), nullptr);
}

TEST(FormsQt, ParameterFormIsAModalWindowWithItsGridAndPages) {
    jr_test::Install in;
    const std::string path = jr_test::make_project(in, "a", {});
    CZfilesData data;
    ASSERT_EQ(data.ReadData(path.c_str()), 1);
    std::vector<std::string> list{path};
    QtWindows windows(g_argc, g_argv);
    TParameterUI ui(windows.front());
    ui.SetProjectData(&list, path, &data);
    std::string selected;
    when_modal<QWidget>([&](QWidget* w) {
        EXPECT_EQ(w->size(), QSize(560, 420));
        auto* grid = child<QTableWidget>(w, "ParamGrid");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toStdString(), "材料種別");
        ASSERT_GE(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "骨材料2");
        // a click on a row selects its material for the edits below the grid
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
        selected = ui.SelectedMaterial.caption;
        EXPECT_EQ(child<QLineEdit>(w, "CrashStrain")->text().toStdString(), ui.CrashStrain.text);
        grab(w, "parameter_form", in.root);
        QTest::mouseClick(child<QPushButton>(w, "CancelBtn"), Qt::LeftButton);
    });
    EXPECT_EQ(ui.show_modal(), mrCancel);
    EXPECT_EQ(selected, "骨材料2");
}

TEST(FormsQt, JobclientConnectsToTheFakeServerThroughItsWindow) {
    jc_test::FakeServer srv(
        "sche self 11 femur_left queued\n"
        "sche 10.1.2.3 12 tibia_right running\n"
        "stock self 21 0 1 /data/femur_stand.sys\n"
        "stock 10.9.9.9 22 -9 2 /data/hip_fall.sys\n");
    jr_test::Install in;
    QtWindows windows(g_argc, g_argv);
    EventLoop loop;
    windows.attach(&loop);
    FrontEnd& front = windows.front();
    TParameterUI param(front);
    jobclient::TMainForm form(front, loop, in.exe, &param);
    ASSERT_FALSE(form.start_failed);
    form.show();
    QWidget* w = windows.open(form);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(841, 630));
    EXPECT_EQ(w->windowTitle(), "Remote Batch Program (Version13)");
    auto caps = button_captions(w);
    for (const char* c : {"Connect to server", "Close", "Add projects to analysis schedule", "Up", "Down"})
        EXPECT_TRUE(has(caps, c)) << c;

    // typing the host and the port, then the connect button, all through Qt's events
    QTest::keyClicks(child<QLineEdit>(w, "ServerStr"), "127.0.0.1");
    EXPECT_EQ(form.host_name, "127.0.0.1");
    auto* port = child<QLineEdit>(w, "PortStr");
    // first where nobody listens: the box says where and why, both status lines show whole
    port->selectAll();
    QTest::keyClicks(port, "1");
    std::string said;
    when_modal<QMessageBox>([&](QMessageBox* box) {
        said = box->text().toStdString();
        click_box_button(box, "OK");
    });
    QTest::mouseClick(child<QPushButton>(w, "ConnectBtn"), Qt::LeftButton);
    ASSERT_FALSE(form.connected);
    EXPECT_EQ(said, "Failed to connect server(connect)\n127.0.0.1:1: Connection refused");
    EXPECT_EQ(child<QLabel>(w, "ConnectStr")->text().toStdString(), "Status : Not connected");
    EXPECT_EQ(child<QLabel>(w, "CurrLogStr")->text().toStdString(),
              "Status : Not connected (127.0.0.1:1: Connection refused)");
    for (const char* label : {"ConnectStr", "CurrLogStr"})
        EXPECT_TRUE(child<QLabel>(w, label)->toolTip().isEmpty()) << label;
    grab(w, "jobclient_no_server", srv.dir.path());
    port->selectAll();
    QTest::keyClicks(port, std::to_string(srv.port).c_str());
    EXPECT_EQ(form.port_no, srv.port);
    QTest::keyClicks(port, "x");  // the key filter drops a letter
    EXPECT_EQ(port->text().toStdString(), std::to_string(srv.port));
    QTest::mouseClick(child<QPushButton>(w, "ConnectBtn"), Qt::LeftButton);
    ASSERT_TRUE(form.connected);
    auto* sched = child<QListWidget>(w, "SolvScheduleList");
    ASSERT_EQ(sched->count(), 4);
    EXPECT_EQ(sched->item(0)->text(), "No.1 --- from 127.0.0.1 11");
    EXPECT_EQ(sched->item(1)->text(), "femur_left queued");
    EXPECT_EQ(child<QPushButton>(w, "ConnectBtn")->text(), "Disconnect from server");
    EXPECT_FALSE(child<QLineEdit>(w, "ServerStr")->isEnabled());
    EXPECT_TRUE(child<QPlainTextEdit>(w, "SolvAfterStr")->toPlainText().contains("/data/femur_stand.sys"));

    // a click on a schedule line selects it and enables the cancel button of one project
    QTest::mouseClick(sched->viewport(), Qt::LeftButton, {}, sched->visualItemRect(sched->item(2)).center());
    EXPECT_EQ(form.SolvScheduleList.item_index, 2);
    EXPECT_TRUE(child<QPushButton>(w, "InteruptProjBtn")->isEnabled());
    grab(w, "jobclient", srv.dir.path());

    // the disconnect question, answered No, then Yes, through Qt's box
    when_modal<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->text(), "Do you disconnect from the server?");
        click_box_button(box, "&No");
    });
    QTest::mouseClick(child<QPushButton>(w, "ConnectBtn"), Qt::LeftButton);
    EXPECT_TRUE(form.connected);
    when_modal<QMessageBox>([](QMessageBox* box) { click_box_button(box, "&Yes"); });
    QTest::mouseClick(child<QPushButton>(w, "ConnectBtn"), Qt::LeftButton);
    EXPECT_FALSE(form.connected);
    EXPECT_EQ(child<QPushButton>(w, "ConnectBtn")->text(), "Connect to server");
    EXPECT_TRUE(srv.saw("##$$SVCOMM_END"));
    windows.forget(form);
}

TEST(FormsQt, JobrunnerQueuesAProjectChosenInQtsFileDialog) {
    // in either language of the installation; the English window is the screenshot
    const struct {
        const char* lang;
        std::vector<const char*> captions;
        bool shot;
    } langs[] = {
        {"japanese", {"処理実行", "強制中止", "閉じる", "↓　追加"}, false},
        {"C", {"Run", "Stop", "Close", "Add"}, true},
    };
    for (const auto& l : langs) {
        SCOPED_TRACE(l.lang);
        jr_test::Install in(l.lang);
        const std::string sys = jr_test::make_project(in, "femur_stand", {});
        QtWindows windows(g_argc, g_argv);
        EventLoop loop;
        windows.attach(&loop);
        FrontEnd& front = windows.front();
        TParameterUI param(front);
        TMainForm form(front, loop, in.exe, &param);
        form.show();
        ASSERT_FALSE(form.closed());
        QWidget* w = windows.open(form);
        EXPECT_EQ(w->size(), QSize(491, 558));
        EXPECT_EQ(w->windowTitle().toStdString(), form.caption);
        auto caps = button_captions(w);
        for (const char* c : l.captions) EXPECT_TRUE(has(caps, c)) << c;

        // nothing has run: the progress bar is empty
        auto* bar = child<QProgressBar>(w, "LogProcess");
        EXPECT_EQ(bar->value(), bar->minimum());

        // the file dialog opens in the installation's data folder; without one, in the nearest folder above it
        QString opened_in;
        when_modal<QFileDialog>([&](QFileDialog* d) {
            opened_in = d->directory().absolutePath();
            d->reject();
        });
        QTest::mouseClick(child<QPushButton>(w, "InBtn"), Qt::LeftButton);
        EXPECT_EQ(opened_in.toStdString(), in.root);
        EXPECT_TRUE(form.input_project.empty());
        fs::create_directories(in.root + "/data");
        when_modal<QFileDialog>([&](QFileDialog* d) {
            opened_in = d->directory().absolutePath();
            d->selectFile(qs(sys));
            accept_dialog(d);
        });
        QTest::mouseClick(child<QPushButton>(w, "InBtn"), Qt::LeftButton);
        EXPECT_EQ(opened_in.toStdString(), in.root + "/data");
        EXPECT_EQ(form.input_project, sys);
        ASSERT_TRUE(form.input_ok);
        auto* add = child<QPushButton>(w, "AddBtn");
        EXPECT_TRUE(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        auto* list = child<QListWidget>(w, "ProjectList");
        ASSERT_EQ(list->count(), 1);
        EXPECT_TRUE(list->item(0)->text().toStdString().find("femur_stand") != std::string::npos);
        EXPECT_TRUE(child<QPushButton>(w, "ExecuteBtn")->isEnabled());
        // a log line longer than the box wraps instead of running behind a scroll bar
        form.LogStr.lines.push_back("NO.1 " + in.root + "/data/clinical_study_2026/patient_0042_left_femur/femur_stand_case_a.sys");
        windows.sync();
        auto* log = child<QPlainTextEdit>(w, "LogStr");
        QTest::qWait(20);
        EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
        EXPECT_GT(log->document()->size().height(), 1.5);  // the one line takes more than one row
        // so does a long path in the project list: the line is as wide as the box and more than a row high
        form.ProjectList.items.push_back(in.root + "/data/clinical_study_2026/patient_0042_left_femur/femur_stand_case_a.sys");
        windows.sync();
        QTest::qWait(20);
        ASSERT_EQ(list->count(), 2);
        const QRect long_line = list->visualItemRect(list->item(1));
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(long_line.width(), list->viewport()->width());
        EXPECT_GE(long_line.height(), 2 * list->fontMetrics().height());
        EXPECT_LT(list->visualItemRect(list->item(0)).height(), 2 * list->fontMetrics().height());
        if (l.shot) grab(w, "jobrunner", in.root);
        // the sound box follows its check box
        EXPECT_TRUE(form.SoundOn.checked);
        QTest::mouseClick(child<QWidget>(w, "SoundOn"), Qt::LeftButton, {}, QPoint(8, 10));
        EXPECT_FALSE(form.SoundOn.checked);
        EXPECT_FALSE(form.sound_on);
        windows.forget(form);
    }
}

TEST(FormsQt, UpdaterChecksAnInstallationChosenInQtsFolderDialog) {
    upd_test::Folders f;
    f.list(upd_test::alder_list("VX_DIR 1\nplugins\nVX_NEW 1\nplugins/a.dll\nVX_UPD 1\nbin/pc11_64/studio.exe\n"));
    f.pkg_file("plugins/a.dll", "new");
    f.pkg_file("bin/pc11_64/studio.exe", "studio 13.0.5");
    f.inst = f.tmp.path() + "/clinical_site_installations/voxara_bone_analysis_al130_copy_2026/";  // longer than its label
    f.installation();
    QtWindows windows(g_argc, g_argv);
    EventLoop loop;
    windows.attach(&loop);
    updater::TMainForm form(windows.front(), f.pkg + "updater");
    form.show();
    QWidget* w = windows.open(form);
    EXPECT_EQ(w->size(), QSize(371, 580));
    EXPECT_EQ(w->windowTitle(), "Revision Up Program");
    auto caps = button_captions(w);
    for (const char* c : {"Execute", "Close", "..."}) EXPECT_TRUE(has(caps, c)) << c;
    EXPECT_FALSE(child<QPushButton>(w, "ExecuteBtn")->isEnabled());

    when_modal<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
        d->selectFile(qs(f.inst.substr(0, f.inst.size() - 1)));  // the folder, without its last slash
        accept_dialog(d);
    });
    QTest::mouseClick(child<QPushButton>(w, "InBtn"), Qt::LeftButton);
    ASSERT_TRUE(form.targetLoaded);
    EXPECT_TRUE(child<QPushButton>(w, "ExecuteBtn")->isEnabled());
    EXPECT_FALSE(child<QPlainTextEdit>(w, "CheckList")->toPlainText().isEmpty());
    // the summary and the check list show every line without scrolling, and the folder label its whole line
    // (the '_' of a path below the baseline)
    // in a fixed-pitch face, so that the columns of both line up
    for (const char* memo : {"UpdateList", "CheckList"}) {
        auto* m = child<QPlainTextEdit>(w, memo);
        EXPECT_EQ(m->verticalScrollBar()->maximum(), 0) << memo;
        EXPECT_EQ(QFontMetrics(m->font()).horizontalAdvance("iiii"), QFontMetrics(m->font()).horizontalAdvance("MMMM"))
            << memo;
    }
    auto* folder = child<QLabel>(w, "IndirName");
    EXPECT_GE(folder->height(), folder->fontMetrics().height());
    // the folder's beginning and its end show, and the whole path as the label's tip
    EXPECT_LE(folder->fontMetrics().horizontalAdvance(folder->text()), folder->width());
    EXPECT_TRUE(folder->text().startsWith("Set Directory :")) << folder->text().toStdString();
    EXPECT_TRUE(folder->text().endsWith("al130_copy_2026/")) << folder->text().toStdString();
    EXPECT_EQ(folder->toolTip().toStdString(), form.IndirName.caption);
    grab(w, "updater", f.tmp.path());

    // Japanese through the language button
    QTest::mouseClick(child<QWidget>(w, "LangJapanese"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(form.LangJapanese.checked);
    EXPECT_EQ(w->windowTitle().toStdString(), "VOXARA 更新プログラム");
    EXPECT_TRUE(has(button_captions(w), "更新実行"));
    windows.forget(form);
}

TEST(FormsQt, ProgramMainRunsItsWindowUntilTheCloseButtonAndWithoutADisplaySaysSo) {
    kz_test::TempDir rt;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", rt.path().c_str(), 1);
    char arg0[] = "updater";
    char* argv[] = {arg0, nullptr};
    {
        // the package folder is the test's own: no update list, and the window shows that
        QtWindows windows(g_argc, g_argv);
        std::string summary;
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == "MainForm") {
                    timer->stop();
                    timer->deleteLater();
                    summary = child<QPlainTextEdit>(w, "UpdateList")->toPlainText().toStdString();
                    QTest::mouseClick(child<QPushButton>(w, "CloseBtn"), Qt::LeftButton);
                    return;
                }
        });
        timer->start();
        EXPECT_EQ(updater_main(1, argv, &windows), 0);
        EXPECT_FALSE(summary.empty());
    }
    // without a window system: the start-up, one line saying a display is needed, and the end with a failure
    testing::internal::CaptureStderr();
    EXPECT_EQ(updater_main(1, argv, nullptr), 3);
    const std::string err = testing::internal::GetCapturedStderr();
    // in the language of the test's environment
    EXPECT_TRUE(err.find("updater: needs a display") != std::string::npos ||
                err.find("updater: 使うには画面 (DISPLAY か WAYLAND_DISPLAY) が必要です") != std::string::npos)
        << err;
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Without a runtime folder from the session, Qt's note that it takes one of its own is left out of a form
// program's output; its other messages are not.
TEST(FormsQt, NoNoteOfAMissingRuntimeFolder) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    unsetenv("XDG_RUNTIME_DIR");
    {
        QtWindows windows(g_argc, g_argv);
        testing::internal::CaptureStderr();
        (void)QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        qWarning("a warning of the program's own");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
        EXPECT_NE(err.find("a warning of the program's own"), std::string::npos) << err;
    }
    if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(g_argc, g_argv);
    return RUN_ALL_TESTS();
}
