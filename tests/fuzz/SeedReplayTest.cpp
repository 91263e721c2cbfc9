// Every seed of the fuzz targets runs through the same checks as an ordinary
// test, so the seeds keep working between fuzzing sessions.
#include "TestSupport.h"

#include "fuzz/ReplyTarget.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> seedsOf(const QString &target)
{
    std::vector<std::string> names;
    const QDir dir(tide::test::sourceDir() + "/tests/fuzz/seeds/" + target);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

QByteArray seed(const QString &target, const std::string &name)
{
    QFile file(tide::test::sourceDir() + "/tests/fuzz/seeds/" + target + "/" + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class ReplySeed : public ::testing::TestWithParam<std::string>
{
protected:
    tide::test::TempSandbox sandbox; // default settings: the seeds' vector
};

std::string testName(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace

TEST_P(ReplySeed, PassesTheReplyPath)
{
    const QByteArray bytes = seed("reply", GetParam());
    ASSERT_FALSE(bytes.isNull()) << "unreadable seed";
    EXPECT_TRUE(tide::fuzz::replyPathHolds(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
}

INSTANTIATE_TEST_SUITE_P(Fuzz, ReplySeed, ::testing::ValuesIn(seedsOf("reply")), testName);

TEST(ReplySeeds, ThereAreSeeds)
{
    EXPECT_GE(seedsOf("reply").size(), 5u);
}

// The seeds that carry an encrypted package-balance reply really reach the
// records: the checks above would pass vacuously if they did not decrypt.
TEST(ReplySeeds, EncryptedSeedsDecryptToJson)
{
    tide::test::TempSandbox sandbox;
    int decrypted = 0;
    for (const std::string &name : seedsOf("reply")) {
        const auto record = SoapXmlParseHelper::SoapMessageResultXml(seed("reply", name));
        if (!record)
            continue;
        const tide::Text plain =
            NSDataAES256::AES256DecryptWithCiphertext(record->SOAPXMLDataMessage(), tide::fuzz::replyKey());
        if (plain && tide::JsonValue::parse(plain))
            ++decrypted;
    }
    EXPECT_GE(decrypted, 2);
}
