// The avatar string as every peer reads it: the seven fields, padding from
// the default, the read limit, and the colour names.
#include <gtest/gtest.h>

#include <string>

#include "game/avatar/AvatarString.h"

namespace {

using game::AvatarString;

struct ParseCase {
    const char* text;
    const char* dressed;  // the string that Format gives back
};

class AvatarStringParse : public testing::TestWithParam<ParseCase> {};

TEST_P(AvatarStringParse, ReadsSevenFieldsAndFillsTheRestFromTheDefault) {
    EXPECT_EQ(AvatarString::Parse(GetParam().text).Format(), GetParam().dressed) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AvatarStringParse,
    testing::Values(
        ParseCase{"F,blue,green,white,grey,cyan,Vusk", "F,blue,green,white,grey,cyan,Vusk"},
        // An avatar model link, or nothing yet: the default.
        ParseCase{"https://models.example.com/abc.glb", "M,red,yellow,black,black,black,brasquell"},
        ParseCase{"", "M,red,yellow,black,black,black,brasquell"},
        // Short strings take the missing fields from the default.
        ParseCase{"F,", "F,red,yellow,black,black,black,brasquell"},
        ParseCase{"F,blue,green", "F,blue,green,black,black,black,brasquell"},
        // Empty fields too; extras are ignored.
        ParseCase{",,,white,,,", "M,red,yellow,white,black,black,brasquell"},
        ParseCase{"F,blue,green,white,grey,cyan,Vusk,extra,more", "F,blue,green,white,grey,cyan,Vusk"},
        // Names are kept as written, whatever they say.
        ParseCase{"f,Red,yellow,black,black,black,None", "f,Red,yellow,black,black,black,None"}));

TEST(AvatarString, ReadsNoFurtherThanTheNetworkedLimit) {
    // A logo that runs past the limit is cut there.
    const std::string head = "F,blue,green,white,grey,cyan,";
    const std::string text = head + std::string(200, 'x');
    const AvatarString dressed = AvatarString::Parse(text);
    EXPECT_EQ(dressed.logo.size(), AvatarString::kMaxLength - head.size());
    // A comma past the limit does not make a model link an avatar string.
    const std::string link = std::string(AvatarString::kMaxLength, 'a') + ",F";
    EXPECT_FALSE(AvatarString::IsAvatarString(link));
    EXPECT_EQ(AvatarString::Parse(link).Format(), AvatarString::kDefault);
}

TEST(AvatarString, OnlyAnUpperCaseFIsTheFemaleBody) {
    EXPECT_TRUE(AvatarString::Parse("F,red").Female());
    EXPECT_FALSE(AvatarString::Parse("f,red").Female());
    EXPECT_FALSE(AvatarString::Parse("Female,red").Female());
    EXPECT_FALSE(AvatarString::Parse("F").Female());  // no comma: the default, male
}

TEST(AvatarString, ColourNamesAreExact) {
    struct Row {
        const char* name;
        plat::Color colour;
    };
    const Row rows[] = {
        {"green", {0, 1, 0, 1}},          {"yellow", {1, 0.92156863f, 0.015686275f, 1}},
        {"red", {1, 0, 0, 1}},            {"cyan", {0, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},          {"magenta", {1, 0, 1, 1}},
        {"blue", {0, 0, 1, 1}},           {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},  {"white", {1, 1, 1, 1}},
        {"Grey", {0, 0, 0, 1}},           {"Red", {0, 0, 0, 1}},
        {"", {0, 0, 0, 1}},               {"orange", {0, 0, 0, 1}},
    };
    for (const Row& row : rows) EXPECT_EQ(game::ColorFromName(row.name), row.colour) << row.name;
}

}  // namespace
