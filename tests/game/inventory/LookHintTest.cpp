// The look hint's word order for every kind of item, in the left-to-right
// locales and in Persian.
#include <gtest/gtest.h>

#include "game/core/LangStrings.h"
#include "game/world/Inventory.h"
#include "support/GameWorld.h"

namespace inventory_test {
namespace {

using game::Inventory;
using game::Items;

// Runs a table of item kinds through `Inventory::LookHint`, once with the last argument false and
// once with it true for Persian, and compares both strings. The two hint words are set to fixed
// text first, so the expected strings don't depend on a loaded language.
TEST(LookHintTest, WordOrderFollowsTheKindAndTheLocale) {
    auto world = testing_support::MakeGameWorld();
    game::LangStrings& s = game::LangStrings::Get();
    s.hintPick = "Pick";
    s.hintUse = "Use";
    // The amount's form depends on the kind: a flashlight at 59.6 shows a rounded "(60%)", chips
    // at 2.5 keep the fraction, and a health kit shows none. The spaces ending two Persian strings
    // are part of the expected text.
    const struct {
        Items kind;
        bool collectible;
        float charge;
        const char* access;
        const char* other;
        const char* persian;
    } rows[] = {
        {Items::Flashlight, true, 59.6f, "", "Pick Name (60%)", "Name (60%) Pick"},
        {Items::SquirtGun, true, 100, "", "Pick Name (100%)", "Name (100%) Pick"},
        {Items::AlmondWater, true, 3, "", "Pick Name (3)", "Name (3) Pick"},
        {Items::Chips, true, 2.5f, "", "Pick Name (2.5)", "Name (2.5) Pick"},
        {Items::HealthKit, true, 1, "", "Pick Name", "Name Pick"},
        {Items::Door, false, 0, "", "Name", "از Name "},
        {Items::OfficeTerminal, false, 0, "", "Use Name", "از Name Use "},
        {Items::Vehicle, false, 0, "ann", "Name (ann)", "Name (ann)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        EXPECT_EQ(Inventory::LookHint(row.kind, row.collectible, row.charge, row.access, "Name", false), row.other);
        EXPECT_EQ(Inventory::LookHint(row.kind, row.collectible, row.charge, row.access, "Name", true), row.persian);
    }
}

}  // namespace
}  // namespace inventory_test
