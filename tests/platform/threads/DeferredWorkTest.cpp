// Work kept off the first frame: what runs after a view's first paint, and
// pictures decoded when first shown or ahead on other threads.
#include "TestSupport.h"

#include "platform/images/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

using namespace tide;

namespace {

// A widget that counts its paint events, so the test can tell how many frames were drawn before
// the deferred work ran.
class Counted : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::green);
    }
};

} // namespace

TEST(AfterFirstPaint, RunsOnceFromTheLoopAfterTheViewIsPainted)
{
    Counted view;
    view.resize(40, 40);
    int runs = 0;
    // Starting at -1 tells "never ran" apart from "ran before any paint", which would leave 0.
    int paintsSeen = -1;
    afterFirstPaint(&view, [&] {
        ++runs;
        paintsSeen = view.paints;
    });
    // Turning the loop before show() proves that registering the work alone never runs it, since
    // nothing has been painted yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "not before the view is shown and painted";

    view.show();
    ASSERT_TRUE(test::waitFor([&] { return runs == 1; }));
    // Exactly 1 means the work ran after the first paint and before any second one.
    EXPECT_EQ(paintsSeen, 1) << "the first frame was drawn without waiting for the work";
    // repaint paints synchronously and update posts another paint. Running the loop after both
    // shows that later paints never run the work again.
    view.repaint();
    view.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, AViewDeletedUnpaintedNeverRunsIt)
{
    int runs = 0;
    auto view = std::make_unique<Counted>();
    afterFirstPaint(view.get(), [&] { ++runs; });
    // The view is destroyed before it is ever shown. Running the loop afterwards gives any queued
    // run the chance to show up.
    view.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST(ImageView, ANamedImageIsDecodedWhenFirstDrawnOrAskedFor)
{
    const QString name = QStringLiteral("icon_120.png");
    const QPixmap expected = imageNamed(name);
    ASSERT_FALSE(expected.isNull());

    ImageView drawn;
    drawn.setImageNamed(name);
    // The drawn view is sized to the picture's point size, so its grab can be compared pixel for
    // pixel with the view built from the pixmap.
    drawn.resize(expected.deviceIndependentSize().toSize());
    ImageView given(expected);
    // grab() paints the view offscreen, which is the first time the named image is drawn.
    const QImage painted = drawn.grab().toImage();
    EXPECT_FALSE(painted.isNull());
    EXPECT_EQ(painted, given.grab().toImage()) << "what is painted is the named picture";

    ImageView asked;
    asked.setImageNamed(name);
    // An equal cacheKey shows that image() hands back the very pixmap imageNamed keeps, not
    // another decode of the file.
    EXPECT_EQ(asked.image().cacheKey(), expected.cacheKey());
    // The size hint follows the picture's point size, not its pixel count.
    EXPECT_EQ(asked.sizeHint(), expected.deviceIndependentSize().toSize());
    asked.setImage(QPixmap());
    EXPECT_TRUE(asked.image().isNull()) << "a picture set later replaces the named one";
}

TEST(Images, ASizeIsReadWithoutDecodingThePicture)
{
    const QString name = QStringLiteral("biaopanchaozai.png");
    const QSizeF fromHeader = imageSize(name);
    EXPECT_EQ(fromHeader, imageNamed(name).deviceIndependentSize());
    // Asked again after imageNamed has decoded the picture, the size is still the same as the one
    // read before decoding.
    EXPECT_EQ(imageSize(name), fromHeader) << "and the same once decoded";
    // An unknown name gives an empty size rather than an error.
    EXPECT_TRUE(imageSize(QStringLiteral("no-such-picture.png")).isEmpty());
}

TEST(Images, APictureDecodedAheadIsTheSamePicture)
{
    const QString ahead = QStringLiteral("YZIntroduceIMG2.png");
    // Reading the file directly into a QImage bypasses the image cache, which gives an independent
    // reference.
    const QImage direct(resourcePath(QStringLiteral("images/") + ahead));
    ASSERT_FALSE(direct.isNull());
    prefetchImage(ahead);
    prefetchImage(ahead); // asked twice, decoded once
    const QPixmap picture = imageNamed(ahead);
    // Point size is pixel size divided by the ratio imageNamed chose. For example, 640×960 pixels
    // at ratio 2 gives 320×480.
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(direct.size()) / picture.devicePixelRatio());
    // Both images are converted to ARGB32, so the pixels are compared whatever format each is
    // stored in.
    EXPECT_EQ(picture.toImage().convertToFormat(QImage::Format_ARGB32),
              direct.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(imageNamed(ahead).cacheKey(), picture.cacheKey()) << "kept like any other picture";
    // A missing name given to the prefetch must later come back from imageNamed as a null pixmap.
    prefetchImage(QStringLiteral("no-such-picture-ahead.png"));
    EXPECT_TRUE(imageNamed(QStringLiteral("no-such-picture-ahead.png")).isNull());
}

TEST(Images, ABatchDecodedAheadGivesThePicturesDecodedWhereAskedFor)
{
    // An opaque picture (stored as RGB) and one with transparent parts.
    const QStringList names{QStringLiteral("nav_bg_ios7.png"), QStringLiteral("zhizhen.png")};
    // None of them kept from a test before, which would give it without
    // decoding it.
    forgetImages();
    // The prefetched pictures are kept as QImages, to compare with the same pictures decoded later
    // where asked.
    QList<QImage> ahead;
    {
        // While in scope, the capture records each name decoded and which path decoded it.
        test::ImageLogCapture log;
        prefetchImages(names + QStringList{QStringLiteral("no-such-picture-in-a-batch.png")});
        for (const QString &name : names)
            ahead << imageNamed(name).toImage();
        EXPECT_TRUE(imageNamed(QStringLiteral("no-such-picture-in-a-batch.png")).isNull());
        // The batch logs every name in the order given, including the missing one it tried.
        EXPECT_EQ(log.logged(test::ImageSource::Prefetch),
                  names + QStringList{QStringLiteral("no-such-picture-in-a-batch.png")});
        // Nothing was decoded where asked: the batch had already answered each imageNamed call.
        EXPECT_EQ(log.logged(test::ImageSource::WhereAsked), QStringList());
    }

    // The cache is cleared again, so the second round must decode each picture where it is asked
    // for.
    forgetImages();
    test::ImageLogCapture log;
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QImage asked = imageNamed(names[i]).toImage();
        ASSERT_FALSE(asked.isNull());
        EXPECT_EQ(asked, ahead[i]);
        // The device pixel ratio is checked as well as the pixels.
        EXPECT_EQ(asked.devicePixelRatio(), ahead[i].devicePixelRatio());
    }
    EXPECT_EQ(log.logged(test::ImageSource::WhereAsked), names) << "forgotten, they are read again";
}

TEST(Images, ForgettingWaitsForTheBatchesUnderWay)
{
    const QStringList names{QStringLiteral("YZIntroduceIMG1.png"), QStringLiteral("biaopanzhengchang2.png")};
    prefetchImages(names);
    // Forgetting right after the batch starts must wait for the batch to finish. Otherwise the
    // batch could fill the cache again after it was cleared.
    forgetImages();
    test::ImageLogCapture log;
    EXPECT_FALSE(imageNamed(names[0]).isNull());
    // Only names[0] is asked for, and it is decoded where asked, so the batch left nothing in the
    // cache.
    EXPECT_EQ(log.logged(test::ImageSource::WhereAsked), names.mid(0, 1));
}
