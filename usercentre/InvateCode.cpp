/*
 * Builds and runs the invitation-code pop-up. The constructor makes a translucent grey cover of
 * the given frame and a card holding the title, the input field and two buttons, both routed to
 * clickButton. Submitting hands the text to commitInvateCodePortModes with two callbacks and takes
 * the pop-up off its parent. The pop-up is guarded by a QPointer until a callback reaches
 * submitted, which stores the outcome, tells the delegate, shows an alert and deletes the pop-up.
 * Cancelling unparents and deletes it at once.
 */
#include "usercentre/InvateCode.h"

#include "common/NSStringAddition.h"
#include "platform/images/Images.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "service/commitInvateCodePortModes.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QLabel>
#include <QLineEdit>

namespace {
// Tags that clickButton reads to tell the buttons apart.
constexpr int kSubmitTag = 1;
constexpr int kCancelTag = 2;

// Each button is sized from its own size hint at the given point on the card, so its size follows
// the background image and title.
tide::Button *cardButton(const QString &title, int tag, const QPointF &at, QWidget *card)
{
    auto *button = new tide::Button(card);
    const QPixmap background = tide::imageNamed(QStringLiteral("anniu.png"));
    button->setBackgroundImage(background);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setTitleFont(tide::Fonts::system(21));
    const QSizeF size = button->sizeHint();
    tide::setFrame(button, QRectF(at, size));
    tide::setTag(button, tag);
    return button;
}
} // namespace

InvateCode::InvateCode(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    QColor cover(149, 149, 149);
    cover.setAlphaF(0.6);
    tide::setBackgroundColor(this, cover);
    const qreal W = frame.width();

    const QPixmap cardImage = tide::imageNamed(QStringLiteral("DDDtixingBG.png"));
    m_card = new tide::ImageView(cardImage, this);
    // The card is inset 10 points on each side, sits 100 points from the top, and takes its height
    // from its image.
    const qreal cardW = W - 20;
    tide::setFrame(m_card, QRectF(10, 100, cardW, m_card->sizeHint().height()));
    tide::setUserInteractionEnabled(m_card, true);

    auto *title = new QLabel(QStringLiteral("朋友邀请码"), m_card);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(tide::Fonts::system(18));
    title->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    tide::setFrame(title, QRectF(10, 2, cardW - 20, 40));

    auto *input = new tide::ImageView(tide::imageNamed(QStringLiteral("DDDtankuangLAN.png")), m_card);
    tide::setFrame(input, QRectF(15, 46, cardW - 30, 40));
    tide::setUserInteractionEnabled(input, true);
    // The frameless field fills the 40-point input image.
    m_pageTextField = new QLineEdit(input);
    tide::setFrame(m_pageTextField, QRectF(0, 0, cardW - 30, 40));
    m_pageTextField->setFrame(false);
    m_pageTextField->setPlaceholderText(QStringLiteral("请输入邀请码或邀请人手机号码"));
    m_pageTextField->setAccessibleName(QStringLiteral("邀请码"));
    m_pageTextField->setClearButtonEnabled(true);
    // A code: kept out of input-method memory and of scenario logs.
    m_pageTextField->setInputMethodHints(Qt::ImhSensitiveData);
    m_pageTextField->setFont(tide::Fonts::system(15));
    m_pageTextField->setStyleSheet(QStringLiteral("background: transparent;"));

    m_submit = cardButton(QStringLiteral("提交"), kSubmitTag, QPointF(30, 96), m_card);
    const qreal buttonW = m_submit->sizeHint().width();
    // Cancel sits 10 points right of the submit button.
    m_cancel = cardButton(QStringLiteral("取消"), kCancelTag, QPointF(30 + buttonW + 10, 96), m_card);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { clickButton(m_submit); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { clickButton(m_cancel); });

    // The keyboard comes up with the pop-up.
    m_pageTextField->setFocus();
}

InvateCode::~InvateCode() = default;

void InvateCode::setDelegate(InvateCodeDelegate *delegate)
{
    m_delegate = delegate;
    // The delegate is used only while it is also a live QObject. A delegate that is no QObject
    // leaves the guard null, so delegate() returns null and it is never called.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
}

InvateCodeDelegate *InvateCode::delegate() const
{
    return m_delegateObject ? m_delegate : nullptr;
}

void InvateCode::leaveWindow()
{
    // Only hides and unparents; deletion is left to the caller or to submitted.
    hide();
    setParent(nullptr);
}

void InvateCode::clickButton(tide::Button *button)
{
    // A null button or any tag but 1 closes the pop-up: it is unparented, then deleted later.
    if (!button || tide::tag(button) != kSubmitTag) {
        leaveWindow();
        deleteLater();
        return;
    }
    const QString text = m_pageTextField->text();
    // An empty entry only raises an alert and leaves the pop-up open for input.
    if (NSStringAddition::isEmpty(text)) {
        auto *alert = new tide::AlertView(QStringLiteral("温馨提示："), QStringLiteral("亲，您还没有输入邀请码喔！"),
                                          QStringLiteral("去输入"), {QStringLiteral("取消")});
        alert->show();
        return;
    }
    // The delegate hears of the submission before the request goes out.
    if (InvateCodeDelegate *d = delegate())
        d->TianJiaJuhua(this);
    m_submitting = true;
    // The pop-up leaves the window at once and lives on until the reply has
    // been handled.
    QPointer<InvateCode> self(this);
    using Outcome = commitInvateCodePortModes::Outcome;
    // The first callback is an accepting reply with text. In the second, NoTips counts as accepted
    // with acceptedText, Refused stays refused, and any other outcome counts as unanswered. Both
    // callbacks do nothing if the pop-up is gone.
    commitInvateCodePortModes::commitInvateCodeWithInvateCode(
        text,
        [self](const QString &tips) {
            if (self)
                self->submitted(Submission::Accepted, tips);
        },
        [self](const tide::Text &why, Outcome outcome) {
            if (!self)
                return;
            if (outcome == Outcome::NoTips)
                self->submitted(Submission::Accepted, acceptedText());
            else
                self->submitted(outcome == Outcome::Refused ? Submission::Refused : Submission::Unanswered,
                                why.value_or(QString()));
        });
    // After this the pop-up has no parent and waits for a callback to reach submitted.
    leaveWindow();
}

QString InvateCode::acceptedText()
{
    return QStringLiteral("提交成功！");
}

void InvateCode::submitted(Submission submission, const QString &text)
{
    m_submitting = false;
    if (submission == Submission::Accepted) {
        // Any accepted reply records "1".
        BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::isHasedYaoQing);
        if (InvateCodeDelegate *d = delegate())
            d->YiChuJuHua(this);
        tide::AlertView::show(QString(), text, QStringLiteral("OK"));
    } else {
        tide::AlertView::show(QString(), text, QStringLiteral("OK"));
        // Without an answer nothing is known about the invitation: one
        // accepted earlier stays accepted.
        const bool keep = submission == Submission::Unanswered
            && BVEncryptionKeyStore::stored(tide::keys::isHasedYaoQing) == QStringLiteral("1");
        if (!keep)
            BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::isHasedYaoQing);
        if (InvateCodeDelegate *d = delegate())
            d->YiChuJuHua(this);
    }
    // Every outcome ends the pop-up.
    deleteLater();
}
