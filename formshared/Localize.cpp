/*
 * Keeps the display language and a key-to-text table, and builds message boxes from both. The two
 * are independent: the text of a box depends on what setMap registered, while its caption and
 * button labels depend on the language alone.
 */
#include "Localize.h"

#include <fstream>

using namespace kz::forms;

bool Localize::readEnv(const char* path) {
    lang_ = -1;
    env_value_.clear();
    std::ifstream f(path ? path : "", std::ios::binary);
    if (!f) return false;
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Needs at least one character after the 8-character prefix, so an empty "XP_LANG=" is
        // passed over and a later line can still supply the value.
        if (line.size() <= 8) continue;
        if (line.compare(0, 8, "XP_LANG=") != 0) continue;
        env_value_ = line.substr(8);
        if (env_value_ == "japanese")
            lang_ = 0;
        else if (env_value_ == "C")
            lang_ = 1;
        // The first value ends the search even when it is neither known word; the language then
        // stays -1 while strLang still returns that value.
        break;
    }
    return true;
}

void Localize::setMap(std::string key, std::string text) { table_[std::move(key)] = std::move(text); }

std::string Localize::getString(const std::string& key) const {
    auto it = table_.find(key);
    return it == table_.end() ? key : it->second;
}

const char* Localize::getCstring(const std::string& key) const {
    auto it = table_.find(key);
    return it == table_.end() ? key.c_str() : it->second.c_str();
}

int Localize::MessageDlg(const std::string& key, MsgType type, unsigned buttons, int helpContext) {
    (void)helpContext;
    MessageBox box;
    box.text = getString(key);
    box.type = type;
    box.buttons = standard_buttons(buttons);
    if (lang_ == 1) {
        switch (type) {
            case MsgType::Warning: box.caption = "Warning"; break;
            case MsgType::Error: box.caption = "Error"; break;
            case MsgType::Information: box.caption = "Information"; break;
            case MsgType::Confirmation: box.caption = "Confirmation"; break;
            case MsgType::Custom: break;
        }
        // every button carries its own English label
        for (auto& b : box.buttons) {
            switch (b.first) {
                case mrYes: b.second = "Yes"; break;
                case mrNo: b.second = "No"; break;
                case mrOk: b.second = "OK"; break;
                case mrCancel: b.second = "Cancel"; break;
                default: break;
            }
        }
    }
    // With no front end nobody can answer, so the question counts as cancelled.
    if (!front_) return mrCancel;
    return front_->message_box(box);
}
