#pragma once
// Pieces the two threshold dialogs share: the dimmed cover, labels, the
// number field, the buttons and the alerts.

#include <QColor>
#include <QRectF>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace tide {
class AlertView;
class Button;
} // namespace tide

namespace thresholddialog {

// The cover: grey 149 at alpha 0.6.
QColor coverColor();
// A one-line label in the system font.
QLabel *label(QWidget *parent, const QRectF &frame, const QString &text, int points, const QColor &color,
              Qt::Alignment alignment);
// A number field filling its frame, clear button shown, named for screen
// readers and the scenario runner by its setting (the settings page's label
// of it) and described by its unit.
QLineEdit *numberField(QWidget *parent, const QRectF &frame, const QString &setting, const QString &unit);
// A button on "anniu.png" with a white 21-point title, sized to the image.
tide::Button *button(QWidget *parent, qreal x, qreal y, const QString &title, int tag);
// The alert "温馨提示：" with the buttons "去设置" and "取消", shown.
tide::AlertView *showAlert(const QString &message);

} // namespace thresholddialog
