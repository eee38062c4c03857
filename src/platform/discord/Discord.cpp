#include "platform/discord/Discord.h"

#include "platform/core/StateStore.h"

namespace plat::discord {

std::string_view ResultName(Result result) {
    switch (result) {
        case Result::Ok: return "Ok";
        case Result::NotRunning: return "NotRunning";
        case Result::InvalidClientId: return "InvalidClientId";
        case Result::NotFetched: return "NotFetched";
        case Result::InternalError: return "InternalError";
    }
    return "InternalError";
}

Result Connect(StateStore& states, ClientId clientId, CreateFlags flags, std::unique_ptr<Core>& out) {
    out.reset();
    const DiscordEnvironment* environment = states.Find<DiscordEnvironment>();
    if (!environment || !environment->connect) return Result::NotRunning;
    std::unique_ptr<Core> core;
    const Result result = environment->connect(clientId, flags, core);
    if (result == Result::Ok && core) out = std::move(core);
    return out ? Result::Ok : (result == Result::Ok ? Result::InternalError : result);
}

}  // namespace plat::discord
