// "Level 12" as it ships: its exit doors are placed locked and give way one
// minute after the level opens, for every player in the session.
#include "LevelPeers.h"

#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "support/GameUi.h"

namespace levelrules {
namespace {

const char* const kExits[] = {"ExitDoor North", "ExitDoor South", "ExitDoor East", "ExitDoor West"};

class MinuteLockTest : public LevelPeersTest {
protected:
    // How many of the hall's exits are locked on the peer.
    static int LockedExits(Peer& p) {
        int locked = 0;
        for (const char* name : kExits) {
            Item* exit = p.ItemNamed(name);
            EXPECT_NE(exit, nullptr) << name;
            if (exit && p.In([&] { return exit->locked.Get(); })) ++locked;
        }
        return locked;
    }
};

TEST_F(MinuteLockTest, TheHallsExitsOpenAMinuteAfterTheLevelOpensForEveryPlayer) {
    Peer& first = AddPeer("first");
    Peer& second = AddPeer("second");
    Join(first, "Level 12");
    Join(second, "Level 12");
    UntilTheRoundsRun();
    for (Peer* p : {&first, &second}) EXPECT_EQ(LockedExits(*p), 4) << p->user;

    Item& north = *second.ItemNamed("ExitDoor North");
    Use(second, north, {0, 0, -1.2f});
    second.In([&] {
        EXPECT_EQ(testing_support::TextOf(game::UIStuff::Get().notificationText),
                  game::LangStrings::Get().notifThisDoorIsLocked);
        EXPECT_FALSE(CommonVars::Get().died);
    });

    Seconds(40);  // some fifty seconds after the level opened
    for (Peer* p : {&first, &second}) EXPECT_EQ(LockedExits(*p), 4) << p->user;
    Seconds(14);
    for (Peer* p : {&first, &second}) EXPECT_EQ(LockedExits(*p), 0) << p->user;

    Use(second, north, {0, 0, -1.2f});
    second.In([&] {
        CommonVars& vars = CommonVars::Get();
        EXPECT_TRUE(vars.died) << "the round is won";
        EXPECT_TRUE(vars.nextLevel == "Scenes/Levels/Level 19" || vars.nextLevel == "Scenes/Levels/Level 69")
            << vars.nextLevel;
    });
    first.In([&] { EXPECT_FALSE(CommonVars::Get().died) << "the exit ends only its user's round"; });
}

}  // namespace
}  // namespace levelrules
