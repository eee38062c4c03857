#pragma once
// A local backend on a loopback port for tests, with a peer world whose web
// client talks to it, plus raw-socket helpers for the failures the HTTP
// server cannot produce.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/backend/LocalBackend.h"
#include "apps/backend/TestDeployment.h"
#include "platform/core/World.h"
#include "platform/web/HttpClient.h"

namespace testing_support {

// A loopback port that nothing listens on: bound, then closed.
inline int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Accepts connections, reads the request head and closes without a byte of
// reply.
class ClosingServer {
public:
    ClosingServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        thread = std::thread([this] {
            while (!stop) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                char buffer[4096];
                std::string head;
                while (head.find("\r\n\r\n") == std::string::npos) {
                    pollfd q{c, POLLIN, 0};
                    if (::poll(&q, 1, 2000) <= 0) break;
                    ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    head.append(buffer, static_cast<size_t>(n));
                }
                ++accepted;
                ::close(c);
            }
        });
    }
    ~ClosingServer() {
        stop = true;
        thread.join();
        ::close(fd);
    }
    int port = 0;
    std::atomic<int> accepted{0};

private:
    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Steps frames while a request is in flight: game time stands still while
// the transport works (Frame(0)), and moves at the frame rate otherwise, so
// waits on the routine clock are exact. Real time is capped at five seconds
// per request.
inline bool StepUntil(plat::World& world, const std::function<bool()>& done, double maxGameSeconds = 120,
                      int realSecondsPerRequest = 5) {
    plat::web::HttpClient& client = world.State<plat::web::HttpClient>();
    const auto cap = std::chrono::seconds(realSecondsPerRequest);
    auto deadline = std::chrono::steady_clock::now() + cap;
    const double endTime = world.GetTime().TimeSeconds() + maxGameSeconds;
    while (!done()) {
        if (client.ActiveCount() > 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            client.WaitForActivity(10);
            world.Frame(0);
        } else {
            if (world.GetTime().TimeSeconds() > endTime) return false;
            deadline = std::chrono::steady_clock::now() + cap;
            world.Frame(world.FrameDt());
        }
    }
    return true;
}

// The value of a recorded request's field; "<absent>" without one.
inline std::string FieldOf(const backend::RecordedRequest& request, const std::string& name) {
    for (const auto& f : request.fields)
        if (f.name == name) return f.value;
    return "<absent>";
}
// The names of a recorded request's fields, in the order they were sent.
inline std::vector<std::string> FieldNames(const backend::RecordedRequest& request) {
    std::vector<std::string> out;
    for (const auto& f : request.fields) out.push_back(f.name);
    return out;
}

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend::LocalBackendOptions options;
        options.clock = [this] { return now.load(); };
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            backendLog.push_back(line);
        };
        std::string error;
        server = testing_support::StartLocalBackend(&error, options);
        ASSERT_TRUE(server) << error;
        settings = TestDeployment(server->Port());
        world = std::make_unique<plat::World>();
        world->MakeCurrent();
    }
    void TearDown() override { StopLocalBackend(server); }

    plat::web::HttpClient& Client() { return world->State<plat::web::HttpClient>(); }

    std::shared_ptr<plat::web::HttpRequest> Await(std::shared_ptr<plat::web::HttpRequest> request) {
        EXPECT_TRUE(StepUntil(*world, [&] { return request->Done(); })) << "request did not finish";
        return request;
    }

    // A form post to the backend with the token added last; the reply text.
    std::string Post(const std::string& path, std::vector<std::pair<std::string, std::string>> fields) {
        plat::web::Form form;
        for (auto& [k, v] : fields) form.Add(k, v);
        form.Add("token", kTestToken);
        auto request = Await(Client().PostForm(settings.backendBase + path, form));
        EXPECT_EQ(request->Result(), plat::web::HttpResult::Success) << path << ": " << request->Error();
        return request->Text();
    }
    std::string Get(const std::string& path) {
        auto request = Await(Client().Get(settings.backendBase + path));
        return request->Text();
    }
    // The lines the backend wrote to its own log.
    std::vector<std::string> BackendLog() {
        std::lock_guard lock(logMutex);
        return backendLog;
    }

    std::atomic<int64_t> now{1'767'225'600};  // 2026-01-01, moved by tests
    std::unique_ptr<backend::LocalBackend> server;
    game::DeploymentSettings settings;
    std::unique_ptr<plat::World> world;

private:
    std::mutex logMutex;
    std::vector<std::string> backendLog;
};

}  // namespace testing_support
