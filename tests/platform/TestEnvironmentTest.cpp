// What ctest gives every test program, and the folders a test program finds
// without it: the build folder is always the one the program runs in, so a
// copied build folder runs its own programs and writes its own pictures.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The build folder this program runs in: its programs are in tests/.
QString runningBuildFolder()
{
    return canonical(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

} // namespace

TEST(TestEnvironment, TheBuildFolderIsTheOneTheProgramRunsIn)
{
    EXPECT_EQ(canonical(tide::test::binaryDir()), runningBuildFolder());
    EXPECT_TRUE(QFileInfo(tide::test::sourceDir() + QStringLiteral("/tests/support/TestSupport.h")).isFile())
        << tide::test::sourceDir().toStdString();
}

// Every test program's tests get the headless platform and both folders, as
// ctest lists them.
TEST(TestEnvironment, CtestGivesEveryTestTheHeadlessPlatformAndBothFolders)
{
    QProcess ctest;
    ctest.setWorkingDirectory(tide::test::binaryDir());
    ctest.start(QStringLiteral(TIDE_CTEST_COMMAND), {QStringLiteral("--show-only=json-v1")});
    ASSERT_TRUE(ctest.waitForFinished(tide::test::scaledMs(240000))) << ctest.errorString().toStdString();
    ASSERT_EQ(ctest.exitCode(), 0) << ctest.readAllStandardError().toStdString();
    const QJsonArray tests = QJsonDocument::fromJson(ctest.readAllStandardOutput()).object()["tests"].toArray();

    const QString programs = runningBuildFolder() + QStringLiteral("/tests/test_");
    const QString self = canonical(QCoreApplication::applicationFilePath());
    int checked = 0;
    bool selfListed = false;
    for (const QJsonValue &test : tests) {
        const QString name = test["name"].toString();
        const QJsonArray command = test["command"].toArray();
        const QString program = command.isEmpty() ? QString() : canonical(command.first().toString());
        if (!program.startsWith(programs))
            continue;
        selfListed = selfListed || program == self;
        QStringList environment;
        for (const QJsonValue &property : test["properties"].toArray())
            if (property["name"].toString() == u"ENVIRONMENT")
                for (const QJsonValue &entry : property["value"].toArray())
                    environment << entry.toString();
        // The variable's value when it is given exactly once.
        auto value = [&](const QString &variable) {
            QStringList found;
            for (const QString &entry : environment)
                if (entry.startsWith(variable + u'='))
                    found << entry.mid(variable.size() + 1);
            return found.size() == 1 ? found.first() : QString();
        };
        EXPECT_EQ(value(QStringLiteral("QT_QPA_PLATFORM")), QStringLiteral("offscreen")) << name.toStdString();
        EXPECT_EQ(canonical(value(QStringLiteral("TIDE_BINARY_DIR"))), runningBuildFolder()) << name.toStdString();
        EXPECT_EQ(canonical(value(QStringLiteral("TIDE_SOURCE_DIR"))), canonical(tide::test::sourceDir()))
            << name.toStdString();
        ++checked;
    }
    EXPECT_TRUE(selfListed);
    EXPECT_GT(checked, 100);
}

// A test program started from a copy of the build folder, without the
// settings ctest gives, takes the copy for its build folder.
TEST(TestEnvironment, ACopiedBuildFolderRunsItsOwnPrograms)
{
    QTemporaryDir copy(tide::test::binaryDir() + QStringLiteral("/copied-build-XXXXXX"));
    ASSERT_TRUE(copy.isValid());
    ASSERT_TRUE(QDir().mkpath(copy.path() + QStringLiteral("/tests")));
    const QString original = QCoreApplication::applicationFilePath();
    const QString program = copy.path() + QStringLiteral("/tests/") + QFileInfo(original).fileName();
    // A second name for the same file where the file system allows it: a
    // program run by that name is run from the copy.
    if (::link(QFile::encodeName(original).constData(), QFile::encodeName(program).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(original, program));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TIDE_BINARY_DIR"));
    environment.remove(QStringLiteral("TIDE_SOURCE_DIR"));
    // Nor what GoogleTest takes from the environment for this run (its
    // shard, a filter, shuffling, repeats, a report file): the child runs
    // its one test, whichever shard of which run this is.
    for (const QString &variable : environment.keys()) {
        if (variable.startsWith(QStringLiteral("GTEST_")))
            environment.remove(variable);
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, {QStringLiteral("--gtest_filter=TestEnvironment.TheBuildFolderIsTheOneTheProgramRunsIn")});
    ASSERT_TRUE(child.waitForFinished(tide::test::scaledMs(240000))) << child.errorString().toStdString();
    const QString said = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test."))) << said.toStdString();
}

namespace {

[[noreturn]] void waitForever()
{
    tide::test::endProcessAfter(1, "the sky to fall");
    while (true)
        ::pause();
}

} // namespace

// A bound of the tests is raised by TIDE_TEST_TIME_SCALE, and a process a
// death test ends at its bound says what it waited for. The child runs the
// test program again (death tests "threadsafe"), which reads the setting
// as it starts.
TEST(TestEnvironmentDeathTest, ABoundGrowsWithTheTimeScaleAndSaysWhatItWaitedFor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray before = qgetenv("TIDE_TEST_TIME_SCALE");
    const bool wasSet = qEnvironmentVariableIsSet("TIDE_TEST_TIME_SCALE");
    qputenv("TIDE_TEST_TIME_SCALE", "2");
    EXPECT_EXIT(waitForever(), ::testing::KilledBySignal(SIGALRM),
                "gave up after 2 s waiting for the sky to fall \\(TIDE_TEST_TIME_SCALE=2\\)");
    if (wasSet)
        qputenv("TIDE_TEST_TIME_SCALE", before);
    else
        qunsetenv("TIDE_TEST_TIME_SCALE");
}
