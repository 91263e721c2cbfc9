/*
 * Constructs the table at the given frame and gives it a white background.
 */
#include "navigation/SearchTableView.h"

#include "platform/ui/View.h"

namespace tide {

SearchTableView::SearchTableView(const QRectF &frame, QWidget *parent)
    : TableView(frame, parent)
{
    setBackgroundColor(this, Qt::white);
}

} // namespace tide
