#pragma once
// A row of the search page's suggestion list: a picture and a text.
#include "platform/ui/ImageView.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

class MatchCell : public QWidget
{
    Q_OBJECT
public:
    MatchCell(int style, const QString &reuseIdentifier, QWidget *parent = nullptr);

    tide::ImageView *imgV() const { return m_imgV; }
    void setImgV(tide::ImageView *imgV) { m_imgV = imgV; }
    QLabel *nameLabel() const { return m_nameLabel; }
    void setNameLabel(QLabel *nameLabel) { m_nameLabel = nameLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<tide::ImageView> m_imgV;
    QPointer<QLabel> m_nameLabel;
};
