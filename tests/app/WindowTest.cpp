/*
 * Checks start-up from the command line to the running program. It covers parsing and applying
 * launch options, the phone window's size and pixel ratio for each screen, glyph coverage and ink
 * for Chinese text, substitute font families, the window icon that arrives after the first frame,
 * and the built tide binary run as a child process. Each launch case gets its own TempSandbox for
 * data and keychain directories. The two Program tests read the child's exit status, screenshot
 * and log lines on standard error, so they need test::binaryDir to point at the built program.
 */
#include "TestSupport.h"

#include "app/Launch.h"
#include "app/PhoneWindow.h"
#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"

#include <QLabel>
#include <QProcess>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace tide;

// Each row holds an argument list, whether parseLaunchOptions accepts it, and the window size in
// points once the options are applied. The accepted rows give a default screen of 320 x 568 and
// 320 x 480 for --screen 3.5. A --scale of 3 leaves that point size alone and shows only in the
// grab's pixel ratio. The refused rows cover a screen of 5, an unknown flag, non-finite scales and
// empty directory or config values, including the --keychain-dir= spelling.
TEST(Launch, OptionsAndScreens)
{
    const struct {
        QStringList args;
        bool ok;
        QSize screen;
    } cases[] = {
        {{"tide"}, true, {320, 568}},
        {{"tide", "--screen", "3.5"}, true, {320, 480}},
        {{"tide", "--screen", "5"}, false, {}},
        {{"tide", "--bogus"}, false, {}},
        {{"tide", "--scale", "nan"}, false, {}},
        {{"tide", "--scale", "inf"}, false, {}},
        {{"tide", "--scale", "-inf"}, false, {}},
        {{"tide", "--scale", "3"}, true, {320, 568}},
        {{"tide", "--data-dir", ""}, false, {}},
        {{"tide", "--keychain-dir="}, false, {}},
        {{"tide", "--config", ""}, false, {}},
    };
    for (const auto &c : cases) {
        test::TempSandbox box;
        LaunchOptions options;
        // dataDir is set before parsing so a row without --data-dir still points into the sandbox;
        // after a successful parse both directories are set again, so the applied options point
        // into this row's sandbox whatever the arguments held.
        options.dataDir = box.dataDir();
        QString message;
        // Joining the arguments into the failure message shows which row failed.
        ASSERT_EQ(parseLaunchOptions(c.args, options, message), c.ok) << c.args.join(' ').toStdString();
        if (!c.ok)
            continue;
        options.dataDir = box.dataDir();
        options.keychainDir = box.keychainDir();
        ASSERT_TRUE(applyLaunchOptions(options, message)) << message.toStdString();
        PhoneWindow window;
        window.show();
        EXPECT_EQ(window.size(), c.screen);
        // The grab's pixel ratio has to follow DeviceInfo::scale, the value the applied options
        // feed.
        EXPECT_EQ(window.grab().devicePixelRatio(), DeviceInfo::scale());
    }
    // Puts the screen back to 4 inches after the loop, so a 3.5-inch row does not carry over into
    // later tests in the same process.
    DeviceInfo::setScreenInches(4);
}

TEST(Launch, UnreadableConfigIsRefused)
{
    test::TempSandbox box;
    LaunchOptions options;
    // The sandbox never creates none.conf, so applying has to fail, and the message must name the
    // file that could not be read.
    options.config = box.root() + "/none.conf";
    options.dataDir = box.dataDir();
    QString message;
    EXPECT_FALSE(applyLaunchOptions(options, message));
    EXPECT_TRUE(message.contains("none.conf"));
}

// Checks coverage twice: the raw font must claim a glyph for each character, and a label drawn
// with it must leave real strokes on the image.
TEST(Window, ChineseTextRendersWithRealGlyphs)
{
    const QString text = QStringLiteral("潮汐助手流量");
    const QFont font = Fonts::system(20);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    for (const QChar ch : text)
        EXPECT_TRUE(raw.supportsCharacter(ch)) << "no glyph in " << raw.familyName().toStdString();

    QLabel label(text);
    label.setFont(font);
    label.resize(200, 40);
    const QImage image = test::grabWidget(&label);
    // Counts every pixel of the 200 x 40 grab whose grey level is below 128, so more than 200 dark
    // pixels means the characters drew as strokes.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, 200); // six characters of strokes, not six hollow boxes
}

// Each row is a requested family and a substring that the family resolved by QFontInfo must
// contain.
TEST(Window, SubstituteFontsResolve)
{
    const struct {
        const char *family;
        const char *expected;
    } cases[] = {{"UniDreamLED", "DSEG7"}, {"TrebuchetMS", "DejaVu"}, {"HelveticaNeue-CondensedBold", "DejaVu"}};
    for (const auto &c : cases) {
        const QFontInfo info(Fonts::named(c.family, 12));
        EXPECT_TRUE(info.family().contains(c.expected)) << c.family << " -> " << info.family().toStdString();
    }
}

// waitFor polls until the icon shows up after show(). Both images are converted to ARGB32 before
// comparing, so a difference in pixel format alone cannot fail the check.
TEST(Window, TakesItsIconOnceItsFirstFrameIsShown)
{
    PhoneWindow window;
    EXPECT_TRUE(window.windowIcon().isNull()) << "nothing decoded before the first frame";
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return !window.windowIcon().isNull(); }));
    const QPixmap expected = imageNamed("icon_120.png");
    EXPECT_EQ(window.windowIcon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32),
              expected.toImage().convertToFormat(QImage::Format_ARGB32));
}

// At a pixel ratio of 2, a size of 60 x 60 points means 120 pixels each way. An unknown name gives
// a null pixmap rather than failing the load.
TEST(Window, GeneratedImagesLoadAtDeviceScale)
{
    const QPixmap icon = imageNamed("icon_120.png");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.devicePixelRatio(), 2.0);
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(60, 60));
    EXPECT_TRUE(imageNamed("no-such-image.png").isNull());
}

TEST(Program, StartsHeadlessAndQuitsCleanly)
{
    test::TempSandbox box;
    const QString shot = box.root() + "/shot.png";
    QProcess tide;
    // --quit-after 200 keeps the program running for a short while after its first frame. The
    // screenshot must be 640 x 1136, the default 320 x 568 screen at two pixels a point.
    tide.start(test::binaryDir() + "/tide", {"--offscreen", "--data-dir", box.dataDir(), "--keychain-dir",
                                             box.keychainDir(), "--quit-after", "200", "--screenshot", shot});
    // waitForFinished returns false on a timeout or when the process never started, and
    // errorString then says which.
    ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(20000))) << tide.errorString().toStdString();
    EXPECT_EQ(tide.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tide.exitCode(), 0) << tide.readAllStandardError().toStdString();
    const QImage image(shot);
    EXPECT_EQ(image.size(), QSize(640, 1136));
}

// --quit-after counts from the first frame on the screen: with 0 the program
// paints its first frame and hands it to the window system (Qt's own
// painting log says so), hears that it is out, and quits at once.
TEST(Program, QuitAfterZeroPaintsItsFirstFrameBeforeQuitting)
{
    test::TempSandbox box;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Turns on the app's debug category and Qt's widget painting log. The pattern prints each line
    // as "category: message", so lines can be matched by prefix or compared whole below.
    env.insert("QT_LOGGING_RULES", "tide.app.debug=true;qt.widgets.painting=true");
    env.insert("QT_MESSAGE_PATTERN", "%{category}: %{message}");
    // Points the user config directory at a path that does not exist, so a qtlogging.ini there
    // cannot override the rules set above.
    env.insert("XDG_CONFIG_HOME", box.root() + "/no-config");
    QProcess tide;
    tide.setProcessEnvironment(env);
    tide.start(test::binaryDir() + "/tide",
               {"--offscreen", "--data-dir", box.dataDir(), "--keychain-dir", box.keychainDir(), "--quit-after", "0"});
    ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(60000))) << tide.errorString().toStdString();
    EXPECT_EQ(tide.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tide.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(tide.readAllStandardError()).split('\n');
    // Stays -1 until the first painting-log line that flushes the PhoneWindow; the loop stops at
    // that match.
    qsizetype flushed = -1;
    for (qsizetype i = 0; i < lines.size() && flushed < 0; ++i) {
        if (lines[i].startsWith("qt.widgets.painting: Flushing") && lines[i].contains("PhoneWindow"))
            flushed = i;
    }
    // indexOf needs an exact whole-line match, which the message pattern makes possible. It gives
    // -1 when the line never appears, and that fails the later comparison against a non-negative
    // flushed index.
    const qsizetype noticed = lines.indexOf("tide.app: the first frame is on the screen");
    ASSERT_GE(flushed, 0) << "no frame was painted: " << lines.join('\n').toStdString();
    EXPECT_GT(noticed, flushed) << lines.join('\n').toStdString();
    // It ends on that news: what waits for the first frame (the push
    // registration) never starts.
    EXPECT_TRUE(lines.filter("tide.push:").isEmpty()) << lines.join('\n').toStdString();
}
