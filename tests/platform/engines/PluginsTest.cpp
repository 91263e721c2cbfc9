// Finding and loading the engine plugins: the folders searched, a plugin
// that is missing, a file that is not a plugin.
#include "TestSupport.h"

#include "platform/engines/EngineInterfaces.h"
#include "platform/engines/Plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tide::Plugins;

namespace {
// Clears the environment variable before and after each test, and the explicit search paths after
// it, so no folder choice carries over into the next test.
class PluginFolders : public ::testing::Test
{
protected:
    void SetUp() override { qunsetenv("TIDE_PLUGIN_DIR"); }
    void TearDown() override
    {
        qunsetenv("TIDE_PLUGIN_DIR");
        Plugins::setSearchPaths({});
    }
};
} // namespace

TEST_F(PluginFolders, BesideTheProgramThenTheInstalledLayoutThenTheBuildTree)
{
    const QStringList paths = Plugins::searchPaths();
    // The default search, used when no folder is named, lists three folders in a fixed order.
    ASSERT_EQ(paths.size(), 3) << paths.join(", ").toStdString();
    EXPECT_EQ(paths[0], QDir(QCoreApplication::applicationDirPath()).filePath("plugins"));
    EXPECT_TRUE(paths[1].endsWith("/tide/plugins")) << paths[1].toStdString();
    // The installed-layout folder is given with no ".." left in it.
    EXPECT_FALSE(paths[1].contains("..")) << paths[1].toStdString();
    EXPECT_EQ(paths[2], tide::test::binaryDir() + "/plugins");
}

TEST_F(PluginFolders, TheEnvironmentOrTheTestsNameTheOnlyFolder)
{
    qputenv("TIDE_PLUGIN_DIR", "/opt/tide-plugins");
    // The environment variable replaces the whole default list with one folder.
    EXPECT_EQ(Plugins::searchPaths(), QStringList({"/opt/tide-plugins"}));
    Plugins::setSearchPaths({"/a", "/b"});
    // Paths set in code take precedence over the environment variable, which is still set here.
    EXPECT_EQ(Plugins::searchPaths(), QStringList({"/a", "/b"}));
}

TEST_F(PluginFolders, AMissingPluginIsNamedInTheReason)
{
    QTemporaryDir empty;
    Plugins::setSearchPaths({empty.path()});
    QString error;
    // load returns null and puts a reason in error; the reason names the plugin and the folder
    // that was searched.
    EXPECT_EQ(Plugins::load(QString::fromLatin1(Plugins::web), &error), nullptr);
    EXPECT_TRUE(error.contains("tide-web")) << error.toStdString();
    EXPECT_TRUE(error.contains(empty.path())) << error.toStdString();
    // After a failed load, get also gives null.
    EXPECT_EQ(Plugins::get<tide::WebEngine>(QString::fromLatin1(Plugins::web)), nullptr);
}

TEST_F(PluginFolders, AFileThatIsNotAPluginIsRefusedAndTheNextFolderTried)
{
    QTemporaryDir broken;
    QTemporaryDir empty;
    // The file has the plugin's name but holds plain text. The next folder is empty, so the load
    // fails overall and only a non-empty reason is checked.
    QFile file(broken.filePath("tide-scanner.so"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared library");
    file.close();
    Plugins::setSearchPaths({broken.path(), empty.path()});
    QString error;
    EXPECT_EQ(Plugins::load(QString::fromLatin1(Plugins::scanner), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Plugins::get<tide::CameraEngine>(QString::fromLatin1(Plugins::scanner)), nullptr);
}

// A program beside the plugins (the code reader) is found in the first folder
// that holds it as an executable file; a file of its name that cannot be run
// is passed over.
TEST_F(PluginFolders, AProgramIsFoundInTheFirstFolderWhereItCanBeRun)
{
    QTemporaryDir first, second, third;
    // Returns true only if the file opens, gets its bytes, and takes the given permissions.
    const auto put = [](const QString &path, QFileDevice::Permissions permissions) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0 && file.setPermissions(permissions);
    };
    // The copy in the first folder lacks the execute bit, so the search must pass it over and
    // return the second folder's copy, not the third.
    ASSERT_TRUE(put(first.filePath("tide-code-reader"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(put(second.filePath("tide-code-reader"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(put(third.filePath("tide-code-reader"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Plugins::setSearchPaths({first.path(), second.path(), third.path()});
    EXPECT_EQ(Plugins::findProgram(QString::fromLatin1(Plugins::codeReader)), second.filePath("tide-code-reader"));
    Plugins::setSearchPaths({first.path()});
    // The only copy left cannot be run, so the search gives an empty string.
    EXPECT_EQ(Plugins::findProgram(QString::fromLatin1(Plugins::codeReader)), QString());
}
