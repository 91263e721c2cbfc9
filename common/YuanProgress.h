#pragma once
// The small ring of the navigation page's bar: one ready-made ring picture per
// whole percent ("quan0.png" … "quan100.png") with the percentage in LED
// digits over it.
#include "platform/Text.h"

#include <QRectF>
#include <QWidget>

class QLabel;
namespace tide {
class PictureView;
}

class YuanProgress : public QWidget
{
    Q_OBJECT
public:
    explicit YuanProgress(const QRectF &frame, QWidget *parent = nullptr);

    // Keeps the text; a present text picks the ring of its whole-number value,
    // held within 0…100 so that a use beyond the package still shows a full
    // ring; an absent one keeps the ring shown. The label shows the text as
    // given ("(null)" for an absent one).
    void setProgressNumber(const tide::Text &number);
    tide::Text progressNumber() const { return m_progressNumber; }

    tide::PictureView *imgV() const { return m_imgV; }
    void setImgV(tide::PictureView *view) { m_imgV = view; }
    QLabel *prograssLabel() const { return m_prograssLabel; }
    void setPrograssLabel(QLabel *label) { m_prograssLabel = label; }

    // The ring picture for a percentage text: "quan%d.png" of its value
    // within 0…100.
    static QString ringImageName(const QString &number);
    // The name of the ring shown now (empty before the first text).
    QString currentRingImageName() const { return m_ringName; }

private:
    tide::PictureView *m_imgV = nullptr;
    QLabel *m_prograssLabel = nullptr;
    tide::Text m_progressNumber;
    QString m_ringName;
};
