#pragma once
// The phone's page indicator: a row of dots, one per page, the current one in
// its own colour, centred in the control. A tap beside the current dot turns
// one page that way (the left side back, the right side on) and sends
// valueChanged(); setting the page from code is silent. The current page
// always lies within the pages (0 when there are none).
#include <QColor>
#include <QWidget>

namespace tide {

class PageControl : public QWidget
{
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);

    void setNumberOfPages(int pages);
    int numberOfPages() const { return m_pages; }
    void setCurrentPage(int page);
    int currentPage() const { return m_current; }

    void setPageIndicatorTintColor(const QColor &color);
    QColor pageIndicatorTintColor() const { return m_dotColor; }
    void setCurrentPageIndicatorTintColor(const QColor &color);
    QColor currentPageIndicatorTintColor() const { return m_currentColor; }

    // The room the dots of that many pages take.
    static QSizeF sizeForNumberOfPages(int pages);
    // Centre of a page's dot, in the control's coordinates.
    QPointF dotCentre(int page) const;

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_pages = 0;
    int m_current = 0;
    bool m_pressed = false;
    QColor m_dotColor = QColor(255, 255, 255, 80);
    QColor m_currentColor = Qt::white;
};

} // namespace tide
