/*
 * Tests hex-string colour parsing and two image helpers. A table of spellings goes through
 * colorWithHexString, and each result is compared with the expected colour. The screenshot test
 * fills a widget with a known colour and samples pixels inside and outside it. The QR test checks
 * the quiet zone and the finder pattern by working out how many pixels each module takes.
 */
#include "TestSupport.h"

#include "common/UIColorColorHex.h"
#include "common/UIImageAddtion.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

using tide::Text;

TEST(UIColorColorHex, HexColours)
{
    // Each channel is the hex pair divided by 255, so this colour equals the one "#3e9be1" names,
    // and the parsed and expected values can match exactly.
    const QColor blue = QColor::fromRgbF(0x3e / 255.0f, 0x9b / 255.0f, 0xe1 / 255.0f, 1.0f);
    const QColor clear(0, 0, 0, 0);
    const struct {
        Text text;
        QColor colour;
    } cases[] = {
        // Valid: every spelling of the same six digits.
        {"#3e9be1", blue},
        {"3E9BE1", blue},
        {"0x3e9be1", blue},
        {"0X3E9BE1", blue},
        {"  #3e9be1 ", blue},
        {"\n#3e9be1\t", blue},
        {"0x#3e9be1", blue},
        {"#000000", QColor(0, 0, 0)},
        {"#FFFFFF", QColor(255, 255, 255)},
        // Short.
        {"#3e9", clear},
        {"3e9be", clear},
        {"", clear},
        {std::nullopt, clear},
        // Too long or otherwise malformed.
        {"#3e9be1f", clear},
        {"#3e9be1ff", clear},
        {"##3e9be1", clear},
        {"0x3e9be", clear},
        // Pairs read the leading digits they have.
        {"#1G0000", QColor(1, 0, 0)},
        {"#G10000", QColor(0, 0, 0)},
    };
    // On a mismatch the message shows the input, or "<absent>" when there is no text. It also
    // shows the result in #AARRGGBB form, so a wrong alpha is visible as well as a wrong hue.
    for (const auto &c : cases) {
        const QColor got = UIColorColorHex::colorWithHexString(c.text);
        EXPECT_EQ(got, c.colour) << (c.text ? c.text->toStdString() : "<absent>") << " gave "
                                 << got.name(QColor::HexArgb).toStdString();
    }
    EXPECT_EQ(UIColorColorHex::colorWithHexString("#3e9be1").alphaF(), 1.0f);
    EXPECT_EQ(UIColorColorHex::colorWithHexString("#3e9be1").name(), "#3e9be1");
}

TEST(UIImageAddtion, ScreenshotOfAView)
{
    QWidget view;
    view.resize(40, 30);
    view.setAutoFillBackground(true);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, QColor("#3e9be1"));
    view.setPalette(palette);

    // The view is 40 by 30 but the shot is 60 by 20. Column 55 lies past the view's right edge,
    // and the view's lower rows fall outside the image.
    const QImage shot = UIImageAddtion::screenshotWithView(&view, QSizeF(60, 20));
    ASSERT_EQ(shot.size(), QSize(60, 20)); // one pixel per point
    EXPECT_EQ(shot.pixelColor(5, 5), QColor("#3e9be1"));
    EXPECT_EQ(shot.pixelColor(55, 5).alpha(), 0); // outside the view: transparent

    // A null view and a zero-width size both give a null image, not a blank one of some size.
    EXPECT_TRUE(UIImageAddtion::screenshotWithView(nullptr, QSizeF(10, 10)).isNull());
    EXPECT_TRUE(UIImageAddtion::screenshotWithView(&view, QSizeF(0, 10)).isNull());
}

TEST(UIImageAddtion, QrSymbol)
{
    const QImage qr = UIImageAddtion::qrImageWithString("http://127.0.0.1/潮汐", 200);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.width(), qr.height());
    EXPECT_LE(qr.width(), 200);
    // Quiet zone white; the top-left finder pattern's corner black.
    const int modules = 4 * 2 + 25; // version 2 at level M holds this text
    const int scale = qr.width() / modules;
    ASSERT_GE(scale, 1);
    EXPECT_EQ(qr.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(qr.pixelColor(4 * scale, 4 * scale), QColor(Qt::black));
    // This is the centre of the module seven rows below the finder's top-left corner, in its first
    // column. That is the separator row just under the 7-module finder, so it is white.
    EXPECT_EQ(qr.pixelColor(4 * scale + scale / 2, 4 * scale + 7 * scale + scale / 2), QColor(Qt::white));

    EXPECT_TRUE(UIImageAddtion::qrImageWithString("", 200).isNull());
    // 8000 characters is more than the symbol can hold, so the result is null rather than
    // truncated.
    EXPECT_TRUE(UIImageAddtion::qrImageWithString(QString(8000, u'x'), 200).isNull());
    // A side smaller than the symbol still gives one pixel per module.
    EXPECT_EQ(UIImageAddtion::qrImageWithString("abc", 5).width(), 4 * 2 + 21);
}
