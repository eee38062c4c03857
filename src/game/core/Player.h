#pragma once
// The networked avatar of one player in a level session: its shared state,
// its entry on every peer, the round's countdown and start, health, death,
// the win and the kick.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/Animator.h"
#include "game/world/EyeState.h"
#include "platform/core/Assets.h"
#include "platform/core/Event.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace plat {
class CharacterController;
class Collider;
class World;
}  // namespace plat

namespace game {

class ControllerKCC;
class Eye;
class FollowButDontRotateLOL;
class PlayerVehicle;
class RandomSoundPlayer2000;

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

    // ---- scene values ----
    plat::TemplateRef playerScoreboardName;
    plat::Ref<plat::ui::Text> usernameText, rankText;
    plat::Ref<plat::ui::Image> hpBar;
    plat::Ref<plat::GameObject> hitEffect, startingEffect;
    std::vector<plat::AssetRef<plat::ui::Sprite>> profilePics, platformIcons;
    std::vector<plat::Ref<plat::GameObject>> destroyWhenNotMyPlayer;
    plat::Ref<plat::Animator> myAnimator;
    // The avatar's pocket models that other peers show for carried items.
    plat::Ref<plat::GameObject> almondWaterPocket, flashlightPocket;
    float gameReadyCountdownNum = 7;

    // ---- per peer ----
    plat::net::PlayerRef myRef;
    plat::Vector3 posToSpawnToPosition;
    plat::Quaternion posToSpawnToRotation = plat::Quaternion::Identity();
    float gameReadyCountdown = -0.1f;
    float beforeHP = 100;
    bool notFirstHit = false;
    bool isSocialSpace = false;
    bool damageCooldown = false;
    bool rotationLocked = false;
    plat::Quaternion lastRotation = plat::Quaternion::Identity();
    plat::Quaternion lastCamRotation = plat::Quaternion::Identity();
    plat::Vector3 teleportPos;
    plat::Quaternion teleportRot = plat::Quaternion::Identity();
    bool doTeleportation = false;
    // Where the player got into its seat; standing up puts it back there.
    plat::Vector3 carDoorPos;
    plat::Quaternion carDoorRot = plat::Quaternion::Identity();
    bool spawned = false;
    plat::Ref<plat::GameObject> scoreboardName;
    // Seats: the car sat in (found from the seat), the 1 s after every entry
    // or exit, a stand-up not yet done, the first entry of "Level 69".
    plat::Ref<plat::net::NetworkBehaviour> theCarImIn;
    bool carExitEntranceCooldown = false;
    bool wasInACar = false;
    bool alreadyStartedLevel69 = false;
    // What blocks the way from the car to a door.
    plat::LayerMask blockables{1u};

    // Found when the component is enabled.
    plat::Ref<plat::CharacterController> kcc;
    plat::Ref<ControllerKCC> controllerKCC;
    plat::Ref<plat::Collider> myCollider;
    plat::Ref<RandomSoundPlayer2000> hitSound;
    plat::Ref<plat::Transform> cameraTransform;

    // The HUD eye on this object, which puts itself here when it is created.
    plat::Ref<Eye> eye;
    // Answered by the world's components on this object: the eye shows a
    // state (Eye.Be); the inventory shows the pockets that a remote
    // player's counts call for while the player is dressed.
    plat::Event<EyeState> eyeBe;
    plat::Event<> showPockets;
    // The local player died (the inventory leaves its dark area).
    plat::Event<> diedHere;

    // The local player of this peer (set at entry; empty once it is gone).
    static Player* Local();

    plat::Routine UnFreeze();
    void StartUnFreeze() { StartRoutine(UnFreeze()); }
    void SetCameraRotationLockState(bool locked);
    void TeleportTo(plat::Vector3 where, plat::Quaternion whatRotation);
    void AddChips(int howMuch);
    // The chips a pile's charge gives: rounded up, NaN and below zero give
    // none, too large saturates.
    static int32_t ChipsOfCharge(float charge);
    void Won(bool skipTheWinPanel);
    plat::Routine DespawnAfter2Or4Seconds(bool four);
    plat::Routine DoDamageCooldown();

    // Remote calls.
    void RPC_Hit(float damage, plat::Vector3 enemyPos, plat::net::RpcInfo info);
    void RPC_HPChanged();
    void RPC_ShowNotification(std::string message, bool winMessage, bool dieMessage, plat::net::RpcInfo info);
    void RPC_Kick(plat::net::RpcInfo info);
    void RPC_StartingEffect();
    void RPC_Emote(int32_t which);
    void RPC_SkipStandingAnimation();
    void RPC_UpdateVisualForBeingInAVehicle();
    void RPC_EnterOrExitVehicle(bool enter, plat::Ref<plat::net::NetworkBehaviour> vehicle, uint8_t passengerNumber,
                                bool forced, bool assignAuth, bool hitMe, plat::net::RpcInfo info);
    void RPC_SleepInCar(std::string parent, std::string owner, plat::net::RpcInfo info);

    // ---- cars ----
    // The use key on a car: the seat is taken (or left) through the remote call.
    void EnterOrExitVehicle(bool enter, PlayerVehicle& vehicle, uint8_t passengerNumber);
    void TurnOnTheEngine(PlayerVehicle& vehicle, bool assignAuth, uint8_t passengerNumber);
    PlayerVehicle* TheCarImIn() const;
    // The first door of the car with a clear line from the car; none when
    // every door is blocked.
    plat::Transform* FreeDoor(PlayerVehicle& vehicle) const;
    // The remote player's name tag, when it has one.
    FollowButDontRotateLOL* NameTag() const;
    static constexpr float kHurtingExitSpeed = 5;

    // The one listener of "Fallback Camera" hears only while neither the local
    // player object nor a live car camera carries an enabled listener
    // (`leaving` is left out and its listener silenced: it is going).
    static void UpdateFallbackListener(plat::World& world, const Player* leaving = nullptr);

    // The rank tag's text, its colour for the named ranks, and the name tag.
    static std::string RankTagText(std::string_view rank);
    static std::optional<plat::Color> RankTagColor(std::string_view rank);
    static std::string SpecialRankTitle(std::string_view rank);
    // What a scoreboard row's "Username" child shows for a networked name.
    static std::string ScoreboardNameText(std::string_view name);
    // The place of the "Username" child among a row's children, as the row
    // template (Templates/UI/ScoreboardRow.json) builds it, and its text.
    static constexpr size_t kScoreboardUsernameChild = 1;
    static plat::ui::Text* ScoreboardRowUsername(plat::Transform& row);
    // The health stored in field 6 of the inventory string; 100 when absent or
    // not a whole number, clamped to 0..100.
    static float StoredHealth(std::string_view inventory);
    // The platform code of this build (nothing on builds that leave it unset).
    static std::optional<int32_t> PlatformCode(plat::World& world);

    // ---- hooks ----
    void OnEnable() override;
    void OnUpdate() override;
    void Spawned() override;
    void Despawned() override;
    void FixedUpdateNetwork() override;
    void PlayerLeft(plat::net::PlayerRef player) override;

    static void Describe(auto& t) {
        using P = Player;
        t.Field("playerScoreboardName", &P::playerScoreboardName);
        t.Field("usernameText", &P::usernameText).Field("rankText", &P::rankText).Field("hpBar", &P::hpBar);
        t.Field("hitEffect", &P::hitEffect).Field("startingEffect", &P::startingEffect);
        t.Field("profilePics", &P::profilePics).Field("platformIcons", &P::platformIcons);
        t.Field("destroyWhenNotMyPlayer", &P::destroyWhenNotMyPlayer);
        t.Field("myAnimator", &P::myAnimator);
        t.Field("almondWaterPocket", &P::almondWaterPocket).Field("flashlightPocket", &P::flashlightPocket);
        t.Field("gameReadyCountdownNum", &P::gameReadyCountdownNum);
        t.Field("blockables", &P::blockables);
        t.Method("UnFreeze", &P::StartUnFreeze);
    }

private:
    plat::Routine Dress();
    bool IsLocalPlayer() const;
    void SeatedFrame();
    void FindTheCarImIn();
    void EnterSeat(PlayerVehicle& vehicle, uint8_t seat, bool assignAuth);
    void LeaveSeat(PlayerVehicle& vehicle, bool forced, bool assignAuth, bool hitMe);
    void HandTheViewToTheCar(PlayerVehicle& vehicle);
    void PointCamerasAt(plat::Transform* camera);
    plat::Routine CarCooldown();
    void ShowJoined();
    void MakeScoreboardRow();
    void SetPlayersListCount(int count);
    static std::string LocalePrefix();

    plat::net::ChangeDetector changes;
    plat::WaitSeconds cooldown{0.5f};
    bool roundOver = false;  // this object's round already ended (death or win)
};

}  // namespace game
