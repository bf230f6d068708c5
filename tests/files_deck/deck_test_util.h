// What the deck tests share: reading a deck back as lines, and writing cards into a fresh deck.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "deck/KZdeck.h"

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

}  // namespace deck_test
