#pragma once
// The program's own tab bar, laid over the tab shell's bottom edge: four
// picture buttons (tags 1 to 4) on a white background button. A tap on a
// button other than the highlighted one bounces its picture, highlights it
// and tells the delegate the tag. The shell's bar carries the view tag
// 666666; the user centre's red dot (view tag 1004) is made here and placed
// by the screens on fourthBtn.
#include "app/AnimateTabbarDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class AnimateTabbarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kViewTag = 666666;
    static constexpr int kRedDotTag = 1004;
    static constexpr qreal kHeight = 49;

    explicit AnimateTabbarView(const QRectF &frame, QWidget *parent = nullptr);
    ~AnimateTabbarView() override;
    // The pictures a new bar holds: the red dot, the white background and
    // each tab's picture, plain and highlighted.
    static QStringList pictureNames();

    int g_selectedTag() const { return m_selectedTag; }
    // Highlights the button of the tag without bounce and without telling
    // the delegate.
    void setG_selectedTag(int tag);

    AnimateTabbarDelegate *delegate() const { return m_delegate; }
    void setDelegate(AnimateTabbarDelegate *delegate) { m_delegate = delegate; }

    tide::Button *firstBtn() const { return m_buttons[0]; }
    tide::Button *secondBtn() const { return m_buttons[1]; }
    tide::Button *thirdBtn() const { return m_buttons[2]; }
    tide::Button *fourthBtn() const { return m_buttons[3]; }
    tide::Button *backBtn() const { return m_backBtn; }
    // The red dot; no view holds it until a screen adds it to fourthBtn.
    tide::ImageView *tingXingHongDianIMGV4() const { return m_redDot; }
    // The picture of a tab button (its first subview).
    static tide::ImageView *imageViewOf(tide::Button *button);

    // Touch-up-inside of every tab button.
    void buttonClickAction(tide::Button *button);
    // The bounce of the button's picture: to 0.5, to 1.2, back to 1 (0.1 s,
    // 0.2 s, 0.1 s, one after the other).
    void imgAnimate(tide::Button *button);
    void callButtonAction(tide::Button *button);

private:
    void highlightOnly(tide::Button *button);

    int m_selectedTag = 1;
    AnimateTabbarDelegate *m_delegate = nullptr;
    tide::Button *m_backBtn = nullptr;
    tide::Button *m_buttons[4] = {};
    QPointer<tide::ImageView> m_redDot;
};
