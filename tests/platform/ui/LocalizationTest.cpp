/*
 * Checks that a locale chosen by index takes effect one frame later, and what lookups and
 * listeners see before and after. SelectLocale only makes a request; the next world->Step puts the
 * table in place and notifies the subscribers. Tests therefore step the world before they read a
 * table.
 */
#include <gtest/gtest.h>

#include "UiTestWorld.h"
#include "platform/ui/Localization.h"

using namespace plat;
using namespace plat::ui;

namespace {

class LocalizationTest : public uitest::UiTest {
protected:
    Localization& loc = world->State<Localization>();
};

TEST_F(LocalizationTest, ListsTheLocalesInContentOrder) {
    const auto& locales = loc.AvailableLocales();
    // An assertion, because the indices below reach 20 and would otherwise read past the end of a
    // shorter list.
    ASSERT_EQ(locales.size(), 21u);
    const std::pair<size_t, const char*> fixed[] = {{1, "German (de)"},   {2, "English (en)"}, {9, "Persian (fa)"},
                                                    {10, "Russian (ru)"}, {18, "Thai (th)"},   {19, "Ukrainian (uk)"},
                                                    {20, "Japanese (ja)"}};
    for (auto& [index, name] : fixed) EXPECT_EQ(locales[index].displayName, name);
    // Cuts each name at its first " (" and rebuilds it from the code: "German (de)" gives "German"
    // plus " (de)". A name without that bracket is kept whole, gains a suffix and fails.
    for (auto& l : locales)
        EXPECT_EQ(l.displayName, l.displayName.substr(0, l.displayName.find(" (")) + " (" + l.code + ")");
}

TEST_F(LocalizationTest, TheStartLocaleAndLaterChangesApplyInTheNextFrame) {
    std::vector<std::string> changes;
    Subscription early = loc.OnTableChanged([&](const StringTable& t) { changes.push_back(t.Locale().displayName); });
    EXPECT_FALSE(loc.IsInitialised());
    EXPECT_TRUE(changes.empty());
    world->Step(1);
    EXPECT_TRUE(loc.IsInitialised());
    EXPECT_EQ(loc.SelectedLocale(), "English (en)");
    EXPECT_EQ(loc.Get("PromptQuitTitle"), "Quit Game");

    std::vector<std::string> late;
    Subscription second = loc.OnTableChanged([&](const StringTable& t) { late.push_back(t.Locale().code); });
    EXPECT_EQ(late, (std::vector<std::string>{"en"}));  // runs at once when a table is there

    loc.SelectLocale(9);
    EXPECT_FALSE(loc.IsInitialised());
    world->Step(1);
    EXPECT_TRUE(loc.IsInitialised());
    EXPECT_EQ(loc.SelectedLocale(), "Persian (fa)");
    EXPECT_EQ(loc.Get("PromptQuitTitle"), "خروج از بازی");
    // Further frames without a new selection must not notify again.
    world->Step(3);
    EXPECT_EQ(changes, (std::vector<std::string>{"English (en)", "Persian (fa)"}));
    EXPECT_EQ(late, (std::vector<std::string>{"en", "fa"}));

    // Valid indices run from 0 to 20, so these are the first value past each end. Both leave
    // Persian selected.
    loc.SelectLocale(21);
    loc.SelectLocale(-1);
    world->Step(1);
    EXPECT_TRUE(world->GetLog().Contains(LogLevel::Warning, "out of range"));
    EXPECT_EQ(loc.SelectedLocale(), "Persian (fa)");

    loc.SelectLocale(1);
    world->Step(1);
    EXPECT_EQ(loc.Get("PromptQuitTitle"), "Quit Game");  // no German table: English

    // Dropped before the next switch, so English would have been a fourth entry in late.
    second.Reset();
    loc.SelectLocale(2);
    world->Step(1);
    EXPECT_EQ(changes.back(), "English (en)");
    EXPECT_EQ(late.size(), 3u);
}

TEST_F(LocalizationTest, AMissingKeyReturnsTheKeyAndLogsOncePerLocale) {
    world->Step(1);
    // Scans the whole log on each call, so the counts are running totals: 1 for the first locale,
    // 2 after the switch.
    auto count = [&] {
        return std::count_if(world->GetLog().Recorded().begin(), world->GetLog().Recorded().end(),
                             [](const LogLine& l) { return l.text.find("'noSuchKey'") != std::string::npos; });
    };
    EXPECT_EQ(loc.Get("noSuchKey"), "noSuchKey");
    EXPECT_EQ(loc.Table()->Get("noSuchKey"), "noSuchKey");
    EXPECT_EQ(count(), 1);
    loc.SelectLocale(18);
    world->Step(1);
    EXPECT_EQ(loc.Get("noSuchKey"), "noSuchKey");
    EXPECT_EQ(count(), 2);
    // Looking up a missing key does not add it to the table. The key checked next shows that the
    // table is not simply empty.
    EXPECT_FALSE(loc.Table()->Contains("noSuchKey"));
    EXPECT_TRUE(loc.Table()->Contains("errorBanMessage"));
}

}  // namespace
