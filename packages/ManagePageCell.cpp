/*
 * Constructs the pager's host cell and places it at the given frame.
 */
#include "packages/ManagePageCell.h"

#include "platform/ui/View.h"

ManagePageCell::ManagePageCell(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
}
