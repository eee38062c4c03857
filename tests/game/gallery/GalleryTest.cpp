// The menu's avatar gallery as a player uses it: the gallery button, the
// pages, the thumbnails, the detail view with its like button, the
// administrators' comment panel and the avatar-link preview; against the
// local backend on loopback, which also serves the render images.
#include <algorithm>
#include <map>

#include "game/avatar/AdminCommentary.h"
#include "game/avatar/AvatarShowcase.h"
#include "game/avatar/SkinLoader.h"
#include "game/interface/MenuFixture.h"
#include "platform/ui/RichText.h"

namespace {

using menutest::Peer;

constexpr plat::Color kRed{1, 0, 0, 1};
// Colours are compared exactly, so the components are written as byte fractions: 235/255 gives
// 0.92156863 and 4/255 gives 0.015686275. The tests expect this yellow in two places, on the ring
// of a thumbnail still downloading and on the likes of an avatar the viewer has liked.
constexpr plat::Color kYellow{1, 0.92156863f, 0.015686275f, 1};

// A test seeds the other accounts first and then opens the gallery. The viewer is added after them
// and so takes the last place in the list, and the first page is requested as the gallery button
// is clicked. Clicks go through the peer like a player's, while the two component references let a
// test read state that the interface does not show.
class GalleryTest : public menutest::MenuTest {
protected:
    // The base SetUp has to run first because it provides the server. The null check keeps a setup
    // that ended without one from dereferencing it here.
    void SetUp() override {
        MenuTest::SetUp();
        if (server) server->SetFile("discounts.txt", "&NO DISCOUNTS");
    }
    // Another player's account, shown in the gallery in the order seeded.
    void Player(const std::string& name, const std::string& slot0, const std::string& rank = "1000",
                const std::string& car = "") {
        // The id is what the client sends as its own identity in forms (the viewer is
        // "ID-Viewer"). Where another player is named, the tests expect the separate publicId,
        // which they read back through AccountNamed.
        backend::Account a;
        a.id = "ID-" + name;
        a.username = name;
        a.rank = rank;
        // Four fields joined by "&": the avatar, two empty ones and the car. With no car the
        // string simply ends in "&&&".
        a.equipped = slot0 + "&&&" + car;
        // A fatal failure in this helper only leaves the helper; the test that called it carries
        // on without the account.
        ASSERT_TRUE(server->Seed(a));
    }
    // A link the local backend renders: its ".png" is a small picture.
    std::string Rendered(const std::string& name) { return server->Origin() + "/render/" + name + ".glb"; }

    // The viewer, logged in and in the menu with the gallery open on page 1
    // and every thumbnail settled.
    Peer& OpenGallery(const std::string& rank = "1000") {
        // The rank goes into the stored account here and into the client's AccountInfo on the next
        // line, so both sides agree. The comment panel decides from the client's copy, as the
        // administrator test shows by changing only that one.
        Peer& p = AddPeer("Viewer", false, "Wave,Point&Wave", [&](backend::Account& a) { a.rank = rank; });
        game::AccountInfo::Get().rank = rank;
        gallery = p.world->FindObjectOfType<game::AvatarShowcase>(true);
        loader = p.world->FindObjectOfType<game::SkinLoader>(true);
        // These checks are EXPECT because a fatal ASSERT can only be used in a function returning
        // void, and this one returns a reference.
        EXPECT_TRUE(gallery && loader);
        EXPECT_TRUE(Click(p, "Shop Button/Gallery"));
        EXPECT_TRUE(p.ui->Visible("Gallery/List"));
        EXPECT_TRUE(Settle(p));
        return p;
    }
    // Until the page and its thumbnails are in.
    bool Settle(Peer& p) {
        // Three things have to hold together: the gallery is not busy, no thumbnail flag is set
        // and the world has no HTTP request in flight. A request that never gets an answer
        // therefore keeps this from succeeding, which is why the thumbnail test waits on a
        // condition of its own.
        return RunUntil(p, [&] {
            return !gallery->Busy() && std::none_of(gallery->gettingTextures.begin(), gallery->gettingTextures.end(),
                                                    [](bool b) { return b; }) &&
                   p.world->State<plat::web::HttpClient>().ActiveCount() == 0;
        });
    }
    // Buttons are numbered from 1 as on screen, while avatarButtons, gettingTextures and
    // downloadingTextureWebRequest count from 0. Button 5 is index 4 in those.
    static std::string Button(int n) { return "Gallery/List/Buttons/Avatar " + std::to_string(n); }
    // Fields of the newest request to the path, or an empty map when there was none. If a name
    // occurs twice the later value wins. Reading a missing field with [] gives an empty string, so
    // an absent field shows up as a mismatch and not as a crash.
    std::map<std::string, std::string> LastForm(std::string_view path) {
        std::map<std::string, std::string> out;
        auto sent = server->To(path);
        if (!sent.empty())
            for (auto& f : sent.back().fields) out[f.name] = f.value;
        return out;
    }
    size_t ThumbnailsFetched(const std::string& name) { return server->Count("/render/" + name + ".png"); }
    // The text stays until something replaces it, so a test that expects the same notice twice has
    // to clear it in between.
    std::string Notice() {
        auto& text = game::UIStuff::Get().notificationText;
        return text ? text->text : "";
    }
    // Empty when the error panel is hidden, so an empty result also means that no error is
    // showing.
    std::string ErrorTitle(Peer& p) {
        return p.ui->Visible("Interface/ErrorPanel") ? p.ui->Text("Interface/ErrorPanel/Window/Title") : "";
    }
    // False either when the button refuses the click or when the click does not bring up the
    // detail view.
    bool OpenDetail(Peer& p, int n) { return Click(p, Button(n)) && p.ui->Visible("Gallery/Detail"); }

    // Unset until OpenGallery runs, or until a test that skips it looks the component up itself.
    plat::Ref<game::AvatarShowcase> gallery;
    plat::Ref<game::SkinLoader> loader;
};

TEST_F(GalleryTest, PagesShowTheRecordsAndTheControlsFollowThePage) {
    // The rank 12999 is expected to read "12": the thousands are cut off, not rounded, since
    // rounding would give 13.
    Player("Ranked", Rendered("Ranked"), "12999", "Free Corvand Motors Vizoziv");
    Player("Vip<b>", Rendered("Vip"), "VIP", "Mystery Wagon");
    Player("Walker", Rendered("Walker"), "0", "No Car Default");
    // Twenty more, which with the three above and the viewer make 24. At ten to a page that fills
    // pages 1 and 2 and leaves four for page 3.
    for (int i = 4; i <= 23; ++i) Player("P" + std::to_string(i), Rendered("P" + std::to_string(i)));
    Peer& p = OpenGallery();  // 24 avatars with the viewer's own: three pages

    // The whole map is compared, so an extra field fails the test just as a missing or wrong one
    // does.
    EXPECT_EQ(LastForm("/vayle/avatar-showcase.php"),
              (std::map<std::string, std::string>{{"id", "ID-Viewer"}, {"page", "1"}, {"commentary", "no"},
                                                  {"myfavs", "no"}, {"token", testing_support::kTestToken}}));
    EXPECT_EQ(p.ui->Text("Gallery/List/Page No"), "1 / 3");
    EXPECT_FALSE(p.ui->Interactable("Gallery/List/Prev"));
    EXPECT_TRUE(p.ui->Interactable("Gallery/List/Next"));
    // The icon follows the car's text: "Free Corvand Motors Vizoziv" gives CorvandMotors, "Mystery
    // Wagon" gets Pindor although its text does not mention it, and "No Car Default" hides the
    // icon.
    struct Row {
        int button;
        std::string name, rank;
        plat::Color rankColor;
        std::string carIcon;  // empty: no icon
    } rows[] = {
        {1, "Ranked", "12", plat::Color::White(), "CorvandMotors"},
        {2, "Vip<b>", "VIP", plat::Color{0, 1, 1, 1}, "Pindor"},
        {3, "Walker", "0", plat::Color::White(), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string b = Button(r.button);
        EXPECT_EQ(p.ui->PlainText(b + "/Username"), r.name);  // shown literally, markup and all
        // Text returns the string with its markup, so the expected rank is escaped the same way;
        // PlainText above compares what the player reads.
        EXPECT_EQ(p.ui->Text(b + "/Rank/Rank Text"), plat::ui::EscapeMarkup(r.rank));
        EXPECT_EQ(p.ui->Color(b + "/Rank"), r.rankColor);
        EXPECT_EQ(p.ui->Visible(b + "/Vehicle"), !r.carIcon.empty());
        if (!r.carIcon.empty()) {
            EXPECT_EQ(p.ui->SpriteName(b + "/Vehicle"), r.carIcon);
        }
        EXPECT_TRUE(p.ui->Interactable(b));
    }

    ASSERT_TRUE(Click(p, "Gallery/List/Next"));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(p.ui->Text("Gallery/List/Page No"), "2 / 3");
    EXPECT_TRUE(p.ui->Interactable("Gallery/List/Prev"));
    // Ranked, Vip<b> and Walker take places 1 to 3 and P4 to P10 places 4 to 10, so the eleventh
    // record, P11, opens page 2.
    EXPECT_EQ(p.ui->PlainText(Button(1) + "/Username"), "P11");

    // The last page holds four: the rest of the buttons are off, and next too.
    ASSERT_TRUE(p.ui->SetText("Gallery/List/Jump To", "3"));
    ASSERT_TRUE(Click(p, "Gallery/List/Go"));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(LastForm("/vayle/avatar-showcase.php")["page"], "3");
    EXPECT_EQ(p.ui->Text("Gallery/List/Page No"), "3 / 3");
    EXPECT_TRUE(p.ui->Visible(Button(4)));
    EXPECT_FALSE(p.ui->Visible(Button(5)));
    EXPECT_FALSE(p.ui->Interactable("Gallery/List/Next"));
    EXPECT_TRUE(p.ui->Interactable("Gallery/List/Prev"));

    // Pages out of range are refused and keep the page; a text that is not a
    // number changes nothing.
    const size_t sent = server->Count("/vayle/avatar-showcase.php");
    // With three pages, 0 and 4 are the nearest values outside the range on either side, and -1
    // covers a negative number.
    for (const char* typed : {"0", "4", "-1"}) {
        SCOPED_TRACE(typed);
        // Cleared on each round, otherwise the notice left by the previous number would satisfy
        // the check.
        game::UIStuff::ShowNotification("");
        ASSERT_TRUE(p.ui->SetText("Gallery/List/Jump To", typed));
        ASSERT_TRUE(Click(p, "Gallery/List/Go"));
        EXPECT_EQ(Notice(), game::LangStrings::Get().pageNumberOutOfBounds);
    }
    ASSERT_TRUE(p.ui->SetText("Gallery/List/Jump To", "two"));
    ASSERT_TRUE(Click(p, "Gallery/List/Go"));
    // Counted after the three numbers and the word, so it shows that none of the four sent a
    // request.
    EXPECT_EQ(server->Count("/vayle/avatar-showcase.php"), sent);
    EXPECT_EQ(gallery->page, 3);

    // Reopened on the last page, next stays off.
    ASSERT_TRUE(Click(p, "Gallery/List/Close"));
    ASSERT_TRUE(Click(p, "Shop Button/Gallery"));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(p.ui->Text("Gallery/List/Page No"), "3 / 3");
    EXPECT_FALSE(p.ui->Interactable("Gallery/List/Next"));
}

TEST_F(GalleryTest, RepliesThatDoNotReadShowTheUnknownErrorAndFillNothing) {
    Player("Only", Rendered("Only"));
    // In turn: nothing after the prefix, a word where the next reply has a number, a record of
    // three parts, one of seven parts with words among them, and a text without the success
    // prefix.
    const char* replies[] = {"Success!", "Success!~many", "Success!~3~Name|1|id", "Success!~1~N|x|id|l|lots||0",
                             "Not now"};
    // The replies are used up one request at a time. OpenGallery takes the first and each
    // reopening at the end of the loop takes the next, so the fifth reopening finds none left and
    // gets the real page.
    for (const char* reply : replies) server->Script("/vayle/avatar-showcase.php", backend::ScriptedReply::Text(reply));
    Peer& p = OpenGallery();
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        EXPECT_FALSE(ErrorTitle(p).empty());
        // The button keeps its loading text and stays disabled, so a reply that failed part way
        // has not left half a record behind.
        EXPECT_EQ(p.ui->Text(Button(1) + "/Username"), "Loading...");
        EXPECT_FALSE(p.ui->Interactable(Button(1)));
        ASSERT_TRUE(Click(p, "Interface/ErrorPanel/Window/Close"));
        ASSERT_TRUE(Click(p, "Gallery/List/Close"));
        ASSERT_TRUE(Click(p, "Shop Button/Gallery"));
        ASSERT_TRUE(Settle(p));
    }
    // The backend's own reply, once the scripted ones are used up, reads.
    EXPECT_EQ(p.ui->PlainText(Button(1) + "/Username"), "Only");
}

TEST_F(GalleryTest, ThumbnailsFollowTheLinkRuleAndShowWhatHappened) {
    Player("Good", Rendered("Good"));
    Player("Suit", "M,red,red,red,red,red,None");                          // an avatar string: no link
    Player("Elsewhere", "https://avatars.elsewhere.example/Elsewhere.glb");  // not the avatar service
    Player("Missing", server->Origin() + "/avatars/Missing.glb");            // the service has no picture
    Player("Stuck", Rendered("Stuck"));
    // These fill the page to ten, so the viewer's own avatar falls on page 2 and button 10 belongs
    // to P10.
    for (int i = 6; i <= 10; ++i) Player("P" + std::to_string(i), Rendered("P" + std::to_string(i)));
    // One of the first wave never answers: the second wave still comes.
    server->Script("/render/Stuck.png", backend::ScriptedReply::Hang());
    Peer& p = AddPeer("Viewer");
    // OpenGallery is not used because its Settle would wait for the stalled download. The
    // component is looked up here instead.
    gallery = p.world->FindObjectOfType<game::AvatarShowcase>(true);
    ASSERT_TRUE(Click(p, "Shop Button/Gallery"));
    // P10 is the last thumbnail of the page. Once it was requested and its flag is down, the
    // second wave has run while button 5 is still waiting.
    ASSERT_TRUE(RunUntil(p, [&] { return ThumbnailsFetched("P10") == 1 && !gallery->gettingTextures[9]; }));
    EXPECT_TRUE(gallery->gettingTextures[4]);  // still waiting on the stalled one
    EXPECT_EQ(p.ui->Color(Button(5) + "/Ring"), kYellow);

    EXPECT_EQ(p.ui->Color(Button(1) + "/Ring"), plat::Color::White());
    EXPECT_FLOAT_EQ(p.ui->Fill(Button(1) + "/Ring"), 1);
    const auto* picture = gallery->avatarButtons[0].avatarPreview->texture.Get();
    ASSERT_TRUE(picture && picture->pixels);
    // Four values per pixel, so a picture of 2 by 2 would hold 16.
    EXPECT_EQ(picture->pixels->size(), static_cast<size_t>(picture->width * picture->height * 4));
    const auto thumb = server->To("/render/Good.png");
    ASSERT_EQ(thumb.size(), 1u);
    // Only the start of the query is fixed; the value of the pose is left open.
    EXPECT_TRUE(thumb[0].query.starts_with("size=256&pose=")) << thumb[0].query;
    // An avatar string, a foreign host and a picture the service does not have end alike: a red
    // ring and the placeholder picture.
    for (int n : {2, 3, 4}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(p.ui->Color(Button(n) + "/Ring"), kRed);
        EXPECT_EQ(gallery->avatarButtons[static_cast<size_t>(n - 1)].avatarPreview->texture, gallery->loadingAvatar);
    }
    // Refused links are never fetched; the missing picture was asked for.
    EXPECT_EQ(server->Count("/avatars/Missing.png"), 1u);
    for (const auto& r : server->Requests()) EXPECT_EQ(r.path.find("Elsewhere"), std::string::npos) << r.path;

    // A page change aborts the stalled download at once.
    const std::shared_ptr<plat::web::HttpRequest> stalled = gallery->downloadingTextureWebRequest[4];
    ASSERT_TRUE(stalled);
    ASSERT_TRUE(Click(p, "Gallery/List/Commented Only"));
    // Checked straight after the click with no waiting in between, and before the held reply is
    // released, so only the page change can have ended the request.
    EXPECT_EQ(stalled->Result(), plat::web::HttpResult::Aborted);
    EXPECT_FALSE(gallery->gettingTextures[4]);
    server->ReleaseHangs();
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(LastForm("/vayle/avatar-showcase.php")["commentary"], "yes");
    EXPECT_TRUE(p.ui->Visible("Gallery/List/Nothing To Show"));
    // No seeded account has a comment, so the filter finds nothing. The label still counts one
    // page, not "1 / 0".
    EXPECT_EQ(p.ui->Text("Gallery/List/Page No"), "1 / 1");
    EXPECT_FALSE(p.ui->Visible(Button(1)));
}

TEST_F(GalleryTest, LikingAndUnlikingAnAvatar) {
    Player("First", Rendered("First"));
    Player("Liked", Rendered("Liked"));
    Peer& p = OpenGallery();
    // The likee is named by public id, while the liker sends the account's own id.
    const std::string likee = server->AccountNamed("Liked")->publicId;
    ASSERT_TRUE(OpenDetail(p, 2));
    EXPECT_EQ(gallery->currentShowcasing, likee);
    EXPECT_EQ(p.ui->Text("Gallery/Detail/Like/Text"), "Like");
    EXPECT_EQ(p.ui->Text("Gallery/Detail/Likes"), "0");

    ASSERT_TRUE(Click(p, "Gallery/Detail/Like"));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(LastForm("/id/like-dislike.php"),
              (std::map<std::string, std::string>{{"platform", "Ostrial_The_Vayle_Avatar_Likes"},
                                                  {"liker", "ID-Viewer"},
                                                  {"likee", likee},
                                                  {"token", testing_support::kTestToken}}));
    // Read from the component's own fields, since the like has closed the gallery by now.
    EXPECT_EQ(gallery->likeCountShowcase->text, "1");
    EXPECT_EQ(gallery->likeOrDislikeTextShowcase->text, "Dislike");
    EXPECT_FALSE(gallery->gameObject->ActiveSelf());  // a like closes the gallery
    // The root is off but its first child keeps its own active flag, so switching the root on
    // again is enough to bring the list back.
    EXPECT_TRUE(gallery->gameObject->transform.GetChild(0)->gameObject->ActiveSelf());

    // Reopened: the liked avatar is highlighted and offers its dislike.
    ASSERT_TRUE(Click(p, "Shop Button/Gallery"));
    ASSERT_TRUE(Settle(p));
    EXPECT_TRUE(p.ui->Visible("Gallery/List"));
    EXPECT_EQ(p.ui->Color(Button(2) + "/Likes"), kYellow);
    EXPECT_EQ(p.ui->Color(Button(1) + "/Likes"), plat::Color::White());
    EXPECT_EQ(p.ui->Text(Button(2) + "/Likes/Count"), "1");
    ASSERT_TRUE(OpenDetail(p, 2));
    EXPECT_EQ(p.ui->Text("Gallery/Detail/Like/Text"), "Dislike");
    // The same button takes the like back; what it does depends on whether the viewer already
    // likes the avatar.
    ASSERT_TRUE(Click(p, "Gallery/Detail/Like"));
    ASSERT_TRUE(Settle(p));
    EXPECT_EQ(gallery->likeCountShowcase->text, "0");
    EXPECT_EQ(gallery->likeOrDislikeTextShowcase->text, "Like");
    ASSERT_TRUE(Click(p, "Shop Button/Gallery"));
    ASSERT_TRUE(Settle(p));
    // The reopened page brings the count from the backend, so this confirms the dislike was stored
    // and not just shown.
    EXPECT_EQ(p.ui->Text(Button(2) + "/Likes/Count"), "0");
    EXPECT_TRUE(server->Violations().empty());
}

TEST_F(GalleryTest, AnAdministratorCommentsOnAnAvatar) {
    Player("Subject", Rendered("Subject"));
    Peer& p = OpenGallery("A");
    ASSERT_TRUE(OpenDetail(p, 1));
    EXPECT_EQ(p.ui->Text("Gallery/Detail/Comment"),
              "This avatar has not recieved any comment from any Tolvane admin yet.");
    ASSERT_TRUE(p.ui->Visible("Gallery/Detail/Write Comment"));
    ASSERT_TRUE(Click(p, "Gallery/Detail/Write Comment"));
    ASSERT_TRUE(p.ui->Visible("Gallery/Comment Panel"));

    // Refusals send nothing and keep the panel open with the text.
    struct Case {
        // The count is in characters, not bytes: the accented word takes ten bytes in UTF-8 but
        // counts as 9, and the line break counts as one in 3 + 1 + 5 = 9. Empty input has its own
        // notice, so "ok" stands for the length rule, under which three characters are the
        // shortest accepted.
        std::string text, notice, count;
    } refused[] = {
        {"Caf\u00e9 suit", "<color=red>ERROR</color>: Comment contains illegal character: <color=yellow>" +
                                plat::ui::EscapeMarkup("\u00e9") + "</color>",
         "9/500"},
        {"two\nlines", "<color=red>ERROR</color>: Comment contains illegal character: <color=yellow>" +
                           plat::ui::EscapeMarkup("\n") + "</color>",
         "9/500"},
        {"", "Enter a comment first!", "0/500"},
        {"ok", "<color=red>ERROR</color>: Comment is too short! Must be greater than 2 characters.", "2/500"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(p.ui->SetText("Gallery/Comment Panel/Comment", c.text));
        // Read before Send is clicked: the counter follows the input itself.
        EXPECT_EQ(p.ui->Text("Gallery/Comment Panel/Count"), c.count);
        ASSERT_TRUE(Click(p, "Gallery/Comment Panel/Send"));
        EXPECT_EQ(Notice(), c.notice);
        EXPECT_TRUE(p.ui->Visible("Gallery/Comment Panel"));
    }
    EXPECT_EQ(server->Count("/vayle/avatar-commentary.php"), 0u);

    ASSERT_TRUE(p.ui->SetText("Gallery/Comment Panel/Comment", "Sharp suit, 10/10!"));
    ASSERT_TRUE(Click(p, "Gallery/Comment Panel/Send"));
    ASSERT_TRUE(RunUntil(p, [&] { return !p.world->FindObjectOfType<game::AdminCommentary>(true)->Busy(); }));
    auto form = LastForm("/vayle/avatar-commentary.php");
    EXPECT_EQ(form["admin_id"], "ID-Viewer");
    EXPECT_EQ(form["commentee"], "Subject");
    EXPECT_EQ(form["commentee_id"], server->AccountNamed("Subject")->publicId);
    // The picture's address is the avatar link with .glb replaced by .png, at size 512 where the
    // thumbnails ask for 256.
    EXPECT_EQ(form["avatar_url"], server->Origin() + "/render/Subject.png?size=512");
    // The first "&" separates the byline from the comment. The detail view splits the text there,
    // showing the front part as title and the rest as comment.
    EXPECT_EQ(form["commentary"], "Written by Viewer on 01/01/2026&Sharp suit, 10/10!");
    EXPECT_EQ(server->AccountNamed("Subject")->comment, "Written by Viewer on 01/01/2026&Sharp suit, 10/10!");
    EXPECT_EQ(Notice(), "Success! Check the Discord Server for confirmation.");
    EXPECT_FALSE(p.ui->Visible("Gallery/Comment Panel"));
    EXPECT_EQ(p.ui->PlainText("Gallery/Detail/Comment Title"), "Written by Viewer on 01/01/2026");
    EXPECT_EQ(p.ui->PlainText("Gallery/Detail/Comment"), "Sharp suit, 10/10!");

    // The stored comment comes back with the page: the badge, and the input
    // prefilled for the next edit.
    ASSERT_TRUE(Click(p, "Gallery/Detail/Back"));
    ASSERT_TRUE(Click(p, "Gallery/List/Close"));
    ASSERT_TRUE(Click(p, "Shop Button/Gallery"));
    ASSERT_TRUE(Settle(p));
    EXPECT_TRUE(p.ui->Visible(Button(1) + "/Commented"));
    ASSERT_TRUE(OpenDetail(p, 1));
    // Only the part after the "&" is put back in the input, so the old byline does not become part
    // of the next edit.
    EXPECT_EQ(p.world->FindObjectOfType<game::AdminCommentary>(true)->comment->GetText(), "Sharp suit, 10/10!");

    // Only rank "A" may send, whatever the panel was opened with.
    game::AccountInfo::Get().rank = "VIP";
    ASSERT_TRUE(Click(p, "Gallery/Detail/Write Comment"));
    ASSERT_TRUE(Click(p, "Gallery/Comment Panel/Send"));
    EXPECT_EQ(ErrorTitle(p), "Catastrophic Error");
    EXPECT_EQ(server->Count("/vayle/avatar-commentary.php"), 1u);
}

TEST_F(GalleryTest, TheDetailViewShowsALinkOrSaysAtOnceWhyItCannot) {
    Player("Suit", "M,red,red,red,red,red,None");
    Player("Linked", Rendered("Linked"));
    Player("Default", server->Origin() + "/avatars/default.glb");
    Peer& p = OpenGallery();

    // An avatar string is no link: the notice comes at once, nothing loads.
    ASSERT_TRUE(OpenDetail(p, 1));
    EXPECT_EQ(ErrorTitle(p), "Invalid Link");
    EXPECT_FALSE(loader->Loading());
    // "no" is the loader's value for having nothing to download; otherwise the field holds the
    // link, as below.
    EXPECT_EQ(loader->downloading, "no");
    ASSERT_TRUE(Click(p, "Interface/ErrorPanel/Window/Close"));
    ASSERT_TRUE(Click(p, "Gallery/Detail/Back"));

    // Any other link waits in the loading state until the preview is hidden.
    ASSERT_TRUE(OpenDetail(p, 2));
    EXPECT_EQ(Notice(), "Avatar download started...");
    EXPECT_TRUE(loader->Loading());
    EXPECT_EQ(loader->downloading, Rendered("Linked"));
    ASSERT_TRUE(Click(p, "Gallery/Detail/Back"));
    EXPECT_EQ(Notice(), "Avatar download is canceled");
    // Set after a cancelled download too, so it means that the loader is finished, not that an
    // avatar arrived.
    EXPECT_TRUE(loader->doneDownloading);
    EXPECT_FALSE(loader->Loading());  // no loading bar left over the menu
    EXPECT_FALSE(loader->loadingCharacter->ActiveSelf());

    // The default model shows at once; from the gallery nothing is uploaded.
    ASSERT_TRUE(OpenDetail(p, 3));
    EXPECT_FALSE(loader->Loading());
    EXPECT_TRUE(loader->defaultCharacter->ActiveSelf());
    // The loader's own default character serves as the spawned avatar, so code that removes a
    // spawned avatar has to allow for this one belonging to the loader.
    EXPECT_EQ(loader->spawnedAvatar.Get(), &loader->defaultCharacter->transform);
    EXPECT_EQ(server->Count("/vayle/buy-or-apply-skin.php"), 0u);
}

TEST_F(GalleryTest, TheShopsLinkPanelChecksTheLinkAndUploadsTheDefaultModel) {
    Peer& p = OpenGallery();
    ASSERT_TRUE(Click(p, "Gallery/List/Close"));
    ASSERT_TRUE(Click(p, "Shop Button/Shop"));
    ASSERT_TRUE(Click(p, "Shop/Panel/Avatar Link"));
    // One link for each way to fail: a foreign host, an ending in capitals (the check is case
    // sensitive) and a query after the ending, which means the link has to end in .glb.
    for (const std::string& link : std::vector<std::string>{"https://avatars.elsewhere.example/a.glb",
                                                            server->Origin() + "/render/a.GLB",
                                                            server->Origin() + "/render/a.glb?x=1"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(p.ui->SetText("Shop/Avatar Link Panel/Link", link));
        ASSERT_TRUE(Click(p, "Shop/Avatar Link Panel/Load"));
        EXPECT_EQ(ErrorTitle(p), "Invalid Link");
        ASSERT_TRUE(Click(p, "Interface/ErrorPanel/Window/Close"));
    }
    EXPECT_EQ(server->Count("/vayle/buy-or-apply-skin.php"), 0u);

    const std::string defaultLink = server->Origin() + "/avatars/default.glb";
    ASSERT_TRUE(p.ui->SetText("Shop/Avatar Link Panel/Link", defaultLink));
    ASSERT_TRUE(Click(p, "Shop/Avatar Link Panel/Load"));
    // The client asks for the user's skins after the upload, so once this request is in, the
    // upload has been recorded and can be read below.
    ASSERT_TRUE(RunUntil(p, [&] { return server->Count("/vayle/skins-of-this-user.php") >= 1; }));
    auto sent = server->To("/vayle/buy-or-apply-skin.php");
    // Exactly one upload, where the same default link opened from the gallery sends none.
    ASSERT_EQ(sent.size(), 1u);
    std::map<std::string, std::string> form;
    for (auto& f : sent[0].fields) form[f.name] = f.value;
    EXPECT_EQ(form["buy"], "avatar");
    // The form carries four "&" after the link, one more than the three in a seeded account
    // without a car.
    EXPECT_EQ(form["equipped_skins"], defaultLink + "&&&&");
    EXPECT_TRUE(loader->defaultCharacter->ActiveSelf());
    EXPECT_FALSE(p.ui->Visible("Shop/Avatar Link Panel"));
}

}  // namespace
