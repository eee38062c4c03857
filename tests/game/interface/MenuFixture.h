#pragma once
// Peers that reach the real menu scene the way a logged-in player does: the
// start-up scene's session manager is switched on, refreshes the account
// against the local backend on loopback and loads the menu through a
// "MainMenu#" session. Several peers share one in-process session service;
// tests press the menu's buttons through the UI driver.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendIdentity.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "game/interface/UICaller.h"
#include "platform/net/Cluster.h"
#include "platform/net/NetworkRunner.h"
#include "platform/ui/Driver.h"
#include "support/GamePeers.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

namespace menutest {

struct Peer : testing_support::GamePeer {
    plat::net::NetworkRunner* Runner() const { return game::CommonVars::Get().netRunner.Get(); }
    std::string Scene() const { return world->ActiveScene().name; }
};

class MenuTest : public testing_support::GamePeersTest<Peer> {
protected:
    void TearDown() override {
        for (auto& p : peers) p->ui.reset();
        peers.clear();
        if (server) server->Stop();
    }

    // A logged-in (or offline) peer in the menu, with no session running.
    // `edit` changes the backend's record of the account before the login;
    // an account the backend already holds logs in again as it is stored.
    Peer& AddPeer(const std::string& user, bool offline = false, const std::string& emotes = "Wave,Point&Wave,Point",
                  const std::function<void(backend::Account&)>& edit = {}) {
        Peer& peer = NewPeer(user, peers.size() + 1);
        peer.world->GetPrefs().SetInt("Language", 2);
        EXPECT_TRUE(peer.world->LoadSceneNow("Startup"));
        UseTheBackend();
        game::AccountInfo& account = game::AccountInfo::Get();
        bool wakes = offline;  // whether "Continue" opens the start menu
        if (offline) {
            account.offlineMode = true;
        } else {
            const std::optional<backend::Account> stored = server->AccountNamed(user);
            backend::Account a;
            if (stored) {
                a = *stored;
            } else {
                a.id = "ID-" + user;
                a.username = user;
                a.email = user + "@example.invalid";
                a.rank = "1000";
                a.equipped = "M,red,red,red,red,red,None&&&";
                a.emotes = emotes;
                if (edit) edit(a);
                // This install's device is one the account logged in from, as after a
                // login: in both forms the forms carry, the hashed device and the
                // development build's stand-in for it.
                const auto device = game::BackendIdentity::HashedDeviceId();
                const auto standIn = game::BackendIdentity::DeviceIdFor(user);
                EXPECT_TRUE(device && standIn);
                EXPECT_TRUE(server->Seed(a, {device.value_or(""), standIn.value_or("")}));
            }
            wakes = a.equipped.substr(0, a.equipped.find('&')).find(',') != std::string::npos;
            account.id = a.id;
            account.username = user;
            account.emotes = stored ? a.emotes : emotes;
            for (auto [k, v] : {std::pair{"username", user}, {"password", a.id}, {"game_name", std::string("Vayle")},
                                {"token", std::string(testing_support::kTestToken)}})
                account.authValues.Add(k, v);
        }
        game::CommonVars::Get().nextLevel = "Scenes/Levels/Level 0";
        // The hand-over of a successful login: the runner and the session
        // manager of the start-up scene come on.
        for (const char* name : {"NetworkRunner", "NetManager"})
            if (plat::GameObject* o = Find(*peer.world, name)) o->SetActive(true);
        peer.ui = std::make_unique<plat::ui::Driver>(*peer.world);
        EXPECT_TRUE(RunUntil(peer, [&] { return testing_support::MenuOpen(*peer.world); })) << "the menu did not open";
        // A player with a character (or offline) presses "Continue" to the start
        // menu; a new player's "Continue" leads to the first run, which its tests press.
        if (wakes) {
            EXPECT_TRUE(RunUntil(peer, [&] { return testing_support::StartMenuShown(*peer.world); }))
                << "the start menu did not open";
        }
        return peer;
    }

    static plat::GameObject* Find(plat::World& world, const std::string& name) {
        return testing_support::FindEvenInactive(world, name);
    }

    bool InSession(Peer& p, const std::string& scene) {
        return RunUntil(p, [&] { return testing_support::InSessionOn(*p.world, scene); });
    }

    void Frames(int n) { cluster.Step(n); }

    bool Click(Peer& p, const std::string& path) {
        p.world->MakeCurrent();
        return p.ui->Click(path);
    }
    std::string SessionName(Peer& p) {
        p.world->MakeCurrent();
        return p.Runner() ? p.Runner()->Session().name : std::string();
    }
};

}  // namespace menutest
