/*
 * Checks the room name a player types, the toast shown for a bad one, and the paste button that
 * fills a text field. The fixture builds a manager and a room object in the Startup scene, with
 * the room reading its name from an input field. A refused name ends in a toast, while an accepted
 * one goes on to the manager and creates a runner.
 */
#include <gtest/gtest.h>

#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/NetManager.h"
#include "game/core/PasteIntoMe.h"
#include "game/core/PrivateGame.h"
#include "game/core/UIStuff.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/InputField.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

using namespace game;

namespace {

class PrivateGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::MakeGameWorld();
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        world->Step(1);
        AccountInfo::Get().offlineMode = true;  // no account refresh before the load
        auto* holder = world->CreateGameObject("Managers");
        holder->SetTag("NetManager");
        holder->AddComponent<plat::net::NetworkSceneManager>();
        manager = holder->AddComponent<NetManager>();
        // Lets the manager start before the room is built, so it is ready when a test joins.
        world->Step(1);
        auto* obj = world->CreateGameObject("Room");
        field = obj->AddComponent<plat::ui::InputField>();
        room = obj->AddComponent<PrivateGame>();
        room->roomName = field;
    }
    std::string Toast() { return testing_support::TextOf(UIStuff::Get().notificationText); }
    // Declared first and so destroyed last: the references below are released while the world
    // still exists.
    std::unique_ptr<plat::World> world;
    plat::Ref<NetManager> manager;
    plat::Ref<plat::ui::InputField> field;
    plat::Ref<PrivateGame> room;
};

TEST_F(PrivateGameTest, NamesAreCheckedBeforeARoomIsJoined) {
    // The field is still empty here, which gives the toast asking for a name.
    room->JoinOrCreatePrivateGame();
    EXPECT_EQ(Toast(), LangStrings::Get().errorEnterARoomName);
    // The # is refused in a room name; the toast changes to the one for illegal characters.
    field->SetText("my#room");
    room->JoinOrCreatePrivateGame();
    EXPECT_EQ(Toast(), LangStrings::Get().privateRoomIllegalCharacter);

    // A private room is a shared session even offline, so without an
    // account it ends at the authentication check.
    field->SetText("friends only");
    room->JoinOrCreatePrivateGame();
    world->Step(30);
    const auto* runner = CommonVars::Get().netRunner.Get();
    // A runner shows that the name passed the checks and the join was attempted, though no session
    // came of it.
    ASSERT_NE(runner, nullptr);
    EXPECT_FALSE(runner->IsInSession());
    EXPECT_EQ(UIStuff::Get().errorTitle->text, LangStrings::Get().errorAuthTitle);
}

TEST_F(PrivateGameTest, PasteFillsTheFieldFromTheClipboard) {
    auto* obj = world->CreateGameObject("Code");
    auto* code = obj->AddComponent<plat::ui::InputField>();
    // Gets no reference to the field; it works on the input field of its own object.
    auto* paste = obj->AddComponent<PasteIntoMe>();
    world->App().SetClipboard("ABC1234");
    paste->Paste();
    EXPECT_EQ(code->GetText(), "ABC1234");
}

}  // namespace
