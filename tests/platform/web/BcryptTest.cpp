/*
 * Checks Bcrypt against fixed hash strings and against a direct call to crypt_r, then pins down
 * which salts it takes. A refused input shows as an empty optional, never as an error token. The
 * later tests cover the 72-byte limit on the phrase and the memo, which must agree with the plain
 * function.
 */
#include <crypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/web/Bcrypt.h"

namespace plat::web {
namespace {

// Cost 04 is the lowest bcrypt allows, which keeps the hashing quick. The salt after it has the
// full 22 characters.
const char* kSalt = "$2a$04$TestSaltForDeviceIdsAu";

// What libxcrypt says itself, through crypt_r.
std::string CryptR(const std::string& phrase, const std::string& salt) {
    auto data = std::make_unique<crypt_data>();
    // crypt_r works in this block, which must be zeroed before its first use. The result may point
    // into it, so the text is copied into the returned string before the block is freed. A null
    // result becomes an empty string.
    std::memset(data.get(), 0, sizeof *data);
    const char* out = crypt_r(phrase.c_str(), salt.c_str(), data.get());
    return out ? out : "";
}

TEST(BcryptTest, PublishedVectors) {
    EXPECT_EQ(Bcrypt("U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC."),
              "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW");
    EXPECT_EQ(Bcrypt("", "$2a$05$CCCCCCCCCCCCCCCCCCCCC."),
              "$2a$05$CCCCCCCCCCCCCCCCCCCCC.7uG0VCzI2bS7j6ymqJi9CdcdxiRTWNy");
}

TEST(BcryptTest, EqualsCryptRForIdentityShapedInputs) {
    const std::string inputs[] = {
        "TESTDEVICE0001test-pepper-A-xxxxxxxxxxxxxxxx",
        "BOBtest-pepper-B-xxxxxxxxxxxxxxxxxxxxx",
        "correct horse battery staple",
        "p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC",
        "Lazy-abcd" + std::string("TESTDEVICE0001"),
    };
    for (const auto& in : inputs) {
        auto hash = Bcrypt(in, kSalt);
        ASSERT_TRUE(hash) << in;
        // The prefix "$2a$04$" has 7 characters, the salt 22 and the digest 31, together 60.
        EXPECT_EQ(hash->size(), 60u);
        EXPECT_EQ(*hash, CryptR(in, kSalt)) << in;
    }
}

TEST(BcryptTest, FailuresGiveNothing) {
    // libxcrypt answers these with a "*0" token or NULL.
    EXPECT_FALSE(Bcrypt("x", "$2a$03$TestSaltForDeviceIdsAu"));  // cost below 4
    EXPECT_FALSE(Bcrypt("x", "$2a$04$short"));
    EXPECT_FALSE(Bcrypt("x", "*0"));
    EXPECT_FALSE(Bcrypt("x", "$1$abcdefgh$"));
    EXPECT_EQ(CryptR("x", "$2a$03$TestSaltForDeviceIdsAu").substr(0, 1), "*");
}

TEST(BcryptTest, OnlyCanonicalSaltsAreAccepted) {
    // The salt is 128 bits and 21 characters hold 126, so only two bits of the last one count. In
    // bcrypt's alphabet "u" is 48, with its low four bits clear, and "v" is 49.
    EXPECT_TRUE(IsCanonicalBcryptSalt(kSalt));
    // "v" carries bits the algorithm drops, so the output's salt differs.
    EXPECT_FALSE(IsCanonicalBcryptSalt("$2a$04$TestSaltForDeviceIdsAv"));
    EXPECT_FALSE(Bcrypt("x", "$2a$04$TestSaltForDeviceIdsAv"));
    EXPECT_TRUE(IsBcryptSaltShape("$2a$07$TestSaltForDeviceIdsAu", 7));
    EXPECT_TRUE(IsBcryptSaltShape("$2a$10$TestSaltForDeviceIdsAu", 10));
    // Well formed, but its cost is not the one asked for.
    EXPECT_FALSE(IsBcryptSaltShape("$2a$10$TestSaltForDeviceIdsAu", 7));
    EXPECT_FALSE(IsBcryptSaltShape("$2b$07$TestSaltForDeviceIdsAu", 7));
    EXPECT_FALSE(IsBcryptSaltShape("$2a$07$TestSaltForDevice!dsAu", 7));
}

TEST(BcryptTest, OnlyTheFirst72BytesCount) {
    const std::string device43(43, 'D');
    const std::string pepper = "test-pepper-A-xxxxxxxxxxxxxxxx";  // 30: the last one is byte 73
    // 43 + 29 = 72, so this Z is byte 73 and the hashes match. In the next string 43 + 28 = 71, so
    // the first Z is byte 72 and still counts.
    std::string changedLast = device43 + pepper.substr(0, 29) + "Z";
    std::string changed72 = device43 + pepper.substr(0, 28) + "ZZ";
    EXPECT_EQ(Bcrypt(device43 + pepper, kSalt), Bcrypt(changedLast, kSalt));
    EXPECT_NE(Bcrypt(device43 + pepper, kSalt), Bcrypt(changed72, kSalt));
}

TEST(BcryptTest, MemoGivesTheSameHash) {
    BcryptMemo memo;
    auto first = memo.Hash("secret", kSalt);
    ASSERT_TRUE(first);
    EXPECT_EQ(memo.Hash("secret", kSalt), first);
    EXPECT_EQ(first, Bcrypt("secret", kSalt));
    EXPECT_FALSE(memo.Hash("secret", "$2a$03$TestSaltForDeviceIdsAu"));
}

}  // namespace
}  // namespace plat::web
