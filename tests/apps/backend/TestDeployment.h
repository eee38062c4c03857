#pragma once
// Deployment settings for tests: obviously fake values with the shapes a
// deployment needs, pointed at a local backend on a loopback port. The salts
// have cost 4 so hashing stays cheap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/backend/LocalBackend.h"
#include "game/account/DeploymentSettings.h"

namespace testing_support {

inline constexpr const char* kTestToken = "TEST&token=+%$/#~|not-a-real-secret_0123456789abcdefghijklmnopqrstuvwxyz";
inline constexpr const char* kTestDevice = "TESTDEVICE0001";
inline constexpr const char* kTestModel = "TestModel (TestOS 1.0)";
inline constexpr game::SaltCosts kTestCosts{4, 4};

inline game::DeploymentSettings TestDeployment(int port) {
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    game::DeploymentSettings s;
    s.backendBase = origin;
    s.token = kTestToken;
    s.saltA = "$2a$04$TestSaltForDeviceIdsAu";
    s.saltB = "$2a$04$TestSaltForPasswordsBe";
    s.pepperA = "test-pepper-A-xxxxxxxxxxxxxxxx";
    s.pepperB = "test-pepper-B-xxxxxxxxxxxxxxxxxxxxx";
    s.pepperC = "test-pepper-C-xxxxxxxxxxxxxxxxxxxxxxxx";
    s.pepperD = "test pepper D xxxxxxxxxxxxxxxxxxxxxxxx";
    s.gameName = "VayleTest";
    s.gameVersionLink = origin + "/files/version.txt";
    s.debugVersionPassLink = origin + "/files/debug.txt";
    s.newsLink = origin + "/files/news.txt";
    s.discountedSkinsLink = origin + "/files/discounts.txt";
    s.avatarOrigin = origin;
    s.defaultAvatarLink = origin + "/avatars/default.glb";
    s.contactAddress = "developer@example.invalid";
    s.devlogName = "Test Devlog";
    return s;
}

// A local backend with the test token on a free loopback port; empty (and
// the reason in `error`) when it cannot start.
inline std::unique_ptr<backend::LocalBackend> StartLocalBackend(std::string* error,
                                                                backend::LocalBackendOptions options = {}) {
    options.token = kTestToken;
    auto server = std::make_unique<backend::LocalBackend>(options);
    if (!server->Start(error)) return nullptr;
    return server;
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Stops a started backend after checking that no request broke its rules.
inline void StopLocalBackend(std::unique_ptr<backend::LocalBackend>& server) {
    if (!server) return;
    EXPECT_TRUE(server->Violations().empty()) << Joined(server->Violations());
    server->Stop();
}

}  // namespace testing_support
