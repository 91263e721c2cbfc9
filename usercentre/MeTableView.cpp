#include "usercentre/MeTableView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <QPainter>
#include <QPainterPath>
#include <utility>

namespace {

// The disclosure mark: a grey chevron.
class DisclosureMark : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor("#c7c7cc"), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal x = width() - 18;
        const qreal y = height() / 2.0;
        p.drawPolyline(QPolygonF({QPointF(x - 4, y - 7), QPointF(x + 3, y), QPointF(x - 4, y + 7)}));
    }
};

} // namespace

MeTableViewCell::MeTableViewCell(QWidget *parent)
    : QWidget(parent)
{
    tide::setBackgroundColor(this, Qt::white);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(tide::Fonts::system(18));
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark = new DisclosureMark(this);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->hide();
    m_shade = new QWidget(this);
    tide::setBackgroundColor(m_shade, QColor(0, 0, 0, 38));
    m_shade->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shade->hide();
    layoutParts();
}

void MeTableViewCell::setDisclosureIndicator(bool on)
{
    m_disclosure = on;
    layoutParts();
    update();
}

void MeTableViewCell::setSelected(bool selected)
{
    m_selected = selected;
    m_shade->setVisible(selected);
    if (selected)
        m_shade->raise();
}

void MeTableViewCell::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

void MeTableViewCell::layoutParts()
{
    const qreal w = tide::bounds(this).width();
    const qreal h = tide::bounds(this).height();
    tide::setFrame(m_content, QRectF(0, 0, w, h));
    tide::setFrame(m_text, QRectF(15, 0, qMax<qreal>(0, w - 15 - (m_disclosure ? kAccessoryWidth : 0)), h));
    m_text->raise();
    tide::setFrame(m_mark, QRectF(w - kAccessoryWidth, 0, kAccessoryWidth, h));
    m_mark->setVisible(m_disclosure);
    m_mark->raise();
    tide::setFrame(m_shade, QRectF(0, 0, w, h));
    if (m_selected)
        m_shade->raise();
}

MeTableView::MeTableView(QWidget *parent)
    : tide::ScrollView(parent)
{
    setAlwaysBounceVertical(true);
    new tide::TapGestureRecognizer(contentView(), [this](const QPointF &at) { tappedAt(at); });
}

void MeTableView::reloadData()
{
    for (const QPointer<QWidget> &header : m_headers)
        delete header.data();
    m_headers.clear();
    m_rects.clear();

    const qreal width = tide::bounds(this).width();
    const int sections = m_source.numberOfSections ? m_source.numberOfSections() : 0;
    QMap<MeIndexPath, QPointer<MeTableViewCell>> kept;
    qreal y = 0;
    for (int s = 0; s < sections; ++s) {
        const qreal headerHeight = m_source.heightForHeader ? m_source.heightForHeader(s) : 0;
        QWidget *header = m_source.viewForHeader ? m_source.viewForHeader(s) : nullptr;
        if (header) {
            tide::setFrame(header, QRectF(0, y, width, headerHeight));
            tide::addSubview(contentView(), header);
        }
        m_headers << header;
        y += headerHeight;
        const int rows = m_source.numberOfRows ? m_source.numberOfRows(s) : 0;
        for (int r = 0; r < rows; ++r) {
            const MeIndexPath path{s, r};
            const qreal h = m_source.heightForRow ? m_source.heightForRow(path) : 44;
            MeTableViewCell *cell = m_cells.take(path);
            if (!cell)
                cell = new MeTableViewCell;
            tide::setFrame(cell, QRectF(0, y, width, h));
            tide::addSubview(contentView(), cell);
            if (m_source.configureCell)
                m_source.configureCell(cell, path);
            cell->setSelected(m_selected && *m_selected == path);
            kept.insert(path, cell);
            m_rects.insert(path, QRectF(0, y, width, h));
            y += h;
        }
    }
    // Rows that are gone take their cells with them.
    for (const QPointer<MeTableViewCell> &old : std::as_const(m_cells))
        delete old.data();
    m_cells = kept;
    if (m_selected && !m_cells.contains(*m_selected))
        m_selected.reset();
    setContentSize(QSizeF(width, y));
}

MeTableViewCell *MeTableView::cellForRow(const MeIndexPath &path) const
{
    return m_cells.value(path);
}

QRectF MeTableView::rectForRow(const MeIndexPath &path) const
{
    return m_rects.value(path);
}

QList<MeIndexPath> MeTableView::indexPaths() const
{
    return m_rects.keys();
}

void MeTableView::tappedAt(const QPointF &contentPoint)
{
    for (auto it = m_rects.cbegin(); it != m_rects.cend(); ++it) {
        if (it.value().contains(contentPoint)) {
            tapRow(it.key());
            return;
        }
    }
}

void MeTableView::tapRow(const MeIndexPath &path)
{
    if (!m_cells.contains(path))
        return;
    if (m_selected && !(*m_selected == path))
        deselectRow(*m_selected);
    m_selected = path;
    if (MeTableViewCell *cell = cellForRow(path))
        cell->setSelected(true);
    if (m_source.didSelectRow)
        m_source.didSelectRow(path);
}

void MeTableView::deselectRow(const MeIndexPath &path)
{
    if (MeTableViewCell *cell = cellForRow(path))
        cell->setSelected(false);
    if (m_selected && *m_selected == path)
        m_selected.reset();
}
