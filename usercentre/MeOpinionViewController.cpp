/*
 * Builds and runs the feedback form. viewDidLoad lays out a kind button, a contact field prefilled
 * from the key store, a text view with a "完成" bar, a submit button, and a kind panel waiting below
 * the visible page. The kind button slides the panel up; the panel's delegate calls savePickView
 * or disPickView, and both slide it back down through slidePickView. submit checks the inputs,
 * covers the page with a progress overlay and sends them to the portal. Acceptance leads to
 * accepted, which locks the page for two seconds, calls the stored callback once and pops the
 * page.
 */
#include "usercentre/MeOpinionViewController.h"

#include "app/TabBarPlacement.h"
#include "common/NSStringAddition.h"
#include "common/PushedPage.h"
#include "platform/Text.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"
#include "service/OpinionPortModels.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

const QString kPageName = QStringLiteral("MeOpinionViewController");
constexpr int kKindButtonTag = 505;
// These times are in milliseconds: the panel slide and the thanks delay.
constexpr qint64 kSlideMs = 200;
constexpr qint64 kThanksDelayMs = 2000;

// The bar over the keyboard with its one done-style item "完成".
class KeyboardBar : public QWidget
{
public:
    explicit KeyboardBar(QWidget *parent)
        : QWidget(parent)
    {
        done = new tide::Button(this);
        done->setTitle(QStringLiteral("完成"));
        done->setTitleColor(QColor("#007aff"));
        done->setTitleColor(QColor("#99c8ff"), tide::Button::Highlighted);
        done->setTitleFont(tide::Fonts::boldSystem(16));
    }
    // The done button is right-aligned: at width 320 it spans x 260 to 314, leaving 6 points of
    // margin.
    void place(qreal width)
    {
        tide::setFrame(done, QRectF(width - 60, 0, 54, 30));
    }
    tide::Button *done;

protected:
    // A light fill, plus a line at y 0.5, draws a crisp one-pixel top border.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor("#f7f7f8"));
        p.setPen(QColor("#c8c7cc"));
        p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
};

// Every alert on this page has no title and a single "确定" button.
void showAlert(const QString &message)
{
    tide::AlertView::show(QString(), message, QStringLiteral("确定"));
}

} // namespace

MeOpinionViewController::MeOpinionViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("产品建议"));
}

MeOpinionViewController::~MeOpinionViewController() = default;

QStringList MeOpinionViewController::kinds()
{
    return {QStringLiteral("产品建议"), QStringLiteral("上网问题")};
}

void MeOpinionViewController::viewDidLoad()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    const qreal W = screen.width();
    // B is the screen height less 64. The panel's hidden place and the keyboard bar are set
    // against it: a 568-point screen gives B = 504.
    const qreal B = screen.height() - 64;

    m_backGroundView =
        tide::addPushedPageChrome(this, {.title = QStringLiteral("产品建议"), .background = true}).background;

    // The kind button with its arrow.
    m_kindButton = new tide::Button;
    tide::setFrame(m_kindButton, QRectF(16, 10, W - 30, 44));
    tide::setTag(m_kindButton, kKindButtonTag);
    m_kindButton->setBackgroundImage(tide::imageNamed(QStringLiteral("callback_03.png")), tide::Button::Normal);
    m_kindButton->setBackgroundImage(tide::imageNamed(QStringLiteral("callback_05.png")), tide::Button::Selected);
    // The button starts on the first kind, which matches m_typeS = 0 a few lines below.
    m_kindButton->setTitle(kinds().value(0));
    m_kindButton->setTitleColor(Qt::black);
    m_kindButton->setTitleFont(tide::Fonts::system(17));
    auto *arrow = new tide::ImageView(tide::imageNamed(QStringLiteral("fankuiArrowdown.png")), m_kindButton);
    // The arrow is 100 points from the button's right edge and centred vertically: x = 190 and y =
    // 19 for W = 320.
    tide::setFrame(arrow, QRectF((W - 30) - 100, (44 - 6) / 2.0, 11, 6));
    tide::setUserInteractionEnabled(arrow, false);
    connect(m_kindButton, &QAbstractButton::clicked, this, &MeOpinionViewController::showPickView);
    tide::addSubview(m_backGroundView, m_kindButton);
    m_typeS = 0;

    // The contact number.
    auto *contactFrame = new tide::ImageView(tide::imageNamed(QStringLiteral("callback_03.png")));
    tide::setFrame(contactFrame, QRectF(16, 54, W - 30, 44));
    tide::setUserInteractionEnabled(contactFrame, true);
    tide::addSubview(m_backGroundView, contactFrame);
    m_phonetextField = new QLineEdit(contactFrame);
    tide::setFrame(m_phonetextField, QRectF(5, 3, (W - 30) - 2, 44 - 2));
    m_phonetextField->setFrame(false);
    m_phonetextField->setAlignment(Qt::AlignCenter);
    m_phonetextField->setFont(tide::Fonts::system(17));
    m_phonetextField->setStyleSheet(QStringLiteral("background: transparent;"));
    m_phonetextField->setAccessibleName(QStringLiteral("联系方式"));
    // The field is prefilled with the stored userKey value, or left empty when none is stored.
    m_phonetextField->setText(BVEncryptionKeyStore::stored(tide::keys::userKey).value_or(QString()));
    // Return drops the focus, and the resulting FocusOut also hides the clear button in
    // eventFilter.
    connect(m_phonetextField, &QLineEdit::returnPressed, m_phonetextField, [this] { m_phonetextField->clearFocus(); });
    // Its clear button shows only while it is being edited.
    m_phonetextField->installEventFilter(this);

    // The feedback text.
    auto *textFrame = new tide::ImageView(tide::imageNamed(QStringLiteral("callback_07.png")));
    tide::setFrame(textFrame, QRectF(15, 108, W - 30, 120));
    tide::setUserInteractionEnabled(textFrame, true);
    tide::addSubview(m_backGroundView, textFrame);
    m_allTextView = new QPlainTextEdit(textFrame);
    tide::setFrame(m_allTextView, QRectF(1, 1, (W - 30) - 2, 120 - 2));
    m_allTextView->setFrameShape(QFrame::NoFrame);
    m_allTextView->setFont(tide::Fonts::named(QStringLiteral("TrebuchetMS"), 16));
    m_allTextView->setStyleSheet(QStringLiteral("background: transparent;"));
    m_allTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_allTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_allTextView->installEventFilter(this);
    m_allTextView->setAccessibleName(QStringLiteral("反馈意见"));

    // The bar with "完成" that stands over the keyboard while the text view
    // has it.
    auto *bar = new KeyboardBar(m_backGroundView);
    // The bar is 320 wide and rests on B: for B = 504 it spans y 474 to 504. It shows only while
    // the text view has focus.
    tide::setFrame(bar, QRectF(0, B - 30, 320, 30));
    bar->place(320);
    bar->hide();
    // Clearing the focus raises FocusOut, and eventFilter hides the bar.
    connect(bar->done, &QAbstractButton::clicked, this, [this] { m_allTextView->clearFocus(); });
    m_keyboardBar = bar;

    // Submit.
    m_submitButton = new tide::Button;
    tide::setFrame(m_submitButton, QRectF(15, 238, W - 30, 40));
    m_submitButton->setBackgroundImage(tide::imageNamed(QStringLiteral("callback_09.png")), tide::Button::Normal);
    m_submitButton->setBackgroundImage(tide::imageNamed(QStringLiteral("callback1_09.png")), tide::Button::Highlighted);
    m_submitButton->setTitle(QStringLiteral("提交"));
    m_submitButton->setTitleFont(tide::Fonts::system(18));
    m_submitButton->setTitleColor(Qt::white);
    connect(m_submitButton, &QAbstractButton::clicked, this, &MeOpinionViewController::submit);
    tide::addSubview(m_backGroundView, m_submitButton);

    // The kind panel, waiting just below the visible part of the page.
    m_usePickViews = new MeUserPickView(QRectF(0, B, W, B), kinds());
    tide::addSubview(m_backGroundView, m_usePickViews);
    m_usePickViews->setDelegate(this);
}

// Focus events only toggle extras here. Nothing is consumed, so every event still goes on to the
// base filter.
bool MeOpinionViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_phonetextField) {
        if (event->type() == QEvent::FocusIn)
            m_phonetextField->setClearButtonEnabled(true);
        else if (event->type() == QEvent::FocusOut)
            m_phonetextField->setClearButtonEnabled(false);
    }
    // m_keyboardBar is a guarded pointer, so this check skips the bar once it has been destroyed.
    if (watched == m_allTextView && m_keyboardBar) {
        if (event->type() == QEvent::FocusIn) {
            m_keyboardBar->show();
            m_keyboardBar->raise();
        } else if (event->type() == QEvent::FocusOut) {
            m_keyboardBar->hide();
        }
    }
    return tide::ViewController::eventFilter(watched, event);
}

void MeOpinionViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void MeOpinionViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

void MeOpinionViewController::slidePickView(bool shown, const std::function<void()> &alongside)
{
    if (!m_usePickViews)
        return;
    const QSize screen = tide::DeviceInfo::screenSize();
    const qreal B = screen.height() - 64;
    const QRectF from = tide::frame(m_usePickViews);
    const QRectF to(0, shown ? 200 : B, screen.width(), B);
    m_pickShown = shown;
    m_usePickViews->raise();
    // alongside runs before the animation starts, so its change appears as the panel begins to
    // move.
    if (alongside)
        alongside();
    // Each step checks the guarded panel and stops moving it if the panel has been destroyed
    // mid-slide.
    QPointer<MeUserPickView> panel = m_usePickViews;
    tide::Animation::run(m_usePickViews, kSlideMs, [panel, from, to](qreal t) {
        if (panel)
            tide::setFrame(panel, QRectF(from.x(), from.y() + (to.y() - from.y()) * t, to.width(), to.height()));
    });
}

void MeOpinionViewController::showPickView()
{
    // Dropping both focuses hides the keyboard bar and the clear button before the panel rises.
    m_phonetextField->clearFocus();
    m_allTextView->clearFocus();
    slidePickView(true);
}

void MeOpinionViewController::savePickView(const QString &text, int andWithType)
{
    // The chosen index is stored before the slide; submit sends it as the kind.
    m_typeS = andWithType;
    slidePickView(false, [this, text] {
        if (m_kindButton)
            m_kindButton->setTitle(text);
    });
}

void MeOpinionViewController::disPickView()
{
    slidePickView(false);
}

void MeOpinionViewController::submit()
{
    // m_waiting is set only in accepted, so this ignores taps during the thanks delay.
    if (m_waiting)
        return;
    const QString contact = m_phonetextField->text();
    const QString feedback = m_allTextView->toPlainText();
    // The checks run in this order and stop at the first failure, so only one alert shows. Text
    // made only of spaces counts as entered.
    if (contact.isEmpty() && feedback.isEmpty()) {
        showAlert(QStringLiteral("联系方式和意见不能为空！"));
        return;
    }
    if (contact.isEmpty()) {
        showAlert(QStringLiteral("联系方式不能为空！"));
        return;
    }
    if (feedback.isEmpty()) {
        showAlert(QStringLiteral("反馈意见不能为空！"));
        return;
    }
    // The contact must pass NSStringAddition's check before anything is sent.
    if (!NSStringAddition::isFitYunzeRegexWithString(contact)) {
        showAlert(QStringLiteral("亲，您需要输入正确的电话号码喔！"));
        return;
    }
    m_HUD = tide::ProgressHUD::showHUDAddedTo(view(), true);
    // The overlay removes itself when hidden, both here and on the thanks path.
    m_HUD->setRemoveFromSuperViewOnHide(true);
    // Both callbacks hold a guarded pointer, so an answer arriving after the page is gone does
    // nothing.
    QPointer<MeOpinionViewController> self(this);
    OpinionPortModels::OpinionWithPhoneNumber(
        contact, tide::cformat("%d", m_typeS), feedback,
        [self](const QString &) {
            if (self)
                self->accepted();
        },
        [self](const QString &why) {
            if (!self)
                return;
            // What was entered stays, to be sent again.
            if (self->m_HUD)
                self->m_HUD->hide(true);
            // The portal's reason is shown as the alert text; both inputs keep their contents.
            showAlert(why);
        });
}

void MeOpinionViewController::accepted()
{
    if (m_HUD) {
        m_HUD->setMode(tide::ProgressHUD::CustomView);
        // The overlay switches to its custom view and hides after the same two seconds that the
        // page waits.
        m_HUD->hide(true, kThanksDelayMs);
    }
    // The page takes no input until it thanks the user and leaves.
    m_waiting = true;
    // The disabled view blocks input until the delayed step re-enables it.
    view()->setEnabled(false);
    tide::Scheduler::instance().after(kThanksDelayMs, this, [this] {
        view()->setEnabled(true);
        m_waiting = false;
        if (m_doTransferMsg) {
            // The callback is moved out and the member set to nullptr before the call, so it runs
            // at most once; a moved-from std::function is otherwise left in an unspecified state.
            const TransferBlock block = std::move(m_doTransferMsg);
            m_doTransferMsg = nullptr;
            block(QStringLiteral("hello there"));
        }
        // The page pops only after the callback has run.
        tide::popPage(this);
    });
}
