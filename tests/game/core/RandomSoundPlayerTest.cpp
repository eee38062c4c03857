/*
 * Checks that the player picks clips from its list at random, with a pitch between 0.75 and 1.5,
 * and stays silent when the list is empty.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/core/RandomSoundPlayer2000.h"
#include "support/GameWorld.h"

using namespace game;

namespace {

// Builds a clip in memory, with no sound file behind it. The length of one second matters: no time
// passes in the loop below, so a started clip is still playing when it is checked.
plat::AssetRef<plat::AudioClip> Clip(const std::string& name) {
    auto clip = std::make_shared<plat::AudioClip>();
    clip->name = name;
    clip->length = 1;
    return {"Sounds/" + name + ".wav", clip};
}

TEST(RandomSoundPlayerTest, PlaysAClipOfItsListAtAPitchInRange) {
    auto world = testing_support::MakeGameWorld();
    auto* obj = world->CreateGameObject("speaker");
    auto* source = obj->AddComponent<plat::AudioSource>();
    source->playOnAwake = false;
    auto* player = obj->AddComponent<RandomSoundPlayer2000>();
    EXPECT_EQ(player->mySource.Get(), source);  // taken from its own object
    player->sounds = {Clip("a"), Clip("b"), Clip("c")};
    player->randomizePitch = true;
    std::set<std::string> heard;
    // With three equally likely clips, the chance that 60 draws miss one of them is below one in
    // ten billion.
    for (int i = 0; i < 60; ++i) {
        player->RandomIt();
        heard.insert(source->clip->name);
        EXPECT_GE(source->pitch, 0.75f);
        EXPECT_LE(source->pitch, 1.5f);
        EXPECT_TRUE(source->IsPlaying());
    }
    EXPECT_EQ(heard, (std::set<std::string>{"a", "b", "c"}));
}

TEST(RandomSoundPlayerTest, AnEmptyListPlaysNothing) {
    auto world = testing_support::MakeGameWorld();
    auto* obj = world->CreateGameObject("speaker");
    auto* source = obj->AddComponent<plat::AudioSource>();
    auto* player = obj->AddComponent<RandomSoundPlayer2000>();
    player->RandomIt();
    EXPECT_FALSE(source->IsPlaying());
    // The log would also show a sound that had started and already stopped.
    EXPECT_TRUE(world->State<plat::AudioLog>().events.empty());
}

}  // namespace
