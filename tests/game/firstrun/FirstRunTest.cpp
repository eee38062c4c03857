// The first run of a new account: the menu sends a player without an avatar
// string to the first-run scene, where they make their suited character,
// which is uploaded before public play starts.
#include "game/avatar/IntroCharacterCustomization.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/interface/MenuFixture.h"
#include "platform/anim/Animator.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace {

class FirstRunTest : public menutest::MenuTest {
protected:
    // A new account in the menu, sent on to the first-run scene by the
    // menu's opening step.
    menutest::Peer& NewPlayerInTheFirstRun() {
        menutest::Peer& p = AddPeer("Newcomer", false, "&", [](backend::Account& a) {
            a.equipped = "http://127.0.0.1/avatars/default.glb&&&";
        });
        EXPECT_TRUE(Click(p, "WakeUp/Continue"));
        EXPECT_EQ(p.ui->Text("Interface/LoadingPanel/Status"), "Loading the startup cutscene...");
        EXPECT_TRUE(RunUntil(p, [&] { return p.Scene() == "Brasquell Headquarters"; }));
        intro = p.world->FindObjectOfType<game::IntroCharacterCustomization>(true);
        EXPECT_TRUE(intro);
        return p;
    }
    // Waits (on the fixed clock) until the button takes a player's click.
    bool ClickWhenReady(menutest::Peer& p, const std::string& path, int frames = 1200) {
        bool clicked = false;
        RunUntil(p, [&] { return clicked = Click(p, path); }, frames);
        return clicked;
    }
    plat::Color Painted(const plat::Ref<plat::Renderer>& part, size_t slot = 0) {
        return part->SharedMaterials().at(slot)->GetColor("_BaseColor");
    }
    plat::Ref<game::IntroCharacterCustomization> intro;
};

TEST_F(FirstRunTest, ANewPlayerMakesACharacterThatIsUploadedBeforePublicPlay) {
    menutest::Peer& p = NewPlayerInTheFirstRun();
    ASSERT_TRUE(ClickWhenReady(p, "First Run/Body Choice/Female"));
    EXPECT_FALSE(p.ui->Visible("First Run/Customization"));
    ASSERT_TRUE(ClickWhenReady(p, "First Run/Customization/Suit Row/red"));
    EXPECT_FALSE(p.ui->Visible("First Run/Body Choice"));
    ASSERT_TRUE(Click(p, "First Run/Customization/Visor Row/grey"));
    ASSERT_TRUE(Click(p, "First Run/Customization/Vusk"));
    EXPECT_EQ(Painted(intro->suitRoomF), plat::Color(1, 0, 0, 1));
    EXPECT_EQ(Painted(intro->suitheadElevator), plat::Color(1, 0, 0, 1));
    EXPECT_EQ(Painted(intro->visorElevatorF, 1), plat::Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(intro->logoRoom->SharedMaterials().at(0), intro->vusk);

    ASSERT_TRUE(Click(p, "First Run/Customization/Confirm"));
    ASSERT_TRUE(RunUntil(p, [&] { return server->Count("/vayle/buy-or-apply-skin.php") == 1; }));
    auto form = server->To("/vayle/buy-or-apply-skin.php").back().fields;
    std::map<std::string, std::string> sent;
    for (auto& f : form) sent[f.name] = f.value;
    EXPECT_EQ(sent["buy"], "avatar");
    EXPECT_EQ(sent["skin"], "");
    EXPECT_EQ(sent["price"], "");
    EXPECT_EQ(sent["equipped_skins"], "F,grey,red,black,black,black,Vusk&&&&");
    ASSERT_TRUE(RunUntil(p, [&] { return intro->experimentRoom->ActiveInHierarchy(); }));
    EXPECT_FALSE(intro->elevator->ActiveInHierarchy());
    EXPECT_EQ(server->AccountNamed("Newcomer")->equipped, "F,grey,red,black,black,black,Vusk&&&");

    // The scene plays out, then public play finds the first level.
    const size_t refreshes = server->Count("/id/user-info.php");
    ASSERT_TRUE(RunUntil(p, [&] { return testing_support::InSessionOn(*p.world, "Level 0"); }, 9000));
    EXPECT_GT(server->Count("/id/user-info.php"), refreshes);
    EXPECT_EQ(game::AccountInfo::Get().equipped_skins.at(0), "F,grey,red,black,black,black,Vusk");
    EXPECT_TRUE(server->Violations().empty());
    // The menu's chat, hidden since the first run, comes back with the round.
    EXPECT_FALSE(p.ui->Visible("Chat/Panel"));
    ASSERT_TRUE(RunUntil(p, [&] {
        const game::Player* me = game::CommonVars::Get().ourPlayer.Get();
        return me && me->gameStarted.Get();
    }, 60 * 30));
    p.world->Step(2);
    EXPECT_TRUE(p.ui->Visible("Chat/Panel"));
}

// The chat belongs to the menu and to rounds: the first-run scene has
// neither, so the chat kept from the menu stays out of its way.
TEST_F(FirstRunTest, TheMenusChatIsHiddenThroughTheFirstRunUntilTheRoundStarts) {
    menutest::Peer& p = AddPeer("Newcomer", false, "&", [](backend::Account& a) {
        a.equipped = "http://127.0.0.1/avatars/default.glb&&&";
    });
    EXPECT_TRUE(p.ui->Visible("Chat/Panel"));
    ASSERT_TRUE(Click(p, "WakeUp/Continue"));
    ASSERT_TRUE(RunUntil(p, [&] { return p.Scene() == "Brasquell Headquarters"; }));
    p.world->Step(5);
    EXPECT_FALSE(p.ui->Visible("Chat/Panel"));
    ASSERT_TRUE(ClickWhenReady(p, "First Run/Body Choice/Female"));
    EXPECT_FALSE(p.ui->Visible("Chat/Panel"));
}

// Confirming at once uploads the starting choice; an error reply stops the
// sequence but the player can confirm again.
TEST_F(FirstRunTest, TheDefaultsGoUpAndAnErrorReplyLeavesConfirmUsable) {
    menutest::Peer& p = NewPlayerInTheFirstRun();
    ASSERT_TRUE(ClickWhenReady(p, "First Run/Body Choice/Male"));
    // An unknown colour is kept as chosen but paints nothing.
    const plat::Color before = Painted(intro->shoesElevator);
    intro->SetShoesColor("Grey");
    EXPECT_EQ(Painted(intro->shoesElevator), before);
    intro->SetShoesColor("black");
    server->Script("/vayle/buy-or-apply-skin.php", backend::ScriptedReply::Text404());
    ASSERT_TRUE(ClickWhenReady(p, "First Run/Customization/Confirm"));
    ASSERT_TRUE(RunUntil(p, [&] { return p.ui->Visible("Interface/ErrorPanel"); }));
    EXPECT_EQ(p.ui->Text("Interface/ErrorPanel/Window/Title"), game::LangStrings::Get().errorUnknownTitle);
    EXPECT_EQ(game::AccountInfo::Get().equipped_skins.at(0), "M,blue,yellow,black,black,black,Brasquell");
    Frames(600);
    EXPECT_TRUE(intro->elevator->ActiveInHierarchy());

    // Confirm again: this time the backend stores it.
    intro->ConfirmCustomization();
    ASSERT_TRUE(RunUntil(p, [&] { return intro->experimentRoom->ActiveInHierarchy(); }));
    EXPECT_EQ(server->AccountNamed("Newcomer")->equipped, "M,blue,yellow,black,black,black,Brasquell&&&");
}

// The preview bodies are the suit rigs the players wear, and the controls
// paint the parts of those rigs.
TEST_F(FirstRunTest, ThePreviewBodiesAreSuitRigsThatWearTheChosenColours) {
    menutest::Peer& p = NewPlayerInTheFirstRun();
    using Part = plat::Ref<plat::Renderer> game::IntroCharacterCustomization::*;
    using I = game::IntroCharacterCustomization;
    struct Body {
        plat::GameObject* room;
        const char* rig;
        Part suit, suithead, visor, gloves, belt, shoes, logo;
    };
    const Body bodies[] = {
        {intro->elevator.Get(), "Male", &I::suitElevator, &I::suitheadElevator, &I::visorElevator,
         &I::glovesElevator, &I::beltElevator, &I::shoesElevator, &I::logoElevator},
        {intro->elevator.Get(), "Female", &I::suitElevatorF, &I::suitheadElevatorF, &I::visorElevatorF,
         &I::glovesElevatorF, &I::beltElevatorF, &I::shoesElevatorF, &I::logoElevatorF},
        {intro->experimentRoom.Get(), "Male", &I::suitRoom, &I::suitheadRoom, &I::visorRoom, &I::glovesRoom,
         &I::beltRoom, &I::shoesRoom, &I::logoRoom},
        {intro->experimentRoom.Get(), "Female", &I::suitRoomF, &I::suitheadRoomF, &I::visorRoomF,
         &I::glovesRoomF, &I::beltRoomF, &I::shoesRoomF, &I::logoRoomF},
    };
    // The skinned part of the rig at `path` under the body's rig object.
    auto rigPart = [](const Body& body, const char* path) -> plat::Renderer* {
        plat::Transform* rig = body.room->transform.Find(body.rig);
        plat::Transform* part = rig ? rig->Find(path) : nullptr;
        return part ? part->gameObject->GetComponent<plat::SkinnedMeshRenderer>() : nullptr;
    };
    for (const Body& body : bodies) {
        SCOPED_TRACE(body.room->Name() + "/" + body.rig);
        plat::Transform* rig = body.room->transform.Find(body.rig);
        ASSERT_TRUE(rig);
        EXPECT_TRUE(rig->gameObject->GetComponent<plat::Animator>());
        EXPECT_TRUE(rig->Find("Armature/Hips"));
        const std::pair<Part, const char*> skinned[] = {{body.suit, "Suit"}, {body.suithead, "Suit Head"},
                                                        {body.gloves, "Gloves"}, {body.belt, "Belt"},
                                                        {body.shoes, "Shoes"}};
        for (const auto& [field, path] : skinned) {
            EXPECT_TRUE(rigPart(body, path)) << path;
            EXPECT_EQ((intro.Get()->*field).Get(), rigPart(body, path)) << path;
        }
        for (Part field : {body.visor, body.logo})
            EXPECT_EQ((intro.Get()->*field)->gameObject->GetComponentInParent<plat::Animator>(true),
                      rig->gameObject->GetComponent<plat::Animator>());
        // Before any choice the bodies wear the starting visor colour.
        EXPECT_EQ(Painted(intro.Get()->*body.visor, 1), plat::Color(0, 0, 1, 1));
    }

    ASSERT_TRUE(ClickWhenReady(p, "First Run/Body Choice/Female"));
    ASSERT_TRUE(ClickWhenReady(p, "First Run/Customization/Suit Row/magenta"));
    ASSERT_TRUE(Click(p, "First Run/Customization/Gloves Row/white"));
    ASSERT_TRUE(Click(p, "First Run/Customization/Belt Row/green"));
    ASSERT_TRUE(Click(p, "First Run/Customization/Shoes Row/cyan"));
    ASSERT_TRUE(Click(p, "First Run/Customization/Visor Row/red"));
    ASSERT_TRUE(Click(p, "First Run/Customization/Tolvane"));
    for (const Body& body : bodies) {
        SCOPED_TRACE(body.room->Name() + "/" + body.rig);
        const std::pair<const char*, plat::Color> worn[] = {
            {"Suit", plat::Color(1, 0, 1, 1)}, {"Suit Head", plat::Color(1, 0, 1, 1)},
            {"Gloves", plat::Color(1, 1, 1, 1)}, {"Belt", plat::Color(0, 1, 0, 1)},
            {"Shoes", plat::Color(0, 1, 1, 1)}};
        for (const auto& [path, colour] : worn) {
            plat::Renderer* part = rigPart(body, path);
            ASSERT_TRUE(part) << path;
            EXPECT_EQ(part->SharedMaterials().at(0)->GetColor("_BaseColor"), colour) << path;
        }
        EXPECT_EQ(Painted(intro.Get()->*body.visor, 1), plat::Color(1, 0, 0, 1));
        EXPECT_EQ((intro.Get()->*body.logo)->SharedMaterials().at(0), intro->tolvane);
    }
}

}  // namespace
