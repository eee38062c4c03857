#include "game/world/InventoryUtil.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/account/AddGemsAndRank.h"
#include "game/core/AccountInfo.h"
#include "game/core/CommonVars.h"
#include "game/core/LangStrings.h"
#include "game/core/Player.h"
#include "game/core/UIStuff.h"
#include "game/interface/UICaller.h"
#include "platform/core/Format.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

void Fill(const plat::Ref<plat::ui::Image>& bar, float amount) {
    if (auto* image = bar.Get()) image->SetFillAmount(std::isfinite(amount) ? amount : 0.0f);
}

float Ratio(float part, float whole) { return whole > 0 ? part / whole : 0.0f; }

std::string Percent(float value) { return plat::FormatFixed(value, 0) + "%"; }

int32_t CountField(const std::vector<std::string_view>& fields, size_t index) {
    if (index >= fields.size()) return 0;
    return std::max(0, plat::ParseInt32(fields[index]).value_or(0));
}

const plat::Ref<plat::ui::Text>* CountText(Items kind) {
    UIStuff& ui = UIStuff::Get();
    switch (kind) {
        case Items::AlmondWater: return &ui.almondWaterAmountText;
        case Items::GreasyMarshmallows: return &ui.marshmallowAmountText;
        case Items::HealthKit: return &ui.healthKitAmountText;
        default: return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The inventory string

InventoryFields InventoryFields::Parse(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t end = text.find('&', start);
        fields.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    InventoryFields f;
    if (auto battery = plat::ParseFloat(fields[0]); battery && !std::isnan(*battery))
        f.battery = std::clamp(*battery, 0.0f, 100.0f);
    f.squirtGuns = CountField(fields, 1);
    f.almondWater = CountField(fields, 2);
    f.marshmallows = CountField(fields, 3);
    f.healthKits = CountField(fields, 4);
    if (fields.size() >= 6) f.health = plat::ParseInt32(fields[5]);
    return f;
}

std::string InventoryUtil::CeilText(float value, int32_t ifNaN) {
    auto whole = plat::SaturatingFloatToInt32(std::ceil(value));
    return plat::FormatInt(whole.value_or(ifNaN));
}

std::string InventoryUtil::InventoryString(float health) const {
    return CeilText(flashlightBattery.Get(), 0) + "&" + plat::FormatInt(weapons.Get(Items::SquirtGun)) + "&" +
           plat::FormatInt(items.Get(Items::AlmondWater)) + "&" + plat::FormatInt(items.Get(Items::GreasyMarshmallows)) +
           "&" + plat::FormatInt(items.Get(Items::HealthKit)) + "&" + CeilText(health, 100);
}

void InventoryUtil::BuildProgressForm(plat::web::Form& form, std::string_view inventory) {
    const AccountInfo& account = AccountInfo::Get();
    ProgressValues values;
    values.id = account.id;
    values.chips = plat::FormatInt(account.chips);
    values.rank = AccountInfo::IsSpecialRank(account.rank) ? account.rank : plat::FormatInt(account.rankRaw);
    values.level = CommonVars::Get().nextLevel;
    values.inventory = std::string(inventory);
    FillProgressForm(form, values);
}

float InventoryUtil::HealthForString() const {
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
    weapons.Set(Items::Fists, 1);
    weapons.Set(Items::Knife, 1);
    weapons.Set(Items::SquirtGun, f.squirtGuns);
    if (f.battery > 0) {
        weapons.Set(Items::Flashlight, 1);
        flashlightBattery = f.battery;
        Fill(ui.batteryBar, flashlightBattery.Get() / 100.0f);
    } else {
        weapons.Set(Items::Flashlight, 0);
    }
    items.Set(Items::AlmondWater, f.almondWater);
    items.Set(Items::GreasyMarshmallows, f.marshmallows);
    items.Set(Items::HealthKit, f.healthKits);
    filledVolume += almondWaterVolumeInInventory.Get() * static_cast<float>(f.almondWater);
    filledVolume += marshmallowVolumeInInventory.Get() * static_cast<float>(f.marshmallows);
    filledVolume += healthKitVolumeInInventory.Get() * static_cast<float>(f.healthKits);
    SetText(ui.flashlightChargeText, Percent(flashlightBattery.Get()));
    SetText(ui.batteryPercentage, Percent(flashlightBattery.Get()));
    SetText(ui.almondWaterAmountText, plat::FormatInt(f.almondWater));
    SetText(ui.marshmallowAmountText, plat::FormatInt(f.marshmallows));
    SetText(ui.healthKitAmountText, plat::FormatInt(f.healthKits));
    ShowBackpackBar();
}

void InventoryUtil::RemoveItem(Items what, int dropAmount) {
    const int32_t amount = std::max(0, dropAmount);
    switch (what) {
        case Items::Flashlight: {
            const float left = flashlightBattery.Get() - static_cast<float>(amount);
            flashlightBattery = left > 0 ? left : 0.0f;
            if (flashlightBattery.Get() == 0) weapons.Set(Items::Flashlight, 0);
            break;
        }
        case Items::AlmondWater:
        case Items::GreasyMarshmallows:
        case Items::HealthKit: {
            const float unit = what == Items::AlmondWater        ? almondWaterVolumeInInventory.Get()
                               : what == Items::GreasyMarshmallows ? marshmallowVolumeInInventory.Get()
                                                                   : healthKitVolumeInInventory.Get();
            // Never below zero: at most what is there leaves the store.
            const int32_t had = std::max(0, items.Get(what));
            const int32_t removed = std::min(had, amount);
            items.Set(what, had - removed);
            if (const auto* text = CountText(what)) SetText(*text, plat::FormatInt(had - removed));
            filledVolume = std::max(0.0f, filledVolume.Get() - unit * static_cast<float>(removed));
            break;
        }
        default: break;
    }
    ShowBackpackBar();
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
        if (!finished) util.interrupted = true;
    }
    UploadScope(const UploadScope&) = delete;
    UploadScope& operator=(const UploadScope&) = delete;
    InventoryUtil& util;
    bool finished = false;
};

void InventoryUtil::OnEnable() {
    if (!interrupted) return;
    interrupted = false;
    StartRoutine(SyncInventorySilently());
}

plat::Routine InventoryUtil::SyncInventorySilently() {
    if (uploading) {
        // The running upload sends once more with the newest string.
        sendAgain = true;
        co_return;
    }
    UploadScope scope(*this);
    plat::World& world = GetWorld();
    bool showedLoading = false;
    while (true) {
        sendAgain = false;
        BackendRequest request;
        request.endpoint = endpoints::Progress;
        // The retries of this upload are counted here, with their own panel.
        request.endpoint.retry = RetryClass::None;
        request.silent = true;
        request.ownErrors = {"Username does not exist!"};
        request.buildForm = [this](plat::web::Form& form) {
            std::string inventory = InventoryString(HealthForString());
            AccountInfo::Get().inventory = inventory;
            BuildProgressForm(form, inventory);
            return true;
        };
        BackendReply reply = co_await channel.Run(std::move(request));

        if (reply.kind == ReplyKind::GaveUp) {
            if (channel.Retries() < kMaxRetries) {
                channel.SetRetries(channel.Retries() + 1);
                UIStuff::ShowLoading(kRetryStatus);
                showedLoading = true;
                plat::WaitSeconds second = CommonVars::Get().oneSec.value_or(plat::WaitSeconds{1.0f});
                co_await second;
                continue;
            }
            const LangStrings& s = LangStrings::Get();
            UIStuff::ShowNotification(s.errorFailedNetworkOperationAfterTenTries);
            if (auto* caller = world.FindObjectOfType<UICaller>(true)) caller->PauseOrUnpause(true);
            UIStuff::ShowError(s.errorUnknownTitle, s.errorUnknownMessage);
            world.GetLog().Error("Error when syncing inventory: " + (reply.request ? reply.request->Error() : std::string()));
            break;
        }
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
        if (reply.kind == ReplyKind::Success) world.GetLog().Info(kSyncedLog);
        else if (reply.kind == ReplyKind::OwnError) UIStuff::ShowNotification(LangStrings::Get().errorUsernameDoesntExist);
        if (reply.kind != ReplyKind::Success || !sendAgain) break;
    }
    scope.finished = true;
}

}  // namespace game
