// The payload cipher against the openssl command line, and the Base64 rules.
#include "TestSupport.h"

#include "platform/Settings.h"
#include "service/NSDataAES256.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// What `openssl enc -aes-128-cbc -K <key> -iv <iv> -a -A` makes of the bytes:
// the reference the portal's own implementation agrees with.
QString opensslCipherText(const QByteArray &plain, const QByteArray &key, const QByteArray &iv)
{
    // The openssl command-line tool, found on the search path, produces the reference cipher text
    // that the class under test must reproduce byte for byte.
    QProcess p;
    p.start("openssl", {"enc", "-aes-128-cbc", "-K", QString::fromLatin1(key.toHex()), "-iv",
                        QString::fromLatin1(iv.toHex()), "-a", "-A"});
    // "<" and spaces are not in the Base64 alphabet, so if openssl is missing this marker never
    // equals a real cipher text. The comparison then fails visibly.
    if (!p.waitForStarted())
        return QStringLiteral("<openssl missing>");
    p.write(plain);
    // Closing the write channel ends openssl's input; without it openssl would keep waiting for
    // more plain text. The -a -A options give Base64 on a single line, and trimmed() drops the
    // trailing newline.
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

class Aes : public ::testing::Test
{
protected:
    // Each Aes test gets its own sandbox. TheInitialisationVectorIsTheSetting changes the IV
    // setting inside its own.
    tide::test::TempSandbox sandbox;
};

} // namespace

TEST_F(Aes, MatchesOpensslForTheCasesThePortalSends)
{
    const struct {
        const char *name;
        QString plain;
        QString key;
    } cases[] = {
        {"empty text", "", "Kq3vP9xZ2mL7wR4t"},
        {"exactly 16 bytes", "0123456789abcdef", "Kq3vP9xZ2mL7wR4t"},
        {"Chinese text", QStringLiteral("潮汐助手：流量查询，余额 10.50 元"), "Kq3vP9xZ2mL7wR4t"},
        {"JSON payload", "{\n  \"usertel\" : \"13912345678\"\n}", "Kq3vP9xZ2mL7wR4t"},
        {"short key, zero-filled", "{\"a\":\"b\"}", "abc"},
        {"empty key", "{\"a\":\"b\"}", ""},
        {"long key, cut at 16 bytes", "{\"a\":\"b\"}", "5e1d7a3c1234abcdEXTRA-IGNORED"},
        {"Chinese key, cut inside a character", "payload", QStringLiteral("密钥密钥密钥X")},
        {"long plain text", QString(1000, u'流'), "Kq3vP9xZ2mL7wR4t"},
    };
    // The IV is read from the settings, and it must be one 16-byte AES block for the openssl
    // reference to be meaningful.
    const QByteArray iv = tide::Settings::instance().aesIv();
    ASSERT_EQ(iv.size(), 16);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray key = NSDataAES256::aesKey(c.key);
        ASSERT_EQ(key.size(), 16);
        // The key bytes are the UTF-8 of the key text, zero-filled and cut at 16. For example,
        // "abc" gives 61 62 63 followed by thirteen zero bytes. The six Chinese characters take
        // three UTF-8 bytes each, 18 bytes in all, so the cut at 16 falls inside the sixth
        // character.
        EXPECT_EQ(key, (c.key.toUtf8() + QByteArray(16, '\0')).left(16));
        // openssl is given the same 16 key bytes and IV as the class, so any difference lies in
        // the cipher or the Base64.
        const QString expected = opensslCipherText(c.plain.toUtf8(), key, iv);
        const tide::Text cipher = NSDataAES256::AES256EncryptWithPlainText(c.plain, c.key);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(*cipher, expected);
        // Decrypting openssl's own output must give back the plain text, which checks the reverse
        // direction against the same reference.
        EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(expected, c.key), c.plain);
    }
}

TEST_F(Aes, OutputIsPaddedToWholeBlocks)
{
    // Padding always adds at least one byte. Both 0 and 15 plain bytes fill one 16-byte block,
    // which is 24 Base64 characters. 16 plain bytes need a second block: 32 bytes become 11 groups
    // of three bytes, which is 44 characters.
    EXPECT_EQ(NSDataAES256::AES256EncryptWithPlainText("", "k")->size(), 24);
    EXPECT_EQ(NSDataAES256::AES256EncryptWithPlainText("0123456789abcde", "k")->size(), 24);
    EXPECT_EQ(NSDataAES256::AES256EncryptWithPlainText("0123456789abcdef", "k")->size(), 44);
}

TEST_F(Aes, OnlyTheFirstSixteenKeyBytesCount)
{
    // These keys differ only after the sixteenth byte, so the cipher texts are equal.
    EXPECT_EQ(NSDataAES256::AES256EncryptWithPlainText("x", "0123456789abcdefAAA"),
              NSDataAES256::AES256EncryptWithPlainText("x", "0123456789abcdefBBB"));
    // These keys differ at the sixteenth byte itself, so that byte is still used.
    EXPECT_NE(NSDataAES256::AES256EncryptWithPlainText("x", "0123456789abcdeA"),
              NSDataAES256::AES256EncryptWithPlainText("x", "0123456789abcdeB"));
}

TEST_F(Aes, TheInitialisationVectorIsTheSetting)
{
    const tide::Text before = NSDataAES256::AES256EncryptWithPlainText("x", "k");
    // After the setting changes, the output differs. The IV is therefore taken from the setting,
    // not fixed at the first encryption.
    tide::Settings::instance().set("crypto/iv", "AnotherIvOf16Chr");
    EXPECT_NE(NSDataAES256::AES256EncryptWithPlainText("x", "k"), before);
}

TEST_F(Aes, DecryptionGivesNoTextForBadInput)
{
    const QString key = "Kq3vP9xZ2mL7wR4t";
    // A genuine cipher text, which the cases below cut short or try with the wrong key.
    const QString good = *NSDataAES256::AES256EncryptWithPlainText("{\"code\":1}", key);
    // Bytes that decrypt with valid padding but are not UTF-8.
    const QString notUtf8 = NSDataAES256::base64Encoding(*NSDataAES256::AES256Encrypt("\xff\xfe", key));
    const struct {
        const char *name;
        tide::Text cipher;
    } cases[] = {
        {"absent", std::nullopt},
        {"empty", QString("")},
        {"not Base64", QString("@@@@")},
        {"not a whole block", NSDataAES256::base64Encoding("0123456789")},
        {"truncated", good.left(good.size() - 4)},
        {"plain text is not UTF-8", notUtf8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(c.cipher, key), std::nullopt);
    }
    // The wrong key fails on the padding (checked for this fixed input).
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(good, "wrong key 123456"), std::nullopt);
}

TEST(Base64, EncodesByTheStandardAlphabetAndPadding)
{
    const struct {
        QByteArray bytes;
        const char *text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {QByteArray("\xfb\xff\xfe", 3), "+//+"},
        {QByteArray("\0\0", 2), "AAA="},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NSDataAES256::base64Encoding(c.bytes), c.text) << c.text;
        // The same table run backwards: decoding each text must give the bytes back.
        EXPECT_EQ(NSDataAES256::dataWithBase64EncodedString(QString(c.text)), c.bytes) << c.text;
    }
    // Every byte value, checked against Qt's toBase64, which uses the same alphabet and padding.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    EXPECT_EQ(NSDataAES256::base64Encoding(all), QString::fromLatin1(all.toBase64()));
}

TEST(Base64, DecoderSkipsWhitespaceAndPaddingButRefusesJunk)
{
    // No data means the text was refused as a whole, not decoded to an empty array.
    const std::optional<QByteArray> none;
    const struct {
        tide::Text text;
        std::optional<QByteArray> data;
    } cases[] = {
        {std::nullopt, none},
        {QString(""), QByteArray("")},
        {QString("YWJj"), QByteArray("abc")},
        {QString("Y WJj"), QByteArray("abc")},
        {QString("Y=WJj"), QByteArray("abc")},
        {QString("YW\r\nJj\t\v\f "), QByteArray("abc")},
        {QString("==YWJj=="), QByteArray("abc")},
        {QString("YWI"), QByteArray("ab")},
        {QString("YWI="), QByteArray("ab")},
        {QString("YQ"), QByteArray("a")},
        {QString("Y"), none},           // a single symbol left over
        {QString("YWJjZ"), none},       // five symbols: one left over
        {QString("YWJjZ==="), none},
        {QString("YW*j"), none},        // "*" is not in the alphabet
        {QString("YW-j"), none},        // nor is the URL-safe "-"
        {QString("YW_j"), none},
        {QString::fromLatin1("YWJj\0", 5), none},  // NUL is junk, not whitespace
        {QStringLiteral("YWJj流"), none}, // not ASCII
        {QString("===="), QByteArray("")},
        {QString("   "), QByteArray("")},
        {QString("YR=="), QByteArray("a")}, // non-zero spare bits are ignored
    };
    for (const auto &c : cases) {
        // An absent text cannot be printed, so it is labelled instead.
        SCOPED_TRACE(c.text ? c.text->toStdString() : std::string("(absent)"));
        EXPECT_EQ(NSDataAES256::dataWithBase64EncodedString(c.text), c.data);
    }
}
