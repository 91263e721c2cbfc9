#pragma once
// Pull-to-refresh on a ScrollView: a header above the content (pull the
// content down past its top) and a footer below it (pull it up past its
// end). Pulled far enough while dragging, the control reads "release"; let
// go there and it starts refreshing: it stays in view (the scroll view's
// inset grows by its height) and its action runs. Code can begin refreshing
// too, which also runs the action. endRefreshing() gives the room back.
// The control belongs to the scroll view; deleting it earlier detaches it.
#include "platform/ui/ScrollView.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

namespace tide {

class ActivityIndicatorView;

class RefreshControl : public QWidget
{
    Q_OBJECT
public:
    enum State { Idle, Pulling, Refreshing };
    static constexpr int kHeight = 55;

    ~RefreshControl() override;

    void setRefreshingAction(std::function<void()> action) { m_action = std::move(action); }
    void setStateChangedHandler(std::function<void(State)> handler) { m_stateChanged = std::move(handler); }

    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return m_state == Refreshing; }
    State state() const { return m_state; }
    ScrollView *scrollView() const { return m_scroll; }
    QString text() const;

protected:
    RefreshControl(ScrollView *scrollView, bool header);
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void scrolled();
    void endedDragging();
    void setState(State state);
    qreal pulledDistance() const;
    qreal restingMaxY() const;

    QPointer<ScrollView> m_scroll;
    bool m_header;
    State m_state = Idle;
    qreal m_heldInset = 0; // the inset this control added while refreshing
    std::function<void()> m_action;
    std::function<void(State)> m_stateChanged;
    QLabel *m_label;
    ActivityIndicatorView *m_spinner;
};

class RefreshHeader : public RefreshControl
{
    Q_OBJECT
public:
    explicit RefreshHeader(ScrollView *scrollView);
};

class RefreshFooter : public RefreshControl
{
    Q_OBJECT
public:
    explicit RefreshFooter(ScrollView *scrollView);
};

} // namespace tide
