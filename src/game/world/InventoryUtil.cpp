/*
 * Keeps the carried items, the battery and the filled volume in step with the HUD and the account.
 * FillFromInventoryString loads the networked store from the account's text; RemoveItem lowers it,
 * redraws the HUD and starts SyncInventorySilently, which writes the store back to text and sends
 * it in the progress form. The flags uploading, sendAgain and interrupted tie the uploads
 * together: a change during an upload asks for another pass, and an upload cut off with its object
 * starts anew in OnEnable. Offline, the text is only kept in AccountInfo.
 */
#include "game/world/InventoryUtil.h"

#include <algorithm>
#include <cmath>

#include "game/account/ProgressForm.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/MenuHub.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

// A missing bar is skipped, and NaN or infinity shows as empty.
void Fill(const plat::Ref<plat::ui::Image>& bar, float amount) {
    if (auto* image = bar.Get()) image->SetFillAmount(std::isfinite(amount) ? amount : 0.0f);
}

// A capacity of zero, below zero or NaN gives 0 instead of a division.
float Ratio(float part, float whole) { return whole > 0 ? part / whole : 0.0f; }

std::string Percent(float value) { return plat::FormatFixed(value, 0) + "%"; }

// The counted items of the store: their unit volume, HUD count text and
// inventory string field, in the string's order.
struct CountedKind {
    Items kind;
    // Member pointers let one loop serve all three items in the fill and in RemoveItem.
    plat::net::NetProp<float> InventoryUtil::*unit;
    plat::Ref<plat::ui::Text> UIStuff::*text;
    int32_t InventoryFields::*count;
};

// A new counted item needs a row here, and also its place in InventoryString and
// InventoryFields::Parse, which spell out the field order themselves.
constexpr CountedKind kCountedKinds[] = {
    {Items::AlmondWater, &InventoryUtil::almondWaterVolumeInInventory, &UIStuff::almondWaterAmountText,
     &InventoryFields::almondWater},
    {Items::GreasyMarshmallows, &InventoryUtil::marshmallowVolumeInInventory, &UIStuff::marshmallowAmountText,
     &InventoryFields::marshmallows},
    {Items::HealthKit, &InventoryUtil::healthKitVolumeInInventory, &UIStuff::healthKitAmountText,
     &InventoryFields::healthKits},
};

// Null for weapons, which RemoveItem relies on to leave their counts alone.
const CountedKind* CountedKindOf(Items kind) {
    for (const auto& k : kCountedKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The inventory string

std::string InventoryUtil::CeilText(float value, int32_t ifNaN) {
    // Rounding up matters for the battery: a charge of 0.3 is saved as "1", whereas "0" would read
    // back as no flashlight.
    auto whole = plat::SaturatingFloatToInt32(std::ceil(value));
    return plat::FormatInt(whole.value_or(ifNaN));
}

std::string InventoryUtil::InventoryString(float health) const {
    // The order must match InventoryFields::Parse. A battery of 56.2, two almond waters, one
    // health kit and health 79.5 give "57&0&2&0&1&80". NaN is written as 0 for the battery and 100
    // for health.
    return CeilText(flashlightBattery.Get(), 0) + "&" + plat::FormatInt(weapons.Get(Items::SquirtGun)) + "&" +
           plat::FormatInt(items.Get(Items::AlmondWater)) + "&" + plat::FormatInt(items.Get(Items::GreasyMarshmallows)) +
           "&" + plat::FormatInt(items.Get(Items::HealthKit)) + "&" + CeilText(health, 100);
}

float InventoryUtil::HealthForString() const {
    // Prefers the local player, then the player on this object once it has entered, and otherwise
    // assumes full health.
    if (Player* me = CommonVars::Get().ourPlayer.Get()) return me->hp.Get();
    if (Player* own = GetComponent<Player>(); own && own->IsEntered()) return own->hp.Get();
    return 100.0f;
}

// ---------------------------------------------------------------------------
// The store

void InventoryUtil::ShowBackpackBar() const {
    Fill(UIStuff::Get().backpackCapacityBar, Ratio(filledVolume.Get(), overallCapacity.Get()));
}

void InventoryUtil::FillFromInventoryString(std::string_view text) {
    const InventoryFields f = InventoryFields::Parse(text);
    UIStuff& ui = UIStuff::Get();
    // Fists and knife are not part of the string, so each fill grants them.
    weapons.Set(Items::Fists, 1);
    weapons.Set(Items::Knife, 1);
    weapons.Set(Items::SquirtGun, f.squirtGuns);
    // The string has no field for owning a flashlight; the charge decides. "57" gives one
    // flashlight at 57%, "0" gives none.
    if (f.battery > 0) {
        weapons.Set(Items::Flashlight, 1);
        flashlightBattery = f.battery;
        Fill(ui.batteryBar, flashlightBattery.Get() / 100.0f);
    } else {
        weapons.Set(Items::Flashlight, 0);
    }
    for (const auto& k : kCountedKinds) items.Set(k.kind, f.*k.count);
    // Adds to filledVolume rather than setting it, so a second fill of the same store would count
    // the volume twice. Three items of unit volume 2 add 6.
    for (const auto& k : kCountedKinds) filledVolume += (this->*k.unit).Get() * static_cast<float>(f.*k.count);
    SetText(ui.flashlightChargeText, Percent(flashlightBattery.Get()));
    SetText(ui.batteryPercentage, Percent(flashlightBattery.Get()));
    for (const auto& k : kCountedKinds) SetText(ui.*k.text, plat::FormatInt(f.*k.count));
    ShowBackpackBar();
}

void InventoryUtil::RemoveItem(Items what, int dropAmount) {
    const int32_t amount = std::max(0, dropAmount);
    if (what == Items::Flashlight) {
        // For the flashlight the amount is charge. Taking 57 from 57.4 leaves 0.4 and keeps the
        // flashlight; only a charge of exactly 0 removes it.
        const float left = flashlightBattery.Get() - static_cast<float>(amount);
        flashlightBattery = left > 0 ? left : 0.0f;
        if (flashlightBattery.Get() == 0) weapons.Set(Items::Flashlight, 0);
    } else if (const CountedKind* k = CountedKindOf(what)) {
        // Never below zero: at most what is there leaves the store.
        const int32_t had = std::max(0, items.Get(what));
        const int32_t removed = std::min(had, amount);
        items.Set(what, had - removed);
        SetText(UIStuff::Get().*k->text, plat::FormatInt(had - removed));
        const float unit = (this->*k->unit).Get();
        // Only what really left frees space: asking for 5 with 2 in the store frees two units'
        // volume. The floor at zero absorbs float rounding.
        filledVolume = std::max(0.0f, filledVolume.Get() - unit * static_cast<float>(removed));
    }
    ShowBackpackBar();
    // Started last, so the upload sees the finished change.
    StartRoutine(SyncInventorySilently());
}

// ---------------------------------------------------------------------------
// The silent upload

// Marks the upload running for the routine's life; an upload stopped with its
// object (not finished) is resumed when the object is enabled again.
struct InventoryUtil::UploadScope {
    explicit UploadScope(InventoryUtil& u) : util(u) { util.uploading = true; }
    ~UploadScope() {
        util.uploading = false;
        // A routine dropped while waiting destroys this scope with its frame before finished is
        // set; that is how the two endings are told apart.
        if (!finished) util.interrupted = true;
    }
    UploadScope(const UploadScope&) = delete;
    UploadScope& operator=(const UploadScope&) = delete;
    InventoryUtil& util;
    bool finished = false;
};

void InventoryUtil::OnCreate() {
    Player* player = GetComponent<Player>();
    if (!player) return;
    // The store is read when the event fires, not now, as it may be filled later. Pockets are only
    // switched on here, never off.
    pocketsToken = player->showPockets.Subscribe([this, player] {
        if (items.Get(Items::AlmondWater) > 0) SetActive(player->almondWaterPocket, true);
        if (weapons.Get(Items::Flashlight) > 0) SetActive(player->flashlightPocket, true);
    });
}

void InventoryUtil::OnEnable() {
    if (!interrupted) return;
    // Cleared before the restart so that the new upload can mark itself interrupted again.
    interrupted = false;
    StartRoutine(SyncInventorySilently());
}

plat::Routine InventoryUtil::SyncInventorySilently() {
    AccountInfo& account = AccountInfo::Get();
    if (account.offlineMode) {
        // Offline there is no account to upload to: the string stays in the
        // local record, as after an upload.
        account.inventory = InventoryString(HealthForString());
        co_return;
    }
    if (uploading) {
        // The running upload sends once more with the newest string.
        sendAgain = true;
        co_return;
    }
    UploadScope scope(*this);
    bool showedLoading = false;
    while (true) {
        // Cleared before the form is built, so a change made from then on sets it again. Several
        // changes during one request lead to one further send.
        sendAgain = false;
        BackendRequest request;
        request.endpoint = endpoints::Progress;
        // The retries of this upload are counted here, with their own panel.
        request.endpoint.retry = RetryClass::None;
        request.silent = true;
        request.ownErrors = {kNoUserReply};
        // Each attempt sends the store as it is then.
        request.buildForm = [this](plat::web::Form& form) {
            std::string inventory = InventoryString(HealthForString());
            // The local record gets the same text as the form, and must get it before the string
            // is moved away.
            AccountInfo::Get().inventory = inventory;
            FillProgressForm(form, ProgressValues::OfAccount(std::move(inventory)));
            return true;
        };
        BackendReply reply = co_await channel.Run(std::move(request));

        if (reply.kind == ReplyKind::GaveUp) {
            if (RetriesAfter(endpoints::Progress.retry, channel.Retries())) {
                // The count lives in the channel rather than in this routine, so it carries over
                // the passes of this loop.
                channel.SetRetries(channel.Retries() + 1);
                UIStuff::ShowLoading(kRetryStatus);
                showedLoading = true;
                plat::WaitSeconds second = CommonVars::Get().oneSec.value_or(plat::WaitSeconds{1.0f});
                co_await second;
                // Goes back to build a fresh request, so the retry sends the current store.
                continue;
            }
            const LangStrings& s = LangStrings::Get();
            UIStuff::ShowNotification(s.errorFailedNetworkOperationAfterTenTries);
            if (MenuHub* hub = UIStuff::Hub()) hub->PauseOrUnpause(true);
            UIStuff::ShowError(s.errorUnknownTitle, s.errorUnknownMessage);
            GetLog().Error("Error when syncing inventory: " + (reply.request ? reply.request->Error() : std::string()));
            break;
        }
        // These endings show nothing to the player and are not retried.
        if (reply.kind == ReplyKind::NotSent || reply.kind == ReplyKind::Aborted || reply.kind == ReplyKind::Ignored)
            break;

        // A reply arrived: the retry status this upload put up goes away
        // (a panel someone else showed since stays).
        if (showedLoading) {
            UIStuff& ui = UIStuff::Get();
            const plat::ui::Text* status = ui.loadingState.Get();
            if (!status || status->text == kRetryStatus) UIStuff::HideLoading();
            showedLoading = false;
        }
        if (reply.kind == ReplyKind::Success) GetLog().Info(kSyncedLog);
        else if (reply.kind == ReplyKind::OwnError) UIStuff::ShowNotification(LangStrings::Get().errorUsernameDoesntExist);
        // Another pass needs both a success and a change made in the meantime.
        if (reply.kind != ReplyKind::Success || !sendAgain) break;
    }
    // Each break leads here, failures included, so OnEnable resumes only uploads that were cut
    // off, not those that gave up.
    scope.finished = true;
}

}  // namespace game
