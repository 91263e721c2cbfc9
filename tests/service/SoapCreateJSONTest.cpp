// Request payloads: plain JSON on "up", encrypted JSON or text on "down" and
// "login".
#include "TestSupport.h"

#include "service/JsonValue.h"
#include "service/NSDataAES256.h"
#include "service/SoapCreateJSON.h"

#include <gtest/gtest.h>

namespace {
class SoapCreateJSONTest : public ::testing::Test
{
protected:
    tide::test::TempSandbox sandbox;
    const QString sessionKey = "Kq3vP9xZ2mL7wR4t";
};
} // namespace

TEST_F(SoapCreateJSONTest, PlainJsonIsPrettyPrinted)
{
    EXPECT_EQ(SoapCreateJSON::createMessageJSON({{"usertel", "13912345678"}}),
              "{\n  \"usertel\" : \"13912345678\"\n}");
    EXPECT_EQ(SoapCreateJSON::createMessageJSON({}), "{}");
}

TEST_F(SoapCreateJSONTest, EncryptedJsonDecryptsToTheSameText)
{
    const QVariantMap payload{{"usertel", "13912345678"}, {"lastupdatetime", ""}};
    const QString cipher = SoapCreateJSON::createMessageJSON(payload, sessionKey);
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(cipher, sessionKey),
              SoapCreateJSON::createMessageJSON(payload));
}

TEST_F(SoapCreateJSONTest, NothingToEncryptGivesAnEmptyText)
{
    const QVariantMap notJson{{"when", QDateTime::currentDateTime()}};
    EXPECT_EQ(SoapCreateJSON::createMessageJSON(notJson, sessionKey), "");
    EXPECT_EQ(SoapCreateJSON::createMessageJSON(notJson), "");
    // No key text: nothing goes out under a key the portal does not know.
    EXPECT_EQ(SoapCreateJSON::createMessageJSON({{"usertel", "1"}}, std::nullopt), "");
}

TEST_F(SoapCreateJSONTest, TextEncryptionFallsBackToTheKeyName)
{
    const QString imsi = "460001234567890";
    EXPECT_EQ(SoapCreateJSON::createMessageString(std::nullopt, "loginKey", sessionKey), "");
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(
                  SoapCreateJSON::createMessageString(imsi, "loginKey", sessionKey), sessionKey),
              imsi);
    // Nothing stored under the key name: the name itself is the key text.
    EXPECT_EQ(SoapCreateJSON::createMessageString(imsi, "web_aes_code_key", std::nullopt),
              NSDataAES256::AES256EncryptWithPlainText(imsi, "web_aes_code_key"));
    EXPECT_EQ(SoapCreateJSON::createMessageString(QString(""), "k", std::nullopt).size(), 24);
}
