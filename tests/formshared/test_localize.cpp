/*
 * Exercises Localize in three parts: the language read from an environment file, the table of
 * translated texts, and message boxes. The file cases share one temporary path, rewritten for each
 * case and read by a new Localize, so no language carries over. The dialog test queues an answer
 * in a ScriptedFrontEnd and afterwards inspects the boxes it recorded.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Localize.h"
#include "test_util.h"

using namespace kz::forms;

namespace {
// lang is 0 for "japanese", 1 for "C" and -1 for other values, compared with exact case and
// spaces; value is the raw text, kept even when lang is -1.
struct EnvCase {
    const char* content;
    int lang;
    const char* value;
};
}  // namespace

TEST(Localize, ReadEnvTakesTheFirstValuedLine) {
    kz_test::TempDir dir;
    std::string path = dir.file("avsenv");
    const EnvCase cases[] = {
        {"XP_LANG=japanese\n", 0, "japanese"},
        {"XP_PATH=/opt\r\nXP_LANG=C\r\n", 1, "C"},  // CR LF reads as LF
        {"XP_LANG=Japanese\n", -1, "Japanese"},
        {"XP_LANG=c\n", -1, "c"},
        {"XP_LANG=C \n", -1, "C "},
        {"XP_LANG=\nXP_LANG=C\n", 1, "C"},          // a line with nothing behind the key is skipped
        {"XP_LANG=C\nXP_LANG=japanese\n", 1, "C"},  // only the first counts
        {" XP_LANG=C\n", -1, ""},                   // not at the very start
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        Localize t;
        // True means the file could be read, not that it named a language: the empty file passes
        // here too.
        EXPECT_TRUE(t.readEnv(path.c_str())) << c.content;
        EXPECT_EQ(t.lang(), c.lang) << c.content;
        EXPECT_EQ(t.strLang(), c.value) << c.content;
    }
    Localize missing;
    // Set to 1 first, so the -1 below proves that a failed read resets the language.
    missing.setEnglish();
    EXPECT_FALSE(missing.readEnv(dir.file("none").c_str()));
    EXPECT_EQ(missing.lang(), -1);
}

TEST(Localize, LookupsAndRegistration) {
    Localize t;
    const std::string key = "解析・正常終了";
    EXPECT_EQ(t.getString(key), key);
    EXPECT_STREQ(t.getCstring(key), key.c_str());
    t.setMap(key, "first");
    t.setMap(key, "Analysis successful.");
    EXPECT_EQ(t.getUstring(key), "Analysis successful.");
    // An empty translation counts as an entry and does not fall back to the key.
    t.setMap("空", "");
    EXPECT_STREQ(t.getCstring("空"), "");
    t.setEnglish();
    t.clearMap();
    EXPECT_EQ(t.getString(key), key);
    EXPECT_EQ(t.lang(), 1);
}

TEST(Localize, MessageDlgCaptionsAndButtonsByLanguage) {
    ScriptedFrontEnd front;
    Localize t;
    t.setFrontEnd(&front);
    t.setMap("現在実行中です。強制終了しますか？", "Process is running. Do you stop it?");
    front.answer(mrYes);
    EXPECT_EQ(t.MessageDlg("現在実行中です。強制終了しますか？", MsgType::Warning, mbYes | mbNo), mrYes);
    EXPECT_EQ(t.MessageDlg("x", MsgType::Error, mbOK), mrOk);
    ASSERT_EQ(front.boxes.size(), 2u);
    EXPECT_EQ(front.boxes[0].text, "Process is running. Do you stop it?");
    EXPECT_EQ(front.boxes[0].caption, "");  // language not determined: the platform's box
    t.setEnglish();
    t.MessageDlg("現在実行中です。強制終了しますか？", MsgType::Warning, mbYes | mbNo);
    t.MessageDlg("x", MsgType::Error, mbOK);
    // Boxes 0 and 1 were shown before setEnglish, so the English ones start at index 2.
    const auto& warn = front.boxes[2];
    EXPECT_EQ(warn.caption, "Warning");
    ASSERT_EQ(warn.buttons.size(), 2u);
    EXPECT_EQ(warn.buttons[0], (std::pair<int, std::string>{mrYes, "Yes"}));
    EXPECT_EQ(warn.buttons[1], (std::pair<int, std::string>{mrNo, "No"}));
    EXPECT_EQ(front.boxes[3].caption, "Error");
    EXPECT_EQ(front.boxes[3].buttons[0].second, "OK");
}
