// "Level 4" as it ships: its office terminal switches the player into the
// terminal view, where the terminal chat talks on the terminals' own channel,
// apart from the main chat; the cancel key leaves the view.
#include "LevelPeers.h"

#include "game/interface/ChatBubbleBehavior.h"
#include "game/interface/ChatLogBehavior.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Text.h"

namespace levelrules {
namespace {

constexpr const char* kView = "Terminal View";
constexpr const char* kTerminalChat = "Terminal View/TerminalChat/Panel";
constexpr const char* kMainChat = "Level Interface/Chat/Panel";

class TerminalChatTest : public LevelPeersTest {
protected:
    // The lines of a chat panel's log, in their order.
    static std::vector<std::string> Lines(Peer& p, const std::string& panel) {
        return p.In([&] {
            std::vector<std::string> out;
            plat::ui::Driver ui(*p.world);
            if (plat::GameObject* content = ui.Find(panel + "/Window/Log/Viewport/Content"))
                for (plat::Transform* t : content->transform.Children())
                    if (t->gameObject->GetComponent<game::ChatBubbleBehavior>())
                        if (auto* text = t->gameObject->GetComponent<plat::ui::Text>()) out.push_back(text->PlainText());
            return out;
        });
    }
    static bool Holds(const std::vector<std::string>& lines, const std::string& what) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(what) != std::string::npos; });
    }
    static std::string ChannelOf(Peer& p, const std::string& panel) {
        return p.In([&] {
            plat::GameObject* log = plat::ui::Driver(*p.world).Find(panel + "/Window/Log");
            auto* behaviour = log ? log->GetComponent<game::ChatLogBehavior>() : nullptr;
            return behaviour ? behaviour->ChannelName : std::string("<no log>");
        });
    }
    static bool ViewOn(Peer& p) {
        return p.In([&] {
            plat::GameObject* view = testing_support::FindEvenInactive(*p.world, kView);
            return view && view->ActiveInHierarchy() && CommonVars::Get().usingTerminal;
        });
    }
    // At the terminal, as a player walks up to it and presses the use key.
    void EnterTheTerminal(Peer& p) {
        Item* terminal = p.ItemNamed("OfficeTerminal");
        ASSERT_NE(terminal, nullptr);
        Use(p, *terminal, {0, 0, -1.2f}, 0.25f);
        ASSERT_TRUE(ViewOn(p)) << p.user << " is in the terminal view";
        ASSERT_TRUE(cluster.RunUntil([&] { return ChannelOf(p, kTerminalChat) == "Level-4-Terminal"; }, 600))
            << p.user << "'s terminal chat joins the terminals' channel";
    }
    // Clicks the terminal chat's field, types the line and presses Enter.
    void TypeAtTheTerminal(Peer& p, const std::string& line) {
        const std::string field = std::string(kTerminalChat) + "/Input/Field/InputField";
        p.In([&] {
            plat::ui::Driver ui(*p.world);
            ASSERT_TRUE(ui.Visible(field));
            ASSERT_TRUE(ui.Click(field));
            ASSERT_TRUE(ui.Type(field, line));
            p.world->GetInput().QueueKey(KeyCode::Return, true);
            p.world->Step(1);
            p.world->GetInput().QueueKey(KeyCode::Return, false);
            p.world->Step(1);
        });
    }
};

TEST_F(TerminalChatTest, ALineTypedAtTheTerminalReachesTheOtherTerminalAndNotTheMainChat) {
    Peer& ann = AddPeer("ann", "No Car Default", true);
    Peer& bob = AddPeer("bob", "No Car Default", true);
    Join(ann, "Level 4");
    Join(bob, "Level 4");
    UntilTheRoundsRun();
    ASSERT_TRUE(cluster.RunUntil(
        [&] { return ChannelOf(ann, kMainChat) == "Global" && ChannelOf(bob, kMainChat) == "Global"; }, 600));
    EXPECT_FALSE(ViewOn(ann));

    EnterTheTerminal(ann);
    EnterTheTerminal(bob);
    TypeAtTheTerminal(ann, "anyone at a terminal?");
    ASSERT_TRUE(cluster.RunUntil([&] { return Holds(Lines(bob, kTerminalChat), "anyone at a terminal?"); }, 600));
    EXPECT_TRUE(Holds(Lines(ann, kTerminalChat), "anyone at a terminal?"));
    Seconds(1);
    for (Peer* p : {&ann, &bob}) EXPECT_FALSE(Holds(Lines(*p, kMainChat), "anyone at a terminal?")) << p->user;

    // The cancel key leaves the view and gives the player back.
    Tap(ann, KeyCode::Escape);
    EXPECT_FALSE(ViewOn(ann));
    ann.In([&] {
        EXPECT_FALSE(plat::ui::Driver(*ann.world).Visible(kTerminalChat));
        EXPECT_TRUE(ann.Mine()->gameObject->ActiveSelf());
    });
    EXPECT_TRUE(ViewOn(bob)) << "the other player stays at the terminal";
}

}  // namespace
}  // namespace levelrules
