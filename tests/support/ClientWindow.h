#pragma once
// The game in the desktop client's window, for picture tests (CI runs them
// under Xvfb; without a display they skip), and the pictures they keep for a
// person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/World.h"
#include "platform/desktop/Codecs.h"
#include "platform/desktop/DesktopClient.h"

namespace testing_support {

// Keeps a picture where VAYLE_TEST_SHOTS names a folder, for a person to look at.
inline void Keep(const plat::desktop::RgbaImage& image, const std::string& name) {
    if (const char* dir = std::getenv("VAYLE_TEST_SHOTS"); dir && *dir) {
        std::filesystem::create_directories(dir);
        plat::desktop::WritePng(std::string(dir) + "/" + name, image);
    }
}

// The desktop client on `world` in a small window without sound; null, and
// the reason in `error`, where there is no display.
inline std::unique_ptr<plat::desktop::DesktopClient> OpenSmallClient(plat::World& world, std::string& error,
                                                                      int width = 480, int height = 270) {
    plat::desktop::ClientOptions c;
    c.width = width;
    c.height = height;
    c.audio = false;
    return plat::desktop::DesktopClient::Open(world, c, error);
}

// The fixture `Base` (whose `world` is the game's) with the desktop client
// on its world, stepped on the fixed clock; the test skips without a display.
template <class Base>
class WithDesktopClient : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        std::string error;
        client = OpenSmallClient(*this->world, error);
        if (!client) GTEST_SKIP() << "no display: " << error;
    }
    void TearDown() override {
        client.reset();
        Base::TearDown();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) client->Frame(1.0 / 60.0);
    }
    bool FramesUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            client->Frame(1.0 / 60.0);
        }
        return done();
    }
    // The picture of the next frame.
    plat::desktop::RgbaImage Picture() {
        client->Frame(1.0 / 60.0, true);
        return client->Captured();
    }

    std::unique_ptr<plat::desktop::DesktopClient> client;
};

}  // namespace testing_support
