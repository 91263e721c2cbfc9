#pragma once
// The search page's two lists, the engines and the suggestions: plain tables
// of equal-height rows on a white ground (tide::TableView: rows built as they
// show, reused as they scroll). A tap on a row reports its index.
#include "platform/ui/TableView.h"

namespace tide {

class SearchTableView : public TableView
{
    Q_OBJECT
public:
    explicit SearchTableView(const QRectF &frame, QWidget *parent = nullptr);

    int numberOfRows() const { return numberOfRowsInSection(0); }
};

} // namespace tide
