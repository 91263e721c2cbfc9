// Every seed of the fuzz targets runs through the same property checks as
// the fuzzer, so the seeds keep working between fuzzing sessions.
#include "TestSupport.h"

#include "fuzz/FuzzSupport.h"
#include "fuzz/HttpReplyTarget.h"
#include "fuzz/PictureTarget.h"
#include "fuzz/ScenarioTarget.h"
#include "service/JsonValue.h"
#include "service/NSDataAES256.h"
#include "service/SoapXmlParseHelper.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace {

struct Seed
{
    std::string target;
    std::string file;
};

void PrintTo(const Seed &seed, std::ostream *os)
{
    *os << seed.target << "/" << seed.file;
}

QString seedDir(const std::string &target)
{
    return tide::test::sourceDir() + "/tests/fuzz/seeds/" + QString::fromStdString(target);
}

std::vector<std::string> seedFilesOf(const std::string &target)
{
    std::vector<std::string> names;
    for (const QString &name : QDir(seedDir(target)).entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// The fuzzer's targets, and the scenario, HTTP reply and picture readers,
// which are fuzzed by programs of their own.
const QList<tide::fuzz::Target> &replayedTargets()
{
    static const QList<tide::fuzz::Target> all = tide::fuzz::targets()
        + QList<tide::fuzz::Target>{{"scenario", tide::fuzz::scenarioHolds},
                                    {"httpreply", tide::fuzz::httpReplyHolds},
                                    {"picture", tide::fuzz::pictureHolds}};
    return all;
}

std::vector<Seed> allSeeds()
{
    std::vector<Seed> seeds;
    for (const tide::fuzz::Target &target : replayedTargets()) {
        for (const std::string &file : seedFilesOf(target.name))
            seeds.push_back({target.name, file});
    }
    return seeds;
}

QByteArray seedBytes(const std::string &target, const std::string &file)
{
    QFile f(seedDir(target) + "/" + QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

class FuzzSeed : public ::testing::TestWithParam<Seed>
{
};

std::string testName(const ::testing::TestParamInfo<Seed> &info)
{
    std::string name = info.param.target + "_";
    for (char c : info.param.file)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace

TEST_P(FuzzSeed, HoldsTheTargetsProperties)
{
    const Seed &seed = GetParam();
    const QByteArray bytes = seedBytes(seed.target, seed.file);
    ASSERT_FALSE(bytes.isNull()) << "unreadable seed";
    for (const tide::fuzz::Target &target : replayedTargets()) {
        if (seed.target == target.name) {
            EXPECT_TRUE(target.holds(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzSeed, ::testing::ValuesIn(allSeeds()), testName);

TEST(FuzzSeeds, EveryTargetHasSeeds)
{
    for (const tide::fuzz::Target &target : replayedTargets())
        EXPECT_GE(seedFilesOf(target.name).size(), 3u) << target.name;
}

// The scenario seeds reach both sides of the reader: scripts it takes and
// lines it refuses.
TEST(FuzzSeeds, ScenarioSeedsCoverAcceptedAndRefusedScripts)
{
    int accepted = 0;
    int refused = 0;
    for (const std::string &file : seedFilesOf("scenario")) {
        if (tide::ScenarioScript::parse(QString::fromUtf8(seedBytes("scenario", file))))
            ++accepted;
        else
            ++refused;
    }
    EXPECT_GE(accepted, 3);
    EXPECT_GE(refused, 3);
}

// The HTTP reply seeds reach both sides of the reader: replies it reads
// whole and replies it refuses.
TEST(FuzzSeeds, HttpReplySeedsCoverWholeAndRefusedReplies)
{
    int whole = 0;
    int refused = 0;
    for (const std::string &file : seedFilesOf("httpreply")) {
        const QByteArray bytes = seedBytes("httpreply", file);
        const int skip = bytes.size() >= 2 ? 2 + quint8(bytes.at(1)) : int(bytes.size());
        const auto outcome =
            tide::fuzz::readHttpReply(QByteArrayView(bytes).sliced(std::min<qsizetype>(skip, bytes.size())), {},
                                      bytes.size() > 0 && (bytes.at(0) & 1), bytes.size() > 0 && (bytes.at(0) & 2),
                                      tide::fuzz::httpReplyFuzzLimits());
        if (outcome.state == tide::HttpReplyReader::State::Done)
            ++whole;
        else
            ++refused;
    }
    EXPECT_GE(whole, 3);
    EXPECT_GE(refused, 3);
}

// The picture seeds reach both sides of the reader in each format: pictures
// it takes (and decodes) and pictures it refuses.
TEST(FuzzSeeds, PictureSeedsCoverTakenAndRefusedPicturesOfEachFormat)
{
    QMap<QByteArray, int> decoded, refused;
    for (const std::string &file : seedFilesOf("picture")) {
        const QByteArray bytes = seedBytes("picture", file);
        const tide::PictureReader::Prepared prepared =
            tide::PictureReader::walkAndTrim(bytes, tide::fuzz::kPictureFuzzLimit);
        if (!prepared.isValid())
            refused[tide::PictureReader::format(bytes)] += 1;
        else if (tide::PictureDecoder::decode(prepared, prepared.size).outcome
                 == tide::PictureDecoder::Outcome::Decoded)
            decoded[prepared.format] += 1;
    }
    for (const QByteArray format : {"png", "jpeg", "gif"}) {
        EXPECT_GE(decoded.value(format), 2) << format.constData();
        EXPECT_GE(refused.value(format), 2) << format.constData();
    }
}

// The reply seeds reach every request class.
TEST(FuzzSeeds, EveryRequestClassHasAReplySeed)
{
    std::set<QString> reached;
    for (const std::string &file : seedFilesOf("reply")) {
        const QByteArray bytes = seedBytes("reply", file);
        if (!bytes.isEmpty())
            reached.insert(tide::fuzz::replyRequestClassOf(uint8_t(bytes.at(0))));
    }
    for (const QString &name : tide::fuzz::replyRequestClasses())
        EXPECT_TRUE(reached.count(name)) << name.toStdString();
}

// The reply seeds that carry a whole encrypted reply really decrypt: the
// checks above would pass vacuously if they did not.
TEST(FuzzSeeds, EncryptedReplySeedsDecryptToJson)
{
    int decrypted = 0;
    for (const std::string &file : seedFilesOf("reply")) {
        const QByteArray bytes = seedBytes("reply", file);
        if (bytes.size() < 2 || bytes.at(1) != '0')
            continue;
        const auto record = SoapXmlParseHelper::SoapMessageResultXml(bytes.mid(2));
        if (!record)
            continue;
        const tide::Text plain =
            NSDataAES256::AES256DecryptWithCiphertext(record->SOAPXMLDataMessage(), QStringLiteral("Kq3vP9xZ2mL7wR4t"));
        if (plain && tide::JsonValue::parse(plain))
            ++decrypted;
    }
    EXPECT_GE(decrypted, 2);
}
