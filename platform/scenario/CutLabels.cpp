/*
 * Finds the labels of a window whose text does not fit. A wrapping label is checked by the height
 * its text needs at its width; any other by the width of its widest line, or of its rich text laid
 * out. Hidden, empty, sizeless or kShortensText labels are skipped.
 */
#include "platform/scenario/CutLabels.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>

namespace tide {

namespace {

// A fraction of a point is rounding, not a cut glyph.
constexpr double kSlack = 0.5;

// A label of no size is left out: otherwise any text in it would count as cut.
bool isShownIn(const QWidget *widget, const QWidget *window)
{
    return widget->isVisibleTo(window) && !widget->size().isEmpty();
}

} // namespace

QList<CutLabel> cutLabels(QWidget *window)
{
    QList<CutLabel> cut;
    if (!window)
        return cut;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!isShownIn(label, window) || label->text().isEmpty() || label->property(kShortensText).toBool())
            continue;
        // The margin comes off each side: a contents rect 100 points wide with margin 4 leaves 92.
        const QRectF room = QRectF(label->contentsRect())
                                .adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        // Both heights are whole points, so a wrapped text is cut once it needs one point more
        // than the label has.
        if (label->wordWrap()) {
            const double needed = label->heightForWidth(label->width());
            if (needed > label->height() + kSlack)
                cut.append({label->text(), needed, double(label->height())});
            continue;
        }
        double needed = 0;
        // Rich text is laid out in a document with the label's font and no margin; plain text is
        // measured line by line at its newlines.
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            needed = document.idealWidth();
        } else {
            const QFontMetricsF metrics(label->font());
            for (const QString &line : label->text().split(QLatin1Char('\n')))
                needed = std::max(needed, metrics.horizontalAdvance(line));
        }
        // A line needing 120.3 points in 120 passes as rounding; one needing 120.6 is cut.
        if (needed > room.width() + kSlack)
            cut.append({label->text(), needed, room.width()});
    }
    return cut;
}

QString describe(const CutLabel &label)
{
    return QStringLiteral("\"%1\" needs %2 points and has %3")
        .arg(label.text)
        .arg(label.needed, 0, 'f', 1)
        .arg(label.has, 0, 'f', 1);
}

} // namespace tide
