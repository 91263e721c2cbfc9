/*
 * Wraps tide::TableView so that a screen supplies a DataSource of std::function callbacks. The
 * constructor installs lambdas that forward each of the table's questions to the source, with
 * defaults when a callback is empty: no sections, no rows, header height 0, no header view and row
 * height 44. Every cell uses one reuse identifier. MeTableView keeps the selected index path
 * itself, reapplies it to each cell it fills, and drops it on reload when its row has no rect.
 * MeTableViewCell stacks a content view, a text label, a disclosure chevron and a translucent
 * selection shade, and lays them out again on every resize.
 */
#include "usercentre/MeTableView.h"

#include "platform/ui/Fonts.h"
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
        // The chevron's apex lies 15 points from the right edge, at half height, with arms 7
        // points up and down.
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
    // The children are made in order: content, text, mark, shade. layoutParts then raises the text
    // and mark over the content, and raises the shade over all of them while the cell is selected.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(tide::Fonts::system(18));
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label, the mark and the shade let mouse events through, so taps reach the cell and the
    // screen's content.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark = new DisclosureMark(this);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->hide();
    m_shade = new QWidget(this);
    // The shade is black at alpha 38 of 255.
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
    // Raising the shade on selection keeps it over any content the screen added later.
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
    // The text starts at 15 and, with the disclosure mark, stops kAccessoryWidth short of the
    // right edge. Width 320 gives 305 without the mark and 272 with it; qMax keeps a narrow cell
    // at 0.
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
    : tide::TableView(parent)
{
    setNumberOfSections([this] { return m_source.numberOfSections ? m_source.numberOfSections() : 0; });
    setNumberOfRowsInSection(
        [this](int section) { return m_source.numberOfRows ? m_source.numberOfRows(section) : 0; });
    setHeightForRow([this](const tide::IndexPath &path) {
        // Rows are 44 high when no height callback is set.
        return m_source.heightForRow ? m_source.heightForRow({path.section, path.row()}) : 44;
    });
    setHeightForHeaderInSection(
        [this](int section) { return m_source.heightForHeader ? m_source.heightForHeader(section) : 0; });
    setViewForHeaderInSection([this](tide::TableView &, int section) {
        return m_source.viewForHeader ? m_source.viewForHeader(section) : nullptr;
    });
    setCellForRow([this](tide::TableView &table, const tide::IndexPath &path) {
        static const QString kCellID = QStringLiteral("cell");
        // A reused cell still holds what the last configureCell put in it.
        auto *cell = qobject_cast<MeTableViewCell *>(table.dequeueReusableCell(kCellID, path));
        if (!cell) {
            cell = new MeTableViewCell;
            setReuseIdentifier(cell, kCellID);
        }
        const MeIndexPath at{path.section, path.row()};
        if (m_source.configureCell)
            m_source.configureCell(cell, at);
        // Selection is set on every fill, so a reused cell never shows the selection of the row it
        // showed before.
        cell->setSelected(m_selected && *m_selected == at);
        return cell;
    });
    setDidSelectRow([this](const tide::IndexPath &path) { tapRow({path.section, path.row()}); });
}

void MeTableView::reloadData()
{
    tide::TableView::reloadData();
    // After the reload, the selection is dropped when its row has a null rect, that is, when it is
    // gone or has no height.
    if (m_selected && rectForRow(*m_selected).isNull())
        m_selected.reset();
}

MeTableViewCell *MeTableView::cellForRow(const MeIndexPath &path) const
{
    return qobject_cast<MeTableViewCell *>(tide::TableView::cellForRow(tide::IndexPath{path.section, path.row}));
}

QRectF MeTableView::rectForRow(const MeIndexPath &path) const
{
    return tide::TableView::rectForRow(tide::IndexPath{path.section, path.row});
}

QList<MeIndexPath> MeTableView::indexPaths() const
{
    QList<MeIndexPath> paths;
    // The paths run section by section, and by row within each section.
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < numberOfRowsInSection(s); ++r)
            paths << MeIndexPath{s, r};
    return paths;
}

void MeTableView::tapRow(const MeIndexPath &path)
{
    // A tap on a row with a null rect is ignored.
    if (rectForRow(path).isNull())
        return;
    // Only one row stays selected. Tapping the selected row again keeps it selected and still
    // calls didSelectRow.
    if (m_selected && !(*m_selected == path))
        deselectRow(*m_selected);
    m_selected = path;
    // A row away from the screen has no cell now; the cell-filling lambda shows its selection when
    // the cell is built.
    if (MeTableViewCell *cell = cellForRow(path))
        cell->setSelected(true);
    if (m_source.didSelectRow)
        m_source.didSelectRow(path);
}

void MeTableView::deselectRow(const MeIndexPath &path)
{
    if (MeTableViewCell *cell = cellForRow(path))
        cell->setSelected(false);
    // The stored selection is cleared only when it is the row being deselected.
    if (m_selected && *m_selected == path)
        m_selected.reset();
}
