// What the deck tests share: reading a deck back as lines, and writing cards into a fresh deck.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "deck/KZdeck.h"
#include "recio/recio.h"

namespace deck_test {

inline std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream f(path);
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
}

inline std::string text_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Opens a new deck at path, runs the card routines of `cards`, closes it; the flags the routines left, in order.
inline std::vector<int32_t> write_deck(const std::string& path, const std::function<void(std::vector<int32_t>&)>& cards) {
    int32_t flag = 0;
    const int32_t n = static_cast<int32_t>(path.size());
    KZdeck_open_new(path.c_str(), &n, &flag);
    std::vector<int32_t> flags;
    if (flag == 0) cards(flags);
    KZdeck_close(&flag);
    return flags;
}

// One card read back with the column layout of its card table: the first five columns and the values in card
// order (ints as reals). TRSTB rows are keyed "TROW".
struct Card {
    std::string key;
    std::vector<double> v;
};

inline const char* read_layout(const std::string& line, int version) {
    const std::string key = line.substr(0, 5);
    struct Layout {
        const char* key;
        const char* v1;
        const char* v2;
    };
    static const Layout layouts[] = {
        {"CNTND", "(10X,I10)", nullptr},
        {"NODE ", "(5X,I10,3E15.8)", nullptr},
        {"CNTEL", "(5X,3I10)", "(5X,5I10)"},
        {"SOLID", "(5X,5I10)", nullptr},
        {"RUBB ", "(5X,5I10)", nullptr},
        {"SHELL", "(5X,4I10,I5,E10.3)", nullptr},
        {"GAP  ", "(5X,3I10,4E15.8)", "(5X,6I10)"},
        {"TRUSS", "(5X,3I10)", nullptr},
        {"CNTRL", "(10X,I3,I2,3E10.3,I10,I8,16X,2I1,F9.0,F10.0,F10.3)",
         "(5X,4I1,1X,I3,I2,3E10.3,I10,I8,16X,2I1,F9.0,F10.0,F10.3)"},
        {"CNTR2", "(5X,F10.3,I5,2I3,I4)", "(5X,F10.3,I5,2I3,I4,I3)"},
        {"CNTR3", "(10X,8I5)", nullptr},
        {"PRPLT", "(10X,2I1,3X,I5,E15.8)", nullptr},
        {"PRPL2", "(10X,13I1,7X,I3)", nullptr},
        {"CNTLP", "(10X,2I5)", nullptr},
        {"CNTPR", "(8X,2I1,6E10.3)", nullptr},
        {"TRSTB", "(5X,2I5)", nullptr},
        {"KUKAN", "(5X,3(E15.7,I10))", nullptr},
        {"NGLD ", "(5X,I5)", nullptr},
        {"NLOAD", "(5X,2I5,I10)", nullptr},
        {"TBLLD", "(5X,2E15.7)", nullptr},
        {"LOAD ", "(5X,2I5)", nullptr},
        {"FORCE", "(5X,I10,6E15.8)", nullptr},
        {"DIRFC", "(5X,3I10,E15.8)", nullptr},
        {"DISP ", "(5X,I10,6E15.8)", nullptr},
        {"PRESS", "(5X,3I10,E15.8)", nullptr},
        {"NGLK ", "(5X,I5)", nullptr},
        {"NPLNK", "(5X,I5,I7)", nullptr},
        {"PLNK ", "(5X,I10,I6)", nullptr},
        {"VEL  ", "(5X,I5,3E15.8)", nullptr},
        {"SPLNK", "(5X,2I10,I6)", nullptr},
        {"NBODY", "(5X,I5)", nullptr},
        {"BODY ", "(5X,I5,I10)", nullptr},
        {"CSURF", "(5X,3I10)", nullptr},
        {"CBODY", "(5X,2I5)", "(5X,2I5,2E10.3)"},
    };
    if (key == "PROPT") {
        switch (line.size() > 9 ? line[9] : ' ') {
            case '1':
            case '2':
            case '6': return version == 1 ? "(5X,I1,1X,3I1,I10,9E10.3)" : "(5X,5I1,I10,9E10.3)";
            case '3': return "(9X,I1,I10,4E10.3)";
            case '4': return "(5X,2I1,2X,I1,I10,4E10.3,20X,2E10.3)";
            case '5': return "(5X,I4,I1,I10)";
            default: return nullptr;
        }
    }
    for (const Layout& l : layouts)
        if (key == l.key) return version == 2 && l.v2 ? l.v2 : l.v1;
    return nullptr;
}

// The cards of a deck; a card that cannot be read is keyed "?????" with the line as its only text.
inline std::vector<Card> read_cards(const std::string& path, int version) {
    std::vector<Card> out;
    const auto lines = lines_of(path);
    int rows = 0;
    for (const std::string& line : lines) {
        Card c;
        const char* fmt = nullptr;
        if (rows > 0) {
            --rows;
            c.key = "TROW ";
            fmt = "(2E15.8)";
        } else {
            c.key = line.substr(0, 5);
            if (c.key == "TITLE" || c.key == "END  ") {
                out.push_back(c);
                continue;
            }
            fmt = read_layout(line, version);
        }
        std::vector<kz::pf::recio::InValue> v;
        if (!fmt || kz::pf::recio::parse_record(fmt, line, 0, &v) != kz::pf::recio::kOk) {
            out.push_back({"?????", {}});
            continue;
        }
        for (const auto& x : v) c.v.push_back(x.kind == kz::pf::recio::InValue::Int ? static_cast<double>(x.i) : x.r);
        if (c.key == "TRSTB") rows = static_cast<int>(c.v[1]);
        out.push_back(c);
    }
    return out;
}

}  // namespace deck_test
