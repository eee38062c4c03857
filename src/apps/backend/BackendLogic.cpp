/*
 * Answers the account server's requests: Get returns files and images, and Post matches a path to
 * one handler. A handler reads the form through F, loads accounts from the store, checks the
 * request, changes its own copy and writes it back with Update, so an early return leaves the
 * stored account as it was. Refusals are ordinary replies with a text, while nullopt means there
 * is nothing at that path. Registering or logging in links a device to the account, which Owned
 * later asks for. A password reset runs through CheckEmail, CheckResetCode and Edit, and an email
 * change through Edit and then CheckResetCode.
 */
#include "apps/backend/BackendLogic.h"

#include <algorithm>

#include "apps/backend/Endpoints.h"
#include "apps/backend/PasswordStorage.h"
#include "game/account/AccountRecordFields.h"
#include "platform/core/CivilDate.h"
#include "platform/core/Format.h"

namespace backend {

namespace {

constexpr const char* kSuccess = "Success!";
constexpr const char* kNoUser = "Username does not exist!";
constexpr const char* kLoggedOut = "Logged out!";
// Also the answer to a refused ban or promotion, so these replies do not tell which check failed.
constexpr const char* kReportFailed = "Failed to send report!";

const unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x68, 0x68, 0xF8, 0xFF, 0x1F, 0x84, 0x19, 0x60, 0x0C, 0x00, 0x67, 0xD2, 0x0B,
    0xF9, 0x73, 0x90, 0x73, 0x45, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

BackendReply Text(std::string body) { return BackendReply{200, std::move(body)}; }

// Empty parts are kept, so "a||b" gives three parts and an empty text gives one empty part.
// Callers that want no items from an empty text must test for that first.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(sep, start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// Undoes Split as long as no part contains the separator. Nothing is escaped, so a part that does
// contain it would shift the parts after it.
std::string Join(const std::vector<std::string>& parts, char sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// An account's rank field holds either one of these words or a number of rank points. Code that
// reads points has to tell the two apart, because RankPoints gives 0 for a word.
bool IsSpecialRank(std::string_view rank) {
    return rank == "A" || rank == "VIP" || rank == "PRO" || rank == "ART" || rank == "$";
}

// Texts that go into records must not carry the record separators.
bool FitsRecord(std::string_view text) {
    // The cast matters where char is signed: bytes of multi-byte characters would be negative
    // there and be refused as control characters.
    for (char c : text)
        if (c == '|' || c == '~' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// The next code point of valid, shortest-form UTF-8 at `i`, or -1.
int32_t NextCodePoint(std::string_view text, size_t& i) {
    // The caller must pass an i below text.size(), since the lead byte is read without a test. On
    // success i moves past the character; on failure it stays where it was.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    int32_t cp = 0;
    // The smallest value that needs this many bytes. The pair C1 81 decodes to 0x41, which is
    // below 0x80 and would fit in one byte, so it is refused; otherwise one name could be spelled
    // in two ways.
    int32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + static_cast<size_t>(length) > text.size()) return -1;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<size_t>(k));
        if ((next & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Surrogate halves and values above the Unicode range are not characters, even when their
    // bytes have the right shape.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += static_cast<size_t>(length);
    return cp;
}

// Characters that draw nothing or steer the text: controls, format
// characters, joiners, direction marks, variation selectors.
bool IsInvisible(int32_t cp) {
    // The ordinary space, 0x20, is not in this set; ValidName refuses it on its own.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || cp == 0x34F || cp == 0x61C ||
           cp == 0x115F || cp == 0x1160 || cp == 0x180E || (cp >= 0x180B && cp <= 0x180F) ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x205F && cp <= 0x206F) ||
           cp == 0x3164 || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF || cp == 0xFFA0 ||
           (cp >= 0xFFF0 && cp <= 0xFFFB) || (cp >= 0xE0000 && cp <= 0xE0FFF);
}

}  // namespace

// The limit of 40 counts bytes, not characters: fourteen three-byte characters make 42 and are too
// long. FitsRecord keeps out the record separators, and the decoding loop then refuses broken
// UTF-8 and characters nobody could see.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > 40 || !FitsRecord(name)) return false;
    if (name.find_first_of("&, ") != std::string_view::npos) return false;
    for (size_t i = 0; i < name.size();) {
        const int32_t cp = NextCodePoint(name, i);
        if (cp < 0 || IsInvisible(cp)) return false;
    }
    return true;
}

namespace {

// Compares byte by byte and ignores case as std::tolower sees it. The casts are needed because
// tolower is undefined for negative values other than EOF.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Points are read as 64 bits, and a rank that is not a number counts as 0 points.
int64_t RankPoints(const Account& a) {
    auto points = plat::ParseInt64(a.rank);
    return points ? *points : 0;
}

// The equipped list as the form sends it: every slot followed by "&".
std::vector<std::string> SlotsFromForm(std::string_view equipped) {
    // Only one closing "&" is the terminator. "a&b&" gives a and b, while "a&&" gives a and an
    // empty second slot, so empty slots keep their position.
    if (equipped.ends_with('&')) equipped.remove_suffix(1);
    if (equipped.empty()) return {};
    return Split(equipped, '&');
}

// Split alone would turn an empty list into one empty item, and Join would then put a stray
// separator before the first real one.
std::vector<std::string> StoredList(std::string_view text) {
    if (text.empty()) return {};
    return Split(text, '&');
}

bool Contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

namespace {

// "Success!" and the fields the login record and the refresh share (1 to 12).
std::vector<std::string> SharedAccountFields(const Account& a, size_t count) {
    namespace at = game::records::login;
    // The positions come from the login layout but also serve the user info record, so both
    // layouts must agree on these fields. The count must be larger than each index used here, as
    // operator[] does not check it.
    std::vector<std::string> r(count);
    r[at::Success] = kSuccess;
    r[at::Id] = a.id;
    r[at::Username] = a.username;
    r[at::ProfilePicture] = std::to_string(a.profilePicture);
    r[at::Email] = a.email;
    r[at::Ban] = a.ban;
    r[at::EditDate] = a.editDate;
    r[at::CreationDate] = a.creationDate;
    r[at::Rank] = a.rank;
    r[at::Chips] = std::to_string(a.chips);
    r[at::BoughtSkins] = a.bought;
    r[at::EquippedSkins] = a.equipped;
    r[at::IsMod] = a.isMod ? "1" : "0";
    return r;
}

}  // namespace

// The vector is sized by the layout's Count, so a position that is not filled still goes out as an
// empty field and the later ones keep their places.
std::string AccountRecord(const Account& a) {
    namespace at = game::records::login;
    std::vector<std::string> r = SharedAccountFields(a, at::Count);
    r[at::ReadRules] = a.rulesRead ? "1" : "0";
    r[at::NextLevel] = a.nextLevel;
    r[at::SkinUnlocks] = a.skinUnlocks;
    r[at::Emotes] = a.emotes;
    return Join(r, '|');
}

// Starts with the same fields as the login record but ends with the inventory in place of the
// rules, level, unlock and emote fields.
std::string UserInfoRecord(const Account& a) {
    namespace at = game::records::userInfo;
    std::vector<std::string> r = SharedAccountFields(a, at::Count);
    r[at::Inventory] = a.inventory;
    return Join(r, '|');
}

// The answer to account edits. It has its own, shorter layout, so the login positions must not be
// used with it.
std::string ShortRecord(const Account& a) {
    namespace at = game::records::shortRecord;
    std::vector<std::string> r(at::Count);
    r[at::Success] = kSuccess;
    r[at::Id] = a.id;
    r[at::Username] = a.username;
    r[at::Email] = a.email;
    r[at::Ban] = a.ban;
    r[at::EditDate] = a.editDate;
    return Join(r, '|');
}

// The log function may be empty, and CheckEmail tests it before the call. The clock has no such
// test in this code.
BackendLogic::BackendLogic(BackendStore& s, std::function<int64_t()> c, std::function<void(const std::string&)> l)
    : store(s), clock(std::move(c)), log(std::move(l)) {}

std::string BackendLogic::DateText(int64_t unixSeconds) {
    const plat::CivilDate date = plat::CivilDateFromSeconds(unixSeconds);
    // Pads month and day to two digits, so the seventh of March ends in "-03-07".
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(date.year) + "-" + two(date.month) + "-" + two(date.day);
}

// A missing field and an empty one look the same to the handlers. Edit relies on this: an empty
// field means "leave this unchanged".
std::string BackendLogic::F(const Fields& fields, std::string_view name) const {
    return FieldValue(fields, name).value_or("");
}

std::string BackendLogic::MakeCode() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // The bounds are inclusive and sizeof counts the closing zero: 32 characters make a size of
    // 33, so the last index is 31. The alphabet leaves out I, O, 0 and 1, which are easily
    // misread.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
    std::string code;
    for (int i = 0; i < 7; ++i) code += kAlphabet[pick(codeRandom)];
    return code;
}

// The two fixed lists answer with an empty body when their file is missing, while a missing file
// under the files prefix gives nullopt.
std::optional<BackendReply> BackendLogic::Get(std::string_view path) {
    if (path == paths::BannedDevices) return Text(store.File("banned-devices.txt").value_or(""));
    if (path == paths::Donors) return Text(store.File("donors.txt").value_or(""));
    if (path.starts_with(kFilesPrefix)) {
        auto text = store.File(path.substr(kFilesPrefix.size()));
        if (!text) return std::nullopt;
        return Text(*text);
    }
    // The name in the path is not looked at: each render path ending in ".png" gets the same
    // built-in image.
    if (path.starts_with(kRenderPrefix) && path.ends_with(".png")) {
        BackendReply reply{200, std::string(reinterpret_cast<const char*>(kTinyPng), sizeof kTinyPng), "image/png"};
        return reply;
    }
    return std::nullopt;
}

// Finds the account only if the request's device is one of its owner devices. An unknown id and a
// foreign device give the same result, so callers answer both with the same text.
std::optional<Account> BackendLogic::Owned(const Fields& f) {
    auto a = store.ById(F(f, "id"));
    if (!a || !store.IsOwnerDevice(a->id, F(f, "device_id"))) return std::nullopt;
    return a;
}

// The address goes only to Login and CheckResetCode, the two handlers that count wrong guesses per
// address. Some paths share a handler: both registrations run Register, and logout is RememberMe
// with false.
std::optional<BackendReply> BackendLogic::Post(std::string_view path, const Fields& f, std::string_view address) {
    if (path == paths::CheckUsername) return CheckUsername(f);
    if (path == paths::Register) return Register(f);
    if (path == paths::Login) return Login(f, address);
    if (path == paths::AutoLogin) return AutoLogin(f);
    if (path == paths::CheckEmail) return CheckEmail(f);
    if (path == paths::CheckResetCode) return CheckResetCode(f, address);
    if (path == paths::Edit) return Edit(f);
    if (path == paths::EditPfp) return EditPfp(f);
    if (path == paths::UpgradeToPro) return UpgradeToPro(f);
    if (path == paths::RememberMe) return RememberMe(f, true);
    if (path == paths::Logout) return RememberMe(f, false);
    if (path == paths::RegisterDiscord) return Register(f);
    if (path == paths::CheckDiscordCode) return CheckDiscordCode(f);
    if (path == paths::AppealStart) return Appeal(f);
    if (path == paths::Progress) return Progress(f);
    if (path == paths::BanPlayer) return BanPlayer(f);
    if (path == paths::PromotePlayer) return PromotePlayer(f);
    if (path == paths::PlayerReport) return ReportPlayer(f);
    if (path == paths::UserInfo) return UserInfo(f);
    if (path == paths::SkinsOfThisUser) return SkinsOfThisUser(f);
    if (path == paths::BuyOrApplySkin) return BuyOrApplySkin(f);
    if (path == paths::UpdateEmotes) return UpdateEmotes(f);
    if (path == paths::AvatarShowcase) return AvatarShowcase(f);
    if (path == paths::LikeDislike) return LikeDislike(f);
    if (path == paths::AvatarCommentary) return AvatarCommentary(f);
    return std::nullopt;
}

// ---- identity ----

BackendReply BackendLogic::CheckUsername(const Fields& f) {
    // Reserves nothing: another player may take the name before the registration arrives, so
    // Register makes these checks again. A name of the wrong form gets the same answer as a banned
    // one.
    std::string name = F(f, "username");
    if (store.ByName(name)) return Text("Username already exists!");
    if (store.IsNameBanned(name) || !ValidName(name)) return Text("Username was banned!");
    return Text(kSuccess);
}

BackendReply BackendLogic::Register(const Fields& f) {
    Account a;
    a.id = F(f, "id");
    a.username = F(f, "username");
    a.password = F(f, "password");
    std::string device = F(f, "device_id");
    if (!ValidName(a.username) || store.IsNameBanned(a.username)) return Text("Username was banned!");
    if (store.ByName(a.username)) return Text("Username already exists!");
    // The id is chosen by the client, so it must be new and must fit into a record, where it is
    // written as it stands.
    if (a.id.empty() || !FitsRecord(a.id) || a.password.empty() || device.empty() || store.ById(a.id))
        return Text("Registration refused!");
    // Sealing comes after the checks, so a refused request does not pay for it, and before Insert,
    // so the store gets the sealed form instead of the password.
    auto sealed = SealPassword(a.password);
    if (!sealed) return Text("Registration refused!");
    a.password = *sealed;
    a.creationDate = a.editDate = DateText(Now());
    // Insert can still refuse the account. The device is linked only afterwards, so that no link
    // points to an account that was not stored.
    if (!store.Insert(a)) return Text("Registration refused!");
    store.RememberDevice(a.id, device, Now());
    store.AddOwnerDevice(a.id, device);
    return Text(kSuccess);
}

// A device is connected when an account logs in from it.
BackendReply BackendLogic::CheckDiscordCode(const Fields& f) {
    const std::string device = F(f, "device_id");
    if (device.empty() || !store.ByDevice(device)) return Text("Device ID is wrong!");
    return Text(kSuccess);
}

// The checks run in a fixed order: account lock, address allowance, password. While either lock
// holds, the password is not compared and the try is not counted.
BackendReply BackendLogic::Login(const Fields& f, std::string_view address) {
    constexpr const char* kLocked = "Account is pass locked!";
    auto a = store.ByName(F(f, "username"));
    if (!a) return Text(kNoUser);
    // The lock of eight wrong passwords lasts a quarter of an hour; then the
    // count starts again.
    if (a->failedTries >= kLockAfterFailures) {
        if (Now() < a->lockedUntil) return Text(kLocked);
        // This reset is stored by whichever Update follows. If the address turns out to be spent,
        // nothing is written and the next try resets the count again.
        a->failedTries = 0;
        a->lockedUntil = 0;
    }
    // An address that has guessed wrong too often is locked out of every
    // account for the rest of its window, the right password included.
    if (wrongPasswords.Spent(address, Now())) return Text(kLocked);
    if (!PasswordMatches(F(f, "password"), a->password)) {
        // A wrong password counts twice: against the address, over all accounts it tries, and
        // against this account, whichever address it came from.
        wrongPasswords.Take(address, Now());
        a->failedTries++;
        // The try that reaches the limit sets the lock but still gets the "incorrect" reply with
        // its count. The locked reply starts with the next try.
        if (a->failedTries >= kLockAfterFailures) a->lockedUntil = Now() + kLockSeconds;
        store.Update(*a);
        return Text("Password is incorrect!:" + std::to_string(a->failedTries));
    }
    a->failedTries = 0;
    a->lockedUntil = 0;
    // Until this flag is cleared, handlers that test it answer "Logged out!" even to an owner
    // device.
    a->loggedOut = false;
    store.Update(*a);
    store.RememberDevice(a->id, F(f, "device_id"), Now());
    store.AddOwnerDevice(a->id, F(f, "device_id"));
    return Text(AccountRecord(*a));
}

// The device id takes the place of name and password: the account is whichever one the store finds
// for it. The device is then added as an owner device, as after a normal login.
BackendReply BackendLogic::AutoLogin(const Fields& f) {
    auto a = store.ByDevice(F(f, "device_id"));
    if (!a) return Text("Device ID does not exist!");
    a->loggedOut = false;
    store.Update(*a);
    store.AddOwnerDevice(a->id, F(f, "device_id"));
    return Text(AccountRecord(*a));
}

BackendReply BackendLogic::CheckEmail(const Fields& f) {
    auto a = store.ByName(F(f, "username"));
    if (!a) return Text(kNoUser);
    std::string email = F(f, "email");
    // An account without an email cannot pass, even if the request sends an empty one too. Upper
    // and lower case do not matter.
    if (a->email.empty() || !SameName(a->email, email)) return Text("Email does not match!");
    // One code at a time: while the last one is younger than its lifetime, no other is made. This
    // also holds back a reset while an email change waits for its code, because both use the same
    // fields.
    if (!a->code.empty() && Now() - a->codeTime < kCodeLifetimeS) return Text("A Code is already sent!");
    a->code = MakeCode();
    a->codeTime = Now();
    a->codeTries = 0;
    // An empty codeEmail marks the code as one for a password reset. CheckResetCode tells the two
    // kinds apart by it.
    a->codeEmail.clear();
    store.Update(*a);
    // The reply does not contain the code; it comes out through the log, if one was given.
    if (log) log("Password-reset code for " + a->username + " <" + a->email + ">: " + a->code);
    return Text(kSuccess);
}

BackendReply BackendLogic::CheckResetCode(const Fields& f, std::string_view address) {
    constexpr const char* kNoMatch = "Code does not match!";
    auto a = store.ByName(F(f, "username"));
    if (!a) return Text(kNoUser);
    std::string email = F(f, "email");
    // The word "false" in the email field says that the code is for a password reset. Any other
    // text is taken as the new address to confirm.
    const bool reset = email == "false";
    if (wrongCodes.Spent(address, Now())) return Text(kNoMatch);
    // The code must also be of the kind asked for. With a code sent for a new address, codeEmail
    // is not empty, so a reset request fails even with the right letters; a reset code likewise
    // cannot confirm an address.
    if (a->code.empty() || a->code != F(f, "code") || (reset != a->codeEmail.empty()) ||
        (!reset && a->codeEmail != email)) {
        wrongCodes.Take(address, Now());
        // A code takes a few guesses, then a new one must be sent.
        if (!a->code.empty() && ++a->codeTries >= kCodeGuesses) {
            // An empty code matches nothing, so from here on even the right letters fail until a
            // new code is made.
            a->code.clear();
            a->codeEmail.clear();
            a->codeTries = 0;
        }
        store.Update(*a);
        return Text(kNoMatch);
    }
    // The old code stays stored, but it does not block a new one: CheckEmail and Edit hold back
    // only for a code younger than the lifetime.
    if (Now() - a->codeTime > kCodeLifetimeS) return Text("Code is more than 5 minutes old!");
    // Cleared before either branch stores the account, so a code works once.
    a->code.clear();
    if (reset) {
        // Opens the "startup" branch of Edit for one code lifetime. The reply adds the account id,
        // which that step must send.
        a->resetVerifiedTime = Now();
        store.Update(*a);
        return Text(std::string(kSuccess) + "|" + a->id);
    }
    // The new address takes effect here and not in Edit, which only keeps it in codeEmail until
    // the code comes back.
    a->email = a->codeEmail;
    a->codeEmail.clear();
    store.Update(*a);
    return Text(kSuccess);
}

BackendReply BackendLogic::Edit(const Fields& f) {
    auto a = store.ById(F(f, "id"));
    if (!a) return Text(kNoUser);
    const std::string username = F(f, "username");
    const std::string password = F(f, "password");
    const std::string email = F(f, "email");
    const std::string pfp = F(f, "profile_picture");
    if (F(f, "device_id") == "startup") {
        // The last step of a password reset: only a fresh verified code lets
        // it through, and it changes the password alone.
        bool fresh = a->resetVerifiedTime != 0 && Now() - a->resetVerifiedTime <= kCodeLifetimeS;
        // A reset time of 0 means that no code was verified. Without the test for it, the age
        // would be measured from the clock's zero.
        if (!fresh || !username.empty() || !email.empty() || password.empty()) return Text("Edit refused!");
        auto sealed = SealPassword(password);
        if (!sealed) return Text("Edit refused!");
        a->password = *sealed;
        // The new password also lifts the lock left by wrong tries, so the player can log in at
        // once.
        a->lockedUntil = 0;
        a->failedTries = 0;
        // One verified code pays for one password change; a second needs a new code.
        a->resetVerifiedTime = 0;
        a->editDate = DateText(Now());
        store.Update(*a);
        return Text(ShortRecord(*a));
    }
    // A foreign device gets the same answer as an unknown id.
    if (!store.IsOwnerDevice(a->id, F(f, "device_id"))) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    // A value of 0 means never edited. Refused edits return before the time is set, so only a
    // successful one starts the cooldown.
    if (a->lastEditTime != 0 && Now() - a->lastEditTime < kEditCooldownS) return Text("Account edit cooldown!");
    // From here to the sealing everything is checked before the first field changes, so an edit
    // with one bad field is refused as a whole.
    if (!username.empty() && username != a->username) {
        if (!ValidName(username) || store.IsNameBanned(username)) return Text("Username was banned!");
        // Finding the account itself is no clash; only another id blocks the name.
        if (auto other = store.ByName(username); other && other->id != a->id) return Text("Username already exists!");
    }
    // An address that differs only in case counts as unchanged and needs no code.
    if (!email.empty() && !SameName(email, a->email)) {
        if (!FitsRecord(email)) return Text("Edit refused!");
        if (auto other = store.ByEmail(email); other && other->id != a->id) return Text("Email already exists!");
        // A new code would overwrite the pending one, so the email change has to wait until that
        // one is too old or used up.
        if (!a->code.empty() && Now() - a->codeTime < kCodeLifetimeS) return Text("A Code is already sent!");
    }
    // Keeps "no picture sent" apart from picture 0, which is a valid choice.
    std::optional<int32_t> picture;
    if (!pfp.empty()) {
        picture = plat::ParseInt32(pfp);
        if (!picture || *picture < 0) return Text("Edit refused!");
    }
    std::optional<std::string> sealed;
    // The assignment inside the condition is intended: sealing runs only when a password was sent,
    // and an empty result refuses the edit.
    if (!password.empty() && !(sealed = SealPassword(password))) return Text("Edit refused!");
    if (!username.empty()) a->username = username;
    if (sealed) a->password = *sealed;
    if (picture) a->profilePicture = *picture;
    // The stored email stays as it is. The new one waits in codeEmail exactly as typed, and
    // CheckResetCode compares it with case.
    if (!email.empty() && !SameName(email, a->email)) {
        a->code = MakeCode();
        a->codeTime = Now();
        a->codeEmail = email;
    }
    a->editDate = DateText(Now());
    a->lastEditTime = Now();
    store.Update(*a);
    return Text(ShortRecord(*a));
}

BackendReply BackendLogic::EditPfp(const Fields& f) {
    auto a = Owned(f);
    if (!a) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    std::string pfp = F(f, "profile_picture");
    // Without a picture the request changes nothing and simply returns the current short record.
    if (!pfp.empty()) {
        auto picture = plat::ParseInt32(pfp);
        if (!picture || *picture < 0) return Text("Edit refused!");
        a->profilePicture = *picture;
        store.Update(*a);
    }
    return Text(ShortRecord(*a));
}

BackendReply BackendLogic::UpgradeToPro(const Fields& f) {
    auto a = Owned(f);
    if (!a) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    // Asking again once the rank is PRO is answered as a success and stores nothing.
    if (a->rank != "PRO") {
        // The other special ranks cannot be exchanged for PRO. For the rest, the word replaces the
        // number in the same field, so the points are gone after the upgrade.
        if (IsSpecialRank(a->rank) || RankPoints(*a) < kProPoints) return Text("Not enough rank points!");
        a->rank = "PRO";
        store.Update(*a);
    }
    return Text(ShortRecord(*a));
}

// Serves both the remember and the logout path. The device must own the account in either case,
// and the loggedOut flag is neither tested nor changed.
BackendReply BackendLogic::RememberMe(const Fields& f, bool remember) {
    auto a = Owned(f);
    if (!a) return Text(kNoUser);
    if (remember) store.RememberDevice(a->id, F(f, "device_id"), Now());
    else store.ForgetDevice(a->id, F(f, "device_id"));
    return Text(ShortRecord(*a));
}

BackendReply BackendLogic::Appeal(const Fields& f) {
    auto a = Owned(f);
    if (!a) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    // Only a ban with exactly this text can be lifted by choosing a new name; a ban for another
    // reason stays.
    if (a->ban != "Bad Username" || !SameName(a->username, F(f, "old_username")))
        return Text("This account has no username ban to appeal.");
    std::string name = F(f, "username");
    if (!ValidName(name) || store.IsNameBanned(name)) return Text("Username was banned!");
    if (store.ByName(name)) return Text("Username already exists!");
    // Must come before the rename, while the account still holds the old name; afterwards the new
    // name would be banned instead.
    store.BanName(a->username);
    a->username = name;
    a->ban.clear();
    a->editDate = DateText(Now());
    store.Update(*a);
    return Text(kSuccess);
}

// ---- progress and account refresh ----

BackendReply BackendLogic::Progress(const Fields& f) {
    auto a = store.ById(F(f, "id"));
    if (!a) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    auto chips = plat::ParseInt32(F(f, "chips"));
    std::string rank = F(f, "rank");
    std::string level = F(f, "level");
    std::string inventory = F(f, "inventory");
    // Bad chips, level or inventory refuse the whole update. A rank that is not a number is just
    // ignored: with "VIP" the stored rank stays and the other fields are still saved.
    if (!chips || *chips < 0 || !FitsRecord(level) || !FitsRecord(inventory)) return Text("Progress refused!");
    // Rank points come from the game; a special rank is never taken from a client.
    if (!IsSpecialRank(a->rank) && plat::ParseInt32(rank)) a->rank = rank;
    a->chips = *chips;
    a->nextLevel = level;
    a->inventory = inventory;
    store.Update(*a);
    return Text(kSuccess);
}

BackendReply BackendLogic::UserInfo(const Fields& f) {
    auto a = store.ById(F(f, "id"));
    if (!a) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    return Text(UserInfoRecord(*a));
}

// ---- moderation ----

BackendReply BackendLogic::BanPlayer(const Fields& f) {
    auto mod = store.ByName(F(f, "moderator_username"));
    // Moderators and rank A may ban, and only from a device the store knows for that account,
    // because the request names the moderator by username alone.
    if (!mod || !(mod->isMod || mod->rank == "A") || !store.KnowsDevice(mod->id, F(f, "device_id")))
        return Text(kReportFailed);
    auto suspect = store.ByName(F(f, "suspect_username"));
    std::string reason = F(f, "for_what");
    // The reason becomes the ban field itself, where an empty text means not banned, so it may not
    // be empty and must fit into a record. Administrators and the moderator's own account cannot
    // be banned.
    if (!suspect || suspect->rank == "A" || suspect->id == mod->id || reason.empty() || !FitsRecord(reason))
        return Text(kReportFailed);
    suspect->ban = reason;
    store.Update(*suspect);
    return Text(kSuccess);
}

BackendReply BackendLogic::PromotePlayer(const Fields& f) {
    auto admin = store.ByName(F(f, "admin_username"));
    if (!admin || admin->rank != "A" || !store.KnowsDevice(admin->id, F(f, "device_id"))) return Text(kReportFailed);
    auto target = store.ByName(F(f, "promoted_username"));
    std::string to = F(f, "to_what");
    // Rank A cannot be given this way, and neither can a number of points. An administrator cannot
    // change their own rank.
    if (!target || target->id == admin->id || !IsSpecialRank(to) || to == "A") return Text(kReportFailed);
    target->rank = to;
    store.Update(*target);
    return Text(kSuccess);
}

BackendReply BackendLogic::ReportPlayer(const Fields& f) {
    auto reporter = store.ByName(F(f, "reporter_username"));
    auto suspect = store.ByName(F(f, "suspect_username"));
    // A banned player cannot report others, and a report needs a reason.
    if (!reporter || !suspect || !reporter->ban.empty() || F(f, "for_what").empty()) return Text(kReportFailed);
    store.AddReport(reporter->username, suspect->username, F(f, "for_what"), F(f, "game_name"), Now());
    return Text(kSuccess);
}

// ---- shop ----

std::optional<CatalogueItem> BackendLogic::PriceOf(std::string_view name) {
    // The catalogue decides whether the item exists; the discount file can only change its price
    // and rank, never add an item.
    auto item = store.CatalogueEntry(name);
    if (!item) return std::nullopt;
    auto discounts = store.File("discounts.txt");
    if (!discounts) return item;
    auto segments = Split(*discounts, '&');
    // The second segment says whether there are discounts at all. A file without any "&" has just
    // one segment and is treated as having none.
    if (segments.size() < 2 || segments[1] == "NO DISCOUNTS") return item;
    for (const auto& segment : segments) {
        // A discount has the form name#price#rank. "hat#50#NO CHANGE" sets the price of hat to 50
        // and keeps its rank. Segments of another shape or with a bad price are passed over, and
        // if a name comes twice, the later one wins.
        auto parts = Split(segment, '#');
        if (parts.size() != 3 || parts[0] != name) continue;
        auto price = plat::ParseInt32(parts[1]);
        if (!price || *price < 0) continue;
        item->price = *price;
        if (parts[2] != "NO CHANGE" && plat::ParseInt32(parts[2])) item->rank = parts[2];
    }
    return item;
}

bool BackendLogic::MeetsRank(const Account& a, const CatalogueItem& item) const {
    if (IsSpecialRank(a.rank)) return true;
    // A numeric rank counts thousands of points, rounded down: an item of rank 3 needs 3000, as
    // 2999 / 1000 gives 2. A rank that is not a number is looked up in the account's unlocks
    // instead.
    if (auto required = plat::ParseInt64(item.rank)) return RankPoints(a) / 1000 >= *required;
    return a.skinUnlocks.find(item.rank) != std::string::npos;
}

BackendReply BackendLogic::SkinsOfThisUser(const Fields& f) {
    auto a = store.ById(F(f, "id"));
    if (!a) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    return Text(std::string(kSuccess) + "|" + a->equipped + "|" + a->bought);
}

BackendReply BackendLogic::BuyOrApplySkin(const Fields& f) {
    auto a = store.ById(F(f, "id"));
    if (!a) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    const std::string buy = F(f, "buy");
    const std::string skin = F(f, "skin");
    std::vector<std::string> slots = SlotsFromForm(F(f, "equipped_skins"));
    for (const auto& slot : slots)
        if (!FitsRecord(slot)) return Text("Skin refused!");
    // Slot 0 is the avatar. This branch replaces it alone and keeps the stored items: with "x&hat"
    // stored and "y&" sent, the result is "y&hat".
    if (buy == "avatar") {
        std::vector<std::string> stored = StoredList(a->equipped);
        if (stored.empty()) stored.emplace_back();
        stored[0] = slots.empty() ? std::string() : slots[0];
        a->equipped = Join(stored, '&');
        store.Update(*a);
        return Text(kSuccess);
    }
    std::vector<std::string> bought = StoredList(a->bought);
    if (buy == "buy and apply") {
        auto item = PriceOf(skin);
        if (!item) return Text("Skin does not exist!");
        if (!MeetsRank(*a, *item)) return Text("Rank too low!");
        const int64_t price = a->rank == "A" ? 0 : item->price;
        if (a->chips < price) return Text("Not enough chips!");
        // The price is at most the chips here, so the result is not negative. It is only in the
        // local copy yet: if a slot is refused below, nothing is paid.
        a->chips = static_cast<int32_t>(a->chips - price);
        if (!Contains(bought, skin)) bought.push_back(skin);
    } else if (buy != "0") {
        // The field knows three words: "avatar", "buy and apply", and "0" for wearing without
        // buying.
        return Text("Skin refused!");
    }
    // Every item slot must hold something owned or free.
    for (size_t i = 1; i < slots.size(); ++i) {
        // The skin just bought is already in this list, so one request can buy and wear it. The
        // loop starts at 1 because slot 0 is the avatar, not an item.
        if (slots[i].empty() || Contains(bought, slots[i])) continue;
        // Reads the catalogue price and not PriceOf, so an item that a discount makes free must
        // still be bought before it is worn.
        auto item = store.CatalogueEntry(slots[i]);
        if (!item || item->price != 0) return Text("Skin not owned!");
    }
    a->bought = Join(bought, '&');
    std::vector<std::string> stored = slots;
    if (stored.empty()) stored.emplace_back();
    a->equipped = Join(stored, '&');
    store.Update(*a);
    return Text(kSuccess);
}

BackendReply BackendLogic::UpdateEmotes(const Fields& f) {
    auto a = store.ById(F(f, "id"));
    if (!a) return Text(kNoUser);
    if (a->loggedOut) return Text(kLoggedOut);
    const std::string emote = F(f, "skin");
    const std::string buy = F(f, "buy");
    // Owned and equipped emotes share one text, so a name containing a separator would break the
    // lists or the record around them.
    if (emote.empty() || emote.find_first_of(",&|~") != std::string::npos) return Text("Emote refused!");
    // The owned names stand before the "&" and the equipped ones after it: "wave,dance&wave" means
    // two owned and one equipped. Without an "&" the whole text is the owned list.
    size_t amp = a->emotes.find('&');
    std::string ownedText = a->emotes.substr(0, amp);
    std::string equippedText = amp == std::string::npos ? std::string() : a->emotes.substr(amp + 1);
    std::vector<std::string> owned = ownedText.empty() ? std::vector<std::string>{} : Split(ownedText, ',');
    std::vector<std::string> equipped = equippedText.empty() ? std::vector<std::string>{} : Split(equippedText, ',');
    if (buy == "buy and apply") {
        auto item = PriceOf(emote);
        if (!item) return Text("Emote does not exist!");
        if (!MeetsRank(*a, *item)) return Text("Rank too low!");
        const int64_t price = a->rank == "A" ? 0 : item->price;
        if (a->chips < price) return Text("Not enough chips!");
        a->chips = static_cast<int32_t>(a->chips - price);
        if (!Contains(owned, emote)) owned.push_back(emote);
    } else if (buy != "0" || (!Contains(owned, emote) && a->rank != "A")) {
        // Rank A may equip an emote without owning it; the name is then added to the equipped list
        // only.
        return Text("Emote not owned!");
    }
    if (!Contains(equipped, emote)) equipped.push_back(emote);
    // The "&" is written even if the owned list is empty, as in "&wave", so the next call still
    // reads that name as equipped.
    a->emotes = Join(owned, ',') + "&" + Join(equipped, ',');
    store.Update(*a);
    return Text(std::string(kSuccess) + "|" + a->emotes);
}

// ---- gallery ----

BackendReply BackendLogic::AvatarShowcase(const Fields& f) {
    auto viewer = store.ById(F(f, "id"));
    if (!viewer) return Text(kNoUser);
    std::vector<std::string> liked = store.LikedBy(viewer->id);
    const bool commented = F(f, "commentary") == "yes";
    const bool favourites = F(f, "myfavs") == "yes";
    std::vector<Account> shown;
    for (auto& a : store.AllInCreationOrder()) {
        if (a.equipped.empty() || a.equipped.front() == '&') continue;  // no avatar yet
        if (commented && a.comment.empty()) continue;
        if (favourites && !Contains(liked, a.id)) continue;
        shown.push_back(std::move(a));
    }
    // Any page past the last shows nothing; the number is clamped before it
    // is multiplied.
    int64_t page = std::clamp<int64_t>(plat::ParseInt64(F(f, "page")).value_or(1), 1, kMaxPage);
    std::string reply = kSuccess;
    // The reply begins with "Success!" and the public ids of the liked accounts, each after a
    // comma. A liked account that can no longer be found is left out.
    for (const auto& id : liked)
        if (auto likee = store.ById(id)) reply += "," + likee->publicId;
    // The number of all matching accounts, not just those on this page, taken after the filters.
    reply += "~" + std::to_string(shown.size());
    // Each page holds ten accounts and pages count from 1: page 3 starts at index 20 and ends at
    // 29, or earlier if the list does.
    const size_t first = static_cast<size_t>(page - 1) * 10;
    for (size_t i = first; i < first + 10 && i < shown.size(); ++i) {
        const Account& a = shown[i];
        // Entries are set apart by "~" and their fields by "|", so neither character may occur in
        // a comment; AvatarCommentary removes them.
        reply += "~" + Join({a.username, std::to_string(a.profilePicture), a.publicId, a.equipped,
                             std::to_string(store.LikeCount(a.id)), a.comment, a.rank},
                            '|');
    }
    return Text(reply);
}

BackendReply BackendLogic::LikeDislike(const Fields& f) {
    // The liker is the player's own account; the likee is a public id from
    // the gallery.
    auto liker = store.ById(F(f, "liker"));
    auto likee = store.ByPublicId(F(f, "likee"));
    // Both accounts must exist, and nobody can like their own avatar.
    if (!liker || !likee || liker->id == likee->id) return Text("Like refused!");
    store.ToggleLike(liker->id, likee->id);
    return Text(kSuccess);
}

BackendReply BackendLogic::AvatarCommentary(const Fields& f) {
    auto admin = store.ById(F(f, "admin_id"));
    if (!admin || admin->rank != "A") return Text("Only administrators may comment.");
    auto target = store.ByPublicId(F(f, "commentee_id"));
    if (!target) return Text(kNoUser);
    std::string comment = F(f, "commentary");
    // Separators and control characters are cut out rather than refused: "good|bad" is stored as
    // "goodbad". An empty result clears the comment and takes the avatar out of the gallery's
    // commented view.
    std::erase_if(comment, [](char c) { return c == '|' || c == '~' || static_cast<unsigned char>(c) < 0x20; });
    target->comment = comment;
    store.Update(*target);
    return Text(kSuccess);
}

}  // namespace backend
