/*
 * Turns the state requests raised on a player's eyeBe event into triggers and flags of the eye
 * animator in the UI, and into music. Creation subscribes Be to the event, and start finds the
 * network object that tells whose eye this is. Only the eye of the player with input authority
 * reacts, because the animator is shared through UIStuff. Be weighs each request against both the
 * animator's present state and currentState, and may refuse it.
 */
#include "game/world/Eye.h"

#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"

namespace game {

void Eye::OnCreate() {
    Player* player = GetComponent<Player>();
    if (!player) return;
    player->eye.Reset(this);
    beToken = player->eyeBe.Subscribe([this](EyeState what) { Be(what); });
}

void Eye::OnStart() {
    // Until this has run, Mine is false and Be ignores requests.
    netObject.Reset(gameObject->GetComponentInParent<plat::net::NetworkObject>(true));
    if (Mine()) FindStateMusic();
}

bool Eye::Mine() const {
    const plat::net::NetworkObject* obj = netObject.Get();
    return obj && obj->HasInputAuthority();
}

void Eye::FindStateMusic() {
    plat::GameObject* screensaver = Find(kScreensaverObject);
    stateMusic.Reset(screensaver ? screensaver->GetComponent<plat::AudioSource>() : nullptr);
}

void Eye::StopMusic() {
    if (plat::AudioSource* music = stateMusic.Get()) {
        music->loop = false;
        music->Stop();
    }
}

void Eye::Loop(const plat::AssetRef<plat::AudioClip>& clip) {
    if (plat::AudioSource* music = stateMusic.Get()) {
        music->clip = clip;
        music->loop = true;
        music->Play();
    }
}

void Eye::Be(EyeState what) {
    // Dead is final: no later request leaves it.
    if (what == currentState || currentState == EyeState::Dead || !Mine()) return;
    // Looks again in case the music object was not found at start.
    if (!stateMusic) FindStateMusic();
    plat::Animator* eye = UIStuff::Get().eyeAnimator.Get();
    auto in = [eye](const char* state) { return eye && eye->IsInState(state, 0); };
    auto trigger = [eye](const char* name) {
        if (eye) eye->SetTrigger(name);
    };
    auto reset = [eye](const char* name) {
        if (eye) eye->ResetTrigger(name);
    };
    auto flag = [eye](const char* name, bool on) {
        if (eye) eye->SetBool(name, on);
    };

    switch (what) {
        case EyeState::Normal: {
            if (in("Scared")) trigger("Cooldown");
            flag("Normal", true);
            reset("Dark Area");
            reset("Scared");
            StopMusic();
            // The escape sound needs the animator to be in Cooldown already.
            if (in("Cooldown"))
                if (plat::AudioSource* music = stateMusic.Get()) music->PlayOneShot(escaped);
            break;
        }
        case EyeState::Pursuit:
            if (in("Scared")) return;
            trigger("Scared");
            flag("Normal", false);
            reset("Cooldown");
            Loop(pursuit);
            break;
        case EyeState::Cooldown:
            // A cooldown can only follow a scare, so without an animator it is refused.
            if (!in("Scared")) return;
            trigger("Cooldown");
            flag("Normal", false);
            reset("Scared");
            Loop(cooldown);
            break;
        case EyeState::Item:
            // Checks currentState as well, since the animator may not yet have acted on a trigger
            // just set.
            if (in("Scared") || in("Drugs") || currentState == EyeState::Pursuit || currentState == EyeState::Drug)
                return;
            trigger("Item");
            flag("Normal", false);
            StopMusic();
            break;
        case EyeState::Dead:
            flag("Dead", true);
            flag("Normal", false);
            reset("Scared");
            reset("Cooldown");
            StopMusic();
            break;
        case EyeState::Drug:
            trigger("Drug");
            reset("Scared");
            reset("Cooldown");
            flag("Normal", false);
            StopMusic();
            break;
        // Unlike the other accepted states, this one leaves the music as it is.
        case EyeState::DarkArea:
            trigger("Dark Area");
            flag("Normal", false);
            reset("Scared");
            reset("Cooldown");
            break;
        default: return;  // not a state of the eye
    }
    // Reached only by accepted requests; a refused one returns earlier and can be made again.
    currentState = what;
}

}  // namespace game
