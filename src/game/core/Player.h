#pragma once
// The networked avatar of one player in a level session: its shared state,
// its entry on every peer, the round's countdown and start, health, death,
// the win and the kick.
#include <cstdint>
#include <string>

#include "platform/core/Routine.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"

namespace game {

class Player : public plat::net::NetworkBehaviour {
public:
    Player();

    // Shared state, in state order.
    plat::net::NetProp<int32_t> score{this, "score"};
    plat::net::NetString<20> username{this, "username"};
    plat::net::NetString<10> rank{this, "rank"};
    plat::net::NetProp<float> hp{this, "hp", 100.0f};
    plat::net::NetProp<bool> gameStarted{this, "gameStarted"};
    plat::net::NetString<100> avatar{this, "avatar"};
    plat::net::NetProp<int32_t> pfp{this, "pfp"};
    plat::net::NetProp<int32_t> platform{this, "platform"};
    plat::net::NetString<64> inAVehicle{this, "inAVehicle"};
    plat::net::NetString<64> whoseVehicle{this, "whoseVehicle"};
    plat::net::NetProp<int32_t> myPassengerNum{this, "myPassengerNum"};

    // Per peer.
    plat::net::PlayerRef myRef;
    plat::Vector3 posToSpawnToPosition;
    plat::Quaternion posToSpawnToRotation = plat::Quaternion::Identity();
    bool spawned = false;
    plat::Vector3 teleportPos;
    plat::Quaternion teleportRot = plat::Quaternion::Identity();
    bool doTeleportation = false;

    plat::Routine UnFreeze();
    void SetCameraRotationLockState(bool locked);
    void TeleportTo(plat::Vector3 where, plat::Quaternion whatRotation);
    void AddChips(int howMuch);
    void Won(bool skipTheWinPanel);

    // Remote calls.
    void RPC_Hit(float damage, plat::Vector3 enemyPos, plat::net::RpcInfo info);
    void RPC_HPChanged();
    void RPC_ShowNotification(std::string message, bool winMessage, bool dieMessage, plat::net::RpcInfo info);
    void RPC_Kick(plat::net::RpcInfo info);
    void RPC_StartingEffect();
    void RPC_Emote(int32_t which);
    void RPC_SkipStandingAnimation();

    static void Describe(auto& t) { (void)t; }
};

}  // namespace game
