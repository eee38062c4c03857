// The inventory store: the inventory string both ways, the round-start fill,
// removals, and the silent upload of every change to the local backend on
// loopback.
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "WorldFixture.h"
#include "apps/backend/BackendFixture.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/interface/UICaller.h"
#include "platform/ui/Image.h"

namespace world_test {
namespace {

using game::AccountInfo;
using game::InventoryFields;
using game::InventoryUtil;
using game::LangStrings;
using game::UIStuff;
using testing_support::FieldNames;
using testing_support::FieldOf;

// Path that the store posts its progress form to. The tests script replies for it and read the
// received forms back by it.
constexpr const char* kProgress = "/vayle/progress.php";

TEST(InventoryStringTest, FieldsAreReadWithBoundsChecks) {
    struct Row {
        const char* text;
        float battery;
        int squirtGuns, almondWater, marshmallows, healthKits;
        // An empty optional means that the string gave no usable health, which a caller can then
        // tell from a health of 0. The counts have no such state and fall back to 0.
        std::optional<int> health;
    };
    // Battery is limited to 0..100: 150 and inf give 100, -20 and nan give 0. A count must consist
    // of digits only, so "-3", "2.5", "+4" and " 5" read as 0, and so does 99999999999, which does
    // not fit an int. A bad field does not stop the ones after it, as the 7 after "2.5" shows, and
    // anything past the sixth field is ignored.
    const Row rows[] = {
        {"57&0&2&0&1&80", 57, 0, 2, 0, 1, 80},
        {"150&1&0&0&0&100", 100, 1, 0, 0, 0, 100},
        {"0&0&0&0&0&100", 0, 0, 0, 0, 0, 100},
        {"0.5&3&4&5&6&7", 0.5f, 3, 4, 5, 6, 7},
        {"", 0, 0, 0, 0, 0, std::nullopt},
        {"12", 12, 0, 0, 0, 0, std::nullopt},
        {"40&2&3", 40, 2, 3, 0, 0, std::nullopt},
        {"&&&&&", 0, 0, 0, 0, 0, std::nullopt},
        {"abc&x&-3&2.5&7", 0, 0, 0, 0, 7, std::nullopt},
        {"nan&1&1&1&1&1", 0, 1, 1, 1, 1, 1},
        {"-20&1&1&1&1&1", 0, 1, 1, 1, 1, 1},
        {"inf&1&1&1&1&1", 100, 1, 1, 1, 1, 1},
        {"1e30&99999999999&+4& 5&6&x", 100, 0, 0, 0, 6, std::nullopt},
        {"50&2&3&4&5&90&more&fields", 50, 2, 3, 4, 5, 90},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const InventoryFields f = InventoryFields::Parse(row.text);
        EXPECT_FLOAT_EQ(f.battery, row.battery);
        EXPECT_EQ(f.squirtGuns, row.squirtGuns);
        EXPECT_EQ(f.almondWater, row.almondWater);
        EXPECT_EQ(f.marshmallows, row.marshmallows);
        EXPECT_EQ(f.healthKits, row.healthKits);
        EXPECT_EQ(f.health, row.health);
    }
}

TEST(InventoryStringTest, WrittenNumbersAreRoundedUpWholeNumbers) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The second argument is the fallback for a value that is not a number, not a limit: 79.5 with
    // fallback 100 gives "80", and only NaN below gives "100".
    EXPECT_EQ(InventoryUtil::CeilText(56.2f, 0), "57");
    EXPECT_EQ(InventoryUtil::CeilText(0.3f, 0), "1");
    EXPECT_EQ(InventoryUtil::CeilText(0, 0), "0");
    // Rounding -0.5 up gives negative zero, which must not appear in the string as "-0".
    EXPECT_EQ(InventoryUtil::CeilText(-0.5f, 0), "0");
    EXPECT_EQ(InventoryUtil::CeilText(79.5f, 100), "80");
    EXPECT_EQ(InventoryUtil::CeilText(nan, 100), "100");
    // 1e20 is far beyond an int, so the text stops at the largest 32-bit value.
    EXPECT_EQ(InventoryUtil::CeilText(1e20f, 0), "2147483647");
}

// A player in a level session with the HUD texts and bars of the store, and
// the local backend on loopback.
class InventoryTest : public WorldTest {
protected:
    void SetUp() override {
        std::string error;
        server = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
        backend::Account account;
        account.id = "id-alice";
        account.username = "alice";
        // The backend stores the raw rank, while the client below shows "7" and keeps 7000 in
        // rankRaw. The upload test depends on this difference.
        account.rank = "7000";
        account.chips = 1234;
        ASSERT_TRUE(server->Seed(account));

        plat::Json objects = plat::Json::array();
        objects.push_back(plat::Json::parse(R"({"id": 100, "name": "Hub", "active": false,
            "components": [{"type": "UICaller"}]})"));
        Peer& p = AddPeer("Level 0", objects, /*shared=*/false);
        peer = &p;
        UseBackend(server->Port());
        AccountInfo& me = AccountInfo::Get();
        me.id = "id-alice";
        me.username = "alice";
        me.chips = 1234;
        me.rank = "7";
        me.rankRaw = 7000;
        me.inventory = "57&0&2&0&1&80";
        // Uploads send nextLevel as their "level" field, so it needs a known value before the
        // first one.
        CommonVars::Get().nextLevel = "Scenes/Levels/Level 0";
        Join(p);
        Player* player = SpawnPlayer(p);
        ASSERT_NE(player, nullptr);
        store = player->GetComponent<InventoryUtil>();
        // The store is filled here, not by the round start.
        player->GetComponent<game::Inventory>()->SetEnabled(false);
        // The texts and bars must exist before the fill at the end of SetUp, because filling
        // writes the amounts to them.
        MakeHud();
        Settle(2);
        store->FillFromInventoryString(me.inventory);
    }
    void TearDown() override { testing_support::StopLocalBackend(server); }

    void UseBackend(int port) {
        // BackendSettings belong to the current world, so `peer` must be set before the call.
        // Calling it again with another port redirects the uploads that follow.
        plat::CurrentWorldScope scope(*peer->world);
        ASSERT_TRUE(game::BackendSettings::Get().Use(testing_support::TestDeployment(port), testing_support::kTestCosts));
    }
    void MakeHud() {
        // The objects are created in the peer's world and the UIStuff slots are pointed at them.
        // UIStuff::Get() runs here without a scope, so that world has to be the current one
        // already.
        plat::World& w = *peer->world;
        UIStuff& ui = UIStuff::Get();
        auto text = [&](plat::Ref<plat::ui::Text>& slot, const char* name) {
            slot.Reset(w.CreateGameObject(name)->AddComponent<plat::ui::Text>());
        };
        auto image = [&](plat::Ref<plat::ui::Image>& slot, const char* name) {
            slot.Reset(w.CreateGameObject(name)->AddComponent<plat::ui::Image>());
        };
        text(ui.totalChipsText, "Chips");
        text(ui.almondWaterAmountText, "Almond Water");
        text(ui.marshmallowAmountText, "Marshmallows");
        text(ui.healthKitAmountText, "Health Kits");
        text(ui.flashlightChargeText, "Charge");
        text(ui.batteryPercentage, "Battery");
        text(ui.actionText, "Action");
        image(ui.backpackCapacityBar, "Backpack");
        image(ui.batteryBar, "Battery Bar");
    }
    // An empty store, as at round start.
    void EmptyStore() {
        // Loops call this before each fill, so that amounts, volume and battery come from the new
        // string alone. The HUD is left as it is until the next fill writes it.
        store->weapons.Clear();
        store->items.Clear();
        store->filledVolume = 0;
        store->flashlightBattery = 0;
    }
    void Settle(int frames) { peer->world->Step(frames); }
    // The limit counts game time, not real time. Callers assert the result, so a condition that is
    // never met fails the test instead of hanging it.
    bool StepUntil(const std::function<bool()>& done, double gameSeconds = 30) {
        return testing_support::StepUntil(*peer->world, done, gameSeconds);
    }
    bool UploadsDone() {
        // An upload counts as running through its retries and through the extra send for changes
        // made meanwhile. What the server received should be checked only after this returns true.
        return StepUntil([&] { return !store->Uploading(); });
    }
    std::string LastSentInventory() {
        auto sent = server->To(kProgress);
        // The marker makes a failed comparison show that nothing was sent, which an empty
        // inventory field would not.
        return sent.empty() ? "<none>" : FieldOf(sent.back(), "inventory");
    }

    std::unique_ptr<backend::LocalBackend> server;
    Peer* peer = nullptr;
    plat::Ref<InventoryUtil> store;
};

TEST_F(InventoryTest, StringFillsTheStoreAndTheStoreWritesItBack) {
    struct Row {
        const char* read;
        const char* written;  // with health 79.5
    };
    // The health written comes from the argument and not from the string that was read: 79.5
    // becomes 80 even where 100 was read. The battery takes its limit and rounding on the way, so
    // 150 comes back as 100 and 12.2 as 13.
    const Row rows[] = {
        {"57&0&2&0&1&80", "57&0&2&0&1&80"},
        {"150&1&0&0&0&100", "100&1&0&0&0&80"},
        {"0&0&0&0&0&100", "0&0&0&0&0&80"},
        {"12.2&x&-1", "13&0&0&0&0&80"},
        {"garbage", "0&0&0&0&0&80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.read);
        EmptyStore();
        store->FillFromInventoryString(row.read);
        // Fists and knife are given by every fill, even from a garbage string. They have no field
        // of their own, so the written string does not mention them.
        EXPECT_EQ(store->weapons.Get(Items::Fists), 1);
        EXPECT_EQ(store->weapons.Get(Items::Knife), 1);
        EXPECT_EQ(store->InventoryString(79.5f), row.written);
    }

    // A battery of 0.3 % is written as 1 and comes back as a flashlight at 1 %.
    EmptyStore();
    store->FillFromInventoryString("0&0&0&0&0&100");
    EXPECT_EQ(store->weapons.Get(Items::Flashlight), 0);
    // A battery of 0 fills in no flashlight, so the test adds one by hand together with its
    // charge. This is why the battery is rounded up: written as 0, a charge of 0.3 would cost the
    // player the flashlight at the next fill.
    store->weapons.Set(Items::Flashlight, 1);
    store->flashlightBattery = 0.3f;
    const std::string written = store->InventoryString(100);
    EXPECT_EQ(written, "1&0&0&0&0&100");
    EmptyStore();
    store->FillFromInventoryString(written);
    EXPECT_EQ(store->weapons.Get(Items::Flashlight), 1);
    EXPECT_FLOAT_EQ(store->flashlightBattery.Get(), 1);
}

TEST_F(InventoryTest, FillCountsTheBackpackAndShowsTheHud) {
    EmptyStore();
    store->FillFromInventoryString("57&1&2&3&1&80");
    EXPECT_EQ(store->weapons.Get(Items::Flashlight), 1);
    EXPECT_EQ(store->weapons.Get(Items::SquirtGun), 1);
    EXPECT_EQ(store->items.Get(Items::AlmondWater), 2);
    EXPECT_EQ(store->items.Get(Items::GreasyMarshmallows), 3);
    EXPECT_EQ(store->items.Get(Items::HealthKit), 1);
    // 2 almond waters of 2, 3 marshmallows of 1, a health kit of 3; flashlight and squirt gun take none.
    EXPECT_FLOAT_EQ(store->filledVolume.Get(), 10);
    UIStuff& ui = UIStuff::Get();
    EXPECT_EQ(TextOf(ui.flashlightChargeText), "57%");
    EXPECT_EQ(TextOf(ui.batteryPercentage), "57%");
    EXPECT_EQ(TextOf(ui.almondWaterAmountText), "2");
    EXPECT_EQ(TextOf(ui.marshmallowAmountText), "3");
    EXPECT_EQ(TextOf(ui.healthKitAmountText), "1");
    // A full backpack has a volume of 20, so 10 fills half of the bar. The battery bar works the
    // same way with 57 out of 100.
    EXPECT_FLOAT_EQ(ui.backpackCapacityBar->FillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(ui.batteryBar->FillAmount(), 0.57f);

    EmptyStore();
    store->FillFromInventoryString("0&0&0&0&0&100");
    EXPECT_EQ(store->weapons.Get(Items::Flashlight), 0);
    EXPECT_EQ(store->weapons.Get(Items::SquirtGun), 0);
    EXPECT_FLOAT_EQ(store->filledVolume.Get(), 0);
    // Kinds with an amount of 0 still get an entry: fists, knife, flashlight and squirt gun on one
    // side, the three item kinds on the other. A count of 0 therefore means that the store was
    // never filled, which the round-start test uses.
    EXPECT_EQ(store->weapons.Count(), 4u);
    EXPECT_EQ(store->items.Count(), 3u);
}

TEST_F(InventoryTest, RemoveItemTakesFromTheStoreAndPostsTheNewString) {
    struct Row {
        const char* what;
        const char* start;
        Items kind;
        int amount;
        const char* posted;  // health 80 from the account's string
        float volume;        // filled volume after
        int flashlight;      // weapons[Flashlight] after
        const char* hud;     // the kind's count text after
    };
    UIStuff& ui = UIStuff::Get();
    const Row rows[] = {
        // 5 almond waters of volume 2 (10), then 3 taken: 6 less.
        {"almond water", "30&0&5&0&0&80", Items::AlmondWater, 3, "30&0&2&0&0&80", 4, 1, "2"},
        {"more than there is", "30&0&0&0&2&80", Items::HealthKit, 5, "30&0&0&0&0&80", 0, 1, "0"},
        {"marshmallows", "30&0&0&4&0&80", Items::GreasyMarshmallows, 1, "30&0&0&3&0&80", 3, 1, "3"},
        {"part of the battery", "30&0&1&0&0&80", Items::Flashlight, 10, "20&0&1&0&0&80", 2, 1, nullptr},
        {"all of the battery", "30&0&1&0&0&80", Items::Flashlight, 40, "0&0&1&0&0&80", 2, 0, nullptr},
        {"a kind not kept", "30&0&1&0&0&80", Items::Chips, 3, "30&0&1&0&0&80", 2, 1, nullptr},
    };
    // The last branch treats any other kind as marshmallows. Rows for kinds without a count text
    // leave `hud` null, so the lambda is not called for them.
    auto countText = [&](Items kind) {
        return kind == Items::AlmondWater ? TextOf(ui.almondWaterAmountText)
               : kind == Items::HealthKit ? TextOf(ui.healthKitAmountText)
                                          : TextOf(ui.marshmallowAmountText);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EmptyStore();
        store->FillFromInventoryString(row.start);
        // For the flashlight the amount is battery charge: 10 from 30 leaves 20 and keeps it, 40
        // from 30 leaves 0 and takes it away. Taking 5 health kits from 2 stops at 0 and frees
        // only the volume of those two. A kind the store does not keep changes nothing, yet the
        // string is still posted.
        store->RemoveItem(row.kind, row.amount);
        EXPECT_FLOAT_EQ(store->filledVolume.Get(), row.volume);
        EXPECT_EQ(store->weapons.Get(Items::Flashlight), row.flashlight);
        EXPECT_FLOAT_EQ(ui.backpackCapacityBar->FillAmount(), row.volume / 20);
        // RemoveItem updates the account's string before the upload has finished, so a slow or
        // failed request does not lose the change on the client.
        EXPECT_EQ(AccountInfo::Get().inventory, row.posted) << "stored at once";
        ASSERT_TRUE(UploadsDone());
        EXPECT_EQ(LastSentInventory(), row.posted);
        if (row.hud) {
            EXPECT_EQ(countText(row.kind), row.hud);
        }
    }
}

TEST_F(InventoryTest, UploadSendsTheProgressFormInOrderWithTheAccountsRank) {
    struct Row {
        const char* rank;
        const char* sent;
    };
    // A numeric rank goes out as the raw value, so "7" is sent as 7000. A rank that is not a
    // number is sent as it stands.
    for (const Row& row : {Row{"7", "7000"}, Row{"VIP", "VIP"}, Row{"$", "$"}}) {
        SCOPED_TRACE(row.rank);
        server->Clear();
        AccountInfo::Get().rank = row.rank;
        // The store starts with two almond waters, so the third row takes one from none. The form
        // is posted all the same.
        store->RemoveItem(Items::AlmondWater, 1);
        ASSERT_TRUE(UploadsDone());
        auto sent = server->To(kProgress);
        ASSERT_EQ(sent.size(), 1u);
        // The names are compared as a list, so a changed order of the form fields fails as well as
        // a missing one.
        EXPECT_EQ(FieldNames(sent[0]),
                  (std::vector<std::string>{"id", "chips", "rank", "level", "inventory", "token"}));
        EXPECT_EQ(FieldOf(sent[0], "id"), "id-alice");
        EXPECT_EQ(FieldOf(sent[0], "chips"), "1234");
        EXPECT_EQ(FieldOf(sent[0], "rank"), row.sent);
        EXPECT_EQ(FieldOf(sent[0], "level"), "Scenes/Levels/Level 0");
    }
    EXPECT_TRUE(peer->world->GetLog().Contains(plat::LogLevel::Info, InventoryUtil::kSyncedLog));
    EXPECT_FALSE(Shown(UIStuff::Get().errorPanel));
    EXPECT_FALSE(Shown(UIStuff::Get().loadingPanel));
}

TEST_F(InventoryTest, ChangesWhileAnUploadIsInFlightEndWithTheNewestStringOnTheBackend) {
    // The delay keeps the first request open while the other two removals run; no frame passes
    // between the three calls.
    server->Script(kProgress, backend::ScriptedReply::Delay(std::chrono::milliseconds(150), "Success!"));
    store->RemoveItem(Items::AlmondWater, 1);  // "57&0&1&0&1&80" goes out
    store->RemoveItem(Items::AlmondWater, 1);  // while it is in flight
    store->RemoveItem(Items::HealthKit, 1);
    EXPECT_TRUE(store->Uploading());
    ASSERT_TRUE(UploadsDone());
    auto sent = server->To(kProgress);
    ASSERT_EQ(sent.size(), 2u) << "one request at a time, then one more with the newest string";
    // The state between the two, "57&0&0&0&1&80", is never sent. Changes made during a request are
    // gathered, and one further request carries whatever the store holds by then.
    EXPECT_EQ(FieldOf(sent[0], "inventory"), "57&0&1&0&1&80");
    EXPECT_EQ(FieldOf(sent[1], "inventory"), "57&0&0&0&0&80");
    EXPECT_EQ(server->AccountNamed("alice")->inventory, "57&0&0&0&0&80");
    EXPECT_EQ(AccountInfo::Get().inventory, "57&0&0&0&0&80");
}

TEST_F(InventoryTest, RepliesOtherThanSuccessReachThePlayer) {
    const LangStrings& s = LangStrings::Get();
    UIStuff& ui = UIStuff::Get();
    struct Row {
        const char* reply;
        std::string title;         // error panel title, empty: none
        std::string notification;  // empty: none
    };
    // Each reply shows up in one place only, either as the title of the error panel or as a
    // notification. The page-not-found text and an unfamiliar text share the unknown-error title.
    const Row rows[] = {
        {"Error 404: Page Not Found!", s.errorUnknownTitle, ""},
        {"Username does not exist!", "", s.errorUsernameDoesntExist},
        {"Logged out!", s.errorLoggedOutTitle, ""},
        {"Something else", s.errorUnknownTitle, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply);
        // Panel and notification are reset for each row, so what is checked below was caused by
        // this row's reply.
        if (auto* panel = ui.errorPanel.Get()) panel->SetActive(false);
        ui.notificationText->SetText("");
        server->Script(kProgress, backend::ScriptedReply::Text(row.reply));
        // Removing an amount of 0 leaves the store as it is but still starts an upload, so every
        // row can provoke its reply without using up items.
        store->RemoveItem(Items::AlmondWater, 0);
        ASSERT_TRUE(UploadsDone());
        EXPECT_EQ(Shown(ui.errorPanel), !row.title.empty());
        if (!row.title.empty()) {
            EXPECT_EQ(TextOf(ui.errorTitle), row.title);
        }
        EXPECT_EQ(TextOf(ui.notificationText), row.notification);
    }
    EXPECT_TRUE(peer->world->GetLog().Contains(plat::LogLevel::Error, "Error: Something else"));
    // Read once after the loop, so it is the joint result of the replies: the password kept for
    // signing in has been replaced. A missing entry would read as empty and fail.
    EXPECT_EQ(AccountInfo::Get().authValues.Get("password").value_or(""), "wrong");
}

TEST_F(InventoryTest, RetriedUploadHidesOnlyTheStatusItPutUp) {
    UIStuff& ui = UIStuff::Get();
    // A failed send, then success: the retry status goes away.
    server->Script(kProgress, backend::ScriptedReply::Status(500));
    store->RemoveItem(Items::AlmondWater, 1);
    // The status is visible only between the failed send and the successful one. Waiting for
    // UploadsDone first would step past it.
    ASSERT_TRUE(StepUntil([&] { return Shown(ui.loadingPanel); }));
    EXPECT_EQ(TextOf(ui.loadingState), "Failed to connect. Retrying...");
    ASSERT_TRUE(UploadsDone());
    EXPECT_FALSE(Shown(ui.loadingPanel));
    // Success puts the counter back to 0, so the next upload that fails has its full number of
    // retries again.
    EXPECT_EQ(store->Retries(), 0);
    EXPECT_EQ(server->Count(kProgress), 2u);

    // Another component's loading panel stays up through a quiet upload.
    UIStuff::ShowLoading("Uploading your progress...");
    store->RemoveItem(Items::AlmondWater, 1);
    ASSERT_TRUE(UploadsDone());
    EXPECT_TRUE(Shown(ui.loadingPanel));
    EXPECT_EQ(TextOf(ui.loadingState), "Uploading your progress...");
}

TEST_F(InventoryTest, UnreachableBackendGetsSixSendsThenPausesWithTheUnknownErrorPanel) {
    // The number of accepted connections is the number of sends, as each attempt opens one.
    testing_support::ClosingServer closing;
    UseBackend(closing.port);
    const LangStrings& s = LangStrings::Get();
    UIStuff& ui = UIStuff::Get();
    const double start = peer->world->GetTime().TimeSeconds();
    store->RemoveItem(Items::AlmondWater, 1);
    ASSERT_TRUE(UploadsDone());
    EXPECT_EQ(closing.accepted.load(), 6);
    // Six sends are one first try and five retries, so there are five pauses of one second. The
    // tolerance covers the frames in which the failures are noticed.
    EXPECT_NEAR(peer->world->GetTime().TimeSeconds() - start, 5.0, 0.2) << "one second between sends";
    EXPECT_TRUE(CommonVars::Get().paused);
    EXPECT_TRUE(Shown(ui.errorPanel));
    EXPECT_EQ(TextOf(ui.errorTitle), s.errorUnknownTitle);
    EXPECT_EQ(TextOf(ui.notificationText), s.errorFailedNetworkOperationAfterTenTries);
    EXPECT_TRUE(peer->world->GetLog().Contains(plat::LogLevel::Error, "Error when syncing inventory: "));
    // Counts the retries and not the sends, hence 5 after six connections.
    EXPECT_EQ(store->Retries(), 5);
    EXPECT_EQ(AccountInfo::Get().inventory, "57&0&1&0&1&80") << "kept for the next upload";

    // The counter stays at five: the next failed upload gives up at once.
    store->RemoveItem(Items::AlmondWater, 1);
    ASSERT_TRUE(UploadsDone());
    // 6 + 1 = 7: with the counter already at its limit, the new upload gets its first send and no
    // retry.
    EXPECT_EQ(closing.accepted.load(), 7);
}

TEST_F(InventoryTest, UploadStoppedWithThePlayerObjectIsSentWhenItComesBack) {
    // The reply is held back long enough for the request to be open still when the player object
    // is switched off.
    server->Script(kProgress, backend::ScriptedReply::Delay(std::chrono::milliseconds(300), "Success!"));
    store->RemoveItem(Items::AlmondWater, 1);
    EXPECT_TRUE(store->Uploading());
    store->gameObject->SetActive(false);  // the terminal view hides the player
    // Switching the object off ends the running upload at once. The store has to remember that its
    // string was not confirmed, because nothing calls RemoveItem again before the check below.
    EXPECT_FALSE(store->Uploading());
    // Frames pass while the object is off, so the upload seen afterwards must have been started by
    // the activation.
    Settle(30);
    store->gameObject->SetActive(true);
    EXPECT_TRUE(store->Uploading());
    ASSERT_TRUE(UploadsDone());
    EXPECT_EQ(LastSentInventory(), "57&0&1&0&1&80");
    EXPECT_TRUE(peer->world->GetLog().Contains(plat::LogLevel::Info, InventoryUtil::kSyncedLog));
}

// Leaves game::Inventory enabled, unlike InventoryTest, because the fill made by that component at
// round start is what is tested here.
class RoundStartTest : public WorldTest {};

TEST_F(RoundStartTest, OwnersInventoryFillsItsStoreOnceTheRoundHasStarted) {
    for (const char* scene : {"Level 0", "The Hub"}) {
        SCOPED_TRACE(scene);
        Peer& a = AddPeer(scene);
        Peer& b = AddPeer(scene);
        // Each scene gets its own session, so the pair of peers from the first pass does not meet
        // the second.
        const std::string session = std::string("Round ") + scene;
        Join(a, session);
        Join(b, session);
        a.world->MakeCurrent();
        // Only a's account gets a string. Whatever b later reads from its copy of the store must
        // therefore have come from a.
        AccountInfo::Get().inventory = "57&1&2&3&1&80";
        UIStuff& ui = UIStuff::Get();
        plat::Ref<plat::ui::Text> action(a.world->CreateGameObject("Action")->AddComponent<plat::ui::Text>());
        action->SetText("Press E");
        // Hidden beforehand, so that the start of the round can be seen to show it.
        action->gameObject->SetActive(false);
        ui.actionText = action;
        ui.totalChipsText.Reset(a.world->CreateGameObject("Chips")->AddComponent<plat::ui::Text>());

        plat::Ref<Player> player(SpawnPlayer(a));
        const net::NetworkId id = player->Object()->Id();
        plat::Ref<game::Inventory> inventory(player->GetComponent<game::Inventory>());
        plat::Ref<InventoryUtil> store(player->GetComponent<InventoryUtil>());
        Step(10);
        EXPECT_EQ(inventory->ThingsInInventory.Get(), store);
        EXPECT_EQ(TextOf(ui.totalChipsText), "0");
        EXPECT_FALSE(inventory->filled) << "waits for the round";
        // Not even entries with amount 0 exist yet, so no fill has run, not even one with an empty
        // string.
        EXPECT_EQ(store->weapons.Count(), 0u);
        EXPECT_FALSE(action->gameObject->ActiveSelf());

        // Stepping runs both worlds, so a's world is selected again before its player is changed.
        a.world->MakeCurrent();
        // The only change between the two groups of checks, so the fill and the visible action
        // text must follow from it.
        player->gameStarted = true;
        Step(3);
        EXPECT_TRUE(inventory->filled);
        EXPECT_TRUE(action->gameObject->ActiveSelf());
        // The Hub clears the action text at round start, while a level only shows it again with
        // its old content.
        EXPECT_EQ(action->text, std::string(scene) == "The Hub" ? "" : "Press E");
        EXPECT_EQ(store->weapons.Get(Items::Flashlight), 1);
        EXPECT_FLOAT_EQ(store->flashlightBattery.Get(), 57);
        EXPECT_FLOAT_EQ(store->filledVolume.Get(), 10);

        // The other peer reads the owner's store and fills nothing itself.
        Step(5);
        auto* copy = b.Find<game::Inventory>(id);
        ASSERT_NE(copy, nullptr);
        // `filled` is a local mark of the peer that did the filling and stays false on the copy.
        // The amounts below arrive through the session, including the volume of 2 * 2 + 3 * 1 + 3
        // = 10.
        EXPECT_FALSE(copy->filled);
        auto* copyStore = b.Find<InventoryUtil>(id);
        EXPECT_EQ(copyStore->items.Get(Items::GreasyMarshmallows), 3);
        EXPECT_FLOAT_EQ(copyStore->filledVolume.Get(), 10);
    }
}

}  // namespace
}  // namespace world_test
