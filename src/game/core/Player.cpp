#include "game/core/Player.h"

namespace game {

Player::Player() {
    DeclareRpc("RPC_Hit", &Player::RPC_Hit);
    DeclareRpc("RPC_HPChanged", &Player::RPC_HPChanged);
    DeclareRpc("RPC_ShowNotification", &Player::RPC_ShowNotification);
    DeclareRpc("RPC_Kick", &Player::RPC_Kick);
    DeclareRpc("RPC_StartingEffect", &Player::RPC_StartingEffect);
    DeclareRpc("RPC_Emote", &Player::RPC_Emote);
    DeclareRpc("RPC_SkipStandingAnimation", &Player::RPC_SkipStandingAnimation);
}

plat::Routine Player::UnFreeze() { co_return; }
void Player::SetCameraRotationLockState(bool) {}
void Player::TeleportTo(plat::Vector3 where, plat::Quaternion whatRotation) {
    teleportPos = where;
    teleportRot = whatRotation;
    doTeleportation = true;
}
void Player::AddChips(int) {}
void Player::Won(bool) {}
void Player::RPC_Hit(float, plat::Vector3, plat::net::RpcInfo) {}
void Player::RPC_HPChanged() {}
void Player::RPC_ShowNotification(std::string, bool, bool, plat::net::RpcInfo) {}
void Player::RPC_Kick(plat::net::RpcInfo) {}
void Player::RPC_StartingEffect() {}
void Player::RPC_Emote(int32_t) {}
void Player::RPC_SkipStandingAnimation() {}

}  // namespace game
