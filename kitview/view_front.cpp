// studio's pictures and windows of its views.
#include "view_front.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QGuiApplication>

#include "ev.h"
#include "forms_qt/forms_qt.h"
#include "kit.h"
#include "misc/KZcount.h"
#include "misc/KZmisc.h"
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
    kz::forms_qt::runtime_folder();
    if (windows) return std::make_unique<QApplication>(g_argc, g_argv);
    // the pictures need no display: Qt's offscreen platform draws them anywhere
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QGuiApplication>(g_argc, g_argv);
}

// Writes the view's picture into the file; one line on standard output, or the failure on standard error
// under `what` (the option or member that asked for it).
int write_view(OMobj_id target, const std::string& file, const std::string& path, const char* what) {
    const std::string format = picture_format(file);
    std::string error = format.empty() ? "a picture is written as PNG (.png, or a name without an extension) or "
                                         "JPEG (.jpg, .jpeg): " + file
                                       : std::string();
    if (format.empty() || write_picture(target, file, format, &error) != 1) {
        std::fprintf(stderr, "studio: %s: %s: %s\n", what, path.c_str(), error.c_str());
        return -1;
    }
    int w = 0, h = 0;
    OMget_name_int_val(target, OMstr_to_name("width"), &w);
    OMget_name_int_val(target, OMstr_to_name("height"), &h);
    std::printf("studio: wrote %s (view %s, %d x %d)\n", file.c_str(), path.c_str(), w, h);
    return 1;
}

// The pictures of the views whose "filename" is set; 1, or -1 when one could not be written.
int write_named(const std::vector<OMobj_id>& all) {
    int rc = 1;
    for (OMobj_id v : all) {
        char* file = nullptr;
        if (OMget_name_str_val(v, OMstr_to_name("filename"), &file, 0) != 1 || !file) continue;
        const std::string name(file);
        std::free(file);
        if (name.empty()) continue;
        const char* path = OMname_to_str(OMret_obj_name(v));
        if (write_view(v, name, path ? path : "", "filename") != 1) rc = -1;
    }
    return rc;
}

bool any_named(const std::vector<OMobj_id>& all) {
    for (OMobj_id v : all) {
        char* file = nullptr;
        const bool named = OMget_name_str_val(v, OMstr_to_name("filename"), &file, 0) == 1 && file && *file;
        std::free(file);
        if (named) return true;
    }
    return false;
}

MissingViewReason& missing_view_reason() {
    static MissingViewReason why = nullptr;
    return why;
}

int take(const Snapshot& s) {
    OMobj_id view = OMfind_str_subobj(OMroot_obj(), s.path.c_str(), 0);
    OMobj_id target;
    if (OMis_null_obj(view) || OMget_obj_val(view, &target) != 1 || !kz::kit::is_of_type(target, "View")) {
        const std::string why = missing_view_reason() ? missing_view_reason()(s.path) : std::string();
        std::fprintf(stderr, KZlang_text("studio: -snapshot: no view %s%s%s\n", "studio: -snapshot: ビュー %s がありません%s%s\n"),
                     s.path.c_str(), why.empty() ? "" : ": ", why.c_str());
        return -1;
    }
    if (s.w > 0) {
        // the modules that draw into the view draw again at its new size
        OMset_name_int_val(target, OMstr_to_name("width"), s.w);
        OMset_name_int_val(target, OMstr_to_name("height"), s.h);
        kz::kit::run_until_idle();
    }
    return write_view(target, s.file, s.path, "-snapshot");
}

}  // namespace

void set_missing_view_reason(MissingViewReason why) { missing_view_reason() = why; }

bool parse_snapshot(const std::string& value, Snapshot& out, std::string* why) {
    out = Snapshot{};
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        out = Snapshot{};
        return false;
    };
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return refuse("no picture file: the view path is followed by ':' and the file (<view path>:<file.png>)");
    if (colon == 0) return refuse("no view path before ':'");
    out.path = value.substr(0, colon);
    std::string rest = value.substr(colon + 1);
    // the size is the part after the last ':' when it is one, or when the name before it ends in ".png" (then
    // it must be one); otherwise that ':' belongs to the file name
    const size_t last = rest.rfind(':');
    if (last != std::string::npos) {
        const std::string size = rest.substr(last + 1);
        const size_t x = size.find('x');
        std::string name = rest.substr(0, last);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool png_before = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
        if (x != std::string::npos && whole(size.substr(0, x), out.w) && whole(size.substr(x + 1), out.h)) {
            rest = rest.substr(0, last);
        } else {
            out.w = out.h = 0;
            bool digits_or_x = !size.empty();
            for (char c : size) digits_or_x = digits_or_x && ((c >= '0' && c <= '9') || c == 'x');
            if (png_before || digits_or_x)
                return refuse("not a size WxH (W and H whole numbers of 1 to 16384): " + size);
        }
    }
    out.file = rest;
    if (out.file.empty()) return refuse("no file name after the view path");
    if (picture_format(out.file).empty())
        return refuse("a picture is written as PNG (.png, or a name without an extension) or JPEG (.jpg, .jpeg): " +
                      out.file);
    return true;
}

std::string picture_format(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "PNG";
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "png") return "PNG";
    if (ext == "jpg" || ext == "jpeg") return "JPEG";
    return {};
}

int check_snapshots(int argc, char** argv) {
    int rc = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        if (a.rfind(kOption, 0) != 0) continue;
        Snapshot s;
        std::string why;
        if (!parse_snapshot(a.substr(kOption.size()), s, &why)) {
            std::fprintf(stderr, "studio: %s: %s\n", a.c_str(), why.c_str());
            rc = -1;
        }
    }
    return rc;
}

int after_networks(int argc, char** argv) {
    std::vector<Snapshot> shots;
    int rc = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        if (a.rfind(kOption, 0) != 0) continue;
        Snapshot s;
        if (!parse_snapshot(a.substr(kOption.size()), s)) {
            std::fprintf(stderr, "studio: -snapshot=<view path>:<file.png|file.jpg>[:WxH] expected: %s\n", a.c_str());
            rc = -1;
            continue;
        }
        shots.push_back(s);
    }
    const std::vector<OMobj_id> all = views(OMroot_obj());
    const bool named = any_named(all);
    if (!shots.empty() || rc != 1) {
        const auto app = make_app(false);
        if (named && write_named(all) != 1) rc = -1;
        for (const Snapshot& s : shots)
            if (take(s) != 1) rc = -1;
        return rc;
    }
    const bool display = kz::forms_qt::display_available();
    if (!display || all.empty()) {
        if (named) {
            const auto app = make_app(false);
            return write_named(all);
        }
        // nothing else would be printed: say what ran and how to see it
        bool prints = false;
        for (int i = 1; i < argc; ++i) prints = prints || (argv[i] && std::strncmp(argv[i], "-print=", 7) == 0);
        if (!prints && all.empty())
            std::printf("%s\n", KZlang_text("studio: the network ran until idle; it has no view to show "
                                            "(-print=<path> prints a value; studio --help tells more)",
                                            "studio: ネットワークを最後まで実行しました。表示するビューはありません"
                                            "（-print=<path> で値を表示します。詳しくは studio --help）"));
        else if (!prints)
            std::printf(KZlang_text("studio: no display to show the network's %s in windows; "
                                    "-snapshot=<view>:<file.png> writes a view's picture (studio --help tells more)\n",
                                    "studio: ネットワークの %s 個のビューを表示する画面がありません。"
                                    "-snapshot=<view>:<file.png> でビューの画像を書きます（詳しくは studio --help）\n"),
                        KZlang_check_lang() ? counted(static_cast<long long>(all.size()), "view", "views").c_str()
                                            : std::to_string(all.size()).c_str());
        std::fflush(stdout);
        return 1;
    }
    const auto app = make_app(true);
    if (named && write_named(all) != 1) rc = -1;
    show_views(all);
    return rc;
}

}  // namespace kz::view
