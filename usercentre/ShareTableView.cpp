#include "usercentre/ShareTableView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <QLabel>

ShareTableView::ShareTableView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    m_scroll = new tide::ScrollView(this);
    tide::setFrame(m_scroll, QRectF(0, kHeaderHeight, frame.width(), frame.height() - kHeaderHeight));
    m_scroll->setAlwaysBounceVertical(true);
    m_header = new QWidget(this);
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

void ShareTableView::reloadData()
{
    for (const QPointer<QWidget> &cell : m_cells)
        delete cell.data();
    m_cells.clear();
    const int count = m_count ? m_count() : 0;
    for (int row = 0; row < count; ++row) {
        QWidget *cell = m_cell ? m_cell(row) : nullptr;
        if (!cell)
            cell = new QWidget;
        cell->setParent(m_scroll->contentView());
        tide::setFrame(cell, QRectF(0, row * m_rowHeight, width(), m_rowHeight));
        cell->show();
        m_cells << cell;
    }
    m_scroll->setContentSize(QSizeF(width(), count * m_rowHeight));
}

QWidget *ShareTableView::cellForRow(int row) const
{
    return row >= 0 && row < m_cells.size() ? m_cells.at(row).data() : nullptr;
}
