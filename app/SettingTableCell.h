#pragma once
// A row of the settings table: a content view, a selection highlight (none
// or grey) and, when asked, a disclosure chevron. A tap on the row (not on a
// control inside it) is reported as tapped().
#include <QPointer>
#include <QWidget>

class SettingTableCell : public QWidget
{
    Q_OBJECT
public:
    enum SelectionStyle { SelectionStyleNone, SelectionStyleGray };

    explicit SettingTableCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QWidget *contentView() const { return m_contentView; }

    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The grey highlight shows now.
    bool isHighlightShown() const { return m_selected && m_selectionStyle == SelectionStyleGray; }

    bool hasDisclosureIndicator() const { return m_disclosure; }
    void setDisclosureIndicator(bool shown);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Lays the row's own views out for the content view's width.
    virtual void layoutContent() {}

private:
    QString m_reuseIdentifier;
    QPointer<QWidget> m_contentView;
    SelectionStyle m_selectionStyle = SelectionStyleGray;
    bool m_selected = false;
    bool m_disclosure = false;
    bool m_pressed = false;
};
