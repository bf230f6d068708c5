// studio's pictures and windows of its views.
#include "view_front.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QGuiApplication>

#include "ev.h"
#include "forms_qt/forms_qt.h"
#include "kit.h"
#include "view.h"
#include "view_window.h"

namespace kz::view {

namespace {

const std::string kOption = "-snapshot=";

bool whole(const std::string& s, int& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 1 && v <= 16384;
}

int g_argc = 1;
char g_name[] = "studio";
char* g_argv[] = {g_name, nullptr};

// Qt's application while the pictures are made or the windows are open: offscreen for pictures, the display's
// for windows (none when there is one already).
std::unique_ptr<QGuiApplication> make_app(bool windows) {
    if (QCoreApplication::instance()) return nullptr;
    if (windows) return std::make_unique<QApplication>(g_argc, g_argv);
    // the pictures need no display: Qt's offscreen platform draws them anywhere
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QGuiApplication>(g_argc, g_argv);
}

int take(const Snapshot& s) {
    OMobj_id view = OMfind_str_subobj(OMroot_obj(), s.path.c_str(), 0);
    OMobj_id target;
    if (OMis_null_obj(view) || OMget_obj_val(view, &target) != 1 || !kz::kit::is_of_type(target, "View")) {
        std::fprintf(stderr, "studio: -snapshot: no view %s\n", s.path.c_str());
        return -1;
    }
    if (s.w > 0) {
        // the modules that draw into the view draw again at its new size
        OMset_name_int_val(target, OMstr_to_name("width"), s.w);
        OMset_name_int_val(target, OMstr_to_name("height"), s.h);
        kz::kit::run_until_idle();
    }
    std::string error;
    if (write_png(target, s.file, &error) != 1) {
        std::fprintf(stderr, "studio: -snapshot: %s: %s\n", s.path.c_str(), error.c_str());
        return -1;
    }
    int w = 0, h = 0;
    OMget_name_int_val(target, OMstr_to_name("width"), &w);
    OMget_name_int_val(target, OMstr_to_name("height"), &h);
    std::printf("studio: wrote %s (view %s, %d x %d)\n", s.file.c_str(), s.path.c_str(), w, h);
    return 1;
}

}  // namespace

bool parse_snapshot(const std::string& value, Snapshot& out) {
    out = Snapshot{};
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    out.path = value.substr(0, colon);
    std::string rest = value.substr(colon + 1);
    const size_t last = rest.rfind(':');
    if (last != std::string::npos) {
        const std::string size = rest.substr(last + 1);
        const size_t x = size.find('x');
        if (x != std::string::npos && whole(size.substr(0, x), out.w) && whole(size.substr(x + 1), out.h)) {
            rest = rest.substr(0, last);
        } else {
            out.w = out.h = 0;
            // a size that is not one: the name ends with something other than a size only if it is no size at all
            bool digits_or_x = !size.empty();
            for (char c : size) digits_or_x = digits_or_x && ((c >= '0' && c <= '9') || c == 'x');
            if (digits_or_x) return false;
        }
    }
    out.file = rest;
    return !out.file.empty();
}

int after_networks(int argc, char** argv) {
    std::vector<Snapshot> shots;
    int rc = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        if (a.rfind(kOption, 0) != 0) continue;
        Snapshot s;
        if (!parse_snapshot(a.substr(kOption.size()), s)) {
            std::fprintf(stderr, "studio: -snapshot=<view path>:<file.png>[:WxH] expected: %s\n", a.c_str());
            rc = -1;
            continue;
        }
        shots.push_back(s);
    }
    if (!shots.empty() || rc != 1) {
        const auto app = make_app(false);
        for (const Snapshot& s : shots)
            if (take(s) != 1) rc = -1;
        return rc;
    }
    if (!kz::forms_qt::display_available()) return 1;
    const std::vector<OMobj_id> all = views(OMroot_obj());
    if (all.empty()) return 1;
    const auto app = make_app(true);
    show_views(all);
    return 1;
}

}  // namespace kz::view
