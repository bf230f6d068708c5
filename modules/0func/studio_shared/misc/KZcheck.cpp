#include "KZcheck.h"

#include <cstdio>

#include "misc/KZmisc.h"
#include "err.h"

namespace kz {

void report_check(const std::string& text) { ERRverror("", 66, "%s", text.c_str()); }

void install_check_reporter() { set_check_reporter(report_check); }

}  // namespace kz

namespace {

template <typename F>
int write_line(const char* path, const char* mode, F write) {
    if (!path || !mode) return 0;
    if (FILE* fp = std::fopen(path, mode)) {
        write(fp);
        std::fclose(fp);
    }
    return 0;
}

}  // namespace

int write_string_line(const char* path, const char* text, const char* mode) {
    return write_line(path, mode, [&](FILE* fp) { std::fprintf(fp, "%s\n", text ? text : ""); });
}
int write_int_line(const char* path, int value, const char* mode) {
    return write_line(path, mode, [&](FILE* fp) { std::fprintf(fp, "%d\n", value); });
}
int write_double_line(const char* path, double value, const char* mode) {
    return write_line(path, mode, [&](FILE* fp) { std::fprintf(fp, "%lf\n", value); });
}
