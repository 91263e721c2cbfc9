// The program's style looks as Qt's Fusion does: the sheets, the file
// chooser over a folder and the kinds of button (plain, pressed, chosen, the
// default, flat, turned off) rendered at the application's scale show
// Fusion's pixels, though the style draws them a band of rows at a time,
// draws a button's face itself and keeps Qt's icons for the run. Fusion
// blends the translucent lines of a face into a picture of its own first,
// which rounds otherwise by up to a few levels where they lie across a pixel.
#include "TestSupport.h"

#include "platform/services/MessageComposer.h"
#include "platform/services/ShareSheet.h"
#include "platform/ui/WidgetStyle.h"
#include "platform/ui/WindowInFront.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QPixmapCache>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Levels a channel may differ by.
constexpr int kRounding = 3;

// Lays what is rendered over the window and gives it.
using Build = std::function<QWidget *(QWidget *window)>;

QImage rendered(const Build &build)
{
    QPixmapCache::clear();
    auto window = std::make_unique<QWidget>();
    window->resize(320, 568);
    QWidget *shown = build(window.get());
    window->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const qreal scale = qApp->devicePixelRatio();
    QImage image((QSizeF(shown->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::magenta);
    shown->render(&image);
    return image;
}

QPushButton *button(QWidget *parent, const char *title, const std::function<void(QPushButton *)> &set)
{
    auto *made = new QPushButton(QString::fromUtf8(title), parent);
    set(made);
    parent->layout()->addWidget(made);
    return made;
}

} // namespace

TEST(WidgetStyle, ShowsFusionsPixelsAtTheApplicationsScale)
{
    tide::test::TempSandbox sandbox;
    // The file chooser's folder: folders and pictures.
    const QString folder = sandbox.root() + "/pictures";
    for (int i = 0; i < 4; ++i)
        QDir().mkpath(folder + QStringLiteral("/相册%1").arg(i));
    for (int i = 0; i < 4; ++i) {
        QFile picture(folder + QStringLiteral("/二维码%1.png").arg(i));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    }
    // A text cursor that does not blink: shown in both.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    const struct
    {
        const char *what;
        Build build;
    } cases[] = {
        {"the share sheet",
         [](QWidget *window) -> QWidget * {
             auto *sheet = new tide::ShareSheet(window, QStringLiteral("我装了云泽潮汐助手，推荐你也试试！"), QPixmap(),
                                                {QStringLiteral("wxsession"), QStringLiteral("qq")}, nullptr);
             tide::WindowInFront::show(sheet);
             return sheet;
         }},
        {"the text-message composer",
         [](QWidget *window) -> QWidget * {
             auto *composer = new tide::MessageComposer;
             composer->setRecipients({QStringLiteral("10086")});
             composer->setBody(QStringLiteral("KTLL10\n").repeated(40));
             composer->present(window);
             return composer;
         }},
        {"the file chooser",
         [&folder](QWidget *window) -> QWidget * {
             // As the scanner's, within the window and opened in the folder
             // (no way back): its tool buttons, list, frames, scroll bar and
             // icons.
             auto *chooser = new QFileDialog(window, QStringLiteral("选择图片"), folder);
             chooser->setWindowFlags(Qt::Widget);
             chooser->setOption(QFileDialog::DontUseNativeDialog);
             chooser->setFileMode(QFileDialog::ExistingFile);
             chooser->setNameFilter(QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif)"));
             chooser->resize(320, 360);
             chooser->show();
             auto *model = chooser->findChild<QFileSystemModel *>();
             EXPECT_TRUE(tide::test::waitFor([&] { return model->rowCount(model->index(folder)) == 8; }));
             return chooser;
         }},
        {"the kinds of button",
         [](QWidget *window) -> QWidget * {
             auto *panel = new QWidget(window);
             panel->resize(300, 300);
             new QVBoxLayout(panel);
             button(panel, "普通", [](QPushButton *) {});
             button(panel, "按下", [](QPushButton *b) { b->setDown(true); });
             button(panel, "选中", [](QPushButton *b) {
                 b->setCheckable(true);
                 b->setChecked(true);
             });
             button(panel, "默认", [](QPushButton *b) { b->setDefault(true); });
             button(panel, "扁平", [](QPushButton *b) {
                 b->setFlat(true);
                 b->setDefault(true);
             });
             button(panel, "停用", [](QPushButton *b) { b->setEnabled(false); });
             return panel;
         }},
    };
    for (const auto &c : cases) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const QImage fusion = rendered(c.build);
        tide::WidgetStyle::install();
        const QImage ours = rendered(c.build);
        ASSERT_EQ(ours.size(), fusion.size()) << c.what;
        int differ = 0;
        QPoint first;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb a = ours.pixel(x, y);
                const QRgb b = fusion.pixel(x, y);
                if (qAbs(qRed(a) - qRed(b)) > kRounding || qAbs(qGreen(a) - qGreen(b)) > kRounding
                    || qAbs(qBlue(a) - qBlue(b)) > kRounding || qAbs(qAlpha(a) - qAlpha(b)) > kRounding) {
                    if (!differ++)
                        first = QPoint(x, y);
                }
            }
        }
        EXPECT_EQ(differ, 0) << c.what << ": first at " << first.x() << "," << first.y() << " of " << ours.width()
                             << "x" << ours.height();
    }
}

// Qt's own icons (the file chooser's, a folder's, a file's) are read once a
// run: the style gives the same icon at each ask, with Fusion's pixels.
TEST(WidgetStyle, KeepsQtsIconsForTheRun)
{
    tide::WidgetStyle style;
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap icon : {QStyle::SP_DirIcon, QStyle::SP_FileIcon, QStyle::SP_ArrowBack,
                                              QStyle::SP_FileDialogNewFolder, QStyle::SP_DriveHDIcon}) {
        SCOPED_TRACE(int(icon));
        const QIcon kept = style.standardIcon(icon);
        EXPECT_EQ(style.standardIcon(icon).cacheKey(), kept.cacheKey());
        EXPECT_EQ(kept.pixmap(QSize(16, 16), 2.0).toImage(),
                  fusion->standardIcon(icon).pixmap(QSize(16, 16), 2.0).toImage());
    }
}
