// The portal's own cipher and Base64, pinned to vectors made with
//   printf '%s' PLAIN | openssl enc -aes-128-cbc -K KEYHEX -iv IVHEX -base64 -A
// where KEYHEX is the key text's bytes (zero-filled to 16) and IVHEX those of
// the shared IV "Yz7tIdE0wAvE2q1c".
#include "SimCrypto.h"

#include <gtest/gtest.h>

using portalsim::SimCrypto;

namespace {
const QByteArray iv = "Yz7tIdE0wAvE2q1c";
}

TEST(SimCrypto, MatchesOpensslKnownAnswers)
{
    const SimCrypto crypto(iv);
    const struct {
        QString key;
        QByteArray plain;
        QString cipher;
    } cases[] = {
        // A login payload under the login key (fixed part + last 8 of the device id).
        {"5e1d7a3c7D6C5B4A", R"({"usertel":"13957121234","password":"135790"})",
         "pIX/N0VWnjI2yjjWksQUAA2v74EBsKaE8fmOFGuHWEaJhC1VBINieb2pyZE0NhW4"},
        // The bare SIM identity of the silent re-login.
        {"5e1d7a3c7D6C5B4A", "460021571234567", "MKg/jiDyfX4w9W7d02Yl+A=="},
        // Nothing at all still gives one block of padding.
        {"5e1d7a3c7D6C5B4A", "", "YMm4OoLUx79WCIZV9DzHzg=="},
        // A short key is filled up with zero bytes; UTF-8 plain text.
        {"abc", QStringLiteral("云泽通信").toUtf8(), "LaBo1uJAwEdXkBqcjl9tOw=="},
        // Only the first 16 bytes of the key text count.
        {"5e1d7a3c7D6C5B4Aextra", "460021571234567", "MKg/jiDyfX4w9W7d02Yl+A=="},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(crypto.encrypt(c.plain, c.key).value_or("?"), c.cipher) << c.cipher.toStdString();
        const auto back = crypto.decrypt(c.cipher, c.key);
        ASSERT_TRUE(back.has_value()) << c.cipher.toStdString();
        EXPECT_EQ(*back, c.plain);
    }
}

TEST(SimCrypto, RefusesWhatDoesNotDecrypt)
{
    const SimCrypto crypto(iv);
    EXPECT_FALSE(crypto.decrypt("pIX/N0VWnjI2yjjWksQUAA2v74EBsKaE8fmOFGuHWEaJhC1VBINieb2pyZE0NhW4", "WrongKeyWrongKey"));
    EXPECT_FALSE(crypto.decrypt("not base64 at all!", "5e1d7a3c7D6C5B4A"));
    EXPECT_FALSE(crypto.decrypt("", "5e1d7a3c7D6C5B4A"));
    EXPECT_FALSE(crypto.decrypt("YWJj", "5e1d7a3c7D6C5B4A")); // three bytes: not whole blocks
}

TEST(SimCrypto, Base64)
{
    const struct {
        QString text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"", QByteArray()},
        {"YQ==", QByteArray("a")},
        {"YWI=", QByteArray("ab")},
        {"YWJj", QByteArray("abc")},
        {"YW Jj\r\n", QByteArray("abc")}, // whitespace is skipped
        {"YWJjZ", std::nullopt},           // a symbol left over
        {"YW*j", std::nullopt},
        {"Y=Jj", std::nullopt},            // padding inside
        {QStringLiteral("YWJ云"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SimCrypto::base64Decode(c.text), c.bytes) << c.text.toStdString();
    EXPECT_EQ(SimCrypto::base64Encode("ab"), "YWI=");
    EXPECT_EQ(SimCrypto::base64Encode(""), "");
}
