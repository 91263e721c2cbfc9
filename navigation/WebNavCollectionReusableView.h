/*
 * Declares that header: its label is made in the constructor and handed out by pointer so callers
 * can set its text.
 */
#pragma once
// A plain section header with one label.
#include "platform/ui/CollectionView.h"

#include <QLabel>

class WebNavCollectionReusableView : public tide::CollectionReusableView
{
    Q_OBJECT
public:
    explicit WebNavCollectionReusableView(const QRectF &frame, QWidget *parent = nullptr);
    QLabel *HeadtitleName() const { return m_HeadtitleName; }

private:
    QLabel *m_HeadtitleName;
};
