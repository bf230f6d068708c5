// Reading the update list.
#include "updlist.h"

#include <cctype>
#include <climits>
#include <memory>

namespace updater {

namespace {

// The key lines of the list, in the order they are tested; the first match wins. A key matches
// every word that begins with it, but "VX_UPD" only as the whole word.
enum class Key { End, OsType, Version, Revision, Edition, Dir, New, Upd, None };

struct KeyRow {
    const char* word;
    Key key;
    bool whole;
};

constexpr KeyRow kKeys[] = {
    {"VX_END", Key::End, false},         {"VX_OSTYPE", Key::OsType, false}, {"VX_VERSION", Key::Version, false},
    {"VX_REVISION", Key::Revision, false}, {"VX_EDITION", Key::Edition, false}, {"VX_DIR", Key::Dir, false},
    {"VX_NEW", Key::New, false},         {"VX_UPD", Key::Upd, true},
};

Key key_of(const std::string& word) {
    for (const auto& k : kKeys) {
        const std::string w = k.word;
        if (k.whole ? word == w : word.compare(0, w.size(), w) == 0) return k.key;
    }
    return Key::None;
}

// The number a word begins with (optional sign, then digits), saturated to the range of long
// long. False when the word does not begin with a number.
bool leading_number(const std::string& word, long long* out) {
    size_t i = 0;
    bool neg = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) neg = word[i++] == '-';
    if (i >= word.size() || !std::isdigit(static_cast<unsigned char>(word[i]))) return false;
    long long v = 0;
    for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i) {
        int d = word[i] - '0';
        v = v > (LLONG_MAX - d) / 10 ? LLONG_MAX : v * 10 + d;
    }
    *out = neg ? -v : v;
    return true;
}

bool to_int(long long v, int* out) {
    if (v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool read_chunk(std::FILE* f, size_t size, std::string* out) {
    out->clear();
    if (size < 2) return false;
    int c = 0;
    while (out->size() < size - 1 && (c = std::getc(f)) != EOF) {
        if (c == '\r') {
            int n = std::getc(f);
            if (n == '\n') {
                c = '\n';
            } else if (n != EOF) {
                std::ungetc(n, f);
            }
        }
        out->push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !out->empty();
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t b = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > b) w.push_back(text.substr(b, i - b));
    }
    return w;
}

bool entry_stays_inside(const std::string& entry) {
    if (entry.find('\0') != std::string::npos) return false;  // no file name holds one: the path would be cut
    if (!entry.empty() && (entry[0] == '/' || entry[0] == '\\')) return false;
    if (entry.size() >= 2 && std::isalpha(static_cast<unsigned char>(entry[0])) && entry[1] == ':') return false;
    size_t b = 0;
    for (;;) {
        size_t e = entry.find_first_of("/\\", b);
        if (entry.compare(b, e == std::string::npos ? std::string::npos : e - b, "..") == 0) return false;
        if (e == std::string::npos) return true;
        b = e + 1;
    }
}

std::string entry_path(const std::string& entry) {
    std::string p = entry;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

std::string last_component(const std::string& path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string rev_text(int revision) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "(rev.%03d)", revision);
    return buf;
}

int read_update_list(const std::string& path, UpdatePackage* pkg) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        pkg->updProblem = 1;
        pkg->updProblemAt = path;
        return 0;
    }
    bool broken = false;
    int line_no = 0;
    bool line_start = true;
    // the next chunk of the file, counting the lines it starts
    auto next = [&](size_t size, std::string* out) {
        if (!read_chunk(f.get(), size, out)) return false;
        if (line_start) ++line_no;
        line_start = out->back() == '\n';
        return true;
    };
    auto fail = [&](int problem, int at_line, const std::string& what) {
        broken = true;
        pkg->updProblem = problem;
        std::string shown = what;
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        pkg->updProblemAt = "line " + std::to_string(at_line) + ": " + shown;
    };
    std::string line;
    while (!broken && next(500, &line)) {
        if (line[0] == '#' || line.size() <= 4) continue;
        std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0].size() > kWordMax) continue;
        Key key = key_of(w[0]);
        if (key == Key::None) continue;
        if (key == Key::End) break;
        if (key == Key::Version) {
            if (w.size() > 1 && w[1].size() <= kWordMax) pkg->updVersion = w[1];
            continue;
        }
        long long n = 0;
        if (w.size() < 2 || !leading_number(w[1], &n)) continue;
        int* field = nullptr;
        std::array<std::string, kListRoom>* list = nullptr;
        switch (key) {
            case Key::OsType: field = &pkg->updOsType; break;
            case Key::Revision: field = &pkg->updRevision; break;
            case Key::Edition: field = &pkg->updEdition; break;
            case Key::Dir: field = &pkg->dirCount; list = &pkg->dirList; break;
            case Key::New: field = &pkg->newCount; list = &pkg->newList; break;
            case Key::Upd: field = &pkg->replCount; list = &pkg->replList; break;
            default: break;
        }
        if (!list) {
            to_int(n, field);  // a number out of range leaves the field as it was
            continue;
        }
        // a count the lists have no room for, or a negative one, makes the list broken: the
        // entry lines that follow cannot be told from key lines
        const int key_line = line_no;
        if (n < 0 || n > kListRoom) {
            fail(2, key_line, line);
            break;
        }
        for (int i = 0; i < n; ++i) {
            std::string entry;
            if (!next(510, &entry)) {
                fail(3, key_line, line);  // the file ends inside the list
                break;
            }
            if (entry.back() == '\n') entry.pop_back();
            if (!entry_stays_inside(entry)) {
                fail(4, line_no, entry);
                break;
            }
            (*list)[i] = entry;
        }
        if (broken) break;
        *field = static_cast<int>(n);
    }
    pkg->updValid = !broken && pkg->dirCount + pkg->newCount + pkg->replCount > 0;
    if (!broken && !pkg->updValid) {
        pkg->updProblem = 5;
        pkg->updProblemAt.clear();
    } else if (pkg->updValid) {
        pkg->updProblem = 0;
        pkg->updProblemAt.clear();
    }
    return pkg->updValid ? 1 : -1;
}

}  // namespace updater
