/*
 * Pins the form encoding and the address rules with exact expected results, largely in tables. The
 * address checks grow narrower: IsAllowedUrl takes whole addresses, IsAllowedOrigin takes no more
 * than scheme, host and port, and the avatar checks tie a link to one given origin.
 */
#include <gtest/gtest.h>

#include "platform/web/Form.h"
#include "platform/web/UrlPolicy.h"

namespace plat::web {
namespace {

TEST(FormTest, KeepsOrderRepeatsAndEmptyValues) {
    Form form;
    form.Add("username", "bob");
    form.Add("password", "");
    // The same name twice gives two pairs in the order they were added, and an empty value still
    // writes its name and equals sign. The form therefore acts as a list, not as a map.
    form.Add("password", "wrong");
    form.Add("token", "t");
    EXPECT_EQ(form.Encode(), "username=bob&password=&password=wrong&token=t");
}

TEST(FormTest, EncodesEveryByteOutsideTheSafeSet) {
    // A space becomes "+", so a real plus has to become %2B to stay distinct. Other bytes outside
    // the safe set become a percent sign and two upper-case hex digits. Escaping goes byte by
    // byte: a two-byte UTF-8 letter gives two escapes, such as %C3%A9.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"AZaz09*-._", "AZaz09*-._"},
        {"a b", "a+b"},
        {"&=+%#~|", "%26%3D%2B%25%23%7E%7C"},
        {"s0&&Flash&&", "s0%26%26Flash%26%26"},
        {"$/?:@!'()", "%24%2F%3F%3A%40%21%27%28%29"},
        {"\xC3\xA9\xE2\x82\xAC", "%C3%A9%E2%82%AC"},  // é€ in UTF-8
        {"\n\r\t", "%0A%0D%09"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormEncodeComponent(c.in), c.out) << c.in;
}

TEST(UrlPolicyTest, AllowsHttpsAndLoopbackHttpOnly) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://backend.example/id/login.php", true},
        {"https://backend.example:8443/x?y=1", true},
        {"http://127.0.0.1:8080/id/login.php", true},
        {"http://[::1]:8080/id/login.php", true},
        {"http://backend.example/id/login.php", false},
        {"http://localhost:8080/", false},
        {"https://localhost/", false},
        {"http://127.0.0.2/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"https://user:pw@backend.example/", false},
        {"https://backend.example/a b", false},
        {"https://backend.example\\@evil/", false},
        {"ftp://backend.example/", false},
        {"HTTPS://backend.example/", false},
        {"https://", false},
        {"https://backend.example:99999/", false},
        {"https://backend.example:/", false},
        {"https://:8443/", false},  // a port and no host
        {"http://:80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAllowedUrl(c.url), c.allowed) << c.url;
}

TEST(UrlPolicyTest, OriginsHaveNoPath) {
    EXPECT_TRUE(IsAllowedOrigin("https://backend.example"));
    EXPECT_TRUE(IsAllowedOrigin("http://127.0.0.1:5000"));
    // Even a lone slash counts as a path, so an accepted origin does not end in one.
    EXPECT_FALSE(IsAllowedOrigin("https://backend.example/"));
    EXPECT_FALSE(IsAllowedOrigin("https://backend.example/api"));
    EXPECT_FALSE(IsAllowedOrigin("https://backend.example?x"));
    EXPECT_FALSE(IsAllowedOrigin("http://backend.example"));
    EXPECT_TRUE(IsLoopbackOrigin("http://[::1]:5000"));
    EXPECT_FALSE(IsLoopbackOrigin("https://backend.example"));
    EXPECT_EQ(WithoutQuery("https://a.example/p.png?size=256#x"), "https://a.example/p.png");
}

TEST(UrlPolicyTest, AvatarLinksAreStrict) {
    const char* origin = "https://models.avatars.example";
    // The host must equal the origin's or end in a dot and the origin's host: "eu.models..."
    // passes, "evilmodels..." lacks the dot. Nothing may follow ".glb", and a port that the origin
    // does not have is refused. The link with 65 letters has 31 + 65 + 4 = 100 characters and
    // still passes.
    struct Case {
        std::string link;
        bool allowed;
    } cases[] = {
        {"https://models.avatars.example/abc-123_x.glb", true},
        {"https://eu.models.avatars.example/a/b.glb", true},
        {"https://evilmodels.avatars.example/a.glb", false},
        {"https://models.avatars.example.evil/a.glb", false},
        {"http://models.avatars.example/a.glb", false},
        {"https://models.avatars.example/a.png", false},
        {"https://models.avatars.example/a.glb?x=1", false},
        {"https://models.avatars.example/a.glb#x", false},
        {"https://models.avatars.example/a%20b.glb", false},
        {"https://models.avatars.example:444/a.glb", false},
        {"https://models.avatars.example/" + std::string(70, 'a') + ".glb", false},  // 101 characters
        {"https://models.avatars.example/" + std::string(65, 'a') + ".glb", true},   // 100 characters
    };
    for (const auto& c : cases) EXPECT_EQ(IsAllowedAvatarLink(c.link, origin), c.allowed) << c.link;
    // A loopback avatar service accepts its own origin only.
    EXPECT_TRUE(IsAllowedAvatarLink("http://127.0.0.1:7000/a.glb", "http://127.0.0.1:7000"));
    EXPECT_FALSE(IsAllowedAvatarLink("http://127.0.0.1:7001/a.glb", "http://127.0.0.1:7000"));
    // Only the place is judged here: a ".png" with a query passes, though IsAllowedAvatarLink
    // would refuse it.
    EXPECT_TRUE(IsOnAvatarHost("https://eu.models.avatars.example/a.png?size=256&pose=relaxed", origin));
    EXPECT_FALSE(IsOnAvatarHost("https://cdn.example/a.png?size=256", origin));
}

}  // namespace
}  // namespace plat::web
