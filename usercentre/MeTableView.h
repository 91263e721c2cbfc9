#pragma once
// The user centre's list: sections of rows, each with an optional header, as
// the phone's plain table shows them (tide::TableView: rows built as they
// show, reused as they scroll). The screen that owns it answers the
// questions of the data source (counts, heights, header views) and fills
// each cell, a new one or one that showed another row: what it puts in the
// cell's content is its own to replace. A tap on a row (not on a control
// inside it) selects the row and tells the screen.
#include "platform/ui/TableView.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

struct MeIndexPath
{
    int section = 0;
    int row = 0;
    bool operator==(const MeIndexPath &o) const { return section == o.section && row == o.row; }
    bool operator<(const MeIndexPath &o) const { return section != o.section ? section < o.section : row < o.row; }
};

class MeTableViewCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kAccessoryWidth = 33;

    explicit MeTableViewCell(QWidget *parent = nullptr);

    // The area the screen fills. As on the phone, what it holds may run
    // under the disclosure mark, which lies on top.
    QWidget *contentView() const { return m_content; }
    // The row's text, over the content at the left.
    QLabel *textLabel() const { return m_text; }
    void setDisclosureIndicator(bool on);
    bool hasDisclosureIndicator() const { return m_disclosure; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();
    QWidget *m_content;
    QWidget *m_mark;
    QLabel *m_text;
    QWidget *m_shade;
    bool m_disclosure = false;
    bool m_selected = false;
};

class MeTableView : public tide::TableView
{
    Q_OBJECT
public:
    struct DataSource
    {
        std::function<int()> numberOfSections;
        std::function<int(int section)> numberOfRows;
        std::function<qreal(const MeIndexPath &)> heightForRow;
        std::function<qreal(int section)> heightForHeader;
        // A new view each time; the table owns it.
        std::function<QWidget *(int section)> viewForHeader;
        // Fills a cell for its row: a new one, or one that showed another.
        std::function<void(MeTableViewCell *cell, const MeIndexPath &)> configureCell;
        std::function<void(const MeIndexPath &)> didSelectRow;
    };

    explicit MeTableView(QWidget *parent = nullptr);

    void setDataSource(DataSource source) { m_source = std::move(source); }
    // Lays out every header and row anew and fills the cells that show.
    void reloadData();

    // The cell of a row built now (nullptr when it lies away from the
    // screen, or has no height).
    MeTableViewCell *cellForRow(const MeIndexPath &path) const;
    QRectF rectForRow(const MeIndexPath &path) const;
    // Every row, in order.
    QList<MeIndexPath> indexPaths() const;

    // What a tap on the row does: select it, then tell the screen.
    void tapRow(const MeIndexPath &path);
    std::optional<MeIndexPath> indexPathForSelectedRow() const { return m_selected; }
    void deselectRow(const MeIndexPath &path);

private:
    DataSource m_source;
    std::optional<MeIndexPath> m_selected;
};
