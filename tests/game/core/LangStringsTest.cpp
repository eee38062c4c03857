/*
 * Checks the string tables on disk against the key list of LangStrings and checks how LangStrings
 * fills its fields. The English table is the reference: its keys must be those of LangStrings
 * joined with the keys found in the template files, and each shipped locale must have the same
 * keys with the same text shape. The remaining tests call LoadFrom with a lookup function, so they
 * see which keys are asked for and where each answer is stored. The tables and templates are read
 * from below CONTENT_DIR.
 */
#include "game/core/LangStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#ifndef CONTENT_DIR
// This default is a relative path, so it resolves against the directory the tests are run from
// unless the build defines another.
#define CONTENT_DIR "content"
#endif

namespace game {
namespace {

nlohmann::json LoadEnglishTable() {
    std::ifstream in(std::string(CONTENT_DIR) + "/Localization/en.json");
    EXPECT_TRUE(in.is_open()) << "missing " << CONTENT_DIR << "/Localization/en.json";
    // With exceptions off, a missing or malformed file gives a discarded value instead of a throw.
    // That value is not an object, so the is_object assertion in each caller stops the test.
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// The keys that templates read from the string table themselves: item,
// monster and backpack names, descriptions and hints.
void CollectKeys(const nlohmann::json& j, std::set<std::string>& keys) {
    if (j.is_object()) {
        // The key is looked up with contains first because j is const, and operator[] on a const
        // object must not be given an absent key.
        if (j.value("table", "") == "Strings" && j.contains("key") && j["key"].is_string())
            keys.insert(j["key"].get<std::string>());
        // The search goes into each member even after a match, so references nested at any depth
        // are found. Numbers, strings and other plain values end the recursion.
        for (const auto& [name, value] : j.items()) CollectKeys(value, keys);
    } else if (j.is_array()) {
        for (const auto& value : j) CollectKeys(value, keys);
    }
}

std::set<std::string> ItemNameKeys() {
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(CONTENT_DIR) + "/Templates")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // A template that doesn't parse gives a discarded value, which is neither object nor array
        // and so adds no keys.
        CollectKeys(nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false), keys);
    }
    return keys;
}

// The table holds the 190 localised strings and, as a separate group, the
// texts that templates name; nothing else.
TEST(LangStringsTest, EnglishTableHoldsExactlyTheKeysWithText) {
    const nlohmann::json table = LoadEnglishTable();
    ASSERT_TRUE(table.is_object());

    const auto keys = LangStrings::Keys();
    EXPECT_EQ(keys.size(), 190u);
    // A set drops repeats, so equal sizes prove that no key is listed twice.
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size());
    const std::set<std::string> itemNames = ItemNameKeys();
    EXPECT_GE(itemNames.size(), 9u);
    // Both groups go into one set, so a key that is in LangStrings and also named by a template is
    // expected once.
    std::set<std::string> expected(itemNames.begin(), itemNames.end());
    expected.insert(keys.begin(), keys.end());
    // Together with the loop below this rules out extra entries: if the sizes match and each
    // expected key is found, there is no room for another.
    EXPECT_EQ(table.size(), expected.size());

    for (const std::string& key : expected) {
        const auto it = table.find(key);
        ASSERT_NE(it, table.end()) << "no entry for " << key;
        ASSERT_TRUE(it->is_string()) << key;
        EXPECT_FALSE(it->get<std::string>().empty()) << key;
    }
}

// What a translation must keep of the English text: its markup tags, its
// line breaks and the spaces it is glued to its neighbours with.
struct TextShape {
    // Whole tags in the order they appear, attributes included, so a translation that swaps two
    // tags or alters a colour value has a different shape.
    std::vector<std::string> tags;
    size_t lineBreaks = 0;
    bool leadingSpace = false;
    bool trailingSpace = false;
    bool operator==(const TextShape&) const = default;
};

// For " <b>Hi</b>\n" the result is the tags "<b>" and "</b>", one line break, a leading space and
// no trailing space, because the last character is the line break.
TextShape ShapeOf(const std::string& text) {
    TextShape shape;
    for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
        const size_t close = text.find('>', open);
        // With no '>' after this '<', no later '<' can have one either, so the scan can end.
        if (close == std::string::npos) break;
        shape.tags.push_back(text.substr(open, close - open + 1));
    }
    shape.lineBreaks = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // The empty test comes first because front and back are undefined on an empty string.
    shape.leadingSpace = !text.empty() && text.front() == ' ';
    shape.trailingSpace = !text.empty() && text.back() == ' ';
    return shape;
}

// Every locale the fonts serve ships its own table with exactly the English
// keys, each translated (not empty) and keeping the English text's markup,
// line breaks and joining spaces.
TEST(LangStringsTest, EveryShippedLocaleTranslatesEveryKey) {
    const nlohmann::json english = LoadEnglishTable();
    ASSERT_TRUE(english.is_object());
    std::ifstream localesIn(std::string(CONTENT_DIR) + "/Project/locales.json");
    const nlohmann::json locales = nlohmann::json::parse(localesIn, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(locales.is_object());

    std::set<std::string> shipped;
    for (const auto& locale : locales.at("locales")) {
        const std::string path = std::string(CONTENT_DIR) + "/" + locale.value("table", "");
        // A locale listed without a table on disk is skipped here and stays out of the shipped
        // set, which is compared at the end. An entry with no table name yields the content
        // directory itself, which is not a regular file.
        if (!std::filesystem::is_regular_file(path)) continue;
        const std::string code = locale.value("code", "");
        shipped.insert(code);
        std::ifstream in(path);
        const nlohmann::json table = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        ASSERT_TRUE(table.is_object()) << path;
        // The size check finds surplus keys and the loop below finds absent ones; both are needed
        // for equal key sets.
        EXPECT_EQ(table.size(), english.size()) << code;
        size_t same = 0;
        for (const auto& [key, text] : english.items()) {
            const auto it = table.find(key);
            ASSERT_NE(it, table.end()) << code << " has no " << key;
            ASSERT_TRUE(it->is_string()) << code << " " << key;
            const std::string translated = it->get<std::string>();
            EXPECT_FALSE(translated.empty()) << code << " " << key;
            EXPECT_TRUE(ShapeOf(translated) == ShapeOf(text.get<std::string>())) << code << " " << key;
            if (translated == text.get<std::string>()) ++same;
        }
        // A few texts are the same in every language (" (x1)"); a table that
        // is mostly English was copied, not translated.
        if (code != "en") {
            // The division is on integers: with 200 keys the limit is 10, so at most 9 texts may
            // equal the English. English itself is exempt, as it matches in full.
            EXPECT_LT(same, english.size() / 20) << code << " is mostly English";
        }
    }
    // Comparing whole sets fails both when an expected locale has no table and when a new one
    // ships without being added here.
    EXPECT_EQ(shipped, (std::set<std::string>{"en", "fa", "ru", "uk", "th", "ja"}));
}

TEST(LangStringsTest, LoadsEnglishTableIncludingRenamedKeys) {
    const nlohmann::json table = LoadEnglishTable();
    ASSERT_TRUE(table.is_object());

    LangStrings strings;
    // A key the table lacks becomes an empty string, so a wrong key name shows up as a mismatch in
    // the comparison below.
    strings.LoadFrom([&](std::string_view key) { return table.value(std::string(key), std::string()); });

    const struct {
        // A pointer to member lets one loop compare fields whose names differ from their keys,
        // such as skinApplied, which is filled from "itemApplied".
        std::string LangStrings::*field;
        const char* key;
    } cases[] = {
        {&LangStrings::promptQuitTitle, "PromptQuitTitle"},
        {&LangStrings::promptQuitMessage, "PromptQuitMessage"},
        {&LangStrings::promptLinkTitle, "PromptLinkTitle"},
        {&LangStrings::promptLinkMessage, "PromptLinkMessage"},
        {&LangStrings::promptBackToMenuTitle, "PromptBackToMenuTitle"},
        {&LangStrings::promptBackToMenuMessage, "PromptBackToMenuMessage"},
        {&LangStrings::skinAlreadyEquipped, "itemAlreadyEquipped"},
        {&LangStrings::skinApplied, "itemApplied"},
        {&LangStrings::rankSkinPrivilege, "rankPrivilege"},
        {&LangStrings::promptResetAllSettingsTitle, "promptResetAllSettingsTitle"},
        {&LangStrings::NoItemAlert, "NoItemAlert"},
        {&LangStrings::errorFileOperationText, "errorFileOperationText"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strings.*c.field, table.at(c.key).get<std::string>()) << c.key;
    }
}

TEST(LangStringsTest, LoadFromAsksEveryKeyOnceAndStoresTheAnswerAsIs) {
    std::map<std::string, int> asked;
    LangStrings strings;
    // The old value shows that an empty answer overwrites the field instead of being ignored.
    strings.skinApplied = "stale";
    strings.LoadFrom([&](std::string_view key) {
        ++asked[std::string(key)];
        // A key the table lacks comes back empty; everything else echoes its key.
        return key == "itemApplied" ? std::string() : "<" + std::string(key) + ">";
    });

    // The count rules out questions about keys outside the list; the loop then shows that each
    // listed key was asked exactly once.
    EXPECT_EQ(asked.size(), LangStrings::Keys().size());
    for (std::string_view key : LangStrings::Keys()) {
        EXPECT_EQ(asked[std::string(key)], 1) << key;
    }
    EXPECT_EQ(strings.skinApplied, "");
    EXPECT_EQ(strings.skinAlreadyEquipped, "<itemAlreadyEquipped>");
    EXPECT_EQ(strings.errorTryLeft, "<errorTryLeft>");
    EXPECT_EQ(strings.errorTriesLeft, "<errorTriesLeft>");
}

TEST(LangStringsTest, KeysFollowDeclarationOrder) {
    const auto keys = LangStrings::Keys();
    // ASSERT guards the fixed indexes below, which a shorter list might not have.
    ASSERT_EQ(keys.size(), 190u);
    EXPECT_EQ(keys.front(), "PromptQuitTitle");
    EXPECT_EQ(keys[6], "promptResetAllSettingsTitle");
    // Indexes 64 to 66 are the three keys whose field names differ from them. Adding or removing a
    // key earlier in the list shifts these positions, so they have to be updated along with it.
    EXPECT_EQ(keys[64], "itemAlreadyEquipped");
    EXPECT_EQ(keys[65], "itemApplied");
    EXPECT_EQ(keys[66], "rankPrivilege");
    EXPECT_EQ(keys.back(), "errorFileOperationText");
}

}  // namespace
}  // namespace game
