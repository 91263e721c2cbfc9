#include "packages/ManagePageCell.h"

#include "platform/View.h"

ManagePageCell::ManagePageCell(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
}
