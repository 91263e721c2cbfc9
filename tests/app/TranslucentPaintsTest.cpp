// Translucent covers and shapes painted by the painting thread alone: with
// every thread of Qt's pool held busy, each is shown, laid out and painted,
// at the device's scale and above and through a paint region of several
// rectangles, and shows its colour over what lies under it. Qt's painter
// blends a translucent colour over many rows, or along a smooth edge, in
// bands on that pool and waits for them; a paint that did so stops until
// the holder gives way, and the case fails on it. The sheets and the file
// chooser opened over the window, whose buttons, text fields, lists and
// scroll bars Qt's style draws, are painted so too.
#include "HeldThreadPool.h"
#include "TestSupport.h"

#include "common/CXZSprogress.h"
#include "common/TabStripControl.h"
#include "navigation/RootViewController.h"
#include "platform/disk/Sandbox.h"
#include "platform/engines/CameraPreview.h"
#include "platform/services/MessageComposer.h"
#include "platform/services/ShareSheet.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NetworkActivityView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowInFront.h"
#include "usercentre/MeTableView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// What every cover lies over: the window's own colour.
const QColor kUnder(40, 160, 220);
const QSize kWindow(320, 568);

// `cover` over the opaque `under`.
QColor over(const QColor &cover, const QColor &under)
{
    const qreal a = cover.alphaF();
    auto mix = [a](int c, int u) { return int(std::lround(c * a + u * (1 - a))); };
    return QColor(mix(cover.red(), under.red()), mix(cover.green(), under.green()), mix(cover.blue(), under.blue()));
}

QColor withAlpha(const QColor &colour, qreal alpha)
{
    QColor c = colour;
    c.setAlphaF(alpha);
    return c;
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

// A pixel the test looks at: where (device pixels, at a scale) and the
// colour it should show there, which may depend on another pixel of the
// picture painted; or, for a shadow or a raised face, a colour it is darker
// or lighter than.
struct Probe
{
    const char *what;
    std::function<QPoint(qreal scale)> pixel;
    std::function<QColor(const QImage &painted, qreal scale)> colour;
    int darkerBy = 0; // at least, in each channel, when not 0; lighter by
                      // at least as much when below 0
};

// The device pixel under a point of the window.
std::function<QPoint(qreal)> under(QWidget *view, const QPointF &at)
{
    QPointer<QWidget> shown(view);
    return [shown, at](qreal scale) {
        const QPointF p = (QPointF(shown->mapTo(shown->window(), QPoint(0, 0))) + at) * scale;
        return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
    };
}

std::function<QColor(const QImage &, qreal)> always(const QColor &colour)
{
    return [colour](const QImage &, qreal) { return colour; };
}

// What the picture shows at another pixel.
std::function<QColor(const QImage &, qreal)> pixelAt(std::function<QPoint(qreal)> pixel)
{
    return [pixel](const QImage &painted, qreal scale) { return painted.pixelColor(pixel(scale)); };
}

// One cover or shape: `build` lays it into the window, before the pool is
// held, and names the pixels to look at; whatever it makes the window
// owns. A sheet or a dialog it opens over the window is the window painted.
struct Case
{
    const char *name;
    std::function<void(QWidget *window, std::vector<Probe> &probes)> build;
};

// A button's face, a quarter of the way down it, raised above the sheet
// around it; and its outline at its left edge, darker than the sheet.
void addButtonProbes(QPushButton *button, std::vector<Probe> &probes)
{
    const qreal quarter = button->height() / 4.0;
    auto sheet = under(button, QPointF(-3, quarter));
    probes.push_back({"its face", under(button, QPointF(6, quarter)), pixelAt(sheet), -5});
    probes.push_back({"its outline", under(button, QPointF(0.25, button->height() / 2.0)), pixelAt(sheet), 40});
}

void dismissAlerts()
{
    while (tide::AlertView *alert = tide::AlertView::current())
        alert->dismiss();
    tide::setKeyWindow(nullptr);
}

class TranslucentPaints : public ::testing::Test
{
protected:
    void TearDown() override
    {
        dismissAlerts();
        tide::Scheduler::instance().setManual(false);
    }

    tide::test::TempSandbox sandbox;
};

// The window rendered at `scale` through a region of two rectangles a row
// (a slit cut down it near its right edge), onto magenta.
QImage renderedAt(QWidget *window, qreal scale)
{
    QImage image((QSizeF(window->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::magenta);
    const QRegion region = QRegion(window->rect()) - QRegion(window->width() - 9, 0, 2, window->height());
    window->render(&image, QPoint(), region);
    return image;
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"the progress box",
         [](QWidget *window, std::vector<Probe> &probes) {
             tide::ProgressHUD *hud = tide::ProgressHUD::showHUDAddedTo(window, false);
             const QRect box = hud->boxRect();
             probes.push_back({"its box", under(hud, QPointF(box.left() + 3, box.center().y())),
                               always(over(QColor(0, 0, 0, 204), kUnder))});
         }},
        {"the progress box as it fades in",
         [](QWidget *window, std::vector<Probe> &probes) {
             tide::Scheduler::instance().setManual(true);
             tide::ProgressHUD *hud = tide::ProgressHUD::showHUDAddedTo(window, true);
             tide::Scheduler::instance().advance(150);
             const QRect box = hud->boxRect();
             const qreal shown =
                 tide::alpha(hud->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0));
             probes.push_back({"its box", under(hud, QPointF(box.left() + 3, box.center().y())),
                               always(over(QColor(0, 0, 0, int(std::lround(204 * shown))), kUnder))});
         }},
        {"the alert",
         [](QWidget *window, std::vector<Probe> &probes) {
             tide::setKeyWindow(window);
             tide::AlertView::show(QStringLiteral("提示"), QStringLiteral("网络不给力，请稍后再试"),
                                   QStringLiteral("确定"));
             const QColor dimmed = over(QColor(0, 0, 0, 100), kUnder);
             probes.push_back({"its dimming", under(window, QPointF(5, 5)), always(dimmed)});
             probes.push_back({"its box",
                               under(window, QPointF(kWindow.width() / 2.0 - 135 + 3, kWindow.height() / 2.0)),
                               always(over(QColor(248, 248, 248, 245), dimmed))});
         }},
        {"the network activity chip",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *chip = new tide::NetworkActivityView(window);
             probes.push_back({"its chip", under(chip, QPointF(1.5, 8)), always(over(QColor(0, 0, 0, 150), kUnder))});
         }},
        {"a switch's knob",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *control = new tide::Switch(window);
             control->move(100, 100);
             control->setAutoFillBackground(true);
             // The pixel at the knob's left edge (1.5 points in), half way
             // down: the rim's 0.8 points lie across it.
             probes.push_back({"the knob's rim",
                               [control](qreal scale) {
                                   const QPointF p =
                                       QPointF(control->mapTo(control->window(), QPoint(0, 0))) + QPointF(1.5, 15.5);
                                   return QPoint(int(std::floor(p.x() * scale)), int(std::floor(p.y() * scale)));
                               },
                               [](const QImage &, qreal scale) {
                                   const qreal edge = 1.5 * scale;
                                   const qreal pixel = std::floor(edge);
                                   const qreal half = 0.4 * scale;
                                   const qreal covered =
                                       std::min(pixel + 1, edge + half) - std::max(pixel, edge - half);
                                   return over(QColor(0, 0, 0, int(std::lround(40 * covered))), Qt::white);
                               }});
         }},
        {"a disabled switch",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *control = new tide::Switch(window);
             control->move(100, 100);
             control->setEnabled(false);
             const QColor track = over(withAlpha(Qt::white, 0.5), kUnder);
             probes.push_back({"its track at half strength", under(control, QPointF(42, 15.5)), always(track)});
             probes.push_back({"its knob at half strength", under(control, QPointF(15.5, 15.5)),
                               always(over(withAlpha(Qt::white, 0.5), track))});
         }},
        {"the gauge ring's track",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *ring = new CXZSprogress(QRectF(100, 100, 60, 60), window);
             // The top of the ring, 11 points above its centre.
             probes.push_back({"its track", under(ring, QPointF(30, 19.25)),
                               always(over(withAlpha(QColor(128, 128, 128), 0.25), kUnder))});
         }},
        {"the user centre's shade",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *cell = new MeTableViewCell(window);
             tide::setFrame(cell, QRectF(0, 300, 320, 60));
             cell->setSelected(true);
             probes.push_back({"the shade over a chosen row", under(cell, QPointF(290, 5)),
                               always(over(QColor(0, 0, 0, 38), Qt::white))});
         }},
        {"the tab strip",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *strip = new TabStripControl({QStringLiteral("促销活动"), QStringLiteral("精彩内容")}, window);
             strip->setSelectedSegmentIndex(1);
             tide::setFrame(strip, QRectF(10, 200, 300, 40));
             strip->setSegmentBackgroundColor(QColor("#838383"));
             // The shadow inside its top edge, darker than the strip's
             // middle (which its colour, lighter at the top, would not be).
             probes.push_back(
                 {"its inner shadow", under(strip, QPointF(75, 2.5)), pixelAt(under(strip, QPointF(75, 20))), 20});
         }},
        {"the share sheet",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *sheet = new tide::ShareSheet(window, QStringLiteral("我装了云泽潮汐助手，推荐你也试试！"), QPixmap(),
                                                {QStringLiteral("wxsession"), QStringLiteral("wxtimeline"),
                                                 QStringLiteral("qq"), QStringLiteral("qzone")},
                                                nullptr);
             tide::WindowInFront::show(sheet);
             addButtonProbes(sheet->buttonFor(QStringLiteral("qzone")), probes);
             addButtonProbes(sheet->cancelButton(), probes);
         }},
        {"the text-message composer, its message longer than its field",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *composer = new tide::MessageComposer;
             composer->setRecipients({QStringLiteral("10086")});
             composer->setBody(QStringLiteral("KTLL10\n").repeated(40));
             composer->present(window);
             addButtonProbes(composer->sendButton(), probes);
             // The scroll bar beside the message: its line along the field.
             QScrollBar *bar = composer->findChild<QPlainTextEdit *>()->verticalScrollBar();
             probes.push_back({"the scroll bar's edge", under(bar, QPointF(0.25, bar->height() - 30)),
                               pixelAt(under(bar, QPointF(-4, bar->height() - 30))), 40});
         }},
        {"the file chooser",
         [](QWidget *window, std::vector<Probe> &probes) {
             // As the scanner opens it to read a code from a picture.
             auto *chooser = new QFileDialog(window, QStringLiteral("选择图片"));
             chooser->setOption(QFileDialog::DontUseNativeDialog);
             chooser->setFileMode(QFileDialog::ExistingFile);
             chooser->setNameFilter(QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif)"));
             chooser->setDirectory(tide::Sandbox::documentsDir());
             chooser->open();
             addButtonProbes(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), probes);
         }},
        {"the scanner's dimming",
         [](QWidget *window, std::vector<Probe> &probes) {
             auto *scanner = new RootViewController(window);
             QWidget *page = scanner->view();
             page->setParent(window);
             page->setGeometry(window->rect());
             // A camera picture of one colour under the dimming.
             for (tide::CameraPreview *camera : page->findChildren<tide::CameraPreview *>())
                 tide::setBackgroundColor(camera, kUnder);
             probes.push_back(
                 {"its dimming", under(page, QPointF(5, 300)), always(over(QColor(0, 0, 0, 204), kUnder))});
         }},
    };
    return all;
}

} // namespace

TEST_F(TranslucentPaints, EachShowsItsColourOverWhatIsUnderItWithQtsHelperThreadsHeld)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        // Qt's style keeps a picture of each button's face it draws: each
        // case draws its own.
        QPixmapCache::clear();
        auto window = std::make_unique<QWidget>();
        window->resize(kWindow);
        tide::setBackgroundColor(window.get(), kUnder);
        std::vector<Probe> probes;
        c.build(window.get(), probes);
        tide::test::HeldThreadPool held(5000);
        ASSERT_TRUE(held.holdsAll());
        // Shown, laid out and painted as the screen paints it.
        window->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        held.goOn();
        QWidget *painted = window.get();
        if (QWidget *front = tide::WindowInFront::current())
            painted = front;
        else if (QWidget *dialog = QApplication::activeModalWidget())
            painted = dialog;
        painted->repaint();
        held.goOn();
        for (const qreal scale : {2.0, 3.0}) {
            const QImage image = renderedAt(painted, scale);
            held.goOn();
            for (const Probe &probe : probes) {
                const QColor shown = image.pixelColor(probe.pixel(scale));
                const QColor wanted = probe.colour(image, scale);
                if (probe.darkerBy > 0) {
                    EXPECT_TRUE(shown.red() <= wanted.red() - probe.darkerBy
                                && shown.green() <= wanted.green() - probe.darkerBy
                                && shown.blue() <= wanted.blue() - probe.darkerBy)
                        << c.name << ", " << probe.what << " at " << scale << ": " << shown.name().toStdString()
                        << " is not darker than " << wanted.name().toStdString();
                } else if (probe.darkerBy < 0) {
                    EXPECT_TRUE(shown.red() >= wanted.red() - probe.darkerBy
                                && shown.green() >= wanted.green() - probe.darkerBy
                                && shown.blue() >= wanted.blue() - probe.darkerBy)
                        << c.name << ", " << probe.what << " at " << scale << ": " << shown.name().toStdString()
                        << " is not lighter than " << wanted.name().toStdString();
                } else {
                    EXPECT_TRUE(near(shown, wanted))
                        << c.name << ", " << probe.what << " at " << scale << ": " << shown.name().toStdString()
                        << " for " << wanted.name().toStdString();
                }
            }
        }
        EXPECT_FALSE(held.gaveWay()) << c.name << ": its paint waited for Qt's helper threads";
        dismissAlerts();
        tide::Scheduler::instance().setManual(false);
    }
}
