// The seeds of the scenario-file fuzz target run through the same checks as
// an ordinary test, so they keep working between fuzzing sessions.
#include "TestSupport.h"

#include "fuzz/ScenarioTarget.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kSeeds = QStringLiteral("/tests/fuzz/seeds/scenario");

std::vector<std::string> scenarioSeeds()
{
    std::vector<std::string> names;
    const QDir dir(tide::test::sourceDir() + kSeeds);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

QByteArray scenarioSeed(const std::string &name)
{
    QFile file(tide::test::sourceDir() + kSeeds + "/" + QString::fromStdString(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ScenarioSeed : public ::testing::TestWithParam<std::string>
{
};

std::string seedName(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace

TEST_P(ScenarioSeed, HoldsForTheScenarioReader)
{
    const QByteArray bytes = scenarioSeed(GetParam());
    ASSERT_FALSE(bytes.isEmpty()) << "unreadable seed";
    EXPECT_TRUE(tide::fuzz::scenarioHolds(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
}

INSTANTIATE_TEST_SUITE_P(Fuzz, ScenarioSeed, ::testing::ValuesIn(scenarioSeeds()), seedName);

// The seeds reach both sides of the reader: scripts it takes and lines it
// refuses.
TEST(ScenarioSeeds, CoverAcceptedAndRefusedScripts)
{
    int accepted = 0;
    int refused = 0;
    for (const std::string &name : scenarioSeeds()) {
        if (tide::ScenarioScript::parse(QString::fromUtf8(scenarioSeed(name))))
            ++accepted;
        else
            ++refused;
    }
    EXPECT_GE(accepted, 3);
    EXPECT_GE(refused, 3);
}
