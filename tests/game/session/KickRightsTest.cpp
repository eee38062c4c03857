// The administrator's kick is judged by the identity the session service
// verified, never by the rank a client writes on its own player: peers of one
// session on an in-process service whose account check answers from a table
// of account records, as the session server's check with the backend does.
#include <gtest/gtest.h>

#include <map>

#include "game/core/LangStrings.h"
#include "game/core/SenderRights.h"
#include "game/player/PlayerSupport.h"
#include "game/core/SessionIdentity.h"

using namespace playertest;
using game::LangStrings;
using game::UIStuff;

namespace {

// The records the service verifies each account against: name to rank.
const std::map<std::string, std::string> kRecords = {{"alice", "5"}, {"mallory", "5"}, {"root", "A"}};

net::InProcOptions VerifyingService() {
    net::InProcOptions options;
    options.core.verifier = [](const net::AuthValues& auth, const net::PlayerIdentity&) {
        const std::string user = auth.Get("username").value_or("");
        auto record = kRecords.find(user);
        if (record == kRecords.end()) return net::Rejected(net::ShutdownReason::CustomAuthenticationFailed);
        net::VerifyResult v;
        v.identity = game::MakeIdentity(user, record->second, record->second == "A", true);
        return v;
    };
    return options;
}

class KickRightsTest : public PlayerSessionTest {
protected:
    // Peers of a verifying session (or of the plain in-process one), each with
    // its own player; every player's networked rank is what its client wrote.
    void Join(bool verified, const std::vector<Account>& accounts) {
        if (verified) cluster = net::Cluster(VerifyingService());
        for (const Account& acc : accounts) {
            PlayerPeer& p = AddPeer(acc);
            plat::Ref<Player> own = SpawnOwn(p, {static_cast<float>(3 * players.size()), 0, 0},
                                   [&](Player& player) { player.rank = acc.rank; });
            ASSERT_TRUE(own);
            players.push_back(own);
            cluster.Step(3);
        }
        cluster.Step(4);
    }
    void Kick(PlayerPeer& from, const plat::Ref<Player>& target) {
        plat::CurrentWorldScope scope(*from.world);
        Player* copy = from.CopyOf(target);
        ASSERT_NE(copy, nullptr);
        copy->Rpc(&Player::RPC_Kick);
    }
    bool Kicked(PlayerPeer& p) {
        plat::CurrentWorldScope scope(*p.world);
        const bool panel = UIStuff::Get().errorPanel && UIStuff::Get().errorPanel->ActiveSelf();
        EXPECT_EQ(panel, p.world->GetPrefs().HasKey("KickedByAdmin")) << p.user;
        return p.world->GetPrefs().GetInt("KickedByAdmin", 0) == 1 && panel &&
               p.Text(UIStuff::Get().errorTitle) == LangStrings::Get().kickedByAdminTitle &&
               p.Text(UIStuff::Get().errorText) == LangStrings::Get().kickedByAdminMessage;
    }

    std::vector<plat::Ref<Player>> players;
};

TEST_F(KickRightsTest, ASelfWrittenRankCannotKickAndAVerifiedAdministratorCan) {
    // Mallory's client calls itself an administrator everywhere it can.
    Join(true, {{"alice"}, {"mallory", "A"}, {"root", "A"}});
    PlayerPeer& alice = *peers[0];
    PlayerPeer& mallory = *peers[1];
    PlayerPeer& root = *peers[2];
    {
        plat::CurrentWorldScope scope(*alice.world);
        ASSERT_EQ(alice.CopyOf(players[1])->rank.Get(), "A") << "the forged rank reached the other peers";
        auto verified = alice.R().GetPlayerIdentity(players[1]->Object()->InputAuthority());
        ASSERT_TRUE(verified && verified->verified);
        EXPECT_EQ(game::RankClaimOf(*verified), "5");
    }
    Kick(mallory, players[0]);
    cluster.Step(4);
    EXPECT_FALSE(Kicked(alice)) << "a self-written rank kicked a player";

    Kick(root, players[0]);
    cluster.Step(4);
    EXPECT_TRUE(Kicked(alice));
    EXPECT_FALSE(Kicked(mallory)) << "the kick applies to the kicked player's client only";
    EXPECT_FALSE(Kicked(root));
}

TEST_F(KickRightsTest, WithoutVerifiedIdentitiesOnlyTheLocalAccountRecordCarriesTheRank) {
    Join(false, {{"alice"}, {"bob", "A"}});
    PlayerPeer& alice = *peers[0];
    PlayerPeer& bob = *peers[1];
    // Bob's own record says "A", but a remote sender's right cannot be known here.
    Kick(bob, players[0]);
    cluster.Step(4);
    EXPECT_FALSE(Kicked(alice));

    struct Case {
        const char* rank;
        bool local;
        bool carries;
    };
    const Case cases[] = {{"A", true, true}, {"5", true, false}, {"A", false, false}};
    for (const Case& c : cases) {
        plat::CurrentWorldScope scope(*bob.world);
        game::AccountInfo::Get().rank = c.rank;
        net::RpcInfo info;
        info.source = c.local ? bob.R().LocalPlayer() : alice.R().LocalPlayer();
        info.isLocal = c.local;
        EXPECT_EQ(game::SenderHasRank(bob.R(), info, "A"), c.carries) << c.rank << (c.local ? " local" : " remote");
    }
}

}  // namespace
