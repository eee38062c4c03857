// The gallery's pages, its buttons and its detail view. The thumbnails are
// in AvatarShowcaseThumbnails.cpp.
#include "game/avatar/AvatarShowcase.h"

#include <algorithm>

#include "game/account/BackendSettings.h"
#include "game/account/TolvaneAccountSettings.h"
#include "game/avatar/AdminCommentary.h"
#include "game/avatar/MenuSkin.h"
#include "game/core/AccountInfo.h"
#include "game/core/LangStrings.h"
#include "game/core/UIStuff.h"
#include "platform/core/Format.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/RichText.h"

namespace game {

namespace {

constexpr plat::Color kLikedYellow{1, 0.92156863f, 0.015686275f, 1};

std::string ContactAddress() {
    const auto& settings = BackendSettings::Get();
    // Empty while no settings values are present; the error message then ends without an address.
    return settings.values ? settings.values->contactAddress : std::string();
}

void SetInteractable(const plat::Ref<plat::ui::Button>& button, bool on) {
    if (auto* b = button.Get()) b->interactable = on;
}

void SetColor(const plat::Ref<plat::ui::Image>& image, plat::Color color) {
    if (auto* i = image.Get()) i->color = color;
}

void ShowObject(const plat::Ref<plat::GameObject>& object, bool on) { SetActive(object, on); }

template <class T>
void ShowComponentObject(const plat::Ref<T>& component, bool on) {
    if (auto* c = component.Get()) c->gameObject->SetActive(on);
}

// The image on the parent of the like count: the like highlight.
plat::ui::Image* LikeHighlight(const AvatarShowcase::AvatarButton& button) {
    // The highlight has no reference of its own and is reached through the hierarchy, so the like
    // count must stay a direct child of it. A missing text, parent or image gives null.
    auto* text = button.likesCountText.Get();
    plat::Transform* parent = text ? text->GetTransform().Parent() : nullptr;
    return parent ? parent->gameObject->GetComponent<plat::ui::Image>() : nullptr;
}

// The title and the text of a stored comment, split at its first "&".
std::pair<std::string, std::string> SplitComment(std::string_view comment) {
    // "T&a&b" gives "T" and "a&b". Without an "&" the whole comment becomes the title and the text
    // is empty.
    const size_t amp = comment.find('&');
    if (amp == std::string_view::npos) return {std::string(comment), std::string()};
    return {std::string(comment.substr(0, amp)), std::string(comment.substr(amp + 1))};
}

}  // namespace

// Each enabling sets the car poses anew and loads the page again. The page number is kept, so the
// gallery reopens where it was left.
void AvatarShowcase::OnEnable() {
    carRestPosition = {0, -0.04f, 0};
    carRestAngles = {0, -180, 0};
    carShowPosition = {0, -0.04f, 5};
    carShowAngles = {0, -150, 0};
    if (!adminCommentary) adminCommentary = FindObjectOfType<AdminCommentary>(true);
    StartPage();
}

void AvatarShowcase::OnDisable() { StopEverything(); }

void AvatarShowcase::StopEverything() {
    // The routines end first, so none of them is still waiting on a request that is aborted below.
    // This covers a running page load, the thumbnails and a like alike.
    StopAllRoutines();
    for (size_t i = 0; i < downloadingTextureWebRequest.size(); ++i) {
        if (auto& request = downloadingTextureWebRequest[i]; request && !request->Done()) request->Abort();
        downloadingTextureWebRequest[i].reset();
        // WaveDone reads these flags. One left set by a stopped download would hold back the next
        // page's second wave until the time limit.
        gettingTextures[i] = false;
    }
}

// Every page change comes through here. The old load is stopped before the new one starts, so a
// late reply for the previous page cannot fill the buttons.
void AvatarShowcase::StartPage() {
    StopEverything();
    StartRoutine(PageRequest());
}

void AvatarShowcase::UpdatePageButtons() {
    // On page 1 of 1 both are off; on page 2 of 3 both are on.
    SetInteractable(prevPage, page > 1);
    SetInteractable(nextPage, page < totalPages);
}

void AvatarShowcase::ResetButtons() {
    UpdatePageButtons();
    for (AvatarButton& b : avatarButtons) {
        SetText(b.usernameText, "Loading...");
        SetText(b.likesCountText, "...");
        if (auto* preview = b.avatarPreview.Get()) preview->texture = loadingAvatar;
        SetText(b.rankText, "...");
        SetColor(b.rankImage, plat::Color::White());
        if (auto* ring = b.loading.Get()) ring->SetFillAmount(0);
        ShowComponentObject(b.vehicleIcon, false);
        ShowObject(b.hasTolvaneCommentary, false);
        // Keeps a button that still holds the previous page's data from opening a detail view.
        // FillButton turns it on again; if the load fails it stays off.
        SetInteractable(b.butt, false);
    }
}

// Loads one page: it resets the buttons, asks the backend, shows the records and then fetches the
// thumbnails in two waves. Each way out before ShowPage leaves the buttons in their loading state.
plat::Routine AvatarShowcase::PageRequest() {
    ResetButtons();
    if (AccountInfo::Get().offlineMode) {
        // The gallery's pages and likes belong to accounts: offline it stays
        // empty and says why, as the customization does.
        ShowPage(GalleryPage{});
        UIStuff::ShowNotAvailableOffline();
        co_return;
    }
    BackendRequest request;
    request.endpoint = endpoints::AvatarShowcase;
    request.status = "Getting Avatars...";
    request.giveUpNotice = "<color=red>ERROR</color>: Failed to load the avatars after 4 tries!";
    request.unexpectedTitle = "Unknown Error";
    request.unexpectedMessage =
        "Failed to load the avatars due to an unknown error! Please contact the developer at " + ContactAddress();
    const std::string id = AccountInfo::Get().id;
    const std::string pageField = plat::FormatInt(page);
    // The toggles and the page number are read once, before the wait, so each form built for this
    // request asks for the same page.
    const bool commented = tolvaneCommentary && tolvaneCommentary->isOn;
    const bool favourites = myFavs && myFavs->isOn;
    request.buildForm = [=](plat::web::Form& form) {
        form.Add("id", id);
        form.Add("page", pageField);
        form.Add("commentary", commented ? "yes" : "no");
        form.Add("myfavs", favourites ? "yes" : "no");
        return true;
    };
    // The request is passed as a copy and not moved, because ReportUnexpectedReply needs it below.
    BackendReply reply = co_await channel.Run(request);
    if (reply.kind != ReplyKind::Success) co_return;
    // No value means the reply could not be read. A readable reply with no records is a valid page
    // with count 0, which ShowPage handles.
    std::optional<GalleryPage> read = ReadGalleryReply(reply.text);
    if (!read) {
        request.unexpectedTitle.clear();  // a reply that does not read is the unknown error
        ReportUnexpectedReply(request, reply.text);
        co_return;
    }
    ShowPage(*read);
    if (read->count == 0) co_return;
    // The first five thumbnails get a head start; the others follow when those are finished or
    // after kWaveWaitSeconds, so one slow picture cannot block the rest.
    for (int32_t i = 0; i < 5; ++i) StartRoutine(Thumbnail(i));
    // Unscaled time is in microseconds, hence the factor 1e6 below, and the limit also runs out
    // while game time stands still.
    const int64_t waveStartUs = GetTime().UnscaledTimeUs();
    co_await plat::Until{[this, waveStartUs] {
        return WaveDone(0, 4) ||
               GetTime().UnscaledTimeUs() - waveStartUs >= static_cast<int64_t>(kWaveWaitSeconds * 1e6);
    }};
    for (int32_t i = 5; i < kButtons; ++i) StartRoutine(Thumbnail(i));
}

bool AvatarShowcase::WaveDone(int32_t first, int32_t last) const {
    // Both ends count: WaveDone(0, 4) looks at five flags.
    for (int32_t i = first; i <= last; ++i)
        if (gettingTextures[static_cast<size_t>(i)]) return false;
    return true;
}

void AvatarShowcase::ShowPage(const GalleryPage& reply) {
    // Stored before any button is filled, because FillButton looks up each avatar's like in it.
    myLikes = reply.myLikes;
    records = reply.records;
    if (reply.count == 0) {
        records.clear();
        ShowObject(nothingToShow, true);
        // An empty result counts as one page, so the navigation never works with a total of 0.
        totalPages = 1;
        SetInteractable(prevPage, false);
        SetInteractable(nextPage, false);
        SetText(pageNo, "1 / 1");
        for (AvatarButton& b : avatarButtons) ShowComponentObject(b.butt, false);
        return;
    }
    ShowObject(nothingToShow, false);
    // Must come before UpdatePageButtons, which compares the page with this total.
    totalPages = reply.TotalPages();
    UpdatePageButtons();
    SetText(pageNo, plat::FormatInt(page) + " / " + plat::FormatInt(totalPages));
    for (size_t j = 0; j < avatarButtons.size(); ++j) {
        AvatarButton& b = avatarButtons[j];
        // A page with three records fills buttons 0 to 2 and hides the others. Records beyond the
        // last button are not shown.
        if (j >= records.size()) {
            ShowComponentObject(b.butt, false);
            continue;
        }
        ShowComponentObject(b.butt, true);
        FillButton(b, records[j]);
    }
}

const plat::AssetRef<plat::ui::Sprite>* AvatarShowcase::ProfilePicture(std::optional<int32_t> index) const {
    auto* panel = FindObjectOfType<TolvaneAccountSettings>(true);
    // A missing panel, a missing index and one outside the list all give null, which FillButton
    // turns into an empty sprite. The pointer leads into the panel's own list, so use it at once
    // and do not keep it.
    if (!panel || !index || *index < 0 || static_cast<size_t>(*index) >= panel->profilePics.size()) return nullptr;
    return &panel->profilePics[static_cast<size_t>(*index)];
}

// Copies the record into the button, since the detail view reads the button and not the record.
// The plain name is kept there; markup is escaped only where a text displays it.
void AvatarShowcase::FillButton(AvatarButton& b, const GalleryRecord& record) {
    b.avatarURL = record.AvatarLink();
    b.username = record.username;
    b.rank = GalleryRankText(record.rank);
    SetText(b.usernameText, plat::ui::EscapeMarkup(record.username));
    if (auto* pfp = b.pfpHidden.Get()) {
        const auto* picture = ProfilePicture(record.profilePicture);
        pfp->sprite = picture ? *picture : plat::AssetRef<plat::ui::Sprite>{};
    }
    SetText(b.rankText, plat::ui::EscapeMarkup(b.rank));
    SetColor(b.rankImage, AccountInfo::RankColor(record.rank));
    // Set before the highlight, which looks this id up among the player's likes.
    b.id = record.id;
    if (plat::ui::Image* highlight = LikeHighlight(b))
        highlight->color = myLikes.find(b.id) != std::string::npos ? kLikedYellow : plat::Color::White();
    ShowCar(b, record);
    SetText(b.likesCountText, record.likes);
    ShowObject(b.hasTolvaneCommentary, !record.commentary.empty());
    b.commentary = record.commentary;
    // Comes last, so the button can be pressed only once its data is complete.
    SetInteractable(b.butt, true);
}

void AvatarShowcase::ShowCar(AvatarButton& b, const GalleryRecord& record) {
    b.vehicle = GalleryCar(record);
    // A record without a car hides the icon; this also undoes an icon shown for the previous page.
    ShowComponentObject(b.vehicleIcon, !b.vehicle.empty());
    if (b.vehicle.empty()) return;
    const std::string_view brand = CarBrand(b.vehicle);
    // Three brands are matched by name; any other brand gets pindorLogo.
    const auto& logo = brand == "Brasquell" ? brasquellLogo
                       : brand == "Corvand" ? corvandMotorsLogo
                       : brand == "Vusk"    ? vuskLogo
                                            : pindorLogo;
    if (auto* icon = b.vehicleIcon.Get()) icon->sprite = logo;
}

// ---- navigation ----

void AvatarShowcase::NextPage() {
    if (page >= totalPages) return;
    // Changed before StartPage, because PageRequest reads the number as it starts.
    page += 1;
    StartPage();
}

void AvatarShowcase::PrevPage() {
    if (page <= 1) return;
    page -= 1;
    StartPage();
}

void AvatarShowcase::JumpToPage() {
    auto* field = jumpTo.Get();
    const auto typed = field ? plat::ParseInt32(field->GetText()) : std::nullopt;
    // Text that is not a number is ignored silently, while a number out of range gets a message.
    // With 4 pages, 0 and 5 are refused and 4 is loaded.
    if (!typed) return;
    if (*typed > totalPages || *typed <= 0) {
        UIStuff::ShowNotification(LangStrings::Get().pageNumberOutOfBounds);
        return;
    }
    page = *typed;
    StartPage();
}

void AvatarShowcase::TolvaneCommentaryToggled() {
    // The filter changes how many pages there are, so the old number might lie beyond the new end;
    // page 1 is the one to start from.
    page = 1;
    StartPage();
}

// ---- detail view ----

void AvatarShowcase::ShowcaseMe(int32_t who) {
    // The index comes from the caller, so one outside the buttons opens nothing.
    if (who < 0 || static_cast<size_t>(who) >= avatarButtons.size()) return;
    const AvatarButton& b = avatarButtons[static_cast<size_t>(who)];
    // Remembered for LikeOrDislike, which has no parameter of its own.
    currentShowcasing = b.id;
    if (MenuSkin* shop = skinLoader.Get()) shop->CheckCharacterURLAvatarShowcase(b.avatarURL);
    SetText(usernameShowcase, plat::ui::EscapeMarkup(b.username));
    SetText(likeCountShowcase, b.likesCountText ? b.likesCountText->text : std::string());
    const bool liked = myLikes.find(b.id) != std::string::npos;
    // This label is also the state: LikeRequest reads the word back to decide whether the press
    // adds or removes a like. Changing the wording here means changing it there.
    SetText(likeOrDislikeTextShowcase, liked ? "Dislike" : "Like");

    const auto [title, text] = SplitComment(b.commentary);
    const bool admin = AccountInfo::Get().rank == "A";
    ShowObject(commentaryButtonShowcase, admin);
    if (admin) {
        // The administrator edits only the text; the "Written by" title is left out because
        // posting creates a new one.
        if (auto* input = commentaryInputFieldShowcase.Get()) input->SetText(b.commentary.empty() ? "" : text);
        if (AdminCommentary* panel = adminCommentary.Get()) {
            // Sets the target of the comment panel. It has to happen on each opening, or a post
            // would go to the avatar viewed before.
            panel->commentee = b.username;
            panel->commenteeID = b.id;
            // Keeps the part before the first "&": "a&b" becomes "a". Without one, find gives npos
            // and substr returns the whole address.
            panel->avatarURL = CommentPictureAddress(b.avatarURL.substr(0, b.avatarURL.find('&')));
        }
    }
    if (b.commentary.empty()) {
        SetText(commentaryTitleShowcase, "");
        SetText(commentaryShowcase, "This avatar has not recieved any comment from any Tolvane admin yet.");
    } else {
        SetText(commentaryTitleShowcase, plat::ui::EscapeMarkup(title));
        SetText(commentaryShowcase, plat::ui::EscapeMarkup(text));
    }
    // Colour and picture are taken from the button, so the detail view matches the list without a
    // second lookup.
    if (auto* image = rankImageShowcase.Get()) image->color = b.rankImage ? b.rankImage->color : plat::Color::White();
    if (auto* pfp = pfpShowcase.Get()) pfp->sprite = b.pfpHidden ? b.pfpHidden->sprite : plat::AssetRef<plat::ui::Sprite>{};
    SetText(rankShowcase, plat::ui::EscapeMarkup(b.rank));

    plat::GameObject* carsObject = cars.Get();
    if (!carsObject) return;
    // Both an empty name and "No Car Default" mean there is no car to show, so the models are
    // hidden and their pose is left alone.
    if (b.vehicle.empty() || b.vehicle == "No Car Default") {
        carsObject->SetActive(false);
        return;
    }
    // The skin is applied and the pose set while the cars may still be hidden; they are activated
    // last, so they appear finished.
    if (MenuSkin* shop = skinLoader.Get()) shop->PreviewSkin(b.vehicle);
    carsObject->transform.SetLocalPosition(carShowPosition);
    carsObject->transform.SetLocalEulerAngles(carShowAngles);
    carsObject->SetActive(true);
}

// Undoes the car part of ShowcaseMe: resting pose first, then hidden.
void AvatarShowcase::ShowcaseBack() {
    plat::GameObject* carsObject = cars.Get();
    if (!carsObject) return;
    carsObject->transform.SetLocalPosition(carRestPosition);
    carsObject->transform.SetLocalEulerAngles(carRestAngles);
    carsObject->SetActive(false);
}

void AvatarShowcase::LikeOrDislike() {
    // The channel is shared with page loading, so a press during a load is dropped. The id is
    // empty until a detail view has been opened.
    if (channel.Busy() || currentShowcasing.empty()) return;
    StartRoutine(LikeRequest(currentShowcasing));
}

// Takes the id by value, so opening another avatar during the wait does not change which one is
// liked.
plat::Routine AvatarShowcase::LikeRequest(std::string likee) {
    BackendRequest request;
    request.endpoint = endpoints::LikeDislike;
    request.status = "One Moment...";
    request.giveUpNotice = "<color=red>ERROR</color>: Failed to load after 4 tries!";
    request.unexpectedTitle = "Unknown Error";
    request.unexpectedMessage = "Failed to load due to an unknown error! Please contact the developer at " + ContactAddress();
    const std::string liker = AccountInfo::Get().id;
    request.buildForm = [liker, likee](plat::web::Form& form) {
        form.Add("platform", "Ostrial_The_Vayle_Avatar_Likes");
        form.Add("liker", liker);
        form.Add("likee", likee);
        return true;
    };
    BackendReply reply = co_await channel.Run(std::move(request));
    if (reply.kind != ReplyKind::Success) co_return;
    // Read before the label is switched below; afterwards it would give the opposite answer.
    const bool wasLiked = likeOrDislikeTextShowcase && likeOrDislikeTextShowcase->text == "Dislike";
    if (auto* count = likeCountShowcase.Get()) {
        // A shown count of 12 becomes 13 for a like and 11 for a dislike. Text that is not a
        // number, such as "...", stays as it is.
        if (auto n = plat::ParseInt64(count->text)) count->text = plat::FormatInt(*n + (wasLiked ? -1 : 1));
    }
    SetText(likeOrDislikeTextShowcase, wasLiked ? "Like" : "Dislike");
    UIStuff::HideLoading();
    if (plat::Transform* first = GetTransform().GetChild(0)) first->gameObject->SetActive(true);
    // Has to come last: it leads to OnDisable, which stops all routines of this component, this
    // one included. The next enabling loads the page anew, with the backend's own counts.
    gameObject->SetActive(false);
}

}  // namespace game
