#include "platform/discord/StandInDiscord.h"

#include <map>
#include <vector>

#include "platform/core/StateStore.h"

namespace plat::discord {

struct StandInDiscord::Shared {
    bool running = true;
    std::optional<User> user;
    uint64_t userVersion = 0;  // rises with every log-in or log-out
    uint64_t nextConnection = 1;
    struct Shown {
        ClientId clientId = 0;
        std::optional<Activity> activity;
    };
    std::map<uint64_t, Shown> connections;  // by connection serial
};

// One game's connection: its activity manager and user manager in one.
class StandInDiscord::Connection final : public Core, public ActivityManager, public UserManager {
public:
    Connection(std::shared_ptr<Shared> s, ClientId clientId) : shared(std::move(s)), serial(shared->nextConnection++) {
        shared->connections[serial].clientId = clientId;
    }
    ~Connection() override { shared->connections.erase(serial); }

    ActivityManager& GetActivityManager() override { return *this; }
    UserManager& GetUserManager() override { return *this; }

    void UpdateActivity(const Activity& activity, std::function<void(Result)> done) override {
        pendingActivities.push_back({activity, std::move(done)});
    }

    Result GetCurrentUser(User& out) const override {
        if (!known) return Result::NotFetched;
        out = *known;
        return Result::Ok;
    }

    Subscription OnCurrentUserUpdate(std::function<void()> handler) override {
        auto entry = std::make_shared<Listener>(Listener{std::move(handler), true, 0});
        listeners->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<Listener>>> list = listeners;
        return Subscription([list, entry] {
            entry->alive = false;
            if (auto l = list.lock()) std::erase(*l, entry);
        });
    }

    Result RunCallbacks() override {
        if (!shared->running) return Result::NotRunning;
        DeliverActivities();
        DeliverUser();
        return Result::Ok;
    }

private:
    struct PendingActivity {
        Activity activity;
        std::function<void(Result)> done;
    };
    struct Listener {
        std::function<void()> handler;
        bool alive;
        uint64_t heard;  // the user version it last heard; 0: none
    };

    void DeliverActivities() {
        auto pending = std::move(pendingActivities);
        pendingActivities.clear();
        for (auto& p : pending) {
            shared->connections[serial].activity = p.activity;
            if (p.done) p.done(Result::Ok);
        }
    }

    // Everyone hears a new user; a listener that came later hears the one
    // already known.
    void DeliverUser() {
        if (knownVersion != shared->userVersion) {
            knownVersion = shared->userVersion;
            known = shared->user;
        }
        if (!known) return;
        auto snapshot = *listeners;
        for (auto& listener : snapshot) {
            if (!listener->alive || listener->heard == knownVersion) continue;
            listener->heard = knownVersion;
            listener->handler();
        }
    }

    std::shared_ptr<Shared> shared;
    uint64_t serial;
    std::vector<PendingActivity> pendingActivities;
    std::optional<User> known;
    uint64_t knownVersion = 0;
    std::shared_ptr<std::vector<std::shared_ptr<Listener>>> listeners =
        std::make_shared<std::vector<std::shared_ptr<Listener>>>();
};

StandInDiscord::StandInDiscord() : shared(std::make_shared<Shared>()) {}

void StandInDiscord::Install(StateStore& states) const {
    std::shared_ptr<Shared> s = shared;
    states.Get<DiscordEnvironment>().connect = [s](ClientId clientId, CreateFlags,
                                                   std::unique_ptr<Core>& out) -> Result {
        if (!s->running) return Result::NotRunning;
        if (clientId <= 0) return Result::InvalidClientId;
        out = std::make_unique<Connection>(s, clientId);
        return Result::Ok;
    };
}

void StandInDiscord::SetRunning(bool running) { shared->running = running; }
bool StandInDiscord::Running() const { return shared->running; }

void StandInDiscord::SetCurrentUser(std::optional<User> user) {
    shared->user = std::move(user);
    shared->userVersion += 1;
}

std::optional<Activity> StandInDiscord::ActivityOf(ClientId clientId) const {
    for (const auto& [serial, shown] : shared->connections)
        if (shown.clientId == clientId && shown.activity) return shown.activity;
    return std::nullopt;
}

size_t StandInDiscord::Connections() const { return shared->connections.size(); }

}  // namespace plat::discord
