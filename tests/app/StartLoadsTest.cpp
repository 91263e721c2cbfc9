// What a start of the real program loads before its first frame: not the web
// engine, the camera stack or the code reader (their plugins come when a
// screen needs them), and none of the system's image plugins, which the
// program's own pictures do not need; nor, before the first frame, the
// cipher and XML libraries of the portal's requests; and where a remembered
// login's first screen gets its pictures decoded.
#include "TestSupport.h"

#include "app/AnimateTabbarView.h"
#include "app/BVNavigationController.h"
#include "platform/disk/DiskWriter.h"
#include "platform/threads/Clock.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "usage/FlowViewController.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tide;

namespace {

// What the program wrote to its standard error when it started in the
// sandbox and quit after its first frame, with the environment variable set.
QString startAndQuit(const test::TempSandbox &box, const QString &variable, const QString &value)
{
    // What the test stored is in the files the program reads.
    DiskWriter::flush();
    QProcess tide;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(variable, value);
    env.insert("XDG_CONFIG_HOME", box.root() + "/no-config");
    tide.setProcessEnvironment(env);
    tide.start(test::binaryDir() + "/tide", {"--offscreen", "--quit-after", "0", "--data-dir", box.dataDir(),
                                             "--keychain-dir", box.keychainDir()});
    if (!tide.waitForFinished(tide::test::scaledMs(120000)) || tide.exitCode() != 0) {
        ADD_FAILURE() << "the program did not start and quit: exit " << tide.exitCode() << ", "
                      << tide.readAllStandardError().right(600).toStdString();
        return {};
    }
    return QString::fromLocal8Bit(tide.readAllStandardError());
}

// The files the dynamic loader opened while the program started and quit.
QStringList loadedFiles(const test::TempSandbox &box)
{
    QStringList files;
    static const QRegularExpression opened(QStringLiteral("file=(\\S+)"));
    for (const QString &line : startAndQuit(box, "LD_DEBUG", "files").split(u'\n')) {
        const QRegularExpressionMatch m = opened.match(line);
        if (m.hasMatch())
            files.append(m.captured(1));
    }
    files.removeDuplicates();
    return files;
}

void rememberLogin()
{
    auto store = [](const char *key, const QString &value) {
        BVEncryptionKeyStore::storeKeyForeEncryption(value, QString::fromLatin1(key));
    };
    store(keys::HasShowIntroduceView, "1");
    store(keys::userKey, "13957121234");
    store(keys::finallyTimes, Clock::now().toString("yyyy-MM-dd HH:mm:ss"));
    MyKeyChainHelper::saveValue(QStringLiteral("1"), QString::fromLatin1(keychain::rember));
    MyKeyChainHelper::saveValue(QStringLiteral("460021571234567"), QString::fromLatin1(keychain::imes));
}

} // namespace

TEST(ProgramStart, LoadsNoEngineAndNoImagePlugin)
{
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "remembered login" : "first install");
        test::TempSandbox box;
        if (remembered)
            rememberLogin();
        const QStringList files = loadedFiles(box);
        ASSERT_FALSE(files.filter(QRegularExpression("libQt6Widgets")).isEmpty()) << "the loader's report was read: " << files.size();
        static const QRegularExpression unwanted(
            QStringLiteral("WebEngine|Multimedia|ZXing|tide-web|tide-scanner|imageformats/|libQt6Svg"));
        const QStringList found = files.filter(unwanted);
        EXPECT_TRUE(found.isEmpty()) << found.join(", ").toStdString();
    }
}

TEST(ProgramStart, ARememberedLoginLoadsNoCipherBeforeItsFirstFrame)
{
    // The usage tab's requests, encrypted with OpenSSL's cipher and answered
    // in XML, wait for the first frame, which the program quits on.
    test::TempSandbox box;
    rememberLogin();
    const QStringList files = loadedFiles(box);
    ASSERT_FALSE(files.filter(QRegularExpression("libQt6Widgets")).isEmpty())
        << "the loader's report was read: " << files.size();
    const QStringList found = files.filter(QRegularExpression(QStringLiteral("libcrypto|libssl|libxml2")));
    EXPECT_TRUE(found.isEmpty()) << found.join(", ").toStdString();
}

TEST(ProgramStart, ARememberedLoginFindsItsFirstScreenDecodedByOtherThreads)
{
    test::TempSandbox box;
    rememberLogin();
    const QStringList log =
        startAndQuit(box, "QT_LOGGING_RULES", "tide.images.debug=true").split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(test::imagesLogged(log, test::ImageSource::WhereAsked).join(", "), QString())
        << "decoded on the main thread while it built the first screen";
    // The bars and the usage tab took every picture they show from the
    // threads.
    const QStringList prefetched = test::imagesLogged(log, test::ImageSource::Prefetch);
    for (const QStringList &shown :
         {BVNavigationController::pictureNames(), AnimateTabbarView::pictureNames(), FlowViewController::pictureNames()}) {
        for (const QString &name : shown)
            EXPECT_TRUE(prefetched.contains(name)) << name.toStdString();
    }
}
