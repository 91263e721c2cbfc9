/*
 * Places a tide::TableView under a fixed header strip and forwards its row count and cell requests
 * to the two functions given to setDataSource. Until those are set, the list shows no rows. The
 * header's three labels are found again by their order among the header's direct children, so
 * titles map to them by index.
 */
#include "usercentre/ShareTableView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <QLabel>

ShareTableView::ShareTableView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    m_scroll = new tide::TableView(QRectF(0, kHeaderHeight, frame.width(), frame.height() - kHeaderHeight), this);
    m_scroll->setRowHeight(m_rowHeight);
    // With no count function there are zero rows.
    m_scroll->setNumberOfRowsInSection([this](int) { return m_count ? m_count() : 0; });
    m_scroll->setCellForRow([this](tide::TableView &, const tide::IndexPath &path) {
        QWidget *cell = m_cell ? m_cell(path.row()) : nullptr;
        // A null cell from the data source is swapped for an empty widget, so every row still gets
        // one.
        return cell ? cell : new QWidget;
    });
    m_header = new QWidget(this);
    // The header is 320 wide whatever the frame's width.
    tide::setFrame(m_header, QRectF(0, 0, 320, kHeaderHeight));
    tide::setBackgroundColor(m_header, Qt::white);
    const qreal xs[] = {10, 90, 230};
    const qreal ws[] = {80, 140, 80};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(m_header);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(tide::Fonts::system(17));
        label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
        tide::setFrame(label, QRectF(xs[i], 0, ws[i], kHeaderHeight));
    }
}

void ShareTableView::setHeaderTitles(const QStringList &titles)
{
    // findChildren keeps creation order, so titles[0] goes to the leftmost label; a missing title
    // blanks its label, because value(i) returns an empty string.
    const QList<QLabel *> labels = m_header->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setText(titles.value(i));
}

QStringList ShareTableView::headerTitles() const
{
    QStringList out;
    for (QLabel *label : m_header->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        out << label->text();
    return out;
}

void ShareTableView::setDataSource(std::function<int()> numberOfRows, std::function<QWidget *(int)> cellForRow)
{
    m_count = std::move(numberOfRows);
    m_cell = std::move(cellForRow);
}

QWidget *ShareTableView::dequeueReusableCell(const QString &identifier, int row)
{
    // The list has a single section, so the row is always in section 0.
    return m_scroll->dequeueReusableCell(identifier, {0, row});
}

void ShareTableView::setReuseIdentifier(QWidget *cell, const QString &identifier)
{
    tide::TableView::setReuseIdentifier(cell, identifier);
}

void ShareTableView::reloadData()
{
    m_scroll->reloadData();
}

int ShareTableView::numberOfRows() const
{
    return m_scroll->numberOfRowsInSection(0);
}

QWidget *ShareTableView::cellForRow(int row) const
{
    return m_scroll->cellForRow(row);
}
