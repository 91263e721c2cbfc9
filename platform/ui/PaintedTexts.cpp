/*
 * Stores the provider in a dynamic property of the widget and runs it on each query; a null
 * widget, an absent property or an empty provider gives an empty list.
 */
#include "platform/ui/PaintedTexts.h"

#include <QVariant>
#include <QWidget>

Q_DECLARE_METATYPE(tide::PaintedTextsProvider)

namespace tide {

namespace {
constexpr char kProperty[] = "tidePaintedTexts";
}

void setPaintedTexts(QWidget *widget, PaintedTextsProvider provider)
{
    if (widget)
        widget->setProperty(kProperty, QVariant::fromValue(std::move(provider)));
}

QList<PaintedText> paintedTexts(const QWidget *widget)
{
    if (!widget)
        return {};
    const QVariant value = widget->property(kProperty);
    if (!value.isValid())
        return {};
    const auto provider = value.value<PaintedTextsProvider>();
    return provider ? provider() : QList<PaintedText>();
}

} // namespace tide
