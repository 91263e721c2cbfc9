#pragma once
// One button row of the home tab: an icon, a title and a button over the
// whole row that tells the delegate which row was touched.
#include "usage/FlowBottomViewsDelegate.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class QLabel;

namespace tide {
class Button;
class ImageView;
}

class FlowBottomViews : public QWidget
{
    Q_OBJECT
public:
    // The row with tag 10 opens the package details, any other the usage
    // details.
    FlowBottomViews(const QRectF &frame, const QString &andBtoomName, const QString &andImageName, int andSelectTag,
                    QWidget *parent = nullptr);

    // Not owned; the owner outlives its rows.
    FlowBottomViewsDelegate *delegate() const { return m_delegate; }
    void setDelegate(FlowBottomViewsDelegate *delegate) { m_delegate = delegate; }

    void clickButton(tide::Button *button);

    tide::Button *button() const { return m_button; }
    QLabel *titleLabel() const { return m_title; }
    tide::ImageView *iconView() const { return m_icon; }

private:
    FlowBottomViewsDelegate *m_delegate = nullptr;
    tide::Button *m_button = nullptr;
    QLabel *m_title = nullptr;
    tide::ImageView *m_icon = nullptr;
};
