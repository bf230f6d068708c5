// String table of the form programs: every text is written in the code in its Japanese
// wording, which is also the key of its English twin, registered only in English mode.
// A lookup of an unregistered key gives the key itself.
#pragma once

#include <string>
#include <unordered_map>

#include "forms/forms.h"

class Localize {
public:
    Localize() = default;
    explicit Localize(const char* env_path) { readEnv(env_path); }

    // Reads the language from the kit environment file's first "XP_LANG=" line with a value;
    // false only when the file cannot be opened.
    bool readEnv(const char* path);
    int lang() const { return lang_; }  // 0 Japanese, 1 English, -1 not determined
    void setJapanese() { lang_ = 0; }
    void setEnglish() { lang_ = 1; }
    std::string strLang() const { return env_value_; }

    void setMap(std::string key, std::string text);
    std::string getString(const std::string& key) const;
    std::string getUstring(const std::string& key) const { return getString(key); }
    // The registered text's characters or the key's own; valid while the table and the key live.
    const char* getCstring(const std::string& key) const;
    void clearMap() { table_.clear(); }

    // The front end that shows the boxes of MessageDlg.
    void setFrontEnd(kz::forms::FrontEnd* front) { front_ = front; }
    // A modal box with the text of the key; in English mode with English caption and button
    // texts. Returns the modal result (mrYes 6 for Yes).
    int MessageDlg(const std::string& key, kz::forms::MsgType type, unsigned buttons, int helpContext = 0);

private:
    int lang_ = -1;
    std::string env_value_;
    std::unordered_map<std::string, std::string> table_;
    kz::forms::FrontEnd* front_ = nullptr;
};
