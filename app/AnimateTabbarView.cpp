/*
 * Draws and runs a four-button tab bar. The constructor nests a white background button as the
 * bar's first subview, puts the four tab buttons (tags 1 to 4, each 80 wide) inside it, and gives
 * each button its picture as first subview; imageViewOf and setG_selectedTag rely on that order. A
 * tap goes to buttonClickAction, which ignores the already selected tag, clears the other
 * highlights, bounces and highlights the picture, then calls the delegate. setG_selectedTag only
 * moves the highlight. The red dot is made unparented here and placed by other screens.
 */
#include "app/AnimateTabbarView.h"

#include "platform/images/Images.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PaintedTexts.h"
#include "platform/ui/View.h"

namespace {
const QRectF kImageFrame(0, 0, 80, 44);
const QString kRedDotPicture = QStringLiteral("xitingxiaohongdian.png");
const QString kBackgroundPicture = QStringLiteral("tabBar_white.png");

// The tab's picture, plain or highlighted.
QString tabPicture(int tab, bool highlighted)
{
    // Tab indices run 0 to 3 while button tags run 1 to 4: tabPicture(3, true) is "tabBar_3_on",
    // the picture of tag 4.
    return highlighted ? QStringLiteral("tabBar_%1_on").arg(tab) : QStringLiteral("tabBar_%1").arg(tab);
}

// The words under the icons, painted into the tab pictures
// (resources/images/app_shell.cpp).
const QString kTabWords[] = {QStringLiteral("流量"), QStringLiteral("办理"), QStringLiteral("导航"),
                             QStringLiteral("我的")};

// The picture's frame at a scale about its centre.
QRectF scaled(qreal scale)
{
    const QPointF centre = kImageFrame.center();
    const QSizeF size = kImageFrame.size() * scale;
    // Keeps the centre fixed at (40, 22): scale 0.5 gives (20, 11, 40, 22); scale 1.2 gives (-8,
    // -4.4, 96, 52.8), spilling past the button.
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

// One step of the bounce: from one scale to another over the duration.
void bounceStep(tide::ImageView *image, qreal from, qreal to, qint64 ms, std::function<void()> next)
{
    // Each frame sets the scale linearly between from and to.
    tide::Animation::run(
        image, ms, [image, from, to](qreal t) { tide::setFrame(image, scaled(from + (to - from) * t)); },
        [next](bool finished) {
            // An interrupted step (finished false) ends the whole bounce chain.
            if (finished && next)
                next();
        });
}
} // namespace

QStringList AnimateTabbarView::pictureNames()
{
    // Two fixed pictures plus four tabs times two states: ten names.
    QStringList names{kRedDotPicture, kBackgroundPicture};
    for (int i = 0; i < 4; ++i)
        names << tabPicture(i, false) << tabPicture(i, true);
    return names;
}

AnimateTabbarView::AnimateTabbarView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);

    // Made without a parent; the destructor deletes it only while it still has none.
    m_redDot = new tide::ImageView(tide::imageNamed(kRedDotPicture));
    tide::setFrame(m_redDot, QRectF(50, 5, 5.25, 5.5));
    tide::setTag(m_redDot, kRedDotTag);

    m_backBtn = new tide::Button;
    tide::setFrame(m_backBtn, QRectF(0, 0, 320, kHeight));
    const QPixmap white = tide::imageNamed(kBackgroundPicture);
    m_backBtn->setBackgroundImage(white, tide::Button::Normal);
    m_backBtn->setBackgroundImage(white, tide::Button::Selected);

    for (int i = 0; i < 4; ++i) {
        auto *image = new tide::ImageView(tide::imageNamed(tabPicture(i, false)));
        image->setHighlightedImage(tide::imageNamed(tabPicture(i, true)));
        tide::setFrame(image, kImageFrame);
        auto *button = new tide::Button;
        tide::setFrame(button, QRectF(80 * i, 0, 80, kHeight));
        tide::setTag(button, i + 1);
        button->setAccessibleName(QStringLiteral("tab%1").arg(i + 1));
        // The words are laid out in the button's rect at paint time, so they follow later frame
        // changes.
        tide::setPaintedTexts(button, [button, i] {
            return QList<tide::PaintedText>{{kTabWords[i], QRectF(button->rect()), true}};
        });
        connect(button, &QAbstractButton::clicked, this, [this, button] { buttonClickAction(button); });
        tide::addSubview(button, image);
        m_buttons[i] = button;
    }
    // The buttons go in only after the loop; the background button becomes the bar's only direct
    // child, which setG_selectedTag's first-subview lookup expects.
    for (tide::Button *button : m_buttons)
        tide::addSubview(m_backBtn, button);
    tide::addSubview(this, m_backBtn);

    imageViewOf(m_buttons[0])->setHighlighted(true);
    // Matches the highlighted first tab, so a tap on tag 1 at start does nothing.
    m_selectedTag = 1;
}

AnimateTabbarView::~AnimateTabbarView()
{
    // The dot belongs to the bar while no screen has placed it.
    if (m_redDot && !m_redDot->parentWidget())
        delete m_redDot.data();
}

tide::ImageView *AnimateTabbarView::imageViewOf(tide::Button *button)
{
    if (!button)
        return nullptr;
    const QList<QWidget *> views = tide::subviews(button);
    // Null when the button has no subviews or its first one is not an ImageView.
    return views.isEmpty() ? nullptr : qobject_cast<tide::ImageView *>(views.first());
}

void AnimateTabbarView::highlightOnly(tide::Button *chosen)
{
    for (tide::Button *button : m_buttons) {
        if (tide::ImageView *image = imageViewOf(button))
            image->setHighlighted(button == chosen);
    }
}

void AnimateTabbarView::setG_selectedTag(int tag)
{
    m_selectedTag = tag;
    const QList<QWidget *> views = tide::subviews(this);
    QWidget *back = views.isEmpty() ? nullptr : views.first();
    tide::Button *chosen = nullptr;
    if (back) {
        for (QWidget *child : tide::subviews(back)) {
            // If several children share the tag, the last one wins; with no match, chosen stays
            // null and every picture loses its highlight, while m_selectedTag still takes the tag.
            if (tide::tag(child) == tag)
                chosen = qobject_cast<tide::Button *>(child);
        }
    }
    highlightOnly(chosen);
}

void AnimateTabbarView::buttonClickAction(tide::Button *button)
{
    const int tag = tide::tag(button);
    // A tap on the selected tab does nothing: no bounce and no delegate call.
    if (tag == m_selectedTag)
        return;
    m_selectedTag = tag;
    for (tide::Button *other : m_buttons) {
        if (other != button) {
            if (tide::ImageView *image = imageViewOf(other))
                image->setHighlighted(false);
        }
    }
    // The bounce starts on the unhighlighted picture; the highlight is switched on right after, so
    // it shows through the bounce.
    imgAnimate(button);
    if (tide::ImageView *image = imageViewOf(button))
        image->setHighlighted(true);
    callButtonAction(button);
}

void AnimateTabbarView::imgAnimate(tide::Button *button)
{
    tide::ImageView *image = imageViewOf(button);
    if (!image)
        return;
    // Each step runs later, so the chain checks this guard and stops if the picture was destroyed
    // meanwhile.
    QPointer<tide::ImageView> ref(image);
    bounceStep(image, 1.0, 0.5, 100, [ref] {
        if (!ref)
            return;
        bounceStep(ref, 0.5, 1.2, 200, [ref] {
            if (ref)
                bounceStep(ref, 1.2, 1.0, 100, {});
        });
    });
}

void AnimateTabbarView::callButtonAction(tide::Button *button)
{
    // The delegate is not owned; with none set, a tap only moves the highlight.
    if (m_delegate)
        m_delegate->selectWithViewWithTag(tide::tag(button));
}
