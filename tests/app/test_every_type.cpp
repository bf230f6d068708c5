// Every V type of the program instantiates once, cleanly, and every function its types name is registered.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "module_types.h"
#include "vdefs/studio_types.h"
#include "vparse.h"

namespace {

// Names of the types a V text defines at its top level, in order.
std::vector<std::string> top_level_types(const std::string& text) {
    std::vector<std::string> names;
    int depth = 0;
    size_t i = 0;
    // Gives the run of letters, digits and underscores from at, empty when there is none; it
    // leaves i alone, so callers step over the word themselves.
    auto word = [&](size_t at) {
        size_t e = at;
        while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_')) ++e;
        return text.substr(at, e - at);
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {  // skip a string with its escapes
            // Braces and keywords inside a string must not count; stepping over the character
            // after a backslash keeps an escaped quote from ending the string.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}') --depth;
        // The look back rejects a word's tail: in "_group" the underscore starts no word, and the
        // g after it must not start one either.
        bool starts_word = std::isalpha(static_cast<unsigned char>(c)) &&
                           (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'));
        if (depth == 0 && starts_word) {
            std::string w = word(i);
            i += w.size();
            if (w == "group" || w == "module" || w == "macro") {
                while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
                // The name ends at the first other character, so "module B<update=f>" gives B.
                std::string name = word(i);
                if (!name.empty()) names.push_back(name);
                i += name.size();
            }
            // i already stands past the word, on a character that may be a brace or quote and
            // still has to be examined.
            continue;
        }
        ++i;
    }
    return names;
}

class EveryType : public ModuleTest {};

}  // namespace

TEST_F(EveryType, InstantiatesOnceWithoutReport) {
    std::vector<std::string> types = top_level_types(kz::studio::v_type_definitions());
    for (const auto& t : kz::studio::module_v_types()) {
        auto more = top_level_types(t.text);
        EXPECT_FALSE(more.empty()) << t.file << " defines no type";
        types.insert(types.end(), more.begin(), more.end());
    }
    ASSERT_GT(types.size(), 20u);
    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(kz::kit::has_type(type));
        // Records are emptied per type, so a report counts against the type named in the trace.
        clear_records();
        EXPECT_EQ(kz::kit::instantiate_type(type), 1);
        run();
        EXPECT_TRUE(records.empty()) << messages();
    }
    std::vector<std::string> missing;
    EXPECT_EQ(kz::kit::check_type_functions(&missing), 1);
    // The streamed operand is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(missing.empty()) << missing.front();
}

TEST_F(EveryType, AnUnregisteredFunctionFailsTheTypeLoading) {
    load("module kz_orphan<update=KZno_such_function_update> { int go<notify> = 0; };");
    EXPECT_EQ(kz::studio::load_program_types(), -1);
    // Stops the test before back() could be called on an empty list.
    ASSERT_FALSE(reports().empty());
    EXPECT_NE(reports().back().find("KZno_such_function_update"), std::string::npos) << messages();
}

TEST(EveryTypeText, FindsTopLevelDefinitionsOnly) {
    // inner sits at depth 1 and "module Q" in a string, so neither is listed.
    EXPECT_EQ(top_level_types("group A { group inner { int x; }; string s = \"module Q\"; };\nmodule B<update=f> "
                              "{ int go<notify>; };\nmacro C { };"),
              (std::vector<std::string>{"A", "B", "C"}));
}
