/*
 * Runs a networked player from entry to despawn. The owning peer fills in name, rank, skins and
 * health from the account, and each peer builds the name tag, avatar and scoreboard row from those
 * values. On the state authority, FixedUpdateNetwork turns changes of hp, inAVehicle and
 * gameStarted into RPCs that refresh the visuals. TeleportTo only leaves a request that a later
 * tick carries out. A round ends once, through RPC_Hit or Won, and both finish in
 * DespawnAfter2Or4Seconds. Sending an RPC may end the object's entry, hence the IsEntered checks
 * that follow.
 */
#include "game/core/Player.h"

#include <algorithm>
#include <cmath>

#include "game/core/AccountInfo.h"
#include "game/core/AvatarDresser.h"
#include "game/core/CommonVars.h"
#include "game/core/ControllerKCC.h"
#include "game/core/FollowButDontRotateLOL.h"
#include "game/core/PlayerVehicle.h"
#include "game/core/GameManager.h"
#include "game/core/InputManager.h"
#include "game/core/KCCCamera.h"
#include "game/core/LangStrings.h"
#include "game/core/LookAtMe.h"
#include "game/core/MouseLook.h"
#include "game/core/NetManager.h"
#include "game/core/ObjectSpawner.h"
#include "game/core/RandomSoundPlayer2000.h"
#include "game/core/SenderRights.h"
#include "game/core/UIStuff.h"
#include "game/core/UIStuffSetter.h"
#include "game/world/InventoryFields.h"
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/NetworkTransform.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Localization.h"
#include "platform/ui/RichText.h"

namespace game {

namespace net = plat::net;

namespace {

constexpr const char* kInfoFailed = "<color=red>PLAYER INFO FAILED TO LOAD</color>";
constexpr const char* kFallbackCamera = "Fallback Camera";

// This peer's local player.
struct LocalPlayerSlot {
    plat::Ref<Player> player;
};

// The first object of that name at or under `root`, depth-first.
plat::GameObject* FindNamed(plat::Transform& root, std::string_view name) {
    if (root.gameObject->Name() == name) return root.gameObject;
    for (plat::Transform* child : root.Children())
        if (auto* found = FindNamed(*child, name)) return found;
    return nullptr;
}

// Only the first object of that name is looked at: if it lacks the component the result is null,
// even when a later namesake has one.
template <class T>
T* FindNamedComponent(plat::Transform& root, std::string_view name) {
    plat::GameObject* o = FindNamed(root, name);
    return o ? o->GetComponent<T>() : nullptr;
}

// A sprite from a list by a peer-written index; none when out of range.
plat::AssetRef<plat::ui::Sprite> SpriteAt(const std::vector<plat::AssetRef<plat::ui::Sprite>>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return {};
    return list[static_cast<size_t>(index)];
}

// The object is activated before its particle systems are collected and played, since an inactive
// effect would show nothing.
void PlayEffect(plat::GameObject* effect) {
    if (!effect) return;
    if (!effect->ActiveSelf()) effect->SetActive(true);
    for (auto* particles : effect->GetComponentsInChildren<plat::ParticleSystem>()) particles->Play();
}

}  // namespace

Player::Player() {
    DeclareRpc("RPC_Hit", &Player::RPC_Hit);
    DeclareRpc("RPC_HPChanged", &Player::RPC_HPChanged);
    DeclareRpc("RPC_ShowNotification", &Player::RPC_ShowNotification);
    DeclareRpc("RPC_Kick", &Player::RPC_Kick);
    DeclareRpc("RPC_StartingEffect", &Player::RPC_StartingEffect);
    DeclareRpc("RPC_Emote", &Player::RPC_Emote);
    DeclareRpc("RPC_SkipStandingAnimation", &Player::RPC_SkipStandingAnimation);
    DeclareRpc("RPC_UpdateVisualForBeingInAVehicle", &Player::RPC_UpdateVisualForBeingInAVehicle);
    DeclareRpc("RPC_EnterOrExitVehicle", &Player::RPC_EnterOrExitVehicle);
    DeclareRpc("RPC_SleepInCar", &Player::RPC_SleepInCar);
}

// Null until Spawned has run for the player this peer has input authority over.
Player* Player::Local() { return plat::PeerState<LocalPlayerSlot>().player.Get(); }

bool Player::IsLocalPlayer() const { return IsEntered() && HasInputAuthority(); }

// ---------------------------------------------------------------------------
// Small rules

std::string Player::RankTagText(std::string_view rank) {
    // The rank is networked text, so it is escaped before it goes into a rich-text label; the red
    // E is markup of our own and is not.
    if (rank.empty() || rank == "0") return "<color=red>E</color>";
    return plat::ui::EscapeMarkup(std::string(rank));
}

// The comparison is case-sensitive, so "vip" has no colour. Callers leave the background as it is
// when nothing is returned.
std::optional<plat::Color> Player::RankTagColor(std::string_view rank) {
    if (rank == "A") return plat::Color{1, 0, 0, 1};
    if (rank == "VIP") return plat::Color{0, 1, 1, 1};
    if (rank == "PRO") return plat::Color{1, 0, 1, 1};
    if (rank == "ART") return plat::Color{1, 0.92156863f, 0.015686275f, 1};
    if (rank == "$") return plat::Color{0, 1, 0, 1};
    return std::nullopt;
}

// Covers the same five ranks as RankTagColor. MakeScoreboardRow writes the title only when that
// method gives a colour, so a new special rank needs an entry in both.
std::string Player::SpecialRankTitle(std::string_view rank) {
    if (rank == "A") return "Administrator";
    if (rank == "VIP") return "Very Important Player";
    if (rank == "PRO") return "Professional Player";
    if (rank == "ART") return "Community Artist";
    if (rank == "$") return "Donor";
    return "";
}

// The failure text contains a colour tag and must stay unescaped; a real name is escaped so that
// tags in it show as plain characters.
std::string Player::ScoreboardNameText(std::string_view name) {
    return name.empty() ? std::string(kInfoFailed) : plat::ui::EscapeMarkup(std::string(name));
}

// Finds the label by child position, not by name, so reordering the row's children breaks it.
plat::ui::Text* Player::ScoreboardRowUsername(plat::Transform& row) {
    plat::Transform* child = row.GetChild(kScoreboardUsernameChild);
    return child ? child->gameObject->GetComponent<plat::ui::Text>() : nullptr;
}

// A stored 250 becomes 100 and a stored -5 becomes 0; an inventory without a health value means
// full health.
float Player::StoredHealth(std::string_view inventory) {
    auto health = InventoryFields::Parse(inventory).health;
    return health ? static_cast<float>(std::clamp(*health, 0, 100)) : 100.0f;
}

// The result indexes platformIcons in Dress. No value means that Spawned leaves the platform field
// alone, while an unknown platform name gives 0. The two device flags are asked first and outrank
// the name.
std::optional<int32_t> Player::PlatformCode(plat::World& world) {
    const plat::DeviceInfo& device = world.App().device;
    if (device.isWebBuild) return std::nullopt;
    if (device.isAndroid) return 2;
    const std::string& p = device.platform;
    if (p == "WindowsPlayer" || p == "WindowsEditor") return 1;
    if (p == "Android") return 2;
    if (p == "OSXPlayer" || p == "IPhonePlayer" || p == "tvOS") return 3;
    if (p == "LinuxPlayer") return 4;
    if (p == "WebGLPlayer" || p == "PS4" || p == "PS5" || p == "XboxOne" || p == "Switch" || p == "Stadia")
        return std::nullopt;
    return 0;
}

std::string Player::LocalePrefix() {
    const std::string locale = plat::World::CurrentRef().State<plat::ui::Localization>().SelectedLocale();
    return locale == "Persian (fa)" ? "کاربر " : "";
}

// ---------------------------------------------------------------------------
// Enable, entry and the dressing

void Player::OnEnable() {
    plat::Transform& me = gameObject->transform;
    // Only a player without a parent is moved, so one that already sits under a car seat is not
    // pulled out of it.
    if (!me.Parent())
        if (plat::Transform* parent = CommonVars::Get().playersParent.Get()) me.SetParent(parent);
    // These references may stay empty when a component is absent, which is why later code tests
    // each before use.
    kcc.Reset(GetComponent<plat::CharacterController>());
    controllerKCC.Reset(GetComponent<ControllerKCC>());
    myCollider.Reset(GetComponent<plat::Collider>());
    hitSound.Reset(GetComponent<RandomSoundPlayer2000>());
    cameraTransform.Reset(me.Find("Camera Root/Look Root/Player Camera"));
}

// The order matters: the owner's networked values, the local registration, the first RPC, and then
// the name tag and scoreboard row that read those values.
void Player::Spawned() {
    plat::World& world = GetWorld();
    CommonVars& vars = CommonVars::Get();
    const AccountInfo& account = AccountInfo::Get();
    const bool mine = HasInputAuthority();

    changes = GetChangeDetector();
    if (mine) {
        // The account's values come first: every peer enters the object with
        // the state of the first message that this entry sends.
        if (!account.username.empty()) {
            username = account.username;
            rank = account.rank;
            avatar = account.equipped_skins.empty() ? std::string() : account.equipped_skins[0];
            pfp = account.profilePicture;
            if (auto code = PlatformCode(world)) platform = *code;
        }
        // Health is set even when the account has no user name; the name tag then shows the
        // failure text.
        hp = StoredHealth(account.inventory);
        vars.ourPlayer.Reset(this);
    } else {
        gameObject->SetTag("Untagged");
    }

    // With a stored health of 60, RPC_HPChanged sees a drop from 100. Its notFirstHit flag keeps
    // that first drop from playing the hit effects.
    beforeHP = 100;
    if (auto* bar = hpBar.Get()) bar->SetFillAmount(hp / 100.0f);

    // In a scene whose name contains "Social" the health bar is hidden, and the flag switches off
    // hits, chips and slow healing.
    if (world.ActiveScene().name.find("Social") != std::string::npos) {
        if (auto* bar = hpBar.Get())
            if (plat::Transform* parent = bar->GetTransform().Parent()) parent->gameObject->SetActive(false);
        isSocialSpace = true;
    }

    plat::Transform* firstChild = gameObject->transform.GetChild(0);
    auto disableProbe = [&] {
        if (firstChild)
            if (auto* probe = firstChild->gameObject->GetComponent<plat::ReflectionProbe>()) probe->SetEnabled(false);
    };
    // The lowest two quality levels do without the reflection probe. Other peers' players lose
    // theirs at every level, further down.
    if (world.App().qualityLevel <= 1) disableProbe();

    if (mine) {
        plat::PeerState<LocalPlayerSlot>().player.Reset(this);
        vars.died = false;
        vars.usingTerminal = false;
        Runner()->SetPlayerObject(Runner()->LocalPlayer(), Object());
        if (plat::Transform* cam = cameraTransform.Get()) {
            cam->gameObject->SetTag("MainCamera");
            if (auto* dresser = gameObject->GetComponent<AvatarDresser>()) dresser->SetFirstPerson();
            for (auto* look : world.FindObjectsOfType<LookAtMe>(true)) look->theCamera.Reset(cam);
        }
        Rpc(&Player::RPC_StartingEffect);
        // If the object left the session during the RPC, the rest of the set-up must not run.
        if (!IsEntered()) return;
    } else {
        // Objects listed in destroyWhenNotMyPlayer serve the owner alone, so they are removed from
        // other peers' players.
        disableProbe();
        for (auto& ref : destroyWhenNotMyPlayer)
            if (auto* o = ref.Get()) world.Destroy(o);
        if (auto* c = kcc.Get()) c->SetEnabled(true);
    }

    ShowJoined();
    MakeScoreboardRow();

    if (auto* list = UIStuff::Get().playersListText.Get()) UIStuff::SetCorrectFontFor(*list, true);
    gameReadyCountdown = gameReadyCountdownNum;
    StartRoutine(Dress());
    SetPlayersListCount(static_cast<int>(world.FindObjectsOfType<Player>().size()));
    spawned = true;
}

// Without a name there is no join notice, only the failure text on the tag. The name is escaped
// once and used for both tag and notice.
void Player::ShowJoined() {
    const std::string& name = username.Get();
    if (name.empty()) {
        SetText(usernameText, kInfoFailed);
    } else {
        const std::string safe = plat::ui::EscapeMarkup(name);
        SetText(usernameText, safe);
        UIStuff::ShowNotification(LocalePrefix() + "<color=yellow><b>" + safe + "</color>" +
                                  LangStrings::Get().notifPlayerJoined);
    }
    if (auto* text = rankText.Get()) {
        text->SetText(RankTagText(rank.Get()));
        if (plat::Transform* tag = text->GetTransform().Parent()) {
            if (auto colour = RankTagColor(rank.Get()))
                if (auto* bg = tag->gameObject->GetComponent<plat::ui::Image>()) bg->color = *colour;
            tag->gameObject->SetActive(true);
        }
    }
}

void Player::MakeScoreboardRow() {
    plat::World& world = GetWorld();
    plat::Transform* board = UIStuff::Get().leaderboard.Get();
    // Offline play hides the whole board and makes no row. scoreboardName then stays empty, and
    // Dress and Despawned allow for that.
    if (AccountInfo::Get().offlineMode) {
        if (board && board->Parent()) board->Parent()->gameObject->SetActive(false);
        return;
    }
    if (!board || !playerScoreboardName) return;
    plat::GameObject* row = world.Instantiate(playerScoreboardName.path, board);
    if (!row) return;
    scoreboardName.Reset(row);
    plat::Transform& r = row->transform;
    const std::string& name = username.Get();
    if (auto* text = ScoreboardRowUsername(r)) text->SetText(ScoreboardNameText(name));
    // A player whose name did not load cannot be reported from the row.
    if (name.empty())
        if (auto* report = FindNamedComponent<plat::ui::Button>(r, "Report Button")) report->interactable = false;
    if (auto* text = FindNamedComponent<plat::ui::Text>(r, "Rank")) text->SetText(RankTagText(rank.Get()));
    if (auto colour = RankTagColor(rank.Get())) {
        if (auto* bg = FindNamedComponent<plat::ui::Image>(r, "Rank BG")) bg->color = *colour;
        if (auto* special = FindNamedComponent<plat::ui::Text>(r, "Special Rank")) {
            special->SetText(SpecialRankTitle(rank.Get()));
            special->color = *colour;
        }
    }
}

void Player::SetPlayersListCount(int count) {
    SetText(UIStuff::Get().playersListText, LangStrings::Get().uiPlayersListTitle + std::to_string(count));
}

plat::Routine Player::Dress() {
    // An empty rank means the account values did not arrive, so the avatar and the two pictures
    // keep their defaults.
    if (!rank.Get().empty()) {
        if (auto* dresser = gameObject->GetComponent<AvatarDresser>()) dresser->ApplyCustomization(avatar.Get());
        if (plat::GameObject* row = scoreboardName.Get()) {
            if (auto* pic = FindNamedComponent<plat::ui::Image>(row->transform, "Profile Picture"))
                pic->sprite = SpriteAt(profilePics, pfp);
            if (auto* icon = FindNamedComponent<plat::ui::Image>(row->transform, "Platform Icon"))
                icon->sprite = SpriteAt(platformIcons, platform);
        }
    }
    if (HasInputAuthority()) {
        co_await plat::NextFrame{};
        // The owner's controllers are switched off while it is placed at the spawn point, and stay
        // off until UnFreeze or a teleport out of a car enables them.
        if (auto* c = kcc.Get()) c->SetEnabled(false);
        if (auto* k = controllerKCC.Get()) k->SetEnabled(false);
        gameObject->transform.SetPositionAndRotation(posToSpawnToPosition, posToSpawnToRotation);
        co_return;
    }
    showPockets.Invoke();
    // For another peer's player the seat is applied again after seven seconds. inAVehicle is read
    // after the wait, so a player who got out meanwhile is left alone.
    for (int i = 0; i < 7; ++i) co_await plat::WaitSeconds{1.0f};
    if (IsEntered() && !inAVehicle.Get().empty()) Rpc(&Player::RPC_UpdateVisualForBeingInAVehicle);
}

// ---------------------------------------------------------------------------
// Ticks and frames

void Player::FixedUpdateNetwork() {
    // Two gates split the tick: teleports and change notices need state authority, while healing,
    // the fall rescue and the start countdown further down also need input authority.
    if (!HasStateAuthority()) return;
    CommonVars& vars = CommonVars::Get();
    const float dt = Runner()->DeltaTime();

    if (doTeleportation) {
        // The controllers and the collider were off in the car and have to be on again before the
        // controller is teleported.
        if (wasInACar) {
            if (auto* c = kcc.Get()) c->SetEnabled(true);
            if (auto* k = controllerKCC.Get()) k->SetEnabled(true);
            if (auto* col = myCollider.Get()) col->SetEnabled(true);
            wasInACar = false;
        }
        if (auto* c = kcc.Get()) {
            c->Teleport(teleportPos);
            c->SetLookRotation(teleportRot);
            c->SetShape(plat::CapsuleShape{0.25f, 1.85f});
        } else {
            gameObject->transform.SetPositionAndRotation(teleportPos, teleportRot);
        }
        // The networked transform is given the same pose as a teleport, not as ordinary movement.
        if (auto* t = GetComponent<net::NetworkTransform>())
            t->Teleport(gameObject->transform.Position(), gameObject->transform.Rotation());
        if (auto* setter = UIStuff::Get().code.Get()) setter->FadeIn();
        doTeleportation = false;
    }

    // Each changed field is passed on as an RPC; the loop stops as soon as one of them has ended
    // the object's entry.
    for (std::string_view changed : changes.DetectChanges()) {
        if (changed == "hp") Rpc(&Player::RPC_HPChanged);
        else if (changed == "inAVehicle") Rpc(&Player::RPC_UpdateVisualForBeingInAVehicle);
        else if (changed == "gameStarted") Rpc(&Player::RPC_SkipStandingAnimation);
        if (!IsEntered()) return;
    }

    if (!HasInputAuthority()) return;

    // Heals one point per second, but never beyond 20: from 12.5 it takes 7.5 seconds.
    if (!isSocialSpace && hp < 20.0f && !vars.died) hp = std::min(20.0f, hp + dt);

    // A player who falls below -10 goes back to the spawn point with at least 50 health: 30
    // becomes 50, 80 stays 80. It waits for gameStarted, so a player still being placed is not
    // caught.
    if (gameObject->transform.Position().y < -10.0f && gameStarted) {
        TeleportTo(posToSpawnToPosition, posToSpawnToRotation);
        if (hp < 50.0f) hp = 50.0f;
    }

    if (!gameStarted) {
        if (gameReadyCountdown >= 0) gameReadyCountdown -= dt;
        // UnFreeze sets gameStarted before its first wait, which closes this branch and keeps the
        // routine from being started again on later ticks.
        if (gameReadyCountdown < 0) StartRoutine(UnFreeze());
    }
}

void Player::OnUpdate() {
    if (IsEntered() && !inAVehicle.Get().empty()) SeatedFrame();
    if (!rotationLocked) return;
    // While the lock is on, the captured rotations are written back every frame, undoing turns
    // made by other code.
    gameObject->transform.SetLocalRotation(lastRotation);
    if (plat::Transform* cam = cameraTransform.Get()) cam->SetLocalRotation(lastCamRotation);
}

// ---------------------------------------------------------------------------
// The round

plat::Routine Player::UnFreeze() {
    plat::World& world = GetWorld();
    // Set first, because FixedUpdateNetwork would otherwise start this routine on every tick of
    // the wait below.
    gameStarted = true;
    if (auto* c = kcc.Get()) c->SetEnabled(true);
    if (auto* look = gameObject->GetComponentInChildren<MouseLook>(true)) look->SetEnabled(true);
    if (auto* k = controllerKCC.Get()) k->SetEnabled(true);
    plat::Animator* cameraAnimator = nullptr;
    if (plat::Transform* cam = cameraTransform.Get()) cameraAnimator = cam->gameObject->GetComponent<plat::Animator>();
    if (cameraAnimator) cameraAnimator->Play("End");
    co_await cooldown;

    if (GameManager* manager = CommonVars::Get().gameManager.Get())
        if (auto* spawner = manager->GetComponent<ObjectSpawner>()) {
            // The fourth skin is the car; a shorter list hands the spawner an empty name.
            const auto& skins = AccountInfo::Get().equipped_skins;
            std::string car = skins.size() >= 4 ? skins[3] : std::string();
            net::PlayerRef who = myRef.IsRealPlayer() ? myRef : InputAuthority();
            spawner->SpawnItemsAndEntities(who, std::move(car), this);
        }
    if (plat::Transform* cam = cameraTransform.Get()) {
        if (auto* animator = cam->gameObject->GetComponent<plat::Animator>()) animator->SetEnabled(false);
        if (auto* follow = cam->gameObject->GetComponent<KCCCamera>()) follow->SetEnabled(true);
    }
    SetActive(UIStuff::Get().gameReadyText, false);
    if (auto* animator = myAnimator.Get()) animator->SetTrigger("skip");
    if (!InputManager::OnScreen()) SetCursorFree(world, false);
    SetActive(UIStuff::Get().chat, true);
    co_await plat::NextFrame{};

    CommonVars& vars = CommonVars::Get();
    vars.paused = false;
    vars.chatOpen = false;
    vars.usingTerminal = false;
    // Unlocked now and again after one and two seconds, so that a lock set during the start does
    // not last.
    SetCameraRotationLockState(false);
    co_await plat::WaitSeconds{1.0f};
    SetCameraRotationLockState(false);
    co_await plat::WaitSeconds{1.0f};
    SetCameraRotationLockState(false);
}

// Does nothing while seated, neither locking nor unlocking. The rotations are captured at the
// moment of the call, and OnUpdate holds the player and camera to them as long as the lock is on.
void Player::SetCameraRotationLockState(bool locked) {
    if (IsEntered() && !inAVehicle.Get().empty()) return;
    if (auto* look = gameObject->GetComponentInChildren<MouseLook>(true)) look->SetEnabled(!locked);
    lastRotation = gameObject->transform.LocalRotation();
    if (plat::Transform* cam = cameraTransform.Get()) lastCamRotation = cam->LocalRotation();
    rotationLocked = locked;
}

// Nothing moves yet. A second call before the next tick with state authority replaces the first,
// so the last target wins.
void Player::TeleportTo(plat::Vector3 where, plat::Quaternion whatRotation) {
    teleportPos = where;
    teleportRot = whatRotation;
    doTeleportation = true;
}

// Rounds up: 0.2 costs 1 chip and 3.0 costs 3. The negated test also catches NaN, and a charge
// that does not convert to an integer costs 0.
int32_t Player::ChipsOfCharge(float charge) {
    if (!(charge > 0)) return 0;
    return plat::SaturatingFloatToInt32(std::ceil(charge)).value_or(0);
}

void Player::AddChips(int howMuch) {
    if (!IsLocalPlayer() || isSocialSpace) return;
    // Adds in 64 bits and then clamps, so a score at INT32_MAX stays there instead of wrapping to
    // a negative number.
    score = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(score.Get()) + howMuch, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Health and death

void Player::RPC_Hit(float damage, plat::Vector3 enemyPos, net::RpcInfo info) {
    CommonVars& vars = CommonVars::Get();
    // Only the victim's own client counts a hit, and only one it sent itself.
    if (!HasInputAuthority() || isSocialSpace || info.source != Runner()->LocalPlayer()) return;
    // Written as a negated comparison so that a NaN health is refused along with zero. Infinite or
    // NaN damage is dropped before it can reach hp.
    if (!(hp > 0.0f) || vars.died || damageCooldown || !std::isfinite(damage)) return;

    // May go below zero here: 10 minus 25 leaves -15, which RPC_HPChanged later brings to 0.
    hp -= damage;

    plat::Animator* animator = myAnimator.Get();
    // The animator's "dead" flag keeps the death steps from running twice; vars.died, set below,
    // blocks further hits as well.
    if (hp <= 0.0f && !(animator && animator->GetBool("dead"))) {
        plat::World& world = GetWorld();
        if (animator) {
            animator->applyRootMotion = true;
            animator->SetBool("dead", true);
        }
        vars.died = true;
        // Makes a later Won return at once, so a dead player cannot also win the round.
        roundOver = true;
        SetActive(UIStuff::Get().losePanel, true);
        SetCursorFree(world, true);
        eyeBe.Invoke(EyeState::Dead);
        diedHere.Invoke();
        SetActive(UIStuff::Get().backpackPanel, false);
        SetActive(UIStuff::Get().emotePanel, false);
        Rpc(&Player::RPC_ShowNotification, username.Get(), false, true);
        if (!IsEntered()) return;
        StartRoutine(DespawnAfter2Or4Seconds(true));
    }

    const float x = enemyPos.x, y = enemyPos.y, z = enemyPos.z;
    // An attacker position of zero starts no cooldown, so such hits can follow each other
    // directly. The limit on the squared length stands for a distance of 0.00001.
    if (x * x + y * y + z * z > 1e-10f) StartRoutine(DoDamageCooldown());
}

// While the flag is set RPC_Hit ignores further hits.
plat::Routine Player::DoDamageCooldown() {
    damageCooldown = true;
    co_await cooldown;
    damageCooldown = false;
}

void Player::RPC_HPChanged() {
    float value = hp;
    // NaN is handled apart because std::clamp would pass it through. The value is written back
    // only when it differs, so the correction does not keep raising new changes.
    float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 100.0f);
    if (clamped != value || std::isnan(value)) hp = clamped;

    if (auto* bar = hpBar.Get()) bar->SetFillAmount(clamped / 100.0f);
    if (HasInputAuthority()) {
        UIStuff& ui = UIStuff::Get();
        if (auto* bar = ui.healthBar.Get()) {
            bar->SetFillAmount(clamped / 100.0f);
            if (auto* animation = bar->gameObject->GetComponent<plat::Animation>()) animation->Play();
        }
        SetText(ui.healthPercentage, plat::FormatN0(clamped) + "%");
    }
    // Only a drop plays the hit effects; healing just moves the bars.
    if (clamped < beforeHP) {
        if (!notFirstHit) {
            notFirstHit = true;  // the health loaded from the account
        } else {
            if (auto* animator = myAnimator.Get()) animator->SetTrigger("hit");
            PlayEffect(hitEffect.Get());
            if (auto* sound = hitSound.Get()) sound->RandomIt();
        }
    }
    beforeHP = clamped;
}

// ---------------------------------------------------------------------------
// The win, the despawn and the listener

void Player::Won(bool skipTheWinPanel) {
    CommonVars& vars = CommonVars::Get();
    // One end per round: a second exit, car contact or sleep does nothing.
    if (vars.died || roundOver || !IsLocalPlayer()) return;
    roundOver = true;
    vars.died = true;
    UIStuff& ui = UIStuff::Get();
    SetActive(ui.winPanel, true);
    // On this path the loading panel is shown on top of the win panel.
    if (skipTheWinPanel) SetActive(ui.loadingPanel, true);
    ui.roundWon.Invoke(skipTheWinPanel);
    SetCursorFree(GetWorld(), true);
    eyeBe.Invoke(EyeState::Drug);
    // The listeners invoked above may have ended the object's entry, so this is checked before the
    // RPC is sent and again after it.
    if (!IsEntered()) return;
    Rpc(&Player::RPC_ShowNotification, username.Get(), true, false);
    if (!IsEntered()) return;
    StartRoutine(DespawnAfter2Or4Seconds(false));
}

// A death waits four seconds, a win two. The entry is checked after the wait because PlayerLeft
// may have despawned the object by then.
plat::Routine Player::DespawnAfter2Or4Seconds(bool four) {
    CommonVars::Get().died = true;
    co_await plat::WaitSeconds{four ? 4.0f : 2.0f};
    UpdateFallbackListener(GetWorld(), this);
    if (IsEntered()) Runner()->Despawn(Object());
}

// Hands the hearing between the players' cameras and the fallback camera. Called before a despawn
// with the leaving player, it silences that player's listener and turns the fallback on if nobody
// else hears.
void Player::UpdateFallbackListener(plat::World& world, const Player* leaving) {
    plat::GameObject* fallback = world.Find(kFallbackCamera);
    if (!fallback) return;
    // The local player hears through its own camera (hidden or not: a car
    // camera may have taken over) or through a live car camera. A leaving
    // player's ear goes quiet first, so that the fallback never listens
    // beside it.
    bool playerHears = false;
    for (auto* listener : world.FindObjectsOfType<plat::AudioListener>()) {
        if (!listener->Enabled() || listener->gameObject == fallback) continue;
        // A listener below another peer's player does not count. One without a player above it,
        // such as a car camera's, counts only while it is active.
        auto* owner = listener->gameObject->GetComponentInParent<Player>(true);
        if (owner && owner == leaving) listener->SetEnabled(false);
        else if (owner ? owner->IsLocalPlayer() : listener->IsActiveAndEnabled()) playerHears = true;
    }
    auto* mine = fallback->GetComponent<plat::AudioListener>();
    // The component is added only when it is needed; as long as the player hears, a missing one is
    // left missing.
    if (!mine) {
        if (playerHears) return;
        mine = fallback->AddComponent<plat::AudioListener>();
    }
    mine->SetEnabled(!playerHears);
    // One listener on the fallback camera, however often players come and go.
    for (auto* extra : fallback->GetComponents<plat::AudioListener>())
        if (extra != mine) world.Destroy(extra);
}

void Player::Despawned() {
    plat::World& world = GetWorld();
    // This object is still among those found, hence the minus one: three found means two remain.
    SetPlayersListCount(static_cast<int>(world.FindObjectsOfType<Player>().size()) - 1);

    // A seated player leaves its seat's stand-in avatars hidden.
    plat::Transform* parent = gameObject->transform.Parent();
    if (parent && parent != CommonVars::Get().playersParent.Get())
        for (size_t i = 0; i < 2; ++i)
            if (plat::Transform* child = parent->GetChild(i); child && child->gameObject != gameObject)
                child->gameObject->SetActive(false);

    // The row lives as long as the object.
    if (plat::GameObject* row = scoreboardName.Get()) world.Destroy(row);
    scoreboardName.Reset();

    // The leave notice and the clean-up of cars are for living players of other peers; a death has
    // already had its own notice.
    if (!(hp > 0.0f) || IsLocalPlayer()) return;
    UIStuff::ShowNotification(LocalePrefix() + "<color=yellow><b>" + plat::ui::EscapeMarkup(username.Get()) +
                              LangStrings::Get().notifPlayerLeft);
    if (GameManager* manager = CommonVars::Get().gameManager.Get()) manager->CleanTheCars();
}

void Player::PlayerLeft(net::PlayerRef player) {
    // Every player object hears of each departure, so only the one belonging to the player who
    // left may despawn.
    if (player != InputAuthority()) return;
    UpdateFallbackListener(GetWorld(), this);
    Runner()->Despawn(Object());
}

// ---------------------------------------------------------------------------
// Notifications, the kick and the small calls

void Player::RPC_ShowNotification(std::string message, bool winMessage, bool dieMessage, net::RpcInfo info) {
    // A player announces only on its own object.
    if (info.source != InputAuthority()) return;
    const LangStrings& s = LangStrings::Get();
    // The win and death toasts carry a user name.
    std::string shown = winMessage || dieMessage ? plat::ui::EscapeMarkup(message) : message;
    // A win outranks a death when both flags are set. With neither, the message is shown without a
    // suffix and with its markup intact.
    std::string suffix = winMessage ? s.won : dieMessage ? s.died : std::string();
    UIStuff::ShowNotification(LocalePrefix() + shown + suffix);
}

void Player::RPC_Kick(net::RpcInfo info) {
    // Only an administrator's kick counts, by the rank the session verified.
    if (!HasInputAuthority() || !SenderHasRank(*Runner(), info, "A")) return;

    plat::World& world = GetWorld();
    const LangStrings& s = LangStrings::Get();
    world.GetPrefs().SetInt("KickedByAdmin", 1);
    // Shown before the level load, so the message appears even when no NetManager is found.
    UIStuff::ShowError(s.kickedByAdminTitle, s.kickedByAdminMessage);
    if (auto* manager = world.FindObjectOfType<NetManager>(true)) {
        manager->LoadLevel(1, net::StartArgs{}, false, true);
        UIStuff::ShowError(s.kickedByAdminTitle, s.kickedByAdminMessage);
    } else {
        world.GetLog().Error("No NetManager to return to the menu with");
    }
}

void Player::RPC_StartingEffect() {
    plat::GameObject* effect = startingEffect.Get();
    PlayEffect(effect);
    // The audio sources come after PlayEffect because that call activates the object they sit on.
    if (effect)
        for (auto* source : effect->GetComponentsInChildren<plat::AudioSource>()) source->Play();
}

void Player::RPC_Emote(int32_t which) {
    if (auto* animator = myAnimator.Get()) animator->SetInt("Emote", which);
}

void Player::RPC_SkipStandingAnimation() {
    if (auto* animator = myAnimator.Get()) animator->SetTrigger("skip");
}

// Seated or on foot as `inAVehicle` says, on every peer. The seat is found
// the way the per-frame step finds the car: the seat of that name in the car
// of `whoseVehicle`, else any object of that name.
void Player::RPC_UpdateVisualForBeingInAVehicle() {
    plat::World& world = GetWorld();
    plat::Transform& me = gameObject->transform;
    const std::string& seatName = inAVehicle.Get();
    plat::Transform* seat = nullptr;
    if (!seatName.empty()) {
        // The car reference is refreshed before it is read, since this call can arrive before the
        // per-frame step has found the car.
        FindTheCarImIn();
        if (PlayerVehicle* car = TheCarImIn())
            for (const auto& s : car->Seats())
                if (plat::Transform* t = s.Get(); t && t->gameObject->Name() == seatName) seat = t;
        if (!seat)
            if (plat::GameObject* named = world.Find(seatName)) seat = &named->transform;
    }
    plat::Transform* players = CommonVars::Get().playersParent.Get();
    plat::GameObject* walking = myAnimator ? myAnimator->gameObject : nullptr;
    // When the animator sits on the player's own object there is no separate walking model;
    // deactivating it would switch off the whole player.
    if (walking == gameObject) walking = nullptr;
    // Reached with an empty seat name, but also when the named seat cannot be found; such a player
    // is shown on foot.
    if (!seat) {
        if (walking) walking->SetActive(true);
        if (plat::Animator* animator = myAnimator.Get()) animator->SetTrigger("skip");
        if (players && me.Parent() != players) me.SetParent(players);
        if (auto* c = kcc.Get()) {
            c->SetShape(plat::CapsuleShape{0.3f, 1.85f});
            c->SetEnabled(true);
        }
        if (auto* k = controllerKCC.Get()) k->SetEnabled(true);
        if (auto* col = myCollider.Get()) col->SetEnabled(true);
        // Only requests the move to the car door; FixedUpdateNetwork carries it out on the peer
        // with state authority.
        TeleportTo(carDoorPos, carDoorRot);
        if (FollowButDontRotateLOL* tag = NameTag(); tag && tag->IsActiveAndEnabled())
            tag->IGotInACar(plat::Ref<plat::Transform>(&me), false);
        return;
    }
    // Mirrors the branch above: the model, capsule, controllers and collider switched off here are
    // switched on there, so a change to one side needs the other.
    if (walking) walking->SetActive(false);
    if (auto* c = kcc.Get()) {
        c->SetShape(std::nullopt);
        c->SetEnabled(false);
    }
    if (auto* k = controllerKCC.Get()) k->SetEnabled(false);
    if (auto* col = myCollider.Get()) col->SetEnabled(false);
    // Parented without keeping the world pose and then zeroed, the player sits exactly on the seat
    // and moves with the car.
    if (me.Parent() != seat) me.SetParent(seat, false);
    me.SetLocalPosition(plat::Vector3::Zero());
    me.SetLocalRotation(plat::Quaternion::Identity());
    // The part before the first comma tells the sex: "F,3,7" picks child 1, anything else child 0.
    // Without a comma the whole string is compared.
    const bool female = avatar.Get().substr(0, avatar.Get().find(',')) == "F";
    if (plat::Transform* stand = seat->GetChild(female ? 1 : 0)) stand->gameObject->SetActive(true);
    if (FollowButDontRotateLOL* tag = NameTag(); tag && tag->IsActiveAndEnabled())
        tag->IGotInACar(plat::Ref<plat::Transform>(seat), true);
}

}  // namespace game
