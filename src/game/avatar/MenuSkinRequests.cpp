// The shop's backend requests: the skin request, the emote request and the
// skin sync that follows each of them.
#include <algorithm>
#include <limits>

#include "game/avatar/MenuSkin.h"
#include "game/avatar/ShopForms.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace game {

namespace {

constexpr const char* kSkinStatus = "Applying Skin...";
constexpr const char* kEmoteStatus = "Applying Emote...";
constexpr const char* kSyncStatus = "Syncing Skins...";

// The price field: the price of a purchase ("0" for an administrator), empty otherwise.
std::string PriceField(const MenuSkin::Order& order) {
    if (order.buy != "buy and apply") return {};
    // The administrator flag is the one stored in the order, which PayFor also reads. The price
    // sent and the chips taken therefore agree even if the account's rank changes while the
    // request runs.
    return order.admin ? "0" : plat::FormatInt(order.price);
}

// A missing button object or a missing child is passed over, so an entry without them is harmless
// here.
void ShowOnButton(const Skin& entry, std::string_view child, bool on) {
    plat::GameObject* root = entry.rootButtonObject.Get();
    if (plat::Transform* t = root ? root->transform.Find(child) : nullptr) t->gameObject->SetActive(on);
}

}  // namespace

// Copies what a request needs from the account: id, administrator flag and slots. Later changes to
// the account or the preview do not reach an order already made. An index outside the list, such
// as -1, leaves the name empty and the slots as they were.
MenuSkin::Order MenuSkin::OrderFor(int32_t index, const std::string& buy, int32_t price) const {
    const AccountInfo& account = AccountInfo::Get();
    Order order;
    order.index = index;
    order.buy = buy;
    order.price = price;
    order.admin = account.rank == "A";
    order.id = account.id;
    order.slots = account.equipped_skins;
    if (index >= 0 && index < static_cast<int32_t>(skins.size())) {
        const Skin& entry = skins[static_cast<size_t>(index)];
        order.name = entry.name;
        order.slots = SlotsWithEntry(std::move(order.slots), entry);
    }
    return order;
}

BackendRequest MenuSkin::ShopRequest(const Endpoint& endpoint, std::string status) {
    BackendRequest request;
    request.endpoint = endpoint;
    request.status = std::move(status);
    return request;
}

// Chips pay for a purchase once, on the backend's "Success!"; an
// administrator pays nothing, and a price below zero takes nothing.
void MenuSkin::PayFor(const Order& order) {
    if (order.buy != "buy and apply" || order.admin) return;
    AccountInfo& account = AccountInfo::Get();
    // The subtraction runs in 64 bits, so it cannot overflow. With 100 chips and a price of 250
    // the result is -150, which is kept: the only limit is the smallest int32_t. No upper limit is
    // needed, since the amount taken is never below zero.
    const int64_t left = static_cast<int64_t>(account.chips) - std::max<int64_t>(order.price, 0);
    account.chips = static_cast<int32_t>(std::max<int64_t>(left, std::numeric_limits<int32_t>::min()));
    ShowAccountCard();
}

// The order is taken by value because the routine is suspended during the request and still needs
// it afterwards.
plat::Routine MenuSkin::BuyOrApplySkin(Order order) {
    BackendRequest request = ShopRequest(endpoints::BuyOrApplySkin, kSkinStatus);
    // A reply listed here comes back as OwnError, so this routine shows the message itself. Any
    // other kind except Success ends the routine with no change to the account.
    request.ownErrors = {kNoUserReply};
    request.buildForm = [order](plat::web::Form& form) {
        form.Add("id", order.id);
        form.Add("skin", order.name);
        form.Add("equipped_skins", EquippedSkinsField(order.slots));
        form.Add("price", PriceField(order));
        form.Add("buy", order.buy);
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind == ReplyKind::OwnError) UIStuff::ShowNotification(LangStrings::Get().errorUsernameDoesntExist);
    if (reply.kind == ReplyKind::Success) AfterSkinRequest(order);
}

// Runs only after a successful reply. The slots that were sent become the account's at once, and
// the sync started below then replaces them with the backend's list.
void MenuSkin::AfterSkinRequest(const Order& order) {
    UIStuff::ShowNotification(LangStrings::Get().skinApplied);
    AccountInfo::Get().equipped_skins = order.slots;
    PayFor(order);
    // The list is checked again because the index was chosen before the request ran. Avatar orders
    // name no entry and so have no button to mark.
    if (order.buy != "avatar" && order.index >= 0 && order.index < static_cast<int32_t>(skins.size())) {
        const Skin& entry = skins[static_cast<size_t>(order.index)];
        ShowOnButton(entry, "Applied", true);
        ShowOnButton(entry, "Lock", false);
    }
    StartRoutine(UpdateSkinFromTolvaneCloud());
    UpdateItemsBasedOnAccountInfo();
}

// Works like BuyOrApplySkin, except that the reply carries the new emote list. It is read before
// any chips are taken, so an unreadable reply is reported and leaves the account as it was.
plat::Routine MenuSkin::UpdateEmotes(Order order) {
    BackendRequest request = ShopRequest(endpoints::UpdateEmotes, kEmoteStatus);
    request.ownErrors = {kNoUserReply};
    request.buildForm = [order](plat::web::Form& form) {
        form.Add("id", order.id);
        form.Add("skin", order.name);
        form.Add("price", PriceField(order));
        form.Add("buy", order.buy);
        return true;
    };
    // The request is moved into the channel on the next line, so a copy is kept for the report of
    // an unexpected reply.
    BackendRequest sent = request;
    BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind == ReplyKind::OwnError) UIStuff::ShowNotification(LangStrings::Get().errorUsernameDoesntExist);
    if (reply.kind != ReplyKind::Success) co_return;
    auto emotes = ReadEmoteReply(reply.text);
    if (!emotes) {
        ReportUnexpectedReply(sent, reply.text);
        co_return;
    }
    UIStuff::ShowNotification(LangStrings::Get().skinApplied);
    PayFor(order);
    AccountInfo::Get().emotes = std::move(*emotes);
    UpdateItemsBasedOnAccountInfo();
    StartRoutine(UpdateSkinFromTolvaneCloud());
}

// Replaces the account's equipped and bought lists with the backend's. Both are read before either
// is stored, so a reply that lacks one changes neither.
plat::Routine MenuSkin::UpdateSkinFromTolvaneCloud() {
    BackendRequest request = ShopRequest(endpoints::SkinsOfThisUser, kSyncStatus);
    const std::string id = AccountInfo::Get().id;
    request.buildForm = [id](plat::web::Form& form) {
        form.Add("id", id);
        return true;
    };
    BackendRequest sent = request;
    BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind != ReplyKind::Success) co_return;
    auto sync = ReadSkinSync(reply.text);
    if (!sync) {
        ReportUnexpectedReply(sent, reply.text);
        co_return;
    }
    AccountInfo& account = AccountInfo::Get();
    account.equipped_skins = std::move(sync->equipped);
    account.bought_skins = std::move(sync->bought);
    // The equipped list can be empty after a sync, since ReadSkinSync drops trailing empty slots;
    // slot 0 may be read only after this test.
    if (CharacterCustomizationHandler* handler = customizationHandler.Get(); handler && !account.equipped_skins.empty())
        handler->ApplyCustomization(account.equipped_skins[0]);
    StartRoutine(LoadDiscountsThenRefresh());
}

}  // namespace game
