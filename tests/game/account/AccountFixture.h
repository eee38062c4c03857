#pragma once
// A game peer on the start-up scene (so the interface registry is filled),
// a local backend on loopback, and a test component that runs requests
// under the shared conventions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/backend/BackendFixture.h"
#include "apps/backend/Endpoints.h"
#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "game/account/BackendRequest.h"
#include "game/account/BackendSettings.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "support/GameUi.h"
#include "support/GameWorld.h"

namespace testing_support {

// Runs each request in its own routine and keeps what came back, with the
// game time of every attempt.
class Requester : public plat::Component {
public:
    game::BackendChannel channel;
    std::vector<game::BackendReply> replies;
    std::vector<double> attempts;

    void Send(game::BackendRequest request) { StartRoutine(Act(std::move(request))); }

private:
    plat::Routine Act(game::BackendRequest request) {
        auto build = request.buildForm;
        request.buildForm = [this, build](plat::web::Form& form) {
            attempts.push_back(plat::World::CurrentRef().GetTime().TimeSeconds());
            return build ? build(form) : true;
        };
        replies.push_back(co_await channel.Run(std::move(request)));
    }
};

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = testing_support::StartLocalBackend(&error);
        ASSERT_TRUE(server) << error;
        world = MakeGameWorld();
        ASSERT_TRUE(world->LoadSceneNow("Startup"));
        world->Step(1);
        auto& device = world->App().device;
        device.uniqueIdentifier = kTestDevice;
        device.model = "TestModel";
        device.operatingSystem = "TestOS 1.0";
        device.isDebugBuild = false;
        device.isEditor = false;
        ASSERT_TRUE(game::BackendSettings::Get().Use(TestDeployment(server->Port()), kTestCosts))
            << game::BackendSettings::Get().loadError;
        requester = world->CreateGameObject("Requester")->AddComponent<Requester>();
    }
    void TearDown() override { StopLocalBackend(server); }

    // A request whose form is the given fields; without any, the endpoint's
    // own field list with placeholder values. Downloads take any text.
    static game::BackendRequest Request(const game::Endpoint& endpoint,
                                        std::vector<std::pair<std::string, std::string>> fields = {}) {
        game::BackendRequest r;
        r.endpoint = endpoint;
        r.status = "Working...";
        if (!endpoint.post) r.success = game::SuccessRule::Any;
        if (fields.empty() && endpoint.post) {
            if (const auto* known = backend::FindEndpoint(endpoint.path))
                for (auto name : known->fields) fields.emplace_back(std::string(name), "x");
        }
        r.buildForm = [fields](plat::web::Form& form) {
            for (const auto& [k, v] : fields) form.Add(k, v);
            return true;
        };
        return r;
    }
    // Sends on the test component and steps until its reply is in.
    const game::BackendReply& SendAndWait(game::BackendRequest request, Requester* on = nullptr) {
        plat::Ref<Requester> r(on ? on : requester.Get());
        size_t before = r->replies.size();
        r->Send(std::move(request));
        EXPECT_TRUE(StepUntil(*world, [&] { return r->replies.size() > before; }, 300)) << "no reply";
        static const game::BackendReply none;
        return r->replies.size() > before ? r->replies.back() : none;
    }

    std::string ErrorTitle() const { return TextOf(game::UIStuff::Get().errorTitle); }
    std::string ErrorMessage() const { return TextOf(game::UIStuff::Get().errorText); }
    std::string Notification() const { return TextOf(game::UIStuff::Get().notificationText); }
    bool LoadingShown() const {
        auto* panel = game::UIStuff::Get().loadingPanel.Get();
        return panel && panel->ActiveSelf();
    }
    std::string LoadingStatus() const { return TextOf(game::UIStuff::Get().loadingState); }
    const game::LangStrings& Strings() const { return game::LangStrings::Get(); }

    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<plat::World> world;
    plat::Ref<Requester> requester;
};

}  // namespace testing_support
