/*
 * Builds the pieces of a numeric-entry dialog: a translucent grey cover colour, plain-text labels,
 * a digits-only number field, image-backed buttons and a two-button alert. Each widget builder
 * creates the widget without a parent, styles it, sets its frame, adds it to the given parent and
 * returns it for the caller to keep.
 */
#include "app/ThresholdDialogParts.h"

#include "platform/images/Images.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace thresholddialog {

QColor coverColor()
{
    QColor grey(149, 149, 149);
    // At 60 percent opacity, what lies under the cover stays visible but muted.
    grey.setAlphaF(0.6f);
    return grey;
}

QLabel *label(QWidget *parent, const QRectF &frame, const QString &text, int points, const QColor &color,
              Qt::Alignment alignment)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(tide::Fonts::system(points));
    // Vertical centring is always added, so callers pass only the horizontal alignment.
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    tide::setFrame(label, frame);
    tide::addSubview(parent, label);
    return label;
}

QLineEdit *numberField(QWidget *parent, const QRectF &frame, const QString &setting, const QString &unit)
{
    auto *field = new QLineEdit;
    // The accessible name and description carry the setting and its unit, so the field can be told
    // apart without a label.
    field->setAccessibleName(setting);
    field->setAccessibleDescription(unit);
    field->setFrame(false);
    field->setClearButtonEnabled(true);
    field->setFont(tide::Fonts::system(18));
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setTextMargins(8, 0, 0, 0);
    // The number pad: digits only.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    // The validator is parented to the field and deleted with it. The pattern allows only digits
    // and also the empty string, so "12a" is refused while clearing the field is allowed.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    tide::setFrame(field, frame);
    tide::addSubview(parent, field);
    return field;
}

tide::Button *button(QWidget *parent, qreal x, qreal y, const QString &title, int tag)
{
    const QPixmap background = tide::imageNamed(QStringLiteral("anniu.png"));
    auto *button = new tide::Button;
    button->setBackgroundImage(background);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setTitleFont(tide::Fonts::system(21));
    tide::setTag(button, tag);
    // Takes the image's size in device-independent units, so a 2x image of 210×76 pixels gives
    // 105×38. The same size is used as a fallback when the image fails to load.
    const QSizeF size = background.isNull() ? QSizeF(105, 38) : QSizeF(background.deviceIndependentSize());
    tide::setFrame(button, QRectF(QPointF(x, y), size));
    tide::addSubview(parent, button);
    return button;
}

tide::AlertView *showAlert(const QString &message)
{
    // The alert is shown before it is returned, and the caller keeps the pointer to connect its
    // two buttons.
    auto *alert = new tide::AlertView(QStringLiteral("温馨提示："), message, QStringLiteral("去设置"),
                                      {QStringLiteral("取消")});
    alert->show();
    return alert;
}

} // namespace thresholddialog
