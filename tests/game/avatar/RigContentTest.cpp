// The player's rigs and graph as content: every parameter that the game
// sets exists, the item states show their items, and the bones sit where
// the code looks for them.
#include <gtest/gtest.h>

#include "game/avatar/CharacterCustomizationHandler.h"
#include "game/player/PlayerSupport.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace {

// Names are compared exactly, spaces and capitals included, so renaming a parameter in the graph
// means renaming it here and wherever the game sets it.
TEST(RigContent, ThePlayerGraphHasEveryParameterTheGameSets) {
    auto world = testing_support::MakeGameWorld();
    auto graph = world->GetAssets().Load<plat::AnimatorController>("Animations/Player.controller.json");
    ASSERT_TRUE(graph);
    // The first parameter of that name decides: one that exists with another type counts as
    // missing, so a trigger made into a bool fails here.
    auto has = [&](std::string_view name, plat::AnimatorParamType type) {
        for (auto& p : graph->parameters)
            if (p.name == name) return p.type == type;
        return false;
    };
    using T = plat::AnimatorParamType;
    for (const char* b : {"dead", "forward", "backward", "left", "right", "run", "knife", "flashlight", "female"})
        EXPECT_TRUE(has(b, T::Bool)) << b;
    for (const char* t : {"hit", "jump", "skip", "stab", "punch", "drink", "greasy marshmallows", "health kit", "pick"})
        EXPECT_TRUE(has(t, T::Trigger)) << t;
    EXPECT_TRUE(has("Emote", T::Int));
    // The walk and run states step.
    for (const char* state : {"Walk Forward", "Walk Backward", "Walk Left", "Walk Right", "Run"}) {
        const plat::AnimatorState* s = graph->FindState(state);
        ASSERT_TRUE(s && s->motion) << state;
        int steps = 0;
        // The walk and run sounds come from these clip events, two to a clip. A clip that lost one
        // would still play, but its steps would be heard at the wrong pace.
        for (auto& e : s->motion->events) steps += e.function == "Footstep";
        EXPECT_EQ(steps, 2) << state;
    }
    ASSERT_TRUE(graph->FindState("Stab"));
    // The ASSERT on the size guards the index in the next check. The behaviour is named by a
    // string in the content, so it has to match exactly.
    ASSERT_EQ(graph->FindState("Stab")->behaviours.size(), 1u);
    EXPECT_EQ(graph->FindState("Stab")->behaviours[0].type, "ShowItemInHand");
    testing_support::ExpectOnlyInfoLogged(*world);
}

TEST(RigContent, EachBodyHasTheBonesAndPartsTheHandlerAndTheIdleNeed) {
    auto world = testing_support::MakeGameWorld();
    plat::GameObject* player = world->Instantiate(playertest::kPlayerTemplate);
    ASSERT_NE(player, nullptr);
    auto* handler = player->GetComponent<game::CharacterCustomizationHandler>();
    ASSERT_NE(handler, nullptr);
    for (plat::Animator* rig : {handler->myAnimatorM.Get(), handler->myAnimatorF.Get()}) {
        ASSERT_NE(rig, nullptr);
        // Find follows the whole path from the rig's root, so renaming or inserting a single bone
        // on the way makes it return null. Both bodies must keep the same hierarchy.
        EXPECT_TRUE(rig->GetTransform().Find("Armature/Hips/Spine/Spine1/Spine2/RightShoulder/RightArm/RightForeArm/RightHand"))
            << rig->gameObject->Name();
        EXPECT_TRUE(rig->GetTransform().Find("Armature/Hips/Spine/Spine1/Spine2/Neck/Head/LeftEye"));
    }
    // The loop goes over the addresses of the handler's fields, so a part that is not wired up is
    // reported before the next line reads its mesh.
    for (auto* part : {&handler->suit, &handler->suitHead, &handler->gloves, &handler->belt, &handler->shoes,
                       &handler->suitF, &handler->suitHeadF, &handler->glovesF, &handler->beltF, &handler->shoesF,
                       &handler->suitFirstPerson, &handler->glovesFirstPerson}) {
        ASSERT_TRUE(*part);
        // A mesh can load and still hold no vertices, which would leave the part invisible; the
        // reference alone does not show that.
        EXPECT_FALSE((*part)->SharedMesh()->vertices.empty()) << (*part)->gameObject->Name();
    }
    EXPECT_EQ(handler->suitHead->BlendShapeName(0), "eyeBlinkLeft");
    // Two slots are needed because the visor's colour goes on the second material, while the other
    // parts are painted on their first.
    ASSERT_TRUE(handler->visor && handler->visor->SharedMaterials().size() == 2);
    ASSERT_EQ(handler->logos.size(), 8u);
    // Each logo is looked up by the name used in the avatar string and must return the material of
    // exactly that name, not a fallback.
    for (const char* logo : {"None", "Brasquell", "Vusk", "OstrialTheVayle", "Ostrial", "CorvandMotors", "Teskaloom",
                             "Tolvane"})
        EXPECT_EQ(handler->MaterialFromName(logo)->name, logo);
    for (auto* item : {&handler->knifeVisual, &handler->knifePocket, &handler->flashlightVisualF,
                       &handler->almondWaterVisualFirstPerson, &handler->greasyMarshmallowsVisualFirstPerson})
        EXPECT_TRUE(*item);
    world->Destroy(player);
}

}  // namespace
