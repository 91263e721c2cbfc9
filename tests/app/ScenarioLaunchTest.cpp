/*
 * Runs the tide program as a child process on a scenario script and checks its exit code, its
 * output and the pictures it saves. runScenario writes the script into a temporary sandbox, then
 * starts the binary offscreen, pointing its data, keychain and shot folders at that sandbox, and
 * waits for it to end. A run that does not end in time is reported with exit code -1. One test
 * also checks that the command-line parser reads the scenario and shot-folder options.
 */
#include "TestSupport.h"

#include "app/Launch.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tide;

namespace {
// When the program does not finish in time, exitCode is -1 and errors holds the process's own
// error string rather than its standard error.
struct ScenarioRun
{
    int exitCode;
    QString output;
    QString errors;
};

ScenarioRun runScenario(const test::TempSandbox &box, const QString &script)
{
    const QString file = box.root() + "/walk.scenario";
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(script.toUtf8());
    f.close();
    QProcess tide;
    tide.start(test::binaryDir() + "/tide", {"--offscreen", "--data-dir", box.dataDir(), "--keychain-dir",
                                             box.keychainDir(), "--scenario", file, "--shot-dir", box.root()});
    if (!tide.waitForFinished(tide::test::scaledMs(30000)))
        return {-1, {}, tide.errorString()};
    return {tide.exitCode(), QString::fromUtf8(tide.readAllStandardOutput()),
            QString::fromUtf8(tide.readAllStandardError())};
}
} // namespace

TEST(Launch, ScenarioOptionIsRead)
{
    LaunchOptions options;
    QString message;
    ASSERT_TRUE(parseLaunchOptions({"tide", "--scenario", "walk.scenario", "--shot-dir", "/tmp/shots"}, options,
                                   message));
    EXPECT_EQ(options.scenario, "walk.scenario");
    EXPECT_EQ(options.shotDir, "/tmp/shots");
}

TEST(Program, WalksAScenarioHeadlessAndSavesItsPictures)
{
    test::TempSandbox box;
    // The shot's path is taken relative to --shot-dir, and its subfolder is made for it; the
    // picture comes out 640 by 1136 pixels.
    const ScenarioRun run = runScenario(box, "expect 潮汐助手\nshot walk/home.png\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains("scenario: shot walk/home.png")) << run.output.toStdString();
    EXPECT_EQ(QImage(box.root() + "/walk/home.png").size(), QSize(640, 1136));
}

TEST(Program, FailedScenarioStepEndsWithAnError)
{
    test::TempSandbox box;
    // A failed expect ends the run with code 1 and names its line, so the shot after it is never
    // taken.
    ScenarioRun run = runScenario(box, "expect 没有这个字\nshot never.png\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("line 1: expect 没有这个字")) << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(box.root() + "/never.png"));

    // An unknown command ends with code 2 instead, which tells it apart from a failed step.
    run = runScenario(box, "fly away\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains("unknown command")) << run.errors.toStdString();
}
