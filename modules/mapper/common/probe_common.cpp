// The probes' CSV file check, status text and whole-file writer.
#include "probe_common.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

namespace kz::probe {

namespace {

// Number of reads of at most 999 characters, each ending at a line end or at the 999th character.
int count_reads(std::FILE* fp) {
    char buf[1000];
    int n = 0;
    while (std::fgets(buf, sizeof buf, fp)) ++n;
    return n;
}

// The existing regular file: writable (unless after a write) and its reads counted.
int existing(const char* path, int* state, int* lines, bool after_write) {
    if (!after_write) {
        std::FILE* fp = std::fopen(path, "a");
        if (!fp) return -1;
        std::fclose(fp);
    }
    if (std::FILE* fp = std::fopen(path, "r")) {
        *lines = count_reads(fp);
        std::fclose(fp);
        *state = 1;
    }
    return 1;
}

}  // namespace

int file_check(const char* path, int* state, int* lines, bool after_write) {
    *state = 0;
    *lines = 0;
    if (!path) path = "";
    if (KZfutil_exist_file(path) == 1) return existing(path, state, lines, after_write);
    // The folder is tested with a file of our own: created only when nothing is there, so a file that another
    // process makes meanwhile is never removed.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        close(fd);
        unlink(path);
        return 1;
    }
    if (errno == EEXIST && KZfutil_exist_file(path) == 1) return existing(path, state, lines, after_write);
    *state = -1;
    return 1;
}

std::string file_status(int state, int lines) {
    if (state == -1) return KZlang_text("Unwritable", "書込み不可");
    if (state == 0) return KZlang_text("New File", "新規ファイル");
    return KZmodule_format("%s(%d columns)", KZlang_text("Exist", "既存"), lines);
}

void CsvFile::line(const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) text_ += ',';
        text_ += cells[i];
    }
    text_ += "\r\n";
}

void CsvFile::raw(const std::string& text) {
    text_ += text;
    text_ += "\r\n";
}

bool CsvFile::write(const char* path) const {
    if (!path || !*path) return false;
    kz::AtomicFile f;
    if (!f.open(path)) return false;
    if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), f.handle()) != text_.size()) return false;
    return f.commit();
}

std::string num(const char* fmt, double v) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t old = uselocale(c_locale);
    std::string s = KZmodule_format(fmt, v);
    uselocale(old);
    return s;
}

}  // namespace kz::probe
