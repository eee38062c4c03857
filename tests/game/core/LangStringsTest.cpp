#include "game/core/LangStrings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#ifndef CONTENT_DIR
#define CONTENT_DIR "content"
#endif

namespace game {
namespace {

nlohmann::json LoadEnglishTable() {
    std::ifstream in(std::string(CONTENT_DIR) + "/Localization/en.json");
    EXPECT_TRUE(in.is_open()) << "missing " << CONTENT_DIR << "/Localization/en.json";
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// The display-name keys of the Item components of an object and its children.
void CollectItemNameKeys(const nlohmann::json& object, std::set<std::string>& keys) {
    for (const auto& component : object.value("components", nlohmann::json::array())) {
        const nlohmann::json fields = component.value("fields", nlohmann::json::object());
        if (component.value("type", "") == "Item" && fields.contains("itemDisplayName"))
            keys.insert(fields["itemDisplayName"].value("key", ""));
    }
    for (const auto& child : object.value("children", nlohmann::json::array())) CollectItemNameKeys(child, keys);
}

// The display-name keys that the item and car templates read from the string table.
std::set<std::string> ItemNameKeys() {
    std::set<std::string> keys;
    for (const char* folder : {"/Templates/Items", "/Templates/Vehicles"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(CONTENT_DIR) + folder)) {
            std::ifstream in(entry.path());
            const nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
            if (!j.is_object()) continue;
            for (const auto& object : j.value("objects", nlohmann::json::array())) CollectItemNameKeys(object, keys);
        }
    }
    return keys;
}

// The table holds the 190 localised strings and, as a separate group, the
// item display names; nothing else.
TEST(LangStringsTest, EnglishTableHoldsExactlyTheKeysWithText) {
    const nlohmann::json table = LoadEnglishTable();
    ASSERT_TRUE(table.is_object());

    const auto keys = LangStrings::Keys();
    EXPECT_EQ(keys.size(), 190u);
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size());
    const std::set<std::string> itemNames = ItemNameKeys();
    EXPECT_GE(itemNames.size(), 9u);
    for (std::string_view key : keys) EXPECT_FALSE(itemNames.contains(std::string(key))) << key;
    EXPECT_EQ(table.size(), keys.size() + itemNames.size());

    std::vector<std::string> expected(keys.begin(), keys.end());
    expected.insert(expected.end(), itemNames.begin(), itemNames.end());
    for (const std::string& key : expected) {
        const auto it = table.find(key);
        ASSERT_NE(it, table.end()) << "no entry for " << key;
        ASSERT_TRUE(it->is_string()) << key;
        EXPECT_FALSE(it->get<std::string>().empty()) << key;
    }
}

TEST(LangStringsTest, LoadsEnglishTableIncludingRenamedKeys) {
    const nlohmann::json table = LoadEnglishTable();
    ASSERT_TRUE(table.is_object());

    LangStrings strings;
    strings.LoadFrom([&](std::string_view key) { return table.value(std::string(key), std::string()); });

    const struct {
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
    strings.skinApplied = "stale";
    strings.LoadFrom([&](std::string_view key) {
        ++asked[std::string(key)];
        // A key the table lacks comes back empty; everything else echoes its key.
        return key == "itemApplied" ? std::string() : "<" + std::string(key) + ">";
    });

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
    ASSERT_EQ(keys.size(), 190u);
    EXPECT_EQ(keys.front(), "PromptQuitTitle");
    EXPECT_EQ(keys[6], "promptResetAllSettingsTitle");
    EXPECT_EQ(keys[64], "itemAlreadyEquipped");
    EXPECT_EQ(keys[65], "itemApplied");
    EXPECT_EQ(keys[66], "rankPrivilege");
    EXPECT_EQ(keys.back(), "errorFileOperationText");
}

}  // namespace
}  // namespace game
